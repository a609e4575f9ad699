/*
 * Starts a printer program as a child process and follows it through the event lines it writes to
 * its standard output. The constructor spawns it, starts a thread on ReadEvents and waits for the
 * ready event. ReadEvents updates the state under mutex_ and signals changed_, on which
 * WaitForJobs, SetOnline and Stop wait. Job contents do not come through events: Jobs, Received,
 * Status and their like read files below dir_ at each call. The functions at the end filter
 * question jobs out of those results.
 */
#include "support/printer/virtual_printer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

extern char **environ;

namespace pagelark::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr auto kStopTimeout = std::chrono::seconds(10);

std::string Attribute(const std::string &line, const std::string &name) {
  std::string key = name + "=\"";
  std::size_t at = line.find(key);
  if (at == std::string::npos) return {};
  at += key.size();
  std::size_t end = line.find('"', at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Works in one pass, so decoded text is not decoded again: "&amp;lt;" gives "&lt;" and not "<". An
// ampersand that starts none of the listed entities is copied as it is.
std::string DecodeEntities(const std::string &text) {
  static const std::pair<const char *, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '&') {
      for (const auto &[entity, ch] : kEntities) {
        std::string e(entity);
        if (text.compare(i, e.size(), e) == 0) {
          out += ch;
          i += e.size();
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

// "key value" lines of a status or info file, the value being the rest of
// the line.
std::vector<std::pair<std::string, std::string>> ReadKeyValues(const std::string &path) {
  std::vector<std::pair<std::string, std::string>> out;
  std::istringstream in(ReadFile(path));
  std::string line;
  while (std::getline(in, line)) {
    // Only the first space splits, so a value may hold spaces itself; lines without a space are
    // skipped.
    std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    out.emplace_back(line.substr(0, space), line.substr(space + 1));
  }
  return out;
}

}  // namespace

std::vector<PageString> ParseTextPage(const std::string &xml, double pageHeight) {
  std::vector<PageString> out;
  std::istringstream in(xml);
  std::string line;
  PageString *current = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("<span ", 0) == 0) {
      PageString s;
      std::istringstream box(Attribute(line, "bbox"));
      double x0 = 0, y0 = 0;
      box >> x0 >> y0;
      s.x = x0;
      // Turns a distance from the top into one from the bottom: on a page 792 high, 100 becomes
      // 692.
      s.y = pageHeight - y0;
      s.font = Attribute(line, "font");
      s.size = std::strtod(Attribute(line, "size").c_str(), nullptr);
      out.push_back(s);
      // A push_back may move the elements, so the pointer is taken anew after each one.
      current = &out.back();
    } else if (line.rfind("</span>", 0) == 0) {
      current = nullptr;
    } else if (current != nullptr && line.rfind("<char ", 0) == 0) {
      current->text += DecodeEntities(Attribute(line, "c"));
    }
  }
  return out;
}

VirtualPrinter::VirtualPrinter() : VirtualPrinter(Options{}) {}

VirtualPrinter::VirtualPrinter(const Options &options) {
  dir_ = dir_holder_.Path() + "/printer";
  std::vector<std::string> args = {"python3", VIRTUAL_PRINTER_SCRIPT};
  // A given program replaces both the interpreter and the script.
  if (!options.program.empty()) args = {options.program};
  args.insert(args.end(), {"--dir", dir_});
  if (options.link == Link::Pty) {
    args.push_back("--pty");
  } else {
    // Port 0 names no fixed port; the address to use arrives in the address event.
    args.insert(args.end(), {"--port", "0"});
  }
  args.insert(args.end(), {"--rate", std::to_string(options.rate), "--buffer",
                           std::to_string(options.buffer), "--pages"});
  args.push_back(options.pages == Pages::Text  ? "text"
                 : options.pages == Pages::Png ? "png"
                                               : "none");
  if (!options.xonXoff) args.push_back("--no-xonxoff");
  args.push_back("--password=" + options.password);
  // The division by 1000.0 keeps fractions of a second: 1500 ms is passed as 1.500000.
  args.push_back("--job-timeout=" + std::to_string(options.jobTimeout.count() / 1000.0));
  if (options.freeMemory >= 0)
    args.push_back("--free-memory=" + std::to_string(options.freeMemory));
  for (const auto &[name, path] : options.diskFonts)
    args.push_back(std::string("--font=").append(name).append("=").append(path));

  int fds[2];
  // Both ends are close-on-exec; the child keeps just the copy that the file action puts on
  // descriptor 1.
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  std::vector<char *> argv;
  argv.reserve(args.size() + 1);
  // argv points into the strings of args, which must stay unchanged until the spawn has returned.
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While the parent held a write end, ReadEvents would never see end of file and exited_ would
  // never be set.
  close(fds[1]);
  // posix_spawnp returns an error number and not -1, hence the test against 0.
  if (rc != 0) {
    close(fds[0]);
    throw std::runtime_error("cannot start the virtual printer");
  }
  // Set before the thread starts, because the thread reads it without the lock.
  events_ = fds[0];
  reader_ = std::thread([this] { ReadEvents(); });

  std::unique_lock lock(mutex_);
  // Waiting for exited_ too lets an early death of the program end the wait at once and not after
  // the full time limit.
  bool up = changed_.wait_for(lock, kStartTimeout, [this] { return ready_ || exited_; });
  bool ok = up && ready_;
  // Stop takes the same mutex, so it has to be released first.
  lock.unlock();
  if (!ok) {
    // The destructor does not run for a constructor that throws, and destroying a thread that is
    // still joinable would terminate the process.
    Stop();
    throw std::runtime_error("the virtual printer did not start");
  }
}

VirtualPrinter::~VirtualPrinter() {
  Stop();
}

void VirtualPrinter::ReadEvents() {
  std::string pending;
  char buf[4096];
  for (;;) {
    ssize_t n = read(events_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // A read may end in the middle of a line: after "job 1\njo" the first line is handled and "jo"
    // waits for more bytes.
    pending.append(buf, static_cast<std::size_t>(n));
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, nl);
      pending.erase(0, nl + 1);
      std::size_t space = line.find(' ');
      std::string word = line.substr(0, space);
      std::string value = space == std::string::npos ? "" : line.substr(space + 1);
      std::lock_guard lock(mutex_);
      if (word == "address") {
        address_ = value;
      } else if (word == "pages") {
        pagesDir_ = value;
      } else if (word == "ready") {
        ready_ = true;
      } else if (word == "job") {
        // The event carries the total and not a step, so "job 3" sets the count to 3.
        jobsEnded_ = std::stoul(value);
      } else if (word == "restart") {
        restarts_ = std::stoul(value);
      } else if (word == "offline" || word == "online") {
        online_ = word == "online";
      }
      changed_.notify_all();
    }
  }
  // End of the stream counts as the printer's exit; the last notification wakes waiters whose
  // event can no longer come.
  std::lock_guard lock(mutex_);
  exited_ = true;
  changed_.notify_all();
}

bool VirtualPrinter::WaitForJobs(std::size_t n, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return jobsEnded_ >= n || exited_; });
  // The wait also ends on exit, so the count decides: a printer that exited after n jobs still
  // gives true.
  return jobsEnded_ >= n;
}

