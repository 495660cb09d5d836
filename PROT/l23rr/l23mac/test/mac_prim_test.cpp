// The primitives of MAC and the RLC processes, byte for byte.
#include "mactest.h"

namespace {

using mactest::Bytes;
using mactest::MacTest;

// Fixture for calling one MAC send function at a time. A test fills the global records, calls the
// sender, then passes the expected operation and receiving process to Sent, which runs the message
// loop and hands back the body for a byte comparison.
class MacPrim : public MacTest {
 protected:
  // The one message sent, its receiver checked.
  Bytes Sent(t_OperationType op, u8 to) {
    Run();
    // A wrong count is recorded but does not end the test, so the next check still has to guard
    // the indexing of v.
    EXPECT_EQ(got.size(), 1u);
    const auto v = Of(op);
    // Without exactly one message of the wanted type the body comes back empty. Callers that read
    // with at() then get an exception instead of reading past the end.
    if (v.size() != 1) return {};
    EXPECT_EQ(v[0].to, rtk_MakeIdentity(0, to));
    const Bytes b = v[0].body;
    // Clearing lets one test call Sent repeatedly, because the count of one above covers
    // everything in got. The body is copied into b first.
    got.clear();
    return b;
  }
  // Sets the three record fields that the TBF type is worked out from. The contention argument
  // goes straight to the send function instead.
  static void Uplink(u8 mode, u16 blocks, u16 octets) {
    s_mac_UpAndDwTbf.v_MacMode = mode;
    s_mac_UplinkTbf.v_NbBlocksGranted = blocks;
    s_mac_UplinkTbf.s_ChannelReqDesc.v_NbOctetCount = octets;
  }
};

TEST_F(MacPrim, UplinkEstablishmentConfirmCarriesTheRecordsAtTheirOffsets) {
  s_mac_CellInfo.s_RlcUpParam = {0x0F, 0x02, 0x03, 0x04};
  s_mac_UplinkTbf.v_DataCs = 1;
  s_mac_UplinkTbf.v_TlliCs = 0;
  s_mac_UplinkTbf.v_UpTfi = 0x1A;
  s_mac_UplinkTbf.v_Flags = 0;
  s_mac_UplinkTbf.v_TimeslotAllocUp = 0xC0;
  s_mac_UpAndDwTbf.v_StartingTime = 0x1234;
  mac_SetFlag(macflag::RetryBit, 1);
  Uplink(MAC_MODE_DYNAMIC, 0x0102, 0);
  // In the 20-byte body, bytes 0 to 3 are the RLC parameters, 4 and 5 the coding schemes, 6 the
  // TFI and 7 the TBF type. Bytes 12 and 13 hold the starting time 0x1234, 14 and 15 the granted
  // blocks 0x0102, both high byte first, and 16 the timeslots. The last three bytes are fill.
  mac01_00SendRalUpTbfEstablishCnf(1);
  EXPECT_EQ(Sent(RAL_UP_TBF_ESTABLISH_CNF, PROCESS_RLU),
            (Bytes{0x0F, 0x02, 0x03, 0x04, 0x01, 0x00, 0x1A, 0x01, 0x01, 0x01, 0x02, 0x00, 0x12, 0x34, 0x01, 0x02,
                   0xC0, 0xFF, 0xFF, 0xFF}));
  // From a PDCH assignment in dedicated mode.
  s_mac_UplinkTbf.v_Flags = MAC_UP_PDCH_ASSIGN;
  // Byte 11 was 0 above with v_Flags at 0 and must become 1 now that the assignment flag is set.
  // The other inputs are unchanged.
  mac01_00SendRalUpTbfEstablishCnf(1);
  EXPECT_EQ(Sent(RAL_UP_TBF_ESTABLISH_CNF, PROCESS_RLU).at(11), 1);
}

// In the two dynamic modes the rows expect type 1 when blocks are granted and 0 when the count is
// 0, whatever the contention and octets. In fixed mode they expect 1 for contention 1 with 100
// octets, and 0 when either of these is 0.
TEST_F(MacPrim, TbfTypeByAllocationContentionAndOctets) {
  struct Case {
    u8 mode;
    u16 blocks, octets;
    u8 contention, type;
  } cases[] = {
      {MAC_MODE_DYNAMIC, 10, 0, 0, 1},     {MAC_MODE_DYNAMIC, 0, 500, 1, 0}, {MAC_MODE_EXT_DYNAMIC, 3, 0, 1, 1},
      {MAC_MODE_EXT_DYNAMIC, 0, 0, 0, 0},  {MAC_MODE_FIXED, 10, 100, 0, 0},  {MAC_MODE_FIXED, 0, 100, 1, 1},
      {MAC_MODE_FIXED, 10, 0, 1, 0},
  };
  for (const Case& c : cases) {
    // 0xEE is neither of the two types, so a sender that writes the type into the message but not
    // into the record fails the last check.
    s_mac_UplinkTbf.v_TbfType = 0xEE;
    Uplink(c.mode, c.blocks, c.octets);
    mac01_00SendRalUpTbfEstablishCnf(c.contention);
    const Bytes b = Sent(RAL_UP_TBF_ESTABLISH_CNF, PROCESS_RLU);
    // Stops the test before b[7] is read if Sent returned an empty body.
    ASSERT_EQ(b.size(), 20u);
    EXPECT_EQ(b[7], c.type) << int(c.mode) << " " << c.blocks << " " << c.octets;
    EXPECT_EQ(s_mac_UplinkTbf.v_TbfType, c.type);  // kept as the TBF's type
  }
}

TEST_F(MacPrim, ModifyConfirmAndIndicationShareOneBody) {
  s_mac_UplinkTbf.v_DataCs = 2;
  s_mac_UplinkTbf.v_UpTfi = 5;
  s_mac_UplinkTbf.v_TbfType = 1;
  s_mac_UplinkTbf.v_TimeslotAllocUp = 0x30;
  s_mac_UplinkTbf.v_NbBlocksGranted = 0;
  s_mac_UpAndDwTbf.v_StartingTime = 0xFFFF;
  s_mac_UpAndDwTbf.v_MacMode = MAC_MODE_DYNAMIC;
  // Coding scheme 2, TFI 5, type 1, timeslots 0x30, starting time 0xFFFF, then a block count of 0.
  // The type equals the stored v_TbfType. The establish confirm would give 0 for a dynamic mode
  // with no blocks, so the two messages do not share that rule.
  const Bytes want = {0x02, 0x05, 0x01, 0x30, 0xFF, 0xFF, 0x00, 0x00};
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_CNF);
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_CNF, PROCESS_RLU), want);
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND);
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_IND, PROCESS_RLU), want);
  // Fixed allocation: type 0 for a change RLC asked or signalling type 1.
  s_mac_UpAndDwTbf.v_MacMode = MAC_MODE_FIXED;
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND);
  // With neither flag set, fixed allocation gives type 1. This is the baseline for the two cases
  // below.
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_IND, PROCESS_RLU)[2], 1);
  mac_SetFlag(macflag::MSRequestedModification, 1);
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_CNF);
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_CNF, PROCESS_RLU)[2], 0);
  // Cleared so that the 0 expected next can come only from the signalling type.
  mac_SetFlag(macflag::MSRequestedModification, 0);
  mac_SetFlag(macflag::SignalTypeForRlcUp, 1);
  mac01_02SendRalUpTbfModifyCnfInd(RAL_UP_TBF_MODIFY_IND);
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_IND, PROCESS_RLU)[2], 0);
}

