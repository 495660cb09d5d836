// Supplementary-service components: the invokes built from each kind of
// CAPI request, the return results, errors and rejects, the bound of the
// facility area, and the analysis of received facility IEs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cmr.h"
#include "cmr08fac.h"
#include "din3gd.h"
#include "l3dissect.h"

namespace {

using Bytes = std::vector<u8>;

// Joins the parts in the order given, so an expected component can be written as its header octets
// followed by a payload kept in a variable.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Decodes a CAPI request of op with this body into s_cm_capi_dcd_table; it
// is the message being handled.
alignas(8) u8 g_Msg[1024];
// The decoder records pointers into the message, so it must stay in g_Msg until the component has
// been built, and the next Request overwrites it. The body is copied without a size check and must
// fit in 1024 octets less the header. A failed ASSERT_TRUE returns from this helper only; the
// calling test carries on.
void Request(t_OperationType op, const Bytes& body) {
  auto* m = reinterpret_cast<t_MsgHeader*>(g_Msg);
  // v_Length counts the header too, and the decoder measures the parameter list against it.
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  m->v_OperationType = op;
  std::memcpy(m + 1, body.data(), body.size());
  v_cm_OpType = op;
  ASSERT_TRUE(guf3_1CapiDecodeMsg(op, m, &s_cm_capi_dcd_table));
}
// Returns a copy, because the next build reuses the same area.
Bytes Built() {
  // Components are built backwards to the end of the 248-octet format area, so the start moves
  // with the length: one of 19 octets begins at index 248 - 19 = 229.
  const u8* p = cmr08_FacilityComponent();
  return Bytes(p, p + v_cm_facility_length);
}
// CAPI_SS_FACILITY_REQ: invoke, op, then the seven variable parameters.
Bytes SsReq(u8 op, std::initializer_list<Bytes> vars) {
  Bytes b{0xA1, op};
  for (const Bytes& v : vars) {
    // An empty vector gives length 0, which means an absent parameter. One length octet serves
    // only up to 254 octets, since 255 announces a 16-bit length; longer bodies have to be written
    // out by hand.
    b.push_back(static_cast<u8>(v.size()));
    b.insert(b.end(), v.begin(), v.end());
  }
  return b;
}

class Facility : public ::testing::Test {
 protected:
  // The report list and the facility variables are global, so each test begins by resetting them.
  // Clearing the reports lets a later test expect an exact count, and 255 stands for no invoke
  // identifier.
  void SetUp() override {
    din3_GdClearReports();
    v_uaf_network_invoke_id = 255;
    cmr08_FacRestart();
  }
};

// The expected invokes all carry invoke identifier 1. Lengths add up from the inside: in the first
// case 04 01 0F takes 3 octets and the string with its header 8, so the sequence is 0x0B; with its
// 2-octet header and two 3-octet integers the invoke is 13 + 6 = 19, or 0x13.
TEST_F(Facility, InvokesFromEachRequest) {
  // Six 7-bit characters need 42 bits and so fill six octets, the last one only partly.
  const Bytes ussd{0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01};  // "*#100#"
  struct Case {
    const char* what;
    t_OperationType op;
    Bytes body;
    u8 operation;
    Bytes component;
  } cases[] = {
      {"USSD request with DCS", CAPI_SS_FACILITY_REQ, SsReq(59, {{}, {}, {}, {}, {}, {0x0F}, ussd}), 59,
       Cat({{0xA1, 0x13, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x0B, 0x04, 0x01, 0x0F, 0x04, 0x06}, ussd})},
      {"USSD request without DCS", CAPI_SS_FACILITY_REQ, SsReq(59, {{}, {}, {}, {}, {}, {}, ussd}), 59,
       Cat({{0xA1, 0x12, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x0A, 0x04, 0x00, 0x04, 0x06}, ussd})},
      {"USSD data as IA5String", CAPI_SS_FACILITY_REQ, SsReq(19, {{}, {}, {}, {}, {}, {}, {'*', '1', '#'}}), 19,
       {0xA1, 0x0B, 0x02, 0x01, 0x01, 0x02, 0x01, 0x13, 0x16, 0x03, '*', '1', '#'}},
      {"registerSS with every field", CAPI_SS_FACILITY_REQ,
       SsReq(10, {{0x2A}, {0, 0x11}, {0x91, 0x21, 0x43}, {0x80, 0x50}, {20}, {}, {}}), 10,
       {0xA1, 0x1A, 0x02, 0x01, 0x01, 0x02, 0x01, 0x0A, 0x30, 0x12, 0x04, 0x01, 0x2A, 0x83, 0x01, 0x11,
        0x84, 0x03, 0x91, 0x21, 0x43, 0x86, 0x02, 0x80, 0x50, 0x85, 0x01, 20}},
      {"activateSS: no subaddress outside registerSS, bearer service", CAPI_SS_FACILITY_REQ,
       SsReq(12, {{0x21}, {1, 0x1A}, {}, {0x80, 0x50}, {}, {}, {}}), 12,
       {0xA1, 0x0E, 0x02, 0x01, 0x01, 0x02, 0x01, 0x0C, 0x30, 0x06, 0x04, 0x01, 0x21, 0x82, 0x01, 0x1A}},
      {"registerPassword: the bare ss-Code", CAPI_SS_FACILITY_REQ, SsReq(17, {{0x92}, {}, {}, {}, {}, {}, {}}), 17,
       {0xA1, 0x09, 0x02, 0x01, 0x01, 0x02, 0x01, 0x11, 0x04, 0x01, 0x92}},
      {"splitMPTY from CAPI_CALL_INFO_REQ", CAPI_CALL_INFO_REQ, {0, 0x20, 0, 2, 0xA1, 121}, 121,
       {0xA1, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 121}},
      {"forwardCUG-Info: index, then the two flags", CAPI_CALL_SETUP_REQ,
       Cat({{0, 3, 0x03, 0x00, 0x05}, Bytes(9, 0)}), 120,
       {0xA1, 0x10, 0x02, 0x01, 0x01, 0x02, 0x01, 120, 0x30, 0x08, 0x80, 0x02, 0x00, 0x05, 0x81, 0x00, 0x82, 0x00}},
      {"forwardCUG-Info without index", CAPI_CALL_SETUP_REQ, Cat({{0, 1, 0x01}, Bytes(9, 0)}), 120,
       {0xA1, 0x0A, 0x02, 0x01, 0x01, 0x02, 0x01, 120, 0x30, 0x02, 0x82, 0x00}},
      {"callDeflection with subaddress", CAPI_CALL_DISCONNECT_REQ,
       {0, 0xA1, 0x75, 0, 3, 0x81, 0x21, 0xF3, 2, 0x80, 0x50}, 117,
       {0xA1, 0x11, 0x02, 0x01, 0x01, 0x02, 0x01, 117, 0x30, 0x09, 0x80, 0x03, 0x81, 0x21, 0xF3, 0x81, 0x02,
        0x80, 0x50}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request(c.op, c.body);
    // Request does not set the operation identifier, so each case supplies it before the build.
    v_uaf_ss_operation_id = c.operation;
    EXPECT_TRUE(cmr08_17FillFacGsm());
    EXPECT_EQ(Built(), c.component);
    // The component ends at the last octet of the format area.
    EXPECT_EQ(cmr08_FacilityComponent() + v_cm_facility_length, a_cm_formatbuf + CM_FORMATBUF_SIZE);
  }
}

TEST_F(Facility, LongLengthsAndTheBoundOfTheArea) {
  // A 200-octet USSD string: lengths of 128 and more in 0x81 + one octet.
  Bytes s(200, 0x31);
  // Six absent parameters come first, then the string with the escape 255 and its length as a
  // big-endian 16-bit value, 0x00C8 = 200.
  Bytes body{0xA1, 59, 0, 0, 0, 0, 0, 0, 255, 0, 200};
  body.insert(body.end(), s.begin(), s.end());
  Request(CAPI_SS_FACILITY_REQ, body);
  v_uaf_ss_operation_id = 59;
  ASSERT_TRUE(cmr08_17FillFacGsm());
  const Bytes b = Built();
  // The terms are the invoke header, the two integers, the sequence header, the empty DCS, the
  // string header and the string: 217 octets. The invoke length is therefore 217 - 3 = 0xD6 and
  // the sequence length 2 + 3 + 200 = 0xCD.
  ASSERT_EQ(b.size(), 3u + 6 + 3 + 2 + 3 + 200);
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 12),
            (Bytes{0xA1, 0x81, 0xD6, 0x02, 0x01, 0x01, 0x02, 0x01, 0x3B, 0x30, 0x81, 0xCD}));
  // A string that would not fit the 248-octet area is refused whole and
  // nothing is written in front of it.
  const u8 before = a_cm_facilitybuf[0];
  // 240 octets would fit alone, but the 17 octets of headers and integers bring them to 257. 300
  // is 0x012C, whose low octet is only 44, so it also shows that the high length octet is taken
  // into account.
  for (u16 n : {u16{240}, u16{300}}) {
    Bytes big{0xA1, 59, 0, 0, 0, 0, 0, 0, 255, static_cast<u8>(n >> 8), static_cast<u8>(n)};
    big.insert(big.end(), n, 0x32);
    Request(CAPI_SS_FACILITY_REQ, big);
    EXPECT_FALSE(cmr08_17FillFacGsm()) << n;
    EXPECT_EQ(v_cm_facility_length, 0) << n;
  }
  // a_cm_facilitybuf directly follows the format area, so its first octet would show a write past
  // the end.
  EXPECT_EQ(a_cm_facilitybuf[0], before);
}

