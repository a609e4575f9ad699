// Serial settings: the device control block, the Windows definition text
// ("9600,n,8,1,x" after the port name) and the termios line they stand for.
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port.h"

namespace platform::comm {
namespace {

// One row ties together the forms in which a line speed appears, so a rate can be found from
// definition text, from the control block's BaudRate or from a termios speed code. ReadSpeed,
// SpeedOfBaud and SpeedOfCode each search by a different column, and a speed without a row is
// unknown to all three.
struct Speed {
  uint32_t rate;
  UINT baud;  // the rate, or its CBR_ code where it does not fit
  speed_t code;
  const char *shortForm;  // the two-digit form of the definition text
};

const Speed kSpeeds[] = {
    {110, 110, B110, "11"},
    {150, 150, B150, "15"},
    {300, 300, B300, "30"},
    {600, 600, B600, "60"},
    {1200, 1200, B1200, "12"},
    {2400, 2400, B2400, "24"},
    {4800, 4800, B4800, "48"},
    {9600, 9600, B9600, "96"},
    {19200, 19200, B19200, "19"},
    {38400, 38400, B38400, nullptr},
    {57600, 57600, B57600, nullptr},
    {115200, CBR_115200, B115200, nullptr},
    {230400, CBR_230400, B230400, nullptr},
    {460800, CBR_460800, B460800, nullptr},
    {500000, CBR_500000, B500000, nullptr},
    {576000, CBR_576000, B576000, nullptr},
    {921600, CBR_921600, B921600, nullptr},
    {1000000, CBR_1000000, B1000000, nullptr},
    {1152000, CBR_1152000, B1152000, nullptr},
    {1500000, CBR_1500000, B1500000, nullptr},
    {2000000, CBR_2000000, B2000000, nullptr},
    {2500000, CBR_2500000, B2500000, nullptr},
    {3000000, CBR_3000000, B3000000, nullptr},
    {3500000, CBR_3500000, B3500000, nullptr},
    {4000000, CBR_4000000, B4000000, nullptr},
};

// Takes the stored BaudRate form, not the plain rate: for 115200 that is CBR_115200. Null means no
// row matches.
const Speed *SpeedOfBaud(UINT baud) {
  for (const Speed &each : kSpeeds) {
    if (each.baud == baud) return &each;
  }
  return nullptr;
}

const Speed *SpeedOfCode(speed_t code) {
  for (const Speed &each : kSpeeds) {
    if (each.code == code) return &each;
  }
  return nullptr;
}

std::string Trimmed(const std::string &text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

// Matches the whole field as text, so "96" and "9600" both store 9600, while "09600" is refused. A
// refused field leaves BaudRate as it was.
bool ReadSpeed(const std::string &field, DCB *dcb) {
  for (const Speed &each : kSpeeds) {
    if ((each.shortForm && field == each.shortForm) || field == std::to_string(each.rate)) {
      dcb->BaudRate = each.baud;
      return true;
    }
  }
  return false;
}

bool ReadParity(const std::string &field, DCB *dcb) {
  static const char kLetters[] = "noems";  // in the order of NOPARITY ... SPACEPARITY
  if (field.size() != 1) return false;
  const char *found = std::strchr(kLetters, std::tolower(static_cast<unsigned char>(field[0])));
  // strchr also matches the terminating zero, so a zero character in the field would otherwise
  // pass as index 5.
  if (!found || !*found) return false;
  // The letter's position is the parity code: "E" is lowered to "e", found at index 2, and stored
  // as EVENPARITY.
  dcb->Parity = static_cast<BYTE>(found - kLetters);
  dcb->fParity = dcb->Parity != NOPARITY;
  return true;
}

bool ReadByteSize(const std::string &field, DCB *dcb) {
  if (field.size() != 1 || field[0] < '5' || field[0] > '8') return false;
  dcb->ByteSize = static_cast<BYTE>(field[0] - '0');
  return true;
}

bool ReadStopBits(const std::string &field, DCB *dcb) {
  if (field == "1")
    dcb->StopBits = ONESTOPBIT;
  else if (field == "1.5")
    dcb->StopBits = ONE5STOPBITS;
  else if (field == "2")
    dcb->StopBits = TWOSTOPBITS;
  else
    return false;
  return true;
}

// "x": XON/XOFF both ways; "p": the hardware handshake.
bool ReadFlow(const std::string &field, DCB *dcb) {
  if (field.size() != 1) return false;
  char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(field[0])));
  if (letter != 'x' && letter != 'p') return false;
  // Both pairs are written for either letter, so choosing one handshake turns the other off.
  dcb->fOutX = dcb->fInX = letter == 'x';
  dcb->fOutxCtsFlow = dcb->fRtsflow = letter == 'p';
  if (letter == 'x') {
    dcb->XonChar = 0x11;
    dcb->XoffChar = 0x13;
  }
  return true;
}

}  // namespace

// Clears the whole block first, so flags not set below end up zero, including both flow controls
// and fParity.
void DefaultState(BYTE id, DCB *dcb) {
  *dcb = DCB{};
  dcb->Id = id;
  dcb->BaudRate = 9600;
  dcb->ByteSize = 8;
  dcb->Parity = NOPARITY;
  dcb->StopBits = ONESTOPBIT;
  dcb->fBinary = 1;
  dcb->XonChar = 0x11;
  dcb->XoffChar = 0x13;
}

