// The network supervisor: start-up steps and registration through MM,
// state reports, PLMN lists, the manual search, radio mode, restart, GPRS,
// the detach timer, and the names of the registration indication.
#include <algorithm>
#include <cstring>

#include "guf.h"
#include "henmsg.h"
#include "hfda.h"
#include "mm.h"
#include "net.h"
#include "sapi.h"
#include "spn0int.h"
#include "spvtest.h"

bool g_OneLine = true;
bool chk_oneline_plmn_display(const char*) { return g_OneLine; }
u8 g_PdpActive = 0;
u8 smr2_11IsPdpCtxActive() { return g_PdpActive; }

namespace {

using Bytes = std::vector<u8>;
using spvtest::Received;

enum : u16 { BLOCK_SETTINGS = 0x0F05, BLOCK_IMSI = 0x0F4B, BLOCK_IMSI_LENGTH = 0x0F4E, BLOCK_DETACH = 0x1505 };
// IMSI 001 01 0123456789.
const Bytes k_Imsi = {0x09, 0x10, 0x10, 0x10, 0x32, 0x54, 0x76, 0x98};
const Bytes k_Home = {0x00, 0xF1, 0x10};     // 001-01
const Bytes k_Visited = {0x62, 0xF2, 0x10};  // 262-01

class SpnTest : public spvtest::SpvProcessTest {
 protected:
  SpnTest() : SpvProcessTest(PROCESS_SPN, a_spn_Init) {}
  void InitProcess() override {
    g_OneLine = true;
    g_PdpActive = 0;
    gv_AutomaticSelectStatus = 0;
    Block(BLOCK_IMSI, k_Imsi);
    Block(BLOCK_IMSI_LENGTH, {8});
    Block(BLOCK_SETTINGS, {0, 0, 0, 0});
    s_spn_HomezonePlmn = {SPN_HOMEZONE_MCC, SPN_HOMEZONE_MNC};
    spn0_0Init();
  }

 public:
  void DataStep() {
    Step(SPV_NET_START_INIT_DATA_REQ, SPN_INIT_DATA);
    got.clear();
  }
  // SPV_NET_REGISTRATION_REQ {state, card type, phase, start info, refreshed}.
  void Register(u8 vp_State, u8 vp_Refreshed = 0, u8 vp_StartInfo = 0) const {
    AppiToProc(SPV_NET_REGISTRATION_REQ, {vp_State, 0, 2, vp_StartInfo, vp_Refreshed}, PROCESS_ACC);
  }
  // CAPI_REG_STATE_IND (or another op of its layout) with a location area.
  void StateInd(u8 vp_Class, u8 vp_Cause, u8 vp_State, const Bytes& vp_Plmn = k_Home, u16 vp_Lac = 0x1234,
                t_OperationType vp_Op = CAPI_REG_STATE_IND) const {
    Bytes b = {vp_Class, vp_Cause, vp_State, 1, 0x00, 0x2A};
    if (vp_Plmn.empty()) {
      b.push_back(0);
    } else {
      b.insert(b.end(), {6, 1});
      b.insert(b.end(), vp_Plmn.begin(), vp_Plmn.end());
      b.insert(b.end(), {static_cast<u8>(vp_Lac >> 8), static_cast<u8>(vp_Lac)});
    }
    ToProc(vp_Op, b, PROCESS_MM);
  }
  // The parameters of the last message to MM with this operation.
  Bytes ToMm(t_OperationType vp_Op) const {
    const Received* r = Last(PROCESS_MM, vp_Op);
    return r != nullptr ? Bytes(r->bytes.begin() + sizeof(t_MsgHeader), r->bytes.end()) : Bytes{};
  }
  // Registered in full service on a network.
  void Registered(const Bytes& vp_Plmn = k_Home) {
    DataStep();
    Register(ACC_REG_NORMAL);
    StateInd(0, 0, ACC_REG_NORMAL, vp_Plmn);
  }
};

TEST_F(SpnTest, DataAndListSteps) {
  Block(BLOCK_SETTINGS, {0x05, 0x08, 0, 0});  // manual mode, radio off stored
  Step(SPV_NET_START_INIT_DATA_REQ, SPN_INIT_DATA);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_DATA);
  EXPECT_EQ(spn_Get(SPN_PLMN_MODE), SPN_MANUAL);
  EXPECT_EQ(spn_Get(SPN_REG_MODE), 1u);
  EXPECT_EQ(v_spn_CurrGprsState, 7);
  EXPECT_EQ(State(), a_spn_Idle);
  Offer(SPN_EF_PLMNSEL);
  struct Case {
    size_t entries;
    u8 length;
  } cases[] = {{2, 6}, {84, 252}, {85, 255}, {90, 255}};
  for (const Case& c : cases) {
    Step(SPV_NET_START_INIT_PLMNLIST_REQ, SPN_INIT_PLMNSEL);
    ASSERT_EQ(State(), a_spn_WaitInitReadPlmn);
    ReadCnf(SPN_EF_PLMNSEL, Bytes(c.entries * 3, 0x21));
    const Bytes p = ToMm(CAPI_REG_UPD_SEL_PLMN_REQ);
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p[0], c.length) << c.entries;
    EXPECT_EQ(p.size(), 1 + std::min<size_t>(c.entries, 85) * 3);
    EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_PLMNSEL);
    EXPECT_NE(Last(PROCESS_MMI, APPI_NET_SERVICES_IND), nullptr);
  }
}

