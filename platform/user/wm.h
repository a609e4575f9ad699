// Internal state of the window manager, shared by its source files. Every
// record lives in the one Desktop; code that sends a message must look a
// window up again afterwards, since the handler may have destroyed it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/resources.h"
#include "platform/user.h"

namespace platform::wm {

enum class Kind { TopLevel, Button, Static, ListBox, Edit, Proxy };

// An entry's text and its note (LB_SETITEMNOTE) share one block, the text
// ended by its NUL and followed by the note, so that a list of 100,000
// entries holds one allocation an entry.
struct ListEntry {
  LPARAM data = 0;
  bool selected = false;
  const char *Text() const { return texts.c_str(); }
  size_t TextLength() const { return texts.find('\0'); }
  const char *Note() const { return texts.c_str() + TextLength() + 1; }
  void SetText(const char *text) { texts.replace(0, TextLength(), text); }
  void SetNote(const char *note) { texts.replace(TextLength() + 1, std::string::npos, note); }

 private:
  std::string texts = std::string(1, '\0');
};

// The entries of a list box, in runs of at most kRun entries, so that an
// entry is inserted or removed by moving the entries of its run only, and
// found by its index in logarithmic time: a list of 100,000 entries fills
// in time linear in its length.
class ListEntries {
 public:
  int size() const { return count_; }
  bool empty() const { return count_ == 0; }
  ListEntry &operator[](int index);
  const ListEntry &operator[](int index) const;
  void insert(int index, ListEntry entry);
  void erase(int index);
  void clear();
  // Calls visit(index, entry) for every entry, in order.
  template <typename Visit>
  void ForEach(Visit visit) {
    int index = 0;
    for (std::vector<ListEntry> &run : runs_)
      for (ListEntry &entry : run) visit(index++, entry);
  }
  template <typename Visit>
  void ForEach(Visit visit) const {
    int index = 0;
    for (const std::vector<ListEntry> &run : runs_)
      for (const ListEntry &entry : run) visit(index++, entry);
  }
  // The index after the last entry that does not sort after text: where a
  // sorted list inserts it, behind its equals.
  int SortedPlace(const char *text) const;

