// Print servers' queues as ports: each server is asked for its queues
// (CUPS-Get-Printers) on a thread of its own, all of them within one bound,
// and every queue listed becomes a port of its own name, whose target is
// the queue on the server that listed it.
#include <sys/socket.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cups_api.h"
#include "ipp_answers.h"
#include "platform/comm.h"
#include "platform/loop.h"
#include "port.h"

namespace platform::comm {
namespace {

using Clock = std::chrono::steady_clock;

// A blocked libcups call asks this often whether it is to go on waiting.
constexpr double kWaitSliceSeconds = 0.1;

// The queues listed last, by their port keys (upper case).
std::mutex listedMutex;
std::map<std::string, std::string> listedTargets;

// One server's listing, shared with its thread: a thread left behind in a
// name lookup finds it still there.
struct Listing {
  std::string server;  // as the caller writes it
  PrintQueue address;  // its host, port, encryption and user
  std::string base;    // scheme and authority of its queues' targets
  Clock::time_point deadline;
  std::mutex mutex;
  bool done = false;
  std::vector<std::string> queues;
  std::string failure;
};

// Asked by libcups whenever a wait has lasted a slice: non-zero to go on.
int BeforeDeadline(http_t *, void *data) {
  return Clock::now() < static_cast<Listing *>(data)->deadline;
}

// Runs on the listing's own thread: connects, asks for the queues' names.
void ListQueues(const std::shared_ptr<Listing> &listing) {
  std::string reason;
  const CupsCalls *cups = LoadCups(&reason);
  std::vector<std::string> queues;
  if (cups) {
    cups->cupsSetPasswordCB2(NoPassword, nullptr);
    const PrintQueue &address = listing->address;
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(listing->deadline - Clock::now())
            .count();
    http_t *http = cups->httpConnect2(
        address.host.c_str(), address.port, nullptr, AF_UNSPEC,
        address.encrypted ? HTTP_ENCRYPTION_ALWAYS : HTTP_ENCRYPTION_IF_REQUESTED, 1,
        static_cast<int>(std::max<long long>(left, 1)), nullptr);
    if (!http) {
      reason = std::string("cannot be reached: ") + cups->cupsLastErrorString();
    } else {
      cups->httpSetTimeout(http, kWaitSliceSeconds, BeforeDeadline, listing.get());
      ipp_t *request = cups->ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
      cups->ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                         nullptr, "printer-name");
      ipp_t *response = cups->cupsDoRequest(http, request, "/");
      if (cups->cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        reason = Clock::now() >= listing->deadline
                     ? std::string("did not answer in time")
                     : std::string("did not list its queues: ") + cups->cupsLastErrorString();
      }
      if (reason.empty()) queues = ListedQueueNames(*cups, response);
      cups->ippDelete(response);
      cups->httpClose(http);
    }
  }
  std::lock_guard<std::mutex> lock(listing->mutex);
  listing->queues = std::move(queues);
  listing->failure = PrintableText(reason);
  listing->done = true;
  platform::WakeWaiter();
}

// The server's scheme and authority, and its address; false when the text
// is no ipp:// or ipps:// server.
bool ParseServer(std::string text, Listing *listing) {
  while (!text.empty() && text.back() == '/') text.pop_back();
  if (text.rfind("ipp://", 0) != 0 && text.rfind("ipps://", 0) != 0) return false;
  if (text.find('/', text.find("//") + 2) != std::string::npos) return false;
  listing->base = text;
  return ParsePrintQueue(text + "/printers/", &listing->address);
}

bool AllDone(const std::vector<std::shared_ptr<Listing>> &listings) {
  for (const auto &listing : listings) {
    std::lock_guard<std::mutex> lock(listing->mutex);
    if (!listing->done) return false;
  }
  return true;
}

std::string UpperCase(std::string text) {
  for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

bool ListedQueueTarget(const std::string &key, std::string *target) {
  std::lock_guard<std::mutex> lock(listedMutex);
  auto found = listedTargets.find(UpperCase(key));
  if (found == listedTargets.end()) return false;
  *target = found->second;
  return true;
}

}  // namespace platform::comm

using namespace platform::comm;

int EnumCommQueues(const LPCSTR *servers, int count, int timeoutMs, COMMQUEUEPROC proc,
                   LPVOID data) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::vector<std::shared_ptr<Listing>> listings;
  for (int i = 0; i < count; ++i) {
    auto listing = std::make_shared<Listing>();
    listing->server = servers[i];
    listing->deadline = deadline;
    if (!ParseServer(servers[i], listing.get())) {
      listing->failure = "is no print server (ipp://host[:port] or ipps://host[:port])";
      listing->done = true;
    } else {
      std::thread(ListQueues, listing).detach();
    }
    listings.push_back(listing);
  }
  while (!AllDone(listings)) {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    platform::WaitForEvents(static_cast<int>(left));
  }

  // The queues become ports: the first server to list a name keeps it, and
  // a name that is already a port (LPTn, COMn, one [targets] maps) is left
  // out, so that every port name has one target.
  std::map<std::string, std::string> targets;
  int failed = 0;
  BOOL goOn = TRUE;
  for (const auto &listing : listings) {
    std::lock_guard<std::mutex> lock(listing->mutex);
    // The server as it may be shown: without a URL's password.
    std::string shown = ShownTarget(listing->server);
    const char *server = shown.c_str();
    if (!listing->done || !listing->failure.empty()) {
      ++failed;
      std::string failure = listing->done ? listing->failure : "did not answer in time";
      if (goOn) goOn = proc(server, nullptr, failure.c_str(), data);
      continue;
    }
    for (const std::string &queue : listing->queues) {
      std::string key = UpperCase(queue);
      PortName name;
      if (targets.count(key) || ParseProfilePortName(queue.c_str(), queue.size(), &name)) continue;
      targets[key] = listing->base + "/printers/" + queue;
      if (goOn) goOn = proc(server, queue.c_str(), nullptr, data);
    }
  }
  std::lock_guard<std::mutex> lock(listedMutex);
  listedTargets = std::move(targets);
  return failed;
}
