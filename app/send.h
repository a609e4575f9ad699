// Inside pagelark --send: the printers of a run as the parent serves them,
// the lines a printer's process sends it, and the parts that show them.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "printers/printers.h"

#define SENDLABEL_SIZE (PRINTERNAME_MAX + PORTNAME_SIZE + 4)
#define SENDTARGET_SIZE 256
#define SENDLINE_SIZE 8192

// The lines a printer's process writes to its pipe, one event a line,
// fields separated by tabs (a field holds no tab or line end; the lines of
// a text are joined by SENDFIELD_LINES):
//   F index             the file begins
//   P done total        bytes of the file sent so far
//   N text              a note: a file not sent, a printer's error, the count
//   R index font bytes reason fontname job messages   a file has ended
//                       (job: the print server's name of its job, or empty)
//   U reason            the printer could not be reached; nothing was sent
//   T delay reason      it could not be reached and is tried again
//   D                   the process has told everything; it ends
#define SENDFIELD_LINES '\x1F'

enum SENDSTATE { SEND_WAITING, SEND_RUNNING, SEND_ENDED };
#define SENDFILE_SENT 1
#define SENDFILE_FAILED 2

// One printer of the run.
struct SENDPRINTER {
  PRINTERPAIR pair;
  char label[SENDLABEL_SIZE];    // "NAME on FIELD", as the Printers menu reads
  char target[SENDTARGET_SIZE];  // where its port goes
  int after;                     // the printer before it on its target, or -1
  SENDSTATE state;
  pid_t child;
  int fd;  // the pipe from its process, -1 when closed
  int exitCode;
  int fileIndex;       // the file being sent, -1 before the first
  long long fileDone;  // bytes of it sent
  int filesEnded, filesSent;
  BOOL unreached;
  BOOL finished;                // its process said "D"
  std::vector<char> outcome;    // per file: 0 untold, SENDFILE_SENT, SENDFILE_FAILED
  BOOL toldWaiting;             // its wait for the printer before it on its target was shown
  char pending[SENDLINE_SIZE];  // a line not yet complete
  int pendingLength;
};

// What the parent knows of the files: their names and sizes.
struct SENDFILES {
  int count;
  const char *const *paths;
  const char *const *names;  // as the lines and the report give them: "-" for standard input
  long long *sizes;          // count entries
  long long totalBytes;      // of all files
  BOOL dryRun;               // the printers are only reached
};

// The start of a run without a window: the password setting and the
// resources (PrepareRun), then the printers as PlanSend finds them. 0, or
// the exit code to end with.
int StartWindowlessRun(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int *count);
// Finds every printer of the options (the checked one when none is named),
// each once, and its target. EXIT_USAGE after saying which name the
// profile lacks, else 0 with *count printers.
int PlanSend(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int *count);
// Serves the printers, at most jobs at once (0: all), one after the other
// on a shared target; dryRun opens and closes each target only. The exit
// status of the run.
int ServePrinters(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int count,
                  const SENDFILES *files);
// The line "R ..." of the file at path, index of the run.
std::string FileEndLine(const char *path, int index, BOOL font, long long bytes, const char *reason,
                        const char *job, const char *messages);
// Runs in a printer's process: sends the files (or opens and closes the
// port for a dry run) and writes its events to fd. Its exit code.
int SendToPrinter(const SENDPRINTER *printer, const PROGRAMOPTIONS *options, int fd);

// The view of the run on standard error: bars on a terminal, else a line
// per event "PRINTER<TAB>EVENT<TAB>TEXT".
void StartSendView(SENDPRINTER *printers, int count, const SENDFILES *files);
// Tells the view of an event of printer index (a line of its pipe, or one
// the parent makes: "W" waits, "I" interrupted, "E" ended).
void ShowSendEvent(int index, char **fields, int fieldCount);
void EndSendView(void);

// The JSON report: one line on stdout for each file that ended.
void ReportFile(const SENDPRINTER *printer, const SENDFILES *files, char **fields, int fieldCount);
// Appends text to json as a JSON string: quotes, backslashes and control
// characters escaped, each byte that is no part of UTF-8 as the character of
// its number.
void AppendString(std::string *json, const char *text);
// Appends the member "name": value (null for a NULL value) to the object
// that json holds from its "{" on.
void AppendMember(std::string *json, const char *name, const char *value);
// Copies a target with the user and password of its address left out.
void CopyTargetWithoutPassword(const char *target, char *out, int size);
