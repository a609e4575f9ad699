// What a printer says on its back channel: the status and error messages of
// the form "%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%",
// picked out of whatever else it sends and kept for the port's user.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>

#include "platform/wintypes.h"

namespace platform::comm {

// Fed by the thread that reads the device, read by the program's thread.
// Memory stays bounded however much the printer sends: a message longer than
// kLongestMessage is no message and is dropped, and of the complete messages
// only the newest kKeptBytes are given out (at most twice that is held).
class PrinterMessages {
 public:
  static constexpr size_t kKeptBytes = 4096;
  static constexpr size_t kLongestMessage = 256;

  // Takes bytes as they arrive; a message may be split across any calls.
  void Take(const BYTE *data, size_t count);
  // Copies the newest messages that fit in size - 1 characters, oldest
  // first, one a line (without the brackets, trimmed), NUL-terminated; when
  // not even the newest fits, the newest cut. Returns the length copied.
  int Copy(char *buffer, int size) const;
  // Bytes held for messages, complete and open.
  size_t Held() const;

 private:
  void TakeByte(BYTE byte);
  void Complete();

  mutable std::mutex mutex_;
  std::string kept_;  // complete messages, each ended by '\n', oldest first
  std::string open_;  // what followed the opening "%%[" of an open message
  int opening_ = 0;   // characters of "%%[" seen so far outside a message
  bool inMessage_ = false;
};

}  // namespace platform::comm
