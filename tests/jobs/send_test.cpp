// pagelark --send: the real program with no window and no terminal sends
// files to one or several virtual printers at once, as a download batch
// would, says on stderr what it sent and what not, and exits 0, 1 or 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

#include "support/eventually.h"
#include "support/printer/virtual_printer.h"
#include "support/program/command_run.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

extern char **environ;

namespace {

// Runs pagelark as RunCommand does, but with stderr on a terminal (a pty),
// and returns what the terminal showed.
CommandRun RunSendOnTerminal(const TempDir &dir, const std::string &profile,
                             const std::vector<std::string> &args) {
  PagelarkCommand command(dir, profile, args);
  std::vector<char *> argv = command.Argv();
  int master = -1, slave = -1;
  CommandRun run;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, slave, 2);
  posix_spawn_file_actions_addclose(&actions, master);
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, command.binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(slave);
  // Reads the terminal until the program has closed it (EIO), bounded.
  for (int rounds = 0; rounds < 1200; ++rounds) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 100) <= 0) continue;
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    run.errors.append(buffer, n);
  }
  close(master);
  int status = 0;
  if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

// A profile with printers P1 ... Pn on LPT1: ... LPTn:, each mapped to its
// target, and extra lines.
std::string Profile(const std::vector<std::string> &targets, const std::string &extra = "") {
  std::string devices = "[devices]\n", ports = "[targets]\n";
  for (size_t i = 0; i < targets.size(); ++i) {
    std::string port = "LPT" + std::to_string(i + 1) + ":";
    devices += "P" + std::to_string(i + 1) + "=PSCRIPT," + port + "\n";
    ports += port + "=" + targets[i] + "\n";
  }
  return devices + ports + extra;
}

const char kFont[] = "/usr/share/fonts/X11/Type1/StandardSymbolsPS.pfb";
const std::string kMacro = "%!PS\n(sent by script) = flush\n";

// One and eight printers at once: each gets the stream of a download batch
// of the same files, and the program says so for each.
TEST(SendTest, FilesReachEveryPrinterAsADownloadBatchDoes) {
  for (size_t printers : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(printers) + " printers");
    TempDir dir;
    CopyFont("StandardSymbolsPS.pfb", dir.Path(), "SYMBOL.PFB");
    dir.Write("job.ps", kMacro);
    std::vector<std::unique_ptr<VirtualPrinter>> running;
    std::vector<std::string> targets;
    std::vector<std::string> args = {"--send"};
    VirtualPrinter::Options options;
    options.pages = VirtualPrinter::Pages::None;
    for (size_t i = 0; i < printers; ++i) {
      running.push_back(std::make_unique<VirtualPrinter>(options));
      targets.push_back(running.back()->Address());
      args.insert(args.end(), {"--printer", "P" + std::to_string(i + 1)});
    }
    args.insert(args.end(), {"SYMBOL.PFB", "job.ps"});
    CommandRun run = RunCommand(dir, Profile(targets), args);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    std::string batch = "\x04" + ExpectedFontJob(kFont) + "\x04" + kMacro + "\x04";
    for (size_t i = 0; i < printers; ++i) {
      ASSERT_TRUE(running[i]->WaitForJobs(2)) << i;
      EXPECT_TRUE(running[i]->Received() == batch) << i;
      EXPECT_NE(run.errors.find("P" + std::to_string(i + 1) + ": 2 of 2 files sent"),
                std::string::npos)
          << run.errors;
    }
  }
}

// On a terminal each printer has a bar that fills as its files go; the
// notes appear above the bars, and no file is a line of its own.
TEST(SendTest, OnATerminalEachPrinterHasAProgressBar) {
  TempDir dir;
  dir.Write("one.ps", kMacro);
  dir.Write("two.ps", kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter first(options), second(options);
  CommandRun run =
      RunSendOnTerminal(dir, Profile({first.Address(), second.Address()}),
                        {"--send", "--printer", "P1", "--printer", "P2", "one.ps", "two.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const char *printer : {"P1", "P2"}) {
    std::string name(printer);
    EXPECT_NE(run.errors.find(name + " [..............................] 0 of 2"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(name + " [###############...............] 1 of 2"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find(name + " [##############################] 2 of 2"), std::string::npos)
        << run.errors;
    EXPECT_NE(run.errors.find("pagelark: " + name + ": 2 of 2 files sent"), std::string::npos)
        << run.errors;
  }
  EXPECT_EQ(run.errors.find("Downloading font"), std::string::npos) << run.errors;
  const std::string both = "\x04" + kMacro + "\x04" + kMacro + "\x04";
  for (VirtualPrinter *printer : {&first, &second}) {
    ASSERT_TRUE(printer->WaitForJobs(2));
    EXPECT_TRUE(printer->Received() == both);
  }
}

// Files that are not sent are named with their reason and give exit 1; the
// others still arrive. A printer not in the profile, or no file, is a usage
// error (2). A port held by another user is reported, not waited for.
TEST(SendTest, WhatIsNotSentIsNamedAndTheExitCodeSaysSo) {
  TempDir dir;
  dir.Write("BAD.PFB", std::string("\x80\x02\x03\x00\x00\x00xyz\x80\x03", 11));
  dir.Write("job.ps", kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  std::string profile = Profile({printer.Address()});

  CommandRun run = RunCommand(dir, profile, {"--send", "BAD.PFB", "gone.ps", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("P1: BAD.PFB: not a Type 1 font"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("P1: gone.ps: cannot be opened"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("P1: 1 of 3 files sent"), std::string::npos) << run.errors;
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_TRUE(printer.Received() == "\x04\x04\x04" + kMacro + "\x04");

  run = RunCommand(dir, profile, {"--send", "--printer", "Nobody", "job.ps"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("no such printer in the profile: Nobody"), std::string::npos);
  EXPECT_EQ(RunCommand(dir, profile, {"--send"}).exitCode, 2);

  std::string held = dir.Path() + "/held.prn";
  int fd = open(held.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  run = RunCommand(dir, Profile({"file:" + held}), {"--send", "job.ps"});
  close(fd);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(
      run.errors.find("P1: Can't access printer: file:" + held + ": in use by another program"),
      std::string::npos)
      << run.errors;
}

// What a printer answers with an error is shown on stderr, message by
// message, and the printer counts as one that did not get its files.
TEST(SendTest, APrintersErrorIsShownAndGivesExitOne) {
  TempDir dir;
  dir.Write("bad.ps", "%!PS\nnosuchoperator\n");
  dir.Write("job.ps", kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  std::string profile = Profile({printer.Address()});

  CommandRun run = RunCommand(dir, profile, {"--send", "bad.ps"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("P1: %%[ Error: undefined; OffendingCommand: nosuchoperator ]%%"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("P1: 1 of 1 files sent"), std::string::npos) << run.errors;

  run = RunCommand(dir, profile, {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("Error:"), std::string::npos) << run.errors;
}

}  // namespace
