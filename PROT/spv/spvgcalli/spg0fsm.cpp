// GPRS call supervisor: the NSAPI table, the aborting list, the quality of
// service check, the messages it sends, the state tables and the start.
#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "sndcp.h"
#include "spg0int.h"

// Indexed by NSAPI - SPG_FIRST_NSAPI. Before spg_Reset the states are 0, which is not
// SPG_STATE_FREE, so nothing can be allocated until it has run.
t_spg_Nsapi_Context a_NsapiList[SPG_NB_NSAPI];
// Equals the number of entries not in SPG_STATE_FREE. Change a state to or from free only together
// with this count.
u8 v_Nb_PdpContextActivated;
u8 v_spg_AbortingNsapi[1 + SPG_NB_NSAPI];
u8 v_Cause, v_CauseSelect;
t_spg_Qos s_Qos, s_Qos_Modified;
u8 v_spg_MemorizedNsapi;
bool v_spg_CheckAbandoned;
u8 v_spg_CurrentNsapi;

namespace {
// The profile copies, one per NSAPI.
t_spg_GprsBearerProfile a_spg_Profiles[SPG_NB_NSAPI];
}  // namespace

// Valid only when the object is a message; spg1_001UnexpectedEvent tests the type first.
t_MsgHeader* spg_Msg(const t_RtkObject* pp_Object) { return pp_Object->u_ReceivedObj.p_MessageAddress; }

void spg_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site) {
  // Module in the top byte, function from bit 8, site in the low byte: function 75 with site 3
  // gives 0xE4004B03.
  din3_0GeneralDefense(vp_Level, static_cast<u32>(SPG_MODULE) << 24 | vp_Function << 8 | vp_Site);
}

// ---------------------------------------------------------------- NSAPIs

t_spg_Nsapi_Context* spg_Entry(u8 vp_Nsapi) {
  if (vp_Nsapi < SPG_FIRST_NSAPI || vp_Nsapi > SPG_LAST_NSAPI) return nullptr;
  // NSAPI 5 maps to entry 0, NSAPI 15 to entry 10.
  return &a_NsapiList[vp_Nsapi - SPG_FIRST_NSAPI];
}

u8 spg1_110CheckNSapi(u8 vp_Nsapi) {
  const t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  // 0 differs from each entry state, so spg_InUse is false for an NSAPI out of range.
  return e != nullptr ? e->v_NsapiState : u8{0};
}

// Takes the lowest free NSAPI and marks it activating at once, so it is counted before any answer
// arrives. An activation that fails must give it back through spg1_075DeallocateNsapi. Owner,
// profile and minimum quality are left for the caller to fill.
u8 spg1_070AllocateNsapi() {
  // The limit on contexts is separate from the table's size: entries may still be free when it is
  // reached.
  if (v_Nb_PdpContextActivated >= SPG_MAX_CONTEXTS) return SPG_NO_NSAPI;
  for (u8 i = 0; i < SPG_NB_NSAPI; ++i) {
    t_spg_Nsapi_Context& e = a_NsapiList[i];
    if (e.v_NsapiState != SPG_STATE_FREE) continue;
    e.v_NsapiState = SPG_STATE_ACTIVATING;
    ++v_Nb_PdpContextActivated;
    return static_cast<u8>(SPG_FIRST_NSAPI + i);
  }
  return SPG_NO_NSAPI;
}

void spg1_075DeallocateNsapi(u8 vp_Nsapi) {
  t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  if (e == nullptr) {
    spg_Gd(DIN_GD_NON_BLOCKING, 75, vp_Nsapi);
    return;
  }
  // Tested before the state is overwritten, so releasing a free entry twice does not lower the
  // count twice.
  if (e->v_NsapiState != SPG_STATE_FREE && v_Nb_PdpContextActivated != 0) --v_Nb_PdpContextActivated;
  e->v_NsapiState = SPG_STATE_FREE;
  e->v_Process = e->v_Instance = SPG_NONE;
  e->p_BearerProfile = nullptr;
  std::memset(&e->s_QosMin, 0, sizeof e->s_QosMin);
}

