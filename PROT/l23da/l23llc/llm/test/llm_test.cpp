// LLC management against its neighbours' messages and calls.
#include <gtest/gtest.h>

#include <cstring>

#include "dsp.h"
#include "llmtest.h"

namespace {

using namespace llmtest;

// Drives LLC management as its neighbours would and checks what it sends back. Uplink requests
// enter through SendUI and Inject, network frames through Network and Deliver, and everything sent
// in return collects in `got`, which Of() filters by message. `got` keeps growing until it is
// cleared, so a count covers all that was sent since the last clear. The SAPI contexts behind
// Ctx() are the live ones: a test can set a counter just before the step that uses it. The helpers
// here undo ciphering and check the FCS of captured frames.
class Llm : public LlmTest {
 protected:
  // An uplink UI frame, deciphered when the request asked for it.
  static Bytes Plain(const Received& r, const t_dsp_LLCParam& p) {
    // Works on a copy and XORs it with the keystream the request describes, which restores the
    // clear text. Stream position 0 belongs to the octet at v_CipherStartOffset, so the header
    // before it stays as sent.
    Bytes f = r.frame;
    if (p.v_CipherAlgo)
      for (u32 i = p.v_CipherStartOffset; i < f.size(); ++i) f[i] ^= Stream(p.a_Kc, p.v_Input, i - p.v_CipherStartOffset);
    return f;
  }
  static bool FcsOk(const Bytes& f, u32 span) {
    // The span is the caller's choice because an unprotected frame's FCS covers only its start.
    // The last three octets hold the value lowest octet first, so the frame needs at least three.
    const u32 c = Fcs(f.data(), span);
    return f[f.size() - 3] == (c & 0xFF) && f[f.size() - 2] == (c >> 8 & 0xFF) && f[f.size() - 1] == (c >> 16);
  }
  // Low octet first: {0x0E, 0x00} reads as 14.
  static u16 Le16(const Bytes& b, size_t at) { return static_cast<u16>(b[at] | b[at + 1] << 8); }
  static t_rlu_GrrDataReq Req(const Received& r) {
    // Zeroed first, so fields beyond a short body read as 0. The captured body lacks the message
    // header, hence the copy starts behind it and is limited to what is left of the structure.
    t_rlu_GrrDataReq q{};
    std::memcpy(reinterpret_cast<u8*>(&q) + sizeof(t_MsgHeader), r.body.data(),
                std::min(r.body.size(), sizeof q - sizeof(t_MsgHeader)));
    return q;
  }
  // A reference, so writes by a test change the state LLC works with.
  static t_llm& Ctx(u8 sapi) { return llm_Ctx(sapi); }
};

// Eight octets: a UI frame around it has 3 of header and 3 of FCS, 14 in all. Its second octet,
// 0x01, comes back in the buffer head as the message type.
const Bytes kAttach = {0x08, 0x01, 0x02, 0xE5, 0xE0, 0x01, 0x0A, 0x00};

TEST_F(Llm, StartConfiguresTheDownlinkAndTheDefaults) {
  // Nothing is injected here: the request was already sent during the fixture's start.
  ASSERT_EQ(Of(GRR_CONFIG_REQ).size(), 1u);
  t_rld_GrrConfigReq c{};
  std::memcpy(reinterpret_cast<u8*>(&c) + 8, Of(GRR_CONFIG_REQ)[0].body.data(), 4);
  EXPECT_EQ(c.v_PduLengthMax, 769);
  EXPECT_EQ(c.v_PduOffset, 53);
  EXPECT_EQ(rtk_IdentityProcess(Of(GRR_CONFIG_REQ)[0].to), PROCESS_RLD);
  EXPECT_EQ(Ctx(1).a_L2ParameterCurrentValue[LLC_XID_N201_U], 400u);
  EXPECT_EQ(Ctx(7).a_L2ParameterCurrentValue[LLC_XID_N201_U], 270u);
  EXPECT_EQ(Ctx(7).a_L2ParameterCurrentValue[LLC_XID_T200], 200u);
}

TEST_F(Llm, GmmFrameGoesToRlcAsAUIFrameOnSapi1WithItsFcs) {
  // Both rounds share one context, so V(U) runs on: the protected frame takes N(U) 0, the
  // unprotected one N(U) 1.
  for (bool protect : {true, false}) {
    got.clear();
    SendUI(PROCESS_GMM, kAttach, 1, protect ? LL_PROTECTED_UI : 1, 3);
    ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
    const Received r = Of(GRR_DATA_REQ)[0];
    const t_rlu_GrrDataReq q = Req(r);
    EXPECT_EQ(rtk_IdentityProcess(r.to), PROCESS_RLU);
    EXPECT_EQ(q.v_PduLength, kAttach.size() + 6);
    EXPECT_EQ(q.v_Sapi, 1);
    EXPECT_EQ(q.v_EstabCause, RLU_CAUSE_MM);
    EXPECT_EQ(q.v_LlPduType, 1);
    EXPECT_EQ(q.v_RadioPriority, 3);
    const u16 nu = protect ? 0 : 1;
    // N(U) is split over two octets, its upper three bits in the first and its lower six from bit
    // 2 of the second. Bit 0 is the protected mode: N(U) 0 protected gives C0 01, N(U) 1
    // unprotected gives C0 04.
    EXPECT_EQ(Bytes(r.frame.begin(), r.frame.begin() + 3),
              (Bytes{0x01, static_cast<u8>(0xC0 | nu >> 6), static_cast<u8>(nu << 2 | (protect ? 1 : 0))}));
    EXPECT_EQ(Bytes(r.frame.begin() + 3, r.frame.end() - 3), kAttach);
    // Protected, the FCS covers all 11 octets before it; unprotected, only the 3 header octets and
    // the first 4 of the payload.
    EXPECT_TRUE(FcsOk(r.frame, protect ? static_cast<u32>(r.frame.size() - 3) : 7u));
    EXPECT_EQ(Le16(r.head, LLC_HEAD_SIZE), kAttach.size() + 6);
    EXPECT_EQ(r.head[LLC_HEAD_OFFSET], 12);
    // The head keeps the protocol discriminator and message type in clear, because a completion
    // has to tell which GMM message has gone even when the frame is ciphered.
    EXPECT_EQ(Bytes(r.head.begin() + 9, r.head.end()), (Bytes{0, 8, kAttach[1]}));
  }
  EXPECT_EQ(Ctx(1).v_VU, 2);
}

TEST_F(Llm, CipheredWhenAssignedWithAnAlgorithmAndVUWrapsIntoTheCounter) {
  Assign(kTlli);
  // 511 is the last nine-bit number. The first frame goes out with 511 and counter 0; the second
  // with 0 and counter 512, so the cipher input does not repeat.
  Ctx(1).v_VU = 511;
  SendUI(PROCESS_GMM, kAttach);
  SendUI(PROCESS_GMM, kAttach);
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 2u);
  ASSERT_EQ(g_DspRequests.size(), 2u);
  EXPECT_EQ(Ctx(1).v_OC_UI_Up, 512u);
  for (int k = 0; k < 2; ++k) {
    const t_dsp_LLCParam& p = g_DspRequests[k];
    EXPECT_EQ(p.v_CipherAlgo, 1);
    EXPECT_EQ(p.v_CipherStartOffset, 3);
    EXPECT_EQ(p.a_Kc[0], 0xDCFE);
    EXPECT_EQ(p.a_Kc[3], 0x1032);
    EXPECT_EQ(p.v_Input, llc03_03CipherInput(true, 1, 0, k == 0 ? 511 : 0, k == 0 ? 0 : 512));
    const Bytes f = Plain(Of(GRR_DATA_REQ)[k], p);
    // E is set and readable without deciphering, since ciphering starts at offset 3, behind the
    // header.
    EXPECT_EQ(f[2] & 2, 2);
    EXPECT_EQ(Bytes(f.begin() + 3, f.end() - 3), kAttach);
    EXPECT_TRUE(FcsOk(f, static_cast<u32>(f.size() - 3)));
  }
  // Asked not to cipher: E stays 0.
  SendUI(PROCESS_GMM, kAttach, 1);
  EXPECT_EQ(g_DspRequests.back().v_CipherAlgo, 0);
}

