// Downlink TBFs, uplink transfer, concurrent TBFs and the test mode: MAC
// driven through its states by peer messages, RLC's and RR's primitives and
// layer 1's answers.
#include <cstring>

#include "l1s.h"
#include "lint.h"
#include "macbits.h"
#include "mactest.h"

namespace {

using mactest::Bits;
using mactest::Bytes;
using mactest::MacTest;

// The same four bytes, C0 00 00 01, are written out by hand in EstabReq, RrStarts and the
// RAL_UP_TBF_MODIFY_REQ bodies. A change here has to be made there too, or the assignments and the
// primitives name different mobiles.
constexpr u32 kTlli = 0xC0000001;

// Reads a captured message body as a structure by copying bytes in memory order, so T has to be
// trivially copyable. A body shorter than T leaves the remaining fields zero, and bytes beyond T
// are dropped.
template <typename T>
T As(const Bytes& b) {
  T v;
  std::memset(&v, 0, sizeof v);
  std::memcpy(&v, b.data(), b.size() < sizeof v ? b.size() : sizeof v);
  return v;
}

using mactest::Msg;

// Defaults describe an assignment MAC accepts; a test changes just the field it is about. Timeslot
// maps have timeslot 0 in the top bit, so 0x10 is timeslot 3 and 0x30 is timeslots 2 and 3.
// ReassignmentsThatEndTheDownlink fills this by position, so the order of the members matters.
struct Pda {
  u8 tfi = 5, slots = 0x10, rlcMode = 0, macMode = 0, controlAck = 0;
  bool freq = true, withTfi = true;
};
// Packet Downlink Assignment to the TLLI; MAC mode field 0 is dynamic.
Bits PdaMsg(const Pda& p) {
  Bits w = Msg(0x02);
  // The bits 1 0 choose addressing by TLLI. The message is read by position, so an optional part
  // that is left out still needs its 0 bit here and below, otherwise each later field shifts.
  w.Seq({0}).Seq({1, 0}).Put(kTlli, 32).Seq({0});
  w.Put(p.macMode, 2).Put(p.rlcMode, 1).Put(p.controlAck, 1).Put(p.slots, 8);
  w.Seq({0, 0});  // timing advance
  w.Seq({0});  // power control
  if (p.freq) {
    // Training sequence code 5, then the two-bit choice 00 for a single carrier, then the ARFCN.
    // 871 is also the channel SetUp stores in s_mac_CurrentCell.
    w.Seq({1}).Put(5, 3).Put(0, 2).Put(871, 10);
  } else {
    w.Seq({0});
  }
  if (p.withTfi) {
    // The TFI has five bits, so values above 31 do not fit.
    w.Seq({1}).Put(p.tfi, 5);
  } else {
    w.Seq({0});
  }
  // No power control parameters, no starting time and no measurement mapping. Without a starting
  // time the assignment applies as soon as MAC and layer 1 can take it.
  w.Seq({0}).Seq({0}).Seq({0});
  return w;
}
// Packet Uplink Assignments on ARFCN 871.
Bits PuaDynamic() { return mactest::PuaDynamic(kTlli, 871); }
Bits PuaSingle() { return mactest::PuaSingle(kTlli, 871); }
// Packet Timeslot Reconfigure: dynamic (or extended dynamic), downlink TFI
// 5 and uplink TFI 9, both directions on timeslots 2 and 3.
Bits Ptr(bool extended = false, u8 rlcMode = 0) {
  Bits w = Msg(0x07);
  w.Put(0, 7).Seq({0});
  w.Put(1, 2).Seq({0, 0, 0}).Put(rlcMode, 1).Put(0, 1);
  // Both TFIs are present and the downlink map is 0x30. The uplink has no such map: its timeslots
  // follow from the list of USFs at the end of the message.
  w.Seq({1}).Put(5, 5).Seq({1}).Put(9, 5).Put(0x30, 8).Seq({0});
  // The first bit chooses the dynamic structure over the fixed one, and the next makes it extended
  // dynamic. That single bit is what the refusal cases in TimeslotReconfigure turn on.
  w.Seq({0}).Put(extended, 1).Seq({0}).Put(0, 1).Seq({0}).Seq({0});
  // Alpha 6, then one entry for each timeslot from 0 to 7. Two zeros skip timeslots 0 and 1,
  // timeslot 2 gets USF 5 and gamma 17, timeslot 3 gets USF 6 and gamma 18, and four zeros leave
  // out 4 to 7.
  w.Seq({1}).Put(6, 4).Seq({0, 0, 1}).Put(5, 3).Put(17, 5).Seq({1}).Put(6, 3).Put(18, 5).Seq({0, 0, 0, 0});
  return w;
}
// The two directions are separate bits, so a test can release either TBF alone and check that the
// other one is kept.
Bits TbfRelease(bool up, bool dw, u8 cause) {
  Bits w = Msg(0x08);
  w.Seq({0}).Put(5, 6).Put(up, 1).Put(dw, 1).Put(cause, 4);
  return w;
}
// A set bit means the timeslot stays. 0xEF, for instance, withdraws timeslot 3 alone.
Bits PdchRelease(u8 available) {
  Bits w = Msg(0x23);
  w.Seq({1}).Put(available, 8);
  return w;
}

// Body of a PACCH message for the RLC downlink's path: frame number with the high byte first,
// MAC_PEER_LONG message bytes, four bytes of 0xFF. The message must hold at least MAC_PEER_LONG
// bytes, as the loop indexes without a check.
Bytes PeerDw(const Bits& m, u16 fn = 100) {
  Bytes b = {static_cast<u8>(fn >> 8), static_cast<u8>(fn)};
  for (u32 i = 0; i < MAC_PEER_LONG; ++i) b.push_back(m.b[i]);
  b.insert(b.end(), 4, 0xFF);
  return b;
}
// Starts like PeerDw with the frame number fixed at 100, and has four more bytes at the end.
// Uplink assignments and timeslot reconfigurations both travel in this form.
Bytes PeerUp(const Bits& m) {
  Bytes b = {0, 100};
  for (u32 i = 0; i < MAC_PEER_LONG; ++i) b.push_back(m.b[i]);
  b.insert(b.end(), 4, 0xFF);
  b.push_back(23);
  b.insert(b.end(), 3, 0);
  return b;
}
// The short form has no frame number, so the message starts at byte 0. TBF release and power
// control use it.
Bytes PeerShort(const Bits& m) {
  Bytes b(m.b.begin(), m.b.begin() + MAC_PEER_SHORT);
  b.insert(b.end(), 2, 0);
  return b;
}
// PDCH release puts one byte for the timeslot in front, which moves the message itself to byte 1.
Bytes PeerPdch(const Bits& m, u8 ts = 3) {
  Bytes b = {ts};
  b.insert(b.end(), m.b.begin(), m.b.begin() + MAC_PEER_SHORT);
  b.push_back(0);
  return b;
}
Bytes Cause(u8 c) { return {c, 0, 0, 0}; }
// Bytes 2 and 3 and bytes 8 and 9 come back in RAL_DW_TBF_CHANNEL_REQUEST_IND, where
// UplinkRequestDuringTheDownlink expects 2, 3 and 0, 200. A last byte of 1 makes it a
// re-establishment.
Bytes EstabReq(u8 reestab = 0) { return {3, 0, 2, 3, 0xC0, 0, 0, 1, 0, 200, 0, reestab}; }

// MAC's state and TBF data are globals, so each test first puts them where it needs them. Messages
// MAC sends collect in got, which Of and Last search. A test that reuses a helper has to know
// whether it clears got: the two downlink helpers do, UplinkEstablished does not.
class MacTransfer : public MacTest {
 protected:
  void SetUp() override {
    MacTest::SetUp();
    // Empties layer 1's queues, so that the counts taken by CtrlQueued and by the polled CCCH test
    // start from zero.
    l1s19_3InitFifos();
    // With class 10 the two-timeslot maps used below fit, while 0xFF, all eight timeslots, fails
    // the compliance test. DownlinkAddedToAnUplinkOnlyWhereTheClassReceives sets other classes for
    // itself.
    v_lint_MultiSlotClass = 10;
    s_mac_CurrentCell = {MAC_TIMER_NONE, 871};
    s_mac_CellInfo.v_T3168Value = 1;
    s_mac_CellInfo.v_T3192Value = 3;
    s_mac_CellInfo.v_CtrlAckType = 0;
    v_mac_Tlli = kTlli;
    std::memset(cellDesc, 0, sizeof cellDesc);
    // The encoded channel list is copied without a bound, so it must not be longer than the 16
    // bytes of cellDesc.
    const std::vector<u8> ca = mactest::VarBitmap(871, {});
    std::memcpy(cellDesc, ca.data(), ca.size());
  }
  // Plays RR's answer to RAM_START_MAC_PROCEDURE_IND. The type should be the procedure MAC asked
  // for. Run then lets MAC handle the answer, so the new state can be checked as soon as this
  // returns.
  void RrStarts(u8 type) {
    const u8 tlli[4] = {0xC0, 0, 0, 1};
    static const Bytes kSi13 = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5A, 0x6F, 0xC9, 0xF1, 0x40, 0x08,
                                0x41, 0x1B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
    mac06_00RamStartMacProcedureRsp({0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, kSi13.data(), cellDesc, 30, nullptr,
                                    nullptr, nullptr, type, 0, 0, tlli);
    Run();
  }
  // Answers exactly one transfer request. When MAC has sent two, a test has to call this twice
  // before MAC leaves the transfer state.
  void L1(bool cnf = true) { Inject(cnf ? MACPH_PACK_TRANSFER_CNF : MACPH_PACK_TRANSFER_REJ, {}, PROCESS_L1A); }
  // The downlink TBF established from packet idle by a PACCH assignment.
  void DownlinkEstablished(const Pda& p = {}) {
    // Clearing the TBF data first lets a test or a loop call this again, whatever the previous
    // round left behind.
    mac05_25ResetTbfInfo(3);
    SetState(s_mac_PacketIdle);
    Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(p)), PROCESS_RLD);
    RrStarts(MAC_PROC_DW);
    L1();
    // A failed ASSERT returns from this helper but not from the test that called it, so the checks
    // that follow there may fail as a consequence. The first failure reported is the one to read.
    ASSERT_EQ(State(), s_mac_DwTbfEstablished);
    got.clear();
  }
  // Then the uplink added on the downlink's request.
  void BothEstablished() {
    // The default single timeslot would not cover timeslot 2, which the uplink assignment uses.
    Pda two;
    two.slots = 0x30;  // the uplink's timeslots 2 and 3
    DownlinkEstablished(two);
    Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
    // The assignment is given without RAL_DW_TBF_CHANNEL_REQUEST_RSP in between: MAC accepts it
    // while T3168 has not been started.
    Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
    L1();
    ASSERT_EQ(State(), s_mac_UpAndDwTbfEstablished);
    got.clear();
  }
  // An uplink TBF alone, as the access leaves it.
  void UplinkEstablished(u8 macMode = MAC_MODE_DYNAMIC) {
    // Writes state and TBF data directly instead of running an access, so no RR or layer 1
    // exchange takes place. The fields have to agree with each other: map 0x30 goes with gammas
    // for timeslots 2 and 3, and TFI 9 is the one Ptr names.
    mac05_25ResetTbfInfo(3);
    SetState(s_mac_UpTbfEstablished);
    s_mac_UpAndDwTbf.v_MacMode = macMode;
    s_mac_UplinkTbf.v_UpTfi = 9;
    s_mac_UplinkTbf.v_TimeslotAllocUp = 0x30;
    // Fixed allocation names one downlink timeslot to listen to for control blocks. In the other
    // modes 0xFF marks that there is none.
    s_mac_UplinkTbf.v_DwCtrlTimeslot = macMode == MAC_MODE_FIXED ? 2 : 0xFF;
    s_mac_UpAndDwTbf.a_Gamma[2] = s_mac_UpAndDwTbf.a_Gamma[3] = 5;
  }
  t_l1a_Macph_PackTransferReq LastTransfer() {
    // ASSERT cannot be used in a function that returns a value, so a missing request is recorded
    // as a failure and an all-zero structure lets the test run on.
    const auto v = Of(MACPH_PACK_TRANSFER_REQ);
    EXPECT_FALSE(v.empty());
    return v.empty() ? t_l1a_Macph_PackTransferReq{} : As<t_l1a_Macph_PackTransferReq>(v.back().body);
  }
  // The downlink action comes first and the uplink second; every expected pair below is written in
  // that order.
  std::pair<u8, u8> Actions() {
    const t_l1a_Macph_PackTransferReq t = LastTransfer();
    return {t.TBF_Mode.DL_Action, t.TBF_Mode.UL_Action};
  }
  Bytes Last(t_OperationType op) {
    const auto v = Of(op);
    EXPECT_FALSE(v.empty()) << std::hex << op;
    // The 32 filler bytes keep the at() calls of the tests within bounds when no message came. A
    // value of 0xEE in a failure text therefore means that the message was missing.
    return v.empty() ? Bytes(32, 0xEE) : v.back().body;
  }
  // Byte 1 tells what the receiver filters on. The tests also read byte 8, downlink TFI; 9,
  // downlink timeslots; 10, uplink TFI; and 11, uplink timeslots.
  u8 FilterType() { return Last(RAL_REF_TO_FILTER_IND).at(1); }
  static u32 CtrlQueued() {
    const t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
    // The indices run over twice the queue's size, which tells a full queue from an empty one.
    // Adding that span before subtracting covers a wrapped write index: write 1 and read 2N-1 give
    // (1 + 2N - (2N-1)) mod 2N = 2.
    return (f.write_idx + 2 * L1S_CTRL_MSG_SIZE - f.read_idx) % (2 * L1S_CTRL_MSG_SIZE);
  }
  u8 cellDesc[16];
};

