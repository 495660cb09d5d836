// The predictive editor types in the editor process, over the kit stand-in:
// echoes and counts, key parsing, menus, added words, the messaging editor
// and Chinese input.
#include <algorithm>
#include <cstring>
#include <vector>

#include "bnx.h"
#include "bnxedit.h"
#include "bnxmel.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rtkpool.h"
#include "edptest.h"
#include "hostt9.h"
#include "predict.h"
#include "t9glue.h"

// The MMI's integers (look.h clashes with the editor process's names).
void lk3_7WriteInteger(u16 vp_Code, s32 vp_Value);

namespace edptest {
namespace {

enum : u8 { K_SELECT = 15, K_SOFT = 14, K_UP = 4, K_DOWN = 5 };

// The messaging engine as an editor client: events recorded, its text kept
// (the cursor at its end, a move left from its start at the edge), one part
// of five bytes packed.
std::vector<u16> g_EngineEvents;
std::u16string g_EngineText;
s8 Engine(u16 vp_Event, u32 vp_Param, void* pp_Data) {
  g_EngineEvents.push_back(vp_Event);
  if (vp_Event == MU_InsertText)
    for (const u16* p = static_cast<const u16*>(pp_Data); *p != 0; ++p) g_EngineText += static_cast<char16_t>(*p);
  if (vp_Event == MU_Backspace) g_EngineText.resize(g_EngineText.size() - std::min<size_t>(vp_Param, g_EngineText.size()));
  if (vp_Event == MU_ScrollLeft && g_EngineText.empty()) DeviceEmsKeyTone(0);  // the engine's edge
  if (vp_Event == MU_ClientActive) *static_cast<u32*>(pp_Data) = 2;
  if (vp_Event == MU_PackedSize) {
    static const u8 ka_Size[3] = {1, 5, 0};
    std::memcpy(pp_Data, ka_Size, 3);
  }
  return 0;
}
size_t EngineCount(u16 vp_Event) { return static_cast<size_t>(std::count(g_EngineEvents.begin(), g_EngineEvents.end(), vp_Event)); }

// The kit stand-in behind a recorder of the event types it receives.
std::vector<u16> g_KitEvents;
const t_T9Kit* g_StandIn;
u16 RecordEvent(T9FieldInfo* pp_Field, T9Event* pp_Event) {
  g_KitEvents.push_back(pp_Event->mType);
  return g_StandIn->T9HandleEvent(pp_Field, pp_Event);
}
void RecordKitEvents() {
  static const t_T9Kit k_Recorder = {RecordEvent};
  if (p_txt_T9Kit != &k_Recorder) g_StandIn = p_txt_T9Kit;
  p_txt_T9Kit = &k_Recorder;
  g_KitEvents.clear();
}
size_t KitEventCount(u16 vp_Type) { return static_cast<size_t>(std::count(g_KitEvents.begin(), g_KitEvents.end(), vp_Type)); }

class PredictTest : public EdpTest {
 protected:
  void SetUp() override {
    hostt9::Install();
    g_EngineEvents.clear();
    g_EngineText.clear();
    gp_bnx_ClientProcessMessage = nullptr;
    gv_SmsEditMode = 0;
    EdpTest::SetUp();
    // Saved settings go to the flash manager, which takes their data.
    rtktest_HostFunction(PROCESS_FMM, [](t_RtkObject* o) -> const t_OperationDescriptor* {
      const t_MsgHeader* m = o->v_TypeOfObj == RTK_OBJ_MESSAGE ? o->u_ReceivedObj.p_MessageAddress : nullptr;
      if (m != nullptr && m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ &&
          m->v_Length >= sizeof(t_fmm_SaveBlockNameRamReq))
        RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<const t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
      return nullptr;
    });
    const u8 t = Rtk06_3DetermineTaskNumber(PROCESS_FMM);
    if (t != 11 && t != 15) StartTask(t, 130, [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
    v_FreeAtStart = 0;
    for (const t_RtkPoolDesc& d : a_PoolDescTable) v_FreeAtStart += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  }
  // Echo fields (APPI_EDP_EDITOR_ECHO_IND).
  static s16 Remain() { return static_cast<s16>(Last(APPI_EDP_EDITOR_ECHO_IND)->at16(22)); }
  static u8 Mode() { return Last(APPI_EDP_EDITOR_ECHO_IND)->at(24); }
  static void MenuRsp(u8 vp_Type, u8 vp_Sel) { Request(APPI_EDP_T9_ENTERMENU_RSP, {vp_Type, vp_Sel}); }
  static t_edp_EditorDef& Ed(u8 i) { return p_edp_Data->s_edp_Editor[i]; }
};

TEST_F(PredictTest, RemainingCharactersCountDownByCodingUntilTheEditorRefuses) {
  // Number module editors (type 23): one digit a key.
  const struct {
    u8 conv;
    u16 max;
  } k_Cases[] = {{EDP_CONV_GSMCODE, 160}, {EDP_CONV_UNICODE, 70}, {EDP_CONV_UTF8, 20}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.conv);
    Init({.type = EDP_T9_MMS_NUM_MODE, .max = c.max, .conv = c.conv});
    ASSERT_EQ(Count(APPI_EDP_INIT_EDITOR_CNF), 1u);
    EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), c.max);
    for (u16 i = 1; i <= c.max; ++i) {
      Digit(static_cast<u8>(i % 9 + 1));
      ASSERT_EQ(Remain(), c.max - i) << i;
      ASSERT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at16(30), c.max - i) << "state's count";
    }
    EXPECT_EQ(Echo().size(), c.max);
    EXPECT_EQ(Mode(), EDP_T9_NUMBER);
    const size_t echoes = Count(APPI_EDP_EDITOR_ECHO_IND);
    Digit(5);
    EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), echoes) << "refused: no echo";
    EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
    Clear();
  }
}

