// The module in the booted handset: the SIM's messages listed once the
// supervisor reports its list, a delivery report without a SIM record kept
// in phone memory and listed again after a restart on the same flash; the
// PC connection's media-folder requests on the handset's flash.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "accpin.h"
#include "harness.h"
#include "hostsim.h"
#include "rtke.h"
#include "rtkpool.h"
#include "guf.h"
#include "smsint.h"
#include "spm0int.h"
#include "smssend.h"
#include "tipc.h"
#include "upvi.h"

namespace {

// One profile line for each record from a to b, so Used(2, 4) gives three and b below a gives
// none. Status 03 is received and unread. The sender 10 32 54 76 98 has its digits swapped in
// pairs and reads "0123456789"; the last five octets are "hello" in 7 bits.
std::string Used(int a, int b) {
  std::string s;
  for (int n = a; n <= b; ++n)
    s += "record " + std::to_string(n) + " 03 07914477581006 50 04 0A81103254769800006221318140000005E8329BFD06\n";
  return s;
}
const char k_SmsLine[] = "ef 7F10/6F3C linear 10x176 read=CHV1 update=CHV1\n";
const char k_FreeRecords[] = "record 2 00\nrecord 3 00\nrecord 4 00\nrecord 5 00\nrecord 6 00\nrecord 7 00\n"
                             "record 8 00\nrecord 9 00\nrecord 10 00\n";

class SmsHandset : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each pair is a piece of the profile and its replacement: the file grows from 10 to 20
    // records, and the nine free ones give way to used records 2 to 4.
    card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile(
        {{k_SmsLine, "ef 7F10/6F3C linear 20x176 read=CHV1 update=CHV1\n"}, {k_FreeRecords, Used(2, 4)}}));
    harness::Options o;
    o.sim_card = card.get();
    handset = std::make_unique<harness::Handset>(o);
  }
  void TearDown() override {
    // The handset goes first, since it was given a bare pointer to the card that the fixture owns.
    handset.reset();
    hostsim_InsertCard(nullptr);
  }
  // Serves the first start and the restart: the second call powers on the same Handset object, so
  // its flash is kept. CHV1 comes before the wait because the SMS file can be read only after it.
  void Boot() {
    ASSERT_TRUE(handset->PowerOn());
    ASSERT_TRUE(acctest_EnterChv1(*handset));
    ASSERT_TRUE(handset->RunUntil([] { return gv_SmsServiceReadInitEnd; }, 20'000'000'000ull));
  }
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
};

TEST_F(SmsHandset, SimMessagesAndAPhoneReportAcrossARestart) {
  Boot();
  EXPECT_EQ(gv_NbSimRecords, 20);
  ASSERT_EQ(gv_NbInboxList, 4);  // record 1 of the default card and 2-4
  u16 unread = 0;
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    EXPECT_EQ(ga_sms_InboxMenuTable[i].v_Location, SMS_LOC_SIM);
    // Adds 1 for status 3, unread. Records 2 to 4 count and record 1, with status 1, does not,
    // hence 3.
    unread += sms3_53GetRecordStatus(ga_sms_InboxMenuTable[i].v_AbsPos, SMS_LOC_SIM) == 3;
  }
  EXPECT_EQ(unread, 3);
  EXPECT_EQ(sms3_53GetRecordStatus(ga_sms_InboxMenuTable[3].v_AbsPos, SMS_LOC_SIM), 1);  // read ones last
  EXPECT_STREQ(ga_sms_InboxMenuTable[0].a_OaDa, "0123456789");

  // The supervisor announces a report it could not keep on the SIM.
  handset->Inject([] {
    // Zeroed, so v_PosInSim stays 0 and the report names no SIM record.
    t_spm_AppiReceiveMsgInd m{};
    m.v_MessageStatus = SPM_SR_TO_BE_READ;
    t_spm_StatusReportTPDU& r = m.u_MsgTPDU.s_StatusReport;
    r.v_BitFieldByte1 = 0x26;
    r.v_MsgRef = 9;
    r.s_RecipAdd.v_TonNpi = 0x81;
    std::strcpy(r.s_RecipAdd.a_PhoneNumber, "1002");
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPM), rtk_MakeIdentity(0, PROCESS_MMI), APPI_SMS_RECEIVE_MSG_IND, m);
  });
  ASSERT_TRUE(handset->RunUntil([] { return gv_NbInboxList == 5; }, 5'000'000'000ull));
  EXPECT_EQ(Tipc5_04SMSGetNbMeUsedSlot_SharedMemory(), 1);

  Boot();
  ASSERT_EQ(gv_NbInboxList, 5);
  bool found = false;
  // Searches the whole list, so the test does not depend on where the report is sorted among the
  // SIM messages.
  for (u16 i = 0; i < gv_NbInboxList; ++i)
    found |= ga_sms_InboxMenuTable[i].v_Location == SMS_LOC_ME && std::strcmp(ga_sms_InboxMenuTable[i].a_OaDa, "1002") == 0;
  EXPECT_TRUE(found);
  EXPECT_EQ(ga_sms_PhoneRecordImage[0].v_Status, SPM_SR_TO_BE_READ);
}

}  // namespace

