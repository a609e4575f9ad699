// Profiles (WIN.INI format) for the program under test: one "PostScript
// Printer" on a port, and the target the port goes to.
#pragma once

#include <string>

#include "support/temp_dir.h"

namespace pagelark::test {

// The profile's text: a [devices] section with one "PostScript Printer" on
// port, and a [targets] section mapping port to target, followed by extra.
std::string ProfileText(const std::string &port, const std::string &target,
                        const std::string &extra = "");
// The same text with the printer on LPT1:.
std::string ProfileWithTarget(const std::string &target, const std::string &extra = "");
// Writes the profile's text into dir as win.ini. Returns its path.
std::string WriteProfile(const TempDir &dir, const std::string &port, const std::string &target,
                         const std::string &extra = "");

}  // namespace pagelark::test