// ---------------------------------------------------------------- downlink establishment

TEST_F(MacTransfer, PacchAssignmentInIdleEstablishesTheDownlink) {
  // Establishment takes two answers in turn. MAC first asks RR to start the procedure and keeps
  // the assignment, and only RR's answer makes it send the transfer request to layer 1. The RLC
  // downlink hears of the TBF after layer 1 confirms.
  SetState(s_mac_PacketIdle);
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForDwEstab);
  EXPECT_EQ(Last(RAM_START_MAC_PROCEDURE_IND).at(0), MAC_PROC_DW);
  EXPECT_EQ(s_mac_DownAssignment.v_PDAInIdle52, 1);
  RrStarts(MAC_PROC_DW);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwEstab);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_ABSENT}));
  const auto t = LastTransfer();
  EXPECT_EQ(t.DL_Allocation.DL_TFI, 5);
  EXPECT_EQ(t.DL_Allocation.DL_TimeslotAllocation, 0x10);
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(Last(RAM_L1_CHANGE_STATE_IND).at(0), 2);
  EXPECT_EQ(Of(RAM_MAC_IS_READY_IND).size(), 1u);
  // T3192 value, TFI, RLC mode, a flag that is set when RR waits for RLC's answer, and the TLLI.
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND), (Bytes{s_mac_CellInfo.v_T3192Value, 5, 0, 0, 0xC0, 0, 0, 1}));
  const Bytes f = Last(RAL_REF_TO_FILTER_IND);
  EXPECT_EQ(f.at(1), MAC_FILTER_DW_TFI);
  EXPECT_EQ(f.at(8), 5);
  EXPECT_EQ(f.at(9), 0x10);
  EXPECT_EQ(Of(RAL_UP_MAC_IS_READY_IND).size(), 1u);
  EXPECT_TRUE(Reports().empty());
}

