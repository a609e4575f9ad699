// The driver over a pty, the serial printer of the tests: raw bytes, XON/XOFF
// output flow control, the test write's time-out, the stall report, the back
// channel, the exclusive lock and the settings put back at close.
#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <thread>

#include "platform/desktop.h"
#include "support/comm/comm_fixture.h"

using namespace pagelark::test;

namespace {

const char kXon[] = "\x11";
const char kXoff[] = "\x13";

// Counts the repaints that the driver's waits ask for, and the polls of the
// message queue (PeekMessage) through which they take input.
class CountingFrontEnd : public platform::FrontEnd {
 public:
  void Idle(bool mayBlock) override {
    refreshes++;
    if (!mayBlock) polls++;
    platform::WaitForEvents(mayBlock ? -1 : platform::WAIT_PENDING);
  }
  void Refresh() override { refreshes++; }
  void Beep() override {}
  int refreshes = 0;
  int polls = 0;
};

class PtyPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(pty.path().empty());
    UseTargets("COM1:=" + pty.path() + "\nCOM2:=" + pty.path() + "\n");
  }

  // Opens COM1: with XON/XOFF output flow control, as a job does.
  int16_t OpenSerial(const char *settings = "COM1:9600,n,8,1") {
    int16_t port = OpenComm("COM1:", 2, 512);
    EXPECT_GE(port, 0);
    DCB dcb;
    BuildCommDCB(settings, &dcb);
    dcb.fOutX = 1;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    EXPECT_EQ(SetCommState(&dcb), 0);
    return port;
  }

  PrinterPty pty;
};

TEST_F(PtyPortTest, EveryByteReachesThePrinterUnchanged) {
  int16_t port = OpenSerial();
  std::string bytes;
  for (int i = 0; i < 256; ++i) {
    if (i != 0x11 && i != 0x13) bytes += static_cast<char>(i);
  }
  bytes += "line\nend\r\n";
  ASSERT_TRUE(WriteAll(port, bytes));
  EXPECT_EQ(pty.Receive(bytes.size()), bytes);
  termios tio;
  ASSERT_EQ(tcgetattr(pty.probe(), &tio), 0);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
  EXPECT_NE(tio.c_iflag & IXON, 0u);
  EXPECT_EQ(cfgetospeed(&tio), B9600);
  CloseComm(port);
}

TEST_F(PtyPortTest, XoffHoldsTheQueueUntilXonAndTheStallIsReported) {
  int16_t port = OpenSerial();
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  ASSERT_EQ(pty.Receive(1), "\x04");
  pty.SendFlowControl(kXoff);
  std::string bytes(500, 'a');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + i % 26);
  ASSERT_EQ(WriteComm(port, bytes.data(), static_cast<int>(bytes.size())), 500);
  COMSTAT status;
  EXPECT_EQ(GetCommError(port, &status), 0);
  EXPECT_EQ(status.cbOutQue, 500);
  // What does not fit the queue is not taken, and a full queue takes nothing.
  EXPECT_EQ(WriteComm(port, "0123456789ABCDEF", 16), 12);
  EXPECT_EQ(GetCommError(port, &status), CE_TXFULL);
  EXPECT_EQ(WriteComm(port, "!", 1), 0);
  EXPECT_EQ(GetCommError(port, &status), CE_TXFULL);
  EXPECT_EQ(status.cbOutQue, 512);
  bytes += "0123456789AB";
  // Nothing moves for the retry time-out (1 s): the printer is stalled.
  EXPECT_NE(AwaitCommError(port, CE_PTO, &status) & CE_PTO, 0);
  EXPECT_EQ(status.cbOutQue, 512);
  EXPECT_EQ(pty.Receive(1, 0), "");
  pty.SendFlowControl(kXon);
  EXPECT_EQ(pty.Receive(bytes.size()), bytes);
  EXPECT_TRUE(AwaitDrained(port));
  EXPECT_EQ(GetCommError(port, &status) & CE_PTO, 0);
  CloseComm(port);
}

// A wait on a printer that holds XOFF with a few bytes queued sleeps until
// the port wakes it (here at the stall, after the retry time) rather than
// looking at the queue again and again.
TEST_F(PtyPortTest, AWaitOnAHeldPrinterSleepsUntilThePortWakesIt) {
  int16_t port = OpenSerial();
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  ASSERT_EQ(pty.Receive(1), "\x04");
  pty.SendFlowControl(kXoff);
  ASSERT_EQ(WriteComm(port, "held", 4), 4);
  COMSTAT status;
  int error = 0;
  int looks = 0;
  for (; looks < 10000 && !(error & CE_PTO); ++looks) {
    error = GetCommError(port, &status);
    platform::WaitForEvents(platform::WAIT_PENDING);
  }
  EXPECT_NE(error & CE_PTO, 0);
  EXPECT_LE(looks, 5);
  pty.SendFlowControl(kXon);
  EXPECT_EQ(pty.Receive(4), "held");
  CloseComm(port);
}