// Reads the fields by position, each reader changing only its own part of the block. With
// "1200,,7" the speed becomes 1200, parity stays as it was and the byte size becomes 7. A refused
// field makes the result IE_DEFAULT, but the other fields are still applied, so the block may have
// changed on failure too. Null counts as empty text and changes nothing.
int ParseSettings(const char *settings, DCB *dcb) {
  bool (*const readers[])(const std::string &, DCB *) = {ReadSpeed, ReadParity, ReadByteSize,
                                                         ReadStopBits, ReadFlow};
  std::vector<std::string> fields;
  std::string text = settings ? settings : "";
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    fields.push_back(Trimmed(
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    // Tested after the push, so the text behind the last comma, even if empty, counts as a field.
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // More than five fields is an error, though the first five are still read.
  int result = fields.size() > 5 ? IE_DEFAULT : 0;
  for (size_t i = 0; i < fields.size() && i < 5; ++i) {
    if (fields[i].empty()) continue;  // an empty field keeps the present value
    if (!readers[i](fields[i], dcb)) result = IE_DEFAULT;
  }
  return result;
}

void StateFromTermios(const termios &tio, BYTE id, DCB *dcb) {
  DefaultState(id, dcb);
  // A speed code missing from the table leaves the 9600 set by DefaultState.
  if (const Speed *speed = SpeedOfCode(cfgetospeed(&tio))) dcb->BaudRate = speed->baud;
  switch (tio.c_cflag & CSIZE) {
    case CS5:
      dcb->ByteSize = 5;
      break;
    case CS6:
      dcb->ByteSize = 6;
      break;
    case CS7:
      dcb->ByteSize = 7;
      break;
    default:
      dcb->ByteSize = 8;
      break;
  }
  if (tio.c_cflag & PARENB) {
    bool odd = (tio.c_cflag & PARODD) != 0;
    // CMSPAR turns odd and even into a fixed parity bit: with PARODD it is mark, without it space.
    // TermiosFromState writes the same pairs.
    if (tio.c_cflag & CMSPAR)
      dcb->Parity = odd ? MARKPARITY : SPACEPARITY;
    else
      dcb->Parity = odd ? ODDPARITY : EVENPARITY;
    dcb->fParity = 1;
  }
  // CSTOPB is a single bit, so one and a half stop bits written by TermiosFromState read back as
  // two.
  dcb->StopBits = (tio.c_cflag & CSTOPB) ? TWOSTOPBITS : ONESTOPBIT;
  dcb->fOutX = (tio.c_iflag & IXON) != 0;
  dcb->fInX = (tio.c_iflag & IXOFF) != 0;
  dcb->fOutxCtsFlow = dcb->fRtsflow = (tio.c_cflag & CRTSCTS) != 0;
  dcb->XonChar = static_cast<char>(tio.c_cc[VSTART]);
  dcb->XoffChar = static_cast<char>(tio.c_cc[VSTOP]);
}

// Stops the terminal layer from translating, echoing or interpreting bytes. Speed, size, parity
// and flow control are left alone, so OpenDevice keeps the line's present ones and
// TermiosFromState sets them afterwards.
void MakeRaw(termios *tio) {
  tio->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IUCLC | IMAXBEL);
  tio->c_oflag &= ~OPOST;
  tio->c_lflag &= ~(ECHO | ECHONL | ECHOE | ECHOK | ICANON | ISIG | IEXTEN);
  // CLOCAL ignores the modem status lines, so a missing carrier does not hold up or hang up the
  // line.
  tio->c_cflag |= CREAD | CLOCAL;
  tio->c_cc[VMIN] = 1;
  tio->c_cc[VTIME] = 0;
}

// Changes the given termios in place. A BaudRate without a table row leaves its present speed.
void TermiosFromState(const DCB &dcb, termios *tio) {
  MakeRaw(tio);
  if (const Speed *speed = SpeedOfBaud(dcb.BaudRate)) {
    cfsetispeed(tio, speed->code);
    cfsetospeed(tio, speed->code);
  }
  static const tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  // The old bits must go before new ones are ORed in, or two sizes or parities would mix.
  tio->c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // Size 7 gives index 2, CS7; a size outside 5 to 8 falls back to CS8.
  tio->c_cflag |= kSizes[dcb.ByteSize >= 5 && dcb.ByteSize <= 8 ? dcb.ByteSize - 5 : 3];
  switch (dcb.Parity) {
    case ODDPARITY:
      tio->c_cflag |= PARENB | PARODD;
      break;
    case EVENPARITY:
      tio->c_cflag |= PARENB;
      break;
    case MARKPARITY:
      tio->c_cflag |= PARENB | PARODD | CMSPAR;
      break;
    case SPACEPARITY:
      tio->c_cflag |= PARENB | CMSPAR;
      break;
    default:
      break;
  }
  if (dcb.StopBits != ONESTOPBIT) tio->c_cflag |= CSTOPB;
  if (dcb.fOutxCtsFlow || dcb.fRtsflow) tio->c_cflag |= CRTSCTS;
  tio->c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  // INPCK checks parity on input only; PARENB above already follows Parity alone, whatever fParity
  // says.
  if (dcb.fParity && dcb.Parity != NOPARITY) tio->c_iflag |= INPCK;
  // IXON lets the other end pause our output, while IXOFF lets us pause its sending.
  if (dcb.fOutX) tio->c_iflag |= IXON;
  if (dcb.fInX) tio->c_iflag |= IXOFF;
  tio->c_cc[VSTART] = static_cast<cc_t>(dcb.XonChar);
  tio->c_cc[VSTOP] = static_cast<cc_t>(dcb.XoffChar);
}

}  // namespace platform::comm
