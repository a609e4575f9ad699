// Port access, the paced writer and the file senders.
#pragma once

#include "platform/comm.h"
#include "platform/kernel.h"
#include "platform/user.h"

#define EOJ_CHAR 0x04
#define INQUEUE_SIZE 2
#define OUTQUEUE_SIZE 512

// The forms of PacedWrite by where the run lies: in a block that is
// unlocked during waits, or in a fixed buffer.
#define PW_CHECKAFTER 0
#define PW_CHECKBEFORE 1

// The most one write hands the driver; the queue takes what it has room for.
#define PW_LONGEST_WRITE 0x40000000

// A run of bytes for PacedWrite. Check-after: the run lies at offset in the
// block that lock returns; the block is locked on entry, unlock is called
// before each wait and lock after it, and on return data holds the address
// that the last lock returned (the block may have moved). Check-before: data
// points to a fixed buffer of count bytes.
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
#define SEND_NOMEMORY (-5)   // no memory to send the file with
#define SEND_REFUSED (-6)    // the print server did not complete the file's job

// A file is read and sent in blocks of this many bytes.
#define SEND_BLOCK 32768
// The hexadecimal text of a binary segment goes out in chunks of this many
// characters, made from half as many bytes.
#define HEXCHUNK_SIZE 16384
// The buffer of the exitserver preamble.
#define PREAMBLE_SIZE 50

void PumpMessages(HWND hwnd);

// Asked when the driver reports that the printer has taken nothing for its
// retry time: TRUE waits again with everything still queued, FALSE gives
// the printer up (the write returns SEND_STALLED). job is what was given
// with the procedure.
typedef BOOL (*STALLPROC)(int16_t port, HWND hwnd, LPVOID job);
// Gives the port the procedure that the waits of this layer ask for it,
// with the job it runs; NULL takes it away. A port without one gives a
// stalled printer up at once. Each port of jobs that run at once has its
// own.
void SetStallProc(int16_t port, STALLPROC proc, LPVOID job);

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
