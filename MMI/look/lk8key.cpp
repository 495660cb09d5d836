// Key waits: the wait starts and their states, with the time-outs, the
// long presses and the messages that end or interrupt each wait.
#include <cstring>

#include "aoc.h"
#include "call.h"
#include "hen0data.h"
#include "lk8nav.h"
#include "lk9int.h"
#include "lk8instr.h"
#include "melody.h"
#include "mms.h"
#include "pap.h"
#include "rtke.h"
#include "settings.h"
#include "st.h"

// Makes the handset's script pause until a key, a time-out or another message decides how it goes
// on. Each wait is a pair: a start function records the key filter, the state and the restore
// value in t_me, and a state handler then judges the message in s_mes against them. A handler
// returns 0 to let the script run on, 1 when the message is dealt with and the wait stays, and 2
// to pass the message on. Returning 0 after stepping p_mcc ends the wait, while returning 0
// without stepping runs the same start function again. Messages that must not interrupt are put in
// the store for a later script.
u8 gv_KeyInfo;
const t_mcc* p_mcc_save;
u16 v_State_save;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsInd;
using lkinstr::InStk;
using lkinstr::Stop;
using lkinstr::Keep;

enum : u8 { OK_TONE = 56, ERR_TONE = 80, DIGIT_TONE = 85 };
enum : u16 { RESTORE_WAIT = 4, RESTORE_INCALL = 63, RESTORE_ACCEPT = 64 };
enum : u8 { STK_SESSION_EDITOR_FIRST = 37, STK_SESSION_EDITOR_LAST = 39, CALL_STATE_MT_ALERT = 4,
            CALL_SCREEN_STATE = 147 };
enum : u32 { LK_FLAG_AT_CALL = 1u << 23 };
enum : u32 { STK_NO_RESP_TICKS = 13002, NET_SEARCH_TICKS = 542 };

void Next(t_me* pp_Me) { ++pp_Me->p_mcc; }
bool IsKey() { return !M().v_IsTimer && M().v_OperationType == APPI_EDP_KEY_INFO_IND; }
bool FromMms() { return rtk_IdentityProcess(M().s_Transmitter) == LK_PROCESS_MMS; }
u8 MmsPrimitive() { return lk_MmsPrimitive(M().v_OperationType); }
// The filter comes from the instruction through Begin, so this is meaningful only once a wait has
// begun. vp_Long differs by wait: a constant in some, v_LongKeyFlag in the call waits.
bool InFilter(const t_me* pp_Me, u32 vp_Long) {
  return lk2_33key_in_filter(M().v_KeyInfo, M().v_DigitValue, pp_Me->v_KeyFilter, vp_Long, M().v_TypeOfPress);
}
bool IsVolume(u8 k) { return k == LK_K_VOL_UP || k == LK_K_VOL_DOWN; }
void AcceptTone() {
  if (!keytone_volume_display) generate_key_tone(OK_TONE);
}
// The message is one the wait kept and the dispatcher hands back: keeping
// it again would hand it back for ever.
bool IsReplay() {
  // Matching is by v_Inparam against entries marked v_Restored. A message whose v_Inparam is 0
  // never counts as a replay.
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable)
    if (e.v_Restored && e.s_mes.v_Inparam != 0 && e.s_mes.v_Inparam == s_mes.v_Inparam) return true;
  return false;
}
// Leaves p_mcc on the wait instruction, so its attributes stay readable and a restart finds the
// same instruction. vp_Restore goes into v_MsgToBeRestored.
u16 Begin(t_me* pp_Me, u16 vp_State, u16 vp_Restore) {
  pp_Me->v_KeyFilter = pp_Me->p_mcc->v_attrib3;
  pp_Me->v_State = vp_State;
  pp_Me->v_MsgToBeRestored = vp_Restore;
  return 1;
}
// Steps past the wait instruction before returning 0; without the step the same wait would begin
// again.
u16 End(t_me* pp_Me) {
  Next(pp_Me);
  return 0;
}
// A toolkit command waits for its answer while the script shows a screen.
bool StkWaiting() {
  return gs_look.v_State != MMI_STATE_INIT && gs_look.v_State != MMI_STATE_WAIT && InStk();
}
// One-shot, so each call gives the toolkit answer a fresh 13002 ticks. When it runs out, the
// MCC_GETKEY state ends its wait.
void RestartStkNoResp() {
  RtkStartTimer(lk_TimerId(TIMER_STK_NO_RESP), LK_MMI_TASK, STK_NO_RESP_TICKS, RTK_TIMER_ONE_SHOT, 131);
}
// Re-initialises the script machine and passes the message.
u16 Pass(t_me* pp_Me) {
  // Unlike a plain return of 2, this abandons the current script position first, so the message
  // meets a freshly initialised machine.
  lk2_11init_menu_edit_fsm();
  pp_Me->v_OpenedWithEditStart = false;
  return 2;
}
// The tone number is the base plus the digit: digit 5 gives 85 + 5 = 90. The edit buffer is
// initialised before the write, so the digit starts a new entry.
void DigitToEditBuffer(u8 vp_Digit) {
  generate_key_tone(static_cast<u8>(DIGIT_TONE + vp_Digit));
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(lk2_40DigitToString(vp_Digit));
}
// The modulo keeps the table index within 0 to 5, even if mel_vol is larger.
void ApplyMelodyLevel() { hmel1_SetMultiPolyMelodyVolume(MelodyLevel[mel_vol % 6]); }
// The no-registration indication the handset counts once: the melody stops.
void NoRegistrationMelody() {
  if (IsOp(lkop::APPI_NET_NO_REGISTRATION_IND) && gv_Count_NoRegi_IND == 1) lk_StopAllMelodies();
}

}  // namespace

