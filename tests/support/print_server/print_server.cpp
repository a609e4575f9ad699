/*
 * Runs a private cupsd for a test and drives it. Both constructors end in Launch, which tries free
 * ports until Start has written the configuration, spawned the server and seen it accept a
 * connection; only then is pid_ set, which is what Running reports. The queue methods run the CUPS
 * command-line tools through Run, while Jobs asks the server over IPP itself. The certificate
 * methods stop the server and start it again on the port kept in address_, so queue URIs stay
 * valid.
 */
#include "support/print_server/print_server.h"

#include <arpa/inet.h>
#include <cups/cups.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "support/comm/loopback.h"

extern char **environ;

namespace pagelark::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kStartTimeout = std::chrono::seconds(15);
constexpr auto kStopTimeout = std::chrono::seconds(10);
// The pause between two looks at a child or a port, in AwaitExit and Start.
constexpr int kRetrySliceMs = 20;
// A port found free may be taken before cupsd binds it: another is tried.
constexpr int kPortAttempts = 3;
// Bound of each command run against the server, in seconds.
constexpr const char *kCommandTimeout = "30";
// The server's name, which names its certificate's files in ssl/.
constexpr const char *kServerName = "pagelark-test";

// Tells whether anything listens on the loopback port. The connection is closed at once and
// carries no data.
bool Accepts(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  bool connected = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return connected;
}

// A poll on no descriptors just waits. A signal may end it early, which the calling loops allow
// for as they check the clock themselves.
void Sleep(int ms) {
  poll(nullptr, 0, ms);
}

