// What kind of font a file is: by the extension of its name and by its
// first bytes.
#include "transmit/font_files.h"
#include "transmit/font_segments.h"

namespace {

struct KINDBYNAME {
  LPCSTR extension;
  int kinds;
};

const KINDBYNAME kKindsByName[] = {
    {"pfb", FONT_PFB},
    {"pfa", FONT_PFA},
    {"t1", FONT_PFB | FONT_PFA},
    {"ttf", FONT_TRUETYPE | FONT_CFF},
    {"otf", FONT_TRUETYPE | FONT_CFF},
    {"ttc", FONT_COLLECTION},
    {"otc", FONT_COLLECTION},
};

BOOL StartsWith(const BYTE *head, DWORD length, LPCSTR text) {
  DWORD k = 0;
  for (; text[k]; ++k) {
    if (k >= length || head[k] != (BYTE)text[k]) return FALSE;
  }
  return TRUE;
}

}  // namespace

int FontKindOfName(LPCSTR path) {
  LPCSTR dot = NULL;
  for (LPCSTR p = path; *p; ++p) {
    if (*p == '.') dot = p;
    if (*p == '/') dot = NULL;
  }
  if (dot == NULL) return 0;
  for (const KINDBYNAME &byName : kKindsByName) {
    if (lstrcmpi(dot + 1, byName.extension) == 0) return byName.kinds;
  }
  return 0;
}

int FontKindOfContent(const BYTE *head, DWORD length) {
  // A whole PFB starts 0x80 0x01; any file that starts with the marker is
  // taken for one, so that a damaged font is refused as a font.
  if (length >= 1 && head[0] == PFB_MARKER) return FONT_PFB;
  if (StartsWith(head, length, "%!PS-AdobeFont") || StartsWith(head, length, "%!FontType1"))
    return FONT_PFA;
  static const BYTE kTrueType[] = {0x00, 0x01, 0x00, 0x00};
  if (length >= 4 && head[0] == kTrueType[0] && head[1] == kTrueType[1] &&
      head[2] == kTrueType[2] && head[3] == kTrueType[3])
    return FONT_TRUETYPE;
  if (StartsWith(head, length, "true")) return FONT_TRUETYPE;
  if (StartsWith(head, length, "OTTO")) return FONT_CFF;
  if (StartsWith(head, length, "ttcf")) return FONT_COLLECTION;
  return 0;
}

int ReadFontKind(LPCSTR path) {
  OFSTRUCT info;
  HFILE file = OpenFile(path, &info, OF_READ);
  if (file == HFILE_ERROR) return -1;
  BYTE head[FONT_HEADBYTES];
  UINT got = _lread(file, head, sizeof head);
  _lclose(file);
  if (got == (UINT)HFILE_ERROR) return -1;
  return FontKindOfContent(head, got);
}

LPCSTR FontKindName(int kind) {
  switch (kind) {
    case FONT_PFB:
      return "Type 1 PFB";
    case FONT_PFA:
      return "Type 1 PFA";
    case FONT_TRUETYPE:
      return "TrueType";
    case FONT_CFF:
      return "OpenType CFF";
    case FONT_COLLECTION:
      return "Collection";
  }
  return "";
}
