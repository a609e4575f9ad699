// Running the program as a whole: options, the profile, posting a command
// to the running copy, and the run itself with a given front end.
#pragma once

#include "platform/desktop.h"

#define EXIT_STARTFAILED 1  // cannot start: terminal, profile, setting, memory
#define EXIT_USAGE 2        // the command line is wrong
#define EXIT_NOCOPY 3       // --command: no copy of Pagelark runs

#define PAGELARK_INSTANCE 1

struct PROGRAMOPTIONS {
  const char *profilePath;  // --profile FILE, or NULL
  BOOL postCommand;         // --command N given
  UINT command;
};

// Reads the command line. 1: run with *options; -1: end now with *exitCode
// (after --help, --version or a usage error, whose texts it printed).
int ParseOptions(int argc, char **argv, PROGRAMOPTIONS *options, int *exitCode);
// Chooses the profile (explicit path, $PAGELARK_PROFILE, the user's
// win.ini, else the built-in one). -1 after printing why it cannot be read.
int ChooseProfile(const char *explicitPath);
// Posts WM_COMMAND command to the copy of Pagelark this user runs. Returns
// the exit code: 0, or EXIT_NOCOPY after saying that none runs.
int PostCommandToRunningCopy(UINT command);
// Runs Pagelark on the front end and returns its exit code. Checks the
// password setting first: EXIT_STARTFAILED after a message naming it.
int RunPagelark(platform::FrontEnd *frontEnd);
