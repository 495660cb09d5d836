// The MMS module's scripts in the framework's interpreter, walked by keys:
// the main menu, writing (editor, options, pages, recipients and send,
// leaving), the boxes' entry, delete all and the settings. Each walk checks
// the screen's title and soft keys and the module's actions; END and CLEAR
// in each list screen leave no list behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "din5reg.h"
#include "hfda.h"
#include "hostbus.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8report.h"
#include "lk8screen.h"
#include "lkflow.h"
#include "hmel0int.h"
#include "melody.h"
#include "cyc.h"
#include "mmsvalid.h"
#include "mmsbox.h"
#include "mmscut.h"
#include "mmsalert.h"
#include "dirint.h"
#include "phonebook.h"
#include "smpb.h"
#include "sms.h"
#include "sec.h"
#include "mmscommon.h"
#include "mmsiconlist.h"
#include "mmsinfo.h"
#include "mmsnetutil.h"
#include "mmsreply.h"
#include "mmssm.h"
#include "hcl.h"
#include "mmsedit.h"
#include "mmstask.h"
#include "settings.h"
#include "sms7scr.h"
#include "spvdiri.h"
#include "spvtest.h"
#include "upvi.h"

namespace {
std::vector<std::string> g_Traces;
}  // namespace

void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) { g_Traces.emplace_back(pp_Text, vp_Length); }
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
// No file system here: the store is never full.
u8 mms3_75IsMemoryFull() { return 0; }

extern const t_mcc mcc_sec_privacy_enter_pw_check_goto[], mcc_sms_preset_msg_send_mms_check[];
extern const t_mcc mcc_dir_search_call_name[], mcc_ed_dial_prep[], mcc_sms_msg_mem_stutus[], mcc_mms_menu_memorystatus_init[],
    mcc_mms_menu_memorystatus[], mcc_mms_menu_write_sound_mysound_list[], mcc_dir_flash_add_new_input_name[],
    mcc_mms_menu_msgbox_option_cut_address[], mcc_mms_menu_msgbox_option_cut_address_options[],
    mcc_mms_menu_msgbox_option_cut_media[], mcc_mms_menu_msgbox_option_cut_media_list[], mcc_mms_debugging_main_menu[], mcc_mms_profile_main_menu[];
extern const t_mcc mcc_mms_menu_setting_send[], mcc_mms_menu_setting_recceive[],
    mcc_mms_menu_setting_send_priority[], mcc_mms_menu_write_picture_folder_select[],
    mcc_mms_menu_write_sound_folder_select[], mcc_mms_menu_write_send_recipients_stored_options[];
extern const t_mcc mcc_mms_main_menu_init[], mcc_mms_main_menu[], mcc_mms_menu_write[],
    mcc_mms_menu_write_option[], mcc_mms_menu_write_send_recipients_init[], mcc_mms_menu_write_message_options[],
    mcc_mms_menu_write_message_ed_mms_message[],
    mcc_mms_menu_write_send_recipients_set_data[], mcc_mms_menu_write_set_message_data[],
    mcc_mms_menu_write_set_subject_data[], mcc_mms_menu_write_return_save_to[], mcc_mms_menu_delete_all_msg[],
    mcc_mms_menu_setting[], mcc_mms_menu_write_send_recipients_empty_options[], mcc_mms_menu_msgbox_list[],
    mcc_mms_menu_write_send_recipients_check_validity_of_email_eddress[], mcc_mms_menu_msgbox_preview_start[],
    mcc_mms_menu_msgbox_option[], mcc_mms_menu_msgbox_inbox_notification[],
    mcc_mms_menu_msgbox_inbox_notification_option[], mcc_mms_menu_msgbox_option_showdetail[],
    mcc_mms_menu_write_page_effect[], mcc_mms_menu_write_page_effect_timing_edit_select[],
    mcc_mms_menu_write_text_effect[], mcc_mms_menu_write_text_effect_color[], mcc_mms_menu_write_text_effect_style[],
    mcc_mms_menu_setting_network[], mcc_mms_menu_setting_network_server_settings_change[],
    mcc_mms_menu_setting_network_server_settings_change_name_set_data[], mcc_mms_menu_delete_all_msg_init[],
    mcc_mms_menu_setting_network_server_settings_gprs_settings[],
    mcc_mms_menu_setting_network_server_settings_edit_ip_address[],
    mcc_mms_menu_setting_network_server_settings_bearer_menu[],
    mcc_mms_menu_setting_network_server_settings_gprs_ip_address_check[],
    mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed[],
    mcc_mms_menu_setting_network_server_settings_apn_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_login_changed[],
    mcc_mms_menu_setting_network_server_settings_gprs_password_changed[];

// This rig runs no clock chip process (its register reads would stay
// queued): 2 March 2026, 12:00.
void RtcGetTimeAndDate(t_ClkDateTime* pp_Time) {
  *pp_Time = t_ClkDateTime{};
  pp_Time->v_Year = 26, pp_Time->v_Month = 3, pp_Time->v_Date = 2, pp_Time->v_Hour = 12;
}

namespace {

void Ignore16(u32, u16) {}
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Ignore16, nullptr, nullptr, nullptr};

bool g_Idle = true;
u16 g_Stored = 0;
u32 g_Heap = 1u << 20;  // the engine's free memory
const t_mms_ControllerLink k_Controller = {
    [] {}, [](u8 f) { return f; }, [] { return g_Stored; }, [] { return g_Idle; },
    [](u32* l, u32* t) { *l = *t = g_Heap; },
};

class Flows : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP, PROCESS_MMS, PROCESS_MMSSM})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
    RtkInitSem(64, 1, 1);
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    lk3_0InitEditBuffer();
    mms0_0init();
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    g_Idle = true;
    g_Stored = 0;
    g_Heap = 1u << 20;
    gp_mms_Controller = &k_Controller;
    g_Traces.clear();
  }
  void TearDown() override {
    if (DspList.pList != nullptr) List_Destroy(&DspList);
    mms3_2EditStop();
    mms5_ClearDeliveryReports();
    gp_mms_Controller = nullptr;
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
  static void Press(u8 vp_Key) { Dispatch(lkflow::KeyInfo(vp_Key)); }
  static void Keys(const std::vector<u8>& rp_Keys) {
    for (u8 k : rp_Keys) Press(k);
  }
  // The report on screen, then its end.
  static std::string Report() {
    const std::string s = lkflow::Shown();
    lkflow::ReportTimesOut();
    return s;
  }
  static bool WaitsIn(const t_mcc* pp_Script) { return lkflow::WaitsIn(pp_Script); }
  static bool Running() { return gs_look.s_me.v_State != MCC_ZERO_S; }
  static std::string Title() {
    const auto* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t != nullptr ? t : "";
  }
  static std::pair<u16, u16> SoftKeys() { return {gs_Softkey.v_left, gs_Softkey.v_right}; }
  // The lines of the module's detail screen (notification and properties).
  static std::vector<std::string> DetailLines() {
    std::vector<std::string> v;
    for (u8 i = 0; i < gp_MmsDetailScreen->v_MmsDetailTotalLine; ++i)
      v.emplace_back(gp_MmsDetailScreen->a_MmsDetailScreenString[i]);
    return v;
  }
  static std::vector<std::string> Rows() {
    std::vector<std::string> v;
    for (u16 i = 0; DspList.pList != nullptr && i < DspList.NumberOfList; ++i)
      v.emplace_back(DspList.pList[i].pText != nullptr ? DspList.pList[i].pText : "");
    return v;
  }
  // The module's actions and conditions run since the last call.
  static std::vector<std::string> Calls() {
    std::vector<std::string> v;
    for (const std::string& t : g_Traces) {
      const size_t k = t.find(" : ");
      if (t.rfind("mms0_5task ", 0) == 0 || t.rfind("mms0_4if ", 0) == 0) v.push_back(t.substr(0, k));
    }
    g_Traces.clear();
    return v;
  }
  static bool Called(const std::vector<std::string>& rp_Calls, const std::string& rp_Name) {
    for (const std::string& c : rp_Calls)
      if (c.find(rp_Name) != std::string::npos) return true;
    return false;
  }
  // A message in the editor: a subject.
  static void Subject(const char* pp_Text) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_Text);
    t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_ITEM_SET_DATA, MMS_ITEM_SUBJECT, 0, nullptr, 0};
    mms0_5task(&m);
  }
  // The engine events the MMI posted since the last call (with their
  // second parameter when asked).
  std::vector<u16> Posts(std::vector<u32>* pp_Params = nullptr) {
    std::vector<u16> v;
    for (const spvtest::Received& r : got)
      if (r.op == MAPI_MMSCTR_DAL_POST_MSG) {
        const auto* m = reinterpret_cast<const t_mmsctr_DalPostMsg*>(r.bytes.data());
        v.push_back(m->v_EventId);
        if (pp_Params != nullptr) pp_Params->push_back(m->v_MessageParam);
      }
    got.clear();
    return v;
  }
  // The question of the confirmation on screen ("" none).
  static std::string Confirming() {
    if (gs_look.s_me.v_State != MCC_CONFIRM_S || gs_look.s_me.p_mcc == nullptr) return "";
    return lk_get_text(gs_look.s_me.p_mcc->v_attrib4);
  }
  static void OpenEditor() {
    Start(mcc_mms_main_menu);
    Press(LK_K_LSOFT);  // Create
    ASSERT_NE(gp_MmsEditPage, nullptr);
    Answer(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write));
  }
  // A message of the controller to the MMI with this body.
  template <typename T>
  static void FromMms(t_OperationType vp_Op, T vp_Body, u8 vp_From = PROCESS_MMS) {
    auto* m = reinterpret_cast<t_MsgHeader*>(NewMsg(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &vp_Body, sizeof(T));
    m->v_Length = sizeof(T);
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  }
  static void Answer(t_OperationType vp_Op) { FromMms(vp_Op, t_mmsctr_DummyReq{}); }
  // The phonebook supervisor has no own number.
  static void NoOwnNumber() { FromMms(APPI_DIR_LIST_STATUS_ERR, t_mmsctr_DummyReq{}, PROCESS_SPD); }
  static void EventCnf(t_OperationType vp_Request, V3_EVENT_ID vp_Event, u32 vp_Param = 0) {
    t_mmsctr_EventCnf b{};
    b.v_EventId = vp_Event;
    b.v_MessageParam = vp_Param;
    FromMms(mmsctr_Cnf(vp_Request), b);
  }
  static t_mmsctr_SetHeaderFieldReq Field(const spvtest::Received& r) {
    t_mmsctr_SetHeaderFieldReq m{};
    std::memcpy(static_cast<void*>(&m), r.bytes.data(), std::min(r.bytes.size(), sizeof m));
    return m;
  }
  // The engine's save ended on the document's record (the context's for
  // a new message): its end comes back as a commit confirmation.
  static void SaveEnds(V3_EVENT_ID vp_Event = V3_EBNX_FileOpDone, t_MMIEventStruct* pp_Record = &gs_MmsContextEvent) {
    t_mmsctr_EventCnf b{};
    b.v_EventId = vp_Event;
    b.v_MessageParam = vp_Event == V3_EBNX_OpError ? V3_EStorageFull : 0;
    b.p_EvtHandle = &pp_Record->s_EventHandle;
    FromMms(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), b);
  }
  // The controller's side of the editor's start: the store entry (vp_Id)
  // and the document created (opened for a forward); then the module's
  // own readiness reply, which the MMI sent itself, reaches the script.
  void EditorStarts(u32 vp_Id, bool vp_Open = false) {
    EventCnf(MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ, V3_EBNX_FileOpDone, vp_Id);
    if (vp_Open) {
      ASSERT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_OPEN_DOC_REQ), 1u);
      EventCnf(MAPI_MMSCTR_EV_OPEN_DOC_REQ, V3_EBNX_FileOpDone);
    } else {
      ASSERT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_CREATE_DOC_REQ), 1u);
      FromMms(mmsctr_Cnf(MAPI_MMSCTR_EV_CREATE_DOC_REQ), t_mmsctr_StatusCnf{{}, V3_ENoError});
    }
    ASSERT_EQ(Count(PROCESS_MMI, MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF), 1u) << "the editor's readiness";
    Answer(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF);
  }
};

enum : u16 { SK_OPTIONS = 5, SK_EXIT = 11, SK_SAVE = 12, SK_SELECT = 13, SK_OK_KEY = 17, SK_DELETE = 19, SK_SEND = 150 };

// ---------------------------------------------------------------- main menu

TEST_F(Flows, MainMenuOpensOnceTheControllerIsIdle) {
  g_Idle = false;
  Start(mcc_mms_main_menu_init);
  EXPECT_EQ(Report(), "Service Initializing");
  EXPECT_EQ(DspList.pList, nullptr);

  g_Idle = true;
  SetCurList(4);  // a cursor another list left
  Start(mcc_mms_main_menu_init);
  ASSERT_TRUE(WaitsIn(mcc_mms_main_menu));
  EXPECT_EQ(DspList.CurList, 0u) << "the menu opens on Create";
  EXPECT_EQ(Title(), "MMS Main menu");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Create", "Inbox", "Outbox", "Draft", "My folder", "Delete all"}));
  const auto c = Calls();
  EXPECT_TRUE(Called(c, "IF_MMS_INITIALIZED"));
  EXPECT_TRUE(Called(c, "TASK_MMS_MEMORY_RECOVERY"));
  EXPECT_TRUE(Called(c, "TASK_MMS_MSGBOX_MESSAGE_NUMBER"));
}

// Each entry of the main menu: where it leads with an empty store.
TEST_F(Flows, MainMenuEntries) {
  struct Case {
    u8 downs;
    const char* report;      // "" none
    const char* title;       // the screen after it
    const char* call;        // an action or condition that ran
    u8 box;                  // the box chosen
  };
  const Case cases[] = {
      {0, "", "New [1KB]", "TASK_MMS_EDIT_DISP_SCREEN", MMS_MSGBOX_INIT},  // the editor screen's title
      {1, "Empty", "MMS Main menu", "IF_MMS_MSGBOX_MSG_NOT_EXIST", MMS_MSGBOX_INBOX},
      {2, "Empty", "MMS Main menu", "TASK_MMS_REPORT_STRING", MMS_MSGBOX_OUTBOX},
      {3, "Empty", "MMS Main menu", "TASK_MMS_REPORT_STRING", MMS_MSGBOX_DRAFT},
      {4, "Empty", "MMS Main menu", "TASK_MMS_REPORT_STRING", MMS_MSGBOX_MYFOLDER1},
      {5, "No message", "MMS Main menu", "IF_MMS_DELETE_ALL_MSG_NOT_EXIST_FIRST", MMS_MSGBOX_INIT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.downs);
    Start(mcc_mms_main_menu);
    for (u8 i = 0; i < c.downs; ++i) Press(LK_K_DOWN);
    Calls();
    Press(LK_K_LSOFT);
    if (c.downs == 0) Answer(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF);  // the editor's start
    if (c.box != MMS_MSGBOX_INIT) {
      EXPECT_EQ(gv_MmsMsgBoxLocation, c.box);
    }
    const auto calls = Calls();
    EXPECT_TRUE(Called(calls, c.call));
    if (*c.report != 0) {
      EXPECT_EQ(Report(), c.report);
    }
    EXPECT_EQ(Title(), c.title);
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_2EditStop();
  }
}

// ---------------------------------------------------------------- writing

TEST_F(Flows, EditorKeysMoveAndOpenTheOptions) {
  OpenEditor();
  EXPECT_EQ(Title(), "New [1KB]");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_OPTIONS}));
  Keys({LK_K_UP});
  EXPECT_EQ(gp_MmsEditPage->v_CurrentItem, 3);
  Keys({LK_K_DOWN, LK_K_DOWN});
  EXPECT_EQ(gp_MmsEditPage->v_CurrentItem, 1);
  Calls();
  Press(LK_K_RSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_option));
  EXPECT_EQ(Title(), "Options");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(Rows().size(), 8u);
  EXPECT_EQ(Rows()[5], "Clear picture");
  EXPECT_TRUE(Called(Calls(), "TASK_MMS_MCC_CREATE_N_ADD_LIST"));
}

// The options by entry: what the editor shows after each.
TEST_F(Flows, EditorOptions) {
  struct Case {
    u8 downs;
    u8 pages;             // pages before
    const char* report;   // "" none
    u8 pages_after;
    const t_mcc* waits;   // where the walk stops
  };
  const Case cases[] = {
      {0, 1, "Try Later", 1, mcc_mms_menu_write_option},          // preview
      {1, 1, "", 1, mcc_mms_menu_write_send_recipients_init},     // send
      {2, 1, "", 2, mcc_mms_menu_write},                          // add page
      {2, 10, "Can't add\nmore page.", 10, mcc_mms_menu_write},   // add page at 10
      {6, 1, "Only one page.\ncan't delete.", 1, mcc_mms_menu_write},
      {7, 1, "", 1, mcc_mms_menu_write_return_save_to},           // save message
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.downs);
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    OpenEditor();
    t_mcc add{MCC_TASK, SG_MMS, TASK_MMS_PAGE_ADD, 0, 0, nullptr, 0};
    for (u8 i = 1; i < c.pages; ++i) mms0_5task(&add);
    Press(LK_K_RSOFT);
    for (u8 i = 0; i < c.downs; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    if (*c.report != 0) {
      EXPECT_EQ(Report(), c.report);
    }
    EXPECT_EQ(gp_MmsEditPage->v_TotalPage, c.pages_after);
    EXPECT_TRUE(WaitsIn(c.waits));
    Press(LK_K_END);
    EXPECT_EQ(DspList.pList, nullptr);
    // END on a message that is not empty asks first.
    if (Running()) Press(LK_K_RSOFT);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gp_MmsEditPage, nullptr);
  }
}

