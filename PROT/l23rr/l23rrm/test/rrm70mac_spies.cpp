// RR's requests to MAC and RLC and its direct calls of MAC (recorded by
// this binary's own MAC): one abort at a time, the SI update after power
// or cell allocation changes, the RLC downlink configuration and DRX
// period, start responses with the PSI2 instances, the retry bit.
#include <cstring>

#include "mac.h"
#include "rrm40gprs.h"
#include "rrmtest.h"

namespace {

// Keeps the arguments of the latest direct start response from RR, while calls counts up over
// successive ones. Pointers are kept as they come, without copying what they point at, so the
// tests can compare them with the addresses of RR's own storage.
struct StartRsp {
  int calls = 0;
  t_mac_PrachCtrlParam prach{};
  const u8* psi1 = nullptr;
  const u8* psi2[8] = {};
  const u8 *psi3 = nullptr, *psi13 = nullptr, *si13 = nullptr, *ca = nullptr;
  u8 pmax = 0, type = 0, retry = 0, next = 0;
  const u8* tlli = nullptr;
} g_Start;

}  // namespace

// Defined outside the unnamed namespace so that it has external linkage and RR's call links to it.
// The call is direct, so the tests can look at g_Start straight away without Run().
void mac06_00RamStartMacProcedureRsp(t_mac_PrachCtrlParam sp_Prach, const u8* pp_Psi1, const u8* p21, const u8* p22,
                                     const u8* p23, const u8* p24, const u8* p25, const u8* p26, const u8* p27,
                                     const u8* p28, const u8* pp_Psi3, const u8* pp_Psi13, const u8* pp_Si13,
                                     const u8* ap_Ca, u8 vp_Pmax, const u8*, const u8*, const u8*, u8 vp_Type,
                                     u8 vp_Retry, u8 vp_Next, const u8* ap_Tlli) {
  // The initialisers follow the member order of StartRsp, so moving a field there means moving it
  // here too. The old count is read before the assignment replaces the whole record.
  g_Start = {g_Start.calls + 1, sp_Prach, pp_Psi1, {p21, p22, p23, p24, p25, p26, p27, p28}, pp_Psi3, pp_Psi13, pp_Si13,
             ap_Ca, vp_Pmax, vp_Type, vp_Retry, vp_Next, ap_Tlli};
}

namespace {

using namespace rrmtest;

class MacRlc : public RrTest {
 protected:
  // The variables set here are globals that outlive a test, so each test starts again from one
  // camped cell, ARFCN 871, and cleared request state.
  void SetUp() override {
    RrTest::SetUp();
    ClearCells();
    cell = AddCell(871, 40);
    p_rrm_CampedCellPtr = cell;
    g_Start = {};
    v_rrm_MacProcedure_AbortCause = 0;
    v_rrm_PmaxOrCellDesc = 0;
    std::memset(&v_rrm_MsIdentity, 0, sizeof v_rrm_MsIdentity);
  }
  // The same row p_rrm_CampedCellPtr points at, so a power value written through it is what RR
  // reads for the camped cell.
  T_cell_info* cell = nullptr;
};

TEST_F(MacRlc, OneAbortAtATime) {
  EXPECT_TRUE(rrm70_05CreAbortMacProcedureReq(9));
  // The refused request must leave the stored cause at 9. The message itself has no body, so the
  // cause is found only in the variable.
  EXPECT_FALSE(rrm70_05CreAbortMacProcedureReq(11));
  Run();
  EXPECT_EQ(Of(RAM_ABORT_MAC_PROCEDURE_REQ).size(), 1u);
  EXPECT_EQ(v_rrm_MacProcedure_AbortCause, 9);
  EXPECT_EQ(Last().to, rtk_MakeIdentity(0, PROCESS_MAC));
  EXPECT_TRUE(Last().body.empty());
}

TEST_F(MacRlc, UpdateSiCarriesWhatChanged) {
  // The upper three bits are set on purpose: the expected 7 shows that only the low five bits go
  // into the request.
  cell->ms_txpwr_max_cch = 0xE0 | 7;
  for (u8 i = 0; i < 16; ++i) a_rrm_CampedSysinfo[RRM_SLOT_SI1][3 + i] = static_cast<u8>(0x10 + i);
  v_rrm_PmaxOrCellDesc = 0x01;
  rrm70_11CreUpdateSiReq();
  // Adding bit 0x02 puts the 16 cell allocation octets from SI1 in the body; with 0x01 alone they
  // are all 0xFF. The flags are set afresh because sending clears them.
  v_rrm_PmaxOrCellDesc = 0x03;
  rrm70_11CreUpdateSiReq();
  Run();
  const auto r = Of(RAM_UPDATE_SI_REQ);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].body, Cat({Bytes(16, 0xFF), {7, 0x01, 0xFF, 0xFF}}));
  Bytes ca(16);
  for (u8 i = 0; i < 16; ++i) ca[i] = static_cast<u8>(0x10 + i);
  EXPECT_EQ(r[1].body, Cat({ca, {7, 0x03, 0xFF, 0xFF}}));
  EXPECT_EQ(v_rrm_PmaxOrCellDesc, 0);
}

