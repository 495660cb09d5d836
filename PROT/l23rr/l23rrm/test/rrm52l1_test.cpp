// RR's layer-1 requests, field by field, and its readers of layer-1
// results.
#include <cstring>

#include "hfda.h"
#include "hkbd.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Fixture for the tests below. A test fills RR's global state, calls one builder and reads the
// resulting message back with Request, or it queues a layer-1 result with Received and calls the
// reader that interprets it. The state is global, so a test that runs several cases must itself
// clear messages, cells and the campaign counter between them.
class L1 : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08;
    // Optional features start switched off. ChannelConfiguration sets bit 25 of the word at 12 for
    // half rate, and CipheringAndTestLoops sets bit 20 of the word at 16 for AMR.
    rtk_PutBe32(s_hee_SetupParam + 12, 0);
    rtk_PutBe32(s_hee_SetupParam + 16, 0);
  }
  // The body of the last request to layer 1 with this operation type.
  Bytes Request(t_OperationType op) {
    Run();
    // Searched from the newest message back, because earlier requests of the same type stay in the
    // list. If a builder sends nothing, an older body is returned, so a test expecting silence
    // must clear the list or look for itself.
    for (auto it = got.rbegin(); it != got.rend(); ++it)
      if (it->op == op && it->to == PROCESS_L1A) return it->body;
    // A function that returns a value cannot use a fatal assertion. The failure is recorded and
    // the empty body goes back to the caller.
    ADD_FAILURE() << "no request " << op;
    return {};
  }
  // Makes a new cell the camped one and sets the values from which the paging place is computed.
  // The identity keeps its coded form, eight octets for both constants below.
  static void Camp(u16 arfcn, u8 bs_ag, u8 ccch_conf, u8 pa_mfrms, const Bytes& imsi) {
    p_rrm_CampedCellPtr = AddCell(arfcn);
    v_rrm_BsAgBlksRes = bs_ag;
    v_rrm_CcchConf = ccch_conf;
    v_rrm_BaPaMfrms = pa_mfrms;
    v_rrm_MsIdentity.imsi_length = static_cast<u8>(imsi.size());
    std::memcpy(v_rrm_MsIdentity.imsi, imsi.data(), imsi.size());
  }
};

// IMSI 001010000000001 and one ending in 789, as mobile identities.
const Bytes kKitImsi = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
const Bytes k789Imsi = {0x29, 0x26, 0x00, 0x00, 0x00, 0x00, 0x70, 0x98};

// N is the paging blocks per multiframe times pa_mfrms + 2. In the first row (9 - 3) * 2 = 12, and
// W1 = 9 gives multiframe 9 / 6 = 1 and block 9 mod 6 = 3. In the last row N is 9 * 3 = 27, so 33
// falls in group 1 with 6 left over, which is multiframe 0, block 6.
TEST_F(L1, IdleRequestPagesTheHandsetsGroup) {
  struct Row {
    u8 bs_ag, ccch_conf, pa_mfrms;
    Bytes imsi;
    u8 n, multi, block, group;
  };
  const Row rows[] = {
      {3, 0, 0, k789Imsi, 12, 1, 3, 0},   // W1 = 789 mod 12 = 9
      // The kit's cell: combined CCCH, one block for access grants, four
      // multiframes; paging block 1 of multiframe 0 lies at FN mod 51 = 16,
      // where the live network pages this IMSI.
      {1, 1, 3, kKitImsi, 10, 0, 1, 0},
      {0, 2, 1, k789Imsi, 27, 0, 6, 1},  // two CCCHs: 789 mod 54 = 33
  };
  for (const Row& r : rows) {
    got.clear();
    ClearCells();
    Camp(20, r.bs_ag, r.ccch_conf, r.pa_mfrms, r.imsi);
    EXPECT_EQ(rrm52_37GetNbOfPageBlocks(), r.n);
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
    // The CCCH configuration sits in the top three bits above the paging group, so two CCCHs and
    // group 1 give 2 << 5 | 1 = 0x41.
    EXPECT_EQ(Request(PH_IDLE_REQ),
              Cat({Ph16(20), {r.multi, r.block, r.bs_ag, static_cast<u8>(r.ccch_conf << 5 | r.group), r.pa_mfrms, 0,
                               1, 0xFF, 0xFF, 0xFF}}));
    EXPECT_EQ(v_rrm_CampedStatus, RRM_CAMPED_NORMAL);
    EXPECT_EQ(v_rrm_LastIdleCampedArfcn, 20);
    EXPECT_EQ(v_rrm_FreqBandInUse, 2);
  }
}

// A combined CCCH has three blocks, so reserving 3 or 7 would leave none or a negative number to
// page on. Counting two as reserved leaves one block in each of 3 + 2 multiframes, hence 5.
TEST_F(L1, CombinedCcchWithTooManyAccessGrantBlocksTakesTwo) {
  for (u8 bs_ag : {3, 7}) {
    din3_GdClearReports();
    ClearCells();
    Camp(20, bs_ag, 1, 3, kKitImsi);
    EXPECT_EQ(rrm52_37GetNbOfPageBlocks(), 5);
    // The low byte of the report carries the rejected value.
    EXPECT_TRUE(HasGd(0x0C342500u | bs_ag));
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);  // no division by zero
    // W1 is 1 mod 5 = 1, and with one block per multiframe that is multiframe 1.
    EXPECT_EQ(Request(PH_IDLE_REQ)[2], 1);
  }
  ClearCells();
  Camp(20, 0, 3, 0, kKitImsi);
  // CCCH configuration 3 is a reserved value and gives no number of CCCHs, so it is reported. The
  // argument 18 is N for this cell: nine blocks over two multiframes.
  rrm52_38GetTmpValueW1(18);
  EXPECT_TRUE(HasGd(0x0C342600));
}

