// KERNEL-style services: memory, strings, files, the profile, resources and
// the DOS directory search.
#pragma once

#include "platform/wintypes.h"

// ---- Memory -------------------------------------------------------------
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Fixed blocks of the local heap: the handle is the block's address; the
// block is always zero-filled. Returns NULL when the block cannot be had.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
HLOCAL LocalFree(HLOCAL block);  // NULL on success

// Movable global blocks, zero-filled. Sizes are 32-bit.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);  // TRUE while still locked
HGLOBAL GlobalFree(HGLOBAL block); // 0 on success
DWORD GlobalSize(HGLOBAL block);

// ---- Strings (8-bit Windows ANSI, NUL-terminated) -----------------------
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);   // case-sensitive
int lstrcmpi(LPCSTR a, LPCSTR b);  // without regard to case
LPSTR AnsiPrev(LPCSTR start, LPCSTR current);
LPSTR AnsiNext(LPCSTR current);
LPSTR AnsiLower(LPSTR s);
LPSTR AnsiUpper(LPSTR s);
// Formats as the 16-bit system did: %d %u %x %X %s %c with optional flags,
// width and precision; the 'l' size prefix takes a 32-bit LONG/DWORD
// argument. Writes at most 1024 bytes including the NUL; returns the length.
int wsprintf(LPSTR out, LPCSTR format, ...);

// ---- Files (DOS semantics over the current directory) -------------------
#define OF_READ 0x0000
#define OF_EXIST 0x4000
#define READ 0
#define HFILE_ERROR ((HFILE)-1)
#define OFS_MAXPATHNAME 128

struct OFSTRUCT {
  BYTE cBytes;
  BYTE fFixedDisk;
  WORD nErrCode;
  BYTE reserved[4];
  char szPathName[OFS_MAXPATHNAME];
};

// Names are resolved without regard to case, 8.3 aliases included; only
// ordinary files open, read-only.
HFILE OpenFile(LPCSTR name, OFSTRUCT *info, UINT style);
HFILE _lopen(LPCSTR name, int mode);
UINT _lread(HFILE file, LPVOID buffer, UINT count);
// Reads up to count bytes (32-bit); the platform's own large-file read.
DWORD _hread(HFILE file, LPVOID buffer, DWORD count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// ---- DOS directory search -----------------------------------------------
// One search over the current directory for ordinary files (attribute 0)
// whose 8.3 name matches the pattern, without regard to case.
#define _A_NORMAL 0x00
#define _A_SUBDIR 0x10

struct find_t {
  char reserved[21];
  BYTE attrib;
  WORD wr_time;
  WORD wr_date;
  DWORD size;
  char name[13];  // 8.3 name in capitals, or the DOS alias of a longer name
};

// 0 on success, non-zero when nothing (more) matches.
unsigned _dos_findfirst(const char *pattern, unsigned attrib, find_t *found);
unsigned _dos_findnext(find_t *found);

// ---- Profile (WIN.INI) ---------------------------------------------------
// Copies the value of key in section into out (cut to size - 1), or the
// default when it is missing. A null key lists all key names of the
// section, each ended by a NUL, an empty name after the last. Returns the
// number of bytes copied, not counting the final NUL.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue,
                     LPSTR out, int size);
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);

// ---- Resources -----------------------------------------------------------
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
LPSTR LockResource(HGLOBAL loaded);
BOOL FreeResource(HGLOBAL loaded);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
