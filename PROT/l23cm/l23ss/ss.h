// Supplementary-services entity, process SS (23, task 9): call-independent
// SS transactions, instance 0 mobile-originated, instance 1
// network-initiated. What the system and the tests may use of it.
#pragma once

#include "rtkproc.h"

enum : u8 { SS_NB_INSTANCES = 2 };
// The response timer (operation type) and its durations in seconds.
enum : t_OperationType { SS_RESPONSE_TIMER = 0x171E };
enum : u8 { SS_USSD_RESPONSE_S = 60, SS_RESPONSE_S = 30 };

typedef struct st_sse_ld {
  t_MsgHeader* out_msg_ptr;    // the message last built for MM
  t_MsgHeader* saved_msg_ptr;  // the REGISTER kept until the MM connection exists (body: its octets)
  u8 sse_response_timer_flag;  // 1 while the response timer runs
  u8 network_invoke_id;        // the network's invoke being answered, 255 none
} T_sse_ld;

extern T_sse_ld v_ss_based_data[SS_NB_INSTANCES];
extern T_sse_ld* p_ss_local_data_address;

extern const t_OperationDescriptor s_ss_Idle[], s_ss_Conn[], s_ss_Data[];

// Task 9 start: the two instances.
void ss03_1InitTask();
