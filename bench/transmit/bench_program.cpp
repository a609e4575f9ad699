/*
 * Wraps one font transfer in a complete print job on LPT1:, whose target comes from the profile
 * text, so SetUpProgram has to run before RunFontJob.
 */
#include "bench_program.h"

#include "platform/platform.h"

const char kBenchPreamble[] = "serverdict begin 0 exitserver";

void SetUpProgram(const std::string &profile) {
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
  int result = SendTypeOneFont(port, path, kBenchPreamble, 0);
  WriteComm(port, &eoj, 1);
  CloseComm(port);
  return result;
}
