// GMM's SIM files KcGPRS and LOCIGPRS through SMM, their defaults and the
// location-data resets; RAI and LAI comparison, the forbidden PLMNs for
// GPRS, MM's forbidden location areas, and the return to the cell before
// a failed reselection.
#include <cstring>

#include "gmm1rows.h"

namespace {

// Keeps GMM's location data and key in step with the SIM: reads and writes are posted to SMM, and
// the answers fill the working globals and the card images s_gmm_SapGloci and s_gmm_SapGkc.
// v_gmm_SapReq holds one bit per file, set by a request and cleared by its answer; after a read
// answer GMM leaves its state once no bit is left. The RAI and PLMN tests work on raw octets and
// serve the TLLI and identity choices of the senders. The last part restores a stored cell and
// resumes what its state was doing.
enum : u32 { GD_READ_INDEX = 0xD3240100, GD_UPD_CNF_INDEX = 0xD3240200, GD_UPD_ERR_INDEX = 0xD3240300,
             GD_UPD_INDEX = 0xD3240400, GD_READ_CNF_INDEX = 0xD3020400, GD_READ_ERR_INDEX = 0xD3020500,
             GD_RETRIEVE_STATE = 0xD32C0600, GD_RETRIEVE_NONE = 0xD32C06FF };
enum : u8 { KC_LENGTH = 9, LOCI_LENGTH = 14 };
enum : u16 { LAC_NONE = 0xFFFE };

// Any index other than LOCI maps to the KC bit, so callers check Known first.
u8 BitOf(u8 vp_SimIndex) { return vp_SimIndex == GMM_SIM_LOCI ? GMM_SAP_LOCI : GMM_SAP_KC; }
bool Known(u8 vp_SimIndex) { return vp_SimIndex == GMM_SIM_KC || vp_SimIndex == GMM_SIM_LOCI; }

// Record layout: P-TMSI in octets 0 to 3, signature 4 to 6, LAI 7 to 11, RAC 12, update status 13,
// together 14. The caller guarantees the full length.
void TakeLoci(const u8* pp_Data) {
  // The card holds four octets; the identity's type octet is added here.
  s_gmm_Ptmsi.a_Ptmsi[0] = 0xF4;
  std::memcpy(&s_gmm_Ptmsi.a_Ptmsi[1], pp_Data, 4);
  std::memcpy(s_gmm_PtmsiSignature.a_Sig, pp_Data + 4, 3);
  std::memcpy(s_gmm_Rai.a_Lai, pp_Data + 7, 5);
  s_gmm_Rai.v_Rac = pp_Data[12];
  // A status the card should not hold counts as not updated.
  v_gmm_GprsUpdateStatus = pp_Data[13] <= GMM_GU3 ? pp_Data[13] : u8{GMM_GU2};
  std::memcpy(&s_gmm_SapGloci, pp_Data, LOCI_LENGTH);
  // Must follow the copy, which brought in the card's own status octet.
  s_gmm_SapGloci.v_RaUpdateStatus = v_gmm_GprsUpdateStatus;
}

void TakeKc(const u8* pp_Data) {
  std::memcpy(a_gmm_CiphKeyGprs, pp_Data, 8);
  // The working sequence number is three bits: octet 0x0A gives 2. The card image keeps the octet
  // unmasked.
  v_gmm_CiphKeySeqGprs = pp_Data[8] & 7;
  std::memcpy(s_gmm_SapGkc.a_CiphKeyGprs, pp_Data, 8);
  s_gmm_SapGkc.v_CiphKeySeqGprs = pp_Data[8];
}

// The file's data of a read answer, when it holds the whole record.
const u8* ReadRecord(u8 vp_Length) {
  const u16 vl_Body = gmm_BodyLength(p_gmm_InFsmMsgPtr);
  constexpr u16 kHead = offsetof(t_sap_BinaryReadCnf, a_BinaryData) - sizeof(t_MsgHeader);
  // The body must reach past the head before v_LengthData may be read. Then the stated data length
  // is checked as well, and either one too short gives null. The result points into the input
  // message, so it has to be copied while that message lives.
  if (vl_Body < kHead + vp_Length) return nullptr;
  const auto* pl_Cnf = reinterpret_cast<const t_sap_BinaryReadCnf*>(p_gmm_InFsmMsgPtr);
  return pl_Cnf->v_LengthData >= vp_Length ? pl_Cnf->a_BinaryData : nullptr;
}

u8 IndexOfInput() { return gmm_BodyLength(p_gmm_InFsmMsgPtr) >= 1 ? gmm_Body(p_gmm_InFsmMsgPtr)[0] : 0; }

void SetPlmn(u8* pp_Lai, const T_plmn_selected& rp_Plmn) {
  pp_Lai[0] = rp_Plmn.mcc[0];
  pp_Lai[1] = rp_Plmn.mcc[1];
  pp_Lai[2] = rp_Plmn.mnc;
}

T_plmn_selected HomePlmn() {
  T_plmn_selected sl_Home{};
  guf5_5StHomePlmn(a_mma_Imsi, &sl_Home);
  return sl_Home;
}

// Null means no change of state. A write still outstanding also holds a bit in v_gmm_SapReq and so
// delays the move.
const t_OperationDescriptor* AfterRead() { return v_gmm_SapReq == 0 ? s_gmm_DeregNoCellAvailable : nullptr; }

// An answer too short to name its file ends the reading: the files still
// outstanding take their defaults.
const t_OperationDescriptor* NamelessAnswer(u32 vp_GdCode) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_GdCode);
  if ((v_gmm_SapReq & GMM_SAP_KC) != 0) gmm44_03SetDefaultKcGprs();
  if ((v_gmm_SapReq & GMM_SAP_LOCI) != 0) gmm44_02SetDefaultLociGprs();
  v_gmm_SapReq &= static_cast<u8>(~(GMM_SAP_KC | GMM_SAP_LOCI));
  return AfterRead();
}

}  // namespace

