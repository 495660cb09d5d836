// GMM's engineering side: values by type, state texts, the message ring
// it shares with MM, and the trace record's layout.
#include <gtest/gtest.h>

#include <cstring>

#include "gmmtest.h"

namespace {

using namespace gmmtest;

class GmmEngineering : public GmmTest {};

TEST_F(GmmEngineering, ValuesByType) {
  // The first octet, F4, is the identity's type; selector 0 returns only the four octets after it,
  // as 12345678.
  s_gmm_Ptmsi = {{0xF4, 0x12, 0x34, 0x56, 0x78}};
  // These two flags alone make selector 2 read 48, bits 3 and 6. The five flags set at the end
  // fill the remaining bits 37, which gives 7F.
  v_gmm_T3312Running = v_gmm_T3314Running = 1;
  v_gmm_Cause = 11;
  v_gmm_AttachType = 3;
  v_gmm_GprsAttachAttemptCounter = 4;
  v_gmm_T3310ExpiredCounter = 2;
  v_gmm_Periodic = 1;
  v_gmm_RAUWithIMSIAttach = 1;
  v_gmm_GprsRAUpdateAttemptCounter = 5;
  v_gmm_T3330ExpiredCounter = 6;
  v_gmm_DetachType = 2;
  v_gmm_GprsDetachAttemptCounter = 1;
  v_gmm_CauseSelect = 2;
  // Types 12 and 13 read 1 although only the running flags were set: the time left is rounded by
  // adding one to the whole units, so nothing left still reads 1. Type 15 has no value and reads
  // 255.
  struct Case {
    u8 type;
    u32 value;
  } cases[] = {
      {0, 0x12345678}, {1, 255}, {2, 0x48}, {3, 11}, {4, 3},  {5, 4},  {6, 2},    {7, 3},
      {8, 5},          {9, 6},   {10, 2},   {11, 1}, {12, 1}, {13, 1}, {14, 2}, {15, 255},
  };
  for (const Case& c : cases) EXPECT_EQ(gmm99_01GetGMMInfo(c.type), c.value) << int(c.type);
  v_gmm_T3302Running = v_gmm_T3310Running = v_gmm_T3311Running = v_gmm_T3321Running = v_gmm_T3330Running = 1;
  EXPECT_EQ(gmm99_01GetGMMInfo(2), 0x7Fu);
}

TEST_F(GmmEngineering, TimersLeftFromTheKernel) {
  // Type 12 is in minutes and type 13 in seconds, with a tick taken as 9 ms. For 6500 ticks, 58500
  // ms is no whole minute, and the added one makes it 1; for 2000 ticks, 18000 ms gives 18 + 1.
  struct Case {
    t_OperationType timer;
    u32 ticks;
    u8 type;
    u32 value;
  } cases[] = {
      {T3312, 6500, 12, 1},     // 6500 x 9 / 60000 + 1
      {T3312, 100000, 12, 16},  // 15 minutes and the part begun
      {T3314, 2000, 13, 19},    // 2000 x 9 / 1000 + 1
  };
  for (const Case& c : cases) {
    gmm41_StartFor(c.timer, c.ticks);
    EXPECT_EQ(gmm99_01GetGMMInfo(c.type), c.value) << c.ticks;
  }
}

TEST_F(GmmEngineering, StatesInitiatorAndAuthentication) {
  // The index and the text must agree for one state. Pause stands for a state without an entry,
  // which reads index 0 and dashes.
  struct Case {
    const t_OperationDescriptor* state;
    u8 index;
    const char* text;
  } cases[] = {{s_gmm_Null, 1, "Null"},
               {s_gmm_RegNormalService, 11, "Rnml"},
               {s_gmm_RoutingAreaUpdatingInitiated, 19, "Raui"},
               {s_gmm_Pause, 0, "----"}};
  for (const Case& c : cases) {
    SetState(c.state);
    EXPECT_EQ(gmm99_05GetGMMStateIndex(), c.index) << c.text;
    EXPECT_STREQ(gmm99_02GetGMMState(), c.text);
  }
  const char* functional[] = {"---", "Idl", "Sby", "Fby", "Rdy", "---"};
  // The loop runs one past the last functional state: 5 must give dashes and index 0, the same as
  // state 0, instead of reading beyond the texts.
  for (u8 s = 0; s <= 5; ++s) {
    v_gmm_GmmState = s;
    EXPECT_STREQ(gmm99_03GetGMMFunctionalState(), functional[s]);
    EXPECT_EQ(gmm99_06GetGMMFunctionalStateIndex(), s <= 4 ? s : 0);
  }
  const char initiators[] = {'-', 'm', 'n', '-'};
  // Values 0 and 3 both fall outside the two known initiators and read as a dash.
  for (u8 i = 0; i < 4; ++i) {
    v_gmm_Initiator = i;
    EXPECT_EQ(gmm99_04GetGMMDetachInitiator(), initiators[i]);
  }
  v_gmm_CipherAlgo = 1;
  v_gmm_ImeisvReq = 1;
  v_gmm_AcNumber = 9;
  v_mma_tat_WhereAuthFailureComeFrom = 2;
  EXPECT_EQ(gmm99_GetGMMAuthInfo(20), 1);
  EXPECT_EQ(gmm99_GetGMMAuthInfo(22), 9);
  EXPECT_EQ(gmm99_GetGMMAuthInfo(25), 2);
  // Selector 19 has no value of its own and gives 255, as an unknown type does in
  // gmm99_01GetGMMInfo.
  EXPECT_EQ(gmm99_GetGMMAuthInfo(19), 255);
  // These compare addresses, not octets: the getters must return GMM's own arrays, so a reader
  // sees later changes.
  EXPECT_EQ(gmm99_GetGMMRAND(), s_gmm_Rand);
  EXPECT_EQ(gmm99_GetGMMSRES(), a_gmm_SresGprs);
}

// Frames sent and the listed network messages received go into the ring,
// numbered after MM's; a status received does not; an SM message of 120
// octets keeps its first 99.
TEST_F(GmmEngineering, RingHoldsFramesSentAndReceived) {
  SetState(s_gmm_RegNormalService);
  // With the ring at slot 0 and the shared sequence number at 7, the request gets number 7, its
  // response 8 and the SM message 9. The status in between must use up neither a slot nor a
  // number.
  v_mma_gmm_msg_index = 0;
  v_cmm_gmm_msg_history_index = 7;
  InjectFrame({0x08, 0x15, 0x01});  // IDENTITY REQUEST
  ASSERT_EQ(Frames().size(), 1u);   // IDENTITY RESPONSE
  InjectFrame({0x08, 0x20, 0x60});  // GMM STATUS
  ASSERT_EQ(v_mma_gmm_msg_index, 2);
  EXPECT_EQ(Bytes(a_mma_gmm_msg_octet[0], a_mma_gmm_msg_octet[0] + 5), (Bytes{7, 0x08, 0x15, 0x01, 0}));
  EXPECT_EQ(a_mma_gmm_msg_octet[1][0], 8);
  EXPECT_EQ(Bytes(a_mma_gmm_msg_octet[1] + 1, a_mma_gmm_msg_octet[1] + 1 + Frames()[0].size()), Frames()[0]);

  auto* f = static_cast<u8*>(RtkGetMemory(GMM_FRAME_L3 + 120));
  std::memset(f, 0, GMM_FRAME_L3);
  // Message octet i holds i + 1, so the last octet kept, i = 98, lies at record octet 99 and reads
  // 99. Octet 0 is then overwritten with 8A, whose low half is SM's protocol discriminator.
  for (u8 i = 0; i < 120; ++i) f[GMM_FRAME_L3 + i] = static_cast<u8>(i + 1);
  f[GMM_FRAME_L3] = 0x8A;
  f[GMM_FRAME_PD] = GMM_PD_SM;
  t_mmsm_UnitDataReq r{};
  r.p_SmPduPtr = f;
  r.v_SmPduLength = 120;
  // The body ends where v_FrameTrace begins, so the structure's trace member is not sent.
  Bytes b(offsetof(t_mmsm_UnitDataReq, v_FrameTrace), 0);
  std::memcpy(b.data(), &r, b.size());
  Inject(MMSM_UNITDATA_REQ, b, PROCESS_SMR);
  ASSERT_EQ(v_mma_gmm_msg_index, 3);
  const u8* rec = a_mma_gmm_msg_octet[2];
  EXPECT_EQ(rec[0], 9);
  EXPECT_EQ(rec[1], 0x8A);
  EXPECT_EQ(rec[99], 99);
}

TEST_F(GmmEngineering, TraceLengthOfARequest) { EXPECT_EQ(gmm44_04GetTraceLength(LLM_UNITDATA_REQ, 20), 23); }

// The record's fields at their offsets; the ciphering key never in it.
TEST_F(GmmEngineering, TraceRecordLayout) {
  SetState(s_gmm_RegNormalService);
  // State index 11 and this number are expected as the record's first two octets, 11 and 5.
  v_gmm_AcNumber = 5;
  v_gmm_CellIdentity = 0x1234;  // its low octet
  v_gmm_GmmState = GMM_READY;
  v_gmm_LastRandom = 0xAABBCCDD;
  // The low octet, 02, is expected at 71 with the TMSI length right behind it at 72.
  v_gmm_Tlli = 0xC0000102;
  v_gmm_TmsiLen = 5;
  // A pattern that is neither 00 nor FF, so that key octets copied into 73 to 80, which must read
  // zero, would show.
  std::memset(a_gmm_CiphKeyGprs, 0x5A, 8);
  // One used entry: its flag and PLMN are expected at 117 to 120, directly before the four SRES
  // octets at 121.
  a_gmm_ForbiddenPlmnList[7] = {1, {0x00, 0xF1, 0x10}};
  std::memcpy(a_gmm_SresGprs, "\x01\x02\x03\x04", 4);
  gmm03_17Get_GMM_APPLI_DATA();
  const u8* r = v_mma_t_tra_gmm_appli.a_Octets;
  auto at = [r](size_t vp_Offset, size_t vp_Length) { return Bytes(r + vp_Offset, r + vp_Offset + vp_Length); };
  EXPECT_EQ(at(0, 2), (Bytes{11, 5}));
  EXPECT_EQ(r[7], 0x34);
  EXPECT_EQ(r[18], GMM_READY);
  EXPECT_EQ(r[28], 0xDD);
  EXPECT_EQ(at(71, 2), (Bytes{0x02, 5}));
  EXPECT_EQ(at(73, 8), Bytes(8, 0));
  EXPECT_EQ(at(81, 8), Bytes(8, 0xFF));
  EXPECT_EQ(at(117, 8), (Bytes{1, 0x00, 0xF1, 0x10, 1, 2, 3, 4}));
}

// Every handler refreshes the record on entry, with the state it entered in.
TEST_F(GmmEngineering, HandlersRefreshTheRecordOnEntry) {
  SetState(s_gmm_RegNormalService);
  v_gmm_AcNumber = 3;
  // gmm03_17Get_GMM_APPLI_DATA is not called here, so the state index 11 and the number 3 can
  // reach the record only through the handling of this frame.
  InjectFrame({0x08, 0x15, 0x01});
  EXPECT_EQ(v_mma_t_tra_gmm_appli.a_Octets[0], 11);
  EXPECT_EQ(v_mma_t_tra_gmm_appli.a_Octets[1], 3);
}

}  // namespace
