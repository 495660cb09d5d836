// Packet access and paging on the CCCH: the packet page indications of
// pagings, the TBF fields of immediate assignments (both against tshark),
// the handset's identities, the access and its resumption after an abort.
#include "rrm30ptr.h"
#include "rrmpsi.h"
#include "rrmtshark.h"

namespace {

using namespace rrmtest;

// Builds paging and immediate assignment blocks bit by bit and checks what RR's decoders and
// handlers make of them. Blocks go either straight to a decoder, through InHand to a handler the
// test calls itself, or through Inject into the state set before. A handler called directly only
// returns its next state, so a test that goes on with Inject must call SetState first. Messages
// sent by RR appear in got after Run and pile up there until got.clear(). The identities that
// PacketCcch::SetUp stores are the ones the builders address by default.
u32 Be32(const u8* p) { return u32{p[0]} << 24 | u32{p[1]} << 16 | u32{p[2]} << 8 | p[3]; }

// An L/H bit at the writer's position of the block.
Bits& LH(Bits& b, bool h) {
  // The padding pattern 0x2B is 00101011, and L means equal to the pattern bit at this position, H
  // its inverse. At bit offset 0 the pattern has 0, so H is written as 1; at offset 2 it has 1, so
  // H is written as 0. The offset comes from b.Size(), so it must be read before Put moves it.
  const u32 spare = (0x2Bu >> (7 - b.Size() % 8)) & 1u;
  return b.Put(h ? spare ^ 1u : spare, 1);
}
Bits Octets(std::initializer_list<u8> o) {
  Bits b;
  for (u8 x : o) b.Put(x, 8);
  return b;
}

// The first octet is the length 8. In 0x09 the low half holds the identity type and the odd-digit
// mark, the high half the first digit; the later octets carry two digits each, low half first.
// SetUp stores the same eight octets as the handset's IMSI.
const std::initializer_list<u8> kImsi = {0x08, 0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};  // LV, IMSI 001010000000001

// Paging request type 1 with identity 1 (and 2), then rest octets.
struct P1Case {
  const char* what;
  Bytes block;
  u8 ind1, ind2;
};
// The first octet of each block is a pseudo length: 0x31 is 12 << 2 | 1, so 12 octets follow it
// before the rest octets begin. A wrong value would make a decoder look for the rest octets in the
// wrong place.
std::vector<P1Case> P1Cases() {
  std::vector<P1Case> v;
  {
    Bits b = Octets({0x31, 0x06, 0x21, 0x00});
    for (u8 o : kImsi) b.Put(o, 8);
    // Four absent optional parts come before the two packet page indications: NLN, two priorities
    // and the group call. The next bit is therefore indication 1 and the one after it indication
    // 2.
    for (int i = 0; i < 4; ++i) LH(b, false);
    LH(b, true);
    LH(b, false);
    v.push_back({"one identity, indication 1 for GPRS", b.Block(), 1, 0});
  }
  {
    Bits b = Octets({0x25, 0x06, 0x21, 0x00, 0x05, 0xF4, 1, 2, 3, 4});  // a TMSI leaves room for the group call
    LH(b, true);
    b.Put(5, 3);  // NLN and status
    LH(b, false);
    LH(b, false);
    LH(b, true);  // group call: reference, one more part with a length octet
    // These 79 bits follow 87 earlier ones, so the two indications land at bits 166 and 167. The
    // pattern has 1 at both offsets, 6 and 7, so L is written as 1 and H as 0. A decoder that
    // miscounts the group call reads the wrong bits here.
    b.Put(0x1, 4).Put(0x23456789, 32).Put(1, 1).Put(0xABCDEF, 24).Put(1, 1).Put(0, 1).Put(1, 8).Put(0x5A, 8);
    LH(b, false);
    LH(b, true);
    v.push_back({"NLN, group call, indication 2 for GPRS", b.Block(), 0, 1});
  }
  {
    Bits b = Octets({0x59, 0x06, 0x21, 0x00});
    for (u8 o : kImsi) b.Put(o, 8);
    b.Put(0x17, 8);
    for (u8 o : kImsi) b.Put(o, 8);
    // 4 + 9 + 1 + 9 octets make 23, the whole block, so both indications must come out as 0
    // instead of being read from beyond it.
    v.push_back({"two identities fill the block: no rest octets", b.Block(), 0, 0});
  }
  return v;
}

// Paging request type 2: two four-octet identities, an optional third one as an IMSI, then the
// rest octets. The identities end after 12 or 22 octets, always on an octet boundary.
Bytes P2(bool identity3, bool ppi3) {
  Bits b = Octets({static_cast<u8>(identity3 ? 0x59 : 0x31), 0x06, 0x22, 0x00, 1, 2, 3, 4, 5, 6, 7, 8});
  if (identity3) {
    b.Put(0x17, 8);
    for (u8 o : kImsi) b.Put(o, 8);
  }
  // Five absent bits put the indication for identity 3 at bit offset 5, where the pattern has 0,
  // so H is written as 1.
  for (int i = 0; i < 5; ++i) LH(b, false);
  LH(b, ppi3);
  return b.Block();
}

enum class Tbf { Downlink, Uplink, SecondPart, Dedicated };
// An IMMEDIATE ASSIGNMENT with request reference 12 34 56 on ARFCN 871.
Bytes Ia(Tbf kind, bool first_part = false, u32 tlli = 0xC0001234, bool starting_time = false,
         std::initializer_list<u8> ref = {0x12, 0x34, 0x56}) {
  // Bit 0x10 marks an assignment for a TBF and 0x40 the first of two parts. Dedicated differs from
  // SecondPart only in the missing 0x10, which shows that the decoder must look here before it
  // trusts the rest octets.
  const u8 o3 = static_cast<u8>((kind == Tbf::Dedicated ? 0x00 : 0x10) | (first_part ? 0x40 : 0));
  // 0xA3 0x67 carries the ARFCN in its low ten bits: 0x367 is 871, the carrier on which the tests
  // deliver the block.
  Bits b = Octets({0x2D, 0x06, 0x3F, o3, 0x0F, 0xA3, 0x67});
  for (u8 r : ref) b.Put(r, 8);
  // The second of these octets, at index 11, is the length of the mobile allocation, 0 here. The
  // rest octets begin after that many further octets.
  b.Put(0x05, 8).Put(0x00, 8);
  if (starting_time) b.Put(0x7C, 8).Put(0x12, 8).Put(0x34, 8);
  // Two H bits open the packet assignment. After them, 0 1 selects a downlink TBF, 0 0 an uplink
  // one, and a single 1 the second part of a split assignment.
  LH(b, true);
  LH(b, true);
  switch (kind) {
    case Tbf::Downlink:
      b.Put(0, 1).Put(1, 1).Put(tlli, 32).Put(0, 4);
      break;
    case Tbf::Uplink:
      b.Put(0, 1).Put(0, 1).Put(1, 1).Put(3, 3).Put(0, 1).Put(0, 1).Put(0, 2).Put(0, 1).Put(0, 1).Put(5, 5).Put(0, 2);
      break;
    case Tbf::SecondPart:
    case Tbf::Dedicated:
      b.Put(1, 1);
      break;
  }
  LH(b, false);
  return b.Block();
}

class PacketCcch : public PsiStates {
 protected:
  // Some tests call this again in mid-test to undo what a handler changed, so any state they alter
  // and rely on afterwards has to be set here.
  void SetUp() override {
    PsiStates::SetUp();
    Psi::CcchGprsCell(cell);
    T_ms_identity& m = v_rrm_MsIdentity;
    m.imsi_length = 8;
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(m.imsi, imsi, 8);
    m.tmsi_valid = 0;
    m.ptmsi_flag = 1;
    std::memcpy(m.ptmsi, "\x01\x02\x03\x04", 4);
    m.tlli_flag = 1;
    std::memcpy(m.tlli, "\xC0\x00\x12\x34", 4);
    // Old and current identities differ in their last two octets, so a test can tell which one
    // matched. Both old flags start at 1 so that their clearing can be seen.
    m.old_tlli_flag = 1;
    std::memcpy(m.old_tlli, "\xC0\x00\x99\x99", 4);
    m.old_ptmsi_flag = 1;
    std::memcpy(m.old_ptmsi, "\x01\x02\x99\x99", 4);
    std::memcpy(cell->lai, "\x00\xF1\x10\x00\x01", 5);
    v_rrm_AccessControlClass[0] = v_rrm_AccessControlClass[1] = 0;
    a_rrm_MsAccessControlClass[0] = 0;
    a_rrm_MsAccessControlClass[1] = 0x08;
    v_rrm_AccessAllowed = 1;
    s_rrm_Access = {};
    v_rrm_Abort = 0;
    v_rrm_FirstPartDlTbfIaIsValid = v_rrm_FirstPartUlTbfIaIsValid = 0;
  }
  // Makes the block the received message for the handler that the test calls next; no state table
  // is involved.
  T_FsmMsg* InHand(const Bytes& block) { return Received(PH_CCCH_IND, Psi::Ccch(block, 871, 1)); }
};

TEST_F(PacketCcch, PagingRestOctetsGivePacketPageIndications) {
  for (const P1Case& c : P1Cases()) {
    // 9 is neither of the legal results, so an indication the decoder fails to write is noticed.
    u8 i1 = 9, i2 = 9;
    rrm42_10Csn1DecodePagingReq1(c.block.data(), &i1, &i2);
    EXPECT_EQ(i1, c.ind1) << c.what;
    EXPECT_EQ(i2, c.ind2) << c.what;
  }
  for (bool id3 : {false, true}) {
    for (bool ppi : {false, true}) {
      u8 i3 = 9;
      rrm42_11Csn1DecodePagingReq2(P2(id3, ppi).data(), &i3);
      EXPECT_EQ(i3, ppi) << "identity 3 " << id3;
    }
  }
}

TEST_F(PacketCcch, AssignmentRestOctetsGiveTheTbfFields) {
  struct Row {
    const char* what;
    Bytes block;
    u8 dl, ul, first, second;
    u32 tlli;
  };
  const Row rows[] = {
      {"downlink", Ia(Tbf::Downlink), 1, 0, 0, 0, 0xC0001234},
      {"downlink, first part, starting time", Ia(Tbf::Downlink, true, 0xC0009999, true), 1, 0, 1, 0, 0xC0009999},
      {"uplink", Ia(Tbf::Uplink), 0, 1, 0, 0, 0},
      {"second part", Ia(Tbf::SecondPart), 0, 0, 0, 1, 0},
      {"second part with the first-part bit: neither", Ia(Tbf::SecondPart, true), 0, 0, 0, 0, 0},
      {"dedicated: no TBF fields", Ia(Tbf::Dedicated), 0, 0, 0, 0, 0},
  };
  for (const Row& r : rows) {
    t_tbf_data_from_ia t;
    // The fill makes a flag that the decoder leaves unwritten differ from both 0 and 1.
    std::memset(&t, 0xEE, sizeof t);
    rrm42_08DecodeTbfRelatedDataFromIa(r.block.data(), &t);
    EXPECT_EQ(t.messageIsForDlAndNot2ndPart, r.dl) << r.what;
    EXPECT_EQ(t.messageIsForUlAndNot2ndPart, r.ul) << r.what;
    EXPECT_EQ(t.messageIsFirstPart, r.first) << r.what;
    EXPECT_EQ(t.messageIsSecondPart, r.second) << r.what;
    EXPECT_EQ(Bytes(t.requestReference, t.requestReference + 3), (Bytes{0x12, 0x34, 0x56})) << r.what;
    // Only a downlink assignment carries a TLLI; the 0 in the other rows is not an expected value.
    if (r.dl) {
      EXPECT_EQ(Be32(t.tlli), r.tlli) << r.what;
    }
  }
  // A mobile allocation that runs past the block leaves no rest octets.
  Bytes b = Ia(Tbf::Downlink);
  // The allocation would end at octet 12 + 20 = 32 of a 23-octet block, so the decoder must not
  // look for a downlink assignment there.
  b[11] = 20;
  t_tbf_data_from_ia t;
  rrm42_08DecodeTbfRelatedDataFromIa(b.data(), &t);
  EXPECT_EQ(t.messageIsForDlAndNot2ndPart, 0);
}

// tshark reads the same packet page indications and TBF fields.
TEST_F(PacketCcch, TsharkReadsTheRestOctetsAsRrDoes) {
  if (!HaveTshark()) GTEST_SKIP() << "tshark not installed";
  const Bytes tap = {0x02, 0x04, 0x01, 0x00, 0x03, 0x67, 0x3f, 0x3f, 0, 0, 0x2b, 0x70, 0x02, 0, 0, 0};
  struct Want {
    Bytes block;
    Wanted fields;
  };
  std::vector<Want> v;
  for (const P1Case& c : P1Cases()) {
    if (c.block[0] == 0x59) continue;  // tshark reads nothing after the second identity either
    v.push_back({c.block, {{"packet_page_indication_1", c.ind1}, {"packet_page_indication_2", c.ind2}}});
  }
  for (bool ppi : {false, true}) {
    u8 i3 = 9;
    const Bytes b = P2(true, ppi);
    rrm42_11Csn1DecodePagingReq2(b.data(), &i3);
    // The expected value is RR's own result, so this compares the two decoders directly.
    v.push_back({b, {{"packet_paging_procedure_1", i3}}});
  }
  for (const Bytes& b : {Ia(Tbf::Downlink), Ia(Tbf::Uplink), Ia(Tbf::SecondPart, false)}) {
    t_tbf_data_from_ia t;
    rrm42_08DecodeTbfRelatedDataFromIa(b.data(), &t);
    Wanted f = {{"second_packet_assignment_discriminator_bit", t.messageIsSecondPart}};
    // The bit that tells downlink from uplink exists only when the block is not a second part, so
    // tshark shows no such field otherwise.
    if (!t.messageIsSecondPart) f.push_back({"packet_discriminator_bit", t.messageIsForDlAndNot2ndPart});
    if (t.messageIsForDlAndNot2ndPart) f.push_back({"tlli", Be32(t.tlli)});
    v.push_back({b, f});
  }
  std::vector<Bytes> blocks;
  for (const Want& w : v) blocks.push_back(Cat({tap, w.block}));
  const auto packets = Dissect(blocks, 0, "");
  // Packets and expectations are paired by index, so a lost or extra packet must end the test
  // before the loop.
  ASSERT_EQ(packets.size(), v.size());
  for (size_t i = 0; i < v.size(); ++i) ExpectShown(packets[i], v[i].fields, "gsm_a.rr.", i);
}

TEST_F(PacketCcch, TlliAndPtmsiMatchTheCurrentOrTheOldIdentity) {
  // The old TLLI matches and clears nothing.
  EXPECT_TRUE(rrm42_16CompareTlli(reinterpret_cast<const u8*>("\xC0\x00\x99\x99")));
  EXPECT_EQ(v_rrm_MsIdentity.old_tlli_flag, 1);
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 1);
  EXPECT_FALSE(rrm42_16CompareTlli(reinterpret_cast<const u8*>("\xC0\x00\x77\x77")));
  // The current one drops the old identities.
  EXPECT_TRUE(rrm42_16CompareTlli(reinterpret_cast<const u8*>("\xC0\x00\x12\x34")));
  EXPECT_EQ(v_rrm_MsIdentity.old_tlli_flag, 0);
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 0);
  EXPECT_FALSE(rrm42_16CompareTlli(reinterpret_cast<const u8*>("\xC0\x00\x99\x99")));

  // The match with the current TLLI cleared both old flags; the P-TMSI comparison needs them set
  // again.
  SetUp();
  rrm_ClearFlag(RRM_TMSI_USED);
  EXPECT_TRUE(rrm42_09ComparePtmsi(reinterpret_cast<const u8*>("\x01\x02\x99\x99")));
  EXPECT_TRUE(rrm42_06OurPagingContainsPtmsi());
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 1);
  EXPECT_TRUE(rrm42_09ComparePtmsi(reinterpret_cast<const u8*>("\x01\x02\x03\x04")));
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 0);
}

