// Keyboard configurations for the editor process, the key filter of the
// waits, the widgets' timer slots, the soft-key lines and internal events.
#include <cstdio>
#include <cstring>

#include "lk9int.h"
#include "rtke.h"
#include "trace.h"

// Tells the editor process which keys belong to which class, decides whether a key may end a wait,
// and hands out the widgets' timers. A configuration is chosen through lk2_set_keyboard, which
// remembers it in gv_KbdConfig and sends one message per key class. Widget timers follow a fixed
// order: get a code, start and stop with it, then end it to free the slot. The soft-key lines are
// built in static buffers, and internal events are messages the MMI process sends to itself.
u8 gv_KbdConfig;
// Slot k holds k + 1 while it is taken and 0 while it is free.
u32 lk2_TimerList[LK_NB_WIDGET_TIMER];

namespace {

// One key class of a configuration: the class and its key codes.
struct t_KbdClass {
  u8 v_Class;
  u8 v_Count;
  u8 a_Keys[8];
};
struct t_KbdConfig {
  u8 v_Count;
  t_KbdClass a_Class[3];
};

// Indexed by configuration number. Rows 0, 6 and 8 have no classes, so choosing one of them sends
// nothing to the editor process.
constexpr t_KbdConfig ka_Kbd[] = {
    /* 0 */ {},
    /* 1 */ {2, {{0, 9, {14, 15, 6, 7, 4, 5, 3, 11}}, {0, 2, {16, 19}}}},
    /* 2 */ {3, {{0, 7, {14, 15, 6, 7, 3, 11, 12}}, {2, 2, {4, 5}}, {3, 1, {2}}}},
    /* 3 */ {3, {{0, 5, {14, 15, 3, 11, 12}}, {2, 4, {4, 5, 6, 7}}, {3, 1, {2}}}},
    /* 4 */ {2, {{1, 3, {3, 11, 12}}, {0, 2, {16, 19}}}},
    /* 5 */ {2, {{1, 3, {3, 11, 12}}, {3, 2, {16, 19}}}},
    /* 6 */ {},
    /* 7 */ {1, {{2, 2, {4, 5}}}},
    /* 8 */ {},
    /* 9 */ {3, {{0, 8, {14, 15, 6, 7, 3, 11, 12, 8}}, {2, 4, {4, 5, 16, 19}}, {3, 1, {2}}}},
    /* 10 */ {3, {{0, 7, {14, 15, 4, 5, 3, 11, 12}}, {2, 2, {6, 7}}, {3, 1, {2}}}},
    /* 11 */ {2, {{0, 5, {14, 15, 3, 11, 12}}, {3, 5, {4, 5, 6, 7, 2}}}},
};
// The normal configuration's first class holds nine keys.
constexpr u8 ka_NormalFirst[9] = {14, 15, 6, 7, 4, 5, 3, 11, 12};

void SendClass(u8 vp_Class, const u8* pp_Keys, u8 vp_Count) {
  // The body is the class, the count and then the keys, so three keys take the header plus 5
  // bytes.
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + 2 + vp_Count);
  auto* pl_Msg = rtk_NewMsg<t_MsgHeader>(vl_Length);
  if (pl_Msg == nullptr) return;
  u8* pl_Body = reinterpret_cast<u8*>(pl_Msg + 1);
  pl_Body[0] = vp_Class;
  pl_Body[1] = vp_Count;
  std::memcpy(pl_Body + 2, pp_Keys, vp_Count);
  // A message that could not be sent still belongs to the sender and has to be released here.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_EDP),
                              APPI_EDP_CHANGE_KBD_CONFIG_REQ, pl_Msg) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

void SendConfig(u8 vp_Config) {
  const t_KbdConfig& rl_Config = ka_Kbd[vp_Config];
  for (u8 i = 0; i < rl_Config.v_Count; ++i) {
    const t_KbdClass& c = rl_Config.a_Class[i];
    // The row says nine keys but a_Keys has room for eight, so copying from the row would read
    // past its end. The separate nine-key array is sent instead.
    if (vp_Config == KBD_NORMAL && i == 0)
      SendClass(c.v_Class, ka_NormalFirst, sizeof ka_NormalFirst);
    else
      SendClass(c.v_Class, c.a_Keys, c.v_Count);
  }
}

}  // namespace