// ---------------------------------------------------------------- requests through the real supervisor

namespace {

// A copy of one traced message, header included, so that it can be read after the receiver is done
// with the original.
struct Seen {
  u16 op;
  u8 to;
  std::vector<u8> bytes;
};
std::vector<Seen> g_Seen;
void Watch(t_MsgHeader* m) {
  const u8 to = rtk_IdentityProcess(m->s_Receiver), from = rtk_IdentityProcess(m->s_Transmitter);
  if (from != PROCESS_SPM || (to != PROCESS_MMI && to != PROCESS_CMR)) return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({m->v_OperationType, to, std::vector<u8>(b, b + m->v_Length)});
}
// The first message of that type, or null while none has come, which Request polls for. The
// pointer leads into g_Seen and holds only until the vector grows or is cleared.
const Seen* Find(u16 vp_Op) {
  for (const Seen& s : g_Seen)
    if (s.op == vp_Op) return &s;
  return nullptr;
}

// One part: 7-bit "hello" to whoever gs_MultiDest names.
SMS_PACKET_LIST g_Part;
const t_sms_Engine k_OnePart = {
    [](BUILDMSG* m) {
      // The fill covers p_Next as well, so it has to come before the link is cleared.
      std::memset(&g_Part, 0xFF, sizeof g_Part);
      // A SUBMIT to "1002" (01 20 with swapped digits) without a validity period. The test expects
      // another number and a validity octet, so both must be put in on the way to the network
      // side.
      const u8 t[] = {0x01, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, 5, 0xE8, 0x32, 0x9B, 0xFD, 0x06};
      std::memcpy(g_Part.s_Packet.a_Tpdu, t, sizeof t);
      g_Part.p_Next = nullptr;
      m->pTpdu = &g_Part;
      m->Total = 1;
      return true;
    },
    [] {}, [] {}, [](u8, u8) {}, nullptr};

class SmsHandsetRequests : public ::testing::TestWithParam<bool> {};

// The card's parameters read through the supervisor, then a message sent:
// the PDU the supervisor hands to the network side carries the centre,
// the destination's type from its digits and the validity of the card.
TEST_P(SmsHandsetRequests, ParametersReadAndAMessageSent) {
  const bool with_sc = GetParam();
  std::vector<std::pair<std::string, std::string>> edits = {{k_SmsLine, k_SmsLine}};
  // In the SMSP indicators a set bit means the parameter is absent. E1 (1110 0001) has the centre
  // and the validity present; F3 (1111 0011) sets bits 2 and 5 and so takes both away.
  if (!with_sc)
    edits.push_back({"record 1 FFFFFFFFFFFFFFFFFFFFFFFF E1", "record 1 FFFFFFFFFFFFFFFFFFFFFFFF F3"});
  auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile(edits));
  harness::Options o;
  o.sim_card = card.get();
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(h));
  ASSERT_TRUE(h.RunUntil([] { return gv_SmsServiceReadInitEnd; }, 20'000'000'000ull));
  // The vector outlives a test, and Find returns the oldest match: without this the second card's
  // run would be judged by the first one's messages.
  g_Seen.clear();
  // Issues the instruction as the script would and waits for the supervisor's message. g_Seen is
  // not cleared between calls, so each call needs a vp_Reply that has not been seen yet.
  auto Request = [&](u16 vp_Code, u16 vp_Variant, u16 vp_Reply) {
    h.Inject([vp_Code, vp_Variant] {
      p_RtkProcessTracePoint2 = Watch;
      const t_mcc m = {MCC_BSRP, SG_SMS, vp_Code, vp_Variant, 0, nullptr, 0};
      sms0_1bs(&m);
    });
    return h.RunUntil([vp_Reply] { return Find(vp_Reply) != nullptr; }, 5'000'000'000ull);
  };
  auto Answer = [&](u16 vp_Code, u16 vp_Op) {
    // In static memory, as the framework hands it (a 32-bit address).
    alignas(8) static u8 s_Reply[1024];
    // Refers into g_Seen, so the bytes are copied out before the handset runs again and Watch can
    // add to the vector.
    const std::vector<u8>& b = Find(vp_Op)->bytes;
    ASSERT_LE(b.size(), sizeof s_Reply);
    std::memcpy(s_Reply, b.data(), b.size());
    h.Inject([vp_Code] {
      const t_mcc m = {MCC_BSRP, SG_SMS, vp_Code, 0, 0, nullptr, 0};
      sms0_2rp(rtk_PtrToU32(s_Reply), SMS_RP_CNF, &m);
    });
    h.RunFor(1'000'000);
  };
  ASSERT_TRUE(Request(BSRP_SMS_READ_PARAM_PROFILE_INFO, 0, APPI_SMS_READ_PARAM_PROFILE_INFO_CNF));
  Answer(BSRP_SMS_READ_PARAM_PROFILE_INFO, APPI_SMS_READ_PARAM_PROFILE_INFO_CNF);
  ASSERT_TRUE(Request(BSRP_SMS_READ_PARAM, 0, APPI_SMS_READ_PARAM_CNF));
  Answer(BSRP_SMS_READ_PARAM, APPI_SMS_READ_PARAM_CNF);
  EXPECT_STREQ(gs_Sms_ProfileInfo.a_ServCentAdd, with_sc ? "+447785016005" : "");
  EXPECT_STREQ(ga_ServiceCentreNumber, with_sc ? "+447785016005" : "");
  EXPECT_EQ(sms2_52GetValidityPeriod(), with_sc ? SMS_VAL_PERIOD_24H : SMS_VAL_PERIOD_MAX);

  h.Inject([] {
    gp_sms_Engine = &k_OnePart;
    // A centre for this one message. The card's own centre wins when it has one; this number
    // appears in the PDU only in the run without it.
    std::strcpy(ga_SCAddrOnce, "+4930111");
    gs_MultiDest = {};
    std::strcpy(gs_MultiDest.User[0], "+491701234");
    gv_SmsMsgIndexForSend = 0;
    upv0_SaveBlockBits(SMS_BLOCK_SETTINGS_3, 0, 1u << 29, 1u << 29);  // delivery reports on
  });
  ASSERT_TRUE(Request(BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED, CAPI_SMS_TRANSMIT_REQ));
  h.Inject([] {
    // With the trace off g_Seen no longer changes, so the reference taken below stays good.
    p_RtkProcessTracePoint2 = nullptr;
    gp_sms_Engine = nullptr;
  });
  h.RunFor(1'000'000);
  const std::vector<u8>& b = Find(CAPI_SMS_TRANSMIT_REQ)->bytes;
  // Bearer, length, then the service centre and the SUBMIT.
  const u8* p = b.data() + sizeof(t_MsgHeader) + 2;
  // p[0] counts the type octet and the digits but not itself. "+4930111" has 7 digits, so 4 octets
  // and the type make 5, and the SUBMIT starts 6 octets after p.
  const std::vector<u8> sc(p, p + 1 + p[0]);
  EXPECT_EQ(sc, with_sc ? (std::vector<u8>{7, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06, 0x50})
                        : (std::vector<u8>{5, 0x91, 0x94, 0x03, 0x11, 0xF1}));
  const u8* t = p + 1 + p[0];
  // The mask leaves out bits 2, 6 and 7. In 0x31, 0x01 is SUBMIT, 0x10 the relative validity
  // format and 0x20 the report request, set through bit 29 of the settings above.
  EXPECT_EQ(t[0] & 0x3B, 0x31);  // SUBMIT, relative validity, report asked
  EXPECT_EQ(t[2], 9);            // destination digits
  EXPECT_EQ(t[3], 0x91);         // international, from the "+"
  // From 144 to 167 the octet means 12 hours plus (n - 143) half hours: 12 + 12 = 24. From 197 on
  // it means n - 192 weeks: 255 - 192 = 63.
  EXPECT_EQ(t[11], with_sc ? 167 : 255);  // 24 hours, or 63 weeks
  EXPECT_EQ(t[12], 5);
}

INSTANTIATE_TEST_SUITE_P(Card, SmsHandsetRequests, ::testing::Bool());

}  // namespace

// ---------------------------------------------------------------- the PC connection's media folders

namespace {

std::vector<Seen> g_ToPc;
void WatchPc(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Transmitter) != PROCESS_MMI || rtk_IdentityProcess(m->s_Receiver) != PROCESS_ATPCTM)
    return;
  const u8* b = reinterpret_cast<const u8*>(m);
  g_ToPc.push_back({m->v_OperationType, PROCESS_ATPCTM, std::vector<u8>(b, b + m->v_Length)});
}
template <class T>
T Last(u16 vp_Op) {
  // Each match overwrites the one before, so the latest remains; with no match the result is all
  // zeros. The copy stops at the shorter of message and type.
  T t{};
  for (const Seen& s : g_ToPc)
    if (s.op == vp_Op) std::memcpy(static_cast<void*>(&t), s.bytes.data(), std::min(sizeof t, s.bytes.size()));
  return t;
}
size_t CountOf(u16 vp_Op) {
  return static_cast<size_t>(std::count_if(g_ToPc.begin(), g_ToPc.end(), [vp_Op](const Seen& s) { return s.op == vp_Op; }));
}

