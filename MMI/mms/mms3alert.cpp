// The MMS status word, the status-bar indicators and look flags, and the
// new-message alert: melody, vibration pulses or both, repeated every two
// minutes while something is pending.
#include "din5reg.h"
#include "lk4ind.h"
#include "lk5menu.h"
#include "look.h"
#include "melody.h"
#include "mms.h"
#include "mmsalert.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "mmssm.h"
#include "rtktimer.h"
#include "settings.h"
#include "tfsapp.h"

// Builds one status byte from the memory, unread, retrieving and sending state, and drives the
// indicators, look flags and new-message alert from it. The alert entry asks Decide what is due: a
// melody is started inside Decide, while a vibration comes back as true and is carried out by
// Pulse, one step per call. The repeat timer is one-shot, so its expiry runs the whole alert again
// and that run arms the next one. The pulse counter and the on flag carry over between calls and
// have to be zeroed before a fresh alert.
bool gv_MmsAlertInCallFlag;

namespace {

constexpr u32 k_FlagInCall = 1u << 2;
constexpr u16 k_FlagGroup = 60;
constexpr u32 k_VibratorReg = 0xFFFF840Au;
constexpr u16 k_VibratorOn = 0x0008;
constexpr u8 k_MaxPulses = 6;
constexpr u32 k_RepeatTicks = 13002, k_RepeatPrecision = 131, k_PulseTicks = 17, k_PulsePrecision = 1;
enum : u8 { ICON_MMS = 13, ICON_MMS_AUTO = 14, ICON_MMS_SEND = 15 };
enum : u8 {
  MEL_IN_CALL = 82, MEL_TONE_BASE = 107, MEL_MEMORY_FULL = 133,
  PRIO_IN_CALL = 2, PRIO_MEMORY = 5, PRIO_TONE = 133, LEVEL_IN_CALL = 3,
};
enum : u8 { ALERT_RING = 1, ALERT_VIBRATE = 2, ALERT_VIBRATE_RING = 3 };
enum : u8 { MMI_RETRIEVED = 1, MMI_FAIL_BY_2ND_CALL = 61 };

u32 RepeatTimer() { return lk_TimerId(TIMER_MMS_ALERT); }
u32 PulseTimer() { return lk_TimerId(TIMER_MMS_VIB); }
bool Running(u32 vp_Id) { return RtkTimerExtractValue(vp_Id) != 0; }
u8 RingLevel() { return *set1_0read_eeprom(SET_ITEM_RING_VOLUME); }
// Reads the register back first so that only the vibrator bit changes and the other bits keep
// their values.
void Vibrator(bool vp_On) {
  const u16 r = din5_Rd16(k_VibratorReg);
  din5_Wr16(k_VibratorReg, static_cast<u16>(vp_On ? r | k_VibratorOn : r & ~k_VibratorOn));
}

// Memory full takes precedence over the chosen tone. Otherwise the stored tone is an offset from
// MEL_TONE_BASE, so a setting of 4 starts melody 111.
void Melody(u8 vp_Status) {
  if ((vp_Status & MMS_STATUS_FULL) != 0) {
    hmel1_20SendStartMessage(MEL_MEMORY_FULL, RingLevel(), PRIO_MEMORY, 0, 0, 0);
  } else {
    const u8 vl_Id = static_cast<u8>(MEL_TONE_BASE + mms4_0read_eeprom(MMS_EEPROM_TONE));
    hmel1_20SendStartMessage(vl_Id, RingLevel(), PRIO_TONE, 0, 0, 0);
  }
}

// One on or off step; a pulse counts on its off step.
void Pulse() {
  if (mmi_vib_on_flag != 0) {
    mmi_vib_on_flag = 0;
    Vibrator(false);
    // Counting only here means six pulses take twelve steps, and a pulse already begun still gets
    // its off step.
    ++mmi_mms_vib_counter;
  } else {
    mmi_vib_on_flag = 1;
    Vibrator(true);
  }
  RtkStopTimer(PulseTimer());
  RtkStartTimer(PulseTimer(), LK_MMI_TASK, k_PulseTicks, RTK_TIMER_ONE_SHOT, k_PulsePrecision);
}

// What the alert gives now: true when a vibration step is due.
bool Decide(u8 vp_Status) {
  // The in-call case comes first and overrides quiet mode and the alert type. Once the latch is
  // set, further calls give no sound.
  if ((gs_look.v_flag & k_FlagInCall) != 0) {
    if (gv_AlertsOnCall != 0 && !gv_MmsAlertInCallFlag) {
      gv_MmsAlertInCallFlag = true;
      hmel1_20SendStartMessage(MEL_IN_CALL, LEVEL_IN_CALL, PRIO_IN_CALL, 0, 0, 0);
    }
    return false;
  }
  // Quiet mode ignores the alert type: no melody starts, and vibration is left only if the mute
  // setting is 0.
  if (mmi_quiet_mode_onoff != 0)
    return *set1_0read_eeprom(SET_ITEM_QUIET_VIBMUTE) == 0 && mmi_mms_vib_counter < k_MaxPulses;
  if (smafplaying2 != 0) return false;
  // Only the first unread message alerts.
  if (gv_GeneralInformation == MMI_RETRIEVED && gv_UnreadMessageNumber > 1) return false;
  switch (mms4_0read_eeprom(MMS_EEPROM_ALERT_TYPE)) {
    case ALERT_RING: Melody(vp_Status); return false;
    case ALERT_VIBRATE: return mmi_mms_vib_counter < k_MaxPulses;
    case ALERT_VIBRATE_RING:
      // Pulses come first: counts 0 to 5 ask for another step, and the call that finds 6 starts
      // the melody instead.
      if (mmi_mms_vib_counter < k_MaxPulses) return true;
      Melody(vp_Status);
      return false;
    default: return false;
  }
}

}  // namespace

