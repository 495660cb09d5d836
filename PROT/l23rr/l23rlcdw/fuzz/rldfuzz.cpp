/*
 * Hosts the RLC downlink on a test kernel and turns fuzz input into the messages it receives from
 * MAC, RR and layer 1. Start must come first, since it takes the memory baseline that Finish
 * compares against. In between, each helper builds a message, sends it and runs the kernel until
 * it is handled. The global functions at the end take the downlink's output, check its lengths and
 * pointers, and feed g_Tx, which Finish works through.
 */
#include "rldfuzz.h"

#include <cstring>

#include "dmm.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "l3proctest.h"
#include "rlu.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"

namespace rldfuzz {

namespace {

// Positions of the blocks handed to layer 1, which Finish refuses one by one.
std::vector<t_exec_time> g_Tx;
u32 g_Held;

const t_OperationDescriptor* Neighbours(t_RtkObject*) { return nullptr; }
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MAC}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

// Clusters in use, summed over the kernel's pools.
u32 Held() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}
void Run() { rtktest_RunFor(1'000'000); }

}  // namespace

void Start() {
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  g_Tx.clear();
  for (u8 p : {PROCESS_MAC, PROCESS_RR, PROCESS_GMM}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_RLD, s_rld_Idle);
  rtktest_SpawnTask(30, 230, [] { Rtk05_1RunProcess(&g_Desc); });
  rld1_24InitRLCDown();
  rtktest_SpawnTask(4, 210, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  Run();
  // Taken after the tasks have run once, so memory that initialisation keeps is not counted as a
  // leak.
  g_Held = Held();
}

void Inject(t_OperationType vp_Op, const std::vector<u8>& rp_Body, u8 vp_From) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(vp_Op, rp_Body, vp_From, PROCESS_RLD));
  Run();
}

// Octets past the end of rp_Data keep the 0x2B fill, and data longer than the record is cut. The
// block is not freed here: the receiver must give it back, or the pool check in Finish fails.
u32 Block(u8 vp_Cs, const std::vector<u8>& rp_Data) {
  auto* b = static_cast<t_pdu_block*>(RtkGetMemory(sizeof(t_pdu_block)));
  std::memset(b, 0x2B, sizeof *b);
  b->cs = vp_Cs;
  if (!rp_Data.empty()) std::memcpy(b->data, rp_Data.data(), std::min(rp_Data.size(), sizeof b->data));
  return rtk_PtrToU32(b);
}

void SendL1(t_OperationType vp_Op, const t_l1s_Msg& rp_Msg, u16 vp_Length) {
  auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
  std::memcpy(m, &rp_Msg, sizeof rp_Msg);
  // Set after the copy, which would otherwise overwrite it; the length is that of the one record
  // in use, not of the whole union.
  m->s_Header.s_FsmHeader.v_Length = vp_Length;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLD), vp_Op,
                          &m->s_Header.s_FsmHeader);
  Run();
}

void Config(u32 vp_Tlli, u32 vp_Ptmsi, u8 vp_CtrlAck, u8 vp_DrxMode) {
  t_rld_RlmDwUpdateConfigReq c{};
  for (int i = 0; i < 4; ++i) {
    // Most significant octet first: 0xC1234567 is stored as C1 23 45 67.
    c.a_Tlli[i] = static_cast<u8>(vp_Tlli >> (24 - 8 * i));
    c.a_Ptmsi[i] = static_cast<u8>(vp_Ptmsi >> (24 - 8 * i));
    c.a_Tmsi[i] = static_cast<u8>(0x11223344 >> (24 - 8 * i));
  }
  const u8 imsi[9] = {8, 0x29, 0x26, 0x20, 0x10, 0x32, 0x54, 0x76, 0xF8};
  std::memcpy(c.a_Imsi, imsi, 9);
  c.v_BsCvMax = 4;
  c.v_CtrlAck = vp_CtrlAck;
  c.v_DrxMode = vp_DrxMode;
  rtk_PutBe16(c.v_DrxPeriod, 50);
  const u8* p = reinterpret_cast<const u8*>(&c);
  Inject(RLM_DW_UPDATE_CONFIG_REQ, std::vector<u8>(p, p + sizeof c), PROCESS_RR);
}

