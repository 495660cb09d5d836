// SM message coding and decoding, APN and N-PDU lists, the router's tables.
#include <cstring>
#include <string>

#include "smtest.h"

namespace {

using smtest::Bytes;
using smtest::Cat;

// Shared helpers for the coding tests. They call the coder and decoder directly, without passing
// messages through the router, so a test sets up just the tables it needs.
class SmCode : public smtest::SmTest {
 protected:
  // Codes one message and returns it without its frame header, which is left in head for tests
  // that look at it. NSAPI 5, SAPI 3 and the QoS are fixed, so the expected octets 0x0B, 0x42,
  // 0x1F recur: 1 << 3 | 3, 4 << 4 | 2 and 31.
  static Bytes Build(u8 type, u8 cause = 0, const t_Apn* apn = nullptr, const t_Pco* pco = nullptr,
                     t_PdpAddress pdp = {2, 1, 0x21, {}}, u8 ti = 0, u8 flag = 0) {
    const t_Qos q{1, 3, 4, 2, 31};
    u16 n = 0;
    u8* f = sm5_02BuildSmPeerMsg(&n, ti, flag, type, 5, 3, cause, &q, apn, &pdp, pco);
    // A refused message gives an empty vector, which the tests use as the sign of refusal; head
    // then keeps its earlier content.
    if (f == nullptr) return {};
    // The length reported by the coder leaves out the frame header, so the message runs for n
    // octets after it.
    Bytes b(f + SM_FRAME_HEADER, f + SM_FRAME_HEADER + n);
    head = Bytes(f, f + SM_FRAME_HEADER);
    // Both parts are copied before the frame is released, since the test owns what the coder
    // returns.
    RtkReleaseMemory(f);
    return b;
  }
  struct Out {
    u8 result, ti, type, sapi, rp, cause;
    t_Qos qos;
    t_Apn apn;
    t_PdpAddress pdp;
    t_Pco pco;
  };
  static Out Decode(const Bytes& m) {
    // Starts from zero, so a field the decoder leaves alone reads as 0 and not as a leftover of an
    // earlier call.
    Out o{};
    o.result = smr2_06DecodeSmPeerMsg(m.data(), static_cast<u16>(m.size()), &o.ti, &o.type, &o.sapi, &o.rp,
                                      &o.cause, &o.qos, &o.apn, &o.pdp, &o.pco);
    return o;
  }
  // The mobile's transaction on TI value 0 and the network's on 2 exist.
  static void Transactions() {
    // Entries are NSAPI << 4 | entity, written directly. The count and the NSAPI table stay
    // untouched, which is enough because the decoder asks the TI table alone.
    a_smr_TiTable[0] = 5 << 4 | 0;
    // Index 8 + 2 is reached by a received TI of 2, flag 0, as the flag is inverted on receipt.
    a_smr_TiTable[8 + 2] = 6 << 4 | 1;
  }
  static inline Bytes head;
};

TEST_F(SmCode, ActivateRequestWithoutApnAndPcoIsElevenOctets) {
  const Bytes m = Build(SM_MT_ACT_REQ);
  // TI 0, PD 10; type; NSAPI 5; SAPI 3; QoS 1/3, 4/2, 31; address L 2, IETF, IPv4.
  EXPECT_EQ(m, (Bytes{0x0A, 0x41, 5, 3, 3, 0x0B, 0x42, 0x1F, 2, 0x01, 0x21}));
  // Descriptor: length, 1, 0, offset 15, TI index, PD, type.
  EXPECT_EQ(head, (Bytes{0, 0, 0, 0, 0, 11, 1, 0, 15, 0, 10, 0x41, 0, 0, 0}));
}

TEST_F(SmCode, ApnIsLabelCodedBothWays) {
  t_Apn apn{6, {}};
  std::memcpy(apn.a_ApnValue, "abc.de", 6);
  const Bytes m = Build(SM_MT_ACT_REQ, 0, &apn);
  // The plain request has 11 octets; the APN adds identifier, length and 7 coded octets, one more
  // than the text for the first label length.
  ASSERT_EQ(m.size(), 11u + 9u);
  EXPECT_EQ(Bytes(m.begin() + 11, m.end()), (Bytes{0x28, 0x07, 0x03, 'a', 'b', 'c', 0x02, 'd', 'e'}));
  t_Apn back{};
  // Skips the identifier and the length at 11 and 12, since the decoder expects the labels alone.
  smr2_13DecodeApn(&back, m.data() + 13, 7);
  EXPECT_EQ(back.v_Length, 6);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.a_ApnValue), back.v_Length), "abc.de");
}

