// World-time, alarm, infrared and browser instructions and their waits.
#include <cstdio>

#include "din0state.h"
#include "dkbd.h"
#include "lk6ctx.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk8edit.h"
#include "lk8instr.h"
#include "melody.h"
#include "org.h"
#include "pap.h"
#include "rtke.h"
#include "smtp.h"

// Runs the organiser's instructions as pairs of steps: one function draws a screen, stores its
// wait in v_State and returns 1, and that wait then judges each incoming message as a timer, a key
// or an indication. A message that a wait consumes returns 1, and a key that closes a screen sets
// v_State to 0 before Next. The ringing alarm keeps its kind, number and phase in
// DspAlarmOutState, which the drawing, snooze and melody helpers share. The infrared waits depend
// on the state held by the smtp0 functions, which decides whether a transfer goes on without its
// screen.
t_DspAlarmOutState DspAlarmOutState;
u8 gv_AlarmSnoozeCount, gv_sms_extract_email;

namespace {

using lkinstr::M;
using lkinstr::IsOp;
using lkinstr::IsTimer;
using lkinstr::IsKey;
using lkinstr::IsInd;
using lkinstr::Stop;
using lkinstr::Next;
using lkinstr::Keep;

enum : u16 { TXT_MORNING_CALL = 923, LABEL_CONFIRM = 811, LABEL_SNOOZE = 977,
             STATE_ALARM_OUT_S = MCC_DISP_ALARM_OUT_S, RESTORE_WAIT = 4, RESTORE_ALL = 63,
             MAPI_IRMC_ABORT_OPERATION_IND = 0x523B, MAPI_IRMC_DISCOVERY_FAIL_IND = 0x5253 };
// MAX_SNOOZES bounds gv_AlarmSnoozeCount: a morning call offers a snooze at counts 0 to 4 and none
// from 5 on.
enum : u8 { USER_DELAY_TICKS = 11, BLINK_TICKS = 76, SNOOZE_NO_INPUT = 4, SNOOZE_KEY = 5, MAX_SNOOZES = 5,
            KIND_LIST = 0, KIND_MORNING = 1, SCREEN_ENDED = 0, SCREEN_SHOWN = 2, SCREEN_MELODY = 3,
            ALARM_PRIORITY = 133, ALARM_RECORD = 14, ALARM_TIME_AT = 2, CITY_LAST = LK_NB_CITIES - 1 };

// Resets the script and supplies the 2 in one call, so a wait can leave with a single return.
u16 ResetPass() {
  lk2_ResetScript();
  return 2;
}
// Stops the timer first so that a restart leaves no earlier run pending. The timer is one-shot, so
// whatever should repeat, such as the alarm's blinking, has to be started again by its handler.
void StartTicks(u8 vp_Timer, u32 vp_Ticks) {
  Stop(vp_Timer);
  RtkStartTimer(lk_TimerId(vp_Timer), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, 1);
}
// Drops a stored idle context waiting in this screen.
void DropStored(u16 vp_State) {
  // The lookup's non-zero answer is also what names the context to clear; zero means none is
  // stored. The infrared waits call this before storing themselves, so one screen is not stored
  // twice.
  if (const u8 l = lk6_IsStateStored(CT_NOCALL, vp_State); l != 0) lk6_ClearOneContext(CT_NOCALL, l);
}
// LK_K_CLEAR_HELD is in the set because the world-time and alarm waits let it through their
// press-type test, which drops other keys with a non-zero type.
bool ClosingKey(u8 k) {
  return k == LK_K_CLEAR_HELD || k == LK_K_CLEAR || k == LK_K_SEND || k == LK_K_END || k == LK_K_LSOFT ||
         k == LK_K_RSOFT || k == LK_K_INT;
}
u16 EndWithTone(t_me* pp_Me) {
  generate_key_tone(LK_TONE_KEY);
  pp_Me->v_State = 0;
  return Next(pp_Me);
}

// ---- the ringing alarm

bool OnlyForAlarmOrCharging() { return Org_IsAutopowerOn() || lk_IsChargingPowerOn(); }

// Decides both the softkey label and whether Snooze saves anything, so the two agree. In the list
// only entry 0 can snooze, and only with v_NoSnooze at 0; a kind other than list or morning call
// gets none.
bool SnoozeOffered() {
  const t_DspAlarmOutState& a = DspAlarmOutState;
  if (a.v_Kind == KIND_LIST) return a.v_Number == 0 && a.v_NoSnooze == 0;
  return a.v_Kind == KIND_MORNING && gv_AlarmSnoozeCount < MAX_SNOOZES;
}

// Does nothing when no snooze is on offer, so callers need not check first.
void Snooze(u8 vp_Reason) {
  if (SnoozeOffered()) Org_SaveAlarmSnooze(vp_Reason);
}

// Sends the melody's stop message as well, so a caller that ends the alarm needs no separate step
// to silence it.
void StopAlarmTimers() {
  Stop(TIMER_ALARM_OUT);
  Stop(TIMER_ALARM_OUT_NOINPUT);
  Stop(TIMER_USER_DELAY);
  Stop(TIMER_VIB);
  hmel1_21SendStopMessage(0, 3);
}

// Callers save a snooze before this, since it may switch the phone off when it was powered only
// for the alarm or for charging.
void EndAlarmScreen() {
  if (!OnlyForAlarmOrCharging()) {
    lk_SetIndicatorFlag(nullptr, 0);
    lk_DisplayIndicator(gs_look.s_me.v_IndicatorMainDisplay, gs_look.s_me.v_IndicatorSubDisplay);
  } else {
    // Back to the off or charging state: the environment's switch-off.
    lk4_3SwitchOff();
  }
  StopAlarmTimers();
}

// The stored alarm's time still matches the clock (hours and minutes).
bool AlarmStillDue() {
  u8 rec[ALARM_RECORD] = {};
  HEE_ReadAlarm(rec, DspAlarmOutState.v_Number);
  // The clock word holds the hours in its low 5 bits and the minutes in the next 6. At 07:30 it
  // ends in 30 * 32 + 7 = 967, and 967 & 0x1F gives 7 while (967 >> 5) & 0x3F gives 30. A word of
  // 0 counts as not due.
  const u32 now = RtcGetDateNTime32Bit();
  const u8 mins = rec[ALARM_TIME_AT + 1], hrs = rec[ALARM_TIME_AT + 2];
  return now != 0 && (now & 0x1F) == hrs && ((now >> 5) & 0x3F) == mins;
}

void PlayAlarm() {
  const t_DspAlarmOutState& a = DspAlarmOutState;
  if ((a.v_Kind == KIND_LIST && a.v_Number == 0) || a.v_Kind == KIND_MORNING) {
    // The start message is sent while quiet mode reads as off, and the user's setting is put back
    // straight after. Other list entries go through Org_PlayMelody with the setting untouched.
    const u8 quiet = mmi_quiet_mode_onoff;
    mmi_quiet_mode_onoff = 0;
    hmel1_20SendStartMessage(LK_ALARM_MELODY, lk_GetSettingField(LK_BLOCK_VOLUMES, 17, 3), ALARM_PRIORITY, 0, 0, 0);
    mmi_quiet_mode_onoff = quiet;
  } else {
    Org_PlayMelody(LK_ALARM_MELODY);
  }
}

// ---- infrared

bool Receiving() { return smtp0_IsIrdaState(IRDA_ALL_SERVER); }

bool IsStkInterruption(u16 op) {
  switch (op) {
    case lknav::APPI_STK_SELECT_ITEM_IND:
    case lknav::APPI_STK_DISPLAY_TEXT_IND:
    case lknav::APPI_STK_SETUP_CALL_IND:
    case lknav::APPI_STK_GET_INPUT_IND:
    case 0x3633:  // APPI_STK_GET_INKEY_IND
    case APPI_STK_NOTIFICATION_IND:
      return true;
    default:
      return false;
  }
}

// An indication that takes the screen from a running receive.
bool ReceiveInterruption(u16 op, bool* pp_Full) {
  *pp_Full = false;
  // A call asks for the full takeover, which makes the caller reset the whole script instead of
  // only the menu and edit state machine.
  if (op == lkop::APPI_CALL_USER_ALERT_IND || op == APPI_CALL_MO_SETUP_IND) {
    *pp_Full = true;
    return true;
  }
  if (op == lkop::MOBI_CLK_ALARM_EVENT_IND) return true;
  // Counts only at the first such indication, so repeats do not take the screen again.
  if (op == lkop::APPI_NET_NO_REGISTRATION_IND) return gv_Count_NoRegi_IND == 1;
  // The sender is checked too, so the primitive test applies only to messages from the MMS
  // process.
  if (rtk_IdentityProcess(M().s_Transmitter) == LK_PROCESS_MMS && lk_MmsPrimitive(op) == 12) return true;
  return IsStkInterruption(op);
}

// The reply row of the client's request (null when out of the table).
const t_ce* ClientRow(const t_mcc* m) {
  // The instruction's v_attrib2 is the row index, so it is checked against the table size before
  // use.
  const t_ce* t = ga_CnfErrTable[SG_SMTP];
  if (t == nullptr || m->v_attrib2 >= SMTP_NB_CNF_ERR) return nullptr;
  return &t[m->v_attrib2];
}
void ClientRp(const t_mcc* m) {
  if (rp_func_tab[SG_SMTP] != nullptr) rp_func_tab[SG_SMTP](M().v_Inparam, M().v_MessageType, m);
}

}  // namespace