// In idle no procedure is open and no TBF exists, so an unusable assignment is dropped without a
// word to RR, RLC or layer 1. An assignment without a frequency is among them, since idle has no
// TBF channel to go on using.
TEST_F(MacTransfer, IdleIgnoresAssignmentsItCannotUse) {
  Pda noFreq;
  noFreq.freq = false;
  Pda tooMany;
  tooMany.slots = 0xFF;  // class 10 receives on 4 at most
  Bits broken = Msg(0x02);
  // The address starts 1 1 where the TLLI choice is 1 0, and no further field is encoded.
  broken.Seq({0}).Seq({1, 1});
  for (const Bits& m : {PdaMsg(noFreq), PdaMsg(tooMany), broken}) {
    SetState(s_mac_PacketIdle);
    got.clear();
    Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(m), PROCESS_RLD);
    EXPECT_EQ(State(), s_mac_PacketIdle);
    EXPECT_TRUE(got.empty());
  }
  // The compliance test reports what failed; nothing blocks.
  for (u64 r : Reports()) EXPECT_EQ(r >> 32, DIN_GD_NON_BLOCKING) << std::hex << r;
}

// The uplink request waiting for RR gives way to the downlink: RLC gets refusal cause 20 and MAC
// waits again, now for a downlink procedure.
TEST_F(MacTransfer, AssignmentBeforeRrAnswersReplacesTheRequestWaiting) {
  SetState(s_mac_WaitingForRrmSynchroForUpEstab);
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 20);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForDwEstab);
  // A non-compliant one now ends the procedure.
  Pda bad;
  bad.slots = 0xFF;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(bad)), PROCESS_RLD);
  // Idle would just have dropped this assignment. Here RR has already been asked to start, so it
  // must be told to stop, and MAC waits for the return to idle.
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
}

// RR's procedure is already running for the access, so MAC skips that step and goes straight to
// the transfer request. The random access has to be stopped first and T3186 with it; an expiry
// would otherwise hit a TBF that has nothing to do with the access.
TEST_F(MacTransfer, PacchAssignmentDuringAnAccessTakesLayerOneAtOnce) {
  SetState(s_mac_PrachForUpEstab);
  mac05_StartT3186();
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  EXPECT_EQ(Of(MACPH_PACK_STOP_PRACH_REQ).size(), 1u);
  // A stopped timer reads as 0.
  EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3186)), 0u);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 20);
  EXPECT_TRUE(Of(RAM_START_MAC_PROCEDURE_IND).empty());
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_ABSENT}));
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(1), 5);
}

TEST_F(MacTransfer, OnlyTheLastOfSeveralTransferAnswersCompletesTheEstablishment) {
  SetState(s_mac_PacketIdle);
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  RrStarts(MAC_PROC_DW);
  Pda second;
  second.tfi = 7;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(second)), PROCESS_RLD);
  // Two requests are out and the counter holds the one beyond the first. The first answer is used
  // up by it and says nothing to RLC, and the second completes the establishment with TFI 7, the
  // later assignment's.
  EXPECT_EQ(v_mac_NbNewTransferRequested, 1);
  EXPECT_EQ(Of(MACPH_PACK_TRANSFER_REQ).size(), 2u);
  L1();
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwEstab);
  EXPECT_TRUE(Of(RAL_DW_TBF_ESTABLISH_IND).empty());
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(1), 7);
  EXPECT_EQ(Of(RAM_L1_CHANGE_STATE_IND).size(), 1u);
}

TEST_F(MacTransfer, AnswerOwedByAReleasedTbfDoesNotHoldANewDownlink) {
  v_mac_NbNewTransferRequested = 1;  // left by a release while layer 1 worked
  SetState(s_mac_PacketIdle);
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  RrStarts(MAC_PROC_DW);
  // A single answer has to be enough. If the old count were still in force, this answer would be
  // spent on it and MAC would stay in the transfer state.
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
}

TEST_F(MacTransfer, TransferRefusalEndsTheEstablishment) {
  SetState(s_mac_PacketIdle);
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({})), PROCESS_RLD);
  RrStarts(MAC_PROC_DW);
  L1(false);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
  // 0xFF means no downlink TFI. The refused assignment's value must not remain, as a later check
  // could take it for a running TBF.
  EXPECT_EQ(s_mac_DownlinkTbf.v_DwTfi, 0xFF);
}

// A downlink IMMEDIATE ASSIGNMENT on ARFCN 30, timeslot 3, TFI 12, in one
// CCCH block.
// Single: a single downlink block at a starting time instead of a TBF.
Bytes DownlinkIa(bool polled = false, bool single = false) {
  Bits w(MAC_IA_SIZE);
  w.Put(0x2D, 8).Put(0x06, 8).Put(0x3F, 8).Put(0x30, 8);
  // The low three bits of 0x0B are timeslot 3 and the top three bits of 0xA0 are training sequence
  // 5. The two low bits of 0xA0 and the byte 30 together form the ARFCN.
  for (u8 b : {0x0B, 0xA0, 30}) w.Put(b, 8);
  w.Put(0x7A1234, 24).Put(17, 8).Put(0, 8);
  // The leading 1 1 differ from the padding pattern at that place, which marks the rest octets as
  // used, and 0 1 chooses a downlink assignment.
  w.Seq({1, 1, 0, 1}).Put(kTlli, 32);
  if (single) {
    w.Seq({0});
  } else {
    // TFI 12, RLC mode 0, no alpha, gamma 9, the polling bit, and timing advance valid. A single
    // block has a 0 in place of all this, so it carries no TFI.
    w.Seq({1}).Put(12, 5).Put(0, 1).Seq({0}).Put(9, 5).Put(polled, 1).Put(1, 1);
  }
  w.Seq({0});
  if (polled || single) {
    // T1' 0, T3 10 and T2 5 stand for frame 51 * ((10 - 5) mod 26) + 10 = 265. Check: 265 mod 51
    // is 10 and 265 mod 26 is 5.
    w.Seq({1}).Put(0, 5).Put(10, 6).Put(5, 5);  // starting time
  } else {
    w.Seq({0});
  }
  // What follows is padding. The first loop fills the current octet with the padding bits
  // belonging to those positions, and the second adds whole octets, so optional parts that are
  // looked for there read as absent.
  w.Seq({0});
  while (w.pos % 8 != 0) w.Put(LINT_PADDING >> (7 - w.pos % 8) & 1, 1);
  while (w.pos < 8 * w.size()) w.Put(LINT_PADDING, 8);
  return Bytes(w.b.begin(), w.b.end());
}
// RR hands over these messages by address, not by content. The copy goes into an RTK memory block
// and its address is written with the high byte first; four zero bytes mean that there is no
// message.
Bytes BlockRef(const Bytes& contents) {
  if (contents.empty()) return {0, 0, 0, 0};
  auto* p = static_cast<u8*>(RtkGetMemory(static_cast<u16>(contents.size())));
  std::memcpy(p, contents.data(), contents.size());
  const u32 a = rtk_PtrToU32(p);
  return {static_cast<u8>(a >> 24), static_cast<u8>(a >> 16), static_cast<u8>(a >> 8), static_cast<u8>(a)};
}

