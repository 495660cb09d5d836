// Frame coding: classification, address check, FRMR field, XID analysis
// and written parameters, overflow counters, cipher input and the DSP
// request.
#include <gtest/gtest.h>

#include <vector>

#include "din3gd.h"
#include "llcframe.h"

namespace {

using Bytes = std::vector<u8>;

void gmm41_05Dummy() {}

// One frame with the expected result and frame type. Type 0 beside a failing result means that the
// type is not checked.
struct Case {
  const char* name;
  Bytes frame;
  u8 result;
  u8 type;
};

TEST(LlcClassify, ResultsAndTypesOverFormatsAndLengths) {
  const Bytes kUI5 = {0x01, 0xC0, 0x00, 0, 0};
  const std::vector<Case> cases = {
      {"UI of 5 octets", kUI5, LLC_VALID, LL_UI_FRAME},
      {"UI of 4 octets", {0x01, 0xC0, 0x00, 0}, LLC_TOO_SHORT, 0},
      {"RR of 6", {0x01, 0x80, 0x00, 0, 0, 0}, LLC_VALID, LL_RR_FRAME},
      {"RR of 7", {0x01, 0x80, 0x00, 0, 0, 0, 0}, LLC_S_LENGTH, LL_RR_FRAME},
      {"RNR of 5", {0x01, 0x80, 0x02, 0, 0}, LLC_S_LENGTH, LL_RNR_FRAME},
      {"SACK of 6", {0x01, 0x80, 0x03, 0, 0, 0}, LLC_SACK_SHORT, LL_SACK_FRAME},
      {"SACK of 7", {0x01, 0x80, 0x03, 0xAA, 0, 0, 0}, LLC_VALID, LL_SACK_FRAME},
      {"SACK of 39", Bytes(39, 0), LLC_S_LENGTH, LL_SACK_FRAME},
      {"DISC of 5", {0x41, 0xE4, 0, 0, 0}, LLC_VALID, LL_DISC_FRAME},
      {"DISC of 6", {0x41, 0xE4, 0, 0, 0, 0}, LLC_U_LENGTH, LL_DISC_FRAME},
      {"DM of 5", {0x41, 0xF1, 0, 0, 0}, LLC_VALID, LL_DM_FRAME},
      {"FRMR of 16", Bytes(16, 0), LLC_U_LENGTH, LL_FRMR_FRAME},
      {"undefined M 2", {0x41, 0xE2, 0, 0, 0}, LLC_UNDEFINED_CONTROL, 0},
      {"undefined M 15", {0x41, 0xFF, 0, 0, 0}, LLC_UNDEFINED_CONTROL, 0},
      {"I of 7 with N201-I 0", {0x03, 0x00, 0x00, 0x00, 0, 0, 0}, LLC_VALID, LL_RRI_FRAME},
      {"I of 8 with N201-I 0", {0x03, 0x00, 0x00, 0x00, 0, 0, 0, 0}, LLC_I_TOO_LONG, LL_RRI_FRAME},
      {"I+SACK of 8", {0x03, 0x00, 0x00, 0x03, 0x00, 0, 0, 0}, LLC_ISACK_BAD, LL_SACKI_FRAME},
      {"I+SACK bitmap past the frame", {0x03, 0x00, 0x00, 0x03, 0x01, 0xFF, 0, 0, 0}, LLC_ISACK_BAD, LL_SACKI_FRAME},
  };
  // The two long rows hold only zeros of the right length; their address and control octets are
  // filled in here and swapped in by name in the loop.
  Bytes sack39(39, 0);
  sack39[0] = 0x01;
  sack39[1] = 0x80;
  sack39[2] = 0x03;
  Bytes frmr16(16, 0);
  frmr16[0] = 0x41;
  frmr16[1] = 0xE8;
  for (Case c : cases) {
    if (std::string(c.name) == "SACK of 39") c.frame = sack39;
    if (std::string(c.name) == "FRMR of 16") c.frame = frmr16;
    t_llc_FrameDesc d;
    // Exactly the frame's bytes: a read past them is caught.
    std::vector<u8> exact(c.frame);
    EXPECT_EQ(llc01_03Classify(exact.data(), static_cast<u16>(exact.size()), 0, 400, &d), c.result) << c.name;
    if (c.result == LLC_VALID || c.type != 0) {
      EXPECT_EQ(d.v_Type, c.type) << c.name;
    }
  }
}

// With N201-U 140 the longest frame has 3 + 140 + 3 = 146 octets. The next length fails and leaves
// exactly one report, which is why the reports are cleared first.
TEST(LlcClassify, UIAboveN201UIsReported) {
  din3_GdClearReports();
  Bytes f(147, 0);
  f[0] = 0x07;
  f[1] = 0xC0;
  t_llc_FrameDesc d;
  EXPECT_EQ(llc01_03Classify(f.data(), 146, 0, 140, &d), LLC_VALID);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(llc01_03Classify(f.data(), 147, 0, 140, &d), LLC_UI_TOO_LONG);
  EXPECT_EQ(din3_GdReportCount(), 1u);
}

TEST(LlcClassify, FieldsOfEachFormat) {
  t_llc_FrameDesc d;
  // UI: N(U) 0x1A5 = 421, E 1, PM 0, C/R 1.
  const Bytes ui = {0x47, 0xC6, 0x96, 0x10, 0, 0, 0};
  // N(U) is split 3 + 6 bits: 0xC6 gives 6 and 0x96 >> 2 gives 37, so 6 * 64 + 37 = 421. Bit 1 of
  // the last octet is E and bit 0 is PM.
  ASSERT_EQ(llc01_03Classify(ui.data(), 7, 0, 400, &d), LLC_VALID);
  EXPECT_EQ(d.v_NU, 421);
  EXPECT_EQ(d.v_E, 1);
  EXPECT_EQ(d.v_PM, 0);
  EXPECT_EQ(d.v_CR, 1);
  // I+SACK: A 1, N(S) 0x1F3, N(R) 0x0B1, bitmap of 2 octets at 5.
  const Bytes i = {0x03, 0x5F, 0x32, 0xC7, 0x01, 0xAA, 0x55, 0x99, 0, 0, 0};
  // N(S) takes five bits from 0x5F and four from 0x32: 0x1F and 3 give 0x1F3. N(R) is 2 * 64 + 49
  // = 177, or 0x0B1. The low bits of 0xC7 select SACK, and count 1 means a bitmap of two octets.
  ASSERT_EQ(llc01_03Classify(i.data(), static_cast<u16>(i.size()), 1000, 400, &d), LLC_VALID);
  EXPECT_EQ(d.v_A, 1);
  EXPECT_EQ(d.v_NS, 0x1F3);
  EXPECT_EQ(d.v_NR, 0x0B1);
  EXPECT_EQ(d.v_BitmapOffset, 5);
  EXPECT_EQ(d.v_BitmapLgth, 2);
  // S: A 1, N(R) 300, RNR.
  const Bytes s = {0x03, 0xA4, 0xB2, 0, 0, 0};
  // N(R) is 4 * 64 + 44 = 300, and the low two bits of 0xB2, value 2, make it RNR.
  ASSERT_EQ(llc01_03Classify(s.data(), 6, 0, 400, &d), LLC_VALID);
  EXPECT_EQ(d.v_Type, LL_RNR_FRAME);
  EXPECT_EQ(d.v_A, 1);
  EXPECT_EQ(d.v_NR, 300);
  // U: XID command P 1.
  const Bytes u = {0x41, 0xFB, 0, 0, 0};
  ASSERT_EQ(llc01_03Classify(u.data(), 5, 0, 400, &d), LLC_VALID);
  EXPECT_EQ(d.v_Type, LL_XID_FRAME);
  EXPECT_EQ(d.v_PF, 1);
}

TEST(LlcFrame, AddressCheckAndControlFields) {
  // Covers each address with the top bit clear. The C/R bit and the two bits above the SAPI must
  // not affect the result; the top bit alone makes an address invalid, as 0x81 shows.
  for (u8 a = 0; a < 0x80; ++a) {
    const u8 s = a & 0x0F;
    const bool want = s == 1 || s == 3 || s == 5 || s == 7 || s == 9 || s == 11;
    EXPECT_EQ(llc01_04AddressValid(a), want) << int(a);
  }
  EXPECT_FALSE(llc01_04AddressValid(0x81));
  EXPECT_EQ(llc01_Address(1, 7), 0x47);
  EXPECT_EQ(llc01_Address(0, 1), 0x01);
  u8 c[2];
  llc01_WriteUIControl(c, 421, 1, 0);
  EXPECT_EQ(c[0], 0xC6);
  EXPECT_EQ(c[1], 0x96);
  EXPECT_EQ(llc01_UControl(LLC_U_DM, 1), 0xF1);
  EXPECT_EQ(llc01_UControl(LLC_U_XID, 1), 0xFB);
  EXPECT_EQ(llc01_UControl(LLC_U_FRMR, 0), 0xE8);
  u8 head[12] = {};
  head[0] = 0x11;
  // LLC_HEAD_KEEP must leave octet 0 alone, while the length and the frame offset, octet 8, are
  // rewritten.
  llc01_01WriteHead(head, LLC_HEAD_KEEP, 0x0203, 12);
  EXPECT_EQ(head[0], 0x11);
  EXPECT_EQ(llc01_02HeadLength(head), 0x0203);
  EXPECT_EQ(head[8], 12);
}

TEST(LlcFrame, FrmrFieldCarriesControlStatesAndWBits) {
  const Bytes rej = {0x41, 0xE2, 0, 0, 0};
  t_llc_FrameDesc d;
  ASSERT_EQ(llc01_03Classify(rej.data(), 5, 0, 400, &d), LLC_UNDEFINED_CONTROL);
  u8 f[10];
  llc01_05FrmrField(f, rej.data(), 5, &d, 0x1A5, 0x183, LLC_W3);
  // The first six octets hold the rejected control field, padded with zeros. V(S) 0x1A5 is split
  // into 0x0D and the upper five bits of 0x2B. V(R) 0x183 fills the two low bits of 0x2B and the
  // upper seven of 0x07, whose last bit is the C/R of the rejected frame. The final 0x04 is W3.
  EXPECT_EQ(Bytes(f, f + 10), (Bytes{0xE2, 0, 0, 0, 0, 0, 0x0D, 0x2B, 0x07, 0x04}));
}

// ---------------------------------------------------------------- XID

u32 g_Cur[LLC_NB_L2_PARAM];
// The defaults of SAPI 1 as llm00_02Defaults sets them: T200 50, N200 3 and N201-U 400.
const u32 kDefaults[LLC_NB_L2_PARAM] = {0, 0, 0, 50, 3, 400, 0, 0, 0, 0, 0};

// The same flags that LLC management sets for a command on SAPI 1 or 7; without v_Command the
// analysis treats the field as a response.
t_llc_Xid Command17() {
  t_llc_Xid x{};
  x.v_Command = 1;
  x.v_XidFrame = 1;
  x.v_Sapi17 = 1;
  x.p_Defaults = kDefaults;
  return x;
}

// Refills the shared current values, so each case starts from the defaults whatever ran before it.
void Current(u32 n201u) {
  std::copy(std::begin(kDefaults), std::end(kDefaults), g_Cur);
  g_Cur[LLC_XID_N201_U] = n201u;
}

// The marker for an empty answer becomes the single octet 0xFF, which keeps it apart from an empty
// vector, where no answer is due at all.
Bytes Answer(const t_llc_Xid& x) {
  return x.v_AnswerLgth == LLC_XID_EMPTY_ANSWER ? Bytes{0xFF} : Bytes(x.a_Answer, x.a_Answer + x.v_AnswerLgth);
}

TEST(LlcXid, N201UAboveTheMaximumIsAnsweredAt760AndHoldsAtOnce) {
  Current(400);
  t_llc_Xid x = Command17();
  // A parameter header holds the type shifted by two and the length in the low two bits: 0x16 is
  // type 5 with two octets. The value 0x05F0 is 1520; the answer 0x02F8 is 760, above the current
  // 400, so nothing is left pending.
  const Bytes f = {0x16, 0x05, 0xF0};  // N201-U 1520
  ASSERT_TRUE(llc02_01AnalyseXid(f.data(), 3, g_Cur, 0, &x));
  EXPECT_EQ(Answer(x), (Bytes{0x16, 0x02, 0xF8}));
  EXPECT_EQ(x.a_Work[LLC_XID_N201_U], 760u);
  EXPECT_EQ(x.v_PendingN201U, LLC_XID_NO_PENDING);
}

TEST(LlcXid, ALowerN201UIsAnsweredAndPending) {
  Current(500);
  t_llc_Xid x = Command17();
  const Bytes f = {0x16, 0x01, 0x2C};  // 300
  ASSERT_TRUE(llc02_01AnalyseXid(f.data(), 3, g_Cur, 0, &x));
  EXPECT_EQ(Answer(x), f);
  // The working set keeps 500 while 300 waits in the pending field. LLC management applies it
  // after sending the answer, so the old limit holds until then.
  EXPECT_EQ(x.a_Work[LLC_XID_N201_U], 500u);
  EXPECT_EQ(x.v_PendingN201U, 300);
}

TEST(LlcXid, CommandsOnSapi1And7) {
  struct X {
    const char* name;
    Bytes field;
    bool valid;
    Bytes answer;
  };
  // Reset, 0x30, is accepted only as the first parameter and is not echoed. Bad values of known
  // parameters are answered with the current value, so T200 gives 0x0032 = 50. Skipped types get
  // no answer, while lengths running past the field make the whole field invalid.
  const std::vector<X> cases = {
      {"reset first", {0x30, 0x0E, 0x00, 0x64}, true, {0x0E, 0x00, 0x64}},
      {"reset second", {0x0E, 0x00, 0x64, 0x30}, false, {}},
      {"IOV-UI alone: empty answer marked", {0x84, 0x10, 1, 2, 3, 4}, true, {0xFF}},
      {"reset alone: empty answer marked", {0x30}, true, {0xFF}},
      {"version answered 0", {0x01, 0x05}, true, {0x01, 0x00}},
      {"T200 twice: the second skipped", {0x0E, 0x00, 0x64, 0x0E, 0x00, 0x10}, true, {0x0E, 0x00, 0x64}},
      {"N200 out of range: current value", {0x11, 0x10}, true, {0x11, 0x03}},
      {"T200 short: current value", {0x0D, 0x05}, true, {0x0E, 0x00, 0x32}},
      {"layer-3 block: invalid", {0x2D, 0x01}, false, {}},
      {"kD skipped", {0x25, 0x02}, true, {}},
      {"type 13 skipped", {0x35, 0x00}, true, {}},
      {"length past the field", {0x16, 0x01}, false, {}},
      {"long form past the field", {0x84}, false, {}},
  };
  for (const X& c : cases) {
    Current(400);
    t_llc_Xid x = Command17();
    EXPECT_EQ(llc02_01AnalyseXid(c.field.data(), static_cast<u16>(c.field.size()), g_Cur, 0, &x), c.valid)
        << c.name;
    if (c.valid) {
      EXPECT_EQ(Answer(x), c.answer) << c.name;
    }
  }
}

TEST(LlcXid, ResetRestoresDefaultsAndIovUIIsTaken) {
  // The current values differ from the defaults on purpose, so the checks can tell a restored
  // value from one left untouched.
  Current(700);
  g_Cur[LLC_XID_T200] = 99;
  t_llc_Xid x = Command17();
  const Bytes f = {0x30, 0x84, 0x10, 0xDE, 0xAD, 0xBE, 0xEF};
  ASSERT_TRUE(llc02_01AnalyseXid(f.data(), static_cast<u16>(f.size()), g_Cur, 5, &x));
  EXPECT_EQ(x.v_Reset, 1);
  EXPECT_EQ(x.a_Work[LLC_XID_T200], 50u);
  EXPECT_EQ(x.a_Work[LLC_XID_N201_U], 400u);
  EXPECT_EQ(x.v_IovUI, 0xDEADBEEFu);
  EXPECT_EQ(x.v_IovUINamed, 1);
}

TEST(LlcXid, ResponsesOfAnEntityAreStrict) {
  Current(400);
  // What a command may contain is refused in a response: a repeated parameter, a reset, or an N200
  // out of range.
  for (const Bytes& f : {Bytes{0x16, 0x01, 0x2C, 0x16, 0x01, 0x2C}, Bytes{0x30}, Bytes{0x11, 0x10}}) {
    t_llc_Xid x{};
    x.v_XidFrame = 1;
    EXPECT_FALSE(llc02_01AnalyseXid(f.data(), static_cast<u16>(f.size()), g_Cur, 0, &x));
  }
  // Accepted; unnamed limits take this mobile's maxima.
  t_llc_Xid x{};
  x.v_XidFrame = 1;
  const Bytes f = {0x16, 0x01, 0x2C};
  ASSERT_TRUE(llc02_01AnalyseXid(f.data(), 3, g_Cur, 0, &x));
  EXPECT_EQ(x.a_Work[LLC_XID_N201_U], 300u);
  EXPECT_EQ(x.a_Work[LLC_XID_N201_I], 760u);
  EXPECT_EQ(x.a_Work[LLC_XID_KU], 4u);
}

TEST(LlcXid, EntityCommandLowersAndAddsMaxima) {
  // Current values above the maxima of this mobile, so that the answer has something to lower.
  u32 cur[LLC_NB_L2_PARAM] = {0, 0, 0, 50, 3, 500, 1503, 1520, 1520, 16, 16};
  t_llc_Xid x{};
  x.v_Command = 1;
  x.v_XidFrame = 1;
  const Bytes f = {0x1A, 0x05, 0xDC, 0x25, 0x08};  // N201-I 1500, kD 8
  ASSERT_TRUE(llc02_01AnalyseXid(f.data(), static_cast<u16>(f.size()), cur, 0, &x));
  // The two named parameters are answered at 760 and 4 instead of 1500 and 8. Then mD, mU and kU
  // follow unasked at 190, 190 and 4, because their current values 1520, 1520 and 16 are too high.
  // N201-U at 500 is within its limit and stays out.
  EXPECT_EQ(Answer(x), (Bytes{0x1A, 0x02, 0xF8, 0x25, 0x04, 0x1E, 0x00, 0xBE, 0x22, 0x00, 0xBE, 0x29, 0x04}));
  EXPECT_EQ(x.v_N201Changed, 1);
}

TEST(LlcXid, WrittenForms) {
  u8 b[LLC_XID_BLOCK_MAX];
  u8 n = 0;
  // Four octets do not fit the two-bit length of the short header, so IOV-UI takes the two-octet
  // form, with the length shifted by two: 4 << 2 = 0x10. N200 fits the short form.
  ASSERT_TRUE(llc02_02PutParameter(b, &n, LLC_XID_IOV_UI, 0x01020304));
  ASSERT_TRUE(llc02_02PutParameter(b, &n, LLC_XID_N200, 3));
  EXPECT_EQ(Bytes(b, b + n), (Bytes{0x84, 0x10, 1, 2, 3, 4, 0x11, 0x03}));
  u32 cur[LLC_NB_L2_PARAM] = {0, 0, 0, 50, 3, 760, 1503, 190, 1520, 4, 16};
  n = 0;
  // Only values above the maxima are proposed: N201-I 1503, mU 1520 and kU 16. N201-U 760, mD 190
  // and kD 4 are exactly at their limits and are left out.
  llc02_03ProposeLimits(cur, b, &n);
  EXPECT_EQ(Bytes(b, b + n), (Bytes{0x1A, 0x02, 0xF8, 0x22, 0x00, 0xBE, 0x29, 0x04}));
  u8 h[2];
  // Type 11 with length 3 fits one octet: 11 << 2 | 3 = 0x2F.
  EXPECT_EQ(llc02_04PutL3Header(h, 3), 1);
  EXPECT_EQ(h[0], 0x2F);
  EXPECT_EQ(llc02_04PutL3Header(h, 300), 2);
  EXPECT_EQ(h[0], 0xAC | (300 >> 6));
  EXPECT_EQ(h[1], static_cast<u8>(300 << 2));
  // T200 needs three octets, one of header and two of value, but two are left, so the write must
  // be refused.
  n = LLC_XID_BLOCK_MAX - 2;
  EXPECT_FALSE(llc02_02PutParameter(b, &n, LLC_XID_T200, 1));
}

// ---------------------------------------------------------------- counters

TEST(LlcCipher, DownlinkOverflowCounters) {
  // Each row gives N(U), V(UR) and the two counters expected, starting from a stored counter of
  // 1000.
  struct O {
    u16 nu, vur;
    u32 frame, stored;
  };
  const std::vector<O> cases = {
      {3, 500, 1512, 1512},   // far below without wrap: next cycle
      {511, 511, 1000, 1512}, // both 511: old value, stored grows
      {500, 10, 488, 1000},   // behind across the wrap
      {20, 10, 1000, 1000},
      {479, 480, 1000, 1000},
  };
  for (const O& c : cases) {
    u32 f = 0, s = 0;
    llc03_01DownlinkOcUI(c.nu, c.vur, 1000, &f, &s);
    EXPECT_EQ(f, c.frame) << c.nu << " " << c.vur;
    EXPECT_EQ(s, c.stored) << c.nu << " " << c.vur;
  }
  u32 f = 0, s = 0;
  // N(S) 2 is four ahead of V(R) 510 across the wrap, so it belongs to the next cycle and gets
  // 512. With both at 511 the frame keeps 0, while the stored counter grows because V(R) is about
  // to wrap.
  llc03_02DownlinkOcI(2, 510, 8, 0, &f, &s);
  EXPECT_EQ(f, 512u);
  llc03_02DownlinkOcI(511, 511, 8, 0, &f, &s);
  EXPECT_EQ(f, 0u);
  EXPECT_EQ(s, 512u);
}

TEST(LlcCipher, InputFcsSpanAndRequest) {
  EXPECT_EQ(llc03_03CipherInput(false, 3, 0xFFFFFFF0u, 0x20, 0), 0x10u);
  EXPECT_EQ(llc03_03CipherInput(true, 7, 0, 5, 512), (7u << 27 | 0x80000000u) + 517u);
  // An unprotected frame has at most 7 octets under the FCS, fewer when the frame is short: 8 - 3
  // = 5. A protected one has all but the FCS, 17 of 20.
  EXPECT_EQ(llc03_04FcsBytes(true, 20), 7);
  EXPECT_EQ(llc03_04FcsBytes(true, 8), 5);
  EXPECT_EQ(llc03_04FcsBytes(false, 20), 17);
  static u8 frame[20];
  a_llm_TLLIContext[1] = {0x1234, {0, 1, 2, 3, 4, 5, 6, 7}, LL_GEA_1};
  t_dsp_LLCParam p{};
  llc03_05FillRequest(&p, frame, 1, 17, 0, 20, true, LLC_KIND_UI, 0, 1, 3, 9, 0);
  EXPECT_EQ(p.v_CipherAlgo, 1);
  EXPECT_EQ(p.v_CipherStartOffset, 3);
  EXPECT_EQ(p.v_Input, (1u << 27 | 0x80000000u) + 9u);
  // The key goes to the DSP as 16-bit words in reverse order: the last two octets form word 0 and
  // the first two word 3.
  EXPECT_EQ(p.a_Kc[0], 0x0607);
  EXPECT_EQ(p.a_Kc[3], 0x0001);
  // The same request with cipher still set to true, but for a frame kind that is never ciphered:
  // algorithm, input and start offset must all be 0, also where the earlier call had filled them.
  llc03_05FillRequest(&p, frame, 1, 17, 0, 20, true, LLC_KIND_OTHER, 0, 1, 3, 9, 0);
  EXPECT_EQ(p.v_CipherAlgo, 0);
  EXPECT_EQ(p.v_Input, 0u);
  EXPECT_EQ(p.v_CipherStartOffset, 0);
}

}  // namespace

// The library's neighbours, not used here.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam*) {}
void gmm41_05ReStartT3314IfRunning() { gmm41_05Dummy(); }
void gmm41_06StartGMMrequestTimer(u8, u8, u8, u8) {}
