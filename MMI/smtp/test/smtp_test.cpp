// The infrared exchange module: what it sends to the IrMC process, the
// medium switch and the stores, what it takes from their answers and
// received objects, its conditions and actions, the exchange reset and
// the received list.
#include <cstring>
#include <string>

#include "imc.h"
#include "imcpush.h"
#include "mis.h"
#include "settest.h"
#include "spvdiri.h"
#include "smtpint.h"

using namespace settest;

// These helpers are declared by hand, so a change to one must be repeated here. A changed
// parameter list fails at link time, but a changed return type may pass unnoticed.
void smtptest_SetEntry(const char* pp_Text);
void smtptest_ClearEntry();
std::string smtptest_ErrorText(u16 vp_Op);
void smtptest_Current(u16 vp_Op, u32 vp_Msg);
void smtptest_Start(const t_mcc* pp_Script);
void smtptest_Deliver(u16 vp_Op, u8 vp_Kind, u32 vp_Msg);
void smtptest_StopScripts();
bool smtptest_InEditor();
u16 smtptest_ReportText();
// Of the phonebook module.
extern u8 gv_ListType, gv_TempSimIndex;
extern u16 gv_PbSimNb, gv_PbMeNb;
// Scripts of the module run by the interpreter.
extern const t_mcc mcc_smtp_inbox_object_saveto_sim[], mcc_smtp_set_send_all_target_sim[];

namespace {

// IrMC's messages: the body right after the 8-byte header.
alignas(8) u8 ga_In[1024];
// Builds every message in the one static buffer, so a returned handle holds good only until the
// next call. The buffer is zeroed first, so bytes past the body read as 0. vp_Length of 0 means
// header plus body, as 8 + 2 = 10 for a two-byte body; another value lets the header claim a
// length that the body does not have. The body must fit in the 1024 bytes less the header.
u32 In(u16 vp_Op, const void* pp_Body, size_t vp_Size, size_t vp_Length = 0) {
  std::memset(ga_In, 0, sizeof ga_In);
  std::memcpy(ga_In + sizeof(t_MsgHeader), pp_Body, vp_Size);
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_In);
  h->v_OperationType = vp_Op;
  h->v_Length = static_cast<u16>(vp_Length != 0 ? vp_Length : sizeof(t_MsgHeader) + vp_Size);
  return rtk_PtrToU32(ga_In);
}

// A card: name and first name as card texts, numbers with their types.
struct Card {
  // Value-initialised, so fields a test does not set stay zero.
  t_smb_RecordSmartMapi r{};
  // Writes the card text layout: byte 0 is 0, byte 1 the character count, then two bytes per
  // character, high byte first. "Bob" becomes 0, 3, 0, 'B', 0, 'o', 0, 'b'. At most 20 characters
  // are copied, though the count is the full size. It returns the card so that calls can be
  // chained.
  Card& Name(const std::u16string& s, bool first = false) {
    u8* f = first ? r.a_FirstName : r.a_Name;
    f[0] = 0;
    f[1] = static_cast<u8>(s.size());
    for (size_t i = 0; i < s.size() && i < 20; ++i) {
      f[2 + 2 * i] = static_cast<u8>(s[i] >> 8);
      f[3 + 2 * i] = static_cast<u8>(s[i]);
    }
    return *this;
  }
  // The slot index i is not checked. strncpy fills the rest of the 42 bytes with zeros, but a
  // number of 42 or more characters gets no terminator from it.
  Card& Number(int i, const char* n, u8 type) {
    std::strncpy(r.a_Number[i].s_PhoneNum.a_PhoneNumber, n, 42);
    // The type sits in the upper four bits, so type 4 is stored as 0x40.
    r.a_Number[i].v_Type = static_cast<u8>(type << 4);
    return *this;
  }
};

// An object indication of a card or of a command (name in UCS-2).
u32 CardInd(const Card& c) {
  t_imc_InboxObjectInd m{};
  std::memcpy(static_cast<void*>(&m.s_ObjectBody.s_PhoneBookRecord), &c.r, sizeof c.r);
  m.v_ObjectType = SMTP_OBJ_CARD;
  return In(MAPI_IRMC_INBOX_OBJECT_IND, reinterpret_cast<u8*>(&m) + sizeof(t_MsgHeader),
            sizeof m - sizeof(t_MsgHeader));
}
u32 CommandInd(const char* pp_Name) {
  t_imc_InboxObjectInd m{};
  // Each character goes into the low byte of its pair and the high byte keeps its initial 0, so
  // "ph" gives 0, 'p', 0, 'h'. The bound is on the low byte's index, so a long name is cut after a
  // whole pair.
  for (size_t i = 0; pp_Name[i] != 0 && 2 * i + 1 < sizeof m.a_ObjectName; ++i) m.a_ObjectName[2 * i + 1] = pp_Name[i];
  m.v_ObjectType = SMTP_OBJ_COMMAND;
  return In(MAPI_IRMC_INBOX_OBJECT_IND, reinterpret_cast<u8*>(&m) + sizeof(t_MsgHeader),
            sizeof m - sizeof(t_MsgHeader));
}

