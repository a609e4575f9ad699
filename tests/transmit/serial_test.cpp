// The serial settings of a COM port: the definition text made from the
// [ports] entry, XON/XOFF added for output, the block applied. The cases run
// in order on one open port: a field left empty keeps what the port has.
#include "support/comm/transmit_fixture.h"

using namespace pagelark::test;

namespace {

using SerialTest = TransmitTest;

struct SerialCase {
  const char *profile;
  const char *portName;
  std::string definition;
  UINT baud;
  bool inX;
};

TEST_F(SerialTest, DefinitionTextIsThePortNameAndItsEntry) {
  const SerialCase cases[] = {
      {"[ports]\nCOM2:=19200,n,8,1\n", "COM1:", "COM1:,,,,", 9600, false},
      {"[ports]\nCOM1:=4800,n,8,1\n", "COM1:", "COM1:4800,n,8,1", 4800, false},
      {"[ports]\ncom1:=1200,e,7,1,x\n", "com1:", "com1:1200,e,7,1,x", 1200, true},
  };
  for (const SerialCase &c : cases) {
    SCOPED_TRACE(c.definition);
    platform::UseProfileText(c.profile);
    StartTrace();
    ConfigureSerialPort(c.portName);
    ASSERT_EQ(trace, "BS");
    EXPECT_EQ(script->calls[0].bytes, c.definition);
    const DCB &applied = script->calls[1].dcb;
    EXPECT_EQ(applied.Id, 0);
    EXPECT_EQ(applied.BaudRate, c.baud);
    EXPECT_EQ(applied.fOutX, 1);
    EXPECT_EQ(applied.fInX, c.inX);  // input flow control stays as the entry says
    EXPECT_EQ(applied.XonChar, 0x11);
    EXPECT_EQ(applied.XoffChar, 0x13);
  }
}

TEST_F(SerialTest, LongEntryIsCutToTheProfileBuffer) {
  platform::UseProfileText("[ports]\nCOM1:=2400,n,8,1," + std::string(60, 'x') + "\n");
  ConfigureSerialPort("COM1:");
  ASSERT_EQ(trace, "BS");
  EXPECT_EQ(script->calls[0].bytes, "COM1:2400,n,8,1," + std::string(49 - 11, 'x'));
  EXPECT_EQ(script->calls[1].dcb.BaudRate, 2400);
  EXPECT_EQ(script->calls[1].dcb.fOutX, 1);
}

}  // namespace
