// CSN.1 packet messages: the dispatcher and its bounds, the structs whose
// lengths move what follows, list capacities, the live SI13, and the
// uplink encoders with a report split over two blocks.
#include <cstring>

#include "lint.h"
#include "rrm85csn1.h"
#include "rrmcsn1.h"

namespace {

using namespace rrmtest;

// Decoding fills one global record, s_rrm_PakDLinkMsg, so a test calls Decode first and then reads
// the result through Msg(). The band globals are set again before each test because a PSI1 can
// change v_rrm_BandIndicator.
class Csn1 : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    v_rrm_BandIndicator = 0;
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
  }
  static s16 Decode(u16 code, const Bytes& b) { return rrm85_01Csn1InitMsgDecode(code, b.data(), static_cast<u16>(b.size())); }
  // This is a reference to the live record, not a copy: whatever is held from it shows the next
  // message as soon as Decode runs again.
  static const t_PakDLinkMessageType& Msg() { return s_rrm_PakDLinkMsg; }
};

// A cell selection struct with nothing optional.
Bits& PlainCellSel(Bits& b) { return b.Put(0, 3).Put(0, 5); }

TEST_F(Csn1, DispatcherCodesAndTheClearedRecord) {
  const Bytes block(44, 0x2B);
  for (u16 code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 19}) EXPECT_EQ(Decode(code, block), 0) << code;
  for (u16 code : {0, 10, 11, 12, 14, 18, 20, 0xFFFF}) {
    // The record is filled with a nonzero pattern first, so the zeros counted below must come from
    // the decoder, which clears the record even for a code it rejects.
    std::memset(&s_rrm_PakDLinkMsg, 0xA5, sizeof s_rrm_PakDLinkMsg);
    EXPECT_EQ(Decode(code, block), -1) << code;
    const u8* p = reinterpret_cast<const u8*>(&s_rrm_PakDLinkMsg);
    EXPECT_EQ(std::count(p, p + sizeof s_rrm_PakDLinkMsg, 0), static_cast<long>(sizeof s_rrm_PakDLinkMsg)) << code;
  }
}

TEST_F(Csn1, BoundsOfReads) {
  const Bytes d(44, 0x5A);
  u32 off = 180;
  // Bit 180 is the fifth bit of octet 22, so four bits give the low half of 0x5A, which is 0xA. A
  // read ending exactly on the limit, 180 + 4 = 184, is still allowed.
  EXPECT_EQ(rrm87_51GetBitsAndCheckOverflow(d.data(), &off, 4, 184), 0xAu);
  EXPECT_EQ(off, 184u);
  EXPECT_EQ(rrm87_51GetBitsAndCheckOverflow(d.data(), &off, 1, 184), 0xFFFFFFFFu);
  EXPECT_EQ(off, 184u);
  off = 350;
  // Two bits are left before 352, but a read of three takes neither: a refused read returns all
  // ones and leaves the offset alone.
  EXPECT_EQ(rrm87_51GetBitsAndCheckOverflow(d.data(), &off, 3, 352), 0xFFFFFFFFu);
  EXPECT_EQ(off, 350u);
  // The data's own length bounds the reads too: a PSI4 cut after three
  // octets keeps the fields read before, all ones after, and its channel
  // list ends at the bound.
  const Bytes cut = {0xD4, 0x40, 0xD5};
  EXPECT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI4, cut.data(), 3), 0);
  EXPECT_EQ(v_rrm_MaxBits, 24u);
  const t_ChannelListType& c = Msg().s_Psi4Msg.s_Psi4ChannelList[0];
  EXPECT_EQ(c.ArfcnMaioFlag, RRM_MAIO_GIVEN);
  EXPECT_EQ(c.u_ArfcnMaioDesc.u_MaioDesc.MaNumber, 10);
  EXPECT_EQ(c.u_ArfcnMaioDesc.u_MaioDesc.Maio, 0xFF);
  EXPECT_EQ(c.TimeSlotAllocation, 0xFF);
  // A flag read past the end comes back as ones and looks set, so no zero bit arrives to close the
  // list and the bound has to end it.
  EXPECT_EQ(Msg().s_Psi4Msg.ChannelListLen, 3);
  EXPECT_EQ(v_rrm_Offset, 24u);
}

