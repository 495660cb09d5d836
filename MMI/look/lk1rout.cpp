// The routing state machine: the framework's timers, the messages handled
// whatever the screen shows, and the indication filter by MMI state. Its
// scripts run in a cleared context; the parked one comes back afterwards
// unless a reaction took the screen over.
#include <cstddef>
#include <cstring>

#include "at.h"
#include "call.h"
#include "cyc.h"
#include "din3gd.h"
#include "hau.h"
#include "hkbd.h"
#include "lk4date.h"
#include "lk4idle.h"
#include "lk4ind.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk8screen.h"
#include "lk9int.h"
#include "lk9scripts.h"
#include "lk5menu.h"
#include "lk8nav.h"
#include "melody.h"
#include "mms.h"
#include "mmsalert.h"
#include "net.h"
#include "org.h"
#include "phonebook.h"
#include "rtke.h"
#include "settings.h"
#include "sms.h"
#include "spvcbi.h"
#include "trace.h"

u16 Vstate_of_SavedContext;
u8 gv_sim_init_finished;
u8 gv_init_finished;
u8 gv_MainlightStatus = 1;
u8 gv_audiopath;

void (*gp_lk_BnxTimer)();
void (*gp_lk_BnxAnimTimer)();
void (*gp_lk_BnxMsgSize)(bool);

