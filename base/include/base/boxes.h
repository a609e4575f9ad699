// The program's modal boxes, counted so that a close waits for them, and
// the status line's idle text.
#pragma once

#include "platform/user.h"

// Runs a modal box of the program's own: DialogBox with a procedure
// instance, or MessageBox with the exclamation icon.
int RunBox(HWND hwnd, LPCSTR templateName, DIALOGPROC proc);
int ShowMessage(HWND hwnd, LPCSTR text, LPCSTR caption);
// A box's WM_COMMAND that OK or Cancel (Escape) ends with 0: TRUE when
// it ended the box, FALSE for any other command.
BOOL EndBoxOnOkOrCancel(HWND hDlg, WPARAM command);
// Sets a box's caption and its one text control from the string table.
void SetBoxTexts(HWND hDlg, UINT titleId, int textControl, UINT textId);

// The run-mode text for the status line: "Run Minimized" or "Run Windowed".
LPCSTR RunModeStatusText(void);
