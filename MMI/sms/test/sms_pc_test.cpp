// The PC connection's requests on the phone-memory store: the answers sent
// to ATPCTM (the kernel's send is recorded here) and what the store file
// and the index hold after them.
#include <algorithm>
#include <cstring>

#include "smstest.h"
#include "rtkpool.h"
#include "tipc.h"

using namespace smstest;

namespace {

struct SentMsg {
  u8 to;
  t_OperationType op;
  std::vector<u8> bytes;  // the whole message
};
std::vector<SentMsg> g_Sent;

std::vector<u8> Empty() { return std::vector<u8>(SMS_FILE_SIZE, 0xFF); }
void PutRec(std::vector<u8>& f, u16 slot, const std::vector<u8>& r) {
  std::memcpy(&f[slot * SMS_RECORD_SIZE], r.data(), r.size());
}

class SmsPc : public SmsTest {
 protected:
  void SetUp() override {
    SmsTest::SetUp();
    g_Sent.clear();
  }
  // The request's record as the link copies it: its bytes after the kernel header.
  template <class T>
  static void Request(const T& r) {
    gv_sms_LinkReqLength = static_cast<u16>(sizeof(T) - sizeof(t_MsgHeader));
    std::memcpy(ga_sms_LinkReq, reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader), gv_sms_LinkReqLength);
  }
  static void Short(u8 a, u8 b = 0) {
    struct {
      t_upv_AppiMsgHeader h;
      u8 body[4];
    } r{};
    r.body[0] = a;
    r.body[1] = b;
    Request(r);
  }
  // The single answer sent since the last call.
  static SentMsg Answer() {
    EXPECT_EQ(g_Sent.size(), 1u);
    if (g_Sent.empty()) return {};
    SentMsg m = g_Sent.back();
    g_Sent.clear();
    EXPECT_EQ(m.to, PROCESS_ATPCTM);
    return m;
  }
  static t_spm_AppiReadMsgCnf Read(u8 vp_Place) {
    t_spm_AppiReadMsgReq q{};
    q.v_MsgId = vp_Place;
    q.v_ListId = 15;
    Request(q);
    AppiSmsExecCMGRReq();
    const SentMsg m = Answer();
    EXPECT_EQ(m.op, APPI_SMS_MEREAD_MSG_CNF);
    t_spm_AppiReadMsgCnf c{};
    std::memcpy(static_cast<void*>(&c), m.bytes.data(), std::min(m.bytes.size(), sizeof c));
    EXPECT_EQ(m.bytes.size(), sizeof c);
    return c;
  }
};

}  // namespace

