// Print-server targets against a real cupsd on loopback: a raw queue hands
// the printer the port's stream unchanged, the server's refusals fail the
// open with the server's reason, and a server that stops taking data is a
// stall that the close still ends.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "port.h"
#include "support/comm/comm_fixture.h"
#include "support/comm/loopback.h"
#include "support/eventually.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"

using namespace pagelark::test;

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// A PostScript job of about size bytes that does nothing.
std::string QuietJob(size_t size) {
  std::string job = "%!\n";
  for (int line = 0; job.size() < size; ++line) job += "(line " + std::to_string(line) + ") pop\n";
  return job;
}

// Points the default server of libcups (cups:QUEUE) at the test's server for
// the life of the object.
class DefaultServer {
 public:
  explicit DefaultServer(const std::string &address) {
    const char *before = std::getenv("CUPS_SERVER");
    if (before) saved_ = before;
    had_ = before != nullptr;
    setenv("CUPS_SERVER", address.c_str(), 1);
  }
  ~DefaultServer() {
    if (had_) {
      setenv("CUPS_SERVER", saved_.c_str(), 1);
    } else {
      unsetenv("CUPS_SERVER");
    }
  }

 private:
  std::string saved_;
  bool had_ = false;
};

class PrintQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!server_.Running()) GTEST_SKIP() << server_.Failure();
  }
  PrintServer server_;
};

// Ends the open document, waiting through stalls; its result and text.
int EndDocument(int16_t port, std::string *text) {
  char buffer[512];
  int result;
  while ((result = EndCommDoc(port, buffer, sizeof buffer)) == IE_STALLED) {
  }
  *text = buffer;
  return result;
}

TEST_F(PrintQueueTest, EachDocumentIsAJobOfItsOwnNamedAndFollowedToItsEnd) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address())) << server_.Log();
  UseTargets("LPT1:=" + server_.QueueUri("ps") + "\n", 5, 5);
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0) << server_.Log();
  // Held for the first document's job.
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  std::string text;
  const std::string jobs[] = {QuietJob(1000), QuietJob(200000)};
  const char *names[] = {"Alpha", "Beta"};
  for (int i = 0; i < 2; ++i) {
    if (i > 0) {
      ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
    }
    ASSERT_EQ(StartCommDoc(port, names[i]), 1);
    ASSERT_TRUE(WriteAll(port, jobs[i] + "\x04"));
    EXPECT_EQ(EndDocument(port, &text), 1) << text << server_.Log();
    EXPECT_EQ(text, "ps-" + std::to_string(i + 1));
  }
  // A document with no byte makes no job; nor does what is held at the close.
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  ASSERT_EQ(StartCommDoc(port, "Empty"), 1);
  EXPECT_EQ(EndDocument(port, &text), 0);
  EXPECT_EQ(CloseComm(port), 0);
  std::vector<PrintServer::Job> listed = server_.Jobs("ps");
  ASSERT_EQ(listed.size(), 2u) << server_.Log();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(listed[i].name, names[i]);
    EXPECT_EQ(listed[i].state, "completed");
    EXPECT_EQ(listed[i].user, getpwuid(getuid())->pw_name);
  }
  ASSERT_TRUE(printer.WaitForJobs(2)) << server_.Log();
  EXPECT_TRUE(printer.Received() == "\x04" + jobs[0] + "\x04\x04" + jobs[1] + "\x04");
}

