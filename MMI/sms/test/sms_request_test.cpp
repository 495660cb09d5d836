// Requests of the SMS module and the replies that answer them: the
// fixture's recorder stands in the SMS supervisor's place, a test engine
// builds the composed message, replies are handed to the reply hook.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "hfda.h"
#include "look.h"
#include "smsint.h"
#include "spm0int.h"
#include "smssend.h"
#include "spvtest.h"

namespace {

// The test engine: n SUBMIT parts, 7-bit, each with an 8-bit concatenation
// header (ref 42) announcing n, and 8 octets of text marking the part.
struct TestEngine {
  // The blocks are linked by pointers into this vector, so it must not be resized or copied from
  // elsewhere without linking it again.
  std::vector<SMS_PACKET_LIST> parts;
  // Calls counted, to show that a message is built once and let go once.
  int built = 0, destroyed = 0, aborted = 0;
  std::vector<std::pair<u8, u8>> shown;
  // Make() copies this into each packet, so it has to be set before.
  u8 dcs = 0x00;
  void Make(u8 n) {
    parts.assign(n, {});
    for (u8 k = 0; k < n; ++k) {
      SMS_PACKET& p = parts[k].s_Packet;
      std::memset(&p, 0xFF, sizeof p);
      // The length 15 counts 7-bit characters: 105 bits fill 14 octets, 6 of header (5, 0, 3, 42,
      // n, k + 1) and 8 of text. 0x41 is a SUBMIT with a user data header and without validity
      // period, so the length sits at index 8.
      const std::vector<u8> t = {0x41, 0, 4, 0x81, 0x01, 0x20, 0x00, dcs, 15, 5, 0x00, 3, 42, n,
                                 static_cast<u8>(k + 1), 'p', 'a', 'r', 't', static_cast<u8>('0' + k), 0, 0, 0};
      std::memcpy(p.a_Tpdu, t.data(), t.size());
      // The vector has its final size by now, so these addresses stay good; the last part ends the
      // chain.
      parts[k].p_Next = k + 1 < n ? &parts[k + 1] : nullptr;
    }
  }
};
// The engine table holds plain functions that cannot capture the fixture, so they find their
// object through this pointer.
TestEngine* g_Engine;
// Building hands out pointers into the engine's own parts, so those must outlive the send or save.
// The last entry stays null.
const t_sms_Engine k_Engine = {
    [](BUILDMSG* m) {
      ++g_Engine->built;
      m->pTpdu = g_Engine->parts.data();
      m->Total = static_cast<u8>(g_Engine->parts.size());
      return true;
    },
    [] { ++g_Engine->destroyed; },
    [] { ++g_Engine->aborted; },
    [](u8 n, u8 m) { g_Engine->shown.emplace_back(n, m); },
    nullptr,
};

// Bs() issues a request as a script would, the recorder puts what is sent into "got", All()
// decodes it, and Reply() plays the supervisor's answer. The module keeps its state in globals,
// which is why SetUp sets so many of them.
class SmsRequest : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    g_Engine = &engine;
    gp_sms_Engine = &k_Engine;
    // Without a built message the first send or save has to call the engine, which the counters
    // rely on.
    gs_BnxBuildMsg = {};
    gv_SmsMsgIndexForSend = gv_SmsMsgIndexForSave = 0;
    gv_SmsCaseinWrite = 0;
    gv_isSendRetryMsg = gv_RequestedBySgSMS = false;
    gs_MultiDest = {};
    std::strcpy(gs_MultiDest.User[0], "1002");
    std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
    std::memset(ga_SCAddrOnce, 0, sizeof ga_SCAddrOnce);
    std::strcpy(ga_ServiceCentreNumber, "+4930111");
    gs_Sms_ProfileInfo = {};
    // As a relative validity period, 167 means 24 hours: from 144 on it is 12 hours plus 30
    // minutes for each step above 143, here 24 steps.
    gs_Sms_ProfileInfo.v_SmsValidTimePeriod = 167;
    gvSmsSubmitMessageType = 0;
    Blocks(false, false);
    sms3_67InitMenuTable(true);
    gv_NbSimRecords = 20;
    std::memset(a_spm_RecordImage, 0, sizeof a_spm_RecordImage);
    lk3_0InitEditBuffer();
  }
  // A kept send error holds a reference on a kernel block, so it is released before the base class
  // ends.
  void TearDown() override {
    sms1_ReleaseSendErr();
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    // The table leads to this fixture's engine through g_Engine, and that object is gone after the
    // test.
    gp_sms_Engine = nullptr;
    SpvTest::TearDown();
  }
  // Writes the block's word with the high byte first: 1 << 11 becomes 00 00 08 00.
  static void Word(u16 vp_Block, u32 v) {
    u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
    ASSERT_NE(p, nullptr);
    p[0] = static_cast<u8>(v >> 24), p[1] = static_cast<u8>(v >> 16), p[2] = static_cast<u8>(v >> 8);
    p[3] = static_cast<u8>(v);
  }
  // Reply path is bit 11 of one word, status report bit 29 of the other. Both words are written
  // whole, so other settings in them become 0.
  static void Blocks(bool vp_ReplyPath, bool vp_Report) {
    Word(SMS_BLOCK_SETTINGS_2, vp_ReplyPath ? 1u << 11 : 0);
    Word(SMS_BLOCK_SETTINGS_3, vp_Report ? 1u << 29 : 0);
  }
  // The variant chooses between forms of one request, such as sending a composed message or one
  // the SIM has changed.
  static void Bs(u16 vp_Code, u16 vp_Variant = 0) {
    const t_mcc m = {MCC_BSRP, SG_SMS, vp_Code, vp_Variant, 0, nullptr, 0};
    sms0_1bs(&m);
  }
  // A reply of the supervisor handed to the reply hook; its block is given
  // back after (a kept reply holds its own reference).
  template <typename T>
  static void Reply(u16 vp_Code, u8 vp_Kind, u16 vp_Op, const T& rp_Body, u16 vp_Length = sizeof(T)) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
    std::memset(m, 0, vp_Length);
    std::memcpy(static_cast<void*>(m), &rp_Body, std::min<size_t>(vp_Length, sizeof(T)));
    // Length and operation are set after the copy, because the copy brings the body's own, still
    // empty, header with it.
    m->v_Length = vp_Length;
    m->v_OperationType = vp_Op;
    const t_mcc mcc = {MCC_BSRP, SG_SMS, vp_Code, 0, 0, nullptr, 0};
    sms0_2rp(rtk_PtrToU32(m), vp_Kind, &mcc);
    RtkReleaseMemory(m);
  }
  template <typename T>
  std::vector<T> All(u16 vp_Op) const {
    // Keeps the sending order. A message shorter than T leaves the remaining fields zero.
    std::vector<T> v;
    for (const auto& r : got) {
      if (r.process() != PROCESS_SPM || r.op != vp_Op) continue;
      T t{};
      std::memcpy(static_cast<void*>(&t), r.bytes.data(), std::min(r.bytes.size(), sizeof t));
      v.push_back(t);
    }
    return v;
  }
  // Size of the latest such message, or 0 if none was sent.
  size_t Length(u16 vp_Op) const {
    const spvtest::Received* r = Last(PROCESS_SPM, vp_Op);
    return r == nullptr ? 0 : r->bytes.size();
  }
  // The composed message sent part after part to each recipient, as the
  // scripts loop: the confirmations advance the part and the recipient.
  std::vector<t_spm_AppiSendMsgReq> SendAll(u8 vp_Recipients) {
    // TotalNumber counts the recipients still to come after the current one, so three recipients
    // start at 2.
    gs_MultiDest.TotalNumber = static_cast<u8>(vp_Recipients - 1);
    for (int r = 0; r < vp_Recipients; ++r) {
      gv_SmsMsgIndexForSend = 0;
      // The body must run before the condition is tested, because the first send is what builds
      // the message and pTpdu is null until then.
      do {
        Bs(BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED);
        ++gv_SmsMsgIndexForSend;
      } while (gv_SmsMsgIndexForSend <= gs_BnxBuildMsg.Total && gs_BnxBuildMsg.pTpdu != nullptr);
      // Moves on to the next recipient. The test for 0 keeps the byte from wrapping to 255.
      if (gs_MultiDest.TotalNumber > 0) --gs_MultiDest.TotalNumber;
    }
    return All<t_spm_AppiSendMsgReq>(APPI_SMS_SEND_MSG_REQ);
  }
  static std::string Entry(u16 vp_Index) {
    const t_EditBuffer& b = gs_InterfaceLookSg.s_EditBuffer;
    if (vp_Index == 0 || b.a_Entry == nullptr || vp_Index > b.v_NumEntries) return "<none>";
    const t_EBEntry* e = b.a_Entry[vp_Index - 1];
    return e == nullptr || e->a_Buffer == nullptr ? "<none>" : e->a_Buffer;
  }
  TestEngine engine;
};

