// Running the program as a whole: options, the profile, posting a command
// to the running copy, and the run itself with a given front end.
#pragma once

#include "platform/desktop.h"

#define EXIT_STARTFAILED 1    // cannot start: terminal, profile, setting, memory
#define EXIT_USAGE 2          // the command line is wrong
#define EXIT_NOCOPY 3         // --command: no copy of Pagelark runs
#define EXIT_INTERRUPTED 130  // --send: ended by Ctrl+C (SIGINT) or another signal

#define PAGELARK_INSTANCE 1

// The most printers one --send serves at once.
#define SEND_MAXPRINTERS 128

struct PROGRAMOPTIONS {
  const char *profilePath;  // --profile FILE, or NULL
  BOOL postCommand;         // --command N given
  UINT command;
  BOOL send;          // --send: the files go to the printers with no window
  BOOL sample;        // --sample with --send: a sample page after each font
  BOOL printerFonts;  // --printer-fonts: each printer's fonts, asked over the link
  int printerCount;
  const char *printers[SEND_MAXPRINTERS];  // --printer NAME, in order
  int fileCount;
  char **files;            // the FILE arguments, in argv
  int jobs;                // --jobs N: printers served at once, 0 for all
  int retries;             // --retry N: tries again of a printer that cannot be reached
  BOOL dryRun;             // --dry-run: resolve and open every printer, send nothing
  BOOL reportJson;         // --report json: JSON lines on stdout (--send, --printer-fonts)
  BOOL reportAnswer;       // --report answer: the printer's own answer (--printer-fonts)
  const char *sendOption;  // the last of the four above or --sample given, for a usage error
  const char *directory;   // DIR: where the window opens, or NULL
};

// Reads the command line. 1: run with *options; -1: end now with *exitCode
// (after --help, --version or a usage error, whose texts it printed).
int ParseOptions(int argc, char **argv, PROGRAMOPTIONS *options, int *exitCode);
// Chooses the profile (explicit path, $PAGELARK_PROFILE, the user's
// win.ini, else the built-in one). -1 after printing why it cannot be read.
int ChooseProfile(const char *explicitPath);
// Posts WM_COMMAND command to the copy of Pagelark this user runs. Returns
// the exit code: 0, or EXIT_NOCOPY after saying that none runs.
int PostCommandToRunningCopy(UINT command);
// --send: sends the files to each printer (the profile's checked one when
// none is named), every printer in a process of its own. Progress and what
// was not sent go to standard error, the report to standard output. 0 when
// every file reached every printer, 1 when any did not, EXIT_USAGE for a
// printer that is not in the profile, EXIT_INTERRUPTED after a signal.
int RunSend(const PROGRAMOPTIONS *options);
// --printer-fonts: asks each printer (the profile's checked one when none
// is named) what fonts it holds and prints them on standard output, one a
// line (with several printers, after the printer's name and a tab), or as
// JSON, or (--report answer) each question's tag on a line and the
// printer's messages after it, one a line. 0 when every printer answered, 1 when one did not (the
// reason on standard error), EXIT_USAGE for a printer that is not in the profile.
int RunPrinterFonts(const PROGRAMOPTIONS *options);
// Loads the password setting and installs the resources with it; -1 after
// saying on stderr why not.
int PrepareRun(void);
// Writes text to stderr as CleanText makes it.
void PrintClean(const char *text);
// Runs Pagelark on the front end and returns its exit code. Checks the
// password setting first: EXIT_STARTFAILED after a message naming it.
int RunPagelark(platform::FrontEnd *frontEnd);