// True when the quality offered meets the minimum kept for the NSAPI. An NSAPI out of range is
// refused.
bool spg1_120CheckQos(const t_spg_Qos* pp_Qos, u8 vp_Nsapi) {
  const t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  if (e == nullptr) return false;
  const t_spg_Qos& q = *pp_Qos;
  const t_spg_Qos& m = e->s_QosMin;
  // A zero on either side sets no constraint for that field.
  auto Free = [](u8 v, u8 min) { return v == 0 || min == 0; };
  // For the three classes a lower number is better, so a larger value than the minimum fails. Peak
  // throughput below runs the other way.
  if (!Free(q.v_DelayClass, m.v_DelayClass) && q.v_DelayClass > m.v_DelayClass) return false;
  if (!Free(q.v_ReliabilityClass, m.v_ReliabilityClass) && q.v_ReliabilityClass > m.v_ReliabilityClass) return false;
  if (!Free(q.v_PrecedenceClass, m.v_PrecedenceClass) && q.v_PrecedenceClass > m.v_PrecedenceClass) return false;
  if (!Free(q.v_PeakThroughput, m.v_PeakThroughput) && q.v_PeakThroughput < m.v_PeakThroughput) return false;
  constexpr u8 k_BestEffort = 31;
  const u8 v = q.v_MeanThroughput, min = m.v_MeanThroughput;
  // 31 is the highest number but means best effort, so it cannot be compared by size. A minimum of
  // 31 accepts any value; with a minimum of 10, 12 passes while 9 and 31 fail.
  if (Free(v, min) || min == k_BestEffort) return true;
  return v != k_BestEffort && v >= min;
}

void spg1_080GetNbBytes(u8 vp_Nsapi, u32* pp_Received, u32* pp_Sent) { sn3_03GetNbBytes(vp_Nsapi, pp_Received, pp_Sent); }

t_spg_GprsBearerProfile* spg_KeepProfile(u8 vp_Nsapi, const t_spg_GprsBearerProfile& rp_Profile) {
  t_spg_Nsapi_Context* e = spg_Entry(vp_Nsapi);
  if (e == nullptr) return nullptr;
  t_spg_GprsBearerProfile& p = a_spg_Profiles[vp_Nsapi - SPG_FIRST_NSAPI];
  // The entry points to this static copy and not to the caller's object, so it does not depend on
  // that object's lifetime. A later call for the same NSAPI overwrites it.
  p = rp_Profile;
  e->p_BearerProfile = &p;
  return &p;
}

// ---------------------------------------------------------------- aborting list

u8 spg_AbortFind(u8 vp_Nsapi) {
  for (u8 i = 0; i < v_spg_AbortingNsapi[0] && i < SPG_NB_NSAPI; ++i)
    if (v_spg_AbortingNsapi[1 + i] == vp_Nsapi) return static_cast<u8>(i + 1);
  return 0;
}

void spg_AbortAdd(u8 vp_Nsapi) {
  // An NSAPI is listed once at most, and a full list ignores the addition.
  if (spg_AbortFind(vp_Nsapi) != 0 || v_spg_AbortingNsapi[0] >= SPG_NB_NSAPI) return;
  // The old count picks the slot: with two listed, the new one goes to index 3 and the count
  // becomes 3.
  v_spg_AbortingNsapi[1 + v_spg_AbortingNsapi[0]++] = vp_Nsapi;
}

void spg_AbortRemove(u8 vp_Nsapi) {
  const u8 k = spg_AbortFind(vp_Nsapi);
  if (k == 0) return;
  // Closes the gap to keep the order. Removing 6 from {3, 5, 6, 7} finds k = 2 and moves one byte,
  // giving {2, 5, 7} with a stale 7 past the count. For the last element the length is 0.
  std::memmove(&v_spg_AbortingNsapi[k], &v_spg_AbortingNsapi[k + 1], v_spg_AbortingNsapi[0] - k);
  --v_spg_AbortingNsapi[0];
}

// ---------------------------------------------------------------- messages

void spg_Send(u8 vp_Process, u8 vp_Instance, t_OperationType vp_Op, const void* pp_Body, u16 vp_Length) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length));
  // Without memory the message is dropped and the caller is not told.
  if (m == nullptr) return;
  // The body starts right after the header; pp_Body is not read when the length is 0.
  if (vp_Length != 0) std::memcpy(m + 1, pp_Body, vp_Length);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPG), rtk_MakeIdentity(vp_Instance, vp_Process), vp_Op, m);
}

