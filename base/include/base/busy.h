// The window disabled while a printer job runs, wholly or all but Cancel
// ("lock" is the word of memory blocks).
#pragma once

#include "platform/user.h"

// Disables every control, menu and key (enable 0), or enables them again
// (any other value).
void SetUiEnabled(HWND hwnd, BOOL enable);
// The same, but leaves the Cancel button and the system menu's Close usable.
void SetUiEnabledKeepCancel(HWND hwnd, BOOL enable);
