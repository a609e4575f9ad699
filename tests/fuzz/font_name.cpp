// The font-name reader over any file: the name it reads is always ended
// within its buffer and holds no character that ends a word.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "browser/browser.h"
#include "support/fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pagelark::test::InputFile input("input.pfb");
  const std::string &path = input.Write(data, size);
  char name[FONTNAME_SIZE + 1];
  memset(name, 'x', sizeof name);
  name[0] = '\0';
  name[FONTNAME_SIZE] = '\x7F';  // a guard past the buffer
  ReadFontName(path.c_str(), name);
  size_t length = strnlen(name, FONTNAME_SIZE);
  if (length == FONTNAME_SIZE || name[FONTNAME_SIZE] != '\x7F') abort();
  for (size_t i = 0; i < length; ++i) {
    if (name[i] == ' ' || name[i] == '\r' || name[i] == '\n') abort();
  }
  return 0;
}
