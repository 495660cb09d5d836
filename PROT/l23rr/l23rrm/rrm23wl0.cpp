// Layer-2 establishment: state Wl0 waits for layer 1 on the assigned
// channel and for SAPI 0 with the initial message (contention
// resolution); state Wl3 establishes SAPI 3 on a connection. The SAPI 0
// establishment request and the SAPI 3 data request are built here.
#include <algorithm>
#include <cstring>

#include "rrm05ded.h"

u8 v_rrm_StopMacReceivedInEs0;

namespace {

enum : u8 {
  CONTENTION_FAILED = 16, CTX_NEW_BA = 5, ESTIND_PAGING = 1, ESTIND_TBF = 2, MAC_ERR_ABORTED = 16,
  PD_RR = 0x06, GPRS_SUSPENSION_REQUEST = 0x34, CONNECT_SAPI_3 = 1, MS_GSM_ONLY = 1, GMM_DETACHED = 1,
};
enum : u16 { DEST_SAPI_0 = PROCESS_L2M, DEST_SAPI_3 = 256 + PROCESS_L2M, CONNECT_BOTH = 257 };
enum : u32 { GD_WL0_BAD_FRAME = 0x0C170300, GD_ESTAB_TOO_LONG = 0x0C170100 };

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
const Ph_CcchInd_t* Ccch() { return rrm_BodyAs<const Ph_CcchInd_t>(p_rrm_InFsmMsgPtr); }
u8 Sapi() { return rrm_Body(p_rrm_InFsmMsgPtr)[0]; }

// A copy of the kept message, already in T_l3_chn_msg form, to LAPDm.
void SendReshaped(const T_FsmMsg* pp_Kept) {
  const auto* k = reinterpret_cast<const T_l3_chn_msg*>(reinterpret_cast<const u8*>(pp_Kept) + sizeof(t_MsgHeader));
  // Only the used part is copied: the fields ahead of msg plus length octets. With a length of 20
  // and two octets ahead, 22 are sent. The kept block is left untouched and remains the caller's
  // to free.
  const u16 vl_Body = static_cast<u16>(offsetof(T_l3_chn_msg, msg) + k->length);
  rrm50_01AllocMsgBuffer(vl_Body);
  std::memcpy(rrm_Body(p_rrm_OutFsmMsgPtr), k, vl_Body);
  v_rrm_DestProcess = DEST_SAPI_0;
  v_rrm_OpType = DL_ESTABLISH_REQ;
  rrm51_04PutMessageBuffer();
}

// True when the mobile is multiband and the serving cell asks for early classmark sending; without
// a camped cell it is false.
bool EarlyClassmark() {
  return (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) && p_rrm_CampedCellPtr != nullptr && p_rrm_CampedCellPtr->ecsc;
}

// SAPI 0 establishment with what the access was for.
void EstablishSapi0() {
  // A paging answer has no kept request, so its message is built here. Any other access sends the
  // message the upper layer left in p_rrm_Layer3MessagePtr.
  if (rrm59_07PagingPerformed()) {
    rrm56_24CrePagingResponseMsg();
    v_rrm_SendStateVariable = 0;
  } else {
    rrm53_01CreDlEstablishReq(RRM_SAPI_0);
  }
}

bool GprsCell() { return p_rrm_CampedCellPtr != nullptr && rrm80_05GprsSupportedIncell(p_rrm_CampedCellPtr); }

}  // namespace

// ---------------------------------------------------------------- LAPDm requests

