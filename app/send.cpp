// pagelark --send: the files go to each printer with no window, every
// printer in a process of its own on its own port. Here: the run's start,
// and the printer's process, which sends and tells the parent on a pipe
// what happens.
#include "send.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/ids.h"
#include "base/state.h"
#include "browser/browser.h"
#include "jobs/jobs.h"
#include "platform/comm.h"
#include "platform/desktop.h"
#include "platform/loop.h"
#include "transmit/transmit.h"

// The pipe to the parent, and what the process knows of the job.
static int notePipe = -1;
static const char *const *sendPaths;
static char sendPortName[PORTNAME_SIZE];
static int currentFile = -1;
static long long currentDone;
// The printer's messages already given to a file.
static std::string messagesSeen;
// Notes of an attempt that may be tried again are held until its first
// file begins: until then it may not reach the printer.
static BOOL holdNotes;
static std::string heldNotes;
// A file that has ended waits for its messages until the next one begins
// or the job closes.
struct ENDEDFILE {
  int index;  // -1: none waits
  BOOL font;
  long long bytes;
  std::string reason;
  std::string job;  // the print server's name of its job
  std::string messages;
};
static ENDEDFILE endedFile = {-1, FALSE, 0, "", "", ""};
// The files sent, with their messages: only the job's close says whether
// the printer took them, so their lines wait for it.
static std::vector<ENDEDFILE> sentFiles;
// Which files of an attempt that did not reach the printer are fonts.
static std::vector<char> unreachedFonts;
static volatile sig_atomic_t interrupted;
// The job has dealt with its last file and closed.
static BOOL jobClosed;
// How many files the job has told the end of.
static int filesTold;

// Appends text as one field: tabs become blanks, line ends SENDFIELD_LINES.
static void AppendField(std::string *line, const char *text) {
  line->push_back('\t');
  for (const char *c = text; *c; ++c) {
    if (*c == '\t')
      line->push_back(' ');
    else if (*c == '\n')
      line->push_back(SENDFIELD_LINES);
    else
      line->push_back(*c);
  }
}

// Writes one event line to the parent, cut to what the parent reads whole.
static void WriteToParent(std::string line) {
  if (line.size() > SENDLINE_SIZE - 2) line.resize(SENDLINE_SIZE - 2);
  line.push_back('\n');
  for (size_t at = 0; at < line.size();) {
    ssize_t n = write(notePipe, line.data() + at, line.size() - at);
    if (n <= 0) return;
    at += (size_t)n;
  }
}

static void WriteSentFiles(void);

static void NoteSend(LPCSTR text) {
  // Once the job has closed, what it says comes after the files' lines.
  if (jobClosed) WriteSentFiles();
  if (holdNotes) {
    if (!heldNotes.empty()) heldNotes += '\n';
    heldNotes += text;
    return;
  }
  std::string line = "N";
  AppendField(&line, text);
  WriteToParent(line);
}

// The messages the printer sent since the last file took its share.
static std::string NewMessages(void) {
  char text[4097];
  int length = GetCommMessages(sendPortName, text, sizeof text);
  std::string all = length > 0 ? std::string(text, length) : "";
  std::string fresh = all.rfind(messagesSeen, 0) == 0 ? all.substr(messagesSeen.size()) : all;
  messagesSeen = all;
  while (!fresh.empty() && fresh.back() == '\n') fresh.pop_back();
  return fresh;
}

// The font field is the kind of font (a FONT_ value; -1 for a font file
// that cannot be read), 0 for a file.
std::string FileEndLine(const char *path, int index, BOOL font, long long bytes, const char *reason,
                        const char *job, const char *messages) {
  char name[FONTNAME_SIZE] = "";
  LONG faces = 0;
  int kind = font ? ReadFontEntry(path, 0, name, &faces) : 0;
  if (font && kind == 0) kind = -1;
  std::string line =
      "R\t" + std::to_string(index) + "\t" + std::to_string(kind) + "\t" + std::to_string(bytes);
  AppendField(&line, reason);
  AppendField(&line, name);
  AppendField(&line, job);
  AppendField(&line, messages);
  return line;
}

