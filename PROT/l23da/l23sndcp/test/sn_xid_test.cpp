// Layer-3 XID blocks: the answer to the network's proposals and the check
// of its answers.
#include <gtest/gtest.h>

#include "sntest.h"

namespace {

using sntest::Bytes;
using sntest::SnTest;

TEST_F(SnTest, AnswersToNetworkBlocks) {
  struct Case {
    const char* what;
    Bytes in;
    Bytes out;  // {255}: the whole block refused
  };
  // A block is a run of type, length and value. In the RFC 1144 row, type 2 has 7 octets: 0x83 is
  // entity 3 with the P bit set, then come algorithm 0, length 4 and a high-octet-first NSAPI mask
  // 0x0020, bit 5. The answer names entity 3 with an empty mask, which refuses it.
  const Case cases[] = {
      {"version only", {0, 1, 0}, {0, 1, 0}},
      {"empty", {}, {}},
      {"RFC 1144 for NSAPI 5", {0, 1, 0, 2, 7, 0x83, 0, 4, 0x12, 0x00, 0x20, 15}, {0, 1, 0, 2, 4, 3, 2, 0, 0}},
      {"V.42 bis and a change of entity 4",
       {1, 10, 0x81, 0, 7, 0x10, 0x00, 0x20, 3, 0x08, 0x00, 20, 2, 4, 0x04, 2, 0x00, 0x40},
       {0, 1, 0, 1, 4, 1, 2, 0, 0, 2, 4, 4, 2, 0, 0}},
      {"unknown type skipped", {9, 2, 1, 2, 0, 1, 0}, {0, 1, 0}},
      {"version of length 2", {0, 2, 0, 0}, {255}},
      {"algorithm 1", {2, 7, 0x83, 1, 4, 0x12, 0x00, 0x20, 15}, {255}},
      {"new PCOMP entity of 5 octets", {2, 8, 0x83, 0, 5, 0x12, 0x00, 0x20, 15, 0}, {255}},
      {"entity past its parameter", {2, 4, 0x83, 0, 4, 0x12}, {255}},
      {"parameter past the block", {2, 9, 0x83}, {255}},
  };
  for (const Case& c : cases) {
    Up(5, 3, 3);
    Xid(LL_XID_IND, 3, c.in, false, 500, 0);
    ASSERT_EQ(Of(LL_XID_RSP).size(), 1u) << c.what;
    const Bytes b = Of(LL_XID_RSP)[0].body;
    // 255 is the table's marker and also the octet really sent when the block is refused as a
    // whole. Such a refusal costs NSAPI 5 a status request too.
    if (c.out == Bytes{255}) {
      EXPECT_EQ(b, Bytes{255}) << c.what;
      ASSERT_EQ(Of(SNSM_STATUS_REQ).size(), 1u) << c.what;
      EXPECT_EQ(Of(SNSM_STATUS_REQ)[0].body, (Bytes{1 << 5, 0, 254, 252})) << c.what;
    } else {
      // The body starts with the block's length, so {0, 1, 0} goes out as {3, 0, 1, 0} and an
      // empty block as a lone 0.
      Bytes expect = {static_cast<u8>(c.out.size())};
      expect.insert(expect.end(), c.out.begin(), c.out.end());
      EXPECT_EQ(b, expect) << c.what;
      EXPECT_TRUE(Of(SNSM_STATUS_REQ).empty()) << c.what;
    }
    ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
    got.clear();
  }
  EXPECT_FALSE(AnyBlocking());
}

TEST_F(SnTest, XidIndicationWithoutBlock) {
  Up(5, 3, 3, 500);
  // Lower N201-U: an empty answer; otherwise none.
  Xid(LL_XID_IND, 3, {}, true, 400, 0);
  ASSERT_EQ(Of(LL_XID_RSP).size(), 1u);
  EXPECT_EQ(Of(LL_XID_RSP)[0].body, Bytes{255});
  EXPECT_EQ(a_sn_Sapi[0].v_N201U, 400);
  Xid(LL_XID_IND, 3, {}, true, 600, 0);
  // The list is not cleared in between, so a count still at 1 means that the raised limit was
  // taken without an answer.
  EXPECT_EQ(Of(LL_XID_RSP).size(), 1u);
  EXPECT_EQ(a_sn_Sapi[0].v_N201U, 600);
}

TEST_F(SnTest, XidIndicationWhileAProcedureRunsIsStillAnswered) {
  Register(5);
  Act(5, 3, 3);
  Xid(LL_XID_IND, 3, {0, 1, 0}, false, 600, 0);
  ASSERT_EQ(Of(LL_XID_RSP).size(), 1u);
  EXPECT_EQ(Of(LL_XID_RSP)[0].body, (Bytes{3, 0, 1, 0}));
  EXPECT_EQ(a_sn_Sapi[0].v_N201U, 500);  // only a lower value taken
}

TEST_F(SnTest, NetworkAnswersToActivation) {
  struct Case {
    const char* what;
    Bytes l3;
    bool ok;
  };
  // The network may accept or refuse an entity, but only for the NSAPI being activated: masks
  // 0x0040 and 0x0002 name NSAPIs 6 and 1 and fail. A version other than 0 or a length that does
  // not fit fails as well.
  const Case cases[] = {
      {"version 0", {0, 1, 0}, true},
      {"refused entity", {0, 1, 0, 2, 4, 3, 2, 0, 0}, true},
      {"entity for the NSAPI", {2, 5, 3, 3, 0x00, 0x20, 15}, true},
      {"version 1", {0, 1, 1}, false},
      {"version of length 2", {0, 2, 0, 0}, false},
      {"type 3", {3, 1, 0}, false},
      {"algorithm 2", {2, 7, 0x83, 2, 4, 0x12, 0x00, 0x20, 15}, false},
      {"entity for NSAPI 6", {2, 5, 3, 3, 0x00, 0x40, 15}, false},
      {"entity for NSAPI 1", {2, 5, 3, 3, 0x00, 0x02, 15}, false},
      {"new PCOMP entity too long", {2, 8, 0x83, 0, 5, 0x12, 0x00, 0x20, 15, 0}, false},
      {"past the block", {0, 3, 0}, false},
  };
  for (const Case& c : cases) {
    Register(5);
    Act(5, 3, 3);
    Xid(LL_XID_CNF, 3, c.l3);
    // A bad answer ends the activation: no response to SM, the NSAPI deleted and a status request
    // sent. The SAPI is back in ADM in both outcomes.
    EXPECT_EQ(Of(SNSM_ACT_RSP).size(), c.ok ? 1u : 0u) << c.what;
    EXPECT_EQ(sn_Exists(5), c.ok) << c.what;
    if (!c.ok) {
      ASSERT_EQ(Of(SNSM_STATUS_REQ).size(), 1u) << c.what;
      EXPECT_EQ(Of(SNSM_STATUS_REQ)[0].body, (Bytes{1 << 5, 0, 254, 252})) << c.what;
    }
    EXPECT_EQ(a_sn_Sapi[0].v_State, ADM) << c.what;
    ToSn(SNSM_REL_IND, {}, PROCESS_SMR);
    got.clear();
  }
}

}  // namespace