// Switches the keyboard and records the result in both gv_KbdConfig and the script's record.
// Asking for the configuration already in force sends nothing.
void lk2_set_keyboard(u8 vp_Config) {
  if (vp_Config == gv_KbdConfig) return;
  // During a call the normal configuration may not replace the in-call one; the next test protects
  // the view configuration in the same way while the MMS client is active. Both leave the recorded
  // configuration unchanged.
  if (vp_Config == KBD_NORMAL && gv_KbdConfig == KBD_GETKEY_INCALL && (gs_look.v_flag & FL_INCALL) != 0) return;
  if (vp_Config == KBD_NORMAL && gv_KbdConfig == KBD_BNX_VIEW && lk_MmsClientActive()) return;
  if (vp_Config == KBD_INPUT) {
    gv_KbdConfig = KBD_INPUT;
    // Input has no use for the table: what is sent depends on the running editor. For these two
    // editors the digit class goes out and the configuration is recorded as the in-call one, which
    // the test above then protects.
    if (gs_Editor.v_Started && (gs_Editor.v_Editor == 13 || gs_Editor.v_Editor == ED_SS_INCALL)) {
      static constexpr u8 ka_Digits[] = {3, 11, 12};
      SendClass(1, ka_Digits, 3);
      gv_KbdConfig = KBD_GETKEY_INCALL;
    }
    // Editors for which keys 4 and 5 are not sent as class 2.
    static constexpr u8 ka_NoUpDown[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 18, 19, 24, 45, 46, 63};
    bool vl_Skip = false;
    for (u8 e : ka_NoUpDown) vl_Skip = vl_Skip || e == gs_Editor.v_Editor;
    if (!vl_Skip) {
      static constexpr u8 ka_UpDown[] = {4, 5};
      SendClass(2, ka_UpDown, 2);
    }
  } else {
    // A number below KBD_BNX_VIEW that is not named here becomes the normal configuration, as does
    // one above KBD_CALENDAR. This also keeps the index into ka_Kbd within the known
    // configurations.
    if (vp_Config != KBD_NORMAL_MENU && vp_Config != KBD_MAIN_MENU && vp_Config != KBD_GETKEY_INCALL &&
        vp_Config != KBD_GETKEY_ACCEPT_REJECT && vp_Config != KBD_PB_SEARCH && vp_Config < KBD_BNX_VIEW)
      vp_Config = KBD_NORMAL;
    if (vp_Config > KBD_CALENDAR) vp_Config = KBD_NORMAL;
    gv_KbdConfig = vp_Config;
    SendConfig(vp_Config);
  }
  gs_look.s_me.v_KbdConfig = gv_KbdConfig;
}

// Maps the key to one bit and tests that bit against the filter, or against the long-key word when
// the type of press is 1. Keys 8 and 13 share a bit, as do 14 and 18, so a filter can't tell them
// apart.
bool lk2_33key_in_filter(u8 vp_Key, u8 vp_Digit, u16 vp_Filter, u32 vp_LongKeyFlag, u8 vp_TypeOfPress) {
  u16 vl_Bit = 0;
  switch (vp_Key) {
    case 1: vl_Bit = 0x0008; break;
    case 2: vl_Bit = 0x0004; break;
    case 4: vl_Bit = 0x0010; break;
    case 5: vl_Bit = 0x0020; break;
    case 6: vl_Bit = 0x0040; break;
    case 7: vl_Bit = 0x0080; break;
    case 8: case 13: vl_Bit = 0x0001; break;
    case 9: vl_Bit = 0x0002; break;
    case 14: case 18: vl_Bit = 0x0100; break;
    case 15: vl_Bit = 0x0200; break;
    case 16: vl_Bit = 0x0400; break;
    case 17: vl_Bit = 0x8000; break;
    case 19: vl_Bit = 0x0800; break;
    case 3:
      if (vp_Digit == 11)
        vl_Bit = 0x1000;
      else if (vp_Digit == 12)
        vl_Bit = 0x2000;
      else
        vl_Bit = 0x4000;
      break;
    default: return false;  // 10 to 12, 20 and above
  }
  if (vp_TypeOfPress != 1) {
    // With filter 0x4000, digit value 11 maps to 0x1000 and fails this test, but the next line
    // lets it through. With filter 0x2000 it is refused.
    if ((vp_Filter & vl_Bit) != 0) return true;
    // A star or hash without its own bit passes as a digit.
    return vp_Key == 3 && vl_Bit != 0x4000 && (vp_Filter & 0x4000) != 0;
  }
  // On a long press the filter itself counts for keys 1 and 9 alone; other keys need their bit in
  // the long-key word. A caller passing 0 there, as the reply waits do, can therefore be ended by
  // a long press of these two keys and no other.
  if (vp_Key == 1 || vp_Key == 9) return ((vp_Filter | vp_LongKeyFlag) & vl_Bit) != 0;
  if (vp_Key == 3 && vp_Digit == 11) return false;
  return (vp_LongKeyFlag & vl_Bit) != 0;
}

// Gives 3 for a key, 2 for another indication or an error, and 1 for the rest, timers included.
// The timer test comes first because a timer must not be judged by its operation type.
u8 lk2_31is_key(const t_mes* pp_Mes) {
  if (!pp_Mes->v_IsTimer && pp_Mes->v_OperationType == APPI_EDP_KEY_INFO_IND) return 3;
  if (!pp_Mes->v_IsTimer && (pp_Mes->v_MessageType == LK_MSG_IND || pp_Mes->v_MessageType == LK_MSG_ERR)) return 2;
  return 1;
}

// ---------------------------------------------------------------- widget timers

void lk2_InitTimer() {
  for (u32& t : lk2_TimerList) t = 0;
}

