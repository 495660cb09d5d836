// The established RR connection: Es0 with SAPI 0, Es3 with SAPI 3 too.
// MM's messages go to LAPDm, the network's non-RR messages to MM, the
// dedicated RR messages are answered here, and every measurement period
// gives a MEASUREMENT REPORT.
#include <cstring>

#include "dspcmd.h"
#include "rrm05ded.h"

// Both are overwritten by rrm11_DediMeasure with the Sub values of each dedicated measurement and
// keep the last ones when no further measurement arrives.
u8 v_rrm_ftm_RXQUAL, v_rrm_ftm_DEDI_RXLEV;

namespace {

// The PD_ values are compared with the low nibble of the first octet. MM types are compared after
// masking with 0x3F, but RR types with the whole second octet, so an RR type with a high bit set
// falls into the default branches.
enum : u8 {
  PD_MM = 0x05, PD_RR = 0x06, PD_TEST = 0x0F, MT_LU_ACCEPT = 0x02, MT_LU_REJECT = 0x04,
  MT_CHANNEL_RELEASE = 0x0D, MT_PARTIAL_RELEASE = 0x0A, MT_CLASSMARK_ENQUIRY = 0x13, MT_CHANNEL_MODE_MODIFY = 0x10,
  MT_FREQUENCY_REDEFINITION = 0x14, MT_RR_STATUS = 0x12, MT_RR_CELL_CHANGE_ORDER = 0x08, MT_PDCH_ASSIGNMENT = 0x23,
  MT_HANDOVER_COMMAND = 0x2B, MT_ASSIGNMENT_COMMAND = 0x2E, MT_CIPHERING_MODE_COMMAND = 0x35,
  MT_ADDITIONAL_ASSIGNMENT = 0x3B, ACK_RECEIVED = 1, ACK_STORED = 2, SYNC_CHANNEL_MODE = 2, ABORT_LINK_LOST = 1,
  REL_SAPI3_LOST = 1, CTX_DEDICATED = 13, MAC_ERR_ABORTED = 16,
};
enum : u32 {
  GD_ES0_UNEXPECTED = 0x0C0B0300, GD_ES0_SAPI3_ERROR = 0x0C0B0400, GD_ES0_SAPI3_RELEASE = 0x0C0B0500,
  GD_ES3_NOT_SERVED = 0x0C0C0200, GD_ES0_STOP_MAC = 0x0C0B0C00,
};

void Gd(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code); }

// The BA data of the camped cell, kept when a location update is accepted.
void SaveBaList() {
  T_rrm_SaveBaList& s = s_rrm_SaveBaList;
  const u8* si2 = a_rrm_CampedSysinfo[RRM_SLOT_SI2];
  // The slot is copied only when its type octet says SI2, and from octet 3 on, behind the message
  // header. Otherwise the earlier BaList stays, while the carrier and the 16 idle channels below
  // are replaced in either case.
  if (si2[2] == RRM_MT_SI2) std::memcpy(s.BaList, si2 + 3, sizeof s.BaList);
  s.LastCampedArfcn = v_rrm_LastCampedArfcn;
  for (u8 i = 0; i < 16; ++i) s.rf_ba_list_cell[i] = s_rrm_IdleBaCells.rf_nei_cell_channels[i];
}

// Only test messages end here. All others, including those shorter than two octets, go on to MM,
// and the length tests keep m[1] from being read when it is not there.
void ForwardOther(const u8* m, u8 l) {
  if (l >= 2 && (m[0] & 0x0F) == PD_TEST) {
    rrm52_21CreTestModeReq();
    return;
  }
  if (l >= 2 && (m[0] & 0x0F) == PD_MM) {
    // The mask drops the two upper bits, so 0x42 and 0x02 both count as a location update accept.
    const u8 t = m[1] & 0x3F;
    if (t == MT_LU_ACCEPT) {
      v_rrm_RegistrationAccepted = 1;
      SaveBaList();
    } else if (t == MT_LU_REJECT) {
      v_rrm_RegistrationAccepted = 0;
    }
  }
  rrm54_ForwardToMm();
}