// Calls the module's send step directly, without the interpreter. The operand a3 selects a variant
// of the request where there is one, such as search by name or by position.
void Bs(u16 code, u16 a3 = 0) {
  const t_mcc m = Op(SG_SMTP, code, a3);
  smtp0_1bs(&m);
}
// Feeds an answer to the reply step of the request named by code. The argument order differs from
// smtp0_2rp, which takes the message first.
void Rp(u16 code, u8 kind, u32 msg, u16 a3 = 0) {
  const t_mcc m = Op(SG_SMTP, code, a3);
  smtp0_2rp(msg, kind, &m);
}
void Task(u16 code, u16 a3 = 0) {
  const t_mcc m = Op(SG_SMTP, code, a3);
  smtp0_5task(&m);
}
// For yes-or-no conditions a3 is the expected outcome, so 1 asks whether it holds and 0 whether it
// does not. For others it is the value to compare with, such as an object type or a state mask.
bool If(u16 code, u16 a3 = 0) {
  const t_mcc m = Op(SG_SMTP, code, a3);
  return smtp0_4if(0, &m);
}
// Runs the whole indication step, which also marks an object it could not take; a direct call of
// smtp_TakeInboxObject leaves the last type as it was.
void TakeInd(u32 msg) {
  const t_mcc m = Op(SG_SMTP, 0);
  smtp0_3ip(msg, &m);
}
void SetEntry(const char* s) { smtptest_SetEntry(s); }

class SmtpTest : public SetTest {
 protected:
  // The phonebook counts and list type belong to another module, so they are set here as well. One
  // test leaves the list type at 2, which would suppress the SIM search in a later one.
  void SetUp() override {
    SetTest::SetUp();
    smtp0_0init();
    gv_PbSimNb = gv_PbMeNb = 0;
    gv_ListType = 0;
  }
  // The reverse order of SetUp: the module is reset while what the base class set up is still in
  // place.
  void TearDown() override {
    smtp0_0init();  // the received list back to the pools
    SetTest::TearDown();
  }
  // Needs at least one sent message. The reference is meant for use before the next send, which
  // may move the stored messages.
  const Sent& Last() { return g_Sent.back(); }
};

// ---------------------------------------------------------------- requests

TEST_F(SmtpTest, RequestsCarryEntryCommandAndReceiver) {
  // Two different values, so the body shows which index was used: a single send takes
  // gv_IrdaPbIndex (7), a send-all takes gv_TempMeIndex (3).
  gv_IrdaPbIndex = 7;
  gv_TempMeIndex = 3;
  // The state is set before each request because the phone entry request picks its index by it.
  // Offset 8 is the first byte behind the header.
  struct Row {
    u8 code;
    u16 state;
    u8 to;
    u16 op;
    size_t at;  // a byte of the body and its value (0: none)
    u8 value;
  } const rows[] = {
      {BSRP_SMTP_MIS_ACTIVATE_REQ, 0, PROCESS_MIS, MOBI_MIS_ACTIVATE_REQ, 8, 2},
      {BSRP_SMTP_MIS_DESACTIVATE_REQ, 0, PROCESS_MIS, MOBI_MIS_DESACTIVATE_REQ, 8, 2},
      {BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ, IRDA_ONE_CLIENT, PROCESS_IRMC, MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, 8, 7},
      {BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ, IRDA_ALL_CLIENT, PROCESS_IRMC, MAPI_IRMC_ME_PHONEBOOK_SEND_REQ, 8, 3},
      {BSRP_SMTP_IRMC_ABORT_OPERATION_REQ, 0, PROCESS_IRMC, MAPI_IRMC_ABORT_OPERATION_REQ, 0, 0},
      {BSRP_SMTP_IRMC_INBOX_READ_REQ, 0, PROCESS_IRMC, MAPI_IRMC_INBOX_READ_REQ, 8, 0},
      {BSRP_SMTP_IRMC_INBOX_DELETE_REQ, 0, PROCESS_IRMC, MAPI_IRMC_INBOX_DELETE_REQ, 8, 0},
      {BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ, 0, PROCESS_IRMC, MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ, 8,
       IMC_CMD_SEND_ALL_START_REQ},
      {BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF, 0, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, 8,
       IMC_CMD_SEND_ALL_START_CNF},
      {BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ, 0, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, 8, IMC_CMD_SEND_ALL_END_REQ},
      {BSRP_SMTP_PHONEBOOK_SEND_ALL_END_CNF, 0, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, 8, IMC_CMD_SEND_ALL_END_CNF},
      {BS_SMTP_PHONEBOOK_SEND_ALL_FDN_MODE, 0, PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, 8, IMC_CMD_SEND_ALL_FDN_MODE},
      {BS_SMTP_IRMC_INBOX_CONNECT_RSP, 0, PROCESS_IRMC, MAPI_IRMC_INBOX_CONNECT_RSP, 0, 0},
      {BS_SMTP_IRMC_INBOX_CONNECT_RJT, 0, PROCESS_IRMC, MAPI_IRMC_INBOX_CONNECT_RJT, 0, 0},
      {BS_SMTP_IRMC_START_SYNCHRO_RSP, 0, PROCESS_IRMC, 0x5274, 0, 0},
      {BS_SMTP_IRMC_START_SYNCHRO_RJT, 0, PROCESS_IRMC, 0x5275, 0, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    g_Sent.clear();
    gv_IrdaState = r.state;
    Bs(r.code);
    // Stops the test here if nothing was sent, since Last needs a message. The list was cleared
    // for this row, so a size of 1 also rules out a second message.
    ASSERT_EQ(g_Sent.size(), 1u);
    EXPECT_EQ(Last().v_To, r.to);
    EXPECT_EQ(Last().v_Op, r.op);
    if (r.at != 0) {
      EXPECT_EQ(Last().At(r.at), r.value);
    }
  }
  // Command objects are of type 3; the three that start or refuse clear
  // the send-all flag.
  for (u8 code : {BSRP_SMTP_PHONEBOOK_SEND_ALL_START_REQ, BSRP_SMTP_PHONEBOOK_SEND_ALL_START_CNF,
                  BS_SMTP_PHONEBOOK_SEND_ALL_FDN_MODE}) {
    // Set again for each code, so that every request has to clear it itself.
    gv_FlagProcessingAllSend = 1;
    Bs(code);
    EXPECT_EQ(gv_FlagProcessingAllSend, 0);
    // The object type follows the header and the t_imc_ObjectToSend part of the body.
    EXPECT_EQ(Last().At(8 + sizeof(t_imc_ObjectToSend)), IMC_PUSH_COMMAND);
  }
  // The counter-check: an end request leaves the flag as it is.
  gv_FlagProcessingAllSend = 1;
  Bs(BSRP_SMTP_PHONEBOOK_SEND_ALL_END_REQ);
  EXPECT_EQ(gv_FlagProcessingAllSend, 1);
}

TEST_F(SmtpTest, SimEntryGoesAsNumberAndCountedUcs2Name) {
  std::strcpy(ga_IrdaPbNb, "+4912345");
  // In UTF-8 this name takes four bytes but has three characters; the count sent must be 3, with
  // the last character as 0x00EB.
  std::strcpy(ga_IrdaPbName, "Zoë");
  Bs(BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ);
  ASSERT_EQ(Last().v_Op, MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ);
  ASSERT_EQ(Last().v_Length, sizeof(t_imc_SimPhonebookSendReq));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&Last().v_Raw[8])), "+4912345");
  const u8 name[] = {0, 3, 0, 'Z', 0, 'o', 0, 0xEB, 0, 0};
  // The number field takes the first 42 bytes of the body, so the name starts at 8 + 42.
  EXPECT_EQ(0, std::memcmp(&Last().v_Raw[8 + 42], name, sizeof name));

  // A name of more than 20 characters keeps 20.
  std::strcpy(ga_IrdaPbName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  Bs(BSRP_SMTP_IRMC_SIM_PHONEBOOK_SEND_REQ);
  EXPECT_EQ(Last().At(8 + 43), 20);
  // Character n, counted from 1, has its low byte at 1 + 2n within the name, so the twentieth is
  // at 41, and the twentieth letter is T.
  EXPECT_EQ(Last().At(8 + 42 + 41), 'T');
}

