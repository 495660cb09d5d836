// Environment process (ENV, process 10, task 5): the start sequence of
// every start kind, the handset's power state and its state tables. What
// other modules may call.
#pragma once

#include "hen0data.h"
#include "henmsg.h"
#include "rtkproc.h"

// Start kind.
enum : u8 {
  ENV_INIT_ON = 1, ENV_INIT_ALARM = 2, ENV_INIT_NO_USER = 3, ENV_INIT_CHARGER = 4, ENV_INIT_RESTART = 5,
  ENV_INIT_ON_VARIANT = 6, ENV_INIT_ERROR = 15,
};
extern u8 v_env_InitType;
// Start code chosen at the end of the sequence (0x42: charging switched off).
extern u8 v_env_StartCode;
extern u8 v_env_OnkeyInhibition;
extern u8 v_hen_PowerOn_OffPlugged;
extern u8 v_hen_LcdPresent;
extern u8 v_hen_CRTPActivated;
extern u32 v_hen_AccessoryPlugged;
extern u8 v_hen_NbComInProgress;
extern u8 v_hen_AccessLevel;
extern u8 v_hen_DBGNumberOfErrors;
extern u8 v_hen_DBGLastErrorIndex;
extern u8 v_hen_DefenseSaveMode;
extern u8 v_hen_PWROFFbyMaster;
// Set when the user held the on-key: that switch-off was asked for too.
extern u8 v_hen_PWROFFbyOnkey;
// Set by the MMI's switch-off request (an ordinary power-down), cleared by
// its cancel: the switch-off timer then reports nothing.
extern u8 v_hen_SwitchOffRequested;
// Set by the restart request: the switch-off in progress ends in a restart.
extern u8 v_hen_RestartPending;
// False and the last radio temperature in degrees once one was measured,
// else true.
bool hen7_71ReturnRadioTemperatureInDegree(s32* pp_Degrees);

// Chip accesses of ENV: semaphore 34, ENV as requester.
enum : u8 { ENV_SEMAPHORE = 34 };

// ENV timers (instance 0, process 10).
enum : u16 {
  ENV_TIMER_ONKEY = 0x0A1E,
  ENV_TIMER_RECONFIG = 0x0A1F,
  ENV_TIMER_SWITCHOFF = 0x0A20,
  ENV_TIMER_TAT = 0x0A21,
  ENV_TIMER_RADIO_OFF = 0x0A22,
  ENV_TIMER_SWITCHOFF_REQ = 0x0A24,
  ENV_TIMER_KVRPL = 0x0A2C,
  ENV_TIMER_AUTO_ANSWER = 0x0A2E,
};

extern const t_OperationDescriptor s_env_Init[], s_env_Wake_Up[], s_env_OnUnplugged[], s_env_OnPlugged[],
    s_env_OffPlugged[], s_env_Switch_Off[], s_env_MobileTAT[], s_env_MobileSSITT[];

// Back to charging while switched off (called by the switch-off services).
void hen1_20Init_Start_OffPlugged();
// On-key and low-battery interrupt treatment for a start code.
void hen1_28InitPMUIntTreatment(u8 vp_StartCode);
// Start indication to ACC and the access level to EDP.
void hen1_25SendStartInd();
// Shut-down request of the master (external interrupt 2).
void hen3_31ShutDownPMUReq();

// ---- Services of the final states ------------------------------------------------

// Device present: 1 charger, 2 earjack, 3 jig, 4 data cable, 5 car kit,
// 7 cradle; any other type gives false.
bool hen2_30GetDeviceStatus(u8 vp_Type);
// Accessory bits set or cleared in v_hen_AccessoryPlugged and told to SPP.
void hen2_20InformSPPPlugin(u32 vp_Bits);
void hen2_23InformSPPPlugout(u32 vp_Bits);
// Switch-off begins: 0 normal, 1 low battery.
void hen3_10SendSPPSwitchOffInd(u8 vp_Type);

// Defence log: 15 entries in the debug section, a ring of 5 in RAM until
// the start sequence has read the log.
enum : u8 { HEN_LOG_SIZE = 15, HEN_DEFENSE_RING = 5 };
struct t_hen_DefenseInRam {
  u32 ErrorCode;
  u8 ErrorType;
};
extern t_hen_DefenseInRam v_hen_DefenseBuffer[HEN_DEFENSE_RING];
extern u8 v_hen_NbDefenseInBuffer;
extern u8 v_hen_DebugTimer;
extern u8 v_hen_LowBat_LcdControl;
extern u8 gv_Lowbattery_off;
void hen5_3SaveDBGErrorInParam(u8 vp_Type, u32 vp_Code);
void hen5_4ResetDBGErrorInfos();

// Switches the power supply off now; switches the handset off after too
// many blocking defences.
void hen3_30ShutDownPMU();
void hen3_17SwitchOffTooManyBlockingDefenses();
