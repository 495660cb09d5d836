// MM's layer-3 messages: the check of what RR delivers, the messages MM
// builds, and the requests it sends to RR.
#include <cstring>

#include "mma0int.h"

namespace {

// The low byte is left zero so that the offending value can be ORed in: kind 9 in
// mma4_03CreateRrActMsg is reported as 0x0D040309.
enum : u32 { GD_LU_TYPE_DATA = 0x0D040500, GD_LU_TYPE_EST = 0x0D040900, GD_ACT_KIND = 0x0D040300 };
// IMSI, IMEI, IMEISV and TMSI are the type codes of the mobile identity element. NO_IDENTITY is 8,
// which the 3-bit mask 0x07 cannot yield, so it never collides with a received type.
enum : u8 { PD_TEST = 15, SLOT_MIDENT = 0, SLOT_ITYPE = 7, IMEI = 2, IMEISV = 3, TMSI = 4, IMSI = 1,
            NO_IDENTITY = 8 };
enum : u8 { L3_MAX = RR_L3_MSG_MAX };

// Writes the L3 message of a kind; its length, 0 when the kind has none.
u8 BuildL3(u8 vp_Kind, u8* pp_Out, bool vp_Establish) {
  // n is the next free position and in the end the message length, so each helper must advance it
  // by exactly what it wrote.
  u8 n = 0;
  auto put = [&](u8 b) { pp_Out[n++] = b; };
  // The identity begins with its own count, hence the step of 1 plus that octet: a TMSI identity
  // of count 5 moves n by 6, an empty one by 1.
  auto identity = [&] {
    mma4_04WriteIdentity(pp_Out + n);
    n = static_cast<u8>(n + 1 + pp_Out[n]);
  };
  auto classmark2 = [&] {
    guf5_3ReadClassmark2(pp_Out + n, v_rrm_FreqBandInUse);
    n = static_cast<u8>(n + 1 + pp_Out[n]);
  };
  put(MMA_PD_MM);
  switch (vp_Kind) {
    case 0: case 4: case 5: case 6: {
      // Indexed by the kind; the case labels keep kinds 1 to 3 away from their zeros. Key sequence
      // 7 with kind 4 gives 7 << 4 | 1 = 0x71.
      static const u8 kService[7] = {2, 0, 0, 0, 1, 8, 4};
      put(MM_CM_SERVICE_REQUEST);
      put(static_cast<u8>((v_mma_CiphKeySeq & 0x07) << 4 | kService[vp_Kind]));
      classmark2();
      identity();
      break;
    }
    case 1:
      put(MM_AUTH_RESPONSE);
      for (u8 b : a_mma_Sres) put(b);
      break;
    case 3:
      put(MM_CM_REEST_REQUEST);
      put(v_mma_CiphKeySeq & 0x0F);
      classmark2();
      identity();
      // The optional location area goes along with a held TMSI, because a TMSI is unique only
      // within the area that assigned it.
      if (mma_TmsiHeld()) {
        put(0x13);
        for (u8 b : a_mma_LaiLastLuAccepted) put(b);
      }
      break;
    case 7: {
      put(MM_IDENTITY_RESPONSE);
      // The element search must run before sdl_base_offset is read, which the && guarantees. A
      // request without the element, or cut off before its value, is answered with the IMEI.
      const u8 vl_Type = guf2_6IEPosition(SLOT_ITYPE) && sdl_base_offset + 1u < mma_L3Length()
                             ? mma_L3()[sdl_base_offset + 1] & 0x07
                             : u8{IMEI};
      sdl_base_offset = 0;
      if (vl_Type == IMSI) {
        put(v_mma_ImsiLen);
        for (u8 i = 0; i < v_mma_ImsiLen && i < sizeof a_mma_Imsi; ++i) put(a_mma_Imsi[i]);
      } else if (vl_Type == TMSI) {
        put(5);
        put(0xF4);
        for (u8 b : a_mma_Tmsi) put(b);
      } else {
        guf5_1ReadImei(pp_Out + n, vl_Type == IMEISV ? u8{GUF_IMEISV} : u8{IMEI});
        n = static_cast<u8>(n + 1 + pp_Out[n]);
      }
      break;
    }
    case 8:
      put(MM_IMSI_DETACH_INDICATION);
      guf5_2ReadClassmark1(pp_Out + n++, v_rrm_FreqBandInUse);
      identity();
      break;
    case 9: {
      u8 vl_Type;
      // MM's own numbering is turned into that of the message: 0 becomes IMSI attach (2), 1 normal
      // updating (0), 3 periodic updating (1). Other values have no message; the code reported
      // tells whether a data or an establish request was being built.
      switch (v_mma_LocUpdType) {
        case 0: vl_Type = 2; break;
        case 1: vl_Type = 0; break;
        case 3: vl_Type = 1; break;
        default:
          din3_0GeneralDefense(DIN_GD_BLOCKING, (vp_Establish ? GD_LU_TYPE_EST : GD_LU_TYPE_DATA) | v_mma_LocUpdType);
          return 0;
      }
      put(MM_LU_REQUEST);
      put(static_cast<u8>((v_mma_CiphKeySeq & 0x07) << 4 | vl_Type));
      for (u8 b : a_mma_LaiForLu) put(b);
      guf5_2ReadClassmark1(pp_Out + n++, v_rrm_FreqBandInUse);
      identity();
      break;
    }
    case 10: put(MM_TMSI_REALLOC_COMPLETE); break;
    case 11:
      put(MM_STATUS);
      put(v_mma_MmStatus);
      break;
    // Kind 2 would end here too; mma4_05CreateRrDataMsg copies that message instead of building
    // it.
    default: return 0;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- receive side

u8* mma_L3() { return mma_Body(p_mma_InFsmMsgPtr) + offsetof(T_l3_message, msg); }

// Takes the stated length if the body holds that much, otherwise what is there: 20 stated with
// room for 10 gives 10. A body too short for the header gives 0, which also keeps the subtraction
// from wrapping.
u8 mma_L3Length() {
  const u16 vl_Body = mma_BodyLength(p_mma_InFsmMsgPtr);
  if (vl_Body < offsetof(T_l3_message, msg)) return 0;
  const u8 vl_Stated = mma_BodyAs<T_l3_message>(p_mma_InFsmMsgPtr)->length;
  const u16 vl_Room = static_cast<u16>(vl_Body - offsetof(T_l3_message, msg));
  return vl_Stated <= vl_Room ? vl_Stated : static_cast<u8>(vl_Room > L3_MAX ? u16{L3_MAX} : vl_Room);
}

// The mask drops the two top bits, where the send sequence number travels, so 0x48 and 0x08 are
// the same type. 0 also stands for a message too short to have a type.
u8 mma3_05MessageType() { return mma_L3Length() >= 2 ? mma_L3()[1] & 0x3F : 0; }

// In an RR_DATA_IND the L3 message follows the RR header; in other inputs the body itself begins
// with it.
u8 mma1_12CmMessageOrigin() {
  const T_FsmMsg* pl_In = p_mma_InFsmMsgPtr;
  if (pl_In->v_OperationType == RR_DATA_IND) return mma_L3Length() >= 1 ? mma_L3()[0] & 0x0F : 0;
  return mma_BodyLength(pl_In) >= 1 ? mma_Body(p_mma_InFsmMsgPtr)[0] & 0x0F : 0;
}

// mma3_06MessageCheck calls this only after a successful decode. The shared sdl_base_offset is
// read first and then cleared, and an identity lying beyond the message end counts as none.
u8 mma0_07MobileIdent() {
  const T_FsmMsg* pl_In = p_mma_InFsmMsgPtr;
  if (pl_In->v_OperationType != RR_DATA_IND) return NO_IDENTITY;
  if ((mma_L3()[0] & 0x0F) != MMA_PD_MM || !guf2_6IEPosition(SLOT_MIDENT)) return NO_IDENTITY;
  const u8 vl_At = static_cast<u8>(sdl_base_offset + 2);
  sdl_base_offset = 0;
  return vl_At < mma_L3Length() ? mma_L3()[vl_At] & 0x07 : u8{NO_IDENTITY};
}

// Reduces a received cause to one MM knows: listed causes pass unchanged, the whole retry range
// collapses into its last value, and the rest become "service out of order".
u8 mma3_01ExamineMmCause(u8 vp_Cause) {
  switch (vp_Cause) {
    case 1: case MM_CAUSE_IMSI_UNKNOWN_IN_HLR: case MM_CAUSE_ILLEGAL_MS: case MM_CAUSE_IMSI_UNKNOWN_IN_VLR:
    case MM_CAUSE_IMEI_NOT_ACCEPTED: case MM_CAUSE_ILLEGAL_ME: case MM_CAUSE_PLMN_NOT_ALLOWED:
    case MM_CAUSE_LA_NOT_ALLOWED: case MM_CAUSE_ROAMING_NOT_ALLOWED: case MM_CAUSE_NETWORK_FAILURE:
    case MM_CAUSE_CONGESTION: case MM_CAUSE_SERVICE_NOT_SUPPORTED: case MM_CAUSE_SERVICE_NOT_SUBSCRIBED:
    case MM_CAUSE_SERVICE_OUT_OF_ORDER: case MM_CAUSE_CALL_NOT_IDENTIFIED: case MM_CAUSE_SEMANTICALLY_INCORRECT:
    case MM_CAUSE_INVALID_MANDATORY: case MM_CAUSE_TYPE_NON_EXISTENT: case MM_CAUSE_TYPE_NOT_COMPATIBLE:
    case MM_CAUSE_IE_NON_EXISTENT: case MM_CAUSE_CONDITIONAL_IE: case MM_CAUSE_MSG_NOT_COMPATIBLE:
    case MM_CAUSE_PROTOCOL_ERROR:
      return vp_Cause;
    default:
      return vp_Cause >= MM_CAUSE_RETRY_FIRST && vp_Cause <= MM_CAUSE_RETRY_IN_NEW_CELL
                 ? u8{MM_CAUSE_RETRY_IN_NEW_CELL}
                 : u8{MM_CAUSE_SERVICE_OUT_OF_ORDER};
  }
}

bool mma3_02ExamineMobId(u8 vp_Type) { return vp_Type == 0 || vp_Type == 1 || vp_Type == 2 || vp_Type == 4; }

// Sorts a message into ignore, accept or answer with a status. Messages of other known protocols
// are accepted undecoded; an MM message is decoded in place, so handlers running after an accept
// see the decoded form and normalised causes.
u8 mma3_06MessageCheck() {
  v_mma_MmStatus = MM_CAUSE_CONDITIONAL_IE;
  v_mma_StatusToBeSent = 0;
  u8 vl_Length = mma_L3Length();
  if (vl_Length < 2) return MMA_CHECK_IGNORE;
  u8* pl_L3 = mma_L3();
  const u8 vl_Pd = pl_L3[0] & 0x0F;
  if (vl_Pd != MMA_PD_CC && vl_Pd != MMA_PD_MM && vl_Pd != MMA_PD_SMS && vl_Pd != MMA_PD_SS && vl_Pd != PD_TEST) {
    return MMA_CHECK_IGNORE;
  }
  if (vl_Pd != MMA_PD_MM) return MMA_CHECK_ACCEPT;
  mma3_48MmMessageDump(vl_Length, pl_L3);
  if ((pl_L3[0] >> 4) != 0) return MMA_CHECK_IGNORE;  // skip indicator
  const u8 vl_Type = mma3_05MessageType();
  auto refuse = [](u8 vp_Cause) {
    v_mma_MmStatus = vp_Cause;
    return MMA_CHECK_STATUS;
  };
  // Decodes in place; false on a decoding error.
  auto decode = [&] {
    // Decoding can change the length. It is written back to the header because mma_L3Length, and
    // through it mma0_07MobileIdent, reads it from there again.
    guf2_30DecodeL3Msg(pl_L3, &vl_Length);
    mma_BodyAs<T_l3_message>(p_mma_InFsmMsgPtr)->length = vl_Length;
    return v_guf_CheckMsgResult < GUF_MSG_MANDATORY_ERROR;
  };
  auto normalise = [&] {
    if (vl_Length > 2) pl_L3[2] = mma3_01ExamineMmCause(pl_L3[2]);
  };
  switch (vl_Type) {
    case MM_LU_ACCEPT: {
      if (mma_InState(s_mm_MmConActive)) return refuse(MM_CAUSE_TYPE_NOT_COMPATIBLE);
      if (!decode()) return refuse(MM_CAUSE_INVALID_MANDATORY);
      const u8 vl_Id = mma0_07MobileIdent();
      // The network may assign a TMSI or an IMSI, not an equipment identity. The element is
      // optional here, so NO_IDENTITY passes.
      if (vl_Id == IMEI || vl_Id == IMEISV) return refuse(MM_CAUSE_SEMANTICALLY_INCORRECT);
      return MMA_CHECK_ACCEPT;
    }
    case MM_LU_REJECT:
      if (mma_InState(s_mm_MmConActive)) return refuse(MM_CAUSE_TYPE_NOT_COMPATIBLE);
      [[fallthrough]];
    case MM_CM_SERVICE_REJECT: case MM_ABORT: case MM_STATUS:
      if (!decode()) return refuse(MM_CAUSE_INVALID_MANDATORY);
      normalise();
      return MMA_CHECK_ACCEPT;
    case MM_AUTH_REJECT: case MM_AUTH_REQUEST: case MM_IDENTITY_REQUEST: case MM_CM_SERVICE_ACCEPT:
      return decode() ? MMA_CHECK_ACCEPT : refuse(MM_CAUSE_INVALID_MANDATORY);
    case MM_TMSI_REALLOC_COMMAND: {
      if (!decode()) return refuse(MM_CAUSE_INVALID_MANDATORY);
      const u8 vl_Id = mma0_07MobileIdent();
      // In this command the identity is mandatory, so NO_IDENTITY is refused as well.
      return vl_Id == TMSI || vl_Id == IMSI ? MMA_CHECK_ACCEPT : refuse(MM_CAUSE_SEMANTICALLY_INCORRECT);
    }
    default: return refuse(MM_CAUSE_TYPE_NON_EXISTENT);
  }
}

// The refusal cause travels in v_mma_MmStatus to kind 11, so the status must be built before
// another check presets that variable.
u8 mma_CheckReceivedMessage() {
  const u8 vl_Result = mma3_06MessageCheck();
  if (vl_Result == MMA_CHECK_STATUS) {
    mma4_05CreateRrDataMsg(11);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  }
  return vl_Result;
}

// ---------------------------------------------------------------- send side

void mma4_04WriteIdentity(u8* pp_Out) {
  // A TMSI is used only while the current PLMN is the one of the last accepted update. The order
  // below is the rule: an unusable IMSI forces the IMEI, then TMSI, then IMSI; with neither,
  // service type 0 sends the IMEI and others an empty identity.
  const bool vl_SamePlmn = mma_SamePlmn(mma_PlmnOf(a_mma_Lai), mma_PlmnOf(a_mma_LaiLastLuAccepted));
  if (v_mma_UpdateStatus == MMA_IMSI_UNUSABLE) {
    guf5_1ReadImei(pp_Out, IMEI);
  } else if (vl_SamePlmn && mma_TmsiHeld()) {
    pp_Out[0] = 5;
    pp_Out[1] = 0xF4;
    std::memcpy(pp_Out + 2, a_mma_Tmsi, 4);
  } else if (v_mma_ImsiLen != 0) {
    const u8 vl_Len = v_mma_ImsiLen <= sizeof a_mma_Imsi ? v_mma_ImsiLen : u8{sizeof a_mma_Imsi};
    pp_Out[0] = vl_Len;
    std::memcpy(pp_Out + 1, a_mma_Imsi, vl_Len);
  } else if (v_mma_ServType == 0) {
    guf5_1ReadImei(pp_Out, IMEI);
  } else {
    pp_Out[0] = 0;
  }
}

void mma4_05CreateRrDataMsg(u8 vp_Kind) {
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
  if (vp_Kind == 2) {
    // A CM message: the body of the MMCM_DATA_REQ as it is.
    const u16 vl_Len = mma_BodyLength(p_mma_InFsmMsgPtr);
    const u8 vl_L3 = static_cast<u8>(vl_Len > L3_MAX ? u16{L3_MAX} : vl_Len);
    auto* pl_Req = reinterpret_cast<T_rr_data_req*>(mma_NewMsg(static_cast<u16>(offsetof(T_l3_message, msg) + vl_L3)));
    std::memcpy(pl_Req->msg, mma_Body(p_mma_InFsmMsgPtr), vl_L3);
    pl_Req->length = vl_L3;
    // Short messages travel on SAPI 3, all other signalling on SAPI 0.
    pl_Req->sapi = vl_L3 >= 1 && (pl_Req->msg[0] & 0x0F) == MMA_PD_SMS ? 3 : 0;
    return;
  }
  // Built in a local buffer first, because the request is sized by the finished length. A kind
  // without a message still yields a request, of length 0.
  u8 al_L3[L3_MAX];
  const u8 vl_L3 = BuildL3(vp_Kind, al_L3, false);
  auto* pl_Req = reinterpret_cast<T_rr_data_req*>(mma_NewMsg(static_cast<u16>(offsetof(T_l3_message, msg) + vl_L3)));
  pl_Req->sapi = 0;
  pl_Req->length = vl_L3;
  std::memcpy(pl_Req->msg, al_L3, vl_L3);
  if (vl_L3 != 0) mma3_48MmMessageDump(vl_L3, al_L3);
}

void mma4_09CreateRrEstMsg(u8 vp_Kind) {
  u8 al_L3[L3_MAX];
  const u8 vl_L3 = BuildL3(vp_Kind, al_L3, true);
  auto* pl_Req =
      reinterpret_cast<T_rr_establish_req*>(mma_NewMsg(static_cast<u16>(offsetof(T_rr_establish_req, msg) + vl_L3)));
  pl_Req->sapi = 0;
  pl_Req->calltype = vp_Kind == 4 ? mma1_14ReadOriginatCallType() : u8{255};
  pl_Req->length = vl_L3;
  std::memcpy(pl_Req->msg, al_L3, vl_L3);
  if (vl_L3 != 0) mma3_48MmMessageDump(vl_L3, al_L3);
  if (vp_Kind == 0 || vp_Kind == 3 || vp_Kind == 4 || vp_Kind == 5 || vp_Kind == 6) v_mma_SendMmCmCsConnectionRelInd = 1;
  v_mma_RrEstabCnfReceived = 0;
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
}

u8 mma1_14ReadOriginatCallType() { return v_mma_SavedCallType; }

void mma4_07CreateRrParaMsg(u8 vp_Kind) {
  auto* pl_Req = reinterpret_cast<T_rr_new_la_param_req*>(mma_NewMsg(sizeof(T_rr_new_la_param_req)));
  // Only kind 0 can declare the TMSI valid; for other kinds the octets are copied but marked as
  // not to be used.
  pl_Req->tmsi_valid = vp_Kind == 0 && mma_TmsiHeld() ? 1 : 0;
  std::memcpy(pl_Req->tmsi, a_mma_Tmsi, 4);
  pl_Req->enc_key_sequence = v_mma_CiphKeySeq;
  std::memcpy(pl_Req->encr_key, a_mma_CiphKey, 8);
  const t_OperationType vl_In = p_mma_InFsmMsgPtr != nullptr ? p_mma_InFsmMsgPtr->v_OperationType : 0;
  // Cause 13 bars roaming in this area. A GPRS reject cause counts only while the GMM message that
  // reports it is being handled, so an older stored 13 has no effect.
  const bool vl_National = (mma_InState(s_mm_LocUpdRejected) && v_mma_LuRejCause == 13) ||
                           (v_mma_GprsRejCause == 13 && (vl_In == MMGM_LAU_REJ || vl_In == MMGM_DETACH_IND));
  if (vl_National) std::memcpy(pl_Req->forb_lai_for_national_raom, a_mma_Lai, MMA_LAI);
}

void mma4_08CreateRrAbortMsg(u8 vp_Kind) {
  auto* pl_Req = reinterpret_cast<T_rr_abort_req*>(mma_NewMsg(sizeof(T_rr_abort_req)));
  pl_Req->sapi = 0;
  if (vp_Kind == 1) {
    pl_Req->length = 2;
    pl_Req->msg[0] = MMA_PD_MM;
    pl_Req->msg[1] = MM_CM_SERVICE_ABORT;
  }
}

void mma4_10CreateRrGetPlmnMsg() { mma_NewMsg(1)[0] = v_mma_UserPlmnSearchOnGoing; }

// More than a builder: it also settles the service, the RR class and the selected PLMN, which
// later requests read. The kind says where the PLMN comes from, and kind 0 asks for none.
void mma4_03CreateRrActMsg(u8 vp_Kind) {
  if (vp_Kind > 8) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ACT_KIND | vp_Kind);
    return;
  }
  auto* pl_Req = reinterpret_cast<T_rr_act_req*>(mma_NewMsg(sizeof(T_rr_act_req)));
  std::memcpy(pl_Req->neighbor_cell, a_mma_NeighbourCell, MMA_BA);
  std::memcpy(pl_Req->ms_access_control_class, a_mma_AccessCtrl, 2);
  pl_Req->sim_phase = v_mma_SimPhase;
  pl_Req->sim_ad_op_mode = v_mma_SimConfig;
  pl_Req->reconf = v_mma_Reconf;
  pl_Req->imsi.length = v_mma_ImsiLen <= sizeof a_mma_Imsi ? v_mma_ImsiLen : u8{sizeof a_mma_Imsi};
  std::memcpy(pl_Req->imsi.imsi_con, a_mma_Imsi, pl_Req->imsi.length);
  v_mma_ClassBReqDuringCall = 0;
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == 27) v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;