// With vp_InWl3 a message may still be held for the SAPI 3 link. It is freed because that link
// will not come up, and the pointer is cleared so that it cannot be released twice.
void ReleaseSapi3Locally(bool vp_InWl3) {
  if (vp_InWl3 && p_rrm_RrDataPtr != nullptr) {
    RtkReleaseMemory(p_rrm_RrDataPtr);
    p_rrm_RrDataPtr = nullptr;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
}

// SAPI 3 is released locally, without an exchange with the network, and SAPI 0 normally, with
// T3110 already running. The state returned tells whether SAPI 3 was involved (Nrt) or not (Nro).
const t_OperationDescriptor* ChannelRelease(bool vp_Sapi3) {
  rrm51_09StartTimer(T3110);
  rrm80_21GetGprsResumptionStatus();
  if (vp_Sapi3) rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_NORMAL, RRM_SAPI_0);
  return vp_Sapi3 ? s_rrm_Nrt : s_rrm_Nro;
}

// The RR message in hand on the connection; vp_Kind 0 Es0, 3 Es3, 4 Wl3.
const t_OperationDescriptor* RrMessage(const u8* m, u8 l, u8 vp_Kind) {
  const bool vl_Sapi3 = vp_Kind != 0;
  // Staying is expressed as s_rrm_Wl3 from Wl3 and as nullptr from Es0 and Es3.
  const t_OperationDescriptor* pl_Stay = vp_Kind == 4 ? s_rrm_Wl3 : nullptr;
  const u8 t = l >= 2 ? m[1] : 0xFF;
  // A faulty message is answered by its type. For the commands that change the channel, a pending
  // status with v_rrm_RrCause takes precedence over the specific failure message.
  if (!rrm56_27DcchMsgCorrect()) {
    switch (t) {
      case MT_HANDOVER_COMMAND:
        if (v_rrm_StatusToBeSend) {
          rrm56_25CreRrStatus(v_rrm_RrCause);
        } else {
          rrm56_22CreHandoverFailure();
        }
        break;
      case MT_RR_CELL_CHANGE_ORDER:
      case MT_PDCH_ASSIGNMENT:
        // With SAPI 3 in use these two orders are refused whatever is wrong with them, so this
        // test comes before the pending status.
        if (vl_Sapi3) {
          rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED);
        } else if (v_rrm_StatusToBeSend) {
          rrm56_25CreRrStatus(v_rrm_RrCause);
        } else if (t == MT_PDCH_ASSIGNMENT) {
          rrm56_19CreAssignFailure();
        } else {
          rrm56_22CreHandoverFailure();
        }
        break;
      case MT_ASSIGNMENT_COMMAND:
        if (v_rrm_StatusToBeSend) {
          rrm56_25CreRrStatus(v_rrm_RrCause);
        } else {
          rrm56_19CreAssignFailure();
        }
        break;
      // A channel release is obeyed even when its content is faulty; refusing it would hold a
      // channel the network is giving up.
      case MT_CHANNEL_RELEASE: return ChannelRelease(vl_Sapi3);
      // Nothing of a faulty message is saved, so the answer is ACK_STORED; the correct case below
      // saves the mode first and answers ACK_RECEIVED.
      case MT_CHANNEL_MODE_MODIFY: rrm56_20CreChannelModeModifyAck(ACK_STORED); break;
      case MT_RR_STATUS: case MT_CLASSMARK_ENQUIRY: case MT_CIPHERING_MODE_COMMAND:
        rrm56_25CreRrStatus(v_rrm_RrCause);
        break;
      case MT_FREQUENCY_REDEFINITION: rrm52_14CreModeAllocReq(1); break;
      default: rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED); break;
    }
    return pl_Stay;
  }
  switch (t) {
    case MT_ASSIGNMENT_COMMAND:
    case MT_PDCH_ASSIGNMENT:
    case MT_HANDOVER_COMMAND:
      // This leaves the switch for the check behind it, which reports the message and answers with
      // a wrong state status.
      if (vl_Sapi3 && t == MT_PDCH_ASSIGNMENT) break;
      // Tested before anything is changed, so after a refusal SAPI 3, the waiting message and the
      // current channel are as they were.
      if (!rrm56_12ChannelInfoComplete()) {
        if (t == MT_HANDOVER_COMMAND) {
          rrm56_22CreHandoverFailure();
        } else {
          rrm56_19CreAssignFailure();
        }
        return pl_Stay;
      }
      // SAPI 3 is given up before the move, since Ass, Syn and Asy are entered alike from Es0, Es3
      // and Wl3.
      if (vl_Sapi3) ReleaseSapi3Locally(vp_Kind == 4);
      v_rrm_L1OnNewChannel = 0;
      if (t == MT_HANDOVER_COMMAND) {
        v_dsp_hando_inprogress = 1;
        // The command is saved before the link is suspended and before rrm56_37SyncHandover
        // chooses between the synchronous and the asynchronous state.
        rrm56_35SaveHandoverCmdMessage();
        rrm53_05CreDlSuspendReq();
        return rrm56_37SyncHandover() ? s_rrm_Syn : s_rrm_Asy;
      }
      if (t == MT_PDCH_ASSIGNMENT) {
        v_rrm_NotifiedMacPdchAssign = 0;
        rrm56_63SavePdchAssCmdMessage();
      } else {
        rrm56_32SaveAssCmdMessage();
      }
      rrm53_05CreDlSuspendReq();
      return s_rrm_Ass;
    case MT_RR_CELL_CHANGE_ORDER:
      if (vl_Sapi3) break;
      // Saving can fail. The flags, T3134 and the suspension follow only on success, so a refused
      // order leaves the connection running.
      if (!rrm56_64SaveRrCellChangeOrderCmdMessage()) {
        rrm56_22CreHandoverFailure();
        return pl_Stay;
      }
      v_dsp_hando_inprogress = 1;
      v_rrm_L1OnNewChannel = 0;
      s_rrm_RrCellChangeOrder.active = 1;
      if (v_rrm_MacProcedure_Type == 0 || v_rrm_MacProcedure_Type == 1) {
        rrm70_04CreStartMacProcedureErr(MAC_ERR_ABORTED);
      }
      rrm51_09StartTimer(T3134);
      rrm53_05CreDlSuspendReq();
      return s_rrm_Syn;
    case MT_CIPHERING_MODE_COMMAND:
      // Layer 1 is asked to cipher before the complete message is built, because GSM has that
      // message sent already ciphered.
      rrm52_06CreCipheringReq();
      rrm56_21CreCipherModeComplete();
      rrm54_24CreRrCiphInd();
      break;
    case MT_CHANNEL_MODE_MODIFY:
      rrm56_33SaveChnModeModifyMessage();
      rrm52_16CreModeChannelReq();
      rrm56_20CreChannelModeModifyAck(ACK_RECEIVED);
      rrm54_11CreRrSyncInd(SYNC_CHANNEL_MODE);
      break;
    case MT_FREQUENCY_REDEFINITION:
      rrm56_34SaveFreqRedefMessage();
      rrm52_14CreModeAllocReq(0);
      break;
    case MT_CLASSMARK_ENQUIRY: rrm56_52CreClassmarkChangeMessage(); break;
    case MT_RR_STATUS: break;
    case MT_CHANNEL_RELEASE: return ChannelRelease(vl_Sapi3);
    case MT_PARTIAL_RELEASE:
    case MT_ADDITIONAL_ASSIGNMENT: rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED); break;
    default:
      Gd(GD_ES0_UNEXPECTED);
      rrm56_25CreRrStatus(RRM_STATUS_WRONG_STATE);
      break;
  }
  // Reached through the two early breaks above, for orders that are served without SAPI 3 only.
  if ((t == MT_RR_CELL_CHANGE_ORDER || t == MT_PDCH_ASSIGNMENT) && vl_Sapi3) {
    Gd(GD_ES3_NOT_SERVED);
    rrm56_25CreRrStatus(RRM_STATUS_WRONG_STATE);
  }
  // A message that passed the check can still leave a status pending. Branches that change state
  // have returned by now, so this answer goes out only when the state is kept.
  if (v_rrm_StatusToBeSend) rrm56_25CreRrStatus(RRM_STATUS_NOT_IMPLEMENTED);
  return pl_Stay;
}

