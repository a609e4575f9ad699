// The font name of a Type 1 file: the second word of the first line of its
// clear text (after the first segment header in the PFB layout, at the
// start in the ASCII one), else the /FontName its clear text defines.
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

namespace {

// Where the first segment's text starts in the PFB layout, how much of it
// holds the first line, and how much is searched for /FontName when that
// line names none (a page, read as cheaply as the line).
const LONG kTextOffset = 6;
const UINT kLineRead = 80;
const UINT kClearTextRead = 4096;

BOOL EndsLine(char c) {
  return c == '\r' || c == '\n' || c == '\0';
}

// Copies at most FONTNAME_SIZE - 1 characters of text up to the first
// character that stop accepts; returns how many were copied.
template <typename Stop>
int CopyWord(LPCSTR text, UINT at, UINT length, LPSTR name, Stop stop) {
  int copied = 0;
  while (at < length && !stop(text[at]) && copied < FONTNAME_SIZE - 1) name[copied++] = text[at++];
  name[copied] = '\0';
  return copied;
}

// The second word of the first line: words are separated by runs of blanks
// (0x20), and a word ends at a blank or at the line's end.
int CopySecondWord(LPCSTR text, UINT length, LPSTR name) {
  UINT at = 0;
  while (at < length && text[at] == ' ') at++;
  while (at < length && text[at] != ' ' && !EndsLine(text[at])) at++;
  while (at < length && text[at] == ' ') at++;
  return CopyWord(text, at, length, name, [](char c) { return c == ' ' || EndsLine(c); });
}

BOOL IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

// PostScript ends a name at white space and at its delimiters.
BOOL EndsName(char c) {
  for (LPCSTR d = "/[]{}()<>%"; *d; ++d) {
    if (c == *d) return TRUE;
  }
  return IsSpace(c);
}

// The literal name after "/FontName" in the clear text, as in
// "/FontName /CharterBT-Roman def".
int CopyFontNameKey(LPCSTR text, UINT length, LPSTR name) {
  static const char kKey[] = "/FontName";
  const UINT keyLength = sizeof kKey - 1;
  for (UINT at = 0; at + keyLength < length; at++) {
    UINT k = 0;
    while (k < keyLength && text[at + k] == kKey[k]) k++;
    if (k < keyLength || !EndsName(text[at + k])) continue;
    UINT value = at + k;
    while (value < length && IsSpace(text[value])) value++;
    if (value >= length || text[value] != '/') return 0;
    return CopyWord(text, value + 1, length, name, EndsName);
  }
  return 0;
}

// One read takes both the first line and the clear text that is searched
// when that line names nothing: a font file is read once, in one call.
void ReadNameAt(LPCSTR path, LONG textOffset, LPSTR name) {
  HFILE file = _lopen(path, READ);
  if (file == HFILE_ERROR) return;
  _llseek(file, textOffset, 0);
  char found[FONTNAME_SIZE];
  int copied = 0;
  LPSTR text = (LPSTR)LocalAlloc(LPTR, kClearTextRead);
  if (text != NULL) {
    _lread(file, text, kClearTextRead);
    copied = CopySecondWord(text, kLineRead, found);
    if (copied == 0) copied = CopyFontNameKey(text, kClearTextRead, found);
    LocalFree(text);
  }
  _lclose(file);
  if (copied > 0) lstrcpy(name, found);
}

}  // namespace

void ReadFontName(LPCSTR path, LPSTR name) {
  ReadNameAt(path, kTextOffset, name);
}

void ReadTextFontName(LPCSTR path, LPSTR name) {
  ReadNameAt(path, 0, name);
}
