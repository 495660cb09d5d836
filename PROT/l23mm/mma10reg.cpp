// MM's registration interface with the network supervisor: decoding the
// CAPI REG requests, the start of registration, and the state reports.
#include <cstring>

#include "lint.h"
#include "mma0int.h"
#include "mma8gmm.h"

namespace {

// Turns the supervisor's CAPI requests into MM's context and reports the registration state back
// to it. A request is first stored as MM's input and decoded into one shared parameter table, from
// which the parameter getters then read. Starting a registration resets the context, fills it from
// the request and leads either to RR activation or to the SIM reads. Reports are built in the
// shared outgoing message and sent in a separate step, so the same body can serve as an indication
// or as a confirmation. The flags for pending requests and for the last report sent decide which
// message goes out and whether a repeat is dropped.
enum : u32 { GD_BAD_STATUS = 1, GD_UPD_SEL_IGNORED = 0x0D0A1000, GD_SERVICE = 0x0D090308, GD_MODE = 0x0D090408 };
enum : u8 { CAUSE_NO_PLMN = 17, CAUSE_REFUSED = 22, CAUSE_SEARCH_REFUSED = 32, CAUSE_NOT_REGISTERED = 49 };
enum : u8 { NO_PLMN_FOUND = 255, NO_IMSI = 254, STATE_UNCHANGED = 0xFF };
enum : u8 { REG_IMSI = 5, REG_MANUAL_PLMN = 6 };

// A state indication: cause pair, state, band, cell, location (absent when
// pp_Lai is null).
void StateInd(u8 vp_Select, u8 vp_Cause, u8 vp_State, u16 vp_Cell, u8 vp_LocationKind, const u8* pp_Lai) {
  // The body is 7 octets without a location and 13 with one: six fixed octets, a length octet,
  // then the kind and the five LAI octets. The caller still has to send it.
  u8* b = mma_NewMsg(static_cast<u16>(6 + 1 + (pp_Lai != nullptr ? 1 + MMA_LAI : 0)));
  b[0] = vp_Select;
  b[1] = vp_Cause;
  b[2] = vp_State;
  b[3] = guf5_10GetCurrentFreqBand();
  rtk_PutBe16(b + 4, vp_Cell);
  if (pp_Lai == nullptr) {
    b[6] = 0;
    return;
  }
  b[6] = 1 + MMA_LAI;
  b[7] = vp_LocationKind;
  std::memcpy(b + 8, pp_Lai, MMA_LAI);
}

// Values 0 and 2 ask for no service, so registration does not go on to the SIM reads for them.
bool ServiceWanted(u8 vp_Allowed) { return vp_Allowed == 1 || vp_Allowed == 3 || vp_Allowed == 4 || vp_Allowed == 5; }

void SendAttachReq() { mma8_04CreateAndSendMmGmAttachReqMsg(); }

}  // namespace

// ---------------------------------------------------------------- CAPI decoding

bool mma3_34DecodeCapiMsg() {
  // The table is cleared first so that no parameter of an earlier request survives in it.
  s_mm_capi_dcd_table = {};
  return guf3_1CapiDecodeMsg(p_mma_InFsmMsgPtr->v_OperationType, p_mma_InFsmMsgPtr, &s_mm_capi_dcd_table);
}

u8 mma_CapiU8(u16 vp_N) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_mm_capi_dcd_table);
  // An absent parameter reads as 0, which callers cannot tell from a transmitted 0.
  return p != nullptr ? *p : 0;
}

const u8* mma_CapiVar(u16 vp_N, u16* pp_Length) {
  const u8* p = guf3_3CapiGetParameter(vp_N, &s_mm_capi_dcd_table);
  const u16 vl_Size = guf3_4CapiGetParameterLen(vp_N, &s_mm_capi_dcd_table);
  if (p == nullptr || vl_Size == 0) {
    *pp_Length = 0;
    return nullptr;
  }
  // The parameter size includes its length prefix, which takes three octets in the long form and
  // one otherwise: a size of 9 with a short prefix leaves 8 octets of content.
  const u8 vl_Head = p[0] == CAPI_VAR_LONG ? 3 : 1;
  *pp_Length = static_cast<u16>(vl_Size - vl_Head);
  return p + vl_Head;
}

