// Steps that the download and the built-in jobs share: reporting, the port's
// serial set-up and framing, and the texts of an idle window.
#pragma once

#include "platform/user.h"

// Loads the text id into textA and IDS_APPNAME into textB and shows them in
// a message box with the exclamation icon.
void ReportJobError(HWND hwnd, UINT textId);
// 1 when the port name begins with "COM", without regard to case.
int IsSerialPort(LPCSTR port);
// Writes one end-of-job character; returns what the driver took (0 or 1).
int WriteEndOfJob(int16_t port);
// Makes "Pagelark" the caption again (loaded into textB).
void RestoreCaption(HWND hwnd);
// Caption "Pagelark" (loaded into textA) and the run mode in the status line.
void RestoreIdleTexts(HWND hwnd);
