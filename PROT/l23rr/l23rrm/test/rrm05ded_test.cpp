// Dedicated connections end to end: the test plays MM, the scripted layer 1
// answers RR's idle requests from a table of cells, and the network's side
// (CCCH blocks, LAPDm's confirmations, the dedicated messages) is injected
// step by step.
#include <cstring>

#include "hfda.h"
#include "l3dissect.h"
#include "rrm05ded.h"
#include "rrmcells.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;
using rrmcells::VCell;

// LOCATION UPDATING REQUEST of IMSI 001010000000001, classmark 1 0x30.
const Bytes kLuRequest = {0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                          0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
// The live assignment for RA 0x0A at FN 9796: SDCCH/4 sub-channel 0, TN 0,
// TSC 7, ARFCN 871, TA 0.
const Bytes kImmAss = {0x2D, 0x06, 0x3F, 0x03, 0x20, 0xE3, 0x67, 0x0A, 0x38, 0x94, 0x00, 0x00};
// The request reference octets 0x38 0x94 in the assignment follow from this frame number: 9796 /
// 1326 is 7, 9796 mod 51 is 4 and 9796 mod 26 is 20. So 7 << 3 gives 0x38, and 4 << 5 with 20
// gives 0x94. Changing kFn alone would make RR ignore the assignment.
constexpr u32 kFn = 9796;
// Has to match the octet before 0x38 0x94 in kImmAss, which names the burst being answered.
constexpr u8 kRa = 0x0A;

// Fills a message up to the 23 octets of a CCCH block with the padding octet 0x2B.
Bytes Block(Bytes b) {
  b.resize(23, 0x2B);
  return b;
}

// MM's activation for 001/01, GSM only, IMSI 001010000000001 of access
// class 1.
Bytes ActReq() {
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_access_control_class[1] = 0x02;
  r.ms_mode = 1;
  const u8* p = reinterpret_cast<const u8*>(&r);
  return Bytes(p, p + sizeof r);
}

// Fixture with RR camped on 871 and 875 as its neighbour. The test acts for everyone around RR:
// Establish is MM, Aloha and Ccch are layer 1, Lapdm is layer 2, and Downlink and Sacch carry the
// network's messages. Only idle mode requests are answered from the cell table, and only when
// Serve is called; dedicated channel confirmations are injected by hand, so a test decides when
// each step succeeds or fails.
class Connection : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
    // The level of 875 stays below that of 871, so RR camps on 871 and the other cell is left as
    // the target for handover and re-establishment.
    l1.cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}, {875, 30, 21, 1, 0x0875, {871, 875}}};
    SetState(s_rrm_Null);
    Inject(RR_ACT_REQ, ActReq(), PROCESS_MM);
    Serve();
    ASSERT_EQ(State(), s_rrm_Idl);
    ASSERT_EQ(l1.idle, 871);
    Forget();
  }
  void TearDown() override {
    // RR holds these messages between events, and a test may end in the middle of a procedure with
    // one still stored. Each is given back and its pointer cleared before the base class tears
    // down.
    for (T_FsmMsg** p : {&p_rrm_Layer3MessagePtr, &p_rrm_KeptEstabMessagePtr, &p_rrm_RrDataPtr}) {
      if (*p != nullptr) RtkReleaseMemory(*p);
      *p = nullptr;
    }
    RrTest::TearDown();
  }
  // Also discards requests that Serve has not answered yet, so layer 1 stays silent about them.
  // Call Serve first where an answer is wanted.
  void Forget() {
    got.clear();
    seen = 0;
  }
  void Serve() {
    for (int guard = 0; seen < got.size() && guard < 500; ++guard) {
      const rrmtest::Received r = got[seen++];
      if (r.to != rtk_MakeIdentity(0, PROCESS_L1A)) continue;
      for (const rrmcells::Answer& a : l1.Answers(r.op, r.body)) Inject(a.op, a.body);
    }
  }
  void Ccch(u16 arfcn, const Bytes& block) {
    // The carrier goes behind the block, so RR can tell the serving cell's blocks from those of
    // another cell.
    Inject(PH_CCCH_IND, Cat({{1, 0}, Block(block), {0}, rrmcells::Ph16(arfcn)}));
  }
  // Tells RR that layer 1 has sent an access burst with reference ra in frame fn. RR counts these
  // and matches later assignments against them.
  void Aloha(u32 fn, u8 ra) { Inject(PH_ALOHA_IND, Cat({rrmcells::Ph32(fn), {ra, 0, 0, 0}})); }
  // MM's request with an initial message.
  void Establish(const Bytes& l3, u8 sapi = 0) {
    // SAPI, a zero octet and the length come before the message; the length is one octet.
    Inject(RR_ESTABLISH_REQ, Cat({{sapi, 0, static_cast<u8>(l3.size())}, l3}), PROCESS_MM);
  }
  void Lapdm(t_OperationType op, const Bytes& body) { Inject(op, body, PROCESS_L2M); }
  // A dedicated message from the network on SAPI 0.
  void Downlink(const Bytes& l3) { Lapdm(DL_DATA_IND, Cat({{0, static_cast<u8>(l3.size())}, l3})); }
  void Sacch(const Bytes& l3) { Lapdm(DL_UNIT_DATA_IND, Cat({{0, static_cast<u8>(l3.size())}, l3})); }
  // Access, assignment, SABM and UA for the location update: Es0.
  void Connect() {
    // The order is that of a real access: the burst has to be known before the assignment naming
    // it arrives, and the link is confirmed only after layer 1 has the channel. Ends with an empty
    // record, so callers see only what they cause.
    Establish(kLuRequest);
    Aloha(kFn, kRa);
    Ccch(871, kImmAss);
    // The first octet is layer 1's result, 0 for success; the last four carry a time difference,
    // used by the handover tests.
    Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
    Lapdm(DL_ESTABLISH_CNF, {0});
    ASSERT_EQ(State(), s_rrm_Es0);
    Forget();
  }
  // The messages to LAPDm of an operation: instance and body.
  std::vector<std::pair<u8, Bytes>> ToL2(t_OperationType op) const {
    // The identity holds the process in its low octet and the instance above it. Instance 0 serves
    // SAPI 0 and instance 1 serves SAPI 3.
    std::vector<std::pair<u8, Bytes>> v;
    for (const rrmtest::Received& r : got)
      if (r.op == op && (r.to & 0xFF) == PROCESS_L2M) v.push_back({static_cast<u8>(r.to >> 8), r.body});
    return v;
  }
  // The layer-3 message of the last DL_DATA_REQ (or another T_l3_message).
  Bytes LastL3(t_OperationType op = DL_DATA_REQ) const {
    const auto v = ToL2(op);
    if (v.empty() || v.back().second.size() < 2) return {};
    // The second octet is the message's length. It is cut to what the body really holds, so a
    // wrong length fails a comparison instead of reading past the end.
    const Bytes& b = v.back().second;
    return Bytes(b.begin() + 2, b.begin() + 2 + std::min<size_t>(b[1], b.size() - 2));
  }
  Bytes Body(t_OperationType op) const {
    const auto v = Of(op);
    return v.empty() ? Bytes{} : v.back().body;
  }

  rrmcells::ScriptedL1 l1;
  size_t seen = 0;
};

