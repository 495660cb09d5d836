// The SMS module's scripts in the framework's interpreter: keys and the
// supervisor's replies go to the running script; the supervisor fixture's
// recorder stands in the SMS supervisor's place and a test engine builds
// the composed message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bnx.h"
#include "bnxedit.h"
#include "din5reg.h"
#include "hfda.h"
#include "dscr.h"
#include "hostbus.h"
#include "hostlcd.h"
#include "rtktimer.h"
#include "lk8nav.h"
#include "lk8report.h"
#include "lk8screen.h"
#include "lkflow.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "sms7media.h"
#include "phonebook.h"
#include "smspick.h"
#include "spvtest.h"
#include "ffsrig.h"
#include "gfl.h"
#include "hostnor.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "rtkpool.h"
#include "mboxextract.h"
#include "mboxint.h"
#include "tfsapp.h"
#include "mmsedit.h"
#include "mmshook.h"
#include "sec.h"
#include "settings.h"
#include "smscburl.h"
#include "smpb.h"
#include "spvdiri.h"
#include "dirint.h"
#include "smsscan.h"

extern const t_mcc mcc_sms_pre_menu[], mcc_sms_save[], mcc_sms_menu_options_inbox_wren[], mcc_sms_menu_options_outbox[],
    mcc_sms_class0_options[], mcc_sms_class0_save[], mcc_sms_msg_mem_stutus[], mcc_sms_send_options[];
extern const t_mcc mcc_sms_main_menu[], mcc_sms_send_multi_recipient_list_disp_before[], mcc_sms_menu_send[],
    mcc_sms_dir_send_init[], mcc_sms_cl_send[],
    mcc_sms_check_send_remain_msg[], mcc_sms_send_bs[], mcc_sms_send_multi_recipient_list_disp[],
    mcc_sms_invalid_sca_confirm[], mcc_sms_send_fail_retry_confirm[], mcc_sms_call_barred_confirm[],
    mcc_sms_text_editor[], mcc_sms_present_ebuf2_getkey[], mcc_sms_present_ebuf1[], mcc_sms_report_please_wait[],
    mcc_sms_delete_sure[], mcc_sms_delete_a_sim[], mcc_sms_phone_number_editor[],
    mcc_sms_menu_delete_all[], mcc_sms_set_del_all_menu[], mcc_sms_class_0_display[], mcc_sms_menu_settings[];
extern const t_mcc mcc_sms_menu_options_inbox_flash_wren[], mcc_sms_menu_options_outbox_flash_wren[],
    mcc_sms_transfer_to[], mcc_sms_cut_number[], mcc_sms_transfer_sure[], mcc_sms_lock_menu[],
    mcc_sms_cut_address_keys[], mcc_sms_delete_all_lock_confirm[], mcc_sms_delete_all_cnf[], mcc_sms_menu_read_outbox[],
    mcc_sms_menu_voice_mail[], mcc_dir_vms_dial_for_voice_mail_msg_script[], mcc_dir_create_dyn_sel_vm[],
    mcc_sms_offlinemode_enabled_confirm[], mcc_sms_send_save_before_empty[], mcc_sms_menu_emoticon[],
    mcc_sms_menu_emoticon_send[];
extern const t_mcc mcc_sms_disp_image[], mcc_sms_enter_new_name[], mcc_sms_extracted_melody_keys[],
    mcc_sms_extract_media[], mcc_sms_menu_add_media[], mcc_sms_menu_add_picture[], mcc_sms_menu_add_animation[],
    mcc_sms_menu_add_melody[], mcc_mbox_image_options[], mcc_mbox_image_options_no_send[], mcc_mbox_melody_options[],
    mcc_mbox_melody_options_no_send[], mcc_mbox_image_send[], mcc_mbox_melody_send[],
    mcc_mbox_melody_options_before[], mcc_mms_menu_write_check_editor_viewer[];
// The checks and ways back.
extern const t_mcc mcc_sms_check_editor_return[], mcc_sms_check_editor_return_nocall[], mcc_sms_bnx_exit_return[],
    mcc_sms_check_end_key[], mcc_sms_check_edit[], mcc_sms_incall_create_edit_screen[], mcc_sms_disp_no_sms_exit[],
    mcc_sms_err_return[], mcc_sms_menu_inbox_outbox_return_select[], mcc_sms_check_phonebook_init_without_error_text[],
    mcc_sms_create_preset_menu[], mcc_sms_icon_on[], mcc_sms_icon_flash[], mcc_sms_icon_off[],
    mcc_sms_create_send_emoticon[], mcc_sms_multi_resend_warnning[];
extern const t_mcc mcc_sms_delete_all_inbox_in_list_cnf[], mcc_sms_delete_all_outbox_in_list_cnf[],
    mcc_sms_emoticon_keys_send[], mcc_sms_access_text_editor_for_emoticon[],
    mcc_sms_multi_recipient_list_stored_edit[], mcc_sms_phone_number_editor_after_set[];

// The inter-processor filter skips the send replies as answers to the
// master's requests; here the MMI itself asked (one processor).
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }

namespace {

void Ignore16(u32, u16) {}
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Ignore16, nullptr, nullptr, nullptr};

// One 7-bit SUBMIT part per call of the engine.
struct TestEngine {
  std::vector<SMS_PACKET_LIST> parts;
  int built = 0, destroyed = 0;
  t_sms_ExtractedMedia media{};
  std::vector<std::string> sending;  // "recipient n/m" as each part went
  void Make(u8 n) {
    parts.assign(n, {});
    for (u8 k = 0; k < n; ++k) {
      SMS_PACKET& p = parts[k].s_Packet;
      std::memset(&p, 0xFF, sizeof p);
      const u8 t[] = {0x41, 0, 4, 0x81, 0x01, 0x20, 0x00, 0x00, 12, 5, 0x00, 3, 7, n, static_cast<u8>(k + 1),
                      'h', 'i', 0, 0};
      std::memcpy(p.a_Tpdu, t, sizeof t);
      parts[k].p_Next = k + 1 < n ? &parts[k + 1] : nullptr;
    }
  }
};
TestEngine* g_Engine;
const t_sms_Engine k_Engine = {
    [](BUILDMSG* m) {
      ++g_Engine->built;
      m->pTpdu = g_Engine->parts.data();
      m->Total = static_cast<u8>(g_Engine->parts.size());
      return true;
    },
    [] { ++g_Engine->destroyed; },
    [] {},
    [](u8 n, u8 m) {
      g_Engine->sending.push_back(std::string(txt_name_dsp) + " " + std::to_string(n) + "/" + std::to_string(m));
      Bnx_DisplaySendingNum(n, m);
    },
    [](t_sms_ExtractedMedia* m) { *m = g_Engine->media; },
};

class SmsScreens : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    lk3_0InitEditBuffer();
    engine.Make(1);
    g_Engine = &engine;
    gp_sms_Engine = &k_Engine;
    gs_BnxBuildMsg = {};
    gv_SmsMsgIndexForSend = gv_SmsMsgIndexForSave = 0;
    gv_SmsCaseinWrite = 0;
    gs_MultiDest = {};
    sms7_ResetScreens();
    sms7_ResetMedia();
    std::strcpy(ga_ServiceCentreNumber, "+4930111");
    ga_SCAddrOnce[0] = 0;
    gs_SmsSendMsgErrCause = {};
    sms3_67InitMenuTable(true);
    gv_NbSimRecords = 20;
    gv_SmsServiceReadInitEnd = true;
  }
  void TearDown() override {
    sms1_ReleaseSendErr();
    gp_sms_Engine = nullptr;
    lk5_3DeleteAllStoredMsg();
    lk_DestroyConfirmText();
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    hostbus_Reset();
    SpvTest::TearDown();
  }
  static void Start(const t_mcc* pp_Script) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
  }
  static void Dispatch(t_MsgHeader* pp_Msg) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = pp_Msg;
    lk1_0dispatch(&o);
    RtkReleaseMemory(pp_Msg);
  }
  template <typename T>
  static void FromSpm(u16 vp_Op, const T& rp_Body) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
    m->v_Length = sizeof(T);
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPM);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  }
  static void Press(u8 vp_Key, u8 vp_Digit = 0) { Dispatch(lkflow::KeyInfo(vp_Key, vp_Digit)); }
  static void ReportTimesOut() { lkflow::ReportTimesOut(); }
  static std::string Shown() { return lkflow::Shown(); }
  static bool WaitsIn(const t_mcc* pp_Script) { return lkflow::WaitsIn(pp_Script); }
  // The editor process starts the editor on the text the user then typed
  // (its start confirmation, laid out as that process sends it).
  static void Typed(const std::string& vp_Text) {
    std::vector<u8> b(sizeof(t_MsgHeader) + 22 + vp_Text.size() + 1, 0);
    u8* p = b.data() + sizeof(t_MsgHeader);
    p[4] = static_cast<u8>(vp_Text.size()), p[6] = 1, p[8] = static_cast<u8>(vp_Text.size()), p[11] = 2, p[12] = 20;
    std::memcpy(p + 22, vp_Text.data(), vp_Text.size());
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(b.size())));
    std::memcpy(static_cast<void*>(m), b.data(), b.size());
    m->v_Length = static_cast<u16>(b.size());
    m->v_OperationType = APPI_EDP_INIT_EDITOR_CNF;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_EDIT_S);
  }
  // Recipients typed one after the other, as the number editor leaves them.
  static void AddRecipient(const char* pp_Number) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_Number);
    Start(mcc_sms_send_multi_recipient_list_disp_before);
  }
  std::vector<t_spm_AppiSendMsgReq> Sends() const {
    std::vector<t_spm_AppiSendMsgReq> v;
    for (const auto& r : got) {
      if (r.process() != PROCESS_SPM || r.op != APPI_SMS_SEND_MSG_REQ) continue;
      t_spm_AppiSendMsgReq t{};
      std::memcpy(static_cast<void*>(&t), r.bytes.data(), std::min(r.bytes.size(), sizeof t));
      v.push_back(t);
    }
    return v;
  }
  static std::string Dest(const t_spm_AppiSendMsgReq& r) {
    const auto& a = r.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber;
    return std::string(a, strnlen(a, sizeof a));
  }
  TestEngine engine;
};

// A plain menu draws the texts that follow its first one, so each item's
// own text must be the next of the block (else the screen shows another).
TEST_F(SmsScreens, EveryPlainMenuShowsItsItemsOwnTexts) {
  const std::vector<std::pair<const char*, const t_mcc*>> menus = {
      {"pre_menu", mcc_sms_pre_menu},          {"main_menu", mcc_sms_main_menu},
      {"save", mcc_sms_save},                  {"options_inbox", mcc_sms_menu_options_inbox_wren},
      {"options_outbox", mcc_sms_menu_options_outbox}, {"class0_options", mcc_sms_class0_options},
      {"class0_save", mcc_sms_class0_save},    {"mem_status", mcc_sms_msg_mem_stutus},
      {"send_options", mcc_sms_send_options},  {"settings", mcc_sms_menu_settings},
      {"options_inbox_flash", mcc_sms_menu_options_inbox_flash_wren},
      {"options_outbox_flash", mcc_sms_menu_options_outbox_flash_wren},
      {"transfer_to", mcc_sms_transfer_to},    {"cut_number", mcc_sms_cut_number},
      {"voice_mail", mcc_sms_menu_voice_mail}, {"emoticon", mcc_sms_menu_emoticon},
      {"emoticon_send", mcc_sms_menu_emoticon_send},
      {"add_media", mcc_sms_menu_add_media},   {"add_picture", mcc_sms_menu_add_picture},
      {"add_animation", mcc_sms_menu_add_animation}, {"add_melody", mcc_sms_menu_add_melody},
      {"mbox_image_options", mcc_mbox_image_options}, {"mbox_image_options_no_send", mcc_mbox_image_options_no_send},
      {"mbox_melody_options", mcc_mbox_melody_options},
      {"mbox_melody_options_no_send", mcc_mbox_melody_options_no_send}};
  for (const auto& [name, script] : menus) {
    const t_mcc* head = script;
    while (head->v_ctrl_code != MCC_MENU) ++head;
    ASSERT_EQ(head->v_attrib4 & 0x0010, 0) << name << " is not a plain menu";
    for (u16 i = 0; i < head->v_attrib3; ++i) {
      const t_mcc& item = head[1 + i];
      EXPECT_EQ(item.v_attrib5, head->v_attrib2 + i) << name << " item " << i;
      const char* t = lk_get_text(item.v_attrib5);
      EXPECT_TRUE(t != nullptr && *t != 0) << name << " item " << i;
    }
  }
  EXPECT_STREQ(lk_get_text(TX_SMS_MENU_MEDIA_BOX), "Media box");
  EXPECT_STREQ(lk_get_text(TX_SMS_OPT_CALL_BACK), "Call back");
}

TEST_F(SmsScreens, TextsOfTheScreensAreInTheTable) {
  EXPECT_STREQ(lk_get_text(TX_SMS_MESSAGES), "Messages");
  EXPECT_STREQ(lk_get_text(TX_SMS_SENT), "Message sent");
  EXPECT_STREQ(lk_get_text(TX_SMS_SHORT_MESSAGES), "Short messages");
  EXPECT_STREQ(lk_get_text(TX_SMS_NO_NUMBER), "No number");
}

// "Create" from the menu opens the engine's editor for a new message.
TEST_F(SmsScreens, CreateOpensTheEditorForANewMessage) {
  Start(mcc_sms_main_menu);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  gv_SmsCaseinWrite = SMS_CASE_REPLY;
  Press(LK_K_OK);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S);
  EXPECT_EQ(gv_sms_using_flag, 1);
  EXPECT_EQ(gv_SmsCaseinWrite, 0) << "the write case of a new message";
  EXPECT_EQ(gv_SmsRecipients, 0);
}

TEST_F(SmsScreens, CreateBeforeTheStoreIsLoadedReportsInitializing) {
  gv_SmsServiceReadInitEnd = false;
  Start(mcc_sms_menu_send);
  EXPECT_EQ(Shown(), "Short messages initializing");
}

// Recipients: empty, not a number, repeated, and the fifth the last.
TEST_F(SmsScreens, RecipientsAreCheckedAndListed) {
  AddRecipient("");
  EXPECT_EQ(Shown(), "No number");
  AddRecipient("10a2");
  EXPECT_EQ(Shown(), "No number");
  AddRecipient("1002");
  EXPECT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp));
  EXPECT_EQ(std::string(gv_SmsScreenText), "1. 1002\n");
  AddRecipient("1002");
  EXPECT_EQ(Shown(), "Duplicated address");
  EXPECT_EQ(gv_SmsRecipients, 1);
  for (const char* n : {"+491003", "1004", "1005", "1006", "1007"}) AddRecipient(n);
  EXPECT_EQ(gv_SmsRecipients, SMS_MAX_RECIPIENTS);
  EXPECT_EQ(std::string(gv_SmsScreenText), "1. 1002\n2. +491003\n3. 1004\n4. 1005\n5. 1006\n");
}

// The send soft key sends one request per part and recipient; the
// animation runs per recipient and "Message sent" comes once; a copy is
// kept in phone memory with status 5.
TEST_F(SmsScreens, ThreeRecipientsAreSentToInTurnAndMessageSentComesOnce) {
  for (const char* n : {"1001", "1002", "1003"}) AddRecipient(n);
  got.clear();
  Press(LK_K_RSOFT);
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(Sends().size(), static_cast<size_t>(r + 1));
    EXPECT_TRUE(WaitsIn(mcc_sms_send_bs)) << r;
    EXPECT_EQ(Shown(), "") << "no report while sending";
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  }
  const auto s = Sends();
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(Dest(s[0]), "1003");
  EXPECT_EQ(Dest(s[1]), "1002");
  EXPECT_EQ(Dest(s[2]), "1001");
  EXPECT_EQ(Shown(), "Message sent");
  EXPECT_EQ(engine.built, 6) << "per recipient: the send and the sent copy";
  ReportTimesOut();
  EXPECT_EQ(gv_SmsRecipients, 0) << "the recipients are cleared";
  EXPECT_EQ(gv_sms_using_flag, 0);
}

TEST_F(SmsScreens, TwoPartsAreSentOneAfterTheOther) {
  engine.Make(2);
  AddRecipient("1002");
  got.clear();
  Press(LK_K_RSOFT);
  ASSERT_EQ(Sends().size(), 1u);
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_EQ(Sends().size(), 2u);
  EXPECT_EQ(Shown(), "");
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Sends().size(), 2u);
  EXPECT_EQ(Shown(), "Message sent");
}

void ShiftStep() {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_SMS_TEXT_SHIFT);
  lk1_0dispatch(&o);
}
u32 ShiftTimer() { return RtkTimerExtractValue(lk_TimerId(TIMER_SMS_TEXT_SHIFT)); }

// The sending screen: "Sending n/m" under each recipient in turn; a number
// wider than the band turns one character a step and the screen keeps
// waiting for the reply; one that fits stops the timer at its first step.
TEST_F(SmsScreens, TheSendingScreenCountsPartsAndScrollsAWideRecipient) {
  static const char k_Wide[] = "+49170123456789012345";
  struct Case {
    const char* number;
    bool scrolls;
  };
  for (const Case& c : {Case{k_Wide, true}, Case{"1002", false}}) {
    SCOPED_TRACE(c.number);
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    engine.Make(2);
    engine.sending.clear();
    AddRecipient(c.number);
    Press(LK_K_RSOFT);
    ASSERT_TRUE(WaitsIn(mcc_sms_send_bs));
    ASSERT_EQ(engine.sending, std::vector<std::string>{std::string(c.number) + " 1/2"});
    EXPECT_GT(ShiftTimer(), 0u) << "the first step is due";
    ShiftStep();
    EXPECT_TRUE(WaitsIn(mcc_sms_send_bs)) << "the step goes back to the wait";
    if (c.scrolls) {
      EXPECT_EQ(std::string(txt_name_dsp), std::string(k_Wide + 1) + k_Wide[0]);
      EXPECT_GT(ShiftTimer(), 0u) << "the next step";
      for (size_t k = 1; k < sizeof k_Wide - 1; ++k) ShiftStep();
      EXPECT_EQ(std::string(txt_name_dsp), k_Wide) << "a whole turn";
    } else {
      EXPECT_EQ(std::string(txt_name_dsp), c.number);
      EXPECT_EQ(ShiftTimer(), 0u) << "a name that fits does not move";
    }
    got.clear();
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    ASSERT_EQ(Sends().size(), 1u) << "the second part";
    EXPECT_EQ(engine.sending.back(), std::string(c.number) + " 2/2");
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    EXPECT_EQ(Shown(), "Message sent");
    EXPECT_EQ(ShiftTimer(), 0u) << "stopped with the last part";
    EXPECT_EQ(SmsSendingSliding, 0);
    ReportTimesOut();
  }
}

// Once the supervisor's service is ready each recipient is named before
// its first part: the cards asked first (no card holds it: the SIM's list
// next), the name found drawn over "Sending n/m", a number no entry holds
// as the number; the message number of the reading screen given back.
TEST_F(SmsScreens, EachRecipientIsNamedFromThePhonebookBeforeItsFirstPart) {
  struct Ready {
    Ready() { gv_SmsInitEnd = true; }
    ~Ready() { gv_SmsInitEnd = false; }
  } ready;
  auto Reply = [](u8 vp_From, u16 vp_Op, const void* pp_Body, u16 vp_Size) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Size));
    std::memcpy(static_cast<void*>(m), pp_Body, vp_Size);
    m->v_Length = vp_Size;
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  };
  // The phonebook's two reads for the number: none of the cards, then the
  // SIM entry (its name; none: no entry).
  auto Phonebook = [&](const char* pp_Number, const char* pp_Name) {
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().process(), PROCESS_SMPB);
    EXPECT_EQ(got.back().op, MAPI_SMPB_READ_REQ);
    const t_smb_MapiCauseErr e{};
    Reply(PROCESS_SMPB, MAPI_SMPB_READ_ERR, &e, sizeof e);
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back().process(), PROCESS_SPD);
    EXPECT_EQ(got.back().op, APPI_DIR_READ_REQ);
    if (pp_Name == nullptr) {
      const t_spd_AppiReadErr r{};
      Reply(PROCESS_SPD, APPI_DIR_READ_ERR, &r, sizeof r);
      return;
    }
    t_spd_AppiReadCnf c{};
    c.s_Record.v_Alphabet = DIR_ALPHA_GSM;
    std::snprintf(c.s_Record.a_Name, sizeof c.s_Record.a_Name, "%s", pp_Name);
    std::snprintf(c.s_Record.s_PhoneNum.a_PhoneNumber, sizeof c.s_Record.s_PhoneNum.a_PhoneNumber, "%s", pp_Number);
    Reply(PROCESS_SPD, APPI_DIR_READ_CNF, &c, sizeof c);
  };
  std::strcpy(gv_SmsPhoneNumber, "0611");
  for (const char* n : {"1001", "1002"}) AddRecipient(n);
  engine.sending.clear();
  got.clear();
  Press(LK_K_RSOFT);
  ASSERT_NO_FATAL_FAILURE(Phonebook("1002", "Bob"));
  ASSERT_EQ(Sends().size(), 1u);
  EXPECT_EQ(engine.sending, std::vector<std::string>{"Bob 1/1"});
  EXPECT_STREQ(gv_SmsPhoneNumber, "0611");
  got.clear();
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_NO_FATAL_FAILURE(Phonebook("1001", nullptr));
  EXPECT_EQ(engine.sending, (std::vector<std::string>{"Bob 1/1", "1001 1/1"}));
  EXPECT_EQ(Dest(Sends().at(0)), "1001");
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
  EXPECT_STREQ(gv_SmsPhoneNumber, "0611");
  ReportTimesOut();
}

// A call alert, a disconnection, an alarm or END while the phonebook names
// the recipient, outside and in a call: the look-up ends with its reply,
// the name drawn, the reading screen's number given back, and no context
// of the look-up left stored (in a call a disconnection stored it, its
// reply was lost and the number stayed the recipient's).
TEST_F(SmsScreens, AnInterruptedNameLookUpGivesTheNumberBack) {
  struct Ready {
    Ready() { gv_SmsInitEnd = true; }
    ~Ready() { gv_SmsInitEnd = false; }
  } ready;
  auto Send = [](u8 vp_From, u16 vp_Op, const void* pp_Body, u16 vp_Size) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Size));
    std::memset(static_cast<void*>(m), 0, vp_Size);
    if (pp_Body != nullptr) std::memcpy(static_cast<void*>(m), pp_Body, vp_Size);
    m->v_Length = vp_Size;
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  };
  auto LookUpStored = [] {
    auto In = [](const t_me* pp_Stack, u8 vp_Count) {
      for (u8 l = 0; l < vp_Count && l < 8; ++l)
        if (pp_Stack[l].v_State == MCC_BSRP_S && pp_Stack[l].p_mcc != nullptr && pp_Stack[l].p_mcc->v_attrib1 == SG_DIR)
          return true;
      return false;
    };
    return In(ga_ContextNoCall, gv_IndexContextNoCall) || In(ga_ContextInCall, gv_IndexContextInCall);
  };
  struct Case {
    const char* name;
    u16 op;  // 0: END
    bool inCall;
  };
  const Case cases[] = {{"call alert", 0x2DDB, false}, {"disconnection", 0x2DF3, false},
                        {"alarm", 0x213B, false},      {"END", 0, false},
                        {"waiting call", 0x2DDB, true}, {"disconnection in a call", 0x2DF3, true},
                        {"alarm in a call", 0x213B, true}, {"END in a call", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.inCall)
      gs_look.v_flag |= FL_INCALL;
    else
      gs_look.v_flag &= ~FL_INCALL;
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    engine.sending.clear();
    std::strcpy(gv_SmsPhoneNumber, "0611");
    AddRecipient("1002");
    got.clear();
    Press(LK_K_RSOFT);
    ASSERT_FALSE(got.empty());
    ASSERT_EQ(got.back().op, MAPI_SMPB_READ_REQ) << "the cards asked";
    if (c.op == 0)
      Press(LK_K_END);
    else
      Send(PROCESS_SPM, c.op, nullptr, 64);
    const t_smb_MapiCauseErr e{};
    Send(PROCESS_SMPB, MAPI_SMPB_READ_ERR, &e, sizeof e);
    ASSERT_EQ(got.back().op, APPI_DIR_READ_REQ) << "then the SIM's list";
    t_spd_AppiReadCnf r{};
    r.s_Record.v_Alphabet = DIR_ALPHA_GSM;
    std::strcpy(r.s_Record.a_Name, "Bob");
    std::strcpy(r.s_Record.s_PhoneNum.a_PhoneNumber, "1002");
    Send(PROCESS_SPD, APPI_DIR_READ_CNF, &r, sizeof r);
    EXPECT_STREQ(gv_SmsPhoneNumber, "0611");
    EXPECT_FALSE(LookUpStored());
    ASSERT_EQ(Sends().size(), 1u) << "the send goes on";
    EXPECT_EQ(engine.sending, std::vector<std::string>{"Bob 1/1"});
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    if (c.op == 0x213B) Press(LK_K_LSOFT);  // the ringing alarm confirmed
    ReportTimesOut();
    EXPECT_STREQ(gv_SmsPhoneNumber, "0611");
    EXPECT_FALSE(LookUpStored());
    // A waiting call's alert waits for the call module (not here), the
    // send's reply behind it.
    if (!c.inCall || c.op != 0x2DDB) {
      EXPECT_EQ(lk6_IsUserWaitStored(2, USER_WAIT_SMS_SENDING), 0) << "no sending context";
    }
    lk5_3DeleteAllStoredMsg();
    lk2_ResetScript();
    lk6_2ClearContext(CT_NOCALL);
    lk6_2ClearContext(CT_INCALL);
  }
  gs_look.v_flag &= ~FL_INCALL;
}

// Three recipients: the counter starts again for each, under its number.
TEST_F(SmsScreens, SendingNOfMStartsAgainForEachRecipient) {
  engine.Make(2);
  for (const char* n : {"1001", "1002", "1003"}) AddRecipient(n);
  Press(LK_K_RSOFT);
  for (int k = 0; k < 6; ++k) FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(engine.sending, (std::vector<std::string>{"1003 1/2", "1003 2/2", "1002 1/2", "1002 2/2", "1001 1/2",
                                                      "1001 2/2"}));
  EXPECT_EQ(Shown(), "Message sent");
}

TEST_F(SmsScreens, NoRecipientReportsEmpty) {
  Start(mcc_sms_send_multi_recipient_list_disp);
  Press(LK_K_RSOFT);
  EXPECT_EQ(Shown(), "Empty");
  EXPECT_TRUE(Sends().empty());
}

// The send errors pick their confirmation by cause; the retry sends again
// with the retry flag.
TEST_F(SmsScreens, SendErrorsPickTheirConfirmation) {
  struct Case {
    u8 select, cause;
    const t_mcc* screen;
    const char* text;
  };
  for (const Case& c : {Case{16, 94, mcc_sms_invalid_sca_confirm, "No service centre"},
                        Case{69, 10, mcc_sms_call_barred_confirm, "Message barred\nSave?"},
                        Case{16, 84, mcc_sms_send_fail_retry_confirm, "Fixed dialling on\nRetry?"},
                        Case{16, 38, mcc_sms_send_fail_retry_confirm, "Sending failed\nRetry?"}}) {
    SCOPED_TRACE(c.cause);
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    AddRecipient("1002");
    Press(LK_K_RSOFT);
    t_spm_AppiSendMsgErr e{};
    e.v_CauseSelect = c.select;
    e.v_Cause = c.cause;
    FromSpm(APPI_SMS_SEND_MSG_ERR, e);
    EXPECT_TRUE(WaitsIn(c.screen));
    EXPECT_EQ(std::string(gv_SmsScreenText), c.text);
    Press(LK_K_END);
  }
}

