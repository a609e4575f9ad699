// Private directories for tests, and reading files back.
#pragma once

#include <filesystem>
#include <string>

namespace pagelark::test {

// A private directory that is removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &Path() const { return path_; }
  std::string Join(const std::string &name) const { return path_ + "/" + name; }
  // Writes a file (and its folders) below the directory and returns its
  // full path.
  std::string Write(const std::string &name, const std::string &content) const;

 private:
  std::string path_;
};

// Makes a directory current for the life of the object.
class CurrentDir {
 public:
  explicit CurrentDir(const std::string &path);
  ~CurrentDir();
  CurrentDir(const CurrentDir &) = delete;
  CurrentDir &operator=(const CurrentDir &) = delete;

 private:
  std::filesystem::path saved_;
};

// A fresh private directory that lives until the process ends (a forked
// run's until its parent's run ends). Returns its path.
std::string MakeTempDir();

// Reads a whole file; empty when it cannot be read.
std::string ReadFile(const std::string &path);
// Writes a whole file at path.
void WriteFile(const std::string &path, const std::string &bytes);

}  // namespace pagelark::test
