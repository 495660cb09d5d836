// Advice-of-charge module inside: the call records, the counters and what
// its files share.
#pragma once

#include "aoc.h"

enum : u8 { AOC_NB_CALLS = 8 };
enum : u8 { AOC_FREE = 0, AOC_ACTIVE = 1, AOC_HELD = 2, AOC_MPTY_ACTIVE = 3, AOC_MPTY_HELD = 4 };

typedef struct st_AocCallInfo {
  u32 v_CallTime;
  u32 v_CallCost;
  u8 v_CallType;  // 0 outgoing, 1 incoming
  u8 v_CallStatus;
  u32 v_CallStartTime;
  bool v_CallCostInfoActive;
} t_AocCallInfo;

typedef struct st_AocMptyInfo {
  u32 v_CallTime;
  u32 v_CompCallCost;
  u32 v_callStartTime;
} t_AocMptyInfo;

typedef struct st_AocLastCallInfo {
  u32 v_Time;
  u32 v_Cost;
} t_AocLastCallInfo;

extern t_AocCallInfo ga_AocCallInfo[AOC_NB_CALLS];
extern t_AocMptyInfo gs_AocMptyInfo;
extern t_AocLastCallInfo gs_LastCallInfo;
extern u32 gv_AcmTotalCost, gv_AcmMaxCost;
// The currency as display text: four SIM characters of up to three bytes.
extern char gv_CurrencyType[13];
extern double gv_ChargeRate;
extern u8 ga_SimPpu[2];
extern bool mv_AocAvailableInSim, mv_AocSimInitDone;
extern u8 gv_ShowFlag, gv_AocShowTimeFlag, gv_AocDuringCall;
extern u32 gv_OutCallTime, gv_InCallTime, gv_AocTotCallTime, gv_ElapsedTimeSec, gv_AccumulatedTimeSec;
extern u8 mv_AocSelectedLine, mv_AocChargeRateEditCause;
extern char ga_AocTempChargeRate[12];
extern char mv_AocTempCurrencyType[5];
extern double mv_AocTempChargeRate;
extern bool gv_AocDataVolumeResetType;
// The card's ACM, ACMmax and price were asked for since its services
// indication (replied, with a value or an error).
extern bool mv_AocSimRead;
// ACMmax typed and sent, taken when the card confirms it.
extern u32 mv_AocPendingMax;

// Requests, replies, indications.
enum : u8 { AOC_BS_CALL_READ = 0, AOC_BS_CALL_SAVE = 1, AOC_BS_READ_PUCT = 2, AOC_BS_SAVE_PUCT = 3 };
enum : u8 { AOC_RP_CNF = 1, AOC_RP_ERR = 2 };
enum : u8 { AOC_IP_COST = 0, AOC_IP_SERVICES = 1 };
enum : u8 { AOC_NB_IF = 14, AOC_NB_TASK = 47 };
// The card offers advice of charge and its values are not read yet.
enum : u8 { AOC_IF_SIM_UNREAD = 13 };
// Units above this count as this before a cost.
inline constexpr u32 AOC_MAX_UNITS = 0xFFFFFF;

// Stored u32 items (section 15).
enum : u16 {
  AOC_IN_L1 = 0x0F0C, AOC_IN_L2 = 0x0F0D, AOC_OUT_L1 = 0x0F0E, AOC_OUT_L2 = 0x0F0F, AOC_LAST_L1 = 0x0F12,
  AOC_LAST_L2 = 0x0F13, AOC_LAST_COST_L1 = 0x0F14, AOC_RECENT_SENT = 0x0F16, AOC_RECENT_RECEIVED = 0x0F17,
  AOC_TOTAL_SENT = 0x0F18, AOC_TOTAL_RECEIVED = 0x0F19, AOC_RECENT_TIME = 0x0F1A, AOC_TOTAL_TIME = 0x0F1B,
  AOC_BLOCK_SETTINGS2 = 0x0F07,
};
u32 aoc_Item(u16 vp_Block);
void aoc_SaveItem(u16 vp_Block, u32 vp_Value);