// Builds one 32-bit mask from two 16-bit attributes: 0x0001 and 0x8008 give 0x00018008. The script
// must run this before the in-call wait that reads it; the accept/reject wait overwrites the mask
// from its own attribute.
u16 lk8_MccLongFilter(t_me* pp_Me) {
  pp_Me->v_LongKeyFlag = static_cast<u32>(pp_Me->p_mcc->v_attrib3) << 16 | pp_Me->p_mcc->v_attrib4;
  return End(pp_Me);
}

// ---------------------------------------------------------------- MCC_GETKEY

u16 lk8_MccGetKey(t_me* pp_Me) {
  gv_KeyInfo = 0;
  if (StkWaiting()) {
    // Editors 37 to 39 keep the command type they already have; for any other editor it becomes
    // '$'.
    const u8 e = gs_Editor.v_Editor;
    if (e < STK_SESSION_EDITOR_FIRST || e > STK_SESSION_EDITOR_LAST) gv_TypeofCommand = '$';
    RestartStkNoResp();
  }
  return Begin(pp_Me, MCC_GETKEY_S, RESTORE_WAIT);
}

u16 lk8_MccGetKeyS(t_me* pp_Me) {
  // Two timers end the wait as if a key had come; other timers are swallowed. gv_KeyInfo was
  // cleared at the start and this path does not set it.
  if (M().v_IsTimer) return IsTimer(TIMER_CALL_DTMF_STRING) || IsTimer(TIMER_STK_NO_RESP) ? End(pp_Me) : 1;
  if (IsKey()) {
    if (InFilter(pp_Me, 0x8008)) {
      const u16 f = pp_Me->v_KeyFilter;
      const u8 k = M().v_KeyInfo;
      // A held clear key counts as a plain clear when the filter has bit 0x0004 but not 0x0008:
      // filter 0x0004 reports LK_K_CLEAR, filter 0x000C leaves gv_KeyInfo alone. The ear key
      // likewise reports as send when bit 0x0001 is set.
      if (k == LK_K_CLEAR_HELD && (f & 0x0008) == 0 && (f & 0x0004) != 0)
        gv_KeyInfo = LK_K_CLEAR;
      else if (k == LK_K_EAR && ((f & 0x7FFF) & 0x0001) != 0)
        gv_KeyInfo = LK_K_SEND;
      AcceptTone();
      Stop(TIMER_STK_NO_RESP);
      return End(pp_Me);
    }
    generate_key_tone(ERR_TONE);
    // Even a refused key shows that the user is there, so the toolkit countdown starts afresh.
    if (StkWaiting()) RestartStkNoResp();
    return 1;
  }
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    Stop(TIMER_STK_NO_RESP);
    return lk8_Yield();
  }
  if (IsInd()) {
    NoRegistrationMelody();
    return lk8_Yield();
  }
  // Primitive 0 from the multimedia process is dropped here; anything else that reaches this point
  // is stored.
  if (FromMms() && MmsPrimitive() == 0) return 1;
  return Keep();
}

