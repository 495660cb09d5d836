// Script trace, the framework's trace entries and the assertion screen.
#include <cstdarg>
#include <cstring>

#include "din5reg.h"
#include "dsc0mmi.h"
#include "dscr.h"
#include "hkbd.h"
#include "lk4int.h"
#include "rtke.h"
#include "trace.h"

namespace {
enum : u16 { DUMP_SIZE = 1000, SCREEN = 128 };
enum : u16 { WATCHDOG_KICK = 0x3FFF };
// The hold outside the MMI's task gives the watchdog up after 30 s (ticks
// of two frames).
enum : u32 { HOLD_KICK_TICKS = 3250 };
constexpr t_TimerID k_HoldTimer = rtk_TimerIdentity(0, PROCESS_MMI, 0x37F6);
char BuffDump[DUMP_SIZE];
}  // namespace

u16 lk2_MccTrace(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  pp_Me->p_mcc = pl_Mcc + 1;
  if (!IsTraceEnable()) return 0;
  const u8 vl_Level = static_cast<u8>(pl_Mcc->v_attrib5 & 0xFF);
  const char* pl_Format = reinterpret_cast<const char*>(pl_Mcc->p_link);
  if (pl_Format != nullptr) {
    // The format is a script's constant.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    tra1_3trace(vl_Level, pl_Format, pl_Mcc->v_attrib1, pl_Mcc->v_attrib2, pl_Mcc->v_attrib3, pl_Mcc->v_attrib4);
#pragma GCC diagnostic pop
  }
  tra1_3trace(vl_Level, " CALL[%d] MENU[%d] ", pp_Me->v_CallStackIndex, pp_Me->s_MenuStack.v_Index);
  return 0;
}

void lk_trace(u8 v_ProcessLevel, const char* l_String) {
  if (IsTraceEnable() && l_String != nullptr) tra1_3trace(v_ProcessLevel, "%s", l_String);
}

void lk7_0trace_erase() {}
void lk7_1trace_write(u8, const char*, ...) {}
void lk7_2trace_read() {}
void lk7_3Reload_Watchdog() {}

char* lk7_4trace_dump(void*, int) {
  std::memset(BuffDump, 0, sizeof BuffDump);
  return BuffDump;
}

void lk_assert_display(const char* aString) {
  dsc0_FillBox(0, 0, SCREEN, SCREEN, 0xFFFF, 0, 0);
  const u16 f_color = LcdPattern != 0 ? 0x0000 : 0xFFFF;
  t_kdx_Area sl_Area{0, 0, SCREEN, SCREEN};
  t_dsc0_TextStyle sl_Style{};
  sl_Style.size = 0, sl_Style.style = 0, sl_Style.mode = 0, sl_Style.alignment = 0, sl_Style.wrap = 2;
  sl_Style.weight = 0;
  const char* pl_Text = aString != nullptr ? aString : "";
  kdxDisplayString(&sl_Area, &sl_Style, pl_Text, 0, static_cast<u16>(std::strlen(pl_Text)), f_color, 0);
  lk4_9LcdInvalidate(0, 0, SCREEN, SCREEN, 0, 0);

  const u8 vl_Task = RtkCurrentTask();
  const bool vl_Mmi = vl_Task == Rtk06_3DetermineTaskNumber(PROCESS_MMI);
  if (!vl_Mmi) RtkStartTimer(k_HoldTimer, vl_Task, HOLD_KICK_TICKS, RTK_TIMER_ONE_SHOT, 0);
  bool vl_Kick = true;
  for (;;) {
    st_RtkObject sl_Obj{};
    if (RtkReceive(vl_Task, &sl_Obj) != RTK_OK) return;  // no task to hold
    bool vl_Key = false;
    if (sl_Obj.v_TypeOfObj == RTK_OBJ_MESSAGE) {
      st_MsgHeader* pl_Msg = sl_Obj.u_ReceivedObj.p_MessageAddress;
      // The editor process shares the MMI's task: held there, a key comes
      // as the keyboard's press for the editor, which is never turned
      // into the key message.
      vl_Key = pl_Msg->v_OperationType == APPI_EDP_KEY_INFO_IND || pl_Msg->v_OperationType == MOBI_HKBD_KEY_PRESSED_IND;
      RtkReleaseMemory(pl_Msg);
    } else if (sl_Obj.v_TypeOfObj == RTK_OBJ_TIMER && sl_Obj.u_ReceivedObj.v_TimerID == k_HoldTimer) {
      vl_Kick = false;
    }
    if (vl_Kick) din5_Wr16(DIN_REG_WATCHDOG, WATCHDOG_KICK);
    if (vl_Key) break;
  }
  if (!vl_Mmi) RtkStopTimer(k_HoldTimer);
}