TEST_F(MacTransfer, CcchAssignmentInIdle) {
  SetState(s_mac_PacketIdle);
  Bytes body = BlockRef(DownlinkIa());
  const Bytes none = BlockRef({});
  // The request has room for two message references. A single-block assignment fills the first and
  // leaves the second empty.
  body.insert(body.end(), none.begin(), none.end());
  Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, body, PROCESS_RR);
  ASSERT_EQ(State(), s_mac_WaitingForRrmSynchroForDwEstab);
  // The assignment did not come in a PACCH block, so there is no frame number to remember and
  // 0xFFFF stands for none.
  EXPECT_EQ(s_mac_UpAndDwTbf.v_ReceivedCtrlBlockFn, 0xFFFF);
  RrStarts(MAC_PROC_DW);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_ABSENT}));
  EXPECT_EQ(LastTransfer().DL_Allocation.DL_TimeslotAllocation, 0x10);
  L1();
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(1), 12);
  // No first message: reported, nothing started.
  SetState(s_mac_PacketIdle);
  got.clear();
  Bytes missing = BlockRef({});
  const Bytes second = BlockRef(DownlinkIa());
  missing.insert(missing.end(), second.begin(), second.end());
  Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, missing, PROCESS_RR);
  // A second message without a first is not used in its place.
  EXPECT_TRUE(HasGd(0xD00A0200));
  EXPECT_EQ(State(), s_mac_PacketIdle);
  EXPECT_TRUE(got.empty());
}

// A single block assigned on CCCH in idle goes to layer 1 at its starting
// time; no TBF is set up and the RLC downlink hears nothing.
TEST_F(MacTransfer, CcchSingleBlockIsNoTbf) {
  SetState(s_mac_PacketIdle);
  Bytes body = BlockRef(DownlinkIa(false, true));
  const Bytes none = BlockRef({});
  body.insert(body.end(), none.begin(), none.end());
  Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, body, PROCESS_RR);
  const auto sb = Of(MACPH_PACK_DL_SINGLE_BLOCK_REQ);
  // ASSERT rather than EXPECT, because the next line reads element 0.
  ASSERT_EQ(sb.size(), 1u);
  const auto r = As<t_l1a_Macph_PackDlSingleBlockReq>(sb[0].body);
  EXPECT_EQ(r.TimeSlot, 3);
  EXPECT_NE(r.StartTime, MAC_NO_TIME);
  EXPECT_TRUE(Of(MACPH_PACK_TRANSFER_REQ).empty());
  EXPECT_TRUE(Of(RAL_DW_TBF_ESTABLISH_IND).empty());
  EXPECT_EQ(State(), s_mac_PacketIdle);
}

TEST_F(MacTransfer, PolledCcchAssignmentIsAnsweredOnItsDownlinkTimeslot) {
  SetState(s_mac_PacketIdle);
  Bytes body = BlockRef(DownlinkIa(true));
  const Bytes none = BlockRef({});
  body.insert(body.end(), none.begin(), none.end());
  Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, body, PROCESS_RR);
  // The poll is just noted at this point. The answer is queued when RR starts the procedure.
  ASSERT_EQ(mac_Flag(macflag::PollingCcch), 1u);
  // Kept before RR answers, so that the queued answer is compared with the time MAC took from the
  // assignment.
  const u16 start = s_mac_DownAssignment.v_StartingTime;
  ASSERT_NE(start, MAC_NO_TIME);
  RrStarts(MAC_PROC_DW);
  const t_ack_nack_fifo& f = s_l1s_DownlinkControlAckQueue;
  ASSERT_EQ((f.write_idx + 2 * L1S_ACK_NACK_SIZE - f.read_idx) % (2 * L1S_ACK_NACK_SIZE), 1u);
  // The read index runs up to twice the queue's size, so it has to be reduced before it is used on
  // the buffer.
  const t_pack_tx_PDCH_req& a = f.buf[f.read_idx % L1S_ACK_NACK_SIZE];
  // A timeslot lasts 625 quarter bits, so timeslot 3 begins 1875 quarter bits into the frame.
  EXPECT_EQ(a.exec_time.qb, 3 * 625);  // timeslot 3
  EXPECT_EQ(a.exec_time.tdma_frame, start);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwEstab);
}

// Both pending requests give way to the downlink with cause 20, but the refusal goes to whoever
// asked: RR for its control block, RLC for its uplink. RR is then asked again, this time for the
// downlink procedure.
TEST_F(MacTransfer, CcchAssignmentBeforeRrAnswersAControlBlockOrAnUplink) {
  for (const t_OperationDescriptor* state :
       {s_mac_WaitingForRrmSynchroForCtrlBlockSending, s_mac_WaitingForRrmSynchroForUpEstab}) {
    SetState(state);
    got.clear();
    Bytes body = BlockRef(DownlinkIa());
    const Bytes none = BlockRef({});
    body.insert(body.end(), none.begin(), none.end());
    Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, body, PROCESS_RR);
    const t_OperationType rej =
        state == s_mac_WaitingForRrmSynchroForUpEstab ? t_OperationType{RAL_UP_TBF_ESTABLISH_REJ} : t_OperationType{RAM_SEND_CTRL_BLOCK_REJ};
    EXPECT_EQ(Last(rej).at(0), 20);
    EXPECT_EQ(Last(RAM_START_MAC_PROCEDURE_IND).at(0), MAC_PROC_DW);
    EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForDwEstab);
  }
}

// Layer 1 cannot take back the uplink request it is working on, so the downlink request goes out
// on top of it and two answers arrive. The first must not be taken as confirming the downlink.
TEST_F(MacTransfer, CcchAssignmentWhileLayerOneTakesTheUplink) {
  SetState(s_mac_TransferRequestedForUpEstabInOnePhase);
  Bytes body = BlockRef(DownlinkIa());
  const Bytes none = BlockRef({});
  body.insert(body.end(), none.begin(), none.end());
  Inject(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ, body, PROCESS_RR);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 20);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_ABSENT}));
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwEstab);
  L1();  // the uplink's answer
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwEstab);
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(1), 12);
}

// PDCH ASSIGNMENT COMMAND on ARFCN 50: downlink, RLC mode 1, timeslots 4
// and 5, TFI 6.
Bytes DownlinkPdchAssignment() {
  Bits w(8);
  // MAC mode 0, RLC mode 1, map 0x0C for timeslots 4 and 5, then absent options around TFI 6. That
  // makes 22 bits, which fit the four octets announced by the length byte below.
  w.Put(0, 2).Put(1, 1).Put(0x0C, 8).Seq({0, 0}).Seq({0}).Seq({0}).Seq({1}).Put(6, 5).Seq({0});
  // The low three bits of 0x0C are timeslot 4 and 50 is the ARFCN. The final 4 is the length of
  // the part appended next.
  Bytes m = {0x06, 0x23, 0x0C, 0xA0, 50, 0x23, 4};
  m.insert(m.end(), w.b.begin(), w.b.begin() + 4);
  m.resize(MAC_PDCH_ASSIGN_SIZE, 0);
  return m;
}

TEST_F(MacTransfer, PdchAssignmentInDedicatedModeAnswersTheRlcDownlink) {
  SetState(s_mac_PacketIdle);
  // Unlike the immediate assignment, this request carries a single message reference.
  Inject(RAM_PDCH_ASSIGN_FOR_DW_REQ, BlockRef(DownlinkPdchAssignment()), PROCESS_RR);
  ASSERT_EQ(State(), s_mac_WaitingForRrmSynchroForDwEstab);
  RrStarts(MAC_PROC_DW);
  EXPECT_EQ(LastTransfer().DL_Allocation.DL_TimeslotAllocation, 0x0C);
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  const Bytes e = Last(RAL_DW_TBF_ESTABLISH_IND);
  EXPECT_EQ(e.at(1), 6);
  EXPECT_EQ(e.at(2), 1);  // RLC mode
  EXPECT_EQ(e.at(3), 1);  // RR waits for the RLC downlink's answer
  // The mark is cleared once the RLC downlink has been told, so that later indications do not
  // again say that RR is waiting.
  EXPECT_EQ(s_mac_DownlinkTbf.v_Flags & MAC_DW_PDCH_ASSIGN, 0);
  // A layer-1 refusal tells RR the assignment failed.
  SetState(s_mac_PacketIdle);
  got.clear();
  Inject(RAM_PDCH_ASSIGN_FOR_DW_REQ, BlockRef(DownlinkPdchAssignment()), PROCESS_RR);
  RrStarts(MAC_PROC_DW);
  L1(false);
  EXPECT_EQ(v_mac_RrmAction, 4);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
}