// ---------------------------------------------------------------- MCC_GETKEY_TIMER

u16 lk8_MccGetKeyTimer(t_me* pp_Me) {
  RtkStartTimer(lk_TimerId(TIMER_NET_SEARCH_RESTART), LK_MMI_TASK, NET_SEARCH_TICKS, RTK_TIMER_ONE_SHOT, 6);
  return Begin(pp_Me, MCC_GETKEY_TIMER_S, RESTORE_WAIT);
}

u16 lk8_MccGetKeyTimerS(t_me* pp_Me) {
  if (M().v_IsTimer) return IsTimer(TIMER_NET_SEARCH_RESTART) ? End(pp_Me) : 1;
  if (IsKey()) {
    if (InFilter(pp_Me, 0x8000)) {
      AcceptTone();
      return End(pp_Me);
    }
    generate_key_tone(ERR_TONE);
    return 1;
  }
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) return lk8_Yield();
  if (!IsInd()) return Keep();
  if (IsOp(lkop::APPI_NET_NO_REGISTRATION_IND) && gv_Count_NoRegi_IND == 1) {
    lk_StopAllMelodies();
    return lk8_Yield();
  }
  // These events are stored and the wait is restarted rather than left. A replayed one must yield
  // instead, or storing and restarting would repeat without end.
  const bool vl_Held = IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND) ||
                       lk_IsStkIndMsg(&s_mes) || (FromMms() && MmsPrimitive() == 12);
  if (!vl_Held || IsReplay()) return lk8_Yield();
  lk5_0StoreMsg(&s_mes);
  SetAbortedId(1);
  return 0;  // the wait starts again
}

// ---------------------------------------------------------------- MCC_TGETKEY

u16 lk8_MccTGetKey(t_me* pp_Me) {
  // Stops a countdown left from an earlier wait before registering the new one. An attribute of 5
  // registers 5000; 0 takes the time from the script variable instead.
  Stop(TIMER_TGETKEY_TIMEOUT);
  const u16 a4 = pp_Me->p_mcc->v_attrib4;
  lk6_look_timeout_register(TIMER_TGETKEY_TIMEOUT, a4 != 0 ? a4 * 1000u : lk3_6ReadVariable());
  return Begin(pp_Me, MCC_TGETKEY_S, RESTORE_WAIT);
}

u16 lk8_MccTGetKeyS(t_me* pp_Me) {
  if (M().v_IsTimer) return IsTimer(TIMER_TGETKEY_TIMEOUT) ? End(pp_Me) : 1;
  if (IsKey()) {
    if (InFilter(pp_Me, 0)) {
      AcceptTone();
      Stop(TIMER_TGETKEY_TIMEOUT);
      return End(pp_Me);
    }
    generate_key_tone(ERR_TONE);
    return 1;
  }
  if (IsInd()) return lk8_Yield();
  return Keep();
}

// ---------------------------------------------------------------- MCC_GETKEY_INCALL

u16 lk8_MccGetKeyInCall(t_me* pp_Me) {
  pp_Me->v_backUpActSg = pp_Me->p_mcc->v_attrib1;
  gv_accept_long_key = 1;
  if (CheckInCallState()) lk2_set_keyboard(KBD_GETKEY_INCALL);
  Begin(pp_Me, MCC_GETKEY_INCALL_S, RESTORE_INCALL);
  // A stored call screen, state 147, is brought back as soon as the wait is set up. Index 0 means
  // none is stored; the charge time flag and the icons are switched off before the restore.
  const u8 vl_Index = lk6_IsStateStored(1, CALL_SCREEN_STATE);
  if (vl_Index != 0) {
    aoc0_7SetAocShowTimeFlag(0);
    DisableMainLcdIcon();
    lk6_1RestoreContext(1, vl_Index);
  }
  return 1;
}