TEST_F(SmtpTest, StoreSearchesByNameOrPosition) {
  std::strcpy(ga_IrdaPbName, "Bob");
  // Operand 1 searches by name: the name goes along as a counted two-byte text and the record id
  // stays 0. Operand 0 below asks by position, starting at record 1.
  Bs(BSRP_SMTP_FIND_SMPB_INDEX, 1);
  const auto* r = reinterpret_cast<const t_smb_MapiReadReq*>(Last().v_Raw.data());
  EXPECT_EQ(Last().v_To, PROCESS_SMPB);
  EXPECT_EQ(r->v_ResearchType, 6);
  EXPECT_EQ(r->v_Alphabet, 2);
  EXPECT_EQ(r->v_RecordId, 0);
  EXPECT_EQ(r->a_SearchedString[1], 3);
  EXPECT_EQ(r->a_SearchedString[3], 'B');
  ga_IrdaPbName[0] = 0;
  Bs(BSRP_SMTP_FIND_SMPB_INDEX, 0);
  // Taken afresh after every send, because the earlier pointer led into a message that is no
  // longer the last and may have moved.
  r = reinterpret_cast<const t_smb_MapiReadReq*>(Last().v_Raw.data());
  EXPECT_EQ(r->v_ResearchType, 4);
  EXPECT_EQ(r->v_Alphabet, 4);
  EXPECT_EQ(r->v_RecordId, 1);

  gv_TempMeIndex = 9;
  gv_IrdaState = IRDA_ALL_CLIENT;
  Bs(BSRP_SMTP_READ_SMPB_ME);
  r = reinterpret_cast<const t_smb_MapiReadReq*>(Last().v_Raw.data());
  EXPECT_EQ(r->v_RecordId, 9);
  EXPECT_EQ(r->v_ResearchType, 2);

  // The SIM search only outside the SDN list.
  SetEntry("Carl");
  Bs(BSRP_SMTP_FIND_SPD_INDEX, 1);
  EXPECT_EQ(Last().v_To, PROCESS_SPD);
  EXPECT_EQ(reinterpret_cast<const t_spd_AppiReadReq*>(Last().v_Raw.data())->v_ResearchType, 9);
  // The list is not cleared in this test, so an unchanged size is what shows that nothing was
  // sent.
  const size_t before = g_Sent.size();
  gv_ListType = 2;
  Bs(BSRP_SMTP_FIND_SPD_INDEX, 0);
  EXPECT_EQ(g_Sent.size(), before);
}

