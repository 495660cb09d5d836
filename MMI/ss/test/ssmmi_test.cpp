// Supplementary services module: its requests, replies, indications,
// conditions and actions on the supervisor fixture, the result pages it
// builds, and its scripts run by the framework's interpreter from a typed
// string to the result on screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "caltest.h"
#include "lk4ind.h"
#include "lk8nav.h"
#include "lk8report.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lkflow.h"
#include "net.h"
#include "phonebook.h"
#include "sms.h"
#include "spvssi.h"
#include "sspick.h"
#include "ssint.h"

using namespace caltest;

extern const t_mcc mcc_call_mo_setup[], mcc_ss_cf_always_status_check[], mcc_ss_cw_status[], mcc_ns_caller_id[];

extern const t_mcc mcc_ss_unstructured_rsp_wait[];
extern const t_mcc mcc_ss_cf_busy_status_check[], mcc_ss_cf_no_reply_status_check[],
    mcc_ss_cf_unreachable_status_check[], mcc_ss_bar_all_outgoing_status_check[],
    mcc_ss_bar_international_status_check[], mcc_ss_bar_international_except_home_status_check[],
    mcc_ss_bar_all_incoming_status_check[], mcc_ss_bar_incoming_while_abroad_status_check[],
    mcc_ss_cf_always_voice_calls_already_active[], mcc_ss_cf_always_voice_calls_activate[],
    mcc_ss_cf_busy_voice_calls_already_inactive[], mcc_ss_cf_busy_voice_calls_inactivate[],
    mcc_ss_cf_no_reply_voice_calls_already_active[], mcc_ss_cf_no_reply_voice_calls_activate[],
    mcc_ss_cf_unreachable_voice_calls_already_inactive[], mcc_ss_cf_unreachable_voice_calls_inactivate[],
    mcc_ss_baoc_voice_calls_already_inactive[], mcc_ss_baoc_voice_calls_activate[],
    mcc_ss_baoi_voice_calls_already_active[], mcc_ss_baoi_voice_calls_inactivate[],
    mcc_ss_baoic_except_home_voice_calls_already_inactive[], mcc_ss_baoic_except_home_voice_calls_activate[],
    mcc_ss_baic_voice_calls_already_active[], mcc_ss_baic_voice_calls_inactivate[],
    mcc_ss_baic_roaming_voice_calls_already_inactive[], mcc_ss_baic_roaming_voice_calls_activate[],
    mcc_ss_cw_voice_calls_already_active[], mcc_ss_cw_voice_calls_inactivate[],
    mcc_ss_cw_line2_already_inactive[], mcc_ss_cw_line2_activate[], mcc_ss_cf_unavailable_voice_calls_activate[],
    mcc_ss_cf_unavailable_voice_calls_time_set[], mcc_ss_start_line4[];

namespace {

enum : u8 { KIND_CNF = 1, KIND_ERR = 2 };

class Ss : public CallTest {
 protected:
  void SetUp() override {
    CallTest::SetUp();
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    ss0_0init();
    gv_ActiveLine = 0;
    gv_UssdPlaceOfMessage = gv_UssdStrLength = 0;
    gv_What_SSrequest = 0;
    for (u16 b : {SS_BLOCK_LINE, SS_BLOCK_CALLERID, SS_BLOCK_CF, SS_BLOCK_CF_FLAGS}) {
      u8* p = hfd2_30ReadBlockNameInRamImage(b);
      ASSERT_NE(p, nullptr) << std::hex << b;
      std::memset(p, 0, 4);
    }
    a_cf_voice_num[0] = a_cf_data_num[0] = a_cf_fax_num[0] = 0;
    CfPbPhoneNum[0] = 0;
  }
  void TearDown() override {
    ss0_0init();
    CallTest::TearDown();
  }
  static const t_mcc* Code(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) {
    static t_mcc m;
    m = {MCC_TASK, SG_SS, vp_Code, a3, a4, nullptr, 0};
    return &m;
  }
  // A reply or indication of the supervisor to the module's entry.
  template <typename T>
  static void Rp(u16 vp_Code, u8 vp_Kind, u16 vp_Op, const T& rp_Body) {
    t_MsgHeader* m = FromSpc(vp_Op, rp_Body);
    ss0_2rp(rtk_PtrToU32(m), vp_Kind, Code(vp_Code));
    RtkReleaseMemory(m);
  }
  template <typename T>
  static void IpOf(u16 vp_Code, u16 vp_Op, const T& rp_Body) {
    t_MsgHeader* m = FromSpc(vp_Op, rp_Body);
    ss0_3ip(rtk_PtrToU32(m), Code(vp_Code));
    RtkReleaseMemory(m);
  }
  static bool Cond(u16 vp_Code, u16 a3 = 0) { return ss0_4if(0, Code(vp_Code, a3)); }
  static void Act(u16 vp_Code, u16 a3 = 0, u16 a4 = 0) { ss0_5task(Code(vp_Code, a3, a4)); }
  static void Req(u16 vp_Code, u16 a3 = 0) { ss0_1bs(Code(vp_Code, a3)); }

  // Script flows.
  static void Start(const t_mcc* pp_Script, const char* pp_String = nullptr) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, pp_String);
  }
  template <typename T>
  static void Answer(u16 vp_Op, const T& rp_Body) {
    Dispatch(FromSpc(vp_Op, rp_Body));
  }
  static bool Ended() { return gs_look.s_me.v_State == MCC_ZERO_S; }
  size_t ToSps(u16 vp_Op) const { return Count(PROCESS_SPS, vp_Op); }
  template <typename T>
  T SentToSps(u16 vp_Op) const {
    T v{};
    const spvtest::Received* r = Last(PROCESS_SPS, vp_Op);
    if (r != nullptr) std::memcpy(static_cast<void*>(&v), r->bytes.data(), std::min(r->bytes.size(), sizeof v));
    return v;
  }
  // The result page: edit-buffer lines 1-3 and the title.
  static std::string PageText() { return Entry(1) + "|" + Entry(2) + "|" + Entry(3) + "|" + Entry(4); }

  static u32 Word(u16 vp_Block) { return upv0_BlockWord(vp_Block, 0); }
  static void SetWord(u16 vp_Block, u32 v) { rtk_PutBe32(hfd2_30ReadBlockNameInRamImage(vp_Block), v); }
};

