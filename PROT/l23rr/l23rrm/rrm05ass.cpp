// Assignment and non-synchronised handover on an established connection:
// Ass and Asf (failure, back on the old channel), Asy (handover access
// under T3124), Aht (layer 2 resuming on the new cell) and Hof (handover
// failure, back on the old channel).
#include <cstring>

#include "dsm.h"
#include "rrm05ded.h"

namespace {

// Values repeat across unrelated fields: 3 is PDCH_NONE, DEDI_HANDOVER_ACCESS, MAC_PROC_DOWNLINK
// and RESP_UPLINK_PDCH alike. Compare a constant only with the field it belongs to.
enum : u8 {
  ASSIGNMENT_COMPLETE = 0x29, ASSIGNMENT_FAILURE = 0x2F, HANDOVER_COMPLETE = 0x2C, HANDOVER_FAILURE = 0x28,
  PHYSICAL_INFORMATION = 0x2D, PD_RR = 0x06, DEDI_ASSIGNMENT = 1, DEDI_HANDOVER_ACCESS = 3, PDCH_UPLINK = 1,
  PDCH_DOWNLINK = 2, PDCH_NONE = 3, CTX_HANDOVER = 9, CRT_TIMING_ADVANCE = 2, SYNC_CIPHER = 0, SYNC_CHANNEL = 2,
  MAC_ABORT_PDCH = 17, MAC_PROC_UPLINK = 2, MAC_PROC_DOWNLINK = 3, ACTION_DOWNLINK_TBF = 4, RESP_UPLINK_PDCH = 3,
  RESP_DOWNLINK_PDCH = 4, SPEECH_AMR = 0x41, SPEECH_AMR_HALF = 0x42,
};
// The low byte of each code is zero so that a handler can OR in the offending value: a pdch_type
// of 5 in Ass is reported as 0x0C050105. The second byte follows the handler number, 0x05 for rr05
// up to 0x0E for rr14.
enum : u32 {
  GD_ASS_PDCH_TYPE = 0x0C050100, GD_ASS_RESUME_SAPI3 = 0x0C050300, GD_ASS_ERROR_SAPI3 = 0x0C050500,
  GD_UNIT_DATA_NOT_RR = 0x0C050600, GD_ASS_MAC_START = 0x0C050800, GD_ASS_MAC_STOP = 0x0C050A00,
  GD_ASS_MAC_ABORT = 0x0C050B00, GD_ASF_RECONNECT_SAPI3 = 0x0C060100, GD_ASF_ERROR_SAPI3 = 0x0C060300,
  GD_ASF_MAC_ABORT = 0x0C060F00, GD_ASY_NO_CELL = 0x0C070200, GD_ASY_ERROR_SAPI3 = 0x0C070500,
  GD_ASY_PHYSICAL_INFO = 0x0C070600, GD_AHT_RESUME_SAPI3 = 0x0C080100, GD_AHT_ERROR_SAPI3 = 0x0C080200,
  GD_HOF_RECONNECT_SAPI3 = 0x0C0E0100, GD_HOF_ERROR_SAPI3 = 0x0C0E0300,
};

// Reporting does not block: the handlers carry on after it and return nullptr, which leaves the
// state unchanged.
void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }
// PDCH_NONE is 3, not 0, so a plain non-zero test would take a circuit-switched assignment for a
// packet one.
bool Pdch() { return s_rrm_Assign.pdch_type == PDCH_UPLINK || s_rrm_Assign.pdch_type == PDCH_DOWNLINK; }

// Call this only after the last test of pdch_type. Handlers in Asf still compare it to tell which
// packet case they are in.
void ForgetPdch() {
  s_rrm_Assign.pdch_type = PDCH_NONE;
  v_rrm_NotifiedMacPdchAssign = 0;
}

// The message in hand's type when it is an RR message, else 0xFF.
u8 RrType() {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  // The length is tested before either octet is read. Only the low nibble of the first octet
  // selects the protocol, so 0x16 0x2B yields 0x2B, while a one-octet message yields 0xFF and is
  // handled like a non-RR message.
  return l >= 2 && (m[0] & 0x0F) == PD_RR ? m[1] : 0xFF;
}

