// Socket and file targets: a raw TCP printer on loopback, its back channel,
// a port that cannot connect, print-to-file writing the file anew, and
// both among other users, who cannot stop a job or redirect it.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "support/comm/comm_fixture.h"
#include "support/comm/loopback.h"
#include "support/other_user.h"

using namespace pagelark::test;

namespace {

// A one-connection printer on a free loopback port: it sends a greeting,
// then reads the job until the end of the stream and closes. A slow printer
// reads at its own pace through a small receive buffer and answers with a
// status line after every kilobyte it takes.
class SocketPrinter {
 public:
  struct Options {
    std::string greeting;
    int bytesPerSecond = 0;  // 0: as fast as the job comes
    std::string answer;      // sent after every 1,024 bytes taken
  };
  explicit SocketPrinter(std::string greeting = "") : SocketPrinter(Options{std::move(greeting)}) {}
  explicit SocketPrinter(Options options)
      : options_(std::move(options)),
        peer_({10000, options_.bytesPerSecond > 0 ? 4096 : 0}, [this](int fd) { Serve(fd); }) {}

  int port() const { return peer_.port(); }
  std::string Target() const { return peer_.Target(); }
  // What the printer received, once the job's stream has ended.
  std::string Job() {
    peer_.Join();
    return received_;
  }