t_upv_AppiSsRestriction Analysed(u8 vp_Op, u8 vp_SsCode = 0, u8 vp_Bs = 0xFF) {
  t_upv_AppiSsRestriction r{};
  r.v_OperationType = vp_Op;
  r.u_AppiCommands.s_Activation.v_RestrictionCmd = 3;
  r.u_AppiCommands.s_Activation.v_SsCode = vp_SsCode;
  r.u_AppiCommands.s_Activation.v_BasicServiceCode = vp_Bs;
  return r;
}
t_upv_AppiSsRestriction Ussd(const char* pp_Text) {
  t_upv_AppiSsRestriction r{};
  r.v_OperationType = SPS_OP_USSD;
  std::strcpy(r.u_AppiCommands.s_Ussd.s_UssdString.a_UssdString, pp_Text);
  return r;
}
struct F {
  u8 bs, status, time;
  const char* number;
};
t_sps_AppiSsCnf Result(u8 vp_Code, std::initializer_list<F> vp_Features, u8 vp_Clir = 0xFF) {
  t_sps_AppiSsCnf c{};
  c.v_SsCode = vp_Code;
  c.v_ClirOption = vp_Clir;
  for (const F& f : vp_Features) {
    t_sps_FeatureStruct& s = c.a_Feature_Ss[c.v_NumberOfSSFeatures++];
    s.v_BasicServiceCode = f.bs;
    s.v_SsStatus = f.status;
    s.v_NoReplyCondTime = f.time;
    std::strcpy(s.s_LimitedPhoneNumber.a_PhoneNumber, f.number);
  }
  return c;
}
t_sps_SsCommandErr Error(u8 vp_Select, u8 vp_Cause) {
  t_sps_SsCommandErr e{};
  e.v_CauseSelect = vp_Select;
  e.v_Cause = vp_Cause;
  return e;
}
t_sps_AppiUssd UssdText(const char* pp_Text) {
  t_sps_AppiUssd u{};
  std::strcpy(u.s_UssdString.a_UssdString, pp_Text);
  return u;
}

// ---------------------------------------------------------------- forwarding status and indicator

TEST_F(Ss, ForwardingStatusFollowsEachResult) {
  const struct {
    u8 code, status, before, after;
  } cases[] = {
      {0x20, 1, 0, 15},  {0x20, 0, 15, 0}, {0x21, 1, 1, 9},  {0x21, 0, 9, 1},  {0x28, 1, 8, 7},
      {0x28, 2, 15, 7},  {0x28, 0, 15, 8}, {0x29, 1, 8, 9},  {0x2A, 1, 0, 2},  {0x2B, 0, 15, 11},
      {0x41, 1, 15, 0},  {0x92, 0, 9, 0},  {0x21, 3, 9, 0},
  };
  for (const auto& c : cases) {
    SetWord(SS_BLOCK_CF, u32{c.before} << 25);
    gv_CFStatus = c.before;
    gv_RequestedBySgSS = true;
    Rp(BSRP_SS_ACTIVATION, KIND_CNF, 0x2B11, Result(c.code, {{11, c.status, 0, ""}}));
    EXPECT_EQ(gv_CFStatus, c.after) << std::hex << int{c.code} << " " << int{c.status};
    EXPECT_EQ(Word(SS_BLOCK_CF) >> 25 & 0xF, c.after) << "stored";
    EXPECT_FALSE(gv_RequestedBySgSS);
  }
  // The network's own feature report updates the same way.
  IpOf(IP_SS_FEATURE_IND, APPI_SS_FEATURE_SS_IND, Result(0x21, {{11, 1, 0, ""}}));
  EXPECT_EQ(gv_CFStatus, 8);
}

TEST_F(Ss, DivertIndicatorFromTheCardFlagsTheLineAndTheStatus) {
  const struct {
    u8 flags, line, cf, icon;
  } cases[] = {
      {0x0A, 0, 0, 1}, {0x5A, 1, 0, 2}, {0xA5, 0, 0, 3}, {0xAA, 0, 0, 1},
      {0xAA, 2, 0, 4}, {0x00, 0, 0, 0}, {0x00, 0, 8, 1}, {0x33, 0, 7, 0},
  };
  for (const auto& c : cases) {
    SetWord(SS_BLOCK_CF_FLAGS, u32{c.flags} << 24);
    SetWord(SS_BLOCK_LINE, u32{c.line} << 10);
    SetWord(SS_BLOCK_CF, u32{c.cf} << 25);
    Act(TASK_SS_CFU_ICON_UPDATE);
    EXPECT_EQ(gv_DivertIconFlag, c.icon) << std::hex << int{c.flags} << " line " << int{c.line};
    EXPECT_EQ(Cond(IF_CHECK_DIVERT_ICON_FLAG), c.icon != 0);
  }
}

// ---------------------------------------------------------------- requests

TEST_F(Ss, TypedStringIsCheckedWithAtMost161Characters) {
  const std::string s(200, '*');
  SetEntry1(s.c_str());
  EXPECT_TRUE(Cond(IF_SS_GSM_STR_LONG));
  EXPECT_FALSE(Cond(IF_SS_NO_NUMBER));
  Req(BSRP_SS_CHECK_GSM_STRING);
  ASSERT_EQ(ToSps(APPI_SS_CHECK_GSM_STRING_REQ), 1u);
  const spvtest::Received* r = Last(PROCESS_SPS, APPI_SS_CHECK_GSM_STRING_REQ);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(r->bytes.data() + 12)), 161u);
  SetEntry1(std::string(162, '1').c_str());
  EXPECT_FALSE(Cond(IF_SS_GSM_STR_LONG));
  SetEntry1("");
  EXPECT_TRUE(Cond(IF_SS_NO_NUMBER));
}

TEST_F(Ss, StringRequestsTakeTheAnalysedFields) {
  t_upv_AppiSsRestriction a = Analysed(SPS_OP_ACTIVATE, 0x92, 11);
  std::memcpy(a.u_AppiCommands.s_Activation.a_Password, "1234", 5);
  Rp(BSRP_SS_CHECK_GSM_STRING, KIND_CNF, APPI_SS_CHECK_GSM_STRING_CNF, a);
  EXPECT_TRUE(Cond(IF_SS_IS_GSM_STRING, SPS_OP_ACTIVATE));
  EXPECT_EQ(gv_What_SSrequest, SPS_OP_ACTIVATE);
  EXPECT_FALSE(Cond(IF_SS_IS_GSM_STRING, SPS_OP_DEACTIVATE));
  EXPECT_EQ(gv_What_SSrequest, 0);
  Req(BSRP_SS_ACTIVATION, SS_SRC_STRING);
  const auto m = SentToSps<t_upv_AppiActivationReq>(APPI_SS_ACTIVATION_REQ);
  EXPECT_EQ(m.v_RestrictionCmd, 3);
  EXPECT_EQ(m.v_SsCode, 0x92);
  EXPECT_EQ(m.v_BasicServiceCode, 11);
  EXPECT_STREQ(m.a_Password, "1234");
  EXPECT_EQ(gv_requested_BasicServiceCode, 11);
  EXPECT_TRUE(gv_RequestedBySgSS);
  EXPECT_FALSE(gv_SSReqThruMenu);
}

