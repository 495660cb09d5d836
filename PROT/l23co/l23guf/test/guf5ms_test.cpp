// The mobile station's parameters: identities, classmarks, settings,
// home PLMN and PLMN comparison; the identities and classmarks in real
// messages as a packet dissector reads them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guf.h"
#include "l3dissect.h"
#include "hfda.h"
#include "tatmain.h"

namespace {

using Bytes = std::vector<u8>;

// Masks of the big-endian word at offset 12 of s_hee_SetupParam, which Features writes. The AMR
// and slow-display flags are in the next word, at offset 16.
enum : u32 {
  EFR = 1u << 1, UCS2 = 1u << 7, PCS = 1u << 11, GSM850 = 1u << 12, PGSM = 1u << 13, EGSM = 1u << 14,
  DCS = 1u << 15, HR = 1u << 25, HR_PRIO = 1u << 26,
};

class Ms : public ::testing::Test {
 protected:
  // The functions under test read globals that outlive a test, so known values are put back here.
  // An acting HPLMN of FF FF FF means none, and the home PLMN then comes from the IMSI.
  void SetUp() override {
    Features(0);
    rtk_PutBe32(s_hee_SetupParam + 16, 0);
    // IMEI 35612345678901, then the check digit.
    const u8 imei[8] = {0x35, 0x61, 0x23, 0x45, 0x67, 0x89, 0x01, 0x70};
    std::memcpy(s_hee_ImeiParam + 8, imei, 8);
    v_hm_FtaSoftwareVersion = 0x12;
    v_rrm_BandIndicator = 0;
    v_rrm_FreqBandInUse = GUF_BAND_DCS;
    s_guf_ActingHplmn = {{0xFF, 0xFF}, 0xFF};
    s_guf_HomePlmn = {};
  }
  static void Features(u32 bits) { rtk_PutBe32(s_hee_SetupParam + 12, bits); }
  static Bytes Imei(u8 type) {
    u8 out[10] = {};
    guf5_1ReadImei(out, type);
    return Bytes(out, out + 1 + out[0]);
  }
  static Bytes Cm2(u8 band) {
    u8 out[4];
    guf5_3ReadClassmark2(out, band);
    return Bytes(out, out + 4);
  }
  static Bytes Cm3() {
    u8 out[GUF_CLASSMARK3_SIZE];
    // The nonzero fill exposes any bit that guf5_6ReadClassmark3 leaves unset, since the tests
    // compare whole octets.
    std::memset(out, 0xAA, sizeof out);
    guf5_6ReadClassmark3(out);
    return Bytes(out, out + 2 + out[1]);
  }
  // Packs the digits low nibble first: 310-260 becomes 13 00 62. A two-digit MNC has F in place of
  // its third digit, so 234-15 becomes 32 F4 51.
  static T_plmn_selected Plmn(u16 mcc, u16 mnc, bool three_digit) {
    const u8 m1 = mcc / 100, m2 = mcc / 10 % 10, m3 = mcc % 10;
    const u8 n1 = three_digit ? mnc / 100 : mnc / 10, n2 = three_digit ? mnc / 10 % 10 : mnc % 10;
    const u8 n3 = three_digit ? mnc % 10 : 0xF;
    return {{static_cast<u8>(m2 << 4 | m1), static_cast<u8>(n3 << 4 | m3)}, static_cast<u8>(n2 << 4 | n1)};
  }
};

TEST_F(Ms, ImeiAndImeisvAsMobileIdentities) {
  // 0x3A holds digit 3, the odd-count bit and type 2. The stored check digit 7 is not sent: the
  // fifteenth digit is 0, so the last octet is 0x01.
  EXPECT_EQ(Imei(2), (Bytes{0x08, 0x3A, 0x65, 0x21, 0x43, 0x65, 0x87, 0x09, 0x01}));
  // Software version 0x12 supplies digits 1 and 2 in place of the check digit. Sixteen digits are
  // an even count, so the odd bit is clear in 0x33 and F fills the last half octet.
  EXPECT_EQ(Imei(GUF_IMEISV), (Bytes{0x09, 0x33, 0x65, 0x21, 0x43, 0x65, 0x87, 0x09, 0x11, 0xF2}));
}

TEST_F(Ms, ClassmarksOneAndTwoFollowTheBand) {
  Features(PGSM | EGSM | DCS);
  u8 cm1 = 0;
  for (u8 band : {u8{GUF_BAND_DCS}, u8{GUF_BAND_PCS}}) {
    guf5_2ReadClassmark1(&cm1, band);
    EXPECT_EQ(cm1, 0x30);
  }
  // The low three bits hold the power class less one: 3 is class 4 here, 0 is class 1 on DCS and
  // PCS. Band value 0 is treated like the 900 and 850 bands.
  for (u8 band : {u8{GUF_BAND_PGSM}, u8{GUF_BAND_EGSM}, u8{GUF_BAND_850}, u8{0}}) {
    guf5_2ReadClassmark1(&cm1, band);
    EXPECT_EQ(cm1, 0x33);
  }
  EXPECT_EQ(Cm2(GUF_BAND_DCS), (Bytes{3, 0x30, 0x58, 0x81}));
  // With E-GSM among the features, the low bit of the third octet is set on an E-GSM cell, but not
  // on a DCS or 850 one.
  EXPECT_EQ(Cm2(GUF_BAND_EGSM), (Bytes{3, 0x33, 0x59, 0x81}));
  EXPECT_EQ(Cm2(GUF_BAND_850), (Bytes{3, 0x33, 0x58, 0x81}));
  Features(PGSM | DCS);
  EXPECT_EQ(Cm2(GUF_BAND_PGSM), (Bytes{3, 0x33, 0x58, 0x81}));
}

TEST_F(Ms, ClassmarkThreeDeclaresTheBands) {
  // P-GSM, E-GSM and DCS on a DCS cell: 0 1 1 0 0000 0001 0100 0 0 U 000000 0 0.
  Features(PGSM | EGSM | DCS | UCS2);
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x60, 0x14, 0x20, 0x00}));
  Features(PGSM | EGSM | DCS);
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x60, 0x14, 0x00, 0x00}));
  // DCS alone: 0 1 00 0000 0000 0001 00 0 000000 0 0.
  Features(DCS);
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x40, 0x01, 0x00, 0x00}));
  // DCS and PCS on a 1900 cell: DCS not declared, PCS class 1 at the end.
  Features(PGSM | DCS | PCS);
  v_rrm_BandIndicator = 1;
  // 0x22 reads 0 0 1 0001 0: the end of the zero field, no GSM 850, PCS present, its class 1, one
  // bit of padding. Band indicator 0 below declares DCS instead and leaves PCS out.
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x10, 0x04, 0x00, 0x22}));
  v_rrm_BandIndicator = 0;
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x50, 0x14, 0x00, 0x00}));
  // GSM 850 and PCS 1900: 0 0 00 0000 | 00 0 000000 1 0100 1 0001.
  Features(GSM850 | PCS);
  // PCS is declared although the band indicator is 0, because DCS is not among the features to
  // take its place.
  EXPECT_EQ(Cm3(), (Bytes{0x20, 4, 0x00, 0x00, 0x52, 0x20}));
}

