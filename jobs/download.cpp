// The download of the selected entries of the font list, each framed by
// end-of-job characters, over one opening of the port.
#include "base/boxes.h"
#include "base/holds.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "jobframe.h"
#include "jobs/jobs.h"
#include "printer_messages.h"
#include "transmit/fontfiles.h"
#include "transmit/transmit.h"

// How many of the files not sent the closing box names.
#define NOTSENT_NAMED 3
// The longest file name the closing box shows.
#define NOTSENT_NAME 40

// The files of a batch that were not sent: how many, and the first few
// with the reason for each.
struct NOTSENT {
  DWORD count;
  char names[NOTSENT_NAMED][NOTSENT_NAME + 1];
  UINT reasons[NOTSENT_NAMED];
};

// Formats the caption from the "Downloading %s" format in textA, cut to
// what textB holds: a long font name does not fit after "Downloading ".
static void FormatCaption(LPCSTR name) {
  char caption[TEXTA_SIZE + FILENAME_SIZE];
  wsprintf(caption, textA, name);
  int length = 0;
  for (; caption[length] && length < TEXTB_SIZE - 1; ++length) textB[length] = caption[length];
  textB[length] = '\0';
}

// Puts the name of the file that the entry stands for into fileName, and
// the name the caption shows into shown (FILENAME_SIZE bytes). Returns the
// face of a collection the entry stands for, else 0.
static WORD GetEntryFile(HWND hwnd, int index, LPSTR shown) {
  WORD face = 0;
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, index, (LPARAM)fileName);
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    // Type 1: the entry shows the font name (after the mark of a font the
    // printer holds); its item data designates the file's 8.3 name in
    // fontNameTable.
    lstrcpy(shown, HeldFontName(fileName));
    LPCSTR entry = (LPCSTR)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETITEMDATA, index, 0);
    lstrcpy(fileName, entry);
    face = FontEntryFace(entry);
  } else {
    // Macro: the entry shows the file's own name, which opens it.
    lstrcpy(shown, fileName);
  }
  return face;
}

// Puts the entry's file name into fileName and the name it shows into
// shown (FILENAME_SIZE bytes), and shows the caption and the progress for
// file j of count, with the print server's name of the last file's job;
// returns the entry's face.
static WORD ShowFileProgress(HWND hwnd, int index, DWORD j, DWORD count, LPSTR shown,
                             LPCSTR lastJob) {
  WORD face = GetEntryFile(hwnd, index, shown);
  LoadString(AppState.hInstance, IDS_DOWNLOADING, textA, TEXTA_SIZE);
  FormatCaption(shown);
  SetWindowText(hwnd, textB);
  char status[TEXTA_SIZE + JOBNAME_SIZE];
  int length = wsprintf(status, "Downloading font %lu of %lu", j + 1, count);
  if (lastJob[0]) {
    char format[TEXTA_SIZE];
    LoadString(AppState.hInstance, IDS_QUEUEDAS, format, TEXTA_SIZE);
    length += wsprintf(status + length, "; font %lu ", j);
    wsprintf(status + length, format, lastJob);
  }
  SetDlgItemText(hwnd, IDC_STATUS, status);
  return face;
}

static int SendSelectedFile(int16_t port, HWND hwnd, WORD face) {
  if (AppState.fileMode == IDM_TYPE1) {
    char preamble[PREAMBLE_SIZE];
    LoadString(AppState.hInstance, IDS_EXITSERVER, preamble, PREAMBLE_SIZE);
    return SendFontFile(port, fileName, face, preamble, hwnd);
  }
  if (AppState.fileMode == IDM_MACRO) return SendMacroFile(port, fileName, hwnd);
  return SEND_NOTOPENED;
}

// Counts the file in fileName as not sent, for the reason a sender gave.
static void NoteNotSent(NOTSENT *notSent, int result) {
  if (notSent->count < NOTSENT_NAMED) {
    LPSTR name = notSent->names[notSent->count];
    int length = 0;
    for (; fileName[length] && length < NOTSENT_NAME; ++length) name[length] = fileName[length];
    name[length] = '\0';
    notSent->reasons[notSent->count] = NotSentReason(result);
  }
  notSent->count++;
}

