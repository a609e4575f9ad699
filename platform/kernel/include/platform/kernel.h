// KERNEL-style services: memory, strings, files, the profile, resources and
// the DOS directory search.
#pragma once

#include <cstdarg>

#include "platform/wintypes.h"

// ---- Errors --------------------------------------------------------------
// The error a failed call left for this thread: the system's error number.
DWORD GetLastError(void);
void SetLastError(DWORD error);
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
// With FORMAT_MESSAGE_FROM_SYSTEM: the system's text for the error
// messageId ("Permission denied"), cut to size - 1; its length, 0 for any
// other use. Source, language and arguments are not looked at.
DWORD FormatMessage(DWORD flags, const void *source, DWORD messageId, DWORD languageId,
                    LPSTR buffer, DWORD size, va_list *arguments);

// ---- Memory -------------------------------------------------------------
#define LMEM_FIXED 0x0000
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_ZEROINIT 0x0040
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)

// Fixed blocks of the local heap, the program's own memory: the handle is
// the block's address; the block is always zero-filled; sizes are 32-bit.
// Returns NULL when the block cannot be had.
HLOCAL LocalAlloc(UINT flags, DWORD bytes);
// The block at a new size, its bytes kept and any new ones zero; NULL, with
// the block left as it was, when the new size cannot be had.
HLOCAL LocalReAlloc(HLOCAL block, DWORD bytes, UINT flags);
HLOCAL LocalFree(HLOCAL block);  // NULL on success

// Movable global blocks, zero-filled. Sizes are 32-bit.
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
LPVOID GlobalLock(HGLOBAL block);
BOOL GlobalUnlock(HGLOBAL block);   // TRUE while still locked
HGLOBAL GlobalFree(HGLOBAL block);  // 0 on success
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
int wvsprintf(LPSTR out, LPCSTR format, va_list args);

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

// A name is looked up in the current directory, or in the directory written
// before its last component: as it stands when such an entry exists, else
// without regard to case, real names first, then the 8.3 names that the
// directory search hands out. Only ordinary files (or links to them) open,
// read-only; a FIFO, a device, a socket or a directory is refused without
// being opened. Styles other than OF_READ, OF_EXIST and the sharing modes
// fail. OF_EXIST opens and closes the file and returns the handle it had.
// Failures return HFILE_ERROR, with a DOS error code in info->nErrCode.
HFILE OpenFile(LPCSTR name, OFSTRUCT *info, UINT style);
// The name as it stands on disk of the file a DOS-style name designates
// (looked up as OpenFile does), with the directory written before it kept:
// "TRUNCA~1.PFB" gives "truncated.pfb". Copies it cut to size - 1 and
// returns its whole length; 0 when no such file is found. A name from the
// directory's last listing is answered from that listing, without a look
// at the disk.
DWORD GetLongPathName(LPCSTR shortPath, LPSTR longPath, DWORD size);
HFILE _lopen(LPCSTR name, int mode);
// Reads until count bytes are in or the file ends; returns the bytes read,
// or HFILE_ERROR (as UINT) when nothing could be read.
UINT _lread(HFILE file, LPVOID buffer, UINT count);
// Reads up to count bytes (32-bit); the platform's own large-file read.
DWORD _hread(HFILE file, LPVOID buffer, DWORD count);
LONG _llseek(HFILE file, LONG offset, int origin);
HFILE _lclose(HFILE file);

// ---- DOS directory search -----------------------------------------------
// One search over the current directory, or over the directory written
// before the pattern, for the ordinary files whose 8.3 name matches the
// pattern ('*' and '?', without regard to case; "*.*" matches every name).
// Only ordinary files and links to them are found, whatever the attribute:
// no directories, hidden files (names starting with '.'), FIFOs, devices or
// sockets. A file whose name is a valid 8.3 name is found under it in
// capitals; a longer name, one with characters DOS names do not hold, or
// one that shares its capitals with another entry, under an alias such as
// NIMBUS~1.PFB. Aliases follow from the sorted directory contents, so they
// stay the same while the directory does not change, and they open their
// file with the functions above. Matches come in the order of the real names.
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

// 0 on success; otherwise the DOS error: 2 nothing matches, 3 no such
// directory, 18 no more matches.
unsigned _dos_findfirst(const char *pattern, unsigned attrib, find_t *found);
unsigned _dos_findnext(find_t *found);

// ---- Directories by their real names -------------------------------------
// The current directory, absolute: its length, or the size (NUL included)
// that buffer needs when size is too small; 0 on failure (GetLastError).
DWORD GetCurrentDirectory(DWORD size, LPSTR buffer);

#define MAX_PATH 260
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define INVALID_HANDLE_VALUE ((HANDLE)0xFFFF)
struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;  // FILE_ATTRIBUTE_DIRECTORY, or 0 for anything else
  char cFileName[MAX_PATH];
};
// One search, by real names, over the directory written before the
// pattern's last '/' (else the current one): every entry but "." and ".."
// whose name matches the pattern's last part ('*' and '?'; case counts, as
// in the names), hidden ones too, in the order of the names; a name too
// long for cFileName is left out. A link to a directory is a directory.
// INVALID_HANDLE_VALUE when the directory cannot be read or nothing
// matches (GetLastError: the system's error, ENOENT for no match).
HANDLE FindFirstFile(LPCSTR pattern, WIN32_FIND_DATA *found);
// FALSE after the last match.
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA *found);
BOOL FindClose(HANDLE search);

// ---- Profile (WIN.INI) ---------------------------------------------------
// Sections and keys are found without regard to case; blanks around keys
// and values are dropped, and so are quotes that enclose a whole value.
// Lines starting with ';' and blank lines are ignored; a section named twice
// continues the first, and of a key given twice the first counts.
// Copies the value of key in section into out (cut to size - 1), or the
// default (cut the same way) when it is missing. A null key lists all key
// names of the section, a null section all section names: each name ended by
// a NUL, an empty name after the last; a list that does not fit keeps only
// the names that fit whole, so it still ends in a double NUL within size.
// Returns the number of bytes copied, not counting the final NUL.
int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, int size);
// The value's leading decimal number; 0 when it has none, the default when
// the key is missing.
UINT GetProfileInt(LPCSTR section, LPCSTR key, int defaultValue);

// ---- Modules -------------------------------------------------------------
// Copies the full path of the program's own file (see
// platform::SetModuleFileName), cut to size - 1; the length, 0 when the
// system cannot say.
int GetModuleFileName(HINSTANCE instance, LPSTR buffer, int size);

// ---- Resources -----------------------------------------------------------
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)

// Copies the string, cut to size - 1, and returns its length; a missing
// string gives an empty text and 0.
int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size);
// Finds a resource of a named type ("TEXT"); names and types are compared
// without regard to case. 0 when there is none.
HRSRC FindResource(HINSTANCE instance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE instance, HRSRC resource);
// The loaded copy is a movable global block: lock it with LockResource (or
// GlobalLock), unlock it with GlobalUnlock. FreeResource returns FALSE when
// it freed the block.
LPSTR LockResource(HGLOBAL loaded);
BOOL FreeResource(HGLOBAL loaded);
DWORD SizeofResource(HINSTANCE instance, HRSRC resource);
