// Process-level set-up of the kernel, outside the SDK-style API: where the
// profile comes from, files among other users, and the memory checking mode
// and its counters.
#pragma once

#include <sys/types.h>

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

// ---- The program's file --------------------------------------------------
// The file GetModuleFileName names: by default the running executable; a
// process that runs the program without being it (a test) names the
// program's file here.
void SetModuleFileName(const std::string &path);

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

}  // namespace platform