// Page timing: the seconds typed become the page's timing, shown in the
// options. Text effect: the colour list (its first colour by the skin, the
// cursor on the stored one) and the underline check box; each change goes
// to the engine as the slide's colours and format.
TEST_F(Flows, PageTimingAndTextEffects) {
  OpenEditor();
  Keys({LK_K_RSOFT, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_page_effect));
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SAVE, SK_EXIT}));
  EXPECT_STREQ(lk3_3ReadEditBuffer(), "0");
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("5");
  Start(mcc_mms_menu_write_page_effect_timing_edit_select);
  EXPECT_EQ(gp_MmsEditPage->p_Page->s_PageEffect.v_Timing, 5);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write));
  Press(LK_K_RSOFT);
  EXPECT_STREQ(DspList.pList[3].pValue, "5 Sec");
  Press(LK_K_CLEAR);

  struct Case {
    u8 pattern;   // LcdPattern
    u8 downs;     // rows down in the colour list
    const char* first;
    u8 color;
    u32 rgb;
  };
  for (const Case& c : {Case{0, 2, "White", 2, 0x07E0}, Case{1, 4, "Black", 4, 0xFFE0}, Case{1, 0, "Black", 0, 0}}) {
    SCOPED_TRACE(int(c.downs));
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    LcdPattern = c.pattern;
    Keys({LK_K_RSOFT, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_text_effect));
    EXPECT_EQ(Title(), "Text effect");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Color", "Style"}));
    Press(LK_K_LSOFT);
    EXPECT_EQ(Title(), "Color");
    EXPECT_EQ(Rows(), (std::vector<std::string>{c.first, "Blue", "Green", "Red", "Yellow"}));
    EXPECT_EQ(DspList.CurList, gp_MmsEditPage->p_Page->s_TextEffect.v_Color) << "on the stored colour";
    const u16 at = DspList.CurList;
    Keys(c.downs >= at ? std::vector<u8>(c.downs - at, LK_K_DOWN) : std::vector<u8>(at - c.downs, LK_K_UP));
    got.clear();
    Press(LK_K_LSOFT);
    EXPECT_EQ(gp_MmsEditPage->p_Page->s_TextEffect.v_Color, c.color);
    std::vector<u32> params;
    EXPECT_EQ(Posts(&params), (std::vector<u16>{V3_EBNX_SetTextForegroundColour, V3_EBNX_SetTextBackgroundColour,
                                                V3_EBNX_SetTextFormat}));
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[0], c.rgb);
    EXPECT_EQ(params[1], 0xFFFFu);
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
  }

  // The underline check box, turned on and off.
  std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
  Keys({LK_K_RSOFT, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT, LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Title(), "Style");
  EXPECT_EQ(Rows(), std::vector<std::string>{"Underline"});
  EXPECT_EQ(DspList.pList[0].ExtItem, 28u) << "unchecked";
  for (u8 style : {0x40, 0x00}) {
    got.clear();
    Press(LK_K_LSOFT);
    EXPECT_EQ(gp_MmsEditPage->p_Page->s_TextEffect.v_Style, style);
    std::vector<u32> params;
    Posts(&params);
    ASSERT_EQ(params.size(), 3u);
    EXPECT_EQ(params[2] & 0x40u, style);
    EXPECT_EQ(DspList.pList[0].ExtItem, style != 0 ? 27u : 28u);
  }
  Press(LK_K_CLEAR);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_text_effect));
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
  LcdPattern = 0;
}

TEST_F(Flows, LeavingTheEditorAsksToSaveOnlyWhatHoldsContent) {
  // Empty: END leaves at once, CLEAR goes back to the main menu.
  OpenEditor();
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  OpenEditor();
  Press(LK_K_CLEAR);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  Press(LK_K_END);

  // With a subject: "Save to draft?"; No leaves without saving.
  OpenEditor();
  Subject("Hi");
  Press(LK_K_CLEAR);
  EXPECT_EQ(lk_get_text(TX_MMS_SAVE_TO_DRAFT_Q), std::string("Save to draft?"));
  EXPECT_EQ(gs_look.s_me.v_State, MCC_CONFIRM_S);
  got.clear();
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EDIT_SAVE_REQ), 0u);
  Press(LK_K_END);

  // Yes: "Save to", Draft, the save request, "Saved".
  OpenEditor();
  Subject("Hi");
  Press(LK_K_CLEAR);
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_return_save_to));
  EXPECT_EQ(Title(), "Save to");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Draft", "My folder"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Saved");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EDIT_SAVE_REQ), 1u);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
}

TEST_F(Flows, SubjectAndTextAreStoredFromTheirEntry) {
  OpenEditor();
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("Holiday");
  Start(mcc_mms_menu_write_set_subject_data);
  EXPECT_STREQ(gp_MmsEditPage->s_Subject.a_Title, "Holiday");
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("See you at 5");
  Start(mcc_mms_menu_write_set_message_data);
  EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "See you at 5");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
}

// The page text's options: "Done" stores the text; "Templates" lists the
// ten preset texts and puts the chosen one at the text's end, back in the
// text's editor; a blank one is "Empty" and one that does not fit
// "Message too long" (the text unchanged, the templates again); back
// returns to the text as typed.
TEST_F(Flows, ThePageTextsOptionsInsertATemplate) {
  std::vector<std::vector<u8>> saved;
  auto preset = [](u8 i) { return hfd2_30ReadBlockNameInRamImage(static_cast<u16>(SMS_BLOCK_PRESET + i)); };
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) {
    u8* b = preset(i);
    ASSERT_NE(b, nullptr);
    saved.emplace_back(b, b + SMS_PRESET_BYTES);
    std::memset(b, 0, SMS_PRESET_BYTES);
  }
  auto put = [&](u8 i, const std::string& t) {
    for (size_t k = 0; k < t.size(); ++k) preset(i)[2 * k + 1] = static_cast<u8>(t[k]);
  };
  put(0, "at 5");
  put(2, std::string(70, 'x'));
  struct Case {
    const char* typed;
    u8 row;
    const char* report;  // "" none
    const char* text;    // the page's text after Done
  };
  const std::string long_text(190, 'y');
  const Case cases[] = {
      {"See you ", 0, "", "See you at 5"},
      {"See you ", 1, "Empty", "See you "},
      {long_text.c_str(), 2, "Message\ntoo long", long_text.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.row));
    OpenEditor();
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(c.typed);
    Start(mcc_mms_menu_write_message_options);  // "Options" in the text's editor
    EXPECT_EQ(Title(), "Options");
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Done", "Templates"}));
    Keys({LK_K_DOWN, LK_K_LSOFT});
    EXPECT_EQ(Title(), "Templates");
    const std::vector<std::string> rows = Rows();
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0], "at 5");
    EXPECT_EQ(rows[1], "Empty");
    EXPECT_EQ(rows[2], std::string(70, 'x'));
    for (u8 i = 0; i < c.row; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    if (*c.report != 0) {
      EXPECT_EQ(Report(), c.report);
      EXPECT_EQ(Title(), "Templates") << "the templates again";
      Press(LK_K_CLEAR);
      EXPECT_EQ(Rows(), (std::vector<std::string>{"Done", "Templates"}));
      Press(LK_K_LSOFT);  // Done
    } else {
      ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_message_ed_mms_message));
      EXPECT_STREQ(lk3_3ReadEditBuffer(), c.text) << "back in the text's editor";
      Start(mcc_mms_menu_write_message_options);
      Press(LK_K_LSOFT);  // Done
    }
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write));
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, c.text);
    EXPECT_EQ(DspList.pList, nullptr);
    // Back from the options: the text as typed, nothing stored.
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer("Other");
    Start(mcc_mms_menu_write_message_options);
    Press(LK_K_CLEAR);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_message_ed_mms_message));
    EXPECT_STREQ(lk3_3ReadEditBuffer(), "Other");
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, c.text);
    EXPECT_EQ(DspList.pList, nullptr);
    // END in the templates: the text kept, then as END in the editor.
    Start(mcc_mms_menu_write_message_options);
    Keys({LK_K_DOWN, LK_K_LSOFT, LK_K_END});
    EXPECT_EQ(DspList.pList, nullptr);
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Other");
    EXPECT_EQ(Confirming(), "Save to draft?");
    Press(LK_K_RSOFT);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gp_MmsEditPage, nullptr);
  }
  for (u8 i = 0; i < SMS_PRESET_COUNT; ++i) std::memcpy(preset(i), saved[i].data(), SMS_PRESET_BYTES);
}

TEST_F(Flows, SendNeedsARecipientAndThenSends) {
  OpenEditor();
  Press(LK_K_RSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Send
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
  EXPECT_EQ(Title(), "Send");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_OPTIONS, SK_SEND}));
  ASSERT_EQ(Rows().size(), 20u);
  EXPECT_EQ(Rows()[0], "Empty");

  // No recipient: "Empty", and the recipients again.
  Press(LK_K_RSOFT);
  EXPECT_EQ(Report(), "Empty");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));

  // A free row offers the ways to enter one.
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_empty_options));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Number", "E-mail", "Phonebook"}));
  Press(LK_K_CLEAR);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));

  // An e-mail address needs '@' and a '.' after it.
  for (const auto& c : {std::pair<const char*, bool>{"bob.example.com", false}, {"bob@example", false},
                        {"bob@example.com", true}}) {
    SCOPED_TRACE(c.first);
    gs_Recipients = {};
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(c.first);
    Start(mcc_mms_menu_write_send_recipients_check_validity_of_email_eddress);
    if (!c.second) {
      EXPECT_EQ(Report(), "Invalid E-mail address");
    }
    EXPECT_EQ(gs_Recipients.v_IsStored[0], c.second);
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
    Press(LK_K_CLEAR);
  }

  // 1002 typed into the first row, then Send.
  Press(LK_K_END);
  OpenEditor();
  Subject("Hi");
  gs_Recipients.v_RecipientsIndex = 0;
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("1002");
  Start(mcc_mms_menu_write_send_recipients_set_data);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
  EXPECT_EQ(Rows()[0], "1002");
  EXPECT_STREQ(DspList.pList[0].pValue, "To");
  got.clear();
  Press(LK_K_RSOFT);
  // The save that sends; the editor stays while the send notice is up (the
  // engine saves meanwhile), then exits as the session stops.
  EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_SaveMsg});
  EXPECT_NE(gp_MmsEditPage, nullptr);
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 0u) << "no commit before the save's end";
  EXPECT_EQ(Report(), lk_get_text(TX_MMS_SEND_NOTICE));
  // The editor left while the save runs: its subject and recipients are
  // written, the engine's editor stays until the save has ended.
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ), 1u);
  EXPECT_TRUE(Posts().empty());
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_NONE);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  SaveEnds();
  ASSERT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 1u);
  EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ), 0u) << "the send follows the commit's reply";
  EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
  t_mmsctr_EventCnf b{};
  b.v_EventId = V3_EBNX_FileOpDone;
  b.v_MessageParam = gs_MmsCommitUpdateMMIEventHandleForSending.v_MessageId;
  b.p_EvtHandle = &gs_MmsCommitUpdateMMIEventHandleForSending.s_EventHandle;
  FromMms(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), b);
  EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ), 1u);
}

// A save that fails fails the send: the header update is closed, the
// engine's editor ends, the send's error and the user's information; no
// send is queued.
TEST_F(Flows, ASaveThatFailsFailsTheSend) {
  OpenEditor();
  Subject("Hi");
  std::strcpy(gs_Recipients.s_RecipientsAddress[0], "1002");
  gs_Recipients.v_IsStored[0] = true;
  gs_Recipients.v_RecipientsAddressType[0] = MMS_RECIPIENT_TO;
  Start(mcc_mms_menu_write_send_recipients_init);
  got.clear();
  Press(LK_K_RSOFT);
  Report();  // the send notice; the editor left
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  got.clear();
  SaveEnds(V3_EBNX_OpError);
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 1u) << "the update closed";
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_MMSCTR_EDIT_SEND_ERR), 1u);
  EXPECT_EQ(Count(PROCESS_MMI, MAPI_MMSCTR_GENERAL_INFORMATION_IND), 1u);
  EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ), 0u);
  EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
  // A later reply on the record is no save's end any more.
  got.clear();
  SaveEnds();
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 0u);
  EXPECT_TRUE(Posts().empty());
}

// The draft save: the exit after "Saved" waits for the engine's save (an
// exit would drop it); at its end the header is committed on a record
// that queues no send, then the exit goes. A save the controller refused,
// or one that fails, lets the exit go too.
TEST_F(Flows, TheDraftSaveHoldsTheEditorsExitUntilTheSaveEnds) {
  enum class End { Done, Failed, Refused };
  struct Case {
    End end;
    bool myfolder;  // "My folder" chosen, else "Draft"
  };
  // A message an earlier box view left selected is not the one moved.
  MM_S_MESSAGE_HEADER sl_Selected{};
  sl_Selected.id = 77;
  sl_Selected.location = EMlOutbox;
  for (Case c : {Case{End::Done, false}, Case{End::Done, true}, Case{End::Failed, false}, Case{End::Refused, true}}) {
    const End e = c.end;
    SCOPED_TRACE(static_cast<int>(e) * 10 + c.myfolder);
    OpenEditor();
    const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
    gs_MmsContext.p_MM_SelectedMessageHeader = &sl_Selected;
    Subject("Hi");
    Press(LK_K_CLEAR);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_return_save_to));
    if (c.myfolder) Press(LK_K_DOWN);
    got.clear();
    Press(LK_K_LSOFT);  // Draft or My folder
    EXPECT_EQ(Report(), "Saved");
    EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EDIT_SAVE_REQ), 1u);
    // The subject written as the editor stopped; no commit, no exit yet.
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ), 1u);
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 0u);
    auto moves = [this] {
      size_t n = 0;
      for (const spvtest::Received& r : got)
        n += r.op == MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ && Field(r).v_HeaderField == MMS_HEADER_FOLDER;
      return n;
    };
    EXPECT_EQ(moves(), 0u) << "the move waits for the save";
    EXPECT_TRUE(Posts().empty()) << "the exit waits for the save";
    if (e == End::Refused) {
      t_mmsctr_StatusCnf r{};
      r.v_EStatus = V3_EOutOfMemory;
      FromMms(mmsctr_Err(MAPI_MMSCTR_EDIT_SAVE_REQ), r);
    } else {
      SaveEnds(e == End::Done ? V3_EBNX_FileOpDone : V3_EBNX_OpError);
    }
    t_MMIEventStruct* pl_Commit = nullptr;
    for (const spvtest::Received& r : got)
      if (r.op == MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ)
        pl_Commit = reinterpret_cast<const t_mmsctr_HandleReq*>(r.bytes.data())->p_MMIEventHandle;
    ASSERT_NE(pl_Commit, nullptr) << "the header update closed";
    EXPECT_NE(pl_Commit, &gs_MmsCommitUpdateMMIEventHandleForSending);
    // Saved: the session's message moved to the box chosen, in the update
    // the commit closes; a failed or refused save moves nothing.
    size_t vl_Moves = 0, vl_Commit = got.size(), vl_Move = got.size();
    for (size_t i = 0; i < got.size(); ++i) {
      if (got[i].op == MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ) vl_Commit = i;
      if (got[i].op != MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ) continue;
      const t_mmsctr_SetHeaderFieldReq f = Field(got[i]);
      if (f.v_HeaderField != MMS_HEADER_FOLDER) continue;
      ++vl_Moves, vl_Move = i;
      EXPECT_EQ(f.v_MessageId, vl_Id);
      EXPECT_EQ(f.v_MessageLocation, c.myfolder ? EMlMyFolder1 : EMlDraft);
    }
    EXPECT_EQ(vl_Moves, e == End::Done ? 1u : 0u);
    if (e == End::Done) {
      EXPECT_LT(vl_Move, vl_Commit);
    }
    EXPECT_EQ(sl_Selected.location, EMlOutbox);
    EXPECT_EQ(Count(PROCESS_MMI, MAPI_MMSCTR_GENERAL_INFORMATION_IND), e == End::Failed ? 1u : 0u);
    EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
    // The commit's reply queues nothing; a second end is no save's.
    t_mmsctr_EventCnf b{};
    b.v_EventId = V3_EBNX_FileOpDone;
    b.p_EvtHandle = &pl_Commit->s_EventHandle;
    FromMms(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), b);
    SaveEnds();
    EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ), 0u);
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 0u);
    EXPECT_TRUE(Posts().empty());
    Press(LK_K_END);
    got.clear();
  }
  gs_MmsContext.p_MM_SelectedMessageHeader = nullptr;
}

