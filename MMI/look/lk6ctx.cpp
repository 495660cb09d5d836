// Screen contexts: store, restore, clear and query the two stacks; screen
// snapshots; the widgets' restore procedures and their events.
#include "lk6ctx.h"

#include <cstring>

#include "call.h"
#include "dscr.h"
#include "lk8orgscr.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "mms.h"
#include "sms.h"
#include "smtp.h"
#include "lk9int.h"
#include "rtke.h"
#include "st.h"
#include "trace.h"

// Keeps interrupted screens on two fixed stacks, one for use in a call and one for use outside it,
// and brings them back later. Storing saves the edit buffer, a copy of the screen memory, the
// widgets' data and the menu or animation state, then copies the running context gs_look.s_me to
// the top of a stack and empties its widget slots. Restoring pulls a level out, clears the running
// context, copies the level over it and replays the same parts. Widgets join in by registering a
// slot of callbacks and data in the running context, which also receives timer and key events.
// Clearing has to release a level's snapshot, widgets, menu data and edit buffer before its record
// is dropped.
t_me ga_ContextInCall[LK_NB_CONTEXT];
t_me ga_ContextNoCall[LK_NB_CONTEXT];
// Each count is also the index of the next free record. Levels given to or returned by the
// functions below are 1-based, so the newest level equals the count and 0 never names a real
// level.
u8 gv_IndexContextInCall, gv_IndexContextNoCall;
u8 gv_ContextSimType;
// Only the event parser goes through this pointer; registration, lookup, store and restore of
// widgets use gs_look.s_me directly.
t_me* p_current_me = &gs_look.s_me;
// A slot belongs to one stored context from lk6_RunStoreScrMemProc until that context is restored
// or cleared; v_FlagUse is 0 while the slot is free.
t_RestoreScrMem ga_RestoreScrMem[NB_RESTORE_SCRMEM];
u8 AnimationTimerId, AnimationTimerV;

