// The RLC uplink's Packet Uplink Ack/Nack analysis against a TBF with
// queued frames, in acknowledged and unacknowledged mode, mixed with
// layer 1's confirmations and clears, MAC's indications, new frames and
// timer ticks.
//
// Input: a set-up byte (bit 0 unacknowledged, bits 1-4 BS_CV_MAX, bit 5
// contention resolved at establishment, bits 6-7 uplink timeslots - 1),
// a frame-count byte (bits 0-2: count - 1; bit 7: LLM lets RLC free sent
// frames) with a size word each, then operations, a
// byte each: 0 a raw message (length byte, octets, frame word); 1 a built
// message (SSN, 8 bitmap octets, a flags byte: bit 0 final, bits 1-2 CS,
// bits 3-4 TLLI none/own/other, bit 5 timing advance; a frame word);
// 2 layer 1 confirms (count byte, frame word); 3 layer 1 confirms a clear;
// 4 the call after a final acknowledgement; 5 a new frame (size word, bit
// 15 unacknowledged); 6 ticks (count byte x 8); 7 a MAC message (type byte,
// four octets); 8 MAC ready again, then an establishment; 9 a flush (byte).
//
// Checks: V(A) never passes V(S), no frame is confirmed or given up twice,
// every frame of acknowledged mode is confirmed or given up by the end,
// the pools are back where they started and nothing blocking was reported.
#include <cstring>
#include <set>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l3proctest.h"
#include "rlu0int.h"
#include "rrm40gprs.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"

namespace {

std::vector<u8> g_L1;
std::set<u8*> g_Ack, g_Reported;
bool g_Frees;
u32 g_Held;

const t_OperationDescriptor* Neighbours(t_RtkObject*) { return nullptr; }
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MAC}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

u32 Held() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}
void Run() { rtktest_RunFor(1'000'000); }

void Inject(t_OperationType op, const std::vector<u8>& body, u8 from = PROCESS_MAC) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_RLU));
  Run();
}

void SendL1(t_OperationType op, const t_l1s_Msg& body, u16 length) {
  auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
  std::memcpy(m, &body, sizeof body);
  m->s_Header.s_FsmHeader.v_Length = length;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLU), op,
                          &m->s_Header.s_FsmHeader);
  Run();
}

void NewFrame(u16 size, bool unit) {
  const u16 n = static_cast<u16>(size % 1600 + 1);
  auto* b = static_cast<u8*>(RtkGetMemory(static_cast<u16>(12 + n)));
  if (b == nullptr) return;
  std::memset(b, 0x55, 12u + n);
  t_rlu_LlcFrameHeader* h = rlu_Head(b);
  *h = {};
  h->v_Size = n;
  h->v_Offset = 12;
  g_Reported.erase(b);  // a new frame where a finished one was
  if (unit) {
    g_Ack.erase(b);
  } else {
    g_Ack.insert(b);
  }
  std::vector<u8> r(16, 0);
  const u32 p = rtk_PtrToU32(b);
  std::memcpy(r.data(), &p, 4);
  r[4] = static_cast<u8>(n);
  r[5] = static_cast<u8>(n >> 8);
  r[6] = unit ? 3 : 1;
  r[7] = static_cast<u8>(size >> 12 & 3);  // radio priority
  r[8] = static_cast<u8>(size >> 8 & 15);  // peak throughput
  r[9] = RLU_CAUSE_USER_DATA;
  r[10] = 1;
  Inject(unit ? GRR_UNITDATA_REQ : GRR_DATA_REQ, r, PROCESS_LLM);
}

void Establish(u8 setup) {
  const u8 ts = static_cast<u8>(0xF0 << (3 - (setup >> 6)) & 0xF0);
  Inject(RAL_UP_TBF_ESTABLISH_CNF, {static_cast<u8>(setup >> 1 & 15), 2, 1, 3, static_cast<u8>(setup >> 3 & 3), 0, 9,
                                    0, static_cast<u8>(setup >> 5 & 1), 0, 2, 1, 0xFF, 0xFF, 0, 0, ts, 0, 0, 0});
}

