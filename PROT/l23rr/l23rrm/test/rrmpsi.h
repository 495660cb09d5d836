// PSIs of a PBCCH cell for RR's tests, and a fixture camped state-free on
// that cell (ARFCN 871, PLMN 001-01) with PBCCH blocks injected behind a
// one-octet MAC header.
//
//   class MyTest : public rrmtest::PsiStates {};
//   TEST_F(MyTest, X) {
//     SetState(s_rrm_Psa);
//     Pbcch(Psi::Psi1(4));
//     Psi2And3();
//     EXPECT_EQ(State(), s_rrm_I52);
//   }
#pragma once

#include <cstring>

#include "rrm02camp.h"
#include "rrm40gprs.h"
#include "rrmcsn1.h"

namespace rrmtest {

inline constexpr u8 kMacHeader = 0x40;  // payload type 01: one octet

// The PSIs of a cell of PLMN 001-01, LAC 1, no PSI4/PSI5 unless PSI1 says.
struct Psi {
  static Bytes Psi1(u8 mark, u8 change_field = 0, u8 rel = 0, u8 int_meas = 0, u8 meas_order = 0) {
    Bits b;
    b.Put(0x31, 6).Put(0, 2).Put(mark, 3).Put(change_field, 4).Put(5, 4).Put(6, 6).Put(0, 1).Put(meas_order, 1);
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1).Put(0, 1);
    b.Put(0x1234, 16).Put(0x1B, 8).Put(5, 4).Put(6, 4).Put(0, 1);
    b.Put(rel, 1).Put(1, 2).Put(2, 4).Put(3, 4);
    b.Put(5, 4).Put(16, 5).Put(16, 5).Put(3, 4).Put(0, 1).Put(int_meas, 1).Put(8, 4).Put(1, 1).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi2(u8 mark = 0, u8 index = 0, u8 count = 0) {
    Bits b;
    b.Put(0x32, 6).Put(0, 2).Put(mark, 2).Put(index, 3).Put(count, 3).Put(1, 1);
    for (u8 o : {u8{0x00}, u8{0xF1}, u8{0x10}, u8{0x00}, u8{0x01}}) b.Put(o, 8);
    b.Put(0, 8).Put(0x1B39, 16).Put(0, 1).Put(0, 4);
    return b.Block(22);
  }
  static Bytes Psi3(u8 barred = 0) {
    Bits b;
    b.Put(0x33, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(barred, 1).Put(0, 1).Put(10, 6).Put(19, 5).Put(0, 1).Put(0, 2);
    b.Put(0, 8).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi3bis() {
    Bits b;
    b.Put(0x34, 6).Put(0, 2).Put(0, 2).Put(0, 4).Put(0, 4).Put(0, 1).Put(0, 1);
    return b.Block(22);
  }
  static Bytes Psi4(u8 index, u8 count) {
    Bits b;
    b.Put(0x35, 6).Put(0, 2).Put(0, 2).Put(index, 3).Put(count, 3).Put(0, 1).Put(100 + index, 10).Put(0x80, 8).Put(0, 1);
    return b.Block(22);
  }
  // SI13 without PBCCH (RAC 0, NMO 1) with this change mark and field.
  static Bytes Si13(u8 mark, u8 field) {
    Bits b;
    b.Put(0x01, 8).Put(0x06, 8).Put(0x00, 8);
    b.Put(1, 1).Put(mark, 3).Put(field, 4).Put(0, 1).Put(0, 1).Put(0, 8).Put(0, 1).Put(6, 3).Put(0, 2);
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1).Put(0, 1);
    b.Put(0, 4).Put(16, 5).Put(16, 5).Put(0, 1).Put(8, 4);
    return b.Block();
  }
  static Bytes Si13Pbcch() {
    Bits b;
    b.Put(0x01, 8).Put(0x06, 8).Put(0x00, 8);
    b.Put(1, 1).Put(1, 3).Put(0, 4).Put(0, 1).Put(1, 1).Put(6, 4).Put(2, 4).Put(5, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(700, 10);
    return b.Block();
  }
  static Bytes Si(u8 type) {
    Bytes b = {0x49, 0x06, type};
    b.resize(23, 0x2B);
    return b;
  }
  // PSI13 without PBCCH, as the SI13 above.
  static Bytes Psi13(u8 mark, u8 field) {
    Bits b;
    b.Put(0x37, 6).Put(0, 2);
    b.Put(mark, 3).Put(field, 4).Put(0, 1).Put(0, 1).Put(0, 8).Put(0, 1).Put(6, 3).Put(0, 2);
    b.Put(1, 2).Put(3, 3).Put(2, 3).Put(3, 3).Put(0, 1).Put(1, 1).Put(15, 4).Put(0, 1).Put(0, 1);
    b.Put(0, 4).Put(16, 5).Put(16, 5).Put(0, 1).Put(8, 4);
    return b.Block(22);
  }
  // The body of a PH_CCCH_IND: a BCCH block of a carrier, read at a
  // position of the BCCH cycle, without error.
  static Bytes Ccch(const Bytes& block, T_radio_freq_no arfcn = 871, u8 scn = 2) {
    Bytes d = block;
    d.resize(23, 0x2B);
    return Cat({{scn, 0}, d, {0}, Ph16(arfcn)});
  }
  // A camped GPRS cell without PBCCH whose SI13 is on the normal BCCH, with
  // BCCH_CHANGE_MARK 1 and nothing being read again.
  static void CcchGprsCell(T_cell_info* c) {
    c->PbcchPresentFlag = 0;
    c->Si13PositionKnownFlag = 1;
    c->si13_location = 0;
    c->Si3GprsIndicatorFlag = 1;
    v_rrm_BcchChangeMark = 1;
    v_rrm_AcqInProgress = 0;
    v_rrm_sysinfo_Flags = 0;
    std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
  }
  // PSI13 announcing a PBCCH on ARFCN 700, TN 3, TSC 5.
  static Bytes Psi13Pbcch(u16 arfcn = 700) {
    Bits b;
    b.Put(0x37, 6).Put(0, 2).Put(3, 3).Put(2, 4).Put(0, 1).Put(1, 1).Put(6, 4).Put(2, 4).Put(5, 3).Put(3, 3);
    b.Put(1, 1).Put(0, 1).Put(arfcn, 10);
    return b.Block(22);
  }
};

class PsiStates : public RrTest {
 protected:
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    cell->flags = 0;
    cell->PbcchPresentFlag = 1;
    p_rrm_CampedCellPtr = cell;
    p_rrm_SearchedCellPtr = cell;
    s_rrm_SelectedPlmn = {{0x00, 0xF1}, 0x10};
    v_rrm_ConfigFreqBand = RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS;
    s_rrm_SysInfoBit = {};
    rrm40_18ResetPsiRcvFlags();
    rrm40_62InitPartialAck();
    v_rrm_AcqInProgress = 0;
    v_rrm_MsMode = 3;
    v_rrm_CellReselectReason = RRM_CR_NONE;
    v_rrm_ActReqReceived = 1;
    v_rrm_PbcchChangeMark = 0;
    v_rrm_LastCampedArfcn = RRM_ARFCN_NONE;
    v_rrm_SendMacProcedureAllowed = 0;
    v_rrm_ReceivedSysinfoFlags = RRM_SI_FLAG_SI13;
  }
  // A PBCCH block of the camped cell behind a one-octet MAC header.
  static Bytes Block(const Bytes& text, u8 group = 1, u8 position = 0, u8 bfi = 0) {
    Bytes b = Cat({{kMacHeader}, text});
    b.resize(23, 0x2B);
    return Cat({b, {bfi, group, position}, Ph16(871)});
  }
  void Pbcch(const Bytes& text, u8 group = 1, u8 position = 0) { Inject(PH_PACK_PBCCH_IND, Block(text, group, position)); }
  // The three sets that complete PSI1, PSI2 and PSI3 (PSI3 waits for its PSI3bis).
  void Psi2And3() {
    Pbcch(Psi::Psi2(), 1, 1);
    Pbcch(Psi::Psi3(), 1, 2);
    Pbcch(Psi::Psi3bis(), 1, 3);
  }
  bool Sent(t_OperationType op) const { return !Of(op).empty(); }
  T_cell_info* cell = nullptr;
};

// Camped in I52 on the cell with PSI1 (mark 7, PSI4 announced), PSI2, PSI3
// and both PSI4 instances held.
class PsiCamped : public PsiStates {
 protected:
  void SetUp() override {
    PsiStates::SetUp();
    SetState(s_rrm_Psa);
    Pbcch(Psi::Psi1(7, 0, 0, 1));
    Psi2And3();
    ASSERT_EQ(State(), s_rrm_I52);
    InI52(Psi::Psi4(0, 1), 0, 4);
    InI52(Psi::Psi4(1, 1), 0, 5);
    ASSERT_TRUE(rrm40_17PsiCompleteAcqFinished());
    got.clear();
  }
  // A PBCCH block taken in I52 (whose rows belong to GPRS idle).
  const t_OperationDescriptor* InI52(const Bytes& text, u8 group = 1, u8 position = 0) {
    const Bytes b = Block(text, group, position);
    return rrm40_03I52HandlePSI(b.data(), group, position);
  }
};

}  // namespace rrmtest
