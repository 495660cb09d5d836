// Keyboard process: key frames, long presses and repeats, key modes set by
// the editor, the dark-display filter and the overload check.
#include <cstring>

#include "din3gd.h"
#include "din0state.h"
#include "hfda.h"
#include "look.h"
#include "sms.h"
#include "hkbd.h"
#include "rtke.h"

// Turns physical key presses and releases into logical events for the editor, with copies or
// notices for the MMI, RR and the AT interpreter. The state tables run the handlers: a press goes
// through KeyFrame, which translates and filters it and starts the long timer, and then that timer
// or the release settles whether it was short, long or repeated. s_hkbd_CurrentKey,
// vl_previous_mode and vl_previous_lcd_mode carry the outcome of the press to those later steps.
// hkbd0_1Initialization must run first, since it fills the task numbers that Overloaded reads.
t_hkbd_CurrentKeyState s_hkbd_CurrentKey;
// Indexed by logical event. Mode 0 gives a press and its info, 1 adds a release, 2 repeats the
// info while held, 3 holds the info back until the release or the long time, 4 sends the press
// alone.
u8 a_hkbd_KeyMode[HKBD_NB_EVENTS];
// Latched at delivery, so a configuration arriving during the hold does not alter the later tests
// for modes 3 and 4.
u8 vl_previous_mode;
bool vl_previous_lcd_mode;
u8 v_hkb_Mailbox[3];
u8 v_hdkb_u8Flags;
u8 gv_IsKeyTraceOK;
u8 gv_IsKeyTraceOnOff;

