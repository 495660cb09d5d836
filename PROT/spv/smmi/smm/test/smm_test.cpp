// SIM files in phone memory: SMM in its task with test processes for SIM
// access, the parameter store's flash process (answering from the RAM
// images) and the files' owners.
#include <gtest/gtest.h>

#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rtkmsgtest.h"
#include "sapi.h"
#include "smm.h"
#include "smmi.h"
#include "upvi.h"

namespace {

// A copy of one message that a test process received. body counts from the first byte after the
// header, and at() throws past the end, so a message that is too short fails the test. body16
// takes the low byte first: 2, 0 gives 2.
struct Msg {
  t_ProcessIdentity from, to;
  t_OperationType op;
  std::vector<u8> bytes;
  u8 body(size_t i) const { return bytes.at(sizeof(t_MsgHeader) + i); }
  u16 body16(size_t i) const { return static_cast<u16>(body(i) | body(i + 1) << 8); }
};
std::vector<Msg> g_Got;
struct Forwarded {
  u8 process, report;
  t_OperationType op;
};
// Filled by the acc2_101ForwSimError defined below, which takes the place of the real one.
std::vector<Forwarded> g_Forwarded;

// Plays every process SMM talks to. Each message is noted as a copy of its bytes, since its memory
// is not the test's to keep. Only a block read gets a reply; a test that needs an answer from the
// SIM sends it itself as PROCESS_SAP.
const t_OperationDescriptor* Peer(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Got.push_back({m->s_Transmitter, m->s_Receiver, m->v_OperationType, std::vector<u8>(b, b + m->v_Length)});
  if (m->v_OperationType == MOBI_FMM_READ_BLOCKNAME_REQ) {
    // The parameter store answers from the block's RAM image.
    const u16 vl_Block = reinterpret_cast<const t_fmm_ReadBlockNameReq*>(m)->v_BlockName;
    t_fmm_ReadBlockNameCnf sl_Cnf{};
    sl_Cnf.v_BlockName = vl_Block;
    // The table gives the number of bytes to copy. The rest of a_Data stays zero, so 0xFF behind
    // them in SMM's answer must come from SMM's own padding.
    const u8 vl_Size = smm1_109GetIndexAddInConvTable(smm1_102GetSapIndexId(vl_Block))->v_EepromFileLength;
    if (const u8* pl_Image = hfd2_30ReadBlockNameInRamImage(vl_Block)) std::memcpy(sl_Cnf.a_Data, pl_Image, vl_Size);
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, MOBI_FMM_READ_BLOCKNAME_CNF, sl_Cnf);
  }
  return nullptr;
}

constexpr u8 ka_Peers[] = {PROCESS_SAP, PROCESS_FMM, PROCESS_GMM, PROCESS_SPM, PROCESS_SPB,
                           PROCESS_SPP, PROCESS_SPC, PROCESS_SPG};

class SmmTest : public rtkmsgtest::KernelTest {
 protected:
  // The test processes and SMM's table are registered before the tasks that run them start.
  // Reports are cleared last, so that a test counts only its own.
  void SetUp() override {
    KernelTest::SetUp();
    g_Got.clear();
    g_Forwarded.clear();
    for (u8 p : ka_Peers) rtktest_HostFunction(p, Peer);
    rtktest_HostProcess(PROCESS_SMM, ar_smm_Init);
    for (u8 t : {7, 8, 12}) StartTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
    StartTask(14, 110, [] {
      // The instance is created inside task 14, ahead of the loop that serves it.
      smm1_0InitProcess();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(14));
    });
    din3_GdClearReports();
  }
  // The file is on the SIM and readable and writable now.
  static void OnSim(u8 vp_Index) {
    // Access rights and file status are set together so that SMM's access test grants both reading
    // and writing. Without this call a file marked for the SIM takes the phone memory path.
    s_upv_SimAccessRights.v_SimAccess = UPV_SIM_ACCESS_NORMAL;
    s_upv_SimAccessRights.v_Chv1Status = 1;
    t_upv_FileStatus& r = a_upv_StatusOfFile[vp_Index];
    r.v_Activation = UPV_STATUS_YES;
    r.v_Invalidation = UPV_STATUS_YES;
    r.v_AccessRead = UPV_AC_CHV1;
    r.v_AccessWrite = UPV_AC_CHV1;
  }
  // The bytes of vp_Body follow the header directly, in the layout of the request, with the index
  // first. Tests look at the results as soon as this returns, so they count on the tasks having
  // run by then.
  static void Send(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From = PROCESS_SPM) {
    auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
    std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_SMM), vp_Op, m);
  }
  // Searches from the newest message back. The pointer goes into g_Got, so it holds only until
  // another message is noted or the list is cleared.
  static const Msg* Last(t_OperationType vp_Op) {
    for (auto i = g_Got.rbegin(); i != g_Got.rend(); ++i)
      if (i->op == vp_Op) return &*i;
    return nullptr;
  }
  static void Block(u16 vp_Block, std::vector<u8> vp_Bytes) {
    // The save call gets no length, so the image is filled up to 256 bytes, the size SMM uses for
    // its own images.
    vp_Bytes.resize(256, 0xFF);
    hfd2_31SaveBlockNameInRamImage(vp_Block, vp_Bytes.data());
  }
  static std::vector<u8> Stored(u16 vp_Block, size_t vp_Count) {
    const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
    return std::vector<u8>(p, p + vp_Count);
  }
};

}  // namespace