// A recipient another row already holds is undone with "Duplicated
// address" (an edited row keeps what it held); an address that fails the
// validation stops the send with "Invalid address".
TEST_F(Flows, DuplicatedAndInvalidRecipientsAreRefused) {
  struct Case {
    const char* row0;    // stored in row 0 ("" none)
    const char* before;  // row 1 before the edit ("" a free row)
    const char* typed;   // typed into row 1
    const char* report;  // "" none
    const char* after;   // row 1's address after it ("" not stored)
  };
  const Case cases[] = {
      {"1002", "", "1002", "Duplicated address", ""},
      {"1002", "1003", "1002", "Duplicated address", "1003"},
      {"+491002", "", "+491002", "Duplicated address", ""},
      {"bob@example.com", "", "bob@example.com", "Duplicated address", ""},
      {"1002", "", "1004", "", "1004"},
  };
  OpenEditor();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.row0 << " " << c.before << " " << c.typed);
    gs_Recipients = {};
    std::strcpy(gs_Recipients.s_RecipientsAddress[0], c.row0);
    gs_Recipients.v_IsStored[0] = true;
    std::strcpy(gs_Recipients.s_RecipientsAddress[1], c.before);
    gs_Recipients.v_IsStored[1] = c.before[0] != 0;
    gs_Recipients.v_RecipientsIndex = 1;
    t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_RECIPIENTS, 0, 0, nullptr, 0};
    mms0_5task(&m);  // the row into the address buffer, as the edit does
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(c.typed);
    Start(mcc_mms_menu_write_send_recipients_set_data);
    if (*c.report != 0) {
      EXPECT_EQ(Report(), c.report);
    }
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
    EXPECT_EQ(gs_Recipients.v_IsStored[1], c.after[0] != 0);
    EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[1], c.after);
    EXPECT_TRUE(gs_Recipients.v_IsStored[0]);
    Press(LK_K_CLEAR);
  }

  // Send with a recipient the validation refuses.
  for (const auto& c : {std::pair<const char*, bool>{"10 02", false}, {"bob@@example.com", false},
                        {"1002", true}}) {
    SCOPED_TRACE(c.first);
    if (gp_MmsEditPage == nullptr) OpenEditor();
    gs_Recipients = {};
    std::strcpy(gs_Recipients.s_RecipientsAddress[0], c.first);
    gs_Recipients.v_IsStored[0] = true;
    Start(mcc_mms_menu_write_send_recipients_init);
    got.clear();
    Press(LK_K_RSOFT);
    if (!c.second) {
      EXPECT_EQ(Report(), "Invalid address");
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_DAL_POST_MSG), 0u) << "nothing sent";
      Press(LK_K_CLEAR);
    } else {
      Report();  // the send notice
      SaveEnds();
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_DAL_POST_MSG), 2u) << "the send's save and the editor's exit";
      EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
    }
  }
  Press(LK_K_END);
  EXPECT_EQ(DspList.pList, nullptr);
}

// The picture and sound items open their folder lists; an empty (here:
// unmounted) folder reports so and the editor comes back.
TEST_F(Flows, PictureAndSoundFoldersOfTheEditor) {
  OpenEditor();
  Press(LK_K_DOWN);  // the picture item
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Add picture");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Downloaded images"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Image empty");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
  EXPECT_EQ(DspList.pList, nullptr);
  EXPECT_TRUE(Called(Calls(), "TASK_MMS_READ_FILE_TABLE"));

  // The sound item the same way: "Add sound", then "Empty".
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Add sound");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Downloaded sounds", "User melodies", "Voice clips"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Empty");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
  EXPECT_EQ(DspList.pList, nullptr);
}

// A page's sound with the silent mode on: "Deactivate silent mode
// first?"; yes switches it off (stored) and goes on to the sounds ("Empty"
// here), no keeps it and shows the folders again, END leaves the editor.
TEST_F(Flows, ASoundWithTheSilentModeOnAsksToSwitchItOff) {
  struct Case {
    u8 key;
    u8 quiet_after;
    const t_mcc* then;  // nullptr: the editor left
  };
  const Case cases[] = {
      {LK_K_LSOFT, 0, mcc_mms_menu_write},
      {LK_K_RSOFT, 1, mcc_mms_menu_write_sound_folder_select},
      {LK_K_END, 1, nullptr},
  };
  enum : u16 { TASK_SET_QUIET = 44, TASK_SET_SAVE = 10 };
  static const t_mcc k_QuietOn[] = {{MCC_TASK, SG_SET, TASK_SET_QUIET, 1, 0, nullptr, 0},
                                    {MCC_TASK, SG_SET, TASK_SET_SAVE, SET_ITEM_QUIET_ONOFF, 0, nullptr, 0},
                                    {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    Start(k_QuietOn);
    ASSERT_EQ(mmi_quiet_mode_onoff, 1u);
    OpenEditor();
    Keys({LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_sound_folder_select));
    Press(LK_K_LSOFT);
    ASSERT_EQ(gs_look.s_me.v_State, MCC_CONFIRM_S);
    EXPECT_STREQ(lk_get_text(gs_look.s_me.p_mcc->v_attrib4), "Deactivate silent mode first?");
    EXPECT_EQ(DspList.pList, nullptr);
    Press(c.key);
    if (c.key == LK_K_LSOFT) {
      EXPECT_EQ(Report(), "Empty");
    }
    EXPECT_EQ(mmi_quiet_mode_onoff, c.quiet_after);
    EXPECT_EQ(*set1_0read_eeprom(SET_ITEM_QUIET_ONOFF), c.quiet_after) << "the stored setting";
    if (c.then != nullptr) {
      EXPECT_TRUE(WaitsIn(c.then));
      EXPECT_EQ(Title(), c.then == mcc_mms_menu_write ? "New [1KB]" : "Add sound");
      Press(LK_K_END);
    }
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_2EditStop();
  }
}

// The debugging menu opened by the engineering menus: its entries, the
// directory entries run and come back to it, the trace filter entries
// (not built) come back at once; the profile menu leads to the profiles.
TEST_F(Flows, DebuggingAndProfileMenus) {
  Start(mcc_mms_debugging_main_menu);
  EXPECT_EQ(Title(), "MMS DEBUG MENU");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Module Selecter", "Protocol Filter", "TFFS Make Base Dir",
                                              "TFFS Read Base Dir", "TFFS Remove Base Dir",
                                              "TFFS Make Default File"}));
  struct Case {
    u8 row;
    const char* action;  // nullptr: none
  };
  const Case cases[] = {
      {2, "TASK_MMS_DEBUGGING_MAKE_BASE_DIR"},
      {3, "TASK_MMS_DEBUGGING_READ_BASE_DIR"},
      {4, "TASK_MMS_DEBUGGING_REMOVE_BASE_DIR"},
      {5, "TASK_MMS_DEBUGGING_MAKE_DEFAULT_FILE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.row));
    ASSERT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
    Keys(std::vector<u8>(c.row, LK_K_DOWN));
    Calls();
    Press(LK_K_LSOFT);
    const auto vl_Calls = Calls();
    EXPECT_EQ(Called(vl_Calls, "_BASE_DIR") || Called(vl_Calls, "_DEFAULT_FILE"), c.action != nullptr);
    EXPECT_TRUE(c.action == nullptr || Called(vl_Calls, c.action));
    EXPECT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
    EXPECT_EQ(DspList.CurList, 0u);
  }

  // The modules' trace filter: MMSDAL and MMI_MMS marked and stored; a
  // mark turned over and left with CLEAR is not stored.
  ASSERT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Module Selecter");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_OK_KEY}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"MMSCTR", "MMSDAL", "MMSNET", "MMSPCI", "MMSCOMMON", "MMSSM",
                                              "MMI_MMS", "Others"}));
  EXPECT_EQ(gv_MmsTraceModuleChecks, 0u) << "nothing stored yet";
  Keys({LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(DspList.CurList, 1u) << "the cursor stays on the row marked";
  Keys({LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(gv_MmsTraceModuleChecks, 0x42u);
  Press(LK_K_RSOFT);
  EXPECT_EQ(Report(), "Saved");
  EXPECT_EQ(gv_ModuleFilterSize, 2u);
  EXPECT_EQ(a_Mms_ModuleFilter[0], 232u);
  EXPECT_EQ(a_Mms_ModuleFilter[1], 126u);
  const u8* b = hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b[0], 232u);
  EXPECT_EQ(b[1], 126u);
  EXPECT_EQ(b[2], 0u);
  ASSERT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
  gv_MmsTraceModuleChecks = 0;
  Press(LK_K_LSOFT);
  EXPECT_EQ(gv_MmsTraceModuleChecks, 0x42u) << "marked from the store";
  Press(LK_K_LSOFT);  // MMSCTR marked, then CLEAR
  Press(LK_K_CLEAR);
  EXPECT_EQ(a_Mms_ModuleFilter[0], 232u);
  EXPECT_EQ(gv_ModuleFilterSize, 2u);

  // The protocol filter.
  ASSERT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
  for (u8 vl_On : {1, 0}) {
    SCOPED_TRACE(int(vl_On));
    Keys({LK_K_DOWN, LK_K_LSOFT});
    EXPECT_EQ(Title(), "Protocol Filter");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Filter OFF", "Filter ON"}));
    EXPECT_EQ(DspList.pList[vl_On != 0 ? 0 : 1].state, 1u) << "the stored state marked";
    for (u16 i = DspList.CurList; i > 0; --i) Press(LK_K_UP);
    if (vl_On != 0) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Report(), "Saved");
    EXPECT_EQ(gv_ProtoSysTraOn, vl_On != 0);
    EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(MMS_BLOCK_TRACE_FILTER)[MMS_TRACE_PROTOCOL], vl_On);
    ASSERT_TRUE(WaitsIn(mcc_mms_debugging_main_menu));
  }
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);

  Start(mcc_mms_profile_main_menu);
  EXPECT_EQ(Title(), "Multimedia message Profiles");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Profile setting", "Current profile"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Profile setting");
  ASSERT_EQ(Rows().size(), 5u);
  Press(LK_K_END);
  Start(mcc_mms_profile_main_menu);
  Keys({LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Title(), "Current profile");
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// ---------------------------------------------------------------- message boxes

// The controller's answer to a box listing: two inbox messages, the newer
// unread and retrieved, the older a notification still to retrieve.
struct Box {
  std::vector<UCS2> from1, from2, subject, to;
  MM_S_MESSAGE_HEADER h[2]{};
  MM_S_MESSAGE_HEADER* p[2]{&h[0], &h[1]};
  MM_S_MESSAGE_HEADER_LIST list{};
  u8 location = MMS_MSGBOX_INBOX;
  static std::vector<UCS2> U(const char* s) {
    std::vector<UCS2> v;
    while (*s) v.push_back(static_cast<u8>(*s++));
    v.push_back(0);
    return v;
  }
  Box() : from1(U("1001/TYPE=PLMN")), from2(U("1003/TYPE=PLMN")), subject(U("Holiday")), to(U("1002/TYPE=PLMN")) {
    Reset();
  }
  // As at first, in place (the list points into the object).
  void Reset() {
    h[0] = {};
    h[1] = {};
    p[0] = &h[0], p[1] = &h[1];
    location = MMS_MSGBOX_INBOX;
    h[0].id = 11, h[0].read = 1, h[0].timestamp.year = 2026, h[0].timestamp.day = 1;
    h[0].messageTypeHeader.mms.pFrom = from2.data();
    h[0].messageTypeHeader.mms.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(2);
    h[0].messageTypeHeader.mms.size = 2100;
    h[1].id = 12, h[1].read = 0, h[1].timestamp.year = 2026, h[1].timestamp.day = 2;
    h[1].messageTypeHeader.mms.pFrom = from1.data();
    h[1].messageTypeHeader.mms.pSubject = subject.data();
    h[1].messageTypeHeader.mms.retrieved = 1;
    h[1].timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 3, 2, 10, 5, 0};
    h[1].messageTypeHeader.mms.pToList = to.data();
    h[1].messageTypeHeader.mms.size = 2600;
    list.size = 2;
    list.ppList = p;
  }
  // The store after a delete: the message leaves the list.
  void Remove(u32 vp_Id) {
    u32 n = 0;
    for (u32 i = 0; i < list.size; ++i)
      if (list.ppList[i]->id != vp_Id) list.ppList[n++] = list.ppList[i];
    list.size = n;
  }
};

class Boxes : public Flows {
 protected:
  void SetUp() override {
    Flows::SetUp();
    on_receive = [this](t_MsgHeader* m) {
      if (m->v_OperationType == MAPI_MMSCTR_MM_LIST_MESSAGES_BY_PARAM_REQ) {
        const auto* r = reinterpret_cast<const t_mmsctr_ListMessagesReq*>(m);
        if (r->v_ListParam == box.location) *r->pp_MessageHeaderList = &box.list;
      } else if (m->v_OperationType == MAPI_MMSCTR_MM_UTIL_GET_HEADER_FIELD_REQ) {
        const auto* r = reinterpret_cast<const t_mmsctr_GetHeaderFieldReq*>(m);
        for (const MM_S_MESSAGE_HEADER& h : box.h)
          if (h.id == r->v_MessageId && r->v_HeaderField == MMS_HEADER_READ_REPORT && r->p_Argument != nullptr)
            *r->p_Argument = static_cast<u32>(h.messageTypeHeader.mms.readReport) << 24;
      } else if (m->v_OperationType == MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ) {
        const auto* r = reinterpret_cast<const t_mmsctr_HandleReq*>(m);
        box.Remove(r->p_MMIEventHandle->v_MessageId);
      }
    };
  }
  void TearDown() override {
    on_receive = nullptr;
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
    Flows::TearDown();
  }
  // The box chosen in the main menu (1 inbox ... 4 my folder).
  void OpenBox(u8 vp_Downs) {
    Start(mcc_mms_main_menu);
    for (u8 i = 0; i < vp_Downs; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
  }
  // The box list's visible rows (subjects) and their status icons.
  static std::vector<std::string> BoxRows() {
    const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
    std::vector<std::string> v;
    for (u8 r = 0; r < l.v_MmsListScreenMaxNum && r < MMS_LIST_MAX_ROWS; ++r) v.emplace_back(l.v_StringRow1[r]);
    return v;
  }
  static std::vector<const u8*> BoxIcons() {
    const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
    return std::vector<const u8*>(l.v_IconRow, l.v_IconRow + std::min<u8>(l.v_MmsListScreenMaxNum, MMS_LIST_MAX_ROWS));
  }
  static std::vector<const u8*> Icons(std::initializer_list<u8> vp_Icons) {
    std::vector<const u8*> v;
    for (u8 i : vp_Icons) v.push_back(mms1_00MmsIcon(i)->bitmap);
    return v;
  }
  // A reply of the controller with no body.
  static void Reply(t_OperationType vp_Op) {
    t_MsgHeader* m = NewMsg(sizeof(t_MsgHeader));
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MMS);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  }
  Box box;
};

TEST_F(Boxes, InboxListsItsMessagesAndOpeningMarksRead) {
  OpenBox(1);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(Title(), "Inbox [1/2]");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(DspList.pList, nullptr) << "the icon list draws the rows";
  EXPECT_EQ(BoxRows(), (std::vector<std::string>{"Holiday", "(No subject)"}));
  EXPECT_EQ(BoxIcons(), Icons({ICON_MMS_INBOX_UNREAD_NORMAL, ICON_MMS_INBOX_NOTI_READ_NORMAL}));
  Calls();
  const u16 vl_Unread = gv_UnreadMessageNumber;
  ASSERT_GT(vl_Unread, 0u);
  got.clear();
  Press(LK_K_LSOFT);
  EXPECT_TRUE(Called(Calls(), "TASK_MMS_ICON_LIST_MENU"));
  EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_InMessageId, 12u);
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 1u) << "the message goes to the viewer";
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_VIEW);
  EXPECT_EQ(gv_UnreadMessageNumber, vl_Unread - 1);
  EXPECT_EQ(box.h[1].read, 1u);
  // The viewer ready: the play resumes; CLEAR leaves it and lists the box.
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
  EXPECT_EQ(Posts(), (std::vector<u16>{V3_EBNX_Resume, V3_EBNX_PlayMode}));
  Press(LK_K_CLEAR);
  EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(BoxIcons()[0], Icons({ICON_MMS_INBOX_READ_NORMAL})[0]);
  EXPECT_EQ(gp_MmsMsgBoxList->v_MmsListItemCurrentIndex, 0u) << "on the message viewed";
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_NONE);

  // A retrieval running: the offer to cancel it; cancelled while it runs,
  // or already done when it finished meanwhile.
  Press(LK_K_DOWN);
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    mms3_12SetRetrievingList(11, 2);
    got.clear();
    Press(LK_K_LSOFT);
    EXPECT_EQ(Report(), "MMS retrieving...");
    EXPECT_EQ(gs_look.s_me.v_State, MCC_CONFIRM_S);
    if (finished) mms3_12SetRetrievingList(11, 0);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Report(), finished ? "Already message processed" : "Cancelled");
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_TM_GET_MESSAGE_CANCEL_REQ), finished ? 0u : 1u);
    EXPECT_FALSE(mms3_130CheckRetrievingListWithMessageId(11));
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  }
  Press(LK_K_CLEAR);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  Press(LK_K_END);
  EXPECT_EQ(DspList.pList, nullptr);
}

