// Idle criteria: C1 and its tolerance, C2 with offsets and penalty, access
// classes at home and abroad, emergency calls, and the signal bars.
#include <cstring>

#include "rrmtest.h"

namespace {

using namespace rrmtest;

// Checks the idle-mode criteria by direct calls on a small cell list. SetUp empties the list and
// camps normally on ARFCN 20 at level 30, with the SIM operation mode at 0. A test then writes
// cell fields, identities or an indication and calls the rrm58 function under test. Results come
// back as a return value, in cell fields such as FtmC1 and c1, or in flags. The steps inside a
// test are ordered, because state left by one call decides the next result.
class Crit : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    rrm60_22Init();
    ClearCells();
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    v_rrm_SimAdOpMode = 0;
    camped = AddCell(20, 30);
    p_rrm_CampedCellPtr = camped;
    v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
    // The cell last camped on is exempt from the C2 penalty, so the tests start without one.
    v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
  }
  // MCC as the LAI carries it, MNC 01.
  static void SetMcc(u8* lai, u16 mcc) {
    // Digits are packed with swapped nibbles: MCC 313 gives 13 F3 and MCC 262 gives 62 F2. The F
    // fills the place of a third MNC digit.
    lai[0] = static_cast<u8>((mcc / 10 % 10) << 4 | mcc / 100);
    lai[1] = static_cast<u8>(0xF0 | mcc % 10);
    lai[2] = 0x10;
  }
  // IMSI of 15 digits (odd) whose 14th digit is d.
  static void Imsi(u16 mcc, u8 d) {
    T_ms_identity& id = v_rrm_MsIdentity;
    id.imsi_length = 8;
    // The low nibble 9 marks an IMSI with an odd number of digits, and digit 1 sits above it: MCC
    // 313 gives 39 31.
    id.imsi[0] = static_cast<u8>((mcc / 100) << 4 | 0x09);
    id.imsi[1] = static_cast<u8>((mcc % 10) << 4 | mcc / 10 % 10);
    for (u8 i = 2; i < 7; ++i) id.imsi[i] = 0;
    // The last octet holds digit 14 in its low nibble and digit 15 above it, so d = 3 gives 13.
    id.imsi[7] = static_cast<u8>(0x10 | d);
  }
  T_cell_info* camped = nullptr;
};

TEST_F(Crit, C1ToleranceOfTheServingCell) {
  // C1 = level - RXLEV_ACCESS_MIN - max(0, MS_TXPWR_MAX_CCH in dBm - 33).
  camped->ms_txpwr_max_cch = 0;  // 39 dBm on GSM 900: 6 dB over the handset's 33
  camped->rxlev_access_min = 10;
  // 16 - 10 - 6 = 0, which counts as acceptable.
  camped->rx_level = 16;
  camped->cell_reselect_offset = 0;
  rrm58_07CalculateC1(camped);
  EXPECT_EQ(camped->FtmC1, 0);
  EXPECT_FALSE(rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_0));
  camped->rx_level = 13;  // -3: still acceptable
  rrm58_07CalculateC1(camped);
  EXPECT_EQ(camped->FtmC1, -3);
  EXPECT_TRUE(rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_0));
  EXPECT_FALSE(camped->flags & RRM_CELL_C1_NOT_OK);
  camped->rx_level = 10;  // -6: armed at the first report, refused at the second
  rrm58_07CalculateC1(camped);
  EXPECT_TRUE(rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE));
  EXPECT_FALSE(camped->flags & RRM_CELL_C1_NOT_OK);
  // The flag set by the first report at -6 is the only memory of it. The second report uses it up
  // and refuses the cell.
  rrm58_07CalculateC1(camped);
  EXPECT_TRUE(camped->flags & RRM_CELL_C1_NOT_OK);
  EXPECT_FALSE(rrm_Flag(RRM_FIRST_CAMPED_C1_BELOW_TOLERANCE));
  // Another cell is refused at once; with a test SIM the limit is 0.
  T_cell_info* other = AddCell(30, 10);
  other->rxlev_access_min = 10;
  other->ms_txpwr_max_cch = 0;
  // Also 10 - 10 - 6 = -6, but the grace of one report belongs to the serving cell alone.
  rrm58_07CalculateC1(other);
  EXPECT_TRUE(other->flags & RRM_CELL_C1_NOT_OK);
  camped->rx_level = 16;
  rrm58_07CalculateC1(camped);
  EXPECT_FALSE(camped->flags & RRM_CELL_C1_NOT_OK);
  v_rrm_SimAdOpMode = 0x80;
  // 15 - 10 - 6 = -1 lies within the ordinary tolerance, so a refusal here shows the stricter
  // limit. Two calls are made because a first report may only arm the refusal.
  camped->rx_level = 15;
  rrm58_07CalculateC1(camped);
  rrm58_07CalculateC1(camped);
  EXPECT_TRUE(camped->flags & RRM_CELL_C1_NOT_OK);
  // DCS: level 0 is 30 dBm, the handset's 30: no power term.
  T_cell_info* dcs = AddCell(600, 20);
  dcs->rxlev_access_min = 4;
  dcs->ms_txpwr_max_cch = 0;
  rrm58_07CalculateC1(dcs);
  EXPECT_EQ(dcs->FtmC1, 16);
}