TEST_F(MacRlc, DownlinkConfigurationAndDrxPeriods) {
  const u8 tlli[4] = {0xC0, 1, 2, 3}, ptmsi[4] = {1, 2, 3, 4};
  std::memcpy(v_rrm_MsIdentity.tlli, tlli, 4);
  std::memcpy(v_rrm_MsIdentity.ptmsi, ptmsi, 4);
  v_rrm_MsIdentity.imsi_length = 2;
  v_rrm_MsIdentity.imsi[0] = 0x09;
  v_rrm_MsIdentity.imsi[1] = 0x10;
  v_rrm_BsCvMax = 15;
  v_rrm_ControlAckType = 0;
  v_rrm_AccessBurstType = 1;
  v_rrm_NonDrxFlags = 0;
  struct Case {
    u8 status, spgc, pa_mfrms;
    u16 period;
  };
  // The period counts TDMA frames. On the CCCH, pa_mfrms 0 gives (0 + 2) * 51 = 102 and 2 gives (2
  // + 2) * 51 = 204. With spgc set it is 8 * 51 = 408, and on the PCCCH 8 * 52 = 416.
  for (const Case c : {Case{RRM_CAMPED_NORMAL, 0, 0, 102}, Case{RRM_PACKET_IDLE_CCCH, 0, 2, 204},
                       Case{RRM_PACKET_IDLE_CCCH, 1, 0, 408}, Case{RRM_PACKET_IDLE_PCCCH, 0, 0, 416}}) {
    v_rrm_CampedStatus = c.status;
    v_rrm_SpgcCcchSup = c.spgc;
    v_rrm_BaPaMfrms = c.pa_mfrms;
    rrm72_02CreDwUpdateConfigReq();
    Run();
    const Bytes& b = Last().body;
    ASSERT_EQ(Last().op, RLM_DW_UPDATE_CONFIG_REQ);
    EXPECT_EQ(Last().to, rtk_MakeIdentity(0, PROCESS_RLD));
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 12), (Bytes{0xC0, 1, 2, 3, 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}));
    // The length comes first, then the two IMSI octets, and 0xFF fills the rest of the eight-octet
    // field.
    EXPECT_EQ(Bytes(b.begin() + 12, b.begin() + 21), (Bytes{2, 0x09, 0x10, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(b[21], 15);
    EXPECT_EQ(b[22], 0x11);
    EXPECT_EQ(b[23], 0);
    EXPECT_EQ(rtk_GetBe16(&b[24]), c.period) << int(c.status) << " " << int(c.spgc);
  }
  rrm72_01CreUpUpdateConfigReq();
  Run();
  EXPECT_EQ(Last().to, rtk_MakeIdentity(0, PROCESS_RLU));
  EXPECT_EQ(Last().body, (Bytes{0xC0, 1, 2, 3}));
}

TEST_F(MacRlc, RetryBitAndProcedureErrors) {
  v_rrm_RetryBit = 1;
  rrm72_03CreDwUpdateRetryBit();
  // A value other than a bit is still sent, but as 0xFF, and is reported.
  v_rrm_RetryBit = 2;
  rrm72_03CreDwUpdateRetryBit();
  Run();
  const auto r = Of(RLM_UPDATE_RETRY_BIT_REQ);
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(r[0].body[0], 1);
  EXPECT_EQ(r[1].body[0], 0xFF);
  EXPECT_TRUE(HasGd(0x0C480300));
  v_rrm_MacProcedure_Type = 3;
  rrm70_04CreStartMacProcedureErr(16);
  rrm70_01CreMacProcedureAllowedReq(1);
  // No assignment message is held in this test, so nothing goes to MAC and a report is made
  // instead.
  rrm70_02CrePdchAssignForDwReq();
  Run();
  EXPECT_EQ(Of(RAM_START_MAC_PROCEDURE_ERR)[0].body[0], 3);
  EXPECT_EQ(Of(RAM_START_MAC_PROCEDURE_ERR)[0].body[1], 16);
  // The first two octets are the camped ARFCN, high octet first: 0x0367 = 871.
  EXPECT_EQ(Of(RAM_MAC_PROCEDURE_ALLOWED_REQ)[0].body, (Bytes{0x03, 0x67, 1, 0xFF}));
  EXPECT_TRUE(Of(RAM_PDCH_ASSIGN_FOR_DW_REQ).empty());
  EXPECT_TRUE(HasGd(0x0C460200));
}

TEST_F(MacRlc, StartResponses) {
  t_GprsSysInfoBit& s = s_rrm_SysInfoBit;
  // The count is the highest instance number: 2 means instances 0, 1 and 2 are passed, and the
  // other five pointers stay null.
  s.Psi2Count = 2;
  v_rrm_MacProcedure_Type = 1;
  // Radio priority indexes both PRACH tables, so 2 picks retrans[2] = 2 and levels[2] = 6.
  v_rrm_MacProcedure_RadioPrio = 2;
  const u8 retrans[4] = {0, 1, 2, 3}, levels[4] = {4, 5, 6, 7};
  std::memcpy(v_rrm_PrachMaxRetrans, retrans, 4);
  std::memcpy(v_rrm_PrachPersistenceLevel, levels, 4);
  v_rrm_PrachS = 9;
  v_rrm_PrachTxInt = 10;
  cell->gprs_ms_txpwr_max_cch = 0x20 | 5;
  rrm70_09CreStartMacProcedureRsp(5);
  ASSERT_EQ(g_Start.calls, 1);
  EXPECT_EQ(g_Start.prach.v_MaxRetrans, 2);
  EXPECT_EQ(g_Start.prach.v_PersLevel, 6);
  EXPECT_EQ(g_Start.prach.v_S, 9);
  EXPECT_EQ(g_Start.psi1, s.a_Psi1);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(g_Start.psi2[i], i <= 2 ? s.a_Psi2[i] : nullptr) << i;
  EXPECT_EQ(g_Start.psi3, s.a_Psi3);
  EXPECT_EQ(g_Start.psi13, nullptr);
  EXPECT_EQ(g_Start.ca, nullptr);
  EXPECT_EQ(g_Start.pmax, 5);
  EXPECT_EQ(g_Start.tlli, v_rrm_MsIdentity.tlli);
  // A radio priority outside 0..3 from MAC uses the last entry.
  v_rrm_MacProcedure_RadioPrio = 7;
  rrm70_09CreStartMacProcedureRsp(5);
  EXPECT_EQ(g_Start.prach.v_MaxRetrans, 3);
  EXPECT_TRUE(HasGd(0x0C460903));
  // Without PBCCH: SI13 and the cell allocation; the old TLLI for type 3.
  s.a_SiPsi13[0] = 0x01;
  cell->ms_txpwr_max_cch = 0xE0 | 12;
  v_rrm_MacProcedure_Type = 3;
  v_rrm_MsIdentity.old_tlli_flag = 1;
  v_rrm_CauseOfPccoFailure = 10;
  rrm70_09CreStartMacProcedureRsp(2);
  EXPECT_EQ(g_Start.si13, s.a_SiPsi13);
  EXPECT_EQ(g_Start.psi13, nullptr);
  EXPECT_EQ(g_Start.ca, &a_rrm_CampedSysinfo[RRM_SLOT_SI1][3]);
  EXPECT_EQ(g_Start.pmax, 12);
  // PrachS is still 9 from above, but without PBCCH the parameter goes out as 0xFF.
  EXPECT_EQ(g_Start.prach.v_S, 0xFF);
  EXPECT_EQ(g_Start.next, 1);
  EXPECT_EQ(g_Start.tlli, v_rrm_MsIdentity.old_tlli);
  // MacRlc::SetUp does not reset this global, so the test does it.
  v_rrm_CauseOfPccoFailure = 0;
}

}  // namespace