namespace {

t_me s_MeSave;        // the parked context
bool v_Restore = true;  // false: the routing's reaction owns the screen
bool v_Released;        // the parked context went before the reaction ran

constexpr u8 k_ProcMmsCtrl = 77;
constexpr u8 k_ProcMmsSched = 80;
constexpr u32 k_FlagNotice = 0x40;  // v_flag bit 6: the call notice is routing's only
// Animated icons 0 to 5 have frames (AnimIconIndex); a later one has none.
constexpr u8 k_IconsWithFrames = 6;
constexpr u32 k_GdIconNoFrames = 0x86010104u;
constexpr u8 k_StopMelody = 3;  // the melody driver's stop type of a melody

bool InCall() { return (gs_look.v_flag & (FL_INCALL | LK_FLAG_DATA_CALL)) != 0; }

void Run(const t_mcc* pp_Mcc) { lk2_12start_menu_edit_fsm(pp_Mcc, nullptr); }

// The parked context is given up: its widgets and buffers go, the running
// one stays.
void DropParked() { v_Restore = false; }

// The same at once, before the reaction starts: the parked context's timer
// clean-up would otherwise stop what the reaction started (the switch-off
// animation).
void ReleaseParked() {
  lk6_ClearContextPtr(&s_MeSave);
  lk3_DestroyEditBuffer(&s_MeSave);
  s_MeSave = {};
  v_Restore = false;
  v_Released = true;
}

// A call's progress: a script left waiting (the call's screen) has replaced
// the screen flow, and the parked context is given up.
void RunCallProgress(const t_mcc* pp_Mcc) {
  lk2_12start_menu_edit_fsm(pp_Mcc, nullptr);
  if (gs_look.s_me.v_State != MCC_ZERO_S) DropParked();
}

void Park() {
  lk3_4StoreEditBuffer();
  s_MeSave = gs_look.s_me;
  t_me& rl_Me = gs_look.s_me;
  rl_Me.s_InterfaceLookSg = {};
  rl_Me.p_List = nullptr;
  rl_Me.p_String = nullptr;
  rl_Me.p_BeginOfString = nullptr;
  rl_Me.p_JumpMcc = nullptr;
  rl_Me.s_UserData.p_Menu = nullptr;
  for (t_RestoreProc& r : rl_Me.a_RestoreProc) r = {};
  Vstate_of_SavedContext = rl_Me.v_State;
  rl_Me.v_State = MCC_ZERO_S;
}

void Unpark() {
  if (v_Released) {
    v_Released = false;
  } else if (v_Restore) {
    lk3_DestroyEditBuffer(&gs_look.s_me);
    gs_look.s_me = s_MeSave;
    lk3_5RestoreEditBuffer();
  } else {
    lk6_ClearContextPtr(&s_MeSave);
    lk3_DestroyEditBuffer(&s_MeSave);
  }
  s_MeSave = {};
}

// ---------------------------------------------------------------- timers

void Restart(u8 vp_Index, u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(lk_TimerId(vp_Index), LK_MMI_TASK, vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

void NoActionTimeout() {
  const bool vl_Return = FolderCloseId != 0 && Vstate_of_SavedContext != MCC_ZERO_S &&
                         s_MeSave.v_DisableNoActionTimeout == 0 && gs_look.v_State != MMI_STATE_INIT &&
                         gs_look.v_State != MMI_STATE_WAIT && !InCall() &&
                         (gs_look.v_flag & LK_FLAG_INTERNAL_MENU) == 0 && (gs_look.v_flag2 & 1) == 0 &&
                         !lk_MmsEditorActive();
  if (!vl_Return) {
    if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "DISABLE NOACTION TIMEOUT!!");
    return;
  }
  RtkStopTimer(lk_TimerId(TIMER_DISP));
  Run(mcc_mms_look_flag);
  Run(mcc_mms_icon);
  if ((gs_look.v_flag & LK_FLAG_STARTED) == 0) lk_StopAllMelodies();
  Run(mcc_set_all_contrast_origin_level);
  lk6_2ClearContext(0);
  lk6_2ClearContext(1);
  lk6_ClearOneContext(3, 0);
  gs_look.v_UpdateIdleScreenStore = true;
  if ((gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) Run(mcc_st_no_action_timeout);
  RtkStopTimer(lk_TimerId(TIMER_MBOX_ANIM));
  DropParked();
}

// The animated icon's next frame, while the script that showed it still
// holds it; its last frame (or a gone owner) ends it.
void IconTimer() {
  const u8 vl_Slot = static_cast<u8>(AnimIconTimerId);
  if (vl_Slot == 0) {
    RtkStopTimer(lk_TimerId(TIMER_ICON));
    return;
  }
  if (vl_Slot >= k_IconsWithFrames) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, k_GdIconNoFrames);
    return;
  }
  if (Vstate_of_SavedContext == MCC_ZERO_S || s_MeSave.v_ITimerId != vl_Slot) {
    RtkStopTimer(lk_TimerId(TIMER_ICON));
    if (vl_Slot < LK_NB_ANIM_ICON_SLOTS) IconId[vl_Slot] = {};
    AnimIconTimerV = 0, AnimIconTimerId = 0;
    return;
  }
  ++AnimIconTimerV;
  DisplayAnimIcon(AnimIconTimerV);
  // DisplayAnimIcon marks the running context, here the cleared one.
  gs_look.s_me.v_ITimerId = 0;
  if (AnimIconTimerId == 0) {
    s_MeSave.v_ITimerId = 0;
    if (vl_Slot < LK_NB_ANIM_ICON_SLOTS) IconId[vl_Slot] = {};
    return;
  }
  // Invalidated unless the instruction that showed it said otherwise.
  const t_mcc* pl_Shown = vl_Slot < LK_NB_ANIM_ICON_SLOTS ? IconId[vl_Slot].p_mcc : nullptr;
  const u8 vl_Invalidate = pl_Shown == nullptr || (pl_Shown->v_attrib1 >> 4) == 0 ? 1 : 0;
  if (AnimIGraphic != nullptr)
    lk4_8GraphicWindow(0, AnimIx_pos, AnimIy_pos, AnimIwidth, AnimIheight, AnimIsize, AnimIbit_size, AnimIversion,
                       AnimIGraphic, AnimIrop, vl_Invalidate);
  RtkStartTimer(lk_TimerId(TIMER_ICON), LK_MMI_TASK, lk_MsTicks(AnimIduration), RTK_TIMER_ONE_SHOT,
                lk_AnimPrecision(AnimIduration));
}

// The phonebook-type main menu's direct-menu time: a bar across the strip
// between the progress icons grows for three steps; at the fourth the direct
// menu ends and the main screen with its sub-list is drawn.
constexpr u32 k_DirectMenuTicks = 44;
constexpr u8 k_DirectMenuSteps = 4;
constexpr s16 k_StripX = 6, k_StripY = 82, k_StripW = 118, k_StripH = 3;
constexpr u16 k_StripOn = 0xF800;
u8 v_DirectMenuStep;

void DirectMenuTimer() {
  if (lk_GetMenuType() != MENU_PHONEBOOK || DirectMenuActiveId == 0) {
    v_DirectMenuStep = 0;
    return;
  }
  if (++v_DirectMenuStep < k_DirectMenuSteps) {
    FillBoxColorInvalid(k_StripX, k_StripY, static_cast<s16>(k_StripW * v_DirectMenuStep / k_DirectMenuSteps),
                        k_StripH, k_StripOn);
    lk4_9LcdInvalidate(0, k_StripY, 128, k_StripH, 0, 0);
    Restart(TIMER_DMENU, k_DirectMenuTicks, 0);
    return;
  }
  v_DirectMenuStep = 0;
  DirectMenuActiveId = 0;
  MainScreen();
  DisplayMenuNumberAndValue(0);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

// The alert previews of the settings menus vibrate as their alerts do. The
// ring: 1.5 s on, 2 s off, as a ringing call's lk_VibTimer; "vibration then
// melody" rings after three cycles.
constexpr u32 k_RingOnTicks = LK_RING_VIB_TICKS, k_RingOffTicks = 217, k_RingPrecision = 2;
constexpr u8 k_RingCyclesBeforeMelody = 3, k_PreviewVibThenMelody = 2, k_PreviewPriority = 5;
// A message: six pulses of 17 ticks on and off, then the tone for
// "vibration and tone"; the pattern ends there as the alert's does.
constexpr u32 k_PulseTicks = LK_MSG_VIB_TICKS, k_PulsePrecision = 1;
constexpr u8 k_MaxPulses = 6, k_PreviewVibAndTone = 3, k_ToneBase = 107;

void RingPreviewTimer() {
  if (mmi_vib_on_flag == 0) {
    mmi_vib_on_flag = 1;
    lk_SetVibrator(true);
    Restart(TIMER_INCOMING_ALERT_SET_MENU, k_RingOnTicks, k_RingPrecision);
    return;
  }
  mmi_vib_on_flag = 0;
  lk_SetVibrator(false);
  ++mmi_vib_counter;
  if (gv_AlertPreviewType == k_PreviewVibThenMelody && mmi_vib_counter >= k_RingCyclesBeforeMelody) {
    hmel1_20SendStartMessage(gv_CurrMelody, mel_vol, k_PreviewPriority, 0, 0, 0);
    return;
  }
  Restart(TIMER_INCOMING_ALERT_SET_MENU, k_RingOffTicks, k_RingPrecision);
}

void MessagePreviewTimer(u8 vp_Timer, u8& rp_Pulses, u8 vp_Tone) {
  if (mmi_vib_on_flag == 0) {
    mmi_vib_on_flag = 1;
    lk_SetVibrator(true);
    Restart(vp_Timer, k_PulseTicks, k_PulsePrecision);
    return;
  }
  mmi_vib_on_flag = 0;
  lk_SetVibrator(false);
  if (++rp_Pulses < k_MaxPulses) {
    Restart(vp_Timer, k_PulseTicks, k_PulsePrecision);
    return;
  }
  if (gv_AlertPreviewType == k_PreviewVibAndTone)
    hmel1_20SendStartMessage(static_cast<u8>(vp_Tone + k_ToneBase), mel_vol, k_PreviewPriority, 0, 0, 0);
}

// Automatic redial's wait is over: the number is dialled again, over
// whatever the screen shows.
constexpr u8 k_ToneRedial = 60;
void RedialTimer() {
  generate_key_tone(k_ToneRedial);
  Run(mcc_set_switch_backlight_on);
  DropParked();
  Run(mcc_call_redial_again);
}

// The folder has stayed closed: the display sleeps unless a call keeps it
// on; the idle animation stops and is taken up again when the folder opens.
void IdleDisplayOff() {
  if (lk_PowerOnSequence() || FolderCloseId == 0 || gv_LcdSleep != 0 || CheckInCallState() ||
      CheckInAtCallState())
    return;
  lk4_LcdCtrlReq(LCD_CTRL_OFF, 0);
  gv_LcdSleep = 1;
  if (RtkTimerExtractValue(lk_TimerId(TIMER_ANIMATION)) != 0 && AnimationTimerId == IDLE_ANIMATION)
    SaveIdleAnimation = 1;
  RtkStopTimer(lk_TimerId(TIMER_ANIMATION));
}

u8 Timer(u32 vp_Id) {
  if (vp_Id < lk_TimerId(0) || vp_Id > lk_TimerId(MAX_TIMER - 1)) return 1;
  const u8 vl_Index = static_cast<u8>(vp_Id - lk_TimerId(0));
  u8 vl_Result = 1;
  switch (vl_Index) {
    case TIMER_AOC: Run(gs_look.p_AOCTimerSequence); break;
    case TIMER_SWITCHOFF: Run(gs_look.p_SwitchOffTimerSequence); break;
    case TIMER_IDLE_SCREEN: Run(gs_look.p_IdleScreenTimerSequence); break;
    case TIMER_SMS_LED: Run(gs_look.p_SmsLedTimerSequence); break;
    case TIMER_ANIMATION: ani_timer_display(&gs_look.s_me, nullptr, 1); break;
    case TIMER_ICON: IconTimer(); break;
    case TIMER_AUTOPOWER_OFF:
      if (Org_IsAutopowerOn() && lk_ClockIsSet()) Run(mcc_org_switch_off);
      break;
    case TIMER_MINUTE: Run(gs_look.p_AOCHourTimerSequence); break;
    case TIMER_RTC_INIT_REQ: Run(mcc_org_send_rtc_init_req); break;
    case TIMER_CALL_TEXT_SHIFT:
      if (InCall())
        Run(gs_look.p_CallShiftTimerSequence);
      else
        RtkStopTimer(vp_Id);
      break;
    case TIMER_SMS_TEXT_SHIFT: Run(gs_look.p_SmsShiftTimerSequence); break;
    case TIMER_CALL_RETRY: Run(gs_look.p_CallRetryTimerSequence); break;
    case TIMER_CALL_DTMF_STRING:
      if (InCall()) {
        // The end of the string may bring the calls' screen back.
        if (lk_DtmfLeftToSend()) RunCallProgress(gs_look.p_CallDtmfStringTimerSequence);
      } else {
        RtkStopTimer(vp_Id);
        Run(mcc_call_finish_send_dtmf);
      }
      break;
    case TIMER_NO_KEY:
    case TIMER_NO_KEY_AMR: NoActionTimeout(); break;
    case TIMER_DISP:
    case TIMER_DEFAULT: Restart(vl_Index, lk_SlideTextStep() ? 109 : 8, 0); break;
    case TIMER_TITLE_SLIDING: Restart(vl_Index, lk_SlideTitleStep() ? 217 : 11, 0); break;
    case TIMER_VIB: lk_VibTimer(); break;
    case TIMER_VIB_MEL_ONCE:
      // The end of a one-shot vibration, or of the melody played instead.
      if (mmi_vib_on_flag != 0) {
        mmi_vib_on_flag = 0;
        lk_SetVibrator(false);
      } else {
        hmel1_21SendStopMessage(0, k_StopMelody);
      }
      break;
    case TIMER_SMS_ALERT: sms2_RepeatTimerExpired(); break;
    case TIMER_MBOX_ANIM: sms7_ExtractedAnimationTimer(); break;
    case TIMER_SMS_VIB: sms2_47CtrlSmsAlert(1); break;
    case TIMER_MMS_ALERT: mms3_AlertRepeatTimerExpired(); break;
    case TIMER_MMS_VIB: mms3_93ControlAlert(1); break;
    case TIMER_MMS_GIF_TIMER: mms1_46DisplayAnimatedGif(); break;
    case TIMER_BRENIX:
      if (gp_lk_BnxTimer != nullptr) gp_lk_BnxTimer();
      break;
    case TIMER_BRENIX_ANIM:
      if (gp_lk_BnxAnimTimer != nullptr) gp_lk_BnxAnimTimer();
      break;
    case TIMER_TEST: lk_TestTimer(); break;
    case TIMER_INDICATOR_FLASH: lk_FlashIndicator(); break;
    case TIMER_WATCHDOG:
      if (MMIWatchdogTimer == 1) {
        MMIWatchdogEnable();
        Restart(TIMER_WATCHDOG, 217, 3);
      }
      break;
    case TIMER_POWER_OFF_KEY:
      RtkStopTimer(lk_TimerId(TIMER_INIT_DELAY));
      ReleaseParked();
      lk2_ResetScript();
      Run(mcc_pap_switch_off_ind);
      break;
    case TIMER_CB_REDISPLAY: Run(mcc_sms_cb_redisplay); break;
    case TIMER_IDLE_SEARCH: idle_search_stop(); break;
    case TIMER_DMENU: DirectMenuTimer(); break;
    case TIMER_INCOMING_ALERT_SET_MENU: RingPreviewTimer(); break;
    case TIMER_SMS_ALERT_SET_MENU:
      MessagePreviewTimer(TIMER_SMS_ALERT_SET_MENU, mmi_sms_vib_counter, sms2_41GetSmsAlertInfo(0));
      break;
    case TIMER_MMS_ALERT_SET_MENU:
      // The stored MMS alert tone is not readable yet: tone 0, as the preview's.
      MessagePreviewTimer(TIMER_MMS_ALERT_SET_MENU, mmi_mms_vib_counter, 0);
      break;
    case TIMER_REDIALMODE: RedialTimer(); break;
    case TIMER_IDLE: IdleDisplayOff(); break;
    case TIMER_DISPLAY: case TIMER_AUTO_ANSWER: case TIMER_TEXT_SHIFT: case TIMER_LIST_INDEX_ACTIVE:
    case TIMER_LIST_TEXT_SLIDING: case TIMER_LIST_VALUE_SLIDING: case TIMER_ALARM_OUT:
    case TIMER_ALARM_OUT_NOINPUT: case TIMER_USER_DELAY: case TIMER_DISPLAY_CURSOR: case TIMER_GAME1:
    case TIMER_GAME2: case TIMER_GAME3: case TIMER_TGETKEY_TIMEOUT: case TIMER_INIT_DELAY:
    case TIMER_USER_WAIT: case TIMER_STK_NO_RESP: case TIMER_NET_SEARCH_RESTART:
      vl_Result = 2;
      break;
    default:
      // The widgets' timers (their event parsers), the consumed rows and the
      // reactions of screens not built yet.
      break;
  }
  static constexpr u8 ka_Update[] = {TIMER_DISPLAY, TIMER_NO_KEY, TIMER_DISPLAY_SPN_PLMN, TIMER_SMS_ALERT,
                                     TIMER_MMS_ALERT, TIMER_IDLE, TIMER_IDLE_SEARCH, TIMER_TGETKEY_TIMEOUT,
                                     TIMER_INIT_DELAY, TIMER_CALL_RETRY, TIMER_CB_REDISPLAY,
                                     TIMER_NO_KEY_AMR};
  gs_look.v_UpdateIdleScreen = false;
  for (u8 i : ka_Update)
    if (i == vl_Index) gs_look.v_UpdateIdleScreen = true;
  return vl_Result;
}

// ---------------------------------------------------------------- messages

// A request of the processor link copied into its module's record: at most
// the record and at most the message's body; a longer body starts nothing.
bool CopyRequest(u8* pp_Record, u16 vp_Size, u16* pp_Length) {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(s_mes.v_Inparam);
  const u16 vl_Body = pl_Msg->v_Length > sizeof(t_MsgHeader) ? pl_Msg->v_Length - sizeof(t_MsgHeader) : 0;
  if (vl_Body > vp_Size) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, LK_GD_LINK_REQ_TOO_LONG);
    return false;
  }
  std::memset(pp_Record, 0, vp_Size);
  std::memcpy(pp_Record, pl_Msg + 1, vl_Body);
  *pp_Length = vl_Body;
  return true;
}

