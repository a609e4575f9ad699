// The readings of the print server's answers over any IPP message that
// libcups decodes: the refusal of a stopped or rejecting queue, a job's end
// and reason, and the queues' names kept. Every text
// they give is printable and bounded; a queue's name can stand as a port
// name.
#include <cups/cups.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cups_api.h"
#include "ipp_answers.h"
#include "platform/comm.h"
#include "support/fuzz/printable_text.h"

namespace {

using platform::comm::kServerTextMax;

// The harness links libcups: the table holds its calls as linked.
const platform::comm::CupsCalls &LinkedCups() {
  static const platform::comm::CupsCalls calls = [] {
    platform::comm::CupsCalls linked;
    // NOLINTNEXTLINE(bugprone-macro-parentheses)
#define PAGELARK_LINKED_CALL(name) linked.name = &::name;
    PAGELARK_CUPS_CALLS(PAGELARK_LINKED_CALL)
#undef PAGELARK_LINKED_CALL
    return linked;
  }();
  return calls;
}

struct Input {
  const uint8_t *data;
  size_t size;
  size_t at;
};

ssize_t ReadInput(void *context, ipp_uchar_t *buffer, size_t bytes) {
  auto *input = static_cast<Input *>(context);
  size_t n = std::min(bytes, input->size - input->at);
  memcpy(buffer, input->data + input->at, n);
  input->at += n;
  return static_cast<ssize_t>(n);
}

void Check(bool holds) {
  if (!holds) abort();
}

// A text of the answer's: printable, and no longer than its fixed words,
// the names given and count texts of the server's.
void CheckText(const std::string &text, size_t fixed, int count) {
  Check(pagelark::test::IsPrintableText(text));
  Check(text.size() <= fixed + count * (kServerTextMax + 4));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const platform::comm::CupsCalls &cups = LinkedCups();
  Input input{data, size, 0};
  ipp_t *response = ippNew();
  // A message cut short or malformed is read as far as it goes: the
  // readings take whatever it holds.
  ippReadIO(&input, ReadInput, 1, nullptr, response);

  const std::string queue = "ps";
  const std::string server = "print.example:631";
  std::string refusal = platform::comm::QueueRefusal(cups, response, queue, server);
  if (!refusal.empty()) {
    Check(refusal.rfind("The queue ps on print.example:631 is ", 0) == 0);
    CheckText(refusal, 64, 2);
  }

  const std::string jobName = "ps-7";
  platform::comm::JOBANSWER job = platform::comm::ReadJobAnswer(cups, response, jobName);
  CheckText(job.seen, 16, 3);
  Check(job.ended == (job.state >= IPP_JSTATE_CANCELED));
  if (job.ended && job.result == 1) {
    Check(job.state == IPP_JSTATE_COMPLETED && job.text == jobName);
  } else if (job.ended) {
    Check(job.result == IE_HARDWARE);
    CheckText(job.text, 64, 4);
  } else {
    Check(job.text.empty());
  }

  for (const std::string &name : platform::comm::ListedQueueNames(cups, response)) {
    Check(!name.empty() && name.size() < QUEUENAME_SIZE);
    for (unsigned char c : name) Check(c > 0x20 && c < 0x7F && !strchr("/#?%:\\\"'", c));
  }
  ippDelete(response);
  return 0;
}
