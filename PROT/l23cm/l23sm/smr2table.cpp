// The router's tables of transactions, NSAPIs and entities, and the
// functions GMM, LLC, MM and the network supervisor call in their tasks.
#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "sm0int.h"

// Indexed by TI value plus 8 for a TI the network allotted. An entry holds NSAPI << 4 | entity, so
// NSAPI 7 on entity 2 is 0x72; SM_NONE marks a free entry.
u8 a_smr_TiTable[SM_NB_TI];
// The entity of each NSAPI, or SM_NONE.
u8 a_smr_NsapiTable[SM_NB_NSAPI];
// SM_IN_USE marks a taken entity; any other value counts as free.
u8 a_smr_SmEntityTable[SM_NB_ENTITIES];
// Rises with each allocation and falls with each release; it must stay in step with the tables, as
// it decides whether there is room.
u8 v_smr_NbNsapiActive;
// 1 while GMM signalling is taken to be up. At 0 an activation request has to wait for GMM.
u8 v_smr_GmmAttach;
// The one activation request waiting for GMM, or null. The router owns a link to it.
t_MsgHeader* p_smr_ActivateMsg;

namespace {
enum : u32 {
  GD_ALLOC = 0xD7020100u, GD_NSAPI = 0xD7020500u, GD_SAPI = 0xD7020A00u, GD_DATA_PD = 0xD7020C00u,
  GD_DATA_TYPE = 0xD7020C00u, GD_STORE_PD = 0xD7021000u,
};
// The bound comes first, so SM_NONE or a bad index counts as unused. EntityAt has no check of its
// own and relies on this one.
bool InUse(u8 vp_Index) { return vp_Index < SM_NB_TI && a_smr_TiTable[vp_Index] != SM_NONE; }
u8 EntityAt(u8 vp_Index) { return a_smr_TiTable[vp_Index] & 0x0F; }
}  // namespace

// Binds an NSAPI to a TI and a free entity and returns the TI index. vp_Ti is SM_NONE for a
// transaction of the mobile, else the value chosen by the network. Failures are 255 for no room,
// 254 for a TI that is taken or wrongly flagged and 253 for a bad NSAPI. The tables are written
// after the last check, so a failure changes nothing.
u8 smr2_01AllocateTiAndSmEntity(u8 vp_Nsapi, u8 vp_Ti) {
  if (v_smr_NbNsapiActive >= SM_NB_ENTITIES) return 255;
  if (vp_Nsapi == SM_NONE) return 253;
  if (vp_Nsapi < SM_FIRST_NSAPI || vp_Nsapi > SM_LAST_NSAPI) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_NSAPI);
    return 253;
  }
  u8 vl_Index = SM_NONE;
  if (vp_Ti != SM_NONE) {
    if ((vp_Ti & SM_TI_FLAG) != 0) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ALLOC);
      return 254;
    }
    // The network's value 3 becomes index 11.
    vl_Index = static_cast<u8>(vp_Ti | SM_TI_FLAG);
  } else {
    // Stops at 6, as TI value 7 is reserved.
    for (u8 i = 0; i < 7 && vl_Index == SM_NONE; ++i)
      if (!InUse(i)) vl_Index = i;
    if (vl_Index == SM_NONE) return 255;
  }
  if (InUse(vl_Index)) return 254;
  u8 vl_Entity = SM_NONE;
  for (u8 e = 0; e < SM_NB_ENTITIES && vl_Entity == SM_NONE; ++e)
    if (a_smr_SmEntityTable[e] != SM_IN_USE) vl_Entity = e;
  if (vl_Entity == SM_NONE) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ALLOC);
    return 255;
  }
  a_smr_SmEntityTable[vl_Entity] = SM_IN_USE;
  a_smr_TiTable[vl_Index] = static_cast<u8>(vp_Nsapi << 4 | vl_Entity);
  a_smr_NsapiTable[vp_Nsapi] = vl_Entity;
  ++v_smr_NbNsapiActive;
  return vl_Index;
}

// Takes the TI as received. Its flag is seen from the network's side, so smr_IndexOfReceived
// inverts it before the lookup: 3 becomes index 11.
u8 smr2_02GetEntityNumberFromTi(u8 vp_Ti) {
  const u8 vl_Index = smr_IndexOfReceived(vp_Ti);
  return InUse(vl_Index) ? EntityAt(vl_Index) : u8{SM_NONE};
}

u8 smr2_05GetEntityNumberFromNsapi(u8 vp_Nsapi) {
  if (vp_Nsapi < SM_FIRST_NSAPI || vp_Nsapi > SM_LAST_NSAPI) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_NSAPI);
    return SM_NONE;
  }
  return a_smr_NsapiTable[vp_Nsapi];
}

