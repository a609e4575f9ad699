// The scripted port for tests: installed under a port name, it takes the
// place of the real device whenever OpenComm opens that name, records every
// driver call with its bytes in order, and answers with scripted error words,
// queue levels and write results.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/comm.h"

namespace pagelark::test {

enum class CommCallKind { Open, Write, GetError, Flush, Close, BuildDCB, SetState };

struct CommCall {
  CommCallKind kind;
  int16_t port = 0;   // the handle (BuildDCB: -1)
  std::string bytes;  // Write: the bytes handed; BuildDCB: the definition text
  int arg = 0;        // Open: output queue size; Write: count; Flush: queue;
                      // GetError: the cbOutQue reported
  int result = 0;     // what the driver call returned
  DCB dcb{};          // BuildDCB: the block filled; SetState: the block applied
};

// One answer of GetCommError: the error word and the output queue level.
struct CommStatus {
  int error = 0;
  UINT outQueue = 0;
};

struct CommScript {
  int16_t openError = 0;            // a negative IE_ value makes OpenComm fail
  std::deque<CommStatus> statuses;  // taken in order; then {0, 0}
  // When set, answers every GetCommError instead of statuses.
  std::function<CommStatus(const CommScript &)> status;
  std::deque<int> writeResults;  // taken in order by WriteComm; then the count
  int closeResult = 0;           // what CloseComm returns
  std::string printerSays;       // what the printer sends back, heard at the open
  std::vector<CommCall> calls;   // every call, in order
  // Called after each call has been recorded (tests post messages from it).
  std::function<void(const CommCall &)> onCall;

  // The bytes of every WriteComm call, in order.
  std::string Written() const;
  // The bytes that WriteComm took (as many of each call's as it returned).
  std::string Taken() const;
  // Calls of one kind.
  int Count(CommCallKind kind) const;
};

// OpenComm of portName ("COM1:", "lpt2" ... without regard to case) uses the
// script until it is removed.
void InstallScriptedPort(const char *portName, std::shared_ptr<CommScript> script);
void RemoveScriptedPort(const char *portName);

}  // namespace pagelark::test