// One box for the whole batch: how many files were not sent, the first few
// by name, and why.
static void ReportNotSent(HWND hwnd, const NOTSENT *notSent, DWORD count) {
  char text[TEXTA_SIZE * 2 + NOTSENT_NAMED * (NOTSENT_NAME + TEXTA_SIZE + 3) + 4];
  char line[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_NOTSENT, line, TEXTA_SIZE);
  int length = wsprintf(text, line, notSent->count, count);
  for (DWORD i = 0; i < notSent->count && i < NOTSENT_NAMED; ++i) {
    LoadString(AppState.hInstance, notSent->reasons[i], line, TEXTA_SIZE);
    length += wsprintf(text + length, "\n%s: %s", (LPCSTR)notSent->names[i], (LPCSTR)line);
  }
  if (notSent->count > NOTSENT_NAMED) lstrcpy(text + length, "\n...");
  LoadString(AppState.hInstance, IDS_APPNAME, textB, TEXTB_SIZE);
  ShowMessage(hwnd, text, textB);
}

// The outcome on the desktop's status line: how many files went to which
// printer, or after which entry a cancel stopped the download.
static void ShowOutcome(HWND hwnd, DWORD sent, BOOL canceled, int lastIndex, LPCSTR lastJob) {
  char name[256];
  char said[128];
  char outcome[448];
  if (canceled && sent == 0) {
    lstrcpy(outcome, "Download Canceled");
  } else if (canceled) {
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, lastIndex, (LPARAM)name);
    wsprintf(outcome, "Canceled after %s", HeldFontName(name));
  } else {
    GetDlgItemText(hwnd, IDC_PRINTER, name, sizeof(name));
    LPCSTR what = AppState.fileMode == IDM_TYPE1 ? "font" : "file";
    wsprintf(outcome, "%lu %s%s sent to %s", sent, what, sent == 1 ? "" : "s", name);
  }
  if (lastJob[0]) {
    lstrcat(outcome, "; last job ");
    lstrcat(outcome, lastJob);
  }
  // The printer's own last word follows, so that it can be read after the job.
  if (GetLastPrinterMessage(said, sizeof(said)) > 0) {
    lstrcat(outcome, "; printer: ");
    lstrcat(outcome, said);
  }
  SetProgressText(hwnd, outcome);
}

// A download, with a sample page printed after each font sent when sample
// is set.
static LRESULT RunFontDownload(HWND hwnd, BOOL sample) {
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
  int *selected = (int *)indices;
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETSELITEMS, count, (LPARAM)selected);
  PRINTJOB job;
  if (ConfirmPrinterMemory(hwnd, selected, count) < 0 ||
      StartJob(&job, hwnd, TRUE, count > 1, NULL) < 0) {
    LocalFree(indices);
    return 0;
  }

  NOTSENT notSent = {};
  DWORD sent = 0;
  DWORD j = 0;
  for (; j < count && !AppState.cancelRequested; ++j) {
    char shown[FILENAME_SIZE];
    WORD face = ShowFileProgress(hwnd, selected[j], j, count, shown, job.lastJob);
    StartJobFile(&job, shown);
    int result = SendSelectedFile(job.port, hwnd, face);
    // Once the printer is given up the entry stays selected, so that OK
    // sends it and the rest again when the printer is back.
    int ended = EndSentFile(&job, result);
    if (ended == SEND_STALLED) break;
    if (sample && result == SEND_OK && AppState.fileMode == IDM_TYPE1 &&
        SendSamplePage(&job, fileName, face) != SEND_OK)
      break;
    // A job the server did not complete has been reported already.
    if (result != SEND_OK)
      NoteNotSent(&notSent, result);
    else if (ended == SEND_OK)
      sent++;
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_SETSEL, 0, selected[j]);
    wsprintf(textA, "%lu", count - (j + 1));
    SetDlgItemText(hwnd, IDC_COUNT, textA);
  }
  int last = j > 0 ? selected[j - 1] : 0;
  LocalFree(indices);
  BOOL canceled = j < count && !job.givenUp;
  BOOL givenUp = job.givenUp;
  char lastJob[JOBNAME_SIZE];
  lstrcpy(lastJob, job.lastJob);
  if (FinishJob(&job) > 0 && sent > 0) MessageBeep(0);
  if (!givenUp) ShowOutcome(hwnd, sent, canceled, last, lastJob);
  if (notSent.count > 0) ReportNotSent(hwnd, &notSent, count);
  return 0;
}

LRESULT RunDownload(HWND hwnd) {
  return RunFontDownload(hwnd, FALSE);
}

LRESULT RunSampleDownload(HWND hwnd) {
  return RunFontDownload(hwnd, TRUE);
}
