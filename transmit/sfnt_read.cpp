// Reading TrueType and OpenType faces with FreeType, through a stream over
// the program's own file functions: the names a face is listed by, the
// tables a Type 42 font carries, and the CFF table of an OpenType font.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_CID_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include "transmit/font_files.h"

namespace {

// A face open on a file, from OpenFace to CloseFace.
struct OPENFACE {
  FT_Library library;
  FT_Face face;
  FT_StreamRec stream;
  HFILE file;
};

// FreeType's read of the stream: a count of 0 asks for a seek alone, which
// answers 0 for success.
unsigned long ReadStream(FT_Stream stream, unsigned long offset, unsigned char *buffer,
                         unsigned long count) {
  HFILE file = (HFILE)stream->descriptor.value;
  if (offset > stream->size) return count == 0 ? 1 : 0;
  if (_llseek(file, (LONG)offset, 0) != (LONG)offset) return count == 0 ? 1 : 0;
  if (count == 0) return 0;
  DWORD got = _hread(file, buffer, count);
  return got == (DWORD)HFILE_ERROR ? 0 : got;
}

void CloseFace(OPENFACE *open) {
  if (open->face) FT_Done_Face(open->face);
  if (open->library) FT_Done_FreeType(open->library);
  if (open->file != HFILE_ERROR) _lclose(open->file);
}

// SEND_OK with the face open, or SEND_NOTOPENED, SEND_UNREADABLE with
// nothing left open.
int OpenFace(LPCSTR path, LONG faceIndex, OPENFACE *open) {
  *open = OPENFACE{NULL, NULL, {}, HFILE_ERROR};
  OFSTRUCT info;
  open->file = OpenFile(path, &info, OF_READ);
  if (open->file == HFILE_ERROR) return SEND_NOTOPENED;
  DWORD size = MeasureFile(open->file);
  if (size == 0xFFFFFFFF || FT_Init_FreeType(&open->library) != 0) {
    open->library = NULL;
    CloseFace(open);
    return SEND_NOTOPENED;
  }
  open->stream.size = size;
  open->stream.descriptor.value = (long)open->file;
  open->stream.read = ReadStream;
  FT_Open_Args args = {};
  args.flags = FT_OPEN_STREAM;
  args.stream = &open->stream;
  if (FT_Open_Face(open->library, &args, faceIndex, &open->face) != 0 || !FT_IS_SFNT(open->face)) {
    if (open->face) FT_Done_Face(open->face);
    open->face = NULL;
    CloseFace(open);
    return SEND_UNREADABLE;
  }
  return SEND_OK;
}

BOOL HasTable(FT_Face face, FT_ULong tag, FT_ULong *length) {
  *length = 0;
  return FT_Load_Sfnt_Table(face, tag, 0, NULL, length) == 0;
}

// Printable ASCII that a PostScript name may hold.
BOOL IsNameChar(char c) {
  if (c <= ' ' || c > '~') return FALSE;
  for (LPCSTR d = "/[]{}()<>%"; *d; ++d) {
    if (c == *d) return FALSE;
  }
  return TRUE;
}

// Copies a name, cut to size - 1 characters; FALSE (and an empty name)
// when it holds a character no PostScript name may hold.
BOOL CopyName(LPCSTR from, LPSTR to, DWORD size) {
  DWORD k = 0;
  for (; from[k] && k < size - 1; ++k) {
    if (!IsNameChar(from[k])) {
      to[0] = '\0';
      return FALSE;
    }
    to[k] = from[k];
  }
  to[k] = '\0';
  return k > 0;
}

// The PostScript name: the name table's, else the family name without
// its blanks.
void GetPostScriptName(FT_Face face, LPSTR name) {
  LPCSTR postscript = FT_Get_Postscript_Name(face);
  if (postscript && CopyName(postscript, name, FONT_PSNAME)) return;
  DWORD k = 0;
  for (LPCSTR f = face->family_name ? face->family_name : ""; *f && k < FONT_PSNAME - 1; ++f) {
    if (IsNameChar(*f)) name[k++] = *f;
  }
  name[k] = '\0';
}

// The kind of an open face: FONT_CFF with a CFF table, FONT_TRUETYPE with
// glyf, else 0.
int KindOfFace(FT_Face face) {
  FT_ULong length;
  if (HasTable(face, TTAG_CFF, &length)) return FONT_CFF;
  if (HasTable(face, TTAG_glyf, &length)) return FONT_TRUETYPE;
  return 0;
}

// Name table entry id as printable ASCII, from a Windows Unicode record or
// else a Macintosh Roman one; empty when there is neither.
void GetNameText(FT_Face face, FT_UShort id, LPSTR text) {
  text[0] = '\0';
  FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (int pass = 0; pass < 2 && text[0] == '\0'; ++pass) {
    for (FT_UInt i = 0; i < count; ++i) {
      FT_SfntName entry;
      if (FT_Get_Sfnt_Name(face, i, &entry) != 0 || entry.name_id != id) continue;
      BOOL windows = entry.platform_id == TT_PLATFORM_MICROSOFT && entry.encoding_id <= 1;
      BOOL mac = entry.platform_id == TT_PLATFORM_MACINTOSH && entry.encoding_id == 0;
      if (pass == 0 ? !windows : !mac) continue;
      DWORD step = windows ? 2 : 1;
      DWORD k = 0;
      for (DWORD at = 0; at + step <= entry.string_len && k < FONT_INFOTEXT - 1; at += step) {
        FT_UInt c =
            windows ? ((FT_UInt)entry.string[at] << 8) | entry.string[at + 1] : entry.string[at];
        text[k++] = c >= ' ' && c <= '~' ? (char)c : '?';
      }
      text[k] = '\0';
      break;
    }
  }
}

BOOL IsCidKeyed(FT_Face face) {
  FT_Bool cid = 0;
  return FT_Get_CID_Is_Internally_CID_Keyed(face, &cid) == 0 && cid;
}

// The tables a Type 42 font carries, in tag order; the first six must be
// there.
const FT_ULong kType42Tags[TYPE42_TABLES] = {TTAG_cvt,  TTAG_fpgm, TTAG_glyf, TTAG_head,
                                             TTAG_hhea, TTAG_hmtx, TTAG_loca, TTAG_maxp,
                                             TTAG_prep, TTAG_vhea, TTAG_vmtx};

BOOL IsRequired(FT_ULong tag) {
  return tag == TTAG_glyf || tag == TTAG_head || tag == TTAG_hhea || tag == TTAG_hmtx ||
         tag == TTAG_loca || tag == TTAG_maxp;
}

const SFNTTABLE *FindTable(const TYPE42FONT *font, DWORD tag) {
  for (int i = 0; i < font->tableCount; ++i) {
    if (font->tables[i].tag == tag) return &font->tables[i];
  }
  return NULL;
}

DWORD Get16(const BYTE *p) {
  return ((DWORD)p[0] << 8) | p[1];
}

DWORD Get32(const BYTE *p) {
  return (Get16(p) << 16) | Get16(p + 2);
}

int LoadTables(FT_Face face, TYPE42FONT *font) {
  DWORD total = 0;
  for (FT_ULong tag : kType42Tags) {
    FT_ULong length;
    if (!HasTable(face, tag, &length)) {
      if (IsRequired(tag)) return SEND_UNREADABLE;
      continue;
    }
    total += length;
    if (total > FONT_MAXSENT) return SEND_TOOBIG;
    SFNTTABLE *table = &font->tables[font->tableCount];
    table->tag = (DWORD)tag;
    table->length = (DWORD)length;
    table->data = (BYTE *)LocalAlloc(LPTR, length + 1);
    if (!table->data) return SEND_NOMEMORY;
    font->tableCount++;
    if (FT_Load_Sfnt_Table(face, tag, 0, table->data, &length) != 0) return SEND_UNREADABLE;
  }
  return SEND_OK;
}

// The glyph offsets from loca, checked to rise within glyf.
int LoadGlyphOffsets(TYPE42FONT *font) {
  const SFNTTABLE *head = FindTable(font, TTAG_head);
  const SFNTTABLE *maxp = FindTable(font, TTAG_maxp);
  const SFNTTABLE *loca = FindTable(font, TTAG_loca);
  const SFNTTABLE *glyf = FindTable(font, TTAG_glyf);
  if (head->length < 54 || maxp->length < 6) return SEND_UNREADABLE;
  BOOL longOffsets = Get16(head->data + 50) != 0;
  font->glyphCount = Get16(maxp->data + 4);
  DWORD entry = longOffsets ? 4 : 2;
  if (font->glyphCount == 0 || loca->length / entry < font->glyphCount + 1) return SEND_UNREADABLE;
  font->glyphOffsets = (DWORD *)LocalAlloc(LPTR, (font->glyphCount + 1) * sizeof(DWORD));
  if (!font->glyphOffsets) return SEND_NOMEMORY;
  for (DWORD g = 0; g <= font->glyphCount; ++g) {
    const BYTE *at = loca->data + g * entry;
    DWORD offset = longOffsets ? Get32(at) : 2 * Get16(at);
    if (offset > glyf->length || (g > 0 && offset < font->glyphOffsets[g - 1]))
      return SEND_UNREADABLE;
    font->glyphOffsets[g] = offset;
  }
  for (int k = 0; k < 4; ++k) font->bbox[k] = (int16_t)Get16(head->data + 36 + 2 * k);
  return SEND_OK;
}

LPSTR GlyphName(TYPE42FONT *font, DWORD glyph) {
  return font->glyphNames + glyph * FONT_PSNAME;
}

// Names the glyphs that the Unicode cmap reaches and are still unnamed,
// uniXXXX (uXXXXXX past the first plane); fills the encoding of codes 0 to
// 255 from it when the font's names do not serve StandardEncoding.
void NameFromCmap(FT_Face face, TYPE42FONT *font) {
  if (FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) return;
  FT_UInt glyph = 0;
  for (FT_ULong code = FT_Get_First_Char(face, &glyph); glyph != 0;
       code = FT_Get_Next_Char(face, code, &glyph)) {
    if (glyph >= font->glyphCount) continue;
    if (code < 256 && !font->standardEncoding) font->encoding[code] = glyph;
    LPSTR name = GlyphName(font, glyph);
    if (name[0] == '\0') wsprintf(name, code <= 0xFFFF ? "uni%04lX" : "u%06lX", (DWORD)code);
  }
}

int LoadGlyphNames(FT_Face face, TYPE42FONT *font) {
  font->glyphNames = (LPSTR)LocalAlloc(LPTR, font->glyphCount * FONT_PSNAME);
  if (!font->glyphNames) return SEND_NOMEMORY;
  if (FT_HAS_GLYPH_NAMES(face)) {
    char name[FONT_PSNAME];
    for (DWORD g = 1; g < font->glyphCount; ++g) {
      if (FT_Get_Glyph_Name(face, g, name, sizeof name) != 0) continue;
      if (lstrcmp(name, ".notdef") != 0) CopyName(name, GlyphName(font, g), FONT_PSNAME);
    }
    // The font's own names serve StandardEncoding when its letters carry them.
    font->standardEncoding = FT_Get_Name_Index(face, (FT_String *)"A") != 0 &&
                             FT_Get_Name_Index(face, (FT_String *)"a") != 0;
  }
  lstrcpy(GlyphName(font, 0), ".notdef");
  NameFromCmap(face, font);
  return SEND_OK;
}

}  // namespace

