// The context stacks driven by any sequence of operations: store, restore,
// clear and init of every type and level, widget registrations (title,
// time-out, editor, a widget with an event parser, a text object with a pool
// block and a timer), menus waited in (static
// and dynamic, of any size and level), screen-snapshot switches, edit-buffer texts and widget events. Input: records of an
// operation byte (modulo 8) and two argument bytes. After each step the
// counts stay 0 to 8; at the end, with both stacks and the running context
// cleared, every snapshot slot, pool block and widget timer is free again.
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "rtkmsgtest.h"
#include "lookfuzz.h"

// ---- the framework's neighbours, recorded nowhere
void lk2_12start_menu_edit_fsm(const t_mcc* pp_Mcc, const char*) {
  gs_look.s_me.p_mcc = pp_Mcc;
  gs_look.s_me.v_State = 1;
}
void lk_DisplayIndicator(u8, u8) {}
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
void DrawTitle(const char*, u8, u8) {}
void lk2_set_keyboard(u8 vp_Config) { gv_KbdConfig = vp_Config; }
void DspText_Display(t_DspText*) {}
u16 lk9_image_display(void*) { return 0; }
// A restored menu's redraw and a dynamic menu's rebuild run nothing here.
u32 lk1_run_mcc(u32, t_me*) { return 1; }
u8 lk1_2menu_edit_fsm() { return 1; }
// What the editor process would receive is dropped at once.
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity, t_OperationType, t_MsgHeader* pp_Msg) {
  RtkReleaseMemory(pp_Msg);
  return RTK_OK;
}