u8 mms3_97CheckMemoryStatus() {
  u8 s = 0;
  if (mms3_75IsMemoryFull() != 0) s |= MMS_STATUS_FULL;
  if (gv_UnreadMessageNumber != 0) s |= MMS_STATUS_UNREAD;
  if (mms3_13GetRetrievingStatus()) s |= MMS_STATUS_RETRIEVING;
  if (mms3_220GetSendingStatus()) s |= MMS_STATUS_SENDING;
  return s;
}

void mms3_95ControlIcon() {
  const u8 s = mms3_97CheckMemoryStatus();
  lk_ConvertIndicator(ICON_MMS_AUTO, (s & MMS_STATUS_RETRIEVING) != 0 ? LK_IND_STATE_ON : LK_IND_STATE_OFF);
  lk_ConvertIndicator(ICON_MMS_SEND, (s & MMS_STATUS_SENDING) != 0 ? LK_IND_STATE_ON : LK_IND_STATE_OFF);
  if ((s & (MMS_STATUS_FULL | MMS_STATUS_UNREAD)) != 0 || gv_UnreadMessageNumber == 0) {
    // Full memory flashes even when unread messages exist too; unread alone is steady.
    const u8 a = (s & MMS_STATUS_FULL) != 0 ? LK_IND_STATE_FLASH
                 : (s & MMS_STATUS_UNREAD) != 0 ? LK_IND_STATE_ON
                                                : LK_IND_STATE_OFF;
    lk_ConvertIndicator(ICON_MMS, a);
  }
  if (s == 0) mms3_94ControlAlertRepetition(0);
}

void mms3_96ControlLookFlag() {
  const u8 s = mms3_97CheckMemoryStatus();
  if ((s & MMS_STATUS_FULL) != 0) SetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_FULL);
  else ResetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_FULL);
  // The full flag above is refreshed in any case, but the unread flag keeps its last state when
  // this returns 0.
  if (mmssm2_52IsIdlePopUp() == 0) return;
  if ((s & MMS_STATUS_UNREAD) != 0) SetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_UNREAD);
  else ResetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_UNREAD);
}

u16 mms3_19CheckUnreadMessageNumber() {
  // Notifications still being fetched automatically are not yet readable;
  // more of them than counted messages gives none, not a wrapped count.
  const u16 vl_Pending = mmssm2_53GetTotalNumAutoRe();
  // With 5 unread and 2 pending the result is 3; with 2 unread and 3 pending it is 0.
  return gv_UnreadMessageNumber > vl_Pending ? static_cast<u16>(gv_UnreadMessageNumber - vl_Pending) : 0;
}

