// The serial settings of a [ports] entry, as BuildCommDCB reads its
// definition text ("COM1:9600,n,8,1,x"): whatever the text, the block it
// fills holds settings a line can have, and they turn into termios.
#include <termios.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/comm.h"
#include "port.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  DCB dcb{};
  BuildCommDCB(text.c_str(), &dcb);
  if (dcb.ByteSize < 5 || dcb.ByteSize > 8 || dcb.Parity > SPACEPARITY ||
      dcb.StopBits > TWOSTOPBITS || dcb.BaudRate == 0) {
    abort();
  }
  termios tio{};
  platform::comm::TermiosFromState(dcb, &tio);
  DCB back{};
  platform::comm::StateFromTermios(tio, dcb.Id, &back);
  if (back.ByteSize != dcb.ByteSize || back.fOutX != dcb.fOutX) abort();
  return 0;
}