// Seconds elapsed in the 30-minute period from the ticks its timer has left.
u32 aoc1_ElapsedSeconds(u32 vp_TicksLeft);

// Task pieces.
void aoc1_4WriteEepromVariables();
void aoc1_9LastCallDisplay();
void aoc1_11DuringCallDisplay();
bool aoc1_10LastCallinMpty();
void aoc1_CloseCall();
void aoc1_InitCall(u8 vp_Type);
void aoc1_ResetTimers();
void aoc1_RemainingCredit();
void aoc1_RestartState();

// ---------------------------------------------------------------- screens

// Texts of the cost and timer screens.
enum : u16 {
  AOC_TX_TOTAL = 61, AOC_TX_CALL_LOG_FIRST = AOC_CALL_LOG_MENU, AOC_TX_CALL_TIME = 66, AOC_TX_LAST_CALL_TIME = 68,
  AOC_TX_TOTAL_SENT = 69, AOC_TX_TOTAL_RECEIVED = 70, AOC_TX_TOTAL_CALL_TIME = 71, AOC_TX_TIMERS_FIRST = 68,
  AOC_TX_LAST_CALL_COST = 73, AOC_TX_TOTAL_COST = 74, AOC_TX_MAX_COST = 75, AOC_TX_COSTS_FIRST = 73,
  AOC_TX_SET_MAX_COST = 77, AOC_TX_ACTIVE_LINE = 80, AOC_TX_SURE = 81, AOC_TX_RESET = 82,
  AOC_TX_ACM_READ_ERR = 83, AOC_TX_ACMMAX_READ_ERR = 84, AOC_TX_ACM_WRITE_ERR = 85, AOC_TX_SIM_READ_ERR = 86,
  AOC_TX_COST_RESET = 87, AOC_TX_CHECK_LIMIT = 88, AOC_TX_MAX_CHANGED = 89, AOC_TX_PRICE = 90,
  AOC_TX_CURRENCY = 91, AOC_TX_PRICE_SAVED = 92, AOC_TX_INVALID_VALUE = 93, AOC_TX_RECENT_TIME = 94,
  AOC_TX_TOTAL_TIME = 95, AOC_TX_SENT = 96, AOC_TX_RECEIVED = 97, AOC_TX_ERROR = 809, AOC_TX_LINE1 = 1917,
  AOC_TX_LINE2 = 1775, AOC_TX_CALL_COSTS = 3760, AOC_TX_CALL_LOG = 3363,
};

// The cost pop-up's title and text for a3 0 (last call), 1 (ACM), 2
// (ACMmax); false for another a3. pp_Out holds AOC_POPUP_TEXT bytes.
enum : u8 { AOC_POPUP_TEXT = 53 };
bool aoc1_CostPopupText(u16 a3, u16* pp_Title, char* pp_Out);
// A byte count as kilobytes: "1.234 KB" (pp_Out: AOC_VOLUME_TEXT bytes).
enum : u8 { AOC_VOLUME_TEXT = 24 };
void aoc1_DataVolumeText(u32 vp_Bytes, char* pp_Out);
// The price a typed text codes on the card (EPPU x 10^+-EX); 0.0 when the
// text is no valid price.
double aoc1_PriceOfText(const char* pp_Text);
// The typed currency (UTF-8) as at most four GSM characters, 0 after.
void aoc1_CurrencyToGsm(const char* pp_Text, char pp_Out[5]);

// Drawing tasks: the line list (29) and its title (28), the timer and cost
// pop-ups (37, 38), the data-volume, call-time and data-call-time pages
// (40, 45, 46).
void aoc3_LineList(u16 a3);
void aoc3_LineTitle(u16 a3);
void aoc3_TimerPopup(u16 a3);
void aoc3_CostPopup(u16 a3);
void aoc3_DataVolumePage(u16 a3);
void aoc3_CallTimePage();
void aoc3_DataCallTimePage();
// The line list's rows (two) and their release.
void aoc3_ReleaseLineList();
struct st_LookList;
const st_LookList* aoc3_LineListOf();
