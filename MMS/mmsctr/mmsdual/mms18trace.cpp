// Trace texts to the master while the master asked for them.
#include <cstring>

#include "mmsdual.h"

namespace {
// The link copies a text when it gets to its message: each text keeps a
// slot of its own until 16 more have gone.
constexpr u16 k_Slots = 16, k_Text = 256;
char a_Texts[k_Slots][k_Text];
u8 v_Slot;
}  // namespace

void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text) {
  if (gb_TraceToMaster != 1 || pp_Text == nullptr) return;
  char* pl_Text = a_Texts[v_Slot];
  v_Slot = static_cast<u8>((v_Slot + 1) % k_Slots);
  const u16 n = vp_Length < k_Text ? vp_Length : static_cast<u16>(k_Text);
  std::memcpy(pl_Text, pp_Text, n);
  mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_TRACE, 0, n, reinterpret_cast<const u8*>(pl_Text));
}
