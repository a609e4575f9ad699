// A print server's queue as a port. The open reads the queue's state (a
// stopped or rejecting queue is refused with the administrator's reason)
// and whether the server takes the user; each document then becomes a job
// of its own, created when its first byte is written, sent through libcups
// by the port's own thread so that no network wait blocks the caller, and
// followed after its last byte until the server says how it ended. Bytes
// written outside a document go at the head of the next one's job.
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "cups_api.h"
#include "fingerprint_file.h"
#include "ipp_answers.h"
#include "platform/loop.h"
#include "port.h"
#include "tls_trust.h"

namespace platform::comm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A blocked libcups call asks this often whether it is to go on waiting.
constexpr double kWaitSliceSeconds = 0.1;
// A name lookup is not bounded by libcups: the open waits this much longer
// than its own time-out before it gives the server up.
constexpr int kLookupGraceMs = 2000;
// The port's queue takes runs of this size at least, whatever the caller
// asked for: the thread hands the server what is queued in one chunk.
constexpr size_t kLeastQueue = 64 * 1024;
// A followed job is asked for its state first after this long, then at
// twice the interval up to the longest.
constexpr int kFirstLookMs = 20;
constexpr int kLongestLookMs = 1000;
// How often the program is asked for a password in one open.
constexpr int kPasswordAsks = 3;
constexpr const char *kRawFormat = "application/vnd.cups-raw";

COMMPASSWORDPROC passwordProc;
// Where the fingerprints of the certificates trusted on first use are kept;
// empty: none is kept, and every certificate is taken.
std::mutex knownMutex;
std::string knownServers;

enum class Phase { Opening, Open, Refused, Ended };
// A document: none open; bytes being written; its end asked for; the
// thread has said how its job ended.
enum class Doc { None, Writing, Ending, Done };

// What the caller's side and the port's thread share. The thread holds it
// too, so that a thread left behind in a name lookup finds it still there.
struct Job {
  ~Job() {
    explicit_bzero(password.data(), password.size());
    explicit_bzero(queue.password.data(), queue.password.size());
  }

  std::mutex mutex;
  std::condition_variable changed;
  PrintQueue queue;
  std::string portKey;  // the name of a job that no document named
  const CupsCalls *cups = nullptr;

  // The document's bytes: a ring the program fills and the thread empties.
  std::vector<BYTE> ring;
  size_t head = 0;
  size_t size = 0;
  size_t inFlight = 0;  // bytes the thread is handing to the server now
  size_t wakeLevel = 0;
  bool threadWaits = false;  // the thread sleeps until bytes come
  std::vector<BYTE> held;    // written outside a document
  int errors = 0;
  Clock::time_point lastProgress = Clock::now();
  bool stallReported = false;  // a stall was told and nothing moved since

  Phase phase = Phase::Opening;
  int openError = 0;
  std::string reason;

  // The password exchange between the thread and the program's thread.
  std::string user;
  std::string password;
  bool passwordWanted = false;
  int passwordAsks = 0;
  bool passwordTried = false;
  bool passwordAccepted = false;

  Doc doc = Doc::None;
  bool docStarted = false;  // a byte was written inside the document
  bool docFailed = false;   // its bytes cannot reach the server any more
  bool cancelDoc = false;
  std::string docName;
  int jobId = 0;
  int docResult = 0;
  std::string docText;
  // When the job's or the printer's state last changed, or bytes moved;
  // and the states the thread saw last.
  Clock::time_point lastChange = Clock::now();
  std::string seen;

  bool closing = false;
  int fd = -1;  // the connection's socket while the thread sends
  std::atomic<bool> abort{false};
  std::atomic<bool> stopRequest{false};  // the current request is to give up
  // The open gives up at this time; afterwards only abort stops a wait.
  std::atomic<Clock::rep> openDeadline{0};
};

// Asked by libcups whenever a wait has lasted a slice: non-zero to go on.
int GoOn(http_t *, void *data) {
  Job &job = *static_cast<Job *>(data);
  if (job.abort || job.stopRequest) return 0;
  Clock::rep deadline = job.openDeadline;
  return deadline == 0 || Clock::now().time_since_epoch().count() < deadline;
}

std::string ServerName(const PrintQueue &queue, const CupsCalls &cups) {
  if (queue.defaultServer) return cups.cupsServer();
  std::string host =
      queue.host.find(':') != std::string::npos ? "[" + queue.host + "]" : queue.host;
  return host + ":" + std::to_string(queue.port);
}

