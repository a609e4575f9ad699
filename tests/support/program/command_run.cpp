// Running the real pagelark command in a child process.
#include "support/program/command_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/eventually.h"

extern char **environ;

namespace pagelark::test {

// The initialiser of words copies binary, which works because binary is declared first in the
// struct and so is built first. With args {"a", "b"} the words become binary, --profile, the path
// of command.ini, a, b.
PagelarkCommand::PagelarkCommand(const TempDir &dir, const std::string &profile,
                                 const std::vector<std::string> &args)
    : binary(std::string(PAGELARK_BINARY_DIR) + "/app/pagelark"),
      words{binary, "--profile", dir.Write("command.ini", profile)} {
  words.insert(words.end(), args.begin(), args.end());
}

// The array borrows the characters of words and ends with the null pointer that exec requires.
// Adding, removing or lengthening a word afterwards can leave its pointers dangling.
std::vector<char *> PagelarkCommand::Argv() {
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  return argv;
}

pid_t ChildWithOpenFile(pid_t parent, const std::string &path) {
  namespace fs = std::filesystem;
  std::error_code error;
  for (const fs::directory_entry &process : fs::directory_iterator("/proc", error)) {
    // The parent's pid is the second field after the name in parentheses.
    std::ifstream stat(process.path() / "stat");
    std::string line;
    // An entry of /proc that is not a process has no stat file below it and is passed over here.
    // The search is for the last parenthesis because a process name may hold one itself: "12 (a)
    // b) S 7" leaves " S 7", so state is S and ppid is 7.
    if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) continue;
    std::istringstream fields(line.substr(line.rfind(')') + 1));
    std::string state;
    pid_t ppid = 0;
    if (!(fields >> state >> ppid) || ppid != parent) continue;
    for (const fs::directory_entry &fd : fs::directory_iterator(process.path() / "fd", error)) {
      // The link's target is compared as text, so path must be the absolute name the kernel
      // reports; a symbolic link to the same file would not match.
      if (fs::read_symlink(fd.path(), error) == path) return std::stoi(process.path().filename());
    }
  }
  return -1;
}

CommandRun RunCommand(const TempDir &dir, const std::string &profile,
                      const std::vector<std::string> &args,
                      const std::function<void(pid_t)> &whileRunning, const std::string &input) {
  std::string inputPath = input.empty() ? "/dev/null" : dir.Write("stdin.txt", input);
  std::string outputPath = dir.Path() + "/output.txt";
  std::string errorsPath = dir.Path() + "/errors.txt";
  PagelarkCommand command(dir, profile, args);
  std::vector<char *> argv = command.Argv();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errorsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // File actions run in the order they were added, so the three files are opened before the child
  // changes its directory.
  posix_spawn_file_actions_addchdir_np(&actions, dir.Path().c_str());
  pid_t pid = -1;
  CommandRun run;
  // posix_spawn returns an error number instead of setting errno. After a failure pid is
  // unspecified, so it is put back to -1, and the caller gets exit code -1 with empty texts.
  if (posix_spawn(&pid, command.binary.c_str(), &actions, nullptr, argv.data(), environ) != 0)
    pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  if (pid < 0) return run;
  if (whileRunning) whileRunning(pid);
  // The 120000 ms start only after whileRunning has returned. A child that ends earlier stays
  // unreaped until this wait, so its pid cannot pass to another process while whileRunning uses
  // it.
  Eventually(
      [&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) != pid) return false;
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
      },
      120000);
  if (run.exitCode == -1) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  run.output = ReadFile(outputPath);
  run.errors = ReadFile(errorsPath);
  return run;
}

}  // namespace pagelark::test