TEST_F(Llm, SapiSevenNeedsAnAssignment) {
  SendUI(PROCESS_SMR, {0x09, 0x01});
  EXPECT_TRUE(HasGd(LLM_GD(2, 1, 2), DIN_GD_BLOCKING));
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
  // An assignment without a cipher algorithm is enough to open SAPI 7.
  Assign(kTlli, kKc, LL_NO_ALGO);
  SendUI(PROCESS_SMR, {0x09, 0x01});
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  EXPECT_EQ(Req(Of(GRR_DATA_REQ)[0]).v_Sapi, 7);
  EXPECT_EQ(Req(Of(GRR_DATA_REQ)[0]).v_EstabCause, RLU_CAUSE_USER_DATA);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame[0], 0x07);
}

TEST_F(Llm, BadRequestsAreRefusedAndTheirFramesReleased) {
  SendUI(PROCESS_GMM, Bytes(401, 0x55));  // above SAPI 1's N201-U
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
  EXPECT_TRUE(HasGd(LLM_GD(2, 1, 3)));
  // Two octets are too short a body for this request, which is refused with a different code from
  // the oversized frame above.
  Inject(LLM_UNITDATA_REQ, {1, 2}, PROCESS_GMM);
  EXPECT_TRUE(HasGd(LLM_GD(2, 1, 1)));
}