// The queue's name, the last part of its path.
std::string QueueName(const PrintQueue &queue) {
  return queue.resource.substr(queue.resource.rfind('/') + 1);
}

// Asked by libcups on the port's thread when the server wants a password:
// the URL's, one accepted before, or the one the program's thread is asked
// for. Null gives up.
const char *AskPassword(const char *, http_t *, const char *, const char *, void *data) {
  Job &job = *static_cast<Job *>(data);
  std::unique_lock<std::mutex> lock(job.mutex);
  if (job.passwordAccepted || (!job.passwordTried && !job.password.empty())) {
    job.passwordTried = true;
    return job.password.c_str();
  }
  // Only the open has the program's thread waiting to answer, and it is
  // asked a bounded number of times.
  if (job.phase != Phase::Opening || !passwordProc || job.passwordAsks >= kPasswordAsks)
    return nullptr;
  ++job.passwordAsks;
  job.passwordWanted = true;
  job.changed.notify_all();
  platform::WakeWaiter();
  job.changed.wait(lock, [&job] { return !job.passwordWanted || job.abort; });
  if (job.abort || job.password.empty()) return nullptr;
  job.passwordTried = true;
  job.cups->cupsSetUser(job.user.c_str());
  return job.password.c_str();
}

// The request's target and user, as every request of the job names them.
ipp_t *NewRequest(const Job &job, ipp_op_t operation) {
  const CupsCalls &cups = *job.cups;
  ipp_t *request = cups.ippNewRequest(operation);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr,
                    job.queue.uri.c_str());
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                    job.user.c_str());
  return request;
}

bool Failed(const CupsCalls &cups) {
  return cups.cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

bool AuthenticationFailed(const CupsCalls &cups) {
  ipp_status_t status = cups.cupsLastError();
  return status == IPP_STATUS_ERROR_NOT_AUTHORIZED || status == IPP_STATUS_ERROR_FORBIDDEN ||
         status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED;
}

// Why a request failed: libcups says nothing useful of a wait that its
// time-out ended, nor of a refused password.
std::string RefusalOf(const Job &job) {
  const CupsCalls &cups = *job.cups;
  if (job.openDeadline != 0 && Clock::now().time_since_epoch().count() >= job.openDeadline) {
    return "The print server " + ServerName(job.queue, cups) + " did not answer in time.";
  }
  if (AuthenticationFailed(cups)) {
    if (!job.passwordTried)
      return "The print server wants a password for the user " + job.user + ", and none was given.";
    return "The print server refused the user " + job.user;
  }
  return cups.cupsLastErrorString();
}

http_t *Connect(const Job &job, int timeoutMs) {
  const CupsCalls &cups = *job.cups;
  const PrintQueue &queue = job.queue;
  std::string host = queue.defaultServer ? cups.cupsServer() : queue.host;
  int port = queue.defaultServer ? cups.ippPort() : queue.port;
  http_encryption_t encryption = queue.defaultServer ? cups.cupsEncryption()
                                 : queue.encrypted   ? HTTP_ENCRYPTION_ALWAYS
                                                     : HTTP_ENCRYPTION_IF_REQUESTED;
  http_t *http = cups.httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1,
                                   std::max(timeoutMs, 1), nullptr);
  if (http) cups.httpSetTimeout(http, kWaitSliceSeconds, GoOn, const_cast<Job *>(&job));
  return http;
}

// Sends the request asking for the attributes wanted: the response, or
// null when the request failed.
ipp_t *Query(const Job &job, http_t *http, ipp_t *request, const char *const *wanted, int count) {
  const CupsCalls &cups = *job.cups;
  cups.ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", count,
                     nullptr, wanted);
  ipp_t *response = cups.cupsDoRequest(http, request, job.queue.resource.c_str());
  if (!Failed(cups)) return response;
  cups.ippDelete(response);
  return nullptr;
}

