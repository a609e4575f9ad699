/*
 * Makes font files for tests by running outside programs through the shell, and reads single
 * tables out of sfnt data held in memory. Each maker joins the file name to the temp directory,
 * splices quoted paths into a command and hands the command's success to Made, which turns it into
 * the path or an empty string. SfntTable runs no program: it walks the table directory with Get32.
 */
#include "support/made_fonts.h"

#include <cstdlib>
#include <filesystem>

namespace pagelark::test {

const char kDejaVuSans[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char kDejaVuSansBold[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
const char kC059Otf[] = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
const char kPalladioPfb[] = "/usr/share/texlive/texmf-dist/fonts/type1/public/fpl/fplrc8a.pfb";

namespace {

// Runs fontTools' python on a script; the paths it names are the tests'
// own, quoted in single quotes.
bool RunPython(const std::string &script) {
  // The shell sees the script inside double quotes, so scripts keep to single quotes for their
  // Python strings.
  std::string command = "/usr/bin/python3 -c \"" + script + "\"";
  return std::system(command.c_str()) == 0;
}

std::string Quoted(const std::string &path) {
  return "'" + path + "'";
}

std::string Made(const std::string &path, bool ok) {
  // The file's existence alone proves nothing: in MakePfa the shell creates the output before
  // t1ascii runs, so the exit status has to be good too.
  return ok && std::filesystem::exists(path) ? path : "";
}

// Reads a big-endian number: 00 01 00 00 gives 65536. The caller makes sure that four bytes follow
// at. The cast keeps bytes from 0x80 up from being sign-extended.
unsigned long Get32(const std::string &data, size_t at) {
  unsigned long value = 0;
  for (size_t k = 0; k < 4; ++k) value = (value << 8) | (unsigned char)data[at + k];
  return value;
}

}  // namespace

std::string MakePfa(const TempDir &dir, const std::string &pfb, const std::string &name) {
  std::string path = dir.Join(name);
  std::string command = "t1ascii " + Quoted(pfb) + " > " + Quoted(path) + " 2>/dev/null";
  return Made(path, std::system(command.c_str()) == 0);
}

std::string MakeCollection(const TempDir &dir, const std::vector<std::string> &fonts,
                           const std::string &name) {
  std::string path = dir.Join(name);
  std::string list;
  // The comma left after the last font is valid in a Python list.
  for (const std::string &font : fonts) list += "TTFont(" + Quoted(font) + "),";
  return Made(path, RunPython("from fontTools.ttLib import TTFont, TTCollection; "
                              "c = TTCollection(); c.fonts = [" +
                              list + "]; c.save(" + Quoted(path) + ")"));
}

std::string MakeUnnamedGlyphs(const TempDir &dir, const std::string &font,
                              const std::string &name) {
  std::string path = dir.Join(name);
  return Made(path, RunPython("from fontTools.ttLib import TTFont; f = TTFont(" + Quoted(font) +
                              "); f['post'].formatType = 3.0; f.save(" + Quoted(path) + ")"));
}

std::string MakeLongTable(const TempDir &dir, const std::string &font, const std::string &name) {
  std::string path = dir.Join(name);
  return Made(path, RunPython("from fontTools.ttLib import TTFont, newTable; "
                              "from fontTools.ttLib.tables import ttProgram; "
                              "f = TTFont(" +
                              Quoted(font) +
                              "); t = newTable('prep'); p = ttProgram.Program(); "
                              "p.fromBytecode(bytes(70000)); t.program = p; f['prep'] = t; "
                              "f.save(" +
                              Quoted(path) + ")"));
}

std::string SfntTable(const std::string &sfnt, const std::string &tag) {
  // The header takes 12 bytes, with the table count in bytes 4 and 5; 16-byte entries follow.
  if (sfnt.size() < 12) return "";
  size_t tables = ((unsigned char)sfnt[4] << 8) | (unsigned char)sfnt[5];
  for (size_t i = 0; i < tables && 12 + 16 * (i + 1) <= sfnt.size(); ++i) {
    size_t entry = 12 + 16 * i;
    // Four bytes are compared with the whole tag, so a tag of another length never matches.
    if (sfnt.compare(entry, 4, tag) != 0) continue;
    size_t offset = Get32(sfnt, entry + 8);
    size_t length = Get32(sfnt, entry + 12);
    // A table that reaches past the end of the data counts as absent.
    return offset + length <= sfnt.size() ? sfnt.substr(offset, length) : "";
  }
  return "";
}

}  // namespace pagelark::test
