// Text entry: the predictive-text kit's entries.
#pragma once

#include "mcc.h"
#include "rtkgener.h"

// The predictive-text kit's pinyin field: its database number and, after
// a pinyin event, the spelling (letters and one-byte codes from 0x80, ended
// by 0).
typedef struct st_T9FieldInfo {
  u16 v_LdbNumber;
  const u8* p_Result;
} T9FieldInfo;
typedef struct st_T9Event {
  u8 v_Code;
  const u16* p_Char;
} T9Event;
enum : u8 { T9_EVT_SELECT_LDB = 1, T9_EVT_PINYIN = 0x41 };
enum : u8 { T9_SUCCESS = 0, T9_WRONG_LDB = 7, T9_NOT_INITIALISED = 8, T9_NO_KIT = 0xFF };
// The kit's entries, installed by whoever supplies the kit (null: none).
typedef struct st_T9Kit {
  u8 (*T9HandleEvent)(T9FieldInfo* pp_Field, T9Event* pp_Event);
  int (*AllocateT9forPinyin)(u16 vp_TextBuffer);
  int (*AllocateT9ChineseforPinyin)(u16 vp_Buffer1, u16 vp_Buffer2, u16 vp_Buffer3);
} t_T9Kit;
extern const t_T9Kit* p_txt_T9Kit;
// Without a kit: T9_NO_KIT and 0.
u8 T9HandleEvent(T9FieldInfo* pp_Field, T9Event* pp_Event);
int AllocateT9forPinyin(u16 vp_TextBuffer);
int AllocateT9ChineseforPinyin(u16 vp_Buffer1, u16 vp_Buffer2, u16 vp_Buffer3);
// The current pinyin field (null: none yet).
T9FieldInfo* T9GetFieldInfoPinyin();
void SetT9FieldInfoPinyin(T9FieldInfo* pp_Field);

// ---------------------------------------------------------------- plug-in entries
// Start-up, request, reply, data, condition and action entries of the
// editor and engineering menus module, and its reply rows (row k answers request k).
void ed0_0init();
void ed0_1bs(const t_mcc* pp_Mcc);
void ed0_2rp(u32 v_inparam, u8 v_msgtyp, const t_mcc* pp_Mcc);
void ed0_3ip(u32 v_inparam, const t_mcc* pp_Mcc);
bool ed0_4if(u32 v_inparam, const t_mcc* pp_Mcc);
void ed0_5task(const t_mcc* pp_Mcc);
enum : u8 { ED_NB_CNF_ERR = 8 };
extern t_ce ga_ed_cnf_err_tab[ED_NB_CNF_ERR];
// The module's scripts, one area in definition order.
extern const t_mcc ga_ed_mcc[13];
inline constexpr const t_mcc* mcc_ed_display_mat = &ga_ed_mcc[0];
inline constexpr const t_mcc* mcc_ed_IndParser = &ga_ed_mcc[1];
inline constexpr const t_mcc* mcc_ed_activation_dbg_str_ind = &ga_ed_mcc[2];
inline constexpr const t_mcc* mcc_ed_activation_int_ind = &ga_ed_mcc[3];
inline constexpr const t_mcc* mcc_ed_clear_key_info = &ga_ed_mcc[4];
inline constexpr const t_mcc* mcc_ed_dbg_str_err = &ga_ed_mcc[5];
inline constexpr const t_mcc* mcc_ed_dial_prep = &ga_ed_mcc[6];
inline constexpr const t_mcc* mcc_ed_key_released_ind = &ga_ed_mcc[7];
inline constexpr const t_mcc* mcc_ed_mat_change_refresh = &ga_ed_mcc[8];
inline constexpr const t_mcc* mcc_ed_mat_stop_refresh = &ga_ed_mcc[9];
inline constexpr const t_mcc* mcc_ed_send_user_activity_ind_to_stk = &ga_ed_mcc[10];
inline constexpr const t_mcc* mcc_ed_sos_dial_prep = &ga_ed_mcc[11];
