// Inside the comm driver: the interface every port backend offers, the port
// names it accepts, the targets ports are mapped to (print servers' queues
// among them), the stand-in that tests put in place of devices, and the
// helpers the ports share.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "platform/comm.h"

namespace platform::comm {

// An open port as the driver's functions see it. Every kind of port (a
// device, tty, socket or file behind the queued port, a print server's
// queue, the stand-in of tests) implements it; the driver's table owns the port
// from OpenComm to CloseComm, and every call comes from the program's
// thread.
class Port {
 public:
  virtual ~Port() = default;
  // Queues up to count bytes; the number taken (CE_TXFULL for the rest).
  virtual int Write(const BYTE *data, int count) = 0;
  // The error bits since the last call (cleared), and the queue levels.
  virtual int GetError(COMSTAT *status) = 0;
  virtual int Flush(int queue) = 0;
  // Lets the queued bytes reach the device under the stall rule, then
  // releases the device: 0, or a negative IE_ value when bytes were dropped.
  virtual int Close() = 0;
  virtual int SetState(const DCB &dcb) = 0;
  virtual void GetState(DCB *dcb) = 0;
  // Called before the program sleeps: hands queued bytes on to the device.
  virtual void HandOn() = 0;
  // While bytes drain in the background and the program has nothing to do
  // until they have: the longest the program may sleep (the port wakes the
  // platform's waiter sooner when its queue falls to half, empties, or the
  // printer's state changes). -1 when the program should not sleep for it.
  virtual int DrainingMs() const = 0;
  // The bytes waiting, as GetError's cbOutQue counts them, without touching
  // the error state; -1 when the port cannot tell.
  virtual long WaitingOut() const { return -1; }
  // Documents, for a port whose target makes a job of each (a print
  // server's queue); other ports take them as plain bytes: 0 from each.
  virtual int StartDoc(const std::string &) { return 0; }
  virtual int EndDoc(std::string *) { return 0; }
  virtual int AbortDoc() { return 0; }
};

// "LPTn:" or "COMn:" (any case, the colon optional), n from 1 on, of at
// most kPortNumberDigits digits; or a port of another name that the
// [targets] section maps.
constexpr size_t kPortNumberDigits = 6;
struct PortName {
  bool lpt = false;
  int number = 0;
  bool named = false;  // a port of another name
  std::string key;     // upper case, with the colon for LPTn: and COMn:
};
bool ParsePortName(const char *text, size_t length, PortName *name);
// ParsePortName without the queues that EnumCommQueues listed.
bool ParseProfilePortName(const char *text, size_t length, PortName *name);
// The target of a queue that EnumCommQueues listed under the port key.
bool ListedQueueTarget(const std::string &key, std::string *target);
BYTE PortId(const PortName &name);

// The time-outs of the [windows] section, in milliseconds.
struct Timeouts {
  int deviceNotSelectedMs = 15000;
  int transmissionRetryMs = 45000;
};
Timeouts ReadTimeouts();

// A lock file held in the user's own folder, for a target that has no
// device to lock.
struct LockFile {
  int fd = -1;
  int folder = -1;
  std::string name;
};
// Takes the lock file of that name: 0, IE_OPEN when another program holds
// it, IE_HARDWARE when the folder or the file cannot be had; *reason says
// why. A file left by a program that ended without removing it is taken
// over.
int TakeLockFile(const std::string &name, LockFile *lock, std::string *reason);
// Removes the file (while it is still the one held) and lets it go.
void ReleaseLockFile(LockFile *lock);

enum class TargetKind { Device, Socket, File, PrintQueue };

// An opened device, socket or file target: a descriptor in non-blocking
// mode, locked for this port.
struct Channel {
  int fd = -1;
  LockFile lock;  // a socket target's
  TargetKind kind = TargetKind::Device;
  bool tty = false;
  bool backChannel = false;  // the device can send bytes back
  bool haveSaved = false;
  termios saved{};  // a tty's settings before the open
};

// The target of a port: the [targets] entry, a listed queue, else the
// default device.
std::string TargetOf(const PortName &name);
// Whether the [targets] section maps the port, or it is a listed queue.
bool HasTarget(const PortName &name);
bool DeviceExists(const std::string &path);

// What an open asks of a target's port: the port name, its target, the
// queues (the output queue already fitted to the link) and the time-outs.
struct PortRequest {
  std::string key;
  std::string target;
  UINT inQueue = 0;
  UINT outQueue = 0;
  Timeouts timeouts;
  BYTE id = 0;
};
// A kind of target, one entry of the table that every open goes through:
// how its text begins, the least output queue its link takes (0: the one
// asked for), and how a port over it opens: 0, or IE_OPEN when another
// user holds it, IE_HARDWARE when it cannot be opened, connected or the
// server refuses, IE_DEFAULT for a text that names nothing; *reason then
// says why. The port the open makes writes, drains and closes as its kind
// does. A probe opens and locks the target as a job would, without
// emptying a file or starting a job, and lets it go again; it fails as open
// does.
struct TargetKindEntry {
  const char *prefix;
  TargetKind kind;
  UINT linkQueue;
  int (*open)(const PortRequest &request, std::unique_ptr<Port> *port, std::string *reason);
  int (*probe)(const PortRequest &request, std::string *reason);
};
// The entry of the target's kind, or null for a text that names none.
const TargetKindEntry *FindTargetKind(const std::string &target);
// Why a target of no kind names no printer: an unknown scheme, with the
// kinds there are, or no path.
std::string UnknownTargetReason(const std::string &target);
// Keeps why an open of target failed, for GetCommOpenError on this thread;
// every kind of target that fails to open reports here.
void NoteOpenFailure(const std::string &target, const std::string &reason);

// Splits "host[:port]" or "[v6address][:port]"; *service keeps its default
// when no port is given. False when the text names no host.
bool SplitHostPort(std::string host, std::string *name, std::string *service);

// A queue of a print server: ipp://host[:port]/printers/QUEUE, ipps://...,
// or cups:QUEUE on the server that the print commands use.
// ipp://user:password@host/... names the user and the password.
struct PrintQueue {
  bool defaultServer = false;  // cups:QUEUE
  bool encrypted = false;      // ipps://
  std::string host;
  int port = 0;
  std::string resource;  // the path the requests go to: /printers/QUEUE
  std::string uri;       // the printer's URI in the requests, without user or password
  std::string user;      // from the URL, else empty
  std::string password;  // from the URL, else empty
};
// False for a queue target that names no queue.
bool ParsePrintQueue(const std::string &target, PrintQueue *queue);
// The target as it may be shown: a URL's password is left out.
std::string ShownTarget(const std::string &target);
void SetPrintQueuePasswordProc(COMMPASSWORDPROC proc);
void SetPrintQueueKnownServers(const std::string &path);
// Opens the queue as a port whose documents are raw jobs (jobName names a
// job that no document named). 0, IE_DEFAULT for a target that names no
// queue, IE_REFUSED for a queue that is stopped or rejects jobs, or
// IE_HARDWARE when the server cannot be reached or refuses the user; *reason
// then says why, in the server's words where it gave any.
int OpenPrintQueue(const std::string &target, const std::string &jobName, UINT outQueue,
                   const Timeouts &timeouts, BYTE id, std::unique_ptr<Port> *port,
                   std::string *reason);
// Asks the queue's server whether the queue takes jobs now, within the
// open's time-out, starting none. 0, IE_DEFAULT for a target that names no
// queue, or IE_HARDWARE with *reason.
int ProbePrintQueue(const std::string &target, const Timeouts &timeouts, std::string *reason);

// What a printer sends back in %%[ ... ]%% messages, one a line: the last
// kKept characters of whole messages, never a control character. The port's
// thread takes what it reads; the program reads the text.
class PrinterMessages {
 public:
  // Enough for a printer's answer to a question about its fonts.
  static constexpr size_t kKept = 32768;
  // Returns how many messages the bytes completed.
  size_t Take(const BYTE *bytes, size_t count);
  std::string Text() const;
  // True when a kept message contains text.
  bool Holds(const std::string &text) const;
  // Characters held, whole messages and the one being read: bounded.
  size_t Held() const;
  // Every message taken since the open, the ones no longer kept included.
  size_t Count() const;
  // Why the printer was lost during the job; the first reason holds.
  void NoteFailure(const std::string &reason);
  std::string Failure() const;

