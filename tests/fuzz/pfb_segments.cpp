// The PFB segment walker over any bytes: every segment it hands out lies
// inside the data, each after the one before, and a walk always ends.
#include <cstdint>
#include <cstdlib>

#include "transmit/font_segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const DWORD length = static_cast<DWORD>(size);
  FONTWALK walk;
  StartFontWalk(&walk);
  FONTSEGMENT segment;
  DWORD end = 0;
  int found;
  while ((found = NextFontSegment(data, length, &walk, &segment)) > 0) {
    if (segment.offset < end + PFB_HEADER || segment.length > length ||
        segment.offset > length - segment.length || walk.position <= end) {
      abort();
    }
    end = segment.offset + segment.length;
  }
  if (found < 0 && (walk.problem == PFB_FONT || walk.problemOffset > length)) abort();
  FONTWALK whole;
  int problem = CheckFontSegments(data, length, &whole);
  if (problem != whole.problem ||
      (found == 0 && problem != PFB_FONT && !walk.sawBinary && problem != PFB_NOBINARY)) {
    abort();
  }
  return 0;
}
