// The message pump that the paced writer runs while it waits.
#include "transmit/transmit.h"

// Dispatches every queued message, offering each to the main window's
// dialog keyboard handling first; returns as soon as the queue is empty.
void PumpMessages(HWND hwnd) {
  DispatchQueuedMessages(hwnd);
}