TEST_F(PacketCcch, DownlinkAssignmentInI51GoesToMacOrWaitsForItsSecondPart) {
  // To the old TLLI: taken, nothing cleared.
  InHand(Ia(Tbf::Downlink, false, 0xC0009999));
  EXPECT_EQ(rrm42_01HandleIaInI51(0x3F), nullptr);
  Run();
  EXPECT_EQ(Of(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_MsIdentity.old_tlli_flag, 1);
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 1);
  // Another TLLI, and the extended assignment: ignored.
  InHand(Ia(Tbf::Downlink, false, 0xC0005555));
  EXPECT_EQ(rrm42_01HandleIaInI51(0x3F), nullptr);
  InHand(Ia(Tbf::Downlink));
  // The block is addressed to us and would be taken as 0x3F; the message type passed in is what
  // makes it ignored. The count below is cumulative and stays at 1.
  EXPECT_EQ(rrm42_01HandleIaInI51(0x39), nullptr);
  Run();
  EXPECT_EQ(Of(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ).size(), 1u);
  // To the current TLLI: the old identities are dropped.
  InHand(Ia(Tbf::Downlink));
  EXPECT_EQ(rrm42_01HandleIaInI51(0x3F), nullptr);
  Run();
  EXPECT_EQ(Of(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ).size(), 2u);
  EXPECT_EQ(v_rrm_MsIdentity.old_tlli_flag, 0);
  EXPECT_EQ(v_rrm_MsIdentity.old_ptmsi_flag, 0);
  // A first part: kept, and the CCCH is read whole for the second.
  InHand(Ia(Tbf::Downlink, true));
  EXPECT_EQ(rrm42_01HandleIaInI51(0x3F), s_rrm_Wae);
  Run();
  EXPECT_EQ(v_rrm_FirstPartDlTbfIaIsValid, 1);
  EXPECT_EQ(s_rrm_Access.establish_reason, RRM_EST_WAIT_2ND_DL_PART);
  EXPECT_TRUE(rrm42_15WaitingFor2ndIaPartForDlTbf());
  EXPECT_TRUE(rrm51_11TimerRunning(T_WAIT_2ND_DL_TBF_IA));
  EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);
  EXPECT_EQ(Of(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ).size(), 2u);

  // The second part in Wae goes to MAC with the first, and packet idle follows.
  SetState(s_rrm_Wae);
  got.clear();
  Inject(PH_CCCH_IND, Psi::Ccch(Ia(Tbf::SecondPart), 871, 1));
  EXPECT_EQ(State(), s_rrm_I51);
  const auto dw = Of(RAM_IMMEDIATE_ASSIGN_FOR_DW_REQ);
  ASSERT_EQ(dw.size(), 1u);
  EXPECT_NE(Be32(&dw[0].body[4]), 0u);  // two blocks
  EXPECT_EQ(v_rrm_FirstPartDlTbfIaIsValid, 0);
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u);
}