// Called once layer 1 has confirmed the new channel. RRM_CIPH_KEEP sends nothing, RRM_CIPH_START
// sends 1 and any other mode sends 2.
void CipherIndicator() {
  const u8 vl_Ciph = s_rrm_Assign.ciph_mode;
  if (vl_Ciph != RRM_CIPH_KEEP) rrm55_04SendCiphIndToMMI(vl_Ciph == RRM_CIPH_START ? 1 : 2);
}

// The failure message on the old channel; a cause of 0 (a valid command
// that layer 1 could not carry out) goes as protocol error unspecified.
void Reconnect(u8 vp_Type) {
  rrm53_02CreDlReconnectReq(vp_Type, v_rrm_RrCause != 0 ? v_rrm_RrCause : u8{RRM_CAUSE_PROTOCOL_ERROR});
}

// The old channel back: assignment and cell allocation from their backups.
void RestoreOldChannel() {
  s_rrm_Assign = s_rrm_AssignBackup;
  s_rrm_CellChannelDesc = s_rrm_CellChannelDescBackup;
  const u8 vl_Mode = s_rrm_Assign.channel_mode;
  // Must follow the copy, since it judges the restored mode. The AMR configuration stays valid
  // only if the old channel itself runs AMR, full or half rate.
  if (vl_Mode != SPEECH_AMR && vl_Mode != SPEECH_AMR_HALF) rrm_ClearFlag(RRM_VALID_AMR_CONFIG);
}

// Shared way out when no channel is left to return to: the SAPI 0 link is released locally,
// without the peer, and the caller returns the resulting state.
const t_OperationDescriptor* ToLro() {
  rrm51_02DeallocStoredMessage();
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

}  // namespace

// A hopping channel has no single carrier, so the first entry of its mobile allocation decides the
// band. With an empty allocation, or without hopping, the channel's own ARFCN is used.
void rrm05_BandInUse() {
  const T_assign_data& a = s_rrm_Assign;
  v_rrm_FreqBandInUse = a.channel_description.hopping_chan == 1 && a.ma.rf_chan_cnt > 0
                            ? rrm64_06ArfcnInWhichBand(a.ma.rf_chan_no[0])
                            : rrm64_06ArfcnInWhichBand(a.channel_description.arfcn);
}

void rrm59_09SetCellChanged() {
  T_cell_info* pl_Old = p_rrm_CampedCellPtr;
  T_cell_info* pl_New = rrm_FindCell(v_rrm_HandoverArfcn);
  // Nothing changes when the target is unknown or is already the camped cell, so stored system
  // information survives a handover within one cell.
  if (pl_New == nullptr || pl_New == pl_Old) return;
  if (pl_Old != nullptr) {
    rrm_SetCtxStatus(pl_Old, RRM_CTX_NEAR);
    // The first three octets of a location area identity hold the country and network codes. The
    // remaining two, the area code, stay as the new cell's entry has them.
    std::memcpy(pl_New->lai, pl_Old->lai, 3);
  }
  rrm_SetCtxStatus(pl_New, RRM_CTX_SERVING);
  p_rrm_CampedCellPtr = pl_New;
  // The stored system information describes the old cell. Data and received flags are cleared
  // together so that none of it is taken for the new cell's.
  std::memset(a_rrm_CampedSysinfo, 0, sizeof a_rrm_CampedSysinfo);
  v_rrm_ReceivedSysinfoFlags = 0;
  v_rrm_LastCampedArfcn = pl_New->bcch_arfcn;
  std::memcpy(v_rrm_LastCampedLai, pl_New->lai, 5);
  rrm_SetFlag(RRM_HANDOVER_OCCURED);
  if (!rrm_Flag(RRM_DECODE_FULL_BCCH)) {
    rrm51_10StopTimer(T_RRM_DECODE_FULL_BCCH);
    rrm_SetFlag(RRM_DECODE_FULL_BCCH);
  }
  rrm63_71CellListTrace();
}

// ---------------------------------------------------------------- Ass