u8 LinkRequest(u16 vp_Op) {
  if (vp_Op >= 0x2A68 && vp_Op <= 0x2A90 && (vp_Op & 7) == 0) {
    static const t_mcc* const ka_Dir[] = {mcc_dir_read_loxr_req, mcc_dir_exec_loxr_req, mcc_dir_exec_loxd_req,
                                          mcc_dir_exec_loxe_req, mcc_dir_exec_loxt_req, mcc_dir_exec_loxc_req};
    if (CopyRequest(ga_dir_LinkReq, DIR_LINK_REQ_SIZE, &gv_dir_LinkReqLength))
      Run(ka_Dir[(vp_Op - 0x2A68) / 8]);
    return 1;
  }
  if (vp_Op >= 0x7908 && vp_Op <= 0x7970 && (vp_Op & 7) == 0) {
    static const t_mcc* const ka_Sms[] = {
        mcc_sms_read_fsif_req, mcc_sms_read_fscd_req, mcc_sms_exec_fscd_req, mcc_sms_exec_fsci_req,
        mcc_sms_exec_fsdi_req, mcc_sms_exec_fsdl_req, mcc_sms_exec_fsfe_req, mcc_sms_exec_fsfr_req,
        mcc_sms_exec_fsfw_req, mcc_sms_exec_fssl_req, mcc_sms_read_cmgr_req, mcc_sms_exec_cmgr_req,
        mcc_sms_exec_cmgw_req, mcc_sms_exec_cmgd_req};
    if (CopyRequest(ga_sms_LinkReq, SMS_LINK_REQ_SIZE, &gv_sms_LinkReqLength))
      Run(ka_Sms[(vp_Op - 0x7908) / 8]);
    return 1;
  }
  return 0;
}

