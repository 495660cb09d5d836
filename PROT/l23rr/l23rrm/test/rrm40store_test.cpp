// Packet system information: recording instances and sets, change marks and
// partial acquisitions, and the store of decoded PSIs: reference frequency
// lists, mobile allocations, neighbour parameters, the BA list, PSI13 and
// SI13, PSI4/PSI5 lists and the suitability of a PBCCH cell.
#include <cstring>

#include "rrm40gprs.h"
#include "rrmcsn1.h"

namespace {

using namespace rrmtest;

// Feeds hand-built PSI and SI13 blocks to the recording and storing code and checks the globals
// they end up in. Data takes two paths: Save() records raw blocks by instance and tracks which
// sets are complete, while other tests decode a block first and then call a store function that
// reads the shared decoder result. Some tests copy raw blocks straight into s_rrm_SysInfoBit and
// must then set the counts or bitmaps themselves where the code reads them. SetUp() gives each
// test one camped cell on ARFCN 871 and empty tables.
class PsiStore : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    v_rrm_BandIndicator = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    v_rrm_FreqBandInUse = 0;
    ClearCells();
    cell = AddCell(871, 40);
    p_rrm_CampedCellPtr = cell;
    // These globals outlive a test; sets, marks or list lengths left from the one before would
    // count as received here.
    s_rrm_SysInfoBit = {};
    rrm40_18ResetPsiRcvFlags();
    rrm40_62InitPartialAck();
    v_rrm_AcqInProgress = 0;
    s_rrm_GprsMATable = {};
    s_rrm_PccchDesc = {};
    s_rrm_Psi4Msg = {};
    s_rrm_Psi5Msg = {};
    rrm40_ClearPsi2Tables();
  }
  // A PSI2, PSI4 or PSI5 instance with its change mark, index and count.
  static Bytes Instance(u8 type, u8 mark, u8 index, u8 count) {
    Bits b;
    // Count is the highest index, not the number of instances: count 1 means instances 0 and 1.
    // For PSI4 the ARFCN is 100 plus the index, so a stored entry tells which instance it came
    // from.
    b.Put(type, 6).Put(0, 2).Put(mark, 2).Put(index, 3).Put(count, 3);
    if (type == RRM_PMT_PSI2) b.Put(0, 6);
    if (type == RRM_PMT_PSI4) b.Put(0, 1).Put(100 + index, 10).Put(0x80, 8).Put(0, 1);
    if (type == RRM_PMT_PSI5) b.Put(0, 2);
    return b.Block();
  }
  static Bytes Psi3(u8 mark, u8 bis_count) {
    Bits b;
    b.Put(0x33, 6).Put(0, 2).Put(mark, 2).Put(bis_count, 4).Put(0, 16).Put(0, 8).Put(0, 1);
    return b.Block();
  }
  static Bytes Psi3bis(u8 mark, u8 index, u8 count) {
    Bits b;
    // Index and count are four bits wide here against three in Instance(), so this header takes 18
    // bits and reaches into the third octet.
    b.Put(0x34, 6).Put(0, 2).Put(mark, 2).Put(index, 4).Put(count, 4).Put(0, 1).Put(0, 1);
    return b.Block();
  }
  static bool Save(const Bytes& b, u8 group = 1, u8 position = 0) {
    return rrm40_15SavePsi(b.data(), static_cast<u8>(b.size()), group, position);
  }
  T_cell_info* cell = nullptr;
};

