// The root state machine: replies nobody awaited, indications by MMI state,
// the idle keys; the key release and folder handling; the vibrator timers.
#include "din0state.h"
#include "din5reg.h"
#include "lk4idle.h"
#include "lk4int.h"
#include "lk8nav.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "rtke.h"
#include "trace.h"

// Turns messages into script starts: lk1_3root_fsm looks the operation up in a table chosen by
// message type and MMI state and starts the t_mcc sequence of the row found. Key presses also go
// to handlers that depend on the state, on whether a script is running and on the flags in
// gs_look. lk_KeyReleaseInd is called by the routing while the screen's context is parked; it
// settles FolderCloseId first, and its result (1 consumed, 2 passed on) decides whether the
// release goes further, to lk_FolderClose or AnswerOnOpen here. The vibrator functions run at
// timer expiries and re-arm their own one-shot timers.
u32 gv_ErrParamPointer;
u8 TestMode, VibMode;
// Both are in milliseconds: lk_TestTimer hands them to StartMs, which converts them to ticks.
u16 VibOnTimer, VibOffTimer;
// mmi_vib_on_flag is shared with the routing's alert previews and its one-shot vibration, so
// whoever switches the vibrator must keep the flag in step, or the next expiry takes the wrong
// phase.
u8 mmi_quiet_mode_vibmute, mmi_vib_on_flag, mmi_alert_type, mmi_vib_counter;

// Each row pairs the two attributes of an awaited request with the script that cancels it when the
// folder closes. The scan stops at the null script, not at a zero number, so the last row must
// stay last.
const t_lk_folderoff_list ga_folder_off_mcc[] = {
    {3, 6, mcc_ss_clear_req_from_folder_off},
    {3, 5, mcc_ss_clear_req_from_folder_off},
    {3, 4, mcc_ss_clear_req_from_folder_off},
    {3, 3, mcc_ss_clear_req_from_folder_off},
    {3, 2, mcc_ss_clear_req_from_folder_off},
    {3, 7, mcc_ss_clear_req_from_folder_off},
    {1, 1, mcc_net_cancel_manual_search_from_folder_off},
    {1, 0, mcc_net_cancel_manual_register_from_folder_off},
    {0, 0, nullptr},
};

// The table must end with a row whose operation is 0. The first match wins, and operation 0 itself
// can never be found.
const t_ind* lk_FindInd(const t_ind* pp_Table, u16 vp_Op) {
  for (; pp_Table->v_OperationType != 0; ++pp_Table)
    if (pp_Table->v_OperationType == vp_Op) return pp_Table;
  return nullptr;
}