void Filter(u8 vp_Type, u8 vp_Paging, u8 vp_DwTfi, u8 vp_UpTfi, u16 vp_Tqi, u16 vp_Rai, u16 vp_Fn) {
  t_mac_RalRefToFilterInd f{};
  f.v_Paging = vp_Paging;
  f.v_FilterType = vp_Type;
  rtk_PutBe16(f.v_Tqi, vp_Tqi);
  rtk_PutBe16(f.s_PacketReqRef.v_RandomAccessInfo, vp_Rai);
  rtk_PutBe16(f.s_PacketReqRef.v_FrameNumber, vp_Fn);
  f.v_DwTfi = vp_DwTfi;
  f.v_UpTfi = vp_UpTfi;
  f.v_RetryBit = 255;
  // The structure begins with a message header, which is skipped because only the body is passed
  // to Inject.
  const u8* p = reinterpret_cast<const u8*>(&f) + sizeof(t_MsgHeader);
  Inject(RAL_REF_TO_FILTER_IND, std::vector<u8>(p, p + sizeof f - sizeof(t_MsgHeader)), PROCESS_MAC);
}

void Establish(u32 vp_Tlli, u8 vp_Mode, u8 vp_T3192, u8 vp_Tfi) {
  Inject(RAL_DW_TBF_ESTABLISH_IND,
         {vp_T3192, vp_Tfi, vp_Mode, 1, static_cast<u8>(vp_Tlli >> 24), static_cast<u8>(vp_Tlli >> 16),
          static_cast<u8>(vp_Tlli >> 8), static_cast<u8>(vp_Tlli)},
         PROCESS_MAC);
}

void Ticks(u32 vp_Count) {
  for (u32 i = 0; i < vp_Count; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  Run();
}

void Finish() {
  // A copy, because SendL1 runs the downlink, which may send further blocks and grow g_Tx during
  // the loop.
  const std::vector<t_exec_time> sent = g_Tx;
  for (const t_exec_time& t : sent) {
    t_l1s_Msg m{};
    m.pack_tx_PDCH_rej.exec_time = t;
    SendL1(MP_pack_tx_PDCH_rej, m, sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH_rej));
  }
  Inject(RAL_DW_TBF_ABORT_IND, {}, PROCESS_MAC);
  FUZZ_CHECK(v_rld_SaveCount <= RLD_SAVE_IDLE, "segment table overrun");
  // Compared only after the refusals and the abort, as messages waiting for an answer still hold
  // clusters until then.
  FUZZ_CHECK(Held() == g_Held, "a block, frame or message not given back");
  fuzzkit_CheckNoBlockingReport();
}

}  // namespace rldfuzz

void l1s19_0FifoSend(t_req* pp_Message) {
  const auto* r = reinterpret_cast<const t_pack_tx_PDCH_req*>(pp_Message);
  if (r->s_Header.s_FsmHeader.v_OperationType == MP_pack_clr_PDCH_req) {
    FUZZ_CHECK(r->s_Header.s_FsmHeader.v_Length == sizeof(t_l1s_Header), "clear record length");
    return;
  }
  FUZZ_CHECK(r->s_Header.s_FsmHeader.v_Length == sizeof(t_pack_tx_PDCH_req), "block record length");
  // Looped blocks must lie in the static ring; they are not added to g_Tx, so Finish does not
  // refuse them.
  if (r->s_Header.v_queue_id == L1S_Q_TBF_DATA) {
    // A looped block of test mode B: one of the ring's.
    const auto* b = rtk_U32ToPtr<const t_rld_UplinkRlcDataBlock>(r->pdu_up.pdtch.p_data);
    FUZZ_CHECK(b >= a_rld_UplinkRlcDataBlock && b < a_rld_UplinkRlcDataBlock + RLD_LOOP_RING, "looped block outside the ring");
    return;
  }
  rldfuzz::g_Tx.push_back(r->exec_time);
}
// Takes over the frame and releases it, as the pool check in Finish needs; unacknowledged frames
// take the same path through llm01_02UnitDataInd.
void llm01_01DataInd(u32, u8* pp_FramePtr, u16 vp_Length, u8 vp_Offset) {
  FUZZ_CHECK(vp_Length <= v_rld_PduLengthMax && vp_Offset == v_rld_PduOffset, "frame beyond its buffer");
  dmm0_5ReleaseMemory(pp_FramePtr);
}
void llm01_02UnitDataInd(u32 t, u8* p, u16 n, u8 o) { llm01_01DataInd(t, p, n, o); }
// The length is checked only when there is a message; a null pointer passes with any length.
void rlu26_00AnalysePacketUplinkAckNack(const u8* pp_Message, u16, u8 vp_Length) {
  FUZZ_CHECK(pp_Message == nullptr || vp_Length <= RLD_CTRL_MAX, "uplink acknowledgement length");
}
