// Radio resource management, process RR (3, task 3): what other modules
// may call, the RR_ primitives it exchanges with MM (16) and GMM (17), and
// the RR data that MM, GMM and the common library read.
//
// Primitive bodies are byte records: a 16-bit field is two octets, high
// octet first (rtk_GetBe16 / rtk_PutBe16).
#pragma once

#include "guf.h"
#include "l2m.h"
#include "rtkproc.h"

// ---------------------------------------------------------------- RR_ primitives

enum : t_OperationType {
  RR_ABORT_REQ = 0x7640,
  RR_ABORT_CNF = 0x7641,
  RR_ABORT_IND = 0x7643,
  RR_ACT_REQ = 0x7648,
  RR_ACT_CNF = 0x7649,
  RR_ACT_IND = 0x764B,
  RR_ACT_RSP = 0x764C,
  RR_ACT_REJ = 0x764D,
  RR_DEACT_REQ = 0x7650,
  RR_DATA_REQ = 0x7658,
  RR_DATA_IND = 0x765B,
  RR_ESTABLISH_REQ = 0x7660,
  RR_ESTABLISH_CNF = 0x7661,
  RR_ESTABLISH_IND = 0x7663,
  RR_GET_PLMN_ABORT_REQ = 0x7668,
  RR_GET_HPLMN_REQ = 0x7670,
  RR_GET_HPLMN_CNF = 0x7671,
  RR_GET_HPLMN_REJ = 0x7675,
  RR_GET_PLMN_REQ = 0x7678,
  RR_GET_PLMN_CNF = 0x7679,
  RR_GET_PLMN_REJ = 0x767D,
  RR_NEW_LA_PARAM_REQ = 0x7680,
  RR_RELEASE_IND = 0x768B,
  RR_SYNC_IND = 0x7693,
  RR_CIPH_IND = 0x769B,
  RR_RESET_FORBIDDEN_LAI_REQ = 0x76A0,
  RR_NEW_GPRS_PARAM_REQ = 0x76A8,
  RR_GPRS_STATE_REQ = 0x76B0,
  RR_PACKET_PAGING_IND = 0x76BB,
  RR_ATTACH_BEGIN_REQ = 0x76C0,
  RR_ATTACH_END_REQ = 0x76C8,
};

typedef u8 T_sapi;

typedef struct st_plmn_cellinfo_selected {
  u8 mcc[2];
  u8 mnc;
  u8 CellInfo;  // 1: the PLMN has a cell outside the forbidden location areas
} T_plmn_cellinfo_selected;

typedef struct st_plmn_cellinfo_selected_with_lac {
  u8 mcc[2];
  u8 mnc;
  u8 CellInfo;
  u8 a_Lac[2];
} T_plmn_cellinfo_selected_with_lac;

typedef struct st_rai {
  u8 lai[5];  // MCC/MNC as in 04.08, then the LAC
  u8 rac;
} T_rai;

typedef struct st_imsi {
  u8 length;
  u8 imsi_con[8];  // as in EF IMSI, without its length octet
} T_imsi;

enum : u8 { RR_L3_MSG_MAX = L2M_MSG_MAX };

// From MM or GMM.
typedef struct st_rr_act_req {
  T_imsi imsi;
  T_plmn_selected sel_plmn;  // all zero: no PLMN requested
  u8 neighbor_cell[16];
  u8 ms_access_control_class[2];
  u8 ms_mode;
  u8 sim_phase;
  u8 sim_ad_op_mode;
  u8 reconf;
} T_rr_act_req;

typedef struct st_rr_establish_req {
  T_sapi sapi;
  u8 calltype;
  u8 length;
  u8 msg[RR_L3_MSG_MAX];
} T_rr_establish_req;

typedef T_l3_message T_rr_data_req;

typedef struct st_rr_abort_req {
  u8 sapi;
  u8 length;
  u8 msg[4];
} T_rr_abort_req;

typedef struct st_rr_new_la_param_req {
  u8 tmsi_valid;
  u8 tmsi[4];
  u8 enc_key_sequence;
  u8 encr_key[8];
  u8 forb_lai_for_national_raom[5];
} T_rr_new_la_param_req;