// Starts command in dir with its output appended to dir/log; -1 when it
// cannot start. Whatever it writes by a relative path stays in dir.
pid_t Spawn(const std::vector<std::string> &command, const std::string &dir,
            const std::string &log) {
  std::vector<char *> argv;
  argv.reserve(command.size() + 1);
  for (const std::string &each : command) argv.push_back(const_cast<char *>(each.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The actions run in the order they are added. The directory changes first, so dir must be
  // absolute for the log path below to be found.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::string path = dir + "/" + log;
  // Appending lets the commands of one server share a log, and keeps the output of earlier start
  // attempts.
  posix_spawn_file_actions_addopen(&actions, 1, path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Standard error becomes a copy of standard output, so this has to follow the opening of the
  // log.
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  // The call returns an error number on failure and leaves pid unspecified, hence the reset.
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child to end, for at most timeout; true when it did.
bool AwaitExit(pid_t pid, Clock::duration timeout, int *status) {
  auto deadline = Clock::now() + timeout;
  for (;;) {
    // The child is looked at before the clock, so one that ended during the last pause still
    // counts. Success also reaps it: its pid must not be waited for again.
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    if (Clock::now() >= deadline) return false;
    Sleep(kRetrySliceMs);
  }
}

}  // namespace

PrintServer::PrintServer() {
  Launch();
}

PrintServer::PrintServer(const std::string &user, const std::string &password) {
  // pam_exec puts the user in PAM_USER and, with expose_authtok, the password on standard input
  // with a closing zero byte, which tr removes before the comparison. Both values stand in single
  // quotes in the script, so they may not hold one themselves.
  dir_.Write("check-login", "#!/bin/sh\n[ \"$PAM_USER\" = '" + user +
                                "' ] && [ \"$(tr -d '\\000')\" = '" + password + "' ]\n");
  chmod(dir_.Join("check-login").c_str(), 0755);
  dir_.Write("pam-cups", "auth required pam_exec.so expose_authtok quiet " +
                             dir_.Join("check-login") +
                             "\naccount required pam_permit.so\nsession required pam_permit.so\n");
  // Set before Launch, because Start decides by it whether to put the server into a mount
  // namespace.
  pamFile_ = dir_.Join("pam-cups");
  Launch();
}

void PrintServer::Launch() {
  if (access("/usr/sbin/cupsd", X_OK) != 0) {
    failure_ = "cupsd is not installed (tools/install-deps test installs cups-daemon)";
    return;
  }
  // The server's filters and backends run as its own user: they must reach
  // the spool below this directory.
  chmod(dir_.Path().c_str(), 0755);
  // Each attempt asks for a new port. Start leaves pid_ alone when it fails, so the loop ends at
  // the first success or after kPortAttempts.
  for (int attempt = 0; attempt < kPortAttempts && !Running(); ++attempt) {
    if (!Start(FreeLoopbackPort())) failure_ = "cupsd did not start: " + Log();
  }
  // Drops the message of an earlier attempt when a later one succeeded.
  if (Running()) failure_.clear();
}

bool PrintServer::RenewCertificate() {
  if (!Stop()) return false;
  // Removed only while the server is down. Start creates the directory again, empty, and cupsd
  // makes itself a new certificate.
  std::filesystem::remove_all(dir_.Join("ssl"));
  return Start(std::stoi(address_.substr(address_.rfind(':') + 1)));
}

std::string PrintServer::UseOwnAuthority() {
  const std::string authority = dir_.Join("authority.pem");
  const std::string key = dir_.Join("authority.key");
  // The key and certificate take the name given as ServerName in cupsd.conf, under which cupsd
  // looks for them.
  const std::string ssl = dir_.Join("ssl/") + kServerName;
  // The server's certificate names the address the tests connect to, and
  // serves a TLS server alone.
  bool made = Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                   "-subj", "/CN=Pagelark test authority", "-keyout", key, "-out", authority}) &&
              Stop() && Run({"openssl",  "req",
                             "-x509",    "-newkey",
                             "rsa:2048", "-nodes",
                             "-days",    "2",
                             "-subj",    "/CN=127.0.0.1",
                             "-CA",      authority,
                             "-CAkey",   key,
                             "-addext",  "subjectAltName=IP:127.0.0.1",
                             "-addext",  "extendedKeyUsage=serverAuth",
                             "-addext",  "basicConstraints=critical,CA:FALSE",
                             "-keyout",  ssl + ".key",
                             "-out",     ssl + ".crt"}) &&
              Start(std::stoi(address_.substr(address_.rfind(':') + 1)));
  // The steps above stop at the first failure. If the authority cannot be made, the old server
  // keeps running; if a step after Stop fails, the server stays down and Running() is false.
  return made ? authority : "";
}

// Asks the server to end and forgets it once it has. Needs a running server that is not paused. On
// a timeout pid_ is kept and nothing is killed by force, which leaves that to the destructor.
bool PrintServer::Stop() {
  kill(pid_, SIGTERM);
  int status;
  if (!AwaitExit(pid_, kStopTimeout, &status)) return false;
  pid_ = -1;
  return true;
}

PrintServer::~PrintServer() {
  if (!Running()) return;
  // A stopped process does not act on SIGTERM until it continues; without this the wait would run
  // to its full timeout.
  if (paused_) kill(pid_, SIGCONT);
  kill(pid_, SIGTERM);
  int status;
  if (!AwaitExit(pid_, kStopTimeout, &status)) {
    // SIGKILL cannot be caught, so the wait below needs no time limit. The child is gone before
    // dir_, destroyed after this body, removes its files.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
  }
}

bool PrintServer::Start(int port) {
  const std::string root = dir_.Path();
  // Directories that exist are left as they are, so a restart keeps what the server has stored
  // there.
  for (const char *sub : {"spool", "tmp", "cache", "state", "log", "ssl"})
    std::filesystem::create_directories(root + "/" + sub);
  address_ = "127.0.0.1:" + std::to_string(port);
  // The default policy asks for no login, which lets lpadmin and the other tools work unprompted.
  // The authenticated policy wants a valid user for creating, sending and validating jobs, but
  // leaves other operations open; RequireAuthentication gives it to a queue.
  dir_.Write(
      "cupsd.conf",
      "Listen " + address_ + "\nServerName " + kServerName +
          "\n"
          "Browsing Off\n"
          "WebInterface No\n"
          "DefaultAuthType Basic\n"
          "LogLevel info\n"
          "<Location />\n  Order allow,deny\n  Allow from all\n</Location>\n"
          "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
          "<Policy authenticated>\n  <Limit Create-Job Print-Job Send-Document Validate-Job>\n"
          "    AuthType Basic\n    Require valid-user\n  </Limit>\n"
          "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // Each path lies below the private directory, which keeps this server apart from the system's
  // own.
  dir_.Write("cups-files.conf",
             "ServerRoot " + root + "\nRequestRoot " + root + "/spool\nTempDir " + root +
                 "/tmp\nCacheDir " + root + "/cache\nStateDir " + root + "/state\nAccessLog " +
                 root + "/log/access_log\nErrorLog " + root + "/log/error_log\nPageLog " + root +
                 "/log/page_log\nPrintcap " + root + "/printcap\n");
  // With -f cupsd stays in the foreground, so the spawned pid is the server's and can be signalled
  // and waited for.
  std::vector<std::string> cupsd = {"/usr/sbin/cupsd",    "-f", "-c",
                                    root + "/cupsd.conf", "-s", root + "/cups-files.conf"};
  if (!pamFile_.empty()) {
    // The server's own PAM service stands over the system's in a mount
    // namespace that only the server sees.
    cupsd = {"unshare",
             "-m",
             "--propagation",
             "private",
             "sh",
             "-c",
             "mount --bind \"$0\" /etc/pam.d/cups && exec \"$@\"",
             pamFile_};
    // These words follow pamFile_, which sh takes as $0, and so become "$@". Both unshare and the
    // shell replace themselves by exec, so the pid ends up as cupsd's here too.
    cupsd.insert(cupsd.end(), {"/usr/sbin/cupsd", "-f", "-c", root + "/cupsd.conf", "-s",
                               root + "/cups-files.conf"});
  }
  pid_t pid = Spawn(cupsd, root, "log/cupsd.out");
  if (pid < 0) return false;
  auto deadline = Clock::now() + kStartTimeout;
  int status;
  while (!Accepts(port)) {
    // A server that dies early, for example because its port was taken, is noticed here without
    // waiting for the deadline.
    if (waitpid(pid, &status, WNOHANG) == pid) return false;
    if (Clock::now() >= deadline) {
      // A server that is too slow is killed and reaped, so that none lingers beside the next
      // attempt.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return false;
    }
    Sleep(kRetrySliceMs);
  }
  // Set only now, so a server that is Running() already takes connections.
  pid_ = pid;
  return true;
}

std::string PrintServer::QueueUri(const std::string &queue) const {
  return "ipp://" + address_ + "/printers/" + queue;
}

// Runs a command and tells whether it exited with 0. The timeout program bounds it and ends with a
// status other than 0 when time runs out, so the plain waitpid does not hang on a stuck command.
// The output goes to log/commands, which Log() includes.
bool PrintServer::Run(const std::vector<std::string> &command) const {
  std::vector<std::string> bounded = {"timeout", kCommandTimeout};
  bounded.insert(bounded.end(), command.begin(), command.end());
  pid_t pid = Spawn(bounded, dir_.Path(), "log/commands");
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

bool PrintServer::AddRawQueue(const std::string &queue, const std::string &device) {
  // Raw queues are deprecated in CUPS 2.4 but still work; lpadmin warns.
  return Run({"lpadmin", "-h", address_, "-p", queue, "-E", "-v", device, "-m", "raw"});
}

bool PrintServer::RequireAuthentication(const std::string &queue) {
  // The policy is the one that Start writes into cupsd.conf.
  return Run({"lpadmin", "-h", address_, "-p", queue, "-o", "printer-op-policy=authenticated"});
}

bool PrintServer::RejectJobs(const std::string &queue, const std::string &reason) {
  // Without a reason the -r option is left out, rather than given an empty word.
  if (reason.empty()) return Run({"cupsreject", "-h", address_, queue});
  return Run({"cupsreject", "-h", address_, "-r", reason, queue});
}

bool PrintServer::StopQueue(const std::string &queue, const std::string &reason) {
  return Run({"cupsdisable", "-h", address_, "-r", reason, queue});
}

bool PrintServer::CancelJobs(const std::string &queue) {
  return Run({"cancel", "-h", address_, "-a", queue});
}

std::vector<PrintServer::Job> PrintServer::Jobs(const std::string &queue) const {
  std::vector<Job> jobs;
  size_t colon = address_.rfind(':');
  http_t *http =
      httpConnect2(address_.substr(0, colon).c_str(), std::stoi(address_.substr(colon + 1)),
                   nullptr, AF_INET, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  // A failed connection looks like a queue without jobs.
  if (!http) return jobs;
  static const char *const wanted[] = {"job-id", "job-name", "job-originating-user-name",
                                       "job-state"};
  ipp_t *request = ippNewRequest(IPP_OP_GET_JOBS);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
               QueueUri(queue).c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  // Without this the server lists only jobs that are not completed.
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                sizeof wanted / sizeof *wanted, nullptr, wanted);
  // cupsDoRequest frees the request, so only the response is deleted below. A null response has no
  // attributes and yields an empty list.
  ipp_t *response = cupsDoRequest(http, request, "/");
  Job job;
  // The response is one flat list in which a nameless attribute separates the groups. The
  // operation attributes come first and hold no job-id, so they add no job.
  for (ipp_attribute_t *a = ippFirstAttribute(response); a; a = ippNextAttribute(response)) {
    const char *name = ippGetName(a);
    if (!name) {
      // An id of 0 marks a group that described no job.
      if (job.id) jobs.push_back(job);
      job = Job{};
      continue;
    }
    std::string attribute = name;
    if (attribute == "job-id") job.id = ippGetInteger(a, 0);
    if (attribute == "job-name") job.name = ippGetString(a, 0, nullptr);
    if (attribute == "job-originating-user-name") job.user = ippGetString(a, 0, nullptr);
    if (attribute == "job-state") job.state = ippEnumString("job-state", ippGetInteger(a, 0));
  }
  if (job.id) jobs.push_back(job);
  ippDelete(response);
  httpClose(http);
  // Job ids grow as jobs are created, so sorting by id puts the oldest first.
  std::sort(jobs.begin(), jobs.end(), [](const Job &a, const Job &b) { return a.id < b.id; });
  return jobs;
}

void PrintServer::Pause(bool paused) {
  // SIGSTOP freezes the process whatever it is doing. The kernel may still complete connections to
  // its listening socket, but nothing reads from them.
  kill(pid_, paused ? SIGSTOP : SIGCONT);
  // Remembered for the destructor, which must wake a paused server before ending it.
  paused_ = paused;
}

std::string PrintServer::Log() const {
  // Joins the output of cupsd itself, its error log and the output of the commands from Run, in
  // that order and not by time.
  return ReadFile(dir_.Join("log/cupsd.out")) + ReadFile(dir_.Join("log/error_log")) +
         ReadFile(dir_.Join("log/commands"));
}

}  // namespace pagelark::test
