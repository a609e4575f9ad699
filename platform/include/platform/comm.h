// The communications driver: ports LPTn: and COMn: over Linux devices,
// ptys, sockets and files, each with a user-space output queue drained
// without blocking the program's thread.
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

// A handle of 0 or more, or a negative IE_ value.
int16_t OpenComm(LPCSTR port, UINT inQueue, UINT outQueue);
// Queues up to count bytes; returns the number taken. A write into a full
// queue takes nothing and sets CE_TXFULL.
int WriteComm(int16_t port, const void *data, int count);
int GetCommError(int16_t port, COMSTAT *status);
int FlushComm(int16_t port, int queue);  // 0 output, 1 input
int CloseComm(int16_t port);
int BuildCommDCB(LPCSTR definition, DCB *dcb);  // 0, or a negative IE_ value
int SetCommState(const DCB *dcb);
int GetCommState(int16_t port, DCB *dcb);
