/*
 * Runs gs as a child process over three pipes, and turns its XML text output into spans.
 * RunGhostscript feeds the input and collects both outputs in one poll loop under a deadline; a
 * nonzero exit is returned in the result and not thrown. PrinterArgs builds an argument list that
 * makes gs take its jobs from that input. ParseTxtwrite is a separate pass over text already
 * collected, line by line, with Attribute picking the fields and DecodeAttribute turning
 * references into UTF-8.
 */
#include "support/printer/ghostscript.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace pagelark::test {

namespace {

constexpr auto kTimeLimit = std::chrono::seconds(60);

// Code 0xE9, for example, is below 0x800 and gives the two bytes 0xC3 0xA9; code 0 gives a single
// zero byte.
void AppendUtf8(std::string &out, unsigned long code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes the XML character references and entities of an attribute value.
std::string DecodeAttribute(const std::string &value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '&') {
      out += value[i];
      continue;
    }
    const size_t end = value.find(';', i);
    if (end == std::string::npos) throw std::runtime_error("bad entity in " + value);
    const std::string entity = value.substr(i + 1, end - i - 1);
    if (entity.size() > 1 && entity[0] == '#') {
      const bool hex = entity[1] == 'x' || entity[1] == 'X';
      // Skips "#x" or "#" before converting, so "&#x41;" in base 16 and "&#65;" in base 10 both
      // give "A".
      AppendUtf8(out, std::strtoul(entity.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10));
    } else if (entity == "amp") {
      out += '&';
    } else if (entity == "lt") {
      out += '<';
    } else if (entity == "gt") {
      out += '>';
    } else if (entity == "quot") {
      out += '"';
    } else if (entity == "apos") {
      out += '\'';
    } else {
      throw std::runtime_error("unknown entity " + entity);
    }
    // Leaves i on the semicolon; the loop's own increment then steps past it.
    i = end;
  }
  return out;
}

// The value of attribute name in the tag that line holds, or "" if none.
std::string Attribute(const std::string &line, const std::string &name) {
  // The leading space makes the whole name match: asking for "box" does not find "bbox".
  const std::string key = " " + name + "=\"";
  const size_t at = line.find(key);
  if (at == std::string::npos) return "";
  const size_t start = at + key.size();
  return line.substr(start, line.find('"', start) - start);
}

}  // namespace

GsResult RunGhostscript(const std::vector<std::string> &args, const std::string &input,
                        const std::string &dir) {
  int in[2], out[2], err[2];
  // Close-on-exec matters for the child's copy of in[1]: if gs kept it open, it would never see
  // the end of its own input. The dup2 copies on 0, 1 and 2 do not inherit the flag and survive
  // the exec.
  if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC))
    throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(in[0], 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    // The child leaves through _exit so that it runs none of the parent's exit handlers and
    // flushes none of its copied stdio buffers. The caller sees 126 for a failed chdir and 127
    // when gs could not be executed.
    if (chdir(dir.c_str()) != 0) _exit(126);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>("gs"));
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execvp("gs", argv.data());
    _exit(127);
  }
  // The reads below reach end of file only once no write end is open, so the parent has to drop
  // its copies of the child's ends.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A blocking write of a large input could stall here while gs stalls on a full output pipe that
  // nobody reads.
  fcntl(in[1], F_SETFL, O_NONBLOCK);

  GsResult result;
  size_t written = 0;
  int inFd = in[1];
  // With nothing to write, closing at once gives gs its end of input.
  if (input.empty()) {
    close(inFd);
    inFd = -1;
  }
  int readFds[2] = {out[0], err[0]};
  std::string *sinks[2] = {&result.out, &result.err};
  const auto deadline = std::chrono::steady_clock::now() + kTimeLimit;
  bool timedOut = false;
  // The loop ends when both outputs are at end of file, whether or not all the input was taken.
  while (readFds[0] >= 0 || readFds[1] >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // poll ignores an entry with a negative descriptor and clears its revents, so closed streams
    // can keep their slots.
    pollfd fds[3] = {{readFds[0], POLLIN, 0}, {readFds[1], POLLIN, 0}, {inFd, POLLOUT, 0}};
    if (poll(fds, 3, static_cast<int>(left.count())) < 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (readFds[i] < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = read(readFds[i], buffer, sizeof buffer);
      if (got > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(got));
      } else {
        close(readFds[i]);
        readFds[i] = -1;
      }
    }
    if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t put = write(inFd, input.data() + written, input.size() - written);
      if (put > 0) written += static_cast<size_t>(put);
      if (put < 0 || written == input.size()) {
        close(inFd);
        inFd = -1;
      }
    }
  }
  if (inFd >= 0) close(inFd);
  for (int fd : readFds)
    if (fd >= 0) close(fd);
  // The kill has to come before waitpid, which would otherwise block until gs ended by itself.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  result.finished = !timedOut;
  // A child ended by a signal has no exit code and reports -1.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> PrinterArgs(const std::vector<std::string> &device) {
  std::vector<std::string> args = {
      "-q", "-dSAFER", "-dJOBSERVER", "-dBATCH", "-dNOPAUSE", "-sPAPERSIZE=letter", "-dFIXEDMEDIA"};
  args.insert(args.end(), device.begin(), device.end());
  // The "-" goes last because gs handles its arguments in order and starts reading standard input
  // there; device options after it would come too late.
  args.push_back("-");
  return args;
}

std::vector<Span> ParseTxtwrite(const std::string &xml) {
  std::vector<Span> spans;
  // Starts at -1 so that the first page line makes it 0.
  int page = -1;
  size_t at = 0;
  while (at < xml.size()) {
    size_t end = xml.find('\n', at);
    if (end == std::string::npos) end = xml.size();
    const std::string line = xml.substr(at, end - at);
    at = end + 1;
    if (line.rfind("<page", 0) == 0) {
      ++page;
    } else if (line.rfind("<span ", 0) == 0) {
      Span span;
      span.page = page;
      const std::string box = Attribute(line, "bbox");
      // A bbox of "72 100 130 100" gives x 72, y 100 and x1 130; the fourth number is not read.
      if (std::sscanf(box.c_str(), "%d %d %d", &span.x, &span.y, &span.x1) != 3)
        throw std::runtime_error("bad span: " + line);
      span.font = Attribute(line, "font");
      span.size = std::strtod(Attribute(line, "size").c_str(), nullptr);
      spans.push_back(span);
    } else if (line.rfind("<char ", 0) == 0 && !spans.empty()) {
      spans.back().text += DecodeAttribute(Attribute(line, "c"));
      // atoi stops at the first space and so takes the left edge. There is one entry for each char
      // line, while text may grow by several bytes, so an index into charX is not a byte offset
      // into text.
      spans.back().charX.push_back(std::atoi(Attribute(line, "bbox").c_str()));
    }
  }
  return spans;
}

}  // namespace pagelark::test