// Menu registrations: the no-reply time only for the no-reply codes, the
// number whole or not at all; line 2 uses auxiliary telephony.
TEST_F(Ss, MenuRegistrationCarriesTheTypedNumber) {
  gv_ActiveLine = 2;
  Act(TASK_SS_SET_MENU_INDICATOR, 0x2A, 11);
  EXPECT_EQ(gv_SSBasicServiceCode, 89);
  Act(TASK_SET_NO_REPLY_TIME_5 + 3);
  SetEntry1("0123456789");
  Req(BSRP_SS_REGISTRATION, SS_SRC_MENU);
  auto m = SentToSps<t_upv_AppiRegistrationReq>(APPI_SS_REGISTRATION_REQ);
  EXPECT_EQ(m.v_SsCode, 0x2A);
  EXPECT_EQ(m.v_BasicServiceCode, 89);
  EXPECT_EQ(m.v_NoReplyTimer, 20);
  EXPECT_STREQ(m.s_PhoneNumber.a_PhoneNumber, "0123456789");
  EXPECT_STREQ(divert_phnum, "0123456789");
  EXPECT_EQ(no_reply_time, 0);
  EXPECT_TRUE(gv_SSReqThruMenu);

  gv_ActiveLine = 0;
  Act(TASK_SS_SET_MENU_INDICATOR, 0x21, 11);
  EXPECT_EQ(gv_SSBasicServiceCode, 11);
  Req(BSRP_SS_REGISTRATION, SS_SRC_MENU);
  EXPECT_EQ(SentToSps<t_upv_AppiRegistrationReq>(APPI_SS_REGISTRATION_REQ).v_NoReplyTimer, 0xFF);
  // 22 digits do not fit with the terminator: nothing is sent.
  SetEntry1(std::string(22, '5').c_str());
  Req(BSRP_SS_REGISTRATION, SS_SRC_MENU);
  EXPECT_EQ(ToSps(APPI_SS_REGISTRATION_REQ), 2u);
  EXPECT_STREQ(divert_phnum, "0123456789");
  SetEntry1(std::string(21, '5').c_str());
  Req(BSRP_SS_REGISTRATION, SS_SRC_MENU);
  EXPECT_EQ(ToSps(APPI_SS_REGISTRATION_REQ), 3u);
}

TEST_F(Ss, UssdAnswersAndRejections) {
  SetEntry1("1");
  Req(BSRP_SS_UNSTRUCTURED_RSP);
  EXPECT_STREQ(SentToSps<t_sps_AppiUssd>(APPI_SS_UNSTRUCTURED_RSP).s_UssdString.a_UssdString, "1");
  Req(BSRP_SS_UNSTRUCTURED_RJT);
  const auto j = SentToSps<t_sps_AppiCauseRjt>(APPI_SS_UNSTRUCTURED_RJT);
  EXPECT_EQ(j.v_CauseSelect, 0xA3);
  EXPECT_EQ(j.v_Cause, 0x48);
  Req(BSRP_SS_UNSTRUCTURED_NOTIFY_RSP);
  Req(BSRP_SS_CLEAR);
  Req(BSRP_SS_SERVICES);
  EXPECT_EQ(ToSps(APPI_SS_UNSTRUCTURED_NOTIFY_RSP), 1u);
  EXPECT_EQ(ToSps(APPI_SS_CLEAR_REQ), 1u);
  // Codes past the table do nothing.
  const size_t n = got.size();
  Req(14);
  Act(36);
  EXPECT_FALSE(Cond(31, 0));
  IpOf(5, APPI_SS_UNSTRUCTURED_IND, UssdText("x"));
  EXPECT_EQ(got.size(), n);
}

// ---------------------------------------------------------------- errors and the SIM's changes

TEST_F(Ss, ErrorsShowTheirTextOrTheCardsAlpha) {
  gv_RequestedBySgSS = true;
  Rp(BSRP_SS_ACTIVATION, KIND_ERR, 0x2B12, Error(0x10, 0x99));
  EXPECT_EQ(Entry(1), lk2_13ErrorText(0x2B12, 0x10, 0x99, SG_SS));
  EXPECT_FALSE(gv_RequestedBySgSS);
  EXPECT_FALSE(gv_SsStkModified);

  t_sps_SsCommandErr e = Error(0x10, 0x99);
  e.s_AlphaId.v_Presence = 1;
  std::strcpy(e.s_AlphaId.a_AlphaId, "Barred by card   ");
  Rp(BSRP_SS_ERASURE, KIND_ERR, 0x2B0A, e);
  EXPECT_EQ(Entry(1), "Barred by card");
}

// After the card changes a request, the changed request is sent with
// command 4, and only that one: a re-send never takes an older failure's.
TEST_F(Ss, CardModifiedRequestsAreResentOnce) {
  Rp(BSRP_SS_CHECK_GSM_STRING, KIND_CNF, APPI_SS_CHECK_GSM_STRING_CNF, Analysed(SPS_OP_ACTIVATE, 0x41, 11));
  for (u8 code : {0x92, 0x9A}) {
    Req(BSRP_SS_ACTIVATION, SS_SRC_STRING);
    t_sps_SsCommandErr e = Error(0x47, 12);
    e.u_RestrictionData.s_Ss = Analysed(SPS_OP_DEACTIVATE, code, 20);
    Rp(BSRP_SS_ACTIVATION, KIND_ERR, 0x2B12, e);
    EXPECT_TRUE(Cond(IF_SS_STK_MODIFIED, 1));
    EXPECT_TRUE(Cond(IF_SS_MODIFIED_STRING, SPS_OP_DEACTIVATE));
    Req(BSRP_SS_DEACTIVATION, SS_SRC_MENU);
    const auto m = SentToSps<t_upv_AppiActivationReq>(APPI_SS_DEACTIVATION_REQ);
    EXPECT_EQ(m.v_RestrictionCmd, 4);
    EXPECT_EQ(m.v_SsCode, code);
    EXPECT_EQ(m.v_BasicServiceCode, 20);
    Rp(BSRP_SS_ACTIVATION, KIND_CNF, 0x2B11, Result(code, {{20, 1, 0, ""}}));
    Act(TASK_SS_STK_STATUS_MODIFY);
  }
  // Completed: the flag set again by hand finds no changed request, and
  // the typed one goes out as typed.
  gv_SsStkModified = true;
  EXPECT_FALSE(Cond(IF_SS_MODIFIED_STRING, SPS_OP_DEACTIVATE));
  Req(BSRP_SS_DEACTIVATION, SS_SRC_STRING);
  const auto m = SentToSps<t_upv_AppiActivationReq>(APPI_SS_DEACTIVATION_REQ);
  EXPECT_EQ(m.v_RestrictionCmd, 3);
  EXPECT_EQ(m.v_SsCode, 0x41);
}

// ---------------------------------------------------------------- result pages

