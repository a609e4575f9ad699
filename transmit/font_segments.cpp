// Walks the segments of a font file by their type. The font ends at an end
// segment, at the end of the data, or, once the trailer has been read, at
// whatever does not begin a whole segment.
#include "transmit/font_segments.h"

void StartFontWalk(FONTWALK *walk) {
  *walk = FONTWALK{0, FALSE, FALSE, FALSE, PFB_FONT, 0, 0};
}

// Ends the walk at the segment header it stands on: after the trailer the
// font simply ends there, before it the file is no font.
static int EndWalk(FONTWALK *walk, int problem, DWORD excess) {
  if (walk->sawTrailer) return 0;
  walk->problem = problem;
  walk->problemOffset = walk->position;
  walk->excess = excess;
  return -1;
}

int NextFontSegment(const BYTE *content, DWORD length, FONTWALK *walk, FONTSEGMENT *segment) {
  if (walk->position >= length) return 0;
  return NextSegmentAt(content + walk->position, length - walk->position, walk, segment);
}

int NextFileSegment(HFILE file, DWORD length, FONTWALK *walk, FONTSEGMENT *segment) {
  if (walk->position >= length) return 0;
  BYTE header[PFB_HEADER] = {0};
  DWORD left = length - walk->position;
  UINT wanted = left < PFB_HEADER ? (UINT)left : PFB_HEADER;
  _llseek(file, (LONG)walk->position, 0);
  // A header that cannot be read is taken as zeros, as the bytes of a
  // short read are.
  _lread(file, header, wanted);
  return NextSegmentAt(header, left, walk, segment);
}

int NextSegmentAt(const BYTE *header, DWORD left, FONTWALK *walk, FONTSEGMENT *segment) {
  if (header[0] != PFB_MARKER) return EndWalk(walk, PFB_BADMARKER, 0);
  if (left < 2) return EndWalk(walk, PFB_PASTEND, PFB_HEADER - left);
  if (header[1] == PFB_END) return 0;
  if (header[1] != PFB_CLEARTEXT && header[1] != PFB_BINARY) return EndWalk(walk, PFB_BADTYPE, 0);
  if (left < PFB_HEADER) return EndWalk(walk, PFB_PASTEND, PFB_HEADER - left);
  DWORD dataLength = (DWORD)header[2] | ((DWORD)header[3] << 8) | ((DWORD)header[4] << 16) |
                     ((DWORD)header[5] << 24);
  if (dataLength > left - PFB_HEADER)
    return EndWalk(walk, PFB_PASTEND, dataLength - (left - PFB_HEADER));
  if (header[1] == PFB_BINARY && !walk->sawClear) return EndWalk(walk, PFB_BINARYFIRST, 0);
  segment->type = header[1];
  segment->offset = walk->position + PFB_HEADER;
  segment->length = dataLength;
  walk->position = segment->offset + dataLength;
  if (segment->type == PFB_BINARY)
    walk->sawBinary = TRUE;
  else if (walk->sawBinary)
    walk->sawTrailer = TRUE;
  else
    walk->sawClear = TRUE;
  return 1;
}

// Ends a check at what the last step of the walk found.
static int EndCheck(int found, FONTWALK *walk) {
  if (found == 0 && !walk->sawBinary) {
    walk->problem = PFB_NOBINARY;
    walk->problemOffset = walk->position;
  }
  return walk->problem;
}

int CheckFontSegments(const BYTE *content, DWORD length, FONTWALK *walk) {
  FONTSEGMENT segment;
  int found;

  StartFontWalk(walk);
  while ((found = NextFontSegment(content, length, walk, &segment)) > 0) {
  }
  return EndCheck(found, walk);
}

int CheckFileSegments(HFILE file, DWORD length, FONTWALK *walk) {
  FONTSEGMENT segment;
  int found;

  StartFontWalk(walk);
  while ((found = NextFileSegment(file, length, walk, &segment)) > 0) {
  }
  return EndCheck(found, walk);
}
