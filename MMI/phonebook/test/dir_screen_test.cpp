// The phonebook's screens in the framework's interpreter, driven by keys: a
// small SIM list answers the requests the scripts send in SPD's place and
// the phone store answers that it holds no card.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dir8code.h"
#include "dir9flow.h"
#include "phonebook.h"
#include "dirtest.h"
#include "hcl.h"
#include "hfda.h"
#include "lk4date.h"
#include "lk5menu.h"
#include "lk5popup.h"
#include "lk6ctx.h"
#include "lk8edit.h"
#include "lk8input.h"
#include "lk8nav.h"
#include "lk8report.h"
#include "mmspick.h"
#include "smspick.h"
#include "sspick.h"
#include "callpick.h"
#include "calint.h"
#include "hfda.h"
#include "sms.h"
#include "sec.h"
#include "settings.h"
#include "lk9int.h"
#include "lkflow.h"
#include "bnx.h"
#include "bnxedit.h"
#include "smssend.h"

extern const t_mcc mcc_dir_total_menu_add_new_path[], mcc_dir_no_menu_add_new[], mcc_dir_adn_main_menu[],
    mcc_dir_adn_main_menu_not_sdn[], mcc_dir_fdn_main_menu_not_sdn[], mcc_dir_sim_view_option_from_adn[],
    mcc_dir_cl_option[], mcc_dir_ownnb_option[], mcc_dir_ownnb_option_e2p[], mcc_dir_speed_dial_options[],
    mcc_dir_flash_view_option_change_name[], mcc_dir_flash_view_option_copy_phone2sim_input_pos[],
    mcc_dir_sim_view_option_copy_sim2phone[], mcc_dir_flash_view_option_nomobile[],
    mcc_dir_flash_view_option_mobile[], mcc_dir_flash_view_option_before_alert[],
    mcc_dir_delete_all_before_fdn_check[],
    mcc_dir_del_all_sim_fdn_after_pin2[], mcc_dir_mcl_option_send_msg[], mcc_dir_cl_option_send_msg[],
    mcc_sms_text_editor[], mcc_sms_menu_insert_phonebook[];
extern const t_mcc mcc_call_dtmf_namelist_screen[];
extern char input_pwd[9], gv_SmsPhoneNumBackup[], gv_PhoneNumber[42];

namespace dirtest {
namespace {

using namespace dirflow;

struct SimEntry {
  std::string name, number;
  u8 phys;
};

class DirScreen : public DirTest {
 protected:
  void SetUp() override {
    DirTest::SetUp();
    for (u8 p : {PROCESS_HSC, PROCESS_MEL, PROCESS_EDP, PROCESS_CLK})
      s_ProcessImplementationTable[p] = s_ProcessImplementationTable[PROCESS_HAU];
    lk3_5RestoreEditBuffer();  // the root's set-up clears the buffer's record
    lk2_10init_mmi_root_fsm();
    lk2_11init_menu_edit_fsm();
    gs_look.v_State = MMI_STATE_OPERATIONAL;
    gv_DisplayOns = 1;  // the backlight is on
    gs_Editor = t_editor{};
    gs_Editor.s_InputBox.T9Mode = 0;
    sim = {{"Anna", "0301", 4}, {"Bert", "0302", 1}, {"Carl", "0303", 2}, {"Dora", "0304", 7}, {"Emil", "0305", 3}};
    size = 10;
  }
  void TearDown() override {
    dir_FlipOffFlagInit(false);  // leaving the phonebook lets the menus' item arrays go
    lk5_3DeleteAllStoredMsg();
    RtkStopTimer(lk_TimerId(TIMER_DISPLAY));
    lk_DestroyConfirmText();
    lk3_RestoreBackupEditBuffer();
    lk6_ClearOneContext(CT_CURRENT, 0);  // the last screen's widgets
    InputBox_Destroy(&gs_Editor.s_InputBox);
    DirTest::TearDown();
  }

  static void Dispatch(t_MsgHeader* pp_Msg) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = pp_Msg;
    lk1_0dispatch(&o);
    RtkReleaseMemory(pp_Msg);
  }
  template <typename T>
  static void From(u8 vp_Process, u16 vp_Op, const T& rp_Body) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
    m->v_Length = sizeof(T);
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, vp_Process);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
  }
  // Runs a script, then answers its requests until it waits for a key.
  void Start(const t_mcc* pp_Script) {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    lk2_30SaveMessage(p_mes, &o);
    lk2_12start_menu_edit_fsm(pp_Script, nullptr);
    Serve();
  }
  void Press(u8 vp_Key, u8 vp_Digit = 0) {
    auto* m = static_cast<t_EdpKeyInfoInd*>(RtkGetMemory(sizeof(t_EdpKeyInfoInd)));
    std::memset(m, 0, sizeof *m);
    m->s_Header.v_Length = LK_KEY_INFO_LENGTH;
    m->s_Header.v_OperationType = APPI_EDP_KEY_INFO_IND;
    m->s_Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Header.s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    m->v_KeyInfo = vp_Key;
    m->v_DigitValue = vp_Digit;
    Dispatch(&m->s_Header);
    Serve();
  }
  // The editor process: the editor opened holds pp_Text (as typed).
  void EditorHolds(const std::string& rp_Text) {
    std::vector<u8> b(8 + 22 + rp_Text.size() + 1, 0);
    b[8 + 4] = static_cast<u8>(rp_Text.size());
    b[8 + 6] = 1;
    b[8 + 8] = static_cast<u8>(rp_Text.size());
    b[8 + 11] = 2;
    b[8 + 12] = 20;
    std::memcpy(b.data() + 30, rp_Text.data(), rp_Text.size());
    SendEdp(APPI_EDP_INIT_EDITOR_CNF, b);
  }
  // A character typed in the editor: its echo with the whole text.
  void Types(const std::string& rp_Text) {
    std::vector<u8> b(8 + 24 + rp_Text.size() + 1, 0);
    b[8 + 4] = static_cast<u8>(rp_Text.size());
    b[8 + 6] = 1;
    b[8 + 12] = static_cast<u8>(rp_Text.size());
    b[8 + 14] = 20;
    std::memcpy(b.data() + 32, rp_Text.data(), rp_Text.size());
    SendEdp(DIR_OP_EDITOR_ECHO, b);
  }
  void SendEdp(u16 vp_Op, const std::vector<u8>& rp_Bytes) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(rp_Bytes.size())));
    std::memcpy(static_cast<void*>(m), rp_Bytes.data(), rp_Bytes.size());
    m->v_Length = static_cast<u16>(rp_Bytes.size());
    m->v_OperationType = vp_Op;
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_EDP);
    m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
    Dispatch(m);
    Serve();
  }
  void ReportTimesOut() {
    st_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_TIMER;
    o.u_ReceivedObj.v_TimerID = lk_TimerId(TIMER_DISPLAY);
    lk1_0dispatch(&o);
    Serve();
  }
  static std::string Shown() { return ReportStr == nullptr ? "" : ReportStr; }
  static std::string Screen() { return gv_DirScreenText; }
  static u16 State() { return gs_look.s_me.v_State; }

  // ---------------------------------------------------------------- SIM list in SPD's place

  std::vector<SimEntry>& Names(u16 vp_List) { return vp_List == SPD_CODE_FDN ? fdn : sim; }
  std::vector<SimEntry> Sorted(u16 vp_List = SPD_CODE_ADN) {
    std::vector<SimEntry> v = Names(vp_List);
    std::sort(v.begin(), v.end(), [](const SimEntry& a, const SimEntry& b) { return a.name < b.name; });
    return v;
  }
  static std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
  }
  t_spd_AppiReadCnf Record(const std::vector<SimEntry>& v, size_t i) const {
    t_spd_AppiReadCnf c{};
    c.v_ListTypeOnAppi = SPD_CODE_ADN;
    c.v_RecordIdAlpha = static_cast<u16>(i + 1);
    c.v_RecordIdPhysical = v[i].phys;
    std::memset(c.s_Record.a_Name, 0xFF, sizeof c.s_Record.a_Name);
    std::memcpy(c.s_Record.a_Name, v[i].name.data(), v[i].name.size());
    c.s_Record.v_Alphabet = DIR_ALPHA_GSM;
    std::memcpy(c.s_Record.s_PhoneNum.a_PhoneNumber, v[i].number.data(), v[i].number.size());
    return c;
  }
  void Empty(u16 vp_ErrOp) {
    t_spd_AppiReadErr e{};
    e.v_CauseSelect = SPD_CAUSE_SELECT;
    e.v_Cause = SPD_ERR_EMPTY;
    From(PROCESS_SPD, vp_ErrOp, e);
  }
  void AnswerRead(const spvtest::Received& r) {
    t_spd_AppiReadReq q{};
    std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
    if (q.v_ListTypeOnAppi == SPD_CODE_SDN || q.v_ListTypeOnAppi == SPD_CODE_MSISDN ||
        q.v_ListTypeOnAppi == SPD_CODE_MBOXN) {
      const std::vector<SimEntry>& l =
          q.v_ListTypeOnAppi == SPD_CODE_SDN ? sdn : q.v_ListTypeOnAppi == SPD_CODE_MBOXN ? vms : own;
      if (q.v_RecordId == 0 || q.v_RecordId > l.size()) return Empty(APPI_DIR_READ_ERR);
      return From(PROCESS_SPD, APPI_DIR_READ_CNF, Record(l, q.v_RecordId - 1u));
    }
    const std::vector<SimEntry> v = Sorted(q.v_ListTypeOnAppi);
    size_t i = v.size();
    if (q.v_ResearchType == 1) {  // by number
      for (size_t k = 0; k < v.size(); ++k)
        if (v[k].number == std::string(q.a_SearchedString, strnlen(q.a_SearchedString, sizeof q.a_SearchedString)))
          i = k;
    } else if (q.v_ResearchType == 11) {  // by location
      for (size_t k = 0; k < v.size(); ++k)
        if (v[k].phys == q.v_RecordId) i = k;
    } else if (q.v_RecordId == 0) {  // the first name not below the text
      std::string t;
      for (u8 k = 0; k < static_cast<u8>(q.a_SearchedString[1]); ++k) t += q.a_SearchedString[3 + 2 * k];
      for (i = 0; i < v.size() && Upper(v[i].name) < t; ++i) {
      }
      if (i == v.size() && !v.empty()) i = v.size() - 1;
    } else if (q.v_RecordId <= v.size()) {
      i = q.v_RecordId - 1u;
    }
    if (i >= v.size()) return Empty(APPI_DIR_READ_ERR);
    From(PROCESS_SPD, APPI_DIR_READ_CNF, Record(v, i));
  }
  void AnswerStatus(const spvtest::Received& r) {
    t_spd_AppiListStatusCnf c{};
    c.v_ListTypeOnAppi = r.appi16(0);
    if (c.v_ListTypeOnAppi == SPD_CODE_MSISDN && noOwnField) {
      t_spd_AppiListStatusErr e{};
      e.v_CauseSelect = SPD_CAUSE_SELECT;
      e.v_Cause = 0x51;  // the card has no such field
      e.v_ListTypeOnAppi = SPD_CODE_MSISDN;
      return From(PROCESS_SPD, APPI_DIR_LIST_STATUS_ERR, e);
    }
    if (c.v_ListTypeOnAppi == SPD_CODE_ADN || c.v_ListTypeOnAppi == SPD_CODE_FDN) {
      const std::vector<SimEntry>& sim = Names(c.v_ListTypeOnAppi);
      c.v_NbTotalRecordInListSIM = c.v_NbTotalRecordInListVisible = size;
      c.v_NbFullRecordInList = static_cast<u8>(sim.size());
      c.v_NameLength = 14;
      c.v_PhoneNumberLengthAllowed = 20;
      u8 first = 255, last = 0, free = 0;
      for (u8 p = size; p >= 1; --p) {
        const bool used = std::any_of(sim.begin(), sim.end(), [p](const SimEntry& e) { return e.phys == p; });
        if (!used) free = p;
        if (used) first = std::min(first, p), last = std::max(last, p);
      }
      c.v_FirstInList = first, c.v_LastInList = last, c.v_FirstFreeInList = free;
    } else if (c.v_ListTypeOnAppi == SPD_CODE_SDN) {
      c.v_NbFullRecordInList = c.v_NbTotalRecordInListSIM = static_cast<u8>(sdn.size());
    } else if (c.v_ListTypeOnAppi == SPD_CODE_MBOXN) {
      c.v_NbFullRecordInList = c.v_NbTotalRecordInListSIM = static_cast<u8>(vms.size());
      c.v_NameLength = 14;
    } else if (c.v_ListTypeOnAppi == SPD_CODE_MSISDN) {
      c.v_NbTotalRecordInListVisible = c.v_NbTotalRecordInListSIM = static_cast<u8>(own.size());
      c.v_PhoneNumberLengthAllowed = 20;
      c.v_NameLength = 14;
    }
    From(PROCESS_SPD, APPI_DIR_LIST_STATUS_CNF, c);
  }
  void AnswerSave(const spvtest::Received& r) {
    t_spd_AppiSaveReq q{};
    std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
    saves.push_back(q);
    if (q.v_ListTypeOnAppi == SPD_CODE_MSISDN) {
      if (q.v_RecordIdPhysical >= 1 && q.v_RecordIdPhysical <= own.size()) {
        SimEntry& e = own[q.v_RecordIdPhysical - 1u];
        e.name.assign(q.s_Record.a_Name, strnlen(q.s_Record.a_Name, sizeof q.s_Record.a_Name));
        e.name = e.name.substr(0, e.name.find('\xFF'));
        e.number = q.s_Record.s_PhoneNum.a_PhoneNumber;
      }
      t_spd_AppiSaveCnf c{};
      c.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
      c.v_RecordIdPhysical = q.v_RecordIdPhysical;
      return From(PROCESS_SPD, APPI_DIR_SAVE_CNF, c);
    }
    const std::string name(q.s_Record.a_Name, strnlen(q.s_Record.a_Name, sizeof q.s_Record.a_Name));
    const std::string number(q.s_Record.s_PhoneNum.a_PhoneNumber,
                             strnlen(q.s_Record.s_PhoneNum.a_PhoneNumber, sizeof q.s_Record.s_PhoneNum.a_PhoneNumber));
    std::vector<SimEntry>& l = Names(q.v_ListTypeOnAppi);
    std::erase_if(l, [&](const SimEntry& e) { return e.phys == q.v_RecordIdPhysical; });
    l.push_back({name.substr(0, name.find('\xFF')), number, q.v_RecordIdPhysical});
    t_spd_AppiSaveCnf c{};
    c.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
    c.v_RecordIdPhysical = q.v_RecordIdPhysical;
    const std::vector<SimEntry> v = Sorted(q.v_ListTypeOnAppi);
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i].phys == q.v_RecordIdPhysical) c.v_RecordIdAlpha = static_cast<u16>(i + 1);
    From(PROCESS_SPD, APPI_DIR_SAVE_CNF, c);
  }
  void AnswerDelete(const spvtest::Received& r) {
    t_spd_AppiDeleteReq q{};
    std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
    deleted.push_back(q.v_RecordIdPhysical);
    if (q.v_ListTypeOnAppi == SPD_CODE_MSISDN && q.v_RecordIdPhysical >= 1 && q.v_RecordIdPhysical <= own.size())
      own[q.v_RecordIdPhysical - 1u] = {"", "", q.v_RecordIdPhysical};
    else std::erase_if(Names(q.v_ListTypeOnAppi), [&](const SimEntry& e) { return e.phys == q.v_RecordIdPhysical; });
    t_spd_AppiDeleteCnf c{};
    c.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
    c.v_RecordIdPhysical = q.v_RecordIdPhysical;
    From(PROCESS_SPD, APPI_DIR_DELETE_CNF, c);
  }
  void AnswerChangeMode(const spvtest::Received& r) {
    t_spd_AppiChangeModeReq q{};
    std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
    modes.push_back(q.v_Status);
    From(PROCESS_SPD, APPI_DIR_CHANGE_MODE_CNF, q);
  }
  // The phone store's search by number over `cards` (name, number); other
  // reads find nothing.
  void AnswerCardByNumber(const spvtest::Received& r) {
    t_smb_MapiReadReq q{};
    std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
    const std::string want(q.a_SearchedString, strnlen(q.a_SearchedString, sizeof q.a_SearchedString));
    for (size_t k = 0; k < cards.size() && q.v_ResearchType == 1; ++k) {
      if (cards[k].number != want) continue;
      t_smb_MapiReadCnf c{};
      c.v_RecordIdAlpha = static_cast<u16>(k + 1);
      std::memcpy(c.s_Record.a_Number[1].s_PhoneNum.a_PhoneNumber, want.data(), want.size());
      return From(PROCESS_SMPB, MAPI_SMPB_READ_CNF, c);
    }
    t_smb_MapiRecordErr e{};
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    e.v_Cause = SMPB_CAUSE_NOT_FOUND;
    From(PROCESS_SMPB, MAPI_SMPB_READ_ERR, e);
  }
  // Answers every request not answered yet, in order, and those that come
  // of the answers.
  // A fixture's own phone store answers first when it holds the request.
  virtual bool AnswerCard(const spvtest::Received&) { return false; }
  void Serve() {
    for (int guard = 0; served < got.size() && guard < 200; ++guard) {
      const spvtest::Received r = got[served++];
      if (r.process() == PROCESS_SMPB && AnswerCard(r)) continue;
      if (r.process() == PROCESS_SPD) {
        if (r.op == APPI_DIR_READ_REQ) AnswerRead(r);
        else if (r.op == APPI_DIR_LIST_STATUS_REQ) AnswerStatus(r);
        else if (r.op == APPI_DIR_SAVE_REQ) AnswerSave(r);
        else if (r.op == APPI_DIR_DELETE_REQ && simDeletesAnswered != 0) {
          if (simDeletesAnswered > 0) --simDeletesAnswered;
          AnswerDelete(r);
        }
        else if (r.op == APPI_DIR_CHANGE_MODE_REQ) AnswerChangeMode(r);
      } else if (r.process() == PROCESS_SMPB && r.op == MAPI_SMPB_LIST_STATUS_REQ) {
        t_smb_MapiListStatusCnf c{};
        c.v_NbRecord = static_cast<u16>(cards.size());
        From(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_CNF, c);
      } else if (r.process() == PROCESS_SMPB && r.op == MAPI_SMPB_READ_REQ) {
        AnswerCardByNumber(r);
      } else if (r.process() == PROCESS_CLK && r.op == MOBI_CLK_TIME_DATE_REQ) {
        t_clk_MobiTimeDateCnf c{};
        c.s_DateTime = gda_MakeDate(2026, 12, 17, 10, 30);
        c.v_DateTimeSet = 1;
        From(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c);
      }
    }
  }

  std::vector<SimEntry> sim, fdn, sdn, own, vms, cards;
  bool noOwnField = false;
  int simDeletesAnswered = -1;  // how many SIM deletions are answered (-1 all); the rest wait
  u8 size = 10;
  size_t served = 0;
  std::vector<t_spd_AppiSaveReq> saves;
  std::vector<u8> deleted, modes;
};