bool smr2_08IsTiOk(u8 vp_Ti) { return (vp_Ti & 7) != 7 && InUse(smr_IndexOfReceived(vp_Ti)); }

// Returns a table index with the flag in bit 3, not a TI as received.
u8 smr2_09GetTiFromNsapi(u8 vp_Nsapi) {
  for (u8 i = 0; i < SM_NB_TI; ++i)
    if (InUse(i) && a_smr_TiTable[i] >> 4 == vp_Nsapi) return i;
  return SM_NONE;
}

// A delay class of 0, no class given, is treated like class 1.
u8 smr2_10ChooseLlcSapiFromQos(const t_Qos* pp_Qos) {
  switch (pp_Qos->v_DelayClass) {
    case 0:
    case 1: return 3;
    case 2: return 5;
    case 3: return 9;
    case 4: return 11;
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SAPI); return 11;
  }
}

void smr2_07SmSendStatus(u8 vp_Cause, u8 vp_Ti) {
  u16 vl_Length = 0;
  u8* pl_F = sm5_02BuildSmPeerMsg(&vl_Length, vp_Ti & 7, (vp_Ti & SM_TI_FLAG) ? 0 : 1, SM_MT_STATUS, 0, 0, vp_Cause,
                                  nullptr, nullptr, nullptr, nullptr);
  if (pl_F != nullptr) sm5_07SendToGmm(pl_F, vl_Length, PROCESS_SMR, 0);
}

u8 smr2_11IsPdpCtxActive() { return v_smr_NbNsapiActive != 0 ? 1 : 0; }

// Starts the guard timer of a request once its sending is confirmed, not when it is queued. vp_Ti
// is a table index here and is not inverted.
void smr2_12DataCnf(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt) {
  if (vp_Pd != SM_PD) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_DATA_PD);
    return;
  }
  // The transaction may already be freed when the confirmation comes, so an unused index is no
  // fault.
  if (!InUse(vp_Ti) || vp_Mt == SM_MT_DEACT_ACC) return;
  switch (vp_Mt) {
    case SM_MT_ACT_REQ: sm_StartTimer(EntityAt(vp_Ti), SM_T3380, SM_T3380_TICKS); break;
    case SM_MT_DEACT_REQ: sm_StartTimer(EntityAt(vp_Ti), SM_T3390, SM_T3390_TICKS); break;
    case SM_MT_REQ_ACT_REJ:
    case SM_MT_MOD_ACC:
    case SM_MT_STATUS: break;
    default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_DATA_TYPE | vp_Mt); break;
  }
}

bool smr2_16StoreSmEntity(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt) {
  // SM_NB_ENTITIES means no entity. It is set first, so a refused call cannot leave an older
  // entity stored.
  v_sm_StoredSmEntity = SM_NB_ENTITIES;
  if (vp_Pd != SM_PD) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_STORE_PD);
    return false;
  }
  if (!InUse(vp_Ti) || vp_Mt != SM_MT_ACT_REQ) return false;
  v_sm_StoredSmEntity = EntityAt(vp_Ti);
  return true;
}

void smr2_17SetPdpActReqRau() { v_sm_PDPActReqDuringRAU = 1; }
bool smr2_18IsSetPdpActReqRau() { return v_sm_PDPActReqDuringRAU == 1; }

// Replaces the running T3380 by one of SM_T3380_RAU_TICKS; an index not in use is ignored.
void smr2_15RestartT3380(u8 vp_Ti) {
  if (!InUse(vp_Ti)) return;
  sm_StopTimer(EntityAt(vp_Ti), SM_T3380);
  sm_StartTimer(EntityAt(vp_Ti), SM_T3380, SM_T3380_RAU_TICKS);
}

void sm_StartTimer(u8 vp_Entity, t_OperationType vp_Timer, u32 vp_Ticks) {
  // Any running timer of the same identity is stopped first, so a restart leaves a single one.
  RtkStopTimer(rtk_TimerIdentity(vp_Entity, PROCESS_SM, vp_Timer));
  RtkStartTimer(rtk_TimerIdentity(vp_Entity, PROCESS_SM, vp_Timer), Rtk06_3DetermineTaskNumber(PROCESS_SM), vp_Ticks,
                RTK_TIMER_ONE_SHOT, 0);
}

void sm_StopTimer(u8 vp_Entity, t_OperationType vp_Timer) {
  RtkStopTimer(rtk_TimerIdentity(vp_Entity, PROCESS_SM, vp_Timer));
}
