// Giving the terminal back on every way out: at the normal end, at exit,
// and on a crash signal, where only async-signal-safe calls may be made:
// the saved line settings are put back and a precomputed reset sequence is
// written before the signal is raised again.
#pragma once

#include <string>

namespace platform::terminal {

// Remembers the line settings of the terminal before ncurses changes them.
void SaveTerminal();
// The bytes that undo what the screen did (mouse reports, the alternate
// screen, a hidden cursor); set once ncurses has started.
void SetResetSequence(const std::string &bytes);
// Installs the exit and crash handlers (once).
void InstallRestoreHandlers();
// Ends ncurses and restores the terminal if that is still to be done.
void RestoreTerminal();
// The SIGWINCH handler: sets the flag and wakes the platform's wait.
void InstallResizeHandler();
bool TakeResize();

}  // namespace platform::terminal
