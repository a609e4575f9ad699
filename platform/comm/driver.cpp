// The driver's SDK functions: the table of open ports, port names, and the
// dispatch of each call to the port's backend.
#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/loop.h"
#include "port.h"
#include "tls_trust.h"

namespace platform::comm {
namespace {

struct OpenPort {
  std::unique_ptr<Port> port;
  std::string key;
  BYTE id = 0;
};

// A notification asked for with EnableCommNotification, on the program's
// thread only.
struct Notify {
  HWND hwnd = 0;
  long outTrigger = -1;
};

// Handles run from 0 to kMaxHandles - 1: one for each port name at most.
constexpr size_t kMaxHandles = 32;

// The table of open ports. Opening and closing take the mutex; the calls
// made for every byte find their port without it.
struct Driver {
  std::mutex mutex;
  std::vector<OpenPort> ports;  // index = handle
  std::array<std::atomic<Port *>, kMaxHandles> fast{};
  std::array<Notify, kMaxHandles> notify{};
};

// How a notification reaches its window: the window manager's PostMessage,
// which the program hands over (the driver sits below the window manager).
BOOL (*notifyPoster)(HWND, UINT, WPARAM, LPARAM) = nullptr;

// Posts the notifications whose condition holds, each once.
void PostNotifications(Driver &driver) {
  for (size_t i = 0; i < kMaxHandles; ++i) {
    Notify &n = driver.notify[i];
    Port *port = n.hwnd ? driver.fast[i].load() : nullptr;
    if (!port) continue;
    long waiting = port->WaitingOut();
    if (waiting < 0 || waiting >= n.outTrigger) continue;
    HWND hwnd = n.hwnd;
    n = Notify{};
    if (notifyPoster) notifyPoster(hwnd, WM_COMMNOTIFY, static_cast<WPARAM>(i), CN_TRANSMIT);
  }
}

// Before the program sleeps, each port hands its queued bytes on; a port
// that drains in the background lets the pump's wait sleep until it wakes
// the waiter, or at most until it must be looked at again.
void ServeWaits(Driver &driver) {
  platform::AddWaitHook([&driver] {
    for (auto &slot : driver.fast) {
      if (Port *port = slot.load()) port->HandOn();
    }
    PostNotifications(driver);
  });
  platform::SetPendingWork([&driver] {
    int bound = -1;
    for (auto &slot : driver.fast) {
      Port *port = slot.load();
      int ms = port ? port->DrainingMs() : -1;
      if (ms >= 0 && (bound < 0 || ms < bound)) bound = ms;
    }
    return bound;
  });
}

Driver &TheDriver() {
  static Driver *driver = [] {
    auto *made = new Driver;
    ServeWaits(*made);
    return made;
  }();
  return *driver;
}

// The port behind a handle, or null. The program calls the driver from one
// thread, so a port found here stays valid until that thread closes it.
Port *Find(int16_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= kMaxHandles) return nullptr;
  return TheDriver().fast[static_cast<size_t>(handle)].load(std::memory_order_acquire);
}

int16_t FreeHandle(Driver &driver) {
  for (size_t i = 0; i < driver.ports.size(); ++i) {
    if (!driver.ports[i].port) return static_cast<int16_t>(i);
  }
  if (driver.ports.size() >= kMaxHandles) return IE_MEMORY;
  driver.ports.emplace_back();
  return static_cast<int16_t>(driver.ports.size() - 1);
}

std::atomic<PortStandIn *> standIn{nullptr};

thread_local std::string openFailure;

// Copies text into buffer for the program, cut to size - 1 characters, with
// control characters shown as '?'.
int CopyOut(const std::string &text, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  int length = static_cast<int>(std::min<size_t>(text.size(), static_cast<size_t>(size - 1)));
  for (int i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    buffer[i] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
  }
  buffer[length] = '\0';
  return length;
}

bool IsOpen(Driver &driver, const std::string &key) {
  for (const OpenPort &each : driver.ports) {
    if (each.port && each.key == key) return true;
  }
  return false;
}

// An unmapped port whose default device the system does not have: true
// after noting so for GetCommOpenError.
bool LacksDevice(const PortName &name, const std::string &target) {
  if (HasTarget(name) || DeviceExists(target)) return false;
  NoteOpenFailure(target, "no such device, and [targets] maps no target to " + name.key);
  return true;
}

}  // namespace

