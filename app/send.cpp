// pagelark --send: the files go to each printer with no window, every
// printer in a process of its own on its own port. On a terminal each
// printer has a progress bar; otherwise every step is a plain line.
#include <poll.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/program.h"
#include "base/state.h"
#include "jobs/jobs.h"
#include "profile_printers.h"

#define BAR_WIDTH 30

// The printer that a child serves, and where its notes go: stderr as plain
// lines, or a pipe to the parent that draws the bars.
static const char *sendingTo = "";
static int notePipe = -1;

// Writes one line to the pipe: kind 'P' for progress "DONE TOTAL", 'M' for
// a message; short enough to arrive whole.
static void WriteToParent(char kind, const char *text) {
  char line[512];
  int length = snprintf(line, sizeof line - 1, "%c%s", kind, text);
  if (length < 0) return;
  if (length > (int)sizeof line - 2) length = (int)sizeof line - 2;
  for (int i = 1; i < length; ++i) {
    if (line[i] == '\n') line[i] = '\t';  // one line per note
  }
  line[length++] = '\n';
  ssize_t ignored = write(notePipe, line, length);
  (void)ignored;
}

// Copies text into line from at, control characters shown as '?' and the
// lines of a text joined by ": "; returns the new end.
static int AppendClean(char *line, int at, int size, const char *text) {
  for (const char *c = text; *c && at < size - 3; ++c) {
    unsigned char ch = (unsigned char)*c;
    if (ch == '\n' || ch == '\t') {
      line[at++] = ':';
      line[at++] = ' ';
    } else {
      line[at++] = ch < 0x20 || ch == 0x7F ? '?' : (char)ch;
    }
  }
  return at;
}

// One line on stderr, "pagelark: PRINTER: text", in one write so that the
// lines of printers served at once do not mix.
static void PrintNote(const char *printer, const char *text) {
  char line[1024];
  int at = AppendClean(line, 0, sizeof line, "pagelark: ");
  at = AppendClean(line, at, sizeof line, printer);
  at = AppendClean(line, at, sizeof line, ": ");
  at = AppendClean(line, at, sizeof line, text);
  line[at++] = '\n';
  fflush(stderr);
  ssize_t ignored = write(2, line, at);
  (void)ignored;
}

static void NoteSend(LPCSTR text) {
  if (notePipe >= 0)
    WriteToParent('M', text);
  else
    PrintNote(sendingTo, text);
}

// On a terminal the bar moves; otherwise each file is a line.
static void ProgressOfSend(int done, int total, LPCSTR next) {
  char text[64 + 256];
  if (notePipe >= 0) {
    snprintf(text, sizeof text, "%d %d", done, total);
    WriteToParent('P', text);
  } else if (next) {
    snprintf(text, sizeof text, "Downloading font %d of %d: %.255s", done + 1, total, next);
    PrintNote(sendingTo, text);
  }
}

int PortOfPrinter(const char *printer, char *port) {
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

const char *CheckedPrinter(char *keys, int size) {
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
  int result =
      SendFiles(port, options->fileCount, (const LPCSTR *)options->files, NoteSend, ProgressOfSend);
  FreeWorkBuffers();
  return result;
}

// What the parent knows of each printer while it draws the bars.
struct SENDVIEW {
  const char *printer;
  int fd;  // the child's pipe, -1 once it has closed
  int done, total;
  char pending[512];  // a line not yet complete
  int pendingLength;
};

// Draws every printer's bar, starting on the current line.
static void DrawBars(const SENDVIEW *views, int count) {
  for (int i = 0; i < count; ++i) {
    int filled = views[i].total > 0 ? views[i].done * BAR_WIDTH / views[i].total : 0;
    fputs("\r\x1b[K", stderr);
    PrintClean(views[i].printer);
    fputs(" [", stderr);
    for (int k = 0; k < BAR_WIDTH; ++k) fputc(k < filled ? '#' : '.', stderr);
    fprintf(stderr, "] %d of %d\n", views[i].done, views[i].total);
  }
  fflush(stderr);
}

// Takes one complete line from a child: a progress step moves its bar, a
// message is printed above the bars.
static void TakeLine(SENDVIEW *views, int count, int index, const char *line) {
  fprintf(stderr, "\x1b[%dA", count);
  if (line[0] == 'P') {
    sscanf(line + 1, "%d %d", &views[index].done, &views[index].total);
  } else {
    fputs("\r\x1b[K", stderr);
    PrintNote(views[index].printer, line + 1);
  }
  DrawBars(views, count);
}

// Reads what the children write until every pipe has closed, sleeping in
// poll() between.
static void ShowProgress(SENDVIEW *views, int count) {
  DrawBars(views, count);
  for (;;) {
    struct pollfd fds[SEND_MAXPRINTERS];
    int open = 0;
    for (int i = 0; i < count; ++i) {
      fds[i].fd = views[i].fd;
      fds[i].events = POLLIN;
      fds[i].revents = 0;
      if (views[i].fd >= 0) open++;
    }
    if (open == 0) return;
    if (poll(fds, count, -1) < 0) continue;
    for (int i = 0; i < count; ++i) {
      if (!fds[i].revents) continue;
      SENDVIEW &view = views[i];
      ssize_t n = read(view.fd, view.pending + view.pendingLength,
                       sizeof view.pending - 1 - view.pendingLength);
      if (n <= 0) {
        close(view.fd);
        view.fd = -1;
        continue;
      }
      view.pendingLength += (int)n;
      char *end;
      while ((end = (char *)memchr(view.pending, '\n', view.pendingLength)) != NULL) {
        *end = '\0';
        TakeLine(views, count, i, view.pending);
        int used = (int)(end - view.pending) + 1;
        memmove(view.pending, end + 1, view.pendingLength - used);
        view.pendingLength -= used;
      }
      if (view.pendingLength == (int)sizeof view.pending - 1) view.pendingLength = 0;
    }
  }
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
  BOOL bars = isatty(2);
  static SENDVIEW views[SEND_MAXPRINTERS];
  pid_t children[SEND_MAXPRINTERS];
  int failed = 0;
  for (int i = 0; i < count; ++i) {
    int ends[2] = {-1, -1};
    if (bars && pipe(ends) != 0) ends[0] = ends[1] = -1;
    views[i] = SENDVIEW{printers[i], ends[0], 0, options->fileCount, {0}, 0};
    fflush(stderr);
    children[i] = fork();
    if (children[i] == 0) {
      for (int k = 0; k <= i; ++k) {
        if (views[k].fd >= 0) close(views[k].fd);
      }
      notePipe = ends[1];
      _exit(SendToPrinter(printers[i], ports[i], options));
    }
    if (ends[1] >= 0) close(ends[1]);
    if (children[i] < 0) failed = 1;
  }
  if (bars) ShowProgress(views, count);
  for (int i = 0; i < count; ++i) {
    int status = 0;
    if (children[i] < 0 || waitpid(children[i], &status, 0) != children[i] || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
      failed = 1;
  }
  return failed ? 1 : 0;
}
