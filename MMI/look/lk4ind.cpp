// The indicator bar in rows 0 to 13 of the main screen: records, icon-code
// mapping, drawing with the overlap rules, flashing on timer 0x3342.
#include "lk4ind.h"

#include "dscr.h"
#include "hsc.h"
#include "lk4int.h"
#include "lk7anim.h"
#include "lk9int.h"
#include "lkdraw.h"
#include "lk8screen.h"
#include "rtke.h"
#include "sms.h"
#include "trace.h"

// Holds one record per indicator and turns changes to the records into drawing at the top of the
// main screen. An icon code goes through lk_ConvertIndicator and Map to an indicator and a step,
// lk_SetIndicator stores them, and a changed state or step redraws the whole bar. One periodic
// timer serves all flashing records: lk_SetIndicator starts it with the first and stops it with
// the last, and lk_FlashIndicator moves the records on. lk_InitIndicator overwrites every record,
// so it belongs before the first change.
t_Indicator_Element ga_MainIndicator[NB_INDICATOR];
u8 gs_RFOffMode, gv_DivertIconFlag;

namespace {

enum : u8 { ROP_MAGENTA_KEY = 39, WHITE_FILL_ROP = 0, PANEL_OFF = 1, SCREEN_W = 128 };
enum : u16 { WHITE = 0xFFFF, BLACK = 0x0000 };
// Steps per indicator, in the order of the LK_IND_ values. This table places the pictures while
// ga_MainIndicatorNbStep limits the steps, so the two must hold the same numbers.
constexpr u8 k_NbStep[NB_INDICATOR] = {7, 2, 2, 3, 2, 2, 2, 2, 2, 2, 5, 5, 3, 6, 5};

// First picture of each indicator in IndicatorTable.
constexpr u8 FirstPicture(u8 vp_Id) {
  // Adds up the steps of the indicators before vp_Id: LK_IND_ALS gets 7 + 2 + 2 = 11, so its three
  // steps are pictures 11 to 13.
  u8 n = 0;
  for (u8 i = 0; i < vp_Id; ++i) n = static_cast<u8>(n + k_NbStep[i]);
  return n;
}
// The counts add up to 50; a count changed without the picture total stops the build here.
static_assert(FirstPicture(NB_INDICATOR) == LK_NB_INDICATOR_PICTURES);

bool Shown(u8 vp_Id) { return ga_MainIndicator[vp_Id].v_State != LK_IND_STATE_OFF; }
bool Flashing(u8 vp_Id) { return ga_MainIndicator[vp_Id].v_State == LK_IND_STATE_FLASH; }

bool AnyFlashing() {
  for (u8 i = 0; i < NB_INDICATOR; ++i)
    if (Flashing(i)) return true;
  return false;
}

void StartFlashTimer() {
  // Stopping first makes a restart begin a full new period.
  RtkStopTimer(lk_TimerId(TIMER_INDICATOR_FLASH));
  RtkStartTimer(lk_TimerId(TIMER_INDICATOR_FLASH), LK_MMI_TASK, LK_INDICATOR_FLASH_TICKS, RTK_TIMER_PERIODIC, 1);
}

// The bar drawn with the framework's flags and, on the main display with the
// panel on, its rows invalidated.
void Redraw() {
  // With v_IndicatorMainDisplay at 0 nothing is drawn, but the records keep their new values and
  // the next drawing shows them.
  const t_me& m = gs_look.s_me;
  lk_DisplayIndicator(m.v_IndicatorMainDisplay, m.v_IndicatorSubDisplay);
  if (m.v_IndicatorMainDisplay == 1 && v_dsc0_LcdCtrlStateMain != PANEL_OFF)
    lk4_9LcdInvalidate(0, 0, SCREEN_W, LK_INDICATOR_ROWS, 0, 0);
}

// Overlap rules: an indicator hidden under another at its place.
bool Hidden(u8 vp_Id) {
  // Sending or automatic MMS pictures hide both SMS and MMS. Otherwise a flashing MMS hides SMS,
  // and an MMS that is merely on gives way to a shown SMS, so the two are not drawn together.
  const bool mmsOther = Shown(LK_IND_MMS_AUTO) || Shown(LK_IND_MMS_SEND);
  switch (vp_Id) {
    case LK_IND_NOCALL: return Shown(LK_IND_OFFHOOK);
    case LK_IND_ALS: return Shown(LK_IND_NOCALL) || Shown(LK_IND_OFFHOOK);
    case LK_IND_SMS: return mmsOther || Flashing(LK_IND_MMS);
    case LK_IND_MMS: return mmsOther || (!Flashing(LK_IND_MMS) && Shown(LK_IND_SMS));
    default: return false;
  }
}

struct Mapped {
  u8 id, step;
};
// Battery codes 0 to 2 give steps 1 to 3, and 3 and 4 share step 4. Codes 6 to 11 give signal
// steps 1 to 6, so code 9 is step 4. Codes 17 and 21 to 23 take their step from a global at the
// time of the call, so a change of that global shows only after another call. A code without a
// case, such as 5, becomes signal step 0.
Mapped Map(u8 vp_Icon) {
  switch (vp_Icon) {
    case 0: case 1: case 2: return {LK_IND_BATTERY, static_cast<u8>(vp_Icon + 1)};
    case 3: case 4: return {LK_IND_BATTERY, 4};
    case 6: case 7: case 8: case 9: case 10: case 11: return {LK_IND_RSSI, static_cast<u8>(vp_Icon - 5)};
    case 12: return {LK_IND_OFFHOOK, 1};
    case 13: return {LK_IND_MMS, 1};
    case 14: return {LK_IND_MMS_AUTO, 1};
    case 15: return {LK_IND_MMS_SEND, 1};
    case 16: return {LK_IND_SMS, 1};
    case 17: return {LK_IND_VOICEMAIL, gv_SmsVoiceMailIconStatus};
    case 18: case 19: return {LK_IND_GPRS, 1};
    case 20: return {LK_IND_ALARM, 1};
    case 21: return {LK_IND_ALERT, static_cast<u8>(gv_alert_type == 1 ? 1 : gv_alert_type == 2 || gv_alert_type == 3 ? 3 : 0)};
    case 22: return {LK_IND_ALERT, static_cast<u8>(gv_quiet_mode_vib_mute == 1 ? 4 : gv_quiet_mode_vib_mute == 0 ? 5 : 0)};
    case 23: return {LK_IND_DIVERT, gv_DivertIconFlag};
    case 24: return {LK_IND_ALS, 1};
    case 25: return {LK_IND_ALS, 2};
    case LK_ICON_NOCALL: return {LK_IND_NOCALL, 1};
    default: return {LK_IND_RSSI, 0};
  }
}

}  // namespace

