/*
 * Runs commands under another account by forking and executing runuser. RunAsOtherUser waits for
 * the exit status, while OtherUserCommand keeps the write end of a pipe that the command reads,
 * and closes it to let the command end.
 */
#include "support/other_user.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagelark::test {
namespace {

constexpr const char *kOtherUser = "nobody";

// Runs the command as the other user with input on its standard input
// (when not -1); its process id.
pid_t Start(const std::vector<std::string> &command, int input) {
  std::vector<std::string> words{"runuser", "-u", kOtherUser, "--"};
  words.insert(words.end(), command.begin(), command.end());
  // These pointers lead into words, which must stay unchanged until the exec.
  std::vector<char *> argv;
  argv.reserve(words.size() + 1);
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The copy made by dup2 stays open across the exec, while both original pipe ends close there.
    if (input >= 0) dup2(input, STDIN_FILENO);
    execvp(argv[0], argv.data());
    // A failed exec shows up as exit status 127, not as -1.
    _exit(127);
  }
  return pid;
}

}  // namespace

std::string WhyNoOtherUser() {
  if (geteuid() != 0) return "needs root, to act as another user";
  if (!getpwnam(kOtherUser)) return std::string("there is no user ") + kOtherUser;
  if (access("/usr/sbin/runuser", X_OK) != 0 && access("/sbin/runuser", X_OK) != 0)
    return "needs runuser";
  return "";
}

int RunAsOtherUser(const std::vector<std::string> &command) {
  pid_t pid = Start(command, -1);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

OtherUserCommand::OtherUserCommand(const std::vector<std::string> &command) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  pid_ = Start(command, ends[0]);
  close(ends[0]);
  input_ = ends[1];
}

void OtherUserCommand::Stop() {
  // Closing comes before waiting: a command reading to the end of its input would otherwise never
  // finish. The -1 values make a second call, such as the destructor's, do nothing.
  if (input_ >= 0) close(input_);
  input_ = -1;
  if (pid_ > 0) waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace pagelark::test
