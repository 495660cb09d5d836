// Instructions that steer a screen flow: MMI state and flags, the stacks,
// the framework timers and delays, the screen reset, the user-event block
// and the saved contexts.
#include "din3gd.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "rtke.h"
#include "trace.h"

// Carries out script instructions that change the MMI's state rather than draw. A handler reads
// its operands from the instruction at p_mcc, acts on gs_look, the stacks, the timers or the
// stored contexts, and normally steps p_mcc on and returns 0 so that the script goes on. A waiting
// instruction leaves p_mcc in place, sets v_State and returns 1; its partner with the S suffix
// then judges the messages arriving in s_mes and moves on when the right one comes. A result of 2
// means that the script has been reset.
u8 gv_InitRestoreCount;
t_Softkey gs_Softkey;
// Indexed by call state: 0 without a call, 1 during a voice or data call.
bool gv_lkUseScrMem[2];
u16 ga_ActvieMenu_WaitingEvent[4][5];
u8 gv_ActiveMenu_WaitingEvent_StatusFlag;
u8 GreetingStartId;

namespace {

// A handler that returns 0 without moving p_mcc would have the same instruction run again, so this
// step belongs on each path that simply continues.
void Next(t_me* pp_Me) { pp_Me->p_mcc = pp_Me->p_mcc + 1; }

// The names are looked up by number, so their order has to follow the values of the MMI_STATE
// constants. Numbers from 6 up get the placeholder.
const char* StateName(u16 vp_State) {
  static const char* const ka_Names[] = {"MMI_STATE_NONE", "MMI_STATE_INIT", "MMI_STATE_WAIT",
                                         "MMI_STATE_OPERATIONAL", "MMI_STATE_FAILURE", "MMI_STATE_WAP"};
  return vp_State < 6 ? ka_Names[vp_State] : "MMI_STATE_?";
}

bool InCall() { return (gs_look.v_flag & (FL_INCALL | LK_FLAG_DATA_CALL)) != 0; }

// The mask is 32 bits wide with v_attrib3 as its upper half: 1 and 2 give 0x00010002. A v_attrib2
// of 1 sets the bits, any other value clears them, and bits outside the mask keep their value.
void SetBits(u32* pp_Word, const t_mcc* pp_Mcc) {
  const u32 vl_Mask = static_cast<u32>(pp_Mcc->v_attrib3) << 16 | pp_Mcc->v_attrib4;
  if (pp_Mcc->v_attrib2 == 1)
    *pp_Word |= vl_Mask;
  else
    *pp_Word &= ~vl_Mask;
}

// The timer an MCC_TIMER names and the script field it stores at a start.
u8 TimerIndex(u16 vp_Attrib) {
  // Script numbers that are used unchanged as the timer index. A number missing here ends up as
  // TIMER_NO_KEY, so a new script timer needs an entry in this list.
  static constexpr u8 ka_Self[] = {0,  1,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 17, 20, 21, 22, 25, 27,
                                   28, 29, 33, 34, 40, 41, 42, 43, 44, 45, 54, 61, 68, 70, 74};
  if (vp_Attrib == TIMER_DISPLAY) return TIMER_DISP;
  for (u8 i : ka_Self)
    if (i == vp_Attrib) return i;
  return TIMER_NO_KEY;
}

// Returns the address of the field, not the script, so that lk2_MccTimer can overwrite it. Null
// means that the timer keeps no script there.
const t_mcc** ExpiryScript(u8 vp_Index) {
  switch (vp_Index) {
    case TIMER_AOC: return &gs_look.p_AOCTimerSequence;
    case TIMER_SWITCHOFF: return &gs_look.p_SwitchOffTimerSequence;
    case TIMER_AUTO_ANSWER: return &gs_look.p_AutoAnswerTimerSequence;
    case TIMER_IDLE_SCREEN: return &gs_look.p_IdleScreenTimerSequence;
    case TIMER_SMS_LED: return &gs_look.p_SmsLedTimerSequence;
    case TIMER_MINUTE: return &gs_look.p_AOCHourTimerSequence;
    case TIMER_CALL_TEXT_SHIFT: return &gs_look.p_CallShiftTimerSequence;
    case TIMER_SMS_TEXT_SHIFT: return &gs_look.p_SmsShiftTimerSequence;
    case TIMER_CALL_DTMF_STRING: return &gs_look.p_CallDtmfStringTimerSequence;
    case TIMER_CALL_RETRY: return &gs_look.p_CallRetryTimerSequence;
    default: return nullptr;
  }
}

// Waits: the state to resume in and what may be replayed meanwhile.
u16 Wait(t_me* pp_Me, u16 vp_State, u16 vp_Restore) {
  // p_mcc is left alone, so the handler that resumes still finds the operands of the waiting
  // instruction.
  pp_Me->v_State = vp_State;
  pp_Me->v_MsgToBeRestored = vp_Restore;
  return 1;
}

// Common part of both reset instructions. Without vp_Full, the AMR no-key timer, the DTMF check
// and the long-key flag are left as they are, which is how the clock variant differs.
void ScreenReset(t_me* pp_Me, bool vp_Full) {
  pp_Me->v_State = MCC_ZERO_S;
  Vstate_of_SavedContext = 0;
  lk6_ClearOneContext(3, 0);
  lk6_InitRestoreScrMem();
  lk6_RegisterRestoreScrMem();
  pp_Me->v_DisableNoActionTimeout = FolderCloseId != 0 ? 0 : 1;
  if (vp_Full) RtkStopTimer(lk_TimerId(TIMER_NO_KEY_AMR));
  // With the 9230 microsecond tick used in lk2_MccTimer, 13002 ticks are 120 seconds and the 131
  // ticks of precision about one percent of that. The timer is not started while the MMI is still
  // in its INIT or WAIT state.
  if (gs_look.v_State != MMI_STATE_INIT && gs_look.v_State != MMI_STATE_WAIT)
    RtkStartTimer(lk_TimerId(TIMER_NO_KEY), LK_MMI_TASK, 13002, RTK_TIMER_ONE_SHOT, 131);
  lk2_set_keyboard(KBD_NORMAL);
  ++gv_InitRestoreCount;
  gs_Softkey = {};
  if (vp_Full) {
    if (InCall()) lk2_ChaeckStartDTMF();
    pp_Me->v_LongKeyFlag = 0;
  }
}

}  // namespace