 private:
  void Serve(int fd) {
    if (!options_.greeting.empty()) {
      send(fd, options_.greeting.data(), options_.greeting.size(), MSG_NOSIGNAL);
    }
    // A slow printer takes 1/20 of its rate every 50 ms.
    size_t slice = options_.bytesPerSecond > 0 ? options_.bytesPerSecond / 20 : 4096;
    size_t answered = 0;
    char buffer[4096];
    for (;;) {
      pollfd data{fd, POLLIN, 0};
      if (poll(&data, 1, 10000) <= 0) break;
      ssize_t n = read(fd, buffer, std::min(sizeof buffer, slice));
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
      if (!options_.answer.empty() && received_.size() / 1024 > answered) {
        answered = received_.size() / 1024;
        send(fd, options_.answer.data(), options_.answer.size(), MSG_NOSIGNAL);
      }
      if (options_.bytesPerSecond > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  Options options_;
  std::string received_;
  pagelark::test::LoopbackPeer peer_;  // last: it serves from the construction on
};

std::string Pattern(size_t length) {
  std::string bytes(length, '\0');
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

TEST(SocketTarget, CarriesTheJobWholeAndHearsTheBackChannel) {
  SocketPrinter printer("%%[ status: idle ]%%\n");
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT1:=socket://127.0.0.1:" + std::to_string(printer.port()) + "\n");
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  const std::string job = Pattern(100000);
  int errors = 0;
  ASSERT_TRUE(WriteAll(port, job, &errors));
  COMSTAT status;
  errors |= AwaitCommError(port, CE_RXOVER, &status, errors & CE_RXOVER ? 0 : 5000);
  EXPECT_NE(errors & CE_RXOVER, 0);
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  EXPECT_EQ(CloseComm(port), 0);
  EXPECT_EQ(printer.Job(), "\x04" + job + "\x04");
}

// The printer is slow and talks back the whole time. The pace follows the
// printer: bytes waiting in this machine's kernel still count as queued, so
// handing the job over takes about as long as the printer takes to read it.
// The close waits while bytes move, shuts the sending side and reads until
// the printer closes, so that no reset cuts the job short (its own wait for
// the printer is bounded by the 2 s retry time, half the job's length).
TEST(SocketTarget, CloseOfASlowTalkingPrinterDeliversTheWholeJob) {
  SocketPrinter printer(SocketPrinter::Options{"", 10000, "%%[ status: busy ]%%\r\n"});
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT1:=" + printer.Target() + "\n", 5, 2);
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  const std::string job = Pattern(40000);
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(WriteAll(port, job));
  // The printer's own buffers hold at most some 16 KB of the 40 KB.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  EXPECT_EQ(CloseComm(port), 0);
  EXPECT_EQ(printer.Job(), "\x04" + job + "\x04");
}

// What the printer says back is kept for the program as whole messages, one
// a line, without control characters, the newest that fit the program's
// buffer, and stays readable after the close until the port is opened
// again.
TEST(SocketTarget, KeepsThePrintersMessagesForTheProgram) {
  std::string greeting = "noise %%[ never ends %%[ Error: undefined ]%%\r\n";
  for (int i = 0; i < 300; ++i) {
    greeting += "%%[ PrinterError: out of \x1bpaper " + std::to_string(i) + " ]%%\r\n";
  }
  SocketPrinter printer(greeting);
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT1:=" + printer.Target() + "\n", 5, 5);
  char text[8192];
  EXPECT_EQ(GetCommMessages("PRN", text, sizeof text), IE_BADID);
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  EXPECT_EQ(CloseComm(port), 0);
  int n = GetCommMessages("lpt1", text, sizeof text);
  ASSERT_GT(n, 0);
  std::string kept(text, static_cast<size_t>(n));
  EXPECT_LE(kept.size(), sizeof text - 1);
  EXPECT_GT(kept.size(), sizeof text - 100);
  EXPECT_EQ(kept.find('\x1b'), std::string::npos);
  EXPECT_EQ(kept.find("noise"), std::string::npos);
  const std::string last = "%%[ PrinterError: out of paper 299 ]%%\n";
  ASSERT_GE(kept.size(), last.size());
  EXPECT_EQ(kept.substr(kept.size() - last.size()), last);
  EXPECT_EQ(kept.compare(0, 3, "%%["), 0);            // whole messages only
  EXPECT_EQ(GetCommMessages("LPT1:", text, 41), 39);  // the newest alone
  EXPECT_EQ(std::string(text), last);
  EXPECT_EQ(GetCommMessages("LPT1:", text, 10), 0);  // no whole message fits
}

// A message that never ends gives way to the next one.
TEST(SocketTarget, KeepsOnlyWholeMessages) {
  SocketPrinter printer("%%[ never ends %%[ Error: undefined ]%%\r\n%%[ cut");
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT2:=" + printer.Target() + "\n", 5, 5);
  int16_t port = OpenComm("LPT2:", 2, 512);
  ASSERT_GE(port, 0);
  EXPECT_EQ(CloseComm(port), 0);
  char text[256];
  ASSERT_GT(GetCommMessages("LPT2:", text, sizeof text), 0);
  EXPECT_STREQ(text, "%%[ Error: undefined ]%%\n");
}

// One writer per printer: a second port on the same socket target is
// refused while the first is open, and opens once it is closed.
TEST(SocketTarget, TwoPortsOnOnePrinterTakeTurns) {
  pagelark::test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  SocketPrinter printer;
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT1:=" + printer.Target() + "\nLPT2:=" + printer.Target() + "/\n");
  int16_t first = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(first, 0);
  EXPECT_EQ(OpenComm("LPT2:", 2, 512), IE_OPEN);
  ASSERT_EQ(WriteComm(first, "one", 3), 3);
  EXPECT_EQ(CloseComm(first), 0);
  EXPECT_EQ(printer.Job(), "one");
  int16_t second = OpenComm("LPT2:", 2, 512);
  EXPECT_GE(second, 0);
  CloseComm(second);
  unsetenv("XDG_RUNTIME_DIR");
}

bool Exists(const std::string &path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0;
}

// The lock file of a socket printer on loopback, by the name it has always
// had.
std::string LockName(const SocketPrinter &printer) {
  return "printer-socket-127.0.0.1-" + std::to_string(printer.port()) + ".lock";
}

// Another user squats on every name this printer's lock file ever had: in
// /tmp they hold the lock (which said "in use by another program"), and in
// an $XDG_RUNTIME_DIR of theirs that su left set they made it a link to a
// file root would have created. Neither stops the job or makes root create
// anything, and the job leaves no lock file behind.
TEST(SocketTarget, OtherUsersLockFilesCannotStopAJob) {
  std::string why = pagelark::test::WhyNoOtherUser();
  if (!why.empty()) GTEST_SKIP() << why;
  pagelark::test::TempDir theirs;
  ASSERT_EQ(chmod(theirs.Path().c_str(), 01777), 0);
  const std::string runtime = theirs.Join("run");
  ASSERT_EQ(pagelark::test::RunAsOtherUser({"mkdir", "-m", "700", runtime}), 0);
  for (bool su : {true, false}) {
    SocketPrinter printer;
    ASSERT_GT(printer.port(), 0);
    const std::string name = LockName(printer);
    std::string link = runtime;
    link.append("/").append(name);
    ASSERT_EQ(pagelark::test::RunAsOtherUser({"ln", "-s", theirs.Join("made-by-root"), link}), 0);
    // A file of that name left by an older copy, for a printer that had
    // this port before, would keep the other user from making theirs.
    const std::string held = "/tmp/" + name;
    unlink(held.c_str());
    pagelark::test::OtherUserCommand holder({"flock", held, "cat"});
    EXPECT_TRUE(pagelark::test::Eventually([&] {
      int fd = open(held.c_str(), O_RDONLY | O_CLOEXEC);
      bool locked = fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0;
      if (fd >= 0) close(fd);
      return locked;
    }));
    if (su)
      setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    else
      unsetenv("XDG_RUNTIME_DIR");
    UseTargets("LPT1:=" + printer.Target() + "\n");
    const std::string own = "/tmp/runtime-" + std::to_string(geteuid()) + "/" + name;
    int16_t port = OpenComm("LPT1:", 2, 512);
    char reason[256] = "";
    GetCommOpenError(reason, sizeof reason);
    EXPECT_GE(port, 0) << reason;
    if (port >= 0) {
      EXPECT_TRUE(Exists(own));
      EXPECT_TRUE(WriteAll(port, "job"));
      EXPECT_EQ(CloseComm(port), 0);
      EXPECT_FALSE(Exists(own));
    }
    unsetenv("XDG_RUNTIME_DIR");
    holder.Stop();
    unlink(held.c_str());
    EXPECT_EQ(printer.Job(), "job");
    EXPECT_FALSE(Exists(theirs.Join("made-by-root")));
  }
}

// A program that died holding the lock left its file behind: the next open
// takes it over, and its close removes it.
TEST(SocketTarget, TakesOverTheLockOfAProgramThatDied) {
  pagelark::test::TempDir runtime;
  setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
  SocketPrinter printer;
  ASSERT_GT(printer.port(), 0);
  const std::string lock = runtime.Join(LockName(printer));
  pid_t died = fork();
  if (died == 0) {
    int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0 && flock(fd, LOCK_EX) == 0) raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(died, &status, 0), died);
  ASSERT_TRUE(WIFSIGNALED(status));
  ASSERT_TRUE(Exists(lock));
  UseTargets("LPT1:=" + printer.Target() + "\n");
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_TRUE(WriteAll(port, "after"));
  EXPECT_EQ(CloseComm(port), 0);
  EXPECT_EQ(printer.Job(), "after");
  EXPECT_FALSE(Exists(lock));
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(SocketTarget, ThatDoesNotAnswerDoesNotOpen) {
  int closedPort;
  {
    SocketPrinter gone;
    closedPort = gone.port();
  }
  UseTargets("LPT2:=socket://127.0.0.1:" + std::to_string(closedPort) + "\n");
  EXPECT_LT(OpenComm("LPT2:", 2, 512), 0);
}

TEST(FileTarget, EachJobWritesTheFileAnew) {
  pagelark::test::TempDir dir;
  const std::string path = dir.Join("printer.prn");
  UseTargets("LPT1:=file:" + path + "\nLPT3:=file://" + path + "\n");
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  EXPECT_EQ(OpenComm("LPT3:", 2, 512), IE_OPEN);  // the same file under another name
  const std::string first = Pattern(3000);
  ASSERT_TRUE(WriteAll(port, first));
  CloseComm(port);
  EXPECT_EQ(ReadFile(path), first);

  port = OpenComm("LPT3:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_TRUE(WriteAll(port, "short"));
  CloseComm(port);
  EXPECT_EQ(ReadFile(path), "short");
}

// Ports past 9 and ports of other names each reach their own target; an
// unmapped port whose device the system lacks is no port to open, and says
// that it has no target.
TEST(FileTarget, EveryPortNameReachesItsOwnTarget) {
  pagelark::test::TempDir dir;
  const std::vector<std::string> ports = {"LPT2:", "LPT23:", "COM10:", "lpt60:", "NET1:", "Annex"};
  std::string targets;
  for (const std::string &port : ports) targets += port + "=file:" + dir.Join(port + ".prn") + "\n";
  UseTargets(targets);
  for (const std::string &port : ports) {
    SCOPED_TRACE(port);
    int16_t handle = OpenComm(port.c_str(), 2, 512);
    ASSERT_GE(handle, 0);
    EXPECT_TRUE(WriteAll(handle, "to " + port));
    EXPECT_EQ(CloseComm(handle), 0);
  }
  for (const std::string &port : ports) EXPECT_EQ(ReadFile(dir.Join(port + ".prn")), "to " + port);
  EXPECT_EQ(OpenComm("NET2:", 2, 512), IE_BADID);
  EXPECT_EQ(OpenComm("LPT98765:", 2, 512), IE_HARDWARE);
  char reason[200];
  GetCommOpenError(reason, sizeof reason);
  EXPECT_STREQ(reason, "/dev/lp98764: no such device, and [targets] maps no target to LPT98765:");
}

// The output queue fits the link: a file takes tens of KB a write, a
// socket starts small and grows with its printer's pace, a device keeps
// the queue asked for.
TEST(Targets, TheOutputQueueFitsTheLink) {
  pagelark::test::TempDir dir;
  dir.Write("device", "");
  SocketPrinter printer;
  ASSERT_GT(printer.port(), 0);
  UseTargets("LPT1:=file:" + dir.Join("printer.prn") + "\nLPT2:=" + printer.Target() +
             "\nLPT3:=" + dir.Join("device") + "\n");
  const struct {
    const char *name;
    int taken;  // of one write of 40,000 bytes after the test write
  } kCases[] = {{"LPT1:", 32768}, {"LPT2:", 512}, {"LPT3:", 512}};
  const std::string job = Pattern(40000);
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.name);
    int16_t port = OpenComm(c.name, 2, 512);
    ASSERT_GE(port, 0);
    ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
    COMSTAT status;
    EXPECT_TRUE(AwaitDrained(port));
    EXPECT_EQ(WriteComm(port, job.data(), static_cast<int>(job.size())), c.taken);
    GetCommError(port, &status);
    EXPECT_EQ(CloseComm(port), 0);
  }
}

// A relative file target lies beside the profile that names it, whatever
// the current directory is.
TEST(FileTarget, RelativeToTheProfilesDirectory) {
  pagelark::test::TempDir config;
  pagelark::test::TempDir elsewhere;
  std::string profile = config.Write("win.ini", "[targets]\nLPT1:=file:jobs/out.prn\n");
  config.Write("jobs/keep", "");
  std::string error;
  ASSERT_TRUE(platform::UseProfile(platform::ProfileSource{profile, "", "", ""}, &error)) << error;
  char *before = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(elsewhere.Path().c_str()), 0);
  int16_t port = OpenComm("LPT1:", 2, 512);
  EXPECT_GE(port, 0);
  EXPECT_TRUE(WriteAll(port, "beside"));
  CloseComm(port);
  EXPECT_EQ(chdir(before), 0);
  free(before);
  EXPECT_EQ(ReadFile(config.Join("jobs/out.prn")), "beside");
}

// A device that refuses every write: the test write fails after its time,
// the queue stalls and reports why, nothing spins meanwhile, and the port
// closes saying that bytes were dropped.
TEST(DeviceTarget, ThatFailsEveryWriteCostsNoCpuAndCloses) {
  UseTargets("LPT1:=/dev/full\n", 1, 1);
  auto cpu = [] {
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec + ts.tv_nsec / 1e9;
  };
  auto wallStart = std::chrono::steady_clock::now();
  double cpuStart = cpu();
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  EXPECT_EQ(WriteComm(port, "\x04", 1), 0);
  std::string bytes(512, 'f');
  EXPECT_EQ(WriteComm(port, bytes.data(), 512), 512);
  COMSTAT status;
  int errors = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!(errors & CE_PTO) && std::chrono::steady_clock::now() < deadline) {
    errors |= GetCommError(port, &status);
    platform::WaitForEvents(platform::WAIT_PENDING);
  }
  EXPECT_NE(errors & CE_PTO, 0);
  EXPECT_NE(errors & CE_OOP, 0);
  EXPECT_LT(CloseComm(port), 0);
  double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  EXPECT_LT(cpu() - cpuStart, 0.2 * wall) << "over " << wall << " s";
  port = OpenComm("LPT1:", 2, 512);
  EXPECT_GE(port, 0);
  CloseComm(port);
}

// A file target in a shared directory (sticky, writable by all, as /tmp)
// that another user replaced by a link to a root-only file: the open is
// refused, saying why, and the file stays as it was; a link of the user's
// own there is followed.
TEST(FileTarget, DoesNotWriteThroughAnotherUsersLink) {
  std::string why = pagelark::test::WhyNoOtherUser();
  if (!why.empty()) GTEST_SKIP() << why;
  pagelark::test::TempDir dir;
  ASSERT_EQ(chmod(dir.Path().c_str(), 0755), 0);
  const std::string secret = dir.Write("secret", "root only");
  ASSERT_EQ(chmod(secret.c_str(), 0600), 0);
  const std::string shared = dir.Join("shared");
  ASSERT_EQ(mkdir(shared.c_str(), 0), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(pagelark::test::RunAsOtherUser({"ln", "-s", secret, shared + "/printer-output.ps"}), 0);
  ASSERT_EQ(symlink(dir.Join("mine.prn").c_str(), (shared + "/own.ps").c_str()), 0);
  UseTargets("LPT1:=file:" + shared + "/printer-output.ps\nLPT2:=file:" + shared + "/own.ps\n");
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  char reason[512];
  ASSERT_GT(GetCommOpenError(reason, sizeof reason), 0);
  EXPECT_NE(std::string(reason).find("another user's symbolic link in a shared directory"),
            std::string::npos)
      << reason;
  EXPECT_EQ(ReadFile(secret), "root only");
  int16_t port = OpenComm("LPT2:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_TRUE(WriteAll(port, "mine"));
  CloseComm(port);
  EXPECT_EQ(ReadFile(dir.Join("mine.prn")), "mine");
}

TEST(FileTarget, InADirectoryThatIsMissingDoesNotOpen) {
  pagelark::test::TempDir dir;
  UseTargets("LPT1:=file:" + dir.Join("missing/printer.prn") + "\nLPT2:=relative/path\n");
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  EXPECT_LT(OpenComm("LPT2:", 2, 512), 0);
}

}  // namespace
