// RR's engineering values, neighbour list, LAI and state mnemonic.
#include <cstring>
#include <string>

#include "rrm05ded.h"
#include "rrm99.h"
#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Checks the values RR reports by index, its neighbour list, its location octets and its state
// name against RR's global variables. Each test starts camped normally in Idl on ARFCN 62, then
// changes the globals or the state and calls the rrm99 functions directly, so no message has to be
// exchanged.
class RrValues : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    T_cell_info* c = AddCell(62, 40);
    // Digits lie low nibble first: 0x32, 0xF4 give MCC 2-3-4, and 0x51 gives MNC 1-5 with the F of
    // 0xF4 as the filler third digit, hence 0x15F for index 51 below.
    const u8 lai[5] = {0x32, 0xF4, 0x51, 0x12, 0x34};  // 234/15, LAC 0x1234
    std::memcpy(c->lai, lai, 5);
    c->FtmC1 = -7;
    // Does not fit in eight bits, so a truncated C2 would show; the negative C1 does the same for
    // a lost sign.
    c->FtmC2 = 300;
    p_rrm_CampedCellPtr = c;
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    SetState(s_rrm_Idl);
  }
};

TEST_F(RrValues, NumberedValues) {
  s_rrm_SelectedPlmn = {{0x13, 0x00}, 0x54};  // 310/450
  v_rrm_NMO = 254;
  v_rrm_Rac = 9;
  struct Case {
    u8 index;
    u32 value;
  } cases[] = {
      {10, 62}, {11, 40}, {50, 0x1234}, {51, 0x15F}, {52, 0x234}, {53, 0x310}, {54, 0x450}, {65, 9}, {66, 9},
      {23, 255}, {25, 0xFFFF}, {26, 255}, {5, 0xFFFF}, {12, 0xFFFF}, {99, 0xFFFF},
  };
  for (const Case& c : cases) EXPECT_EQ(rrm99_00ReturnUnsignedValue(c.index, 0), c.value) << int(c.index);
  // Only v_rrm_NMO changes between the readings of index 66, so the three results depend on it
  // alone.
  v_rrm_NMO = 255;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(66, 0), 0u);
  v_rrm_NMO = 1;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(66, 0), 2u);
  EXPECT_EQ(rrm99_01ReturnSignedValue(5), -7);
  EXPECT_EQ(rrm99_01ReturnSignedValue(6), 300);
  EXPECT_EQ(rrm99_01ReturnSignedValue(7), 0);
  // In Sel the camped cell's values are not known; the measured cell's are.
  SetState(s_rrm_Sel);
  p_rrm_SearchedCellPtr = AddCell(70, 33);
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(10, 0), 70u);
  // The camped pointer still refers to the cell with MCC 234; the state alone turns the answer to
  // 0.
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(52, 0), 0u);
}

TEST_F(RrValues, StartingTimeFrameNumber) {
  T_starting_time& t = s_rrm_Assign.starting_time;
  t.start_time_present = 1;
  // T1' 3, T3 20, T2 5: 51 x 15 + 20 + 1326 x 3 = 4763.
  t.n32 = 3;
  t.n51 = 20;
  t.n26 = 5;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(25, 0), 4763u);
  // T3 below T2 wraps modulo 26: 51 x 24 + 2 + 1326 x 31 = 42332.
  t.n32 = 31;
  t.n51 = 2;
  t.n26 = 4;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(25, 0), 42332u);
}

TEST_F(RrValues, HandoverKeepsTheBcchItLeft) {
  v_rrm_ftm_TypeOfAssignment = 3;
  v_rrm_ftm_OldBcchArfcn = 17;
  v_rrm_HandoverArfcn = 80;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(22, 0), 17u);
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(23, 0), 80u);
  // Without the handover type, index 22 goes back to the camped cell's 62 although the old BCCH
  // variable still holds 17.
  v_rrm_ftm_TypeOfAssignment = 0;
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(22, 0), 62u);
}

TEST_F(RrValues, NeighbourCellsSynchronisedFirst) {
  for (u16 f : {10, 11, 12, 13}) {
    T_cell_info* c = AddCell(f, static_cast<u8>(f));
    rrm_SetCtxStatus(c, RRM_CTX_NEAR);
    // Even carriers are synchronised and odd ones not, so 10, 11, 12, 13 must come out as 10, 12,
    // 11, 13, insertion order kept within each group.
    rrm_SetSyncStatus(c, f % 2 ? RRM_SYNC_FAILED : RRM_SYNC_OK);
    c->FtmC1 = static_cast<s16>(f);
  }
  AddCell(14, 14);  // not a near cell
  rrm_FtmCellInfo_t out[6] = {};
  ASSERT_EQ(rrm99_02FtmCellInfo(out, 6), 4);
  EXPECT_EQ((std::vector<u16>{out[0].BcchFreq, out[1].BcchFreq, out[2].BcchFreq, out[3].BcchFreq}),
            (std::vector<u16>{10, 12, 11, 13}));
  EXPECT_EQ((Bytes{out[0].Sync, out[2].Sync}), (Bytes{1, 0}));
  EXPECT_EQ(out[1].C1, 12);
  // The second argument caps the entries returned, even with four near cells available.
  EXPECT_EQ(rrm99_02FtmCellInfo(out, 1), 1);
  // Counts unsynchronised near cells too, but not carrier 14.
  EXPECT_EQ(rrm99_00ReturnUnsignedValue(2, 0), 4u);
}

TEST_F(RrValues, LaiCellIdentityAndStateMnemonic) {
  v_rrm_CellIdentity[0] = 0xAB;
  v_rrm_CellIdentity[1] = 0xCD;
  u8 out[7] = {};
  rrm99_02SetLaiAndCellId(out);
  // Five LAI octets from the camped cell, then the two of the cell identity.
  EXPECT_EQ(Bytes(out, out + 7), (Bytes{0x32, 0xF4, 0x51, 0x12, 0x34, 0xAB, 0xCD}));
  struct Case {
    const t_OperationDescriptor* state;
    u8 index;
    const char* text;
  } cases[] = {{s_rrm_Null, 1, "RNul"}, {s_rrm_Idl, 2, "RIdl"}, {s_rrm_Psa, 25, "RPsa"}, {s_rrm_Ptr, 24, "RPtr"},
               {s_rrm_PtrTestMode, 0, "R---"}};
  for (const Case& c : cases) {
    SetState(c.state);
    // A state without a number of its own, such as s_rrm_PtrTestMode, gives index 0 and the text
    // "R---".
    EXPECT_EQ(rrm99_04FtmStateIndex(), c.index) << c.text;
    EXPECT_EQ(std::string(rrm99_03FtmStateString()), c.text);
  }
}

}  // namespace
