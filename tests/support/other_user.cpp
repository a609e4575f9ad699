#include "other_user.h"

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pagelark::test {
namespace {

constexpr const char *kOtherUser = "nobody";

}  // namespace

std::string WhyNoOtherUser() {
  if (geteuid() != 0) return "needs root, to act as another user";
  if (!getpwnam(kOtherUser)) return std::string("there is no user ") + kOtherUser;
  if (access("/usr/sbin/runuser", X_OK) != 0 && access("/sbin/runuser", X_OK) != 0)
    return "needs runuser";
  return "";
}

uid_t OtherUserId() {
  const passwd *entry = getpwnam(kOtherUser);
  return entry ? entry->pw_uid : static_cast<uid_t>(-1);
}

pid_t StartAsOtherUser(const std::vector<std::string> &command) {
  std::vector<std::string> words{"runuser", "-u", kOtherUser, "--"};
  words.insert(words.end(), command.begin(), command.end());
  std::vector<char *> argv;
  for (std::string &word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

int RunAsOtherUser(const std::vector<std::string> &command) {
  pid_t pid = StartAsOtherUser(command);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void StopOtherUser(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace pagelark::test