u16 lk8_MccGetKeyInCallS(t_me* pp_Me) {
  // Saved on every message, before End can step p_mcc, so the copy points at the wait instruction
  // itself.
  p_mcc_save = pp_Me->p_mcc, v_State_save = pp_Me->v_State;
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (InFilter(pp_Me, pp_Me->v_LongKeyFlag)) {
      // With gv_IgnoreLongPress_Aftershort at 1, a long ear press is swallowed without a tone and
      // the wait goes on, although the filter let it through.
      const bool vl_LongEar = k == LK_K_EAR && M().v_TypeOfPress == 1 && gv_IgnoreLongPress_Aftershort == 1;
      if (vl_LongEar) return 1;
      if (k == LK_K_DIGIT)
        DigitToEditBuffer(M().v_DigitValue);
      else if (k != LK_K_UP && k != LK_K_DOWN && !IsVolume(k))
        AcceptTone();
      return End(pp_Me);
    }
    if (k != LK_K_EAR) generate_key_tone(ERR_TONE);
    return 1;
  }
  const u8 t = lk2_34GetMsgType(&s_mes);
  if (t == LK_MSG_IND) {
    if (IsOp(APPI_EDP_KEY_RELEASED_IND)) {
      // Outside a call the release only restarts this wait. In a call it is passed on without
      // re-initialising the script machine, unlike the other indications below.
      if (!CheckInCallState()) return 0;  // the wait starts again
      pp_Me->v_OpenedWithEditStart = false;
      return 2;
    }
    if (IsOp(lknav::MAPI_IRMC_INBOX_OBJECT_IND)) {
      cal4_30CliShowMode(2);
      gv_AocDisplayFlag = 2;
    }
    return Pass(pp_Me);
  }
  if (t == LK_MSG_CNF || t == LK_MSG_ERR) {
    const u16 op = M().v_OperationType;
    // These call, toolkit and SMS results are passed on at once, whoever sent them. Only other
    // results from the multimedia process can be kept, and only the first time round.
    const bool vl_Listed = op == lknav::APPI_CALL_DISCONNECT_CNF || op == lknav::APPI_CALL_DISCONNECT_ERR ||
                           op == lknav::APPI_STK_SEND_SM_CNF || op == lknav::APPI_STK_SEND_SM_ERR ||
                           op == lknav::APPI_SMS_SEND_MSG_CNF || op == lknav::APPI_SMS_SEND_MSG_ERR;
    if (!vl_Listed && FromMms() && !IsReplay()) {
      const u8 p = MmsPrimitive();
      if (p == 0 || p == 1 || p == 2 || p == 4 || p == 12 || p == 17) return Keep();
    }
    return Pass(pp_Me);
  }
  return 1;
}

// ---------------------------------------------------------------- MCC_GETKEY_ACCEPT_REJECT

