// The exitserver password: the program's one setting of its own.
#pragma once

#include "platform/kernel.h"

// 1 when value is one PostScript token fit to be the password: an integer,
// or a string in parentheses, of at most PASSWORD_MAX characters; else -1.
int CheckPasswordToken(LPCSTR value);
// Reads [Pagelark] Password= (default "0") into out (size bytes, at least
// PASSWORD_MAX + 1). 1 when it is a valid token, else -1 with out emptied.
int LoadPasswordSetting(LPSTR out, int size);