t_Rai gmm_LociRai() {
  t_Rai sl_Rai;
  std::memcpy(sl_Rai.a_Lai, s_gmm_SapGloci.a_Rai, 5);
  sl_Rai.v_Rac = s_gmm_SapGloci.a_Rai[5];
  return sl_Rai;
}

// Returns 0 once the read is posted, 255 for an unknown file or no memory; in both failures
// v_gmm_SapReq is unchanged.
u8 gmm36_01SendMobiSapBinaryReadReq(u8 vp_SimIndex) {
  if (!Known(vp_SimIndex)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_INDEX | vp_SimIndex);
    return 255;
  }
  auto* pl_Req = gmm_NewBody<u8>(1);
  if (pl_Req == nullptr) return 255;
  *pl_Req = vp_SimIndex;
  v_gmm_SapReq |= BitOf(vp_SimIndex);
  gmm43_02PmbP1(pl_Req, PROCESS_SMM, MOBI_SMM_BINARY_READ_REQ);
  return 0;
}

void gmm36_04SendMobiSapBinaryUpdateReq(u8 vp_SimIndex) {
  if (!Known(vp_SimIndex)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPD_INDEX | vp_SimIndex);
    return;
  }
  // The structure's offsets count from the message header while gmm_NewBody counts the body, so
  // the header is subtracted here and the request is addressed through gmm_MsgOf.
  constexpr u16 kHead = offsetof(t_sap_BinaryUpdReq, a_BinaryData) - sizeof(t_MsgHeader);
  const u8 vl_Length = vp_SimIndex == GMM_SIM_KC ? KC_LENGTH : LOCI_LENGTH;
  auto* pl_Body = gmm_NewBody<u8>(kHead + vl_Length);
  if (pl_Body == nullptr) return;
  auto* pl_Req = reinterpret_cast<t_sap_BinaryUpdReq*>(gmm_MsgOf(pl_Body));
  pl_Req->v_IndexId = vp_SimIndex;
  pl_Req->v_LengthData = vl_Length;
  if (vp_SimIndex == GMM_SIM_KC) {
    std::memcpy(s_gmm_SapGkc.a_CiphKeyGprs, a_gmm_CiphKeyGprs, 8);
    s_gmm_SapGkc.v_CiphKeySeqGprs = v_gmm_CiphKeySeqGprs;
    std::memcpy(pl_Req->a_BinaryData, &s_gmm_SapGkc, KC_LENGTH);
  } else {
    // With GU2 or GU3 the card keeps the identities last registered or deleted.
    if (v_gmm_GprsUpdateStatus == GMM_GU1) {
      std::memcpy(s_gmm_SapGloci.a_Ptmsi, &s_gmm_Ptmsi.a_Ptmsi[1], 4);
      std::memcpy(s_gmm_SapGloci.a_PtmsiSignature, s_gmm_PtmsiSignature.a_Sig, 3);
      std::memcpy(s_gmm_SapGloci.a_Rai, s_gmm_Rai.a_Lai, 5);
      s_gmm_SapGloci.a_Rai[5] = s_gmm_Rai.v_Rac;
    }
    // The status is written in every case, so under GU2 or GU3 the card gets the new status beside
    // the older identities.
    s_gmm_SapGloci.v_RaUpdateStatus = v_gmm_GprsUpdateStatus;
    std::memcpy(pl_Req->a_BinaryData, &s_gmm_SapGloci, LOCI_LENGTH);
  }
  v_gmm_SapReq |= BitOf(vp_SimIndex);
  gmm43_02PmbP1(pl_Body, PROCESS_SMM, MOBI_SMM_BINARY_UPDATE_REQ);
}