TEST_F(PrintQueueTest, RawQueueCarriesTheStreamUnchanged) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address())) << server_.Log();
  DefaultServer here(server_.Address());
  UseTargets("LPT1:=" + server_.QueueUri("ps") + "\nLPT2:=cups:ps\n", 5, 5);
  const std::string job = QuietJob(100000);
  std::string expected;
  for (const char *name : {"LPT1:", "LPT2:"}) {
    SCOPED_TRACE(name);
    int16_t port = OpenComm(name, 2, 512);
    ASSERT_GE(port, 0);
    ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
    ASSERT_EQ(StartCommDoc(port, "job"), 1);
    ASSERT_TRUE(WriteAll(port, job + "\x04"));
    std::string text;
    EXPECT_EQ(EndDocument(port, &text), 1) << text;
    EXPECT_EQ(CloseComm(port), 0);
    expected += "\x04" + job + "\x04";
  }
  ASSERT_TRUE(printer.WaitForJobs(2)) << server_.Log();
  EXPECT_TRUE(printer.Received() == expected) << printer.Received().size() << " bytes";
}

struct Refusal {
  const char *name;
  std::string target;  // QUEUE, DEFAULT and CLOSED stand for the server's parts
  int error;
  const char *reason;  // a part of the reason given
};

void PrintTo(const Refusal &refusal, std::ostream *out) {
  *out << refusal.name;
}

class RefusalTest : public PrintQueueTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(RefusalTest, FailsTheOpenWithTheServersReason) {
  const Refusal &refusal = GetParam();
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("closed", printer.Address()));
  ASSERT_TRUE(server_.RejectJobs("closed", "Toner replaced, back at noon"));
  ASSERT_TRUE(server_.AddRawQueue("stopped", printer.Address()));
  ASSERT_TRUE(server_.StopQueue("stopped", "Paper jam in tray 2"));
  ASSERT_TRUE(server_.AddRawQueue("private", printer.Address()));
  ASSERT_TRUE(server_.RequireAuthentication("private")) << server_.Log();
  std::string target = refusal.target;
  if (target.rfind("QUEUE/", 0) == 0) target = server_.QueueUri(target.substr(6));
  if (target.rfind("CLOSED/", 0) == 0) {
    target = "ipp://127.0.0.1:" + std::to_string(pagelark::test::FreeLoopbackPort()) +
             "/printers/" + target.substr(7);
  }
  DefaultServer here(server_.Address());
  UseTargets("LPT1:=" + target + "\n", 5, 5);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), refusal.error);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));

  std::unique_ptr<platform::comm::Port> port;
  std::string reason;
  EXPECT_EQ(platform::comm::OpenPrintQueue(target, "LPT1:", 512, platform::comm::Timeouts{}, 0,
                                           &port, &reason),
            refusal.error);
  EXPECT_EQ(port, nullptr);
  EXPECT_THAT(reason, HasSubstr(refusal.reason)) << target << server_.Log();
  // Nothing is left on the server.
  for (const char *queue : {"closed", "stopped", "private"})
    EXPECT_TRUE(server_.Jobs(queue).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        Refusal{"NoSuchQueue", "QUEUE/missing", IE_HARDWARE, "does not exist"},
        Refusal{"NoSuchQueueOfTheDefaultServer", "cups:missing", IE_HARDWARE, "does not exist"},
        Refusal{"NotAcceptingJobs", "QUEUE/closed", IE_REFUSED, "The queue closed on 127.0.0.1:"},
        Refusal{"NotAcceptingJobsSaysWhy", "QUEUE/closed", IE_REFUSED,
                "is not accepting jobs: Toner replaced, back at noon"},
        Refusal{"Stopped", "QUEUE/stopped", IE_REFUSED, "is stopped: Paper jam in tray 2 (paused)"},
        Refusal{"AuthenticationNeeded", "QUEUE/private", IE_HARDWARE,
                "The print server wants a password for the user"},
        Refusal{"Unreachable", "CLOSED/ps", IE_HARDWARE, "cannot be reached"},
        Refusal{"NoQueueNamed", "ipp://127.0.0.1", IE_DEFAULT, ""},
        Refusal{"NoQueueNamedOfTheDefaultServer", "cups:", IE_DEFAULT, ""},
        Refusal{"BadPort", "ipp://127.0.0.1:99999/printers/ps", IE_DEFAULT, ""}),
    [](const ::testing::TestParamInfo<Refusal> &each) { return std::string(each.param.name); });

