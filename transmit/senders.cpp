// The file senders: a Type 1 font as downloadable PostScript (exitserver
// preamble, clear text as it is, binary segments as hexadecimal text) and a
// macro file byte for byte. A file is read and sent a block at a time, so
// that a file of any size goes with the same memory.
#include "transmit/font_segments.h"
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

// The open file and the movable block its bytes pass through, left locked.
struct SENDFILE {
  HFILE file;
  DWORD length;
  HGLOBAL block;
  BYTE *content;  // the block's address while it is locked
};

// Opens the file and takes the block. SEND_OK, or why the file cannot be
// sent: it cannot be opened or measured, or no memory is to be had.
static int OpenSendFile(LPCSTR path, SENDFILE *send) {
  OFSTRUCT info;
  send->file = OpenFile(path, &info, OF_READ);
  if (send->file == HFILE_ERROR) return SEND_NOTOPENED;
  send->length = MeasureFile(send->file);
  if (send->length == 0xFFFFFFFF) {
    _lclose(send->file);
    return SEND_NOTOPENED;
  }
  send->block = GlobalAlloc(GHND, SEND_BLOCK);
  send->content = send->block ? (BYTE *)GlobalLock(send->block) : NULL;
  if (!send->content) {
    if (send->block) GlobalFree(send->block);
    _lclose(send->file);
    return SEND_NOMEMORY;
  }
  return SEND_OK;
}

static void CloseSendFile(SENDFILE *send) {
  GlobalUnlock(send->block);
  GlobalFree(send->block);
  _lclose(send->file);
}

// Reads count bytes (at most SEND_BLOCK) from the file's position into the
// block; what a short read leaves out is sent as zeros.
static void ReadBlock(SENDFILE *send, DWORD count) {
  DWORD got = _hread(send->file, send->content, count);
  if (got > count) got = 0;
  for (DWORD k = got; k < count; k++) send->content[k] = 0;
}

// Sends count bytes from offset of the file as they are, a block at a time,
// each as one check-after run over the block. The desktop's progress is
// told how far into the file each block ends.
static int SendClearPart(int16_t port, HWND hwnd, SENDFILE *send, DWORD offset, DWORD count) {
  _llseek(send->file, (LONG)offset, 0);
  for (DWORD done = 0; done < count;) {
    DWORD bytes = count - done < SEND_BLOCK ? count - done : SEND_BLOCK;
    ReadBlock(send, bytes);
    PACEDRUN run = {send->content, bytes, send->block, 0, GlobalLock, GlobalUnlock};
    int result = PacedWrite(port, hwnd, &run, PW_CHECKAFTER);
    send->content = (BYTE *)run.data;
    done += bytes;
    SetProgress(hwnd, offset + done, send->length);
    if (result != SEND_OK) return result;
  }
  return SEND_OK;
}

// Sends count bytes from offset of the file as hexadecimal text: each block
// read is turned into chunks of at most HEXCHUNK_SIZE characters, each sent
// as one run with the block unlocked, and the desktop's progress told after
// each.
static int SendHexPart(int16_t port, HWND hwnd, SENDFILE *send, DWORD offset, DWORD count,
                       LPSTR chunk) {
  _llseek(send->file, (LONG)offset, 0);
  for (DWORD done = 0; done < count;) {
    DWORD blockBytes = count - done < SEND_BLOCK ? count - done : SEND_BLOCK;
    ReadBlock(send, blockBytes);
    for (DWORD at = 0; at < blockBytes;) {
      DWORD bytes = blockBytes - at < HEXCHUNK_SIZE / 2 ? blockBytes - at : HEXCHUNK_SIZE / 2;
      const BYTE *source = send->content + at;
      for (DWORD k = 0; k < bytes; k++) {
        chunk[2 * k] = hexDigits[source[k] >> 4];
        chunk[2 * k + 1] = hexDigits[source[k] & 0x0F];
      }
      at += bytes;
      PACEDRUN run = {(const BYTE *)chunk, 2 * bytes, 0, 0, NULL, NULL};
      GlobalUnlock(send->block);
      int result = PacedWrite(port, hwnd, &run, PW_CHECKBEFORE);
      send->content = (BYTE *)GlobalLock(send->block);
      SetProgress(hwnd, offset + done + at, send->length);
      if (result != SEND_OK) return result;
    }
    done += blockBytes;
  }
  return SEND_OK;
}

// Sends every segment of a checked font in file order.
static int SendFontSegments(int16_t port, HWND hwnd, SENDFILE *send, LPSTR chunk) {
  FONTWALK walk;
  FONTSEGMENT segment;
  int result = SEND_OK;

  StartFontWalk(&walk);
  while (result == SEND_OK && NextFileSegment(send->file, send->length, &walk, &segment) > 0) {
    if (segment.type == PFB_BINARY) {
      result = SendHexPart(port, hwnd, send, segment.offset, segment.length, chunk);
    } else {
      result = SendClearPart(port, hwnd, send, segment.offset, segment.length);
    }
  }
  return result;
}

int SendTypeOneFont(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd) {
  SENDFILE send;
  FONTWALK walk;

  int opened = OpenSendFile(path, &send);
  if (opened != SEND_OK) return opened;
  // A file that is no font, or lacks the memory to be sent, sends nothing.
  int result =
      CheckFileSegments(send.file, send.length, &walk) == PFB_FONT ? SEND_OK : SEND_NOTFONT;
  LPSTR chunk = result == SEND_OK ? (LPSTR)LocalAlloc(LPTR, HEXCHUNK_SIZE) : NULL;
  if (result == SEND_OK && !chunk) result = SEND_NOMEMORY;
  if (result == SEND_OK) SetProgress(hwnd, 0, send.length);
  if (result == SEND_OK) result = WriteWhole(port, hwnd, preamble, lstrlen(preamble));
  if (result == SEND_OK) result = SendFontSegments(port, hwnd, &send, chunk);
  if (chunk) LocalFree(chunk);
  CloseSendFile(&send);
  return result;
}

int SendMacroFile(int16_t port, LPCSTR path, HWND hwnd) {
  SENDFILE send;

  int opened = OpenSendFile(path, &send);
  if (opened != SEND_OK) return opened;
  SetProgress(hwnd, 0, send.length);
  int result = SendClearPart(port, hwnd, &send, 0, send.length);
  CloseSendFile(&send);
  return result;
}
