// Sending a font file of any kind: the kind its content shows, checked
// against what its name claims, decides the writer.
#include "transmit/font_files.h"

int SendTypeOneText(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd) {
  int result = WriteWhole(port, hwnd, preamble, lstrlen(preamble));
  return result == SEND_OK ? SendMacroFile(port, path, hwnd) : result;
}

int SendFontFile(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd) {
  int claimed = FontKindOfName(path);
  // A .pfb goes the way it always has: what is no PFB is not a Type 1 font.
  if (claimed == FONT_PFB) return SendTypeOneFont(port, path, preamble, hwnd);
  int kind = ReadFontKind(path);
  if (kind < 0) return SEND_NOTOPENED;
  if (kind == 0) return claimed & (FONT_PFB | FONT_PFA) ? SEND_NOTFONT : SEND_UNREADABLE;
  if (claimed != 0 && (claimed & kind) == 0) return SEND_NOTCLAIMED;
  if (kind == FONT_COLLECTION) {
    FONTFACE info;
    int read = ReadFontFace(path, face, &info);
    if (read != SEND_OK) return read;
    kind = info.kind;
  } else if (face != 0) {
    return SEND_UNREADABLE;
  }
  switch (kind) {
    case FONT_PFB:
      return SendTypeOneFont(port, path, preamble, hwnd);
    case FONT_PFA:
      return SendTypeOneText(port, path, preamble, hwnd);
    case FONT_TRUETYPE:
      return SendType42Font(port, path, face, preamble, hwnd);
    case FONT_CFF:
      return SendCffFont(port, path, face, preamble, hwnd);
  }
  return SEND_UNREADABLE;
}