typedef struct st_rr_get_hplmn_req {
  T_plmn_selected sel_plmn;
} T_rr_get_hplmn_req;

typedef struct st_rr_new_gprs_param_req {
  T_rai stored_rai;
  u8 tlli_flag;
  u8 tlli[4];
  u8 ptmsi_flag;
  u8 ptmsi[4];
} T_rr_new_gprs_param_req;

typedef struct st_rr_gprs_state_req {
  u8 gmm_state;
} T_rr_gprs_state_req;

typedef struct st_rr_act_rsp {
  T_rai rai;
  u8 cell_identity[2];
} T_rr_act_rsp;

// From RR.
typedef struct st_rr_act_cnf {
  T_rai rai;
  u8 cell_identity[2];
  u8 att;
  u8 neighbor_cell[16];
  u8 t3212;
  u8 new_camped_cell;
  u8 network_mode;
  u8 split_pg_cycle;
} T_rr_act_cnf, T_rr_act_ind, T_rr_get_hplmn_cnf;

enum : u8 { RR_PLMN_LIST_MAX = 10 };
typedef struct st_rr_act_rej {
  T_plmn_cellinfo_selected possible_plmn[RR_PLMN_LIST_MAX];
  T_plmn_selected previous_selected_plmn;
  u8 lai[5];
  u8 cell_identity[2];
} T_rr_act_rej;

typedef struct st_rr_get_plmn_cnf {
  T_plmn_cellinfo_selected_with_lac possible_plmn[RR_PLMN_LIST_MAX];
} T_rr_get_plmn_cnf;

typedef struct st_rr_establish_cnf {
  u8 sapi;
} T_rr_establish_cnf;

typedef struct st_rr_establish_ind {
  u8 sapi;
  u8 estab_cause;  // 1 answer to paging, 2 without an MM request
} T_rr_establish_ind;

typedef T_l3_message T_rr_data_ind;

typedef struct st_rr_release_ind {
  u8 sapi;
  u8 reason;
  u8 gprs_resumption;
} T_rr_release_ind;

typedef struct st_rr_abort_ind {
  u8 cause;
} T_rr_abort_ind;

typedef struct st_rr_sync_ind {
  u8 sync_id;
  u8 chan_desc;
  u8 chan_mode;
} T_rr_sync_ind;

typedef struct st_rr_packet_paging_ind {
  u8 identity_type;  // 4 P-TMSI, 1 IMSI
} T_rr_packet_paging_ind;

// The bodies are byte records.
static_assert(sizeof(T_rr_act_req) == 34 && sizeof(T_rr_act_cnf) == 29 && sizeof(T_rr_act_rej) == 50);
static_assert(sizeof(T_rr_get_plmn_cnf) == 60 && sizeof(T_rr_establish_req) == 254);
static_assert(sizeof(T_rr_new_la_param_req) == 19 && sizeof(T_rr_new_gprs_param_req) == 16);

// ---------------------------------------------------------------- process

// The serving cell's routing area code and network mode of operation.
extern u8 v_rrm_Rac, v_rrm_NMO;
extern const t_OperationDescriptor s_rrm_Null[];

// Debug number of RR's active state (255 for a state without one).
u8 rrm51_26GetDebugCurrentState();
// The SIM is a test SIM (administrative operation mode 0x80, 0x81 or 0x04).
bool rrm51_15SimTestCard();
// RR's random number in 0..n.
u16 rrm54_30GenerateRandomNumber(u16 vp_N);

#include "rrm99.h"


// ---------------------------------------------------------------- frequency lists

// One 04.08 frequency element (its format octet first) into a list of
// vp_Max ARFCNs, sorted, PCS channels marked for vp_FreqBand; the end mark
// 0xFFFF follows when the list is shorter.
void rrm57_47DecodeFreqListOnly(const u8* pp_Source, u8 vp_SourceSize, u16* pp_List, u8 vp_Max, u8 vp_IeType,
                                u8 vp_FreqBand);