// ---------------------------------------------------------------- replies

TEST_F(SmtpTest, PhoneCardReadGivesNameAndFirstUsableNumber) {
  t_smb_MapiReadCnf c{};
  Card k;
  k.Name(u"Anna").Number(1, "0301234", 4);
  // A number starting with 0xFF counts as unused, so the reader has to pass over slot 0 and take
  // the number of slot 1.
  k.r.a_Number[0].s_PhoneNum.a_PhoneNumber[0] = static_cast<char>(0xFF);
  c.s_Record = k.r;
  // Points into c, so the record id set further down reaches the later messages without building
  // the body again.
  const u8* b = reinterpret_cast<const u8*>(&c) + sizeof(t_MsgHeader);
  Rp(BSRP_SMTP_READ_SMPB_ME, SMTP_RP_CNF, In(MAPI_SMPB_READ_CNF, b, sizeof c - sizeof(t_MsgHeader)));
  EXPECT_STREQ(a_TempMeName, "Anna");
  EXPECT_STREQ(a_TempMeNb, "0301234");

  // A confirmation cut short changes nothing.
  Rp(BSRP_SMTP_READ_SMPB_ME, SMTP_RP_CNF, In(MAPI_SMPB_READ_CNF, b, 40));
  EXPECT_STREQ(a_TempMeName, "Anna");

  // The found ids of a search.
  c.v_RecordId = 12;
  // The operand decides where the found id is stored: 1 puts it in v_TempMePrevIndex, 0 in
  // gv_TempMeIndex.
  Rp(BSRP_SMTP_FIND_SMPB_INDEX, SMTP_RP_CNF, In(MAPI_SMPB_READ_CNF, b, sizeof c - sizeof(t_MsgHeader)), 1);
  EXPECT_EQ(v_TempMePrevIndex, 12);
  Rp(BSRP_SMTP_FIND_SMPB_INDEX, SMTP_RP_CNF, In(MAPI_SMPB_READ_CNF, b, sizeof c - sizeof(t_MsgHeader)), 0);
  EXPECT_EQ(gv_TempMeIndex, 12);
}

TEST_F(SmtpTest, ErrorsGiveTheirTextOrAReport) {
  Rp(BSRP_SMTP_IRMC_ABORT_OPERATION_REQ, SMTP_RP_ERR, In(MAPI_IRMC_ABORT_OPERATION_ERR, "\xB1\x03", 2));
  ASSERT_EQ(g_Reports.size(), 1u);
  EXPECT_EQ(g_Reports[0], 0xFE000203u);

  // The error carries no body at all, and its text must still reach the entry.
  Rp(BSRP_SMTP_IRMC_ME_PHONEBOOK_SEND_REQ, SMTP_RP_ERR, In(MAPI_IRMC_PUSH_OBJECT_ERR, "", 0));
  EXPECT_EQ(Entry(1), smtptest_ErrorText(SMTP_PUSH_OBJECT_ERR));
  // Causes behind the request echo of a push error, right after the
  // header for the inbox's.
  t_imc_PushObjectErr e{};
  e.v_CauseSelect = 0xB1;
  e.v_Cause = 4;
  const u32 m = In(MAPI_IRMC_PUSH_OBJECT_ERR, reinterpret_cast<u8*>(&e) + 8, sizeof e - 8);
  u8 sel, cause;
  smtp_IrmcCause(rtk_U32ToPtr<const t_MsgHeader>(m), &sel, &cause);
  EXPECT_EQ(sel, 0xB1);
  EXPECT_EQ(cause, 4);
  // The size is passed explicitly because the literal contains a zero byte. The third byte differs
  // from the second, so a cause read one byte too far would give 5 instead of 0.
  smtp_IrmcCause(rtk_U32ToPtr<const t_MsgHeader>(In(MAPI_IRMC_INBOX_READ_ERR, "\xB1\x00\x05", 3)), &sel, &cause);
  EXPECT_EQ(sel, 0xB1);
  EXPECT_EQ(cause, 0);
}

// ---------------------------------------------------------------- received objects

