// The clocks the benchmarks read: wall time on a steady clock, and the
// processor time the whole process has used.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <chrono>

// Seconds on a steady clock (from an arbitrary start).
inline double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// User and system time of the whole process, in seconds.
inline double CpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The shortest wall time of runs calls of run: the one least disturbed by
// the rest of the machine.
template <typename F>
double BestOf(int runs, F run) {
  double best = 1e9;
  for (int i = 0; i < runs; i++) {
    double start = Seconds();
    run();
    best = std::min(best, Seconds() - start);
  }
  return best;
}
