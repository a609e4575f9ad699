// Lists a directory of FILES font files (hard links of Debian's Type 1
// fonts, half under 8.3 names, half under long names) in the font list of
// a headless main window, and times fc-scan reading the same files' names.
// Prints the best of three runs of each.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ids.h"
#include "app/state.h"
#include "browser/browser.h"
#include "platform/resources.h"

APPSTATE AppState;
LPSTR fileName;
LPSTR fileSpec;
LPSTR portName;
LPSTR textA;
LPSTR textB;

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

}  // namespace

int main(int argc, char **argv) {
  int files = argc > 1 ? atoi(argv[1]) : 10000;
  std::vector<fs::path> fonts = DebianFonts();
  if (fonts.empty()) {
    fprintf(stderr, "no Type 1 fonts: install gsfonts and texlive-fonts-recommended\n");
    return 1;
  }
  std::string pattern = (fs::temp_directory_path() / "list-fonts-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  fs::path dir = pattern;
  for (int i = 0; i < files; i++) {
    char name[64];
    if (i % 2 == 0)
      snprintf(name, sizeof name, "F%07d.PFB", i);
    else
      snprintf(name, sizeof name, "Font file number %07d.pfb", i);
    fs::create_hard_link(fs::canonical(fonts[i % fonts.size()]), dir / name);
  }
  fs::current_path(dir);

  static char buffers[208];
  fileName = buffers;
  fileSpec = fileName + 96;
  portName = fileSpec + 6;
  textA = portName + 6;
  textB = textA + 50;
  lstrcpy(fileSpec, "*.PFB");
  SetInstanceResources(1, &kResources);
  AppState.hInstance = 1;
  HWND window = CreateDialog(1, "Bench", 0, nullptr);

  double listing = Best([&] { ListTypeOneFonts(window, fileSpec, IDC_FONTLIST); });
  long listed = (long)SendDlgItemMessage(window, IDC_FONTLIST, LB_GETCOUNT, 0, 0);

  std::string command = "fc-scan --format '%{postscriptname}\\n' " + dir.string() + " > /dev/null";
  int status = 0;
  double scan = Best([&] { status = system(command.c_str()); });

  printf("files in the directory: %d\n", files);
  printf("ListTypeOneFonts:  %8.3f s  (%ld entries, best of %d)\n", listing, listed, kRuns);
  printf("fc-scan:           %8.3f s  (exit %d, best of %d)\n", scan, WEXITSTATUS(status), kRuns);

  fs::current_path("/");
  fs::remove_all(dir);
  return 0;
}