const t_OperationDescriptor* DataInd(u8 vp_Kind) {
  u8 l = 0;
  const u8* m = rrm56_DcchMessage(&l);
  if (l >= 2 && (m[0] & 0x0F) == PD_RR) return RrMessage(m, l, vp_Kind);
  ForwardOther(m, l);
  return vp_Kind == 4 ? s_rrm_Wl3 : nullptr;
}

// v_rrm_Abort stays set until the link is gone, so that the release indication in Es0 is confirmed
// as an abort and not reported as a lost link.
const t_OperationDescriptor* Abort(bool vp_Sapi3) {
  v_rrm_Abort = 1;
  v_rrm_ftm_LastReleaseOrAbortType = 0;
  v_rrm_ftm_LastReleaseOrAbortCause = 255;
  // An abort carrying a message only sends it: no timer is started, no link released and the state
  // is kept. Without a message the release starts at once.
  if (rrm_BodyAs<const T_rr_abort_req>(p_rrm_InFsmMsgPtr)->length != 0) {
    // The message goes on SAPI 0 as it stands (sapi, length, message).
    const auto* a = rrm_BodyAs<const T_rr_abort_req>(p_rrm_InFsmMsgPtr);
    // A length beyond the msg field is cut to its size, which bounds both the copy and the length
    // sent on.
    const u8 vl_Length = a->length <= sizeof a->msg ? a->length : static_cast<u8>(sizeof a->msg);
    auto* o = rrm_Build<T_l3_message>(DL_DATA_REQ, PROCESS_L2M);
    o->sapi = RRM_SAPI_0;
    o->length = vl_Length;
    std::memcpy(o->msg, a->msg, vl_Length);
    // The buffer length covers only the octets in use: for a 5 octet message, the offset of msg
    // plus 5.
    p_rrm_OutFsmMsgPtr->v_Length = static_cast<u16>(offsetof(T_l3_message, msg) + vl_Length);
    rrm51_04PutMessageBuffer();
    return nullptr;
  }
  rrm51_09StartTimer(T3110);
  if (vp_Sapi3) ReleaseSapi3Locally(rrm_ActiveState() == s_rrm_Wl3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_NORMAL, RRM_SAPI_0);
  return vp_Sapi3 ? s_rrm_Nrt : s_rrm_Nro;
}

}  // namespace