static void WriteFileLine(const ENDEDFILE &file) {
  WriteToParent(FileEndLine(sendPaths[file.index], file.index, file.font, file.bytes,
                            file.reason.c_str(), file.job.c_str(), file.messages.c_str()));
}

// Sends the lines of the files sent, once the job has closed.
static void WriteSentFiles(void) {
  for (const ENDEDFILE &file : sentFiles) WriteFileLine(file);
  sentFiles.clear();
}

// Gives the file that ended last its messages and sends its line: a file
// the printer answered with an error failed, the error its reason. The
// line of a file sent waits for the job's close.
static void FlushEndedFile(void) {
  if (endedFile.index < 0) return;
  std::string messages = NewMessages();
  std::string &reason = endedFile.reason;
  if (reason.empty() && HoldsPrinterError(messages.c_str()) > 0) {
    for (size_t at = 0; at < messages.size();) {
      size_t end = messages.find('\n', at);
      std::string line = messages.substr(at, end == std::string::npos ? end : end - at);
      if (HoldsPrinterError(line.c_str()) > 0) {
        reason = line;
        break;
      }
      at = end == std::string::npos ? messages.size() : end + 1;
    }
  }
  endedFile.messages = messages;
  if (reason.empty())
    sentFiles.push_back(endedFile);
  else
    WriteFileLine(endedFile);
  endedFile.index = -1;
}

static void ProgressOfSend(int done, int total, LPCSTR next) {
  (void)total;
  if (interrupted) AppState.cancelRequested = 1;
  // The last file's messages are in once the job has closed.
  if (!next) {
    FlushEndedFile();
    jobClosed = TRUE;
    return;
  }
  FlushEndedFile();
  if (holdNotes) {
    holdNotes = FALSE;
    if (!heldNotes.empty()) NoteSend(heldNotes.c_str());
    heldNotes.clear();
  }
  currentFile = done;
  currentDone = 0;
  WriteToParent("F\t" + std::to_string(done));
}

static void FileDone(int index, BOOL font, LPCSTR reason, LPCSTR job) {
  // Before its first file the job has not reached the printer: the files
  // are told once no attempt is left.
  if (holdNotes) {
    if ((int)unreachedFonts.size() <= index) unreachedFonts.resize(index + 1);
    unreachedFonts[index] = (char)font;
    return;
  }
  // A file told again was lost at the close: one told sent takes the loss
  // as its reason, one told not sent keeps its own.
  if (index < filesTold) {
    for (ENDEDFILE &file : sentFiles) {
      if (file.index == index && reason) file.reason = reason;
    }
    return;
  }
  filesTold = index + 1;
  if (jobClosed) WriteSentFiles();
  FlushEndedFile();
  // A file given up part way counts what went; one refused sent nothing.
  long long bytes = index == currentFile ? currentDone : 0;
  if (!reason) {
    // A file sent whole counts all of its bytes, however the last step of
    // its progress was shown.
    OFSTRUCT info;
    HFILE file = OpenFile(sendPaths[index], &info, OF_READ);
    if (file != HFILE_ERROR) {
      bytes = (long long)MeasureFile(file);
      _lclose(file);
    }
  }
  endedFile = ENDEDFILE{index, font, bytes, reason ? reason : "", job ? job : "", ""};
  // The files the printer never got have no messages of their own.
  if (reason) FlushEndedFile();
}

// Hears the progress of the file being sent: the senders report it to the
// desktop, whose view this front end reads whenever the job pumps.
class ProgressWatch : public platform::FrontEnd {
 public:
  explicit ProgressWatch(platform::FrontEnd *inner) : inner_(inner) {}
  void Idle(bool mayBlock) override {
    inner_->Idle(mayBlock);
    if (interrupted) AppState.cancelRequested = 1;
    Report();
  }
  void Refresh() override {
    inner_->Refresh();
    Report();
  }
  void Beep() override {}

