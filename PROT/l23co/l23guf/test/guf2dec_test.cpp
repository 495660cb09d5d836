// The layer-3 decoder and the IE evaluators: verdicts, IEs taken out of
// the message, recorded offsets, diagnostics, and the live messages of
// the test network.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "guf.h"

namespace {

using Bytes = std::vector<u8>;

// Runs guf2_30DecodeL3Msg on whole messages and the evaluators on single elements, and checks
// verdicts, recorded offsets and stored fields. Decode works on the vector in place and cuts it to
// the length handed back, so comparing the vector afterwards shows which elements were taken out.
// Verdict, offsets and diagnostics live in globals, so each test reads them before it decodes
// again. Slot numbers count within one protocol: bearer capability and mobile identity both have
// 0.
enum : u8 { SLOT_BC = 0, SLOT_CDNBR = 4, SLOT_CAUSE = 12, SLOT_MIDENT = 0, SLOT_LAI = 2, SLOT_CKSN = 3,
            SLOT_RAND = 5 };

class Decoder : public ::testing::Test {
 protected:
  // Reports and the diagnostics counter carry over from one test to the next unless they are
  // cleared here.
  void SetUp() override {
    din3_GdClearReports();
    v_cm_act_diag_counter = 0;
  }
  // Decodes m in place; the verdict.
  static u8 Decode(Bytes& m) {
    u8 n = static_cast<u8>(m.size());
    guf2_30DecodeL3Msg(m.data(), &n);
    m.resize(n);
    return v_guf_CheckMsgResult;
  }
  static Bytes Diag() { return Bytes(a_cm_cause_oct5_diag, a_cm_cause_oct5_diag + v_cm_act_diag_counter); }
  // The position comes back through sdl_base_offset, which is read only on success, so a value
  // left by an earlier lookup cannot pass for an offset.
  static u8 Offset(u8 slot) { return guf2_6IEPosition(slot) ? sdl_base_offset : u8{GUF_NONE}; }
};

// In these cases verdict 1 comes from a faulty or unknown optional element, 2 from a mandatory
// element or an unknown one that requires comprehension, and 3 from a repeat indicator whose group
// does not hold.
TEST_F(Decoder, VerdictsAndWhatIsTakenOut) {
  struct Case {
    const char* what;
    Bytes in;
    u8 verdict;
    Bytes out;  // message afterwards
  };
  // Two unknown elements differ in verdict by their identifier: 0x0A has its upper four bits at 0,
  // which marks it as requiring comprehension, and 0x45 has not. Both are taken out of the
  // message.
  const Case cases[] = {
      {"disconnect", {0x03, 0x25, 0x02, 0xE0, 0x90}, 0, {0x03, 0x25, 0x02, 0xE0, 0x90}},
      {"disconnect, cause value without ext", {0x03, 0x25, 0x02, 0xE0, 0x10}, 2, {0x03, 0x25}},
      {"setup, unknown 0x45 between known IEs",
       {0x03, 0x05, 0x04, 0x01, 0xA0, 0x45, 0x02, 0x11, 0x22, 0x5E, 0x02, 0x81, 0x31}, 1,
       {0x03, 0x05, 0x04, 0x01, 0xA0, 0x5E, 0x02, 0x81, 0x31}},
      {"setup, unknown comprehension-required 0x0A",
       {0x03, 0x05, 0x04, 0x01, 0xA0, 0x0A, 0x02, 0x11, 0x22, 0x5E, 0x02, 0x81, 0x31}, 2,
       {0x03, 0x05, 0x04, 0x01, 0xA0, 0x5E, 0x02, 0x81, 0x31}},
      {"setup, second BC without repeat indicator", {0x03, 0x05, 0x04, 0x01, 0xA0, 0x04, 0x01, 0xA0}, 0,
       {0x03, 0x05, 0x04, 0x01, 0xA0}},
      {"setup, locking shift", {0x03, 0x05, 0x04, 0x01, 0xA0, 0x95, 0x0A, 0x02, 0x11, 0x22}, 0,
       {0x03, 0x05, 0x04, 0x01, 0xA0, 0x95, 0x0A, 0x02, 0x11, 0x22}},
      {"setup, non-locking shift to codeset 5 and its IE",
       {0x03, 0x05, 0x9D, 0x0A, 0x01, 0x00, 0x04, 0x01, 0xA0}, 0,
       {0x03, 0x05, 0x9D, 0x0A, 0x01, 0x00, 0x04, 0x01, 0xA0}},
      {"disconnect of two octets", {0x03, 0x25}, 2, {0x03, 0x25}},
      {"connect of two octets (nothing mandatory)", {0x03, 0x07}, 0, {0x03, 0x07}},
      {"mandatory LV past the end", {0x03, 0x25, 0x05, 0xE0, 0x90}, 2, {0x03, 0x25}},
      {"optional TLV past the end", {0x03, 0x05, 0x04, 0x07, 0xA0}, 1, {0x03, 0x05}},
      {"repeated group with an incorrect member", {0x03, 0x05, 0xD1, 0x04, 0x01, 0xA0, 0x04, 0x01, 0xB0}, 3,
       {0x03, 0x05}},
      {"repeat indicator with one BC", {0x03, 0x05, 0xD1, 0x04, 0x01, 0xA0, 0x1C, 0x01, 0x00}, 3,
       {0x03, 0x05, 0xD1, 0x04, 0x01, 0xA0, 0x1C, 0x01, 0x00}},
      {"unknown PD", {0x06, 0x25, 0x0A}, 0, {0x06, 0x25, 0x0A}},
      {"unknown CC type", {0x03, 0x7F, 0x0A}, 0, {0x03, 0x7F, 0x0A}},
      {"auth request with key sequence 7", {0x05, 0x12, 0x07}, 2, {0x05, 0x12, 0x07}},
      {"auth request short of its RAND", {0x05, 0x12, 0x00, 0x2C, 0xFA}, 2, {0x05, 0x12, 0x00, 0x2C, 0xFA}},
      {"identity request for type 0", {0x05, 0x18, 0x00}, 2, {0x05, 0x18, 0x00}},
      {"ss facility without its component", {0x0B, 0x3A}, 2, {0x0B, 0x3A}},
  };
  // The copy is needed because decoding changes the message. A faulty cause is cut out of
  // DISCONNECT, while the faulty AUTHENTICATION REQUEST stays as received.
  for (const Case& c : cases) {
    Bytes m = c.in;
    EXPECT_EQ(Decode(m), c.verdict) << c.what;
    EXPECT_EQ(m, c.out) << c.what;
  }
}

TEST_F(Decoder, DiagnosticsGoToTheCauseOfCcOnly) {
  Bytes m = {0x03, 0x25, 0x02, 0xE0, 0x10};
  Decode(m);
  // 0x08 is the identifier of the cause element, although DISCONNECT carries that element without
  // one.
  EXPECT_EQ(Diag(), Bytes{0x08});
  v_cm_act_diag_counter = 0;
  Bytes mm = {0x05, 0x12, 0x07};
  Decode(mm);
  EXPECT_EQ(Diag(), Bytes{});
  // The list holds 27 octets; more are dropped.
  v_cm_act_diag_counter = 0;
  Bytes setup = {0x03, 0x05};
  // 0xF0 to 0xF7 have the top bit set and are elements of one octet, so the 30 octets are 30
  // elements, more than the list holds.
  for (u8 i = 0; i < 30; ++i) setup.push_back(0xF0 | (i & 7));
  Decode(setup);
  EXPECT_EQ(v_cm_act_diag_counter, CM_DIAG_MAX);
}

TEST_F(Decoder, RecordsOffsetsFromThePdOctet) {
  // By octet: repeat indicator at 2, first bearer capability at 3, its repetition at 6, called
  // number at 9.
  Bytes m = {0x03, 0x05, 0xD1, 0x04, 0x01, 0xA0, 0x04, 0x01, 0xA0, 0x5E, 0x02, 0x81, 0x31};
  EXPECT_EQ(Decode(m), 0);
  ASSERT_TRUE(guf2_8RepeatIndPosition(SLOT_BC));
  // Each lookup overwrites sdl_base_offset, so it has to be read before the next one.
  EXPECT_EQ(sdl_base_offset, 2);
  EXPECT_EQ(Offset(SLOT_BC), 3);
  ASSERT_TRUE(guf2_9RepeatIEPosition(SLOT_BC));
  EXPECT_EQ(sdl_base_offset, 6);
  EXPECT_EQ(Offset(SLOT_CDNBR), 9);
  EXPECT_EQ(Offset(SLOT_CAUSE), GUF_NONE);
  // An LV IE is recorded one octet before its length octet.
  Bytes d = {0x03, 0x25, 0x02, 0xE0, 0x90};
  Decode(d);
  // The length octet is at 2. Recording 1 puts the length at offset + 1 and the value at offset +
  // 2, the same as for an element that has an identifier.
  EXPECT_EQ(Offset(SLOT_CAUSE), 1);
  EXPECT_EQ(d[Offset(SLOT_CAUSE) + 1], 0x02);
  // 0x90 without its extension bit is 16.
  EXPECT_EQ(v_cc_cause_oct4_cause_value, 16);
}

TEST_F(Decoder, TlvPastTheEndAtTheEndCheck) {
  // Element 0x45 declares 5 octets and has one.
  Bytes m = {0x03, 0x0F, 0x45, 0x05, 0x11};
  EXPECT_EQ(Decode(m), 1);
  EXPECT_EQ(din3_GdReportCount(), 1u);
  // The low octet of the code equals the identifier of the offending element.
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x2C021A45u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
  // A complete unknown IE at the end is passed over.
  Bytes n = {0x03, 0x0F, 0x45, 0x01, 0x11, 0xA7};
  EXPECT_EQ(Decode(n), 0);
}

// The network's AUTHENTICATION REQUEST and LOCATION UPDATING ACCEPT with a
// TMSI, as captured from the test network.
TEST_F(Decoder, LiveMmMessages) {
  Bytes auth = {0x05, 0x12, 0x00, 0x2C, 0xFA, 0x49, 0x83, 0xFE, 0x23, 0x8C, 0xF2,
                0xA9, 0xCD, 0xC4, 0x88, 0x75, 0x6D, 0x6C, 0xB9};
  EXPECT_EQ(Decode(auth), 0);
  EXPECT_EQ(auth.size(), 19u);
  // The key sequence has neither identifier nor length, so the offset is one before its value,
  // which is octet 2. The RAND is recorded the same way, at 2 for a value starting at 3.
  EXPECT_EQ(Offset(SLOT_CKSN), 1);
  EXPECT_EQ(auth[Offset(SLOT_CKSN) + 1] & 0x07, 0);
  EXPECT_EQ(Offset(SLOT_RAND), 2);
  EXPECT_EQ(auth[Offset(SLOT_RAND) + 1], 0x2C);
  Bytes lu = {0x05, 0x02, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x17, 0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93};
  EXPECT_EQ(Decode(lu), 0);
  EXPECT_EQ(Offset(SLOT_LAI), 1);
  EXPECT_EQ(Bytes(lu.begin() + 2, lu.begin() + 7), (Bytes{0x00, 0xF1, 0x10, 0x00, 0x01}));
  EXPECT_EQ(Offset(SLOT_MIDENT), 7);
  // The mobile identity comes with identifier 0x17 and a length, so its first value octet is two
  // behind the offset.
  EXPECT_EQ(lu[Offset(SLOT_MIDENT) + 2], 0xF4);
}

TEST(Evaluators, ValueSets) {
  struct Case {
    const char* what;
    // The pointer given starts at the length octet, or at the element's single octet where there
    // is no length, as for the call state.
    u8 (*eval)(const u8*);
    Bytes ie;
    u8 result;
  };
  // A result of 0 accepts the element and 1 refuses it. Several pairs differ in a single field:
  // 0xA0 is a complete bearer octet, while 0x20 clears the extension bit and so announces a
  // further octet that does not come. The two IMSI vectors differ just in the odd-count bit of
  // 0x09 and 0x01.
  const Case cases[] = {
      {"speech BC, octet 3 ext 0 and octet 3a", cc24_02EvalBearerCapab, {0x05, 0x60, 0x04, 0x02, 0x00, 0x81}, 0},
      {"speech BC, octet 3 only", cc24_02EvalBearerCapab, {0x01, 0xA0}, 0},
      {"speech BC, ext 1 and a codec octet", cc24_02EvalBearerCapab, {0x02, 0xA0, 0x88}, 0},
      {"speech BC, ext 1 and a bad codec octet", cc24_02EvalBearerCapab, {0x02, 0xA0, 0x83}, 1},
      {"BC, coding standard bit", cc24_02EvalBearerCapab, {0x01, 0xB0}, 1},
      {"BC, ITC 4", cc24_02EvalBearerCapab, {0x01, 0xA4}, 1},
      {"BC, last octet ext 0", cc24_02EvalBearerCapab, {0x01, 0x20}, 1},
      {"data BC 3.1 kHz", cc24_02EvalBearerCapab, {0x05, 0xA2, 0x88, 0xA1, 0x40, 0x83}, 0},
      {"data BC, octet 6a bit 6", cc24_02EvalBearerCapab, {0x05, 0xA2, 0x88, 0xA1, 0x40, 0xA3}, 1},
      {"data BC, rate adaption 0", cc24_02EvalBearerCapab, {0x03, 0xA2, 0x88, 0xA0}, 1},
      {"empty BC", cc24_02EvalBearerCapab, {0x00}, 1},
      {"cause", cc24_03EvalCause, {0x02, 0xE0, 0x90}, 0},
      {"cause, location 6", cc24_03EvalCause, {0x02, 0xE6, 0x90}, 1},
      {"cause, recommendation 2", cc24_03EvalCause, {0x03, 0x60, 0x82, 0x90}, 1},
      {"call state 10", cc24_04EvalCallState, {0x0A}, 0},
      {"call state 5", cc24_04EvalCallState, {0x05}, 1},
      {"called number", cc24_05EvalCdPtyBcdNbr, {0x02, 0x81, 0x31}, 0},
      {"called number, plan 2", cc24_05EvalCdPtyBcdNbr, {0x02, 0x82, 0x31}, 1},
      {"called number, type 5", cc24_05EvalCdPtyBcdNbr, {0x02, 0xD1, 0x31}, 1},
      {"calling number, presentation 3", cc24_06EvalCgPtyBcdNbr, {0x03, 0x01, 0xE0, 0x31}, 1},
      {"calling number, restricted", cc24_06EvalCgPtyBcdNbr, {0x03, 0x01, 0xA0, 0x31}, 0},
      {"subaddress NSAP", cc24_07EvalPtySubadd, {0x02, 0x80, 0x50}, 0},
      {"subaddress type 1", cc24_07EvalPtySubadd, {0x02, 0x90, 0x50}, 1},
      {"repeat indicator 1", cc24_08EvalRepeatInd, {0xD1}, 0},
      {"repeat indicator 2", cc24_08EvalRepeatInd, {0xD2}, 1},
      {"keypad 5", cc24_10EvalKeypadFacility, {'5'}, 0},
      {"keypad D", cc24_10EvalKeypadFacility, {'D'}, 0},
      {"keypad E", cc24_10EvalKeypadFacility, {'E'}, 1},
      {"HLC telephony", cc24_11EvalHighLayerComp, {0x02, 0x91, 0x81}, 0},
      {"HLC characteristic 2", cc24_11EvalHighLayerComp, {0x02, 0x91, 0x82}, 1},
      {"HLC 94 with its extension", cc24_11EvalHighLayerComp, {0x03, 0x91, 0x5E, 0x81}, 0},
      {"notification 2", cc24_12EvalNotifIndicat, {0x82}, 0},
      {"notification 3", cc24_12EvalNotifIndicat, {0x83}, 1},
      {"signal 0x4F", cc24_14EvalSignal, {0x4F}, 0},
      {"signal 9", cc24_14EvalSignal, {0x09}, 1},
      {"user-user PD 5", cc24_15EvalUserUser, {0x02, 0x05, 0x00}, 1},
      {"user-user PD 16", cc24_15EvalUserUser, {0x02, 0x10, 0x00}, 0},
      {"congestion level 15", cc24_62EvalCongestionLevel, {0xBF}, 0},
      {"congestion level 1", cc24_62EvalCongestionLevel, {0xB1}, 1},
      {"LLC of a V.110 data call", cc24_09EvalLowLayerComp, {0x03, 0x88, 0x90, 0xA1}, 0},
      {"LLC layer 3 protocol 2", cc24_09EvalLowLayerComp, {0x05, 0x88, 0x90, 0xA1, 0xC1, 0xE2}, 1},
      {"TMSI", mma3_37EvalMobileIdentity, {0x05, 0xF4, 0xA4, 0xBE, 0xDC, 0x93}, 0},
      {"TMSI without its filler", mma3_37EvalMobileIdentity, {0x05, 0x04, 0xA4, 0xBE, 0xDC, 0x93}, 1},
      {"IMSI, odd", mma3_37EvalMobileIdentity, {0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10}, 0},
      {"IMSI, even", mma3_37EvalMobileIdentity, {0x08, 0x01, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10}, 1},
      {"IMEISV, 16 digits", mma3_37EvalMobileIdentity, {0x09, 0x33, 0x65, 0x21, 0x43, 0x65, 0x87, 0x09, 0x11, 0xF2}, 0},
      {"IMEI, even", mma3_37EvalMobileIdentity, {0x08, 0x32, 0x65, 0x21, 0x43, 0x65, 0x87, 0x09, 0x01}, 1},
      {"identity type 5", mma3_37EvalMobileIdentity, {0x01, 0x0D}, 1},
      {"identity type request 3", mma3_38EvalIdentityType, {0x03}, 0},
      {"identity type request 0", mma3_38EvalIdentityType, {0x00}, 1},
      {"key sequence 6", mma3_39EvalCiphKeySequenceNb, {0x06}, 0},
      {"key sequence 7", mma3_39EvalCiphKeySequenceNb, {0x07}, 1},
  };
  // The evaluators get no size, so a length octet in a vector must not exceed the octets behind
  // it.
  for (const Case& c : cases) EXPECT_EQ(c.eval(c.ie.data()), c.result) << c.what;
}

TEST(Evaluators, StoredFields) {
  v_cc_cause_oct4_cause_value = 99;
  // 0x60 has no extension bit, so 0x80 is octet 3a and the cause value is missing. The element is
  // accepted and the 99 stored before has to survive.
  const u8 short_cause[] = {0x02, 0x60, 0x80};
  EXPECT_EQ(cc24_03EvalCause(short_cause), 0);
  EXPECT_EQ(v_cc_cause_oct4_cause_value, 99);
  // The received flag has to start out false for the check after the refused element to mean
  // anything.
  cc24_18InitProgIndData();
  const u8 itu[] = {0x02, 0x80, 0x88};
  EXPECT_EQ(cc24_13EvalProgIndicat(itu), 1);
  EXPECT_FALSE(v_cc_progr_indicat_IE_received);
  // The description is stored even though the element was refused for its coding standard, so the
  // received flag, and not this field, tells whether it counts.
  EXPECT_EQ(v_cc_progr_indicat_oct4_progr_descr, 8);
  const u8 gsm[] = {0x02, 0xE2, 0x88};
  EXPECT_EQ(cc24_13EvalProgIndicat(gsm), 0);
  EXPECT_TRUE(v_cc_progr_indicat_IE_received);
  cc24_25InitLocalData();
  // 0xA2 splits into extension bit 1 and transfer capability 2.
  const u8 bc[] = {0x01, 0xA2};
  cc24_02EvalBearerCapab(bc);
  EXPECT_EQ(v_cc_bear_cap_oct3_ext, 1);
  EXPECT_EQ(v_cc_bear_cap_oct3_info_tra_cap, 2);
  EXPECT_EQ(v_cc_actual_octet, 1);
  // A STATUS keeps the peer's call state apart.
  Bytes status = {0x03, 0x3D, 0x02, 0xE0, 0x9E, 0xCA};
  u8 n = static_cast<u8>(status.size());
  guf2_30DecodeL3Msg(status.data(), &n);
  EXPECT_EQ(v_guf_CheckMsgResult, 0);
  // The call state octet 0xCA holds the coding standard in its top two bits and state 10 in the
  // lower six.
  EXPECT_EQ(v_cc_received_call_state, 10);
}

}  // namespace