TEST_F(PrintQueueTest, ServerThatDoesNotAnswerFailsTheOpenWithinItsTimeOut) {
  ASSERT_TRUE(server_.AddRawQueue("ps", "socket://127.0.0.1:9"));
  server_.Pause(true);  // connections still queue up, but nothing answers them
  UseTargets("LPT1:=" + server_.QueueUri("ps") + "\n", 1, 1);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(900));
  EXPECT_LT(took, std::chrono::seconds(4));
  std::unique_ptr<platform::comm::Port> port;
  std::string reason;
  platform::comm::Timeouts timeouts;
  timeouts.deviceNotSelectedMs = 1000;
  EXPECT_EQ(platform::comm::OpenPrintQueue(server_.QueueUri("ps"), "LPT1:", 512, timeouts, 0, &port,
                                           &reason),
            IE_HARDWARE);
  EXPECT_THAT(reason, HasSubstr("did not answer"));
  server_.Pause(false);
}

TEST_F(PrintQueueTest, ServerThatStopsTakingDataStallsAndThePortStillCloses) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address()));
  UseTargets("LPT1:=" + server_.QueueUri("ps") + "\n", 5, 1);
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0);
  ASSERT_EQ(StartCommDoc(port, "job"), 1);
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  server_.Pause(true);
  // More than the connection's buffers hold, so that the queue stops moving.
  EXPECT_FALSE(WriteAll(port, QuietJob(64 << 20)));
  // The close cuts the job off and says that bytes were dropped.
  auto start = std::chrono::steady_clock::now();
  EXPECT_LT(CloseComm(port), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  server_.Pause(false);
}

}  // namespace

namespace {

// A job that the server cancels, while its bytes are still being written
// or once it holds them all, ends the document as a failure with the
// server's reason; a document that the program gives up is cancelled there.
enum class CancelAt { MidTransfer, AfterSpooling, ByTheProgram };

struct CancelCase {
  const char *name;
  CancelAt when;
};

class CancelTest : public PrintQueueTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelTest, TheJobEndsAsAFailureAndNothingIsLeftOnTheServer) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  options.rate = 20000;  // slow enough that the server still sends when cancelled
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address())) << server_.Log();
  UseTargets("LPT1:=" + server_.QueueUri("ps") + "\n", 5, 10);
  int16_t port = OpenComm("LPT1:", 2, 512);
  ASSERT_GE(port, 0) << server_.Log();
  ASSERT_EQ(StartCommDoc(port, "Doomed"), 1);
  const std::string job = QuietJob(400000);
  ASSERT_TRUE(WriteAll(port, job.substr(0, 100000)));
  CancelAt when = GetParam().when;
  if (when == CancelAt::MidTransfer) {
    ASSERT_TRUE(pagelark::test::Eventually([&] { return !server_.Jobs("ps").empty(); }, 5000,
                                           [](int ms) { platform::WaitForEvents(ms); }));
    ASSERT_TRUE(server_.CancelJobs("ps"));
  }
  ASSERT_TRUE(WriteAll(port, job.substr(100000)));
  std::string text;
  if (when == CancelAt::ByTheProgram) {
    EXPECT_EQ(AbortCommDoc(port), 0);
  } else {
    std::thread cancel;
    if (when == CancelAt::AfterSpooling) {
      cancel = std::thread([this] {
        pagelark::test::Eventually(
            [&] {
              auto jobs = server_.Jobs("ps");
              return !jobs.empty() && jobs[0].state == "processing";
            },
            5000, [](int ms) { poll(nullptr, 0, ms); });
        server_.CancelJobs("ps");
      });
    }
    EXPECT_EQ(EndDocument(port, &text), IE_HARDWARE);
    if (cancel.joinable()) cancel.join();
    EXPECT_THAT(text, HasSubstr("ps-1")) << server_.Log();
    EXPECT_THAT(text, HasSubstr("cancel")) << server_.Log();
  }
  EXPECT_EQ(CloseComm(port), 0);
  std::vector<PrintServer::Job> listed = server_.Jobs("ps");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].state, "canceled");
  EXPECT_LT(printer.Received().size(), job.size());
}

