// A fuzz harness's input as a file that a reader opens by name: one file
// of the harness's own, written anew for each input, in a private folder
// that goes when the harness ends.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace pagelark::test {

class InputFile {
 public:
  // name is the file's path in the folder: a name, or one folder and a name.
  explicit InputFile(const std::string &name) {
    char folder[] = "/tmp/fuzz-input-XXXXXX";
    if (!mkdtemp(folder)) abort();
    folder_ = folder;
    path_ = folder_ + "/" + name;
    size_t slash = name.find('/');
    if (slash != std::string::npos) {
      inner_ = folder_ + "/" + name.substr(0, slash);
      if (mkdir(inner_.c_str(), 0700) != 0) abort();
    }
  }
  ~InputFile() {
    unlink(path_.c_str());
    if (!inner_.empty()) rmdir(inner_.c_str());
    rmdir(folder_.c_str());
  }
  const std::string &Folder() const { return folder_; }
  // Writes the input as the file's content, readable by its owner alone.
  const std::string &Write(const uint8_t *data, size_t size) const {
    int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || write(fd, data, size) != static_cast<ssize_t>(size)) abort();
    close(fd);
    return path_;
  }

 private:
  std::string folder_;
  std::string inner_;
  std::string path_;
};

}  // namespace pagelark::test