TEST_F(Ms, SettingsOfTheSetupParameters) {
  Features(EFR | HR | DCS | PGSM | GSM850);
  EXPECT_EQ(guf5_7ReadBandCapability(), GUF_CAP_DCS | GUF_CAP_PGSM | GUF_CAP_850);
  EXPECT_TRUE(guf5_8GetEfrState());
  EXPECT_EQ(guf5_9GetHrState(), 1);
  EXPECT_EQ(guf5_10GetHrPriority(), 0);
  Features(HR_PRIO | EGSM | PCS);
  EXPECT_EQ(guf5_7ReadBandCapability(), GUF_CAP_EGSM | GUF_CAP_PCS);
  EXPECT_FALSE(guf5_8GetEfrState());
  EXPECT_EQ(guf5_10GetHrPriority(), 1);
  EXPECT_EQ(guf5_12GetAmrState(), 0);
  rtk_PutBe32(s_hee_SetupParam + 16, 1u << 20);
  EXPECT_EQ(guf5_12GetAmrState(), 1);
  EXPECT_EQ(guf5_11GetPlmnSlowDisplay(), 0);
  rtk_PutBe32(s_hee_SetupParam + 16, 1u << 13);
  EXPECT_EQ(guf5_11GetPlmnSlowDisplay(), 1);
  // The band in use is a single bit and comes back as its bit number, so 8 gives 3. Values outside
  // these four bits give 0, the same result as band 1.
  const std::pair<u8, u8> bands[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 0}, {0, 0}};
  for (auto [in, out] : bands) {
    v_rrm_FreqBandInUse = in;
    EXPECT_EQ(guf5_10GetCurrentFreqBand(), out) << int(in);
  }
}

TEST_F(Ms, HomePlmnFromTheImsiOrTheActingHplmn) {
  // IMSI 310260123456789: 3-digit MNC layout whatever the network uses.
  const u8 imsi[8] = {0x39, 0x01, 0x62, 0x10, 0x32, 0x54, 0x76, 0x98};
  T_plmn_selected out{};
  guf5_5StHomePlmn(imsi, &out);
  const T_plmn_selected expect = Plmn(310, 260, true);
  EXPECT_EQ(std::memcmp(&out, &expect, 3), 0);
  EXPECT_EQ(std::memcmp(&s_guf_HomePlmn, &expect, 3), 0);
  const T_plmn_selected acting = Plmn(234, 15, false);
  // Once set, the acting HPLMN takes precedence over the same IMSI when the home PLMN is stored.
  guf5_19SetActingHplmn(&acting);
  guf5_5StHomePlmn(imsi, &out);
  EXPECT_EQ(std::memcmp(&out, &acting, 3), 0);
  EXPECT_TRUE(guf5_4HomePlmn(&acting));
}

