/*
 * Loads PostScript resource texts and prepares them for comparison, with string functions that
 * share no state.
 */
#include "support/printer/ps_text.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace pagelark::test {

std::string ReadText(const std::string &file) {
  const std::string path = std::string(PAGELARK_SOURCE_DIR) + "/app/resources/" + file;
  std::ifstream in(path, std::ios::binary);
  // EXPECT_TRUE does not return, so an unreadable file fails the test and still yields an empty
  // string.
  EXPECT_TRUE(in.good()) << "cannot read " << path;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string WithPassword(const std::string &text, const std::string &password) {
  const std::string placeholder = kPasswordPlaceholder;
  std::string out;
  size_t at = 0;
  // The search resumes after the placeholder in text, so inserted passwords are not searched
  // themselves.
  for (size_t hit; (hit = text.find(placeholder, at)) != std::string::npos;
       at = hit + placeholder.size()) {
    out.append(text, at, hit - at);
    out += password;
  }
  out.append(text, at, std::string::npos);
  return out;
}

std::vector<std::string> SplitCrlfLines(const std::string &text) {
  std::vector<std::string> lines;
  size_t at = 0;
  for (size_t end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  // "a\r\n\r\nb" gives "a", "" and "b".
  if (at < text.size()) lines.push_back(text.substr(at));
  return lines;
}

}  // namespace pagelark::test
