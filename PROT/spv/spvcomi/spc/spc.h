// Call supervisor, process SPC (45, task 14): its call instances, the call
// identities and status lists the applications see, and the emergency
// numbers.
#pragma once

#include "spvcomi.h"
#include "upvi.h"

enum : u8 { SPC_NB_CALLS = 7, SPC_NO_INSTANCE = 255, SPC_NO_TI = 255 };
enum : u8 { SPC_NB_EMERGENCY = 6, SPC_EMERGENCY_BCD = 3, SPC_EMERGENCY_TEXT = 7 };
// Restriction commands for which only the fixed numbers count.
enum : u8 { SPC_RESTRICTION_CMD_4 = 4, SPC_RESTRICTION_CMD_8 = 8 };

// Call states (v_CallState).
enum : u8 {
  SPC_IDLE = 0, SPC_MO_CHECK = 1, SPC_MO_SETUP = 2, SPC_MO_ABANDONED = 3, SPC_MO_CONFIRMED = 4,
  SPC_MO_PROCEEDING = 5, SPC_MO_ALERTED = 6, SPC_MT_SETUP = 7, SPC_MT_WAIT_CHANNEL = 8, SPC_MT_RINGING = 9,
  SPC_MT_ANSWERED = 10, SPC_ACTIVE = 11, SPC_RELEASING = 12, SPC_DEFLECTING = 13, SPC_RELEASED_ACM_UNKNOWN = 14,
  SPC_RELEASED_ACMMAX = 15, SPC_RELEASED_NO_CHARGING = 16, SPC_RELEASED_SIM_ERROR = 17, SPC_RELEASED_SWITCH_OFF = 18,
  SPC_RELEASED_SWITCH_OFF_BUT_EMERGENCY = 19,
};
enum : u8 { SPC_NOT_HELD = 0, SPC_HOLD_REQUESTED = 1, SPC_HELD = 2, SPC_RETRIEVE_REQUESTED = 3 };
enum : u8 { SPC_NOT_MPTY = 0, SPC_MPTY_BUILD = 1, SPC_IN_MPTY = 2, SPC_MPTY_SPLIT = 3 };

// Status list entries (spc2_93SetCallIdListStatus).
enum : u8 {
  SPC_STATUS_NONE = 0, SPC_STATUS_INCOMING = 1, SPC_STATUS_ACTIVE = 2, SPC_STATUS_HELD = 4, SPC_STATUS_MPTY = 8,
  SPC_STATUS_PENDING = 16, SPC_STATUS_LINE2 = 0x80,
};

// A call instance: allocated from the kernel pool while the call exists.
typedef struct st_spc_Call {
  u32 v_Cost;
  t_upv_RcvObject s_TransmitProcessInfo;
  t_upv_RcvObject s_CallSetupProcessInfo;
  void* p_Aoc;
  u8 v_Ti;
  u8 v_CallId;  // 1..7, 0 = not assigned
  u8 v_CallState;
  u8 v_HoldState;
  u8 v_MptyState;
  u8 v_AssignmentType : 1;
  u8 v_ChannelAssigned : 1;
  u8 v_SpeechCall : 1;
  u8 v_EmergencyCall : 1;
  u8 v_CallConnected : 1;
  u8 v_AocState : 2;
  u8 v_LineId : 1;
  u8 v_DisconnectCause;
} t_spc_Call;

// Process indicators: the first word from its most significant bit, then
// the pending multiparty operation (255: none).
typedef struct st_spc_Indicators {
  u16 v_CallServicesInit : 1;
  u16 v_AocAvailableInSim : 1;
  u16 v_AocConfiguration : 2;
  u16 v_SimReadAcmErrorStatus : 1;
  u16 v_SimReadAcmMaxErrorStatus : 1;
  u16 v_SimIncreaseErrorStatus : 1;
  u16 v_SimIncreaseAllowed : 1;
  u16 v_SwapIndicator : 1;
  u16 v_SwapStatus : 3;
  u16 v_EctIndicator : 1;
  u16 v_Spare : 3;
  u8 v_MptyIndicator;
} t_spc_Indicators;
enum : u8 { SPC_NO_MPTY_OPERATION = 255 };

extern t_spc_Call* p_spc_Call[SPC_NB_CALLS];
extern t_spc_Indicators s_spc_Indicators;
// The process's data as at its start.
void spc0_ResetData();
// Emergency numbers in BCD, first byte 0xFF = empty: entry 0 is "112",
// entries 1..5 come from EF ECC.
extern u8 a_spc_EmergencyNumber[SPC_NB_EMERGENCY][SPC_EMERGENCY_BCD];

typedef struct st_spc_EmergencyNumber {
  char a_EmergencyNumber[SPC_EMERGENCY_TEXT];
} t_spc_EmergencyNumber;

// The number counts as an emergency number for this requester and
// restriction command.
bool spc3_09CheckEmergencyNumber(u8 vp_Process, const t_upv_PhoneNumber* pp_Number, u8 vp_RestrictionCmd);
// EF ECC's first five whole entries into entries 1..5 in order, "112"
// skipped (entry 0 holds it); the entries left are empty.
void spc_StoreEcc(const u8* pp_Data, u16 vp_Length);
// The emergency numbers as text, "999" added when absent and a slot is free.
void spc3_08GetEmergencyNumbers(t_spc_EmergencyNumber pp_List[SPC_NB_EMERGENCY]);

// Instances: the lowest free one initialised (SPC_NO_INSTANCE when all
// seven are used, or no block is free), and its deletion.
u8 spc3_43CreateInstance();
void spc3_49KillInstance(u8 vp_Instance);
// The lowest call identity 1..7 no instance uses (0: none).
u8 spc3_41AssignCallId();
// The instance of a call identity, or SPC_NO_INSTANCE.
u8 spc3_40GetInstanceOfCallId(u8 vp_CallId);
// A call in set-up (states 1..10), and any instance in set-up.
bool spc3_45IsSetupProcessing(u8 vp_Instance);
bool spc3_46CallSetupInProgress();
// One byte per call identity 1..7.
void spc2_93SetCallIdListStatus(u8 pp_List[SPC_NB_CALLS]);
