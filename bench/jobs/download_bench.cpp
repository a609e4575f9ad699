// Download of a batch of real fonts (about 250 KB on the wire) to the
// virtual printer over a pty at 11,520 bytes a second (115,200 baud): the
// wall time against bytes / rate, and the program's CPU time against the
// wall time.
//
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DPAGELARK_BENCH=ON -DPAGELARK_TESTS=ON
//   cmake --build build-bench --target pagelark_download_bench
//   build-bench/bench/jobs/pagelark_download_bench
#include <stdio.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "base/ids.h"
#include "support/printer/virtual_printer.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

// With the 8 data bits, no parity and 1 stop bit set in the profile below, a byte takes 10 bits on
// the line: 115,200 / 10 = 11,520.
const unsigned kRate = 11520;
// Each pair is the installed font's name and the 8.3 name its copy gets.
const char *const kFonts[][2] = {
    {"StandardSymbolsPS.pfb", "SYMBOL.PFB"},
    {"URWGothic-Book.pfb", "GOTHIC.PFB"},
};

// RUSAGE_SELF sums every thread of the process, so work the virtual printer does on a thread here
// counts as the program's.
double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  pagelark::test::TempDir fonts;
  for (const auto &font : kFonts) {
    std::filesystem::copy_file(std::string("/usr/share/fonts/X11/Type1/") + font[0],
                               fonts.Path() + "/" + font[1]);
  }
  if (chdir(fonts.Path().c_str()) != 0) return 1;
  setenv("XDG_RUNTIME_DIR", fonts.Path().c_str(), 1);

  pagelark::test::VirtualPrinter::Options options;
  options.link = pagelark::test::VirtualPrinter::Link::Pty;
  options.rate = kRate;
  options.pages = pagelark::test::VirtualPrinter::Pages::None;
  pagelark::test::VirtualPrinter printer(options);
  // COM1: is led to the pty by its [targets] line, so the printer must exist before this text is
  // built.
  std::string profile =
      "[devices]\r\nPostScript Printer=PSCRIPT,COM1:\r\n[ports]\r\nCOM1:=115200,n,8,1,x\r\n"
      "[targets]\r\nCOM1:=" +
      printer.Address() + "\r\n";

  platform::HeadlessFrontEnd fe(80, 30);
  std::chrono::steady_clock::time_point start, end;
  double cpuStart = 0, cpuEnd = 0;
  bool received = false;
  fe.Then([&] {
    PostMessage(MainWindow(), WM_COMMAND, IDM_RUNMODE, 0);
    // Index -1 selects every entry of the list, so both fonts go out in one batch.
    SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, -1);
  });
  fe.Then([&] {
    start = std::chrono::steady_clock::now();
    cpuStart = CpuSeconds();
    fe.Key(VK_RETURN);
  });
  fe.Then([&] {
    // One job per font. After 120 seconds without both, received stays false and the run fails.
    received = printer.WaitForJobs(2, std::chrono::seconds(120));
    end = std::chrono::steady_clock::now();
    cpuEnd = CpuSeconds();
    PostQuitMessage(0);
  });
  // The steps queued above run inside this call; the times they store by reference are valid only
  // after it.
  int exitCode = RunProgram(fe, profile);

  size_t bytes = printer.Received().size();
  double wall = std::chrono::duration<double>(end - start).count();
  double ideal = (double)bytes / kRate;
  double cpu = cpuEnd - cpuStart;
  printf("bytes on the wire: %zu\n", bytes);
  printf("wall time: %.2f s; bytes / rate: %.2f s; excess: %+.1f %%\n", wall, ideal,
         100 * (wall - ideal) / ideal);
  printf("program CPU time: %.2f s = %.1f %% of wall time\n", cpu, 100 * cpu / wall);
  // For 250,000 bytes the ideal is 21.7 s, so wall time may reach about 22.8 s and CPU time must
  // stay under 5 % of the wall time.
  bool ok = exitCode == 0 && received && wall <= ideal * 1.05 && cpu < 0.05 * wall;
  printf("%s\n", ok ? "within bounds" : "OUT OF BOUNDS");
  return ok ? 0 : 1;
}
