// The jobs through the real terminal: the pagelark command under tmux on
// the virtual printer, driven by keys as a person would, and the font list
// asked for from another process with `pagelark --command 34`.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "support/printer/virtual_printer.h"
#include "support/program/jobs_fixture.h"
#include "support/tmux/tmux.h"

using namespace pagelark::test;

namespace {

const std::string kPagelark = std::string(PAGELARK_BINARY_DIR) + "/app/pagelark";

// Waits a bounded time for the text to show, on the screen or in the lines
// scrolled off it.
bool Shows(const pagelark::test::Tmux &terminal, const std::string &text) {
  return pagelark::test::Eventually(
      [&] { return terminal.CaptureAll().find(text) != std::string::npos; }, 30000);
}

TEST(TerminalJobTest, KeysDownloadAFontAndTheCommandPrintsTheFontList) {
  TempDir dir;
  std::string fonts = dir.Path() + "/fonts";
  std::string runtime = dir.Path() + "/run";
  ASSERT_EQ(mkdir(fonts.c_str(), 0700), 0);
  ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
  for (int i = 0; i < 2; ++i) CopyFont(kFonts[i].debianFile, fonts, kFonts[i].fileName);
  VirtualPrinter printer;
  std::string profile = WriteProfile(dir, "LPT1:", printer.Address());
  // The one-copy channel of this run only, for the program and the command.
  setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);

  pagelark::test::Tmux terminal;
  terminal.Start("cd " + Quoted(fonts) + " && " + Quoted(kPagelark) + " --profile " +
                     Quoted(profile) + "; echo pagelark-exit=$?",
                 "xterm-256color", 100, 32, {"XDG_RUNTIME_DIR=" + runtime});
  ASSERT_TRUE(Shows(terminal, "Fonts Selected:0")) << terminal.CaptureAll();
  terminal.Keys({"Tab"});
  terminal.Keys({"Tab"});  // the font list
  terminal.Keys({"Space"});
  ASSERT_TRUE(Shows(terminal, "Fonts Selected:1")) << terminal.CaptureAll();
  terminal.Keys({"Enter"});
  ASSERT_TRUE(printer.WaitForJobs(1)) << terminal.CaptureAll();
  EXPECT_TRUE(printer.Jobs()[0].bytes == ExpectedFontJob(fonts + "/" + kFonts[0].fileName));

  int status;
  std::string said = pagelark::test::RunProgram({kPagelark, "--command", "34"}, &status);
  EXPECT_EQ(status, 0) << said;
  EXPECT_EQ(said, "");
  ASSERT_TRUE(WaitForJobsBesideQuestions(printer, 2)) << terminal.CaptureAll();
  std::vector<pagelark::test::PrintedPage> pages = printer.Pages();
  ASSERT_EQ(pages.size(), 1u);
  bool listed = false;
  for (const auto &s : pages[0].strings) listed = listed || s.text == kFonts[0].fontName;
  EXPECT_TRUE(listed);

  terminal.Keys({"Escape"});
  EXPECT_TRUE(Shows(terminal, "pagelark-exit=0")) << terminal.CaptureAll();
  // With no copy running, the command says so and fails.
  said = pagelark::test::RunProgram({kPagelark, "--command", "34"}, &status);
  EXPECT_NE(status, 0);
  EXPECT_NE(said.find("no copy of Pagelark is running"), std::string::npos) << said;
}

}  // namespace
