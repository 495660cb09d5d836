// SNDCP through the kernel: a 1500-octet N-PDU of an unacknowledged NSAPI
// segmented at N201-U 500 into four UI requests, which a loop-back in
// LLC's place returns at once as received UI frames, reassembled and passed
// up to the user (figures per N-PDU, bytes of N-PDU per second). Host time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "hfdfmm.h"
#include "l3proctest.h"
#include "lint.h"
#include "llcframe.h"
#include "rtkmsgtest.h"
#include "rtktest.h"
#include "sn0int.h"

namespace {

using Bytes = std::vector<u8>;
enum : u8 { USER = PROCESS_DCM, NSAPI = 6, SAPI = 9 };
enum : u16 { NPDU = 1500 };

// Start does not reset g_Delivered, so the benchmark compares it with its value before the loop;
// g_Octets is set to zero there.
u64 g_Delivered, g_Octets;

// Stands in for all the processes around SNDCP, told apart by operation type alone. It takes over
// the memory that comes with a message: it frees it or passes it on.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case LL_UNITDATA_REQ: {
      const auto* r = reinterpret_cast<const t_ll_UnitDataReq*>(m + 1);
      u8* f = r->p_FramePtr;
      u32 vl_NPdu = 0;
      // The frame head carries the address of an N-PDU to free, low octet first: 78 56 34 12 is
      // 0x12345678. Zero means there is none to free with this frame.
      for (u8 i = 0; i < 4; ++i) vl_NPdu |= static_cast<u32>(f[LLC_HEAD_NPDU + i]) << (8 * i);
      if (vl_NPdu != 0) dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(vl_NPdu));
      auto* q = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader) + sizeof(t_ll_UnitDataInd)));
      q->v_Length = sizeof(t_MsgHeader) + sizeof(t_ll_UnitDataInd);
      *reinterpret_cast<t_ll_UnitDataInd*>(q + 1) = {0xC0000001, f, r->v_L3PDULgth, f[LLC_HEAD_OFFSET], SAPI};
      // The frame itself is handed back, not a copy, so from here it belongs to the receiving
      // side.
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_LL), rtk_MakeIdentity(0, PROCESS_SN), LL_UNITDATA_IND, q);
      break;
    }
    case SN_NPDU_IND: {
      const auto* i = reinterpret_cast<const t_sn_NpduInd*>(m);
      g_Octets += i->v_NpduLength;
      ++g_Delivered;
      // The user owns a delivered N-PDU; without this release each pass would use up memory.
      dmm0_5ReleaseMemory(i->p_NpduPtr);
      break;
    }
    case MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ:
      // Nothing is written here, but the data block still has to be freed.
      RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
      break;
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_LL}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Run() { rtktest_RunFor(1000); }

void Send(t_OperationType op, const void* body, size_t n, u8 from) {
  // NewMessage adds the header itself, so the body must come without one. Callers whose structure
  // begins with a header skip sizeof(t_MsgHeader) in both pointer and length.
  const u8* p = static_cast<const u8*>(body);
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, Bytes(p, p + n), from, PROCESS_SN));
  // Lets the kernel work on the message before returning, so callers can rely on its effects.
  Run();
}

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  dmm0_0Init();
  lint04_01SetSimMode(LINT_SIM_NORMAL);
  // Four process numbers share the one entry of g_Desc, so whatever SNDCP sends to them arrives in
  // Neighbours. This is set before SNDCP is initialised and its task runs.
  for (u8 p : {u8{PROCESS_LL}, u8{PROCESS_SMR}, u8{USER}, u8{PROCESS_FMM}}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_SN, s_sn_Idle);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  sn0_01Init();
  rtktest_SpawnTask(10, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(10)); });
  Run();
  t_sn_RegisterReq r{};
  r.s_NsapiCompDesc.v_Process = USER;
  r.v_Nsapi = NSAPI;
  Send(SN_REGISTER_REQ, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), sizeof r - sizeof(t_MsgHeader),
       PROCESS_SPG);
  t_snsm_ActInd a{{1, 3, 4, 2, 31}, NSAPI, SAPI, 2};
  Send(SNSM_ACT_IND, &a, sizeof a, PROCESS_SM);
  t_ll_XidCnf c{};
  // 1500 octets would fill three frames of 500 exactly, but each also carries a SNDCP header,
  // hence four.
  c.v_N201U = c.v_N201I = 500;
  c.v_SAPI = SAPI;
  c.v_L3XIDLgth = LL_NO_L3XID;
  // The message stops before the layer 3 parameters, as the length field says there are none.
  Send(LL_XID_CNF, &c, offsetof(t_ll_XidCnf, v_L3XID), PROCESS_LL);
  return sn_Exists(NSAPI) && sn_Nsapi(NSAPI).v_Status == ACTIVATED;
}

void BM_NpduSegmentedAndReassembled(benchmark::State& st) {
  if (!Start()) {
    st.SkipWithError("no NSAPI");
    return;
  }
  const u64 vl_Before = g_Delivered;
  g_Octets = 0;
  for (auto _ : st) {
    // A new block for every pass, because SNDCP takes it over and it is freed in Neighbours. The 8
    // octets in front of the data are the offset given below; the pointer stays at the start of
    // the block, which is what the release needs.
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, NPDU + 8u));
    std::memset(b + 8, 0x45, NPDU);
    t_sn_NpduReq r{};
    r.p_NpduPtr = b;
    r.v_NpduLength = NPDU;
    r.v_NpduOffset = 8;
    r.v_Nsapi = NSAPI;
    // Send runs the kernel, so segmenting, loop-back, reassembly and delivery all fall inside the
    // timed pass.
    Send(SN_NPDU_REQ, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), sizeof r - sizeof(t_MsgHeader), USER);
  }
  // Both counts must fit: one delivery per pass, and 1500 octets in each on average.
  if (g_Delivered - vl_Before != static_cast<u64>(st.iterations()) || g_Octets != NPDU * static_cast<u64>(st.iterations()))
    st.SkipWithError("N-PDUs not reassembled");
  st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * NPDU);
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_NpduSegmentedAndReassembled)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