// ---------------------------------------------------------------- the whole road

TEST_F(Connection, LocationUpdateFromAccessToRelease) {
  Establish(kLuRequest);
  EXPECT_EQ(State(), s_rrm_Wae);
  const Bytes ccch = Body(PH_FULL_CCCH_REQ);
  ASSERT_EQ(ccch.size(), sizeof(Ph_FullCcchReq_t));
  const auto* f = reinterpret_cast<const Ph_FullCcchReq_t*>(ccch.data());
  // A location update with NECI 1 uses references of the form 0000xxxx: cause 0x00 and four random
  // bits. kRa, 0x0A, is one of them.
  EXPECT_EQ(f->EstabCause, 0x00);
  EXPECT_EQ(f->RandSize, 4);  // NECI 1
  EXPECT_EQ(f->SendRach, 1);

  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  EXPECT_EQ(State(), s_rrm_Wl0);
  EXPECT_FALSE(v_rrm_T3126Running);
  const Bytes ded = Body(PH_DEDICATED_REQ);
  ASSERT_EQ(ded.size(), sizeof(Ph_DedicatedReq_t));
  const auto* d = reinterpret_cast<const Ph_DedicatedReq_t*>(ded.data());
  // From the channel description 0x20 0xE3 0x67: 0x20 is SDCCH/4 sub-channel 0 on time slot 0, the
  // top three bits of 0xE3 are training sequence 7, and its low two bits with 0x67 give 0x367,
  // which is 871.
  EXPECT_EQ(d->Arfcn, 871);
  EXPECT_EQ(d->TimAdv, 0);
  EXPECT_EQ(d->Tsc, 7);
  EXPECT_EQ(d->Scn, 0);
  EXPECT_EQ(d->TimeSlot, 0);
  EXPECT_EQ(d->MapConf, 0x02);
  EXPECT_EQ(d->ActMode & 7, 4);
  EXPECT_EQ(d->HandoRef, 0);

  Forget();
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(v_rrm_CampedStatus, RRM_DEDICATED_MODE);
  const auto est = ToL2(DL_ESTABLISH_REQ);
  ASSERT_EQ(est.size(), 1u);
  EXPECT_EQ(est[0].first, 0);
  // The initial message travels inside the link establishment itself, so the network can echo it
  // and settle contention.
  EXPECT_EQ(est[0].second, Cat({{0x20, static_cast<u8>(kLuRequest.size())}, kLuRequest}));
  ASSERT_EQ(ToL2(DL_CONNECT_REQ).size(), 1u);
  EXPECT_EQ(ToL2(DL_CONNECT_REQ)[0].first, 0);

  Forget();
  Lapdm(DL_ESTABLISH_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(Body(RR_ESTABLISH_CNF), Bytes{0});
  ASSERT_EQ(ToL2(DL_CONNECT_REQ).size(), 1u);
  // Instance 1 is connected only once SAPI 0 is up, ready for a later SAPI 3 link.
  EXPECT_EQ(ToL2(DL_CONNECT_REQ)[0].first, 1);
  // The stored message is kept until the link is confirmed, because a contention failure would
  // need it for a second access.
  EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr);

  // AUTHENTICATION REQUEST to MM, its answer with N(SD) 1.
  const Bytes auth = {0x05, 0x12, 0x00, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  Downlink(auth);
  const auto ind = Of(RR_DATA_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].to, rtk_MakeIdentity(0, PROCESS_MM));
  EXPECT_EQ(ind[0].body, Cat({{0, static_cast<u8>(auth.size())}, auth}));
  Inject(RR_DATA_REQ, {0, 6, 0x05, 0x14, 0xDE, 0xAD, 0xBE, 0xEF}, PROCESS_MM);
  // RR puts the send sequence number into bit 0x40 of the message type: 0x14 becomes 0x54. The
  // initial message carried 0, this one 1, and the next one 0 again.
  EXPECT_EQ(LastL3(), (Bytes{0x05, 0x54, 0xDE, 0xAD, 0xBE, 0xEF}));
  Inject(RR_DATA_REQ, {0, 3, 0x05, 0x14, 0x00}, PROCESS_MM);
  EXPECT_EQ(LastL3()[1], 0x14);

  Forget();
  Downlink({0x06, 0x0D, 0x00});
  EXPECT_EQ(State(), s_rrm_Nro);
  EXPECT_EQ(ToL2(DL_RELEASE_REQ).size(), 1u);
  // SAPI 0 and release mode 0, the normal release; mode 1 is the local one seen where the link is
  // already given up.
  EXPECT_EQ(ToL2(DL_RELEASE_REQ)[0].second, (Bytes{0, 0}));
  EXPECT_TRUE(v_rrm_T3110Running);
  Lapdm(DL_RELEASE_IND, {0});
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[0], 0);
  EXPECT_EQ(rel[1], 0);
  EXPECT_FALSE(v_rrm_T3110Running);
  Serve();
  // Going back to idle takes layer 1 answers and possibly timers, so time is advanced in steps of
  // 200 ticks, ten times at most.
  for (int i = 0; i < 10 && State() != s_rrm_Idl; ++i) {
    Ticks(200);
    Run();
    Serve();
  }
  EXPECT_EQ(State(), s_rrm_Idl);
  EXPECT_FALSE(Of(RR_ACT_IND).empty());
}

