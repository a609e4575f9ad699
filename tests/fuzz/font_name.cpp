// The font-name readers of PFB and PFA files over any file: the name read
// is always ended within its buffer and holds no character that ends a
// word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/browser.h"
#include "support/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pagelark::test::InputFile input("input.pfb");
  const std::string &path = input.Write(data, size);
  // A PFB's name from its clear text after the segment header, a PFA's
  // from its first byte on.
  for (void (*reader)(LPCSTR, LPSTR) : {ReadFontName, ReadTextFontName}) {
    char name[FONTNAME_SIZE + 1];
    memset(name, 'x', sizeof name);
    name[0] = '\0';
    name[FONTNAME_SIZE] = '\x7F';  // a guard past the buffer
    reader(path.c_str(), name);
    size_t length = strnlen(name, FONTNAME_SIZE);
    if (length == FONTNAME_SIZE || name[FONTNAME_SIZE] != '\x7F') abort();
    for (size_t i = 0; i < length; ++i) {
      if (name[i] == ' ' || name[i] == '\r' || name[i] == '\n') abort();
    }
  }
  return 0;
}