TEST_F(Csn1, Si13WithoutRestOctetsAndTheLiveCell) {
  // The first bit is coded against the 0x2B padding, whose first bit is 0. A block of plain
  // padding therefore says that nothing follows, which counts as success with an empty record.
  EXPECT_EQ(Decode(RRM_CSN_SI13, Bytes(20, 0x2B)), 0);
  const u8* p = reinterpret_cast<const u8*>(&s_rrm_PakDLinkMsg);
  EXPECT_EQ(std::count(p, p + sizeof s_rrm_PakDLinkMsg, 0), static_cast<long>(sizeof s_rrm_PakDLinkMsg));

  // The first octet, 0x90, is 1 001 0000: a leading 1 that differs from the padding, change mark 1
  // and SI change field 0. In the third octet, 0x18, the bits 110 are the access threshold 6.
  const Bytes live = {0x90, 0x00, 0x18, 0x5a, 0x6f, 0xc9, 0xf1, 0x40, 0x08, 0x41, 0x1b, 0x2b,
                      0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b, 0x2b};
  ASSERT_EQ(Decode(RRM_CSN_SI13, live), 0);
  const t_SI13RestOctetMsgType& m = Msg().s_SI13RestOctetMsg;
  EXPECT_EQ(m.PageMode, 1);
  EXPECT_EQ(m.BcchChangeMark, 1);
  EXPECT_EQ(m.SiChangeField, 0);
  EXPECT_EQ(m.Si13ChangeFlag, 0);
  EXPECT_EQ(m.PbcchPresentFlag, 0);
  const auto& n = m.u_PbcchPresence.s_PbcchNotPresent;
  EXPECT_EQ(n.Rac, 0);
  EXPECT_EQ(n.SpgcCcchSup, 0);
  EXPECT_EQ(n.PriorityAccessThr, 6);
  EXPECT_EQ(n.NetworkControlOrder, 0);
  const t_GprsCellOptionsType& o = n.s_GprsCellOptions;
  // After the last PAN value comes a set extension bit with length code 5, so six more bits have
  // to be skipped before Alpha. Skipping one too few or too many would shift the power control
  // values checked next.
  EXPECT_EQ((std::vector<u8>{o.NMO, o.T3168, o.T3192, o.DrxTimerMax, o.AccessBurstType, o.ControlAckType, o.BsCvMax,
                             o.PanTimerFlag, o.PanDec, o.PanInc, o.PanMax}),
            (std::vector<u8>{1, 3, 2, 3, 0, 1, 15, 1, 1, 1, 7}));
  const t_GprsPowerControlParamsType& pc = n.s_GprsPowerControlParams;
  EXPECT_EQ((std::vector<u8>{pc.Alpha, pc.TAvgW, pc.TAvgT, pc.PcMeasChan, pc.NAvgI}), (std::vector<u8>{0, 16, 16, 0, 8}));
  EXPECT_EQ(v_rrm_Offset, 83u);
}

TEST_F(Csn1, MobileAllocationBitmapsAndPbcchCarriers) {
  struct Case {
    u8 ma_length;
    u8 first, second;  // bitmap octets as kept
  };
  // The length field holds the bitmap size minus one: 7 stands for eight bits and 9 for ten. The
  // two bits left over in the second case are kept at the low end of the second octet, so binary
  // 10 reads as 0x02.
  for (const Case c : {Case{7, 0xA5, 0}, Case{9, 0xA5, 0x02}}) {
    Bits b;
    b.Put(1, 1).Put(3, 3).Put(2, 4).Put(1, 1).Put(1, 2);  // SI13 with a change mark and an allocation
    b.Put(5, 6).Put(0, 1).Put(0, 1).Put(c.ma_length, 6).Put(0xA5, 8);
    if (c.ma_length == 9) b.Put(2, 2);
    // These fields follow the bitmap directly, so the period 9 and the ARFCN 700 come out right
    // just when the decoder has taken exactly MaLength + 1 bits before them.
    b.Put(1, 1).Put(9, 4).Put(7, 4).Put(2, 3).Put(5, 3).Put(0, 1).Put(1, 1).Put(700, 10);  // PBCCH on an ARFCN
    ASSERT_EQ(Decode(RRM_CSN_SI13, b.Block(20)), 0);
    const t_GprsMobileAllocationType& ma = Msg().s_SI13RestOctetMsg.s_ChgMarkGprsMAStructType.s_GprsMobileAllocation;
    EXPECT_EQ(ma.Hsn, 5);
    EXPECT_EQ(ma.u_ArfcnIndex.s_MaDescription.MaLength, c.ma_length);
    EXPECT_EQ(ma.u_ArfcnIndex.s_MaDescription.MaBitmap[0], c.first);
    EXPECT_EQ(ma.u_ArfcnIndex.s_MaDescription.MaBitmap[1], c.second);
    const auto& p = Msg().s_SI13RestOctetMsg.u_PbcchPresence.s_PbcchPresent;
    EXPECT_EQ(p.PsiRepeatPeriod, 9);
    EXPECT_EQ(p.s_PbcchDescription.ArfcnFlag, RRM_ARFCN_GIVEN);
    EXPECT_EQ(p.s_PbcchDescription.u_ArfcnVal.Arfcn, 700);
  }
  // PSI13 codes the carrier as 0 BCCH, 1 0 ARFCN, 1 1 MAIO.
  Bits b;
  b.Put(0x37, 6).Put(0, 2).Put(2, 3).Put(0, 4).Put(0, 1).Put(1, 1).Put(3, 4).Put(1, 4).Put(2, 3).Put(3, 3);
  b.Put(1, 1).Put(1, 1).Put(17, 6);
  ASSERT_EQ(Decode(RRM_CSN_PSI13, b.Block()), 0);
  EXPECT_EQ(Msg().s_Psi13Msg.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription.ArfcnFlag, RRM_MAIO_GIVEN);
  EXPECT_EQ(Msg().s_Psi13Msg.u_PbcchPresence.s_PbcchPresent.s_PbcchDescription.u_ArfcnVal.Maio, 17);
}