const u8 ga_MainIndicatorNbStep[NB_INDICATOR] = {7, 2, 2, 3, 2, 2, 2, 2, 2, 2, 5, 5, 3, 6, 5};

void lk_InitIndicator() {
  for (u8 i = 0; i < NB_INDICATOR; ++i) ga_MainIndicator[i] = {LK_IND_STATE_OFF, ga_MainIndicatorNbStep[i], 0, 0};
}

// Stores CurStep and FlashStep unclamped. A step beyond the indicator's range finds no picture and
// is left out of the bar.
void lk_change_icon_flag(u8 IndicatorId, u8 State, u8 CurStep, u8 FlashStep) {
  if (IndicatorId >= NB_INDICATOR) return;
  ga_MainIndicator[IndicatorId] = {State, ga_MainIndicatorNbStep[IndicatorId], CurStep, FlashStep};
}

void lk_SetIndicator(u8 IndicatorId, u8 State, u8 CurStep, u8 FlashStep) {
  if (IsTraceEnable())
    tra1_3trace(PROCESS_MMI, "lk_SetIndicator(Id:%d, State:%d, CurStep:%d, FlashStep:%d", IndicatorId, State,
                CurStep, FlashStep);
  if (IndicatorId >= NB_INDICATOR) return;
  // Taken before the record changes, since the timer decision at the end compares flashing before
  // and after.
  const bool vl_WasFlashing = AnyFlashing();
  t_Indicator_Element& e = ga_MainIndicator[IndicatorId];
  // A step count of 0 marks a record not yet initialised; without this the clamp below would
  // compute 0 - 1.
  if (e.v_NbStep == 0) e.v_NbStep = ga_MainIndicatorNbStep[IndicatorId];
  bool vl_Changed = false, vl_FlashChanged = false;
  if (e.v_State != State) {
    e.v_State = State;
    vl_Changed = true;
  }
  if (CurStep >= e.v_NbStep) CurStep = static_cast<u8>(e.v_NbStep - 1);
  if (e.v_CurStep != CurStep) {
    e.v_CurStep = CurStep;
    vl_Changed = true;
  }
  // The flash length alone causes no redraw, as it alters only the coming cycle and not the
  // picture now shown.
  if (State == LK_IND_STATE_FLASH) {
    if (FlashStep > e.v_NbStep) FlashStep = e.v_NbStep;
    if (e.v_FlashStep != FlashStep) {
      e.v_FlashStep = FlashStep;
      vl_FlashChanged = true;
    }
  } else {
    e.v_FlashStep = e.v_NbStep;
  }
  if (vl_Changed) Redraw();
  const bool vl_Flashing = AnyFlashing();
  // The timer starts with the first flashing indicator, restarts when the cycle length changes
  // while others flash, and stops once none is left. A second indicator joining with an unchanged
  // length falls in with the running period.
  if (!vl_WasFlashing) {
    if (State == LK_IND_STATE_FLASH) StartFlashTimer();
  } else if (vl_Flashing) {
    if (vl_FlashChanged) StartFlashTimer();
  } else {
    RtkStopTimer(lk_TimerId(TIMER_INDICATOR_FLASH));
  }
}