// ---------------------------------------------------------------- world time

u16 lk8_MccDispWorldTime(t_me* pp_Me) {
  // Forces the whole map to be drawn and forgets the saved marker column, which belongs to an
  // earlier picture.
  lk_ClearWorldTimeRedraw();
  DisplayWorldTime();
  lk2_set_keyboard(KBD_MAIN_MENU);
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_NAVIG_WORLDTIME;
  return 1;
}

u16 lk8_MccNavigWorldTime(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    // Drops keys with a non-zero press type, so a held arrow does not run through the cities; only
    // the held clear key passes.
    if (M().v_TypeOfPress != 0 && k != LK_K_CLEAR_HELD) return 1;
    if (ClosingKey(k)) return EndWithTone(pp_Me);
    const u8 city = lk_GetWorldTimeCity();
    if (k == LK_K_UP || k == LK_K_RIGHT) {
      generate_key_tone(LK_TONE_KEY);
      // Wraps from the last city to 0. The move puts back the map under the old marker but draws
      // nothing new, so DisplayWorldTime has to follow.
      lk_MoveWorldTimeCity(city >= CITY_LAST ? 0 : static_cast<u8>(city + 1));
      DisplayWorldTime();
    } else if (k == LK_K_DOWN || k == LK_K_LEFT) {
      generate_key_tone(LK_TONE_KEY);
      // City 0 and a value beyond the table both go to the last city.
      lk_MoveWorldTimeCity(static_cast<u8>(city == 0 || city > CITY_LAST ? u8{CITY_LAST} : city - 1));
      DisplayWorldTime();
    } else {
      generate_key_tone(LK_TONE_REJECT);
    }
    return 1;
  }
  // The clock event redraws the screen, so the time shown keeps up while the user stays here.
  if (IsOp(MOBI_CLK_EVENT_IND)) {
    DisplayWorldTime();
    return lk8_Yield();
  }
  if (IsInd()) return lk8_Yield();
  return Keep();
}