TEST_F(SmsScreens, RetryAfterAFailureSendsAgainWithTheRetryFlag) {
  AddRecipient("1002");
  got.clear();
  Press(LK_K_RSOFT);
  t_spm_AppiSendMsgErr e{};
  e.v_CauseSelect = 16;
  e.v_Cause = 38;
  FromSpm(APPI_SMS_SEND_MSG_ERR, e);
  ASSERT_TRUE(WaitsIn(mcc_sms_send_fail_retry_confirm));
  Press(LK_K_LSOFT);
  EXPECT_TRUE(gv_isSendRetryMsg);
  EXPECT_EQ(Sends().size(), 2u);
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
}

// A received message on the SIM, to be read, from pp_Number.
void SimInbox(u8 vp_Pos, const char* pp_Number, u8 vp_Seq = 0, u8 vp_Total = 0) {
  t_spm_RecordImage& i = a_spm_RecordImage[vp_Pos - 1];
  std::memset(&i, 0, sizeof i);
  i.v_Status = SPM_TO_BE_READ;
  if (vp_Total != 0) {
    i.v_WhichInfo = SPM_WI_CONCAT;
    i.u_Info.s_Received.v_ConcatMsgRef = 9, i.u_Info.s_Received.v_MaxConcatMsg = vp_Total;
    i.u_Info.s_Received.v_ConcatSequencePos = vp_Seq;
  }
  std::strncpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, pp_Number, 21);
  i.u_SmsTPDU.s_Deliver.s_OriAdd.v_TonNpi = 0x81;
  sms3_01SmsInsertMsgIntoMenuTable(&i, vp_Pos, 0);
}
void WaitTimesOut() {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_USER_WAIT);
  lk1_0dispatch(&o);
}

// The inbox: "Please Wait", the list, a message read and marked read on
// the SIM, the call key's number, delete with "Delete?", "Deleted" and,
// for the last one, "No message".
TEST_F(SmsScreens, TheInboxReadsMarksAndDeletesToNoMessage) {
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  EXPECT_EQ(Shown(), "No message") << "an empty inbox";
  ReportTimesOut();
  SimInbox(1, "1001");
  SimInbox(2, "1003");
  ASSERT_EQ(gv_NbInboxList, 2);
  Start(mcc_sms_menu_read_inbox);
  EXPECT_TRUE(WaitsIn(mcc_sms_report_please_wait));
  WaitTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
  EXPECT_EQ(std::string(gv_SmsScreenText), ">1003\n 1001\n") << "sorted, the first selected";
  const int held = Held();
  for (int k = 0; k < 20; ++k) Press(LK_K_DOWN);
  EXPECT_EQ(Held(), held) << "each redraw lets the one before go";
  Press(LK_K_DOWN);
  EXPECT_EQ(std::string(gv_SmsScreenText), " 1003\n>1001\n");
  got.clear();
  Press(LK_K_INT);  // open
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 1u) << "marked read on the SIM";
  FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LEFT);
  EXPECT_EQ(gs_SmsDynMenu.v_SelectedIndex, 0) << "the previous message";
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 2u);
  FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));

  for (int left = 1; left >= 0; --left) {
    SCOPED_TRACE(left);
    Press(LK_K_LSOFT);  // the options
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    Press(LK_K_DIGIT, 4);  // Delete
    ASSERT_TRUE(WaitsIn(mcc_sms_delete_sure));
    EXPECT_EQ(std::string(gv_SmsScreenText), "Delete?");
    got.clear();
    Press(LK_K_LSOFT);
    ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
    FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
    EXPECT_EQ(Shown(), "Deleted");
    EXPECT_EQ(gv_NbInboxList, left);
    ReportTimesOut();
    if (left == 0) {
      EXPECT_EQ(Shown(), "No message");
    } else {
      ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
      Press(LK_K_INT);  // open
      FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
      ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    }
  }
}

// "Delete all": nothing checked reports "Nothing Selected"; the SIM inbox
// checked deletes its records one request each and keeps the outbox.
TEST_F(SmsScreens, DeleteAllByFolder) {
  SimInbox(1, "1001");
  SimInbox(2, "1003", 1, 2);
  SimInbox(3, "1003", 2, 2);
  t_spm_RecordImage& o = a_spm_RecordImage[3];
  std::memset(&o, 0, sizeof o);
  o.v_Status = SPM_SENT;
  std::strcpy(o.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1009");
  sms3_01SmsInsertMsgIntoMenuTable(&o, 4, 0);
  ASSERT_EQ(gv_NbInboxList, 2);
  ASSERT_EQ(gv_NbOutboxList, 1);
  Start(mcc_sms_menu_delete_all);
  ASSERT_TRUE(WaitsIn(mcc_sms_set_del_all_menu));
  Press(LK_K_SEND);
  EXPECT_EQ(Shown(), "Nothing Selected");
  ReportTimesOut();
  Press(LK_K_DOWN);
  Press(LK_K_INT);  // checks the SIM inbox
  EXPECT_EQ(gv_SmsFlagDelAll, 1u << SMS_DEL_SIM_INBOX);
  EXPECT_NE(std::string(gv_SmsScreenText).find(">[x]Inbox SIM"), std::string::npos) << gv_SmsScreenText;
  Press(LK_K_SEND);
  EXPECT_EQ(std::string(gv_SmsScreenText), "Delete all?");
  got.clear();
  Press(LK_K_LSOFT);
  for (int k = 0; k < 5 && Shown() != "Deleted"; ++k) FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 3u) << "one request per record";
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(gv_NbInboxList, 0);
  EXPECT_EQ(gv_NbOutboxList, 1) << "the outbox stays";
}

// END during "Delete all" stops between SIM records: the record asked for
// leaves the list when its reply comes, no other is asked for, and the
// module is left; without END every record goes (the folder's line given).
TEST_F(SmsScreens, EndStopsDeleteAllBetweenSimRecords) {
  struct Case {
    u8 line;  // the folder's line in the check list
    bool outbox, end;
    u32 requests;
    u16 left;
  };
  for (const Case& c : {Case{1, false, true, 1, 2}, Case{3, true, true, 1, 2}, Case{1, false, false, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << int(c.line) << " end " << c.end);
    sms3_67InitMenuTable(true);
    sms7_ResetScreens();
    for (u8 k = 1; k <= 3; ++k) {
      if (!c.outbox) {
        SimInbox(k, "1001");
        continue;
      }
      t_spm_RecordImage& o = a_spm_RecordImage[k - 1];
      std::memset(&o, 0, sizeof o);
      o.v_Status = SPM_SENT;
      std::strcpy(o.u_SmsTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1009");
      sms3_01SmsInsertMsgIntoMenuTable(&o, k, 0);
    }
    const u16& listed = c.outbox ? gv_NbOutboxList : gv_NbInboxList;
    ASSERT_EQ(listed, 3);
    Start(mcc_sms_menu_delete_all);
    ASSERT_TRUE(WaitsIn(mcc_sms_set_del_all_menu));
    for (u8 k = 0; k < c.line; ++k) Press(LK_K_DOWN);
    Press(LK_K_INT);
    Press(LK_K_SEND);
    ASSERT_EQ(std::string(gv_SmsScreenText), "Delete all?");
    got.clear();
    Press(LK_K_LSOFT);
    ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
    if (c.end) {
      Press(LK_K_END);
      EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u) << "nothing more asked";
      EXPECT_EQ(listed, 3) << "the record asked for is still listed until its reply";
    }
    for (int k = 0; k < 5 && Shown() != "Deleted" && gs_look.s_me.v_State != MCC_ZERO_S; ++k)
      FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
    EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), c.requests);
    EXPECT_EQ(listed, c.left);
    if (c.end) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S) << "the module is left";
      EXPECT_EQ(Shown(), "");
    } else {
      EXPECT_EQ(Shown(), "Deleted");
      ReportTimesOut();
    }
  }
}

// Reply: the editor for a new text with the sender as the only recipient;
// sending goes to the sender without the number editor.
TEST_F(SmsScreens, ReplySendsToTheSender) {
  SimInbox(1, "+4917012");
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 1);  // Reply
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_REPLY);
  got.clear();
  Start(mcc_sms_phone_number_editor);  // "Send" of the options
  const auto s = Sends();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Dest(s[0]), "+4917012");
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
}

// A number from the phonebook or a call log: the editor with that recipient
// known, sent to it without the number editor; a number the recipient list
// cannot hold whole, or not a number, is refused and nothing is written.
TEST_F(SmsScreens, ANumberFromThePhonebookIsTheRecipient) {
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("0302");
  Start(mcc_sms_dir_send_init);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_KNOWN);
  lk3_0InitEditBuffer();  // the editor's text in the buffer meanwhile
  got.clear();
  Start(mcc_sms_phone_number_editor);
  const auto s = Sends();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(Dest(s[0]), "0302");
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
  ReportTimesOut();

  for (const char* bad : {"12345678901234567890123", "*31#0302", ""}) {
    gv_SmsCaseinWrite = 0;
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(bad);
    Start(mcc_sms_cl_send);
    EXPECT_EQ(Shown(), "Invalid Phone Number") << bad;
    EXPECT_EQ(gv_SmsCaseinWrite, 0) << bad;
    ReportTimesOut();
  }
}

// A protected message in phone memory is not deleted.
TEST_F(SmsScreens, AProtectedMessageIsNotDeleted) {
  t_sms_Decode r{};
  r.v_Status = SPM_READ | SMS_STATUS_LOCK;
  r.a_BCDOaDa[0] = 4, r.a_BCDOaDa[1] = 0x81, r.a_BCDOaDa[2] = 0x01, r.a_BCDOaDa[3] = 0x20;
  sms3_24InsertMeMsg(&r, 7);
  ga_sms_PhoneRecordImage[7].v_Status = SPM_READ | SMS_STATUS_LOCK;
  ASSERT_EQ(gv_NbInboxList, 1);
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  got.clear();
  Press(LK_K_DIGIT, 4);  // Delete
  EXPECT_EQ(Shown(), "Protected from deletion");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  EXPECT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 0u);
  ga_sms_PhoneRecordImage[7] = {};
}

// A received message in phone memory from 1002, its status and first
// octet (TP-RP 0x80) given.
void MeInbox(u16 vp_Pos, u8 vp_Status, u8 vp_Mti) {
  t_sms_Decode r{};
  r.v_Status = vp_Status;
  r.v_Mti = vp_Mti;
  r.a_BCDOaDa[0] = 4, r.a_BCDOaDa[1] = 0x81, r.a_BCDOaDa[2] = 0x01, r.a_BCDOaDa[3] = 0x20;
  sms3_24InsertMeMsg(&r, vp_Pos);
  ga_sms_PhoneRecordImage[vp_Pos].v_Status = vp_Status;
  ga_sms_PhoneRecordImage[vp_Pos].v_Mti = vp_Mti;
}

// "Reply and delete": the reply goes to the sender, "Message sent", then
// the message replied to is deleted ("Deleted", one request for a SIM
// record) or, protected, kept ("Protected from deletion"); the flag does
// not outlive the road.
TEST_F(SmsScreens, ReplyAndDeleteDeletesTheMessageRepliedToUnlessProtected) {
  struct Case {
    bool sim, locked;
    const char* report;
    u16 left;
  };
  for (const Case& c : {Case{false, true, "Protected from deletion", 1}, Case{true, false, "Deleted", 0}}) {
    SCOPED_TRACE(c.report);
    sms3_67InitMenuTable(true);
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    if (c.sim)
      SimInbox(1, "1002");
    else
      MeInbox(5, static_cast<u8>(SPM_READ | (c.locked ? SMS_STATUS_LOCK : 0)), 0);
    gv_SmsListType = SMS_LIST_INBOX;
    Start(mcc_sms_menu_read_inbox);
    WaitTimesOut();
    Press(LK_K_INT);  // open
    if (c.sim) FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    ga_SmsReadBuf[0].a_Tpdu[0] = 0x04;  // the record's first octet: no reply path (the file holds none)
    Press(LK_K_LSOFT);
    Press(LK_K_DIGIT, 2);  // Reply and delete
    ASSERT_TRUE(WaitsIn(mcc_sms_text_editor));
    EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_REPLY);
    got.clear();
    Start(mcc_sms_phone_number_editor);  // "Send" of the options
    const auto s = Sends();
    ASSERT_EQ(s.size(), 1u) << Shown();
    EXPECT_EQ(Dest(s[0]), "1002");
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    EXPECT_EQ(Shown(), "Message sent");
    ReportTimesOut();
    if (c.sim) {
      ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
      FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
    } else {
      EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 0u);
    }
    EXPECT_EQ(Shown(), c.report);
    ReportTimesOut();
    EXPECT_EQ(gv_NbInboxList, c.left);
    EXPECT_EQ(gv_sms_reply_and_delete, 0) << "the next reply deletes nothing";
    Press(LK_K_END);
    ga_sms_PhoneRecordImage[5] = {};
  }
}

// Forward: the text in the editor as a forward; a chain with a part
// missing reports "Incomplete message".
TEST_F(SmsScreens, ForwardOpensTheEditorUnlessPartsAreMissing) {
  SimInbox(1, "1003", 1, 2);  // its second part never came
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  for (int k = 0; k < 3 && !WaitsIn(mcc_sms_present_ebuf2_getkey); ++k) {
    ReportTimesOut();
    FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  }
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 3);  // Forward
  EXPECT_EQ(Shown(), "Incomplete message");
  ReportTimesOut();
  SimInbox(2, "1003", 2, 2);
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 3);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_FORWARD);
}

// A class-0 message: its time and text on the idle screen, "Save message"
// to the SIM with the save request's class-0 variant, "Saved", and the
// pending mark cleared.
TEST_F(SmsScreens, AClassZeroMessageIsShownAndSavedToTheSim) {
  t_spm_AppiReceiveMsgInd m{};
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Day, "16"), std::strcpy(d.u_SCTS.s_AbsTime.a_Month, "12");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Hour, "09"), std::strcpy(d.u_SCTS.s_AbsTime.a_Minute, "30");
  std::strcpy(d.a_UserData, "Flash");
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
  std::strcpy(ga_SmsClass_0_Text, "Flash");
  gs_look.v_flag |= SMS_MMI_FLAG_CLASS0_BIT;
  Start(mcc_sms_class_0_display);
  EXPECT_EQ(std::string(gv_SmsScreenText), "16/12 09:30\nFlash");
  Press(LK_K_LSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Press(LK_K_OK);  // Save message
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  got.clear();
  Press(LK_K_DIGIT, 2);  // SIM
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ), 1u);
  FromSpm(APPI_SMS_SAVE_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_EQ(gs_look.v_flag & SMS_MMI_FLAG_CLASS0_BIT, 0u);
}

// Deleting a chain on the SIM deletes each of its records and leaves the
// next message of the list alone (the chain's entry goes with its last
// part).
TEST_F(SmsScreens, DeletingAChainLeavesTheNextMessage) {
  SimInbox(1, "1001");
  SimInbox(2, "1003", 1, 2);
  SimInbox(3, "1003", 2, 2);
  ASSERT_EQ(gv_NbInboxList, 2);
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  ASSERT_EQ(std::string(gv_SmsScreenText), ">1003\n 1001\n");
  Press(LK_K_INT);  // open
  FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ReportTimesOut();  // "Loading..."
  while (!WaitsIn(mcc_sms_present_ebuf2_getkey) && Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ) < 4)
    FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 4);  // Delete
  got.clear();
  Press(LK_K_LSOFT);
  for (int k = 0; k < 3 && WaitsIn(mcc_sms_delete_a_sim); ++k) FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 2u) << "both records of the chain, nothing else";
  EXPECT_EQ(Shown(), "Deleted");
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_STREQ(ga_sms_InboxMenuTable[0].a_OaDa, "1001") << "the next message stays";
}

// A call alert, a disconnection, an alarm or END during the send: the
// reply still ends the road, and no sending context is left stored.
TEST_F(SmsScreens, AnInterruptedSendLeavesNoStoredContext) {
  for (u16 ev : {u16{0x2DDB}, u16{0x2DF3}, u16{0x213B}, u16{0}}) {
    SCOPED_TRACE(ev);
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    AddRecipient("+49170123456789012345");
    got.clear();
    Press(LK_K_RSOFT);
    ASSERT_EQ(Sends().size(), 1u);
    ShiftStep();
    ASSERT_GT(ShiftTimer(), 0u) << "the name scrolls";
    if (ev == 0) {
      Press(LK_K_END);
      // END leaves the sending screen for good: nothing comes back.
      EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
      EXPECT_EQ(lk6_IsUserWaitStored(2, USER_WAIT_SMS_SENDING), 0);
      const t_mcc sending = {MCC_IF, SG_SMS, IF_SMS_SENDING_NOW, 1, 0, nullptr, 0};
      EXPECT_TRUE(sms0_4if(0, &sending)) << "the send goes on";
    } else {
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(64));
      std::memset(m, 0, 64);
      m->v_Length = 64;
      m->v_OperationType = ev;
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPM);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
      Dispatch(m);
    }
    EXPECT_EQ(ShiftTimer(), 0u) << "no step over the screen that took its place";
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    if (ev == 0x213B) {
      // The ringing alarm keeps the reply until it is confirmed.
      Press(LK_K_LSOFT);
    }
    ReportTimesOut();
    EXPECT_EQ(Sends().size(), 1u);
    EXPECT_EQ(lk6_IsUserWaitStored(2, USER_WAIT_SMS_SENDING), 0) << "no sending context";
    EXPECT_EQ(gv_sms_using_flag, 0);
    Press(LK_K_END);
  }
}

// Clearing the sending wait takes the stored level that waits, wherever it
// stands on the stack, and leaves the others.
TEST_F(SmsScreens, TheSendingWaitIsClearedAtItsOwnLevel) {
  const t_mcc wait = {MCC_USER_EVENT_WAIT_S, 0, 0, 0, USER_WAIT_SMS_SENDING, nullptr, 0};
  const t_mcc other = {MCC_TASK, SG_SMS, 0, 0, 0, nullptr, 0};
  const t_mcc clear = {MCC_TASK, SG_SMS, TASK_SMS_CLEAR_USERWAIT_CTX, USER_WAIT_SMS_SENDING, 0, nullptr, 0};
  for (int waitLevel : {1, 2}) {
    SCOPED_TRACE(waitLevel);
    lk6_2ClearContext(CT_NOCALL);
    gs_look.v_flag &= ~(FL_INCALL | 0x800000u);  // and the PC's call
    for (int l = 1; l <= 3; ++l) {
      t_me& m = ga_ContextNoCall[l - 1];
      m = {};
      m.v_State = l == waitLevel ? MCC_USER_EVENT_WAIT_S : u16{0};
      m.p_mcc = l == waitLevel ? &wait : &other;
    }
    gv_IndexContextNoCall = 3;
    ASSERT_EQ(lk6_IsUserWaitStored(CT_BY_CALL, USER_WAIT_SMS_SENDING), waitLevel);
    sms0_5task(&clear);
    ASSERT_EQ(gv_IndexContextNoCall, 2);
    for (int l = 0; l < 2; ++l) EXPECT_EQ(ga_ContextNoCall[l].p_mcc, &other) << "level " << l + 1;
    lk6_2ClearContext(CT_NOCALL);
  }
}

// The waiting indication: at the SIM's start only the icon; a received one
// sets flag-2 bit 16, one that resets the waiting state clears it.
TEST_F(SmsScreens, VoiceMailWaitingSetsAndClearsTheSecondFlag) {
  auto Waiting = [&](u8 vp_Count, u8 vp_Step, u8 vp_Mode) {
    t_spm_AppiWaitingInd w{};
    w.v_NbMsgWaiting = vp_Count;
    w.v_MsgSendStep = vp_Step;
    w.v_ModeWaitingInd = vp_Mode;
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof w));
    std::memcpy(static_cast<void*>(m), &w, sizeof w);
    m->v_Length = sizeof w;
    m->v_OperationType = APPI_SMS_WAITING_IND;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPM);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(mcc_sms_waiting_ind, nullptr);
    RtkReleaseMemory(m);
  };
  constexpr u32 k_Bit16 = 1u << 16;
  gs_look.v_flag2 = 0;
  Waiting(2, 0, 0);
  EXPECT_EQ(gs_look.v_flag2 & k_Bit16, 0u) << "the SIM's start: the icon only";
  Waiting(2, 1, 0);
  EXPECT_NE(gs_look.v_flag2 & k_Bit16, 0u);
  EXPECT_EQ(gv_SmsNbMsgWaiting, 2);
  Waiting(0, 1, 2);
  EXPECT_EQ(gs_look.v_flag2 & k_Bit16, 0u) << "reset";
}

// Settings: the profile read first, "Error" when it fails; "Maximum" as
// validity codes 255, is saved and becomes the working period.
TEST_F(SmsScreens, ValidityMaximumIsSavedAndActivated) {
  struct Body {
    u8 b[300];
  };
  Start(mcc_sms_menu_settings);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_READ_PARAM_PROFILE_INFO_REQ), 1u);
  FromSpm(APPI_SMS_READ_PARAM_PROFILE_INFO_ERR, Body{});
  EXPECT_EQ(Shown(), "Error");
  ReportTimesOut();
  Start(mcc_sms_menu_settings);
  FromSpm(APPI_SMS_READ_PARAM_PROFILE_INFO_CNF, Body{});
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Press(LK_K_DIGIT, 2);  // Validity period
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  got.clear();
  Press(LK_K_DIGIT, 5);  // Maximum
  EXPECT_EQ(gs_Sms_ProfileInfo.v_SmsValidTimePeriod, 255);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_PARAM_REQ), 1u);
  FromSpm(APPI_SMS_SAVE_PARAM_CNF, Body{});
  EXPECT_EQ(gv_SmsValidTimePeriod, 255);
  EXPECT_EQ(Shown(), "Saved");
}

// Conditions the scripts branch on.
TEST_F(SmsScreens, ConditionsOfTheRoads) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  gv_SmsListType = SMS_LIST_INBOX;
  EXPECT_TRUE(If(IF_SMS_COUNT, 0)) << "an empty inbox";
  EXPECT_FALSE(If(IF_SMS_CHECK_NUM_TPDU, 1)) << "never opens the too-long branch";
  gs_SmsSendMsgErrCause = {16, 10, {}};
  EXPECT_FALSE(If(IF_SMS_SEND_MSG_ERR, 10)) << "barred needs cause select 69";
  gs_SmsSendMsgErrCause = {69, 10, {}};
  EXPECT_TRUE(If(IF_SMS_SEND_MSG_ERR, 10));
  EXPECT_FALSE(If(23, 0)) << "a code with no condition";
  gv_SmsRecipients = 3;
  EXPECT_TRUE(If(IF_SMS_ADD_RECIPIENT, 0));
  EXPECT_FALSE(If(IF_SMS_CHECK_SKR_BACK_IN_5TH_ADDRESS, 0));
  gv_SmsRecipients = 4;
  EXPECT_FALSE(If(IF_SMS_ADD_RECIPIENT, 0));
  EXPECT_TRUE(If(IF_SMS_CHECK_SKR_BACK_IN_5TH_ADDRESS, 0));
  ga_ServiceCentreNumber[0] = 0;
  EXPECT_TRUE(If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1));
}

// Counts, the name search's cap, the reply path's centre, the protected
// messages of "Delete all", and the codes that answer false.
TEST_F(SmsScreens, ConditionsOverTheListsAndTheReply) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  gv_SmsListType = SMS_LIST_INBOX;
  for (u8 p = 1; p <= 3; ++p) SimInbox(p, "+3361");
  ASSERT_EQ(gv_NbInboxList, 3);
  EXPECT_FALSE(If(IF_SMS_COUNT, 0));
  EXPECT_TRUE(If(IF_SMS_COUNT, 2));
  EXPECT_FALSE(If(IF_SMS_COUNT, 3)) << "n below the count";
  for (u8 p = 4; p <= 10; ++p) SimInbox(p, "+3361");
  ASSERT_EQ(gv_NbInboxList, 10);
  u16 searched = 0;
  for (gv_SmsMenuIndexForSearchName = 0; If(IF_SMS_MORE_TO_SEARCH, 0); ++gv_SmsMenuIndexForSearchName) ++searched;
  EXPECT_EQ(searched, 6) << "the inbox stops after six names";
  const u16 outbox = gv_NbOutboxList;
  gv_NbOutboxList = 10;
  gv_SmsListType = SMS_LIST_OUTBOX;
  searched = 0;
  for (gv_SmsMenuIndexForSearchName = 0; If(IF_SMS_MORE_TO_SEARCH, 0); ++gv_SmsMenuIndexForSearchName) ++searched;
  EXPECT_EQ(searched, 10);
  gv_NbOutboxList = outbox;

  // A reply to a message with TP-RP and a 7-byte centre needs no centre of
  // its own; without the reply path (or with no centre in it) the
  // configured one is asked for.
  ga_ServiceCentreNumber[0] = 0;
  ga_SCAddrOnce[0] = 0;
  const SMS_PACKET read = ga_SmsReadBuf[0];
  const u8 sc[] = {6, 0x91, 0x44, 0x77, 0x58, 0x10, 0x06};
  std::memcpy(ga_SmsReadBuf[0].a_Sca, sc, sizeof sc);
  ga_SmsReadBuf[0].a_Tpdu[0] = SPM_B1_RP | 0x04;
  gv_SmsCaseinWrite = SMS_CASE_REPLY;
  EXPECT_FALSE(If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1));
  ga_SmsReadBuf[0].a_Sca[0] = 1;
  EXPECT_TRUE(If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1)) << "fewer than 2 bytes of centre";
  ga_SmsReadBuf[0].a_Sca[0] = 6;
  ga_SmsReadBuf[0].a_Tpdu[0] = 0x04;
  EXPECT_TRUE(If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1)) << "no reply path";
  gv_SmsCaseinWrite = 0;
  ga_SmsReadBuf[0].a_Tpdu[0] = SPM_B1_RP | 0x04;
  EXPECT_TRUE(If(IF_SMS_SC_IS_EMPTY_WITH_RP_CHECK, 1)) << "not a reply";
  ga_SmsReadBuf[0] = read;

  // The only protected message is in the phone-memory outbox.
  const t_sms_MenuTable first = ga_sms_OutboxMenuTable[0];
  const u8 status = ga_sms_PhoneRecordImage[5].v_Status;
  ga_sms_OutboxMenuTable[0].v_Location = SMS_LOC_ME;
  ga_sms_OutboxMenuTable[0].v_AbsPos = 5;
  ga_sms_PhoneRecordImage[5].v_Status = SPM_SENT | SMS_STATUS_LOCK;
  gv_NbOutboxList = 1;
  struct Lock {
    u8 chosen;
    bool locked;
  };
  for (const Lock& l : {Lock{1u << SMS_DEL_ME_INBOX, false}, Lock{1u << SMS_DEL_ME_OUTBOX, true},
                        Lock{(1u << SMS_DEL_ME_INBOX) | (1u << SMS_DEL_ME_OUTBOX), true},
                        Lock{1u << SMS_DEL_SIM_OUTBOX, false}}) {
    gv_SmsFlagDelAll = l.chosen;
    EXPECT_EQ(If(IF_SMS_DELETE_ALL_CHECK_LOCK, 0), l.locked) << int{l.chosen};
  }
  // "With protected messages" checked (its table row; the list of codes
  // that answer false names it too).
  gv_SmsFlagDelAll = 1u << SMS_DEL_WITH_LOCKED;
  EXPECT_TRUE(If(IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED, 1));
  EXPECT_FALSE(If(IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED, 0));
  gv_SmsFlagDelAll = 0;
  EXPECT_FALSE(If(IF_SMS_DELETE_ALL_CHECK_WITH_LOCKED, 1));
  gv_NbOutboxList = outbox;
  ga_sms_OutboxMenuTable[0] = first;
  ga_sms_PhoneRecordImage[5].v_Status = status;

  // Unused codes, code 0 and codes from 217 on, and those that always
  // answer false.
  for (u16 c : {0, 23, 24, 42, 43, 72, 76, 135, 142, 161, 162, 205, 217, 300})
    for (u16 v : {0, 1}) EXPECT_FALSE(If(c, v)) << c << "/" << v;
}

