// Test fixture: a real print server, cupsd as a child of the test with a
// configuration of its own in a private directory, listening on a free
// loopback port, with raw queues whose devices the test chooses.
//
//   pagelark::test::PrintServer server;
//   if (!server.Running()) GTEST_SKIP() << server.Failure();
//   ASSERT_TRUE(server.AddRawQueue("ps", printer.Address()));  // socket://...
//   ... [targets] LPT1:=server.QueueUri("ps") ...
//
// The server is stopped and its directory removed with the fixture.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pagelark::test {

class PrintServer {
 public:
  PrintServer();
  // A server whose Basic logins take this one user and password (through
  // PAM, in a mount namespace of the server's own: needs root).
  PrintServer(const std::string &user, const std::string &password);
  ~PrintServer();
  PrintServer(const PrintServer &) = delete;
  PrintServer &operator=(const PrintServer &) = delete;

  // False when cupsd could not be started; Failure() then says why.
  bool Running() const { return pid_ > 0; }
  const std::string &Failure() const { return failure_; }
  // "127.0.0.1:PORT", as CUPS_SERVER or lpadmin -h name the server.
  const std::string &Address() const { return address_; }
  // ipp://127.0.0.1:PORT/printers/QUEUE
  std::string QueueUri(const std::string &queue) const;

  // Adds a raw queue (no filters) that accepts jobs and sends them to device.
  bool AddRawQueue(const std::string &queue, const std::string &device);
  // Makes the queue take jobs only from users who log in with a password.
  bool RequireAuthentication(const std::string &queue);
  // Makes the queue refuse new jobs, as cupsreject does, with the reason.
  bool RejectJobs(const std::string &queue, const std::string &reason = "");
  // Stops the queue, as cupsdisable does, with the reason.
  bool StopQueue(const std::string &queue, const std::string &reason);
  // Cancels every job of the queue, as cancel -a does.
  bool CancelJobs(const std::string &queue);

  // A job as the server lists it.
  struct Job {
    int id = 0;
    std::string name;
    std::string user;
    std::string state;  // pending, held, processing, stopped, canceled, aborted, completed
  };
  // Every job of the queue the server knows, finished ones included, oldest
  // first.
  std::vector<Job> Jobs(const std::string &queue) const;
  // Starts the server again on its port with a new certificate of its own.
  bool RenewCertificate();
  // Makes a certificate authority of the test's own and starts the server
  // again on its port with a certificate for 127.0.0.1 that it signed.
  // Returns the authority's PEM file, "" when it could not be made.
  std::string UseOwnAuthority();
  // Stops the server (it takes no more data) or lets it go on.
  void Pause(bool paused);
  // The server's log, for failure messages.
  std::string Log() const;

 private:
  void Launch();
  bool Start(int port);
  bool Stop();
  bool Run(const std::vector<std::string> &command) const;

  TempDir dir_;
  std::string address_;
  std::string failure_;
  std::string pamFile_;  // the PAM service the server's logins go through
  pid_t pid_ = -1;
  bool paused_ = false;
};

}  // namespace pagelark::test
