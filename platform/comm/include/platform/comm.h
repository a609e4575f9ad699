// The communications driver: ports LPTn: and COMn: (n from 1 on), and ports
// of any other name that the [targets] section maps, over Linux devices,
// ptys, sockets and files, each with a user-space output queue that the
// program's thread hands on while the device takes bytes at once, and a
// writer thread drains while it holds them back.
//
// A port's target comes from the profile's [targets] section (key: the port
// name with its colon), written as a device URI: a device path (/dev/usb/lp0,
// /dev/ttyUSB0, a pty), socket://host[:port] (raw TCP, port 9100 by default)
// or file:path (each job writes the file anew; a relative path is taken
// from the profile's directory). Unmapped, LPTn: is /dev/usb/lp(n-1) where
// that exists, else /dev/lp(n-1), and COMn: is /dev/ttyS(n-1); an open of
// an unmapped port whose device the system lacks says so. One writer at
// a time per target: a device, tty or file is locked while open, a socket
// target by a lock file of its own in the user's own folder (see
// OpenUserRuntimeFolder). A target path follows no other user's symbolic
// link out of a shared directory (see OpenFollowingOwnLinks). The [windows]
// section gives the time-outs in seconds: DeviceNotSelectedTimeout (15)
// bounds the first write after an open, and TransmissionRetryTimeout (45) is
// how long queued bytes may stand still before the printer counts as
// stalled.
//
// The driver's own waits (the first write, a connect, the close) sleep in
// the platform's wait and dispatch the messages that arrive meanwhile.
#pragma once

#include "platform/wintypes.h"

// OpenComm failures.
#define IE_BADID (-1)
#define IE_OPEN (-2)
#define IE_NOPEN (-3)
#define IE_MEMORY (-4)
#define IE_DEFAULT (-5)
#define IE_HARDWARE (-10)
// A print server's queue that takes no jobs now (stopped, or rejecting
// them); GetCommOpenError gives the administrator's reason.
#define IE_REFUSED (-11)
// EndCommDoc: neither the job nor the printer changed for the retry time.
#define IE_STALLED (-12)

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

// BaudRate holds a rate up to 65,535 as itself; the rates above it are
// given by these codes.
#define CBR_115200 0xFF30
#define CBR_230400 0xFF31
#define CBR_460800 0xFF32
#define CBR_500000 0xFF33
#define CBR_576000 0xFF34
#define CBR_921600 0xFF35
#define CBR_1000000 0xFF36
#define CBR_1152000 0xFF37
#define CBR_1500000 0xFF38
#define CBR_2000000 0xFF39
#define CBR_2500000 0xFF3A
#define CBR_3000000 0xFF3B
#define CBR_3500000 0xFF3C
#define CBR_4000000 0xFF3D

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

