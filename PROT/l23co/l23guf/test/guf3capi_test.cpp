// CAPI decoder: parameter kinds, the catalogue of the five interfaces, the
// accepted ranges, and lists that run past their message.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "guf.h"

namespace {

using Bytes = std::vector<u8>;

// A message: native header, then the body.
struct Msg {
  std::vector<u8> raw;
  // The header's first field is the total size, header included. The decoder is passed no other
  // size, so this is what bounds the body; being 16 bits wide, it limits a message to 65535
  // octets.
  explicit Msg(t_OperationType op, const Bytes& body) : raw(sizeof(t_MsgHeader) + body.size()) {
    t_MsgHeader h{static_cast<u16>(raw.size()), 0x002C, 0x0003, op};
    std::memcpy(raw.data(), &h, sizeof h);
    std::memcpy(raw.data() + sizeof h, body.data(), body.size());
  }
  const t_MsgHeader* header() const { return reinterpret_cast<const t_MsgHeader*>(raw.data()); }
  // The decode table points into the message rather than holding copies, so its pointers can be
  // compared with this address and are valid only while the Msg lives.
  const u8* at(size_t body_offset) const { return raw.data() + sizeof(t_MsgHeader) + body_offset; }
};

// Searches the whole report list, so other reports logged beside the expected one do not matter.
bool Reported(u8 level, u32 code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == level && din3_GdReport(i).v_Code == code) return true;
  return false;
}

class Capi : public ::testing::Test {
 protected:
  // The report list is global and would carry over from the previous test, whereas t is zeroed
  // with each new fixture object.
  void SetUp() override { din3_GdClearReports(); }
  T_capi_decode_table t{};
};

TEST_F(Capi, FourKindsOfParameters) {
  // CAPI_REG_STATE_IND: u8 u8 u8 u8 u16 var.
  Msg m(CAPI_REG_STATE_IND, {1, 2, 3, 4, 0x12, 0x34, 6, 1, 0x00, 0xF1, 0x10, 0x00, 0x01});
  ASSERT_TRUE(guf3_1CapiDecodeMsg(CAPI_REG_STATE_IND, m.header(), &t));
  // Parameters are counted, not octets: 13 octets give 6. The variable one starts at offset 6 with
  // its length octet 6; its pointer addresses that octet and its length of 7 includes it. Index 6
  // is past the last parameter and gives null.
  EXPECT_EQ(t.v_MsgDecodeLen, 6);
  for (u16 i = 0; i < 4; ++i) EXPECT_EQ(guf3_3CapiGetParameter(i, &t), m.at(i));
  EXPECT_EQ(rtk_GetBe16(guf3_3CapiGetParameter(4, &t)), 0x1234);
  EXPECT_EQ(guf3_3CapiGetParameter(5, &t), m.at(6));
  EXPECT_EQ(guf3_4CapiGetParameterLen(5, &t), 7);
  EXPECT_EQ(guf3_3CapiGetParameter(6, &t), nullptr);
}

TEST_F(Capi, AbsentAndLongVariableParameters) {
  // CAPI_CALL_DISCONNECT_REQ: u8 u8 u8 u8 var var.
  Bytes body = {7, 0xA1, 0x75, 0, 0};  // fifth parameter absent
  // A length octet of 255 announces a 16-bit big-endian length, here 0x012C. The reported length
  // counts these three octets too, hence 303.
  body.push_back(255);
  body.push_back(0x01);
  body.push_back(0x2C);  // 300
  body.resize(body.size() + 300, 0x33);
  Msg m(CAPI_CALL_DISCONNECT_REQ, body);
  ASSERT_TRUE(guf3_1CapiDecodeMsg(CAPI_CALL_DISCONNECT_REQ, m.header(), &t));
  // A zero length octet marks the parameter as absent, but it keeps its place in the table, so the
  // next one still has index 5.
  EXPECT_EQ(guf3_3CapiGetParameter(4, &t), nullptr);
  EXPECT_EQ(guf3_4CapiGetParameterLen(4, &t), 0);
  EXPECT_EQ(guf3_3CapiGetParameter(5, &t), m.at(5));  // one byte after the absent one
  EXPECT_EQ(guf3_4CapiGetParameterLen(5, &t), 303);
}

