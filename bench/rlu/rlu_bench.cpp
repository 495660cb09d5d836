// 1500 octets of LLC frames (five of 300) through an acknowledged uplink TBF
// on four timeslots: the frames filed, chosen and cut into CS-1 or CS-4
// blocks with countdown values, handed to layer 1 and confirmed six at a
// time (frames confirmed to LLC and freed), a Packet Uplink Ack/Nack
// whenever 32 blocks are outstanding, then the final one decoded and the
// window closed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "rlu0int.h"
#include "rtkmsgtest.h"

namespace {

// Block numbers handed to layer 1 and waiting for confirmation, in sending order. l1s19_0FifoSend
// appends and Run drains, so at most 64 may be handed over between two resets of g_InL1.
u8 g_L1[64];
u8 g_InL1;
u32 g_Blocks;

u8 a_Msg[23];

void Start() {
  if (!rtkmsgtest::StartKernel()) std::abort();
  rtktest_HostProcess(PROCESS_RLU, s_rlu_UplinkIdle);
  rlu00_00Init();
}

// Appends the low vp_Bits of vp_Value, most significant bit first, and moves rp_Off past them.
// Bits are only ORed in, so the buffer must be zeroed beforehand. Value 0x09 in 6 bits at offset 0
// makes the first octet 0x24.
void Put(u8* pp_Msg, u32& rp_Off, u32 vp_Value, u32 vp_Bits) {
  for (u32 i = vp_Bits; i-- > 0; ++rp_Off)
    if (vp_Value >> i & 1) pp_Msg[rp_Off / 8] |= static_cast<u8>(0x80 >> (rp_Off % 8));
}

// Packet Uplink Ack/Nack for TFI 9 acknowledging every block below SSN,
// the options absent.
void Message(u8 vp_Cs, bool vp_Final, u8 vp_Ssn) {
  std::memset(a_Msg, 0, sizeof a_Msg);
  u32 o = 0;
  Put(a_Msg, o, 0x09, 6);
  Put(a_Msg, o, 0, 4);
  Put(a_Msg, o, 9, 5);
  Put(a_Msg, o, 0, 1);
  Put(a_Msg, o, vp_Cs, 2);
  Put(a_Msg, o, vp_Final, 1);
  Put(a_Msg, o, vp_Ssn, 7);
  Put(a_Msg, o, 0xFFFFFFFF, 32);
  Put(a_Msg, o, 0xFFFFFFFF, 32);
  Put(a_Msg, o, 0, 5);
  // The fields end after 95 bits, so 95 / 8 + 1 = 12 is the first octet they leave untouched;
  // octets 12 to 22 take the padding pattern.
  for (u32 i = o / 8 + 1; i < sizeof a_Msg; ++i) a_Msg[i] = 0x2B;
}

void Tbf(u8 vp_Cs, u8* const (&ap_Frames)[5]) {
  rlu21_ResetQueues();
  rlu18_ResetBlocks();
  t_rlu_TbfMngt& t = s_rlu_TbfMngt;
  t.v_TbfMode = RLU_MODE_ACK;
  t.v_DataCs = vp_Cs;
  t.v_BsCvMax = 15;
  t.v_TlliContention = false;
  t.v_TlliContentionResolved = true;
  t.v_LastBlockBuilt = 0;
  // Run loops until v_LastBlockSent, which the previous transfer left set; without this reset the
  // next one would send nothing.
  t.v_LastBlockSent = t.v_FinalAckReceived = t.v_WindowStall = false;
  t.v_CountdownValue = 15;
  t.v_VsAbsoluteBsn = 0;
  s_rlu_ResourceMngt.v_OpenEnded = true;
  rlu18_SetL1sBufferSize(4);
  Flag_TransferInProgress = true;
  Flag_ClearL1sAlreadySent = false;
  for (u8* f : ap_Frames) {
    rlu_Head(f)->v_Flags = rlu_Flags(RLU_CAUSE_USER_DATA, 1, 3, 0, 2);
    rlu21_00StoreLlcFrame(RLU_MODE_ACK, 2, f, 0);
  }
  rlu18_15GoToNextLlcFrame();
  s_rlu_ResourceMngt.v_NbOctetNeeded = rlu18_03NbOctetNeeded();
}

void Run(benchmark::State& st, u8 vp_Cs) {
  Start();
  g_Blocks = 0;
  u16 fn = 0;
  for (auto _ : st) {
    u8* frames[5];
    for (u8*& f : frames) {
      // The 12 octets in front are for the frame's header; v_Offset points past them to the 300
      // octets of payload.
      f = static_cast<u8*>(RtkGetMemory(12 + 300));
      std::memset(f, 0, 12);
      rlu_Head(f)->v_Size = 300;
      rlu_Head(f)->v_Offset = 12;
      std::memset(f + 12, 0x5A, 300);
    }
    Tbf(vp_Cs, frames);
    g_InL1 = 0;
    while (!s_rlu_TbfMngt.v_LastBlockSent) {
      rlu18_20PrepareAndSendRlcDataBlocks(1);
      u8 k = 0;
      // Each confirmation covers up to L1_TX_BSN_MAX blocks and comes four frame numbers after the
      // last. With six as the limit, eight blocks are confirmed as six, then two.
      while (k < g_InL1) {
        u16 bsn[L1_TX_BSN_MAX];
        u8 n = 0;
        while (n < L1_TX_BSN_MAX && k < g_InL1) bsn[n++] = g_L1[k++];
        fn = static_cast<u16>((fn + 4) % L1_FN_MOD);
        rlu21_30ConfirmedRlcDataBlock(fn, n, bsn);
      }
      g_InL1 = 0;
      const t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
      // Block numbers wrap at 128, so the mask gives the true distance: VS 5 and VA 100 give 33,
      // and an acknowledgement is due.
      if (((m.v_VsBsn - m.v_VaBsn) & 127) >= 32) {
        Message(vp_Cs, false, m.v_VsBsn);
        rlu26_00AnalysePacketUplinkAckNack(a_Msg, fn, sizeof a_Msg);
      }
    }
    // The final flag counts here, not SSN 0: the check below expects it to bring VA up to VS.
    Message(vp_Cs, true, 0);
    rlu26_00AnalysePacketUplinkAckNack(a_Msg, fn, sizeof a_Msg);
    if (s_rlu_BlockBufferMngt.v_VaBsn != s_rlu_BlockBufferMngt.v_VsBsn) st.SkipWithError("window not closed");
  }
  st.counters["blocks"] = benchmark::Counter(static_cast<double>(g_Blocks) / static_cast<double>(st.iterations()));
  if (!rlu21_36IsBufferEmpty()) st.SkipWithError("frames left");
}

void BM_Cs1(benchmark::State& st) { Run(st, 0); }
void BM_Cs4(benchmark::State& st) { Run(st, 3); }
BENCHMARK(BM_Cs1);
BENCHMARK(BM_Cs4);

}  // namespace

// Takes layer 1's place for the linked code: it notes the block number for Run to confirm. Blocks
// sent again count in g_Blocks too.
void l1s19_0FifoSend(t_req* pp_Message) {
  if (pp_Message->s_Header.s_FsmHeader.v_OperationType != MP_pack_tx_PDCH_req) return;
  const auto* r = reinterpret_cast<const t_pack_tx_PDCH_req*>(pp_Message);
  g_L1[g_InL1++ & 63] = static_cast<u8>(rtk_U32ToPtr<const t_rlu_UplinkRlcDataBlock>(r->pdu_up.pdtch.p_data)->BlockCpt);
  ++g_Blocks;
}
bool llm01_03DataCnf(u8*) { return true; }
void llm01_27FlushBufferCnf(u8*) {}
void rlu_SendWakeUp(u8) {}
void rlu_SendAckNackReq(const t_rlu_PacketUplinkAckNack&, u16, u8, u8) {}
// No timer runs in this benchmark; Run supplies the acknowledgements itself.
void rlu_StartTimer(t_OperationType) {}
void rlu_StopTimer(t_OperationType) {}

BENCHMARK_MAIN();
