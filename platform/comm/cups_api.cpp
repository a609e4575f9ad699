/*
 * Resolves the libcups calls at run time into one process-wide table, from the same macro list
 * that declares its members, so names and slots cannot drift apart.
 */
#include "cups_api.h"

#include <mutex>

#include "library_calls.h"

namespace platform::comm {
namespace {

struct Loaded {
  CupsCalls calls;
  bool ok = false;
  std::string reason;
};

Loaded *Load() {
  // Never freed, so the pointers LoadCups hands out stay valid until the process ends.
  auto *loaded = new Loaded;
#define PAGELARK_CUPS_SLOT(name) {#name, reinterpret_cast<void **>(&loaded->calls.name)},
  const LibraryCall calls[] = {PAGELARK_CUPS_CALLS(PAGELARK_CUPS_SLOT)};
#undef PAGELARK_CUPS_SLOT
  // The soname of the libcups whose header the calls are declared by.
  loaded->ok = LoadLibraryCalls("libcups.so.2", "libcups2", calls, sizeof calls / sizeof *calls,
                                &loaded->reason);
  return loaded;
}

}  // namespace

const CupsCalls *LoadCups(std::string *reason) {
  static std::once_flag once;
  static Loaded *loaded;
  // A failed load is kept too: later callers get the same reason, with no second attempt.
  std::call_once(once, [] { loaded = Load(); });
  if (loaded->ok) return &loaded->calls;
  if (reason) *reason = loaded->reason;
  return nullptr;
}

const char *NoPassword(const char *, http_t *, const char *, const char *, void *) {
  // Null makes libcups give up the authentication.
  return nullptr;
}

}  // namespace platform::comm
