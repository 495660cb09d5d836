// The CM router on the kernel, in task 9, with MM, CC, SS, SMS and the
// supervisors replaced by one test process that records what reaches them:
// entity allocation and TIs, routing by PD and TI, the CC header check, and
// the refusals.
#include <gtest/gtest.h>

#include "cmr.h"
#include "din3gd.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"

namespace {

using l3proctest::Bytes;
using l3proctest::Cat;

struct Rec {
  t_OperationType op;
  u8 to, instance;
  Bytes body;
};
std::vector<Rec>* g_Got;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver),
                    Bytes(b, b + n)});
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

class CmRouter : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    g_Got = &got;
    for (u8 p : {PROCESS_MM, PROCESS_CC, PROCESS_SS, PROCESS_SMS, PROCESS_SPC, PROCESS_SPS, PROCESS_SPM})
      s_ProcessImplementationTable[p] = {&g_Desc, 0};
    rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
    cmr_InitTask();
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
    StartTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
  }
  void TearDown() override { g_Got = nullptr; }

  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MM) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_CMR));
    rtktest_RunFor(1'000'000);
  }
  std::vector<Rec> To(u8 process) const {
    std::vector<Rec> v;
    for (const Rec& r : got)
      if (r.to == process) v.push_back(r);
    return v;
  }
  // A speech call set-up from the call supervisor.
  void CallSetup() {
    Send(CAPI_CALL_SETUP_REQ, Cat({{5, 1, 1, 0x60}, Bytes(10, 0)}), PROCESS_SPC);
  }
  std::vector<Rec> got;
};

TEST_F(CmRouter, MobileOriginatedCallsTakeTheSmallestFreeTi) {
  CallSetup();
  CallSetup();
  CallSetup();
  EXPECT_EQ(Bytes(a_cm_process_trans_id, a_cm_process_trans_id + 3), (Bytes{0, 1, 2}));
  ASSERT_EQ(To(PROCESS_CC).size(), 3u);
  EXPECT_EQ(To(PROCESS_CC)[2].instance, 2);
  cmr06_04DeallocEntityNr(1);
  EXPECT_EQ(s_cm_inst_list.act, 2);
  CallSetup();
  EXPECT_EQ(a_cm_process_trans_id[1], 1);  // TIs 0 and 2 held: the new call gets 1
  for (int i = 0; i < 4; ++i) CallSetup();
  EXPECT_EQ(s_cm_inst_list.act, 7);
  got.clear();
  CallSetup();
  ASSERT_EQ(To(PROCESS_CC).size(), 0u);
  ASSERT_EQ(To(PROCESS_SPC).size(), 1u);
  EXPECT_EQ(To(PROCESS_SPC)[0].op, CAPI_CALL_SETUP_CNF);
  EXPECT_EQ(To(PROCESS_SPC)[0].body, (Bytes{0xFF, 0x41, 2}));
}

TEST_F(CmRouter, DataCallExcludesOthersWhenTheMaskAsks) {
  Send(CAPI_CALL_LISTEN_REQ, {0x38, 0xE1, 0x80}, PROCESS_SPC);
  // Bearer list: one element with ITC 2 (3.1 kHz audio, data).
  Send(CAPI_CALL_SETUP_REQ, Cat({{3, 1, 1, 0x62}, Bytes(10, 0)}), PROCESS_SPC);
  EXPECT_EQ(s_cm_inst_list.bearer_type[0], 1);
  CallSetup();
  ASSERT_EQ(To(PROCESS_SPC).size(), 1u);
  EXPECT_EQ(To(PROCESS_SPC)[0].body, (Bytes{0xFF, 0x41, 2}));
}

