// What the jobs tests share.
#include "jobs_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/ids.h"

// Gives the jobs tests a known setting and turns raw port bytes into values they can compare.
// Fonts are copied into a temporary directory that becomes the working directory, a script stands
// in for LPT1:, and the job expected for a font is rebuilt from its file, to be held against a
// stream cut at its 0x04 bytes. The working directory belongs to the whole process, so it stays
// changed for whatever runs there afterwards.
const FONTFILE kFonts[4] = {
    {"C059-Roman.pfb", "ROMAN.PFB", "C059-Roman"},
    {"NimbusMonoPS-Bold.pfb", "MONO.PFB", "NimbusMonoPS-Bold"},
    {"NimbusSans-Regular.pfb", "SANS.PFB", "NimbusSans-Regular"},
    {"URWBookman-Light.pfb", "BOOK.PFB", "URWBookman-Light"},
};

std::string EnterFontDirectory(int fontCount) {
  std::string dir = MakeTempDir();
  for (int i = 0; i < fontCount; ++i) CopyFont(kFonts[i].debianFile, dir, kFonts[i].fileName);
  EXPECT_EQ(chdir(dir.c_str()), 0);
  return dir;
}

static const char kHex[] = "0123456789ABCDEF";

std::string ExpectedFontJob(const std::string &pfbPath, const std::string &password) {
  std::string file = ReadFile(pfbPath);
  std::string job = "serverdict begin " + password + " exitserver";
  size_t at = 0;
  while (at + 6 <= file.size() && (unsigned char)file[at] == 0x80 && file[at + 1] != 3) {
    int type = file[at + 1];
    // The length has its low byte first: 10 02 00 00 gives 0x0210, so 528 bytes follow and at
    // moves on by 534. Without the casts a byte from 0x80 up could turn negative and spoil the
    // sum.
    size_t length = (unsigned char)file[at + 2] | (unsigned char)file[at + 3] << 8 |
                    (unsigned char)file[at + 4] << 16 | (size_t)(unsigned char)file[at + 5] << 24;
    std::string data = file.substr(at + 6, length);
    if (type == 2) {
      for (unsigned char c : data) {
        job += kHex[c >> 4];
        job += kHex[c & 15];
      }
    } else {
      job += data;
    }
    at += 6 + length;
  }
  return job;
}

// "\x04ab\x04cd\x04" gives "ab" and "cd". A lone 0x04 counts as framed but holds no job.
std::vector<std::string> SplitJobs(const std::string &stream, bool *framed) {
  *framed = !stream.empty() && stream.front() == '\x04' && stream.back() == '\x04';
  std::vector<std::string> jobs;
  if (!*framed) return jobs;
  size_t start = 1;
  for (size_t at = 1; at < stream.size(); ++at) {
    if (stream[at] == '\x04') {
      jobs.push_back(stream.substr(start, at - start));
      start = at + 1;
    }
  }
  return jobs;
}

std::shared_ptr<platform::CommScript> InstallScript() {
  auto script = std::make_shared<platform::CommScript>();
  platform::InstallScriptedPort("LPT1:", script);
  return script;
}

PROGRESS ViewProgress() {
  return PROGRESS{Caption(MainWindow()), ItemText(IDC_STATUS), ItemText(IDC_COUNT)};
}

void RecordProgress(platform::HeadlessFrontEnd &fe, std::vector<PROGRESS> *seen) {
  fe.WhenBusy([seen] {
    PROGRESS now = ViewProgress();
    if (seen->empty() || !(seen->back() == now)) seen->push_back(now);
    return false;
  });
}
