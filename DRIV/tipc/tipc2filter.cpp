// The forwarding filter offered every object the MMI receives: supervisor
// answers and indications the master must see are copied to the link
// process; answers to the master's own requests are kept from the MMI.
// The master's SMS requests reach the supervisor as the MMI's, so they are
// counted as the link delivers them: an SMS answer is the master's only
// while one of its requests of that kind waits (the supervisor answers in
// turn), otherwise it answers the MMI and is neither copied nor skipped.
#include <cstring>

#include "rtke.h"
#include "tipc.h"
#include "tipc2filter.h"

namespace {

bool In(const u16* pp_List, u8 vp_Count, u16 vp_Op) {
  for (u8 i = 0; i < vp_Count; ++i)
    if (pp_List[i] == vp_Op) return true;
  return false;
}

// A copy of the whole message to the link process, as from the MMI.
void CopyToLink(const t_MsgHeader* pp_Msg) {
  void* pl_Copy = RtkGetMemory(pp_Msg->v_Length);
  if (pl_Copy == nullptr) return;
  std::memcpy(pl_Copy, pp_Msg, pp_Msg->v_Length);
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC),
                              pp_Msg->v_OperationType, static_cast<t_MsgHeader*>(pl_Copy)) != RTK_OK)
    RtkReleaseMemory(pl_Copy);
}

// Outstanding master requests by SMS operation group (request, CNF and ERR
// share bits 3-7 of the low byte).
u8 a_MasterAsked[32];

bool IsSms(u16 vp_Op) { return (vp_Op & 0xFF00) == 0x2700; }
u8& Asked(u16 vp_Op) { return a_MasterAsked[(vp_Op & 0xFF) >> 3]; }

// True (and one fewer outstanding) when the answer is for the master.
bool TakeMasterAnswer(u16 vp_Op) {
  const u32 vl_Status = mc_rtk_save_disable_int();
  u8& n = Asked(vp_Op);
  const bool vl_Master = n != 0;
  if (vl_Master) --n;
  mc_rtk_restore_int(vl_Status);
  return vl_Master;
}

}  // namespace

void Tipc2_04MasterSmsRequestSent(u16 vp_Op) {
  if (!IsSms(vp_Op)) return;
  const u32 vl_Status = mc_rtk_save_disable_int();
  u8& n = Asked(vp_Op);
  if (n != 0xFF) ++n;
  mc_rtk_restore_int(vl_Status);
}

u8 Tipc2_03TransferMsg2Ipc(st_RtkObject* pp_Object) {
  if (pp_Object == nullptr || pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return 0;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_MsgHeader)) return 0;
  // What the link decoded from the master is for the MMI: never sent back.
  if (rtk_IdentityProcess(pl_Msg->s_Transmitter) == PROCESS_TIPC) return 0;
  const u16 vl_Op = pl_Msg->v_OperationType;
  if (In(a_tipc_ForwardKeep, TIPC_FORWARD_KEEP, vl_Op)) {
    CopyToLink(pl_Msg);
    return 0;
  }
  if (In(a_tipc_ForwardSkip, TIPC_FORWARD_SKIP, vl_Op)) {
    if (IsSms(vl_Op) && !TakeMasterAnswer(vl_Op)) return 0;  // the MMI's own request
    CopyToLink(pl_Msg);
    return 1;
  }
  return 0;
}