TEST_F(SpnTest, StartUpRegistrationGoesToMmOnceThenAsRefresh) {
  DataStep();
  Register(ACC_REG_NORMAL, 0, 0x80);
  Bytes want = {1, 0, 2, 0, 1, 8};  // MM numbers state 2 as 1
  want.insert(want.end(), k_Imsi.begin(), k_Imsi.end());
  want.push_back(0);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ), want);
  EXPECT_EQ(v_spn_AccessPreviousRegState, ACC_REG_NORMAL);
  // Busy while that one runs: {16, 51, previous state}.
  Register(ACC_REG_GPRS);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_NET_REGISTRATION_CNF)->appi(0, 3), (Bytes{16, 51, ACC_REG_NORMAL}));
  StateInd(0, 0, ACC_REG_NORMAL);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_NET_REGISTRATION_CNF)->appi(0, 3), (Bytes{0, 0, ACC_REG_NORMAL}));
  // A later one goes as a SIM refresh; in manual mode with the stored PLMN.
  spn_Set(SPN_PLMN_MODE, SPN_MANUAL);
  Block(0x0F3B, {0x62, 0xF2});
  Block(0x0F3C, {0x00, 0x10});
  Register(ACC_REG_GPRS);
  const Bytes r = ToMm(CAPI_REG_SIM_REFRESH_REQ);
  ASSERT_EQ(r.size(), 6u + 8u + 4u);
  EXPECT_EQ(r[0], 4);
  EXPECT_EQ(r[1], SPN_MANUAL);
  EXPECT_EQ(Bytes(r.end() - 4, r.end()), (Bytes{3, 0x62, 0xF2, 0x10}));
  StateInd(0, 0, ACC_REG_NORMAL);
  // A lower state answers at once; state 1 carries no IMSI.
  got.clear();
  Register(ACC_REG_LIMITED);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_NET_REGISTRATION_CNF)->appi(0, 3), (Bytes{0, 0, ACC_REG_LIMITED}));
  EXPECT_EQ(Count(PROCESS_MM, CAPI_REG_SIM_REFRESH_REQ), 0u);
  EXPECT_NE(Last(PROCESS_ATPCTM, APPI_NET_REGISTRATION_START_IND), nullptr);
  spn_Set(SPN_PLMN_MODE, SPN_AUTOMATIC);
  spn_Set(SPN_STK_REFRESH, 0);
  Register(ACC_REG_NORMAL);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ)[5], 8);
}

TEST_F(SpnTest, PartialRefreshByTheFilesRefreshed) {
  DataStep();
  for (auto [f, kind] : {std::pair<u8, u8>{4, 1}, {2, 4}, {6, 5}}) {
    v_spn_AccessPreviousRegState = 0;
    spn_Set(SPN_ACC_REG_START, 0);
    Register(ACC_REG_NORMAL, f);
    const Bytes p = ToMm(CAPI_REG_SIM_REFRESH_PARTIAL_REQ);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[0], kind);
  }
  Register(ACC_REG_NORMAL, 8);
  const std::vector<u32> gd = Gd();
  EXPECT_NE(std::find(gd.begin(), gd.end(), 0x6A011500u), gd.end());
}

TEST_F(SpnTest, StateReportsReachTheToolkitAccAndTheApplications) {
  Registered(k_Visited);
  EXPECT_EQ(v_spn_VisitedMcc, 0x62F2);
  EXPECT_EQ(v_spn_VisitedMnc, 0x10);
  EXPECT_EQ(v_spn_LacIdentity, 0x1234);
  EXPECT_EQ(v_spn_CellIdentity, 0x2A);
  const Received* stk = Last(PROCESS_STK, APPI_NET_LOCAL_INFO_IND);
  ASSERT_NE(stk, nullptr);
  EXPECT_EQ(stk->appi16(0), 0x62F2);
  EXPECT_EQ(stk->appi16(4), 0x1234);
  EXPECT_EQ(stk->appi(8), ACC_REG_NORMAL);
  EXPECT_EQ(stk->appi(9), 1);
  EXPECT_NE(Last(PROCESS_ACC, SPV_NET_LOCAL_INFO_IND), nullptr);
  const Received* i = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->appi16(0), 0x62F2);
  EXPECT_EQ(i->appi(8), ACC_REG_NORMAL);
  EXPECT_EQ(spn_Get(SPN_ROAMING), 1u);
  // A GPRS report stands apart: availability, the CS state kept.
  StateInd(0, 0, 4);
  EXPECT_EQ(v_spn_CurrGprsState, 4);
  EXPECT_EQ(v_spn_CurrRegState, ACC_REG_NORMAL);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_GPRS_AVAILABILITY_IND)->appi(0), 2);
  // A failure: error indication with class and cause, home network back.
  StateInd(0x42, 13, ACC_REG_LIMITED, {});
  const Received* n = Last(PROCESS_MMI, APPI_NET_NO_REGISTRATION_IND);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->appi(0, 3), (Bytes{0x42, 13, ACC_REG_LIMITED}));
  EXPECT_EQ(spn_Get(SPN_NETWORK_ERROR), 1u);
  // A location shorter than a whole one is not read.
  StateInd(0, 0, ACC_REG_NORMAL, k_Visited);
  ToProc(CAPI_REG_STATE_IND, {0, 0, ACC_REG_NORMAL, 1, 0, 0x2A, 4, 1, 0x00, 0xF1, 0x10}, PROCESS_MM);
  EXPECT_EQ(v_spn_VisitedMcc, 0x62F2);
  EXPECT_EQ(v_spn_CurrRegState, ACC_REG_NORMAL);
  // In the long form too: a short one is not read, a whole one is.
  ToProc(CAPI_REG_STATE_IND, {0, 0, ACC_REG_NORMAL, 1, 0, 0x2A, 0xFF, 0, 3, 1, 0x00, 0xF1}, PROCESS_MM);
  EXPECT_EQ(v_spn_VisitedMcc, 0x62F2);
  ToProc(CAPI_REG_STATE_IND, {0, 0, ACC_REG_NORMAL, 1, 0, 0x2A, 0xFF, 0, 6, 1, 0x00, 0xF1, 0x10, 0x43, 0x21},
         PROCESS_MM);
  EXPECT_EQ(v_spn_VisitedMcc, 0x00F1);
  EXPECT_EQ(v_spn_LacIdentity, 0x4321);
}

