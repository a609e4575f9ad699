// A front end without a terminal, for tests: it draws the desktop into a
// grid of character cells that a test reads, and feeds keys and mouse input
// as the terminal front end would, from a script of steps that run whenever
// the program waits for input.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/desktop.h"

namespace platform {

class HeadlessFrontEnd : public FrontEnd {
 public:
  explicit HeadlessFrontEnd(int columns = 80, int rows = 24);
  ~HeadlessFrontEnd() override;

  // Script. Each step runs when the program waits in GetMessage with an
  // empty queue, one step per wait, in order. When the steps are used up
  // and the program waits again, onExhausted runs (default: post WM_QUIT
  // with exit code 99, so that a test never hangs).
  void Then(std::function<void()> step);
  // Busy steps run each time the program polls with an empty queue from
  // inside a job (PeekMessage), in order; a busy step is repeated until it
  // returns true, then the next one is taken.
  void WhenBusy(std::function<bool()> step);
  void OnExhausted(std::function<void()> action);

  // Input, as a person gives it.
  void Key(UINT vk, bool shift = false, bool ctrl = false, bool alt = false);
  void Type(const std::string &text);  // characters, Windows ANSI
  void Click(int row, int col, bool shift = false, bool ctrl = false);
  void DoubleClick(int row, int col);
  void Wheel(int row, int col, bool up);

  // Screen, as last drawn (Refresh draws it anew).
  std::string Row(int row) const;  // UTF-8
  std::string Screen() const;      // all rows, joined with '\n'
  // Finds text on screen; returns false when absent.
  bool Find(const std::string &text, int *row = nullptr, int *col = nullptr) const;
  // Cell attributes at a position: gray (disabled), reverse (selected,
  // highlighted).
  bool IsGray(int row, int col) const;
  bool IsReverse(int row, int col) const;
  // Where the cursor stands (the focused edit's caret); false when hidden.
  bool Cursor(int *row, int *col) const;

  int beeps() const;
  void Resize(int columns, int rows);

  void Idle(bool mayBlock) override;
  void Refresh() override;
  void Beep() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
  int paintHook_ = 0;
};

}  // namespace platform