TEST_F(L1, IdleRequestModes) {
  Camp(20, 1, 1, 3, kKitImsi);
  rrm52_11CreIdleReq(RRM_IDLE_ANY_CELL);
  // Without normal service there is no paging block to listen to: both position octets are 0xFF
  // here and 0xFE in the PLMN search below.
  EXPECT_EQ(Request(PH_IDLE_REQ), Cat({Ph16(20), {0xFF, 0xFF, 1, 0x20, 7, 0, 1, 0xFF, 0xFF, 0xFF}}));
  EXPECT_EQ(v_rrm_CampedStatus, RRM_CAMPED_ANY);
  EXPECT_EQ(v_hdkb_u8Flags & 1, 1);
  rrm52_11CreIdleReq(RRM_IDLE_PLMN_SEARCH);
  EXPECT_EQ(Request(PH_IDLE_REQ), Cat({Ph16(20), {0xFE, 0xFE, 0, 0, 0, 1, 1, 0xFF, 0xFF, 0xFF}}));
  // SI 2bis announced by the stored SI 2.
  a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] = 0x20;
  rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
  EXPECT_EQ(Request(PH_IDLE_REQ)[7], 1);  // SysReq
  // Bit 1 for SI 2bis joins the 1 seen in the requests above. SmallRequests shows the same mask
  // reaching 7 with SI 2ter.
  EXPECT_EQ(Request(PH_IDLE_REQ)[8], 3);
  EXPECT_EQ(v_rrm_SysinfoL1IsDecoding & 0x20, 0x20);
}

TEST_F(L1, MobileAllocationPutsArfcnZeroFirst) {
  u16 out[PH_MA_MAX];
  std::memset(out, 0xFF, sizeof out);
  T_mobile_alloc ma{};
  ma.rf_chan_cnt = 3;
  ma.rf_chan_no[0] = 10;
  ma.rf_chan_no[1] = 20;
  ma.rf_chan_no[2] = 0;
  rrm52_36BuildMobileAllocation(out, ma);
  // The fourth entry still holds the 0xFFFF fill, which shows that the builder writes no more than
  // the given number of channels.
  EXPECT_EQ(std::vector<u16>(out, out + 4), (std::vector<u16>{0, 10, 20, 0xFFFF}));
  ma.rf_chan_no[2] = 30;
  rrm52_36BuildMobileAllocation(out, ma);
  EXPECT_EQ(std::vector<u16>(out, out + 3), (std::vector<u16>{10, 20, 30}));
}

// DCS and PCS use the same numbers from 512 to 810. Carrier 600 is therefore asked for twice,
// plain and with the top bit set (0x8000 | 600 = 0x8258), and the two BA entries become three.
TEST_F(L1, FastCampaignMeasuresPcsTwins) {
  v_rrm_ConfigFreqBand = 0x01 | 0x04 | 0x10;  // P-GSM and PCS
  v_rrm_FastPwr = 1;
  s_rrm_SaveBaList.LastCampedArfcn = RRM_ARFCN_NONE;
  T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  ba[0] = 20;
  ba[1] = 600;
  ba[2] = RRM_ARFCN_NONE;
  rrm52_18CrePowerReq(0);
  const Bytes b = Request(PH_POWER_REQ);
  // Fatal, because the lines below index into the body.
  ASSERT_EQ(b.size(), 72u);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 10), Cat({{0, 1}, Ph16(3), Ph16(20), Ph16(600), Ph16(0x8258)}));
  EXPECT_EQ(b[10], 0xFF);
  EXPECT_EQ(v_rrm_FastPwr, 3);
  EXPECT_EQ(v_rrm_FreqBandReq.List[1], 8);
  EXPECT_EQ(v_rrm_PowerCampaignOccur, 1);
  // A campaign under way: nothing is sent.
  got.clear();
  // The campaign counter is still 1 from the first call, and that alone holds this one back.
  // Request would record a failure here, so the list is inspected directly.
  rrm52_18CrePowerReq(0);
  Run();
  EXPECT_TRUE(got.empty());
}

