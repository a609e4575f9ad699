// CPU share of wall time while a pty printer with XON/XOFF takes a macro
// file at 960, 8,192 and 11,520 bytes a second: the program's download
// beside `cat` of the same bytes to the same kind of pty line, in one run,
// with the ratio of the two shares. The goal: at most 0.3 % at every rate.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DPAGELARK_BENCH=ON -DPAGELARK_TESTS=ON
//   cmake --build build-rel --target pagelark_pty_cpu_bench
//   build-rel/bench/jobs/pagelark_pty_cpu_bench [seconds per run, default 8]
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/program.h"
#include "base/ids.h"
#include "clock.h"
#include "platform/platform.h"
#include "support/printer/virtual_printer.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

const unsigned kRates[] = {960, 8192, 11520};
const double kGoalPercent = 0.3;

pagelark::test::VirtualPrinter::Options PrinterAt(unsigned rate) {
  pagelark::test::VirtualPrinter::Options options;
  options.link = pagelark::test::VirtualPrinter::Link::Pty;
  options.rate = rate;
  options.pages = pagelark::test::VirtualPrinter::Pages::None;
  return options;
}

// PostScript comment lines: the printer reads them and prints nothing.
std::string MacroText(size_t bytes) {
  std::string line(64, 'x');
  line[0] = '%';
  line[1] = ' ';
  line[63] = '\n';
  std::string text;
  while (text.size() + line.size() <= bytes) text += line;
  return text;
}

struct Share {
  double wall = 0;
  double cpu = 0;
  bool ok = false;
  double Percent() const { return wall > 0 ? 100 * cpu / wall : 0; }
};

// The program downloads MACRO.PS to COM1: at 115,200 baud with XON/XOFF,
// in a child of its own so that its CPU time is its own (the printer's
// reader thread stays in this process). The child counts its CPU time from
// the Enter that starts the job until it is told that the printer has the
// whole job; the wall time is this process's, over the same span.
Share RunProgramAt(unsigned rate) {
  pagelark::test::VirtualPrinter printer(PrinterAt(rate));
  std::string profile =
      "[devices]\r\nPostScript Printer=PSCRIPT,COM1:\r\n[ports]\r\nCOM1:=115200,n,8,1,x\r\n"
      "[targets]\r\nCOM1:=" +
      printer.Address() + "\r\n";
  int told[2], report[2];
  if (pipe(told) != 0 || pipe(report) != 0) return {};
  pid_t child = fork();
  if (child == 0) {
    platform::HeadlessFrontEnd fe(80, 30);
    double cpuStart = 0;
    fe.Then([&] { PostMessage(MainWindow(), WM_COMMAND, IDM_MACRO, 0); });
    fe.Then([&] { SendDlgItemMessage(MainWindow(), IDC_FONTLIST, LB_SETSEL, 1, 0); });
    fe.Then([&] {
      cpuStart = CpuSeconds();
      ssize_t ignored = write(report[1], "s", 1);
      (void)ignored;
      fe.Key(VK_RETURN);
    });
    fe.Then([&] {
      char done;
      ssize_t ignored = read(told[0], &done, 1);
      double cpu = CpuSeconds() - cpuStart;
      ignored = write(report[1], &cpu, sizeof cpu);
      (void)ignored;
      PostQuitMessage(0);
    });
    // As the program runs, without the tests' memory checking.
    platform::UseProfileText(profile);
    _exit(RunPagelark(&fe));
  }
  Share share;
  char started;
  if (read(report[0], &started, 1) == 1) {
    double start = Seconds();
    share.ok = printer.WaitForJobs(1, std::chrono::seconds(120));
    share.wall = Seconds() - start;
  }
  ssize_t ignored = write(told[1], "q", 1);
  (void)ignored;
  if (read(report[0], &share.cpu, sizeof share.cpu) != sizeof share.cpu) share.ok = false;
  int status = 0;
  waitpid(child, &status, 0);
  share.ok = share.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  for (int fd : {told[0], told[1], report[0], report[1]}) close(fd);
  return share;
}

// cat writes the same bytes, framed by end-of-job characters, to a pty line
// set up as the driver sets it: raw, 115,200 baud, XON/XOFF output control.
Share RunCatAt(unsigned rate, const std::string &file) {
  pagelark::test::VirtualPrinter printer(PrinterAt(rate));
  int line = open(printer.Address().c_str(), O_RDWR | O_NOCTTY);
  termios tio;
  if (line < 0 || tcgetattr(line, &tio) != 0) return {};
  cfmakeraw(&tio);
  tio.c_iflag |= IXON;
  cfsetspeed(&tio, B115200);
  tcsetattr(line, TCSANOW, &tio);
  Share share;
  double start = Seconds();
  pid_t child = fork();
  if (child == 0) {
    dup2(line, STDOUT_FILENO);
    execlp("cat", "cat", file.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  share.ok = printer.WaitForJobs(1, std::chrono::seconds(120)) && WIFEXITED(status) &&
             WEXITSTATUS(status) == 0;
  share.wall = Seconds() - start;
  share.cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  close(line);
  return share;
}

}  // namespace

int main(int argc, char **argv) {
  setvbuf(stdout, nullptr, _IOLBF, 0);
  double seconds = argc > 1 ? std::atof(argv[1]) : 8;
  pagelark::test::TempDir dir;
  if (chdir(dir.Path().c_str()) != 0) return 1;
  setenv("XDG_RUNTIME_DIR", dir.Path().c_str(), 1);
  bool ok = true;
  printf("%8s %10s %12s %12s %8s\n", "B/s", "bytes", "program %", "cat %", "ratio");
  for (unsigned rate : kRates) {
    std::string text = MacroText(static_cast<size_t>(rate * seconds));
    std::ofstream(dir.Join("MACRO.PS"), std::ios::binary) << text;
    std::ofstream(dir.Join("framed.ps"), std::ios::binary) << '\x04' << text << '\x04';
    Share program = RunProgramAt(rate);
    Share cat = RunCatAt(rate, dir.Join("framed.ps"));
    double ratio = cat.Percent() > 0 ? program.Percent() / cat.Percent() : 0;
    printf("%8u %10zu %11.3f%% %11.3f%% %8.1f%s\n", rate, text.size(), program.Percent(),
           cat.Percent(), ratio, program.ok && cat.ok ? "" : "  (a run did not finish)");
    ok = ok && program.ok && cat.ok && program.Percent() <= kGoalPercent;
  }
  printf("goal: at most %.1f %% at every rate: %s\n", kGoalPercent, ok ? "met" : "NOT MET");
  return ok ? 0 : 1;
}