// Flag conditions over the module's and the framework's state.
TEST_F(SmsScreens, FlagConditions) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  lk3_0InitEditBuffer();
  for (u16 c : {IF_SMS_CHECK_NUM_OF_DIGIT_SC, IF_SMS_EMPTY_CHECK_EMOTICON_EDIT}) EXPECT_TRUE(If(c, 0)) << c;
  lk3_2WriteEditBuffer(":-)");
  for (u16 c : {IF_SMS_CHECK_NUM_OF_DIGIT_SC, IF_SMS_EMPTY_CHECK_EMOTICON_EDIT}) EXPECT_FALSE(If(c, 0)) << c;
  gv_sms_using_flag = 2;
  EXPECT_TRUE(If(IF_SMS_MY_EMOTICON_EDIT_OR_SEND, 2));
  EXPECT_FALSE(If(IF_SMS_MY_EMOTICON_EDIT_OR_SEND, 1));
  gv_sms_using_flag = 0;
  gv_SmsMsgType = SMS_TYPE_CALLBACK_URL;
  EXPECT_TRUE(If(IF_MSG_TYPE_CALLBACK_URL, 0));
  gv_SmsMsgType = 0;
  EXPECT_FALSE(If(IF_MSG_TYPE_CALLBACK_URL, 0));
  gv_SmsFlagOutOfMemory = 1;
  EXPECT_TRUE(If(IF_SMS_CHECK_CARD_MEMORY_FULL, 0));
  EXPECT_FALSE(If(IF_SMS_CHECK_CARD_MEMORY_FULL, 0)) << "cleared by the test";
  FolderCloseId = 1;
  EXPECT_TRUE(If(IF_SMS_FOLDER_CLOSED, 0));
  FolderCloseId = 0;
  EXPECT_FALSE(If(IF_SMS_FOLDER_CLOSED, 0));
  gv_BnxInputMode = 7;
  EXPECT_TRUE(If(IF_SMS_CHECK_CHINESE, 0));
  gv_BnxInputMode = 6;
  EXPECT_FALSE(If(IF_SMS_CHECK_CHINESE, 0));
  gv_BnxInputMode = 0;
  gv_sms_ikey_send = 1;
  gv_SmsRecipients = 0;
  EXPECT_TRUE(If(IF_SMS_IKEY_SEND, 0));
  EXPECT_TRUE(If(IF_SMS_NO_RECIEP_AND_FROM_IKEY, 0));
  gv_SmsRecipients = 1;
  EXPECT_FALSE(If(IF_SMS_NO_RECIEP_AND_FROM_IKEY, 0));
  gv_SmsRecipients = 0;
  gv_sms_ikey_send = 0;
  EXPECT_FALSE(If(IF_SMS_IKEY_SEND, 0));
  gv_Flag_Sms_Cb = 2;
  gv_SmsCaseinWrite = SMS_CASE_FORWARD | SMS_CASE_DIR;
  EXPECT_TRUE(If(IF_TEXT_EDITOR_FROM_CB, SMS_CASE_DIR));
  EXPECT_FALSE(If(IF_TEXT_EDITOR_FROM_SMS, SMS_CASE_DIR));
  EXPECT_FALSE(If(IF_TEXT_EDITOR_FROM_CB, SMS_CASE_DIR | SMS_CASE_CUT)) << "every bit of the parameter";
  gv_Flag_Sms_Cb = 0;
  gv_SmsCaseinWrite = 0;
}

TEST_F(SmsScreens, CaseFlags) {
  auto Task = [](u16 c, u16 v, u16 v2) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, v2, nullptr, 0};
    sms0_5task(&m);
  };
  gv_SmsCaseinWrite = 0x00FF;
  Task(TASK_SMS_SET_CASE_FLAG, 96, 0);
  EXPECT_EQ(gv_SmsCaseinWrite, 0);
  Task(TASK_SMS_SET_CASE_FLAG, 2, 1);
  EXPECT_EQ(gv_SmsCaseinWrite, 2);
  Task(TASK_SMS_SET_CASE_FLAG, 96, 1);
  EXPECT_EQ(gv_SmsCaseinWrite, 0x110F);
}

// Setters the settings and delete screens use: the reply path reaches the
// next SUBMIT, alert 3 does nothing, emptied folders lose their mark, the
// in-call editor flag stays 0 outside a call.
TEST_F(SmsScreens, ActionsOfTheSettingsAndDeleteScreens) {
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  const u8 rp = sms2_53GetReplyPath();
  for (u16 on : {1, 0}) {
    Task(TASK_SMS_SET_RP, on);
    AddRecipient("1001");
    got.clear();
    Press(LK_K_RSOFT);
    const auto s = Sends();
    ASSERT_EQ(s.size(), 1u) << on;
    EXPECT_EQ((s[0].u_MsgTPDU.s_Submit.v_BitFieldByte1 & SPM_B1_RP) != 0, on == 1);
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    ReportTimesOut();
  }
  Task(TASK_SMS_SET_RP, rp);

  got.clear();
  Task(TASK_SMS_ALERT, 3);
  EXPECT_TRUE(got.empty()) << "no alert, no request";

  SimInbox(1, "+3361");
  gv_SmsFlagDelAll = 0x3F;
  Task(TASK_SMS_CLEAR_COUNT_ZERO_FLAG, 0);
  EXPECT_EQ(gv_SmsFlagDelAll, (1u << SMS_DEL_ALL) | (1u << SMS_DEL_SIM_INBOX) | (1u << SMS_DEL_WITH_LOCKED))
      << "only the emptied folders' marks go";
  gv_SmsFlagDelAll = 0;

  gv_sms_incall_editor_flag = 1;
  Task(TASK_SMS_SET_INCALL_EDITOR_FLAG, 1);
  EXPECT_EQ(gv_sms_incall_editor_flag, 0) << "outside a call";
}

// Preset messages: saved from the edit buffer as big-endian UCS2, loaded
// back, cut to the block's 70 characters (the next block untouched),
// deleted.
TEST_F(SmsScreens, PresetMessagesAreUcs2Blocks) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  u8* b = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_PRESET + 2);
  u8* next = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_PRESET + 3);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(next, nullptr);
  ASSERT_GE(next - b, SMS_PRESET_BYTES);
  const std::vector<u8> old(b, b + SMS_PRESET_BYTES), oldNext(next, next + 4);
  std::memcpy(next, "\x00" "A\x00" "B", 4);
  gv_PresetMsgIndex = 2;
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("H\xC3\xA9llo");
  Task(TASK_SMS_SAVE_PRESET_MSG, 0);
  EXPECT_EQ(std::vector<u8>(b, b + 12), (std::vector<u8>{0, 'H', 0, 0xE9, 0, 'l', 0, 'l', 0, 'o', 0, 0}));
  EXPECT_TRUE(If(IF_SMS_CHECK_PRESET_EMPTY, 0));
  EXPECT_TRUE(If(IF_SMS_PRESET_MSG, 2));
  lk3_0InitEditBuffer();
  Task(TASK_SMS_PRESET, SMS_PRESET_EDIT);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "H\xC3\xA9llo");
  EXPECT_TRUE(If(IF_EMPTY_PRESET_MSG, 0));

  std::string longText;
  for (int i = 0; i < 105; ++i) longText += "\xC3\xA9";  // 210 bytes, 105 characters
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(longText.c_str());
  Task(TASK_SMS_SAVE_PRESET_MSG, 0);
  EXPECT_EQ(b[SMS_PRESET_BYTES - 2], 0);
  EXPECT_EQ(b[SMS_PRESET_BYTES - 1], 0xE9) << "the 70th character";
  EXPECT_EQ(std::vector<u8>(next, next + 4), (std::vector<u8>{0, 'A', 0, 'B'})) << "the next block untouched";
  Task(TASK_SMS_PRESET, SMS_PRESET_EDIT);
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "\xC3\xA9";
  EXPECT_EQ(std::string(lk3_3ReadEditBuffer()), seventy);

  Task(TASK_SMS_PRESET, SMS_PRESET_DELETE);
  EXPECT_FALSE(If(IF_SMS_CHECK_PRESET_EMPTY, 0));
  Task(TASK_SMS_PRESET, SMS_PRESET_EDIT);
  EXPECT_TRUE(If(IF_EMPTY_PRESET_MSG, 1));
  gv_PresetMsgIndex = SMS_PRESET_COUNT;
  EXPECT_FALSE(If(IF_SMS_CHECK_PRESET_EMPTY, 0)) << "no such preset";
  gv_PresetMsgIndex = 0;
  std::memcpy(b, old.data(), old.size());
  std::memcpy(next, oldNext.data(), oldNext.size());
}

// The preset objects' preview steps and wraps; the animation timer stops
// at each change.
TEST_F(SmsScreens, PresetObjectsWrapBothWays) {
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  const u32 timer = lk_TimerId(TIMER_BRENIX_ANIM);
  struct Step {
    u8 kind, from;
    u16 step;
    u8 to;
  };
  for (const Step& s : {Step{SMS_OBJ_PICTURE, 0, 2, 31}, Step{SMS_OBJ_PICTURE, 31, 1, 0},
                        Step{SMS_OBJ_PICTURE, 5, 1, 6}, Step{SMS_OBJ_ANIMATION, 24, 1, 0},
                        Step{SMS_OBJ_ANIMATION, 0, 2, 24}, Step{SMS_OBJ_ANIMATION, 30, 0, 0},
                        Step{SMS_OBJ_ANIMATION, 30, 1, 1}}) {
    gv_SmsObjectType = s.kind;
    gv_SmsPresetObjectIndex = s.from;
    RtkStartTimer(timer, LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
    ASSERT_NE(RtkTimerExtractValue(timer), 0u);
    Task(TASK_SMS_DISP_OBJ_LIST, s.step);
    EXPECT_EQ(gv_SmsPresetObjectIndex, s.to) << int{s.kind} << " " << int{s.from} << " " << s.step;
    // The old frames stopped; the animation shown starts its own (55 ticks).
    EXPECT_EQ(RtkTimerExtractValue(timer), s.kind == SMS_OBJ_ANIMATION ? 56u : 0u);
  }
  gv_SmsObjectType = 0;
}

// The bookmark overwrite flags: a pending overwrite survives "set", the
// return clears both.
TEST_F(SmsScreens, BookmarkOverwriteFlags) {
  auto If = [](u16 c) {
    const t_mcc m = {MCC_IF, SG_SMS, c, 0, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  Task(TASK_SMS_OVERWRITE_FLAG_RETURN, 0);
  EXPECT_TRUE(If(IF_WAP_BOOKMARKS_FROM_SMS));
  Task(TASK_SMS_OVERWRITE_FLAG, 1);
  EXPECT_EQ(gv_FlagOverwrite, 2);
  Task(TASK_SMS_OVERWRITE_FLAG_SET, 0);
  EXPECT_TRUE(If(IF_WAP_BOOKMARKS_FROM_SMS)) << "nothing pending: reset";
  Task(TASK_SMS_OVERWRITE_FLAG, 0);
  Task(TASK_SMS_OVERWRITE_FLAG_SET, 0);
  EXPECT_FALSE(If(IF_WAP_BOOKMARKS_FROM_SMS)) << "an overwrite pending";
  Task(TASK_SMS_OVERWRITE_FLAG_RETURN, 0);
  EXPECT_TRUE(If(IF_WAP_BOOKMARKS_FROM_SMS));
  EXPECT_EQ(gv_FlagOverwrite_Return, 0);
  Task(TASK_OVERWRITE_BOOKMARK, 3);
  EXPECT_TRUE(If(IF_OVERWRITE_BOOKMARK));
  Task(TASK_OVERWRITE_BOOKMARK, 0);
  EXPECT_FALSE(If(IF_OVERWRITE_BOOKMARK));
}

// Emoticons: the groups as tabled; the user's own kept in their blocks
// (first line, 20 bytes at a character boundary), read back at the start,
// deleted; the chosen one inserted into the editor as UCS2.
std::vector<std::vector<u16>> g_Inserted;
s8 RecordInsert(u16 vp_Event, u32, void* pp_Data) {
  if (vp_Event == MU_InsertText) {
    std::vector<u16> t;
    for (const u16* p = static_cast<const u16*>(pp_Data); *p != 0; ++p) t.push_back(*p);
    g_Inserted.push_back(t);
  }
  return 0;
}

TEST_F(SmsScreens, EmoticonsOfTheGroupsAndTheUsersOwn) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  struct Group {
    u8 group, count;
    const char *first, *last;
  };
  for (const Group& g : {Group{SMS_EMOTICON_FEELING, 18, ":-)", ":-I"}, Group{SMS_EMOTICON_ACTION, 13, ";-)", ":-{"},
                         Group{SMS_EMOTICON_ETC, 10, "@>--", ":-)B"}}) {
    EXPECT_STREQ(sms7_Emoticon(g.group, 0), g.first);
    EXPECT_STREQ(sms7_Emoticon(g.group, g.count - 1), g.last);
    EXPECT_EQ(sms7_Emoticon(g.group, g.count), nullptr);
  }
  EXPECT_STREQ(sms7_Emoticon(SMS_EMOTICON_ETC, 2), "\\_/7");

  u8* b = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_MY_EMOTICON + 4);
  ASSERT_NE(b, nullptr);
  const std::vector<u8> old(b, b + SMS_MY_EMOTICON_LEN);
  gv_SelectedMenu = 4;
  Task(TASK_SMS_EMOTICON_CURENT_INDEX, 0);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("aaaaaaaaaaaaaaaaaaa\xC3\xA9xyz\nsecond");
  Task(TASK_MY_EMOTICON_WRITE_E2P, 0);
  EXPECT_STREQ(ga_MyEmoticonName[4], "aaaaaaaaaaaaaaaaaaa") << "the character that would pass 20 bytes is left out";
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("H\xC3\xA9 :-)\nsecond");
  Task(TASK_MY_EMOTICON_WRITE_E2P, 0);
  EXPECT_STREQ(ga_MyEmoticonName[4], "H\xC3\xA9 :-)") << "the first line";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 8), std::string("H\xC3\xA9 :-)\0", 8));
  std::memset(ga_MyEmoticonName, 0, sizeof ga_MyEmoticonName);
  sms7_LoadMyEmoticons();
  EXPECT_STREQ(ga_MyEmoticonName[4], "H\xC3\xA9 :-)") << "read back from the block";
  EXPECT_FALSE(If(IF_SMS_EMPTY_CHECK_EMOTICON, 0));

  // Chosen from "My emoticons" and inserted as UCS2; the choice is cleared.
  const t_bnx_Client client = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordInsert;
  g_Inserted.clear();
  Task(TASK_MY_EMOTICON_SAVE_INDEX, 0);
  gv_Emoticon_select_flag = SMS_EMOTICON_MINE;
  Task(TASK_SMS_EMOTICON_SEND_INSERT, 0);
  gv_SelectedMenu = 1;
  Task(TASK_SMS_EMOTICON_SAVE_INDEX, 1);
  EXPECT_TRUE(If(IF_SMS_EMOTICON_SEND_INSERT, 1));
  EXPECT_FALSE(If(IF_SMS_EMOTICON_SEND_INSERT, 1)) << "cleared by the test";
  gv_Emoticon_select_flag = SMS_EMOTICON_ACTION;
  Task(TASK_SMS_EMOTICON_SEND_INSERT, 0);
  gp_bnx_ClientProcessMessage = client;
  EXPECT_EQ(g_Inserted, (std::vector<std::vector<u16>>{{'H', 0xE9, ' ', ':', '-', ')'}, {'X', 'D'}}));
  EXPECT_EQ(gv_Emoticon_select_flag, 0);

  Task(TASK_SMS_EMOTICON_DELETE, 0);
  EXPECT_TRUE(If(IF_SMS_EMPTY_CHECK_EMOTICON, 0));
  EXPECT_EQ(b[0], 0);
  std::memcpy(b, old.data(), old.size());
  sms7_LoadMyEmoticons();
}

// The timer actions stop their timers and no other.
TEST_F(SmsScreens, TimerActionsStopTheirTimers) {
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  const u8 menu[] = {TIMER_TITLE_SLIDING, TIMER_LIST_VALUE_SLIDING, TIMER_LIST_TEXT_SLIDING, TIMER_DMENU, TIMER_DISP,
                     TIMER_DEFAULT};
  for (u8 t : menu) RtkStartTimer(lk_TimerId(t), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
  RtkStartTimer(lk_TimerId(TIMER_BRENIX_ANIM), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
  Task(TASK_SMS_CLEAR_MENU_TIMER, 0);
  for (u8 t : menu) EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(t)), 0u) << int{t};
  EXPECT_NE(RtkTimerExtractValue(lk_TimerId(TIMER_BRENIX_ANIM)), 0u);
  Task(TASK_SMS_STOP_TIMER, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_BRENIX_ANIM)), 0u);
  RtkStartTimer(lk_TimerId(TIMER_MBOX_ANIM), LK_MMI_TASK, 100, RTK_TIMER_ONE_SHOT, 0);
  Task(TASK_MBOX_STOP_TIMER, 0);
  EXPECT_EQ(RtkTimerExtractValue(lk_TimerId(TIMER_MBOX_ANIM)), 0u) << "0x3328";
  // Phone memory has room again (the network side's request goes to a
  // process this fixture does not record).
  gv_MeMemCapaExceeded = 1;
  Task(TASK_SMS_UPDATE_MEMCAP_ME, 0);
  EXPECT_EQ(gv_MeMemCapaExceeded, 0);
  Task(TASK_SMS_CUTEMAIL_REJECT_OTHER, 1);
  EXPECT_EQ(gv_SMS_Reject, 1);
  Task(TASK_SMS_CUTEMAIL_REJECT_OTHER, 0);
  EXPECT_EQ(gv_SMS_Reject, 0);
}

// The phonebook pick flags outside a call, and the delete-all check marks.
TEST_F(SmsScreens, PickFlagsAndDeleteAllMarks) {
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  gv_SmsPb[0] = gv_SmsPb[1] = gv_SmsPbInsert[0] = gv_SmsPbInsert[1] = 0;
  Task(TASK_SMS_PHONEBOOK_FLAG_SET, 1);
  Task(TASK_SMS_PB_INSERT_FLAG, 1);
  EXPECT_EQ(gv_SmsPb[0], 1);
  EXPECT_EQ(gv_SmsPbInsert[0], 1);
  EXPECT_EQ(gv_SmsPb[1] + gv_SmsPbInsert[1], 0) << "the in-call flags untouched";
  gv_SmsPb[0] = gv_SmsPbInsert[0] = 0;
  gv_SmsFlagDelAll = 1u << SMS_DEL_ME_INBOX;
  for (u16 l = SMS_DEL_SIM_INBOX; l <= SMS_DEL_ME_INBOX; ++l) Task(TASK_SMS_SET_DEL_ALL_MENU_IMAGE_INDEX, l);
  EXPECT_EQ(ga_MenuIndexImage[SMS_DEL_SIM_INBOX], 28);
  EXPECT_EQ(ga_MenuIndexImage[SMS_DEL_ME_INBOX], 27);
  gv_SmsFlagDelAll = 0;
}

// ---------------------------------------------------------------- media hooks

bool MediaIf(u16 c, u16 v = 0) {
  const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
  return sms0_4if(0, &m);
}
void MediaTask(u16 c, u16 v = 0) {
  const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
  sms0_5task(&m);
}

// Objects of kinds 8 and 9 are passed over; the real index counts the
// others; stepping wraps both ways.
TEST_F(SmsScreens, ExtractedMediaStepOverKindsEightAndNine) {
  static const u8 k_Kinds[] = {SMS_MEDIA_PICTURE, 8, SMS_MEDIA_MELODY, 9, SMS_MEDIA_ANIMATION};
  EXPECT_FALSE(MediaIf(IF_COUNT_MEDIA)) << "nothing extracted";
  engine.media.v_Count = 5;
  for (u8 i = 0; i < 5; ++i) engine.media.a_Object[i] = {&k_Kinds[i], 1};
  ASSERT_TRUE(MediaIf(IF_COUNT_MEDIA));
  EXPECT_EQ(ObjectType, SMS_MEDIA_PICTURE);
  struct Step {
    u16 task;
    u8 index, real, kind;
  };
  for (const Step& s : {Step{TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX, 2, 1, SMS_MEDIA_MELODY},
                        Step{TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX, 4, 2, SMS_MEDIA_ANIMATION},
                        Step{TASK_SMS_EXTRACT_MEDIA_INCREASE_INDEX, 0, 0, SMS_MEDIA_PICTURE},
                        Step{TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX, 4, 2, SMS_MEDIA_ANIMATION},
                        Step{TASK_SMS_EXTRACT_MEDIA_DECREASE_INDEX, 2, 1, SMS_MEDIA_MELODY}}) {
    MediaTask(s.task);
    EXPECT_EQ(gv_ExtractedObjectCurrentIndex, s.index);
    EXPECT_EQ(gv_ExtractedObjectRealIndex, s.real);
    EXPECT_EQ(ObjectType, s.kind);
  }
  EXPECT_TRUE(MediaIf(IF_MBOX_MELODY_OBJECT));
  EXPECT_EQ(gs_extract_media_from_sms, 1);
}

TEST_F(SmsScreens, ExtractedMelodyVolumeStaysWithinOneToFive) {
  static const u8 k_Melody[] = {SMS_MEDIA_MELODY, 0};
  engine.media.v_Count = 1;
  engine.media.a_Object[0] = {k_Melody, 2};
  ASSERT_TRUE(MediaIf(IF_COUNT_MEDIA));
  gv_ExtractedMelodyLevel = 5;
  MediaTask(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_UP);
  EXPECT_EQ(gv_ExtractedMelodyLevel, 5);
  MediaTask(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_DOWN);
  EXPECT_EQ(gv_ExtractedMelodyLevel, 4);
  gv_ExtractedMelodyLevel = 1;
  MediaTask(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_DOWN);
  EXPECT_EQ(gv_ExtractedMelodyLevel, 1);
  MediaTask(TASK_SMS_EXTRACT_MEDIA_VOL, SMS_MEDIA_VOL_UP);
  EXPECT_EQ(gv_ExtractedMelodyLevel, 2);
}

TEST_F(SmsScreens, MediaBoxCountsAndNames) {
  gv_NbImage = 9;
  EXPECT_FALSE(MediaIf(IF_MBOX_AVAIL_SAVE_IMAGE));
  gv_NbImage = 10;
  EXPECT_TRUE(MediaIf(IF_MBOX_AVAIL_SAVE_IMAGE)) << "only at exactly ten";
  EXPECT_FALSE(MediaIf(IF_MBOX_MELODY)) << "never";
  struct Name {
    const char* typed;
    bool not_allowed, blank;
  };
  for (const Name& n : {Name{"tune", false, false}, Name{"a/b", true, false}, Name{"a\nb", true, false},
                        Name{"   ", false, true}, Name{"", false, true}, Name{"x?", true, false}}) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(n.typed);
    EXPECT_EQ(MediaIf(IF_MBOX_NOT_ALLOWED_CHAR), n.not_allowed) << n.typed;
    EXPECT_EQ(MediaIf(IF_MBOX_CHECK_EMPTY_CHAR), n.blank) << n.typed;
  }
  for (const char* f : {"song.wav", "mid", "x.midi", "absent.MID"})
    EXPECT_FALSE(sms7_AvailableRingtone(f)) << f;
}

// A melody saved under a name already in use: the flag, and no save.
TEST_F(SmsScreens, SavingMediaUnderAUsedNameSetsTheFlag) {
  static const u8 k_Melody[] = {SMS_MEDIA_MELODY, 'B', 'E', 'G'};
  engine.media.v_Count = 1;
  engine.media.a_Object[0] = {k_Melody, 4};
  ASSERT_TRUE(MediaIf(IF_COUNT_MEDIA));
  const kreMelody_t saved = UserMelodyList[3];
  UserMelodyList[3].flash_index = 3;
  std::strcpy(UserMelodyList[3].name, "tune");
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("tune");
  MediaTask(TASK_SMS_MEDIA_SAVED_MODE);
  EXPECT_TRUE(MediaIf(IF_SMS_CHECK_MEDIA_SAVED_NAME, 1));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("other");
  MediaTask(TASK_SMS_MEDIA_SAVED_MODE);
  EXPECT_TRUE(MediaIf(IF_SMS_CHECK_MEDIA_SAVED_NAME, 0));
  UserMelodyList[3] = saved;
}

// The ring tone of line 1 (bits 26-31) or line 2 (bits 20-25): user
// melody value - 6.
TEST_F(SmsScreens, AUserMelodyInUseAsRingTone) {
  u8* p = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_RINGTONE);
  ASSERT_NE(p, nullptr);
  const u8 old[4] = {p[0], p[1], p[2], p[3]};
  const u32 w = (6u + 3) << 26 | (6u + 1) << 20;
  p[0] = static_cast<u8>(w >> 24), p[1] = static_cast<u8>(w >> 16), p[2] = static_cast<u8>(w >> 8);
  p[3] = static_cast<u8>(w);
  gv_MboxMelIndex = 3;
  EXPECT_TRUE(MediaIf(IF_MBOX_USED));
  gv_selected_line = 1;
  EXPECT_FALSE(MediaIf(IF_MBOX_USED));
  gv_MboxMelIndex = 1;
  EXPECT_TRUE(MediaIf(IF_MBOX_USED));
  std::memcpy(p, old, 4);
}

}  // namespace

// ---------------------------------------------------------------- options of a message read

// A message on the SIM with its text (GSM alphabet), listed.
void SimText(u8 vp_Pos, u8 vp_Status, const char* pp_Number, const char* pp_Text) {
  t_spm_RecordImage& i = a_spm_RecordImage[vp_Pos - 1];
  std::memset(&i, 0, sizeof i);
  i.v_Status = vp_Status;
  const bool out = vp_Status == SPM_SENT || vp_Status == SPM_TO_BE_SENT;
  auto& a = out ? i.u_SmsTPDU.s_Submit.s_DestAdd : i.u_SmsTPDU.s_Deliver.s_OriAdd;
  std::strncpy(a.a_PhoneNumber, pp_Number, 21);
  a.v_TonNpi = 0x81;
  std::strncpy(reinterpret_cast<char*>(out ? i.u_SmsTPDU.s_Submit.a_UserData : i.u_SmsTPDU.s_Deliver.a_UserData),
               pp_Text, 150);
  sms3_01SmsInsertMsgIntoMenuTable(&i, vp_Pos, 0);
}

