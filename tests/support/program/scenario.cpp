// Running the real program in a child process, and looking at its window.
#include "support/program/scenario.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/program.h"
#include "base/ids.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "support/eventually.h"
#include "support/temp_dir.h"

extern char **environ;

namespace pagelark::test {

// The body runs in a fork of the test process, so changes it makes to globals, the environment or
// the working directory end with the child. Only the exit status comes back: values the body
// stores in captured variables do not reach the parent.
void InChild(const std::function<void()> &body, int timeLimitSeconds) {
  // Text still buffered at the fork would be copied into the child and could be printed twice.
  fflush(stdout);
  fflush(stderr);
  const testing::TestResult *result =
      testing::UnitTest::GetInstance()->current_test_info()->result();
  int partsBefore = result->total_part_count();
  // The child ends without running destructors: what it makes in the temp
  // directory goes below this one, which the parent removes.
  pagelark::test::TempDir childTemp;
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // SIGALRM ends the child unless it is handled, so a body that hangs is reported below as ended
    // by a signal. A limit of 0 would set no alarm.
    alarm((unsigned)timeLimitSeconds);
    // TMPDIR is set first so that the directory made for the next variable already falls below
    // childTemp.
    setenv("TMPDIR", childTemp.Path().c_str(), 1);
    // A private one-copy channel: copies run by parallel tests stay apart.
    setenv("XDG_RUNTIME_DIR", MakeTempDir().c_str(), 1);
    // A failed ASSERT in the body only returns from the body; the failure is picked up by the
    // count below. With 2 parts before the fork and 3 now, only the part at index 2 is looked at.
    body();
    fflush(stdout);
    // Failures the parent had recorded before the fork are not this run's.
    bool failed = false;
    for (int i = partsBefore; i < result->total_part_count(); ++i)
      failed = failed || result->GetTestPartResult(i).failed();
    // _exit does not flush stdio, hence the flush above. It also skips the destructor of the
    // child's copy of childTemp, so the parent remains the one to remove the directory.
    _exit(failed ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  if (WIFSIGNALED(status))
    ADD_FAILURE() << "the run ended by signal " << WTERMSIG(status);
  else
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the run recorded failures (see above)";
}

// copy_file throws when the font is not installed or dir is missing, so the error does not pass
// unnoticed.
void CopyFont(const std::string &fontFile, const std::string &dir, const std::string &newName) {
  std::filesystem::copy_file("/usr/share/fonts/X11/Type1/" + fontFile, dir + "/" + newName,
                             std::filesystem::copy_options::overwrite_existing);
}

// The call returns only when the program has ended, so the steps that drive it and finally quit it
// must be queued on fe beforehand.
int RunProgram(platform::HeadlessFrontEnd &fe, const std::string &profileText) {
  platform::UseProfileText(profileText);
  platform::SetMemoryChecking(true);
  // The window's own questions of a printer run the built program, which
  // takes the same profile from the environment, as a start without a
  // profile file would.
  TempDir profileDir;
  std::string profileFile = profileDir.Path() + "/win.ini";
  WriteFile(profileFile, profileText);
  setenv("PAGELARK_PROFILE", profileFile.c_str(), 1);
  platform::SetModuleFileName(std::string(PAGELARK_BINARY_DIR) + "/app/pagelark");
  int exitCode = RunPagelark(&fe);
  // The file goes away with profileDir on return, so a process started later must not inherit its
  // path.
  unsetenv("PAGELARK_PROFILE");
  return exitCode;
}

void ThenWhen(platform::HeadlessFrontEnd &fe, const std::function<bool()> &condition,
              const std::function<void()> &then, int timeoutMs) {
  // The time runs from this call, not from the step's first turn, so whatever the steps queued
  // earlier take is part of timeoutMs.
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The step queues itself again until the condition holds; it lives as
  // long as the front end that runs it.
  static std::vector<std::unique_ptr<std::function<void()>>> steps;
  steps.push_back(std::make_unique<std::function<void()>>());
  // The step refers to itself through this pointer. Each function is allocated on its own and kept
  // in the static vector, so the address holds when the vector grows and after ThenWhen returns.
  std::function<void()> *step = steps.back().get();
  *step = [&fe, condition, then, end, step] {
    // The condition is tried before the clock, so a state that is there at the last look still
    // passes even when the time is over.
    if (condition()) return then();
    if (std::chrono::steady_clock::now() > end) {
      ADD_FAILURE() << "the awaited state did not come";
      // Quitting ends the message loop, so the run finishes with a recorded failure instead of
      // waiting for steps that never get their turn.
      PostQuitMessage(98);
      return;
    }
    platform::WaitForEvents(20);
    fe.Then(*step);
  };
  fe.Then(*step);
}

// The argument pointers borrow from binary and args, which is enough because the child has its own
// copy once posix_spawn returns. Its stdout and stderr are those of the test. The caller has to
// reap the process, for instance with ServeUntilExit.
pid_t SpawnPagelark(const std::vector<std::string> &args) {
  std::string binary = std::string(PAGELARK_BINARY_DIR) + "/app/pagelark";
  std::vector<char *> argv{(char *)binary.c_str()};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, binary.c_str(), &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int ServeUntilExit(pid_t pid) {
  int status = 0;
  // Between the looks at the child, the pause goes through WaitForEvents, so this process keeps
  // handling platform events while the child runs.
  if (pagelark::test::Eventually([&] { return waitpid(pid, &status, WNOHANG) == pid; }, 20000,
                                 [](int ms) { platform::WaitForEvents(ms); })) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Reached only when the 20000 ms are over with the child still unreaped. The wait after the kill
  // keeps it from staying behind as a zombie; the -1 is the same as for a child ended by a signal.
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

HWND MainWindow() {
  return FindWindow("Pagelark", NULL);
}

// Returns a copy taken at this moment, so later changes to the window need a new call. Without a
// match the view is a default one.
platform::WindowView MainWindowView() {
  HWND main = MainWindow();
  for (const platform::WindowView &w : platform::SnapshotDesktop().windows)
    if (w.hwnd == main) return w;
  return platform::WindowView{};
}

std::string ItemText(int id) {
  char text[256];
  GetDlgItemText(MainWindow(), id, text, sizeof(text));
  return text;
}

std::string Caption(HWND hwnd) {
  char text[256];
  GetWindowText(hwnd, text, sizeof(text));
  return text;
}

int FocusId() {
  HWND focus = GetFocus();
  return focus ? GetDlgCtrlID(focus) : 0;
}

// For a popup, GetMenuState also returns the popup flag and the item count; the mask drops them,
// so 0 means that the item can be chosen.
UINT BarFlags(int position) {
  return GetMenuState(GetMenu(MainWindow()), position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED);
}

// FALSE asks for the window's current system menu; TRUE would reset it to the default and lose the
// state being read.
UINT SysCloseFlags() {
  return GetMenuState(GetSystemMenu(MainWindow(), FALSE), SYSMENUPOS_CLOSE, MF_BYPOSITION) &
         (MF_GRAYED | MF_DISABLED);
}

static bool ItemEnabled(int id) {
  return IsWindowEnabled(GetDlgItem(MainWindow(), id)) != 0;
}

// The values are matched to the fields of LOCKVIEW by position, so a new field needs its value at
// the same place here, and an entry in Describe to show up in failure messages.
LOCKVIEW ViewLocks() {
  return LOCKVIEW{BarFlags(MENUPOS_PRINTERS),
                  BarFlags(MENUPOS_SPECIAL),
                  BarFlags(MENUPOS_ABOUT),
                  SysCloseFlags(),
                  ItemEnabled(IDOK),
                  ItemEnabled(IDCANCEL),
                  ItemEnabled(IDC_FONTLIST),
                  ItemEnabled(IDC_DIRLIST),
                  FocusId()};
}

std::string Describe(const LOCKVIEW &v) {
  std::ostringstream out;
  out << "printers=" << v.printers << " special=" << v.special << " about=" << v.about
      << " sysClose=" << v.sysClose << " ok=" << v.ok << " cancel=" << v.cancel
      << " fontList=" << v.fontList << " dirList=" << v.dirList << " focus=" << v.focus;
  return out.str();
}

// GoogleTest finds this by argument type and uses it to print a LOCKVIEW when a comparison fails.
void PrintTo(const LOCKVIEW &view, std::ostream *out) {
  *out << Describe(view);
}

std::string EntryName(int index) {
  HWND hwnd = MainWindow();
  LRESULT length = SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXTLEN, (WPARAM)index, 0);
  if (length < 0) return "";
  std::string text((size_t)length + 1, '\0');
  SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETTEXT, (WPARAM)index, (LPARAM)text.data());
  text.resize((size_t)length);
  return text;
}

std::vector<std::string> SelectedEntries() {
  std::vector<std::string> selected;
  HWND hwnd = MainWindow();
  int count = (int)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    // LB_GETSEL gives a positive value for a selected entry, 0 for an unselected one and a
    // negative one on error, so an error counts as not selected.
    if (SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETSEL, (WPARAM)i, 0) > 0)
      selected.push_back(EntryName(i));
  }
  return selected;
}

// Replaces the whole selection. Entries with equal text are all selected, and a text that is not
// in the list is passed over without a failure, so a test may want to check SelectedEntries
// afterwards.
void SelectEntries(const std::vector<std::string> &texts) {
  HWND hwnd = MainWindow();
  int count = (int)SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_GETCOUNT, 0, 0);
  for (int i = 0; i < count; ++i) {
    std::string text = EntryName(i);
    bool wanted = false;
    for (const std::string &t : texts) wanted = wanted || t == text;
    // LB_SETSEL takes the flag in wParam and the index in lParam, the other way round from the
    // messages above that carry the index in wParam.
    SendDlgItemMessage(hwnd, IDC_FONTLIST, LB_SETSEL, wanted ? 1 : 0, i);
  }
}

// Searches the snapshot from its end and takes the first window owned directly by the main window,
// so a box owned by another box is not found. The result is 0 when there is none.
HWND TopBox() {
  platform::DesktopView view = platform::SnapshotDesktop();
  HWND main = MainWindow();
  for (auto it = view.windows.rbegin(); it != view.windows.rend(); ++it) {
    if (it->hwnd != main && it->owner == main) return it->hwnd;
  }
  return 0;
}

}  // namespace pagelark::test