TEST_F(PsiStore, SetsAreCollectedUnderOneChangeMark) {
  const t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  EXPECT_FALSE(Save(Instance(RRM_PMT_PSI2, 1, 3, 2)));  // index above count
  // Count 2 makes a set of three, indices 0 to 2.
  EXPECT_TRUE(Save(Instance(RRM_PMT_PSI2, 1, 0, 2), 1, 5));
  EXPECT_TRUE(Save(Instance(RRM_PMT_PSI2, 1, 1, 2), 2, 3));
  EXPECT_TRUE(Save(Instance(RRM_PMT_PSI2, 1, 1, 2)));  // again: counted once
  EXPECT_EQ(s.Psi2NumRcv, 2);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi2);
  // Positions are kept as bits: group 1 at positions 5 and 0 gives 0x21 in the LR map, group 2 at
  // position 3 gives 0x08 in the HR map.
  EXPECT_EQ(a_rrm_LrBitMap[0], (1u << 5) | 1u);
  EXPECT_EQ(a_rrm_HrBitMap[0], 1u << 3);
  EXPECT_TRUE(Save(Instance(RRM_PMT_PSI2, 2, 2, 2)));  // another mark restarts
  EXPECT_EQ(s.Psi2NumRcv, 1);
  // Only index 2 is in under the new mark, hence bit 2 alone; what came under mark 1 no longer
  // counts.
  EXPECT_EQ(s.Psi2BitMap, 0x04);
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi2);
  Save(Instance(RRM_PMT_PSI2, 2, 0, 2));
  Save(Instance(RRM_PMT_PSI2, 2, 1, 2));
  EXPECT_TRUE(s_rrm_PsiRcvFlags.Psi2);
  // Each instance is kept in the slot of its index, with the message type in the upper six bits of
  // its first octet.
  EXPECT_EQ(s.a_Psi2[1][0] >> 2, RRM_PMT_PSI2);

  // PSI3 with no PSI3bis count still needs one PSI3bis.
  EXPECT_TRUE(Save(Psi3(1, 0)));
  EXPECT_FALSE(s_rrm_PsiRcvFlags.Psi3);
  EXPECT_FALSE(Save(Psi3bis(1, 1, 0)));
  EXPECT_TRUE(Save(Psi3bis(1, 0, 0)));
  EXPECT_TRUE(s_rrm_PsiRcvFlags.Psi3);
  EXPECT_FALSE(Save(Bytes{0x37 << 2, 0}));  // PSI13 is not recorded here

  // A block too short for its header is not recorded and changes nothing.
  const u8 vl_Psi2Map = s.Psi2BitMap;
  EXPECT_FALSE(Save(Bytes{RRM_PMT_PSI2 << 2}));
  // Two octets hold 16 of the 18 header bits, so the count is cut off.
  EXPECT_FALSE(Save(Bytes{RRM_PMT_PSI3BIS << 2, 0x40}));
  EXPECT_FALSE(Save(Bytes{RRM_PMT_PSI3 << 2}));
  EXPECT_EQ(s.Psi2BitMap, vl_Psi2Map);
  // The one-octet PSI3 ends before its change mark; the mark 1 stored earlier must survive it.
  EXPECT_EQ(s.Psi3ChangeMark, 1);
}

