// The test menus and the key waits driven by any sequence of events, and a
// text object of any UTF-8 text. Input: records of an operation byte
// (modulo 8) and two argument bytes: start a test menu, a key of any code,
// digit and press type, an indication or reply from any of a few senders, a
// timer, the call and keypad-lock situation, a key wait with any filter, a
// text object of the next bytes with key scrolls. After each step the
// highlighted position lies inside the menu; at the end every stored
// context, message and pool block is free again.
#include <cstring>
#include <string>

#include "fixture.h"
#include "fuzzgd.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk9dsptext.h"
#include "lk9int.h"
#include "../test/navscripts.h"
#include "rtkmsgtest.h"
#include "lookfuzz.h"

// ---- the framework's neighbours: the editor process and the display are
// not there; what they would receive is dropped at once
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

namespace {

using lookfuzz::Deliver;
using lookfuzz::FreeClusters;
using lookfuzz::KeyMsg;
using lookfuzz::StartScript;

const t_mcc* const ka_Menus[] = {k_Sub6, k_OneShown, k_Set2, k_Set5, k_Main, k_Dyn, k_Sub12};
constexpr u8 ka_Waits[] = {MCC_GETKEY,       MCC_GETKEY_TIMER, MCC_TGETKEY,         MCC_GETKEY_INCALL,
                           MCC_GETKEY_ACCEPT_REJECT, MCC_GETKEY_IN_BNX, MCC_GETKEY_IN_MMS, MCC_GETKEY_MSGBOX_IN_MMS};
constexpr u16 ka_Ops[] = {lkop::APPI_CALL_USER_ALERT_IND,   lkop::APPI_CALL_ASYNC_DISCONNECT_IND,
                          lknav::APPI_NET_REGISTRATION_CNF, lknav::APPI_NET_REGISTRATION_IND,
                          lkop::APPI_NET_NO_REGISTRATION_IND, lkop::APPI_PAP_BAT_FIELD_STATUS_IND,
                          APPI_EDP_KEY_RELEASED_IND,        lknav::APPI_CALL_DISCONNECT_CNF,
                          lknav::MAPI_IRMC_INBOX_OBJECT_IND, 0x3623, 0x2D19, 0x5001, 0x5063, 0x50E3, 0x2703};
constexpr u8 ka_From[] = {0, 45, 77, 51};


void CheckPosition() {
  if (CurrentMenu >= LK_MENU_LEVELS) return;
  const u8 s = lk_MenuSet(), l = CurrentMenu;
  FUZZ_CHECK(ScrollDspIndex[s][l] < LK_MENU_PAGE, "highlight line off the page");
  if (MaxItemMenu == 0) return;
  if (l == 0) {
    FUZZ_CHECK(MenuId[s][0] < MaxItemMenu, "main item outside the grid");
  } else {
    FUZZ_CHECK(MenuId[s][l] + ScrollDspIndex[s][l] < MaxItemMenu + LK_MENU_PAGE, "page outside the list");
    if (MaxItemMenu <= LK_MENU_PAGE) FUZZ_CHECK(ScrollDspIndex[s][l] < MaxItemMenu, "line past the list");
  }
}

void TextObject(fuzzkit::Input& in, u8 vp_Style, u8 vp_Len) {
  std::vector<u8> b = in.Bytes(vp_Len);
  std::string t(b.begin(), b.end());
  t = t.c_str();  // up to the first zero
  t_DspText o{};
  const u8 style = vp_Style % 40 == 39 ? u8{LK_DSPTEXT_NO_STYLE} : static_cast<u8>(vp_Style % 40);
  // Any text in a box on the screen, as the screens give them.
  const u16 x = vp_Len % 64, y = vp_Len % 100;
  const u16 w = static_cast<u16>(8 + vp_Style % (120 - x)), h = static_cast<u16>(8 + vp_Len % (120 - y));
  lk_TextDisplay(x, y, w, h, 0, &o, style, t.c_str(), vp_Style & 1);
  for (u8 k = 0; k < (vp_Len & 15); ++k) {
    lk_MoveText(&o, static_cast<u8>(4 + (k & 1)));
    const kdxTextScrollInfo_t& si = o.Text.scrollinfo;
    FUZZ_CHECK(o.Text.textinfo.nb_lines == 0 || si.dsp_line < o.Text.textinfo.nb_lines, "shown line past the text");
    o.stObj[0] = o.stObj[1] = 1;
    DspText_Display(&o);
  }
  lk_DspText_TextDestroy(&o);
  std::memset(fScreenID, 0, sizeof fScreenID);
}

void WriteSeeds() {
  fuzzkit::WriteSeed("sub6-down-ok", {0, 0, 0, 1, 5, 0, 1, 5, 0, 1, 13, 0});
  fuzzkit::WriteSeed("main-grid-moves", {0, 4, 0, 1, 5, 0, 1, 6, 0, 1, 7, 0, 1, 4, 0, 1, 3, 3, 1, 9, 0});
  fuzzkit::WriteSeed("dyn-refresh-indication", {0, 5, 0, 4, 6, 0, 2, 14, 0, 1, 5, 0, 1, 13, 0});
  fuzzkit::WriteSeed("waits", {6, 1, 1, 2, 0, 0, 3, 75, 0, 6, 4, 0xFF, 1, 16, 0, 1, 3, 0x15, 6, 6, 0xF0, 1, 7, 0});
  fuzzkit::WriteSeed("text-object", {7, 3, 20, 'o', 'n', 'e', '\n', 't', 'w', 'o', '\n', 't', 'h', 'r', 'e', 'e',
                                     '\n', 0xE4, 0xB8, 0xAD, '\n', 'x'});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  din3_GdClearReports();
  // The edit buffers of the last input lived in the pools just reset.
  lookfuzz::ResetFramework();
  lookfuzz::ResetContexts();
  std::memset(MenuId, 0, sizeof MenuId), std::memset(ScrollDspIndex, 0, sizeof ScrollDspIndex);
  std::memset(MenuStartId, 0, sizeof MenuStartId);
  CurrentMenu = PreviousMenu = 255;
  gv_CheckKeypadLock = 0;
  gv_ActiveMenu_WaitingEvent_StatusFlag = gv_ActiveMenu_WaitingEvent_ArrivalFlag = 0;
  lk2_InitTimer();
  const u32 vl_Free = FreeClusters();
  lk3_0InitEditBuffer();
  lk6_RegisterRestoreScrMem();
  t_LookListItem items[6] = {{1, "one"}, {0, "two"}, {1, "three"}, {0, "four"}, {0, "five"}, {1, "six"}};
  t_LookList list{0, 0, items};
  for (int r = 0; r < 64 && !in.Empty(); ++r) {
    const u8 op = in.Byte() % 8, a = in.Byte(), b = in.Byte();
    switch (op) {
      case 0:
        list.v_NumberOfItems = static_cast<u16>(b % 7), list.v_SelectedItem = static_cast<u16>(b >> 4);
        lk3_9WritePointer(&list);
        StartScript(ka_Menus[a % (sizeof ka_Menus / sizeof *ka_Menus)]);
        break;
      case 1: Deliver(KeyMsg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, static_cast<u8>(a % 24), b >> 7, b & 0x0F)); break;
      case 2:
        Deliver(KeyMsg(ka_Ops[a % (sizeof ka_Ops / sizeof *ka_Ops)], ka_From[b % 4]));
        break;
      case 3: {
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        o.u_ReceivedObj.v_TimerID = lk_TimerId(static_cast<u8>(a % MAX_TIMER));
        lk2_30SaveMessage(&s_mes, &o);
        lk1_2menu_edit_fsm();
        break;
      }
      case 4:
        gs_look.v_flag = (a & 1 ? u32{FL_INCALL} : 0u) | (a & 2 ? u32{LK_FLAG_STK_SESSION} : 0u);
        gv_CheckKeypadLock = (a >> 2) & 1;
        gv_ActiveMenu_WaitingEvent_StatusFlag = (a >> 3) & 1;
        gv_ActiveMenu_WaitingEvent_ArrivalFlag = (a >> 4) & 1;
        lk_SetMenuType(static_cast<u8>(b % 6 == 3 ? 0 : b % 6));
        break;
      case 5:
        lk3_7WriteVariable(b * 10u);
        break;
      case 6: {
        static t_mcc s_Wait[3];
        s_Wait[0] = {ka_Waits[a % 8], 0, 0, static_cast<u16>(b * 0x0101), static_cast<u16>(b % 3), nullptr, b};
        s_Wait[1] = I(MCC_TASK, 0, 1);
        s_Wait[2] = I(MCC_EXIT);
        StartScript(s_Wait);
        break;
      }
      default: TextObject(in, a, b); break;
    }
    CheckPosition();
  }
  lk2_ResetScript();
  lk6_2ClearContext(CT_INCALL);
  lk6_2ClearContext(CT_NOCALL);
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk5_3DeleteAllStoredMsg();
  lk3_RestoreBackupEditBuffer();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  fuzzkit_CheckNoBlockingReport();
  FUZZ_CHECK(FreeClusters() == vl_Free, "pool blocks kept");
  return 0;
}
