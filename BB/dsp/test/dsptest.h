// DSP interface test fixture: the DSP stand-in on the register bus, the
// lists at their start state, General Defense reports and a result handler
// that records the queues it is called with.
//
//   class MyTest : public dsptest::DspTest {};
//   TEST_F(MyTest, X) {
//     Cal().Put16(HEE_GENERIC + HEE_G_TRU, 500);   // a calibration field
//     hostdsp_Queue({0x8104, 0x0001, 0x4038, 7});   // a result of queue 1
//     DSP0_4ResultTreatment();
//     EXPECT_EQ(handled, std::vector<u8>{1});
//   }
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "dsp.h"
#include "dspcal.h"

namespace dsptest {

// Writes big-endian fields into the radio calibration image the DSP
// interface reads (s_dsp_Store.p_Radio).
struct CalImage {
  u8* p;
  void Put8(u32 vp_Offset, u8 v) const { p[vp_Offset] = v; }
  void Put16(u32 vp_Offset, u16 v) const { rtk_PutBe16(p + vp_Offset, v); }
  void Put32(u32 vp_Offset, u32 v) const { rtk_PutBe32(p + vp_Offset, v); }
  // A band's transmit section and its fields.
  static u32 Tx(u8 b) { return HEE_TX + hee_TxBand(b); }
  static u32 Gain(u8 b, u32 k, u32 vp_Field) { return Tx(b) + 8 * k + 2 * vp_Field; }
  static u32 TxByte(u8 b, u32 vp_At) { return Tx(b) + 11 * hee_TxLevels(b) + vp_At; }
  // Shape s of band b, word i.
  static u32 Shape(u8 b, u32 s, u32 i) { return HEE_HAMMING + 192 * b + 32 * s + 2 * i; }
};
inline CalImage Cal() { return {s_dsp_Store.p_Radio}; }

class DspTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  static std::vector<u32> Reports();
  // Committed HWL trace words from vp_From on.
  static std::vector<u16> Trace(const u16* vp_From = v_dsp_PhysicalTrace);
  // Words of one handed-over list, read at the address of its buffer message.
  static std::vector<u16> ListAt(const std::vector<u16>& pp_Message);
  std::vector<u8>& handled;  // queues the result handler was called with
  DspTest();
};

}  // namespace dsptest