int ReadFontFace(LPCSTR path, LONG face, FONTFACE *info) {
  OPENFACE open;
  int result = OpenFace(path, face, &open);
  if (result != SEND_OK) return result;
  info->kind = KindOfFace(open.face);
  info->faces = open.face->num_faces;
  info->cidKeyed = info->kind == FONT_CFF && IsCidKeyed(open.face);
  GetPostScriptName(open.face, info->psName);
  CloseFace(&open);
  return info->kind != 0 ? SEND_OK : SEND_UNREADABLE;
}

int ReadType42Font(LPCSTR path, LONG face, TYPE42FONT *font) {
  *font = TYPE42FONT{};
  OPENFACE open;
  int result = OpenFace(path, face, &open);
  if (result != SEND_OK) return result;
  if (KindOfFace(open.face) != FONT_TRUETYPE) result = SEND_UNREADABLE;
  if (result == SEND_OK) result = LoadTables(open.face, font);
  if (result == SEND_OK) result = LoadGlyphOffsets(font);
  if (result == SEND_OK) result = LoadGlyphNames(open.face, font);
  if (result == SEND_OK) {
    GetPostScriptName(open.face, font->psName);
    GetNameText(open.face, TT_NAME_ID_FONT_FAMILY, font->familyName);
    GetNameText(open.face, TT_NAME_ID_FULL_NAME, font->fullName);
    GetNameText(open.face, TT_NAME_ID_VERSION_STRING, font->version);
    GetNameText(open.face, TT_NAME_ID_COPYRIGHT, font->notice);
    if (font->psName[0] == '\0') result = SEND_UNREADABLE;
  }
  CloseFace(&open);
  if (result != SEND_OK) FreeType42Font(font);
  return result;
}