// Reads the queue's state and asks whether it would take a job from the
// user: 0, IE_REFUSED for a queue that is stopped or rejects jobs, or
// IE_HARDWARE; *reason says why.
int CheckQueue(Job &job, http_t *http, std::string *reason) {
  const CupsCalls &cups = *job.cups;
  static const char *const wanted[] = {"printer-state", "printer-state-message",
                                       "printer-state-reasons", "printer-is-accepting-jobs"};
  ipp_t *response = Query(job, http, NewRequest(job, IPP_OP_GET_PRINTER_ATTRIBUTES), wanted,
                          sizeof wanted / sizeof *wanted);
  if (!response) {
    *reason = RefusalOf(job);
    return IE_HARDWARE;
  }
  std::string refusal =
      QueueRefusal(cups, response, QueueName(job.queue), ServerName(job.queue, cups));
  cups.ippDelete(response);
  if (!refusal.empty()) {
    *reason = refusal;
    return IE_REFUSED;
  }
  // A server that wants a password asks for it here, before any job.
  ipp_t *request = NewRequest(job, IPP_OP_VALIDATE_JOB);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                    kRawFormat);
  cups.ippDelete(cups.cupsDoRequest(http, request, job.queue.resource.c_str()));
  std::lock_guard<std::mutex> lock(job.mutex);
  if (Failed(cups)) {
    *reason = RefusalOf(job);
    return IE_HARDWARE;
  }
  if (job.passwordTried) job.passwordAccepted = true;
  return 0;
}

// The SHA-256 fingerprint of the server's certificate, in hexadecimal;
// empty when the connection shows none.
std::string Fingerprint(const CupsCalls &cups, http_t *http) {
  cups_array_t *credentials = nullptr;
  if (cups.httpCopyCredentials(http, &credentials) != 0 || !credentials) return "";
  auto *certificate = static_cast<http_credential_t *>(cups.cupsArrayFirst(credentials));
  unsigned char hash[32];
  std::string hex;
  if (certificate && cups.cupsHashData("sha2-256", certificate->data, certificate->datalen, hash,
                                       sizeof hash) == sizeof hash) {
    static const char digits[] = "0123456789ABCDEF";
    for (unsigned char byte : hash) {
      hex += digits[byte >> 4];
      hex += digits[byte & 15];
    }
  }
  cups.httpFreeCredentials(credentials);
  return hex;
}

// An encrypted connection's certificate: one the system trusts for the host
// passes as it is; any other is trusted on first use, its fingerprint kept,
// and one that differs from the fingerprint kept is refused.
// 0, or IE_HARDWARE with *reason saying both and how to take the new one.
int CheckCertificate(const Job &job, http_t *http, std::string *reason) {
  std::string path;
  {
    std::lock_guard<std::mutex> lock(knownMutex);
    path = knownServers;
  }
  if (path.empty()) return 0;
  const CupsCalls &cups = *job.cups;
  if (IsTrustedServer(cups, http, job.queue.host)) return 0;
  std::string server = ServerName(job.queue, cups);
  std::string seen = Fingerprint(cups, http);
  if (seen.empty()) {
    *reason = "The print server " + server + " shows no certificate.";
    return IE_HARDWARE;
  }
  std::lock_guard<std::mutex> lock(knownMutex);
  std::string known = KnownFingerprint(path, server);
  if (known.empty()) {
    KeepFingerprint(path, server, seen);
    return 0;
  }
  if (known == seen) return 0;
  *reason = "The certificate of the print server " + server + " has changed: SHA-256 " + known +
            " before, " + seen + " now. To accept the new one, remove the line of " + server +
            " from " + path;
  return IE_HARDWARE;
}

// Connects and checks the queue: 0, or a negative IE_ value with *reason.
int OpenQueue(Job &job, http_t **http, std::string *reason) {
  const CupsCalls &cups = *job.cups;
  Clock::time_point deadline{Clock::duration(job.openDeadline.load())};
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  *http = Connect(job, static_cast<int>(left));
  if (!*http) {
    *reason = "The print server " + ServerName(job.queue, cups) +
              " cannot be reached: " + cups.cupsLastErrorString();
    return IE_HARDWARE;
  }
  if (job.queue.encrypted) {
    int checked = CheckCertificate(job, *http, reason);
    if (checked < 0) return checked;
  }
  return CheckQueue(job, *http, reason);
}

// Says how the document's job ended, wakes the program's thread.
void EndDocument(Job &job, int result, const std::string &text) {
  std::lock_guard<std::mutex> lock(job.mutex);
  job.doc = Doc::Done;
  job.docResult = result;
  job.docText = PrintableText(text);
  job.size = 0;
  job.changed.notify_all();
  platform::WakeWaiter();
}

std::string JobName(const Job &job) {
  return QueueName(job.queue) + "-" + std::to_string(job.jobId);
}

