// Draws the desktop into a grid of cells, from a view and its layout.
#pragma once

#include "platform/desktop.h"
#include "screen/grid.h"
#include "screen/layout.h"

namespace platform::screen {

// previous is the grid as last drawn: a list box whose redrawing is
// switched off keeps its cells from it.
void DrawDesktop(const DesktopView &view, const DesktopLayout &layout, const Grid &previous,
                 Grid *grid);

}  // namespace platform::screen
