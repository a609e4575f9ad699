// Socket and file targets: a raw TCP printer on loopback, its back channel,
// a port that cannot connect, and print-to-file writing the file anew.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <thread>

#include "comm_fixture.h"

namespace {

using pagelark::test::ReadFile;

// A one-connection printer on a free loopback port: it sends a greeting,
// then reads the job until the end of the stream and closes.
class SocketPrinter {
 public:
  explicit SocketPrinter(std::string greeting = "") : greeting_(std::move(greeting)) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(listener_, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
        listen(listener_, 1) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
      return;
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~SocketPrinter() {
    shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    close(listener_);
  }

  int port() const { return port_; }
  // What the printer received, once the job's stream has ended.
  std::string Job() {
    if (thread_.joinable()) thread_.join();
    return received_;
  }

 private:
  void Serve() {
    pollfd entry{listener_, POLLIN, 0};
    if (poll(&entry, 1, 10000) <= 0) return;
    int fd = accept(listener_, nullptr, nullptr);
    if (fd < 0) return;
    if (!greeting_.empty()) send(fd, greeting_.data(), greeting_.size(), MSG_NOSIGNAL);
    char buffer[4096];
    for (;;) {
      pollfd data{fd, POLLIN, 0};
      if (poll(&data, 1, 10000) <= 0) break;
      ssize_t n = read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      received_.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
  }

  std::string greeting_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::string received_;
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

TEST(FileTarget, InADirectoryThatIsMissingDoesNotOpen) {
  pagelark::test::TempDir dir;
  UseTargets("LPT1:=file:" + dir.Join("missing/printer.prn") + "\nLPT2:=relative/path\n");
  EXPECT_EQ(OpenComm("LPT1:", 2, 512), IE_HARDWARE);
  EXPECT_LT(OpenComm("LPT2:", 2, 512), 0);
}

}  // namespace