// A print server's queue is written as ipp://[user[:password]@]host[:port]/
// printers/QUEUE, ipps://... (the certificate checked) or cups:QUEUE (the
// server the print commands use). Its open reads the queue's state and
// whether the server takes the user, asking the password procedure when it
// wants a password; each document (StartCommDoc to EndCommDoc) is then a job
// of its own. Bytes written outside a document go at the head of the next
// document's job; those left at the close are dropped. No target's text
// that the driver gives out holds a URL's password.
//
// A handle of 0 or more, or a negative IE_ value: IE_BADID for a name that
// is no port, IE_OPEN when the port or its device is in use (the device is
// locked while open), IE_HARDWARE when the target cannot be opened or
// connected, IE_DEFAULT for a target that names nothing, IE_REFUSED for a
// print server's queue that takes no jobs now.
int16_t OpenComm(LPCSTR port, UINT inQueue, UINT outQueue);
// Whether the port could be opened now, without a job: its target is
// opened, locked and let go (a file is not emptied), a print server's queue
// asked whether it takes jobs. Waits up to DeviceNotSelectedTimeout for a
// connection. 0, or what OpenComm would return, its reason for
// GetCommOpenError.
int ProbeComm(LPCSTR port);
// Copies why the last OpenComm of this thread failed, "TARGET: reason" (the
// system's words, control characters shown as '?'), cut to size - 1
// characters; returns the length, 0 when that open gave no reason.
int GetCommOpenError(LPSTR buffer, int size);
// Copies the target that a port name is mapped to, as GetCommOpenError
// cuts it; returns the length, 0 for a name that is no port.
int GetCommTarget(LPCSTR port, LPSTR buffer, int size);
// Queues up to count bytes; returns the number taken. What does not fit is
// not taken and sets CE_TXFULL. The queue fits its link: a device keeps the
// size asked at the open, a socket, a file or a print server's queue takes
// tens of KB (a socket's as much as about half a second of its printer's
// pace). A queue that passes half its size goes on to
// the device at once; fewer bytes go at the caller's next status read of a
// queue it has not added to, its next sleep in the platform's wait, or the
// close, so that a device that takes every byte at once costs no system
// call per byte. The first write after the open returns only
// once the device has taken its bytes, or returns 0 (nothing queued) when it
// has not within DeviceNotSelectedTimeout.
int WriteComm(int16_t port, const void *data, int count);
// Returns the error bits gathered since the last call and clears them.
// cbOutQue counts the bytes that have not yet left this machine: the port's
// queue and what a socket's or tty's kernel queue has not sent; cbInQue
// what the device sent back. CE_PTO: the queue has not moved for
// TransmissionRetryTimeout (or the device is gone); once reported, the
// bytes stay queued and the time-out starts again, so that the caller may
// wait on. Never sleeps: a caller that waits for the queue sleeps in the
// platform's wait, which the port wakes when the queue falls to half,
// empties or the printer's state changes.
int GetCommError(int16_t port, COMSTAT *status);
int FlushComm(int16_t port, int queue);  // 0 output, 1 input
// The queued bytes still go to the device while they move, each stand-still
// bounded by TransmissionRetryTimeout (none when a stall was reported and
// nothing moved since); a socket then has its sending side shut and is read
// until the printer closes it, for as long as the printer reads or answers
// within TransmissionRetryTimeout. The device is closed and its lock
// released. Returns 0 when every byte left (on a socket: the printer ended
// the job), IE_HARDWARE when queued bytes had to be dropped or a socket
// printer did not end the job (GetCommFailure says why).
int CloseComm(int16_t port);
// Fills the whole block from "COMn:baud,parity,bits,stop[,x|p]"; fields left
// out or unreadable keep the port's present settings (defaults when it is
// not open). 0, or a negative IE_ value when something could not be read.
int BuildCommDCB(LPCSTR definition, DCB *dcb);
// Applies the block to the open port it names; a tty becomes a raw line.
int SetCommState(const DCB *dcb);
int GetCommState(int16_t port, DCB *dcb);
// The messages (%%[ ... ]%%) that the printer on the port ("LPT1:" ...) sent
// back since the port was last opened, its close included: one a line,
// oldest first, the last 32,768 characters at most, never a control
// character. Copies the newest whole messages that fit in size - 1
// characters and a terminating NUL; returns the number copied, or IE_BADID
// for a name that is no port.
int GetCommMessages(LPCSTR port, LPSTR buffer, int size);
// 1 when the port's target can send answers back (a device, tty or
// socket), 0 when it cannot (a file, a print server's queue), IE_BADID for
// a name that is no port, IE_DEFAULT for a target that names nothing.
int GetCommBackChannel(LPCSTR port);
// Waits, dispatching the messages that arrive meanwhile, until the printer
// on the open port has sent a message that contains text, or timeoutMs
// pass; the port's input queue is emptied meanwhile, so that a long answer
// is read whole. 1 when it came, 0 when not, IE_NOPEN for a handle that is
// not open.
int WaitCommMessage(int16_t port, LPCSTR text, int timeoutMs);