namespace {

using lookfuzz::FreeClusters;

constexpr t_mcc M(u8 op) { return {op, 0, 0, 0, 0, nullptr, 0}; }
// A static and a dynamic menu block the stored menus wait in.
const t_mcc ka_Menus[] = {M(MCC_MENU),    M(MCC_NAVIGA),           M(MCC_NAVIGEA), M(MCC_DYNMENU),
                          M(MCC_DYNMENU_INDICATOR), M(MCC_NAVIGSD), M(MCC_NAVIGSD), M(MCC_EXIT), MCC_AREA_END};

// The menu globals of a menu wait, from an argument byte.
void MenuWait(u8 vp_Arg) {
  const bool vl_Dyn = (vp_Arg & 0x80) != 0;
  gs_look.s_me.v_State = vl_Dyn ? MCC_NAVIGSD_S : MCC_NAVIG_S;
  gs_look.s_me.p_mcc = vl_Dyn ? &ka_Menus[5 + (vp_Arg & 1)] : &ka_Menus[1 + (vp_Arg & 1)];
  MaxItemMenu = static_cast<u8>((vp_Arg >> 2 & 0x1F) * 3);  // up to 93, past the 80 strings
  CurrentMenu = static_cast<u8>(vp_Arg % 12);
  gv_ActiveMenu_WaitingEvent_StatusFlag = vl_Dyn && (vp_Arg & 2) != 0;
  gv_InactiveMenu_WaitingEvent_ArrivalFlag = (vp_Arg & 0x40) != 0;
}

u16 Parse(void* p, u16 code, void*) {
  FUZZ_CHECK(code >= EVT_TIMER_0 && code <= EVT_INTERNAL, "event code out of range");
  return static_cast<u8*>(p)[0] & 1;
}

void WriteSeeds() {
  // store, register, store, restore level 1, event, clear all
  fuzzkit::WriteSeed("store-restore", {5, 0, 0, 0, 1, 1, 5, 3, 0, 0, 1, 1, 1, 1, 1, 6, 0, 1, 3, 1, 0});
  fuzzkit::WriteSeed("nine-stores", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0,
                                     0, 1, 2, 0, 3});
  fuzzkit::WriteSeed("stk-and-snapshots", {7, 1, 5, 5, 0, 0, 0, 2, 2, 0, 2, 0x22, 5, 4, 3, 0, 0, 0x45, 4, 0, 0, 6,
                                           2, 1, 2, 1, 1, 1, 0, 0});
  fuzzkit::WriteSeed("editor-stored-in-call-cleared", {5, 0xFC, 0, 0, 0});
  // a text object stored, dropped with its level; another cleared with the stack
  fuzzkit::WriteSeed("texts", {5, 4, 2, 0, 0, 0, 4, 0, 0, 5, 4, 6, 0, 0, 1, 3, 1, 0});
  // menu waits: static of 21 items, dynamic waiting for an event, restored
  fuzzkit::WriteSeed("menus", {0, 0x1D, 0x41, 0, 0x9B, 0x41, 1, 1, 0, 1, 1, 0, 2, 1, 1});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  gs_look.s_me = {};
  gs_look.v_flag = 0;
  s_mes = {};
  s_mes.v_IsTimer = true;
  gs_Editor = {};
  gv_IndexContextInCall = gv_IndexContextNoCall = 0;
  for (t_me& m : ga_ContextInCall) m = {};
  for (t_me& m : ga_ContextNoCall) m = {};
  for (auto& s : ga_RestoreScrMem) s.v_FlagUse = 0;
  Vstate_of_SavedContext = 0;
  lk2_InitTimer();
  const u32 vl_Free = FreeClusters();
  lk3_0InitEditBuffer();
  lk6_RegisterRestoreScrMem();
  for (int r = 0; r < 64 && !in.Empty(); ++r) {
    const u8 op = in.Byte() % 8, a = in.Byte(), b = in.Byte();
    switch (op) {
      case 0:
        gs_look.v_flag = (b & 1 ? u32{FL_INCALL} : 0u) | (b & 2 ? u32{LK_FLAG_STK_SESSION} : 0u) |
                         (b & 4 ? 0x10u : 0u) | (b & 8 ? u32{LK_FLAG_DATA_CALL} : 0u);
        s_mes.v_IsTimer = (b & 0x10) != 0;
        s_mes.v_OperationType = b & 0x20 ? 0x2DF3 : 0x2DDB;
        gs_look.s_me.v_State = static_cast<u16>(b >> 6 == 0 ? 8 : b >> 6 == 1 ? 14 : b >> 6 == 2 ? 40 : 208);
        if (b >> 6 == 1) MenuWait(a);
        lk6_0StoreContext(a % 5, b & 1);
        break;
      case 1: lk6_1RestoreContext(a % 5, b % 11); break;
      case 2: lk6_ClearOneContext(a % 5, b % 11); break;
      case 3: lk6_2ClearContext(a % 4); break;
      case 4: lk6_InitOneContext(a % 5); break;
      case 5:
        switch (a % 5) {
          case 0: lk6_look_title_register("title", b); break;
          case 1: lk6_look_timeout_register(static_cast<u8>(b % MAX_TIMER), b * 37u); break;
          case 2: lk6_look_editor_register(); break;
          case 3: {
            u8 rec[LK_RESTORE_DATA_SIZE] = {b};
            lk6_RegisterRestoreProcedure(RESTORE_IMAGE + (b & 1), rec, nullptr, nullptr, Parse, nullptr);
            break;
          }
          default:
            if (b & 1) {
              lk6_RegisterRestoreProc(RESTORE_SKIN, &b, nullptr, nullptr, nullptr);
            } else if (t_DspText* t = lk6_look_dsptext_register()) {
              // A text object owning a pool block, on a widget timer.
              t->SrcData = static_cast<char*>(RtkGetMemory(static_cast<u16>(8 + b)));
              t->TxtTimerID = lk2_GetTimer();
              t->DspTextExtInfo.TotalPos = {static_cast<u16>(b & 0x7F), 20, 40, 30};
            }
            break;
        }
        break;
      case 6: {
        t_mes m{};
        m.v_IsTimer = (a & 1) != 0;
        m.v_TimerID = lk_TimerId(static_cast<u8>(TIMER_00 - 1 + b % 9));
        m.v_OperationType = a & 2 ? APPI_EDP_KEY_INFO_IND : a & 4 ? APPI_MMI_INTERNAL_IND : 0x3719;
        lk6_context_event_parser(&m);
        break;
      }
      default:
        if (a & 1) {
          char t[4] = {'t', static_cast<char>('a' + b % 26), 0, 0};
          lk3_2WriteEditBuffer(t);
        } else if (a & 2) {
          lk6_InitRestoreScrMem();
        } else {
          lk6_RegisterRestoreScrMem();
        }
        break;
    }
    FUZZ_CHECK(gv_IndexContextInCall <= LK_NB_CONTEXT && gv_IndexContextNoCall <= LK_NB_CONTEXT, "count out of range");
  }
  lk6_2ClearContext(CT_INCALL);
  lk6_2ClearContext(CT_NOCALL);
  lk6_ClearOneContext(CT_CURRENT, 0);
  gv_ActiveMenu_WaitingEvent_StatusFlag = 0;
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  FUZZ_CHECK(gv_IndexContextInCall == 0 && gv_IndexContextNoCall == 0, "stack left");
  for (const auto& s : ga_RestoreScrMem) FUZZ_CHECK(s.v_FlagUse == 0, "snapshot slot kept");
  FUZZ_CHECK(FreeClusters() == vl_Free, "pool blocks kept");
  for (u32 t : lk2_TimerList) FUZZ_CHECK(t == 0, "widget timer kept");
  return 0;
}
