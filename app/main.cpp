// pagelark: the command, on the terminal front end.
#include <stdio.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include "app/app.h"
#include "app/program.h"
#include "platform/terminal.h"

// The process holds the exitserver password: it makes no core file, and
// no other process of the user may read its memory.
static void KeepMemoryPrivate(void) {
  struct rlimit none = {0, 0};
  setrlimit(RLIMIT_CORE, &none);
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

int main(int argc, char **argv) {
  KeepMemoryPrivate();
  PROGRAMOPTIONS options;
  int exitCode = 0;
  if (ParseOptions(argc, argv, &options, &exitCode) < 0) return exitCode;
  if (ChooseProfile(options.profilePath) < 0) return EXIT_STARTFAILED;
  if (options.postCommand) return PostCommandToRunningCopy(options.command);
  if (options.send) return RunSend(&options);
  if (options.printerFonts) return RunPrinterFonts(&options);
  // A second start only brings the running copy to the front, and does so
  // before taking the terminal, which may be the one the running copy uses.
  if (ActivateRunningCopy("Pagelark")) {
    fputs("Pagelark is already running; brought it to the front\n", stderr);
    return 0;
  }
  std::string error;
  std::unique_ptr<platform::FrontEnd> terminal = platform::CreateTerminalFrontEnd(&error);
  if (!terminal) {
    fprintf(stderr, "pagelark: cannot start: %s\n", error.c_str());
    return EXIT_STARTFAILED;
  }
  return RunPagelark(terminal.get());
}
