// BuildCommDCB over definition texts of ports that are not open: every field
// read, every field that cannot be read left at the defaults.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/comm.h"

namespace {

struct DcbCase {
  const char *text;
  int result;
  BYTE id;
  UINT baud;
  BYTE byteSize;
  BYTE parity;
  BYTE stopBits;
  bool outX;
  bool inX;
  bool cts;
};

const DcbCase kCases[] = {
    {"COM1:9600,n,8,1,x", 0, 0, 9600, 8, NOPARITY, ONESTOPBIT, true, true, false},
    {"COM1:38400,n,8,1", 0, 0, 38400, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:57600,n,8,1", 0, 0, 57600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:115200,n,8,1,x", 0, 0, CBR_115200, 8, NOPARITY, ONESTOPBIT, true, true, false},
    {"COM1:230400,n,8,1", 0, 0, CBR_230400, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:921600,n,8,1", 0, 0, CBR_921600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:4000000,n,8,1", 0, 0, CBR_4000000, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:14400,n,8,1", IE_DEFAULT, 0, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM2:96,N,8,1", 0, 1, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:,,,,", 0, 0, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"com3:1200,e,7,2", 0, 2, 1200, 7, EVENPARITY, TWOSTOPBITS, false, false, false},
    {"COM1:19,o,5,1.5,p", 0, 0, 19200, 5, ODDPARITY, ONE5STOPBITS, false, false, true},
    {"COM1: 2400 , m , 8 , 1 ", 0, 0, 2400, 8, MARKPARITY, ONESTOPBIT, false, false, false},
    {"LPT1:", 0, 0x80, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:fast,q,9,3,z", IE_DEFAULT, 0, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"COM1:4800,n,8,1,x,extra", IE_DEFAULT, 0, 4800, 8, NOPARITY, ONESTOPBIT, true, true, false},
    {"PRN:9600,n,8,1", IE_BADID, 0, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
    {"9600,n,8,1", IE_BADID, 0, 9600, 8, NOPARITY, ONESTOPBIT, false, false, false},
};

TEST(BuildCommDcb, ReadsDefinitionTexts) {
  for (const DcbCase &c : kCases) {
    SCOPED_TRACE(c.text);
    DCB dcb;
    std::memset(&dcb, 0xA5, sizeof dcb);
    EXPECT_EQ(BuildCommDCB(c.text, &dcb), c.result);
    EXPECT_EQ(dcb.Id, c.id);
    EXPECT_EQ(dcb.BaudRate, c.baud);
    EXPECT_EQ(dcb.ByteSize, c.byteSize);
    EXPECT_EQ(dcb.Parity, c.parity);
    EXPECT_EQ(dcb.StopBits, c.stopBits);
    EXPECT_EQ(dcb.fOutX, c.outX);
    EXPECT_EQ(dcb.fInX, c.inX);
    EXPECT_EQ(dcb.fOutxCtsFlow, c.cts);
    EXPECT_EQ(dcb.fBinary, 1);
    EXPECT_EQ(dcb.XonChar, 0x11);
    EXPECT_EQ(dcb.XoffChar, 0x13);
  }
}

TEST(OpenComm, RefusesNamesThatAreNoPort) {
  for (const char *name :
       {"LPT0:", "COM", "PRN", "COM1:x", "COM01:", "LPT1234567:", "", "AUX1:", "NET 1:"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(OpenComm(name, 2, 512), IE_BADID);
  }
  EXPECT_EQ(OpenComm(nullptr, 2, 512), IE_BADID);
}

TEST(CommCalls, OnAHandleThatIsNotOpenFailWithoutHarm) {
  COMSTAT status;
  EXPECT_EQ(WriteComm(7, "x", 1), 0);
  EXPECT_EQ(GetCommError(7, &status), CE_MODE);
  EXPECT_EQ(status.cbOutQue, 0);
  EXPECT_EQ(FlushComm(-1, 1), IE_NOPEN);
  EXPECT_EQ(CloseComm(7), IE_NOPEN);
  DCB dcb;
  BuildCommDCB("COM4:9600,n,8,1", &dcb);
  EXPECT_EQ(SetCommState(&dcb), IE_NOPEN);
}

}  // namespace
