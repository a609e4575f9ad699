// The font name of a Type 1 file: the second word of the text that follows
// the first segment header.
#include "base/state.h"
#include "browser/browser.h"
#include "platform/kernel.h"

namespace {

// Where the first segment's text starts, and how much of it is read.
const LONG kTextOffset = 6;
const UINT kTextRead = 80;

// Words are separated by runs of blanks (0x20 only); the text ends at its
// first NUL or after its last byte.
void CopySecondWord(LPCSTR text, UINT length, LPSTR name) {
  UINT at = 0;
  for (int word = 0; word < 2; word++) {
    while (at < length && text[at] == ' ') at++;
    if (word == 0) {
      while (at < length && text[at] != ' ' && text[at] != '\0') at++;
    }
  }
  int copied = 0;
  while (at < length && text[at] != ' ' && text[at] != '\0' && copied < FONTNAME_SIZE - 1) {
    name[copied++] = text[at++];
  }
  name[copied] = '\0';
}

}  // namespace

void ReadFontName(LPCSTR path, LPSTR name) {
  HFILE file = _lopen(path, READ);
  if (file == HFILE_ERROR) return;
  _llseek(file, kTextOffset, 0);
  LPSTR text = (LPSTR)LocalAlloc(LPTR, kTextRead);
  if (text != NULL) _lread(file, text, kTextRead);
  _lclose(file);
  if (text == NULL) return;
  CopySecondWord(text, kTextRead, name);
  LocalFree(text);
}