TEST_F(PsiStore, ChangeMarksAndPartialAcquisition) {
  v_rrm_PbcchChangeMark = 7;
  EXPECT_TRUE(rrm40_58PbcchChMkIncOne(0));
  // From 7, mark 0 is exactly one step, so this test and the one above exclude each other; mark 1
  // is two steps.
  EXPECT_FALSE(rrm40_57PbcchChMkIncMoreOne(0));
  EXPECT_TRUE(rrm40_57PbcchChMkIncMoreOne(1));
  EXPECT_FALSE(rrm40_58PbcchChMkIncOne(7));

  // Complete sets, then PSI_CHANGE_FIELD 4: only PSI4 is read again.
  for (u8 i = 0; i < 2; ++i) Save(Instance(RRM_PMT_PSI2, 0, i, 1), 1, static_cast<u8>(10 + i));
  Save(Psi3(0, 0));
  Save(Psi3bis(0, 0, 0));
  for (u8 i = 0; i < 2; ++i) Save(Instance(RRM_PMT_PSI4, 0, i, 1), 0, static_cast<u8>(4 + i));
  T_rrm_PsiRcvFlags& f = s_rrm_PsiRcvFlags;
  // No PSI1 went through Save(), so its flag and the one that makes PSI4 part of the acquisition
  // are set by hand; the completeness test below relies on them.
  f.Psi1 = f.Psi4ToBeRcv = 1;
  ASSERT_TRUE(f.Psi2 && f.Psi3 && f.Psi4);
  EXPECT_TRUE(rrm40_17PsiCompleteAcqFinished());
  Bits p;
  // Change mark 1 and PSI_CHANGE_FIELD 4.
  p.Put(0x31, 6).Put(0, 2).Put(1, 3).Put(4, 4);
  ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI1, p.Block().data(), 23), 0);
  rrm40_59PrepareforPartialAcq();
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_PSI);
  EXPECT_TRUE(v_rrm_PartialAcq.Psi4);
  EXPECT_FALSE(v_rrm_PartialAcq.Psi2 || v_rrm_PartialAcq.Psi3 || v_rrm_PartialAcq.Psi5);
  EXPECT_TRUE(f.Psi2 && f.Psi3);
  EXPECT_FALSE(f.Psi4);
  // 0x30 is bits 4 and 5, where the two PSI4 blocks were saved; these are the blocks to be read
  // again.
  EXPECT_EQ(a_rrm_HrBitMap[0], 0x30);  // the PSI4 positions only
  EXPECT_EQ(a_rrm_LrBitMap[1], 0);
  EXPECT_FALSE(rrm40_17PsiCompleteAcqFinished());
  // A PSI2 is not taken now; the PSI4 set is, and stored again.
  EXPECT_EQ(rrm40_60ProcessPartialAcq(Instance(RRM_PMT_PSI2, 1, 0, 1).data(), 23, 1, 0), 0);
  // The block carried mark 1; the stored 0 shows that it was passed over and the complete PSI2 set
  // stayed as it was.
  EXPECT_EQ(s_rrm_SysInfoBit.Psi2ChangeMark, 0);
  EXPECT_EQ(rrm40_60ProcessPartialAcq(Instance(RRM_PMT_PSI4, 1, 0, 1).data(), 23, 0, 4), 0);
  // The result is 0 until the last instance of a marked set is in; then it names the set, 0x08 for
  // PSI4.
  EXPECT_EQ(rrm40_60ProcessPartialAcq(Instance(RRM_PMT_PSI4, 1, 1, 1).data(), 23, 0, 5), 0x08);
  EXPECT_EQ(s_rrm_Psi4Msg.ChannelListLength, 2);
  EXPECT_EQ(s_rrm_Psi4Msg.s_rrm_ChannelListStruct[1].u.Arfcn, 101);
  // The other sets kept their flags, so the one set read again completes the whole.
  EXPECT_TRUE(rrm40_17PsiCompleteAcqFinished());
}

