// One copy per user over a real socket: a second process finds the window,
// restores it and posts a command, which arrives only in the idle main
// loop; a socket left by a crashed copy is replaced; a directory others
// can enter is refused.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "support/wm/wm_fixture.h"

extern char **environ;

namespace pagelark::test {
namespace {

class OneCopyTest : public WmTest {
 protected:
  // Starts the second copy (onecopy_client.cpp), which posts command.
  pid_t StartClient(int command) {
    std::string exe = WM_ONECOPY_CLIENT;
    std::string arg = std::to_string(command);
    char *argv[] = {exe.data(), arg.data(), nullptr};
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    return pid;
  }
  // Serves the channel until the client ends; returns its exit code.
  void AwaitClient(pid_t pid, int *code) {
    fe.Until([pid, code] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return true;
    });
  }
  std::string SocketPath() const { return runtimeDir + "/wm-classes/testmain.sock"; }
};

TEST_F(OneCopyTest, SecondCopyRestoresAndPostsACommand) {
  HWND main = MakeMain();
  CloseWindow(main);
  int code = -1;
  pid_t pid = StartClient(34);
  AwaitClient(pid, &code);
  hook = [](HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && wParam == 34) PostQuitMessage(34);
    return false;
  };
  EXPECT_EQ(RunLoop(main), 34);
  if (code == -1) {  // the command came before the client had ended
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  EXPECT_EQ(code, 1 | 2 | 4 | 8 | 16);
  EXPECT_FALSE(IsIconic(main));
  EXPECT_EQ(Commands(), (std::vector<WPARAM>{34}));
}

BOOL EndOnEscape(HWND box, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && wParam == IDCANCEL) {
    EndDialog(box, 0);
    return TRUE;
  }
  return FALSE;
}

TEST_F(OneCopyTest, PeerCommandWaitsUntilTheModalBoxEnds) {
  HWND main = MakeMain();
  std::vector<std::string> log;
  int code = -1;
  hook = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_COMMAND) return false;
    if (wParam == 38) {
      log.push_back("box");
      DialogBox(kInstance, "TestBox", hwnd, EndOnEscape);
      log.push_back("box closed");
    } else if (wParam == 34) {
      log.push_back("34");
      PostQuitMessage(0);
    }
    return true;
  };
  fe.Step([&] {
    pid_t pid = StartClient(34);
    AwaitClient(pid, &code);
    fe.Step([&] {
      log.push_back("client done");
      Key(VK_ESCAPE, 0x1B);
    });
  });
  PostMessage(main, WM_COMMAND, 38, 0);
  EXPECT_EQ(RunLoop(main), 0);
  EXPECT_EQ(code & 16, 16);
  EXPECT_EQ(log, (std::vector<std::string>{"box", "client done", "box closed", "34"}));
}

TEST_F(OneCopyTest, StaleSocketIsReplaced) {
  ASSERT_EQ(mkdir((runtimeDir + "/wm-classes").c_str(), 0700), 0);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  strcpy(addr.sun_path, SocketPath().c_str());
  ASSERT_EQ(bind(fd, (sockaddr *)&addr, sizeof addr), 0);
  close(fd);  // a crashed copy: the file stays, nobody listens
  HWND main = MakeMain();
  int probe = socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_EQ(connect(probe, (sockaddr *)&addr, sizeof addr), 0);
  close(probe);
  DestroyWindow(main);
  struct stat st;
  EXPECT_NE(stat(SocketPath().c_str(), &st), 0);  // removed with its window
}

TEST_F(OneCopyTest, AProgramEndingWithItsWindowStillThereTakesItsSocketAway) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    struct stat st;
    bool announced = MakeMain() && stat(SocketPath().c_str(), &st) == 0;
    exit(announced ? 0 : 1);  // as the program ends after WM_QUIT
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat st;
  EXPECT_NE(stat(SocketPath().c_str(), &st), 0);
}

TEST_F(OneCopyTest, DirectoryOthersCanEnterIsRefused) {
  ASSERT_EQ(mkdir((runtimeDir + "/wm-classes").c_str(), 0755), 0);
  ASSERT_EQ(chmod((runtimeDir + "/wm-classes").c_str(), 0755), 0);
  MakeMain();
  struct stat st;
  EXPECT_NE(stat(SocketPath().c_str(), &st), 0);
}

TEST_F(OneCopyTest, NoOtherCopyFindsNothing) {
  EXPECT_EQ(FindWindow("TestMain", nullptr), 0);
}

}  // namespace
}  // namespace pagelark::test
