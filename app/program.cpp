// Running the program: the command line, the profile, a command for the
// running copy, and the run on a front end.
#include "app/program.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "app/app.h"
#include "app/app_resources.h"
#include "app/password.h"
#include "base/clean_text.h"
#include "base/state.h"
#include "platform/comm.h"
#include "platform/platform.h"

// Used when no profile file is named or found: one PostScript printer on
// the first parallel port, and the settings of the first serial port.
static const char BUILTIN_PROFILE[] =
    "[devices]\r\n"
    "PostScript Printer=PSCRIPT,LPT1:\r\n"
    "[ports]\r\n"
    "COM1:=9600,n,8,1,x\r\n";

// Goes to stdout whole for --help, while a usage error prints a single line on stderr that points
// here. The option names are written out again in ParseOptions, so a change to one needs the same
// change in the other.
static const char USAGE[] =
    "Usage: pagelark [--profile FILE] [DIR]\n"
    "       pagelark [--profile FILE] --command N\n"
    "       pagelark [--profile FILE] --send [--printer NAME]... [--jobs N] [--retry N]\n"
    "                [--dry-run] [--report json] [--sample] FILE...\n"
    "       pagelark [--profile FILE] --printer-fonts [--printer NAME]...\n"
    "                [--report json|answer]\n"
    "Downloads fonts and PostScript files to a PostScript printer.\n"
    "\n"
    "  --profile FILE  read printers, ports and settings from FILE\n"
    "                  (default: $PAGELARK_PROFILE, else ~/.config/pagelark/win.ini,\n"
    "                  else a built-in profile with a PostScript printer on LPT1:)\n"
    "  --command N     send command N to the Pagelark already running (34 prints\n"
    "                  the printer's font list) and exit\n"
    "  DIR             the directory the window opens in (default: the current one)\n"
    "  --send FILE...  send the files to the printer with no window: a font (PFB,\n"
    "                  PFA, TrueType, OpenType, a collection's first face) as the\n"
    "                  download does, any other file byte for byte; - reads one\n"
    "                  file from standard input\n"
    "  --printer NAME  with --send: the printer to send to, a [devices] name or a\n"
    "                  Printers menu item such as \"Laser on LPT2:\" (repeatable;\n"
    "                  default: the last printer whose name begins with\n"
    "                  \"PostScript\", else the first, as the Printers menu checks)\n"
    "  --jobs N        with --send: serve at most N printers at once (default: all)\n"
    "  --retry N       with --send: try a busy or unreachable printer N times more,\n"
    "                  waiting 1, 2, 4 ... seconds (at most 30) between\n"
    "  --dry-run       with --send: find every printer's port and target, open and\n"
    "                  close it, send nothing; exit 0 when every printer was reached\n"
    "  --report json   with --send: one JSON object a line on standard output for\n"
    "                  each file at each printer (see pagelark(1)); with\n"
    "                  --printer-fonts: one for each font\n"
    "  --report answer with --printer-fonts: each question's tag on a line, then\n"
    "                  the printer's answer as it came (the window reads it)\n"
    "  --printer-fonts list the fonts each printer holds, in memory and on its disk,\n"
    "                  asked over its link (a print server's queue cannot be\n"
    "                  asked); --printer names the printers as for --send\n"
    "  --sample        with --send: print a sample page after each font\n"
    "  -h, --help      show this text and exit\n"
    "  -V, --version   show the version and exit\n";

// For text from outside the program, such as an argument, a path or a profile error: it passes
// through CleanText before it reaches stderr. Fixed wording is written with fputs directly.
void PrintClean(const char *text) {
  fputs(CleanText(text).c_str(), stderr);
}

// Says in one line what is wrong on the command line, and where the help
// is; -1 with EXIT_USAGE.
static int UsageError(const char *what, const char *arg, int *exitCode) {
  fputs("pagelark: ", stderr);
  fputs(what, stderr);
  // A NULL arg leaves out the colon, for messages that are complete without naming an argument.
  if (arg) {
    fputs(": ", stderr);
    PrintClean(arg);
  }
  fputs("\nTry 'pagelark --help'\n", stderr);
  *exitCode = EXIT_USAGE;
  // The constant -1 lets the parsers write "return UsageError(...)" and stop in one step.
  return -1;
}

// A number of the command line: decimal, 0 to most.
static int ParseNumber(const char *text, unsigned long most, unsigned long *number) {
  // Empty text needs its own test: strtoul would give 0 for it and leave end at the terminator,
  // just as for a real number.
  if (!text || !*text) return -1;
  char *end = NULL;
  unsigned long value = strtoul(text, &end, 10);
  // With "12x" end stops at the x, so the text is refused. A leading sign is refused by hand
  // because strtoul accepts one and would turn "-1" into a huge value. A number too big for
  // unsigned long comes back as ULONG_MAX, which is above both limits used here.
  if (*end || text[0] == '-' || text[0] == '+' || value > most) return -1;
  *number = value;
  return 1;
}