namespace {

enum : u8 { NO_CODE = 28, KBD_CONF_OFFSET = 8 };
enum : u16 { BLOCK_ACCESSORIES = 0x0F0A, CYC_TIMER_CALL_LIGHT = 0x0936 };
// The tests see a one-shot timer run one tick longer than asked: 103 expires after 104 ticks, 38
// after 39 and 22 after 23.
enum : u32 { TICKS_LONG = 103, TICKS_LONG_EAR = 87, TICKS_REPEAT_FIRST = 38, TICKS_REPEAT = 22 };

const t_ProcessIdentity kSelf = rtk_MakeIdentity(0, PROCESS_HKBD);
const t_TimerID kLongTimer = rtk_TimerIdentity(0, PROCESS_HKBD, HKBD_TIMER_LONG);

u8 Task() { return Rtk06_3DetermineTaskNumber(PROCESS_HKBD); }
void StartLongTimer(u32 vp_Ticks, u32 vp_Precision) {
  RtkStartTimer(kLongTimer, Task(), vp_Ticks, RTK_TIMER_ONE_SHOT, vp_Precision);
}

u8 ModeOf(u8 vp_Event) { return vp_Event < HKBD_NB_EVENTS ? a_hkbd_KeyMode[vp_Event] : 0; }
u8 CurrentEvent() { return s_hkbd_CurrentKey.s_hkbd_EdpKey.v_LogicalEvent; }
u8 CurrentDigit() { return s_hkbd_CurrentKey.s_hkbd_EdpKey.v_DigitValue; }
bool KeyUsed() { return s_hkbd_CurrentKey.v_PhyCodeUsed < HKBD_MAX_KEY_USED_NBER; }

// Messages with a body are 12 bytes long, header-only ones 8.
template <typename T = t_MsgHeader>
void Send(u8 vp_Process, t_OperationType vp_Op, const T& vp_Body = T{}) {
  static_assert(sizeof(T) <= HKBD_MSG_LENGTH);
  const u16 vl_Length = sizeof(T) == sizeof(t_MsgHeader) ? u16{sizeof(t_MsgHeader)} : u16{HKBD_MSG_LENGTH};
  rtk_SendMsg(kSelf, rtk_MakeIdentity(0, vp_Process), vp_Op, vp_Body, vl_Length);
}

void SendPressed(u8 vp_Process, u8 vp_Event, u8 vp_Digit) {
  t_hkbd_KeyPressedInd sl_Msg{};
  sl_Msg.v_KeyInfo = vp_Event;
  sl_Msg.v_DigitValue = vp_Digit;
  Send(vp_Process, MOBI_HKBD_KEY_PRESSED_IND, sl_Msg);
}

void SendInfo(u8 vp_Type) {
  // Unmapped and overload-dropped keys give no info. A long END is held back here too, though its
  // first press info passes.
  if (!KeyUsed() || (CurrentEvent() == HKBD_EV_END && vp_Type == HKBD_LONG)) return;
  t_hkbd_KeyInfoInd sl_Msg{};
  sl_Msg.v_KeyInfo = CurrentEvent();
  sl_Msg.v_TypeOfPress = vp_Type;
  sl_Msg.v_DigitValue = CurrentDigit();
  Send(PROCESS_EDP, MOBI_HKBD_KEY_INFO_IND, sl_Msg);
}

// A press swallowed on the dark display has no release either.
void SendRelease() {
  if (!KeyUsed() || ModeOf(CurrentEvent()) != 1 || !vl_previous_lcd_mode) return;
  t_hkbd_KeyReleasedInd sl_Msg{};
  sl_Msg.v_KeyInfo = CurrentEvent();
  sl_Msg.v_DigitValue = CurrentDigit();
  Send(PROCESS_EDP, MOBI_HKBD_KEY_RELEASED_IND, sl_Msg);
}

// Key tracing for the AT interpreter.
void hkbd1_16SendMsgToApplication(u8 vp_Type) {
  if (gv_IsKeyTraceOK != 1 && gv_IsKeyTraceOnOff != 1) return;
  t_hkbd_KeyPressedToAtpInd sl_Msg{};
  const bool vl_None = CurrentEvent() == HKBD_EV_NONE;
  sl_Msg.v_KeyInfo = vl_None ? CurrentDigit() : CurrentEvent();
  sl_Msg.v_DigitValue = vl_None ? 0 : CurrentDigit();
  sl_Msg.v_TypeOfPress = vp_Type;
  Send(PROCESS_ATPCTM, MOBI_HKBD_KEY_PRESSED_TO_ATP_IND, sl_Msg);
}

// A watched process whose mailbox holds its limit or more.
bool Overloaded() {
  for (u8 i = 0; i < 3; ++i) {
    if (RtkNumberMsgInMailBox(v_hkb_Mailbox[i], RTK_COUNT_NORMAL | RTK_COUNT_SAVED) >= a_hkbd_MaxMailbox[i]) {
      return true;
    }
  }
  return false;
}

bool DarkDisplayDelivers(u8 vp_Event) {
  if (v_din_LcdState == 1 || lk_IsAlarmOrTimeoutState() || Flip_On_Off_Flag == 0) return true;
  if (vp_Event == HKBD_EV_END || vp_Event == HKBD_EV_EAR) return CheckInCallState();
  if (vp_Event == HKBD_EV_STAR || vp_Event == HKBD_EV_HASH || vp_Event == HKBD_EV_DIGIT) {
    return CheckInCallState() || CheckIdleMenu();
  }
  return false;
}

// The first object waiting in the task's mailbox is a release.
bool ReleaseWaiting() {
  // Interrupts stay off while the queue head is read, so it cannot be unlinked between the null
  // test and the read of its type.
  const u32 vl_Status = mc_rtk_save_disable_int();
  const void* pl_First = a_TaskDescTable[Task()].s_MbxQueue.s_MsgQueue.s_NormalQueue.p_First;
  bool vl_Release = false;
  if (pl_First != nullptr) {
    const t_RtkCluster* pl_Header = static_cast<const t_RtkCluster*>(pl_First);
    if ((pl_Header->p_PtrNext & RTK_LINK_TIMER) == 0) {
      const t_MsgHeader* pl_Msg = reinterpret_cast<const t_MsgHeader*>(pl_Header + 1);
      vl_Release = pl_Msg->v_OperationType == HARI_DKBD_PH_KEY_RELEASED_IND;
    }
  }
  mc_rtk_restore_int(vl_Status);
  return vl_Release;
}

void ClearCurrent() {
  s_hkbd_CurrentKey.v_PhyCodeReceived = NO_CODE;
  s_hkbd_CurrentKey.v_PhyCodeUsed = NO_CODE;
}

void KeyFrame(u8 vp_PhyCode) {
  RtkStopTimer(kLongTimer);
  if (ForbidKeyImageNavi) return;
  s_hkbd_CurrentKey.v_PhyCodeReceived = vp_PhyCode;
  // Physical code 11 reads entry 8 + 11 = 19. Codes from 28 up get 29, the value KeyUsed rejects,
  // and larger table values are cut to 29.
  s_hkbd_CurrentKey.v_PhyCodeUsed =
      vp_PhyCode < NO_CODE ? s_hee_DefaultKbdParam[KBD_CONF_OFFSET + vp_PhyCode] : u8{HKBD_MAX_KEY_USED_NBER};
  if (s_hkbd_CurrentKey.v_PhyCodeUsed > HKBD_MAX_KEY_USED_NBER) {
    s_hkbd_CurrentKey.v_PhyCodeUsed = HKBD_MAX_KEY_USED_NBER;
  }
  s_hkbd_CurrentKey.s_hkbd_EdpKey = hkbd2_0Translate(s_hkbd_CurrentKey.v_PhyCodeUsed, false);
  const u8 vl_Event = CurrentEvent();

  if (!KeyUsed()) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x43010B05);
  } else {
    if (vl_Event != HKBD_EV_END && Overloaded()) {
      // Changing only the code used makes KeyUsed false, which silences later info and release,
      // while the translated event stays available for RR below.
      s_hkbd_CurrentKey.v_PhyCodeUsed = HKBD_MAX_KEY_USED_NBER;
    } else if (!DarkDisplayDelivers(vl_Event)) {
      Send(PROCESS_MMI, MOBI_HKBD_NO_MEANING_KEY_IND);
      vl_previous_lcd_mode = false;
    } else {
      RtkStopTimer(rtk_TimerIdentity(0, PROCESS_CYC, CYC_TIMER_CALL_LIGHT));
      SendPressed(PROCESS_EDP, vl_Event, CurrentDigit());
      vl_previous_mode = ModeOf(vl_Event);
      // Mode 3 leaves the info to hkbd1_5ShortDetected or the long timer; mode 4 gets none.
      if (vl_previous_mode != 3 && vl_previous_mode != 4) SendInfo(HKBD_PRESS);
      if (gv_IsKeyTraceOK == 1) hkbd1_16SendMsgToApplication(HKBD_PRESS);
      if (gv_IsKeyTraceOnOff == 1) hkbd1_16SendMsgToApplication(HKBD_PRESS);
      vl_previous_lcd_mode = true;
    }
    if (v_hdkb_u8Flags & 1) SendPressed(PROCESS_RR, vl_Event, CurrentDigit());
  }
  const u8 vl_Mode = ModeOf(vl_Event);
  // The timer also starts for swallowed, dropped and unmapped keys. Mode 2 takes precedence over
  // the EAR time.
  StartLongTimer(vl_Mode == 2 ? TICKS_REPEAT_FIRST : vl_Event == HKBD_EV_EAR ? TICKS_LONG_EAR : TICKS_LONG, 10);
}