TEST_F(SpnTest, DefaultPlmnAndRoaming) {
  struct Case {
    Bytes imsi;
    u16 mcc, mnc;
  } cases[] = {
      {{0x09, 0x10, 0x10, 0x10}, 0x00F1, 0x0010},  // 001 01
      {{0x09, 0x10, 0x02, 0x11}, 0x00F1, 0x02F1},  // 001 201: digits 5, 6 = 0, 1
      {{0x39, 0x20, 0x02, 0x11}, 0x03F2, 0x02F1},  // 302
      {{0x39, 0x31, 0x02, 0x11}, 0x13F3, 0x02F1},  // 313
      {{0x39, 0x71, 0x02, 0x11}, 0x13F7, 0x0002},  // 317: two digits
      {{0x29, 0x26, 0x10, 0x11}, 0x62F2, 0x0010},  // 262 01
  };
  for (const Case& c : cases) {
    Block(BLOCK_IMSI, c.imsi);
    u16 mcc = 0, mnc = 0;
    spn1_112GetDefaultPlmn(&mcc, &mnc);
    EXPECT_EQ(mcc, c.mcc);
    EXPECT_EQ(mnc, c.mnc);
  }
  v_spn_ActingHplmnMccValue = 0x13F0;  // 310
  v_spn_ActingHplmnMncValue = 0x26F0;  // 260
  EXPECT_TRUE(spn1_191IsTruePlmn(0x13F0, 0x26F0));
  EXPECT_TRUE(spn1_191IsTruePlmn(0x13F0, 0x0026));
  EXPECT_FALSE(spn1_191IsTruePlmn(0x13F0, 0x0062));
  EXPECT_FALSE(spn1_191IsTruePlmn(0x62F2, 0x26F0));
  v_spn_ActingHplmnMccValue = 0x62F2;
  v_spn_ActingHplmnMncValue = 0x26F0;
  EXPECT_FALSE(spn1_191IsTruePlmn(0x62F2, 0x0026));
  // MNC 000 and 004 are three-digit words with a high byte of 0.
  v_spn_ActingHplmnMccValue = 0x13F0;
  v_spn_ActingHplmnMncValue = 0x00F0;
  EXPECT_TRUE(spn1_191IsTruePlmn(0x13F0, 0x0000));
  v_spn_ActingHplmnMncValue = 0x00F4;
  EXPECT_FALSE(spn1_191IsTruePlmn(0x13F0, 0x0000));
}

TEST_F(SpnTest, ApplicationRegistration) {
  DataStep();
  AppiToProc(APPI_NET_REGISTRATION_REQ, {0x62, 0xF2, 0x10, 0x00, 0x81});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_REGISTRATION_ERR)->appi(0, 3), (Bytes{16, 50, 0}));
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_NO_REGISTRATION_IND), nullptr);
  Register(ACC_REG_NORMAL);
  StateInd(0, 0, ACC_REG_NORMAL);
  got.clear();
  AppiToProc(APPI_NET_REGISTRATION_REQ, {0xF2, 0x62, 0x10, 0x00, 0x81});
  EXPECT_EQ(ToMm(CAPI_REG_SET_PLMN_MODE_REQ), (Bytes{1, 3, 0x62, 0xF2, 0x10}));
  EXPECT_EQ(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 24 & 3, 1u);
  // MM's answer is a state report; the application gets the confirmation.
  StateInd(0, 0, ACC_REG_NORMAL, k_Visited, 0x1234, CAPI_REG_SET_PLMN_MODE_CNF);
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_REGISTRATION_CNF), nullptr);
  EXPECT_EQ(spn_Get(SPN_MMI_REG_START), 0u);
  // While the selection application searches, only the indication.
  gv_AutomaticSelectStatus = 1;
  got.clear();
  AppiToProc(APPI_NET_REGISTRATION_REQ, {0, 0, 0, 0, 0});
  StateInd(0x42, 11, ACC_REG_LIMITED, {}, 0, CAPI_REG_SET_PLMN_MODE_CNF);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_NET_REGISTRATION_ERR), 0u);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_NET_NO_REGISTRATION_IND), 1u);
}

TEST_F(SpnTest, DeregistrationAndRestart) {
  Registered();
  AppiToProc(SPV_NET_DEREGISTRATION_REQ, {ACC_REG_OFF, 0}, PROCESS_ACC);
  EXPECT_EQ(ToMm(CAPI_REG_DEREGISTRATION_REQ), (Bytes{2, 1}));
  ToProc(CAPI_REG_DEREGISTRATION_CNF, {}, PROCESS_MM);
  EXPECT_NE(Last(PROCESS_ACC, SPV_NET_DEREGISTRATION_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_NO_REGISTRATION_IND)->appi(0, 3), (Bytes{68, 2, 0}));
  EXPECT_EQ(v_spn_VisitedMcc, 0xFFFF);
  // A restart with nothing registered answers at once and registers again.
  got.clear();
  AppiToProc(APPI_NET_RESTART_REQ);
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_RESTART_CNF), nullptr);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ)[0], 2);
  EXPECT_EQ(State(), a_spn_Idle);
  // Registered: deregister, then register in full.
  Register(ACC_REG_NORMAL);
  StateInd(0, 0, ACC_REG_NORMAL);
  got.clear();
  AppiToProc(APPI_NET_RESTART_REQ);
  EXPECT_EQ(State(), a_spn_WaitMMDeregForRestart);
  AppiToProc(APPI_NET_GET_PLMN_LIST_REQ);  // kept for Idle
  ToProc(CAPI_REG_DEREGISTRATION_CNF, {}, PROCESS_MM);
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_RESTART_CNF), nullptr);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ).at(0), 1);
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_GET_PLMN_LIST_ERR), nullptr);
}

