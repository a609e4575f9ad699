// Text from outside (a path, a name, a printer's or a server's words) as
// it may go to a terminal.
#pragma once

#include <string>

// text with its UTF-8 characters kept and each control character (C0, DEL,
// C1 whether as a byte or as UTF-8) and each byte that is not UTF-8 shown
// as '?'.
std::string CleanText(const char *text);