  const bool vl_Reselect = vp_Kind >= 1 && vp_Kind <= 8 && vp_Kind != 5 && vp_Kind != 6;
  // Cause 14 refuses GPRS in one PLMN only, so a new selection lifts it. This must precede the
  // switch, which derives ms_mode from the service.
  if (vl_Reselect && v_mma_GprsRejCause == 14 && v_mma_CurrentService == MMA_SRV_GSM_GPRS_REFUSED &&
      v_mma_GmmActivated != 0) {
    v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
    v_mma_GprsRejCause = 0;
  }
  switch (v_mma_CurrentService) {
    case MMA_SRV_GPRS: {
      // An emergency call needs circuit service, so even a GPRS-only registration then asks for
      // mode 1.
      const bool vl_Emergency = v_mma_ChkEcCellPresent != 0 && v_mma_ChkCmPend != 0 && v_mma_ServType == 0;
      pl_Req->ms_mode = vl_Emergency ? 1 : 2;
      v_mma_RrClass = vl_Emergency ? 1 : 2;
      break;
    }
    case MMA_SRV_GSM: case MMA_SRV_GSM_GPRS_REFUSED: pl_Req->ms_mode = 1, v_mma_RrClass = 1; break;
    case MMA_SRV_BOTH: case MMA_SRV_BOTH_GPRS_PREF: pl_Req->ms_mode = 3, v_mma_RrClass = 0; break;
    default: pl_Req->ms_mode = 1, v_mma_RrClass = 255; break;
  }

