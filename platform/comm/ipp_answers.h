// What the print server's answers say, as the print-server port uses it:
// the readings of IPP responses, apart from the requests that fetch them.
// Every text taken from an answer is printable and bounded, for it reaches
// the terminal.
#pragma once

#include <string>
#include <vector>

#include "cups_api.h"

namespace platform::comm {

// The most bytes of one text of the server's (a message, a list of
// reasons) that an answer keeps.
constexpr size_t kServerTextMax = 256;

// The server's words as one line of printable text: control characters
// (C1 ones too) become blanks, bytes that are no UTF-8 '?'.
std::string PrintableText(const std::string &text);

// The refusal of a queue that a Get-Printer-Attributes answer shows
// stopped or not accepting jobs, with the administrator's reason, naming
// the queue and its server; empty when the queue takes jobs.
std::string QueueRefusal(const CupsCalls &cups, ipp_t *response, const std::string &queue,
                         const std::string &server);

// A job's state as a Get-Job-Attributes answer tells it.
struct JOBANSWER {
  int state;         // the job-state, 0 when the answer has none
  std::string seen;  // changes whenever the state or its reasons change
  bool ended;        // the job was canceled, aborted or completed
  int result;        // once ended: 1 completed, IE_HARDWARE otherwise
  std::string text;  // once ended: the job's name, or why it did not complete
};
JOBANSWER ReadJobAnswer(const CupsCalls &cups, ipp_t *response, const std::string &jobName);

// The job-id of a Create-Job answer; 0 when it has none.
int CreatedJobId(const CupsCalls &cups, ipp_t *response);

// The queues' names of a CUPS-Get-Printers answer that can stand as port
// names, in the server's order.
std::vector<std::string> ListedQueueNames(const CupsCalls &cups, ipp_t *response);

}  // namespace platform::comm