// ---------------------------------------------------------------- alarm list

u16 lk8_MccDispAlarm(t_me* pp_Me) {
  DisplayAlarm();
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_NAVIG_ALARM;
  return 1;
}

// Nothing can be moved on this screen: a key either closes it or gets the reject tone.
u16 lk8_MccNavigAlarm(t_me* pp_Me) {
  if (M().v_IsTimer) return 1;
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (M().v_TypeOfPress != 0 && k != LK_K_CLEAR_HELD) return 1;
    if (ClosingKey(k)) return EndWithTone(pp_Me);
    generate_key_tone(LK_TONE_REJECT);
    return 1;
  }
  if (IsInd()) return lk8_Yield();
  return Keep();
}

// ---------------------------------------------------------------- ringing alarm

u16 lk8_MccDispAlarmOut(t_me* pp_Me) {
  // Drops an alarm screen stored by an earlier interruption, so it cannot come back beside this
  // new one.
  DropStored(STATE_ALARM_OUT_S);
  DisableMainLcdIcon();
  gv_idle_inout = 1;
  // The melody does not start here but when this delay runs out, and then only if the alarm is
  // still due.
  StartTicks(TIMER_USER_DELAY, USER_DELAY_TICKS);
  StartTicks(TIMER_ALARM_OUT, BLINK_TICKS);
  lk6_look_timeout_register(TIMER_ALARM_OUT_NOINPUT, LK_ALARM_NOINPUT_MS);
  t_DspAlarmOutState& a = DspAlarmOutState;
  // An alarm of the list is named by the text after 923 that its number
  // gives: 923 "Morning call", 924 "Alarm1", 925 "Alarm2".
  const u16 vl_Text = static_cast<u16>(TXT_MORNING_CALL + (a.v_Kind == KIND_LIST && a.v_Number <= 2 ? a.v_Number : 0));
  Reg_Draw_Title(lk_get_text(vl_Text), TITLE_FILLBOX1, 0);
  // A null label leaves the right softkey empty when no snooze is on offer.
  const char* right = SnoozeOffered() ? lk_get_text(LABEL_SNOOZE) : nullptr;
  Reg_Draw_Softkey(lk_get_text(LABEL_CONFIRM), 0, right, 0, nullptr, 0, 0);
  DisplayAlarmOut(&a);
  if (OnlyForAlarmOrCharging()) dkb0_1InitKBD();
  // The phase goes from SCREEN_SHOWN to SCREEN_MELODY when the delay ends, and to SCREEN_ENDED
  // when the alarm is answered, times out or gives way to a new alarm.
  a.v_Screen = SCREEN_SHOWN;
  pp_Me->v_MsgToBeRestored = 0;
  pp_Me->v_State = MCC_DISP_ALARM_OUT_S;
  lk4_BackLight(0, Flip_On_Off_Flag != 0 ? 65535 : 0, Flip_On_Off_Flag == 0);
  return 1;
}

