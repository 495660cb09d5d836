// RR's messages on a dedicated channel: the examination of the network's
// messages, the completeness of their frequency information, and RR's own
// messages, establishment causes and measurement reports.
#include <cstring>

#include "dsm.h"
#include "hfda.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// The tests put a network message in hand with Message(), let rrm56_27DcchMsgCorrect judge it
// through Examine(), and compare verdict, cause and status. Save builds on this: a message has to
// pass the examination first and stays in hand, then one of the savers moves its elements into
// s_rrm_Assign and its neighbours. Uplink goes the other way, calling RR's creators and reading
// the message that reaches layer 2. All of them share RR's globals, so tests plant values there
// beforehand to see what is overwritten, kept or cleared.
class Dcch : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    s_rrm_Assign = {};
    s_rrm_Assign.channel_mode = 0;
    // Filled with 0xFF octets, the cell channel list holds no ARFCN from an earlier test that an
    // allocation could select.
    std::memset(s_rrm_CellChannelDesc.rf_cell_channels, 0xFF, sizeof s_rrm_CellChannelDesc.rf_cell_channels);
  }
  // The network's message as a DL_DATA_IND on SAPI 0.
  void Message(const Bytes& m) {
    Received(0x013B, Cat({{0, static_cast<u8>(m.size())}, m}), PROCESS_L2M);
  }
  struct Result {
    u8 accepted, cause, status;
  };
  // Cause and status are read after the examiner has run, since it is the one to set them. Both
  // are compared for accepted messages too, where they are expected to be 0.
  Result Examine(const Bytes& m) {
    Message(m);
    const u8 a = rrm56_27DcchMsgCorrect();
    return {a, v_rrm_RrCause, v_rrm_StatusToBeSend};
  }
  static void HalfRate(bool on) {
    // The features word's half-rate bit (25).
    u8* w = s_hee_SetupParam + 12;
    // The word is stored high octet first, hence the conversion. It is read, changed in one bit
    // and written back, so the other features keep their settings.
    rtk_PutBe32(w, on ? (rtk_GetBe32(w) | 1u << 25) : (rtk_GetBe32(w) & ~(1u << 25)));
  }
};

// TCH/F on timeslot 2, TSC 3, ARFCN 20; TCH/H subchannel 0; SDCCH/8.
const Bytes kTchF{0x0A, 0x60, 0x14}, kTchH{0x12, 0x60, 0x14}, kSdcch{0x42, 0x60, 0x14};

TEST_F(Dcch, MessagesAreExaminedByType) {
  HalfRate(true);
  // Status is v_rrm_StatusToBeSend, the request for an RR STATUS. Two cases worth tracing: in the
  // release with 0x05 at the end, the upper half of that identifier is zero, which marks an
  // element that must be understood, so the message fails with 96. In the handover, 0x40, 0x80
  // give ARFCN 0x180, or 384, which is in none of the configured bands.
  struct Case {
    const char* what;
    Bytes message;
    Result want;
  } cases[] = {
      {"CHANNEL RELEASE of the live network", {0x06, 0x0D, 0x00}, {1, 0, 0}},
      {"CHANNEL RELEASE, unknown cause", {0x06, 0x0D, 0x07}, {0, 96, 0}},
      {"ASSIGNMENT COMMAND, signalling on SDCCH", Cat({{0x06, 0x2E}, kSdcch, {0x05, 0x63, 0x00}}), {1, 0, 0}},
      {"ASSIGNMENT COMMAND too short", {0x06, 0x2E, 0x0A, 0x60}, {0, 96, 1}},
      {"frequency list and MA after time", Cat({{0x06, 0x2E}, kTchF, {0x05, 0x05, 0x02, 0x80, 0x00, 0x72, 0x01, 0x01}}),
       {0, 100, 0}},
      {"before-time list without starting time", Cat({{0x06, 0x2E}, kTchF, {0x05, 0x19, 0x01, 0x00}}), {1, 0, 0}},
      {"speech version 1 on TCH/F", Cat({{0x06, 0x2E}, kTchF, {0x05, 0x63, 0x01}}), {1, 0, 0}},
      {"unknown message type", {0x06, 0x7F, 0x00}, {0, 100, 1}},
      {"last element comprehension required", {0x06, 0x0D, 0x00, 0x05, 0x01, 0x00}, {0, 96, 1}},
      {"optional element past L", Cat({{0x06, 0x2E}, kTchF, {0x05, 0x63}}), {0, 95, 0}},
      {"starting ciphering without a command", Cat({{0x06, 0x2E}, kTchF, {0x05, 0x91}}), {0, 111, 0}},
      {"CHANNEL MODE MODIFY", Cat({{0x06, 0x10}, kTchF, {0x01}}), {1, 0, 0}},
      {"CLASSMARK ENQUIRY", {0x06, 0x13}, {1, 0, 0}},
      {"HANDOVER COMMAND, cell out of band", Cat({{0x06, 0x2B, 0x40, 0x80}, kTchF, {0x00, 0x05}}), {0, 10, 0}},
  };
  for (const Case& c : cases) {
    // Reset for each message, so the mode the examination starts from is the same whatever the
    // case before did.
    s_rrm_Assign.channel_mode = 0;
    const Result r = Examine(c.message);
    EXPECT_EQ(r.accepted, c.want.accepted) << c.what;
    EXPECT_EQ(r.cause, c.want.cause) << c.what;
    EXPECT_EQ(r.status, c.want.status) << c.what;
  }
}