TEST_F(SmtpTest, ReceivedCardFillsTheDisplayFields) {
  Card k;
  // Slots and types are deliberately out of step: the display order is mobile, home, other, giving
  // 222, 111, 333, while ga_InboxObjectPbNumber keeps the slot order and starts with 111.
  k.Name(u"Smith").Name(u"Anna", true).Number(0, "111", 6).Number(1, "222", 4).Number(2, "333", 5);
  std::strcpy(k.r.a_EmailAdress, "anna@example.org");
  k.r.a_Note[1] = 2;
  smtp0_GetSmartPhonebookData(&k.r);
  EXPECT_STREQ(ga_InboxObjectName, "Smith Anna");
  EXPECT_STREQ(ga_InboxObjectNumber[0], "222");  // mobile
  EXPECT_STREQ(ga_InboxObjectNumber[1], "111");  // home
  EXPECT_STREQ(ga_InboxObjectNumber[2], "333");  // other
  EXPECT_STREQ(ga_InboxObjectPbNumber[0], "111");
  EXPECT_STREQ(ga_InboxObjectEmail, "anna@example.org");
  EXPECT_EQ(ga_InboxObjectNote[1], 2);

  // Only a first name: the name part is empty.
  Card f;
  f.Name(u"Zoe", true);
  smtp0_GetSmartPhonebookData(&f.r);
  // The joining space stays even with nothing in front of it.
  EXPECT_STREQ(ga_InboxObjectName, " Zoe");

  // Names of 15 and 20 three-byte characters: cut inside the 61-byte field
  // after a whole character; a count past the field and a 0xFFFF end are
  // taken within it.
  Card w;
  w.Name(std::u16string(15, u'\u4E2D')).Name(std::u16string(20, u'\u6587'), true);
  smtp0_GetSmartPhonebookData(&w.r);
  // The name takes 15 * 3 = 45 bytes and the space makes 46. Of the 60 bytes usable before the
  // terminator 14 remain, enough for four more characters: 46 + 12 = 58. A fifth would need 61.
  EXPECT_EQ(std::strlen(ga_InboxObjectName), 58u);
  EXPECT_EQ(std::string(ga_InboxObjectName).substr(55), "\xE6\x96\x87");
  w.r.a_Name[1] = 200;
  w.r.a_FirstName[1] = 0;
  // Bytes 6 and 7 hold the third character, so the text ends after two in spite of the count of
  // 200. With the first name's count at 0 no space is added.
  w.r.a_Name[6] = w.r.a_Name[7] = 0xFF;
  smtp0_GetSmartPhonebookData(&w.r);
  EXPECT_EQ(std::string(ga_InboxObjectName), "\xE4\xB8\xAD\xE4\xB8\xAD");
}

TEST_F(SmtpTest, ObjectsTakenOnlyWhenWhole) {
  Card k;
  k.Name(u"Bob");
  TakeInd(CardInd(k));
  EXPECT_EQ(v_InboxObjectType, SMTP_OBJ_CARD);
  EXPECT_EQ(InboxList.size, 1);
  // A command's name from UCS-2.
  TakeInd(CommandInd("phonebook_send_all_end_req"));
  EXPECT_EQ(v_InboxObjectType, SMTP_OBJ_COMMAND);
  EXPECT_STREQ(a_SmtpCommandName, "phonebook_send_all_end_req");
  EXPECT_TRUE(If(IF_SMTP_INBOX_OBJECT_CMD_NAME, 1));
  EXPECT_FALSE(If(IF_SMTP_INBOX_OBJECT_CMD_NAME, 0));
  EXPECT_FALSE(If(IF_SMTP_INBOX_OBJECT_CMD_NAME, 5));
  // Short, or of another type: not taken.
  const u32 shortInd = In(MAPI_IRMC_INBOX_OBJECT_IND, "", 0, 100);
  EXPECT_FALSE(smtp_TakeInboxObject(rtk_U32ToPtr<const t_MsgHeader>(shortInd)));
  t_imc_InboxObjectInd file{};
  file.v_ObjectType = 2;
  EXPECT_FALSE(smtp_TakeInboxObject(
      rtk_U32ToPtr<const t_MsgHeader>(In(MAPI_IRMC_INBOX_OBJECT_IND, reinterpret_cast<u8*>(&file) + 8, sizeof file - 8))));
  // A refused object leaves the last type and the list untouched. The size of 1 also shows that
  // the command taken before was not listed.
  EXPECT_EQ(v_InboxObjectType, SMTP_OBJ_COMMAND);
  EXPECT_EQ(InboxList.size, 1);
  // The indication's step marks what it could not take: neither card nor
  // command for the script.
  TakeInd(shortInd);
  EXPECT_FALSE(If(IF_SMTP_INBOX_OBJECT_TYPE, SMTP_OBJ_CARD));
  EXPECT_FALSE(If(IF_SMTP_INBOX_OBJECT_TYPE, SMTP_OBJ_COMMAND));
  EXPECT_EQ(InboxList.size, 1);
}

TEST_F(SmtpTest, WaitAcceptsOnlyTheExpectedObject) {
  Card k;
  gv_IrdaState = IRDA_ALL_TX_WAIT;
  TakeInd(CardInd(k));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 0);
  TakeInd(CommandInd("phonebook_send_all_end_cnf"));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 0);
  TakeInd(CommandInd("phonebook_send_all_start_cnf"));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 1);
  // Only the state changes here, so the start confirmation just accepted is now refused: this wait
  // expects a card.
  gv_IrdaState = IRDA_ALL_RX_WAIT;
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 0);
  TakeInd(CardInd(k));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 1);
  // Outside the two wait states even the card just accepted is refused.
  gv_IrdaState = IRDA_ONE_SERVER;
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 0);

  // The object of the indication being answered is the one checked.
  gv_IrdaState = IRDA_ALL_TX_WAIT;
  // The message is made current without being taken, so the last object taken is still the card. A
  // result of 1 can therefore come only from the current message.
  smtptest_Current(MAPI_IRMC_INBOX_OBJECT_IND, CommandInd("phonebook_send_all_start_cnf"));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 1);
  smtptest_Current(MAPI_IRMC_INBOX_OBJECT_IND, CardInd(k));
  EXPECT_EQ(smtp0_CheckInboxObjectTypeForWaitState(), 0);
  // Takes the current message away again, so that it does not affect later checks.
  smtptest_Current(0, 0);
}