TEST_F(Ss, OperationResultsFillTheEditBuffer) {
  const struct {
    const char* what;
    u8 op, requested, code;
    bool password;
    F feature;
    const char* page;
  } cases[] = {
      {"barring activated", SPS_OP_ACTIVATE, 11, 0x92, false, {11, 1, 0, ""},
       "All Outgoing|Voice calls|Active|Call barring"},
      {"forwarding registered", SPS_OP_REGISTER, 11, 0x21, false, {11, 1, 0, "1002"},
       "Divert always|Voice calls|1002|Call diverting"},
      {"forwarding erased", SPS_OP_ERASE, 0, 0x2A, false, {11, 0, 0, "1002"}, "No Reply|All calls|Deactivate|Call diverting"},
      {"waiting for fax", SPS_OP_ACTIVATE, 12, 0x41, false, {13, 1, 0, ""}, "Unknown Code|Request Failed||Call Waiting"},
      {"waiting for all", SPS_OP_ACTIVATE, 10, 0x41, false, {19, 1, 0, ""}, "<none>|Voice|Active|Call Waiting"},
      {"password", 0, 0, 0x90, true, {0xFF, 0, 0, ""}, "Call barring|All calls||Call barring"},
  };
  for (const auto& c : cases) {
    gv_What_SSrequest = c.op;
    gv_requested_BasicServiceCode = c.requested;
    gv_NumberOfSSFeatures = 1;
    const t_sps_AppiSsCnf r = Result(c.code, {c.feature});
    ss1_29BuildDisplayString(c.code, r.a_Feature_Ss, c.password);
    EXPECT_EQ(PageText(), c.page) << c.what;
    EXPECT_EQ(gv_What_SSrequest, 0) << c.what;
  }
  // A status with several services lists them all.
  gv_NumberOfSSFeatures = 2;
  const t_sps_AppiSsCnf r = Result(0x92, {{11, 1, 0, ""}, {20, 1, 0, ""}});
  ss1_29BuildDisplayString(0x92, r.a_Feature_Ss, false);
  EXPECT_EQ(Entry(2), "Voice calls, Data calls");
}

// Interrogations give up to four pages of the active services (fax never),
// the number with its no-reply time.
TEST_F(Ss, InterrogationPages) {
  gv_RequestedBySgSS = true;
  gv_What_SSrequest = SPS_OP_INTERROGATE;
  Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21,
     Result(0x2A, {{11, 1, 20, "1002"}, {13, 1, 0, "555"}, {20, 1, 0xFF, ""}, {24, 1, 0xFF, "77"}}));
  EXPECT_EQ(gv_NumOfDsp_PopUp, 3);
  EXPECT_EQ(Title, 1747);
  EXPECT_STREQ(temp_num_for_interr[0], "1002 (20 sec.)");
  EXPECT_STREQ(temp_num_for_interr[1], "");
  EXPECT_EQ(ThirdLine[1], 1848);
  EXPECT_STREQ(temp_num_for_interr[2], "77");
  EXPECT_TRUE(gv_PhoneNumDisp);
  Act(TASK_NUM_SCREEN_IND, 1);
  for (u16 t = TASK_FILL_EDIT_BUFFER01, f = 0x12; t <= TASK_FILL_EDIT_BUFFER04; ++t, f = static_cast<u16>((f & ~2) << 1 | 2))
    Act(t, 0, f);
  EXPECT_EQ(PageText(), "No Reply|Voice calls|1002 (20 sec.)|Call diverting");
  Act(TASK_NUM_SCREEN_IND, 2);
  for (u16 t = TASK_FILL_EDIT_BUFFER01, f = 0x12; t <= TASK_FILL_EDIT_BUFFER04; ++t, f = static_cast<u16>((f & ~2) << 1 | 2))
    Act(t, 0, f);
  EXPECT_EQ(PageText(), "No Reply|Data calls|Active|Call diverting");

  gv_RequestedBySgSS = true;
  gv_What_SSrequest = SPS_OP_INTERROGATE;
  Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21,
     Result(0x92, {{11, 1, 0, ""}, {20, 1, 0, ""}, {21, 2, 0, ""}, {22, 1, 0, ""}, {24, 1, 0, ""}}));
  EXPECT_EQ(gv_NumOfDsp_PopUp, 4);

  // Nothing active: one page, "Deactivate".
  gv_RequestedBySgSS = true;
  gv_What_SSrequest = SPS_OP_INTERROGATE;
  Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21, Result(0x41, {{11, 0, 0, ""}}));
  EXPECT_EQ(gv_NumOfDsp_PopUp, 1);
  EXPECT_EQ(ThirdLine[0], 1849);
  EXPECT_EQ(SecondLine[0], 1870);
}

TEST_F(Ss, CallerIdentityResults) {
  const struct {
    u8 option, status;
    u16 first;
    u32 subscription;
  } cases[] = {{2, 1, 1874, 1}, {1, 1, 1875, 1}, {1, 0, 1874, 0}, {0, 1, 1875, 0}};
  for (const auto& c : cases) {
    gv_RequestedBySgSS = true;
    Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21, Result(0x12, {{0xFF, c.status, 0, ""}}, c.option));
    EXPECT_EQ(FirstLine[0], c.first) << int{c.option} << " " << int{c.status};
    EXPECT_EQ(Title, 1843);
    EXPECT_EQ(gv_SSClirSubscription, c.subscription);
    EXPECT_EQ(Word(SS_BLOCK_CF) >> 1 & 1, c.subscription);
    EXPECT_TRUE(Cond(IF_SS_CLIR_SUBSCRIPTION, static_cast<u16>(c.subscription)));
  }
  gv_RequestedBySgSS = true;
  Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21, Result(0x11, {{0xFF, 1, 0, ""}}));
  EXPECT_EQ(FirstLine[0], 1877);
  EXPECT_EQ(Title, 1842);
}

// Menu interrogations keep the numbers by class; on line 2 only auxiliary
// telephony counts as voice.
TEST_F(Ss, MenuInterrogationClassifiesByService) {
  for (u8 line : {0, 2}) {
    gv_ActiveLine = line;
    gv_RequestedBySgSS = gv_SSReqThruMenu = true;
    Rp(BSRP_SS_INTERROGATION, KIND_CNF, 0x2B21,
       Result(0x21, {{11, 1, 0, "111"}, {89, 1, 15, "222"}, {13, 1, 0, "333"}, {24, 2, 0, "444"}}));
    EXPECT_STREQ(a_cf_voice_num, line == 2 ? "222" : "111");
    EXPECT_EQ(a_cf_voice_noreplytime, line == 2 ? 15 : 0);
    EXPECT_STREQ(a_cf_fax_num, "333");
    EXPECT_STREQ(a_cf_data_num, "") << "data counts only with status 1";
    EXPECT_EQ(v_status_result, 0x11);
    EXPECT_TRUE(Cond(IF_CHECK_VOICE_CALLS_STATUS, 0));
    EXPECT_FALSE(Cond(IF_CHECK_DATA_CALLS_STATUS, 0));
  }
  // The pre-fill: the number with its time, the phonebook's pick first.
  Act(TASK_WRITE_CF_NUM_INTO_EBUF, 11, 1);
  EXPECT_EQ(Entry(1), "222 (15 sec.)");
  a_cf_voice_noreplytime = SS_NO_TIME;  // no time given: no suffix
  Act(TASK_WRITE_CF_NUM_INTO_EBUF, 11, 1);
  EXPECT_EQ(Entry(1), "222");
  a_cf_voice_noreplytime = 15;
  std::strcpy(CfPbPhoneNum, "999");
  Act(TASK_WRITE_CF_NUM_INTO_EBUF, 11, 1);
  EXPECT_EQ(Entry(1), "999");
  CfPbPhoneNum[0] = 0;
  Act(TASK_WRITE_CF_NUM_INTO_EBUF, 20, 1);
  EXPECT_EQ(Entry(1), "<none>") << "no data number: an empty entry";
}

