// Walks the segments of a font file by their type. The font ends at an end
// segment, at the end of the data, or, once a clear-text segment has followed
// a binary one, at bytes that do not begin a segment.
#include "fontsegments.h"

int NextFontSegment(const BYTE *content, DWORD length, FONTWALK *walk, FONTSEGMENT *segment) {
  if (walk->position >= length) return 0;
  const BYTE *header = content + walk->position;
  DWORD left = length - walk->position;
  if (header[0] != PFB_MARKER) return walk->clearAfterBinary ? 0 : -1;
  if (left < 2) return -1;
  if (header[1] == PFB_END) return 0;
  if (header[1] != PFB_CLEARTEXT && header[1] != PFB_BINARY) return -1;
  if (left < PFB_HEADER) return -1;
  DWORD dataLength = (DWORD)header[2] | ((DWORD)header[3] << 8) | ((DWORD)header[4] << 16) |
                     ((DWORD)header[5] << 24);
  if (dataLength > left - PFB_HEADER) return -1;
  segment->type = header[1];
  segment->offset = walk->position + PFB_HEADER;
  segment->length = dataLength;
  walk->position = segment->offset + dataLength;
  if (segment->type == PFB_BINARY)
    walk->sawBinary = TRUE;
  else if (walk->sawBinary)
    walk->clearAfterBinary = TRUE;
  return 1;
}

int CheckFontSegments(const BYTE *content, DWORD length) {
  FONTWALK walk = {0, FALSE, FALSE};
  FONTSEGMENT segment;
  int found;

  while ((found = NextFontSegment(content, length, &walk, &segment)) > 0) {
  }
  return found == 0 && walk.sawBinary ? 1 : -1;
}
