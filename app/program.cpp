// Running the program: the command line, the profile, a command for the
// running copy, and the run on a front end.
#include "app/program.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/app.h"
#include "app/password.h"
#include "app/resources.h"
#include "base/state.h"
#include "jobs/jobs.h"
#include "platform/platform.h"

// Used when no profile file is named or found: one PostScript printer on
// the first parallel port, and the settings of the first serial port.
static const char BUILTIN_PROFILE[] =
    "[devices]\r\n"
    "PostScript Printer=PSCRIPT,LPT1:\r\n"
    "[ports]\r\n"
    "COM1:=9600,n,8,1,x\r\n";

static const char USAGE[] =
    "Usage: pagelark [--profile FILE] [--command N] [--send [--printer NAME]... FILE...] [--help]"
    " [--version]\n"
    "Downloads Type 1 fonts and PostScript files to a PostScript printer.\n"
    "\n"
    "  --profile FILE  read printers, ports and settings from FILE\n"
    "                  (default: $PAGELARK_PROFILE, else ~/.config/pagelark/win.ini,\n"
    "                  else a built-in profile with a PostScript printer on LPT1:)\n"
    "  --command N     send command N to the Pagelark already running (34 prints\n"
    "                  the printer's font list) and exit\n"
    "  --send FILE...  send the files to the printer with no window: a Type 1 font\n"
    "                  as the download does, any other file byte for byte\n"
    "  --printer NAME  with --send: the [devices] printer to send to (repeatable;\n"
    "                  default: the printer the Printers menu checks)\n"
    "  --help          show this text and exit\n"
    "  --version       show the version and exit\n";

// Writes text to stderr with control characters shown as '?', since it may
// hold a path or message from outside.
static void PrintClean(const char *text) {
  for (const char *c = text; *c; ++c) {
    unsigned char ch = (unsigned char)*c;
    fputc(ch < 0x20 || ch == 0x7F ? '?' : ch, stderr);
  }
}

// Says what is wrong on the command line, with the usage; -1 with
// EXIT_USAGE.
static int UsageError(const char *arg, int *exitCode) {
  fputs("pagelark: unknown or incomplete option: ", stderr);
  PrintClean(arg);
  fputs("\n", stderr);
  fputs(USAGE, stderr);
  *exitCode = EXIT_USAGE;
  return -1;
}

// A command number: decimal, 0 to 65535.
static int ParseCommandNumber(const char *text, UINT *command) {
  if (!text || !*text) return -1;
  char *end = NULL;
  unsigned long value = strtoul(text, &end, 10);
  if (*end || text[0] == '-' || text[0] == '+' || value > 0xFFFF) return -1;
  *command = (UINT)value;
  return 1;
}