TEST_F(Dcch, ChannelModesDependOnTheChannelAndTheSettings) {
  struct Case {
    const char* what;
    bool half_rate, amr;
    Bytes desc;
    u8 mode;
    bool accepted;
  } cases[] = {
      {"speech 1 on TCH/H, half rate off", false, true, kTchH, 0x01, false},
      {"speech 1 on TCH/H, half rate on", true, false, kTchH, 0x01, true},
      {"AMR on TCH/H without AMR", true, false, kTchH, 0x41, false},
      {"signalling on SDCCH, half rate off", false, false, kSdcch, 0x00, true},
  };
  for (const Case& c : cases) {
    HalfRate(c.half_rate);
    // This writes the whole word, so the AMR bit is the one bit that can be set in it. The flag on
    // the next line states a valid AMR configuration, which leaves the setting and the channel to
    // decide.
    rtk_PutBe32(s_hee_SetupParam + 16, c.amr ? 1u << 20 : 0);
    rrm_SetFlag(RRM_VALID_AMR_CONFIG);
    const Result r = Examine(Cat({{0x06, 0x10}, c.desc, {c.mode}}));
    EXPECT_EQ(r.accepted, c.accepted) << c.what;
    if (!c.accepted) {
      // A mode that the channel or the settings do not permit is refused with cause 9.
      EXPECT_EQ(r.cause, 9) << c.what;
    }
  }
}

TEST_F(Dcch, ADataCallRefusingTheModeFailsTheAssignment) {
  // Both halves send the same command with mode 0x0B; v_dsm_TestSimCard is all that differs. Set,
  // it leads to a refusal with cause 9, and cleared, to acceptance.
  v_dsm_TestSimCard = 1;
  const Result r = Examine(Cat({{0x06, 0x2E}, kTchF, {0x05, 0x63, 0x0B}}));
  EXPECT_EQ(r.accepted, 0);
  EXPECT_EQ(r.cause, 9);
  v_dsm_TestSimCard = 0;
  EXPECT_EQ(Examine(Cat({{0x06, 0x2E}, kTchF, {0x05, 0x63, 0x0B}})).accepted, 1);
}

TEST_F(Dcch, MultirateThresholdsMustRise) {
  rrm_SetFlag(RRM_TCH_FR);
  // Version 1, three modes (0x16), THR1 10 HYST1 2, THR2 8 HYST2 2: THR1
  // above THR2; then THR1 8, THR2 10.
  const u8 bad[] = {5, 0x20, 0x16, 0x0A, 0x22, 0x08};
  EXPECT_FALSE(rrm56_66ExamineMultiRateConfiguration(bad));
  EXPECT_EQ(v_rrm_RrCause, 9);
  // THR1 is the lower six bits of 0x08, so 8. THR2 runs across two octets: 0010 from 0x22 and 10
  // from 0x88 make 10. In the refused set the last octet is 0x08, which makes it 0010 and 00, so
  // 8.
  const u8 good[] = {5, 0x20, 0x16, 0x08, 0x22, 0x88};
  EXPECT_TRUE(rrm56_66ExamineMultiRateConfiguration(good));
}

TEST_F(Dcch, ARejectionLeavesTheAssignmentUnchanged) {
  // Values the refused command does not contain. If the examiner worked in the live record and did
  // not put it back, the comparison of the whole record would show it.
  s_rrm_Assign.pdch_type = 7;
  s_rrm_Assign.starting_time.start_time_present = 1;
  const T_assign_data before = s_rrm_Assign;
  Examine(Cat({{0x06, 0x2E}, kTchF, {0x05, 0x05, 0x02, 0x80, 0x00, 0x72, 0x01, 0x01}}));
  EXPECT_EQ(std::memcmp(&before, &s_rrm_Assign, sizeof before), 0);
}