// ---------------------------------------------------------------- USSD text

TEST_F(Ss, UssdTextsAreBoundedAndUcs2Converted) {
  gv_RequestedBySgSS = true;
  Rp(BSRP_SS_USS_REQUEST, KIND_CNF, 0x2B31, UssdText("Your extension is 1001"));
  EXPECT_EQ(Entry(1), "Your extension is 1001");

  // UCS2 in the card's 0x80 form: "ENhello" with a two-character prefix.
  t_sps_AppiUssd u{};
  u.s_UssdString.v_Alphabet = 2;
  const char* t = "ENhello";
  u.s_UssdString.a_UssdString[0] = static_cast<char>(0x80);
  u.s_UssdString.a_UssdString[1] = 7;
  for (int i = 0; i < 7; ++i) u.s_UssdString.a_UssdString[2 + 2 * i + 1] = t[i];
  IpOf(IP_SS_UNSTRUCTURED, APPI_SS_UNSTRUCTURED_IND, u);
  EXPECT_EQ(Entry(1), "ENhello");
  gv_UssdPlaceOfMessage = 3;
  IpOf(IP_SS_UNSTRUCTURED, APPI_SS_UNSTRUCTURED_IND, u);
  EXPECT_EQ(Entry(1), "hello");
  // A place past the length, or a length past the buffer, stays inside it.
  gv_UssdPlaceOfMessage = 200;
  IpOf(IP_SS_UNSTRUCTURED, APPI_SS_UNSTRUCTURED_IND, u);
  EXPECT_EQ(Entry(1), "");
  gv_UssdPlaceOfMessage = 1;
  gv_UssdStrLength = 255;
  IpOf(IP_SS_UNSTRUCTURED_NOTIFY, APPI_SS_UNSTRUCTURED_NOTIFY_IND, u);
  EXPECT_EQ(Entry(1).rfind("ENhello", 0), 0u);

  // A text filling the field without its terminator is cut inside it.
  t_sps_AppiUssd full{};
  std::memset(full.s_UssdString.a_UssdString, 'A', sizeof full.s_UssdString.a_UssdString);
  IpOf(IP_SS_UNSTRUCTURED_NOTIFY_SAVE, APPI_SS_UNSTRUCTURED_NOTIFY_IND, full);
  EXPECT_EQ(std::strlen(UssdNotify), LK_USSD_NOTIFY_BYTES - 1u);
  // A short message is refused whole.
  t_MsgHeader* m = FromSpc(APPI_SS_UNSTRUCTURED_IND, UssdText("cut"), 20);
  SetEntry1("kept");
  ss0_3ip(rtk_PtrToU32(m), Code(IP_SS_UNSTRUCTURED));
  RtkReleaseMemory(m);
  EXPECT_EQ(Entry(1), "kept");
}

// ---------------------------------------------------------------- scripts

// "*#21#" dialled: analysed, interrogated, three pages in turn, then idle.
TEST_F(Ss, TypedInterrogationShowsItsPages) {
  Start(mcc_call_mo_setup, "*#21#");
  ASSERT_EQ(ToSps(APPI_SS_CHECK_GSM_STRING_REQ), 1u);
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Analysed(SPS_OP_INTERROGATE, 0x21));
  ASSERT_EQ(ToSps(APPI_SS_INTERROGATION_REQ), 1u);
  EXPECT_EQ(SentToSps<t_upv_AppiInterrogationReq>(APPI_SS_INTERROGATION_REQ).v_SsCode, 0x21);
  Answer(0x2B21, Result(0x21, {{11, 1, 0, "1002"}, {20, 1, 0, "1003"}, {24, 1, 0, ""}}));
  const char* pages[] = {"Divert always|Voice calls|1002|Call diverting",
                         "Divert always|Data calls|1003|Call diverting",
                         "Divert always|Sync. Data|Active|Call diverting"};
  for (const char* p : pages) {
    EXPECT_EQ(PageText(), p);
    ASSERT_FALSE(Ended());
    lkflow::ReportTimesOut();
  }
  EXPECT_TRUE(Ended());
  EXPECT_EQ(gv_DivertIconFlag, 0);
}

// "*#100#" dialled: the USSD string goes out, its answer is shown under
// "Information"; a number goes to the call module.
TEST_F(Ss, TypedUssdShowsTheAnswer) {
  Start(mcc_call_mo_setup, "*#100#");
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Ussd("*#100#"));
  ASSERT_EQ(ToSps(APPI_SS_UNSTRUCTURED_SEND_REQ), 1u);
  EXPECT_STREQ(SentToSps<t_upv_AppiUnstructuredSendReq>(APPI_SS_UNSTRUCTURED_SEND_REQ).s_UssdString.a_UssdString,
               "*#100#");
  Answer(0x2B31, UssdText("Your extension is 1001"));
  EXPECT_EQ(PageText(), "Your extension is 1001|<none>|<none>|Information");
  lkflow::ReportTimesOut();
  EXPECT_TRUE(Ended());

  // An error of the network: its text; an operation the module does not
  // know: "Error".
  Start(mcc_call_mo_setup, "*#99#");
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Ussd("*#99#"));
  Answer(0x2B32, Error(0x10, 0x99));
  EXPECT_EQ(lkflow::Shown(), lk2_13ErrorText(0x2B32, 0x10, 0x99, SG_SS));
  lkflow::ReportTimesOut();
  Start(mcc_call_mo_setup, "*#77#");
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Analysed(99));
  EXPECT_EQ(lkflow::Shown(), "Error");
}

