// Picks the printer's "%%[ ... ]%%" messages out of its back channel.
#include "printer_messages.h"

#include <algorithm>
#include <cstring>

namespace platform::comm {
namespace {

constexpr char kClose[] = "]%%";
constexpr size_t kCloseLength = 3;

bool EndsWith(const std::string &text, const char *tail, size_t length) {
  return text.size() >= length && text.compare(text.size() - length, length, tail) == 0;
}

}  // namespace

void PrinterMessages::Take(const BYTE *data, size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t i = 0; i < count; ++i) TakeByte(data[i]);
}

// Outside a message only the opening "%%[" matters; inside, the text is
// kept printable: line breaks and tabs become blanks, other control
// characters and bytes above 0x7E are dropped, so nothing a printer sends
// can reach a terminal as a control sequence.
void PrinterMessages::TakeByte(BYTE byte) {
  if (!inMessage_) {
    if (byte == '%') {
      opening_ = std::min(opening_ + 1, 2);
    } else {
      inMessage_ = byte == '[' && opening_ == 2;
      opening_ = 0;
      open_.clear();
    }
    return;
  }
  if (byte == '\t' || byte == '\r' || byte == '\n') byte = ' ';
  if (byte < 0x20 || byte > 0x7E) return;
  open_.push_back(static_cast<char>(byte));
  if (EndsWith(open_, kClose, kCloseLength)) {
    open_.resize(open_.size() - kCloseLength);
    Complete();
  } else if (EndsWith(open_, "%%[", 3)) {
    open_.clear();  // a new message begins; the open one never ended
  } else if (open_.size() > kLongestMessage + kCloseLength) {
    inMessage_ = false;  // no printer says this much in one message
    open_.clear();
  }
}

void PrinterMessages::Complete() {
  inMessage_ = false;
  size_t first = open_.find_first_not_of(' ');
  size_t last = open_.find_last_not_of(' ');
  if (first != std::string::npos) {
    kept_.append(open_, first, last - first + 1);
    kept_.push_back('\n');
  }
  open_.clear();
  if (kept_.size() > 2 * kKeptBytes) {
    // Drops the oldest whole messages, in one move for many of them.
    size_t from = kept_.find('\n', kept_.size() - kKeptBytes - 1) + 1;
    kept_.erase(0, from);
  }
}

int PrinterMessages::Copy(char *buffer, int size) const {
  if (!buffer || size <= 0) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  size_t limit = std::min(static_cast<size_t>(size - 1), kKeptBytes);
  size_t end = kept_.empty() ? 0 : kept_.size() - 1;  // without the last '\n'
  size_t start = end > limit ? end - limit : 0;
  if (start > 0 && kept_[start - 1] != '\n') {
    size_t next = kept_.find('\n', start);
    if (next < end) {
      start = next + 1;
    } else {
      // Not even the newest message fits: its beginning is given.
      size_t before = kept_.rfind('\n', end - 1);
      start = before == std::string::npos ? 0 : before + 1;
      end = start + limit;
    }
  }
  size_t length = end - start;
  std::memcpy(buffer, kept_.data() + start, length);
  buffer[length] = '\0';
  return static_cast<int>(length);
}

size_t PrinterMessages::Held() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return kept_.size() + open_.size();
}

}  // namespace platform::comm