// Hands the queued bytes to the server until the document ends. False when
// the connection failed or the document was cancelled.
bool SendQueued(Job &job, http_t *http) {
  const CupsCalls &cups = *job.cups;
  std::vector<char> chunk(job.ring.size());
  for (;;) {
    size_t n;
    {
      std::unique_lock<std::mutex> lock(job.mutex);
      job.threadWaits = true;
      job.changed.wait(lock, [&job] {
        return job.size > 0 || job.doc != Doc::Writing || job.cancelDoc || job.abort;
      });
      job.threadWaits = false;
      if (job.cancelDoc || job.abort) return false;
      if (job.size == 0) return true;
      n = job.size;
      size_t first = std::min(n, job.ring.size() - job.head);
      std::copy_n(job.ring.begin() + static_cast<long>(job.head), first, chunk.begin());
      std::copy_n(job.ring.begin(), n - first, chunk.begin() + static_cast<long>(first));
      job.inFlight = n;
      job.fd = cups.httpGetFd(http);
    }
    // Flushing puts the bytes on the connection at once, so that what counts
    // as taken has left the port.
    bool sent = cups.cupsWriteRequestData(http, chunk.data(), n) == HTTP_STATUS_CONTINUE &&
                cups.httpFlushWrite(http) >= 0;
    std::lock_guard<std::mutex> lock(job.mutex);
    job.fd = -1;
    job.inFlight = 0;
    if (!sent) {
      job.docFailed = true;
      job.size = 0;
      job.errors |= CE_IOE;
      platform::WakeWaiter();
      return false;
    }
    size_t before = job.size;
    size_t taken = std::min(job.size, n);  // a flush may have shrunk the queue
    job.head = (job.head + taken) % job.ring.size();
    job.size -= taken;
    job.lastProgress = job.lastChange = Clock::now();
    job.stallReported = false;
    // Waits built on the message queue wake when the queue falls to its
    // wake level or empties.
    if (job.size == 0 || (before > job.wakeLevel && job.size <= job.wakeLevel)) {
      platform::WakeWaiter();
    }
  }
}

// The state of the job as the server tells it: true once it has ended, with
// *result and *text saying how. A change of state is a sign of life.
bool LookAtJob(Job &job, http_t *http, int *result, std::string *text) {
  const CupsCalls &cups = *job.cups;
  static const char *const wanted[] = {"job-state", "job-state-reasons", "job-state-message",
                                       "job-printer-state-message", "job-printer-state-reasons"};
  ipp_t *request = NewRequest(job, IPP_OP_GET_JOB_ATTRIBUTES);
  cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
  ipp_t *response = Query(job, http, request, wanted, sizeof wanted / sizeof *wanted);
  if (!response) return false;
  JOBANSWER answer = ReadJobAnswer(cups, response, JobName(job));
  cups.ippDelete(response);
  if (answer.seen != job.seen) {
    job.seen = answer.seen;
    std::lock_guard<std::mutex> lock(job.mutex);
    job.lastChange = Clock::now();
  }
  if (!answer.ended) return false;
  *result = answer.result;
  *text = answer.text;
  return true;
}

// Asks the job's state until it ends, the document is cancelled or the
// connection fails.
bool FollowJob(Job &job, http_t *http, int *result, std::string *text) {
  int waitMs = kFirstLookMs;
  for (;;) {
    if (LookAtJob(job, http, result, text)) return true;
    std::unique_lock<std::mutex> lock(job.mutex);
    if (job.cancelDoc || job.abort || Failed(*job.cups)) return false;
    job.changed.wait_for(lock, milliseconds(waitMs), [&job] { return job.cancelDoc || job.abort; });
    if (job.cancelDoc || job.abort) return false;
    waitMs = std::min(waitMs * 2, kLongestLookMs);
  }
}

void CancelJob(Job &job, http_t *http) {
  const CupsCalls &cups = *job.cups;
  ipp_t *request = NewRequest(job, IPP_OP_CANCEL_JOB);
  cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.jobId);
  cups.ippDelete(cups.cupsDoRequest(http, request, job.queue.resource.c_str()));
}

// After the connection failed or the program gave the job up: a new
// connection cancels the job (the program's wish) or asks how it ended.
void SettleJob(Job &job, http_t **http, int timeoutMs) {
  const CupsCalls &cups = *job.cups;
  std::string server = ServerName(job.queue, cups);
  bool cancel;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    cancel = job.cancelDoc;
  }
  job.stopRequest = false;
  if (*http) cups.httpClose(*http);
  *http = Connect(job, timeoutMs);
  int result = IE_HARDWARE;
  std::string text;
  if (!*http) {
    text = "The print server " + server +
           " closed the connection and cannot be reached: " + cups.cupsLastErrorString();
  } else if (cancel) {
    CancelJob(job, *http);
    text = "The job " + JobName(job) + " was canceled on the print server.";
  } else if (!LookAtJob(job, *http, &result, &text) || result > 0) {
    // A job that the server still holds, or says completed, lost the bytes
    // that did not reach it: it is cancelled rather than printed cut.
    CancelJob(job, *http);
    result = IE_HARDWARE;
    text = "The print server " + server + " closed the connection during the job " + JobName(job) +
           "; the job was canceled.";
  }
  EndDocument(job, result, text);
}