// Stands outside the unnamed namespace so that SMM's calls link to it. It notes the call and does
// nothing with the SIM error itself.
u8 acc2_101ForwSimError(u8 vp_Process, t_MsgHeader* pp_Error, u8 vp_Report) {
  g_Forwarded.push_back({vp_Process, vp_Report, pp_Error->v_OperationType});
  return 0;
}

namespace {

TEST_F(SmmTest, ConversionTableLookups) {
  EXPECT_EQ(smm1_101GetBlocknameNumber(23, 2), 0x0F33);
  // Index 50 has no row: the answer is 0, and no report is made.
  EXPECT_EQ(smm1_101GetBlocknameNumber(50, 1), 0);
  EXPECT_EQ(smm1_102GetSapIndexId(0x0F33), 23);
  EXPECT_EQ(smm1_102GetSapIndexId(0x1605), 36);
  EXPECT_EQ(smm1_107GetTheRecordNumber(0x0F33), 2);
  EXPECT_EQ(smm1_107GetTheRecordNumber(0x0F4F), 1);
  EXPECT_EQ(smm1_2RecordLength(23), 28);
  EXPECT_EQ(smm1_3NumberOfRecord(23), 2);
  EXPECT_EQ(smm1_3NumberOfRecord(24), 0);
  EXPECT_TRUE(din3_GdReportCount() == 0);
  // File 23 ends at 0x0F33 and file 49 at 0x0F4F, so both names lie one past the end of a file.
  // Each lookup reports under its own code.
  EXPECT_EQ(smm1_102GetSapIndexId(0x0F34), 0);
  EXPECT_EQ(smm1_107GetTheRecordNumber(0x0F50), 0);
  ASSERT_EQ(din3_GdReportCount(), 2u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x6D016600u);
  EXPECT_EQ(din3_GdReport(1).v_Code, 0x6D016B00u);
}

TEST_F(SmmTest, ReadsFromPhoneMemoryPadToTheSimLength) {
  Block(0x0F4C, {0x11, 0xF2, 0xFF});
  Block(0x0F4D, {0x07});
  Block(0x0F33, {0x01, 0x02, 0x03});
  struct Case {
    const char* what;
    t_OperationType op;
    std::vector<u8> body;
    t_OperationType answer;
    u8 owner;
    u16 length;
    std::vector<u8> data;
  } const cases[] = {
      {"EF ECC", MOBI_SMM_BINARY_READ_REQ, {39}, MOBI_SMM_BINARY_READ_CNF, PROCESS_SPC, 3,
       {0x11, 0xF2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"EF SMSS (SIM not ready)", MOBI_SMM_BINARY_READ_REQ, {24}, MOBI_SMM_BINARY_READ_CNF, PROCESS_SPM, 1,
       {0x07, 0xFF}},
  };
  // No OnSim call comes before, so file 24 is read from phone memory although its row asks for the
  // SIM first.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    g_Got.clear();
    Send(c.op, c.body);
    const Msg* m = Last(c.answer);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(rtk_IdentityProcess(m->to), c.owner);
    EXPECT_EQ(m->bytes.size(), 268u);
    EXPECT_EQ(m->body(0), c.body[0]);
    EXPECT_EQ(m->body16(2), c.length);
    for (size_t i = 0; i < c.data.size(); ++i) EXPECT_EQ(m->body(4 + i), c.data[i]) << i;
  }
  g_Got.clear();
  // The record answer is laid out differently: record number at 1, one-byte length at 2 and data
  // from 3, where the binary answer has a two-byte length at 2 and data from 4.
  Send(MOBI_SMM_RECORD_READ_REQ, {23, 2});
  const Msg* r = Last(MOBI_SMM_RECORD_READ_CNF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->body(1), 2);
  EXPECT_EQ(r->body(2), 28);
  EXPECT_EQ(r->body(3), 0x01);
  EXPECT_EQ(r->body(5), 0x03);
}

TEST_F(SmmTest, SpecialReadTriesTheSimFirst) {
  OnSim(35);
  Block(0x1604, {9, 8, 7, 6, 5, 4, 3, 2, 1});
  Send(MOBI_SMM_BINARY_READ_REQ, {35}, PROCESS_GMM);
  const Msg* q = Last(MOBI_SAP_BINARY_READ_REQ);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->from, rtk_MakeIdentity(0, PROCESS_SMM));
  EXPECT_EQ(q->body(0), 35);
  // The SIM's data go on unchanged.
  t_sap_BinaryReadCnf sl_Cnf{};
  sl_Cnf.v_IndexId = 35;
  sl_Cnf.v_LengthData = 9;
  // 0xAB differs from the stored first byte 9, so the answer shows which copy it came from.
  sl_Cnf.a_BinaryData[0] = 0xAB;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_SMM), MOBI_SAP_BINARY_READ_CNF, sl_Cnf);
  const Msg* c = Last(MOBI_SMM_BINARY_READ_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(c->to), PROCESS_GMM);
  EXPECT_EQ(c->body(4), 0xAB);
  // An empty answer and an error fall back on the stored copy.
  for (const bool vl_Error : {false, true}) {
    g_Got.clear();
    if (vl_Error) {
      t_sap_MobiErr sl_Err{};
      sl_Err.v_IndexId = 35;
      sl_Err.v_CauseSelect = 0x47;
      sl_Err.v_Sw1 = 0x98;
      sl_Err.v_Sw2 = 0x04;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_SMM), MOBI_SAP_BINARY_READ_ERR,
                  sl_Err);
    } else {
      sl_Cnf.v_LengthData = 0;
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_SMM), MOBI_SAP_BINARY_READ_CNF,
                  sl_Cnf);
    }
    const Msg* f = Last(MOBI_SMM_BINARY_READ_CNF);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(rtk_IdentityProcess(f->to), PROCESS_GMM);
    EXPECT_EQ(f->body16(2), 9);
    EXPECT_EQ(f->body(4), 9);
    // Data start at 4, so 12 is the ninth and last stored byte.
    EXPECT_EQ(f->body(12), 1);
  }
  // Two rounds ran but only the error is passed on; an empty answer does not count as one.
  ASSERT_EQ(g_Forwarded.size(), 1u);
  EXPECT_EQ(g_Forwarded[0].process, PROCESS_SMM);
  EXPECT_EQ(g_Forwarded[0].report, 255);
  EXPECT_EQ(g_Forwarded[0].op, MOBI_SAP_BINARY_READ_ERR);
}