// A plain menu draws the texts that follow its first one, so each item's
// own text must be the next of the block; a menu with texts of its own
// draws each item's.
TEST_F(DirScreen, EveryMenuShowsItsItemsOwnTexts) {
  const std::vector<std::pair<const char*, const t_mcc*>> menus = {
      {"add_new_path", mcc_dir_total_menu_add_new_path}, {"add_new", mcc_dir_no_menu_add_new},
      {"adn_main", mcc_dir_adn_main_menu},               {"adn_main_not_sdn", mcc_dir_adn_main_menu_not_sdn},
      {"fdn_main_not_sdn", mcc_dir_fdn_main_menu_not_sdn}, {"sim_view_option", mcc_dir_sim_view_option_from_adn},
      {"cl_option", mcc_dir_cl_option},                  {"ownnb_option", mcc_dir_ownnb_option},
      {"ownnb_option_e2p", mcc_dir_ownnb_option_e2p},    {"speed_dial_options", mcc_dir_speed_dial_options},
      {"management", mcc_dir_mgn},                        {"card_nomobile", mcc_dir_flash_view_option_nomobile},
      {"card_mobile", mcc_dir_flash_view_option_mobile}, {"card_alert", mcc_dir_flash_view_option_before_alert},
      {"send_msg", mcc_dir_sim_view_option_send_msg},    {"card_send_msg", mcc_dir_flash_view_option_send_msg},
      {"mcl_send_msg", mcc_dir_mcl_option_send_msg},     {"cl_send_msg", mcc_dir_cl_option_send_msg}};
  for (const auto& [name, script] : menus) {
    const t_mcc* head = script;
    while (head->v_ctrl_code != MCC_MENU) ++head;
    const bool own = (head->v_attrib4 & MENU_OWN_TEXTS) != 0;
    for (u16 i = 0; i < head->v_attrib3; ++i) {
      const t_mcc& item = head[1 + i];
      if (!own) {
        EXPECT_EQ(item.v_attrib5, head->v_attrib2 + i) << name << " item " << i;
      }
      const char* t = lk_get_text(item.v_attrib5);
      EXPECT_TRUE(t != nullptr && *t != 0) << name << " item " << i;
    }
  }
}

TEST_F(DirScreen, TextsOfTheScreensAreInTheTable) {
  EXPECT_STREQ(lk_get_text(TX_FIND_NAME), "Find name");
  EXPECT_STREQ(lk_get_text(TX_COPY_TO_SIM), "Copy to SIM");
  EXPECT_STREQ(lk_get_text(TX_NO_NUMBER_SIM), "No Number");
}

// The menu opens on "Find name"; its select shows the first three names.
TEST_F(DirScreen, FindNameShowsTheFirstThreeNames) {
  Start(mcc_dir_set_main_menu);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  EXPECT_EQ(gv_ListType, DIR_LIST_ADN);
  Press(LK_K_OK);
  EXPECT_EQ(gv_NbFullRecords, 5);
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "the list's search field";
  EXPECT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
}

// A card names the caller: the call logs take the caller's number, not the
// number of the call before.
TEST_F(DirScreen, ACallerNamedByACardIsLoggedWithItsNumber) {
  cards = {{"Otto", "0399", 0}};
  std::strcpy(ga_DirCallPhoneNb, "0999");
  std::strcpy(gv_PhoneNumber, "0399");
  Start(mcc_dir_search_call_name);
  ASSERT_NE(Last(PROCESS_SMPB, MAPI_SMPB_READ_REQ), nullptr);
  EXPECT_EQ(Last(PROCESS_SPD, APPI_DIR_READ_REQ), nullptr) << "the card answered; the SIM is not asked";
  Start(mcc_dir_lnr_update);
  const auto* n = reinterpret_cast<const char*>(hfd2_30ReadBlockNameInRamImage(dir7_RecordBlock(DIR_CL_RECEIVED, 0)));
  EXPECT_EQ(std::string(n, strnlen(n, 42)), "0399");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

class DirScreenFlow : public DirScreen {
 protected:
  // The name list opened from the menu, its field started.
  void OpenList() {
    Start(mcc_dir_set_main_menu);
    Press(LK_K_OK);
    Started();
    ASSERT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
  }
  // A key in the list; the list's field starts again empty.
  void ListKey(u8 vp_Key) {
    Press(vp_Key);
    Started();
  }
  void Started() {
    if (State() == MCC_EDIT_START_S) EditorHolds("");
  }
};

// Down moves the cursor, then the window, reading the next name; up at the
// top wraps to the last names.
TEST_F(DirScreenFlow, ScrollingMovesTheCursorThenTheWindow) {
  OpenList();
  const char* want[] = {" Anna\n>Bert\n Carl\n", " Anna\n Bert\n>Carl\n", " Bert\n Carl\n>Dora\n",
                        " Carl\n Dora\n>Emil\n"};
  for (const char* w : want) {
    ListKey(LK_K_DOWN);
    EXPECT_EQ(Screen(), w);
  }
  for (int i = 0; i < 2; ++i) ListKey(LK_K_UP);
  EXPECT_EQ(Screen(), ">Carl\n Dora\n Emil\n");
}

// A typed beginning of a name puts its first match on the cursor: on its
// line when the window shows it, the window from the first name or over
// the last three names when it is among them, else the window starts at
// it.
TEST_F(DirScreenFlow, TypingMovesTheListToTheFirstMatch) {
  sim.push_back({"Fred", "0306", 5});
  sim.push_back({"Gina", "0307", 6});
  OpenList();
  const struct {
    const char* typed;
    const char* screen;
  } k_Steps[] = {
      {"c", " Anna\n Bert\n>Carl\n"},   // shown: the cursor moves
      {"g", " Emil\n Fred\n>Gina\n"},   // among the last three
      {"f", " Emil\n>Fred\n Gina\n"},   // shown
      {"b", " Anna\n>Bert\n Carl\n"},   // among the first three
      {"d", ">Dora\n Emil\n Fred\n"},   // elsewhere: the window starts there
      {"e", " Dora\n>Emil\n Fred\n"},
  };
  for (const auto& st : k_Steps) {
    Types(st.typed);
    // The field's editor goes on (a new one would lose a letter being tapped).
    EXPECT_EQ(State(), MCC_EDIT_S) << st.typed << ": back in the list's field";
    EXPECT_EQ(Screen(), st.screen) << st.typed;
  }
  // Scrolling goes on from a window read backward from the last name.
  Types("g");
  Started();
  ListKey(LK_K_DOWN);
  EXPECT_EQ(Screen(), " Fred\n Gina\n>Anna\n");
  for (int i = 0; i < 3; ++i) ListKey(LK_K_UP);
  EXPECT_EQ(Screen(), ">Emil\n Fred\n Gina\n");
}

// "Send DTMF" accepted empty during a call opens the name list; the entry
// chosen comes back in the call module's DTMF editor, whose acceptance
// sends it; back returns to that editor with nothing picked.
TEST_F(DirScreenFlow, DtmfDigitsArePickedFromTheListDuringACall) {
  gs_look.v_flag |= FL_INCALL;
  Start(mcc_call_dtmf_namelist_screen);
  Started();
  ASSERT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
  EXPECT_EQ(gv_CallDtmfPb, 1);
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Bert
  EXPECT_STREQ(CallDtmfPhoneNum, "0302");
  EXPECT_EQ(gv_CallDtmfPb, 0);
  EXPECT_EQ(Entry1(), "0302") << "in the DTMF editor";
  EXPECT_EQ(State(), MCC_EDIT_START_S);
  t_CallTrackElement& c = ga_CallTrack[1];
  c.v_State = CALL_ACTIVE_STATE;
  c.v_CallInfo = CALL_INFO_SPEECH;
  EditorHolds("0302");
  Press(LK_K_OK);
  EXPECT_STREQ(c.a_DTMFBuffer, "0302") << "accepted: the digits go out";
  EXPECT_TRUE(lk_DtmfLeftToSend());
  Press(LK_K_CLEAR);  // stops them
  EXPECT_FALSE(lk_DtmfLeftToSend());
  c = t_CallTrackElement{};

  Start(mcc_call_dtmf_namelist_screen);
  Started();
  Press(LK_K_CLEAR_HELD);
  EXPECT_EQ(gv_CallDtmfPb, 0);
  EXPECT_TRUE(Entry1() == "<none>" || Entry1().empty()) << "the DTMF editor again, empty: " << Entry1();
  EXPECT_EQ(State(), MCC_EDIT_START_S);
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
}

// Select shows the entry; send calls its number.
TEST_F(DirScreenFlow, ViewAndCallAnEntry) {
  OpenList();
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Screen(), "0302\nSIM 1") << "Bert, second by name, at location 1";
  EXPECT_STREQ(ga_DirName, "Bert");
  Press(LK_K_RSOFT);
  Started();
  EXPECT_EQ(Screen(), ">Bert\n Carl\n Dora\n") << "back in the list at the same name";
  Press(LK_K_LSOFT);
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0302") << "the number handed to the call module";
}

// Delete from the entry's options: confirmed with the name, the request
// names the entry's location, "Deleted".
TEST_F(DirScreenFlow, DeleteAnEntryFromItsOptions) {
  OpenList();
  Press(LK_K_LSOFT);
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the options";
  for (int i = 0; i < 6; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_EQ(Entry1(), "Sure to delete?\n\nAnna");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(deleted.empty()) << "refused";
  // Again, confirmed.
  Start(mcc_dir_sim_view_option_delete);
  Press(LK_K_LSOFT);
  ASSERT_EQ(deleted, std::vector<u8>{4});
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(sim.size(), 4u);
}

// "Send message" in an entry's options: "Short messages" opens the
// messaging module's editor with the entry's number as its recipient;
// during a call the editor opens at once; a "*" or "#" number is refused.
TEST_F(DirScreenFlow, SendMessageHandsTheNumberToTheMessageEditor) {
  gv_SmsServiceReadInitEnd = true;
  OpenList();
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Bert
  Press(LK_K_LSOFT);  // options
  for (int i = 0; i < 2; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Send message"
  ASSERT_TRUE(lkflow::WaitsIn(mcc_dir_sim_view_option_send_msg)) << "the kinds";
  Press(LK_K_OK);  // "Short messages"
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(gv_SmsCaseinWrite, 0x0100) << "the recipient known";
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0302");

  std::strcpy(ga_DirPhoneNb, "0303");
  gs_look.v_flag |= FL_INCALL;
  gv_SmsCaseinWrite = 0;
  Start(mcc_dir_sim_view_option_send_msg);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor)) << "no choice of kind during a call";
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0303");
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);

  std::strcpy(ga_DirPhoneNb, "*31#0304");
  gv_SmsCaseinWrite = 0;
  Start(mcc_dir_sim_view_option_send_msg);
  EXPECT_EQ(Shown(), "Invalid Phone Number");
  EXPECT_EQ(gv_SmsCaseinWrite, 0);
  gv_SmsServiceReadInitEnd = false;
}