TEST_F(Facility, ReturnResults) {
  struct Case {
    const char* what;
    // Unlike the invokes above, a return result repeats the identifier of the network's invoke, so
    // it differs from case to case.
    u8 op, id;
    // Component type and operation, then three parameters with length octets: DCS, USSD string and
    // password.
    Bytes rsp;
    // Without a parameter the result shrinks to the invoke identifier alone, and the operation is
    // dropped along with the sequence. In the getPassword row the first 18 is the operation, while
    // the 0x12 after it is the tag of the digit string.
    Bytes component;
  } cases[] = {
      {"getPassword", 18, 5, {0xA2, 18, 0, 0, 4, '1', '2', '3', '4'},
       {0xA2, 0x0E, 0x02, 0x01, 0x05, 0x30, 0x09, 0x02, 0x01, 18, 0x12, 0x04, '1', '2', '3', '4'}},
      {"USSD answer", 60, 2, {0xA2, 60, 1, 0x0F, 2, 0x31, 0x32, 0},
       {0xA2, 0x11, 0x02, 0x01, 0x02, 0x30, 0x0C, 0x02, 0x01, 60, 0x30, 0x07, 0x04, 0x01, 0x0F, 0x04, 0x02, 0x31,
        0x32}},
      {"USSD answer without a string: empty result", 60, 2, {0xA2, 60, 0, 0, 0}, {0xA2, 0x03, 0x02, 0x01, 0x02}},
      {"forwardChargeAdvice", 125, 7, {0xA2, 125, 0, 0, 0}, {0xA2, 0x03, 0x02, 0x01, 0x07}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Request(CAPI_SS_FACILITY_RSP, c.rsp);
    v_uaf_ss_operation_id = c.op;
    v_uaf_network_invoke_id = c.id;
    EXPECT_TRUE(cmr08_18FillFacRsp());
    EXPECT_EQ(Built(), c.component);
  }
}

TEST_F(Facility, ReturnErrorsAndRejects) {
  // One request serves every code below. Its error octet 0x22 shows up only for 172; 153 sends 72
  // whatever the request holds.
  Request(CAPI_SS_FACILITY_RSP, {0xA3, 0x22, 0, 0, 0});
  v_uaf_network_invoke_id = 4;
  const struct {
    u8 code;
    Bytes component;
  } cases[] = {
      {153, {0xA3, 0x06, 0x02, 0x01, 0x04, 0x02, 0x01, 72}},
      {172, {0xA3, 0x06, 0x02, 0x01, 0x04, 0x02, 0x01, 0x22}},
      {154, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x82, 0x01, 0x01}},
      {155, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x83, 0x01, 0x01}},
      {156, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x80, 0x01, 0x01}},
      {157, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x81, 0x01, 0x01}},
      {159, {0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x02}},
      {183, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x82, 0x01, 0x00}},
      {184, {0xA4, 0x06, 0x02, 0x01, 0x04, 0x83, 0x01, 0x00}},
  };
  // The tag in a reject tells what is being rejected: 0x82 a result, 0x83 an error, 0x81 an
  // invoke, 0x80 the component in general. Code 159 carries NULL in place of the identifier
  // although 4 is set.
  for (const auto& c : cases) {
    EXPECT_TRUE(cmr08_19FillFacEnd(c.code)) << int(c.code);
    EXPECT_EQ(Built(), c.component) << int(c.code);
  }
  // A reject of a component without invoke identifier carries NULL.
  v_uaf_network_invoke_id = 255;
  EXPECT_TRUE(cmr08_19FillFacEnd(156));
  EXPECT_EQ(Built(), (Bytes{0xA4, 0x05, 0x05, 0x00, 0x80, 0x01, 0x01}));
  // 160 is not a code the builder knows: it leaves length 0 and files one blocking report.
  EXPECT_FALSE(cmr08_19FillFacEnd(160));
  EXPECT_EQ(v_cm_facility_length, 0);
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x08081301u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_BLOCKING);
}