TEST_F(Dcch, StartingTimeConversion) {
  // The bits are 01001 101101 00111: five for T1', which is 9, six for T3, which is 45, and five
  // for T2, which is 7. T3 runs across the two octets.
  const u8 t[] = {0x4D, 0xA7};
  rrm56_18ConvStartingTime(t);
  EXPECT_EQ(s_rrm_Assign.starting_time.n32, 9);
  EXPECT_EQ(s_rrm_Assign.starting_time.n51, 45);
  EXPECT_EQ(s_rrm_Assign.starting_time.n26, 7);
}

// ---------------------------------------------------------------- savers

class Save : public Dcch {
 protected:
  // Examines the message, which must pass, then leaves it in hand.
  void Accept(const Bytes& m) { ASSERT_EQ(Examine(m).accepted, 1) << int(v_rrm_RrCause); }
  // Returns the used part of an allocation, as entries beyond rf_chan_cnt do not belong to it.
  static std::vector<u16> Arfcns(const T_mobile_alloc& a) { return {a.rf_chan_no, a.rf_chan_no + a.rf_chan_cnt}; }
};

// Hopping on MAIO 1, HSN 5 (TCH/F, timeslot 2, TSC 3); a cell-channel
// description (bit map 0) of ARFCNs 2, 3 and 4.
const Bytes kHopping{0x0A, 0x70, 0x45};
// Identifier 0x62 and a 16-octet bit map. 0x0E in the last octet sets bits 1 to 3, and bit 0 would
// be ARFCN 1, hence 2, 3 and 4.
const Bytes kCellChannels = Cat({{0x62}, Bytes(15, 0), {0x0E}});

TEST_F(Save, AssignmentTakesItsElementsAndKeepsTheOldChannel) {
  // The channel in use before the command; it has to appear in s_rrm_AssignBackup afterwards.
  s_rrm_Assign.channel_description.channel_type = 4;
  s_rrm_Assign.channel_description.arfcn = 871;
  s_rrm_Assign.channel_mode = 0;
  const u8 events = v_rrm_ftm_EventCounter;
  // Mode speech 1, MA {2, 4}, starting time, MA before time {3}.
  Accept(Cat({{0x06, 0x2E}, kHopping, {0x05}, kCellChannels,
              {0x63, 0x01, 0x72, 0x01, 0x05, 0x7C, 0x4D, 0xA7, 0x21, 0x01, 0x02}}));
  // The cell channels have to be in place before the allocations can be resolved. On {2, 3, 4},
  // 0x05 selects the first and third entry, and 0x02, the allocation before time, the second.
  rrm56_32SaveAssCmdMessage();
  const T_assign_data& a = s_rrm_Assign;
  EXPECT_EQ(s_rrm_AssignBackup.channel_description.arfcn, 871);
  EXPECT_EQ(v_rrm_LastChannelTypeConnected, 4);
  EXPECT_EQ(a.channel_description.hopping_chan, 1);
  EXPECT_EQ(a.channel_description.maio, 1);
  EXPECT_EQ(a.channel_description.hsn, 5);
  EXPECT_EQ(a.channel_description.channel_type, 1);
  EXPECT_EQ(a.txpwr, 5);
  EXPECT_EQ(a.channel_mode, 1);
  EXPECT_EQ(a.sync_ind, 4);
  // The command has no cipher mode element, so ciphering continues as it is.
  EXPECT_EQ(a.ciph_mode, RRM_CIPH_KEEP);
  EXPECT_EQ(std::vector<u16>(s_rrm_CellChannelDesc.rf_cell_channels, s_rrm_CellChannelDesc.rf_cell_channels + 4),
            (std::vector<u16>{2, 3, 4, RRM_ARFCN_NONE}));
  EXPECT_EQ(Arfcns(a.ma), (std::vector<u16>{2, 4}));
  EXPECT_EQ(a.starting_time.start_time_present, 1);
  EXPECT_EQ(a.starting_time.n51, 45);
  // The before-time channel is the after-time one on its own allocation.
  EXPECT_EQ(a.before_channel_present, 1);
  EXPECT_EQ(a.before_channel_desc.maio, 1);
  EXPECT_EQ(Arfcns(a.before_ma), (std::vector<u16>{3}));
  EXPECT_EQ(a.amr_configuration[0], 0);
  // The command brings no multirate configuration, so the record has its default: 0 followed by
  // 0xFFFF.
  EXPECT_EQ(a.amr_configuration[1], 0xFFFF);
  // The counter is a u8 and wraps from 255 to 0; the cast lets the expectation wrap with it.
  EXPECT_EQ(v_rrm_ftm_EventCounter, u8(events + 1));
  EXPECT_EQ(v_rrm_ftm_TypeOfAssignment, 0);
}

