// An OpenType font with PostScript outlines as a CFF font set: the CFF
// table handed to the FontSetInit procedure set's StartData. StartData
// reads its bytes from the current file, so the line it stands on and the
// bytes go as hexadecimal text through an ASCIIHexDecode filter that is
// made the current file: the data then holds no byte a link could take as
// flow control or as the end of the job.
#include "font_out.h"

int SendCffFont(int16_t port, LPCSTR path, LONG face, LPCSTR preamble, HWND hwnd) {
  BYTE *data;
  DWORD length;
  char psName[FONT_PSNAME];
  int result = ReadCffFont(path, face, &data, &length, psName);
  if (result != SEND_OK) return result;
  result = WriteWhole(port, hwnd, preamble, lstrlen(preamble));
  if (result == SEND_OK) {
    FONTOUT out;
    char line[FONT_PSNAME + 32];
    StartFontOut(&out, port, hwnd, length);
    PutText(&out, "%!PS-Adobe-3.0 Resource-FontSet\n");
    PutText(&out, "/FontSetInit /ProcSet findresource begin\n");
    PutText(&out, "currentfile /ASCIIHexDecode filter cvx exec\n");
    int count = wsprintf(line, "/%s %lu StartData ", (LPCSTR)psName, length);
    PutHex(&out, (const BYTE *)line, (DWORD)count);
    out.done = 0;
    PutHex(&out, data, length);
    PutText(&out, "\n>\n");
    result = FinishFontOut(&out);
  }
  FreeCffData(data);
  return result;
}
