// The one message pump: the program's pump during a job and the platform's
// own waits both dispatch through it.
#include "platform/loop.h"
#include "platform/user.h"
#include "wm.h"

void DispatchQueuedMessages(HWND dialog) {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    HWND keys = dialog ? dialog : (msg.hwnd ? platform::wm::TopLevelOf(msg.hwnd) : 0);
    if (keys && IsDialogMessage(keys, &msg)) continue;
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

namespace platform::wm {

void PlugIntoLoop() {
  static const bool plugged = [] {
    SetDispatcher([] { DispatchQueuedMessages(0); });
    return true;
  }();
  (void)plugged;
}

}  // namespace platform::wm