// ---------------------------------------------------------------- shared

void rrm54_ForwardToMm() {
  rrm54_20PreRrDataInd();
  rrm51_05PutReceivedMessage(RRM_DEST_PRIORITY | RRM_DEST_MM, RR_DATA_IND);
}

// The Sub values feed the two ftm fields and the field strength display, while
// rrm65_06CreMeasReport gets Full and Sub. The context request is made only while the dedicated BA
// list is marked valid.
void rrm11_DediMeasure() {
  const auto* d = rrm_BodyAs<const Ph_DediMeasInd_t>(p_rrm_InFsmMsgPtr);
  rrm56_23CreMeasReport(d);
  rrm60_41UpdateCellMeasures();
  v_rrm_ftm_RXQUAL = d->RxQualSub;
  v_rrm_ftm_DEDI_RXLEV = d->RxLevSub;
  rrm65_06CreMeasReport(&s_rrm_DedicatedBaCells, d->RxLevSub, d->RxLevFull, d->RxQualSub, d->RxQualFull);
  if (s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY) rrm63_02CreMultiCtxReq(CTX_DEDICATED);
  if (rrm58_24FieldStrengthIndNeeded(d->RxLevSub)) rrm55_03sendFieldBarInfoToMMI(0);
}

// ---------------------------------------------------------------- Es0

