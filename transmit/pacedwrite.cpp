// The paced writer: one byte per WriteComm, in bursts that start only when
// the output queue has room, pumping messages while it waits.
#include "waits.h"

// Acts on the error word that ended a burst: a receive overflow alone
// discards what the printer sent; a full output queue alone makes the byte
// written last go again until the driver takes it. lastByte is NULL when no
// byte of the run has been written yet.
static void ActOnCommError(int16_t port, int error, const BYTE *lastByte, COMSTAT *status) {
  if (error == CE_RXOVER) {
    FlushComm(port, 1);
  } else if (error == CE_TXFULL && lastByte) {
    do {
      WriteComm(port, lastByte, 1);
      error = GetCommError(port, status);
    } while (error == CE_TXFULL);
  }
}

// Check-after form: the status is read after each byte except the one that
// ends a burst; a burst ends after every PW_BURST bytes of the run.
static int WriteCheckAfter(int16_t port, HWND hwnd, PACEDRUN *run) {
  DWORD i = 0;
  int error = 0;
  COMSTAT status;

  while (i < run->count) {
    run->unlock(run->block);
    int waited = WaitForQueueLevel(port, hwnd, PW_THRESHOLD, &status, &error);
    run->data = (const BYTE *)run->lock(run->block);
    if (waited != SEND_OK) return waited;
    const BYTE *bytes = run->data + run->offset;
    for (;;) {
      WriteComm(port, bytes + i, 1);
      i++;
      if (i % PW_BURST == 0 || i >= run->count) break;
      error = GetCommError(port, &status);
      if (error != 0) break;
    }
    ActOnCommError(port, error, bytes + i - 1, &status);
  }
  return SEND_OK;
}

// Check-before form: the status is read before each character; a burst
// ends at the end of the run or at an error.
static int WriteCheckBefore(int16_t port, HWND hwnd, PACEDRUN *run) {
  DWORD j = 0;
  int error = 0;
  COMSTAT status;

  while (j < run->count) {
    int waited = WaitForQueueLevel(port, hwnd, PW_THRESHOLD, &status, &error);
    if (waited != SEND_OK) return waited;
    while (j < run->count) {
      error = GetCommError(port, &status);
      if (error != 0) break;
      WriteComm(port, run->data + j, 1);
      j++;
    }
    ActOnCommError(port, error, j > 0 ? run->data + j - 1 : NULL, &status);
  }
  return SEND_OK;
}

int PacedWrite(int16_t port, HWND hwnd, PACEDRUN *run, int form) {
  if (form == PW_CHECKAFTER) return WriteCheckAfter(port, hwnd, run);
  return WriteCheckBefore(port, hwnd, run);
}