// PSI1 with a cell options extension of 33 bits before the PRACH parameters.
Bits Psi1(u32 ext_length, bool r99) {
  Bits b;
  b.Put(0x31, 6).Put(0, 2).Put(3, 3).Put(4, 4).Put(2, 4).Put(5, 6).Put(0, 1).Put(1, 1);
  b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1);
  b.Put(1, 1).Put(ext_length, 6);
  // The length code is one less than the number of bits, hence the <= in the loop: code 32 gives
  // 33 bits, one more than a single 32-bit read can return. They are ones, so reading any of them
  // as a parameter would show.
  for (u32 i = 0; i <= ext_length; ++i) b.Put(1, 1);
  b.Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(0, 1);
  b.Put(0, 1).Put(1, 2).Put(2, 4).Put(3, 4);
  b.Put(5, 4).Put(16, 5).Put(16, 5).Put(3, 4).Put(0, 1).Put(1, 1).Put(8, 4).Put(1, 1);
  // The band indicator is the last of these four bits. It reaches v_rrm_BandIndicator, which SetUp
  // left at 0, and not just the message record.
  if (r99) b.Put(1, 1).Put(0, 2).Put(1, 1);
  return b;
}

TEST_F(Csn1, Psi1ExtensionIsPassedOverAndTheBandIndicatorIsTaken) {
  ASSERT_EQ(Decode(RRM_CSN_PSI1, Psi1(32, true).Block()), 0);
  const t_Psi1MsgType& m = Msg().s_Psi1Msg;
  EXPECT_EQ(m.PsiChangeField, 4);
  EXPECT_EQ(m.s_PrachControlParams.AccControlClass, 0x1234);
  // The octet 0x1B is 00 01 10 11, which gives one two-bit retransmission value for each of the
  // four entries.
  EXPECT_EQ((std::vector<u8>(m.s_PrachControlParams.MaxRetrans, m.s_PrachControlParams.MaxRetrans + 4)),
            (std::vector<u8>{0, 1, 2, 3}));
  EXPECT_EQ(m.s_PrachControlParams.S, 5);
  EXPECT_EQ(m.s_PccchOrgParams.BsPagBlksRes, 2);
  EXPECT_EQ(m.s_GlobalPowerControlParams.IntMeasChanListAvail, 1);
  EXPECT_EQ(m.s_GlobalPowerControlParams.NAvgI, 8);
  EXPECT_EQ(m.PsiStatusInd, 1);
  EXPECT_EQ(v_rrm_BandIndicator, 1);
}

// PSI3 up to its neighbour groups.
Bits Psi3Head() {
  Bits b;
  b.Put(0x33, 6).Put(0, 2).Put(1, 2).Put(0, 4);
  b.Put(0, 1).Put(0, 1).Put(10, 6).Put(19, 5).Put(0, 1).Put(0, 2);
  b.Put(2, 3).Put(0, 1).Put(0, 1).Put(1, 1).Put(0, 1).Put(0, 1);
  return b;
}

