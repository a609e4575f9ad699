// The ncurses front end: the desktop drawn in the terminal, keys and the
// mouse read from it. Input is read whenever the platform's wait finds the
// terminal readable, so it is never left pending while something else
// waits; the screen is repainted only when the desktop changed.
#include "platform/terminal.h"

#include <curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "platform/platform.h"
#include "screen/screen.h"
#include "terminal/keymap.h"
#include "terminal/paint.h"
#include "terminal/restore.h"

namespace platform {
namespace {

// A second press on the same cell within this time is a double click.
constexpr long kDoubleClickMs = 400;
// How long an Escape waits for the rest of a key's sequence before it is a
// key of its own; terminals send a sequence in one write, so a short wait
// is enough, and a person does not notice it.
constexpr int kEscapeDelayMs = 25;

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

std::string CapString(const char *name) {
  const char *s = tigetstr(const_cast<char *>(name));
  if (s == nullptr || s == reinterpret_cast<const char *>(-1)) return "";
  return s;
}

// The name as it may be shown: control characters become '?'.
std::string Printable(const char *text) {
  std::string out;
  for (const char *c = text; *c; ++c) {
    unsigned char ch = static_cast<unsigned char>(*c);
    out += ch < 0x20 || ch == 0x7F ? '?' : *c;
  }
  return out;
}

class TerminalFrontEnd : public FrontEnd {
 public:
  explicit TerminalFrontEnd(std::string term) : term_(std::move(term)) {}
  ~TerminalFrontEnd() override {
    if (screen_ == nullptr) return;
    RemoveWaitHook(paintHook_);
    RemoveWaitSource(STDIN_FILENO);
    terminal::RestoreTerminal();
    delscreen(screen_);
  }

  void Idle(bool mayBlock) override {
    TakeTerminal();
    if (terminal::TakeResize()) Resize();
    Paint();
    if (injected_) {
      injected_ = false;
      return;
    }
    WaitForEvents(mayBlock ? -1 : WAIT_PENDING);
    if (terminal::TakeResize()) Resize();
    injected_ = false;
    Paint();
  }

  void Refresh() override {
    TakeTerminal();
    Paint();
  }
  void Beep() override {
    TakeTerminal();
    beep();
  }

 private:
  // The terminal is taken when the program first draws or waits, so that
  // what the program reports before (a bad setting) stays readable on the
  // terminal's own screen.
  void TakeTerminal() {
    if (screen_ != nullptr) return;
    terminal::SaveTerminal();
    screen_ = newterm(term_.c_str(), stdout, stdin);
    if (screen_ == nullptr) {
      std::fprintf(stderr, "cannot use terminal type '%s'\n", Printable(term_.c_str()).c_str());
      std::exit(1);
    }
    set_term(screen_);
    Start();
  }

  void Start() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(kEscapeDelayMs);
    curs_set(0);
    mouseinterval(0);
    mousemask(BUTTON1_PRESSED | BUTTON4_PRESSED | BUTTON5_PRESSED | BUTTON_SHIFT | BUTTON_CTRL,
              nullptr);
    painter_.SetUp();
    keys_.Load();
    std::string reset = CapString("sgr0") + CapString("cnorm") + CapString("rmcup");
    if (!CapString("kmous").empty()) reset = "\033[?1006l\033[?1002l\033[?1000l" + reset;
    terminal::SetResetSequence(reset);
    terminal::InstallRestoreHandlers();
    terminal::InstallResizeHandler();
    AddWaitSource(STDIN_FILENO, [this] { ReadInput(); });
    // Every wait of the platform keeps the screen painted.
    paintHook_ = AddWaitHook([this] {
      if (terminal::TakeResize()) Resize();
      Paint();
    });
  }

  void Paint() {
    if (lost_) return;
    if (!screen_model_.Stale(COLS, LINES) && !repaint_) return;
    screen_model_.Render(COLS, LINES);
    if (repaint_) clearok(stdscr, TRUE);
    repaint_ = false;
    painter_.Paint(screen_model_.grid());
    wnoutrefresh(stdscr);
    doupdate();
  }