TEST_F(PredictTest, GsmEscapesCountTwiceAndUcs2TextsUseTheirOwnCount) {
  Init({.type = EDP_T9_MMS_NUM_MODE, .max = 10, .text = "a{b", .conv = EDP_CONV_GSMCODE});
  EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), 10 - 4);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  // A SIM name field: GSM text one byte a character, else UCS-2 with a header byte.
  Init({.type = EDP_T9_MMS_NUM_MODE, .max = 14, .text = "abcde", .conv = EDP_CONV_ALPHAID});
  EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), 9);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  Init({.type = EDP_T9_MMS_NUM_MODE, .max = 14, .text = "abcd\xc4\x85", .conv = EDP_CONV_ALPHAID});
  EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), 1);
}

TEST_F(PredictTest, EchoIsCutAtAWholeCharacterWithinItsThousandBytes) {
  std::string text;
  for (int i = 0; i < 400; ++i) text += "\xe6\x88\x91";
  Init({.type = EDP_T9_MMS_NUM_MODE, .max = 500, .text = text, .conv = EDP_CONV_UNICODE});
  const Msg* c = Last(APPI_EDP_INIT_EDITOR_CNF);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->str(30), text.substr(0, 999)) << "the request's string holds 1000 bytes";
  EXPECT_EQ(static_cast<s16>(c->at16(20)), 500 - 333) << "characters of the field";
  Digit(1);
  EXPECT_EQ(Echo(), text.substr(0, 999) + "1");
  Digit(2);
  EXPECT_EQ(Echo(), text.substr(0, 999) + "1") << "the echo's 1000 bytes";
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at16(20), 335) << "the field keeps every character";
}