TEST_F(SpnTest, RadioMode) {
  Registered();
  AppiToProc(APPI_NET_SET_RADIO_MODE_REQ, {0x80});
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_SET_RADIO_MODE_CNF)->appi(0), 0);
  EXPECT_EQ(Count(PROCESS_MM, CAPI_REG_DEREGISTRATION_REQ) + Count(PROCESS_ENV, MOBI_ENV_RADIO_OFF_REQ), 0u);
  AppiToProc(APPI_NET_SET_RADIO_MODE_REQ, {0x81});
  EXPECT_EQ(ToMm(CAPI_REG_DEREGISTRATION_REQ), (Bytes{2, 1}));
  EXPECT_EQ(upv0_BlockWord(BLOCK_SETTINGS, 0) >> 19 & 1, 1u);
  ToProc(CAPI_REG_DEREGISTRATION_CNF, {}, PROCESS_MM);
  EXPECT_NE(Last(PROCESS_ENV, MOBI_ENV_RADIO_OFF_REQ), nullptr);
  ToProc(MOBI_ENV_RADIO_OFF_CNF, {}, PROCESS_ENV);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_SET_RADIO_MODE_CNF)->appi(0), 1);
  got.clear();
  AppiToProc(APPI_NET_SET_RADIO_MODE_REQ, {0x00});
  EXPECT_NE(Last(PROCESS_ENV, MOBI_ENV_RADIO_ON_REQ), nullptr);
  ToProc(MOBI_ENV_RADIO_ON_CNF, {}, PROCESS_ENV);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_SET_RADIO_MODE_CNF)->appi(0), 0);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ).at(0), 1);
  // Radio off with nothing registered: no answer from MM is awaited.
  v_spn_AccessPreviousRegState = 0;
  AppiToProc(APPI_NET_SET_RADIO_MODE_REQ, {0x01});
  EXPECT_EQ(State(), a_spn_WaitEnvRadio);
}

TEST_F(SpnTest, PreferredPlmnList) {
  Offer(SPN_EF_PLMNSEL);
  Offer(SPN_EF_FPLMN);
  DataStep();
  AppiToProc(APPI_NET_GET_PLMN_LIST_REQ);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_GET_PLMN_LIST_ERR)->appi(0, 2), (Bytes{16, 0}));  // not read yet
  Step(SPV_NET_START_INIT_PLMNLIST_REQ, SPN_INIT_PLMNSEL, false);
  const Bytes file = {0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10, 0x62, 0xF2, 0x20};
  ReadCnf(SPN_EF_PLMNSEL, file);
  AppiToProc(APPI_NET_GET_PLMN_LIST_REQ);
  ReadCnf(SPN_EF_PLMNSEL, file);
  ASSERT_EQ(State(), a_spn_WaitReadFplmn);
  ReadCnf(SPN_EF_FPLMN, {0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0x62, 0xF2, 0x20, 0xFF, 0xFF, 0xFF});
  const Received* c = Last(PROCESS_MMI, APPI_NET_GET_PLMN_LIST_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 4);
  ASSERT_EQ(c->appi(1), 3);
  EXPECT_EQ(c->appi16(2), 0x62F2);
  EXPECT_EQ(c->appi(6), 0);    // forbidden
  EXPECT_EQ(c->appi(12), 255);
  EXPECT_EQ(c->appi(18), 0);
  // Saving more entries than the file holds: {16, 30}.
  Bytes req(1 + 85 * 4, 0xFF);
  req[0] = 5;
  AppiToProc(APPI_NET_SAVE_PLMN_LIST_REQ, req);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_SAVE_PLMN_LIST_ERR)->appi(0, 2), (Bytes{16, 30}));
  req[0] = 2;
  req[2] = 0xF2, req[3] = 0x62, req[4] = 0x10, req[5] = 0x00;  // 262-01
  AppiToProc(APPI_NET_SAVE_PLMN_LIST_REQ, req);
  ASSERT_EQ(State(), a_spn_WaitSavePlmn);
  const Bytes u = Requested(MOBI_SAP_BINARY_UPDATE_REQ);
  ASSERT_GE(u.size(), 16u);
  EXPECT_EQ(Bytes(u.begin() + 4, u.begin() + 16),
            (Bytes{0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  UpdateCnf(SPN_EF_PLMNSEL);
  EXPECT_EQ(ToMm(CAPI_REG_UPD_SEL_PLMN_REQ)[0], 6);
  EXPECT_NE(Last(PROCESS_MMI, APPI_NET_SAVE_PLMN_LIST_CNF), nullptr);
  // An empty file: code 1.
  Step(SPV_NET_START_INIT_PLMNLIST_REQ, SPN_INIT_PLMNSEL, false);
  ReadCnf(SPN_EF_PLMNSEL, {});
  AppiToProc(APPI_NET_SERVICES_REQ);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_SERVICES_CNF)->appi(0, 2), (Bytes{7, 1}));
}

TEST_F(SpnTest, AvailablePlmns) {
  DataStep();
  auto Entries = [](u8 n) {
    Bytes b;
    for (u8 i = 0; i < n; ++i) b.insert(b.end(), {static_cast<u8>(i & 1), 0x62, 0xF2, static_cast<u8>(i), 0x12, 0x34});
    return b;
  };
  for (auto [n, want] : {std::pair<u8, u8>{3, 3}, {10, 8}}) {
    AppiToProc(APPI_NET_AVAILABLE_PLMN_REQ);
    ASSERT_NE(Last(PROCESS_MM, CAPI_REG_AVAIL_PLMN_REQ), nullptr);
    Bytes b = {0, 0, static_cast<u8>(n * 6)};
    const Bytes e = Entries(n);
    b.insert(b.end(), e.begin(), e.end());
    ToProc(CAPI_REG_AVAIL_PLMN_CNF, b, PROCESS_MM);
    const Received* c = Last(PROCESS_MMI, APPI_NET_AVAILABLE_PLMN_CNF);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->appi(0), want);
    EXPECT_EQ(c->appi16(2), 0x62F2);
    EXPECT_EQ(c->appi16(6), 0x1234);
    EXPECT_EQ(c->appi(8), 0);
    EXPECT_EQ(c->appi(16), 1);
  }
  AppiToProc(APPI_NET_AVAILABLE_PLMN_REQ);
  ToProc(CAPI_REG_AVAIL_PLMN_CNF, {0x41, 17, 0}, PROCESS_MM);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_AVAILABLE_PLMN_CNF)->appi(0), 0);
  AppiToProc(APPI_NET_AVAILABLE_PLMN_REQ);
  ToProc(CAPI_REG_AVAIL_PLMN_CNF, {0x41, 3, 0}, PROCESS_MM);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_AVAILABLE_PLMN_ERR)->appi(0, 2), (Bytes{0x41, 3}));
}

