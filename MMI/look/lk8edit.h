// Editing instructions: the editor a script opens, its start and editing
// waits, and the globals they keep beside the editor record.
#pragma once

#include "look.h"

enum : u16 { LK_EDIT_STRING = 100, LK_EDIT_SAVING = 21 };
// Digits typed while the dial editor starts, terminated, and their count.
extern char EditString[LK_EDIT_STRING];
extern u8 SavedPhoneNumLnegth;
extern char ga_EditedString[1001];  // the dial editors' copy (the editor module's)
extern char v_EditSaving[LK_EDIT_SAVING];         // the phonebook search's last string
extern u16 Digit_Value;                           // the speed-dial digit

// An editor brought back with its context takes its format and display
// record from the tables again (another editor may have run meanwhile).
void lk2_PutEditorParam(t_editor* pp_Editor);

// The predictive-text window of the next editor.
typedef struct st_T9 {
  s16 xpos, ypos, width, height;
  u16 maxlength, type;
} t_T9;
extern t_T9 T9pos;

// Scripts the editing wait starts, set by their modules (none: the wait
// only stops the editor or resets): voice-mail and speed dial, quiet mode,
// the toolkit input pop-up, a text or message too long.
typedef struct st_lk_EditScripts {
  const t_mcc* p_VmsDial;
  const t_mcc* p_SpeedDial;
  const t_mcc* p_QuietMode;
  const t_mcc* p_StkInputPopup;
  const t_mcc* p_TextTooLong;
  const t_mcc* p_MsgTooLong;
} t_lk_EditScripts;
extern t_lk_EditScripts gp_EditScripts;

// A start confirmation that is short or whose string does not end in it.
enum : u32 { LK_GD_EDIT_BAD_CNF = 0x86010A20u };

// Operation types of the editor process the waits read.
namespace lkedit {
enum : u16 {
  APPI_EDP_EDITOR_ECHO_IND = 0x370B,
  APPI_EDP_KEY_PRESSED_IND = 0x375B,
  APPI_EDP_CHANGE_EDITOR_STATE_CNF = 0x3721,
  APPI_EDP_ACTIVATION_DBG_STR_IND = 0x3773,
  APPI_EDP_DBG_STR_ERR = 0x377A,
  APPI_EDP_ACTIVATION_INT_IND = 0x378B,
  APPI_EDP_T9_ENTERMENU_IND = 0x3793,
  APPI_EDP_T9_MODECHANGE_IND = 0x379B,
  APPI_EDP_BNX_DISPLAY_PACKEDSIZE_IND = 0x37A3,
};
}  // namespace lkedit

// Handlers.
u16 lk8_MccEdit(t_me* pp_Me);
u16 lk8_MccEditStart(t_me* pp_Me);
u16 lk8_MccEditStartS(t_me* pp_Me);
u16 lk8_MccEditS(t_me* pp_Me);
u16 lk8_MccEditCurrent(t_me* pp_Me);
u16 lk8_MccEditEnd(t_me* pp_Me);
u16 lk8_MccSetEditParam(t_me* pp_Me);
u16 lk8_MccT9Param(t_me* pp_Me);
u16 lk8_MccEbuf(t_me* pp_Me);
