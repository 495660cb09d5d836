// The cell-broadcast module on the supervisor fixture: pages through the
// indication entry, the lists, joining, the idle text, the area label,
// saving and deleting, the channel list, languages, requests and replies.
// What goes to the broadcast supervisor is recorded at the router.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cbint.h"
#include "dscr.h"
#include "hfda.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "look.h"
#include "net.h"
#include "rapi.h"
#include "spn.h"
#include "spvcbi.h"
#include "spvtest.h"

namespace {

struct Sent {
  t_OperationType op;
  std::vector<u8> bytes;
};
std::vector<Sent> g_Sent;

}  // namespace

// The router: what the module sends to the supervisor is kept.
u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName, t_ProcessInstance, t_OperationType vp_Op,
                          t_MsgHeader* pp_Msg) {
  const auto* b = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.push_back({vp_Op, std::vector<u8>(b, b + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
  return 1;
}

namespace {

enum : u32 { VIEW = 0x20, IDLE = 0x200000 };

struct Page {
  u16 id = 50;
  u8 page = 1, pages = 1;
  std::string text = "Hello area";
  u8 scope = 0, alphabet = UPV_ALPHABET_GSM, language = UPV_NO_LANGUAGE, klass = UPV_NO_CLASS;
  u16 code = 0x12;
  u8 update = 1;
  std::vector<u8> raw;  // data bytes in place of the text
};

class Cb : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    g_Sent.clear();
    lk3_0InitEditBuffer();
    cb0_0init();
    gs_HZInformation.v_Line1ZonalIndicator = 255;
    gv_NbMaxMsgIdinSIM = CB_NB_CHANNELS;
    gv_MccValue = gv_MncValue = 0;
    SetMask(0);
    gs_look.v_flag = 0;
  }
  void TearDown() override {
    lk3_DestroyEditBuffer(&gs_look.s_me);
    lk3_5RestoreEditBuffer();
    EXPECT_EQ(Held(), 0) << "pool blocks kept";
    SpvTest::TearDown();
  }
  static void SetMask(u16 m) { cb1_3write_eeprom(CB_ITEM_LANG, &m); }
  static t_MsgHeader* PageMsg(const Page& p) {
    auto* m = static_cast<t_spb_AppiReceiveMsgInd*>(RtkGetMemory(sizeof(t_spb_AppiReceiveMsgInd)));
    std::memset(m, 0, sizeof *m);
    m->s_Header.s_FsmHeader.v_Length = sizeof *m;
    m->s_Header.s_FsmHeader.v_OperationType = APPI_CB_RECEIVE_MSG_IND;
    t_spb_DecodedSmsCb& d = m->s_Page;
    d.s_SerialNumber = {p.scope, p.update, p.code};
    d.s_DataCodingScheme = {p.alphabet, p.klass, p.language, 0};
    d.s_Page = {p.pages, p.page};
    d.v_MsgId = p.id;
    if (!p.raw.empty()) std::memcpy(d.a_Data, p.raw.data(), std::min(p.raw.size(), sizeof d.a_Data));
    else std::memcpy(d.a_Data, p.text.data(), std::min(p.text.size(), sizeof d.a_Data));
    return &m->s_Header.s_FsmHeader;
  }
  // A page as the indication script hands it: the area check, then stored.
  static void Receive(const Page& p) {
    t_MsgHeader* m = PageMsg(p);
    const t_mcc hz = {MCC_IP, SG_CB, 4, 0, 0, nullptr, 0}, store = {MCC_IP, SG_CB, 0, 0, 0, nullptr, 0};
    cb0_3ip(rtk_PtrToU32(m), &hz);
    cb0_3ip(rtk_PtrToU32(m), &store);
    RtkReleaseMemory(m);
  }
  static bool If(u16 code, u16 a3 = 1) {
    const t_mcc m = {MCC_IF, SG_CB, code, a3, 0, nullptr, 0};
    return cb0_4if(0, &m);
  }
  static void Task(u16 code, u16 a3 = 0, u16 a4 = 0) {
    const t_mcc m = {MCC_TASK, SG_CB, code, a3, a4, nullptr, 0};
    cb0_5task(&m);
  }
  static void Bs(u16 code, u16 a3) {
    const t_mcc m = {MCC_BSRP, SG_CB, code, a3, 0, nullptr, 0};
    cb0_1bs(&m);
  }
  template <typename T>
  static void Rp(u16 code, u16 a3, u8 kind, const T& body) {
    auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
    std::memcpy(static_cast<void*>(m), &body, sizeof(T));
    m->v_Length = sizeof(T);
    const t_mcc i = {MCC_BSRP, SG_CB, code, a3, 0, nullptr, 0};
    cb0_2rp(rtk_PtrToU32(m), kind, &i);
    RtkReleaseMemory(m);
  }
  static std::string Ids(const t_hee_smscb_recv_msgs_element* l, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) {
      if (!s.empty()) s += ' ';
      s += l[i].v_Id == CB_EMPTY_ID ? std::string("-") : std::to_string(l[i].v_Id) + "/" +
                                                             std::to_string(l[i].v_PageNumber >> 4);
    }
    return s;
  }
  static std::string Idle(u32* flags = nullptr) {
    u32 f = 0;
    return cb1_GetReceivedCbMsg(flags != nullptr ? flags : &f);
  }
  static std::string Buffer() {
    lk3_1SetEditBufferPosition(1);
    const char* t = lk3_3ReadEditBuffer();
    return t != nullptr ? t : "";
  }
  static void Channels(std::initializer_list<std::pair<u16, u16>> ids) {
    cb2_6CbmiList_init();
    u8 i = 0;
    for (auto [id, flag] : ids) cb2_8CbmiList_IndexingSetAll(i++, id, flag, nullptr);
  }
  // The highlighted line of the current menu.
  static void Highlight(u8 vp_Line) {
    CurrentMenu = 3;
    MenuId[lk_MenuSet()][3] = 0;
    ScrollDspIndex[lk_MenuSet()][3] = vp_Line;
  }
  // The lines the module published for a menu.
  static std::string Published() {
    const auto* l = static_cast<const t_LookList*>(lk3_8ReadPointer());
    std::string s;
    for (u16 i = 0; l != nullptr && i < l->v_NumberOfItems; ++i) s += (i != 0 ? "|" : "") + std::string(l->v_ListItems[i].v_ItemName);
    return s;
  }
  static void SetTitle(u8 vp_Slot, const char* pp_Title) {
    u8 t[CB_TITLE] = {};
    std::memcpy(t, pp_Title, std::strlen(pp_Title));
    cb2_12CbmiList_IndexingSet_title(vp_Slot, t);
  }
  static void EditBuffer(const char* pp_Text) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(pp_Text);
  }
  static std::string ChannelIds() {
    std::string s;
    for (const auto& c : gs_CbMsgId) {
      if (c.v_Id == CB_EMPTY_ID) continue;
      s += (s.empty() ? "" : " ") + std::to_string(c.v_Id) + (c.v_ActiveFlag == 1 ? "*" : "");
    }
    return s;
  }
};

