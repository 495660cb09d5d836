// MAC's packet access from packet idle, on a cell without PBCCH (SI13, the
// assignment from RR on CCCH) or with one (PRACH): the RLC uplink's request
// (its bytes from the input), RR's start response, then records of a kind
// byte (modulo 5) and its bytes:
//   0 a peer message: Packet Uplink Assignment, Access Reject, Queuing
//     Notification or Polling Request (an index, then the body's bytes);
//   1 a layer-1 answer: an index, then its bytes (burst frame and
//     reference, block identifier);
//   2 a timer of MAC expires (T3186, T3170, T3162, T3168, the cell's T3172);
//   3 a byte: that many kernel ticks;
//   4 RR: the stop response, an abort, or permission in the same cell.
// Checks: no crash; MAC stays in its states; a peer message is never a
// blocking report; every filter indication carries a type and paging mark
// of its kind.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l1s.h"
#include "lint.h"
#include "mac0int.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

enum : u8 { CELL_ARFCN_HI = 0x03, CELL_ARFCN_LO = 0x67 };  // 871

// The GPRS test network's SI13; a PSI1 and a PSI3 of a cell with PBCCH.
const u8 ka_Si13[23] = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5A, 0x6F, 0xC9, 0xF1, 0x40, 0x08,
                        0x41, 0x1B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
const u8 ka_Psi1[23] = {0xC4, 0x00, 0x00, 0x03, 0x21, 0x69, 0x4C, 0x00, 0x00, 0x00, 0x01, 0x12,
                        0x34, 0x00, 0x0E, 0xC6, 0x94, 0x60, 0x00, 0x00, 0x00, 0x00, 0x00};
const u8 ka_Psi3[23] = {0xC8, 0x00, 0x02, 0xA0};
// Variable bit map with ARFCN 871 alone.
const u8 ka_CellDesc[16] = {0x8F, 0xB3, 0x80};

struct t_Peer {
  t_OperationType op;
  u16 length;
};
const t_Peer ka_Peers[] = {
    {RAL_PEER_UP_ASSIGN_REQ, sizeof(t_mac_RalPeerUpAssignReq)},
    {RAL_PEER_ACCESS_REJECT_REQ, sizeof(t_mac_RalPeerAccessRejectReq)},
    {RAL_PEER_QUEUING_NOTIFICATION_REQ, sizeof(t_mac_RalPeerQueuingNotificationReq)},
    {RAL_PEER_POLLING_REQUEST_REQ, sizeof(t_mac_RalPeerShortReq)},
};
const t_OperationType ka_L1[] = {MACPH_PACK_ALOHA_52_IND,        MACPH_PACK_TRANSFER_CNF,        MACPH_PACK_TRANSFER_REJ,
                                 MACPH_PACK_UL_SINGLE_BLOCK_CNF, MACPH_PACK_UL_SINGLE_BLOCK_REJ, MP_pack_tx_PDCH_cnf,
                                 MP_pack_tx_PDCH_rej};
const t_OperationType ka_Timers[] = {MAC_T3186, MAC_T3170, MAC_T3162, MAC_T3168};

bool g_FilterBad;

const t_OperationDescriptor* Sink(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType != RAL_REF_TO_FILTER_IND) return nullptr;
  const auto* f = mac_Body<t_mac_RalRefToFilterInd>(m);
  if (f == nullptr || f->v_FilterType > MAC_FILTER_T3172 ||
      (f->v_FilterType == MAC_FILTER_T3172 ? f->v_Paging > 1 : f->v_Paging != 2) ||
      (f->v_FilterType == MAC_FILTER_REQ_REF && f->v_RetryBit > 1)) {
    g_FilterBad = true;
  }
  return nullptr;
}

const t_OperationDescriptor* StateOf() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &s);
  return s;
}
bool IsState(const t_OperationDescriptor* s) {
  for (const t_mac_StateNumber& n : ka_mac_StateNumbers)
    if (n.p_State == s) return true;
  return false;
}

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  rtktest_RunUntilIdle();
}