bool lk8_RingerVolumeKey(u8 vp_Key, u8 vp_TypeOfPress) {
  // False leaves the key to the caller, which happens for other keys and for long presses. At
  // either limit the key is still consumed and the level applied again.
  if (!IsVolume(vp_Key) || vp_TypeOfPress == 1) return false;
  // While the ringer ramps up, the step starts from the level reached, not the old setting: ramp 3
  // and volume up give 4.
  if (vl_increase_vol != 0) {
    mel_vol = vl_increase_vol;
    vl_increase_vol = 0;  // the ramp ends
  }
  if (vp_Key == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
  if (vp_Key == LK_K_VOL_DOWN && mel_vol > 1) --mel_vol;
  ApplyMelodyLevel();
  return true;
}

u16 lk8_MccGetKeyAcceptReject(t_me* pp_Me) {
  pp_Me->v_LongKeyFlag = pp_Me->p_mcc->v_attrib5;
  u8 vl_Kbd = KBD_GETKEY_INCALL;
  // The accept/reject keyboard needs a call in the alerting state; otherwise the ordinary in-call
  // keyboard is set. A restarted wait runs this choice again.
  if ((gs_look.v_flag & LK_FLAG_AT_CALL) != 0 && cal4_3IsCallInState(CALL_STATE_MT_ALERT))
    vl_Kbd = KBD_GETKEY_ACCEPT_REJECT;
  else if (CheckInCallState() && cal4_28IsSpeechCallInState(CALL_STATE_MT_ALERT))
    vl_Kbd = KBD_GETKEY_ACCEPT_REJECT;
  lk2_set_keyboard(vl_Kbd);
  return Begin(pp_Me, MCC_GETKEY_ACCEPT_REJECT_S, RESTORE_ACCEPT);
}

u16 lk8_MccGetKeyAcceptRejectS(t_me* pp_Me) {
  if (M().v_IsTimer) return IsTimer(TIMER_AUTO_ANSWER) ? lk8_Yield() : 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (InFilter(pp_Me, pp_Me->v_LongKeyFlag)) {
      if (k == LK_K_DIGIT) DigitToEditBuffer(M().v_DigitValue);
      return End(pp_Me);
    }
    // With any-key answer on, this key ends the wait even though the filter refused it.
    if (k == LK_K_INT && gv_eep_anykey_answer == 1) return End(pp_Me);
    if (lk8_RingerVolumeKey(k, M().v_TypeOfPress)) return 1;
    // Short volume presses were consumed just above, so only long ones arrive here; they and the
    // ear key are ignored without an error tone.
    if (IsVolume(k) || k == LK_K_EAR) return 1;
    generate_key_tone(ERR_TONE);
    return 1;
  }
  const u16 op = M().v_OperationType;
  if (IsInd()) {
    if (op == APPI_EDP_KEY_RELEASED_IND) {
      if (!CheckInCallState() && (gs_look.v_flag & LK_FLAG_AT_CALL) == 0) return 0;  // the wait starts again
      return 2;
    }
    if (op == lkop::APPI_CALL_ASYNC_DISCONNECT_IND || op == lknav::APPI_CALL_ANSWER_IND ||
        op == APPI_CALL_DISCONNECT_IND) {
      // During a toolkit session the script machine is left as it is. This test must precede the
      // sender test below, because Pass would re-initialise it regardless.
      if (!InStk()) lk2_11init_menu_edit_fsm();
      pp_Me->v_OpenedWithEditStart = false;
      return 2;
    }
    if (op == lknav::MAPI_ATP_COM_INFO_IND || op == lknav::MAPI_ATP_CONNECT_IND ||
        rtk_IdentityProcess(M().s_Transmitter) == LK_PROCESS_CALL_SPV)
      return Pass(pp_Me);
    if (op == lkop::APPI_PAP_BAT_FIELD_STATUS_IND) return 1;
    return Keep();
  }
  if (op == lknav::APPI_CALL_DISCONNECT_CNF || op == lknav::APPI_CALL_DISCONNECT_ERR) return Pass(pp_Me);
  return Keep();
}

// ---------------------------------------------------------------- messaging engine and multimedia waits

u16 lk8_MccGetKeyInBnx(t_me* pp_Me) { return Begin(pp_Me, MCC_GETKEY_IN_BNX_S, RESTORE_WAIT); }

u16 lk8_MccGetKeyInBnxS(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (InFilter(pp_Me, 0x8000)) {
      if (k != LK_K_UP && k != LK_K_DOWN && !IsVolume(k)) AcceptTone();
      return End(pp_Me);
    }
    generate_key_tone(ERR_TONE);
    return 1;
  }
  if (!IsInd()) return Keep();
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    Stop(TIMER_BRENIX_ANIM), Stop(TIMER_BRENIX);
    lk2_ResetScript();
    return 2;
  }
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND)) {
    // The context is stored before the script is reset; the other way round, the position to come
    // back to would already be gone.
    lk6_0StoreContext(1, 1);
    lk2_ResetScript();
    return 2;
  }
  if (IsOp(MOBI_CLK_EVENT_IND)) return 1;
  return lk8_Yield();
}

u16 lk8_MccGetKeyInMms(t_me* pp_Me) { return Begin(pp_Me, MCC_GETKEY_IN_MMS_S, RESTORE_WAIT); }

