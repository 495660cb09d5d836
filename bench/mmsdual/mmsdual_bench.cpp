// The exchange with the master: a 30 KB body imported from the master in
// 2048-byte frames (each frame taken, the request for the next, the final
// confirmation to the MMI) and exported to it in frames (the first message,
// then one per request for more). The messages are taken in the MMI's and
// the link's tasks; counters give the link messages per KB and the frames
// the module copied.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "mmsdual.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"
#include "rtktest.h"
#include "rtktestcore.h"

namespace {

constexpr u32 k_Size = 30 * 1024;
constexpr u16 k_Frames = (k_Size + MMS_IPC_FRAME - 1) / MMS_IPC_FRAME;
u8 a_Body[k_Size];

// The MMI's and the link's places: each message counted, and the frames
// to the link whose data is not the caller's own bytes.
u64 v_Messages;
u32 v_Copied;
// The whole import as the MMI gets it (the block is then the MMI's).
MDword v_Imported;
MByte* p_Imported;
const t_OperationDescriptor* Take(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  ++v_Messages;
  if (m->v_OperationType == mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ)) {
    const auto* c = reinterpret_cast<const t_mms_mm_msg_cnf*>(m);
    v_Imported = c->v_DataSize;
    p_Imported = c->p_DataBuffer;
  }
  if (m->v_OperationType != MAPI_MMSCTR_MM_IPC_MSG_IND) return nullptr;
  const auto* i = reinterpret_cast<const t_mms_mm_ipc_msg*>(m);
  const u8* d = rtk_U32ToPtr<const u8>(i->p_DataBuffer);
  if (i->v_DataSize != 0 && (d < a_Body || d + i->v_DataSize > a_Body + k_Size)) ++v_Copied;
  return nullptr;
}

void Start() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  for (u32 i = 0; i < k_Size; ++i) a_Body[i] = static_cast<u8>(i * 13);
  for (u8 p : {PROCESS_MMI, PROCESS_TIPC}) rtktest_HostFunction(p, Take);
  for (u8 t : {15, 33})
    if (rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); }) != RTK_OK)
      std::abort();
  rtktest_RunUntilIdle();
  v_Messages = 0;
  v_Copied = 0;
}

void BM_Import30KInFrames(benchmark::State& state) {
  Start();
  for (auto _ : state) {
    v_Imported = 0;
    p_Imported = nullptr;
    for (u16 f = 1; f <= k_Frames; ++f) {
      const u32 at = (f - 1u) * MMS_IPC_FRAME;
      const u32 n = f == k_Frames ? k_Size - at : MMS_IPC_FRAME;
      mms18_73IpcMsgToModule(9060, 0, f, k_Frames, n, a_Body + at);
    }
    rtktest_RunUntilIdle();
    v_Messages += k_Frames;  // the master's frames
    if (v_Imported != k_Size || p_Imported == nullptr || std::memcmp(p_Imported, a_Body, k_Size) != 0)
      state.SkipWithError("import incomplete");
    if (p_Imported != nullptr) RtkReleaseMemory(p_Imported);
  }
  state.counters["link_msgs_per_KB"] =
      benchmark::Counter(static_cast<double>(v_Messages) / (30.0 * static_cast<double>(state.iterations())));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_Size);
}
BENCHMARK(BM_Import30KInFrames);

void BM_Export30KInFrames(benchmark::State& state) {
  Start();
  gb_MmsDpram = true;
  for (auto _ : state) {
    mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_REQ, 0, k_Size, a_Body);
    for (u16 f = 2; f <= k_Frames; ++f) {
      rtktest_RunUntilIdle();
      ++v_Messages;  // the master's request for more
      mms18_211M2S_MoreDataReq();
    }
    rtktest_RunUntilIdle();
  }
  gb_MmsDpram = false;
  state.counters["link_msgs_per_KB"] =
      benchmark::Counter(static_cast<double>(v_Messages) / (30.0 * static_cast<double>(state.iterations())));
  state.counters["frames_copied"] = v_Copied;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * k_Size);
}
BENCHMARK(BM_Export30KInFrames);

}  // namespace

BENCHMARK_MAIN();
