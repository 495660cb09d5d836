// Frequency lists: every format of the decoder, sorting and the PCS mark,
// appending and the band filter, the BA lists built from the SI2 and SI5
// families, and the band indicator per PLMN.
#include <cstring>

#include "rrmtest.h"

namespace {

using namespace rrmtest;
using List = std::vector<T_radio_freq_no>;

class Freq : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
    s_rrm_IdleBaCells.v_Header = s_rrm_DedicatedBaCells.v_Header = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    p_rrm_CampedCellPtr = AddCell(20);
    std::memcpy(p_rrm_CampedCellPtr->lai, kLai, 5);
  }
  // Decodes into a list of max entries prepared with 0xFFFF and returns
  // the entries before the end mark.
  static List Decode(const Bytes& ie, u8 max = 64, u8 type = 0, u8 band = GUF_BAND_EGSM, u8 ind = 0) {
    std::vector<T_radio_freq_no> l(max + 1, RRM_ARFCN_NONE);
    l[max] = 0xBEEF;  // guard
    rrm57_22DecodeFreqList(ie.data(), static_cast<u8>(ie.size()), l.data(), max, type, band, ind);
    EXPECT_EQ(l[max], 0xBEEF);
    return Until(l.data(), max);
  }
  static List Until(const T_radio_freq_no* l, u8 max) {
    List out;
    for (u8 i = 0; i < max && l[i] != RRM_ARFCN_NONE; ++i) out.push_back(l[i]);
    return out;
  }
  static List Ba(const T_neighbor_cell_data& b) { return Until(b.rf_nei_cell_channels, RRM_BA_SIZE); }
  // A 16-octet description: the first octet, then the rest.
  static Bytes Ncd(std::initializer_list<u8> head) {
    Bytes b(head);
    b.resize(16, 0);
    return b;
  }
  // Bit map 0 with these ARFCNs (1..124).
  static Bytes Bitmap(std::initializer_list<u16> arfcns, u8 first = 0) {
    Bytes b(16, 0);
    b[0] = first;
    for (u16 a : arfcns) b[15 - (a - 1) / 8] |= static_cast<u8>(1 << ((a - 1) % 8));
    return b;
  }
  // An SI2-family block: pseudo-length, 0x06, type, the description, then
  // NCC permitted and RACH control for SI2.
  static Bytes Block(u8 type, const Bytes& ncd) {
    Bytes b = Cat({{0x59, 0x06, type}, ncd});
    b.resize(RRM_SI_SIZE, 0x2B);
    if (type == RRM_MT_SI2) {
      b[19] = 0xFF;
      b[20] = b[21] = b[22] = 0;
    }
    return b;
  }
  static u8 Process(const Bytes& block) {
    const u8 slot = block[2] == RRM_MT_SI2 ? RRM_SLOT_SI2 : block[2] == RRM_MT_SI2BIS ? RRM_SLOT_SI2BIS : RRM_SLOT_SI2TER;
    const u8 len = block[2] == RRM_MT_SI2 ? 23 : block[2] == RRM_MT_SI2BIS ? 22 : 19;
    return rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[slot], block.data(), len, &s_rrm_IdleBaCells, block[2]);
  }
  // An SI5-family message from its type: type and the 16-octet description.
  static u8 Process5(u8 type, const Bytes& ncd) {
    const u8 slot = type == RRM_MT_SI5 ? RRM_SLOT_SI2 : type == RRM_MT_SI5BIS ? RRM_SLOT_SI2BIS : RRM_SLOT_SI2TER;
    const Bytes m = Cat({{type}, ncd});
    return rrm57_33ProcessBaListInfo(a_rrm_CampedSysinfo[slot] + 2, m.data(), 17, &s_rrm_DedicatedBaCells, type);
  }
  static constexpr u8 kLai[5] = {0x00, 0xF1, 0x10, 0x00, 0x01};
};

// Range 1024 with only W(1) = 871 (+ F0), range 512 with ORIG-ARFCN 1000
// and W(1) 30, range 128 with ORIG-ARFCN 100 and W 10, 5, the variable bit
// map from 500 with bits 1 and 3.
const Bytes kR1024 = {0x83, 0x67};
const Bytes kR1024F0 = {0x87, 0x67};
const Bytes kR512 = {0x89, 0xF4, 0x07, 0x80};
const Bytes kR128 = {0x8C, 0x32, 0x0A, 0x14};
const Bytes kVbm = {0x8E, 0xFA, 0x50};

