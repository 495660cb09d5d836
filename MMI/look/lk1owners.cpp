// What the root and the routing read of the state other modules own (a
// ringing call, the headset, the folder setting, the power-on sequence, the
// messaging engine), and the small services they ask of the framework.
#include <cstring>

#include "bnx.h"
#include "call.h"
#include "hau.h"
#include "hen.h"
#include "lk7anim.h"
#include "lk9int.h"
#include "look.h"
#include "melody.h"
#include "rtke.h"
#include "lk8screen.h"
#include "settings.h"

namespace {
enum : u8 { DEVICE_EARJACK = 2, ORGAN_LOUDSPEAKER = 15, PRIO_RING = 134, CALL_RINGING = 4 };
enum : u16 { TEXT_FORMAT = 0xA6 };
}  // namespace

u8 gv_ActiveLine;

bool lk_CallRinging() { return cal4_3IsCallInState(CALL_RINGING); }

bool lk_HeadsetConnected() {
  return hen2_30GetDeviceStatus(DEVICE_EARJACK) && v_hau_CurrentOrgan != ORGAN_LOUDSPEAKER;
}

bool lk_AnswerOnOpenSet() {
  const u8* pl_Value = set1_0read_eeprom(SET_ITEM_ACTIVE_FOLDER);
  return pl_Value != nullptr && *pl_Value != 0;
}

bool lk_PowerOnSequence() { return CheckPowerOnTimerState(); }

bool lk_MmsEditorActive() { return Brenix_EditClient_Active(); }
bool lk_MmsClientActive() { return Brenix_Client_Active(); }

// Vibrate then ring: after the vibration cycles the melody chosen when the
// alert began (the caller's own for a ringing call), at the call's ring
// volume or the alarm's level.
void lk_StartAlertMelody() {
  const bool vl_Call = lk_CallRinging();
  if (vl_Call) gv_incomingMelody_Playing = FolderCloseId != 0 ? 0 : 1;
  hmel1_20SendStartMessage(static_cast<u8>(mmi_melody), vl_Call ? mel_vol : mmi_melody_level, PRIO_RING, 0, 0, 0);
}

void lk_StopSlidingTimers() {
  for (u8 t : {TIMER_LIST_TEXT_SLIDING, TIMER_LIST_VALUE_SLIDING, TIMER_TITLE_SLIDING})
    RtkStopTimer(lk_TimerId(t));
}

void lk_DrawText(u16 vp_Text, u8 vp_X, u8 vp_Y, u8 vp_W, u8 vp_H, u8 vp_Font) {
  const char* pl_Text = lk_get_text(vp_Text);
  if (pl_Text == nullptr) return;
  lk4_10WriteWindow1(vp_X, vp_Y, vp_W, vp_H, vp_Font, pl_Text, static_cast<int>(std::strlen(pl_Text)), TEXT_FORMAT, 1,
                     0, 0, 0);
}
