// NC and extended measurements: the measurement order collected from its
// instances, its lists (stopping at 32), the NC parameters and which source
// governs them, the measurement BA list, and the NC and extended reports
// (checked against tshark as encoded).
#include <algorithm>

#include "rrm30ptr.h"
#include "rrmpsi.h"
#include "rrmtshark.h"

namespace {

using namespace rrmtest;

// Describes one PMO instance for Pmo to encode. The defaults give a complete single-instance order
// with neither an NC nor an extended part, so a test names only the fields it cares about.
struct PmoSpec {
  // count is the highest index, not the number of instances: with count 2 the order is complete
  // once 0, 1 and 2 are in.
  u8 index = 0, count = 0;
  int nc = -1;                   // NETWORK_CONTROL_ORDER, -1 absent
  std::vector<u8> removed{};     // removal indexes
  std::vector<u16> add{};        // one added carrier each
  u8 add_run = 0;                // further carriers after the first added, one apart
  int ext = -1;                  // EXT_MEASUREMENT_ORDER, -1 absent
  u8 ext_type = 0;               // EXT_REPORTING_TYPE
  std::vector<std::pair<u16, u8>> ext_groups{};  // start, then that many more one apart
};

// A PMO for TLLI C0001234 (from its message-type octet, 44 octets).
Bytes Pmo(const PmoSpec& s) {
  Bits b;
  // The header takes 6+2+2+32+3+3 = 48 bits, so the optional parts start at the seventh octet.
  b.Put(0x05, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(s.index, 3).Put(s.count, 3);
  if (s.nc >= 0) {
    // The three period codes are fixed at 4, 5 and 2; InstancesAreDecodedInIndexOrderOnceAllAreIn
    // expects exactly these values, so change both together.
    b.Put(1, 1).Put(s.nc, 2).Put(1, 1).Put(4, 3).Put(5, 3).Put(2, 3);
    if (s.add.empty() && s.removed.empty()) {
      b.Put(0, 1);
    } else {
      b.Put(1, 1);
      if (s.removed.empty()) {
        b.Put(0, 1);
      } else {
        // The number of removals is sent less one, so 20 removals are coded as 19 and the five
        // bits reach 32. An empty list can't be coded this way and needs the 0 flag above.
        b.Put(1, 1).Put(s.removed.size() - 1, 5);
        for (u8 r : s.removed) b.Put(r, 6);
      }
      for (u16 f : s.add) {
        // The 3-bit width of 0 stands for one-bit steps, and each further carrier below starts
        // with a step of 1. Start 100 with add_run 16 therefore gives 100 to 116.
        b.Put(1, 1).Put(f, 10).Put(7, 6).Put(0, 1).Put(s.add_run, 5).Put(0, 3);
        for (u8 k = 0; k < s.add_run; ++k) b.Put(1, 1).Put(7, 6).Put(0, 1);
      }
      b.Put(0, 1);
    }
  } else {
    b.Put(0, 1);
  }
  if (s.ext >= 0) {
    b.Put(1, 1).Put(s.ext, 2);
    if (s.ext == 1) {
      b.Put(1, 1).Put(s.ext_type, 2);
      // Type 2 has one more presence bit ahead of the reporting period. Leaving it out would shift
      // all the fields behind it by one bit.
      if (s.ext_type == 2) b.Put(0, 1);
      b.Put(1, 1).Put(3, 3);
      for (size_t g = 0; g < s.ext_groups.size(); ++g) {
        // Only the second and later groups are announced by a 1; the first follows the period
        // directly. An ext of 1 therefore goes with at least one group, as in the tests here.
        if (g > 0) b.Put(1, 1);
        b.Put(s.ext_groups[g].first, 10).Put(s.ext_groups[g].second, 5).Put(0, 3);
        for (u8 k = 0; k < s.ext_groups[g].second; ++k) b.Put(1, 1);
      }
      b.Put(0, 1);
    }
  } else {
    b.Put(0, 1);
  }
  return b.Block(44);
}

// Fixture for the measurement tests. The code under test keeps its state in globals, so SetUp puts
// back each one the tests rely on; Feed passes in an encoded order, and NcList and ValidMeas read
// the results out of the globals.
class Meas : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    Psi::CcchGprsCell(cell);
    v_rrm_NMO = 1;
    v_rrm_GmmState = 4;
    v_rrm_NetworkContolOrder = 0;
    // A half-collected order would otherwise survive into the next test and change which instance
    // completes it.
    s_rrm_PmoInstanceBits = {};
    s_rrm_PmoNc = {};
    v_rrm_PmoRecd = v_rrm_PmoValidForNcMeas = v_rrm_PmoValidForExtMeas = 0;
    v_rrm_GprsParamRecdInPmo = 0;
    v_rrm_ExtMode = 0;
    v_rrm_SendNcReport = 0;
    v_rrm_PccoRecd = 0;
    // The fourth value is the order; 0xFF marks periods not given, the same state an NC0 order
    // leaves behind in DefaultsAndTables.
    s_rrm_NcParamStruct = {0, 0xFF, 0xFF, 0, 0xFF};
    const T_radio_freq_no ba[] = {10, 20, 30, 40, 50};
    // Both idle lists start out equal, five carriers and then RRM_ARFCN_NONE to the end, which
    // gives the length of 5 that BaListKinds expects.
    for (u8 i = 0; i < RRM_BA_SIZE; ++i) {
      s_rrm_IdleBaCells.rf_nei_cell_channels[i] = i < 5 ? ba[i] : RRM_ARFCN_NONE;
      s_rrm_UnfilteredIdleBaCells.rf_nei_cell_channels[i] = i < 5 ? ba[i] : RRM_ARFCN_NONE;
    }
  }
  // True only when this instance completes an order and it is decoded; an instance still waiting
  // for others, a repeat and a dropped block all give false.
  static bool Feed(const PmoSpec& s) {
    const Bytes b = Pmo(s);
    return rrm83_06DecodeStorePackMeasOrder(b.data(), static_cast<u16>(b.size()));
  }
  static std::vector<u16> NcList() {
    const t_rrm_NcFreqList& l = s_rrm_PmoNc.s_rrm_NcFreqList;
    return std::vector<u16>(l.Freq, l.Freq + l.NoOfFreq);
  }
  // The measurement list can have gaps: a removed carrier keeps its place and only loses its
  // ValidFreq flag. The valid entries are therefore gathered one by one, in index order.
  static std::vector<u16> ValidMeas() {
    std::vector<u16> v;
    for (u8 i = 0; i < RRM_MEAS_BA; ++i)
      if (s_rrm_BaListForMeas.ValidFreq[i]) v.push_back(s_rrm_BaListForMeas.Arfcn[i]);
    return v;
  }
};