u16 lk8_MccGetKeyInMmsS(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (!InFilter(pp_Me, 0)) {
      generate_key_tone(ERR_TONE);
      return 1;
    }
    // While a melody plays, volume keys set its level and the wait goes on. The lower limit is 0
    // here, whereas the ringer keys stop at 1.
    if (IsVolume(k) && smafplaying2 != 0) {
      if (k == LK_K_VOL_UP && mel_vol < 5) ++mel_vol;
      if (k == LK_K_VOL_DOWN && mel_vol > 0) --mel_vol;
      ApplyMelodyLevel();
      return 1;
    }
    bool vl_Edge = false;
    // An edge key changes only the tone; the wait ends either way. With position 40 and view size
    // 100, down is an edge for a page size of 130 (140 > 130) but not for 140. Left on slide 1 and
    // right on the last slide are edges too.
    if ((gv_MmsMsgStatus & 0x06) != 0) {
      const bool vl_Scrolls = (gv_MmsDisplayStatus & 0x02) != 0;
      vl_Edge = (k == LK_K_UP && (!vl_Scrolls || gv_MmsScrollPosition == 0)) ||
                (k == LK_K_DOWN &&
                 (!vl_Scrolls || gv_MmsScrollPosition + gv_MmsScrollViewSize > gv_MmsScrollPageSize)) ||
                (k == LK_K_LEFT && gv_NumSlide == 1) || (k == LK_K_RIGHT && gv_NumSlide == gv_TotalSlide);
    }
    generate_key_tone(vl_Edge ? ERR_TONE : OK_TONE);
    return End(pp_Me);
  }
  if (!IsInd()) {
    if (FromMms() && MmsPrimitive() == 1) return 1;
    return Keep();
  }
  const u16 op = M().v_OperationType;
  if (op == lkop::APPI_CALL_USER_ALERT_IND || op == lknav::APPI_CALL_NOTIFICATION_IND ||
      op == APPI_CALL_MO_SETUP_IND) {
    lk6_0StoreContext(1, 1);
    lk2_ResetScript();
    // Sent after the context is stored and the script reset, so the multimedia controller is told
    // of the interruption once the screen can be resumed.
    mms3_104CallMmsctrDalPostMsg(0);
    return 2;
  }
  const bool vl_Low = op == lkop::APPI_PAP_BAT_FIELD_STATUS_IND || op == MOBI_CLK_EVENT_IND;
  // Battery and clock indications interrupt only when check_low_info() holds and gv_LowBattery is
  // 'c'; otherwise they are swallowed just below. The result of the yield is dropped in favour of
  // 2.
  if (op == lkop::MOBI_CLK_ALARM_EVENT_IND || op == lknav::MAPI_IRMC_INBOX_OBJECT_IND ||
      (vl_Low && check_low_info() && gv_LowBattery == 'c')) {
    lk8_Yield();
    mms3_104CallMmsctrDalPostMsg(0);
    return 2;
  }
  if (vl_Low) return 1;
  // Only the first counted loss of registration interrupts; later ones are swallowed.
  if (op == lkop::APPI_NET_NO_REGISTRATION_IND) return gv_Count_NoRegi_IND == 1 ? lk8_Yield() : 1;
  if (FromMms() && (MmsPrimitive() == 12 || MmsPrimitive() == 28)) mms3_104CallMmsctrDalPostMsg(0);
  return lk8_Yield();
}

u16 lk8_MccGetKeyMsgboxInMms(t_me* pp_Me) { return Begin(pp_Me, MCC_GETKEY_MSGBOX_IN_MMS_S, RESTORE_WAIT); }

u16 lk8_MccGetKeyMsgboxInMmsS(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    if (InFilter(pp_Me, 0)) {
      AcceptTone();
      // The key ends the box early, so its display timer is stopped and cannot fire into the next
      // step.
      Stop(TIMER_DISP);
      return End(pp_Me);
    }
    generate_key_tone(ERR_TONE);
    return 1;
  }
  if (!IsInd()) return Keep();
  // Primitive 19 is passed on directly, without the yield that other indications get.
  if (FromMms() && MmsPrimitive() == 19) return 2;
  NoRegistrationMelody();
  return lk8_Yield();
}