TEST_F(Freq, EveryFormat) {
  struct Row {
    const char* what;
    Bytes ie;
    u8 type;
    List want;
  };
  const Row rows[] = {
      {"bit map 0", Bitmap({1, 2, 124}), 0, {1, 2, 124}},
      {"range 1024", kR1024, 0, {871}},
      {"range 1024 with F0: 0 last", kR1024F0, 0, {871, 0}},
      {"range 512 wraps modulo 1024", kR512, 0, {6, 1000}},
      {"range 128, two W values", kR128, 0, {100, 110, 178}},
      {"variable bit map", kVbm, 0, {500, 501, 503}},
      {"range 256", {0x8A, 0x32, 0x0A, 0x00}, 0, {100, 120}},
      {"NCD2 with bit 0x40 decodes by its format bits", {0xCC, 0x32, 0x0A, 0x14}, 1, {100, 110, 178}},
      {"0x40 outside NCD2: no format", {0xCC, 0x32, 0x0A, 0x14}, 0, {}},
      {"01 in the top bits: no format", Bitmap({1}, 0x40), 0, {}},
      {"bit map 0 shorter than 16 octets", {0x00, 0x01}, 0, {}},
      {"empty element", {}, 0, {}},
  };
  for (const Row& r : rows) EXPECT_EQ(Decode(r.ie, 64, r.type), r.want) << r.what;
  // Without E-GSM F0 adds nothing and 0 sorts first.
  v_rrm_ConfigFreqBand = RRM_BAND_DCS;
  EXPECT_EQ(Decode(kR1024F0), List({871}));
  v_rrm_ConfigFreqBand = RRM_BAND_PGSM;
  EXPECT_EQ(Decode({0x89, 0xF4, 0x07, 0x80}), List({6, 1000}));
  // With no band at all bit map 0 yields nothing.
  v_rrm_ConfigFreqBand = 0;
  EXPECT_EQ(Decode(Bitmap({5})), List());
}

TEST_F(Freq, CapacityLimitsWhatIsWritten) {
  // F0 with no room left: reported, 0 not added; ORIG-ARFCN only with room.
  EXPECT_EQ(Decode(kR1024F0, 1), List({871}));
  EXPECT_TRUE(HasGd(0x0C391A00));
  EXPECT_EQ(Decode(kR128, 2), List({110, 178}));
  EXPECT_EQ(Decode(kVbm, 2), List({500, 501}));
  EXPECT_EQ(Decode(Bitmap({1, 2, 3}), 2), List({1, 2}));
  // 131 octets of range 1024 with no W value 0: reading stops at 224 values.
  Bytes big(131, 0x55);
  big[0] = 0x81;
  const List l = Decode(big, 255);
  EXPECT_LE(l.size(), 224u);
  EXPECT_GT(l.size(), 100u);
}

TEST_F(Freq, SortAndPcsMark) {
  // 600 with bit 15 is PCS, without it DCS in a 900/1800 handset.
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS;
  EXPECT_EQ(rrm64_06ArfcnInWhichBand(0x8000 | 600), GUF_BAND_PCS);
  EXPECT_EQ(rrm64_06ArfcnInWhichBand(600), GUF_BAND_DCS);
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  EXPECT_EQ(rrm64_06ArfcnInWhichBand(0x8000 | 600), GUF_BAND_DCS);
  EXPECT_EQ(rrm64_06ArfcnInWhichBand(300), 0);
  EXPECT_TRUE(HasGd(0x0C400603));
  // Marking: PCS serving band, or an indicator outside DCS; never band 0.
  const Bytes vbm600 = {0x8F, 0x2C, 0x20};  // 600 and 602
  EXPECT_EQ(Decode(vbm600, 64, 0, GUF_BAND_PCS, 0), List({0x8000 | 600, 0x8000 | 602}));
  EXPECT_EQ(Decode(vbm600, 64, 0, GUF_BAND_EGSM, 1), List({0x8000 | 600, 0x8000 | 602}));
  EXPECT_EQ(Decode(vbm600, 64, 0, GUF_BAND_DCS, 1), List({600, 602}));
  EXPECT_EQ(Decode(vbm600, 64, 0, 0, 1), List({600, 602}));
  // Multiband or E-GSM: bit 15 ignored and 0 last; otherwise plain order.
  T_radio_freq_no l[6] = {0x8000 | 600, 0, 512, 975, RRM_ARFCN_NONE, 7};
  rrm57_34SortListByIncreasingArfcnOrder(l, 6, 0);
  EXPECT_EQ(List(l, l + 5), List({512, 0x8000 | 600, 975, 0, RRM_ARFCN_NONE}));
  v_rrm_ConfigFreqBand = RRM_BAND_DCS;
  T_radio_freq_no m[4] = {0x8000 | 600, 0, 512, 885};
  rrm57_34SortListByIncreasingArfcnOrder(m, 4, 1);
  EXPECT_EQ(List(m, m + 4), List({0x8000 | 600, 0, 512, 885}));
}

