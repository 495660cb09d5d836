// The forwarding filter offered every object the MMI receives: supervisor
// answers and indications the master must see are copied to the link
// process; answers to the master's own requests are kept from the MMI.
// The master's SMS and call requests reach the supervisors as the MMI's, so
// they are counted as the link delivers them: an answer is the master's only
// while one of its requests of that kind waits (the supervisor answers in
// turn), otherwise it answers the MMI and is neither copied nor skipped.
// Call indications follow the call they name: the master's are copied and
// skipped, the MMI's copied and handled.
#include <cstddef>
#include <cstring>

#include "rtke.h"
#include "spc.h"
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

// Families whose answers go to whoever asked: SMS, call, call emergency and
// cost, the price per unit. Outstanding master requests by operation group
// (request, CNF and ERR share bits 3-7 of the low byte).
enum : u8 { FAM_SMS, FAM_CALL, FAM_CALL_EXT, FAM_PAP, FAM_NONE };
u8 Family(u16 vp_Op) {
  switch (vp_Op >> 8) {
    case 0x27: return FAM_SMS;
    case 0x2D: return FAM_CALL;
    case 0x73: return FAM_CALL_EXT;
    case 0x29: return FAM_PAP;
    default: return FAM_NONE;
  }
}
u8 a_MasterAsked[FAM_NONE][32];
u8& Asked(u16 vp_Op) { return a_MasterAsked[Family(vp_Op)][(vp_Op & 0xFF) >> 3]; }

// A confirmation or error: the answer to a request.
bool IsAnswer(u16 vp_Op) { return (vp_Op & 7) == 1 || (vp_Op & 7) == 2; }

// Owner by call identity 1..7 (index 0 unused).
u8 a_CallOwner[SPC_NB_CALLS + 1];
// The master has sent call requests: incoming calls are its own while the
// MMI has none.
bool v_MasterTakesCalls;

bool ValidId(u8 vp_Id) { return vp_Id >= 1 && vp_Id <= SPC_NB_CALLS; }

bool Holds(u8 vp_Owner) {
  for (u8 i = 1; i <= SPC_NB_CALLS; ++i)
    if (a_CallOwner[i] == vp_Owner) return true;
  return false;
}

// Owner of a call event that names no known call.
u8 DefaultOwner() {
  if (Holds(TIPC_CALL_MASTER)) return TIPC_CALL_MASTER;
  if (Holds(TIPC_CALL_MMI)) return TIPC_CALL_MMI;
  return v_MasterTakesCalls ? TIPC_CALL_MASTER : TIPC_CALL_MMI;
}

// Offset of the call identity in the supervisor's answers and indications
// (0: the message names none).
u16 CallIdOffset(u16 vp_Op) {
  switch (vp_Op) {
    case APPI_CALL_MO_SETUP_CNF:
    case APPI_CALL_SETUP_IND:
    case APPI_CALL_USER_ALERT_IND:
    case APPI_CALL_MO_ALERT_IND:
    case APPI_CALL_MO_CONNECT_IND:
    case APPI_CALL_BC_ACCEPT_IND:
    case APPI_CALL_NOTIFICATION_IND:
    case APPI_CALL_ECT_IND:
    case 0x2D03:  // answer indication
    case 0x2D3B:  // disconnect indication
    case 0x2D5B:  // hold indication
    case 0x2DA3:  // retrieve indication
      return offsetof(t_spc_AppiCallId, v_CallId);
    case APPI_CALL_MO_SETUP_ERR: return offsetof(t_spc_AppiMoSetupErr, v_CallId);
    case APPI_CALL_BC_REJECT_IND: return offsetof(t_spc_AppiBcRejectInd, v_CallId);
    case APPI_CALL_MO_PROCEED_IND: return offsetof(t_spc_AppiMoProceedInd, v_CallId);
    case APPI_CALL_CUG_INFO_IND: return offsetof(t_spc_AppiCugInfoInd, v_CallId);
    case APPI_CALL_COST_IND: return offsetof(t_spc_AppiCostInd, v_CallId);
    case APPI_CALL_ANSWER_CNF:
    case APPI_CALL_HOLD_CNF:
    case APPI_CALL_RETRIEVE_CNF:
      return offsetof(t_spc_AppiCallCnf, v_CallId);
    case APPI_CALL_ANSWER_ERR:
    case APPI_CALL_HOLD_ERR:
    case APPI_CALL_RETRIEVE_ERR:
      return offsetof(t_spc_AppiCallErr, v_CallId);
    case APPI_CALL_DISCONNECT_CNF: return offsetof(t_spc_AppiDisconnectCnf, v_CallId);
    case APPI_CALL_ASYNC_DISCONNECT_IND: return offsetof(t_spc_AppiAsyncDisconnectInd, v_CallId);
    default: return 0;
  }
}

