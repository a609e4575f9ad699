// Time per byte through SendTypeOneFont, PacedWrite and the driver to a fast
// sink (a file target), beside t1ascii converting the same font.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_program.h"
#include "support/temp_dir.h"

extern char **environ;

namespace {

const char kDefaultFont[] = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb";

bool RunT1ascii(const std::string &in, const std::string &out) {
  const char *args[] = {"t1ascii", in.c_str(), out.c_str(), nullptr};
  pid_t child;
  // posix_spawnp searches PATH and returns an error number directly, so any nonzero value means no
  // child exists to wait for.
  if (posix_spawnp(&child, "t1ascii", nullptr, nullptr, const_cast<char **>(args), environ) != 0) {
    return false;
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child ended by a signal has no exit status and counts as a failure too.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char **argv) {
  // Made absolute before the directory changes below; a relative argument would no longer resolve
  // for file_size or t1ascii.
  std::filesystem::path font = std::filesystem::canonical(argc > 1 ? argv[1] : kDefaultFont);
  int jobs = argc > 2 ? std::atoi(argv[2]) : 20;
  pagelark::test::TempDir temp;
  std::string sink = temp.Join("printer.prn");
  SetUpProgram("[targets]\nLPT1:=file:" + sink + "\n");
  std::filesystem::current_path(font.parent_path());
  double fontBytes = static_cast<double>(std::filesystem::file_size(font));

  // Left out of the timing; a failure here is ignored because the timed loop checks each job.
  RunFontJob(font.filename().c_str());  // warm the caches
  double wall0 = Seconds();
  double cpu0 = CpuSeconds();
  for (int i = 0; i < jobs; ++i) {
    if (RunFontJob(font.filename().c_str()) != SEND_OK) return 1;
  }
  double wall = (Seconds() - wall0) / jobs;
  double cpu = (CpuSeconds() - cpu0) / jobs;
  // Not divided by jobs: the size stands for one job as long as opening the port starts the file
  // anew.
  double portBytes = static_cast<double>(std::filesystem::file_size(sink));

  std::string ascii = temp.Join("font.pfa");
  double t0 = Seconds();
  for (int i = 0; i < jobs; ++i) {
    if (!RunT1ascii(font.string(), ascii)) return 1;
  }
  double t1 = (Seconds() - t0) / jobs;
  double asciiBytes = static_cast<double>(std::filesystem::file_size(ascii));

  std::printf("font %s: %.0f bytes; %d jobs each\n", font.c_str(), fontBytes, jobs);
  // Times are mean seconds per job: 0.002 s over 100,000 port bytes prints as 2.00 ms and 20.0 ns
  // per byte.
  std::printf(
      "PacedWrite + driver: %.0f bytes to the port per job, %.2f ms wall, %.2f ms cpu,"
      " %.1f ns per port byte, %.1f ns per font byte\n",
      portBytes, wall * 1e3, cpu * 1e3, wall * 1e9 / portBytes, wall * 1e9 / fontBytes);
  std::printf(
      "t1ascii: %.0f bytes out per run, %.2f ms wall (process start included),"
      " %.1f ns per output byte, %.1f ns per font byte\n",
      asciiBytes, t1 * 1e3, t1 * 1e9 / asciiBytes, t1 * 1e9 / fontBytes);
  return 0;
}
