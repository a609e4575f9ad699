// Process-level set-up of the platform layer, outside the SDK-style API:
// where the profile comes from, the memory checking mode and its counters,
// and the wait that every blocking call of the platform sleeps in.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// ---- Profile source ------------------------------------------------------
struct ProfileSource {
  std::string explicitPath;  // --profile FILE, or empty
  std::string envVariable;   // e.g. "PAGELARK_PROFILE"
  std::string appDirName;    // e.g. "pagelark": $XDG_CONFIG_HOME/<dir>/win.ini
  std::string builtinText;   // used when no file is named or found
};

// Chooses the profile: the explicit path, else the environment variable,
// else $XDG_CONFIG_HOME (or ~/.config)/<appDirName>/win.ini when it exists,
// else the built-in text. An explicit or environment path that cannot be
// read is an error (false, with a message in *error). The profile is read
// at once and re-read by ReloadProfile.
bool UseProfile(const ProfileSource &source, std::string *error);
// The file the profile was read from, or empty for the built-in text.
std::string ProfilePath();
// Reads the profile file again; returns the names of the sections whose
// content changed (as written in the file), in file order.
std::vector<std::string> ReloadProfile();
// Replaces the profile with the given text (tests).
void UseProfileText(const std::string &text);

// ---- Files among other users --------------------------------------------
// Opens path as open(2) does, close-on-exec, except that a symbolic link
// met on the way is followed only where the kernel's protected-symlinks
// rule would follow it, whether that rule is switched on or not: the link
// belongs to this user, or its directory is not both sticky and writable by
// everyone, or the link and its directory have one owner. A last component
// is opened without following first, so that nothing is created or
// truncated through a link before the rule is applied. -1 on failure, with
// errno set (EACCES for a refused link) and *reason, when given, saying why.
int OpenFollowingOwnLinks(const char *path, int flags, mode_t mode, std::string *reason);
// A folder that only this user may enter, made (mode 0700) when missing:
// opened as a directory, never through a link, and checked to belong to
// this user and to be closed to everyone else. An O_PATH descriptor for the
// *at calls, or -1 with *reason saying why.
int OpenPrivateFolder(const std::string &path, bool make, std::string *reason);
// The user's own folder for locks: $XDG_RUNTIME_DIR when it passes the
// checks above, else /tmp/runtime-UID (made when missing), checked on every
// call; *path names the one taken. -1 with *reason when neither will do.
int OpenUserRuntimeFolder(std::string *path, std::string *reason);

// ---- Memory checking -----------------------------------------------------
// In checking mode a movable block moves at every lock that follows an
// unlock, and its old address is poisoned and released.
void SetMemoryChecking(bool on);
struct MemoryCounters {
  long localBlocks;    // live LocalAlloc blocks
  long globalBlocks;   // live GlobalAlloc blocks (loaded resources included)
  long lockedGlobal;   // global blocks with a lock count above 0
  long procInstances;  // live MakeProcInstance instances
};
MemoryCounters GetMemoryCounters();
// Makes the next n allocations (local and global, loaded resources included)
// fail; 0 turns it off.
void FailNextAllocations(int n);
// Counts a MakeProcInstance instance made (+1) or freed (-1).
void CountProcInstance(int delta);

// ---- The wait --------------------------------------------------------------
// Every blocking wait of the platform sleeps in WaitForEvents, on poll(),
// over the registered descriptors and a wake-up pipe, until a source is
// ready, WakeWaiter is called or the wait's own deadline passes. Callbacks
// and hooks run on the waiting (program) thread.
void AddWaitSource(int fd, std::function<void()> onReady, short events = POLLIN);
void RemoveWaitSource(int fd);
// Hooks run before every sleep of the wait (a wait of 0 included): a front
// end repaints there, the comm driver hands its queued bytes on. Returns the
// hook's id for RemoveWaitHook.
int AddWaitHook(std::function<void()> beforeSleep);
void RemoveWaitHook(int id);
// Work the platform does for the program in the background (a port that
// drains): the probe gives the longest the program may sleep while some of
// it is under way (the work calls WakeWaiter sooner when the program should
// look again: room in a queue, an error, a stall), or -1 when none is.
void SetPendingWork(std::function<int()> underWay);
// A time-out for WaitForEvents: sleep only while pending work is under way,
// until it wakes the waiter; without any, take what is ready and return.
constexpr int WAIT_PENDING = -2;
// Sleeps until a source is ready, WakeWaiter is called, or timeoutMs passes
// (-1: no bound; WAIT_PENDING: see above); runs the callbacks of the ready
// sources. Returns true when something happened before the time ran out.
bool WaitForEvents(int timeoutMs);
// Thread-safe and async-signal-safe: ends the current or next wait.
void WakeWaiter();

}  // namespace platform
