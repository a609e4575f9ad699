/*
 * Gives tests private directories and moves file contents in and out of them as raw bytes. TempDir
 * and CurrentDir tie their effect to an object's life: the constructor makes or enters a directory
 * and throws on failure, the destructor undoes that and ignores errors. The current directory
 * belongs to the whole process, so nested CurrentDir objects must end in reverse order.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace pagelark::test {

TempDir::TempDir() {
  const char *base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/pagelark-test-XXXXXX";
  // mkdtemp replaces the X characters in place, so it needs a writable buffer with its own
  // terminating zero.
  std::vector<char> buf(templ.begin(), templ.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string &name, const std::string &content) const {
  std::string path = Join(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A failed open also leaves the stream in a failed state, so it is caught here too.
  if (!out) throw std::runtime_error("cannot write " + path);
  return path;
}

CurrentDir::CurrentDir(const std::string &path) : saved_(std::filesystem::current_path()) {
  std::filesystem::current_path(path);
}

CurrentDir::~CurrentDir() {
  std::error_code ignored;
  std::filesystem::current_path(saved_, ignored);
}

std::string ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string MakeTempDir() {
  // One directory per process holds them all and goes at its exit.
  static TempDir root;
  std::string base = root.Path() + "/dir-XXXXXX";
  std::vector<char> name(base.begin(), base.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) ADD_FAILURE() << "mkdtemp failed";
  return name.data();
}

void WriteFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace pagelark::test