void Send(t_OperationType vp_Op, u8 vp_From, const Bytes& rp_Body, u16 vp_Length) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  if (m == nullptr) return;
  std::memset(m, 0, vp_Length);
  const size_t n = rp_Body.size() < vp_Length - sizeof(t_MsgHeader) ? rp_Body.size() : vp_Length - sizeof(t_MsgHeader);
  if (n != 0) std::memcpy(m + 1, rp_Body.data(), n);
  m->v_Length = vp_Length;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MAC), vp_Op, m);
  rtktest_RunUntilIdle();
}

bool BlockingReport() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  }
  return false;
}

void Start(fuzzkit::Input& in) {
  const u8 vl_Kind = in.Byte();
  Send(RAL_UP_TBF_ESTABLISH_REQ, PROCESS_RLU, in.Bytes(12), sizeof(t_mac_RalUpTbfEstablishReq));
  if (StateOf() != s_mac_WaitingForRrmSynchroForUpEstab) return;
  const u8 tlli[4] = {0xC0, 0, 0, 1};
  if ((vl_Kind & 1) == 0) {
    Bytes ia = in.Bytes(23);  // a CCCH block
    ia.resize(23, 0x2B);
    const bool vl_WithIa = (vl_Kind & 2) != 0;
    mac06_00RamStartMacProcedureRsp({0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, ka_Si13, ka_CellDesc, 30,
                                    vl_WithIa ? ia.data() : nullptr, nullptr, nullptr, 1, 0, 0, tlli);
  } else {
    const t_mac_PrachCtrlParam sl_Prach{static_cast<u8>(in.Byte() & 3), static_cast<u8>(in.Byte() % 10),
                                        static_cast<u8>(in.Byte() & 15), static_cast<u8>(in.Byte() & 15)};
    mac06_00RamStartMacProcedureRsp(sl_Prach, ka_Psi1, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, ka_Psi3, nullptr, nullptr, nullptr, 0xFF, nullptr, nullptr, nullptr, 1, 0,
                                    0, tlli);
  }
  rtktest_RunUntilIdle();
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 5) {
    case 0: {
      const t_Peer& p = ka_Peers[in.Byte() % (sizeof ka_Peers / sizeof ka_Peers[0])];
      din3_GdClearReports();
      Send(p.op, PROCESS_RLD, in.Bytes(p.length - sizeof(t_MsgHeader)), p.length);
      FUZZ_CHECK(!BlockingReport(), "a peer message is a blocking report");
      break;
    }
    case 1: {
      const t_OperationType op = ka_L1[in.Byte() % (sizeof ka_L1 / sizeof ka_L1[0])];
      if (op == MACPH_PACK_ALOHA_52_IND) {
        const t_l1a_Macph_PackAloha52Ind a{static_cast<u16>(in.Word() % MAC_FN_MODULO), in.Word()};
        const u8* b = reinterpret_cast<const u8*>(&a);
        Send(op, PROCESS_L1A, Bytes(b, b + sizeof a), sizeof(t_MsgHeader) + sizeof a);
      } else if (op == MP_pack_tx_PDCH_cnf || op == MP_pack_tx_PDCH_rej) {
        t_pack_tx_PDCH_cnf c{};
        c.pdu_transmitted.bsn[0] = in.Byte() % 4;
        t_pack_tx_PDCH_rej r{};
        r.pdu_rejected = c.pdu_transmitted.bsn[0];
        Bytes body(4, 0);
        const u8* b = op == MP_pack_tx_PDCH_cnf ? reinterpret_cast<const u8*>(&c) : reinterpret_cast<const u8*>(&r);
        body.insert(body.end(), b, b + (op == MP_pack_tx_PDCH_cnf ? sizeof c : sizeof r));
        Send(op, PROCESS_L1S, body, static_cast<u16>(sizeof(t_MsgHeader) + body.size()));
      } else {
        Send(op, PROCESS_L1A, {}, sizeof(t_MsgHeader) + 4);
      }
      break;
    }
    case 2: {
      const u8 k = in.Byte() % 5;
      t_TimerID id;
      if (k < 4) {
        id = mac_TimerId(ka_Timers[k]);
      } else if (s_mac_CurrentCell.v_T3172Id != MAC_TIMER_NONE && s_mac_CurrentCell.v_T3172Id != MAC_TIMER_INITIAL) {
        id = s_mac_CurrentCell.v_T3172Id;
      } else {
        break;
      }
      RtkStartTimer(id, 3, 1, RTK_TIMER_ONE_SHOT, 0);
      Ticks(2);
      break;
    }
    case 3: Ticks(in.Byte()); break;
    default: {
      const u8 k = in.Byte() % 3;
      if (k == 0) Send(RAM_STOP_MAC_PROCEDURE_RSP, PROCESS_RR, {}, sizeof(t_MsgHeader));
      if (k == 1) Send(RAM_ABORT_MAC_PROCEDURE_REQ, PROCESS_RR, {}, sizeof(t_MsgHeader));
      if (k == 2) {
        Send(RAM_MAC_PROCEDURE_ALLOWED_REQ, PROCESS_RR, {CELL_ARFCN_HI, CELL_ARFCN_LO, 0, 0},
             sizeof(t_mac_RamMacProcedureAllowedReqMsg));
      }
      break;
    }
  }
}