// A CC FACILITY from the network with the given facility contents, through
// the layer-3 decoder; the components found, in order.
std::vector<std::pair<u8, u8>> Components(Bytes contents) {
  // TI and protocol discriminator of CC, message type FACILITY, then the Facility IE, which has no
  // IEI here, only a length octet at index 2.
  Bytes msg{0x83, 0x3A, static_cast<u8>(contents.size())};
  msg.insert(msg.end(), contents.begin(), contents.end());
  // The decoder may remove octets and writes the reduced length back, so the scan below uses n
  // rather than msg.size().
  u8 n = static_cast<u8>(msg.size());
  guf2_30DecodeL3Msg(msg.data(), &n);
  cmr08_FacRestart();
  std::vector<std::pair<u8, u8>> out;
  // Each call delivers one component and gets the same arguments, so the position is kept between
  // calls; cmr08_FacRestart has to come first to start at the front. The limit of 8 ends the loop
  // should the scan never finish.
  while (cmr08_05CheckFac(msg.data(), n, 2, GUF_FAC_MODE_CC) && out.size() < 8)
    out.push_back({v_uaf_component_type, v_uaf_ss_result});
  return out;
}

TEST_F(Facility, ComponentsOfAReceivedFacility) {
  const Bytes result{0xA2, 0x03, 0x02, 0x01, 0x01};
  // The result has 5 octets and the reject 8, hence a portion length of 13; with tag and length of
  // the portion the IE is 15 octets long.
  const Bytes reject{0xA4, 0x06, 0x02, 0x01, 0x01, 0x81, 0x01, 0x01};
  using R = std::vector<std::pair<u8, u8>>;
  EXPECT_EQ(Components(Cat({result, reject})), (R{{0xA2, 152}, {0xA4, 158}}));
  // Wrapped in a component portion whose length covers the IE.
  EXPECT_EQ(Components(Cat({{0x6C, 13}, result, reject})), (R{{0xA2, 152}, {0xA4, 158}}));
  // A portion length other than the IE length - 2: one malformed result.
  EXPECT_EQ(Components(Cat({{0x6C, 12}, result, reject})), (R{{0, 159}}));
  EXPECT_EQ(Components(Cat({{0x6C, 14}, result, reject})), (R{{0, 159}}));
  // A component that runs past the IE.
  EXPECT_EQ(Components(Cat({result, {0xA2, 0x09, 0x02, 0x01}})), (R{{0xA2, 152}, {0, 159}}));
}

