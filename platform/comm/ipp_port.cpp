// A print server's queue as a port: one raw job from the open to the close,
// sent through libcups by the port's own thread, so that no network wait
// blocks the caller. Bytes count as taken once they are on their way to the
// server; the server sends nothing back.
#include <cups/cups.h>
#include <signal.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/loop.h"
#include "port.h"

namespace platform::comm {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A blocked libcups call asks this often whether it is to go on waiting.
constexpr double kWaitSliceSeconds = 0.1;
// A name lookup is not bounded by libcups: the open waits this much longer
// than its own time-out before it gives the server up.
constexpr int kLookupGraceMs = 2000;
constexpr const char *kRawFormat = "application/vnd.cups-raw";
constexpr const char *kNoAnswer = "The print server did not answer in time.";

enum class Phase { Opening, Open, Refused, Ended };

// What the caller's side and the port's thread share. The thread holds it
// too, so that a thread left behind in a name lookup finds it still there.
struct Job {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<BYTE> ring;
  size_t head = 0;
  size_t size = 0;
  size_t inFlight = 0;  // bytes the thread is handing to the server now
  int errors = 0;
  uint64_t taken = 0;
  Clock::time_point lastProgress = Clock::now();
  bool stallReported = false;  // a stall was told and nothing moved since
  Phase phase = Phase::Opening;
  int openError = 0;
  std::string reason;
  bool dead = false;       // the server is gone: nothing queued can reach it
  bool delivered = false;  // the server took the whole document and ended it
  bool closing = false;
  int fd = -1;  // the connection's socket while the thread uses it
  std::atomic<bool> abort{false};
  // The open gives up at this time; afterwards only abort stops a wait.
  std::atomic<Clock::rep> openDeadline{0};
};

// Asked by libcups whenever a wait has lasted a slice: non-zero to go on.
int GoOn(http_t *, void *data) {
  Job &job = *static_cast<Job *>(data);
  if (job.abort) return 0;
  Clock::rep deadline = job.openDeadline;
  return deadline == 0 || Clock::now().time_since_epoch().count() < deadline;
}

// Never asks for a password: a port has no one to ask.
const char *NoPassword(const char *, http_t *, const char *, const char *, void *) {
  return nullptr;
}

// The server's words as one line of plain text.
std::string PlainText(std::string text) {
  for (char &c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return text;
}

// The request's target and user, as every request of the job names them.
ipp_t *NewRequest(ipp_op_t operation, const PrintQueue &queue) {
  ipp_t *request = ippNewRequest(operation);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, queue.uri.c_str());
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
               cupsUser());
  return request;
}

bool Failed() {
  return cupsLastError() > IPP_STATUS_OK_CONFLICTING;
}

// Connects to the queue's server within timeoutMs; null with *reason when
// it cannot be reached.
http_t *ConnectToServer(const PrintQueue &queue, int timeoutMs, std::string *reason) {
  std::string host = queue.defaultServer ? cupsServer() : queue.host;
  int port = queue.defaultServer ? ippPort() : queue.port;
  http_encryption_t encryption = queue.defaultServer ? cupsEncryption()
                                 : queue.encrypted   ? HTTP_ENCRYPTION_ALWAYS
                                                     : HTTP_ENCRYPTION_IF_REQUESTED;
  http_t *http =
      httpConnect2(host.c_str(), port, nullptr, AF_UNSPEC, encryption, 1, timeoutMs, nullptr);
  if (!http) *reason = "The print server " + host + " cannot be reached: " + cupsLastErrorString();
  return http;
}

// Why a request of the open failed: libcups says nothing useful of a wait
// that its time-out ended.
std::string RefusalOf(const Job &job) {
  if (Clock::now().time_since_epoch().count() >= job.openDeadline) return kNoAnswer;
  return cupsLastErrorString();
}

void CancelJob(http_t *http, const PrintQueue &queue, int jobId) {
  ipp_t *request = NewRequest(IPP_OP_CANCEL_JOB, queue);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippDelete(cupsDoRequest(http, request, queue.resource.c_str()));
}

