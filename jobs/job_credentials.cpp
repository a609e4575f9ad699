// Passwords for print servers that want one: from the URL (the driver
// tries that itself), the user's credentials file, or asked of the user:
// in the password box for a job of the window, else on the terminal.
// Never from the command line; a password is never shown.
//
// The credentials file, $XDG_CONFIG_HOME/pagelark/credentials (else
// ~/.config/pagelark/credentials), holds one server a line:
//
//   host[:port] user password
//
// (the port 631 when left out; the password is the rest of the line;
// blank lines and lines that begin with '#' are skipped). It must belong to
// the user and be readable by no one else, or it is not used.
//
// The fingerprints of ipps servers' certificates, trusted on first use, are
// kept in $XDG_STATE_HOME/pagelark/known-servers (else
// ~/.local/state/pagelark/known-servers).
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "base/boxes.h"
#include "base/clean_text.h"
#include "base/ids.h"
#include "job_frame.h"
#include "platform/comm.h"

// The longest line of the credentials file.
#define CREDENTIALS_LINE 1024
// How often a prompt asks again after a refused password.
#define PROMPT_TRIES 3

// Where the last password came from, so that a refused one from the file
// is not tried again.
static BOOL lastFromFile;
static int prompts;

static void CredentialsPath(char *path, size_t size) {
  const char *config = getenv("XDG_CONFIG_HOME");
  const char *home = getenv("HOME");
  if (config && config[0] == '/')
    snprintf(path, size, "%s/pagelark/credentials", config);
  else
    snprintf(path, size, "%s/.config/pagelark/credentials", home ? home : "");
}

// TRUE when server ("host:port") is what the file's field names.
static BOOL SameServer(const char *field, LPCSTR server) {
  if (strcmp(field, server) == 0) return TRUE;
  size_t length = strlen(field);
  return strncmp(field, server, length) == 0 && strcmp(server + length, ":631") == 0;
}

// Splits "server user password" in place; FALSE for a line that is none.
static BOOL SplitLine(char *line, char **server, char **user, char **password) {
  line[strcspn(line, "\r\n")] = '\0';
  *server = line + strspn(line, " \t");
  if (!**server || **server == '#') return FALSE;
  *user = *server + strcspn(*server, " \t");
  if (!**user) return FALSE;
  *(*user)++ = '\0';
  *user += strspn(*user, " \t");
  *password = *user + strcspn(*user, " \t");
  if (!**password) return FALSE;
  *(*password)++ = '\0';
  *password += strspn(*password, " \t");
  return **password != '\0';
}

// A line longer than CREDENTIALS_LINE is passed over whole: what is past
// the buffer is the rest of that line, not a line of its own.
static void SkipRestOfLine(FILE *file) {
  int c;
  do {
    c = getc(file);
  } while (c != EOF && c != '\n');
}

// Looks the server up in the credentials file: the line for the user asked
// for, else the first for the server (whose user is then taken). 1 found,
// 0 not there, -1 when the file may not be used (reported).
static int FindInFile(LPCSTR server, LPSTR user, int userSize, LPSTR password, int passwordSize) {
  char path[4096];
  CredentialsPath(path, sizeof path);
  int fd = open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return 0;
    char text[4200];
    snprintf(text, sizeof text, "The credentials file %s cannot be read: %s", path,
             strerror(errno));
    ReportToRunningJob(text);
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid() ||
      (info.st_mode & 077) != 0) {
    close(fd);
    char text[8400];
    snprintf(text, sizeof text,
             "The credentials file %s can be read by other users or is not yours: it is not "
             "used (chmod 600 %s)",
             path, path);
    ReportToRunningJob(text);
    return -1;
  }
  FILE *file = fdopen(fd, "r");
  if (!file) {
    close(fd);
    return -1;
  }
  char line[CREDENTIALS_LINE];
  int found = 0;
  while (found < 2 && fgets(line, sizeof line, file)) {
    char *field, *name, *secret;
    if (!strchr(line, '\n') && !feof(file)) {
      SkipRestOfLine(file);
      continue;
    }
    if (!SplitLine(line, &field, &name, &secret) || !SameServer(field, server)) continue;
    BOOL exact = strcmp(name, user) == 0;
    if (exact || found == 0) {
      snprintf(password, (size_t)passwordSize, "%s", secret);
      if (!exact) snprintf(user, (size_t)userSize, "%s", name);
      found = exact ? 2 : 1;
    }
  }
  explicit_bzero(line, sizeof line);
  fclose(file);
  return found > 0 ? 1 : 0;
}

