// The printers of the profile's [devices] section as the commands without
// a window name them.
#pragma once

// The port of a [devices] printer: its first LPTn or COMn field after the
// driver, as "LPTn:". -1 when the printer or its port is not there.
int PortOfPrinter(const char *printer, char *port);
// The printer the Printers menu checks: the last whose name begins with
// "PostScript", else the first; keys (size bytes) holds the names. NULL
// when there is none.
const char *CheckedPrinter(char *keys, int size);