TEST_F(Connection, PagingIsAnsweredWithPagingResponse) {
  T_rr_new_la_param_req la{};
  la.tmsi_valid = 1;
  const u8 tmsi[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(la.tmsi, tmsi, 4);
  const u8* p = reinterpret_cast<const u8*>(&la);
  // Gives RR the TMSI it has to recognise in the paging request below.
  Inject(RR_NEW_LA_PARAM_REQ, Bytes(p, p + sizeof la), PROCESS_MM);
  // PAGING REQUEST TYPE 1 for the TMSI, channel needed: any.
  Ccch(871, {0x25, 0x06, 0x21, 0x00, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78});
  // The page alone starts the access; MM has asked for nothing.
  ASSERT_EQ(State(), s_rrm_Wae);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  Forget();
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  const auto est = ToL2(DL_ESTABLISH_REQ);
  ASSERT_EQ(est.size(), 1u);
  ASSERT_GE(est[0].second.size(), 4u);
  EXPECT_EQ(est[0].second[0], 0x20);
  // Octets 2 and 3 follow the two octet header: protocol discriminator 0x06 and type 0x27, PAGING
  // RESPONSE, which RR builds itself.
  EXPECT_EQ(est[0].second[2], 0x06);
  EXPECT_EQ(est[0].second[3], 0x27);
  const Bytes& m = est[0].second;
  // The answer ends with the mobile identity: 0xF4 marks a TMSI, and its four octets follow.
  EXPECT_EQ(Bytes(m.end() - 5, m.end()), (Bytes{0xF4, 0x12, 0x34, 0x56, 0x78}));
  Lapdm(DL_ESTABLISH_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  // An indication, not a confirmation, since the connection was not MM's request.
  EXPECT_EQ(Body(RR_ESTABLISH_IND), (Bytes{0, 1}));
  EXPECT_TRUE(Of(RR_ESTABLISH_CNF).empty());
}

// ---------------------------------------------------------------- access

TEST_F(Connection, AccessStartsT3126AfterTheLastBurstOfMaxRetrans) {
  struct Row {
    u8 code, bursts;
  };
  // The broadcast code stands for 1, 2, 4 or 7 repetitions; with the first burst that makes 2, 3,
  // 5 and 8.
  for (Row r : {Row{0, 2}, Row{1, 3}, Row{2, 5}, Row{3, 8}}) {
    SetState(s_rrm_Idl);
    v_rrm_MaxRetrans = r.code;
    Establish(kLuRequest);
    ASSERT_EQ(State(), s_rrm_Wae);
    // Stops one burst short, so the checks after it show that T3126 does not start early.
    for (u8 i = 1; i < r.bursts; ++i) Aloha(kFn + i, static_cast<u8>(i));
    EXPECT_FALSE(v_rrm_T3126Running) << int(r.code);
    // The retry bit is set from the second burst on. With code 0 only one burst has been sent at
    // this point, so it is still 0.
    EXPECT_EQ(v_rrm_RetryBit, r.bursts > 2 ? 1 : 0) << int(r.code);
    Aloha(kFn + r.bursts, r.bursts);
    EXPECT_TRUE(v_rrm_T3126Running) << int(r.code);
    // The state is set back to idle by hand at the top of the loop, which neither stops the timer
    // nor frees the message; both are done here before the next row.
    rrm51_10StopTimer(T3126);
    rrm51_02DeallocStoredMessage();
  }
  // The n-th burst's reference goes to slot (n - 1) mod 3.
  EXPECT_EQ(s_rrm_Access.request_reference[7 % 3][0], 8);
  EXPECT_EQ(s_rrm_Access.request_reference[6 % 3][0], 7);
}

TEST_F(Connection, BurstsAreCountedAgainstTheRetransLayer1WasGiven) {
  v_rrm_MaxRetrans = 1;  // 3 bursts
  Establish(kLuRequest);
  Aloha(kFn + 1, 1);
  Aloha(kFn + 2, 2);
  // Code 3 would allow 8 bursts, but layer 1 was started with 3. If RR counted by the new value it
  // would wait for bursts that never come and T3126 would not start.
  v_rrm_MaxRetrans = 3;  // a system information block read meanwhile says 7
  Aloha(kFn + 3, 3);
  EXPECT_TRUE(v_rrm_T3126Running);
}

TEST_F(Connection, NoAnswerReleasesWithReason6AndReselects) {
  Establish(kLuRequest);
  // Eight is the largest number of bursts any code allows, so T3126 runs whatever the cell
  // broadcasts.
  for (u8 i = 0; i < 8; ++i) Aloha(kFn + i, i);
  ASSERT_TRUE(v_rrm_T3126Running);
  // T3126 lasts 4 s here; the 60 extra ticks make sure the expiry lies behind us.
  Ticks(rrm_ToTicks(4000, RRM_UNIT_MS) + 60);
  Run();
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_NO_ANSWER);
  EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr);
  EXPECT_NE(State(), s_rrm_Wae);
}

TEST_F(Connection, RejectStartsT3122OnceAndALaterAssignmentIsTaken) {
  // Code 0 allows two bursts, yet only one is reported below. T3126 is therefore started by the
  // reject and not by the last burst.
  v_rrm_MaxRetrans = 0;
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  // IMMEDIATE ASSIGNMENT REJECT for the burst, wait indication 10 s.
  const Bytes reject = {0x4D, 0x06, 0x3A, 0x00, kRa, 0x38, 0x94, 10};
  Ccch(871, Cat({reject, Bytes(12, 0x2B)}));
  EXPECT_TRUE(v_rrm_T3122Running);
  EXPECT_TRUE(v_rrm_T3126Running);
  EXPECT_EQ(v_rrm_WaitIndicationTime, 10);
  EXPECT_EQ(v_rrm_AccessAllowed, 0);
  // A second reject with another wait indication changes nothing.
  Ccch(871, {0x4D, 0x06, 0x3A, 0x00, kRa, 0x38, 0x94, 30});
  // The first wait indication of 10 s stays; taking the 30 would lengthen the block with every
  // repeated reject.
  EXPECT_EQ(v_rrm_WaitIndicationTime, 10);
  // The network may still grant a channel after rejecting. As the reference matches, RR takes it
  // and stops both timers.
  Ccch(871, kImmAss);
  EXPECT_EQ(State(), s_rrm_Wl0);
  EXPECT_FALSE(v_rrm_T3122Running);
  EXPECT_FALSE(v_rrm_T3126Running);
}

TEST_F(Connection, RejectThenNoAnswerReleasesWithReason5) {
  v_rrm_MaxRetrans = 0;
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  // The 100 s wait outlasts the 4 s of T3126, so it is T3126 that ends the access. Having been
  // rejected changes the reason given to MM from no answer to rejected.
  Ccch(871, {0x4D, 0x06, 0x3A, 0x00, kRa, 0x38, 0x94, 100});
  Ticks(rrm_ToTicks(4000, RRM_UNIT_MS) + 60);
  Run();
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_REJECTED);
}

TEST_F(Connection, AssignmentForAnotherRequestIsIgnored) {
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  Bytes other = kImmAss;
  // Octet 7 is the random reference. The frame number still matches, so this one octet must be
  // enough to turn the assignment down.
  other[7] = 0x0B;
  Ccch(871, other);
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_TRUE(Of(PH_DEDICATED_REQ).empty());
}

