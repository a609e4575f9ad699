#include "ipp_answers.h"

#include <string.h>

#include "platform/comm.h"

namespace platform::comm {
namespace {

// The length of the UTF-8 sequence that starts text[at], and its code point
// in *ch; 0 when the bytes there are no well-formed sequence.
size_t Utf8Sequence(const std::string &text, size_t at, char32_t *ch) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  size_t length = (lead & 0xE0) == 0xC0   ? 2
                  : (lead & 0xF0) == 0xE0 ? 3
                  : (lead & 0xF8) == 0xF0 ? 4
                                          : 0;
  if (length == 0 || at + length > text.size()) return 0;
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    value = (value << 6) | (next & 0x3F);
  }
  static const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *ch = value;
  return length;
}

// Text cut to kServerTextMax bytes, at a character's start, "..." telling
// the cut.
std::string Bounded(std::string text) {
  if (text.size() <= kServerTextMax) return text;
  size_t end = kServerTextMax - 3;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  return text + "...";
}

// The keywords of a list attribute, joined, without "none".
std::string Keywords(const CupsCalls &cups, ipp_t *response, const char *name) {
  ipp_attribute_t *found = cups.ippFindAttribute(response, name, IPP_TAG_KEYWORD);
  std::string text;
  for (int i = 0; found && i < cups.ippGetCount(found) && text.size() <= kServerTextMax; ++i) {
    const char *word = cups.ippGetString(found, i, nullptr);
    if (!word || strcmp(word, "none") == 0) continue;
    text += (text.empty() ? "" : ", ") + std::string(word, strnlen(word, kServerTextMax + 1));
  }
  return Bounded(PrintableText(text));
}

std::string Text(const CupsCalls &cups, ipp_t *response, const char *name) {
  ipp_attribute_t *found = cups.ippFindAttribute(response, name, IPP_TAG_TEXT);
  const char *text = found ? cups.ippGetString(found, 0, nullptr) : nullptr;
  return text ? Bounded(PrintableText(text)) : "";
}

// "message (reasons)", or the one of them there is.
std::string Said(const std::string &message, const std::string &reasons) {
  if (message.empty()) return reasons;
  if (reasons.empty()) return message;
  return message + " (" + reasons + ")";
}

// A queue's name as the server gives it is taken only when it can stand as
// a port name and in a URL's path: printable ASCII without blanks or the
// characters a path or a port name gives a meaning, short enough for a port name.
bool IsTakenName(const char *name) {
  size_t length = strlen(name);
  if (length == 0 || length >= QUEUENAME_SIZE) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c <= 0x20 || c >= 0x7F || strchr("/#?%:\\\"'", c) != nullptr) return false;
  }
  return true;
}

}  // namespace

std::string PrintableText(const std::string &text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) {
      out += c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c);
      ++at;
      continue;
    }
    char32_t ch = 0;
    size_t length = Utf8Sequence(text, at, &ch);
    if (length == 0) {
      out += '?';
      ++at;
      continue;
    }
    // A C1 control encoded as UTF-8 is a control to the terminal all the same.
    if (ch < 0xA0) {
      out += ' ';
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string QueueRefusal(const CupsCalls &cups, ipp_t *response, const std::string &queue,
                         const std::string &server) {
  ipp_attribute_t *state = cups.ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t *accepting =
      cups.ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  bool stopped = state && cups.ippGetInteger(state, 0) == IPP_PSTATE_STOPPED;
  bool rejecting = accepting && !cups.ippGetBoolean(accepting, 0);
  if (!stopped && !rejecting) return "";
  std::string said = Said(Text(cups, response, "printer-state-message"),
                          Keywords(cups, response, "printer-state-reasons"));
  return "The queue " + queue + " on " + server + " " +
         (rejecting ? "is not accepting jobs" : "is stopped") + (said.empty() ? "." : ": " + said);
}

JOBANSWER ReadJobAnswer(const CupsCalls &cups, ipp_t *response, const std::string &jobName) {
  JOBANSWER answer{};
  ipp_attribute_t *found = cups.ippFindAttribute(response, "job-state", IPP_TAG_ENUM);
  answer.state = found ? cups.ippGetInteger(found, 0) : 0;
  std::string reasons = Keywords(cups, response, "job-state-reasons");
  std::string printer = Said(Text(cups, response, "job-printer-state-message"),
                             Keywords(cups, response, "job-printer-state-reasons"));
  answer.seen = std::to_string(answer.state) + reasons + printer;
  answer.ended = answer.state >= IPP_JSTATE_CANCELED;
  if (!answer.ended) return answer;
  if (answer.state == IPP_JSTATE_COMPLETED) {
    answer.result = 1;
    answer.text = jobName;
    return answer;
  }
  answer.result = IE_HARDWARE;
  answer.text = "The print server " +
                std::string(answer.state == IPP_JSTATE_CANCELED ? "canceled" : "aborted") +
                " the job " + jobName + ": " +
                Said(Text(cups, response, "job-state-message"), reasons);
  if (!printer.empty()) answer.text += "; printer: " + printer;
  return answer;
}

int CreatedJobId(const CupsCalls &cups, ipp_t *response) {
  ipp_attribute_t *id = cups.ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
  return id ? cups.ippGetInteger(id, 0) : 0;
}

std::vector<std::string> ListedQueueNames(const CupsCalls &cups, ipp_t *response) {
  std::vector<std::string> names;
  for (ipp_attribute_t *name = cups.ippFindAttribute(response, "printer-name", IPP_TAG_NAME); name;
       name = cups.ippFindNextAttribute(response, "printer-name", IPP_TAG_NAME)) {
    const char *text = cups.ippGetString(name, 0, nullptr);
    if (text && IsTakenName(text)) names.emplace_back(text);
  }
  return names;
}

}  // namespace platform::comm