RRM_HANDLER(rr11_01Es0_MPH_DEDI_MEASURE_IND) {
  rrm_Take(pp_Object);
  rrm11_DediMeasure();
  return nullptr;
}

RRM_HANDLER(rr11_02Es0_RR_DATA_REQ) {
  rrm_Take(pp_Object);
  // Es0 has no SAPI 3 link yet, so the data is stored and the link requested; Wl3 waits for it.
  if (rrm54_13DataForSapi3()) {
    rrm54_22StoreRrData();
    rrm53_01CreDlEstablishReq(RRM_SAPI_3);
    return s_rrm_Wl3;
  }
  rrm53_SendDlDataReq();
  return nullptr;
}

RRM_HANDLER(rr11_03Es0_DL_DATA_IND) {
  rrm_Take(pp_Object);
  return DataInd(0);
}

RRM_HANDLER(rr11_04Es0_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_09ErrorForSapi0()) {
    Gd(GD_ES0_SAPI3_ERROR);
    return nullptr;
  }
  if (!rrm53_08DataLinkRelNecessary()) return nullptr;
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

RRM_HANDLER(rr11_05Es0_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_13RelIndForSapi0()) {
    Gd(GD_ES0_SAPI3_RELEASE);
    return nullptr;
  }
  // The flag must be read before it is cleared below. Once cleared, a later release counts as link
  // loss unless a new abort comes.
  if (v_rrm_Abort == 1) {
    rrm54_29CreRrAbortCnf();
  } else {
    rrm54_02CreRrAbortInd(ABORT_LINK_LOST);
  }
  v_rrm_Abort = 0;
  rrm55_04SendCiphIndToMMI(2);
  v_rrm_ReestabOngoing = 0;
  rrm51_09StartTimer(T_RRM_EXIT_REEST);
  return s_rrm_Lro;
}

RRM_HANDLER(rr11_06Es0_RR_ABORT_REQ) {
  rrm_Take(pp_Object);
  // Any active state other than Es0 is taken as one where SAPI 3 is involved.
  return Abort(rrm_ActiveState() != s_rrm_Es0);
}

RRM_HANDLER(rr11_07Es0_RR_ESTABLISH_REQ) {
  rrm_Take(pp_Object);
  if (rrm54_16EstReqForSapi3()) {
    rrm54_22StoreRrData();
    rrm53_01CreDlEstablishReq(RRM_SAPI_3);
    return s_rrm_Wl3;
  }
  // After an abort the message is dropped and only the flag is cleared, so the next request
  // passes.
  if (v_rrm_Abort != 1) {
    auto* e = rrm_BodyAs<T_rr_establish_req>(p_rrm_InFsmMsgPtr);
    if (e->length >= 2) {
      // Bit 0x40 of the type octet carries the alternating send state: with the variable at 1,
      // type 0x05 goes out as 0x45 and the variable turns to 0, so the next message goes without
      // the bit.
      e->msg[1] = static_cast<u8>((e->msg[1] & ~0x40) | (v_rrm_SendStateVariable != 0 ? 0x40 : 0));
      v_rrm_SendStateVariable ^= 1;
    }
    rrm51_29PutReceivedEstablishReqToL2();
  }
  v_rrm_Abort = 0;
  return nullptr;
}

RRM_HANDLER(rr11_08Es0_DL_ESTABLISH_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_11EstIndForSapi3()) return nullptr;
  rrm_Body(p_rrm_InFsmMsgPtr)[0] = RRM_SAPI_3;
  return s_rrm_Es3;
}

