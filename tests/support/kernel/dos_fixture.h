// A directory holding files of every kind a DOS search or open can meet.
#pragma once

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "support/temp_dir.h"

namespace pagelark::test {

// The ordinary files of the fixture; each holds its own name as content.
struct OrdinaryFile {
  const char *realName;
  const char *shortName;
};

inline const OrdinaryFile kOrdinaryFiles[] = {
    {"COL.PFB", "COL.PFB"},  // already in capitals: keeps its name beside col.pfb
    {"DUP.pfb", "DUP~1.PFB"},
    {"Font.pfb", "FONT.PFB"},
    {"NimbusSans-Bold.pfb", "NIMBUS~1.PFB"},
    {"NimbusSans-Italic.pfb", "NIMBUS~2.PFB"},
    {"README", "README"},
    {"a b.pfb", "AB~1.PFB"},
    {"col.pfb", "COL~1.PFB"},
    {"dup.PFB", "DUP~2.PFB"},
    {"esc\x1b[2J.pfb", "ESC__2~1.PFB"},
    {"link.pfb", "LINK.PFB"},  // a link to Font.pfb
    {"long.type1", "LONG~1.TYP"},
    {"many.dots.tar.gz", "MANYDO~1.GZ"},
    {"x+y.pfb", "X_Y~1.PFB"},
    {"\xc3\xbcn\xc3\xaf.pfb", "__N__~1.PFB"},
};

inline std::string ContentOf(const std::string &realName) {
  return realName == "link.pfb" ? "Font.pfb" : realName;
}

// Entries that are never found nor opened: hidden, directory, FIFO, socket,
// devices and a dangling link, all named like fonts.
inline const char *const kOddEntries[] = {".hidden.pfb", "dir.pfb",  "pipe.pfb", "sock.pfb",
                                          "zero.pfb",    "null.pfb", "dead.pfb"};

inline void MakeDosFixture(const TempDir &dir) {
  for (const OrdinaryFile &file : kOrdinaryFiles) {
    if (std::string(file.realName) != "link.pfb") dir.Write(file.realName, file.realName);
  }
  symlink("Font.pfb", dir.Join("link.pfb").c_str());
  dir.Write(".hidden.pfb", "hidden");
  mkdir(dir.Join("dir.pfb").c_str(), 0700);
  mkfifo(dir.Join("pipe.pfb").c_str(), 0600);
  symlink("/dev/zero", dir.Join("zero.pfb").c_str());
  symlink("/dev/null", dir.Join("null.pfb").c_str());
  symlink("missing.pfb", dir.Join("dead.pfb").c_str());
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = dir.Join("sock.pfb");
  if (path.size() < sizeof address.sun_path) {
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // Where no socket can be made, the listing just has one odd file fewer.
    (void)bind(sock, reinterpret_cast<sockaddr *>(&address), sizeof address);
  }
  close(sock);
}

}  // namespace pagelark::test
