// Waiting for the printer: for room in the output queue or for the queue to
// empty, with the stall procedure asked whenever the printer stands still.
#include "waits.h"

// The ports that have a stall procedure, each with its job.
#define STALL_PORTS 16

struct STALLENTRY {
  int16_t port;
  STALLPROC proc;
  LPVOID job;
};

static STALLENTRY stallEntries[STALL_PORTS];

// The port's entry, or when create is set a free one; NULL when none.
static STALLENTRY *FindStallEntry(int16_t port, BOOL create) {
  STALLENTRY *free = NULL;
  for (int i = 0; i < STALL_PORTS; i++) {
    if (stallEntries[i].proc && stallEntries[i].port == port) return &stallEntries[i];
    if (!stallEntries[i].proc && !free) free = &stallEntries[i];
  }
  return create ? free : NULL;
}

void SetStallProc(int16_t port, STALLPROC proc, LPVOID job) {
  STALLENTRY *entry = FindStallEntry(port, proc != NULL);
  if (entry) *entry = STALLENTRY{port, proc, job};
}

// Whether the stalled printer on port is waited for again.
static BOOL WaitAgain(int16_t port, HWND hwnd) {
  STALLENTRY *entry = FindStallEntry(port, FALSE);
  return entry && entry->proc(port, hwnd, entry->job);
}

int WaitForQueueLevel(int16_t port, HWND hwnd, UINT level, COMSTAT *status, int *error) {
  BOOL first = TRUE;
  do {
    PumpMessages(hwnd);
    *error = GetCommError(port, status);
    if (first && level == QUEUE_HALF_OF_FIRST) level = status->cbOutQue / 2;
    first = FALSE;
    if (*error & CE_PTO) {
      if (!WaitAgain(port, hwnd)) return SEND_STALLED;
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
