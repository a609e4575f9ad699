// The desktop's status line, its bottom row, like a terminal multiplexer's:
// the progress of a job, else a job's outcome, else the keys of what has
// the focus and the full name that the lists may cut.
#pragma once

#include <string>

#include "platform/desktop.h"

namespace platform::screen {

// The line in Windows ANSI, as the program's texts are. A progress longer
// than width (when above 0) leaves out its rate and time left.
std::string StatusText(const DesktopView &view, int width = 0);

}  // namespace platform::screen
