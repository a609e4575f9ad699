// Running the real program in a test: each run in a child process of its
// own (the program's state and the window manager are global), a private
// working directory, and looks at the main window through the platform.
#pragma once

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/headless.h"
#include "platform/user.h"
#include "support/profile_text.h"
#include "support/temp_dir.h"

namespace pagelark::test {

// Runs body in a forked child with a bound on its time; the test fails when
// the child records a failure (printed by the child) or does not exit.
void InChild(const std::function<void()> &body, int timeLimitSeconds = 120);

// Copies one of Debian's Type 1 fonts (by file name) into dir under newName.
void CopyFont(const std::string &fontFile, const std::string &dir, const std::string &newName);

// Runs Pagelark in the current directory on fe with the profile text, and
// returns its exit code.
int RunProgram(platform::HeadlessFrontEnd &fe, const std::string &profileText);

// Queues a step that runs then once condition holds, checking it at each
// of the program's waits and serving the platform's events between (so that
// what the program hears of meanwhile arrives); after timeoutMs the test
// fails and the program is ended. then queues the steps that follow it.
void ThenWhen(platform::HeadlessFrontEnd &fe, const std::function<bool()> &condition,
              const std::function<void()> &then, int timeoutMs = 30000);

// Starts the built pagelark program with args and no terminal (a copy that
// tried to take one would fail to start); returns its pid.
pid_t SpawnPagelark(const std::vector<std::string> &args);
// Serves the program's wait sources (the one-copy channel among them) until
// the process exits; returns its exit code, or -1 when it did not end in time.
int ServeUntilExit(pid_t pid);

// The main window and what the locks change.
HWND MainWindow();
// The main window as the desktop shows it; an empty view when not shown.
platform::WindowView MainWindowView();
std::string ItemText(int id);
std::string Caption(HWND hwnd);
int FocusId();
// Menu bar (or system menu) entry by position: MF_GRAYED and MF_DISABLED bits.
UINT BarFlags(int position);
UINT SysCloseFlags();

struct LOCKVIEW {
  UINT printers, special, about, sysClose;
  bool ok, cancel, fontList, dirList;
  int focus;
  bool operator==(const LOCKVIEW &) const = default;
};
LOCKVIEW ViewLocks();
std::string Describe(const LOCKVIEW &view);
// Shows a LOCKVIEW by its fields in test failures.
void PrintTo(const LOCKVIEW &view, std::ostream *out);

// The text of an entry of the font list.
std::string EntryName(int index);
// The selected entries of the font list, by text.
std::vector<std::string> SelectedEntries();
// Selects the font list entries whose texts are given (and no other).
void SelectEntries(const std::vector<std::string> &texts);
// The open modal box on top of the main window, or 0.
HWND TopBox();

}  // namespace pagelark::test