// A printer that holds XOFF for a while, as a busy one does: each stall is
// reported once and the bytes stay queued, so a writer that waits on (as a
// Retry does) gets the whole stream to the printer, in order, with no hole.
struct HoldCase {
  const char *name;
  int holdMs;   // how long the printer holds XOFF after the first KB
  bool stalls;  // at least one stall is reported (retry time 1 s)
};

TEST_F(PtyPortTest, AHeldPrinterGetsTheWholeStreamOnceItGoesOn) {
  const HoldCase kCases[] = {
      {"never held", 0, false},
      {"held past two retry times", 2500, true},
  };
  for (const HoldCase &c : kCases) {
    SCOPED_TRACE(c.name);
    int16_t port = OpenSerial();
    ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
    ASSERT_EQ(pty.Receive(1), "\x04");
    // More than the pty itself holds, so that the driver's queue stands
    // still while the printer holds XOFF.
    std::string stream(64000, '\0');
    for (size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<char>('A' + (i * 7) % 50);
    std::string got;
    std::thread printer([&] {
      got = pty.Receive(1024);
      if (c.holdMs > 0) {
        pty.SendFlowControl(kXoff);
        std::this_thread::sleep_for(std::chrono::milliseconds(c.holdMs));
        pty.SendFlowControl(kXon);
      }
      got += pty.Receive(stream.size() - got.size(), 10000);
    });
    int stalls = 0;
    size_t done = 0;
    while (done < stream.size()) {
      done += static_cast<size_t>(
          WriteComm(port, stream.data() + done, static_cast<int>(stream.size() - done)));
      COMSTAT status;
      if (GetCommError(port, &status) & CE_PTO) {
        ++stalls;
        EXPECT_GT(status.cbOutQue, 0u);  // kept, not dropped
      }
      platform::WaitForEvents(platform::WAIT_PENDING);
    }
    EXPECT_TRUE(AwaitDrained(port, 10000));
    printer.join();
    EXPECT_EQ(got, stream);
    EXPECT_EQ(stalls > 0, c.stalls) << stalls;
    EXPECT_EQ(CloseComm(port), 0);
  }
}

// Every speed up to 115,200, and the higher ones the line offers, reach the
// line, and the port reads them back.
TEST_F(PtyPortTest, EverySpeedOfTheTableReachesTheLine) {
  struct SpeedCase {
    const char *text;
    UINT baud;
    speed_t line;
  };
  const SpeedCase kSpeeds[] = {
      {"COM1:110,n,8,1", 110, B110},
      {"COM1:19200,n,8,1", 19200, B19200},
      {"COM1:38400,n,8,1", 38400, B38400},
      {"COM1:57600,n,8,1", 57600, B57600},
      {"COM1:115200,n,8,1", CBR_115200, B115200},
      {"COM1:460800,n,8,1", CBR_460800, B460800},
  };
  for (const SpeedCase &c : kSpeeds) {
    SCOPED_TRACE(c.text);
    int16_t port = OpenSerial(c.text);
    termios tio;
    ASSERT_EQ(tcgetattr(pty.probe(), &tio), 0);
    EXPECT_EQ(cfgetospeed(&tio), c.line);
    DCB dcb;
    ASSERT_EQ(GetCommState(port, &dcb), 0);
    EXPECT_EQ(dcb.BaudRate, c.baud);
    CloseComm(port);
  }
}

TEST_F(PtyPortTest, TestWriteThatThePrinterDoesNotTakeReturnsZeroAndIsTakenBack) {
  pty.SendFlowControl(kXoff);
  int16_t port = OpenSerial();
  // The wait takes input as the program's pump does, while it lasts.
  CountingFrontEnd frontEnd;
  platform::SetFrontEnd(&frontEnd);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(WriteComm(port, "\x04", 1), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  platform::SetFrontEnd(nullptr);
  EXPECT_GE(frontEnd.polls, 1);
  COMSTAT status;
  GetCommError(port, &status);
  EXPECT_EQ(status.cbOutQue, 0);
  pty.SendFlowControl(kXon);
  ASSERT_TRUE(WriteAll(port, "Z"));
  EXPECT_EQ(pty.Receive(1), "Z");
  CloseComm(port);
}

TEST_F(PtyPortTest, BackChannelOverflowsTheInputQueueWithoutStoppingOutput) {
  int16_t port = OpenSerial();
  const std::string message = "%%[ Error: undefined; OffendingCommand: foo ]%%\n";
  ASSERT_EQ(write(pty.master(), message.data(), message.size()),
            static_cast<ssize_t>(message.size()));
  COMSTAT status;
  EXPECT_NE(AwaitCommError(port, CE_RXOVER, &status) & CE_RXOVER, 0);
  EXPECT_EQ(status.cbInQue, 2);
  EXPECT_EQ(FlushComm(port, 1), 0);
  GetCommError(port, &status);
  EXPECT_EQ(status.cbInQue, 0);
  const std::string bytes(2000, 'q');
  ASSERT_TRUE(WriteAll(port, bytes));
  EXPECT_EQ(pty.Receive(bytes.size()), bytes);
  CloseComm(port);
}

TEST_F(PtyPortTest, PortInUseDoesNotOpenAgain) {
  int16_t port = OpenComm("COM1:", 2, 512);
  ASSERT_GE(port, 0);
  EXPECT_EQ(OpenComm("com1", 2, 512), IE_OPEN);
  EXPECT_EQ(OpenComm("COM2:", 2, 512), IE_OPEN);  // the same line under another name
  EXPECT_NE(flock(pty.probe(), LOCK_EX | LOCK_NB), 0);
  CloseComm(port);
  EXPECT_EQ(flock(pty.probe(), LOCK_EX | LOCK_NB), 0);
  flock(pty.probe(), LOCK_UN);
  port = OpenComm("COM2:", 2, 512);
  EXPECT_GE(port, 0);
  CloseComm(port);
}

TEST_F(PtyPortTest, CloseSendsWhatIsQueuedAndPutsTheSettingsBack) {
  UseTargets("COM1:=" + pty.path() + "\n", 1, 10);  // the close may wait long enough
  termios before;
  ASSERT_EQ(tcgetattr(pty.probe(), &before), 0);
  int16_t port = OpenSerial("COM1:1200,e,7,2");
  termios during;
  ASSERT_EQ(tcgetattr(pty.probe(), &during), 0);
  EXPECT_EQ(cfgetospeed(&during), B1200);
  EXPECT_NE(during.c_cflag & CSTOPB, 0u);  // a pty keeps 8 bits and no parity whatever is set
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  ASSERT_EQ(pty.Receive(1), "\x04");
  // The printer holds XOFF, so the whole queue is still in the driver when
  // the port is closed; it goes on once the printer sends XON.
  pty.SendFlowControl(kXoff);
  std::string bytes(512, 'x');
  ASSERT_EQ(WriteComm(port, bytes.data(), 512), 512);
  COMSTAT status;
  GetCommError(port, &status);
  EXPECT_EQ(status.cbOutQue, 512);
  std::thread printer([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    pty.SendFlowControl(kXon);
  });
  // The window is kept painted while the close waits for the printer.
  CountingFrontEnd frontEnd;
  platform::SetFrontEnd(&frontEnd);
  EXPECT_EQ(CloseComm(port), 0);
  platform::SetFrontEnd(nullptr);
  printer.join();
  EXPECT_GE(frontEnd.refreshes, 2);
  EXPECT_GE(frontEnd.polls, 1);
  EXPECT_EQ(pty.Receive(bytes.size()), bytes);
  termios after;
  ASSERT_EQ(tcgetattr(pty.probe(), &after), 0);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST_F(PtyPortTest, CloseOfAStalledPortEndsWithinItsTimeOutAndSaysBytesWereDropped) {
  int16_t port = OpenSerial();
  ASSERT_EQ(WriteComm(port, "\x04", 1), 1);
  pty.SendFlowControl(kXoff);
  std::string bytes(512, 'y');
  ASSERT_EQ(WriteComm(port, bytes.data(), 512), 512);
  auto start = std::chrono::steady_clock::now();
  EXPECT_LT(CloseComm(port), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(flock(pty.probe(), LOCK_EX | LOCK_NB), 0);
}

TEST_F(PtyPortTest, BuildCommDcbKeepsThePresentSettingsOfFieldsItCannotRead) {
  termios tio;
  ASSERT_EQ(tcgetattr(pty.probe(), &tio), 0);
  cfsetospeed(&tio, B2400);
  cfsetispeed(&tio, B2400);
  tio.c_cflag |= CSTOPB;
  ASSERT_EQ(tcsetattr(pty.probe(), TCSANOW, &tio), 0);
  int16_t port = OpenComm("COM1:", 2, 512);
  ASSERT_GE(port, 0);
  DCB dcb;
  EXPECT_EQ(BuildCommDCB("COM1:,,,,", &dcb), 0);
  EXPECT_EQ(dcb.BaudRate, 2400);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  EXPECT_EQ(dcb.Id, 0);
  EXPECT_EQ(BuildCommDCB("COM1:96,N,8", &dcb), 0);
  EXPECT_EQ(dcb.BaudRate, 9600);
  EXPECT_EQ(dcb.StopBits, TWOSTOPBITS);
  CloseComm(port);
}

}  // namespace
