// CM router, process CMR (21, task 9): the TI tables and per-call lists
// that CC, SS and SMS share, the context of the message being handled, and
// the common services of the four CM processes.
#pragma once

#include "guf.h"
#include "mm.h"
#include "rtkproc.h"

enum : u8 { CM_NB_CC = 7, CM_NB_SS = 2, CM_NB_SMS = 2 };
constexpr u8 CM_TI_NONE = 255;
enum : u8 { CM_PD_CC = 3, CM_PD_SMS = 9, CM_PD_SS = 11 };
// CC message types the router looks at.
enum : u8 { CM_CC_SETUP = 0x05, CM_CC_RELEASE_COMPLETE = 0x2A, CM_CC_STATUS = 0x3D };
// SS message types.
enum : u8 { CM_SS_RELEASE_COMPLETE = 0x2A, CM_SS_FACILITY = 0x3A, CM_SS_REGISTER = 0x3B };
// Local causes of the CAPI refusals.
enum : u8 { CM_LOCAL_NO_ENTITY = 2, CM_LOCAL_NO_CALL = 3, CM_LOCAL_SMS_BUSY = 4, CM_LOCAL_SS_BUSY = 5 };

typedef struct st_inst_list {
  u8 act;                // CC entities allocated
  u8 bearer_type[CM_NB_CC];     // 0 speech, 1 data
  u8 hold_aux_state[CM_NB_CC];  // 0 idle, 1 hold requested, 2 held, 3 retrieve requested
  u8 mpty_aux_state[CM_NB_CC];  // 0 idle, 1 build requested, 2 in multiparty, 3 split or retrieve requested
} T_inst_list;

extern u8 a_cm_process_trans_id[CM_NB_CC];  // TI value of each CC instance, 255 free
extern T_inst_list s_cm_inst_list;
extern u8 v_cm_ss_send_ti, v_cm_ss_rec_ti, v_cm_sms_send_ti, v_cm_sms_send_old_ti, v_cm_sms_rec_ti, v_cm_act_ti,
    v_cm_sms_rec_ref_id;
extern u8 v_cm_info_mask_1_clr, v_cm_info_mask_2_clr, v_cm_cip_mask_1_clr;
extern u8 s_cmr_Sync_Ind_Param[3];
extern u32 v_cmr_dtmf_state;
extern u8 v_cmr_cce_active_state, v_cmr_cce_dtmf_preempted_state;

// Context of the message being handled (cmr07_08UpdateProcessInfo).
extern t_MsgHeader* act_msg_addr;
extern u8 act_msg_param_len;
extern t_OperationType v_cm_OpType, act_event;
extern u8 v_cm_Pd, act_pcode, v_cmr_TransInstance, act_instance;
// Instance that cmr10_04PrmP0 forwards to; bit 0x80: to 0 up to the value.
extern u8 v_cm_entity_counter;

extern const t_OperationDescriptor s_cmr_Idle[];

void cmr_InitTask();
void cmr_init_local_data();

// Common services of CMR, CC, SS and SMS.
void cmr07_08UpdateProcessInfo(t_RtkObject* pp_Object, u8 vp_Process);
// A block of n + 8 octets, body zeroed, body length n in v_Length.
t_MsgHeader* cmr07_01AllocMsgBuffer(u16 vp_BodyLength);
void cmr07_04PutMsgBuf(t_MsgHeader* pp_Msg);
void cmr07_05PutReceivedMsg(u8 vp_Process, u8 vp_Instance);
void cmr10_04PrmP0(u8 vp_Process);
enum : u8 { CM_CLOCK_TICKS = 0, CM_MILLISEC = 1, CM_SEC = 2, CM_MIN = 3 };
void cmr07_06StartTimer(u8 vp_Unit, u32 vp_Value, t_OperationType vp_Op);
void cmr07_07StopTimer(t_OperationType vp_Op);
void cmr10_11CreatePrimHeader(t_OperationType vp_Op);
void cmr10_12Exception(t_OperationType vp_Op);

// Release of a CC entity, called by CC.
void cmr06_04DeallocEntityNr(u8 vp_Instance);
// CC instance holding a TI value, 255 when none.
u8 cmr06_FindCcEntity(u8 vp_TiValue);
