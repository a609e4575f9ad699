// Puts the configured exitserver password into the preamble and the
// PostScript texts, and hands the resource table to the platform.
#include <cstring>

#include "app/app_resources.h"
#include "platform/kernel.h"

// Every TEXT resource is shorter than 32,768 characters.
#define TEXT_CAPACITY 32768
#define TEXT_SLOTS 6

static char textStore[TEXT_SLOTS][TEXT_CAPACITY];
static DATARESOURCE textTable[TEXT_SLOTS];
static RESOURCETABLE resourceTable;

// Copies text into out with each placeholder replaced by the password.
// Returns the length, or -1 when the result would not fit.
static long SubstitutePassword(const char *text, DWORD length, LPCSTR password, char *out,
                               DWORD capacity) {
  const DWORD placeholderLength = (DWORD)strlen(PASSWORD_PLACEHOLDER);
  const DWORD passwordLength = (DWORD)lstrlen(password);
  DWORD used = 0;
  for (DWORD at = 0; at < length;) {
    if (length - at >= placeholderLength &&
        memcmp(text + at, PASSWORD_PLACEHOLDER, placeholderLength) == 0) {
      if (used + passwordLength >= capacity) return -1;
      memcpy(out + used, password, passwordLength);
      used += passwordLength;
      at += placeholderLength;
    } else {
      if (used + 1 >= capacity) return -1;
      out[used++] = text[at++];
    }
  }
  out[used] = '\0';
  return (long)used;
}

int InstallResources(HINSTANCE instance, LPCSTR password) {
  if (lstrlen(password) > PASSWORD_MAX || EMBEDDED_TEXT_COUNT > TEXT_SLOTS) return -1;
  wsprintf(exitServerText, "serverdict begin %s exitserver", password);
  for (int i = 0; i < EMBEDDED_TEXT_COUNT; ++i) {
    const EMBEDDEDTEXT &text = EMBEDDED_TEXTS[i];
    long length = SubstitutePassword(text.data, text.length, password, textStore[i], TEXT_CAPACITY);
    if (length < 0) return -1;
    textTable[i] = DATARESOURCE{"TEXT", text.name, textStore[i], (DWORD)length};
  }
  resourceTable =
      RESOURCETABLE{STRING_TABLE, STRING_COUNT, MENU_TABLE, MENU_COUNT, DIALOG_TABLE,
                    DIALOG_COUNT, ICON_TABLE,   ICON_COUNT, textTable,  EMBEDDED_TEXT_COUNT};
  SetInstanceResources(instance, &resourceTable);
  return 1;
}