// One document: its job is created, its bytes sent and the job followed to
// its end.
void ServeDocument(Job &job, http_t **http, const Timeouts &timeouts) {
  const CupsCalls &cups = *job.cups;
  std::string name;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    name = job.docName.empty() ? job.portKey : job.docName;
  }
  if (!*http) *http = Connect(job, timeouts.deviceNotSelectedMs);
  if (!*http) {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.docFailed = true;
  }
  if (!*http) {
    EndDocument(job, IE_HARDWARE,
                "The print server " + ServerName(job.queue, cups) +
                    " cannot be reached: " + cups.cupsLastErrorString());
    return;
  }
  ipp_t *request = NewRequest(job, IPP_OP_CREATE_JOB);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, name.c_str());
  ipp_t *response = cups.cupsDoRequest(*http, request, job.queue.resource.c_str());
  int jobId = CreatedJobId(cups, response);
  cups.ippDelete(response);
  if (Failed(cups) || jobId <= 0) {
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      job.docFailed = true;
    }
    EndDocument(job, IE_HARDWARE, RefusalOf(job));
    return;
  }
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.jobId = jobId;
  }
  request = NewRequest(job, IPP_OP_SEND_DOCUMENT);
  cups.ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  cups.ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                    kRawFormat);
  cups.ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
  http_status_t status =
      cups.cupsSendRequest(*http, request, job.queue.resource.c_str(), CUPS_LENGTH_VARIABLE);
  cups.ippDelete(request);
  bool followed = false;
  int result = 0;
  std::string text;
  if (status == HTTP_STATUS_CONTINUE && SendQueued(job, *http)) {
    bool finished =
        cups.cupsFinishDocument(*http, job.queue.resource.c_str()) <= IPP_STATUS_OK_CONFLICTING;
    if (finished) {
      followed = FollowJob(job, *http, &result, &text);
    } else if (!job.cancelDoc && !job.abort) {
      // The server refused the document with words of its own.
      std::lock_guard<std::mutex> lock(job.mutex);
      job.docFailed = true;
    }
  }
  if (followed) {
    EndDocument(job, result, text);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.docFailed = true;
  }
  if (job.abort) {
    EndDocument(job, IE_HARDWARE, "The port was closed during the job " + JobName(job) + ".");
    return;
  }
  SettleJob(job, http, timeouts.deviceNotSelectedMs);
}

// The port's thread: the open, then each document, until the port closes.
// It takes its arguments by value: they are the thread's own.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Serve(std::shared_ptr<Job> job, Timeouts timeouts) {
  // A server that hangs up makes libcups's writes fail instead of ending the
  // process: the signal stays pending on this thread, which it dies with.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  const CupsCalls &cups = *job->cups;
  cups.cupsSetPasswordCB2(AskPassword, job.get());
  cups.cupsSetUser(job->user.c_str());
  http_t *http = nullptr;
  std::string reason;
  int error = OpenQueue(*job, &http, &reason);
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->openDeadline = 0;
    if (error < 0) {
      job->phase = Phase::Refused;
      job->openError = error;
      job->reason = PrintableText(reason);
    } else {
      job->phase = Phase::Open;
    }
  }
  job->changed.notify_all();
  platform::WakeWaiter();
  while (error == 0) {
    {
      std::unique_lock<std::mutex> lock(job->mutex);
      job->threadWaits = true;
      job->changed.wait(lock, [&job] {
        return (job->doc == Doc::Writing && job->size > 0) || job->doc == Doc::Ending ||
               job->closing || job->abort;
      });
      job->threadWaits = false;
      if (job->abort || (job->closing && job->doc != Doc::Writing && job->doc != Doc::Ending))
        break;
    }
    ServeDocument(*job, &http, timeouts);
  }
  if (http) cups.httpClose(http);
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->phase = Phase::Ended;
  }
  job->changed.notify_all();
  platform::WakeWaiter();
}

class PrintQueuePort final : public Port {
 public:
  PrintQueuePort(std::shared_ptr<Job> job, UINT outQueue, const Timeouts &timeouts, BYTE id)
      : job_(std::move(job)), timeouts_(timeouts) {
    DefaultState(id, &state_);
    job_->ring.resize(std::max<size_t>(outQueue, kLeastQueue));
    job_->wakeLevel = outQueue / 2;
    job_->openDeadline =
        (Clock::now() + milliseconds(timeouts.deviceNotSelectedMs)).time_since_epoch().count();
    thread_ = std::thread(Serve, job_, timeouts);
  }