void rrm53_01CreDlEstablishReq(u8 vp_Sapi) {
  if (vp_Sapi != RRM_SAPI_0) {
    // The octet carries the channel in its high half and the SAPI in its low half. Channel types 3
    // and 4 use the SDCCH, others the SACCH. SAPI 3 is established without a message.
    const u8 vl_Type = s_rrm_Assign.channel_description.channel_type;
    auto* b = rrm_Build<u8[2]>(DL_ESTABLISH_REQ, DEST_SAPI_3);
    (*b)[0] = static_cast<u8>((vl_Type == 3 || vl_Type == 4 ? L2M_SDCCH : L2M_SACCH) << 4 | RRM_SAPI_3);
    (*b)[1] = 0;
    rrm51_04PutMessageBuffer();
    return;
  }
  T_FsmMsg* pl_Kept = p_rrm_Layer3MessagePtr;
  if (pl_Kept == nullptr) return;
  // Second attempt after a contention failure: the kept message was reshaped in place by the first
  // one, and shifting it again would destroy it. It is sent as it stands and then freed, since a
  // further failure gives up the access.
  if (rrm_Flag(RRM_IMM_ASS_REPEATED)) {
    SendReshaped(pl_Kept);
    RtkReleaseMemory(pl_Kept);
    p_rrm_Layer3MessagePtr = nullptr;
    return;
  }
  u8* b = rrm_Body(pl_Kept);
  const u32 vl_Head = sizeof(t_MsgHeader) + offsetof(T_rr_establish_req, msg);
  // The length is copied out first because the move below overwrites its place, octet 2 of the
  // body. For a message of 20 octets the block must hold the header, three octets of fields and
  // those 20.
  const u8 vl_Length = reinterpret_cast<const T_rr_establish_req*>(b)->length;
  // The request was checked against its block when it came; a message
  // that would not fit LAPDm's frame is refused, not cut.
  if (pl_Kept->v_Length < vl_Head + vl_Length || vl_Length > L2M_MSG_MAX || vl_Length < 2) {
    Gd(GD_ESTAB_TOO_LONG);
    return;
  }
  // {sapi, calltype, length, msg} becomes {chn_sapi, length, msg}.
  std::memmove(b + 2, b + 3, vl_Length);
  // Written after the move, since the message now starts at octet 2. The body has lost one octet,
  // so the block length is reduced to match.
  b[0] = static_cast<u8>(rrm53_ChannelNibble(s_rrm_Assign.channel_description.channel_type) << 4 | RRM_SAPI_0);
  b[1] = vl_Length;
  pl_Kept->v_Length = static_cast<u16>(pl_Kept->v_Length - 1);
  rrm53_ClearSendState(b + 2, vl_Length);
  // The block is deliberately not freed: if contention fails, the second attempt needs it. On
  // success rr23_02Wl0_DL_ESTABLISH_CNF frees it.
  SendReshaped(pl_Kept);
}

// Sends the one message kept for SAPI 3, if there is one, and frees it. The received and outgoing
// message pointers are shared by the handlers, so they are borrowed here and put back at the end;
// a caller can keep working on its own messages.
void rrm53_07CreStoredDlDataReq() {
  T_FsmMsg* pl_Stored = p_rrm_RrDataPtr;
  if (pl_Stored == nullptr) return;
  // Cleared before sending, so the block now belongs to this function alone and cannot be sent or
  // freed twice.
  p_rrm_RrDataPtr = nullptr;
  T_FsmMsg* pl_Building = p_rrm_OutFsmMsgPtr;
  T_FsmMsg* pl_In = p_rrm_InFsmMsgPtr;
  p_rrm_InFsmMsgPtr = pl_Stored;
  // An establishment request has an extra field ahead of its length and must be rebuilt as a data
  // request, its length limited to L2M_MSG_MAX. A data request already has the right form: just
  // the SAPI is set before it is passed on.
  if (pl_Stored->v_OperationType == RR_ESTABLISH_REQ) {
    const auto* e = rrm_BodyAs<const T_rr_establish_req>(pl_Stored);
    const u8 vl_Length = std::min<u8>(e->length, L2M_MSG_MAX);
    auto* o = rrm_Build<T_l3_message>(DL_DATA_REQ, DEST_SAPI_3);
    o->sapi = RRM_SAPI_3;
    o->length = vl_Length;
    std::memcpy(o->msg, e->msg, vl_Length);
    rrm51_04PutMessageBuffer();
  } else {
    rrm_Body(pl_Stored)[0] = RRM_SAPI_3;
    rrm51_05PutReceivedMessage(DEST_SAPI_3, DL_DATA_REQ);
  }
  RtkReleaseMemory(pl_Stored);
  p_rrm_InFsmMsgPtr = pl_In;
  p_rrm_OutFsmMsgPtr = pl_Building;
}

