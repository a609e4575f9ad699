// pagelark --send: serving the printers of a run, each in a process of its
// own, at most --jobs at once and one after the other on a shared target;
// their events go to the view and the report, and Ctrl+C ends every job
// after the file being sent.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "base/ids.h"
#include "base/state.h"
#include "jobs/jobs.h"
#include "send.h"

// The signal handler's way into the parent's poll().
static int interruptPipe[2] = {-1, -1};

static void NoteInterrupt(int) {
  ssize_t ignored = write(interruptPipe[1], "i", 1);
  (void)ignored;
}

static void CatchInterrupts(void) {
  if (pipe2(interruptPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  struct sigaction action = {};
  action.sa_handler = NoteInterrupt;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, NULL);
  // A report read by a program that stops reading must not end the run:
  // the writes fail instead, here and in the printers' processes.
  signal(SIGPIPE, SIG_IGN);
}

// Tells the view of an event the parent makes itself.
static void ShowOwnEvent(int index, const char *kind, const char *text) {
  char *fields[2] = {(char *)kind, (char *)text};
  ShowSendEvent(index, fields, 2);
}

// Starts printer index's process; FALSE when it cannot be had.
static BOOL StartPrinter(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int count,
                         int index) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return FALSE;
  fflush(stdout);
  fflush(stderr);
  pid_t child = fork();
  if (child == 0) {
    for (int k = 0; k < count; ++k) {
      if (printers[k].fd >= 0) close(printers[k].fd);
    }
    close(ends[0]);
    close(interruptPipe[0]);
    close(interruptPipe[1]);
    _exit(SendToPrinter(&printers[index], options, ends[1]));
  }
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return FALSE;
  }
  printers[index].child = child;
  printers[index].fd = ends[0];
  printers[index].state = SEND_RUNNING;
  return TRUE;
}

// Splits a line at its tabs, in place.
static int SplitFields(char *line, char **fields, int most) {
  int count = 0;
  fields[count++] = line;
  for (char *c = line; *c && count < most; ++c) {
    if (*c != '\t') continue;
    *c = '\0';
    fields[count++] = c + 1;
  }
  return count;
}

// Takes one line of printer index, its own or one the parent makes for it.
static void TakeLine(SENDPRINTER *printers, int index, char *line, const SENDFILES *files,
                     const PROGRAMOPTIONS *options) {
  SENDPRINTER &printer = printers[index];
  char *fields[8];
  int count = SplitFields(line, fields, 8);
  if (fields[0][0] == 'D') printer.finished = TRUE;
  if (fields[0][0] == 'R' && options->reportJson) ReportFile(&printer, files, fields, count);
  ShowSendEvent(index, fields, count);
}

// Takes the complete lines that arrived from printer index.
static void TakeLines(SENDPRINTER *printers, int index, const SENDFILES *files,
                      const PROGRAMOPTIONS *options) {
  SENDPRINTER &printer = printers[index];
  char *end;
  while ((end = (char *)memchr(printer.pending, '\n', printer.pendingLength)) != NULL) {
    *end = '\0';
    TakeLine(printers, index, printer.pending, files, options);
    int used = (int)(end - printer.pending) + 1;
    memmove(printer.pending, end + 1, printer.pendingLength - used);
    printer.pendingLength -= used;
  }
  // A line longer than the buffer is dropped rather than kept in part.
  if (printer.pendingLength == (int)sizeof printer.pending) printer.pendingLength = 0;
}

// How a process that did not finish ended, for "stopped unexpectedly".
static std::string HowItStopped(int status) {
  if (WIFSIGNALED(status))
    return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "it exited with status " + std::to_string(WEXITSTATUS(status)) +
         " before telling how its files went";
}

// Ends each file of printer index that has not ended as failed, with
// reason, so that the report has a line for every file at every printer.
static void EndUntoldFiles(SENDPRINTER *printers, int index, const char *reason,
                           const SENDFILES *files, const PROGRAMOPTIONS *options) {
  SENDPRINTER &printer = printers[index];
  for (int k = 0; k < files->count && !files->dryRun; ++k) {
    if (printer.outcome[k]) continue;
    long long bytes = k == printer.fileIndex ? printer.fileDone : 0;
    std::string line =
        FileEndLine(files->paths[k], k, IsFontFile(files->paths[k]), bytes, reason, "", "");
    TakeLine(printers, index, line.data(), files, options);
  }
}

