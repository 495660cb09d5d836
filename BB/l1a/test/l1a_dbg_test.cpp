// The engineering getters and the synchronous part's start-up state.
#include <gtest/gtest.h>

#include <string>

#include "l1atest.h"

namespace {

// Checks what the getters return in different modes by writing straight into the globals they read
// and then calling them. SetUp runs the start-up first, and Serve adds the serving cell and
// context that the dedicated-mode values come from. The last test works the other way round: it
// fills the synchronous part's globals with marks, runs l1s7_0InitGlobal and checks which fields
// are reset and which are left alone.
class Getters : public l1atest::L1aTest {
 protected:
  void SetUp() override {
    L1aTest::SetUp();
    l1a0_6Start();
  }
  // A serving cell on vp_Arfcn with a context holding the given allocation.
  void Serve(u16 vp_Arfcn, u8 vp_NbAlloc, u16 vp_Ma0) {
    p_l1a_MainCell = l1a_NewCell(vp_Arfcn, 0, true);
    p_l1a_MainCtx = l1a_NewMainCtx();
    // A fatal assertion leaves Serve but not the test that called it; gtest also needs the
    // function to return void for it.
    ASSERT_NE(p_l1a_MainCtx, nullptr);
    p_l1a_MainCtx->NbAlloc = vp_NbAlloc;
    p_l1a_MainCtx->Ma[0] = vp_Ma0;
    // The value is neither 0 nor 1, so the 2 expected in L1A_D shows that the stored value comes
    // back as it is.
    p_l1a_MainCtx->CipheringFlag = 2;
  }
};

TEST_F(Getters, ServingValuesAreUnavailableOutsideTheirModes) {
  Serve(871, 1, 62);
  // The values here and in the next line differ from one another, so an expected number points to
  // its source: level 40, quality 3, RLTC 16, power 7, frequency 99.
  s_l1a_Dbg = {255, 4, 40, 3};
  s_l1s_Ftm = {16, 7, 127, 0, 1, 1, 99};
  struct Case {
    u8 mode;
    u16 arfcn;
    u8 rxqual, cipher, hopping;
    u16 ma, tchfreq;
    u8 txpower;
    u16 rltc;
  };
  // An unavailable value is the largest of the getter's width, 255 or 0xFFFF. RLTC follows another
  // rule: it reads 16 even in L1A_W and is withheld in L1A_PT.
  const Case cases[] = {
      {L1A_W, 0xFFFF, 255, 255, 255, 0xFFFF, 0xFFFF, 255, 16},  // a serving cell exists, still none
      {L1A_I, 871, 255, 255, 255, 0xFFFF, 0xFFFF, 255, 16},
      {L1A_D, 871, 3, 2, 0, 62, 99, 7, 16},  // one carrier: the carrier, not 1
      {L1A_PI, 871, 255, 255, 255, 0xFFFF, 0xFFFF, 255, 16},
      {L1A_PT, 871, 255, 255, 255, 0xFFFF, 0xFFFF, 255, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    v_l1a_Mode = c.mode;
    EXPECT_EQ(l1a14_0State(), c.mode);
    EXPECT_EQ(l1a14_3ServArfcn(), c.arfcn);
    // The level is 40 in all five rows: unlike the quality, it does not depend on the mode.
    EXPECT_EQ(l1a14_4ServRxlev(), 40);
    EXPECT_EQ(l1a14_5ServRxqual(), c.rxqual);
    EXPECT_EQ(l1a14_6CipheringFlag(), c.cipher);
    EXPECT_EQ(l1a14_7HoppingFlag(), c.hopping);
    EXPECT_EQ(l1a14_8MaLength(), c.ma);
    EXPECT_EQ(l1s20_3TCHFreq(), c.tchfreq);
    EXPECT_EQ(l1s20_0TxPower(), c.txpower);
    EXPECT_EQ(l1s20_1RLTC(), c.rltc);
    EXPECT_EQ(l1s20_2OrderedTa(), 255);  // 127 = none is never shown
  }
  // With more than one carrier the length getter returns the count, 5, where the single-carrier
  // row above returned the carrier 62.
  p_l1a_MainCtx->NbAlloc = 5;
  v_l1a_Mode = L1A_D;
  EXPECT_EQ(l1a14_7HoppingFlag(), 1);
  EXPECT_EQ(l1a14_8MaLength(), 5);
  s_l1s_Ftm.OrderedTa_DBG = 12;
  EXPECT_EQ(l1s20_2OrderedTa(), 12);
  // The mode is still L1A_D, so the 0xFFFF that follows comes from the missing cell and not from
  // the mode check.
  p_l1a_MainCell = nullptr;
  EXPECT_EQ(l1a14_3ServArfcn(), 0xFFFF);
  l1a_ReleaseCtx(&p_l1a_MainCtx);
  EXPECT_EQ(l1a14_6CipheringFlag(), 255);
  EXPECT_EQ(l1a14_8MaLength(), 0xFFFF);
}

TEST_F(Getters, ModeAndEventTexts) {
  const char* modes[] = {" W", " S", " I", " F", " D", "PI", "PF", "PT", "NA"};
  for (u8 m = 0; m < 9; ++m) {
    v_l1a_Mode = m;
    EXPECT_STREQ(l1a14_9State01(), modes[m]);
  }
  const char* events[] = {"AS ", "NSH", "PSH", "SH ", "SSH", "MSI", "MCH", "MA ", "REE", "TST", "PWC"};
  for (u8 e = 0; e < 11; ++e) {
    s_l1a_Dbg.LastEvent = e;
    EXPECT_EQ(l1a14_1LastEvent(), e);
    EXPECT_STREQ(l1a14_12LastEvent(), events[e]);
  }
  // 11 is the first number past the table and 255 the largest possible, so both ends of the
  // unknown range are tried.
  for (u8 e : {11, 255}) {
    s_l1a_Dbg.LastEvent = e;
    EXPECT_STREQ(l1a14_12LastEvent(), "NA ");
  }
  l1a0_6Start();
  EXPECT_STREQ(l1a14_12LastEvent(), "NA ");  // the start value
}

TEST_F(Getters, ChannelTextByTypeAndMode) {
  struct Case {
    u8 type, mode;
    const char* text;
  };
  const Case cases[] = {
      {1, 0, "SIO"}, {1, 1, " FR"}, {1, 2, "EFR"}, {1, 3, "AMR"}, {1, 6, "D96"}, {1, 4, "D48"},
      {1, 5, "D24"}, {2, 1, " HR"}, {2, 3, "AHR"}, {2, 4, "D48"}, {2, 5, "D24"}, {2, 0, " NA"},
      {2, 2, " NA"}, {3, 1, " NA"},  // half rate on sub-channel 1
      {4, 0, "SD4"}, {5, 0, "SD4"}, {6, 0, "SD4"}, {7, 0, "SD4"}, {8, 0, "SD8"}, {13, 0, "SD8"},
      {15, 0, "SD8"}, {4, 1, " NA"}, {1, 7, " NA"}, {0, 0, " NA"}, {16, 0, " NA"},
  };
  for (const Case& c : cases) {
    s_l1s_Ftm.ChannelType_DBG = c.type;
    s_l1s_Ftm.ChannelMode_DBG = c.mode;
    v_l1a_Mode = L1A_D;
    EXPECT_STREQ(l1a14_10spchmode(), c.text) << int(c.type) << "/" << int(c.mode);
    // The same type and mode give no text outside dedicated mode, however valid the pair is.
    v_l1a_Mode = L1A_I;
    EXPECT_STREQ(l1a14_10spchmode(), " NA");
  }
  s_l1s_Ftm.SdcchCombined_DBG = 1;
  EXPECT_EQ(l1a14_11SdcchComb(), 1);
}

TEST_F(Getters, StartStateOfTheSynchronousPart) {
  // The fields are made non-zero first; otherwise a 0 afterwards would not show that the
  // initialisation wrote it.
  s_l1s_Gl.mode = 7;
  s_l1s_Gl.InitialSynchroFlag = 1;
  s_l1s_Afc.FoiMode = 1;
  s_l1s_AfcDisplay = {5, 9, 6, 7};
  s_l1s_Dbg.NbReselection = 3;
  s_l1s_Dbg.NbPi51 = 2;
  l1s7_0InitGlobal();
  EXPECT_EQ(s_l1s_Gl.mode, 0);
  EXPECT_EQ(s_l1s_Gl.InitialSynchroFlag, 0);
  EXPECT_EQ(s_l1s_Afc.FoiMode, 0);
  EXPECT_EQ(s_l1s_AfcDisplay.DeltaF, 0);
  EXPECT_EQ(s_l1s_AfcDisplay.AdjustFoi, 0);
  EXPECT_EQ(s_l1s_AfcDisplay.CumFoi, 0);
  EXPECT_EQ(s_l1s_AfcDisplay.NbAfcCorr, 9);  // kept
  EXPECT_EQ(s_l1s_Dbg.NbReselection, 0);
  EXPECT_EQ(s_l1s_Dbg.NbPi51, 2);  // the other counters survive
  // These three start values are not zero, so clearing the structure alone would not be enough.
  EXPECT_EQ(s_l1s_Gl.neigh_power, 4095);
  EXPECT_EQ(s_l1s_Gl.psi_to_decode.psi_to_decode, 3);
  EXPECT_EQ(s_l1s_Gl.ext_int_arfcn, 0xFFFF);
  // The number needs more than 16 bits: cut to a u16 it would read 57920.
  s_l1s_Gl.fn = 123456;
  EXPECT_EQ(l1s7_1GetFramenum(), 123456u);
}

}  // namespace