TEST_F(Freq, AppendKeepsTerBehindAndNeverOverflows) {
  T_radio_freq_no l[RRM_BA_SIZE];
  std::fill(l, l + RRM_BA_SIZE, RRM_ARFCN_NONE);
  rrm57_28DecodeAndAddFreqList(Bitmap({10, 30}).data(), 16, l, RRM_BA_SIZE, 0);
  rrm57_28DecodeAndAddFreqList(Bitmap({20, 30}).data(), 16, l, RRM_BA_SIZE, 0);
  EXPECT_EQ(Until(l, RRM_BA_SIZE), List({10, 20, 30}));
  // SI2ter (type 1) in a multiband handset: sorted only among itself.
  rrm57_28DecodeAndAddFreqList(Bitmap({5, 10}).data(), 16, l, RRM_BA_SIZE, 1);
  EXPECT_EQ(Until(l, RRM_BA_SIZE), List({10, 20, 30, 5, 10}));
  // Without multiband the whole list is sorted and duplicates go.
  v_rrm_ConfigFreqBand = RRM_BAND_EGSM;
  rrm57_28DecodeAndAddFreqList(Bitmap({7}).data(), 16, l, RRM_BA_SIZE, 1);
  EXPECT_EQ(Until(l, RRM_BA_SIZE), List({5, 7, 10, 20, 30}));
  // Full (no end mark) or one short of full: nothing appended.
  for (u8 used : {u8{33}, u8{32}}) {
    for (u8 i = 0; i < RRM_BA_SIZE; ++i) l[i] = i < used ? static_cast<T_radio_freq_no>(i + 1) : RRM_ARFCN_NONE;
    rrm57_28DecodeAndAddFreqList(Bitmap({100}).data(), 16, l, RRM_BA_SIZE, 0);
    EXPECT_EQ(Until(l, RRM_BA_SIZE).size(), used);
    EXPECT_EQ(l[used - 1], used);
  }
  // The band filter keeps an unfiltered copy.
  v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  const T_radio_freq_no in[] = {10, 300, 600, 200, RRM_ARFCN_NONE};
  std::memcpy(ba, in, sizeof in);
  EXPECT_EQ(rrm57_53RemoveUnsupportedARFCNs(ba, RRM_BA_SIZE), 2);
  EXPECT_EQ(Ba(s_rrm_IdleBaCells), List({10, 600}));
  EXPECT_EQ(Ba(s_rrm_UnfilteredIdleBaCells), List({10, 300, 600, 200}));
}

