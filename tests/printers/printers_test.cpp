#include "printers/printers.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/comm.h"
#include "support/program/main_window_fixture.h"

using namespace pagelark::test;

namespace {

using Items = std::vector<std::string>;

class PrinterMenuTest : public MainWindowTest {
 protected:
  // The first show: the menu built with no section named, then selected.
  void Build(const std::string &profile) {
    platform::UseProfileText(profile);
    SendMessage(window(), WM_WININICHANGE, 0, 0);
  }
  std::string Port() const { return std::string(portName, 6); }
};

struct MenuCase {
  const char *name;
  const char *profile;
  Items items;  // top to bottom
  UINT checked;
  std::string port;  // all six bytes
};

const MenuCase kMenuCases[] = {
    {"pairs in reverse order of finding, first pair checked",
     "[devices]\nA=drv,LPT1:\nB=drv,LPT2:,COM1:\n",
     {"41 B on COM1:", "40 B on LPT2:", "39 A on LPT1:"},
     39,
     std::string("LPT1:\0", 6)},
    {"the last PostScript pair wins, among one device's ports too",
     "[devices]\nPostScript A=pscript,LPT1:\nPostScript B=pscript,LPT2:,COM1:\n",
     {"41 PostScript B on COM1:", "40 PostScript B on LPT2:", "39 PostScript A on LPT1:"},
     41,
     std::string("COM1:\0", 6)},
    {"PostScript only by case; lower-case port fields are listed as written",
     "[devices]\npostscript printer=pscript,lpt1:\nLaser=drv,com2:\n",
     {"40 Laser on com2:", "39 postscript printer on lpt1:"},
     39,
     std::string("lpt1:\0", 6)},
    {"a port field with more than four characters gives four and a colon",
     "[devices]\nPostScript Printer=pscript,LPT1.DOS\n",
     {"39 PostScript Printer on LPT1.DOS"},
     39,
     std::string("LPT1:\0", 6)},
    {"a three-character port field leaves a NUL before the colon",
     "[devices]\nPostScript Printer=pscript,COM\n",
     {"39 PostScript Printer on COM"},
     39,
     std::string("COM\0:\0", 6)},
    {"only LPT and COM fields, by their first three characters; commas alone separate",
     "[devices]\nA=drv,FILE:,LPT1:,, LPT2:,,COM3:,\nB=drv\nC=\nD=,LPT3:\nE=drv,Ne00:\n",
     {"40 A on COM3:", "39 A on LPT1:"},
     39,
     std::string("LPT1:\0", 6)},
    {"the section name is found without regard to case",
     "[Devices]\nA=drv,LPT1:\n",
     {"39 A on LPT1:"},
     39,
     std::string("LPT1:\0", 6)},
};

TEST_F(PrinterMenuTest, ProfileCases) {
  for (const MenuCase &c : kMenuCases) {
    SCOPED_TRACE(c.name);
    AppState.printerCmd = 0;
    Build(c.profile);
    EXPECT_EQ(PrinterItems(), c.items);
    EXPECT_EQ(CheckedPrinter(), c.checked);
    EXPECT_EQ(AppState.printerCmd, c.checked);
    EXPECT_EQ(Port(), c.port);
    std::string checkedText = c.items[c.items.size() - 1 - (c.checked - IDM_PRINTER_FIRST)];
    EXPECT_EQ(DlgText(IDC_PRINTER), checkedText.substr(3));
  }
}

// Ports past 9 and ports of other names that [targets] maps get items of
// their own, and each item names its own port; a named port that [targets]
// does not map, or one with a blank, gets none.
TEST_F(PrinterMenuTest, EveryPortOfAnyNumberOrMappedNameHasItsItem) {
  Build(
      "[devices]\nA=drv,LPT23:,NET1:,Far Away:\nB=drv,com10:,LPT1.DOS,LPT100.DOS,Gone:\n"
      "[targets]\nNET1:=file:/tmp/net1\nFar Away:=file:/tmp/far\n");
  EXPECT_EQ(PrinterItems(), (Items{"43 B on LPT100.DOS", "42 B on LPT1.DOS",
                                   "41 B on com10:", "40 A on NET1:", "39 A on LPT23:"}));
  const std::pair<UINT, const char *> ports[] = {
      {39, "LPT23:"}, {40, "NET1:"}, {41, "com10:"}, {42, "LPT1:"}, {43, "LPT100:"}};
  for (const auto &[id, port] : ports) {
    SendMessage(window(), WM_COMMAND, id, 0);
    EXPECT_STREQ(portName, port) << id;
  }
}

// With no pair to take a port from, no port is named and the printer line
// says so; a job then cannot open a port.
TEST_F(PrinterMenuTest, NoPrinterLeavesThePortNameEmpty) {
  const char *profiles[] = {
      "",
      "[windows]\ndevice=x\n",
      "[devices]\n",
      "[devices]\nFax=fax,FILE:\nNet=drv,\\\\server\\queue\n",
  };
  for (const char *profile : profiles) {
    SCOPED_TRACE(profile);
    AppState.printerCmd = 0;
    memcpy(portName, "LPT9:", 6);
    Build(profile);
    EXPECT_EQ(GetMenuItemCount(printersPopup()), 0);
    EXPECT_EQ(Port(), std::string(6, '\0'));
    EXPECT_EQ(DlgText(IDC_PRINTER), "No printer configured");
    EXPECT_LT(OpenComm(portName, 1024, 1024), 0);
  }
}

TEST_F(PrinterMenuTest, RebuildFollowsTheSectionNameExactly) {
  Build("[devices]\nA=drv,LPT1:\nB=drv,LPT2:\n");
  SendMessage(window(), WM_COMMAND, 40, 0);
  ASSERT_EQ(Port(), std::string("LPT2:\0", 6));

  platform::UseProfileText("[devices]\nPostScript C=pscript,COM2:\n");
  for (const char *other : {"windows", "Devices", "DEVICES", "device", "devices ", ""}) {
    SCOPED_TRACE(other);
    EXPECT_EQ(BuildPrinterMenu(window(), other), 0u);
    EXPECT_EQ(PrinterItems(), (Items{"40 B on LPT2:", "39 A on LPT1:"}));
    EXPECT_EQ(CheckedPrinter(), 40u);
    EXPECT_EQ(Port(), std::string("LPT2:\0", 6));
  }
  SendMessage(window(), WM_WININICHANGE, 0, (LPARAM) "devices");
  EXPECT_EQ(PrinterItems(), Items{"39 PostScript C on COM2:"});
  EXPECT_EQ(CheckedPrinter(), 39u);
  EXPECT_EQ(Port(), std::string("COM2:\0", 6));
}

TEST_F(PrinterMenuTest, RebuildKeepsTheUsersChoiceUnlessAPostScriptPairIsFound) {
  Build("[devices]\nA=drv,LPT1:\nPostScript B=pscript,LPT2:\nC=drv,COM1:\n");
  ASSERT_EQ(CheckedPrinter(), 40u);
  SendMessage(window(), WM_COMMAND, 41, 0);
  EXPECT_EQ(Port(), std::string("COM1:\0", 6));
  // Choosing the checked item again keeps it and derives the port again.
  memset(portName, 0, 6);
  SendMessage(window(), WM_COMMAND, 41, 0);
  EXPECT_EQ(CheckedPrinter(), 41u);
  EXPECT_EQ(Port(), std::string("COM1:\0", 6));

  // A rebuild with a PostScript pair takes it again.
  SendMessage(window(), WM_WININICHANGE, 0, 0);
  EXPECT_EQ(CheckedPrinter(), 40u);
  SendMessage(window(), WM_COMMAND, 39, 0);

  // Without one, the user's identifier stays, though another pair has it now.
  Build("[devices]\nX=drv,LPT3:\nY=drv,COM4:\n");
  EXPECT_EQ(CheckedPrinter(), 39u);
  EXPECT_EQ(Port(), std::string("LPT3:\0", 6));

  // An identifier the new menu lacks names no port.
  SendMessage(window(), WM_COMMAND, 40, 0);
  Build("[devices]\nX=drv,LPT3:\n");
  EXPECT_EQ(CheckedPrinter(), 0u);
  EXPECT_EQ(Port(), std::string(6, '\0'));
  EXPECT_EQ(DlgText(IDC_PRINTER), "No printer configured");
}

// A command number for no item (as `--command 99` posts it) changes
// nothing; without any printer it still names no port.
TEST_F(PrinterMenuTest, CommandWithoutItemChangesNothing) {
  Build("[devices]\nA=drv,LPT1:\nB=drv,COM2:\n");
  SendMessage(window(), WM_COMMAND, 40, 0);
  for (WPARAM id : {77, 99, 41}) {
    SendMessage(window(), WM_COMMAND, id, 0);
    EXPECT_EQ(CheckedPrinter(), 40u) << id;
    EXPECT_EQ(AppState.printerCmd, 40u) << id;
    EXPECT_EQ(Port(), std::string("COM2:\0", 6)) << id;
    EXPECT_EQ(DlgText(IDC_PRINTER), "B on COM2:") << id;
  }
  Build("[devices]\nA=drv,FILE:\n");
  SendMessage(window(), WM_COMMAND, 77, 0);
  EXPECT_EQ(CheckedPrinter(), 0u);
  EXPECT_EQ(Port(), std::string(6, '\0'));
  EXPECT_EQ(DlgText(IDC_PRINTER), "No printer configured");
}

// An item text holds at most 49 characters: the device name gives way so
// that the port field, and the port name with it, stay whole.
TEST_F(PrinterMenuTest, LongNamesAreCutInTheDeviceName) {
  std::string device60(60, 'D');
  std::string device41 = "PostScript " + std::string(30, 'x');
  std::string longField = "LPT1" + std::string(60, 'p');
  Build("[devices]\n" + device60 + "=drv,LPT1:\n" + device41 + "=pscript,COM2:\nE=drv," +
        longField + "\n");
  Items items = PrinterItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], "39 " + device60.substr(0, 40) + " on LPT1:");
  EXPECT_EQ(items[1], "40 " + device41.substr(0, 40) + " on COM2:");
  EXPECT_EQ(items[0], "41  on " + longField.substr(0, 45));
  EXPECT_EQ(CheckedPrinter(), 40u);
  EXPECT_EQ(Port(), std::string("COM2:\0", 6));
  SendMessage(window(), WM_COMMAND, 39, 0);
  EXPECT_EQ(Port(), std::string("LPT1:\0", 6));
  EXPECT_EQ(DlgText(IDC_PRINTER).size(), 49u);
  SendMessage(window(), WM_COMMAND, 41, 0);
  EXPECT_EQ(Port(), std::string("LPT1:\0", 6));
}

// A build that cannot have its blocks leaves the menu empty, names no
// port and frees what it got.
TEST_F(PrinterMenuTest, FailedAllocationEmptiesTheMenu) {
  Build("[devices]\nA=drv,LPT1:\n");
  for (int failures : {1, 2}) {
    SCOPED_TRACE(failures);
    long before = platform::GetMemoryCounters().localBlocks;
    platform::FailNextAllocations(failures);
    SendMessage(window(), WM_WININICHANGE, 0, 0);
    platform::FailNextAllocations(0);
    EXPECT_EQ(GetMenuItemCount(printersPopup()), 0);
    EXPECT_EQ(Port(), std::string(6, '\0'));
    EXPECT_EQ(DlgText(IDC_PRINTER), "No printer configured");
    EXPECT_EQ(platform::GetMemoryCounters().localBlocks, before);
  }
  SendMessage(window(), WM_WININICHANGE, 0, 0);
  EXPECT_EQ(PrinterItems(), Items{"39 A on LPT1:"});
}

}  // namespace