TEST_F(Meas, DefaultsAndTables) {
  t_rrm_NcParamStruct p{};
  rrm83_12InitNcParamStructToDefault(&p);
  EXPECT_EQ(p.NcRepPerValid, 1);
  EXPECT_EQ(p.NcNonDrxPeriod, 2);
  EXPECT_EQ(p.NcRepPeriodI, 7);
  EXPECT_EQ(p.NcRepPeriodT, 3);
  const u8 drx[8] = {0, 24, 48, 72, 96, 120, 144, 192};
  // Code 8 lies one past the table and must give 0 instead of reading beyond it.
  for (u8 c = 0; c < 9; ++c) {
    s_rrm_NcParamStruct.NcNonDrxPeriod = c;
    EXPECT_EQ(rrm83_27GetNcNonDrxValue(), c < 8 ? drx[c] : 0) << int(c);
  }
  // The valid codes checked double from 60 s: 60 x 2^3 = 480 and 60 x 2^7 = 7680. Codes above 7
  // give 0.
  const std::pair<u8, u16> periods[] = {{0, 60}, {3, 480}, {7, 7680}, {8, 0}, {15, 0}};
  for (auto [code, s] : periods) EXPECT_EQ(rrm83_20InitExtReportTimer(code), s) << int(code);
  // A source without valid periods is given the default, and so is the record.
  t_rrm_NcParamStruct src = {0, 0xFF, 0xFF, RRM_NC2, 0xFF};
  rrm83_01UpdateNcParamStruct(&src);
  EXPECT_EQ(s_rrm_NcParamStruct.NcOrder, RRM_NC2);
  EXPECT_EQ(src.NcRepPeriodT, 3);
  EXPECT_EQ(s_rrm_NcParamStruct.NcRepPeriodI, 7);
  src = {1, 1, 6, RRM_NC0, 1};
  rrm83_01UpdateNcParamStruct(&src);
  // An NC0 order drops the periods even though its source had them marked valid.
  EXPECT_EQ(s_rrm_NcParamStruct.NcRepPerValid, 0);
  EXPECT_EQ(s_rrm_NcParamStruct.NcRepPeriodI, 0xFF);
}