// With no carriers listed, the second octet selects the bands to sweep. Groups wait in
// v_rrm_FreqBandReq.List and go out one request at a time. Argument 0 gives up the present cell:
// the list is emptied and the camped status falls back.
TEST_F(L1, FullCampaignSweepsTheBandGroups) {
  v_rrm_ConfigFreqBand = 0x01 | 0x02 | 0x08 | 0x20;
  AddCell(10);
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  rrm52_18CrePowerReq(0);
  const Bytes b = Request(PH_POWER_REQ);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), (Bytes{0, 6, 0, 0}));
  EXPECT_EQ(v_rrm_FreqBandReq.List[1], 16);
  EXPECT_EQ(a_rrm_CellList[0].bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(v_rrm_CampedStatus, RRM_NOT_CAMPED);
  // The next group.
  v_rrm_FreqBandReq.index = 1;
  // The first octet repeats the argument, and the second is the list entry at the index set above.
  rrm52_42CreNextPowerReq(1);
  const Bytes next = Request(PH_POWER_REQ);
  EXPECT_EQ(Bytes(next.begin(), next.begin() + 4), (Bytes{1, 16, 0, 0}));
  // No band at all.
  v_rrm_PowerCampaignOccur = 0;
  v_rrm_ConfigFreqBand = 0x01;
  // Bit 0 alone selects no band. A request still goes out, with 1 in the band octet, and two
  // reports are left.
  rrm52_18CrePowerReq(0);
  EXPECT_EQ(Request(PH_POWER_REQ)[1], 1);
  EXPECT_TRUE(HasGd(0x0C341270));
  EXPECT_TRUE(HasGd(0x0C341201));
}

// The low two bits of the result give the channel type and the rest a code for the mode. Mode 0x0B
// on a TCH/F has code 3, so the result is 3 << 2 | 1 = 0x0D. Without half-rate support a TCH/H
// yields the same value as a TCH/F.
TEST_F(L1, ChannelConfiguration) {
  struct Row {
    u8 type, mode, mapconf;
  };
  const Row rows[] = {{1, 0x00, 0x01}, {1, 0x01, 0x05}, {1, 0x13, 0x09}, {1, 0x0B, 0x0D}, {1, 0x03, 0x11},
                      {1, 0x21, 0x25}, {1, 0x41, 0x45}, {2, 0x01, 0x05}, {3, 0x00, 0x02}, {4, 0x00, 0x00}};
  for (const Row& r : rows) {
    s_rrm_Assign.channel_description.channel_type = r.type;
    s_rrm_Assign.channel_mode = r.mode;
    EXPECT_EQ(rrm52_35BuildMapConf(), r.mapconf) << int(r.type) << " " << int(r.mode);
  }
  // Half rate supported: a TCH/H is marked.
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 25);
  s_rrm_Assign.channel_description.channel_type = 2;
  s_rrm_Assign.channel_mode = 0x01;
  EXPECT_EQ(rrm52_35BuildMapConf(), 0x07);
  // Covers the table above too: none of its modes may raise a report.
  EXPECT_EQ(GdCount(), 0u);
  s_rrm_Assign.channel_mode = 0x42;
  // An unknown mode is reported and falls back to code 1, that of mode 0x01.
  EXPECT_EQ(rrm52_35BuildMapConf() >> 2, 1);
  EXPECT_TRUE(HasGd(0x0C342300));
}

// The fields after the flag are T1', T3 and T2. The result is 51 * ((T3 - T2) mod 26) + T3 + 1326
// * T1', and the first case reaches the highest value, 42431.
TEST_F(L1, StartingTime) {
  T_starting_time t{1, 31, 50, 25};
  EXPECT_EQ(rrm52_StartTime(t), (51 * 25 + 50 + 1326 * 31) % 42432);
  // 2 - 25 is negative and must be brought back into range by adding 26, giving 3 and a start at
  // 41261.
  t = {1, 31, 2, 25};  // T3 below T2
  const u16 v = rrm52_StartTime(t);
  EXPECT_LT(v, 42432);
  EXPECT_EQ(v, (51 * 3 + 2 + 1326 * 31) % 42432);
  t.start_time_present = 0;
  // No starting time can reach 0xFFFF, as they all lie below 42432, so it is free to mean none.
  EXPECT_EQ(rrm52_StartTime(t), 0xFFFF);
}

