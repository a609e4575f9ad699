// The printer jobs: the download of the selected files and the built-in
// jobs, and ending them early.
#pragma once

#include "platform/user.h"

LRESULT RunDownload(HWND hwnd);
// Special > Print Sample: the download of the selected fonts, each followed
// by a job that prints its sample page.
LRESULT RunSampleDownload(HWND hwnd);
LRESULT RunPrinterJob(HWND hwnd, UINT command);

BOOL CANCELDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
// The effect of a confirmed cancel: flag, status text and the window wholly
// disabled.
void ConfirmCancel(HWND hwnd);
// IDCANCEL while a job runs: a download asks in the cancel box and, on OK,
// stops after the file being sent; a built-in job holds the quit until its
// end. FALSE when no job runs.
BOOL CancelDuringJob(HWND hwnd);
// WM_COMMNOTIFY: the printer took bytes again while the stall box is
// open; the box closes as a Retry would.
LRESULT TakeCommNotify(HWND hwnd, LPARAM events);
// WM_CLOSE while a job may run: a download that can still be cancelled is
// cancelled. TRUE while a job holds the port, so that the close must wait.
BOOL HoldCloseForJob(HWND hwnd);

// Ctrl+C without a window: a job on a print server's queue is given up at
// once, the file's job cancelled on the server. FALSE when no such job runs.
BOOL InterruptJob(void);

// Takes what a job without a window reports, one text at a time (lines
// separated by '\n').
typedef void (*JOBNOTEPROC)(LPCSTR text);
// Told how many of the files have been dealt with, and the one sent next
// (NULL once the last is done and the job has closed).
typedef void (*JOBPROGRESSPROC)(int done, int total, LPCSTR next);
// Told how each file ended, in order: font when it went as a font (by its
// name or first bytes), reason NULL when it was sent, else why not, and
// job the print server's name of the file's job, NULL when it made none. A
// printer lost at the close took none: every file dealt with is then told
// again, with the loss as its reason (one told not sent keeps its own).
typedef void (*JOBFILEPROC)(int index, BOOL font, LPCSTR reason, LPCSTR job);
// 1 when a message of the lines (each "%%[ ... ]%%") begins with "Error:"
// or "PrinterError:", else -1.
int HoldsPrinterError(LPCSTR messages);
// TRUE when SendFiles sends the file as a font: its name or its first
// bytes say it is one.
BOOL IsFontFile(LPCSTR path);
// What SendFiles returns beyond 0 and 1: the printer could not be reached
// and was sent nothing.
#define SENDFILES_UNREACHED 2
// Sends the files to the printer on port as one job without a window, each
// file framed by end-of-job characters as a download is: a file whose name
// or first bytes say font as that font (SendFontFile), any other byte for
// byte, and with sample a sample page after each font. Before each file it
// looks at AppState.cancelRequested and stops when it is set, the file
// being sent finished. Progress goes to progress and each file's end to
// fileDone; every file not sent, with its reason, and the count sent, to
// note. 0 when the printer took every file, 1 when any was not sent (a
// socket printer that never ended the job took none),
// SENDFILES_UNREACHED when the printer could not be reached (its reason
// noted, but no file).
int SendFiles(LPCSTR port, int count, const LPCSTR *paths, BOOL sample, JOBNOTEPROC note,
              JOBPROGRESSPROC progress, JOBFILEPROC fileDone);
