// A TrueType face as a Type 42 font: a dictionary whose /sfnts array holds
// an sfnt of the tables the printer's rasteriser needs, as hexadecimal
// strings that begin only at a table or, inside glyf, at a glyph.
#include <stdarg.h>

#include <string_view>
#include <unordered_set>

#include "font_out.h"

namespace {

// Bytes of sfnt data a string holds: even, so that the pad byte that ends
// each string marks it as padded, and TYPE42_MAXSTRING with that byte.
const DWORD kStringData = (TYPE42_MAXSTRING - 1) & ~1UL;

const DWORD kTagGlyf = 0x676C7966;

DWORD Padded(DWORD length) {
  return (length + 3) & ~3UL;
}

void Put16(BYTE *p, DWORD value) {
  p[0] = (BYTE)(value >> 8);
  p[1] = (BYTE)value;
}

void Put32(BYTE *p, DWORD value) {
  Put16(p, value >> 16);
  Put16(p + 2, value);
}

DWORD CheckSum(const BYTE *data, DWORD length) {
  DWORD sum = 0;
  for (DWORD at = 0; at < length; at += 4) {
    DWORD word = 0;
    for (DWORD k = 0; k < 4; ++k) word = (word << 8) | (at + k < length ? data[at + k] : 0);
    sum += word;
  }
  return sum;
}

// The sfnt of the font's tables: offset table, directory, then each table
// padded to four bytes. *glyf is where the glyf table starts in it.
BYTE *BuildSfnt(const TYPE42FONT *font, DWORD *length, DWORD *glyf) {
  DWORD n = (DWORD)font->tableCount;
  DWORD size = 12 + 16 * n;
  for (DWORD i = 0; i < n; ++i) size += Padded(font->tables[i].length);
  *length = size;
  if (size > FONT_MAXSENT) return NULL;
  BYTE *sfnt = (BYTE *)LocalAlloc(LPTR, size);
  if (!sfnt) return NULL;
  DWORD power = 1, log = 0;
  while (power * 2 <= n) power *= 2, log++;
  Put32(sfnt, 0x00010000);
  Put16(sfnt + 4, n);
  Put16(sfnt + 6, power * 16);
  Put16(sfnt + 8, log);
  Put16(sfnt + 10, n * 16 - power * 16);
  DWORD at = 12 + 16 * n;
  for (DWORD i = 0; i < n; ++i) {
    const SFNTTABLE &table = font->tables[i];
    BYTE *entry = sfnt + 12 + 16 * i;
    Put32(entry, table.tag);
    Put32(entry + 4, CheckSum(table.data, table.length));
    Put32(entry + 8, at);
    Put32(entry + 12, table.length);
    if (table.tag == kTagGlyf) *glyf = at;
    for (DWORD k = 0; k < table.length; ++k) sfnt[at + k] = table.data[k];
    at += Padded(table.length);
  }
  return sfnt;
}

// The offset of the next string's end after start: the furthest place at
// most kStringData on where a string may end (a table's start, a glyph's
// even start, the end). 0 when none fits: a table or glyph is too long.
DWORD NextStringEnd(const TYPE42FONT *font, DWORD start, DWORD length, DWORD glyf) {
  DWORD limit = start + kStringData;
  if (length <= limit) return length;
  DWORD best = 0;
  DWORD at = 12 + 16 * (DWORD)font->tableCount;
  for (int i = 0; i < font->tableCount && at <= limit; ++i) {
    if (at > start) best = at;
    if (at == glyf) {
      for (DWORD g = 1; g <= font->glyphCount; ++g) {
        DWORD place = glyf + font->glyphOffsets[g];
        if (place > limit) break;
        if (place > start && place % 2 == 0) best = place;
      }
    }
    at += Padded(font->tables[i].length);
  }
  return best;
}

// Whether every string of the sfnt fits.
BOOL SplitsWell(const TYPE42FONT *font, DWORD length, DWORD glyf) {
  for (DWORD start = 0; start < length;) {
    DWORD end = NextStringEnd(font, start, length, glyf);
    if (end == 0) return FALSE;
    start = end;
  }
  return TRUE;
}

void PutLine(FONTOUT *out, LPCSTR format, ...) {
  char line[FONT_PSNAME * 2 + FONT_INFOTEXT];
  va_list args;
  va_start(args, format);
  wvsprintf(line, format, args);
  va_end(args);
  PutText(out, line);
}

void PutInfo(FONTOUT *out, LPCSTR key, LPCSTR text) {
  if (text[0] == '\0') return;
  PutLine(out, "/%s ", key);
  PutString(out, text);
  PutText(out, " readonly def\n");
}

void PutHeader(FONTOUT *out, const TYPE42FONT *font) {
  PutText(out, "%!PS-TrueTypeFont\n");
  PutText(out, "12 dict begin\n");
  PutLine(out, "/FontName /%s def\n", (LPCSTR)font->psName);
  PutText(out, "/FontType 42 def\n/PaintType 0 def\n/FontMatrix [1 0 0 1 0 0] def\n");
  PutLine(out, "/FontBBox [%ld %ld %ld %ld] readonly def\n", font->bbox[0], font->bbox[1],
          font->bbox[2], font->bbox[3]);
  PutText(out, "/FontInfo 5 dict dup begin\n");
  PutInfo(out, "version", font->version);
  PutInfo(out, "Notice", font->notice);
  PutInfo(out, "FullName", font->fullName);
  PutInfo(out, "FamilyName", font->familyName);
  PutText(out, "end readonly def\n");
}

void PutEncoding(FONTOUT *out, TYPE42FONT *font) {
  if (font->standardEncoding) {
    PutText(out, "/Encoding StandardEncoding def\n");
    return;
  }
  PutText(out, "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n");
  for (DWORD code = 0; code < 256; ++code) {
    DWORD glyph = font->encoding[code];
    LPCSTR name = font->glyphNames + glyph * FONT_PSNAME;
    if (glyph != 0 && name[0] != '\0') PutLine(out, "dup %lu /%s put\n", code, name);
  }
  PutText(out, "readonly def\n");
}

// Each name once, for the first glyph that carries it.
void PutCharStrings(FONTOUT *out, const TYPE42FONT *font) {
  PutLine(out, "/CharStrings %lu dict dup begin\n", font->glyphCount + 1);
  std::unordered_set<std::string_view> written;
  for (DWORD g = 0; g < font->glyphCount && out->result == SEND_OK; ++g) {
    LPCSTR name = font->glyphNames + g * FONT_PSNAME;
    if (name[0] == '\0' || !written.insert(name).second) continue;
    PutLine(out, "/%s %lu def\n", name, g);
  }
  PutText(out, "end readonly def\n");
}

void PutSfnts(FONTOUT *out, const TYPE42FONT *font, const BYTE *sfnt, DWORD length, DWORD glyf) {
  static const BYTE kPad = 0;
  PutText(out, "/sfnts [\n");
  for (DWORD start = 0; start < length && out->result == SEND_OK;) {
    DWORD end = NextStringEnd(font, start, length, glyf);
    PutText(out, "<\n");
    out->column = 0;
    PutHex(out, sfnt + start, end - start);
    PutHex(out, &kPad, 1);
    PutText(out, "\n>\n");
    start = end;
  }
  PutText(out, "] def\n");
}

}  // namespace

int SendType42Font(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd) {
  TYPE42FONT font;
  int result = ReadType42Font(path, face, &font);
  if (result != SEND_OK) return result;
  DWORD length = 0;
  DWORD glyf = 0;
  BYTE *sfnt = BuildSfnt(&font, &length, &glyf);
  if (!sfnt) result = length > FONT_MAXSENT ? SEND_TOOBIG : SEND_NOMEMORY;
  if (result == SEND_OK && !SplitsWell(&font, length, glyf)) result = SEND_TOOBIG;
  if (result == SEND_OK) result = WriteWhole(port, hwnd, preamble, lstrlen(preamble));
  if (result == SEND_OK) {
    FONTOUT out;
    StartFontOut(&out, port, hwnd, length);
    PutHeader(&out, &font);
    PutEncoding(&out, &font);
    PutCharStrings(&out, &font);
    PutSfnts(&out, &font, sfnt, length, glyf);
    PutText(&out, "FontName currentdict end definefont pop\n");
    result = FinishFontOut(&out);
  }
  if (sfnt) LocalFree(sfnt);
  FreeType42Font(&font);
  return result;
}