RRM_HANDLER(rr05_01Ass_DL_SUSPEND_CNF) {
  rrm_Take(pp_Object);
  // Layer 2 is now suspended, so the channel may change: layer 1 is asked directly for a dedicated
  // channel, while a PDCH is handed to MAC.
  const u8 vl_Type = s_rrm_Assign.pdch_type;
  if (vl_Type == PDCH_NONE) {
    rrm52_08CreDedicatedReq(DEDI_ASSIGNMENT);
    return nullptr;
  }
  if (vl_Type == PDCH_DOWNLINK) {
    rrm70_02CrePdchAssignForDwReq();
  } else if (vl_Type == PDCH_UPLINK) {
    rrm70_10StartMacProcRspAndStopExtMeas(RESP_UPLINK_PDCH);
  } else {
    Gd(GD_ASS_PDCH_TYPE | vl_Type);
    return nullptr;
  }
  // Reached only for a valid PDCH type. From here a layer 2 error has to abort the MAC procedure
  // first, which rr05_05 decides by this flag.
  v_rrm_NotifiedMacPdchAssign = 1;
  return nullptr;
}

RRM_HANDLER(rr05_02Ass_MPH_DEDICATED_CNF) {
  rrm_Take(pp_Object);
  if (rrm52_22DedicatedOk()) {
    CipherIndicator();
    rrm53_04CreDlResumeReq(ASSIGNMENT_COMPLETE);
    dsm1_04ResumeReq();
    // Tells rr05_05 that a later layer 2 error must bring layer 1 back to the old channel. The
    // state stays Ass until layer 2 confirms the resume.
    v_rrm_L1OnNewChannel = 1;
    return nullptr;
  }
  // Layer 1 did not take the new channel, so no re-establishment is requested and the failure
  // message goes out at once.
  Reconnect(ASSIGNMENT_FAILURE);
  return s_rrm_Asf;
}

RRM_HANDLER(rr05_03Ass_DL_RESUME_CNF) {
  rrm_Take(pp_Object);
  if (!rrm53_10EstCnfForSapi0()) {
    Gd(GD_ASS_RESUME_SAPI3);
    return nullptr;
  }
  v_rrm_LastEstabChannelType = s_rrm_Assign.channel_description.channel_type;
  rrm05_BandInUse();
  rrm54_11CreRrSyncInd(SYNC_CIPHER);
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED);
  return s_rrm_Es0;
}

RRM_HANDLER(rr05_04Ass_DL_DATA_IND) {
  rrm_Take(pp_Object);
  // Listed types are answered as wrong for this state, other RR types as not implemented: 0x2E
  // gets the first answer, 0x15 the second.
  switch (RrType()) {
    case 0xFF: rrm54_ForwardToMm(); break;
    case 0x14: case 0x10: case 0x12: case 0x13: case 0x08: case 0x0D: case 0x23: case 0x2B: case 0x2E: case 0x35:
      rrm56_25CreRrStatus(RRM_STATUS_WRONG_STATE);
      break;
    default: rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED); break;
  }
  return nullptr;
}

RRM_HANDLER(rr05_05Ass_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ASS_ERROR_SAPI3);
    return nullptr;
  }
  // For a PDCH the error matters only once MAC has been notified; the abort confirmation in
  // rr05_11 then picks the next state.
  if (Pdch()) {
    if (v_rrm_NotifiedMacPdchAssign) rrm70_05CreAbortMacProcedureReq(MAC_ABORT_PDCH);
    return nullptr;
  }
  // Before layer 1 has moved, the error is ignored. Afterwards layer 1 must return first, and
  // rr06_05 sends the failure message when that is confirmed.
  if (v_rrm_L1OnNewChannel != 1) return nullptr;
  rrm52_19CreReestabReq();
  return s_rrm_Asf;
}

RRM_HANDLER(rr05_06Ass_DL_UNIT_DATA_IND) {
  rrm_Take(pp_Object);
  const auto* m = rrm_BodyAs<const T_l3_message>(p_rrm_InFsmMsgPtr);
  if (m->length < 2 || (m->msg[0] & 0x0F) != PD_RR) {
    Gd(GD_UNIT_DATA_NOT_RR);
    return nullptr;
  }
  switch (m->msg[1]) {
    case RRM_MT_SI5: case RRM_MT_SI5BIS: case RRM_MT_SI5TER:
      // A changed neighbour list is only noted here, whereas a changed SI6 is passed on at once.
      if (rrm57_15Sysinfo5Changed(m)) v_rrm_DedicatedBaListChanged = 1;
      break;
    case RRM_MT_SI6:
      if (rrm57_16Sysinfo6Changed(m)) rrm52_15CreModeSysinfoReq();
      break;
    default: break;
  }
  return nullptr;
}