TEST_F(Llm, NullFrameOnlyWhenRlcHoldsNothing) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  // With data still queued in RLC, the trigger must produce no frame.
  g_RluEmpty = false;
  Inject(LLM_TRIGGER_REQ, {0}, PROCESS_GMM);
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
  g_RluEmpty = true;
  Inject(LLM_TRIGGER_REQ, {1}, PROCESS_GMM);
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  const Received r = Of(GRR_DATA_REQ)[0];
  EXPECT_EQ(r.frame.size(), 6u);
  // Header and FCS only. The frame is protected, so its FCS covers just these 3 octets, and it
  // uses up N(U) 0 like a frame with payload: V(U) ends at 1.
  EXPECT_EQ(Bytes(r.frame.begin(), r.frame.begin() + 3), (Bytes{0x01, 0xC0, 0x01}));
  EXPECT_TRUE(FcsOk(r.frame, 3));
  // No layer 3 message lies behind this frame, so 0xFF stands where the message type would be.
  EXPECT_EQ(Bytes(r.head.begin() + 8, r.head.end()), (Bytes{12, 0x00, 0x08, 0xFF}));
  // The cause is the octet given in the trigger.
  EXPECT_EQ(Req(r).v_EstabCause, 1);
  EXPECT_EQ(Req(r).v_Sapi, 1);
  EXPECT_EQ(Ctx(1).v_VU, 1);
}

TEST_F(Llm, SuspendTwiceFlushesTwiceAndResumeSendsHeldFramesInOrder) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  got.clear();
  Inject(LLM_SUSPEND_REQ, {1, 0, 0, 0}, PROCESS_GMM);
  Inject(LLM_SUSPEND_REQ, {2, 0, 0, 0}, PROCESS_GMM);
  EXPECT_EQ(Of(GRR_FLUSH_BUFFER_REQ).size(), 2u);
  EXPECT_EQ(Of(GRR_FLUSH_BUFFER_REQ)[0].body[0], RLU_FLUSH_ALL);
  // Four, not eight: the second suspend flushes and confirms again but does not repeat the request
  // to the entities.
  EXPECT_EQ(Of(LLE_SUSPEND_REQ).size(), 4u);
  ASSERT_EQ(Of(LLM_SUSPEND_CNF).size(), 2u);
  EXPECT_EQ(Of(LLM_SUSPEND_CNF)[1].body[0], 2);
  SendUI(PROCESS_SMR, {0x09, 0x01, 0xAA});
  SendUI(PROCESS_SMR, {0x09, 0x01, 0xBB});
  SendUI(PROCESS_GMM, kAttach);  // GMM's frames pass
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  EXPECT_EQ(Req(Of(GRR_DATA_REQ)[0]).v_Sapi, 1);
  Inject(LLM_RESUME_REQ, {}, PROCESS_GMM);
  // GMM's frame that passed during the suspension, then the two held ones.
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 3u);
  // Index 5 is the third payload octet, behind 3 header octets and 0x09 0x01; it tells the two
  // held frames apart.
  EXPECT_EQ(Of(GRR_DATA_REQ)[1].frame[5], 0xAA);
  EXPECT_EQ(Of(GRR_DATA_REQ)[2].frame[5], 0xBB);
  EXPECT_EQ(Req(Of(GRR_DATA_REQ)[1]).v_EstabCause, RLU_CAUSE_USER_DATA);
  EXPECT_EQ(Of(LLE_RESUME_REQ).size(), 4u);
}

TEST_F(Llm, AnEntityResetDropsHeldFramesAndResetsTheOthers) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  Inject(LLM_SUSPEND_REQ, {1, 0, 0, 0}, PROCESS_GMM);
  SendUI(PROCESS_SMR, {0x09, 0x01, 0xAA});
  // A value other than the default, so that the return to 400 below shows the reset.
  Ctx(1).a_L2ParameterCurrentValue[LLC_XID_N201_U] = 760;
  got.clear();
  auto* m = l3proctest::NewMessage(LLE_RESET_IND, {}, PROCESS_LL, PROCESS_LLM);
  // The sender's instance matters here: LLC management resets every entity but the one that
  // reported, so instance 2 must not get a request back.
  m->s_Transmitter = rtk_MakeIdentity(2, PROCESS_LL);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
  EXPECT_EQ(Of(LLE_RESET_REQ).size(), 3u);
  for (const Received& r : Of(LLE_RESET_REQ)) EXPECT_NE(rtk_IdentityInstance(r.to), 2);
  EXPECT_EQ(Ctx(7).p_SuspendUnitDataReq, nullptr);
  EXPECT_EQ(Ctx(1).a_L2ParameterCurrentValue[LLC_XID_N201_U], 400u);
  // Resuming finds an empty queue, so the frame held before the reset is never sent.
  Inject(LLM_RESUME_REQ, {}, PROCESS_GMM);
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
}

