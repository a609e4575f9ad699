// Another user on this machine, for the tests of what the program does
// among other users: runs commands as "nobody" through runuser, which only
// root can do.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace pagelark::test {

// Why another user cannot be played here, or empty when it can.
std::string WhyNoOtherUser();
// Runs the command as the other user and waits: its exit status, -1 when
// it could not be run.
int RunAsOtherUser(const std::vector<std::string> &command);
// A command started as the other user, reading a pipe that the test holds:
// a command that reads its input to the end (cat) runs until Stop.
class OtherUserCommand {
 public:
  explicit OtherUserCommand(const std::vector<std::string> &command);
  ~OtherUserCommand() { Stop(); }
  OtherUserCommand(const OtherUserCommand &) = delete;
  OtherUserCommand &operator=(const OtherUserCommand &) = delete;
  // Ends its input and waits for it to end.
  void Stop();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
};

}  // namespace pagelark::test