TEST_F(PacketCcch, PagingInI51AnswersCircuitOrTellsGmm) {
  Bits b = Octets({0x31, 0x06, 0x21, 0x00});
  for (u8 o : kImsi) b.Put(o, 8);
  const Bytes circuit = b.Block();
  InHand(circuit);
  EXPECT_EQ(rrm42_02HandlePagingInI51(0x21), s_rrm_Wae);
  Run();
  ASSERT_EQ(Of(PH_FULL_CCCH_REQ).size(), 1u);
  EXPECT_TRUE(rrm59_07PagingPerformed());

  // For GPRS by P-TMSI (paging type 2): GMM hears it with identity type 4.
  got.clear();
  Bits p = Octets({0x31, 0x06, 0x22, 0x00, 1, 2, 3, 4, 5, 6, 7, 8});
  // Six L bits leave all optional parts out, including the indication for identity 3. The handset
  // is found by its P-TMSI 1 2 3 4 in the first identity.
  for (int i = 0; i < 6; ++i) LH(p, false);
  InHand(p.Block());
  EXPECT_EQ(rrm42_02HandlePagingInI51(0x22), nullptr);
  Run();
  const auto ind = Of(RR_PACKET_PAGING_IND);
  ASSERT_EQ(ind.size(), 1u);
  EXPECT_EQ(ind[0].body[0], 4);
  EXPECT_TRUE(Of(PH_FULL_CCCH_REQ).empty());

  // GSM only: the GPRS paging is dropped; GPRS only: the circuit one.
  got.clear();
  // Nothing clears got between the two modes, so the single check at the end covers both dropped
  // pagings.
  v_rrm_MsMode = 1;
  InHand(p.Block());
  EXPECT_EQ(rrm42_02HandlePagingInI51(0x22), nullptr);
  v_rrm_MsMode = 2;
  InHand(circuit);
  EXPECT_EQ(rrm42_02HandlePagingInI51(0x21), nullptr);
  Run();
  EXPECT_TRUE(got.empty());
}