void lk_ConvertIndicator(u8 icon, u8 action) {
  // With the radio off any code acts on the no-call indicator: switching on or flashing shows it,
  // and switching off is refused below.
  if (gs_RFOffMode == 1) icon = LK_ICON_NOCALL;
  const Mapped m = Map(icon);
  switch (action) {
    case LK_IND_STATE_OFF:
      // These three refusals keep the signal picture permanently, the divert picture while its
      // flag is non-zero, and the no-call picture while the radio is off.
      if (m.id == LK_IND_RSSI) return;
      if (m.id == LK_IND_DIVERT && gv_DivertIconFlag != 0) return;
      if (m.id == LK_IND_NOCALL && gs_RFOffMode == 1) return;
      // The battery keeps its mapped step even when switched off; the others fall back to step 0.
      lk_SetIndicator(m.id, LK_IND_STATE_OFF, m.id == LK_IND_BATTERY ? m.step : 0, 0);
      return;
    case LK_IND_STATE_ON: lk_SetIndicator(m.id, LK_IND_STATE_ON, m.step, 0); return;
    case LK_IND_STATE_FLASH: {
      // The cycle covers step 0 up to the mapped step: battery code 2 maps to step 3, so the
      // length is 4.
      const u8 vl_Flash = static_cast<u8>(m.step + 1);
      const t_Indicator_Element& e = ga_MainIndicator[m.id];
      // Repeating the same flash request would set the step back to m.step and disturb the running
      // cycle.
      if (e.v_State == LK_IND_STATE_FLASH && e.v_FlashStep == vl_Flash) return;
      lk_SetIndicator(m.id, LK_IND_STATE_FLASH, m.step, vl_Flash);
      return;
    }
    default: lk_SetIndicator(m.id, LK_IND_STATE_OFF, m.step, 0); return;
  }
}