int ParseOptions(int argc, char **argv, PROGRAMOPTIONS *options, int *exitCode) {
  *options = PROGRAMOPTIONS{};
  int i = 1;
  for (; i < argc; ++i) {
    const char *arg = argv[i];
    if (strcmp(arg, "--help") == 0) {
      fputs(USAGE, stdout);
      *exitCode = 0;
      return -1;
    }
    if (strcmp(arg, "--version") == 0) {
      puts("pagelark 1.0");
      *exitCode = 0;
      return -1;
    }
    if (strcmp(arg, "--profile") == 0 && i + 1 < argc) {
      options->profilePath = argv[++i];
      continue;
    }
    if (strcmp(arg, "--command") == 0 && i + 1 < argc &&
        ParseCommandNumber(argv[i + 1], &options->command) > 0) {
      options->postCommand = TRUE;
      ++i;
      continue;
    }
    if (strcmp(arg, "--send") == 0) {
      options->send = TRUE;
      continue;
    }
    if (strcmp(arg, "--printer") == 0 && i + 1 < argc && options->printerCount < SEND_MAXPRINTERS) {
      options->printers[options->printerCount++] = argv[++i];
      continue;
    }
    if (strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    if (options->send && arg[0] != '-') break;
    return UsageError(arg, exitCode);
  }
  options->files = argv + i;
  options->fileCount = argc - i;
  if (options->send && options->fileCount == 0) return UsageError("--send", exitCode);
  if (!options->send && (options->printerCount > 0 || options->fileCount > 0))
    return UsageError(options->fileCount > 0 ? options->files[0] : "--printer", exitCode);
  if (options->send && options->postCommand) return UsageError("--command", exitCode);
  return 1;
}

int ChooseProfile(const char *explicitPath) {
  platform::ProfileSource source{explicitPath ? explicitPath : "", "PAGELARK_PROFILE", "pagelark",
                                 BUILTIN_PROFILE};
  std::string error;
  if (platform::UseProfile(source, &error)) return 1;
  fputs("pagelark: cannot read the profile: ", stderr);
  PrintClean(error.c_str());
  fputs("\n", stderr);
  return -1;
}

int PostCommandToRunningCopy(UINT command) {
  HWND running = FindWindow("Pagelark", NULL);
  if (!running || !PostMessage(running, WM_COMMAND, command, 0)) {
    fputs("pagelark: no copy of Pagelark is running to take the command\n", stderr);
    return EXIT_NOCOPY;
  }
  return 0;
}

// Names the setting and where it was read; the value itself is never shown.
static void ReportBadPassword(void) {
  std::string path = platform::ProfilePath();
  fputs("pagelark: the setting Password= in section [Pagelark] of ", stderr);
  PrintClean(path.empty() ? "the built-in profile" : path.c_str());
  fputs(
      " is not a valid exitserver password: it must be one PostScript token of at most 21 "
      "characters, an integer such as 0 or a string in parentheses such as (secret)\n",
      stderr);
}

// Loads the password and installs the resources; -1 after saying why not.
static int PrepareRun(void) {
  char password[PASSWORD_MAX + 1];
  if (LoadPasswordSetting(password, sizeof(password)) < 0) {
    ReportBadPassword();
    return -1;
  }
  ResetAppState();
  int installed = InstallResources(PAGELARK_INSTANCE, password);
  explicit_bzero(password, sizeof(password));
  if (installed < 0) {
    fputs("pagelark: the PostScript texts do not fit with the configured password\n", stderr);
    return -1;
  }
  return 1;
}

int RunPagelark(platform::FrontEnd *frontEnd) {
  if (PrepareRun() < 0) return EXIT_STARTFAILED;
  platform::SetFrontEnd(frontEnd);
  char commandLine[1] = "";
  int exitCode = WinMain(PAGELARK_INSTANCE, 0, commandLine, SW_SHOWNORMAL);
  platform::SetFrontEnd(nullptr);
  return exitCode;
}

// The printer that a --send child serves, for its notes.
static const char *sendingTo = "";

// One line on stderr per note: "pagelark: PRINTER: text", the lines of a
// text joined by ": ".
static void NoteSend(LPCSTR text) {
  fputs("pagelark: ", stderr);
  PrintClean(sendingTo);
  fputs(": ", stderr);
  for (const char *c = text; *c; ++c) {
    if (*c == '\n') {
      fputs(": ", stderr);
    } else {
      char one[2] = {*c, '\0'};
      PrintClean(one);
    }
  }
  fputs("\n", stderr);
}

// The port of a [devices] printer: its first LPTn or COMn field after the
// driver, as "LPTn:". -1 when the printer or its port is not there.
static int PortOfPrinter(const char *printer, char *port) {
  char value[256];
  GetProfileString("devices", printer, "", value, sizeof value);
  const char *comma = strchr(value, ',');
  while (comma) {
    const char *field = comma + 1;
    comma = strchr(field, ',');
    if ((strncasecmp(field, "LPT", 3) == 0 || strncasecmp(field, "COM", 3) == 0) &&
        field[3] >= '1' && field[3] <= '9') {
      memcpy(port, field, 4);
      port[4] = ':';
      port[5] = '\0';
      return 1;
    }
  }
  return -1;
}

// The printer the Printers menu checks: the last whose name begins with
// "PostScript", else the first. NULL when there is none.
static const char *CheckedPrinter(char *keys, int size) {
  GetProfileString("devices", NULL, "", keys, size);
  const char *chosen = keys[0] ? keys : NULL;
  for (char *key = keys; *key; key += strlen(key) + 1) {
    if (strncmp(key, "PostScript", 10) == 0) chosen = key;
  }
  return chosen;
}

// Sends the files to one printer on its port in this process; its exit code.
static int SendToPrinter(const char *printer, const char *port, const PROGRAMOPTIONS *options) {
  sendingTo = printer;
  if (AllocWorkBuffers() < 0) {
    NoteSend("Not enough memory");
    return 1;
  }
  int result = SendFiles(port, options->fileCount, (const LPCSTR *)options->files, NoteSend);
  FreeWorkBuffers();
  return result;
}

int RunSend(const PROGRAMOPTIONS *options) {
  if (PrepareRun() < 0) return EXIT_STARTFAILED;
  AppState.hInstance = PAGELARK_INSTANCE;
  static char keys[4096];
  const char *printers[SEND_MAXPRINTERS];
  int count = options->printerCount;
  for (int i = 0; i < count; ++i) printers[i] = options->printers[i];
  if (count == 0) {
    printers[0] = CheckedPrinter(keys, sizeof keys);
    if (!printers[0]) {
      fputs("pagelark: the profile names no printer\n", stderr);
      return EXIT_USAGE;
    }
    count = 1;
  }
  char ports[SEND_MAXPRINTERS][PORTNAME_SIZE];
  for (int i = 0; i < count; ++i) {
    if (PortOfPrinter(printers[i], ports[i]) < 0) {
      fputs("pagelark: no such printer in the profile: ", stderr);
      PrintClean(printers[i]);
      fputs("\n", stderr);
      return EXIT_USAGE;
    }
  }
  // Each printer in a process of its own, so that every port has its own
  // job, waits and driver; the slowest printer sets the time.
  pid_t children[SEND_MAXPRINTERS];
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    fflush(stderr);
    children[i] = fork();
    if (children[i] == 0) _exit(SendToPrinter(printers[i], ports[i], options));
    if (children[i] < 0) failed = 1;
  }
  for (int i = 0; i < count; ++i) {
    int status = 0;
    if (children[i] < 0 || waitpid(children[i], &status, 0) != children[i] || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      failed = 1;
  }
  return failed ? 1 : 0;
}