  ~PrintQueuePort() override {
    if (thread_.joinable()) Close();
  }

  int AwaitOpen(std::string *reason);
  int Write(const BYTE *data, int count) override;
  int GetError(COMSTAT *status) override;
  int Flush(int queue) override;
  int Close() override;
  int SetState(const DCB &dcb) override {
    state_ = dcb;
    return 0;
  }
  void GetState(DCB *dcb) override { *dcb = state_; }
  // The port's thread sends what is queued as soon as it is written.
  void HandOn() override {}
  int DrainingMs() const override;
  int StartDoc(const std::string &name) override;
  int EndDoc(std::string *text) override;
  int AbortDoc() override;

 private:
  void AnswerPassword(std::unique_lock<std::mutex> *lock);
  void Abort();

  std::shared_ptr<Job> job_;
  Timeouts timeouts_;
  DCB state_{};
  std::thread thread_;
  bool lastTxFull_ = false;
  bool abandoned_ = false;  // the thread is left to end on its own
};

// Stops the thread's waits, and cuts its connection in case it is inside a
// write that does not ask. Called with the job locked.
void PrintQueuePort::Abort() {
  job_->abort = true;
  if (job_->fd >= 0) shutdown(job_->fd, SHUT_RDWR);
  job_->changed.notify_all();
}

// Asks the program for the password the server wants, with the job
// unlocked meanwhile: the program may show a box or prompt.
void PrintQueuePort::AnswerPassword(std::unique_lock<std::mutex> *lock) {
  Job &job = *job_;
  std::string server = ServerName(job.queue, *job.cups);
  char user[256];
  char password[256] = {};
  snprintf(user, sizeof user, "%s", job.user.c_str());
  BOOL refused = job.passwordTried;
  lock->unlock();
  BOOL given = passwordProc &&
               passwordProc(server.c_str(), user, sizeof user, password, sizeof password, refused);
  lock->lock();
  explicit_bzero(job.password.data(), job.password.size());
  job.password = given ? password : "";
  explicit_bzero(password, sizeof password);
  if (given && user[0]) job.user = user;
  job.passwordWanted = false;
  job.changed.notify_all();
}

// Waits for the thread's open in the platform's wait, dispatching messages
// and answering the server's wish for a password.
int PrintQueuePort::AwaitOpen(std::string *reason) {
  Job &job = *job_;
  auto step = [&job] {
    std::lock_guard<std::mutex> lock(job.mutex);
    return job.phase != Phase::Opening || job.passwordWanted;
  };
  for (;;) {
    bool answered = platform::WaitDispatching(step, timeouts_.deviceNotSelectedMs + kLookupGraceMs);
    std::unique_lock<std::mutex> lock(job.mutex);
    if (job.passwordWanted) {
      AnswerPassword(&lock);
      // The time the program took to answer is not the server's.
      job.openDeadline =
          (Clock::now() + milliseconds(timeouts_.deviceNotSelectedMs)).time_since_epoch().count();
      continue;
    }
    if (!answered) {
      Abort();
      abandoned_ = true;
      *reason = "The print server " + ServerName(job.queue, *job.cups) + " did not answer in time.";
      return IE_HARDWARE;
    }
    if (job.openError == 0) return 0;
    *reason = job.reason;
    return job.openError;
  }
}

int PrintQueuePort::DrainingMs() const {
  Job &job = *job_;
  std::lock_guard<std::mutex> lock(job.mutex);
  if (job.size == 0 || job.docFailed || job.errors != 0) return -1;
  auto left = std::chrono::duration_cast<milliseconds>(
                  job.lastProgress + milliseconds(timeouts_.transmissionRetryMs) - Clock::now())
                  .count();
  return left > 0 ? static_cast<int>(left) : -1;
}

int PrintQueuePort::StartDoc(const std::string &name) {
  std::lock_guard<std::mutex> lock(job_->mutex);
  if (job_->doc == Doc::Writing || job_->doc == Doc::Ending) return IE_OPEN;
  job_->doc = Doc::Writing;
  job_->docName = name;
  job_->docStarted = job_->docFailed = job_->cancelDoc = false;
  job_->jobId = 0;
  return 1;
}