void spg_ActivateErr(u8 vp_Process, u8 vp_Instance, u8 vp_Select, u8 vp_Cause) {
  // The structure includes the header, which spg_SendBody skips; fields not set here go out as
  // zero.
  t_spg_PdpActivateErr e{};
  e.v_CauseSelect = vp_Select;
  e.v_Cause = vp_Cause;
  spg_SendBody(vp_Process, vp_Instance, APPI_GCALL_PDP_ACTIVATE_ERR, e);
}

void spg_DeactivateErr(u8 vp_Process, u8 vp_Instance) {
  t_spg_PdpCause e{};
  e.v_Cause = SPG_REGULAR;
  e.v_CauseSelect = SPG_CAUSE_SELECT;
  spg_SendBody(vp_Process, vp_Instance, APPI_GCALL_PDP_DEACTIVATE_ERR, e);
}

void spg_SmNsapiCause(t_OperationType vp_Op, u8 vp_Nsapi, u8 vp_Select, u8 vp_Cause) {
  // The byte order is the message layout: NSAPI, cause select, cause.
  const u8 b[] = {vp_Nsapi, vp_Select, vp_Cause};
  spg_Send(PROCESS_SMR, 0, vp_Op, b, sizeof b);
}

void spg_SmNsapi(t_OperationType vp_Op, u8 vp_Nsapi) { spg_Send(PROCESS_SMR, 0, vp_Op, &vp_Nsapi, 1); }

// ---------------------------------------------------------------- state tables

#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}
// Closes a table so that events without a row of their own are saved and not handled in that
// state.
#define DEFER_ALL {{nullptr}, nullptr, RTK_OP_SAVE}

// Only the start request is taken; everything else waits until the tables have been reset.
const t_OperationDescriptor a_spg_Init[] = {
    ROW(spg1_000StartInitReq, SPV_GCALL_START_INIT_PDP_REQ),
    DEFER_ALL,
};

// Ends with a default row where the other tables defer, so an event without a row is reported
// here. A repeated start request is accepted and resets everything.
const t_OperationDescriptor a_spg_Idle[] = {
    ROW(spg1_005PdpActivateReq, APPI_GCALL_PDP_ACTIVATE_REQ),
    ROW(spg1_030SmPdpDeactivateInd, CAPI_SM_PDP_DEACT_IND),
    ROW(spg1_035PdpDeactivateReq, APPI_GCALL_PDP_DEACTIVATE_REQ),
    ROW(spg1_050SmPdpModInd, CAPI_SM_PDP_MOD_IND),
    ROW(spg1_040SmPdpActInd, CAPI_SM_PDP_ACT_IND),
    ROW(spg1_045SmRelInd, CAPI_SM_REL_IND),
    ROW(spg1_060DisconnectInd, SPV_GCALL_DISCONNECT_IND),
    ROW(spg1_000StartInitReq, SPV_GCALL_START_INIT_PDP_REQ),
    ROW(spg1_001UnexpectedEvent, RTK_OP_DEFAULT),
};

// An activation request has no row here and is deferred, while the other waiting states answer it
// through the busy handler.
const t_OperationDescriptor a_spg_WaitPdPCheckRestriction[] = {
    ROW(spg1_010CheckRestrictionCnf, SPV_CHECK_RESTRICTION_CNF),
    ROW(spg1_011CheckRestrictionErr, SPV_CHECK_RESTRICTION_ERR),
    ROW(spg1_012DeactivateDuringCheck, APPI_GCALL_PDP_DEACTIVATE_REQ),
    DEFER_ALL,
};

const t_OperationDescriptor a_spg_WaitPdPActivateReq[] = {
    ROW(spg1_015SmPdpActCnf, CAPI_SM_PDP_ACT_CNF),
    ROW(spg1_016SmPdpActRej, CAPI_SM_PDP_ACT_REJ),
    ROW(spg1_017SmPdpDeactCnf, CAPI_SM_PDP_DEACT_CNF),
    ROW(spg1_045SmRelInd, CAPI_SM_REL_IND),
    ROW(spg1_040SmPdpActInd, CAPI_SM_PDP_ACT_IND),
    ROW(spg1_036PdpDeactivateReqAbortive, APPI_GCALL_PDP_DEACTIVATE_REQ),
    ROW(spg1_006PdpActivateReqBusy, APPI_GCALL_PDP_ACTIVATE_REQ),
    DEFER_ALL,
};