TEST_F(SpnTest, GprsNetworkModeAndDetachTimer) {
  Registered();
  ToProc(CAPI_RMI_NMO_CHANGE_IND, {1}, PROCESS_RR);
  EXPECT_EQ(spn_Get(SPN_CELL_NMO), 2u);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_GPRS_AVAILABILITY_IND)->appi(0), 1);
  EXPECT_NE(Last(PROCESS_DCM, APPI_NET_GPRS_AVAILABILITY_IND), nullptr);
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {2, 0}, PROCESS_DCM);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ).at(0), 4);
  StateInd(0, 0, 4);
  const Received* c = Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 2);
  // The detach delay in ticks of 9.23 ms, past 4294 s without overflow.
  Block(BLOCK_DETACH, {0x00, 0x00, 0x13, 0x88});  // 5000 s
  v_spn_AccessPreviousRegState = ACC_REG_NORMAL;
  ToProc(CAPI_SM_LAST_PDP_DEACT_IND, {}, PROCESS_SM);
  const u32 ticks = (5000ull * 1000000 / 4615) / 2 + 1;
  EXPECT_GE(RtkTimerExtractValue(SPN_DETACH_TIMER_ID), ticks);
  EXPECT_LE(RtkTimerExtractValue(SPN_DETACH_TIMER_ID), ticks + 1);
  EXPECT_EQ(spn_Get(SPN_DETACH_TIMER), 1u);
  got.clear();
  Block(BLOCK_DETACH, {0xFF, 0xFF, 0xFF, 0xFF});
  RtkStopTimer(SPN_DETACH_TIMER_ID);
  spn_Set(SPN_DETACH_TIMER, 0);
  ToProc(CAPI_SM_LAST_PDP_DEACT_IND, {}, PROCESS_SM);
  EXPECT_EQ(RtkTimerExtractValue(SPN_DETACH_TIMER_ID), 0u);
  EXPECT_EQ(Count(PROCESS_MM, CAPI_REG_REGISTRATION_REQ), 0u);
}

// A second switch (a dial's) while the first (the MMI's) waits for its
// attach is answered with the attach's outcome, not at once as not attached.
TEST_F(SpnTest, SwitchClassDuringAnAttachWaitsForIt) {
  Registered();
  ToProc(CAPI_RMI_NMO_CHANGE_IND, {1}, PROCESS_RR);
  StateInd(0x41, 53, 7);  // GMM: not attached
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {1, 0}, PROCESS_MMI);
  EXPECT_EQ(ToMm(CAPI_REG_REGISTRATION_REQ).at(0), 4);
  got.clear();
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {2, 1}, PROCESS_DCM);
  EXPECT_EQ(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  StateInd(0, 0, 4);
  const Received* c = Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->appi(0), 2);
  ASSERT_NE(Last(PROCESS_MMI, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_GPRS_SWITCH_CLASS_CNF)->appi(0), 2);
  // An attach that finds no cell answers both too, as not attached.
  v_spn_AccessPreviousRegState = ACC_REG_NORMAL;
  StateInd(0x41, 51, 7);
  got.clear();
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {1, 0}, PROCESS_MMI);
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {2, 1}, PROCESS_DCM);
  EXPECT_EQ(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  StateInd(0x41, 51, 7);
  ASSERT_NE(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF)->appi(0), 1);
  EXPECT_EQ(Count(PROCESS_MMI, APPI_NET_GPRS_SWITCH_CLASS_CNF), 1u);
  // Nothing waiting: still answered at once.
  got.clear();
  AppiToProc(APPI_NET_GPRS_SWITCH_CLASS_REQ, {2, 1}, PROCESS_DCM);
  ASSERT_NE(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF), nullptr);
  EXPECT_EQ(Last(PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_CNF)->appi(0), 1);
}

// ---------------------------------------------------------------- names

TEST_F(SpnTest, NetworkNameOfTheTestNetwork) {
  // MM INFORMATION of the test network: full name 43 08 87 cf 79 fb cd 0c 8b 01.
  const Bytes ie = {0x08, 0x87, 0xCF, 0x79, 0xFB, 0xCD, 0x0C, 0x8B, 0x01};
  t_spn_NitzNetworkName n;
  EXPECT_EQ(spn1_151DecodeNitzNetworkName(ie.data(), ie.size(), &n), 7);
  EXPECT_STREQ(n.a_Text, "OsmoLab");
  EXPECT_EQ(n.v_NitzAlphabet, 4);
  EXPECT_EQ(n.v_AddCountryInitials, 0);
  Bytes eight = ie;
  eight[1] = 0x88;  // spare bits 0, country initials
  spn1_151DecodeNitzNetworkName(eight.data(), eight.size(), &n);
  EXPECT_EQ(std::strlen(n.a_Text), 8u);
  EXPECT_EQ(n.v_AddCountryInitials, 1);
  // A length past the bytes given stops there; UCS2; other schemes empty.
  EXPECT_EQ(spn1_151DecodeNitzNetworkName(ie.data(), 4, &n), 2);
  const Bytes ucs2 = {0x05, 0x90, 0x00, 0x41, 0x00, 0x42};
  spn1_151DecodeNitzNetworkName(ucs2.data(), ucs2.size(), &n);
  EXPECT_EQ(n.v_NitzAlphabet, 2);
  EXPECT_EQ(static_cast<u8>(n.a_Text[0]), 0x80);
  EXPECT_EQ(n.a_Text[1], 2);
  const Bytes other = {0x02, 0xA0, 0x41};
  spn1_151DecodeNitzNetworkName(other.data(), other.size(), &n);
  EXPECT_EQ(n.a_Text[0], 0);
  const std::vector<u32> gd = Gd();
  EXPECT_NE(std::find(gd.begin(), gd.end(), 0x6A019700u), gd.end());
}