INSTANTIATE_TEST_SUITE_P(Cancels, CancelTest,
                         ::testing::Values(CancelCase{"MidTransfer", CancelAt::MidTransfer},
                                           CancelCase{"AfterSpooling", CancelAt::AfterSpooling},
                                           CancelCase{"ByTheProgram", CancelAt::ByTheProgram}),
                         [](const ::testing::TestParamInfo<CancelCase> &each) {
                           return std::string(each.param.name);
                         });

// The password the open tries, and the user and password the procedure
// gives when asked.
struct Login {
  const char *name;
  const char *userInUrl;  // "" for none
  const char *passwordInUrl;
  const char *answer;  // what the password procedure gives; null: it gives up
  int error;           // of the open
  const char *reason;
};

void PrintTo(const Login &login, std::ostream *out) {
  *out << login.name;
}

const char *procAnswer;
int procCalls;

BOOL AnswerPassword(LPCSTR, LPSTR user, int userSize, LPSTR password, int size, BOOL) {
  ++procCalls;
  if (!procAnswer) return FALSE;
  snprintf(user, static_cast<size_t>(userSize), "alice");
  snprintf(password, static_cast<size_t>(size), "%s", procAnswer);
  return TRUE;
}

class LoginTest : public ::testing::TestWithParam<Login> {};

TEST_P(LoginTest, ThePasswordComesFromTheUrlOrTheProcedureAndIsNeverShown) {
  const Login &login = GetParam();
  PrintServer server("alice", "s3cret");
  if (!server.Running()) GTEST_SKIP() << server.Failure();
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server.AddRawQueue("private", printer.Address())) << server.Log();
  ASSERT_TRUE(server.RequireAuthentication("private")) << server.Log();
  std::string address = server.Address();
  std::string credentials;
  if (login.userInUrl[0]) {
    credentials = std::string(login.userInUrl) +
                  (login.passwordInUrl[0] ? std::string(":") + login.passwordInUrl : "") + "@";
  }
  std::string target = "ipp://" + credentials + address + "/printers/private";
  UseTargets("LPT1:=" + target + "\n", 5, 5);
  procAnswer = login.answer;
  procCalls = 0;
  SetCommPasswordProc(AnswerPassword);
  int16_t port = OpenComm("LPT1:", 2, 512);
  SetCommPasswordProc(nullptr);
  char shown[512];
  GetCommTarget("LPT1:", shown, sizeof shown);
  if (login.passwordInUrl[0]) {
    EXPECT_THAT(shown, Not(HasSubstr(login.passwordInUrl)));
  }
  char reason[512];
  GetCommOpenError(reason, sizeof reason);
  if (login.error == 0) {
    ASSERT_GE(port, 0) << reason << server.Log();
    ASSERT_EQ(StartCommDoc(port, "Private"), 1);
    ASSERT_TRUE(WriteAll(port, "\x04%!\n\x04"));
    std::string text;
    EXPECT_EQ(EndDocument(port, &text), 1) << text << server.Log();
    EXPECT_EQ(CloseComm(port), 0);
    std::vector<PrintServer::Job> listed = server.Jobs("private");
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].user, "alice");
    return;
  }
  EXPECT_EQ(port, login.error);
  EXPECT_THAT(reason, HasSubstr(login.reason)) << server.Log();
  EXPECT_THAT(reason, Not(HasSubstr("s3cret")));
  EXPECT_THAT(reason, Not(HasSubstr("wrong")));
  EXPECT_TRUE(server.Jobs("private").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Logins, LoginTest,
    ::testing::Values(Login{"FromTheUrl", "alice", "s3cret", nullptr, 0, ""},
                      Login{"FromTheProcedure", "", "", "s3cret", 0, ""},
                      Login{"WrongInTheUrl", "alice", "wrong", nullptr, IE_HARDWARE,
                            "The print server refused the user alice"},
                      Login{"WrongFromTheProcedure", "", "", "wrong", IE_HARDWARE,
                            "The print server refused the user alice"},
                      Login{"NoneGiven", "alice", "", nullptr, IE_HARDWARE,
                            "wants a password for the user alice"}),
    [](const ::testing::TestParamInfo<Login> &each) { return std::string(each.param.name); });

}  // namespace