TEST_F(Meas, InstancesAreDecodedInIndexOrderOnceAllAreIn) {
  // Three instances arriving as 2, 0, 1; instance 0 repeated.
  EXPECT_FALSE(Feed({.index = 2, .count = 2, .nc = 2, .add = {30}}));
  EXPECT_FALSE(Feed({.index = 0, .count = 2, .nc = 2, .add = {10}}));
  EXPECT_FALSE(Feed({.index = 0, .count = 2, .nc = 2, .add = {10}}));
  EXPECT_TRUE(Feed({.index = 1, .count = 2, .nc = 2, .add = {20}}));
  // The carriers arrived as 30, 10, 20, so the list follows the instance index and not the
  // arrival. Had the repeated instance 0 been counted, the third block would have completed the
  // order without 20.
  EXPECT_EQ(NcList(), (std::vector<u16>{10, 20, 30}));
  EXPECT_EQ(v_rrm_PmoValidForNcMeas, 1);
  EXPECT_EQ(s_rrm_PmoNc.NcMeasFlag, 1);
  EXPECT_EQ(s_rrm_PmoNc.NcFreqListFlag, 1);
  const t_rrm_NcParamStruct& n = s_rrm_PmoNc.s_rrm_NcParamStruct;
  EXPECT_EQ(n.NcOrder, RRM_NC2);
  EXPECT_EQ(n.NcNonDrxPeriod, 4);
  EXPECT_EQ(n.NcRepPeriodI, 5);
  EXPECT_EQ(n.NcRepPeriodT, 2);
  EXPECT_EQ(s_rrm_PmoInstanceBits.PmoNumRcv, 0);

  // A new count restarts the collection.
  EXPECT_FALSE(Feed({.index = 0, .count = 2, .nc = 1}));
  // Index 0 is already in from the order with count 2. The changed count discards that one, so
  // this block is taken as new and its 40 is kept.
  EXPECT_FALSE(Feed({.index = 0, .count = 1, .nc = 1, .add = {40}}));
  EXPECT_TRUE(Feed({.index = 1, .count = 1, .nc = 1, .add = {50}}));
  EXPECT_EQ(NcList(), (std::vector<u16>{40, 50}));

  // An index above the count is dropped.
  EXPECT_FALSE(Feed({.index = 3, .count = 1, .nc = 1}));
  EXPECT_TRUE(HasGd(0x0C530600));
  EXPECT_EQ(s_rrm_PmoInstanceBits.PmoNumRcv, 0);
  // A block too short for its header is dropped too.
  const u8 shortest[2] = {0x14, 0x00};
  // 0x14 is the first octet Pmo itself writes (0x05 in six bits, then 00), so the length is what
  // stops this block.
  EXPECT_FALSE(rrm83_06DecodeStorePackMeasOrder(shortest, 2));
}