u8 PressedCode(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_hkbd_PhKeyPressedInd)) return NO_CODE;
  return reinterpret_cast<const t_hkbd_PhKeyPressedInd*>(pl_Msg)->v_KeyPressed;
}

void EndOfPress() {
  // The release and the trace read the current key, so both must come before ClearCurrent.
  SendRelease();
  if (gv_IsKeyTraceOnOff == 1) hkbd1_16SendMsgToApplication(HKBD_RELEASE_TRACE);
  ClearCurrent();
}

}  // namespace

// Codes 0 to 9 become DIGIT with the table entry as digit: code 1 gives 2, code 9 gives 10. Code
// 15 gives event 8 (SEND), and 29 or more gives HKBD_EV_NONE.
t_hkbd_EdpKeyDef hkbd2_0Translate(u8 vp_PhyCodeUsed, bool vp_Long) {
  if (vp_PhyCodeUsed <= HKBD_MMI_USED_DIGIT_0) return {HKBD_EV_DIGIT, a_hkbd_phy_to_edp_tab1[vp_PhyCodeUsed]};
  if (vp_PhyCodeUsed < HKBD_MMI_USED_CLEAR) return {a_hkbd_phy_to_edp_tab1[vp_PhyCodeUsed], 0};
  if (vp_PhyCodeUsed == HKBD_MMI_USED_CLEAR) return {a_hkbd_type_dep_tab2[vp_Long ? 1 : 0], 0};
  return {HKBD_EV_NONE, 0};
}

