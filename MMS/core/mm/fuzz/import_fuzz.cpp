// Portable header records from the master processor: any bytes into the
// reader of MM_ImportMessageHeaderAsync, in a buffer of their own size. A
// record is refused or read into a multimedia header whose texts fit what
// the record declared, and nothing is left allocated.
#include <cstring>
#include <initializer_list>
#include <vector>

#include "fuzzkit.h"
#include "mm0int.h"
#include "mmsdevtest.h"

namespace {

alignas(16) u8 g_Area[1 << 18];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  mmsdevtest::Reset();
  if (!MMS_MemMgr_Initialise(g_Area, sizeof g_Area)) return 0;
  const MDword vl_Free = MMS_MemMgr_TotalAvailableMemory();
  auto* buf = static_cast<MByte*>(MMS_MemMgr_Allocate(size == 0 ? 1 : static_cast<MDword>(size)));
  FUZZ_CHECK(buf != nullptr, "no room for the record");
  if (size != 0) std::memcpy(buf, data, size);
  MM_S_MESSAGE_HEADER* h = nullptr;
  const V3_ESTATUS r = mm_ParseExportRecord(buf, static_cast<MDword>(size), &h);
  FUZZ_CHECK(r == V3_ENoError || r == V3_EHeaderIncomplete || r == V3_EInvalidArgument || r == V3_EOutOfMemory,
             "unexpected status");
  FUZZ_CHECK((r == V3_ENoError) == (h != nullptr), "a header without success, or none with it");
  if (h != nullptr) {
    FUZZ_CHECK(IsMMS(h->type), "not a multimedia header");
    // Every text came from the record, one unit at most per byte.
    const MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    MDword units = 0;
    for (const UCS2* t : {m.pMmsTransactionId, m.pServerMessageId, m.pFrom, m.pToList, m.pCcList, m.pBccList,
                          m.pSubject, m.pUrl, m.pReplyChargingID})
      units += MMS_GetStringChars(t);
    FUZZ_CHECK(units + 97 <= size, "texts larger than the record");
    MM_FreeMessageHeader(h);
  }
  MMS_MemMgr_Deallocate(buf);
  FUZZ_CHECK(MMS_MemMgr_TotalAvailableMemory() == vl_Free, "the reader kept memory");
  return 0;
}