TEST_F(SmmTest, RecordUpdateStoresTheLastBytesOfTheRecord) {
  for (const u8 vl_Record : {1, 2}) {
    std::vector<u8> body = {23, vl_Record, 40};
    for (u8 i = 0; i < 40; ++i) body.push_back(i);
    g_Got.clear();
    Send(MOBI_SMM_RECORD_UPDATE_REQ, body);
    std::vector<u8> want;
    // 40 bytes less the 28 of the SIM record leave 12, the first byte that is kept.
    for (u8 i = 12; i < 40; ++i) want.push_back(i);
    EXPECT_EQ(Stored(static_cast<u16>(0x0F31 + vl_Record), 28), want);
    const Msg* c = Last(MOBI_SMM_RECORD_UPDATE_CNF);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->body(0), 23);
    EXPECT_EQ(c->body(1), vl_Record);
    EXPECT_EQ(rtk_IdentityProcess(c->to), PROCESS_SPM);
  }
  // Shorter than the SIM record: what it has, nothing before it.
  Send(MOBI_SMM_RECORD_UPDATE_REQ, {23, 1, 3, 0xA1, 0xA2, 0xA3});
  const std::vector<u8> s = Stored(0x0F32, 28);
  EXPECT_EQ(s[0], 0xA1);
  EXPECT_EQ(s[2], 0xA3);
  // The loop above left 15 at this place, so 0xFF shows that a short record replaces the old one
  // whole.
  EXPECT_EQ(s[3], 0xFF);
  // A record the file does not have is refused, nothing confirmed.
  g_Got.clear();
  Send(MOBI_SMM_RECORD_UPDATE_REQ, {23, 3, 1, 0});
  EXPECT_EQ(Last(MOBI_SMM_RECORD_UPDATE_CNF), nullptr);
}

