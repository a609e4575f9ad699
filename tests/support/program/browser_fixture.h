// The main window over a private temporary directory made current for the
// test, with helpers to fill it with Debian's Type 1 fonts and odd files.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "support/program/main_window_fixture.h"
#include "support/temp_dir.h"

namespace pagelark::test {

namespace fs = std::filesystem;

// The Type 1 fonts of gsfonts and texlive-fonts-recommended.
inline std::vector<fs::path> DebianFonts() {
  std::vector<fs::path> fonts;
  for (const char *dir :
       {"/usr/share/fonts/X11/Type1", "/usr/share/fonts/type1/texlive-fonts-recommended"}) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dir, error)) {
      if (entry.path().extension() == ".pfb") fonts.push_back(entry.path());
    }
  }
  return fonts;
}

// While it lives, files are read as their modes say, by root too: the
// capabilities that pass over file modes are off.
class FileModesApply {
 public:
  FileModesApply() {
    syscall(SYS_capget, &header_, saved_);
    __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
    reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    syscall(SYS_capset, &header_, reduced);
  }
  ~FileModesApply() { syscall(SYS_capset, &header_, saved_); }
  FileModesApply(const FileModesApply &) = delete;
  FileModesApply &operator=(const FileModesApply &) = delete;

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2] = {};
};

// The second word of a line whose words only blanks separate.
inline std::string SecondBlankWord(const std::string &line) {
  std::smatch word;
  if (!std::regex_search(line, word, std::regex("^ *[^ ]+ +([^ ]*)"))) return "";
  return word.str(1);
}

// The literal name after /FontName in the first 4096 bytes of clear text
// after the segment header, else empty.
inline std::string FontNameKey(const std::string &content) {
  std::string text = content.size() > 6 ? content.substr(6, 4096) : "";
  std::smatch key;
  if (!std::regex_search(text, key,
                         std::regex("/FontName[ \t\r\n]*/([^ \t\r\n/\\[\\]{}()<>%]+)"))) {
    return "";
  }
  return key.str(1);
}

// The text a font's entry must show, found without the browser's reading:
// the second blank-separated word of the first line within the 80 bytes
// after the segment header, else the /FontName of the clear text, else
// the file's 8.3 name.
inline std::string ExpectedEntryText(const std::string &content, const std::string &fileShortName) {
  std::string head = content.size() > 6 ? content.substr(6, 80) : "";
  std::string name = SecondBlankWord(head.substr(0, head.find_first_of(std::string("\r\n\0", 3))));
  if (name.empty()) name = FontNameKey(content);
  return name.empty() ? fileShortName : name.substr(0, 39);
}

class BrowserTest : public MainWindowTest {
 protected:
  void SetUp() override {
    dir_ = fs::canonical(temp_.Path());
    here_.emplace(dir_);
    MainWindowTest::SetUp();
    lstrcpy(fileSpec, "*.PFB");
  }
  void TearDown() override {
    MainWindowTest::TearDown();
    here_.reset();
  }

  fs::path Put(const std::string &name, const std::string &content) {
    return temp_.Write(name, content);
  }
  void ListFonts() { ListTypeOneFonts(window(), fileSpec, IDC_FONTLIST); }
  // The file name an entry's item data designates.
  std::string EntryFile(int index) const { return (LPCSTR)ItemData(IDC_FONTLIST, index); }
  // The whole content of a file opened by the name the program holds.
  static std::string OpenByProgramName(const std::string &name) {
    HFILE file = _lopen(name.c_str(), READ);
    if (file == HFILE_ERROR) return "<cannot open " + name + ">";
    std::string content;
    char buffer[65536];
    DWORD got;
    while ((got = _hread(file, buffer, sizeof buffer)) > 0 && got != (DWORD)HFILE_ERROR) {
      content.append(buffer, got);
    }
    _lclose(file);
    return content;
  }

  pagelark::test::TempDir temp_;
  fs::path dir_;
  std::optional<pagelark::test::CurrentDir> here_;
};

}  // namespace pagelark::test