TEST_F(Csn1, Psi3NeighbourGroups) {
  Bits b = Psi3Head();
  b.Put(1, 1).Put(20, 10).Put(7, 6);  // a group of one cell
  PlainCellSel(b).Put(0, 4).Put(0, 3);
  b.Put(1, 1).Put(600, 10).Put(8, 6);  // then one of six: five cells kept in all
  PlainCellSel(b).Put(5, 4).Put(0, 3);
  // The difference width is coded as one less than the number of bits, so the 0 written above
  // means one-bit differences. Each adds to the frequency before it: 600, 601, 602 and so on.
  for (int i = 0; i < 5; ++i) PlainCellSel(b.Put(1, 1).Put(9, 6));
  b.Put(0, 1);
  ASSERT_LE(b.Size(), 184u);
  ASSERT_EQ(Decode(RRM_CSN_PSI3, b.Block()), 0);
  const t_Psi3MsgType& m = Msg().s_Psi3Msg;
  // The first group gives one cell and the second six, but the list holds five. Entry 4 is thus
  // the fourth cell of the second group, at 600 + 3 = 603, and two cells are dropped.
  EXPECT_EQ(m.NeiCellParamsLen, 5);
  EXPECT_EQ(m.s_NeiCellParams[0].Frequency, 20);
  EXPECT_EQ(m.s_NeiCellParams[0].Bsic, 7);
  EXPECT_EQ(m.s_NeiCellParams[1].Frequency, 600);
  EXPECT_EQ(m.s_NeiCellParams[4].Frequency, 603);
  EXPECT_EQ(m.s_GenCellSel.RandomAccRetry, 1);
  // The dropped cells are still read bit by bit. If the decoder stopped at the full list, whatever
  // follows the groups would be read from the middle of a cell.
  EXPECT_EQ(v_rrm_Offset, b.Size());
  EXPECT_TRUE(HasGd(0x0C572201));
  // The two entries tell different cases apart: 0x0C572201 appears when the list overflows,
  // 0x0C572200 when one group announces more than five further cells. This has to be checked
  // before the second message is decoded.
  EXPECT_FALSE(HasGd(0x0C572200));
  // More than five remaining cells are reported and decoded on.
  Bits c = Psi3Head();
  c.Put(1, 1).Put(30, 10).Put(7, 6);
  PlainCellSel(c).Put(6, 4).Put(0, 3);
  for (int i = 0; i < 6; ++i) PlainCellSel(c.Put(1, 1).Put(9, 6));
  c.Put(0, 1);
  ASSERT_EQ(Decode(RRM_CSN_PSI3, c.Block()), 0);
  EXPECT_TRUE(HasGd(0x0C572200));
  EXPECT_EQ(Msg().s_Psi3Msg.NeiCellParamsLen, 5);
  EXPECT_EQ(v_rrm_Offset, c.Size());
}

TEST_F(Csn1, Psi3bisParameters2) {
  Bits b;
  b.Put(0x34, 6).Put(0, 2).Put(0, 2).Put(1, 4).Put(1, 4).Put(0, 1);
  b.Put(1, 1).Put(2, 2);  // a second generation entry: nothing
  b.Put(1, 1).Put(0, 2);  // an entry of two cells with pointer 1
  // The second ARFCN comes from a difference: width code 1 means two bits, their value is 3, and
  // 100 + 3 = 103.
  b.Put(1, 1).Put(1, 1).Put(100, 10).Put(1, 1).Put(0, 1).Put(5, 3).Put(1, 4).Put(1, 3).Put(3, 2).Put(0, 1).Put(1, 1).Put(6, 3);
  b.Put(0, 1).Put(1, 2).Put(0, 1);
  for (int s = 0; s < 2; ++s) b.Put(1, 1).Put(s + 2, 3).Put(0, 1).Put(0, 5).Put(3, 3).Put(10, 5).Put(4, 5);
  b.Put(0, 1);
  ASSERT_EQ(Decode(RRM_CSN_PSI3BIS, b.Block()), 0);
  const t_Psi3BisMsgType& m = Msg().s_Psi3bisMsg;
  EXPECT_EQ(m.NeiCellLen, 0);
  ASSERT_EQ(m.NeiCell2Len, 2);
  EXPECT_EQ(m.s_NeiCellParams2[0].GenerationBit, 2);
  EXPECT_EQ(m.s_NeiCellParams2[0].NumFreq, 0);
  const t_NeiCellParams2Type& e = m.s_NeiCellParams2[1];
  ASSERT_EQ(e.NumFreq, 2);
  EXPECT_EQ(e.s_params[1].Arfcn, 103);
  EXPECT_EQ(e.s_params[1].Bcc, 6);
  EXPECT_EQ(e.s_params[1].CellParamPointer, 1);
  EXPECT_EQ(e.s_NeiParamSet[0].Ncc, 2);
  EXPECT_EQ(e.s_NeiParamSet[1].Ncc, 3);
  EXPECT_EQ(e.s_NeiParamSet[1].GprsReselOffset, 4);
  // The second generation entry takes a place in the list with NumFreq 0 but isn't reported as an
  // error.
  EXPECT_EQ(GdCount(), 0u);
}

