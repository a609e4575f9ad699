// The last error of a call, per thread, and its text.
#include <cstring>

#include "platform/kernel.h"

namespace {
// FormatMessage never reads this per-thread slot; callers pass it the code themselves.
thread_local DWORD lastError = 0;
}  // namespace

DWORD GetLastError(void) {
  return lastError;
}

void SetLastError(DWORD error) {
  lastError = error;
}

DWORD FormatMessage(DWORD flags, const void *source, DWORD messageId, DWORD languageId,
                    LPSTR buffer, DWORD size, va_list *arguments) {
  (void)source;
  (void)languageId;
  (void)arguments;
  // A zero size must stop here, or size - 1 below would wrap around.
  if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) return 0;
  const char *text = std::strerror(static_cast<int>(messageId));
  DWORD n = static_cast<DWORD>(std::strlen(text));
  // Leaves room for the NUL: with size 5, "Permission denied" becomes "Perm" and 4 is returned.
  if (n > size - 1) n = size - 1;
  std::memcpy(buffer, text, n);
  buffer[n] = '\0';
  return n;
}
