// LAPDm, process L2M (1, task 2): the data link between RR and layer 1 on
// the dedicated control channels, instance 0 for SAPI 0 and instance 1 for
// SAPI 3. What other modules may call: the DL_ and MDL_ primitives with
// their bodies, the task's init, and the two hooks layer 1 calls.
//
// Bodies are byte records (no multi-byte fields).
#pragma once

#include "rtkproc.h"

// ---------------------------------------------------------------- primitives

// Requests from RR (destination word 1 = instance 0, 257 = instance 1).
enum : t_OperationType {
  DL_CONNECT_REQ = 0x0100,
  DL_RECONNECT_REQ = 0x0108,
  DL_ESTABLISH_REQ = 0x0110,
  DL_RELEASE_REQ = 0x0118,
  MDL_RELEASE_REQ = 0x0120,
  DL_SUSPEND_REQ = 0x0128,
  DL_UNIT_DATA_REQ = 0x0130,
  DL_DATA_REQ = 0x0138,
  DL_RESUME_REQ = 0x0140,
};
// Confirmations and indications to RR.
enum : t_OperationType {
  DL_RECONNECT_CNF = 0x0109,
  DL_ESTABLISH_CNF = 0x0111,
  DL_ESTABLISH_IND = 0x0113,
  DL_RELEASE_CNF = 0x0119,
  DL_RELEASE_IND = 0x011B,
  DL_SUSPEND_CNF = 0x0129,
  DL_UNIT_DATA_IND = 0x0133,
  DL_DATA_IND = 0x013B,
  DL_RESUME_CNF = 0x0141,
  MDL_ERROR_IND = 0x014B,
};

// LAPDm channel types (high nibble of a T_l3_chn_msg's first octet).
enum : u8 { L2M_SACCH = 1, L2M_SDCCH = 2, L2M_FACCH_F = 3, L2M_FACCH_H = 4 };

// MDL_ERROR_IND causes.
enum : u8 {
  L2M_T200_EXPIRED = 1,
  L2M_UNSOLICITED_UA = 3,
  L2M_UNSOLICITED_DM = 4,
  L2M_UNSOLICITED_DM_MFES = 5,
  L2M_UNSOLICITED_SUPERVISORY = 6,
  L2M_SEQUENCE_ERROR = 7,
  L2M_U_FRAME_PARAMETERS = 8,
  L2M_S_FRAME_PARAMETERS = 9,
  L2M_INCORRECT_M_BIT = 10,
  L2M_I_FRAME_LENGTH = 11,
  L2M_NOT_IMPLEMENTED = 12,
  L2M_CONTENTION_FAILED = 16,
};

enum : u8 { L2M_MSG_MAX = 251 };

// DL_DATA_REQ, DL_UNIT_DATA_REQ, DL_DATA_IND, DL_UNIT_DATA_IND.
typedef struct st_l3_message {
  u8 sapi;  // 0 or 3
  u8 length;
  u8 msg[L2M_MSG_MAX];
} T_l3_message;
typedef T_l3_message T_dl_data_req, T_dl_unit_data_req, T_dl_data_ind, T_dl_unit_data_ind;

// DL_ESTABLISH_REQ, DL_RESUME_REQ, DL_RECONNECT_REQ.
typedef struct st_l3_chn_msg {
  u8 chn_sapi;  // channel type << 4 | SAPI
  u8 length;
  u8 msg[L2M_MSG_MAX];
} T_l3_chn_msg;
typedef T_l3_chn_msg T_dl_establish_req, T_dl_resume_req, T_dl_reconnect_req;

typedef struct st_dl_release_req {
  u8 sapi;
  u8 mode;  // 0 normal release (DISC), else local end release
} T_dl_release_req;

// DL_ESTABLISH_CNF/IND, DL_RELEASE_CNF/IND, DL_RESUME_CNF, DL_RECONNECT_CNF.
typedef struct st_dl_sapi {
  u8 sapi;
} T_dl_establish_cnf, T_dl_establish_ind, T_dl_release_cnf, T_dl_release_ind;

typedef struct st_mdl_error_ind {
  u8 sapi;
  u8 cause;
} T_mdl_error_ind;

// DL_UNIT_DATA_IND carries 18 octets of the frame's information field.
enum : u8 { L2M_UNIT_DATA_OCTETS = 18 };

static_assert(sizeof(T_l3_message) == 253 && sizeof(T_l3_chn_msg) == 253);

// ---------------------------------------------------------------- process

extern const t_OperationDescriptor s_l2m_NULL[];

// Task 2's start: creates both instances and registers layer 1's hooks
// (l2m09_15CalcInstance, l2m08_31StartT200).
void l2m11_05InitTask();