// CRO counts in steps of 2 dB and TO in steps of 10 dB: 20 + 2 x 10 = 40, and with TO 3 during the
// penalty 40 - 30 = 10. PT 31 turns the offset round: 20 - 20 = 0. TO 7 does not follow the steps
// and is expected to give -6.
TEST_F(Crit, C2OffsetsAndPenalty) {
  struct Row {
    const char* what;
    u8 cro, to, pt;
    // The penalty lasts (PT + 1) x 20, so with PT 0 a timer of 20 is still inside it and 21 is
    // past it.
    u16 timer;
    bool last_camped;
    s16 c2;
  };
  // C1 is 20 in every row.
  const Row rows[] = {
      {"offset added", 10, 0, 0, 0, false, 40},
      {"PT 31 subtracts", 10, 0, 31, 0, false, 0},
      {"penalty with TO 3", 10, 3, 0, 10, false, 10},
      {"PT 0, TO 7 during the penalty", 0, 7, 0, 20, false, -6},
      {"penalty over", 10, 3, 0, 21, false, 40},
      {"never for the cell last camped on", 0, 7, 0, 0, true, 20},
  };
  for (const Row& r : rows) {
    // One row of the cell list serves the whole table, so the inputs of the sum are written afresh
    // for each case.
    T_cell_info* c = rrm_FindCell(40) ? rrm_FindCell(40) : AddCell(40);
    c->rx_level = 20;
    c->rxlev_access_min = 0;
    c->ms_txpwr_max_cch = 5;
    c->cell_reselect_offset = r.cro;
    c->temporary_offset = r.to;
    c->penalty_time = r.pt;
    c->penalty_time_timer = r.timer;
    v_rrm_LastCampedArfcn = r.last_camped ? 40 : RRM_ARFCN_NONE;
    rrm58_07CalculateC1(c);
    EXPECT_EQ(c->FtmC1, 20) << r.what;
    // The field c1 holds C2 after the calculation. The plain C1 is kept in FtmC1.
    EXPECT_EQ(c->c1, r.c2) << r.what;
    EXPECT_EQ(c->FtmC2, r.c2) << r.what;
  }
  // The camped cell gets no penalty; not camped outside Cch C1 stays.
  camped->rxlev_access_min = 0;
  // Level 5 is 33 dBm on GSM 900, equal to the handset's power, so the power term is 0.
  camped->ms_txpwr_max_cch = 5;
  camped->temporary_offset = 7;
  rrm58_07CalculateC1(camped);
  EXPECT_EQ(camped->c1, 30);
  v_rrm_CampedStatus = RRM_NOT_CAMPED;
  // The offset would add 2 x 5 and give 40 if it were applied in this state.
  camped->cell_reselect_offset = 5;
  rrm58_07CalculateC1(camped);
  EXPECT_EQ(camped->c1, 30);
}

// Octet 0 of a class mask covers classes 8 to 15 and octet 1 classes 0 to 7, so class 12 is 0x10
// in octet 0 and class 3 is 0x08 in octet 1. Abroad the stored classes do not count: IMSI digit 14
// gives the class, which is why digit 5 passes although the stored class 3 is barred.
TEST_F(Crit, AccessClassesAtHomeAndAbroad) {
  s_rrm_HomePlmn = {{0x13, 0xF3}, 0x10};  // MCC 313
  s_guf_HomePlmn = s_rrm_HomePlmn;
  v_rrm_AccessAllowed = 1;
  struct Row {
    const char* what;
    u16 cell_mcc;
    u8 own0, own1, barred0, barred1, digit;
    u8 allowed;
  };
  const Row rows[] = {
      {"class 3 free", 313, 0, 0x08, 0, 0x04, 3, 1},
      {"class 3 barred", 313, 0, 0x08, 0, 0x08, 3, 0},
      {"class 9 free", 313, 0x02, 0, 0x01, 0, 9, 1},
      {"class 12 and 3 at home, 12 free", 313, 0x10, 0x08, 0, 0x08, 3, 1},
      {"316 is the same country", 316, 0x10, 0x08, 0, 0x08, 3, 1},
      {"317 is abroad: digit 3 barred", 317, 0x10, 0x08, 0, 0x08, 3, 0},
      {"abroad: digit 5 free", 317, 0x10, 0x08, 0, 0x08, 5, 1},
      {"abroad: digit 8 barred", 262, 0x10, 0x08, 0x01, 0x08, 8, 0},
      {"class 11 in the home PLMN", 313, 0x08, 0x08, 0, 0x08, 3, 1},
      {"class 11 barred", 313, 0x08, 0x08, 0x08, 0x08, 3, 0},
  };
  for (const Row& r : rows) {
    SetMcc(camped->lai, r.cell_mcc);
    Imsi(313, r.digit);
    a_rrm_MsAccessControlClass[0] = r.own0;
    a_rrm_MsAccessControlClass[1] = r.own1;
    v_rrm_AccessControlClass[0] = r.barred0;
    v_rrm_AccessControlClass[1] = r.barred1;
    EXPECT_EQ(rrm58_01AccessAllowed(), r.allowed) << r.what;
  }
  SetMcc(camped->lai, 262);
  EXPECT_FALSE(rrm58_46IsHPLMNCountry(camped));
  // A refusal held here outranks the classes, even in the home country. Without an IMSI the answer
  // is also no.
  v_rrm_AccessAllowed = 0;
  SetMcc(camped->lai, 313);
  EXPECT_EQ(rrm58_01AccessAllowed(), 0);
  v_rrm_AccessAllowed = 1;
  v_rrm_MsIdentity.imsi_length = 0;
  EXPECT_EQ(rrm58_01AccessAllowed(), 0);
}

