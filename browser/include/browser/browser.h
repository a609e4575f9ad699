// The font file browser: directory list, font list, file modes and the
// selected count.
#pragma once

#include "platform/user.h"

// The name buffer of a listing: at most 39 characters and the NUL.
#define FONTNAME_SIZE 40

// Lists the files of the current directory matching spec in the list, each
// by the font name read from it, with its fontNameTable entry as item data.
// For the Type 1 pattern "*.PFB" the list takes every font file: PFB, PFA
// and T1, TTF and OTF, and one entry for each face of a TTC or OTC.
void ListTypeOneFonts(HWND hwnd, LPSTR spec, int listId);
// The second word of the font file's first line, else the /FontName of its
// clear text, cut to 39 characters; name is left as it was when the file
// cannot be read or names no font.
void ReadFontName(LPCSTR path, LPSTR name);
// The same for a Type 1 font in the ASCII layout, whose clear text starts
// the file.
void ReadTextFontName(LPCSTR path, LPSTR name);
// Reads the name of face number face of a font file of any kind into name
// (FONTNAME_SIZE bytes; left as it was when the file names no font) and
// the number of faces the file holds into *faces. The kind (a FONT_ value
// of transmit/font_files.h), or 0 when the file cannot be read as a font.
int ReadFontEntry(LPCSTR path, WORD face, LPSTR name, LONG *faces);
// The face of a collection that a fontNameTable entry stands for.
WORD FontEntryFace(LPCSTR entry);
// Lists the macro files of the current directory by file name; pathTextId
// is IDC_PATH to show the path again, or 0.
void ListMacroFiles(HWND hwnd, int pathTextId);
// A directory as the user types it, with the file pattern after it.
#define PATHLINE_SIZE 1024
// Makes the directory that spec names (a prefix ending in '/', then the
// pattern of the file mode) current and lists it in both lists: 1, or -1
// once a box has said why it cannot be entered (the lists stay as they
// were).
int EnterDirectory(HWND hwnd, LPSTR spec);
// Command handlers; each returns the window procedure's result.
LRESULT ChangeDirectory(HWND hwnd);               // IDC_DIRLIST, LBN_DBLCLK
LRESULT SwitchFileMode(HWND hwnd, UINT command);  // IDM_TYPE1, IDM_MACRO
LRESULT ShowSelectedCount(HWND hwnd);             // IDC_FONTLIST, LBN_SELCHANGE
LRESULT PostDownloadCommand(HWND hwnd);           // IDC_FONTLIST, LBN_DBLCLK