TEST_F(Meas, OrderListsStopAt32) {
  std::vector<u8> removed(20);
  for (u8 i = 0; i < 20; ++i) removed[i] = i;
  // This instance fills 344 of the 352 bits in 44 octets, so passing 32 in both lists takes a
  // second one.
  EXPECT_FALSE(Feed({.index = 0, .count = 1, .nc = 1, .removed = removed, .add = {100}, .add_run = 16}));
  // Nothing is over the limit yet: 17 carriers and 20 removals.
  EXPECT_EQ(GdCount(), 0u);
  EXPECT_TRUE(Feed({.index = 1, .count = 1, .nc = 1, .removed = removed, .add = {200}, .add_run = 16}));
  const t_rrm_NcFreqList& l = s_rrm_PmoNc.s_rrm_NcFreqList;
  // Two runs of 17 make 34 carriers, of which 32 stay. The second run starts at index 17, so index
  // 31 holds 200 + 14 = 214. Of the 40 removals, index 31 is the twelfth of the second instance,
  // value 11.
  EXPECT_EQ(l.NoOfFreq, 32);
  EXPECT_EQ(l.Freq[16], 116);
  EXPECT_EQ(l.Freq[17], 200);
  EXPECT_EQ(l.Freq[31], 214);
  EXPECT_EQ(l.NoOfRemovedFreq, 32);
  EXPECT_EQ(l.RemovedFreqIndex[31], 11);
  EXPECT_TRUE(HasGd(0x0C540C01));

  // Extended frequencies too: 33 carriers keep the first 32.
  EXPECT_TRUE(Feed({.index = 0, .count = 0, .ext = 1, .ext_groups = {{1, 20}, {22, 11}}}));
  EXPECT_EQ(v_rrm_PmoValidForExtMeas, 1);
  EXPECT_EQ(v_rrm_ExtMode, RRM_EM1);
  EXPECT_EQ(s_rrm_PackMeasOrder.NumExtFreq, 32);
  EXPECT_EQ(s_rrm_PackMeasOrder.ExtFreqList[31], 32);
  EXPECT_EQ(s_rrm_PackMeasOrder.ExtRepPeriod, 3);
  EXPECT_TRUE(HasGd(0x0C530602));
}

TEST_F(Meas, BaListKinds) {
  // Kind 3: the unfiltered idle list, all valid.
  rrm83_07SetBaList(3);
  EXPECT_EQ(v_rrm_BaLength, 5);
  EXPECT_EQ(v_rrm_UnfilteredBaLength, 5);
  EXPECT_EQ(ValidMeas(), (std::vector<u16>{10, 20, 30, 40, 50}));
  // Kind 1: the order removes index 1 and adds 60 and 30 (the earlier 30 goes).
  EXPECT_TRUE(Feed({.index = 0, .count = 0, .nc = 1, .removed = {1}, .add = {60, 30}}));
  rrm83_07SetBaList(1);
  // By index the list is now 10, (20 removed), (30 dropped), 40, 50, 60, 30. The added 30 thus
  // sits at index 6 here, but at index 4 in the idle list, which is written without the gaps.
  EXPECT_EQ(ValidMeas(), (std::vector<u16>{10, 40, 50, 60, 30}));
  EXPECT_EQ(s_rrm_BaListForMeas.Arfcn[6], 30);
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[4], 30);
  EXPECT_EQ(s_rrm_IdleBaCells.rf_nei_cell_channels[5], RRM_ARFCN_NONE);
  EXPECT_TRUE(rrm83_25CellInNcFreqList(10));
  EXPECT_FALSE(rrm83_25CellInNcFreqList(20));
  // Kind 2: the idle list as the broadcast gives it again.
  rrm83_07SetBaList(2);
  const T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  // Kind 1 rewrote the idle list, so the expectation is read from that list after the call.
  EXPECT_EQ(ValidMeas(), std::vector<u16>(ba, ba + v_rrm_BaLength));
}