TEST_F(Csn1, OrdersByTheirAddress) {
  // A PMO for the third address form is decoded from PMO_INDEX on.
  Bits b;
  b.Put(0x05, 6).Put(0, 2).Put(3, 2).Put(2, 3).Put(3, 3).Put(1, 1).Put(2, 2).Put(0, 1).Put(1, 1);
  // The count field is one less than the number of indices, so 1 announces two.
  b.Put(1, 1).Put(1, 5).Put(4, 6).Put(9, 6);  // removed frequencies 4 and 9
  // Here the count is that of the further frequencies, two after the start, and width code 2 means
  // three-bit differences. They accumulate: 500, 500 + 3 = 503, 503 + 4 = 507.
  b.Put(1, 1).Put(500, 10).Put(12, 6).Put(0, 1).Put(2, 5).Put(2, 3).Put(3, 3).Put(13, 6).Put(0, 1).Put(4, 3).Put(14, 6).Put(0, 1);
  b.Put(0, 1).Put(0, 1);
  ASSERT_EQ(Decode(RRM_CSN_PMO, b.Block(44)), 0);
  const t_PakMeasOrdType& m = Msg().s_PakMeasOrd;
  EXPECT_EQ(m.TfiFlag, RRM_ADDR_OTHER);
  EXPECT_EQ(m.PmoIndex, 2);
  EXPECT_EQ(m.PmoCount, 3);
  EXPECT_EQ(m.s_NcMeasParams.NetworkCtlOrd, 2);
  const t_NcFreqListType& l = m.s_NcMeasParams.s_NcFreqList;
  EXPECT_EQ(l.NrOfRemFreq, 2);
  EXPECT_EQ(l.RemFreqIndex[1], 9);
  ASSERT_EQ(l.AddFreqListLen, 3);
  EXPECT_EQ((std::vector<u16>{l.s_AddFreqList[0].Freq, l.s_AddFreqList[1].Freq, l.s_AddFreqList[2].Freq}),
            (std::vector<u16>{500, 503, 507}));
  EXPECT_EQ(l.s_AddFreqList[2].Bsic, 14);
  EXPECT_EQ(m.ExtMeasFlag, 0);

  // A PCCO for a TLLI with its target; one for another technology stops.
  Bits c;
  c.Put(0x01, 6).Put(0, 2).Put(2, 2).Put(0xC0001234, 32).Put(0, 1).Put(1, 1).Put(871, 10).Put(63, 6).Put(1, 2).Put(0, 1).Put(0, 1);
  ASSERT_EQ(Decode(RRM_CSN_PCCO, c.Block(44)), 0);
  const t_PakCellChgOrdType& o = Msg().s_PakCellChgOrd;
  EXPECT_EQ(o.TfiFlag, RRM_ADDR_TLLI);
  EXPECT_EQ(o.u_TfiTlli.Tlli, 0xC0001234u);
  EXPECT_EQ(o.CellChgParamsPresence, 1);
  EXPECT_EQ(o.s_CellChgParams.ImmediateRel, 1);
  EXPECT_EQ(o.s_CellChgParams.Arfcn, 871);
  EXPECT_EQ(o.s_CellChgParams.Bsic, 63);
  EXPECT_EQ(o.s_NcMeasParamsStruct.NetworkCtlOrd, 1);
  Bits d;
  // The set bit after the TFI 7 announces a target of another technology. Decoding ends right
  // there, at 6 + 2 + 1 + 1 + 5 + 1 = 16 bits, and the ones behind it stay unread.
  d.Put(0x01, 6).Put(0, 2).Put(0, 1).Put(1, 1).Put(7, 5).Put(1, 1).Put(0xFFFF, 16);
  ASSERT_EQ(Decode(RRM_CSN_PCCO, d.Block(44)), 0);
  EXPECT_EQ(Msg().s_PakCellChgOrd.u_TfiTlli.s_GlobalTfi.DownLinkTfi, 7);
  EXPECT_EQ(Msg().s_PakCellChgOrd.CellChgParamsPresence, 0);
  EXPECT_EQ(v_rrm_Offset, 16u);
}