// A printer whose process stopped before its end: each file it did not
// tell the end of failed, and the view says so.
static void EndStoppedPrinter(SENDPRINTER *printers, int index, int status, const SENDFILES *files,
                              const PROGRAMOPTIONS *options) {
  std::string how = HowItStopped(status);
  EndUntoldFiles(printers, index, ("stopped unexpectedly: " + how).c_str(), files, options);
  ShowOwnEvent(index, "S", how.c_str());
}

// Starts every waiting printer that may start now: below the limit, and
// once the printer before it on its target has ended.
static void StartReady(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int count,
                       const SENDFILES *files) {
  int running = 0;
  for (int i = 0; i < count; ++i) running += printers[i].state == SEND_RUNNING;
  for (int i = 0; i < count; ++i) {
    SENDPRINTER &printer = printers[i];
    if (printer.state != SEND_WAITING) continue;
    if (printer.after >= 0 && printers[printer.after].state != SEND_ENDED) {
      if (!printer.toldWaiting) ShowOwnEvent(i, "W", printers[printer.after].label);
      printer.toldWaiting = TRUE;
      continue;
    }
    if (options->jobs > 0 && running >= options->jobs) continue;
    if (StartPrinter(options, printers, count, i)) {
      running++;
    } else {
      printer.state = SEND_ENDED;
      printer.exitCode = 1;
      const char reason[] = "cannot start a process for it";
      EndUntoldFiles(printers, i, reason, files, options);
      ShowOwnEvent(i, "U", reason);
    }
  }
}

// Reads what printer index wrote; at the end of its pipe, its exit.
static void ReadPrinter(SENDPRINTER *printers, int index, const SENDFILES *files,
                        const PROGRAMOPTIONS *options) {
  SENDPRINTER &printer = printers[index];
  ssize_t n = read(printer.fd, printer.pending + printer.pendingLength,
                   sizeof printer.pending - printer.pendingLength);
  if (n > 0) {
    printer.pendingLength += (int)n;
    TakeLines(printers, index, files, options);
    return;
  }
  if (n < 0 && errno == EINTR) return;
  close(printer.fd);
  printer.fd = -1;
  int status = 0;
  while (waitpid(printer.child, &status, 0) < 0 && errno == EINTR) {
  }
  printer.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
  if (!printer.finished || !WIFEXITED(status)) {
    printer.exitCode = 1;
    EndStoppedPrinter(printers, index, status, files, options);
  }
  printer.state = SEND_ENDED;
  ShowOwnEvent(index, "E", "");
}

int ServePrinters(const PROGRAMOPTIONS *options, SENDPRINTER *printers, int count,
                  const SENDFILES *files) {
  CatchInterrupts();
  // The reason of the files of a printer that Ctrl+C kept from starting.
  char cancelled[TEXTA_SIZE];
  LoadString(AppState.hInstance, IDS_CANCELLED, cancelled, sizeof cancelled);
  for (int i = 0; i < count; ++i) printers[i].outcome.assign(files->count, 0);
  StartSendView(printers, count, files);
  BOOL interrupted = FALSE;
  for (;;) {
    if (!interrupted) StartReady(options, printers, count, files);
    struct pollfd fds[SEND_MAXPRINTERS + 1];
    int owner[SEND_MAXPRINTERS + 1];
    int polled = 0;
    fds[polled] = pollfd{interruptPipe[0], POLLIN, 0};
    owner[polled++] = -1;
    for (int i = 0; i < count; ++i) {
      if (printers[i].state != SEND_RUNNING) continue;
      fds[polled] = pollfd{printers[i].fd, POLLIN, 0};
      owner[polled++] = i;
    }
    if (polled == 1) break;
    if (poll(fds, polled, -1) < 0) continue;
    if (fds[0].revents) {
      char drained[16];
      while (read(interruptPipe[0], drained, sizeof drained) > 0) {
      }
      if (!interrupted) {
        // Every running printer ends after its file; the waiting ones do
        // not start.
        interrupted = TRUE;
        for (int i = 0; i < count; ++i) {
          if (printers[i].state == SEND_RUNNING) kill(printers[i].child, SIGINT);
          if (printers[i].state != SEND_WAITING) continue;
          printers[i].state = SEND_ENDED;
          printers[i].exitCode = EXIT_INTERRUPTED;
          EndUntoldFiles(printers, i, cancelled, files, options);
          ShowOwnEvent(i, "I", "");
        }
      }
    }
    for (int k = 1; k < polled; ++k) {
      if (fds[k].revents) ReadPrinter(printers, owner[k], files, options);
    }
  }
  EndSendView();
  if (interrupted) return EXIT_INTERRUPTED;
  for (int i = 0; i < count; ++i) {
    if (printers[i].exitCode != 0) return 1;
  }
  return 0;
}