TEST_F(SmmTest, LanguageWrittenToTheSimIsKeptEvenWhenRefused) {
  OnSim(UPV_EF_LP);
  Block(0x0F4F, {0x00});
  Send(MOBI_SMM_BINARY_UPDATE_REQ, {UPV_EF_LP, 0, 2, 0, 0x05, 0x01}, PROCESS_SPP);
  const Msg* q = Last(MOBI_SAP_BINARY_UPDATE_REQ);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->body16(2), 2);
  EXPECT_EQ(Last(MOBI_SMM_BINARY_UPDATE_CNF), nullptr);
  t_sap_MobiErr sl_Err{};
  sl_Err.v_IndexId = UPV_EF_LP;
  sl_Err.v_CauseSelect = 0x47;
  sl_Err.v_Sw1 = 0x98;
  sl_Err.v_Sw2 = 0x04;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_SMM), MOBI_SAP_BINARY_UPDATE_ERR, sl_Err);
  const Msg* c = Last(MOBI_SMM_BINARY_UPDATE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->body(0), UPV_EF_LP);
  EXPECT_EQ(rtk_IdentityProcess(c->to), PROCESS_SPP);
  // Of 0x05, 0x01 only the first goes into the one-byte block, and it does so although the SIM
  // refused the update.
  EXPECT_EQ(Stored(0x0F4F, 1), (std::vector<u8>{0x05}));
  ASSERT_EQ(g_Forwarded.size(), 1u);
}

TEST_F(SmmTest, GprsFileThatTheSimRefusesIsKeptInPhoneMemory) {
  OnSim(36);
  std::vector<u8> body = {36, 0, 14, 0};
  for (u8 i = 0; i < 14; ++i) body.push_back(static_cast<u8>(0x40 + i));
  Send(MOBI_SMM_BINARY_UPDATE_REQ, body, PROCESS_GMM);
  ASSERT_NE(Last(MOBI_SAP_BINARY_UPDATE_REQ), nullptr);
  t_sap_MobiErr sl_Err{};
  sl_Err.v_IndexId = 36;
  sl_Err.v_CauseSelect = 0x47;
  sl_Err.v_Sw1 = 0x92;
  sl_Err.v_Sw2 = 0x40;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SAP), rtk_MakeIdentity(0, PROCESS_SMM), MOBI_SAP_BINARY_UPDATE_ERR, sl_Err);
  ASSERT_NE(Last(MOBI_SMM_BINARY_UPDATE_CNF), nullptr);
  EXPECT_EQ(rtk_IdentityProcess(Last(MOBI_SMM_BINARY_UPDATE_CNF)->to), PROCESS_GMM);
  // Index, one spare byte and the two length bytes come before the data, hence the 4.
  EXPECT_EQ(Stored(0x1605, 14), std::vector<u8>(body.begin() + 4, body.end()));
  EXPECT_TRUE(g_Forwarded.empty());  // not for EF LOCIGPRS
}

TEST_F(SmmTest, UpdateInPhoneMemoryKeepsTheRestOfTheBlock) {
  // One value throughout makes a change behind the three updated bytes visible.
  Block(0x0F1F, std::vector<u8>(32, 0x11));
  Send(MOBI_SMM_BINARY_UPDATE_REQ, {32, 0, 3, 0, 0xA, 0xB, 0xC}, PROCESS_SPB);
  std::vector<u8> want(32, 0x11);
  want[0] = 0xA;
  want[1] = 0xB;
  want[2] = 0xC;
  EXPECT_EQ(Stored(0x0F1F, 32), want);
  const Msg* c = Last(MOBI_SMM_BINARY_UPDATE_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(c->to), PROCESS_SPB);
  EXPECT_EQ(Last(MOBI_SAP_BINARY_UPDATE_REQ), nullptr);
}

TEST_F(SmmTest, OtherMessagesAreReportedAndTheNewCardIsTakenSilently) {
  // 0x227B has a handler of its own in SMM and makes no report. 0x1234 has none and goes to
  // smm1_99SemUnexpected, where the report code is 0x6D80 followed by the operation.
  Send(0x227B, {});
  EXPECT_EQ(din3_GdReportCount(), 0u);
  Send(0x1234, {});
  ASSERT_EQ(din3_GdReportCount(), 1u);
  EXPECT_EQ(din3_GdReport(0).v_Code, 0x6D801234u);
  EXPECT_EQ(din3_GdReport(0).v_Level, DIN_GD_NON_BLOCKING);
}

}  // namespace
