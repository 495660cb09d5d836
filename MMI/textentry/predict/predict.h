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
// Reset of the editor (type of clear 2 on a reset request).
void edp4_ClearCharT9(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed, u8 vp_TypeOfClear);
// The key message being handled: the parser's result (0 forward the key as
// not the editor's, 2, 5, 14 and 17 mode changes, 0xFF00 nothing, others an echo).
u16 edp4_T9KeyInfoParser(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
u16 edp4_T9BrenixParser(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// APPI_EDP_T9_MODECHANGE_IND of the given type.
void edp4_SendT9ChangeInd(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed, u8 vp_Type);
// The state record and cursor style of every reply.
void edp4_GetT9State(const st_edp_EditorDef* pp_Ed, st_edp_State* pp_State);
u8 edp4_GetCursorType(const st_edp_EditorDef* pp_Ed);
// The input module in use (2: numbers).
u8 GetCurModule();
// Suspension or activation of a predictive editor.
void EditT9StateChange(st_edp_EditorDef* pp_Ed, u8 vp_State);
// The multi-tap time-out or stop request for a predictive editor.
void edp4_T9Timeout(st_RtkObject* pp_Rcv, st_edp_EditorDef* pp_Ed);
// APPI_EDP_T9_ENTERMENU_RSP.
void edp_SetT9Mode(st_RtkObject* pp_Rcv);
// The cursor in the predictive buffer (characters).
void T9SetCursorPos(st_edp_EditorDef* pp_Ed, u16 vp_CurPosUnicode);