// Messages that start one script and are consumed.
struct t_RoutRow {
  u16 v_Op;
  const t_mcc* p_Mcc;
};
const t_RoutRow ka_RoutRun[] = {
    {0x222B, mcc_acc_sim_config_ind},       {0x2723, mcc_sms_receive_msg_ind},
    {0x2783, mcc_sms_status_msg_list_ind},  {0x2B6B, mcc_ss_services_ind},
    {0x2A1B, mcc_dir_vms_status_ind},       {0x2C1B, mcc_net_registration_start_ind},
    {0x2C0B, mcc_net_registration_ind},     {0x2C13, mcc_net_check_no_reg_ind},
    {0x133B, mcc_smtp_mis_desactivate_ind}, {0x2B32, mcc_ss_unstructured_rjt},
    {0x2B83, mcc_ss_mt_ussd_ip},            {0x3663, mcc_st_setup_menu_ind},
    {0x366B, mcc_st_remove_menu_ind},       {0x36C3, mcc_st_set_up_idle_mode_text_ind},
    {0x36A3, mcc_st_end_session_ind},       {0x7323, mcc_st_check_launch_browser_ind},
    {0x36D9, mcc_st_send_sm_cnf_report_rsp}, {0x36DA, mcc_st_send_sm_err_report_rsp},
    {0x36E1, mcc_st_send_ss_cnf_report_rsp}, {0x36E2, mcc_st_send_ss_err_report_rsp},
    {0x7CFB, mcc_acc_sos_at},               {0x0D13, mcc_call_change_organ_ind},
    {0x3463, mcc_at_get_permission_rsp},
    {0x2833, mcc_cb_status_ind},            {0x3323, mcc_sms_cb_HZ_processing},
};

