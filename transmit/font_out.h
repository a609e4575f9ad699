// The text of a generated font, gathered into chunks that go out through
// the paced writer as they fill.
#pragma once

#include "transmit/font_files.h"

struct FONTOUT {
  int16_t port;
  HWND hwnd;
  int result;   // SEND_OK until a write fails; then nothing more is written
  UINT used;    // characters waiting in chunk
  UINT column;  // characters on the current line of hexadecimal text
  DWORD done;   // source bytes written as hexadecimal text, for the progress
  DWORD total;  // source bytes the progress counts to
  char chunk[HEXCHUNK_SIZE];
};

void StartFontOut(FONTOUT *out, int16_t port, HWND hwnd, DWORD total);
void PutText(FONTOUT *out, LPCSTR text);
// A PostScript string literal of text, with ( ) and \ escaped.
void PutString(FONTOUT *out, LPCSTR text);
// count bytes as hexadecimal text, in lines of 64 bytes.
void PutHex(FONTOUT *out, const BYTE *data, DWORD count);
// Writes what waits; SEND_OK, or the first failure of a write.
int FinishFontOut(FONTOUT *out);