// ---------------------------------------------------------------- reception and joining

TEST_F(Cb, SinglePagesGoToTheHeadAndTheSameSerialReplaces) {
  Receive({.id = 50, .text = "first"});
  Receive({.id = 51, .text = "second"});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "51/1 50/1 -");
  Receive({.id = 50, .text = "first again"});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "51/1 50/1 -") << "same identifier and serial: replaced in place";
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gs_RecvCbMsg[1].v_RecvMsg + 1)), "first again");
  Receive({.id = 50, .text = "update", .update = 2});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "50/1 51/1 50/1") << "a new update number is a new message";
  // A full list loses its oldest element.
  for (u16 i = 0; i < CB_RECV; ++i) Receive({.id = static_cast<u16>(100 + i)});
  EXPECT_EQ(gs_RecvCbMsg[0].v_Id, 100 + CB_RECV - 1);
  EXPECT_EQ(gs_RecvCbMsg[CB_RECV - 1].v_Id, 100);
}

TEST_F(Cb, TwoPagesInReverseOrderJoinOnceBothAreIn) {
  Receive({.id = 51, .page = 2, .pages = 2, .text = "part two", .scope = 1});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "- 51/2 -");
  EXPECT_EQ(Ids(gs_LatestCbMsg, 2), "51/2 -") << "the first page missing: page 2 shown alone";
  EXPECT_FALSE(gv_CbPageDropped);
  Receive({.id = 51, .page = 1, .pages = 2, .text = "part one ", .scope = 1});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "51/1 51/2 -");
  EXPECT_EQ(Ids(gs_LatestCbMsg, 3), "51/1 51/2 -");
  EXPECT_TRUE(If(21));
  u32 f = 0;
  EXPECT_EQ(Idle(&f), "New CB(51)");
  EXPECT_EQ(f & VIEW, VIEW);
  cb1_ShowLatest();
  EXPECT_EQ(Buffer(), "part one part two");
  cb1_ShowReceived(0);
  EXPECT_EQ(Buffer(), "part one part two\n***End***");
  EXPECT_EQ(cb2_104CbMsgList_get_nb_total(gs_RecvCbMsg, CB_RECV), 1u);
}

