// Reading a printer's answer to the query job: one message a line, each
// "%%[ Pagelark: KIND VALUE ]%%". Nothing in it is trusted: lines of any
// other shape, names that are no PostScript names and figures that are no
// numbers are dropped.
#include <stdlib.h>
#include <string.h>

#include "jobs/printer_query.h"

static const char LEAD[] = "%%[ Pagelark: ";
static const char TAIL[] = " ]%%";
static const char DISK_PREFIX[] = "fonts/";

// The value of an answer line from line (length characters) and its kind,
// both cut out in place: the kind and value are copied to kind and value.
// 1, or -1 when the line is no answer.
static int SplitLine(LPCSTR line, int length, char *kind, int kindSize, char *value,
                     int valueSize) {
  int lead = (int)sizeof LEAD - 1, tail = (int)sizeof TAIL - 1;
  if (length < lead + tail + 1 || strncmp(line, LEAD, lead) != 0 ||
      strncmp(line + length - tail, TAIL, tail) != 0)
    return -1;
  LPCSTR body = line + lead;
  int bodyLength = length - lead - tail;
  int k = 0;
  while (k < bodyLength && body[k] != ' ') ++k;
  if (k == 0 || k >= kindSize) return -1;
  memcpy(kind, body, k);
  kind[k] = '\0';
  int v = k < bodyLength ? bodyLength - k - 1 : 0;
  if (v >= valueSize) return -1;
  memcpy(value, body + bodyLength - v, v);
  value[v] = '\0';
  return 1;
}

// 1 when text is a PostScript name that fits: printable characters that
// are neither blanks nor delimiters.
static int IsPostScriptName(LPCSTR text) {
  int length = 0;
  for (; text[length]; ++length) {
    unsigned char c = (unsigned char)text[length];
    if (c <= 0x20 || c >= 0x7F || strchr("()<>[]{}/%", c)) return -1;
  }
  return length > 0 && length < HOLDS_NAMESIZE ? 1 : -1;
}

// Copies printable text into buffer; -1 (nothing copied) when it holds
// anything else or does not fit.
static int CopyPrintable(LPCSTR text, char *buffer, int size) {
  int length = 0;
  for (; text[length]; ++length) {
    unsigned char c = (unsigned char)text[length];
    if (c < 0x20 || c >= 0x7F) return -1;
  }
  if (length == 0 || length >= size) return -1;
  memcpy(buffer, text, length + 1);
  return 1;
}

// A decimal figure of 0 to 4294967295 that runs to the end or a blank.
static int ReadFigure(LPCSTR *text, DWORD *figure) {
  LPCSTR at = *text;
  unsigned long long value = 0;
  int digits = 0;
  for (; *at >= '0' && *at <= '9'; ++at) {
    value = value * 10 + (unsigned)(*at - '0');
    if (++digits > 10 || value > 0xFFFFFFFFull) return -1;
  }
  if (digits == 0 || (*at && *at != ' ')) return -1;
  *figure = (DWORD)value;
  *text = *at ? at + 1 : at;
  return 1;
}

// "USED MAX", with no more than the memory there is in use.
static void TakeMemory(LPCSTR value, PRINTERHOLDS *holds) {
  DWORD used, max;
  if (ReadFigure(&value, &used) < 0 || ReadFigure(&value, &max) < 0 || *value || used > max) return;
  holds->vmUsed = used;
  holds->vmMax = max;
  holds->knowsMemory = TRUE;
}

static void TakeFont(LPCSTR name, BYTE where, PRINTERHOLDS *holds) {
  if (where == HELD_DISK) {
    if (strncmp(name, DISK_PREFIX, sizeof DISK_PREFIX - 1) != 0) return;
    name += sizeof DISK_PREFIX - 1;
  }
  if (IsPostScriptName(name) < 0 || holds->fontCount >= HOLDS_MAXFONTS) return;
  HELDFONT *font = &holds->fonts[holds->fontCount++];
  strcpy(font->name, name);
  font->where = where;
}

