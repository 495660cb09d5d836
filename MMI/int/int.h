// Internal data-services test application: loops received circuit-switched
// data back through the data service manager, sets the data flow's status
// lines, sends a radio-link-protocol parameter set, keeps a test call type
// and number and the toolkit's default-polling setting.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
void int0_0init();
void int0_1bs(const t_mcc* pp_Mcc);
void int0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void int0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool int0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void int0_5task(const t_mcc* pp_Mcc);
enum : u8 { INT_NB_CNF_ERR = 1 };
extern t_ce ga_int_cnf_err_tab[INT_NB_CNF_ERR];

// ---------------------------------------------------------------- state
// The typed number: 41 characters and the terminator.
enum : u8 { INT_NUMBER_SIZE = 42 };
extern u8 gv_CallType;
extern bool gv_DsmRegistered;
extern u32 gv_Xid_N2;
extern char ga_int_PhoneNumber[INT_NUMBER_SIZE];

// Requests, conditions and actions (a2).
enum : u16 { INT_REQ_DSM_REGISTER = 0, INT_REQ_RLP_PARAMS = 5 };
enum : u16 { INT_IF_CALL_TYPE = 0, INT_IF_DSM_REGISTERED = 1, INT_IF_DEFAULT_POLLING = 5, INT_IF_N2_VALID = 8 };
enum : u16 {
  INT_TASK_SET = 0, INT_TASK_NUMBER_TO_BUFFER = 2, INT_TASK_BUFFER_TO_NUMBER = 3, INT_TASK_FLOW_STATUS = 4,
  INT_TASK_DIVIDE = 6, INT_TASK_SET_DEFAULT_POLLING = 7, INT_TASK_N2_FROM_BUFFER = 9,
};
// The loop-back's piece: at most this many bytes each call.
enum : u16 { INT_LOOP_PIECE = 50 };
// Registration time-out of the loop-back (ms) and the parameter block of
// the toolkit's default polling.
enum : u16 { INT_LOOP_TIMEOUT = 100, INT_BLOCK_DEFAULT_POLLING = 0x0F53 };
// General Defense: the division check was given 0.
enum : u32 { INT_GD_DIVIDE_BY_ZERO = 0x820D0001u };

// The loop-back the data service calls: up to 50 received bytes written back.
void int1_0DsmRegister();

// ---------------------------------------------------------------- scripts
// The framework's root screen while its flag bit 1 is set, and the indication
// scripts of the operational state without display.
extern const t_mcc mcc_int_back_to_call[], mcc_int_pdp_deactivate_complete_ind[],
    mcc_int_pdp_modification_complete_ind[];
