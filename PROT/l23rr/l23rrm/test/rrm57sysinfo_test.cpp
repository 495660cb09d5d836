// System information store: the live cell's SI3, change groups, rest
// octets, the SACCH messages, a cell without SI1, SI13 without rest octets,
// and the target cell's store.
#include <cstring>

#include "rrmtest.h"

namespace {

using namespace rrmtest;

// The SI3 of the test network's cell (ARFCN 871) as the air carries it.
const Bytes kLiveSi3 = {0x49, 0x06, 0x1b, 0x1b, 0x39, 0x00, 0xf1, 0x10, 0x00, 0x01, 0xc9, 0x03,
                        0x05, 0x27, 0x47, 0x40, 0xe5, 0x04, 0x00, 0x29, 0x2b, 0x2b, 0x2b};

class Sysinfo : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
    v_rrm_ReceivedSysinfoFlags = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    cell = AddCell(871, 40);
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  }
  // Stores a block received on the cell's BCCH.
  void Store(const Bytes& block, u8 type = RRM_STORE_CAMPED, u8 scn = 1, T_radio_freq_no arfcn = 871) {
    Bytes body = Cat({{2, scn}, block, {0}, Ph16(arfcn)});
    Received(PH_CCCH_IND, body);
    rrm57_09StoreSysinfo(type, 0);
  }
  static Bytes WithRest(const Bytes& block, const Bytes& rest) {
    Bytes b = block;
    std::copy(rest.begin(), rest.end(), b.end() - static_cast<long>(rest.size()));
    return b;
  }
  static T_l3_message Sacch(u8 length, const Bytes& msg) {
    T_l3_message m{};
    m.length = length;
    std::copy(msg.begin(), msg.end(), m.msg);
    return m;
  }
  T_cell_info* cell = nullptr;
};

TEST_F(Sysinfo, LiveCellsSi3) {
  Store(kLiveSi3);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
  EXPECT_EQ(Bytes(cell->lai, cell->lai + 5), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(rtk_GetBe16(v_rrm_CellIdentity), 0x1B39);
  EXPECT_EQ(v_rrm_Attach, 1);
  EXPECT_EQ(v_rrm_BsAgBlksRes, 1);
  EXPECT_EQ(v_rrm_CcchConf, 1);
  EXPECT_EQ(v_rrm_BaPaMfrms, 3);
  EXPECT_EQ(v_rrm_T3212Value, 5);
  EXPECT_EQ(v_rrm_Neci, 1);
  EXPECT_EQ(v_rrm_Dtx, 2);
  EXPECT_FALSE(rrm_Flag(RRM_DTX_ON_TCH_F));
  EXPECT_EQ(cell->ms_txpwr_max_cch & 0x1F, 7);
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI3, RRM_SI_FLAG_SI3);
  EXPECT_EQ(Bytes(a_rrm_CampedSysinfo[RRM_SLOT_SI3], a_rrm_CampedSysinfo[RRM_SLOT_SI3] + 23), kLiveSi3);
  EXPECT_TRUE(v_rrm_LaParamChanged && v_rrm_PagingParamChanged && v_rrm_CcchConfChanged);
  EXPECT_TRUE(rrm57_03IdleReqParamChanged(0));
  EXPECT_TRUE(rrm57_08SelectedPlmn() == false);  // no PLMN requested
}

TEST_F(Sysinfo, Si3ChangeGroups) {
  Store(kLiveSi3);
  struct Row {
    const char* what;
    u8 octet, value;
    bool la, paging, ccch;
  };
  const Row rows[] = {
      {"rest octets only", 19, 0x2B, false, false, false},
      {"T3212", 12, 0x06, true, false, false},
      {"BS_PA_MFRMS", 11, 0x04, false, true, false},
      {"CCCH_CONF", 10, 0xC8, false, false, true},
      {"ATT", 10, 0x89, true, false, false},
      {"LAC", 9, 0x02, true, false, false},
  };
  for (const Row& r : rows) {
    Bytes b = kLiveSi3;
    b[r.octet] = r.value;
    EXPECT_TRUE(rrm57_13Sysinfo3Changed(b.data())) << r.what;
    EXPECT_EQ(v_rrm_LaParamChanged, r.la) << r.what;
    EXPECT_EQ(v_rrm_PagingParamChanged, r.paging) << r.what;
    EXPECT_EQ(v_rrm_CcchConfChanged, r.ccch) << r.what;
    EXPECT_FALSE(rrm57_13Sysinfo3Changed(b.data())) << r.what;  // the same again
    EXPECT_TRUE(rrm57_13Sysinfo3Changed(kLiveSi3.data()));
  }
}

