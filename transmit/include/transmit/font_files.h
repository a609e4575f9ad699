// Font files of every kind the program sends: what a file is by its name
// and by its first bytes, the names it holds, and the senders that make
// each kind resident on the printer.
#pragma once

#include "transmit/transmit.h"

// Kinds of font file, as bits, so that a name can claim more than one.
#define FONT_PFB 0x01         // Type 1 in the PFB segment layout
#define FONT_PFA 0x02         // Type 1 as ASCII text
#define FONT_TRUETYPE 0x04    // sfnt with TrueType outlines
#define FONT_CFF 0x08         // OpenType with PostScript (CFF) outlines
#define FONT_COLLECTION 0x10  // a collection of sfnt faces

// Bytes read from the start of a file to tell its kind.
#define FONT_HEADBYTES 16

// The longest PostScript name kept, with its NUL.
#define FONT_PSNAME 64
// The longest name or version kept for /FontInfo, with its NUL.
#define FONT_INFOTEXT 128

// Why a font is not sent, beside the SEND_ results of transmit.h.
#define SEND_NOTCLAIMED (-6)  // the content is a font of another kind than the name says
#define SEND_UNREADABLE (-7)  // the font's tables cannot be read
#define SEND_CIDKEYED (-8)    // a CID-keyed font, which is not sent
#define SEND_TOOBIG (-9)      // more than a printer holds, or a table past a string's limit

// The kinds a file name claims by its extension: .pfb, .pfa, .t1 (either
// Type 1 layout), .ttf and .otf (either outline), .ttc and .otc; 0 for any
// other name.
int FontKindOfName(LPCSTR path);
// The kind the first bytes of a file show, 0 when they show none.
int FontKindOfContent(const BYTE *head, DWORD length);
// Opens the file and reads its first bytes: the kind they show (0 for
// none), or -1 when the file cannot be read.
int ReadFontKind(LPCSTR path);
// The kind's name as the status line shows it: "Type 1 PFB", "Type 1 PFA",
// "TrueType", "OpenType CFF", "Collection".
LPCSTR FontKindName(int kind);

// One face of an sfnt file as the list shows it.
struct FONTFACE {
  int kind;    // FONT_TRUETYPE or FONT_CFF
  LONG faces;  // faces in the file: 1, or a collection's count
  BOOL cidKeyed;
  char psName[FONT_PSNAME];
};

// Reads face number face of an sfnt file or collection. SEND_OK, or
// SEND_NOTOPENED, SEND_UNREADABLE.
int ReadFontFace(LPCSTR path, LONG face, FONTFACE *info);

// The tables of a TrueType face as a Type 42 font carries them, and what
// its dictionary is made of. Filled by ReadType42Font, emptied by
// FreeType42Font.
struct SFNTTABLE {
  DWORD tag;
  DWORD length;
  BYTE *data;
};

#define TYPE42_TABLES 11

struct TYPE42FONT {
  SFNTTABLE tables[TYPE42_TABLES];  // in tag order, as the directory lists them
  int tableCount;
  DWORD glyphCount;
  DWORD *glyphOffsets;    // glyphCount + 1 offsets into glyf, from loca
  LPSTR glyphNames;       // glyphCount slots of FONT_PSNAME: each glyph's name, or
                          // empty; .notdef at 0
  DWORD encoding[256];    // the glyph of codes 0 to 255, 0 for none
  BOOL standardEncoding;  // StandardEncoding serves: the names are the font's own
  LONG bbox[4];           // from head, in font units
  char psName[FONT_PSNAME];
  char familyName[FONT_INFOTEXT];
  char fullName[FONT_INFOTEXT];
  char version[FONT_INFOTEXT];
  char notice[FONT_INFOTEXT];
};

// Reads face number face as a Type 42 font. SEND_OK, or why it is not sent
// (SEND_NOTOPENED, SEND_UNREADABLE, SEND_CIDKEYED, SEND_TOOBIG,
// SEND_NOMEMORY); on failure nothing is left to free.
int ReadType42Font(LPCSTR path, LONG face, TYPE42FONT *font);
void FreeType42Font(TYPE42FONT *font);

// The CFF table of an OpenType face and its PostScript name. *data is
// freed with FreeCffData. Results as ReadType42Font's.
int ReadCffFont(LPCSTR path, LONG face, BYTE **data, DWORD *length, LPSTR psName);
void FreeCffData(BYTE *data);

// The largest font the senders make: a printer holds no more.
#define FONT_MAXSENT (16UL * 1024 * 1024)
// The longest string of a Type 42 /sfnts array, its pad byte included.
#define TYPE42_MAXSTRING 65534

// Sends a font of any kind, framed as a PFB is: the preamble, then a PFA
// as it is, a TrueType face as a Type 42 font, a CFF face through the
// FontSetInit procedure set. face is the face of a collection (0 for any
// other file). The kind is decided by content; a name that claims another
// kind gives SEND_NOTCLAIMED, content that is no font SEND_NOTFONT.
int SendFontFile(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd);
// The writers of the three new kinds, after the kind has been checked.
int SendTypeOneText(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd);
int SendType42Font(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd);
int SendCffFont(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd);
