// Lists a directory of font files (copies of Debian's Type 1 fonts, half
// under 8.3 names, half under long names) in the font list of a headless
// main window, and times fc-scan reading the same files' names. Each count
// of files given (default 10000 and 5041, the most one table holds) is
// measured in turn on the one directory, the best of three runs of each.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "platform/resources.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

const int kRuns = 3;

const DIALOGITEMRESOURCE kControls[] = {
    {"LISTBOX", "", IDC_FONTLIST, LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL, 60, 56, 96, 93},
    {"STATIC", "", IDC_COUNT, SS_LEFT, 142, 40, 10, 8},
};
const DIALOGRESOURCE kDialog = {"Bench", WS_VISIBLE, 0,      0, 161,       169, nullptr,
                                nullptr, "Pagelark", "Helv", 8, kControls, 2};
const RESOURCETABLE kResources = {nullptr, 0, nullptr, 0, &kDialog, 1, nullptr, 0, nullptr, 0};

std::vector<fs::path> DebianFonts() {
  std::vector<fs::path> fonts;
  for (const char *dir :
       {"/usr/share/fonts/X11/Type1", "/usr/share/fonts/type1/texlive-fonts-recommended"}) {
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dir, error))
      if (entry.path().extension() == ".pfb") fonts.push_back(entry.path());
  }
  std::sort(fonts.begin(), fonts.end());
  return fonts;
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

template <typename F>
double Best(F run) {
  double best = 1e9;
  for (int i = 0; i < kRuns; i++) {
    auto start = std::chrono::steady_clock::now();
    run();
    best = std::min(best, Seconds(std::chrono::steady_clock::now() - start));
  }
  return best;
}

std::string FileName(int number) {
  char name[64];
  if (number % 2 == 0)
    snprintf(name, sizeof name, "F%07d.PFB", number);
  else
    snprintf(name, sizeof name, "Font file number %07d.pfb", number);
  return name;
}

// The lines fc-scan prints, one per font it read.
long RunFcScan(const fs::path &dir) {
  std::string command = "fc-scan --format '%{postscriptname}\\n' " + dir.string();
  FILE *out = popen(command.c_str(), "r");
  if (!out) return -1;
  long lines = 0;
  for (int c; (c = fgetc(out)) != EOF;)
    if (c == '\n') lines++;
  return pclose(out) == 0 ? lines : -1;
}

}  // namespace

int main(int argc, char **argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; i++) counts.push_back(atoi(argv[i]));
  if (counts.empty()) counts = {10000, 0xFFFF / FONTNAME_ENTRY};
  std::sort(counts.rbegin(), counts.rend());
  std::vector<fs::path> fonts = DebianFonts();
  if (fonts.empty()) {
    fprintf(stderr, "no Type 1 fonts: install gsfonts and texlive-fonts-recommended\n");
    return 1;
  }
  pagelark::test::TempDir temp;
  fs::path dir = temp.Path();
  for (int i = 0; i < counts.front(); i++)
    fs::copy_file(fonts[i % fonts.size()], dir / FileName(i));
  fs::current_path(dir);

  if (AllocWorkBuffers() < 0) return 1;
  lstrcpy(fileSpec, "*.PFB");
  SetInstanceResources(1, &kResources);
  AppState.hInstance = 1;
  HWND window = CreateDialog(1, "Bench", 0, nullptr);

  printf("%8s %12s %8s %12s %8s\n", "files", "listing s", "entries", "fc-scan s", "names");
  int present = counts.front();
  for (int files : counts) {
    while (present > files) fs::remove(dir / FileName(--present));
    // A directory that has just changed is read anew for every alias; a
    // user lists one that has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double listing = Best([&] { ListTypeOneFonts(window, fileSpec, IDC_FONTLIST); });
    long listed = (long)SendDlgItemMessage(window, IDC_FONTLIST, LB_GETCOUNT, 0, 0);
    long names = 0;
    double scan = Best([&] { names = RunFcScan(dir); });
    printf("%8d %12.3f %8ld %12.3f %8ld\n", files, listing, listed, scan, names);
  }

  FreeWorkBuffers();
  fs::current_path("/");
  return 0;
}