TEST_F(Save, HandoverTakesTheTargetAndForgetsTheOldCellsLists) {
  s_rrm_Assign.channel_description.channel_type = 4;  // from an SDCCH
  s_rrm_Assign.starting_time.start_time_present = 1;   // of an earlier command
  // Both lists start as valid and built from system information, so that their clearing by the
  // handover can be seen.
  s_rrm_DedicatedBaCells.v_Header = RRM_BA_VALIDITY | RRM_BA_STATE_SI;
  s_rrm_IdleBaCells.v_Header = RRM_BA_VALIDITY | RRM_BA_STATE_SI;
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 30;
  // Cell: BSIC 0x0B, ARFCN 30; reference 0x42; access type 1, power 5;
  // synchronisation: pre-synchronised (1), ROT; speech 1; real time
  // difference 5; TA 10.
  Accept(Cat({{0x06, 0x2B, 0x0B, 0x1E}, kTchF, {0x42, 0x85, 0xD5, 0x63, 0x01, 0x7B, 0x01, 0x05, 0x7D, 0x0A}}));
  rrm56_35SaveHandoverCmdMessage();
  const T_assign_data& a = s_rrm_Assign;
  // The cell description gives 30, the carrier of the target cell, while the channel assigned
  // there is on ARFCN 20. The two are kept apart.
  EXPECT_EQ(v_rrm_HandoverArfcn, 30);
  EXPECT_EQ(a.channel_description.arfcn, 20);
  EXPECT_EQ(a.ho_access, 0x42);
  EXPECT_EQ(a.txpwr, 5);
  EXPECT_EQ(a.atc, 1);
  // The element 0xD5 has the value 0101: the lower two bits are the type of synchronisation, 1,
  // the next bit is ROT, 1, and the top one NCI, 0.
  EXPECT_EQ(a.sync_ind, 1);
  EXPECT_EQ(a.rot, 1);
  EXPECT_EQ(a.nci, 0);
  EXPECT_EQ(a.time_difference, 5);
  EXPECT_EQ(a.timing_advance, 10);
  EXPECT_EQ(a.channel_mode, 1);
  EXPECT_EQ(v_rrm_SyncIndType, 1);  // signalling to traffic channel
  // This command has no starting time, so the one of the earlier command must not remain in force
  // for the new channel.
  EXPECT_EQ(a.starting_time.start_time_present, 0);
  EXPECT_EQ(s_rrm_DedicatedBaCells.v_Header & (RRM_BA_VALIDITY | RRM_BA_STATE_SI), 0);
  EXPECT_TRUE(rrm56_37SyncHandover());
  EXPECT_EQ(s_rrm_IdleBaCells.v_Header, 0);
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[0], RRM_ARFCN_NONE);
  // With type 0 the same handover is not a synchronised one; with the 1 of the command it was.
  s_rrm_Assign.sync_ind = 0;
  EXPECT_FALSE(rrm56_37SyncHandover());
}

