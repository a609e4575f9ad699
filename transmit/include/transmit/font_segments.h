// Reading the segments of a font file in the PFB layout, with a precise
// outcome for each way a file can fail to be one.
#pragma once

#include "platform/kernel.h"

#define PFB_MARKER 0x80
#define PFB_CLEARTEXT 1
#define PFB_BINARY 2
#define PFB_END 3
#define PFB_HEADER 6

// Outcomes of reading a font file. Each problem names the offset of the
// segment header where it was found.
#define PFB_FONT 0         // a font: clear text, binary, then the trailer
#define PFB_BADMARKER 1    // no segment marker where a segment must begin
#define PFB_BADTYPE 2      // a segment type other than clear text, binary or end
#define PFB_PASTEND 3      // a header or a segment runs past the end by `excess` bytes
#define PFB_NOBINARY 4     // the font ends before any binary segment
#define PFB_BINARYFIRST 5  // a binary segment comes before any clear text

struct FONTSEGMENT {
  BYTE type;     // PFB_CLEARTEXT or PFB_BINARY
  DWORD offset;  // of the data in the file
  DWORD length;
};

// The place of a walk over the segments, and what ended it.
struct FONTWALK {
  DWORD position;
  BOOL sawClear;
  BOOL sawBinary;
  BOOL sawTrailer;  // a clear-text segment has followed a binary one
  int problem;      // PFB_FONT, or what made the file no font
  DWORD problemOffset;
  DWORD excess;  // PFB_PASTEND: bytes missing at the end of the file
};

// Starts a walk at the beginning of the file.
void StartFontWalk(FONTWALK *walk);
// Finds the segment at the walk's position: 1 with the segment, 0 at the end
// of the font, -1 when the file is no font (walk->problem says why). Once
// the trailer has been read, anything that is not a whole clear-text or
// binary segment ends the font. Reads nothing past length bytes.
int NextFontSegment(const BYTE *content, DWORD length, FONTWALK *walk, FONTSEGMENT *segment);
// The same over an open file of length bytes, reading only the headers; the
// file's position is left anywhere.
int NextFileSegment(HFILE file, DWORD length, FONTWALK *walk, FONTSEGMENT *segment);
// The step of both: header holds the first min(left, PFB_HEADER) bytes at
// the walk's position, left the bytes from there to the end.
int NextSegmentAt(const BYTE *header, DWORD left, FONTWALK *walk, FONTSEGMENT *segment);
// Walks the whole file: PFB_FONT when it is a font with a binary segment,
// else the problem, with its offset and excess in *walk.
int CheckFontSegments(const BYTE *content, DWORD length, FONTWALK *walk);
int CheckFileSegments(HFILE file, DWORD length, FONTWALK *walk);