// ---------------------------------------------------------------- downlink TBF

TEST_F(MacTransfer, ReassignmentAfterTheAnnouncedEndNeedsControlAck) {
  DownlinkEstablished();
  // Cause 3 announces the end of the TBF but leaves it established; MAC then treats an assignment
  // as a new TBF and wants CONTROL_ACK set for it.
  Inject(RAL_DW_TBF_RELEASE_REQ, Cause(3), PROCESS_RLD);
  Pda again;
  again.tfi = 6;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(again)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_TRUE(got.empty());
  again.controlAck = 1;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(again)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModif);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_ABSENT}));
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  // New TFI 6 and RLC mode 0. RLC gets a modification and not a second establishment, because the
  // old TBF was never taken down.
  EXPECT_EQ(Last(RAL_DW_TBF_MODIFY_IND), (Bytes{6, 0, 0xFF, 0xFF}));
  EXPECT_EQ(FilterType(), MAC_FILTER_DW_TFI);
  EXPECT_EQ(Last(RAL_REF_TO_FILTER_IND).at(8), 6);
  // All three marks have to go. A releasing mark left behind would make MAC ignore the next
  // assignment without CONTROL_ACK and refuse uplink requests.
  EXPECT_EQ(s_mac_DownlinkTbf.v_Flags & (MAC_DW_RELEASING | MAC_DW_NEW_ESTAB | MAC_DW_TFI_CHANGE), 0);
}

// An assignment that cannot be applied to a running TBF ends it, where idle would ignore it. The
// third case sets CONTROL_ACK and still fails, because that bit permits a change of mode and not
// more timeslots than the class has.
TEST_F(MacTransfer, ReassignmentsThatEndTheDownlink) {
  struct Case {
    const char* what;
    Pda pda;
  } cases[] = {
      {"RLC mode changed without CONTROL_ACK", {5, 0x10, 1, 0, 0, true}},
      {"MAC mode changed without CONTROL_ACK", {5, 0x10, 0, 2, 0, true}},
      {"too many timeslots", {5, 0xFF, 0, 0, 1, true}},
  };
  for (const Case& c : cases) {
    DownlinkEstablished();
    Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(c.pda)), PROCESS_RLD);
    EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u) << c.what;
    EXPECT_EQ(FilterType(), MAC_FILTER_NONE) << c.what;
    EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u) << c.what;
    EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle) << c.what;
  }
  // A change of RLC mode with CONTROL_ACK 1 is taken.
  DownlinkEstablished();
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg({5, 0x10, 1, 0, 1, true})), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModif);
  EXPECT_TRUE(Of(RAL_DW_TBF_ABORT_IND).empty());
}

TEST_F(MacTransfer, RlcDownlinkRelease) {
  struct Case {
    // Sent in order during one TBF. Cause 0 alone changes nothing, but after cause 3 it completes
    // the release and is the one case that is confirmed. Causes 1 and 2 end the TBF at once, and 7
    // is not acted on.
    std::vector<u8> causes;
    bool confirmed;
    const t_OperationDescriptor* state;
  } cases[] = {
      {{0}, false, s_mac_DwTbfEstablished},
      {{3}, false, s_mac_DwTbfEstablished},
      {{3, 0}, true, s_mac_WaitingForReturnToIdle},
      {{1}, false, s_mac_WaitingForReturnToIdle},
      {{2}, false, s_mac_WaitingForReturnToIdle},
      {{7}, false, s_mac_DwTbfEstablished},
  };
  for (const Case& c : cases) {
    DownlinkEstablished();
    for (u8 cause : c.causes) Inject(RAL_DW_TBF_RELEASE_REQ, Cause(cause), PROCESS_RLD);
    EXPECT_EQ(State(), c.state) << int(c.causes.back());
    EXPECT_EQ(Of(RAL_DW_TBF_RELEASE_CNF).size(), c.confirmed ? 1u : 0u);
    EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), c.state == s_mac_DwTbfEstablished ? 0u : 1u);
  }
  // With a frequency problem for RR the end waits for its information.
  DownlinkEstablished();
  v_mac_RrmAction = 2;
  Inject(RAL_DW_TBF_RELEASE_REQ, Cause(1), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_WaitingInfos);
}

TEST_F(MacTransfer, PdchReleaseKeepsTheAvailableDownlinkTimeslots) {
  Pda two;
  // Timeslots 3 and 4. The map 0xF8 keeps timeslots 0 to 4, so nothing changes. 0xEF takes away
  // timeslot 3: 0x18 & 0xEF = 0x08. After that 0xF0 leaves 0x08 & 0xF0 = 0, and a TBF without
  // timeslots is aborted.
  two.slots = 0x18;
  DownlinkEstablished(two);
  Inject(RAL_PEER_PDCH_RELEASE_REQ, PeerPdch(PdchRelease(0xF8)), PROCESS_RLD);
  EXPECT_TRUE(got.empty());
  Inject(RAL_PEER_PDCH_RELEASE_REQ, PeerPdch(PdchRelease(0xEF)), PROCESS_RLD);
  EXPECT_EQ(As<t_l1a_Macph_PackPdchReleaseReq>(Last(MACPH_PACK_PDCH_RELEASE_REQ)).TimeSlots_Available, 0x08);
  EXPECT_EQ(FilterType(), MAC_FILTER_DW_TFI);
  EXPECT_EQ(Last(RAL_REF_TO_FILTER_IND).at(9), 0x08);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  Inject(RAL_PEER_PDCH_RELEASE_REQ, PeerPdch(PdchRelease(0xF0)), PROCESS_RLD);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
}

TEST_F(MacTransfer, PeerTbfReleaseOfTheDownlinkAndRrsAbort) {
  DownlinkEstablished();
  // A release naming just the uplink has nothing to act on while a downlink runs alone.
  Inject(RAL_PEER_TBF_RELEASE_REQ, PeerShort(TbfRelease(true, false, 0)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  Inject(RAL_PEER_TBF_RELEASE_REQ, PeerShort(TbfRelease(false, true, 2)), PROCESS_RLD);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  // The flag records that the abort has been sent to the RLC downlink and its answer is still due.
  EXPECT_EQ(mac_Flag(macflag::AbortDwTbf), 1u);
  DownlinkEstablished();
  Inject(RAM_ABORT_MAC_PROCEDURE_REQ, {}, PROCESS_RR);
  EXPECT_EQ(Of(RAM_ABORT_MAC_PROCEDURE_CNF).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingInfos);
}

// ---------------------------------------------------------------- uplink during the downlink

TEST_F(MacTransfer, UplinkRequestDuringTheDownlink) {
  DownlinkEstablished();
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  EXPECT_EQ(State(), s_mac_WaitingForPacchAssignForUpEstabDuringDw);
  // The RLC downlink passes the request on, so the uplink's request is turned into an indication
  // to it and not into a message MAC queues itself.
  EXPECT_EQ(Last(RAL_DW_TBF_CHANNEL_REQUEST_IND), (Bytes{0, 2, 3, 0, 0, 200, 0xFF, 0xFF}));
  Inject(RAL_DW_TBF_CHANNEL_REQUEST_RSP, {}, PROCESS_RLD);
  // T3168 is started by RLC's answer to the indication, and the assignment stops it.
  EXPECT_NE(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpModifDuringDw);
  // The downlink is marked as kept, so layer 1 adds the uplink without setting up the running TBF
  // again.
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_KEEP, MAC_TBF_SET}));
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_CNF).at(8), 1);  // contention resolved
  L1();
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  const Bytes f = Last(RAL_REF_TO_FILTER_IND);
  EXPECT_EQ(f.at(1), MAC_FILTER_UP_AND_DW_TFI);
  EXPECT_EQ(f.at(8), 5);
  EXPECT_EQ(f.at(10), 9);
  EXPECT_EQ(f.at(11), 0x30);
}

