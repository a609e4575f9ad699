// Inside the comm driver: the interface every port backend offers, the port
// names it accepts, the targets ports are mapped to, and the helpers shared by
// the real and the scripted ports.
#pragma once

#include <termios.h>

#include <memory>
#include <string>

#include "platform/comm.h"
#include "platform/comm_testing.h"

namespace platform::comm {

// An open port as the driver's functions see it. Every kind of port (a
// device, tty, socket or file behind the queued port, the scripted port of
// tests, a print server) implements it; the driver's table owns the port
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
  // True while bytes drain in the background and the port will wake the
  // platform's waiter when the program should look again.
  virtual bool Draining() const = 0;
};

// "LPTn:" or "COMn:" (any case, the colon optional), n from 1 to 9.
struct PortName {
  bool lpt = false;
  int number = 0;
  std::string key;  // upper case with the colon: the profile's key
};
bool ParsePortName(const char *text, size_t length, PortName *name);
BYTE PortId(const PortName &name);

// The time-outs of the [windows] section, in milliseconds.
struct Timeouts {
  int deviceNotSelectedMs = 15000;
  int transmissionRetryMs = 45000;
};
Timeouts ReadTimeouts();

// An opened target: a descriptor in non-blocking mode, locked for this port.
enum class TargetKind { Device, Socket, File };
struct Channel {
  int fd = -1;
  int lockFd = -1;  // a socket target's lock file
  TargetKind kind = TargetKind::Device;
  bool tty = false;
  bool backChannel = false;  // the device can send bytes back
  bool haveSaved = false;
  termios saved{};  // a tty's settings before the open
};

// The target of a port: the [targets] entry, else the default device.
std::string TargetOf(const PortName &name);
// Opens and locks a target; 0, or IE_OPEN when another user holds it,
// IE_HARDWARE when it cannot be opened or connected, IE_DEFAULT for a
// target text that names nothing.
int OpenTarget(const std::string &target, const Timeouts &timeouts, Channel *channel);

std::unique_ptr<Port> MakeQueuedPort(const Channel &channel, UINT inQueue, UINT outQueue,
                                     const Timeouts &timeouts, BYTE id);
std::unique_ptr<Port> MakeScriptedPort(std::shared_ptr<CommScript> script, int16_t handle, BYTE id);
// The script installed for a port key, or null.
std::shared_ptr<CommScript> FindScript(const std::string &key);
void Record(CommScript &script, const CommCall &call);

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