// "Assign speed dial" from the entry's options: an empty key asks "Save?",
// a used one "Overwrite?"; the key then holds the entry.
TEST_F(DirScreenFlow, AnEntryIsAssignedToASpeedDialKey) {
  OpenList();
  Press(LK_K_LSOFT);  // Anna's view
  Press(LK_K_LSOFT);
  for (int i = 0; i < 3; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // Assign speed dial
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the keys";
  EXPECT_STREQ(MenuString[0], "Empty");
  Press(LK_K_OK);  // key 2
  EXPECT_EQ(State(), MCC_CONFIRM_S) << "Save?";
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  Start(mcc_dir_speed_dial);
  EXPECT_STREQ(MenuString[0], "Anna");
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0301");
  const t_mcc clear = {MCC_TASK, SG_DIR, 65, 2, 0, nullptr, 0};
  gv_speed_index = 0;
  dir0_5task(&clear);
}

// Edit name from the options: the entry is saved at its location with the
// new name; an emptied number is refused.
TEST_F(DirScreenFlow, EditTheNameAndTheNumberOfAnEntry) {
  OpenList();
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);
  Press(LK_K_LSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Edit name
  EXPECT_EQ(Entry1(), "Bert") << "the editor starts on the name";
  EditorHolds("Berta");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 1);
  EXPECT_EQ(std::string(saves[0].s_Record.a_Name, 5), "Berta");
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0302");
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_STREQ(ga_DirName, "Berta");

  Start(mcc_dir_sim_view_option_edit_number);
  EXPECT_EQ(Entry1(), "0302");
  EditorHolds("");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "No Number");
  EXPECT_EQ(saves.size(), 1u);
  ReportTimesOut();
  EditorHolds("0399");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 2u);
  EXPECT_STREQ(saves[1].s_Record.s_PhoneNum.a_PhoneNumber, "0399");
  EXPECT_EQ(saves[1].v_RecordIdPhysical, 1);
}

// The opening checks: no entry at all, fixed dialling on.
TEST_F(DirScreenFlow, FindReportsAnEmptyPhonebookAndFixedDialling) {
  sim.clear();
  Start(mcc_dir_set_main_menu);
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "No entry!");
  ReportTimesOut();
  gv_FdnEnable = 1;
  Start(mcc_dir_total_search_name);
  EXPECT_EQ(Shown(), "Not allowed");
}

// Add to the SIM: number, name, the first free location proposed; the
// entry is saved there and shown.
TEST_F(DirScreenFlow, AddAnEntryToTheSimAndSeeItInTheList) {
  Start(mcc_dir_total_before_menu_add_new_path);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "Save to";
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // SIM
  EditorHolds("0306");
  Press(LK_K_OK);
  EditorHolds("Fred");
  Press(LK_K_OK);
  EXPECT_EQ(Entry1(), "5") << "the first free location";
  EditorHolds("5");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 5);
  EXPECT_EQ(std::string(saves[0].s_Record.a_Name, 4), "Fred");
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0306");
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_EQ(Screen(), "0306\nSIM 5") << "the new entry's view";
  Press(LK_K_END);
  Start(mcc_dir_set_main_menu);
  Press(LK_K_OK);
  Started();
  for (int i = 0; i < 5; ++i) ListKey(LK_K_DOWN);
  EXPECT_EQ(Screen(), " Dora\n Emil\n>Fred\n");
}

// A used location asks to overwrite with the stored name; no keeps the
// entry, yes saves over it.
TEST_F(DirScreenFlow, AddingAtAUsedLocationAsksToOverwrite) {
  Start(mcc_dir_total_before_menu_add_new_path);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EditorHolds("0306");
  Press(LK_K_OK);
  EditorHolds("Fred");
  Press(LK_K_OK);
  EXPECT_EQ(Screen(), "Location\n5") << "the location line over its editor";
  EditorHolds("4");
  Press(LK_K_OK);
  EXPECT_EQ(Entry1(), "Overwrite?\n\nAnna");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Entry1(), "5") << "the location asked again";
  EditorHolds("11");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Out of Range");
  ReportTimesOut();
  EditorHolds("4");
  Press(LK_K_OK);
  Press(LK_K_LSOFT);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 4);
  EXPECT_EQ(sim.size(), 5u) << "Anna replaced";
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {


class DirCallLogScreen : public DirScreen {
 protected:
  void SetUp() override {
    DirScreen::SetUp();
    dir_CallLogDelete();
    gv_ClType = gv_ClViewId = 0;
  }
  void TearDown() override {
    Task(130);
    Task(105, 10);
    DirScreen::TearDown();
  }
  static void Task(u16 vp_Code, u16 vp_A3 = 0) {
    const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, 0, nullptr, 0};
    dir0_5task(&m);
  }
  // A missed call from pp_Number (named pp_Name), the newest first.
  static void Missed(const char* pp_Number, const char* pp_Name) {
    std::strcpy(ga_DirCallPhoneNb, pp_Number);
    std::strcpy(gv_CallByName, pp_Name);
    // 3 March 2007, 09:05.
    const u8 ka_Date[4] = {0x7D, 0x73, 0x1A, 0x45};
    std::memcpy(ga_Datation, ka_Date, sizeof ka_Date);
    Task(175, DIR_CL_MISSED);
  }
};

// The list of missed calls: select shows an entry's page, down the next;
// send calls it; delete from its options removes it.
TEST_F(DirCallLogScreen, MissedCallsAreListedViewedCalledAndDeleted) {
  Missed("0301", "Anna");
  Missed("0302", "");
  Start(mcc_dir_mcl_consult);
  ASSERT_EQ(State(), MCC_NAVIGSD_S) << "the list's menu";
  EXPECT_NE(std::string(MenuString[0]).find("0302"), std::string::npos) << MenuString[0];
  EXPECT_NE(std::string(MenuString[1]).find("Anna"), std::string::npos) << MenuString[1];
  Press(LK_K_OK);
  EXPECT_EQ(Screen(), "0302\n03/03/2007\n09:05") << "the newest first, without a name";
  Press(LK_K_DOWN);
  EXPECT_EQ(Screen(), "0301\n03/03/2007\n09:05");
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0301") << "the number handed to the call module";

  Start(mcc_dir_mcl_list);
  Press(LK_K_OK);
  Press(LK_K_LSOFT);  // options
  for (int i = 0; i < 3; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Delete number"
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(dir7_CountTyped(DIR_CL_MISSED), 1);
  ReportTimesOut();
  EXPECT_EQ(State(), MCC_NAVIGSD_S) << "the list again";
  Press(LK_K_OK);
  EXPECT_EQ(Screen(), "0301\n03/03/2007\n09:05");
}

// A call's page gives its date and time in the user's date and time
// formats.
TEST_F(DirCallLogScreen, ACallsPageShowsItsDateAndTimeInTheUsersFormats) {
  Missed("0301", "Anna");
  const struct {
    u8 date, time;
    const char* page;
  } cases[] = {
      {0, 0, "0301\n03/03/2007\n09:05"}, {1, 0, "0301\n2007/03/03\n09:05"}, {0, 1, "0301\n03/03/2007\n9:05AM"}};
  for (const auto& c : cases) {
    DateFormat = c.date;
    TimeFormat = c.time;
    Start(mcc_dir_mcl_consult);
    Press(LK_K_OK);
    EXPECT_EQ(Screen(), c.page);
    EXPECT_STREQ(ga_DirCallTime, std::strchr(std::strchr(c.page, '\n') + 1, '\n') + 1);
    Press(LK_K_END);
  }
  DateFormat = TimeFormat = 0;
}

// "Send message" in a call's options: the call's number to the messaging
// module's editor (at once from the combined log during a call); a call
// without a number is refused.
TEST_F(DirCallLogScreen, SendMessageTakesTheCallsNumber) {
  gv_SmsServiceReadInitEnd = true;
  Missed("0301", "Anna");
  Missed("", "");
  Start(mcc_dir_mcl_list);
  Press(LK_K_OK);  // the newest: no number
  Press(LK_K_LSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Send message"
  EXPECT_EQ(Shown(), "Invalid Phone Number");
  ReportTimesOut();

  Start(mcc_dir_mcl_list);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Anna's call
  Press(LK_K_LSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  ASSERT_TRUE(lkflow::WaitsIn(mcc_dir_mcl_option_send_msg)) << "the kinds";
  Press(LK_K_OK);  // "Short messages"
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor));
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0301");

  std::strcpy(ga_DirCallPhoneNb, "0305");
  gv_CallByName[0] = 0;
  Task(114, DIR_CL_RECEIVED);
  gs_look.v_flag |= FL_INCALL;
  Start(mcc_dir_cl_before_get_buffer);
  Press(LK_K_OK);
  Press(LK_K_LSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor)) << "no choice of kind during a call";
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0305");
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
  gv_SmsServiceReadInitEnd = false;
}

// "Edit" in a call's options adds its number as a new entry: "Save to",
// the number editor starts on the call's number; refused with fixed
// dialling.
TEST_F(DirCallLogScreen, ACallsNumberIsAddedAsANewEntry) {
  Missed("0399", "");
  const auto ToEdit = [this] {
    Start(mcc_dir_mcl_list);
    Press(LK_K_OK);
    Press(LK_K_LSOFT);  // options
    Press(LK_K_DOWN);
    Press(LK_K_DOWN);
    Press(LK_K_OK);  // Edit
  };
  ToEdit();
  ASSERT_EQ(State(), MCC_NAVIG_S) << "Save to";
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // SIM
  EXPECT_EQ(Entry1(), "0399") << "the call's number in the editor";
  EditorHolds("0399");
  Press(LK_K_OK);
  EditorHolds("Vera");
  Press(LK_K_OK);
  EditorHolds("5");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0399");
  ReportTimesOut();
  Press(LK_K_END);

  gv_FdnEnable = 1;
  ToEdit();
  EXPECT_EQ(Shown(), "Not allowed");
  gv_FdnEnable = 0;
}

TEST_F(DirCallLogScreen, AnEmptyListReportsEmpty) {
  Start(mcc_dir_lnd_consult);
  EXPECT_EQ(Shown(), "Empty");
  ReportTimesOut();
  Start(mcc_dir_cl_before_get_buffer);
  EXPECT_EQ(Shown(), "Empty") << "the combined log";
}

TEST_F(DirCallLogScreen, TheCombinedLogCountsACallersCalls) {
  for (const char* n : {"0301", "0302", "0302"}) {
    std::strcpy(ga_DirCallPhoneNb, n);
    gv_CallByName[0] = 0;
    const u8 ka_Date[4] = {0x7D, 0x73, 0x1A, 0x45};  // 3 March 2007, 09:05
    std::memcpy(ga_Datation, ka_Date, sizeof ka_Date);
    Task(114, DIR_CL_RECEIVED);
  }
  Start(mcc_dir_cl_before_get_buffer);
  ASSERT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_NE(std::string(MenuString[0]).find("0302(2)"), std::string::npos) << MenuString[0];
  EXPECT_NE(std::string(MenuString[1]).find("0301(1)"), std::string::npos) << MenuString[1];
  EXPECT_EQ(MenuString[2][0], 0);
  Press(LK_K_OK);
  EXPECT_EQ(Screen(), "0302\n03/03/2007\n09:05");
  Press(LK_K_END);
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, 0) << "left with the stack reset";
  Start(mcc_dir_cl_before_get_buffer);
  Press(LK_K_DOWN);
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0301");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// Speed dial: key 2's number and name stored from its options, the key
// called from the list, then deleted.
TEST_F(DirScreen, SpeedDialKeyIsSetCalledAndDeleted) {
  Start(mcc_dir_speed_dial_chk_privacy);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  EXPECT_STREQ(MenuString[0], "Empty");
  Press(LK_K_OK);  // key 2
  ASSERT_EQ(State(), MCC_NAVIG_S) << "its options";
  Press(LK_K_OK);  // Edit number
  EditorHolds("0301");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  EXPECT_STREQ(MenuString[0], "No name") << "a number without a name";
  Press(LK_K_OK);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Edit name
  EditorHolds("Anna");
  Press(LK_K_OK);
  ReportTimesOut();
  EXPECT_STREQ(MenuString[0], "Anna");
  EXPECT_STREQ(MenuString[1], "Empty") << "key 3 untouched";
  Press(LK_K_OK);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Edit name again
  EXPECT_EQ(Entry1(), "Anna") << "the editor starts on key 2's name";
  EditorHolds("Anna");
  Press(LK_K_END);
  Start(mcc_dir_speed_dial);

  Press(LK_K_SEND);  // call key 2
  EXPECT_EQ(Entry1(), "0301");

  Start(mcc_dir_speed_dial);
  Press(LK_K_OK);
  Press(LK_K_UP);  // Delete
  Press(LK_K_OK);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  ReportTimesOut();
  EXPECT_STREQ(MenuString[0], "Empty");
}

// Send on the digit 2 in the idle screen calls key 2's number; key 3
// without one is reported.
TEST_F(DirScreen, SpeedDialFromTheIdleScreen) {
  Start(mcc_dir_speed_dial);
  Press(LK_K_OK);
  Press(LK_K_OK);  // key 2, Edit number
  EditorHolds("0301");
  Press(LK_K_OK);
  ReportTimesOut();
  Digit_Value = 2;
  Start(mcc_dir_check_speed_dial);
  EXPECT_EQ(Entry1(), "0301");
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);  // that call has ended
  Digit_Value = 3;
  Start(mcc_dir_check_speed_dial);
  EXPECT_EQ(Shown(), "Empty");
  ReportTimesOut();
  Start(mcc_dir_speed_dial);
  Press(LK_K_OK);
  Press(LK_K_UP);
  Press(LK_K_OK);
  Press(LK_K_LSOFT);  // key 2 deleted again
  EXPECT_EQ(Shown(), "Deleted");
}