TEST_F(SpnTest, ServiceProviderAndOperatorNames) {
  Offer(SPN_EF_SPN);
  Offer(SPN_EF_ONS);
  Offer(SPN_EF_ONS_SHORT);
  DataStep();
  Step(SPV_NET_START_INIT_SPN_REQ, SPN_INIT_SPN);
  ReadCnf(SPN_EF_SPN, {0x01, 'N', 'e', 't', 0xFF, 0xFF});
  EXPECT_STREQ(s_spn_SpnInfo.a_SpName, "Net");
  EXPECT_EQ(s_spn_SpnInfo.v_DispCondition, 1);
  EXPECT_EQ(gv_DispCondition, 1);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_SPN);
  // Long name too wide for one line: the short form.
  g_OneLine = false;
  Step(SPV_NET_START_INIT_ONSF_REQ, SPN_INIT_ONSF);
  ReadCnf(SPN_EF_ONS, {'L', 'o', 'n', 'g', 'N', 'a', 'm', 'e'});
  ASSERT_EQ(State(), a_spn_WaitReadOpNameShort);
  ReadCnf(SPN_EF_ONS_SHORT, {'S', 'h', 'o', 'r', 't', 0xFF});
  EXPECT_STREQ(s_spn_OnsfInfo.a_OnsfName, "Short");
  g_OneLine = true;
  Step(SPV_NET_START_INIT_ONSF_REQ, SPN_INIT_ONSF);
  ReadCnf(SPN_EF_ONS, {'L', 'o', 'n', 'g'});
  EXPECT_STREQ(s_spn_OnsfInfo.a_OnsfName, "Long");
  EXPECT_EQ(State(), a_spn_Idle);
  // Acting home PLMN: always a success.
  Offer(SPN_EF_ACTING_HPLMN);
  Step(SPV_NET_START_INIT_APLMN_REQ, SPN_INIT_APLMN);
  SimErr(MOBI_SAP_BINARY_READ_ERR, SPN_EF_ACTING_HPLMN);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_APLMN);
  EXPECT_EQ(v_spn_ActingHplmnReadOk, 0);
  Step(SPV_NET_START_INIT_APLMN_REQ, SPN_INIT_APLMN);
  ReadCnf(SPN_EF_ACTING_HPLMN, {0x62, 0xF2, 0x10});
  EXPECT_EQ(v_spn_ActingHplmnReadOk, 1);
  EXPECT_EQ(v_spn_ActingHplmnMccValue, 0x62F2);
  // The registration indication carries the names; the display condition
  // while roaming is 1 unless the setup allows the SIM's.
  Bytes setup = Stored(0x0700, 16);
  setup[12] &= 0xBF;  // bit 30 of the fourth word
  Block(0x0700, setup);
  Register(ACC_REG_NORMAL);
  StateInd(0, 0, ACC_REG_NORMAL, k_Home);
  const Received* i = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
  ASSERT_NE(i, nullptr);
  EXPECT_EQ(i->appi(9), 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&i->bytes[12 + 10])), "Net");
  s_spn_SpnInfo.v_DispCondition = 0;
  StateInd(0, 0, ACC_REG_NORMAL, k_Home);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND)->appi(9), 1);  // roaming, setup bit clear
  setup[12] |= 0x40;
  Block(0x0700, setup);
  StateInd(0, 0, ACC_REG_NORMAL, k_Home);
  EXPECT_EQ(Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND)->appi(9), 0);
}

TEST_F(SpnTest, OplAndPnnChooseTheName) {
  Offer(SPN_EF_OPL);
  Offer(SPN_EF_PNN);
  DataStep();
  Appi(PROCESS_ACC, PROCESS_SPN, SPV_LIST_INFO_IND, {2, SPN_EF_OPL, 5, 8, SPN_EF_PNN, 3, 12});
  Step(SPV_NET_START_INIT_OPL_REQ, SPN_INIT_OPL);
  RecordCnf(SPN_EF_OPL, 1, {0x62, 0xF2, 0x10, 0x00, 0x10, 0x00, 0x20, 2});  // LAC 0x10-0x20
  RecordCnf(SPN_EF_OPL, 2, {0x62, 0xFD, 0xD0, 0x00, 0x00, 0xFF, 0xFE, 3});  // 262-?0? any LAC
  RecordCnf(SPN_EF_OPL, 3, {0x00, 0xF1, 0x30, 0x00, 0x30, 0x00, 0x20, 1});  // 001-03, LAC 0x30-0x20
  RecordCnf(SPN_EF_OPL, 4, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 1});              // ends the list
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_OPL);
  EXPECT_EQ(State(), a_spn_Idle);
  Step(SPV_NET_START_INIT_PNN_REQ, SPN_INIT_PNN);  // no network: nothing to read
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_PNN);
  struct Case {
    u16 mnc, lac;
    u8 record;
  } cases[] = {{0x10, 0x0015, 2}, {0x10, 0x0030, 3}, {0x20, 0x0001, 3}, {0x01, 0x0001, 0}, {0x10, 0xFFFF, 0}};
  for (const Case& c : cases) EXPECT_EQ(spn1_190GetPnnRecord(0x62F2, c.mnc, c.lac), c.record) << c.lac;
  EXPECT_EQ(spn1_190GetPnnRecord(0x00F1, 0x30, 0x25), 0);  // a low end above the high end matches nothing
  // Registered in LAC 0x15: record 2 read, its name in the indication.
  Register(ACC_REG_NORMAL);
  StateInd(0, 0, ACC_REG_NORMAL, k_Visited, 0x0015);
  ASSERT_EQ(State(), a_spn_PnnInitSimWait);
  EXPECT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{SPN_EF_PNN, 2}));
  RecordCnf(SPN_EF_PNN, 2, {0x43, 0x08, 0x87, 0xCF, 0x79, 0xFB, 0xCD, 0x0C, 0x8B, 0x01, 0xFF, 0xFF});
  const Received* i = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
  ASSERT_NE(i, nullptr);
  EXPECT_STREQ(s_spn_PnnName.a_Text, "OsmoLab");
  EXPECT_EQ(i->appi(offsetof(t_spn_AppiRegistrationInd, s_PnnName) - 12), 'O');
  // The list request for every LAC of 262-01: records 2 and 3.
  got.clear();
  AppiToProc(APPI_NET_GET_PNN_LIST_REQ, {0xF2, 0x62, 0x10, 0x00, 0xFF, 0xFF});
  RecordCnf(SPN_EF_PNN, 2, {0x43, 0x03, 0x80, 0x41, 0x41});
  RecordCnf(SPN_EF_PNN, 3, {0x43, 0x01});
  const Received* l = Last(PROCESS_MMI, APPI_NET_GET_PNN_LIST_CNF);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->appi(0), 2);
}

