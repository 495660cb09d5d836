// The editor's input parser is not built: calls are
// counted and answered as g_bnx_Stand says.
#include "bnx.h"

t_bnx_Stand g_bnx_Stand;

u8 BnxInputParser(u16 vp_Type, int vp_Event, u8 vp_KeyPress, u16 vp_PreChar) {
  ++g_bnx_Stand.v_Calls;
  g_bnx_Stand.v_LastType = vp_Type;
  g_bnx_Stand.v_LastEvent = vp_Event;
  g_bnx_Stand.v_LastPress = vp_KeyPress;
  g_bnx_Stand.v_LastPreChar = vp_PreChar;
  if (g_bnx_Stand.p_OnInput != nullptr) g_bnx_Stand.p_OnInput(vp_Type, vp_Event, vp_KeyPress, vp_PreChar);
  return g_bnx_Stand.v_Tone;
}
