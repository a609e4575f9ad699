// Profile watching with a real file, edited in place and replaced by
// rename.
#include <cstdio>

#include "platform/kernel.h"
#include "support/wm/wm_fixture.h"

namespace pagelark::test {
namespace {

// A profile file is changed twice while the main loop runs, and the hook collects the section name
// that each WM_WININICHANGE carries. Each Step makes one edit, and the Until after it holds the
// next edit back until the change has been reported.
class WatchTest : public WmTest {
 protected:
  std::vector<std::string> changes;
};

TEST_F(WatchTest, ChangedSectionsReachTheWindow) {
  std::string path = runtime.Write("win.ini", "[devices]\nA=PSCRIPT,LPT1:\n[windows]\nBeep=yes\n");
  std::string error;
  platform::ProfileSource source;
  source.explicitPath = path;
  ASSERT_TRUE(platform::UseProfile(source, &error)) << error;
  HWND main = MakeMain();
  hook = [&](HWND, UINT message, WPARAM, LPARAM lParam) {
    // A null lParam is logged as text, since a std::string must not be built from a null pointer.
    if (message == WM_WININICHANGE) changes.push_back(lParam ? (const char *)lParam : "(null)");
    return false;
  };
  fe.Step([&] { runtime.Write("win.ini", "[devices]\nA=PSCRIPT,LPT1:\n[windows]\nBeep=no\n"); });
  fe.Until([&] { return changes.size() == 1; });
  fe.Step([&] {
    // Beep stays as the first edit left it, so only devices differs.
    std::string replacement =
        runtime.Write("win.ini.new", "[devices]\nB=PSCRIPT,COM1:\n[windows]\nBeep=no\n");
    ASSERT_EQ(rename(replacement.c_str(), path.c_str()), 0);
  });
  fe.Until([&] { return changes.size() == 2; });
  fe.Step([] { PostQuitMessage(0); });
  EXPECT_EQ(RunLoop(main), 0);
  EXPECT_EQ(changes, (std::vector<std::string>{"windows", "devices"}));
  char value[32];
  GetProfileString("devices", "B", "", value, sizeof value);
  EXPECT_STREQ(value, "PSCRIPT,COM1:");
}

}  // namespace
}  // namespace pagelark::test