void gmm36_02DealMobiSapBinaryUpdateCnf(const t_sap_IndexIdMsg* pp_BinaryUpdCnf) {
  // A null message is treated as index 0.
  const u8 vl_Index = pp_BinaryUpdCnf != nullptr ? pp_BinaryUpdCnf->v_IndexId : 0;
  if (!Known(vl_Index)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPD_CNF_INDEX | vl_Index);
    return;
  }
  v_gmm_SapReq &= static_cast<u8>(~BitOf(vl_Index));
}

void gmm36_03DealMobiSapBinaryUpdateErr(const t_sap_MobiErr* pp_BinaryUpdErr) {
  const u8 vl_Index = pp_BinaryUpdErr != nullptr ? pp_BinaryUpdErr->v_IndexId : 0;
  if (!Known(vl_Index)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_UPD_ERR_INDEX | vl_Index);
    return;
  }
  // A failed write is reported to the supervisor and then counts as finished; it is not repeated
  // here.
  gmm31_01SendCapiRegSimErrorInd();
  v_gmm_SapReq &= static_cast<u8>(~BitOf(vl_Index));
}

void gmm44_02SetDefaultLociGprs() {
  s_gmm_Ptmsi = s_gmm_PtmsiUnsignificant;
  s_gmm_PtmsiSignature = s_gmm_PtmsiSignatureUnsignificant;
  // Order matters: the home PLMN fills the first three octets, the reset sets LAC FFFE and RAC FF,
  // and the card image below copies the finished RAI. Nothing is written to the card.
  SetPlmn(s_gmm_Rai.a_Lai, HomePlmn());
  gmm44_14ResetRai(&s_gmm_Rai);
  v_gmm_GprsUpdateStatus = GMM_GU2;
  std::memset(s_gmm_SapGloci.a_Ptmsi, 0xFF, 4);
  std::memset(s_gmm_SapGloci.a_PtmsiSignature, 0xFF, 3);
  std::memcpy(s_gmm_SapGloci.a_Rai, s_gmm_Rai.a_Lai, 5);
  s_gmm_SapGloci.a_Rai[5] = s_gmm_Rai.v_Rac;
  s_gmm_SapGloci.v_RaUpdateStatus = GMM_GU2;
}

void gmm44_03SetDefaultKcGprs() {
  std::memcpy(a_gmm_CiphKeyGprs, a_gmm_CiphKeyGprsUnsignificant, 8);
  v_gmm_CiphKeySeqGprs = GMM_NO_KEY;
  std::memcpy(s_gmm_SapGkc.a_CiphKeyGprs, a_gmm_CiphKeyGprsUnsignificant, 8);
  s_gmm_SapGkc.v_CiphKeySeqGprs = GMM_NO_KEY;
}

