// The download of the selected entries of the font list, each framed by
// end-of-job characters, over one opening of the port.
#include "base/boxes.h"
#include "base/holds.h"
#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "job_frame.h"
#include "job_messages.h"
#include "job_outcome.h"
#include "jobs/jobs.h"
#include "transmit/font_files.h"
#include "transmit/transmit.h"

// How many of the files not sent the closing box names.
#define NOTSENT_NAMED 3

// Formats the caption from format ("Downloading %s") and name, cut to what
// caption (TEXTB_SIZE bytes) holds: a long font name does not fit after
// "Downloading ".
static void FormatCaption(LPSTR caption, LPCSTR format, LPCSTR name) {
  char whole[TEXTA_SIZE + FILENAME_SIZE];
  wsprintf(whole, format, name);
  CopyCut(caption, whole, TEXTB_SIZE);
}

// Copies the name of the file that the entry stands for into file
// (FILENAME_SIZE bytes), and the name the caption shows into shown.
// Returns the face of a collection the entry stands for, else 0.
static WORD GetEntryFile(HWND hwnd, int index, LPSTR file, LPSTR shown) {
  WORD face = 0;
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, index, (LPARAM)shown);
  if (lstrcmp(fileSpec, "*.PS") != 0) {
    // Type 1: the entry shows the font name (after the mark of a font the
    // printer holds); its item data designates the file's 8.3 name in
    // fontNameTable.
    char font[FILENAME_SIZE];
    lstrcpy(font, HeldFontName(shown));
    lstrcpy(shown, font);
    LPCSTR entry = (LPCSTR)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETITEMDATA, index, 0);
    lstrcpy(file, entry);
    face = FontEntryFace(entry);
  } else {
    // Macro: the entry shows the file's own name, which opens it.
    lstrcpy(file, shown);
  }
  return face;
}