namespace {

constexpr u32 k_FlagEmergencyOnly = 0x1;    // v_flag bit 0
constexpr u32 k_FlagDebugDisplay = 1u << 25;
constexpr u32 k_FlagMissedCall = 1u << 16;
constexpr u32 k_FlagNewMessage = 1u << 30;
constexpr u16 k_SmsWaitingInd = 0x273B;  // APPI_SMS_WAITING_IND

bool InCall() { return (gs_look.v_flag & (FL_INCALL | LK_FLAG_DATA_CALL)) != 0; }
// MCC_ZERO_S means that no script is running or waiting, so the idle screen has the keys.
bool NoScript() { return gs_look.s_me.v_State == MCC_ZERO_S; }

void Start(const t_mcc* pp_Mcc) { lk2_12start_menu_edit_fsm(pp_Mcc, ""); }

// The MMS controller's indications by primitive (bits 3 to 7): 12 the
// result of a retrieval, a send or a memory check, 28 a sound the player
// cannot play.
constexpr u8 k_ProcMmsCtrl = 77;
// The shift drops the three low bits, so only the primitive number counts: a low byte of 0x63
// gives 12 and 0xE3 gives 28.
void MmsPopUp(u16 vp_Op) {
  switch ((vp_Op >> 3) & 0x1F) {
    case 12: Start(mcc_mms_general_information); break;
    case 28: Start(mcc_mms_notsupport_soundfile_display); break;
    default: break;
  }
}

// A row may carry a null script: the operation is then known to the table but starts nothing here.
void StartRow(const t_ind* pp_Table, u16 vp_Op) {
  const t_ind* pl_Row = lk_FindInd(pp_Table, vp_Op);
  if (pl_Row != nullptr && pl_Row->p_MccSequence != nullptr) Start(pl_Row->p_MccSequence);
}

// Opening a screen from the idle one. The animation's id goes too: a
// context stored over the new screen would keep the idle one's id and its
// restore would start its frames again over that screen.
void OpenScreen(u8 vp_MenuType) {
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
  AnimationTimerId = 255;
  gv_AnimationTimerId = 255;
  gv_idle_inout = 1;
  gs_look.s_me.s_MenuStack.v_MenuType = vp_MenuType;
}

// The pending notifications, newest first: the bit, its word and what key
// 15 opens for it.
struct t_Notice {
  // A pointer, because the pending bits are spread over v_flag and v_flag2. Several bits may share
  // one row: any of them makes it pending, and handling it clears them all.
  u32* p_Word;
  u32 v_Bits;
  const t_mcc* p_Mcc;
  u8 v_MenuType;
};

// Bit 0 of v_flag2 selects the key set: while it is set, keys 14 and 15 change the refresh and a
// stop key also clears the bit; while it is clear, only the stop keys 1, 2 and 9 are accepted.
void DebugKeys(u8 vp_Key) {
  const bool vl_Stop = vp_Key == 1 || vp_Key == 2 || vp_Key == 9;
  if ((gs_look.v_flag2 & 1) != 0) {
    if (vl_Stop) {
      gs_look.v_flag2 &= ~1u;
      Start(mcc_ed_mat_stop_refresh);
    } else if (vp_Key == 14 || vp_Key == 15) {
      Start(mcc_ed_mat_change_refresh);
    } else {
      generate_key_tone(LK_TONE_REJECT);
      return;
    }
  } else if (vl_Stop) {
    Start(mcc_ed_mat_stop_refresh);
  } else {
    generate_key_tone(LK_TONE_REJECT);
    return;
  }
  generate_key_tone(LK_TONE_KEY);
}

u8 gv_KeypadLocked;   // the keypad lock is on
u8 gv_UnlockPending;  // "Unlock" pressed: a star next unlocks

// The idle screen's keys while the keypad is locked: "Unlock" then the
// star key unlocks; a digit opens the emergency-only dial editor; every
// other key does nothing.
void LockedKeys() {
  const u8 vl_Key = s_mes.v_KeyInfo, vl_Digit = s_mes.v_DigitValue;
  const bool vl_Pending = gv_UnlockPending != 0;
  // Cleared on every key event, even an ignored long press, so the star counts only if it is the
  // very next event after key 14.
  gv_UnlockPending = 0;
  if (s_mes.v_TypeOfPress == 1) return;
  if (vl_Key == 14) {
    gv_UnlockPending = 1;
    // Digit values run from 1: 1 to 9 are themselves, 10 is '0', 11 is the star and 12 the hash.
    generate_key_tone(LK_TONE_KEY);
  } else if (vl_Key == 3 && vl_Digit == 11 && vl_Pending) {
    gv_KeypadLocked = 0;
    generate_key_tone(LK_TONE_KEY);
    OpenScreen(0);
    Start(mcc_lk_keypad_unlocked);
  } else if (vl_Key == 3 && vl_Digit >= 1 && vl_Digit <= 10) {
    const char a_Text[2] = {"1234567890"[vl_Digit - 1], 0};
    OpenScreen(0);
    generate_key_tone(static_cast<u8>(LK_TONE_DIGIT + vl_Digit));
    lk2_12start_menu_edit_fsm(mcc_ed_sos_dial_prep, a_Text);
  }
}

void IdleKeys() {
  const u8 vl_Key = s_mes.v_KeyInfo;
  const bool vl_Long = s_mes.v_TypeOfPress == 1;
  // Must come before the early returns below, so that a check left over from the menu never
  // outlives the next idle key.
  gv_CheckKeypadLock = 0;  // a check the menu left without a key
  if (gv_KeypadLocked != 0) {
    LockedKeys();
    return;
  }
  // While loading lasts, the other keys only bring up the synchronisation script. The test stands
  // before the range check, so a key of 20 or more gets that script too, not the reject tone.
  if (gv_TolvoLoading != 0 && vl_Key != 1 && vl_Key != 2 && vl_Key != 9 && vl_Key != 16 && vl_Key != 19) {
    Start(mcc_lk_kvrpl_sync_ind);
    return;
  }
  if (vl_Key >= 20) {
    generate_key_tone(LK_TONE_REJECT);
    return;
  }
  // The row order is the priority. One press handles only the first pending row, so with a missed
  // call and a new message both pending, the first press takes the call and the next one the
  // message.
  const t_Notice ka_Notice[] = {
      {&gs_look.v_flag, k_FlagMissedCall, mcc_lk_dir_mcl_consult, 10},
      {&gs_look.v_flag2, 1u << 4, mcc_lk_sms_voice_mail_waiting, 0},
      {&gs_look.v_flag2, 3u << 8, mcc_mms_notification_view, 13},
      {&gs_look.v_flag2, 1u << 3, mcc_lk_sms_new_consult, 9},
      {&gs_look.v_flag2, 1u << 2, mcc_lk_sms_cb_new_consult, 14},
      {&gs_look.v_flag, k_FlagNewMessage, mcc_lk_sms_new_consult, 9},
  };
  const bool vl_EmergencyOnly = (gs_look.v_flag & k_FlagEmergencyOnly) != 0;
  switch (vl_Key) {
    case 1:
      // Short presses are ignored without a tone, and so is a long one while context 2 is stored,
      // which is where a folder close puts the interrupted screen.
      if (vl_Long && !lk6_3IsContextStored(2)) {
        OpenScreen(0);
        Start(mcc_org_flag_init);
        generate_key_tone(LK_TONE_KEY);
      }
      break;
    case 2:
      if (!vl_EmergencyOnly) generate_key_tone(LK_TONE_REJECT);
      break;
    case 3: {
      if (vl_Long) break;
      u8 vl_Digit = s_mes.v_DigitValue;
      // The range is checked before the digit is used as an index: 0 would read in front of the
      // string and 13 or more past its characters.
      if (vl_Digit < 1 || vl_Digit > 12) {
        generate_key_tone(LK_TONE_REJECT);
        break;
      }
      char a_Text[2] = {"1234567890*#"[vl_Digit - 1], 0};
      OpenScreen(0);
      generate_key_tone(static_cast<u8>(LK_TONE_DIGIT + vl_Digit));
      // Under the emergency-only flag, a leading 1 opens the emergency editor, while the other
      // characters still open the ordinary one.
      lk2_12start_menu_edit_fsm(vl_Digit == 1 && vl_EmergencyOnly ? mcc_ed_sos_dial_prep : mcc_ed_dial_prep, a_Text);
      break;
    }
    case 4: case 16: OpenScreen(0); Start(mcc_set_key_vol_up); break;
    case 5: case 19:
      OpenScreen(0);
      // Only the long press of key 19 with the folder open switches quiet mode; key 5, however
      // long, always lowers the volume.
      Start(vl_Key == 19 && vl_Long && FolderCloseId == 0 ? mcc_set_quiet_mode_onoff_idle_sidevoldown
                                                          : mcc_set_key_vol_down);
      break;
    case 6: generate_key_tone(LK_TONE_KEY); OpenScreen(8); Start(mcc_sms_menu_send_init); break;
    case 7: generate_key_tone(LK_TONE_KEY); OpenScreen(0); Start(mcc_org_flag_init); break;
    case 8: case 17: generate_key_tone(LK_TONE_KEY); OpenScreen(3); Start(mcc_dir_cl_before_get_buffer); break;
    case 9:
      // Key 9 dismisses: the bits are cleared without opening anything, and the idle screen is
      // marked for redrawing so that the notice goes.
      for (const t_Notice& n : ka_Notice)
        if ((*n.p_Word & n.v_Bits) != 0) {
          *n.p_Word &= ~n.v_Bits;
          generate_key_tone(LK_TONE_KEY);
          gs_look.v_UpdateIdleScreenStore = true;
          return;
        }
      // The broadcast text alone on the idle screen: cleared, to come back.
      if ((gs_look.v_flag & LK_FL_CB_IDLE) != 0) {
        generate_key_tone(LK_TONE_KEY);
        gs_look.v_UpdateIdleScreenStore = true;
        Start(mcc_sms_cb_clear_and_start_cb_redisplay_timer);
        return;
      }
      if (!vl_EmergencyOnly) generate_key_tone(LK_TONE_REJECT);
      break;
    case 14:
      generate_key_tone(LK_TONE_KEY);
      OpenScreen(1);
      lk_ResetMainMenuPosition();
      gv_CheckKeypadLock = 1;  // a star first in the menu locks the keypad
      Start(mcc_lk_main_menu);
      break;
    case 15:
      generate_key_tone(LK_TONE_KEY);
      // Leaves before the notices are looked at, so their bits stay pending while only emergency
      // calls are possible.
      if (vl_EmergencyOnly) break;
      for (const t_Notice& n : ka_Notice)
        if ((*n.p_Word & n.v_Bits) != 0) {
          *n.p_Word &= ~n.v_Bits;
          OpenScreen(n.v_MenuType);
          Start(n.p_Mcc);
          return;
        }
      // "View" under a broadcast text that needs the viewer.
      if ((gs_look.v_flag & (LK_FL_CB_IDLE | LK_FL_CB_SHOWN)) == (LK_FL_CB_IDLE | LK_FL_CB_SHOWN)) {
        OpenScreen(14);
        Start(mcc_lk_sms_cb_new_consult);
        return;
      }
      OpenScreen(2);
      Start(mcc_dir_total_search_name);
      break;
    case 18:
      lk_StopSlidingTimers();
      OpenScreen(0);
      Start(mcc_st_main_menu);
      break;
    default: generate_key_tone(LK_TONE_REJECT); break;
  }
}

// Unlike the locked keypad, this accepts all twelve characters, star and hash included, and any of
// them opens the emergency dial editor. Keys 8 and 14 start the emergency call script without a
// number being typed.
void FailureKeys() {
  const u8 vl_Key = s_mes.v_KeyInfo;
  if (vl_Key == 3) {
    const u8 vl_Digit = s_mes.v_DigitValue;
    if (vl_Digit < 1 || vl_Digit > 12) {
      generate_key_tone(LK_TONE_REJECT);
      return;
    }
    const char a_Text[2] = {"1234567890*#"[vl_Digit - 1], 0};
    generate_key_tone(static_cast<u8>(LK_TONE_DIGIT + vl_Digit));
    lk2_12start_menu_edit_fsm(mcc_ed_sos_dial_prep, a_Text);
  } else if (vl_Key == 8 || vl_Key == 14) {
    Start(mcc_acc_sos_by_softkey);
  } else {
    generate_key_tone(LK_TONE_REJECT);
  }
}

// With the setting on, opening does nothing unless a call is ringing; with it off, the display
// script starts whether or not one is.
void AnswerOnOpen() {
  if (lk_AnswerOnOpenSet()) {
    if (lk_CallRinging()) Start(mcc_call_accept_incoming_screen);
  } else {
    Start(mcc_call_clear_display);
  }
}

// The display slept with the folder closed (the routing's idle timer): it
// wakes, and the idle animation it stopped goes on.
void WakeFromSleep() {
  if (gv_LcdSleep != 1) return;
  if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "FOLDER OPEN:SLEEP STATE IS TRUE");
  gv_LcdSleep = 0;
  // Set by the routing only if the idle animation's timer was running when the display went to
  // sleep, so an animation that was not running is not started here.
  if (SaveIdleAnimation == 0) return;
  SaveIdleAnimation = 0;
  RtkStartTimer(lk_TimerId(TIMER_ANIMATION), LK_MMI_TASK, 6, RTK_TIMER_ONE_SHOT, 0);
}

}  // namespace