TEST_F(Csn1, ListsStopAtTheirCapacity) {
  // A PMO group of nineteen added frequencies: seventeen kept, the rest
  // read past in step, so the extended parameters after it are found.
  Bits b;
  b.Put(0x05, 6).Put(0, 2).Put(2, 2).Put(0xC0000001, 32).Put(0, 3).Put(0, 3).Put(1, 1).Put(0, 2).Put(0, 1).Put(1, 1);
  // The group runs from 10 to 28 in steps of one. With seventeen kept, the last entry, index 16,
  // is 10 + 16 = 26. The message takes 228 bits, so it needs the 44-octet block; 23 octets hold
  // 184.
  b.Put(0, 1).Put(1, 1).Put(10, 10).Put(1, 6).Put(0, 1).Put(18, 5).Put(0, 3);
  for (int i = 0; i < 18; ++i) b.Put(1, 1).Put(2, 6).Put(0, 1);
  b.Put(0, 1).Put(1, 1).Put(2, 2);
  ASSERT_EQ(Decode(RRM_CSN_PMO, b.Block(44)), 0);
  const t_PakMeasOrdType& m = Msg().s_PakMeasOrd;
  EXPECT_EQ(m.TfiFlag, RRM_ADDR_TLLI);
  EXPECT_EQ(m.Tlli, 0xC0000001u);
  EXPECT_EQ(m.s_NcMeasParams.s_NcFreqList.AddFreqListLen, 17);
  EXPECT_EQ(m.s_NcMeasParams.s_NcFreqList.s_AddFreqList[16].Freq, 26);
  EXPECT_EQ(m.ExtMeasFlag, 1);
  EXPECT_EQ(m.s_ExtMeasParamsStruct.ExtMeasOrder, 2);
  EXPECT_EQ(v_rrm_Offset, b.Size());
  EXPECT_TRUE(HasGd(0x0C572C01));

  // PSI5 with two extended frequency groups.
  Bits p;
  p.Put(0x36, 6).Put(0, 2).Put(3, 2).Put(1, 3).Put(2, 3).Put(0, 1).Put(1, 1).Put(1, 2).Put(1, 1).Put(2, 2).Put(1, 1).Put(7, 5).Put(0, 1);
  // The first group has two further frequencies with two-bit differences, 3 and 1. The second has
  // none but still carries its width field, which must be read for the offset to end at the
  // message size.
  p.Put(0, 10).Put(2, 5).Put(1, 3).Put(3, 2).Put(1, 2).Put(1, 1).Put(10, 10).Put(0, 5).Put(0, 3).Put(0, 1);
  ASSERT_EQ(Decode(RRM_CSN_PSI5, p.Block()), 0);
  const t_Em1StructType& e = Msg().s_Psi5Msg.s_ExtMeasParams.s_Em1Info;
  EXPECT_EQ(Msg().s_Psi5Msg.Psi5ChangeMark, 3);
  EXPECT_EQ(e.u_NccIntFreq.s_IntFreqStruct.IntFreq, 7);
  ASSERT_EQ(e.ExtFreqListLen, 2);
  EXPECT_EQ(e.s_ExtFreqList[0].FreqDiff[1], 1);
  EXPECT_EQ(e.s_ExtFreqList[1].StartFreq, 10);
  EXPECT_EQ(v_rrm_Offset, p.Size());
}

// ---------------------------------------------------------------- encoders

class Csn1Enc : public Csn1 {
 protected:
  void SetUp() override {
    Csn1::SetUp();
    const u8 tlli[4] = {0xC0, 0x12, 0x34, 0x56};
    std::memcpy(v_rrm_MsIdentity.tlli, tlli, 4);
    // With no PSI5 received and neither PMO flag set, a report carries no change mark unless a
    // test asks for one.
    s_rrm_PsiRcvFlags = {};
    v_rrm_PmoValidForNcMeas = v_rrm_PmoValidForExtMeas = 0;
  }
  static Bytes Block() { return Bytes(a_rrm_CtrlBlockArray, a_rrm_CtrlBlockArray + RRM_CTRL_BLOCK); }
  static void NcEntries(std::initializer_list<u8> bsic_flags) {
    u8 i = 0;
    // Entry i gets frequency i, BSIC i + 1 and level 30 + i, so a swapped or repeated entry shows.
    // An entry takes 19 bits with a BSIC and 13 without.
    for (u8 f : bsic_flags) s_rrm_PackNcMeasReport.s_NcMeasList[i] = {i, f, static_cast<u8>(i + 1), static_cast<u8>(30 + i)}, ++i;
    s_rrm_PackNcMeasReport.NoOfNcMeas = i;
  }
};

