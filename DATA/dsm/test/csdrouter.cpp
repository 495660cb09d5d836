// The application router as the data path's indications reach it: each
// message is kept in the rig's list and its block released. Test support only.
#include "csdrig.h"
#include "rapi.h"

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_To, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  csdrig::g_Got.push_back(
      {vp_To, vp_Op, csdrig::Bytes(b, b + (m->v_Length > sizeof *m ? m->v_Length - sizeof *m : 0))});
  RtkReleaseMemory(m);
  return 1;
}