TEST_F(Connection, BarringDuringTheAccessReleasesWithReason2) {
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  // Set before the block is built, because Si3 takes the barred flag from the cell.
  l1.cells[0].barred = true;
  Ccch(871, rrmcells::Si3(l1.cells[0]));
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_BARRED);
  EXPECT_NE(State(), s_rrm_Wae);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_BARRED);
}

TEST_F(Connection, DataRequestDuringTheAccessAbandonsIt) {
  Establish(kLuRequest);
  Inject(RR_DATA_REQ, {0, 2, 0x05, 0x01}, PROCESS_MM);
  // Layer 1 must be told to stop its bursts, or the network might still assign a channel nobody
  // wants.
  EXPECT_FALSE(Of(PH_STOP_RACH_REQ).empty());
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_NORMAL);
  EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr);
}

TEST_F(Connection, PagingDuringAnAccessWithoutRejectLeavesItAlone) {
  T_rr_new_la_param_req la{};
  la.tmsi_valid = 1;
  const u8 tmsi[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(la.tmsi, tmsi, 4);
  const u8* p = reinterpret_cast<const u8*>(&la);
  Inject(RR_NEW_LA_PARAM_REQ, Bytes(p, p + sizeof la), PROCESS_MM);
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  Forget();
  // The first octet is the length of the message after it, shifted left by two with the low bit
  // set: 9 octets give 0x25. The TMSI is the mobile's own, so only the access in progress keeps RR
  // from answering.
  Ccch(871, {0x25, 0x06, 0x21, 0x00, 0x05, 0xF4, 0x12, 0x34, 0x56, 0x78});
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_TRUE(Of(PH_FULL_CCCH_REQ).empty());
  EXPECT_TRUE(Of(RR_RELEASE_IND).empty());
  // Still the location update's cause; a page that took over would have replaced it.
  EXPECT_EQ(s_rrm_Access.establish_reason, 0x00);
}

// ---------------------------------------------------------------- layer 2

TEST_F(Connection, ContentionFailureRepeatsTheAccessOnce) {
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  Forget();
  // Layer 2 reports SAPI 0 with the error that the establishment ran into contention. RR goes back
  // to the access instead of telling MM.
  Lapdm(MDL_ERROR_IND, {0, 16});
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  Forget();
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  // The reshaped message again, the kept one given up.
  const auto est = ToL2(DL_ESTABLISH_REQ);
  ASSERT_EQ(est.size(), 1u);
  EXPECT_EQ(est[0].second, Cat({{0x20, static_cast<u8>(kLuRequest.size())}, kLuRequest}));
  // Gone before the link is confirmed, unlike in a first attempt. With no stored message left, the
  // next contention failure cannot start a third access.
  EXPECT_EQ(p_rrm_Layer3MessagePtr, nullptr);
  Forget();
  Lapdm(MDL_ERROR_IND, {0, 16});
  EXPECT_EQ(ToL2(DL_RELEASE_REQ).size(), 1u);
  // Mode 1 ends the link locally, without an exchange with the network.
  EXPECT_EQ(ToL2(DL_RELEASE_REQ)[0].second, (Bytes{0, 1}));
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_LINK_LOST);
  EXPECT_EQ(v_rrm_CellReselectReason, RRM_CR_RACH_FAILURE);
}

TEST_F(Connection, LayerOneFailureOnTheChannelReleasesWithReason4) {
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  // A first octet other than 0 means that layer 1 did not get the channel. RR gives the access up
  // and does not stay waiting for layer 2.
  Inject(PH_DEDICATED_CNF, {5, 0, 0, 0, 0, 0, 0, 0});
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], RRM_REL_LINK_LOST);
  EXPECT_NE(State(), s_rrm_Wl0);
}

// ---------------------------------------------------------------- the connection

TEST_F(Connection, DedicatedRrMessagesAreAnswered) {
  Connect();
  a_rrm_EncryptKeySimStored[0] = 0x5A;
  struct Row {
    const char* what;
    Bytes in;
    t_OperationType to_l1;  // 0: none
    Bytes out;              // the layer-3 answer on SAPI 0, empty: none
    t_OperationType to_mm;  // 0: none
  };
  // Status causes: 97 is a message type that is unknown or not implemented, 98 one that does not
  // fit the present state. A received STATUS gets no answer, since two sides answering each
  // other's would never stop. A zero or empty column is skipped by the checks.
  const Row rows[] = {
      {"cipher", {0x06, 0x35, 0x03}, PH_CIPHERING_REQ, {0x06, 0x32}, RR_CIPH_IND},
      {"partial release", {0x06, 0x0A, 0x00, 0x00, 0x00}, 0, {0x06, 0x12, 97}, 0},
      {"additional assignment", {0x06, 0x3B, 0x00, 0x00, 0x00}, 0, {0x06, 0x12, 97}, 0},
      {"physical information", {0x06, 0x2D, 0x05}, 0, {0x06, 0x12, 98}, 0},
      {"status", {0x06, 0x12, 0x61}, 0, {}, 0},
  };
  for (const Row& r : rows) {
    // Each row looks at its own messages only; without this the status of one row would satisfy
    // the next.
    Forget();
    Downlink(r.in);
    EXPECT_EQ(State(), s_rrm_Es0) << r.what;
    if (r.to_l1 != 0) {
      EXPECT_EQ(Of(r.to_l1).size(), 1u) << r.what;
    }
    if (!r.out.empty()) {
      EXPECT_EQ(LastL3(), r.out) << r.what;
    }
    if (r.to_mm != 0) {
      EXPECT_EQ(Of(r.to_mm).size(), 1u) << r.what;
    }
  }
  EXPECT_TRUE(HasGd(0x0C0B0300));
}

TEST_F(Connection, ClassmarkEnquiryAndCipheringAnswers) {
  Connect();
  // A recognisable first octet, so the request to layer 1 can be seen to carry the stored key.
  a_rrm_EncryptKeySimStored[0] = 0x5A;
  Downlink({0x06, 0x13});
  ASSERT_GE(LastL3().size(), 2u);
  // Type 0x16, CLASSMARK CHANGE, answers the enquiry of type 0x13.
  EXPECT_EQ(LastL3()[1], 0x16);
  Forget();
  Downlink({0x06, 0x35, 0x03});
  const Bytes c = Body(PH_CIPHERING_REQ);
  ASSERT_EQ(c.size(), sizeof(Ph_CipheringReq_t));
  const auto* q = reinterpret_cast<const Ph_CipheringReq_t*>(c.data());
  // Setting 0x03 has its low bit set, which starts ciphering; the three bits above it are 001 and
  // appear as CiphAlgo 1.
  EXPECT_EQ(q->CiphMode, 1);
  EXPECT_EQ(q->CiphAlgo, 1);
  EXPECT_EQ(q->CiphKey[0], 0x5A);
  EXPECT_EQ(LastL3(), (Bytes{0x06, 0x32}));
  EXPECT_EQ(Of(RR_CIPH_IND).size(), 1u);
}

