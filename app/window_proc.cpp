// The window procedure of the main window: first-show set-up, profile
// changes, closing, and the command table.
#include "app/app.h"
#include "app/program.h"
#include "base/boxes.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "jobs/jobs.h"
#include "printers/printers.h"

// Tells the user that the working buffers cannot be had; textA does not
// exist then, so the texts go into buffers of their own.
static void ReportNoMemory(HWND hwnd) {
  char text[TEXTA_SIZE];
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_NOMEMORY, text, sizeof(text));
  LoadString(AppState.hInstance, IDS_APPNAME, caption, sizeof(caption));
  ShowMessage(hwnd, text, caption);
}

// The one-time set-up when the window is first shown. -1 when the working
// buffers cannot be had: the program then ends with EXIT_STARTFAILED.
static int SetUpMainWindow(HWND hwnd) {
  if (AllocWorkBuffers() < 0) {
    ReportNoMemory(hwnd);
    PostQuitMessage(EXIT_STARTFAILED);
    return -1;
  }
  LoadString(AppState.hInstance, IDS_APPNAME, textA, TEXTA_SIZE);
  SetWindowText(hwnd, textA);
  LoadString(AppState.hInstance, IDM_TYPE1, fileSpec, FILESPEC_SIZE);
  DlgDirList(hwnd, fileSpec, IDC_DIRLIST, IDC_PATH, AppState.dirListAttr);
  ListTypeOneFonts(hwnd, fileSpec, IDC_FONTLIST);
  SetDlgItemText(hwnd, IDC_COUNT, "0");
  SetDlgItemText(hwnd, IDC_STATUS, RunModeStatusText());
  LoadString(AppState.hInstance, IDS_PRINTERS, textA, TEXTA_SIZE);
  HMENU printers = CreatePopupMenu();
  InsertMenu(GetMenu(hwnd), MENUPOS_PRINTERS, MF_BYPOSITION | MF_POPUP, printers, textA);
  return 1;
}

// Rebuilds the Printers menu unless another section changed, and checks
// the printer it chose.
static LRESULT ReactToProfileChange(HWND hwnd, LPCSTR section) {
  UINT chosen = BuildPrinterMenu(hwnd, section);
  if (!chosen) return 0;
  AddServerQueueItems(hwnd);
  AddPrinterFontsItem(hwnd);
  SelectPrinter(hwnd, chosen);
  MarkHeldFonts(hwnd);
  return 0;
}

// After a command that lists other fonts or checks another printer: the
// marks follow what the checked printer holds.
static LRESULT Remarked(HWND hwnd, LRESULT result) {
  MarkHeldFonts(hwnd);
  return result;
}

static LRESULT DoCommand(HWND hwnd, WPARAM command, LPARAM lParam) {
  if (command >= IDM_PRINTER_FIRST) return Remarked(hwnd, SelectPrinter(hwnd, command));
  switch (command) {
    case IDOK:
      // Enter in the directory list enters the entry, as a double click does.
      if (GetFocus() == GetDlgItem(hwnd, IDC_DIRLIST)) return Remarked(hwnd, ChangeDirectory(hwnd));
      RunDownload(hwnd);
      return 0;
    case IDCANCEL:
      return CancelOrQuit(hwnd);
    case IDC_DIRLIST:
      if (HIWORD(lParam) == LBN_DBLCLK) return Remarked(hwnd, ChangeDirectory(hwnd));
      break;
    case IDC_FONTLIST:
      if (HIWORD(lParam) == LBN_SELCHANGE) {
        ShowSelectedCount(hwnd);
        ShowCaretHolding(hwnd);
        return 0;
      }
      if (HIWORD(lParam) == LBN_DBLCLK) return PostDownloadCommand(hwnd);
      break;
    case IDM_SAMPLE:
      return RunSampleDownload(hwnd);
    case IDM_PSHEADER:
    case IDM_INITPRINTER:
    case IDM_FONTLIST:
      RunPrinterJob(hwnd, command);
      return 0;
    case IDM_TYPE1:
    case IDM_MACRO:
      return Remarked(hwnd, SwitchFileMode(hwnd, command));
    case IDM_RUNMODE:
      return ToggleRunMode(hwnd);
    case IDM_ABOUT:
      return ShowAboutBox(hwnd);
    case IDM_PATHLINE:
      return Remarked(hwnd, ShowPathLine(hwnd));
    case IDM_PRINTERFONTS:
      return ShowPrinterFonts(hwnd);
  }
  return DefWindowProc(hwnd, WM_COMMAND, command, lParam);
}

LRESULT WNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      if (AppState.fontNameTable) LocalFree(AppState.fontNameTable);
      AppState.fontNameTable = NULL;
      if (AppState.printerHolds) LocalFree(AppState.printerHolds);
      AppState.printerHolds = NULL;
      FreeWorkBuffers();
      // A download that a close or a signal cut short did not do its work.
      PostQuitMessage(AppState.cutShort ? 1 : 0);
      return 0;
    case WM_SETFOCUS:
      SetFocus(GetDlgItem(hwnd, AppState.downloadBusy ? IDCANCEL : IDOK));
      break;
    case WM_SHOWWINDOW:
      // The set-up runs once; without its buffers the program is ending.
      if (AppState.WorkBuffers || SetUpMainWindow(hwnd) < 0) return 0;
      return ReactToProfileChange(hwnd, NULL);
    case WM_WININICHANGE:
      if (!AppState.WorkBuffers) return 0;
      return ReactToProfileChange(hwnd, (LPCSTR)lParam);
    case WM_CLOSE:
      return CloseMainWindow(hwnd);
    case WM_COMMNOTIFY:
      return TakeCommNotify(hwnd, lParam);
    case WM_COMMAND:
      if (!AppState.WorkBuffers) break;
      {
        LRESULT result = DoCommand(hwnd, wParam, lParam);
        FinishHeldClose(hwnd);
        return result;
      }
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}
