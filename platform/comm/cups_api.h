// libcups, loaded the first time a print server's queue is opened, so that
// a run that opens none maps none of it (nor gnutls, krb5, avahi and the
// rest that it brings).
#pragma once

#include <cups/cups.h>

#include <string>

namespace platform::comm {

#define PAGELARK_CUPS_CALLS(X) \
  X(cupsArrayFirst)            \
  X(cupsArrayNext)             \
  X(cupsDoRequest)             \
  X(cupsEncryption)            \
  X(cupsFinishDocument)        \
  X(cupsHashData)              \
  X(cupsLastError)             \
  X(cupsLastErrorString)       \
  X(cupsSendRequest)           \
  X(cupsServer)                \
  X(cupsSetPasswordCB2)        \
  X(cupsSetUser)               \
  X(cupsUser)                  \
  X(cupsWriteRequestData)      \
  X(httpClose)                 \
  X(httpConnect2)              \
  X(httpCopyCredentials)       \
  X(httpFlushWrite)            \
  X(httpFreeCredentials)       \
  X(httpGetFd)                 \
  X(httpSetTimeout)            \
  X(ippAddBoolean)             \
  X(ippAddInteger)             \
  X(ippAddString)              \
  X(ippAddStrings)             \
  X(ippDelete)                 \
  X(ippFindAttribute)          \
  X(ippFindNextAttribute)      \
  X(ippGetBoolean)             \
  X(ippGetCount)               \
  X(ippGetInteger)             \
  X(ippGetString)              \
  X(ippNewRequest)             \
  X(ippPort)

// The calls the print-server port makes, by their libcups names.
struct CupsCalls {
// The name is a declarator here: it cannot stand in parentheses.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define PAGELARK_CUPS_MEMBER(name) decltype(&::name) name = nullptr;
  PAGELARK_CUPS_CALLS(PAGELARK_CUPS_MEMBER)
#undef PAGELARK_CUPS_MEMBER
};

// libcups's calls, loaded on the first call; null when it cannot be loaded,
// with *reason saying why. Safe from any thread.
const CupsCalls *LoadCups(std::string *reason);

// A password procedure for libcups that gives none, where libcups's own
// would ask on the terminal.
const char *NoPassword(const char *prompt, http_t *http, const char *method, const char *resource,
                       void *data);

}  // namespace platform::comm
