// The window manager as a front end sees it: a read-only view of the
// desktop to draw, the input it takes (already hit-tested by the front end's
// layout), and the front-end interface the message loop calls when it has
// nothing to do. Nothing here is part of the SDK-style API the program uses.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace platform {

// ---- View ------------------------------------------------------------------
enum class ControlKind { PushButton, DefPushButton, GroupBox, Text, CenteredText, ListBox, Edit };

// A list entry may carry a note (LB_SETITEMNOTE): its detail, drawn in a
// column at the rows' right end where the list has room for it, and named
// by the status line beside the text.
struct ListItemView {
  std::string text;  // 8-bit Windows ANSI, as the program gave it
  bool selected;
  std::string note;  // 8-bit Windows ANSI; empty when the entry has none
};

struct ControlView {
  HWND hwnd;
  int id;
  ControlKind kind;
  std::string text;  // Windows ANSI; '&' marks a mnemonic, "&&" a literal '&'
  int x, y, cx, cy;  // dialog units in the parent's client area
  bool visible;
  bool enabled;
  bool focused;
  bool isDefault;  // the button Enter presses now
  bool border;
  bool vscroll;
  // List boxes: items holds the entries from topIndex on, as many as the
  // list shows (a repaint copies those only); itemCount counts them all.
  std::vector<ListItemView> items;
  int itemCount;
  int topIndex;
  int caretIndex;         // -1 when the list is empty
  std::string caretText;  // the entry at the caret, wherever the list is scrolled
  std::string caretNote;  // the note of the entry at the caret
  bool multiSelect;
  bool redraw;  // WM_SETREDRAW state; a front end keeps the old picture while off
  // Edits: text is what the edit shows (a password as one '*' a
  // character), caretIndex the character the caret stands before,
  // topIndex the first character shown, and the selection runs from
  // selStart up to selEnd.
  int selStart;
  int selEnd;
};

struct MenuItemView {
  std::string text;  // '&' marks the mnemonic; a leading 0x08 is stripped into rightJustified
  UINT id;
  bool separator;
  bool popup;
  bool checked;
  bool grayed;    // refuses the choice and looks gray
  bool disabled;  // refuses the choice, looks normal (unless grayed too)
  bool rightJustified;
};

struct WindowView {
  HWND hwnd;
  HWND owner;
  std::string className;  // names the program in what the desktop itself says
  std::string caption;
  int x, y, cx, cy;  // dialog units; top-level windows: desktop position as created
  bool absolute;     // position is absolute on the desktop (else relative to owner)
  bool hasCaption;
  bool hasSysMenu;
  bool hasMinimizeBox;
  bool iconic;
  bool maximized;  // fills the desktop, its controls stretched
  bool enabled;
  bool active;                        // has the input (the top enabled window)
  bool messageBox;                    // a MessageBox: text and icon are in controls (the
                                      // exclamation icon is a Text control reading "!")
  std::vector<ControlView> controls;  // template order
  std::vector<MenuItemView> menuBar;  // empty when the window has no menu
};

// An open menu: the bar item (or the system menu) and the highlighted entry.
struct MenuTrackView {
  bool active = false;
  HWND window = 0;
  bool systemMenu = false;
  int barIndex = -1;                // highlighted bar item (-1: none)
  bool popupOpen = false;           // the popup of barIndex (or the system menu) is shown
  std::vector<MenuItemView> items;  // the open popup's items
  int highlighted = -1;
  // A popup taller than the desktop shows visibleRows items from topIndex
  // on (visibleRows 0: it shows them all).
  int topIndex = 0;
  int visibleRows = 0;
};

// The progress a window's job reports (SetProgress, SetProgressText).
struct ProgressView {
  HWND window = 0;
  DWORD done = 0, total = 0;  // total 0: no progress
  long elapsedMs = 0;         // since the progress began, at the last change
  std::string text;           // Windows ANSI; shown when there is no progress, else for the rate
};

struct DesktopView {
  std::vector<WindowView> windows;  // bottom to top
  MenuTrackView menu;
  bool waitCursor = false;
  ProgressView progress;
  std::string currentDirectory;  // the process's, as the status line names it
};

DesktopView SnapshotDesktop();
// Increases whenever anything a front end draws may have changed.
unsigned long DesktopGeneration();

// ---- Input ------------------------------------------------------------------
// A key as the user pressed it. ch is the character it types (Windows ANSI),
// 0 for keys that type none.
struct KeyInput {
  UINT vk;
  char ch;
  bool shift;
  bool ctrl;
  bool alt;
};
void InjectKey(const KeyInput &key);

enum class MouseAction { Down, DoubleClick, WheelUp, WheelDown };
enum class HitArea {
  None,     // the desktop
  Control,  // control of window; row/col relative to the control's cell box
            // (in a list box with a border, row 1 is the first item row)
  Client,   // window's client area outside controls
  Caption,
  SystemMenuBox,
  MinimizeBox,
  MenuBarItem,  // index: bar item of window
  PopupItem,    // index: entry of the open popup (MenuTrackView.items)
  Icon,         // the icon of a minimised window
};
struct MouseInput {
  MouseAction action;
  HitArea area;
  HWND window;   // top-level window hit
  HWND control;  // for HitArea::Control
  int index;
  int row;
  int col;
  bool shift;
  bool ctrl;
};
void InjectMouse(const MouseInput &mouse);

// The layout tells a list box how many rows it shows (page size, scrolling).
void SetListVisibleRows(HWND listBox, int rows);
// The layout tells the open popup how many items it shows (0: all of them),
// so that the highlighted item stays in view and a page is that long.
void SetMenuVisibleRows(int rows);

// ---- Front ends ------------------------------------------------------------
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Called when the message queue is empty. With mayBlock (GetMessage) it
  // may sleep until input or any wait source arrives; without it
  // (PeekMessage) it repaints if needed, collects pending input and sleeps
  // only while the platform's pending work is under way
  // (WaitForEvents(WAIT_PENDING)).
  virtual void Idle(bool mayBlock) = 0;
  // Repaint now if the desktop changed (UpdateWindow).
  virtual void Refresh() = 0;
  virtual void Beep() = 0;
};

// The front end the message loop serves; null restores the built-in one,
// which draws nothing and only waits on the wait sources.
// The window manager also catches SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
// SIGUSR2 and SIGALRM (and ignores SIGPIPE) from its first top-level window
// on: each posts WM_CLOSE to every box, top first, then to every other
// top-level window with a system menu. The first top-level window also
// starts the watch of the profile file (WM_WININICHANGE per changed
// section).
void SetFrontEnd(FrontEnd *frontEnd);
FrontEnd *CurrentFrontEnd();

// Destroys every window, forgets every class and empties the message queue
// (a pending WM_QUIT included), so that tests start from an empty desktop.
void ResetDesktop();

}  // namespace platform