TEST_F(PsiStore, ReferenceListsAndMobileAllocations) {
  // Five reference frequency lists: four are kept.
  Bits b;
  b.Put(0x32, 6).Put(0, 2).Put(0, 2).Put(0, 3).Put(0, 3).Put(0, 1).Put(0, 1);
  // Each list takes 33 bits. After the 18 header bits, five lists use 183 of the 184 bits in a
  // 23-octet block.
  for (u8 n = 0; n < 5; ++n) b.Put(1, 1).Put(n, 4).Put(0, 4).Put(0x8E, 8).Put(5, 8).Put(0, 8);
  ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI2, b.Block().data(), 23), 0);
  // The decoder delivers all five, so the limit of four below is that of the store function.
  ASSERT_EQ(s_rrm_PakDLinkMsg.s_Psi2Msg.RefFreqLen, 5);
  rrm40_31StorePsi2();
  EXPECT_EQ(v_rrm_Rfl.NumEntries, 4);
  EXPECT_EQ(v_rrm_Rfl.S_Rfl[3].RflNumber, 3);

  // An allocation over RFL 1 (ARFCNs 10 and 20) and RFL 7, not carried:
  // bitmap 1 0, the last bit for the lowest frequency.
  rrm40_ClearPsi2Tables();
  v_rrm_Rfl.NumEntries = 1;
  v_rrm_Rfl.S_Rfl[0].RflNumber = 1;
  v_rrm_Rfl.S_Rfl[0].RflContLen = 4;
  // The origin is 0x05 followed by the top bit of the third octet, 0, which makes 10. The 0x20 in
  // the last octet sets offset 10, giving 20.
  const u8 vbm[4] = {0x8E, 0x05, 0x00, 0x20};  // variable bit map: 10 and 20
  std::memcpy(v_rrm_Rfl.S_Rfl[0].RflContents, vbm, 4);
  v_rrm_Ma.NumEntries = 1;
  v_rrm_Ma.S_Ma[0].MaNumber = 3;
  t_GprsMobileAllocationType& ma = v_rrm_Ma.S_Ma[0].S_GprsIe;
  ma = {};
  ma.Hsn = 9;
  ma.RflNumberLen = 2;
  // The list that was not received stands first, so it must be skipped without shifting the
  // bitmap: bit 0 still means 10 and bit 1 means 20.
  ma.RflNumber[0] = 7;
  ma.RflNumber[1] = 1;
  ma.u_ArfcnIndex.s_MaDescription.MaLength = 1;
  ma.u_ArfcnIndex.s_MaDescription.MaBitmap[0] = 0x02;
  // An SI13 allocation already in the table; the one from PSI2 has to go in behind it, at index 1.
  s_rrm_GprsMATable.NumEntries = 1;
  s_rrm_GprsMATable.s_Ma[0].MaNumber = RRM_MA_SI13;
  rrm40_28UpdateMa();
  ASSERT_EQ(s_rrm_GprsMATable.NumEntries, 2);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[1].MaNumber, 3);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[1].HSN, 9);
  ASSERT_EQ(s_rrm_GprsMATable.s_Ma[1].NbFreq, 1);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[1].FreqList[0], 20);

  // SI13's allocation over the cell allocation 10, 20, 0 with bits 1 0 1.
  const T_radio_freq_no ca[4] = {10, 20, 0, RRM_ARFCN_NONE};
  std::memcpy(s_rrm_CellChannelDesc.rf_cell_channels, ca, sizeof ca);
  t_GprsMobileAllocationType si13 = {};
  si13.Hsn = 4;
  si13.u_ArfcnIndex.s_MaDescription.MaLength = 2;
  // Bits 0 and 2 are set, which takes the first and third channels, 10 and 0. ARFCN 0 is a real
  // channel here and does not end the list.
  si13.u_ArfcnIndex.s_MaDescription.MaBitmap[0] = 0x05;
  rrm57_46StoreGprsMobileAllocation(&si13, 2);
  // Storing SI13's allocation drops the PSI2 entry put in above.
  EXPECT_EQ(s_rrm_GprsMATable.NumEntries, 1);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[0].MaNumber, RRM_MA_SI13);
  ASSERT_EQ(s_rrm_GprsMATable.s_Ma[0].NbFreq, 2);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[0].FreqList[0], 10);
  EXPECT_EQ(s_rrm_GprsMATable.s_Ma[0].FreqList[1], 0);
  EXPECT_EQ(v_rrm_Si13ChangeMark, 2);
}

// A PSI3 whose neighbours leave parameters out: {frequency, rxlev given,
// reselect offset given}.
Bytes Psi3Neighbours(std::initializer_list<std::tuple<u16, bool, bool>> cells) {
  Bits b;
  // 12 and 20 are the serving cell's own values; they differ from those the tests put in the cell
  // record, so the source of a value can be told.
  b.Put(0x33, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(0, 1).Put(0, 1).Put(12, 6).Put(20, 5).Put(0, 1).Put(0, 2);
  b.Put(0, 3).Put(0, 1).Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 1);
  for (auto [f, rx, off] : cells) {
    b.Put(1, 1).Put(f, 10).Put(9, 6).Put(0, 3);
    // Each optional part is a presence bit, followed by its values when that bit is 1. Access
    // level 30 and power 7 come or stay away together.
    rx ? b.Put(1, 1).Put(30, 6).Put(7, 5) : b.Put(0, 1);
    b.Put(0, 1);
    off ? b.Put(1, 1).Put(3, 5) : b.Put(0, 1);
    b.Put(0, 1).Put(0, 1).Put(0, 4).Put(0, 3);
  }
  b.Put(0, 1);
  return b.Block();
}