// A command number: 0 to 65535.
static int ParseCommandNumber(const char *text, UINT *command) {
  unsigned long value = 0;
  // 65535 passes and 65536 fails; on failure the caller's command keeps its old value.
  if (ParseNumber(text, 0xFFFF, &value) < 0) return -1;
  *command = (UINT)value;
  return 1;
}

// A count of --jobs or --retry: 0 to 1000.
static int ParseCount(const char *text, int *count) {
  unsigned long value = 0;
  // 0 is a valid count here, which suits --retry; --jobs adds its own test against 0.
  if (ParseNumber(text, 1000, &value) < 0) return -1;
  *count = (int)value;
  return 1;
}

// --printer-fonts takes --printer and --report json or answer, nothing of
// --send.
static int CheckPrinterFontsOptions(const PROGRAMOPTIONS *options, int *exitCode) {
  const char *wrong = "--printer-fonts cannot be given with this option";
  if (options->send) return UsageError(wrong, "--send", exitCode);
  // Arguments after the options are still in files at this point, since ParseOptions calls this
  // before it would take one as the directory.
  if (options->fileCount > 0)
    return UsageError("--printer-fonts takes no file", options->files[0], exitCode);
  if (options->dryRun) return UsageError(wrong, "--dry-run", exitCode);
  if (options->jobs > 0) return UsageError(wrong, "--jobs", exitCode);
  if (options->retries > 0) return UsageError(wrong, "--retry", exitCode);
  if (options->sample) return UsageError(wrong, "--sample", exitCode);
  if (options->postCommand) return UsageError(wrong, "--command", exitCode);
  // sendOption cannot replace the separate tests above, because --report sets it too and is
  // allowed here.
  return 1;
}

// Returns 1 with options filled, or -1 when the program should end with exitCode: 0 after help or
// version, EXIT_USAGE after an error. The loop first collects options up to the first other
// argument; only then are combinations checked, so --jobs may stand before --send. files points
// into argv itself, so argv must outlive options.
int ParseOptions(int argc, char **argv, PROGRAMOPTIONS *options, int *exitCode) {
  *options = PROGRAMOPTIONS{};
  int i = 1;
  for (; i < argc; ++i) {
    const char *arg = argv[i];
    // Acts as soon as it is reached: "--help --bogus" shows the help, "--bogus --help" is an
    // error.
    if (strcmp(arg, "--help") == 0 || strcmp(arg, "-h") == 0) {
      fputs(USAGE, stdout);
      *exitCode = 0;
      return -1;
    }
    if (strcmp(arg, "--version") == 0 || strcmp(arg, "-V") == 0) {
      puts("pagelark 1.0");
      *exitCode = 0;
      return -1;
    }
    if (strcmp(arg, "--profile") == 0 && i + 1 < argc) {
      options->profilePath = argv[++i];
      continue;
    }
    // A missing or bad number makes this condition false, and the argument falls through to the
    // messages at the end of the loop. The other options with a value work the same way, and i
    // passes the value only once it is accepted.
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
    if (strcmp(arg, "--printer-fonts") == 0) {
      options->printerFonts = TRUE;
      continue;
    }
    if (strcmp(arg, "--sample") == 0) {
      // Remembers the latest option that needs --send, so that the check after the loop can name
      // it.
      options->sendOption = arg;
      options->sample = TRUE;
      continue;
    }
    // A full table also fails this test, which is how the "too many" message below is reached.
    if (strcmp(arg, "--printer") == 0 && i + 1 < argc && options->printerCount < SEND_MAXPRINTERS) {
      options->printers[options->printerCount++] = argv[++i];
      continue;
    }
    // 0 in jobs stands for no --jobs given, so "--jobs 0" is refused as a wrong value.
    if (strcmp(arg, "--jobs") == 0 && i + 1 < argc && ParseCount(argv[i + 1], &options->jobs) > 0 &&
        options->jobs > 0) {
      options->sendOption = arg;
      ++i;
      continue;
    }
    if (strcmp(arg, "--retry") == 0 && i + 1 < argc &&
        ParseCount(argv[i + 1], &options->retries) > 0) {
      options->sendOption = arg;
      ++i;
      continue;
    }
    if (strcmp(arg, "--dry-run") == 0) {
      options->sendOption = arg;
      options->dryRun = TRUE;
      continue;
    }
    if (strcmp(arg, "--report") == 0 && i + 1 < argc &&
        (strcmp(argv[i + 1], "json") == 0 || strcmp(argv[i + 1], "answer") == 0)) {
      options->sendOption = arg;
      // The two flags are set as opposites, so when --report is repeated the last one counts.
      options->reportJson = strcmp(argv[i + 1], "json") == 0;
      options->reportAnswer = !options->reportJson;
      ++i;
      continue;
    }
    // Lets a file name begin with a dash, as in "--send -- -x.pfb".
    if (strcmp(arg, "--") == 0) {
      ++i;
      break;
    }
    // The first argument without a dash ends the options, and whatever follows it counts as a
    // file, even "--jobs". A lone "-" means standard input only if --send came before it;
    // otherwise it is an unknown option.
    if (arg[0] != '-' || (options->send && strcmp(arg, "-") == 0)) break;
    if (strcmp(arg, "--command") == 0)
      return UsageError("--command needs a command number from 0 to 65535", NULL, exitCode);
    // With a value present, the branch above would have taken it unless the table was full.
    if (strcmp(arg, "--printer") == 0 && i + 1 < argc)
      return UsageError("too many --printer options", NULL, exitCode);
    if (strcmp(arg, "--profile") == 0 || strcmp(arg, "--printer") == 0 ||
        strcmp(arg, "--jobs") == 0 || strcmp(arg, "--retry") == 0 || strcmp(arg, "--report") == 0)
      return UsageError("a value is missing or wrong after", arg, exitCode);
    return UsageError("unknown option", arg, exitCode);
  }
  // i is at the first argument that is no option, or at argc, which gives a fileCount of 0.
  options->files = argv + i;
  options->fileCount = argc - i;
  // Must come before the checks below, which would refuse --report answer, and --printer without
  // --send, though both are right with --printer-fonts.
  if (options->printerFonts) return CheckPrinterFontsOptions(options, exitCode);
  if (options->reportAnswer)
    return UsageError("--report answer goes with --printer-fonts", NULL, exitCode);
  // A dry run only reaches the printers, so it may come without files.
  if (options->send && options->fileCount == 0 && !options->dryRun)
    return UsageError("--send needs at least one file", NULL, exitCode);
  if (options->send && options->postCommand)
    return UsageError("--send and --command cannot be given together", NULL, exitCode);
  if (!options->send && options->printerCount > 0)
    return UsageError("--printer goes with --send", NULL, exitCode);
  if (!options->send && options->sendOption)
    return UsageError("this option goes with --send", options->sendOption, exitCode);
  if (!options->send && options->postCommand && options->fileCount > 0)
    return UsageError("--command takes no directory", options->files[0], exitCode);
  if (!options->send && options->fileCount > 1)
    return UsageError("only one directory can be given", options->files[1], exitCode);
  // Without --send the one argument left is the directory; clearing fileCount keeps files for
  // sending alone.
  if (!options->send && options->fileCount == 1) {
    options->directory = options->files[0];
    options->fileCount = 0;
  }
  return 1;
}

