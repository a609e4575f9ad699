// The terminal front end: the desktop drawn with ncurses in the terminal
// the program runs in, keys and the mouse taken from it.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// Takes over the terminal (stdin and stdout must be one, and TERM must name
// a known type); the terminal is given back when the front end is
// destroyed, at exit, and on a crash signal. Returns null with the reason
// in *error when there is no usable terminal.
std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string *error);

}  // namespace platform
