// The size and last write time of many files at once, for the directory
// search: a search of 100,000 matches fills their records with a few
// hundred system calls instead of one a file.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

namespace platform::dos {

// Calls found(i, info) for each of the count files path(i) names that
// exists (links followed), in order, with at least its type, size and
// modification time. The kernel's submission ring runs the look-ups in
// batches where it is offered; otherwise each file is looked at in turn.
void StatFiles(size_t count, const std::function<std::string(size_t)> &path,
               const std::function<void(size_t, const struct statx &)> &found);

}  // namespace platform::dos