// A request the network does not answer: "Error" when the user timer
// runs out; END abandons a USSD request with a clear request.
TEST_F(Ss, UnansweredRequestsTimeOutOrAreAbandoned) {
  Start(mcc_call_mo_setup, "*#21#");
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Analysed(SPS_OP_INTERROGATE, 0x21));
  ASSERT_EQ(ToSps(APPI_SS_INTERROGATION_REQ), 1u);
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_USER_WAIT);
  lk1_0dispatch(&o);
  EXPECT_EQ(lkflow::Shown(), "Error");
  lkflow::ReportTimesOut();
  EXPECT_TRUE(Ended());

  Start(mcc_call_mo_setup, "*#100#");
  Answer(APPI_SS_CHECK_GSM_STRING_CNF, Ussd("*#100#"));
  ASSERT_EQ(ToSps(APPI_SS_UNSTRUCTURED_SEND_REQ), 1u);
  Dispatch(lkflow::KeyInfo(LK_K_END));
  EXPECT_EQ(ToSps(APPI_SS_CLEAR_REQ), 1u);
  EXPECT_TRUE(gv_AbortedByUser);
  EXPECT_TRUE(Ended());

  // The reply to a network request: unanswered, "Not allowed" after a
  // clear request; the network's end of the dialogue gives "Done".
  Start(mcc_ss_unstructured_rsp_wait);
  lk1_0dispatch(&o);
  EXPECT_EQ(ToSps(APPI_SS_CLEAR_REQ), 2u);
  EXPECT_EQ(lkflow::Shown(), "Not allowed");
  lkflow::ReportTimesOut();
  EXPECT_TRUE(Ended());
  Start(mcc_ss_unstructured_rsp_wait);
  Answer(APPI_SS_SESSION_COMPLETE_IND, u8{0});
  EXPECT_EQ(lkflow::Shown(), "Done");
  lkflow::ReportTimesOut();
  EXPECT_TRUE(Ended());
  EXPECT_EQ(ToSps(APPI_SS_CLEAR_REQ), 2u);
}

// The menus: a forwarding status check with its page and the
// activation/deactivation menu; call waiting activated; caller identity
// marked and chosen.
TEST_F(Ss, MenusSendTheirRequests) {
  Start(mcc_ss_cf_always_status_check);
  ASSERT_EQ(ToSps(APPI_SS_INTERROGATION_REQ), 1u);
  auto q = SentToSps<t_upv_AppiInterrogationReq>(APPI_SS_INTERROGATION_REQ);
  EXPECT_EQ(q.v_SsCode, 0x21);
  EXPECT_EQ(q.v_BasicServiceCode, 0xFF);
  EXPECT_EQ(q.v_InfoStorage, 0);
  Answer(0x2B21, Result(0x21, {{11, 1, 0, "1002"}}));
  EXPECT_EQ(PageText(), "Divert always|Voice calls|Active|Call diverting");
  EXPECT_STREQ(a_cf_voice_num, "1002");

  Start(mcc_ss_cw_status);
  Answer(0x2B21, Result(0x41, {{11, 0, 0, ""}}));
  EXPECT_EQ(PageText(), "<none>|Voice calls|Deactivate|Call waiting");
  // The page closed, the choice follows; its lines are the menu's own
  // consecutive texts.
  lkflow::ReportTimesOut();
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_STREQ(MenuString[0], "Activate");
  EXPECT_STREQ(MenuString[1], "Deactivate");
  Dispatch(lkflow::KeyInfo(LK_K_END));

  SetWord(SS_BLOCK_CALLERID, 1u << 27);
  EXPECT_TRUE(Cond(IF_SET_CALLERID, 1));
  Act(TASK_SS_SET_CALLERID, 2);
  EXPECT_EQ(Word(SS_BLOCK_CALLERID) >> 27 & 3, 2u);
  Act(TASK_SS_RESET_CLIR_EEPROM);
  EXPECT_EQ(gv_SSClirStatus, 2u);
  EXPECT_EQ(Word(SS_BLOCK_CF) >> 1 & 1, 1u);
}

// Call waiting with line 2 selected: the status interrogation and the
// activation go out for auxiliary telephony (89), only code-89 features
// count as voice, and the pages name "Line 2".
TEST_F(Ss, WaitingOnLineTwo) {
  SetWord(SS_BLOCK_LINE, 2u << 10);
  Start(mcc_ss_cw_status);
  ASSERT_EQ(ToSps(APPI_SS_INTERROGATION_REQ), 1u);
  EXPECT_EQ(SentToSps<t_upv_AppiInterrogationReq>(APPI_SS_INTERROGATION_REQ).v_BasicServiceCode, 89);
  // Line 1's telephony active, line 2 not: the page says not active.
  Answer(0x2B21, Result(0x41, {{11, 1, 0, ""}, {89, 0, 0, ""}}));
  EXPECT_EQ(PageText(), "<none>|Line 2|Deactivate|Call waiting");
  lkflow::ReportTimesOut();
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Dispatch(lkflow::KeyInfo(LK_K_LSOFT));  // Activate
  ASSERT_EQ(ToSps(APPI_SS_ACTIVATION_REQ), 1u);
  const auto a = SentToSps<t_upv_AppiActivationReq>(APPI_SS_ACTIVATION_REQ);
  EXPECT_EQ(a.v_SsCode, 0x41);
  EXPECT_EQ(a.v_BasicServiceCode, 89);
  Answer(0x2B11, Result(0x41, {{89, 1, 0, ""}}));
  EXPECT_EQ(PageText(), "<none>|Line 2|Active|Call waiting");
  lkflow::ReportTimesOut();
  Dispatch(lkflow::KeyInfo(LK_K_END));
}

// The forwarding number's pre-fill with nothing stored: on the operator's
// home network and with the SMS module's divert flag, the answering service
// (block 0x0F6F, else the built-in one) behind the prefix of block 0x0F70,
// at most 20 characters; otherwise an empty editor.
TEST_F(Ss, ForwardingPreFillProposesTheAnsweringService) {
  struct Case {
    const char* what;
    u16 mcc;
    u8 divert;
    const char* number;  // block 0x0F6F
    const char* prefix;  // block 0x0F70
    u16 service;
    const char* expect;
  } cases[] = {
      {"other network", 0x13F0, 1, "1234", "", 11, ""},
      {"no divert flag", 0x64F0, 0, "1234", "", 11, ""},
      {"data calls", 0x64F0, 1, "1234", "", 20, ""},
      {"built-in number", 0x64F0, 1, "", "", 11, "1861"},
      {"prefix up to a letter", 0x64F0, 1, "1234567", "12593abc9", 11, "125931234567"},
      {"cut to 20", 0x64F0, 1, "1234567890", "+8613800138000", 11, "+8613800138000123456"},
  };
  const u16 mcc = gv_MccValue, mnc = gv_MncValue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gv_MccValue = c.mcc;
    gv_MncValue = 0;
    gv_Flag_SMS_Divert = c.divert;
    a_cf_voice_num[0] = a_cf_data_num[0] = 0;
    for (auto [block, text] : {std::pair{u16{0x0F6F}, c.number}, std::pair{u16{0x0F70}, c.prefix}}) {
      u8* b = hfd2_30ReadBlockNameInRamImage(block);
      ASSERT_NE(b, nullptr);
      std::memset(b, 0, 44);
      std::memcpy(b, text, std::strlen(text));
    }
    Act(TASK_WRITE_CF_NUM_INTO_EBUF, c.service, 0);
    EXPECT_EQ(Entry(1), c.expect[0] != 0 ? c.expect : "<none>");
    if (c.expect[0] != 0) {
      EXPECT_STREQ(a_cf_voice_num, c.expect);
      EXPECT_STREQ(gv_MobileSecretary, c.expect);
    }
  }
  // A number picked from the phonebook comes first.
  std::strcpy(CfPbPhoneNum, "1002");
  Act(TASK_WRITE_CF_NUM_INTO_EBUF, 11, 0);
  EXPECT_EQ(Entry(1), "1002");
  gv_MccValue = mcc, gv_MncValue = mnc;
  gv_Flag_SMS_Divert = 0;
}