void FreeType42Font(TYPE42FONT *font) {
  for (int i = 0; i < font->tableCount; ++i) LocalFree(font->tables[i].data);
  if (font->glyphOffsets) LocalFree(font->glyphOffsets);
  if (font->glyphNames) LocalFree(font->glyphNames);
  *font = TYPE42FONT{};
}

int ReadCffFont(LPCSTR path, LONG face, BYTE **data, DWORD *length, LPSTR psName) {
  *data = NULL;
  *length = 0;
  OPENFACE open;
  int result = OpenFace(path, face, &open);
  if (result != SEND_OK) return result;
  FT_ULong size = 0;
  if (KindOfFace(open.face) != FONT_CFF || !HasTable(open.face, TTAG_CFF, &size))
    result = SEND_UNREADABLE;
  else if (IsCidKeyed(open.face))
    result = SEND_CIDKEYED;
  else if (size > FONT_MAXSENT / 2)
    result = SEND_TOOBIG;
  if (result == SEND_OK) {
    *data = (BYTE *)LocalAlloc(LPTR, size + 1);
    if (!*data) result = SEND_NOMEMORY;
  }
  if (result == SEND_OK && FT_Load_Sfnt_Table(open.face, TTAG_CFF, 0, *data, &size) != 0)
    result = SEND_UNREADABLE;
  if (result == SEND_OK) {
    *length = (DWORD)size;
    GetPostScriptName(open.face, psName);
    if (psName[0] == '\0') result = SEND_UNREADABLE;
  }
  CloseFace(&open);
  if (result != SEND_OK && *data) {
    LocalFree(*data);
    *data = NULL;
  }
  return result;
}

void FreeCffData(BYTE *data) {
  if (data) LocalFree(data);
}