// The remaining module conditions: a table of cases, each with the state
// it reads set before and put back after.
TEST_F(SmsScreens, RemainingConditionsAnswerAsTabled) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  struct Case {
    const char* what;
    u16 code, param;
    void (*set)();
    bool want;
  };
  static const Case k_Cases[] = {
      {"43 always false", IF_SMS_DELETE_ALL_MSG_NOT_EXIST_FIRST, 0, [] {}, false},
      {"72 always false", IF_CBURL_EXPIREDATE, 1, [] {}, false},
      {"135 always false", IF_SMS_SET_MELODY, 0, [] {}, false},
      {"161 always false", IF_MBOX_SOUND_CHECK, 0, [] {}, false},
      {"162 always false", IF_MBOX_SOUND_EMPTY, 0, [] {}, false},
      {"205 always false, even with the flag", IF_SMS_DELETE_LOCKED_REPORT_CHECK, 0, [] { gv_NotDeleteLock = 1; },
       false},
      {"35 outside a call", IF_SMS_CUT_URL_COUNT_VOICECALL, 0, [] {}, false},
      {"35 in a call", IF_SMS_CUT_URL_COUNT_VOICECALL, 0, [] { gs_look.v_flag |= FL_INCALL; }, true},
      {"50 no engine client is state 0", IF_SMS_CLIENT_EDITOR_ACTIVE, 0, [] {}, true},
      {"50 not editing", IF_SMS_CLIENT_EDITOR_ACTIVE, 2, [] {}, false},
      {"51 differs", IF_SMS_BRENIX_CLIENT_NOT_ACTIVE, 2, [] {}, true},
      {"51 same", IF_SMS_BRENIX_CLIENT_NOT_ACTIVE, 0, [] {}, false},
      {"52 preset melody", IF_SMS_PRESET_MELODY, 3, [] { gv_SmsPresetMelody = 3; }, true},
      {"52 other melody", IF_SMS_PRESET_MELODY, 2, [] { gv_SmsPresetMelody = 3; }, false},
      {"63 size over", IF_SMS_WRITE_SIZE_OVER, 1, [] { gv_BnxSizeOver = 1; }, true},
      {"63 not over", IF_SMS_WRITE_SIZE_OVER, 1, [] { gv_BnxSizeOver = 0; }, false},
      {"86 SIM room, SIM line", IF_SMS_CLASS0_SIM_AVAILABLE, 1, [] { gv_SelectedMenu = 1; }, true},
      {"86 SIM room, phone line", IF_SMS_CLASS0_SIM_AVAILABLE, 1, [] { gv_SelectedMenu = 0; }, false},
      {"87 phone room, phone line", IF_SMS_CLASS0_ME_AVAILABLE, 1, [] { gv_SelectedMenu = 0; }, true},
      {"87 asked for none", IF_SMS_CLASS0_ME_AVAILABLE, 0, [] { gv_SelectedMenu = 0; }, false},
      {"165 character support", IF_SMS_MMS_COMMON_CHAR_SUP_SET, 1, [] { gv_SmsMmsCharacterSupportIndex = 1; }, true},
      {"165 other support", IF_SMS_MMS_COMMON_CHAR_SUP_SET, 2, [] { gv_SmsMmsCharacterSupportIndex = 1; }, false},
      {"175 list entry", IF_SMS_LIST_INDEX, 4, [] { DspList.CurList = 4; }, true},
      {"175 other entry", IF_SMS_LIST_INDEX, 3, [] { DspList.CurList = 4; }, false},
      {"183 picked number valid", IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID, 1, [] { std::strcpy(SmsPbPhoneNum, "+4930"); },
       true},
      {"183 picked number with a letter", IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID, 0,
       [] { std::strcpy(SmsPbPhoneNum, "12a4"); }, true},
      {"183 empty counts as valid", IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID, 1, [] { SmsPbPhoneNum[0] = 0; }, true},
      {"183 longer than a recipient slot", IF_SMS_PHONE_NUMBER_FROM_PB_IS_VALID, 0,
       [] { std::strcpy(SmsPbPhoneNum, "01234567890123456789012"); }, true},
      {"194 selected line", IF_SMS_M_SECRETARY_COND, 2, [] { gv_SelectedMenu = 2; }, true},
      {"208 both-locations flag", IF_SMS_BOTH_LOC_TRANSFER_SET_CHECK, 1, [] { gv_SmsBothLocTransfer = 1; }, true},
      {"208 flag clear", IF_SMS_BOTH_LOC_TRANSFER_SET_CHECK, 1, [] { gv_SmsBothLocTransfer = 0; }, false},
      {"212 a SIM message in the list", IF_SMS_LOC_SIM_IN_LIST, 0, [] { gv_SimDeleteAllInList = 1; }, true},
      {"213 none in phone memory", IF_SMS_LOC_ME_IN_LIST, 0, [] { gv_MeDeleteAllInList = 0; }, false},
  };
  for (const Case& c : k_Cases) {
    c.set();
    EXPECT_EQ(If(c.code, c.param), c.want) << c.what;
    gs_look.v_flag &= static_cast<u16>(~FL_INCALL);
    gv_NotDeleteLock = gv_SmsPresetMelody = gv_BnxSizeOver = gv_SelectedMenu = gv_SmsBothLocTransfer = 0;
    gv_SimDeleteAllInList = gv_MeDeleteAllInList = 0;
    gv_SmsMmsCharacterSupportIndex = 0;
    DspList.CurList = 0;
    SmsPbPhoneNum[0] = 0;
  }
}

// Text style: the action sets the item to the selected line, the item's
// condition reads it back, the other items untouched.
TEST_F(SmsScreens, TextStyleItemsAreSetFromTheSelectedLine) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  InitBnxWriteVar();
  const u16 k_If[] = {IF_SMS_TEXT_SIZE, IF_SMS_TEXT_MODE, IF_SMS_TEXT_BOLD, IF_SMS_TEXT_ITALIC, IF_SMS_TEXT_ALIGNMENT};
  for (u16 item = 0; item < 5; ++item) {
    gv_SelectedMenu = static_cast<u8>(item == 0 ? 2 : 1);
    Task(TASK_SMS_SET_TEXT_STYLE_FLAG, item);
    EXPECT_TRUE(If(k_If[item], gv_SelectedMenu)) << item;
  }
  EXPECT_EQ(gv_BnxWriteStyleSize, 2);
  EXPECT_EQ(gv_BnxWriteStyleBold, 1);
  gv_SelectedMenu = 0;
  Task(TASK_SMS_SET_TEXT_STYLE_FLAG, 5);
  EXPECT_EQ(gv_BnxWriteStyleSize, 2) << "no sixth item";
  InitBnxWriteVar();
}

// Group delete over an inbox of three messages, the second protected:
// all chosen or not, the index walked to the last, protected ones kept.
TEST_F(SmsScreens, GroupDeleteWalksTheChosenMessages) {
  auto If = [](u16 c) {
    const t_mcc m = {MCC_IF, SG_SMS, c, 0, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  MeInbox(3, SPM_READ, 0);
  MeInbox(4, SPM_READ | SMS_STATUS_LOCK, 0);
  MeInbox(5, SPM_READ, 0);
  ASSERT_EQ(gv_NbInboxList, 3);
  gv_SmsListType = SMS_LIST_INBOX;
  u16 locked = 0;
  for (u16 i = 0; i < 3; ++i)
    if (sms_Table(SMS_LIST_INBOX)[i].v_AbsPos == 4) locked = i;
  const u16 other = locked == 0 ? 1 : 0;

  gv_Group_Delete_All_Number = 1;
  ga_Group_Delete_All_Table[0] = other;
  EXPECT_TRUE(If(IF_SMS_GROUP_DELETE_CHECK_ISALL)) << "one of three chosen";
  EXPECT_FALSE(If(IF_SMS_GROUP_DELETE_CHECK_LOCK));
  gv_Group_Delete_All_Number = 3;
  for (u16 i = 0; i < 3; ++i) ga_Group_Delete_All_Table[i] = i;
  EXPECT_FALSE(If(IF_SMS_GROUP_DELETE_CHECK_ISALL));
  EXPECT_TRUE(If(IF_SMS_GROUP_DELETE_CHECK_LOCK));

  gv_Group_Delete_Index = 0;
  int steps = 0;
  while (!If(IF_SMS_GROUP_DELETE_CHECK_LASTONE) && steps < 10) ++steps;
  EXPECT_EQ(steps, 3);
  EXPECT_EQ(gv_Group_Delete_Index, 3);

  gv_RealDeletedIdx = 0;
  gv_Group_Delete_Index = locked;
  EXPECT_FALSE(If(IF_SMS_GROUP_DELETE_KEEP_LOCK)) << "protected ones not kept";
  EXPECT_EQ(gv_RealDeletedIdx, 1);
  Task(TASK_SMS_GROUP_DELETE_KEEP_LOCK, 0);
  EXPECT_TRUE(If(IF_SMS_GROUP_DELETE_KEEP_LOCK));
  EXPECT_EQ(gv_RealDeletedIdx, 1);
  gv_Group_Delete_Index = other;
  EXPECT_FALSE(If(IF_SMS_GROUP_DELETE_KEEP_LOCK)) << "not protected";
  Task(TASK_SMS_SET_DELETE_REPORT_FLAG, 0);
  EXPECT_FALSE(If(IF_SMS_GROUP_DELETE_KEEP_LOCK));

  Task(TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION, 0);
  EXPECT_FALSE(If(IF_SMS_LOC_SIM_IN_LIST));
  EXPECT_TRUE(If(IF_SMS_LOC_ME_IN_LIST));
  SimInbox(1, "1001");
  Task(TASK_SMS_GET_SIM_DELETE_ALL_IN_LIST_DESTINATION, 0);
  EXPECT_TRUE(If(IF_SMS_LOC_SIM_IN_LIST));

  gv_Group_Delete_All_Number = gv_Group_Delete_Index = gv_RealDeletedIdx = 0;
  for (u16 p : {3, 4, 5}) ga_sms_PhoneRecordImage[p] = {};
}

// "Save phonebook", "New entry": the phonebook's card store asked first;
// with 300 cards "Phone\nmemory full" and the cut list again, nothing of
// the phonebook opened; a store that is not ready "Phonebook initializing".
TEST_F(SmsScreens, ANewCardForACutAddressWantsRoomInThePhoneMemory) {
  extern const t_mcc mcc_sms_cut_email_save_phonebook[], mcc_sms_cut_address_keys[];
  auto FromSmpb = [](u16 vp_Op, u16 vp_Cards) {
    t_smb_MapiListStatusCnf c{};
    c.v_NbRecord = vp_Cards;
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof c));
    std::memcpy(static_cast<void*>(m), &c, sizeof c);
    m->v_Length = sizeof c;
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SMPB);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  };
  std::snprintf(ga_SmsClass_0_Text, sizeof ga_SmsClass_0_Text, "%s", "mail bob@mail.de");
  const t_mcc k_Cut = {MCC_TASK, SG_SMS, TASK_SMS_CREATE_MENU, SMS_MENU_CUT_ADDRESS, 1, nullptr, 0};
  sms0_5task(&k_Cut);
  for (const auto& [op, text] : {std::pair<u16, const char*>{MAPI_SMPB_LIST_STATUS_CNF, "Phone\nmemory full"},
                                 std::pair<u16, const char*>{MAPI_SMPB_LIST_STATUS_ERR, "Phonebook initializing"}}) {
    SCOPED_TRACE(text);
    got.clear();
    Start(mcc_sms_cut_email_save_phonebook);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].process(), PROCESS_SMPB);
    EXPECT_EQ(got[0].op, MAPI_SMPB_LIST_STATUS_REQ);
    FromSmpb(op, 300);
    EXPECT_EQ(Shown(), text);
    ReportTimesOut();
    if (op == MAPI_SMPB_LIST_STATUS_CNF) {
      EXPECT_TRUE(WaitsIn(mcc_sms_cut_address_keys)) << "the cut list again";
    }
    lk2_ResetScript();
  }
}

// A cut URL as a bookmark: "http://" added unless it has a scheme (any
// case), cut to the bookmark's room; the cut e-mail address to the
// phonebook cut to 51 characters; a line of another kind gives nothing.
TEST_F(SmsScreens, CutUrlsBecomeBookmarksAndAddressesGoToThePhonebook) {
  auto Task = [](u16 c, u16 v, u16 v2 = 0) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, v2, nullptr, 0};
    sms0_5task(&m);
  };
  auto Cut = [&](const std::string& text) {
    std::snprintf(ga_SmsClass_0_Text, sizeof ga_SmsClass_0_Text, "%s", text.c_str());
    Task(TASK_SMS_CREATE_MENU, SMS_MENU_CUT_ADDRESS, 1);
  };
  const std::string k_Long(150, 'a');
  struct Case {
    std::string text, bookmark;
  };
  const Case k_Cases[] = {
      {"see www.site.de now", "http://www.site.de"},
      {"see http://site.de/a now", "http://site.de/a"},
      {"see https://site.de now", "https://site.de"},
      {"see HTTP://Site.de now", "HTTP://Site.de"},
      {"www." + k_Long, "http://www." + k_Long.substr(0, SMS_BOOKMARK_PREFIXED_MAX - 4)},
  };
  for (const Case& c : k_Cases) {
    Cut(c.text);
    ASSERT_EQ(sms7_CutKind(gv_CutAddressIndex), SMS_CUT_URL) << c.text;
    for (u16 code : {TASK_SMS_SAVE_BOOKMARK, TASK_SMS_SAVE_URL_EBUF}) {
      lk3_0InitEditBuffer();
      Task(code, 0);
      lk3_1SetEditBufferPosition(1);
      EXPECT_EQ(std::string(lk3_3ReadEditBuffer()), c.bookmark) << code << " " << c.text;
    }
  }
  const std::string k_Mail = std::string(60, 'b') + "@mail.de";
  Cut("mail " + k_Mail);
  ASSERT_EQ(sms7_CutKind(0), SMS_CUT_EMAIL);
  Task(TASK_SMS_CUT_ADDRESS_EMAIL_SETTING, 0);
  EXPECT_EQ(std::string(ga_CutAdrsSMPBEmail), std::string(sms7_CutText(0)).substr(0, SMS_CUT_EMAIL_MAX));
  Task(TASK_SMS_SAVE_BOOKMARK, 0);
  lk3_1SetEditBufferPosition(1);
  EXPECT_EQ(std::string(lk3_3ReadEditBuffer()), "http://") << "no URL on the line";
  Task(TASK_SMS_RESET_EXTRACT_BUFFER_FOR_CUT_ADDR, 0);
  EXPECT_EQ(sms7_CutKind(0), SMS_CUT_NONE);
  ga_CutAdrsSMPBEmail[0] = 0;
  ga_SmsClass_0_Text[0] = 0;
}

// Memory status into the edit buffer and on the screen; the SIM messages
// of the chosen folders counted; a forwarded outbox message still to be
// sent; the unread count before and after a view moves the selection.
TEST_F(SmsScreens, MemoryStatusCountsAndTheViewedMessage) {
  auto If = [](u16 c, u16 v) {
    const t_mcc m = {MCC_IF, SG_SMS, c, v, 0, nullptr, 0};
    return sms0_4if(0, &m);
  };
  auto Task = [](u16 c, u16 v) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, v, 0, nullptr, 0};
    sms0_5task(&m);
  };
  SimInbox(1, "1001");
  SimInbox(2, "1002");
  MeInbox(6, SPM_READ, 0);
  Task(TASK_SMS_GET_MEMORY_STATUS, 0);
  lk3_1SetEditBufferPosition(1);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "SIM 2/20");
  lk3_1SetEditBufferPosition(2);
  // Phone memory's count is the shared memory's.
  const std::string me = std::to_string(sms2_20GetTotalNumOfMeUsedRecord());
  EXPECT_EQ(std::string(lk3_3ReadEditBuffer()), "Phone " + me + "/200");
  Task(TASK_SMS_VIEW_MEMORY_STATUS, 0);
  EXPECT_EQ(std::string(gv_SmsScreenText), "Phone\n" + me + "\nSIM\n2");

  gv_SmsFlagDelAll = 1u << SMS_DEL_SIM_INBOX;
  Task(TASK_SMS_GET_NUM_SIM_MSG_TO_DELETE, 0);
  EXPECT_EQ(gv_SmsNumSimMsgToDelete, 2);
  gv_SmsFlagDelAll = 1u << SMS_DEL_SIM_OUTBOX;
  Task(TASK_SMS_GET_NUM_SIM_MSG_TO_DELETE, 0);
  EXPECT_EQ(gv_SmsNumSimMsgToDelete, 0);
  gv_SmsFlagDelAll = 0;

  gv_SmsListType = SMS_LIST_INBOX;
  gs_SmsDynMenu.v_SelectedIndex = 0;
  Task(TASK_SMS_PRE_CHECK_NEW_SMS, 0);
  EXPECT_EQ(gv_NbPreMsgToRead, 2);
  SimInbox(3, "1003");
  Task(TASK_SMS_AFTER_VIEW, 0);
  Task(TASK_SMS_CHECK_NEW_SMS, 0);
  EXPECT_EQ(gs_SmsDynMenu.v_SelectedIndex, 1) << "one came in during the view";
  EXPECT_EQ(gv_NbPreMsgToRead, 0);
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    gs_SmsDynMenu.v_SelectedIndex = i;
    Task(TASK_SMS_GET_MSG_STATUS, 0);
    EXPECT_EQ(gv_IsToBeRead, sms_Table(SMS_LIST_INBOX)[i].v_Location == SMS_LOC_SIM ? 1 : 0) << i;
  }

  gv_SmsListType = SMS_LIST_OUTBOX;
  MeInbox(7, SPM_TO_BE_SENT, 0);
  ASSERT_EQ(gv_NbOutboxList, 1);
  gs_SmsDynMenu.v_SelectedIndex = 0;
  gv_SmsCaseinWrite = SMS_CASE_FORWARD;
  EXPECT_TRUE(If(IF_SMS_CHANGE_STATUS_SENT, 0));
  gv_SmsCaseinWrite = 0;
  EXPECT_FALSE(If(IF_SMS_CHANGE_STATUS_SENT, 0)) << "not forwarding";
  gv_SmsListType = SMS_LIST_INBOX;
  for (u16 p : {6, 7}) ga_sms_PhoneRecordImage[p] = {};
}

class SmsOptions : public SmsScreens {
 protected:
  // The list, its first message read, then its options menu.
  void OpenOptions(u8 vp_List) {
    gv_SmsListType = vp_List;
    Start(vp_List == SMS_LIST_OUTBOX ? mcc_sms_menu_read_outbox : mcc_sms_menu_read_inbox);
    WaitTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    Press(LK_K_INT);  // open
    if (Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ) != 0)
      FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  }
  static std::string Item(u8 vp_Index) { return MenuString[vp_Index]; }
  void TearDown() override {
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    SmsScreens::TearDown();
  }
};

// The menu by store: Protection only for a message in phone memory; the
// outbox's "Transfer" names where the message goes.
TEST_F(SmsOptions, TheMenuFollowsTheStoreAndNamesTheTransfersDestination) {
  struct Case {
    bool me;
    u8 list, items, transfer;
    const char* label;
  };
  for (const Case& c : {Case{false, SMS_LIST_INBOX, 8, 5, "Transfer"}, Case{true, SMS_LIST_INBOX, 9, 5, "Transfer"},
                        Case{false, SMS_LIST_OUTBOX, 4, 3, "Transfer Phone"},
                        Case{true, SMS_LIST_OUTBOX, 5, 4, "Transfer SIM"}}) {
    SCOPED_TRACE(std::to_string(c.me) + " " + std::to_string(c.list));
    sms3_67InitMenuTable(true);
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    if (c.me) {
      MeInbox(3, c.list == SMS_LIST_OUTBOX ? SPM_SENT : SPM_READ, 0);
    } else {
      SimText(1, c.list == SMS_LIST_OUTBOX ? SPM_SENT : SPM_READ, "1001", "hi");
    }
    OpenOptions(c.list);
    EXPECT_EQ(MaxItemMenu, c.items);
    EXPECT_EQ(Item(c.transfer), c.label);
    EXPECT_EQ(Item(c.items - 1), c.list == SMS_LIST_INBOX ? "Save media" : c.me ? "Transfer SIM" : "Transfer Phone");
    if (c.me) {
      EXPECT_EQ(Item(c.list == SMS_LIST_INBOX ? 7 : 3), "Protection");
    }
    Press(LK_K_END);
  }
}

// Rule: the SIM message goes only once its copy is in phone memory; a copy
// that cannot be written ("Can't transfer") leaves it where it was. A
// phone-memory message whose parts cannot be read is not put on the SIM.
TEST_F(SmsOptions, ATransferThatCannotBeWrittenKeepsTheOriginal) {
  SimText(1, SPM_TO_BE_READ, "1001", "hi");
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 6);  // Transfer
  ASSERT_TRUE(WaitsIn(mcc_sms_transfer_sure));
  EXPECT_EQ(std::string(gv_SmsScreenText), "Sure to transfer?");
  got.clear();
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Can't transfer") << "no store file to write";
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 0u);
  EXPECT_EQ(gv_NbInboxList, 1);
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  EXPECT_EQ(gv_SmsTransferParts, 0);
  Press(LK_K_END);

  sms3_67InitMenuTable(true);
  MeInbox(3, SPM_READ, 0);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 6);
  got.clear();
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Can't transfer");
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ), 0u) << "nothing read, nothing saved";
  EXPECT_NE(ga_sms_PhoneRecordImage[3].v_Status, 0);
}

// A protected message is not transferred; back on the question keeps the
// reading screen.
TEST_F(SmsOptions, AProtectedMessageIsNotTransferred) {
  MeInbox(3, SPM_READ | SMS_STATUS_LOCK, 0);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 6);
  EXPECT_EQ(Shown(), "Not allowed");
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  ga_sms_PhoneRecordImage[3].v_Status = SPM_READ;
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 6);
  ASSERT_TRUE(WaitsIn(mcc_sms_transfer_sure));
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  EXPECT_EQ(gv_SmsTransferParts, 0);
}

// The reading screen: up and down move the text a line, the page keys a
// page, each an event of the engine's viewer; the screen stays.
TEST_F(SmsOptions, UpDownAndThePageKeysMoveTheViewer) {
  static std::vector<u16> events;
  events.clear();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32, void* d) -> s8 {
    if (e == MU_ClientActive) *static_cast<u32*>(d) = 1;
    if (e == MU_ScrollUp || e == MU_ScrollDown || e == MU_PageUp || e == MU_PageDown) events.push_back(e);
    return 0;
  };
  SimText(1, SPM_READ, "1001", "a long text");
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_RSOFT);  // out of the options, back to the text
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  for (u16 k : {LK_K_DOWN, LK_K_DOWN, LK_K_UP, LK_K_VOL_DOWN, LK_K_VOL_UP}) {
    Press(k);
    EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey)) << k;
  }
  EXPECT_EQ(events, (std::vector<u16>{MU_ScrollDown, MU_ScrollDown, MU_ScrollUp, MU_PageDown, MU_PageUp}));
  gp_bnx_ClientProcessMessage = was;
}

// Protection: the setting list marks the current state; a lock the store
// did not take is reported, not claimed.
TEST_F(SmsOptions, ProtectionNotWrittenSaysCantProtect) {
  MeInbox(3, SPM_READ, 0);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 8);  // Protection
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(Item(0), "* Off") << "the current state";
  EXPECT_EQ(Item(1), "  On");
  Press(LK_K_DIGIT, 2);  // On
  EXPECT_EQ(Shown(), "Can't protect") << "no store file to write";
  EXPECT_EQ(ga_sms_PhoneRecordImage[3].v_Status & SMS_STATUS_LOCK, 0);
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
}

// Cut address: the sender's number, the numbers, then the e-mail
// addresses, then the URLs of the text; the call key calls a number, its
// options send it a message; a text with nothing says "No Address".
TEST_F(SmsOptions, CutAddressListsNumbersAddressesAndUrls) {
  SimText(1, SPM_READ, "1001", "Ring 0301234567 or mail bob@mail.de see www.site.de");
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 7);  // Cut address
  ASSERT_TRUE(WaitsIn(mcc_sms_cut_address_keys));
  EXPECT_EQ(std::string(gv_SmsScreenText), ">1001\n 0301234567\n bob@mail.de\n www.site.de\n");
  Press(LK_K_UP);
  EXPECT_EQ(gv_CutAddressIndex, 3) << "wraps to the last";
  Press(LK_K_LSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "a URL's options";
  EXPECT_EQ(Item(0), "Go to URL");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_cut_address_keys));
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  EXPECT_EQ(std::string(gv_SmsScreenText), " 1001\n>0301234567\n bob@mail.de\n www.site.de\n");
  Press(LK_K_LSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(Item(0), "Send message");
  Press(LK_K_DIGIT, 1);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0301234567");
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_KNOWN) << "sent to the number without asking";
}
TEST_F(SmsOptions, CutAddressOfATextWithoutAnySaysNoAddress) {
  SimText(1, SPM_READ, "", "hello");
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 7);
  EXPECT_EQ(Shown(), "No Address");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
}

// "Delete all" over a phone-memory folder with a protected message asks
// whether to keep it, unless its line was checked; kept, it is reported.
TEST_F(SmsOptions, DeleteAllAsksToKeepProtectedMessages) {
  MeInbox(3, SPM_READ | SMS_STATUS_LOCK, 0);
  for (bool with : {true, false}) {
    SCOPED_TRACE(with);
    ga_sms_PhoneRecordImage[3].v_Status = SPM_READ | SMS_STATUS_LOCK;
    Start(mcc_sms_menu_delete_all);
    for (u8 line = 0; line < SMS_DEL_LINES; ++line) {
      if (line == SMS_DEL_ME_INBOX || (with && line == SMS_DEL_WITH_LOCKED)) Press(LK_K_INT);
      Press(LK_K_DOWN);
    }
    Press(LK_K_SEND);
    EXPECT_EQ(std::string(gv_SmsScreenText), "Delete all?");
    EXPECT_TRUE(WaitsIn(mcc_sms_delete_all_cnf));
    Press(LK_K_LSOFT);
    if (with) {
      EXPECT_FALSE(WaitsIn(mcc_sms_delete_all_lock_confirm));
      EXPECT_EQ(gv_NotKeepLock, 1);
      Press(LK_K_END);
      continue;
    }
    ASSERT_TRUE(WaitsIn(mcc_sms_delete_all_lock_confirm));
    EXPECT_EQ(std::string(gv_SmsScreenText), "Keep protected messages ?");
    Press(LK_K_LSOFT);  // yes
    EXPECT_EQ(gv_NotKeepLock, 0);
    EXPECT_EQ(Shown(), "Protected message not deleted");
    EXPECT_NE(ga_sms_PhoneRecordImage[3].v_Status & SMS_STATUS_LOCK, 0);
  }
}