TEST_F(Save, FrequencyRedefinitionAndModeModifyChangeTheChannelInPlace) {
  // Emptied so that the check below can tell whether this saver writes a backup.
  s_rrm_AssignBackup = {};
  Accept(Cat({{0x06, 0x14}, kHopping, {0x01, 0x03, 0x4D, 0xA7}, kCellChannels}));
  rrm56_34SaveFreqRedefMessage();
  // The allocation 0x03 selects the first two of the cell channels 2, 3 and 4. The message has
  // these after the allocation, so they must be taken before it is resolved.
  EXPECT_EQ(Arfcns(s_rrm_Assign.ma), (std::vector<u16>{2, 3}));
  EXPECT_EQ(s_rrm_Assign.channel_description.hsn, 5);
  EXPECT_EQ(s_rrm_Assign.starting_time.n32, 9);
  EXPECT_EQ(s_rrm_AssignBackup.channel_description.hsn, 0);  // no backup

  // AMR with one mode (4.75) on TCH/F.
  Accept(Cat({{0x06, 0x10}, kTchF, {0x41, 0x03, 0x02, 0x20, 0x01}}));
  rrm56_33SaveChnModeModifyMessage();
  EXPECT_EQ(s_rrm_Assign.channel_mode, 0x41);
  // The two octets behind the length, 0x20 and 0x01, are packed into one word, and 0xFFFF closes
  // the configuration.
  EXPECT_EQ(s_rrm_Assign.amr_configuration[0], 0x2001);
  EXPECT_EQ(s_rrm_Assign.amr_configuration[1], 0xFFFF);
  EXPECT_EQ(s_rrm_Assign.channel_description.hopping_chan, 0);
  EXPECT_EQ(v_rrm_ftm_TypeOfAssignment, 2);
  // Back to speech 1: the configuration returns to its default.
  Accept(Cat({{0x06, 0x10}, kTchF, {0x01}}));
  rrm56_33SaveChnModeModifyMessage();
  EXPECT_EQ(s_rrm_Assign.amr_configuration[0], 0);
}

TEST_F(Save, CellChangeOrderNeedsAKnownTargetAndPdchAssignmentIsKept) {
  ClearCells();
  T_cell_info* c = AddCell(30);
  c->bsic = 0x0B;
  rrm_SetCtxStatus(c, RRM_CTX_NONE);
  const Bytes order{0x06, 0x08, 0x0B, 0x1E, 0x02};  // BSIC 0x0B, ARFCN 30, NC mode 2
  // The order itself passes the examination in all three cases; it is the saver that refuses. The
  // target needs both a matching BSIC and a context other than RRM_CTX_NONE: the first case lacks
  // the context, the second the BSIC.
  struct Case {
    u8 bsic, status;
    bool taken;
  } cases[] = {{0x0B, RRM_CTX_NONE, false}, {0x0C, RRM_CTX_NEAR, false}, {0x0B, RRM_CTX_NEAR, true}};
  for (const Case& k : cases) {
    c->bsic = k.bsic;
    rrm_SetCtxStatus(c, k.status);
    // Planted before each call, so a refused order can be seen to leave the record alone.
    s_rrm_RrCellChangeOrder.arfcn = RRM_ARFCN_NONE;
    Accept(order);
    EXPECT_EQ(rrm56_64SaveRrCellChangeOrderCmdMessage(), k.taken);
    EXPECT_EQ(s_rrm_RrCellChangeOrder.arfcn, k.taken ? 30 : RRM_ARFCN_NONE);
  }
  EXPECT_EQ(s_rrm_RrCellChangeOrder.ncMode, 2);

  // PDCH assignment: the message is held; an impossible type is reported.
  Accept(Cat({{0x06, 0x23}, kTchF, {0x22, 0x01, 0x00}}));
  rrm56_63SavePdchAssCmdMessage();
  EXPECT_EQ(p_rrm_PdchAssignMsgPtr, p_rrm_InFsmMsgPtr);
  EXPECT_FALSE(HasGd(0x0C383F01));
  s_rrm_Assign.pdch_type = 3;
  rrm56_63SavePdchAssCmdMessage();
  EXPECT_TRUE(HasGd(0x0C383F03));
  // The saver has kept the message for later use. The test gives it back and clears the pointer,
  // so nothing finds it afterwards.
  RtkReleaseMemory(p_rrm_PdchAssignMsgPtr);
  p_rrm_PdchAssignMsgPtr = nullptr;
}

// ---------------------------------------------------------------- RR's messages

class Uplink : public Dcch {
 protected:
  // Delivers what is queued and returns the newest body with this operation, or an empty one if
  // there is none. Earlier messages stay in the record, so tests can call it again after each
  // creator.
  Bytes Sent(t_OperationType op) {
    Run();
    const auto v = Of(op);
    return v.empty() ? Bytes{} : v.back().body;
  }
};

