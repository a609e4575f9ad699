// Message order, the quit message, re-entrancy through a modal box opened
// from a pump, the wait, and close signals.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

class QueueTest : public WmTest {};

std::vector<UINT> SeenMessages() {
  std::vector<UINT> out;
  out.reserve(seen.size());
  for (const Seen &s : seen) out.push_back(s.message);
  return out;
}

TEST_F(QueueTest, DialogOfAClassIsCreatedShownAndFocusedInOrder) {
  HWND main = MakeMain();
  ASSERT_NE(main, 0);
  EXPECT_EQ(SeenMessages(), (std::vector<UINT>{WM_CREATE, WM_INITDIALOG, WM_SHOWWINDOW}));
  EXPECT_EQ(GetFocus(), GetDlgItem(main, IDOK));  // the class's focus rule ran on activation
  EXPECT_EQ(GetMenuItemCount(GetMenu(main)), 2);
  // A window word takes two bytes, so the last one below DLGWINDOWEXTRA starts 2 before it.
  EXPECT_EQ(GetWindowWord(main, DLGWINDOWEXTRA - 2), 0);
  SetWindowWord(main, 4, 0xBEEF);
  EXPECT_EQ(GetWindowWord(main, 4), 0xBEEF);
  EXPECT_EQ(FindWindow("testmain", nullptr), main);
}

TEST_F(QueueTest, PostedMessagesKeepOrderAndQuitComesLast) {
  HWND main = MakeMain();
  seen.clear();
  PostMessage(main, WM_USER, 1, 0);
  PostMessage(main, WM_USER, 2, 0);
  PostQuitMessage(5);
  // Posted after the quit request but still delivered before it: the quit waits until the queue is
  // empty.
  PostMessage(main, WM_USER, 3, 0);
  EXPECT_EQ(RunLoop(main), 5);
  std::vector<WPARAM> order;
  order.reserve(seen.size());
  for (const Seen &s : seen) order.push_back(s.wParam);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));
}

TEST_F(QueueTest, PumpNeverSwallowsTheQuitMessage) {
  HWND main = MakeMain();
  PostQuitMessage(3);
  Pump(main);
  MSG msg;
  // GetMessage returns FALSE for WM_QUIT alone, so the pump has to leave the quit for the outer
  // loop to find.
  EXPECT_FALSE(GetMessage(&msg, 0, 0, 0));
  EXPECT_EQ(msg.wParam, 3);
}

BOOL EndOnCommand(HWND box, UINT message, WPARAM wParam, LPARAM) {
  if (message == WM_COMMAND && (wParam == IDOK || wParam == IDCANCEL)) {
    // Different results for OK and Cancel let the caller tell which one ended the box.
    EndDialog(box, wParam == IDOK ? 7 : 8);
    return TRUE;
  }
  return FALSE;
}

// A job pumps messages; a command that arrives through the pump opens a
// modal box, which holds the job inside its pump until the box ends.
TEST_F(QueueTest, ModalBoxOpenedFromAPumpHoldsTheJob) {
  HWND main = MakeMain();
  std::vector<std::string> log;
  int boxResult = 0;
  hook = [&](HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_USER) {  // the job
      for (int pass = 0; pass < 3; ++pass) {
        log.push_back("pump " + std::to_string(pass));
        Pump(hwnd);
      }
      log.push_back("job done");
      PostQuitMessage(0);
      return true;
    }
    if (message == WM_COMMAND && wParam == 38) {
      log.push_back("box open");
      boxResult = DialogBox(kInstance, "TestBox", hwnd, EndOnCommand);
      log.push_back("box closed");
      return true;
    }
    return false;
  };
  // Without this flag each idle call would post the command again and open another box.
  bool posted = false;
  fe.busy = [&] {
    if (!posted) {
      posted = true;
      PostMessage(main, WM_COMMAND, 38, 0);
    }
  };
  fe.Step([&] {
    log.push_back("box waits");
    EXPECT_FALSE(IsWindowEnabled(main));
    Key(VK_RETURN);
  });
  PostMessage(main, WM_USER, 0, 0);
  EXPECT_EQ(RunLoop(main), 0);
  // The box opens inside pass 0, so "pump 1" can come only after the box has closed and the first
  // Pump has returned.
  EXPECT_EQ(log, (std::vector<std::string>{"pump 0", "box open", "box waits", "box closed",
                                           "pump 1", "pump 2", "job done"}));
  EXPECT_EQ(boxResult, 7);
  EXPECT_TRUE(IsWindowEnabled(main));
}

TEST_F(QueueTest, PeekMessageIdlesBrieflyWithoutWaiting) {
  int idles = 0;
  fe.busy = [&] { idles++; };
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, 0, 0, 0, PM_REMOVE));
  EXPECT_EQ(idles, 1);
}

TEST_F(QueueTest, WaitRunsReadySourcesAndEndsOnWake) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  int calls = 0;
  platform::AddWaitSource(fds[0], [&] {
    char c;
    // Takes the byte out of the pipe; left there, it would keep the source ready.
    ASSERT_EQ(read(fds[0], &c, 1), 1);
    calls++;
  });
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_TRUE(platform::WaitForEvents(10000));
  EXPECT_EQ(calls, 1);
  platform::RemoveWaitSource(fds[0]);
  // This byte stays unread, so the pipe is ready and the zero wait can fail only because the
  // source is gone.
  ASSERT_EQ(write(fds[1], "x", 1), 1);
  EXPECT_FALSE(platform::WaitForEvents(0));  // removed: not watched any more
  EXPECT_EQ(calls, 1);
  std::thread waker([] { platform::WakeWaiter(); });
  // The wake may come before or during this wait, and both must end it.
  EXPECT_TRUE(platform::WaitForEvents(20000));
  waker.join();
  close(fds[0]);
  close(fds[1]);
}

TEST_F(QueueTest, CloseSignalBecomesWmClose) {
  HWND main = MakeMain();
  seen.clear();
  ASSERT_EQ(kill(getpid(), SIGTERM), 0);
  EXPECT_EQ(RunLoop(main), 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen[0].message, WM_CLOSE);
  EXPECT_FALSE(IsWindow(main));
}

}  // namespace
}  // namespace pagelark::test