u16 lk8_MccDispAlarmOutS(t_me* pp_Me) {
  t_DspAlarmOutState& a = DspAlarmOutState;
  if (M().v_IsTimer) {
    if (IsTimer(TIMER_ALARM_OUT)) {
      a.v_Blink = a.v_Blink != 0 ? 0 : 1;
      DisplayAlarmOut(&a);
      // Restarted at each blink because the timer fires once.
      StartTicks(TIMER_ALARM_OUT, BLINK_TICKS);
      return 1;
    }
    if (IsTimer(TIMER_USER_DELAY)) {
      // The phase moves on even if the alarm is no longer due; the screen then stays up without a
      // melody.
      a.v_Screen = SCREEN_MELODY;
      if (AlarmStillDue()) PlayAlarm();
      return 1;
    }
    if (IsTimer(TIMER_ALARM_OUT_NOINPUT)) {
      a.v_Screen = SCREEN_ENDED;
      // Saved before EndAlarmScreen, which may switch the phone off.
      Snooze(SNOOZE_NO_INPUT);
      EndAlarmScreen();
      if (Flip_On_Off_Flag != 0) lk4_BackLight(0, 0, true);
      pp_Me->v_State = 0;
      return Next(pp_Me);
    }
    return 1;
  }
  if (IsKey()) {
    if (M().v_TypeOfPress != 0) return 1;
    const u8 k = M().v_KeyInfo;
    a.v_Screen = SCREEN_ENDED;
    // The left softkey and LK_K_INT confirm the alarm for good. Any other key snoozes it, if a
    // snooze is offered.
    if (k != LK_K_LSOFT && k != LK_K_INT) Snooze(SNOOZE_KEY);
    generate_key_tone(LK_TONE_KEY);
    EndAlarmScreen();
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  if (IsOp(APPI_EDP_KEY_RELEASED_IND)) {
    if (FolderCloseId == 0) return 1;
    // Taken once, so that the display work and the choice of return below follow the same answer.
    const bool normal = !OnlyForAlarmOrCharging();
    if (normal) {
      lk_SetIndicatorFlag(nullptr, 0);
      lk_DisplayIndicator(pp_Me->v_IndicatorMainDisplay, pp_Me->v_IndicatorSubDisplay);
      LCD_wakeup_folder_closed();
      if (Flip_On_Off_Flag != 0) lk4_BackLight(0, 0, false);
    }
    Snooze(SNOOZE_KEY);
    StopAlarmTimers();
    a.v_Screen = SCREEN_ENDED;
    if (normal) return lk8_Yield();
    return Next(pp_Me);
  }
  // A new alarm replaces this one, which ends without saving a snooze.
  if (IsOp(lkop::MOBI_CLK_ALARM_EVENT_IND)) {
    a.v_Screen = SCREEN_ENDED;
    StopAlarmTimers();
    return ResetPass();
  }
  if (IsOp(lkop::APPI_CALL_USER_ALERT_IND) || IsOp(APPI_CALL_MO_SETUP_IND) ||
      IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND) || IsOp(lknav::MAPI_IRMC_INBOX_OBJECT_IND)) {
    // Silences the alarm but, unlike StopAlarmTimers, leaves TIMER_ALARM_OUT_NOINPUT running. The
    // context is stored before ResetPass, so that it holds the alarm's wait and not a reset
    // script.
    Stop(TIMER_ALARM_OUT);
    Stop(TIMER_USER_DELAY);
    Stop(TIMER_VIB);
    hmel1_21SendStopMessage(0, 3);
    lk6_0StoreContext(CT_NOCALL, 1);
    return ResetPass();
  }
  // Clock events need no redraw here, since each blink draws the time again.
  if (IsOp(MOBI_CLK_EVENT_IND)) return 1;
  return Keep();
}