// Send (8), soft key 1 (14) and INT (18) are the MMI's: they end the editor.
TEST_F(PredictTest, SendAndTheSoftKeysLeaveTheEditorToTheMmi) {
  for (const u8 type : {EDP_T9_ABC_MODE, EDP_T9_BRENIX}) {
    Init({.type = type, .max = 160});
    Digit(2);
    for (const u8 key : {8, 14, 18}) {
      g_ToMmi.clear();
      Key(key);
      const Msg* k = Last(APPI_EDP_KEY_INFO_IND);
      ASSERT_NE(k, nullptr) << int{type} << "/" << int{key};
      EXPECT_EQ(k->at(12), key);
      EXPECT_EQ(k->at(15), EDP_NOT_EDITOR_KEY);
    }
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(PredictTest, ClearOnAnEmptyEditorLeavesAsALongClear) {
  Init({.type = EDP_T9_ABC_MODE});
  Key(EDP_KEY_CLEAR);
  const Msg* k = Last(APPI_EDP_KEY_INFO_IND);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(k->at(12), EDP_KEY_CLEAR_LONG);
  EXPECT_EQ(k->at(13), EDP_PRESS_LONG);
  EXPECT_EQ(k->at(15), EDP_NOT_EDITOR_KEY);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
}

// Cursor type 4 (high nibble of the mask): the MMI's integer 65521 places
// the cursor in the initial text; other editors start at its end.
TEST_F(PredictTest, InitialCursorFromTheMmiForCursorTypeFour) {
  const struct {
    u8 mask;
    s32 pos;
    u32 cursor;
  } k_Cases[] = {{0x40, 2, 2}, {0x40, 0, 0}, {0x40, 99, 4}, {0x40, -1, 4}, {0x00, 2, 4}};
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.pos);
    lk3_7WriteInteger(65521, c.pos);
    Init({.type = EDP_T9_ABC_MODE, .mask = c.mask, .text = "abcd"});
    const auto* f = static_cast<const T9FieldInfo*>(Ed(0).t9FieldInfo);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nCursor, c.cursor);
    EXPECT_EQ(f->nBufLen, 4u);
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(PredictTest, CursorKeysToneByWhetherTheCursorMoved) {
  Init({.type = EDP_T9_ABC_MODE, .text = "ab"});
  Key(EDP_KEY_LEFT);
  Key(EDP_KEY_LEFT, 0, EDP_PRESS_LONG);
  EXPECT_EQ(EchoCursor(), 0);
  Key(EDP_KEY_LEFT);
  EXPECT_EQ(EchoCursor(), 0);
  EXPECT_EQ(g_Tones, (std::vector<u8>{56, 56, 80}));
}

TEST_F(PredictTest, SymbolTableLeftWithSelectPutsTheSavedTextBack) {
  Init({.type = EDP_T9_ABC_MODE, .text = "ab"});
  Request(0x3720, {0, 1});  // activated: the keypad of module 4
  Key(EDP_KEY_LEFT);
  ASSERT_EQ(EchoCursor(), 1);
  Key(EDP_KEY_STAR, 0, EDP_PRESS_LONG);
  const Msg* m = Last(APPI_EDP_T9_MODECHANGE_IND);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->bytes.size(), 24u);
  EXPECT_EQ(m->at(12), 0);
  EXPECT_EQ(m->at(16), EDP_T9_SYMBOL);
  Digit(1);  // "." from the table
  EXPECT_EQ(Echo(), "a.b");
  Clear();
  Key(K_SELECT);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  EXPECT_EQ(Echo(), "ab");
  EXPECT_EQ(EchoCursor(), 1);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at16(28), 17) << "result reported";
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(24), EDP_T9_SYMBOL) << "echoed as the symbol module's";
  ASSERT_NE(Last(APPI_EDP_T9_MODECHANGE_IND), nullptr);
  EXPECT_EQ(Last(APPI_EDP_T9_MODECHANGE_IND)->at(16), EDP_T9_ABC);
}

TEST_F(PredictTest, InputMethodMenuSwitchesModules) {
  Init({.type = EDP_T9_MODE});  // no saved mode: pinyin
  EXPECT_EQ(Last(APPI_EDP_INIT_EDITOR_CNF)->at(22), EDP_T9_PINYIN);
  Key(K_SELECT);
  const Msg* m = Last(APPI_EDP_T9_ENTERMENU_IND);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->at(12), EDP_T9_MAINMENU_STATE);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), 0u);
  const struct {
    u8 sel, mode;
  } k_Sel[] = {{EDP_T9_MENU_ENGLISH, EDP_T9_ABC},          {EDP_T9_MENU_QUICK_ENGLISH, EDP_T9_QUICK},
               {EDP_T9_MENU_SIMP_STROKE, EDP_T9_SSTROKE},   {EDP_T9_MENU_NUMBER, EDP_T9_NUMBER},
               {EDP_T9_MENU_PINYIN, EDP_T9_PINYIN}};
  for (const auto& s : k_Sel) {
    g_ToMmi.clear();
    MenuRsp(EDP_T9_MAINMENU_STATE, s.sel);
    const Msg* c = Last(APPI_EDP_T9_MODECHANGE_IND);
    ASSERT_NE(c, nullptr) << int(s.sel);
    EXPECT_EQ(c->at(12), 0);
    EXPECT_EQ(c->at(16), s.mode);
  }
  // The Chinese keypad: every key but up and down, which repeat.
  EXPECT_EQ(g_Config.back(), (Bytes{2, 2, 4, 5}));
  // An unmapped key is not the editor's, without a tone.
  g_Tones.clear();
  Key(30);
  EXPECT_EQ(Last(APPI_EDP_KEY_INFO_IND)->at(15), EDP_NOT_EDITOR_KEY);
  EXPECT_TRUE(g_Tones.empty());
}