void mma_DecodeRegistrationReq() {
  const T_plmn_selected vl_None = {{0xFF, 0xFF}, 0xFF};
  // This comes before the decoding, so the acting HPLMN is reset even when the request cannot be
  // decoded and the rest of the context stays as it was.
  guf5_19SetActingHplmn(&vl_None);
  if (!mma3_34DecodeCapiMsg()) return;
  v_mma_RegAllowedState = mma_CapiU8(0);
  const u8 vl_Mode = mma_CapiU8(1);
  v_mma_RegMode = vl_Mode == 0 ? 0 : 1;
  v_mma_SimPhase = mma_CapiU8(2);
  v_mma_SimConfig = mma_CapiU8(3);
  lint04_01SetSimMode(v_mma_SimConfig);
  v_mma_Reconf = mma_CapiU8(4);
  u16 vl_Len = 0;
  const u8* pl_Imsi = mma_CapiVar(REG_IMSI, &vl_Len);
  v_mma_ImsiLen = static_cast<u8>(vl_Len <= sizeof a_mma_Imsi ? vl_Len : sizeof a_mma_Imsi);
  // The whole field is preset to 0xFF, so octets beyond a short IMSI hold filler and not remains
  // of the previous one.
  std::memset(a_mma_Imsi, 0xFF, sizeof a_mma_Imsi);
  if (pl_Imsi != nullptr) std::memcpy(a_mma_Imsi, pl_Imsi, v_mma_ImsiLen);
  // Without an IMSI the home PLMN keeps its former value.
  if (v_mma_ImsiLen != 0) guf5_5StHomePlmn(a_mma_Imsi, &s_mma_HomePlmn);
  const u8* pl_Plmn = mma_CapiVar(REG_MANUAL_PLMN, &vl_Len);
  // Any nonzero mode counts as 1 in v_mma_RegMode, but a manual PLMN is taken only for mode 1
  // exactly and with at least three octets. Otherwise it becomes all zero, which mma_PlmnSet
  // treats as not set.
  s_mma_ManualPlmn = vl_Mode == 1 && pl_Plmn != nullptr && vl_Len >= 3 ? T_plmn_selected{{pl_Plmn[0], pl_Plmn[1]}, pl_Plmn[2]}
                                                                       : T_plmn_selected{};
}

void mma_DecodeDeregistrationReq() {
  if (mma3_34DecodeCapiMsg()) {
    v_mma_RegAllowedState = mma_CapiU8(0);
    v_mma_ChkPdnOrReset = v_mma_RegAllowedState == 2 ? 1 : 0;
    v_mma_ChkSimPresent = mma_CapiU8(1);
  }
  // Done even when decoding fails: the detach flag and the timer stop do not depend on the
  // parameters.
  v_mma_ChkImsidet = 1;
  mma2_06StopTimer(TMMA_HPLMN);
}

// ---------------------------------------------------------------- service

u8 mma9_03StCapiServiceRequested(u8 vp_Requested) {
  switch (vp_Requested) {
    case 0: return MMA_SRV_NONE;
    case 1: return MMA_SRV_GSM;
    case 2: return MMA_SRV_NOT_YET;
    case 3: return MMA_SRV_GPRS;
    // With v_mma_Nmo equal to 2 a request for both services is reduced to one: 4 keeps GSM and 5
    // keeps GPRS.
    case 4: return v_mma_Nmo == 2 ? u8{MMA_SRV_GSM} : u8{MMA_SRV_BOTH};
    case 5: return v_mma_Nmo == 2 ? u8{MMA_SRV_GPRS} : u8{MMA_SRV_BOTH_GPRS_PREF};
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_SERVICE);
      return MMA_SRV_NONE;
  }
}

u8 mma9_04MsModeRequested(u8 vp_Requested) {
  switch (vp_Requested) {
    case 1: return 1;
    case 3: return 2;
    case 4: case 5: return 3;
    // 255 stands for no mode, as neither value asks for a service.
    case 0: case 2: return 255;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_MODE);
      return 255;
  }
}