TEST_F(Cb, AnIncompleteMessageLeavesTheNewestAlone) {
  Receive({.id = 50, .text = "short"});
  Receive({.id = 60, .page = 1, .pages = 3, .text = "a"});
  EXPECT_EQ(Ids(gs_LatestCbMsg, 1), "50/1");
  EXPECT_FALSE(If(21));
  Receive({.id = 60, .page = 3, .pages = 3, .text = "c"});
  Receive({.id = 60, .page = 2, .pages = 3, .text = "b"});
  EXPECT_EQ(Ids(gs_LatestCbMsg, 4), "60/1 60/2 60/3 -");
  EXPECT_EQ(Ids(gs_RecvCbMsg, 4), "60/1 60/2 60/3 50/1");
}

TEST_F(Cb, AMessageWhoseLaterPagesFellOffTheEndIsEmptied) {
  Receive({.id = 60, .page = 1, .pages = 3, .text = "a"});
  for (u16 i = 0; i < 72; ++i) Receive({.id = static_cast<u16>(300 + i)});
  EXPECT_EQ(Ids(gs_RecvCbMsg + 71, 4), "300/1 60/1 - -") << "pages 2 and 3 still fit behind it";
  Receive({.id = 400});
  EXPECT_EQ(Ids(gs_RecvCbMsg + 72, 3), "300/1 - -") << "page 3 would fall off: the message goes";
}

TEST_F(Cb, PagesTheListsCannotHoldAreDroppedWithoutAChange) {
  const Page bad[] = {
      {.page = 0},                 // no page number
      {.page = 3, .pages = 2},     // above its count
      {.page = 1, .pages = 16},    // more pages than a page byte holds
      {.id = 0xFFFF},              // the empty mark
      {.id = 40960},               // not a broadcast the module shows
  };
  Receive({.id = 50, .text = "kept"});
  for (const Page& p : bad) {
    Receive(p);
    EXPECT_TRUE(gv_CbPageDropped) << p.id << " " << int(p.page) << "/" << int(p.pages);
  }
  EXPECT_EQ(Ids(gs_RecvCbMsg, 2), "50/1 -");
  EXPECT_EQ(Idle(), "kept");
}

TEST_F(Cb, LengthsFromThePageAreCutToItsData) {
  // 8-bit: the length byte says 255; only the page's text bytes are taken.
  std::vector<u8> raw(SPB_TEXT, 'x');
  raw[0] = 82, raw[1] = 255;
  Receive({.alphabet = UPV_ALPHABET_8BIT, .raw = raw});
  EXPECT_EQ(std::strlen(CbTempBuff), SPB_TEXT - 2u);
  EXPECT_EQ(CbTempBuff[CB_TEMP - 1], 0);
  // UCS2: 0x80, count 200, pairs: at most what a page holds.
  std::vector<u8> u = {0x80, 200};
  for (int i = 0; i < 46; ++i) u.insert(u.end(), {0x00, 'A'});
  Receive({.id = 70, .alphabet = UPV_ALPHABET_UCS2, .raw = u});
  cb1_ShowReceived(0);
  EXPECT_EQ(Buffer(), std::string(45, 'A') + "\n***End***");
  // UCS2 "Grüße" and an 8-bit page with a real count.
  std::vector<u8> g = {0x80, 5, 0, 'G', 0, 'r', 0, 0xFC, 0, 0xDF, 0, 'e'};
  Receive({.id = 71, .alphabet = UPV_ALPHABET_UCS2, .raw = g});
  EXPECT_EQ(Idle(), "Grüße");
}

TEST_F(Cb, TheIdleTextIsTheMessageOrNewCbWithItsIdentifier) {
  struct Case {
    Page page;
    std::string text;
    u32 view;
  };
  const Case cases[] = {
      {{.id = 50, .text = "Hello area\r\r\r"}, "Hello area", 0},
      {{.id = 50, .text = "Sixteen chars.ok"}, "Sixteen chars.ok", 0},
      {{.id = 50, .text = "Seventeen chars.."}, "New CB(50)", VIEW},
      {{.id = 52, .text = "short", .scope = 1}, "New CB(52)", VIEW},
  };
  for (const Case& c : cases) {
    cb0_0init();
    Receive(c.page);
    u32 f = VIEW;  // cleared for a short single page
    EXPECT_EQ(Idle(&f), c.text);
    EXPECT_EQ(f & VIEW, c.view) << c.text;
  }
}