TEST_F(Csn1Enc, CellChangeFailure) {
  s_rrm_PackCellChFailureRep = {0, 871, 63, 2};
  // The returned 66 ends with the cause. The zero after it has to be written as well, because the
  // padding has a 1 at that position.
  EXPECT_EQ(rrm86_10Csn1EncodMain(RRM_CSN_CELL_CHG_FAIL, 0), 66);
  Bits want;
  want.Put(0, 8).Put(0, 6).Put(0xC0123456, 32).Put(871, 10).Put(63, 6).Put(2, 4).Put(0, 1);
  EXPECT_EQ(Block(), want.Block());
  EXPECT_EQ(rrm86_10Csn1EncodMain(12, 0), 0);
}

TEST_F(Csn1Enc, NcReportSplitOverTwoBlocks) {
  s_rrm_PackNcMeasReport.NcMode = 1;
  s_rrm_PackNcMeasReport.RxLevServCell = 40;
  s_rrm_PackNcMeasReport.InterferenceFlag = 1;
  s_rrm_PackNcMeasReport.InterferenceServingCell = 9;
  NcEntries({1, 1, 1, 1, 1, 1, 1});
  s_rrm_PsiRcvFlags.Psi5ToBeRcv = s_rrm_PsiRcvFlags.Psi5 = 1;
  v_rrm_Psi5ChangeMark = 2;
  v_rrm_Csn1EncodInitFlag = 1;
  // The fixed part takes 64 bits and the count 3. Six entries bring that to 181 of 184 bits, and a
  // seventh would need 200, so it waits for the next block. The count field says 6, not the 7 of
  // the whole report.
  EXPECT_EQ(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 64 + 3 + 6 * 19);
  EXPECT_EQ(s_rrm_NcExtMeasTrack.NoOfNcExtMeasToBeSent, 6);
  EXPECT_EQ(v_rrm_EntireNcReportSent, 0);
  Bits first;
  first.Put(0, 8).Put(4, 6).Put(0xC0123456, 32).Put(1, 1).Put(2, 2).Put(0, 1).Put(1, 1).Put(40, 6).Put(1, 1).Put(9, 6).Put(6, 3);
  for (u8 i = 0; i < 6; ++i) first.Put(i, 6).Put(1, 1).Put(i + 1, 6).Put(30 + i, 6);
  EXPECT_EQ(Block(), first.Put(0, 1).Block());

  // With the flag at 0 the encoder goes on from s_rrm_NcExtMeasTrack instead of starting over. The
  // second block repeats the TLLI, the change mark and the serving cell level, but not the
  // interference value.
  v_rrm_Csn1EncodInitFlag = 0;
  EXPECT_GT(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 0);
  EXPECT_EQ(v_rrm_EntireNcReportSent, 1);
  Bits second;
  second.Put(0, 8).Put(4, 6).Put(0xC0123456, 32).Put(1, 1).Put(2, 2).Put(0, 1).Put(1, 1).Put(40, 6).Put(0, 1).Put(1, 3);
  second.Put(6, 6).Put(1, 1).Put(7, 6).Put(36, 6).Put(0, 1);
  EXPECT_EQ(Block(), second.Block());
}

TEST_F(Csn1Enc, ReportEndingAtTheBlocksLastBitsKeepsItsCountField) {
  // Five entries with BSIC and two without end at bit 183 before the count
  // field is counted: the last one goes to a second block instead of the
  // report failing.
  s_rrm_PackNcMeasReport.InterferenceFlag = 1;
  NcEntries({1, 1, 1, 1, 1, 0, 0});
  v_rrm_Csn1EncodInitFlag = 1;
  // All seven entries would end at 62 + 5 * 19 + 2 * 13 = 183, and the three count bits make that
  // 186, past 184. Six entries end at 173. The second block's fixed part is 56 bits, as it leaves
  // out the six-bit interference value.
  EXPECT_EQ(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 62 + 3 + 5 * 19 + 13);
  EXPECT_EQ(s_rrm_NcExtMeasTrack.NoOfNcExtMeasSent, 6);
  v_rrm_Csn1EncodInitFlag = 0;
  EXPECT_EQ(rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_NC), 56 + 3 + 13);
  EXPECT_EQ(v_rrm_EntireNcReportSent, 1);
}

