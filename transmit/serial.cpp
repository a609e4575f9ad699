// The serial settings of a COM port, from the [ports] section of the profile.
#include "transmit/transmit.h"

#define PORTVALUE_SIZE 50

// Applies the port's [ports] entry and adds XON/XOFF flow control for
// output. Nothing is reported: the job goes on with whatever the port has.
void ConfigureSerialPort(LPCSTR portName) {
  char value[PORTVALUE_SIZE];
  // The port name and a whole value: nothing of the value is cut off.
  char definition[PORTVALUE_SIZE + 8];
  DCB dcb;

  GetProfileString("ports", portName, ",,,,", value, PORTVALUE_SIZE);
  if (lstrlen(portName) > 7) return;
  lstrcpy(definition, portName);
  lstrcat(definition, value);
  BuildCommDCB(definition, &dcb);
  dcb.fOutX = 1;
  dcb.XonChar = 0x11;
  dcb.XoffChar = 0x13;
  SetCommState(&dcb);
}
