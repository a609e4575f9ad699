// Port access, the paced writer and the file senders.
#pragma once

#include "platform/comm.h"
#include "platform/kernel.h"
#include "platform/user.h"

#define EOJ_CHAR 0x04
#define INQUEUE_SIZE 2
#define OUTQUEUE_SIZE 512

// The forms of PacedWrite: status read after each byte (data in a block
// that is unlocked during waits) or before each character (fixed buffer).
#define PW_CHECKAFTER 0
#define PW_CHECKBEFORE 1

// The output queue level at or below which a burst may start, and the
// length of a burst of the check-after form.
#define PW_THRESHOLD 256
#define PW_BURST 256

// A run of bytes for PacedWrite. Check-after: the run lies at offset in the
// block that lock returns; the block is locked on entry, unlock is called
// before each wait and lock after it, and on return data holds the address
// that the last lock returned (the block may have moved). Check-before: data
// points to a fixed buffer of count bytes, count at most 256.
struct PACEDRUN {
  const BYTE *data;
  DWORD count;
  HGLOBAL block;
  DWORD offset;
  LPVOID (*lock)(HGLOBAL block);
  BOOL (*unlock)(HGLOBAL block);
};

// Results of the senders and of PacedWrite.
#define SEND_OK 1
#define SEND_NOTSENT (-1)  // the file could not be opened or is no font
#define SEND_STALLED (-2)  // the printer stopped taking data

// Files above this size are treated as files that cannot be opened.
#define SEND_MAXFILE (16UL * 1024 * 1024)
// The hexadecimal text of a binary segment goes out in chunks of this many
// characters, made from half as many bytes.
#define HEXCHUNK_SIZE 256
// The buffer of the exitserver preamble.
#define PREAMBLE_SIZE 50

void PumpMessages(HWND hwnd);
// Returns SEND_OK once every byte is handed to the driver, SEND_STALLED
// when the driver reports that the printer took nothing for its retry time.
int PacedWrite(int16_t port, HWND hwnd, PACEDRUN *run, int form);
void ConfigureSerialPort(LPCSTR portName);
// The preamble is the exitserver text that keeps the font resident, at
// most PREAMBLE_SIZE - 1 characters.
int SendTypeOneFont(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd);
int SendMacroFile(int16_t port, LPCSTR path, HWND hwnd);
DWORD MeasureFile(HFILE file);