bool lk_IsKeypadLocked() { return gv_KeypadLocked != 0; }
void lk_LockKeypad() {
  // The pending mark is dropped with it, so a key 14 pressed before locking cannot serve as the
  // first half of an unlock.
  gv_KeypadLocked = 1;
  gv_UnlockPending = 0;
}

void lk_FolderClose() {
  if (!InCall()) {
    lk6_2ClearContext(1);
    lk6_ClearOneContext(3, 0);
  }
  // False while the loudspeaker is the current organ, even with a headset plugged in: closing the
  // folder then takes the path below that ends the calls.
  if (lk_HeadsetConnected()) {
    // A ringing call goes on ringing, to be answered from the headset. An established call also
    // survives and only loses its stored screens; with no call at all, control falls through to
    // the common path.
    if (lk_CallRinging()) return;
    if (InCall()) {
      if ((gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) Start(mcc_st_session_terminated);
      lk6_2ClearContext(0);
      lk6_ClearOneContext(3, 0);
      return;
    }
  }
  if ((gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) Start(mcc_st_session_terminated);
  lk6_2ClearContext(0);
  lk6_2ClearContext(1);
  lk6_ClearOneContext(3, 0);
  Start(mcc_call_disc_all_calls_by_folder);
  Start(mcc_call_check_calls_present);
}

void lk1_5CbViewingEnd() {
  // While a script runs, the flag is left set, so a later call can still finish the work once the
  // screen is free.
  if (gv_flag_CbViewing == 0 || !NoScript()) return;
  gv_flag_CbViewing = 0;
  gs_look.v_flag &= ~(LK_FL_CB_IDLE | LK_FL_CB_SHOWN);
  gs_look.v_UpdateIdleScreenStore = true;
  Start(mcc_sms_cb_send_listen_req);
}

void lk1_3root_fsm() {
  if (s_mes.v_IsTimer) {
    if (s_mes.v_TimerID == lk_TimerId(TIMER_AUTO_ANSWER)) Start(gs_look.p_AutoAnswerTimerSequence);
    if (s_mes.v_TimerID == lk_TimerId(TIMER_IDLE_SCREEN)) Start(gs_look.p_IdleScreenTimerSequence);
    return;
  }
  const u16 vl_Op = s_mes.v_OperationType;
  switch (s_mes.v_MessageType) {
    case LK_MSG_CNF: StartRow(ga_cnf_mmi, vl_Op); return;
    case LK_MSG_ERR:
      // An unlisted error returns before gv_ErrParamPointer is touched. For a listed one the
      // pointer is set first, so that it is in place when the row's script starts.
      if (lk_FindInd(ga_err_mmi, vl_Op) == nullptr) return;
      gv_ErrParamPointer = s_mes.v_Inparam;
      StartRow(ga_err_mmi, vl_Op);
      return;
    case LK_MSG_IND: break;
    default: return;
  }
  const bool vl_Key = vl_Op == APPI_EDP_KEY_INFO_IND;
  const bool vl_Release = vl_Op == APPI_EDP_KEY_RELEASED_IND;
  const bool vl_Debug = (gs_look.v_flag & k_FlagDebugDisplay) != 0;
  // Stands ahead of the state switch, so these keys work in any MMI state; the operational state
  // then keeps them from the idle handler through vl_Debug.
  if (vl_Key && vl_Debug) DebugKeys(s_mes.v_KeyInfo);
  switch (gs_look.v_State) {
    case MMI_STATE_INIT:
      if (!vl_Release) StartRow(ga_ind_init, vl_Op);
      else if (FolderCloseId != 0) lk_FolderClose();
      break;
    case MMI_STATE_WAIT:
      if (!vl_Release) StartRow(ga_ind_wait, vl_Op);
      else if (FolderCloseId == 0 && InCall()) AnswerOnOpen();
      else if (FolderCloseId != 0) lk_FolderClose();
      break;
    case MMI_STATE_OPERATIONAL: {
      // The key's table row is still looked up afterwards: the handler does not replace the
      // lookup.
      if (vl_Key && NoScript() && !InCall() && !vl_Debug) IdleKeys();
      if (!vl_Release) {
        const t_ind* pl_Row = lk_FindInd(ga_ind_operational, vl_Op);
        if (pl_Row == nullptr) {
          pl_Row = lk_FindInd(ga_ind_operational_no_disp, vl_Op);
          if (pl_Row != nullptr && IsTraceEnable()) tra1_3trace(PROCESS_MMI, "ga_ind_operational_no_disp");
        }
        if (pl_Row != nullptr && pl_Row->p_MccSequence != nullptr) Start(pl_Row->p_MccSequence);
        if (vl_Op == k_SmsWaitingInd) gs_look.v_UpdateIdleScreenStore = true;
        // The sender is checked because the primitive number is only five bits of the operation,
        // and other modules' messages can carry the same value.
        if (rtk_IdentityProcess(s_mes.s_Transmitter) == k_ProcMmsCtrl) MmsPopUp(vl_Op);
      }
      if (FolderCloseId == 0) {
        if (InCall()) {
          if (vl_Release) AnswerOnOpen();
        } else if ((gs_look.v_flag2 & 2) != 0) {
          Start(mcc_net_confirm_scan_network);
        }
      }
      if (vl_Release && FolderCloseId != 0) lk_FolderClose();
      break;
    }
    default:  // FAILURE, WAP
      if (vl_Key && NoScript()) FailureKeys();
      StartRow(ga_ind_failure, vl_Op);
      break;
  }
}

// ---------------------------------------------------------------- key release and folder

u8 lk_KeyReleaseInd(t_me* pp_Me, t_me* pp_MeSave, bool* pp_Restore) {
  // A digit key's DTMF tone in a call stops at its release.
  if (InCall()) lk2_ChaeckStartDTMF();
  // The folder's position before the editor module takes the release (it
  // records the folder key's new position).
  const u8 vl_Before = FolderCloseId;
  lk2_12start_menu_edit_fsm(mcc_ed_key_released_ind, nullptr);
  // Returns before the flip position is compared, so during a data call the folder handling below
  // does not run.
  if ((gs_look.v_flag & LK_FLAG_DATA_CALL) != 0) return 1;
  // The keyboard driver's flip position (1 open) against the one last handled.
  const u8 vl_Closed = Flip_On_Off_Flag == 0 ? 1 : 0;
  // Example: the folder was open (vl_Before 0) and the driver's flag is now 0, so vl_Closed is 1
  // and the folder has moved. An ordinary key's release leaves the two equal.
  const bool vl_Moved = vl_Closed != vl_Before;
  FolderCloseId = vl_Closed;
  const bool vl_Charging = gv_StartUpCause == LK_START_CHARGING;
  const bool vl_Alarm = lk_IsAlarmOrTimeoutState();
  if (vl_Charging && vl_Moved && FolderCloseId == 0 && !vl_Alarm) Start(mcc_lk_idle_charging);
  // During the power-on sequence a release only switches the light and is consumed, so the root
  // never sees it.
  if (lk_PowerOnSequence() && !vl_Alarm) {
    Start(FolderCloseId != 0 ? mcc_backlight_turnoff : mcc_set_switch_backlight_on);
    return 1;
  }
  if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) != 0) return 2;
  if (vl_Moved && FolderCloseId != 0) {
    lk2_ResetScript();
    Start(mcc_backlight_turnoff);
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "FOLDER OFF : FL_RESTART_WAP(%d)", 0);
    // A script awaiting any other kind of reply must stay to receive it: returning with
    // *pp_Restore untouched lets the routing put it back. Only the two exempted kinds go on to the
    // cancelling below.
    const t_me& rl_Saved = *pp_MeSave;
    if (rl_Saved.v_State == MCC_BSRP_S && rl_Saved.v_BSRP != MCC_IBSRP && rl_Saved.v_BSRP != MCC_ICBSRP)
      return 2;
    if ((gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) return 2;
    RtkStopTimer(lk_TimerId(TIMER_VIB));
    RtkStopTimer(lk_TimerId(TIMER_SMS_ALERT));
    RtkStopTimer(lk_TimerId(TIMER_MMS_ALERT));
    lk_StopSlidingTimers();
    // The request awaited: a reply wait's, or a user wait's whose reply
    // instruction follows it.
    const t_mcc* pl_Req = nullptr;
    if (rl_Saved.v_State == MCC_BSRP_S) pl_Req = rl_Saved.p_mcc;
    // The wait instruction itself names no request; the next one does, but only if it is an
    // MCC_RSP, hence the look at p_mcc[1].
    if (rl_Saved.v_State == MCC_USER_EVENT_WAIT_S && rl_Saved.p_mcc != nullptr &&
        rl_Saved.p_mcc[1].v_ctrl_code == MCC_RSP)
      pl_Req = &rl_Saved.p_mcc[1];
    if (pl_Req != nullptr) {
      // Example: a wait whose attributes are 1 and 1 starts the cancelling of the manual network
      // search. Without a match nothing is cancelled and the screen is simply stored.
      for (const t_lk_folderoff_list* r = ga_folder_off_mcc; r->ExecuteMCC != nullptr; ++r)
        if (r->CurrentSG == pl_Req->v_attrib1 && r->CurrentBSRP == pl_Req->v_attrib2) {
          Start(r->ExecuteMCC);
          break;
        }
    }
    // 434 ticks are about 4 seconds (MsTicks gives 217 for 2000 ms). When they run out, the
    // routing puts the display to sleep if the folder is still closed.
    if (gs_look.v_State != MMI_STATE_FAILURE)
      RtkStartTimer(lk_TimerId(TIMER_IDLE), LK_MMI_TASK, 434, RTK_TIMER_ONE_SHOT, 5);
    // An infrared exchange ends with the folder closed; its screen goes.
    if (smtp0_IsExchangeActive()) {
      Start(mcc_smtp_flip_off_abort);
      *pp_Restore = false;
      return 2;
    }
    // The waiting screen goes on the stack; the routing keeps its own.
    lk3_DestroyEditBuffer(pp_Me);
    *pp_Me = *pp_MeSave;
    *pp_MeSave = {};
    // The order matters: the parked context has just become the running one, so its edit buffer is
    // brought back before the context is stored. The emptied *pp_MeSave and the false *pp_Restore
    // keep the routing from restoring or freeing it a second time.
    lk3_5RestoreEditBuffer();
    lk6_0StoreContext(2, 1);
    lk3_4StoreEditBuffer();
    lk2_ResetScript();
    *pp_Restore = false;
    return 2;
  }
  // Only an opening gets here, since every path of the closing branch has returned.
  if (vl_Moved) {
    if (gs_look.v_State == MMI_STATE_WAP) {
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "FOLDER OPEN:MMI_STATE_WAP");
    } else {
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "FOLDER OPEN:COMMON_STATE(NOT MMI_STATE_WAP)");
      RtkStopTimer(lk_TimerId(TIMER_IDLE));
      WakeFromSleep();
    }
    // The display-light request keeps the light on for good while a call rings.
    Start(mcc_set_switch_backlight_on);
    return 2;
  }
  Start(FolderCloseId != 0 ? mcc_backlight_turnoff : mcc_set_switch_backlight_on);
  // On a handset started by charging, the release is consumed unless an alarm is showing, so the
  // root does not act on it.
  return vl_Charging && !vl_Alarm ? 1 : 2;
}