// Puts the entry's file name into fileName and the name it shows into
// shown (FILENAME_SIZE bytes), and shows the caption and the progress for
// file j of count, with the print server's name of the last file's job;
// returns the entry's face.
static WORD ShowFileProgress(HWND hwnd, int index, DWORD j, DWORD count, LPSTR shown,
                             LPCSTR lastJob) {
  WORD face = GetEntryFile(hwnd, index, fileName, shown);
  LoadString(AppState.hInstance, IDS_DOWNLOADING, textA, TEXTA_SIZE);
  FormatCaption(textB, textA, shown);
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

// "NAME: reason" of file j of the batch, the entry's file name first.
static void DescribeNotSent(HWND hwnd, const JOBFILES *files, const PRINTJOB *job,
                            const int *selected, DWORD j, LPSTR text) {
  char file[FILENAME_SIZE];
  char shown[FILENAME_SIZE];
  char reason[JOBREASON_SIZE];
  GetEntryFile(hwnd, selected[j], file, shown);
  GetFileReason(files, job, j, reason);
  // The box names the file as it is named on disk, not by its 8.3 alias,
  // cut to what the box's text has room for.
  char onDisk[DISKNAME_SIZE];
  char name[FILENAME_SIZE];
  CopyCut(name, GetLongPathName(file, onDisk, sizeof onDisk) > 0 ? onDisk : file, FILENAME_SIZE);
  wsprintf(text, "%s: %s", (LPCSTR)name, (LPCSTR)reason);
}

// One box for the whole batch: how many files were not sent, the first few
// by name, each with its reason whole (the box wraps it).
static void ReportNotSent(HWND hwnd, const JOBFILES *files, const PRINTJOB *job,
                          const int *selected, DWORD notSent) {
  char text[TEXTA_SIZE + NOTSENT_NAMED * (FILENAME_SIZE + JOBREASON_SIZE + 3) + 8];
  char line[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_NOTSENT, line, TEXTA_SIZE);
  int length = wsprintf(text, line, notSent, files->count);
  DWORD named = 0;
  for (DWORD j = 0; j < files->count && named < NOTSENT_NAMED; ++j) {
    if (!FileNotSent(files, j)) continue;
    text[length++] = '\n';
    DescribeNotSent(hwnd, files, job, selected, j, text + length);
    length += lstrlen(text + length);
    named++;
  }
  if (notSent > NOTSENT_NAMED) lstrcpy(text + length, "\n...");
  char caption[TEXTB_SIZE];
  LoadString(AppState.hInstance, IDS_APPNAME, caption, TEXTB_SIZE);
  ShowMessage(hwnd, text, caption);
}

// The outcome on the desktop's status line: how many files went to which
// printer and why the first one not sent was not, or after which entry a
// cancel stopped the download. The desktop cuts a long line with an
// ellipsis; the box has it whole.
static void ShowOutcome(HWND hwnd, const JOBFILES *files, const PRINTJOB *job, const int *selected,
                        DWORD notSent, BOOL canceled, DWORD last, LPCSTR lastJob) {
  char name[256];
  char outcome[256 + FILENAME_SIZE + 2 * JOBREASON_SIZE + JOBNAME_SIZE];
  DWORD sent = CountSentFiles(files);
  GetJobPrinterName(job, name, sizeof name);
  int length;
  if (canceled && sent == 0 && notSent == 0) {
    length = wsprintf(outcome, "Download Canceled");
  } else if (canceled && notSent == 0) {
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, selected[last], (LPARAM)name);
    length = wsprintf(outcome, "Canceled after %s", HeldFontName(name));
  } else if (notSent == 0) {
    LPCSTR what = AppState.fileMode == IDM_TYPE1 ? "font" : "file";
    length =
        wsprintf(outcome, "%lu %s%s sent to %s", sent, what, sent == 1 ? "" : "s", (LPCSTR)name);
  } else {
    length = wsprintf(outcome, "%lu of %lu files sent to %s; ", sent, files->count, (LPCSTR)name);
    for (DWORD j = 0; j < files->count; ++j) {
      if (!FileNotSent(files, j)) continue;
      DescribeNotSent(hwnd, files, job, selected, j, outcome + length);
      length += lstrlen(outcome + length);
      break;
    }
  }
  if (lastJob[0]) length += wsprintf(outcome + length, "; last job %s", lastJob);
  // The printer's own last word follows, so that it can be read after the
  // job; a file it refused has its error as the reason already.
  char said[JOBREASON_SIZE];
  if (notSent == 0 && GetLastPrinterMessage(job->portName, said, sizeof said) > 0)
    wsprintf(outcome + length, "; printer: %s", (LPCSTR)said);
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
  JOBFILES files;
  if (StartJobFiles(&files, count) < 0) {
    LocalFree(indices);
    ReportJobError(hwnd, IDS_NOMEMORY);
    return 0;
  }
  int *selected = (int *)indices;
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETSELITEMS, count, (LPARAM)selected);
  PRINTJOB job;
  if (ConfirmPrinterMemory(hwnd, selected, count) < 0 ||
      StartJob(&job, hwnd, TRUE, count > 1, NULL) < 0) {
    EndJobFiles(&files);
    LocalFree(indices);
    return 0;
  }

  DWORD j = 0;
  for (; j < count && !AppState.cancelRequested; ++j) {
    char shown[FILENAME_SIZE];
    WORD face = ShowFileProgress(hwnd, selected[j], j, count, shown, job.lastJob);
    StartJobFile(&job, shown);
    int result = SendSelectedFile(job.port, hwnd, face);
    // Once the printer is given up the entry stays selected, so that OK
    // sends it and the rest again when the printer is back.
    int ended = EndSentFile(&job, result);
    if (ended == SEND_STALLED) {
      SetFileResult(&files, j, SEND_STALLED);
      break;
    }
    if (sample && result == SEND_OK && AppState.fileMode == IDM_TYPE1 &&
        SendSamplePage(&job, fileName, face) != SEND_OK) {
      SetFileResult(&files, j, SEND_STALLED);
      break;
    }
    // A job the server did not complete has been reported already: it is
    // neither sent nor named again.
    SetFileResult(&files, j,
                  result != SEND_OK  ? result
                  : ended == SEND_OK ? SEND_OK
                                     : FILE_PENDING);
    TakePrinterErrors(&files, &job, j);
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_SETSEL, 0, selected[j]);
    wsprintf(textA, "%lu", count - (j + 1));
    SetDlgItemText(hwnd, IDC_COUNT, textA);
  }
  DWORD last = j > 0 ? j - 1 : 0;
  BOOL canceled = j < count && !job.givenUp;
  if (j < count && AppState.closeRequested) AppState.cutShort = TRUE;
  char lastJob[JOBNAME_SIZE];
  lstrcpy(lastJob, job.lastJob);
  BOOL finished = FinishJob(&job) > 0;
  SettleJobFiles(&files, &job);
  DWORD notSent = 0;
  for (DWORD k = 0; k < count; ++k) notSent += FileNotSent(&files, k);
  if (finished && CountSentFiles(&files) > 0) MessageBeep(0);
  ShowOutcome(hwnd, &files, &job, selected, notSent, canceled, last, lastJob);
  // The user who gave the printer up in the stall box has been told.
  if (notSent > 0 && !job.userGaveUp) ReportNotSent(hwnd, &files, &job, selected, notSent);
  EndJobFiles(&files);
  LocalFree(indices);
  return 0;
}

LRESULT RunDownload(HWND hwnd) {
  return RunFontDownload(hwnd, FALSE);
}

LRESULT RunSampleDownload(HWND hwnd) {
  return RunFontDownload(hwnd, TRUE);
}
