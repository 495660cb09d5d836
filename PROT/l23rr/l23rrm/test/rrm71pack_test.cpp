// Packet layer-1 requests and the paging arithmetic of GPRS idle: split
// paging cycles, IMSI mod 1000, M and KC, the PCCCH block table and group,
// the requests by mode, interference requests per PSI4 channel.
#include <cstring>

#include "rrm40gprs.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Puts one camped cell and a known set of broadcast values in place, then lets a test call a
// paging calculation or a request builder directly. A built request can be read after Run(): Of
// lists the messages of one kind, Last gives the newest and Body lays the request's structure over
// its octets. The inputs are globals that outlive a test, so SetUp gives the common ones fixed
// values and a test changes those it is about. HasGd and GdCount tell whether a bad input was
// reported.
class PackL1 : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    p_rrm_CampedCellPtr = cell;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    // A combined CCCH has 3 blocks per multiframe; less the one reserved on the next line, 2 are
    // left for paging.
    v_rrm_CcchConf = 1;
    v_rrm_BsAgBlksRes = 1;
    v_rrm_BaPaMfrms = 0;
    // Of the 12 PCCCH blocks these 2 and the 2 below are taken. The remaining 8 give M = 8 x 64 =
    // 512, and the block table is read at row 2 + 2 - 1 = 3.
    v_rrm_BsPbcchBlks = 2;
    v_rrm_BsPagBlksRes = 2;
    v_rrm_NonDrxFlags = 0;
    v_rrm_GmmState = 0;
    v_rrm_AcqInProgress = 0;
    // Cleared as a whole, because a list length left by an earlier test would change which
    // requests are built and what they carry.
    s_rrm_NcParamStruct = {};
    s_rrm_PccchDesc = {};
    s_rrm_Psi4Msg = {};
    s_rrm_GprsMATable = {};
    Imsi15();
  }
  // 001010123456789 and 00101012345678.
  static void Imsi15() {
    // BCD in the layout of a mobile identity: the low half of the first octet holds type 1 plus
    // the odd-count bit 8, and in the later octets the low half is the earlier digit. 0x09, 0x10
    // thus reads 0, then 0 and 1.
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
    v_rrm_MsIdentity.imsi_length = 8;
    std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
  }
  static void Imsi14() {
    // With an even digit count the odd-count bit is off, 0x01, and the last high half is the
    // filler F. Taking the filler for a digit would spoil the last three digits, which are 678.
    const u8 imsi[8] = {0x01, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0xF8};
    v_rrm_MsIdentity.imsi_length = 8;
    std::memcpy(v_rrm_MsIdentity.imsi, imsi, 8);
  }
  // The reference points into r.body and copies nothing, so the message must stay alive and
  // unchanged while the fields are read. T must be the structure that belongs to the message's op.
  template <typename T>
  static const T& Body(const rrmtest::Received& r) {
    return *reinterpret_cast<const T*>(r.body.data());
  }
  T_cell_info* cell = nullptr;
};

