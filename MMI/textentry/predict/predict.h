// Predictive-text editor side: what the editor process calls for its
// predictive types (18..24) and at start.
#pragma once

#include "rtkgener.h"

struct st_RtkObject;
struct st_edp_EditorDef;
struct st_edp_State;

// Kit resources, once at the editor process's start.
void T9ResInit();
// The editor's predictive records: prepared at INIT, released at END.
void edp4_InitT9(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
void T9Destroy(st_edp_EditorDef* pp_Ed);
// Start of the field (records, module, initial text): the kit's status,
// 0 for editor type 25.
u16 T9Initialize(st_edp_EditorDef* pp_Ed, const char* pp_Text);
// Reset of the editor (type of clear 2 on a reset request).
void edp4_ClearCharT9(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed, u8 vp_TypeOfClear);
// The key message being handled: the parser's result (0 forward the key as
// not the editor's, 2, 5, 14 and 17 mode changes, 0xFF00 nothing, others an
// echo). The key fields of the message may be rewritten.
u16 edp4_T9KeyInfoParser(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// The messaging editor (type 21): keys, the menu answer and both timers.
u16 edp4_T9BrenixParser(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// Before the echo of result 9 (text cleared) or 3 (deletion): kit event 16
// to the current field when the text starts again (type 21: after 9 unless
// caps lock is on, after 3 when the engine's text is empty; other types:
// after 3 in modules from 4 with the buffer empty, unless the mask type's
// low four bits are 3).
void edp4_T9BeforeEcho(st_edp_EditorDef* pp_Ed, u16 vp_Result);
// APPI_EDP_T9_MODECHANGE_IND of the given type.
void edp4_SendT9ChangeInd(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed, u8 vp_Type);
// The state record and cursor style of every reply.
void edp4_GetT9State(const st_edp_EditorDef* pp_Ed, st_edp_State* pp_State);
u8 edp4_GetCursorType(const st_edp_EditorDef* pp_Ed);
// The input module in use (2: symbols).
u8 GetCurModule();
// Suspension (0) or activation (1) of a predictive editor.
void EditT9StateChange(st_edp_EditorDef* pp_Ed, u8 vp_State);
// The multi-tap time-out or stop request for a predictive editor.
void edp4_T9Timeout(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// APPI_EDP_T9_ENTERMENU_RSP for the current editor.
void edp_SetT9Mode(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// The cursor in the predictive buffer (characters).
void T9SetCursorPos(st_edp_EditorDef* pp_Ed, u16 vp_CurPosUnicode);
// The echo fields of the editor from the kit's buffer.
void ConvertT9Info(st_edp_EditorDef* pp_Ed);
// The add-word editor closed: its word into the waiting editor; 1 when all
// of it went in.
u8 edp4_addword_save(u8 vp_ConvType, st_RtkObject* pp_Rcv);
// Menu types of APPI_EDP_T9_ENTERMENU_IND / _RSP and the input-method menu's selections.
enum : u8 {
  EDP_T9_INPUT_STATE = 0, EDP_T9_MAINMENU_STATE = 1, EDP_T9_LANSELMENU_STATE = 2, EDP_T9_ADDWORD_STATE = 3,
  EDP_T9_TOO_LONG_ERR = 4,
};
enum : u8 {
  EDP_T9_MENU_PINYIN = 0, EDP_T9_MENU_SIMP_STROKE = 1, EDP_T9_MENU_QUICK_ENGLISH = 2, EDP_T9_MENU_ENGLISH = 3,
  EDP_T9_MENU_NUMBER = 4, EDP_T9_MENU_SYMBOLIC = 5, EDP_T9_MENU_ADDWORD = 6, EDP_T9_MENU_LANSEL = 7,
};
// Reported input modes (v_Mode).
enum : u8 {
  EDP_T9_ABC = 0, EDP_T9_ONLYABC = 1, EDP_T9_QUICK = 2, EDP_T9_NUMBER = 3, EDP_T9_SYMBOL = 4, EDP_T9_SSTROKE = 5,
  EDP_T9_TSTROKE = 6, EDP_T9_PINYIN = 7, EDP_T9_EXT = 8,
};
// The character kept for the messaging editor.
void setTempT9Buf(u16 vp_Char);
u16 getTempT9Buf();
// UTF-8 cursor of the last UTF-8 conversion.
extern u16 gv_AddWordLen;
extern u8 gv_CurT9Mode;
