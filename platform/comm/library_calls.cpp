/*
 * Resolves a table of names through dlopen and dlsym, stopping at the first failure.
 */
#include "library_calls.h"

#include <dlfcn.h>

namespace platform::comm {

bool LoadLibraryCalls(const char *soname, const char *package, const LibraryCall *calls,
                      size_t count, std::string *reason) {
  void *library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    // Reading dlerror clears its message, so it is called just once.
    const char *why = dlerror();
    *reason = std::string(soname) + " cannot be loaded (the " + package +
              " package): " + (why ? why : soname);
    return false;
  }
  for (size_t i = 0; i < count; ++i) {
    *calls[i].slot = dlsym(library, calls[i].name);
    // Slots filled earlier keep their addresses on failure, so one non-null slot does not prove
    // success.
    if (!*calls[i].slot) {
      *reason = std::string(soname) + " has no " + calls[i].name;
      return false;
    }
  }
  return true;
}

}  // namespace platform::comm