RRM_HANDLER(rr05_07Ass_RAM_TBF_ESTABLISHED_IND) {
  rrm_Take(pp_Object);
  // The packet channel is up, so the SAPI 0 link is dropped locally and rr05_09 finishes the move
  // to Ptr. With this flag set, a MAC abort goes back through packet re-establishment instead of
  // to Lro.
  v_rrm_L1OnNewChannel = 1;
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  return nullptr;
}

RRM_HANDLER(rr05_08Ass_RAM_START_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  rrm80_06StoreMacProcedureMsg();
  // A value of 2 is kept; any other becomes 1.
  if (v_rrm_MacIsReady != 2) v_rrm_MacIsReady = 1;
  // Treated as a failed uplink assignment. pdch_type is deliberately left set, because rr06_03
  // matches it together with the procedure type.
  if (v_rrm_MacProcedure_Type == MAC_PROC_UPLINK && s_rrm_Assign.pdch_type == PDCH_UPLINK) {
    rrm71_10CrePackReestablishReq();
    rrm51_02DeallocStoredMessage();
    return s_rrm_Asf;
  }
  // Second half of the downlink case: rr05_01 sent MAC the assignment, and MAC's start indication
  // is answered here. The state stays Ass until the TBF is established.
  if (v_rrm_MacProcedure_Type == MAC_PROC_DOWNLINK && s_rrm_Assign.pdch_type == PDCH_DOWNLINK) {
    rrm70_10StartMacProcRspAndStopExtMeas(RESP_DOWNLINK_PDCH);
    return nullptr;
  }
  Gd(GD_ASS_MAC_START | v_rrm_MacProcedure_Type);
  return nullptr;
}

RRM_HANDLER(rr05_09Ass_DL_RELEASE_CNF) {
  rrm_Take(pp_Object);
  rrm54_10CreRrRelInd(RRM_SAPI_0, RRM_REL_PDCH);
  rrm51_02DeallocStoredMessage();
  ForgetPdch();
  v_rrm_L1aNotYetInPtr = 0;
  return s_rrm_Ptr;
}

RRM_HANDLER(rr05_10Ass_RAM_STOP_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // Kept in a global because rr06_03 reads it again after the change to Asf.
  v_rrm_Action = rrm_Body(p_rrm_InFsmMsgPtr)[0];
  if (s_rrm_Assign.pdch_type == PDCH_DOWNLINK && v_rrm_Action == ACTION_DOWNLINK_TBF) {
    rrm70_06CreStopMacProcedureRsp();
    rrm71_10CrePackReestablishReq();
    rrm51_02DeallocStoredMessage();
    // Only the flag is cleared, not pdch_type. In Asf, rr06_04 therefore asks for plain
    // re-establishment, while rr06_03 can still recognise the downlink case.
    v_rrm_NotifiedMacPdchAssign = 0;
    return s_rrm_Asf;
  }
  Gd(GD_ASS_MAC_STOP | v_rrm_Action);
  return nullptr;
}

namespace {

// Serves Ass and Asf. An abort with the expected cause leads back to the old channel if layer 1
// had already moved, otherwise to local release. vp_StayInAsf returns nullptr because the machine
// is already in Asf.
const t_OperationDescriptor* MacAbortCnf(u32 vp_Gd, bool vp_StayInAsf) {
  if (v_rrm_MacProcedure_AbortCause != MAC_ABORT_PDCH) {
    Gd(vp_Gd | v_rrm_MacProcedure_AbortCause);
    return nullptr;
  }
  // Clearing the cause means that a repeated confirmation no longer matches and is reported
  // instead of being acted on twice.
  v_rrm_MacProcedure_AbortCause = 0;
  rrm51_02DeallocStoredMessage();
  ForgetPdch();
  if (v_rrm_L1OnNewChannel == 1) {
    rrm71_10CrePackReestablishReq();
    return vp_StayInAsf ? nullptr : s_rrm_Asf;
  }
  return ToLro();
}

}  // namespace

RRM_HANDLER(rr05_11Ass_RAM_ABORT_MAC_PROCEDURE_CNF) {
  rrm_Take(pp_Object);
  return MacAbortCnf(GD_ASS_MAC_ABORT, false);
}

// ---------------------------------------------------------------- Asf

RRM_HANDLER(rr06_01Asf_DL_RECONNECT_CNF) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ASF_RECONNECT_SAPI3);
    return nullptr;
  }
  ForgetPdch();
  // The whole assignment is overwritten, so pdch_type now comes from the backup. The MAC
  // notification flag lies outside it and stays 0.
  RestoreOldChannel();
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED);
  dsm1_04ResumeReq();
  return s_rrm_Es0;
}