// GPRS SUSPENSION REQUEST: TLLI, routing area, suspension cause.
void rrm53_19CreGprsSuspensionReq() {
  // The cause follows the reason of the access. Paging answers give 5 and 0x00 gives 1; 0xE0 gives
  // 2 when v_rrm_CmServiceType is 4 and 0 otherwise, while unlisted reasons give 2 or 3 by the
  // same test.
  u8 vl_Cause = 3;
  switch (s_rrm_Access.establish_reason) {
    case 0x00: vl_Cause = 1; break;
    case 0x11: case 0x20: case 0x30: case 0x80: vl_Cause = 5; break;
    case 0x40: case 0x68: case 0xA0: case 0xC0: vl_Cause = 0; break;
    case 0xE0: vl_Cause = v_rrm_CmServiceType == 4 ? 2 : 0; break;
    default: vl_Cause = v_rrm_CmServiceType == 4 ? 2 : 3; break;
  }
  auto* o = rrm_Build<T_l3_message>(DL_DATA_REQ, DEST_SAPI_0);
  o->sapi = RRM_SAPI_0;
  // 13 octets: 2 of header, 4 of TLLI, 5 of location area, 1 of routing area code and 1 of cause.
  // The block length set below must agree with this.
  o->length = 13;
  u8* m = o->msg;
  m[0] = PD_RR;
  m[1] = GPRS_SUSPENSION_REQUEST;
  std::memcpy(m + 2, v_rrm_MsIdentity.tlli, 4);
  std::memcpy(m + 6, a_LastStoredLaiFromPsParamReq, 5);
  m[11] = v_rrm_LastStoredRacFromPsParamReq;
  m[12] = vl_Cause;
  p_rrm_OutFsmMsgPtr->v_Length = static_cast<u16>(offsetof(T_l3_message, msg) + 13);
  v_rrm_GprsResumptionStatus = 0;
  rrm51_04PutMessageBuffer();
}

bool rrm53_11EstIndForSapi3() { return Sapi() != 0; }
bool rrm53_13RelIndForSapi0() { return Sapi() == 0; }
bool rrm53_14RelIndForSapi3() { return Sapi() != 0; }
bool rrm53_17ContentionError() { return rrm_BodyAs<const T_mdl_error_ind>(p_rrm_InFsmMsgPtr)->cause == CONTENTION_FAILED; }
// Of the layer 2 errors, these causes mean the link cannot go on; for others the Wl3 handler keeps
// the connection.
bool rrm53_08DataLinkRelNecessary() {
  const u8 c = rrm_BodyAs<const T_mdl_error_ind>(p_rrm_InFsmMsgPtr)->cause;
  return c == L2M_T200_EXPIRED || c == L2M_UNSOLICITED_DM_MFES || c == L2M_SEQUENCE_ERROR;
}

// ---------------------------------------------------------------- Wl0

RRM_HANDLER(rr23_01Wl0_MPH_DEDICATED_CNF) {
  rrm_Take(pp_Object);
  if (rrm52_22DedicatedOk()) {
    v_rrm_GprsParamRecdInPmo = 0;
    rrm60_57ResetGprsReselParamUpdatedI51Flags();
    rrm52_07CreConnectReq(1);
    // This status tells rrm22_ActReq that a layer 2 link has to be released when Wl0 is left, so
    // it is set before the establishment is requested.
    v_rrm_CampedStatus = RRM_DEDICATED_MODE;
    EstablishSapi0();
    return nullptr;
  }
  // Layer 1 could not take the channel. A TBF access reports the error to MAC and resumes packet
  // idle with its measurements; an RR access is released and idle is chosen by the mode.
  if (rrm42_12AccessIsForUlTbf()) {
    rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
    rrm71_02CrePackIdle51Req(1);
    rr44_05StartExtMeas();
    rrm51_09StartTimer(T_PSI_1_13);
    rr02_10SmscbToListen();
    return s_rrm_I51;
  }
  rrm22_ReleaseAccess(RRM_REL_LINK_LOST);
  return rr02_08ExitEmergencyPacketOrGsmIdle();
}