 private:
  static constexpr size_t kRun = 512;
  // The run holding index, and the index within it.
  void Locate(int index, size_t *run, size_t *offset) const;
  void Restart(size_t from);  // recounts starts_ from run `from` on
  std::vector<std::vector<ListEntry>> runs_;
  std::vector<int> starts_;  // index of each run's first entry
  int count_ = 0;
};

struct ListState {
  ListEntries items;
  int caret = -1;
  int anchor = -1;
  int top = 0;
  int visibleRows = 0;  // 0: not told by the layout yet
  bool redraw = true;
  std::string typed;    // type-ahead: the letters typed so far
  DWORD typedTime = 0;  // when the last of them came
};

// An edit's caret and selection (positions in its text), the first
// character it shows and the most characters the user may type.
struct EditState {
  size_t caret = 0;
  size_t anchor = 0;  // the selection's other end
  size_t scroll = 0;
  size_t limit = 30000;
};

struct Window {
  HWND hwnd = 0;
  Kind kind = Kind::TopLevel;
  std::string className;
  WINDOWPROC proc = nullptr;
  DIALOGPROC dlgProc = nullptr;
  HINSTANCE instance = 0;
  HWND parent = 0;  // controls: their dialog
  HWND owner = 0;   // top-level windows: their owner
  DWORD style = 0;
  int id = 0;
  std::string text;
  int x = 0, y = 0, cx = 0, cy = 0;
  bool absolute = false;
  bool visible = false;
  bool disabled = false;
  bool iconic = false;
  // The input queued before the window was shown: a box takes none of it,
  // since what it answers must have been on the screen.
  uint64_t inputBeforeShow = 0;
  bool maximized = false;  // kept while iconic: restoring the icon maximises again
  bool isDialog = false;
  bool dialogEnded = false;
  int dialogResult = 0;
  bool messageBox = false;
  bool classSocket = false;  // this window announced its class to other copies
  std::vector<BYTE> extra;
  std::vector<HWND> children;  // template order
  HMENU menu = 0;
  HMENU sysMenu = 0;
  ListState list;
  EditState edit;
  std::string peerSocket;  // proxies: the socket of the other copy
  DWORD peerProcess = 0;   // proxies: the process of the other copy
};

struct MenuItem {
  UINT flags = 0;  // MF_CHECKED, MF_GRAYED, MF_DISABLED, MF_SEPARATOR, MF_POPUP, MF_HELP
  UINT id = 0;
  HMENU popup = 0;
  std::string text;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct ClassRecord {
  std::string name;
  WNDCLASS wc{};
};

// Input waits in the queue like any posted message, so that keys, clicks
// and posted commands keep their order; it is turned into a message for a
// window when it is taken, against the state of that moment.
enum class Input { None, Key, Mouse };

struct Queued {
  MSG msg{};
  Input input = Input::None;
  uint64_t serial = 0;  // inputs count from 1, in the order queued
  KeyInput key{};
  MouseInput mouse{};
};

struct Desktop {
  std::map<HWND, std::unique_ptr<Window>> windows;
  std::vector<HWND> zorder;  // top-level windows, bottom to top
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  std::vector<ClassRecord> classes;
  std::deque<Queued> queue;
  uint64_t inputs = 0;  // input queued so far
  std::deque<MSG> peerQueue;
  // Work that wait callbacks hand to the program thread's next
  // GetMessage or PeekMessage: messages sent from outside (another copy,
  // the profile watch) reach window procedures there, as a message sent
  // from another task did, never from inside a wait of the platform.
  std::deque<std::function<void()>> pendingSends;
  HWND focus = 0;
  HWND lastActive = 0;
  bool quitPending = false;
  int quitCode = 0;
  int modalDepth = 0;
  int dispatchDepth = 0;
  unsigned long generation = 1;
  WORD nextWindow = 0x100;
  WORD nextMenu = 0x100;
  MenuTrackView track;
  bool waitCursor = false;
  ProgressView progress;
  DWORD progressStart = 0;  // MessageTime when the progress began
  bool watchersStarted = false;
  std::map<HACCEL, std::vector<ACCEL>> accelerators;
  WORD nextAccelerator = 1;
};

Desktop &D();
void Touch();
Window *Find(HWND hwnd);
HWND TopLevelOf(HWND hwnd);
// Gives the loop the window manager's dispatch, once: the platform's own
// waits then serve the windows. The desktop and a front end plug it in.
void PlugIntoLoop();
bool IsWithin(HWND hwnd, HWND ancestor);
// The top visible, enabled top-level window: the one that takes input.
HWND ActiveWindow();
// Raises a top-level window and gives it the focus when it has none inside.
void Activate(HWND hwnd);
// Makes a window record (no messages sent).
Window *NewWindow(Kind kind);
const ClassRecord *FindClass(LPCSTR name);
LRESULT Send(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The time stamp of a message: milliseconds on the monotonic clock.
DWORD MessageTime();
void Post(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Dialog manager.
HWND MakeDialog(HINSTANCE instance, const DIALOGRESOURCE *tmpl, HWND owner, DIALOGPROC proc,
                LPARAM initParam);
int RunModalTemplate(HINSTANCE instance, const DIALOGRESOURCE *tmpl, HWND owner, DIALOGPROC proc,
                     bool messageBox);
bool CanTakeFocus(const Window *w);
bool IsPushButton(const Window *w);
// The button Enter presses now: the focused push button, else the
// template's default push button (even when disabled), else 0.
HWND DefaultButton(HWND dialog);
// Presses a button as a click would: nothing when it is disabled.
void PressButton(HWND button);
// A control's mnemonic letter (lower case), 0 when none.
char Mnemonic(const std::string &text);

// Controls.
LRESULT ButtonProc(HWND, UINT, WPARAM, LPARAM);
LRESULT StaticProc(HWND, UINT, WPARAM, LPARAM);
LRESULT ListBoxProc(HWND, UINT, WPARAM, LPARAM);
LRESULT EditProc(HWND, UINT, WPARAM, LPARAM);
// The characters an edit shows across (its border's cells left out).
size_t EditColumns(const Window *w);
// What an edit shows of its text: a password as '*'s.
std::string EditShownText(const Window *w);
void ListClick(Window *w, int row, bool shift, bool ctrl, bool doubleClick);
void ListWheel(Window *w, bool up);

// Menus.
HMENU NewMenu();
Menu *FindMenu(HMENU menu);
HMENU MenuFromResource(const MENURESOURCE *res);
HMENU NewSystemMenu();
void FreeMenu(HMENU menu);
bool ItemUsable(const MenuItem &item);
std::vector<MenuItemView> ViewOfMenu(HMENU menu);

// Menu tracking, from keys and the mouse.
void StartMenuBar(HWND top);
void OpenBarItem(HWND top, int index);
void OpenSystemMenu(HWND top);
bool MenuBarMnemonic(HWND top, char letter);
void EndMenu();
// Takes the open popup's items from its menu again, after a change.
void RefreshOpenMenu();
bool TrackKey(const KeyInput &key);
void TrackMouse(const MouseInput &mouse);
// Scrolls a popup that does not show all its items to its highlighted one.
void ShowHighlightedEntry();
// Alt+F4: the system menu's Close item, when it can be chosen.
void CloseFromKeyboard(HWND top);

// Input turned into messages, or acted on at once (menus, caption boxes).
bool TakeInput(Queued &q);

// One copy per user, signals and profile watching.
void AnnounceClass(Window *w);
void WithdrawClass(Window *w);
HWND FindPeerWindow(LPCSTR className);
bool PeerRequest(Window *proxy, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);
void StartWatchers();

// Key messages carry the shift and control state in the low bits of lParam
// and the typed character in bits 16 to 23.
inline LPARAM KeyLParam(const KeyInput &k) {
  return (LPARAM)((k.shift ? MK_SHIFT : 0) | (k.ctrl ? MK_CONTROL : 0) |
                  ((LPARAM)(unsigned char)k.ch << 16));
}
inline bool KeyShift(LPARAM l) {
  return (l & MK_SHIFT) != 0;
}
inline bool KeyCtrl(LPARAM l) {
  return (l & MK_CONTROL) != 0;
}
inline char KeyChar(LPARAM l) {
  return (char)((l >> 16) & 0xFF);
}

}  // namespace platform::wm
