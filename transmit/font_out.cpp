// Generated font text through the paced writer, one chunk of at most
// HEXCHUNK_SIZE characters at a time, in its check-before form.
#include "font_out.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";
// Source bytes on a line of hexadecimal text.
const UINT kHexLine = 64;

// After a failure the waiting text is dropped, so callers can go on putting text without checking
// and the chunk still never overflows.
void Flush(FONTOUT *out) {
  if (out->used == 0 || out->result != SEND_OK) {
    out->used = 0;
    return;
  }
  PACEDRUN run = {(const BYTE *)out->chunk, out->used, 0, 0, NULL, NULL};
  out->result = PacedWrite(out->port, out->hwnd, &run, PW_CHECKBEFORE);
  out->used = 0;
  SetProgress(out->hwnd, out->done < out->total ? out->done : out->total, out->total);
}

void Put(FONTOUT *out, char c) {
  // A full chunk goes out only when another character comes, so the last one waits for
  // FinishFontOut.
  if (out->used == HEXCHUNK_SIZE) Flush(out);
  out->chunk[out->used++] = c;
}

}  // namespace

void StartFontOut(FONTOUT *out, int16_t port, HWND hwnd, DWORD total) {
  out->port = port;
  out->hwnd = hwnd;
  out->result = SEND_OK;
  out->used = 0;
  out->column = 0;
  out->done = 0;
  // Keeps the progress from counting to zero when there are no bytes.
  out->total = total > 0 ? total : 1;
  SetProgress(hwnd, 0, out->total);
}

void PutText(FONTOUT *out, LPCSTR text) {
  for (; *text; ++text) Put(out, *text);
}

void PutString(FONTOUT *out, LPCSTR text) {
  Put(out, '(');
  for (; *text; ++text) {
    if (*text == '(' || *text == ')' || *text == '\\') Put(out, '\\');
    Put(out, *text);
  }
  Put(out, ')');
}

void PutHex(FONTOUT *out, const BYTE *data, DWORD count) {
  for (DWORD k = 0; k < count; ++k) {
    Put(out, kHexDigits[data[k] >> 4]);
    Put(out, kHexDigits[data[k] & 0x0F]);
    // Counts source bytes, so a line has 128 digits. The column carries over between calls.
    if (++out->column == kHexLine) {
      Put(out, '\n');
      out->column = 0;
    }
  }
  // Added after the loop, so flushes during this call still report the earlier count.
  out->done += count;
}

int FinishFontOut(FONTOUT *out) {
  Flush(out);
  return out->result;
}