// "New CB" as a longer text would be: cut with "..." to 88 pixels of font
// 7, short texts and texts that fit kept.
TEST_F(Cb, LongTextsAreCutToTheirWidth) {
  auto width = [](const char* s) {
    u32 w = 0;
    for (; *s; ++s) w += GetImageLengthNew(static_cast<u8>(*s), 7);
    return w;
  };
  char a[64] = "New CB";
  cb1_CutToWidth(a, sizeof a, 88, 7);
  EXPECT_STREQ(a, "New CB");
  char b[64] = "New broadcast message";
  ASSERT_GT(width(b), 88u);
  cb1_CutToWidth(b, sizeof b, 88, 7);
  const std::string s = b;
  ASSERT_GE(s.size(), 4u);
  EXPECT_EQ(s.substr(s.size() - 3), "...");
  EXPECT_EQ(std::string("New broadcast message").rfind(s.substr(0, s.size() - 3), 0), 0u);
  EXPECT_LE(width(b), 88u);
  char e[16] = "WWWWWWWWWWWWWW";  // the cut kept within 8 bytes
  cb1_CutToWidth(e, 8, 88, 7);
  EXPECT_LT(std::strlen(e), 8u);
  EXPECT_EQ(std::string(e).substr(std::strlen(e) - 3), "...");
}

// ---------------------------------------------------------------- languages

TEST_F(Cb, TheLanguageMaskDecidesWhichPagesAreKept) {
  SetMask(0x0002);  // English only
  Receive({.id = 50, .text = "German", .language = 0});
  EXPECT_TRUE(gv_CbPageDropped);
  EXPECT_FALSE(If(15));
  Receive({.id = 51, .text = "English", .language = 1});
  EXPECT_FALSE(gv_CbPageDropped);
  EXPECT_TRUE(cb1_CheckLanguage(255));
  EXPECT_FALSE(cb1_CheckLanguage(9)) << "no bit: only a mask that accepts all";
  Task(12, 0);  // the mask kept for cancel
  Task(13, 0, 0);  // "All"
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0xFFFF);
  EXPECT_TRUE(cb1_CheckLanguage(0));
  EXPECT_TRUE(cb1_CheckLanguage(9));
  Task(13, 0, 0);
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0);
  for (u16 e = 1; e <= 7; ++e) Task(13, 0, e);
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0xFFFF) << "all seven one by one";
  Task(13, 0, 6);
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0xFFFF & ~0x41);
  EXPECT_FALSE(cb1_CheckLanguage(0));
  Task(13, 0, 100);
  EXPECT_EQ(cb1_Flags().v_sms_cb_flag_lang, 0x0002) << "cancel restores the mask of the menu's start";
}

// ---------------------------------------------------------------- area information

TEST_F(Cb, AnAreaPageIsStoredButNeverJoinedAndTheLabelShows) {
  t_spn_AppiRegistrationInd r{};
  r.s_Header.s_FsmHeader.v_Length = sizeof r;
  r.v_Line1ZonalIndicator = 0x13;
  r.v_AlphabetLine1 = 0;
  std::memcpy(r.a_Line1ZonalLabel, "Home zone", 9);
  r.v_Line2ZonalIndicator = 255;
  cb1_SaveHZInformation(&r.s_Header.s_FsmHeader, 1);
  EXPECT_TRUE(cb1_CheckHZAvaliable());
  // The update indication the module sends itself.
  ASSERT_FALSE(g_Sent.empty());
  EXPECT_EQ(g_Sent.back().op, 0x3323);
  EXPECT_EQ(g_Sent.back().bytes.size(), 12u);
  gv_MccValue = CB_HZ_MCC, gv_MncValue = CB_HZ_MNC;
  Receive({.id = 50, .text = "news"});
  Receive({.id = CB_HZ_ID, .text = "zone page"});
  EXPECT_TRUE(If(17));
  EXPECT_TRUE(gv_flag_HZCB_Received);
  EXPECT_EQ(Ids(gs_RecvCbMsg, 2), "221/1 50/1");
  EXPECT_EQ(Idle(), "news") << "the area page does not become the newest message";
  Task(23);
  EXPECT_TRUE(If(18));
  EXPECT_EQ(ga_MainIndicator[12].v_State, 1);
  EXPECT_EQ(ga_MainIndicator[12].v_CurStep, 2) << "zonal indicator 3";
  EXPECT_EQ(Idle(), "Home zone");
  // On another network the same identifier is an ordinary page.
  gv_MncValue = 0x0010;
  Receive({.id = CB_HZ_ID, .text = "ordinary"});
  EXPECT_FALSE(If(17));
  EXPECT_EQ(Idle(), "ordinary");
  gs_look.v_flag = IDLE | VIEW;
  cb1_SaveHZInformation(&r.s_Header.s_FsmHeader, 0);
  EXPECT_FALSE(cb1_CheckHZAvaliable());
  EXPECT_EQ(ga_MainIndicator[12].v_State, 0);
  EXPECT_EQ(gs_look.v_flag & (IDLE | VIEW), 0u);
}