 private:
  void Report() {
    unsigned long generation = platform::DesktopGeneration();
    if (generation == seen_) return;
    seen_ = generation;
    platform::ProgressView progress = platform::SnapshotDesktop().progress;
    if (progress.total == 0 || currentFile < 0 || (long long)progress.done == currentDone) return;
    currentDone = progress.done;
    WriteToParent("P\t" + std::to_string(progress.done) + "\t" + std::to_string(progress.total));
  }
  platform::FrontEnd *inner_;
  unsigned long seen_ = 0;
};

// Ctrl+C, SIGTERM and a hangup end the job after the file being sent.
static void TakeInterrupt(int) {
  interrupted = 1;
}

// Ctrl+C, SIGTERM and a hangup while the platform waits: the job ends
// after the file being sent, except on a print server's queue, where the
// file's job is cancelled on the server at once.
static BOOL StopOnCtrl(DWORD ctrlType) {
  (void)ctrlType;
  interrupted = 1;
  AppState.cancelRequested = 1;
  InterruptJob();
  return TRUE;
}

// Sleeps ms milliseconds unless a signal comes first.
static void SleepFor(int ms) {
  platform::WaitForEvents(ms);
}

// Reaches the printer's target without a job, as a dry run checks it. 0,
// or SENDFILES_UNREACHED with the reason held.
static int ReachPrinter(void) {
  if (ProbeComm(sendPortName) < 0) {
    char reason[TEXTA_SIZE + 300];
    LoadString(AppState.hInstance, IDS_NOACCESS, reason, TEXTA_SIZE);
    int length = lstrlen(reason);
    reason[length++] = '\n';
    GetCommOpenError(reason + length, sizeof reason - length);
    NoteSend(reason);
    return SENDFILES_UNREACHED;
  }
  return 0;
}

// Sends the files, or reaches the printer for a dry run; the exit code.
static int ServeOwnPrinter(const SENDPRINTER *printer, const PROGRAMOPTIONS *options) {
  sendPaths = options->files;
  lstrcpy(sendPortName, printer->pair.port);
  struct sigaction action = {};
  action.sa_handler = TakeInterrupt;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, NULL);
  SetConsoleCtrlHandler(StopOnCtrl, TRUE);
  if (AllocWorkBuffers() < 0) {
    const char reason[] = "Not enough memory";
    NoteSend(reason);
    // The report still has a line for each file.
    for (int k = 0; k < options->fileCount && !options->dryRun; ++k)
      WriteFileLine(ENDEDFILE{k, IsFontFile(options->files[k]), 0, reason, "", ""});
    return 1;
  }
  ProgressWatch watch(platform::CurrentFrontEnd());
  platform::SetFrontEnd(&watch);
  int result = SENDFILES_UNREACHED;
  for (int attempt = 0;; ++attempt) {
    holdNotes = TRUE;
    heldNotes.clear();
    jobClosed = FALSE;
    filesTold = 0;
    result = options->dryRun
                 ? ReachPrinter()
                 : SendFiles(sendPortName, options->fileCount, (const LPCSTR *)options->files,
                             options->sample, NoteSend, ProgressOfSend, FileDone);
    holdNotes = FALSE;
    if (result != SENDFILES_UNREACHED || attempt >= options->retries || interrupted) break;
    // 1, 2, 4 ... seconds, at most 30.
    int delay = attempt < 5 ? 1000 << attempt : 30000;
    std::string line = "T\t" + std::to_string(delay);
    AppendField(&line, heldNotes.c_str());
    WriteToParent(line);
    SleepFor(delay);
  }
  if (result == SENDFILES_UNREACHED) {
    std::string line = "U";
    AppendField(&line, heldNotes.c_str());
    WriteToParent(line);
    for (int k = 0; k < options->fileCount && !options->dryRun; ++k) {
      std::string reason = heldNotes;
      for (size_t at; (at = reason.find('\n')) != std::string::npos;) reason.replace(at, 1, ": ");
      BOOL font = k < (int)unreachedFonts.size() && unreachedFonts[k];
      WriteFileLine(ENDEDFILE{k, font, 0, reason, "", ""});
    }
  } else if (!heldNotes.empty()) {
    NoteSend(heldNotes.c_str());
  }
  FlushEndedFile();
  WriteSentFiles();
  platform::SetFrontEnd(nullptr);
  FreeWorkBuffers();
  if (interrupted) return EXIT_INTERRUPTED;
  return result == 0 ? 0 : 1;
}

