// The new-message and voice-mail alerts: melody, vibration pulses or both,
// a beep in a call, vibration only in quiet mode; the two-minute
// repetition while the memory is full or messages are unread.
#include "din5reg.h"
#include "lk5menu.h"
#include "look.h"
#include "melody.h"
#include "mms.h"
#include "rtktimer.h"
#include "settings.h"
#include "smsint.h"

// Drives an alert as a chain of short steps. An entry point asks Decide, which either plays a
// melody itself or asks for a pulse; Pulse then toggles the vibrator and arms a one-shot timer for
// the next step, while NoPulse ends the train. The pulse counter and the on flag carry the state
// between steps, so they must be reset before a new train. A second, slower timer repeats the
// whole alert for as long as a reason for it remains.
u8 mmi_sms_amr_vib;
bool smsVibOff;

namespace {

constexpr u32 k_FlagInCall = 1u << 2, k_FlagNewMessage = 1u << 22;  // word 1
constexpr u32 k_Flag2OtaSetting = 1u << 12, k_Flag2MemoryFull = 1u << 3;  // word 2
constexpr u32 k_VibratorReg = 0xFFFF840Au;
constexpr u16 k_VibratorOn = 0x0008;
constexpr u8 k_MaxPulses = 6;
// With 13002 ticks for the two minutes, a tick is about 9.23 ms and a pulse step of 17 ticks about
// 157 ms.
constexpr u32 k_RepeatTicks = 13002, k_RepeatPrecision = 131, k_PulseTicks = 17, k_PulsePrecision = 1;
enum : u8 {
  MEL_IN_CALL = 82, MEL_TONE_BASE = 107, MEL_MEMORY_WARNING = 134,
  PRIO_IN_CALL = 2, PRIO_MEMORY = 5, PRIO_TONE = 132, PRIO_VOICE_MAIL = 133,
  LEVEL_IN_CALL = 3, LEVEL_IN_CALL_VOICE_MAIL = 1,
};
enum : u8 { ALERT_SILENT = 0, ALERT_RING = 1, ALERT_VIBRATE = 2, ALERT_VIBRATE_RING = 3 };

u32 RepeatTimer() { return lk_TimerId(TIMER_SMS_ALERT); }
u32 PulseTimer() { return lk_TimerId(TIMER_SMS_VIB); }
bool Running(u32 vp_Id) { return RtkTimerExtractValue(vp_Id) != 0; }
u8 RingLevel() { return *set1_0read_eeprom(SET_ITEM_RING_VOLUME); }
void Play(u8 vp_Melody, u8 vp_Level, u8 vp_Priority) { hmel1_20SendStartMessage(vp_Melody, vp_Level, vp_Priority, 0, 0, 0); }
void Vibrator(bool vp_On) {
  // Read, change and write back, so that the other bits of the register keep their values.
  const u16 r = din5_Rd16(k_VibratorReg);
  din5_Wr16(k_VibratorReg, static_cast<u16>(vp_On ? r | k_VibratorOn : r & ~k_VibratorOn));
}
// Setting 0 gives melody 107; 27 would reach 134, the memory warning.
u8 Tone() { return static_cast<u8>(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TONE) + MEL_TONE_BASE); }

// One on or off step of the pulse train; a pulse counts on its off step
// (on its on step for voice mail).
void Pulse(bool vp_CountOnOn) {
  sms_Trace("FLAG : %d, COUNT : %d", mmi_vib_on_flag, mmi_sms_vib_counter);
  // From a reset state a message alert takes twelve steps: the sixth off step brings the counter
  // to 6 and the next Decide refuses. For voice mail the sixth on step already does so, and
  // NoPulse switches the vibrator off.
  if (mmi_vib_on_flag != 0) {
    Vibrator(false);
    mmi_vib_on_flag = 0;
    if (!vp_CountOnOn) ++mmi_sms_vib_counter;
  } else {
    Vibrator(true);
    mmi_vib_on_flag = 1;
    if (vp_CountOnOn) ++mmi_sms_vib_counter;
  }
  // Stopping first means that a call made while a step is pending restarts the wait.
  RtkStopTimer(PulseTimer());
  RtkStartTimer(PulseTimer(), LK_MMI_TASK, k_PulseTicks, RTK_TIMER_ONE_SHOT, k_PulsePrecision);
}
void NoPulse() {
  if (smafplaying2 != 0 && smsVibOff) smsVibOff = false;
  Vibrator(false);
}