void Put(Bytes& s, std::initializer_list<u8> record) { s.insert(s.end(), record); }
void PutBits(Bytes& s, const Bytes& b, size_t n) {
  Bytes c = b;
  c.resize(n, 0);
  s.insert(s.end(), c.begin(), c.end());
}

// Seeds: CCCH with the test network's assignment, transfer confirmed; PRACH
// with bursts, a reject with wait, T3170; PRACH with queuing and T3162.
void WriteSeeds() {
  const Bytes req = {3, 0, 2, 3, 0xC0, 0, 0, 1, 0, 100, 0, 0};
  const Bytes ia = {0x2D, 0x06, 0x3F, 0x10, 0x0F, 0xE3, 0x67, 0x78, 0x48, 0x62, 0x00, 0x00,
                    0xC8, 0x00, 0x30, 0x0B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
  Bytes c = {2};
  c.insert(c.end(), req.begin(), req.end());
  PutBits(c, ia, 23);
  Put(c, {1, 1, 1, 5, 0});  // transfer confirmed; a burst confirmation
  fuzzkit::WriteSeed("ccch-one-phase", c);

  Bytes p = {1};
  p.insert(p.end(), req.begin(), req.end());
  Put(p, {1, 0, 3, 4});                    // MAX_RETRANS code 1, S, TX_INT, level
  Put(p, {1, 0, 0, 10, 0x01, 0x55});       // burst
  Put(p, {1, 0, 0, 20, 0x01, 0x56});       // burst
  Bytes rej = {0x21 << 2, 0x60, 0x00, 0x00, 0x00, 0x50, 0x00};  // TLLI, wait 5 s
  Put(p, {0, 1});
  PutBits(p, rej, sizeof(t_mac_RalPeerAccessRejectReq) - sizeof(t_MsgHeader));
  Put(p, {2, 1});  // T3170
  fuzzkit::WriteSeed("prach-reject", p);

  Bytes q = {1};
  q.insert(q.end(), req.begin(), req.end());
  Put(q, {0, 0, 3, 4});
  Put(q, {1, 0, 0, 10, 0x01, 0x55});
  Bytes pqn = {0x06 << 2, 0xE0, 0x91, 0xA2, 0xB0, 0xBE, 0xEF};
  Put(q, {0, 2});
  PutBits(q, pqn, sizeof(t_mac_RalPeerQueuingNotificationReq) - sizeof(t_MsgHeader));
  Put(q, {2, 2});  // T3162
  fuzzkit::WriteSeed("prach-queuing", q);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_L1A, PROCESS_RR, PROCESS_RLU, PROCESS_RLD}) rtktest_HostFunction(p, Sink);
  rtktest_HostProcess(PROCESS_MAC, s_mac_PacketIdle);
  rtktest_SpawnTask(4, 210, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  rtktest_SpawnTask(3, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  mac00_00Init();
  l1s19_3InitFifos();
  v_lint_MultiSlotClass = 10;
  s_mac_CurrentCell = {MAC_TIMER_NONE, static_cast<u16>(CELL_ARFCN_HI << 8 | CELL_ARFCN_LO)};
  g_FilterBad = false;
  din3_GdClearReports();
  Start(in);
  FUZZ_CHECK(IsState(StateOf()), "MAC left its states");
  for (int steps = 0; !in.Empty() && steps < 100; ++steps) {
    Step(in);
    FUZZ_CHECK(IsState(StateOf()), "MAC left its states");
    FUZZ_CHECK(!g_FilterBad, "a filter indication of no kind");
  }
  return 0;
}