// Connects, creates the job and starts its one document. 0, or IE_HARDWARE
// with *reason.
int StartJob(const PrintQueue &queue, const std::string &jobName, Job *job, http_t **http,
             std::string *reason) {
  Clock::time_point deadline{Clock::duration(job->openDeadline.load())};
  auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  *http = ConnectToServer(queue, static_cast<int>(std::max<long long>(left, 1)), reason);
  if (!*http) return IE_HARDWARE;
  httpSetTimeout(*http, kWaitSliceSeconds, GoOn, job);

  ipp_t *request = NewRequest(IPP_OP_CREATE_JOB, queue);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, jobName.c_str());
  ipp_t *response = cupsDoRequest(*http, request, queue.resource.c_str());
  ipp_attribute_t *id = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  int jobId = id ? ippGetInteger(id, 0) : 0;
  ippDelete(response);
  if (Failed() || jobId <= 0) {
    *reason = RefusalOf(*job);
    return IE_HARDWARE;
  }

  request = NewRequest(IPP_OP_SEND_DOCUMENT, queue);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", jobId);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
               kRawFormat);
  ippAddBoolean(request, IPP_TAG_OPERATION, "last-document", 1);
  http_status_t status =
      cupsSendRequest(*http, request, queue.resource.c_str(), CUPS_LENGTH_VARIABLE);
  ippDelete(request);
  if (status != HTTP_STATUS_CONTINUE) {
    *reason = RefusalOf(*job);
    CancelJob(*http, queue, jobId);
    return IE_HARDWARE;
  }
  return 0;
}

// Hands the queued bytes to the server until the port closes. False when
// the server stopped taking them or the port gave them up.
bool SendQueued(Job &job, http_t *http) {
  std::vector<char> chunk(std::max<size_t>(job.ring.size(), 1));
  for (;;) {
    size_t n;
    {
      std::unique_lock<std::mutex> lock(job.mutex);
      job.changed.wait(lock, [&job] { return job.size > 0 || job.closing || job.abort; });
      if (job.abort) return false;
      if (job.size == 0) return true;
      n = std::min(job.size, chunk.size());
      for (size_t i = 0; i < n; ++i)
        chunk[i] = static_cast<char>(job.ring[(job.head + i) % job.ring.size()]);
      job.inFlight = n;
    }
    // Flushing puts the bytes on the connection at once, so that what counts
    // as taken has left the port.
    bool sent = cupsWriteRequestData(http, chunk.data(), n) == HTTP_STATUS_CONTINUE &&
                httpFlushWrite(http) >= 0;
    std::lock_guard<std::mutex> lock(job.mutex);
    job.inFlight = 0;
    if (sent) {
      size_t before = job.size;
      size_t taken = std::min(job.size, n);  // a flush may have shrunk the queue
      job.head = (job.head + taken) % job.ring.size();
      job.size -= taken;
      job.taken += n;
      job.lastProgress = Clock::now();
      job.stallReported = false;
      // Waits built on the message queue wake when the queue has room again.
      if (job.size == 0 || (before > job.ring.size() / 2 && job.size <= job.ring.size() / 2)) {
        platform::WakeWaiter();
      }
    } else {
      job.dead = true;
      job.errors |= CE_IOE;
    }
    job.changed.notify_all();
    platform::WakeWaiter();
    if (!sent) return false;
  }
}

// The port's thread: the whole job, from the connect to the server's answer
// to its end. It takes its arguments by value: they are the thread's own.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
void Serve(std::shared_ptr<Job> job, PrintQueue queue, std::string jobName) {
  // A server that hangs up makes libcups's writes fail instead of ending the
  // process: the signal stays pending on this thread, which it dies with.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
  cupsSetPasswordCB2(NoPassword, nullptr);
  http_t *http = nullptr;
  std::string reason;
  int error = StartJob(queue, jobName, job.get(), &http, &reason);
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->openDeadline = 0;
    if (error < 0) {
      job->phase = Phase::Refused;
      job->openError = error;
      job->reason = PlainText(reason);
    } else {
      job->phase = Phase::Open;
      job->fd = httpGetFd(http);
    }
  }
  job->changed.notify_all();
  platform::WakeWaiter();
  bool delivered = error == 0 && SendQueued(*job, http) &&
                   cupsFinishDocument(http, queue.resource.c_str()) <= IPP_STATUS_OK_CONFLICTING;
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->fd = -1;
    job->delivered = delivered;
  }
  httpClose(http);
  {
    std::lock_guard<std::mutex> lock(job->mutex);
    job->phase = Phase::Ended;
  }
  job->changed.notify_all();
  platform::WakeWaiter();
}

