// pagelark --send --report json: one JSON object a line on standard output
// for each file at each printer, in the order the files end.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "send.h"
#include "transmit/font_files.h"

namespace {

// The length of the UTF-8 sequence at text (of at most left bytes), or 0
// when it is not one: overlong forms, surrogates and values past U+10FFFF
// are not.
int Utf8Length(const unsigned char *text, size_t left) {
  unsigned char first = text[0];
  int length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC2 ? 2 : 0;
  if (first > 0xF4 || length == 0 || (size_t)length > left) return 0;
  for (int i = 1; i < length; ++i) {
    if ((text[i] & 0xC0) != 0x80) return 0;
  }
  if (first == 0xE0 && text[1] < 0xA0) return 0;
  if (first == 0xED && text[1] >= 0xA0) return 0;
  if (first == 0xF0 && text[1] < 0x90) return 0;
  if (first == 0xF4 && text[1] >= 0x90) return 0;
  return length;
}

}  // namespace

// A JSON string of text: quotes, backslashes and control characters
// escaped, and each byte that is no part of UTF-8 written as the character
// of its number (\u0080 to \u00ff), so that the line is always valid.
void AppendString(std::string *json, const char *text) {
  json->push_back('"');
  const unsigned char *at = (const unsigned char *)text;
  size_t left = strlen(text);
  while (left > 0) {
    unsigned char c = *at;
    int length = c >= 0x80 ? Utf8Length(at, left) : 1;
    char escape[8];
    if (c == '"' || c == '\\') {
      json->push_back('\\');
      json->push_back((char)c);
    } else if (c < 0x20 || c == 0x7F || length == 0) {
      snprintf(escape, sizeof escape, "\\u%04x", c);
      json->append(escape);
      length = 1;
    } else {
      json->append((const char *)at, length);
    }
    at += length;
    left -= length;
  }
  json->push_back('"');
}

void AppendMember(std::string *json, const char *name, const char *value) {
  json->append(json->size() > 1 ? ",\"" : "\"").append(name).append("\":");
  if (value)
    AppendString(json, value);
  else
    json->append("null");
}

// The kind of a file as the report names it: "Type 1" for a PFB, as
// before the other kinds, their own names, "font" for a font file that
// cannot be read, "file" for any other.
static const char *ReportedKind(int kind) {
  if (kind == 0) return "file";
  if (kind < 0) return "font";
  return kind == FONT_PFB ? "Type 1" : FontKindName(kind);
}

void CopyTargetWithoutPassword(const char *target, char *out, int size) {
  std::string text = target;
  size_t scheme = text.find("://");
  if (scheme != std::string::npos) {
    size_t start = scheme + 3;
    size_t end = text.find_first_of("/?#", start);
    size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
    if (at != std::string::npos && at >= start) text.erase(start, at + 1 - start);
  }
  snprintf(out, size, "%s", text.c_str());
}

void ReportFile(const SENDPRINTER *printer, const SENDFILES *files, char **fields, int fieldCount) {
  if (fieldCount < 8) return;
  int index = atoi(fields[1]);
  if (index < 0 || index >= files->count) return;
  int kind = atoi(fields[2]);
  bool font = kind != 0;
  const char *reason = fields[4];
  char target[SENDTARGET_SIZE];
  CopyTargetWithoutPassword(printer->target, target, sizeof target);
  std::string json = "{";
  AppendMember(&json, "printer", printer->pair.device);
  AppendMember(&json, "port", printer->pair.port);
  AppendMember(&json, "target", target);
  AppendMember(&json, "file", files->names[index]);
  AppendMember(&json, "kind", ReportedKind(kind));
  AppendMember(&json, "font", font ? fields[5] : NULL);
  json.append(",\"bytes\":").append(fields[3]);
  AppendMember(&json, "status", reason[0] ? "failed" : "sent");
  // The reason names the target as the system tried it: with no password.
  std::string said = reason;
  size_t at = said.find(printer->target);
  if (printer->target[0] && at != std::string::npos)
    said.replace(at, strlen(printer->target), target);
  AppendMember(&json, "reason", said.c_str());
  AppendMember(&json, "job", fields[6][0] ? fields[6] : NULL);
  json.append(",\"messages\":[");
  std::string messages = fields[7];
  size_t start = 0;
  for (bool first = true; start < messages.size(); first = false) {
    size_t end = messages.find(SENDFIELD_LINES, start);
    if (end == std::string::npos) end = messages.size();
    if (!first) json.push_back(',');
    AppendString(&json, messages.substr(start, end - start).c_str());
    start = end + 1;
  }
  json.append("]}\n");
  fwrite(json.data(), 1, json.size(), stdout);
  fflush(stdout);
}