TEST_F(SmsRequest, AComposedMessageLeavesPartByPart) {
  Blocks(true, true);
  // Its low five bits come back as v_TelematicDevice: 0x32 & 0x1F is 0x12.
  gvSmsSubmitMessageType = 0x32;
  engine.Make(3);
  const auto v = SendAll(1);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(engine.built, 1);
  EXPECT_EQ(engine.destroyed, 1);
  // The request has a fixed size that does not follow the text; saving a message gives the same
  // 276.
  EXPECT_EQ(Length(APPI_SMS_SEND_MSG_REQ), 276u);
  for (u8 k = 0; k < 3; ++k) {
    const t_spm_AppiSendMsgReq& r = v[k];
    const t_spm_SubmitMessageTPDU& s = r.u_MsgTPDU.s_Submit;
    EXPECT_EQ(r.v_RestrictionCmd, 3);
    EXPECT_EQ(r.v_BearerType, 0);
    EXPECT_EQ(r.v_MessageStatus, SPM_TO_BE_SENT);
    EXPECT_STREQ(r.s_ServCentAdd.a_PhoneNumber, "+4930111");
    EXPECT_STREQ(s.s_DestAdd.a_PhoneNumber, "1002");
    // Reply path, user data header and relative validity are set on each part, the report request
    // just on the last, so the recipient causes one report per message: 0xD0, 0xD0, 0xF0.
    EXPECT_EQ(s.v_BitFieldByte1, 0x80 | 0x40 | (k == 2 ? 0x20 : 0) | 0x10) << int(k);
    EXPECT_EQ(s.v_MsgRef, 255);
    EXPECT_EQ(s.s_PID.v_MsgType, 255);
    EXPECT_EQ(s.s_PID.v_TelematicDevice, 0x12);
    EXPECT_EQ(s.s_DCS.v_Alphabet, UPV_ALPHABET_GSM);
    EXPECT_EQ(s.s_DCS.v_Class, UPV_NO_CLASS);
    EXPECT_EQ(s.u_VP.s_RelTime.v_NbHours, 24);
    // On sending, the chaining header stays within the user data, so the separate fields are
    // unused. The save request fills them instead.
    EXPECT_EQ(s.s_ConcatInfo.v_ConcatFlag, 0);
    // Length octet and user data as the packet holds them.
    EXPECT_EQ(std::memcmp(s.a_UserData, &engine.parts[k].s_Packet.a_Tpdu[8], 15), 0) << int(k);
  }
  // Progress is shown with part numbers from 1, next to the total.
  EXPECT_EQ(engine.shown, (std::vector<std::pair<u8, u8>>{{1, 3}, {2, 3}, {3, 3}}));
  EXPECT_TRUE(gv_RequestedBySgSMS);
}

TEST_F(SmsRequest, FourteenPartsLeaveAsTwelveEachAnnouncingTwelve) {
  engine.Make(14);
  const auto v = SendAll(1);
  // Twelve parts are the limit. The total in the headers must be lowered from 14 too, or the
  // receiver would wait for two parts that never come.
  ASSERT_EQ(v.size(), 12u);
  for (u8 k = 0; k < 12; ++k) {
    EXPECT_EQ(static_cast<u8>(v[k].u_MsgTPDU.s_Submit.a_UserData[5]), 12) << int(k);  // UDL, UDHL, IEI, len, ref, total
    EXPECT_EQ(static_cast<u8>(v[k].u_MsgTPDU.s_Submit.a_UserData[6]), k + 1);
  }
  // The message is let go although its last two parts were not sent.
  EXPECT_EQ(engine.destroyed, 1);
}

