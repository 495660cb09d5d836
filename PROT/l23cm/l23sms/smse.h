// SMS entity, process SMS (24, task 9): short messages over an MM
// connection or over GPRS, instance 0 mobile-originated, instance 1
// mobile-terminated. What the CM router and the tests may use of it.
#pragma once

#include "rtkproc.h"

// 1 while the mobile-terminated entity only waits for the CP-ACK.
extern u8 v_sms_mtwtack_flag;
// Tests of the received CP message (kind 2 RP-ACK, 5 RP-ERROR, ...) and of
// the entity's flags (kind 26: v_sms_mtwtack_flag).
u8 sm03_04DataCheck(u8 vp_Kind);
u8 sm03_14Test(u8 vp_Kind);

enum : u8 { SMSE_CS_BEARER = 0, SMSE_GPRS_BEARER = 1, SMSE_NO_BEARER = 2 };
enum : u8 { SMS_NB_INSTANCES = 2 };

// Timers of the instance (operation types).
enum : t_OperationType { SMS_TR1M = 0x181E, SMS_TR2M = 0x1826, SMS_TC1M = 0x182E, SMS_TRAM = 0x1836 };
enum : u8 { SMS_TR1M_S = 42, SMS_TR2M_S = 60, SMS_TC1M_S = 20, SMS_TRAM_S = 32 };

typedef struct st_smse_ld {
  t_MsgHeader* out_msg_ptr;    // message being built for MM, GMM or the supervisor
  t_MsgHeader* saved_msg_ptr;  // the CP-DATA last built (body: its octets), kept for retransmission
  u8 smse_msg_reference;
  u8 smse_smma_retrans_flag;
  u8 smse_smma_req_rec_flag;
  u8 smse_flag_repeat;
  u8 smse_bearer_type;
  u8 smse_radio_priority;
  u8 smse_rad_prio_rec_flag;
  u8 fill1;
} T_smse_ld;

extern T_smse_ld v_sms_based_data[SMS_NB_INSTANCES];
extern T_smse_ld* p_sms_local_data_address;

extern const t_OperationDescriptor s_sms_idle[], s_sms_conpend[], s_sms_conest[], s_sms_mtend[];

// Task 9 start: the two instances, no bearer, no radio priority.
void sms_InitTask();
