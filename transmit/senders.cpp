// The file senders: a Type 1 font as downloadable PostScript (exitserver
// preamble, clear text as it is, binary segments as hexadecimal text) and a
// macro file byte for byte.
#include "transmit/fontsegments.h"
#include "transmit/transmit.h"

static const char hexDigits[] = "0123456789ABCDEF";

// The length of an open file, its position left where it was. A file that
// cannot be measured gives 0xFFFFFFFF, which no sender takes.
DWORD MeasureFile(HFILE file) {
  LONG saved = _llseek(file, 0, 1);
  LONG length = _llseek(file, 0, 2);
  _llseek(file, saved, 0);
  return (DWORD)length;
}

// Reads the whole file into a new zero-filled movable block, left locked.
// SEND_OK, or why the file cannot be sent: it cannot be opened, it is above
// SEND_MAXFILE, or no memory is to be had. *length is the number of bytes
// read.
static int ReadWholeFile(LPCSTR path, HGLOBAL *block, BYTE **content, DWORD *length) {
  OFSTRUCT info;
  HFILE file = OpenFile(path, &info, OF_READ);
  if (file == HFILE_ERROR) return SEND_NOTOPENED;
  DWORD size = MeasureFile(file);
  if (size == 0xFFFFFFFF) {
    _lclose(file);
    return SEND_NOTOPENED;
  }
  if (size > SEND_MAXFILE) {
    _lclose(file);
    return SEND_TOOLARGE;
  }
  *block = GlobalAlloc(GHND, size + 1);
  *content = *block ? (BYTE *)GlobalLock(*block) : NULL;
  if (!*content) {
    if (*block) GlobalFree(*block);
    _lclose(file);
    return SEND_NOMEMORY;
  }
  DWORD got = _hread(file, *content, size);
  _lclose(file);
  *length = got <= size ? got : 0;
  return SEND_OK;
}

static void FreeContent(HGLOBAL block) {
  GlobalUnlock(block);
  GlobalFree(block);
}

// Sends count bytes at offset of the locked block as one check-after run;
// *content follows the block when it moves. The desktop's progress is told
// how far into the file of total bytes the run ends.
static int SendClearRun(int16_t port, HWND hwnd, HGLOBAL block, BYTE **content, DWORD offset,
                        DWORD count, DWORD total) {
  PACEDRUN run = {*content, count, block, offset, GlobalLock, GlobalUnlock};
  int result = PacedWrite(port, hwnd, &run, PW_CHECKAFTER);
  *content = (BYTE *)run.data;
  SetProgress(hwnd, offset + count, total);
  return result;
}

// Sends count bytes at offset as hexadecimal text, one chunk of at most
// HEXCHUNK_SIZE characters at a time, with the block unlocked while a chunk
// is written, and the desktop's progress told after each.
static int SendHexRun(int16_t port, HWND hwnd, HGLOBAL block, BYTE **content, DWORD offset,
                      DWORD count, DWORD total, LPSTR chunk) {
  DWORD done = 0;
  while (done < count) {
    DWORD bytes = count - done < HEXCHUNK_SIZE / 2 ? count - done : HEXCHUNK_SIZE / 2;
    const BYTE *source = *content + offset + done;
    for (DWORD k = 0; k < bytes; k++) {
      chunk[2 * k] = hexDigits[source[k] >> 4];
      chunk[2 * k + 1] = hexDigits[source[k] & 0x0F];
    }
    done += bytes;
    PACEDRUN run = {(const BYTE *)chunk, 2 * bytes, 0, 0, NULL, NULL};
    GlobalUnlock(block);
    int result = PacedWrite(port, hwnd, &run, PW_CHECKBEFORE);
    *content = (BYTE *)GlobalLock(block);
    SetProgress(hwnd, offset + done, total);
    if (result != SEND_OK) return result;
  }
  return SEND_OK;
}

// Sends every segment of a checked font in file order.
static int SendFontSegments(int16_t port, HWND hwnd, HGLOBAL block, BYTE **content, DWORD length,
                            LPSTR chunk) {
  FONTWALK walk;
  FONTSEGMENT segment;
  int result = SEND_OK;

  StartFontWalk(&walk);
  while (result == SEND_OK && NextFontSegment(*content, length, &walk, &segment) > 0) {
    if (segment.type == PFB_BINARY) {
      result =
          SendHexRun(port, hwnd, block, content, segment.offset, segment.length, length, chunk);
    } else {
      result = SendClearRun(port, hwnd, block, content, segment.offset, segment.length, length);
    }
  }
  return result;
}

int SendTypeOneFont(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd) {
  HGLOBAL block;
  BYTE *content;
  DWORD length;
  FONTWALK walk;

  int read = ReadWholeFile(path, &block, &content, &length);
  if (read != SEND_OK) return read;
  // A file that is no font, or lacks the memory to be sent, sends nothing.
  int result = CheckFontSegments(content, length, &walk) == PFB_FONT ? SEND_OK : SEND_NOTFONT;
  LPSTR chunk = result == SEND_OK ? (LPSTR)LocalAlloc(LPTR, HEXCHUNK_SIZE) : NULL;
  if (result == SEND_OK && !chunk) result = SEND_NOMEMORY;
  if (result == SEND_OK) SetProgress(hwnd, 0, length);
  if (result == SEND_OK) result = WriteWhole(port, hwnd, preamble, lstrlen(preamble));
  if (result == SEND_OK) result = SendFontSegments(port, hwnd, block, &content, length, chunk);
  if (chunk) LocalFree(chunk);
  FreeContent(block);
  return result;
}

int SendMacroFile(int16_t port, LPCSTR path, HWND hwnd) {
  HGLOBAL block;
  BYTE *content;
  DWORD length;

  int read = ReadWholeFile(path, &block, &content, &length);
  if (read != SEND_OK) return read;
  SetProgress(hwnd, 0, length);
  int result = SendClearRun(port, hwnd, block, &content, 0, length, length);
  FreeContent(block);
  return result;
}