TEST_F(Crit, EmergencyCalls) {
  s_guf_HomePlmn = {{0x62, 0xF2}, 0x10};
  SetMcc(camped->lai, 262);
  Imsi(262, 3);
  a_rrm_MsAccessControlClass[0] = 0;
  a_rrm_MsAccessControlClass[1] = 0x08;
  v_rrm_AccessControlClass[0] = 0;
  rrm_ClearFlag(RRM_EMERGENCY_CALL_ALLOWED);
  EXPECT_FALSE(rrm58_10EmergencyCallAllowed(camped));  // not yet allowed by RR
  rrm_SetFlag(RRM_EMERGENCY_CALL_ALLOWED);
  EXPECT_TRUE(rrm58_10EmergencyCallAllowed(camped));
  // The cell's ban stops ordinary classes only. Class 14 gets past it unless that class is barred
  // itself.
  camped->flags |= RRM_CELL_EC_NOT_ALLOWED;
  EXPECT_FALSE(rrm58_10EmergencyCallAllowed(camped));
  a_rrm_MsAccessControlClass[0] = RRM_ACC_14;
  EXPECT_TRUE(rrm58_10EmergencyCallAllowed(camped));
  v_rrm_AccessControlClass[0] = RRM_ACC_14;
  EXPECT_FALSE(rrm58_10EmergencyCallAllowed(camped));
  // Class 14 is still barred here, but the mobile now holds class 15 alone, whose own bit is
  // clear.
  a_rrm_MsAccessControlClass[0] = RRM_ACC_15;
  EXPECT_TRUE(rrm58_10EmergencyCallAllowed(camped));  // class 15 in the home PLMN
  SetMcc(camped->lai, 263);
  EXPECT_FALSE(rrm58_10EmergencyCallAllowed(camped));  // the IMSI's MCC differs
}

TEST_F(Crit, SignalBars) {
  // 255 lies outside the level range of 0 to 63, so it can stand for no earlier report.
  v_rrm_CampedFieldStrength = 255;
  camped->rx_level = 19;
  EXPECT_TRUE(rrm58_24FieldStrengthIndNeeded(0));  // the first one always
  struct Row {
    u8 level;
    bool changed;
  };
  const Row rows[] = {{15, false}, {20, true}, {24, false}, {7, true}, {8, true}, {14, false}, {35, true}, {63, false}};
  for (const Row& r : rows) {
    camped->rx_level = r.level;
    EXPECT_EQ(rrm58_24FieldStrengthIndNeeded(0), r.changed) << int(r.level);
    // The level is stored even when no indication is due, so a row is compared with the row before
    // it: 15 to 20 crosses a step, 20 to 24 does not, 7 to 8 does.
    EXPECT_EQ(v_rrm_CampedFieldStrength, r.level);
  }
  p_rrm_CampedCellPtr = nullptr;
  EXPECT_FALSE(rrm58_24FieldStrengthIndNeeded(0));
}

TEST_F(Crit, BarringInTheCurrentIndication) {
  Bytes si3(23, 0);
  si3[1] = 0x06;
  si3[2] = RRM_MT_SI3;
  si3[16] = 0x02;  // CELL_BAR_ACCESS
  // The block is only received, not stored, so the answer has to come from the indication itself.
  Received(PH_CCCH_IND, Cat({{2, 1}, si3, {0}, Ph16(20)}));
  EXPECT_EQ(rrm58_20CellNotBarred(), 0);
  EXPECT_TRUE(camped->flags & RRM_CELL_BAR_ACCESS);
  si3[16] = 0;
  Received(PH_CCCH_IND, Cat({{2, 1}, si3, {0}, Ph16(20)}));
  EXPECT_EQ(rrm58_20CellNotBarred(), 1);
  si3[2] = 0x21;  // not system information
  // The octet that barred the cell is set again; the message type must be checked before it is
  // read.
  si3[16] = 0x02;
  Received(PH_CCCH_IND, Cat({{2, 1}, si3, {0}, Ph16(20)}));
  EXPECT_EQ(rrm58_20CellNotBarred(), 1);
}

}  // namespace
