// The set-up the transmission tests share: a main window whose pumped messages are traced, and a
// scripted port whose calls join the same trace.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/resources.h"
#include "support/comm/comm_testing.h"
#include "transmit/transmit.h"

namespace pagelark::test {

extern const char kPreamble[];

// One letter per event, in order: P a message pumped, E GetCommError, W
// WriteComm, F FlushComm, O OpenComm, C CloseComm, B BuildCommDCB, S
// SetCommState.
class TransmitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Forgets the calls so far and arms the pump trace for the next call.
  void StartTrace();

  HWND hwnd = 0;
  int16_t port = -1;
  std::shared_ptr<pagelark::test::CommScript> script;
  std::string trace;
};

// n copies of text.
std::string Repeat(const std::string &text, size_t n);

}  // namespace pagelark::test
