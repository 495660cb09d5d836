// Cell broadcast reception: the listen request, the CBCH description, the
// schedule and page records, and what the idle states call.
#pragma once

#include "rrm0int.h"

enum : u8 { RRM_SMSCB_IDS = 26, RRM_SMSCB_STORE = 30, RRM_SMSCB_INFO = 22, RRM_SMSCB_NONE = 255 };

typedef struct st_smscb_listed {
  u16 type_list;          // message identifier
  u8 received_msg_list;   // 0 still wanted later, 255 a page was delivered
} t_smscb_listed;
typedef struct st_request_smscb {
  u8 type_number;
  t_smscb_listed list_smscb[RRM_SMSCB_IDS];
} t_request_smscb;

// smscb_flags: bits 0-3 schedule blocks 8, 1, 2, 3; bits 4-7 message blocks 0-3.
// smscb_mode: bits 0-1 schedule period (0 none, 1 first, 2 following);
// bit 4 the current page's last block arrived.
typedef struct st_control_smscb {
  u8 smscb_flags;
  u8 smscb_mode;
  u8 schedule_slot_number;
  u8 data_slot_number;
  u8 slot_requested[6];  // slot 1 in the top bit of octet 0
  u8 nb_smscb_store;
  u16 last_freq;
  u8 last_lai[5];
} t_control_smscb;

// Page header (serial number, message identifier, coding scheme, page
// parameter), the map of pages received, one octet unused.
typedef struct st_smscb_info {
  u8 a_Header[6];
  u8 v_Received;
  u8 v_Unused;
} t_smscb_info;

extern t_request_smscb v_rrm_RequestSmscb;
extern t_control_smscb s_rrm_SmscbControl;
extern u8 a_rrm_ScheduleMsg[4][RRM_SMSCB_INFO];
extern u8 a_rrm_SmscbMsg[3][RRM_SMSCB_INFO];
extern t_smscb_info a_rrm_SmscbSent[RRM_SMSCB_STORE];
extern u8 v_rrm_CurrentSmscb;  // store entry of the page being assembled, 255 none
extern u8 v_rrm_SmscbNewPageParameter;
extern T_channel_desc s_rrm_CbchChDesc;
extern T_mobile_alloc s_rrm_CbchMa;

void rrm61_02StoreSmscbReq(const T_FsmMsg* pp_Msg);
// Rebuilds the CBCH description from the stored SI4: true when it changed.
bool rrm61_16CbchChanged();
// Orders layer 1 by kind (2 schedule, 3 every slot, 4 a repetition):
// false when nothing was ordered.
bool rrm61_03CreSmscbReadReq(u8 vp_Kind);
void rrm61_14CreSmscbStopReq();
void rrm61_15CreSmscbSkipReq(u8 vp_Kind, const Ph_SmscbDataInd_t* pp_Ind);
void rrm61_10ResetSmscbFlags(u8 vp_Kind);
// The whole handling of one block in idle mode.
void rrm61_20SmscbDataInd(const Ph_SmscbDataInd_t* pp_Ind);
void rrm61_25UpdateSmscbInfoInListStore(const u8* pp_Header);
void rrm61_18SortSmscbTable(u8 vp_Count, u8* pp_Table);
u8 rrm61_19SearchMsgIdInList(u16 vp_Id);

// Rows of the idle and common states.
const t_OperationDescriptor* rr01_07All_CAPI_RMI_SMSCB_LISTEN_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr01_50All_CAPI_RMI_SMSCB_RESEND_PAGES_REQ(t_RtkObject* pp_Object);
const t_OperationDescriptor* rr15_08Idl_MPH_SMSCB_DATA_IND(t_RtkObject* pp_Object);