class PrintQueuePort final : public Port {
 public:
  PrintQueuePort(const PrintQueue &queue, const std::string &jobName, UINT outQueue,
                 const Timeouts &timeouts, BYTE id)
      : job_(std::make_shared<Job>()), timeouts_(timeouts) {
    DefaultState(id, &state_);
    job_->ring.resize(outQueue);
    job_->openDeadline =
        (Clock::now() + milliseconds(timeouts.deviceNotSelectedMs)).time_since_epoch().count();
    thread_ = std::thread(Serve, job_, queue, jobName);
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

 private:
  int AwaitTestWrite(int count, uint64_t takenBefore);
  void Abort();

  std::shared_ptr<Job> job_;
  Timeouts timeouts_;
  DCB state_{};
  std::thread thread_;
  bool tested_ = false;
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

// Waits for the thread's open in the platform's wait, dispatching messages.
int PrintQueuePort::AwaitOpen(std::string *reason) {
  Job &job = *job_;
  auto opened = [&job] {
    std::lock_guard<std::mutex> lock(job.mutex);
    return job.phase != Phase::Opening;
  };
  bool answered = platform::WaitDispatching(opened, timeouts_.deviceNotSelectedMs + kLookupGraceMs);
  std::lock_guard<std::mutex> lock(job.mutex);
  if (!answered) {
    Abort();
    abandoned_ = true;
    *reason = kNoAnswer;
    return IE_HARDWARE;
  }
  // A refused job may have ended already.
  if (job.openError == 0) return 0;
  *reason = job.reason;
  return job.openError;
}

int PrintQueuePort::DrainingMs() const {
  Job &job = *job_;
  std::lock_guard<std::mutex> lock(job.mutex);
  // The port's thread wakes the waiter after every chunk it sends.
  if (job.size == 0 || job.dead || job.errors != 0) return -1;
  auto left = std::chrono::duration_cast<milliseconds>(
                  job.lastProgress + milliseconds(timeouts_.transmissionRetryMs) - Clock::now())
                  .count();
  return left > 0 ? static_cast<int>(left) : -1;
}

int PrintQueuePort::Write(const BYTE *data, int count) {
  Job &job = *job_;
  std::unique_lock<std::mutex> lock(job.mutex);
  size_t room = job.ring.size() - job.size;
  size_t n = std::min(room, static_cast<size_t>(count));
  if (n < static_cast<size_t>(count)) job.errors |= CE_TXFULL;
  if (n == 0) return 0;
  bool test = !tested_;
  tested_ = true;
  bool wasEmpty = job.size == 0;
  for (size_t i = 0; i < n; ++i) job.ring[(job.head + job.size + i) % job.ring.size()] = data[i];
  job.size += n;
  if (wasEmpty) job.lastProgress = Clock::now();
  uint64_t takenBefore = job.taken;
  lock.unlock();
  job.changed.notify_all();
  return test ? AwaitTestWrite(static_cast<int>(n), takenBefore) : static_cast<int>(n);
}

// The first write after the open: the server must take it within the
// device-not-selected time, or it is taken back and nothing counts as written.
int PrintQueuePort::AwaitTestWrite(int count, uint64_t takenBefore) {
  Job &job = *job_;
  platform::WaitDispatching(
      [&job, takenBefore, count] {
        std::lock_guard<std::mutex> lock(job.mutex);
        return job.taken >= takenBefore + count || job.dead;
      },
      timeouts_.deviceNotSelectedMs);
  std::unique_lock<std::mutex> lock(job.mutex);
  if (job.taken >= takenBefore + count) return count;
  job.changed.wait(lock, [&job] { return job.inFlight == 0; });
  if (job.taken > takenBefore) return count;
  job.size -= std::min(job.size, static_cast<size_t>(count));
  return 0;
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
    while (job.size == job.ring.size() && !job.dead && Clock::now() < stallAt()) {
      auto left = std::chrono::duration_cast<milliseconds>(stallAt() - Clock::now()).count();
      lock.unlock();
      platform::WaitForEvents(static_cast<int>(left) + 1);
      lock.lock();
    }
  }
  lastTxFull_ = txFull;
  int error = job.errors;
  job.errors = 0;
  if (job.size > 0 && (job.dead || Clock::now() >= stallAt())) {
    error |= CE_PTO;
    if (!job.dead) {
      job.stallReported = true;
      job.lastProgress = Clock::now();
    }
  }
  status->status = 0;
  status->cbInQue = 0;
  status->cbOutQue = static_cast<UINT>(std::min<size_t>(job.size, 0xFFFF));
  return error;
}

int PrintQueuePort::Flush(int queue) {
  std::lock_guard<std::mutex> lock(job_->mutex);
  if (queue == 0) {
    job_->size = job_->inFlight;  // what the thread is handing over now still goes
  } else if (queue != 1) {
    return IE_DEFAULT;
  }
  return 0;
}

// The queued bytes go to the server and the job ends there, unless the
// server takes nothing for the retry time-out (or a stall was told and
// nothing moved since): then the job is cut off and the close says that
// bytes were dropped. Messages are dispatched meanwhile.
int PrintQueuePort::Close() {
  Job &job = *job_;
  {
    std::lock_guard<std::mutex> lock(job.mutex);
    job.closing = true;
  }
  job.changed.notify_all();
  auto ended = [&job] {
    std::lock_guard<std::mutex> lock(job.mutex);
    return job.phase == Phase::Ended;
  };
  bool dropped = false;
  while (!abandoned_) {
    Clock::time_point deadline;
    {
      std::lock_guard<std::mutex> lock(job.mutex);
      if (job.phase == Phase::Ended) break;
      deadline = job.lastProgress + milliseconds(timeouts_.transmissionRetryMs);
      if (Clock::now() >= deadline || job.stallReported) {
        // A job cut off here never ends on the server, even when the last
        // queued bytes were handed over after the stall: not every byte
        // reached the printer.
        dropped = true;
        Abort();
        break;
      }
    }
    auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    platform::WaitDispatching(ended, static_cast<int>(left) + 1);
  }
  if (abandoned_) {
    thread_.detach();
  } else {
    thread_.join();
  }
  // A job the server did not end as taken whole lost bytes, however it ended.
  std::lock_guard<std::mutex> lock(job.mutex);
  return dropped || !job.delivered ? IE_HARDWARE : 0;
}

}  // namespace