namespace {

// Bits of gs_look.v_flag. A stored context keeps the flags of its time in v_Flag, so FL_STK and
// FL_AOC are tested there too.
constexpr u32 FL_AT_CALL = 0x800000, FL_STK = 0x100000, FL_AOC = 0x10;
// Wait states with something to redo on restore.
enum : u16 { ST_NAVIG_WORLDTIME = 119, ST_NAVIG_ALARM = 122, ST_IRDA_SERVER = 196, ST_IRDA_CLIENT = 198,
             ST_LONG_LIST_INBOX = 216, ST_LONG_LIST_OUTBOX = 217, ST_GETKEY_IN_MMS = 219,
             ST_GETKEY_MSGBOX_IN_MMS = 221 };
constexpr u16 APPI_CALL_USER_ALERT_IND = 0x2DDB, APPI_CALL_ASYNC_DISCONNECT_IND = 0x2DF3,
              APPI_CALL_DISCONNECT_CNF = 0x2D39;
// Both uses share one buffer, so the script started in lk6_ClearRestoreProc must not lead to
// MoveToTop shifting a level, or the saved s_me would be overwritten.
t_me s_Scratch;  // one context moved to the top, or s_me kept across a script

template <typename... A>
void Trace(const char* pp_Format, A... a) {
  if (!IsTraceEnable()) return;
  // Without arguments the text is printed through "%s", so a percent sign in it is not taken as a
  // format.
  if constexpr (sizeof...(A) == 0) {
    tra1_3trace(PROCESS_MMI, "%s", pp_Format);
  } else {
    tra1_3trace(PROCESS_MMI, pp_Format, a...);
  }
}

// CT_BY_CALL is resolved from the flags at the moment of the call: a store and a later restore
// with CT_BY_CALL use different stacks if a call began or ended between them. Types other than
// CT_INCALL and CT_BY_CALL, CT_CURRENT included, mean the no-call stack.
bool InCallStack(u8 vp_Type) {
  if (vp_Type == CT_INCALL) return true;
  return vp_Type == CT_BY_CALL && (gs_look.v_flag & (FL_INCALL | FL_AT_CALL)) != 0;
}
t_me* Stack(bool vp_InCall) { return vp_InCall ? ga_ContextInCall : ga_ContextNoCall; }
u8& Count(bool vp_InCall) { return vp_InCall ? gv_IndexContextInCall : gv_IndexContextNoCall; }
void StopTimer(u8 vp_Index) { RtkStopTimer(lk_TimerId(vp_Index)); }

// Moves level vp_Level (1-based) to the top, the levels above it down one.
void MoveToTop(t_me* pp_Stack, u8 vp_Count, u8 vp_Level) {
  // vp_Level must lie in 1 to vp_Count; callers turn away the 0 that Level gives for a bad
  // argument. With four levels A B C D and vp_Level 2, B goes to the scratch, C and D move down,
  // and the result is A C D B. The ranges overlap, hence memmove.
  if (vp_Level == vp_Count) return;
  s_Scratch = pp_Stack[vp_Level - 1];
  std::memmove(static_cast<void*>(&pp_Stack[vp_Level - 1]), &pp_Stack[vp_Level],
               sizeof(t_me) * (vp_Count - vp_Level));
  pp_Stack[vp_Count - 1] = s_Scratch;
}

// A level argument: 0 the newest; 0 when out of range.
u8 Level(u8 vp_Idx, u8 vp_Count) {
  // With three levels stored, 0 gives 3, 2 gives 2 and 4 gives 0. Callers test for an empty stack
  // first, since argument 0 would then also give 0.
  if (vp_Idx == 0) return vp_Count;
  if (vp_Idx > LK_NB_CONTEXT || vp_Idx > vp_Count) return 0;
  return vp_Idx;
}

// Releases what a stored level owns but leaves the record and the count alone; the caller then
// zeroes the record and lowers the count. vp_Type has to be CT_INCALL or CT_NOCALL, because
// CT_CURRENT would keep the snapshot slot taken and skip the end of a SIM session.
void ClearTop(t_me& rp_Me, u8 vp_Type) {
  lk6_ClearRestoreScrMem(&rp_Me, vp_Type);
  lk6_ClearRestoreProc(&rp_Me, vp_Type);
  lk6_TerminateContext(&rp_Me, vp_Type);
  lk3_DestroyEditBuffer(&rp_Me);
}

// vp_Ticks and vp_Precision reach the timer unconverted; any scaling is done by the caller.
void StartMs(u8 vp_Index, u8 vp_Type, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(lk_TimerId(vp_Index), LK_MMI_TASK, vp_Ticks, vp_Type, vp_Precision);
}

// Writes into s_me, so it must run before s_me is copied to the stack. A menu saves its menu data,
// and the animation state only when vp_FlagSaveDisplay is 1; other states save the animation state
// whatever the flag.
void SaveUserData(u8 vp_FlagSaveDisplay) {
  t_me& m = gs_look.s_me;
  const bool vl_Menu = m.v_State == MCC_NAVIG_S || m.v_State == MCC_NAVIGSD_S;
  if (vl_Menu) lk_menu_api_SaveMenuData_NoCall(&m, vp_FlagSaveDisplay);
  if (!vl_Menu || vp_FlagSaveDisplay == 1) {
    m.v_TimerId = AnimationTimerId;
    m.v_AnimationFrame = AnimationTimerV;
    m.v_ITimerId = static_cast<u8>(AnimIconTimerId);
    m.v_AnimIconFrame = AnimIconTimerV;
    // The globals are zeroed once their values are in s_me, so the next screen does not take over
    // the stored animation.
    AnimationTimerId = AnimationTimerV = AnimIconTimerId = AnimIconTimerV = 0;
  }
  // One value serves both stacks: a later store overwrites it, and a no-call restore puts the
  // latest one back into gv_ListType.
  gv_ContextSimType = gv_ListType;
  if (m.v_State == MCC_USER_EVENT_WAIT_S && m.p_mcc != nullptr)
    Trace("Store(MCC_USER_EVENT_WAIT_S)==>(WaitId:%d)", m.p_mcc->v_attrib4);
}

// Ends the restored script: its screen cannot come back.
void EndScript(t_me& rp_Me) {
  rp_Me.v_CallStackIndex = 0;
  rp_Me.v_State = 0;
  rp_Me.v_MsgToBeRestored = LK_RESTORE_ALL;
}

void RestoreUserData(bool vp_InCall) {
  t_me& m = gs_look.s_me;
  const u16 vl_State = m.v_State;
  if (vl_State == MCC_NAVIG_S || vl_State == MCC_NAVIGSD_S) {
    // A menu stored outside a call is not rebuilt while FL_INCALL is set. Its widgets and menu
    // data are released and its script is ended, which sets v_State to 0 and so sends the switch
    // below to its default case.
    if (!vp_InCall && (gs_look.v_flag & FL_INCALL) != 0) {
      lk6_ClearOneContext(CT_CURRENT, 0);
      EndScript(m);
    } else {
      lk_menu_api_RestoreMenuData_NoCall(&m);
    }
  }
  // Only animation numbers 1 to 24 are restarted. A no-call MCC_NAVIG_S menu is left out even if
  // it has a number.
  if (m.v_TimerId >= 1 && m.v_TimerId <= 24 && (vp_InCall || m.v_State != MCC_NAVIG_S))
    lk_RestartAnimation(m.v_TimerId, m.v_AnimationFrame);
  const t_mcc* pl_Mcc = m.p_mcc;
  switch (m.v_State) {
    case 40: StartMs(TIMER_DISPLAY, RTK_TIMER_PERIODIC, 217, 0); break;
    case 43:
    case 48: {
      // State 43 takes its delay from v_attrib3, state 48 from v_attrib2. A delay of 5 gives
      // 5000000 / 9230 + 1 = 542 ticks with a precision of 50000 / 9230 + 1 = 6. A null p_mcc
      // counts as 0 and gives 1 and 1: the added 1 keeps both values above zero.
      const u32 s = pl_Mcc == nullptr ? 0 : (m.v_State == 43 ? pl_Mcc->v_attrib3 : pl_Mcc->v_attrib2);
      StartMs(TIMER_DISPLAY, RTK_TIMER_ONE_SHOT, s * 1000000u / 9230 + 1, s * 10 * 1000 / 9230 + 1);
      break;
    }
    case 135:
      if (vp_InCall) lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
      break;
    case 147:
      StartMs(TIMER_ALARM_OUT, RTK_TIMER_ONE_SHOT, vp_InCall ? 76 : 22, 1);
      if (vp_InCall) DisplayAlarmOut(&DspAlarmOutState);
      break;
    case ST_NAVIG_WORLDTIME:
      DspWorldTime.v_MapDrawn = 0;
      DisplayWorldTime();
      break;
    case ST_NAVIG_ALARM: DisplayAlarm(); break;
    case ST_IRDA_SERVER:
      if (!vp_InCall) smtp0_Disp_Irda_Server();
      break;
    case ST_IRDA_CLIENT:
      if (!vp_InCall) smtp0_Disp_Irda_Client();
      break;
    case ST_LONG_LIST_INBOX:
    case ST_LONG_LIST_OUTBOX: {
      // The box emptied while stored: the list cannot come back.
      const u16 n = m.v_State == ST_LONG_LIST_INBOX ? sms2_40GetTotalNumMsgInbox() : sms2_40GetTotalNumMsgOutbox();
      if (n == 0) {
        EndScript(m);
        gv_idle_inout = 1;
      }
      break;
    }
    case ST_GETKEY_IN_MMS:
      if (!vp_InCall) mms3_104CallMmsctrDalPostMsg(1);
      break;
    case ST_GETKEY_MSGBOX_IN_MMS:
      if (!vp_InCall) {
        lk2_12start_menu_edit_fsm(mcc_mms_menu_msgbox_list_reload, nullptr);
        mms3_90UpdateMsgBoxIcon();
      }
      break;
    case MCC_USER_EVENT_WAIT_S:
      Trace(vp_InCall ? "RestoreInCall(MCC_USER_EVENT_WAIT_S)==>(WaitId:%d)"
                      : "RestoreNoCall(MCC_USER_EVENT_WAIT_S)==>(WaitId:%d)",
            pl_Mcc == nullptr ? 0 : pl_Mcc->v_attrib4);
      break;
    case MCC_EDIT_S:
      // Leaves before gv_ListType is set back, so an editor restored from the no-call stack keeps
      // the current list type.
      if (!vp_InCall) return;
      break;
    default: break;
  }
  if (!vp_InCall) {
    gv_ListType = gv_ContextSimType;
    Trace("%s", lk2_100TraceState(static_cast<u8>(m.v_State)));
  }
}

}  // namespace