// Runs the short senders one after another. Where fields do not fill the last group of four bytes,
// the rest must be 0xFF, so a missing or misplaced field shows up in the comparison.
TEST_F(MacPrim, ShortBodiesToBothRlcProcesses) {
  s_mac_CellInfo.s_RlcUpParam = {0x0F, 0xFF, 0xFF, 0xFF};
  // Read much further down: the downlink configuration message carries this 3 in its first byte.
  s_mac_CellInfo.v_T3192Value = 3;
  s_mac_UplinkTbf.v_TimeslotAllocUp = 0x40;
  mac01_01SendRalUpMacIsReadyInd(1, 1);
  EXPECT_EQ(Sent(RAL_UP_MAC_IS_READY_IND, PROCESS_RLU), (Bytes{0x01, 0x01, 0xFF, 0xFF}));
  mac01_04SendRalUpUpdateConfigInd();
  EXPECT_EQ(Sent(RAL_UP_UPDATE_CONFIG_IND, PROCESS_RLU), (Bytes{0x0F, 0xFF, 0xFF, 0xFF}));
  mac01_05SendRalUpPdchReleaseInd();
  EXPECT_EQ(Sent(RAL_UP_PDCH_RELEASE_IND, PROCESS_RLU), (Bytes{0x40, 0xFF, 0xFF, 0xFF}));
  mac01_06SendRalUpTbfAbortInd(2);
  EXPECT_EQ(Sent(RAL_UP_TBF_ABORT_IND, PROCESS_RLU).at(0), 2);  // only the cause is written
  // 300 is 0x012C and goes out high byte first, followed by two fill bytes.
  mac01_09SendRalUpTestModeInd(300);
  EXPECT_EQ(Sent(RAL_UP_TEST_MODE_IND, PROCESS_RLU), (Bytes{0x01, 0x2C, 0xFF, 0xFF}));
  mac02_01SendRalDwTbfChannelRequestInd(1, 0, 9, 1, 0);
  EXPECT_EQ(Sent(RAL_DW_TBF_CHANNEL_REQUEST_IND, PROCESS_RLD), (Bytes{0x01, 0x00, 0x09, 0x01, 0x00, 0x00, 0xFF, 0xFF}));
  // The last argument takes four bytes, so 0xC1234567 fills the body to eight and leaves no fill.
  mac02_02SendRalDwTbfEstablishInd(3, 7, 0, 1, 0xC1234567);
  EXPECT_EQ(Sent(RAL_DW_TBF_ESTABLISH_IND, PROCESS_RLD), (Bytes{0x03, 0x07, 0x00, 0x01, 0xC1, 0x23, 0x45, 0x67}));
  mac02_03SendRalDwTbfModifyInd(9, 1);
  EXPECT_EQ(Sent(RAL_DW_TBF_MODIFY_IND, PROCESS_RLD), (Bytes{0x09, 0x01, 0xFF, 0xFF}));
  mac02_06SendRalDwUpdateConfigInd();
  EXPECT_EQ(Sent(RAL_DW_UPDATE_CONFIG_IND, PROCESS_RLD), (Bytes{0x03, 0xFF, 0xFF, 0xFF}));
  mac02_08SendRalDwTestModeInd(2, 0x60, 1, 3);
  EXPECT_EQ(Sent(RAL_DW_TEST_MODE_IND, PROCESS_RLD), (Bytes{0x02, 0x60, 0x01, 0x03}));
  mac05_10SendEmptyMsg(RAL_DW_TBF_ABORT_IND, PROCESS_RLD);
  EXPECT_EQ(Sent(RAL_DW_TBF_ABORT_IND, PROCESS_RLD), Bytes{});
}

