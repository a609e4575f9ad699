// The front end of tests: the script runs in the program's waits, input
// goes through the same layout and key rules as the terminal's, and the
// screen is drawn into a grid that the test reads back.
#include "platform/headless.h"

#include <deque>

#include "platform/loop.h"
#include "platform/user.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace platform {

struct HeadlessFrontEnd::State {
  int cols;
  int rows;
  screen::Screen screen;
  std::deque<std::function<void()>> steps;
  std::deque<std::function<bool()>> busy;
  std::function<void()> onExhausted;
  bool defaultExhausted = true;
  int beeps = 0;

  void DrawIfStale() {
    if (screen.Stale(cols, rows)) screen.Render(cols, rows);
  }
  void Click(int row, int col, MouseAction action, bool shift, bool ctrl) {
    DrawIfStale();
    InjectMouse(screen.Hit(row, col, action, shift, ctrl));
  }
};

HeadlessFrontEnd::HeadlessFrontEnd(int columns, int rows) : state_(new State{columns, rows}) {
  state_->onExhausted = [] { PostQuitMessage(99); };
  // The screen is kept drawn whenever the program sleeps, in any wait.
  paintHook_ = AddWaitHook([this] {
    if (CurrentFrontEnd() == this) state_->DrawIfStale();
  });
  SetFrontEnd(this);
}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  RemoveWaitHook(paintHook_);
  if (CurrentFrontEnd() == this) SetFrontEnd(nullptr);
}

void HeadlessFrontEnd::Then(std::function<void()> step) {
  state_->steps.push_back(std::move(step));
}

void HeadlessFrontEnd::WhenBusy(std::function<bool()> step) {
  state_->busy.push_back(std::move(step));
}

void HeadlessFrontEnd::OnExhausted(std::function<void()> action) {
  state_->onExhausted = std::move(action);
  state_->defaultExhausted = false;
}

void HeadlessFrontEnd::Key(UINT vk, bool shift, bool ctrl, bool alt) {
  InjectKey(screen::KeyFor(vk, shift, ctrl, alt));
}

void HeadlessFrontEnd::Type(const std::string &text) {
  for (char ch : text) InjectKey(screen::KeyForChar(ch));
}

void HeadlessFrontEnd::Click(int row, int col, bool shift, bool ctrl) {
  state_->Click(row, col, MouseAction::Down, shift, ctrl);
}

void HeadlessFrontEnd::DoubleClick(int row, int col) {
  // The first click of a double click is a click of its own.
  state_->Click(row, col, MouseAction::Down, false, false);
  state_->Click(row, col, MouseAction::DoubleClick, false, false);
}

void HeadlessFrontEnd::Wheel(int row, int col, bool up) {
  state_->Click(row, col, up ? MouseAction::WheelUp : MouseAction::WheelDown, false, false);
}

std::string HeadlessFrontEnd::Row(int row) const {
  return state_->screen.grid().RowText(row);
}

std::string HeadlessFrontEnd::Screen() const {
  std::string out;
  const screen::Grid &grid = state_->screen.grid();
  for (int row = 0; row < grid.rows(); ++row) {
    if (row > 0) out.push_back('\n');
    out += grid.RowText(row);
  }
  return out;
}

bool HeadlessFrontEnd::Find(const std::string &text, int *row, int *col) const {
  return state_->screen.grid().Find(text, row, col);
}

bool HeadlessFrontEnd::IsGray(int row, int col) const {
  return (state_->screen.grid().At(row, col).attrs & screen::kGray) != 0;
}

bool HeadlessFrontEnd::IsReverse(int row, int col) const {
  return (state_->screen.grid().At(row, col).attrs & screen::kReverse) != 0;
}

bool HeadlessFrontEnd::Cursor(int *row, int *col) const {
  return state_->screen.grid().Cursor(row, col);
}

int HeadlessFrontEnd::beeps() const {
  return state_->beeps;
}

void HeadlessFrontEnd::Resize(int columns, int rows) {
  state_->cols = columns;
  state_->rows = rows;
  state_->screen.Render(columns, rows);
}

void HeadlessFrontEnd::Idle(bool mayBlock) {
  State &s = *state_;
  s.DrawIfStale();
  if (!mayBlock) {
    // A busy step stands for what happens while a job runs; without one the
    // job's poll sleeps while the platform's pending work is under way.
    if (s.busy.empty()) {
      WaitForEvents(WAIT_PENDING);
    } else if (s.busy.front()()) {
      s.busy.pop_front();
    }
    return;
  }
  if (!s.steps.empty()) {
    std::function<void()> step = std::move(s.steps.front());
    s.steps.pop_front();
    step();
    return;
  }
  s.onExhausted();
  // A test's own end may leave the program waiting for its wait sources.
  if (!s.defaultExhausted) WaitForEvents(10);
}

void HeadlessFrontEnd::Refresh() {
  state_->screen.Render(state_->cols, state_->rows);
}

void HeadlessFrontEnd::Beep() {
  ++state_->beeps;
}

}  // namespace platform
