// The font file browser: directory list, font list, file modes and the
// selected count.
#pragma once

#include "platform/user.h"

#define FONTNAME_SIZE 40

void ListTypeOneFonts(HWND hwnd, LPSTR spec, int listId);
void ReadFontName(LPCSTR path, LPSTR name);
// Command handlers; each returns the window procedure's result.
LRESULT ChangeDirectory(HWND hwnd);            // IDC_DIRLIST, LBN_DBLCLK
LRESULT SwitchFileMode(HWND hwnd, UINT command);  // IDM_TYPE1, IDM_MACRO
LRESULT ShowSelectedCount(HWND hwnd);          // IDC_FONTLIST, LBN_SELCHANGE
LRESULT PostDownloadCommand(HWND hwnd);        // IDC_FONTLIST, LBN_DBLCLK