TEST_F(Uplink, FailuresStatusAndTestLoop) {
  v_rrm_RrCause = 9;
  rrm56_19CreAssignFailure();
  EXPECT_EQ(Sent(DL_DATA_REQ), (Bytes{0, 3, 0x06, 0x2F, 9}));
  rrm56_22CreHandoverFailure();
  EXPECT_EQ(Sent(DL_DATA_REQ), (Bytes{0, 3, 0x06, 0x28, 9}));
  v_rrm_StatusToBeSend = 1;
  v_rrm_RrCause = 96;
  rrm56_25CreRrStatus(0);
  EXPECT_EQ(Sent(DL_DATA_REQ), (Bytes{0, 3, 0x06, 0x12, 96}));
  // Sending the status takes back the request for it, so the same fault is reported once.
  EXPECT_EQ(v_rrm_StatusToBeSend, 0);
  rrm56_26CreTestModeCnf();
  EXPECT_EQ(Sent(DL_DATA_REQ), (Bytes{0, 2, 0x0F, 0x01}));
  EXPECT_EQ(Last().to, rtk_MakeIdentity(0, PROCESS_L2M));
}

TEST_F(Uplink, CipheringModeCompleteCarriesTheImeisvWhenAsked) {
  // The bit 0x10 in the last octet asks for the IMEISV; the second request below lacks it. The
  // creator reads it from the message in hand, so the request must be there when it is called.
  Message({0x06, 0x35, 0x11});
  rrm56_21CreCipherModeComplete();
  const Bytes with = Sent(DL_DATA_REQ);
  // Two octets of header and 13 of message: type and discriminator, the identifier 0x17, the
  // length 9 and nine octets of identity.
  ASSERT_EQ(with.size(), 2u + 13u);
  EXPECT_EQ(with[1], 13);
  EXPECT_EQ(with[4], 0x17);
  EXPECT_EQ(with[5], 9);
  EXPECT_EQ(with[6] & 0x07, 0x03);  // IMEISV
  Message({0x06, 0x35, 0x01});
  rrm56_21CreCipherModeComplete();
  EXPECT_EQ(Sent(DL_DATA_REQ), (Bytes{0, 2, 0x06, 0x32}));
}

TEST_F(Uplink, ClassmarkChangeAndModeModifyAcknowledge) {
  rrm56_52CreClassmarkChangeMessage();
  const Bytes c = Sent(DL_DATA_REQ);
  ASSERT_GE(c.size(), 10u);
  // The eight are discriminator, type, classmark 2 with its length (four octets), the identifier
  // 0x20 and the length octet of classmark 3.
  EXPECT_EQ(c[1], c[9] + 8);  // classmark-3 length + 8
  EXPECT_EQ(c[4], 3);
  EXPECT_EQ(c[8], 0x20);
  Message(Cat({{0x06, 0x10}, kTchF, {0x21}}));
  s_rrm_Assign.channel_mode = 0x01;
  // With 1 the answer repeats the mode asked for, 0x21; with 0 it names the mode still in use,
  // 0x01. The channel description is that of the request in both.
  rrm56_20CreChannelModeModifyAck(1);
  EXPECT_EQ(Sent(DL_DATA_REQ), Cat({{0, 6, 0x06, 0x17}, kTchF, {0x21}}));
  rrm56_20CreChannelModeModifyAck(0);
  EXPECT_EQ(Sent(DL_DATA_REQ), Cat({{0, 6, 0x06, 0x17}, kTchF, {0x01}}));
}

TEST_F(Uplink, PagingResponseNamesTheTmsiOnlyWhenItWasUsed) {
  T_ms_identity& id = v_rrm_MsIdentity;
  id = {};
  id.imsi_length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
  std::memcpy(id.imsi, imsi, 8);
  id.tmsi_valid = 1;
  const u8 tmsi[4] = {0x12, 0x34, 0x56, 0x78};
  std::memcpy(id.tmsi, tmsi, 4);
  v_rrm_EncryptKeySeq = 2;
  s_rrm_Assign.channel_description.channel_type = 4;
  rrm_SetFlag(RRM_TMSI_USED);
  rrm56_24CrePagingResponseMsg();
  Bytes r = Sent(DL_ESTABLISH_REQ);
  // Thirteen octets: three up to the key sequence, four of classmark with its length, six of
  // identity with its length. With the IMSI the identity takes nine and the total is 16.
  ASSERT_EQ(r.size(), 2u + 13u);
  EXPECT_EQ(r[0], 0x20);
  EXPECT_EQ(Bytes(r.begin() + 2, r.begin() + 5), (Bytes{0x06, 0x27, 0x02}));
  EXPECT_EQ(Bytes(r.begin() + 9, r.end()), (Bytes{5, 0xF4, 0x12, 0x34, 0x56, 0x78}));
  // The paging response is an initial message, so the N(SD) sequence starts again from 0.
  EXPECT_EQ(v_rrm_SendStateVariable, 0);
  // The TMSI is still valid, but without the flag the answer must carry the IMSI.
  rrm_ClearFlag(RRM_TMSI_USED);
  rrm56_24CrePagingResponseMsg();
  r = Sent(DL_ESTABLISH_REQ);
  ASSERT_EQ(r.size(), 2u + 16u);
  EXPECT_EQ(Bytes(r.begin() + 9, r.end()), Cat({{8}, Bytes(imsi, imsi + 8)}));
}