// Four grounds, four causes: T3172 running gives 24, a downlink already announced as ending 18, a
// single-block assignment 34, and expiry of T3168 36. The downlink goes on in each case.
TEST_F(MacTransfer, UplinkRequestRefusals) {
  DownlinkEstablished();
  mac05_14StartT3172(5000);
  Run();
  got.clear();
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 24);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  mac05_11StopT3172();
  got.clear();
  Inject(RAL_DW_TBF_RELEASE_REQ, Cause(3), PROCESS_RLD);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 18);
  // A single block, and T3168's expiry, are refused too.
  DownlinkEstablished();
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaSingle()), PROCESS_RLD);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 34);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  Expire(MAC_T3168);
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 36);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
}

// ---------------------------------------------------------------- uplink transfer

TEST_F(MacTransfer, AssignmentWhileLayerOneIsBusyIsCounted) {
  UplinkEstablished();
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpModif);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_ABSENT, MAC_TBF_SET}));
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  // Here the counter includes the first request, unlike during a downlink establishment. Two
  // requests need two answers, and RLC hears of the change once, after the last.
  EXPECT_EQ(v_mac_NbNewTransferRequested, 2);
  L1();
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpModif);
  EXPECT_TRUE(Of(RAL_UP_TBF_MODIFY_IND).empty());
  L1();
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
  // A single block in a TBF ends it.
  got.clear();
  // A single block cannot carry on a TBF, so RLC is told of an abort and MAC goes back towards
  // idle.
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaSingle()), PROCESS_RLD);
  EXPECT_EQ(Last(RAL_UP_TBF_ABORT_IND).at(0), 0);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
}

TEST_F(MacTransfer, ResourceRequestAnsweredByConfirmation) {
  UplinkEstablished();
  Inject(RAL_UP_TBF_MODIFY_REQ, {0xC0, 0, 0, 1, 2, 4, 0, 100, 0, 1, 0, 0}, PROCESS_RLU);
  EXPECT_EQ(State(), s_mac_WaitingForPacchAssignForUpModif);
  // With an uplink of its own MAC queues the resource request for layer 1 directly. During a
  // downlink the request goes through the RLC downlink instead.
  EXPECT_EQ(CtrlQueued(), 1u);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  L1();
  // RLC asked for this change, so it gets a confirmation. The indication is kept for changes the
  // network makes unasked, and exactly one of the two may be sent.
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_CNF).size(), 1u);
  EXPECT_TRUE(Of(RAL_UP_TBF_MODIFY_IND).empty());
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  // Unanswered: T3168 refuses it.
  Inject(RAL_UP_TBF_MODIFY_REQ, {0xC0, 0, 0, 1, 2, 4, 0, 100, 0, 1, 0, 0}, PROCESS_RLU);
  Expire(MAC_T3168);
  EXPECT_EQ(Last(RAL_UP_TBF_MODIFY_REJ).at(0), 36);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
}

// RAL_UP_UPLINK_ACKNACK_REQ with the allocation information given.
Bytes AckNack(u8 info, u8 purpose = 1) {
  t_mac_RalUpUplinkAckNackReq r;
  // Filling with 0xFF first gives each field not set below a visible value instead of stack
  // contents.
  std::memset(&r, 0xFF, sizeof r);
  r.v_FrameNumber[0] = 0;
  r.v_FrameNumber[1] = 200;
  r.v_UplinkAckNackInfo = info;
  r.v_TsOverride = 0;
  r.v_UpAckNackPurpose = purpose;
  r.s_UplinkFixedAllocForL1.v_BBP = 0;
  r.s_UplinkFixedAllocForL1.v_BitmapLength = 8;
  r.v_TimeslotAllocUp = 0x30;
  // The request is built whole but returned without its message header, since Inject takes the
  // body alone.
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  return Bytes(p, p + sizeof r - sizeof(t_MsgHeader));
}

TEST_F(MacTransfer, AckNackAllocationInformation) {
  // Dynamic allocation: any allocation information releases the TBF.
  UplinkEstablished();
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(1), PROCESS_RLU);
  // In dynamic allocation the network grants blocks by USF, so a bitmap has no meaning there and
  // MAC ends the TBF.
  EXPECT_EQ(Of(RAL_UP_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  // Fixed: 1 sends the new bitmap, 2 new timeslots too.
  for (u8 info : {1, 2}) {
    UplinkEstablished(MAC_MODE_FIXED);
    // UplinkEstablished does not clear got, and LastTransfer must not find the request of the
    // previous round.
    got.clear();
    Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(info), PROCESS_RLU);
    EXPECT_EQ(State(), s_mac_TransferRequestedForUpModif) << int(info);
    EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_ABSENT, MAC_TBF_SET}));
    EXPECT_EQ(s_mac_UplinkTbf.s_UplinkFixedAllocForRlc.v_BitmapLength, 8);
  }
  // Unknown information: a blocking report.
  UplinkEstablished(MAC_MODE_FIXED);
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(4), PROCESS_RLU);
  EXPECT_TRUE(HasGd(0xD02F0500, DIN_GD_BLOCKING));
}

TEST_F(MacTransfer, RepeatAllocationRejectionAfterASecondRequestIsAbsorbedOnce) {
  UplinkEstablished(MAC_MODE_FIXED);
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(3), PROCESS_RLU);
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(3), PROCESS_RLU);
  EXPECT_EQ(Of(MACPH_PACK_REPEAT_ALLOC_REQ).size(), 2u);
  // The second request went out before layer 1 answered the first, so one refusal is to be
  // expected. The flag swallows that one without a report. The next refusal is a real one: it is
  // reported and ends the TBF.
  EXPECT_EQ(mac_Flag(macflag::RepeatAllocRejExpected), 1u);
  Inject(MACPH_PACK_REPEAT_ALLOC_REJ, {}, PROCESS_L1A);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  EXPECT_TRUE(Reports().empty());
  Inject(MACPH_PACK_REPEAT_ALLOC_REJ, {}, PROCESS_L1A);
  EXPECT_TRUE(HasGd(0xD02F1602));
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  // A pending request goes again, unframed, with the next plain Ack/Nack.
  UplinkEstablished(MAC_MODE_FIXED);
  got.clear();
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(3), PROCESS_RLU);
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(0), PROCESS_RLU);
  const auto v = Of(MACPH_PACK_REPEAT_ALLOC_REQ);
  ASSERT_EQ(v.size(), 2u);
  // 0xFFFF marks the repeated request as tied to no frame, in contrast to the first, which had
  // frame 200 from the Ack/Nack.
  EXPECT_EQ(As<t_l1a_Macph_PackRepeatAllocReq>(v[1].body).FN_Modulo42432, 0xFFFF);
  Inject(MACPH_PACK_REPEAT_ALLOC_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
}