void mms3_116ControlMemoryFullIcon() {
  if (mms3_75IsMemoryFull() != 0) SetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_FULL);
  else ResetLookFlag(k_FlagGroup, MMS_LOOK_FLAG_FULL);
  mms3_95ControlIcon();
}

void mms3_93ControlAlert(u8 vp_Force) {
  const u8 s = mms3_97CheckMemoryStatus();
  // A force value of exactly 1 lets the alert run with nothing pending; the last line then still
  // stops the repetition.
  if (s == 0 && vp_Force != 1) {
    mms3_94ControlAlertRepetition(0);
    return;
  }
  if (Decide(s)) Pulse();
  else Vibrator(false);
  // The comparison turns any status into 0 or 1. The callee starts only on exactly 1, so a raw
  // status with other bits would not start the timer.
  mms3_94ControlAlertRepetition(s != 0);
}

void mms3_94ControlAlertRepetition(u8 vp_Start) {
  // A timer already running is left alone on a start request, so further events do not push the
  // next repeat back.
  if (Running(RepeatTimer())) {
    if (vp_Start == 0) RtkStopTimer(RepeatTimer());
  } else if (vp_Start == 1 && mms4_0read_eeprom(MMS_EEPROM_REPETITION) == 1) {
    RtkStartTimer(RepeatTimer(), LK_MMI_TASK, k_RepeatTicks, RTK_TIMER_ONE_SHOT, k_RepeatPrecision);
  }
}

void mms3_91SaveAlertInfo(u8 vp_Item, u8 vp_Value) {
  if (vp_Item < MMS_EEPROM_REPETITION || vp_Item > MMS_EEPROM_TONE) return;
  mms4_1write_eeprom(vp_Item, &vp_Value);
  // Without a running repeat the new setting is only stored. With one, the interval starts afresh
  // from this save, or ends if repetition or the alert type is now off.
  if (!Running(RepeatTimer())) return;
  RtkStopTimer(RepeatTimer());
  if (mms4_0read_eeprom(MMS_EEPROM_REPETITION) == 1 && mms4_0read_eeprom(MMS_EEPROM_ALERT_TYPE) != 0)
    RtkStartTimer(RepeatTimer(), LK_MMI_TASK, k_RepeatTicks, RTK_TIMER_ONE_SHOT, k_RepeatPrecision);
}

void mms3_92ResetAlertParam() { mmi_mms_vib_counter = mmi_vib_on_flag = 0; }

void mms3_85FailBy2ndCall() { gv_GeneralInformation = MMI_FAIL_BY_2ND_CALL; }

void mms3_AlertRepeatTimerExpired() {
  mms3_96ControlLookFlag();
  // Must come before the alert call: a counter still at 6 from the last round would suppress the
  // pulses.
  mms3_92ResetAlertParam();
  mms3_93ControlAlert(0);
}

u16 mms3_62GetUsedSizeInKB(u32 vp_Bytes) {
  // Rounds up without adding to the byte count, which could wrap: 1024 gives 1, 1025 gives 2, 0
  // gives 0.
  const u32 k = vp_Bytes / 1024 + (vp_Bytes % 1024 != 0 ? 1 : 0);
  return k > 0xFFFF ? u16{0xFFFF} : static_cast<u16>(k);
}

// ---- Reception check of a new notification -------------------------------------------------------

namespace {
constexpr u32 k_NoMessage = 0xFFFFFFFFu;
u32 sv_ByHandId = k_NoMessage;
}  // namespace

void mms3_NoteNotification(u32 vp_MessageId, bool vp_ByHand) { sv_ByHandId = vp_ByHand ? vp_MessageId : k_NoMessage; }

bool mms3_114CheckReception() {
  const bool vl_ByHand = sv_ByHandId != k_NoMessage && sv_ByHandId == gv_CurrentID;
  // The note is used up by this check even when the id does not match, so it cannot affect a later
  // one.
  sv_ByHandId = k_NoMessage;
  if (vl_ByHand) return false;
  const u8 s = mms3_100GetReceivingMmsStatus(gs_MmsContextEvent.v_MessageId);
  return s == MMS_NOTI_IND_RECEIVED_REJECTED || s == MMS_IDLE;
}
