// pagelark: the command, on the terminal front end.
#include <errno.h>
#include <stdio.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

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

// The terminal a process runs on: the first of its standard streams that
// is one, into terminal ("" when none is).
static void TerminalOfProcess(DWORD pid, char *terminal, size_t size) {
  terminal[0] = '\0';
  for (int fd = 0; fd < 3; ++fd) {
    char link[64];
    snprintf(link, sizeof link, "/proc/%lu/fd/%d", (unsigned long)pid, fd);
    ssize_t n = readlink(link, terminal, size - 1);
    terminal[n > 0 ? n : 0] = '\0';
    if (strncmp(terminal, "/dev/pts/", 9) == 0 || strncmp(terminal, "/dev/tty", 8) == 0) return;
  }
  terminal[0] = '\0';
}

// A second start has no front to bring the window to in a terminal: it
// says where the running copy is.
static void SayWhereItRuns(DWORD pid) {
  char terminal[256];
  TerminalOfProcess(pid, terminal, sizeof terminal);
  fputs("Pagelark is already running", stderr);
  if (terminal[0]) {
    fputs(" on ", stderr);
    PrintClean(terminal);
  }
  fprintf(stderr, " (process %lu)\n", (unsigned long)pid);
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
  DWORD running = 0;
  if (ActivateRunningCopy("Pagelark", &running)) {
    SayWhereItRuns(running);
    return 0;
  }
  if (options.directory && chdir(options.directory) != 0) {
    fputs("pagelark: cannot open the directory ", stderr);
    PrintClean(options.directory);
    fprintf(stderr, ": %s\n", strerror(errno));
    return EXIT_STARTFAILED;
  }
  std::string error;
  std::unique_ptr<platform::FrontEnd> terminal = platform::CreateTerminalFrontEnd(&error);
  if (!terminal) {
    fprintf(stderr, "pagelark: cannot start: %s\n", error.c_str());
    return EXIT_STARTFAILED;
  }
  return RunPagelark(terminal.get());
}
