// The command line of pagelark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"

namespace {

// Feeds argument lists to ParseOptions through Parse, which builds argv and keeps the printed text
// out of the test output, and compares the outcome with a table row. When the result is -1 the
// loop checks the exit code and skips the option fields; when it is 1 the fields are compared and
// the row's exit code is not looked at. A second table treats the options of a --send run the same
// way, and the last test covers a profile that cannot be read.
struct OptionCase {
  std::vector<std::string> args;
  int result;    // ParseOptions: 1 run, -1 end now
  int exitCode;  // when it ends now
  const char *profile;
  bool postCommand;
  UINT command;
  int printers = 0;  // --send: the printers named and the files
  int files = 0;
};

const OptionCase kOptionCases[] = {
    {{}, 1, 0, NULL, false, 0},
    {{"--profile", "/tmp/x.ini"}, 1, 0, "/tmp/x.ini", false, 0},
    {{"--command", "34"}, 1, 0, NULL, true, 34},
    {{"--profile", "p.ini", "--command", "0"}, 1, 0, "p.ini", true, 0},
    {{"--help"}, -1, 0, NULL, false, 0},
    {{"--version"}, -1, 0, NULL, false, 0},
    {{"--command"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--command", "x"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--command", "65536"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--command", "-1"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--profile"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--bogus"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--send", "a.pfb", "b.ps"}, 1, 0, NULL, false, 0, 0, 2},
    {{"--send", "--printer", "Office", "--printer", "Lab", "a.pfb"}, 1, 0, NULL, false, 0, 2, 1},
    {{"--send", "--", "--odd-name.ps"}, 1, 0, NULL, false, 0, 0, 1},
    {{"--send"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--send", "--printer"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--printer", "Office", "--send"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--printer", "Office"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"a.pfb"}, -1, EXIT_USAGE, NULL, false, 0},
    {{"--send", "--command", "34", "a.pfb"}, -1, EXIT_USAGE, NULL, false, 0},
};

// ParseOptions of "pagelark ARGS", what it prints set aside.
int Parse(const std::vector<std::string> &args, PROGRAMOPTIONS *options, int *exitCode) {
  // argv points into the strings of args instead of copying them, so args has to outlive the call.
  std::vector<char *> argv{(char *)"pagelark"};
  for (const std::string &a : args) argv.push_back((char *)a.c_str());
  *exitCode = -100;
  // googletest allows one capture per stream at a time, so each start here needs its Get call
  // below before the next row is parsed. The -100 set above makes a --help row pass only if
  // ParseOptions itself stores the 0.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  int result = ParseOptions((int)argv.size(), argv.data(), options, exitCode);
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  return result;
}

TEST(OptionsTest, ParsesTheCommandLine) {
  for (const OptionCase &c : kOptionCases) {
    PROGRAMOPTIONS options;
    int exitCode;
    int result = Parse(c.args, &options, &exitCode);
    std::string name = c.args.empty() ? "(none)" : c.args[0];
    EXPECT_EQ(result, c.result) << name;
    if (result < 0) {
      EXPECT_EQ(exitCode, c.exitCode) << name;
      continue;
    }
    // NULL becomes an empty string on both sides, so this check does not tell a path left unset
    // from an empty one.
    EXPECT_STREQ(options.profilePath ? options.profilePath : "", c.profile ? c.profile : "")
        << name;
    EXPECT_EQ(options.postCommand, c.postCommand) << name;
    EXPECT_EQ(options.command, c.command) << name;
    // The file count doubles as the expected send flag, which works because every accepted --send
    // row in this table names a file. A dry run without files would fail here.
    EXPECT_EQ(options.send != 0, c.files > 0) << name;
    EXPECT_EQ(options.printerCount, c.printers) << name;
    EXPECT_EQ(options.fileCount, c.files) << name;
  }
}

// The options of a --send run: each only with --send, and a dry run needs
// no file.
TEST(OptionsTest, SendRunOptions) {
  struct SendCase {
    std::vector<std::string> args;
    int result;
    int jobs, retries;
    bool dryRun, report;
  };
  // Without --jobs the expected count is 0, while a typed 0 is refused, so 0 marks the option as
  // absent. Retries have no such mark: --retry 0 is accepted and reads like no --retry. Rows with
  // -1 leave the later members zero, and the loop never reads them.
  const SendCase cases[] = {
      {{"--send", "--jobs", "4", "--retry", "2", "a.ps"}, 1, 4, 2, false, false},
      {{"--send", "--dry-run", "--report", "json"}, 1, 0, 0, true, true},
      {{"--send", "--retry", "0", "a.ps"}, 1, 0, 0, false, false},
      {{"--send", "--jobs", "0", "a.ps"}, -1},
      {{"--send", "--jobs", "x", "a.ps"}, -1},
      {{"--send", "--retry", "-1", "a.ps"}, -1},
      {{"--send", "--report", "xml", "a.ps"}, -1},
      {{"--send", "--report"}, -1},
      {{"--dry-run"}, -1},
      {{"--jobs", "2"}, -1},
      {{"--report", "json"}, -1},
  };
  for (const SendCase &c : cases) {
    PROGRAMOPTIONS options;
    int exitCode;
    int result = Parse(c.args, &options, &exitCode);
    std::string name = c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
    EXPECT_EQ(result, c.result) << name;
    if (result < 0) {
      EXPECT_EQ(exitCode, EXIT_USAGE) << name;
      continue;
    }
    EXPECT_EQ(options.jobs, c.jobs) << name;
    EXPECT_EQ(options.retries, c.retries) << name;
    EXPECT_EQ(options.dryRun != 0, c.dryRun) << name;
    EXPECT_EQ(options.reportJson != 0, c.report) << name;
  }
}

TEST(OptionsTest, AProfileThatCannotBeReadStopsTheStart) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(ChooseProfile("/nonexistent/pagelark.ini"), -1);
  std::string message = testing::internal::GetCapturedStderr();
  EXPECT_NE(message.find("cannot read the profile"), std::string::npos) << message;
}

}  // namespace
