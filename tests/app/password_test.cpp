// The exitserver password: which values are one PostScript token, how the
// setting is read, where the value goes, and how a bad one stops the start.
#include "app/password.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app_resources.h"
#include "app/program.h"
#include "base/ids.h"
#include "platform/platform.h"
#include "support/program/scenario.h"

using namespace pagelark::test;

namespace {

struct TokenCase {
  const char *value;
  bool valid;
};

const TokenCase kTokenCases[] = {
    {"0", true},
    {"-12", true},
    {"+7", true},
    {"123456789012345678901", true},    // 21 characters
    {"1234567890123456789012", false},  // 22
    {"(secret)", true},
    {"()", true},
    {"(a(b)c)", true},   // balanced parentheses inside
    {"(a\\)b)", true},   // an escaped parenthesis does not count
    {"(a\\\\)", true},   // an escaped backslash, then the end
    {"(abc\\)", false},  // the escape takes the closing parenthesis
    {"(ab", false},
    {"(a)b)", false},   // ends early, text after it
    {"(a)(b)", false},  // two tokens
    {"(a(b)", false},
    {"", false},
    {"abc", false},  // a name, not an integer or a string
    {"1 2", false},
    {"12a", false},
    {"-", false},
    {"(a\tb)", false},  // control character
    {"(a\nb)", false},
    {"0 exitserver", false},
};

TEST(PasswordTokenTest, AcceptsOneIntegerOrStringOfAtMost21Characters) {
  for (const TokenCase &c : kTokenCases) {
    EXPECT_EQ(CheckPasswordToken(c.value), c.valid ? 1 : -1) << "value: " << c.value;
  }
}

TEST(PasswordSettingTest, DefaultsToZeroAndReadsThePagelarkSection) {
  char password[PASSWORD_MAX + 1];
  platform::UseProfileText("[devices]\r\n");
  EXPECT_EQ(LoadPasswordSetting(password, sizeof(password)), 1);
  EXPECT_STREQ(password, "0");
  platform::UseProfileText("[Pagelark]\r\nPassword=(Lark 1992)\r\n");
  EXPECT_EQ(LoadPasswordSetting(password, sizeof(password)), 1);
  EXPECT_STREQ(password, "(Lark 1992)");
  platform::UseProfileText("[pagelark]\r\npassword=(unbalanced\r\n");
  EXPECT_EQ(LoadPasswordSetting(password, sizeof(password)), -1);
  EXPECT_STREQ(password, "");
}

std::string LoadText(LPCSTR name) {
  HRSRC found = FindResource(PAGELARK_INSTANCE, name, "TEXT");
  HGLOBAL loaded = LoadResource(PAGELARK_INSTANCE, found);
  std::string text = LockResource(loaded);
  GlobalUnlock(loaded);
  FreeResource(loaded);
  return text;
}

TEST(PasswordResourcesTest, ThePasswordReplacesEveryPlaceholderAndTheLengthsFollowIt) {
  for (const char *password : {"0", "(a longer password)"}) {
    const int n = (int)strlen(password);
    ASSERT_EQ(InstallResources(PAGELARK_INSTANCE, password), 1);
    char preamble[EXITSERVER_SIZE];
    LoadString(PAGELARK_INSTANCE, IDS_EXITSERVER, preamble, sizeof(preamble));
    EXPECT_EQ(std::string(preamble), std::string("serverdict begin ") + password + " exitserver");
    std::string init = LoadText("init");
    std::string header = LoadText("PSHEADER");
    EXPECT_EQ((int)init.size(), 62 + n);
    EXPECT_EQ((int)header.size(), 8074 + n);
    EXPECT_EQ(init.find(PASSWORD_PLACEHOLDER), std::string::npos);
    EXPECT_EQ(header.find(PASSWORD_PLACEHOLDER), std::string::npos);
    EXPECT_NE(init.find(std::string("\r\n") + password + "\r\n"), std::string::npos);
    EXPECT_NE(header.find(preamble), std::string::npos);
  }
}

// A bad setting stops the start with a message that names the setting and
// never shows the value.
TEST(PasswordStartTest, AnInvalidSettingStopsTheStartWithoutShowingTheValue) {
  InChild([] {
    std::string dir = MakeTempDir();
    std::string errors = dir + "/stderr";
    platform::UseProfileText("[Pagelark]\r\nPassword=(TopSecret\r\n");
    FILE *redirected = freopen(errors.c_str(), "w", stderr);
    ASSERT_NE(redirected, nullptr);
    platform::HeadlessFrontEnd fe(80, 30);
    int code = RunPagelark(&fe);
    fflush(stderr);
    EXPECT_EQ(code, EXIT_STARTFAILED);
    std::string message = ReadFile(errors);
    EXPECT_NE(message.find("Password="), std::string::npos) << message;
    EXPECT_NE(message.find("[Pagelark]"), std::string::npos) << message;
    EXPECT_EQ(message.find("TopSecret"), std::string::npos) << message;
    EXPECT_EQ(FindWindow("Pagelark", NULL), 0);
  });
}

}  // namespace