TEST_F(SpnTest, HomezoneStepAndCellBroadcastWithoutTheHomezonePlmn) {
  Offer(SPN_EF_HZ);
  DataStep();
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_BINARY_READ_REQ), 0u);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_HZ);
  Register(ACC_REG_NORMAL);
  StateInd(0, 0, ACC_REG_NORMAL, k_Home);
  const Received* i = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
  ASSERT_NE(i, nullptr);
  const size_t line1 = offsetof(t_spn_AppiRegistrationInd, v_Line1ZonalIndicator) - 12;
  EXPECT_EQ(i->appi(line1), 255);
  Appi(PROCESS_ACC, PROCESS_SPN, SPV_NET_SMSCB_DATA_IND, {0x00, 0x10, 0x00, 0xDE, 0x00, 0x11});
  const std::vector<u32> gd = Gd();
  EXPECT_NE(std::find(gd.begin(), gd.end(), 0x6A012A00u), gd.end());
}

// The homezone service on a home network made the homezone PLMN: cell
// 0x002A of LAC 0x1234 (the state reports' cell) in the home zone's cache.
class HomezoneTest : public SpnTest {
 protected:
  enum : u8 { CACHE0 = 64, CACHE1 = 65 };
  struct Zone {
    u32 x, y, radius2;
    u8 tag;
    const char* label;
  };
  // The homezone file: 18 bytes, then 26 per zone; cut to vp_Length.
  static Bytes File(const std::vector<Zone>& vp_Zones, size_t vp_Length = 122) {
    Bytes f(18 + 26 * 4, 0);
    for (size_t n = 0; n < vp_Zones.size(); ++n) {
      const Zone& z = vp_Zones[n];
      u8* p = &f[18 + 26 * n];
      for (int k = 0; k < 4; ++k) {
        p[k] = static_cast<u8>(z.x >> (24 - 8 * k));
        p[4 + k] = static_cast<u8>(z.y >> (24 - 8 * k));
        p[8 + k] = static_cast<u8>(z.radius2 >> (24 - 8 * k));
      }
      p[12] = z.tag;
      std::memset(p + 13, 0xFF, 12);
      std::memcpy(p + 13, z.label, std::strlen(z.label));
    }
    f.resize(vp_Length);
    return f;
  }
  void SetUpHomezone() {
    for (u8 f : {u8{SPN_EF_HZ}, u8{CACHE0}, u8{CACHE1}}) Offer(f);
    Registered();
    spn1_112GetDefaultPlmn(&s_spn_HomezonePlmn.v_MccValue, &s_spn_HomezonePlmn.v_MncValue);
    Appi(PROCESS_ACC, PROCESS_SPN, SPV_LIST_INFO_IND, {1, CACHE0, 3, 4});
    got.clear();
  }
  // A cell-broadcast page of the coordinates (or another header).
  void Page(const std::string& vp_Text, u8 vp_Id = 0xDD) const {
    Bytes b = {0x00, 0x10, 0x00, vp_Id, 0x00, 0x11};
    b.insert(b.end(), vp_Text.begin(), vp_Text.end());
    b.resize(6 + 13, 0);
    Appi(PROCESS_ACC, PROCESS_SPN, SPV_NET_SMSCB_DATA_IND, b);
  }
  t_spn_AppiRegistrationInd Ind() const {
    t_spn_AppiRegistrationInd i{};
    const Received* r = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
    if (r != nullptr) std::memcpy(&i, r->bytes.data(), std::min(sizeof i, r->bytes.size()));
    return i;
  }
  // The last cache record update: file, record, length, the first 4 bytes.
  Bytes CacheUpdate() const {
    const Bytes r = Requested(MOBI_SAP_RECORD_UPDATE_REQ);
    return r.size() >= 7 ? Bytes(r.begin(), r.begin() + 7) : r;
  }
  void RecordUpdateCnf(u8 vp_IndexId) const { Send(PROCESS_SAP, process, MOBI_SAP_RECORD_UPDATE_CNF, {vp_IndexId}); }
};