// The packet's coding octet picks the request's alphabet: 0x19 and the
// other UCS2 and 8-bit codings are kept, anything else goes as GSM text.
TEST_F(SmsRequest, ThePacketsCodingPicksTheAlphabet) {
  const struct {
    // Bits 2 and 3 name the alphabet in the first four rows: 0x19 and 0x08 have 2 there (UCS2),
    // 0x04 has 1 (8-bit). 0x19 also carries a message class, yet the request says no class.
    u8 dcs, alphabet;
  } cases[] = {{0x00, UPV_ALPHABET_GSM}, {0x19, UPV_ALPHABET_UCS2}, {0x08, UPV_ALPHABET_UCS2},
               {0x04, UPV_ALPHABET_8BIT}, {0xF0, UPV_ALPHABET_GSM}};
  for (const auto& c : cases) {
    got.clear();
    // Clears counters and parts of the same object, so g_Engine stays right. The coding is set
    // before Make(), which reads it.
    engine = {};
    engine.dcs = c.dcs;
    engine.Make(1);
    const auto v = SendAll(1);
    ASSERT_EQ(v.size(), 1u) << int(c.dcs);
    EXPECT_EQ(v[0].u_MsgTPDU.s_Submit.s_DCS.v_Alphabet, c.alphabet) << int(c.dcs);
    EXPECT_EQ(v[0].u_MsgTPDU.s_Submit.s_DCS.v_Class, UPV_NO_CLASS) << int(c.dcs);
  }
}

TEST_F(SmsRequest, EachRecipientGetsItsRequestsWithTheReportSetting) {
  for (bool report : {false, true}) {
    got.clear();
    Blocks(false, report);
    engine = {};
    engine.Make(1);
    std::strcpy(gs_MultiDest.User[1], "+4917");
    std::strcpy(gs_MultiDest.User[2], "030");
    const auto v = SendAll(3);
    ASSERT_EQ(v.size(), 3u);
    // Sending starts at User[TotalNumber] and works down, so the last recipient entered, index 2,
    // comes first and "1002" at index 0 comes last.
    const char* dest[] = {"030", "+4917", "1002"};
    for (int k = 0; k < 3; ++k) {
      EXPECT_STREQ(v[k].u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, dest[k]);
      // With a single part the first is also the last, so the bit follows the setting directly.
      EXPECT_EQ(v[k].u_MsgTPDU.s_Submit.v_BitFieldByte1 & SPM_B1_SRR, report ? SPM_B1_SRR : 0);
    }
  }
}

TEST_F(SmsRequest, TheServiceCentreOfPlainRepliesAndRetries) {
  // The read message replied to: TP-RP set, its centre +4940999.
  auto Read = [](bool vp_Rp) {
    std::memset(ga_SmsReadBuf, 0xFF, sizeof ga_SmsReadBuf);
    // 5 counts the type octet and four octets of digits. The digits are stored with their halves
    // swapped: 94 04 99 F9 reads 49 40 99 9, the F being filler, and 0x91 adds the "+".
    const u8 sca[] = {5, 0x91, 0x94, 0x04, 0x99, 0xF9};
    std::memcpy(ga_SmsReadBuf[0].a_Sca, sca, sizeof sca);
    // Bit 7 of a received message says that its centre may be used for the reply.
    ga_SmsReadBuf[0].a_Tpdu[0] = vp_Rp ? 0x84 : 0x04;
  };
  // A reply takes the centre of the message it answers if that one has the reply path bit.
  // Otherwise the configured centre applies, or the one-time address when none is configured. A
  // retry falls back to the configured centre and clears the bit in the read buffer.
  const struct {
    const char* configured;
    const char* once;
    bool reply, rp, retry;
    const char* sc;
    bool rp_after;
  } cases[] = {
      {"+4930111", "", false, true, false, "+4930111", true},
      {"", "0172555", false, true, false, "0172555", true},
      {"+4930111", "", true, true, false, "+4940999", true},
      {"+4930111", "", true, false, false, "+4930111", false},
      {"+4930111", "", true, true, true, "+4930111", false},
  };
  for (const auto& c : cases) {
    got.clear();
    std::memset(ga_ServiceCentreNumber, 0, sizeof ga_ServiceCentreNumber);
    std::strcpy(ga_ServiceCentreNumber, c.configured);
    std::strcpy(ga_SCAddrOnce, c.once);
    gv_SmsCaseinWrite = c.reply ? SMS_CASE_REPLY : 0;
    gv_isSendRetryMsg = c.retry;
    Read(c.rp);
    engine.Make(1);
    const auto v = SendAll(1);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_STREQ(v[0].s_ServCentAdd.a_PhoneNumber, c.sc) << c.sc;
    EXPECT_EQ((ga_SmsReadBuf[0].a_Tpdu[0] & 0x80) != 0, c.rp_after) << c.sc;
  }
}

TEST_F(SmsRequest, AddressesAreTypedByTheSupervisorFromTheirDigits) {
  std::strcpy(gs_MultiDest.User[0], "+491701234");
  std::strcpy(ga_ServiceCentreNumber, "0301234");
  engine.Make(1);
  const auto v = SendAll(1);
  ASSERT_EQ(v.size(), 1u);
  // The request carries a mark instead of a number type; the "+" is still in the digits and
  // decides later.
  EXPECT_EQ(v[0].s_ServCentAdd.v_TonNpi, SMS_TONNPI_FROM_DIGITS);
  EXPECT_EQ(v[0].u_MsgTPDU.s_Submit.s_DestAdd.v_TonNpi, SMS_TONNPI_FROM_DIGITS);
  // The supervisor's encoder writes them as international and unknown.
  t_spm_Sms s{};
  s.v_Status = SPM_TO_BE_SENT;
  s.s_ServCentAdd = v[0].s_ServCentAdd;
  s.u_SmsTPDU = v[0].u_MsgTPDU;
  u8 pdu[SPM_PDU_MAX];
  ASSERT_GT(spm2_35EncodeSms(&s, pdu), 0);
  // One type octet and four octets for the seven digits of "0301234".
  EXPECT_EQ(pdu[1], 5);     // SC length
  EXPECT_EQ(pdu[2], 0x81);  // SC type: national digits
  // The length stands in pdu[1] and the address follows from pdu[2], so the message proper begins
  // at 2 + 5 = 7.
  const u8 tpdu = static_cast<u8>(2 + pdu[1]);
  EXPECT_EQ(pdu[tpdu + 2], 9);     // destination digits
  EXPECT_EQ(pdu[tpdu + 3], 0x91);  // international
  // After the first octet and reference come digit count, type, five octets for nine digits,
  // protocol and coding, which puts the period at offset 11.
  EXPECT_EQ(pdu[tpdu + 11], 167);  // TP-VP 24 h
}

