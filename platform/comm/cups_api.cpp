#include "cups_api.h"

#include <dlfcn.h>

#include <mutex>

namespace platform::comm {
namespace {

// The soname of the libcups whose header the calls are declared by.
constexpr const char *kLibrary = "libcups.so.2";

struct Loaded {
  CupsCalls calls;
  bool ok = false;
  std::string reason;
};

void Bind(void *library, const char *name, void **slot, Loaded *loaded) {
  *slot = dlsym(library, name);
  if (!*slot && loaded->ok) {
    loaded->ok = false;
    loaded->reason = std::string(kLibrary) + " has no " + name;
  }
}

Loaded *Load() {
  auto *loaded = new Loaded;
  // Kept for the rest of the run: the port's threads may outlive any user.
  void *library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    const char *why = dlerror();
    loaded->reason =
        std::string("libcups cannot be loaded (the libcups2 package): ") + (why ? why : kLibrary);
    return loaded;
  }
  loaded->ok = true;
#define PAGELARK_CUPS_BIND(name) \
  Bind(library, #name, reinterpret_cast<void **>(&loaded->calls.name), loaded);
  PAGELARK_CUPS_CALLS(PAGELARK_CUPS_BIND)
#undef PAGELARK_CUPS_BIND
  return loaded;
}

}  // namespace

const CupsCalls *LoadCups(std::string *reason) {
  static std::once_flag once;
  static Loaded *loaded;
  std::call_once(once, [] { loaded = Load(); });
  if (loaded->ok) return &loaded->calls;
  if (reason) *reason = loaded->reason;
  return nullptr;
}

}  // namespace platform::comm
