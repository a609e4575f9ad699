// The paced writer: the bytes of a run go to the driver in as few calls as
// the output queue allows, each as much as the queue has room for, with
// messages pumped before each and while the queue is full.
#include "waits.h"

// Acts on the error word read after a write: a receive overflow alone
// discards what the printer sent. A full queue needs nothing more: what the
// driver did not take goes with the next write, once there is room.
static void ActOnCommError(int16_t port, int error) {
  if (error == CE_RXOVER) FlushComm(port, 1);
}

int PacedWrite(int16_t port, HWND hwnd, PACEDRUN *run, int form) {
  DWORD i = 0;
  int error = 0;
  COMSTAT status;
  // The first wait of a run only pumps and reads the status; after a write
  // that the queue could not take whole, the wait lasts until the queue has
  // fallen to half the level it was full at.
  UINT level = QUEUE_ANY_LEVEL;

  while (i < run->count) {
    if (form == PW_CHECKAFTER) run->unlock(run->block);
    int waited = WaitForQueueLevel(port, hwnd, level, &status, &error);
    if (form == PW_CHECKAFTER) run->data = (const BYTE *)run->lock(run->block);
    if (waited != SEND_OK) return waited;
    const BYTE *bytes = form == PW_CHECKAFTER ? run->data + run->offset : run->data;
    DWORD left = run->count - i;
    int taken = WriteComm(port, bytes + i, left < PW_LONGEST_WRITE ? (int)left : PW_LONGEST_WRITE);
    if (taken > 0) i += (DWORD)taken;
    error = GetCommError(port, &status);
    ActOnCommError(port, error);
    level = i < run->count ? status.cbOutQue / 2 : QUEUE_ANY_LEVEL;
  }
  return SEND_OK;
}