// With the store file on a mounted volume: what phone memory takes.
class SmsStoreOptions : public SmsOptions {
 protected:
  void SetUp() override {
    SmsOptions::SetUp();
    char a_Tmp[] = "/tmp/smsoptXXXXXX";
    const int fd = mkstemp(a_Tmp);
    ASSERT_GE(fd, 0);
    close(fd);
    image = a_Tmp;
    t_hostnor_Config c{};
    c.v_SectorEraseNs = 2'000'000;
    ASSERT_TRUE(hostnor_PowerOn(image.c_str(), c) && hostnor_AttachBus());
    t_ffsr_Config r{};
    r.v_Attach = true;
    ASSERT_TRUE(ffsr_Boot(r));
    gfl00_01Initialisations();
    t_gfl_FILE* f = gfl02_02Fopen("/app/sms.dat", "w");
    ASSERT_NE(f, nullptr);
    const std::vector<u8> b(SMS_FILE_SIZE, 0xFF);
    EXPECT_EQ(gfl02_04Fwrite(b.data(), 1, static_cast<s32>(b.size()), f), static_cast<s32>(b.size()));
    gfl02_01Fclose(f);
  }
  void TearDown() override {
    ffsr_Shutdown();
    unlink(image.c_str());
    SmsOptions::TearDown();
  }
  // A message written into slot vp_Slot of the store file and listed.
  static void MeStored(u16 vp_Slot, u8 vp_Status, u8 vp_Mti = 0) {
    t_sms_Decode r{};
    r.v_Status = vp_Status;
    r.v_Mti = vp_Mti;
    r.a_BCDOaDa[0] = 4, r.a_BCDOaDa[1] = 0x81, r.a_BCDOaDa[2] = 0x01, r.a_BCDOaDa[3] = 0x20;
    sms2_SetMarker(&r);
    u8 b[SMS_RECORD_SIZE];
    sms2_ToBytes(&r, b);
    const u16 slots[] = {vp_Slot, SMS_NO_POS};
    ASSERT_TRUE(sms2_52WriteMeFlash(slots, b));
    sms3_29ConvDecodeDataToPhoneRecordImage(&r, &ga_sms_PhoneRecordImage[vp_Slot]);
    sms3_24InsertMeMsg(&r, vp_Slot);
  }
  // The status word of a slot as the file holds it (0 when unused).
  static u16 FileStatus(u16 vp_Slot) {
    u8 b[SMS_RECORD_SIZE];
    if (!sms_ReadMeRecord(vp_Slot, b) || !sms2_IsUsedRecord(b)) return 0;
    return static_cast<u16>(b[0] << 8 | b[1]);
  }
  void SplitMessage();
  std::string image;
};

// Protection on and off: the lock bit in the file and the index, each
// state marked when the list opens again.
TEST_F(SmsStoreOptions, ProtectionIsWrittenAndMarked) {
  MeStored(3, SPM_READ);
  ASSERT_EQ(FileStatus(3), SPM_READ);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 8);
  Press(LK_K_DIGIT, 2);  // On
  EXPECT_EQ(Shown(), "Protected from deletion");
  EXPECT_EQ(FileStatus(3), SPM_READ | SMS_STATUS_LOCK);
  EXPECT_NE(ga_sms_PhoneRecordImage[3].v_Status & SMS_STATUS_LOCK, 0);
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 4);  // Delete
  EXPECT_EQ(Shown(), "Protected from deletion");
  ReportTimesOut();
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 8);
  EXPECT_EQ(Item(1), "* On");
  Press(LK_K_DIGIT, 1);  // Off
  EXPECT_EQ(Shown(), "Protection deactivated");
  EXPECT_EQ(FileStatus(3), SPM_READ);
}

// Transfer from the SIM: the copy written into phone memory, then the
// original's SIM record deleted (found again although the copy entered the
// list before it); the other message is not touched.
TEST_F(SmsStoreOptions, TransferFromTheSimDeletesTheOriginalAfterTheCopy) {
  SimText(1, SPM_READ, "1001", "first");
  SimText(2, SPM_READ, "1003", "second");
  OpenOptions(SMS_LIST_INBOX);
  const std::string who = sms_Table(SMS_LIST_INBOX)[gs_SmsDynMenu.v_SelectedIndex].a_OaDa;
  const u8 pos = who == "1001" ? 1 : 2;
  EXPECT_EQ(Item(5), "Transfer");
  Press(LK_K_DIGIT, 6);
  got.clear();
  Press(LK_K_LSOFT);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
  EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ)->bytes[sizeof(t_upv_AppiMsgHeader)], pos)
      << "the original's record";
  FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Transfered");
  ASSERT_EQ(gv_NbInboxList, 2);
  int me = 0, sim = 0;
  for (u16 i = 0; i < gv_NbInboxList; ++i) {
    const t_sms_MenuTable& e = sms_Table(SMS_LIST_INBOX)[i];
    if (e.v_Location == SMS_LOC_ME) {
      ++me;
      EXPECT_EQ(std::string(e.a_OaDa), who);
    } else {
      ++sim;
      EXPECT_NE(std::string(e.a_OaDa), who);
    }
  }
  EXPECT_EQ(me, 1);
  EXPECT_EQ(sim, 1);
  EXPECT_EQ(gv_SmsTransferParts, 0);
}

// "Keep protected messages ?": yes deletes the others and reports the kept
// one; no deletes both.
TEST_F(SmsStoreOptions, DeleteAllKeepsOrDeletesProtectedMessages) {
  for (bool keep : {true, false}) {
    SCOPED_TRACE(keep);
    MeStored(3, SPM_READ | SMS_STATUS_LOCK);
    MeStored(4, SPM_READ);
    Start(mcc_sms_menu_delete_all);
    Press(LK_K_DOWN);
    Press(LK_K_DOWN);
    Press(LK_K_INT);  // the phone-memory inbox
    Press(LK_K_SEND);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_sms_delete_all_lock_confirm));
    Press(keep ? LK_K_LSOFT : LK_K_RSOFT);
    EXPECT_EQ(Shown(), keep ? "Protected message not deleted" : "Deleted");
    EXPECT_EQ(FileStatus(4), 0);
    EXPECT_EQ(FileStatus(3), keep ? SPM_READ | SMS_STATUS_LOCK : 0);
    EXPECT_EQ(gv_NbInboxList, keep ? 1 : 0);
    ReportTimesOut();
  }
}


// A phone-memory "Delete all" the store cannot write is reported as an
// error, and the "not keep" answer has unlocked nothing: every record, its
// lock and its list entry stay.
TEST_F(SmsStoreOptions, DeleteAllTheStoreRefusesSaysErrorAndKeepsEverything) {
  MeStored(3, SPM_READ | SMS_STATUS_LOCK);
  MeStored(4, SPM_READ);
  Start(mcc_sms_menu_delete_all);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_INT);  // the phone-memory inbox
  Press(LK_K_SEND);
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_sms_delete_all_lock_confirm));
  // No working buffer for the file's rewrite.
  std::vector<void*> taken;
  while (void* b = Rtk50_11GetDynMemory(SMS_POOL_STORE | RTK_DYN_NO_TRAP, SMS_FILE_SIZE)) taken.push_back(b);
  Press(LK_K_RSOFT);  // no: protected ones too
  for (void* b : taken) RtkReleaseMemory(b);
  EXPECT_EQ(Shown(), "Error");
  EXPECT_EQ(FileStatus(3), SPM_READ | SMS_STATUS_LOCK);
  EXPECT_EQ(FileStatus(4), SPM_READ);
  EXPECT_NE(ga_sms_PhoneRecordImage[3].v_Status & SMS_STATUS_LOCK, 0) << "the lock is kept in memory";
  EXPECT_EQ(gv_NbInboxList, 2);
  ReportTimesOut();
  // Deleted once the store takes it.
  Start(mcc_sms_menu_delete_all);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_INT);
  Press(LK_K_SEND);
  Press(LK_K_LSOFT);
  Press(LK_K_RSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(FileStatus(3), 0);
  EXPECT_EQ(gv_NbInboxList, 0);
}

// Deleting a phone-memory message the store cannot rewrite says "Error"
// and keeps the message listed and stored (it went from the list before).
TEST_F(SmsStoreOptions, ADeleteTheStoreRefusesSaysErrorAndKeepsTheMessage) {
  MeStored(3, SPM_READ);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 4);  // Delete
  std::vector<void*> taken;
  while (void* b = Rtk50_11GetDynMemory(SMS_POOL_STORE | RTK_DYN_NO_TRAP, SMS_FILE_SIZE)) taken.push_back(b);
  Press(LK_K_LSOFT);  // Delete?
  for (void* b : taken) RtkReleaseMemory(b);
  EXPECT_EQ(Shown(), "Error");
  EXPECT_EQ(FileStatus(3), SPM_READ);
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(sms_Table(SMS_LIST_INBOX)[0].v_AbsPos, 3);
  EXPECT_EQ(ga_sms_PhoneRecordImage[3].v_Status, SPM_READ);
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 4);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(FileStatus(3), 0);
  EXPECT_EQ(gv_NbInboxList, 0);
}

// A two-part message, part 1 on the SIM and part 2 in phone memory, read:
// its options are open.
void SmsStoreOptions::SplitMessage() {
  t_spm_RecordImage& i = a_spm_RecordImage[0];
  std::memset(&i, 0, sizeof i);
  i.v_Status = SPM_READ;
  i.v_WhichInfo = SPM_WI_CONCAT;
  i.u_Info.s_Received.v_ConcatMsgRef = 9, i.u_Info.s_Received.v_MaxConcatMsg = 2;
  i.u_Info.s_Received.v_ConcatSequencePos = 1;
  t_spm_DeliverMessageTPDU& d = i.u_SmsTPDU.s_Deliver;
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  d.s_OriAdd.v_TonNpi = 0x81;
  d.v_BitFieldByte1 = 0x40;
  d.s_DCS.v_Alphabet = 1;
  const u8 ud1[] = {8, 5, 0, 3, 9, 2, 1, 'h', 'i'};
  std::memcpy(d.a_UserData, ud1, sizeof ud1);
  sms3_01SmsInsertMsgIntoMenuTable(&i, 1, 0);
  {
    t_sms_Decode r{};
    r.v_Status = SPM_READ;
    r.v_Mti = 0x44;
    r.a_BCDOaDa[0] = 4, r.a_BCDOaDa[1] = 0x81, r.a_BCDOaDa[2] = 0x01, r.a_BCDOaDa[3] = 0x20;
    r.v_Dcs = 0x04;
    r.v_Udl = 8;
    const u8 ud2[] = {5, 0, 3, 9, 2, 2, 'y', 'o'};
    std::memcpy(r.v_Ud, ud2, sizeof ud2);
    sms2_SetMarker(&r);
    u8 b[SMS_RECORD_SIZE];
    sms2_ToBytes(&r, b);
    const u16 slots[] = {3, SMS_NO_POS};
    ASSERT_TRUE(sms2_52WriteMeFlash(slots, b));
    sms3_29ConvDecodeDataToPhoneRecordImage(&r, &ga_sms_PhoneRecordImage[3]);
    sms3_24InsertMeMsg(&r, 3);
  }
  ASSERT_EQ(gv_NbInboxList, 1) << "one chain over both stores";
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  EXPECT_EQ(Shown(), "Loading...");
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Item(5), "Transfer");
  Press(LK_K_DIGIT, 6);
  Press(LK_K_LSOFT);  // Sure to transfer?
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << Shown();
  EXPECT_EQ(Item(0), "Phone");
  EXPECT_EQ(Item(1), "SIM");
}

// Moved to phone memory: only the SIM part is copied, and the list holds
// one entry whose two parts are both in phone memory.
TEST_F(SmsStoreOptions, TransferToThePhoneOfAMessageInBothStoresCopiesTheSimPartOnce) {
  ASSERT_NO_FATAL_FAILURE(SplitMessage());
  got.clear();
  Press(LK_K_DIGIT, 1);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u) << Shown();
  EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ)->bytes[sizeof(t_upv_AppiMsgHeader)], 1);
  FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Transfered");
  int used = 0;
  for (u16 n = 0; n < SMS_ME_RECORDS; ++n) used += FileStatus(n) != 0;
  EXPECT_EQ(used, 2) << "part 2 is not copied again";
  ASSERT_EQ(gv_NbInboxList, 1) << "the copy joined the original's entry";
  const T_sms_ConcMsgInfo* c = sms_Table(SMS_LIST_INBOX)[0].p_ConcMsgInfo;
  ASSERT_NE(c, nullptr);
  for (u8 k = 0; k < 2; ++k) EXPECT_EQ(c->p_SmsIndexList[k].v_Location, SMS_LOC_ME) << int(k);
  EXPECT_EQ(c->p_SmsIndexList[1].v_AbsPos, 3);
  EXPECT_NE(c->p_SmsIndexList[0].v_AbsPos, 3);
  EXPECT_EQ(c->v_NbToReceive, 0);
  EXPECT_EQ(gs_SmsDynMenu.v_SelectedIndex, 0);
}

// Moved onto the SIM: only the phone-memory part is saved, its record
// deleted, and the list holds one entry whose two parts are on the SIM.
TEST_F(SmsStoreOptions, TransferToTheSimOfAMessageInBothStoresSavesThePhonePartOnce) {
  ASSERT_NO_FATAL_FAILURE(SplitMessage());
  got.clear();
  Press(LK_K_DIGIT, 2);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ), 1u) << Shown();
  t_spm_RecordImage& i = a_spm_RecordImage[4];
  std::memset(&i, 0, sizeof i);
  i.v_Status = SPM_READ;
  i.v_WhichInfo = SPM_WI_CONCAT;
  i.u_Info.s_Received.v_ConcatMsgRef = 9, i.u_Info.s_Received.v_MaxConcatMsg = 2;
  i.u_Info.s_Received.v_ConcatSequencePos = 2;
  std::strcpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
  t_spm_AppiPosInSimErr c{};
  c.v_CauseSelect = 5;
  FromSpm(APPI_SMS_SAVE_MSG_CNF, c);
  EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ), 1u) << "part 1 is not saved again";
  EXPECT_EQ(Shown(), "Transfered");
  EXPECT_EQ(FileStatus(3), 0);
  ASSERT_EQ(gv_NbInboxList, 1) << "the copy joined the original's entry";
  const T_sms_ConcMsgInfo* m = sms_Table(SMS_LIST_INBOX)[0].p_ConcMsgInfo;
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->p_SmsIndexList[0].v_Location, SMS_LOC_SIM);
  EXPECT_EQ(m->p_SmsIndexList[0].v_AbsPos, 1);
  EXPECT_EQ(m->p_SmsIndexList[1].v_Location, SMS_LOC_SIM);
  EXPECT_EQ(m->p_SmsIndexList[1].v_AbsPos, 5);
  EXPECT_EQ(m->v_NbToReceive, 0);
  EXPECT_EQ(ga_sms_PhoneRecordImage[3].v_Status, 0);
}

// Transfer from phone memory: each part read is saved on the SIM as read,
// then the phone-memory record goes and the SIM copy is listed.
TEST_F(SmsStoreOptions, TransferToTheSimSavesEachPartThenDeletesTheRecord) {
  MeStored(3, SPM_TO_BE_READ);
  OpenOptions(SMS_LIST_INBOX);
  EXPECT_EQ(Item(5), "Transfer");
  Press(LK_K_DIGIT, 6);
  got.clear();
  Press(LK_K_LSOFT);
  ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SAVE_MSG_REQ), 1u) << Shown();
  EXPECT_EQ(gv_SmsTransferSaveStatus, SPM_READ);
  EXPECT_EQ(FileStatus(3), SPM_READ) << "kept until the SIM has the copy";
  t_spm_RecordImage& i = a_spm_RecordImage[4];
  std::memset(&i, 0, sizeof i);
  i.v_Status = SPM_READ;
  std::strcpy(i.u_SmsTPDU.s_Deliver.s_OriAdd.a_PhoneNumber, "1002");
  t_spm_AppiPosInSimErr c{};
  c.v_CauseSelect = 5;
  FromSpm(APPI_SMS_SAVE_MSG_CNF, c);
  EXPECT_EQ(Shown(), "Transfered");
  EXPECT_EQ(FileStatus(3), 0);
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(sms_Table(SMS_LIST_INBOX)[0].v_Location, SMS_LOC_SIM);
  EXPECT_EQ(sms_Table(SMS_LIST_INBOX)[0].v_AbsPos, 5);
}

// A message that is not a text is shown by its kind: a chain with its
// first part missing, a delivery report with its recipient and status.
TEST_F(SmsOptions, MessagesThatAreNotTextAreShownByTheirKind) {
  SimInbox(2, "1003", 2, 2);
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  EXPECT_EQ(Shown(), "Loading...");
  ReportTimesOut();
  FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
  ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  EXPECT_EQ(gv_SmsMsgType, SMS_TYPE_INCOMPLETE_MESSAGE);
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind("Incomplete message\n\n", 0), 0u) << gv_SmsScreenText;

  sms3_67InitMenuTable(true);
  t_spm_RecordImage& r = a_spm_RecordImage[0];
  std::memset(&r, 0, sizeof r);
  r.v_Status = SPM_SR_READ;
  std::strcpy(r.u_SmsTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber, "1002");
  sms3_01SmsInsertMsgIntoMenuTable(&r, 1, 0);
  ASSERT_EQ(gv_NbInboxList, 1);
  OpenOptions(SMS_LIST_INBOX);
  EXPECT_EQ(gv_SmsMsgType, SMS_TYPE_STATUS_REPORT);
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind("Delivery report\n\n1002\n", 0), 0u) << gv_SmsScreenText;
  Press(LK_K_END);

  // A phone-memory record the store cannot read is not shown as a text.
  sms3_67InitMenuTable(true);
  MeInbox(3, SPM_READ, 0x80);
  OpenOptions(SMS_LIST_INBOX);
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind("Incompatible message\n\n", 0), 0u) << gv_SmsScreenText;
}

// Reading: a message whose sender asked for a reply (TP-RP) says so before
// the reading screen; others go straight to it, on the SIM as in phone
// memory (a record the store holds: one it cannot read is no text).
TEST_F(SmsStoreOptions, AMessageWithTheReplyPathSaysItNeedsAReply) {
  struct Case {
    u8 mti;
    bool report;
  };
  for (const Case& c : {Case{0x80, true}, Case{0x84, true}, Case{0x04, false}, Case{0x00, false}}) {
    SCOPED_TRACE(c.mti);
    sms3_67InitMenuTable(true);
    MeStored(3, SPM_READ, c.mti);
    gv_SmsListType = SMS_LIST_INBOX;
    Start(mcc_sms_menu_read_inbox);
    WaitTimesOut();
    Press(LK_K_INT);  // open
    if (c.report) {
      EXPECT_EQ(Shown(), "Message needs a reply");
      ReportTimesOut();
    }
    EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    Press(LK_K_END);
    ga_sms_PhoneRecordImage[3] = {};
  }
}

// Voice mail from "Messages": the mailbox called or its numbers listed by
// the phonebook module; in offline mode "Offline mode on". The offline test
// is the settings module's offline condition, not its alerts-in-call one
// (the send road took that one: a phone with alerts in calls on asked to
// leave offline mode, and one in offline mode sent without asking).
TEST_F(SmsScreens, VoiceMailAndSendingHonourOfflineMode) {
  const u8 rf = gs_RFOffMode;
  gs_RFOffMode = 0;
  Start(mcc_sms_pre_menu);
  Press(LK_K_DIGIT, 3);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[0]), "Connect to voice mail");
  EXPECT_EQ(std::string(MenuString[1]), "Voice server number");
  const t_mcc* head = mcc_sms_menu_voice_mail;
  while (head->v_ctrl_code != MCC_MENU) ++head;
  EXPECT_EQ(head[1].p_link, mcc_dir_vms_dial_for_voice_mail_msg_script);
  EXPECT_EQ(head[2].p_link, mcc_dir_create_dyn_sel_vm);
  Press(LK_K_END);
  gs_RFOffMode = 1;
  Start(mcc_sms_menu_voice_mail);
  EXPECT_EQ(Shown(), "Offline mode on");
  ReportTimesOut();

  for (u8 off : {1, 0}) {
    SCOPED_TRACE(off);
    gs_RFOffMode = off;
    AddRecipient("1002");
    got.clear();
    Start(mcc_sms_send_save_before_empty);
    EXPECT_EQ(WaitsIn(mcc_sms_offlinemode_enabled_confirm), off == 1);
    EXPECT_EQ(Sends().empty(), off == 1);
    Press(LK_K_END);
  }
  gs_RFOffMode = rf;
}

extern u8 gv_SmsPresetMsgInsert;
// "Preset messages" in the editor's options: the ten texts listed ("Empty"
// for a blank one), select inserts the chosen one at the cursor and goes
// back to the editor; a blank one is not inserted.
TEST_F(SmsScreens, APresetTextIsInsertedIntoTheMessage) {
  static std::vector<std::u16string> inserted;
  inserted.clear();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32, void* d) -> s8 {
    if (e == MU_InsertText) inserted.emplace_back(static_cast<const char16_t*>(d));
    return 0;
  };
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
    gv_PresetMsgIndex = i;
    sms7_Preset(SMS_PRESET_DELETE);
  }
  gv_PresetMsgIndex = 0;
  ASSERT_TRUE(sms7_SavePreset("Call me"));
  gv_PresetMsgIndex = 2;
  ASSERT_TRUE(sms7_SavePreset("Meet at 5"));
  gv_PresetMsgIndex = 0;
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 6);  // Preset messages
  EXPECT_EQ(std::string(gv_SmsScreenText), ">Call me\n Empty\n Meet at 5\n Empty\n Empty\n Empty\n");
  Press(LK_K_UP);
  EXPECT_EQ(gv_PresetMsgIndex, 9) << "wraps to the last";
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Empty");
  ReportTimesOut();
  EXPECT_TRUE(inserted.empty());
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0], u"Meet at 5");
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsPresetMsgInsert, 0);
  gp_bnx_ClientProcessMessage = was;
}

// "Add emoticon": the groups, a group's lines with their descriptions, up
// wrapping to the last; select inserts the emoticon and goes back to the
// editor.
TEST_F(SmsScreens, AnEmoticonIsInsertedFromItsGroup) {
  static std::vector<std::u16string> inserted;
  inserted.clear();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32, void* d) -> s8 {
    if (e == MU_InsertText) inserted.emplace_back(static_cast<const char16_t*>(d));
    return 0;
  };
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 4);  // Add emoticon
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[3]), "My emoticons");
  Press(LK_K_DIGIT, 2);  // Action
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">;-) Winky face\n XD ", 0), 0u) << gv_SmsScreenText;
  Press(LK_K_UP);
  EXPECT_NE(std::string(gv_SmsScreenText).find(">:-{ Moustache\n"), std::string::npos) << gv_SmsScreenText;
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0], u"XD");
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  Press(LK_K_END);

  // "Emoticon templates": the emoticon starts a new message.
  Start(mcc_sms_main_menu);
  Press(LK_K_DIGIT, 4);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  Press(LK_K_DIGIT, 3);  // ETC
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">@>-- Rose\n", 0), 0u) << gv_SmsScreenText;
  Press(LK_K_LSOFT);
  ASSERT_EQ(inserted.size(), 2u);
  EXPECT_EQ(inserted[1], u"@>--");
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, 0) << "a new message";
  EXPECT_EQ(gv_Emoticon_send_option_flag, 0);
  gp_bnx_ClientProcessMessage = was;
}

// Reading with every SIM record used: "SIM full" before the message.
TEST_F(SmsOptions, AFullSimIsReportedBeforeTheMessage) {
  for (u8 p = 1; p <= gv_NbSimRecords; ++p) SimText(p, SPM_READ, "1001", "hi");
  gv_SmsListType = SMS_LIST_INBOX;
  Start(mcc_sms_menu_read_inbox);
  WaitTimesOut();
  Press(LK_K_INT);  // open
  EXPECT_EQ(Shown(), "SIM full");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
  a_spm_RecordImage[0].v_Status = SPM_FREE;
  Press(LK_K_RIGHT);
  EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey)) << "no pop-up with a record free";
}

// A class-0 message saved into phone memory: one read record from its
// sender, in the store file, holding its text.
TEST_F(SmsStoreOptions, AClassZeroMessageIsSavedIntoPhoneMemory) {
  auto Task = [](u16 c) {
    const t_mcc m = {MCC_TASK, SG_SMS, c, 0, 0, nullptr, 0};
    sms0_5task(&m);
  };
  t_spm_AppiReceiveMsgInd m{};
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  d.s_OriAdd.v_TonNpi = 0x81;
  std::strcpy(d.u_SCTS.s_AbsTime.a_Year, "26"), std::strcpy(d.u_SCTS.s_AbsTime.a_Month, "12");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Day, "16"), std::strcpy(d.u_SCTS.s_AbsTime.a_Hour, "09");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Minute, "30"), std::strcpy(d.u_SCTS.s_AbsTime.a_Second, "00");
  std::strcpy(d.a_UserData, "Flash");
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
  Task(TASK_SMS_SAVE_CLASS0_MSG_T0_ME);
  EXPECT_EQ(gv_SmsClass0MeSaved, 1);
  ASSERT_EQ(gv_NbInboxList, 1);
  const t_sms_MenuTable& e = sms_Table(SMS_LIST_INBOX)[0];
  EXPECT_EQ(e.v_Location, SMS_LOC_ME);
  EXPECT_STREQ(e.a_OaDa, "1002");
  ASSERT_LT(e.v_AbsPos, SMS_ME_RECORDS);
  EXPECT_EQ(ga_sms_PhoneRecordImage[e.v_AbsPos].v_Status & 0x7F, SPM_READ);
  SMS_PACKET p;
  ASSERT_TRUE(sms_ReadMeRecordPacket(e.v_AbsPos, &p));
  t_sms_Tpdu f;
  ASSERT_TRUE(sms_ParseTpdu(p.a_Tpdu, SMS_PACKET_TPDU, &f));
  EXPECT_FALSE(f.v_Submit);
  EXPECT_EQ(f.v_Udl, 5) << "five 7-bit characters";
  ga_sms_PhoneRecordImage[e.v_AbsPos] = {};
}

// ---------------------------------------------------------------- text style

extern const t_mcc mcc_sms_text_style_check_last_tpdu[], mcc_sms_text_style[];
// The style menu, each list with the current value marked; the chosen line
// is the setting and reaches the engine as its formatting at once; back
// from a list is the menu, back from the menu the editor.
TEST_F(SmsScreens, TextStyleListsSetTheEditorsStyle) {
  static std::vector<u32> formats;
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32 p, void*) -> s8 {
    if (e == MU_InsertFormatting) formats.push_back(p);
    return 0;
  };
  struct Case {
    u8 item, line;
    const char* marked;  // the line marked when the list opens
    u8* setting;
    u8 value;
    u32 font;
  };
  for (const Case& c : {Case{1, 3, "* Normal", &gv_BnxWriteStyleSize, 2, 0x04 | 3},
                        Case{1, 1, "* Normal", &gv_BnxWriteStyleSize, 0, 0x08 | 3},
                        Case{2, 3, "* Normal", &gv_BnxWriteStyleMode, 2, 0x80 | 3},
                        Case{2, 4, "* Normal", &gv_BnxWriteStyleMode, 3, 0x100 | 3},
                        Case{3, 2, "* Off", &gv_BnxWriteStyleBold, 1, 0x10 | 3},
                        Case{4, 2, "* Off", &gv_BnxWriteStyleItalic, 1, 0x20 | 3},
                        Case{5, 2, "* Left", &gv_BnxWriteStyleAlignment, 1, 1},
                        Case{5, 3, "* Left", &gv_BnxWriteStyleAlignment, 2, 2}}) {
    SCOPED_TRACE(std::to_string(c.item) + " " + std::to_string(c.line));
    InitBnxWriteVar();
    gv_BnxInputMode = gv_BnxInputModule = 0;
    formats.clear();
    Start(mcc_sms_text_style_check_last_tpdu);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    ASSERT_EQ(MaxItemMenu, 5);
    EXPECT_EQ(std::string(MenuString[0]), "Size");
    EXPECT_EQ(std::string(MenuString[4]), "Alignment");
    Press(LK_K_DIGIT, c.item);
    EXPECT_EQ(std::string(MenuString[c.item == 1 ? 1 : 0]), c.marked);
    Press(LK_K_DIGIT, c.line);
    EXPECT_EQ(*c.setting, c.value);
    EXPECT_EQ(formats, std::vector<u32>{c.font});
    EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
    lk2_11init_menu_edit_fsm();
  }
  // The editor's options reach the style menu by their "Text" item.
  InitBnxWriteVar();
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 2);  // Text
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  ASSERT_EQ(MaxItemMenu, 5);
  EXPECT_EQ(std::string(MenuString[0]), "Size");
  lk2_11init_menu_edit_fsm();
  // Set values are marked next time; back goes up a level at a time.
  InitBnxWriteVar();
  gv_BnxWriteStyleMode = 1;
  Start(mcc_sms_text_style_check_last_tpdu);
  Press(LK_K_DIGIT, 2);
  EXPECT_EQ(std::string(MenuString[1]), "* Underline");
  EXPECT_EQ(std::string(MenuString[3]), "  Reverse");
  Press(LK_K_RSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[0]), "Size");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_BnxWriteStyleMode, 1) << "nothing chosen, nothing changed";
  gp_bnx_ClientProcessMessage = was;
}

