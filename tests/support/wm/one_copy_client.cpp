// The second copy of the one-copy tests, run as a process of its own: it
// finds the first copy's window, restores it and posts it a command. The
// exit code has one bit per step that went as the first copy expects.
#include <cstdlib>

#include "platform/user.h"

int main(int argc, char **argv) {
  if (argc != 2) return 255;
  int code = 0;
  HWND other = FindWindow("TestMain", nullptr);
  if (other) code |= 1;
  if (other && IsIconic(other)) code |= 2;
  if (other && OpenIcon(other)) code |= 4;
  if (other && !PostMessage(other, WM_CLOSE, 0, 0)) code |= 8;  // refused by the first copy
  if (other && PostMessage(other, WM_COMMAND, (WPARAM)atoi(argv[1]), 0)) code |= 16;
  return code;
}