// The analysis refines the scanner's verdict by message type and invoke identifier. A result
// decoded as 152 stays 152 in RELEASE COMPLETE with identifier 1, becomes 183 with identifier 3,
// and becomes 154 in REGISTER even though the identifier matches.
TEST_F(Facility, AnalysisForTheSsEntity) {
  struct Case {
    const char* what;
    // decoded is the verdict the scanner would have left. The message types are 0x2A RELEASE
    // COMPLETE, 0x3A FACILITY and 0x3B REGISTER.
    u8 type, op, id, decoded, msgType, expect;
  } cases[] = {
      {"invoke in RELEASE COMPLETE", 0xA1, 60, 1, 162, 0x2A, 157},
      {"getPassword in FACILITY", 0xA1, 18, 1, 162, 0x3A, 165},
      {"USSD request in FACILITY", 0xA1, 60, 1, 162, 0x3A, 16},
      {"USSD notify in REGISTER", 0xA1, 61, 1, 162, 0x3B, 16},
      {"forwardCheckSS-Indication in REGISTER", 0xA1, 38, 1, 162, 0x3B, 162},
      {"other invoke in REGISTER", 0xA1, 10, 1, 162, 0x3B, 157},
      {"other invoke in FACILITY", 0xA1, 10, 1, 162, 0x3A, 157},
      {"result in REGISTER", 0xA2, 10, 1, 152, 0x3B, 154},
      {"result with a foreign id", 0xA2, 10, 3, 152, 0x3A, 183},
      {"result for us", 0xA2, 10, 1, 152, 0x2A, 152},
      {"error in REGISTER", 0xA3, 10, 1, 158, 0x3B, 155},
      {"error with a foreign id", 0xA3, 10, 3, 158, 0x3A, 184},
      {"reject in RELEASE COMPLETE", 0xA4, 0, 1, 152, 0x2A, 158},
      {"reject in FACILITY", 0xA4, 0, 1, 152, 0x3A, 156},
      {"malformed stays malformed", 0xA2, 10, 1, 159, 0x3A, 159},
  };
  for (const Case& c : cases) {
    v_uaf_component_type = c.type;
    v_uaf_ss_operation_id = c.op;
    v_uaf_network_invoke_id = c.id;
    v_uaf_ss_result = c.decoded;
    // The second argument is our own invoke identifier, which is why the rows with identifier 3
    // count as foreign.
    EXPECT_EQ(cmr08_03AnalyseFacility(c.msgType, 1), c.expect) << c.what;
  }
}

