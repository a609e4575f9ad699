#include "fingerprint_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ipp_answers.h"

namespace platform::comm {
namespace {

// What a line says of server: the rest of a line that starts with its name
// and a blank, up to a carriage return; empty for any other line.
std::string FingerprintOf(const std::string &line, const std::string &server) {
  std::string text = line.substr(0, line.find('\r'));
  size_t blank = text.find(' ');
  if (blank == std::string::npos || text.compare(0, blank, server) != 0) return "";
  return PrintableText(text.substr(blank + 1));
}

}  // namespace

std::string KnownFingerprint(const std::string &path, const std::string &server) {
  FILE *file = fopen(path.c_str(), "re");
  if (!file) return "";
  std::string line;
  std::string found;
  // A line longer than any the file is written with is no server's: it is
  // passed over whole.
  bool whole = true;
  for (int c = 0; found.empty() && c != EOF;) {
    c = getc(file);
    if (c != '\n' && c != EOF) {
      if (line.size() < kKnownLineMax) {
        line += static_cast<char>(c);
      } else {
        whole = false;
      }
      continue;
    }
    if (whole) found = FingerprintOf(line, server);
    line.clear();
    whole = true;
  }
  fclose(file);
  return found;
}

void KeepFingerprint(const std::string &path, const std::string &server,
                     const std::string &fingerprint) {
  std::string dir = path.substr(0, path.rfind('/'));
  for (size_t slash = 1; (slash = dir.find('/', slash)) != std::string::npos; ++slash) {
    mkdir(dir.substr(0, slash).c_str(), 0700);
  }
  mkdir(dir.c_str(), 0700);
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return;
  std::string line = server + " " + fingerprint + "\n";
  ssize_t ignored = write(fd, line.data(), line.size());
  (void)ignored;
  close(fd);
}

}  // namespace platform::comm