TEST_F(Meas, ResetWithoutPbcchReturnsToTheBroadcastOrder) {
  v_rrm_NetworkContolOrder = RRM_NC1;
  ASSERT_TRUE(Feed({.index = 0, .count = 0, .nc = RRM_NC2}));
  // The decoded order governs only once it is copied into s_rrm_NcParamStruct, so this comes
  // before the start of measurements.
  rrm83_01UpdateNcParamStruct(&s_rrm_PmoNc.s_rrm_NcParamStruct);
  SetState(s_rrm_I51);
  rrm83_10StartNcMeas();
  EXPECT_EQ(v_rrm_SendNcReport, 1);
  ASSERT_TRUE(Feed({.index = 0, .count = 0, .nc = RRM_NC_RESET}));
  rrm83_01UpdateNcParamStruct(&s_rrm_PmoNc.s_rrm_NcParamStruct);
  rrm83_10StartNcMeas();
  // A reset is no mode of its own: the order loses its hold, NC1 comes from the broadcast value,
  // and the period goes to the default 7 instead of the order's 5.
  EXPECT_EQ(v_rrm_PmoValidForNcMeas, 0);
  EXPECT_EQ(s_rrm_NcParamStruct.NcOrder, RRM_NC1);
  EXPECT_EQ(s_rrm_NcParamStruct.NcRepPeriodI, 7);
  Run();
  const auto req = Of(PH_PACK_NC12_MEAS_REQ);
  // One request per start; the second must carry the broadcast order.
  ASSERT_EQ(req.size(), 2u);
  const auto& last = *reinterpret_cast<const t_l1a_Ph_PackNc12MeasReq*>(req[1].body.data());
  EXPECT_EQ(last.NC_MeasParam.NC_Mode, 1);
  EXPECT_EQ(last.NC_MeasParam.NC_ReportingPeriod_I, 7);
  // Back to NC0: reporting stops.
  v_rrm_NetworkContolOrder = RRM_NC0;
  s_rrm_NcParamStruct.NcOrder = RRM_NC_RESET;
  v_rrm_PmoValidForNcMeas = 1;
  rrm83_10StartNcMeas();
  EXPECT_EQ(v_rrm_SendNcReport, 0);
}

// An indication cut short (its count lies behind the entries) writes
// nothing of the report; the I51 handler sends none.
TEST_F(Meas, AShortNcIndicationWritesNoReport) {
  rrm83_07SetBaList(3);
  s_rrm_NcParamStruct.NcOrder = RRM_NC2;
  t_l1a_Ph_PackNc12MeasInd in{};
  in.Serving = {871, 40, 0};
  in.MeasNear[0] = {10, 20, 0};
  in.NbMeasNear = 1;
  // Marker values, so that even a partial write of the report shows in the comparison below.
  s_rrm_PackNcMeasReport.NcMode = 0x55;
  s_rrm_PackNcMeasReport.NoOfNcMeas = 3;
  const t_NcMeasRepStructType before = s_rrm_PackNcMeasReport;
  // The last cut leaves just sizeof(Measure_t) octets of the indication.
  for (size_t cut : {size_t{1}, size_t{4}, sizeof in - sizeof(Measure_t)}) {
    SCOPED_TRACE(cut);
    // Cleared each round, so that every cut has to raise its own report.
    din3_GdClearReports();
    Bytes b = Rec(in);
    b.resize(b.size() - cut);
    Received(PH_PACK_NC12_MEAS_IND, b);
    EXPECT_FALSE(rrm83_05CrePackNCMeasReport());
    EXPECT_EQ(std::memcmp(&s_rrm_PackNcMeasReport, &before, sizeof before), 0);
    EXPECT_TRUE(HasGd(0x0C530501));
  }
}

