// The PPP server is not built: a session's identity is its cid.
#include "ppps.h"

void ppp4_20GetPPPId(u8 vp_Cid, u8* pp_PppId) {
  if (pp_PppId != nullptr) *pp_PppId = vp_Cid;
}