struct Bits {
  std::vector<u8> b;
  u32 n = 0;
  void Put(u64 v, u32 bits) {
    for (u32 i = bits; i-- > 0; ++n) {
      if (n % 8 == 0) b.push_back(0);
      if (v >> i & 1) b.back() |= static_cast<u8>(0x80 >> (n % 8));
    }
  }
};

void Check() {
  const t_rlu_BlockBufferMngt& m = s_rlu_BlockBufferMngt;
  FUZZ_CHECK(((m.v_VsBsn - m.v_VaBsn) & 127) <= RLU_WS, "V(A) beyond V(S)");
  FUZZ_CHECK(v_rlu_NbBlocksInL1s < RLU_L1_QUEUE, "no record left in layer 1's queue for a clear request");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4000) return 0;
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  g_L1.clear();
  g_Ack.clear();
  g_Reported.clear();
  for (u8 p : {PROCESS_MAC, PROCESS_LLM, PROCESS_RLD}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_RLU, s_rlu_UplinkIdle);
  rtktest_SpawnTask(30, 230, [] { Rtk05_1RunProcess(&g_Desc); });
  rlu00_00Init();
  rtktest_SpawnTask(4, 210, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  Run();
  g_Held = Held();

  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  const u8 fb = in.Byte();
  g_Frees = fb & 0x80;
  const u8 frames = static_cast<u8>((fb & 7) + 1);
  for (u8 i = 0; i < frames; ++i) NewFrame(in.Word(), setup & 1);
  Establish(setup);
  for (int k = 0; k < 200 && in.Left() > 0; ++k) {
    switch (in.Byte() % 10) {
      case 0: {
        std::vector<u8> msg = in.Bytes(std::min<size_t>(in.Byte(), 44));
        const u16 fn = in.Word();
        rlu26_00AnalysePacketUplinkAckNack(msg.empty() ? nullptr : msg.data(), static_cast<u16>(fn % L1_FN_MOD),
                                           static_cast<u8>(msg.size()));
        Run();
        break;
      }
      case 1: {
        Bits w;
        const u8 ssn = in.Byte();
        const std::vector<u8> bitmap = in.Bytes(8);
        const u8 f = in.Byte();
        w.Put(0x09, 6);
        w.Put(0, 4);
        w.Put(9, 5);
        w.Put(0, 1);
        w.Put(f >> 1 & 3, 2);
        w.Put(f & 1, 1);
        w.Put(ssn & 127, 7);
        for (u8 i = 0; i < 8; ++i) w.Put(i < bitmap.size() ? bitmap[i] : 0, 8);
        const u8 t = f >> 3 & 3;
        w.Put(t != 0, 1);
        if (t != 0) w.Put(t == 1 ? 0xC1234567u : 0xC7654321u, 32);
        w.Put(f >> 5 & 1, 1);
        if (f & 0x20) w.Put(0b1'000011'0, 8);
        w.Put(0, 3);
        w.b.resize(23, 0x2B);
        const u16 fn = in.Word();
        rlu26_00AnalysePacketUplinkAckNack(w.b.data(), static_cast<u16>(fn % L1_FN_MOD), 23);
        Run();
        break;
      }
      case 2: {
        const u8 n = static_cast<u8>(in.Byte() % 7);
        t_l1s_Msg m{};
        m.pack_tx_PDCH_cnf.exec_time = {static_cast<u16>(in.Word() % L1_FN_MOD), 0};
        t_pdu_transmitted& p = m.pack_tx_PDCH_cnf.pdu_transmitted;
        while (p.length < n && !g_L1.empty()) {
          p.bsn[p.length++] = g_L1.front();
          g_L1.erase(g_L1.begin());
        }
        SendL1(MP_pack_tx_PDCH_cnf, m, sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH_cnf));
        break;
      }
      case 3: {
        t_l1s_Msg m{};
        SendL1(MP_pack_clr_PDCH_cnf, m, sizeof(t_l1s_Header) + sizeof(t_exec_time));
        break;
      }
      case 4:
        rlu26_00AnalysePacketUplinkAckNack(nullptr, 0, 0);
        Run();
        break;
      case 5: {
        const u16 w = in.Word();
        NewFrame(w & 0x7FFF, w & 0x8000);
        break;
      }
      case 6: {
        const u32 n = in.Byte() * 8u;
        for (u32 i = 0; i < n; ++i) {
          RtkEnterRegion();
          Rtk8_TimerHandler();
          RtkLeaveRegion();
        }
        Run();
        break;
      }
      case 7: {
        static const t_OperationType ops[] = {RAL_UP_TBF_MODIFY_CNF, RAL_UP_TBF_MODIFY_IND, RAL_UP_TBF_MODIFY_REJ,
                                              RAL_UP_TBF_RELEASE_IND, RAL_UP_TBF_ABORT_IND, RAL_UP_PDCH_RELEASE_IND,
                                              RAL_UP_UPDATE_CONFIG_IND, RAL_UP_TBF_ESTABLISH_REJ, MP_pack_T3180_expiry_ind,
                                              MP_pack_exhaust_alloc_ind};
        const t_OperationType op = ops[in.Byte() % 10];
        std::vector<u8> b = in.Bytes(4);
        b.resize(8, 0);
        Inject(op, b, op >= 0x5900 && op < 0x5A00 ? PROCESS_L1S : PROCESS_MAC);
        break;
      }
      case 8:
        Inject(RAL_UP_MAC_IS_READY_IND, {1, static_cast<u8>(in.Byte() & 1), 0, 0});
        Establish(setup);
        break;
      default:
        Inject(GRR_FLUSH_BUFFER_REQ, {in.Byte(), 0, 0, 0}, PROCESS_LLM);
        break;
    }
    Check();
  }
  // The end: layer 1 drops its blocks, MAC aborts, LLM flushes all.
  t_l1s_Msg m{};
  SendL1(MP_pack_clr_PDCH_cnf, m, sizeof(t_l1s_Header) + sizeof(t_exec_time));
  Inject(RAL_UP_TBF_ABORT_IND, {0, 0, 0, 0});
  Inject(GRR_FLUSH_BUFFER_REQ, {RLU_FLUSH_ALL, 0, 0, 0}, PROCESS_LLM);
  for (u8* f : g_Ack) FUZZ_CHECK(g_Reported.count(f) == 1, "a frame neither confirmed nor given up");
  FUZZ_CHECK(Held() == g_Held, "a frame or message not given back");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}

void l1s19_0FifoSend(t_req* pp_Message) {
  const t_OperationType op = pp_Message->s_Header.s_FsmHeader.v_OperationType;
  if (op == MP_pack_clr_PDCH_req) {
    g_L1.clear();
  } else if (op == MP_pack_tx_PDCH_req) {
    const auto* r = reinterpret_cast<const t_pack_tx_PDCH_req*>(pp_Message);
    const auto* b = rtk_U32ToPtr<const t_rlu_UplinkRlcDataBlock>(r->pdu_up.pdtch.p_data);
    FUZZ_CHECK(b >= a_UplinkRlcDataBlock && b < a_UplinkRlcDataBlock + RLU_RING, "block outside the ring");
    g_L1.push_back(static_cast<u8>(b->BlockCpt));
  }
}
bool llm01_03DataCnf(u8* pp_FrameBuffer) {
  FUZZ_CHECK(g_Reported.insert(pp_FrameBuffer).second, "a frame confirmed twice");
  return g_Frees;
}
void llm01_27FlushBufferCnf(u8* pp_FrameBuffer) {
  FUZZ_CHECK(g_Reported.insert(pp_FrameBuffer).second, "a frame confirmed and given up, or given up twice");
}
