// The one wait of the writers: for the output queue to fall to a level.
#pragma once

#include "transmit/transmit.h"

// The level of a wait that only pumps once and reads the status, and of a
// wait for half the level that its first status read finds.
#define QUEUE_ANY_LEVEL 0xFFFFU
#define QUEUE_HALF_OF_FIRST 0xFFFEU

// Pumps messages and reads the port's status until at most level bytes wait
// in the output queue; always pumps at least once. A printer that has taken
// nothing for its retry time is put to the stall procedure: waited for
// again, or given up (SEND_STALLED). *error holds the last error word read,
// without CE_PTO once the printer is waited for again.
int WaitForQueueLevel(int16_t port, HWND hwnd, UINT level, COMSTAT *status, int *error);