RRM_HANDLER(rr11_09Es0_MPH_TEST_MODE_CNF) {
  rrm_Take(pp_Object);
  if (v_rrm_LastTestModeReq == 0) rrm56_26CreTestModeCnf();
  return nullptr;
}

RRM_HANDLER(rr11_10Es0_MPH_MOD_ALLOC_CNF) {
  rrm_Take(pp_Object);
  if (rrm52_34ModAllocOk()) {
    rrm56_25CreRrStatus(v_rrm_RrCause);
    return nullptr;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

RRM_HANDLER(rr11_11Es0_CAPI_RMI_NET_MEASURE_INF_REQ) {
  rrm_Take(pp_Object);
  rrm65_01StoreNetMeasureInfReq();
  // The dedicated list is preferred, then the idle one. When neither is valid the idle list is
  // still passed, but with 0 as first argument.
  if (s_rrm_DedicatedBaCells.v_Header & RRM_BA_VALIDITY) {
    rrm65_05CreNetMeasureInfCnf(2, &s_rrm_DedicatedBaCells);
  } else if (s_rrm_IdleBaCells.v_Header & RRM_BA_VALIDITY) {
    rrm65_05CreNetMeasureInfCnf(2, &s_rrm_IdleBaCells);
  } else {
    rrm65_05CreNetMeasureInfCnf(0, &s_rrm_IdleBaCells);
  }
  return nullptr;
}

RRM_HANDLER(rr11_12Es0_RAM_STOP_MAC_PROCEDURE_IND) {
  rrm_Take(pp_Object);
  // Only an access made for an uplink TBF may be ended this way; otherwise the connection stays up
  // and the event is just reported.
  if (!rrm42_12AccessIsForUlTbf()) {
    Gd(GD_ES0_STOP_MAC);
    return nullptr;
  }
  v_rrm_Abort = 0;
  rrm53_03CreDlReleaseReq(RRM_RELEASE_NORMAL, RRM_SAPI_0);
  rrm51_09StartTimer(T3110);
  v_rrm_StopMacReceivedInEs0 = 1;
  return s_rrm_Nro;
}

// ---------------------------------------------------------------- Es3

RRM_HANDLER(rr12_01Es3_RR_DATA_REQ) {
  rrm_Take(pp_Object);
  rrm53_SendDlDataReq();
  return nullptr;
}

RRM_HANDLER(rr12_02Es3_DL_DATA_IND) {
  rrm_Take(pp_Object);
  // The handler also serves Wl3. Kind 4 makes RrMessage free the waiting message on a channel
  // change and return Wl3 when staying.
  return DataInd(rrm_ActiveState() == s_rrm_Wl3 ? 4 : 3);
}

RRM_HANDLER(rr12_03Es3_MDL_ERROR_IND) {
  rrm_Take(pp_Object);
  if (!rrm53_08DataLinkRelNecessary()) return nullptr;
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  return s_rrm_Lrt;
}

RRM_HANDLER(rr12_04Es3_DL_RELEASE_IND) {
  rrm_Take(pp_Object);
  // Losing SAPI 3 alone falls back to Es0 and is reported upwards. Any other release means SAPI 0
  // is gone, so SAPI 3 is released locally as well.
  if (rrm53_14RelIndForSapi3()) {
    rrm54_10CreRrRelInd(RRM_SAPI_3, REL_SAPI3_LOST);
    return s_rrm_Es0;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  v_rrm_ReestabOngoing = 0;
  return s_rrm_Lro;
}

RRM_HANDLER(rr12_06Es3_MPH_MOD_ALLOC_CNF) {
  rrm_Take(pp_Object);
  if (rrm52_34ModAllocOk()) {
    rrm56_25CreRrStatus(v_rrm_RrCause);
    return nullptr;
  }
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_3);
  rrm53_03CreDlReleaseReq(RRM_RELEASE_LOCAL, RRM_SAPI_0);
  return s_rrm_Lrt;
}