// The kernel's send: what reaches ATPCTM is kept, the block given back.
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity sp_Receiver, t_OperationType vp_Op,
                            t_MsgHeader* pp_Msg) {
  const u8* p = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.push_back({rtk_IdentityProcess(sp_Receiver), vp_Op, std::vector<u8>(p, p + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

TEST_F(SmsPc, StatusCountsPlacesAndUsedRecords) {
  auto f = Empty();
  PutRec(f, 0, MeRecord(1, "1002"));
  PutRec(f, 150, MeRecord(7, "1003"));
  PutFile(f);
  sms1_3MeInit();
  const struct {
    u8 mask, count;
  } ka[] = {{31, 200}, {15, 2}, {1, 0}};
  for (const auto& c : ka) {
    Short(15, c.mask);
    AppiSmsReadCMGRReq();
    const SentMsg m = Answer();
    EXPECT_EQ(m.op, APPI_SMS_MESTATUS_MSG_LIST_CNF);
    ASSERT_EQ(m.bytes.size(), 16u);
    EXPECT_EQ(m.bytes[12], 15);
    EXPECT_EQ(m.bytes[13], c.mask);
    EXPECT_EQ(m.bytes[14], c.count) << int(c.mask);
  }
}

TEST_F(SmsPc, ReadGivesPlaceNAsRecordNMinusOne) {
  auto f = Empty();
  PutRec(f, 199, MeRecord(5, "1002", {}, {}, "last"));
  PutRec(f, 0, MeRecord(3, "+4912345", {}, {0x62, 0x21, 0x51, 0x01, 0x20, 0x30, 0x00}, "first"));
  // A status report: recipient, time stamps, status.
  auto sr = MeRecord(27, "1004");
  sr[14] = 0x06;
  sr[15] = 42;
  sr[185] = 0x00;
  PutRec(f, 9, sr);
  PutFile(f);
  sms1_3MeInit();
  auto c = Read(200);
  EXPECT_EQ(c.v_MessageStatus, SPM_SENT);
  EXPECT_EQ(c.v_MsgId, 200);
  EXPECT_STREQ(c.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002");
  EXPECT_EQ(c.u_MsgTPDU.s_Submit.a_UserData[0], 4);
  EXPECT_EQ(std::string(c.u_MsgTPDU.s_Submit.a_UserData + 1, 4), "last");
  c = Read(10);
  EXPECT_EQ(c.v_MessageStatus, SPM_SR_TO_BE_READ);
  EXPECT_EQ(c.u_MsgTPDU.s_StatusReport.v_MsgRef, 42);
  EXPECT_STREQ(c.u_MsgTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber, "1004");
  // Empty places and places outside 1-200 answer status 0.
  for (u8 n : {2, 0, 201, 255}) EXPECT_EQ(Read(n).v_MessageStatus, SPM_FREE) << int(n);
  // An unread message answers unread, and is read from then on.
  c = Read(1);
  EXPECT_EQ(c.v_MessageStatus, SPM_TO_BE_READ);
  EXPECT_STREQ(c.u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "+4912345");
  EXPECT_EQ(ga_sms_PhoneRecordImage[0].v_Status, SPM_READ);
  EXPECT_EQ(File()[1], SPM_READ);
  EXPECT_EQ(Read(1).v_MessageStatus, SPM_READ);
}

TEST_F(SmsPc, WriteTakesTheFirstFreePlaceOrSaysItCannot) {
  auto f = Empty();
  PutRec(f, 0, MeRecord(1, "1002"));
  PutFile(f);
  sms1_3MeInit();
  t_spm_AppiSaveMsgReq q{};
  q.v_MessageStatus = SPM_TO_BE_SENT;
  t_spm_SubmitMessageTPDU& m = q.u_MsgTPDU.s_Submit;
  m.v_BitFieldByte1 = 0x10;
  m.s_DestAdd.v_TonNpi = 129;
  std::strcpy(m.s_DestAdd.a_PhoneNumber, "1002");
  m.s_DCS.v_Alphabet = 0;
  m.a_UserData[0] = 5;
  std::memcpy(m.a_UserData + 1, "\xE8\x32\x9B\xFD\x06", 5);  // "hello"
  Request(q);
  AppiSmsExecCMGWReq();
  SentMsg a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_CNF);
  EXPECT_EQ(a.bytes[12], 2);  // place 2: record 1
  EXPECT_EQ(ga_sms_PhoneRecordImage[1].v_Status, SPM_TO_BE_SENT);
  EXPECT_EQ(gv_NbOutboxList, 1);
  EXPECT_EQ(File()[SMS_RECORD_SIZE + 1], SPM_TO_BE_SENT);
  EXPECT_EQ(Read(2).u_MsgTPDU.s_Submit.a_UserData[0], 5);
  // A status that is no message's writes nothing.
  q.v_MessageStatus = 9;
  Request(q);
  AppiSmsExecCMGWReq();
  a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_ERR);
  EXPECT_EQ(ga_sms_PhoneRecordImage[2].v_Status, 0);
  // A full store: refused as full, nothing written.
  f = Empty();
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) PutRec(f, n, MeRecord(1, "1002"));
  PutFile(f);
  sms3_67InitMenuTable(false);
  sms1_3MeInit();
  q.v_MessageStatus = SPM_TO_BE_SENT;
  Request(q);
  AppiSmsExecCMGWReq();
  a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MESAVE_MSG_ERR);
  EXPECT_EQ(a.bytes[12], 16);
  EXPECT_EQ(a.bytes[13], 91);  // memory full
  EXPECT_EQ(File(), f);
}

TEST_F(SmsPc, DeleteRemovesOnlyThePlaceNamed) {
  auto f = Empty();
  PutRec(f, 3, MeRecord(1, "1002", {7, 2, 1}));
  PutRec(f, 4, MeRecord(1, "1002", {7, 2, 2}));
  PutRec(f, 8, MeRecord(5, "1003"));
  PutFile(f);
  sms1_3MeInit();
  ASSERT_EQ(gv_NbInboxList, 1);
  // One part of a chained message: the other stays listed.
  Short(4);
  AppiSmsExecCMGDReq();
  SentMsg a = Answer();
  EXPECT_EQ(a.op, APPI_SMS_MEDELETE_MSG_CNF);
  EXPECT_EQ(a.bytes[12], 4);
  EXPECT_EQ(ga_sms_PhoneRecordImage[3].v_Status, 0);
  EXPECT_EQ(ga_sms_PhoneRecordImage[4].v_Status, SPM_READ);
  EXPECT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(Read(5).v_MessageStatus, SPM_READ);
  EXPECT_EQ(Read(4).v_MessageStatus, SPM_FREE);
  // A sent message: its list entry goes with it.
  Short(9);
  AppiSmsExecCMGDReq();
  EXPECT_EQ(Answer().bytes[12], 9);
  EXPECT_EQ(gv_NbOutboxList, 0);
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 1);
  // Empty and impossible places are answered with their index, nothing changes.
  const auto g = File();
  for (u8 n : {1, 0, 201}) {
    Short(n);
    AppiSmsExecCMGDReq();
    EXPECT_EQ(Answer().bytes[12], n);
  }
  EXPECT_EQ(File(), g);
  EXPECT_TRUE(std::all_of(g.begin() + 3 * SMS_RECORD_SIZE, g.begin() + 4 * SMS_RECORD_SIZE, [](u8 b) { return b == 0xFF; }));
}