TEST_F(Connection, ChannelModeModifyIsAcknowledgedAndReported) {
  Connect();
  // TCH/F TN 1 on 871, speech full rate version 1.
  Downlink({0x06, 0x10, 0x09, 0xE3, 0x67, 0x01});
  // Layer 1 is told of the new mode, the network gets the acknowledgement of type 0x17 and MM an
  // RR_SYNC_IND whose first octet is 2.
  EXPECT_EQ(Of(PH_MOD_CHANNEL_REQ).size(), 1u);
  const Bytes ack = LastL3();
  ASSERT_GE(ack.size(), 2u);
  EXPECT_EQ(ack[1], 0x17);
  const Bytes sync = Body(RR_SYNC_IND);
  ASSERT_FALSE(sync.empty());
  EXPECT_EQ(sync[0], 2);
}

TEST_F(Connection, LocationUpdatingAcceptKeepsTheBaList) {
  Connect();
  v_rrm_RegistrationAccepted = 0;
  // Cleared first, so that the carrier and the list checked below can only come from the accept.
  std::memset(&s_rrm_SaveBaList, 0, sizeof s_rrm_SaveBaList);
  Downlink({0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01});
  EXPECT_EQ(v_rrm_RegistrationAccepted, 1);
  EXPECT_EQ(s_rrm_SaveBaList.LastCampedArfcn, 871);
  EXPECT_EQ(Bytes(s_rrm_SaveBaList.BaList, s_rrm_SaveBaList.BaList + 16), rrmcells::Ncd({871, 875}));
  // RR reads the accept in passing; MM must still receive it.
  EXPECT_EQ(Of(RR_DATA_IND).size(), 1u);
  // A LOCATION UPDATING REJECT takes the registration mark back.
  Downlink({0x05, 0x04, 0x0B});
  EXPECT_EQ(v_rrm_RegistrationAccepted, 0);
}

TEST_F(Connection, MeasurementReportForEachPeriod) {
  Connect();
  Bytes meas = Cat({rrmcells::Ph16(871), {40, 38, 2, 3, 0, 0, 0, 0, 0, 0}});
  // RR expects the full structure; the entries not filled in stay zero.
  meas.resize(sizeof(Ph_DediMeasInd_t), 0);
  Inject(PH_DEDI_MEASURE_IND, meas);
  Inject(PH_DEDI_MEASURE_IND, meas);
  const auto rep = ToL2(DL_UNIT_DATA_REQ);
  // Each indication from layer 1 gives its own report, even when the values have not changed.
  ASSERT_EQ(rep.size(), 2u);
  ASSERT_GE(rep[0].second.size(), 4u);
  EXPECT_EQ(rep[0].second[2], 0x06);
  EXPECT_EQ(rep[0].second[3], 0x15);
}