// A retrieved message opens in the viewer whatever its notification asked:
// also one retrieved after a deferred notification (its answer given, as
// the handset's automatic reception leaves it); a notification not yet
// retrieved opens its view.
TEST_F(Boxes, ARetrievedMessageIsPlayedAfterADeferredNotificationToo) {
  struct Case {
    u8 v_Type, v_Retrieved, v_PendingAck;
    bool played;
  };
  for (const Case c : {Case{0, 1, 0, true}, Case{2, 1, 0, true}, Case{2, 0, 0, false}, Case{2, 0, 1, false}}) {
    SCOPED_TRACE(testing::Message() << int(c.v_Type) << int(c.v_Retrieved) << int(c.v_PendingAck));
    box.Reset();
    MM_S_MMS_MSG_HDR& m = box.h[1].messageTypeHeader.mms;
    m.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(c.v_Type);
    m.retrieved = c.v_Retrieved;
    m.pendingAck = c.v_PendingAck;
    OpenBox(1);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    got.clear();
    Press(LK_K_LSOFT);
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), c.played ? 1u : 0u);
    if (!c.played) {
      EXPECT_EQ(Title(), "Msg. Notification");
    }
    Press(LK_K_END);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
}

// The box list's window by keys: of 10 messages, UP from the first puts
// the cursor on the last in the bottom row of the window 5..9 and DOWN
// wraps to the first; back from the viewer the box is listed again: the
// unread (and oldest) of 12, first until it is read, is then the last and
// the cursor follows it, the window 7..11.
TEST_F(Boxes, TheBoxListsWindowFollowsItsCursor) {
  constexpr u32 kMessages = 12;
  std::vector<MM_S_MESSAGE_HEADER> h(kMessages);
  std::vector<MM_S_MESSAGE_HEADER*> p(kMessages);
  std::vector<std::vector<UCS2>> subjects;
  for (u32 i = 0; i < kMessages; ++i) subjects.push_back(Box::U(("Message " + std::to_string(i + 1)).c_str()));
  for (u32 i = 0; i < kMessages; ++i) {
    h[i].id = 100 + i, h[i].read = 1;
    h[i].timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2026, 12, 19, 10, static_cast<u8>(50 - i), 0};  // newest first
    h[i].messageTypeHeader.mms.retrieved = 1;
    h[i].messageTypeHeader.mms.pSubject = subjects[i].data();
    h[i].messageTypeHeader.mms.pFrom = box.from1.data();
    h[i].messageTypeHeader.mms.size = 600;
    p[i] = &h[i];
  }
  const t_MmsIconListMenu& l = *gp_MmsMsgBoxList;
  const auto window = [&l] {
    return std::vector<u32>{l.v_MmsListItemCurrentIndex, l.v_MmsListScreenStartIndex, l.v_MmsListScreenSelectedIndex};
  };
  box.list.ppList = p.data();
  box.list.size = 10;
  OpenBox(1);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(window(), (std::vector<u32>{0, 0, 0}));
  Press(LK_K_UP);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(window(), (std::vector<u32>{9, 5, 4}));
  EXPECT_EQ(BoxRows(), (std::vector<std::string>{"Message 6", "Message 7", "Message 8", "Message 9", "Message 10"}));
  EXPECT_EQ(Title(), "Inbox [10/10]");
  Press(LK_K_DOWN);
  EXPECT_EQ(window(), (std::vector<u32>{0, 0, 0}));
  EXPECT_EQ(Title(), "Inbox [1/10]");
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);

  h[kMessages - 1].read = 0;
  box.list.size = kMessages;
  OpenBox(1);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(BoxRows()[0], "Message 12") << "unread first";
  Press(LK_K_LSOFT);
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
  EXPECT_EQ(h[kMessages - 1].read, 1u);
  Press(LK_K_CLEAR);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(window(), (std::vector<u32>{11, 7, 4}));
  EXPECT_EQ(BoxRows()[4], "Message 12");
  EXPECT_EQ(Title(), "Inbox [12/12]");
  got.clear();
  Press(LK_K_LSOFT);
  EXPECT_EQ(gs_MmsPlayMsgMMIEventHandle.v_InMessageId, 111u) << "the message under the cursor opened";
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
  mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  box.Reset();
}

// The viewer's keys: each posts its engine event and the viewer waits on;
// select and SEND open the options over it, CLEAR and the right soft key
// leave it for the box, END leaves the MMS screens.
TEST_F(Boxes, TheViewersKeys) {
  struct Case {
    u8 key;
    std::vector<u16> posts;
    const t_mcc* waits;  // null: ended
  };
  const Case cases[] = {
      {LK_K_LEFT, {V3_EBNX_PreviousSlide}, mcc_mms_menu_msgbox_preview_start},
      {LK_K_RIGHT, {V3_EBNX_NextSlide}, mcc_mms_menu_msgbox_preview_start},
      {LK_K_UP, {V3_EBNX_ScrollUp}, mcc_mms_menu_msgbox_preview_start},
      {LK_K_DOWN, {V3_EBNX_ScrollDown}, mcc_mms_menu_msgbox_preview_start},
      {LK_K_LSOFT, {}, mcc_mms_menu_msgbox_option},
      {LK_K_SEND, {}, mcc_mms_menu_msgbox_option},
      {LK_K_CLEAR, {V3_EBNX_Exit}, mcc_mms_menu_msgbox_list},
      {LK_K_RSOFT, {V3_EBNX_Exit}, mcc_mms_menu_msgbox_list},
      {LK_K_END, {V3_EBNX_Exit}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.key));
    OpenBox(1);
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_preview_start));
    Posts();
    Press(c.key);
    EXPECT_EQ(Posts(), c.posts);
    if (c.waits != nullptr) {
      EXPECT_TRUE(WaitsIn(c.waits));
    } else {
      EXPECT_FALSE(Running());
    }
    if (c.waits == mcc_mms_menu_msgbox_option) {
      EXPECT_EQ(Title(), "Options");
      EXPECT_EQ(Rows().size(), 10u);
      Press(LK_K_CLEAR);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_preview_start)) << "back to the viewer";
    }
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
  }
}

// The viewer's refusals: an incomplete message may be deleted, any other
// error is "Unable to process"; a broken message offers "No name".
TEST_F(Boxes, AMessageTheViewerRefusesMayBeDeleted) {
  // An incomplete message (status 701): "Incomplete message", "Delete?".
  OpenBox(1);
  Press(LK_K_LSOFT);
  gv_EVPlayErrorStatus = 701;
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR);
  EXPECT_EQ(Report(), "Incomplete message");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_CONFIRM_S);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Deleted");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ), 1u);
  EXPECT_EQ(gs_MmsDeleteMsgMMIEventHandle.v_MessageId, 12u);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(BoxRows(), std::vector<std::string>{"(No subject)"});
  Press(LK_K_END);

  // Any other error.
  got.clear();
  box.h[0].messageTypeHeader.mms.retrieved = 1;
  box.h[0].messageTypeHeader.mms.retrievalType = static_cast<Q7_E_MMS_RETRIEVAL_CONDITION>(0);
  OpenBox(1);
  Press(LK_K_LSOFT);
  gv_EVPlayErrorStatus = 22;
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_ERR);
  EXPECT_EQ(Report(), "Unable to process");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ), 0u);
  Press(LK_K_END);

  // Broken (retrieved in no known way): "No name"; Exit keeps it.
  box.h[0].messageTypeHeader.mms.retrieved = 0;
  OpenBox(1);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Confirming(), "No name");
  EXPECT_EQ(gs_look.s_me.v_State, MCC_CONFIRM_S);
  Press(LK_K_RSOFT);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(BoxRows().size(), 1u);
  Press(LK_K_END);
  EXPECT_EQ(DspList.pList, nullptr);
}

// The options of a played message, by box: Delete asks and deletes,
// Replay plays again, Forward and Send open the editor (the walks of
// these are BoxOptionsBeginAMessageInTheEditor).
TEST_F(Boxes, BoxOptionsByBox) {
  struct Case {
    u8 box, downs;  // the main menu's entry
    std::vector<std::string> rows;
    u8 option;        // rows down to the option
    const char* what;  // "delete", "replay" or "back"
  };
  const std::vector<std::string> inbox = {"Delete", "Replay", "Reply", "Reply all", "Forward",
                                          "Call back", "Save media", "Cut address", "Properties", "Move to My folder"};
  const std::vector<std::string> outbox = {"Delete", "Replay", "Send", "Properties", "Move to My folder"};
  const std::vector<std::string> draft = {"Send", "Replay", "Delete", "Properties"};
  const std::vector<std::string> myfolder = {"Delete", "Replay", "Send", "Save media", "Cut address", "Properties"};
  const Case cases[] = {
      {MMS_MSGBOX_INBOX, 1, inbox, 0, "delete"},     {MMS_MSGBOX_INBOX, 1, inbox, 1, "replay"},
      {MMS_MSGBOX_INBOX, 1, inbox, 8, "properties"}, {MMS_MSGBOX_INBOX, 1, inbox, 4, "editor"},
      {MMS_MSGBOX_OUTBOX, 2, outbox, 3, "properties"}, {MMS_MSGBOX_OUTBOX, 2, outbox, 0, "delete"},
      {MMS_MSGBOX_INBOX, 1, inbox, 9, "move"},         {MMS_MSGBOX_OUTBOX, 2, outbox, 4, "move"},
      {MMS_MSGBOX_OUTBOX, 2, outbox, 1, "replay"},   {MMS_MSGBOX_DRAFT, 3, draft, 2, "delete"},
      {MMS_MSGBOX_DRAFT, 3, draft, 0, "editor"},       {MMS_MSGBOX_MYFOLDER1, 4, myfolder, 0, "delete"},
      {MMS_MSGBOX_MYFOLDER1, 4, myfolder, 1, "replay"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.box) << " " << int(c.option));
    box.Reset();
    box.location = c.box;
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);  // the options open on their first row
    got.clear();
    OpenBox(c.downs);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
    EXPECT_EQ(Rows(), c.rows);
    for (u8 i = 0; i < c.option; ++i) Press(LK_K_DOWN);
    Posts();
    Press(LK_K_LSOFT);
    const std::string what = c.what;
    if (what == "delete") {
      EXPECT_EQ(Confirming(), "Delete?");
      Press(LK_K_LSOFT);
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_EQ(Report(), "Deleted");
      EXPECT_EQ(box.list.size, 1u);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    } else if (what == "move") {
      EXPECT_EQ(Report(), "Moved");
      const spvtest::Received* r = Last(PROCESS_MMS, MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ);
      ASSERT_NE(r, nullptr);
      t_mmsctr_SetHeaderFieldReq m{};
      std::memcpy(static_cast<void*>(&m), r->bytes.data(), std::min(r->bytes.size(), sizeof m));
      EXPECT_EQ(m.v_HeaderField, MMS_HEADER_FOLDER);
      EXPECT_EQ(m.v_MessageId, 12u);
      EXPECT_EQ(m.v_MessageLocation, EMlMyFolder1);
      // In an update of its own (the store refuses a field outside one).
      size_t vl_Begin = got.size(), vl_Set = got.size(), vl_Commit = got.size();
      for (size_t i = 0; i < got.size(); ++i) {
        if (got[i].op == MAPI_MMSCTR_MM_BEGIN_UPDATE_HEADER_REQ) vl_Begin = i;
        if (&got[i] == r) vl_Set = i;
        if (got[i].op == MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ) {
          vl_Commit = i;
          const t_MMIEventStruct* e = reinterpret_cast<const t_mmsctr_HandleReq*>(got[i].bytes.data())->p_MMIEventHandle;
          EXPECT_EQ(e->v_MessageId, 12u);
          EXPECT_EQ(e->v_MMIEventType, MMI_NO_MSG);
        }
      }
      EXPECT_LT(vl_Begin, vl_Set);
      EXPECT_LT(vl_Set, vl_Commit);
      EXPECT_NE(vl_Commit, got.size());
      EXPECT_EQ(box.h[1].location, EMlMyFolder1);
      // Its commit's reply queues nothing, whatever the editor's mode.
      const u8 vl_Mode = gv_MmsEditorMode;
      gv_MmsEditorMode = MMS_EDITOR_SENDING;
      t_mmsctr_EventCnf b{};
      b.v_EventId = V3_EBNX_FileOpDone;
      b.v_MessageParam = 12;
      b.p_EvtHandle = &gs_MmsCommitUpdateMMIEventHandleForFolder.s_EventHandle;
      FromMms(mmsctr_Cnf(MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), b);
      gv_MmsEditorMode = vl_Mode;
      EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_SEND_SESSION_REQ), 0u);
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    } else if (what == "properties") {
      ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_showdetail));
      EXPECT_EQ(Title(), "Properties");
      EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{0, SK_EXIT}));
      const bool inbox_box = c.box == MMS_MSGBOX_INBOX;
      // The module's detail screen: date, the correspondents, size, ...
      const std::vector<std::string> lines = DetailLines();
      ASSERT_GE(lines.size(), 10u);
      EXPECT_EQ(lines[0], "Date");
      EXPECT_EQ(lines[1], "02.03.2026 10:05");
      EXPECT_EQ(lines[2], inbox_box ? "From" : "To");
      EXPECT_EQ(lines[3].substr(0, 4), inbox_box ? "1001" : "1002");
      const auto size = std::find(lines.begin(), lines.end(), "Size");
      ASSERT_NE(size, lines.end());
      ASSERT_NE(size + 1, lines.end());
      EXPECT_EQ(size[1], "3 KB");
      EXPECT_EQ(DspList.pList, nullptr) << "no framework list under it";
      Press(LK_K_CLEAR);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    } else if (what == "replay") {
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 1u) << "played again";
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
      Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_preview_start));
    } else {
      ASSERT_EQ(what, "editor");
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_NE(gp_MmsEditPage, nullptr);
      EditorStarts(30, true);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
      Press(LK_K_END);
      EXPECT_EQ(Confirming(), "Save to draft?");
      Press(LK_K_RSOFT);
    }
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
}

// Reply, Reply all, Forward and Send from the options: the viewer closes,
// the editor starts in its way (a new document, or the message's own
// opened), waits for the controller, shows the subject and recipients the
// way gives, and comes back to the same box when left unsaved (the new
// store entry deleted).
TEST_F(Boxes, BoxOptionsBeginAMessageInTheEditor) {
  struct Case {
    u8 box, downs, option;
    const char* title;                     // the box's
    bool open;                             // the message's own document
    const char* subject;                   // in the editor
    std::vector<std::string> recipients;  // stored
  };
  const Case cases[] = {
      {MMS_MSGBOX_INBOX, 1, 2, "Inbox", false, "RE:Holiday", {"1001"}},
      {MMS_MSGBOX_INBOX, 1, 3, "Inbox", false, "RE:Holiday", {"1001", "1002"}},
      {MMS_MSGBOX_INBOX, 1, 4, "Inbox", true, "FW:Holiday", {}},
      {MMS_MSGBOX_OUTBOX, 2, 2, "Outbox", true, "Holiday", {"1002"}},
      {MMS_MSGBOX_DRAFT, 3, 0, "Draft", true, "Holiday", {"1002"}},
      {MMS_MSGBOX_MYFOLDER1, 4, 2, "My folder", true, "Holiday", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.box) << " " << int(c.option));
    box.Reset();
    box.location = c.box;
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    got.clear();
    OpenBox(c.downs);
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    for (u8 i = 0; i < c.option; ++i) Press(LK_K_DOWN);
    Posts();
    Calls();
    Press(LK_K_LSOFT);
    if (c.option == 3 && c.box == MMS_MSGBOX_INBOX) {
      // Reply all reads the own number first: none stored.
      EXPECT_EQ(Count(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ), 1u);
      NoOwnNumber();
    }
    EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ), 1u);
    EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
    ASSERT_NE(gp_MmsEditPage, nullptr);
    EXPECT_FALSE(WaitsIn(mcc_mms_menu_write)) << "the editor waits for its document";
    EXPECT_EQ(gv_MmsEditorMode, c.open ? MMS_EDITOR_FORWARD : MMS_EDITOR_CREATE);
    if (c.open) {
      EXPECT_EQ(gs_MmsContextEvent.v_InMessageId, 12u) << "the message's own document";
    }
    EditorStarts(31, c.open);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write));
    EXPECT_EQ(Title().rfind("New [", 0), 0u) << Title();
    EXPECT_STREQ(gp_MmsEditPage->s_Subject.a_Title, c.subject);
    std::vector<std::string> to;
    for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i)
      if (gs_Recipients.v_IsStored[i]) to.emplace_back(gs_Recipients.s_RecipientsAddress[i]);
    EXPECT_EQ(to, c.recipients);
    // Left unsaved: the new entry goes, the box comes back.
    got.clear();
    Press(LK_K_CLEAR);
    EXPECT_EQ(Confirming(), "Save to draft?");
    Press(LK_K_RSOFT);
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    const spvtest::Received* d = Last(PROCESS_MMS, MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ);
    EXPECT_NE(d, nullptr) << "the unsaved entry deleted";
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    EXPECT_EQ(Title().rfind(std::string(c.title) + " [1/", 0), 0u) << Title();
    EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_MAIN);
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
}