TEST_F(Ms, PlmnComparisonRules) {
  struct Row {
    T_plmn_selected net, stored;
    bool same;
  };
  // When the network sends two MNC digits and three are stored, the third is ignored for MCC 234,
  // as it may be the first subscriber digit of an IMSI: 234-15 matches 234-159. For 310 and 316 it
  // counts: 310-26 matches 310-260 but not 310-261.
  const Row rows[] = {
      {Plmn(310, 26, false), Plmn(310, 260, true), true},
      {Plmn(310, 26, false), Plmn(310, 261, true), false},
      {Plmn(316, 26, false), Plmn(316, 261, true), false},
      {Plmn(234, 15, false), Plmn(234, 159, true), true},
      {Plmn(234, 15, false), Plmn(234, 16, false), false},
      {Plmn(234, 159, true), Plmn(234, 159, true), true},
      {Plmn(234, 159, true), Plmn(234, 158, true), false},
      {Plmn(234, 15, false), Plmn(235, 15, false), false},
  };
  for (const Row& r : rows) EXPECT_EQ(guf5_20IsSamePlmn(&r.net, &r.stored), r.same);
  // A two-digit MNC in 310-316 is the same as itself, and as home PLMN.
  const T_plmn_selected a = Plmn(310, 26, false);
  // Both third digits are the filler F, not 0, so identical codes must match apart from the rule
  // for a stored third digit.
  EXPECT_TRUE(guf5_20IsSamePlmn(&a, &a));
  EXPECT_TRUE(guf5_13CmpPlmn(&a, &a));
  guf5_19SetActingHplmn(&a);
  const u8 imsi[8] = {0x39, 0x01, 0x62, 0x10, 0x32, 0x54, 0x76, 0x98};
  T_plmn_selected home{};
  guf5_5StHomePlmn(imsi, &home);
  EXPECT_TRUE(guf5_4HomePlmn(&a));
}

TEST_F(Ms, BitWriterStopsAtTheBufferEnd) {
  u8 buf[2] = {0x80, 0};
  // The bits 101 go in behind the 1 already there, which is kept: 1101 0000 is 0xD0.
  EXPECT_EQ(guf5_12Put1to32Bits(buf, 1, 0x5, 3, 2), 4);
  EXPECT_EQ(buf[0], 0xD0);
  EXPECT_EQ(guf5_12Put1to32Bits(buf, 4, 0xFFF, 12, 2), 16);
  EXPECT_EQ(buf[1], 0xFF);
  // Offset 10 plus 7 bits needs 17 of the 16 available, and 33 bits exceed the widest field.
  // Failure is 0 here, whereas lint03_04Put1to32Bits returns -1.
  EXPECT_EQ(guf5_12Put1to32Bits(buf, 10, 0x7F, 7, 2), 0);
  EXPECT_EQ(guf5_12Put1to32Bits(buf, 0, 0, 33, 2), 0);
}

// ---- the same octets in real messages, read by a packet dissector --------

TEST_F(Ms, DissectorReadsIdentitiesAndClassmarks) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark and text2pcap are not installed";
  Features(PGSM | EGSM | DCS | UCS2);
  struct Row {
    Bytes l3;
    std::vector<std::string> wanted;
  };
  Bytes id = {0x05, 0x19};
  Bytes imei = id, imeisv = id;
  for (u8 b : Imei(2)) imei.push_back(b);
  for (u8 b : Imei(GUF_IMEISV)) imeisv.push_back(b);
  Bytes change = {0x06, 0x16};
  for (u8 b : Cm2(GUF_BAND_DCS)) change.push_back(b);
  // Both classmarks bring their own length octet, and classmark 3 its tag too, so they are
  // appended unchanged.
  for (u8 b : Cm3()) change.push_back(b);
  u8 cm1 = 0;
  guf5_2ReadClassmark1(&cm1, GUF_BAND_EGSM);
  const Bytes lu = {0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, cm1,
                    0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  const Row rows[] = {
      {imei, {"Identity Response", "IMEI (356123456789010)"}},
      {imeisv, {"Identity Response", "IMEISV (3561234567890112)"}},
      {change, {"Classmark Change", "RF Power Capability: class 1", "GSM 1800 Supported: True",
                "E-GSM or R-GSM Supported: True", "Length: 4"}},
      {lu, {"Location Updating Request", "RF Power Capability: class 4"}},
  };
  std::vector<Bytes> messages;
  for (const Row& r : rows) messages.push_back(r.l3);
  const std::vector<std::string> frames = fixture_DissectUplink(messages);
  // Ends the test on a mismatch, because the loop pairs frame i with row i.
  ASSERT_EQ(frames.size(), std::size(rows));
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].find("Malformed"), std::string::npos) << frames[i];
    EXPECT_EQ(frames[i].find("Expert Info (Error"), std::string::npos) << frames[i];
    for (const std::string& w : rows[i].wanted) EXPECT_NE(frames[i].find(w), std::string::npos) << w << "\n" << frames[i];
  }
}

}  // namespace
