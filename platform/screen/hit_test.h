// Which part of the desktop a cell shows, as the window manager takes a
// mouse event: the area, the window, the control and the cell's position
// in the control's box.
#pragma once

#include "platform/desktop.h"
#include "screen/layout.h"

namespace platform::screen {

// Fills everything of out but action, shift and ctrl.
void HitTest(const DesktopView &view, const DesktopLayout &layout, int row, int col,
             MouseInput *out);

}  // namespace platform::screen
