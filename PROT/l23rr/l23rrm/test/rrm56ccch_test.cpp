// CCCH messages for the handset: pagings of types 1, 2 and 3 against its
// identities, immediate assignments and rejects against its channel
// requests, and a paging read during a cell change kept for the new cell.
#include <cstring>

#include "rrmtest.h"

namespace {

using namespace rrmtest;

// The tests feed CCCH blocks to RR's two examiners, rrm56_30OurPaging and
// rrm56_28ImmediateAssignForUs, and read the outcome from the return value and from RR's globals.
// SetUp() gives the handset an IMSI, a TMSI, a P-TMSI and three channel requests; kOther is an
// identity that matches none of these. Block() wraps a message and puts it in hand, after which
// the examiner is called directly. The last test instead sends its blocks through RR's state
// machine.
const Bytes kImsi{0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
const Bytes kTmsi{0x12, 0x34, 0x56, 0x78}, kPtmsi{0xC0, 0x00, 0x00, 0x01}, kOther{0x0F, 0x0E, 0x0D, 0x0C};

class Ccch : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    T_ms_identity& id = v_rrm_MsIdentity;
    id = {};
    id.imsi_length = 8;
    std::memcpy(id.imsi, kImsi.data(), 8);
    id.tmsi_valid = 1;
    std::memcpy(id.tmsi, kTmsi.data(), 4);
    id.ptmsi_flag = 1;
    std::memcpy(id.ptmsi, kPtmsi.data(), 4);
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    s_rrm_Access.ra_retrans_counter = 3;
    // Three requests are outstanding, one reference of three octets for each. An assignment or
    // reject is ours if it repeats any of them; the tests use the first, second and third in turn.
    const u8 refs[3][3] = {{0x0A, 0x12, 0x34}, {0x0B, 0x12, 0x35}, {0x0C, 0x12, 0x36}};
    std::memcpy(s_rrm_Access.request_reference, refs, sizeof refs);
  }
  // A CCCH block: the message from its protocol discriminator, padded.
  T_FsmMsg* Block(const Bytes& message, u16 arfcn = 871) {
    // The first octet is the L2 pseudo length, the message length shifted left by two with the
    // lowest bit set: 12 octets give 0x31. The rest of the 23 octets is the padding 0x2B.
    Bytes d = Cat({{static_cast<u8>(message.size() << 2 | 1)}, message});
    d.resize(23, 0x2B);
    return Received(PH_CCCH_IND, Cat({{1, 0}, d, {0}, Ph16(arfcn)}));
  }
  // A mobile identity with its length: five octets follow, 0xF4 for the type and the four of the
  // TMSI.
  static Bytes Tmsi(const Bytes& t) { return Cat({{0x05, 0xF4}, t}); }
};