  void Resize() {
    winsize ws{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
      resizeterm(ws.ws_row, ws.ws_col);
    }
    repaint_ = true;
  }

  void Inject(const KeyInput &key) {
    InjectKey(key);
    injected_ = true;
  }

  // Reads everything the terminal has sent. An Escape followed at once by
  // a character is Alt with that character; ncurses waits its short escape
  // delay before it gives an Escape alone.
  void ReadInput() {
    if (HungUp()) {
      // The terminal is gone (its hangup closes the windows through
      // SIGHUP); it would stay readable for ever, so stop watching it.
      RemoveWaitSource(STDIN_FILENO);
      lost_ = true;
      return;
    }
    bool alt = false;
    for (;;) {
      wint_t ch;
      int kind = wget_wch(stdscr, &ch);
      if (kind == ERR) break;
      KeyInput key{};
      if (kind == KEY_CODE_YES) {
        // Terminals carry Alt inside a function key's sequence, so an Escape
        // before one is a key of its own.
        if (alt) Inject(EscapeKey());
        if (ch == KEY_MOUSE) {
          Mouse();
        } else if (ch == KEY_RESIZE) {
          // ncurses has resized its screens already (calling resizeterm
          // here again would queue another KEY_RESIZE, for ever).
          repaint_ = true;
        } else if (keys_.FromCode(static_cast<int>(ch), &key)) {
          Inject(key);
        }
        alt = false;
        continue;
      }
      if (ch == 0x1B) {
        if (alt) Inject(EscapeKey());  // two Escapes: the first was a key of its own
        alt = true;
        continue;
      }
      if (terminal::KeyMap::FromChar(static_cast<wchar_t>(ch), alt, &key)) Inject(key);
      alt = false;
    }
    if (alt) Inject(EscapeKey());
  }

  static bool HungUp() {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  static KeyInput EscapeKey() {
    KeyInput key{};
    terminal::KeyMap::FromChar(0x1B, false, &key);
    return key;
  }

  void Mouse() {
    MEVENT ev;
    while (getmouse(&ev) == OK) {
      bool shift = (ev.bstate & BUTTON_SHIFT) != 0;
      bool ctrl = (ev.bstate & BUTTON_CTRL) != 0;
      MouseAction action;
      if (ev.bstate & BUTTON4_PRESSED) {
        action = MouseAction::WheelUp;
      } else if (ev.bstate & BUTTON5_PRESSED) {
        action = MouseAction::WheelDown;
      } else if (ev.bstate & BUTTON1_PRESSED) {
        long now = NowMs();
        bool again = now - lastPressMs_ <= kDoubleClickMs && ev.y == lastRow_ && ev.x == lastCol_;
        action = again ? MouseAction::DoubleClick : MouseAction::Down;
        // A third press starts a new click rather than a second double click.
        lastPressMs_ = again ? -kDoubleClickMs - 1 : now;
        lastRow_ = ev.y;
        lastCol_ = ev.x;
      } else {
        continue;
      }
      Paint();
      InjectMouse(screen_model_.Hit(ev.y, ev.x, action, shift, ctrl));
      injected_ = true;
    }
  }

  std::string term_;
  SCREEN *screen_ = nullptr;
  screen::Screen screen_model_;
  terminal::Painter painter_;
  terminal::KeyMap keys_;
  bool injected_ = false;
  bool repaint_ = true;
  bool lost_ = false;
  int paintHook_ = 0;
  long lastPressMs_ = -kDoubleClickMs - 1;
  int lastRow_ = -1, lastCol_ = -1;
};

}  // namespace

std::unique_ptr<FrontEnd> CreateTerminalFrontEnd(std::string *error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char *term = std::getenv("TERM");
  if (term == nullptr || *term == 0) {
    *error = "TERM is not set";
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "");
  int status = 0;
  if (setupterm(term, STDOUT_FILENO, &status) != OK) {
    *error = "unknown terminal type '" + Printable(term) + "'";
    return nullptr;
  }
  del_curterm(cur_term);
  return std::make_unique<TerminalFrontEnd>(term);
}

}  // namespace platform