TEST_F(DirScreen, SpeedDialIsRefusedWithFixedDialling) {
  gv_FdnEnable = 1;
  Start(mcc_dir_speed_dial_chk_privacy);
  EXPECT_EQ(Shown(), "Not allowed");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// The service directory is offered when the SIM has service numbers; its
// list calls the chosen one.
TEST_F(DirScreen, ServiceNumbersAreListedAndCalled) {
  sdn = {{"Taxi", "0800111", 1}, {"Weather", "0800222", 2}};
  Start(mcc_dir_set_main_menu);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  EXPECT_EQ(MaxItemMenu, 8) << "with the service directory";
  Start(mcc_dir_set_type_sdn);
  ASSERT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_STREQ(MenuString[0] + 2, "Taxi");
  EXPECT_STREQ(MenuString[1] + 2, "Weather");
  Press(LK_K_DOWN);
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0800222");
  sdn.clear();
  Start(mcc_dir_set_type_sdn);
  EXPECT_EQ(Shown(), "Service not available");
}

void DirTask(u16 vp_Code, u16 vp_A3 = 0) {
  const t_mcc m = {MCC_TASK, 5, vp_Code, vp_A3, 0, nullptr, 0};
  dir0_5task(&m);
}

// A card with only a home number: the number choice opens on it and stays
// there; a message editor's pick offers the e-mail address too.
TEST_F(DirScreen, NumberChoiceStaysOnTheOnlyNumber) {
  std::memset(ga_DirSMPBRecordPhoneNb, 0, sizeof ga_DirSMPBRecordPhoneNb);
  std::strcpy(ga_DirSMPBRecordPhoneNb[1], "0301234");  // home only
  std::strcpy(ga_DirSMPBName, "Carl");
  gv_CutAdrsPb = 0;
  gv_FlashPhoneNumId = 0;
  gv_FlashItemNumberScrollUp = gv_FlashItemNumberScrollDown = 0;
  DirTask(118);
  EXPECT_EQ(gv_FlashPhoneNumId, 1);
  EXPECT_EQ(std::string(gv_DirScreenText).substr(0, 10), " Empty\n>03");
  for (u16 k : {1, 1, 0, 0, 0}) {
    DirTask(119, k);
    DirTask(118);
    EXPECT_EQ(gv_FlashPhoneNumId, 1) << "step " << k;
  }
  // A message editor's pick adds the e-mail address.
  std::strcpy(ga_SMPBEmail, "c@h.de");
  gs_MmsPhonebook.v_MmsPhonebook = 1;
  DirTask(119, 1);
  DirTask(118);
  EXPECT_EQ(gv_FlashPhoneNumId, 3);
  gs_MmsPhonebook = {};
  ga_SMPBEmail[0] = 0;
}

TEST_F(DirScreen, MemoryStatusShowsUsedAndTotal) {
  Start(mcc_dir_mgn);
  for (int i = 0; i < 3; ++i) Press(LK_K_UP);  // Memory status, above the two infrared items
  Press(LK_K_OK);
  EXPECT_EQ(Screen(), "SIM 5 / 10\nPhone 0 / 300");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// Own numbers: the SIM's two entries listed, the first one's number edited
// and saved at its place, the second deleted.
TEST_F(DirScreen, OwnNumbersAreListedEditedAndDeleted) {
  own = {{"Voice", "01701", 1}, {"", "01702", 2}};
  Start(mcc_dir_set_type_ownnb);
  ASSERT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_STREQ(MenuString[0] + 2, "Voice");
  Press(LK_K_OK);
  Press(LK_K_OK);  // Edit number
  EXPECT_EQ(Entry1(), "01701");
  EditorHolds("01709");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_ListTypeOnAppi, SPD_CODE_MSISDN);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 1);
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "01709");
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  ASSERT_EQ(State(), MCC_NAVIGSD_S) << "the list read again";
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  Press(LK_K_UP);  // Delete
  Press(LK_K_OK);
  Press(LK_K_LSOFT);
  ASSERT_EQ(deleted, std::vector<u8>{2});
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(own[1].number, "");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// A number of 45 digits typed in the idle screen: the report, then the
// first 40 digits saved to the SIM with the name typed.
TEST_F(DirScreen, AnIdleNumberOverFortyDigitsIsSavedWithItsFirstForty) {
  const std::string typed = "012345678901234567890123456789012345678901234";
  SetEntry1(typed.c_str());
  Start(mcc_dir_idle_phonebook_save_preprocess);
  EXPECT_EQ(Shown(), "Number too long\nMax. 40 Saved!");
  ReportTimesOut();
  ASSERT_EQ(State(), MCC_NAVIG_S) << "Save to";
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // SIM
  EditorHolds("Long");
  Press(LK_K_OK);
  EditorHolds("5");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(std::string(saves[0].s_Record.s_PhoneNum.a_PhoneNumber), typed.substr(0, 40));
  EXPECT_EQ(std::string(saves[0].s_Record.a_Name, 4), "Long");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// Fixed dialling: switched on after PIN2 (asked first), reported when
// already on; switched off the same way.
TEST_F(DirScreen, FixedDiallingIsSwitchedOnAndOff) {
  gv_FdnEnable = 0;
  Start(mcc_dir_fdn_on);
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  EXPECT_TRUE(modes.empty());
  Start(mcc_dir_fdn_enabled);  // as after PIN2
  ASSERT_EQ(modes, std::vector<u8>{SPD_RESTRICTION_ON});
  EXPECT_EQ(gv_FdnEnable, 1);
  EXPECT_EQ(Shown(), "FDN enabled");
  ReportTimesOut();
  Start(mcc_dir_fdn_on);
  EXPECT_EQ(Shown(), "FDN already enabled");
  ReportTimesOut();
  EXPECT_EQ(modes.size(), 1u);
  Start(mcc_dir_fdn_off);
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

// The engineering page's four lines: the ADN list's used and total entries
// among them.
TEST_F(DirScreen, PhonebookInformationShowsTheListSizes) {
  own = {{"Voice", "01701", 1}};
  Start(mcc_dir_phonebook_info);
  EXPECT_EQ(State(), MCC_GETKEY_S);
  EXPECT_NE(Entry1().find("5/ 10"), std::string::npos) << Entry1();
  EXPECT_EQ(gv_ListType, DIR_LIST_ADN) << "the ADN list selected again";
  Press(LK_K_END);
}

}  // namespace
}  // namespace dirtest

extern u8 gv_SSMenuIndicator, gv_SSBasicServiceCode;
extern const t_mcc mcc_ss_start_line4[], mcc_ed_dial_prep[];

namespace dirtest {
namespace {

// Adding to the SIM looks the number up on the SIM and among the cards
// first: one stored already is reported and the entry is still added. A
// number found by an earlier add and deleted since is not reported.
TEST_F(DirScreenFlow, AddingAStoredNumberReportsItAndGoesOn) {
  cards = {{"Otto", "0399", 0}};
  struct Case {
    const char* number;
    bool reported;
  };
  const Case k_Cases[] = {{"0302", true}, {"0399", true}, {"0377", false}};
  for (const Case& c : k_Cases) {
    Start(mcc_dir_total_before_menu_add_new_path);
    Press(LK_K_DOWN);
    Press(LK_K_OK);  // SIM
    EditorHolds(c.number);
    Press(LK_K_OK);
    EXPECT_EQ(Shown(), c.reported ? "Already Exist" : "") << c.number;
    if (c.reported) ReportTimesOut();
    EXPECT_EQ(State(), MCC_EDIT_START_S) << c.number << ": the name asked";
    Press(LK_K_END);
  }
  // Bert's number was found on the SIM above; Bert goes, the number is new.
  std::erase_if(sim, [](const SimEntry& e) { return e.name == "Bert"; });
  Start(mcc_dir_total_before_menu_add_new_path);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EditorHolds("0302");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "");
  EditorHolds("Bob");
  Press(LK_K_OK);
  EditorHolds("5");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u) << "saved";
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0302");
}

// "Save to" FDN asks PIN2 first and saves on the FDN list, skipping the
// stored-number check; with fixed dialling on only the FDN list is taken
// from the idle screen.
TEST_F(DirScreenFlow, AnEntryIsAddedToTheFdnListAfterPin2) {
  Start(mcc_dir_total_before_menu_add_new_path);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  const size_t sent = got.size();
  Press(LK_K_OK);  // FDN
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  EXPECT_TRUE(std::none_of(got.begin() + static_cast<long>(sent), got.end(),
                           [](const spvtest::Received& r) { return r.process() == PROCESS_SPD; }))
      << "nothing asked of the SIM before PIN2";
  Start(mcc_dir_total_add_new_for_fdn_list);  // as after PIN2
  EditorHolds("0302");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "") << "the FDN list takes a number stored in the ADN list";
  EditorHolds("Help");
  Press(LK_K_OK);
  EXPECT_EQ(Entry1(), "1") << "the FDN list's first free location";
  EditorHolds("1");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_ListTypeOnAppi, SPD_CODE_FDN);
  ASSERT_EQ(fdn.size(), 1u);
  EXPECT_EQ(fdn[0].name, "Help");
  EXPECT_EQ(sim.size(), 5u);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  Press(LK_K_END);

  gv_FdnEnable = 1;
  SetEntry1("0399");
  Start(mcc_dir_idle_phonebook_save_preprocess);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // SIM
  EXPECT_EQ(Shown(), "Not allowed");
  ReportTimesOut();
  SetEntry1("0399");
  Start(mcc_dir_idle_phonebook_save_preprocess);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // FDN
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  gv_FdnEnable = 0;
}

// Copy all: refused with fixed dialling; confirmed, it waits for the
// store's answer ("Copy completed!"); END stops it and reports the phone's
// count; an incoming call stops it and leaves (the call's screen follows).
TEST_F(DirScreen, CopyAllCompletesOrIsStopped) {
  gv_FdnEnable = 1;
  Start(mcc_dir_copy_all);
  EXPECT_EQ(Shown(), "FDN Mode Activated");
  ReportTimesOut();
  gv_FdnEnable = 0;
  const auto Confirmed = [this] {
    Start(mcc_dir_copy_all);
    ASSERT_EQ(State(), MCC_CONFIRM_S);
    Press(LK_K_LSOFT);
    ASSERT_NE(Last(PROCESS_SMPB, MAPI_SMPB_COMPLETE_COPY_REQ), nullptr);
    ASSERT_EQ(State(), MCC_BSRP_S) << "waiting for the copy";
  };
  Confirmed();
  From(PROCESS_SMPB, MAPI_SMPB_COMPLETE_COPY_CNF, t_upv_AppiMsgHeader{});
  EXPECT_EQ(Shown(), "Copy completed!");
  ReportTimesOut();

  Confirmed();
  cards = {{"Otto", "0399", 0}};
  Press(LK_K_END);
  ASSERT_NE(Last(PROCESS_SMPB, MAPI_SMPB_ABORT_COMPLETE_COPY_REQ), nullptr) << "the copy stopped";
  From(PROCESS_SMPB, MAPI_SMPB_ABORT_COMPLETE_COPY_CNF, t_upv_AppiMsgHeader{});
  Serve();
  EXPECT_EQ(Shown(), "Cancelled");
  ReportTimesOut();
  EXPECT_EQ(Shown(), "Phone:1/300");
  ReportTimesOut();

  Confirmed();
  got.clear();
  served = 0;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  std::memset(m, 0, sizeof *m);
  m->v_Length = sizeof *m;
  m->v_OperationType = 0x2DDB;  // a call is alerting
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPN);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  Dispatch(m);
  ASSERT_NE(Last(PROCESS_SMPB, MAPI_SMPB_ABORT_COMPLETE_COPY_REQ), nullptr) << "the copy stopped";
  From(PROCESS_SMPB, MAPI_SMPB_ABORT_COMPLETE_COPY_CNF, t_upv_AppiMsgHeader{});
  EXPECT_NE(Last(PROCESS_SMPB, MAPI_SMPB_READ_REQ), nullptr) << "the ringing call is named from the cards";
  Serve();
  EXPECT_NE(State(), MCC_BSRP_S);
  EXPECT_EQ(Last(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ), nullptr) << "left at once, no count asked";

  // The next copy stopped by END is not taken for the call again.
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
  lk5_3DeleteAllStoredMsg();
  Confirmed();
  Press(LK_K_END);
  From(PROCESS_SMPB, MAPI_SMPB_ABORT_COMPLETE_COPY_CNF, t_upv_AppiMsgHeader{});
  Serve();
  EXPECT_NE(Last(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ), nullptr) << "the count asked, as after END";
  EXPECT_EQ(Shown(), "Cancelled");
  ReportTimesOut();
  EXPECT_EQ(Shown(), "Phone:1/300");
}

// An empty speed-dial number offers "Save from": the name list picks the
// key's number (send picks as select does), the number editor opens again
// with it and the key is saved with the entry's name; back from the list
// ends the pick, so "Find name" afterwards views entries.
TEST_F(DirScreenFlow, AnEmptySpeedDialNumberIsPickedFromTheNameList) {
  Start(mcc_dir_speed_dial_chk_privacy);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // key 3
  Press(LK_K_OK);  // Edit number
  EditorHolds("");
  Press(LK_K_OK);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "Save from";
  EXPECT_STREQ(MenuString[0], "Contact List");
  EXPECT_STREQ(MenuString[1], "FDN list");
  Press(LK_K_OK);
  Started();
  ASSERT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
  ListKey(LK_K_DOWN);
  ListKey(LK_K_DOWN);
  Press(LK_K_SEND);  // Carl
  ASSERT_EQ(State(), MCC_EDIT_START_S);
  EXPECT_EQ(Entry1(), "0303") << "the key's number editor with the pick";
  EditorHolds("0303");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  ASSERT_EQ(State(), MCC_NAVIG_S);
  EXPECT_STREQ(MenuString[1], "Carl") << "key 3 takes the entry's name";

  Press(LK_K_DOWN);
  Press(LK_K_OK);  // key 4
  Press(LK_K_OK);
  EditorHolds("");
  Press(LK_K_OK);
  Press(LK_K_OK);  // Contact List
  Started();
  Press(LK_K_CLEAR_HELD);  // back out of the list
  EXPECT_EQ(gv_SDPBFlag[0], 0) << "the pick ended";
  Start(mcc_dir_set_main_menu);
  Press(LK_K_OK);
  Started();
  Press(LK_K_LSOFT);
  EXPECT_EQ(Screen(), "0301\nSIM 4") << "Find name views Anna again";
}