// The toolkit's commands: keypad-locked variant, in-call rejection, or the
// running script makes way.
u8 ToolkitCommand(u16 vp_Op) {
  if (lk_IsKeypadLocked()) {
    const t_mcc* pl_Locked = nullptr;
    switch (vp_Op) {
      case 0x362B: pl_Locked = mcc_st_check_display_text_ind_keypad_locked; break;
      case 0x3633: pl_Locked = mcc_st_get_inkey_ind_keypad_locked; break;
      case 0x3643: pl_Locked = mcc_st_get_input_ind_keypad_locked; break;
      case 0x361B: pl_Locked = mcc_st_setup_call_ind_keypad_locked; break;
      default: break;
    }
    if (pl_Locked != nullptr) {
      Run(pl_Locked);
      return 1;
    }
  }
  if (vp_Op == 0x365B && InCall()) {
    Run(mcc_st_select_item_ind_incall_rej);
    return 1;
  }
  // The command's own script (root, by state) replaces the running one.
  DropParked();
  lk2_ResetScript();
  return 2;
}

u8 MmsMessage(u16 vp_Op) {
  if (mms3_50CheckBSRPMessage(&s_mes)) return 2;
  mms3_51ProcessMessage(&s_mes);
  switch ((vp_Op >> 3) & 0x1F) {
    case 14: Run(mcc_mms_notification); break;
    case 19: if (lk_MmsIndicatorOn()) Run(mcc_mms_notification_on); break;
    // The result pop-ups and the pop-up indications are the root's to start.
    case 12: case 24: case 28: return 2;
    default: break;
  }
  return 1;
}

constexpr u16 k_SmsServicesInd = 0x2703;  // APPI_SMS_SERVICES_IND

// The SIM's service profile read: unless a parked script awaits it, the
// confirmation goes to the power module's reply entry (its profile read,
// request 2), which keeps the table the menus are pruned by; an error keeps
// the table held.
constexpr u8 k_PapReadCsp = 2;
u8 CspReply() {
  if (Vstate_of_SavedContext == MCC_BSRP_S && lk_CheckBsrpMsg(&s_mes, s_MeSave.p_mcc)) return 2;
  if (s_mes.v_MessageType == LK_MSG_CNF && rp_func_tab[SG_PAP] != nullptr) {
    static constexpr t_mcc k_Read = {MCC_BSRP, SG_PAP, k_PapReadCsp, 0, 0, nullptr, 0};
    rp_func_tab[SG_PAP](s_mes.v_Inparam, s_mes.v_MessageType, &k_Read);
  }
  return 1;
}