// Each forwarding condition, barring program and waiting line has its own
// status page whose Activate / Deactivate items lead to its own scripts:
// the item chosen lies in the condition's page and links to its script,
// which sets the condition's code and opens the number or password editor
// or sends the erasure.
TEST_F(Ss, EachConditionAndProgramRunsItsOwnScripts) {
  struct Case {
    const t_mcc* check;
    u8 code, status;
    u8 line;
    const char* page;
    const t_mcc* page_script;
    bool deactivate;
    const t_mcc* item_script;
    u8 state;      // after the item: an editor opening, or 0 for a request sent
    const char* result = nullptr;  // the request's result page
  } cases[] = {
      {mcc_ss_cf_always_status_check, 0x21, 1, 0, "Divert always|Voice calls|Active|Call diverting",
       mcc_ss_cf_always_voice_calls_already_active, false, mcc_ss_cf_always_voice_calls_activate, MCC_EDIT_START_S},
      {mcc_ss_cf_busy_status_check, 0x29, 0, 0, "Busy|Voice calls|Deactivate|Call diverting",
       mcc_ss_cf_busy_voice_calls_already_inactive, true, mcc_ss_cf_busy_voice_calls_inactivate, 0,
       "Busy|Voice calls|Deactivate|Call diverting"},
      {mcc_ss_cf_no_reply_status_check, 0x2A, 1, 0, "No Reply|Voice calls|Active|Call diverting",
       mcc_ss_cf_no_reply_voice_calls_already_active, false, mcc_ss_cf_no_reply_voice_calls_activate, MCC_EDIT_START_S},
      {mcc_ss_cf_unreachable_status_check, 0x2B, 0, 0, "Unreachable|Voice calls|Deactivate|Call diverting",
       mcc_ss_cf_unreachable_voice_calls_already_inactive, true, mcc_ss_cf_unreachable_voice_calls_inactivate, 0,
       "Unreachable|Voice calls|Deactivate|Call diverting"},
      {mcc_ss_bar_all_outgoing_status_check, 0x92, 0, 0, "All Outgoing|Voice calls|Deactivate|Call barring",
       mcc_ss_baoc_voice_calls_already_inactive, false, mcc_ss_baoc_voice_calls_activate, MCC_EDIT_START_S},
      {mcc_ss_bar_international_status_check, 0x93, 1, 0, "International|Voice calls|Active|Call barring",
       mcc_ss_baoi_voice_calls_already_active, true, mcc_ss_baoi_voice_calls_inactivate, MCC_EDIT_START_S},
      {mcc_ss_bar_international_except_home_status_check, 0x94, 0, 0,
       "International Except to Home|Voice calls|Deactivate|Call barring",
       mcc_ss_baoic_except_home_voice_calls_already_inactive, false, mcc_ss_baoic_except_home_voice_calls_activate,
       MCC_EDIT_START_S},
      {mcc_ss_bar_all_incoming_status_check, 0x9A, 1, 0, "All Incoming|Voice calls|Active|Call barring",
       mcc_ss_baic_voice_calls_already_active, true, mcc_ss_baic_voice_calls_inactivate, MCC_EDIT_START_S},
      {mcc_ss_bar_incoming_while_abroad_status_check, 0x9B, 0, 0,
       "Incoming While abroad|Voice calls|Deactivate|Call barring", mcc_ss_baic_roaming_voice_calls_already_inactive,
       false, mcc_ss_baic_roaming_voice_calls_activate, MCC_EDIT_START_S},
      {mcc_ss_cw_status, 0x41, 1, 0, "<none>|Voice calls|Active|Call waiting", mcc_ss_cw_voice_calls_already_active,
       true, mcc_ss_cw_voice_calls_inactivate, 0, "<none>|Voice calls|Deactivate|Call waiting"},
      {mcc_ss_cw_status, 0x41, 0, 2, "<none>|Line 2|Deactivate|Call waiting", mcc_ss_cw_line2_already_inactive,
       false, mcc_ss_cw_line2_activate, 0, "<none>|Line 2|Active|Call waiting"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    // Each case from a script-free handset with no menu open.
    lk2_ResetScript();
    gs_look.s_me.s_MenuStack = {};
    SetWord(SS_BLOCK_LINE, u32{c.line} << 10);
    const size_t asked = ToSps(APPI_SS_INTERROGATION_REQ);
    Start(c.check);
    ASSERT_EQ(ToSps(APPI_SS_INTERROGATION_REQ), asked + 1);
    EXPECT_EQ(SentToSps<t_upv_AppiInterrogationReq>(APPI_SS_INTERROGATION_REQ).v_SsCode, c.code);
    const u8 bs = c.line == 2 ? 89 : 11;
    Answer(0x2B21, Result(c.code, {{bs, c.status, 0, c.status != 0 && c.code < 0x30 ? "1002" : ""}}));
    EXPECT_EQ(PageText(), c.page);
    lkflow::ReportTimesOut();
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    if (c.deactivate) Dispatch(lkflow::KeyInfo(LK_K_DOWN));
    const size_t sent = ToSps(APPI_SS_ERASURE_REQ) + ToSps(APPI_SS_ACTIVATION_REQ) + ToSps(APPI_SS_DEACTIVATION_REQ);
    Dispatch(lkflow::KeyInfo(LK_K_LSOFT));
    const t_MenuStack& k = gs_look.s_me.s_MenuStack;
    ASSERT_GT(k.v_Index, 0);
    const t_mcc* item = k.a_Mcc[k.v_Index - 1];
    EXPECT_TRUE(item >= c.page_script && item < c.page_script + 7) << "item outside the condition's page";
    EXPECT_EQ(item->p_link, c.item_script);
    EXPECT_EQ(gv_SSMenuIndicator, c.code);
    if (c.state != 0) {
      EXPECT_EQ(gs_look.s_me.v_State, c.state);
    } else {
      EXPECT_EQ(ToSps(APPI_SS_ERASURE_REQ) + ToSps(APPI_SS_ACTIVATION_REQ) + ToSps(APPI_SS_DEACTIVATION_REQ), sent + 1);
      const u16 req = c.deactivate && c.code < 0x30 ? APPI_SS_ERASURE_REQ
                      : c.deactivate                ? APPI_SS_DEACTIVATION_REQ
                                                    : APPI_SS_ACTIVATION_REQ;
      EXPECT_EQ(SentToSps<t_upv_AppiActivationReq>(req).v_BasicServiceCode, bs);
      // The result page names the condition again (the status page's
      // entries are not kept).
      Answer(static_cast<u16>(req + 1), Result(c.code, {{bs, c.deactivate ? u8{0} : u8{1}, 0, ""}}));
      EXPECT_EQ(PageText(), c.result);
    }
    // Keys before the editor has started would be kept for it: the next
    // case resets instead.
    if (c.state == 0) {
      Dispatch(lkflow::KeyInfo(LK_K_END));
      lkflow::ReportTimesOut();
      if (!Ended()) Dispatch(lkflow::KeyInfo(LK_K_END));
    }
  }
}

// All conditional forwarding: its activation opens the number editor for
// 0x28; after the number the time menu, a registration for 0x28 with the
// time chosen and the page follow; a refused registration shows the
// network's error.
TEST_F(Ss, AllConditionalForwardingAsksTheTime) {
  Start(mcc_ss_cf_unavailable_voice_calls_activate);
  EXPECT_EQ(gv_SSMenuIndicator, 0x28);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S);
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "registered");
    gs_look.s_me.v_State = MCC_ZERO_S;
    gs_look.s_me.s_MenuStack = {};
    SetEntry1("1002");
    Start(mcc_ss_cf_unavailable_voice_calls_time_set);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_STREQ(MenuString[0], "5 Seconds");
    for (int i = 0; i < 3; ++i) Dispatch(lkflow::KeyInfo(LK_K_DOWN));
    const size_t before = ToSps(APPI_SS_REGISTRATION_REQ);
    Dispatch(lkflow::KeyInfo(LK_K_LSOFT));
    ASSERT_EQ(ToSps(APPI_SS_REGISTRATION_REQ), before + 1);
    const auto r = SentToSps<t_upv_AppiRegistrationReq>(APPI_SS_REGISTRATION_REQ);
    EXPECT_EQ(r.v_SsCode, 0x28);
    EXPECT_EQ(r.v_NoReplyTimer, 20);
    EXPECT_STREQ(r.s_PhoneNumber.a_PhoneNumber, "1002");
    if (refused) {
      Answer(0x2B02, Error(0xA3, 0x12));
      EXPECT_EQ(lkflow::Shown(), "Unknown Error");
    } else {
      Answer(0x2B01, Result(0x28, {{11, 1, 20, "1002"}}));
      EXPECT_EQ(PageText(), "Conditional|Voice calls|1002|Call diverting");
    }
    lkflow::ReportTimesOut();
    EXPECT_TRUE(Ended());
  }
}