TEST_F(SmCode, RequestCarriesAddressApnAndPcoAndTiFlag) {
  t_Apn apn{1, {'x'}};
  t_Pco pco{3, {0x80, 0x21, 0x00}};
  // TI value 3 with flag 1 makes 1 << 3 | 3 = 11, which with discriminator 10 gives the first
  // octet 0xBA. The optional elements must follow the address in the order APN, PCO.
  const Bytes m = Build(SM_MT_ACT_REQ, 0, &apn, &pco, {6, 1, 0x21, {10, 0, 0, 1}}, 3, 1);
  EXPECT_EQ(m, (Bytes{0xBA, 0x41, 5, 3, 3, 0x0B, 0x42, 0x1F, 6, 1, 0x21, 10, 0, 0, 1, 0x28, 2, 1, 'x', 0x27, 3, 0x80,
                      0x21, 0x00}));
  // The frame descriptor carries the same TI with its flag, here 11.
  EXPECT_EQ(head[GMM_FRAME_TI], 0x0B);
}

TEST_F(SmCode, ShortMessagesAndRefusedTypes) {
  EXPECT_EQ(Build(SM_MT_DEACT_REQ, 36), (Bytes{0x0A, 0x46, 36}));
  EXPECT_EQ(Build(SM_MT_STATUS, 98), (Bytes{0x0A, 0x55, 98}));
  // TI value 4 with flag 1 gives the upper half 0xC, the form the router uses when it refuses a
  // request of the network.
  EXPECT_EQ(Build(SM_MT_REQ_ACT_REJ, 26, nullptr, nullptr, {2, 1, 0x21, {}}, 4, 1), (Bytes{0xCA, 0x45, 26}));
  EXPECT_EQ(Build(SM_MT_DEACT_ACC), (Bytes{0x0A, 0x47}));
  EXPECT_EQ(Build(SM_MT_MOD_ACC), (Bytes{0x0A, 0x49}));
  // 0x42 is the accept, which the network sends and the mobile does not code, so asking for it is
  // a blocking fault.
  EXPECT_TRUE(Build(0x42).empty());
  EXPECT_TRUE(HasGd(0xD6050200, DIN_GD_BLOCKING));
  // A supervisor's address longer than its record is not coded.
  EXPECT_TRUE(Build(SM_MT_ACT_REQ, 0, nullptr, nullptr, {21, 1, 0x21, {}}).empty());
  EXPECT_TRUE(HasGd(0xD6050201));
}

TEST_F(SmCode, QosOutOfRangeIsReplaced) {
  Transactions();
  // MODIFY PDP CONTEXT REQUEST: priority 2, SAPI 5, QoS length 3, delay 7 /
  // reliability 6, peak 12 / precedence 5, mean 20.
  const Out o = Decode(smtest::NetMsg(0, SM_MT_MOD_REQ, {0x02, 5, 3, 7 << 3 | 6, 12 << 4 | 5, 20}));
  ASSERT_EQ(o.result, SM_DEC_OPTIONAL);
  EXPECT_EQ(o.rp, 2);
  EXPECT_EQ(o.sapi, 5);
  // All five values are one or more steps above their limits, so every replacement is seen at
  // once: 7 to 4, 6 to 3, 12 to 1, 5 to 2 and 20 to 31.
  EXPECT_EQ((Bytes{o.qos.v_DelayClass, o.qos.v_ReliabilityClass, o.qos.v_PeakThroughput, o.qos.v_PrecedenceClass,
                   o.qos.v_MeanThroughput}),
            (Bytes{4, 3, 1, 2, 31}));
}