// GPRS availability (0 none, 1 in the cell, 2 attached): the network module
// keeps it (its indication 3) and the indicator shows it.
constexpr u8 k_NetGprsAvailability = 3, k_IconGprs = 18;
void GprsAvailability() {
  if (ip_func_tab[SG_NET] != nullptr) {
    static constexpr t_mcc k_Ip = {MCC_IP, SG_NET, k_NetGprsAvailability, 0, 0, nullptr, 0};
    ip_func_tab[SG_NET](s_mes.v_Inparam, &k_Ip);
  }
  lk_ConvertIndicator(k_IconGprs, gv_GprsAvailability != 0 ? 1 : 0);
}

// A key press lights the display (not while switching off).
void KeyLight() {
  if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) == 0) lk4_KeyLight();
}

// A key the keyboard driver swallowed because the main light was fully off:
// it wakes the display, and the next key is delivered. On a handset switched
// on by an alarm it is the user's presence: the alarm screen's minute
// without input starts again.
void NoMeaningKey() {
  KeyLight();
  if (!Org_IsAutopowerOn() || !lk_ClockIsSet()) return;
  const u32 vl_Id = lk_TimerId(TIMER_ALARM_OUT_NOINPUT);
  if (RtkTimerExtractValue(vl_Id) == 0) return;
  RtkStopTimer(vl_Id);
  RtkStartTimer(vl_Id, LK_MMI_TASK, lk_MsTicks(LK_ALARM_NOINPUT_MS), RTK_TIMER_ONE_SHOT,
                lk_MsTicks(LK_ALARM_NOINPUT_MS / 100));
}

// A due alarm: none during a data call; otherwise a previous alarm's
// melody (outside a call: a ring is the call's) and its screen's own timers
// stop (the melody-start delay is shared with the lists' previews), and the
// state's row starts the alarm screen.
u8 Filter();
u8 AlarmEvent() {
  if ((gs_look.v_flag & LK_FLAG_DATA_CALL) != 0) return 1;
  for (u8 t : {TIMER_ALARM_OUT, TIMER_ALARM_OUT_NOINPUT}) RtkStopTimer(lk_TimerId(t));
  if (!InCall()) hmel1_21SendStopMessage(0, k_StopMelody);
  return Filter();
}

// The main light's report: kept when the message carries it.
void MainlightStatus() {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(s_mes.v_Inparam);
  if (pl_Msg == nullptr || pl_Msg->v_Length <= offsetof(t_cyc_MobiCycMainlightStatusInd, v_status)) return;
  gv_MainlightStatus = reinterpret_cast<const t_cyc_MobiCycMainlightStatusInd*>(pl_Msg)->v_status != 0 ? 1 : 0;
}

// The default organ confirmed while the master's audio path is on the
// headset: the audio moves to organ 0, the path the link chose. The audio
// driver reads the organ from the request, so the request carries its
// record (zeroed) rather than a bare header.
void DefaultOrganCnf() {
  if (gv_audiopath == 0) return;
  t_MOBI_HAU_CHANGE_ORGAN_REQ sl_Req{};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HAU), MOBI_HAU_CHANGE_ORGAN_REQ, sl_Req);
}

// A broadcast page is the MMI's when its identifier is below 40960; one too
// short to carry the identifier is not.
constexpr u16 k_CbPageIdAt = offsetof(t_spb_AppiReceiveMsgInd, s_Page.v_MsgId), k_CbFirstNotShown = 40960;
bool CbPageForMmi() {
  const auto* pl_Msg = rtk_U32ToPtr<const t_MsgHeader>(s_mes.v_Inparam);
  if (pl_Msg == nullptr || pl_Msg->v_Length < k_CbPageIdAt + sizeof(u16)) return false;
  u16 vl_Id;
  std::memcpy(&vl_Id, reinterpret_cast<const u8*>(pl_Msg) + k_CbPageIdAt, sizeof vl_Id);
  return vl_Id < k_CbFirstNotShown;
}

// The indication filter: 2 the state's table lists it, 1 dropped.
u8 Filter() {
  if (lk2_34GetMsgType(&s_mes) != LK_MSG_IND || rtk_IdentityProcess(s_mes.s_Transmitter) == PROCESS_EDP) return 2;
  const u16 vl_Op = s_mes.v_OperationType;
  const t_ind* pl_Table = ga_ind_failure;
  switch (gs_look.v_State) {
    case MMI_STATE_INIT: pl_Table = ga_ind_init; break;
    case MMI_STATE_WAIT: pl_Table = ga_ind_wait; break;
    case MMI_STATE_OPERATIONAL: pl_Table = ga_ind_operational; break;
    default: break;
  }
  if (lk_FindInd(pl_Table, vl_Op) != nullptr) return 2;
  if (gs_look.v_State == MMI_STATE_OPERATIONAL && lk_FindInd(ga_ind_operational_no_disp, vl_Op) != nullptr) {
    gs_look.v_UpdateIdleScreen = false;
    return 2;
  }
  // The SMS services indication carries the SIM's parameters (service
  // centre, validity, message type), read while the start-up screens run:
  // the SMS module takes them without a script, or they are lost.
  if (vl_Op == k_SmsServicesInd && ip_func_tab[SG_SMS] != nullptr) {
    static constexpr t_mcc k_Ip = {MCC_IP, SG_SMS, IP_SMS_SERVICE_IND, 0, 0, nullptr, 0};
    ip_func_tab[SG_SMS](s_mes.v_Inparam, &k_Ip);
  }
  gs_look.v_UpdateIdleScreen = false;
  return 1;
}

