// MAC's state table on any sequence of its family's primitives and of its
// timers' expiries, records of a kind byte (modulo 6) and its bytes:
//   0 a primitive: an index into ka_Inputs, then its body's bytes (the
//     body's size; missing bytes are zero);
//   1 a byte: MAC moves to that state (modulo 32), as a handler would;
//   2 a byte: that timer of MAC (modulo 14) expires;
//   3 a T3172 started in a cell: the ARFCN's low byte, then 20 ms units;
//   4 an abort in flight: flag bits, then the state (modulo 32) the last
//     abort response moves to;
//   5 a byte: that many kernel ticks.
// Checks: no crash; the primitives only an RLC race brings are no blocking
// report in the idle states; the T3172 table, the serving cell, the held
// move and the flags' spare bits stay consistent.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "mac0int.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

struct t_Input {
  t_OperationType op;
  u8 from;
  u16 length;  // header included
};
const t_Input ka_Inputs[] = {
    {RAL_UP_TBF_ABORT_RSP, PROCESS_RLU, 8},
    {RAL_UP_TBF_ESTABLISH_REQ, PROCESS_RLU, sizeof(t_mac_RalUpTbfEstablishReq)},
    {RAL_UP_TBF_RELEASE_REQ, PROCESS_RLU, sizeof(t_mac_Release)},
    {RAL_UP_TBF_RELEASE_RSP, PROCESS_RLU, 8},
    {RAL_UP_TBF_MODIFY_REQ, PROCESS_RLU, sizeof(t_mac_RalUpTbfModifyReq)},
    {RAL_UP_UPLINK_ACKNACK_REQ, PROCESS_RLU, sizeof(t_mac_RalUpUplinkAckNackReq)},
    {RAL_UP_MAC_IS_READY_RSP, PROCESS_RLU, 8},
    {RAL_UP_PACKET_ACCESS_FAILURE_REQ, PROCESS_RLU, 8},
    {RAL_UP_ALLOC_EXHAUSTED_REQ, PROCESS_RLU, 8},
    {RAL_DW_TBF_ABORT_RSP, PROCESS_RLD, 8},
    {RAL_DW_TBF_ESTABLISH_RSP, PROCESS_RLD, 8},
    {RAL_DW_TBF_RELEASE_REQ, PROCESS_RLD, sizeof(t_mac_Release)},
    {RAL_DW_TBF_CHANNEL_REQUEST_RSP, PROCESS_RLD, 8},
    {RAL_DW_START_CTRL_ACK_REQ, PROCESS_RLD, sizeof(t_mac_RalDwStartCtrlAckReq)},
    {RAL_DW_END_CTRL_ACK_REQ, PROCESS_RLD, sizeof(t_mac_RalDwEndCtrlAckReq)},
    {RAL_PEER_DW_ASSIGN_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerDwAssignReq)},
    {RAL_PEER_UP_ASSIGN_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerUpAssignReq)},
    {RAL_PEER_TIMESLOT_RECONF_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerTimeslotReconfReq)},
    {RAL_PEER_ACCESS_REJECT_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerAccessRejectReq)},
    {RAL_PEER_TBF_RELEASE_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerTbfReleaseReq)},
    {RAL_PEER_PDCH_RELEASE_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerPdchReleaseReq)},
    {RAL_PEER_POLLING_REQUEST_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerShortReq)},
    {RAL_PEER_PWRCTRL_TIMINGADV_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerPwrCtrlTimingAdvReq)},
    {RAL_PEER_QUEUING_NOTIFICATION_REQ, PROCESS_RLD, sizeof(t_mac_RalPeerQueuingNotificationReq)},
};
constexpr u8 NB_INPUTS = sizeof ka_Inputs / sizeof ka_Inputs[0];
const t_OperationType ka_Timers[] = {MAC_T3168, MAC_T3186, MAC_T3170, MAC_T3162};
const t_OperationType ka_Race[] = {RAL_UP_UPLINK_ACKNACK_REQ, RAL_UP_TBF_RELEASE_REQ, RAL_DW_TBF_RELEASE_REQ};

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* StateOf() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_MAC, 0, &s);
  return s;
}
void SetState(const t_OperationDescriptor* pp_State) {
  t_FsmCtx& c = ga_rtktest_Contexts[PROCESS_MAC];
  c.p_InstanceCtxTop->p_ActiveState = pp_State;
  c.p_ActiveState = pp_State;
}

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  rtktest_RunUntilIdle();
}

bool IsIdle(const t_OperationDescriptor* s) {
  return s == s_mac_PacketIdle || s == s_mac_WaitingInfos || s == s_mac_WaitingForReturnToIdle;
}

void Primitive(const t_Input& rp_In, const Bytes& rp_Body) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(rp_In.length));
  if (m == nullptr) return;
  std::memset(m, 0, rp_In.length);
  if (!rp_Body.empty()) std::memcpy(m + 1, rp_Body.data(), rp_Body.size());
  m->v_Length = rp_In.length;
  const t_OperationDescriptor* vl_Before = StateOf();
  din3_GdClearReports();
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, rp_In.from), rtk_MakeIdentity(0, PROCESS_MAC), rp_In.op, m);
  rtktest_RunUntilIdle();
  bool vl_Race = false;
  for (t_OperationType r : ka_Race) vl_Race = vl_Race || r == rp_In.op;
  if (!vl_Race || !IsIdle(vl_Before)) return;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    FUZZ_CHECK(!(r.v_Level == DIN_GD_BLOCKING && (r.v_Code & 0xFFFF) == rp_In.op &&
                 (r.v_Code & 0xFF800000) == MAC_GD_UNEXPECTED),
               "an RLC race is a blocking report");
  }
}