std::size_t VirtualPrinter::JobsEnded() const {
  std::lock_guard lock(mutex_);
  return jobsEnded_;
}

std::size_t VirtualPrinter::Restarts() const {
  std::lock_guard lock(mutex_);
  return restarts_;
}

std::string VirtualPrinter::JobPath(std::size_t n, const char *ext) const {
  char name[32];
  // Job 7 with "ps" gives "/jobs/0007.ps".
  std::snprintf(name, sizeof name, "/jobs/%04zu.%s", n, ext);
  return dir_ + name;
}

std::vector<PrinterJob> VirtualPrinter::Jobs() const {
  std::vector<PrinterJob> jobs;
  // File numbers start at 1, so job 1 becomes element 0. The count is read once; a job that ends
  // meanwhile is left to the next call.
  for (std::size_t n = 1, count = JobsEnded(); n <= count; ++n) {
    PrinterJob job;
    job.bytes = ReadFile(JobPath(n, "ps"));
    job.backChannel = ReadFile(JobPath(n, "back"));
    for (const auto &[key, value] : ReadKeyValues(JobPath(n, "info"))) {
      if (key == "end") job.end = value;
      if (key == "page") job.pages.push_back(value);
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

std::string VirtualPrinter::Received() const {
  return ReadFile(dir_ + "/received.bin");
}

std::string VirtualPrinter::BackChannel() const {
  return ReadFile(dir_ + "/backchannel.log");
}

std::vector<std::string> VirtualPrinter::ResidentFonts() const {
  std::vector<std::string> fonts;
  for (const auto &[key, value] : ReadKeyValues(dir_ + "/status")) {
    if (key == "font") fonts.push_back(value);
  }
  return fonts;
}

long VirtualPrinter::Status(const std::string &key) const {
  for (const auto &[k, value] : ReadKeyValues(dir_ + "/status")) {
    // A value without leading digits gives 0, which differs from the -1 of an absent key.
    if (k == key) return std::strtol(value.c_str(), nullptr, 10);
  }
  return -1;
}

std::vector<PrintedPage> VirtualPrinter::Pages() const {
  std::vector<PrintedPage> pages;
  for (const auto &job : Jobs()) {
    for (const auto &path : job.pages) {
      PrintedPage page;
      page.path = path;
      // Other pages, such as PNG files, keep an empty strings list.
      if (path.size() > 4 && path.compare(path.size() - 4, 4, ".txt") == 0) {
        page.strings = ParseTextPage(ReadFile(path));
      }
      pages.push_back(std::move(page));
    }
  }
  return pages;
}

bool VirtualPrinter::SetOnline(bool online) {
  std::unique_lock lock(mutex_);
  if (online_ == online) return true;
  // After Stop pid_ is -1, and kill with -1 would signal every process it may reach, so the check
  // has to come first. The printer confirms with an online or offline event, which the wait below
  // looks for.
  if (pid_ <= 0 || kill(pid_, online ? SIGUSR2 : SIGUSR1) != 0) return false;
  return changed_.wait_for(lock, kStopTimeout, [&] { return online_ == online || exited_; }) &&
         online_ == online;
}

// Asks with SIGTERM, and uses SIGKILL if the event stream has not ended within the time limit.
// Resetting pid_ and events_ makes a second call do nothing, as when the destructor follows an
// explicit Stop.
void VirtualPrinter::Stop() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    std::unique_lock lock(mutex_);
    if (!changed_.wait_for(lock, kStopTimeout, [this] { return exited_; })) kill(pid_, SIGKILL);
    lock.unlock();
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  // The join comes before the close because the reader uses events_ until it ends; a descriptor
  // closed earlier could be reused under it.
  if (reader_.joinable()) reader_.join();
  if (events_ >= 0) {
    close(events_);
    events_ = -1;
  }
}

// How the query text begins; a question the next job cut short may have
// sent less.
static const std::string kQuestionStart = "%!PS-Adobe-2.0\r\n%%Title: What the printer holds";

// Compares only as many bytes as both have, so a job of just "%!PS" counts as a question; an empty
// one does not.
bool IsQuestionJob(const std::string &bytes) {
  size_t n = std::min(bytes.size(), kQuestionStart.size());
  return n > 0 && bytes.compare(0, n, kQuestionStart, 0, n) == 0;
}

std::vector<PrinterJob> JobsBesideQuestions(const VirtualPrinter &printer) {
  std::vector<PrinterJob> jobs;
  // Jobs() builds a new vector on each call, so moving elements out of it takes nothing from the
  // printer.
  for (PrinterJob &job : printer.Jobs())
    if (!IsQuestionJob(job.bytes)) jobs.push_back(std::move(job));
  return jobs;
}

std::string ReceivedBesideQuestions(const VirtualPrinter &printer) {
  std::string received = printer.Received();
  std::string kept;
  // Writing ^D for the end-of-job byte and Q for a question, "A^D^DQ^D" goes as follows: A and the
  // empty run leave "A^D^D", then Q is dropped with its own ^D and takes one more off, leaving
  // "A^D".
  for (size_t at = 0; at < received.size();) {
    size_t end = std::min(received.find('\x04', at), received.size());
    std::string run = received.substr(at, end - at);
    at = end + 1;
    if (IsQuestionJob(run)) {
      // The question's opening end-of-job character follows the one that
      // ended what came before.
      if (kept.size() >= 2 && kept.compare(kept.size() - 2, 2, "\x04\x04") == 0) kept.pop_back();
      continue;
    }
    kept += run;
    // A last run that no end-of-job byte closed gets none here either.
    if (end < received.size()) kept += '\x04';
  }
  return kept;
}

bool WaitForJobsBesideQuestions(VirtualPrinter &printer, std::size_t n) {
  // Questions count among the ended jobs, so the target grows until enough others are found: for n
  // = 2 with one question among the first two, the second round waits for 3. Each round has the
  // full default timeout of WaitForJobs.
  for (std::size_t ended = n;; ++ended) {
    if (!printer.WaitForJobs(ended)) return false;
    if (JobsBesideQuestions(printer).size() >= n) return true;
  }
}

}  // namespace pagelark::test