bool hkbd2_1TranslateLogToPhy(u8 vp_LogicalEvent) {
  if (vp_LogicalEvent == HKBD_EV_DIGIT || vp_LogicalEvent == HKBD_EV_CLEAR ||
      vp_LogicalEvent == HKBD_EV_CLEAR_LONG) {
    return true;
  }
  // Entries 0 to 9 are skipped because they hold digit values, not events. Entries 10 to 27 cover
  // events 4 to 21, so 0, 22 and 23 are refused.
  for (u8 i = 10; i <= 27; ++i)
    if (a_hkbd_phy_to_edp_tab1[i] == vp_LogicalEvent) return true;
  return false;
}

void hkbd0_1Initialization() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_HKBD, &vl_Instance);
  std::memset(a_hkbd_KeyMode, 0, sizeof a_hkbd_KeyMode);
  ClearCurrent();
  for (u8 i = 0; i < 3; ++i) v_hkb_Mailbox[i] = Rtk06_3DetermineTaskNumber(a_hkbd_ProcessToScan[i]);
}

void hkbd1_15SendAutoAnswer() {
  const u8* pl_Block = hfd2_30ReadBlockNameInRamImage(BLOCK_ACCESSORIES);
  // Needs the low three bits of byte 3 to equal 1. The messages bypass KeyFrame, so no timer
  // starts and no release follows.
  if (pl_Block == nullptr || (pl_Block[3] & 0x07) != 1) return;
  SendPressed(PROCESS_EDP, HKBD_EV_SEND, 0);
  t_hkbd_KeyInfoInd sl_Msg{};
  sl_Msg.v_KeyInfo = HKBD_EV_SEND;
  sl_Msg.v_TypeOfPress = HKBD_PRESS;
  Send(PROCESS_EDP, MOBI_HKBD_KEY_INFO_IND, sl_Msg);
}

const t_OperationDescriptor* hkbd1_0StartKeyFrame(t_RtkObject* pp_Object) {
  KeyFrame(PressedCode(pp_Object));
  return nullptr;
}

const t_OperationDescriptor* hkbd1_1RejectEvent(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER &&
      static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID) == HKBD_TIMER_LONG) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x43010B03);
  }
  return nullptr;
}