void gmm45_02ResetLocData(u8 vp_GprsUpdateStatus, u8 vp_SimUpdate, u8 vp_AllUpdate) {
  if (vp_AllUpdate == 1) {
    s_gmm_Ptmsi = s_gmm_PtmsiUnsignificant;
    s_gmm_PtmsiSignature = s_gmm_PtmsiSignatureUnsignificant;
    std::memset(s_gmm_SapGloci.a_Ptmsi, 0xFF, 4);
    std::memset(s_gmm_SapGloci.a_PtmsiSignature, 0xFF, 3);
    // Works on a copy, so the current RAI stays valid while the card image gets its PLMN with LAC
    // FFFE and RAC FF.
    t_Rai sl_Rai = s_gmm_Rai;
    gmm44_14ResetRai(&sl_Rai);
    std::memcpy(s_gmm_SapGloci.a_Rai, sl_Rai.a_Lai, 5);
    s_gmm_SapGloci.a_Rai[5] = sl_Rai.v_Rac;
    s_gmm_SapGloci.v_RaUpdateStatus = vp_GprsUpdateStatus;
    std::memcpy(a_gmm_CiphKeyGprs, a_gmm_CiphKeyGprsUnsignificant, 8);
    v_gmm_CiphKeySeqGprs = GMM_NO_KEY;
  }
  // Set before the write, because gmm36_04SendMobiSapBinaryUpdateReq takes the status from here
  // and, under GU1, would refill the image from the working values.
  v_gmm_GprsUpdateStatus = vp_GprsUpdateStatus;
  // While a toolkit refresh is running the card is not written; the data in memory has been reset
  // all the same.
  if (v_mma_ChkStkRefreshStart != 0 || vp_SimUpdate != 1) return;
  gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_LOCI);
  // The key's card image was not touched above; the update request copies the cleared key into it.
  if (vp_AllUpdate == 1) gmm36_04SendMobiSapBinaryUpdateReq(GMM_SIM_KC);
}

void gmm45_03ResetLocDataWithoutRai() { gmm45_02ResetLocData(GMM_GU2, 1, 1); }

u8 gmm44_09LaiEquality(const u8* pp_Lai1, const u8* pp_Lai2) { return std::memcmp(pp_Lai1, pp_Lai2, 5) == 0; }

u8 gmm44_10RaiEquality(const t_Rai* pp_Rai1, const t_Rai* pp_Rai2) {
  const bool vl_Equal = gmm44_09LaiEquality(pp_Rai1->a_Lai, pp_Rai2->a_Lai) && pp_Rai1->v_Rac == pp_Rai2->v_Rac;
  // The comparison has a side effect: a different RAI drops the remaining T3302 time, which the
  // update request consults when it chooses its type.
  if (!vl_Equal) v_gmm_T3302RemainingTime = 0;
  return vl_Equal;
}

// Leaves the PLMN in the first three octets alone.
void gmm44_14ResetRai(t_Rai* pp_Rai) {
  pp_Rai->a_Lai[3] = 0xFF;
  pp_Rai->a_Lai[4] = 0xFE;
  pp_Rai->v_Rac = 0xFF;
}

bool gmm44_15TestValidPLMN(const u8* pp_Plmn) {
  static const u8 kNone[3] = {0xFF, 0xFF, 0xFF}, kZero[3] = {0, 0, 0};
  // A PLMN of all FF or all 00 counts as absent; other values are not examined further.
  return std::memcmp(pp_Plmn, kNone, 3) != 0 && std::memcmp(pp_Plmn, kZero, 3) != 0;
}

bool gmm44_16TestLacRacUnsignificant(const u8* pp_Rai) {
  // The LAC is octets 3 and 4, high octet first: FF FE gives 0xFFFE. Despite the name, the RAC in
  // octet 5 plays no part.
  const u16 vl_Lac = static_cast<u16>(pp_Rai[3] << 8 | pp_Rai[4]);
  return vl_Lac == LAC_NONE || vl_Lac == 0x0000 || vl_Lac == 0xFFFF;
}

bool gmm44_18TestPlmnForbidden(const u8* pp_Plmn) {
  for (const t_PlmnElmt& rl_E : a_gmm_ForbiddenPlmnList) {
    if (rl_E.v_Present == 1 && std::memcmp(rl_E.a_Plmn, pp_Plmn, 3) == 0) return true;
  }
  return false;
}