// Follows one kept error through its life: stored, replaced by a newer one, resent and released.
TEST_F(SmsRequest, SendErrorsAreKeptAndResentAfterCallControl) {
  engine.Make(1);
  gs_MultiDest.TotalNumber = 0;
  Bs(BSRP_SMS_SEND_MSG, SMS_SEND_COMPOSED);
  // Cause 71/12: the SIM changed the message; the edit buffer offers it.
  t_spm_AppiSendMsgErr e{};
  e.v_CauseSelect = 71, e.v_Cause = 12, e.v_MessageStatus = SPM_TO_BE_SENT;
  std::strcpy(e.s_ServCentAdd.a_PhoneNumber, "+4930222");
  t_spm_SubmitMessageTPDU& s = e.u_MsgTPDU.s_Submit;
  std::strcpy(s.s_DestAdd.a_PhoneNumber, "0800");
  s.s_DCS = {UPV_ALPHABET_8BIT, 4};
  s.a_UserData[0] = 5;
  std::memcpy(s.a_UserData + 1, "hello", 5);
  e.s_AlphaId.v_Presence = 1;
  // The padding spaces are expected to be gone in the edit buffer.
  std::strcpy(e.s_AlphaId.a_AlphaId, "Changed by SIM   ");
  // Set by hand, so that the check below can see the reply clear it.
  gv_RequestedBySgSMS = true;
  Reply(BSRP_SMS_SEND_MSG, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
  // Entry 1 offers the destination, entry 2 the text without its length byte, entry 3 the SIM's
  // identifier.
  EXPECT_EQ(Entry(1), "0800");
  EXPECT_EQ(Entry(2), "hello");
  EXPECT_EQ(Entry(3), "Changed by SIM");
  EXPECT_FALSE(gv_RequestedBySgSMS);
  ASSERT_NE(gs_SendMsgErr, nullptr);
  // A second error replaces the kept one (the edit buffer takes the same).
  const int held = Held();
  std::strcpy(e.s_ServCentAdd.a_PhoneNumber, "+4930223");
  Reply(BSRP_SMS_SEND_MSG, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
  // The number of blocks held is unchanged: the older error must be released when the new one
  // takes its place, or each refused send would cost a block.
  EXPECT_EQ(Held(), held);
  EXPECT_STREQ(gs_SendMsgErr->s_ServCentAdd.a_PhoneNumber, "+4930223");
  // Variant 2 resends it as the SIM left it, and lets it go.
  got.clear();
  Bs(BSRP_SMS_SEND_MSG, SMS_SEND_MODIFIED);
  const auto v = All<t_spm_AppiSendMsgReq>(APPI_SMS_SEND_MSG_REQ);
  ASSERT_EQ(v.size(), 1u);
  // A message changed by the SIM goes out with 4 here, a composed one with 3.
  EXPECT_EQ(v[0].v_RestrictionCmd, 4);
  EXPECT_EQ(v[0].v_MessageStatus, SPM_TO_BE_SENT);
  EXPECT_STREQ(v[0].s_ServCentAdd.a_PhoneNumber, "+4930223");
  // The message is passed on byte for byte, not built again from the edit buffer.
  EXPECT_EQ(std::memcmp(&v[0].u_MsgTPDU, &e.u_MsgTPDU, sizeof e.u_MsgTPDU), 0);
  EXPECT_EQ(gs_SendMsgErr, nullptr);
  // Sending it gives up the one reference that the kept reply held.
  EXPECT_EQ(Held(), held - 1);
  // Without a kept error nothing is resent.
  got.clear();
  Bs(BSRP_SMS_SEND_MSG, SMS_SEND_MODIFIED);
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ), 0u);
}