TEST_F(MacTransfer, UplinkOnlyReleaseWhileTheDownlinkRuns) {
  BothEstablished();
  Inject(RAL_PEER_TBF_RELEASE_REQ, PeerShort(TbfRelease(true, false, 0)), PROCESS_RLD);
  EXPECT_EQ(Of(RAL_UP_TBF_RELEASE_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_NormalReleasingUpTbf);
  // The state alone says that an uplink is being released. This flag is what tells MAC, when RLC
  // answers, to return to the downlink and not to idle.
  EXPECT_EQ(mac_Flag(macflag::DwOngoing), 1u);
  Inject(RAL_UP_TBF_RELEASE_RSP, {}, PROCESS_RLU);
  EXPECT_EQ(FilterType(), MAC_FILTER_DW_TFI);
  // The release towards layer 1 waits for RLC's answer. Until then the uplink's resources stay
  // allocated.
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_KEEP, MAC_TBF_RELEASE}));
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpModifDuringDw);
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(s_mac_DownlinkTbf.v_DwTfi, 5);
  // Alone, the uplink's release ends with RR told.
  UplinkEstablished();
  got.clear();
  Inject(RAL_PEER_TBF_RELEASE_REQ, PeerShort(TbfRelease(true, false, 0)), PROCESS_RLD);
  Inject(RAL_UP_TBF_RELEASE_RSP, {}, PROCESS_RLU);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
}

// Two answers are outstanding, layer 1's for the transfer and RLC's for the abort. MAC leaves the
// state when both are in, so a confirmation from layer 1 by itself must not be enough.
TEST_F(MacTransfer, DroppingOneTbfWaitsForTheAbortAnswer) {
  BothEstablished();
  Inject(RAL_PEER_TBF_RELEASE_REQ, PeerShort(TbfRelease(false, true, 0)), PROCESS_RLD);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_RELEASE, MAC_TBF_KEEP}));
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp);
  L1();
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp);
  Inject(RAL_DW_TBF_ABORT_RSP, {}, PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
}

TEST_F(MacTransfer, DownlinkAddedToAnUplink) {
  UplinkEstablished();
  Pda p;
  p.slots = 0x30;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(p)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_KEEP}));
  L1();
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  // The flag is 0, as this assignment came on PACCH and RR is not waiting for an answer.
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(3), 0);
  EXPECT_EQ(FilterType(), MAC_FILTER_UP_AND_DW_TFI);
  EXPECT_TRUE(Of(RAL_UP_TBF_MODIFY_IND).empty());
  // Without a downlink TFI nothing happens.
  UplinkEstablished();
  got.clear();
  // Without a TFI the assignment describes no downlink TBF that could be added, and the uplink is
  // left as it was.
  p.withTfi = false;
  Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(p)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  EXPECT_TRUE(got.empty());
}

// The assignments osmo-pcu sent on PACCH during a one-phase uplink TBF
// (it reserves the MS's timeslots before it knows the class): those that
// the class cannot receive are ignored, with the uplink TBF kept; those
// that fit are added to it.
TEST_F(MacTransfer, DownlinkAddedToAnUplinkOnlyWhereTheClassReceives) {
  // Maps as elsewhere, timeslot 0 in the top bit: 0x02 is timeslot 6, 0x0F timeslots 4 to 7.
  struct Case {
    u8 cls, up, down;
    bool taken;
  };
  const Case kCases[] = {
      {1, 0x02, 0x0F, false},  // class 1, uplink 6: downlink 4 to 7
      {1, 0x02, 0x02, true},   // downlink on the uplink's timeslot
      {2, 0x02, 0x03, false},  // class 2, uplink 6, downlink 6 and 7: one slot before sending, Ttb 2
      {2, 0x01, 0x03, true},   // uplink 7
      {4, 0x02, 0x0F, false},  // class 4 receives on 3
      {4, 0x02, 0x07, true},   // downlink 5 to 7 around uplink 6
      {4, 0x04, 0x0E, true},   // downlink 4 to 6 around uplink 5
      {8, 0x02, 0x0F, true},   // class 8: all four
  };
  for (const Case& c : kCases) {
    v_lint_MultiSlotClass = c.cls;
    UplinkEstablished();
    s_mac_UplinkTbf.v_TimeslotAllocUp = c.up;
    // UplinkEstablished set gammas for timeslots 2 and 3, which no longer fit the map just
    // written. With up 0x02 the loop leaves 5 at index 6 and 0xFF, meaning none, at the other
    // seven.
    for (u8 i = 0; i < 8; ++i) s_mac_UpAndDwTbf.a_Gamma[i] = (c.up & ar_mac_TimeslotAlloc[i]) != 0 ? 5 : 0xFF;
    got.clear();
    Pda p;
    p.slots = c.down;
    Inject(RAL_PEER_DW_ASSIGN_REQ, PeerDw(PdaMsg(p)), PROCESS_RLD);
    const std::string what = "class " + std::to_string(c.cls) + " up " + std::to_string(c.up) + " down " +
                             std::to_string(c.down);
    if (c.taken) {
      EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp) << what;
      EXPECT_EQ(LastTransfer().DL_Allocation.DL_TimeslotAllocation, c.down) << what;
    } else {
      EXPECT_EQ(State(), s_mac_UpTbfEstablished) << what;
      EXPECT_TRUE(Of(MACPH_PACK_TRANSFER_REQ).empty()) << what;
    }
  }
}

// Three origins of a change and three outcomes: the network's gives an indication, RLC's a
// confirmation, and allocation information that does not suit the mode aborts both TBFs, not just
// the uplink.
TEST_F(MacTransfer, UplinkChangesDuringTheDownlinkAreAnsweredByWhoAsked) {
  // The network's own reassignment.
  BothEstablished();
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_KEEP, MAC_TBF_SET}));
  L1();
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  // RLC's request, then the assignment.
  got.clear();
  Inject(RAL_UP_TBF_MODIFY_REQ, {0xC0, 0, 0, 1, 2, 4, 0, 100, 0, 0, 0, 0}, PROCESS_RLU);
  EXPECT_EQ(State(), s_mac_WaitingForPacchAssignForUpModifDuringDw);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  L1();
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_CNF).size(), 1u);
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  // Allocation information in a dynamic allocation ends both.
  got.clear();
  Inject(RAL_UP_UPLINK_ACKNACK_REQ, AckNack(1), PROCESS_RLU);
  EXPECT_EQ(Of(RAL_UP_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
}

TEST_F(MacTransfer, RlcEndsTheUplinkWhileTheDownlinkGoesOn) {
  BothEstablished();
  Inject(RAL_UP_TBF_RELEASE_REQ, Cause(0), PROCESS_RLU);
  EXPECT_EQ(FilterType(), MAC_FILTER_DW_TFI);
  // RLC itself asked for the end, so MAC does not wait for another answer from it and asks layer 1
  // for the release straight away.
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_KEEP, MAC_TBF_RELEASE}));
  L1();
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  EXPECT_EQ(Of(RAL_UP_MAC_IS_READY_IND).size(), 1u);
  // Cause 4 ends everything and asks RR for a new cell.
  BothEstablished();
  Inject(RAL_UP_TBF_RELEASE_REQ, Cause(4), PROCESS_RLU);
  EXPECT_EQ(v_mac_RrmAction, 3);
  EXPECT_EQ(State(), s_mac_WaitingInfos);
  // Re-establishment: RR is asked for the procedure again.
  UplinkEstablished();
  got.clear();
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(1), PROCESS_RLU);
  EXPECT_EQ(Last(RAM_START_MAC_PROCEDURE_IND).at(0), MAC_PROC_REESTAB);
  // Reception stops until the new access is through, because the old TBF's identities no longer
  // apply.
  EXPECT_EQ(FilterType(), MAC_FILTER_NONE);
  EXPECT_EQ(State(), s_mac_WaitingForPacchAssignForUpModif);
}

