// Process-level set-up of the kernel, outside the SDK-style API: where the
// profile comes from, and the memory checking mode and its counters.
#pragma once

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
