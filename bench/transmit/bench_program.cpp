#include "bench_program.h"

#include "app/ids.h"
#include "app/state.h"
#include "platform/platform.h"
#include "platform/resources.h"

APPSTATE AppState;

namespace {

const STRINGRESOURCE kStrings[] = {{IDS_EXITSERVER, "serverdict begin 0 exitserver"}};
const RESOURCETABLE kResources = {kStrings, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0};

}  // namespace

void SetUpProgram(const std::string &profile) {
  SetInstanceResources(1, &kResources);
  AppState.hInstance = 1;
  platform::UseProfileText(profile);
}

int RunFontJob(const char *path) {
  const BYTE eoj = EOJ_CHAR;
  int16_t port = OpenComm("LPT1:", INQUEUE_SIZE, OUTQUEUE_SIZE);
  if (port < 0) return 0;
  if (WriteComm(port, &eoj, 1) == 0) {
    CloseComm(port);
    return 0;
  }
  int result = SendTypeOneFont(port, path, 0);
  WriteComm(port, &eoj, 1);
  CloseComm(port);
  return result;
}
