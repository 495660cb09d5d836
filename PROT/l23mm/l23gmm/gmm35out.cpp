// GMM's outputs to RR and the network supervisor: the GMM state, the
// answer to a cell, the TLLI and RAI, the attach bracket, the registration
// state and the SIM errors.
#include <cstring>

#include "gmm0int.h"

namespace {

// Posts GMM's outputs to RR and the supervisor, each function filling one message from its
// arguments and GMM's globals. Some also keep state: the GMM state is posted on change, the attach
// bracket remembers that it is open, and the registration state is stored when its indication goes
// out. RAIs and numbers are laid out octet by octet, high octet first.
enum : u32 { GD_REG_STATE = 0xD31F0200 };
enum : u8 { REG_ATTACHED = 4, REG_NO_SERVICE = 7 };

void PutU16(u8* pp_Out, u16 vp_Value) {
  pp_Out[0] = static_cast<u8>(vp_Value >> 8);
  pp_Out[1] = static_cast<u8>(vp_Value);
}

T_rai RaiOf(const t_Rai& rp_Rai) {
  T_rai sl_Out;
  std::memcpy(sl_Out.lai, rp_Rai.a_Lai, sizeof sl_Out.lai);
  sl_Out.rac = rp_Rai.v_Rac;
  return sl_Out;
}

}  // namespace

// Body of CAPI_REG_STATE_IND.
typedef struct st_CapiRegStateInd {
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_RegState;
  u8 v_BandIndication;
  u8 v_CellIdentity[2];  // big-endian
  u8 v_LengthOfNextFields;
  u8 v_NextFieldsFlag;
  t_Rai s_Rai;
} t_CapiRegStateInd;

void gmm35_01SendRrGprsStateReq(u8 vp_GmmState) {
  // Comparing and storing form one step under the region lock; the message is built outside it.
  RtkEnterRegion();
  const bool vl_Changed = vp_GmmState != v_gmm_GmmState;
  v_gmm_GmmState = vp_GmmState;
  RtkLeaveRegion();
  if (!vl_Changed) return;
  auto* pl_Req = gmm_NewBody<T_rr_gprs_state_req>();
  if (pl_Req == nullptr) return;
  pl_Req->gmm_state = vp_GmmState;
  gmm43_01PmbP0(pl_Req, PROCESS_RR, RR_GPRS_STATE_REQ);
}

void gmm35_02SendRrActRsp(u16 vp_CellIdentity, const t_Rai* pp_Rai) {
  auto* pl_Rsp = gmm_NewBody<T_rr_act_rsp>();
  if (pl_Rsp == nullptr) return;
  pl_Rsp->rai = RaiOf(*pp_Rai);
  PutU16(pl_Rsp->cell_identity, vp_CellIdentity);
  gmm43_01PmbP0(pl_Rsp, PROCESS_RR, RR_ACT_RSP);
}

void gmm35_03SendRrNewGprsParamReq(u8 vp_TlliFlag, u32 vp_Tlli, u8 vp_PtmsiFlag, const t_Ptmsi* pp_Ptmsi) {
  auto* pl_Req = gmm_NewBody<T_rr_new_gprs_param_req>();
  if (pl_Req == nullptr) return;
  // Depends on v_gmm_Tlli, not on vp_Tlli, so the caller must store the new TLLI first. A local
  // TLLI goes with the current RAI, any other with the one from LOCIGPRS.
  pl_Req->stored_rai = RaiOf(gmm_LocalTlli(v_gmm_Tlli) ? s_gmm_Rai : gmm_LociRai());
  pl_Req->tlli_flag = vp_TlliFlag;
  for (u8 i = 0; i < 4; ++i) pl_Req->tlli[i] = static_cast<u8>(vp_Tlli >> (24 - 8 * i));
  pl_Req->ptmsi_flag = vp_PtmsiFlag;
  // Skips the type octet at index 0.
  std::memcpy(pl_Req->ptmsi, &pp_Ptmsi->a_Ptmsi[1], sizeof pl_Req->ptmsi);
  gmm43_01PmbP0(pl_Req, PROCESS_RR, RR_NEW_GPRS_PARAM_REQ);
}

void gmm35_04SendAttachBeginReq() {
  // Repeated attach or update requests open the bracket once; gmm35_05SendAttachEndReq makes the
  // next begin possible.
  if (v_gmm_RrAttachBeginSent != 0) return;
  v_gmm_RrAttachBeginSent = 1;
  gmm_SendEmpty(PROCESS_RR, RR_ATTACH_BEGIN_REQ);
}

void gmm35_05SendAttachEndReq() {
  v_gmm_RrAttachBeginSent = 0;
  gmm_SendEmpty(PROCESS_RR, RR_ATTACH_END_REQ);
}

void gmm31_01SendCapiRegSimErrorInd() { gmm43_03PrmP0(PROCESS_SPN, CAPI_REG_SIM_ERROR_IND); }

void gmm31_02SendCapiRegStateInd(u8 vp_State, u8 vp_CapiCauseSelect, u8 vp_CapiCause) {
  if (vp_State < REG_ATTACHED || vp_State > REG_NO_SERVICE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_REG_STATE | vp_State);
    return;
  }
  auto* pl_Ind = gmm_NewBody<t_CapiRegStateInd>();
  if (pl_Ind == nullptr) return;
  const bool vl_Attached = vp_State == REG_ATTACHED;
  // Causes are dropped for the attached state, whatever the caller passes.
  pl_Ind->v_CauseSelect = vl_Attached ? u8{0} : vp_CapiCauseSelect;
  pl_Ind->v_Cause = vl_Attached ? u8{0} : vp_CapiCause;
  pl_Ind->v_RegState = vp_State;
  pl_Ind->v_BandIndication = guf5_10GetCurrentFreqBand();
  pl_Ind->s_Rai = s_gmm_Rai;
  if (vp_State == REG_NO_SERVICE) {
    // Resets LAC and RAC in the message's copy alone; s_gmm_Rai keeps its values.
    gmm44_14ResetRai(&pl_Ind->s_Rai);
  } else {
    PutU16(pl_Ind->v_CellIdentity, v_gmm_CellIdentity);
    pl_Ind->v_LengthOfNextFields = 7;
    pl_Ind->v_NextFieldsFlag = 1;
  }
  // Reached only when the indication could be built, so the stored state matches the last one
  // posted.
  v_gmm_RegState = vp_State;
  gmm43_01PmbP0(pl_Ind, PROCESS_SPN, CAPI_REG_STATE_IND);
}