// ---------------------------------------------------------------- start of registration

const t_OperationDescriptor* mma_StartRegistration(bool vp_FromWaitRrActiv) {
  mma2_03ResetAllCond();
  mma_DecodeRegistrationReq();
  mma3_04InternalInit();
  // Marks the request as unanswered, so that mma10_07SendReg reports the state even if it would
  // otherwise drop the report as a repeat.
  v_mma_ChkRegReqPend = 1;
  v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
  if (!ServiceWanted(v_mma_RegAllowedState)) {
    if (vp_FromWaitRrActiv) return nullptr;
    mma4_03CreateRrActMsg(0);
    mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
    return s_mm_WaitRrActiv;
  }
  // The service is 1, 3, 4 or 5 here. From WaitRrActiv the values 3, 4 and 5 send the attach
  // request at once; from elsewhere only 3 does.
  const bool vl_Attach = vp_FromWaitRrActiv ? v_mma_RegAllowedState >= 3 : v_mma_RegAllowedState == 3;
  if (vl_Attach) SendAttachReq();
  mma_DefaultBcch();
  mma_DefaultLoci();
  mma_DefaultKc();
  v_mma_ChkSimPresent = 1;
  return mma6_18NextMobiSapBinaryReadReq(MMA_EF_BCCH);
}

MMA_HANDLER(mma22_01CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  return mma_StartRegistration(false);
}

MMA_HANDLER(mma26_04CapiRegSimRefreshReq) {
  mma_Take(pp_Object);
  v_mma_ChkStkRefreshStart = 0;
  return mma_StartRegistration(true);
}

MMA_HANDLER(mma25_01CapiRegRegistrationReq) {
  mma_Take(pp_Object);
  // Decoded here only to look at the service; mma_StartRegistration decodes the same message
  // again. A request without service is answered from the current state, with no reset and no SIM
  // read.
  if (mma3_34DecodeCapiMsg() && !ServiceWanted(mma_CapiU8(0))) {
    v_mma_RegAllowedState = mma_CapiU8(0);
    v_mma_ChkEcCellPresent = 1;
    v_mma_ChkRegReqPend = 1;
    mma10_03SendNreg(100);
    return nullptr;
  }
  return mma_StartRegistration(false);
}

MMA_HANDLER(mma22_02CapiRegDeregistration) {
  mma_Take(pp_Object);
  mma_SendEmpty(PROCESS_SPN, CAPI_REG_DEREGISTRATION_CNF);
  return nullptr;
}

MMA_HANDLER(mma10_28CapiRejectRegistrationReq) {
  mma_Take(pp_Object);
  mma6_03CreateCapiStateIndNreg(NO_IMSI);
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
  return nullptr;
}

void mma_SendSetPlmnModeCnfRefused() {
  // The state octet 0xFF tells the supervisor that the refusal changed nothing, and no location is
  // attached.
  StateInd(CAPI_CAUSE_LOCAL, CAUSE_REFUSED, STATE_UNCHANGED, v_mma_cell_identity[0], 0, nullptr);
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_SET_PLMN_MODE_CNF);
}

MMA_HANDLER(mma10_17RejCapiSetPlmnModeReq) {
  mma_Take(pp_Object);
  mma_SendSetPlmnModeCnfRefused();
  return nullptr;
}

MMA_HANDLER(mma10_19RejCapiRegAvailPlmnReq) {
  mma_Take(pp_Object);
  mma6_02CreateCapiAvailPlmnCnf(1);
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_AVAIL_PLMN_CNF);
  return nullptr;
}

