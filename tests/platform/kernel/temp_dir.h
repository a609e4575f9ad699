// A private temporary directory for one test, removed with its contents.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TempDir {
 public:
  TempDir() {
    const char *base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as not set.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kernel-test-XXXXXX";
    // mkdtemp writes the name it chose over the X's, so pattern then holds the real path. On
    // failure the path stays empty.
    path_ = mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    // Taking the error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy would remove the directory while the other object still uses it.
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  std::string Join(const std::string &name) const { return path_ + "/" + name; }
  void Write(const std::string &name, const std::string &content) const {
    std::filesystem::create_directories(std::filesystem::path(Join(name)).parent_path());
    std::ofstream(Join(name), std::ios::binary) << content;
  }

 private:
  std::string path_;
};

// Makes a directory current for the life of the object.
class CurrentDir {
 public:
  // The old directory is saved before the change. Declare this after the TempDir it enters, so
  // that it leaves before the removal.
  explicit CurrentDir(const std::string &path) : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDir() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }

 private:
  std::filesystem::path saved_;
};