// "Copy to FDN" from a SIM entry's options: refused on a SIM without
// fixed dialling; otherwise PIN2, the entry saved at the FDN list's first
// free location, "Copy completed!" and the FDN list; a full FDN list is
// reported and nothing is saved.
TEST_F(DirScreenFlow, AnEntryIsCopiedToTheFdnList) {
  const auto ToCopy = [this] {
    OpenList();
    Press(LK_K_LSOFT);  // Anna
    Press(LK_K_LSOFT);  // options
    for (int i = 0; i < 5; ++i) Press(LK_K_DOWN);
    Press(LK_K_OK);  // Copy to FDN
  };
  const u8 activation = a_upv_StatusOfFile[UPV_EF_FDN].v_Activation;
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 1;
  ToCopy();
  EXPECT_EQ(Shown(), "Not allowed");
  ReportTimesOut();
  Press(LK_K_END);

  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 2;
  fdn = {{"Taxi", "0800", 2}};
  ToCopy();
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  Start(mcc_dir_copy_to_fdn_after_pin2);  // as after PIN2
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_ListTypeOnAppi, SPD_CODE_FDN);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 1) << "the first free location";
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0301");
  EXPECT_EQ(Shown(), "Copy completed!");
  ReportTimesOut();
  Started();
  EXPECT_EQ(Screen(), ">Anna\n Taxi\n") << "the FDN list";
  EXPECT_EQ(sim.size(), 5u);
  Press(LK_K_END);

  fdn.clear();
  for (u8 p = 1; p <= size; ++p) fdn.push_back({"F" + std::to_string(p), "0800", p});
  ToCopy();
  Start(mcc_dir_copy_to_fdn_after_pin2);
  EXPECT_EQ(Shown(), "Memory full\nSIM");
  EXPECT_EQ(saves.size(), 1u) << "nothing more saved";
  EXPECT_EQ(gv_ListType, DIR_LIST_ADN) << "the list type restored";
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = activation;
}

// An FDN entry's own options: editing and deleting ask PIN2 first (nothing
// sent to the SIM before it); "Copy to SIM" puts the entry at the ADN
// list's first free location and shows the FDN list again, and is refused
// while fixed dialling is on.
TEST_F(DirScreenFlow, AnFdnEntryHasItsOwnOptions) {
  fdn = {{"Taxi", "0800", 2}};
  size_t sent = 0;
  const auto ToOption = [this, &sent](int vp_Down) {
    Start(mcc_dir_total_search_name_for_FDN);
    Started();
    ASSERT_EQ(Screen(), ">Taxi\n");
    Press(LK_K_LSOFT);  // the view
    EXPECT_EQ(Screen(), "0800\nFDN 2") << "the FDN list's location";
    Press(LK_K_LSOFT);  // options
    ASSERT_EQ(State(), MCC_NAVIG_S);
    for (int i = 0; i < vp_Down; ++i) Press(LK_K_DOWN);
    sent = got.size();
    Press(LK_K_OK);
  };
  for (int item : {1, 0, 6}) {  // edit number, edit name, delete
    ToOption(item);
    EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked, item " << item;
    EXPECT_NE(Entry1(), "0800") << "not the number editor, item " << item;
    EXPECT_TRUE(std::none_of(got.begin() + static_cast<long>(sent), got.end(),
                             [](const spvtest::Received& r) { return r.process() == PROCESS_SPD; }))
        << "nothing asked of the SIM before PIN2, item " << item;
    Start(mcc_dir_exit);
  }
  Start(mcc_dir_sim_view_option_delete);  // as after PIN2
  Press(LK_K_LSOFT);
  ASSERT_EQ(deleted, std::vector<u8>{2});
  EXPECT_TRUE(fdn.empty()) << "deleted from the FDN list";
  EXPECT_EQ(sim.size(), 5u);
  ReportTimesOut();
  Press(LK_K_END);

  fdn = {{"Taxi", "0800", 2}};
  ToOption(5);  // Copy to SIM
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_ListTypeOnAppi, SPD_CODE_ADN);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 5) << "the ADN list's first free location";
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0800");
  EXPECT_EQ(sim.size(), 6u);
  EXPECT_EQ(fdn.size(), 1u);
  EXPECT_EQ(Shown(), "Copy completed!");
  ReportTimesOut();
  Started();
  EXPECT_EQ(Screen(), ">Taxi\n") << "the FDN list";
  EXPECT_EQ(gv_ListType, DIR_LIST_FDN);
  Press(LK_K_END);

  gv_FdnEnable = 1;
  ToOption(5);
  EXPECT_EQ(Shown(), "Not allowed");
  EXPECT_EQ(saves.size(), 1u) << "nothing more saved";
  gv_FdnEnable = 0;
}

// Fixed-dialling status for the other processor: the restriction read,
// then the indication with its state; nothing else is awaited.
TEST_F(DirScreen, FixedDiallingStatusIsSentToTheOtherProcessor) {
  gv_FdnEnable = 0;
  const size_t before = got.size();
  Start(mcc_dir_fdn_status);
  const spvtest::Received* r = Last(PROCESS_SPD, APPI_DIR_RESTRICTION_REQ);
  ASSERT_NE(r, nullptr);
  From(PROCESS_SPD, APPI_DIR_RESTRICTION_CNF, t_spd_AppiChangeModeCnf{});  // mode 0, status 0: on
  EXPECT_EQ(gv_FdnEnable, 1);
  const auto ind = SentAs<t_phb_AppiSlaveFdnSdnInfoCnf>(PROCESS_TIPC, APPI_DIR_SLAVE_FDN_SDN_INFO_IND);
  EXPECT_EQ(ind.v_FdnEnable, 1);
  EXPECT_GT(got.size(), before + 1);
  EXPECT_NE(State(), MCC_BSRP_S) << "the script has ended";
}

class DirMailbox : public DirScreen {
 protected:
  void SetUp() override {
    DirScreen::SetUp();
    sel_voice = 0;
    gs_DirVmsData = {};
    for (auto& e : gs_dir_VmsListBuffer) e = {};
    gs_dir_VmsTempBuffer = {};
    const u8 none[68] = {};
    for (u16 b : {0x0F6B, 0x0F6D, 0x0F6E, 0x0F6F, 0x0F70}) hfd2_31SaveBlockNameInRamImage(b, none);
    upv0_SaveBlockBits(0x0F05, 0, 7u << 10, 0);  // line 1
  }
  // Each script starts with no call in progress (a call started by the
  // one before has ended).
  void Start(const t_mcc* pp_Script) {
    gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
    DirScreen::Start(pp_Script);
  }
  static void Stored(u16 vp_Block, const char* pp_Number) {
    u8 b[68] = {};
    std::strncpy(reinterpret_cast<char*>(b), pp_Number, 40);
    hfd2_31SaveBlockNameInRamImage(vp_Block, b);
  }
  static std::string Block(u16 vp_Block) {
    const u8* b = hfd2_30ReadBlockNameInRamImage(vp_Block);
    return b == nullptr ? "?" : std::string(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), 40));
  }
};

// Send on 1 in the idle screen: not ready while the SIM's mailbox list is
// unknown; the stored mailbox is called; none stored is reported, its
// editor opens, and the number given is stored and called.
TEST_F(DirMailbox, TheMailboxIsCalledFromTheIdleScreen) {
  Start(mcc_dir_check_vms_dial);
  EXPECT_EQ(Shown(), "Phonebook initializing");
  ReportTimesOut();
  gs_DirVmsData.v_VmsAvailInSim = 1;  // no mailbox list on the SIM
  Start(mcc_dir_check_vms_dial);
  EXPECT_EQ(Shown(), "Voice Server Not entered");
  ReportTimesOut();
  ASSERT_EQ(State(), MCC_EDIT_START_S) << "the mailbox number editor";
  EditorHolds("0333");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Saved");
  EXPECT_EQ(Block(0x0F6B), "0333") << "the number edited is the one stored";
  ReportTimesOut();
  EXPECT_EQ(Entry1(), "0333") << "and called";
  Stored(0x0F6B, "0344");
  Start(mcc_dir_check_vms_dial);
  EXPECT_EQ(Entry1(), "0344");
}

// The dial screen: SEND on a single 2 to 9 calls that key's entry, on a
// single 1 the mailbox; other numbers, and any during a call, go to the
// call module as typed.
TEST_F(DirMailbox, TheDialScreenHandsSingleDigitsToSpeedDialAndTheMailbox) {
  Start(mcc_dir_speed_dial);
  Press(LK_K_OK);
  Press(LK_K_OK);  // key 2, Edit number
  EditorHolds("0301");
  Press(LK_K_OK);
  ReportTimesOut();
  Stored(0x0F6B, "0344");
  gs_DirVmsData.v_VmsAvailInSim = 1;
  const std::pair<const char*, const char*> k_Cases[] = {{"2", "0301"}, {"1", "0344"}, {"12", "12"}};
  for (const auto& [typed, called] : k_Cases) {
    Start(mcc_ed_dial_prep);
    EditorHolds(typed);
    std::strcpy(gs_Editor.v_EditedString, typed);
    Press(LK_K_SEND);
    EXPECT_EQ(Entry1(), called) << typed;
  }
  // During a call "2" SEND is the call module's (hold and retrieve).
  Start(mcc_ed_dial_prep);
  gs_look.v_flag |= FL_INCALL;
  EditorHolds("2");
  std::strcpy(gs_Editor.v_EditedString, "2");
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "2");
}

// The SIM's mailbox list: each record read; the entry of the active line
// called (line 2 takes the second).
TEST_F(DirMailbox, TheSimMailboxOfTheActiveLineIsCalled) {
  vms = {{"Box", "0351", 1}, {"", "0352", 2}};
  gs_DirVmsData.v_VmsAvailInSim = 2;
  Start(mcc_dir_check_vms_dial);
  EXPECT_EQ(Entry1(), "0351");
  upv0_SaveBlockBits(0x0F05, 0, 7u << 10, 2u << 10);
  Start(mcc_dir_check_vms_dial);
  EXPECT_EQ(Entry1(), "0352");
  // The messaging module's voice-mail notice calls the notice's line.
  upv0_SaveBlockBits(0x0F05, 0, 7u << 10, 0);
  gv_SmsVmWaitingIndLineInfo = 2;
  Start(mcc_dir_vms_dial_for_voice_mail_msg);
  EXPECT_EQ(Entry1(), "0352");
  gv_SmsVmWaitingIndLineInfo = 0;
  // The messaging module's mailbox list names the unnamed record.
  Start(mcc_dir_create_dyn_sel_vm);
  ASSERT_EQ(State(), MCC_NAVIGSD_S);
  EXPECT_STREQ(MenuString[0] + 2, "Box");
  EXPECT_STREQ(MenuString[1] + 2, "Voice Server 2");
}

// The supervisor's list indication tells whether the SIM holds mailbox
// numbers; the framework runs the phonebook's script for it.
TEST_F(DirMailbox, TheListIndicationTellsWhereTheMailboxIs) {
  for (const auto& [records, where] : {std::pair<u8, u8>{2, 2}, {0, 1}}) {
    t_spd_AppiListStatusInd i{};
    i.v_ListTypeOnAppi = SPD_CODE_MBOXN;
    i.v_NbTotalRecordInListSIM = records;
    From(PROCESS_SPD, APPI_DIR_LIST_STATUS_IND, i);
    EXPECT_EQ(gs_DirVmsData.v_VmsAvailInSim, where) << int{records};
  }
}

// A forwarding number from the mailbox list: one goes over at once, none
// is reported, several are offered; the forwarding editor (divert always,
// voice) opens again with the number.
TEST_F(DirMailbox, AForwardingNumberIsTakenFromTheMailboxList) {
  gs_DirVmsData.v_VmsAvailInSim = 2;
  // The forwarding module as its options menu opens: divert always, voice.
  const auto FromForwarding = [] {
    gv_SSMenuIndicator = 0x21;
    gv_SSBasicServiceCode = 11;
    CfPbPhoneNum[0] = 0;
  };
  vms = {{"Box", "0351", 1}};
  FromForwarding();
  SetEntry1("");
  Start(mcc_ss_start_line4);  // the forwarding editor accepted empty
  ASSERT_EQ(State(), MCC_NAVIG_S) << "its options";
  EXPECT_STREQ(MenuString[1], "Voice Server");
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_EQ(State(), MCC_EDIT_START_S);
  EXPECT_EQ(Entry1(), "0351") << "the editor again with the mailbox number";
  vms.clear();
  FromForwarding();
  Start(mcc_dir_vms_cf_num_get_from_vms);
  EXPECT_EQ(Shown(), "Voice Server Not entered");
  ReportTimesOut();
  EXPECT_STREQ(CfPbPhoneNum, "");
  vms = {{"Box", "0351", 1}, {"Two", "0352", 2}};
  FromForwarding();
  Start(mcc_dir_vms_cf_num_get_from_vms);
  ASSERT_EQ(State(), MCC_NAVIGSD_S);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_EQ(State(), MCC_EDIT_START_S);
  EXPECT_EQ(Entry1(), "0352");
}

// The mobile secretary without an area code asks for it first and dials
// the area code followed by its number.
TEST_F(DirMailbox, TheMobileSecretaryAsksTheAreaCodeFirst) {
  Stored(0x0F6F, "12580");
  Start(mcc_mobile_secretary);
  EXPECT_EQ(Shown(), "Enter Area Code");
  ReportTimesOut();
  ASSERT_EQ(State(), MCC_EDIT_START_S);
  EditorHolds("010");
  Press(LK_K_OK);
  EXPECT_EQ(Block(0x0F70), "010");
  ReportTimesOut();
  EXPECT_EQ(Entry1(), "01012580");
  Start(mcc_mobile_secretary);
  EXPECT_EQ(Entry1(), "01012580") << "the area code asked once";
}

// An empty mailbox number accepted opens the name list as a picker: the
// chosen entry's number comes back in the mailbox editor and is stored.
TEST_F(DirMailbox, AnEmptyMailboxNumberIsPickedFromThePhonebook) {
  gs_DirVmsData.v_VmsAvailInSim = 1;
  Start(mcc_dir_check_vms_dial);
  ReportTimesOut();
  EditorHolds("");
  Press(LK_K_OK);
  ASSERT_EQ(State(), MCC_EDIT_START_S);
  EditorHolds("");
  EXPECT_EQ(Screen(), ">Anna\n Bert\n Carl\n") << "the name list";
  Press(LK_K_DOWN);
  EditorHolds("");
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_EDIT_START_S);
  EXPECT_EQ(Entry1(), "0302") << "Bert's number in the mailbox editor";
  EditorHolds("0302");
  Press(LK_K_OK);
  EXPECT_EQ(Block(0x0F6B), "0302");
}

}  // namespace
}  // namespace dirtest