// Chinese text: mode and alignment only. A message filling its last part:
// "Not allowed", the editor again, the style untouched.
TEST_F(SmsScreens, TextStyleForChineseTextAndAtTheLastPart) {
  InitBnxWriteVar();
  gv_BnxInputMode = 7;
  Start(mcc_sms_text_style_check_last_tpdu);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  ASSERT_EQ(MaxItemMenu, 2);
  EXPECT_EQ(std::string(MenuString[0]), "Mode");
  EXPECT_EQ(std::string(MenuString[1]), "Alignment");
  Press(LK_K_DIGIT, 2);
  Press(LK_K_DIGIT, 3);
  EXPECT_EQ(gv_BnxWriteStyleAlignment, 2);
  lk2_11init_menu_edit_fsm();
  gv_BnxInputMode = 0;

  InitBnxWriteVar();
  gv_isLastTpdu = 1;
  Start(mcc_sms_text_style_check_last_tpdu);
  EXPECT_EQ(Shown(), "Not allowed");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_BnxWriteStyleSize, 1);
  InitBnxWriteVar();
}

// ---------------------------------------------------------------- delete all of a list

extern const t_mcc mcc_sms_delete_all_inbox_in_list_cnf[], mcc_sms_delete_all_outbox_in_list_cnf[];
// "Delete all" of the shown list: its SIM records one request each, its
// phone-memory messages but the protected ones, which are reported with the
// list shown again; the other list is not touched. Emptied: "Deleted", "No
// message". Back on "Delete all?" deletes nothing.
TEST_F(SmsStoreOptions, DeleteAllOfAListKeepsTheOtherListAndProtectedMessages) {
  for (bool outbox : {false, true}) {
    SCOPED_TRACE(outbox);
    sms3_67InitMenuTable(true);
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    for (u16 s : {3, 4, 5, 6}) {  // the slots emptied in the file
      const u16 slots[] = {s, SMS_NO_POS};
      u8 b[SMS_RECORD_SIZE];
      std::memset(b, 0xFF, sizeof b);
      ASSERT_TRUE(sms2_52WriteMeFlash(slots, b));
    }
    const u8 st = outbox ? SPM_SENT : SPM_READ, other = outbox ? SPM_READ : SPM_SENT;
    SimText(1, st, "1001", "on the SIM");
    MeStored(3, st | SMS_STATUS_LOCK, outbox ? 1 : 0);
    MeStored(4, st, outbox ? 1 : 0);
    MeStored(5, other, outbox ? 0 : 1);
    const u8 list = outbox ? SMS_LIST_OUTBOX : SMS_LIST_INBOX;
    ASSERT_EQ(outbox ? gv_NbOutboxList : gv_NbInboxList, 3);
    ASSERT_EQ(outbox ? gv_NbInboxList : gv_NbOutboxList, 1);
    gv_SmsListType = list;
    const t_mcc* cnf = outbox ? mcc_sms_delete_all_outbox_in_list_cnf : mcc_sms_delete_all_inbox_in_list_cnf;
    got.clear();
    Start(cnf);
    EXPECT_EQ(std::string(gv_SmsScreenText), "Delete all?");
    Press(LK_K_RSOFT);
    EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 0u);
    Start(cnf);
    got.clear();
    Press(LK_K_LSOFT);
    ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
    EXPECT_EQ(Last(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ)->bytes[sizeof(t_upv_AppiMsgHeader)], 1);
    FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
    EXPECT_EQ(Shown(), "Protected message not deleted");
    ReportTimesOut();
    EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    EXPECT_EQ(FileStatus(3), st | SMS_STATUS_LOCK);
    EXPECT_EQ(FileStatus(4), 0);
    EXPECT_EQ(FileStatus(5), other) << "the other list's";
    EXPECT_EQ(outbox ? gv_NbOutboxList : gv_NbInboxList, 1);
    EXPECT_EQ(outbox ? gv_NbInboxList : gv_NbOutboxList, 1);

    // Unprotected, the list empties.
    ga_sms_PhoneRecordImage[3].v_Status = st;
    MeStored(6, st, outbox ? 1 : 0);
    Start(cnf);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u) << "nothing on the SIM";
    EXPECT_EQ(FileStatus(6), 0);
    EXPECT_EQ(Shown(), "Deleted");
    ReportTimesOut();
    EXPECT_EQ(Shown(), "No message");
    ReportTimesOut();
    lk2_11init_menu_edit_fsm();
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
  }
}

// ---------------------------------------------------------------- preset messages from "Messages"

extern const t_mcc mcc_sms_preset_msg_list_for_edit[], mcc_sms_preset_msg_delete_sure[], mcc_sms_preset_msg_edit[],
    mcc_sms_preset_msg_keys[];
// The list of the ten texts; select opens a text's options: "Edit" (the
// text in the editor, OK saves it: "Saved"), "Send message" (a new message
// holding it), "Delete" ("Delete?", "Deleted"); a blank one sent or
// deleted says "Empty"; back from the list leaves it.
TEST_F(SmsScreens, PresetMessagesAreEditedSentAndDeleted) {
  static std::vector<std::u16string> inserted;
  inserted.clear();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32, void* d) -> s8 {
    if (e == MU_InsertText) inserted.emplace_back(static_cast<const char16_t*>(d));
    return 0;
  };
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
    gv_PresetMsgIndex = i;
    sms7_Preset(SMS_PRESET_DELETE);
  }
  gv_PresetMsgIndex = 0;
  ASSERT_TRUE(sms7_SavePreset("Call me"));
  auto Open = [](u8 vp_Index) {
    gv_PresetMsgIndex = vp_Index;
    Start(mcc_sms_preset_msg_list_for_edit);
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_EQ(std::string(MenuString[0]), "Edit");
    EXPECT_EQ(std::string(MenuString[2]), "Delete");
  };
  Start(mcc_sms_preset_msg_list_for_edit);
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">Call me\n Empty\n", 0), 0u) << gv_SmsScreenText;

  // Edit: the stored text offered, the typed one saved.
  Open(0);
  Press(LK_K_DIGIT, 1);
  ASSERT_TRUE(WaitsIn(mcc_sms_preset_msg_edit));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "Call me");
  Typed("Call me at 6");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">Call me at 6\n", 0), 0u) << gv_SmsScreenText;
  // Back from the editor keeps the text.
  Open(0);
  Press(LK_K_DIGIT, 1);
  Typed("gone");
  Press(LK_K_RSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  gv_PresetMsgIndex = 0;
  EXPECT_TRUE(sms7_PresetHoldsText());
  Start(mcc_sms_preset_msg_list_for_edit);
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">Call me at 6\n", 0), 0u) << gv_SmsScreenText;

  // Send message: a new message holding the text.
  Open(0);
  Press(LK_K_DIGIT, 2);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0], u"Call me at 6");
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  lk2_11init_menu_edit_fsm();

  // A blank one: "Empty" for send and delete, nothing inserted.
  for (u8 item : {2, 3}) {
    Open(1);
    Press(LK_K_DIGIT, item);
    EXPECT_EQ(Shown(), "Empty");
    ReportTimesOut();
  }
  EXPECT_EQ(inserted.size(), 1u);

  // Delete: back on "Delete?" keeps it, yes deletes it.
  Open(0);
  Press(LK_K_DIGIT, 3);
  ASSERT_TRUE(WaitsIn(mcc_sms_preset_msg_delete_sure));
  EXPECT_EQ(std::string(gv_SmsScreenText), "Delete?");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(sms7_PresetHoldsText());
  Open(0);
  Press(LK_K_DIGIT, 3);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  ReportTimesOut();
  gv_PresetMsgIndex = 0;
  EXPECT_FALSE(sms7_PresetHoldsText());
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">Empty\n", 0), 0u) << gv_SmsScreenText;
  Press(LK_K_RSOFT);
  EXPECT_FALSE(WaitsIn(mcc_sms_preset_msg_keys)) << "back leaves the list";
  gp_bnx_ClientProcessMessage = was;
}

// The fourth option, "Send multimedia msg.": a blank text "Empty", back to
// the list; a stored one is handed to the MMS editor, which begins a new
// message with it on the first page and comes from the SMS module.
TEST_F(SmsScreens, APresetMessageBeginsAMultimediaMessage) {
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
    gv_PresetMsgIndex = i;
    sms7_Preset(SMS_PRESET_DELETE);
  }
  gv_PresetMsgIndex = 3;
  ASSERT_TRUE(sms7_SavePreset("See you \xE2\x98\xBA"));
  struct Case {
    u8 index;
    const char* shown;  // the report, or none
  };
  for (const Case& c : {Case{1, "Empty"}, Case{3, nullptr}}) {
    SCOPED_TRACE(c.index);
    gv_PresetMsgIndex = c.index;
    gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
    Start(mcc_sms_preset_msg_list_for_edit);
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_EQ(MaxItemMenu, 4);
    EXPECT_EQ(std::string(MenuString[2]), "Delete");
    EXPECT_EQ(std::string(MenuString[3]), "Send multimedia msg.");
    Press(LK_K_DIGIT, 4);
    if (c.shown != nullptr) {
      EXPECT_EQ(Shown(), c.shown);
      ReportTimesOut();
      EXPECT_TRUE(WaitsIn(mcc_sms_preset_msg_keys)) << "the list again";
      EXPECT_EQ(gp_MmsEditPage, nullptr);
      continue;
    }
    ASSERT_NE(gp_MmsEditPage, nullptr) << "the MMS editor started";
    EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_SMS);
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "See you \xE2\x98\xBA");
    EXPECT_TRUE(gp_MmsEditPage->p_Page->s_Message.v_IsStored);
    mms3_2EditStop();
  }
  gv_MmsEditorMode = MMS_EDITOR_NONE;
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
  lk2_11init_menu_edit_fsm();
}

namespace {

// The engine events the module posts.
std::vector<u16> g_EngineEvents;
s8 RecordEvent(u16 e, u32, void*) {
  g_EngineEvents.push_back(e);
  return 0;
}
enum : u16 { EVT_INSERT_OBJECT = 29 };
struct Key {
  u8 key, digit;
};

}  // namespace

// "Add media" from the editor's options, road by road: the menus' items,
// the browsers' keys, the reports, what reached the engine, where the
// road ends.
TEST_F(SmsScreens, AddMediaRoadsByKeys) {
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordEvent;
  const Key D1{LK_K_DIGIT, 1}, D2{LK_K_DIGIT, 2}, D3{LK_K_DIGIT, 3}, OK{LK_K_LSOFT, 0}, BACK{LK_K_RSOFT, 0},
      LEFT{LK_K_LEFT, 0}, RIGHT{LK_K_RIGHT, 0}, DOWN{LK_K_DOWN, 0};
  struct Row {
    const char* name;
    std::vector<Key> keys;
    u8 quiet;
    const char* shown;   // the report at the end ("" none)
    const char* screen;  // the module's screen text holds it ("" not checked)
    size_t inserts;      // insert events the engine got
    const t_mcc* waits;  // where the road waits afterwards (the report gone)
    u8 preset_index;     // the preset object shown, or 255
    u8 quiet_after;
  };
  const Row k_Rows[] = {
      {"preset melody, the second", {D3, D3, D1, DOWN, OK}, 0, "", "", 1, mcc_sms_text_editor, 255, 0},
      {"preset melody list", {D3, D3, D1, DOWN}, 0, "", ">Sound 2\n", 0, nullptr, 255, 0},
      {"preset picture inserted", {D3, D1, D1, RIGHT, RIGHT, LEFT, OK}, 0, "", "", 1, mcc_sms_text_editor, 1, 0},
      {"preset animation inserted", {D3, D2, D1, LEFT, OK}, 0, "", "", 1, mcc_sms_text_editor, 24, 0},
      {"preset animation back to its menu", {D3, D2, D1, LEFT, BACK}, 0, "", "", 0, nullptr, 24, 0},
      {"my pictures: none", {D3, D1, D2}, 0, "Empty", "", 0, nullptr, 255, 0},
      {"my animations: none", {D3, D2, D2}, 0, "Empty", "", 0, nullptr, 255, 0},
      {"my melodies in quiet mode", {D3, D3, D2}, 1, "", "Deactivate silent mode first?", 0, nullptr, 255, 1},
      {"quiet mode kept", {D3, D3, D2, BACK}, 1, "Silent mode activated", "", 0, nullptr, 255, 1},
      {"quiet mode off, then the list", {D3, D3, D2, OK}, 1, "Empty", "", 0, nullptr, 255, 0},
  };
  for (const Row& r : k_Rows) {
    SCOPED_TRACE(r.name);
    g_EngineEvents.clear();
    gv_SmsPresetObjectIndex = 0;
    mmi_quiet_mode_onoff = r.quiet;
    gv_MboxScreenText[0] = 0;
    ReportStr = nullptr;
    Start(mcc_sms_send_options);
    for (const Key& k : r.keys) Press(k.key, k.digit);
    EXPECT_EQ(Shown(), r.shown);
    if (*r.screen != 0) {
      EXPECT_NE(std::string(gv_MboxScreenText).find(r.screen), std::string::npos) << gv_MboxScreenText;
    }
    size_t n = 0;
    for (u16 e : g_EngineEvents) n += e == EVT_INSERT_OBJECT ? 1 : 0;
    EXPECT_EQ(n, r.inserts);
    if (r.preset_index != 255) {
      EXPECT_EQ(gv_SmsPresetObjectIndex, r.preset_index);
    }
    EXPECT_EQ(mmi_quiet_mode_onoff, r.quiet_after);
    if (*r.shown != 0) ReportTimesOut();
    if (r.waits != nullptr) {
      EXPECT_TRUE(WaitsIn(r.waits));
    }
    lk5_3DeleteAllStoredMsg();
    lk_DestroyConfirmText();
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
  }
  // The menus are their blocks' texts.
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 3);
  ASSERT_EQ(MaxItemMenu, 3);
  EXPECT_EQ(std::string(MenuString[0]), "Add picture");
  EXPECT_EQ(std::string(MenuString[2]), "Add melody");
  Press(LK_K_DIGIT, 2);
  ASSERT_EQ(MaxItemMenu, 2);
  EXPECT_EQ(std::string(MenuString[0]), "Preset animation");
  EXPECT_EQ(std::string(MenuString[1]), "My animation");
  lk2_11init_menu_edit_fsm();
  mmi_quiet_mode_onoff = 0;
  gp_bnx_ClientProcessMessage = was;
}

namespace {

u16 Px(int x, int y) { return vScreenMem[y * 128 + x]; }
// The screen at (x, y) shows the table picture (a one-bit one black on
// white; a colour one's magenta key passed over).
::testing::AssertionResult Shows(const IconTable_t& p, int x, int y) {
  for (int r = 0; r < p.height; ++r)
    for (int c = 0; c < p.width; ++c) {
      u16 want;
      if (p.version == 1) {
        want = (p.bitmap[(r / 8) * p.width + c] >> (r % 8) & 1) ? 0x0000 : 0xFFFF;
      } else {
        const u8* q = p.bitmap + 2 * (r * p.width + c);
        want = static_cast<u16>(q[0] | q[1] << 8);
        if (want == 0xF81F) continue;
      }
      if (Px(x + c, y + r) != want)
        return ::testing::AssertionFailure() << "pixel " << c << "," << r << " is " << Px(x + c, y + r);
    }
  return ::testing::AssertionSuccess();
}

}  // namespace

// The preset viewers on the LCD by keys: the picture or the animation's
// frames the device layer draws under the viewer's title, stepped by
// left and right; back stops the frames; the extracted melody's view the
// melody icon.
TEST_F(SmsScreens, PresetObjectsAreDrawnInTheirViewersAndTheMelodyIcon) {
  hostlcd_Reset();
  ASSERT_TRUE(hostlcd_AttachBus());
  lcd_SetWorkingScreen(0);
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordEvent;
  const u32 timer = lk_TimerId(TIMER_BRENIX_ANIM);
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 3);
  Press(LK_K_DIGIT, 1);
  Press(LK_K_DIGIT, 1);  // preset pictures
  EXPECT_TRUE(Shows(EmsPictureTable[0], 56, 50));
  EXPECT_NE(Px(30, 5), 0x1234) << "the viewer's title";
  Press(LK_K_LEFT);
  EXPECT_TRUE(Shows(EmsPictureTable[31], 56, 50)) << "wrapped to the last";
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u);
  Press(LK_K_RSOFT);
  lk2_11init_menu_edit_fsm();

  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 3);
  Press(LK_K_DIGIT, 2);
  Press(LK_K_DIGIT, 1);  // preset animations
  const IconTable_t& f0 = EmsAnimationTable[0];
  EXPECT_TRUE(Shows(f0, f0.x, f0.y));
  EXPECT_NE(RtkTimerExtractValue(timer), 0u) << "its frames run";
  Press(LK_K_RIGHT);
  const IconTable_t& g0 = EmsAnimationTable[4];
  EXPECT_TRUE(Shows(g0, g0.x, g0.y)) << "animation 2, its first frame";
  Press(LK_K_RSOFT);
  EXPECT_EQ(RtkTimerExtractValue(timer), 0u) << "back stops the frames";
  lk2_11init_menu_edit_fsm();

  // An extracted melody: the icon centred in the 90 rows below the title.
  static const u8 k_Kind[] = {SMS_MEDIA_MELODY};
  engine.media.v_Count = 1;
  engine.media.a_Object[0] = {k_Kind, 1};
  static const u8 k_Tune[] = "BEGIN:IMELODY\r\nMELODY:c2\r\nEND:IMELODY\r\n";
  ASSERT_TRUE(TestExtractMelody(2, k_Tune, sizeof k_Tune - 1));
  std::fill(vScreenMem, vScreenMem + 128 * 128, 0x1234);
  Start(mcc_sms_extract_media);
  ASSERT_TRUE(WaitsIn(mcc_sms_extracted_melody_keys));
  const IconTable_t& m = SmsIconTable[ICON_SMS_MELODY];
  EXPECT_TRUE(Shows(m, (128 - m.width) / 2, 20 + (90 - m.height) / 2));
  Press(LK_K_UP);  // the level: the view stays
  EXPECT_TRUE(Shows(m, (128 - m.width) / 2, 20 + (90 - m.height) / 2));
  lk2_11init_menu_edit_fsm();
  engine.media.v_Count = 0;
  gp_bnx_ClientProcessMessage = was;
}

// "Save media" by keys on a mounted store: the first extracted object
// shown, the typed names checked (a table), a picture and then a melody
// saved into the box, the melody's volume; that melody then offered by
// "Add media" and handed to the engine; a message without objects.
TEST_F(SmsStoreOptions, SaveMediaByKeysThenTheSavedMelodyIsInserted) {
  TFFS_101TFFSMakeBaseTFFSDir();
  mbox0_0init();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordEvent;
  static const u8 k_Kinds[] = {SMS_MEDIA_PICTURE, SMS_MEDIA_MELODY};
  engine.media.v_Count = 2;
  for (u8 i = 0; i < 2; ++i) engine.media.a_Object[i] = {&k_Kinds[i], 1};
  static u8 pic[32] = {0x80, 0x01};
  ASSERT_TRUE(TestExtractPicture(16, 16, pic, sizeof pic));
  static const u8 k_Tune[] = "BEGIN:IMELODY\r\nBEAT:120\r\nMELODY:c2d2e2\r\nEND:IMELODY\r\n";
  ASSERT_TRUE(TestExtractMelody(2, k_Tune, sizeof k_Tune - 1));
  SimInbox(1, "1001");
  OpenOptions(SMS_LIST_INBOX);
  EXPECT_EQ(Item(7), "Save media");
  Press(LK_K_DIGIT, 8);
  ASSERT_TRUE(WaitsIn(mcc_sms_disp_image));
  EXPECT_STREQ(gs_MboxView.a_Title, "Select content");
  EXPECT_STREQ(gs_MboxView.a_Counter, "1/2");
  auto Typed = [](const std::string& vp_Text) {
    std::vector<u8> b(sizeof(t_MsgHeader) + 22 + vp_Text.size() + 1, 0);
    u8* p = b.data() + sizeof(t_MsgHeader);
    p[4] = static_cast<u8>(vp_Text.size()), p[6] = 1, p[8] = static_cast<u8>(vp_Text.size()), p[11] = 2, p[12] = 20;
    std::memcpy(p + 22, vp_Text.data(), vp_Text.size());
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(b.size())));
    std::memcpy(static_cast<void*>(m), b.data(), b.size());
    m->v_Length = static_cast<u16>(b.size());
    m->v_OperationType = APPI_EDP_INIT_EDITOR_CNF;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  };
  struct Name {
    const char *typed, *shown;
    u8 images;  // the box's pictures afterwards
    const t_mcc* then;
  };
  for (const Name& n : {Name{"   ", "Enter name", 0, mcc_sms_enter_new_name},
                        Name{"a/b", "Not allowed", 0, mcc_sms_enter_new_name},
                        Name{"sun", "Saved", 1, mcc_sms_disp_image},
                        Name{"sun", "Already Exist", 1, mcc_sms_enter_new_name}}) {
    SCOPED_TRACE(n.typed);
    if (WaitsIn(mcc_sms_disp_image)) Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_sms_enter_new_name));
    Typed(n.typed);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Shown(), n.shown);
    ReportTimesOut();
    EXPECT_EQ(gv_NbImage, n.images);
    EXPECT_TRUE(WaitsIn(n.then));
  }
  EXPECT_STREQ(UserImageList[gv_DspImageList[0]].name, "sun");
  Typed("x");
  Press(LK_K_RSOFT);  // the name editor left: the object again
  ASSERT_TRUE(WaitsIn(mcc_sms_disp_image));

  // The melody: its place, its level up, saved as an iMelody.
  Press(LK_K_RIGHT);
  ASSERT_TRUE(WaitsIn(mcc_sms_extracted_melody_keys));
  EXPECT_STREQ(gv_MboxScreenText, "Melody\n2/2");
  gv_ExtractedMelodyLevel = 2;
  Press(LK_K_UP);
  EXPECT_EQ(gv_ExtractedMelodyLevel, 3);
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_sms_enter_new_name));
  Typed("tune");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_EQ(gv_NbMelody, 1);
  EXPECT_TRUE(WaitsIn(mcc_sms_extracted_melody_keys));
  Press(LK_K_RSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(Item(7), "Save media") << "back to the options";

  // Written next: "Add media", "Add melody", "My melody" lists it, select
  // hands it to the engine and the editor comes back.
  lk5_3DeleteAllStoredMsg();
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  g_EngineEvents.clear();
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 3);
  Press(LK_K_DIGIT, 3);
  Press(LK_K_DIGIT, 2);
  EXPECT_STREQ(gv_MboxScreenText, ">tune\n");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(std::count(g_EngineEvents.begin(), g_EngineEvents.end(), EVT_INSERT_OBJECT), 1);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));

  // Nothing extracted; a callback URL holds nothing either.
  lk2_11init_menu_edit_fsm();
  engine.media.v_Count = 0;
  Start(mcc_sms_extract_media);
  EXPECT_EQ(Shown(), "No media");
  gp_bnx_ClientProcessMessage = was;
}

// "Send" of the box's picture and melody by the media box's scripts: the
// item built, the new message opened and the item handed to the engine
// at its start; an item whose slot file is gone is reported.
TEST_F(SmsStoreOptions, TheBoxsPictureAndMelodySentGoIntoTheNewMessage) {
  TFFS_101TFFSMakeBaseTFFSDir();
  mbox0_0init();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordEvent;
  static u8 pic[32] = {0x81, 0x42};
  ASSERT_TRUE(TestExtractPicture(16, 16, pic, sizeof pic));
  u8 slot = MBOX_SLOT_EMPTY;
  ASSERT_TRUE(Mbox_SaveImage("sun", &slot));
  static const u8 k_Tune[] = "BEGIN:IMELODY\r\nMELODY:g2\r\nEND:IMELODY\r\n";
  ASSERT_TRUE(TestExtractMelody(2, k_Tune, sizeof k_Tune - 1));
  u8 mslot = MBOX_SLOT_EMPTY;
  ASSERT_TRUE(Mbox_SaveMelody("tune", true, &mslot));
  struct Case {
    const char* what;
    const t_mcc* send;
  };
  for (const Case& c : {Case{"picture", mcc_mbox_image_send}, Case{"melody", mcc_mbox_melody_send}}) {
    SCOPED_TRACE(c.what);
    g_EngineEvents.clear();
    gv_ImageListIndex = 0, gv_MboxMelIndex = 0;
    Start(c.send);
    EXPECT_EQ(Shown(), "");
    EXPECT_EQ(std::count(g_EngineEvents.begin(), g_EngineEvents.end(), EVT_INSERT_OBJECT), 1);
    EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
    lk2_11init_menu_edit_fsm();
  }
  // The picture's slot file gone: nothing inserted, the report.
  ASSERT_EQ(gfl05_04Remove(mbox_ImageSlotFile(slot)), 0);
  g_EngineEvents.clear();
  Start(mcc_mbox_image_send);
  EXPECT_EQ(Shown(), "Can't insert object");
  EXPECT_TRUE(g_EngineEvents.empty());
  gp_bnx_ClientProcessMessage = was;
}

// The ways back around the editor, by the editor's state and the call:
// the editor again, the menu before, or the module left.
TEST_F(SmsScreens, TheEditorsWaysBackFollowItsStateAndTheCall) {
  struct Case {
    const char* name;
    const t_mcc* script;
    u8 using_flag, incall_editor;
    bool in_call, editor;
  };
  const Case cases[] = {
      {"in use", mcc_sms_check_editor_return, 1, 0, false, true},
      {"not in use", mcc_sms_check_editor_return, 0, 0, false, false},
      {"opened in a call still going", mcc_sms_check_editor_return, 1, 1, true, true},
      {"opened in a call since ended", mcc_sms_check_editor_return, 1, 1, false, false},
      {"nocall: the call ended", mcc_sms_check_editor_return_nocall, 1, 1, false, true},
      {"nocall: not in use", mcc_sms_check_editor_return_nocall, 0, 0, false, false},
      {"back to the opener", mcc_sms_bnx_exit_return, 1, 1, false, false},
      {"END in the phonebook, editor unused", mcc_sms_check_end_key, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    gv_sms_using_flag = c.using_flag;
    gv_sms_incall_editor_flag = c.incall_editor;
    gv_SmsPb[0] = gv_SmsPbInsert[0] = 1;
    if (c.in_call) {
      gs_look.v_flag |= FL_INCALL;
    } else {
      gs_look.v_flag &= ~FL_INCALL;
    }
    Start(c.script);
    EXPECT_EQ(WaitsIn(mcc_sms_text_editor), c.editor) << c.name;
    if (!c.editor) {
      EXPECT_EQ(gv_sms_using_flag, 0) << c.name;
    }
    if (c.script == mcc_sms_check_end_key) {
      EXPECT_EQ(gv_SmsPb[0] + gv_SmsPbInsert[0], 0) << c.name;
    }
    if (c.script == mcc_sms_bnx_exit_return) {
      EXPECT_EQ(gv_sms_incall_editor_flag, 0) << c.name;
    }
    Press(LK_K_END);
    lk5_3DeleteAllStoredMsg();
  }
  gs_look.v_flag &= ~FL_INCALL;
}

// The editor opened again: an outbox message ("Send": not with parts
// missing) and a message written in a call, each with its way back.
TEST_F(SmsScreens, AnOutboxMessageOrOneWrittenInACallOpensTheEditor) {
  SimInbox(1, "1003", 1, 2);  // its second part never came
  gv_SmsListType = SMS_LIST_INBOX;
  gs_SmsDynMenu.v_SelectedIndex = 0;
  Start(mcc_sms_check_edit);
  EXPECT_EQ(Shown(), "Incomplete message");
  ReportTimesOut();
  SimInbox(2, "1003", 2, 2);
  Start(mcc_sms_check_edit);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_sms_edit_mode, 3) << "back to the outbox's options";
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_FORWARD) << "sent again, marked sent where it is stored";
  Press(LK_K_END);
  gv_sms_edit_mode = 0;
  Start(mcc_sms_menu_options_outbox);
  Press(LK_K_DIGIT, 3);  // Send
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor)) << "the outbox options' Send";
  EXPECT_EQ(gv_sms_edit_mode, 3);
  Press(LK_K_END);

  gs_look.v_flag |= FL_INCALL;
  Start(mcc_sms_incall_create_edit_screen);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, SMS_CASE_CL_INCALL);
  EXPECT_EQ(gv_sms_incall_editor_flag, 1) << "opened in a call";
  EXPECT_EQ(gv_sms_edit_mode, 0);
  Press(LK_K_END);
  gs_look.v_flag &= ~FL_INCALL;
  gv_SmsServiceReadInitEnd = false;
  Start(mcc_sms_incall_create_edit_screen);
  EXPECT_EQ(Shown(), "Short messages initializing");
  EXPECT_FALSE(WaitsIn(mcc_sms_text_editor));
}

