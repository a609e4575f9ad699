// A shared library's calls, loaded by name when first needed, so that a run
// that needs none of them maps none of the library.
#pragma once

#include <cstddef>
#include <string>

namespace platform::comm {

struct LibraryCall {
  const char *name;
  void **slot;
};

// Opens the library (kept for the rest of the run: threads may outlive any
// user) and fills each slot: true, else false with *reason naming the
// library's package or the call it lacks.
bool LoadLibraryCalls(const char *soname, const char *package, const LibraryCall *calls,
                      size_t count, std::string *reason);

}  // namespace platform::comm
