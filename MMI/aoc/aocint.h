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

// Requests, replies, indications.
enum : u8 { AOC_BS_CALL_READ = 0, AOC_BS_CALL_SAVE = 1, AOC_BS_READ_PUCT = 2, AOC_BS_SAVE_PUCT = 3 };
enum : u8 { AOC_RP_CNF = 1, AOC_RP_ERR = 2 };
enum : u8 { AOC_IP_COST = 0, AOC_IP_SERVICES = 1 };
enum : u8 { AOC_NB_IF = 13, AOC_NB_TASK = 47 };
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
