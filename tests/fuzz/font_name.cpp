// The font-name reader over any file: the name it reads is always ended
// within its buffer and holds no character that ends a word.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "browser/browser.h"

namespace {

// One file of the harness's own, written anew for each input, in a folder
// that goes when the harness ends.
class InputFile {
 public:
  InputFile() {
    char folder[] = "/tmp/fuzz-font-name-XXXXXX";
    if (!mkdtemp(folder)) abort();
    folder_ = folder;
    path_ = folder_ + "/input.pfb";
  }
  ~InputFile() {
    unlink(path_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string &Path() const { return path_; }

 private:
  std::string folder_;
  std::string path_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const InputFile input;
  const std::string &path = input.Path();
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
  close(fd);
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