// Requests as ATPCTM hands them to the MMI.
template <class T>
void ToMmi(u16 vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op, rp_Body);
}
t_spm_AppiImgMelPath Path(const char* p, u8 vp_First = 0) {
  t_spm_AppiImgMelPath q{};
  std::strcpy(reinterpret_cast<char*>(q.DirectoryPath), p);
  q.Is_First = vp_First;
  return q;
}
t_spm_AppiImgMelFileReq Name(const char* n) {
  t_spm_AppiImgMelFileReq q{};
  std::strcpy(reinterpret_cast<char*>(q.FileName), n);
  return q;
}
// Static, because the write request carries only a pointer to it.
u8 g_Upload[3000];

// The booted MMI routes each request to its executor: a picture written
// into the folder is listed, read back whole and deleted.
TEST_F(SmsHandset, MediaFolderRequestsThroughTheBootedMmi) {
  Boot();
  for (size_t i = 0; i < sizeof g_Upload; ++i) g_Upload[i] = static_cast<u8>(i * 13);
  g_ToPc.clear();
  handset->Inject([] {
    p_RtkProcessTracePoint2 = WatchPc;
    ToMmi(APPI_IMGMEL_EXEC_FSCD_REQ, Path("/Downloaded images"));
    // Writing takes two requests: the first announces the size without data and is answered
    // SMS_FS_READY, the second brings the data and is answered SMS_FS_OK.
    t_spm_AppiImgMelExecFsfwReq w{};
    std::strcpy(reinterpret_cast<char*>(w.FileName), "pc.png");
    w.COMP_MaxSize = sizeof g_Upload;
    ToMmi(APPI_IMGMEL_EXEC_FSFW_REQ, w);
    w.FileSize = sizeof g_Upload;
    w.data = g_Upload;
    ToMmi(APPI_IMGMEL_EXEC_FSFW_REQ, w);
    ToMmi(APPI_IMGMEL_EXEC_FSDL_REQ, Path("/Downloaded images", 1));
    ToMmi(APPI_IMGMEL_EXEC_FSFR_REQ, Name("pc.png"));
  });
  // The read was sent last, so its answer marks the end of the whole batch.
  ASSERT_TRUE(handset->RunUntil([] { return CountOf(APPI_IMGMEL_EXEC_FSFR_CNF) == 1; }, 5'000'000'000ull));
  EXPECT_EQ(Last<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSCD_CNF).err, SMS_FS_OK);
  ASSERT_EQ(CountOf(APPI_IMGMEL_EXEC_FSFW_CNF), 2u);
  EXPECT_EQ(Last<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSFW_CNF).err, SMS_FS_OK);
  // Last gives the second write's answer; this loop stops at the first one.
  for (const Seen& s : g_ToPc)
    if (s.op == APPI_IMGMEL_EXEC_FSFW_CNF) {
      EXPECT_EQ(reinterpret_cast<const t_spm_AppiImgMelErr*>(s.bytes.data())->err, SMS_FS_READY);
      break;
    }
  const auto l = Last<t_spm_AppiImgMelExecFsdlCnf>(APPI_IMGMEL_EXEC_FSDL_CNF);
  ASSERT_EQ(l.NumofFile, 1);
  EXPECT_EQ(l.Is_Last, 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(l.p_fsdl[0].FileName), "pc.png");
  EXPECT_EQ(l.p_fsdl[0].FileType, 109);
  EXPECT_EQ(l.p_fsdl[0].FileSize, sizeof g_Upload);
  const auto r = Last<t_spm_AppiImgMelExecFsfrCnf>(APPI_IMGMEL_EXEC_FSFR_CNF);
  EXPECT_EQ(r.err, SMS_FS_OK);
  ASSERT_EQ(r.FileSize, sizeof g_Upload);
  ASSERT_NE(r.data, nullptr);
  EXPECT_EQ(std::memcmp(r.data, g_Upload, sizeof g_Upload), 0);
  // The read's data is a pool block left to the receiver. The test stands in for ATPCTM, so it
  // compares the block first and then releases it inside the handset.
  u8* pl_Data = r.data;
  // Cleared so that the wait below counts the new listing and not the one from before the
  // deletion.
  g_ToPc.clear();
  handset->Inject([pl_Data] {
    RtkReleaseMemory(pl_Data);
    ToMmi(APPI_IMGMEL_EXEC_FSFE_REQ, Name("pc.png"));
    ToMmi(APPI_IMGMEL_EXEC_FSDL_REQ, Path("/Downloaded images", 1));
  });
  ASSERT_TRUE(handset->RunUntil([] { return CountOf(APPI_IMGMEL_EXEC_FSDL_CNF) == 1; }, 5'000'000'000ull));
  handset->Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  handset->RunFor(1'000'000);
  EXPECT_EQ(Last<t_spm_AppiImgMelErr>(APPI_IMGMEL_EXEC_FSFE_CNF).err, SMS_FS_OK);
  EXPECT_EQ(Last<t_spm_AppiImgMelExecFsdlCnf>(APPI_IMGMEL_EXEC_FSDL_CNF).NumofFile, 0);
}

}  // namespace
