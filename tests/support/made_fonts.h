// Font files made for a test from Debian's fonts: a PFA by t1ascii, a
// TrueType collection and a TrueType font without glyph names by
// fontTools (Debian's python3-fonttools, run by the system's python3).
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pagelark::test {

// Debian's fonts of every kind the tests send.
extern const char kDejaVuSans[];
extern const char kDejaVuSansBold[];
extern const char kC059Otf[];
// A Type 1 font that no printer holds: TeX's Palladio small capitals.
extern const char kPalladioPfb[];

// Writes the PFA that t1ascii makes of pfb into dir as name; its path, or
// empty when t1ascii failed.
std::string MakePfa(const TempDir &dir, const std::string &pfb, const std::string &name);
// Writes a collection of the fonts, in order, into dir as name; its path,
// or empty when fontTools failed.
std::string MakeCollection(const TempDir &dir, const std::vector<std::string> &fonts,
                           const std::string &name);
// Writes font with its post table cut to format 3 (no glyph names); its
// path, or empty.
std::string MakeUnnamedGlyphs(const TempDir &dir, const std::string &font, const std::string &name);

// Writes font with a prep table of 70,000 bytes, longer than a Type 42
// string holds; its path, or empty.
std::string MakeLongTable(const TempDir &dir, const std::string &font, const std::string &name);

// The bytes of the table tag of an sfnt file (face 0), empty when absent.
std::string SfntTable(const std::string &sfnt, const std::string &tag);

}  // namespace pagelark::test
