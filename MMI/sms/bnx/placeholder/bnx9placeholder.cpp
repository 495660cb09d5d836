// The messaging engine's device layer until it is built: calls are counted
// and answered as g_bnx_Stand says.
#include "bnx.h"

// The functions below store call counters and last arguments here; v_Tone, v_SizeShown and the
// optional p_OnInput are set by the caller.
t_bnx_Stand g_bnx_Stand;
u8 gv_Bnx_CurPackedSize[2] = {1, 1};

u8 BnxInputParser(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar) {
  ++g_bnx_Stand.v_Calls;
  g_bnx_Stand.v_LastType = vp_Type;
  g_bnx_Stand.v_LastEvent = vp_Event;
  g_bnx_Stand.v_LastPress = vp_KeyPress;
  g_bnx_Stand.v_LastPreChar = vp_PreChar;
  // Runs after the arguments are stored and before v_Tone is read, so the hook can still change
  // this call's answer.
  if (g_bnx_Stand.p_OnInput != nullptr) g_bnx_Stand.p_OnInput(vp_Type, vp_Event, vp_KeyPress, vp_PreChar);
  return g_bnx_Stand.v_Tone;
}
u8 bnx_CalculateMsgSize(u8* pp_Blocked, u8* pp_LastTpdu, u8) {
  if (pp_Blocked != nullptr) *pp_Blocked = 0;
  if (pp_LastTpdu != nullptr) *pp_LastTpdu = 0;
  return g_bnx_Stand.v_SizeShown;
}
void Bnx_ContextActive() { ++g_bnx_Stand.v_Active; }
void Bnx_ContextDeactive() { ++g_bnx_Stand.v_Deactive; }
void Bnx_ContextDestroy() { ++g_bnx_Stand.v_Destroy; }
void DeviceCancelMelody() { ++g_bnx_Stand.v_Cancel; }