const t_OperationDescriptor* hkbd1_2UpdateMode(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Header = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_hkbd_ConfigReq* pl_Req = reinterpret_cast<const t_hkbd_ConfigReq*>(pl_Header);
  const u32 vl_Fixed = offsetof(t_hkbd_ConfigReq, v_KeyInfo);
  // The length is tested before v_KeyMode is read, and this also keeps the subtraction below from
  // wrapping.
  if (pl_Header->v_Length < vl_Fixed || pl_Req->v_KeyMode >= 5) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x43010B07);
    return nullptr;
  }
  // Only the events the message really carries.
  u32 vl_Count = pl_Req->v_Length;
  if (vl_Count > pl_Header->v_Length - vl_Fixed) vl_Count = pl_Header->v_Length - vl_Fixed;
  if (vl_Count > HKBD_MAX_CONFIG_KEYS) vl_Count = HKBD_MAX_CONFIG_KEYS;
  for (u32 i = 0; i < vl_Count; ++i) {
    const u8 vl_Event = pl_Req->v_KeyInfo[i];
    if (vl_Event >= HKBD_NB_EVENTS || !hkbd2_1TranslateLogToPhy(vl_Event)) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x43010B06);
      return nullptr;
    }
    a_hkbd_KeyMode[vl_Event] = pl_Req->v_KeyMode;
    // hkbd1_4LongDetected turns CLEAR into CLEAR_LONG during a hold, so both must share a mode or
    // the release would be decided by a different one.
    if (vl_Event == HKBD_EV_CLEAR) a_hkbd_KeyMode[HKBD_EV_CLEAR_LONG] = pl_Req->v_KeyMode;
    if (vl_Event == HKBD_EV_CLEAR_LONG) a_hkbd_KeyMode[HKBD_EV_CLEAR] = pl_Req->v_KeyMode;
  }
  return nullptr;
}

const t_OperationDescriptor* hkbd1_3ReleaseLost(t_RtkObject* pp_Object) {
  RtkStopTimer(kLongTimer);
  // The old key's release must go out before KeyFrame overwrites the current key with the new
  // press.
  SendRelease();
  KeyFrame(PressedCode(pp_Object));
  return nullptr;
}

const t_OperationDescriptor* hkbd1_4LongDetected(t_RtkObject*) {
  if (ForbidKeyImageNavi) return nullptr;
  u8 vl_Type;
  if (ModeOf(CurrentEvent()) == 2) {
    // The release is already queued, so no repeat is sent and the timer is left stopped; the Long
    // state then handles that release.
    if (ReleaseWaiting()) return nullptr;
    vl_Type = HKBD_REPEAT;
    s_hkbd_CurrentKey.s_hkbd_EdpKey = hkbd2_0Translate(s_hkbd_CurrentKey.v_PhyCodeUsed, false);
  } else {
    vl_Type = HKBD_LONG;
    if (KeyUsed()) s_hkbd_CurrentKey.s_hkbd_EdpKey = hkbd2_0Translate(s_hkbd_CurrentKey.v_PhyCodeUsed, true);
  }
  if (vl_previous_mode != 4) {
    if (vl_previous_lcd_mode) {
      SendInfo(vl_Type);
    } else if (Flip_On_Off_Flag == 0 && (CurrentEvent() == HKBD_EV_VOLUP || CurrentEvent() == HKBD_EV_VOLDOWN)) {
      // Reached when the flag turned 0 after the press was swallowed; only the volume keys then
      // get their info.
      SendInfo(vl_Type);
    }
  }
  if (gv_IsKeyTraceOnOff == 1) hkbd1_16SendMsgToApplication(HKBD_LONG);
  StartLongTimer(TICKS_REPEAT, 5);
  return nullptr;
}

const t_OperationDescriptor* hkbd1_6LongRunning(t_RtkObject*) {
  // An overload skips this repeat, but the timer still restarts, so repeats resume once the
  // mailboxes drain.
  if (ModeOf(CurrentEvent()) == 2 && !Overloaded()) SendInfo(HKBD_REPEAT);
  StartLongTimer(TICKS_REPEAT, 5);
  return nullptr;
}

const t_OperationDescriptor* hkbd1_5ShortDetected(t_RtkObject*) {
  RtkStopTimer(kLongTimer);
  if (ForbidKeyImageNavi) return nullptr;
  // The info that mode 3 held back goes out here, typed as a press because the long time was not
  // reached.
  if (vl_previous_lcd_mode && vl_previous_mode == 3) SendInfo(HKBD_PRESS);
  EndOfPress();
  return nullptr;
}

const t_OperationDescriptor* hkbd1_7EndOfLong(t_RtkObject*) {
  RtkStopTimer(kLongTimer);
  EndOfPress();
  return nullptr;
}