// ---------------------------------------------------------------- store and restore

void lk6_0StoreContext(u8 vp_ContextType, u8 vp_FlagSaveDisplay) {
  const bool vl_Msg = !p_mes->v_IsTimer;
  const u16 vl_Op = p_mes->v_OperationType;
  // A call event during a SIM toolkit screen puts that screen on the no-call stack, whatever the
  // call flags say. One such context at a time is kept: if a level with FL_STK is already there,
  // nothing is stored. The inner call passes CT_NOCALL, which skips both CT_BY_CALL branches and
  // so cannot recurse again.
  if (vp_ContextType == CT_BY_CALL && (gs_look.v_flag & FL_STK) != 0 && vl_Msg &&
      (vl_Op == APPI_CALL_USER_ALERT_IND || vl_Op == APPI_CALL_ASYNC_DISCONNECT_IND ||
       vl_Op == APPI_CALL_DISCONNECT_CNF)) {
    for (u8 i = 0; i < gv_IndexContextNoCall; ++i) {
      if ((ga_ContextNoCall[i].v_Flag & FL_STK) != 0) {
        Trace("***ALREADY SAVED STK CONTEXT***");
        return;
      }
    }
    lk6_0StoreContext(CT_NOCALL, vp_FlagSaveDisplay);
    Trace("***STK CONTEXT SAVE(%d) ***", gv_IndexContextNoCall);
    return;
  }
  // The two editors with an input buffer of their own also go to the no-call stack when a call
  // event or a key message interrupts them. A non-zero v_InCtx means the editor is already stored,
  // and a further message stores nothing. A timer, or another message while v_InCtx is 0, falls
  // through to the ordinary store.
  if (vp_ContextType == CT_BY_CALL && gs_look.s_me.v_State == MCC_EDIT_S && gs_Editor.v_Started &&
      (gs_Editor.v_Editor == ED_BNX || gs_Editor.v_Editor == ED_NEWMEMO)) {
    const bool vl_Bnx = gs_Editor.v_Editor == ED_BNX;
    t_UdbEditor& rl_Input = gs_StoreInputBuf[vl_Bnx ? LK_INPUT_BNX : LK_INPUT_MEMO];
    const bool vl_Store = vl_Msg && (vl_Op == APPI_CALL_USER_ALERT_IND || vl_Op == APPI_CALL_ASYNC_DISCONNECT_IND ||
                                     vl_Op == APPI_EDP_KEY_INFO_IND);
    if (vl_Msg && rl_Input.v_InCtx != 0) {
      Trace(vl_Bnx ? "***ALREADY SAVED BNX_EDIT CONTEXT***" : "***ALREADY SAVED NEWMEMO_EDIT CONTEXT***");
      return;
    }
    if (vl_Store) {
      const u8 vl_Before = gv_IndexContextNoCall;
      lk6_0StoreContext(CT_NOCALL, vp_FlagSaveDisplay);
      // The inner store returns nothing, so a changed count is the sign that it worked. With a
      // full stack the count stays the same and v_InCtx is not set; after a store as third level
      // it becomes 3.
      if (gv_IndexContextNoCall != vl_Before) rl_Input.v_InCtx = gv_IndexContextNoCall;
      Trace(vl_Bnx ? "***BNX_EDIT CONTEXT SAVE(%d) ***" : "***NEWMEMO_EDIT CONTEXT SAVE(%d) ***",
            gv_IndexContextNoCall);
      return;
    }
  }
  const bool vl_InCall = InCallStack(vp_ContextType);
  t_me& m = gs_look.s_me;
  // During a call the menu stack is emptied before the copy, so the stored context comes back with
  // no menu levels in it.
  if (vp_ContextType == CT_NOCALL && (gs_look.v_flag & (FL_INCALL | FL_AT_CALL)) != 0) {
    m.s_MenuStack.v_Index = 0;
    m.s_MenuStack.v_MenuType = 0;
  }
  u8& rl_Count = Count(vl_InCall);
  if (rl_Count >= LK_NB_CONTEXT) {
    Trace("CONTEXT FULL(NA JUK ET SYU)");
    return;
  }
  // Everything that writes into s_me has to come before the copy: the snapshot slot number, the
  // animation state, the flags and the keyboard. Whatever is written later is absent from the
  // stored level.
  lk3_4StoreEditBuffer();
  lk6_RunStoreScrMemProc();
  lk6_RunStoreProc();
  SaveUserData(vp_FlagSaveDisplay);
  m.v_Flag = gs_look.v_flag;
  m.v_KbdConfig = gv_KbdConfig;  // the keyboard the screen had
  Stack(vl_InCall)[rl_Count] = m;
  // The stored copy now holds the widget data, so the running context lets go of its slots and
  // menu pointer. Its snapshot use ends up switched on again, so the next store takes a new
  // picture, while v_ScrMemId still holds the old number.
  lk6_InitRestoreProc();
  lk6_InitRestoreScrMem();
  lk6_RegisterRestoreScrMem();
  m.s_InterfaceLookSg = {};
  ++rl_Count;
  Trace(vl_InCall ? "lk6_0StoreContext(INCALL:%d)" : "lk6_0StoreContext(NOCALL:%d)", rl_Count);
}