TEST_F(PredictTest, PinyinKeysPickACharacterIntoTheEcho) {
  Init({.type = EDP_T9_MODE, .max = 20});
  Digits("96");
  EXPECT_EQ(T9GetSelectPageLen(), 2u);
  EXPECT_EQ(T9GetSelectionBuffer()[0], 0x6211);
  EXPECT_EQ(T9GetSelectionBuffer()[1], 0x6C83);
  char spell[8];
  T9GetSpellText(spell, sizeof spell);
  EXPECT_STREQ(spell, "wo");
  Key(EDP_KEY_STAR);  // character selection
  // Position 4 of a two-candidate page: a beep and no echo.
  const size_t echoes = Count(APPI_EDP_EDITOR_ECHO_IND);
  g_Tones.clear();
  Digit(4);
  EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), echoes);
  EXPECT_EQ(g_Tones, (std::vector<u8>{80}));
  Digit(1);
  EXPECT_EQ(Echo(), "\xe6\x88\x91");
  EXPECT_EQ(EchoCursor(), 3);
  EXPECT_EQ(Remain(), (20 - 3) / 3);
  EXPECT_EQ(T9GetKeyBufferLength(), 0u);
}

TEST_F(PredictTest, ChineseUtf8EditorCountsWholeCharacters) {
  // 2 bytes left: nothing more fits; 9 left: three characters.
  Init({.type = EDP_T9_MODE, .max = 5, .text = "\xe6\x88\x91"});
  EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), 0);
  // A short hash still fits one byte: the field grows by one for its space.
  Key(EDP_KEY_HASH);
  EXPECT_EQ(Echo(), "\xe6\x88\x91 ");
  EXPECT_EQ(Remain(), 0);
  Digits("96");
  Key(EDP_KEY_STAR);
  Digit(1);
  EXPECT_EQ(g_Echoed.back(), "\xe6\x88\x91 ");
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  Init({.type = EDP_T9_MODE, .max = 12, .text = "\xe6\x88\x91"});
  EXPECT_EQ(static_cast<s16>(Last(APPI_EDP_INIT_EDITOR_CNF)->at16(20)), 3);
}

TEST_F(PredictTest, AddedWordGoesIntoTheWaitingEditorOnlyWhenItFits) {
  const struct {
    const char* word;
    u8 conv;
    const char* after;
    bool tooLong;
  } k_Cases[] = {
      {"hi", EDP_CONV_GSMCODE, "ab hi", false},
      {"h\xc5\xbc", EDP_CONV_GSMCODE, "ab ", true},  // not in the GSM alphabet
      {"hello", EDP_CONV_UTF8, "ab hel", true},      // 6 bytes: three letters fit
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(c.word);
    Init({.type = EDP_T9_ABC_MODE, .max = static_cast<u16>(c.conv == EDP_CONV_UTF8 ? 6 : 20), .text = "ab ",
          .conv = c.conv});
    MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_ADDWORD);
    EXPECT_EQ(Ed(0).t9InputState, EDP_T9_ADDWORD_STATE);
    Init({.type = EDP_T9_ABC_MODE, .text = c.word});
    g_ToMmi.clear();
    MenuRsp(EDP_T9_ADDWORD_STATE, 0);
    EXPECT_EQ(Last(APPI_EDP_T9_ENTERMENU_IND) != nullptr, c.tooLong);
    if (c.tooLong) {
      EXPECT_EQ(Last(APPI_EDP_T9_ENTERMENU_IND)->at(12), EDP_T9_TOO_LONG_ERR);
    }
    EXPECT_EQ(std::string(Ed(0).p_EditResult), c.after);
    EXPECT_EQ(Ed(0).t9InputState, EDP_T9_INPUT_STATE);
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  }
}