MMA_HANDLER(mma10_16CapiRegUpdSelPlmnReq) {
  mma_Take(pp_Object);
  if (mma_InState(s_mm_WaitRrConImsiDet) || mma_InState(s_mm_RegOrEmCall)) {
    // The low octet of the base code is zero, so the operation type's low octet can be merged in
    // to identify the request.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UPD_SEL_IGNORED | (p_mma_InFsmMsgPtr->v_OperationType & 0xFF));
    return nullptr;
  }
  if (!mma3_34DecodeCapiMsg()) return nullptr;
  // The list is copied: the request is released when the handler returns.
  u16 vl_Len = 0;
  const u8* pl_List = mma_CapiVar(0, &vl_Len);
  // Only whole three-octet entries count, and the number is capped to fit the copy: 260 octets
  // give 86 entries, of which 85 are kept.
  u16 vl_Nb = static_cast<u16>(vl_Len / 3);
  if (vl_Nb > MMA_PREFERRED_MAX) vl_Nb = MMA_PREFERRED_MAX;
  v_mma_UpdSelPlmnNb = static_cast<u8>(pl_List != nullptr ? vl_Nb : 0);
  if (v_mma_UpdSelPlmnNb != 0) std::memcpy(a_mma_UpdSelPlmn, pl_List, v_mma_UpdSelPlmnNb * 3u);
  // Also runs for an empty or absent list, with the count then at 0.
  mma3_36MakePlmnListByPrefered(nullptr, 0);
  return nullptr;
}

void mma_SendStartInd(u8 vp_Select, u8 vp_Cause) {
  u8* b = mma_NewMsg(2);
  b[0] = vp_Select;
  b[1] = vp_Cause;
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_START_IND);
}

// ---------------------------------------------------------------- state reports

void mma6_05CreateCapiStateIndReg(u8 vp_Arg) {
  u8 vl_State;
  switch (v_mma_UpdateStatus) {
    case 0: vl_State = 2; break;
    case 1: vl_State = 3; break;
    case 2: case 3: case 4: vl_State = 1; break;
    case 5: case 6: case 7: case 8: vl_State = 0; break;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_BAD_STATUS);
      vl_State = 0;
      break;
  }
  // Only an unsolicited report, argument 1, makes the PLMN of the current LAI the selected one,
  // and not while a selection caused by a temporarily forbidden PLMN is running.
  if (vp_Arg == 1 && v_mma_PlmnSelection_CauseTmpForbidden_OnGoing == 0) s_mma_Plmn = mma_PlmnOf(a_mma_Lai);
  StateInd(CAPI_CAUSE_NONE, 0, vl_State, v_mma_cell_identity[0], 1, a_mma_Lai);
}

void mma6_03CreateCapiStateIndNreg(u8 vp_Cause) {
  u8 vl_Select, vl_Value, vl_State;
  // The two local codes 255 and 254 become local causes with state 0. A value such as 11 is passed
  // on as an MM cause with state 1, and 0 gives state 1 without a cause.
  switch (vp_Cause) {
    case NO_PLMN_FOUND: vl_Select = CAPI_CAUSE_LOCAL, vl_Value = CAUSE_NO_PLMN, vl_State = 0; break;
    case NO_IMSI: vl_Select = CAPI_CAUSE_LOCAL, vl_Value = CAUSE_NOT_REGISTERED, vl_State = 0; break;
    case 0: vl_Select = CAPI_CAUSE_NONE, vl_Value = 0, vl_State = 1; break;
    default: vl_Select = CAPI_CAUSE_MM, vl_Value = vp_Cause, vl_State = 1; break;
  }
  t_InfoCell& rl_Cell = t_CurrentCampedCell;
  if (rl_Cell.info_changed != 0) {
    // The camped cell's details go out once per change: clearing the flag makes later reports
    // carry no location until mma6_32CheckCellInfoChanged sets it again.
    rl_Cell.info_changed = 0;
    StateInd(vl_Select, vl_Value, vl_State, rtk_GetBe16(rl_Cell.s_Rej.cell_identity), 0, rl_Cell.s_Rej.lai);
  } else {
    StateInd(vl_Select, vl_Value, vl_State, 0, 0, nullptr);
  }
  // Building this report already counts as the answer to a pending registration request, whichever
  // message the caller sends it as.
  v_mma_ChkRegReqPend = 0;
}

void mma6_31CreateCapiStateIndNoChange() {
  StateInd(CAPI_CAUSE_NONE, 0, STATE_UNCHANGED, v_mma_cell_identity[0], 1, a_mma_Lai);
}

