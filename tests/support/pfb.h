// Type 1 font files (PFB) for tests: a builder of their segments, and the
// oracle of what a download puts on the port for one.
//
//   std::string pfb = pagelark::test::Pfb()
//                         .Text("%!PS-AdobeFont-1.0: Test 001\n")
//                         .Binary(pagelark::test::BinaryBytes(300))
//                         .Text(trailer)
//                         .End()
//                         .Bytes();
//   EXPECT_EQ(port.Written(), Framed({FontDownload(pfb)}));
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace pagelark::test {

// Segment types of a PFB file.
enum : int { kPfbText = 1, kPfbBinary = 2, kPfbEnd = 3 };

// Builds a PFB file: each segment is the 0x80 marker, its type and a 32-bit
// little-endian length, then its data; the end segment has no length.
class Pfb {
 public:
  Pfb &Text(const std::string &data) { return Segment(kPfbText, data); }
  Pfb &Binary(const std::string &data) { return Segment(kPfbBinary, data); }
  Pfb &Segment(int type, const std::string &data);
  Pfb &End();
  // Bytes as they are, for malformed files.
  Pfb &Raw(const std::string &bytes);
  const std::string &Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// n bytes of a fixed pattern that begins with 0x00, 0x0A and 0xFF.
std::string BinaryBytes(std::size_t n);
// The bytes as upper-case hexadecimal text, no blanks or line ends.
std::string Hex(const std::string &bytes);

// A small made font named name: a clear-text segment whose header line and
// /FontName give the name, binaryBytes of binary part, the usual trailer of
// 512 zeros and cleartomark, and the end segment.
std::string MadeFont(const std::string &name, std::size_t binaryBytes = 256);

// The font with every occurrence of from in its first segment replaced by
// to, the segment's length adjusted.
std::string RenamedFont(const std::string &pfb, const std::string &from, const std::string &to);
// The name after /FontName in the font's clear text; empty when none.
std::string FontNameOf(const std::string &pfb);

// The preamble that keeps a downloaded font resident.
std::string Exitserver(const std::string &password = "0");

// What the download of a font sends between its end-of-job characters: the
// preamble, then each segment up to the end segment (or the first bytes
// that are no segment), clear text as it is and binary as Hex.
std::string FontDownload(const std::string &pfb, const std::string &preamble = Exitserver());
// The same for the font file at path.
std::string FontDownloadOf(const std::string &path, const std::string &preamble = Exitserver());

// A stream of jobs as a download sends them: each job between end-of-job
// characters (Ctrl-D), one before the first.
std::string Framed(const std::vector<std::string> &jobs);
// Splits a stream at its end-of-job characters into the parts between
// them; *framed tells whether the first and last bytes are end-of-job
// characters (no parts when not).
std::vector<std::string> SplitJobs(const std::string &stream, bool *framed);

}  // namespace pagelark::test
