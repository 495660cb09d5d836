// Facility component scanner: results and CAPI output of each component
// kind, the raw result block, the indefinite form, malformed components and
// the bound of the output area.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "guf.h"
#include "l3dissect.h"

namespace {

using Bytes = std::vector<u8>;

// Feeds hand-built facility components to guf1_6Asn1ScanFacilityComponent and checks the verdict,
// the CAPI output and the globals it leaves behind. The scans go through ScanOf, which presets the
// result variable, passes the length in and out and copies the output into the returned struct.
// The other globals are not copied, so a test has to look at them before it scans again. The last
// test holds the same globals against what an external dissector reads.
struct Scan {
  u8 result;
  u8 length;  // in: total, out: consumed for the indefinite form
  Bytes out;
};

Scan ScanOf(const Bytes& comp, u8 mode = GUF_FAC_MODE_SS, u8 length = 0) {
  // The result variable outlives a scan, so it is put back to accepted before each one.
  v_uaf_ss_result = GUF_FAC_ACCEPTED;
  Scan s{};
  // A length of 0 means the whole component, whose size has to fit in a u8.
  s.length = length ? length : static_cast<u8>(comp.size());
  s.result = guf1_6Asn1ScanFacilityComponent(comp.data(), &s.length, mode);
  s.out.assign(a_cm_formatbuf, a_cm_formatbuf + v_cm_facility_length);
  return s;
}

Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Pins fixed positions in the grammar table, so that inserting or removing an entry shows up here
// first.
TEST(FacilityScan, GrammarRootAndSizes) {
  const ASN1_TAG_INFO& root = a_guf_asn1_COMPONENT_TAGS_table[152];
  EXPECT_EQ(root.Tag, 0xFF);
  EXPECT_EQ(root.Start, 148);
  EXPECT_EQ(root.End, 151);
  EXPECT_EQ(a_guf_asn1_COMPONENT_TAGS_table[147].Tag, 0xFA);
  EXPECT_EQ(a_guf_capi_SS_MSG_to_PARAM_lookup[8].end, GUF_CAPI_LIST_CODES - 1);
  // The raw result block has to begin at the very address where the output buffer ends.
  EXPECT_EQ(&a_cm_formatbuf[0] + CM_FORMATBUF_SIZE, &a_cm_facilitybuf[0]);
}

// The component carries nothing but invoke identifier 7, so after the component type the other 12
// output octets stay 0.
TEST(FacilityScan, ReturnResultWithoutResult) {
  Scan s = ScanOf({0xA2, 0x03, 0x02, 0x01, 0x07});
  EXPECT_EQ(s.result, GUF_FAC_ACCEPTED);
  Bytes want(13, 0);
  want[0] = 0xA2;
  EXPECT_EQ(s.out, want);
  EXPECT_EQ(v_uaf_component_type, 0xA2);
  EXPECT_EQ(v_uaf_network_invoke_id, 7);
  EXPECT_EQ(v_cm_facility_params_length, 0);
}

TEST(FacilityScan, InterrogateResultKeepsRawParameter) {
  // Sequence 0x30 holds operation 0x0E and the parameter 0x80 0x01 0x05. The output gives that
  // parameter as length 1 and value 5, while the raw block keeps its tag as well.
  const Bytes comp = {0xA2, 0x0B, 0x02, 0x01, 0x05, 0x30, 0x06, 0x02, 0x01, 0x0E, 0x80, 0x01, 0x05};
  Scan s = ScanOf(comp);
  EXPECT_EQ(s.result, GUF_FAC_ACCEPTED);
  EXPECT_EQ(s.out, Cat({0xA2, 0x0E, 0, 0, 0x01, 0x05}, Bytes(8, 0)));
  EXPECT_EQ(v_uaf_ss_operation_id, 0x0E);
  ASSERT_EQ(v_cm_facility_params_length, 3);
  EXPECT_EQ(Bytes(a_cm_facilitybuf, a_cm_facilitybuf + 6), (Bytes{0x01, 0x0E, 0x03, 0x80, 0x01, 0x05}));
  // Offset 10 is the 0x80 tag right after the operation code: the pointer refers to the caller's
  // component, not to a copy.
  EXPECT_EQ(p_cm_facility_params_ptr, comp.data() + 10);
  // In a CC message the list type is 2 and no raw block is kept.
  Scan cc = ScanOf(comp, GUF_FAC_MODE_CC);
  EXPECT_EQ(cc.result, GUF_FAC_ACCEPTED);
  // One empty position fewer before the value and two fewer after it than in the SS list.
  EXPECT_EQ(cc.out, Cat({0xA2, 0x0E, 0, 0x01, 0x05}, Bytes(6, 0)));
  EXPECT_EQ(v_cm_facility_params_length, 0);
}

TEST(FacilityScan, UssdInvoke) {
  const Bytes text = {0xAA, 0x51, 0x4C, 0x36, 0x02};
  Bytes arg = Cat({0x04, 0x01, 0x0F, 0x04, static_cast<u8>(text.size())}, text);
  // The 8 covers the invoke identifier and the operation code, three octets each, and the two
  // octets of the sequence header.
  Bytes comp = Cat({0xA1, static_cast<u8>(8 + arg.size()), 0x02, 0x01, 0x03, 0x02, 0x01, 60, 0x30,
                    static_cast<u8>(arg.size())},
                   arg);
  Scan s = ScanOf(comp);
  EXPECT_EQ(s.result, GUF_FAC_INVOKE_LISTED);
  // Coding scheme and text each come with their length in front; the final 0 is an absent
  // position.
  EXPECT_EQ(s.out, Cat(Cat({0xA1, 60, 0, 0, 0x01, 0x0F, static_cast<u8>(text.size())}, text), {0}));
  EXPECT_EQ(v_uaf_network_invoke_id, 3);
  EXPECT_EQ(v_uaf_ss_operation_id, 60);
}

// A well-formed component with a code that is not listed gets its own verdict, by component kind,
// and is not treated as malformed. A reject shares the verdict of a listed error.
TEST(FacilityScan, OperationAndErrorLookups) {
  struct Case {
    const char* what;
    Bytes comp;
    u8 result;
  } cases[] = {
      {"return error 72, no parameter", {0xA3, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 72}, GUF_FAC_ERROR_LISTED},
      {"return error 99, unlisted", {0xA3, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 99}, GUF_FAC_ERROR_UNLISTED},
      {"invoke 10, unlisted", {0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 10}, GUF_FAC_INVOKE_UNLISTED},
      {"result of 55, unlisted",
       {0xA2, 0x0B, 0x02, 0x01, 0x01, 0x30, 0x06, 0x02, 0x01, 55, 0x80, 0x01, 0x05},
       GUF_FAC_RESULT_UNLISTED},
      {"invoke 38, no argument", {0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 38}, GUF_FAC_INVOKE_LISTED},
      {"reject, invoke problem 1", {0xA4, 0x06, 0x02, 0x01, 0x01, 0x81, 0x01, 0x01}, GUF_FAC_ERROR_LISTED},
      {"reject, NULL id", {0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}, GUF_FAC_ERROR_LISTED},
      {"error 16 parameter skipped", {0xA3, 0x0A, 0x02, 0x01, 0x01, 0x02, 0x01, 16, 0x30, 0x02, 0x0A, 0x00},
       GUF_FAC_ERROR_LISTED},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanOf(c.comp).result, c.result) << c.what;
  Scan rej = ScanOf({0xA4, 0x06, 0x02, 0x01, 0x01, 0x81, 0x01, 0x01});
  // For a reject the output starts with the problem tag and the problem code, 0x81 and 1, instead
  // of the component type.
  EXPECT_EQ(rej.out, Cat({0x81, 0x01}, Bytes(11, 0)));
}

// A length mismatch is refused both ways, with 5 octets declared and 3 present as well as with 3
// declared and 4 present. The 0x82 form is refused although its value is right, and the indefinite
// form fails on an integer because BER allows it on constructed types alone.
TEST(FacilityScan, MalformedComponents) {
  struct Case {
    const char* what;
    Bytes comp;
  } cases[] = {
      {"declared length too long", {0xA2, 0x05, 0x02, 0x01, 0x07}},
      {"long form 0x82", {0xA2, 0x82, 0x00, 0x03, 0x02, 0x01, 0x07}},
      {"no invoke id", {0xA1, 0x03, 0x02, 0x01, 60}},
      {"trailing octets", {0xA2, 0x03, 0x02, 0x01, 0x07, 0x00}},
      {"unknown component", {0xA5, 0x03, 0x02, 0x01, 0x07}},
      {"indefinite primitive", {0xA2, 0x05, 0x02, 0x80, 0x07, 0x00, 0x00}},
      {"integer out of range", {0xA1, 0x09, 0x02, 0x01, 0x01, 0x02, 0x01, 18, 0x0A, 0x01, 0x09}},
      {"indefinite without end", {0xA2, 0x80, 0x02, 0x01, 0x07}},
      {"empty", {}},
      {"tag only", {0xA2}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanOf(c.comp).result, GUF_FAC_MALFORMED) << c.what;
}

// interrogateSS result with basicServiceGroupList [2] of n teleservices.
Bytes GroupList(u8 n) {
  Bytes list;
  // Each element takes three octets and has its own code, so the output shows their order.
  for (u8 i = 0; i < n; ++i) list = Cat(list, {0x83, 0x01, static_cast<u8>(0x10 + i)});
  Bytes seq = Cat({0x02, 0x01, 0x0E, 0xA2, static_cast<u8>(list.size())}, list);
  // The 3 is the invoke identifier and the 2 the sequence header. For n = 2 the sequence has 11
  // octets and the component declares 16.
  return Cat({0xA2, static_cast<u8>(3 + 2 + seq.size()), 0x02, 0x01, 0x01, 0x30, static_cast<u8>(seq.size())},
             seq);
}

TEST(FacilityScan, SequenceOfIsBounded) {
  Scan two = ScanOf(GroupList(2));
  EXPECT_EQ(two.result, GUF_FAC_ACCEPTED);
  // Position 9: list length, count, then each element's length and its
  // basic service (2, teleservice 0, code) with four absent positions.
  Bytes elem0 = {0x07, 0x02, 0x00, 0x10, 0, 0, 0, 0};
  Bytes elem1 = {0x07, 0x02, 0x00, 0x11, 0, 0, 0, 0};
  // The 17 is the count octet plus two elements of 8 octets, each being a length of 7 and its 7
  // octets.
  Bytes want = Cat(Cat(Cat({0xA2, 0x0E, 0, 0, 0, 0, 0, 0, 0, 17, 2}, elem0), elem1), {0, 0, 0});
  EXPECT_EQ(two.out, want);
  // Thirteen elements are the most that is accepted; a fourteenth makes the whole component
  // malformed instead of cutting the list short.
  EXPECT_EQ(ScanOf(GroupList(13)).result, GUF_FAC_ACCEPTED);
  EXPECT_EQ(ScanOf(GroupList(14)).result, GUF_FAC_MALFORMED);
}

TEST(FacilityScan, IndefiniteFormReportsConsumedLength) {
  Bytes comp = {0xA2, 0x80, 0x02, 0x01, 0x07, 0x30, 0x80, 0x02, 0x01, 0x0E, 0x80, 0x01, 0x05, 0x00, 0x00, 0x00, 0x00};
  // The two octets of a following component must not be counted: 17 of the 19 are reported as
  // consumed.
  Bytes with_tail = Cat(comp, {0xA1, 0x03});
  Scan s = ScanOf(with_tail);
  EXPECT_EQ(s.result, GUF_FAC_ACCEPTED);
  EXPECT_EQ(s.length, comp.size());
  EXPECT_EQ(s.out, Cat({0xA2, 0x0E, 0, 0, 0x01, 0x05}, Bytes(8, 0)));
  ASSERT_EQ(v_cm_facility_params_length, 3);
  EXPECT_EQ(v_cm_facility_seq_length_undefined_flag, 1);
  // The same block as for the definite form: the end-of-contents octets are not part of the raw
  // parameter.
  EXPECT_EQ(Bytes(a_cm_facilitybuf, a_cm_facilitybuf + 6), (Bytes{0x01, 0x0E, 0x03, 0x80, 0x01, 0x05}));
}

TEST(FacilityScan, ExtensionSkipsUnknownElements) {
  // forwardCheckSS... : USSD argument with an unknown element after the
  // extension marker is accepted; before it, rejected.
  Bytes after = {0xA1, 0x10, 0x02, 0x01, 0x01, 0x02, 0x01, 60, 0x30, 0x08,
                 0x04, 0x01, 0x0F, 0x04, 0x01, 0x31, 0x9F, 0x00};
  // Both lengths are computed from the vector, here 16 and 8, so that it can be edited without
  // breaking them.
  after[1] = static_cast<u8>(after.size() - 2);
  after[9] = static_cast<u8>(after.size() - 10);
  EXPECT_EQ(ScanOf(after).result, GUF_FAC_INVOKE_LISTED);
  // Here the unknown 0x9F stands where the USSD string is due.
  Bytes before = {0xA1, 0x0E, 0x02, 0x01, 0x01, 0x02, 0x01, 60, 0x30, 0x06, 0x04, 0x01, 0x0F, 0x9F, 0x00, 0x00};
  before[1] = static_cast<u8>(before.size() - 2);
  before[9] = static_cast<u8>(before.size() - 10);
  EXPECT_EQ(ScanOf(before).result, GUF_FAC_MALFORMED);
}

TEST(FacilityScan, LongStringFitsTheArea) {
  // An invoke with a 160-octet USSD string (long length form) fits; the
  // raw result block is left alone for an invoke.
  Bytes text(160, 0x41);
  Bytes arg = Cat({0x04, 0x01, 0x0F, 0x04, 0x81, 160}, text);
  Bytes comp = Cat({0xA1, 0x81, 0, 0x02, 0x01, 0x01, 0x02, 0x01, 60, 0x30, 0x81, static_cast<u8>(arg.size())}, arg);
  // Fills the 0 left as the long-form length: 178 octets less the three of the header give 175.
  comp[2] = static_cast<u8>(comp.size() - 3);
  // A marker value, to show that an invoke does not write to the raw block.
  a_cm_facilitybuf[0] = 0x5A;
  Scan s = ScanOf(comp);
  EXPECT_EQ(s.result, GUF_FAC_INVOKE_LISTED);
  // Seven octets up to and including the string length, the 160 of text, and one absent position.
  ASSERT_EQ(s.out.size(), 8u + 160u);
  EXPECT_EQ(s.out[6], 160);
  EXPECT_EQ(a_cm_facilitybuf[0], 0x5A);
  EXPECT_EQ(v_cm_facility_params_length, 0);
}

// The dissector reads the same component type, invoke identifier and
// operation or error code from each vector in an SS FACILITY message.
TEST(FacilityScan, DissectorReadsTheSameComponents) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark is not installed";
  const Bytes vectors[] = {
      {0xA2, 0x03, 0x02, 0x01, 0x07},
      {0xA2, 0x0B, 0x02, 0x01, 0x05, 0x30, 0x06, 0x02, 0x01, 0x0E, 0x80, 0x01, 0x05},
      {0xA1, 0x12, 0x02, 0x01, 0x03, 0x02, 0x01, 60, 0x30, 0x0A, 0x04, 0x01, 0x0F, 0x04, 0x05, 0xAA, 0x51, 0x4C,
       0x36, 0x02},
      {0xA3, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 72},
      {0xA1, 0x06, 0x02, 0x01, 0x09, 0x02, 0x01, 10},
  };
  std::vector<std::vector<u8>> messages;
  struct Read {
    u8 type, invoke, code;
    bool has_code;
  };
  std::vector<Read> reads;
  for (const Bytes& v : vectors) {
    // An SS FACILITY message: transaction and protocol octet, message type, then the component as
    // a length and value.
    messages.push_back(Cat({0x8B, 0x3A, static_cast<u8>(v.size())}, v));
    ScanOf(v);
    // The dissector numbers the component kinds from 1, hence the subtraction of 0xA0. An error
    // code is taken from the vector itself, where it is octet 7; the five-octet vector has no code
    // to compare.
    reads.push_back({static_cast<u8>(v_uaf_component_type - 0xA0), v_uaf_network_invoke_id,
                     v_uaf_component_type == 0xA3 ? v[7] : v_uaf_ss_operation_id, v.size() > 5});
  }
  const std::vector<fixture_Fields> got = fixture_DissectDtapFields(messages);
  ASSERT_EQ(got.size(), messages.size());
  for (size_t i = 0; i < got.size(); ++i) {
    auto find = [&](const std::string& name) -> long {
      for (const auto& f : got[i])
        if (f.first == name) return std::strtol(f.second.c_str(), nullptr, 0);
      // No u8 equals -1, so a field the dissector did not report fails the comparison.
      return -1;
    };
    EXPECT_EQ(find("gsm_map.old.Component"), reads[i].type) << "vector " << i;
    EXPECT_EQ(find("gsm_old.invokeID"), reads[i].invoke) << "vector " << i;
    if (reads[i].has_code) {
      EXPECT_EQ(find("gsm_old.localValue"), reads[i].code) << "vector " << i;
    }
    for (const auto& f : got[i]) EXPECT_EQ(f.first.find("_ws.malformed"), std::string::npos) << "vector " << i;
  }
}

}  // namespace
