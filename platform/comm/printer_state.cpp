// The one place where the errno of a failed write to a printer becomes a
// printer state, as the driver reports it in its error word.
#include <cerrno>

#include "port.h"

namespace platform::comm {

int PrinterStateOfErrno(int error) {
  switch (error) {
    case EAGAIN:
    case EINTR:
      return 0;
    case ENOSPC:
      return CE_OOP;  // out of paper
    case ENXIO:
    case ENODEV:
      return CE_DNS;  // off line, or not there
    default:
      return CE_IOE;  // EIO, EPIPE, ECONNRESET ...: a device error
  }
}

}  // namespace platform::comm