RRM_HANDLER(rr23_02Wl0_DL_ESTABLISH_CNF) {
  rrm_Take(pp_Object);
  rrm53_10EstCnfForSapi0();
  v_rrm_LastEstabChannelType = s_rrm_Assign.channel_description.channel_type;
  if (EarlyClassmark()) {
    // The band in use is worked out before the classmark message is built.
    rrm05_BandInUse();
    rrm56_52CreClassmarkChangeMessage();
  }
  // GPRS is suspended only if the mobile is attached, may use GPRS and is on a cell that supports
  // it; otherwise the network has nothing to suspend.
  if (v_rrm_GmmState != GMM_DETACHED && v_rrm_MsMode != MS_GSM_ONLY && GprsCell()) rrm53_19CreGprsSuspensionReq();
  rrm51_10StopTimer(T_PSI_1_13);
  rrm51_10StopTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
  // An upper layer that asked for the connection gets a confirmation. A paging answer or a TBF
  // access had no such request, so an indication is sent instead.
  if (rrm59_07PagingPerformed()) {
    rrm54_07CreRrEstInd(RRM_SAPI_0, ESTIND_PAGING);
  } else if (rrm42_12AccessIsForUlTbf()) {
    rrm54_07CreRrEstInd(RRM_SAPI_0, ESTIND_TBF);
  } else {
    // After a first attempt the kept message is still held for a possible repeat and is freed now.
    // After a repeated one it was already freed when sent.
    if (!rrm_Flag(RRM_IMM_ASS_REPEATED) && p_rrm_Layer3MessagePtr != nullptr) {
      RtkReleaseMemory(p_rrm_Layer3MessagePtr);
      p_rrm_Layer3MessagePtr = nullptr;
    }
    rrm54_06CreRrEstCnf(RRM_SAPI_0);
  }
  v_rrm_StopMacReceivedInEs0 = 0;
  rrm52_07CreConnectReq(CONNECT_BOTH);
  rrm58_33UpdateCellDelay();
  return nullptr;
}

RRM_HANDLER(rr23_03Wl0_MPH_CCCH_IND) {
  rrm_Take(pp_Object);
  const bool vl_Serving = rrm52_24IndMessageValid(1, PH_CCCH_IND);
  if (rrm52_03BadFrameCcchInd()) {
    // Pagings and assignments are not acted on in this state; they fall through the type filter
    // below. Bad frames count towards the limit of 8 only when they are not from the serving cell.
    if (vl_Serving) {
      Gd(GD_WL0_BAD_FRAME);
    } else if (rrm60_27MaxValueReached(8) == 1) {
      rrm60_40UpdateCellList(2);
    }
    return nullptr;
  }
  const u8* d = Ccch()->Data;
  if ((d[1] & 0x0F) != 0x06) return nullptr;
  const u8 t = d[2];
  if (t == RRM_MT_SI13) {
    if (vl_Serving) {
      rrm51_09StartTimer(T_PSI_1_13);
      rrm51_09StartTimer(T_RRM_PSI_1_13_TO_BE_DECODED);
    }
    return nullptr;
  }
  if (t != RRM_MT_SI1 && t != RRM_MT_SI2 && t != RRM_MT_SI2BIS && t != RRM_MT_SI2TER && t != RRM_MT_SI3 &&
      t != RRM_MT_SI4) {
    return nullptr;
  }
  if (!vl_Serving) {
    if (rrm52_24IndMessageValid(2, PH_CCCH_IND)) rrm57_09StoreSysinfo(RRM_STORE_EVALUATED, 2);
    return nullptr;
  }
  return rrm22_ServingSysinfo(d);
}

RRM_HANDLER(rr23_05Wl0_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_17ContentionError()) return nullptr;
  // The first contention failure goes back to Wae with layer 1 on the CCCH again and the kept
  // message intact. The flag then makes the next establishment send the reshaped copy, and makes
  // another failure release the access and leave the cell.
  if (!rrm_Flag(RRM_IMM_ASS_REPEATED)) {
    rrm52_11CreIdleReq(RRM_IDLE_NORMAL);
    rrm80_20NMOChangeIndNeeded(3);
    rrm52_09CreFullCcchReq();
    rrm_SetFlag(RRM_IMM_ASS_REPEATED);
    return s_rrm_Wae;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  rrm22_ReleaseAccess(RRM_REL_LINK_LOST);
  return rr02_03InitCellRes(RRM_CR_RACH_FAILURE);
}

RRM_HANDLER(rr23_06Wl0_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  rrm22_ReleaseAccess(RRM_REL_LINK_LOST);
  return rr02_03InitCellRes(RRM_CR_RADIO_FAILURE);
}

RRM_HANDLER(rr23_07Wl0_RR_ACT_REQ) {
  rrm_Take(pp_Object);
  return rrm22_ActReq(true);
}