TEST_F(MacTransfer, TimeslotReconfigure) {
  // Answering the uplink request during the downlink.
  Pda two;
  two.slots = 0x30;
  DownlinkEstablished(two);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr()), PROCESS_RLD);
  // The message describes both directions, so both are set anew, even though the downlink was
  // already running.
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_SET, MAC_TBF_SET}));
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_CNF).at(8), 1);
  L1();
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  // For RLC the downlink is a modification, as it existed before. The uplink is new and was
  // confirmed above.
  EXPECT_EQ(Of(RAL_DW_TBF_MODIFY_IND).size(), 1u);
  EXPECT_EQ(FilterType(), MAC_FILTER_UP_AND_DW_TFI);
  // During both TBFs: both directions changed.
  got.clear();
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp);
  L1();
  EXPECT_EQ(Of(RAL_DW_TBF_MODIFY_IND).size(), 1u);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
  // An extended dynamic allocation is refused: both end.
  got.clear();
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr(true)), PROCESS_RLD);
  EXPECT_EQ(Of(RAL_UP_TBF_ABORT_IND).size(), 1u);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  // Refused while layer 1 takes an uplink change: both end, RR is told and
  // MAC leaves the transfer states.
  BothEstablished();
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  ASSERT_EQ(State(), s_mac_TransferRequestedForUpModifDuringDw);
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr(true)), PROCESS_RLD);
  // RR's stop must be sent although layer 1 still owes an answer. Waiting for it in the transfer
  // state would leave MAC without a TBF and without a way out.
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  // A change of MAC mode answering the request refuses it with 34.
  DownlinkEstablished(two);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr(true)), PROCESS_RLD);
  // The uplink was still a request, so it is refused, whereas the running downlink has to be
  // aborted.
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 34);
  EXPECT_EQ(Of(RAL_DW_TBF_ABORT_IND).size(), 1u);
  // During an uplink alone it creates the downlink.
  UplinkEstablished();
  got.clear();
  Inject(RAL_PEER_TIMESLOT_RECONF_REQ, PeerUp(Ptr()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForDwModifDuringUp);
  L1();
  // The roles are reversed against the first case: the downlink is established with TFI 5 and the
  // uplink is modified.
  EXPECT_EQ(Last(RAL_DW_TBF_ESTABLISH_IND).at(1), 5);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_UpAndDwTbfEstablished);
}

TEST_F(MacTransfer, ConcurrentPdchRelease) {
  struct Case {
    u8 up, dw, available;
    const t_OperationDescriptor* state;
    // 0xEE stands for no message expected at all. In the other rows the new map is the old one
    // ANDed with the available timeslots: 0x30 & 0xDF = 0x10 keeps both TBFs, 0x10 & 0xEF = 0 ends
    // that direction alone, and 0x30 & 0xCF = 0 ends both.
    u8 filter;
  } cases[] = {
      {0x30, 0x30, 0xFF, s_mac_UpAndDwTbfEstablished, 0xEE},
      {0x30, 0x30, 0xDF, s_mac_UpAndDwTbfEstablished, MAC_FILTER_UP_AND_DW_TFI},
      {0x10, 0x30, 0xEF, s_mac_TransferRequestedForUpModifDuringDw, MAC_FILTER_DW_TFI},
      {0x30, 0x10, 0xEF, s_mac_TransferRequestedForDwModifDuringUp, MAC_FILTER_UP_TFI},
      {0x30, 0x30, 0xCF, s_mac_WaitingForReturnToIdle, MAC_FILTER_NONE},
  };
  for (const Case& c : cases) {
    BothEstablished();
    // Overwrites the maps the helper left, so that one withdrawn timeslot can empty one direction
    // and not the other.
    s_mac_UplinkTbf.v_TimeslotAllocUp = c.up;
    s_mac_DownlinkTbf.v_TimeslotAllocDw = c.dw;
    Inject(RAL_PEER_PDCH_RELEASE_REQ, PeerPdch(PdchRelease(c.available)), PROCESS_RLD);
    EXPECT_EQ(State(), c.state) << std::hex << int(c.available);
    if (c.filter == 0xEE) {
      EXPECT_TRUE(got.empty());
    } else {
      EXPECT_EQ(FilterType(), c.filter) << std::hex << int(c.available);
    }
  }
}

TEST_F(MacTransfer, PowerControlAndTimingAdvance) {
  UplinkEstablished();
  Bits w = Msg(0x05);
  w.Seq({0}).Put(1, 6).Seq({0});
  // Alpha 5, the two averaging periods, and as the last field an N_AVG_I of 4, which is checked
  // below.
  w.Seq({1}).Put(5, 4).Put(10, 5).Put(10, 5).Put(0, 4).Put(0, 1).Put(0, 1).Put(4, 4);
  w.Seq({0});
  w.Seq({1}).Put(40, 6).Seq({0, 0});
  // Alpha 5, then timeslot 0 with gamma 9 and seven timeslots without a value.
  w.Put(5, 4).Seq({1}).Put(9, 5).Seq({0, 0, 0, 0, 0, 0, 0});
  Inject(RAL_PEER_PWRCTRL_TIMINGADV_REQ, PeerShort(w), PROCESS_RLU);
  const auto u = As<t_l1a_Macph_PackUpdateTaTxReq>(Last(MACPH_PACK_UPDATE_TA_TX_REQ));
  // The message had a timing advance as well as power control parameters, and 3 asks layer 1 to
  // update both in one request.
  EXPECT_EQ(u.TA_TX_Update, 3);
  EXPECT_EQ(u.Packet_TA.TA, 40);
  EXPECT_EQ(s_mac_UpAndDwTbf.a_Gamma[0], 9);
  EXPECT_EQ(s_mac_UpAndDwTbf.s_GlobalPowCtrlParam.v_NAvgI, 4);
  got.clear();
  Bits bad = Msg(0x05);
  bad.Seq({1, 0});
  Inject(RAL_PEER_PWRCTRL_TIMINGADV_REQ, PeerShort(bad), PROCESS_RLU);
  EXPECT_TRUE(got.empty());
}

// ---------------------------------------------------------------- test mode

TEST_F(MacTransfer, TestModeLoopsBackOnTheDownlink) {
  Pda two;
  two.slots = 0x30;  // timeslots 2 and 3
  DownlinkEstablished(two);
  Inject(RAG_TEST_MODE_REQ, {10, 0, 6, 1}, PROCESS_GMM);  // offset 6 wraps to 2
  EXPECT_EQ(State(), s_mac_WaitingForPacchAssignForUpEstabDuringDw);
  EXPECT_EQ(Last(RAL_DW_TBF_CHANNEL_REQUEST_IND), (Bytes{1, 0, 9, 1, 0, 0, 0xFF, 0xFF}));
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  // The RLC uplink did not ask for this TBF and must not start sending on it. The RLC downlink is
  // told instead, and it drives the loop.
  EXPECT_TRUE(Of(RAL_UP_TBF_ESTABLISH_CNF).empty());
  EXPECT_EQ(Last(RAL_DW_TEST_MODE_IND), (Bytes{2, 0x30, 2, 2}));
  EXPECT_EQ(Actions(), (std::pair<u8, u8>{MAC_TBF_KEEP, MAC_TBF_SET}));
  L1();
  EXPECT_EQ(State(), s_mac_TestMode);
  EXPECT_EQ(As<t_l1a_Macph_PackTestModeReq>(Last(MACPH_PACK_TEST_MODE_REQ)).Mode, 2);
  EXPECT_EQ(Last(RAM_L1_CHANGE_STATE_IND).at(0), 3);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(), PROCESS_RLU);
  // Refused with 18, since the uplink belongs to the test while it runs.
  EXPECT_EQ(Last(RAL_UP_TBF_ESTABLISH_REJ).at(0), 18);
  // Type 0 only tells the RLC uplink.
  DownlinkEstablished();
  Inject(RAG_TEST_MODE_REQ, {10, 0, 0, 0}, PROCESS_GMM);
  EXPECT_EQ(State(), s_mac_DwTbfEstablished);
  const Bytes n = Last(RAL_UP_TEST_MODE_IND);
  // The count of 10 enters low byte first, as 10, 0, and is read here high byte first, so the
  // indication must hold 0, 10.
  EXPECT_EQ(rtk_GetBe16(n.data()), 10);
}

}  // namespace
