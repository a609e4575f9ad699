// Waiting for the printer: for room in the output queue or for the queue to
// empty, with the stall procedure asked whenever the printer stands still.
#include "waits.h"

static STALLPROC stallProc;

void SetStallProc(STALLPROC proc) {
  stallProc = proc;
}

int WaitForQueueLevel(int16_t port, HWND hwnd, UINT level, COMSTAT *status, int *error) {
  BOOL first = TRUE;
  do {
    PumpMessages(hwnd);
    *error = GetCommError(port, status);
    if (first && level == QUEUE_HALF_OF_FIRST) level = status->cbOutQue / 2;
    first = FALSE;
    if (*error & CE_PTO) {
      if (!stallProc || !stallProc(port, hwnd)) return SEND_STALLED;
      *error &= ~CE_PTO;
    }
  } while (status->cbOutQue > level);
  return SEND_OK;
}

int WriteWhole(int16_t port, HWND hwnd, const void *data, int count) {
  const BYTE *bytes = (const BYTE *)data;
  COMSTAT status;
  int error;

  while (count > 0) {
    int taken = WriteComm(port, bytes, count);
    if (taken > 0) {
      bytes += taken;
      count -= taken;
    }
    // What did not fit goes once the queue has fallen to half the level it
    // was full at; the status read also clears the full queue's CE_TXFULL.
    if (count > 0 && WaitForQueueLevel(port, hwnd, QUEUE_HALF_OF_FIRST, &status, &error) != SEND_OK)
      return SEND_STALLED;
  }
  return SEND_OK;
}

int DrainPort(int16_t port, HWND hwnd) {
  COMSTAT status;
  int error;
  return WaitForQueueLevel(port, hwnd, 0, &status, &error);
}
