// The name and kind of a font file of any kind the list shows: Type 1 from
// its clear text, TrueType and OpenType from FreeType's reading.
#include "browser/browser.h"
#include "transmit/font_files.h"

// A copy of the PostScript name, cut to what the list's name buffer holds.
static void CopyListName(LPCSTR from, LPSTR name) {
  int k = 0;
  for (; from[k] && k < FONTNAME_SIZE - 1; ++k) name[k] = from[k];
  name[k] = '\0';
}

int ReadFontEntry(LPCSTR path, WORD face, LPSTR name, LONG *faces) {
  *faces = 1;
  int kind = FontKindOfName(path);
  // A .pfb is read as it always was; the other names say less than the
  // bytes do.
  if (kind != FONT_PFB) kind = ReadFontKind(path);
  if (kind == FONT_PFB) {
    ReadFontName(path, name);
    return FONT_PFB;
  }
  if (kind == FONT_PFA) {
    ReadTextFontName(path, name);
    return FONT_PFA;
  }
  if (kind != FONT_TRUETYPE && kind != FONT_CFF && kind != FONT_COLLECTION) return 0;
  FONTFACE info;
  if (ReadFontFace(path, face, &info) != SEND_OK) return 0;
  *faces = info.faces;
  if (info.psName[0]) CopyListName(info.psName, name);
  return info.kind;
}
