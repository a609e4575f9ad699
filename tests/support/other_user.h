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
uid_t OtherUserId();
// Runs the command as the other user and waits: its exit status, -1 when
// it could not be run.
int RunAsOtherUser(const std::vector<std::string> &command);
// Starts the command as the other user without waiting; its process id.
pid_t StartAsOtherUser(const std::vector<std::string> &command);
// Ends a command that StartAsOtherUser started.
void StopOtherUser(pid_t pid);

}  // namespace pagelark::test