// Reports that leave or go back, the list by its type, the transfer's
// choice, the preset list and the list's names without a report.
TEST_F(SmsScreens, ReportsListsAndChoicesOfTheReturnScripts) {
  gv_sms_using_flag = 1;
  Start(mcc_sms_disp_no_sms_exit);
  EXPECT_EQ(Shown(), "No message");
  EXPECT_EQ(gv_sms_using_flag, 1) << "the report first";
  ReportTimesOut();
  EXPECT_EQ(gv_sms_using_flag, 0) << "then the module's exit";
  Start(mcc_sms_err_return);
  EXPECT_EQ(Shown(), "Error");
  ReportTimesOut();

  SimInbox(1, "1001");
  for (u8 list : {SMS_LIST_INBOX, SMS_LIST_OUTBOX}) {
    gv_SmsListType = list;
    Start(mcc_sms_menu_inbox_outbox_return_select);
    EXPECT_EQ(gv_SmsListType, list);
    EXPECT_EQ(Shown(), list == SMS_LIST_INBOX ? "" : "No message") << int{list};
    if (list == SMS_LIST_INBOX) {
      EXPECT_TRUE(WaitsIn(mcc_sms_report_please_wait));
    }
    Press(LK_K_END);
    lk5_3DeleteAllStoredMsg();
  }

  gv_SmsPhoneInitDone = false;
  gv_SmsMenuIndexForSearchName = 5;
  Start(mcc_sms_check_phonebook_init_without_error_text);
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(gv_SmsMenuIndexForSearchName, 5) << "no name search started";
  gv_SmsPhoneInitDone = true;
  gv_SmsListType = SMS_LIST_INBOX;
  ASSERT_EQ(gv_NbInboxList, 1);
  Start(mcc_sms_check_phonebook_init_without_error_text);
  EXPECT_EQ(Shown(), "");
  EXPECT_LE(gv_SmsMenuIndexForSearchName, 1) << "the names searched from the first entry";

  gv_PresetMsgIndex = 0;
  Start(mcc_sms_create_preset_menu);
  EXPECT_NE(std::string(gv_SmsScreenText).find(">"), std::string::npos) << gv_SmsScreenText;
}

// "Delete all" with no folder checked: only the protected line says "No
// folder selected", nothing "Nothing Selected"; the list again.
TEST_F(SmsScreens, DeleteAllWithOnlyTheProtectedLineSaysNoFolderSelected) {
  SimInbox(1, "1001");
  Start(mcc_sms_menu_delete_all);
  ASSERT_TRUE(WaitsIn(mcc_sms_set_del_all_menu));
  for (int k = 0; k < SMS_DEL_WITH_LOCKED; ++k) Press(LK_K_DOWN);
  Press(LK_K_INT);  // "With protected messages"
  ASSERT_EQ(gv_SmsFlagDelAll, 1u << SMS_DEL_WITH_LOCKED);
  Press(LK_K_SEND);
  EXPECT_EQ(Shown(), "No folder selected");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_set_del_all_menu));
  Press(LK_K_INT);
  ASSERT_EQ(gv_SmsFlagDelAll, 0u);
  Press(LK_K_SEND);
  EXPECT_EQ(Shown(), "Nothing Selected");
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_set_del_all_menu));
  EXPECT_STREQ(lk_get_text(4400), "No folder selected");
}

// The envelope by script, and the emoticon groups' titles by their road.
TEST_F(SmsScreens, TheEnvelopeScriptsAndTheEmoticonTitles) {
  const std::pair<const t_mcc*, u8> icons[] = {{mcc_sms_icon_on, LK_IND_STATE_ON},
                                               {mcc_sms_icon_flash, LK_IND_STATE_FLASH},
                                               {mcc_sms_icon_off, LK_IND_STATE_OFF},
                                               {mcc_sms_icon_on, LK_IND_STATE_ON}};
  for (const auto& [script, state] : icons) {
    Start(script);
    EXPECT_EQ(lk_GetIndicatorState(LK_IND_SMS), state);
  }
  Start(mcc_sms_icon_off);
  const std::pair<const t_mcc*, std::pair<int, const char*>> titles[] = {
      {mcc_sms_create_send_emoticon, {3, "Emoticon templates"}},
      {mcc_sms_send_options, {4, "Add emoticon"}}};
  for (const auto& [script, title] : titles) {
    Start(script);
    if (script == mcc_sms_send_options) Press(LK_K_DIGIT, 4);  // Add emoticon
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_STREQ(TitleText[lk_MenuSet()][title.first], title.second);
    EXPECT_EQ(std::string(MenuString[3]), "My emoticons");
    Press(LK_K_END);
  }
}

// A send refused for one recipient of two: "Not sent to all recipients",
// the other still gets it, then "Message sent".
TEST_F(SmsScreens, ARecipientRefusedOfSeveralIsReportedAndTheOthersSentTo) {
  for (const char* n : {"1001", "1002"}) AddRecipient(n);
  got.clear();
  Press(LK_K_RSOFT);
  ASSERT_EQ(Sends().size(), 1u);
  Start(mcc_sms_multi_resend_warnning);
  EXPECT_EQ(Shown(), "Not sent to\nall recipients");
  ReportTimesOut();
  ASSERT_EQ(Sends().size(), 2u);
  EXPECT_EQ(Dest(Sends()[1]), "1001");
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
}

// A downloaded image's and a downloaded sound's Send: a small file opens
// the multimedia editor's start with the box as its return (a sound with
// the downloaded sounds' folder chosen), a large one is refused.
TEST_F(SmsStoreOptions, ADownloadedImageOrSoundGoesToTheMultimediaEditor) {
  TFFS_101TFFSMakeBaseTFFSDir();
  mbox0_0init();
  static u8 s_Small[40] = {'G', 'I', 'F'}, s_Large[51 * 1024];
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_MMSIMAGE, "a.gif", s_Small, sizeof s_Small), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_MMSIMAGE, "b.gif", s_Large, sizeof s_Large), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_MMSSOUND, "a.mid", s_Small, sizeof s_Small), 0);
  ASSERT_EQ(TFFS_01CreateFile(DIR_MMS_MMSSOUND, "b.mid", s_Large, 50176), 0);
  struct Case {
    const char* what;
    const t_mcc* send;
    u16 position;   // in the folder
    bool accepted;  // else "Cannot add more"
    u8 back;        // the editor's return
  };
  const Case k_Cases[] = {
      {"small image", mcc_mbox_image_send, 0, true, MMS_WRITE_MMS_RETURN_MBOX_IMAGES},
      {"large image", mcc_mbox_image_send, 1, false, 0},
      {"small sound", mcc_mbox_melody_send, 0, true, MMS_WRITE_MMS_RETURN_MBOX_MMSSOUND},
      {"large sound", mcc_mbox_melody_send, 1, false, 0},
  };
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.what);
    const bool vl_Sound = c.send == mcc_mbox_melody_send;
    lk2_11init_menu_edit_fsm();
    const t_mcc k_Init = smsscr::Task(vl_Sound ? TASK_MBOX_INIT_MMS_SOUND : TASK_MBOX_INIT_MMS_IMAGE);
    sms0_5task(&k_Init);
    ASSERT_EQ(vl_Sound ? gv_NbMMSMelody : gv_NbMMSImage, 2);
    // The file at its place in the folder's order.
    char al_Name[48] = {};
    const u8 vl_Folder = vl_Sound ? DIR_MMS_MMSSOUND : DIR_MMS_MMSIMAGE;
    u16 vl_At = 0;
    for (u16 i = 0; i < 2; ++i)
      if (mmscommon0_35TFSGetAsciiFileName(vl_Folder, i, al_Name) == TFS_SUCCESS && al_Name[0] == "ab"[c.position])
        vl_At = i;
    gv_ImageListIndex = static_cast<s16>(gv_NbImage + vl_At);
    gv_MboxMelIndex = static_cast<u16>(gv_NbMelody + vl_At);
    if (vl_Sound) Start(mcc_mbox_melody_options_before);
    gv_MmsWriteMMSReturn = 0, gv_ApplicationIdSound = 0;
    ReportStr = nullptr;
    Start(c.send);
    if (c.accepted) {
      EXPECT_EQ(gv_MmsWriteMMSReturn, c.back);
      EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_CREATE);
      if (vl_Sound) {
        EXPECT_EQ(gv_ApplicationIdSound, MMS_FOLDER_SOUND);
      }
      EXPECT_EQ(Shown().find("Cannot"), std::string::npos) << Shown();
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_check_editor_viewer)) << "the editor's start waits for it";
    } else {
      EXPECT_EQ(Shown(), "Cannot\nadd more\nMax: 50KB");
      EXPECT_EQ(gv_MmsWriteMMSReturn, 0);
    }
  }
  lk2_11init_menu_edit_fsm();
}

// The box opened from the browser (the multimedia module's condition 90):
// its options have no "Send".
TEST_F(SmsScreens, MediaBoxOptionsFromTheBrowserOfferNoSend) {
  struct Case {
    const t_mcc* options;
    u8 browser, items;
    const char* first;
  };
  for (const Case& c : {Case{mcc_mbox_image_options, 0, 5, "Send"}, Case{mcc_mbox_image_options, 1, 4, "Set as wallpaper"},
                        Case{mcc_mbox_melody_options, 0, 5, "Send"},
                        Case{mcc_mbox_melody_options, 1, 4, "Set as ring tone"}}) {
    SCOPED_TRACE(c.first);
    gv_BrowserActivated = c.browser;
    Start(c.options);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_EQ(MaxItemMenu, c.items);
    EXPECT_EQ(std::string(MenuString[0]), c.first);
    EXPECT_EQ(std::string(MenuString[c.items - 1]), "Properties");
    lk2_11init_menu_edit_fsm();
  }
  gv_BrowserActivated = 0;
}

// The list's options key (the left soft key): the options of the selected
// message by list and kind, without opening it; back is the list again.
TEST_F(SmsOptions, TheListsOptionsFollowTheListAndTheMessagesKind) {
  struct Case {
    const char* name;
    u8 list;
    std::vector<std::string> items;
  };
  const std::vector<Case> cases = {
      {"text", SMS_LIST_INBOX, {"View", "Reply", "Forward", "Delete", "Delete all", "Call back"}},
      {"sent", SMS_LIST_OUTBOX, {"View", "Delete", "Delete all", "Send"}},
      {"report", SMS_LIST_INBOX, {"View", "Delete", "Delete all"}},
      {"incompatible", SMS_LIST_INBOX, {"View", "Delete", "Delete all"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sms3_67InitMenuTable(true);
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    const std::string what = c.name;
    if (what == "text") SimText(1, SPM_TO_BE_READ, "1001", "hi");
    if (what == "sent") SimText(1, SPM_SENT, "1002", "hi");
    if (what == "report") {
      t_spm_RecordImage& r = a_spm_RecordImage[0];
      std::memset(&r, 0, sizeof r);
      r.v_Status = SPM_SR_READ;
      std::strcpy(r.u_SmsTPDU.s_StatusReport.s_RecipAdd.a_PhoneNumber, "1002");
      sms3_01SmsInsertMsgIntoMenuTable(&r, 1, 0);
    }
    if (what == "incompatible") MeInbox(3, SPM_READ, 0x80);
    gv_SmsListType = c.list;
    Start(c.list == SMS_LIST_OUTBOX ? mcc_sms_menu_read_outbox : mcc_sms_menu_read_inbox);
    WaitTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    got.clear();
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 0u) << "not opened, not marked read";
    EXPECT_EQ(gv_sms_option_from_list, 1);
    ASSERT_EQ(MaxItemMenu, c.items.size());
    for (size_t i = 0; i < c.items.size(); ++i) EXPECT_EQ(Item(static_cast<u8>(i)), c.items[i]) << i;
    Press(LK_K_RSOFT);
    EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1)) << "back to the list";
    EXPECT_EQ(gv_sms_option_from_list, 0);
    Press(LK_K_END);
  }
}

// Each item of a received text's list options: view opens it as from the
// list, reply and forward open the editor, delete asks and comes back to
// the list, delete all asks for the shown list, call back without a
// number says so and comes back to the list; an outbox message's "Send"
// opens its text in the editor. The options' menu level is gone again
// where the road goes on as from the list.
TEST_F(SmsOptions, TheListsOptionsGoOnFromTheList) {
  struct Case {
    u8 list, digit;
    const char* name;
  };
  for (const Case& c : {Case{SMS_LIST_INBOX, 1, "view"}, Case{SMS_LIST_INBOX, 2, "reply"},
                        Case{SMS_LIST_INBOX, 3, "forward"}, Case{SMS_LIST_INBOX, 4, "delete back"},
                        Case{SMS_LIST_INBOX, 4, "delete"}, Case{SMS_LIST_INBOX, 5, "delete all"},
                        Case{SMS_LIST_INBOX, 6, "call back"}, Case{SMS_LIST_OUTBOX, 4, "send"},
                        Case{SMS_LIST_OUTBOX, 3, "delete all sent"}}) {
    SCOPED_TRACE(c.name);
    const std::string what = c.name;
    sms3_67InitMenuTable(true);
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    if (c.list == SMS_LIST_OUTBOX) {
      SimText(1, SPM_SENT, "1002", "hi");
    } else {
      SimText(1, SPM_TO_BE_READ, what == "call back" ? "" : "1001", "hi");
      SimText(2, SPM_READ, "1003", "ho");
    }
    gv_SmsListType = c.list;
    Start(c.list == SMS_LIST_OUTBOX ? mcc_sms_menu_read_outbox : mcc_sms_menu_read_inbox);
    WaitTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    const u16 count = *sms_Count(c.list), selected = gs_SmsDynMenu.v_SelectedIndex;
    const u8 stack = gs_look.s_me.s_MenuStack.v_Index;
    gv_SmsCaseinWrite = 0;
    got.clear();
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    Press(LK_K_DIGIT, c.digit);
    if (what == "view") {
      ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 1u) << "opened and marked read";
      FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
      EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
      EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack);
      Press(LK_K_RSOFT);
      EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    } else if (what == "reply" || what == "forward" || what == "send") {
      EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
      // Sending from the outbox sends the stored message again (its parts
      // still to be sent are marked sent, no copy made).
      EXPECT_EQ(gv_SmsCaseinWrite, what == "reply" ? u16{SMS_CASE_REPLY} : u16{SMS_CASE_FORWARD});
      EXPECT_EQ(gs_SmsDynMenu.v_SelectedIndex, selected) << "the message the options were for";
      if (what == "reply") {
        Start(mcc_sms_phone_number_editor);
        const auto s = Sends();
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(Dest(s[0]), "1001");
        FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
        EXPECT_EQ(Shown(), "Message sent");
        ReportTimesOut();
      }
    } else if (what == "delete back" || what == "delete") {
      ASSERT_TRUE(WaitsIn(mcc_sms_delete_sure));
      EXPECT_EQ(std::string(gv_SmsScreenText), "Delete?");
      if (what == "delete back") {
        Press(LK_K_RSOFT);
        EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1)) << "the list, not a reading screen";
        EXPECT_EQ(*sms_Count(c.list), count);
      } else {
        Press(LK_K_LSOFT);
        ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), 1u);
        FromSpm(APPI_SMS_DELETE_MSG_CNF, t_spm_AppiSendMsgCnf{});
        EXPECT_EQ(Shown(), "Deleted");
        ReportTimesOut();
        EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
        EXPECT_EQ(*sms_Count(c.list), count - 1);
        EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack);
      }
    } else if (what == "delete all" || what == "delete all sent") {
      EXPECT_TRUE(WaitsIn(c.list == SMS_LIST_OUTBOX ? mcc_sms_delete_all_outbox_in_list_cnf
                                                     : mcc_sms_delete_all_inbox_in_list_cnf));
      EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack);
      Press(LK_K_RSOFT);
      EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
      EXPECT_EQ(*sms_Count(c.list), count) << "back deletes nothing";
    } else if (what == "call back") {
      EXPECT_EQ(Shown(), "Phone number empty");
      ReportTimesOut();
      EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf1));
    }
    EXPECT_EQ(Count(PROCESS_SPM, APPI_SMS_DELETE_MSG_REQ), what == "delete" ? 1u : 0u);
    // In the editor a key waits for the editor process, which this rig
    // lacks: the next case starts afresh.
    Press(LK_K_END);
    lk2_11init_menu_edit_fsm();
    lk5_3DeleteAllStoredMsg();
  }
}

// "Messages" leads to the preset messages (before the media box, the
// last); back from their list is the Messages menu again.
TEST_F(SmsOptions, ThePresetMessagesAreAnItemOfMessages) {
  Start(mcc_sms_pre_menu);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  ASSERT_EQ(MaxItemMenu, 9);
  EXPECT_EQ(Item(0), "Short messages");
  EXPECT_EQ(Item(7), "Preset messages");
  EXPECT_EQ(Item(8), "Media box");
  Press(LK_K_DIGIT, 8);
  ASSERT_TRUE(WaitsIn(mcc_sms_preset_msg_keys));
  EXPECT_EQ(std::string(gv_SmsScreenText).rfind(">", 0), 0u) << gv_SmsScreenText;
  EXPECT_EQ(gv_SmsPresetMsgInsert, 0) << "for editing, not for the editor";
  Press(LK_K_RSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(MaxItemMenu, 9) << "the Messages menu again";
  Press(LK_K_END);
}

// The emoticon lists' soft keys by where they were opened ("Select" to
// insert, "Send" from "Emoticon templates", "Options" for the user's own
// there); a user emoticon sent as a new message, edited in the text editor
// ("Saved"; a blank text "Empty") and deleted ("Deleted"; a blank one
// "Empty"); back from the user's own is the templates' groups; a message
// an emoticon started goes back to the groups once sent.
TEST_F(SmsScreens, TheUsersOwnEmoticonsAreSentEditedAndDeleted) {
  static std::vector<std::u16string> inserted;
  inserted.clear();
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = [](u16 e, u32, void* d) -> s8 {
    if (e == MU_InsertText) inserted.emplace_back(static_cast<const char16_t*>(d));
    return 0;
  };
  u8* b = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_MY_EMOTICON + 1);
  ASSERT_NE(b, nullptr);
  const std::vector<u8> old(b, b + SMS_MY_EMOTICON_LEN);
  // "Add emoticon" selects; "Emoticon templates" sends.
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 4);
  Press(LK_K_DIGIT, 1);
  EXPECT_EQ(gs_Softkey.v_left, SK_SMS_SELECT);
  Press(LK_K_DOWN);
  EXPECT_EQ(gs_Softkey.v_left, SK_SMS_SELECT) << "the same after a move";
  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_main_menu);
  Press(LK_K_DIGIT, 4);
  Press(LK_K_DIGIT, 1);
  EXPECT_EQ(gs_Softkey.v_left, SK_SMS_SEND);
  EXPECT_EQ(gs_Softkey.v_right, SK_SMS_BACK);
  const u8 groups = gs_look.s_me.s_MenuStack.v_Index;
  Press(LK_K_RSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[3]), "My emoticons");
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, groups - 1) << "the group's level gone";

  // The user's own: the second line; each item leaves the menu stack as
  // the list had it.
  const u8 stack = gs_look.s_me.s_MenuStack.v_Index;
  auto OpenMine = [&](u8 vp_Item) {
    Press(LK_K_DIGIT, 4);  // My emoticons
    ASSERT_TRUE(WaitsIn(mcc_sms_emoticon_keys_send));
    EXPECT_EQ(gs_Softkey.v_left, SK_SMS_OPTIONS);
    Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
    EXPECT_EQ(std::string(MenuString[0]), "Send");
    EXPECT_EQ(std::string(MenuString[1]), "Edit");
    EXPECT_EQ(std::string(MenuString[2]), "Delete");
    Press(LK_K_DIGIT, vp_Item);
  };
  // A blank one: "Empty" for send and delete.
  std::memset(b, 0, SMS_MY_EMOTICON_LEN);
  sms7_LoadMyEmoticons();
  for (u8 item : {1, 3}) {
    SCOPED_TRACE(item);
    OpenMine(item);
    EXPECT_EQ(Shown(), "Empty");
    ReportTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_sms_emoticon_keys_send));
    EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack + 1);
    Press(LK_K_RSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the groups";
  }
  // Edit: typed and saved, then a blank text refused.
  OpenMine(2);
  ASSERT_TRUE(WaitsIn(mcc_sms_access_text_editor_for_emoticon));
  const char* offered = lk3_3ReadEditBuffer();
  EXPECT_TRUE(offered == nullptr || *offered == 0) << "a blank one offers nothing";
  Typed("^_^");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Saved");
  EXPECT_STREQ(ga_MyEmoticonName[1], "^_^");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b), 4), std::string("^_^\0", 4));
  ReportTimesOut();
  EXPECT_NE(std::string(gv_SmsScreenText).find(">^_^\n"), std::string::npos) << gv_SmsScreenText;
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 2);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "^_^") << "its text offered";
  Typed("");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Empty");
  ReportTimesOut();
  EXPECT_STREQ(ga_MyEmoticonName[1], "^_^") << "kept";
  // Send: a new message holding it.
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 1);
  ASSERT_EQ(inserted.size(), 1u);
  EXPECT_EQ(inserted[0], u"^_^");
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_Emoticon_send_option_flag, 0);
  // Sent: back to the groups.
  AddRecipient("1002");
  Press(LK_K_RSOFT);
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Shown(), "Message sent");
  ReportTimesOut();
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(MaxItemMenu, 4) << "the groups of the templates";
  EXPECT_EQ(std::string(MenuString[0]), "Feeling");
  EXPECT_EQ(std::string(MenuString[3]), "My emoticons");
  // Delete, from the main menu again.
  lk2_11init_menu_edit_fsm();
  lk5_3DeleteAllStoredMsg();
  Start(mcc_sms_main_menu);
  Press(LK_K_DIGIT, 4);
  OpenMine(3);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(ga_MyEmoticonName[1][0], 0);
  EXPECT_EQ(b[0], 0);
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_emoticon_keys_send));
  std::memcpy(b, old.data(), old.size());
  sms7_LoadMyEmoticons();
  gp_bnx_ClientProcessMessage = was;
}

// A stored recipient, chosen by up and down, is edited in the number editor
// (an empty entry "No number", another recipient's "Duplicated address",
// both leaving it as it was) or deleted ("Deleted", the others close up);
// the send goes to the recipients as they are then.
TEST_F(SmsScreens, AStoredRecipientIsEditedOrDeleted) {
  for (const char* n : {"1001", "1002", "1003"}) AddRecipient(n);
  ASSERT_EQ(std::string(gv_SmsScreenText), "1. 1001\n2. 1002\n3. 1003\n") << "the adding slot selected";
  const u8 stack = gs_look.s_me.s_MenuStack.v_Index;
  Press(LK_K_UP);
  Press(LK_K_UP);
  EXPECT_EQ(std::string(gv_SmsScreenText), "1. 1001\n>2. 1002\n3. 1003\n");
  Press(LK_K_LSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[0]), "Edit");
  EXPECT_EQ(std::string(MenuString[1]), "Delete");
  Press(LK_K_DIGIT, 2);
  EXPECT_EQ(Shown(), "Deleted");
  ReportTimesOut();
  ASSERT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp));
  EXPECT_EQ(std::string(gv_SmsScreenText), "1. 1001\n>2. 1003\n");
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack);

  struct Case {
    const char* typed;
    const char* report;
    const char* list;
  };
  for (const Case& c : {Case{"", "No number", "1. 1001\n>2. 1003\n"},
                        Case{"1001", "Duplicated address", "1. 1001\n>2. 1003\n"},
                        Case{"1003", "", "1. 1001\n>2. 1003\n"}, Case{"1004", "", "1. 1001\n>2. 1004\n"}}) {
    SCOPED_TRACE(c.typed);
    Press(LK_K_LSOFT);
    Press(LK_K_DIGIT, 1);
    ASSERT_TRUE(WaitsIn(mcc_sms_multi_recipient_list_stored_edit));
    Typed(c.typed);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Shown(), c.report);
    if (*c.report != 0) ReportTimesOut();
    ASSERT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp));
    EXPECT_EQ(std::string(gv_SmsScreenText), c.list);
    EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, stack);
  }
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_phone_number_editor_after_set)) << "the slot after them adds one";
  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_send_multi_recipient_list_disp);
  got.clear();
  Press(LK_K_RSOFT);
  for (int r = 0; r < 2; ++r) FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  const auto s = Sends();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(Dest(s[0]), "1004");
  EXPECT_EQ(Dest(s[1]), "1001");
  EXPECT_EQ(Shown(), "Message sent");

  // The last one deleted: the number editor for a first again.
  ReportTimesOut();
  lk2_11init_menu_edit_fsm();
  gs_MultiDest = {};
  gv_SmsRecipients = 0;
  gv_SmsRecipientLine = 0;
  AddRecipient("1005");
  Press(LK_K_UP);
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 2);
  ReportTimesOut();
  EXPECT_TRUE(WaitsIn(mcc_sms_phone_number_editor_after_set));
  EXPECT_EQ(gv_SmsRecipients, 0);
}

// ---------------------------------------------------------------- cut addresses, URLs, class 0

extern const t_mcc mcc_sec_privacy_enter_pw_check_goto[];
namespace {

const char k_CutText[] = "Ring 0301234567 or mail bob@mail.de see www.site.de";
// The list: the sender, the number, the address, the URL.
enum : u8 { LINE_NUMBER = 1, LINE_EMAIL = 2, LINE_URL = 3 };

std::string BookmarkUrl(u16 vp_Entry) {
  const u8* b = hfd2_30ReadBlockNameInRamImage(SMS_BLOCK_BOOKMARKS);
  if (b == nullptr) return "?";
  const char* u = reinterpret_cast<const char*>(b + vp_Entry * SMS_BOOKMARK_BYTES + SMS_BOOKMARK_URL_AT);
  return u[0] == '\xFF' ? std::string() : std::string(u, strnlen(u, SMS_BOOKMARK_URL));
}
void ClearBookmarks() {
  std::vector<u8> b(SMS_BOOKMARKS * SMS_BOOKMARK_BYTES, 0);
  hfd2_31SaveBlockNameInRamImage(SMS_BLOCK_BOOKMARKS, b.data());
}
std::string EditBuffer() {
  lk3_1SetEditBufferPosition(1);
  const char* t = lk3_3ReadEditBuffer();
  return t == nullptr ? std::string() : t;
}

}  // namespace

