// Opening among other users: another user's symbolic link in a shared
// (sticky, world-writable) directory is never followed, whatever the
// system's fs.protected_symlinks says; links the kernel's rule allows are;
// and the user's own folders are made and checked on every use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/platform.h"
#include "support/other_user.h"
#include "support/temp_dir.h"

namespace {

using pagelark::test::ReadFile;
using pagelark::test::RunAsOtherUser;
using pagelark::test::TempDir;

// A directory the other user can reach, with a root-only file in it and
// folders of every kind beside: shared (sticky, world-writable, root's),
// open (world-writable, not sticky) and theirs (sticky, the other user's).
class LinksAmongUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why = pagelark::test::WhyNoOtherUser();
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(chmod(dir_.Path().c_str(), 0755), 0);
    secret_ = dir_.Write("secret", "root only");
    ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
    for (const char *name : {"shared", "open"}) ASSERT_EQ(mkdir(dir_.Join(name).c_str(), 0), 0);
    ASSERT_EQ(chmod(dir_.Join("shared").c_str(), 01777), 0);
    ASSERT_EQ(chmod(dir_.Join("open").c_str(), 0777), 0);
    ASSERT_EQ(RunAsOtherUser({"mkdir", "-m", "1777", dir_.Join("shared/theirs")}), 0);
  }

  // A link planted by the other user.
  void Plant(const std::string &target, const std::string &link) {
    ASSERT_EQ(RunAsOtherUser({"ln", "-s", target, dir_.Join(link)}), 0) << link;
  }

  TempDir dir_;
  std::string secret_;
};

// What the kernel does with fs.protected_symlinks=1, this machine's setting
// or not: writing through the other user's link in the shared directory is
// refused before anything is created or truncated.
TEST_F(LinksAmongUsers, FollowsOnlyWhatTheKernelsRuleAllows) {
  Plant(secret_, "shared/printer-output.ps");
  Plant(dir_.Join("shared/created"), "shared/dangling.ps");
  Plant(dir_.Path(), "shared/folder");
  Plant(secret_, "open/printer-output.ps");
  Plant(secret_, "shared/theirs/printer-output.ps");
  ASSERT_EQ(symlink(secret_.c_str(), dir_.Join("shared/own.ps").c_str()), 0);
  struct Case {
    const char *path;
    bool follows;
  } cases[] = {
      {"shared/printer-output.ps", false},
      {"shared/dangling.ps", false},
      {"shared/folder/secret", false},  // a link on the way counts as well
      {"open/printer-output.ps", true},
      {"shared/theirs/printer-output.ps", true},  // the link's owner owns the directory
      {"shared/own.ps", true},
  };
  for (const Case &c : cases) {
    std::string reason;
    int fd = platform::OpenFollowingOwnLinks(dir_.Join(c.path).c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600, &reason);
    int error = errno;
    EXPECT_EQ(fd >= 0, c.follows) << c.path << ": " << reason;
    if (fd >= 0) {
      EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
      close(fd);
      ASSERT_EQ(chmod(secret_.c_str(), 0600), 0);
      dir_.Write("secret", "root only");
    } else {
      EXPECT_EQ(error, EACCES) << c.path;
      EXPECT_NE(reason.find("another user's symbolic link in a shared directory"),
                std::string::npos)
          << c.path << ": " << reason;
    }
    EXPECT_EQ(ReadFile(secret_), "root only") << c.path;
  }
  struct stat info {};
  EXPECT_NE(lstat(dir_.Join("shared/created").c_str(), &info), 0);
}

