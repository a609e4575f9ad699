// What the jobs tests share.
#include "support/program/jobs_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/ids.h"
#include "base/state.h"
#include "platform/platform.h"

namespace pagelark::test {

// The helpers take entries from the front: a count of 2 puts ROMAN.PFB and MONO.PFB in the
// directory and selects C059-Roman and NimbusMonoPS-Bold. A count above 4 would read past the
// array.
const FONTFILE kFonts[4] = {
    {"C059-Roman.pfb", "ROMAN.PFB", "C059-Roman"},
    {"NimbusMonoPS-Bold.pfb", "MONO.PFB", "NimbusMonoPS-Bold"},
    {"NimbusSans-Regular.pfb", "SANS.PFB", "NimbusSans-Regular"},
    {"URWBookman-Light.pfb", "BOOK.PFB", "URWBookman-Light"},
};

// chdir moves the whole process, so relative names used afterwards resolve in the new directory.
std::string EnterFontDirectory(int fontCount, FONTS fonts) {
  std::string dir = MakeTempDir();
  for (int i = 0; i < fontCount; ++i) {
    if (fonts == FONTS::Made) {
      WriteFile(dir + "/" + kFonts[i].fileName, pagelark::test::MadeFont(kFonts[i].fontName));
    } else {
      CopyFont(kFonts[i].debianFile, dir, kFonts[i].fileName);
    }
  }
  EXPECT_EQ(chdir(dir.c_str()), 0);
  return dir;
}

std::string ExpectedFontJob(const std::string &pfbPath, const std::string &password) {
  return pagelark::test::FontDownloadOf(pfbPath, pagelark::test::Exitserver(password));
}

// SelectEntries also clears what is not named, so a count of 0 leaves nothing selected.
void SelectFirst(int fonts) {
  std::vector<std::string> names;
  names.reserve(fonts);
  for (int i = 0; i < fonts; ++i) names.push_back(kFonts[i].fontName);
  SelectEntries(names);
}

std::shared_ptr<pagelark::test::CommScript> InstallScript() {
  auto script = std::make_shared<pagelark::test::CommScript>();
  pagelark::test::InstallScriptedPort("LPT1:", script);
  return script;
}

// The counter lives inside the function object and starts at 0 with each call. With reads at 2,
// the first two status reads report room and the third, where done is 3, reports the timeout.
void StallAfterStatusReads(pagelark::test::CommScript *script, int reads) {
  script->status = [reads, done = 0](const pagelark::test::CommScript &) mutable {
    return ++done > reads ? pagelark::test::CommStatus{CE_PTO, 512}
                          : pagelark::test::CommStatus{0, 0};
  };
}

// extra follows the [targets] section, so lines in it without a heading of their own would be read
// as targets.
std::string SerialProfile(const std::string &address, const std::string &extra) {
  return "[devices]\r\nPostScript Printer=PSCRIPT,COM1:\r\n[ports]\r\nCOM1:=115200,n,8,1,x\r\n"
         "[targets]\r\nCOM1:=" +
         address + "\r\n" + extra;
}

// The text has to match exactly, so this acts only on a run of four files. Returning false keeps
// the check waiting for the next pump.
void CancelDuringFileTwo(platform::HeadlessFrontEnd &fe) {
  fe.WhenBusy([&fe] {
    if (ItemText(IDC_STATUS) != "Downloading font 2 of 4") return false;
    fe.Key(VK_ESCAPE);  // the Cancel button, through the dialog keyboard
    return true;
  });
}

PROGRESS ViewProgress() {
  return PROGRESS{Caption(MainWindow()), ItemText(IDC_STATUS), ItemText(IDC_COUNT)};
}

// Only neighbouring equal states are merged, so a state that comes back later is recorded again.
// The function never reports itself done, so seen must outlive the pumping.
void RecordProgress(platform::HeadlessFrontEnd &fe, std::vector<PROGRESS> *seen) {
  fe.WhenBusy([seen] {
    PROGRESS now = ViewProgress();
    if (seen->empty() || !(seen->back() == now)) seen->push_back(now);
    return false;
  });
}

void ExpectFailedStart(platform::HeadlessFrontEnd &fe, const FAILEDSTART &run) {
  // The steps run after this function has returned, hence the copy of run; fe is held by reference
  // and must still exist then.
  fe.Then([&fe, run] {
    SelectFirst(run.selected);
    // The 7 is a marker: the last step expects it unchanged, which shows that the failed start
    // left the count alone.
    SetDlgItemText(MainWindow(), IDC_COUNT, "7");
    // Armed last before Enter, so that selecting the fonts does not use up the failing allocation.
    if (run.noMemory) platform::FailNextAllocations(1);
    fe.Key(VK_RETURN);
  });
  fe.Then([&fe, run] {
    // Disarmed before the screen is drawn and searched, so that a failure still pending cannot hit
    // the test's own work.
    platform::FailNextAllocations(0);
    fe.Refresh();
    EXPECT_TRUE(fe.Find(run.message)) << run.name << "\n" << fe.Screen();
    fe.Key(VK_RETURN);
  });
  fe.Then([&fe, run] {
    // The four zeros mean that no menu item or Close is greyed, the four trues that the buttons
    // and lists are enabled, and IDOK that the focus is back on Ok.
    EXPECT_EQ(ViewLocks(), (LOCKVIEW{0, 0, 0, 0, true, true, true, true, IDOK}))
        << run.name << ": " << Describe(ViewLocks());
    EXPECT_EQ(ViewProgress(), (PROGRESS{"Pagelark", "Run Minimized", "7"})) << run.name;
    EXPECT_EQ(SelectedEntries().size(), (size_t)run.selected) << run.name;
    EXPECT_EQ(IsIconic(MainWindow()) != 0, run.endsMinimised) << run.name;
    EXPECT_EQ(fe.beeps(), 0) << run.name;
    EXPECT_EQ(AppState.downloadBusy, 0) << run.name;
    PostQuitMessage(0);
  });
}

}  // namespace pagelark::test