// Converts milliseconds to ticks of two 4615 microsecond frames, rounding down and adding one so
// that the result is at least 1: 1000 ms give 216 frames, 108 pairs and 109 ticks.
u32 lk_MsTicks(u32 vp_Ms) { return (vp_Ms * 1000 / 4615) / 2 + 1; }

// ---------------------------------------------------------------- state and flags

u16 lk2_MccState(t_me* pp_Me) {
  const u16 vl_Old = gs_look.v_State;
  gs_look.v_State = pp_Me->p_mcc->v_attrib1;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "%s -> %s", StateName(vl_Old), StateName(gs_look.v_State));
  Next(pp_Me);
  return 0;
}

u16 lk2_MccFlag(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  SetBits(&gs_look.v_flag, pl_Mcc);
  // Applies when FL_INCALL is the sole bit being cleared; a mask that clears it together with
  // other bits leaves the contexts stored.
  if (pl_Mcc->v_attrib2 != 1 && pl_Mcc->v_attrib3 == 0 && pl_Mcc->v_attrib4 == FL_INCALL) lk6_2ClearContext(0);
  Next(pp_Me);
  return 0;
}

u16 lk2_Mcc2ndFlag(t_me* pp_Me) {
  SetBits(&gs_look.v_flag2, pp_Me->p_mcc);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccLockFlag(t_me* pp_Me) {
  SetBits(&gs_look.v_LockFlag, pp_Me->p_mcc);
  Next(pp_Me);
  return 0;
}

// ---------------------------------------------------------------- stacks

u16 lk2_MccReduceCallStack(t_me* pp_Me) {
  const u8 vl_N = pp_Me->p_mcc->v_attrib1;
  // A request for more levels than the stack holds is ignored, not cut down: with index 2 and 3
  // levels to drop, the index stays 2. This also keeps the unsigned index from wrapping.
  if (pp_Me->v_CallStackIndex >= vl_N) pp_Me->v_CallStackIndex = static_cast<u8>(pp_Me->v_CallStackIndex - vl_N);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccReduceMenuStack(t_me* pp_Me) {
  t_MenuStack& rl_Stack = pp_Me->s_MenuStack;
  const u8 vl_N = pp_Me->p_mcc->v_attrib1;
  // Unlike lk2_MccRetmenu, this may leave the stack empty, and it does not touch the script or the
  // highlighted positions.
  if (rl_Stack.v_Index != 0 && rl_Stack.v_Index >= vl_N) rl_Stack.v_Index = static_cast<u8>(rl_Stack.v_Index - vl_N);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccResetMenuStack(t_me* pp_Me) {
  pp_Me->s_MenuStack.v_Index = 0;
  lk_ResetMenuPositions(InCall(), false);
  Next(pp_Me);
  return 0;
}

// The main screen kept aside in CapImage and drawn back.
u16 lk2_MccStoreCurscreen(t_me* pp_Me) {
  CaptureImage(Position_t{0, 0, 128, 128}, CapImage);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccRestoreCurscreen(t_me* pp_Me) {
  FillCapImage(Position_t{0, 0, 128, 128}, CapImage);
  // The image is put back in either case; the operand decides whether the whole area is also
  // invalidated on the display.
  if (pp_Me->p_mcc->v_attrib1 == 1) lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccRetmenu(t_me* pp_Me) {
  const u8 vl_Levels = pp_Me->p_mcc->v_attrib1;
  const bool vl_Scenario = pp_Me->p_mcc->v_attrib2 == 1;
  t_MenuStack& rl_Stack = pp_Me->s_MenuStack;
  lk6_ClearOneContext(3, 0);
  pp_Me->v_IndicatorMainDisplay = 0;
  if (rl_Stack.v_Index == 0) return lk2_MccExit(pp_Me);
  // Fewer levels than asked for: the positions are reset and the script stops in MCC_ZERO_S with
  // the list dropped, leaving the stack index as it was.
  if (rl_Stack.v_Index < vl_Levels) {
    lk_ResetMenuPositions(InCall(), true);
    pp_Me->p_List = nullptr;
    pp_Me->v_State = MCC_ZERO_S;
    pp_Me->v_MsgToBeRestored = LK_RESTORE_ALL;
    return 1;
  }
  // v_Index counts the entries, so the top one sits at v_Index - 1. From 3 entries, dropping 1
  // leaves 2 and resumes entry 1. Dropping all 3 resumes entry 0, and the count is set back to 1
  // so that this entry remains on the stack.
  const u8 vl_From = rl_Stack.v_Index;
  rl_Stack.v_Index = static_cast<u8>(rl_Stack.v_Index - vl_Levels);
  // The new top: the level below the ones dropped.
  const u8 vl_Top = rl_Stack.v_Index == 0 ? 0 : static_cast<u8>(rl_Stack.v_Index - 1);
  if (rl_Stack.v_Index == 0) rl_Stack.v_Index = 1;
  pp_Me->p_mcc = rl_Stack.a_Mcc[vl_Top];
  pp_Me->p_List = rl_Stack.a_List[vl_Top];
  if (pp_Me->p_mcc == nullptr) return lk2_MccExit(pp_Me);
  // The stored pointer may lie inside a scenario, so it is walked back to the start marker.
  // MCC_ZERO_S also ends the walk, which keeps it from running past the script's beginning.
  if (vl_Scenario) {
    while (pp_Me->p_mcc->v_ctrl_code != MCC_SCEN_BEGIN && pp_Me->p_mcc->v_ctrl_code != MCC_ZERO_S) --pp_Me->p_mcc;
    lk_SetMenuStartId(rl_Stack.CurrentMenuIndex[vl_Top], 3);
    return 0;
  }
  // Back more than one level: the position of the level in between is forgotten.
  lk_SetCurrentMenuIndex(rl_Stack.CurrentMenuIndex[vl_Top],
                         vl_From > vl_Top + 1 ? rl_Stack.CurrentMenuIndex[vl_Top + 1] : u8{0xFF});
  ReturnMenuNew();
  return 0;
}

u16 lk2_MccRetMainmenu(t_me* pp_Me) {
  // With no menu to go back to the instruction would run for ever.
  if (!lk_ReturnToMainMenu()) return lk2_MccExit(pp_Me);
  return 0;
}

// Does nothing when run; it is the marker that lk2_MccRetmenu searches for backwards.
u16 lk2_MccScenBegin(t_me* pp_Me) {
  Next(pp_Me);
  return 0;
}

// ---------------------------------------------------------------- timers

u16 lk2_MccTimer(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  const u8 vl_Index = TimerIndex(pl_Mcc->v_attrib1);
  const t_TimerID vl_Id = lk_TimerId(vl_Index);
  if (pl_Mcc->v_attrib1 == TIMER_CB_REDISPLAY && IsTraceEnable())
    tra1_3trace(PROCESS_MMI, " - MMI_CB - MMI_SMS_CB_REDISPLAY_TIMER(%d/0-start,1-stop)", pl_Mcc->v_attrib2);
  if (pl_Mcc->v_attrib2 == 1) {
    RtkStopTimer(vl_Id);
  } else {
    const u32 vl_N = pl_Mcc->v_attrib4;
    // These three timers are started with a precision of 0 instead of about one percent of their
    // period.
    const bool vl_Exact = vl_Index == TIMER_AOC || vl_Index == TIMER_IDLE_SCREEN || vl_Index == TIMER_MINUTE;
    u32 vl_Count = 0, vl_Precision = 0;
    // v_attrib3 is the unit: 1 for minutes, 0 for seconds, anything else for milliseconds. One
    // minute gives 6501 ticks with precision 66, ten seconds give 1084 with precision 11. The
    // millisecond branch leaves the precision at 0.
    if (pl_Mcc->v_attrib3 == 1) {
      vl_Count = vl_N * 60000000u / 9230 + 1;
      vl_Precision = vl_Exact ? 0 : vl_N * 600 * 1000 / 9230 + 1;
    } else if (pl_Mcc->v_attrib3 == 0) {
      vl_Count = vl_N * 1000000u / 9230 + 1;
      vl_Precision = vl_Exact ? 0 : vl_N * 10 * 1000 / 9230 + 1;
    } else {
      vl_Count = lk_MsTicks(vl_N);
    }
    RtkStartTimer(vl_Id, LK_MMI_TASK, vl_Count, RTK_TIMER_PERIODIC, vl_Precision);
    // Each start replaces the stored expiry script, even with a null link. Stopping a timer leaves
    // the field untouched.
    if (const t_mcc** pl_Field = ExpiryScript(vl_Index)) *pl_Field = pl_Mcc->p_link;
  }
  Next(pp_Me);
  return 0;
}

u16 lk2_MccStopTimer(t_me* pp_Me) {
  // The operand is passed on as the timer ID itself, without the mapping through TimerIndex and
  // lk_TimerId that lk2_MccTimer uses.
  RtkStopTimer(pp_Me->p_mcc->v_attrib2);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccDelay(t_me* pp_Me) {
  const u32 vl_Ms = pp_Me->p_mcc->v_attrib2;
  // The last argument allows one percent of the delay: 1000 ms become 109 ticks with a precision
  // of 2.
  RtkStartTimer(lk_TimerId(TIMER_USER_DELAY), LK_MMI_TASK, lk_MsTicks(vl_Ms), RTK_TIMER_ONE_SHOT,
                lk_MsTicks(vl_Ms / 100));
  return Wait(pp_Me, MCC_DELAY_S, LK_RESTORE_NONE);
}

u16 lk2_MccDelayS(t_me* pp_Me) {
  // Messages other than timers are put aside during the delay, while expiries of other timers are
  // dropped. The delay goes on in both cases.
  if (!s_mes.v_IsTimer) {
    lk5_0StoreMsg(&s_mes);
    return 1;
  }
  if (s_mes.v_TimerID != lk_TimerId(TIMER_USER_DELAY)) return 1;
  Next(pp_Me);
  return 0;
}

u16 lk2_MccWatchdog(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  if (pl_Mcc->v_attrib1 == 1) {
    MMIWatchdogEnable();
    // 217 ticks are about two seconds. Any other v_attrib2 enables the watchdog but stops this
    // timer.
    if (pl_Mcc->v_attrib2 == 1)
      RtkStartTimer(lk_TimerId(TIMER_WATCHDOG), LK_MMI_TASK, 217, RTK_TIMER_ONE_SHOT, 3);
    else
      RtkStopTimer(lk_TimerId(TIMER_WATCHDOG));
  } else {
    MMIWatchdogDisable();
  }
  Next(pp_Me);
  return 0;
}

u16 lk2_MccDisableNoActionTimer(t_me* pp_Me) {
  // A value apart from the 0 and 1 that ScreenReset writes; it lasts until the next screen reset
  // overwrites it.
  pp_Me->v_DisableNoActionTimeout = 2;
  Next(pp_Me);
  return 0;
}

// ---------------------------------------------------------------- screen reset

u16 lk2_MccInitRestore(t_me* pp_Me) {
  ScreenReset(pp_Me, true);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccInitRestoreForClock(t_me* pp_Me) {
  ScreenReset(pp_Me, false);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccResetInitRestore(t_me* pp_Me) {
  gv_InitRestoreCount = 0;
  Next(pp_Me);
  return 0;
}

u16 lk2_MccSetKeyboard(t_me* pp_Me) {
  lk2_set_keyboard(pp_Me->p_mcc->v_attrib1);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccSetUpdateEvent(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  // Rows and columns outside the table change nothing.
  if (pl_Mcc->v_attrib3 < 4 && pl_Mcc->v_attrib4 < 5) {
    ga_ActvieMenu_WaitingEvent[pl_Mcc->v_attrib3][pl_Mcc->v_attrib4] = pl_Mcc->v_attrib5;
    gv_ActiveMenu_WaitingEvent_StatusFlag = 1;
  }
  Next(pp_Me);
  return 0;
}

u16 lk2_MccPause(t_me* pp_Me) {
  // If the greeting ID is already 1 there is nothing to wait for, and the script continues without
  // a pause.
  if (GreetingStartId != 1) return Wait(pp_Me, MCC_PAUSE_S, LK_RESTORE_NONE);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccPauseS(t_me* pp_Me) {
  // The ID is tested again on each message, so the pause ends with the first one that arrives
  // after it has become 1. Until then timer messages are dropped and others stored.
  if (GreetingStartId != 1) {
    if (!s_mes.v_IsTimer) lk5_0StoreMsg(&s_mes);
    return 1;
  }
  Next(pp_Me);
  return 0;
}

// Here p_link points to the text to be traced, not to a script, so it has to be a terminated
// string.
u16 lk2_MccTrackingMcc(t_me* pp_Me) {
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "mcc:%s", reinterpret_cast<const char*>(pp_Me->p_mcc->p_link));
  Next(pp_Me);
  return 0;
}

// ---------------------------------------------------------------- user events

u16 lk6_RunUserOperation(u8 vp_Operation, t_me* pp_Me) {
  // Results: 0 goes on, 1 keeps waiting, 2 follows a script reset. Operations 0, 1 and 2 store the
  // context in stack 2, 1 and 0 before the reset, since the reset would otherwise come before the
  // state is saved. Operation 6 skips the wait and the instruction after it.
  switch (vp_Operation) {
    case 0: case 1: case 2:
      lk6_0StoreContext(vp_Operation == 0 ? 2 : vp_Operation == 1 ? 1 : 0, 1);
      lk2_ResetScript();
      return 2;
    case 3: lk2_ResetScript(); return 2;
    case 4: lk5_0StoreMsg(&s_mes); return 1;
    case 6: pp_Me->p_mcc = pp_Me->p_mcc + 2; return 0;
    default: return 1;
  }
}

u16 lk2_MccUserEventStart(t_me* pp_Me) {
  // The entries are data for the wait that follows them, so they are stepped over here and read
  // later by lk2_MccUserEventWaitS.
  const t_mcc* p = pp_Me->p_mcc + 1;
  while (p->v_ctrl_code == MCC_USER_EVENT || p->v_ctrl_code == MCC_USER_TIMER || p->v_ctrl_code == MCC_USER_KEY)
    ++p;
  pp_Me->p_mcc = p;
  return 0;
}

u16 lk2_MccUserEvent(t_me* pp_Me) {
  Next(pp_Me);
  return 0;
}

u16 lk2_MccUserEventWait(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  pp_Me->v_KeyFilter = pl_Mcc->v_attrib2;
  // A nonzero operand is in seconds, so 5 becomes 5000 ms. With 0 the time comes from the script
  // variable, already in milliseconds, and if that is 0 too the wait has no timeout.
  u32 vl_Ms = pl_Mcc->v_attrib3 != 0 ? pl_Mcc->v_attrib3 * 1000u : lk3_6ReadVariable();
  if (vl_Ms != 0) lk6_look_timeout_register(TIMER_USER_WAIT, vl_Ms);
  return Wait(pp_Me, MCC_USER_EVENT_WAIT_S, LK_RESTORE_USER_EVENT);
}

u16 lk2_MccUserEventWaitS(t_me* pp_Me) {
  const t_mcc* pl_Wait = pp_Me->p_mcc;
  const bool vl_Key = !s_mes.v_IsTimer && s_mes.v_OperationType == APPI_EDP_KEY_INFO_IND;
  const t_mcc* pl_Match = nullptr;
  // The search runs backwards from the wait, so of two entries for the same event the one nearer
  // to the wait wins.
  for (const t_mcc* p = pl_Wait - 1; p->v_ctrl_code != MCC_USER_EVENT_START; --p) {
    if (s_mes.v_IsTimer) {
      // A timer ID takes two operands, upper half first, whereas keys and events are compared with
      // v_attrib2 alone.
      if (p->v_ctrl_code == MCC_USER_TIMER &&
          (static_cast<u32>(p->v_attrib2) << 16 | p->v_attrib3) == s_mes.v_TimerID)
        pl_Match = p;
    } else if (vl_Key) {
      if (p->v_ctrl_code == MCC_USER_KEY && p->v_attrib2 == s_mes.v_KeyInfo) pl_Match = p;
    } else if (p->v_ctrl_code == MCC_USER_EVENT && p->v_attrib2 == s_mes.v_OperationType) {
      pl_Match = p;
    }
    if (pl_Match != nullptr || p->v_ctrl_code == MCC_ZERO_S) break;
  }
  if (pl_Match == nullptr) {
    // Without a matching entry, a timer is ignored, a key accepted by the filter ends the wait, a
    // refused key sounds the reject tone, and other messages run the default operation held by the
    // wait instruction itself.
    if (s_mes.v_IsTimer) return 1;
    if (vl_Key) {
      if (lk2_33key_in_filter(s_mes.v_KeyInfo, s_mes.v_DigitValue, pp_Me->v_KeyFilter, 0, s_mes.v_TypeOfPress)) {
        generate_key_tone(LK_TONE_KEY);
        Next(pp_Me);
        return 0;
      }
      generate_key_tone(LK_TONE_REJECT);
      return 1;
    }
    return lk6_RunUserOperation(pl_Wait->v_attrib1, pp_Me);
  }
  // The operation has to run before the link is followed, because it may store the context or
  // reset the script. On a nonzero result the link is started as a new flow; on 0 it replaces
  // p_mcc, which also overrides the skip made by operation 6.
  const u16 vl_Result = lk6_RunUserOperation(pl_Match->v_attrib1, pp_Me);
  if (vl_Key) generate_key_tone(LK_TONE_KEY);
  if (pl_Match->p_link == nullptr) return vl_Result;
  if (vl_Result != 0) {
    lk2_12start_menu_edit_fsm(pl_Match->p_link, nullptr);
    return vl_Result;
  }
  pp_Me->p_mcc = pl_Match->p_link;
  return 0;
}

// ---------------------------------------------------------------- contexts

u16 lk2_MccSaveCtx(t_me* pp_Me) {
  const t_mcc* pl_Mcc = pp_Me->p_mcc;
  // Nothing is stored yet: this only notes a 32-bit key, upper half first, and the script to jump
  // to.
  pp_Me->v_SaveCtxKey = static_cast<u32>(pl_Mcc->v_attrib2) << 16 | pl_Mcc->v_attrib3;
  pp_Me->p_JumpMcc = pl_Mcc->p_link;
  Next(pp_Me);
  return 0;
}

u16 lk2_MccRestoreCtx(t_me* pp_Me) {
  const u8 vl_Stack = pp_Me->p_mcc->v_attrib1;
  // With nothing stored the script simply continues. Otherwise p_mcc is not stepped here and the
  // result is 1.
  if (!lk6_3IsContextStored(vl_Stack)) {
    Next(pp_Me);
    return 0;
  }
  // Stack 2 is addressed with 0, while for the others the entry is looked up by the state in
  // v_attrib2.
  lk6_1RestoreContext(vl_Stack, vl_Stack == 2 ? 0 : lk6_IsStateStored(vl_Stack, pp_Me->p_mcc->v_attrib2));
  return 1;
}

u16 lk2_MccClearCtx(t_me* pp_Me) {
  const u8 vl_Stack = pp_Me->p_mcc->v_attrib1;
  if (lk6_3IsContextStored(vl_Stack))
    lk6_ClearOneContext(vl_Stack, vl_Stack == 2 ? 0 : static_cast<u8>(pp_Me->p_mcc->v_attrib2));
  Next(pp_Me);
  return 0;
}

u16 lk2_MccInitCtx(t_me* pp_Me) {
  const u8 vl_Stack = pp_Me->p_mcc->v_attrib1;
  if (lk6_3IsContextStored(vl_Stack)) lk6_InitOneContext(vl_Stack);
  Next(pp_Me);
  return 0;
}

u16 lk2_MccUseScrmem(t_me* pp_Me) {
  const u8 vl_Half = InCall() ? 1 : 0;
  gv_lkUseScrMem[vl_Half] = true;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "~~MCC_USE_SCRMEM=gv_lkUseScrMem[%d]=[%d]~~", vl_Half, 1);
  lk6_InitRestoreScrMem();
  lk6_RegisterRestoreScrMem();
  Next(pp_Me);
  return 0;
}

u16 lk2_MccClearStoredContext(t_me* pp_Me) {
  const u8 vl_Op = pp_Me->p_mcc->v_ctrl_code;
  // Argument 0 belongs to the in-call contexts and 1 to the others, the reverse of the
  // gv_lkUseScrMem index. Any opcode other than these two clears both.
  if (vl_Op != MCC_CLEAR_STORED_CONTEXT_NOCALL) lk6_2ClearContext(0);
  if (vl_Op != MCC_CLEAR_STORED_CONTEXT_INCALL) lk6_2ClearContext(1);
  Next(pp_Me);
  return 0;
}
