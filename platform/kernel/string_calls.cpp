// NUL-terminated 8-bit strings in the Windows ANSI (Windows-1252) set.
#include "platform/kernel.h"

namespace {

// Windows-1252 letters: ASCII, the Latin-1 block (but for the multiplication
// and division signs) and the four pairs in 0x80-0x9F.
unsigned char LowerOf(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
  // 0xC0 becomes 0xE0. The range stops before 0xDF, a small letter with no capital in this set,
  // which both functions return unchanged.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
  switch (c) {
    case 0x8A:
    case 0x8C:
    case 0x8E:
      return static_cast<unsigned char>(c + 16);
    // The one pair that is neither 32 nor 16 apart: 0x9F and 0xFF, mapped by hand here and in
    // UpperOf.
    case 0x9F:
      return 0xFF;
    default:
      return c;
  }
}

unsigned char UpperOf(unsigned char c) {
  if (c >= 'a' && c <= 'z') return static_cast<unsigned char>(c - 32);
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<unsigned char>(c - 32);
  switch (c) {
    case 0x9A:
    case 0x9C:
    case 0x9E:
      return static_cast<unsigned char>(c - 16);
    case 0xFF:
      return 0x9F;
    default:
      return c;
  }
}

int Sign(int difference) {
  return difference < 0 ? -1 : (difference > 0 ? 1 : 0);
}

}  // namespace

int lstrlen(LPCSTR s) {
  if (!s) return 0;
  int length = 0;
  while (s[length]) ++length;
  return length;
}

// A null src counts as an empty string, so dst still gets its NUL. No size is passed: dst must
// have room for lstrlen(src) + 1 bytes.
LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
  if (!dst) return dst;
  int i = 0;
  if (src) {
    for (; src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = '\0';
  return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
  if (!dst) return dst;
  lstrcpy(dst + lstrlen(dst), src);
  return dst;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
  // Bytes compare as unsigned, so that 0xE9 sorts after 'z' even where char is signed. A null
  // pointer compares equal to an empty string.
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a ? a : "");
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b ? b : "");
  while (*x && *x == *y) ++x, ++y;
  return Sign(*x - *y);
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
  const unsigned char *x = reinterpret_cast<const unsigned char *>(a ? a : "");
  const unsigned char *y = reinterpret_cast<const unsigned char *>(b ? b : "");
  while (*x && LowerOf(*x) == LowerOf(*y)) ++x, ++y;
  return Sign(LowerOf(*x) - LowerOf(*y));
}

// A character is one byte in this set, so a step back is one byte; at or before start the result
// is start.
LPSTR AnsiPrev(LPCSTR start, LPCSTR current) {
  return const_cast<LPSTR>(current > start ? current - 1 : start);
}

LPSTR AnsiNext(LPCSTR current) {
  return const_cast<LPSTR>(*current ? current + 1 : current);
}

LPSTR AnsiLower(LPSTR s) {
  // A null s ends the loop at once and is returned as it came.
  for (unsigned char *p = reinterpret_cast<unsigned char *>(s); p && *p; ++p) *p = LowerOf(*p);
  return s;
}

LPSTR AnsiUpper(LPSTR s) {
  for (unsigned char *p = reinterpret_cast<unsigned char *>(s); p && *p; ++p) *p = UpperOf(*p);
  return s;
}