// Sound or vibration of an alert: true when a pulse is due.
bool Decide(bool vp_VoiceMail, u8 vp_MemoryStatus) {
  // A call takes precedence over quiet mode and the alert type, and never vibrates. The message
  // beep sounds only while gv_SmsAlertInCallFlag is 0, so repeated alerts stay mute; voice mail
  // ignores that flag.
  if ((gs_look.v_flag & k_FlagInCall) != 0) {
    if (gv_AlertsOnCall == 0) return false;
    if (vp_VoiceMail) {
      Play(MEL_IN_CALL, LEVEL_IN_CALL_VOICE_MAIL, PRIO_IN_CALL);
    } else if (gv_SmsAlertInCallFlag == 0) {
      gv_SmsAlertInCallFlag = 1;
      Play(MEL_IN_CALL, LEVEL_IN_CALL, PRIO_IN_CALL);
    }
    return false;
  }
  // Tested before smafplaying2 and the alert type, so quiet mode can pulse even when the type is
  // ring or silent.
  if (mmi_quiet_mode_onoff != 0)
    return *set1_0read_eeprom(SET_ITEM_QUIET_VIBMUTE) == 0 && mmi_sms_vib_counter < k_MaxPulses;
  if (smafplaying2 != 0) return false;
  const u8 vl_Prio = vp_VoiceMail ? u8{PRIO_VOICE_MAIL} : u8{PRIO_TONE};
  switch (sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE)) {
    case ALERT_SILENT: return false;
    case ALERT_RING:
      if (!vp_VoiceMail && (vp_MemoryStatus & 3) != 0) Play(MEL_MEMORY_WARNING, RingLevel(), PRIO_MEMORY);
      else Play(Tone(), RingLevel(), vl_Prio);
      return false;
    case ALERT_VIBRATE: return mmi_sms_vib_counter < k_MaxPulses;
    case ALERT_VIBRATE_RING:
      // The melody waits until the pulses are used up, so the two follow each other.
      if (mmi_sms_vib_counter < k_MaxPulses) return true;
      if (!vp_VoiceMail && (vp_MemoryStatus & 1) != 0) Play(MEL_MEMORY_WARNING, RingLevel(), PRIO_MEMORY);
      else Play(Tone(), RingLevel(), vl_Prio);
      return false;
    default: SMS_DEVFAIL(sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE)); return false;
  }
}

}  // namespace

void sms2_47CtrlSmsAlert(u8 vp_VibTimer) {
  const u8 vl_Status = sms3_54CheckMemoryStatus();
  sms_Trace("v_MemoryStatus(%d)", vl_Status);
  if ((gs_look.v_flag2 & k_Flag2OtaSetting) != 0) sms_Trace("FL_SMS_OTA_SETTING");
  const bool vl_Alert = vl_Status != 0 || (gs_look.v_flag & k_FlagNewMessage) != 0 ||
                        (gs_look.v_flag2 & k_Flag2OtaSetting) != 0;
  // A non-zero vp_VibTimer lets a train go on after its reason has gone, but the repetition is not
  // armed then.
  if (!vl_Alert && vp_VibTimer == 0) return;
  if (Decide(false, vl_Status)) Pulse(false);
  else NoPulse();
  if (vl_Alert) sms2_56CtrlSmsAlertRepetition();
}

void sms2_60AlertVoiceMailWaitingInd() {
  if (Decide(true, 0)) Pulse(true);
  else NoPulse();
}

bool sms2_56CtrlSmsAlertRepetition() {
  // A running timer is left alone, so the pulse steps do not push the next repetition back. True
  // means that this call started it.
  if (Running(RepeatTimer()) || sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_REPETITION) != 1) return false;
  RtkStartTimer(RepeatTimer(), LK_MMI_TASK, k_RepeatTicks, RTK_TIMER_ONE_SHOT, k_RepeatPrecision);
  return true;
}

void sms2_53SaveAlertInfo(u8 vp_AlertInfo, u8 vp_AlertValue) {
  if (vp_AlertInfo > SMS_ALERT_INFO_REPETITION) return;
  // Each setting has one byte of the word, the first at the top: index 1 gives shift 16, so value
  // 2 is saved as 0x00020000 under mask 0x00FF0000.
  const u8 vl_Shift = static_cast<u8>(24 - 8 * vp_AlertInfo);
  upv0_SaveBlockBits(SMS_BLOCK_ALERT, 0, 0xFFu << vl_Shift, u32{vp_AlertValue} << vl_Shift);
  // Only a repetition already under way is restarted or dropped; saving a setting does not begin
  // one.
  if (!Running(RepeatTimer())) return;
  RtkStopTimer(RepeatTimer());
  if (sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_REPETITION) == 1 &&
      sms2_41GetSmsAlertInfo(SMS_ALERT_INFO_TYPE) != ALERT_SILENT)
    RtkStartTimer(RepeatTimer(), LK_MMI_TASK, k_RepeatTicks, RTK_TIMER_ONE_SHOT, k_RepeatPrecision);
}

void sms2_55ResetSmsAlertParam() { mmi_sms_vib_counter = mmi_vib_on_flag = mmi_sms_amr_vib = 0; }

void sms2_UpdateLookFlag_4smsFull() {
  // Bit 0 alone counts as full here. Nothing sounds at once; the first reminder comes when the
  // timer expires.
  if ((sms3_54CheckMemoryStatus() & 1) == 0) return;
  gs_look.v_flag2 |= k_Flag2MemoryFull;
  sms2_56CtrlSmsAlertRepetition();
}

void sms2_63ControlMemoryFullIcon() {
  constexpr u32 k_Flag2MmsFull = 1u << 9;
  gs_look.v_flag2 = mms3_75IsMemoryFull() != 0 ? gs_look.v_flag2 | k_Flag2MmsFull : gs_look.v_flag2 & ~k_Flag2MmsFull;
  mms3_95ControlIcon();
}

void sms2_RepeatTimerExpired() {
  // The reset must precede the alert, as a counter left at 6 would suppress the pulses. The alert
  // call rearms the timer while a reason remains; otherwise the 0 makes it return early and the
  // repetition ends.
  sms2_54UpdateLookFlag(0);
  sms2_55ResetSmsAlertParam();
  sms2_47CtrlSmsAlert(0);
}
