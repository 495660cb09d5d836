// Call control, process CC (22, task 9, 7 instances: one per CC entity of
// the CM router): its state tables, the per-call data, and the operation
// types it takes besides the MM-CM and CAPI_CALL primitives.
#pragma once

#include "cmr.h"
#include "dsm.h"

enum : u8 { CC_NB_INSTANCES = 7, CC_DTMF_RING_SIZE = 42, CC_SAVED_BEARER_SIZE = 20 };

// Internal events between CC instances, without body.
enum : t_OperationType {
  CC_DTMF_ON_REQ = 0x6700, CC_DTMF_PREEMPTED_OFF_REQ = 0x6708, CC_DTMF_PREEMPTED_REQ = 0x6710,
};
// Timer expiries of a CC instance.
enum : t_OperationType {
  CC_T303 = 0x169E, CC_T305 = 0x16A6, CC_T308 = 0x16AE, CC_T310 = 0x16B6, CC_T313 = 0x16BE,
  CC_DTMF_PERIOD = 0x16C6, CC_DTMF_PAUSE = 0x16CE, CC_DTMF_ACTION = 0x16D6, CC_CALL_RELATED_SS = 0x16DE,
  CC_HOLD_TIMER = 0x16E6, CC_RETRIEVE_TIMER = 0x16EE,
};

// Flag word of a call, bit 15 down.
enum : u16 {
  CM_EARLY_ASSIGNMENT = 1u << 15, CM_DISCONNECT = 1u << 14, CM_CLEAR_TERM = 1u << 13, CM_UAF_CLEAR = 1u << 12,
  CM_STATUS_NR97 = 1u << 11, CM_SAVED_BEARER = 1u << 10, CM_T303_RUNNING = 1u << 9, CM_T305_RUNNING = 1u << 8,
  CM_T308_RUNNING = 1u << 7, CM_T310_RUNNING = 1u << 6, CM_T313_RUNNING = 1u << 5,
};

typedef struct st_cm_based_data {
  u16 v_Flags;
  u8 cm_t308_loop_counter;
  u8 cm_clearing_msg_nr;
  u8 cm_cause_stored;  // cause of the received DISCONNECT, 255 none
  u8 v_dtmf_buffer_first_index;
  u8 v_dtmf_buffer_last_index;
  u8 cm_saved_bearer_capab_ie[CC_SAVED_BEARER_SIZE];  // length, contents
  t_MsgHeader* kept_setup_ptr;  // SETUP built from the request, until sent
  u8* p_dtmf_buffer;            // the call's DTMF ring, null until needed
} T_cm_based_data;

extern T_cm_based_data v_cc_based_data[CC_NB_INSTANCES];
extern T_cm_based_data* p_cc_LocalDataAddress;

// The 19 states.
extern const t_OperationDescriptor s_cc_Null[], s_cc_CnxPend[], s_cc_Initiated[], s_cc_CallProc[], s_cc_Deliver[],
    s_cc_Present[], s_cc_CallCnf[], s_cc_Received[], s_cc_CnxReq[], s_cc_Active[], s_cc_ActiveDTMFCurrent[],
    s_cc_ActiveDTMFCurrentEnd[], s_cc_ActiveDTMFPreempted[], s_cc_OpenData[], s_cc_CloseData[], s_cc_DiscReq[],
    s_cc_DiscInd[], s_cc_RelReq[], s_cc_ReestCnf[];

// Task 9 start: the 7 instances.
void cc_InitTask();

// Call state value (04.08) of a CC state; 255 for an unknown table.
u8 cc_CallStateOf(const t_OperationDescriptor* pp_State);