TEST_F(SmCode, AcceptOptionalPart) {
  Transactions();
  // Without optional elements the result is SM_DEC_OK; the next message has some and gives
  // SM_DEC_OPTIONAL.
  Out o = Decode(smtest::Accept(0));
  EXPECT_EQ(o.result, SM_DEC_OK);
  EXPECT_EQ(o.rp, 1);
  // Address, then a packet flow identifier skipped as 3 octets, then PCO.
  o = Decode(smtest::Accept(0, 3, {0x2B, 6, 0xF1, 0x21, 10, 1, 2, 3, 0x34, 1, 9, 0x27, 2, 0x80, 0x21}));
  ASSERT_EQ(o.result, SM_DEC_OPTIONAL);
  // The length stays as received, 6, and counts organisation and type, so four address octets
  // follow.
  EXPECT_EQ(o.pdp.v_Length, 6);
  EXPECT_EQ(o.pdp.v_PdpTypeOrg, 1);
  EXPECT_EQ(Bytes(o.pdp.a_AddressInfo, o.pdp.a_AddressInfo + 4), (Bytes{10, 1, 2, 3}));
  EXPECT_EQ(o.pco.v_Length, 2);
  // A longer QoS is skipped to the radio priority.
  o = Decode(smtest::NetMsg(0, SM_MT_ACT_ACC, {3, 4, 0x13, 0x42, 0x1F, 0x77, 0x02}));
  EXPECT_EQ(o.result, SM_DEC_OK);
  // The QoS of 4 octets puts the priority at octet 8. Reading it at the usual octet 7 would take
  // 0x77 and give 7.
  EXPECT_EQ(o.rp, 2);
  EXPECT_TRUE(HasGd(0xD7020601));
}

// Each message against its result (the mobile's TI 0 and the network's TI
// 2 exist), and the report a bad one leaves.
TEST_F(SmCode, DecoderResults) {
  Transactions();
  // A gd of 0 means no particular report is expected; it does not check that none was made.
  struct Case {
    const char* what;
    Bytes msg;
    u8 result;
    u32 gd;
  };
  // The oversized address and APN cases carry all the octets they announce, so it is the size
  // check that refuses them and not the end of the message. Raw messages whose first octet has its
  // top bit clear use the network's TIs, those from NetMsg the mobile's.
  const Case cases[] = {
      {"one octet", {0x8A}, SM_DEC_SHORT, 0},
      {"not SM", {0x88, 0x42}, SM_DEC_DROP, 0},
      {"unknown type", smtest::NetMsg(0, 0x50), SM_DEC_UNKNOWN_TYPE, 0},
      {"accept SAPI 4", smtest::Accept(0, 4), SM_DEC_INVALID, 0},
      {"accept IEI 0x05", smtest::Accept(0, 3, {0x05, 1, 0}), SM_DEC_INVALID, 0xD7020602},
      {"accept one-octet IE", smtest::Accept(0, 3, {0x91}), SM_DEC_OPTIONAL, 0},
      {"accept unknown TI", smtest::Accept(1), SM_DEC_BAD_TI, 0},
      {"accept short", smtest::NetMsg(0, SM_MT_ACT_ACC, {3, 3, 0x13}), SM_DEC_INVALID, 0},
      {"accept address past end", smtest::Accept(0, 3, {0x2B, 6, 0x01, 0x21, 10}), SM_DEC_INVALID, 0xD7020603},
      {"accept address too long", smtest::Accept(0, 3, Cat({{0x2B, 21, 1, 0x21}, Bytes(19, 0)})), SM_DEC_INVALID,
       0xD7020600},
      {"accept PCO past end", smtest::Accept(0, 3, {0x27, 9, 0x80}), SM_DEC_INVALID, 0xD7020603},
      {"reject", smtest::NetMsg(0, SM_MT_ACT_REJ, {27}), SM_DEC_OK, 0},
      {"reject with PCO", smtest::NetMsg(0, SM_MT_ACT_REJ, {27, 0x27, 1, 0x80}), SM_DEC_OPTIONAL, 0},
      {"reject PCO past end", smtest::NetMsg(0, SM_MT_ACT_REJ, {27, 0x27, 5, 0x80}), SM_DEC_INVALID, 0xD7020603},
      {"request", {0x0A, 0x44, 2, 1, 0x21}, SM_DEC_OK, 0},
      {"request TI 7", {0x7A, 0x44, 2, 1, 0x21}, SM_DEC_BAD_TI, 0},
      {"request other IE", {0x0A, 0x44, 2, 1, 0x21, 0x27, 0}, SM_DEC_OPTIONAL, 0},
      {"request address too long", Cat({{0x0A, 0x44, 21, 1, 0x21}, Bytes(19, 0)}), SM_DEC_INVALID, 0xD7020604},
      {"request address past end", {0x0A, 0x44, 6, 1, 0x21, 10}, SM_DEC_INVALID, 0xD7020606},
      {"request APN too long", Cat({{0x0A, 0x44, 2, 1, 0x21, 0x28, 102}, Bytes(102, 1)}), SM_DEC_INVALID,
       0xD7020605},
      {"request APN past end", {0x0A, 0x44, 2, 1, 0x21, 0x28, 4, 3, 'a'}, SM_DEC_INVALID, 0xD7020606},
      {"deactivate", smtest::NetMsg(0, SM_MT_DEACT_REQ, {36}), SM_DEC_OPTIONAL, 0},
      {"deactivate unknown TI", smtest::NetMsg(3, SM_MT_DEACT_REQ, {36}), SM_DEC_BAD_TI, 0},
      {"deactivate short", smtest::NetMsg(0, SM_MT_DEACT_REQ), SM_DEC_INVALID, 0},
      {"deactivate accept", smtest::NetMsg(0, SM_MT_DEACT_ACC), SM_DEC_OPTIONAL, 0},
      {"deactivate accept unknown TI", smtest::NetMsg(3, SM_MT_DEACT_ACC), SM_DEC_DROP, 0},
      {"modify on the network's TI", {0x2A, 0x48, 1, 3, 3, 0x13, 0x42, 0x1F}, SM_DEC_OPTIONAL, 0},
      {"modify SAPI 4", smtest::NetMsg(0, SM_MT_MOD_REQ, {1, 4, 3, 0x13, 0x42, 0x1F}), SM_DEC_INVALID, 0},
      {"status", smtest::NetMsg(0, SM_MT_STATUS, {81}), SM_DEC_OPTIONAL, 0},
      {"status unknown TI", smtest::NetMsg(3, SM_MT_STATUS, {81}), SM_DEC_DROP, 0},
      {"status TI 7", smtest::NetMsg(7, SM_MT_STATUS, {81}), SM_DEC_DROP, 0},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a report left by one message cannot satisfy the check of the next.
    din3_GdClearReports();
    const Out o = Decode(c.msg);
    EXPECT_EQ(o.result, c.result) << c.what;
    if (c.gd != 0) {
      EXPECT_TRUE(HasGd(c.gd)) << c.what;
    }
    // What the network sends is reported, never as a blocking fault.
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      EXPECT_EQ(din3_GdReport(i).v_Level, DIN_GD_NON_BLOCKING) << c.what;
  }
}