TEST_F(Csn1Enc, ExtendedReportAndAnUnknownKind) {
  s_rrm_PackExtMeasReport.ExtRepType = 2;
  s_rrm_PackExtMeasReport.TnFlag = 1;
  s_rrm_PackExtMeasReport.TnFlagArray[3] = 1;
  s_rrm_PackExtMeasReport.TnILevelArray[3] = 33;
  s_rrm_PackExtMeasReport.NoOfMeas = 2;
  s_rrm_PackExtMeasReport.s_NcMeasList[0] = {4, 0, 0, 20};
  s_rrm_PackExtMeasReport.s_NcMeasList[1] = {5, 1, 7, 21};
  s_rrm_PsiRcvFlags.Psi5ToBeRcv = s_rrm_PsiRcvFlags.Psi5 = 1;
  v_rrm_PmoValidForExtMeas = 1;  // the order came from a PMO: no PSI5 mark
  v_rrm_Csn1EncodInitFlag = 1;
  const s32 bits = rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, RRM_REPORT_EXT);
  Bits want;
  want.Put(0, 8).Put(4, 6).Put(0xC0123456, 32).Put(0, 1).Put(1, 1).Put(2, 2).Put(1, 1);
  // A slot without a level costs one bit, and slot 3 costs seven.
  for (int tn = 0; tn < 8; ++tn) tn == 3 ? want.Put(1, 1).Put(33, 6) : want.Put(0, 1);
  want.Put(2, 5).Put(4, 6).Put(0, 1).Put(20, 6).Put(5, 6).Put(1, 1).Put(7, 6).Put(21, 6);
  EXPECT_EQ(bits, static_cast<s32>(want.Size()));
  EXPECT_EQ(Block(), want.Put(0, 1).Block());
  EXPECT_EQ(v_rrm_ExtReportPending, 0);

  // An unknown kind is reported, but the header, the TLLI and three more bits are still written
  // and the rest of the block is padded.
  const s32 unknown = rrm86_10Csn1EncodMain(RRM_CSN_MEAS_REPORT, 2);
  EXPECT_TRUE(HasGd(0x0C560700));
  EXPECT_EQ(unknown, 8 + 6 + 32 + 3);
  EXPECT_EQ(a_rrm_CtrlBlockArray[22], 0x2B);
}

TEST_F(Csn1Enc, BitWriterRefusesAFieldPastTheBlock) {
  // The bytes behind the field are overwritten (cleared) as far as they go.
  u8 buf[3] = {0x80, 0xFF, 0xFF};
  // The value 0x5A lands across two octets: 5 completes 0x85 and A starts the next one. What lay
  // behind it is cleared, so fields have to be written from front to back.
  EXPECT_EQ(lint03_04Put1to32Bits(buf, 4, 0x5A, 8, 3), 12);
  EXPECT_EQ((Bytes{buf[0], buf[1], buf[2]}), (Bytes{0x85, 0xA0, 0x00}));
  buf[2] = 0xFF;
  // Bits 20 to 24 would need a 25th bit in a buffer of 24. The call returns -1 and writes nothing,
  // not even the part that would fit.
  EXPECT_EQ(lint03_04Put1to32Bits(buf, 20, 0xF, 5, 3), -1);
  EXPECT_EQ(buf[2], 0xFF);
  lint03_05PadRemainingBits(12, buf, 3);
  // The padding follows the position within the octet: from bit 12 on, the second octet gets the
  // low half of 0x2B, giving 0xAB.
  EXPECT_EQ((Bytes{buf[0], buf[1], buf[2]}), (Bytes{0x85, 0xAB, 0x2B}));
  u32 off = 0;
  const u8 data[5] = {0x2B, 0xD4, 0xFF, 0x00, 0x81};
  EXPECT_FALSE(lint03_02InterperateLHvalue(data, 5, &off));  // L: as the pattern
  off = 8;
  EXPECT_TRUE(lint03_02InterperateLHvalue(data, 5, &off));
  off = 0;
  // Of the forty bits asked for, the last 32 are returned and the leading 0x2B falls out at the
  // top, but the offset moves by the full forty.
  EXPECT_EQ(lint03_01Get1to32Bits(data, 5, &off, 40), 0xD4FF0081u);
  EXPECT_EQ(off, 40u);
}

}  // namespace
