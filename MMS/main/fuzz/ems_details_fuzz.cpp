// vCard and vCalendar objects from received messages through the detail
// readers: the line found lies inside the object, the heap ends as it
// started.
#include <vector>

#include "emsedit.h"
#include "emshost.h"
#include "fuzzkit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  emshost::Reset();
  FUZZ_CHECK(MemMgr_Initialise(emshost::HeapArea(), emshost::HEAP_SIZE), "heap");
  const u32 start = MemMgr_BytesInBlocks();
  // An exact copy, so a read past the object is caught.
  const size_t n = size > 0xFFFF ? 0xFFFF : size;
  std::vector<MByte> obj(data, data + n);
  for (UCS2* (*read)(const MByte*, u32) : {GetVCardDetails, GetVCalDetails}) {
    UCS2* line = read(obj.data(), (u32)n);
    u32 len = 0;
    while (line != nullptr && line[len] != 0) len++;
    FUZZ_CHECK(len <= n, "a line longer than the object");
    for (u32 k = 0; k < len; k++) FUZZ_CHECK(line[k] != '\n', "a line feed in the line");
    MemMgr_Deallocate(line);
  }
  FUZZ_CHECK(MemMgr_BytesInBlocks() == start, "heap not back");
  return 0;
}