// WM_COMMNOTIFY as the window manager numbers it, posted to the window
// that EnableCommNotification names: wParam the port's handle, the low word
// of lParam the events.
#ifndef WM_COMMNOTIFY
#define WM_COMMNOTIFY 0x0044
#endif
#define CN_TRANSMIT 0x0004  // fewer than outTrigger bytes wait in the output queue
// Has WM_COMMNOTIFY with CN_TRANSMIT posted to hwnd once, when fewer than
// outTrigger bytes (as cbOutQue counts them) wait in the port's output
// queue: looked at on the program's thread before each of its sleeps, which
// the port ends when its queue falls to half or empties. A hwnd of 0 or an
// outTrigger of -1 turns it off; inTrigger is not used. TRUE, or FALSE for a
// handle that is not open.
BOOL EnableCommNotification(int16_t port, HWND hwnd, int inTrigger, int outTrigger);
// How notifications are posted: the window manager's PostMessage, which the
// program hands over at its start, since the driver lies below the window
// manager. Without it nothing is posted.
void SetCommNotifyPoster(BOOL (*post)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam));
// How many messages the printer on the port sent since the port was last
// opened, those no longer kept included; IE_BADID for a name that is no port.
int GetCommMessageCount(LPCSTR port);
// Copies why the printer on the port was lost during the port's last
// opening, "TARGET: reason" (the printer closed or reset the connection, or
// took it but did not read the job), cut to size - 1 characters; the length,
// 0 when it was not lost or the name is no port.
int GetCommFailure(LPCSTR port, LPSTR buffer, int size);
// Asked on the program's thread while OpenComm waits, when a print server
// (server: "host:port") wants a password for user, which the procedure may
// change (userSize bytes). refused: the server refused the last password
// tried. TRUE with password filled (passwordSize bytes) to try it, FALSE to
// give up.
typedef BOOL (*COMMPASSWORDPROC)(LPCSTR server, LPSTR user, int userSize, LPSTR password,
                                 int passwordSize, BOOL refused);
void SetCommPasswordProc(COMMPASSWORDPROC proc);
// The file that keeps the SHA-256 fingerprints of ipps servers'
// certificates, one "host:port FINGERPRINT" a line. A server seen for the
// first time whose certificate the system does not trust (SetCommTrustFile)
// has its certificate trusted and kept; one whose certificate
// differs from the kept one is refused, the reason showing both and how to
// accept the new one. NULL or "": certificates are not checked.
void SetCommKnownServers(LPCSTR path);
// A certificate that the system's trust store vouches for (the chain valid
// and naming the server's host) passes without being kept. path: a PEM file
// of further authorities trusted so, such as an organisation's own; NULL or
// "": the system's alone.
void SetCommTrustFile(LPCSTR path);
// A queue's name, as EnumCommQueues takes it, is shorter than this.
#define QUEUENAME_SIZE 32
// Told one queue of a print server (failure NULL), or that the server could
// not be asked (queue NULL, failure saying why, in plain text); server as
// given, without a URL's password. FALSE ends the telling.
typedef BOOL (*COMMQUEUEPROC)(LPCSTR server, LPCSTR queue, LPCSTR failure, LPVOID data);
// Asks each print server (ipp://host[:port] or ipps://host[:port], port 631
// by default) for its queues, all of them at once, within timeoutMs, and
// sleeps in the platform's wait meanwhile without dispatching. Every queue
// listed is then a port of its own name (without regard to case), whose
// target is that queue on that server, until the next call; a name is taken
// only when it is printable ASCII without blanks and /#?%:\"' , shorter
// than QUEUENAME_SIZE, and not already a port (LPTn:, COMn:, one [targets]
// maps) nor listed by an earlier server. proc is told the queues in the
// servers' order, each server's in the order it lists them. Returns the
// number of servers that could not be asked.
int EnumCommQueues(const LPCSTR *servers, int count, int timeoutMs, COMMQUEUEPROC proc,
                   LPVOID data);
// Starts a document named name: 1 when the port makes a job of it (a print
// server's queue), 0 when the port takes its bytes as they come, IE_OPEN
// while one is open, a negative IE_ value for a port that is not open.
int StartCommDoc(int16_t port, LPCSTR name);
// Ends the document and, for a job, waits (dispatching messages) until the
// server says how it ended. 1 when it completed, text holding its name
// ("QUEUE-ID"); 0 when no job was made (no byte was written in the
// document, or the port makes none); IE_STALLED when neither the job nor
// the printer changed for TransmissionRetryTimeout (the job goes on: call
// again to wait on, or AbortCommDoc); IE_HARDWARE when it did not complete,
// text saying why in the server's words. text is cut to size - 1
// characters, never a control character.
int EndCommDoc(int16_t port, LPSTR text, int size);
// Gives the open document up; its job is cancelled on the server. 0, or
// IE_HARDWARE when the server did not confirm in time.
int AbortCommDoc(int16_t port);