int PrintQueuePort::Write(const BYTE *data, int count) {
  Job &job = *job_;
  std::unique_lock<std::mutex> lock(job.mutex);
  if (job.doc != Doc::Writing) {
    // Held for the next document: nothing is on its way yet.
    size_t n = std::min(job.ring.size() - job.held.size(), static_cast<size_t>(count));
    if (n < static_cast<size_t>(count)) job.errors |= CE_TXFULL;
    job.held.insert(job.held.end(), data, data + n);
    return static_cast<int>(n);
  }
  // A document whose bytes cannot reach the server takes the rest of them
  // at once; its end says why.
  if (job.docFailed) return count;
  if (!job.docStarted) {
    job.docStarted = true;
    job.head = 0;
    job.size = 0;
    std::copy(job.held.begin(), job.held.end(), job.ring.begin());
    job.size = job.held.size();
    job.held.clear();
    job.lastProgress = job.lastChange = Clock::now();
  }
  size_t room = job.ring.size() - job.size;
  size_t n = std::min(room, static_cast<size_t>(count));
  if (n < static_cast<size_t>(count)) job.errors |= CE_TXFULL;
  if (n == 0) return 0;
  if (job.size == 0) job.lastProgress = Clock::now();
  size_t tail = (job.head + job.size) % job.ring.size();
  size_t first = std::min(n, job.ring.size() - tail);
  std::copy_n(data, first, job.ring.begin() + static_cast<long>(tail));
  std::copy_n(data + first, n - first, job.ring.begin());
  job.size += n;
  // The thread is woken only when it sleeps for want of bytes.
  if (job.threadWaits) job.changed.notify_all();
  return static_cast<int>(n);
}

// A read that follows a refused write with the queue still full sleeps
// until the queue has room or the server stalls. After a stall is told the
// bytes stay queued and its clock starts again, so that the caller may wait
// on.
int PrintQueuePort::GetError(COMSTAT *status) {
  Job &job = *job_;
  std::unique_lock<std::mutex> lock(job.mutex);
  auto stallAt = [&job, this] {
    return job.lastProgress + milliseconds(timeouts_.transmissionRetryMs);
  };
  bool txFull = (job.errors & CE_TXFULL) && job.size == job.ring.size();
  if (txFull && lastTxFull_) {
    while (job.size == job.ring.size() && !job.docFailed && Clock::now() < stallAt()) {
      auto left = std::chrono::duration_cast<milliseconds>(stallAt() - Clock::now()).count();
      lock.unlock();
      platform::WaitForEvents(static_cast<int>(left) + 1);
      lock.lock();
    }
  }
  lastTxFull_ = txFull;
  int error = job.errors;
  job.errors = 0;
  if (job.size > 0 && !job.docFailed && Clock::now() >= stallAt()) {
    error |= CE_PTO;
    job.stallReported = true;
    job.lastProgress = Clock::now();
  }
  status->status = 0;
  status->cbInQue = 0;
  status->cbOutQue = static_cast<UINT>(std::min<size_t>(job.size, 0xFFFF));
  return error;
}

int PrintQueuePort::Flush(int queue) {
  std::lock_guard<std::mutex> lock(job_->mutex);
  if (queue == 0) {
    job_->held.clear();
    job_->size = job_->inFlight;  // what the thread is handing over now still goes
  } else if (queue != 1) {
    return IE_DEFAULT;
  }
  return 0;
}

// Waits for the document's job to end on the server, dispatching messages:
// 1 when it completed (*text names it), 0 when no byte was written in the
// document (no job was made), IE_STALLED when neither the job nor the
// printer changed for the retry time (the job goes on: a later call waits
// again), IE_HARDWARE when it did not complete (*text says why).
int PrintQueuePort::EndDoc(std::string *text) {
  Job &job = *job_;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    if (job.doc == Doc::None) return 0;
    if (!job.docStarted) {
      job.doc = Doc::None;
      return 0;
    }
    if (job.doc == Doc::Writing) {
      job.doc = Doc::Ending;
      job.lastChange = Clock::now();
      job.changed.notify_all();
    }
  }
  auto done = [&job] {
    std::lock_guard<std::mutex> lock(job.mutex);
    return job.doc == Doc::Done;
  };
  for (;;) {
    Clock::time_point stallAt;
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      if (job.doc == Doc::Done) break;
      stallAt = job.lastChange + milliseconds(timeouts_.transmissionRetryMs);
      if (Clock::now() >= stallAt) {
        job.lastChange = Clock::now();
        return IE_STALLED;
      }
    }
    auto left = std::chrono::duration_cast<milliseconds>(stallAt - Clock::now()).count();
    platform::WaitDispatching(done, static_cast<int>(left) + 1);
  }
  std::lock_guard<std::mutex> lock(job.mutex);
  job.doc = Doc::None;
  *text = job.docText;
  return job.docResult;
}