void gmm44_17StorePlmnForbidden(const u8* pp_Plmn) {
  u8 al_Home[3];
  SetPlmn(al_Home, HomePlmn());
  // The home PLMN is never entered in the list.
  if (std::memcmp(al_Home, pp_Plmn, 3) == 0) return;
  for (t_PlmnElmt& rl_E : a_gmm_ForbiddenPlmnList) {
    if (rl_E.v_Present == 0) {
      rl_E.v_Present = 1;
      std::memcpy(rl_E.a_Plmn, pp_Plmn, 3);
      return;
    }
  }
  // With no free entry, the first one is dropped, the others move down and the new PLMN goes last.
  // The ranges overlap, hence memmove.
  std::memmove(&a_gmm_ForbiddenPlmnList[0], &a_gmm_ForbiddenPlmnList[1],
               sizeof(t_PlmnElmt) * (GMM_FORB_PLMN_MAX - 1));
  t_PlmnElmt& rl_Last = a_gmm_ForbiddenPlmnList[GMM_FORB_PLMN_MAX - 1];
  rl_Last.v_Present = 1;
  std::memcpy(rl_Last.a_Plmn, pp_Plmn, 3);
}

bool gmm44_01ForbiddenLaiList(const u8* pp_Lai) {
  for (const auto& rl_Lai : a_mma_LaiNotAllowed) {
    if (std::memcmp(rl_Lai, pp_Lai, 5) == 0) return true;
  }
  return false;
}

// ---------------------------------------------------------------- reading

GMM_HANDLER(gmm02_04MobiSapBinaryReadCnf) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < 1) return NamelessAnswer(GD_READ_CNF_INDEX);
  const u8 vl_Index = IndexOfInput();
  // An unknown index clears no bit and changes no state.
  if (!Known(vl_Index)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_CNF_INDEX | vl_Index);
    return nullptr;
  }
  // A record shorter than the file counts as a read error: defaults.
  if (vl_Index == GMM_SIM_KC) {
    if (const u8* pl_D = ReadRecord(KC_LENGTH)) TakeKc(pl_D); else gmm44_03SetDefaultKcGprs();
  } else {
    if (const u8* pl_D = ReadRecord(LOCI_LENGTH)) TakeLoci(pl_D); else gmm44_02SetDefaultLociGprs();
  }
  v_gmm_SapReq &= static_cast<u8>(~BitOf(vl_Index));
  return AfterRead();
}

GMM_HANDLER(gmm02_05MobiSapBinaryReadErr) {
  gmm_Take(pp_Object);
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < 1) return NamelessAnswer(GD_READ_ERR_INDEX);
  const u8 vl_Index = IndexOfInput();
  if (!Known(vl_Index)) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, GD_READ_ERR_INDEX | vl_Index);
    return nullptr;
  }
  // The defaults take the place of the unreadable file, so reading ends the same way as after a
  // good answer.
  if (vl_Index == GMM_SIM_KC) gmm44_03SetDefaultKcGprs(); else gmm44_02SetDefaultLociGprs();
  v_gmm_SapReq &= static_cast<u8>(~BitOf(vl_Index));
  return AfterRead();
}

// The write answers of every state.
void gmm36_UpdateCnf() {
  // Without a body there is no index to read, and the answer is ignored.
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < 1) return;
  gmm36_02DealMobiSapBinaryUpdateCnf(reinterpret_cast<const t_sap_IndexIdMsg*>(p_gmm_InFsmMsgPtr));
}

void gmm36_UpdateErr() {
  if (gmm_BodyLength(p_gmm_InFsmMsgPtr) < 1) return;
  gmm36_03DealMobiSapBinaryUpdateErr(reinterpret_cast<const t_sap_MobiErr*>(p_gmm_InFsmMsgPtr));
}

// ---------------------------------------------------------------- previous cell

namespace {

// Services 0, 1 and 2 give attach types 1, 2 and 3, the range the attach request accepts.
u8 AttachTypeOfService() { return static_cast<u8>(v_gmm_ReqService + 1); }
u8 UpdateTypeOfService() { return v_gmm_ReqService == 2 ? u8{1} : u8{0}; }

// False means no time was left; the caller then acts at once instead of waiting.
bool RestartRemainder(t_OperationType vp_Timer, u32 vp_Left) {
  if (vp_Left == 0) return false;
  gmm41_StartFor(vp_Timer, vp_Left);
  return true;
}

}  // namespace

