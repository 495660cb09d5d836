// Messaging engine's device layer: what the messaging editor of the
// editor process calls.
#pragma once

#include "rtkgener.h"

// Applies a text-entry result (vp_Type; 6 back from the add-word editor, 8
// close the multi-tap character) with the phone key, the type of press and
// the character before the cursor to the engine's text; the key tone to
// play (0 none).
u8 BnxInputParser(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar);
// Encoded size of the message being written: *pp_Blocked 1 when the text is
// full, *pp_LastTpdu 1 when the last part is in use; non-zero when the size
// display must be refreshed.
u8 bnx_CalculateMsgSize(u8* pp_Blocked, u8* pp_LastTpdu, u8 vp_Valid);
void Bnx_ContextActive();
void Bnx_ContextDeactive();
void Bnx_ContextDestroy();
// Packed-size record of the engine (both bytes 1: nothing written).
extern u8 gv_Bnx_CurPackedSize[2];
// A playing EMS melody is stopped.
void DeviceCancelMelody();

// Until the engine is built, tests set what the calls answer and read what
// they were given.
struct t_bnx_Stand {
  u8 v_Tone;       // BnxInputParser's answer
  u8 v_SizeShown;  // bnx_CalculateMsgSize's answer
  u32 v_Calls, v_Active, v_Deactive, v_Destroy, v_Cancel;
  u16 v_LastType;
  int v_LastEvent;
  u8 v_LastPress;
  u16 v_LastPreChar;
  // Each input call, when set (a test's engine follows the text).
  void (*p_OnInput)(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar);
};
extern t_bnx_Stand g_bnx_Stand;
