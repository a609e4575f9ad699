// Basic types, handles and constants of the Windows-like platform layer.
// Widths follow the 16-bit system where behaviour depends on them; values that
// carry pointers (LPARAM, LRESULT, item data, fixed local blocks) are
// pointer-sized.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef int16_t BOOL;

typedef char *LPSTR;
typedef const char *LPCSTR;
typedef void *LPVOID;

// 32-bit, so that a list of more than 65,535 entries is indexed whole.
typedef uint32_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;

// Handles are 16-bit values from the platform's handle tables; 0 is none.
typedef uint16_t HANDLE;
typedef uint16_t HWND;
typedef uint16_t HMENU;
typedef uint16_t HINSTANCE;
typedef uint16_t HICON;
typedef uint16_t HCURSOR;
typedef uint16_t HBRUSH;
typedef uint16_t HGLOBAL;
typedef uint16_t HRSRC;
typedef uint16_t HTASK;
// A fixed local block: its handle is its address.
typedef void *HLOCAL;
// A DOS file handle; HFILE_ERROR on failure.
typedef int16_t HFILE;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

#define LOWORD(l) ((WORD)((uintptr_t)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((w) >> 8) & 0xFF))
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)(DWORD)MAKELONG(lo, hi))
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)(WORD)(i))
#define IS_INTRESOURCE(p) (((uintptr_t)(p) >> 16) == 0)

// Window procedure and dialog procedure signatures. (The program names its
// own window procedure WNDPROC, so the platform's type has another name.)
typedef LRESULT (*WINDOWPROC)(HWND, UINT, WPARAM, LPARAM);
typedef BOOL (*DIALOGPROC)(HWND, UINT, WPARAM, LPARAM);

struct POINT {
  int16_t x;
  int16_t y;
};

struct RECT {
  int16_t left;
  int16_t top;
  int16_t right;
  int16_t bottom;
};
typedef RECT *LPRECT;
typedef const RECT *LPCRECT;