// Each line's options by keys: what the menu offers, what a choice does
// (a number or an address the multimedia editor's recipient), the call key
// on an address, the browser in a call, a bookmark saved and ten held.
TEST_F(SmsOptions, TheCutListsLinesOfferTheirOwnOptions) {
  struct Case {
    const char* name;
    u8 line, open;
    std::vector<std::string> items;
    u8 digit;
    std::function<void()> before;
    std::string report;
    std::function<void()> check;
  };
  const auto k_Mms = [](const char* recipient, u8 from) {
    return [=] {
      EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], recipient);
      EXPECT_EQ(gv_MmsWriteMMSReturn, from);
      EXPECT_EQ(gv_sms_extract_email, 0) << "the extraction mark is the editor's start's only";
      mms3_1EditScreenStop();
    };
  };
  const auto none = [] {};
  const auto full = [] {
    std::vector<u8> b(SMS_BOOKMARKS * SMS_BOOKMARK_BYTES, 0);
    for (u16 i = 0; i < SMS_BOOKMARKS; ++i) b[i * SMS_BOOKMARK_BYTES + SMS_BOOKMARK_URL_AT] = 'x';
    hfd2_31SaveBlockNameInRamImage(SMS_BLOCK_BOOKMARKS, b.data());
  };
  const std::vector<std::string> k_Number = {"Send message", "Send multimedia msg.", "Call"},
                                 k_Email = {"Send multimedia msg.", "Save phonebook"},
                                 k_Url = {"Go to URL", "Add to Bookmark"};
  const Case k_Cases[] = {
      {"number by MMS", LINE_NUMBER, LK_K_LSOFT, k_Number, 2, none, "", k_Mms("0301234567", 10)},
      {"address by MMS", LINE_EMAIL, LK_K_LSOFT, k_Email, 1, none, "", k_Mms("bob@mail.de", 12)},
      {"address called", LINE_EMAIL, LK_K_SEND, {}, 0, none, "Not allowed", none},
      {"URL in a call", LINE_URL, LK_K_LSOFT, k_Url, 1, [] { gs_look.v_flag |= FL_INCALL; },
       "Not available\nduring a call", none},
      {"URL bookmarked", LINE_URL, LK_K_LSOFT, k_Url, 2, ClearBookmarks, "Saved",
       [] {
         EXPECT_EQ(BookmarkUrl(0), "http://www.site.de");
         EXPECT_EQ(BookmarkUrl(1), "");
       }},
      {"ten bookmarks held", LINE_URL, LK_K_LSOFT, k_Url, 2, full, "Bookmarks full",
       [] { EXPECT_EQ(BookmarkUrl(0), "x"); }},
  };
  SimText(1, SPM_READ, "1001", k_CutText);
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.name);
    lk2_11init_menu_edit_fsm();
    gs_Recipients = {};
    OpenOptions(SMS_LIST_INBOX);
    Press(LK_K_DIGIT, 7);  // Cut address
    ASSERT_TRUE(WaitsIn(mcc_sms_cut_address_keys));
    for (u8 k = 0; k < c.line; ++k) Press(LK_K_DOWN);
    c.before();
    Press(c.open);
    if (!c.items.empty()) {
      ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
      ASSERT_EQ(MaxItemMenu, c.items.size());
      for (u8 i = 0; i < c.items.size(); ++i) EXPECT_EQ(Item(i), c.items[i]);
      Press(LK_K_DIGIT, c.digit);
    }
    EXPECT_EQ(Shown(), c.report);
    if (!c.report.empty()) {
      ReportTimesOut();
      EXPECT_TRUE(WaitsIn(mcc_sms_cut_address_keys)) << "back on the list";
      EXPECT_EQ(gv_CutAddressIndex, c.line);
    }
    c.check();
    gs_look.v_flag &= static_cast<u16>(~FL_INCALL);
    Press(LK_K_END);
  }
  ClearBookmarks();
  ga_CutAdrsSMPBEmail[0] = 0;
}

// "Go to URL": the address, with the scheme it lacks, is handed to the
// browser's start (the routing then takes every message).
TEST_F(SmsOptions, GoToUrlStartsTheBrowserOnTheAddress) {
  SimText(1, SPM_READ, "1001", k_CutText);
  OpenOptions(SMS_LIST_INBOX);
  Press(LK_K_DIGIT, 7);
  for (int k = 0; k < LINE_URL; ++k) Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  Press(LK_K_DIGIT, 1);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_WAP_S);
  EXPECT_EQ(EditBuffer(), "http://www.site.de");
}

// With messages private the password comes before the multimedia editor,
// and a correct one goes on to it with the cut number or address.
TEST_F(SmsOptions, APrivateCutNumberOrAddressAsksThePasswordFirst) {
  struct Case {
    const char* name;
    u8 line, digit;
    bool privacy;
    const char* recipient;
    u16 origin;
  };
  SimText(1, SPM_READ, "1001", k_CutText);
  for (const Case& c : {Case{"number, private", LINE_NUMBER, 2, true, "0301234567", 19},
                        Case{"address, private", LINE_EMAIL, 1, true, "bob@mail.de", 18}}) {
    SCOPED_TRACE(c.name);
    u8 mask = c.privacy ? 128 : 0;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &mask);
    lk2_11init_menu_edit_fsm();
    gs_Recipients = {};
    OpenOptions(SMS_LIST_INBOX);
    Press(LK_K_DIGIT, 7);
    for (u8 k = 0; k < c.line; ++k) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    Press(LK_K_DIGIT, c.digit);
    if (c.privacy) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S) << "the password";
      EXPECT_EQ(gv_PrivacyFrom, c.origin);
      EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], "");
      lk2_11init_menu_edit_fsm();
      Start(mcc_sec_privacy_enter_pw_check_goto);  // the password was right
    }
    EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], c.recipient);
    EXPECT_EQ(gv_sms_extract_email, 0) << "the extraction mark is the editor's start's only";
    EXPECT_EQ(gv_MmsWriteMMSReturn, c.line == LINE_NUMBER ? 10 : 12);
    mms3_1EditScreenStop();
  }
  u8 mask = 0;
  set1_1write_eeprom(SET_ITEM_PRIVACY, &mask);
}

// The class-0 message's own addresses: listed from its text, back to it;
// none: "No Address" and the message again. Saved into phone memory it is
// listed in the inbox.
TEST_F(SmsStoreOptions, TheClassZeroMessagesAddressesAndItsSaveToPhoneMemory) {
  t_spm_AppiReceiveMsgInd m{};
  t_spm_DeliverMessageTPDU& d = m.u_MsgTPDU.s_Deliver;
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  d.s_OriAdd.v_TonNpi = 0x81;
  std::strcpy(d.u_SCTS.s_AbsTime.a_Year, "26"), std::strcpy(d.u_SCTS.s_AbsTime.a_Month, "12");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Day, "16"), std::strcpy(d.u_SCTS.s_AbsTime.a_Hour, "09");
  std::strcpy(d.u_SCTS.s_AbsTime.a_Minute, "30"), std::strcpy(d.u_SCTS.s_AbsTime.a_Second, "00");
  std::strcpy(d.a_UserData, "Call 0301234567");
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
  gs_look.v_flag |= SMS_MMI_FLAG_CLASS0_BIT;
  struct Case {
    const char *sender, *text;
    std::string list;
  };
  for (const Case& c : {Case{"1002", "Call 0301234567", ">1002\n 0301234567\n"}, Case{"", "hello", ""}}) {
    SCOPED_TRACE(c.text);
    std::strcpy(d.s_OriAdd.a_PhoneNumber, c.sender);
    std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
    std::strcpy(ga_SmsClass_0_Text, c.text);
    lk2_11init_menu_edit_fsm();
    Start(mcc_sms_class_0_display);
    Press(LK_K_LSOFT);
    Press(LK_K_DIGIT, 2);  // Cut address
    if (c.list.empty()) {
      EXPECT_EQ(Shown(), "No Address");
      ReportTimesOut();
    } else {
      ASSERT_TRUE(WaitsIn(mcc_sms_cut_address_keys));
      EXPECT_EQ(std::string(gv_SmsScreenText), c.list);
      Press(LK_K_DOWN);
      Press(LK_K_LSOFT);
      EXPECT_EQ(Item(2), "Call") << "a number's options";
      Press(LK_K_RSOFT);
      Press(LK_K_RSOFT);  // back from the list
    }
    EXPECT_TRUE(WaitsIn(mcc_sms_class_0_display));
    EXPECT_EQ(gv_SmsFlagClass0, 0);
  }
  std::strcpy(d.s_OriAdd.a_PhoneNumber, "1002");
  std::memcpy(g_ReceivedClass0MsgAttributes, &m, sizeof m);
  std::strcpy(ga_SmsClass_0_Text, "Call 0301234567");
  Press(LK_K_LSOFT);
  Press(LK_K_OK);        // Save message
  Press(LK_K_DIGIT, 1);  // Phone
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_EQ(gs_look.v_flag & SMS_MMI_FLAG_CLASS0_BIT, 0u);
  ASSERT_EQ(gv_NbInboxList, 1);
  EXPECT_EQ(sms_Table(SMS_LIST_INBOX)[0].v_Location, SMS_LOC_ME);
  ga_sms_PhoneRecordImage[sms_Table(SMS_LIST_INBOX)[0].v_AbsPos] = {};
  ga_SmsClass_0_Text[0] = 0;
}

// A callback-URL message: select hands its address to the browser; past
// its date "Expired", during a call "Not available", both back on it.
TEST_F(SmsOptions, ACallbackUrlGoesToTheBrowserUnlessExpiredOrInACall) {
  auto Encode = [](const std::string& t) {
    std::string e;
    for (char ch : t) e += static_cast<char>('0' + (std::strchr(smscburl::kTable, ch) - smscburl::kTable));
    return e;
  };
  const auto was = gp_sms_NowText;
  gp_sms_NowText = [](char* o, size_t n) { std::snprintf(o, n, "2026-12-20T00:00:00Z"); };
  struct Case {
    const char* name;
    const char* expiry;
    bool call;
    const char* report;
  };
  for (const Case& c : {Case{"valid", "2030-01-01T00:00:00Z", false, ""},
                        Case{"expired", "2020-01-01T00:00:00Z", false, "Expired"},
                        Case{"in a call", "2030-01-01T00:00:00Z", true, "Not available\nduring a call"}}) {
    SCOPED_TRACE(c.name);
    sms3_67InitMenuTable(true);
    const std::string t = std::string(smscburl::kHeader) + "#U" + Encode("www.site.de") + "|#T0|#E" +
                          Encode(c.expiry) + "|#Mhello;";
    SimText(1, SPM_READ, "1001", t.c_str());
    lk2_11init_menu_edit_fsm();
    gv_SmsListType = SMS_LIST_INBOX;
    Start(mcc_sms_menu_read_inbox);
    WaitTimesOut();
    Press(LK_K_INT);
    ASSERT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    // Read as the callback view reads it (the kind is the reading's, tested
    // with the message kinds).
    gv_SmsMsgType = SMS_TYPE_CALLBACK_URL;
    const t_mcc k_Prepare = {MCC_TASK, SG_SMS, TASK_PREPARE_CALLBACK_URL_TEXT, 0, 0, nullptr, 0};
    sms0_5task(&k_Prepare);
    ASSERT_EQ(std::string(gv_SmsScreenText).rfind("Callback URL\nhello", 0), 0u) << gv_SmsScreenText;
    if (c.call) gs_look.v_flag |= FL_INCALL;
    Press(LK_K_LSOFT);
    EXPECT_EQ(Shown(), c.report);
    if (*c.report == 0) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_WAP_S);
      EXPECT_EQ(EditBuffer(), "http://www.site.de");
    } else {
      ReportTimesOut();
      EXPECT_TRUE(WaitsIn(mcc_sms_present_ebuf2_getkey));
    }
    gs_look.v_flag &= static_cast<u16>(~FL_INCALL);
  }
  gp_sms_NowText = was;
}

// ---------------------------------------------------------------- an object too many, the send's waits

namespace {
u8 g_PackedParts;
s8 PackedEngine(u16 e, u32, void* d) {
  g_EngineEvents.push_back(e);
  if (e == MU_PackedSize) {
    auto* s = static_cast<u8*>(d);
    s[0] = g_PackedParts, s[1] = 10, s[2] = 0;
  }
  return 0;
}
}  // namespace

// A preset melody inserted: within 12 parts the editor again; past them
// the object is taken out again (one backspace after the insert) and
// "Message too long" comes before the editor.
TEST_F(SmsScreens, AnObjectPastTheLastPartIsTakenOutAndReportedTooLong) {
  const t_bnx_Client was = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = PackedEngine;
  const u8 vl_Mode = gv_SmsEditMode;
  gv_SmsEditMode = 2;
  struct Case {
    u8 parts;
    const char* report;
    size_t backspaces;
  };
  for (const Case& c : {Case{12, "", 0}, Case{13, "Message too long", 1}}) {
    SCOPED_TRACE(c.parts);
    g_PackedParts = c.parts;
    g_EngineEvents.clear();
    lk2_11init_menu_edit_fsm();
    Start(mcc_sms_send_options);
    for (u8 d : {3, 3, 1}) Press(LK_K_DIGIT, d);  // Add media, Add melody, Preset melody
    Press(LK_K_LSOFT);
    const auto at = std::find(g_EngineEvents.begin(), g_EngineEvents.end(), u16{EVT_INSERT_OBJECT});
    ASSERT_NE(at, g_EngineEvents.end());
    EXPECT_EQ(static_cast<size_t>(std::count(at, g_EngineEvents.end(), u16{MU_Backspace})), c.backspaces);
    EXPECT_EQ(Shown(), c.report);
    if (*c.report != 0) ReportTimesOut();
    EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
    EXPECT_EQ(gv_BnxSizeOver, c.backspaces);
  }
  gv_BnxSizeOver = 0;
  gv_SmsEditMode = vl_Mode;
  gp_bnx_ClientProcessMessage = was;
}

// A send failure's confirmation stored by a call alert does not come back
// over a new send (cleared when the new one starts), per confirmation.
TEST_F(SmsScreens, ANewSendClearsAStoredFailureConfirmation) {
  struct Case {
    const t_mcc* confirmation;
    u16 wait;
  };
  for (const Case& c : {Case{mcc_sms_send_fail_retry_confirm, USER_WAIT_SMS_FAIL_RETRY},
                        Case{mcc_sms_call_barred_confirm, USER_WAIT_SMS_FAIL_BARRED},
                        Case{mcc_sms_invalid_sca_confirm, USER_WAIT_SMS_FAIL_SCA}}) {
    SCOPED_TRACE(c.wait);
    lk2_11init_menu_edit_fsm();
    Start(c.confirmation);
    lk6_0StoreContext(2, 1);  // as a call alert stores it
    ASSERT_NE(lk6_IsUserWaitStored(2, c.wait), 0) << "stored";
    lk2_11init_menu_edit_fsm();
    AddRecipient("1001");
    got.clear();
    Press(LK_K_RSOFT);  // send
    EXPECT_EQ(Sends().size(), 1u);
    EXPECT_EQ(lk6_IsUserWaitStored(2, c.wait), 0);
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    ReportTimesOut();
    lk5_3DeleteAllStoredMsg();
  }
}

// A received message stored: the alert; the one that filled the SIM also
// "SIM full" (once: the mark is taken).
extern const t_mcc mcc_sms_store_msg_normal[];
TEST_F(SmsScreens, AReceivedMessageThatFilledTheSimSaysSo) {
  for (u8 filled : {0, 1}) {
    SCOPED_TRACE(filled);
    gv_SmsConcatEnded = 1;
    gv_SmsFlagOutOfMemory = filled;
    ReportStr = nullptr;
    lk2_11init_menu_edit_fsm();
    Start(mcc_sms_store_msg_normal);
    EXPECT_EQ(Shown(), filled != 0 ? "SIM full" : "");
    if (filled != 0) ReportTimesOut();
    EXPECT_EQ(gv_SmsFlagOutOfMemory, 0);
  }
  gv_SmsConcatEnded = 0;
}

// ---------------------------------------------------------------- the roads' ends

extern const t_mcc mcc_sms_retmenu1[], mcc_sms_retmenu2[], mcc_sms_retmenu3[], mcc_sms_retmenu4[],
    mcc_sms_retmenu_ml1[], mcc_sms_retmenu_ml2[], mcc_sms_retmenu_ml3[], mcc_sms_retmenu_ml4[],
    mcc_sms_retmenu_ml5[], mcc_sms_retmenu_ml6[], mcc_sms_return[], mcc_sms_reset[], mcc_sms_save_to_end_key[],
    mcc_sms_exit_end_key[], mcc_sms_waiting_ind[], mcc_sms_services_ind[], mcc_sms_phone_number_insert_editor_from_pb[];

// Each return goes back its number of menu levels; the write road's also
// forget where the editor was opened, the module's return its flags.
TEST_F(SmsScreens, TheReturnsGoBackTheirMenuLevels) {
  struct Case {
    const char* name;
    const t_mcc* script;
    u8 levels;
    bool forgets;
  };
  for (const Case& c : {Case{"retmenu1", mcc_sms_retmenu1, 0, false}, Case{"retmenu2", mcc_sms_retmenu2, 1, false},
                        Case{"retmenu3", mcc_sms_retmenu3, 2, false}, Case{"retmenu4", mcc_sms_retmenu4, 3, false},
                        Case{"ml1", mcc_sms_retmenu_ml1, 0, true}, Case{"ml2", mcc_sms_retmenu_ml2, 1, true},
                        Case{"ml3", mcc_sms_retmenu_ml3, 2, true}, Case{"ml4", mcc_sms_retmenu_ml4, 3, true},
                        Case{"ml5", mcc_sms_retmenu_ml5, 4, true}, Case{"ml6", mcc_sms_retmenu_ml6, 5, true},
                        Case{"return", mcc_sms_return, 0, true}}) {
    SCOPED_TRACE(c.name);
    lk2_11init_menu_edit_fsm();
    t_MenuStack& st = gs_look.s_me.s_MenuStack;
    for (u8 i = 0; i < 7; ++i) st.a_Mcc[i] = &mcc_sms_pre_menu[1 + i], st.a_List[i] = nullptr, st.CurrentMenuIndex[i] = 0;
    st.v_Index = 7;
    gv_sms_edit_mode = 2;
    gv_sms_using_flag = 1;
    Start(c.script);
    EXPECT_EQ(st.v_Index, 7 - c.levels);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "a menu again";
    EXPECT_EQ(gv_sms_edit_mode, c.forgets && c.script != mcc_sms_return ? 0 : 2);
    EXPECT_EQ(gv_sms_using_flag, c.script == mcc_sms_return ? 0 : 1);
  }
  gv_sms_edit_mode = 0;
}

// The ways back on the write road: the number editor to the recipients
// when there are some, else to the text; a phonebook number undone; the
// recipients to the text, kept.
TEST_F(SmsScreens, TheWriteRoadsWaysBack) {
  Start(mcc_sms_phone_number_editor_after_set);
  Typed("");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor)) << "no recipient yet";
  AddRecipient("1002");
  ASSERT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp));
  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_phone_number_editor_after_set);
  Typed("1003");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp)) << "back to the recipients";
  EXPECT_EQ(gv_SmsRecipients, 1) << "the number typed is not taken";

  std::strcpy(gv_SmsPhoneNumBackup, "1004");
  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_phone_number_insert_editor_from_pb);
  Typed("5555");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_sms_send_multi_recipient_list_disp));
  lk3_1SetEditBufferPosition(0);
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "1004") << "the number before the pick";

  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_send_multi_recipient_list_disp);
  Press(LK_K_CLEAR);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsRecipients, 1) << "kept for the next send";
}

// "Save message" and the save END offers: "Save to" Phone/SIM; from END
// back asks the question again.
TEST_F(SmsScreens, SaveMessageFromTheOptionsAndFromEnd) {
  Start(mcc_sms_send_options);
  Press(LK_K_DIGIT, 7);  // Save message
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[0]), "Phone");
  EXPECT_EQ(std::string(MenuString[1]), "SIM");
  lk2_11init_menu_edit_fsm();
  Start(mcc_sms_exit_end_key);
  ASSERT_TRUE(WaitsIn(mcc_sms_exit_end_key));
  Press(LK_K_LSOFT);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
  EXPECT_EQ(std::string(MenuString[0]), "Phone");
  Press(LK_K_CLEAR);
  EXPECT_TRUE(WaitsIn(mcc_sms_exit_end_key)) << "the question again";
  Press(LK_K_END);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
}

// While a send goes on without its screen a new message is refused: the
// send's recipients and parts are not written over, and it ends as sent.
TEST_F(SmsScreens, ANewMessageWaitsForTheSendGoingOn) {
  AddRecipient("1002");
  got.clear();
  Press(LK_K_RSOFT);
  ASSERT_EQ(Sends().size(), 1u);
  Press(LK_K_END);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  for (const t_mcc* s : {mcc_sms_menu_send, mcc_sms_dir_send_init}) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer("1003");
    Start(s);
    EXPECT_EQ(Shown(), "Sending");
    EXPECT_FALSE(WaitsIn(mcc_sms_text_editor));
    ReportTimesOut();
  }
  EXPECT_EQ(gv_SmsRecipients, 1);
  FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
  EXPECT_EQ(Sends().size(), 1u);
  const t_mcc sending = {MCC_IF, SG_SMS, IF_SMS_SENDING_NOW, 1, 0, nullptr, 0};
  EXPECT_FALSE(sms0_4if(0, &sending)) << "the send is over";
  Start(mcc_sms_menu_send);
  EXPECT_TRUE(WaitsIn(mcc_sms_text_editor)) << "now a new message";
}

// A failure question left by back or END: no retry owed, no failure wait
// stored; the barred message saved kept as still to be sent.
TEST_F(SmsScreens, LeavingAFailureQuestionLeavesNoRetryNorWait) {
  struct Case {
    u8 select, cause, key;
  };
  for (const Case& c : {Case{16, 38, LK_K_END}, Case{16, 38, LK_K_CLEAR}, Case{69, 10, LK_K_END},
                        Case{69, 10, LK_K_RSOFT}}) {
    SCOPED_TRACE(testing::Message() << int(c.cause) << " key " << int(c.key));
    sms7_ResetScreens();
    gs_BnxBuildMsg = {};
    AddRecipient("1002");
    Press(LK_K_RSOFT);
    t_spm_AppiSendMsgErr e{};
    e.v_CauseSelect = c.select;
    e.v_Cause = c.cause;
    FromSpm(APPI_SMS_SEND_MSG_ERR, e);
    gv_isSendRetryMsg = true;
    Press(c.key);
    EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
    EXPECT_FALSE(gv_isSendRetryMsg);
    for (u8 w : {USER_WAIT_SMS_FAIL_RETRY, USER_WAIT_SMS_FAIL_BARRED, USER_WAIT_SMS_FAIL_SCA})
      EXPECT_EQ(lk6_IsUserWaitStored(2, w), 0) << int(w);
  }
}

// The indications' roads: the service indication's icon; the waiting
// indication set (flag-2 bit 16 and its alert) or cleared after the SIM's
// start.
TEST_F(SmsScreens, WaitingIndicationsAfterTheStartSetOrClear) {
  Start(mcc_sms_services_ind);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_ZERO_S);
  struct Case {
    u8 mode;
    bool set;
  };
  for (const Case& c : {Case{1, true}, Case{2, false}}) {
    SCOPED_TRACE(int(c.mode));
    gv_SmsVMWaitingIndReceiveStep = 1;
    gv_SmsVmWaitingIndMode = c.mode;
    gs_look.v_flag2 = c.set ? 0 : 1u << 16;
    Start(mcc_sms_waiting_ind);
    EXPECT_EQ((gs_look.v_flag2 & (1u << 16)) != 0, c.set);
  }
  gv_SmsVMWaitingIndReceiveStep = 0;
  gv_SmsVmWaitingIndMode = 0;
  gs_look.v_flag2 = 0;
}

// A message sent again from the outbox: its parts still to be sent are
// marked sent where they are stored (the SIM's by a request, phone
// memory's in the file), no copy made; a message that was sent already is
// copied as before.
TEST_F(SmsStoreOptions, AMessageSentAgainFromTheOutboxIsMarkedSentWhereItIsStored) {
  struct Case {
    const char* name;
    bool sim;
    u8 status;
    size_t outbox;  // entries after the send
  };
  for (const Case& c : {Case{"sim unsent", true, SPM_TO_BE_SENT, 1}, Case{"phone unsent", false, SPM_TO_BE_SENT, 1},
                        Case{"phone sent", false, SPM_SENT, 2}}) {
    SCOPED_TRACE(c.name);
    sms3_67InitMenuTable(true);
    for (auto& r : ga_sms_PhoneRecordImage) r = {};
    for (auto& r : a_spm_RecordImage) r = {};
    if (c.sim) SimText(1, c.status, "1002", "again");
    else MeStored(4, c.status, 1);
    lk2_11init_menu_edit_fsm();
    sms7_ResetScreens();
    gs_MultiDest = {};
    OpenOptions(SMS_LIST_OUTBOX);
    Press(LK_K_DIGIT, 3);  // Send
    ASSERT_TRUE(WaitsIn(mcc_sms_text_editor));
    Start(mcc_sms_phone_number_editor);
    AddRecipient("1002");
    got.clear();
    Press(LK_K_RSOFT);
    ASSERT_EQ(Sends().size(), 1u);
    FromSpm(APPI_SMS_SEND_MSG_CNF, t_spm_AppiSendMsgCnf{});
    if (c.sim) {
      ASSERT_EQ(Count(PROCESS_SPM, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ), 1u);
      EXPECT_EQ(a_spm_RecordImage[0].v_Status, SPM_SENT);
      FromSpm(APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_CNF, t_spm_AppiSendMsgCnf{});
    } else if (c.status == SPM_TO_BE_SENT) {
      EXPECT_EQ(FileStatus(4) & 0x7F, SPM_SENT);
    }
    EXPECT_EQ(Shown(), "Message sent");
    EXPECT_EQ(gv_NbOutboxList, c.outbox);
    ReportTimesOut();
  }
}

extern const t_mcc mcc_sms_class_0_flag[], mcc_sms_class0_exit[];

// A class-0 message marks the flag the idle screen reads to show it (it
// marked another bit, so the idle screen never showed one); leaving the
// display clears it.
TEST_F(SmsScreens, AClassZeroMessageMarksTheFlagTheIdleScreenReads) {
  gs_look.v_flag = 0;
  Start(mcc_sms_class_0_flag);
  EXPECT_NE(gs_look.v_flag & LK_FL_SMS_CLASS0, 0u);
  EXPECT_EQ(gs_look.v_flag & ~LK_FL_SMS_CLASS0, 0u) << "no other bit";
  const t_mcc pending = {MCC_IF, SG_SMS, IF_SMS_MSG_CLASS0, 0, 0, nullptr, 0};
  EXPECT_TRUE(sms0_4if(0, &pending));
  Start(mcc_sms_class0_exit);
  EXPECT_EQ(gs_look.v_flag & LK_FL_SMS_CLASS0, 0u);
  EXPECT_FALSE(sms0_4if(0, &pending));
}
