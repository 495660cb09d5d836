// SIM toolkit menus application: what the framework calls of it.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// SIM toolkit menus module, and its reply rows (row k answers request k).
void st0_0init();
void st0_1bs(const t_mcc* pp_Mcc);
void st0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void st0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool st0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void st0_5task(const t_mcc* pp_Mcc);
enum : u8 { ST_NB_CNF_ERR = 18 };
extern t_ce ga_st_cnf_err_tab[ST_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_st_mcc[3];
inline constexpr const t_mcc* mcc_st_main_menu = &ga_st_mcc[0];
inline constexpr const t_mcc* mcc_st_session_terminated = &ga_st_mcc[1];
// The type of the current toolkit command (0x20 PLAY TONE) and the texts of
// the running command (zero-terminated).
extern u8 gv_TypeofCommand;
enum : u16 { ST_PROMPT_SIZE = 256 };
extern char ga_StPromptLabel[ST_PROMPT_SIZE];
extern char ga_StSubPromptLabel[ST_PROMPT_SIZE];
extern char ga_StPromptText[ST_PROMPT_SIZE];
extern char ga_StpopupText[ST_PROMPT_SIZE];
