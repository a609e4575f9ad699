// Reading and checking the exitserver password. The value is never shown,
// logged or written anywhere; only whether it is valid leaves this file.
#include "app/password.h"

#include <string.h>

#include "app/app_resources.h"

// Longer than any valid value, so that a cut value is still seen as too long.
#define SETTING_BUFFER 64

static int IsDigit(char c) {
  return c >= '0' && c <= '9';
}

static int IsControl(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// An optional sign and at least one digit.
static int CheckInteger(LPCSTR value) {
  int at = (value[0] == '+' || value[0] == '-') ? 1 : 0;
  if (!value[at]) return -1;
  for (; value[at]; ++at) {
    if (!IsDigit(value[at])) return -1;
  }
  return 1;
}

// A string literal that spans the whole value: it opens with '(' and its
// closing ')' is the last character. Balanced parentheses may stand inside;
// a backslash takes the next character with it, so an escaped ')' neither
// closes the string nor counts.
static int CheckString(LPCSTR value) {
  if (value[0] != '(') return -1;
  int depth = 0;
  for (int at = 0; value[at]; ++at) {
    char c = value[at];
    if (c == '\\') {
      if (!value[at + 1]) return -1;
      ++at;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && --depth == 0) return value[at + 1] ? -1 : 1;
  }
  return -1;
}

int CheckPasswordToken(LPCSTR value) {
  int length = lstrlen(value);
  if (length == 0 || length > PASSWORD_MAX) return -1;
  for (int at = 0; at < length; ++at) {
    if (IsControl((unsigned char)value[at])) return -1;
  }
  if (value[0] == '(') return CheckString(value);
  return CheckInteger(value);
}

int LoadPasswordSetting(LPSTR out, int size) {
  char value[SETTING_BUFFER];
  GetProfileString("Pagelark", "Password", "0", value, sizeof(value));
  int valid = CheckPasswordToken(value) == 1 && lstrlen(value) < size;
  if (valid)
    lstrcpy(out, value);
  else if (size > 0)
    out[0] = '\0';
  explicit_bzero(value, sizeof(value));
  return valid ? 1 : -1;
}
