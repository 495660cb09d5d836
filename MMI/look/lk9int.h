// The framework's own calls between its files, and what it calls of the
// parts not built yet (lk9pending.cpp, one list).
#pragma once

#include "look.h"

// Operation types the dispatcher and the waits test that other headers
// name for their senders.
namespace lkop {
enum : u16 {
  APPI_CALL_USER_ALERT_IND = 0x2DDB,
  APPI_CALL_ASYNC_DISCONNECT_IND = 0x2DF3,
  MOBI_CLK_ALARM_EVENT_IND = 0x213B,
  APPI_PAP_BAT_FIELD_STATUS_IND = 0x290B,
  APPI_NET_NO_REGISTRATION_IND = 0x2C13,
  APPI_SS_UNSTRUCTURED_IND = 0x2B43,
  APPI_SS_GET_PASSWORD_IND = 0x2B53,
  APPI_DIR_LIST_STATUS_IND = 0x2A1B,
  APPI_SMS_SERVICES_IND = 0x2703,
  APPI_NET_SERVICES_IND = 0x2C6B,
  APPI_PAP_SERVICES_IND = 0x2943,
  APPI_STK_END_SESSION_IND = 0x36A3,
  APPI_CALL_SERVICES_IND = 0x2DB3,
  APPI_STK_CONTROL_BY_SIM_IND = 0x3623,
};
}  // namespace lkop

// Error codes of the framework's reports.
enum : u32 {
  LK_GD_CALL_OVERFLOW = 0x86010300u,  // MCC_CALL on a full call stack
  LK_GD_IF_OVERFLOW = 0x86010B00u,    // a conditional calling on a full call stack
  LK_GD_SHORT_KEY = 0x86021E01u,      // a key indication shorter than its record
  LK_GD_TEXT_TOO_LONG = 0x86030201u,  // a text longer than a pool block for the edit buffer
};

// Script bookkeeping (lk2serv.cpp): the reset of the waiting service
// opcodes, and the module-slot guard.
void lk2_ResetScript();

// Opcode handlers (lk2interp.cpp, lk2serv.cpp).
u16 lk2_MccBs(t_me* pp_Me);
u16 lk2_MccBsrp(t_me* pp_Me);
u16 lk2_MccBsrpS(t_me* pp_Me);
u16 lk2_MccCall(t_me* pp_Me);
u16 lk2_MccElse(t_me* pp_Me);
u16 lk2_MccElseIf(t_me* pp_Me);
u16 lk2_MccExit(t_me* pp_Me);
u16 lk2_MccExitToRoot(t_me* pp_Me);
u16 lk2_MccIf(t_me* pp_Me);
u16 lk2_MccIp(t_me* pp_Me);
u16 lk2_MccReturn(t_me* pp_Me);
u16 lk2_MccRp(t_me* pp_Me);
u16 lk2_MccRsp(t_me* pp_Me);
u16 lk2_MccStart(t_me* pp_Me);
u16 lk2_MccTask(t_me* pp_Me);
u16 lk2_MccTransf(t_me* pp_Me);
u16 lk2_MccZeroS(t_me* pp_Me);
u16 lk2_MccNotBuilt(t_me* pp_Me);
u16 lk2_MccTrace(t_me* pp_Me);
// Pushes the instruction and goes to its link; false (after the blocking
// report vp_OverflowCode) when the call stack is full.
bool lk2_PushCall(t_me* pp_Me, u32 vp_OverflowCode);

// The idle-screen bookkeeping of start-up and power-on.
void lk0_IdleBookkeeping(bool vp_Init);

// The clock's (hcl.h): clears its pending initialisation request.
void RTC_StopReq();

// The environment's (hen.h): the handset goes off for a low battery.
extern u8 gv_Lowbattery_off;

// Sends the display process its start request.
void lk4_0InitLCD();

// ---- parts not built yet (lk9pending.cpp) ----
u8 lk1_1rout_fsm();
u16 lk6_context_event_parser(t_mes* pp_Mes);
void lk1_3root_fsm();
bool lk6_3IsContextStored(u8 vp_ContextType);
void lk6_1RestoreContext(u8 vp_ContextType, u8 vp_Index);
void lk6_0StoreContext(u8 vp_ContextType, u8 vp_FlagSaveDisplay);
void lk6_ClearOneContext(u8 vp_ContextType, u8 vp_CtxIdx);
void lk1_4idle_screen();
void lk2_InitTimer();
void lk_InitIndicator();
void lk_SetIndicatorFlag(const void* pp_Flags, u8 vp_Value);
bool lk2_33key_in_filter(u8 vp_Key, u8 vp_Digit, u16 vp_Filter, u8 vp_Mode, u8 vp_TypeOfPress);
