// The TrueType and OpenType readers over any bytes, and the writers that
// turn what they read into a Type 42 font or a CFF font set: a face read
// has a PostScript name of name characters alone, and whatever a writer
// puts on the port is text, each byte printable or a line end, whatever
// the tables held.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "support/comm/comm_testing.h"
#include "support/fuzz/input_file.h"
#include "transmit/font_files.h"

namespace {

BOOL IsNameText(LPCSTR name) {
  for (; *name; ++name) {
    if (*name <= ' ' || *name > '~' || strchr("/[]{}()<>%", *name)) return FALSE;
  }
  return TRUE;
}

// A port that takes every write and checks that it is text; the calls it
// records are forgotten after each input.
struct SINK {
  std::shared_ptr<pagelark::test::CommScript> script;
  int16_t port;
};

SINK OpenSink() {
  auto script = std::make_shared<pagelark::test::CommScript>();
  script->onCall = [](const pagelark::test::CommCall &call) {
    if (call.kind != pagelark::test::CommCallKind::Write) return;
    for (unsigned char c : call.bytes) {
      if (c != '\n' && (c < ' ' || c > '~')) abort();
    }
  };
  pagelark::test::InstallScriptedPort("LPT1:", script);
  int16_t port = OpenComm("LPT1:", INQUEUE_SIZE, OUTQUEUE_SIZE);
  if (port < 0) abort();
  return SINK{script, port};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The name claims no kind: the content alone decides the reader.
  static const pagelark::test::InputFile input("input");
  static const SINK sink = OpenSink();
  // Type 1 files have harnesses of their own and are sent as they are.
  int kind = FontKindOfContent(data, size < FONT_HEADBYTES ? (DWORD)size : FONT_HEADBYTES);
  if (kind == FONT_PFB || kind == FONT_PFA) return 0;
  LPCSTR path = input.Write(data, size).c_str();
  FONTFACE face;
  LONG faces = 1;
  if (ReadFontFace(path, 0, &face) == SEND_OK) {
    if (!IsNameText(face.psName) || (face.kind != FONT_TRUETYPE && face.kind != FONT_CFF)) abort();
    faces = face.faces;
  }
  for (LONG k = 0; k < faces && k < 2; ++k) SendFontFile(sink.port, path, k, "", 0);
  sink.script->calls.clear();
  return 0;
}
