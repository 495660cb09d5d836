// Block transfers in both directions with any order of starts, frames,
// acknowledgements and restarts. Input: steps, each a selector and its
// words: 0 the master announces a block (identity, size up to 64 KiB), 1 a
// frame from the master (number, declared size, the number of bytes
// present), 2 the master's test request, 3 a block of this side (size up
// to 8 KiB), 4-8 the master's 7005, 7008, 7009, 7003, 7006. What the link
// posts itself is encoded as it would be. Every frame sent fits its block,
// the MMS module gets whole blocks of the announced size, the fill never
// passes the block's end, and nothing is reported blocking.
#include <cstring>
#include <vector>

#include "fuzzgd.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "tipc2fam.h"

namespace {

constexpr u8 ka_Recorded[] = {PROCESS_TIPC, PROCESS_MMI, PROCESS_SPM};
constexpr u8 k_Nb = sizeof ka_Recorded;
t_ProcessDescriptor ga_Processes[k_Nb];
const t_TaskDescriptor k_Task = {ga_Processes, 30, 30, k_Nb};
u32 g_SharedId, g_SharedSize, g_Announced;
u8 ga_Block[8192];
u32 g_Sent, g_SentSize;

// The link process: what it posts itself goes through the encoder chain.
const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  if (rtk_IdentityProcess(pp_Object->u_ReceivedObj.p_MessageAddress->s_Receiver) != PROCESS_TIPC) return nullptr;
  TipcMsg* pl_Out = nullptr;
  if (Tipc2_01MakeMmiTxMsg(pp_Object, &pl_Out) == 1 && pl_Out != nullptr) RtkReleaseMemory(pl_Out);
  return nullptr;
}

// At least the code's 8 bytes; the decoder is told the length asked for.
std::vector<u8> Ipc(u16 vp_Code, u16 vp_Len) {
  std::vector<u8> b(vp_Len < 8 ? 8 : vp_Len, 0);
  b[6] = static_cast<u8>(vp_Code >> 8);
  b[7] = static_cast<u8>(vp_Code);
  return b;
}

}  // namespace

// The shared record, the direct send, the watchdog and the MMS module.
void Tipc8_SetSharedTransfer(u32 vp_Id, u32 vp_Size) { g_SharedId = vp_Id, g_SharedSize = vp_Size; }
u32 Tipc8_GetSharedMsgId() { return g_SharedId; }
u32 Tipc8_GetSharedDataSize() { return g_SharedSize; }
void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg) + TIPC_HEADER_SIZE;
  const u16 vl_Code = static_cast<u16>(b[6] << 8 | b[7]);
  if (vl_Code == 7004) {
    g_Sent = 0;
  } else {
    FUZZ_CHECK(vl_Code == 7007 && pp_Msg->s_Header.Len == TIPC_BULK_FRAME_LINK, "a frame of another kind");
    const u16 n = static_cast<u16>(b[TIPC_BULK_FRAME_SIZE] << 8 | b[TIPC_BULK_FRAME_SIZE + 1]);
    if (b[TIPC_BULK_FRAME_ID] == 0 && b[TIPC_BULK_FRAME_ID + 1] == 0) g_Sent = 0;  // the block from its start
    FUZZ_CHECK(n <= TIPC_BULK_FRAME && g_Sent + n <= g_SentSize, "a frame past the block");
    g_Sent += n;
  }
  RtkReleaseMemory(pp_Msg);
}
void tipc_KickWatchdog() {}
u8 mms18_73IpcMsgToModule(u16, u16, u16, u16, u32 vp_Size, const u8* pp_Data) {
  FUZZ_CHECK(vp_Size == g_Announced && pp_Data != nullptr, "a block of another size than announced");
  return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel start");
  rap1_7Init();
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  for (u8 i = 0; i < k_Nb; ++i) {
    ga_Processes[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_Recorded[i]};
    s_ProcessImplementationTable[ka_Recorded[i]] = {&k_Task, i};
  }
  rtktest_SpawnTask(30, 90, [] { Rtk05_1RunProcess(&k_Task); });
  s_tipc_Bulk = {};
  s_StoredTransmitter = rtk_MakeIdentity(0, PROCESS_MMI);
  g_SharedId = g_SharedSize = g_Announced = g_Sent = g_SentSize = 0;
  din3_GdClearReports();
  static constexpr u16 k_Codes[] = {7005, 7008, 7009, 7003, 7006};
  for (int n = 0; !in.Empty() && n < 64; ++n) {
    const u8 vl_Sel = in.Byte() % 9;
    if (vl_Sel == 0) {
      g_SharedId = in.Word();
      g_SharedSize = in.Word();
      if (s_tipc_Bulk.v_State == TIPC_BULK_IDLE) g_Announced = g_SharedSize;
      const std::vector<u8> b = Ipc(7004, 24);
      Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size()));
    } else if (vl_Sel == 1) {
      const u16 vl_Id = in.Word(), vl_Declared = in.Word(), vl_Len = in.Word() % 2100;
      std::vector<u8> b = Ipc(7007, vl_Len);
      if (vl_Len >= 14) b[12] = static_cast<u8>(vl_Id >> 8), b[13] = static_cast<u8>(vl_Id);
      for (u16 i = 14; i < vl_Len; ++i) b[i] = static_cast<u8>(i);
      if (vl_Len >= 2064) b[2062] = static_cast<u8>(vl_Declared >> 8), b[2063] = static_cast<u8>(vl_Declared);
      Tipc2_02MakeMmiRxMsg(b.data(), vl_Len);
    } else if (vl_Sel == 2) {
      if (s_tipc_Bulk.v_State == TIPC_BULK_IDLE) g_SentSize = TIPC_BULK_TEST_BYTES;
      const std::vector<u8> b = Ipc(7002, 12);
      Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size()));
    } else if (vl_Sel == 3) {
      const u16 vl_Size = in.Word() % sizeof ga_Block;
      if (Tipc8_03EtcDataTransferReq(ga_Block, vl_Size, in.Word())) g_SentSize = vl_Size;
    } else {
      const std::vector<u8> b = Ipc(k_Codes[vl_Sel - 4], 16);
      Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size()));
    }
    FUZZ_CHECK(s_tipc_Bulk.v_Current <= s_tipc_Bulk.v_Size, "the fill past the block's end");
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