// Call control refused the message (71/11): no message to modify; at the
// text's place the SIM's alpha identifier or else the error text; the
// reply is kept.
TEST_F(SmsRequest, ARefusalByCallControlShowsTheSimsTextOrTheErrorText) {
  // The error kept in the first round is replaced in the second, so both rounds work without
  // cleaning up between them.
  for (bool alpha : {false, true}) {
    t_spm_AppiSendMsgErr e{};
    e.v_CauseSelect = 71, e.v_Cause = 11;
    // A destination is present in the reply, so the empty entry 1 shows that it was held back on
    // purpose and not for lack of data.
    std::strcpy(e.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "0800");
    if (alpha) {
      e.s_AlphaId.v_Presence = 1;
      std::strcpy(e.s_AlphaId.a_AlphaId, "Barred by SIM ");
    }
    gv_RequestedBySgSMS = true;
    Reply(BSRP_SMS_SEND_MSG, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
    // The identifier is expected without its trailing space, as in the case of a changed message.
    const std::string want = alpha ? "Barred by SIM" : lk2_13ErrorText(APPI_SMS_SEND_MSG_ERR, 71, 11, SG_SMS);
    EXPECT_EQ(Entry(1), "<none>") << "no destination or text offered";
    EXPECT_EQ(Entry(2), want) << alpha;
    EXPECT_FALSE(gv_RequestedBySgSMS);
    ASSERT_NE(gs_SendMsgErr, nullptr);
    EXPECT_EQ(gs_SendMsgErr->v_Cause, 11);
  }
}

TEST_F(SmsRequest, OtherSendCausesKeepTheirTextAndOnlyTheLastRecipientEndsTheSend) {
  t_spm_AppiSendMsgErr e{};
  e.v_CauseSelect = 69, e.v_Cause = 10;
  gv_RequestedBySgSMS = true;
  Reply(BSRP_SMS_SEND_MSG, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
  // Cause and text are copied out of the reply into gs_SmsSendMsgErrCause, and the text is shown
  // in entry 1.
  EXPECT_EQ(gs_SmsSendMsgErrCause.v_CauseSelect, 69);
  EXPECT_EQ(gs_SmsSendMsgErrCause.v_Cause, 10);
  EXPECT_EQ(Entry(1), gs_SmsSendMsgErrCause.a_Text);
  EXPECT_STREQ(gs_SmsSendMsgErrCause.a_Text, lk2_13ErrorText(APPI_SMS_SEND_MSG_ERR, 69, 10, SG_SMS));
  EXPECT_FALSE(gv_RequestedBySgSMS);

  t_spm_AppiSendMsgCnf c{};
  gv_RequestedBySgSMS = true;
  // One more recipient is waiting, so this confirmation must not end the send. With 0 the next one
  // does.
  gs_MultiDest.TotalNumber = 1;
  Reply(BSRP_SMS_SEND_MSG, SMS_RP_CNF, APPI_SMS_SEND_MSG_CNF, c);
  EXPECT_TRUE(gv_RequestedBySgSMS);
  gs_MultiDest.TotalNumber = 0;
  Reply(BSRP_SMS_SEND_MSG, SMS_RP_CNF, APPI_SMS_SEND_MSG_CNF, c);
  EXPECT_FALSE(gv_RequestedBySgSMS);
}

TEST_F(SmsRequest, SavingComposedReceivedAndTransferredMessages) {
  Blocks(true, true);
  engine.Make(2);
  Bs(BSRP_SMS_SAVE_MSG, SMS_SAVE_COMPOSED);
  // The first save used index 0 from SetUp; this moves to the second part without building again.
  gv_SmsMsgIndexForSave = 1;
  Bs(BSRP_SMS_SAVE_MSG, SMS_SAVE_COMPOSED);
  auto v = All<t_spm_AppiSaveMsgReq>(APPI_SMS_SAVE_MSG_REQ);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(Length(APPI_SMS_SAVE_MSG_REQ), 276u);
  for (u8 k = 0; k < 2; ++k) {
    const t_spm_SubmitMessageTPDU& s = v[k].u_MsgTPDU.s_Submit;
    EXPECT_EQ(v[k].v_PosInSim, 0);
    EXPECT_EQ(v[k].v_MessageStatus, SPM_TO_BE_SENT);
    EXPECT_EQ(s.v_BitFieldByte1, 0x80 | 0x40 | 0x10);  // no report asked when saved
    EXPECT_EQ(s.v_MsgRef, 255);
    EXPECT_EQ(s.s_PID.v_MsgType, 255);
    EXPECT_EQ(s.s_PID.v_TelematicDevice, 255);
    // A saved message gets three days, whereas sending used the 24 hours from the profile.
    EXPECT_EQ(s.u_VP.s_RelTime.v_NbDays, 3);
    // Taken out of the packet's header: reference 42, two parts, and the position counted from 1.
    EXPECT_EQ(s.s_ConcatInfo.v_ConcatFlag, 1);
    EXPECT_EQ(s.s_ConcatInfo.v_ConcatMsgRef, 42);
    EXPECT_EQ(s.s_ConcatInfo.v_MaxConcatMsg, 2);
    EXPECT_EQ(s.s_ConcatInfo.v_ConcatSequencePos, k + 1);
    EXPECT_EQ(v[k].s_ServCentAdd.a_PhoneNumber[0], 0);
  }
  // Both saves share one built message, which is destroyed and aborted once at the end.
  EXPECT_EQ(engine.built, 1);
  EXPECT_EQ(engine.destroyed, 1);
  EXPECT_EQ(engine.aborted, 1);

  // The class-0 message kept by the indication hook.
  got.clear();
  t_spm_AppiReceiveMsgInd m{};
  std::strcpy(m.s_ServCentAdd.a_PhoneNumber, "+4930333");
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  d.v_BitFieldByte1 = 0xE4;
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  d.s_DCS = {UPV_ALPHABET_8BIT, 0};
  // Here the text length is in byte 1, behind a zero; in the saved message it moves to byte 0,
  // directly before the text.
  d.a_UserData[0] = 0, d.a_UserData[1] = 3;
  std::memcpy(d.a_UserData + 2, "abc", 3);
  // Puts the message where the indication hook would have left it.
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
  Bs(BSRP_SMS_SAVE_MSG, SMS_SAVE_CLASS0);
  v = All<t_spm_AppiSaveMsgReq>(APPI_SMS_SAVE_MSG_REQ);
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].v_MessageStatus, SPM_READ);
  EXPECT_STREQ(v[0].s_ServCentAdd.a_PhoneNumber, "+4930333");
  // Bit 2 is dropped on saving: 0xE4 becomes 0xE0, the other flags stay.
  EXPECT_EQ(v[0].u_MsgTPDU.s_Deliver.v_BitFieldByte1, 0xE0);
  EXPECT_STREQ(v[0].u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
  EXPECT_EQ(v[0].u_MsgTPDU.s_Deliver.s_DCS.v_Class, 0);
  // The literal is split because the letters a, b and c are hex digits and would otherwise be read
  // as part of the \x escape.
  EXPECT_EQ(std::string(v[0].u_MsgTPDU.s_Deliver.a_UserData, 4), std::string("\x03" "abc", 4));

  // A phone-memory message to the SIM: unread stored read, a sent one with
  // its period in the form its TP-VPF gives.
  const struct {
    // 0x04 is a received message. 0x11 is an outgoing one with a relative period of one octet,
    // 0x19 one with an absolute time of seven, so the text starts six octets later in the last
    // row.
    u8 status;
    std::vector<u8> tpdu;
    u8 stored;
  } cases[] = {
      {SPM_TO_BE_READ, {0x04, 4, 0x81, 0x01, 0x20, 0x00, 0x04, 0x62, 0x21, 0x61, 0x50, 0, 0, 0, 2, 'o', 'k'}, 1},
      {SPM_SENT, {0x11, 7, 4, 0x81, 0x01, 0x20, 0x00, 0x04, 173, 2, 'o', 'k'}, 5},
      {SPM_TO_BE_SENT, {0x19, 7, 4, 0x81, 0x01, 0x20, 0x00, 0x04, 0x62, 0x21, 0x61, 0x50, 0, 0, 0, 2, 'o', 'k'}, 7},
  };
  for (const auto& c : cases) {
    got.clear();
    std::memset(ga_SmsReadBuf, 0xFF, sizeof ga_SmsReadBuf);
    // 4 counts the type and three octets of digits; with the halves swapped, 94 03 F4 gives 49304.
    const u8 sca[] = {4, 0x91, 0x94, 0x03, 0xF4};
    std::memcpy(ga_SmsReadBuf[0].a_Sca, sca, sizeof sca);
    std::memcpy(ga_SmsReadBuf[0].a_Tpdu, c.tpdu.data(), c.tpdu.size());
    gv_SmsMsgIndexForSave = 0;
    gv_SmsTransferSaveStatus = c.status;
    Bs(BSRP_SMS_SAVE_MSG, SMS_SAVE_TRANSFER);
    v = All<t_spm_AppiSaveMsgReq>(APPI_SMS_SAVE_MSG_REQ);
    ASSERT_EQ(v.size(), 1u) << int(c.status);
    EXPECT_EQ(v[0].v_MessageStatus, c.stored);
    // A received message keeps its service centre; outgoing ones are saved without one.
    if (c.status == SPM_TO_BE_READ) {
      EXPECT_STREQ(v[0].s_ServCentAdd.a_PhoneNumber, "+49304");
      EXPECT_STREQ(v[0].u_MsgTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
      EXPECT_STREQ(v[0].u_MsgTPDU.s_Deliver.u_SCTS.s_AbsTime.a_Year, "26");
    } else {
      EXPECT_EQ(v[0].s_ServCentAdd.a_PhoneNumber[0], 0);
      EXPECT_EQ(v[0].s_ServCentAdd.v_TonNpi, SMS_TONNPI_FROM_DIGITS);
      EXPECT_STREQ(v[0].u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002");
      EXPECT_EQ(v[0].u_MsgTPDU.s_Submit.v_MsgRef, 7);
      if (c.status == SPM_SENT) {
        // From 168 on a relative period counts days as the value less 166, so 173 is 7 days, one
        // week.
        EXPECT_EQ(v[0].u_MsgTPDU.s_Submit.u_VP.s_RelTime.v_NbWeeks, 1);
      } else {
        // The halves of 0x21 are swapped, which gives month 12.
        EXPECT_STREQ(v[0].u_MsgTPDU.s_Submit.u_VP.s_AbsTime.a_Month, "12");
      }
    }
  }
}

TEST_F(SmsRequest, DeleteListStatusSetReadAndShortRequests) {
  // Puts a record on the simulated SIM and enters it into the lists. Positions count from 1, the
  // image array from 0.
  auto Sim = [](u8 pos, u8 status, const char* number, u8 ref = 0, u8 total = 0, u8 seq = 0) {
    t_spm_RecordImage& i = a_spm_RecordImage[pos - 1];
    std::memset(&i, 0, sizeof i);
    i.v_Status = status;
    const bool vl_Out = status == SPM_SENT || status == SPM_TO_BE_SENT;
    if (total != 0) i.v_WhichInfo = SPM_WI_CONCAT;
    t_spm_SmsInfo& info = i.u_Info;
    if (vl_Out) {
      // Outgoing and received messages keep reference, total and position in different members of
      // u_Info, so the status has to pick the right one.
      info.s_ToBeSent.v_ConcatMsgRef = ref, info.s_ToBeSent.v_MaxConcatMsg = total, info.s_ToBeSent.v_ConcatSequencePos = seq;
      std::strcpy(i.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, number);
      i.u_SmsTPDU.s_Submit.v_BitFieldByte1 = 1;
    } else {
      info.s_Received.v_ConcatMsgRef = ref, info.s_Received.v_MaxConcatMsg = total, info.s_Received.v_ConcatSequencePos = seq;
      std::strcpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, number);
    }
    sms3_01SmsInsertMsgIntoMenuTable(&i, pos, 0);
  };
  // Nothing on the SIM: a first-used delete still goes out, as 255.
  Bs(BSRP_SMS_DELETE_MSG, 1);
  EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ)->appi(0), 255);
  // Positions 3 and 4 are two parts of one message and make up inbox entry 0; position 6 is outbox
  // entry 0.
  Sim(3, SPM_TO_BE_READ, "1002", 5, 2, 1);
  Sim(4, SPM_TO_BE_READ, "1002", 5, 2, 2);
  Sim(6, SPM_TO_BE_SENT, "1003");
  // Variant 0 goes by the list shown and the selected entry. In the last row variant 3 takes
  // position 6 from the outbox although the inbox is the current list.
  const struct {
    u8 list;
    u8 variant;
    u8 pos;
  } deletes[] = {{SMS_LIST_INBOX, 0, 3}, {SMS_LIST_OUTBOX, 0, 6}, {SMS_LIST_INBOX, 1, 3}, {SMS_LIST_INBOX, 2, 3},
                 {SMS_LIST_INBOX, 3, 6}};
  for (const auto& c : deletes) {
    got.clear();
    // Set again for each row, so that the check at the end proves that this very delete cleared
    // it. No reply is given, so the records stay and can serve several rows.
    gv_MeMemCapaExceeded = 1;
    gv_SmsListType = c.list;
    gs_SmsDynMenu.v_SelectedIndex = 0;
    Bs(BSRP_SMS_DELETE_MSG, c.variant);
    ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u) << int(c.variant);
    EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ)->appi(0), c.pos) << int(c.variant);
    EXPECT_EQ(gv_MeMemCapaExceeded, 0);
  }
  got.clear();
  Bs(BSRP_SMS_DELETE_MSG, 4);
  // A variant outside 0 to 3 sends nothing.
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 0u);

  // Indexed by list type. The request carries a 1 and then the mask of that list.
  const u8 masks[] = {3, 12, 1, 15};
  for (u8 l = 0; l < 4; ++l) {
    gv_SmsListType = l;
    Bs(BSRP_SMS_STATUS_MSG_LIST);
    EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_STATUS_MSG_LIST_REQ)->appi(0, 2), (std::vector<u8>{1, masks[l]}));
  }

  // Set read: the inbox chain's SIM records, no destination.
  got.clear();
  gv_SmsListType = SMS_LIST_INBOX;
  gs_SmsDynMenu.v_SelectedIndex = 0;
  Bs(BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ, SPM_TO_BE_READ);
  EXPECT_EQ(Length(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 64u);
  auto r = All<t_spm_AppiSetNewMsgToStatusReadReq>(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ).at(0);
  EXPECT_EQ(r.v_PosInSim, 3);
  EXPECT_EQ(r.v_MenuId, SMS_LIST_INBOX);
  EXPECT_EQ(r.v_MenuIndex, 0);
  EXPECT_EQ(r.a_PosList[0], 3);
  // The list names the SIM record of each part, so a chained message is marked read as a whole.
  EXPECT_EQ(r.a_PosList[1], 4);
  EXPECT_EQ(r.s_DestAdd.a_PhoneNumber[0], 0);
  // The image changes at once, without waiting for the supervisor's confirmation.
  EXPECT_EQ(a_spm_RecordImage[3 - 1].v_Status, SPM_READ);
  // Sent: the outbox entry with the recipient.
  got.clear();
  gv_SmsListType = SMS_LIST_OUTBOX;
  std::strcpy(gs_MultiDest.User[0], "0999");
  Bs(BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ, SPM_TO_BE_SENT);
  r = All<t_spm_AppiSetNewMsgToStatusReadReq>(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ).at(0);
  EXPECT_EQ(r.v_PosInSim, 6);
  EXPECT_EQ(r.a_PosList[0], 6);
  EXPECT_STREQ(r.s_DestAdd.a_PhoneNumber, "0999");

  got.clear();
  Bs(BSRP_SMS_READ_PARAM);
  Bs(BSRP_SMS_READ_PARAM_PROFILE_INFO);
  Bs(BSRP_SMS_ABORT);
  Bs(BSRP_SMS_READ_MSG);
  Bs(BSRP_SMS_NB);
  Bs(200);
  // Six codes were issued but three messages left: reading a message, the end code and the unknown
  // 200 send none.
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].op, APPI_SMS_READ_PARAM_REQ);
  EXPECT_EQ(got[0].bytes.size(), 16u);
  EXPECT_EQ(got[0].appi(0), 1);
  EXPECT_EQ(got[1].op, APPI_SMS_READ_PARAM_PROFILE_INFO_REQ);
  EXPECT_EQ(got[1].bytes.size(), 16u);
  EXPECT_EQ(got[1].appi(0), 0);
  EXPECT_EQ(got[2].op, APPI_SMS_ABORT_REQ);
  EXPECT_EQ(got[2].bytes.size(), 12u);
}

