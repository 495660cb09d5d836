// The master's MMS messages as the link hands them over: any code, status,
// frame numbers, sizes and data, in any order. Each import buffer stays
// within its limit, a refused frame leaves nothing behind, and every block
// taken from pool 27 comes back once the buffers and what the MMI was
// handed are freed.
#include <cstddef>
#include <cstdlib>
#include <vector>

#include "fuzzkit.h"
#include "mmsdual.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"

namespace {

constexpr u16 k_Codes[] = {9020, 9040, 9060, 9203, 9031, 9051, 9071, 9080, 9090, 9100, 9110,
                           9200, 9206, 9208, 9209, 9211, 9000, 9212, 9023, 9113, 65535};
MSafeData* const k_Imports[] = {&gs_ImportNotiSafeData, &gs_ImportHeaderSafeData, &gs_ImportBodySafeData,
                                &gs_FileListSafeData};

// Completed imports leave with their message to the MMI, which frees them.
std::vector<void*> g_Handed;
void Seen(t_MsgHeader* m) {
  if (m->v_OperationType != mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ)) return;
  auto* c = reinterpret_cast<t_mms_mm_msg_cnf*>(m);
  if (c->p_DataBuffer != nullptr) g_Handed.push_back(c->p_DataBuffer);
}

void Check() {
  for (const MSafeData* d : k_Imports) {
    FUZZ_CHECK(d->pData != nullptr || d->size == 0, "bytes counted in no block");
    FUZZ_CHECK(d->size <= MMS_IMPORT_RECEIVED_MAX, "an import beyond the store's limit");
  }
  FUZZ_CHECK(gs_ImportBodySafeData.size <= MMS_IMPORT_COMPOSED_MAX, "a body beyond the composed limit");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  if (!rtkmsgtest::StartKernel()) std::abort();
  for (MSafeData* d : k_Imports) *d = {};
  g_Handed.clear();
  p_RtkProcessTracePoint2 = Seen;
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(27);
  fuzzkit::Input in(data, size);
  for (int n = 0; n < 48 && !in.Empty(); ++n) {
    const u8 op = in.Byte();
    const u16 code = k_Codes[op % (sizeof k_Codes / sizeof k_Codes[0])];
    const u16 status = in.Word();
    const u16 cur = (op & 0x80) != 0 ? in.Word() : in.Byte() % 5;
    const u16 tot = (op & 0x80) != 0 ? in.Word() : in.Byte() % 5;
    u32 bytes = in.Word() % 2100u;
    if ((op & 0x40) != 0) bytes = in.Word() * 2u;
    std::vector<u8> payload = in.Bytes(std::min<size_t>(bytes, in.Left()));
    payload.resize(bytes);
    const MSafeData before = gs_ImportHeaderSafeData;
    const u8 taken = mms18_73IpcMsgToModule(code, status, cur, tot, bytes, payload.empty() ? nullptr : payload.data());
    FUZZ_CHECK(taken == (code >= 9020 && code <= 9211 && mms18_72IpcMsgToMsgProcess(code) != 0), "taken wrongly");
    if (code == 9040 && cur != 1 && before.pData == nullptr)
      FUZZ_CHECK(gs_ImportHeaderSafeData.pData == nullptr, "a continuation without its start took a block");
    Check();
  }
  for (MSafeData* d : k_Imports) mms18_103SafeDataFree(d);
  for (void* p : g_Handed) RtkReleaseMemory(p);
  p_RtkProcessTracePoint2 = nullptr;
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(27) == vl_Free, "pool 27 blocks not returned");
  return 0;
}