TEST_F(Freq, IdleBaListWaitsForAConsistentSi2bis) {
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  const Bytes si2 = Block(RRM_MT_SI2, Bitmap({10, 20}, 0x20));           // EXT-IND, BA-IND 0
  const Bytes bis_other = Block(RRM_MT_SI2BIS, Bitmap({15}, 0x10));      // BA-IND 1
  const Bytes bis = Block(RRM_MT_SI2BIS, Bitmap({15}, 0x00));
  EXPECT_EQ(Process(si2), RRM_BA_INCOMPLETE);
  EXPECT_FALSE(s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_EQ(Process(bis_other), RRM_BA_INCOMPLETE);
  EXPECT_FALSE(s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_EQ(Process(bis), RRM_BA_NEW_LIST);
  EXPECT_TRUE(s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_EQ(Ba(s_rrm_IdleBaCells), List({10, 15, 20}));
  EXPECT_EQ(v_rrm_BaLength, 3);
  // The same SI2 again changes nothing.
  EXPECT_EQ(Process(si2), RRM_BA_UNCHANGED);
  // SI2ter frequencies stay behind those of SI2 and SI2bis.
  EXPECT_EQ(Process(Block(RRM_MT_SI2TER, Bitmap({5}))), RRM_BA_NEW_LIST);
  EXPECT_EQ(Ba(s_rrm_IdleBaCells), List({10, 15, 20, 5}));
}

TEST_F(Freq, ChangedExtIndWhileCampedReadsTheBcchAgain) {
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  Process(Block(RRM_MT_SI2, Bitmap({10})));
  Run();
  got.clear();
  EXPECT_EQ(Process(Block(RRM_MT_SI2, Bitmap({10}, 0x20))), RRM_BA_NEW_LIST);
  Run();
  EXPECT_EQ(Of(PH_SYS_DECODE_REQ).size(), 1u);
}

TEST_F(Freq, SecondSi5WithoutSi5bisMakesTheDedicatedListValid) {
  v_rrm_SysInfo5RecCounter = 0;
  const T_l3_message si5 = [] {
    T_l3_message m{};
    m.length = 18;
    m.msg[0] = 0x06;
    m.msg[1] = RRM_MT_SI5;
    const Bytes ncd = Bitmap({10, 30}, 0x20);  // SI5bis announced
    std::memcpy(m.msg + 2, ncd.data(), 16);
    return m;
  }();
  EXPECT_FALSE(rrm57_15Sysinfo5Changed(&si5));
  EXPECT_FALSE(s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_TRUE(rrm57_15Sysinfo5Changed(&si5));
  EXPECT_TRUE(s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_EQ(Ba(s_rrm_DedicatedBaCells), List({10, 30}));
  // Only length octet 18 is an SI5; another type is reported.
  T_l3_message bad = si5;
  bad.length = 17;
  EXPECT_FALSE(rrm57_15Sysinfo5Changed(&bad));
  bad.length = 18;
  bad.msg[1] = 0x1E;
  EXPECT_FALSE(rrm57_15Sysinfo5Changed(&bad));
  EXPECT_TRUE(HasGd(0x0C390F00));
  // A consistent SI5bis is taken into the next list.
  EXPECT_EQ(Process5(RRM_MT_SI5BIS, Bitmap({20})), RRM_BA_NEW_LIST);
  EXPECT_EQ(Ba(s_rrm_DedicatedBaCells), List({10, 20, 30}));
}

TEST_F(Freq, StoreSysinfo2OnCamping) {
  std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2], Block(RRM_MT_SI2, Bitmap({40, 10}, 0x30)).data(), RRM_SI_SIZE);
  std::memcpy(a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS], Block(RRM_MT_SI2BIS, Bitmap({20}, 0x10)).data(), 22);
  v_rrm_ReceivedSysinfoFlags = RRM_SI_FLAG_SI2 | RRM_SI_FLAG_SI2BIS;
  rrm57_10StoreSysinfo2();
  EXPECT_EQ(Ba(s_rrm_IdleBaCells), List({10, 20, 40}));
  EXPECT_EQ(s_rrm_IdleBaCells.v_Header & (RRM_BA_VALIDITY | RRM_BA_IND), RRM_BA_VALIDITY | RRM_BA_IND);
  EXPECT_EQ(v_rrm_PlmnsPermitted, 0xFF);
  // SI2bis announced but of another BA-IND: the list waits.
  a_rrm_CampedSysinfo[RRM_SLOT_SI2BIS][3] = 0;
  rrm57_10StoreSysinfo2();
  EXPECT_FALSE(s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  // Without SI2bis support (P-GSM alone) SI2 is read as bit map 0.
  v_rrm_ConfigFreqBand = RRM_BAND_PGSM;
  rrm57_10StoreSysinfo2();
  EXPECT_TRUE(s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY);
  EXPECT_EQ(Ba(s_rrm_IdleBaCells), List({10, 40}));
}

TEST_F(Freq, BandIndicatorPerPlmnNeverEvictsTheCampedPlmn) {
  u8 ind = 9;
  v_rrm_ConfigFreqBand |= RRM_BAND_PCS;
  EXPECT_FALSE(rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(kLai), &ind));
  EXPECT_EQ(ind, 1);  // preset with PCS configured
  rrm64_09UpdatePlmnBandIndList(rrm_LaiPlmn(kLai), 0);  // the camped PLMN in slot 0
  for (u8 i = 1; i <= 25; ++i) {
    const T_plmn_selected p = {{static_cast<u8>(0x10 + i), 0xF2}, 0x01};
    rrm64_09UpdatePlmnBandIndList(&p, 1);
  }
  EXPECT_TRUE(rrm64_10SearchPlmnInPlmnBandIndList(rrm_LaiPlmn(kLai), &ind));
  EXPECT_EQ(ind, 0);
  // 25 others in 19 slots: the first six are gone, the last one is there.
  const T_plmn_selected first = {{0x11, 0xF2}, 0x01}, last = {{0x29, 0xF2}, 0x01};
  EXPECT_FALSE(rrm64_10SearchPlmnInPlmnBandIndList(&first, &ind));
  EXPECT_TRUE(rrm64_10SearchPlmnInPlmnBandIndList(&last, &ind));
  EXPECT_EQ(ind, 1);
  rrm64_09UpdatePlmnBandIndList(&last, 0);
  EXPECT_TRUE(rrm64_10SearchPlmnInPlmnBandIndList(&last, &ind));
  EXPECT_EQ(ind, 0);
}

}  // namespace