  v_mma_LastRegReason = vp_Kind;
  T_plmn_selected vl_Sel = {};
  switch (vp_Kind) {
    case 0:
      pl_Req->imsi.length = 0;
      std::memset(pl_Req->imsi.imsi_con, 0, sizeof pl_Req->imsi.imsi_con);
      std::memset(pl_Req->neighbor_cell, 0, MMA_BA);
      std::memset(pl_Req->ms_access_control_class, 0, 2);
      break;
    case 1: vl_Sel = s_mma_HomePlmn; break;
    case 2: mma_AutomaticChoice(); vl_Sel = s_mma_Plmn; break;
    case 3: vl_Sel = s_mma_ManualPlmn; break;
    case 4: vl_Sel = mma_PlmnOf(a_mma_LaiLastLuAccepted); break;
    case 5: vl_Sel = {{a_mma_PlmnForReconf[0], a_mma_PlmnForReconf[1]}, a_mma_PlmnForReconf[2]}; break;
    case 6: vl_Sel = s_mma_Plmn; break;
    case 7: {
      vl_Sel = s_mma_HomePlmn;
      // The first entry not marked forbidden wins; with none, the home PLMN set above stays.
      for (u8 i = 0; i < v_mma_NbOfElementsInPlmnList; ++i) {
        if ((a_mma_PlmnList[i].flags & MMA_FORB_MASK) != 0) continue;
        vl_Sel = {{a_mma_PlmnList[i].mcc[0], a_mma_PlmnList[i].mcc[1]}, a_mma_PlmnList[i].mnc};
        break;
      }
      break;
    }
    default: vl_Sel = s_mma_FirstPlmn_4LAURej; break;
  }
  s_mma_Plmn = vl_Sel;
  pl_Req->sel_plmn = vl_Sel;
  if (vp_Kind != 0) {
    // The neighbour list belongs to the PLMN of a_mma_Lai and is useless for another one. The
    // manual case comes second so that a return to the last accepted PLMN can restore its saved
    // list over the zeros.
    if (!mma_SamePlmn(vl_Sel, mma_PlmnOf(a_mma_Lai))) std::memset(pl_Req->neighbor_cell, 0, MMA_BA);
    if (v_mma_ManualRegistration == 1 && mma_SamePlmn(vl_Sel, mma_PlmnOf(a_mma_LaiLastLuAccepted))) {
      std::memcpy(pl_Req->neighbor_cell, a_mma_LastNeighbourCell, MMA_BA);
    }
  }
  // Kept for a later kind 5 request and for the comparison in ReconfToOtherPlmn.
  a_mma_PlmnForReconf[0] = s_mma_Plmn.mcc[0];
  a_mma_PlmnForReconf[1] = s_mma_Plmn.mcc[1];
  a_mma_PlmnForReconf[2] = s_mma_Plmn.mnc;
}
