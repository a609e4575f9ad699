// Reading the segments of a font file in the PFB layout.
#pragma once

#include "platform/wintypes.h"

#define PFB_MARKER 0x80
#define PFB_CLEARTEXT 1
#define PFB_BINARY 2
#define PFB_END 3
#define PFB_HEADER 6

struct FONTSEGMENT {
  BYTE type;     // PFB_CLEARTEXT or PFB_BINARY
  DWORD offset;  // of the data in the file
  DWORD length;
};

// The place of a walk over the segments.
struct FONTWALK {
  DWORD position;
  BOOL sawBinary;
  BOOL clearAfterBinary;  // a clear-text segment has followed a binary one
};

// Finds the segment at the walk's position: 1 with the segment, 0 at the end
// of the font, -1 when the data is not in the layout. Reads nothing past
// length bytes.
int NextFontSegment(const BYTE *content, DWORD length, FONTWALK *walk, FONTSEGMENT *segment);
// 1 when the whole font is in the layout and holds a binary segment, else -1.
int CheckFontSegments(const BYTE *content, DWORD length);