// A deactivation request is deferred here, unlike in the two neighbouring waiting states, which
// take it as abortive.
const t_OperationDescriptor a_spg_WaitPdPDeactivateInd[] = {
    ROW(spg1_031SmPdpDeactCompleteInd, CAPI_SM_PDP_DEACT_COMPLETE_IND),
    ROW(spg1_045SmRelInd, CAPI_SM_REL_IND),
    ROW(spg1_006PdpActivateReqBusy, APPI_GCALL_PDP_ACTIVATE_REQ),
    DEFER_ALL,
};

const t_OperationDescriptor a_spg_WaitPdPDeactivateReq[] = {
    ROW(spg1_017SmPdpDeactCnf, CAPI_SM_PDP_DEACT_CNF),
    ROW(spg1_045SmRelInd, CAPI_SM_REL_IND),
    ROW(spg1_040SmPdpActInd, CAPI_SM_PDP_ACT_IND),
    ROW(spg1_006PdpActivateReqBusy, APPI_GCALL_PDP_ACTIVATE_REQ),
    ROW(spg1_036PdpDeactivateReqAbortive, APPI_GCALL_PDP_DEACTIVATE_REQ),
    DEFER_ALL,
};

// A deactivation confirmation has its own handler in this state, not the one shared by the
// activation and deactivation waits.
const t_OperationDescriptor a_spg_WaitPdPModification[] = {
    ROW(spg1_051SmPdpModCompleteInd, CAPI_SM_PDP_MOD_COMPLETE_IND),
    ROW(spg1_052SmPdpDeactCnfOnModification, CAPI_SM_PDP_DEACT_CNF),
    ROW(spg1_045SmRelInd, CAPI_SM_REL_IND),
    ROW(spg1_006PdpActivateReqBusy, APPI_GCALL_PDP_ACTIVATE_REQ),
    DEFER_ALL,
};

// ---------------------------------------------------------------- start

void spg_Reset() {
  for (u8 i = 0; i < SPG_NB_NSAPI; ++i) {
    // Values follow the field order: process, instance, state, profile, minimum quality. The
    // profile copies are not erased, but no entry points to them any more.
    a_NsapiList[i] = {SPG_NONE, SPG_NONE, SPG_STATE_FREE, nullptr, {}};
  }
  v_Nb_PdpContextActivated = 0;
  std::memset(v_spg_AbortingNsapi, 0, sizeof v_spg_AbortingNsapi);
  v_Cause = v_CauseSelect = 0;
  s_Qos = s_Qos_Modified = {};
  v_spg_MemorizedNsapi = v_spg_CurrentNsapi = SPG_NO_NSAPI;
  v_spg_CheckAbandoned = false;
}

SPG_HANDLER(spg1_000StartInitReq) {
  const t_MsgHeader* m = spg_Msg(pp_Object);
  const auto q = upv_Body<t_acc_SpvStartInitReq>(m);
  // Runs before the end of the step is reported, so the tables are ready by then. When it comes in
  // idle, contexts still in use are dropped without a message to their owners.
  spg_Reset();
  acc3_130EndOfSpvInit(PROCESS_SPG, m, q.v_Confirmation, SPG_STEP);
  return a_spg_Idle;
}

SPG_HANDLER(spg1_001UnexpectedEvent) {
  // An object that is not a message carries no operation, so 0 is reported for it.
  const t_OperationType vl_Op = pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? spg_Msg(pp_Object)->v_OperationType
                                                                          : t_OperationType{0};
  // The low byte of the operation takes the site's place and the function bits stay 0: operation
  // 0x1234 gives 0xE4000034.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, static_cast<u32>(SPG_MODULE) << 24 | (vl_Op & 0xFF));
  return nullptr;
}

void spg0_01InitInstance() {
  upv0_4CreateInstance(PROCESS_SPG);
  // Needed although the start request resets again: zeroed storage does not read as free entries.
  spg_Reset();
}