// ---------------------------------------------------------------- infrared

u16 lk8_MccDispIrdaServer(t_me* pp_Me) {
  pp_Me->v_DisableNoActionTimeout = 2;
  smtp0_Disp_Irda_Server();
  pp_Me->v_MsgToBeRestored = RESTORE_WAIT;
  pp_Me->v_State = MCC_DISP_IRDA_SERVER_S;
  return 1;
}

u16 lk8_MccDispIrdaServerS(t_me* pp_Me) {
  if (M().v_IsTimer || IsOp(MAPI_IRMC_DISCOVERY_FAIL_IND)) return 1;
  // Read once on entry, because the branches below may move the receive to
  // IRDA_ALL_SERVER_NO_DISPLAY and change the answer.
  const bool rx = Receiving();
  if (IsKey()) {
    const u8 k = M().v_KeyInfo;
    if (k == LK_K_CLEAR || k == LK_K_END || k == LK_K_RSOFT) return EndWithTone(pp_Me);
    // These keys close the screen only while nothing is being received; during a receive they get
    // the reject tone, whereas clear, end and the right softkey close it in both cases.
    if (k == LK_K_SEND || k == LK_K_LSOFT || k == LK_K_INT) {
      if (!rx) return EndWithTone(pp_Me);
    }
    generate_key_tone(LK_TONE_REJECT);
    return 1;
  }
  const u16 op = M().v_OperationType;
  if (IsOp(MAPI_IRMC_INBOX_DISCONNECT_IND) && rx) {
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  if (IsOp(MAPI_IRMC_ABORT_OPERATION_IND) && rx) return ResetPass();
  // Both branches give 2, but during a receive the script is kept as it is.
  if (IsOp(lknav::MAPI_IRMC_INBOX_OBJECT_IND)) return rx ? 2 : ResetPass();
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    // A running receive goes on without its screen. Otherwise the screen is stored to come back
    // later, after an older stored copy has been dropped.
    if (rx) {
      smtp0_IrdaStateSet(IRDA_ALL_SERVER_NO_DISPLAY);
    } else if (!smtp0_IsIrdaState(IRDA_ALL_SERVER_NO_DISPLAY)) {
      DropStored(MCC_DISP_IRDA_SERVER_S);
      lk6_0StoreContext(CT_NOCALL, 1);
    }
    return ResetPass();
  }
  if (rx && IsInd()) {
    bool full = false;
    bool take = ReceiveInterruption(op, &full);
    // Battery and clock events arrive often, so they are swallowed unless a low-battery condition
    // holds; only then do they take the screen.
    if (op == lkop::APPI_PAP_BAT_FIELD_STATUS_IND) {
      if (!(check_low_info() && gv_LowBattery == 'c')) return 1;
      take = true;
    } else if (op == MOBI_CLK_EVENT_IND) {
      if (!(check_low_info() && v_lowAlert_chk == 0)) return 1;
      take = true;
    }
    if (take) {
      // The receive is marked as having no display before the screen is given up, so it can
      // continue behind the new one.
      smtp0_IrdaStateSet(IRDA_ALL_SERVER_NO_DISPLAY);
      if (full) lk2_ResetScript();
      else lk2_11init_menu_edit_fsm();
      return 2;
    }
  }
  if (IsInd()) return lk8_Yield();
  return Keep();
}

