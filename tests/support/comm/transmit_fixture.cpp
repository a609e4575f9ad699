/*
 * Joins driver calls and pumped messages in one string, so a test can check their order. Each
 * scripted call adds its letter and queues a trace message unless one is already waiting; the
 * dialog procedure adds P when that message is pumped. After a fresh start, GetError, Write and
 * one pump therefore give "EWP".
 */
#include "support/comm/transmit_fixture.h"

namespace pagelark::test {

const char kPreamble[] = "serverdict begin 0 exitserver";

namespace {

const DIALOGRESOURCE kDialogs[] = {{"MAIN", WS_POPUP | WS_VISIBLE, 0, 0, 100, 50, nullptr, nullptr,
                                    "Main", nullptr, 8, nullptr, 0}};
const RESOURCETABLE kResources = {nullptr, 0, nullptr, 0, kDialogs, 1, nullptr, 0, nullptr, 0};
const HINSTANCE kInstance = 1;
const UINT WM_TRACE = WM_USER + 1;

// Only one fixture lives at a time; its dialog procedure reaches it here.
std::string *currentTrace = nullptr;
// True while a trace message is queued, which limits each pass of the pump to one P.
bool tracePending = false;

BOOL TraceProc(HWND, UINT message, WPARAM, LPARAM) {
  if (message != WM_TRACE) return FALSE;
  // Cleared on delivery, so the next driver call queues a new message.
  tracePending = false;
  if (currentTrace) *currentTrace += 'P';
  return TRUE;
}

char LetterOf(pagelark::test::CommCallKind kind) {
  switch (kind) {
    case pagelark::test::CommCallKind::Open:
      return 'O';
    case pagelark::test::CommCallKind::Write:
      return 'W';
    case pagelark::test::CommCallKind::GetError:
      return 'E';
    case pagelark::test::CommCallKind::Flush:
      return 'F';
    case pagelark::test::CommCallKind::Close:
      return 'C';
    case pagelark::test::CommCallKind::BuildDCB:
      return 'B';
    case pagelark::test::CommCallKind::SetState:
      return 'S';
  }
  return '?';
}

}  // namespace

std::string Repeat(const std::string &text, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

void TransmitTest::SetUp() {
  SetInstanceResources(kInstance, &kResources);
  hwnd = CreateDialog(kInstance, "MAIN", 0, TraceProc);
  ASSERT_NE(hwnd, 0);
  currentTrace = &trace;
  script = std::make_shared<pagelark::test::CommScript>();
  // Every driver call leaves one message queued, so that each pass of the
  // pump shows in the trace exactly once.
  script->onCall = [this](const pagelark::test::CommCall &call) {
    trace += LetterOf(call.kind);
    if (!tracePending) {
      tracePending = true;
      PostMessage(hwnd, WM_TRACE, 0, 0);
    }
  };
  // The script must be in place before OpenComm looks up the name. The open itself is traced, and
  // StartTrace then wipes it.
  pagelark::test::InstallScriptedPort("COM1:", script);
  port = OpenComm("COM1:", INQUEUE_SIZE, OUTQUEUE_SIZE);
  ASSERT_GE(port, 0);
  StartTrace();
}

void TransmitTest::StartTrace() {
  // The message already queued stands for the next pump.
  script->calls.clear();
  trace.clear();
  if (!tracePending) {
    tracePending = true;
    PostMessage(hwnd, WM_TRACE, 0, 0);
  }
}

void TransmitTest::TearDown() {
  // Closing still runs the hook, which writes to the trace and may post to the window, so the
  // window is destroyed later. The flag is reset last, or the next test would never queue its
  // first message.
  if (port >= 0) CloseComm(port);
  pagelark::test::RemoveScriptedPort("COM1:");
  currentTrace = nullptr;
  if (hwnd) DestroyWindow(hwnd);
  tracePending = false;
}

}  // namespace pagelark::test