TEST_F(SmtpTest, ReceivedListFullAtFifty) {
  Card k;
  for (int i = 0; i < 49; ++i) TakeInd(CardInd(k));
  // The full flag must still be clear at 49 and is set by the fiftieth card; the fifty-first is
  // dropped.
  EXPECT_EQ(gv_IRServerMaxEntryF, 0);
  EXPECT_TRUE(If(IF_SMTP_INBOXLIST_EMPTY, 0));
  TakeInd(CardInd(k));
  EXPECT_EQ(InboxList.size, int{SMTP_LIST_MAX});
  EXPECT_TRUE(If(IF_SMTP_MAX_NUM_OF_ONE_SERVER, 1));
  TakeInd(CardInd(k));
  EXPECT_EQ(InboxList.size, int{SMTP_LIST_MAX});
  // Removing one element makes room again and must clear the full flag with it.
  Task(TASK_SMTP_REMOVE_LIST_ELEM);
  EXPECT_EQ(InboxList.size, 49);
  EXPECT_EQ(gv_IRServerMaxEntryF, 0);
  Task(TASK_SMTP_INIT_INBOXLIST);
  EXPECT_TRUE(If(IF_SMTP_INBOXLIST_EMPTY, 1));
  // Cards of a receive-all are saved, not listed.
  gv_IrdaState = IRDA_ALL_SERVER;
  TakeInd(CardInd(k));
  EXPECT_EQ(InboxList.size, 0);
}

// ---------------------------------------------------------------- conditions and actions

TEST_F(SmtpTest, EntryCountsConditions) {
  struct Row {
    u16 sim, me;
    bool empty, onlySim, onlyMe;
  } const rows[] = {{3, 0, false, true, false}, {0, 2, false, false, true}, {0, 0, true, false, false},
                    {1, 1, false, false, false}};
  for (const auto& r : rows) {
    gv_PbSimNb = r.sim;
    gv_PbMeNb = r.me;
    EXPECT_EQ(If(IF_SMTP_PB_RECORD_EMPTY, 1), r.empty);
    // Both operand values are tried, since the condition has to give opposite answers for them.
    EXPECT_EQ(If(IF_SMTP_PB_RECORD_EMPTY, 0), !r.empty);
    EXPECT_EQ(If(IF_SMTP_ONLY_SIM_PB, 1), r.onlySim);
    EXPECT_EQ(If(IF_SMTP_ONLY_ME_PB, 1), r.onlyMe);
  }
  gv_IrdaState = IRDA_ALL_CLIENT;
  EXPECT_TRUE(If(IF_SMTP_IRDA_MASK_TYPE, IRDA_ALL_MASK));
  EXPECT_FALSE(If(IF_SMTP_IRDA_MASK_TYPE, 0x0F00));
  // The code following IF_SMTP_ENDED_BY_KEY gives false even with operand 0, so it is not treated
  // as a negated condition.
  EXPECT_FALSE(If(IF_SMTP_ENDED_BY_KEY + 1, 0));
}

TEST_F(SmtpTest, EndOfEntriesByType) {
  struct Row {
    u8 type;
    u16 sim, me;
    u8 limit;
  } const rows[] = {
      {TOTAL_PB_TYPE, 1, 1, INDEX_OK},           {TOTAL_PB_TYPE, 3, 1, SIM_INDEX_END},
      {TOTAL_PB_TYPE, 1, 3, ME_INDEX_END},       {TOTAL_PB_TYPE, 3, 3, TOTAL_INDEX_END},
      {ONLY_SIM_PB_TYPE, 2, 9, ME_INDEX_END},    {ONLY_SIM_PB_TYPE, 3, 1, TOTAL_INDEX_END},
      {ONLY_ME_PB_TYPE, 9, 2, SIM_INDEX_END},    {ONLY_ME_PB_TYPE, 1, 3, TOTAL_INDEX_END},
  };
  // With two entries on each side an index of 3 is past the end. In the single-store types the
  // other index is ignored and its side counts as finished: SIM only at index 2 gives
  // ME_INDEX_END, and at 3 TOTAL_INDEX_END.
  gv_PbSimNb = gv_PbMeNb = 2;
  for (const auto& r : rows) {
    v_PbSendAllType = r.type;
    gv_TempSimIndex = static_cast<u8>(r.sim);
    gv_TempMeIndex = r.me;
    Task(TASK_SMTP_CHECK_PB_INDEX);
    EXPECT_EQ(v_TempLimit, r.limit) << int(r.type) << " " << r.sim << " " << r.me;
  }
}