static int CompareHeld(const void *a, const void *b) {
  const HELDFONT *x = (const HELDFONT *)a, *y = (const HELDFONT *)b;
  if (x->where != y->where) return x->where - y->where;
  return strcmp(x->name, y->name);
}

// Sorts the fonts and drops a name held twice in one place.
static void SortFonts(PRINTERHOLDS *holds) {
  qsort(holds->fonts, holds->fontCount, sizeof holds->fonts[0], CompareHeld);
  int kept = 0;
  for (int i = 0; i < holds->fontCount; ++i) {
    if (kept > 0 && CompareHeld(&holds->fonts[kept - 1], &holds->fonts[i]) == 0) continue;
    if (kept != i) holds->fonts[kept] = holds->fonts[i];
    ++kept;
  }
  holds->fontCount = kept;
}

// Empties holds, keeping its port.
static void ClearHolds(PRINTERHOLDS *holds) {
  char port[sizeof holds->port];
  memcpy(port, holds->port, sizeof port);
  memset(holds, 0, offsetof(PRINTERHOLDS, fonts));
  memcpy(holds->port, port, sizeof port);
}

// "TAG COUNT" of an answer's end: 1 when the tag is ours and the count a
// figure.
static int ReadEnd(LPCSTR value, LPCSTR tag, DWORD *counted) {
  size_t tagLength = strlen(tag);
  if (strncmp(value, tag, tagLength) != 0 || value[tagLength] != ' ') return -1;
  LPCSTR figure = value + tagLength + 1;
  return ReadFigure(&figure, counted) > 0 && !*figure ? 1 : -1;
}

int ParsePrinterAnswer(LPCSTR messages, LPCSTR tag, PRINTERHOLDS *holds) {
  ClearHolds(holds);
  BOOL begun = FALSE, ended = FALSE;
  DWORD fontLines = 0, counted = 0;
  char kind[16];
  char value[HOLDS_NAMESIZE + sizeof DISK_PREFIX];
  for (LPCSTR line = messages; *line;) {
    LPCSTR end = strchr(line, '\n');
    int length = end ? (int)(end - line) : (int)strlen(line);
    if (SplitLine(line, length, kind, sizeof kind, value, sizeof value) > 0) {
      if (strcmp(kind, "begin") == 0) {
        // Another question's answer is passed over.
        ClearHolds(holds);
        begun = strcmp(value, tag) == 0;
        ended = FALSE;
        fontLines = 0;
      } else if (!begun || ended) {
        // Not part of an answer.
      } else if (strcmp(kind, "product") == 0) {
        CopyPrintable(value, holds->product, sizeof holds->product);
      } else if (strcmp(kind, "version") == 0) {
        CopyPrintable(value, holds->version, sizeof holds->version);
      } else if (strcmp(kind, "revision") == 0) {
        CopyPrintable(value, holds->revision, sizeof holds->revision);
      } else if (strcmp(kind, "vm") == 0) {
        TakeMemory(value, holds);
      } else if (strcmp(kind, "memory") == 0 || strcmp(kind, "disk") == 0) {
        ++fontLines;
        TakeFont(value, kind[0] == 'd' ? HELD_DISK : HELD_MEMORY, holds);
      } else if (strcmp(kind, "end") == 0) {
        ended = ReadEnd(value, tag, &counted) > 0;
        if (!ended) begun = FALSE;
      }
    } else if (begun && !ended) {
      // An answer line too long to take counts as a line that was dropped.
      if (length > 0 && strncmp(line, LEAD, sizeof LEAD - 1) == 0) {
        LPCSTR kindAt = line + sizeof LEAD - 1;
        if (strncmp(kindAt, "memory ", 7) == 0 || strncmp(kindAt, "disk ", 5) == 0) ++fontLines;
      }
    }
    line = end ? end + 1 : line + length;
  }
  SortFonts(holds);
  holds->answered = begun && ended && counted == fontLines;
  return holds->answered ? 1 : -1;
}
