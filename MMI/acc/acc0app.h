// Inside the SIM access module.
#pragma once

#include <cstddef>

#include "acc.h"
#include "accessi.h"
#include "look.h"

// The SIM error indication tells of a failed card (the card driver's
// error, cause select 0x48); the supervisors' file errors come the same way.
enum : u16 { ACC_IF_CARD_FAILED = 51 };
bool acc1_4CardFailed(const t_MsgHeader* pp_Msg);

// Request codes of the scripts: the switch-off, and the emergency-number
// check of the call supervisor for the code prompts.
enum : u16 { ACC_REQ_SWITCH_OFF = 0, ACC_REQ_CHECK_EMERGENCY = 1 };

enum : t_OperationType { APPI_ACC_SLAVE_MMI_REPORT_IND = 0x2273 };
typedef struct st_acc_SlaveMmiReportInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_MainCause;
  u8 v_SubCause;
} t_acc_SlaveMmiReportInd;
enum : u16 { ACC_SLAVE_REPORT_LENGTH = 16 };

// Card in and out: the cause and the IMEI state are needed.
enum : u16 { ACC_CARD_IND_END = offsetof(t_acc_AppiSimCardInd, v_Info) + 1 };
// Report codes (module 0x86): an indication or answer too short for its
// fields or with more entries than it can hold.
enum : u32 { ACC_GD_IND_TOO_SHORT = 0x86000101, ACC_GD_ANSWER_BAD = 0x86000102 };

// The call supervisor's answer for the number asked last: 1 emergency.
extern u8 gv_acc_EmergencyStatus;
extern char ga_acc_EmergencyAsked[LK_EMERGENCY_NUMBER_SIZE];
// 1 when the answer says the asked number is an emergency number; 0 for
// any other answer, one for another number, or one too short.
u8 acc1_2EmergencyAnswer(const t_MsgHeader* pp_Msg);
// The PIN status indication holds its entry count (at most 6) and entries.
bool acc1_3PinStatusValid(const t_MsgHeader* pp_Msg);