RRM_HANDLER(rr06_02Asf_DL_DATA_IND) {
  rrm_Take(pp_Object);
  switch (RrType()) {
    case 0xFF: rrm54_ForwardToMm(); break;
    // These types are dropped without a STATUS, unlike in Ass, where they are answered.
    case 0x14: case 0x2B: case 0x2E: case 0x35: case 0x10: case 0x12: case 0x13: break;
    default: rrm56_25CreRrStatus(RRM_STATUS_WRONG_STATE); break;
  }
  return nullptr;
}

RRM_HANDLER(rr06_03Asf_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ASF_ERROR_SAPI3);
    return nullptr;
  }
  if (v_rrm_MacProcedure_Type == MAC_PROC_UPLINK && s_rrm_Assign.pdch_type == PDCH_UPLINK) {
    ForgetPdch();
    return ToLro();
  }
  // MAC still has to abort, so the release waits for rr06_06. The other cases release at once.
  if (s_rrm_Assign.pdch_type == PDCH_DOWNLINK && v_rrm_Action == ACTION_DOWNLINK_TBF) {
    rrm70_05CreAbortMacProcedureReq(MAC_ABORT_PDCH);
    return nullptr;
  }
  return ToLro();
}

RRM_HANDLER(rr06_04Asf_DL_SUSPEND_CNF) {
  rrm_Take(pp_Object);
  if (v_rrm_NotifiedMacPdchAssign && Pdch()) {
    rrm71_10CrePackReestablishReq();
    // With the type forgotten, a further suspend confirmation takes the plain re-establishment
    // branch below.
    ForgetPdch();
    return nullptr;
  }
  rrm52_19CreReestabReq();
  return nullptr;
}

RRM_HANDLER(rr06_05Asf_MPH_REESTAB_CNF) {
  rrm_Take(pp_Object);
  // Layer 1 is back on the old channel and the failure can be reported. The cause is fixed here
  // and does not depend on v_rrm_RrCause; rr06_01 completes the return.
  rrm53_02CreDlReconnectReq(ASSIGNMENT_FAILURE, RRM_CAUSE_PROTOCOL_ERROR);
  return nullptr;
}

RRM_HANDLER(rr06_06Asf_RAM_ABORT_MAC_PROCEDURE_CNF) {
  rrm_Take(pp_Object);
  return MacAbortCnf(GD_ASF_MAC_ABORT, true);
}

// ---------------------------------------------------------------- Asy

RRM_HANDLER(rr07_01Asy_DL_SUSPEND_CNF) {
  rrm_Take(pp_Object);
  rrm52_08CreDedicatedReq(DEDI_HANDOVER_ACCESS);
  return nullptr;
}

RRM_HANDLER(rr07_02Asy_MPH_DEDICATED_CNF) {
  rrm_Take(pp_Object);
  if (rrm52_22DedicatedOk()) {
    rrm59_03CheckHandoverCellExists();
    CipherIndicator();
    rrm63_02CreMultiCtxReq(CTX_HANDOVER);
    v_rrm_L1OnNewChannel = 1;
    // T3124 starts only when layer 1 is on the new channel, and limits the wait for PHYSICAL
    // INFORMATION.
    rrm51_09StartTimer(T3124);
    return nullptr;
  }
  // Any failure other than one of timing advance puts the target back among the near cells, unless
  // it is there already.
  if (rrm_BodyAs<const Ph_DedicatedCnf_t>(p_rrm_InFsmMsgPtr)->Crt != CRT_TIMING_ADVANCE) {
    T_cell_info* c = rrm59_HandoverCell(GD_ASY_NO_CELL);
    if (!rrm_IsNear(c)) rrm_SetCtxStatus(c, RRM_CTX_NEAR);
  }
  Reconnect(HANDOVER_FAILURE);
  return s_rrm_Hof;
}

RRM_HANDLER(rr07_03Asy_T3124_EXPIRED) {
  rrm_Take(pp_Object);
  v_rrm_T3124Running = 0;
  rrm52_19CreReestabReq();
  return nullptr;
}

