// The program's resources and their installation for an instance.
#pragma once

#include "platform/resources.h"
#include "platform/user.h"

// The exitserver password: one PostScript token of at most this many
// characters, so that the preamble fits in a 50-byte text.
#define PASSWORD_MAX 21
// "serverdict begin " + password + " exitserver" and its NUL.
#define EXITSERVER_SIZE 50
// The placeholder in the shipped PostScript texts.
#define PASSWORD_PLACEHOLDER "@PASSWORD@"

extern const STRINGRESOURCE STRING_TABLE[];
extern const int STRING_COUNT;
extern const MENURESOURCE MENU_TABLE[];
extern const int MENU_COUNT;
extern const ACCEL MAIN_ACCELERATORS[];
extern const int MAIN_ACCELERATOR_COUNT;
extern const DIALOGRESOURCE DIALOG_TABLE[];
extern const int DIALOG_COUNT;
extern const ICONRESOURCE ICON_TABLE[];
extern const int ICON_COUNT;
extern char exitServerText[EXITSERVER_SIZE];

// The PostScript texts as shipped (app/resources/*.ps), embedded at build
// time; the placeholder stands where the password goes.
struct EMBEDDEDTEXT {
  LPCSTR name;
  const char *data;
  DWORD length;
};
extern const EMBEDDEDTEXT EMBEDDED_TEXTS[];
extern const int EMBEDDED_TEXT_COUNT;

// Makes the resources the instance's, with the password written into
// IDS_EXITSERVER and the TEXT resources. 1, or -1 when a text would not
// fit once the password is in.
int InstallResources(HINSTANCE instance, LPCSTR password);
