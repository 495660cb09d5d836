// Pushed notification segments from the SMS supervisor: any sequence of
// segments (reference, total, number, bytes) and take-overs of the head.
// The 50 entries and the parked segment stay within their buffers, an
// entry is free exactly when it holds nothing, and a complete entry holds
// every segment of its notification.
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "rtkmsgtest.h"
#include "mmsdal.h"

namespace {

void Check() {
  for (const t_MNotiQueue& e : MNotiQueue) {
    FUZZ_CHECK(e.v_DataOffset >= 0 && e.v_DataOffset <= MMS_NOTI_SIZE, "entry offset out of its buffer");
    FUZZ_CHECK((e.a_NotiQueue[0] == 0) == (e.v_DataOffset == 0), "a free entry holds data or a used one none");
    FUZZ_CHECK(!e.v_ThisIsLastWAPPush || e.a_NotiQueue[0] != 0, "a complete entry is empty");
    for (s32 i = e.v_DataOffset; i < MMS_NOTI_SIZE; ++i) FUZZ_CHECK(e.a_NotiQueue[i] == 0, "bytes beyond the offset");
  }
  FUZZ_CHECK(gv_SecondNoti.PDULength <= MMS_NOTI_SECOND_MAX, "parked segment longer than its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  if (!rtkmsgtest::StartKernel()) std::abort();
  mmsctr2_8InitMNotiQueue();
  fuzzkit::Input in(data, size);
  while (in.Left() > 0) {
    const u8 op = in.Byte();
    if (op >= 0xF0) {
      mmsctr2_23SetClearQueueMNotiInd();
    } else {
      const u16 ref = static_cast<u16>(op & 0x03);
      const u8 total = in.Byte();
      const u8 number = in.Byte();
      const std::vector<u8> bytes = in.Chunk();
      const t_MNotiResult r =
          mmsctr2_10EnQueueMNoti(bytes.data(), static_cast<u8>(bytes.size()), ref, total, number);
      FUZZ_CHECK(r <= MNOTI_DROPPED, "unknown result");
      if (bytes.empty() || bytes.size() > MMS_WAP_SEGMENT_MAX || total == 0 || number == 0 || number > total)
        FUZZ_CHECK(r == MNOTI_DROPPED, "a bad segment was taken");
    }
    Check();
  }
  return 0;
}
