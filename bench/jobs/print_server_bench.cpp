// A PostScript file through a print server's raw queue to a fast socket
// printer: the time until the printer has every byte, and the client's CPU
// time, of `pagelark --send` beside `lp -h SERVER -d QUEUE -o raw` of the
// same file through the same private cupsd, best of several runs each.
//
//   cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=Release -DPAGELARK_TESTS=ON -DPAGELARK_BENCH=ON
//   cmake --build build-rel -j4
//   build-rel/bench/jobs/pagelark_print_server_bench build-rel 3.3
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "clock.h"
#include "support/comm/loopback.h"
#include "support/print_server/print_server.h"
#include "support/temp_dir.h"

extern char **environ;

namespace {

const int kRuns = 5;

// A printer that reads as fast as the link allows and counts what arrives.
class FastPrinter {
 public:
  FastPrinter() {
    listener_ = pagelark::test::ListenOnLoopback(&port_);
    if (listener_ < 0) {
      perror("printer socket");
      exit(1);
    }
    thread_ = std::thread([this] { Serve(); });
  }
  ~FastPrinter() {
    stop_ = true;
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
  }
  std::string Uri() const { return "socket://127.0.0.1:" + std::to_string(port_); }
  long long Received() const { return received_; }
  void Reset() { received_ = 0; }

 private:
  void Serve() {
    std::vector<char> buffer(1 << 20);
    while (!stop_) {
      int fd = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) return;
      ssize_t n;
      while ((n = read(fd, buffer.data(), buffer.size())) > 0) received_ += n;
      close(fd);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<long long> received_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Runs the command; the seconds until the printer holds want bytes, and the
// command's CPU seconds (it is waited for to its end).
void RunUntilArrived(const std::vector<std::string> &command, FastPrinter &printer, long long want,
                     double *wall, double *cpu) {
  std::vector<char *> argv;
  argv.reserve(command.size() + 1);
  for (const std::string &word : command) argv.push_back(const_cast<char *>(word.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  printer.Reset();
  double start = Seconds();
  pid_t pid = -1;
  posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  while (printer.Received() < want && Seconds() - start < 120) poll(nullptr, 0, 1);
  *wall = Seconds() - start;
  int status;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  *cpu = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char **argv) {
  std::string build = argc > 1 ? argv[1] : "build-rel";
  double megabytes = argc > 2 ? atof(argv[2]) : 3.3;
  pagelark::test::PrintServer server;
  if (!server.Running()) {
    fprintf(stderr, "%s\n", server.Failure().c_str());
    return 1;
  }
  FastPrinter printer;
  if (!server.AddRawQueue("fast", printer.Uri())) return 1;
  pagelark::test::TempDir dir;
  std::string file = "%!PS\n";
  while (file.size() < megabytes * 1e6) file += "(a line of a PostScript file) pop\n";
  std::string path = dir.Write("job.ps", file);
  std::string profile =
      dir.Write("bench.ini",
                "[devices]\nP=PSCRIPT,LPT1:\n[targets]\nLPT1:=" + server.QueueUri("fast") + "\n");
  const long long size = static_cast<long long>(file.size());
  double best[2][2] = {{1e9, 1e9}, {1e9, 1e9}};
  for (int run = 0; run < kRuns; ++run) {
    double wall, cpu;
    // pagelark frames the file with an end-of-job character on each side.
    RunUntilArrived({build + "/app/pagelark", "--profile", profile, "--send", path}, printer,
                    size + 2, &wall, &cpu);
    best[0][0] = std::min(best[0][0], wall);
    best[0][1] = std::min(best[0][1], cpu);
    RunUntilArrived({"lp", "-h", server.Address(), "-d", "fast", "-o", "raw", path}, printer, size,
                    &wall, &cpu);
    best[1][0] = std::min(best[1][0], wall);
    best[1][1] = std::min(best[1][1], cpu);
  }
  printf("%.1f MB through a private cupsd to a fast socket printer, best of %d:\n", size / 1e6,
         kRuns);
  printf("  until the bytes arrive: pagelark %.3f s, lp -o raw %.3f s: %.2f x\n", best[0][0],
         best[1][0], best[0][0] / best[1][0]);
  printf("  client CPU:             pagelark %.3f s, lp -o raw %.3f s: %.2f x\n", best[0][1],
         best[1][1], best[0][1] / std::max(best[1][1], 1e-4));
  return 0;
}
