// The whole program downloading one font to a file: target, beside
// t1ascii converting the same font to /dev/null: wall and CPU time of each,
// and their ratios. The goal: within 3 x, wall and CPU.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DPAGELARK_BENCH=ON -DPAGELARK_TESTS=ON
//   cmake --build build-rel --target pagelark_file_download_bench
//   build-rel/bench/jobs/pagelark_file_download_bench [FONT.pfb] [runs, default 5]
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/program.h"
#include "base/ids.h"
#include "clock.h"
#include "platform/platform.h"
#include "support/program/scenario.h"
#include "support/temp_dir.h"

using namespace pagelark::test;

namespace {

const char kDefaultFont[] = "/usr/share/fonts/X11/Type1/Z003-MediumItalic.pfb";

struct Cost {
  double wall = 0;
  double cpu = 0;
};

double ChildCpu(const rusage &usage) {
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The program, in a child of its own, from the Enter that starts the
// download until the job is over and the window idle again.
Cost RunDownload(const std::string &sink) {
  int report[2];
  if (pipe(report) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    platform::HeadlessFrontEnd fe(80, 30);
    Cost cost;
    double start = 0, cpuStart = 0;
    fe.Then([&] { SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, 0); });
    fe.Then([&] {
      start = Seconds();
      cpuStart = CpuSeconds();
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      cost.wall = Seconds() - start;
      cost.cpu = CpuSeconds() - cpuStart;
      ssize_t ignored = write(report[1], &cost, sizeof cost);
      (void)ignored;
      PostQuitMessage(0);
    });
    // As the program runs, without the tests' memory checking.
    platform::UseProfileText(
        "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n[targets]\r\nLPT1:=file:" + sink +
        "\r\n");
    _exit(RunPagelark(&fe));
  }
  Cost cost;
  if (read(report[0], &cost, sizeof cost) != sizeof cost) cost = Cost{};
  waitpid(child, nullptr, 0);
  close(report[0]);
  close(report[1]);
  return cost;
}

Cost RunT1ascii(const std::string &font) {
  double start = Seconds();
  pid_t child = fork();
  if (child == 0) {
    execlp("t1ascii", "t1ascii", font.c_str(), "/dev/null", static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  return Cost{Seconds() - start, ChildCpu(usage)};
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  std::string font = argc > 1 ? argv[1] : kDefaultFont;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  pagelark::test::TempDir dir;
  std::filesystem::copy_file(font, dir.Join("FONT.PFB"));
  if (chdir(dir.Path().c_str()) != 0) return 1;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  Cost program, anchor;
  for (int i = 0; i < runs; ++i) {
    Cost one = RunDownload(dir.Join("printer.prn"));
    Cost other = RunT1ascii(dir.Join("FONT.PFB"));
    program.wall += one.wall / runs;
    program.cpu += one.cpu / runs;
    anchor.wall += other.wall / runs;
    anchor.cpu += other.cpu / runs;
  }
  long bytes = static_cast<long>(std::filesystem::file_size(dir.Join("printer.prn")));
  printf("%s: %ld bytes out, mean of %d runs\n", font.c_str(), bytes, runs);
  printf("program: %.2f ms wall, %.2f ms CPU\n", 1000 * program.wall, 1000 * program.cpu);
  printf("t1ascii: %.2f ms wall, %.2f ms CPU\n", 1000 * anchor.wall, 1000 * anchor.cpu);
  double wallRatio = program.wall / anchor.wall, cpuRatio = program.cpu / anchor.cpu;
  printf("ratio: %.1f x wall, %.1f x CPU (goal: within 3 x)\n", wallRatio, cpuRatio);
  return wallRatio <= 3 && cpuRatio <= 3 ? 0 : 1;
}