TEST_F(PredictTest, MessagingEditorHandsKeysToTheEngineAndShowsThePackedSize) {
  gp_bnx_ClientProcessMessage = Engine;
  gv_SmsEditMode = 2;
  Init({.type = EDP_T9_BRENIX, .max = 160, .text = "ignored"});
  const Msg* c = Last(APPI_EDP_INIT_EDITOR_CNF);
  EXPECT_EQ(c->str(30), "") << "the text is the engine's";
  Tick(111);
  EXPECT_EQ(Count(APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND), 1u);
  Tick(111);
  EXPECT_EQ(Count(APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND), 2u) << "restarted while the engine asks";
  // Multi-tap module: a left key is the engine's cursor move.
  MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_ENGLISH);
  g_Tones.clear();
  Key(EDP_KEY_LEFT);
  EXPECT_EQ(EngineCount(MU_ScrollLeft), 1u);
  EXPECT_EQ(g_Tones, (std::vector<u8>{80})) << "the engine's edge refuses the key";
  const Msg* e = Last(APPI_EDP_EDITOR_ECHO_IND);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->at16(20), 0);
  EXPECT_EQ(e->str(32), "");
  // The same key again while its letter is open continues it (11).
  Digit(2);
  EXPECT_EQ(g_EngineText, u"A");  // shift at the start
  Digit(2);
  EXPECT_EQ(g_EngineText, u"B") << "the open letter replaced";
  // Suspension and end: the engine context follows.
  Request(0x3720, {0, 0});
  EXPECT_EQ(EngineCount(EBNX_StoreContext), 1u);
  Request(0x3720, {0, 1});
  EXPECT_EQ(EngineCount(EBNX_RestoreContext), 1u);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  EXPECT_EQ(EngineCount(MU_ExitMessage), 1u);
  const size_t n = Count(APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND);
  Tick(222);
  EXPECT_EQ(Count(APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND), n) << "timer stopped with the editor";
}

// A deletion that empties the text (result 3) or a whole clear of the
// messaging editor (9) tells the kit the text starts again (event 16)
// before the echo: the next letter is a capital.
// Keys through the glue and the engine's input parser into the engine's
// text: multi-tap letters (the open one replaced, closed by the time-out or
// by another key, a shift for one letter), a capital after ". ", then a
// predictive word.
TEST_F(PredictTest, MessagingEditorKeysBuildTheEnginesText) {
  gp_bnx_ClientProcessMessage = Engine;
  gv_SmsEditMode = 2;
  Init({.type = EDP_T9_BRENIX, .max = 160});
  MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_ENGLISH);
  // Digits, "#" the hash key, "-" the multi-tap time-out.
  const auto Type = [](const char* keys) {
    for (const char* k = keys; *k != 0; ++k) {
      if (*k == '-') Tick(300);
      else if (*k == '#') Key(EDP_KEY_HASH);
      else Digit(static_cast<u8>(*k - '0'));
    }
  };
  Type("44-33-555-555-666#9-666-777-555-3-1#");
  EXPECT_EQ(std::string(g_EngineText.begin(), g_EngineText.end()), "Hello world. ");
  Type("8-44-4447777#4447777#");  // "is" without a time-out between its letters
  EXPECT_EQ(std::string(g_EngineText.begin(), g_EngineText.end()), "Hello world. This is ");
  MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_QUICK_ENGLISH);
  Type("4663");
  EXPECT_EQ(std::string(g_EngineText.begin(), g_EngineText.end()), "Hello world. This is good");
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
}

TEST_F(PredictTest, TextStartingAgainIsToldToTheKitBeforeTheEcho) {
  gp_bnx_ClientProcessMessage = Engine;
  gv_SmsEditMode = 2;
  const struct {
    u8 type, mask;
    const char* text;
    u8 press;
    bool caps, sent;
  } k_Cases[] = {
      {EDP_T9_ABC_MODE, 0, "a", EDP_PRESS_SHORT, false, true},
      {EDP_T9_ABC_MODE, 3, "a", EDP_PRESS_SHORT, false, false},  // no capital at the start
      {EDP_T9_ABC_MODE, 0, "ab", EDP_PRESS_SHORT, false, false},  // text left
      {EDP_T9_ABC_MODE, 0, "a", EDP_PRESS_SHORT, true, false},   // caps lock
      {EDP_T9_MMS_NUM_MODE, 0, "1", EDP_PRESS_SHORT, false, false},  // number module
      {EDP_T9_BRENIX, 0, "", EDP_PRESS_LONG, false, true},
      {EDP_T9_BRENIX, 0, "", EDP_PRESS_LONG, true, false},
  };
  for (const auto& c : k_Cases) {
    SCOPED_TRACE(::testing::Message() << int{c.type} << " " << c.text << " caps " << c.caps);
    Init({.type = c.type, .mask = c.mask, .max = 160, .text = c.text});
    if (c.type == EDP_T9_BRENIX) MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_ENGLISH);
    auto* f = static_cast<T9FieldInfo*>(Ed(0).t9FieldInfo);
    ASSERT_NE(f, nullptr);
    f->dwStateBits = (f->dwStateBits & ~3u) | (c.caps ? 2u : 0u);
    const size_t echoes = Count(APPI_EDP_EDITOR_ECHO_IND);
    RecordKitEvents();
    Key(EDP_KEY_CLEAR, 0, c.press);
    EXPECT_EQ(Count(APPI_EDP_EDITOR_ECHO_IND), echoes + 1);
    EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at16(28), c.type == EDP_T9_BRENIX ? 9 : 3);
    EXPECT_EQ(KitEventCount(T9_EVT_UDB), c.sent ? 1u : 0u);
    EXPECT_EQ((f->dwStateBits & 1) != 0, c.sent) << "shift for the first letter";
    hostt9::Install();
    Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
    EXPECT_EQ(T9GetFieldInfo(), nullptr) << "no current records after the end";
    EXPECT_EQ(GetT9InputState(), nullptr);
  }
}

