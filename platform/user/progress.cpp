// The progress a window's job reports to the desktop. The desktop is told
// of a change only when what it shows would change (a whole per cent more,
// or a second later), so that a transfer that reports every burst of bytes
// costs no repaint for each.
#include "platform/user.h"
#include "wm.h"

namespace platform::wm {
namespace {

constexpr DWORD kRepaintEveryMs = 1000;

DWORD PerCent(DWORD done, DWORD total) {
  return total == 0 ? 0 : (DWORD)((unsigned long long)done * 100 / total);
}

}  // namespace
}  // namespace platform::wm

using namespace platform::wm;

void SetProgress(HWND hwnd, DWORD done, DWORD total) {
  platform::ProgressView &p = D().progress;
  DWORD now = MessageTime();
  if (total == 0) {
    if (p.total == 0) return;
    p.total = p.done = 0;
    Touch();
    return;
  }
  bool fresh = p.total == 0 || p.window != hwnd || p.total != total || done < p.done;
  if (fresh) {
    p = platform::ProgressView{hwnd, done, total, 0, ""};
    D().progressStart = now;
    Touch();
    return;
  }
  long elapsed = (long)(now - D().progressStart);
  bool shown = PerCent(done, total) != PerCent(p.done, total) ||
               elapsed - p.elapsedMs >= (long)kRepaintEveryMs || done == total;
  p.done = done;
  if (!shown) return;
  p.elapsedMs = elapsed;
  Touch();
}

void SetProgressText(HWND hwnd, LPCSTR text) {
  platform::ProgressView &p = D().progress;
  std::string line = text ? text : "";
  if (p.window == hwnd && p.text == line) return;
  p.window = hwnd;
  p.text = line;
  Touch();
}