// The call the message names, 0 when none (or the message is too short).
u8 CallIdOf(const t_MsgHeader* pp_Msg) {
  const u16 vl_At = CallIdOffset(pp_Msg->v_OperationType);
  if (vl_At == 0 || pp_Msg->v_Length <= vl_At) return 0;
  const u8 vl_Id = reinterpret_cast<const u8*>(pp_Msg)[vl_At];
  return ValidId(vl_Id) ? vl_Id : 0;
}

// True when the message is the master's (copied and skipped); false when it
// is the MMI's. *pp_Copy: whether the master gets a copy anyway (the MMI's
// call events; never the answers to the MMI's own requests).
bool ForMaster(const t_MsgHeader* pp_Msg, bool* pp_Copy) {
  const u16 vl_Op = pp_Msg->v_OperationType;
  const bool vl_Call = Family(vl_Op) == FAM_CALL || Family(vl_Op) == FAM_CALL_EXT || vl_Op == 0x3623;
  const u8 vl_Id = vl_Call ? CallIdOf(pp_Msg) : 0;
  const u32 vl_Status = mc_rtk_save_disable_int();
  bool vl_Master;
  if (Family(vl_Op) != FAM_NONE && IsAnswer(vl_Op)) {
    u8& n = Asked(vl_Op);
    vl_Master = n != 0;
    if (vl_Master) --n;
    *pp_Copy = vl_Master;
    if (vl_Op == APPI_CALL_MO_SETUP_CNF && vl_Id != 0)
      a_CallOwner[vl_Id] = vl_Master ? TIPC_CALL_MASTER : TIPC_CALL_MMI;
  } else if (vl_Call && (vl_Op & 7) == 3) {
    // An indication: the owner of its call, or who takes a new one.
    if (vl_Op == APPI_CALL_SETUP_IND && vl_Id != 0) a_CallOwner[vl_Id] = DefaultOwner();
    const u8 vl_Owner = vl_Id != 0 && a_CallOwner[vl_Id] != TIPC_CALL_NOBODY ? a_CallOwner[vl_Id] : DefaultOwner();
    vl_Master = vl_Owner == TIPC_CALL_MASTER;
    *pp_Copy = true;
  } else {
    vl_Master = *pp_Copy = true;  // the rest of the list: the master's
  }
  // A released call belongs to nobody.
  if (vl_Id != 0 && (vl_Op == APPI_CALL_DISCONNECT_CNF || vl_Op == APPI_CALL_ASYNC_DISCONNECT_IND ||
                     vl_Op == 0x2D3B || vl_Op == APPI_CALL_MO_SETUP_ERR))
    a_CallOwner[vl_Id] = TIPC_CALL_NOBODY;
  mc_rtk_restore_int(vl_Status);
  return vl_Master;
}

}  // namespace

void Tipc2_04MasterSmsRequestSent(u16 vp_Op) {
  if (Family(vp_Op) != FAM_SMS && Family(vp_Op) != FAM_PAP) return;
  const u32 vl_Status = mc_rtk_save_disable_int();
  u8& n = Asked(vp_Op);
  if (n != 0xFF) ++n;
  mc_rtk_restore_int(vl_Status);
}

void Tipc2_05MasterCallRequestSent(u16 vp_Op, u8 vp_CallId) {
  if (Family(vp_Op) != FAM_CALL && Family(vp_Op) != FAM_CALL_EXT) return;
  const u32 vl_Status = mc_rtk_save_disable_int();
  u8& n = Asked(vp_Op);
  if (n != 0xFF) ++n;
  v_MasterTakesCalls = true;
  const bool vl_Takes = vp_Op == APPI_CALL_SETUP_RSP || vp_Op == APPI_CALL_SETUP_RJT || vp_Op == APPI_CALL_ANSWER_REQ;
  if (vl_Takes && ValidId(vp_CallId) && a_CallOwner[vp_CallId] != TIPC_CALL_MMI)
    a_CallOwner[vp_CallId] = TIPC_CALL_MASTER;
  mc_rtk_restore_int(vl_Status);
}

u8 Tipc2_06CallOwner(u8 vp_CallId) { return ValidId(vp_CallId) ? a_CallOwner[vp_CallId] : u8{TIPC_CALL_NOBODY}; }

void Tipc2_07ResetFilter() {
  const u32 vl_Status = mc_rtk_save_disable_int();
  std::memset(a_MasterAsked, 0, sizeof a_MasterAsked);
  std::memset(a_CallOwner, 0, sizeof a_CallOwner);
  v_MasterTakesCalls = false;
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
    bool vl_Copy = true;
    const bool vl_Master = ForMaster(pl_Msg, &vl_Copy);
    if (vl_Copy) CopyToLink(pl_Msg);
    return vl_Master ? 1 : 0;
  }
  return 0;
}
