/*
 * Builds Type 1 font files segment by segment, takes them apart again, and works out the bytes a
 * download of one should produce. Segments does the parsing for RenamedFont and FontDownload;
 * Framed and SplitJobs put jobs between Ctrl-D characters and take them out again.
 */
#include "support/pfb.h"

#include <cstdint>

#include "support/temp_dir.h"

namespace pagelark::test {

Pfb &Pfb::Segment(int type, const std::string &data) {
  bytes_ += '\x80';
  bytes_ += static_cast<char>(type);
  const auto length = static_cast<uint32_t>(data.size());
  // Lowest byte first: 300 bytes of data give 2C 01 00 00.
  for (int shift = 0; shift < 32; shift += 8) bytes_ += static_cast<char>((length >> shift) & 0xFF);
  bytes_ += data;
  return *this;
}

Pfb &Pfb::End() {
  bytes_ += "\x80\x03";
  return *this;
}

Pfb &Pfb::Raw(const std::string &bytes) {
  bytes_ += bytes;
  return *this;
}

std::string BinaryBytes(std::size_t n) {
  // The explicit length is needed because the leading zero byte would end a C string at once.
  std::string bytes("\x00\x0A\xFF", 3);
  while (bytes.size() < n) bytes += static_cast<char>((bytes.size() * 131 + 7) & 0xFF);
  // Cuts the three starting bytes when n is less than 3.
  return bytes.substr(0, n);
}

std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(2 * bytes.size());
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

std::string MadeFont(const std::string &name, std::size_t binaryBytes) {
  return Pfb()
      .Text("%!PS-AdobeFont-1.0: " + name + " 001.000\n%%EndComments\n/FontName /" + name +
            " def\ncurrentfile eexec\r")
      .Binary(BinaryBytes(binaryBytes))
      .Text(std::string(512, '0') + "\ncleartomark\n")
      .End()
      .Bytes();
}

namespace {

struct SEGMENT {
  int type;
  std::string data;
};

// The segments before the end segment or the first bytes that are none.
std::vector<SEGMENT> Segments(const std::string &pfb) {
  std::vector<SEGMENT> segments;
  std::size_t at = 0;
  // A whole 6-byte header must be there, so a bare two-byte end segment at the end of the file
  // also stops the loop.
  while (at + 6 <= pfb.size() && static_cast<unsigned char>(pfb[at]) == 0x80 &&
         pfb[at + 1] != kPfbEnd) {
    std::size_t length = 0;
    for (int i = 0; i < 4; ++i)
      length |= static_cast<std::size_t>(static_cast<unsigned char>(pfb[at + 2 + i])) << (8 * i);
    // When the length exceeds what is left, substr gives the shorter rest and the next position
    // lies past the end, which ends the loop.
    segments.push_back({pfb[at + 1], pfb.substr(at + 6, length)});
    at += 6 + length;
  }
  return segments;
}

}  // namespace

std::string RenamedFont(const std::string &pfb, const std::string &from, const std::string &to) {
  std::vector<SEGMENT> segments = Segments(pfb);
  if (segments.empty()) return pfb;
  std::string clear = segments[0].data;
  // The search goes on behind the inserted text, so replacing A by AA does not match its own
  // result.
  for (std::size_t at = 0; (at = clear.find(from, at)) != std::string::npos; at += to.size())
    clear.replace(at, from.size(), to);
  // Counts the old data plus its 6-byte header, since it is a position in the unchanged input.
  // Everything from there on, the end segment included, is copied as it is.
  const std::size_t rest = 6 + segments[0].data.size();
  return Pfb().Segment(segments[0].type, clear).Raw(pfb.substr(rest)).Bytes();
}

std::string FontNameOf(const std::string &pfb) {
  std::size_t at = pfb.find("/FontName /");
  if (at == std::string::npos) return "";
  // The length of the searched text, up to and including the second slash.
  at += 11;
  // With no blank or line end behind the name, the rest of the data is taken.
  return pfb.substr(at, pfb.find_first_of(" \r\n", at) - at);
}

std::string Exitserver(const std::string &password) {
  return "serverdict begin " + password + " exitserver";
}

std::string FontDownload(const std::string &pfb, const std::string &preamble) {
  std::string out = preamble;
  for (const SEGMENT &s : Segments(pfb)) out += s.type == kPfbBinary ? Hex(s.data) : s.data;
  return out;
}

std::string FontDownloadOf(const std::string &path, const std::string &preamble) {
  return FontDownload(ReadFile(path), preamble);
}

std::string Framed(const std::vector<std::string> &jobs) {
  std::string stream = "\x04";
  for (const std::string &job : jobs) stream += job + "\x04";
  return stream;
}

std::vector<std::string> SplitJobs(const std::string &stream, bool *framed) {
  *framed = !stream.empty() && stream.front() == '\x04' && stream.back() == '\x04';
  std::vector<std::string> jobs;
  if (!*framed) return jobs;
  std::size_t start = 1;
  // Each Ctrl-D after the first closes a part: ^Da^Db^D gives a and b, two in a row give an empty
  // part, and a lone ^D counts as framed with no parts.
  for (std::size_t at = 1; at < stream.size(); ++at) {
    if (stream[at] == '\x04') {
      jobs.push_back(stream.substr(start, at - start));
      start = at + 1;
    }
  }
  return jobs;
}

}  // namespace pagelark::test