TEST_F(PackL1, SplitCyclesImsiAndPagingBlocks) {
  // Code 0 gives 704, codes 1 and 64 stand for themselves, 65 to 98 go up to 352, and 99 and 255,
  // beyond the last code, fall back to 1.
  const std::pair<u8, u16> cycles[] = {{0, 704}, {1, 1}, {64, 64}, {65, 71}, {80, 107}, {98, 352}, {99, 1}, {255, 1}};
  for (auto [code, value] : cycles) EXPECT_EQ(rrm80_15SplitPgCycle(code), value) << int(code);
  EXPECT_EQ(rrm80_10CalculateImsiMod1000(), 789);
  Imsi14();
  EXPECT_EQ(rrm80_10CalculateImsiMod1000(), 678);
  // The digits are still in the buffer; the length alone says that there are too few, and the
  // result is 0.
  v_rrm_MsIdentity.imsi_length = 1;
  EXPECT_EQ(rrm80_10CalculateImsiMod1000(), 0);

  // The argument chooses the channel: 2 takes the PCCCH blocks, 1 the CCCH blocks. Each block left
  // for paging counts 64 groups.
  EXPECT_EQ(rrm80_08CalculateM(2), 512);  // 12 - 2 - 2
  v_rrm_CcchConf = 0;
  EXPECT_EQ(rrm80_08CalculateM(1), 512);  // 9 - 1
  v_rrm_CcchConf = 1;
  EXPECT_EQ(rrm80_08CalculateM(1), 128);  // 3 - 1, combined
  // 0 and 1 both mean one CCCH, 2, 4 and 6 mean two, three and four, and 3 gives 0.
  for (u8 conf : {0, 1, 2, 4, 6, 3}) {
    v_rrm_CcchConf = conf;
    EXPECT_EQ(rrm80_09CalulateKC(1), conf == 3 ? 0 : conf < 2 ? 1 : conf / 2 + 1) << int(conf);
  }
  // KC on PCCCH is the number of timeslot bits over all entries: one in 0x80 and two in 0x30 make
  // 3. Type 1 selects the hopping form of an entry, whose timeslots lie in another member.
  s_rrm_PccchDesc.NumEntries = 2;
  s_rrm_PccchDesc.s_PccchList[0].s_PccchElem.s_Fixed.TimeSlot = 0x80;
  s_rrm_PccchDesc.s_PccchList[1].Type = 1;
  s_rrm_PccchDesc.s_PccchList[1].s_PccchElem.s_Hop.TimeSlot = 0x30;
  EXPECT_EQ(rrm80_09CalulateKC(2), 3);

  v_rrm_BsPbcchBlks = 1;
  v_rrm_BsPagBlksRes = 0;
  // The row is the sum of both block counts less one: 1 + 0 - 1 = 0, and below 1 + 9 - 1 = 9.
  EXPECT_EQ(rrm80_PccchRow(), 0);
  v_rrm_BsPagBlksRes = 9;
  EXPECT_EQ(rrm80_PccchRow(), 9);
  EXPECT_EQ(v_rrm_BlkPagePccch[9][2], 0);  // beyond the row's blocks
  // The out-of-range codes, the short IMSI and the CCCH configuration 3 above are answered with
  // defaults and not reported.
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(PackL1, BadOrganisationsGiveOneBlockAndTheLastRow) {
  // A PSI1 claiming more blocks than the multiframe has.
  v_rrm_BsPbcchBlks = 4;
  // 4 + 12 = 16 blocks are more than the 12 there are. M falls back to 64, one block, and the row,
  // which would be 15, to the last one, 10. Each function reports this with its own code.
  v_rrm_BsPagBlksRes = 12;
  EXPECT_EQ(rrm80_08CalculateM(2), 64);
  EXPECT_TRUE(HasGd(0x0C500801));
  EXPECT_EQ(rrm80_PccchRow(), 10);
  EXPECT_TRUE(HasGd(0x0C505001));
  v_rrm_CcchConf = 1;
  // The same fallback on CCCH, where 5 reserved blocks exceed the 3 of a combined channel.
  v_rrm_BsAgBlksRes = 5;
  EXPECT_EQ(rrm80_08CalculateM(1), 64);
  // The PCCCH request still goes, with paging in the valid range.
  s_rrm_PccchDesc.NumEntries = 1;
  s_rrm_PccchDesc.s_PccchList[0].s_PccchElem.s_Fixed = {3, 0x40, 20};
  rrm71_03CrePackIdle52Req(2, 0);
  Run();
  ASSERT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  const auto sent = Of(PH_PACK_IDLE_52_REQ);
  const auto& b = Body<t_l1a_Ph_PackIdle52Req>(sent[0]);
  // M 64, one block per multiframe: groups 789 mod 64 = 21 on, in block 11.
  EXPECT_EQ(b.SplitPagingParam.PagingBitMap[21], 1u << 11);
  // Timeslot 0 is the top bit of the map, so 0x40 is timeslot 1.
  EXPECT_EQ(b.TimeSlot_PCCCH, 1);
}

TEST_F(PackL1, Idle52OnPccchFindsTheGroupsTimeslot) {
  // 0x80 is PCCCH 0 on timeslot 0, and 0x30 holds PCCCH 1 and 2 on timeslots 2 and 3. 700 mod 3 =
  // 1 therefore leads into the second entry, to timeslot 2 with that entry's TSC 6 and MAIO 9.
  s_rrm_PccchDesc.NumEntries = 2;
  s_rrm_PccchDesc.s_PccchList[0].s_PccchElem.s_Fixed = {5, 0x80, 30};
  s_rrm_PccchDesc.s_PccchList[1].Type = 1;
  s_rrm_PccchDesc.s_PccchList[1].s_PccchElem.s_Hop = {6, 3, 9, 0x30};
  // The allocation wanted has number 3 but stands at index 1, which shows that the table is
  // searched by number and not indexed.
  s_rrm_GprsMATable.NumEntries = 2;
  s_rrm_GprsMATable.s_Ma[0] = {14, 1, 1, {600}};
  s_rrm_GprsMATable.s_Ma[1] = {3, 7, 2, {10, 20}};
  v_rrm_MsIdentity.imsi[7] = 0x00;  // 001010123456700: I = 700, KC 3, group 1

  v_rrm_ArfcnFlag = RRM_ARFCN_GIVEN;
  v_rrm_ARFCN = 700;
  v_rrm_Tsc = 4;
  cell->pbcch_location = 6;
  rrm71_03CrePackIdle52Req(4, 0);
  Run();
  ASSERT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
  const auto sent = Of(PH_PACK_IDLE_52_REQ);
  const auto& b = Body<t_l1a_Ph_PackIdle52Req>(sent[0]);
  EXPECT_EQ(v_rrm_CampedStatus, RRM_PACKET_IDLE_PCCCH);
  EXPECT_EQ(b.PagingAction, 0);
  EXPECT_EQ(b.TimeSlot_PCCCH, 2);
  EXPECT_EQ(b.Tsc_PCCCH, 6);
  EXPECT_EQ(b.FreqAlloc_PCCCH.Maio, 9);
  EXPECT_EQ(b.FreqAlloc_PCCCH.Hsn, 7);
  EXPECT_EQ(b.FreqAlloc_PCCCH.NbFreq, 2);
  EXPECT_EQ(b.FreqAlloc_PCCCH.MA[1], 20);
  EXPECT_EQ(b.TimeSlot_PBCCH, 6);
  EXPECT_EQ(b.FreqAlloc_PBCCH.NbFreq, 1);
  EXPECT_EQ(b.FreqAlloc_PBCCH.MA[0], 700);
  EXPECT_EQ(b.FreqAlloc_PBCCH.FreqBand, 4);
  EXPECT_EQ(b.PSI_Decoding.PSI_ToDecode, 1);
  // Sent as the block count less one: 2 blocks go out as 1.
  EXPECT_EQ(b.PCCCH_Org.BS_PBCCH_BLKS, 1);
  EXPECT_EQ(b.Start_PSI1, 1);
  EXPECT_EQ(b.SplitPagingParam.Split_PG_Cycle, 8);
  // Eight paging groups of the cycle: PG = (700 / 3 + m * 512 / 8) mod 512.
  u16 bits = 0;
  // The groups are 64 apart, which at 8 blocks a multiframe is 8 multiframes, so each falls in a
  // word of its own. Counting the bits of the whole map also catches one set too many.
  for (const auto& w : b.SplitPagingParam.PagingBitMap) bits = static_cast<u16>(bits + __builtin_popcount(w));
  EXPECT_EQ(bits, 8);
  // 233 = multiframe 29, block index 1 of row 3.
  EXPECT_EQ(b.SplitPagingParam.PagingBitMap[29], 1u << v_rrm_BlkPagePccch[3][1]);
}

TEST_F(PackL1, Idle51ByMode) {
  // A CCCH that is not combined: 9 blocks less the reserved one leave 8 for paging.
  v_rrm_CcchConf = 0;
  v_rrm_BsAgBlksRes = 1;
  v_rrm_SpgcCcchSup = 1;
  v_rrm_Alpha = 5;
  cell->si13_location = 1;
  v_rrm_CurrentCellArfcn = 871;
  rrm71_02CrePackIdle51Req(1);
  Run();
  const auto& a = Body<t_l1a_Ph_PackIdle51Req>(Last());
  EXPECT_EQ(Last().op, PH_PACK_IDLE_51_REQ);
  EXPECT_EQ(a.PagingAction, 0);
  // 0xFF marks the normal paging values as unused while split paging is in force.
  EXPECT_EQ(a.NormalPagingParam.NoMulti51Pch, 0xFF);
  EXPECT_EQ(a.SplitPagingParam.Split_PG_Cycle, 8);
  EXPECT_EQ(a.GlobalPowerControlParam.Alpha, 5);
  EXPECT_EQ(a.GlobalPowerControlParam.Pb, 0xFF);
  // With the SI13 position known just one bit is asked for, here 0x0400. When it is unknown,
  // further down, 0x0600 is set beside the 0x0033 of the other messages.
  EXPECT_EQ(a.SI_Decoding.SI_ToDecode, 0x0400);
  EXPECT_EQ(a.NC_MeasParam.NC_Mode, 0);
  EXPECT_EQ(v_rrm_CampedStatus, RRM_PACKET_IDLE_CCCH);
  EXPECT_EQ(v_rrm_PSI_1_13_RECEIPT, 1);
  // I = 789, KC 1, N = 2 x 8 = 16: m = 0 gives group 789 mod 16 + 49 x 16 = 789, mod 512 = 277:
  // multiframe 277 / 8 = 34, block 5, bit 5 + 1 + 1.
  EXPECT_EQ(a.SplitPagingParam.PagingBitMap[34] & (1u << 7), 1u << 7);

  // Without split paging: the GSM paging values; camping to read SI (2).
  v_rrm_SpgcCcchSup = 0;
  rrm71_02CrePackIdle51Req(2);
  Run();
  const auto& b = Body<t_l1a_Ph_PackIdle51Req>(Last());
  EXPECT_EQ(b.PagingAction, 1);
  EXPECT_NE(b.NormalPagingParam.NoMulti51Pch, 0xFF);
  EXPECT_EQ(b.SplitPagingParam.Split_PG_Cycle, 0);
  EXPECT_EQ(b.SI_Decoding.SI_ToDecode, 0x0033 | 0x0400);
  EXPECT_EQ(b.NC_MeasParam.NC_ReportingPeriod_I, 0);
  EXPECT_EQ(v_rrm_CampedStatus, RRM_CAMPED_NORMAL);
  EXPECT_TRUE(rrm51_11TimerRunning(T_RRM_WAITING_FOR_SI13));

  // Reading SI only (3), position unknown; a mode outside is reported and sent.
  cell->Si13PositionKnownFlag = 0;
  rrm71_02CrePackIdle51Req(3);
  Run();
  // Action 4 goes with reading alone, in contrast to 0 for split paging and 1 for normal paging
  // above.
  EXPECT_EQ(Body<t_l1a_Ph_PackIdle51Req>(Last()).PagingAction, 4);
  EXPECT_EQ(Body<t_l1a_Ph_PackIdle51Req>(Last()).SI_Decoding.SI_ToDecode, 0x0633);
  rrm71_02CrePackIdle51Req(7);
  Run();
  EXPECT_TRUE(HasGd(0x0C470200));
  rrm71_03CrePackIdle52Req(6, 0);
  Run();
  EXPECT_TRUE(HasGd(0x0C470300));
  // Modes 1, 2, 3 and the reported 7 make four requests; the bad mode 6 still gives its one
  // request of the other kind.
  EXPECT_EQ(Of(PH_PACK_IDLE_51_REQ).size(), 4u);
  EXPECT_EQ(Of(PH_PACK_IDLE_52_REQ).size(), 1u);
}

TEST_F(PackL1, InterferenceRequestPerChannel) {
  // With an empty channel list one request goes out all the same, with mode 0. It is cleared from
  // the received messages afterwards so that the count of three below holds.
  rrm71_04CrePackIntMeasReq();
  Run();
  ASSERT_EQ(Of(PH_PACK_INT_MEAS_REQ).size(), 1u);
  EXPECT_EQ(Body<t_l1a_Ph_PackIntMeasReq>(Last()).IntMeasParam.IntMode, 0);
  got.clear();
  s_rrm_GprsMATable.NumEntries = 1;
  s_rrm_GprsMATable.s_Ma[0] = {3, 7, 2, {512, 600}};
  s_rrm_Psi4Msg.ChannelListLength = 3;
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[0] = {RRM_ARFCN_GIVEN, 0x0F, {}};
  // Written after the braces, since positional braces can set no member of a union but its first.
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[0].u.Arfcn = 20;
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[1] = {RRM_MAIO_GIVEN, 0xF0, {}};
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[1].u.s_Ma = {3, 4};
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[2] = {RRM_MAIO_GIVEN, 0x01, {}};
  s_rrm_Psi4Msg.s_rrm_ChannelListStruct[2].u.s_Ma = {9, 4};  // no such allocation
  v_rrm_NavgI = 6;
  rrm71_04CrePackIntMeasReq();
  Run();
  // Kept in a local because a, b and c refer into its elements.
  const auto r = Of(PH_PACK_INT_MEAS_REQ);
  ASSERT_EQ(r.size(), 3u);
  const auto& a = Body<t_l1a_Ph_PackIntMeasReq>(r[0]).IntMeasParam;
  const auto& b = Body<t_l1a_Ph_PackIntMeasReq>(r[1]).IntMeasParam;
  const auto& c = Body<t_l1a_Ph_PackIntMeasReq>(r[2]).IntMeasParam;
  EXPECT_EQ((std::vector<u8>{a.IntMode, b.IntMode, c.IntMode}), (std::vector<u8>{2, 1, 1}));
  EXPECT_EQ(a.IntChan.IntChanId, 0xFE);
  EXPECT_EQ(a.IntChan.FreqAlloc.MA[0], 20);
  EXPECT_EQ(a.IntChan.FreqAlloc.NbFreq, 1);
  EXPECT_EQ(b.IntChan.IntChanId, 3);
  EXPECT_EQ(b.IntChan.FreqAlloc.Maio, 4);
  EXPECT_EQ(b.IntChan.FreqAlloc.Hsn, 7);
  EXPECT_EQ(b.IntChan.FreqAlloc.FreqBand, 4);
  // The entry with an unknown allocation number still gets its request, filled with 0xFF and
  // 0xFFFF in place of a channel.
  EXPECT_EQ(c.IntChan.IntChanId, 0xFF);
  EXPECT_EQ(c.N_AVG_I, 6);
  EXPECT_EQ(c.IntChan.FreqAlloc.NbFreq, 0xFF);
  EXPECT_EQ(c.IntChan.FreqAlloc.MA[0], 0xFFFF);
}

TEST_F(PackL1, DecodingAndMeasurementRequests) {
  // The maps are kept as octets and sent as 16-bit words, lower octet first: 0x12, 0x34 becomes
  // 0x3412, and octet 7 becomes the upper half of word 3.
  a_rrm_HrBitMap[0] = 0x12;
  a_rrm_HrBitMap[1] = 0x34;
  a_rrm_LrBitMap[0] = 0x01;
  a_rrm_LrBitMap[7] = 0x80;
  rrm71_06CrePackPsiDecodeReq(3, 1);
  Run();
  const auto& p = Body<t_l1a_Ph_PackPsiDecodeReq>(Last());
  EXPECT_EQ(p.PSI_Decoding.PSI_HR_BitMap, 0x3412);
  EXPECT_EQ(p.PSI_Decoding.PSI_LR_BitMap[0], 0x0001);
  EXPECT_EQ(p.PSI_Decoding.PSI_LR_BitMap[3], 0x8000);
  rrm71_06CrePackPsiDecodeReq(1, 2);  // the whole cycle: the maps are reset
  Run();
  EXPECT_EQ(Body<t_l1a_Ph_PackPsiDecodeReq>(Last()).PSI_Decoding.PSI_HR_BitMap, 0);

  v_rrm_SendNcReport = 1;
  s_rrm_NcParamStruct.NcRepPeriodI = 3;
  s_rrm_NcParamStruct.NcRepPeriodT = 5;
  rrm71_05CrePackNc12MeasReq();
  Run();
  EXPECT_EQ(Last().op, PH_PACK_NC12_MEAS_REQ);
  EXPECT_EQ(Last().body[0], 1);
  // Octet 2 carries the transfer period, 5, and not the idle period, 3.
  EXPECT_EQ(Last().body[2], 5);

  // Neither PSI5 nor a packet measurement order supplies parameters, so nothing may be sent.
  s_rrm_Psi5Msg = {};
  v_rrm_PmoValidForExtMeas = 0;
  rrm71_01CrePackExtMeasReq();  // no source: nothing
  Run();
  EXPECT_TRUE(Of(PH_PACK_EXT_MEAS_REQ).empty());
  s_rrm_Psi5Msg.ExtMeasFlag = 1;
  t_rrm_ExtParamStruct& e = s_rrm_Psi5Msg.s_rrm_ExtParamStruct;
  e.ExtRepType = 2;
  e.u.s_Int = {1, 1};
  e.NumExtFreq = 2;
  e.ExtFreqList[0] = 30;
  e.ExtFreqList[1] = 40;
  rrm71_01CrePackExtMeasReq();
  Run();
  const auto& x = Body<t_l1a_Ph_PackExtMeasReq>(Last()).ExtMeasParam;
  // The interference frequency is given as an index into the list: 1 leads to the second entry,
  // ARFCN 40.
  EXPECT_EQ(x.IntArfcn_EM, 40);
  EXPECT_EQ(x.NbMeas_EM, 2);
  EXPECT_EQ(x.ArfcnList_EM[1], 40);
  // The 9 requested are cut to 6. The first result's index 1 becomes ARFCN 40; index 40 lies
  // beyond the two list entries and becomes 0xFFFF.
  v_rrm_ExtMeasFreqRequested = 9;
  s_rrm_SyncResult[0].FreqIndex = 1;
  s_rrm_SyncResult[1].FreqIndex = 40;
  rrm71_08CrePackSchReq();
  Run();
  const auto& s = Body<t_l1a_Ph_PackSchReq>(Last());
  EXPECT_EQ(s.NbMeas_SCH, 6);
  EXPECT_EQ(s.ArfcnList_SCH[0], 40);
  EXPECT_EQ(s.ArfcnList_SCH[1], 0xFFFF);

  // The list holds no cell 20, so this is reported, but the request goes out and the camped cell
  // stays.
  v_rrm_OldCellArfcn = 20;
  rrm71_10CrePackReestablishReq();
  Run();
  EXPECT_EQ(Last().op, PH_PACK_REESTAB_REQ);
  EXPECT_TRUE(HasGd(0x0C470A00));
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
}

}  // namespace