namespace dirtest {
namespace {

// The call logs' delete-all list: rows marked by select, the right soft key
// asks to confirm; only the marked lists are emptied.
class DirDeleteAllLogs : public DirCallLogScreen {
 protected:
  static void Logged(u8 vp_List, const char* pp_Number) {
    std::strcpy(ga_DirCallPhoneNb, pp_Number);
    gv_CallByName[0] = 0;
    ga_Datation[0] = 0x7D;
    ga_Datation[1] = 0x73;
    Task(175, vp_List);
  }
  void SetUp() override {
    DirCallLogScreen::SetUp();
    Logged(DIR_CL_MISSED, "0301");
    Logged(DIR_CL_RECEIVED, "0302");
    Logged(DIR_CL_DIALLED, "0303");
  }
  static std::vector<u8> Counts() {
    return {dir7_CountTyped(DIR_CL_MISSED), dir7_CountTyped(DIR_CL_RECEIVED), dir7_CountTyped(DIR_CL_DIALLED)};
  }
  static std::vector<std::string> Rows() { return {MenuString[0], MenuString[1], MenuString[2], MenuString[3]}; }
};

TEST_F(DirDeleteAllLogs, MarkedListsAreEmptiedAfterTheConfirmation) {
  Start(mcc_dir_cr_deleteall_menu);
  ASSERT_EQ(Rows(), (std::vector<std::string>{"  All call records", "  Missed calls", "  Received calls",
                                              "  Dialled calls"}));
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Missed calls
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Dialled calls
  EXPECT_EQ(Rows(), (std::vector<std::string>{"  All call records", "* Missed calls", "  Received calls",
                                              "* Dialled calls"}));
  Press(LK_K_RSOFT);
  ASSERT_EQ(State(), MCC_CONFIRM_S);
  EXPECT_EQ(Counts(), (std::vector<u8>{1, 1, 1})) << "nothing before the confirmation";
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(Counts(), (std::vector<u8>{0, 1, 0}));
}

// "All call records" marks every row and empties every list; unmarking a
// list unmarks "All", marking the three lists marks it.
TEST_F(DirDeleteAllLogs, AllCallRecordsMarksEveryRow) {
  Start(mcc_dir_cr_deleteall_menu);
  const u8 vl_Stack = gs_look.s_me.s_MenuStack.v_Index;
  Press(LK_K_OK);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"* All call records", "* Missed calls", "* Received calls",
                                              "* Dialled calls"}));
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"  All call records", "  Missed calls", "* Received calls",
                                              "* Dialled calls"}));
  Press(LK_K_OK);  // marked again: every list, so "All" too
  EXPECT_EQ(std::string(MenuString[0]), "* All call records");
  EXPECT_EQ(dir_MenuSlot(), 1) << "the cursor kept on its row";
  EXPECT_EQ(gs_look.s_me.s_MenuStack.v_Index, vl_Stack) << "the marks add no menu level";
  Press(LK_K_RSOFT);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(Counts(), (std::vector<u8>{0, 0, 0}));
}

// Refusals: nothing marked, only empty lists marked, no call at all;
// "No" on the confirmation deletes nothing.
TEST_F(DirDeleteAllLogs, NothingMarkedOrEmptyListsDeleteNothing) {
  Start(mcc_dir_cr_deleteall_menu);
  Press(LK_K_RSOFT);
  EXPECT_EQ(Shown(), "Nothing Selected");
  ReportTimesOut();
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  Press(LK_K_RSOFT);
  Press(LK_K_RSOFT);  // No
  EXPECT_EQ(Counts(), (std::vector<u8>{1, 1, 1}));
  Task(105, DIR_CL_MISSED);
  Start(mcc_dir_cr_deleteall_menu);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // the empty missed list only
  Press(LK_K_RSOFT);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Empty");
  EXPECT_EQ(Counts(), (std::vector<u8>{0, 1, 1}));
  ReportTimesOut();
  Task(105, 10);
  Start(mcc_dir_cr_deleteall_menu);
  EXPECT_EQ(Shown(), "Empty") << "no call in any list";
}

// The lines' names for a line choice: the SIM's first two own numbers (a
// failed read leaves its row empty); a card without the list, the copy kept
// in the store for line 1.
TEST_F(DirScreen, LineNamesAreTheOwnNumbersNames) {
  own = {{"Office", "01701", 1}, {"Home", "01702", 2}, {"Fax", "01703", 3}};
  gs_dir_OwnListBuffer[2] = {};
  Start(mcc_dir_read_ownnum_name_for_als_ringtone_menu);
  EXPECT_STREQ(gs_dir_OwnListBuffer[0].a_Name, "Office");
  EXPECT_STREQ(gs_dir_OwnListBuffer[1].a_Name, "Home");
  EXPECT_STREQ(gs_dir_OwnListBuffer[2].a_Name, "") << "only the two lines read";

  own = {{"Mobile", "01701", 1}};
  Start(mcc_dir_read_ownnum_name_for_als_ringtone_menu);
  EXPECT_STREQ(gs_dir_OwnListBuffer[0].a_Name, "Mobile");

  noOwnField = true;
  u8 b[96] = {};  // the stored copy: number, then the name at 42
  std::strcpy(reinterpret_cast<char*>(b), "01709");
  std::strcpy(reinterpret_cast<char*>(b + 42), "Stored");
  hfd2_31SaveBlockNameInRamImage(0x0929, b);
  Start(mcc_dir_read_ownnum_name_for_als_ringtone_menu);
  EXPECT_STREQ(gs_dir_OwnListBuffer[0].a_Name, "Stored");
}

}  // namespace
}  // namespace dirtest

namespace dirtest {
namespace {

struct Card {
  std::string name;
  std::string numbers[3];
  std::string email;
};

// A phone store holding `store`, kept in name order: reads by position and
// by the beginning of a name, saves (a new card, or over a position) and
// deletes by position.
class DirCardScreen : public DirScreenFlow {
 protected:
  std::vector<Card> store;

  void Sort() {
    std::stable_sort(store.begin(), store.end(), [](const Card& a, const Card& b) { return Upper(a.name) < Upper(b.name); });
  }
  t_smb_MapiReadCnf CardRecord(size_t i) const {
    t_smb_MapiReadCnf c{};
    t_smb_RecordSmartMapi& r = c.s_Record;
    const std::u16string n(store[i].name.begin(), store[i].name.end());
    CardText(r.a_Name, sizeof r.a_Name, n);
    for (int k = 0; k < 3; ++k)
      std::memcpy(r.a_Number[k].s_PhoneNum.a_PhoneNumber, store[i].numbers[k].data(), store[i].numbers[k].size());
    std::memcpy(r.a_EmailAdress, store[i].email.data(), store[i].email.size());
    r.v_MelodySetting = r.v_GraphicSetting = 255;
    r.v_MelodyApplicationId = r.v_GraphicApplicationId = 0xFFFF;
    c.v_RecordIdAlpha = static_cast<u16>(i + 1);
    return c;
  }
  static std::string CardName(const u8* pp_Field) {
    std::string s;
    const size_t n = static_cast<size_t>(pp_Field[0]) << 8 | pp_Field[1];
    for (size_t k = 0; k < n && 3 + 2 * k < SMPB_NAME_SIZE; ++k) s += static_cast<char>(pp_Field[3 + 2 * k]);
    return s;
  }
  void NotFound(u16 vp_Op) {
    t_smb_MapiRecordErr e{};
    e.v_CauseSelect = SMPB_CAUSE_SELECT;
    e.v_Cause = SMPB_CAUSE_NOT_FOUND;
    From(PROCESS_SMPB, vp_Op, e);
  }
  bool AnswerCard(const spvtest::Received& r) override {
    if (r.op == MAPI_SMPB_LIST_STATUS_REQ) {
      t_smb_MapiListStatusCnf c{};
      c.v_NbRecord = static_cast<u16>(store.size());
      From(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_CNF, c);
    } else if (r.op == MAPI_SMPB_READ_REQ) {
      t_smb_MapiReadReq q{};
      std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
      size_t i = store.size();
      if (q.v_ResearchType == 2 && q.v_RecordId >= 1) {
        i = q.v_RecordId - 1u;
      } else if (q.v_ResearchType == 4) {  // the first name not below the text (0x80 form)
        std::string t;
        for (u8 k = 0; k < static_cast<u8>(q.a_SearchedString[1]); ++k) t += q.a_SearchedString[3 + 2 * k];
        for (i = 0; i < store.size() && Upper(store[i].name) < t; ++i) {
        }
        if (i == store.size() && !store.empty()) i = store.size() - 1;
      } else if (q.v_ResearchType == 3) {  // a name beginning with the text, from a position on
        std::string t;
        for (u8 k = 0; k < static_cast<u8>(q.a_SearchedString[1]); ++k) t += q.a_SearchedString[3 + 2 * k];
        for (i = q.v_RecordId == 0 ? 0 : q.v_RecordId - 1u; i < store.size(); ++i)
          if (Upper(store[i].name).compare(0, t.size(), t) == 0) break;
      } else if (q.v_ResearchType == 1) {
        const std::string want(q.a_SearchedString, strnlen(q.a_SearchedString, sizeof q.a_SearchedString));
        for (size_t k = 0; k < store.size(); ++k)
          for (const std::string& n : store[k].numbers)
            if (!n.empty() && n == want && i == store.size()) i = k;
      }
      if (i >= store.size()) NotFound(MAPI_SMPB_READ_ERR);
      else From(PROCESS_SMPB, MAPI_SMPB_READ_CNF, CardRecord(i));
    } else if (r.op == MAPI_SMPB_SAVE_REQ) {
      t_smb_MapiSaveReq q{};
      std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
      Card c{CardName(q.s_Record.a_Name), {}, std::string(q.s_Record.a_EmailAdress, strnlen(q.s_Record.a_EmailAdress, SMPB_EMAIL_SIZE))};
      for (int k = 0; k < 3; ++k) c.numbers[k] = q.s_Record.a_Number[k].s_PhoneNum.a_PhoneNumber;
      melodies.push_back(q.s_Record.v_MelodySetting);
      if (q.v_RecordId >= 1 && q.v_RecordId <= store.size()) store.erase(store.begin() + (q.v_RecordId - 1));
      store.push_back(c);
      Sort();
      t_smb_MapiSaveCnf k{};
      for (size_t p = 0; p < store.size(); ++p)
        if (store[p].name == c.name) k.v_RecordIdAlpha = static_cast<u16>(p + 1);
      From(PROCESS_SMPB, MAPI_SMPB_SAVE_CNF, k);
    } else if (r.op == MAPI_SMPB_DELETE_REQ) {
      t_smb_MapiDeleteReq q{};
      std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
      if (holdCardDeletes) return true;
      if (q.v_RecordId == 0) {
        store.clear();
        From(PROCESS_SMPB, MAPI_SMPB_DELETE_CNF, t_smb_MapiRecordErr{});
      } else if (q.v_RecordId < 1 || q.v_RecordId > store.size()) {
        NotFound(MAPI_SMPB_DELETE_ERR);
      } else {
        store.erase(store.begin() + (q.v_RecordId - 1));
        From(PROCESS_SMPB, MAPI_SMPB_DELETE_CNF, t_smb_MapiRecordErr{});
      }
    } else if (r.op == MAPI_SMPB_ABORT_DELETE_ALL_REQ) {
      From(PROCESS_SMPB, MAPI_SMPB_ABORT_DELETE_ALL_CNF, t_upv_AppiMsgHeader{});
    } else {
      return false;
    }
    return true;
  }
  bool holdCardDeletes = false;
  // The list of the cards alone, its first row's card viewed.
  void ViewFirstCard() {
    sim.clear();
    Start(mcc_dir_set_main_menu);
    Press(LK_K_OK);
    Started();
    Press(LK_K_LSOFT);
  }
  std::vector<u8> melodies;
};

// "Send message" on a card's number page hands that page's number over.
TEST_F(DirCardScreen, SendMessageTakesTheCardPagesNumber) {
  gv_SmsServiceReadInitEnd = true;
  store = {{"Bob", {"0401", "0402", ""}, ""}};
  ViewFirstCard();
  Press(LK_K_RIGHT);  // the home number's page
  Press(LK_K_LSOFT);  // options
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Send message"
  ASSERT_TRUE(lkflow::WaitsIn(mcc_dir_flash_view_option_send_msg));
  Press(LK_K_OK);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor));
  EXPECT_STREQ(gv_SmsPhoneNumBackup, "0402");
  gv_SmsServiceReadInitEnd = false;
}

// The pages: the view opens on the first number the card has, left and
// right step through the numbers, the e-mail and the alert; send calls the
// page's number.
TEST_F(DirCardScreen, TheCardViewShowsAPagePerItem) {
  store = {{"Bob", {"", "0402", ""}, "bob@x.org"}, {"Cleo", {"0501", "", ""}, ""}};
  ViewFirstCard();
  EXPECT_STREQ(ga_DirSMPBName, "Bob");
  EXPECT_EQ(Screen(), "[Home] (Other) E-Mail\nHome\n0402");
  const char* right[] = {"Home [Other] E-Mail\nOther\nNo number", "Home (Other) [E-Mail]\nE-Mail\nbob@x.org",
                         "(Other) E-Mail [Alert]\nAlert\nNot assigned", "(Other) E-Mail [Alert]\nAlert\nNot assigned"};
  for (const char* w : right) {
    Press(LK_K_RIGHT);
    EXPECT_EQ(Screen(), w);
  }
  for (int i = 0; i < 4; ++i) Press(LK_K_LEFT);
  EXPECT_EQ(Screen(), "[Mobile] Home (Other)\nMobile\nNo number") << "the first page";
  Press(LK_K_RIGHT);
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0402") << "the number handed to the call module";
  EXPECT_STREQ(gv_CallByName, "Bob") << "the call named by the card dialled";
  // Send in the list shows the card's numbers, the first one chosen,
  // whatever page of another card was seen last; send dials it.
  ViewFirstCard();
  Press(LK_K_RSOFT);
  Started();
  gv_SMPBViewRecordItemId = 0;
  Press(LK_K_SEND);
  EXPECT_EQ(Screen(), " Empty\n>0402\n Empty\n");
  Press(LK_K_DOWN);
  EXPECT_EQ(Screen(), " Empty\n>0402\n Empty\n") << "the only number stays chosen";
  Press(LK_K_SEND);
  EXPECT_EQ(Entry1(), "0402");
}

// A card's alert: a built-in melody shows its name, none shows "Not
// assigned"; "Not assigned" from the alert page's options clears it.
TEST_F(DirCardScreen, TheAlertPageShowsAndClearsTheCardsMelody) {
  store = {{"Bob", {"0401", "", ""}, ""}};
  ViewFirstCard();
  for (int i = 0; i < 4; ++i) Press(LK_K_RIGHT);
  EXPECT_EQ(Screen(), "(Other) (E-Mail) [Alert]\nAlert\nNot assigned");
  gv_SMPBAlertMelId = 2;
  Press(LK_K_RIGHT);
  EXPECT_EQ(Screen(), "(Other) (E-Mail) [Alert]\nAlert\nMelody 2");
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the alert's options";
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  ASSERT_EQ(melodies, std::vector<u8>{255}) << "saved without a melody";
  EXPECT_EQ(Shown(), "Saved");
}