// Replies no wait of the module took: a menu request's end at once, the
// others set the divert indicator from the card's flags; a USSD error is
// a rejection only while a network request is open.
TEST_F(Ss, UnawaitedRepliesSetTheIndicatorAndRejectOnlyOpenRequests) {
  SetWord(SS_BLOCK_CF_FLAGS, 0x0Au << 24);
  Start(mcc_ss_activation_rsp);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(gv_DivertIconFlag, 1);
  EXPECT_EQ(ga_MainIndicator[LK_IND_DIVERT].v_State, LK_IND_STATE_ON);
  SetWord(SS_BLOCK_CF_FLAGS, 0);
  Start(mcc_ss_erasure_rsp);
  EXPECT_EQ(gv_DivertIconFlag, 0);
  EXPECT_EQ(ga_MainIndicator[LK_IND_DIVERT].v_State, LK_IND_STATE_OFF);
  SetWord(SS_BLOCK_CF_FLAGS, 0x0Au << 24);
  Act(TASK_SET_FLAG_REQ_THRU_MENU, 1);
  Start(mcc_ss_interrogation_rsp);
  EXPECT_TRUE(Ended());
  EXPECT_EQ(gv_DivertIconFlag, 0);

  Start(mcc_ss_unstructured_rjt);
  EXPECT_EQ(ToSps(APPI_SS_UNSTRUCTURED_RJT), 0u);
  EXPECT_TRUE(Ended());
  Act(TASK_SS_USSD_REQUEST_BY_SS, 1);
  Start(mcc_ss_unstructured_rjt);
  EXPECT_EQ(ToSps(APPI_SS_UNSTRUCTURED_RJT), 1u);
  EXPECT_FALSE(gv_USSDRequest);
}

}  // namespace

namespace {

// The forwarding number editor's options menu and its returns: an empty
// number offers "Phonebook" (back reopens the editor); choosing it drops
// the options level and sets the pick mode for the line's voice service.
// Back from the phonebook reopens the condition's editor holding the picked
// number; a class with no editor, or no forwarding condition, drops the
// pick and leaves.
TEST_F(Ss, OptionsMenuPicksFromThePhonebookAndReturnsToTheEditor) {
  Act(TASK_SS_SET_MENU_INDICATOR, 0x29, 0xFF);
  SetEntry1("");
  Start(mcc_ss_start_line4);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_STREQ(MenuString[0], "Phonebook");
  Dispatch(lkflow::KeyInfo(LK_K_RSOFT));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S) << "back reopens the editor";
  EXPECT_EQ(gv_SSMenuIndicator, 0x29);

  for (u8 line : {0, 2}) {
    SCOPED_TRACE(line);
    gv_ActiveLine = line;
    gs_look.s_me.v_State = MCC_ZERO_S;
    gs_look.s_me.s_MenuStack = {};
    std::strcpy(CfPbPhoneNum, "999");
    SetEntry1("");
    Start(mcc_ss_start_line4);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    Dispatch(lkflow::KeyInfo(LK_K_LSOFT));
    EXPECT_EQ(gv_CfPb, 1);
    EXPECT_STREQ(CfPbPhoneNum, "") << "an older pick is dropped";
    EXPECT_EQ(gv_SSBasicServiceCode, line == 2 ? 89 : 11);
    EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, 0) << "the options level is dropped";
  }
  gv_ActiveLine = 0;

  struct Case {
    u8 code, bs;
    bool editor;
  };
  const Case k_Cases[] = {{0x21, 11, true}, {0x29, 11, true},  {0x2A, 11, true}, {0x2B, 11, true},
                          {0x28, 11, true}, {0x21, 20, false}, {0x41, 11, false}};
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(testing::Message() << std::hex << int{c.code} << " bs " << std::dec << int{c.bs});
    gs_look.s_me.v_State = MCC_ZERO_S;
    gv_SSMenuIndicator = c.code;
    gv_SSBasicServiceCode = c.bs;
    gv_CfPb = 1;
    std::strcpy(CfPbPhoneNum, "0123456789");
    SetEntry1("");
    Start(mcc_ss_check_return_edit_screen);
    EXPECT_EQ(gv_CfPb, 0);
    if (c.editor) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S);
      EXPECT_EQ(gv_SSMenuIndicator, c.code);
      EXPECT_EQ(Entry(1), "0123456789");
    } else {
      EXPECT_TRUE(Ended());
      EXPECT_STREQ(CfPbPhoneNum, "");
    }
  }
}

}  // namespace