TEST_F(HomezoneTest, ZonesFromTheFileThenTheHomeZoneCaches) {
  SetUpHomezone();
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ASSERT_EQ(State(), a_spn_WaitInitZeltaHZ);
  // Zone 0 home, zone 1 city, zone 2 of another tag, zone 3 cut short.
  ReadCnf(SPN_EF_HZ, File({{500000, 500000, 1000000, 1, "Home"},
                           {502000, 500000, 9000000, 3, "City"},
                           {0, 0, 0, 7, "Odd"},
                           {0, 0, 0, 1, "Short"}},
                          18 + 26 * 3 + 24));
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_CNF)->appi(0), SPN_INIT_HZ);
  EXPECT_EQ(Bytes(a_spn_ZeltaActivatedHomeZonesList, a_spn_ZeltaActivatedHomeZonesList + 4),
            (Bytes{0x02, 0x13, 255, 255}));
  EXPECT_STREQ(s_spn_LineZonalLabel[1].a_Line1ZonalLabel, "City");
  EXPECT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{CACHE0, 1}));
  RecordCnf(CACHE0, 1, {0xFF, 0xFF, 0xFF, 0xFF});
  RecordCnf(CACHE0, 2, {0x12, 0x34, 0x00, 0x2A});
  EXPECT_EQ(Count(PROCESS_MMI, APPI_NET_REGISTRATION_IND), 0u);
  RecordCnf(CACHE0, 3, {0x77, 0x77, 0x00, 0x01});
  EXPECT_EQ(State(), a_spn_Idle);
  // The cell is cached: line 1 shows the home zone with its label.
  const t_spn_AppiRegistrationInd i = Ind();
  EXPECT_EQ(i.v_Line1ZonalIndicator, SPN_ZONE_HOME);
  EXPECT_STREQ(i.a_Line1ZonalLabel, "Home");
  EXPECT_EQ(i.v_AlphabetLine1, 4);  // the default alphabet, converted
  EXPECT_EQ(i.v_Line2ZonalIndicator, 255);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_NET_LISTEN_FILTER_REQ)->appi(0, 6), (Bytes{0x00, 0x10, 0x00, 0xDD, 0x00, 0x11}));
  // Another cell: no zone until cell broadcast places it; the state report
  // asks for the pages.
  got.clear();
  StateInd(0, 0, ACC_REG_NORMAL, k_Home, 0x5678);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  EXPECT_NE(Last(PROCESS_ACC, SPV_NET_LISTEN_FILTER_REQ), nullptr);
  // Inside both zones: the home zone's cache gets the cell in its free
  // record, the city zone's dynamic cache too; the home zone wins line 1.
  Page("501000500000");
  ASSERT_EQ(State(), a_spn_UpdateCacheSimFile);
  EXPECT_EQ(CacheUpdate(), (Bytes{CACHE0, 1, 4, 0x56, 0x78, 0x00, 0x2A}));
  Page("000000000000");  // kept until the update is answered
  RecordUpdateCnf(CACHE0);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, SPN_ZONE_HOME);
  // The saved page, out of both zones, follows at once: the cached cell is
  // written back free, and the dynamic entry goes.
  ASSERT_EQ(State(), a_spn_UpdateCacheSimFile);
  EXPECT_EQ(CacheUpdate(), (Bytes{CACHE0, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
  RecordUpdateCnf(CACHE0);
  EXPECT_EQ(State(), a_spn_Idle);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  StateInd(0, 0, ACC_REG_NORMAL, k_Home, 0x5678);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  // Inside the city zone only: its dynamic cache answers the next report.
  Page("504000500000");
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, SPN_ZONE_CITY);
  StateInd(0, 0, ACC_REG_NORMAL, k_Home, 0x5678);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, SPN_ZONE_CITY);
  EXPECT_STREQ(Ind().a_Line1ZonalLabel, "City");
  // While roaming the zonal fields are 255.
  StateInd(0, 0, ACC_REG_NORMAL, k_Visited, 0x5678);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 255);
}

TEST_F(HomezoneTest, TheZoneTestAndItsPages) {
  SetUpHomezone();
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ReadCnf(SPN_EF_HZ, File({{100000, 100000, 25, 3, "C"}}));
  EXPECT_EQ(State(), a_spn_Idle);
  EXPECT_NE(Last(PROCESS_ACC, SPV_NET_LISTEN_FILTER_REQ), nullptr);
  struct Case {
    const char* page;
    u8 line1;
  } cases[] = {
      {"100003100004", 3},   // 3, 4: on the radius
      {"099997099996", 3},   // the other side
      {"100004100004", 0},   // 32 > 25
      {"10000310000", 0},    // 11 characters
      {"1000031000040", 0},  // 13 characters
      {"10000310000x", 0},   // not a number
  };
  for (const Case& c : cases) {
    Page(c.page);
    EXPECT_EQ(Ind().v_Line1ZonalIndicator, c.line1) << c.page;
  }
  // 10001 on one axis is outside whatever the radius.
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ReadCnf(SPN_EF_HZ, File({{100000, 100000, 0xFFFFFFFF, 3, "C"}}));
  Page("110000100000");
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 3);
  Page("110001100000");
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  // Another page: line 1 none and a report.
  const size_t gd = Gd().size();
  Page("110000100000", 0xDE);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  ASSERT_EQ(Gd().size(), gd + 1);
  EXPECT_EQ(Gd().back(), 0x6A012A00u);
}

TEST_F(HomezoneTest, ReadErrorsAndAShortFile) {
  SetUpHomezone();
  Appi(PROCESS_ACC, PROCESS_SPN, SPV_LIST_INFO_IND, {1, CACHE1, 2, 4});  // the other list kept too
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  SimErr(MOBI_SAP_BINARY_READ_ERR, SPN_EF_HZ);
  EXPECT_EQ(Last(PROCESS_ACC, SPV_START_INIT_ERR)->appi(2), SPN_INIT_HZ);
  EXPECT_EQ(State(), a_spn_Idle);
  // Two home zones: a failed cache read empties that cache and the next
  // zone's cache is read.
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ReadCnf(SPN_EF_HZ, File({{1, 1, 1, 1, "A"}, {2, 2, 2, 1, "B"}}));
  EXPECT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{CACHE0, 1}));
  SimErr(sap_Err(MOBI_SAP_RECORD_READ_REQ), CACHE0);
  EXPECT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{CACHE1, 1}));
  RecordCnf(CACHE1, 1, {0x12, 0x34, 0x00, 0x2A});
  RecordCnf(CACHE1, 2, {0x12});
  EXPECT_EQ(State(), a_spn_Idle);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, SPN_ZONE_HOME);
  EXPECT_STREQ(Ind().a_Line1ZonalLabel, "B");
  // A cache holds 21 records, whatever the file has.
  Appi(PROCESS_ACC, PROCESS_SPN, SPV_LIST_INFO_IND, {1, CACHE0, 30, 4});
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ReadCnf(SPN_EF_HZ, File({{1, 1, 1, 1, "A"}}));
  for (u8 r = 1; r <= 21; ++r) {
    ASSERT_EQ(Requested(MOBI_SAP_RECORD_READ_REQ), (Bytes{CACHE0, r}));
    RecordCnf(CACHE0, r, {0xFF, 0xFF, 0xFF, 0xFF});
  }
  EXPECT_EQ(State(), a_spn_Idle);
  EXPECT_EQ(Count(PROCESS_SAP, MOBI_SAP_RECORD_READ_REQ), 21u + 3u);
  // A file shorter than its first zone: no zone at all.
  Step(SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ);
  ReadCnf(SPN_EF_HZ, File({{1, 1, 1, 1, "A"}}, 18 + 24));
  EXPECT_EQ(a_spn_ZeltaActivatedHomeZonesList[0], 255);
  EXPECT_EQ(Ind().v_Line1ZonalIndicator, 0);
  EXPECT_EQ(Held(), held_base);
}

}  // namespace
