// pagelark: the command, on the terminal front end.
#include <stdio.h>

#include "app/program.h"
#include "platform/terminal.h"

int main(int argc, char **argv) {
  PROGRAMOPTIONS options;
  int exitCode = 0;
  if (ParseOptions(argc, argv, &options, &exitCode) < 0) return exitCode;
  if (ChooseProfile(options.profilePath) < 0) return EXIT_STARTFAILED;
  if (options.postCommand) return PostCommandToRunningCopy(options.command);
  std::string error;
  std::unique_ptr<platform::FrontEnd> terminal = platform::CreateTerminalFrontEnd(&error);
  if (!terminal) {
    fprintf(stderr, "pagelark: cannot start: %s\n", error.c_str());
    return EXIT_STARTFAILED;
  }
  return RunPagelark(terminal.get());
}
