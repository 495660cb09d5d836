// A voice clip's file of any content: the AMR frame count over the whole
// file and over the same bytes in pieces of the first byte's size. Both
// give the same status and count, never read past the bytes given, and a
// whole file's count fits its size.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmsamr.h"

void mms18_208S2M_Trace(u16, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  const u32 vl_Piece = data[0] % 64 + 1u;
  // The file alone in a block of its own size.
  const std::vector<u8> vl_File(data + 1, data + size);
  const u32 n = static_cast<u32>(vl_File.size());
  u32 vl_Whole = 0;
  const t_MmsAmrStatus vl_Status = mms3_AmrCountFrames(n != 0 ? vl_File.data() : nullptr, n, &vl_Whole);
  FUZZ_CHECK(vl_Status <= MMS_AMR_TRUNCATED, "status out of range");
  FUZZ_CHECK(vl_Status == MMS_AMR_OK || vl_Whole == 0, "frames counted for a bad file");
  FUZZ_CHECK(vl_Status != MMS_AMR_OK || (n >= MMS_AMR_MAGIC_LEN && vl_Whole <= n - MMS_AMR_MAGIC_LEN),
             "more frames than octets");
  t_MmsAmrScan sl_Scan;
  mms3_AmrScanStart(&sl_Scan);
  for (u32 i = 0; i < n; i += vl_Piece) {
    const u32 k = n - i < vl_Piece ? n - i : vl_Piece;
    std::vector<u8> vl_Bytes(vl_File.begin() + i, vl_File.begin() + i + k);
    mms3_AmrScanFeed(&sl_Scan, vl_Bytes.data(), k);
  }
  u32 vl_Pieces = 0;
  FUZZ_CHECK(mms3_AmrScanEnd(&sl_Scan, &vl_Pieces) == vl_Status, "pieces give another status");
  FUZZ_CHECK(vl_Pieces == vl_Whole, "pieces give another count");
  const u32 vl_Floor = vl_Whole * MMS_AMR_FRAME_MS / 1000;
  FUZZ_CHECK(mms3_AmrSeconds(vl_Whole) >= (vl_Floor > 255 ? 255 : vl_Floor), "seconds short of the frames");
  return 0;
}