TEST_F(CmRouter, NetworkMessagesByPdAndTi) {
  CallSetup();  // TI 0
  // CONNECT from the network for TI 0 (flag 1 in the message).
  Send(MMCM_DATA_IND, {0x83, 0x07});
  ASSERT_EQ(To(PROCESS_CC).size(), 2u);
  EXPECT_EQ(To(PROCESS_CC)[1].op, MMCM_DATA_IND);
  EXPECT_EQ(To(PROCESS_CC)[1].instance, 0);
  // A SETUP on a TI in use is dropped.
  Send(MMCM_DATA_IND, {0x83, 0x05});
  EXPECT_EQ(To(PROCESS_CC).size(), 2u);
  // DISCONNECT on a TI without entity: RELEASE COMPLETE cause 81 and the
  // MM connection released.
  Send(MMCM_DATA_IND, {0xA3, 0x25, 0x02, 0xE0, 0x90});
  const std::vector<Rec> mm = To(PROCESS_MM);
  ASSERT_EQ(mm.size(), 2u);
  EXPECT_EQ(mm[0].op, MMCM_DATA_REQ);
  EXPECT_EQ(mm[0].body, (Bytes{0x23, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 81}));
  EXPECT_EQ(mm[1].op, MMCM_REL_REQ);
  EXPECT_EQ(mm[1].body[0], 0x23);
  // RELEASE COMPLETE on such a TI: only the release.
  got.clear();
  Send(MMCM_DATA_IND, {0xA3, 0x2A});
  ASSERT_EQ(To(PROCESS_MM).size(), 1u);
  EXPECT_EQ(To(PROCESS_MM)[0].op, MMCM_REL_REQ);
  // MM primitives by the TI nibble; an EST_CNF without entity is released.
  got.clear();
  Send(MMCM_EST_CNF, {0x03, 0xFF});
  Send(MMCM_EST_CNF, {0x53, 0xFF});
  ASSERT_EQ(To(PROCESS_CC).size(), 1u);
  ASSERT_EQ(To(PROCESS_MM).size(), 1u);
  EXPECT_EQ(To(PROCESS_MM)[0].op, MMCM_REL_REQ);
  EXPECT_EQ(To(PROCESS_MM)[0].body[0], 0x53);
  Send(MMCM_SYNC_IND, {0x03, 0x01, 0x02, 0x03});
  EXPECT_EQ(Bytes(s_cmr_Sync_Ind_Param, s_cmr_Sync_Ind_Param + 3), (Bytes{1, 2, 3}));
  Send(MMCM_CS_CONNECTION_REL_IND, {});
  EXPECT_EQ(s_cmr_Sync_Ind_Param[1], 255);
}

TEST_F(CmRouter, NetworkSetupAllocatesAnEntity) {
  struct Case {
    const char* what;
    Bytes l3;
    bool forwarded;
    t_OperationType mm;
  } cases[] = {
      {"SETUP on network TI 2", {0x23, 0x05, 0x04, 0x01, 0xA0}, true, 0},
      {"SETUP with a mobile TI", {0xA3, 0x05}, false, MMCM_REL_REQ},
      {"TI 7", {0x73, 0x05}, false, MMCM_REL_REQ},
      {"ALERTING opens nothing", {0x33, 0x01}, false, MMCM_DATA_REQ},
  };
  for (const Case& c : cases) {
    got.clear();
    Send(MMCM_EST_IND, c.l3);
    EXPECT_EQ(To(PROCESS_CC).size(), c.forwarded ? 1u : 0u) << c.what;
    if (c.mm != 0) {
      ASSERT_FALSE(To(PROCESS_MM).empty()) << c.what;
      EXPECT_EQ(To(PROCESS_MM)[0].op, c.mm) << c.what;
    }
  }
  EXPECT_EQ(a_cm_process_trans_id[0], 10);  // network TI 2 seen from the mobile
  // With seven calls the eighth network SETUP gets RELEASE COMPLETE 44.
  for (int i = 0; i < 6; ++i) CallSetup();
  got.clear();
  Send(MMCM_EST_IND, {0x43, 0x05});
  ASSERT_EQ(To(PROCESS_MM).size(), 2u);
  EXPECT_EQ(To(PROCESS_MM)[0].body, (Bytes{0xC3, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 44}));
  EXPECT_EQ(To(PROCESS_MM)[1].op, MMCM_REL_REQ);
}

