/*
 * Builds WIN.INI text by joining strings; ProfileWithTarget and WriteProfile both go through
 * ProfileText. The port goes in twice, as the device's port and as the [targets] key, so that the
 * two match.
 */
#include "support/profile_text.h"

namespace pagelark::test {

std::string ProfileText(const std::string &port, const std::string &target,
                        const std::string &extra) {
  return "[devices]\nPostScript Printer=PSCRIPT," + port + "\n\n[targets]\n" + port + "=" + target +
         "\n\n" + extra;
}

std::string ProfileWithTarget(const std::string &target, const std::string &extra) {
  return ProfileText("LPT1:", target, extra);
}

std::string WriteProfile(const TempDir &dir, const std::string &port, const std::string &target,
                         const std::string &extra) {
  return dir.Write("win.ini", ProfileText(port, target, extra));
}

}  // namespace pagelark::test