// The editor's start refused by the controller, and a forward over the
// size limit: a report, the editor stopped, back to the box.
TEST_F(Boxes, AnEditorTheControllerRefusesGoesBackToTheBox) {
  for (bool too_big : {false, true}) {
    SCOPED_TRACE(too_big);
    box.Reset();
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    got.clear();
    OpenBox(1);
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Press(LK_K_LSOFT);
    for (u8 i = 0; i < 4; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);  // Forward
    ASSERT_NE(gp_MmsEditPage, nullptr);
    if (too_big) {
      gp_MmsEditPage->v_SizeOfMsg = 60000;
      Answer(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_CNF);
      EXPECT_EQ(Report(), "Cannot\nadd more\nMax: 50KB");
    } else {
      Answer(MAPI_MMSCTR_CHECK_EDITOR_VIEWER_ERR);
      EXPECT_EQ(Report(), "Unable to process");
    }
    EXPECT_EQ(gp_MmsEditPage, nullptr);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    EXPECT_EQ(Title().rfind("Inbox [1/", 0), 0u) << Title();
    Press(LK_K_END);
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
}

// A protected message (the box list keeps the marks, the message's DRM
// mark 2): Forward reports "DRM message. Can't Forward" and the options stay,
// the viewer open and no editor started.
TEST_F(Boxes, AProtectedMessageIsNotForwarded) {
  box.h[1].drmSet = 2;
  OpenBox(1);
  Press(LK_K_LSOFT);
  Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
  for (u8 i = 0; i < 4; ++i) Press(LK_K_DOWN);
  Posts();
  got.clear();
  Press(LK_K_LSOFT);  // Forward
  EXPECT_EQ(Report(), "DRM message.\nCan't Forward");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_CREATE_MESSAGE_ENTRY_REQ), 0u);
  EXPECT_EQ(Posts(), std::vector<u16>{}) << "the viewer stays open";
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// A message that asks for a read report: the question before its options;
// No stores the answer and shows the options; Yes sends the read reply
// (to the sender, through the editor's start and the send) and plays the
// message again; the question comes once.
TEST_F(Boxes, AReadReplyIsAskedOnceAndSentOnYes) {
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    box.Reset();
    box.h[1].messageTypeHeader.mms.readReport = 1;
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    got.clear();
    OpenBox(1);
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Posts();
    Press(LK_K_LSOFT);
    EXPECT_EQ(Confirming(), "Requested\nRead reply.\nSend ?");
    Press(yes ? LK_K_LSOFT : LK_K_RSOFT);
    EXPECT_EQ(box.h[1].messageTypeHeader.mms.readReport, 0u) << "the answer stored";
    const spvtest::Received* r = Last(PROCESS_MMS, MAPI_MMSCTR_MM_UTIL_SET_HEADER_FIELD_REQ);
    ASSERT_NE(r, nullptr);
    t_mmsctr_SetHeaderFieldReq f{};
    std::memcpy(static_cast<void*>(&f), r->bytes.data(), std::min(r->bytes.size(), sizeof f));
    EXPECT_EQ(f.v_HeaderField, MMS_HEADER_READ_REPORT);
    EXPECT_EQ(f.v_MessageId, 12u);
    EXPECT_EQ(f.v_Argument, 0u);
    if (!yes) {
      ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
      Press(LK_K_CLEAR);
    } else {
      EXPECT_EQ(Count(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ), 1u) << "the own number read";
      NoOwnNumber();
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_READ_REPLY);
      ASSERT_NE(gp_MmsEditPage, nullptr);
      EXPECT_STREQ(gp_MmsEditPage->s_Subject.a_Title, "Read:Holiday");
      EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], "1001");
      EditorStarts(41);
      // The editor left at once: its exit and the play again wait for the
      // save's end.
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 0u) << "no play before the editor's exit";
      SaveEnds();
      // The read text on the page, the send, the editor closed, the message
      // played again.
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_COMMIT_UPDATE_HEADER_REQ), 1u);
      EXPECT_EQ(gp_MmsEditPage, nullptr);
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ), 0u) << "a sent entry stays";
      EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 1u) << "played again";
      const std::vector<u16> posts = Posts();
      for (u16 e : {V3_EBNX_InsertNewSlide, V3_EBNX_InsertString, V3_EBNX_SaveMsg, V3_EBNX_Exit})
        EXPECT_NE(std::find(posts.begin(), posts.end(), e), posts.end()) << e;
      Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    }
    // Asked once: select now opens the options.
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_preview_start));
    Press(LK_K_LSOFT);
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
}

// Call back from the inbox's options: refused while the browser runs and
// when the sender is no phone number (the options again); else the viewer
// closes and the call module dials the sender's number.
TEST_F(Boxes, CallBackDialsTheSendersNumber) {
  struct Case {
    u8 browser;
    const char* from;
    const char* report;  // nullptr: dialled
  };
  const Case cases[] = {
      {1, "1001/TYPE=PLMN", "Please end browser"},
      {0, "bob@example.com", "No number"},
      {0, "+331001/TYPE=PLMN", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from);
    box.Reset();
    const std::vector<UCS2> vl_From = Box::U(c.from);
    box.h[1].messageTypeHeader.mms.pFrom = const_cast<UCS2*>(vl_From.data());
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    gv_BrowserActivated = c.browser;
    OpenBox(1);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    Keys(std::vector<u8>(5, LK_K_DOWN));
    EXPECT_EQ(Rows()[DspList.CurList], "Call back");
    Posts();
    got.clear();
    Press(LK_K_LSOFT);
    if (c.report != nullptr) {
      EXPECT_EQ(Report(), c.report);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
      EXPECT_EQ(Posts(), std::vector<u16>{}) << "the viewer stays";
      Press(LK_K_END);
    } else {
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_STREQ(lk3_3ReadEditBuffer(), "+331001");
      // The call module dials it: first the dialled number's name looked
      // up in the phonebook.
      EXPECT_TRUE(WaitsIn(mcc_dir_search_call_name));
      EXPECT_EQ(DspList.pList, nullptr);
      continue;  // the last case
    }
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
    mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
  }
  gv_BrowserActivated = 0;
}

// END, CLEAR and the right soft key in each list screen of the boxes
// release its list once (a list shown after CLEAR is the next screen's).
TEST_F(Boxes, EndClearAndExitInEveryBoxScreenReleaseItsList) {
  struct Screen {
    const char* name;
    u8 row;                  // the message opened
    std::vector<u8> keys;    // from the opened message to the screen
    const t_mcc* script;
    bool list;               // a framework list (the detail screens have none)
  };
  const Screen screens[] = {
      {"options", 0, {LK_K_LSOFT}, mcc_mms_menu_msgbox_option, true},
      {"properties", 0, {LK_K_LSOFT, LK_K_UP, LK_K_UP, LK_K_LSOFT}, mcc_mms_menu_msgbox_option_showdetail, false},
      {"notification", 1, {}, mcc_mms_menu_msgbox_inbox_notification, false},
      {"notification options", 1, {LK_K_LSOFT}, mcc_mms_menu_msgbox_inbox_notification_option, true},
  };
  for (const Screen& sc : screens) {
    for (u8 key : {LK_K_END, LK_K_CLEAR, LK_K_RSOFT}) {
      SCOPED_TRACE(testing::Message() << sc.name << " key " << int(key));
      std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
      const int held = Held();
      OpenBox(1);
      if (sc.row != 0) Press(LK_K_DOWN);
      Press(LK_K_LSOFT);
      if (sc.row == 0) Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
      Keys(sc.keys);
      ASSERT_TRUE(WaitsIn(sc.script));
      ASSERT_EQ(DspList.pList != nullptr, sc.list);
      Press(key);
      if (key == LK_K_END) {
        EXPECT_FALSE(Running());
        EXPECT_EQ(DspList.pList, nullptr);
      }
      Press(LK_K_END);
      EXPECT_FALSE(Running());
      EXPECT_EQ(DspList.pList, nullptr);
      mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
      box.Reset();
      EXPECT_EQ(Held(), held);
    }
  }
}

// Delete all, with "All" ticked: "Delete all?", then the messages deleted
// one a step through the controller, "Deleted", the main menu.
TEST_F(Boxes, DeleteAllDeletesEveryMessageOfTheBoxesTicked) {
  Start(mcc_mms_menu_delete_all_msg_init);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_delete_all_msg));
  Press(LK_K_LSOFT);  // All
  EXPECT_EQ(gv_MessageDeleteAll, 63u);
  got.clear();
  Press(LK_K_RSOFT);  // Delete
  EXPECT_EQ(Confirming(), "Delete all?");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Deleted");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_MM_DELETE_MESSAGE_REQ), 2u);
  EXPECT_EQ(box.list.size, 0u);
  EXPECT_EQ(gv_MessageDeleteAll, 0u);
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// With too little engine heap a send, a play and a retrieval are refused
// with "Out of resource"; nothing goes to the controller.
TEST_F(Boxes, TooLittleEngineHeapRefusesSendPlayAndRetrieve) {
  g_Heap = 20000;  // a play of the 2,600-byte message needs 26,980
  OpenBox(1);
  got.clear();
  Press(LK_K_LSOFT);  // the retrieved message: play
  EXPECT_EQ(Report(), "Out of resource");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 0u);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  Keys({LK_K_DOWN, LK_K_LSOFT, LK_K_LSOFT, LK_K_LSOFT});  // the notification: Retrieve
  EXPECT_EQ(Report(), "Out of resource");
  EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ), 0u);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  Press(LK_K_END);

  OpenEditor();
  gs_Recipients = {};
  std::strcpy(gs_Recipients.s_RecipientsAddress[0], "1002");
  gs_Recipients.v_IsStored[0] = true;
  Start(mcc_mms_menu_write_send_recipients_init);
  got.clear();
  Press(LK_K_RSOFT);
  EXPECT_EQ(Report(), "Out of resource");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_DAL_POST_MSG), 0u);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write_send_recipients_init));
  Press(LK_K_END);
  if (Running()) Press(LK_K_RSOFT);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// A notification in the inbox: its view and options; Retrieve queues a
// background retrieval (or "Please try again" with every session in use),
// Delete asks and deletes.
TEST_F(Boxes, NotificationViewRetrievesOrDeletes) {
  OpenBox(1);
  Press(LK_K_DOWN);
  Calls();
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_inbox_notification));
  EXPECT_EQ(Title(), "Msg. Notification");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_OPTIONS, SK_EXIT}));
  const std::vector<std::string> lines = DetailLines();
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Subject");
  EXPECT_EQ(lines[3], "3 KB");
  EXPECT_EQ(lines[5], "1003");
  EXPECT_EQ(Count(PROCESS_MMS, MAPI_MMSCTR_EV_PLAY_MESSAGE_REQ), 0u) << "a notification is not played";
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_inbox_notification_option));
  EXPECT_EQ(Title(), "Options");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Retrieve", "Delete"}));
  // Retrieve: queued with the scheduler, back to the box.
  got.clear();
  Press(LK_K_LSOFT);
  EXPECT_EQ(Count(PROCESS_MMSSM, MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ), 1u);
  EXPECT_EQ(gv_MmsEditorMode, MMS_EDITOR_RETRIEVING);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  // Delete from the view's options.
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_inbox_notification));
  Keys({LK_K_LSOFT, LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Confirming(), "Delete?");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Deleted");
  EXPECT_EQ(gs_MmsDeleteMsgMMIEventHandle.v_MessageId, 11u);
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
  EXPECT_EQ(BoxRows().size(), 1u);
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// ---------------------------------------------------------------- delete all

TEST_F(Flows, DeleteAllTakesABusyOutboxOutOfTheChoice) {
  Start(mcc_mms_menu_delete_all_msg);
  EXPECT_EQ(Title(), "Delete all");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_DELETE}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"All", "Inbox read", "Inbox unread", "Outbox", "Draft", "My folder"}));
  // Nothing ticked.
  Press(LK_K_RSOFT);
  EXPECT_EQ(Report(), "Nothing Selected");
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_delete_all_msg));
  // Outbox ticked while a send runs.
  Keys({LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(gv_MessageDeleteAll, 0x8u);
  EXPECT_EQ(DspList.pList[3].ExtItem, 27u) << "checked";
  ASSERT_TRUE(mms3_112SetSendingMmsStatus(5, MMS_SENDING));
  Press(LK_K_RSOFT);
  EXPECT_EQ(Report(), "Sending");
  EXPECT_EQ(gv_MessageDeleteAll, 0u);
  EXPECT_EQ(Report(), "Nothing Selected");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_delete_all_msg));
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// ---------------------------------------------------------------- settings

// Profiles: the current one chosen from the five, "Current profile
// changed"; a profile's name typed, shown as its menu's title and in the
// lists.
TEST_F(Flows, ProfilesChosenAndNamed) {
  Start(mcc_mms_menu_setting);
  Keys({LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network));
  EXPECT_EQ(Title(), "Multimedia message Profiles");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Current profile", "Profile setting"}));
  const u8 vl_Current = mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Current profile");
  ASSERT_EQ(Rows().size(), 5u);
  EXPECT_EQ(DspList.CurList, vl_Current % 5) << "on the current profile";
  Keys(std::vector<u8>((vl_Current % 5 == 4) ? 0 : 1, LK_K_DOWN));
  const u16 vl_Chosen = DspList.CurList;
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "Current profile changed");
  EXPECT_EQ(mms4_0read_eeprom(MMS_EEPROM_CURRENT_SERVER), vl_Chosen);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network));

  // The third profile named "Work".
  Keys({LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Title(), "Profile setting");
  Keys(std::vector<u8>(2 > DspList.CurList ? 2 - DspList.CurList : 0, LK_K_DOWN));
  Keys(std::vector<u8>(DspList.CurList > 2 ? DspList.CurList - 2 : 0, LK_K_UP));
  Press(LK_K_LSOFT);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_change));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Profile name", "Server URL", "GPRS setting", "Bearer"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SAVE, SK_EXIT}));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("Work");
  Start(mcc_mms_menu_setting_network_server_settings_change_name_set_data);
  EXPECT_EQ(Report(), "Saved");
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_change));
  EXPECT_EQ(Title(), "Work");
  EXPECT_STREQ(reinterpret_cast<const char*>(wap1_0ReadEeprom(WAP_ID_PROFILE_NAME, MMS_FIRST_PROFILE + 2)), "Work");
  Press(LK_K_CLEAR);
  EXPECT_EQ(Title(), "Profile setting");
  EXPECT_EQ(Rows()[2], "Work");
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