// Asks on the terminal, without echo. FALSE when there is no terminal.
static BOOL PromptOnTerminal(LPCSTR server, LPCSTR user, LPSTR password, int passwordSize) {
  int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return FALSE;
  // The server's and the user's names may come from outside: no control
  // character reaches the terminal.
  std::string prompt = "Password for " + CleanText(user) + " on " + CleanText(server) + ": ";
  struct termios saved, quiet;
  BOOL restore = tcgetattr(tty, &saved) == 0;
  quiet = saved;
  quiet.c_lflag &= ~(tcflag_t)(ECHO | ECHONL);
  if (restore) tcsetattr(tty, TCSAFLUSH, &quiet);
  ssize_t ignored = write(tty, prompt.data(), prompt.size());
  int got = 0;
  char c;
  while (read(tty, &c, 1) == 1 && c != '\n' && c != '\r') {
    if (got < passwordSize - 1) password[got++] = c;
  }
  password[got] = '\0';
  if (restore) tcsetattr(tty, TCSAFLUSH, &saved);
  ignored = write(tty, "\n", 1);
  (void)ignored;
  close(tty);
  return got > 0;
}

// What the password box asks for, while it is open: the server, the user
// and the caller's buffer the password goes straight into.
struct PASSWORDREQUEST {
  LPCSTR server;
  LPCSTR user;
  LPSTR password;
  int size;
};
static PASSWORDREQUEST *request;

static BOOL PASSWORDDLGPROC(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG: {
      AppState.hBox = hDlg;
      char format[TEXTA_SIZE];
      char text[1024];
      LoadString(AppState.hInstance, IDS_PASSWORDFOR, format, sizeof format);
      wsprintf(text, format, request->server, request->user);
      SetDlgItemText(hDlg, IDC_PASSWORDUSER, text);
      SendDlgItemMessage(hDlg, IDC_PASSWORDEDIT, EM_LIMITTEXT, (WPARAM)(request->size - 1), 0);
      return TRUE;
    }
    case WM_COMMAND:
      if (wParam == IDOK) {
        GetDlgItemText(hDlg, IDC_PASSWORDEDIT, request->password, request->size);
        EndDialog(hDlg, 1);
        return TRUE;
      }
      return EndBoxOnOkOrCancel(hDlg, wParam);
  }
  return FALSE;
}

// Asks in the password box over the job's window. FALSE when the user
// cancels or gives none.
static BOOL AskInPasswordBox(HWND hwnd, LPCSTR server, LPCSTR user, LPSTR password,
                             int passwordSize) {
  PASSWORDREQUEST asked = {server, user, password, passwordSize};
  password[0] = '\0';
  request = &asked;
  int answer = RunBox(hwnd, "PasswordBox", PASSWORDDLGPROC);
  request = NULL;
  return answer == 1 && password[0] != '\0';
}

void UseKnownServersFile(void) {
  const char *state = getenv("XDG_STATE_HOME");
  const char *home = getenv("HOME");
  char path[4096];
  if (state && state[0] == '/')
    snprintf(path, sizeof path, "%s/pagelark/known-servers", state);
  else
    snprintf(path, sizeof path, "%s/.local/state/pagelark/known-servers", home ? home : "");
  SetCommKnownServers(path);
}

void UseTrustedCertificatesFile(void) {
  char path[4096];
  GetProfileString("Pagelark", "TrustedCertificates", "", path, sizeof path);
  SetCommTrustFile(path);
}

BOOL ProvideServerPassword(LPCSTR server, LPSTR user, int userSize, LPSTR password,
                           int passwordSize, BOOL refused) {
  if (!refused) {
    prompts = 0;
    lastFromFile = FALSE;
    int found = FindInFile(server, user, userSize, password, passwordSize);
    if (found < 0) return FALSE;
    if (found > 0) {
      lastFromFile = TRUE;
      return TRUE;
    }
  } else if (lastFromFile) {
    return FALSE;  // the file's password was refused: it is not asked again
  }
  if (prompts++ >= PROMPT_TRIES) return FALSE;
  HWND hwnd = RunningJobWindow();
  if (hwnd) return AskInPasswordBox(hwnd, server, user, password, passwordSize);
  return RunningJobIsWindowless() && PromptOnTerminal(server, user, password, passwordSize);
}