// Returns the slot number plus one, which leaves 0 free to mean that no timer was available. The
// start, stop and end functions ignore 0, so a caller may pass it on unchecked.
u8 lk2_GetTimer() {
  for (u8 k = 0; k < LK_NB_WIDGET_TIMER; ++k) {
    if (lk2_TimerList[k] != 0) continue;
    lk2_TimerList[k] = static_cast<u32>(k + 1);
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "lk2_GetTimer:[%d]0x%x", k, k + 1);
    return static_cast<u8>(k + 1);
  }
  // Every slot is taken: no timer rather than a second owner of one.
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "lk2_GetTimer: no free timer");
  return 0;
}

// Frees the slot but does not stop a running timer. Call lk2_StopTimer first, or the old timer can
// still expire after the slot has gone to another widget.
void lk2_EndTimer(u8 vp_Code) {
  if (vp_Code == 0 || vp_Code > LK_NB_WIDGET_TIMER) return;
  lk2_TimerList[vp_Code - 1] = 0;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "lk2_EndTimer:lk2_TimerList[%d] = 0x%x", vp_Code - 1, 0);
}

void lk2_StartTimer(u8 vp_Code, u32 vp_Ms) {
  // A code whose slot has been ended is refused, so a late start can't run a timer nobody owns.
  if (vp_Code == 0 || vp_Code > LK_NB_WIDGET_TIMER || lk2_TimerList[vp_Code - 1] == 0) return;
  // Code 1 maps to TIMER_00. The last argument is a hundredth of the duration, so 5000 ms passes
  // 50 ms, both converted to ticks.
  RtkStartTimer(lk_TimerId(static_cast<u8>(TIMER_00 + vp_Code - 1)), LK_MMI_TASK, lk_MsTicks(vp_Ms),
                RTK_TIMER_ONE_SHOT, lk_MsTicks(vp_Ms / 100));
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "lk2_StartTimer:[%d]=0x%x v_dur:%d", vp_Code - 1, vp_Code, static_cast<int>(vp_Ms));
}

void lk2_StopTimer(u8 vp_Code) {
  if (vp_Code == 0 || vp_Code > LK_NB_WIDGET_TIMER) return;
  RtkStopTimer(lk_TimerId(static_cast<u8>(TIMER_00 + vp_Code - 1)));
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "lk2_StopTimer:lk2_TimerList[i] = 0x%x", vp_Code);
}

// ---------------------------------------------------------------- soft-key lines

namespace {
char a_Line[16];
char a_PopupLine[14];

const char* BuildLine(char* pp_Line, size_t vp_Size, int vp_Half, const char* pp_Left, const char* pp_Right) {
  // Two bytes are kept for the space between the halves and the closing zero: a buffer of 16
  // leaves 14 characters for the labels.
  const int vl_Total = static_cast<int>(vp_Size) - 2;
  const int vl_Left = static_cast<int>(std::strlen(pp_Left));
  const int vl_Right = static_cast<int>(std::strlen(pp_Right));
  int vl_LeftWidth = 0;
  // A label that fits its half gives its spare room to the other one. With 14 characters and a
  // half of 7, lengths 4 and 9 give widths 4 and 10, lengths 9 and 3 give 11 and 3, and two labels
  // of 9 are both cut to 7.
  if (vl_Left <= vp_Half)
    vl_LeftWidth = vl_Left;
  else if (vl_Right <= vp_Half)
    vl_LeftWidth = vl_Total - vl_Right;
  else
    vl_LeftWidth = vp_Half;
  const int vl_RightWidth = vl_Total - vl_LeftWidth;
  std::snprintf(pp_Line, vp_Size, "%-*.*s %*.*s", vl_LeftWidth, vl_LeftWidth, pp_Left, vl_RightWidth, vl_RightWidth,
                pp_Right);
  pp_Line[vp_Size - 1] = 0;
  return pp_Line;
}
}  // namespace

// The result lies in a static buffer that the next call overwrites, so it must be used or copied
// before then. The popup variant has its own buffer and 12 characters for the labels.
const char* lk2_43BuildSoftkeyLine(const char* pp_Left, const char* pp_Right) {
  return BuildLine(a_Line, sizeof a_Line, 7, pp_Left, pp_Right);
}

const char* lk2_43BuildSoftkeyLinePopup(const char* pp_Left, const char* pp_Right) {
  return BuildLine(a_PopupLine, sizeof a_PopupLine, 6, pp_Left, pp_Right);
}

// ---------------------------------------------------------------- internal events and accessors

void lk2_send_internal_event(u16 vp_Event) {
  auto* pl_Msg = rtk_NewMsg<t_MmiInternalInd>();
  if (pl_Msg == nullptr) return;
  pl_Msg->v_Event = vp_Event;
  if (Rtk05_5SendMsgPrioToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_MMI),
                                  APPI_MMI_INTERNAL_IND, &pl_Msg->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

const char* lk2_100TraceState(u8 vp_Opcode) { return vp_Opcode < NB_MCC_CMD ? mcc_proc[vp_Opcode].p_Name : ""; }

u8 get_current_me_state() { return static_cast<u8>(gs_look.s_me.v_State); }
