// A headless main window for the Printers menu and browser tests: a small
// template with the menu, the two lists and the three text lines, the
// program's state record and its buffers, each buffer a block of its own
// so that a write past one is caught.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ids.h"
#include "base/state.h"
#include "platform/kernel.h"
#include "platform/loop.h"
#include "platform/platform.h"
#include "platform/user.h"

namespace pagelark::test {

// The instance the test resources are registered for.
#define TEST_INSTANCE 7

class MainWindowTest : public testing::Test {
 public:
  // The section names WM_WININICHANGE brought, "(none)" for none, in order.
  static std::vector<std::string> iniChanges;

 protected:
  void SetUp() override;
  void TearDown() override;

  // The main window; the Printers popup is inserted at menu bar position 0.
  HWND window() const { return window_; }
  HMENU printersPopup() const;
  // The popup's items, top to bottom, as "id text".
  std::vector<std::string> PrinterItems() const;
  // The command identifier of the checked printer item, 0 when none.
  UINT CheckedPrinter() const;
  bool IsChecked(UINT id) const;
  std::string DlgText(int id) const;
  std::string ListText(int listId, int index) const;
  int ListCount(int listId) const;
  LPARAM ItemData(int listId, int index) const;
  // Runs queued messages until the queue is empty.
  void DispatchPending();

 private:
  HWND window_ = 0;
  std::vector<std::vector<char>> buffers_;
};

}  // namespace pagelark::test