TEST_F(PsiStore, NeighboursTakeWhatTheyLeaveOutFromTheCellBefore) {
  cell->rxlev_access_min = 8;
  cell->gprs_ms_txpwr_max_cch = 11;
  T_cell_info* a = AddCell(20);
  T_cell_info* b = AddCell(30);
  T_cell_info* c = AddCell(40);
  const Bytes psi3 = Psi3Neighbours({{20, false, true}, {30, true, false}, {40, false, false}});
  std::memcpy(s_rrm_SysInfoBit.a_Psi3, psi3.data(), 23);
  rrm40_54UpdateCellInfo();
  // The first neighbour has none before it and takes 8 and 11 from the camped cell's record, not
  // the 12 in the PSI3. The mask keeps the six bits that the message field has.
  EXPECT_EQ(a->rxlev_access_min & 0x3F, 8);
  EXPECT_EQ(a->gprs_ms_txpwr_max_cch, 11);
  EXPECT_EQ(a->cell_reselect_offset, 3);
  EXPECT_EQ(b->rxlev_access_min & 0x3F, 30);
  // The offset is not inherited: left out, it becomes 16 and not the 3 of the cell before.
  EXPECT_EQ(b->cell_reselect_offset, 16);
  EXPECT_EQ(c->rxlev_access_min & 0x3F, 30);
  // Inheritance runs along the list: c takes 30 and 7 from b, which gave its own.
  EXPECT_EQ(c->gprs_ms_txpwr_max_cch, 7);
  EXPECT_EQ(c->bsic_recieved_from_nw, 9);
  EXPECT_TRUE(c->GprsReselParamRecvFlag && cell->GprsReselParamRecvFlag);
  // The pointer ends on the last neighbour handled, the one a following cell would inherit from.
  EXPECT_EQ(p_rrm_PrevFreqPtr, c);
}

TEST_F(PsiStore, BaListFromPsi3AndPsi3bisStopsAt33) {
  const Bytes psi3 = Psi3Neighbours({{1, false, false}, {2, false, false}, {3, false, false}});
  std::memcpy(s_rrm_SysInfoBit.a_Psi3, psi3.data(), 23);
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  s.Psi3bisCount = 6;
  for (u8 k = 0; k < 7; ++k) {
    Bits b;
    b.Put(0x34, 6).Put(0, 2).Put(0, 2).Put(k, 4).Put(6, 4);
    // A start frequency and five more, each one above the last: k = 0 gives 50 to 55, k = 1 gives
    // 60 to 65.
    b.Put(1, 1).Put(50 + 10 * k, 10).Put(1, 6).Put(0, 8).Put(5, 4).Put(0, 3);
    for (int i = 0; i < 5; ++i) b.Put(1, 1).Put(1, 6).Put(0, 8);
    b.Put(0, 1).Put(0, 1);
    const Bytes blk = b.Block();
    std::memcpy(s.a_Psi3bis[k], blk.data(), 23);
    // The blocks are copied in without Save(), so their bitmap has to be built here.
    s.Psi3bisBitMap = static_cast<u16>(s.Psi3bisBitMap | 1u << k);
  }
  rrm40_53UpdateBalist();
  const T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  EXPECT_EQ(ba[0], 1);
  EXPECT_EQ(ba[3], 50);
  EXPECT_EQ(ba[8], 55);
  // Three from PSI3 and six from each of the first five PSI3bis make 33, so index 32 holds 95 and
  // the frequencies from 100 on are dropped.
  EXPECT_EQ(ba[32], 95);
  EXPECT_EQ(std::count(ba, ba + RRM_BA_SIZE, RRM_ARFCN_NONE), 0);
}