// Returns the state to continue in, or null if none can be resumed. That state can differ from the
// stored one, because a wait that has run out turns into a new attach or update.
const t_OperationDescriptor* gmm44_06RetrieveStoredCellIdentity() {
  v_gmm_NewCampedCell = 0;
  const u32 vl_Stored = v_gmm_StoredFsmState;
  // The stored index is used up by this call, after its value has been saved.
  v_gmm_StoredFsmState = 0xFFFFFFFF;
  // RAI, cell and network mode are restored before any request below, since the attach and update
  // senders read them.
  s_gmm_Rai = s_gmm_StoredRai;
  v_gmm_CellIdentity = v_gmm_StoredCellIdentity;
  v_gmm_Nmo = v_gmm_StoredNmo;
  const t_OperationDescriptor* pl_State = nullptr;
  for (const t_gmm_StateInfo& rl_I : a_gmm_StateInfo) {
    if (rl_I.v_Index == vl_Stored) pl_State = rl_I.p_State;
  }
  if (pl_State == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RETRIEVE_NONE);
    return nullptr;
  }
  if (pl_State == s_gmm_DeregAttemptingToAttach) {
    // With time left on T3302 GMM goes on waiting; at zero the attach is sent now and the state
    // becomes attach initiated.
    if (RestartRemainder(T3302, v_gmm_StoredT3302Timeout)) return pl_State;
    gmm34_01SendLlmUnitDataAttachReq(AttachTypeOfService());
    return s_gmm_RegAttachInitiated;
  }
  if (pl_State == s_gmm_DeregInitiated) {
    // Detach types 1 and 3 are sent again; for other types the state is resumed without a message.
    if (v_gmm_DetachType == 1 || v_gmm_DetachType == 3) gmm34_05SendLlmUnitDataDetachReq(v_gmm_DetachType);
    return pl_State;
  }
  if (pl_State == s_gmm_RegAttachInitiated) {
    gmm34_01SendLlmUnitDataAttachReq(AttachTypeOfService());
    return pl_State;
  }
  if (pl_State == s_gmm_RegNormalService) {
    // T3312 goes on with its remainder; if it had none, T3314 is started instead.
    if (!RestartRemainder(T3312, v_gmm_StoredT3312Timeout)) gmm41_01StartTimer(T3314);
    return pl_State;
  }
  if (pl_State == s_gmm_RegImsiDetachInitiated) {
    gmm34_05SendLlmUnitDataDetachReq(2);
    return pl_State;
  }
  if (pl_State == s_gmm_RegAttemptingToUpdateMm) {
    if (RestartRemainder(T3302, v_gmm_StoredT3302Timeout)) return pl_State;
    gmm34_02SendLlmUnitDataUpdateReq(1);
    return s_gmm_RoutingAreaUpdatingInitiated;
  }
  if (pl_State == s_gmm_RegNoCellAvailable) {
    // At most one timer resumes, T3302 before T3312. If neither had time left and GMM is still
    // READY, it goes to STANDBY and T3312 starts afresh.
    if (!RestartRemainder(T3302, v_gmm_StoredT3302Timeout) && !RestartRemainder(T3312, v_gmm_StoredT3312Timeout) &&
        v_gmm_GmmState == GMM_READY) {
      gmm35_01SendRrGprsStateReq(GMM_STANDBY);
      gmm41_01StartTimer(T3312);
    }
    return pl_State;
  }
  if (pl_State == s_gmm_RegAttemptingToUpdate) {
    if (RestartRemainder(T3302, v_gmm_StoredT3302Timeout)) return pl_State;
    gmm34_02SendLlmUnitDataUpdateReq(UpdateTypeOfService());
    return s_gmm_RoutingAreaUpdatingInitiated;
  }
  if (pl_State == s_gmm_RoutingAreaUpdatingInitiated) {
    gmm34_02SendLlmUnitDataUpdateReq(UpdateTypeOfService());
    return pl_State;
  }
  // These states have no timer to resume and no request to repeat.
  if (pl_State == s_gmm_DeregLimitedService || pl_State == s_gmm_DeregNoCellAvailable ||
      pl_State == s_gmm_DeregAttachNeeded || pl_State == s_gmm_RegLimitedService ||
      pl_State == s_gmm_RegUpdateNeeded) {
    return pl_State;
  }
  // The state is in the table, but no branch above knows how to resume it.
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_RETRIEVE_STATE);
  return nullptr;
}