TEST_F(Llm, Pool25WatermarksDriveFlowControl) {
  Assign(kTlli);
  // A second registration of the watermarks would double the counts of four below.
  Assign(kTlli + 1);  // registered once only
  got.clear();
  std::vector<void*> held;
  // Takes one block at a time and lets the tasks run after each, so the loop stops at the block
  // that crosses the watermark. If the pool ran dry first, the assertion inside would end it.
  while (Of(LLE_SEND_RNR_REQ).empty()) {
    void* b = dmm0_4GetMemoryNoTrap(25, 0xFF, 800);
    ASSERT_NE(b, nullptr);
    held.push_back(b);
    Run();
  }
  EXPECT_EQ(Of(LLE_SEND_RNR_REQ).size(), 4u);
  EXPECT_TRUE(Of(LLE_SEND_RR_REQ).empty());
  // Giving the blocks back crosses the other watermark, and each entity is told once to go on.
  for (void* b : held) dmm0_5ReleaseMemory(b);
  Run();
  EXPECT_EQ(Of(LLE_SEND_RR_REQ).size(), 4u);
}

// ---------------------------------------------------------------- downlink

TEST_F(Llm, DownlinkUIIsDecipheredAndDeliveredByItsSapi) {
  Assign(kTlli);
  const Bytes l3 = {0x08, 0x02, 0x01, 0x02};
  const u32 in = llc03_03CipherInput(true, 1, 0, 0, 0);
  // Compared at the end: both delivered buffers must be back in the pool.
  const u32 before = Pool25Free();
  Deliver(Network(UI(1, 0, l3, true), in));
  ASSERT_EQ(Of(LLM_UNITDATA_IND).size(), 1u);
  EXPECT_EQ(rtk_IdentityProcess(Of(LLM_UNITDATA_IND)[0].to), PROCESS_GMM);
  EXPECT_EQ(Of(LLM_UNITDATA_IND)[0].frame, l3);
  t_llm_UnitDataInd ind{};
  std::memcpy(&ind, Of(LLM_UNITDATA_IND)[0].body.data(), offsetof(t_llm_UnitDataInd, v_FrameTrace));
  EXPECT_EQ(ind.v_Ciphering, 0);
  // The payload is not moved; the offset just steps over the 3 header octets.
  EXPECT_EQ(ind.v_PDUOffset, LLM_PDU_OFFSET + 3);
  EXPECT_EQ(Ctx(1).v_VUR, 1);
  EXPECT_EQ(g_T3314Restarts, 1u);
  Deliver(Network(UI(7, 0, {0x09, 0x01, 0x07}, false, false)));
  ASSERT_EQ(Of(LLM_UNITDATA_IND).size(), 2u);
  EXPECT_EQ(rtk_IdentityProcess(Of(LLM_UNITDATA_IND)[1].to), PROCESS_CMR);
  // 3 header and 3 payload octets; the FCS itself is not counted.
  EXPECT_EQ(g_DspRequests.back().v_NbFCSBytes, 6);
  EXPECT_EQ(Pool25Free(), before);
}

TEST_F(Llm, DownlinkOverflowCounterIsKeptOnlyAfterAGoodFcs) {
  Assign(kTlli);
  // With 500 expected, N(U) 3 is taken as 515, past the wrap, so the counter to decipher with is
  // 1024 + 512 = 1536.
  Ctx(1).v_VUR = 500;
  Ctx(1).v_OC_UI_Dn = 1024;
  Bytes bad = Network(UI(1, 3, {1, 2}, true), llc03_03CipherInput(true, 1, 0, 3, 1536));
  // Damages the second payload octet, so the frame is deciphered with the right input and still
  // fails its FCS.
  bad[4] ^= 1;
  Deliver(bad);
  EXPECT_TRUE(Of(LLM_UNITDATA_IND).empty());
  EXPECT_EQ(g_DspRequests.back().v_Input, llc03_03CipherInput(true, 1, 0, 3, 1536));
  // The raised counter went to the DSP but was not stored. Keeping it after a bad frame would put
  // every later frame out of step with the network.
  EXPECT_EQ(Ctx(1).v_OC_UI_Dn, 1024u);
  EXPECT_EQ(Ctx(1).v_VUR, 500);
  Deliver(Network(UI(1, 3, {1, 2}, true), llc03_03CipherInput(true, 1, 0, 3, 1536)));
  ASSERT_EQ(Of(LLM_UNITDATA_IND).size(), 1u);
  EXPECT_EQ(Of(LLM_UNITDATA_IND)[0].frame, (Bytes{1, 2}));
  EXPECT_EQ(Ctx(1).v_OC_UI_Dn, 1536u);
  EXPECT_EQ(Ctx(1).v_VUR, 4);
}

