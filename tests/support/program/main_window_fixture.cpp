/*
 * Builds a small main window from resource tables held here, sends its messages on to the printer
 * and browser functions, and reads the result back as plain strings and numbers. SetUp registers
 * the tables and prepares AppState and the text buffers before it creates the window, so a handler
 * that runs during creation finds them ready. The dialog procedure is a plain function with no
 * access to the fixture object, which is why the section names it sees go into a static vector
 * that SetUp clears. The readers work on the live window, so posted messages have to be run
 * through DispatchPending before their effects show.
 */
#include "support/program/main_window_fixture.h"

#include "browser/browser.h"
#include "platform/desktop.h"
#include "platform/resources.h"
#include "printers/printers.h"

namespace pagelark::test {

namespace {

const STRINGRESOURCE kStrings[] = {
    {IDS_APPNAME, "Pagelark"},
    {IDS_DEVICES, "devices"},
    {IDS_PRINTERS, "&Printers"},
    {IDM_TYPE1, "*.PFB"},
    {IDM_MACRO, "*.PS"},
    {IDS_NOPRINTER, "No printer configured"},
    {IDS_NODIRECTORY, "Cannot enter %s: %s"},
};

// MF_END marks the last item of a level: the one on IDM_MACRO closes the Special popup, the one on
// IDM_ABOUT closes the menu bar.
const MENUITEMRESOURCE kMenuItems[] = {
    {MF_POPUP, 0, "&Special"},
    {MF_STRING, IDM_PSHEADER, "&Download PS Header"},
    {MF_CHECKED, IDM_TYPE1, "Type &1 Fonts"},
    {MF_END, IDM_MACRO, "&Macro Files"},
    {MF_END, IDM_ABOUT, "\b&About"},
};
const MENURESOURCE kMenus[] = {{"TestMain", kMenuItems, 5}};

const DIALOGITEMRESOURCE kControls[] = {
    {"BUTTON", "&Ok", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 20, 151, 40, 14},
    {"LISTBOX", "", IDC_FONTLIST,
     LBS_SORT | LBS_NOTIFY | LBS_MULTIPLESEL | LBS_EXTENDEDSEL | WS_VSCROLL | WS_BORDER, 60, 56, 96,
     93},
    {"LISTBOX", "", IDC_DIRLIST, LBS_SORT | LBS_NOTIFY | WS_VSCROLL | WS_BORDER, 6, 56, 44, 93},
    {"STATIC", "", IDC_PRINTER, SS_LEFT, 10, 26, 142, 8},
    {"STATIC", "", IDC_PATH, SS_LEFT, 10, 40, 67, 8},
    {"STATIC", "", IDC_COUNT, SS_LEFT, 142, 40, 10, 8},
};
const DIALOGRESOURCE kDialogs[] = {{"TestMain", WS_VISIBLE | WS_CAPTION | WS_SYSMENU, 149, 119, 161,
                                    169, "TestMain", nullptr, "Pagelark", "Helv", 8, kControls, 6}};

// The counts are written by hand, here and in kMenus and kDialogs, so a row added to a table needs
// its count raised too.
const RESOURCETABLE kResources = {kStrings, 7, kMenus, 1, kDialogs, 1, nullptr, 0, nullptr, 0};

// The routing of the program's window procedure for the messages under test.
BOOL TestDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WININICHANGE: {
      // Only the record turns a null section name into "(none)"; BuildPrinterMenu is given lParam
      // as it came.
      MainWindowTest::iniChanges.push_back(lParam ? (LPCSTR)lParam : "(none)");
      UINT id = BuildPrinterMenu(hwnd, (LPCSTR)lParam);
      if (id != 0) SelectPrinter(hwnd, id);
      return TRUE;
    }
    case WM_COMMAND:
      // A command number above IDM_ABOUT is taken for a printer item before anything else is
      // tried, so the list and file mode identifiers tested below must not be greater than
      // IDM_ABOUT.
      if (wParam > IDM_ABOUT) {
        SelectPrinter(hwnd, wParam);
        return TRUE;
      }
      // The notification code is in the high word of lParam and wParam is the bare control
      // identifier, as in 16-bit Windows; Win32 packs both into wParam.
      if (wParam == IDC_DIRLIST && HIWORD(lParam) == LBN_DBLCLK) {
        ChangeDirectory(hwnd);
        return TRUE;
      }
      if (wParam == IDC_FONTLIST && HIWORD(lParam) == LBN_SELCHANGE) {
        ShowSelectedCount(hwnd);
        return TRUE;
      }
      if (wParam == IDC_FONTLIST && HIWORD(lParam) == LBN_DBLCLK) {
        PostDownloadCommand(hwnd);
        return TRUE;
      }
      if (wParam == IDM_TYPE1 || wParam == IDM_MACRO) {
        SwitchFileMode(hwnd, wParam);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<std::string> MainWindowTest::iniChanges;

void MainWindowTest::SetUp() {
  iniChanges.clear();
  SetInstanceResources(TEST_INSTANCE, &kResources);
  ResetAppState();
  AppState.hInstance = TEST_INSTANCE;
  // names and sizes are matched by position, so a buffer added to one must be added at the same
  // place in the other.
  LPSTR *names[] = {&fileName, &fileSpec, &portName, &textA, &textB};
  int sizes[] = {FILENAME_SIZE, FILESPEC_SIZE, PORTNAME_SIZE, TEXTA_SIZE, TEXTB_SIZE};
  for (int i = 0; i < 5; i++) {
    // Growing buffers_ moves the inner vectors but not their characters, so the pointers already
    // handed out stay valid. The zero fill makes each buffer start as an empty string.
    buffers_.emplace_back(sizes[i], '\0');
    *names[i] = buffers_.back().data();
  }
  window_ = CreateDialog(TEST_INSTANCE, "TestMain", 0, TestDialogProc);
  ASSERT_NE(window_, 0);
  // Inserting at position 0 pushes Special to position 1 and About to 2.
  HMENU popup = CreatePopupMenu();
  InsertMenu(GetMenu(window_), 0, MF_BYPOSITION | MF_POPUP, popup, "&Printers");
}

// GoogleTest calls this even when an ASSERT in SetUp failed, so the window may be 0. The font name
// table hangs on the global AppState and is cleared so that the next test does not meet a freed
// handle.
void MainWindowTest::TearDown() {
  if (window_ != 0) DestroyWindow(window_);
  if (AppState.fontNameTable != NULL) LocalFree(AppState.fontNameTable);
  AppState.fontNameTable = NULL;
}

HMENU MainWindowTest::printersPopup() const {
  return GetSubMenu(GetMenu(window_), 0);
}

std::vector<std::string> MainWindowTest::PrinterItems() const {
  std::vector<std::string> items;
  HMENU popup = printersPopup();
  for (int i = 0; i < GetMenuItemCount(popup); i++) {
    char text[256] = "";
    GetMenuString(popup, i, text, sizeof text, MF_BYPOSITION);
    items.push_back(std::to_string(GetMenuItemID(popup, i)) + " " + text);
  }
  return items;
}

// A missing item is reported as 0xFFFF, which has the MF_CHECKED bit set; without the first test
// it would count as checked.
bool MainWindowTest::IsChecked(UINT id) const {
  UINT state = GetMenuState(GetMenu(window_), id, MF_BYCOMMAND);
  return state != 0xFFFF && (state & MF_CHECKED) != 0;
}

// The first checked item from the top wins, so a second check mark shows only through IsChecked.
UINT MainWindowTest::CheckedPrinter() const {
  HMENU popup = printersPopup();
  for (int i = 0; i < GetMenuItemCount(popup); i++) {
    if (GetMenuState(popup, i, MF_BYPOSITION) & MF_CHECKED) return GetMenuItemID(popup, i);
  }
  return 0;
}

std::string MainWindowTest::DlgText(int id) const {
  char text[512] = "";
  GetDlgItemText(window_, id, text, sizeof text);
  return text;
}

std::string MainWindowTest::ListText(int listId, int index) const {
  LRESULT length = SendDlgItemMessage(window_, listId, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 0) return "<none>";
  std::string text(length + 1, '\0');
  SendDlgItemMessage(window_, listId, LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
  text.resize(length);
  return text;
}

// The note is shown for the entry under the caret, so this moves the caret to index and leaves it
// there, although the method is const.
std::string MainWindowTest::ListNote(int listId, int index) const {
  HWND list = GetDlgItem(window_, listId);
  if (SendMessage(list, LB_SETCARETINDEX, (WPARAM)index, 0) == LB_ERR) return "<none>";
  for (const platform::WindowView &w : platform::SnapshotDesktop().windows) {
    for (const platform::ControlView &c : w.controls) {
      if (c.hwnd == list) return c.caretNote;
    }
  }
  return "<none>";
}

int MainWindowTest::ListCount(int listId) const {
  return (int)SendDlgItemMessage(window_, listId, LB_GETCOUNT, 0, 0);
}

LPARAM MainWindowTest::ItemData(int listId, int index) const {
  return SendDlgItemMessage(window_, listId, LB_GETITEMDATA, (WPARAM)index, 0);
}

// Messages posted by the handlers during the loop are run in the same call. PeekMessage returns at
// once on an empty queue, where GetMessage would wait.
void MainWindowTest::DispatchPending() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
}

}  // namespace pagelark::test
