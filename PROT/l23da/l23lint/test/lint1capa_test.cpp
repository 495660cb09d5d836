// The MS capability elements: the fixed network capability and DRX
// parameter, and the radio access capability built from the bands of the
// setup section, RR's band in use and the stored multislot class, checked
// field by field and, inside an ATTACH REQUEST, by tshark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guf.h"
#include "hfda.h"
#include "l3dissect.h"
#include "lint.h"

namespace {

using Bytes = std::vector<u8>;

// Band bits of the setup feature word (block 0x0701).
enum : u32 { PCS = 1u << 11, GSM850 = 1u << 12, PGSM = 1u << 13, EGSM = 1u << 14, DCS = 1u << 15 };

// The words go straight into the RAM images, not through the library's setter, so a test can store
// band and class combinations at will. Each word is overwritten whole. The RAM copy of the class
// must be reset too, or the getter would go on answering with the class of an earlier call.
void Configure(u32 vp_Bands, u8 vp_Class, u8 vp_BandIndicator = 0, u8 vp_BandInUse = 0) {
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0701), vp_Bands);
  // The class sits in bits 13 to 9 of the word at offset 20, so class 10 is stored as 0x1400.
  rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(0x0700) + 20, static_cast<u32>(vp_Class) << 9);
  v_lint_MultiSlotClass = 0xFF;  // read again
  v_rrm_BandIndicator = vp_BandIndicator;
  v_rrm_FreqBandInUse = vp_BandInUse;
}

// The bit count is kept beside the bytes because the list seldom ends on a byte boundary: 66 bits
// take nine bytes, with six bits left over.
struct RaCapa {
  Bytes bytes;
  u8 bits;
};
RaCapa Build() {
  // The extra byte is a guard behind the largest capability. The builder clears and fills at most
  // LINT_MS_RA_CAPA_SIZE bytes, so a changed 0xEE means it wrote too far.
  u8 v[LINT_MS_RA_CAPA_SIZE + 1];
  v[LINT_MS_RA_CAPA_SIZE] = 0xEE;
  u8 bytes = 0, bits = 0;
  lint01_02MsRaCapa(v, &bytes, &bits);
  EXPECT_EQ(v[LINT_MS_RA_CAPA_SIZE], 0xEE);
  return {Bytes(v, v + bytes), bits};
}

// One entry as read back: technology, RF power, and for a complete one
// the multislot class; -1 where the entry says "as before".
struct Entry {
  int technology, rf_power, gprs_class;
  bool operator==(const Entry&) const = default;
};
// Decodes the list with the library's own reader, each read moving the offset on. The first entry
// has no bit in front of it, so the list must hold at least one.
std::vector<Entry> Entries(const RaCapa& c) {
  const u8* m = c.bytes.data();
  const u32 size = static_cast<u32>(c.bytes.size());
  std::vector<Entry> out;
  u32 at = 0;
  // After each entry one bit tells whether another follows. Past the end the reader returns
  // padding bits, some of which are 1, so the overrun test is needed to stop the loop on a list
  // without its final 0.
  do {
    Entry e{static_cast<int>(lint03_01Get1to32Bits(m, size, &at, 4)), 0, -1};
    const u32 length = lint03_01Get1to32Bits(m, size, &at, 7);
    // The length counts from the RF power on, without the technology and itself: 3 + 1 + 7 + 4 +
    // 18 = 33 bits for a complete entry, 3 + 1 + 4 + 1 = 9 for an abbreviated one.
    const u32 end = at + length;
    e.rf_power = static_cast<int>(lint03_01Get1to32Bits(m, size, &at, 3));
    if (lint03_01Get1to32Bits(m, size, &at, 1)) {
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 7), 0x60u);  // A5/1 and A5/2
    }
    EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 4), 0xCu);  // ES IND and PS
    if (lint03_01Get1to32Bits(m, size, &at, 1)) {
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 1), 0u);  // no HSCSD class
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 1), 1u);
      e.gprs_class = static_cast<int>(lint03_01Get1to32Bits(m, size, &at, 5));
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 1), 0u);
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 1), 1u);
      EXPECT_EQ(lint03_01Get1to32Bits(m, size, &at, 8), 0x52u);  // SMS 5, SM 2
    }
    EXPECT_EQ(at, end) << "entry " << out.size() << " says " << length << " bits";
    // Going on from the declared end follows the list as a receiver would that skips by length.
    at = end;
    out.push_back(e);
  } while (lint03_01Get1to32Bits(m, size, &at, 1) == 1 && !lint03_06Overrun(at, size));
  // The loop has already consumed the closing 0, so the offset is the full bit count.
  EXPECT_EQ(at, c.bits) << "the list ends with its last bit";
  EXPECT_FALSE(lint03_06Overrun(at, size));
  return out;
}

