// Accelerator tables: keys that give a window's commands.
#include "wm.h"

using namespace platform::wm;

// The entries are copied, so the caller may drop its array. Handle 0 means failure and is never
// given out, nor is one still in use.
HACCEL CreateAcceleratorTable(const ACCEL *entries, int count) {
  if (!entries || count <= 0) return 0;
  Desktop &d = D();
  while (d.nextAccelerator == 0 || d.accelerators.count(d.nextAccelerator)) d.nextAccelerator++;
  HACCEL table = d.nextAccelerator++;
  d.accelerators[table].assign(entries, entries + count);
  return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  return D().accelerators.erase(table) > 0;
}

int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
  auto found = D().accelerators.find(table);
  if (!msg || found == D().accelerators.end() || !IsWithin(msg->hwnd, hwnd)) return 0;
  if (!IsWindowEnabled(TopLevelOf(hwnd))) return 0;
  bool virtualKey = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
  bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
  if (!virtualKey && !character) return 0;
  bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR;
  // Compared for virtual keys only; a typed character already reflects Shift and Ctrl.
  BYTE held = (BYTE)((KeyShift(msg->lParam) ? FSHIFT : 0) | (KeyCtrl(msg->lParam) ? FCONTROL : 0));
  for (const ACCEL &a : found->second) {
    if (((a.fVirt & FVIRTKEY) != 0) != virtualKey || a.key != msg->wParam) continue;
    if (((a.fVirt & FALT) != 0) != alt) continue;
    // The match is exact: with Ctrl and Shift held, an entry that has only FCONTROL is passed
    // over.
    if (virtualKey && (a.fVirt & (FSHIFT | FCONTROL)) != held) continue;
    // The first matching entry wins. The 1 in the high word is the Windows mark of a command that
    // came from an accelerator.
    Send(hwnd, WM_COMMAND, a.cmd, MAKELPARAM(0, 1));
    return 1;
  }
  return 0;
}