// Links of the user's own, relative and absolute, in chains and through
// "..", open what they name; a loop ends, and O_NOFOLLOW is kept.
TEST(OwnLinks, ChainsRelativeAndAbsoluteOpenTheirFile) {
  TempDir dir;
  std::string file = dir.Write("a/b/file", "found");
  ASSERT_EQ(symlink("b/file", dir.Join("a/relative").c_str()), 0);
  ASSERT_EQ(symlink(dir.Join("a/relative").c_str(), dir.Join("absolute").c_str()), 0);
  ASSERT_EQ(symlink("a/b", dir.Join("folder").c_str()), 0);
  ASSERT_EQ(symlink("loop", dir.Join("loop").c_str()), 0);
  pagelark::test::CurrentDir here(dir.Path());
  struct Case {
    std::string path;
    int flags;
    int error;  // 0: opens the file
  } cases[] = {
      {"absolute", O_RDONLY, 0},         {dir.Join("folder/../b/file"), O_RDONLY, 0},
      {"folder/file", O_RDONLY, 0},      {"./a/relative", O_RDONLY, 0},
      {"loop", O_RDONLY, ELOOP},         {"absolute", O_RDONLY | O_NOFOLLOW, ELOOP},
      {"a/b/file/x", O_RDONLY, ENOTDIR}, {"missing/file", O_RDONLY, ENOENT},
      {"folder/", O_WRONLY, EISDIR},
  };
  for (const Case &c : cases) {
    std::string reason;
    int fd = platform::OpenFollowingOwnLinks(c.path.c_str(), c.flags, 0, &reason);
    if (c.error == 0) {
      ASSERT_GE(fd, 0) << c.path << ": " << reason;
      char text[8] = {};
      EXPECT_EQ(read(fd, text, sizeof text), 5) << c.path;
      EXPECT_STREQ(text, "found") << c.path;
      close(fd);
    } else {
      EXPECT_LT(fd, 0) << c.path;
      EXPECT_EQ(errno, c.error) << c.path << ": " << reason;
    }
  }
}

// A process's descriptors in /proc name pipes that no path reaches: as
// /dev/stdout does, they open what the descriptor holds.
TEST(OwnLinks, ADescriptorInProcOpensItsPipe) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  std::string reason;
  std::string path = "/dev/fd/" + std::to_string(ends[1]);
  int fd = platform::OpenFollowingOwnLinks(path.c_str(), O_WRONLY, 0, &reason);
  ASSERT_GE(fd, 0) << reason;
  EXPECT_EQ(write(fd, "p", 1), 1);
  char got = 0;
  EXPECT_EQ(read(ends[0], &got, 1), 1);
  EXPECT_EQ(got, 'p');
  for (int each : {fd, ends[0], ends[1]}) close(each);
}

// The user's own folder is made private when missing and refused when it
// is a link, another user's, or open to others.
TEST_F(LinksAmongUsers, PrivateFoldersAreCheckedOnEveryUse) {
  const std::string made = dir_.Join("made");
  std::string reason;
  int fd = platform::OpenPrivateFolder(made, true, &reason);
  ASSERT_GE(fd, 0) << reason;
  close(fd);
  struct stat info {};
  ASSERT_EQ(lstat(made.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(mkdir(dir_.Join("loose").c_str(), 0700), 0);
  ASSERT_EQ(chmod(dir_.Join("loose").c_str(), 0755), 0);
  ASSERT_EQ(symlink(made.c_str(), dir_.Join("link").c_str()), 0);
  ASSERT_EQ(RunAsOtherUser({"mkdir", "-m", "700", dir_.Join("shared/squatted")}), 0);
  struct Case {
    std::string path;
    const char *why;
  } cases[] = {
      {dir_.Join("link"), "not a directory"},
      {dir_.Join("shared/squatted"), "belongs to another user"},
      {dir_.Join("loose"), "is open to other users"},
  };
  for (const Case &c : cases) {
    EXPECT_LT(platform::OpenPrivateFolder(c.path, true, &reason), 0) << c.path;
    EXPECT_EQ(reason, c.path + ": " + c.why);
  }
  // Another user's $XDG_RUNTIME_DIR (after su) is passed by for the user's
  // folder in /tmp.
  setenv("XDG_RUNTIME_DIR", dir_.Join("shared/squatted").c_str(), 1);
  std::string path;
  fd = platform::OpenUserRuntimeFolder(&path, &reason);
  unsetenv("XDG_RUNTIME_DIR");
  ASSERT_GE(fd, 0) << reason;
  close(fd);
  EXPECT_EQ(path, "/tmp/runtime-" + std::to_string(geteuid()));
}

}  // namespace