TEST_F(PacketCcch, TheAccessTakesItsCauseAndTheUplinkAssignmentForUs) {
  for (u8 cause : {u8{RRM_EST_SINGLE_BLOCK}, u8{RRM_EST_ONE_PHASE}}) {
    got.clear();
    EXPECT_EQ(rrm42_04AccessCcchForTbf(cause), s_rrm_Wae);
    Run();
    EXPECT_TRUE(rrm42_12AccessIsForUlTbf());
    // One phase access leaves 2 random bits in the request, the single block access 3. The same
    // size must reach layer 1 in RandSize.
    EXPECT_EQ(s_rrm_Access.random_size, cause == RRM_EST_ONE_PHASE ? 2 : 3);
    const auto req = Of(PH_FULL_CCCH_REQ);
    ASSERT_EQ(req.size(), 1u);
    const auto& r = *reinterpret_cast<const Ph_FullCcchReq_t*>(req[0].body.data());
    EXPECT_EQ(r.EstabCause, cause);
    EXPECT_EQ(r.RandSize, s_rrm_Access.random_size);
  }
  // Our request went out as 12 34 56; the network answers another frame first.
  s_rrm_Access.ra_retrans_counter = 1;
  std::memcpy(s_rrm_Access.request_reference[0], "\x12\x34\x56", 3);
  SetState(s_rrm_Wae);
  got.clear();
  // Only the second octet of the reference differs, 0x33 for 0x34, which is enough for the
  // assignment to belong to someone else: RR goes on waiting.
  Inject(PH_CCCH_IND, Psi::Ccch(Ia(Tbf::Uplink, false, 0, false, {0x12, 0x33, 0x56}), 871, 1));
  EXPECT_EQ(State(), s_rrm_Wae);
  Inject(PH_CCCH_IND, Psi::Ccch(Ia(Tbf::Uplink), 871, 1));
  EXPECT_EQ(State(), s_rrm_Ptr);
  EXPECT_EQ(v_rrm_L1aNotYetInPtr, 1);
  EXPECT_EQ(v_rrm_MaxRetransLevel, 255);
}