void NoteOpenFailure(const std::string &target, const std::string &reason) {
  openFailure = ShownTarget(target) + ": " + (reason.empty() ? "cannot be opened" : reason);
}

void SetPortStandIn(PortStandIn *replacement) {
  standIn.store(replacement);
}

namespace {

// A port of another name than LPTn: or COMn:, under its key in upper case.
void NameOtherPort(const std::string &key, PortName *name) {
  name->lpt = false;
  name->number = 0;
  name->named = true;
  name->key = key;
  for (char &c : name->key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

bool ParseProfilePortName(const char *text, size_t length, PortName *name) {
  if (length > 0 && text[length - 1] == ':') --length;
  std::string given(text, length);
  std::string upper = given;
  for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::string prefix = upper.substr(0, 3);
  size_t digits = 3;
  while (digits < upper.size() && digits < 3 + kPortNumberDigits &&
         std::isdigit(static_cast<unsigned char>(upper[digits]))) {
    ++digits;
  }
  if ((prefix == "LPT" || prefix == "COM") && digits > 3 && digits == upper.size() &&
      upper[3] != '0') {
    name->lpt = prefix[0] == 'L';
    name->number = std::atoi(upper.c_str() + 3);
    name->named = false;
    name->key = upper + ":";
    return true;
  }
  // A port of another name is one the [targets] section maps, with its
  // colon or without.
  if (given.empty() || given.find_first_of(" \t") != std::string::npos) return false;
  for (const std::string &key : {given + ":", given}) {
    char value[2];
    if (GetProfileString("targets", key.c_str(), "", value, sizeof value) == 0) continue;
    NameOtherPort(key, name);
    return true;
  }
  return false;
}

bool ParsePortName(const char *text, size_t length, PortName *name) {
  if (ParseProfilePortName(text, length, name)) return true;
  std::string key(text, length);
  std::string target;
  if (!ListedQueueTarget(key, &target)) return false;
  NameOtherPort(key, name);
  return true;
}

// Ports past LPT128: and COM128:, and ports of other names, share the ids
// of others; the id only finds an open port's settings.
BYTE PortId(const PortName &name) {
  if (name.named) return 0xFF;
  return static_cast<BYTE>((name.lpt ? 0x80 : 0) | ((name.number - 1) & 0x7F));
}

Timeouts ReadTimeouts() {
  Timeouts timeouts;
  timeouts.deviceNotSelectedMs = 1000 * GetProfileInt("windows", "DeviceNotSelectedTimeout", 15);
  timeouts.transmissionRetryMs = 1000 * GetProfileInt("windows", "TransmissionRetryTimeout", 45);
  return timeouts;
}

// Fills dcb with what the port named by id has now: the open port's
// settings, else the defaults.
void PresentState(BYTE id, DCB *dcb) {
  Driver &driver = TheDriver();
  std::lock_guard<std::mutex> lock(driver.mutex);
  for (OpenPort &each : driver.ports) {
    if (each.port && each.id == id) {
      each.port->GetState(dcb);
      return;
    }
  }
  DefaultState(id, dcb);
}

// The target of a port and the entry of its kind; IE_HARDWARE for a port
// with no device and no target, IE_DEFAULT (the reason noted) for a
// target of no known kind.
static int16_t FindPortTarget(const PortName &name, std::string *target,
                              const TargetKindEntry **kind) {
  *target = TargetOf(name);
  if (LacksDevice(name, *target)) return IE_HARDWARE;
  *kind = FindTargetKind(*target);
  if (!*kind) {
    NoteOpenFailure(*target, UnknownTargetReason(*target));
    return IE_DEFAULT;
  }
  return 0;
}

}  // namespace platform::comm

using namespace platform;
using namespace platform::comm;

int16_t OpenComm(LPCSTR port, UINT inQueue, UINT outQueue) {
  openFailure.clear();
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return IE_BADID;
  if (outQueue == 0) return IE_MEMORY;
  Driver &driver = TheDriver();
  std::unique_lock<std::mutex> lock(driver.mutex);
  if (IsOpen(driver, name.key)) {
    NoteOpenFailure(name.key, "in use by this program");
    return IE_OPEN;
  }
  int16_t handle = FreeHandle(driver);
  if (handle < 0) return handle;
  std::unique_ptr<Port> opened;
  PortStandIn *stand = standIn.load();
  int served = stand ? stand->Open(name.key, handle, PortId(name), outQueue, &opened) : 0;
  if (served < 0) return static_cast<int16_t>(served);
  if (served == 0) {
    // Opening may take a while (a connect); other calls need not wait.
    lock.unlock();
    std::string target;
    const TargetKindEntry *kind = nullptr;
    if (int16_t error = FindPortTarget(name, &target, &kind); error < 0) return error;
    PortRequest request{name.key,       target,      inQueue, std::max(outQueue, kind->linkQueue),
                        ReadTimeouts(), PortId(name)};
    std::string reason;
    int error = kind->open(request, &opened, &reason);
    if (error < 0) {
      NoteOpenFailure(target, reason);
      return static_cast<int16_t>(error);
    }
    lock.lock();
    if (IsOpen(driver, name.key)) {
      opened->Close();
      NoteOpenFailure(name.key, "in use by this program");
      return IE_OPEN;
    }
    handle = FreeHandle(driver);
    if (handle < 0) {
      opened->Close();
      return handle;
    }
  }
  driver.fast[static_cast<size_t>(handle)] = opened.get();
  driver.ports[handle] = OpenPort{std::move(opened), name.key, PortId(name)};
  return handle;
}

int ProbeComm(LPCSTR port) {
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return IE_BADID;
  if (standIn.load()) {
    int16_t handle = OpenComm(port, 2, 1);
    if (handle < 0) return handle;
    CloseComm(handle);
    return 0;
  }
  {
    Driver &driver = TheDriver();
    std::lock_guard<std::mutex> lock(driver.mutex);
    if (IsOpen(driver, name.key)) {
      NoteOpenFailure(name.key, "in use by this program");
      return IE_OPEN;
    }
  }
  std::string target;
  const TargetKindEntry *kind = nullptr;
  if (int16_t error = FindPortTarget(name, &target, &kind); error < 0) return error;
  PortRequest request{name.key, target, 0, 0, ReadTimeouts(), PortId(name)};
  std::string reason;
  int error = kind->probe(request, &reason);
  if (error < 0) NoteOpenFailure(target, reason);
  return static_cast<int16_t>(error);
}

int GetCommOpenError(LPSTR buffer, int size) {
  return CopyOut(openFailure, buffer, size);
}

int GetCommTarget(LPCSTR port, LPSTR buffer, int size) {
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return CopyOut("", buffer, size);
  return CopyOut(ShownTarget(TargetOf(name)), buffer, size);
}

int WriteComm(int16_t port, const void *data, int count) {
  Port *open = Find(port);
  if (!open || !data || count <= 0) return 0;
  return open->Write(static_cast<const BYTE *>(data), count);
}

int GetCommError(int16_t port, COMSTAT *status) {
  Port *open = Find(port);
  if (!open) {
    if (status) *status = COMSTAT{};
    return CE_MODE;
  }
  COMSTAT ignored{};
  return open->GetError(status ? status : &ignored);
}

int FlushComm(int16_t port, int queue) {
  Port *open = Find(port);
  if (!open) return IE_NOPEN;
  return open->Flush(queue);
}

int CloseComm(int16_t port) {
  std::unique_ptr<Port> closing;
  {
    Driver &driver = TheDriver();
    std::lock_guard<std::mutex> lock(driver.mutex);
    if (port < 0 || static_cast<size_t>(port) >= driver.ports.size() || !driver.ports[port].port) {
      return IE_NOPEN;
    }
    driver.fast[static_cast<size_t>(port)] = nullptr;
    driver.notify[static_cast<size_t>(port)] = Notify{};
    closing = std::move(driver.ports[port].port);
    driver.ports[port] = OpenPort{};
  }
  return closing->Close();
}

int BuildCommDCB(LPCSTR definition, DCB *dcb) {
  if (!dcb) return IE_DEFAULT;
  *dcb = DCB{};
  const char *colon = definition ? std::strchr(definition, ':') : nullptr;
  PortName name;
  if (!colon || !ParsePortName(definition, colon - definition + 1, &name)) {
    DefaultState(0, dcb);
    return IE_BADID;
  }
  PresentState(PortId(name), dcb);
  int result = ParseSettings(colon + 1, dcb);
  if (PortStandIn *stand = standIn.load()) stand->NoteBuildDCB(name.key, definition, result, *dcb);
  return result;
}

int SetCommState(const DCB *dcb) {
  if (!dcb) return IE_DEFAULT;
  Port *open = nullptr;
  {
    Driver &driver = TheDriver();
    std::lock_guard<std::mutex> lock(driver.mutex);
    for (OpenPort &each : driver.ports) {
      if (each.port && each.id == dcb->Id) open = each.port.get();
    }
  }
  if (!open) return IE_NOPEN;
  return open->SetState(*dcb);
}

int GetCommState(int16_t port, DCB *dcb) {
  Port *open = Find(port);
  if (!open || !dcb) return IE_NOPEN;
  open->GetState(dcb);
  return 0;
}

int GetCommMessages(LPCSTR port, LPSTR buffer, int size) {
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return IE_BADID;
  std::shared_ptr<PrinterMessages> messages = FindMessages(name.key);
  std::string text = messages ? messages->Text() : "";
  if (!buffer || size <= 0) return 0;
  // The newest whole messages that fit.
  size_t from = 0;
  while (text.size() - from > static_cast<size_t>(size - 1)) from = text.find('\n', from) + 1;
  size_t n = text.size() - from;
  std::memcpy(buffer, text.data() + from, n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

int GetCommMessageCount(LPCSTR port) {
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return IE_BADID;
  std::shared_ptr<PrinterMessages> messages = FindMessages(name.key);
  return messages ? static_cast<int>(std::min<size_t>(messages->Count(), 0x7FFFFFFF)) : 0;
}

int GetCommFailure(LPCSTR port, LPSTR buffer, int size) {
  PortName name;
  std::shared_ptr<PrinterMessages> messages;
  if (port && ParsePortName(port, std::strlen(port), &name)) messages = FindMessages(name.key);
  std::string failure = messages ? messages->Failure() : "";
  return CopyOut(failure.empty() ? failure : TargetOf(name) + ": " + failure, buffer, size);
}

void SetCommNotifyPoster(BOOL (*post)(HWND, UINT, WPARAM, LPARAM)) {
  notifyPoster = post;
}

BOOL EnableCommNotification(int16_t port, HWND hwnd, int inTrigger, int outTrigger) {
  (void)inTrigger;
  if (!Find(port)) return FALSE;
  Notify &n = TheDriver().notify[static_cast<size_t>(port)];
  n = hwnd && outTrigger >= 0 ? Notify{hwnd, outTrigger} : Notify{};
  return TRUE;
}

int GetCommBackChannel(LPCSTR port) {
  PortName name;
  if (!port || !ParsePortName(port, std::strlen(port), &name)) return IE_BADID;
  const TargetKindEntry *kind = FindTargetKind(TargetOf(name));
  if (!kind) return IE_DEFAULT;
  return kind->kind == TargetKind::File || kind->kind == TargetKind::PrintQueue ? 0 : 1;
}

int WaitCommMessage(int16_t port, LPCSTR text, int timeoutMs) {
  std::shared_ptr<PrinterMessages> messages;
  {
    Driver &driver = TheDriver();
    std::lock_guard<std::mutex> lock(driver.mutex);
    if (port < 0 || static_cast<size_t>(port) >= driver.ports.size() || !driver.ports[port].port) {
      return IE_NOPEN;
    }
    messages = FindMessages(driver.ports[port].key);
  }
  Port *open = Find(port);
  if (!messages || !text || !open) return 0;
  std::string wanted = text;
  // The answer may be longer than the input queue: what the queue holds is
  // dropped as it fills, so that the line is read on; the messages are kept.
  auto heard = [&] {
    open->Flush(1);
    return messages->Holds(wanted);
  };
  return platform::WaitDispatching(heard, timeoutMs) ? 1 : 0;
}

void SetCommPasswordProc(COMMPASSWORDPROC proc) {
  SetPrintQueuePasswordProc(proc);
}

void SetCommKnownServers(LPCSTR path) {
  SetPrintQueueKnownServers(path ? path : "");
}

void SetCommTrustFile(LPCSTR path) {
  SetExtraTrustFile(path ? path : "");
}

int StartCommDoc(int16_t port, LPCSTR name) {
  Port *open = Find(port);
  if (!open) return IE_NOPEN;
  return open->StartDoc(name ? name : "");
}

int EndCommDoc(int16_t port, LPSTR text, int size) {
  Port *open = Find(port);
  CopyOut("", text, size);
  if (!open) return IE_NOPEN;
  std::string said;
  int result = open->EndDoc(&said);
  CopyOut(said, text, size);
  return result;
}

int AbortCommDoc(int16_t port) {
  Port *open = Find(port);
  if (!open) return IE_NOPEN;
  return open->AbortDoc();
}