TEST_F(Llm, DuplicateMarks) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  Deliver(Network(UI(7, 9, {0xA0})));
  EXPECT_EQ(Ctx(7).v_VUR, 10);
  // V(UR) - 5: never received, so delivered once.
  Deliver(Network(UI(7, 5, {0xA1})));
  Deliver(Network(UI(7, 5, {0xA1})));
  Deliver(Network(UI(7, 9, {0xA0})));
  ASSERT_EQ(Of(LLM_UNITDATA_IND).size(), 2u);
  // Index k stands for V(UR) - 1 - k, and 0 means received. With V(UR) 10, number 9 is at index 0
  // and number 5 at index 4; number 8, at index 1, is still open.
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[4], 0);
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[0], 0);
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[1], 1);
  // 40 ahead: every older mark gone.
  Deliver(Network(UI(7, 50, {0xA2})));
  EXPECT_EQ(Ctx(7).v_VUR, 51);
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[0], 0);
  for (int i = 1; i < 32; ++i) EXPECT_EQ(Ctx(7).a_RcvUIBuffer[i], 1) << i;
  // Two ahead: the skipped number stays open, the old ones move.
  Deliver(Network(UI(7, 52, {0xA3})));
  // V(UR) is now 53: index 0 is 52, index 1 the skipped 51, index 2 the earlier 50.
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[0], 0);
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[1], 1);
  EXPECT_EQ(Ctx(7).a_RcvUIBuffer[2], 0);
  EXPECT_EQ(Of(LLM_UNITDATA_IND).size(), 4u);
}

TEST_F(Llm, FramesForOtherTllisOrWithBadChecksAreDropped) {
  const u32 before = Pool25Free();
  Deliver(Network(UI(1, 0, {1})));  // not assigned
  Assign(kTlli, kKc, LL_NO_ALGO);
  Deliver(Network(UI(1, 0, {1})), 0);
  Deliver(Network(UI(1, 0, {1})), kTlli ^ 1);
  EXPECT_TRUE(HasGd(LLM_GD(3, 2, 1)));
  // The frame has 3 + 2 + 3 = 8 octets, so k from 3 to 5 hits indexes 5 to 7, the FCS.
  for (size_t k = 3; k < 6; ++k) {  // any FCS octet
    Bytes bad = Network(UI(1, 0, {1, 2}));
    bad[bad.size() - 6 + k] ^= 0x10;
    Deliver(bad);
  }
  EXPECT_TRUE(Of(LLM_UNITDATA_IND).empty());
  EXPECT_EQ(Pool25Free(), before);
}

