// Print-server targets against a real cupsd on loopback: a raw queue hands
// the printer the port's stream unchanged, the server's refusals fail the
// open with the server's reason, and a server that stops taking data is a
// stall that the close still ends.
#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

#include "port.h"
#include "support/comm/comm_fixture.h"
#include "support/comm/loopback.h"
#include "support/print_server/print_server.h"
#include "support/printer/virtual_printer.h"

using namespace pagelark::test;

namespace {

using ::testing::HasSubstr;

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
    ASSERT_TRUE(WriteAll(port, job + "\x04"));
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
  ASSERT_TRUE(server_.RejectJobs("closed"));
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
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RefusalTest,
    ::testing::Values(
        Refusal{"NoSuchQueue", "QUEUE/missing", IE_HARDWARE, "does not exist"},
        Refusal{"NoSuchQueueOfTheDefaultServer", "cups:missing", IE_HARDWARE, "does not exist"},
        Refusal{"NotAcceptingJobs", "QUEUE/closed", IE_HARDWARE, "not accepting jobs"},
        Refusal{"AuthenticationNeeded", "QUEUE/private", IE_HARDWARE, "Unauthorized"},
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