TEST_F(PacketCcch, AfterMacAbortTheAccessResumesOrPacketIdleReturns) {
  struct Row {
    const char* what;
    u8 reason, abort;
    bool allowed;
    const t_OperationDescriptor* next;
    bool release;
  };
  const Row rows[] = {
      {"paging answer", 0x80, 0, true, s_rrm_Wae, false},
      {"paging answer, access barred", 0x80, 0, false, s_rrm_I51, false},
      {"call", 0x00, 0, true, s_rrm_Wae, false},
      {"call, access barred", 0x00, 0, false, s_rrm_I51, true},
      {"call aborted by MM", 0x00, 1, true, s_rrm_I51, false},
  };
  for (const Row& r : rows) {
    // The previous row left its access, abort flag and class bits changed, so each row starts from
    // a fresh set-up.
    SetUp();
    got.clear();
    s_rrm_Access.establish_reason = r.reason;
    v_rrm_Abort = r.abort;
    v_rrm_AccessAllowed = r.allowed;
    if (!r.allowed) a_rrm_MsAccessControlClass[1] = 0;
    EXPECT_EQ(rrm42_07AccessNetworkAfterMacAbort(), r.next) << r.what;
    Run();
    EXPECT_EQ(Of(PH_FULL_CCCH_REQ).size(), r.next == s_rrm_Wae ? 1u : 0u) << r.what;
    EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 1u) << r.what;
    // MAC procedures are allowed again only when RR returns to packet idle; while an access
    // resumes they stay held back.
    EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ).size(), r.next == s_rrm_Wae ? 0u : 1u) << r.what;
    const auto rel = Of(RR_RELEASE_IND);
    // Only the barred call is reported as released. A barred paging answer and a call that MM
    // itself aborted end without an indication.
    ASSERT_EQ(rel.size(), r.release ? 1u : 0u) << r.what;
    if (r.release) {
      EXPECT_EQ(rel[0].body[1], 10) << r.what;
    }
    // This comes to 0 in each row: the resuming rows start with 0, and the aborted call has its 1
    // cleared on the way to s_rrm_I51.
    EXPECT_EQ(v_rrm_Abort, r.next == s_rrm_Wae ? r.abort : 0) << r.what;
  }
}

}  // namespace
