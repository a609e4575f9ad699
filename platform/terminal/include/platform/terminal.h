// The terminal front end: the desktop drawn with ncurses in the terminal
// the program runs in, keys and the mouse taken from it.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

// A front end on the terminal of stdin and stdout, which must be one, of the
// type TERM names. It takes the terminal over when the program first draws
// or waits (what is reported before stays readable) and gives it back when
// the front end is destroyed, at exit, and on a crash signal. Returns null
// with the reason in *error when there is no usable terminal.
std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string *error);

}  // namespace platform