// Gives the document up: its job, if it has one, is cancelled on the
// server; the wait for that is bounded.
int PrintQueuePort::AbortDoc() {
  Job &job = *job_;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    if (job.doc == Doc::None || job.doc == Doc::Done) return 0;
    if (!job.docStarted) {
      job.doc = Doc::None;
      return 0;
    }
    job.cancelDoc = true;
    job.docFailed = true;
    job.size = job.inFlight;
    job.stopRequest = true;
    if (job.fd >= 0) shutdown(job.fd, SHUT_RDWR);
    job.changed.notify_all();
  }
  platform::WaitDispatching(
      [&job] {
        std::lock_guard<std::mutex> lock(job.mutex);
        return job.doc == Doc::Done;
      },
      timeouts_.deviceNotSelectedMs + kLookupGraceMs);
  // An end that waits meanwhile (this may run inside its wait) takes the
  // outcome; so does the next start or the close.
  std::lock_guard<std::mutex> lock(job.mutex);
  return job.doc == Doc::Done ? 0 : IE_HARDWARE;
}

// A document still open is given up (its job cancelled); what was held
// outside documents is dropped. IE_HARDWARE when a document's bytes did not
// all reach a job that completed.
int PrintQueuePort::Close() {
  Job &job = *job_;
  bool open;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    open = (job.doc == Doc::Writing || job.doc == Doc::Ending) && job.docStarted;
    if (!open) job.doc = Doc::None;
  }
  if (open && AbortDoc() < 0) abandoned_ = true;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.closing = true;
    job.held.clear();
    if (abandoned_) Abort();
  }
  job.changed.notify_all();
  if (!abandoned_) {
    platform::WaitDispatching(
        [&job] {
          std::lock_guard<std::mutex> lock(job.mutex);
          return job.phase == Phase::Ended;
        },
        timeouts_.deviceNotSelectedMs + kLookupGraceMs);
  }
  bool ended;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    ended = job.phase == Phase::Ended;
    if (!ended) Abort();
  }
  if (ended) {
    thread_.join();
  } else {
    thread_.detach();
  }
  return open ? IE_HARDWARE : 0;
}

}  // namespace

int OpenPrintQueue(const std::string &target, const std::string &jobName, UINT outQueue,
                   const Timeouts &timeouts, BYTE id, std::unique_ptr<Port> *port,
                   std::string *reason) {
  auto job = std::make_shared<Job>();
  if (!ParsePrintQueue(target, &job->queue)) return IE_DEFAULT;
  job->cups = LoadCups(reason);
  if (!job->cups) return IE_HARDWARE;
  job->portKey = jobName;
  job->user = job->queue.user.empty() ? job->cups->cupsUser() : job->queue.user;
  job->password = job->queue.password;
  auto opened = std::make_unique<PrintQueuePort>(job, outQueue, timeouts, id);
  int error = opened->AwaitOpen(reason);
  if (error < 0) return error;
  *port = std::move(opened);
  return 0;
}

int ProbePrintQueue(const std::string &target, const Timeouts &timeouts, std::string *reason) {
  Job job;
  if (!ParsePrintQueue(target, &job.queue)) return IE_DEFAULT;
  job.cups = LoadCups(reason);
  if (!job.cups) return IE_HARDWARE;
  job.user = job.queue.user.empty() ? job.cups->cupsUser() : job.queue.user;
  job.password = job.queue.password;
  // A probe asks no one for a password: only the URL's is tried.
  job.passwordAsks = kPasswordAsks;
  job.openDeadline =
      (Clock::now() + milliseconds(timeouts.deviceNotSelectedMs)).time_since_epoch().count();
  job.cups->cupsSetPasswordCB2(AskPassword, &job);
  job.cups->cupsSetUser(job.user.c_str());
  http_t *http = nullptr;
  int result = OpenQueue(job, &http, reason);
  if (http) job.cups->httpClose(http);
  job.cups->cupsSetPasswordCB2(NoPassword, nullptr);
  *reason = PrintableText(*reason);
  return result;
}

void SetPrintQueuePasswordProc(COMMPASSWORDPROC proc) {
  passwordProc = proc;
}

void SetPrintQueueKnownServers(const std::string &path) {
  std::lock_guard<std::mutex> lock(knownMutex);
  knownServers = path;
}

}  // namespace platform::comm