TEST_F(Llm, TheOldTlliStaysUsableAndCipheringMovesToTheNewRecord) {
  Assign(kTlli);
  const u8 kc2[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // A marker value: it survives a new TLLI with the same key and is cleared when the key changes.
  v_llm_IOV_UI = 77;
  Assign(kTlli + 1, kKc);
  EXPECT_EQ(v_llm_IOV_UI, 77u);
  Assign(kTlli + 2, kc2);
  EXPECT_EQ(v_llm_IOV_UI, 0u);
  // Two records are kept, the previous TLLI in 0 and the newest in 1; the first of the three TLLIs
  // is gone.
  EXPECT_EQ(a_llm_TLLIContext[0].v_TLLI, kTlli + 1);
  EXPECT_EQ(a_llm_TLLIContext[1].v_TLLI, kTlli + 2);
  Deliver(Network(UI(1, 0, {1})), kTlli + 1);
  ASSERT_EQ(Of(LLM_UNITDATA_IND).size(), 1u);
  EXPECT_EQ(v_llm_TLLIIndex, 0);
  SendUI(PROCESS_GMM, kAttach);
  // Word 3 holds key octets 0 and 1, the first in the high half. 0x0102 is therefore the new key,
  // although the last frame received used the old TLLI.
  EXPECT_EQ(g_DspRequests.back().a_Kc[3], 0x0102);
  got.clear();
  Assign(0);
  EXPECT_EQ(Of(LLE_ASSIGN_REQ).size(), 4u);
  EXPECT_EQ(Of(LLE_ASSIGN_REQ)[0].body[0], LL_UNASSIGNMENT);
  EXPECT_EQ(a_llm_TLLIContext[0].v_TLLI, 0u);
  EXPECT_EQ(v_llm_CipherUIFrame, 0);
  // After the unassignment even the newest TLLI is refused.
  Deliver(Network(UI(1, 1, {1})), kTlli + 2);
  EXPECT_EQ(Of(LLM_UNITDATA_IND).size(), 0u);
}

// One network frame, written without its FCS, and the whole reaction expected to it. An empty
// answer or a status of -1 requires that nothing of that kind is sent.
struct UCase {
  const char* name;
  Bytes frame;
  Bytes answer;  // address and control of the frame sent, empty when none
  int status;    // LLM_STATUS_IND value, -1 when none
};

TEST_F(Llm, UFramesOfTheNetwork) {
  const std::vector<UCase> cases = {
      {"DISC with P 1", {0x41, 0xF4}, {0x41, 0xF1}, -1},
      {"DISC with P 0", {0x41, 0xE4}, {0x41, 0xE1}, -1},
      {"SABM", {0x41, 0xE7}, {0x41, 0xF1}, -1},
      {"DM", {0x01, 0xE1}, {}, -1},
      {"UA", {0x01, 0xE6}, {}, LL_UNSOLICITED_UA},
      {"FRMR", {0x01, 0xE8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}, LL_FRMR},
      {"undefined control", {0x41, 0xE3}, {0x41, 0xE8}, LL_FRMR},
      {"DISC too long", {0x41, 0xE4, 0}, {0x41, 0xE8}, LL_FRMR},
      {"RR: no acknowledged mode here", {0x41, 0x80, 0x00}, {}, -1},
      {"XID response never asked", {0x01, 0xEB, 0x16, 0x01, 0x2C}, {}, -1},
  };
  Assign(kTlli, kKc, LL_NO_ALGO);
  for (const UCase& c : cases) {
    // The cases share one assignment, so what the previous one produced must go before counting.
    got.clear();
    Deliver(Network(c.frame));
    const auto sent = Of(GRR_DATA_REQ);
    if (c.answer.empty()) {
      EXPECT_TRUE(sent.empty()) << c.name;
    } else {
      ASSERT_EQ(sent.size(), 1u) << c.name;
      EXPECT_EQ(Bytes(sent[0].frame.begin(), sent[0].frame.begin() + 2), c.answer) << c.name;
      EXPECT_TRUE(FcsOk(sent[0].frame, static_cast<u32>(sent[0].frame.size() - 3))) << c.name;
      EXPECT_EQ(sent[0].head[LLC_HEAD_OFFSET], 12) << c.name;
      EXPECT_EQ(Req(sent[0]).v_EstabCause, RLU_CAUSE_MM) << c.name;
    }
    const auto st = Of(LLM_STATUS_IND);
    if (c.status < 0) {
      EXPECT_TRUE(st.empty()) << c.name;
    } else {
      ASSERT_EQ(st.size(), 1u) << c.name;
      EXPECT_EQ(st[0].body[0], c.status) << c.name;
    }
  }
}

TEST_F(Llm, FrmrForAnUndefinedControlFieldCarriesW3AfterAGoodFcs) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  Bytes bad = Network({0x41, 0xE3});
  // Index 3 is in the FCS, behind two octets of frame. A damaged frame must not be rejected with
  // an FRMR, since its control field may be wrong itself.
  bad[3] ^= 1;
  Deliver(bad);
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
  Deliver(Network({0x41, 0xE3}));
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  const Bytes f = Of(GRR_DATA_REQ)[0].frame;
  // 2 octets of address and control, 10 of information and 3 of FCS. The information starts with
  // the refused control field, 0xE3.
  ASSERT_EQ(f.size(), 15u);
  EXPECT_EQ(Bytes(f.begin(), f.begin() + 12), (Bytes{0x41, 0xE8, 0xE3, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x04}));
}