// RR messages on the main channel while the channel changes get STATUS.
RRM_HANDLER(rr07_04Asy_DL_DATA_IND) {
  rrm_Take(pp_Object);
  if (RrType() == 0xFF) {
    rrm54_ForwardToMm();
  } else {
    rrm56_25CreRrStatus(RRM_STATUS_WRONG_STATE);
  }
  return nullptr;
}

RRM_HANDLER(rr07_05Asy_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ASY_ERROR_SAPI3);
    return nullptr;
  }
  // Layer 1 is sent back first; HANDOVER FAILURE follows from rr14_04 once it has confirmed.
  rrm52_19CreReestabReq();
  return s_rrm_Hof;
}

RRM_HANDLER(rr07_06Asy_DL_UNIT_DATA_IND) {
  rrm_Take(pp_Object);
  const auto* m = rrm_BodyAs<const T_l3_message>(p_rrm_InFsmMsgPtr);
  // Anything but PHYSICAL INFORMATION is dropped silently. The length test comes first because two
  // octets are read.
  if (m->length < 2 || (m->msg[0] & 0x0F) != PD_RR || m->msg[1] != PHYSICAL_INFORMATION) return nullptr;
  // A malformed message leaves T3124 running, so a later correct one can still complete the
  // access.
  if (!rrm56_27DcchMsgCorrect()) {
    Gd(GD_ASY_PHYSICAL_INFO);
    return nullptr;
  }
  // Stopped before completion is signalled, since its expiry would request a return to the old
  // channel.
  rrm51_10StopTimer(T3124);
  rrm52_10CreHandoverEndReq();
  rrm53_04CreDlResumeReq(HANDOVER_COMPLETE);
  dsm1_04ResumeReq();
  return s_rrm_Aht;
}

// ---------------------------------------------------------------- Aht

RRM_HANDLER(rr08_01Aht_DL_RESUME_CNF) {
  rrm_Take(pp_Object);
  if (!rrm53_10EstCnfForSapi0()) {
    Gd(GD_AHT_RESUME_SAPI3);
    return nullptr;
  }
  v_rrm_LastEstabChannelType = s_rrm_Assign.channel_description.channel_type;
  // The camped cell changes only now that layer 2 is confirmed on the new cell, so the failure
  // paths through Hof need not undo it.
  rrm59_09SetCellChanged();
  rrm05_BandInUse();
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(v_rrm_RrCause);
  // Ciphering is indicated before the channel, and each one only if it is needed.
  for (u8 k : {SYNC_CIPHER, SYNC_CHANNEL})
    if (rrm54_23SyncIndNeeded(k)) rrm54_11CreRrSyncInd(k);
  return s_rrm_Es0;
}

RRM_HANDLER(rr08_02Aht_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_AHT_ERROR_SAPI3);
    return nullptr;
  }
  rrm52_19CreReestabReq();
  return s_rrm_Hof;
}

RRM_HANDLER(rr08_03Aht_MPH_DEDI_MEASURE_IND) {
  rrm_Take(pp_Object);
  rrm60_41UpdateCellMeasures();
  return nullptr;
}

// ---------------------------------------------------------------- Hof

RRM_HANDLER(rr14_01Hof_DL_RECONNECT_CNF) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_HOF_RECONNECT_SAPI3);
    return nullptr;
  }
  RestoreOldChannel();
  // The old cell is reported as established only after a cell change order that came back. The
  // check must precede the reset of the data it depends on.
  if (rrm59_16IsRrCcoReturnToOldCell()) {
    rrm54_07CreRrEstInd(RRM_SAPI_0, 2);
    rrm59_15ResetRrCcoData();
  }
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED);
  dsm1_04ResumeReq();
  return s_rrm_Es0;
}

RRM_HANDLER(rr14_02Hof_DL_SUSPEND_CNF) {
  rrm_Take(pp_Object);
  rrm52_19CreReestabReq();
  rrm60_16CampedCellL1StatusChgd();
  return nullptr;
}

RRM_HANDLER(rr14_03Hof_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_HOF_ERROR_SAPI3);
    return nullptr;
  }
  // The old channel was the last fallback, so an error here ends the connection locally.
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

RRM_HANDLER(rr14_04Hof_MPH_REESTAB_CNF) {
  rrm_Take(pp_Object);
  rrm53_02CreDlReconnectReq(HANDOVER_FAILURE, RRM_CAUSE_PROTOCOL_ERROR);
  return nullptr;
}
