// The PostScript texts as the program sends them: read byte for byte from
// the source tree, with the password placeholder replaced.
#pragma once

#include <string>
#include <vector>

namespace pagelark::test {

// The placeholder the texts carry where the exitserver password goes.
inline constexpr const char *kPasswordPlaceholder = "@PASSWORD@";

// Reads app/resources/<file> unchanged; fails the calling test if it cannot.
std::string ReadText(const std::string &file);

// The text with every placeholder replaced by password.
std::string WithPassword(const std::string &text, const std::string &password);

// The lines of a CRLF text without their line ends; a text that does not
// end with CRLF yields its trailing part as a last line.
std::vector<std::string> SplitCrlfLines(const std::string &text);

}  // namespace pagelark::test