// Checks the encoding against an independent decoder, so that an error shared by the builder and
// the expected octets above would still be noticed.
TEST_F(Facility, BuiltComponentsReadByTheDissector) {
  if (!fixture_DissectorInstalled()) GTEST_SKIP() << "tshark or text2pcap not installed";
  Request(CAPI_SS_FACILITY_REQ, SsReq(59, {{}, {}, {}, {}, {}, {0x0F}, {0xAA, 0x51, 0x0C, 0x06, 0x1B, 0x01}}));
  v_uaf_ss_operation_id = 59;
  ASSERT_TRUE(cmr08_17FillFacGsm());
  // An SS REGISTER carrying it, with the version indicator.
  Bytes reg = Cat({{0x1B, 0x3B, 0x1C, static_cast<u8>(v_cm_facility_length)}, Built(), {0x7F, 0x01, 0x00}});
  v_uaf_network_invoke_id = 1;
  // This build overwrites the format area; reg already holds its own copy of the invoke.
  ASSERT_TRUE(cmr08_19FillFacEnd(159));
  Bytes fac = Cat({{0x83, 0x3A, static_cast<u8>(v_cm_facility_length)}, Built()});
  const auto text = fixture_DissectDtap({reg, fac});
  // Must be an ASSERT, as both entries are indexed below.
  ASSERT_EQ(text.size(), 2u);
  for (const std::string& t : text) EXPECT_EQ(t.find("Malformed"), std::string::npos) << t;
  EXPECT_NE(text[0].find("processUnstructuredSS-Request"), std::string::npos) << text[0];
  EXPECT_NE(text[0].find("*#100#"), std::string::npos) << text[0];
  EXPECT_NE(text[1].find("badlyStructuredComponent"), std::string::npos) << text[1];
}

}  // namespace
