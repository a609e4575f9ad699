/*
 * Sets up a small scripted desktop on which window manager tests run. SetUp installs the resource
 * table and front end and registers the main class; MakeMain then builds the dialog from that
 * table. Steps queued by a test run from Idle when the message loop has to wait, one step per
 * wait. Messages that reach MainProc go first into the global seen, then to the global hook, then
 * to the default handling. Both globals outlive a single test, so SetUp resets them before
 * anything else.
 */
#include "support/wm/wm_fixture.h"

#include <stdlib.h>

#include <filesystem>

namespace pagelark::test {

std::vector<Seen> seen;
std::function<bool(HWND, UINT, WPARAM, LPARAM)> hook;

void TestFrontEnd::Idle(bool mayBlock) {
  if (!mayBlock) {
    if (busy) busy();
    platform::WaitForEvents(0);
    return;
  }
  if (!steps.empty()) {
    // The step leaves the queue only after it returns true, so one that returns false runs again
    // at the next wait. A step may queue more steps while it runs, because push_back keeps
    // references to a deque's elements valid.
    if (steps.front()()) steps.pop_front();
    return;
  }
  // Nothing scripted: wait for real sources, but never hang a test.
  if (!platform::WaitForEvents(10000)) PostQuitMessage(99);
}

bool Interesting(UINT m) {
  return m == WM_COMMAND || m == WM_SYSCOMMAND || m == WM_CLOSE || m == WM_DESTROY ||
         m == WM_SHOWWINDOW || m == WM_INITDIALOG || m == WM_WININICHANGE || m == WM_CREATE ||
         m == WM_USER;
}

namespace {

LRESULT MainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // Recording comes before the hook, so a message that the hook swallows still shows up in seen
  // and in Commands.
  if (Interesting(message)) seen.push_back({hwnd, message, wParam, lParam});
  if (hook && hook(hwnd, message, wParam, lParam)) return 0;
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(hwnd, IDOK));
      return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_COMMAND:
      if (wParam == IDCANCEL) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

const DIALOGITEMRESOURCE kMainItems[] = {
    {"BUTTON", "&Ok", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 20, 151, 40, 14},
    {"BUTTON", "&Cancel", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 99, 151, 40, 14},
    {"LISTBOX", "", kFontList,
     LBS_SORT | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER |
         WS_TABSTOP,
     60, 56, 96, 93},
    {"LISTBOX", "", kDirList, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 6, 56,
     44, 93},
    {"STATIC", "", kStatus, SS_LEFT, 10, 12, 142, 8},
    {"STATIC", "Status", -1, BS_GROUPBOX, 6, 2, 150, 21},
};

const MENUITEMRESOURCE kMenuItems[] = {
    {MF_POPUP, 0, "&Special"},  {0, 32, "&Download PS Header"},    {0, 33, "&Initialize Printer"},
    {MF_SEPARATOR, 0, nullptr}, {MF_CHECKED, 35, "Type &1 Fonts"}, {0, 36, "&Macro Files"},
    {MF_SEPARATOR, 0, nullptr}, {MF_END, 37, "&Run Windowed"},     {MF_END, 38, "\b&About"},
};

const DIALOGITEMRESOURCE kBoxItems[] = {
    {"STATIC", "Line one\nLine two", 10, SS_CENTER, 11, 6, 96, 24},
    {"BUTTON", "&Ok", IDOK, BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 11, 40, 40, 14},
    {"BUTTON", "&Cancel", IDCANCEL, BS_PUSHBUTTON | WS_GROUP | WS_TABSTOP, 67, 40, 40, 14},
};

// The main dialog's item count is computed, but the 3 here and the 9, 1 and 2 in the tables below
// are written by hand and must change with their arrays.
const DIALOGRESOURCE kDialogs[] = {
    {"TestMain",
     WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_ABSALIGN, 149, 119,
     161, 169, "TestMenu", "TestMain", "Test", "Helv", 8, kMainItems,
     (int)(sizeof kMainItems / sizeof kMainItems[0])},
    {"TestBox", WS_POPUP | WS_CAPTION | WS_SYSMENU, 19, 30, 118, 58, nullptr, nullptr, "Box",
     "Helv", 8, kBoxItems, 3},
};

const MENURESOURCE kMenus[] = {{"TestMenu", kMenuItems, 9}};

const RESOURCETABLE kTable = {nullptr, 0, kMenus, 1, kDialogs, 2, nullptr, 0, nullptr, 0};

}  // namespace

void WmTest::SetUp() {
  seen.clear();
  hook = nullptr;
  setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
  SetInstanceResources(kInstance, &kTable);
  platform::SetFrontEnd(&fe);
  WNDCLASS wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = MainProc;
  // A dialog with a window class of its own needs these extra bytes, where the dialog manager
  // keeps its state.
  wc.cbWndExtra = DLGWINDOWEXTRA;
  wc.hInstance = kInstance;
  wc.lpszClassName = "TestMain";
  ASSERT_TRUE(RegisterClass(&wc));
}

void WmTest::TearDown() {
  hook = nullptr;  // it may hold the test's locals, gone by now
  platform::ResetDesktop();
  // The front end is a member of the fixture, so the platform must let go of it before the fixture
  // is destroyed.
  platform::SetFrontEnd(nullptr);
}

HWND WmTest::MakeMain() {
  // With no dialog procedure given, messages go to the class's own MainProc.
  return CreateDialog(kInstance, "TestMain", 0, nullptr);
}

int WmTest::RunLoop(HWND main) {
  MSG msg;
  while (GetMessage(&msg, 0, 0, 0)) {
    if (!IsDialogMessage(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
  // GetMessage ends the loop on WM_QUIT, whose wParam is the exit code: 0 from MainProc, 99 when
  // Idle waited ten seconds for nothing.
  return (int)msg.wParam;
}

void WmTest::Key(UINT vk, char ch, bool shift, bool ctrl, bool alt) {
  platform::InjectKey({vk, ch, shift, ctrl, alt});
}

void WmTest::Click(HWND window, HWND control, int row, bool shift, bool ctrl,
                   platform::MouseAction action) {
  platform::MouseInput m{};
  m.action = action;
  m.area = platform::HitArea::Control;
  m.window = window;
  m.control = control;
  m.row = row;
  m.shift = shift;
  m.ctrl = ctrl;
  platform::InjectMouse(m);
}

void WmTest::Pump(HWND main) {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    if (!IsDialogMessage(main, &msg)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    }
  }
}

std::vector<WPARAM> WmTest::Commands() const {
  std::vector<WPARAM> out;
  for (const Seen &s : seen)
    if (s.message == WM_COMMAND) out.push_back(s.wParam);
  return out;
}

}  // namespace pagelark::test
