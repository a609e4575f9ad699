// The ncurses front end: the desktop drawn in the terminal, keys and the
// mouse read from it. ncurses only draws: the input is read here, never
// blocking (a read follows a poll that found bytes), and decoded by
// InputDecoder, so that a mouse report or a key's sequence that arrives in
// pieces never holds the program. A sequence cut short waits for its rest
// on poll, at most the escape delay. The screen is repainted only when the
// desktop changed, and whole after a resize.
#include "platform/terminal.h"

#include <curses.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>

#include "input.h"
#include "keymap.h"
#include "paint.h"
#include "platform/loop.h"
#include "restore.h"
#include "screen/screen.h"

namespace platform {
namespace {

// A second press on the same cell within this time is a double click.
constexpr long kDoubleClickMs = 400;
// How long the rest of a key's sequence is awaited after an Escape, unless
// $ESCDELAY says otherwise: long enough for a remote link, where the bytes
// of one key can arrive tens of milliseconds apart.
constexpr int kDefaultEscapeDelayMs = 300;
constexpr int kLongestEscapeDelayMs = 10000;

long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000L + ts.tv_nsec / 1000000L;
}

int EscapeDelayMs() {
  const char *text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == 0) return kDefaultEscapeDelayMs;
  char *end = nullptr;
  long ms = std::strtol(text, &end, 10);
  if (*end != 0 || ms < 0) return kDefaultEscapeDelayMs;
  return static_cast<int>(ms > kLongestEscapeDelayMs ? kLongestEscapeDelayMs : ms);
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

// Mouse reports of presses and releases (1000) in the SGR encoding (1006);
// a terminal without the SGR encoding ignores 1006 and sends the classic
// three-byte reports, which are read as well.
constexpr char kMouseOn[] = "\033[?1000h\033[?1006h";
constexpr char kMouseOff[] = "\033[?1006l\033[?1000l";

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
    if (terminal::TakeResize()) Resize();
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
    // ncurses never reads the terminal here: no look for typed-ahead keys
    // cuts a repaint short.
    typeahead(-1);
    curs_set(0);
    painter_.SetUp();
    decoder_ = std::make_unique<terminal::InputDecoder>(terminal::KeyMap::Sequences());
    escapeDelayMs_ = EscapeDelayMs();
    std::string reset = CapString("sgr0") + CapString("cnorm") + CapString("rmcup");
    mouse_ = !CapString("kmous").empty();
    if (mouse_) reset = kMouseOff + reset;
    terminal::SetResetSequence(reset);
    terminal::InstallRestoreHandlers();
    terminal::InstallResizeHandler();
    if (mouse_) {
      putp(kMouseOn);
      std::fflush(stdout);
    }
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

  // Reads what the terminal has sent, without ever blocking: a read only
  // follows a poll that found bytes. While a sequence is cut short, its
  // rest is awaited for at most the escape delay after the last byte.
  void ReadInput() {
    char buf[4096];
    for (;;) {
      Deliver(false);
      int timeoutMs = 0;
      if (decoder_->Partial()) {
        long left = lastReadMs_ + escapeDelayMs_ - NowMs();
        timeoutMs = left > 0 ? static_cast<int>(left) : 0;
      }
      pollfd p{STDIN_FILENO, POLLIN, 0};
      int n = poll(&p, 1, timeoutMs);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0 && (p.revents & POLLIN) != 0) {
        ssize_t got = read(STDIN_FILENO, buf, sizeof buf);
        if (got > 0) {
          decoder_->Feed(buf, static_cast<size_t>(got));
          lastReadMs_ = NowMs();
          continue;
        }
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        LoseTerminal();
        return;
      }
      if (n > 0) {  // hung up, with nothing left to read
        LoseTerminal();
        return;
      }
      if (!decoder_->Partial()) return;
      if (timeoutMs > 0) continue;  // poll slept until the delay was over
      Deliver(true);
      return;
    }
  }

  // The terminal is gone: it would stay readable for ever, so it is no
  // longer watched, and the program is told as by a hangup, which closes
  // its windows.
  void LoseTerminal() {
    RemoveWaitSource(STDIN_FILENO);
    lost_ = true;
    kill(getpid(), SIGHUP);
  }

  void Deliver(bool delayOver) {
    terminal::InputEvent event;
    while (decoder_->Next(&event, delayOver)) {
      if (event.kind == terminal::InputEvent::Key) {
        // A key between two presses on one cell makes them two clicks: the
        // second press may come after a whole command, on another screen.
        ForgetPress();
        InjectKey(event.key);
        injected_ = true;
      } else {
        Mouse(event.mouse);
      }
    }
  }

  // The next press starts a click of its own, never a double click.
  void ForgetPress() { lastPressMs_ = -kDoubleClickMs - 1; }

  // A press goes to what the screen showed under it when it was last drawn.
  void Mouse(const terminal::MouseReport &m) {
    MouseAction action;
    switch (m.kind) {
      case terminal::MouseReport::WheelUp:
        action = MouseAction::WheelUp;
        ForgetPress();  // the cell shows another entry now
        break;
      case terminal::MouseReport::WheelDown:
        action = MouseAction::WheelDown;
        ForgetPress();
        break;
      case terminal::MouseReport::LeftPress: {
        long now = NowMs();
        bool again = now - lastPressMs_ <= kDoubleClickMs && m.row == lastRow_ && m.col == lastCol_;
        action = again ? MouseAction::DoubleClick : MouseAction::Down;
        // A third press starts a new click rather than a second double click.
        lastPressMs_ = again ? -kDoubleClickMs - 1 : now;
        lastRow_ = m.row;
        lastCol_ = m.col;
        break;
      }
      default:
        return;
    }
    if (m.row >= screen_model_.grid().rows() || m.col >= screen_model_.grid().cols()) return;
    InjectMouse(screen_model_.Hit(m.row, m.col, action, m.shift, m.ctrl));
    injected_ = true;
  }

  std::string term_;
  SCREEN *screen_ = nullptr;
  screen::Screen screen_model_;
  terminal::Painter painter_;
  std::unique_ptr<terminal::InputDecoder> decoder_;
  int escapeDelayMs_ = kDefaultEscapeDelayMs;
  long lastReadMs_ = 0;
  bool mouse_ = false;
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
  // The window is drawn at places on the screen: a terminal that cannot
  // move its cursor there (TERM=dumb, a printing terminal) would show it as
  // one long line.
  bool addressable = !CapString("cup").empty() && tigetflag(const_cast<char *>("hc")) <= 0;
  del_curterm(cur_term);
  if (!addressable) {
    *error = "terminal type '" + Printable(term) +
             "' cannot place the cursor; set TERM to the type of your terminal (such as "
             "xterm-256color)";
    return nullptr;
  }
  return std::make_unique<TerminalFrontEnd>(term);
}

}  // namespace platform
