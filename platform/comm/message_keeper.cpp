// The messages a PostScript printer sends back, %%[ ... ]%%, picked out of
// its back channel and kept per port name from the port's open on.
#include <map>
#include <mutex>

#include "port.h"

namespace platform::comm {
namespace {

// The longest message kept.
constexpr size_t kLongestMessage = 512;

struct Logs {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<PrinterMessages>> byKey;
};

Logs &TheLogs() {
  static Logs *logs = new Logs;
  return *logs;
}

}  // namespace

size_t PrinterMessages::Take(const BYTE *bytes, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t completed = 0;
  for (size_t i = 0; i < count; ++i) {
    char c = static_cast<char>(bytes[i]);
    // Never kept: control characters, and bytes above 0x7E, among which
    // the 8-bit controls that a terminal would act on.
    if (bytes[i] < 0x20 || bytes[i] > 0x7E) continue;
    if (current_.empty()) {
      lead_ = (lead_ + c).substr(lead_.size() >= 2 ? lead_.size() - 2 : 0);
      if (lead_ == "%%[") {
        current_ = lead_;
        lead_.clear();
      }
      continue;
    }
    current_ += c;
    if (current_.size() > 3 && current_.compare(current_.size() - 3, 3, "%%[") == 0) {
      current_ = "%%[";  // the one before never ended
    } else if (current_.size() > kLongestMessage) {
      current_.clear();  // no message: the printer says something else
    } else if (current_.size() >= 6 && current_.compare(current_.size() - 3, 3, "]%%") == 0) {
      current_ += '\n';
      keptSize_ += current_.size();
      kept_.push_back(std::move(current_));
      ++count_;
      current_.clear();
      ++completed;
      while (keptSize_ > kKept) {
        keptSize_ -= kept_.front().size();
        kept_.pop_front();
      }
    }
  }
  return completed;
}

size_t PrinterMessages::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return lead_.size() + current_.size() + keptSize_;
}

size_t PrinterMessages::Count() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return count_;
}

void PrinterMessages::NoteFailure(const std::string &reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (failure_.empty()) failure_ = reason;
}

std::string PrinterMessages::Failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

std::string PrinterMessages::Text() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  text.reserve(keptSize_);
  for (const std::string &message : kept_) text += message;
  return text;
}

bool PrinterMessages::Holds(const std::string &text) const {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const std::string &message : kept_) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

std::shared_ptr<PrinterMessages> StartMessages(const std::string &key) {
  Logs &logs = TheLogs();
  std::lock_guard<std::mutex> lock(logs.mutex);
  return logs.byKey[key] = std::make_shared<PrinterMessages>();
}

std::shared_ptr<PrinterMessages> FindMessages(const std::string &key) {
  Logs &logs = TheLogs();
  std::lock_guard<std::mutex> lock(logs.mutex);
  auto found = logs.byKey.find(key);
  return found == logs.byKey.end() ? nullptr : found->second;
}

}  // namespace platform::comm