// "Default melody" lists the eight ringers with the card's marked; the one
// chosen is the card's (stored with the card); "Downloaded" without sound
// files reports "Empty".
TEST_F(DirCardScreen, TheAlertPageStoresARingerChosenFromItsList) {
  store = {{"Bob", {"0401", "", ""}, ""}};
  ViewFirstCard();
  for (int i = 0; i < 4; ++i) Press(LK_K_RIGHT);
  gv_SMPBAlertMelId = 2;
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the alert's options";
  Press(LK_K_OK);  // Default melody
  ASSERT_EQ(State(), MCC_NAVIGSD_S) << "the ringers";
  EXPECT_EQ(MaxItemMenu, 8);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);
  ASSERT_EQ(melodies, std::vector<u8>{4}) << "the second ringer marked, two down: the fourth";
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  melodies.clear();
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // Downloaded
  EXPECT_EQ(Shown(), "Empty");
  EXPECT_TRUE(melodies.empty()) << "nothing saved";
}

// The options of a number page: edit the number (a card left with nothing
// is refused), the name, delete after a confirmation; a page without a
// number offers only editing and deleting.
TEST_F(DirCardScreen, ACardIsEditedAndDeletedFromItsOptions) {
  store = {{"Bob", {"0401", "", ""}, ""}, {"Cleo", {"0501", "", ""}, ""}};
  ViewFirstCard();
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S);
  Press(LK_K_OK);  // Edit number
  EXPECT_EQ(Entry1(), "0401");
  EditorHolds("");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "No Number") << "the card would hold nothing";
  ReportTimesOut();
  EditorHolds("0499");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Saved");
  ReportTimesOut();
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[0].numbers[0], "0499");
  EXPECT_EQ(Screen(), "[Mobile] (Home) (Other)\nMobile\n0499");

  Start(mcc_dir_flash_view_option_change_name);
  EXPECT_EQ(Entry1(), "Bob");
  EditorHolds("Zed");
  Press(LK_K_OK);
  ReportTimesOut();
  EXPECT_EQ(store[1].name, "Zed") << "saved over its place, now last by name";
  EXPECT_EQ(store.size(), 2u);

  Press(LK_K_RIGHT);  // Home: no number
  Press(LK_K_LSOFT);
  Press(LK_K_DOWN);
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // the third of edit number, edit name, delete
  EXPECT_EQ(Entry1(), "Sure to delete?\n\nZed");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Deleted");
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].name, "Cleo");
}

// A SIM entry copied to the phone as the number type chosen; a card copied
// to the SIM at the location confirmed, its too long name reported first.
TEST_F(DirCardScreen, EntriesAreCopiedBetweenTheSimAndThePhone) {
  OpenList();
  Press(LK_K_LSOFT);  // Anna
  Press(LK_K_LSOFT);
  for (int i = 0; i < 4; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // Copy to phone
  EXPECT_EQ(Screen(), ">Mobile\n Home\n Other\n");
  Press(LK_K_DOWN);
  EXPECT_EQ(Screen(), " Mobile\n>Home\n Other\n");
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Copy completed!");
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].name, "Anna");
  EXPECT_EQ(store[0].numbers[1], "0301");
  EXPECT_EQ(store[0].numbers[0], "");

  store = {{"Maximilian Longname", {"0601", "", ""}, ""}};
  gv_AdnNameLength = 14;  // the supervisor's, read directly
  dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, "Maximilian Longname");
  dir_Copy(ga_DirSMPBRecordPhoneNb[0], DIR_NUMBER_SIZE, "0601");
  gv_SMPBViewRecordItemId = 0;
  Start(mcc_dir_flash_view_option_copy_phone2sim_input_pos);
  EXPECT_EQ(Shown(), "Name too long");
  ReportTimesOut();
  EXPECT_EQ(Shown(), "Max. 14");
  ReportTimesOut();
  EXPECT_EQ(Entry1(), "5") << "the first free location";
  EditorHolds("4");
  Press(LK_K_OK);
  EXPECT_EQ(Entry1(), "Overwrite?\n\nAnna");
  Press(LK_K_RSOFT);
  EXPECT_TRUE(saves.empty());
  EXPECT_EQ(Entry1(), "5") << "asked again";
  EditorHolds("5");
  Press(LK_K_OK);
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 5);
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0601");
  EXPECT_EQ(Shown(), "Copy completed!");
}

// The SIM full stops a copy to it; the phone full one to the phone.
TEST_F(DirCardScreen, AFullStoreStopsTheCopy) {
  size = 5;
  dir_Copy(ga_DirSMPBName, sizeof ga_DirSMPBName, "Bob");
  dir_Copy(ga_DirSMPBRecordPhoneNb[0], DIR_NUMBER_SIZE, "0601");
  gv_SMPBViewRecordItemId = 0;
  Start(mcc_dir_flash_view_option_copy_phone2sim_input_pos);
  EXPECT_EQ(Shown(), "Memory full\nSIM");
  EXPECT_EQ(gv_ListType, DIR_LIST_ADN);
  ReportTimesOut();
  store.assign(300, Card{"Z", {"1", "", ""}, ""});
  dir_Copy(ga_DirName, sizeof ga_DirName, "Anna");
  dir_Copy(ga_DirPhoneNb, sizeof ga_DirPhoneNb, "0301");
  Start(mcc_dir_sim_view_option_copy_sim2phone);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Phone\nmemory full");
  EXPECT_EQ(store.size(), 300u);
}

// Adding a card from the menu: the type, the number, the name; saved and
// shown on the page of its number.
TEST_F(DirCardScreen, ACardIsAddedFromTheMenu) {
  Start(mcc_dir_total_before_menu_add_new_path);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "Save to";
  Press(LK_K_OK);  // Phone
  EXPECT_EQ(Screen(), ">Mobile\n Home\n Other\n E-Mail\n");
  Press(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Home
  EditorHolds("0777");
  Press(LK_K_OK);
  EditorHolds("Dan");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Saved");
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].name, "Dan");
  EXPECT_EQ(store[0].numbers[1], "0777");
  ReportTimesOut();
  EXPECT_EQ(Screen(), "[Home] (Other) (E-Mail)\nHome\n0777");
}

// A name already on a card: its number of the type taken over after "yes",
// else a second card; a name that only begins another is no duplicate; no
// name saves at once.
TEST_F(DirCardScreen, ANameAlreadyOnACardIsConfirmed) {
  struct Case {
    const char* why;
    int type;  // downs in the type list
    const char* name;
    u8 key;  // on the question
    const char* asked;
    size_t cards;
  };
  const Case cases[] = {
      {"overwrite the number", 0, "Dan", LK_K_LSOFT, "Already Exist Overwrite?", 1},
      {"a second card", 1, "Dan", LK_K_LSOFT, "Name already Exist add?", 2},
      {"refused", 0, "Dan", LK_K_RSOFT, "Already Exist Overwrite?", 1},
      {"a longer name", 0, "Da", 0, "", 2},
      {"no name", 0, "", 0, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    store = {{"Dan", {"0111", "", ""}, ""}};
    Start(mcc_dir_total_before_menu_add_new_path);
    Press(LK_K_OK);
    for (int i = 0; i < c.type; ++i) Press(LK_K_DOWN);
    Press(LK_K_LSOFT);
    EditorHolds("0222");
    Press(LK_K_OK);
    EditorHolds(c.name);
    Press(LK_K_OK);
    if (c.key != 0) {
      ASSERT_EQ(State(), MCC_CONFIRM_S);
      EXPECT_STREQ(lk_get_text(gs_look.s_me.p_mcc->v_attrib4), c.asked);
      Press(c.key);
    }
    EXPECT_EQ(store.size(), c.cards);
    if (c.cards > 1 || c.key == LK_K_LSOFT) ReportTimesOut();
    if (c.key == LK_K_RSOFT) {
      EXPECT_EQ(State(), MCC_EDIT_START_S) << "the name asked again";
      EXPECT_EQ(store[0].numbers[0], "0111");
    } else if (c.cards == 1) {
      EXPECT_EQ(store[0].numbers[0], "0222");
    }
    Press(LK_K_END);
    lk5_3DeleteAllStoredMsg();
  }
}

// The e-mail road checks the address; a number typed in the idle screen is
// saved on a card with the type chosen; fixed dialling and a full memory
// refuse the phone.
TEST_F(DirCardScreen, EmailAndIdleNumberCardsAndRefusals) {
  Start(mcc_dir_total_before_menu_add_new_path);
  Press(LK_K_OK);
  for (int i = 0; i < 3; ++i) Press(LK_K_DOWN);
  Press(LK_K_LSOFT);  // E-Mail
  EditorHolds("");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "No Address");
  ReportTimesOut();
  EditorHolds("eve.example");
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Invalid E-mail address");
  ReportTimesOut();
  EditorHolds("eve@x.org");
  Press(LK_K_OK);
  EditorHolds("Eve");
  Press(LK_K_OK);
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store[0].email, "eve@x.org");
  EXPECT_EQ(store[0].numbers[0] + store[0].numbers[1] + store[0].numbers[2], "");
  ReportTimesOut();
  Press(LK_K_END);

  SetEntry1("0555");
  Start(mcc_dir_idle_phonebook_save_preprocess);
  Press(LK_K_OK);  // Phone
  EXPECT_EQ(Screen(), ">Mobile\n Home\n Other\n") << "no e-mail for a number";
  Press(LK_K_LSOFT);
  EditorHolds("Fay");
  Press(LK_K_OK);
  ASSERT_EQ(store.size(), 2u);
  EXPECT_EQ(store[1].name, "Fay");
  EXPECT_EQ(store[1].numbers[0], "0555");
  ReportTimesOut();
  Press(LK_K_END);

  gv_FdnEnable = 1;
  Start(mcc_dir_total_menu_add_new_path);
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Not allowed");
  ReportTimesOut();
  gv_FdnEnable = 0;
  store.assign(300, Card{"Z", {"1", "", ""}, ""});
  Start(mcc_dir_total_menu_add_new_path);
  Press(LK_K_OK);
  EXPECT_EQ(Shown(), "Phone\nmemory full");
}

// Delete all from Management: the stores ticked, the phone password.
class DirDeleteAll : public DirCardScreen {
 protected:
  void SetUp() override {
    DirCardScreen::SetUp();
    store = {{"Bob", {"0401", "", ""}, ""}, {"Cleo", {"0501", "", ""}, ""}};
    ASSERT_TRUE(sec1_4SavePassword("1234"));
    a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 1;  // no fixed dialling on this SIM
  }
  // The password prompt open, the code typed, OK.
  // The title over the password prompt.
  static std::string Title() {
    const char* t = static_cast<const char*>(lk6_GetRestoreData(RESTORE_TITLE, 255));
    return t == nullptr ? "" : t;
  }
  void Password(const char* pp_Code) {
    ASSERT_EQ(State(), MCC_EDIT_START_S) << "the password asked";
    EditorHolds("");
    std::snprintf(input_pwd, sizeof input_pwd, "%s", pp_Code);
    Press(LK_K_OK);
  }
  // Management's "Delete all", the rows of `ticks` ticked, confirmed.
  void Ticked(std::initializer_list<int> ticks) {
    Start(mcc_dir_delete_all_before_fdn_check);
    ASSERT_EQ(State(), MCC_NAVIG_S);
    int at = 0;
    for (int t : ticks) {
      for (; at < t; ++at) Press(LK_K_DOWN);
      Press(LK_K_OK);
    }
    Press(LK_K_RSOFT);
  }
  static std::vector<std::string> Rows(int n) {
    std::vector<std::string> v;
    for (int i = 0; i < n; ++i) v.emplace_back(MenuString[i]);
    return v;
  }
};

// The phone alone: the password once ("Password too short", "Wrong
// password" ask again), the cards gone, the SIM kept.
TEST_F(DirDeleteAll, ThePhoneIsEmptiedAfterThePassword) {
  Start(mcc_dir_delete_all_before_fdn_check);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{"  All", "  Phone", "  SIM"}));
  Press(LK_K_RSOFT);
  EXPECT_EQ(Shown(), "Nothing Selected");
  ReportTimesOut();
  Ticked({1});
  ASSERT_EQ(State(), MCC_CONFIRM_S);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Delete all (Phone)");
  Password("12");
  EXPECT_EQ(Shown(), "Password too short");
  ReportTimesOut();
  Password("9999");
  EXPECT_EQ(Shown(), "Wrong password");
  ReportTimesOut();
  EXPECT_EQ(store.size(), 2u);
  Password("1234");
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_TRUE(store.empty());
  EXPECT_EQ(sim.size(), 5u);
}

// "All" ticks every row; SIM and phone ask the password once and empty the
// SIM entry by entry, then the phone.
TEST_F(DirDeleteAll, SimAndPhoneAreEmptiedWithOnePassword) {
  Start(mcc_dir_delete_all_before_fdn_check);
  Press(LK_K_OK);
  EXPECT_EQ(Rows(3), (std::vector<std::string>{"* All", "* Phone", "* SIM"}));
  Press(LK_K_RSOFT);
  Press(LK_K_LSOFT);
  EXPECT_EQ(Title(), "Delete all (SIM+PHONE)");
  Password("1234");
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(deleted, (std::vector<u8>{1, 2, 3, 4, 7})) << "each location in turn";
  EXPECT_TRUE(sim.empty());
  EXPECT_TRUE(store.empty());
}

// END during the SIM loop: "Cancelled" with the SIM's count of what is
// left; the phone is not touched.
TEST_F(DirDeleteAll, EndDuringTheSimLoopCancelsWithTheCountsLeft) {
  simDeletesAnswered = 2;
  Ticked({1, 2});
  Press(LK_K_LSOFT);
  Password("1234");
  ASSERT_EQ(State(), MCC_BSRP_S) << "the third deletion awaited";
  Press(LK_K_END);
  EXPECT_EQ(Shown(), "Cancelled");
  ReportTimesOut();
  EXPECT_EQ(Shown(), "SIM:3/10");
  EXPECT_EQ(sim.size(), 3u);
  EXPECT_EQ(store.size(), 2u);
}

// An incoming call stops the phone's deletion: the store is told to stop
// and the phonebook left.
TEST_F(DirDeleteAll, AnIncomingCallStopsThePhonesDeletion) {
  holdCardDeletes = true;
  Ticked({1});
  Press(LK_K_LSOFT);
  Password("1234");
  ASSERT_EQ(State(), MCC_BSRP_S);
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(t_MsgHeader)));
  std::memset(m, 0, sizeof *m);
  m->v_Length = sizeof *m;
  m->v_OperationType = lkop::APPI_CALL_USER_ALERT_IND;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPN);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  Dispatch(m);
  Serve();
  EXPECT_NE(Last(PROCESS_SMPB, MAPI_SMPB_ABORT_DELETE_ALL_REQ), nullptr) << "the deletion stopped";
  EXPECT_NE(State(), MCC_BSRP_S) << "left for the call";
  EXPECT_EQ(store.size(), 2u);
  gs_look.v_flag &= ~static_cast<u32>(FL_INCALL);
}