TEST_F(Llm, XidCommandsAreAnswered) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  // N201-U 1520: answered 760, current at once.
  Deliver(Network({0x41, 0xFB, 0x16, 0x05, 0xF0}));
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  Bytes f = Of(GRR_DATA_REQ)[0].frame;
  // 0x16 is parameter type 5 with a length of 2. The value 0x05F0, 1520, comes back as 0x02F8,
  // 760.
  EXPECT_EQ(Bytes(f.begin(), f.end() - 3), (Bytes{0x41, 0xFB, 0x16, 0x02, 0xF8}));
  EXPECT_EQ(Ctx(1).a_L2ParameterCurrentValue[LLC_XID_N201_U], 760u);
  EXPECT_EQ(Ctx(1).v_XIDRspState, 1);
  // 300 above SAPI 7's 270: at once.
  Deliver(Network({0x47, 0xFB, 0x16, 0x01, 0x2C}));
  EXPECT_EQ(Ctx(7).a_L2ParameterCurrentValue[LLC_XID_N201_U], 300u);
  // 300 below 760: answered, and current once the answer has gone.
  got.clear();
  Deliver(Network({0x41, 0xFB, 0x16, 0x01, 0x2C}));
  EXPECT_EQ(Ctx(1).a_L2ParameterCurrentValue[LLC_XID_N201_U], 300u);
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  // IOV-UI alone: an answer without parameters.
  got.clear();
  Deliver(Network({0x41, 0xFB, 0x84, 0x10, 0, 0, 0, 9}));
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  // Address, control and FCS only, yet the IOV-UI was taken over.
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame.size(), 5u);
  EXPECT_EQ(v_llm_IOV_UI, 9u);
  // Reset not first: ignored.
  got.clear();
  // 0x11 0x04 is a one-octet parameter and 0x30 the Reset, which counts only in first place.
  Deliver(Network({0x41, 0xFB, 0x11, 0x04, 0x30}));
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());
}

TEST_F(Llm, XidResetResetsBothSapisAndTellsTheEntitiesAndSndcp) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  // Moves SAPI 7's V(UR) to 21; the next two lines give SAPI 1 a used V(U) and a pending XID
  // command. The Reset arrives on SAPI 7 and must clear SAPI 1 as well.
  Deliver(Network(UI(7, 20, {1})));
  SendUI(PROCESS_GMM, kAttach);
  Ctx(1).v_XIDCmdState = 3;
  got.clear();
  Deliver(Network({0x47, 0xFB, 0x30}));
  EXPECT_EQ(Of(LLE_RESET_REQ).size(), 4u);
  ASSERT_EQ(Of(LL_RESET_IND).size(), 1u);
  EXPECT_EQ(Of(LL_RESET_IND)[0].body[0], 7);
  EXPECT_EQ(rtk_IdentityProcess(Of(LL_RESET_IND)[0].to), PROCESS_SN);
  EXPECT_EQ(Ctx(7).v_VUR, 0);
  EXPECT_EQ(Ctx(1).v_VU, 0);
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  EXPECT_EQ(Of(GRR_DATA_REQ)[0].frame.size(), 5u);
}

// ---------------------------------------------------------------- entries

TEST_F(Llm, EntriesCheckBeforeRouting) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  const u32 before = Pool25Free();
  // Emptied so that the check below proves the refused frames never reached the DSP.
  g_DspRequests.clear();
  got.clear();
  Deliver({0x01, 0xC0, 0x00, 0});                 // 4 octets
  Deliver(Bytes(LLM_PDU_LENGTH_MAX + 1, 0x01));   // cut by RLC
  Deliver(Network({0x02, 0xC0, 0x00}));           // SAPI 2
  Deliver(Network(UI(1, 0, {1})), kTlli, false);  // SAPI 1 in unacknowledged RLC mode
  EXPECT_TRUE(g_DspRequests.empty());
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(HasGd(LLM_GD(1, 1, 1)));
  EXPECT_TRUE(HasGd(LLM_GD(1, 2, 1)));
  EXPECT_EQ(Pool25Free(), before);
  // Each of the four refused frames still restarted T3314.
  EXPECT_EQ(g_T3314Restarts, 4u);
  // SAPI 3 and 11 to their entities.
  u8* b = Deliver(Network(UI(3, 0, {1})));
  Deliver(Network(UI(11, 0, {1})), kTlli, false);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].op, GRR_DATA_IND);
  // SAPI 3 belongs to entity 0 and SAPI 11 to entity 3; the message follows the RLC mode the frame
  // came in.
  EXPECT_EQ(got[0].to, rtk_MakeIdentity(0, PROCESS_LL));
  EXPECT_EQ(got[1].op, GRR_UNITDATA_IND);
  EXPECT_EQ(got[1].to, rtk_MakeIdentity(3, PROCESS_LL));
  t_rld_GrrDataInd ind{};
  std::memcpy(reinterpret_cast<u8*>(&ind) + 8, got[0].body.data(), 16);
  EXPECT_EQ(ind.v_Tlli, kTlli);
  // The entity gets the very buffer that was delivered, by address and without a copy.
  EXPECT_EQ(ind.p_LlcFramePtr, rtk_PtrToU32(b));
  EXPECT_EQ(ind.v_PduOffset, LLM_PDU_OFFSET);
}