TEST_F(MacRlc, PdchAssignmentReachesMacInAWholeBlock) {
  const Bytes msg = {0x06, 0x23, 0x0C, 0xA0, 50};
  // Room for the message header, two leading octets (the second is the length) and the message
  // itself.
  auto* held = static_cast<T_FsmMsg*>(RtkGetMemory(sizeof(t_MsgHeader) + 2 + msg.size()));
  u8* b = rrm_Body(held);
  b[0] = 0;
  b[1] = static_cast<u8>(msg.size());
  std::memcpy(b + 2, msg.data(), msg.size());
  p_rrm_PdchAssignMsgPtr = held;
  rrm70_02CrePdchAssignForDwReq();
  Run();
  const auto v = Of(RAM_PDCH_ASSIGN_FOR_DW_REQ);
  ASSERT_EQ(v.size(), 1u);
  // RR must drop its pointer once the message is handed over, or a later request would find it
  // again.
  EXPECT_EQ(p_rrm_PdchAssignMsgPtr, nullptr);
  // The request carries the block's address as a 32-bit value, high octet first, not the octets
  // themselves.
  auto* block = rtk_U32ToPtr<u8>(rtk_GetBe32(v[0].body.data()));
  ASSERT_NE(block, nullptr);
  // MAC's decoder reads MAC_PDCH_ASSIGN_BLOCK octets: the message, then zeros.
  EXPECT_EQ(Bytes(block, block + msg.size()), msg);
  EXPECT_EQ(Bytes(block + msg.size(), block + MAC_PDCH_ASSIGN_BLOCK), Bytes(MAC_PDCH_ASSIGN_BLOCK - msg.size(), 0));
  // The test takes MAC's place as receiver, so releasing the block falls to it.
  RtkReleaseMemory(block);
}