// The merged send-all: SIM Anna and Carl, phone Bob go out Anna, Bob, Carl.
TEST_F(SmtpTest, TotalSendAllMergesByName) {
  const char* sim[] = {"Anna", "Carl"};
  const char* me[] = {"Bob"};
  gv_PbSimNb = 2;
  gv_PbMeNb = 1;
  Task(TASK_SMTP_SET_PB_SEND_ALL_TYPE, TOTAL_PB_TYPE);
  std::string sent;
  // Three entries need three rounds and a fourth to see the end; the bound of 5 keeps a fault from
  // looping forever.
  for (int step = 0; step < 5; ++step) {
    Task(TASK_SMTP_CHECK_PB_INDEX);
    if (If(IF_SMTP_CHECK_INDEX_END, TOTAL_INDEX_END)) break;
    // The phone entries are used up, so the rest comes from the SIM without comparing names. Carl
    // is sent this way, after Bob has moved the phone index past its single entry.
    if (If(IF_SMTP_CHECK_INDEX_END, ME_INDEX_END)) {
      Task(TASK_SMTP_SET_PB_SENDING_TYPE, SIM_OBJECT);
    } else if (If(IF_SMTP_CHECK_INDEX_END, SIM_INDEX_END)) {
      Task(TASK_SMTP_SET_PB_SENDING_TYPE, PHONE_OBJECT);
    } else {
      // The comparison takes the SIM name from ga_IrdaPbName and the phone name from a_TempMeName.
      // Both indices count from 1, hence the subtraction.
      std::strcpy(ga_IrdaPbName, sim[gv_TempSimIndex - 1]);
      std::strcpy(a_TempMeName, me[gv_TempMeIndex - 1]);
      Task(TASK_SMTP_CHOICE_TOTAL_SEND_ALL);
    }
    sent += If(IF_SMTP_SET_SENDING_PB_TYPE, SIM_OBJECT) ? sim[gv_TempSimIndex - 1] : me[gv_TempMeIndex - 1];
    sent += ",";
    // Has to come after the name is noted, because it moves on the index of the side just sent.
    Task(TASK_SMTP_INCREASE_PB_INDEX);
  }
  EXPECT_EQ(sent, "Anna,Bob,Carl,");
}

TEST_F(SmtpTest, SavedEntrySummary) {
  smtptest_ClearEntry();
  Task(TASK_SMTP_INIT_NUM_OF_SAVED_ENTRY);
  std::strcpy(ga_InboxObjectName, "Zoe");
  for (int i = 0; i < 12; ++i) Task(TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY);
  Task(TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY);
  // The text starts with a line break because the entry was empty. Showing the summary also resets
  // the count, so the next one starts from 0.
  EXPECT_EQ(Entry(1), "\n12 Saved\nZoe");
  EXPECT_EQ(v_NbOfSavedEntry, 0);
  EXPECT_TRUE(If(IF_SMTP_ZERO_ENTRY_SAVED, 1));

  // With a first line, and the last one saved without a name.
  ga_InboxObjectName[0] = 0;
  Task(TASK_SMTP_INCREASE_NUM_OF_SAVED_ENTRY);
  // Puts the failure text into the entry first; the summary must be added below it and not replace
  // it.
  Task(TASK_SMTP_TEXT_TO_EDIT_BUF, 1654);
  Task(TASK_SMTP_DISPLAY_NUM_OF_SAVED_ENTRY);
  EXPECT_EQ(Entry(1), "IrDA\nFailed\n1 Saved\nNo name");
}

TEST_F(SmtpTest, ResetKeepsAPreparedExchange) {
  // Everything is moved away from its idle value first, so the reset has to restore each one. Both
  // indices go back to 1, not 0.
  gv_IrdaState = IRDA_ALL_CLIENT;
  gv_TempMeIndex = 5;
  gv_TempSimIndex = 4;
  v_PbSendAllType = TOTAL_PB_TYPE;
  v_PbSendingType = SIM_OBJECT;
  v_mis_PhoneBookSendAllState = 1;
  smtp0_IrdaInitVar();
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
  EXPECT_EQ(gv_TempMeIndex, 1);
  EXPECT_EQ(gv_TempSimIndex, 1);
  EXPECT_EQ(v_PbSendAllType, NONE_PB_TYPE);
  EXPECT_EQ(v_PbSendingType, 0);
  EXPECT_EQ(v_mis_PhoneBookSendAllState, 0);

  // A prepared state becomes the current one and the send-all type survives. The prepared state is
  // used up by this, so the next reset is a full one.
  v_PreIrdaState = IRDA_ALL_PB;
  v_PbSendAllType = ONLY_ME_PB_TYPE;
  smtp0_IrdaInitVar();
  EXPECT_EQ(gv_IrdaState, IRDA_ALL_PB);
  EXPECT_EQ(v_PbSendAllType, ONLY_ME_PB_TYPE);
  EXPECT_EQ(v_PreIrdaState, 0);

  // An incoming call: the abort sent, the flag set, the exchange reset.
  gv_IrdaState = IRDA_ONE_CLIENT;
  g_Sent.clear();
  smtp0_StopIrda();
  ASSERT_EQ(g_Sent.size(), 1u);
  EXPECT_EQ(Last().v_Op, MAPI_IRMC_ABORT_OPERATION_REQ);
  EXPECT_TRUE(If(IF_SMTP_SET_ABORT_BY_CALL_FLAG, 1));
  EXPECT_EQ(gv_IrdaState, IRDA_NOACTION);
}