int SendToPrinter(const SENDPRINTER *printer, const PROGRAMOPTIONS *options, int fd) {
  notePipe = fd;
  int code = ServeOwnPrinter(printer, options);
  // Without this line the parent knows the process stopped before its end.
  WriteToParent("D");
  return code;
}

// Copies standard input into a new file of the temporary directory, whose
// name goes into path; -1 after saying why not.
static int SaveStandardInput(char *path, size_t size) {
  const char *dir = getenv("TMPDIR");
  snprintf(path, size, "%s/pagelark-stdin-XXXXXX", dir && dir[0] ? dir : "/tmp");
  int fd = mkstemp(path);
  if (fd < 0) {
    fprintf(stderr, "pagelark: cannot keep standard input in %s: %s\n", path, strerror(errno));
    return -1;
  }
  char chunk[8192];
  for (;;) {
    ssize_t got = read(0, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    if (got < 0 || write(fd, chunk, (size_t)got) != got) {
      fprintf(stderr, "pagelark: cannot read standard input: %s\n", strerror(errno));
      close(fd);
      unlink(path);
      return -1;
    }
  }
  close(fd);
  return 1;
}

// Keeps the files that can be read, saying of each other one why (a
// missing file, no permission, a directory); "-" becomes a copy of
// standard input in stdinCopy. Returns how many remain in paths.
static int ReadableFiles(const PROGRAMOPTIONS *options, char **paths, char *stdinCopy,
                         size_t size) {
  int kept = 0;
  for (int i = 0; i < options->fileCount; ++i) {
    char *path = options->files[i];
    if (strcmp(path, "-") == 0) {
      if (stdinCopy[0]) {
        fputs("pagelark: -: standard input can be sent only once\n", stderr);
        continue;
      }
      if (SaveStandardInput(stdinCopy, size) < 0) {
        stdinCopy[0] = '\0';
        continue;
      }
      paths[kept++] = stdinCopy;
      continue;
    }
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    int error = fd < 0 ? errno : fstat(fd, &info) != 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : 0;
    if (fd >= 0) close(fd);
    if (error == 0) {
      paths[kept++] = path;
      continue;
    }
    fputs("pagelark: ", stderr);
    PrintClean(path);
    fprintf(stderr, ": %s\n", strerror(error));
  }
  return kept;
}

int RunSend(const PROGRAMOPTIONS *options) {
  static SENDPRINTER printers[SEND_MAXPRINTERS];
  int count = 0;
  int started = StartWindowlessRun(options, printers, &count);
  if (started != 0) return started;
  // Only the files that can be read are sent; the others are said now. A
  // dry run reads none.
  char stdinCopy[4096] = "";
  std::vector<char *> paths((size_t)options->fileCount + 1, nullptr);
  PROGRAMOPTIONS readable = *options;
  if (!options->dryRun) {
    readable.files = paths.data();
    readable.fileCount = ReadableFiles(options, paths.data(), stdinCopy, sizeof stdinCopy);
  }
  int result = readable.fileCount < options->fileCount ? 1 : 0;
  if (readable.fileCount > 0 || options->dryRun) {
    // The bars count the bytes of the files, as the system has them now.
    std::vector<long long> sizes(readable.fileCount > 0 ? readable.fileCount : 1, 0);
    // A copy of standard input is named as the user named it.
    std::vector<const char *> names(readable.files, readable.files + readable.fileCount);
    for (const char *&name : names)
      if (name == stdinCopy) name = "-";
    SENDFILES files = {readable.fileCount, readable.files, names.data(), sizes.data(), 0,
                       readable.dryRun};
    for (int i = 0; i < readable.fileCount; ++i) {
      struct stat info;
      if (stat(readable.files[i], &info) == 0 && S_ISREG(info.st_mode)) sizes[i] = info.st_size;
      files.totalBytes += sizes[i];
    }
    int served = ServePrinters(&readable, printers, count, &files);
    if (served != 0) result = served;
  }
  if (stdinCopy[0]) unlink(stdinCopy);
  return result;
}