// A profile's GPRS settings typed into the framework's network settings
// editors: each stored in the profile chosen (an address in its dotted
// form, the number editor's '*' as its separator), "Saved" and the
// controller told; an address the check refuses asks again with "Wrong IP
// address"; what the field cannot hold is "Not saved" and the stored value
// stays. The bearer list stands on the stored bearer and stores the choice.
TEST_F(Flows, AProfilesGprsSettingsAndBearer) {
  gs_MMSServerProfile_Index = 1;
  const u8 vl_Profile = MMS_FIRST_PROFILE + 1;
  const std::string vl_OtherApn = reinterpret_cast<const char*>(wap1_0ReadEeprom(WAP_ID_GPRS_APN, MMS_FIRST_PROFILE));
  Start(mcc_mms_menu_setting_network_server_settings_change);
  Keys({LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_gprs_settings));
  EXPECT_EQ(Title(), "GPRS setting");
  EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SELECT, SK_EXIT}));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"IP address", "IP port", "APN", "Login ID", "Password"}));

  // The editor ends with Save in the editor process, not here: its store
  // script is started with the typed text.
  struct Case {
    u8 row, editor, id;
    const t_mcc* save;
    const char* typed;
    const char* stored;  // read back after it
    const char* report;
  };
  const std::string vl_LongPassword(WAP_GPRS_PASSWORD_SIZE, 'p');
  const t_mcc* const k_Ip = mcc_mms_menu_setting_network_server_settings_gprs_ip_address_check;
  const t_mcc* const k_Pw = mcc_mms_menu_setting_network_server_settings_gprs_password_changed;
  const Case cases[] = {
      {0, 50, WAP_ID_GPRS_ADDRESS, k_Ip, "10*0*0*1", "10.0.0.1", "Saved"},
      {0, 50, WAP_ID_GPRS_ADDRESS, k_Ip, "192.168.1.300", "10.0.0.1", "Wrong IP address"},
      {0, 50, WAP_ID_GPRS_ADDRESS, k_Ip, "1.2.3.4.5", "10.0.0.1", "Not saved"},
      {0, 50, WAP_ID_GPRS_ADDRESS, k_Ip, "", "0.0.0.0", "Saved"},
      {1, 51, WAP_ID_GPRS_PORT, mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed, "8080", "8080", "Saved"},
      {1, 51, WAP_ID_GPRS_PORT, mcc_mms_menu_setting_network_server_settings_gprs_ip_port_changed, "70000", "8080", "Not saved"},
      {2, 52, WAP_ID_GPRS_APN, mcc_mms_menu_setting_network_server_settings_apn_changed, "internet", "internet", "Saved"},
      {3, 53, WAP_ID_GPRS_LOGIN, mcc_mms_menu_setting_network_server_settings_gprs_login_changed, "user", "user", "Saved"},
      {4, 54, WAP_ID_GPRS_PASSWORD, k_Pw, "s3cret", "s3cret", "Saved"},
      {4, 54, WAP_ID_GPRS_PASSWORD, k_Pw, vl_LongPassword.c_str(), "s3cret", "Not saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_gprs_settings));
    Keys(std::vector<u8>(c.row, LK_K_DOWN));
    const std::string vl_Before = reinterpret_cast<const char*>(wap1_0ReadEeprom(c.id, vl_Profile));
    Press(LK_K_LSOFT);
    EXPECT_EQ(gs_Editor.v_Editor, c.editor);
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SAVE, SK_EXIT}));
    // The editor opens on the stored value, but never shows the password.
    EXPECT_STREQ(lk3_3ReadEditBuffer(), c.id == WAP_ID_GPRS_PASSWORD ? "" : vl_Before.c_str());
    EXPECT_EQ(DspList.pList, nullptr);
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(c.typed);
    g_Traces.clear();
    Start(c.save);
    EXPECT_EQ(Report(), c.report);
    EXPECT_STREQ(reinterpret_cast<const char*>(wap1_0ReadEeprom(c.id, vl_Profile)), c.stored);
    bool vl_Told = false;
    for (const std::string& t : g_Traces) vl_Told |= t.find("BSRP_MMS_CHANGED_PARAMETER_ASER") != std::string::npos;
    if (std::string(c.report) == "Wrong IP address") {
      EXPECT_FALSE(vl_Told);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_edit_ip_address)) << "asked again";
      EXPECT_STREQ(lk3_3ReadEditBuffer(), c.typed) << "with what was typed";
      Start(mcc_mms_menu_setting_network_server_settings_gprs_settings);
    } else {
      EXPECT_TRUE(vl_Told);
    }
  }
  EXPECT_EQ(reinterpret_cast<const char*>(wap1_0ReadEeprom(WAP_ID_GPRS_APN, MMS_FIRST_PROFILE)), vl_OtherApn)
      << "another profile keeps its own";

  // The bearer.
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_gprs_settings));
  Press(LK_K_CLEAR);
  ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_change));
  for (u8 vl_Bearer : {MMS_BEARER_GPRS_ONLY, MMS_BEARER_GSM_ONLY, MMS_BEARER_GPRS_FIRST}) {
    SCOPED_TRACE(int(vl_Bearer));
    const u8 vl_Stored = wap1_0ReadEeprom(WAP_ID_BEARER, vl_Profile)[0];
    Keys({LK_K_DOWN, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_bearer_menu));
    EXPECT_EQ(Title(), "Bearer");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"GSM only", "GPRS first", "GPRS only"}));
    EXPECT_EQ(DspList.CurList, vl_Stored >= 1 && vl_Stored <= 3 ? vl_Stored - 1u : 0u) << "on the stored bearer";
    while (DspList.CurList > vl_Bearer - 1u) Press(LK_K_UP);
    while (DspList.CurList < vl_Bearer - 1u) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Report(), "Saved");
    EXPECT_EQ(wap1_0ReadEeprom(WAP_ID_BEARER, vl_Profile)[0], vl_Bearer);
    EXPECT_EQ(gv_MMSBearerSelected, vl_Bearer);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_setting_network_server_settings_change));
  }
  Press(LK_K_END);
  EXPECT_FALSE(Running());
  EXPECT_EQ(DspList.pList, nullptr);
}

TEST_F(Flows, SettingsRadioListsStoreTheChoice) {
  Start(mcc_mms_menu_setting);
  EXPECT_EQ(Title(), "Multimedia message settings");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Send settings", "Receive settings", "Multimedia message Profiles"}));
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Send settings");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Priority", "Validity period", "Delivery after", "Address hiding",
                                              "Delivery report", "Read reply"}));
  Press(LK_K_CLEAR);
  Keys({LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Title(), "Receive settings");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Msg. reception", "Anonymous reject", "Adverts reject",
                                              "Report allowed "}));
  Press(LK_K_END);
  EXPECT_EQ(DspList.pList, nullptr);

  struct Case {
    u8 group, item, choice;  // rows down in the settings, the group, the list
    const char* title;
    std::vector<std::string> rows;
    u8 record;
    const char* report;
  };
  const Case cases[] = {
      {0, 0, 2, "Priority", {"Low", "Normal", "High"}, MMS_EEPROM_PRIORITY, "Saved"},
      {0, 1, 5, "Validity period", {"1 Hour", "6 Hours", "12 Hours", "1 Day", "1 Week", "Maximum"},
       MMS_EEPROM_VALIDITY_PERIOD, "Saved"},
      {0, 2, 7, "Delivery after",
       {"Immediately", "1 hour", "6 hours", "12 hours", "1 day", "3 days", "1 week", "1 month"},
       MMS_EEPROM_DELIVERY_AFTER, "Saved"},
      {0, 3, 1, "Address hiding", {"Off", "On"}, MMS_EEPROM_ADDRESS_HIDING,
       "If you tick this option your operator may not send messages"},
      {0, 3, 0, "Address hiding", {"Off", "On"}, MMS_EEPROM_ADDRESS_HIDING, "Saved"},
      {0, 4, 1, "Delivery report", {"Off", "On"}, MMS_EEPROM_DELIVERY_REPORT, "Saved"},
      {0, 5, 1, "Read reply", {"Off", "On"}, MMS_EEPROM_READ_REPLY, "Saved"},
      {1, 0, 1, "Msg. reception", {"Manual", "Automatic", "Reject"}, MMS_EEPROM_MESSAGE_RECEPTION, "Saved"},
      {1, 1, 1, "Anonymous reject", {"Off", "On"}, MMS_EEPROM_ANONYMOUS_REJECT, "Saved"},
      {1, 2, 1, "Adverts reject", {"Off", "On"}, MMS_EEPROM_ADVERTISE_REJECT, "Saved"},
      {1, 3, 1, "Report allowed ", {"Off", "On"}, MMS_EEPROM_REPORT_ALLOWED, "Saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    Start(mcc_mms_menu_setting);
    for (u8 i = 0; i < c.group; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    for (u8 i = 0; i < c.item; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Title(), c.title);
    EXPECT_EQ(Rows(), c.rows);
    // The stored value marked, the cursor on it (two-row lists too).
    const u8 vl_Stored = mms4_0read_eeprom(c.record);
    ASSERT_LT(vl_Stored, c.rows.size());
    EXPECT_EQ(DspList.pList[vl_Stored].state, 1u);
    EXPECT_EQ(DspList.CurList, vl_Stored);
    // From the first row down to the choice.
    for (u16 i = DspList.CurList; i > 0; --i) Press(LK_K_UP);
    for (u8 i = 0; i < c.choice; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(mms4_0read_eeprom(c.record), c.choice);
    EXPECT_EQ(Title(), c.group == 0 ? "Send settings" : "Receive settings");
    Press(LK_K_END);
    EXPECT_EQ(DspList.pList, nullptr);
  }
}

// ---------------------------------------------------------------- leaving every screen

// END, CLEAR and the right soft key in every list screen: the list is
// released once, whatever way the screen is left.
TEST_F(Flows, EndClearAndExitInEveryListScreenReleaseItsList) {
  struct Screen {
    const char* name;
    const t_mcc* script;
    bool editor;
  };
  const Screen screens[] = {
      {"main menu", mcc_mms_main_menu, false},
      {"options", mcc_mms_menu_write_option, true},
      {"recipients", mcc_mms_menu_write_send_recipients_init, true},
      {"empty row", mcc_mms_menu_write_send_recipients_empty_options, true},
      {"save to", mcc_mms_menu_write_return_save_to, true},
      {"delete all", mcc_mms_menu_delete_all_msg, false},
      {"settings", mcc_mms_menu_setting, false},
      {"send settings", mcc_mms_menu_setting_send, false},
      {"receive settings", mcc_mms_menu_setting_recceive, false},
      {"priority", mcc_mms_menu_setting_send_priority, false},
      {"picture folders", mcc_mms_menu_write_picture_folder_select, true},
      {"sound folders", mcc_mms_menu_write_sound_folder_select, true},
      {"filled row", mcc_mms_menu_write_send_recipients_stored_options, true},
      {"text effect", mcc_mms_menu_write_text_effect, true},
      {"colour", mcc_mms_menu_write_text_effect_color, true},
      {"style", mcc_mms_menu_write_text_effect_style, true},
      {"profiles", mcc_mms_menu_setting_network, false},
      {"profile", mcc_mms_menu_setting_network_server_settings_change, false},
      {"gprs setting", mcc_mms_menu_setting_network_server_settings_gprs_settings, false},
      {"bearer", mcc_mms_menu_setting_network_server_settings_bearer_menu, false},
      {"debugging", mcc_mms_debugging_main_menu, false},
      {"profile menu", mcc_mms_profile_main_menu, false},
  };
  for (const Screen& s : screens) {
    for (u8 key : {LK_K_END, LK_K_CLEAR, LK_K_RSOFT}) {
      SCOPED_TRACE(testing::Message() << s.name << " key " << int(key));
      const int held = Held();
      if (s.editor) mms3_1EditStart();
      Start(s.script);
      ASSERT_NE(DspList.pList, nullptr);
      ReportStr = nullptr;
      Press(key);
      // A report's tone request to the melody driver stays queued here
      // (its process does not run in this rig): one block a report.
      const int tones = gs_look.s_me.v_State == MCC_REPORT_S ? 1 : 0;
      if (tones != 0) lkflow::ReportTimesOut();
      // Leaving reaches a screen that is not a list, or none; a list shown
      // now is the next screen's own.
      if (key == LK_K_END) {
        EXPECT_FALSE(Running());
        EXPECT_EQ(DspList.pList, nullptr);
      }
      Press(LK_K_END);
      if (Running()) Press(LK_K_RSOFT);
      EXPECT_FALSE(Running());
      EXPECT_EQ(DspList.pList, nullptr);
      mms3_2EditStop();
      EXPECT_EQ(Held(), held + tones);
    }
  }
}

// ---------------------------------------------------------------- indications

u8 g_IdlePopUp = 1;
const t_mms_SchedulerLink k_Scheduler = {
    [](u32) -> u8 { return 0; }, [](u32) -> u8 { return 0; }, [](u32) -> u8 { return 0; },
    [](u32, u8) -> s16 { return 0; }, []() -> u8 { return 0; }, []() -> u8 { return 0; },
    [](u8) -> u8 { return 0; }, []() -> u8 { return g_IdlePopUp; }, []() -> u8 { return 0; },
};

class Indications : public Flows {
 protected:
  void SetUp() override {
    Flows::SetUp();
    gp_mms_Scheduler = &k_Scheduler;
    g_IdlePopUp = 1;
    gv_GeneralInformation = 0;
    gv_GeneralInformationPopup_RetrievedReport = gv_GeneralInformationPopup_SentReport = false;
    gv_GeneralInformationPopup_AutoFail = gv_GeneralInformationPopup_MemFull = false;
    gv_GeneralInformationPopup_MsgFull = false;
    gv_GeneralInformationPopup_DeliveryReport = 0;
    ReportStr = nullptr;
  }
  void TearDown() override {
    mms3_98SetReceivingMmsStatus(kId, MMS_IDLE);
    gp_mms_Scheduler = nullptr;
    Flows::TearDown();
  }
  // The notification's message as being received (the reception check
  // passes).
  static void Receiving() {
    gs_MmsContextEvent.v_MessageId = kId;
    ASSERT_TRUE(mms3_98SetReceivingMmsStatus(kId, MMS_NOTI_IND_RECEIVED_IMMEDIATE));
  }
  // The pop-ups shown until the script ends: the result boxes (their body,
  // each ended by its two seconds) and the reports.
  static std::vector<std::string> PopUps() {
    std::vector<std::string> v;
    for (int i = 0; i < 10 && Running(); ++i) {
      if (gs_look.s_me.v_State == MCC_REPORT_S) {
        v.push_back(lkflow::Shown());
        lkflow::ReportTimesOut();
      } else if (gs_look.s_me.v_State == MCC_USER_EVENT_WAIT_S) {
        v.push_back(ga_MmsInfoBody);
        BoxTimesOut();
      } else {
        break;
      }
    }
    return v;
  }
  static void BoxTimesOut() {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_USER_WAIT);
    lk1_0dispatch(&o);
  }
  static constexpr u32 kId = 0x1234;
};

// A notification alerts only for a message being received and when a
// pop-up may go over the idle screen; else only the indicator.
TEST_F(Indications, NotificationAlertsOnlyWhenSomethingIsToBeShown) {
  struct Case {
    bool receiving;
    u8 idle_popup;
    bool alert;
  };
  for (const Case& c : {Case{false, 1, false}, Case{true, 0, false}, Case{true, 1, true}}) {
    SCOPED_TRACE(testing::Message() << c.receiving << " " << int(c.idle_popup));
    mms3_98SetReceivingMmsStatus(kId, MMS_IDLE);
    if (c.receiving) Receiving();
    g_IdlePopUp = c.idle_popup;
    Calls();
    Start(mcc_mms_notification);
    EXPECT_FALSE(Running());
    const auto calls = Calls();
    EXPECT_TRUE(Called(calls, "TASK_MMS_CONTROL_ICON"));
    EXPECT_EQ(Called(calls, "TASK_MMS_MSG_NOTIFICATION_BEEP"), c.alert);
    EXPECT_EQ(Called(calls, "TASK_MMS_CONTROL_LOOK_FLAG"), c.alert);
  }
}

// A deferred notification left for the user to fetch reaches the MMI after
// the device layer has freed its receiving entry: it still alerts, through
// the framework's routing; a storage shortage shows only the indicator (its
// pop-up comes by the general information), and the note is used up.
TEST_F(Indications, ANotificationToFetchByHandAlertsThoughItsEntryIsIdle) {
  struct Case {
    V3_ESTATUS status;
    bool alert;
  };
  for (const Case& c : {Case{V3_ENoError, true}, Case{V3_EStorageFull, false}}) {
    SCOPED_TRACE(c.status);
    ASSERT_EQ(mms3_100GetReceivingMmsStatus(kId), MMS_IDLE);
    auto* m = static_cast<t_mms_notify_ind*>(RtkGetMemory(sizeof(t_mms_notify_ind)));
    std::memset(m, 0, sizeof *m);
    m->s_MsgHeader.v_Length = sizeof *m;
    m->s_MsgHeader.v_OperationType = MAPI_MMSDAL_NOTIFY_IND;
    m->s_MsgHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_MMS);
    m->s_MsgHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    m->v_MessageId = kId;
    m->v_Size = 2048;
    m->v_Status = c.status;
    m->v_MutlitaskingFake = MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL;
    m->v_MmsMessageStatus = MMS_DEFERRED_DOWNLOAD_FAIL;
    Calls();
    Dispatch(&m->s_MsgHeader);
    auto calls = Calls();
    EXPECT_TRUE(Called(calls, "TASK_MMS_CONTROL_ICON"));
    EXPECT_EQ(Called(calls, "TASK_MMS_MSG_NOTIFICATION_BEEP"), c.alert);
    EXPECT_EQ(Called(calls, "TASK_MMS_CONTROL_LOOK_FLAG"), c.alert);
    Start(mcc_mms_notification);
    calls = Calls();
    EXPECT_TRUE(Called(calls, "TASK_MMS_CONTROL_ICON"));
    EXPECT_FALSE(Called(calls, "TASK_MMS_MSG_NOTIFICATION_BEEP"));
    PopUps();
  }
}

// Opening the new message from the idle screen stops an open editor and
// goes to the inbox ("Empty" with an empty store, then the main menu).
TEST_F(Indications, NotificationViewStopsTheEditorAndOpensTheInbox) {
  OpenEditor();
  Calls();
  Start(mcc_mms_notification_view);
  EXPECT_EQ(gp_MmsEditPage, nullptr);
  EXPECT_TRUE(Called(Calls(), "TASK_MMS_EDIT_STOP"));
  EXPECT_EQ(gv_MmsMsgBoxLocation, MMS_MSGBOX_INBOX);
  EXPECT_EQ(PopUps(), std::vector<std::string>{"Empty"});
  EXPECT_TRUE(WaitsIn(mcc_mms_main_menu));
}

