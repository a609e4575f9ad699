// The sample page of a font: the Sample text, which defines PrintSample,
// and the line of the string table that calls it with the font's name,
// its file and its kind.
#include "base/ids.h"
#include "browser/browser.h"
#include "job_frame.h"
#include "transmit/font_files.h"

// Room for the line: each of its three strings may grow four times when
// escaped.
#define SAMPLELINE_SIZE (TEXTA_SIZE + 4 * (FONTNAME_SIZE + FILENAME_SIZE + 16))

// text as the inside of a PostScript string: ( ) and \ escaped, any byte
// that is not printable ASCII as an octal escape.
static void EscapeText(LPCSTR text, LPSTR out) {
  for (; *text; ++text) {
    BYTE c = (BYTE)*text;
    if (c == '(' || c == ')' || c == '\\') {
      *out++ = '\\';
      *out++ = (char)c;
    } else if (c < ' ' || c > '~') {
      *out++ = '\\';
      *out++ = (char)('0' + (c >> 6));
      *out++ = (char)('0' + ((c >> 3) & 7));
      *out++ = (char)('0' + (c & 7));
    } else {
      *out++ = (char)c;
    }
  }
  *out = '\0';
}

int SendSamplePage(PRINTJOB *job, LPCSTR path, WORD face) {
  char name[FONTNAME_SIZE] = "";
  LONG faces;
  int kind = ReadFontEntry(path, face, name, &faces);
  if (kind == 0 || name[0] == '\0') return SEND_OK;
  // The page names the file as it is named on disk, not by its 8.3 alias,
  // cut to FILENAME_SIZE - 1.
  char file[FILENAME_SIZE];
  if (GetLongPathName(path, file, sizeof(file)) == 0) {
    int n = 0;
    for (; path[n] && n < FILENAME_SIZE - 1; ++n) file[n] = path[n];
    file[n] = '\0';
  }
  char escapedName[4 * FONTNAME_SIZE];
  char escapedFile[4 * FILENAME_SIZE];
  char format[TEXTA_SIZE];
  char line[SAMPLELINE_SIZE];
  EscapeText(name, escapedName);
  EscapeText(file, escapedFile);
  LoadString(AppState.hInstance, IDS_SAMPLELINE, format, TEXTA_SIZE);
  int length = wsprintf(line, format, (LPCSTR)escapedName, (LPCSTR)escapedFile, FontKindName(kind));
  // On a print server's queue the sample is a job of its own, named after
  // the font; one the server did not complete has been reported.
  StartJobFile(job, name);
  int result = SendJobText(job->port, job->hwnd, "Sample");
  if (result == SEND_OK) result = WriteWhole(job->port, job->hwnd, line, length);
  return EndSentFile(job, result) == SEND_STALLED ? SEND_STALLED : SEND_OK;
}