TEST_F(Sysinfo, Si2terIndicatorChangeAsksForTheBcchAgain) {
  Store(kLiveSi3);
  s_rrm_IdleBaCells.v_Header = RRM_BA_VALIDITY | RRM_BA_STATE_SI | RRM_PART_ABSENT << 1;
  // H in the SI2ter indicator (the third L/H bit).
  EXPECT_TRUE(rrm57_13Sysinfo3Changed(WithRest(kLiveSi3, {0x0B, 0x2B, 0x2B, 0x2B}).data()));
  EXPECT_EQ(cell->si2terind, 1);
  EXPECT_EQ(s_rrm_IdleBaCells.v_Header & (RRM_BA_VALIDITY | RRM_BA_STATE_SITER), 0);
  Run();
  EXPECT_EQ(Of(PH_SYS_DECODE_REQ).size(), 1u);
  std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER], 0x11, RRM_SI_SIZE);
  EXPECT_TRUE(rrm57_13Sysinfo3Changed(kLiveSi3.data()));
  EXPECT_EQ(cell->si2terind, 0);
  EXPECT_EQ((s_rrm_IdleBaCells.v_Header & RRM_BA_STATE_SITER) >> 1, RRM_PART_ABSENT);
  EXPECT_EQ(a_rrm_CampedSysinfo[RRM_SLOT_SI2TER][2], 0);
  Run();
  EXPECT_EQ(Of(PH_SYS_DECODE_REQ).size(), 2u);
}

TEST_F(Sysinfo, RestOctetsOfSi4AfterCbchAndOfSi1) {
  // LAI, selection parameters, RACH, CBCH description, CBCH allocation of
  // two octets, then the rest octets: H, CBQ 1, CRO 5, TO 2, PT 3.
  const Bytes si4 = {0x31, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x05, 0xE5, 0x04, 0x00,
                     0x64, 0x01, 0x02, 0x03, 0x72, 0x02, 0xAA, 0xBB, 0xC5, 0x43};
  Store(si4);
  EXPECT_EQ(cell->cell_bar_qualify, 1);
  EXPECT_EQ(cell->cell_reselect_offset, 5);
  EXPECT_EQ(cell->temporary_offset, 2);
  EXPECT_EQ(cell->penalty_time, 3);
  EXPECT_EQ(cell->rxlev_access_min & 0x3F, 5);
  // L in the selection parameters clears the offsets (class 15 kept).
  cell->acc15_barred = 1;
  Bytes plain = si4;
  plain[21] = plain[22] = 0x2B;
  Store(plain, RRM_STORE_EVALUATED);
  EXPECT_EQ(cell->cell_reselect_offset, 0);
  EXPECT_EQ(cell->cell_bar_qualify, 0);
  EXPECT_EQ(cell->acc15_barred, 0);  // from the RACH octets of an evaluated cell
  // SI1's rest octets give the band indicator: L, then H.
  Bytes si1(23, 0x2B);
  si1[0] = 0x55;
  si1[1] = 0x06;
  si1[2] = RRM_MT_SI1;
  for (u8 i = 3; i < 22; ++i) si1[i] = 0;
  si1[22] = 0x2B ^ 0x40;
  Store(si1);
  EXPECT_EQ(v_rrm_BandIndicator, 1);
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI1, RRM_SI_FLAG_SI1);
}

// The GPRS part of an SI4 the idle states take: L L (no selection
// parameters, no power offset), H GPRS indicator, RA_COLOUR 5, SI13 on the
// extended BCCH. A CBCH allocation longer than the block leaves no rest.
TEST_F(Sysinfo, Si4RestOctetsGiveTheCampedCellsGprsIndicator) {
  p_rrm_CampedCellPtr = cell;
  Bytes si4 = {0x31, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x05, 0xE5, 0x04, 0x00, 0x17};
  si4.resize(23, 0x2B);
  struct Row {
    const char* what;
    Bytes block;
    u8 gprs, colour, position;
  };
  Bytes long_ma = {0x31, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x05, 0xE5, 0x04, 0x00,
                   0x64, 0x01, 0x02, 0x03, 0x72, 0xF6, 0x17, 0x17, 0x17, 0x17};
  Bytes other = si4;
  other[2] = RRM_MT_SI3;
  const Row rows[] = {{"GPRS cell", si4, 1, 5, 1}, {"allocation past the block", long_ma, 0, 0, 0},
                      {"not an SI4", other, 0, 0, 0}};
  for (const Row& r : rows) {
    cell->Si4GprsIndicatorFlag = 0;
    cell->ra_colour = 0;
    cell->si13_location = 0;
    rrm40_74ProcessSi4RestOctets(r.block.data());
    EXPECT_EQ(cell->Si4GprsIndicatorFlag, r.gprs) << r.what;
    EXPECT_EQ(cell->ra_colour, r.colour) << r.what;
    EXPECT_EQ(cell->si13_location, r.position) << r.what;
  }
}

