// The two window locks used while a printer job runs.
#pragma once

#include "platform/user.h"

// Full lock (enable 0) or unlock (any other value).
void SetUiEnabled(HWND hwnd, BOOL enable);
// Lock that leaves the Cancel button and the system menu's Close usable.
void SetUiEnabledKeepCancel(HWND hwnd, BOOL enable);