bool IsState(const t_OperationDescriptor* s) {
  for (const t_mac_StateNumber& n : ka_mac_StateNumbers)
    if (n.p_State == s) return true;
  return false;
}

void CheckRecords() {
  bool vl_ServingFound = false;
  for (u8 i = 0; i < MAC_NB_T3172; ++i) {
    const t_mac_Cell& e = a_mac_CellWithT3172[i];
    const t_TimerID vl_Own = mac_TimerId(ka_mac_T3172Op[i]);
    FUZZ_CHECK(e.v_T3172Id == MAC_TIMER_NONE || e.v_T3172Id == MAC_TIMER_INITIAL || e.v_T3172Id == vl_Own,
               "a T3172 entry holds another entry's identity");
    if (e.v_Arfcn == MAC_ARFCN_NONE) {
      FUZZ_CHECK(e.v_T3172Id != vl_Own, "a free T3172 entry with a timer");
    }
    if (e.v_T3172Id == vl_Own) FUZZ_CHECK(RtkTimerExtractValue(vl_Own) != 0, "an entry's T3172 does not run");
    if (s_mac_CurrentCell.v_T3172Id == vl_Own) {
      vl_ServingFound = true;
      FUZZ_CHECK(e.v_T3172Id == vl_Own && e.v_Arfcn == s_mac_CurrentCell.v_Arfcn,
                 "the serving cell's T3172 is not its entry's");
    }
  }
  FUZZ_CHECK(vl_ServingFound || s_mac_CurrentCell.v_T3172Id == MAC_TIMER_NONE ||
                 s_mac_CurrentCell.v_T3172Id == MAC_TIMER_INITIAL,
             "the serving cell names an unknown T3172");
  FUZZ_CHECK(p_mac_AbortTbfNextState == nullptr || IsState(p_mac_AbortTbfNextState), "held move to no state");
  FUZZ_CHECK((s_mac_Flags.a_Word[0] & 3u) == 0 && (s_mac_Flags.a_Word[1] & 0x7FFFFFFFu) == 0, "spare flag bits set");
  FUZZ_CHECK(IsState(StateOf()), "MAC left its states");
}

void Put(Bytes& s, std::initializer_list<u8> record) { s.insert(s.end(), record); }

// Seeds: T3172 of another cell and of the serving cell in the idle state;
// the serving cell's T3172 in a downlink TBF; an abort rendezvous with
// RLC's requests crossing it; a deferred request run after the next move.
void WriteSeeds() {
  Bytes s;
  Put(s, {1, 0});           // PacketIdle
  Put(s, {3, 40, 5});       // cell 40: 100 ms
  Put(s, {3, 41, 50});      // cell 41, now serving: 1 s
  Put(s, {5, 30, 5, 250});  // both expire
  Put(s, {0, 6});           // RAL_UP_MAC_IS_READY_RSP
  fuzzkit::WriteSeed("t3172-idle", s);
  Bytes d;
  Put(d, {1, 21, 3, 50, 1, 5, 4});  // DwTbfEstablished
  Put(d, {1, 22, 3, 51, 1, 5, 4});  // TransferRequestedForDwModif
  fuzzkit::WriteSeed("t3172-downlink", d);
  Bytes a;
  Put(a, {1, 26, 4, 3, 0});  // state 52, both aborts, then PacketIdle
  Put(a, {0, 9, 0, 0});      // the downlink's response, the uplink's: the move
  Put(a, {0, 5});            // RAL_UP_UPLINK_ACKNACK_REQ
  a.insert(a.end(), 48, 0);
  Put(a, {0, 2, 4, 0, 0, 0, 0, 11, 0, 0, 0, 0});  // both releases
  fuzzkit::WriteSeed("abort-race", a);
  Bytes f;
  Put(f, {1, 1, 0, 13, 0x12, 0x34, 0x00, 0x10});  // deferred in WaitingForRlcUpReadyRsp
  Put(f, {0, 6});                                 // the move
  fuzzkit::WriteSeed("deferral", f);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_RR, PROCESS_RLU, PROCESS_RLD}) rtktest_HostFunction(p, Sink);
  rtktest_HostProcess(PROCESS_MAC, s_mac_WaitingInfos);
  rtktest_SpawnTask(4, 210, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  rtktest_SpawnTask(3, 200, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  mac00_00Init();
  din3_GdClearReports();
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    switch (in.Byte() % 6) {
      case 0: {
        const t_Input& i = ka_Inputs[in.Byte() % NB_INPUTS];
        Primitive(i, in.Bytes(i.length - sizeof(t_MsgHeader)));
        break;
      }
      case 1: SetState(ka_mac_StateNumbers[in.Byte() % MAC_NB_STATES].p_State); break;
      case 2: {
        const u8 k = in.Byte() % 14;
        const t_OperationType op = k < 4 ? ka_Timers[k] : ka_mac_T3172Op[k - 4];
        RtkStartTimer(mac_TimerId(op), 3, 1, RTK_TIMER_ONE_SHOT, 0);
        Ticks(2);
        break;
      }
      case 3: {
        s_mac_CurrentCell.v_Arfcn = in.Byte();
        mac05_14StartT3172(u32{in.Byte()} * 20u);
        rtktest_RunUntilIdle();
        break;
      }
      case 4: {
        const u8 vl_Bits = in.Byte();
        mac_SetFlag(macflag::AbortUpTbf, vl_Bits & 1);
        mac_SetFlag(macflag::AbortDwTbf, vl_Bits >> 1 & 1);
        p_mac_AbortTbfNextState = ka_mac_StateNumbers[in.Byte() % MAC_NB_STATES].p_State;
        break;
      }
      default: Ticks(in.Byte()); break;
    }
    CheckRecords();
  }
  return 0;
}