TEST_F(Uplink, EstablishmentCausesFromMmsMessage) {
  // Reason holds the fixed upper bits of the channel request and bits the number of random ones
  // below. A location update is 0000 and four random bits with NECI, 000 and five without; an
  // emergency call is 101 and five in both.
  struct Case {
    const char* what;
    u8 neci, calltype;
    Bytes l3;
    u8 reason, bits;
  } cases[] = {
      {"LU, NECI", 1, 0, {0x05, 0x08, 0x70}, 0x00, 4},
      {"LU, no NECI", 0, 0, {0x05, 0x08, 0x70}, 0x00, 5},
      {"emergency, NECI", 1, 0, {0x05, 0x24, 0x12}, 0xA0, 5},
      {"emergency, no NECI", 0, 0, {0x05, 0x24, 0x12}, 0xA0, 5},
      {"SMS, NECI", 1, 0, {0x05, 0x24, 0x14}, 0x10, 4},
      {"detach, no NECI", 0, 0, {0x05, 0x01, 0x00}, 0xE0, 5},
      {"re-establishment", 1, 0, {0x05, 0x28, 0x01}, 0xC0, 5},
  };
  for (const Case& c : cases) {
    v_rrm_Neci = c.neci;
    Received(RR_ESTABLISH_REQ, Cat({{0, c.calltype, static_cast<u8>(c.l3.size())}, c.l3}), PROCESS_MM);
    rrm56_56SaveEstablishReasonFromMM();
    EXPECT_EQ(s_rrm_Access.establish_reason, c.reason) << c.what;
    EXPECT_EQ(s_rrm_Access.random_size, c.bits) << c.what;
  }
}

TEST_F(Uplink, MeasurementReports) {
  Ph_DediMeasInd_t m{};
  m.RxLevFull = 40;
  // 255 stands for a level that was not measured, and makes the whole report invalid.
  m.RxLevSub = 255;
  m.RxQualFull = 2;
  m.RxQualSub = 3;
  rrm56_23CreMeasReport(&m);
  Bytes r = Sent(DL_UNIT_DATA_REQ);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[1], 18);
  EXPECT_EQ(r[5], 0x40);  // MEAS-VALID: not valid, RXLEV-SUB 0
  EXPECT_EQ(r[6], 0x00);  // no fill left in RXQUAL and NO-NCELL-M
  EXPECT_EQ(Bytes(r.begin() + 7, r.end()), Bytes(13, 0));

  // Valid: neighbours in level order, only those in the dedicated list, in
  // the cell list with a known BSIC and a permitted NCC.
  s_rrm_DedicatedBaCells.v_Header = RRM_BA_VALIDITY;
  T_radio_freq_no* ba = s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels;
  std::memset(ba, 0xFF, RRM_BA_SIZE * sizeof *ba);
  ba[0] = 10;
  ba[1] = 20;
  ba[2] = 30;
  ClearCells();
  AddCell(10)->bsic = 0x0A;  // NCC 1
  AddCell(20)->bsic = 0x12;  // NCC 2: not permitted
  AddCell(30)->bsic = 0x0B;
  AddCell(40)->bsic = 0x0C;  // not in the list
  // Bit n permits NCC n, so 0x02 permits NCC 1, the upper three bits of BSIC 0x0A and 0x0B.
  v_rrm_PlmnsPermitted = 0x02;
  m.RxLevSub = 38;
  m.NbMeasNear = 4;
  const u16 arfcns[4] = {10, 20, 30, 40};
  const u8 levels[4] = {20, 50, 30, 60};
  for (int i = 0; i < 4; ++i) {
    m.MeasNear[i].Arfcn = arfcns[i];
    m.MeasNear[i].RxLev = levels[i];
  }
  // ARFCN 40 at level 60 and ARFCN 20 at level 50 are the strongest and still drop out, one for
  // want of a list entry, the other for its NCC. What remains is 30, then 10.
  rrm56_23CreMeasReport(&m);
  r = Sent(DL_UNIT_DATA_REQ);
  ASSERT_EQ(r.size(), 20u);
  EXPECT_EQ(r[5], 38);
  EXPECT_EQ(r[6], 2 << 4 | 3 << 1);  // two reported: high bit 0
  // NO-NCELL-M 2, then ARFCN 30 (level 30, index 2, BSIC 0x0B), then 10.
  EXPECT_EQ(r[7], 0x80 | 30);
  // The index in the BA list takes five bits and the BSIC six, so the BSIC is split: three bits
  // here and three at the top of the next octet.
  EXPECT_EQ(r[8], 2 << 3 | 0x0B >> 3);
  EXPECT_EQ(r[9] >> 5, 0x0B & 7);
}

