// SI13 in GPRS states: change-mark steps, the re-read table, the parameter
// and PBCCH change tests.
#include <cstring>

#include "rrm40gprs.h"
#include "rrmcsn1.h"

namespace {

using namespace rrmtest;

// Sets the stored broadcast values by hand, calls one decision function and checks its answer or
// the request it sends. Si13() and the PSI13 block are decoded into a result the decoder shares
// with the code under test, so decoding has to come before the comparison, which takes no message.
// Requests to the physical layer are read back through RequestedSi(). Stored values carry over
// between the steps of a test, and some later checks build on them.
class Si13Gprs : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    p_rrm_CampedCellPtr = cell;
    cell->Si13PositionKnownFlag = 1;
    cell->si13_location = 0;
    v_rrm_AcqInProgress = 0;
    v_rrm_sysinfo_Flags = 0;
    std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
  }
  // Decodes an SI13 without PBCCH with these values.
  static void Si13(u8 rac, u8 pat, u8 nmo, u8 alpha) {
    Bits b;
    b.Put(1, 1).Put(2, 3).Put(0, 4).Put(0, 1).Put(0, 1).Put(rac, 8).Put(0, 1).Put(pat, 3).Put(0, 2);
    b.Put(nmo, 2).Put(0, 3).Put(0, 3).Put(0, 3).Put(0, 1).Put(0, 1).Put(0, 4).Put(0, 1).Put(0, 1);
    b.Put(alpha, 4).Put(0, 5).Put(0, 5).Put(0, 1).Put(0, 4);
    // A failed ASSERT here leaves only this helper; the calling test goes on with the result of
    // the decode before.
    ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_SI13, b.Block(20).data(), 20), 0);
  }
  u16 RequestedSi() {
    // Run() comes first so that queued requests are delivered. The last one counts, and 0 means
    // none since got was last cleared.
    Run();
    const auto r = Of(PH_PACK_SI_DECODE_REQ);
    return r.empty() ? 0 : Ph16At(r.back().body.data());
  }
  T_cell_info* cell = nullptr;
};

TEST_F(Si13Gprs, ChangeMarkSteps) {
  v_rrm_BcchChangeMark = 7;
  // The mark has three bits, so 7 steps to 0.
  EXPECT_TRUE(rrm40_12BcchChMkIncOne(0));
  struct Case {
    u8 received, field;
    bool more;
  };
  // With 7 stored, mark 0 is one step and the field decides: 1 and 4 pass, 0, 5 and 15 do not.
  // Mark 1 is two steps whatever the field, and mark 7 is no step at all.
  for (const Case c : {Case{0, 1, false}, Case{0, 4, false}, Case{0, 0, true}, Case{0, 5, true}, Case{0, 15, true},
                       Case{1, 2, true}, Case{7, 0, false}}) {
    EXPECT_EQ(rrm40_11BcchChMkIncMoreOne(c.received, c.field), c.more) << int(c.received) << " " << int(c.field);
  }
}

TEST_F(Si13Gprs, ReReadTable) {
  struct Case {
    u8 field;
    u16 bits;  // requested, with the SI13 position 0x200
    u8 flag;
  };
  a_rrm_CampedSysinfo[RRM_SLOT_SI4][9] = 0x80;  // SI7 and SI8 announced
  const u16 bis = rrm60_53IsSysInfoBisSupported() ? 0x04 : 0, ter = rrm60_54IsSysInfoTerSupported() ? 0x08 : 0;
  for (const Case c : {Case{0, static_cast<u16>(0xF3 | bis | ter), RRM_ACQ_SI_COMPLETE}, Case{1, 0x01, RRM_ACQ_SI_PARTIAL},
                       Case{2, static_cast<u16>(0x02 | bis), RRM_ACQ_SI2}, Case{3, 0xF0, RRM_ACQ_SI_PARTIAL}}) {
    got.clear();
    v_rrm_AcqInProgress = 0;
    v_rrm_SiChangeField = c.field;
    rrm40_14PartialSiAcq();
    EXPECT_EQ(RequestedSi(), c.bits | 0x200) << int(c.field);
    // The flags are not cleared between rows, so equality shows that each field replaces the
    // pending bits.
    EXPECT_EQ(v_rrm_sysinfo_Flags, c.bits) << int(c.field);
    EXPECT_EQ(v_rrm_AcqInProgress, c.flag) << int(c.field);
  }
  // 4: nothing; 5 and above: the position only, the pending bits with it.
  got.clear();
  v_rrm_SiChangeField = 4;
  rrm40_14PartialSiAcq();
  EXPECT_EQ(RequestedSi(), 0);
  v_rrm_SiChangeField = 9;
  cell->si13_location = 1;
  rrm40_14PartialSiAcq();
  // 0xF0 is still pending from field 3 above; location 1 moves the position bit from 0x200 to
  // 0x400.
  EXPECT_EQ(RequestedSi(), 0xF0 | 0x400);
  EXPECT_EQ(v_rrm_AcqInProgress, RRM_ACQ_SI_PARTIAL);
}

TEST_F(Si13Gprs, ParameterAndPbcchChanges) {
  v_rrm_Rac = 5;
  v_rrm_SpgcCcchSup = 0;
  v_rrm_NMO = 1;
  v_rrm_PriorityAccessThr = 6;
  Si13(5, 4, 1, 0);
  EXPECT_FALSE(rrm40_92MmParametersChanged(0));  // 6 and 4 are both 3 or more
  Si13(5, 2, 1, 0);
  // 2 falls below 3 while the stored 6 does not, so the two sides differ.
  EXPECT_TRUE(rrm40_92MmParametersChanged(0));
  Si13(6, 6, 1, 0);
  EXPECT_TRUE(rrm40_92MmParametersChanged(0));
  v_rrm_PriorityAccessThr = 255;  // unknown counts as 3 or more
  Si13(5, 3, 1, 0);
  EXPECT_FALSE(rrm40_92MmParametersChanged(0));
  EXPECT_FALSE(rrm40_92MmParametersChanged(0x33));

  // A PBCCH where the cell had none, then a moved one.
  Bits b;
  b.Put(0x37, 6).Put(0, 2).Put(0, 3).Put(0, 4).Put(0, 1).Put(1, 1).Put(3, 4).Put(2, 4).Put(5, 3).Put(3, 3).Put(0, 1);
  ASSERT_EQ(rrm85_01Csn1InitMsgDecode(RRM_CSN_PSI13, b.Block().data(), 23), 0);
  cell->PbcchPresentFlag = 0;
  EXPECT_TRUE(rrm40_64PbcchChgOrActivated());
  cell->PbcchPresentFlag = 1;
  v_rrm_Pb = 2;
  v_rrm_Tsc = 5;
  v_rrm_ArfcnFlag = 0;
  cell->pbcch_location = 3;
  // Pb 2, Tsc 5, location 3 and no ARFCN all equal what the block carries; below, the location
  // alone differs.
  EXPECT_FALSE(rrm40_64PbcchChgOrActivated());
  cell->pbcch_location = 4;
  EXPECT_TRUE(rrm40_64PbcchChgOrActivated());
}

}  // namespace