// ---------------------------------------------------------------- the list

TEST_F(SmtpTest, ListLinksAndReleases) {
  // The first three elements are local variables that InboxList_destroy must not get, so each is
  // taken out with dlist_remove, which hands the data back, before the list is destroyed.
  DList_t l;
  dlist_init(&l, InboxList_destroy);
  int a = 1, b = 2, c = 3;
  EXPECT_EQ(dlist_remove(&l, l.head, nullptr), -1);
  ASSERT_EQ(dlist_ins_next(&l, nullptr, &a), 0);
  EXPECT_EQ(dlist_ins_next(&l, nullptr, &b), -1);  // null only for an empty list
  ASSERT_EQ(dlist_ins_next(&l, l.head, &c), 0);
  // Inserting before the tail puts b between a and c, which the links are then checked for in both
  // directions.
  ASSERT_EQ(dlist_ins_prev(&l, l.tail, &b), 0);
  ASSERT_EQ(l.size, 3);
  EXPECT_EQ(l.head->data, &a);
  EXPECT_EQ(l.head->next->data, &b);
  EXPECT_EQ(l.tail->data, &c);
  EXPECT_EQ(l.tail->prev->data, &b);
  void* d = nullptr;
  ASSERT_EQ(dlist_remove(&l, l.head->next, &d), 0);
  EXPECT_EQ(d, &b);
  EXPECT_EQ(l.head->next, l.tail);
  ASSERT_EQ(dlist_remove(&l, l.head, &d), 0);
  ASSERT_EQ(dlist_remove(&l, l.tail, &d), 0);
  EXPECT_EQ(l.head, nullptr);
  EXPECT_EQ(l.tail, nullptr);
  // Destroy hands each element's data to the destroy function.
  dlist_ins_next(&l, nullptr, RtkGetMemory(16));
  dlist_ins_prev(&l, l.head, RtkGetMemory(16));
  dlist_destroy(&l);
  EXPECT_EQ(l.size, 0);
  EXPECT_EQ(l.destroy, nullptr);
}

}  // namespace

// ---------------------------------------------------------------- saving, by the interpreter

namespace {

enum : u8 { KIND_CNF = 1 };

class SmtpSaveTest : public SmtpTest {
 protected:
  // The scripts are stopped before the module they work on is reset.
  void TearDown() override {
    smtptest_StopScripts();
    SmtpTest::TearDown();
  }
  // The SIM's phonebook status: 10 locations, vp_Used of them used.
  static void SimStatus(u8 vp_Used) {
    t_spd_AppiListStatusCnf c{};
    c.v_NbTotalRecordInListVisible = c.v_NbTotalRecordInListSIM = 10;
    c.v_NbFullRecordInList = vp_Used;
    c.v_FirstInList = 1;
    c.v_LastInList = vp_Used;
    // The used locations run from 1 without gaps, so with 6 used the first free one is 7; with all
    // 10 used it is 0, meaning none.
    c.v_FirstFreeInList = static_cast<u8>(vp_Used < 10 ? vp_Used + 1 : 0);
    smtptest_Deliver(APPI_DIR_LIST_STATUS_CNF, KIND_CNF,
                     In(APPI_DIR_LIST_STATUS_CNF, reinterpret_cast<u8*>(&c) + sizeof(t_MsgHeader),
                        sizeof c - sizeof(t_MsgHeader)));
  }
};

// One card to the SIM: a full SIM is reported, else the location is asked.
// A receive-all to a full SIM is refused with the end confirmation.
TEST_F(SmtpSaveTest, FullSimRefusesTheSave) {
  TakeInd(CardInd(Card().Name(u"Lind").Number(0, "0655", 4)));
  for (u8 used : {u8{10}, u8{6}}) {
    g_Sent.clear();
    // The script runs until it has asked for the SIM's status, then waits; the answer delivered by
    // SimStatus lets it go on.
    smtptest_Start(mcc_smtp_inbox_object_saveto_sim);
    ASSERT_FALSE(g_Sent.empty());
    EXPECT_EQ(g_Sent.back().v_Op, APPI_DIR_LIST_STATUS_REQ);
    SimStatus(used);
    if (used == 10)
      EXPECT_EQ(smtptest_ReportText(), 2726) << "SIM memory full";
    else
      EXPECT_TRUE(smtptest_InEditor()) << "the location asked";
  }
  // Cleared so that the search below sees only what the send-all script sends.
  g_Sent.clear();
  smtptest_Start(mcc_smtp_set_send_all_target_sim);
  SimStatus(10);
  // The loop keeps the last matching message. The pointer leads into g_Sent, so nothing may be
  // sent before it is checked.
  const Sent* push = nullptr;
  for (const Sent& m : g_Sent)
    if (m.v_To == PROCESS_IRMC && m.v_Op == MAPI_IRMC_PUSH_OBJECT_REQ) push = &m;
  ASSERT_NE(push, nullptr) << "the end confirmation";
  EXPECT_EQ(push->At(sizeof(t_MsgHeader)), IMC_CMD_SEND_ALL_END_CNF);
  EXPECT_EQ(smtptest_ReportText(), 1654) << "IrDA Failed";
}

}  // namespace