TEST_F(Connection, FrequencyRedefinitionGoesToLayer1AndItsAnswerIsAnswered) {
  Connect();
  // Channel description 871 TN 0 SDCCH/4, mobile allocation, starting time.
  Downlink({0x06, 0x14, 0x20, 0xE3, 0x67, 0x01, 0x00, 0x00, 0x00});
  EXPECT_EQ(Of(PH_MOD_ALLOC_REQ).size(), 1u);
  EXPECT_EQ(State(), s_rrm_Es0);
  Forget();
  // Result 0 brings an RR message of type 0x12, a STATUS, and the connection stays.
  Inject(PH_MOD_ALLOC_CNF, {0, 0, 0, 0});
  ASSERT_GE(LastL3().size(), 2u);
  EXPECT_EQ(LastL3()[1], 0x12);
  // Any doubt about the channel would leave both sides on different frequencies, so with result 4
  // RR gives up the link and releases it locally.
  Inject(PH_MOD_ALLOC_CNF, {4, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Lro);
  EXPECT_EQ(ToL2(DL_RELEASE_REQ).back().second, (Bytes{0, 1}));
}

TEST_F(Connection, ChannelReleaseWithSapi3ReleasesBoth) {
  Connect();
  // The network opens SAPI 3 on top of the existing link, which moves RR to the state with both
  // links.
  Lapdm(DL_ESTABLISH_IND, {3});
  ASSERT_EQ(State(), s_rrm_Es3);
  Forget();
  Downlink({0x06, 0x0D, 0x00});
  EXPECT_EQ(State(), s_rrm_Nrt);
  const auto rel = ToL2(DL_RELEASE_REQ);
  ASSERT_EQ(rel.size(), 2u);
  // SAPI 3 goes first and locally (mode 1) through instance 1; SAPI 0 is released normally through
  // instance 0.
  EXPECT_EQ(rel[0], (std::pair<u8, Bytes>{1, {3, 1}}));
  EXPECT_EQ(rel[1], (std::pair<u8, Bytes>{0, {0, 0}}));
  Lapdm(DL_RELEASE_CNF, {3});
  EXPECT_EQ(State(), s_rrm_Nro);
  // The end of SAPI 3 alone is no news for MM. It gets one indication, when SAPI 0 has ended too.
  EXPECT_TRUE(Of(RR_RELEASE_IND).empty());
  Lapdm(DL_RELEASE_IND, {0});
  EXPECT_EQ(Body(RR_RELEASE_IND), (Bytes{0, 0, 0xFF}));
}

TEST_F(Connection, AbortWithAMessageKeepsTheConnection) {
  Connect();
  // A length of 2 makes this a message to send, and the connection stays for the network to close.
  // The next request has length 0 and releases at once.
  Inject(RR_ABORT_REQ, {0, 2, 0x05, 0x29, 0xFF, 0xFF}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(LastL3(), (Bytes{0x05, 0x29}));
  Inject(RR_ABORT_REQ, {0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Nro);
  EXPECT_TRUE(v_rrm_T3110Running);
  Lapdm(DL_RELEASE_CNF, {0});
  // MM asked for this release, so it gets a confirmation and no release indication.
  EXPECT_EQ(Of(RR_ABORT_CNF).size(), 1u);
  EXPECT_TRUE(Of(RR_RELEASE_IND).empty());
}

TEST_F(Connection, RejectedChannelReleaseIsObeyedAndT3110EndsLocally) {
  Connect();
  // Too short: fails the examination, released all the same.
  Downlink({0x06, 0x0D});
  EXPECT_EQ(State(), s_rrm_Nro);
  Forget();
  // T3110 runs for 670 ms. The network has not closed the link by then, so RR ends it locally with
  // mode 1.
  Ticks(rrm_ToTicks(670, RRM_UNIT_MS) + 40);
  Run();
  EXPECT_EQ(ToL2(DL_RELEASE_REQ).size(), 1u);
  EXPECT_EQ(ToL2(DL_RELEASE_REQ)[0].second, (Bytes{0, 1}));
  Lapdm(DL_RELEASE_CNF, {0});
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  // Still the normal reason: the network ordered the release, and only its end was local.
  EXPECT_EQ(rel[1], 0);
}

TEST_F(Connection, LinkReleaseByTheNetworkGivesAbortIndAndExitTimer) {
  Connect();
  Lapdm(DL_RELEASE_IND, {0});
  EXPECT_EQ(State(), s_rrm_Lro);
  // 1 when the network dropped the link; after a radio link failure the octet is 0.
  EXPECT_EQ(Body(RR_ABORT_IND), Bytes{1});
  EXPECT_TRUE(v_rrm_TimmerReestabRunning);
  // MM has 2 s to ask for re-establishment. No request comes here, so RR must leave the state by
  // itself.
  Ticks(rrm_ToTicks(2000, RRM_UNIT_MS) + 60);
  Run();
  EXPECT_NE(State(), s_rrm_Lro);
}

TEST_F(Connection, Sapi3DataOpensSapi3AndGoes) {
  Connect();
  Inject(RR_DATA_REQ, {3, 3, 0x09, 0x01, 0x00}, PROCESS_MM);
  EXPECT_EQ(State(), s_rrm_Wl3);
  const auto est = ToL2(DL_ESTABLISH_REQ);
  ASSERT_EQ(est.size(), 1u);
  EXPECT_EQ(est[0].first, 1);
  // 0x23 is 0x20 with SAPI 3, and the length is 0: the data is not sent inside the establishment
  // but held until the link is confirmed.
  EXPECT_EQ(est[0].second, (Bytes{0x23, 0}));
  Lapdm(DL_ESTABLISH_CNF, {3});
  EXPECT_EQ(State(), s_rrm_Es3);
  const auto data = ToL2(DL_DATA_REQ);
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(data[0].first, 1);
  EXPECT_EQ(data[0].second, (Bytes{3, 3, 0x09, 0x01, 0x00}));
  Lapdm(DL_RELEASE_IND, {3});
  EXPECT_EQ(State(), s_rrm_Es0);
  // Only SAPI 3 has ended, so MM is told of that one and RR falls back to the state with SAPI 0
  // alone.
  EXPECT_EQ(Body(RR_RELEASE_IND)[0], 3);
}

// ---------------------------------------------------------------- assignment and handover

// ASSIGNMENT COMMAND: TCH/F TN 2 on 871, TSC 7, power 5, speech version 1.
const Bytes kAssignTch = {0x06, 0x2E, 0x0A, 0xE3, 0x67, 0x05, 0x63, 0x01};

TEST_F(Connection, AssignmentToATrafficChannel) {
  Connect();
  Downlink(kAssignTch);
  ASSERT_EQ(State(), s_rrm_Ass);
  // Layer 2 is suspended before the channel changes; layer 1 gets its request only after the
  // confirmation, so no frame is lost halfway.
  EXPECT_EQ(ToL2(DL_SUSPEND_REQ).size(), 1u);
  Forget();
  Lapdm(DL_SUSPEND_CNF, {0});
  const Bytes ded = Body(PH_DEDICATED_REQ);
  ASSERT_EQ(ded.size(), sizeof(Ph_DedicatedReq_t));
  const auto* d = reinterpret_cast<const Ph_DedicatedReq_t*>(ded.data());
  // 0x0A in the command is TCH/F on time slot 2.
  EXPECT_EQ(d->TimeSlot, 2);
  EXPECT_EQ(d->MapConf & 1, 1);
  // MM's messages wait until the channel is taken.
  Inject(RR_DATA_REQ, {0, 2, 0x05, 0x1A}, PROCESS_MM);
  EXPECT_TRUE(ToL2(DL_DATA_REQ).empty());
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  const auto res = ToL2(DL_RESUME_REQ);
  ASSERT_EQ(res.size(), 1u);
  // 0x30 where the SDCCH had 0x20, as the link goes on over a traffic channel. The three octets
  // are ASSIGNMENT COMPLETE with cause 0.
  EXPECT_EQ(res[0].second, (Bytes{0x30, 3, 0x06, 0x29, 0x00}));
  Lapdm(DL_RESUME_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(Body(RR_SYNC_IND)[0], 0);
  // The deferred request went once the connection was back.
  EXPECT_EQ(ToL2(DL_DATA_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_LastChannelTypeConnected, 1);
}

TEST_F(Connection, AssignmentFailureGoesBackToTheOldChannel) {
  Connect();
  Downlink(kAssignTch);
  Lapdm(DL_SUSPEND_CNF, {0});
  Forget();
  // Layer 1 could not take the new channel. RR reconnects on the old one and reports the failure
  // there.
  Inject(PH_DEDICATED_CNF, {5, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Asf);
  const auto rec = ToL2(DL_RECONNECT_REQ);
  ASSERT_EQ(rec.size(), 1u);
  // On the SDCCH, with layer 1's cause.
  EXPECT_EQ(rec[0].second, (Bytes{0x20, 3, 0x06, 0x2F, 3}));
  Lapdm(DL_RECONNECT_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  // The stored description is the SDCCH's again, so later procedures start from the channel really
  // in use.
  EXPECT_EQ(s_rrm_Assign.channel_description.channel_type, 3);
}

// HANDOVER COMMAND to 875 (NCC 0, BCC 5), TCH/F TN 1, reference 0x42,
// non-synchronised.
const Bytes kHandover = {0x06, 0x2B, 0xC5, 0x6B, 0x09, 0xE3, 0x6B, 0x42, 0x05};

TEST_F(Connection, NonSynchronisedHandoverToTheOtherCell) {
  Connect();
  Downlink(kHandover);
  // The cell comes from 0xC5 0x6B: the top two bits of 0xC5 with 0x6B give 0x36B, which is 875.
  ASSERT_EQ(State(), s_rrm_Asy);
  Forget();
  Lapdm(DL_SUSPEND_CNF, {0});
  const Bytes ded = Body(PH_DEDICATED_REQ);
  ASSERT_EQ(ded.size(), sizeof(Ph_DedicatedReq_t));
  const auto* d = reinterpret_cast<const Ph_DedicatedReq_t*>(ded.data());
  EXPECT_EQ(d->Arfcn, 875);
  EXPECT_EQ(d->HandoRef, 0x42);
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  // Layer 1 has the channel but no timing advance yet. T3124 limits how long RR waits for the
  // network's PHYSICAL INFORMATION.
  EXPECT_TRUE(v_rrm_T3124Running);
  // PHYSICAL INFORMATION on the main channel is out of place here.
  Downlink({0x06, 0x2D, 0x07});
  // The same message that succeeds on the SACCH is answered here with status 98, and the handover
  // goes on undisturbed.
  EXPECT_EQ(LastL3(), (Bytes{0x06, 0x12, 98}));
  EXPECT_EQ(State(), s_rrm_Asy);
  Forget();
  Sacch({0x06, 0x2D, 0x07});
  EXPECT_EQ(State(), s_rrm_Aht);
  EXPECT_FALSE(v_rrm_T3124Running);
  // The timing advance of 7 from PHYSICAL INFORMATION is passed on to layer 1.
  EXPECT_EQ(Body(PH_HO_END_REQ)[0], 7);
  const auto res = ToL2(DL_RESUME_REQ);
  ASSERT_EQ(res.size(), 1u);
  EXPECT_EQ(res[0].second, (Bytes{0x30, 3, 0x06, 0x2C, 0x00}));
  Lapdm(DL_RESUME_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  ASSERT_NE(p_rrm_CampedCellPtr, nullptr);
  // The serving cell moves only after layer 2 has resumed, so a handover that fails still finds
  // the old cell.
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 875);
  EXPECT_EQ(v_rrm_LastCampedArfcn, 875);
}

TEST_F(Connection, HandoverCompleteCarriesTheTimeDifferenceOnlyWhenAsked) {
  Connect();
  Downlink(kHandover);
  Lapdm(DL_SUSPEND_CNF, {0});
  Inject(PH_DEDICATED_CNF, Cat({{0, 0, 0, 0}, rrmcells::Ph32(2)}));
  // Set by hand because kHandover does not ask for the time difference.
  s_rrm_Assign.rot = 1;
  Sacch({0x06, 0x2D, 0x07});
  const auto res = ToL2(DL_RESUME_REQ);
  ASSERT_EQ(res.size(), 1u);
  // Tag 0x77 and length 3 precede the value. The difference of 2 is shifted left by three bits,
  // giving 0x10, and the message grows from 3 octets to 8.
  EXPECT_EQ(res[0].second, (Bytes{0x30, 8, 0x06, 0x2C, 0x00, 0x77, 3, 0x00, 0x00, 0x10}));
}

TEST_F(Connection, T3124ExpiryReturnsToTheOldChannelWithFailure111) {
  Connect();
  Downlink(kHandover);
  Lapdm(DL_SUSPEND_CNF, {0});
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  Forget();
  // T3124 lasts 320 ms in this case, and no PHYSICAL INFORMATION is sent within it.
  Ticks(rrm_ToTicks(320, RRM_UNIT_MS) + 30);
  Run();
  EXPECT_EQ(State(), s_rrm_Hof);
  // Layer 1 has already left the old channel, so RR must first ask for it back and can report the
  // failure only after that.
  EXPECT_EQ(Of(PH_REESTAB_REQ).size(), 1u);
  Inject(PH_REESTAB_CNF, {0, 0, 0, 0});
  const auto rec = ToL2(DL_RECONNECT_REQ);
  ASSERT_EQ(rec.size(), 1u);
  EXPECT_EQ(rec[0].second, (Bytes{0x20, 3, 0x06, 0x28, 111}));
  Lapdm(DL_RECONNECT_CNF, {0});
  EXPECT_EQ(State(), s_rrm_Es0);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 871);
}

// ---------------------------------------------------------------- link loss and re-establishment

TEST_F(Connection, RadioLinkFailureReestablishesOnTheOtherCell) {
  l1.cells[1].reest = true;
  // Raised above the 40 of 871, so the other cell is both permitted and the stronger one.
  l1.cells[1].level = 50;
  Connect();
  Inject(PH_ERROR_IND, {16, 0, 0, 0});
  EXPECT_EQ(State(), s_rrm_Lro);
  EXPECT_EQ(ToL2(DL_RELEASE_REQ).size(), 1u);
  Lapdm(DL_RELEASE_CNF, {0});
  // MM is told only when layer 2 has confirmed the local release; from then on the
  // re-establishment timer runs.
  EXPECT_EQ(Body(RR_ABORT_IND), Bytes{0});
  EXPECT_TRUE(v_rrm_TimmerReestabRunning);
  Serve();
  Forget();
  // CM RE-ESTABLISHMENT REQUEST.
  const Bytes reest = {0x05, 0x28, 0x70, 0x30, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  Establish(reest);
  Serve();
  for (const VCell& c : l1.cells) {
    // Once RR has chosen a cell it leaves this state, and further blocks would fall into the new
    // access.
    if (State() != s_rrm_Lro) break;
    for (const Bytes& b : {rrmcells::Si1(c), rrmcells::Si2(c), rrmcells::Si3(c), rrmcells::Si4(c)}) {
      Ccch(c.arfcn, b);
      Serve();
    }
  }
  EXPECT_EQ(State(), s_rrm_Wae);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 875);
  const Bytes ccch = Body(PH_FULL_CCCH_REQ);
  ASSERT_EQ(ccch.size(), sizeof(Ph_FullCcchReq_t));
  // Re-establishment has its own kind of reference, 110xxxxx, hence 0xC0.
  EXPECT_EQ(reinterpret_cast<const Ph_FullCcchReq_t*>(ccch.data())->EstabCause, 0xC0);
}

TEST_F(Connection, ReestablishmentWithoutAUsableCellGivesUp) {
  Connect();
  Inject(PH_ERROR_IND, {16, 0, 0, 0});
  Lapdm(DL_RELEASE_CNF, {0});
  Serve();
  Establish({0x05, 0x28, 0x70, 0x30, 0x05, 0xF4, 1, 2, 3, 4});
  Serve();
  // Both cells forbid re-establishment (RE bit set): each is tried and
  // skipped.
  for (int round = 0; round < 6 && State() == s_rrm_Lro; ++round) {
    for (const VCell& c : l1.cells) {
      Ccch(c.arfcn, rrmcells::Si3(c));
      Serve();
    }
  }
  const Bytes rel = Body(RR_RELEASE_IND);
  ASSERT_GE(rel.size(), 2u);
  EXPECT_EQ(rel[1], 3);
  // The request kept for the new cell must be freed when none is found.
  EXPECT_EQ(p_rrm_KeptEstabMessagePtr, nullptr);
  EXPECT_NE(State(), s_rrm_Lro);
}

TEST_F(Connection, Sapi3ReestablishmentIsRefused) {
  Connect();
  Lapdm(DL_RELEASE_IND, {0});
  Establish({0x09, 0x01}, 3);
  // Refused at once with reason 4. The state stays, so MM can still re-establish on SAPI 0 within
  // its time.
  EXPECT_EQ(Body(RR_RELEASE_IND), (Bytes{3, 4, 0xFF}));
  EXPECT_EQ(State(), s_rrm_Lro);
}

// C1 of exactly -5 is not good enough for a re-establishment; -4 is.
TEST_F(Connection, ReestablishmentNeedsC1AboveMinus5) {
  // The access minimum is 15, so level 10 gives 10 - 15 = -5 and level 11 gives -4. The pair sits
  // on both sides of the limit.
  for (auto [level, ok] : {std::pair<u8, bool>{10, false}, {11, true}}) {
    VCell c = l1.cells[1];
    c.reest = true;
    T_cell_info* row = rrm_FindCell(875);
    ASSERT_NE(row, nullptr);
    row->rx_level = level;
    row->rxlev_access_min = 15;
    row->ms_txpwr_max_cch = 5;
    // The cell's SI4 is handed over on its own and the decision is called directly, without a
    // whole link loss around it.
    Received(PH_CCCH_IND, Cat({{1, 0}, Block(rrmcells::Si4(c)), {0}, rrmcells::Ph16(875)}));
    EXPECT_EQ(rrm57_07ReestPossible(1), ok) << int(level);
  }
}

}  // namespace

// ---------------------------------------------------------------- read by tshark

namespace {

using namespace rrmtest;

TEST_F(Connection, OwnMessagesReadByTheDissector) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  std::vector<Bytes> sent;
  // Every layer-3 message RR gave LAPDm, from its message octets on.
  auto collect = [&] {
    for (const rrmtest::Received& r : got) {
      if ((r.to & 0xFF) != PROCESS_L2M || r.body.size() < 4) continue;
      // These operations carry a layer 3 message behind a SAPI octet and a length; connect,
      // suspend and release requests have none and would confuse the dissector.
      if (r.op != DL_ESTABLISH_REQ && r.op != DL_DATA_REQ && r.op != DL_UNIT_DATA_REQ && r.op != DL_RESUME_REQ &&
          r.op != DL_RECONNECT_REQ) {
        continue;
      }
      sent.push_back(Bytes(r.body.begin() + 2, r.body.begin() + 2 + std::min<size_t>(r.body[1], r.body.size() - 2)));
    }
    Forget();
  };
  // Written out instead of using Connect, whose Forget would drop the LOCATION UPDATING REQUEST
  // before it is collected.
  Establish(kLuRequest);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  Lapdm(DL_ESTABLISH_CNF, {0});
  a_rrm_EncryptKeySimStored[0] = 0x5A;
  Inject(RR_DATA_REQ, {0, 6, 0x05, 0x14, 0xDE, 0xAD, 0xBE, 0xEF}, PROCESS_MM);
  Bytes meas = Cat({rrmcells::Ph16(871), {40, 38, 2, 3, 0, 1, 0, 0, 0, 0}, rrmcells::Ph16(875), {30, 0}});
  meas.resize(sizeof(Ph_DediMeasInd_t), 0);
  Inject(PH_DEDI_MEASURE_IND, meas);
  Downlink({0x06, 0x35, 0x11});
  // An assignment that fails, one that succeeds.
  for (u8 crt : {5, 0}) {
    Downlink(kAssignTch);
    Lapdm(DL_SUSPEND_CNF, {0});
    Inject(PH_DEDICATED_CNF, {crt, 0, 0, 0, 0, 0, 0, 0});
    Lapdm(crt != 0 ? DL_RECONNECT_CNF : DL_RESUME_CNF, {0});
  }
  // A handover that times out, one that succeeds.
  for (bool ok : {false, true}) {
    Downlink(kHandover);
    Lapdm(DL_SUSPEND_CNF, {0});
    Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
    if (ok) {
      Sacch({0x06, 0x2D, 0x07});
      Lapdm(DL_RESUME_CNF, {0});
    } else {
      Ticks(rrm_ToTicks(320, RRM_UNIT_MS) + 30);
      Run();
      Inject(PH_REESTAB_CNF, {0, 0, 0, 0});
      Lapdm(DL_RECONNECT_CNF, {0});
    }
  }
  ASSERT_EQ(State(), s_rrm_Es0);
  collect();
  // In the order of sending. A message too many or missing fails the size check below before texts
  // are compared with the wrong names.
  const char* want[] = {"Location Updating Request", "Authentication Response", "Measurement Report",
                        "Ciphering Mode Complete", "Assignment Failure", "Assignment Complete",
                        "Handover Failure", "Handover Complete"};
  ASSERT_EQ(sent.size(), std::size(want));
  const auto texts = fixture_DissectDtap(sent);
  ASSERT_EQ(texts.size(), sent.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_NE(texts[i].find(want[i]), std::string::npos) << texts[i];
    EXPECT_EQ(texts[i].find("Malformed"), std::string::npos) << texts[i];
    EXPECT_EQ(texts[i].find("Expert Info"), std::string::npos) << texts[i];
  }
  // N(SD) as sent: 0 for the initial message, 1 for the next.
  EXPECT_NE(texts[0].find("Sequence number: 0"), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("Sequence number: 1"), std::string::npos) << texts[1];
  // Cause 111 of the HANDOVER FAILURE after T3124, as the dissector words it.
  EXPECT_NE(texts[6].find("Protocol error unspecified"), std::string::npos) << texts[6];
}

TEST_F(Connection, PagingResponseReadByTheDissector) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  // Pages by IMSI, which RR knows from the activation, so no TMSI has to be set first. 0x31 is the
  // length 12 shifted left by two with the low bit set.
  Ccch(871, {0x31, 0x06, 0x21, 0x00, 0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10});
  ASSERT_EQ(State(), s_rrm_Wae);
  Aloha(kFn, kRa);
  Ccch(871, kImmAss);
  Forget();
  Inject(PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
  const auto est = ToL2(DL_ESTABLISH_REQ);
  ASSERT_EQ(est.size(), 1u);
  // Drops the SAPI and length octets, which the dissector does not expect.
  const Bytes m(est[0].second.begin() + 2, est[0].second.end());
  const auto texts = fixture_DissectDtap({m});
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_NE(texts[0].find("Paging Response"), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("001010000000001"), std::string::npos) << texts[0];
  EXPECT_EQ(texts[0].find("Malformed"), std::string::npos) << texts[0];
}

}  // namespace