// Each pending result: its pop-up, the information cleared, the pop-up
// flag down again; 61 and 62 are not shown, nor one already on screen.
TEST_F(Indications, ResultPopUpsByThePendingInformation) {
  struct Case {
    u8 info;
    bool receiving;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {MMS_INFO_RETRIEVED, false, {"Retrieved"}},
      {MMS_INFO_SENT, false, {"Multimedia msg.\nsent"}},
      {MMS_INFO_AUTO_FAIL, false, {"Retrieving\nmessage\nFailed"}},
      {MMS_INFO_MEM_FULL, true, {"Memory full\nCannot retrieve"}},
      {MMS_INFO_MEM_FULL, false, {}},  // a rejected or unknown message
      {MMS_INFO_MSG_NUM_OVER, false, {"Cannot receive.\nDelete Msg.\nMax: 30"}},
      {MMS_INFO_OUT_OF_RESOURCE, false, {"Out of resource"}},
      {40, false, {"Fail Unspecified"}},
      {27, false, {"Unable to process request"}},
      {26, false, {"Failed"}},
      {61, false, {}},
      {62, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.info) << " " << c.receiving);
    mms3_98SetReceivingMmsStatus(kId, MMS_IDLE);
    if (c.receiving) Receiving();
    gv_GeneralInformation = c.info;
    ReportStr = nullptr;
    Start(mcc_mms_general_information);
    if (c.info >= 1 && c.info <= 5 && !c.shown.empty()) {
      EXPECT_TRUE(gv_MmsPopupOnScreen) << "its flag is up while it is shown";
    }
    EXPECT_EQ(PopUps(), c.shown);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gv_GeneralInformation, 0);
    EXPECT_FALSE(gv_MmsPopupOnScreen);
  }

  // The box waits for "Back" (or END, CLEAR), not for another key.
  gv_GeneralInformation = MMS_INFO_SENT;
  Start(mcc_mms_general_information);
  ASSERT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  EXPECT_STREQ(ga_MmsInfoTitle, "Information");
  Press(LK_K_UP);
  EXPECT_EQ(gs_look.s_me.v_State, MCC_USER_EVENT_WAIT_S);
  EXPECT_TRUE(gv_MmsPopupOnScreen);
  Press(LK_K_RSOFT);
  EXPECT_FALSE(Running());
  EXPECT_FALSE(gv_MmsPopupOnScreen);

  // A "sent" pop-up already on screen is not shown a second time.
  gv_GeneralInformationPopup_SentReport = true;
  gv_GeneralInformation = MMS_INFO_SENT;
  Start(mcc_mms_general_information);
  EXPECT_EQ(PopUps(), std::vector<std::string>{});
  EXPECT_EQ(gv_GeneralInformation, 0);
}

// The result box's tone and light: the tone the script asks (130, the box
// full's 127, the delivery report's 129) at the key-tone volume (1 with key
// tones off), none for a retrieval; in a call the in-call tone for any
// result; the screen lit with each box.
TEST_F(Indications, ResultPopUpsPlayTheirToneAndLightTheScreen) {
  s_ProcessImplementationTable[PROCESS_CYC] = s_ProcessImplementationTable[PROCESS_HAU];
  // The melody driver's table, as its start loads it.
  std::copy(std::begin(a_hmel_MelodyDescriberInit), std::end(a_hmel_MelodyDescriberInit), a_hmel_MelodyDescriber);
  struct Case {
    bool in_call;
    u8 key_volume;
    u8 info;
    std::vector<std::array<u8, 3>> melodies;  // id, level, priority
  };
  const Case cases[] = {
      {false, 4, MMS_INFO_SENT, {{130, 4, 5}}},
      {false, 2, MMS_INFO_MSG_NUM_OVER, {{127, 2, 5}}},
      {false, 0, MMS_INFO_DELIVERY_REPORT, {{129, 1, 5}}},
      {false, 4, 40, {{130, 4, 5}}},
      {false, 4, MMS_INFO_RETRIEVED, {}},
      {true, 4, MMS_INFO_RETRIEVED, {{82, 3, 2}}},
      {true, 4, MMS_INFO_SENDING_FAIL, {{82, 3, 2}}},
  };
  const u8 vl_KeyVolume = keytone_volume;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in_call << " " << int(c.info));
    keytone_volume = c.key_volume;
    gs_look.v_flag = c.in_call ? gs_look.v_flag | FL_INCALL : gs_look.v_flag & ~FL_INCALL;
    got.clear();
    if (c.info == MMS_INFO_DELIVERY_REPORT) {
      gv_GeneralStatus = 129;
      std::strcpy(ga_MmsGeneralInfoString, "1002");
      const t_mcc k_Store{MCC_TASK, SG_MMS, TASK_MMS_STORE_DELIVERY_REPORT, 0, 0, nullptr, 0};
      mms0_5task(&k_Store);
    }
    if (c.in_call) {
      // The call module's own screen then: the action alone.
      const t_mcc k_Info{MCC_TASK, SG_MMS, TASK_MMS_GENERAL_INFORMATION, c.info, 130, nullptr, 0};
      mms0_5task(&k_Info);
    } else {
      gv_GeneralInformation = c.info;
      Start(mcc_mms_general_information);
      EXPECT_EQ(PopUps().size(), 1u);
    }
    // The melody driver's start requests, compared with those it sends when
    // asked for the expected tones directly.
    const auto Starts = [this] {
      std::vector<std::vector<u8>> v;
      for (const spvtest::Received& r : got) {
        if (r.op != MOBI_MEL_MELODY_REQ && r.op != MOBI_MEL_MULTIPOLY_MELODY_REQ) continue;
        if (r.bytes.size() <= sizeof(t_MsgHeader) || r.bytes[sizeof(t_MsgHeader)] != HMEL_CMD_START) continue;
        v.emplace_back(r.bytes.begin() + sizeof(t_MsgHeader), r.bytes.end());
        v.back().push_back(static_cast<u8>(r.op));
      }
      return v;
    };
    size_t lit = 0;
    for (const spvtest::Received& r : got) lit += r.op == MOBI_CYC_ACTIVE_MAINLIGHT_REQ;
    const std::vector<std::vector<u8>> played = Starts();
    got.clear();
    for (const auto& m : c.melodies) hmel1_20SendStartMessage(m[0], m[1], m[2], 0, 0, 0);
    const std::vector<std::vector<u8>> expected = Starts();
    EXPECT_EQ(expected.size(), c.melodies.size());
    EXPECT_EQ(played, expected);
    EXPECT_EQ(lit, 1u) << "the screen lit";
    lk2_ResetScript();
    lk5_3DeleteAllStoredMsg();
  }
  keytone_volume = vl_KeyVolume;
  gs_look.v_flag &= ~FL_INCALL;
  std::fill(std::begin(a_hmel_MelodyDescriber), std::end(a_hmel_MelodyDescriber), t_hmel_MelodyDescription{});
}

// The controller's indications reach their scripts through the framework:
// a result (primitive 12) its pop-up, an unplayable sound (28) its report;
// while a screen waits for a key the pop-up comes over it, the screen
// staying where it was.
TEST_F(Indications, TheControllersResultAndSoundIndicationsShowTheirPopUps) {
  struct Case {
    t_OperationType op;
    u8 info;
    bool in_menu;
    std::vector<std::string> shown;
  };
  const Case cases[] = {
      {MAPI_MMSCTR_GENERAL_INFORMATION_IND, MMS_INFO_RETRIEVED, false, {"Retrieved"}},
      {MAPI_MMSCTR_GENERAL_INFORMATION_IND, MMS_INFO_SENT, false, {"Multimedia msg.\nsent"}},
      {MAPI_MMSCTR_GENERAL_INFORMATION_IND, 61, false, {}},
      {MAPI_MMSDAL_NOTSUPPORT_SOUNDFILE_IND, 0, false, {"Not supported sound file"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.op << " " << std::dec << int(c.info));
    auto* m = static_cast<t_mms_general_information_ind*>(RtkGetMemory(sizeof(t_mms_general_information_ind)));
    std::memset(m, 0, sizeof *m);
    m->s_MsgHeader.v_Length = sizeof *m;
    m->s_MsgHeader.v_OperationType = c.op;
    m->s_MsgHeader.s_Transmitter = rtk_MakeIdentity(0, PROCESS_MMS);
    m->s_MsgHeader.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    m->v_GeneralInformationType = c.info;
    Dispatch(&m->s_MsgHeader);
    EXPECT_EQ(PopUps(), c.shown);
    EXPECT_FALSE(Running());
    EXPECT_EQ(gv_GeneralInformation, 0);
  }
}

// The result action's body and title for every information value: the
// one-text bodies, the built ones, the network failure by its fail code
// and fixed dialling, "Failed" for any value not described.
TEST_F(Indications, TheResultActionTextsEveryInformation) {
  const std::map<u16, std::string> one = {
      {1, "Retrieved"}, {2, "Multimedia msg.\nsent"}, {3, "Retrieving\nmessage\nFailed"},
      {4, "Memory full\nCannot retrieve"}, {5, "Cannot receive.\nDelete Msg.\nMax: 30"},
      {7, "Please wait"}, {8, "Out of resource"}, {9, "Please try again"}, {20, "Broken message"},
      {21, "Sending\nMultimedia msg.\nfailed"}, {22, "Cancelled"}, {23, "Already WAP session used"},
      {24, "Multimedia message configuration Error"}, {25, "Network Unavailable"},
      {27, "Unable to process request"}, {28, "Cannot connect to server"}, {30, "Invalid server response"},
      {31, "Authentication error"}, {32, "URL Not Found"}, {33, "Configuration error"},
      {40, "Fail Unspecified"}, {41, "Service Denied"}, {42, "Message format corrupt"},
      {43, "Address unresolved"}, {44, "Message not found"}, {45, "Network problem"},
      {46, "Content not accepted"}, {47, "Unsupported message"}, {48, "HTTP service fail"}};
  mmsnet3_9UtilSetNetFailCode(0);
  gv_FdnEnable = 0;
  for (u16 info = 1; info <= 255; ++info) {
    if (info == MMS_INFO_DELIVERY_REPORT) continue;  // its own test
    SCOPED_TRACE(info);
    const auto it = one.find(info);
    for (const bool pending : {false, true}) {
      std::strcpy(ga_MmsInfoBody, "stale");
      gv_GeneralInformation = pending ? info : 0;
      t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_GENERAL_INFORMATION, pending ? u16{0} : info, 130, nullptr, 0};
      mms0_5task(&m);
      EXPECT_EQ(std::string(ga_MmsInfoBody), it != one.end() ? it->second : "Failed");
      EXPECT_STREQ(ga_MmsInfoTitle, "Information");
    }
  }
  gv_GeneralInformation = 0;

  // The network failure by the network process's fail code.
  struct Case {
    u8 fdn, fail;
    const char* body;
  };
  for (const Case& c : {Case{1, 84, "FDN Mode Activated"}, Case{0, 84, "Network Unavailable"},
                        Case{0, 33, "Multimedia message configuration Error"},
                        Case{1, 33, "Multimedia message configuration Error"}, Case{1, 6, "Network Unavailable"}}) {
    SCOPED_TRACE(testing::Message() << int(c.fdn) << " " << int(c.fail));
    gv_FdnEnable = c.fdn;
    mmsnet3_9UtilSetNetFailCode(c.fail);
    t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_GENERAL_INFORMATION, MMS_INFO_NETWORK_FAIL, 130, nullptr, 0};
    mms0_5task(&m);
    EXPECT_STREQ(ga_MmsInfoBody, c.body);
  }
  gv_FdnEnable = 0;
  mmsnet3_9UtilSetNetFailCode(0);
}

// Queued delivery reports are shown one after another, each once.
TEST_F(Indications, QueuedDeliveryReportsFollowEachOther) {
  const std::pair<u16, const char*> reports[] = {{131, "1002"}, {129, "1003"}};
  for (const auto& r : reports) {
    gv_GeneralStatus = r.first;
    std::strcpy(ga_MmsGeneralInfoString, r.second);
    t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_STORE_DELIVERY_REPORT, 0, 0, nullptr, 0};
    mms0_5task(&m);
  }
  gv_GeneralInformation = MMS_INFO_DELIVERY_REPORT;
  Start(mcc_mms_general_information);
  EXPECT_EQ(PopUps(), (std::vector<std::string>{"Your message deferred. \n1002", "Your message retrieved. \n1003"}));
  EXPECT_FALSE(Running());
  EXPECT_EQ(gs_MmsDeliveryReportList.p_First, nullptr);
  EXPECT_EQ(gv_GeneralInformationPopup_DeliveryReport, 0);
}

// Switch-off: marked, all transfers cancelled, the client told to stop.
TEST_F(Indications, SwitchOffCancelsTransfersAndStopsTheClient) {
  gv_MmsIsPowerOff = 0;
  g_Traces.clear();
  Start(mcc_mms_terminate);
  bool terminate = false;
  for (const std::string& t : g_Traces) terminate = terminate || t.find("mms0_1bs BSRP_MMS_TERMINATE") != std::string::npos;
  EXPECT_TRUE(terminate);
  const auto calls = Calls();
  EXPECT_TRUE(Called(calls, "TASK_MMS_MSG_ALL_RETRIEVING_CANCEL"));
  EXPECT_TRUE(Called(calls, "TASK_MMS_MSG_ALL_SENDING_CANCEL"));
  EXPECT_EQ(gv_MmsIsPowerOff, 1);
  gv_MmsIsPowerOff = 0;
}

// ---------------------------------------------------------------- what a received message gives

// The inbox message played and its options open; what the viewer's start
// collected is replaced by the case's.
class Reuse : public Boxes {
 protected:
  void OpenOptions(u8 vp_Downs) {
    box.Reset();
    std::memset(ga_MmsListReturn, 0, sizeof ga_MmsListReturn);
    OpenBox(1);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_list));
    Press(LK_K_LSOFT);
    Reply(MAPI_MMSCTR_CHECK_PLAY_VIEWER_CNF);
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
    Keys(std::vector<u8>(vp_Downs, LK_K_DOWN));
    Posts();
    got.clear();
  }
  static void Addresses() {
    gs_CutAddress = {};
    std::strcpy(gs_CutAddress.a_ENumber[0], "+33123456");
    std::strcpy(gs_CutAddress.a_ENumber[1], "0612");
    gs_CutAddress.v_NumberOfENumber = 2;
    std::strcpy(gs_CutAddress.a_EMail[0], "bob@example.com");
    gs_CutAddress.v_NumberOfEMail = 1;
    std::strcpy(gs_CutAddress.a_EUrl[0], "www.example.com/a");
    gs_CutAddress.v_NumberOfEUrl = 1;
  }
  void TearDown() override {
    mms3_66ExtractableMediaMemoryFree();
    Boxes::TearDown();
  }
};

// "Cut address": the numbers, e-mail addresses and URLs; SEND calls a
// number; each kind's options and where they lead.
TEST_F(Reuse, CutAddressListsWhatTheMessageHoldsAndEachKindsOptionsLead) {
  struct Case {
    u8 row;
    u8 key;  // on the list: SEND or the left soft key (options)
    std::vector<std::string> options;
    u8 option;
    const char* what;
  };
  const std::vector<std::string> number = {"Send multimedia msg.", "Paste"};
  const std::vector<std::string> email = {"Send multimedia msg.", "Save phonebook"};
  const std::vector<std::string> url = {"Go to", "Save"};
  const Case cases[] = {
      {0, LK_K_SEND, {}, 0, "call"},          {1, LK_K_LSOFT, number, 1, "paste"},
      {0, LK_K_LSOFT, number, 0, "mms number"}, {2, LK_K_LSOFT, email, 0, "mms email"},
      {2, LK_K_SEND, email, 1, "phonebook"},  {2, LK_K_LSOFT, email, 1, "phonebook full"},
      {3, LK_K_LSOFT, url, 0, "url"},
      {3, LK_K_LSOFT, url, 1, "url"},         {3, LK_K_LSOFT, url, 0, "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.row) << " " << c.what);
    OpenOptions(7);
    ASSERT_EQ(Rows()[DspList.CurList], "Cut address");
    Addresses();
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_address));
    EXPECT_EQ(Title(), "Cut address");
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_OPTIONS, SK_EXIT}));
    EXPECT_EQ(Rows(), (std::vector<std::string>{"+33123456", "0612", "bob@example.com", "www.example.com/a"}));
    Keys(std::vector<u8>(c.row, LK_K_DOWN));
    Press(c.key);
    const std::string what = c.what;
    if (what == "call") {
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit}) << "the viewer closed";
      EXPECT_STREQ(lk3_3ReadEditBuffer(), "+33123456");
      EXPECT_TRUE(WaitsIn(mcc_dir_search_call_name));
      EXPECT_EQ(DspList.pList, nullptr);
      lk5_3DeleteAllStoredMsg();
      lk2_ResetScript();
      continue;
    }
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_address_options));
    EXPECT_EQ(Title(), "Options");
    EXPECT_EQ(Rows(), c.options);
    if (what == "back") {
      Press(LK_K_CLEAR);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_address));
      EXPECT_EQ(Rows().size(), 4u);
      Press(LK_K_END);
      EXPECT_FALSE(Running());
      EXPECT_EQ(DspList.pList, nullptr);
      continue;
    }
    Keys(std::vector<u8>(c.option, LK_K_DOWN));
    Press(LK_K_LSOFT);
    if (what == "paste") {
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
      EXPECT_STREQ(lk3_3ReadEditBuffer(), "0612") << "the dialling screen opens on it";
      EXPECT_TRUE(WaitsIn(mcc_ed_dial_prep));
    } else if (what == "mms number" || what == "mms email") {
      EXPECT_EQ(Posts(), std::vector<u16>{V3_EBNX_Exit});
      EditorStarts(32);
      ASSERT_TRUE(WaitsIn(mcc_mms_menu_write));
      EXPECT_STREQ(gs_Recipients.s_RecipientsAddress[0], what == "mms number" ? "+33123456" : "bob@example.com");
      EXPECT_TRUE(gs_Recipients.v_IsStored[0]);
      mms3_2EditStop();
    } else if (what == "phonebook" || what == "phonebook full") {
      // The phonebook's new card: the card count asked first (300 is full),
      // then the name editor over a card holding the address.
      EXPECT_STREQ(ga_CutAdrsSMPBEmail, "bob@example.com");
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(got.back().op, MAPI_SMPB_LIST_STATUS_REQ);
      ga_SMPBEmail[0] = 0;
      t_smb_MapiListStatusCnf n{};
      n.v_NbRecord = what == "phonebook" ? 3 : 300;
      FromMms(MAPI_SMPB_LIST_STATUS_CNF, n, PROCESS_SMPB);
      if (what == "phonebook") {
        EXPECT_TRUE(WaitsIn(mcc_dir_flash_add_new_input_name)) << "the name next";
        EXPECT_STREQ(ga_SMPBEmail, "bob@example.com") << "the card's e-mail address";
      } else {
        EXPECT_EQ(Report(), "Phone\nmemory full");
        EXPECT_STREQ(ga_SMPBEmail, "");
      }
    } else {
      EXPECT_STREQ(ga_MmsCutURL, "http://www.example.com/a");
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_showdetail)) << "the URL entries run on into the properties";
    }
    EXPECT_EQ(DspList.pList == nullptr || what == "url", true);
    lk5_3DeleteAllStoredMsg();
    if (DspList.pList != nullptr) List_Destroy(&DspList);
    lk2_ResetScript();
  }
  // Nothing to cut: "No Address", the options again.
  OpenOptions(7);
  gs_CutAddress = {};
  Press(LK_K_LSOFT);
  EXPECT_EQ(Report(), "No Address");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option));
  Press(LK_K_END);
  EXPECT_EQ(DspList.pList, nullptr);
}

