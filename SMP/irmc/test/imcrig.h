// The organiser store's place in IRMC's tests that run without it: it
// answers the last-LUID request of IRMC's start and records the rest.
#pragma once

#include "meatest.h"
#include "smo.h"

namespace imcrig {

// The organiser store's last LUID the stand-in reports (0: no card).
inline u16 g_SmoLastLuid;

inline const t_OperationDescriptor* Smo(t_RtkObject* o) {
  meatest::Record(o);
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MAPI_SMO_LAST_LUID_USED_REQ) {
    t_smo_MapiLastLuidUsedCnf c{};
    c.v_LastLuidUsed = g_SmoLastLuid;
    rtk_SendMsg(m->s_Receiver, m->s_Transmitter, MAPI_SMO_LAST_LUID_USED_CNF, c);
  }
  return nullptr;
}

inline void HostSmo() {
  g_SmoLastLuid = 0;
  rtktest_HostFunction(PROCESS_SMO, Smo);
}

}  // namespace imcrig