const IconTable_t* lk_GetIndicatorBitmap(u8 Target, u8 IndicatorId, u8 CurStep) {
  // The step limit matters because the table is one run of pictures: a step too far would fetch
  // the next indicator's picture.
  if (Target != 0 || IndicatorId >= NB_INDICATOR || CurStep >= ga_MainIndicatorNbStep[IndicatorId]) return nullptr;
  return &IndicatorTable[FirstPicture(IndicatorId) + CurStep];
}

void lk_DrawIndicatorBar(u8 vp_Frame) {
  const u16 vl_Back = lk_IsChargingPowerOn() || LcdPattern != 0 ? WHITE : BLACK;
  // The fill wipes the old pictures first, so an indicator switched off or hidden disappears
  // without being erased itself.
  lk4_20DrawFillBox(Position_t{0, 0, SCREEN_W, LK_INDICATOR_ROWS}, vl_Back, WHITE_FILL_ROP, vp_Frame);
  for (u8 i = 0; i < NB_INDICATOR; ++i) {
    if (!Shown(i) || Hidden(i)) continue;
    const IconTable_t* p = lk_GetIndicatorBitmap(0, i, ga_MainIndicator[i].v_CurStep);
    if (p == nullptr || p->bitmap == nullptr) continue;
    lk4_8GraphicWindow(vp_Frame, p->x, p->y, p->width, p->height, p->size, p->bit_size, p->version, p->bitmap,
                       ROP_MAGENTA_KEY, 0);
  }
  // Leaves screen 0 as the working screen after a drawing into another frame.
  lcd_SetWorkingScreen(0);
}

void lk_DisplayIndicator(u8 DisplayMain, u8) {
  if (DisplayMain != 1 || (gs_look.v_flag & LK_FLAG_SWITCHING_OFF) != 0) return;
  lk_DrawIndicatorBar(0);
  // Screen 4 receives a copy of the finished bar rows, so the copy must follow the drawing.
  lk4_CopyScreen(4, 0, 0, SCREEN_W, LK_INDICATOR_ROWS, 0, 0, 0, SCREEN_W, LK_INDICATOR_ROWS);
  // Under the idle wallpaper the bar is composed from the idle layer.
  if (AnimationTimerId == IDLE_ANIMATION) lk_DrawIndicatorBar(3);
}

void lk_FlashIndicator() {
  bool vl_Advanced = false;
  for (u8 i = 0; i < NB_INDICATOR; ++i) {
    t_Indicator_Element& e = ga_MainIndicator[i];
    // A flash length of 0 is skipped, as it would be the divisor below.
    if (e.v_State != LK_IND_STATE_FLASH || e.v_FlashStep == 0) continue;
    e.v_CurStep = static_cast<u8>((e.v_CurStep + 1) % e.v_FlashStep);
    // A battery cycle longer than two steps leaves out step 0: with length 4 it runs 3, 1, 2, 3.
    // With length 2 it alternates between 0 and 1.
    if (i == LK_IND_BATTERY && e.v_FlashStep > 2 && e.v_CurStep == 0) e.v_CurStep = 1;
    vl_Advanced = true;
  }
  if (vl_Advanced) Redraw();
}

u8 lk_GetIndicatorState(u8 IndicatorId) {
  return IndicatorId < NB_INDICATOR ? ga_MainIndicator[IndicatorId].v_State : LK_IND_STATE_OFF;
}
bool lk_GetIndicatorFlashState() { return AnyFlashing(); }
// The MMS indicator shown (on, or flashing for a full memory).
bool lk_MmsIndicatorOn() { return lk_GetIndicatorState(LK_IND_MMS) != LK_IND_STATE_OFF; }

void lk_SetIndicatorFlag(const void* p_me, u8 MainFlag) {
  // Redraw reads only gs_look.s_me, so setting the flag in another record does not affect its
  // drawing.
  t_me* pl_Me = p_me != nullptr ? static_cast<t_me*>(const_cast<void*>(p_me)) : &gs_look.s_me;
  pl_Me->v_IndicatorMainDisplay = MainFlag == 1 ? 1 : 0;
}