// END, CLEAR and the right soft key in the cut-address and saved-media
// screens: the list released once, no pool block kept.
TEST_F(Reuse, EndClearAndExitInTheReuseScreensReleaseTheirLists) {
  struct Screen {
    const char* name;
    u8 option;              // the box option
    std::vector<u8> keys;   // from the option to the screen
    const t_mcc* script;
  };
  const Screen screens[] = {
      {"cut address", 7, {}, mcc_mms_menu_msgbox_option_cut_address},
      {"cut address options", 7, {LK_K_LSOFT}, mcc_mms_menu_msgbox_option_cut_address_options},
      {"save media", 6, {}, mcc_mms_menu_msgbox_option_cut_media},
      {"saved pictures", 6, {LK_K_LSOFT}, mcc_mms_menu_msgbox_option_cut_media_list},
  };
  for (const Screen& sc : screens) {
    for (u8 key : {LK_K_END, LK_K_CLEAR, LK_K_RSOFT}) {
      SCOPED_TRACE(testing::Message() << sc.name << " key " << int(key));
      const int held = Held();
      OpenOptions(sc.option);
      Addresses();
      gs_CutMedia.p_PictureData[0] = static_cast<u8*>(RtkGetMemory(4));
      gs_CutMedia.a_PictureSize[0] = 4;
      std::strcpy(gs_CutMedia.a_PictureName[0], "pic.png");
      gs_CutMedia.v_NumberOfPicture = 1;
      Press(LK_K_LSOFT);
      Keys(sc.keys);
      ASSERT_TRUE(WaitsIn(sc.script));
      ASSERT_NE(DspList.pList, nullptr);
      Press(key);
      if (key == LK_K_END) {
        EXPECT_FALSE(Running());
        EXPECT_EQ(DspList.pList, nullptr);
      }
      Press(LK_K_END);
      EXPECT_FALSE(Running());
      EXPECT_EQ(DspList.pList, nullptr);
      mms3_66ExtractableMediaMemoryFree();
      mms3_17FreeMessageHeaderList(MMS_GENERAL_MESSAGE_HEADER_LIST);
      EXPECT_EQ(Held(), held);
    }
  }
}

// A URL with a scheme kept as it is, one without given "http://"; one
// that would not fit the URL buffer is not taken.
TEST_F(Reuse, CutUrlsGetTheirSchemeAndAreNeverCut) {
  const std::string long_url(140, 'a');
  const std::pair<std::string, std::string> cases[] = {
      {"HTTPS://x.org", "HTTPS://x.org"}, {"x.org/p", "http://x.org/p"},
      {"http://" + std::string(133, 'b'), "http://" + std::string(133, 'b')}, {long_url, ""},
  };
  for (const auto& c : cases) {
    gs_CutAddress = {};
    std::strncpy(gs_CutAddress.a_EUrl[0], c.first.c_str(), sizeof gs_CutAddress.a_EUrl[0] - 1);
    gs_CutAddress.v_NumberOfEUrl = 1;
    std::strcpy(ga_MmsCutURL, "old");
    t_mcc m{MCC_TASK, SG_MMS, TASK_MMS_INSERT_CUT_ADDRESS, 2, 1, nullptr, 0};
    mms0_5task(&m);
    EXPECT_EQ(std::string(ga_MmsCutURL), c.second) << c.first;
  }
}

// "Save media": Picture or Sound; none of the kind reports so; the chosen
// one shown with Save; what the handset cannot take is refused, a full
// memory reported; a sound plays unless the silent mode is on.
TEST_F(Reuse, SaveMediaShowsTheMessagesPicturesAndSounds) {
  static const u8 k_NotAPicture[] = {1, 2, 3, 4};
  static const u8 k_Tune[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
  struct Case {
    u8 pictures, sounds;
    u8 kind;  // 0 picture, 1 sound
    const char* report;  // after the kind chosen, else after Save
    bool shown;
  };
  const Case cases[] = {
      {0, 1, 0, "No picture", false},
      {1, 0, 1, "No sound", false},
      {1, 0, 0, "Not supported content", true},
      {0, 1, 1, "Memory full\nCannot save", true},  // no volume here
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << " " << c.report);
    OpenOptions(6);
    ASSERT_EQ(Rows()[DspList.CurList], "Save media");
    mms3_66ExtractableMediaMemoryFree();
    for (u8 i = 0; i < c.pictures; ++i) {
      gs_CutMedia.p_PictureData[i] = static_cast<u8*>(RtkGetMemory(sizeof k_NotAPicture));
      std::memcpy(gs_CutMedia.p_PictureData[i], k_NotAPicture, sizeof k_NotAPicture);
      gs_CutMedia.a_PictureSize[i] = sizeof k_NotAPicture;
      gs_CutMedia.a_PictureObjectType[i] = EMtMimePng;
      std::strcpy(gs_CutMedia.a_PictureName[i], "pic.png");
    }
    gs_CutMedia.v_NumberOfPicture = c.pictures;
    for (u8 i = 0; i < c.sounds; ++i) {
      gs_CutMedia.p_SoundData[i] = static_cast<u8*>(RtkGetMemory(sizeof k_Tune));
      std::memcpy(gs_CutMedia.p_SoundData[i], k_Tune, sizeof k_Tune);
      gs_CutMedia.a_SoundSize[i] = sizeof k_Tune;
      gs_CutMedia.a_SoundObjectType[i] = EMtMimeMidi;
      std::strcpy(gs_CutMedia.a_SoundName[i], "tune.mid");
    }
    gs_CutMedia.v_NumberOfSound = c.sounds;
    Press(LK_K_LSOFT);
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_media));
    EXPECT_EQ(Title(), "Save media");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Picture", "Sound"}));
    Keys(std::vector<u8>(c.kind, LK_K_DOWN));
    Calls();
    Press(LK_K_LSOFT);
    if (!c.shown) {
      EXPECT_EQ(Report(), c.report);
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_media));
      Press(LK_K_END);
      EXPECT_FALSE(Running());
      EXPECT_EQ(DspList.pList, nullptr);
      continue;
    }
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_media_list));
    EXPECT_EQ(gv_MmsMediaType, c.kind == 0 ? 1 : 0);
    EXPECT_EQ(Rows(), (std::vector<std::string>{c.kind == 0 ? "pic.png" : "tune.mid"}));
    Press(LK_K_LSOFT);
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SAVE, SK_EXIT}));
    EXPECT_EQ(DspList.pList, nullptr);
    const auto calls = Calls();
    EXPECT_TRUE(Called(calls, "TASK_MMS_MEDIA_DISP_SCREEN"));
    EXPECT_EQ(Called(calls, "TASK_MMS_MEDIA_SOUND"), c.kind == 1) << "a sound plays";
    Press(LK_K_LSOFT);  // Save
    EXPECT_EQ(Report(), c.report);
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{SK_SAVE, SK_EXIT})) << "the media again";
    Press(LK_K_CLEAR);
    EXPECT_TRUE(WaitsIn(mcc_mms_menu_msgbox_option_cut_media_list));
    EXPECT_EQ(gs_CutMedia.v_IsMelodyPlayStatus, 0) << "the sound stopped";
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
  }
}

// The memory status from the SMS module's memory menu (its second entry)
// or a caller: its screen with "Exit" only; back where it came from, END
// out.
TEST_F(Flows, MemoryStatusShowsAndGoesBackWhereItCameFrom) {
  static const t_mcc k_Caller[] = {{MCC_CALL, 0, 0, 0, 0, mcc_mms_menu_memorystatus, 0},
                                   {MCC_TASK, SG_MMS, TASK_MMS_MSGBOX_LOCATION, 7, 0, nullptr, 0},
                                   {MCC_EXIT, 0, 0, 0, 0, nullptr, 0}};
  struct Case {
    bool from_sms;
    u8 key;
  };
  const Case cases[] = {{true, LK_K_RSOFT}, {true, LK_K_END}, {false, LK_K_RSOFT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from_sms << " " << int(c.key));
    gv_MmsMsgBoxLocation = 0;
    if (c.from_sms) {
      Start(mcc_sms_msg_mem_stutus);
      ASSERT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S);
      Press(LK_K_DOWN);
      Press(LK_K_SEND);
    } else {
      Start(k_Caller);
    }
    EXPECT_EQ(gv_MmsMemoryStatusReturn, c.from_sms ? 1 : 2);
    EXPECT_EQ(Title(), "Memory status");
    EXPECT_EQ(SoftKeys(), (std::pair<u16, u16>{0, SK_EXIT}));
    EXPECT_EQ(gs_MmsMemoryStatusScreen.v_TotalPage, 1);
    EXPECT_TRUE(Called(Calls(), "TASK_MMS_MEMORY_STATUS"));
    Press(c.key);
    if (!c.from_sms) {
      EXPECT_EQ(gv_MmsMsgBoxLocation, 7) << "back to the caller, which goes on";
    } else if (c.key == LK_K_RSOFT) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_NAVIG_S) << "the memory menu again";
      lk5_3DeleteAllStoredMsg();
      lk2_ResetScript();
      continue;
    }
    EXPECT_FALSE(Running());
    EXPECT_EQ(DspList.pList, nullptr);
  }
  gv_MmsMsgBoxLocation = 0;
}

// The user's melodies as a page's sound: the media box's filled entries
// listed under "Downloaded sounds"; none: "Empty"; the voice clips.
TEST_F(Flows, TheUsersMelodiesAreOfferedForAPage) {
  struct Case {
    std::vector<std::pair<u8, const char*>> slots;
    std::vector<std::string> rows;
  };
  const Case cases[] = {{{{2, "Waltz"}, {5, "Tango"}}, {"Waltz", "Tango"}}, {{}, {}}};
  for (const Case& c : cases) {
    for (kreMelody_t& m : UserMelodyList) m = kreMelody_t{}, m.flash_index = MBOX_SLOT_EMPTY;
    for (const auto& s : c.slots) {
      UserMelodyList[s.first].Used = 1;
      UserMelodyList[s.first].flash_index = s.first;
      std::strcpy(UserMelodyList[s.first].name, s.second);
    }
    OpenEditor();
    Keys({LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
    ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_sound_folder_select));
    Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    if (c.rows.empty()) {
      EXPECT_EQ(Report(), "Empty");
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
    } else {
      ASSERT_TRUE(WaitsIn(mcc_mms_menu_write_sound_mysound_list));
      EXPECT_EQ(Title(), "Downloaded sounds");
      EXPECT_EQ(Rows(), c.rows);
      Press(LK_K_DOWN);
      Calls();
      Press(LK_K_LSOFT);
      EXPECT_EQ(gv_MmsMelodyFileIndex, 1u);
      EXPECT_TRUE(Called(Calls(), "TASK_MMS_ITEM_SET_DATA"));
      EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
      EXPECT_FALSE(gp_MmsEditPage->p_Page->s_Sound.v_IsStored) << "no volume here to copy it from";
    }
    EXPECT_EQ(DspList.pList, nullptr);
    Press(LK_K_END);
    mms3_2EditStop();
    lk5_3DeleteAllStoredMsg();
  }
  // The voice clips the same way (none here: "Empty").
  OpenEditor();
  Keys({LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT, LK_K_DOWN, LK_K_DOWN, LK_K_LSOFT});
  EXPECT_EQ(Report(), "Empty");
  EXPECT_TRUE(WaitsIn(mcc_mms_menu_write));
  EXPECT_EQ(DspList.pList, nullptr);
  Press(LK_K_END);
  mms3_2EditStop();
  for (kreMelody_t& m : UserMelodyList) m = kreMelody_t{};
}

// The privacy lock: with multimedia messages protected the MMS menu asks
// the phone password first (the settings' prompt), with pictures protected
// the editor's pictures; else they open at once (also without a password
// registered, as then nothing can be protected).
// The SMS module's preset sent as a multimedia message: with messages
// private the password comes first (origin 45), and a correct one goes on
// to the MMS editor with the text; without, the editor at once.
TEST_F(Flows, APrivatePresetAsksThePasswordBeforeTheMmsEditor) {
  ASSERT_TRUE(sec1_4SavePassword("1234"));
  gv_PresetMsgIndex = 3;
  ASSERT_TRUE(sms7_SavePreset("Hello"));
  for (bool vl_Private : {false, true}) {
    SCOPED_TRACE(vl_Private);
    const u8 vl_Mask = vl_Private ? 128 : 0;
    set1_1write_eeprom(SET_ITEM_PRIVACY, &vl_Mask);
    gv_PresetMsgIndex = 3;
    gv_PrivacyFrom = 0;
    Start(mcc_sms_preset_msg_send_mms_check);
    if (vl_Private) {
      EXPECT_EQ(gs_look.s_me.v_State, MCC_EDIT_START_S) << "the password";
      EXPECT_EQ(gv_PrivacyFrom, 45);
      EXPECT_EQ(gp_MmsEditPage, nullptr);
      lk2_ResetScript();
      Start(mcc_sec_privacy_enter_pw_check_goto);  // the password was right
    }
    ASSERT_NE(gp_MmsEditPage, nullptr) << "the MMS editor started";
    EXPECT_STREQ(gp_MmsEditPage->p_Page->s_Message.a_Data, "Hello");
    EXPECT_EQ(gv_MmsWriteMMSReturn, MMS_WRITE_MMS_RETURN_SMS);
    mms3_1EditScreenStop();
    lk2_ResetScript();
    lk5_3DeleteAllStoredMsg();
  }
  const u8 vl_Off = 0;
  set1_1write_eeprom(SET_ITEM_PRIVACY, &vl_Off);
  gv_MmsWriteMMSReturn = MMS_WRITE_MMS_RETURN_MAIN;
}

TEST_F(Flows, ThePrivacyLockGuardsTheMmsMenuAndThePictures) {
  ASSERT_TRUE(sec1_4SavePassword("1234"));
  struct Case {
    u8 mask;
    bool menu_asks, pictures_ask;
  };
  const Case cases[] = {{0, false, false}, {2, true, false}, {8, false, true}, {16, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mask));
    set1_1write_eeprom(SET_ITEM_PRIVACY, &c.mask);
    // The prompt: the settings' password editor starting.
    const auto prompting = [] {
      return gs_look.s_me.v_State == MCC_EDIT_START_S || gs_look.s_me.v_State == MCC_EDIT_S;
    };
    Start(mcc_mms_main_menu_init);
    EXPECT_EQ(WaitsIn(mcc_mms_main_menu), !c.menu_asks);
    EXPECT_EQ(prompting(), c.menu_asks) << "the password prompt";
    if (c.menu_asks) {
      lk5_3DeleteAllStoredMsg();
      lk2_ResetScript();
      continue;
    }
    Press(LK_K_END);
    EXPECT_FALSE(Running());
    OpenEditor();
    Keys({LK_K_DOWN, LK_K_LSOFT, LK_K_LSOFT});
    EXPECT_EQ(prompting(), c.pictures_ask);
    if (!c.pictures_ask) {
      EXPECT_EQ(Report(), "Image empty");
      Press(LK_K_END);
    }
    lk2_ResetScript();
    mms3_2EditStop();
    lk5_3DeleteAllStoredMsg();
    EXPECT_EQ(DspList.pList, nullptr);
  }
  const u8 vl_Off = 0;
  set1_1write_eeprom(SET_ITEM_PRIVACY, &vl_Off);
}

}  // namespace