// The user wait at pp_Wait lists the message vp_Op among its events.
bool UserWaitNames(const t_mcc* pp_Wait, u16 vp_Op) {
  if (pp_Wait == nullptr) return false;
  for (const t_mcc* p = pp_Wait - 1; p->v_ctrl_code != MCC_USER_EVENT_START && p->v_ctrl_code != MCC_ZERO_S; --p)
    if (p->v_ctrl_code == MCC_USER_EVENT && p->v_attrib2 == vp_Op) return true;
  return false;
}

u8 Message() {
  const u16 vl_Op = s_mes.v_OperationType;
  const u8 vl_From = rtk_IdentityProcess(s_mes.s_Transmitter);
  if (vl_From == k_ProcMmsCtrl || vl_From == k_ProcMmsSched) return MmsMessage(vl_Op);
  if (vl_Op == 0x2D7B || vl_Op == 0x2D63) {  // APPI_CALL_MO_PROCEED_IND, APPI_CALL_MO_ALERT_IND
    RunCallProgress(vl_Op == 0x2D7B ? mcc_call_mo_proceed_ind : mcc_call_mo_alert_ind_check);
    return 1;
  }
  // A toolkit outcome a parked script waits for is that script's reply.
  const bool vl_StkOutcome = vl_Op == 0x36D9 || vl_Op == 0x36DA || vl_Op == 0x36E1 || vl_Op == 0x36E2;
  if (vl_StkOutcome && Vstate_of_SavedContext == MCC_BSRP_S && lk_CheckBsrpMsg(&s_mes, s_MeSave.p_mcc))
    return 2;
  // A USSD send error or the dialogue's end is the reply of a parked user
  // wait that names it; routed, the error would be taken for a network
  // request's rejection and the wait would run out.
  if ((vl_Op == 0x2B32 || vl_Op == 0x2B83) && Vstate_of_SavedContext == MCC_USER_EVENT_WAIT_S &&
      UserWaitNames(s_MeSave.p_mcc, vl_Op))
    return 2;
  for (const t_RoutRow& r : ka_RoutRun)
    if (r.v_Op == vl_Op) {
      Run(r.p_Mcc);
      return 1;
    }
  if (LinkRequest(vl_Op) != 0) return 1;
  switch (vl_Op) {
    case 0x2D93:  // APPI_CALL_NOTIFICATION_IND
      Run(mcc_call_notification_ind);
      return (gs_look.v_flag & k_FlagNotice) != 0 ? 1 : 2;
    case 0x2283: gv_sim_init_finished = 1; return 1;
    case 0x2263: gv_init_finished = 1; return 1;
    case 0x2213:  // APPI_ACC_NEW_SIM_CARD_IN_IND
      Run(mcc_acc_new_sim_card_in_ind);
      Run(mcc_aoc_calltimer_reset);
      return 1;
    case 0x295B:  // APPI_PAP_SWITCH_OFF_IND
      RtkStopTimer(lk_TimerId(TIMER_DISPLAY_SPN_PLMN));
      RtkStopTimer(lk_TimerId(TIMER_RTC_INIT_REQ));
      ReleaseParked();
      lk2_ResetScript();
      RtkStopTimer(lk_TimerId(TIMER_INDICATOR_FLASH));
      Run(mcc_pap_switch_off_ind);
      return 1;
    case MOBI_CLK_EVENT_IND:
      if ((gs_look.v_flag & LK_FLAG_DATA_CALL) == 0) {
        gs_look.v_UpdateIdleScreenStore = true;
        gv_idle_inout = 1;
        // Screens over the idle one read the strings too.
        lk_BuildIdleDateTime();
      }
      if (IsTraceEnable()) tra1_3trace(PROCESS_MMI, "MOBI_CLK_EVENT_IND(AnimationTimerId:%d)", gv_AnimationTimerId);
      return 1;
    case 0x2101: case 0x2121:  // the clock's date replies
      return s_MeSave.v_State == MCC_BSRP_S ? 2 : 1;
    case 0x290B:  // APPI_PAP_BAT_FIELD_STATUS_IND
      if (gv_StartUpCause == LK_START_CHARGING) return 1;
      Run(mcc_pap_bat_field_status_ind);
      // A low battery's notice goes on to the state's script, which raises
      // the alert; the running screen keeps its context for it.
      return gv_LowBattery != 0 && gv_BatLevel == 0 ? Filter() : 1;
    case 0x2943: Run(mcc_pap_services_ind); return 1;
    case 0x2919: case 0x291A: return CspReply();  // APPI_PAP_READ_CSP_CNF / _ERR
    case 0x2C63: GprsAvailability(); return 1;    // APPI_NET_GPRS_AVAILABILITY_IND
    case 0x213B: return AlarmEvent();              // MOBI_CLK_ALARM_EVENT_IND
    case MOBI_HKBD_NO_MEANING_KEY_IND: NoMeaningKey(); return 2;  // and on to the filter, as before
    case MOBI_CYC_MAINLIGHT_STATUS_IND: MainlightStatus(); return 1;
    case MOBI_HAU_SET_DEFAULT_ORGAN_CNF: DefaultOrganCnf(); return 1;
    case 0x2913: Run(mcc_pap_device_in); return 1;  // APPI_PAP_CONNECTION_STATUS_IND
    case 0x2B01: case 0x2B19: case 0x2B21:
      if (!InCall()) return 2;
      Run(vl_Op == 0x2B01 ? mcc_ss_registration_rsp_ss_for_call
                          : vl_Op == 0x2B19 ? mcc_ss_deactivation_rsp_ss_for_call
                                            : mcc_ss_interrogation_rsp_ss_for_call);
      return 1;
    case 0x2B4B:
      Run(gs_look.v_State == MMI_STATE_WAP ? mcc_ss_unstructured_notify_rjt : mcc_ss_unstructured_notify_ind);
      return 1;
    case 0x2D83:  // APPI_CALL_MO_SETUP_IND
      Run(mcc_call_mo_setup_ind_pre_process);
      Run(mcc_ed_mat_stop_refresh);
      return 1;
    case 0x2D73:  // APPI_CALL_MO_CONNECT_IND
      // The stored digits first: the connect script's in-call screen is the
      // one left running. It starts the charge timing once the call is
      // active and shown (the call's identity is known there).
      Run(mcc_outgoing_call_dtmf);
      RunCallProgress(mcc_call_mo_connect_ind_check);
      return 1;
    case 0x2D3B: case 0x2DF3: case 0x2D39: case 0x2D3A: case 0x2DEB:
      Run(mcc_call_exit_redialmode);
      if ((gs_look.v_flag & LK_FLAG_SWITCHING_OFF) != 0) {
        Run(mcc_call_async_disconnect_ind_switchoff);
        return 1;
      }
      // Passed on: the release's confirmation is what a waiting script
      // waits for, and the root's scripts show the release. The end of the
      // communication is routing's only.
      return vl_Op == 0x2DEB ? 1 : 2;
    case 0x2DBB: Run(mcc_ed_mat_stop_refresh); return 2;
    case 0x340B:  // MAPI_ATP_DISCONNECT_IND
      // The PC leaves the link while a screen flow runs (the interpreter
      // sends it with a speech call it hands over): the answer and the
      // state are set aside, the flow (the call's set-up) goes on.
      if (Vstate_of_SavedContext == MCC_ZERO_S) break;
      Run(mcc_at_disconnect_ind);
      return 1;
    case 0x3613: case 0x361B: case 0x3623: case 0x362B: case 0x3633: case 0x363B: case 0x3643: case 0x3653:
    case 0x365B:
      return ToolkitCommand(vl_Op);
    case APPI_EDP_KEY_INFO_IND: case 0x375B:
      if (gv_StartUpCause == LK_START_CHARGING || lk_PowerOnSequence()) return 1;
      if (vl_Op == 0x375B) KeyLight();
      // A digit typed into the in-call string editor sends its DTMF tone.
      if (vl_Op == 0x375B && InCall() && s_MeSave.v_State == MCC_EDIT_S && gs_Editor.v_Editor == ED_SCRATCHPAD_1)
        Run(mcc_call_start_dtmf);
      if (vl_Op == 0x375B && (gs_look.v_flag & LK_FLAG_STK_SESSION) != 0) {
        Run(mcc_ed_send_user_activity_ind_to_stk);
        return 1;
      }
      break;
    case APPI_EDP_KEY_RELEASED_IND: return lk_KeyReleaseInd(&gs_look.s_me, &s_MeSave, &v_Restore);
    case 0x2813:  // APPI_CB_RECEIVE_MSG_IND
      if (!CbPageForMmi()) {
        gs_look.v_UpdateIdleScreen = false;
        return 1;
      }
      break;
    case 0x3711:
      // The editor's end confirmed: nothing waits for it, and passed on it
      // would end the wait of the screen that followed the editor.
      return 1;
    default: break;
  }
  return Filter();
}

}  // namespace

u8 lk1_1rout_fsm() {
  u8 vl_Result = 2;
  v_Restore = true;
  gs_look.v_UpdateIdleScreen = true;
  gs_look.v_InRout = true;
  Park();
  Run(mcc_ed_clear_key_info);
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "Y_Rout() : Start Message(%x) Name(%s)", s_mes.v_OperationType,
                s_mes.p_DebugString != nullptr ? s_mes.p_DebugString : "");
  vl_Result = s_mes.v_IsTimer ? Timer(s_mes.v_TimerID) : Message();
  Unpark();
  gs_look.v_InRout = false;
  if (gs_look.v_State == MMI_STATE_INIT || gs_look.v_State == MMI_STATE_WAIT || InCall())
    gs_look.v_UpdateIdleScreen = true;
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "Y_Rout() : End v_Return(%d)   MCC(%s) : Consume -> 1 Pass -> 2", vl_Result,
                gs_look.s_me.v_State < NB_MCC_CMD ? mcc_proc[gs_look.s_me.v_State].p_Name : "");
  return vl_Result;
}