bool mma6_32CheckCellInfoChanged(const T_rr_act_rej* pp_Rej) {
  t_InfoCell& rl_Cell = t_CurrentCampedCell;
  const bool vl_Changed = std::memcmp(rl_Cell.s_Rej.lai, pp_Rej->lai, MMA_LAI) != 0 ||
                          std::memcmp(rl_Cell.s_Rej.cell_identity, pp_Rej->cell_identity, 2) != 0 ||
                          std::memcmp(rl_Cell.s_Rej.possible_plmn, pp_Rej->possible_plmn,
                                      sizeof pp_Rej->possible_plmn) != 0;
  // An equal cell leaves the flag alone, so a change not yet reported stays pending.
  if (vl_Changed) {
    rl_Cell.s_Rej = *pp_Rej;
    rl_Cell.info_changed = 1;
  }
  return vl_Changed;
}

void mma6_33ResetCellInfo() {
  // Only the first possible PLMN is cleared; LAI and cell identity remain. A later reject from the
  // same cell still counts as changed if its first entry is not zero.
  t_CurrentCampedCell.s_Rej.possible_plmn[0] = {};
  t_CurrentCampedCell.info_changed = 0;
}

void mma10_07SendReg() {
  // Index 0 is the current cell and index 1 the one at the last call. A new cell or LAI forgets
  // the last report, so the next one is not taken for a repeat.
  if (v_mma_cell_identity[0] != v_mma_cell_identity[1] ||
      std::memcmp(a_mma_Lai, a_mma_LaiOfRegStateInd, MMA_LAI) != 0) {
    v_mma_ChkRegSent = 0;
  }
  // One message at most is sent per call. With both requests pending, the registration request is
  // answered first and the mode request waits for the next call.
  if (v_mma_ChkRegReqPend != 0) {
    mma6_05CreateCapiStateIndReg(0);
    mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
    v_mma_ChkRegReqPend = 0;
  } else if (v_mma_RegSetPlmnModeReqPend != 0) {
    mma6_05CreateCapiStateIndReg(0);
    mma7_01PmbP0(PROCESS_SPN, CAPI_REG_SET_PLMN_MODE_CNF);
    v_mma_RegSetPlmnModeReqPend = 0;
  } else if (!(v_mma_ChkRegSent == 1 && v_mma_UpdateStatus == MMA_UPDATED)) {
    mma6_05CreateCapiStateIndReg(1);
    mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
  }
  v_mma_cell_identity[1] = v_mma_cell_identity[0];
  std::memcpy(a_mma_LaiOfRegStateInd, a_mma_Lai, MMA_LAI);
  // 1 and 2 record a registered report here, while mma10_03SendNreg stores 3 or 4. Other update
  // statuses leave the value as it is.
  if (v_mma_UpdateStatus == 0 || v_mma_UpdateStatus == 6) v_mma_ChkRegSent = 1;
  if (v_mma_UpdateStatus == 1 || v_mma_UpdateStatus == 7) v_mma_ChkRegSent = 2;
}

void mma10_03SendNreg(u8 vp_Cause) {
  if (v_mma_RegSetPlmnModeReqPend != 0) {
    mma6_03CreateCapiStateIndNreg(vp_Cause);
    mma7_01PmbP0(PROCESS_SPN, CAPI_REG_SET_PLMN_MODE_CNF);
    v_mma_RegSetPlmnModeReqPend = 0;
  } else {
    const bool vl_NeverSuppressed =
        vp_Cause == 1 || vp_Cause == 2 || vp_Cause == 3 || vp_Cause == 6 || vp_Cause == NO_IMSI;
    // 3 stands for no PLMN or no IMSI and 4 for all other causes together. After cause 11 a
    // following 12 is therefore dropped as a repeat, while 255 is sent and stores 3, after which
    // 11 would be sent again.
    const bool vl_Repeat = vp_Cause == NO_PLMN_FOUND ? v_mma_ChkRegSent == 3 : v_mma_ChkRegSent == 4;
    if (vl_NeverSuppressed || !vl_Repeat) {
      mma6_03CreateCapiStateIndNreg(vp_Cause);
      mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
    }
  }
  v_mma_ChkRegSent = vp_Cause == NO_PLMN_FOUND || vp_Cause == NO_IMSI ? 3 : 4;
}