TEST_F(SmCode, NetworkApnIsDecoded) {
  // No transaction is set up, because an activation request opens one. The coded APN has 7 octets
  // and its inner length octet, 2, turns into the dot.
  const Out o = Decode({0x0A, 0x44, 2, 1, 0x21, 0x28, 7, 3, 'a', 'b', 'c', 2, 'd', 'e'});
  ASSERT_EQ(o.result, SM_DEC_OPTIONAL);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(o.apn.a_ApnValue), o.apn.v_Length), "abc.de");
  EXPECT_EQ(o.ti, 0);
}

TEST_F(SmCode, NpduLists) {
  // Items (5, 0x12), (6, 0x34), (7, 0x56): 12 bits each, packed.
  const u8 coded[] = {5, 0x51, 0x26, 0x34, 0x75, 0x60};
  u8 pairs[SNSM_MAX_SEQ_ITEMS][2] = {};
  // The length of 5 octets gives 2 * 5 / 3 = 3 items. The first is 0x512: upper half 5 for the
  // NSAPI, then 0x12 from the halves of two octets.
  ASSERT_EQ(smr2_03DecodeNpduList(coded, sizeof coded, pairs), 3);
  EXPECT_EQ((Bytes{pairs[0][0], pairs[0][1], pairs[1][0], pairs[1][1], pairs[2][0], pairs[2][1]}),
            (Bytes{5, 0x12, 6, 0x34, 7, 0x56}));
  u8 back[GMM_NPDU_LIST] = {};
  // Three items take 36 bits and are rounded up to 5 octets; coding has to return exactly the list
  // that was decoded.
  EXPECT_EQ(smr2_04CodeNpduList(back, pairs, 3), 5);
  EXPECT_EQ(Bytes(back, back + 6), Bytes(coded, coded + 6));
  // The half octet after an odd last item is filled with zero.
  EXPECT_EQ(back[5] & 0x0F, 0);
  // A length past the room is cut to it.
  const u8 big[GMM_NPDU_LIST] = {200};
  EXPECT_EQ(smr2_03DecodeNpduList(big, sizeof big, pairs), SNSM_MAX_SEQ_ITEMS);
}