// ---------------------------------------------------------------- saving and deleting

TEST_F(Cb, SavingNeedsRoomForEveryPage) {
  // Saved list: 78 used, 2 free at the end.
  cb2_100CbMsgList_Init(gs_SavedCbMsg.a_Msg, CB_SAVED);
  for (u8 i = 0; i < CB_SAVED - 2; ++i) gs_SavedCbMsg.a_Msg[i] = {static_cast<u16>(500 + i), 0x11, 0, {0, 'x'}};
  cb1_StoreSaved();
  for (u8 p = 1; p <= 3; ++p) Receive({.id = 60, .page = p, .pages = 3, .text = std::string(1, char('a' + p - 1))});
  cb1_SaveReceived(0);
  EXPECT_TRUE(If(20)) << "three pages, two free";
  cb1_LoadSaved();
  EXPECT_EQ(gs_SavedCbMsg.a_Msg[0].v_Id, 500);
  // Room made: the message goes to the head of the saved list and the store.
  cb1_DeleteAllSaved();
  cb1_SaveReceived(0);
  EXPECT_FALSE(If(20));
  cb2_100CbMsgList_Init(gs_SavedCbMsg.a_Msg, CB_SAVED);
  cb1_LoadSaved();
  EXPECT_EQ(Ids(gs_SavedCbMsg.a_Msg, 4), "60/1 60/2 60/3 -");
  cb1_ShowSaved(0);
  EXPECT_EQ(Buffer(), "abc\n***End***");
  cb1_DeleteSaved(0);
  cb1_LoadSaved();
  EXPECT_TRUE(If(11));
  // Received: deleting a message takes its pages and the serials with it.
  Receive({.id = 50});
  EXPECT_EQ(Ids(gs_RecvCbMsg, 5), "50/1 60/1 60/2 60/3 -");
  cb1_DeleteReceived(1);
  EXPECT_EQ(Ids(gs_RecvCbMsg, 3), "50/1 - -");
  EXPECT_EQ(gs_RecvCbSerNum[1].v_MessageCode, 0xFFFF);
  cb1_DeleteAllReceived();
  EXPECT_TRUE(If(10));
}

TEST_F(Cb, ASavedListFromTheStoreLosesElementsNoMessageCanHave) {
  t_hee_smscb_recv_msgs s;
  cb2_100CbMsgList_Init(s.a_Msg, CB_SAVED);
  s.a_Msg[0] = {50, 0x11, 0, {0, 'o', 'k'}};
  s.a_Msg[1] = {51, 0x00, 0, {}};  // page 0 of 0
  s.a_Msg[2] = {52, 0x31, 0, {}};  // page 3 of 1
  s.a_Msg[3] = {0xA000, 0x11, 0, {}};
  cb1_3write_eeprom(CB_ITEM_SAVED, &s);
  cb1_LoadSaved();
  EXPECT_EQ(Ids(gs_SavedCbMsg.a_Msg, 5), "50/1 - - - -");
}

// ---------------------------------------------------------------- channel list

TEST_F(Cb, LoadingEmptiesWhatNoChannelCanHold) {
  Channels({{50, 1}, {1200, 1}, {60, 2}, {70, 0}, {80, 1}});
  std::memset(gs_CbMsgId[4].v_Title, 'T', CB_TITLE);  // no end
  cb1_3write_eeprom(CB_ITEM_CHANNELS, gs_CbMsgId);
  cb2_6CbmiList_init();
  cb2_17CbmiList_Init_ReadFlash();
  EXPECT_EQ(ChannelIds(), "50* 70");
}

