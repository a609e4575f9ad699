// wsprintf as the 16-bit system formats: int arguments are 16-bit values
// unless the 'l' prefix asks for a 32-bit LONG or DWORD.
#include <cstdarg>
#include <cstdint>

#include "platform/kernel.h"

namespace {

constexpr int kMaxOutput = 1024;  // bytes, the final NUL included

// One parsed '%' sequence, filled by ParseConversion and read by PutConversion and its helpers. A
// precision of -1 means that none was given, which differs from 0: "%.0s" prints nothing, "%s" the
// whole text.
struct Conversion {
  bool left = false;
  bool zero = false;
  bool alternate = false;
  int width = 0;
  int precision = -1;
  bool isLong = false;
  char type = 0;
};

class Output {
 public:
  explicit Output(LPSTR out) : out_(out) {}
  void Put(char c) {
    // Characters past the first 1023 are dropped, which keeps the last byte for the NUL of Finish.
    // The length returned counts only what was stored.
    if (length_ < kMaxOutput - 1) out_[length_++] = c;
  }
  void Repeat(char c, int n) {
    for (int i = 0; i < n; ++i) Put(c);
  }
  int Finish() {
    out_[length_] = '\0';
    return length_;
  }

 private:
  LPSTR out_;
  int length_ = 0;
};

// Reads a conversion after its '%'; returns the position after it.
LPCSTR ParseConversion(LPCSTR p, Conversion *conversion) {
  // Flags may come in any order and repeat. A leading 0 is taken here, so "%-08d" gives left, zero
  // and a width of 8.
  for (;; ++p) {
    if (*p == '-')
      conversion->left = true;
    else if (*p == '0')
      conversion->zero = true;
    else if (*p == '#')
      conversion->alternate = true;
    else
      break;
  }
  for (; *p >= '0' && *p <= '9'; ++p) {
    // Digits past the limit are consumed but not added: the width reaches 10239 (1023 * 10 + 9) at
    // most, so a long run of digits cannot overflow it.
    if (conversion->width < kMaxOutput) conversion->width = conversion->width * 10 + (*p - '0');
  }
  if (*p == '.') {
    conversion->precision = 0;
    for (++p; *p >= '0' && *p <= '9'; ++p) {
      if (conversion->precision < kMaxOutput)
        conversion->precision = conversion->precision * 10 + (*p - '0');
    }
  }
  if (*p == 'l') {
    conversion->isLong = true;
    ++p;
  } else if (*p == 'h') {
    ++p;
  }
  conversion->type = *p;
  // At the end of the format the position stays on the NUL, so that the loop in wvsprintf stops
  // there.
  return *p ? p + 1 : p;
}

// Writes body (with an optional sign or 0x prefix) padded to the width.
void PutField(Output &out, const Conversion &conversion, const char *prefix, const char *body,
              int bodyLength, int zeros) {
  int prefixLength = 0;
  while (prefix[prefixLength]) ++prefixLength;
  int total = prefixLength + zeros + bodyLength;
  int pad = conversion.width > total ? conversion.width - total : 0;
  // Zeros fill the width only for a right-aligned number without a precision. For -42, "%05d"
  // gives "-0042", the sign before the zeros, while "%05.3d" gives " -042".
  bool padWithZeros = conversion.zero && !conversion.left && conversion.precision < 0 &&
                      conversion.type != 's' && conversion.type != 'c';
  if (!conversion.left && !padWithZeros) out.Repeat(' ', pad);
  for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
  if (padWithZeros) out.Repeat('0', pad);
  out.Repeat('0', zeros);
  for (int i = 0; i < bodyLength; ++i) out.Put(body[i]);
  if (conversion.left) out.Repeat(' ', pad);
}

void PutNumber(Output &out, const Conversion &conversion, uint32_t magnitude, bool negative) {
  char digits[16];
  int count = 0;
  unsigned base = (conversion.type == 'x' || conversion.type == 'X') ? 16 : 10;
  const char *set = conversion.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
  // The test comes last so that 0 still yields one digit. Digits come out lowest first and are
  // turned round below; 32 bits need ten at most.
  do {
    digits[count++] = set[magnitude % base];
    magnitude /= base;
  } while (magnitude);
  char body[16];
  for (int i = 0; i < count; ++i) body[i] = digits[count - 1 - i];
  int zeros = conversion.precision > count ? conversion.precision - count : 0;
  const char *prefix = "";
  if (negative)
    prefix = "-";
  else if (conversion.alternate && base == 16)
    prefix = conversion.type == 'X' ? "0X" : "0x";
  PutField(out, conversion, prefix, body, count, zeros);
}

void PutConversion(Output &out, const Conversion &conversion, va_list &args) {
  switch (conversion.type) {
    case 'd':
    case 'i': {
      // Without 'l' only the low 16 bits count: 40000 prints as -25536 here, and -1 as 65535 under
      // %u.
      int32_t value =
          conversion.isLong ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
      // Subtracting as unsigned gives -2147483648 its magnitude 2147483648, which an int32_t
      // cannot hold.
      uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
      PutNumber(out, conversion, magnitude, value < 0);
      break;
    }
    case 'u':
    case 'x':
    case 'X': {
      uint32_t value = conversion.isLong ? va_arg(args, uint32_t)
                                         : static_cast<uint16_t>(va_arg(args, unsigned));
      PutNumber(out, conversion, value, false);
      break;
    }
    case 's': {
      LPCSTR text = va_arg(args, LPCSTR);
      if (!text) text = "(null)";
      int length = 0;
      while (text[length] && (conversion.precision < 0 || length < conversion.precision)) ++length;
      PutField(out, conversion, "", text, length, 0);
      break;
    }
    case 'c': {
      char c = static_cast<char>(va_arg(args, int));
      PutField(out, conversion, "", &c, 1, 0);
      break;
    }
    default:
      // An unknown conversion stands for itself, as does "%%".
      if (conversion.type) out.Put(conversion.type);
      break;
  }
}

}  // namespace

int wvsprintf(LPSTR out, LPCSTR format, va_list args) {
  if (!out) return 0;
  va_list rest;
  // PutConversion takes the list by reference, so that each argument read moves it on for the next
  // conversion. Where va_list is an array type, the parameter args is only a pointer and cannot
  // bind to that reference; this local copy can.
  va_copy(rest, args);
  Output result(out);
  for (LPCSTR p = format ? format : ""; *p;) {
    if (*p != '%') {
      result.Put(*p++);
      continue;
    }
    Conversion conversion;
    p = ParseConversion(p + 1, &conversion);
    PutConversion(result, conversion, rest);
  }
  va_end(rest);
  return result.Finish();
}

int wsprintf(LPSTR out, LPCSTR format, ...) {
  va_list args;
  va_start(args, format);
  int length = wvsprintf(out, format, args);
  va_end(args);
  return length;
}
