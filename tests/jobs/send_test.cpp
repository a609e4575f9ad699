// pagelark --send: the real program with no window and no terminal sends
// files to one or several virtual printers at once, as a download batch
// would, says on stderr what it sent and what not, and exits 0, 1 or 2.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "support/comm/loopback.h"
#include "support/eventually.h"
#include "support/print_server/print_server.h"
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
      EXPECT_NE(run.errors.find("P" + std::to_string(i + 1) + " on LPT" + std::to_string(i + 1) +
                                ":\tnote\t2 of 2 files sent\n"),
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
  std::string gone = "socket://127.0.0.1:" + std::to_string(pagelark::test::FreeLoopbackPort());
  CommandRun run = RunSendOnTerminal(
      dir, Profile({first.Address(), second.Address(), gone}),
      {"--send", "--printer", "P1", "--printer", "P2", "--printer", "P3", "one.ps", "two.ps"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  // A printer that cannot be reached is one line above the bars.
  const std::string dead =
      "P3 on LPT3: Can't access printer: " + gone + ": Connection refused; 2 files not sent\r\n";
  EXPECT_NE(run.errors.find(dead), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find(dead), run.errors.rfind(dead)) << run.errors;
  // The bars fill by bytes: both files are the same size, so half way
  // stands between them.
  for (const char *printer : {"P1 on LPT1:", "P2 on LPT2:"}) {
    std::string name(printer);
    EXPECT_TRUE(std::regex_search(run.errors, std::regex(name + R"( \[\.+\]   0% one\.ps)")))
        << run.errors;
    EXPECT_TRUE(std::regex_search(run.errors, std::regex(name + R"( \[#+\.+\]  50% two\.ps)")))
        << run.errors;
    EXPECT_NE(run.errors.find(name + " 2 of 2 files sent"), std::string::npos) << run.errors;
  }
  // As wide as the terminal: the line of a bar fills 79 of its 80 columns.
  std::smatch bar;
  ASSERT_TRUE(std::regex_search(run.errors, bar, std::regex(R"(P1 on LPT1: \[[#.]+\] +\d+% \S+)")));
  EXPECT_EQ(bar.str().size(), 79u) << bar.str();
  EXPECT_EQ(run.errors.find("Downloading font"), std::string::npos) << run.errors;
  const std::string both = "\x04" + kMacro + "\x04" + kMacro + "\x04";
  for (VirtualPrinter *printer : {&first, &second}) {
    ASSERT_TRUE(printer->WaitForJobs(2));
    EXPECT_TRUE(printer->Received() == both);
  }
}

// Files that are not sent are named with their reason and give exit 1; the
// others still arrive; a file that cannot be read is named with the
// system's reason before anything is sent. "-" is standard input. A printer
// not in the profile, or no file, is a usage error (2). A port held by
// another user is reported, not waited for.
TEST(SendTest, WhatIsNotSentIsNamedAndTheExitCodeSaysSo) {
  TempDir dir;
  dir.Write("BAD.PFB", std::string("\x80\x02\x03\x00\x00\x00xyz\x80\x03", 11));
  dir.Write("job.ps", kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  std::string profile = Profile({printer.Address()});

  mkdir((dir.Path() + "/fonts").c_str(), 0700);
  CommandRun run = RunCommand(dir, profile, {"--send", "BAD.PFB", "gone.ps", "fonts", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\tBAD.PFB: not a Type 1 font\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("pagelark: gone.ps: No such file or directory\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("pagelark: fonts: Is a directory\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t1 of 2 files sent\n"), std::string::npos)
      << run.errors;
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_TRUE(printer.Received() == "\x04\x04" + kMacro + "\x04");

  run = RunCommand(dir, profile, {"--send", "-"}, nullptr, kMacro);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  // The lines name it as the user did, not by the copy the program keeps.
  EXPECT_NE(run.errors.find("P1 on LPT1:\tsent\t-\n"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("pagelark-stdin"), std::string::npos) << run.errors;
  ASSERT_TRUE(printer.WaitForJobs(2));
  EXPECT_TRUE(printer.Received() == "\x04\x04" + kMacro + "\x04" + "\x04" + kMacro + "\x04");

  run = RunCommand(dir, profile, {"--send", "--printer", "Nobody", "job.ps"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("no such printer in the profile: Nobody (it has \"P1\")"),
            std::string::npos)
      << run.errors;
  EXPECT_EQ(RunCommand(dir, profile, {"--send"}).exitCode, 2);

  std::string held = dir.Path() + "/held.prn";
  int fd = open(held.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  run = RunCommand(dir, Profile({"file:" + held}), {"--send", "job.ps"});
  close(fd);
  EXPECT_EQ(run.exitCode, 1);
  // A printer that cannot be reached is one line, its reason and the files.
  EXPECT_EQ(run.errors, "P1 on LPT1:\tunreachable\tCan't access printer: file:" + held +
                            ": in use by another program; 1 file not sent\n");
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

  CommandRun run = RunCommand(dir, profile, {"--send", "--report", "json", "bad.ps"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  // In the report the file failed, the printer's error its reason.
  const std::string error = "%%[ Error: undefined; OffendingCommand: nosuchoperator ]%%";
  EXPECT_NE(run.output.find("\"status\":\"failed\",\"reason\":\"" + error + "\""),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\"messages\":[\"" + error), std::string::npos) << run.output;
  EXPECT_NE(run.errors.find(
                "P1 on LPT1:\tnote\t%%[ Error: undefined; OffendingCommand: nosuchoperator ]%%"),
            std::string::npos)
      << run.errors;
  // The count agrees with the exit status: the refused file was not sent.
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t0 of 1 files sent"), std::string::npos)
      << run.errors;

  run = RunCommand(dir, profile, {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("Error:"), std::string::npos) << run.errors;
}

// Through a print server, each file is a job of its own named after its
// font or its file and printed with its id; a file that cannot be sent
// makes none; a stopped queue is told with its reason and gets no job;
// the password comes from the URL or the credentials file and appears in
// no output; Ctrl+C cancels the job on the server.
class SendToServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Running()) GTEST_SKIP() << server_.Failure();
    VirtualPrinter::Options options;
    options.pages = VirtualPrinter::Pages::None;
    printer_ = std::make_unique<VirtualPrinter>(options);
    ASSERT_TRUE(server_.AddRawQueue("ps", printer_->Address())) << server_.Log();
    ASSERT_TRUE(server_.AddRawQueue("private", printer_->Address()));
    ASSERT_TRUE(server_.RequireAuthentication("private"));
    CopyFont("StandardSymbolsPS.pfb", dir_.Path(), "SYMBOL.PFB");
    dir_.Write("job.ps", kMacro);
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  void TearDown() override { unsetenv("XDG_CONFIG_HOME"); }

  std::string Uri(const std::string &queue, const std::string &login = "") const {
    return "ipp://" + login + server_.Address() + "/printers/" + queue;
  }
  void WriteCredentials(const std::string &line, mode_t mode) {
    std::filesystem::create_directories(dir_.Path() + "/pagelark");
    std::string path = dir_.Write("pagelark/credentials", line + "\n");
    chmod(path.c_str(), mode);
  }

  PrintServer server_{"alice", "s3cret"};
  std::unique_ptr<VirtualPrinter> printer_;
  TempDir dir_;
};

TEST_F(SendToServerTest, EachFileIsAJobNamedAndNumbered) {
  CommandRun run = RunCommand(dir_, Profile({Uri("ps")}),
                              {"--send", "--report", "json", "SYMBOL.PFB", "gone.ps", "job.ps"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("\tSYMBOL.PFB: queued as ps-1\n"), std::string::npos) << run.errors;
  // The report names each file's job.
  EXPECT_NE(
      run.output.find("\"file\":\"SYMBOL.PFB\",\"kind\":\"Type 1\",\"font\":\"StandardSymbolsPS\","
                      "\"bytes\":31464,\"status\":\"sent\",\"reason\":\"\",\"job\":\"ps-1\""),
      std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\"file\":\"job.ps\",\"kind\":\"file\",\"font\":null,\"bytes\":30,"
                            "\"status\":\"sent\",\"reason\":\"\",\"job\":\"ps-2\""),
            std::string::npos)
      << run.output;
  // A file that cannot be read is said with its reason before any is sent.
  EXPECT_NE(run.errors.find("pagelark: gone.ps: No such file or directory\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("\tjob.ps: queued as ps-2\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("\t2 of 2 files sent\n"), std::string::npos) << run.errors;
  std::vector<PrintServer::Job> jobs = server_.Jobs("ps");
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].name, "StandardSymbolsPS");
  EXPECT_EQ(jobs[1].name, "job.ps");
  for (const PrintServer::Job &job : jobs) EXPECT_EQ(job.state, "completed");
  ASSERT_TRUE(printer_->WaitForJobs(2));
  EXPECT_TRUE(printer_->Received() ==
              "\x04" + ExpectedFontJob(kFont) + "\x04\x04" + kMacro + "\x04");

  // A batch of which nothing can be sent makes no job at all.
  run = RunCommand(dir_, Profile({Uri("ps")}), {"--send", "gone.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(server_.Jobs("ps").size(), 2u);
}

TEST_F(SendToServerTest, AStoppedQueueIsToldWithItsReasonAndGetsNoJob) {
  ASSERT_TRUE(server_.StopQueue("ps", "Toner replaced, back at noon"));
  CommandRun run = RunCommand(dir_, Profile({Uri("ps")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("is stopped: Toner replaced, back at noon"), std::string::npos)
      << run.errors;
  EXPECT_TRUE(server_.Jobs("ps").empty());
}

TEST_F(SendToServerTest, ThePasswordComesFromTheUrlOrTheFileAndIsNeverShown) {
  CommandRun run =
      RunCommand(dir_, Profile({Uri("private", "alice:s3cret@")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("s3cret"), std::string::npos) << run.errors;
  // A wrong one in the URL is refused, and shown nowhere either.
  run = RunCommand(dir_, Profile({Uri("private", "alice:wr0ng@")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("The print server refused the user alice"), std::string::npos)
      << run.errors;
  EXPECT_EQ(run.errors.find("wr0ng"), std::string::npos) << run.errors;

  WriteCredentials(server_.Address() + " alice s3cret", 0600);
  run = RunCommand(dir_, Profile({Uri("private")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  WriteCredentials(server_.Address() + " alice wr0ng", 0600);
  run = RunCommand(dir_, Profile({Uri("private")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("The print server refused the user alice"), std::string::npos)
      << run.errors;
  WriteCredentials(server_.Address() + " alice s3cret", 0644);
  run = RunCommand(dir_, Profile({Uri("private")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.errors.find("can be read by other users or is not yours: it is not used"),
            std::string::npos)
      << run.errors;
  // The rest of a line too long to read is no line of its own: the wrong
  // password at the end of a long comment is not taken.
  std::string comment = "#" + std::string(1022, 'x');
  WriteCredentials(
      server_.Address() + " alice s3cret\n" + comment + server_.Address() + " alice wr0ng", 0600);
  run = RunCommand(dir_, Profile({Uri("private")}), {"--send", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  std::vector<PrintServer::Job> jobs = server_.Jobs("private");
  ASSERT_EQ(jobs.size(), 3u);
  for (const PrintServer::Job &job : jobs) EXPECT_EQ(job.user, "alice");
}

TEST_F(SendToServerTest, CtrlCCancelsTheJobOnTheServer) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  options.rate = 20000;
  VirtualPrinter slow(options);
  ASSERT_TRUE(server_.AddRawQueue("slow", slow.Address()));
  std::string big = "%!PS\n";
  while (big.size() < 400000) big += "(a line that takes the printer time) pop\n";
  dir_.Write("big.ps", big);
  CommandRun run =
      RunCommand(dir_, Profile({Uri("slow")}), {"--send", "big.ps", "job.ps"}, [this](pid_t pid) {
        Eventually(
            [&] {
              auto jobs = server_.Jobs("slow");
              return !jobs.empty() && jobs[0].state == "processing";
            },
            20000, [](int ms) { poll(nullptr, 0, ms); });
        kill(pid, SIGINT);
      });
  EXPECT_EQ(run.exitCode, 130) << run.errors;  // EXIT_INTERRUPTED
  EXPECT_NE(run.errors.find("job.ps: cancelled"), std::string::npos) << run.errors;
  std::vector<PrintServer::Job> jobs = server_.Jobs("slow");
  ASSERT_EQ(jobs.size(), 1u) << run.errors;
  EXPECT_EQ(jobs[0].state, "canceled");
}

// The report's lines, each checked to be one JSON object by Python's own
// parser, which prints them back with their keys sorted, one a line.
std::vector<std::string> ParsedReport(const TempDir &dir, const std::string &output) {
  std::string path = dir.Write("report.jsonl", output);
  std::string command =
      "python3 -c 'import json,sys\nfor line in open(sys.argv[1], encoding=\"utf-8\"):\n"
      "  print(json.dumps(json.loads(line), sort_keys=True))' " +
      path;
  std::vector<std::string> lines;
  FILE *pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  char buffer[8192];
  while (fgets(buffer, sizeof buffer, pipe)) {
    lines.emplace_back(buffer);
    lines.back().pop_back();
  }
  EXPECT_EQ(pclose(pipe), 0) << output;
  return lines;
}

// A site: 60 printers on LPT1: to LPT60: and printers on ports of other
// names, each on a file of its own; every one gets its own files, and the
// report has a line for each file at each printer.
TEST(SendSiteTest, SixtyPrintersAndNamedPortsEachReachTheirOwnTarget) {
  TempDir dir;
  dir.Write("job.ps", kMacro);
  std::string devices = "[devices]\n", targets = "[targets]\n";
  std::vector<std::string> args = {"--send", "--report", "json"};
  std::vector<std::pair<std::string, std::string>> printers;  // name, its file
  for (int i = 1; i <= 60; ++i)
    printers.push_back({"P" + std::to_string(i), "LPT" + std::to_string(i) + ":"});
  printers.push_back({"Annex", "NET1:"});
  printers.push_back({"Lab", "Lab-Queue"});
  for (const auto &[name, port] : printers) {
    devices.append(name).append("=PSCRIPT,").append(port).append("\n");
    targets.append(port).append("=file:").append(dir.Join(name + ".prn")).append("\n");
    args.insert(args.end(), {"--printer", name});
  }
  args.push_back("job.ps");
  CommandRun run = RunCommand(dir, devices + targets, args);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const auto &[name, port] : printers) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(ReadFile(dir.Join(name + ".prn")) == "\x04" + kMacro + "\x04");
    std::string line = name;
    line.append(" on ").append(port).append("\tnote\t1 of 1 files sent\n");
    EXPECT_NE(run.errors.find(line), std::string::npos);
  }
  EXPECT_EQ(ParsedReport(dir, run.output).size(), printers.size());
}

// For a device with two ports --send takes the port the Printers menu
// checks, its last; the menu's text of the other port reaches that one.
TEST(SendSiteTest, TheMenusPortUnlessTheOtherIsNamed) {
  TempDir dir;
  dir.Write("job.ps", kMacro);
  std::string profile =
      "[devices]\nOther=drv,LPT1:\nPostScript B=pscript,LPT2:,COM1:\n[targets]\n" +
      std::string("LPT1:=file:") + dir.Join("lpt1") + "\nLPT2:=file:" + dir.Join("lpt2") +
      "\nCOM1:=file:" + dir.Join("com1") + "\n";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "com1"},
      {{"--printer", "PostScript B"}, "com1"},
      {{"--printer", "postscript b on lpt2:"}, "lpt2"},
      {{"--printer", "Other on LPT1:", "--printer", "Other"}, "lpt1"},
  };
  for (const auto &[printers, reached] : cases) {
    SCOPED_TRACE(reached);
    for (const char *file : {"lpt1", "lpt2", "com1"}) unlink(dir.Join(file).c_str());
    std::vector<std::string> args = {"--send"};
    args.insert(args.end(), printers.begin(), printers.end());
    args.push_back("job.ps");
    CommandRun run = RunCommand(dir, profile, args);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    for (const char *file : {"lpt1", "lpt2", "com1"}) {
      EXPECT_EQ(access(dir.Join(file).c_str(), F_OK) == 0, file == reached) << file;
    }
    // The same printer named twice is served once.
    EXPECT_EQ(run.errors.find("1 of 1 files sent"), run.errors.rfind("1 of 1 files sent"));
  }
  CommandRun run =
      RunCommand(dir, profile, {"--send", "--printer", "PostScript B on LPT3:", "job.ps"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.errors.find("(it has \"Other\", \"PostScript B\")"), std::string::npos)
      << run.errors;
}

// The report of a sent font, a file that is no font and a printer that
// cannot be reached: every field, JSON that parses, names escaped.
TEST(SendSiteTest, TheReportCarriesEveryFieldOfEachFile) {
  TempDir dir;
  CopyFont("StandardSymbolsPS.pfb", dir.Path(), "SYMBOL.PFB");
  std::string odd = "odd \"name\"\t\x01\xff.ps";
  dir.Write(odd, kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  int closed = pagelark::test::FreeLoopbackPort();
  std::string profile =
      "[devices]\nP1=PSCRIPT,LPT1:\nGone=PSCRIPT,LPT2:\n[targets]\nLPT1:=" + printer.Address() +
      "\nLPT2:=socket://127.0.0.1:" + std::to_string(closed) + "\n";
  CommandRun run = RunCommand(
      dir, profile,
      {"--send", "--report", "json", "--printer", "P1", "--printer", "Gone", "SYMBOL.PFB", odd});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  std::vector<std::string> lines = ParsedReport(dir, run.output);
  ASSERT_EQ(lines.size(), 4u) << run.output;
  std::sort(lines.begin(), lines.end());
  const std::string reason =
      "Can't access printer: socket://127.0.0.1:" + std::to_string(closed) + ": Connection refused";
  const std::string gone = "socket://127.0.0.1:" + std::to_string(closed);
  const std::string oddJson = "odd \\\"name\\\"\\t\\u0001\\u00ff.ps";
  EXPECT_EQ(lines[1], "{\"bytes\": 0, \"file\": \"" + oddJson +
                          "\", \"font\": null, \"job\": null, \"kind\": \"file\", \"messages\": "
                          "[], \"port\": \"LPT2:\", \"printer\": \"Gone\", \"reason\": \"" +
                          reason + "\", \"status\": \"failed\", \"target\": \"" + gone + "\"}");
  EXPECT_EQ(lines[0],
            "{\"bytes\": 0, \"file\": \"SYMBOL.PFB\", \"font\": \"StandardSymbolsPS\", "
            "\"job\": null, \"kind\": \"Type 1\", \"messages\": [], \"port\": "
            "\"LPT2:\", \"printer\": \"Gone\", \"reason\": \"" +
                reason + "\", \"status\": \"failed\", \"target\": \"" + gone + "\"}");
  EXPECT_EQ(lines[2], "{\"bytes\": " + std::to_string(kMacro.size()) + ", \"file\": \"" + oddJson +
                          "\", \"font\": null, \"job\": null, \"kind\": \"file\", \"messages\": "
                          "[], \"port\": \"LPT1:\", \"printer\": \"P1\", \"reason\": \"\", "
                          "\"status\": \"sent\", \"target\": \"" +
                          printer.Address() + "\"}");
  EXPECT_EQ(lines[3], "{\"bytes\": " + std::to_string(ReadFile(kFont).size()) +
                          ", \"file\": \"SYMBOL.PFB\", \"font\": \"StandardSymbolsPS\", \"job\": "
                          "null, \"kind\": \"Type 1\", \"messages\": [], \"port\": \"LPT1:\", "
                          "\"printer\": \"P1\", \"reason\": \"\", \"status\": \"sent\", "
                          "\"target\": \"" +
                          printer.Address() + "\"}");
  // Progress and notes stay on stderr, with no control character.
  EXPECT_NE(run.errors.find("Gone on LPT2:\tunreachable\t" + reason + "; 2 files not sent"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tsent\todd \"name\"???.ps\n"), std::string::npos)
      << run.errors;
}

// A loopback printer that takes bytesPerSecond and counts them.
class SlowPrinter {
 public:
  explicit SlowPrinter(int bytesPerSecond)
      : bytesPerSecond_(bytesPerSecond), peer_({20000, 4096}, [this](int fd) { Serve(fd); }) {}

  std::string Target() const { return peer_.Target(); }
  long Received() const { return received_; }

 private:
  void Serve(int fd) {
    char buffer[4096];
    for (;;) {
      size_t step = std::min<size_t>(sizeof buffer, bytesPerSecond_ / 20);
      ssize_t n = read(fd, buffer, step);
      if (n <= 0) break;
      received_ += n;
      usleep(50000);
    }
  }

  int bytesPerSecond_;
  std::atomic<long> received_{0};
  pagelark::test::LoopbackPeer peer_;  // last: it serves from the construction on
};

// Ctrl+C ends each printer's job after the file being sent and prints the
// summary: the printer that waits for the same target does not start.
TEST(SendSiteTest, InterruptEndsEveryJobAfterItsFileWithASummary) {
  TempDir dir;
  std::string big = "%!PS\n" + std::string(20000, '%') + "\n";
  for (const char *name : {"one.ps", "two.ps", "three.ps"}) dir.Write(name, big);
  SlowPrinter printer(60000);
  std::string profile =
      "[devices]\nP1=PSCRIPT,LPT1:\nP2=PSCRIPT,LPT2:\n[targets]\nLPT1:=" + printer.Target() +
      "\nLPT2:=" + printer.Target() + "\n";
  CommandRun run = RunCommand(dir, profile,
                              {"--send", "--report", "json", "--printer", "P1", "--printer", "P2",
                               "one.ps", "two.ps", "three.ps"},
                              [&printer](pid_t pid) {
                                for (int i = 0; i < 200 && printer.Received() < 2000; ++i)
                                  usleep(20000);
                                kill(pid, SIGINT);
                              });
  EXPECT_EQ(run.exitCode, 130) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tsent\tone.ps\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\ttwo.ps: cancelled\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t1 of 3 files sent\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("P2 on LPT2:\tinterrupted\t3 files not sent\n"), std::string::npos)
      << run.errors;
  // The report has every file at both printers: one sent, the others
  // cancelled.
  std::vector<std::string> lines = ParsedReport(dir, run.output);
  ASSERT_EQ(lines.size(), 6u) << run.output;
  int cancelled = 0;
  for (const std::string &line : lines)
    cancelled +=
        line.find("\"reason\": \"cancelled\", \"status\": \"failed\"") != std::string::npos;
  EXPECT_EQ(cancelled, 5) << run.output;
}

// --retry tries a busy printer again, waiting longer each time, until it
// is free; --jobs 1 serves one printer after the other.
TEST(SendSiteTest, RetryWaitsForABusyPrinterAndJobsLimitsThePrintersAtOnce) {
  TempDir dir;
  dir.Write("job.ps", kMacro);
  std::string held = dir.Path() + "/held.prn";
  std::string profile = Profile({"file:" + held, "file:" + dir.Path() + "/other.prn"});
  int fd = open(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  CommandRun run = RunCommand(dir, profile, {"--send", "--retry", "3", "job.ps"}, [&](pid_t) {
    sleep(2);  // the tries after 1 s and after 2 s more find it held
    close(fd);
  });
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tretry\tCan't access printer: file:" + held +
                            ": in use by another program; trying again in 1 s\n"),
            std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("; trying again in 2 s\n"), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t1 of 1 files sent\n"), std::string::npos)
      << run.errors;
  EXPECT_TRUE(ReadFile(held) == "\x04" + kMacro + "\x04");

  run = RunCommand(
      dir, profile,
      {"--send", "--jobs", "1", "--printer", "P1", "--printer", "P2", "job.ps", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  size_t firstEnds = run.errors.find("P1 on LPT1:\tnote\t2 of 2 files sent\n");
  size_t secondBegins = run.errors.find("P2 on LPT2:\tfile\t1 of 2");
  ASSERT_NE(firstEnds, std::string::npos) << run.errors;
  EXPECT_LT(firstEnds, secondBegins) << run.errors;

  // Two printers on one target: this run serves them one after the other.
  std::string shared =
      "[devices]\nP1=PSCRIPT,LPT1:\nP2=PSCRIPT,LPT2:\n[targets]\nLPT1:=file:" + held +
      "\nLPT2:=file:" + held + "\n";
  run = RunCommand(dir, shared, {"--send", "--printer", "P1", "--printer", "P2", "job.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  size_t waits =
      run.errors.find("P2 on LPT2:\twaiting\twaits for P1 on LPT1:, which uses the same target\n");
  ASSERT_NE(waits, std::string::npos) << run.errors;
  EXPECT_LT(run.errors.find("P1 on LPT1:\tnote\t1 of 1 files sent\n"),
            run.errors.find("P2 on LPT2:\tfile\t1 of 1"))
      << run.errors;
  EXPECT_NE(run.errors.find("P2 on LPT2:\tnote\t1 of 1 files sent\n"), std::string::npos)
      << run.errors;
}

// A dry run reaches each printer's target and sends nothing: a socket
// printer, a file (not emptied), a print server's queue (no job), and ones
// that cannot be reached; exit 0 when every printer was reached.
TEST(SendSiteTest, DryRunReachesEachPrinterAndSendsNothing) {
  TempDir dir;
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  pagelark::test::PrintServer server;
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  ASSERT_TRUE(server.AddRawQueue("open", printer.Address()));
  ASSERT_TRUE(server.AddRawQueue("closed", printer.Address()));
  ASSERT_TRUE(server.RejectJobs("closed"));
  std::string kept = dir.Write("kept.prn", "earlier job");
  int free = pagelark::test::FreeLoopbackPort();
  std::string profile =
      "[devices]\nSocket=PSCRIPT,LPT1:\nFile=PSCRIPT,LPT2:\nQueue=PSCRIPT,LPT3:\n"
      "Gone=PSCRIPT,LPT4:\nRejecting=PSCRIPT,LPT5:\nMissing=PSCRIPT,LPT99:\n[targets]\nLPT1:=" +
      printer.Address() + "\nLPT2:=file:" + kept + "\nLPT3:=" + server.QueueUri("open") +
      "\nLPT4:=socket://127.0.0.1:" + std::to_string(free) +
      "\nLPT5:=" + server.QueueUri("closed") + "\n";
  CommandRun run = RunCommand(dir, profile,
                              {"--send", "--dry-run", "--printer", "Socket", "--printer", "File",
                               "--printer", "Queue", "unsent.ps"});
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  for (const std::string &line : {"Socket on LPT1:\treached\t" + printer.Address() + "\n",
                                  "File on LPT2:\treached\tfile:" + kept + "\n",
                                  "Queue on LPT3:\treached\t" + server.QueueUri("open") + "\n"})
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
  EXPECT_EQ(ReadFile(kept), "earlier job");

  run = RunCommand(dir, profile,
                   {"--send", "--dry-run", "--printer", "Socket", "--printer", "Gone", "--printer",
                    "Rejecting", "--printer", "Missing"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  for (const std::string &line :
       {"Gone on LPT4:\tunreachable\tCan't access printer: socket://127.0.0.1:" +
            std::to_string(free) + ": Connection refused\n",
        "Rejecting on LPT5:\tunreachable\tCan't access printer: " + server.QueueUri("closed") +
            ": The queue closed on " + server.Address() + " is not accepting jobs",
        std::string("Missing on LPT99:\tunreachable\tCan't access printer: /dev/lp98: no such "
                    "device, and [targets] maps no target to LPT99:\n")})
    EXPECT_NE(run.errors.find(line), std::string::npos) << run.errors;
  EXPECT_TRUE(printer.Received().empty());
  EXPECT_EQ(run.errors.find("not sent"), std::string::npos) << run.errors;
}

// Socket printers that misbehave, served by a thread of the test: one that
// takes the connection and never reads, one that closes its side after the
// first bytes, one that resets it. None got the file: each reason is told
// with the target, and the count and the exit status agree.
TEST(SendTest, APrinterThatDoesNotTakeTheJobIsNamedWithTheTrueReason) {
  enum class Does { NeverReads, Closes, Resets };
  struct Case {
    Does does;
    const char *reason;
  } cases[] = {
      {Does::NeverReads, "The printer took the connection but did not read the job"},
      {Does::Closes, "The printer closed the connection"},
      {Does::Resets, "The printer reset the connection"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    // What a printer that never reads takes into its kernel: the close
    // finds it out. The others meet the job while it still goes.
    size_t size = c.does == Does::NeverReads ? 20000 : 2000000;
    dir.Write("job.ps", kMacro + std::string(size, ' '));
    int port = 0;
    int listener = ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    std::thread printer([listener, &c] {
      int peer = accept(listener, nullptr, nullptr);
      if (peer < 0) return;
      char some[100];
      if (c.does != Does::NeverReads) (void)!read(peer, some, sizeof some);
      if (c.does == Does::Resets) {
        linger reset{1, 0};
        setsockopt(peer, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      } else if (c.does == Does::NeverReads) {
        // The program's end of the job comes; the printer holds on past
        // the retry time, until the program has given it up.
        pollfd ended{peer, POLLRDHUP, 0};
        poll(&ended, 1, 30000);
        std::this_thread::sleep_for(std::chrono::seconds(3));
      } else {
        // Its end of the connection closes and it reads no more, so that
        // the job cannot go whole however fast the program writes; once the
        // program has given up, what still came is read and dropped, so
        // that nothing resets it.
        shutdown(peer, SHUT_WR);
        pollfd ended{peer, POLLRDHUP, 0};
        poll(&ended, 1, 30000);
        char rest[65536];
        while (read(peer, rest, sizeof rest) > 0) {
        }
      }
      close(peer);
    });
    std::string target = "socket://127.0.0.1:" + std::to_string(port);
    CommandRun run = RunCommand(dir, Profile({target}, "[windows]\nTransmissionRetryTimeout=1\n"),
                                {"--send", "job.ps"});
    printer.join();
    close(listener);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find(target + ": " + c.reason), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t0 of 1 files sent"), std::string::npos)
        << run.errors;
  }
}

// Socket printers lost at the close of the job: one reads everything and
// then resets the connection, one reads everything and never closes. The
// count, the events, the report and the exit status all say that neither
// file was sent.
TEST(SendTest, APrinterLostAtTheCloseTookNoFileByEveryAccount) {
  enum class Does { Resets, NeverCloses };
  struct Case {
    Does does;
    const char *reason;
  } cases[] = {
      {Does::Resets, "The printer reset the connection"},
      {Does::NeverCloses, "The printer took the connection but did not read the job"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    TempDir dir;
    CopyFont("StandardSymbolsPS.pfb", dir.Path(), "SYMBOL.PFB");
    dir.Write("job.ps", kMacro);
    // Told when the program has ended, so that the printer that never
    // closes holds on until then.
    int ended[2];
    ASSERT_EQ(pipe(ended), 0);
    LoopbackPeer printer({}, [&c, &ended](int fd) {
      char buffer[65536];
      while (read(fd, buffer, sizeof buffer) > 0) {
      }
      if (c.does == Does::Resets) {
        linger reset{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        return;
      }
      pollfd done{ended[0], POLLIN, 0};
      poll(&done, 1, 30000);
    });
    CommandRun run =
        RunCommand(dir, Profile({printer.Target()}, "[windows]\nTransmissionRetryTimeout=1\n"),
                   {"--send", "--report", "json", "SYMBOL.PFB", "job.ps"});
    close(ended[1]);
    printer.Join();
    close(ended[0]);
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find(printer.Target() + ": " + c.reason), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t0 of 2 files sent\n"), std::string::npos)
        << run.errors;
    EXPECT_EQ(run.errors.find("\tsent\t"), std::string::npos) << run.errors;
    std::vector<std::string> lines = ParsedReport(dir, run.output);
    ASSERT_EQ(lines.size(), 2u) << run.output;
    for (const std::string &line : lines) {
      EXPECT_NE(line.find("\"status\": \"failed\""), std::string::npos) << line;
      EXPECT_NE(line.find("\"reason\": \"" + printer.Target() + ": " + c.reason + "\""),
                std::string::npos)
          << line;
    }
  }
}

// A printer whose process dies part way, killed or crashed, while another
// printer is served: the other gets its files; the dead one is named as
// stopped unexpectedly with the files it did not send, in the events and
// the report, and the exit status is 1.
TEST(SendTest, APrinterWhoseProcessDiesIsNamedWithTheFilesItDidNotSend) {
  struct Case {
    int signal;
    const char *how;  // how it stopped, where the signal always says the same
  } cases[] = {{SIGKILL, "killed by signal 9 (Killed)"}, {SIGSEGV, ""}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.signal);
    TempDir dir;
    // More than the pty's buffers hold: the slow printer is still in it.
    dir.Write("one.ps", kMacro + std::string(300000, '%') + "\n");
    CopyFont("StandardSymbolsPS.pfb", dir.Path(), "SYMBOL.PFB");
    VirtualPrinter::Options options;
    options.pages = VirtualPrinter::Pages::None;
    options.rate = 100000;
    VirtualPrinter survivor(options);
    options.link = VirtualPrinter::Link::Pty;
    options.rate = 2000;
    VirtualPrinter victim(options);
    CommandRun run = RunCommand(dir, Profile({survivor.Address(), victim.Address()}),
                                {"--send", "--report", "json", "--printer", "P1", "--printer", "P2",
                                 "one.ps", "SYMBOL.PFB"},
                                [&](pid_t pid) {
                                  pid_t child = -1;
                                  EXPECT_TRUE(Eventually([&] {
                                    child = ChildWithOpenFile(pid, victim.Address());
                                    return child > 0 && victim.Received().size() > 100;
                                  }));
                                  if (child > 0) kill(child, c.signal);
                                });
    EXPECT_EQ(run.exitCode, 1) << run.errors;
    EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t2 of 2 files sent\n"), std::string::npos)
        << run.errors;
    std::smatch stopped;
    ASSERT_TRUE(std::regex_search(
        run.errors, stopped,
        std::regex("P2 on LPT2:\tstopped\tstopped unexpectedly: ([^;\n]+); 0 of 2 files sent; "
                   "not sent: one\\.ps, SYMBOL\\.PFB\n")))
        << run.errors;
    if (c.how[0]) {
      EXPECT_EQ(stopped[1], c.how);
    }
    std::vector<std::string> lines = ParsedReport(dir, run.output);
    ASSERT_EQ(lines.size(), 4u) << run.output;
    int failed = 0;
    for (const std::string &line : lines) {
      bool dead = line.find("\"printer\": \"P2\"") != std::string::npos;
      EXPECT_NE(line.find(dead ? "\"status\": \"failed\"" : "\"status\": \"sent\""),
                std::string::npos)
          << line;
      if (dead) {
        EXPECT_NE(line.find("\"reason\": \"stopped unexpectedly: " + stopped[1].str() + "\""),
                  std::string::npos)
            << line;
        failed++;
      }
      // The font it did not get is named as the font it is.
      if (dead && line.find("SYMBOL.PFB") != std::string::npos) {
        EXPECT_NE(line.find("\"bytes\": 0, \"file\": \"SYMBOL.PFB\", \"font\": "
                            "\"StandardSymbolsPS\", \"job\": null, \"kind\": \"Type 1\""),
                  std::string::npos)
            << line;
      }
    }
    EXPECT_EQ(failed, 2) << run.output;
    ASSERT_TRUE(survivor.WaitForJobs(2));
  }
}

// --send decides by name as the window does: a .pfb that is no font is
// refused, a PostScript file goes byte for byte.
TEST(SendTest, AFileNamedAsAFontMustBeOneAndOtherFilesGoAsTheyAre) {
  TempDir dir;
  dir.Write("fake.pfb", kMacro);
  dir.Write("job.ps", kMacro);
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  CommandRun run = RunCommand(dir, Profile({printer.Address()}), {"--send", "fake.pfb", "job.ps"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\tfake.pfb: not a Type 1 font\n"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("P1 on LPT1:\tnote\t1 of 2 files sent\n"), std::string::npos)
      << run.errors;
  ASSERT_TRUE(printer.WaitForJobs(1));
  EXPECT_TRUE(printer.Received() == "\x04\x04" + kMacro + "\x04");
}

// --send decides by content as well as by name: a font under a name that
// says nothing goes as the font it is, a name that claims another kind is
// refused with its reason, and --sample prints a page after each font.
TEST(SendTest, FontsGoByTheirContentAndSamplesFollowThem) {
  TempDir dir;
  dir.Write("font.dat", ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
  CopyFont("StandardSymbolsPS.pfb", dir.Path(), "symbol.ttf");
  CopyFont("StandardSymbolsPS.pfb", dir.Path(), "symbol");
  VirtualPrinter printer;
  CommandRun run = RunCommand(dir, Profile({printer.Address()}),
                              {"--send", "--sample", "font.dat", "symbol.ttf", "symbol"});
  EXPECT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_NE(run.errors.find("symbol.ttf: not the kind of font its name says"), std::string::npos)
      << run.errors;
  EXPECT_NE(run.errors.find("2 of 3 files sent"), std::string::npos) << run.errors;
  // The TrueType font, its sample, the Type 1 font, its sample.
  ASSERT_TRUE(printer.WaitForJobs(4));
  std::vector<pagelark::test::PrinterJob> jobs = printer.Jobs();
  ASSERT_EQ(jobs.size(), 4u);
  EXPECT_EQ(jobs[0].bytes.rfind("serverdict begin 0 exitserver%!PS-TrueTypeFont\n", 0), 0u);
  EXPECT_TRUE(jobs[2].bytes == ExpectedFontJob(kFont));
  for (int sample : {1, 3}) {
    EXPECT_EQ(jobs[sample].end, "ok") << jobs[sample].backChannel;
    EXPECT_EQ(jobs[sample].pages.size(), 1u);
  }
  std::vector<pagelark::test::PageString> page =
      pagelark::test::ParseTextPage(ReadFile(jobs[1].pages.at(0)));
  ASSERT_GE(page.size(), 3u);
  EXPECT_EQ(page[0].text, "DejaVuSans");
  EXPECT_EQ(page[1].text, "font.dat");
  EXPECT_EQ(page[2].text, "TrueType");
}

}  // namespace
