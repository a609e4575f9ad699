// The profile with many keys: the start (the file read and indexed) with
// 100,000 keys, and the re-read after a save of 50,000 keys while running
// (what the window waits for when the profile changes), each beside
// reading the same file line by line, measured side by side, the best of
// three runs. Half the keys lie in [devices], half in another section;
// every key is then looked up once, as the Printers menu does for its keys.
//   profile_bench [START_KEYS SAVE_KEYS]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "clock.h"
#include "platform/kernel.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

const int kRuns = 3;

void WriteProfile(const std::string &path, int keys, const char *value) {
  std::ofstream out(path);
  out << "\xEF\xBB\xBF[windows]\r\nTransmissionRetryTimeout=45\r\n";
  for (int half = 0; half < 2; half++) {
    out << (half == 0 ? "[devices]\r\n" : "[fonts]\r\n");
    for (int i = half; i < keys; i += 2) out << "Printer " << i << "=" << value << "\r\n";
  }
}

// The anchor: the file read line by line. Returns the number of lines.
long ReadLines(const std::string &path) {
  FILE *file = fopen(path.c_str(), "r");
  if (!file) return -1;
  char line[512];
  long lines = 0;
  while (fgets(line, sizeof line, file)) lines++;
  fclose(file);
  return lines;
}

// Every key looked up once, without regard to case.
long LookUpEvery(int keys) {
  char key[64];
  char value[128];
  long found = 0;
  for (int i = 0; i < keys; i++) {
    snprintf(key, sizeof key, "PRINTER %d", i);
    found += GetProfileString(i % 2 ? "FONTS" : "Devices", key, "", value, sizeof value) > 0;
  }
  return found;
}

}  // namespace

int main(int argc, char **argv) {
  int startKeys = argc > 2 ? atoi(argv[1]) : 100000;
  int saveKeys = argc > 2 ? atoi(argv[2]) : 50000;
  pagelark::test::TempDir dir;
  std::string path = dir.Join("win.ini");
  platform::ProfileSource source;
  source.explicitPath = path;

  printf("%-34s %10s %10s %7s %8s\n", "", "profile ms", "lines ms", "ratio", "found");
  WriteProfile(path, startKeys, "pscript,LPT1:");
  double lines = BestOf(kRuns, [&] { ReadLines(path); });
  // A start finds no profile before it: the one of the run before is let go
  // outside the time taken.
  double start = 1e9;
  for (int i = 0; i < kRuns; i++) {
    platform::UseProfileText("");
    double at = Seconds();
    platform::UseProfile(source, nullptr);
    start = std::min(start, Seconds() - at);
  }
  printf("%-34s %10.2f %10.2f %7.2f\n", ("start, " + std::to_string(startKeys) + " keys").c_str(),
         start * 1e3, lines * 1e3, start / lines);
  long found = 0;
  double lookups = BestOf(kRuns, [&] { found = LookUpEvery(startKeys); });
  printf("%-34s %10.2f %10.2f %7.2f %8ld\n", "  every key looked up", lookups * 1e3, lines * 1e3,
         lookups / lines, found);

  WriteProfile(path, saveKeys, "pscript,LPT1:");
  platform::UseProfile(source, nullptr);
  lines = BestOf(kRuns, [&] { ReadLines(path); });
  bool odd = false;
  // Each run saves the file anew (one value changed), then re-reads it.
  double rereadOnly = 1e9;
  for (int i = 0; i < kRuns; i++) {
    odd = !odd;
    WriteProfile(path, saveKeys, odd ? "pscript,LPT2:" : "pscript,LPT1:");
    double at = Seconds();
    platform::ReloadProfile();
    rereadOnly = std::min(rereadOnly, Seconds() - at);
  }
  printf("%-34s %10.2f %10.2f %7.2f\n",
         ("re-read after a save, " + std::to_string(saveKeys) + " keys").c_str(), rereadOnly * 1e3,
         lines * 1e3, rereadOnly / lines);
  return 0;
}
