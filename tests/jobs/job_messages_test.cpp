// What the printer says, shown after a job on the real program: with a
// scripted port that hears the printer's messages, for the rule of when the
// box shows, what it holds, and that it comes once the port is closed.
#include <gtest/gtest.h>

#include <algorithm>

#include "base/ids.h"
#include "base/state.h"
#include "platform/platform.h"
#include "support/program/jobs_fixture.h"

using namespace pagelark::test;

namespace {

using platform::HeadlessFrontEnd;

const char kProfile[] = "[devices]\r\nPostScript Printer=PSCRIPT,LPT1:\r\n";

// The message box on top of the main window: its caption and its text.
struct BOXVIEW {
  std::string caption, text;
  bool operator==(const BOXVIEW &) const = default;
};

BOXVIEW ViewBox() {
  HWND box = TopBox();
  for (const platform::WindowView &window : platform::SnapshotDesktop().windows) {
    if (window.hwnd == box && window.messageBox && window.controls.size() == 3) {
      return {window.caption, window.controls[1].text};
    }
  }
  return {};
}

std::string StatusMessage(int page) {
  return "%%[ status: printing page " + std::to_string(page) + " ]%%";
}

std::string StatusMessages(int from, int to) {
  std::string says;
  for (int i = from; i <= to; ++i) says += StatusMessage(i) + "\r\n";
  return says;
}

std::string StatusLines(int from, int to) {
  std::string lines;
  for (int i = from; i <= to; ++i) lines += (i > from ? "\n" : "") + StatusMessage(i);
  return lines;
}

struct SAYS {
  const char *name;
  UINT command;  // a built-in job, or IDOK for the download of one font
  std::string printerSays;
  std::string box;            // the box's text; empty: no box
  std::string outcome;        // the status line's outcome once the job is done
  bool takesNothing = false;  // the test write fails: "not receiving" comes first
};

const std::string kPrinter = "PostScript Printer on LPT1:";

const SAYS kSays[] = {
    {"wrong password on a download", IDOK,
     "%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\r\n"
     "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%\r\n",
     "%%[ Error: invalidaccess; OffendingCommand: exitserver ]%%\n"
     "%%[ Flushing: rest of job (to end-of-file) will be ignored ]%%",
     "0 of 1 files sent to " + kPrinter + "; " + kFonts[0].fileName +
         ": %%[ Error: invalidaccess; OffendingCommand: exitserver ]%%"},
    {"printer error on a built-in job", IDM_INITPRINTER,
     "%%[ status: idle ]%%\x04%%[ PrinterError: out of paper ]%%",
     "%%[ status: idle ]%%\n%%[ PrinterError: out of paper ]%%",
     "Initialization not sent to " + kPrinter + ": %%[ PrinterError: out of paper ]%%"},
    {"status alone shows nothing", IDM_PSHEADER, StatusMessages(1, 3), "",
     "PS header sent to " + kPrinter},
    {"text that is no message shows nothing", IDOK, "Error: undefined\r\nPrinterError: jam\r\n", "",
     "1 font sent to " + kPrinter},
    {"a long report shows its newest dozen", IDM_PSHEADER,
     "%%[ Error: VMerror; OffendingCommand: def ]%%" + StatusMessages(1, 20), StatusLines(9, 20),
     "PS header not sent to " + kPrinter + ": %%[ Error: VMerror; OffendingCommand: def ]%%"},
    {"why a download's printer takes nothing", IDOK, "%%[ PrinterError: out of paper ]%%",
     "%%[ PrinterError: out of paper ]%%", "", true},
    {"why a built-in job's printer takes nothing", IDM_FONTLIST, "%%[ PrinterError: door open ]%%",
     "%%[ PrinterError: door open ]%%", "", true},
};

TEST(PrinterMessagesTest, AnErrorTheJobHeardIsShownByPrinterOnceThePortIsClosed) {
  for (const SAYS &c : kSays) {
    InChild([&c] {
      SCOPED_TRACE(c.name);
      EnterFontDirectory(1);
      auto script = InstallScript();
      script->printerSays = c.printerSays;
      if (c.takesNothing) script->writeResults = {0};
      HeadlessFrontEnd fe(100, 40);
      fe.Then([&] {
        if (c.command != IDOK) {
          PostMessage(MainWindow(), WM_COMMAND, c.command, 0);
        } else {
          SelectFirst(1);
          fe.Key(VK_RETURN);
        }
      });
      // Enter pressed on the icon while the download runs restores it and
      // answers no box that was not yet on the screen.
      if (c.command == IDOK && !c.takesNothing) {
        fe.WhenBusy([&] {
          fe.Key(VK_RETURN);
          return true;
        });
      }
      if (c.takesNothing) {
        fe.Then([&] {
          EXPECT_EQ(ViewBox(), (BOXVIEW{"Pagelark", "Printer is not receiving characters"}));
          fe.Key(VK_RETURN);
        });
      }
      if (!c.box.empty()) {
        fe.Then([&] {
          EXPECT_EQ(ViewBox(), (BOXVIEW{"PostScript Printer on LPT1:", c.box}));
          EXPECT_EQ(script->Count(CommCallKind::Close), 1);
          EXPECT_TRUE(AppState.jobRunning);  // the box is the job's last step
          // Behind it the window, or its icon, shows no finished job.
          EXPECT_EQ(platform::SnapshotDesktop().progress.total, 0u);
          EXPECT_EQ(Caption(MainWindow()), "Pagelark");
          // The Enter pressed during the download restored the icon; a
          // built-in job leaves the window as it was.
          EXPECT_EQ(IsIconic(MainWindow()) != 0, c.command == IDOK && c.takesNothing);
          fe.Key(VK_RETURN);
        });
      }
      // A download's file that the printer refused is named with the error
      // as its reason, in a box of its own once the job has ended.
      if (c.command == IDOK && !c.box.empty() && !c.takesNothing) {
        fe.Then([&] {
          BOXVIEW box = ViewBox();
          EXPECT_EQ(box.caption, "Pagelark");
          // The box wraps the error at a blank: it is there whole.
          std::replace(box.text.begin(), box.text.end(), '\n', ' ');
          EXPECT_EQ(box.text, std::string("1 of 1 files were not sent: ") + kFonts[0].fileName +
                                  ": " + c.box.substr(0, c.box.find('\n')));
          EXPECT_FALSE(AppState.jobRunning);
          // The outcome stays until the user goes on.
          if (c.command != IDOK || c.box.empty()) {
            EXPECT_EQ(platform::SnapshotDesktop().progress.text, c.outcome);
          }
          fe.Key(VK_RETURN);
        });
      }
      fe.Then([&] {
        EXPECT_EQ(TopBox(), 0);
        EXPECT_EQ(script->Count(CommCallKind::Close), 1);
        EXPECT_EQ(ItemText(IDC_STATUS), "Run Minimized");
        if (c.takesNothing) {
          EXPECT_EQ(script->Written(), "\x04");  // the test alone
        }
        // The outcome stays until the user goes on.
        if (c.command != IDOK || c.box.empty()) {
          EXPECT_EQ(platform::SnapshotDesktop().progress.text, c.outcome);
        }
        PostQuitMessage(0);
      });
      EXPECT_EQ(RunProgram(fe, kProfile), 0);
    });
  }
}

}  // namespace
