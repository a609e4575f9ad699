// The communications driver: ports LPTn: and COMn: over Linux devices,
// ptys, sockets and files, each with a user-space output queue drained
// without blocking the program's thread.
//
// A port's target comes from the profile's [targets] section (key: the port
// name with its colon), written as a device URI: a device path (/dev/usb/lp0,
// /dev/ttyUSB0, a pty), socket://host[:port] (raw TCP, port 9100 by default)
// or file:/path (each job writes the file anew). Unmapped, LPTn: is
// /dev/usb/lp(n-1) where that exists, else /dev/lp(n-1), and COMn: is
// /dev/ttyS(n-1). The [windows] section gives the time-outs in seconds:
// DeviceNotSelectedTimeout (15) bounds the first write after an open, and
// TransmissionRetryTimeout (45) is how long queued bytes may stand still
// before the printer counts as stalled.
#pragma once

#include "platform/wintypes.h"

// OpenComm failures.
#define IE_BADID (-1)
#define IE_OPEN (-2)
#define IE_NOPEN (-3)
#define IE_MEMORY (-4)
#define IE_DEFAULT (-5)
#define IE_HARDWARE (-10)

// Error bits returned (and cleared) by GetCommError.
#define CE_RXOVER 0x0001
#define CE_OVERRUN 0x0002
#define CE_RXPARITY 0x0004
#define CE_FRAME 0x0008
#define CE_BREAK 0x0010
#define CE_TXFULL 0x0100
#define CE_PTO 0x0200  // the printer took nothing for the retry time-out
#define CE_IOE 0x0400
#define CE_DNS 0x0800
#define CE_OOP 0x1000
#define CE_MODE 0x8000

struct COMSTAT {
  BYTE status;
  UINT cbInQue;
  UINT cbOutQue;
};

#define NOPARITY 0
#define ODDPARITY 1
#define EVENPARITY 2
#define MARKPARITY 3
#define SPACEPARITY 4
#define ONESTOPBIT 0
#define ONE5STOPBITS 1
#define TWOSTOPBITS 2

struct DCB {
  BYTE Id;  // the port (0 = COM1, 1 = COM2 ...; 0x80 | n for LPTn+1)
  UINT BaudRate;
  BYTE ByteSize;
  BYTE Parity;
  BYTE StopBits;
  UINT RlsTimeout;
  UINT CtsTimeout;
  UINT DsrTimeout;
  BYTE fBinary : 1;
  BYTE fRtsDisable : 1;
  BYTE fParity : 1;
  BYTE fOutxCtsFlow : 1;
  BYTE fOutxDsrFlow : 1;
  BYTE fDummy : 2;
  BYTE fDtrDisable : 1;
  BYTE fOutX : 1;
  BYTE fInX : 1;
  BYTE fPeChar : 1;
  BYTE fNull : 1;
  BYTE fChEvt : 1;
  BYTE fDtrflow : 1;
  BYTE fRtsflow : 1;
  BYTE fDummy2 : 1;
  char XonChar;
  char XoffChar;
  UINT XonLim;
  UINT XoffLim;
  char PeChar;
  char EofChar;
  char EvtChar;
  UINT TxDelay;
};

// A handle of 0 or more, or a negative IE_ value: IE_BADID for a name that
// is no port, IE_OPEN when the port or its device is in use (the device is
// locked while open), IE_HARDWARE when the target cannot be opened or
// connected, IE_DEFAULT for a target that names nothing.
int16_t OpenComm(LPCSTR port, UINT inQueue, UINT outQueue);
// Queues up to count bytes; returns the number taken. What does not fit is
// not taken and sets CE_TXFULL. The first write after the open returns only
// once the device has taken its bytes, or returns 0 (nothing queued) when it
// has not within DeviceNotSelectedTimeout; the front end is served meanwhile.
int WriteComm(int16_t port, const void *data, int count);
// Returns the error bits gathered since the last call and clears them; adds
// CE_PTO while queued bytes have not moved for TransmissionRetryTimeout (or
// the device is gone). cbOutQue counts bytes queued and not yet taken by the
// device, cbInQue what the device sent back.
int GetCommError(int16_t port, COMSTAT *status);
int FlushComm(int16_t port, int queue);  // 0 output, 1 input
// The queued bytes still go to the device, within TransmissionRetryTimeout
// of its last progress; then the device is closed and its lock released.
int CloseComm(int16_t port);
// Fills the whole block from "COMn:baud,parity,bits,stop[,x|p]"; fields left
// out or unreadable keep the port's present settings (defaults when it is
// not open). 0, or a negative IE_ value when something could not be read.
int BuildCommDCB(LPCSTR definition, DCB *dcb);
// Applies the block to the open port it names; a tty becomes a raw line.
int SetCommState(const DCB *dcb);
int GetCommState(int16_t port, DCB *dcb);
// Copies the messages the printer sent back since the port was opened, the
// "%%[ ... ]%%" ones only, one a line without their brackets, oldest first,
// NUL-terminated: the newest that fit in size - 1 characters (the driver
// keeps the newest 4 KB; control characters are never kept). Returns the
// length copied, or IE_NOPEN. CloseComm discards them, so a job reads them
// before it closes the port; what the printer says after that is not seen.
int GetCommMessages(int16_t port, LPSTR buffer, int size);
