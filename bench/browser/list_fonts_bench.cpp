// The Type 1 listing of directories of 533, 5,000, 10,000 and 100,000 font
// files (links to Debian's Type 1 fonts, half under 8.3 names, half under
// long names) in the font list of a headless main window, beside a minimal
// reader of the same files (each opened, its first 80 bytes after the
// segment header read, closed), measured side by side, the best of three
// runs of each, and beside `head -c 80` over the files (the anchor of the
// goals: at most 3 system calls a file, at most 40 MB resident). With
// strace installed it also counts the system calls each makes a file: the
// calls of a run over the directory less those of a run over an empty
// one, over the number of files. The peak resident memory of a listing and
// of head is that of a process that does nothing else.
//   list_fonts_bench [FILES...]
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "clock.h"
#include "platform/resources.h"
#include "support/temp_dir.h"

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

std::string FileName(int number) {
  char name[64];
  if (number % 2 == 0)
    snprintf(name, sizeof name, "f%07d.pfb", number);
  else
    snprintf(name, sizeof name, "Font file number %07d.pfb", number);
  return name;
}

// The anchor: every *.pfb of the directory opened, 80 bytes read from
// offset 6, closed. Returns the number of files read.
long ReadFirstBytes(const char *dir) {
  DIR *stream = opendir(dir);
  if (!stream) return -1;
  long files = 0;
  char text[80];
  while (const dirent *entry = readdir(stream)) {
    size_t length = strlen(entry->d_name);
    if (length < 4 || strcasecmp(entry->d_name + length - 4, ".pfb") != 0) continue;
    int fd = openat(dirfd(stream), entry->d_name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;
    if (pread(fd, text, sizeof text, 6) > 0) files++;
    close(fd);
  }
  closedir(stream);
  return files;
}

HWND MainWindow() {
  if (AllocWorkBuffers() < 0) exit(1);
  lstrcpy(fileSpec, "*.PFB");
  SetInstanceResources(1, &kResources);
  AppState.hInstance = 1;
  return CreateDialog(1, "Bench", 0, nullptr);
}

// The anchor: head -c 80 over every file of the directory.
const char kHead[] = "find . -maxdepth 1 -type f -print0 | xargs -0 head -c 80 >/dev/null";

// Child modes, under strace or alone: one listing, one reading, or head
// over a directory. Each prints its peak resident memory in KB: the
// process's own, or for head the largest of its processes'.
int CountedRun(const char *mode, const char *dir) {
  fs::current_path(dir);
  int failed = 0;
  int who = RUSAGE_SELF;
  if (strcmp(mode, "--list") == 0) {
    HWND window = MainWindow();
    ListTypeOneFonts(window, fileSpec, IDC_FONTLIST);
  } else if (strcmp(mode, "--head") == 0) {
    failed = system(kHead) != 0;
    who = RUSAGE_CHILDREN;
  } else {
    failed = ReadFirstBytes(".") < 0;
  }
  rusage usage{};
  getrusage(who, &usage);
  printf("%ld\n", usage.ru_maxrss);
  return failed;
}

// The peak resident memory, in MB, of a run of mode over dir in a process
// of its own.
double PeakResidentMb(const char *self, const char *mode, const fs::path &dir) {
  std::string command = "'" + std::string(self) + "' " + mode + " '" + dir.string() + "'";
  FILE *child = popen(command.c_str(), "r");
  if (!child) return -1;
  long kb = -1;
  if (fscanf(child, "%ld", &kb) != 1) kb = -1;
  pclose(child);
  return kb / 1024.0;
}

// The system calls of one run of mode over dir, as strace counts them
// (threads included); -1 without strace.
long CountCalls(const char *self, const char *mode, const fs::path &dir) {
  fs::path out = dir.parent_path() / "strace.out";
  std::string command = "strace -f -c -o '" + out.string() + "' '" + self + "' " + mode + " '" +
                        dir.string() + "' >/dev/null 2>&1";
  if (system(command.c_str()) != 0) return -1;
  FILE *report = fopen(out.c_str(), "r");
  if (!report) return -1;
  char line[256];
  long total = -1;
  while (fgets(line, sizeof line, report)) {
    double percent, seconds;
    long usecs, calls;
    char name[64];
    if (sscanf(line, "%lf %lf %ld %ld %*s %63s", &percent, &seconds, &usecs, &calls, name) == 5 ||
        sscanf(line, "%lf %lf %ld %ld %63s", &percent, &seconds, &usecs, &calls, name) == 5) {
      if (strcmp(name, "total") == 0) total = calls;
    }
  }
  fclose(report);
  return total;
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && argv[1][0] == '-') return CountedRun(argv[1], argv[2]);
  std::vector<int> counts;
  for (int i = 1; i < argc; i++) counts.push_back(atoi(argv[i]));
  if (counts.empty()) counts = {533, 5000, 10000, 100000};
  std::sort(counts.begin(), counts.end());
  std::vector<fs::path> fonts = DebianFonts();
  if (fonts.empty()) {
    fprintf(stderr, "no Type 1 fonts: install gsfonts and texlive-fonts-recommended\n");
    return 1;
  }
  pagelark::test::TempDir temp;
  fs::path source = fs::path(temp.Path()) / "fonts";
  fs::path dir = fs::path(temp.Path()) / "listed";
  fs::path empty = fs::path(temp.Path()) / "empty";
  fs::create_directories(source);
  fs::create_directories(dir);
  fs::create_directories(empty);
  for (const fs::path &font : fonts) fs::copy_file(font, source / font.filename());
  bool strace = system("strace -V >/dev/null 2>&1") == 0;
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  long emptyList = strace ? CountCalls(self.c_str(), "--list", empty) : -1;
  long emptyRead = strace ? CountCalls(self.c_str(), "--read", empty) : -1;

  HWND window = MainWindow();
  fs::current_path(dir);
  long emptyHead = strace ? CountCalls(self.c_str(), "--head", empty) : -1;
  printf("%8s %11s %11s %7s %9s %7s %9s %16s %14s\n", "files", "listing ms", "reader ms", "ratio",
         "head ms", "ratio", "entries", "calls/f l/r/head", "MB list/head");
  int present = 0;
  for (int files : counts) {
    for (; present < files; present++)
      fs::create_hard_link(source / fonts[present % fonts.size()].filename(),
                           dir / FileName(present));
    // A user lists a directory that has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    double listing = BestOf(kRuns, [&] { ListTypeOneFonts(window, fileSpec, IDC_FONTLIST); });
    long listed = (long)SendDlgItemMessage(window, IDC_FONTLIST, LB_GETCOUNT, 0, 0);
    double reader = BestOf(kRuns, [&] { ReadFirstBytes("."); });
    double head = BestOf(kRuns, [&] {
      if (system(kHead) != 0) fprintf(stderr, "head failed\n");
    });
    char calls[48] = "-";
    if (strace) {
      long list = CountCalls(self.c_str(), "--list", dir) - emptyList;
      long read = CountCalls(self.c_str(), "--read", dir) - emptyRead;
      long byHead = CountCalls(self.c_str(), "--head", dir) - emptyHead;
      snprintf(calls, sizeof calls, "%.2f/%.2f/%.2f", (double)list / files, (double)read / files,
               (double)byHead / files);
    }
    char memory[48];
    snprintf(memory, sizeof memory, "%.1f/%.1f", PeakResidentMb(self.c_str(), "--list", dir),
             PeakResidentMb(self.c_str(), "--head", dir));
    printf("%8d %11.2f %11.2f %7.2f %9.2f %7.2f %9ld %16s %14s\n", files, listing * 1e3,
           reader * 1e3, listing / reader, head * 1e3, listing / head, listed, calls, memory);
    fflush(stdout);
  }
  FreeWorkBuffers();
  fs::current_path("/");
  return 0;
}