// The filter type in byte 1 decides which arguments reach the 16-byte body. Type 1 writes the
// request reference to bytes 4 to 7 and the last argument to byte 12, type 2 writes 0xABCD to
// bytes 2 and 3, type 3 uses bytes 8 and 9, type 4 bytes 10 and 11, and type 5 both of these
// pairs. A null reference leaves bytes 4 to 7 at the fill value.
TEST_F(MacPrim, FilterTypesCarryOnlyTheirFields) {
  const t_mac_PacketReqRef ref = {{0x12, 0x34}, {0x05, 0x67}};
  const u8 F = 0xFF;
  struct Case {
    // Only type 6 passes the paging argument on, as 1 or 0. Types 0 to 5 are given 9 and must
    // still send 2 in byte 0.
    u8 type, paging;
    const t_mac_PacketReqRef* ref;
    Bytes want;
  } cases[] = {
      {0, 9, &ref, {2, 0, F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
      {1, 9, &ref, {2, 1, F, F, 0x12, 0x34, 0x05, 0x67, F, F, F, F, 1, F, F, F}},
      {1, 9, nullptr, {2, 1, F, F, F, F, F, F, F, F, F, F, 1, F, F, F}},
      {2, 9, &ref, {2, 2, 0xAB, 0xCD, F, F, F, F, F, F, F, F, F, F, F, F}},
      {3, 9, &ref, {2, 3, F, F, F, F, F, F, 3, 0x80, F, F, F, F, F, F}},
      {4, 9, &ref, {2, 4, F, F, F, F, F, F, F, F, 4, 0x40, F, F, F, F}},
      {5, 9, &ref, {2, 5, F, F, F, F, F, F, 3, 0x80, 4, 0x40, F, F, F, F}},
      {6, 1, &ref, {1, 6, F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
      {6, 0, &ref, {0, 6, F, F, F, F, F, F, F, F, F, F, F, F, F, F}},
  };
  for (const Case& c : cases) {
    // Apart from the type, paging value and reference, the arguments are the same in each case, so
    // one written for the wrong type replaces an expected 0xFF.
    mac02_07SendRalRefToFilterInd(c.paging, c.type, 0xABCD, c.ref, 3, 0x80, 4, 0x40, 1);
    EXPECT_EQ(Sent(RAL_REF_TO_FILTER_IND, PROCESS_RLD), c.want) << "type " << int(c.type);
  }
}

TEST_F(MacPrim, RejectsGoToTheirProcessOrAreRefused) {
  mac05_00SendReject(RAL_UP_TBF_ESTABLISH_REJ, 19);
  EXPECT_EQ(Sent(RAL_UP_TBF_ESTABLISH_REJ, PROCESS_RLU).at(0), 19);
  mac05_00SendReject(RAM_SEND_CTRL_BLOCK_REJ, 18);
  EXPECT_EQ(Sent(RAM_SEND_CTRL_BLOCK_REJ, PROCESS_RR).at(0), 18);
  mac_SetFlag(macflag::MSRequestedModification, 1);
  mac05_00SendReject(RAL_UP_TBF_MODIFY_REJ, 48);
  EXPECT_EQ(Sent(RAL_UP_TBF_MODIFY_REJ, PROCESS_RLU).at(0), 48);
  // Sending the modification reject also ends the request. If the flag stayed set, a later modify
  // message under fixed allocation would carry type 0, as the modify test shows.
  EXPECT_EQ(mac_Flag(macflag::MSRequestedModification), 0u);
  // An operation that is not a reject must send nothing and leave a blocking report.
  mac05_00SendReject(RAL_UP_TBF_RELEASE_IND, 1);
  Run();
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(HasGd(MAC_GD_REJECT, DIN_GD_BLOCKING));
}

// A body as RLC fills it, read through the record MAC reads it with.
template <typename T>
const T* Read(const Bytes& body, std::vector<u8>& store) {
  store.assign(sizeof(t_MsgHeader), 0);
  store.insert(store.end(), body.begin(), body.end());
  // The length counts the header as well as the body, and mac_Body compares it with the record.
  // The pointer returned refers to bytes inside store, so it is good only until the next Read with
  // the same vector.
  reinterpret_cast<t_MsgHeader*>(store.data())->v_Length = static_cast<u16>(store.size());
  return mac_Body<T>(reinterpret_cast<const t_MsgHeader*>(store.data()));
}

TEST(MacBodies, ReceivedBodiesAreReadAtTheirOffsets) {
  std::vector<u8> s;
  const auto* e = Read<t_mac_RalUpTbfEstablishReq>(
      {0x03, 0x01, 0x02, 0x09, 0xC0, 0x00, 0x12, 0x34, 0x05, 0xDC, 0x01, 0x00}, s);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->v_EstabCause, 3);
  EXPECT_EQ(e->v_RlcMode, 1);
  EXPECT_EQ(e->v_RadioPrio, 2);
  EXPECT_EQ(e->v_PeakThroughput, 9);
  EXPECT_EQ(rtk_GetBe32(e->v_Tlli), 0xC0001234u);
  // Octets 0x05 and 0xDC give 5 * 256 + 220 = 1500.
  EXPECT_EQ(rtk_GetBe16(e->v_NbOctetCount), 1500);
  EXPECT_EQ(e->v_LlPduType, 1);
  EXPECT_EQ(e->v_ReestabReq, 0);

  const auto* m = Read<t_mac_RalUpTbfModifyReq>({0xC0, 0, 0x12, 0x34, 1, 4, 0x01, 0x00, 0, 1, 0xFF, 0xFF}, s);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(rtk_GetBe32(m->v_Tlli), 0xC0001234u);
  EXPECT_EQ(rtk_GetBe16(m->v_NbOctetCount), 256);
  EXPECT_EQ(m->v_RepeatIndicator, 1);

  // The indexes below count from the start of the body. The offset 13 noted for index 5 counts the
  // 8 header bytes too.
  Bytes a(48, 0);
  a[0] = 0xA5, a[1] = 0x5A;  // frame 42330
  a[2] = 3, a[3] = 1;
  a[5] = 0x11;                // s_UplinkFixedAllocForL1.v_BBP at 13
  a[24] = 0x70, a[25] = 0x0A;  // timeslots, alpha
  a[26] = 0x01, a[27] = 0x02;  // starting time
  a[28] = 0x3F;                // timing advance
  // One gamma byte for each of the eight timeslots, so timeslot 7 is at 36 + 7 = 43.
  a[36] = 0x1F, a[43] = 0x07;  // gamma of timeslots 0 and 7
  a[44] = 0;
  const auto* k = Read<t_mac_RalUpUplinkAckNackReq>(a, s);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(rtk_GetBe16(k->v_FrameNumber), 0xA55A);
  EXPECT_EQ(k->v_UplinkAckNackInfo, 3);
  EXPECT_EQ(k->v_TsOverride, 1);
  EXPECT_EQ(k->s_UplinkFixedAllocForL1.v_BBP, 0x11);
  EXPECT_EQ(k->v_TimeslotAllocUp, 0x70);
  EXPECT_EQ(k->v_Alpha, 0x0A);
  EXPECT_EQ(rtk_GetBe16(k->v_StartingTime), 0x0102);
  EXPECT_EQ(k->s_TA.v_TimingAdvValue, 0x3F);
  EXPECT_EQ(k->a_Gamma[0], 0x1F);
  EXPECT_EQ(k->a_Gamma[7], 0x07);
  EXPECT_EQ(k->v_UpAckNackPurpose, 0);

  const auto* p = Read<t_mac_RalDwStartCtrlAckReq>({0xA5, 0x5A, 0x01, 0x71}, s);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(rtk_GetBe32(p->v_PollingExecTime), 0xA55A0171u);
  // A message shorter than its record is not read.
  EXPECT_EQ(Read<t_mac_RalUpUplinkAckNackReq>(Bytes(47, 0), s), nullptr);
  EXPECT_EQ(Read<t_mac_RalUpTbfEstablishReq>(Bytes(11, 0), s), nullptr);
}

// These offsets include the 8-byte message header. Sender and receiver use the same records, so
// moving a field changes what both sides read.
TEST(MacBodies, PeerBodiesHoldTheMessageAtItsOffset) {
  EXPECT_EQ(offsetof(t_mac_RalPeerUpAssignReq, v_FrameNumber), 8u);
  EXPECT_EQ(offsetof(t_mac_RalPeerUpAssignReq, a_CtrlContents), 10u);
  EXPECT_EQ(offsetof(t_mac_RalPeerUpAssignReq, v_PollingExecTime), 52u);
  EXPECT_EQ(offsetof(t_mac_RalPeerUpAssignReq, v_CtrlContentsLength), 56u);
  EXPECT_EQ(offsetof(t_mac_RalPeerDwAssignReq, v_PollingExecTime), 52u);
  EXPECT_EQ(offsetof(t_mac_RalPeerAccessRejectReq, a_CtrlContents), 8u);
  EXPECT_EQ(offsetof(t_mac_RalPeerPdchReleaseReq, a_CtrlContents), 9u);
  EXPECT_EQ(offsetof(t_mac_RalPeerShortReq, a_CtrlContents), 8u);

  // A polled Packet Uplink Assignment as the RLC downlink builds it.
  t_mac_RalPeerUpAssignReq r;
  // The 0xEE fill shows which bytes really get written. The zeros expected behind the four message
  // bytes, up to byte 51, must come from the copy.
  std::memset(&r, 0xEE, sizeof r);
  const u8 msg[] = {0x24, 0x40, 0x01, 0x02};
  rtk_PutBe16(r.v_FrameNumber, 1234);
  r.v_CtrlContentsLength = mac_CopyPeerMessage(r.a_CtrlContents, msg, sizeof msg);
  // The frame number is in the upper 16 bits: 1238 is 0x04D6 and 625 is 0x0271, giving bytes 04 D6
  // 02 71 at offset 52.
  rtk_PutBe32(r.v_PollingExecTime, 1238u << 16 | 625u);
  const u8* b = reinterpret_cast<const u8*>(&r);
  EXPECT_EQ(Bytes(b + 8, b + 16), (Bytes{0x04, 0xD2, 0x24, 0x40, 0x01, 0x02, 0x00, 0x00}));
  EXPECT_EQ(Bytes(b + 51, b + 57), (Bytes{0x00, 0x04, 0xD6, 0x02, 0x71, 0x04}));
}

TEST(MacBodies, ACopiedMessageNeverPassesItsField) {
  // Two bytes longer than the field under test, so an overrun lands in memory the test owns and
  // can check.
  u8 field[MAC_PEER_SHORT + 2];
  std::memset(field, 0xEE, sizeof field);
  // Viewed as an array of exactly MAC_PEER_SHORT bytes, because the copy takes its limit from the
  // type of its destination.
  auto& inner = *reinterpret_cast<u8(*)[MAC_PEER_SHORT]>(field);
  Bytes big(60);
  // Each byte holds its index plus one, so the last byte that fits has the value MAC_PEER_SHORT.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<u8>(i + 1);
  EXPECT_EQ(mac_CopyPeerMessage(inner, big.data(), big.size()), MAC_PEER_SHORT);
  EXPECT_EQ(field[MAC_PEER_SHORT - 1], MAC_PEER_SHORT);
  EXPECT_EQ(field[MAC_PEER_SHORT], 0xEE);  // the byte past the field is untouched
  // A shorter message must also clear what the longer one left behind it: bytes 3 and 4 held 4 and
  // 5 and now read 0.
  EXPECT_EQ(mac_CopyPeerMessage(inner, big.data(), 3), 3);
  EXPECT_EQ(Bytes(field, field + 5), (Bytes{1, 2, 3, 0, 0}));
  // A null source counts as an empty message whatever length is given: the result is 0 and the
  // field is zeroed.
  EXPECT_EQ(mac_CopyPeerMessage(inner, nullptr, 10), 0);
  EXPECT_EQ(field[0], 0);
}

}  // namespace