namespace {

// An ipps server's certificate is trusted on first use and its fingerprint
// kept; the same certificate passes again; a new one is refused with both
// fingerprints and how to accept it.
TEST_F(PrintQueueTest, AnIppsCertificateIsTrustedOnFirstUseAndAChangeIsRefused) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address())) << server_.Log();
  TempDir state;
  const std::string known = state.Join("pagelark/known-servers");
  SetCommKnownServers(known.c_str());
  UseTargets("LPT1:=ipps://" + server_.Address() + "/printers/ps\n", 5, 5);
  char reason[1024] = "";
  for (int run = 0; run < 2; ++run) {
    int16_t port = OpenComm("LPT1:", 2, 512);
    GetCommOpenError(reason, sizeof reason);
    ASSERT_GE(port, 0) << reason << server_.Log();
    EXPECT_EQ(CloseComm(port), 0);
  }
  const std::string kept = ReadFile(known);
  ASSERT_EQ(kept.rfind(server_.Address() + " ", 0), 0u) << kept;
  const std::string before = kept.substr(server_.Address().size() + 1, 64);

  ASSERT_TRUE(server_.RenewCertificate()) << server_.Log();
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  GetCommOpenError(reason, sizeof reason);
  EXPECT_THAT(reason, HasSubstr("has changed: SHA-256 " + before + " before, "));
  EXPECT_THAT(reason, HasSubstr("To accept the new one, remove the line of " + server_.Address() +
                                " from " + known));
  EXPECT_EQ(ReadFile(known), kept);
  SetCommKnownServers(nullptr);
}

// A certificate signed by an authority the trust holds passes and is not
// kept; without that authority the same certificate is kept on first use,
// and a certificate of the server's own, which no authority signed, is
// refused once another was kept, whatever the trust holds.
TEST_F(PrintQueueTest, AnIppsCertificateTheTrustVouchesForIsNotKept) {
  VirtualPrinter::Options options;
  options.pages = VirtualPrinter::Pages::None;
  VirtualPrinter printer(options);
  ASSERT_TRUE(server_.AddRawQueue("ps", printer.Address())) << server_.Log();
  const std::string authority = server_.UseOwnAuthority();
  ASSERT_FALSE(authority.empty()) << server_.Log();
  TempDir state;
  const std::string known = state.Join("pagelark/known-servers");
  SetCommKnownServers(known.c_str());
  UseTargets("LPT1:=ipps://" + server_.Address() + "/printers/ps\n", 5, 5);
  char reason[1024] = "";
  for (const char *trust : {authority.c_str(), static_cast<const char *>(nullptr)}) {
    SetCommTrustFile(trust);
    int16_t port = OpenComm("LPT1:", 2, 512);
    GetCommOpenError(reason, sizeof reason);
    ASSERT_GE(port, 0) << reason << server_.Log();
    EXPECT_EQ(CloseComm(port), 0);
    EXPECT_EQ(ReadFile(known).empty(), trust != nullptr) << ReadFile(known);
  }
  SetCommTrustFile(authority.c_str());
  ASSERT_TRUE(server_.RenewCertificate()) << server_.Log();
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  GetCommOpenError(reason, sizeof reason);
  EXPECT_THAT(reason, HasSubstr("has changed"));
  SetCommTrustFile(nullptr);
  SetCommKnownServers(nullptr);
}

}  // namespace
