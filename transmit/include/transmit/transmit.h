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

// Results of the senders, PacedWrite and the direct writes. Every result
// but SEND_OK and SEND_STALLED means that nothing reached the port, except
// SEND_REFUSED, which only the job frame gives: the file was sent, and the
// print server ended its job otherwise than completed.
#define SEND_OK 1
#define SEND_NOTOPENED (-1)  // the file cannot be opened or read
#define SEND_STALLED (-2)    // the printer stopped taking data and was given up
#define SEND_NOTFONT (-3)    // the file is not a Type 1 font in the PFB layout
#define SEND_TOOLARGE (-4)   // the file is above SEND_MAXFILE
#define SEND_NOMEMORY (-5)   // no memory to hold the file
#define SEND_REFUSED (-6)    // the print server did not complete the file's job

// The largest file the senders take.
#define SEND_MAXFILE (16UL * 1024 * 1024)
// The hexadecimal text of a binary segment goes out in chunks of this many
// characters, made from half as many bytes.
#define HEXCHUNK_SIZE 256
// The buffer of the exitserver preamble.
#define PREAMBLE_SIZE 50

void PumpMessages(HWND hwnd);

// Asked when the driver reports that the printer has taken nothing for its
// retry time: TRUE waits again with everything still queued, FALSE gives
// the printer up (the write returns SEND_STALLED).
typedef BOOL (*STALLPROC)(int16_t port, HWND hwnd);
// Installs the procedure every wait of this layer asks; NULL gives a stalled
// printer up at once.
void SetStallProc(STALLPROC proc);

// Returns SEND_OK once every byte is handed to the driver, SEND_STALLED
// when the printer was given up.
int PacedWrite(int16_t port, HWND hwnd, PACEDRUN *run, int form);
// Writes count bytes straight to the driver, as few calls as the queue
// allows; what the queue cannot take waits for room while messages are
// pumped. SEND_OK, or SEND_STALLED when the printer was given up.
int WriteWhole(int16_t port, HWND hwnd, const void *data, int count);
// Waits, pumping messages, until the output queue is empty. SEND_OK, or
// SEND_STALLED when the printer was given up.
int DrainPort(int16_t port, HWND hwnd);
void ConfigureSerialPort(LPCSTR portName);
// The preamble is the exitserver text that keeps the font resident, at
// most PREAMBLE_SIZE - 1 characters. Results: SEND_OK, SEND_STALLED, or
// one of the reasons why nothing was sent.
int SendTypeOneFont(int16_t port, LPCSTR path, LPCSTR preamble, HWND hwnd);
// Results as SendTypeOneFont's; SEND_NOTFONT does not occur.
int SendMacroFile(int16_t port, LPCSTR path, HWND hwnd);
DWORD MeasureFile(HFILE file);
