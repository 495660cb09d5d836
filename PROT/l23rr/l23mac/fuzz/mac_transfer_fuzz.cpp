// MAC in packet transfer: from an established downlink, uplink or
// concurrent TBF (first byte modulo 3), records of a kind byte (modulo 6)
// and its bytes:
//   0 a peer message (an index, then the body's bytes): downlink, uplink
//     and timeslot assignments, access reject, TBF and PDCH release, power
//     control;
//   1 RAL_UP_UPLINK_ACKNACK_REQ with any body;
//   2 a layer-1 answer: transfer, repeat allocation, uplink block;
//   3 the RLC processes, GMM or RR: a primitive by index with one byte;
//   4 T3168 or the cell's T3172 expires;
//   5 a byte: that many kernel ticks.
// Checks: no crash; MAC stays in its states; a peer message, and an Ack/Nack
// with allocation information 0 to 3, is never a blocking report where the
// state table takes it (rows that report it as unexpected stay); every
// filter indication has a type and paging mark of its kind, and the TFIs it
// names for its type; once RR is told the procedure ended (stop or abort),
// MAC waits for RR's information or the return to idle.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l1s.h"
#include "lint.h"
#include "mac0int.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"

namespace {

using Bytes = std::vector<u8>;

enum : u8 { CELL_ARFCN_HI = 0x03, CELL_ARFCN_LO = 0x67 };  // 871

const u8 ka_Si13[23] = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5A, 0x6F, 0xC9, 0xF1, 0x40, 0x08,
                        0x41, 0x1B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
const u8 ka_CellDesc[16] = {0x8F, 0xB3, 0x80};
const u8 ka_Tlli[4] = {0xC0, 0, 0, 1};

// CSN.1 fields, most significant bit first.
struct Bits {
  Bytes b = Bytes(MAC_PEER_LONG, 0);
  u32 pos = 0;
  Bits& Put(u32 v, u32 n) {
    for (u32 i = 0; i < n; ++i, ++pos) {
      if ((v >> (n - 1 - i) & 1) != 0) b.at(pos / 8) |= static_cast<u8>(0x80 >> (pos % 8));
    }
    return *this;
  }
};
// Packet Downlink Assignment to the TLLI, dynamic, on timeslots 2 and 3,
// ARFCN 871.
Bytes Pda(u8 vp_Tfi, u8 vp_ControlAck) {
  Bits w;
  w.Put(0x02, 6).Put(0, 2).Put(0, 1).Put(2, 2).Put(0xC0000001, 32).Put(0, 1);
  w.Put(0, 2).Put(0, 1).Put(vp_ControlAck, 1).Put(0x30, 8).Put(0, 2).Put(0, 1);
  w.Put(1, 1).Put(5, 3).Put(0, 2).Put(871, 10).Put(1, 1).Put(vp_Tfi, 5).Put(0, 3);
  return w.b;
}
// Packet Uplink Assignment to the TLLI, dynamic, TFI 9 on timeslots 2 and 3.
Bytes Pua() {
  Bits w;
  w.Put(0x0A, 6).Put(0, 2).Put(0, 1).Put(2, 2).Put(0xC0000001, 32).Put(0, 1);
  w.Put(1, 2).Put(1, 1).Put(1, 1).Put(7, 6).Put(0, 1).Put(1, 1).Put(4, 3).Put(0, 2).Put(871, 10);
  w.Put(1, 2).Put(0, 1).Put(0, 1).Put(1, 1).Put(1, 1).Put(9, 5).Put(0, 1).Put(0, 1);
  w.Put(1, 1).Put(6, 4).Put(1, 3).Put(5, 3).Put(17, 5).Put(1, 1).Put(6, 3).Put(18, 5).Put(0, 4);
  return w.b;
}

struct t_Peer {
  t_OperationType op;
  u16 length;
};
const t_Peer ka_Peers[] = {
    {RAL_PEER_DW_ASSIGN_REQ, sizeof(t_mac_RalPeerDwAssignReq)},
    {RAL_PEER_UP_ASSIGN_REQ, sizeof(t_mac_RalPeerUpAssignReq)},
    {RAL_PEER_TIMESLOT_RECONF_REQ, sizeof(t_mac_RalPeerTimeslotReconfReq)},
    {RAL_PEER_ACCESS_REJECT_REQ, sizeof(t_mac_RalPeerAccessRejectReq)},
    {RAL_PEER_TBF_RELEASE_REQ, sizeof(t_mac_RalPeerTbfReleaseReq)},
    {RAL_PEER_PDCH_RELEASE_REQ, sizeof(t_mac_RalPeerPdchReleaseReq)},
    {RAL_PEER_PWRCTRL_TIMINGADV_REQ, sizeof(t_mac_RalPeerPwrCtrlTimingAdvReq)},
};
const t_OperationType ka_L1[] = {MACPH_PACK_TRANSFER_CNF, MACPH_PACK_TRANSFER_REJ, MACPH_PACK_REPEAT_ALLOC_CNF,
                                 MACPH_PACK_REPEAT_ALLOC_REJ, MP_pack_tx_PDCH_cnf};
struct t_Prim {
  t_OperationType op;
  u8 from;
  u16 length;
};
const t_Prim ka_Prims[] = {
    {RAL_DW_TBF_RELEASE_REQ, PROCESS_RLD, sizeof(t_mac_Release)},
    {RAL_UP_TBF_RELEASE_REQ, PROCESS_RLU, sizeof(t_mac_Release)},
    {RAL_UP_TBF_RELEASE_RSP, PROCESS_RLU, sizeof(t_MsgHeader)},
    {RAL_UP_TBF_MODIFY_REQ, PROCESS_RLU, sizeof(t_mac_RalUpTbfModifyReq)},
    {RAL_UP_TBF_ESTABLISH_REQ, PROCESS_RLU, sizeof(t_mac_RalUpTbfEstablishReq)},
    {RAL_DW_TBF_CHANNEL_REQUEST_RSP, PROCESS_RLD, sizeof(t_MsgHeader)},
    {RAL_UP_TBF_ABORT_RSP, PROCESS_RLU, sizeof(t_MsgHeader)},
    {RAL_DW_TBF_ABORT_RSP, PROCESS_RLD, sizeof(t_MsgHeader)},
    {RAL_UP_PACKET_ACCESS_FAILURE_REQ, PROCESS_RLU, sizeof(t_MsgHeader)},
    {RAL_UP_ALLOC_EXHAUSTED_REQ, PROCESS_RLU, sizeof(t_MsgHeader)},
    {RAL_DW_TBF_ESTABLISH_RSP, PROCESS_RLD, sizeof(t_MsgHeader)},
    {RAG_TEST_MODE_REQ, PROCESS_GMM, sizeof(t_mac_RagTestModeReqMsg)},
    {RAM_ABORT_MAC_PROCEDURE_REQ, PROCESS_RR, sizeof(t_MsgHeader)},
};

bool g_FilterBad;
bool g_Stopped;  // RR was told the procedure ended

const t_OperationDescriptor* Sink(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == RAM_STOP_MAC_PROCEDURE_IND || m->v_OperationType == RAM_ABORT_MAC_PROCEDURE_CNF) {
    g_Stopped = true;
  }
  if (m->v_OperationType != RAL_REF_TO_FILTER_IND) return nullptr;
  const auto* f = mac_Body<t_mac_RalRefToFilterInd>(m);
  if (f == nullptr || f->v_FilterType > MAC_FILTER_T3172 ||
      (f->v_FilterType == MAC_FILTER_T3172 ? f->v_Paging > 1 : f->v_Paging != 2)) {
    g_FilterBad = true;
    return nullptr;
  }
  const bool vl_Dw = f->v_FilterType == MAC_FILTER_DW_TFI || f->v_FilterType == MAC_FILTER_UP_AND_DW_TFI;
  const bool vl_Up = f->v_FilterType == MAC_FILTER_UP_TFI || f->v_FilterType == MAC_FILTER_UP_AND_DW_TFI;
  if ((vl_Dw && f->v_DwTfi > 31) || (vl_Up && f->v_UpTfi > 31)) g_FilterBad = true;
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

// Whether the state table itself reports vp_Op as a blocking unexpected
// event in the current state (rows followed as the kernel does).
bool TableBlocks(t_OperationType vp_Op) {
  for (const t_OperationDescriptor* r = StateOf(); r != nullptr; ++r) {
    if (r->s_OperationType == RTK_OP_CONTINUE) {
      r = r->NextState - 1;
      continue;
    }
    if (r->s_OperationType == RTK_OP_SAVE) {
      for (const t_OperationType* l = r->u_FsmPtr.p_OpTypeToMemorize; *l != RTK_OP_LIST_END; ++l)
        if (*l == vp_Op) return false;
      continue;
    }
    if (r->s_OperationType == vp_Op || r->s_OperationType == RTK_OP_DEFAULT) {
      return r->u_FsmPtr.p_Function == mac07_00BlockingUnexpectedEvent;
    }
  }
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

Bytes PeerBody(const Bytes& rp_Message, bool vp_Up) {
  Bytes b = {0, 100};
  Bytes m = rp_Message;
  m.resize(MAC_PEER_LONG, 0);
  b.insert(b.end(), m.begin(), m.end());
  b.insert(b.end(), 4, 0xFF);
  if (vp_Up) b.push_back(23);
  return b;
}

void L1Cnf() { Send(MACPH_PACK_TRANSFER_CNF, PROCESS_L1A, {}, sizeof(t_MsgHeader) + 4); }

void Downlink() {
  Send(RAL_PEER_DW_ASSIGN_REQ, PROCESS_RLD, PeerBody(Pda(5, 0), false), sizeof(t_mac_RalPeerDwAssignReq));
  mac06_00RamStartMacProcedureRsp({0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr, ka_Si13, ka_CellDesc, 30, nullptr,
                                  nullptr, nullptr, MAC_PROC_DW, 0, 0, ka_Tlli);
  rtktest_RunUntilIdle();
  L1Cnf();
}

void Start(fuzzkit::Input& in) {
  switch (in.Byte() % 3) {
    case 0: Downlink(); break;
    case 1: {
      Downlink();
      Send(RAL_UP_TBF_ESTABLISH_REQ, PROCESS_RLU, {3, 0, 2, 3, 0xC0, 0, 0, 1, 0, 200, 0, 0},
           sizeof(t_mac_RalUpTbfEstablishReq));
      Send(RAL_PEER_UP_ASSIGN_REQ, PROCESS_RLD, PeerBody(Pua(), true), sizeof(t_mac_RalPeerUpAssignReq));
      L1Cnf();
      break;
    }
    default: {
      // An uplink TBF as the access leaves it.
      {
        t_FsmCtx& c = ga_rtktest_Contexts[PROCESS_MAC];
        c.p_InstanceCtxTop->p_ActiveState = s_mac_UpTbfEstablished;
        c.p_ActiveState = s_mac_UpTbfEstablished;
      }
      s_mac_UpAndDwTbf.v_MacMode = (in.Byte() & 1) != 0 ? MAC_MODE_FIXED : MAC_MODE_DYNAMIC;
      s_mac_UplinkTbf.v_UpTfi = 9;
      s_mac_UplinkTbf.v_TimeslotAllocUp = 0x30;
      s_mac_UplinkTbf.v_DwCtrlTimeslot = s_mac_UpAndDwTbf.v_MacMode == MAC_MODE_FIXED ? 2 : 0xFF;
      break;
    }
  }
}

void Step(fuzzkit::Input& in) {
  switch (in.Byte() % 6) {
    case 0: {
      const t_Peer& p = ka_Peers[in.Byte() % (sizeof ka_Peers / sizeof ka_Peers[0])];
      din3_GdClearReports();
      const bool vl_Unexpected = TableBlocks(p.op);
      Send(p.op, PROCESS_RLD, in.Bytes(p.length - sizeof(t_MsgHeader)), p.length);
      FUZZ_CHECK(vl_Unexpected || !BlockingReport(), "a peer message is a blocking report");
      break;
    }
    case 1: {
      Bytes b = in.Bytes(sizeof(t_mac_RalUpUplinkAckNackReq) - sizeof(t_MsgHeader));
      b.resize(sizeof(t_mac_RalUpUplinkAckNackReq) - sizeof(t_MsgHeader), 0);
      din3_GdClearReports();
      const bool vl_Handled = !TableBlocks(RAL_UP_UPLINK_ACKNACK_REQ);
      Send(RAL_UP_UPLINK_ACKNACK_REQ, PROCESS_RLU, b, sizeof(t_mac_RalUpUplinkAckNackReq));
      if (vl_Handled && b[offsetof(t_mac_RalUpUplinkAckNackReq, v_UplinkAckNackInfo) - sizeof(t_MsgHeader)] <= 3) {
        FUZZ_CHECK(!BlockingReport(), "an Ack/Nack is a blocking report");
      }
      break;
    }
    case 2: {
      const t_OperationType op = ka_L1[in.Byte() % (sizeof ka_L1 / sizeof ka_L1[0])];
      if (op == MP_pack_tx_PDCH_cnf) {
        t_pack_tx_PDCH_cnf c{};
        c.pdu_transmitted.length = 1;
        c.pdu_transmitted.bsn[0] = in.Byte() % 4;
        Bytes body(4, 0);
        const u8* b = reinterpret_cast<const u8*>(&c);
        body.insert(body.end(), b, b + sizeof c);
        Send(op, PROCESS_L1S, body, static_cast<u16>(sizeof(t_MsgHeader) + body.size()));
      } else {
        Send(op, PROCESS_L1A, {}, sizeof(t_MsgHeader) + 4);
      }
      break;
    }
    case 3: {
      const t_Prim& p = ka_Prims[in.Byte() % (sizeof ka_Prims / sizeof ka_Prims[0])];
      Send(p.op, p.from, in.Bytes(p.length - sizeof(t_MsgHeader)), p.length);
      break;
    }
    case 4: {
      t_TimerID id = mac_TimerId(MAC_T3168);
      if ((in.Byte() & 1) != 0) {
        if (s_mac_CurrentCell.v_T3172Id == MAC_TIMER_NONE || s_mac_CurrentCell.v_T3172Id == MAC_TIMER_INITIAL) break;
        id = s_mac_CurrentCell.v_T3172Id;
      }
      RtkStartTimer(id, 3, 1, RTK_TIMER_ONE_SHOT, 0);
      Ticks(2);
      break;
    }
    default: Ticks(in.Byte()); break;
  }
}

void Put(Bytes& s, std::initializer_list<u8> record) { s.insert(s.end(), record); }
void PutPeer(Bytes& s, u8 index, const Bytes& m) {
  Put(s, {0, index});
  Bytes b = m;
  b.resize(ka_Peers[index].length - sizeof(t_MsgHeader), 0);
  s.insert(s.end(), b.begin(), b.end());
}

// Seeds: a downlink reassigned and released by RLC; an uplink added and
// released by the network while the downlink runs; an uplink with a repeat
// allocation and its rejections; the test mode.
void WriteSeeds() {
  Bytes d = {0};
  PutPeer(d, 0, PeerBody(Pda(6, 1), false));
  Put(d, {2, 0});                   // transfer confirmed
  Put(d, {3, 0, 3, 0, 0, 0});       // RLC: release cause 3
  Put(d, {3, 0, 0, 0, 0, 0});       // then 0
  fuzzkit::WriteSeed("downlink-release", d);

  Bytes c = {1};
  const Bytes rel = {0x08 << 2, 0x0B, 0x00};  // global TFI, uplink released, cause 0
  PutPeer(c, 4, rel);
  Put(c, {3, 2});  // RLC's release answer
  Put(c, {2, 0});
  Put(c, {3, 6});  // abort answers
  fuzzkit::WriteSeed("concurrent-release", c);

  Bytes u = {2, 1};
  t_mac_RalUpUplinkAckNackReq a;
  std::memset(&a, 0xFF, sizeof a);
  a.v_UplinkAckNackInfo = 3;
  a.v_UpAckNackPurpose = 1;
  const u8* p = reinterpret_cast<const u8*>(&a) + sizeof(t_MsgHeader);
  for (int k = 0; k < 2; ++k) {
    Put(u, {1});
    u.insert(u.end(), p, p + sizeof a - sizeof(t_MsgHeader));
  }
  Put(u, {2, 3});
  Put(u, {2, 3});
  fuzzkit::WriteSeed("repeat-allocation", u);

  Bytes t = {0};
  Put(t, {3, 11, 10, 0, 6, 1});  // GMM: test mode type 1
  PutPeer(t, 1, PeerBody(Pua(), true));
  Put(t, {2, 0});
  fuzzkit::WriteSeed("test-mode", t);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_L1A, PROCESS_RR, PROCESS_RLU, PROCESS_RLD, PROCESS_GMM}) rtktest_HostFunction(p, Sink);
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
    g_Stopped = false;
    Step(in);
    FUZZ_CHECK(IsState(StateOf()), "MAC left its states");
    FUZZ_CHECK(!g_Stopped || StateOf() == s_mac_WaitingInfos || StateOf() == s_mac_WaitingForReturnToIdle,
               "RR told the procedure ended while MAC stays in a transfer state");
    FUZZ_CHECK(!g_FilterBad, "a filter indication of no kind");
  }
  return 0;
}