// The neighbours of a sent report: ARFCNs by BCCH-FREQ-NCELL in the list.
std::vector<u16> Reported(const Bytes& r, const T_radio_freq_no* ba) {
  // Reads n bits from bit position at, counted from the highest bit of octet 4, where the
  // measurement results begin behind the header, discriminator and type.
  auto bits = [&](u32 at, u32 n) {
    u32 v = 0;
    for (u32 i = 0; i < n; ++i) v = v << 1 | (r[4 + (at + i) / 8] >> (7 - (at + i) % 8) & 1);
    return v;
  };
  std::vector<u16> out;
  const u32 n = bits(23, 3);
  // A neighbour takes 17 bits from bit 26 on: six of level, five of list index and six of BSIC.
  // The index is turned back into an ARFCN through the same list the report was made from.
  for (u32 k = 0; k < n; ++k) out.push_back(ba[bits(26 + 17 * k + 6, 5)]);
  return out;
}

// The serving BCCH is reported among the neighbours by its level; with
// multiband reporting the weakest near cell of the serving band gives way
// to the cells of other bands.
TEST_F(Uplink, MeasurementReportsPlaceTheServingCellAndOtherBands) {
  s_rrm_DedicatedBaCells.v_Header = RRM_BA_VALIDITY | RRM_BA_STATE_SI;
  T_radio_freq_no* ba = s_rrm_UnfilteredDedicatedBaCells.rf_nei_cell_channels;
  std::memset(ba, 0xFF, RRM_BA_SIZE * sizeof *ba);
  const u16 arfcns[] = {10, 20, 30, 600};
  ClearCells();
  for (int i = 0; i < 4; ++i) {
    ba[i] = arfcns[i];
    T_cell_info* c = AddCell(arfcns[i], static_cast<u8>(40 - 10 * i));
    c->bsic = 0x08;  // NCC 1
    rrm_SetCtxStatus(c, i == 0 ? RRM_CTX_SERVING : RRM_CTX_NEAR);
  }
  p_rrm_CampedCellPtr = rrm_FindCell(10);
  v_rrm_PlmnsPermitted = 0x02;
  Ph_DediMeasInd_t m{};
  m.RxLevSub = 38;
  m.NbMeasNear = 3;
  // The measured levels, not those given to AddCell, set the order of the neighbours: 50 for ARFCN
  // 20, 25 for 30 and 10 for 600.
  const u8 levels[] = {50, 25, 10};  // 20, 30, 600
  for (int i = 0; i < 3; ++i) {
    m.MeasNear[i].Arfcn = arfcns[i + 1];
    m.MeasNear[i].RxLev = levels[i];
  }
  m.NbMeasFar = 2;
  // ARFCN 700 is not in the BA list and must not be reported. ARFCN 10 is the serving cell,
  // expected between levels 50 and 25.
  m.MeasFar[0].Arfcn = 700;
  m.MeasFar[1].Arfcn = 10;
  m.MeasFar[1].RxLev = 35;
  // With 1, ARFCN 600 is reported although it is weaker than 30, because it is the one cell of
  // another band.
  struct Case {
    u8 multiband;  // bits 6..5 of the stored SI5ter description
    std::vector<u16> reported;
  } cases[] = {
      {0, {20, 10, 30, 600}},
      {1, {20, 10, 600}},  // 30, the weakest of the serving band, gives way
  };
  for (const Case& c : cases) {
    // The value goes to bits 6 and 5 of the octet, so 1 is stored as 0x20. The measurements are
    // the same in both rounds.
    a_rrm_CampedSysinfo[RRM_SLOT_SI2TER][3] = static_cast<u8>(c.multiband << 5);
    rrm56_23CreMeasReport(&m);
    EXPECT_EQ(Reported(Sent(DL_UNIT_DATA_REQ), ba), c.reported) << int(c.multiband);
  }
}

}  // namespace
