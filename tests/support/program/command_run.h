// The real pagelark command with no window: its command line, and a run of
// it with a profile in a directory of the test's own.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace pagelark::test {

struct CommandRun {
  int exitCode = -1;
  std::string output;  // what the program wrote to stdout
  std::string errors;  // what the program wrote to stderr
};

// The command line of pagelark with the profile, written into dir, and args.
struct PagelarkCommand {
  PagelarkCommand(const TempDir &dir, const std::string &profile,
                  const std::vector<std::string> &args);
  // The words as exec takes them, valid while the command lives.
  std::vector<char *> Argv();
  const std::string binary;
  std::vector<std::string> words;  // after binary, which it begins with
};

// Runs pagelark with the profile and args in dir, stdin from input (or
// /dev/null) and stdout and stderr into files; bounded by 120 s.
// whileRunning is called with the process once it runs.
CommandRun RunCommand(const TempDir &dir, const std::string &profile,
                      const std::vector<std::string> &args,
                      const std::function<void(pid_t)> &whileRunning = nullptr,
                      const std::string &input = "");

// The child process of parent that has path open (a printer's process on
// its port's target), or -1 when none has.
pid_t ChildWithOpenFile(pid_t parent, const std::string &path);

}  // namespace pagelark::test
