// The scripted port: answers from a test's script and records every call.
// It reaches the driver as its stand-in for the port names with a script.
#include <cstring>
#include <map>
#include <mutex>

#include "port.h"
#include "support/comm/comm_testing.h"

namespace pagelark::test {

// Counts all bytes handed over, even those of a write whose scripted result was short or negative.
std::string CommScript::Written() const {
  std::string bytes;
  for (const CommCall &call : calls) {
    if (call.kind == CommCallKind::Write) bytes += call.bytes;
  }
  return bytes;
}

// A write of "abcde" with result 3 adds "abc"; a zero or negative result adds nothing, and substr
// stops at the end when the result exceeds the length.
std::string CommScript::Taken() const {
  std::string bytes;
  for (const CommCall &call : calls) {
    if (call.kind == CommCallKind::Write)
      bytes += call.bytes.substr(0, call.result > 0 ? call.result : 0);
  }
  return bytes;
}

int CommScript::Count(CommCallKind kind) const {
  int count = 0;
  for (const CommCall &call : calls) count += call.kind == kind;
  return count;
}

}  // namespace pagelark::test

namespace platform::comm {
namespace {

using pagelark::test::CommCall;
using pagelark::test::CommCallKind;
using pagelark::test::CommScript;
using pagelark::test::CommStatus;

// The mutex guards the map alone, not the contents of the scripts it points to.
struct Scripts {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<CommScript>> byKey;
};

// Allocated once and never deleted, so the map stays usable while other static objects are
// destroyed at exit.
Scripts &TheScripts() {
  static Scripts *scripts = new Scripts;
  return *scripts;
}

// The hook runs after the push, so it finds the call already in the list. It gets a reference into
// the vector, which adding or clearing calls would invalidate.
void Record(CommScript &script, const CommCall &call) {
  script.calls.push_back(call);
  if (script.onCall) script.onCall(script.calls.back());
}

// Returns a shared copy and drops the lock before the caller records anything, so a hook may
// install or remove scripts without deadlock.
std::shared_ptr<CommScript> FindScript(const std::string &key) {
  Scripts &scripts = TheScripts();
  std::lock_guard<std::mutex> lock(scripts.mutex);
  auto found = scripts.byKey.find(key);
  return found == scripts.byKey.end() ? nullptr : found->second;
}

// Holds its own share of the script, so a port that is already open keeps answering from it after
// the name is removed or given another script.
class ScriptedPort final : public Port {
 public:
  ScriptedPort(std::shared_ptr<CommScript> script, int16_t handle, BYTE id)
      : script_(std::move(script)), handle_(handle) {
    DefaultState(id, &state_);
  }

  int Write(const BYTE *data, int count) override {
    CommScript &script = *script_;
    // Without a scripted result the whole count is taken. A scripted one is returned as it stands,
    // with no clamping to count.
    int taken = count;
    if (!script.writeResults.empty()) {
      taken = script.writeResults.front();
      script.writeResults.pop_front();
    }
    CommCall call{CommCallKind::Write, handle_};
    call.bytes.assign(reinterpret_cast<const char *>(data), count);
    call.arg = count;
    call.result = taken;
    Record(script, call);
    return taken;
  }

  int GetError(COMSTAT *status) override {
    CommScript &script = *script_;
    CommStatus answer;
    // The function wins over the queue and leaves it untouched. It runs before this call is
    // recorded, so the script it sees ends with the previous call. With neither source the answer
    // stays {0, 0}.
    if (script.status) {
      answer = script.status(script);
    } else if (!script.statuses.empty()) {
      answer = script.statuses.front();
      script.statuses.pop_front();
    }
    *status = COMSTAT{};
    status->cbOutQue = answer.outQueue;
    CommCall call{CommCallKind::GetError, handle_};
    call.arg = answer.outQueue;
    call.result = answer.error;
    Record(script, call);
    return answer.error;
  }

  int Flush(int queue) override { return Simple(CommCallKind::Flush, queue); }
  int Close() override {
    Simple(CommCallKind::Close, 0);
    return script_->closeResult;
  }

  // The block is kept whole, so GetState returns exactly what was last applied, or the default
  // state before that.
  int SetState(const DCB &dcb) override {
    state_ = dcb;
    CommCall call{CommCallKind::SetState, handle_};
    call.dcb = dcb;
    Record(*script_, call);
    return 0;
  }

  void GetState(DCB *dcb) override { *dcb = state_; }
  // A script answers at once: nothing drains behind the program's back.
  void HandOn() override {}
  int DrainingMs() const override { return -1; }

 private:
  int Simple(CommCallKind kind, int arg) {
    CommCall call{kind, handle_};
    call.arg = arg;
    Record(*script_, call);
    return 0;
  }

  std::shared_ptr<CommScript> script_;
  int16_t handle_;
  DCB state_{};
};

class ScriptStandIn final : public PortStandIn {
 public:
  // Returns 0 when the key has no script, the negative error when the script refuses, and 1 with
  // *port filled when it opens. The call is recorded before the refusal, so failed opens show in
  // the list too.
  int Open(const std::string &key, int16_t handle, BYTE id, UINT outQueue,
           std::unique_ptr<Port> *port) override {
    std::shared_ptr<CommScript> script = FindScript(key);
    if (!script) return 0;
    CommCall call{CommCallKind::Open, handle};
    call.bytes = key;
    call.arg = static_cast<int>(outQueue);
    call.result = script->openError < 0 ? script->openError : handle;
    Record(*script, call);
    if (script->openError < 0) return script->openError;
    // The printer's messages of this open, as a real port starts them.
    const std::string &says = script->printerSays;
    StartMessages(key)->Take(reinterpret_cast<const BYTE *>(says.data()), says.size());
    *port = std::make_unique<ScriptedPort>(std::move(script), handle, id);
    return 1;
  }

  // Building a block involves no open port, so the script is found by key and the call carries -1
  // as its handle.
  void NoteBuildDCB(const std::string &key, const char *definition, int result,
                    const DCB &dcb) override {
    std::shared_ptr<CommScript> script = FindScript(key);
    if (!script) return;
    CommCall call{CommCallKind::BuildDCB, -1};
    call.bytes = definition;
    call.result = result;
    call.dcb = dcb;
    Record(*script, call);
  }
};

}  // namespace

}  // namespace platform::comm

namespace pagelark::test {

namespace comm = platform::comm;

// The parsed key, not the spelling given, selects the script, and a null or unparsable name is
// ignored. Installing again under the same key replaces the script for later opens.
void InstallScriptedPort(const char *portName, std::shared_ptr<CommScript> script) {
  comm::PortName name;
  if (!portName || !comm::ParsePortName(portName, std::strlen(portName), &name)) return;
  static comm::ScriptStandIn standIn;
  comm::SetPortStandIn(&standIn);
  comm::Scripts &scripts = comm::TheScripts();
  std::lock_guard<std::mutex> lock(scripts.mutex);
  scripts.byKey[name.key] = std::move(script);
}

void RemoveScriptedPort(const char *portName) {
  comm::PortName name;
  if (!portName || !comm::ParsePortName(portName, std::strlen(portName), &name)) return;
  comm::Scripts &scripts = comm::TheScripts();
  std::lock_guard<std::mutex> lock(scripts.mutex);
  scripts.byKey.erase(name.key);
}

}  // namespace pagelark::test