// The third octet holds the channel needed, two bits for each of the first two identities: 0x90
// means 1 for the first and 2 for the second. In types 2 and 3 the later identities have theirs in
// the rest octets: 0x98 is a set flag, 00 for the third and 11 for the fourth, hence channel 3.
TEST_F(Ccch, PagingsAreMatchedAgainstEveryIdentity) {
  // Rest octets are read against the padding 0x2B, where a differing bit means present. In type 1,
  // 0x23 differs in the fifth bit, indication 1, and 0x2F in the sixth, indication 2. An
  // indication counts for its own identity alone, so indication 1 does not make a page of the
  // second identity a packet page.
  struct Case {
    const char* what;
    Bytes message;
    bool ours;
    u8 channel, packet;
  } cases[] = {
      {"type 1, IMSI", Cat({{0x06, 0x21, 0x10, 8}, kImsi}), true, 1, 0},
      {"type 1, second identity", Cat({{0x06, 0x21, 0x90}, Tmsi(kOther), {0x17}, Tmsi(kTmsi)}), true, 2, 0},
      {"type 1, P-TMSI", Cat({{0x06, 0x21, 0x30}, Tmsi(kPtmsi)}), true, 3, 1},
      // Rest octets: packet page indications after the optional parts.
      {"type 1, indication 1", Cat({{0x06, 0x21, 0x10, 8}, kImsi, {0x23}}), true, 1, 1},
      {"type 1, optional part first", Cat({{0x06, 0x21, 0x10, 8}, kImsi, {0x8A}}), true, 1, 1},
      {"type 1, indication 2", Cat({{0x06, 0x21, 0x90}, Tmsi(kOther), {0x17}, Tmsi(kTmsi), {0x2F}}), true, 2, 1},
      {"type 1, indication 1 only", Cat({{0x06, 0x21, 0x90}, Tmsi(kOther), {0x17}, Tmsi(kTmsi), {0x23}}), true, 2, 0},
      {"type 2, indication 3", Cat({{0x06, 0x22, 0x00}, kOther, kOther, {0x17, 8}, kImsi, {0xCA}}), true, 2, 1},
      {"type 1, another", Cat({{0x06, 0x21, 0x00}, Tmsi(kOther)}), false, 0, 0},
      {"type 2, second TMSI", Cat({{0x06, 0x22, 0xB0}, kOther, kTmsi}), true, 2, 0},
      {"type 2, P-TMSI", Cat({{0x06, 0x22, 0x10}, kPtmsi, kOther}), true, 1, 1},
      {"type 2, IMSI third", Cat({{0x06, 0x22, 0x00}, kOther, kOther, {0x17, 8}, kImsi, {0xC0}}), true, 2, 0},
      {"type 3, fourth", Cat({{0x06, 0x24, 0x00}, kOther, kOther, kOther, kTmsi, {0x98}}), true, 3, 0},
      {"type 3, none", Cat({{0x06, 0x24, 0x00}, kOther, kOther, kOther, kOther, {0x98}}), false, 0, 0},
      {"not a paging", Cat({{0x06, 0x1B}, kTmsi}), false, 0, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a channel type left by the case before cannot pass for this one's.
    s_rrm_Assign.channel_description.channel_type = 0;
    Block(c.message);
    EXPECT_EQ(rrm56_30OurPaging(), c.ours) << c.what;
    if (!c.ours) continue;
    EXPECT_EQ(s_rrm_Assign.channel_description.channel_type, c.channel) << c.what;
    EXPECT_EQ(v_rrm_PagingForPacket, c.packet) << c.what;
  }
}

TEST_F(Ccch, AnIdentityRunningPastTheBlockMatchesNothing) {
  // The length octet claims 30 octets where 18 are left in the block. Its first eight equal our
  // IMSI, and still nothing may match.
  Bytes m = Cat({{0x06, 0x21, 0x10, 30}, kImsi});
  Block(m);
  EXPECT_FALSE(rrm56_30OurPaging());
}

TEST_F(Ccch, ImmediateAssignmentsForOurRequests) {
  // SDCCH/8 subchannel 2 on timeslot 1, TSC 5, ARFCN 871.
  const Bytes sdcch{0x51, 0xA3, 0x67};
  Block(Cat({{0x06, 0x3F, 0x00}, sdcch, {0x0B, 0x12, 0x35, 0x45, 0x00}}));
  ASSERT_TRUE(rrm56_28ImmediateAssignForUs());
  const T_assign_data& a = s_rrm_Assign;
  EXPECT_EQ(a.channel_description.channel_type, 4);
  EXPECT_EQ(a.channel_description.subchannel, 2);
  EXPECT_EQ(a.channel_description.timeslot_no, 1);
  EXPECT_EQ(a.channel_description.tsc, 5);
  EXPECT_EQ(a.channel_description.arfcn, 871);
  // The octet is 0x45; its upper two bits are not part of the timing advance.
  EXPECT_EQ(a.timing_advance, 5);
  EXPECT_EQ(a.channel_mode, 0);
  EXPECT_EQ(a.sync_ind, 4);
  EXPECT_EQ(v_rrm_MaxRetransLevel, 255);

  // Another's reference, or a hopping channel without allocation: not ours,
  // and the record stays.
  const T_assign_data before = s_rrm_Assign;
  Block(Cat({{0x06, 0x3F, 0x00}, sdcch, {0x0D, 0x12, 0x35, 0x01, 0x00}}));
  EXPECT_FALSE(rrm56_28ImmediateAssignForUs());
  // The reference is ours this time, but 0xB0 has the hopping bit set and the allocation length is
  // 0.
  Block(Cat({{0x06, 0x3F, 0x00, 0x51, 0xB0, 0x45, 0x0A, 0x12, 0x34, 0x01, 0x00}}));
  EXPECT_FALSE(rrm56_28ImmediateAssignForUs());
  EXPECT_EQ(std::memcmp(&before, &s_rrm_Assign, sizeof before), 0);
  // A mobile allocation running past the block.
  Block(Cat({{0x06, 0x3F, 0x00}, sdcch, {0x0A, 0x12, 0x34, 0x01, 20}}));
  EXPECT_FALSE(rrm56_28ImmediateAssignForUs());
}

TEST_F(Ccch, StartingTimeAndFrequencyParametersBeforeTime) {
  // The allocation bits below select from this list by position, lowest bit first: 0x05 takes
  // entries 0 and 2, that is 10 and 12, and 0x02 takes entry 1, that is 11.
  for (u8 i = 0; i < 4; ++i) s_rrm_CellChannelDesc.rf_cell_channels[i] = static_cast<T_radio_freq_no>(10 + i);
  s_rrm_CellChannelDesc.rf_cell_channels[4] = RRM_ARFCN_NONE;
  // Hopping SDCCH/4: MAIO 3, HSN 7; MA 0x05 (entries 0 and 2); starting
  // time T1' 9, T3 45, T2 7; before time: length 2, MAIO 1, MA 0x02.
  Block({0x06, 0x3F, 0x00, 0x20, 0x10, 0xC7, 0x0A, 0x12, 0x34, 0x01, 0x01, 0x05, 0x7C, 0x4D, 0xA7, 0x02, 0x01, 0x02});
  ASSERT_TRUE(rrm56_28ImmediateAssignForUs());
  const T_assign_data& a = s_rrm_Assign;
  EXPECT_EQ(a.channel_description.maio, 3);
  EXPECT_EQ(a.channel_description.hsn, 7);
  EXPECT_EQ(a.ma.rf_chan_cnt, 2);
  EXPECT_EQ(a.ma.rf_chan_no[1], 12);
  EXPECT_EQ(a.starting_time.start_time_present, 1);
  EXPECT_EQ(a.starting_time.n32, 9);
  EXPECT_EQ(a.starting_time.n51, 45);
  EXPECT_EQ(a.starting_time.n26, 7);
  EXPECT_EQ(a.before_channel_present, 1);
  EXPECT_EQ(a.before_channel_desc.maio, 1);
  EXPECT_EQ(a.before_ma.rf_chan_cnt, 1);
  EXPECT_EQ(a.before_ma.rf_chan_no[0], 11);
}

TEST_F(Ccch, ExtendedAssignmentTakesItsSecondPart) {
  // The first part has a reference of somebody else. The second repeats our third one, so channel,
  // ARFCN 0x368 and timing advance 7 come from there.
  Block({0x06, 0x39, 0x00, 0x51, 0xA3, 0x67, 0x0F, 0x00, 0x00, 0x01, 0x59, 0xA3, 0x68, 0x0C, 0x12, 0x36, 0x07, 0x00});
  ASSERT_TRUE(rrm56_28ImmediateAssignForUs());
  EXPECT_EQ(s_rrm_Assign.channel_description.subchannel, 3);
  EXPECT_EQ(s_rrm_Assign.channel_description.arfcn, 872);
  EXPECT_EQ(s_rrm_Assign.timing_advance, 7);
}

TEST_F(Ccch, ARejectTakesTheLastMatchingReferenceOnce) {
  Block({0x06, 0x3A, 0x00, 0x0A, 0x12, 0x34, 11, 0x0E, 0, 0, 12, 0x0C, 0x12, 0x36, 13, 0x0F, 0, 0, 14});
  EXPECT_TRUE(rrm56_28ImmediateAssignForUs());
  // The first and third references are ours, with wait times 11 and 13; the later one stands.
  EXPECT_EQ(v_rrm_WaitIndicationTime, 13);
  EXPECT_TRUE(rrm_Flag(RRM_ASSIGN_REJ_RECEIVED));
  // Our reference with 20 would match again, but a reject has already been taken, so it is refused
  // and 13 stays.
  Block({0x06, 0x3A, 0x00, 0x0A, 0x12, 0x34, 20, 0x0E, 0, 0, 12, 0x0E, 0, 0, 13, 0x0F, 0, 0, 14});
  EXPECT_FALSE(rrm56_28ImmediateAssignForUs());
  EXPECT_EQ(v_rrm_WaitIndicationTime, 13);
}

// A paging for the handset read on the new cell while the change runs is
// kept for it; another's is not.
TEST_F(Ccch, APagingDuringTheCellChangeIsKept) {
  ClearCells();
  T_cell_info* c = AddCell(871);
  p_rrm_CampedCellPtr = c;
  SetState(s_rrm_Cch);
  // Like Block(), but through Inject(), because the keeping is done by RR's state machine in
  // s_rrm_Cch and not by a routine the test could call.
  auto inject = [&](const Bytes& message) {
    Bytes d = Cat({{static_cast<u8>(message.size() << 2 | 1)}, message});
    d.resize(23, 0x2B);
    Inject(PH_CCCH_IND, Cat({{1, 0}, d, {0}, Ph16(871)}));
  };
  inject(Cat({{0x06, 0x22, 0x00}, kOther, kOther}));
  EXPECT_EQ(p_rrm_KeptPagMessagePtr, nullptr);
  inject(Cat({{0x06, 0x22, 0x00}, kOther, kTmsi}));
  ASSERT_NE(p_rrm_KeptPagMessagePtr, nullptr);
  // Behind the pseudo length and the protocol discriminator, octet 2 is the message type, so the
  // kept block is the paging itself.
  EXPECT_EQ(rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_KeptPagMessagePtr)->Data[2], 0x22);
  EXPECT_EQ(State(), s_rrm_Cch);
}

}  // namespace