// Conditions that read a setting or a state, each with the value compared
// and another one.
TEST_F(Cb, ConditionsCompareTheirStateWithTheValue) {
  const u8 on = 1, off = 0;
  cb1_3write_eeprom(CB_ITEM_ONOFF, &on);
  cb1_3write_eeprom(CB_ITEM_ALLCH, &off);
  gv_Class = 3;
  CbTempBuff[0] = 'x';
  EXPECT_TRUE(If(2, 3));
  EXPECT_FALSE(If(2, 1));
  EXPECT_TRUE(If(3, 1));
  CbTempBuff[0] = 0;
  EXPECT_TRUE(If(3, 0));
  EXPECT_TRUE(If(4, 1));
  EXPECT_FALSE(If(4, 0));
  EXPECT_TRUE(If(13, 0));
  cb1_3write_eeprom(CB_ITEM_ALLCH, &on);
  EXPECT_TRUE(If(13, 1));
  EXPECT_TRUE(If(16, 1)) << "no profile here: broadcast allowed";
  EXPECT_FALSE(If(99, 1)) << "unknown code";
  // 5: the channel list holds 15.
  Channels({{50, 1}});
  EXPECT_FALSE(If(5));
  std::initializer_list<std::pair<u16, u16>> full = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}, {8, 1},
                                                      {9, 1}, {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {15, 1}};
  Channels(full);
  EXPECT_TRUE(If(5));
  // 9: the newest received page's alphabet byte is not 0 (GSM is 0).
  Receive({.id = 50, .text = "Hi"});
  EXPECT_TRUE(If(9, 0));
  Receive({.id = 51, .alphabet = UPV_ALPHABET_UCS2, .raw = {0x80, 1, 0, 'A'}});
  EXPECT_TRUE(If(9, 1));
  cb1_3write_eeprom(CB_ITEM_ONOFF, &off);
  cb1_3write_eeprom(CB_ITEM_ALLCH, &off);
}

TEST_F(Cb, AddingByHandRefusesADuplicateAndAFullList) {
  Channels({{50, 1}});
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("50");
  Task(1, 6);
  EXPECT_FALSE(If(7)) << "Already Exist";
  for (const char* bad : {"", "12a", "65535", "123456"}) {
    lk3_0InitEditBuffer();
    lk3_2WriteEditBuffer(bad);
    Task(1, 6);
    EXPECT_FALSE(If(7)) << bad;
  }
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("4370");
  Task(1, 6);
  ASSERT_TRUE(If(7));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("Weather and a long title");
  Task(1, 7);
  EXPECT_EQ(ChannelIds(), "50* 4370*");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gs_CbMsgId[1].v_Title)), "Weather and a l");
  gv_NbMaxMsgIdinSIM = 2;
  EXPECT_TRUE(If(1)) << "the SIM's maximum reached";
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("77");
  Task(1, 6);
  EXPECT_FALSE(If(7)) << "no free slot";
}

TEST_F(Cb, TheSimsFilterListIsMergedIntoTheChannelList) {
  Channels({{20, 0}, {0xFFFF, 0}, {50, 0}, {30, 1}});
  t_spb_AppiReadFilterCnf c{};
  c.v_FilterList = 1;
  c.v_NbMaxMsgId = 5;
  c.s_MsgIdList.v_NbMsgId = 2;
  c.s_MsgIdList.a_MsgId[0] = 4370;
  c.s_MsgIdList.a_MsgId[1] = 50;
  Rp(1, 1, 1, c);
  EXPECT_EQ(gv_NbMaxMsgIdinSIM, 5);
  EXPECT_EQ(ChannelIds(), "20 4370* 50* 30") << "compressed, earlier channels kept inactive";
  // Every slot used and active: a new identifier has no place.
  Channels({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
  c.s_MsgIdList.v_NbMsgId = 6;
  for (u16 i = 0; i < 5; ++i) c.s_MsgIdList.a_MsgId[i] = static_cast<u16>(i + 1);
  c.s_MsgIdList.a_MsgId[5] = 99;
  Rp(1, 1, 1, c);
  EXPECT_EQ(ChannelIds(), "1* 2* 3* 4* 5*");
  // Another list: its local code in decimal into the edit buffer.
  c.s_LocalCode.v_MsgId = 1234;
  Rp(1, 4, 1, c);
  EXPECT_EQ(Buffer(), "1234");
}

// ---------------------------------------------------------------- menu conditions and actions

// The channel menu: its lines, the chosen line, the option menu and what
// each option does to the list.
TEST_F(Cb, TheChannelMenuActsOnTheHighlightedChannel) {
  gv_NbMaxMsgIdinSIM = 5;
  Channels({{50, 1}, {60, 0}});
  SetTitle(1, "Traffic");
  Task(0);
  Task(6, 0);
  EXPECT_EQ(Published(), "  All|* 50|  Traffic");
  Highlight(2);
  Task(14, 0);
  Task(6, 1);
  EXPECT_EQ(Published(), "Enable|Delete channel|Edit|Add channel");
  Highlight(1);
  Task(15);
  EXPECT_TRUE(If(6, 1)) << "Delete chosen";
  EXPECT_FALSE(If(6, 0));
  Highlight(0);
  Task(15);
  EXPECT_TRUE(If(6, 2)) << "Enable chosen";
  Task(16, 0, 1);
  EXPECT_EQ(ChannelIds(), "50* 60*");
  EXPECT_FALSE(If(8));
  Task(6, 1);
  EXPECT_EQ(Published(), "Disable|Delete channel|Edit|Add channel");
  // The identifier and the title of the chosen channel into the editor.
  Task(17, 4);
  EXPECT_EQ(Buffer(), "60");
  Task(17, 0);
  EXPECT_EQ(Buffer(), "Traffic");
  // "All": no delete, no edit; all channels switched at once.
  Highlight(0);
  Task(14, 0);
  Task(6, 1);
  EXPECT_EQ(Published(), "Enable|Add channel");
  Task(16, 0);
  EXPECT_TRUE(If(8)) << "All chosen";
  Task(16, 2);
  EXPECT_EQ(ChannelIds(), "50 60");
  Task(16, 1);
  EXPECT_EQ(ChannelIds(), "50* 60*");
  // A full list offers no add.
  Channels({{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}});
  Highlight(1);
  Task(14, 0);
  Task(6, 1);
  EXPECT_EQ(Published(), "Disable|Delete channel|Edit");
}

TEST_F(Cb, EditingAChannelChangesItOrRestoresItOnCancel) {
  gv_NbMaxMsgIdinSIM = 5;
  Channels({{50, 1}, {60, 0}});
  Highlight(1);
  Task(14, 0);
  // A new identifier taken by another channel is refused.
  EditBuffer("60");
  Task(2, 4);
  EXPECT_FALSE(If(7));
  EditBuffer("55");
  Task(2, 4);
  ASSERT_TRUE(If(7));
  EditBuffer("News");
  Task(2, 5);
  EXPECT_EQ(ChannelIds(), "55* 60");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(gs_CbMsgId[0].v_Title)), "News");
  // The edit takes the channel out while it is typed; cancel puts it back.
  Task(3, 0);
  EXPECT_EQ(ChannelIds(), "60");
  Task(3, 1);
  EXPECT_EQ(ChannelIds(), "55* 60");
  // The channel being added goes if the title is refused.
  EditBuffer("70");
  Task(1, 6);
  ASSERT_TRUE(If(7));
  Task(1, 4);
  EXPECT_EQ(ChannelIds(), "55* 60 70*");
  Task(16, 3);
  Task(1, 8);
  EXPECT_EQ(ChannelIds(), "55* 60");
  EXPECT_FALSE(If(7));
}