// Row k of the awaited replies answers the request code k sends.
TEST_F(SmsRequest, EachRequestAwaitsItsOwnConfirmationAndError) {
  engine.Make(1);
  std::memset(ga_SmsReadBuf, 0xFF, sizeof ga_SmsReadBuf);
  for (u16 k = 0; k < SMS_NB_CNF_ERR; ++k) {
    got.clear();
    // Saving and sending get the variant for a composed message, for which the engine has one part
    // ready.
    Bs(k, k == BSRP_SMS_SAVE_MSG ? u16{SMS_SAVE_COMPOSED} : k == BSRP_SMS_SEND_MSG ? u16{SMS_SEND_COMPOSED} : u16{0});
    // Reading a message sends nothing, so its request number is taken as one below the
    // confirmation's.
    const u16 req = k == BSRP_SMS_READ_MSG ? u16{APPI_SMS_READ_MSG_CNF - 1} : got.empty() ? u16{0} : got.back().op;
    ASSERT_NE(req, 0) << "code " << k << " sent nothing";
    // The operations are numbered in a row: request, confirmation, error.
    EXPECT_EQ(ga_sms_cnf_err_tab[k].v_cnf, req + 1) << k;
    EXPECT_EQ(ga_sms_cnf_err_tab[k].v_err, req + 2) << k;
  }
}