TEST_F(Llm, Completions) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  static u8 buf[40];
  // Builds a sent frame as RLC hands it back: the head says the frame starts at 12, and the
  // address and first control octet follow there. The one buffer is rewritten by each call.
  auto frame = [](u8 sapi, u8 c1) {
    std::memset(buf, 0, sizeof buf);
    buf[LLC_HEAD_OFFSET] = 12;
    buf[LLC_HEAD_PD] = 8;
    buf[LLC_HEAD_MT] = 1;
    buf[12] = sapi;
    buf[13] = c1;
    return buf;
  };
  // A UI frame on SAPI 1 returns false and goes to GMM's request timer with its message type; the
  // other kinds below return true and leave that timer alone.
  EXPECT_FALSE(llm01_03DataCnf(frame(1, 0xC0)));
  ASSERT_EQ(g_RequestTimers.size(), 1u);
  EXPECT_EQ(g_RequestTimers[0].mt, 1);
  EXPECT_EQ(g_RequestTimers[0].flushed, 0);
  EXPECT_EQ(g_T3314Restarts, 0u);
  EXPECT_TRUE(llm01_03DataCnf(frame(1, 0xE1)));
  EXPECT_TRUE(llm01_03DataCnf(frame(7, 0xC0)));
  EXPECT_TRUE(llm01_03DataCnf(frame(3, 0xC0)));
  EXPECT_TRUE(llm01_03DataCnf(frame(15, 0xC0)));
  EXPECT_EQ(g_T3314Restarts, 3u);
  // A flushed GMM frame reaches the request timer too, marked as flushed; the one on SAPI 7 adds
  // no entry.
  llm01_27FlushBufferCnf(frame(1, 0xC0));
  llm01_27FlushBufferCnf(frame(7, 0xC0));
  ASSERT_EQ(g_RequestTimers.size(), 2u);
  EXPECT_EQ(g_RequestTimers[1].flushed, 1);
}

// A completion while LLC's task waits for the DSP: LLC's frame and state
// come out as without it.
TEST_F(Llm, ACompletionWhileLlcWaitsForTheDsp) {
  Assign(kTlli, kKc, LL_NO_ALGO);
  // Keeps the DSP from finishing, so LLC's task stops in the middle of building its frame.
  g_HoldDsp = true;
  SendUI(PROCESS_GMM, kAttach);
  EXPECT_TRUE(Of(GRR_DATA_REQ).empty());  // LLC waits on semaphore 52
  static u8 buf[20];
  buf[LLC_HEAD_OFFSET] = 12;
  buf[LLC_HEAD_MT] = 0x03;
  buf[12] = 0x01;
  buf[13] = 0xC0;
  // Runs while the frame above is half done, with another message type, so any state shared
  // between the two would show in the checks at the end.
  EXPECT_FALSE(llm01_03DataCnf(buf));
  ASSERT_EQ(g_RequestTimers.size(), 1u);
  EXPECT_EQ(g_RequestTimers[0].mt, 0x03);
  g_HoldDsp = false;
  // Plays the DSP's completion; the waiting task then finishes its frame, and V(U) has advanced
  // once.
  RtkSemProduce(DSP_SEM_LLC_DONE);
  Run();
  ASSERT_EQ(Of(GRR_DATA_REQ).size(), 1u);
  const Bytes f = Of(GRR_DATA_REQ)[0].frame;
  EXPECT_EQ(Bytes(f.begin() + 3, f.end() - 3), kAttach);
  EXPECT_EQ(Ctx(1).v_VU, 1);
}

TEST_F(Llm, StatusesReachGmmAndUnexpectedMessagesAreReported) {
  Inject(GRR_STATUS_IND, {1}, PROCESS_RLU);
  ASSERT_EQ(Of(LLM_STATUS_IND).size(), 1u);
  EXPECT_EQ(Of(LLM_STATUS_IND)[0].body[0], 1);
  Inject(LLE_STATUS_IND, {LL_NO_RSP_TO_SABM}, PROCESS_LL);  // not assigned: unexpected
  // The code carries the number of the unexpected message in its low half.
  EXPECT_TRUE(HasGd(0xD4FF0000u | LLE_STATUS_IND));
  Assign(kTlli);
  Inject(LLE_STATUS_IND, {LL_NO_RSP_TO_SABM}, PROCESS_LL);
  ASSERT_EQ(Of(LLM_STATUS_IND).size(), 2u);
  EXPECT_EQ(Of(LLM_STATUS_IND)[1].body[0], LL_NO_RSP_TO_SABM);
  Inject(LLM_FLUSH_BUFFER_REQ, {}, PROCESS_GMM);
  EXPECT_EQ(Of(GRR_FLUSH_BUFFER_REQ).size(), 1u);
}

}  // namespace
