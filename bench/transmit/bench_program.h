// What the benchmarks need of the program: the profile, the preamble, and a
// job that sends one font as a download does.
#pragma once

#include <string>

#include "clock.h"
#include "transmit/transmit.h"

// The exitserver preamble the benchmarks send.
extern const char kBenchPreamble[];

// Installs the profile text (its [targets] section).
void SetUpProgram(const std::string &profile);
// Opens LPT1:, writes the test end-of-job character, sends the font named
// by path (a name in the current directory), writes the closing end-of-job
// character and closes the port. The sender's result, or 0 when the port
// failed.
int RunFontJob(const char *path);