TEST_F(L1, AccessRequestSendsTheCauseOfTheChannelRequest) {
  Camp(20, 1, 1, 3, kKitImsi);
  p_rrm_CampedCellPtr->ms_txpwr_max_cch = 0xE5;
  v_rrm_MaxRetrans = 2;
  v_rrm_TxInteger = 9;
  s_rrm_Access = {0x11, 4, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
  rrm_SetFlag(RRM_CIPH_CMD_RECEIVED);
  rrm52_09CreFullCcchReq();
  // The upper bits of 0xE5 are dropped to leave power level 5. The third octet packs the
  // retransmissions above the TX integer: 2 << 6 | 9 << 2 = 0xA4.
  EXPECT_EQ(Request(PH_FULL_CCCH_REQ), (Bytes{0x20, 5, 0x80 | 0x24, 0x10, 4, 1, 0xFF, 0xFF}));
  EXPECT_EQ(s_rrm_Access.ra_retrans_counter, 0);
  // References of bursts from an earlier attempt are wiped, so an assignment cannot be matched
  // against them.
  EXPECT_EQ(s_rrm_Access.request_reference[2][0], 0);
  EXPECT_FALSE(rrm_Flag(RRM_CIPH_CMD_RECEIVED));
  s_rrm_Access.establish_reason = 0x7F;  // listen only
  rrm52_09CreFullCcchReq();
  EXPECT_EQ(Request(PH_FULL_CCCH_REQ), (Bytes{0x20, 5, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF}));
}

TEST_F(L1, DedicatedRequestForAnImmediateAssignment) {
  Camp(20, 1, 1, 3, kKitImsi);
  T_assign_data& a = s_rrm_Assign;
  // In order: hopping flag, ARFCN, MAIO, HSN, channel type, subchannel, timeslot and training
  // sequence.
  a.channel_description = {0, 20, 0, 0, 3, 2, 0, 5};
  a.channel_mode = 0;
  a.timing_advance = 7;
  a.sync_ind = 4;
  a.ciph_mode = RRM_CIPH_NONE;
  a.ciph_algo = 0;
  a.before_channel_present = 0;
  a.starting_time.start_time_present = 0;
  // The low five bits of this SI 3 octet are the maximum power level on the control channel: 0x65
  // gives the TxPower of 5 expected below.
  a_rrm_CampedSysinfo[RRM_SLOT_SI3][14] = 0x65;
  v_rrm_RadioLinkTimeOut = 0x0F;
  v_rrm_PowerControl = 1;
  v_rrm_EncryptKeyLength = 0;
  s_rrm_IdleBaCells.v_Header = RRM_BA_VALIDITY | RRM_BA_IND;
  s_rrm_IdleBaCells.rf_nei_cell_channels[0] = 30;
  s_rrm_IdleBaCells.rf_nei_cell_channels[1] = RRM_ARFCN_NONE;
  rrm52_08CreDedicatedReq(0);
  const Bytes b = Request(PH_DEDICATED_REQ);
  ASSERT_EQ(b.size(), 300u);
  // Without hopping the allocation is the single carrier followed by the end mark.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 4), Cat({Ph16(20), {0xFF, 0xFF}}));  // Ma
  EXPECT_EQ(b[128], 0xFF);                                                   // MaBefore untouched
  // The two allocations before this point hold 64 carriers of two octets each, hence 128 and 256.
  const Bytes tail(b.begin() + 256, b.begin() + 296);
  EXPECT_EQ(tail, Cat({Ph16(20),          // Arfcn
                       {0xFF, 0xFF,     // StartTime: none
                         0, 0, 0, 0, 0, 0, 0, 0,  // CiphKey: none, zero-padded
                         0,              // TimeSlot
                         0x02,           // MapConf: SDCCH/4
                         2,              // Scn
                         0x44,           // ActMode: power control, sync 4
                         7, 5, 0, 0x0F, 5, 0xFF,  // TimAdv TxPower HandoRef Rlt Tsc RealTimeDiff
                         0, 0,           // CiphMode CiphAlgo
                         0, 0, 2, 1,     // Maio Hsn FreqBand NbFreq
                         0xFF, 0xFF, 0xFF, 0xFF,  // before the starting time: none
                         0,              // GPRS_Access
                         0xFF,           // pad
                         0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}));  // AMRConf
  EXPECT_EQ(v_rrm_CampedStatus, RRM_DEDICATED_MODE);
  EXPECT_EQ(v_rrm_LastCampedArfcn, 20);
  EXPECT_EQ(s_rrm_DedicatedBaCells.rf_nei_cell_channels[0], 30);
  EXPECT_EQ(s_rrm_DedicatedBaCells.rf_nei_cell_channels[1], RRM_ARFCN_NONE);
  // The idle neighbour list is taken over for dedicated mode with its BA indicator, but not yet
  // marked valid.
  EXPECT_EQ(s_rrm_DedicatedBaCells.v_Header & (RRM_BA_VALIDITY | RRM_BA_IND), RRM_BA_IND);
}

TEST_F(L1, DedicatedRequestForAHandoverOnAHoppingChannel) {
  Camp(20, 1, 1, 3, kKitImsi);
  T_assign_data& a = s_rrm_Assign;
  a.channel_description = {1, 0, 3, 12, 1, 0, 2, 4};
  a.channel_mode = 0x01;
  a.ma.rf_chan_cnt = 3;
  a.ma.rf_chan_no[0] = 10;
  a.ma.rf_chan_no[1] = 20;
  a.ma.rf_chan_no[2] = 0;
  a.ma.frequency_band = 2;
  a.ho_access = 0x33;
  a.sync_ind = 3;
  a.atc = 0;
  a.nci = 1;
  a.time_difference = -5;
  a.timing_advance = 9;
  a.txpwr = 4;
  a.ciph_mode = RRM_CIPH_START;
  a.ciph_algo = 1;
  const u8 kc[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(a_rrm_EncryptKey, kc, 8);
  v_rrm_EncryptKeyLength = 8;
  v_rrm_HandoverArfcn = 600;
  v_rrm_RadioLinkTimeOut = 0x03;
  rrm52_08CreDedicatedReq(2);
  const Bytes b = Request(PH_DEDICATED_REQ);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 6), Cat({Ph16(0), Ph16(10), Ph16(20)}));
  // The carrier here is the handover cell's, neither the camped 20 nor one of the hopping
  // carriers.
  EXPECT_EQ(Ph16At(&b[offsetof(Ph_DedicatedReq_t, Arfcn)]), 600);
  EXPECT_EQ(Bytes(b.begin() + 260, b.begin() + 268), Bytes(kc, kc + 8));
  EXPECT_EQ(b[271], 0x28 | 3);  // ActMode: ATC clear, NCI set, sync 3
  // With sync 3 the time difference of -5 goes out instead, and the timing advance of 9 is
  // withheld.
  EXPECT_EQ(b[272], 0xFF);      // TimAdv: not with sync 3
  EXPECT_EQ(b[274], 0x33);      // HandoRef
  EXPECT_EQ(static_cast<s8>(b[277]), -5);
  EXPECT_EQ(Bytes(b.begin() + 278, b.begin() + 284), (Bytes{1, 1, 3, 12, 2, 3}));
  // Bit 7 marks a timeout still to be passed on. SmallRequests shows it being used up: 0x85 sends
  // 5 once, then 0xFF.
  EXPECT_EQ(v_rrm_RadioLinkTimeOut, 0x83);
}

TEST_F(L1, FrequencyRedefinitionOnlyForItsCause) {
  Camp(20, 1, 1, 3, kKitImsi);
  // The message's starting time (at the offset its octet 7 names): T1' 0,
  // T3 10, T2 5.
  Bytes m(12, 0);
  m[7] = 8;
  m[8] = 0x01;
  m[9] = 0x45;
  Received(0x0131, m, PROCESS_L2M);
  // Any starting time in the message is ignored unless the cause is 10. Of is used for the check
  // since Request would record a failure when nothing was sent.
  v_rrm_RrCause = 0;
  EXPECT_FALSE(rrm52_14CreModeAllocReq(1));
  Run();
  EXPECT_TRUE(Of(PH_MOD_ALLOC_REQ).empty());
  v_rrm_RrCause = 10;
  EXPECT_TRUE(rrm52_14CreModeAllocReq(1));
  const Bytes b = Request(PH_MOD_ALLOC_REQ);
  EXPECT_EQ(b.size(), 136u);
  // Octets 0x01 0x45 split into T1' = 0, T3 = 1 << 3 | 2 = 10 and T2 = 5, so the start is at 265.
  EXPECT_EQ(Ph16At(&b[offsetof(Ph_ModAllocReq_t, StartTime)]), (51 * 5 + 10) % 42432);
  EXPECT_EQ(b[131], 0xFF);  // Maio: starting time only
  EXPECT_EQ(b[130], 0xFF);
}

TEST_F(L1, CipheringAndTestLoops) {
  const u8 kc[8] = {8, 7, 6, 5, 4, 3, 2, 1};
  std::memcpy(a_rrm_EncryptKeySimStored, kc, 8);
  // Bit 0 of the last octet starts ciphering and the next three bits name the algorithm: 0x05
  // gives start 1 and algorithm 2.
  Received(0x0131, {0, 3, 0x06, 0x35, 0x05}, PROCESS_L2M);  // start, A5/3
  rrm52_06CreCipheringReq();
  EXPECT_EQ(Request(PH_CIPHERING_REQ), (Bytes{1, 2, 8, 7, 6, 5, 4, 3, 2, 1, 0xFF, 0xFF}));
  EXPECT_TRUE(rrm_Flag(RRM_CIPH_CMD_RECEIVED));
  Received(0x0131, {0, 3, 0x06, 0x35, 0x00}, PROCESS_L2M);
  rrm52_06CreCipheringReq();
  EXPECT_EQ(Request(PH_CIPHERING_REQ)[2], 0xFF);  // no key when not ciphering

  struct Row {
    u8 type, octet, amr, mode;
  };
  // Bit 0x10 of the octet matters only with AMR: without it 0x12 gives mode 5 just as 0x02 does,
  // while with it 0x10 gives 8. Combinations that are not supported give 0xFF.
  const Row rows[] = {{0x00, 0x04, 0, 6}, {0x00, 0x02, 0, 5}, {0x00, 0x00, 0, 4}, {0x00, 0x12, 0, 5},
                      {0x00, 0x10, 1, 8}, {0x00, 0x18, 1, 9}, {0x06, 0x00, 0, 0}, {0x14, 0x04, 0, 3},
                      {0x14, 0x03, 0, 0xFF}, {0x33, 0x00, 0, 0xFF}};
  for (const Row& r : rows) {
    // Written for each row, so that the AMR setting of one row does not carry over into the next.
    rtk_PutBe32(s_hee_SetupParam + 16, r.amr ? 1u << 20 : 0);
    Received(0x0131, {0, 3, 0x0F, r.type, r.octet}, PROCESS_L2M);
    rrm52_21CreTestModeReq();
    EXPECT_EQ(Request(PH_TEST_MODE_REQ)[0], r.mode) << int(r.type) << " " << int(r.octet);
    EXPECT_EQ(v_rrm_LastTestModeReq, r.type);
  }
}

TEST_F(L1, SmallRequests) {
  v_rrm_PowerControl = 1;
  v_rrm_RadioLinkTimeOut = 0x85;
  rrm52_15CreModeSysinfoReq();
  EXPECT_EQ(Request(PH_MOD_SYSINFO_REQ), (Bytes{0x44, 5, 0xFF, 0xFF}));
  rrm52_15CreModeSysinfoReq();
  EXPECT_EQ(Request(PH_MOD_SYSINFO_REQ)[1], 0xFF);
  Received(0x0131, {0, 3, 0x06, 0x2D, 0xC9}, PROCESS_L2M);
  rrm52_10CreHandoverEndReq();
  EXPECT_EQ(Request(PH_HO_END_REQ)[0], 0x09);
  for (auto [build, op] : {std::pair<void (*)(), t_OperationType>{rrm52_19CreReestabReq, PH_REESTAB_REQ},
                           {rrm52_20CreStopRachReq, PH_STOP_RACH_REQ}, {rrm52_12CreInitReq, PH_INIT_REQ}}) {
    build();
    // A request that was never sent would also come back empty, but Request has then already
    // recorded a failure.
    EXPECT_TRUE(Request(op).empty());
  }
  rrm52_31CreSysDecodeReq();
  EXPECT_EQ(Request(PH_SYS_DECODE_REQ), (Bytes{1, 0xFF, 0xFF, 0xFF}));
  a_rrm_CampedSysinfo[RRM_SLOT_SI2][3] = 0x20;  // SI 2bis announced
  p_rrm_CampedCellPtr = AddCell(20);
  p_rrm_CampedCellPtr->si2terind = 1;           // SI 2ter too, multiband
  rrm52_31CreSysDecodeReq();
  EXPECT_EQ(Request(PH_SYS_DECODE_REQ)[0], 7);
  rrm52_07CreConnectReq(0x0101);
  // This message goes to the address passed in, not to layer 1, so Request would not find it.
  Run();
  EXPECT_EQ(Last().op, DL_CONNECT_REQ);
  EXPECT_EQ(Last().to, 0x0101);
  EXPECT_EQ(v_rrm_ReduceDelayCounter, 10);
  // A test SIM forgets the power levels.
  std::memset(&a_rrm_PowerLevelList, 0x80, sizeof a_rrm_PowerLevelList);
  v_rrm_SimAdOpMode = 0x80;
  rrm52_12CreInitReq();
  // Index 298 is the last of the 299 PCS carriers. The 0x80 fill ensures that a zero here comes
  // from the reset.
  EXPECT_EQ(a_rrm_PowerLevelList.rxlev_GSM1900[298], 0);
}

TEST_F(L1, BcchReadingRequest) {
  T_cell_info* a = AddCell(10);
  T_cell_info* b = AddCell(20);
  a->bsic = b->bsic = 0x05;
  rrm_SetCtxStatus(b, RRM_CTX_NEAR);
  b->rxlev_access_min |= RRM_RXLEV_PLMN_SEARCH;
  p_rrm_SearchedCellPtr = a;
  p_rrm_ActLevPtr = b;
  a_rrm_CampedSysinfo[RRM_SLOT_SI3][5] = 0x32;
  // Argument 0 reads the searched cell and 4 the cell at p_rrm_ActLevPtr. The first also drops
  // what was known of the other cell, its BSIC and context, and the stored area identity.
  rrm52_13CreIsBcchReq(0);
  EXPECT_EQ(Request(PH_IS_BCCH_REQ), Cat({Ph16(10), {0xFF, 0xFF}}));
  EXPECT_EQ(v_rrm_LastReqArfcn, 10);
  EXPECT_EQ(a->rxlev_access_min & RRM_RXLEV_BCCH_REQUESTED, RRM_RXLEV_BCCH_REQUESTED);
  EXPECT_EQ(b->bsic, 0xFF);
  EXPECT_EQ(rrm_CtxStatus(b), RRM_CTX_NONE);
  EXPECT_EQ(a_rrm_CampedSysinfo[RRM_SLOT_SI3][5], 0);
  rrm52_13CreIsBcchReq(4);
  EXPECT_EQ(Ph16At(Request(PH_IS_BCCH_REQ).data()), 20);
  // Comparing both top bits demands that no other mark is left beside the requested one.
  EXPECT_EQ(b->rxlev_access_min & 0xC0, RRM_RXLEV_BCCH_REQUESTED);
  EXPECT_EQ(p_rrm_SearchedCellPtr, nullptr);
  rrm52_13CreIsBcchReq(9);
  EXPECT_TRUE(HasGd(0x0C340D00));
}

// Frame 9796 has T1' = 7, T3 = 4 and T2 = 20, packed as 7 << 3 = 0x38 and 4 << 5 | 20 = 0x94.
// Three references are kept, so counter 4 lands in row 4 mod 3 = 1.
TEST_F(L1, RandomAccessBurstReference) {
  s_rrm_Access.ra_retrans_counter = 4;
  Received(PH_ALOHA_IND, Cat({Ph32(9796), {0xA5, 0, 0, 0}}));
  rrm52_29StoreRandomAccessData();
  EXPECT_EQ(Bytes(s_rrm_Access.request_reference[1], s_rrm_Access.request_reference[1] + 3),
            (Bytes{0xA5, 0x38, 0x94}));
}

TEST_F(L1, CcchBlocksMustBeWellFormed) {
  struct Row {
    u8 pd, type, length, id_len;
    bool ok;
  };
  // Each type has its own minimum length. For type 0x21 it depends on the identity: four octets up
  // to and including its length, plus 5, make 9. Types that do not belong on the CCCH fail
  // whatever their length.
  const Row rows[] = {
      {0x06, 0x21, 9, 5, true},   {0x06, 0x21, 8, 5, false}, {0x06, 0x22, 11, 0, true},
      {0x06, 0x22, 10, 0, false}, {0x06, 0x3F, 11, 0, true}, {0x06, 0x24, 19, 0, true},
      {0x06, 0x24, 18, 0, false}, {0x06, 0x3A, 19, 0, true}, {0x06, 0x39, 18, 0, true},
      {0x06, 0x39, 17, 0, false}, {0x06, 0x1B, 22, 0, false}, {0x16, 0x21, 9, 5, false},
      {0x06, 0x21, 23, 5, false},  // longer than the block
  };
  for (const Row& r : rows) {
    Bytes body(28, 0x2B);
    body[0] = 1;
    // The pseudo length stands in the upper six bits over the fixed 01, so 9 becomes 0x25.
    body[2] = static_cast<u8>(r.length << 2 | 1);
    body[3] = r.pd;
    body[4] = r.type;
    body[6] = r.id_len;
    Received(PH_CCCH_IND, body);
    EXPECT_EQ(rrm52_05CcchMsgCorrect(), r.ok) << std::hex << int(r.pd) << " " << int(r.type) << " " << int(r.length);
  }
  // A short indication is not read.
  Received(PH_CCCH_IND, {1, 0, 0x25, 0x06, 0x21});
  // The octets present look like a good header of length 9, so the size of the indication must be
  // checked first.
  EXPECT_FALSE(rrm52_05CcchMsgCorrect());
}

TEST_F(L1, DedicatedConfirmationAndOtherResults) {
  struct Row {
    u8 crt;
    bool ok;
    u8 cause;
  };
  for (const Row& r : {Row{0, true, 0}, Row{1, false, 8}, Row{3, false, 8}, Row{4, false, 3}, Row{0xFF, false, 3}}) {
    // Reset each time, so that a cause left by the previous row cannot satisfy the check.
    v_rrm_RrCause = 0;
    Received(PH_DEDICATED_CNF, Cat({{r.crt, 10, 3, 7}, Ph32(0xFFFFFFFE)}));
    EXPECT_EQ(rrm52_22DedicatedOk(), r.ok);
    EXPECT_EQ(v_rrm_RrCause, r.cause);
  }
  // The offset is signed and scaled by eight: 0xFFFFFFFE is -2, giving -16.
  EXPECT_EQ(v_rrm_MobileTimeDiff, -16);
  EXPECT_EQ(v_rrm_C_Value, 10);
  EXPECT_EQ(v_rrm_SignVar, 7);
  Received(PH_MOD_ALLOC_CNF, {4, 0, 0, 0});
  EXPECT_FALSE(rrm52_34ModAllocOk());
  Received(PH_MOD_ALLOC_CNF, {0, 0, 0, 0});
  EXPECT_TRUE(rrm52_34ModAllocOk());
  Received(PH_PACK_ERROR_IND, {2, 0, 0, 0});
  // Packet errors are renumbered so that they do not collide with the others: code 2 becomes 17
  // here and stays 2 below.
  EXPECT_EQ(rrm52_23ErrorType(), 17);
  Received(PH_ERROR_IND, {2, 0, 0, 0});
  EXPECT_EQ(rrm52_23ErrorType(), 2);
}

TEST_F(L1, GoodFramesClearTheCellsErrors) {
  T_cell_info* c = AddCell(10);
  c->sync_errs = 0x45;
  c->counters = 0xFF;
  Received(PH_CCCH_IND, Cat({Bytes(25, 0), {1}, Ph16(10)}));
  // Octet 25 flags a bad frame, and such a frame must leave the counters as they were.
  EXPECT_TRUE(rrm52_03BadFrameCcchInd());
  EXPECT_EQ(c->counters, 0xFF);
  Received(PH_CCCH_IND, Cat({Bytes(26, 0), Ph16(10)}));
  EXPECT_FALSE(rrm52_03BadFrameCcchInd());
  // Each reader clears only its own part of the packed counters: the CCCH and PBCCH readers the
  // upper four bits, the BSIC reader the lower two.
  EXPECT_EQ(c->counters, 0x0F);
  EXPECT_EQ(c->sync_errs, 0);
  c->counters = 0xFF;
  Received(PH_BSIC_IND, Cat({Ph16(10), {5, 0}}));
  EXPECT_FALSE(rrm52_02BadFrameBsic());
  EXPECT_EQ(c->counters, 0xFC);
  c->counters = 0xFF;
  Received(PH_PACK_PBCCH_IND, Cat({Bytes(26, 0), Ph16(10)}));
  EXPECT_FALSE(rrm52_39BadFramePbcchInd());
  EXPECT_EQ(c->counters, 0x0F);
  // The BSIC read again: valid once more when unchanged and the PLMN known.
  c->bsic = 0x85;
  c->lai[0] = 0x32;
  Received(PH_BSIC_IND, Cat({Ph16(10), {5, 0}}));
  EXPECT_TRUE(rrm52_30BsicUnchanged());
  // Bit 7 marks the stored BSIC as unconfirmed. Reading 5 again matches 0x85 without that bit,
  // which is then cleared.
  EXPECT_EQ(c->bsic, 0x05);
  Received(PH_BSIC_IND, Cat({Ph16(10), {6, 0}}));
  EXPECT_FALSE(rrm52_30BsicUnchanged());
}

TEST_F(L1, IdleMeasurementsSmoothLevels) {
  T_cell_info* camped = AddCell(10, 30, 10);
  T_cell_info* n = AddCell(20, 20);
  rrm_SetCtxStatus(n, RRM_CTX_NEAR);
  T_cell_info* f = AddCell(30, 10);
  f->sync_errs = 5;
  f->timer_counters = 15;
  p_rrm_CampedCellPtr = camped;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  v_rrm_LaChangeCounter = 7;
  Ph_IdleMeasInd_t ind;
  // The 0xFF fill keeps the entries beyond NbMeas from looking like measured carriers.
  std::memset(&ind, 0xFF, sizeof ind);
  ind.Serving = {10, 40, 0};
  ind.NbMeas = 2;
  ind.Meas[0] = {20, 10, 0};
  ind.Meas[1] = {30, 20, 0};
  Received(PH_IDLE_MEASURE_IND, Rec(ind));
  rrm52_28StoreIdleMeasure();
  EXPECT_EQ(camped->rx_level, 35);  // higher, C1 at least 5: averaged
  // Old and new level are averaged: (20 + 10) / 2 = 15, as (30 + 40) / 2 = 35 for the camped cell.
  EXPECT_EQ(n->rx_level, 15);
  EXPECT_EQ(f->rx_level, 15);
  EXPECT_TRUE(f->flags & RRM_CELL_FAR_STRONG);
  EXPECT_EQ(f->timer_counters, 10);
  // Both timers fall by 5 with this one indication, 7 to 2 here and 15 to 10 for the far cell.
  EXPECT_EQ(v_rrm_LaChangeCounter, 2);
  EXPECT_EQ(v_rrm_CampedCellArfcn, 10);
  EXPECT_EQ(a_rrm_NearCellList[0].arfcn, 20);
  // Only the near cell enters this list, which then ends; the far cell was measured but is left
  // out.
  EXPECT_EQ(a_rrm_NearCellList[1].arfcn, RRM_ARFCN_NONE);
}

TEST_F(L1, IndicationsAreCheckedAgainstTheExpectedCarrier) {
  T_cell_info* camped = AddCell(10);
  T_cell_info* near = AddCell(20);
  rrm_SetCtxStatus(near, RRM_CTX_NEAR);
  p_rrm_CampedCellPtr = camped;
  v_rrm_LastReqArfcn = 20;
  Received(PH_BSIC_IND, Cat({Ph16(20), {5, 0}}));
  // Carrier 20 is the near cell and the last one requested, but not the camped cell, which
  // separates checks 1, 2 and 3.
  EXPECT_FALSE(rrm52_24IndMessageValid(1, PH_BSIC_IND));
  EXPECT_TRUE(rrm52_24IndMessageValid(2, PH_BSIC_IND));
  EXPECT_TRUE(rrm52_24IndMessageValid(3, PH_BSIC_IND));
  EXPECT_FALSE(rrm52_24IndMessageValid(5, PH_BSIC_IND));
  Received(PH_ERROR_IND, {16, 0, 0, 0});
  // An error indication names no carrier, so here the outcome depends on the check and the error
  // code.
  EXPECT_TRUE(rrm52_24IndMessageValid(1, PH_ERROR_IND));
  EXPECT_FALSE(rrm52_24IndMessageValid(8, PH_ERROR_IND));
}

TEST_F(L1, CampaignKeepingSynchronisationSortsOutUnknownCells) {
  T_cell_info* camped = AddCell(10);
  T_cell_info* near = AddCell(20);
  rrm_SetCtxStatus(near, RRM_CTX_NEAR);
  T_cell_info* other = AddCell(30);
  other->rxlev_access_min |= RRM_RXLEV_PLMN_SEARCH;
  p_rrm_CampedCellPtr = camped;
  // Camped: an unknown cell outside the context becomes a far cell.
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  // Argument 1 keeps the present synchronisation, so unlike a full campaign the list is sorted
  // rather than emptied.
  rrm52_18CrePowerReq(1);
  EXPECT_EQ(Request(PH_POWER_REQ)[0], 1);
  EXPECT_EQ(rrm_CtxStatus(rrm60_30SearchCellInList(30)), RRM_CTX_FAR);
  EXPECT_EQ(rrm60_30SearchCellInList(30)->rxlev_access_min & RRM_RXLEV_PLMN_SEARCH, 0);
  EXPECT_TRUE(HasGd(0x0C341202));
  // Not camped: it leaves the list; the camped and near rows stay.
  rrm_SetCtxStatus(rrm60_30SearchCellInList(30), RRM_CTX_NONE);
  v_rrm_PowerCampaignOccur = 0;
  v_rrm_CampedStatus = RRM_CAMPED_ANY;
  rrm52_18CrePowerReq(1);
  Run();
  // A search for an absent carrier yields a row without an ARFCN, not a null pointer, so it can be
  // read directly.
  EXPECT_EQ(rrm60_30SearchCellInList(30)->bcch_arfcn, RRM_ARFCN_NONE);
  EXPECT_EQ(rrm60_30SearchCellInList(20)->bcch_arfcn, 20);
  EXPECT_EQ(p_rrm_CampedCellPtr->bcch_arfcn, 10);
}

}  // namespace