// The message lists, the viewer text, cutting addresses, saving and
// deleting through the actions the menus run.
TEST_F(Cb, TheMessageMenusShowCutSaveAndDelete) {
  Channels({{51, 1}});
  SetTitle(0, "Taxi");
  Receive({.id = 50, .text = "Plain words", .code = 1});
  Receive({.id = 51, .text = "Call +44123456 or a@b.org, see www.ab.com", .code = 2});
  Task(6, 3);
  EXPECT_EQ(Published(), "[51] Taxi|50");
  Highlight(1);
  Task(8, 0);
  EXPECT_EQ(Buffer(), "Plain words\n***End***");
  Task(9, 0);
  EXPECT_TRUE(If(12, 1)) << "no address in it";
  Highlight(0);
  Task(8, 0);
  Task(9, 0);
  EXPECT_TRUE(If(12, 0));
  EXPECT_EQ(Published(), "+44123456|a@b.org|www.ab.com");
  Highlight(2);
  Task(10);
  EXPECT_EQ(Buffer(), "www.ab.com");
  // Saved: the shown message goes to the saved list and can be read there.
  Task(9, 1);
  EXPECT_FALSE(If(20));
  Task(6, 2);
  EXPECT_EQ(Published(), "[51] Taxi");
  Highlight(0);
  Task(7, 0);
  EXPECT_EQ(Buffer(), "Call +44123456 or a@b.org, see www.ab.com\n***End***");
  Task(9, 6);
  EXPECT_TRUE(If(11, 1));
  // Received: the one shown, then all.
  Highlight(0);
  Task(8, 0);
  Task(9, 2);
  EXPECT_EQ(Ids(gs_RecvCbMsg, 2), "50/1 -");
  Task(9, 3);
  EXPECT_TRUE(If(10, 1));
}