TEST_F(PsiStore, Psi13AndSi13) {
  v_rrm_Rac = 5;
  Bits b;
  b.Put(0x37, 6).Put(0, 2).Put(3, 3).Put(2, 4).Put(0, 1).Put(1, 1).Put(6, 4).Put(2, 4).Put(5, 3).Put(3, 3).Put(1, 1).Put(0, 1).Put(700, 10);
  ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, b.Block().data(), 23), 0);
  rrm40_65SavePsi13();
  // This PSI13 names a PBCCH and carries no routing area, so the old 5 gives way to 255, unknown.
  EXPECT_EQ(v_rrm_Rac, 255);
  EXPECT_EQ(v_rrm_SpgcCcchSup, 255);
  EXPECT_EQ(v_rrm_BcchChangeMark, 3);
  EXPECT_EQ(v_rrm_SiChangeField, 2);
  EXPECT_TRUE(cell->PbcchPresentFlag);
  EXPECT_EQ(cell->pbcch_location, 3);
  EXPECT_EQ(cell->psi1_repeat_period, 6);
  EXPECT_EQ(v_rrm_ArfcnFlag, RRM_ARFCN_GIVEN);
  EXPECT_EQ(v_rrm_ARFCN, 700);
  EXPECT_EQ(v_rrm_Tsc, 5);

  // The live SI13 on BCCH: no PBCCH, its options and the raw block kept.
  Bytes si13 = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5a, 0x6f, 0xc9, 0xf1, 0x40, 0x08, 0x41, 0x1b};
  // The block is filled to 23 octets with the padding octet 0x2B; the comparison with the kept
  // copy below covers the padding too.
  si13.resize(23, 0x2B);
  rrm57_40UpdateSysinfo13(si13.data());
  // PSI13 set this flag a moment ago, so the SI13 has to clear it.
  EXPECT_FALSE(cell->PbcchPresentFlag);
  EXPECT_EQ(v_rrm_Rac, 0);
  EXPECT_EQ(v_rrm_SpgcCcchSup, 0);
  // From octet 0x18: its top two bits end the RAC, the next is SPGC 0, and the following 110 is
  // the threshold 6.
  EXPECT_EQ(v_rrm_PriorityAccessThr, 6);
  EXPECT_EQ(v_rrm_NMO, 1);
  EXPECT_EQ(v_rrm_BsCvMax, 15);
  EXPECT_EQ(v_rrm_TavgW, 16);
  EXPECT_EQ(v_rrm_BcchChangeMark, 1);
  EXPECT_EQ(Bytes(s_rrm_SysInfoBit.a_SiPsi13, s_rrm_SysInfoBit.a_SiPsi13 + 23), si13);
  EXPECT_TRUE(v_rrm_ReceivedSysinfoFlags & RRM_SI_FLAG_SI13);
  EXPECT_EQ(v_rrm_PSI_1_13_RECEIPT, 1);
}

