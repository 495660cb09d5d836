// The MMS network process's object and activation table, and the small
// utilities the MMS side calls (no dependency on the process itself).
#pragma once

#include "mmstypes.h"

enum : u8 { MMSNET_DEACTIVATED = 0, MMSNET_ACTIVATED = 1 };
struct t_MMSNET_OBJECT {
  u8 vState;
  u8 vNetFailCode;
  bool vGprsIconSwitch;
  u8 vCurrentProxy;
  u8 vGprsAvailability;
  u8 vCSDAvailability;
  u8 vGPRSPdpActCnt;
  u8 vDcmInstance;
  u16 vPppInstance;
  u32 vTotalElapsedTime;  // seconds of the last GPRS use
  u8 aLocalAddress[4];
  char aUserAgent[40];
};
extern t_MMSNET_OBJECT gv_MmsnetObject;
// Set while a start failure is being reported: the fail code is then kept.
extern u8 gv_wntDcmError;

// Activation table: the MMS sessions waiting for the data connection.
enum t_SessionStatus : u8 {
  MMSNET_ZERO = 0,
  MMSNET_INSERT_SESSION = 1,
  MMSNET_REDAY_ACTIVATION_INIT = 2,
  MMSNET_READY_ACTIVATION = 4,
  MMSNET_END_SESSION_STATUS = 255,
};
enum : u8 { MMSNET_NB_DEACTIVATE = 40 };
struct t_MmsDeativateData {
  u32 v_DeactivateID;
  bool v_IsTure;
  EVT_HANDLE v_CancelHandle;
  u16 v_Age;
  t_SessionStatus v_InsertSession;
};
extern t_MmsDeativateData gv_DeactivateData[MMSNET_NB_DEACTIVATE];

// Mode 1 adds a session entry; mode 4 gives the session's entry (or a new
// one, status 2) the handle. A full table is reported (level 2).
void mmsnet3_25UtilSetCancelID(u32 vp_Id, void* pp_Handle, u8 vp_Mode);
bool mmsnet3_24UtilGetCancelID(u32 vp_Id, t_MmsDeativateData** pp_Entry, u8* pp_Status);
void mmsnet3_26UtilCancelClearByID(u32 vp_Id);
bool mmsnet3_27UtilCancelClearByHandle(EVT_HANDLE pp_Handle);
void mmsnet3_28UtilAddAgeDeactivateData();
// The oldest waiting entry with a handle through pp_Entry (null when none);
// answers how many such entries there are.
u8 mmsnet3_2UtilSelectDeactivateDataByAge(t_MmsDeativateData** pp_Entry);
void mmsnet3_30UtilAllCancelClear();
u8 mmsnet3_6UtilGetTransportProtocol();
void mmsnet3_7UtilSetTransportProtocol(u8 vp_Protocol);
u8 mmsnet3_8UtilGetNetFailCode();
void mmsnet3_9UtilSetNetFailCode(u8 vp_Code);
u8 mmsnet3_17UtilGetCurrentBearerSetting();
u8 mmsnet3_19UtilTranslateDeviceOmaVersion();
void mmsnet3_20UtilGetElapsedTime(u32* pp_Hours, u32* pp_Minutes, u32* pp_Seconds);
// Seconds of use from the ticks left of the GPRS use timer (64-bit product).
u32 mmsnet3_21UtilElapsedSeconds(u32 vp_RemainingTicks);
// Elapsed-time constant of the GPRS use timer (ticks).
enum : u32 { MMSNET_GPRS_USED_TIMER_TICKS = 9331201 };
// The count of open data sessions and the all-released flag of the device
// layer's data sessions.
extern u8 v_NumWapActivate;
// The device layer's requests to the network process (empty bodies): open
// the context for the waiting activations, close it.
enum : u16 { MMSNET_ACTIVATION_ASER_IND = 0x5603, MMSNET_DEACTIVATION_ASER_IND = 0x560B };
extern u8 gv_AllWapSessionReleased;