// Hands the platform every place a profile may come from, with an explicitPath of NULL passed as
// empty text. Returns 1, or -1 after printing the platform's reason.
int ChooseProfile(const char *explicitPath) {
  platform::ProfileSource source{explicitPath ? explicitPath : "", "PAGELARK_PROFILE", "pagelark",
                                 BUILTIN_PROFILE};
  std::string error;
  if (platform::UseProfile(source, &error)) return 1;
  fputs("pagelark: ", stderr);
  PrintClean(error.c_str());
  fputs("\n", stderr);
  return -1;
}

// Finds the other copy by its window class and posts the command as a menu choice would arrive,
// with a last parameter of 0. A result of 0 means the message was posted, not that the command is
// finished.
int PostCommandToRunningCopy(UINT command) {
  HWND running = FindWindow("Pagelark", NULL);
  // The window may close between the search and the post, so a failed post is reported like a
  // missing copy.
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

// Gets everything ready that WinMain relies on: a checked password, fresh application state, and
// resources with the password filled in. Returns 1, or -1 once the reason is on stderr.
int PrepareRun(void) {
  char password[PASSWORD_MAX + 1];
  // Read before the state is reset, so a bad setting ends the run before anything is set up.
  if (LoadPasswordSetting(password, sizeof(password)) < 0) {
    ReportBadPassword();
    return -1;
  }
  ResetAppState();
  int installed = InstallResources(PAGELARK_INSTANCE, password);
  // Stands before the test of installed so that the password is wiped on failure too. Unlike
  // memset on a buffer no longer read, explicit_bzero is not optimised away.
  explicit_bzero(password, sizeof(password));
  if (installed < 0) {
    fputs("pagelark: the PostScript texts do not fit with the configured password\n", stderr);
    return -1;
  }
  return 1;
}

// PrepareRun comes first because the window needs its resources. The front end still belongs to
// the caller and is set only while WinMain runs, so the platform keeps no pointer to it
// afterwards.
int RunPagelark(platform::FrontEnd *frontEnd) {
  if (PrepareRun() < 0) return EXIT_STARTFAILED;
  platform::SetFrontEnd(frontEnd);
  // The driver tells the window of a printer taking bytes again by a
  // posted message.
  SetCommNotifyPoster(PostMessage);
  // WinMain takes a writable string, which a literal is not, hence the one-byte array.
  char commandLine[1] = "";
  int exitCode = WinMain(PAGELARK_INSTANCE, 0, commandLine, SW_SHOWNORMAL);
  platform::SetFrontEnd(nullptr);
  return exitCode;
}