int ProbePrintQueue(const std::string &target, const Timeouts &timeouts, std::string *reason) {
  PrintQueue queue;
  if (!ParsePrintQueue(target, &queue)) return IE_DEFAULT;
  cupsSetPasswordCB2(NoPassword, nullptr);
  http_t *http = ConnectToServer(queue, timeouts.deviceNotSelectedMs, reason);
  if (!http) return IE_HARDWARE;
  static const char *const kWanted[] = {"printer-is-accepting-jobs", "printer-state",
                                        "printer-state-message"};
  ipp_t *request = NewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, queue);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr,
                kWanted);
  ipp_t *response = cupsDoRequest(http, request, queue.resource.c_str());
  int result = 0;
  if (Failed()) {
    *reason = PlainText(cupsLastErrorString());
    result = IE_HARDWARE;
  } else {
    ipp_attribute_t *accepting =
        ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    ipp_attribute_t *message = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT);
    const char *said = message ? ippGetString(message, 0, nullptr) : nullptr;
    if (accepting && !ippGetBoolean(accepting, 0)) {
      *reason = "the queue does not accept jobs";
      result = IE_HARDWARE;
    } else if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED) {
      *reason = "the queue is stopped";
      result = IE_HARDWARE;
    }
    if (result < 0 && said && *said) *reason += ": " + PlainText(said);
  }
  ippDelete(response);
  httpClose(http);
  return result;
}

int OpenPrintQueue(const std::string &target, const std::string &jobName, UINT outQueue,
                   const Timeouts &timeouts, BYTE id, std::unique_ptr<Port> *port,
                   std::string *reason) {
  PrintQueue queue;
  if (!ParsePrintQueue(target, &queue)) return IE_DEFAULT;
  auto opened = std::make_unique<PrintQueuePort>(queue, jobName, outQueue, timeouts, id);
  int error = opened->AwaitOpen(reason);
  if (error < 0) return error;
  *port = std::move(opened);
  return 0;
}

}  // namespace platform::comm
