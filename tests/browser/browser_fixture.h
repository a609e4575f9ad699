// The main window over a private temporary directory made current for the
// test, with helpers to fill it with Debian's Type 1 fonts and odd files.
#pragma once

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "browser/browser.h"
#include "main_window_fixture.h"
#include "temp_dir.h"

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

using pagelark::test::ReadFile;

// The second word of a text whose words only blanks separate.
inline std::string SecondBlankWord(const std::string &text) {
  std::smatch word;
  if (!std::regex_search(text, word, std::regex("^ *[^ ]+ +([^ ]*)"))) return "";
  return word.str(1);
}

// The text a font's entry must show, found without the browser's reading:
// the second blank-separated word of the 80 bytes after the segment header.
inline std::string ExpectedEntryText(const std::string &content) {
  std::string head = content.size() > 6 ? content.substr(6, 80) : "";
  return SecondBlankWord(head.substr(0, head.find('\0'))).substr(0, 39);
}

// The font's /FontName when its first line names it as its second word
// (the usual header comment), else empty.
inline std::string FontNameOnFirstLine(const std::string &content) {
  std::string head = content.substr(6, 80);
  std::string firstLine = head.substr(0, head.find_first_of("\r\n"));
  size_t key = content.find("/FontName");
  if (key == std::string::npos) return "";
  size_t start = content.find('/', key + 1);
  size_t end = content.find_first_of(" \t\r\n", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  std::string fontName = content.substr(start + 1, end - start - 1);
  return SecondBlankWord(firstLine) == fontName ? fontName : "";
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