TEST_F(Meas, NcReportCarriesTheListedNeighboursAsTsharkReadsIt) {
  rrm83_07SetBaList(3);
  s_rrm_NcParamStruct.NcOrder = RRM_NC2;
  for (T_radio_freq_no a : {10, 20}) {
    T_cell_info* c = AddCell(a, 30);
    c->bsic = 0x15;
  }
  t_l1a_Ph_PackNc12MeasInd in{};
  in.Serving = {871, 40, 0};
  in.IntMeas_NC = 0xFF;
  // 99 is not in the BA list and is skipped without a GD report, which leaves five of six.
  // Frequency_N is the place in the BA list: 20 gives 1 and 10 gives 0, the latter with level 20 +
  // 2 = 22.
  const T_radio_freq_no near[6] = {20, 99, 10, 30, 40, 50};
  for (u8 i = 0; i < 6; ++i) in.MeasNear[i] = {near[i], static_cast<u8>(20 + i), 0};
  in.NbMeasNear = 6;
  Received(PH_PACK_NC12_MEAS_IND, Rec(in));
  ASSERT_TRUE(rrm83_05CrePackNCMeasReport());
  const t_NcMeasRepStructType& r = s_rrm_PackNcMeasReport;
  EXPECT_EQ(r.NcMode, 1);
  EXPECT_EQ(r.RxLevServCell, 40);
  EXPECT_EQ(r.InterferenceFlag, 0);
  ASSERT_EQ(r.NoOfNcMeas, 5);
  EXPECT_EQ(r.s_NcMeasList[0].Frequency_N, 1);
  EXPECT_EQ(r.s_NcMeasList[0].BsicFlag, 1);
  EXPECT_EQ(r.s_NcMeasList[0].Bsic_N, 0x15);
  EXPECT_EQ(r.s_NcMeasList[1].Frequency_N, 0);
  EXPECT_EQ(r.s_NcMeasList[1].RxLev_N, 22);
  EXPECT_EQ(r.s_NcMeasList[2].BsicFlag, 0);  // no cell row: no BSIC
  EXPECT_EQ(GdCount(), 0u);

  if (!HaveTshark()) GTEST_SKIP() << "tshark not installed";
  std::memcpy(v_rrm_MsIdentity.tlli, "\xC0\x12\x34\x56", 4);
  v_rrm_Csn1EncodInitFlag = 1;
  ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 0);
  Bytes blk(a_rrm_CtrlBlockArray, a_rrm_CtrlBlockArray + RRM_CTRL_BLOCK);
  blk[0] = 0x40;
  // (tshark reads the bit after the serving level as a later release's
  // spare: the report carries no interference here.)
  Wanted w = {{"ul.nc_mode", 1}, {"ul.rxlev_serving_cell", 40}, {"ul.number_of_nc_measurements", 5}};
  for (u8 i = 0; i < 5; ++i) {
    w.push_back({"ul.frequency_n", r.s_NcMeasList[i].Frequency_N});
    // A neighbour without a BSIC has no such field in the message, so none may be expected at its
    // place.
    if (r.s_NcMeasList[i].BsicFlag) w.push_back({"ul.bsic_n", r.s_NcMeasList[i].Bsic_N});
    w.push_back({"ul.rxlev_n", r.s_NcMeasList[i].RxLev_N});
  }
  const auto got = Dissect({blk}, 148, kTsharkUl);
  ASSERT_EQ(got.size(), 1u);
  ExpectShown(got[0], w, "gsm_rlcmac.", 0);
}

TEST_F(Meas, ExtendedCycleReadsTheSixStrongestInOrderAndReports) {
  ASSERT_TRUE(Feed({.index = 0, .count = 0, .ext = 1, .ext_groups = {{61, 7}}}));
  v_rrm_ExtReportPending = 1;
  // Eight levels: 30 at index 6, then seven of 20 of which the first five count.
  t_l1a_Ph_PackExtMeasCnf cnf{};
  cnf.NbMeas_EM = 8;
  // Equal levels keep their index order, so indexes 5 and 7 are left out.
  for (u8 i = 0; i < 8; ++i) cnf.RxLev_EM[i] = i == 6 ? 30 : 20;
  std::memset(cnf.IntMeas_EM, 0xFF, sizeof cnf.IntMeas_EM);
  Received(PH_PACK_EXT_MEAS_CNF, Rec(cnf));
  rrm83_16FindSixStrongestCells();
  ASSERT_EQ(v_rrm_ExtMeasFreqRequested, 6);
  const u8 order[6] = {6, 0, 1, 2, 3, 4};
  for (u8 i = 0; i < 6; ++i) EXPECT_EQ(s_rrm_SyncResult[i].FreqIndex, order[i]) << int(i);
  // BSICs arrive (one failure); the last sends the report when MAC is ready.
  SetState(s_rrm_I51);
  v_rrm_MacIsReady = 1;
  for (u8 i = 0; i < 6; ++i) {
    // The results come in the order of the chosen cells: first 61 + 6 = 67, then 61, 62 and so on.
    const u16 a = static_cast<u16>(61 + order[i]);
    if (i == 2) {
      Received(PH_SYNC_ERROR_IND, Rec(Ph_SyncErrorInd_t{a, {0, 0}}));
      rrm83_15StoreSyncResults(2);
    } else {
      // The 0x40 bit lies above the six bits of a BSIC; the report must show 10 without it.
      Received(PH_BSIC_IND, Rec(Ph_BsicInd_t{a, static_cast<u8>(0x40 | (10 + i)), 0}));
      rrm83_15StoreSyncResults(0);
    }
  }
  EXPECT_EQ(v_rrm_ExtReportPending, 0);
  Run();
  ASSERT_EQ(Of(RAM_SEND_CTRL_BLOCK_REQ).size(), 1u);
  const t_ExtMeasRepStructType& r = s_rrm_PackExtMeasReport;
  EXPECT_EQ(r.ExtRepType, 0);
  ASSERT_EQ(r.NoOfMeas, 6);
  EXPECT_EQ(r.s_NcMeasList[0].Frequency_N, 6);
  EXPECT_EQ(r.s_NcMeasList[0].RxLev_N, 30);
  EXPECT_EQ(r.s_NcMeasList[0].Bsic_N, 10);
  // The carrier whose synchronisation failed stays in the report with its level, only without a
  // BSIC.
  EXPECT_EQ(r.s_NcMeasList[2].BsicFlag, 0);
}

