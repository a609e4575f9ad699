// pagelark: the command, on the terminal front end.
#include <stdio.h>

#include "app/app.h"
#include "app/program.h"
#include "platform/terminal.h"

int main(int argc, char **argv) {
  PROGRAMOPTIONS options;
  int exitCode = 0;
  if (ParseOptions(argc, argv, &options, &exitCode) < 0) return exitCode;
  if (ChooseProfile(options.profilePath) < 0) return EXIT_STARTFAILED;
  if (options.postCommand) return PostCommandToRunningCopy(options.command);
  if (options.send) return RunSend(&options);
  // A second start only brings the running copy to the front, and does so
  // before taking the terminal, which may be the one the running copy uses.
  if (ActivateRunningCopy("Pagelark")) return 0;
  std::string error;
  std::unique_ptr<platform::FrontEnd> terminal = platform::CreateTerminalFrontEnd(&error);
  if (!terminal) {
    fprintf(stderr, "pagelark: cannot start: %s\n", error.c_str());
    return EXIT_STARTFAILED;
  }
  return RunPagelark(terminal.get());
}