TEST(LintCapabilities, NetworkCapabilityAndDrxAreFixed) {
  // The 0xEE bytes show that nothing is written behind the reported length.
  u8 v[4] = {0, 0xEE, 0xEE, 0xEE}, bytes = 0, bits = 0;
  lint01_01MsNeCapa(v, &bytes, &bits);
  EXPECT_EQ((Bytes{v[0], v[1]}), (Bytes{0xF4, 0xEE}));
  EXPECT_EQ(bytes, 1);
  EXPECT_EQ(bits, 6);
  lint01_03MsDRXParameter(v, &bytes, &bits);
  EXPECT_EQ((Bytes{v[0], v[1], v[2]}), (Bytes{0x08, 0x00, 0xEE}));
  EXPECT_EQ(bytes, 2);
  EXPECT_EQ(bits, 16);
  EXPECT_TRUE(lint01_04Trace());
}

TEST(LintCapabilities, EgsmAndDcsWithClass8) {
  // Class 8 is 01000 and crosses a byte boundary: 0x2A ends with its 010, and 0x15 begins with its
  // 00.
  Configure(EGSM | DCS, 8);
  const RaCapa c = Build();
  // Entry 1 complete (E-GSM, 33 bits), a 1, entry 2 abbreviated (1800, 9
  // bits), a 0: 4 + 7 + 33 + 1 + 4 + 7 + 9 + 1 = 66 bits.
  EXPECT_EQ(c.bytes, (Bytes{0x14, 0x33, 0x83, 0x2A, 0x15, 0x29, 0x89, 0x2C, 0x00}));
  EXPECT_EQ(c.bits, 66);
  EXPECT_EQ(lint01_05MsGprsMultiSlotClass(), 8);
}