// Reporting type 2: interference and every measured carrier, at once.
TEST_F(Meas, InterferenceReportAsTsharkReadsIt) {
  ASSERT_TRUE(Feed({.index = 0, .count = 0, .ext = 1, .ext_type = 2, .ext_groups = {{61, 2}}}));
  t_l1a_Ph_PackExtMeasCnf cnf{};
  cnf.NbMeas_EM = 3;
  cnf.RxLev_EM[0] = 11;
  cnf.RxLev_EM[1] = 12;
  cnf.RxLev_EM[2] = 13;
  std::memset(cnf.IntMeas_EM, 0xFF, sizeof cnf.IntMeas_EM);
  // Only timeslot 3 has a level; the 0xFF in the others leaves their TnFlagArray entries at 0.
  cnf.IntMeas_EM[3] = 33;
  Received(PH_PACK_EXT_MEAS_CNF, Rec(cnf));
  // No choice of six and no BSIC search comes first: the report is built straight from the
  // confirmation.
  rrm83_13FormulateExtReport();
  const t_ExtMeasRepStructType& r = s_rrm_PackExtMeasReport;
  EXPECT_EQ(r.ExtRepType, 2);
  EXPECT_EQ(r.TnFlag, 1);
  EXPECT_EQ(r.TnFlagArray[3], 1);
  EXPECT_EQ(r.TnFlagArray[2], 0);
  ASSERT_EQ(r.NoOfMeas, 3);
  EXPECT_EQ(r.s_NcMeasList[2].Frequency_N, 2);
  EXPECT_EQ(r.s_NcMeasList[2].RxLev_N, 13);

  if (!HaveTshark()) GTEST_SKIP() << "tshark not installed";
  v_rrm_Csn1EncodInitFlag = 1;
  ASSERT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT), 0);
  Bytes blk(a_rrm_CtrlBlockArray, a_rrm_CtrlBlockArray + RRM_CTRL_BLOCK);
  blk[0] = 0x40;
  Wanted w = {{"ul.ext_reporting_type", 2}, {"ul.slot3_i_level", 33}, {"ul.number_of_ext_measurements", 3}};
  for (u8 i = 0; i < 3; ++i) {
    w.push_back({"ul.frequency_n", r.s_NcMeasList[i].Frequency_N});
    w.push_back({"ul.rxlev_n", r.s_NcMeasList[i].RxLev_N});
  }
  const auto got = Dissect({blk}, 148, kTsharkUl);
  ASSERT_EQ(got.size(), 1u);
  ExpectShown(got[0], w, "gsm_rlcmac.", 0);
}

}  // namespace
