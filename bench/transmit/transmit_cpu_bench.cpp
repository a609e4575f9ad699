// CPU time over wall time while a font goes to a printer that takes a set
// number of bytes per second. The printer is a child process reading a pipe
// of one page (4 KB) at that rate, so the writer waits for almost the whole
// transfer; a writer that spins shows as a ratio near 1.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "bench_program.h"
#include "support/temp_dir.h"

namespace {

const char kDefaultFont[] = "/usr/share/fonts/type1/texlive-fonts-recommended/pcrb8a.pfb";
constexpr int kSlicesPerSecond = 20;

// Reads the pipe at rate bytes per second until every writer has closed it,
// then prints the count it read.
[[noreturn]] void RunSlowPrinter(const std::string &pipePath, long rate) {
  int fd = open(pipePath.c_str(), O_RDONLY);
  if (fd < 0) _exit(1);
  long total = 0;
  long slice = rate / kSlicesPerSecond;
  char buffer[65536];
  timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  for (;;) {
    long got = 0;
    while (got < slice) {
      ssize_t n = read(fd, buffer, static_cast<size_t>(slice - got));
      if (n <= 0) {
        std::printf("printer read %ld bytes\n", total + got);
        std::fflush(stdout);
        _exit(0);
      }
      got += n;
    }
    total += got;
    next.tv_nsec += 1000000000L / kSlicesPerSecond;
    if (next.tv_nsec >= 1000000000L) {
      next.tv_nsec -= 1000000000L;
      next.tv_sec += 1;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
  }
}

}  // namespace

int main(int argc, char **argv) {
  std::filesystem::path font = argc > 1 ? argv[1] : kDefaultFont;
  long rate = argc > 2 ? std::atol(argv[2]) : 4096;
  pagelark::test::TempDir temp;
  std::string pipePath = temp.Join("printer");
  if (mkfifo(pipePath.c_str(), 0600) != 0) return 1;
  // Hold the pipe open and make its buffer one page before anyone writes.
  int hold = open(pipePath.c_str(), O_RDWR);
  fcntl(hold, F_SETPIPE_SZ, 4096);
  pid_t printer = fork();
  if (printer == 0) {
    close(hold);
    RunSlowPrinter(pipePath, rate);
  }
  SetUpProgram("[targets]\nLPT1:=" + pipePath + "\n[windows]\nTransmissionRetryTimeout=45\n");
  std::filesystem::current_path(font.parent_path());

  double wall0 = Seconds();
  double cpu0 = CpuSeconds();
  int16_t port = OpenComm("LPT1:", INQUEUE_SIZE, OUTQUEUE_SIZE);
  close(hold);
  if (port < 0) return 1;
  const BYTE eoj = EOJ_CHAR;
  WriteComm(port, &eoj, 1);
  int result = SendTypeOneFont(port, font.filename().c_str(), kBenchPreamble, 0);
  WriteComm(port, &eoj, 1);
  CloseComm(port);
  int status = 0;
  waitpid(printer, &status, 0);
  double wall = Seconds() - wall0;
  double cpu = CpuSeconds() - cpu0;
  std::printf("font %s (%ju bytes), printer at %ld bytes/s, result %d\n", font.c_str(),
              static_cast<uintmax_t>(std::filesystem::file_size(font)), rate, result);
  std::printf("wall %.2f s, cpu %.3f s, cpu/wall %.4f\n", wall, cpu, cpu / wall);
  return result == SEND_OK ? 0 : 1;
}
