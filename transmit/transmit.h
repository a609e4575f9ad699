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

// A run of bytes for PacedWrite. Check-after: the run lies at offset in the
// block that lock returns; unlock is called before each wait and lock after
// it. Check-before: data points to a fixed buffer.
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

void PumpMessages(HWND hwnd);
// Returns SEND_OK once every byte is handed to the driver, SEND_STALLED
// when the driver reports that the printer took nothing for its retry time.
int PacedWrite(int16_t port, HWND hwnd, PACEDRUN *run, int form);
void ConfigureSerialPort(LPCSTR portName);
int SendTypeOneFont(int16_t port, LPCSTR path, HWND hwnd);
int SendMacroFile(int16_t port, LPCSTR path, HWND hwnd);
DWORD MeasureFile(HFILE file);