TEST_F(CmRouter, RequestsForNoCall) {
  struct Case {
    t_OperationType req, answer;
    Bytes body;
  } cases[] = {
      {CAPI_CALL_HOLD_REQ, CAPI_CALL_HOLD_CNF, {4}},
      {CAPI_CALL_RETRIEVE_REQ, CAPI_CALL_RETRIEVE_CNF, {4}},
      {CAPI_CALL_DISCONNECT_REQ, CAPI_CALL_DISCONNECT_CNF, {4, 0, 16, 0, 0, 0}},
      {CAPI_CALL_DTMF_START_REQ, 0, {4, '1'}},
      {CAPI_CALL_DTMF_STOP_REQ, 0, {4}},
  };
  for (const Case& c : cases) {
    got.clear();
    Send(c.req, c.body, PROCESS_SPC);
    if (c.answer == 0) {
      EXPECT_TRUE(got.empty()) << c.req;
      continue;
    }
    ASSERT_EQ(got.size(), 1u) << c.req;
    EXPECT_EQ(got[0].op, c.answer);
    EXPECT_EQ(got[0].body, (Bytes{4, 0x41, 3}));
  }
  got.clear();
  Send(CAPI_CALL_INFO_REQ, {4, 0x20, 0, 2, 0xA1, 0x75}, PROCESS_SPC);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].op, CAPI_CALL_INFO_IND);
  EXPECT_EQ(got[0].body, (Bytes{4, 0x20, 0, 8, 0x41, 3, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CmRouter, SmsAndSsTransactions) {
  Send(CAPI_SMS_TRANSMIT_REQ, {0, 0}, PROCESS_SPM);
  EXPECT_EQ(v_cm_sms_send_ti, 0);
  ASSERT_EQ(To(PROCESS_SMS).size(), 1u);
  EXPECT_EQ(To(PROCESS_SMS)[0].instance, 0);
  Send(CAPI_SMS_TRANSMIT_REQ, {0, 0}, PROCESS_SPM);
  ASSERT_EQ(To(PROCESS_SPM).size(), 1u);
  EXPECT_EQ(To(PROCESS_SPM)[0].op, CAPI_SMS_TRANSMIT_CNF);
  EXPECT_EQ(To(PROCESS_SPM)[0].body, (Bytes{0, 0x41, 4, 0}));
  // The entity ends the transaction: the next ones alternate 1, 0.
  for (u8 want : {1, 0}) {
    v_cm_sms_send_old_ti = v_cm_sms_send_ti;
    v_cm_sms_send_ti = CM_TI_NONE;
    Send(CAPI_SMS_TRANSMIT_REQ, {0, 0}, PROCESS_SPM);
    EXPECT_EQ(v_cm_sms_send_ti, want);
  }
  // A CP-ACK for the sending TI goes to instance 0; MM's release by TI.
  got.clear();
  Send(MMCM_DATA_IND, {0x89, 0x04});
  ASSERT_EQ(To(PROCESS_SMS).size(), 1u);
  EXPECT_EQ(To(PROCESS_SMS)[0].instance, 0);
  Send(MMCM_DATA_IND, {0x89});  // too short: refused
  EXPECT_EQ(To(PROCESS_SMS).size(), 1u);
  // A network CP-DATA opens the receiving instance.
  got.clear();
  Send(MMCM_EST_IND, {0x39, 0x01, 0x05, 0x01, 0x02, 0x03, 0x04});
  EXPECT_EQ(v_cm_sms_rec_ti, 11);
  ASSERT_EQ(To(PROCESS_SMS).size(), 1u);
  EXPECT_EQ(To(PROCESS_SMS)[0].instance, 1);
  // SS: one mobile-originated transaction at a time.
  got.clear();
  Send(CAPI_SS_FACILITY_REQ, {0xA1, 14}, PROCESS_SPS);
  Send(CAPI_SS_FACILITY_REQ, {0xA1, 14}, PROCESS_SPS);
  ASSERT_EQ(To(PROCESS_SS).size(), 1u);
  ASSERT_EQ(To(PROCESS_SPS).size(), 1u);
  EXPECT_EQ(To(PROCESS_SPS)[0].op, CAPI_SS_FACILITY_CNF);
  EXPECT_EQ(To(PROCESS_SPS)[0].body, Cat({{0x41, 5}, Bytes(13, 0)}));
  // A network FACILITY cannot open an SS transaction.
  got.clear();
  Send(MMCM_EST_IND, {0x0B, 0x3A, 0x03, 0xA1, 0x01, 0x00});
  ASSERT_EQ(To(PROCESS_MM).size(), 2u);
  EXPECT_EQ(To(PROCESS_MM)[0].body, (Bytes{0x8B, 0x2A, 0x08, 0x02, 0xE0, 0x80 | 81}));
  EXPECT_EQ(To(PROCESS_MM)[1].body, (Bytes{0x8B, 5}));
  // A network USSD REGISTER opens instance 1 only without SS transaction.
  const Bytes ussd = {0x0B, 0x3B, 0x1C, 0x14, 0xA1, 0x12, 0x02, 0x01, 0x03, 0x02, 0x01, 60, 0x30, 0x0A,
                      0x04, 0x01, 0x0F, 0x04, 0x05, 0xAA, 0x51, 0x4C, 0x36, 0x02};
  got.clear();
  Send(MMCM_EST_IND, ussd);
  EXPECT_TRUE(To(PROCESS_SS).empty());
  v_cm_ss_send_ti = CM_TI_NONE;
  Send(MMCM_EST_IND, ussd);
  ASSERT_EQ(To(PROCESS_SS).size(), 1u);
  EXPECT_EQ(To(PROCESS_SS)[0].instance, 1);
  EXPECT_EQ(v_cm_ss_rec_ti, 8);
}

TEST_F(CmRouter, UnlistedOperationsAreReported) {
  Send(0x1234, {1, 2});
  EXPECT_TRUE(l3proctest::HasGd(0x080A0C34));
  EXPECT_TRUE(got.empty());
}

}  // namespace