TEST_F(SmCode, LlcSapiFromDelayClass) {
  // Classes 0 and 1 share SAPI 3.
  const u8 want[] = {3, 3, 5, 9, 11};
  for (u8 d = 0; d < 5; ++d) {
    const t_Qos q{d, 0, 0, 0, 0};
    EXPECT_EQ(smr2_10ChooseLlcSapiFromQos(&q), want[d]) << int(d);
  }
  // Checked before class 5 is tried, so the report found below must come from that class.
  EXPECT_FALSE(HasGd(0xD7020A00));
  const t_Qos q{5, 0, 0, 0, 0};
  // Class 5 is out of range: it falls back to SAPI 11, and the report must not be a blocking one.
  EXPECT_EQ(smr2_10ChooseLlcSapiFromQos(&q), 11);
  EXPECT_TRUE(HasGd(0xD7020A00));
  EXPECT_FALSE(HasGd(0xD7020A00, DIN_GD_BLOCKING));
}

TEST_F(SmCode, TransactionAndEntityAllocation) {
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(5, 255), 0);    // the mobile's first TI
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(6, 255), 1);
  // The mobile's TIs count up from 0, while the network's value 3 goes to index 8 + 3 = 11; both
  // kinds draw on the same entities, so this one gets entity 2.
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(7, 3), 11);     // the network's TI 3
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(8, 3), 254);    // taken
  // No NSAPI at all gives 253, and like the refused TI before it takes no entity, as the next
  // checks of the tables show.
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(255, 255), 253);
  EXPECT_EQ(a_smr_TiTable[11], 7 << 4 | 2);
  EXPECT_EQ(a_smr_NsapiTable[7], 2);
  EXPECT_EQ(smr2_09GetTiFromNsapi(7), 11);
  // A received TI has its flag inverted: flag 0 value 3 is index 11.
  EXPECT_EQ(smr2_02GetEntityNumberFromTi(3), 2);
  EXPECT_TRUE(smr2_08IsTiOk(3));
  // Received with flag 1 means the mobile's own TI 1, which exists. The same value with flag 0
  // means the network's TI 1, which does not.
  EXPECT_TRUE(smr2_08IsTiOk(8 | 1));
  EXPECT_FALSE(smr2_08IsTiOk(1));
  // Value 7 is refused whatever its flag.
  EXPECT_FALSE(smr2_08IsTiOk(8 | 7));
  // Four more contexts fill the remaining entities; results below 7 show that they got TIs of the
  // mobile.
  for (u8 n = 9; n < 13; ++n) EXPECT_LT(smr2_01AllocateTiAndSmEntity(n, 255), 7);
  EXPECT_EQ(v_smr_NbNsapiActive, 7);
  // NSAPI 13 is valid and a TI is still free, so this refusal comes from the count of active
  // contexts.
  EXPECT_EQ(smr2_01AllocateTiAndSmEntity(13, 255), 255);
  EXPECT_EQ(smr2_11IsPdpCtxActive(), 1);
}

TEST_F(SmCode, TraceLengths) {
  // Towards GMM the traced length includes the 15 octets of frame header, 10 + 15 = 25; a received
  // message counts without one.
  EXPECT_EQ(sm5_05GetTraceLength(MMSM_UNITDATA_REQ, 10), 25);
  EXPECT_EQ(sm5_05GetTraceLength(MMSM_UNITDATA_IND, 10), 10);
  EXPECT_EQ(sm5_05GetTraceLength(MMSM_EST_REQ, 10), 0);
  // An operation without a frame gives length 0 and a report whose low octet is that of the
  // operation.
  EXPECT_TRUE(HasGd(0xD6050500 | (MMSM_EST_REQ & 0xFF)));
}

}  // namespace