// Measurements on a channel being taken or changed.
RRM_HANDLER(rr23_04Wl0_MPH_DEDI_MEASURE_IND) {
  rrm_Take(pp_Object);
  rrm60_41UpdateCellMeasures();
  // The reported neighbour measurements are cleared after the cell measures have been updated, so
  // old values do not remain for the next period.
  std::memset(s_rrm_NMR, 0, sizeof s_rrm_NMR);
  if (s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY) rrm63_02CreMultiCtxReq(13);
  const u8 vl_Level = rrm_BodyAs<const Ph_DediMeasInd_t>(p_rrm_InFsmMsgPtr)->RxLevSub;
  if (rrm58_24FieldStrengthIndNeeded(vl_Level)) rrm55_03sendFieldBarInfoToMMI(0);
  return nullptr;
}

// ---------------------------------------------------------------- Wl3

namespace {

// The classmark goes ahead of the stored data. Unlike the confirmation handler below, this asks
// only whether the mobile is multiband, not whether the cell wants an early classmark.
void SendStoredOnSapi3() {
  if (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) rrm56_52CreClassmarkChangeMessage();
  rrm53_07CreStoredDlDataReq();
}

// May be called with nothing stored. Clearing the pointer keeps a later call from freeing the
// block twice.
void ReleaseStored() {
  if (p_rrm_RrDataPtr == nullptr) return;
  RtkReleaseMemory(p_rrm_RrDataPtr);
  p_rrm_RrDataPtr = nullptr;
}

}  // namespace

RRM_HANDLER(rr24_01Wl3_DL_ESTABLISH_CNF) {
  rrm_Take(pp_Object);
  if (EarlyClassmark()) rrm56_52CreClassmarkChangeMessage();
  rrm53_07CreStoredDlDataReq();
  return nullptr;
}

RRM_HANDLER(rr24_02Wl3_DL_ESTABLISH_IND) {
  rrm_Take(pp_Object);
  // The network may establish SAPI 3 while our own request is pending; the link then serves our
  // stored data too, and Es3 is entered. An indication for SAPI 0 is passed to MM and the wait
  // goes on.
  if (rrm53_11EstIndForSapi3()) {
    SendStoredOnSapi3();
    return s_rrm_Es3;
  }
  rrm54_21PreRrEstInd();
  rrm51_05PutReceivedMessage(RRM_DEST_PRIORITY | RRM_DEST_MM, RR_ESTABLISH_IND);
  if (v_rrm_ConfigFreqBand & RRM_BAND_MULTI) rrm56_52CreClassmarkChangeMessage();
  return nullptr;
}

RRM_HANDLER(rr24_03Wl3_RR_DATA_REQ) {
  rrm_Take(pp_Object);
  // There is room for one SAPI 3 message while the link is being set up, so a newer one replaces
  // the older, which is freed first. Data for SAPI 0 needs no waiting and is sent directly.
  if (rrm54_13DataForSapi3()) {
    ReleaseStored();
    rrm54_22StoreRrData();
    return nullptr;
  }
  rrm53_SendDlDataReq();
  return nullptr;
}

RRM_HANDLER(rr24_05Wl3_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  ReleaseStored();
  // The stored message has lost its link in both cases. Losing SAPI 3 leaves the main connection
  // intact, so Es0 is resumed; losing SAPI 0 ends the connection, and SAPI 3 is released locally
  // with it.
  if (rrm53_14RelIndForSapi3()) {
    rrm54_10CreRrRelInd(RRM_SAPI_3, 1);
    return s_rrm_Es0;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

RRM_HANDLER(rr24_06Wl3_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  // An error on SAPI 3 costs just the stored message. An error on SAPI 0 with a cause that breaks
  // the link releases both links, SAPI 3 before SAPI 0.
  if (!rrm53_09ErrorForSapi0()) {
    ReleaseStored();
    return nullptr;
  }
  if (!rrm53_08DataLinkRelNecessary()) return nullptr;
  ReleaseStored();
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  return s_rrm_Lrt;
}

RRM_HANDLER(rr24_07Wl3_MPH_MOD_ALLOC_CNF) {
  rrm_Take(pp_Object);
  // A successful change is answered with an RR status carrying v_rrm_RrCause. After a failure the
  // channel cannot be relied on, so both links are released locally.
  if (rrm52_34ModAllocOk()) {
    rrm56_25CreRrStatus(v_rrm_RrCause);
    return nullptr;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lrt;
}