TEST_F(SmsRequest, ParametersAreSavedAndReadBack) {
  const struct {
    const char* name;
    const char* sc;
    const char* dest;
    u8 alphabet;
    // A set bit marks a field as absent: the first row has no service centre and the second no
    // destination. The coding is marked absent in both.
    u8 indicators;
  } cases[] = {
      {"Home", "", "0301234", 1, SPM_PI_SCA | SPM_PI_DCS},
      {"\xD0\x96ome", "+4930111", "", 2, SPM_PI_DEST | SPM_PI_DCS},
  };
  for (const auto& c : cases) {
    got.clear();
    gs_Sms_ProfileInfo = {};
    std::strcpy(gs_Sms_ProfileInfo.a_AlphaId, c.name);
    std::strcpy(gs_Sms_ProfileInfo.a_ServCentAdd, c.sc);
    std::strcpy(gs_Sms_ProfileInfo.a_DestAdd, c.dest);
    // Up to 143 the value counts steps of five minutes, less one: 72 times 5 minutes are 6 hours.
    gs_Sms_ProfileInfo.v_SmsValidTimePeriod = 71;
    // The low five bits, 2, go into v_TelematicDevice; reading back must restore the full 0x22.
    gs_Sms_ProfileInfo.v_PID = 0x22;
    Bs(BSRP_SMS_SAVE_PARAM);
    EXPECT_EQ(Length(APPI_SMS_SAVE_PARAM_REQ), 152u);
    const auto r = All<t_spm_AppiSaveParamReqReadParamCnf>(APPI_SMS_SAVE_PARAM_REQ).at(0);
    EXPECT_EQ(r.v_PosInSim, 1);
    EXPECT_EQ(r.v_DefaultParamId, 1);
    EXPECT_EQ(r.s_Smsp.v_Alphabet, c.alphabet) << c.sc;
    EXPECT_EQ(r.s_Smsp.s_ParamIndicators, c.indicators) << c.sc;
    // Picks the address that the row fills in; the other one is marked absent.
    const t_upv_ShortPhoneNumber& given = c.sc[0] != 0 ? r.s_Smsp.s_ServCentAdd : r.s_Smsp.s_DestAdd;
    EXPECT_EQ(given.v_TonNpi, 255);
    EXPECT_STREQ(given.a_PhoneNumber, c.sc[0] != 0 ? c.sc : c.dest);
    EXPECT_EQ(r.s_Smsp.u_VP.s_RelTime.v_NbHours, 6);
    EXPECT_EQ(r.s_Smsp.s_PID.v_TelematicDevice, 2);
    if (c.alphabet == 1) {
      EXPECT_STREQ(r.s_Smsp.a_AlphaId, "Home");
    }

    // The profile confirmation brings the same values back.
    struct {
      t_upv_AppiMsgHeader h;
      t_spm_Smsp s;
    } cnf{};
    cnf.s = r.s_Smsp;
    // Wiped before the reply, so the values compared below can come from nowhere but the reply.
    gs_Sms_ProfileInfo = {};
    Reply(BSRP_SMS_READ_PARAM_PROFILE_INFO, SMS_RP_CNF, APPI_SMS_READ_PARAM_PROFILE_INFO_CNF, cnf);
    EXPECT_STREQ(gs_Sms_ProfileInfo.a_AlphaId, c.name);
    EXPECT_STREQ(gs_Sms_ProfileInfo.a_ServCentAdd, c.sc);
    EXPECT_STREQ(gs_Sms_ProfileInfo.a_DestAdd, c.dest);
    EXPECT_EQ(gs_Sms_ProfileInfo.v_PID, 0x22);
    EXPECT_EQ(gs_Sms_ProfileInfo.v_SmsValidTimePeriod, 71);
    EXPECT_EQ(gs_Sms_ProfileInfo.v_ParamIndicators, 0);
  }
  // Read parameters: the service centre unless marked absent.
  t_spm_AppiSaveParamReqReadParamCnf p{};
  std::strcpy(p.s_Smsp.s_ServCentAdd.a_PhoneNumber, "+4930999");
  Reply(BSRP_SMS_READ_PARAM, SMS_RP_CNF, APPI_SMS_READ_PARAM_CNF, p);
  EXPECT_STREQ(ga_ServiceCentreNumber, "+4930999");
  EXPECT_EQ(Entry(1), "+4930999");
  // The same field is now marked absent, so the "+1" beside it must be ignored and the earlier
  // centre kept.
  p.s_Smsp.s_ParamIndicators = SPM_PI_SCA;
  std::strcpy(p.s_Smsp.s_ServCentAdd.a_PhoneNumber, "+1");
  Reply(BSRP_SMS_READ_PARAM, SMS_RP_CNF, APPI_SMS_READ_PARAM_CNF, p);
  EXPECT_STREQ(ga_ServiceCentreNumber, "+4930999");
}