TEST_F(Sysinfo, Si6DtxAndLengths) {
  const Bytes head = {0x06, 0x1E, 0x1B, 0x39, 0x00, 0xF1, 0x10, 0x00, 0x01};
  // DTX 9 (top bit with 01): the half-rate flag; 2: the full-rate one off.
  const T_l3_message dtx9 = Sacch(11, Cat({head, {0x97, 0xFF}})), dtx2 = Sacch(11, Cat({head, {0x27, 0xFF}}));
  const T_l3_message short_one = Sacch(10, Cat({head, {0x17, 0x00}}));
  EXPECT_EQ(rrm57_16Sysinfo6Changed(&dtx9), 1);
  EXPECT_TRUE(rrm_Flag(RRM_DTX_ON_TCH_H));
  EXPECT_TRUE(rrm_Flag(RRM_DTX_ON_TCH_F));
  EXPECT_EQ(v_rrm_RadioLinkTimeOut, 0x87);
  EXPECT_EQ(rrm57_16Sysinfo6Changed(&dtx9), 0);
  EXPECT_EQ(rrm57_16Sysinfo6Changed(&dtx2), 1);
  EXPECT_FALSE(rrm_Flag(RRM_DTX_ON_TCH_F));
  EXPECT_FALSE(rrm_Flag(RRM_DTX_ON_TCH_H));
  EXPECT_EQ(rrm57_16Sysinfo6Changed(&short_one), 0);
  EXPECT_EQ(v_rrm_Dtx, 2);
}

TEST_F(Sysinfo, CellWithoutSi1AndCompleteness) {
  std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI1], 0x33, RRM_SI_SIZE);
  Store(kLiveSi3, RRM_STORE_CAMPED, 0);  // Scn 0: no SI1 on this cell
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, RRM_SI_FLAG_SI1 | RRM_SI_FLAG_SI3);
  EXPECT_EQ(a_rrm_CampedSysinfo[RRM_SLOT_SI1][0], 0);
  EXPECT_FALSE(rrm57_17SysinfoCompleted());
  Bytes si2(23, 0);
  si2[0] = 0x59;
  si2[1] = 0x06;
  si2[2] = RRM_MT_SI2;
  si2[3] = 0x20;  // SI2bis announced
  Store(si2);
  Bytes si4 = {0x31, 0x06, 0x1C, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x47, 0x05, 0xE5, 0x04, 0x00};
  si4.resize(23, 0x2B);
  Store(si4);
  EXPECT_FALSE(rrm57_17SysinfoCompleted());  // SI2bis still missing
  EXPECT_TRUE(rrm57_01CheckBcchData());
  Bytes bis = si2;
  bis[2] = RRM_MT_SI2BIS;
  Store(bis);
  EXPECT_TRUE(rrm57_17SysinfoCompleted());
  // An SI13 without rest octets is taken as received.
  Bytes si13(23, 0x2B);
  si13[1] = 0x06;
  si13[2] = RRM_MT_SI13;
  const u16 before = v_rrm_ReceivedSysinfoFlags;
  Store(si13);
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, before | RRM_SI_FLAG_SI13);
  // A cell not in the list stores nothing.
  Store(kLiveSi3, RRM_STORE_CAMPED, 1, 600);
  EXPECT_EQ(p_rrm_CampedCellPtr, cell);
}

TEST_F(Sysinfo, TargetStoreBecomesTheCampedStore) {
  Store(kLiveSi3);
  Bytes si3 = kLiveSi3;
  si3[9] = 0x07;  // another LAC
  Ph_CcchInd_t& t = a_rrm_TargetSysinfoInCcchInd[RRM_SLOT_SI3];
  t = {};
  t.ChanType = 2;
  t.Scn = 1;
  std::memcpy(t.Data, si3.data(), 23);
  t.Arfcn = 871;
  v_rrm_TargetSysinfoFlags = RRM_SI_FLAG_SI3;
  std::memset(a_rrm_CampedSysinfo[RRM_SLOT_SI1], 0x44, RRM_SI_SIZE);
  rrm57_48UpdateCampedSysinfo();
  EXPECT_EQ(Bytes(a_rrm_CampedSysinfo[RRM_SLOT_SI3], a_rrm_CampedSysinfo[RRM_SLOT_SI3] + 23), si3);
  EXPECT_EQ(cell->lai[4], 0x07);
  EXPECT_EQ(v_rrm_ReceivedSysinfoFlags, RRM_SI_FLAG_SI3);
  EXPECT_EQ(v_rrm_TargetSysinfoFlags, 0);
  EXPECT_EQ(a_rrm_CampedSysinfo[RRM_SLOT_SI1][0], 0);
  EXPECT_TRUE(v_rrm_LaParamChanged);
}

}  // namespace
