// The printer jobs: the download of the selected files and the built-in
// jobs.
#pragma once

#include "platform/user.h"

LRESULT RunDownload(HWND hwnd);
LRESULT RunPrinterJob(HWND hwnd, UINT command);