// In a stroke editor 中 is offered with 文: the echo holds the completion
// after the cursor until clear rejects it.
TEST_F(PredictTest, PhraseCompletionShowsInTheEchoUntilClearRejectsIt) {
  Init({.type = EDP_T9_MODE, .max = 20});
  MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_SIMP_STROKE);
  Digits("2512");
  Digit(7);
  EXPECT_EQ(Echo(), "\xe4\xb8\xad\xe6\x96\x87");
  EXPECT_EQ(EchoCursor(), 3);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(16), 3) << "completion length";
  Key(EDP_KEY_CLEAR);
  EXPECT_EQ(Echo(), "\xe4\xb8\xad");
  EXPECT_EQ(EchoCursor(), 3);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(16), 0);
  EXPECT_EQ(Remain(), (20 - 3) / 3);
}

// The echo's state record (shift, Chinese tone) and cursor type; star in a
// letter module is a state change.
TEST_F(PredictTest, EchoCarriesShiftToneAndCursorType) {
  Init({.type = EDP_T9_ABC_MODE, .max = 20});
  auto* f = static_cast<T9FieldInfo*>(Ed(0).t9FieldInfo);
  ASSERT_NE(f, nullptr);
  const struct {
    u32 bits;
    u8 shift;
  } k_Shift[] = {{0, 0}, {1, 1}, {2, 2}, {3, 1}};
  for (const auto& k : k_Shift) {
    f->dwStateBits = (f->dwStateBits & ~3u) | k.bits;
    t_edp_State st{};
    edp4_GetT9State(&Ed(0), &st);
    EXPECT_EQ(st.v_Shift, k.shift) << k.bits;
    EXPECT_EQ(st.v_Mode, EDP_T9_ABC);
  }
  // An open multi-tap letter: cursor type 2 until its time-out ends it.
  Digit(2);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(14), 2);
  Tick(111);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(14), 1);
  Key(EDP_KEY_STAR);
  ASSERT_NE(Last(APPI_EDP_T9_MODECHANGE_IND), nullptr);
  EXPECT_EQ(Last(APPI_EDP_T9_MODECHANGE_IND)->at(12), 1) << "state change";
  // A word being composed (module 6): cursor type 3.
  MenuRsp(EDP_T9_MAINMENU_STATE, EDP_T9_MENU_QUICK_ENGLISH);
  Digits("4663");
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(14), 3);
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  // Pinyin "wo": valid tones 3 and 4, key 0 sets 3.
  Init({.type = EDP_T9_MODE, .max = 20});
  Digits("960");
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(26), 3);
  EXPECT_EQ(Last(APPI_EDP_EDITOR_ECHO_IND)->at(24), EDP_T9_PINYIN);
}

TEST_F(PredictTest, StateRecordOfOtherTypesIsZero) {
  Init({.type = EDP_NUMERIC_EDIT});
  t_edp_State s;
  std::memset(&s, 0xAA, sizeof s);
  edp4_GetT9State(&Ed(0), &s);
  EXPECT_EQ(Bytes(reinterpret_cast<u8*>(&s), reinterpret_cast<u8*>(&s) + 8), Bytes(8, 0));
  EXPECT_EQ(edp4_GetCursorType(&Ed(0)), EDP_CURSORSTYLE_BAR);
}

}  // namespace
}  // namespace edptest