// ---------------------------------------------------------------- vibrator timers

namespace {
// One tick counts as two units of 4.615 ms, and the 1 added keeps the result above zero. Example:
// 1500 ms gives 325 units, 162 after halving, so 163 ticks. The product overflows 32 bits above
// 4294967 ms.
u32 MsTicks(u32 vp_Ms) { return (vp_Ms * 1000 / 4615) / 2 + 1; }
void StartMs(u8 vp_Index, u32 vp_Ms) {
  const u32 vl_Ticks = MsTicks(vp_Ms);
  RtkStartTimer(lk_TimerId(vp_Index), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, vl_Ticks / 100);
}
}  // namespace

// Reads the register first so that its other bits keep their values.
void lk_SetVibrator(bool vp_On) {
  const u16 vl_Reg = din5_Rd16(LK_VIBRATOR_REG);
  din5_Wr16(LK_VIBRATOR_REG, static_cast<u16>(vp_On ? vl_Reg | LK_VIBRATOR_ON : vl_Reg & ~LK_VIBRATOR_ON));
}

void lk_VibTimer() {
  if (mmi_quiet_mode_onoff != 0) {
    StartMs(TIMER_VIB, mmi_quiet_mode_vibmute != 0 ? 1000 : mmi_vib_on_flag != 0 ? 1500 : 2000);
  } else if (mmi_alert_type == 2 && mmi_vib_counter >= 3) {
    lk_StartAlertMelody();
    return;
  } else {
    StartMs(TIMER_VIB, mmi_vib_on_flag != 0 ? 1500 : 2000);
    ++mmi_vib_counter;
  }
  mmi_vib_on_flag = mmi_vib_on_flag != 0 ? 0 : 1;
  lk_SetVibrator(mmi_vib_on_flag != 0);
}

void lk_TestTimer() {
  if (TestMode != 1) return;
  // VibMode holds the phase to start now: 1 switches on for VibOnTimer and sets up 0, which
  // switches off for VibOffTimer and sets up 1. Any other value ends the test with the vibrator
  // off.
  if (VibMode == 1 || VibMode == 0) {
    const bool vl_On = VibMode == 1;
    StartMs(TIMER_TEST, vl_On ? VibOnTimer : VibOffTimer);
    lk_SetVibrator(vl_On);
    lk_DrawText(vl_On ? 528 : 529, 2, 32, 126, 20, 7);
    VibMode = vl_On ? 0 : 1;
    return;
  }
  RtkStopTimer(lk_TimerId(TIMER_TEST));
  lk_SetVibrator(false);
  VibMode = 0;
}
