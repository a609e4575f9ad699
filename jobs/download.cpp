// The download of the selected entries of the font list, each framed by
// end-of-job characters, over one opening of the port.
#include "base/busy.h"
#include "base/ids.h"
#include "base/state.h"
#include "jobport.h"
#include "jobs/jobs.h"
#include "printer_messages.h"
#include "transmit/transmit.h"

// Formats the caption from the "Downloading %s" format in textA, cut to
// what textB holds: a long font name does not fit after "Downloading ".
static void FormatCaption(LPCSTR name) {
  char caption[TEXTA_SIZE + FILENAME_SIZE];
  wsprintf(caption, textA, name);
  int length = 0;
  for (; caption[length] && length < TEXTB_SIZE - 1; ++length) textB[length] = caption[length];
  textB[length] = '\0';
}

// Puts the entry's file name into fileName and shows the caption and the
// progress for file j of count.
static void ShowFileProgress(HWND hwnd, int index, DWORD j, DWORD count) {
  LoadString(AppState.hInstance, IDS_DOWNLOADING, textA, TEXTA_SIZE);
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, index, (LPARAM)fileName);
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    // Type 1: the entry shows the font name; its item data designates the
    // file's 8.3 name in fontNameTable.
    FormatCaption(fileName);
    LPCSTR entry = (LPCSTR)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETITEMDATA, index, 0);
    lstrcpy(fileName, entry);
  } else {
    // Macro: the entry shows the file's own name, which opens it.
    FormatCaption(fileName);
  }
  SetWindowText(hwnd, textB);
  wsprintf(textB, "Downloading font %lu of %lu", j + 1, count);
  SetDlgItemText(hwnd, IDC_STATUS, textB);
}

static int SendSelectedFile(int16_t port, HWND hwnd) {
  if (AppState.fileMode == IDM_TYPE1) {
    char preamble[PREAMBLE_SIZE];
    LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
    return SendTypeOneFont(port, fileName, preamble, hwnd);
  }
  if (AppState.fileMode == IDM_MACRO) return SendMacroFile(port, fileName, hwnd);
  return SEND_NOTSENT;
}

// Ends the job: the port is closed, what the printer reported shown, the
// window unlocked, the idle texts shown again.
static void EndDownload(HWND hwnd, int16_t port, HLOCAL indices) {
  CloseComm(port);
  ReportPrinterMessages(hwnd);
  SetProgress(hwnd, 0, 0);
  LocalFree(indices);
  AppState.jobRunning = 0;
  AppState.downloadBusy = 0;
  AppState.cancelRequested = 0;
  SetUiEnabled(hwnd, 1);
  RestoreIdleTexts(hwnd);
}

// The outcome on the desktop's status line: how many files went to which
// printer, or after which entry a cancel stopped the download.
static void ShowOutcome(HWND hwnd, DWORD sent, BOOL canceled, int lastIndex) {
  char name[256];
  char outcome[320];
  if (canceled && sent == 0) {
    lstrcpy(outcome, "Download Canceled");
  } else if (canceled) {
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, lastIndex, (LPARAM)name);
    wsprintf(outcome, "Canceled after %s", name);
  } else {
    GetDlgItemText(hwnd, IDC_PRINTER, name, sizeof(name));
    LPCSTR what = AppState.fileMode == IDM_TYPE1 ? "font" : "file";
    wsprintf(outcome, "%lu %s%s sent to %s", sent, what, sent == 1 ? "" : "s", name);
  }
  SetProgressText(hwnd, outcome);
}

LRESULT RunDownload(HWND hwnd) {
  DWORD count = (DWORD)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETSELCOUNT, 0, 0);
  if (count == 0) {
    ReportJobError(hwnd, IDS_NOFONTS);
    return 0;
  }
  // Taken before the port is opened, so that a failure leaves nothing to
  // undo and sends nothing.
  // 32-bit entries, sized in 32 bits: any selection fits.
  HLOCAL indices = LocalAlloc(LPTR, count * (DWORD)sizeof(int));
  if (!indices) {
    ReportJobError(hwnd, IDS_NOMEMORY);
    return 0;
  }
  int16_t port = OpenComm(portName, INQUEUE_SIZE, OUTQUEUE_SIZE);
  if (port < 0) {
    LocalFree(indices);
    ReportJobError(hwnd, IDS_NOACCESS);
    return 0;
  }
  AppState.jobRunning = 1;
  if (AppState.runMinimized) CloseWindow(hwnd);
  AppState.downloadBusy = 1;
  if (count == 1)
    SetUiEnabled(hwnd, 0);
  else
    SetUiEnabledKeepCancel(hwnd, 0);
  if (IsSerialPort(portName) > 0) ConfigureSerialPort(portName);
  if (WriteEndOfJob(port) == 0) {
    ReportJobError(hwnd, IDS_NOTRECEIVING);
    CloseComm(port);
    ReportPrinterMessages(hwnd);
    LocalFree(indices);
    AppState.jobRunning = 0;
    AppState.downloadBusy = 0;
    SetUiEnabled(hwnd, 1);
    RestoreCaption(hwnd);
    return 0;
  }

  int *selected = (int *)indices;
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETSELITEMS, count, (LPARAM)selected);
  DWORD j = 0;
  for (; j < count && !AppState.cancelRequested; ++j) {
    ShowFileProgress(hwnd, selected[j], j, count);
    if (SendSelectedFile(port, hwnd) == SEND_STALLED) {
      // The printer stopped taking data: the entry stays selected, so that
      // OK sends it and the rest again once the printer is back.
      ReportJobError(hwnd, IDS_NOTRECEIVING);
      EndDownload(hwnd, port, indices);
      return 0;
    }
    WriteEndOfJob(port);
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_SETSEL, 0, selected[j]);
    wsprintf(textA, "%lu", count - (j + 1));
    SetDlgItemText(hwnd, IDC_COUNT, textA);
  }
  int last = j > 0 ? selected[j - 1] : 0;
  EndDownload(hwnd, port, indices);
  ShowOutcome(hwnd, j, j < count, last);
  MessageBeep(0);
  return 0;
}