 private:
  mutable std::mutex mutex_;
  std::string lead_;              // the last characters outside a message
  std::string current_;           // the message being read, from its "%%[" on
  std::deque<std::string> kept_;  // each with its line end
  size_t keptSize_ = 0;
  size_t count_ = 0;
  std::string failure_;
};
// A new, empty record for the port name, which an open starts; and the
// record of a port name, or null when it has never been opened.
std::shared_ptr<PrinterMessages> StartMessages(const std::string &key);
std::shared_ptr<PrinterMessages> FindMessages(const std::string &key);

std::unique_ptr<Port> MakeQueuedPort(const Channel &channel, UINT inQueue, UINT outQueue,
                                     const Timeouts &timeouts, BYTE id,
                                     std::shared_ptr<PrinterMessages> messages);

// Stands in for the devices of some port names, so that a test sees every
// driver call on them in order. OpenComm and BuildCommDCB ask it first.
class PortStandIn {
 public:
  virtual ~PortStandIn() = default;
  // 0 when the key is not one it serves; 1 with *port opened as handle; a
  // negative IE_ value to refuse the open.
  virtual int Open(const std::string &key, int16_t handle, BYTE id, UINT outQueue,
                   std::unique_ptr<Port> *port) = 0;
  // Told of every BuildCommDCB of a port name it serves.
  virtual void NoteBuildDCB(const std::string &key, const char *definition, int result,
                            const DCB &dcb) = 0;
};
// Installs the stand-in (null removes it); it lives until removed.
void SetPortStandIn(PortStandIn *standIn);

// Device control blocks and termios.
void DefaultState(BYTE id, DCB *dcb);
// Reads the settings after the port name; fields it cannot read keep what dcb
// holds. Returns 0, or IE_DEFAULT when a field could not be read.
int ParseSettings(const char *settings, DCB *dcb);
void StateFromTermios(const termios &tio, BYTE id, DCB *dcb);
// A raw line (no input or output processing) with the block's settings.
void TermiosFromState(const DCB &dcb, termios *tio);
// Raw mode over the present line settings.
void MakeRaw(termios *tio);

// The one place where a failed write becomes a printer state: the CE_ bit to
// report, or 0 when the write is simply tried again.
int PrinterStateOfErrno(int error);

}  // namespace platform::comm