TEST(LintCapabilities, OneEntryPerBandTheFirstComplete) {
  struct Case {
    const char* what;
    u32 bands;
    u8 indicator, in_use;
    std::vector<Entry> entries;
  };
  // P-GSM gives way to E-GSM, and DCS and PCS share one entry, so five bands make three entries at
  // most. With both high bands enabled, a set band indicator or band in use 8 selects 1900,
  // anything else here 1800.
  const Case cases[] = {
      {"P-GSM", PGSM, 0, 0, {{0, 4, 10}}},
      {"P-GSM and E-GSM", PGSM | EGSM, 0, 0, {{1, 4, 10}}},
      {"DCS", DCS, 0, 0, {{3, 1, 10}}},
      {"PCS", PCS, 0, 0, {{4, 1, 10}}},
      {"850", GSM850, 0, 0, {{7, 4, 10}}},
      {"P-GSM and PCS", PGSM | PCS, 0, 0, {{0, 4, 10}, {4, 1, -1}}},
      {"DCS and 850", DCS | GSM850, 0, 0, {{3, 1, 10}, {7, 4, -1}}},
      {"DCS and PCS", DCS | PCS, 0, 4, {{3, 1, 10}}},
      {"DCS and PCS, band indicator", DCS | PCS, 1, 4, {{4, 1, 10}}},
      {"DCS and PCS, 1900 in use", DCS | PCS, 0, 8, {{4, 1, 10}}},
      {"all five", PGSM | EGSM | DCS | PCS | GSM850, 0, 2, {{1, 4, 10}, {3, 1, -1}, {7, 4, -1}}},
      {"all five, 1900 in use", PGSM | EGSM | DCS | PCS | GSM850, 0, 8, {{1, 4, 10}, {4, 1, -1}, {7, 4, -1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Configure(k.bands, 10, k.indicator, k.in_use);
    const RaCapa c = Build();
    EXPECT_EQ(Entries(c), k.entries);
    // 44 bits complete, 21 more for each abbreviated entry, the final 0.
    const u32 bits = 44 + 21 * static_cast<u32>(k.entries.size() - 1) + 1;
    EXPECT_EQ(c.bits, bits);
    EXPECT_EQ(c.bytes.size(), (bits + 7) / 8);
  }
}

TEST(LintCapabilities, ClassComesFromTheStoreAsStored) {
  // 0 and 31 are the ends of the five-bit field; they pass through unchanged, as no range check is
  // applied.
  for (u8 cls : {1, 4, 10, 12, 0, 31}) {
    Configure(EGSM | DCS, cls);
    const std::vector<Entry> e = Entries(Build());
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].gprs_class, cls);
    EXPECT_EQ(lint01_05MsGprsMultiSlotClass(), cls);
  }
}

// The three elements in an ATTACH REQUEST (IMSI, old RAI), as GMM sends it.
Bytes AttachRequest() {
  u8 ne[4], drx[4], ra[LINT_MS_RA_CAPA_SIZE], ne_len = 0, drx_len = 0, ra_len = 0, bits = 0;
  lint01_01MsNeCapa(ne, &ne_len, &bits);
  lint01_03MsDRXParameter(drx, &drx_len, &bits);
  lint01_02MsRaCapa(ra, &ra_len, &bits);
  Bytes m = {0x08, 0x01, ne_len};
  m.insert(m.end(), ne, ne + ne_len);
  m.push_back(0x71);  // no key, GPRS attach
  // The DRX parameter goes in without a length octet, unlike the two capabilities, because its
  // size is fixed at two.
  m.insert(m.end(), drx, drx + drx_len);
  // The leading 8 is the length of the identity; the last six bytes are the old RAI.
  const Bytes imsi_rai = {8, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05};
  m.insert(m.end(), imsi_rai.begin(), imsi_rai.end());
  m.push_back(ra_len);
  m.insert(m.end(), ra, ra + ra_len);
  return m;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The line of the text that holds `what` (empty: none).
std::string Line(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  if (at == std::string::npos) return {};
  // Without an earlier newline rfind gives npos, and adding 1 wraps to 0, the start of the text.
  const size_t start = text.rfind('\n', at) + 1, end = text.find('\n', at);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

TEST(LintCapabilities, DissectorReadsTheElementsOfAnAttachRequest) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  struct Case {
    u32 bands;
    u8 cls;
    std::vector<std::string> technologies;
  };
  const Case cases[] = {
      {EGSM | DCS, 8, {"GSM E", "GSM 1800"}},
      {EGSM | DCS, 1, {"GSM E", "GSM 1800"}},
      {EGSM | DCS, 4, {"GSM E", "GSM 1800"}},
      {EGSM | DCS, 10, {"GSM E", "GSM 1800"}},
      {EGSM | DCS, 12, {"GSM E", "GSM 1800"}},
      {PGSM, 10, {"GSM P"}},
      {DCS, 10, {"GSM 1800"}},
      {PCS, 12, {"GSM 1900"}},
      {GSM850, 4, {"GSM 850"}},
      {PGSM | EGSM | DCS | PCS | GSM850, 10, {"GSM E", "GSM 1800", "GSM 850"}},
  };
  std::vector<Bytes> messages;
  for (const Case& k : cases) {
    Configure(k.bands, k.cls);
    messages.push_back(AttachRequest());
  }
  const std::vector<std::string> text = fixture_DissectDtap(messages);
  // Texts and cases are paired by index below, so a differing count must end the test here.
  ASSERT_EQ(text.size(), messages.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const Case& k = cases[i];
    const std::string& t = text[i];
    SCOPED_TRACE(t);
    EXPECT_EQ(t.find("Malformed"), std::string::npos);
    EXPECT_NE(t.find("Attach Request"), std::string::npos);
    EXPECT_NE(t.find("1... .... = GEA/1: Encryption algorithm available"), std::string::npos);
    // The low half of 0xF4 is 0100, whose upper two bits are the 01 expected here.
    EXPECT_NE(t.find(".... 01.. = SS Screening Indicator"), std::string::npos);
    EXPECT_NE(t.find("SPLIT PG CYCLE CODE: 8 (8)"), std::string::npos);
    EXPECT_NE(t.find("SPLIT on CCCH: Split pg cycle on CCCH is not supported"), std::string::npos);
    EXPECT_EQ(Count(t, "= Access Technology Type: "), k.technologies.size());
    size_t at = 0;
    for (const std::string& tech : k.technologies) {
      // Each search starts at the previous hit, so the order of the entries is checked as well;
      // the count above rules out extra ones. After a miss the offset is npos and the later
      // searches fail too.
      at = t.find("Access Technology Type: " + tech, at);
      EXPECT_NE(at, std::string::npos) << tech;
    }
    const std::string cls = Line(t, "= GPRS multislot class: ");
    // The class is compared as the last word of the line, such as (10). If no line was found, the
    // empty string simply fails the comparison.
    EXPECT_EQ(cls.substr(cls.rfind(' ') + 1), "(" + std::to_string(k.cls) + ")");
    EXPECT_NE(t.find("RF Power Capability, GMSK Power Class"), std::string::npos);
  }
}

}  // namespace
