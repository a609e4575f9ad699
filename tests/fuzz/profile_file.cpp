// The profile reader over any text: every section and key it lists can be
// read back, and every answer ends within the caller's buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/platform.h"

namespace {

constexpr int kSize = 256;

// A list of names, each ended by a NUL, an empty one after the last, all
// within size bytes.
void CheckList(const char *list, int copied, int size) {
  if (copied >= size || list[copied] != '\0' || (copied > 0 && list[copied - 1] != '\0')) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  platform::UseProfileText(text);
  // A name with a NUL in it cannot be asked for again by its listed part.
  const bool whole = text.find('\0') == std::string::npos;
  char sections[4096];
  int copied = GetProfileString(nullptr, nullptr, "", sections, sizeof sections);
  CheckList(sections, copied, sizeof sections);
  for (const char *section = sections; *section; section += strlen(section) + 1) {
    char keys[4096];
    int listed = GetProfileString(section, nullptr, "", keys, sizeof keys);
    CheckList(keys, listed, sizeof keys);
    for (const char *key = keys; *key; key += strlen(key) + 1) {
      char value[kSize];
      // No value holds a line's end: the default shows that the key was missed.
      int length = GetProfileString(section, key, "\nmissing", value, kSize);
      if (length >= kSize || value[length] != '\0') abort();
      if (whole && strcmp(value, "\nmissing") == 0) abort();
      GetProfileInt(section, key, -1);
    }
  }
  char small[2];
  if (GetProfileString("ports", "COM1:", ",,,,", small, sizeof small) > 1) abort();
  return 0;
}
