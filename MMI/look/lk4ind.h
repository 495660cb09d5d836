// The indicator bar: one record per indicator, the mapping of the modules'
// icon codes, the bar's drawing with its overlap rules and the flashing.
#pragma once

#include "rtkgener.h"

enum : u8 { LK_IND_RSSI, LK_IND_OFFHOOK, LK_IND_NOCALL, LK_IND_ALS, LK_IND_GPRS, LK_IND_ALARM, LK_IND_MMS,
            LK_IND_MMS_AUTO, LK_IND_MMS_SEND, LK_IND_SMS, LK_IND_VOICEMAIL, LK_IND_DIVERT, LK_IND_ZONE,
            LK_IND_ALERT, LK_IND_BATTERY, NB_INDICATOR };
enum : u8 { LK_IND_STATE_OFF = 0, LK_IND_STATE_ON = 1, LK_IND_STATE_FLASH = 2 };
// Icon codes of lk_ConvertIndicator that the framework names.
enum : u8 { LK_ICON_NOCALL = 26 };
// The flash timer's period.
enum : u32 { LK_INDICATOR_FLASH_TICKS = 109 };

typedef struct st_Indicator_Element {
  u8 v_State;
  u8 v_NbStep;
  u8 v_CurStep;
  u8 v_FlashStep;  // flashing cycles steps 0 .. v_FlashStep - 1
} t_Indicator_Element;
extern t_Indicator_Element ga_MainIndicator[NB_INDICATOR];
extern const u8 ga_MainIndicatorNbStep[NB_INDICATOR];

// The radio is off (every icon code reads as "no call"); the divert
// indicator's step (non-zero: kept on).
extern u8 gs_RFOffMode, gv_DivertIconFlag;

void lk_InitIndicator();
void lk_SetIndicator(u8 IndicatorId, u8 State, u8 CurStep, u8 FlashStep);
void lk_ConvertIndicator(u8 icon, u8 action);
void lk_DisplayIndicator(u8 DisplayMain, u8 DisplaySub);
// The bar's fill and pictures in a frame (0 the main screen, 3 the idle layer).
void lk_DrawIndicatorBar(u8 vp_Frame);
void lk_FlashIndicator();
// The picture of a step on the main display (Target 0); none otherwise.
const struct IconTable_t* lk_GetIndicatorBitmap(u8 Target, u8 IndicatorId, u8 CurStep);
u8 lk_GetIndicatorState(u8 IndicatorId);
bool lk_GetIndicatorFlashState();
// Sets v_IndicatorMainDisplay of p_me (the framework's own when null).
void lk_SetIndicatorFlag(const void* p_me, u8 MainFlag);
// Writes a record without drawing or timers.
void lk_change_icon_flag(u8 IndicatorId, u8 State, u8 CurStep, u8 FlashStep);