TEST_F(Cb, SmallerActionsAndStateConditions) {
  // 4, 5: the typed text back into the editor, the editor emptied.
  std::memcpy(CbTempBuff, "abc", 4);
  Task(4);
  EXPECT_EQ(Buffer(), "abc");
  Task(5);
  EXPECT_EQ(Buffer(), "");
  // 18: the language menu's ticks from the mask.
  SetMask(0x0042);
  Task(18);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(ga_MenuIndexImage[i], i == 1 || i == 6 ? 27 : 28) << i;
  // 21's text (the drawing is the handset test's): the newest message
  // joined, without the end mark.
  Receive({.id = 52, .page = 2, .pages = 2, .text = "world"});
  Receive({.id = 52, .page = 1, .pages = 2, .text = "Hello "});
  cb1_ShowLatest();
  EXPECT_STREQ(ga_CBMessageForDisplaying, "Hello world");
  // 22: the viewing mark.
  Task(22, 1);
  EXPECT_EQ(gv_flag_CbViewing, 1);
  Task(22, 0);
  EXPECT_EQ(gv_flag_CbViewing, 0);
  // 14: the MMI's state; 19: area information present.
  gs_look.v_State = 7;
  EXPECT_TRUE(If(14, 7));
  EXPECT_FALSE(If(14, 1));
  gs_look.v_State = 0;
  EXPECT_TRUE(If(19, 0));
  gs_HZInformation.v_Line1ZonalIndicator = 1;
  EXPECT_TRUE(If(19, 1));
  gs_HZInformation.v_Line1ZonalIndicator = 255;
}

// A deletion on the last line of a scrolled list of level 4 moves the
// window up a line; other positions and short lists stay.
TEST_F(Cb, ADeletionAtTheEndOfAScrolledListMovesItsWindowUp) {
  const u8 s = lk_MenuSet();
  const struct {
    u8 max, first, line, first_after;
  } cases[] = {{8, 3, 4, 2}, {8, 3, 1, 2}, {8, 2, 1, 2}, {5, 1, 3, 1}, {8, 0, 7, 0}};
  for (const auto& c : cases) {
    Receive({.id = 50});
    MaxItem[s][4] = c.max, MenuId[s][4] = c.first, ScrollDspIndex[s][4] = c.line;
    cb1_DeleteReceived(0);
    EXPECT_EQ(MenuId[s][4], c.first_after) << int(c.max) << " " << int(c.first) << " " << int(c.line);
  }
  // A saved message's deletion does the same.
  cb2_100CbMsgList_Init(gs_SavedCbMsg.a_Msg, CB_SAVED);
  gs_SavedCbMsg.a_Msg[0] = {50, 0x11, 0, {0, 'x'}};
  MaxItem[s][4] = 8, MenuId[s][4] = 3, ScrollDspIndex[s][4] = 4;
  cb1_DeleteSaved(0);
  EXPECT_EQ(MenuId[s][4], 2);
  MaxItem[s][4] = MenuId[s][4] = ScrollDspIndex[s][4] = 0;
}

// ---------------------------------------------------------------- requests and replies

TEST_F(Cb, RequestsCarryTheChoiceAndTheActiveChannels) {
  Bs(0, 255);
  Bs(1, 1);
  Channels({{50, 1}, {60, 0}, {4370, 1}});
  Bs(2, 1);
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("919");
  Bs(2, 4);
  ASSERT_EQ(g_Sent.size(), 4u);
  EXPECT_EQ(g_Sent[0].op, APPI_CB_ACTIVE_FILTER_REQ);
  EXPECT_EQ(g_Sent[0].bytes.size(), 16u);
  EXPECT_EQ(g_Sent[0].bytes[12], 255);
  EXPECT_EQ(g_Sent[1].op, APPI_CB_READ_FILTER_REQ);
  EXPECT_EQ(g_Sent[1].bytes[12], 1);
  const std::vector<u8>& s = g_Sent[2].bytes;
  EXPECT_EQ(g_Sent[2].op, APPI_CB_SAVE_FILTER_REQ);
  EXPECT_EQ(s.size(), 60u);
  EXPECT_EQ(s[13], 2) << "the active channels";
  EXPECT_EQ(s[14] | s[15] << 8, 50);
  EXPECT_EQ(s[16] | s[17] << 8, 4370);
  t_spb_AppiSaveFilterReq local;
  std::memcpy(&local, g_Sent[3].bytes.data(), sizeof local);
  EXPECT_EQ(local.v_FilterList, 4);
  EXPECT_EQ(local.s_LocalCode.v_MsgId, 919);
  // An error answer's text goes to the edit buffer.
  t_spb_AppiFilterErr e{};
  e.v_CauseSelect = 16;
  e.v_Cause = SPB_ERR_NOT_STARTED;
  Rp(0, 255, 2, e);
  EXPECT_EQ(Buffer(), lk2_13ErrorText(APPI_CB_ACTIVE_FILTER_ERR, 16, SPB_ERR_NOT_STARTED, SG_CB));
}

}  // namespace
