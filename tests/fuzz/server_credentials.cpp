// The reader of the credentials file over any content: a password it
// gives is ended within its buffer, one line's rest, and comes with a user
// name of one word; when it finds none, the user and password asked with
// are left as they were.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "job_frame.h"
#include "support/fuzz/input_file.h"

namespace {

const char kServer[] = "print.example:631";
const char kUser[] = "alice";
const char kGuard = '\x5A';

// The harness's own config folder, for this process alone.
const pagelark::test::InputFile &Credentials() {
  static const pagelark::test::InputFile file("pagelark/credentials");
  setenv("XDG_CONFIG_HOME", file.Folder().c_str(), 1);
  return file;
}

BOOL IsWord(const char *text, size_t size) {
  size_t length = strnlen(text, size);
  return length > 0 && length < size && strcspn(text, " \t\r\n") == length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const pagelark::test::InputFile &file = Credentials();
  file.Write(data, size);
  char user[32];
  char password[64];
  strcpy(user, kUser);
  memset(password, kGuard, sizeof password);
  BOOL found = ProvideServerPassword(kServer, user, sizeof user, password, sizeof password, FALSE);
  if (!found) {
    if (strcmp(user, kUser) != 0) abort();
    for (char c : password) {
      if (c != kGuard) abort();
    }
    return 0;
  }
  size_t length = strnlen(password, sizeof password);
  if (length == 0 || length == sizeof password || strcspn(password, "\r\n") != length) abort();
  if (!IsWord(user, sizeof user)) abort();
  return 0;
}