u16 lk8_MccDispIrdaClient(t_me* pp_Me) {
  pp_Me->v_DisableNoActionTimeout = 2;
  smtp0_Disp_Irda_Client();
  // The request is handed to the SMTP entry of the table; the wait then matches the reply against
  // the row that v_attrib2 selects.
  if (bs_func_tab[SG_SMTP] != nullptr) bs_func_tab[SG_SMTP](pp_Me->p_mcc);
  pp_Me->v_KeyFilter = pp_Me->p_mcc->v_attrib4;
  pp_Me->v_MsgToBeRestored = RESTORE_ALL;
  pp_Me->v_State = MCC_DISP_IRDA_CLIENT_S;
  return 1;
}

u16 lk8_MccDispIrdaClientS(t_me* pp_Me) {
  const t_mcc* m = pp_Me->p_mcc;
  // The editor of the screen beneath answers each context restore; the
  // wait consumes that answer, else storing the context for it would
  // restore it again and ask the editor again, without end.
  if (M().v_IsTimer || IsOp(APPI_EDP_INIT_EDITOR_CNF) || IsOp(APPI_EDP_INIT_EDITOR_ERR) ||
      IsOp(lkedit::APPI_EDP_CHANGE_EDITOR_STATE_CNF))
    return 1;
  const t_ce* row = ClientRow(m);
  // A zero code in the row means that no such reply exists, so it is excluded before the
  // comparison.
  if (row != nullptr && row->v_cnf != 0 && IsOp(row->v_cnf)) {
    const bool waiting = smtp0_IsIrdaState(IRDA_ALL_TX_WAIT) || smtp0_IsIrdaState(IRDA_ALL_RX_WAIT);
    // While a transfer waits for an object, a confirmation whose type check gives 0 resets the
    // script without running the reply handler.
    if (waiting && smtp0_CheckInboxObjectTypeForWaitState() == 0) return ResetPass();
    ClientRp(m);
    pp_Me->v_State = 0;
    return Next(pp_Me);
  }
  if (row != nullptr && row->v_err != 0 && IsOp(row->v_err)) {
    ClientRp(m);
    // An error follows the instruction's link if there is one. Clearing v_State makes the linked
    // instruction start from its beginning, not in this wait.
    if (m->p_link == nullptr) return ResetPass();
    pp_Me->v_State = 0;
    pp_Me->p_mcc = m->p_link;
    return 0;
  }
  if (IsKey()) {
    const t_mes& k = M();
    if (lk2_33key_in_filter(k.v_KeyInfo, k.v_DigitValue, pp_Me->v_KeyFilter, pp_Me->v_LongKeyFlag, k.v_TypeOfPress))
      return EndWithTone(pp_Me);
    generate_key_tone(LK_TONE_REJECT);
    return 1;
  }
  // A call stops the client's transfer outright, whereas the server's receive carries on without
  // its screen.
  if (IsOp(APPI_CALL_MO_SETUP_IND) || IsOp(lkop::APPI_CALL_USER_ALERT_IND)) {
    smtp0_StopIrda();
    return ResetPass();
  }
  if (IsOp(lkop::APPI_CALL_ASYNC_DISCONNECT_IND)) {
    DropStored(MCC_DISP_IRDA_CLIENT_S);
    lk6_0StoreContext(CT_NOCALL, 1);
    return ResetPass();
  }
  return lk8_Yield();
}

// ---------------------------------------------------------------- browser, SMS flag

u16 lk8_MccWapStart(t_me* pp_Me) {
  pp_Me->v_State = MCC_WAP_S;
  pp_Me->v_MsgToBeRestored = RESTORE_ALL;
  return 1;
}

// Takes no message itself: whatever arrives gets the same 2.
u16 lk8_MccWapS(t_me*) { return 2; }

u16 lk8_MccSmsExtractEmail(t_me* pp_Me) {
  // Any other control code that runs this handler clears the flag.
  gv_sms_extract_email = pp_Me->p_mcc->v_ctrl_code == MCC_SMS_EXTRACT_EMAIL ? 1 : 0;
  return Next(pp_Me);
}