// Fixed dialling on the SIM: an "FDN" row; ticked, PIN2 comes before
// anything is deleted, then FDN, the SIM and the phone in that order, the
// password asked once for the phone.
TEST_F(DirDeleteAll, FdnIsDeletedFirstAfterPin2) {
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 0;
  fdn = {{"Fire", "112", 1}, {"Home", "0300", 2}};
  Start(mcc_dir_delete_all_before_fdn_check);
  EXPECT_EQ(Rows(4), (std::vector<std::string>{"  All", "  Phone", "  SIM", "  FDN"}));
  Press(LK_K_OK);
  Press(LK_K_RSOFT);
  Press(LK_K_LSOFT);
  ASSERT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  EXPECT_TRUE(deleted.empty());
  Start(mcc_dir_del_all_sim_fdn_after_pin2);  // as after PIN2
  Password("1234");
  EXPECT_EQ(Shown(), "Deleted");
  EXPECT_EQ(deleted, (std::vector<u8>{1, 2, 1, 2, 3, 4, 7})) << "FDN first, then the SIM";
  EXPECT_TRUE(fdn.empty());
  EXPECT_TRUE(sim.empty());
  EXPECT_TRUE(store.empty());
}

// The FDN menu's Management: its delete all offers the FDN list.
TEST_F(DirDeleteAll, TheFdnMenusDeleteAllOffersTheFdnList) {
  fdn = {{"Fire", "112", 1}};
  gv_FdnEnable = 1;
  Start(mcc_dir_set_main_menu);
  ASSERT_TRUE(lkflow::WaitsIn(mcc_dir_fdn_main_menu_not_sdn));
  for (int i = 0; i < 6; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Management"
  ASSERT_TRUE(lkflow::WaitsIn(mcc_dir_mgn_fdn));
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // "Delete all"
  EXPECT_EQ(Rows(4), (std::vector<std::string>{"  All", "  Phone", "  SIM", "  FDN"}));
  gv_FdnEnable = 0;
}

// A recipient picked for a message: the entry's number goes back to the
// messaging module's number editor; a card gives its first number; END
// leaves through the messaging module's exit, which drops the pick.
// Typing over both stores: a name after every card is read again with the
// card cursor held at the last card, the window starts at it and scrolls
// on past the last name to the first card, and up from it to the last
// card.
TEST_F(DirCardScreen, TypingPastEveryCardStartsTheWindowAtTheName) {
  store = {{"Aaron", {"0401", "", ""}, ""}, {"Abel", {"0402", "", ""}, ""}};
  Start(mcc_dir_set_main_menu);
  Press(LK_K_OK);
  Started();
  ASSERT_EQ(Screen(), ">Aaron\n Abel\n Anna\n") << "the cards first, then the SIM's names";
  Types("b");
  Started();
  EXPECT_EQ(Screen(), ">Bert\n Carl\n Dora\n");
  const char* want[] = {" Bert\n>Carl\n Dora\n", " Bert\n Carl\n>Dora\n", " Carl\n Dora\n>Emil\n",
                        " Dora\n Emil\n>Aaron\n"};
  for (const char* w : want) {
    ListKey(LK_K_DOWN);
    EXPECT_EQ(Screen(), w);
  }
  Types("an");
  Started();
  EXPECT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
  ListKey(LK_K_UP);
  EXPECT_EQ(Screen(), ">Abel\n Anna\n Bert\n");
}

TEST_F(DirCardScreen, AMessageRecipientIsPickedAndHandedBack) {
  gv_SmsPb[0] = 1;
  OpenList();
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Bert
  EXPECT_STREQ(SmsPbPhoneNum, "0302");
  EXPECT_EQ(Entry1(), "0302") << "in the messaging module's number editor";
  EXPECT_EQ(gv_SmsPb[0], 0);
  EXPECT_EQ(State(), MCC_EDIT_START_S);

  sim.clear();
  store = {{"Bob", {"", "0402", ""}, ""}};
  gv_SmsPb[0] = 1;
  Start(mcc_dir_total_search_name);
  Started();
  Press(LK_K_SEND);  // send picks as select does
  EXPECT_STREQ(SmsPbPhoneNum, "0402") << "the card's first number";

  gv_SmsPb[0] = 1;
  Start(mcc_dir_total_search_name);
  Started();
  Press(LK_K_END);
  EXPECT_EQ(gv_SmsPb[0], 0) << "out through the messaging module's exit";
  EXPECT_NE(State(), MCC_EDIT_START_S);
}

// "Add from address book" in the messaging module's options opens the name
// list; the entry chosen goes back into the text (a card its first
// number); back and END return to the editor with nothing picked.
std::vector<std::u16string> g_TextInserted;
s8 RecordTextInserted(u16 vp_Event, u32, void* pp_Data) {
  if (vp_Event == MU_InsertText) g_TextInserted.emplace_back(static_cast<const char16_t*>(pp_Data));
  return 0;
}

TEST_F(DirCardScreen, ANumberPickedForTheTextGoesBackToTheEditor) {
  const t_bnx_Client engine = gp_bnx_ClientProcessMessage;
  gp_bnx_ClientProcessMessage = RecordTextInserted;
  g_TextInserted.clear();
  gv_SmsPbInsert[0] = 0;
  Start(mcc_sms_menu_insert_phonebook);
  Started();
  ASSERT_EQ(Screen(), ">Anna\n Bert\n Carl\n");
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Bert
  EXPECT_EQ(g_TextInserted, std::vector<std::u16string>{u"0302"});
  EXPECT_STREQ(SmsPbInsertPhoneNum, "") << "inserted by the messaging module, then cleared";
  EXPECT_EQ(gv_SmsPbInsert[0], 0);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor));

  sim.clear();
  store = {{"Bob", {"", "0402", ""}, ""}};
  Start(mcc_sms_menu_insert_phonebook);
  Started();
  Press(LK_K_SEND);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor));
  EXPECT_EQ(g_TextInserted.back(), u"0402") << "a card's number";

  Start(mcc_sms_menu_insert_phonebook);
  Started();
  Press(LK_K_END);
  EXPECT_EQ(gv_SmsPbInsert[0], 0);
  EXPECT_TRUE(lkflow::WaitsIn(mcc_sms_text_editor)) << "back in the editor";
  EXPECT_EQ(g_TextInserted.size(), 2u) << "nothing inserted";

  // Fixed dialling on: the FDN list to pick from.
  gv_FdnEnable = 1;
  fdn = {{"Fire", "112", 1}};
  store.clear();
  Start(mcc_sms_menu_insert_phonebook);
  Started();
  Press(LK_K_LSOFT);
  EXPECT_EQ(g_TextInserted.back(), u"112");
  gv_FdnEnable = 0;
  gp_bnx_ClientProcessMessage = engine;
}

// The privacy mask on the phonebook: "Find name" and the speed-dial list
// ask the phone password first; a wrong one asks again.
TEST_F(DirDeleteAll, ThePrivacyMaskAsksThePasswordFirst) {
  u8 mask = 32;  // the phonebook's bit
  set1_1write_eeprom(SET_ITEM_PRIVACY, &mask);
  Start(mcc_dir_total_search_name);
  Password("9999");
  EXPECT_EQ(Shown(), "Wrong password");
  ReportTimesOut();
  EXPECT_TRUE(Last(PROCESS_SPD, APPI_DIR_LIST_STATUS_REQ) == nullptr) << "nothing read before the password";
  Password("1234");
  Started();
  EXPECT_EQ(Screen(), ">Anna\n Bert\n Bob\n");
  Press(LK_K_END);
  Start(mcc_dir_speed_dial_chk_privacy);
  Password("1234");
  EXPECT_EQ(State(), MCC_NAVIG_S) << "the speed-dial list";
  mask = 0;
  set1_1write_eeprom(SET_ITEM_PRIVACY, &mask);
  Start(mcc_dir_total_search_name);
  Started();
  EXPECT_EQ(Screen(), ">Anna\n Bert\n Bob\n") << "no mask, no password";
}

// "Copy to FDN" from a card's number page: PIN2 first, then the page's
// number and the card's name at the FDN list's first free location.
TEST_F(DirCardScreen, ACardIsCopiedToTheFdnList) {
  const u8 activation = a_upv_StatusOfFile[UPV_EF_FDN].v_Activation;
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = 2;
  store = {{"Bob", {"", "0402", ""}, ""}};
  fdn = {{"Taxi", "0800", 1}};
  gv_AdnNameLength = 14;  // the supervisor's, read directly
  ViewFirstCard();
  Press(LK_K_LSOFT);
  for (int i = 0; i < 5; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // Copy to FDN
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "PIN2 asked";
  EXPECT_TRUE(saves.empty());
  Start(mcc_dir_copy_to_fdn_after_pin2);  // as after PIN2
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].v_ListTypeOnAppi, SPD_CODE_FDN);
  EXPECT_EQ(saves[0].v_RecordIdPhysical, 2);
  EXPECT_STREQ(saves[0].s_Record.s_PhoneNum.a_PhoneNumber, "0402");
  EXPECT_EQ(std::string(saves[0].s_Record.a_Name, 3), "Bob");
  EXPECT_EQ(Shown(), "Copy completed!");
  a_upv_StatusOfFile[UPV_EF_FDN].v_Activation = activation;
}

// "Assign speed dial" from a card's number page: the key holds the page's
// number and the card's name.
TEST_F(DirCardScreen, ACardsNumberIsAssignedToASpeedDialKey) {
  std::vector<u8> none(96, 0);
  for (u16 b = 0x0904; b <= 0x090B; ++b) hfd2_31SaveBlockNameInRamImage(b, none.data());
  store = {{"Bob", {"", "0402", ""}, ""}};
  ViewFirstCard();
  Press(LK_K_LSOFT);
  for (int i = 0; i < 3; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // Assign speed dial
  ASSERT_EQ(State(), MCC_NAVIG_S) << "the keys";
  Press(LK_K_DOWN);
  Press(LK_K_OK);  // key 3
  ASSERT_EQ(State(), MCC_CONFIRM_S) << "Save?";
  Press(LK_K_LSOFT);
  EXPECT_EQ(Shown(), "Saved");
  const u8* b = hfd2_30ReadBlockNameInRamImage(0x0905);
  ASSERT_NE(b, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(b), "Bob");
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 51), "0402");
}

}  // namespace
}  // namespace dirtest

extern const t_mcc mcc_dir_code_information[], mcc_dir_information_country[];

namespace dirtest {
namespace {

// "Information" in the phonebook's menu: the city codes' window stepped
// and wrapped by keys, a typed code moving it; back to the choice, the
// country codes searched by a letter no name starts with; END leaves.
TEST_F(DirScreenFlow, DiallingCodesAreBrowsedAndSearchedByKeys) {
  const std::string top = "Municipality\n>Beijing 010\n Shanghai 021\n Tianjin 022\n";
  Start(mcc_dir_set_main_menu);
  for (int i = 0; i < 4; ++i) Press(LK_K_DOWN);
  Press(LK_K_OK);  // Information
  ASSERT_EQ(State(), MCC_NAVIG_S) << "City code / Country code";
  Press(LK_K_OK);
  Started();
  EXPECT_EQ(Screen(), top);
  Types("02");
  Started();
  EXPECT_EQ(Screen(), "Municipality\n>Shanghai 021\n Tianjin 022\n Chongqing 023\n");
  ListKey(LK_K_UP);
  EXPECT_EQ(Screen(), top) << "up from the window's first line";
  ListKey(LK_K_UP);
  EXPECT_EQ(gv_CurrPosiInArray[0], 427) << "up from row 0: the last rows";
  ASSERT_GE(Screen().size(), 12u);
  EXPECT_EQ(Screen().substr(Screen().size() - 12), ">Kashi 0998\n") << Screen();
  ListKey(LK_K_DOWN);
  EXPECT_EQ(Screen(), top) << "down from the last row";
  for (int i = 0; i < 3; ++i) ListKey(LK_K_DOWN);
  EXPECT_EQ(Screen(), "Municipality\n Shanghai 021\n Tianjin 022\n>Chongqing 023\n");
  Press(LK_K_RSOFT);
  ASSERT_EQ(State(), MCC_NAVIG_S) << "back at the choice";
  Press(LK_K_END);
  Start(mcc_dir_information_country);
  Started();
  const std::string countries = Screen();
  EXPECT_EQ(std::count(countries.begin(), countries.end(), '\n'), 4) << countries;
  EXPECT_EQ(countries.rfind(">", 0), 0u) << "the cursor on the first line: " << countries;
  Types("w");
  Started();
  EXPECT_NE(Screen().find(">Yemen"), std::string::npos) << "no country starts with W or X: " << Screen();
  Press(LK_K_END);
  EXPECT_NE(State(), MCC_EDIT_START_S) << "left";
  EXPECT_EQ(gv_CodeSearchStart[0], 0);
}

}  // namespace
}  // namespace dirtest

extern const t_mcc mcc_mms_menu_write_send_recipients_phonebook[];

namespace dirtest {
namespace {

// "Phonebook" in a free MMS recipient row's options opens the name list as
// the MMS module's pick: the SIM entry's name and number, or a card's
// e-mail when it holds no number, go back and the MMS number editor opens
// with it; END leaves through the MMS module's exit.
TEST_F(DirCardScreen, AnMmsRecipientIsPickedFromTheNameList) {
  Start(mcc_mms_menu_write_send_recipients_phonebook);  // the options' "Phonebook"
  EXPECT_EQ(gs_MmsPhonebook.v_MmsPhonebook, 1);
  ASSERT_EQ(State(), MCC_EDIT_START_S) << "the name list";
  EditorHolds("");
  ListKey(LK_K_DOWN);
  Press(LK_K_LSOFT);  // Bert
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookName, "Bert");
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookPhoneNum, "0302");
  EXPECT_EQ(gs_MmsPhonebook.v_MmsPhonebook, 0);
  EXPECT_EQ(State(), MCC_EDIT_START_S) << "the MMS number editor";

  sim.clear();
  store = {{"Eve", {"", "", ""}, "eve@example.org"}};
  Start(mcc_mms_menu_write_send_recipients_phonebook);
  EditorHolds("");
  Press(LK_K_SEND);  // send picks as select does
  EXPECT_STREQ(gs_MmsPhonebook.a_MmsPhonebookPhoneNum, "eve@example.org") << "the card's e-mail";

  Start(mcc_mms_menu_write_send_recipients_phonebook);
  EditorHolds("");
  Press(LK_K_END);  // out through the MMS module's exit: the pick dropped
  EXPECT_EQ(gs_MmsPhonebook.v_MmsPhonebook, 0);
}

}  // namespace
}  // namespace dirtest