TEST_F(PsiStore, Psi4AndPsi5ListsStopAt32) {
  Bits p4;
  p4.Put(0x35, 6).Put(0, 2).Put(0, 2).Put(0, 3).Put(0, 3);
  // The first channel has no leading 1; a width of 0 adds no bit.
  for (int i = 0; i < 8; ++i) p4.Put(i ? 1 : 0, i ? 1 : 0).Put(0, 1).Put(200 + i, 10).Put(1, 8);
  p4.Put(0, 1);
  for (int k = 0; k < 5; ++k) {
    ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI4, p4.Block().data(), 23), 0);
    rrm40_34StorePsi4();
  }
  EXPECT_EQ(s_rrm_Psi4Msg.ChannelListLength, 32);
  // Each pass adds eight to the list, so the fourth fills it with 207 in the last place and the
  // fifth finds no room.
  EXPECT_EQ(s_rrm_Psi4Msg.s_rrm_ChannelListStruct[31].u.Arfcn, 207);

  Bits p5;
  p5.Put(0x36, 6).Put(0, 2).Put(2, 2).Put(0, 3).Put(0, 3).Put(0, 1).Put(1, 1).Put(1, 2).Put(0, 1).Put(0, 1);
  // Each group is a start and 14 steps of one: 10 to 24, 40 to 54, 70 to 84. That makes 45, of
  // which 32 are kept, and entry 15 is the start of the second group.
  for (int g = 0; g < 3; ++g) p5.Put(g ? 1 : 0, g ? 1 : 0).Put(10 + 30 * g, 10).Put(14, 5).Put(0, 3).Put(0x7FFF, 14);
  p5.Put(0, 1);
  ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI5, p5.Block().data(), 23), 0);
  rrm40_35StorePsi5();
  EXPECT_EQ(s_rrm_Psi5Msg.ExtMeasFlag, 1);
  EXPECT_EQ(s_rrm_Psi5Msg.s_rrm_ExtParamStruct.NumExtFreq, 32);
  EXPECT_EQ(s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtFreqList[15], 40);
  EXPECT_EQ(s_rrm_Psi5Msg.s_rrm_ExtParamStruct.ExtRepPeriod, 5);
  EXPECT_EQ(v_rrm_Psi5ChangeMark, 2);
}

TEST_F(PsiStore, SuitabilityOfAPbcchCell) {
  s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
  auto psi2 = [](u8 mcc2) {
    Bits b;
    b.Put(0x32, 6).Put(0, 2).Put(0, 2).Put(0, 3).Put(0, 3).Put(1, 1);
    // The location area: three PLMN octets and the area code 0x0001. Only the second octet varies,
    // so 0xF2 makes it another network than the selected one.
    for (u8 o : {u8{0x00}, mcc2, u8{0x10}, u8{0x00}, u8{0x01}}) b.Put(o, 8);
    b.Put(0, 8).Put(0x1B39, 16).Put(0, 1).Put(0, 4);
    return b.Block();
  };
  auto psi3 = [](u8 barred) {
    Bits b;
    b.Put(0x33, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(barred, 1).Put(0, 1).Put(10, 6).Put(19, 5).Put(0, 1).Put(0, 2).Put(0, 8).Put(0, 1);
    return b.Block();
  };
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  s.Psi2Count = 0;
  EXPECT_EQ(rrm40_26CellSuitable(871), 255);  // no cell identification
  std::memcpy(s.a_Psi2[0], psi2(0xF1).data(), 23);
  std::memcpy(s.a_Psi3, psi3(0).data(), 23);
  // Cleared so that the C1 flag checked at the end can only come from the calls below.
  cell->flags = 0;
  // Network matches, cell not barred, and C1 is 40 - 10 = 30.
  EXPECT_EQ(rrm40_26CellSuitable(871), 43);
  EXPECT_EQ(cell->lai[4], 0x01);
  EXPECT_EQ(cell->rxlev_access_min & 0x3F, 10);
  std::memcpy(s.a_Psi3, psi3(1).data(), 23);
  EXPECT_EQ(rrm40_26CellSuitable(871), 5);
  // The unbarred PSI3 is put back so that the network is the only thing wrong in the next call.
  std::memcpy(s.a_Psi3, psi3(0).data(), 23);
  std::memcpy(s.a_Psi2[0], psi2(0xF2).data(), 23);
  EXPECT_EQ(rrm40_26CellSuitable(871), 2);
  std::memcpy(s.a_Psi2[0], psi2(0xF1).data(), 23);
  cell->rx_level = 2;  // C1 -8
  // Level 2 against the minimum of 10, with network and barring in order again: the answer is 0
  // and the cell is flagged.
  EXPECT_EQ(rrm40_26CellSuitable(871), 0);
  EXPECT_TRUE(cell->flags & RRM_CELL_C1_NOT_OK);
}

}  // namespace