TEST_F(Capi, EveryCatalogueMessageDecodesToItsParameterCount) {
  struct Row {
    t_OperationType op;
    u8 count;
  };
  const Row rows[] = {
      {0x1600, 1}, {0x1610, 11}, {0x1618, 0}, {0x1611, 3}, {0x1613, 12}, {0x1623, 4}, {0x1624, 4},
      {0x1628, 1}, {0x1634, 2},  {0x163B, 3}, {0x1640, 6}, {0x1641, 3},  {0x1643, 3}, {0x1648, 2},
      {0x1650, 1}, {0x1658, 2},  {0x1663, 3}, {0x1668, 1}, {0x1669, 3},  {0x1670, 4}, {0x1673, 4},
      {0x1678, 3}, {0x1693, 1},  {0x1680, 1}, {0x1681, 3}, {0x1614, 5},  {0x168B, 1},
      {0x1000, 0}, {0x1001, 3},  {0x1020, 1}, {0x1008, 2}, {0x1009, 0},  {0x1010, 7}, {0x1018, 2},
      {0x1019, 0}, {0x102B, 2},  {0x1033, 6}, {0x1038, 0}, {0x1043, 4},  {0x1058, 3}, {0x1063, 6},
      {0x1048, 7},
      {0x1800, 2}, {0x1801, 4},  {0x180B, 2}, {0x180C, 3}, {0x1810, 1},  {0x1811, 3},
      {0x1708, 0}, {0x1700, 9},  {0x1701, 15}, {0x1703, 7}, {0x1704, 5},
      {0x0303, 0}, {0x0308, 3},  {0x0310, 1}, {0x031B, 1}, {0x0320, 0},  {0x0321, 2}, {0x0329, 2},
      {0x0328, 0}, {0x033B, 1},  {0x0333, 1},
  };
  // Octets 1: a variable parameter is then one octet long; enough of them
  // for every description.
  const Bytes body(40, 1);
  // Octets left over behind the last parameter are no error: messages without parameters decode
  // from the same 40 octets. As t is not cleared between rows, the decoder itself must reset the
  // count, for example from 11 to 0 between 0x1610 and 0x1618.
  for (const Row& r : rows) {
    Msg m(r.op, body);
    ASSERT_TRUE(guf3_1CapiDecodeMsg(r.op, m.header(), &t)) << std::hex << r.op;
    EXPECT_EQ(t.v_MsgDecodeLen, r.count) << std::hex << r.op;
  }
  EXPECT_EQ(std::size(rows), 27u + 15 + 6 + 5 + 10);
  // A message counted in a_guf_MaxNbMsg without a row above, or the reverse, fails here.
  EXPECT_EQ(Bytes(a_guf_MaxNbMsg, a_guf_MaxNbMsg + 5), (Bytes{27, 15, 6, 5, 10}));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Capi, OperationTypesOutsideTheDecodableOnesAreRefused) {
  Msg good(CAPI_RMI_CIPHER_IND, {1});
  ASSERT_TRUE(guf3_1CapiDecodeMsg(CAPI_RMI_CIPHER_IND, good.header(), &t));
  EXPECT_EQ(t.v_MsgDecodeLen, 1);
  EXPECT_EQ(guf3_3CapiGetParameter(0, &t), good.at(0));
  // A refused type must leave the result of the last good decode untouched, so this copy is
  // compared after each refusal.
  const T_capi_decode_table before = t;
  for (t_OperationType op : {t_OperationType{CAPI_REG_GO_BACK_LAST_PLMN_REQ}, t_OperationType{CAPI_SS_FACILITY_COMPLETE_IND},
                             t_OperationType{0x1698}, t_OperationType{0x7648}}) {
    din3_GdClearReports();
    Msg m(op, {1, 2, 3});
    EXPECT_FALSE(guf3_1CapiDecodeMsg(op, m.header(), &t)) << std::hex << op;
    EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x2C030101));
    EXPECT_EQ(std::memcmp(&t, &before, sizeof t), 0);
  }
  u8 msg = 0, interface = 0;
  EXPECT_TRUE(guf3_2CapiGetEvent(CAPI_SMS_MEMORY_AVAIL_CNF, &msg, &interface));
  EXPECT_EQ(msg, 5);
  EXPECT_EQ(interface, CAPI_SMS);
}

TEST_F(Capi, ListRunningPastTheMessageIsRefused) {
  struct Row {
    t_OperationType op;
    Bytes body;
  };
  const Row rows[] = {
      {CAPI_RMI_SMSCB_LISTEN_REQ, {0xFF, 5, 1, 2}},         // length runs past the end
      {CAPI_RMI_SMSCB_LISTEN_REQ, {0xFF, 1, 9}},            // the last length byte is missing
      {CAPI_RMI_SMSCB_DATA_IND, {255, 0x01}},               // 16-bit length cut
      {CAPI_RMI_SMSCB_DATA_IND, {255, 0x00, 0x05, 1, 2}},  // 16-bit length runs past
      {CAPI_REG_STATE_IND, {0, 0, 1, 2, 0x12}},             // u16 cut
      {CAPI_CALL_SETUP_CNF, {1, 0}},                        // a fixed parameter missing
  };
  for (const Row& r : rows) {
    din3_GdClearReports();
    // The count must stay 0 even when leading parameters fit, as the four single octets before the
    // cut u16 of CAPI_REG_STATE_IND do.
    t = {};
    Msg m(r.op, r.body);
    EXPECT_FALSE(guf3_1CapiDecodeMsg(r.op, m.header(), &t)) << std::hex << r.op;
    // A body cut short is reported as non-blocking, unlike an operation type that cannot be
    // decoded, which is blocking.
    EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x2C030102));
    EXPECT_EQ(t.v_MsgDecodeLen, 0);
  }
  // The call supervisor's listen request carries three octets.
  Msg listen(CAPI_CALL_LISTEN_REQ, {0x20, 0x01, 0x07});
  EXPECT_TRUE(guf3_1CapiDecodeMsg(CAPI_CALL_LISTEN_REQ, listen.header(), &t));
}

}  // namespace