void lk6_1RestoreContext(u8 vp_ContextType, u8 vp_CtxIdx) {
  const bool vl_InCall = InCallStack(vp_ContextType);
  u8& rl_Count = Count(vl_InCall);
  Trace(vl_InCall ? "lk6_1RestoreContext(INCALL:%d)" : "lk6_1RestoreContext(NOCALL:%d)", rl_Count);
  t_me& m = gs_look.s_me;
  if (rl_Count > 0) {
    const u8 vl_Level = Level(vp_CtxIdx, rl_Count);
    if (vl_Level == 0) {
      Trace("lk6_1RestoreContext(ERR INDEX)");
      return;
    }
    t_me* pl_Stack = Stack(vl_InCall);
    // A level from the middle is first brought to the top, so taking it out leaves no gap and the
    // others keep their order.
    MoveToTop(pl_Stack, rl_Count, vl_Level);
    --rl_Count;
    t_me& rl_Top = pl_Stack[rl_Count];
    if (vl_InCall && (rl_Top.v_Flag & FL_AOC) != 0) lk2_12start_menu_edit_fsm(mcc_call_restore_aoc, nullptr);
    // The running context must be released before it is overwritten, or its widgets, menu data and
    // edit buffer could no longer be reached.
    lk6_ClearOneContext(CT_CURRENT, 0);
    m = rl_Top;
    // Ownership has passed to s_me; zeroing the old record leaves no second copy of its pointers.
    rl_Top = {};
    lk3_5RestoreEditBuffer();
    // The snapshot fills the whole screen memory, so it goes first; run after the widgets' restore
    // functions, it would wipe out what they draw.
    lk6_RunRestoreScrMemProc();
    lk6_RunRestoreProc();
    RestoreUserData(vl_InCall);
    lk2_set_keyboard(m.v_KbdConfig);
  } else if (vp_CtxIdx != 0) {  // above the count of an empty stack
    Trace("lk6_1RestoreContext(ERR INDEX)");
    return;
  }
  lk_DisplayIndicator(m.v_IndicatorMainDisplay, m.v_IndicatorSubDisplay);
  if (m.v_State != MCC_EDIT_S) lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// ---------------------------------------------------------------- clearing

void lk6_ClearOneContext(u8 vp_ContextType, u8 vp_CtxIdx) {
  // Releases the running context but does not zero s_me; lk6_1RestoreContext overwrites it
  // straight afterwards. The snapshot slot is not freed, as its number may by now belong to a
  // stored level.
  if (vp_ContextType == CT_CURRENT) {
    t_me& m = gs_look.s_me;
    lk6_ClearRestoreProc(&m, CT_CURRENT);
    lk3_DestroyEditBuffer(&m);
    // For these three values of Vstate_of_SavedContext the timers, animation globals and
    // indicators are left as they are.
    if (Vstate_of_SavedContext != MCC_NAVIG_S && Vstate_of_SavedContext != MCC_NAVIGSD_S &&
        Vstate_of_SavedContext != 74)
      lk6_TerminateContext(&m, CT_CURRENT);
    Trace("CLEAR CURRENT CONTEXT");
    return;
  }
  const bool vl_InCall = InCallStack(vp_ContextType);
  u8& rl_Count = Count(vl_InCall);
  if (rl_Count == 0) return;
  const u8 vl_Level = Level(vp_CtxIdx, rl_Count);
  if (vl_Level == 0) {
    Trace("lk6_ClearOneContext(ERR INDEX)");
    return;
  }
  Trace(vl_InCall ? "CLEAR CUR CTX INCALL(%d)" : "CLEAR CUR CTX NOCALL(%d)", rl_Count);
  t_me* pl_Stack = Stack(vl_InCall);
  MoveToTop(pl_Stack, rl_Count, vl_Level);
  ClearTop(pl_Stack[rl_Count - 1], vl_InCall ? CT_INCALL : CT_NOCALL);
  pl_Stack[rl_Count - 1] = {};
  --rl_Count;
}

void lk6_2ClearContext(u8 vp_ContextType) {
  const bool vl_InCall = InCallStack(vp_ContextType);
  u8& rl_Count = Count(vl_InCall);
  if (rl_Count == 0 || rl_Count > LK_NB_CONTEXT) return;
  Trace(vl_InCall ? "lk6_2ClearContext(INCALL:%d)" : "lk6_2ClearContext(NOCALL:%d)", rl_Count);
  t_me* pl_Stack = Stack(vl_InCall);
  // Goes from the newest level down. The count drops only after a level has been released and
  // zeroed.
  while (rl_Count > 0) {
    ClearTop(pl_Stack[rl_Count - 1], vl_InCall ? CT_INCALL : CT_NOCALL);
    pl_Stack[rl_Count - 1] = {};
    --rl_Count;
  }
}

namespace {
// Declared early because lk6_InitOneContext uses it ahead of its definition.
void Release(t_me* pp_Me, u8 vp_Mode, u8 vp_ContextType);
}  // namespace

// Drops the newest level more quietly than lk6_ClearOneContext: no timers are stopped, the
// animation globals stay, and no script runs to end a SIM session. The record is not zeroed; the
// lowered count puts it out of reach and the next store overwrites it.
void lk6_InitOneContext(u8 vp_ContextType) {
  if (vp_ContextType == CT_CURRENT) return;
  const bool vl_InCall = InCallStack(vp_ContextType);
  u8& rl_Count = Count(vl_InCall);
  if (rl_Count == 0) return;
  Trace(vl_InCall ? "<MMI>Init CT_INCALL Context(ctxIndex = %d)" : "<MMI>Init CT_NOCALL Context(ctxIndex = %d)",
        rl_Count);
  t_me& rl_Top = Stack(vl_InCall)[rl_Count - 1];
  lk6_ClearRestoreScrMem(&rl_Top, vl_InCall ? CT_INCALL : CT_NOCALL);
  // The dropped level is out of reach: its edit buffer, widgets (a text
  // object's pool blocks) and menu record would be lost.
  lk3_DestroyEditBuffer(&rl_Top);
  Release(&rl_Top, 1, vl_InCall ? CT_INCALL : CT_NOCALL);
  lk_menu_api_ReleaseMenuData(&rl_Top);
  --rl_Count;
}

void lk6_ClearContextPtr(t_me* pp_Me) {
  if (pp_Me == nullptr) return;
  // Only a stored context owns a snapshot slot; a running one's slot
  // number is stale and may name another context's.
  const bool vl_Stored = (pp_Me >= ga_ContextInCall && pp_Me < ga_ContextInCall + LK_NB_CONTEXT) ||
                         (pp_Me >= ga_ContextNoCall && pp_Me < ga_ContextNoCall + LK_NB_CONTEXT);
  // CT_NOCALL stands here for either stack, since the callee only tells CT_CURRENT from the rest.
  // The stack counts are not changed, so a stored level that is cleared this way still occupies
  // its place.
  lk6_ClearRestoreScrMem(pp_Me, vl_Stored ? CT_NOCALL : CT_CURRENT);
  lk6_ClearRestoreProc(pp_Me, CT_NOCALL);
  lk6_TerminateContext(pp_Me, CT_NOCALL);
  lk3_DestroyEditBuffer(pp_Me);
}

// The timers and the animation globals belong to no single context: they are stopped and zeroed
// even when pp_Me is a stored level. The switch then stops what the context's state needs in
// addition, so a state that starts another timer needs a case here.
void lk6_TerminateContext(t_me* pp_Me, u8) {
  for (u8 t : {TIMER_DEFAULT, TIMER_TITLE_SLIDING, TIMER_ICON, TIMER_ANIMATION, TIMER_BRENIX_ANIM,
               TIMER_MBOX_ANIM, TIMER_SMS_TEXT_SHIFT})
    StopTimer(t);
  pp_Me->v_TimerId = pp_Me->v_AnimationFrame = pp_Me->v_SubAnimationFrame = 0;
  pp_Me->v_ITimerId = pp_Me->v_AnimIconFrame = 0;
  pp_Me->v_IndicatorMainDisplay = pp_Me->v_IndicatorSubDisplay = 0;
  AnimationTimerId = AnimationTimerV = AnimIconTimerId = AnimIconTimerV = 0;
  cal4_30CliShowMode((gv_CallShiftFlag & 2) != 0 ? 2 : 0);
  switch (pp_Me->v_State) {
    case 0: break;
    case MCC_NAVIG_S:
    case MCC_NAVIGSD_S: lk_menu_api_TerminateMenu(pp_Me); break;
    case 127:
    case 128:
    case 129:
      StopTimer(TIMER_LIST_TEXT_SLIDING);
      StopTimer(TIMER_LIST_VALUE_SLIDING);
      break;
    case 134:
    case 153: StopTimer(TIMER_DISPLAY); break;
    case 147:
      StopTimer(TIMER_ALARM_OUT);
      StopTimer(TIMER_USER_DELAY);
      break;
    default:
      StopTimer(TIMER_ICON);
      StopTimer(TIMER_ANIMATION);
      break;
  }
}

// ---------------------------------------------------------------- queries

bool lk6_3IsContextStored(u8 vp_ContextType) { return Count(InCallStack(vp_ContextType)) != 0; }

// Gives the 1-based level of the newest match, or 0 for none. Test for 0 before passing the result
// to lk6_1RestoreContext or lk6_ClearOneContext, where 0 means the newest level. LK_STATE_NEWEST
// matches any state; LK_STATE_NEWEST_STK looks at the stored FL_STK flag instead of the state.
u8 lk6_IsStateStored(u8 vp_ContextType, u16 vp_State) {
  const bool vl_InCall = InCallStack(vp_ContextType);
  const u8 n = Count(vl_InCall);
  const t_me* pl_Stack = Stack(vl_InCall);
  u8 vl_Found = 0;
  if (vp_State == LK_STATE_NEWEST) {
    vl_Found = n;
  } else {
    for (u8 l = n; l >= 1 && vl_Found == 0; --l) {
      if (vp_State == LK_STATE_NEWEST_STK) {
        const u32 b = (pl_Stack[l - 1].v_Flag & FL_STK) != 0;
        Trace(vl_InCall ? "MC_LK_IS_STATE_STORED(INCALL_STK, %d)" : "MC_LK_IS_STATE_STORED(NOCALL_STK, %d)",
              static_cast<int>(b));
        if (b) vl_Found = l;
      } else if (pl_Stack[l - 1].v_State == vp_State) {
        vl_Found = l;
      }
    }
  }
  if (vl_Found == 0)
    Trace("MC_LK_IS_STATE_STORED(NOT FOUND)");
  else
    Trace(vl_InCall ? "MC_LK_IS_STATE_STORED(INCALL, %d)" : "MC_LK_IS_STATE_STORED(NOCALL, %d)", vl_Found);
  return vl_Found;
}

const t_mcc* lk6_GetMccPtr(u8 vp_ContextType, u8 vp_ContextIndex) {
  if (vp_ContextType == CT_CURRENT) return gs_look.s_me.p_mcc;
  const bool vl_InCall = InCallStack(vp_ContextType);
  const u8 n = Count(vl_InCall);
  if (n == 0) {
    Trace(vl_InCall ? "lk6_GetMccPtr(INCALL, NULL)" : "lk6_GetMccPtr(NOCALL, NULL)");
    return nullptr;
  }
  // An index above the count falls back to the newest level, unlike Level, which rejects it.
  const u8 l = (vp_ContextIndex == 0 || vp_ContextIndex > n) ? n : vp_ContextIndex;
  Trace(vl_InCall ? "lk6_GetMccPtr(INCALL, %d)" : "lk6_GetMccPtr(NOCALL, %d)", l);
  return Stack(vl_InCall)[l - 1].p_mcc;
}

u8 lk6_IsUserWaitStored(u8 vp_ContextType, u16 vp_UserWaitId) {
  const bool vl_InCall = InCallStack(vp_ContextType);
  const t_me* pl_Stack = Stack(vl_InCall);
  for (u8 l = Count(vl_InCall); l >= 1; --l) {
    if (pl_Stack[l - 1].v_State != MCC_USER_EVENT_WAIT_S) continue;
    const t_mcc* pl_Mcc = pl_Stack[l - 1].p_mcc;
    // Only the newest waiting context decides. If level 1 waits for id 5 and level 3 for id 7,
    // asking for 7 gives 3, but asking for 5 gives 0.
    return (pl_Mcc != nullptr && pl_Mcc->v_attrib4 == vp_UserWaitId) ? l : 0;
  }
  return 0;
}

// With the number set to 0 the 1 to 24 test in RestoreUserData fails, so the animation is not
// restarted on restore. In-call levels are not touched.
void ClearTimerId(u8 vp_TimerId) {
  for (u8 i = 0; i < gv_IndexContextNoCall; ++i)
    if (ga_ContextNoCall[i].v_TimerId == vp_TimerId) ga_ContextNoCall[i].v_TimerId = 0;
}

// ---------------------------------------------------------------- widget events

u16 lk6_msg_to_opcode(u32 vp_RtkId) {
  // Relies on the timer ids from TIMER_00 to TIMER_06 being consecutive: the id three above the
  // first becomes EVT_TIMER_0 + 3. Operation types pass through the same test, so they must lie
  // outside that range.
  if (vp_RtkId >= lk_TimerId(TIMER_00) && vp_RtkId <= lk_TimerId(TIMER_06))
    return static_cast<u16>(EVT_TIMER_0 + (vp_RtkId - lk_TimerId(TIMER_00)));
  if (vp_RtkId == APPI_EDP_KEY_INFO_IND) return EVT_KEY_INFO;
  if (vp_RtkId == APPI_MMI_INTERNAL_IND) return EVT_INTERNAL;
  return EVT_NONE;
}

// The inverse for the seven timer events only; key and internal events give 0.
u32 lk6_opcode_to_msg(u32 vp_Opcode) {
  if (vp_Opcode >= EVT_TIMER_0 && vp_Opcode <= EVT_TIMER_6) return lk_TimerId(TIMER_00) + vp_Opcode - EVT_TIMER_0;
  return 0;
}

u16 lk6_get_opcode(const t_mes* pp_Mes) {
  return lk6_msg_to_opcode(pp_Mes->v_IsTimer ? pp_Mes->v_TimerID : pp_Mes->v_OperationType);
}

u16 lk6_context_event_parser(t_mes* pp_Mes) {
  const u16 vl_Code = lk6_get_opcode(pp_Mes);
  if (vl_Code == EVT_NONE) return 0;
  u16 vl_Sum = 0;
  // Each registered widget with a parser sees the event, and the sum of their answers is returned.
  // The sum is 0 both when no parser reacted and when the message has no event code.
  for (t_RestoreProc& r : p_current_me->a_RestoreProc) {
    if (r.v_RestoreType != RESTORE_NONE && r.p_EventParserFunc != nullptr)
      vl_Sum = static_cast<u16>(vl_Sum + r.p_EventParserFunc(r.s_RestoreData, vl_Code, pp_Mes));
  }
  return vl_Sum;
}

// ---------------------------------------------------------------- snapshots

void lk6_RegisterRestoreScrMem() { gs_look.s_me.s_RestoreScrMemProc.v_FlagUse = USE_RESTORE_SCRMEM; }
void lk6_InitRestoreScrMem() { gs_look.s_me.s_RestoreScrMemProc.v_FlagUse = NOT_USE_RESTORE_SCRMEM; }

u8 lk6_GetRestoreScrMemId() {
  for (u8 i = 0; i < NB_RESTORE_SCRMEM; ++i)
    if (ga_RestoreScrMem[i].v_FlagUse == 0) return i;
  return NB_RESTORE_SCRMEM;
}

// Takes the first free slot and notes its number in s_me. When none is free the use flag is
// switched off, so the stored copy claims no slot and its screen comes back through the widgets'
// restore functions alone.
void lk6_RunStoreScrMemProc() {
  auto& p = gs_look.s_me.s_RestoreScrMemProc;
  if (p.v_FlagUse != USE_RESTORE_SCRMEM) return;
  const u8 i = lk6_GetRestoreScrMemId();
  if (i == NB_RESTORE_SCRMEM) {
    Trace("RESTORE SCRMEM FULL");
    p.v_FlagUse = NOT_USE_RESTORE_SCRMEM;
    return;
  }
  std::memcpy(ga_RestoreScrMem[i].v_RestoreMem, vScreenMem, sizeof ga_RestoreScrMem[i].v_RestoreMem);
  ga_RestoreScrMem[i].v_FlagUse = 1;
  p.v_ScrMemId = i;
}

void lk6_RunRestoreScrMemProc() {
  auto& p = gs_look.s_me.s_RestoreScrMemProc;
  if (p.v_FlagUse == USE_RESTORE_SCRMEM && p.v_ScrMemId < NB_RESTORE_SCRMEM &&
      ga_RestoreScrMem[p.v_ScrMemId].v_FlagUse != 0) {
    std::memcpy(vScreenMem, ga_RestoreScrMem[p.v_ScrMemId].v_RestoreMem, sizeof ga_RestoreScrMem[0].v_RestoreMem);
    // The slot is free again as soon as the picture is back; s_me keeps the number, but it no
    // longer means ownership.
    ga_RestoreScrMem[p.v_ScrMemId].v_FlagUse = 0;
  } else {
    Trace("NOT RESTORE SCRMEM");
  }
}

void lk6_ClearRestoreScrMem(t_me* pp_Me, u8 vp_ContextType) {
  // The running context may still carry the slot number of a level it was copied to, so freeing by
  // that number would lose the stored level's picture.
  if (vp_ContextType == CT_CURRENT) return;
  auto& p = pp_Me->s_RestoreScrMemProc;
  if (p.v_FlagUse == USE_RESTORE_SCRMEM && p.v_ScrMemId < NB_RESTORE_SCRMEM)
    ga_RestoreScrMem[p.v_ScrMemId].v_FlagUse = 0;
  p.v_FlagUse = NOT_USE_RESTORE_SCRMEM;
}

// ---------------------------------------------------------------- restore procedures

void lk6_RunStoreProc() {
  for (t_RestoreProc& r : gs_look.s_me.a_RestoreProc) {
    // Stopping at the first empty slot is enough because registration fills the lowest free slot
    // and Release empties the whole array. Widgets therefore run in slot order, on store as on
    // restore.
    if (r.v_RestoreType == RESTORE_NONE) break;
    if (r.p_StoreFunc != nullptr) r.p_StoreFunc(r.s_RestoreData);
  }
}

void lk6_RunRestoreProc() {
  for (t_RestoreProc& r : gs_look.s_me.a_RestoreProc) {
    if (r.v_RestoreType == RESTORE_NONE) break;
    if (r.p_RestoreFunc != nullptr) r.p_RestoreFunc(r.s_RestoreData);
  }
}

namespace {
void Release(t_me* pp_Me, u8 vp_Mode, u8 vp_ContextType) {
  for (t_RestoreProc& r : pp_Me->a_RestoreProc) {
    if (r.v_RestoreType == RESTORE_NONE) continue;
    // Marked empty before the destroy function runs, so a lookup by type from inside it does not
    // find the slot being released. The whole record is zeroed afterwards.
    r.v_RestoreType = RESTORE_NONE;
    if (r.p_DestroyFunc != nullptr) r.p_DestroyFunc(r.s_RestoreData, vp_Mode, vp_ContextType);
    r = {};
  }
}
}  // namespace

void lk6_InitRestoreProc() {
  t_me& m = gs_look.s_me;
  // Mode 0 tells the destroy functions that the slot is being emptied after a store or replaced;
  // clearing a context passes mode 1.
  Release(&m, 0, CT_CURRENT);
  m.s_UserData.p_Menu = nullptr;
  m.v_SaveCtxKey = 0;
  m.p_JumpMcc = nullptr;
  m.v_Flag = 0;
}

void lk6_ClearRestoreProc(t_me* pp_Me, u8 vp_ContextType) {
  Release(pp_Me, 1, vp_ContextType);
  lk_menu_api_ReleaseMenuData(pp_Me);
  pp_Me->v_SaveCtxKey = 0;
  pp_Me->p_JumpMcc = nullptr;
  // Dropping a stored SIM toolkit context also has to end its session. The script runs in s_me, so
  // the running context is set aside, the edit buffer left by the script is destroyed, and the
  // context is put back. CT_CURRENT skips this.
  if ((pp_Me->v_Flag & FL_STK) != 0 && vp_ContextType != CT_CURRENT) {
    Trace("Terminate SIM-AT context");
    s_Scratch = gs_look.s_me;
    lk2_12start_menu_edit_fsm(mcc_st_session_terminated, nullptr);
    lk3_DestroyEditBuffer(&gs_look.s_me);
    gs_look.s_me = s_Scratch;
  }
  pp_Me->v_Flag = 0;
}

// Number of bytes copied from the caller's data at registration, so the caller's object must be at
// least that large. Types with size 0 store no data; an unlisted type copies the full
// LK_RESTORE_DATA_SIZE.
u16 lk6_GetRestoreDataSize(u16 vp_Type) {
  switch (vp_Type) {
    case RESTORE_IMAGE: return 64;
    case RESTORE_DSPTEXT: return 112;
    case RESTORE_TITLE: return 246;
    case RESTORE_SOFTKEY: return 150;
    case RESTORE_EDIT: return 24;
    case RESTORE_LIST: return 120;
    case RESTORE_LONGLIST: return 172;
    case RESTORE_CONTRAST:
    case RESTORE_SKIN: return 1;
    case RESTORE_TIMEOUT: return 8;
    case RESTORE_NONE:
    case RESTORE_MENU:
    case RESTORE_GAME:
    case RESTORE_BRENIX: return 0;
    default: return LK_RESTORE_DATA_SIZE;
  }
}

u8 lk6_GetRestoreProc(u16 vp_Type) {
  const t_RestoreProc* a = gs_look.s_me.a_RestoreProc;
  // A context holds at most one timeout: a second registration gets the slot of the first. Other
  // types may occupy several slots.
  if (vp_Type == RESTORE_TIMEOUT)
    for (u8 i = 0; i < LK_NB_RESTORE; ++i)
      if (a[i].v_RestoreType == RESTORE_TIMEOUT) return i;
  for (u8 i = 0; i < LK_NB_RESTORE; ++i)
    if (a[i].v_RestoreType == RESTORE_NONE) return i;
  return LK_NO_RESTORE_PROC;
}

u8 lk6_RegisterRestoreProcedure(u16 vp_Type, const void* pp_Data, t_RestoreStoreFunc pp_Store,
                                t_RestoreStoreFunc pp_Restore, t_RestoreParserFunc pp_Parser,
                                t_RestoreDestroyFunc pp_Destroy) {
  const u8 i = lk6_GetRestoreProc(vp_Type);
  if (i == LK_NO_RESTORE_PROC) {
    Trace("RESTORE_PROC_FULL");
    return LK_NO_RESTORE_PROC;
  }
  t_RestoreProc& r = gs_look.s_me.a_RestoreProc[i];
  // True when a timeout replaces an earlier one; the old entry is destroyed before its data is
  // overwritten.
  if (r.v_RestoreType == vp_Type) {
    if (r.p_DestroyFunc != nullptr) r.p_DestroyFunc(r.s_RestoreData, 0, CT_CURRENT);
    r.p_DestroyFunc = nullptr;
  }
  // Bytes beyond the copied size read as zero, and with a null pp_Data the whole record does.
  std::memset(r.s_RestoreData, 0, sizeof r.s_RestoreData);
  r.v_RestoreType = vp_Type;
  r.p_StoreFunc = pp_Store;
  r.p_RestoreFunc = pp_Restore;
  r.p_EventParserFunc = pp_Parser;
  r.p_DestroyFunc = pp_Destroy;
  if (pp_Data != nullptr) {
    // The image record holds a host pointer: it is copied at its host size.
    const size_t n = vp_Type == RESTORE_IMAGE ? sizeof(t_DspImage) : lk6_GetRestoreDataSize(vp_Type);
    std::memcpy(r.s_RestoreData, pp_Data, n);
  }
  if (vp_Type == RESTORE_IMAGE || vp_Type == RESTORE_DSPTEXT) lk_find_and_make_relation(i);
  return i;
}

u8 lk6_RegisterRestoreProc(u16 vp_Type, const void* pp_Data, t_RestoreStoreFunc pp_Store,
                           t_RestoreStoreFunc pp_Restore, t_RestoreDestroyFunc pp_Destroy) {
  return lk6_RegisterRestoreProcedure(vp_Type, pp_Data, pp_Store, pp_Restore, nullptr, pp_Destroy);
}

// LK_NO_RESTORE_PROC as slot means the first slot of that type; a real slot number must also match
// the type. The pointer leads into s_me, so it must not be kept across a store, restore or clear,
// which empty or replace the slots.
void* lk6_GetRestoreData(u16 vp_Type, u8 vp_Slot) {
  t_RestoreProc* a = gs_look.s_me.a_RestoreProc;
  if (vp_Slot == LK_NO_RESTORE_PROC) {
    for (u8 i = 0; i < LK_NB_RESTORE; ++i)
      if (a[i].v_RestoreType == vp_Type) return a[i].s_RestoreData;
    return nullptr;
  }
  if (vp_Slot < LK_NB_RESTORE && a[vp_Slot].v_RestoreType == vp_Type) return a[vp_Slot].s_RestoreData;
  return nullptr;
}