TEST_F(SmsRequest, OtherRepliesErrorsAndSavedMessages) {
  // Errors become the error text of their operation.
  const struct {
    // The entry is the place in the edit buffer where the text appears: 1 except for the set-read
    // error, which uses 2.
    u16 code, op;
    u16 entry;
  } errors[] = {
      {BSRP_SMS_DELETE_MSG, APPI_SMS_DELETE_MSG_ERR, 1}, {BSRP_SMS_READ_MSG, APPI_SMS_READ_MSG_ERR, 1},
      {BSRP_SMS_STATUS_MSG_LIST, APPI_SMS_STATUS_MSG_LIST_ERR, 1},
      {BSRP_SMS_SET_NEW_MSG_TO_STATUS_READ, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_ERR, 2},
      {BSRP_SMS_READ_PARAM, APPI_SMS_READ_PARAM_ERR, 1}, {BSRP_SMS_SAVE_PARAM, APPI_SMS_SAVE_PARAM_ERR, 1},
      {BSRP_SMS_SAVE_MSG, APPI_SMS_SAVE_MSG_ERR, 1},
      {BSRP_SMS_READ_PARAM_PROFILE_INFO, APPI_SMS_READ_PARAM_PROFILE_INFO_ERR, 1},
  };
  for (const auto& c : errors) {
    // Emptied for each row, otherwise a text left over from the row before could hide a missing
    // one.
    lk3_0InitEditBuffer();
    t_spm_AppiErr e{{}, 16, 94};
    Reply(c.code, SMS_RP_ERR, c.op, e);
    EXPECT_EQ(Entry(c.entry), lk2_13ErrorText(c.op, 16, 94, SG_SMS)) << std::hex << c.op;
  }
  // A saved message is indexed once, even when the supervisor did it.
  t_spm_RecordImage& i = a_spm_RecordImage[5 - 1];
  // The image is filled in directly and not entered into a list, so the first confirmation has to
  // do that.
  i.v_Status = SPM_TO_BE_SENT;
  std::strcpy(i.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002");
  i.u_SmsTPDU.s_Submit.v_BitFieldByte1 = 1;
  t_spm_AppiPosInSimErr c{{}, 5, 0, 0};
  Reply(BSRP_SMS_SAVE_MSG, SMS_RP_CNF, APPI_SMS_SAVE_MSG_CNF, c);
  EXPECT_EQ(gv_NbOutboxList, 1);
  Reply(BSRP_SMS_SAVE_MSG, SMS_RP_CNF, APPI_SMS_SAVE_MSG_CNF, c);
  // The same confirmation again must find the record already listed and add nothing.
  EXPECT_EQ(gv_NbOutboxList, 1);
  c.v_CauseSelect = 9;  // a free record
  Reply(BSRP_SMS_SAVE_MSG, SMS_RP_CNF, APPI_SMS_SAVE_MSG_CNF, c);
  // Neither list grows for a position that holds no message.
  EXPECT_EQ(gv_NbOutboxList + gv_NbInboxList, 1);
  // Replies of code 9 and above change nothing.
  const std::string before = Entry(1);
  t_spm_AppiErr e{{}, 16, 1};
  Reply(BSRP_SMS_ABORT, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
  Reply(BSRP_SMS_NB, SMS_RP_ERR, APPI_SMS_SEND_MSG_ERR, e);
  EXPECT_EQ(Entry(1), before);
  // The operation is that of a send error, yet nothing is kept: the request code decides how a
  // reply is handled.
  EXPECT_EQ(gs_SendMsgErr, nullptr);
}

}  // namespace
