// MM's data operations: status setters, the forbidden PLMN and location-area
// lists, the reset of conditions and the initialisation of the context.
#include <cstring>

#include "mma0int.h"
#include "mma12locupd.h"

namespace {
// The serving area after initialisation, which is also copied into the other areas set there.
const u8 kNoLai[MMA_LAI] = {0, 0, 0, 0, 0xFE};
bool SameLai(const u8* pp_A, const u8* pp_B) { return std::memcmp(pp_A, pp_B, MMA_LAI) == 0; }
// A row of zeros marks a free slot in the forbidden list.
bool LaiFree(const u8* pp_Lai) {
  static const u8 kZero[MMA_LAI] = {};
  return SameLai(pp_Lai, kZero);
}
}  // namespace

bool mma_SamePlmn(const T_plmn_selected& rp_A, const T_plmn_selected& rp_B) { return guf5_13CmpPlmn(&rp_A, &rp_B); }
// Only an all-zero PLMN counts as not set; the FF FF FF used elsewhere for none passes as set
// here.
bool mma_PlmnSet(const T_plmn_selected& rp_P) { return rp_P.mcc[0] != 0 || rp_P.mcc[1] != 0 || rp_P.mnc != 0; }

// Any FF octet or a location area code of 0000 makes the area invalid. 00 F1 10 00 01 passes,
// while the code FFFE written for a deleted area fails through its FF.
bool mma_LaiValid(const u8* pp_Lai) {
  for (u8 i = 0; i < MMA_LAI; ++i) {
    if (pp_Lai[i] == 0xFF) return false;
  }
  return pp_Lai[3] != 0 || pp_Lai[4] != 0;
}

// Home PLMN with the code FFFE, which means no valid location area, so mma_LaiValid refuses the
// result.
void mma_HomeLai(u8* pp_Lai) {
  pp_Lai[0] = s_mma_HomePlmn.mcc[0];
  pp_Lai[1] = s_mma_HomePlmn.mcc[1];
  pp_Lai[2] = s_mma_HomePlmn.mnc;
  pp_Lai[3] = 0xFF;
  pp_Lai[4] = 0xFE;
}

// One octet other than FF is enough, so a TMSI of all zeros counts as held.
bool mma_TmsiHeld() {
  for (u8 b : a_mma_Tmsi) {
    if (b != 0xFF) return true;
  }
  return false;
}

bool mma0_05LaiDiffLastAccepted() { return !SameLai(a_mma_Lai, a_mma_LaiLastLuAccepted); }
bool mma0_06NewLai() { return !SameLai(a_mma_Lai, a_mma_OldLai); }

// Zero counts one more attempt, any other value starts again from 0. The count stops at 255, since
// wrapping to 0 would look like no attempt at all.
void mma0_09SetAttCountT3211(u8 vp_V) {
  if (vp_V == 0) {
    if (v_mma_AttemptCounter < 255) ++v_mma_AttemptCounter;
  } else {
    v_mma_AttemptCounter = 0;
  }
}

// Three octets are needed before the third may be read; a shorter message gives 255 for no cause.
void mma0_10StLuRejCause() {
  // The cause octet follows the PD and type of the received message.
  v_mma_LuRejCause = mma_L3Length() > 2 ? mma_L3()[2] : 255;
}

void mma0_13SetUpdStat(u8 vp_V) { v_mma_UpdateStatus = vp_V; }
void mma0_14SetRegType(u8 vp_V) { v_mma_RegistrationType = vp_V; }
void mma0_25SetMode(u8 vp_V) { v_mma_RegMode = vp_V; }
// Writes the same variable as mma0_25SetMode, so the later call of the two wins.
void mma6_17SetRegMode(u8 vp_V) { v_mma_RegMode = vp_V; }
void mma0_15ResetT3213Counter() { v_mma_T3213Counter = 1; }

// True only when the counter stands at 3, and asking changes it: the counter returns to 1 and the
// running flag is cleared, so a second call at once gives false. The counting itself is done
// elsewhere.
bool mma0_28LastT3213() {
  if (v_mma_T3213Counter != 3) return false;
  v_mma_T3213Counter = 1;
  v_mma_ChkT3213Running = 0;
  return true;
}

bool mma0_22HomePlmn() { return guf5_4HomePlmn(&s_mma_Plmn); }

// True when no entry is both possible and free of either forbidden mark, hence also for an empty
// list. The marks are as fresh as the last mma0_33UpdateAutoPlmnListWithForb.
bool mma0_23Eol() {
  for (u8 i = 0; i < v_mma_NbOfElementsInPlmnList; ++i) {
    const u8 f = a_mma_PlmnList[i].flags;
    if ((f & MMA_POSS) != 0 && (f & MMA_FORB_MASK) == 0) return false;
  }
  return true;
}

// Remembers the serving PLMN as refused; mma0_32NewPlmnAllowed stays false until the serving area
// belongs to another PLMN.
void mma0_31SetLastPlmnNotAll() { s_mma_LastPlmnNotAll = mma_PlmnOf(a_mma_Lai); }
bool mma0_32NewPlmnAllowed() { return !mma_SamePlmn(mma_PlmnOf(a_mma_Lai), s_mma_LastPlmnNotAll); }

// Zero adds the selected PLMN to the forbidden list, any other value removes it. Both ways end by
// marking the PLMN list again, so its flags follow the change.
void mma0_24UpdateForbPlmn(u8 vp_V) {
  if (vp_V == 0) {
    bool vl_Listed = false;
    // Bounded by the array as well as by the count, so a count that is too large cannot lead past
    // the end.
    for (u8 i = 0; i < v_mma_ForbPlmnNb && i < MMA_FORB_PLMN_MAX; ++i) vl_Listed |= mma_SamePlmn(a_mma_ForbPlmn[i], s_mma_Plmn);
    if (!vl_Listed) {
      if (v_mma_ForbPlmnNb < MMA_FORB_PLMN_MAX) {
        a_mma_ForbPlmn[v_mma_ForbPlmnNb++] = s_mma_Plmn;
      } else {
        // A full list loses its oldest entry: A, B, ..., Z becomes B, ..., Z, new, and the count
        // stays at the maximum.
        std::memmove(&a_mma_ForbPlmn[0], &a_mma_ForbPlmn[1], sizeof(T_plmn_selected) * (MMA_FORB_PLMN_MAX - 1));
        a_mma_ForbPlmn[MMA_FORB_PLMN_MAX - 1] = s_mma_Plmn;
      }
    }
  } else {
    u8 vl_Kept = 0;
    const u8 vl_Nb = v_mma_ForbPlmnNb < MMA_FORB_PLMN_MAX ? v_mma_ForbPlmnNb : u8{MMA_FORB_PLMN_MAX};
    for (u8 i = 0; i < vl_Nb; ++i) {
      // Packs the list in place, which works because vl_Kept never passes i. Removing B from A, B,
      // C copies C to slot 1 and leaves vl_Kept at 2; slot 2 is then overwritten.
      if (!mma_SamePlmn(a_mma_ForbPlmn[i], s_mma_Plmn)) a_mma_ForbPlmn[vl_Kept++] = a_mma_ForbPlmn[i];
    }
    // The extraction flag is raised only if something was removed, not when the PLMN was absent.
    if (vl_Kept != vl_Nb) {
      v_mma_ChkForbPlmnExtract = 1;
      // Every freed slot, so that no stale copy is still found forbidden.
      for (u8 i = vl_Kept; i < vl_Nb; ++i) a_mma_ForbPlmn[i] = {{0xFF, 0xFF}, 0xFF};
    }
    v_mma_ForbPlmnNb = vl_Kept;
  }
  mma0_33UpdateAutoPlmnListWithForb();
}

void mma0_33UpdateAutoPlmnListWithForb() {
  for (u8 i = 0; i < v_mma_NbOfElementsInPlmnList; ++i) {
    T_plmn_list& rl_E = a_mma_PlmnList[i];
    const T_plmn_selected vl_P = {{rl_E.mcc[0], rl_E.mcc[1]}, rl_E.mnc};
    u8 vl_Forb = MMA_NOT_FORB;
    for (u8 f = 0; f < v_mma_ForbPlmnNb && f < MMA_FORB_PLMN_MAX; ++f) {
      if (mma_SamePlmn(vl_P, a_mma_ForbPlmn[f])) vl_Forb = MMA_FORB;
    }
    // Runs after the permanent list, so a PLMN found in both ends up marked as temporarily
    // forbidden.
    for (u8 t = 0; t < v_mma_TmpForbPlmnNb && t < MMA_TMP_FORB_MAX; ++t) {
      if (mma_SamePlmn(vl_P, a_mma_TmpForbPlmn[t])) vl_Forb = MMA_TMP_FORB;
    }
    // Replaces only the forbidden field; the other bits, such as MMA_POSS, keep their values.
    rl_E.flags = static_cast<u8>((rl_E.flags & ~MMA_FORB_MASK) | vl_Forb << MMA_FORB_SHIFT);
  }
}

// Compares the serving PLMN with every slot and ignores the count. A hit also records that PLMN
// through mma0_31SetLastPlmnNotAll, so this check is not free of side effects.
bool mma3_44CheckForbPlmnList() {
  const T_plmn_selected vl_Serving = mma_PlmnOf(a_mma_Lai);
  for (const T_plmn_selected& rl_P : a_mma_ForbPlmn) {
    if (mma_SamePlmn(vl_Serving, rl_P)) {
      mma0_31SetLastPlmnNotAll();
      return true;
    }
  }
  return false;
}

bool mma3_29ForbLaiList() {
  // While such a request is pending with registration type 1, the list is passed over and no area
  // counts as forbidden.
  if (v_mma_RegSetPlmnModeReqPend == 1 && v_mma_RegistrationType == 1) return false;
  for (const u8* pl_Lai : a_mma_LaiNotAllowed) {
    if (SameLai(pl_Lai, a_mma_Lai)) return true;
  }
  return false;
}

// Puts the serving area in front and lets the last row fall off. An area already listed returns
// early and keeps its place, so the list holds no duplicates and is not reordered.
void mma3_23AddForbLaiList() {
  for (const u8* pl_Lai : a_mma_LaiNotAllowed) {
    if (SameLai(pl_Lai, a_mma_Lai)) return;
  }
  std::memmove(a_mma_LaiNotAllowed[1], a_mma_LaiNotAllowed[0], MMA_LAI * (MMA_FORB_LAI_MAX - 1));
  std::memcpy(a_mma_LaiNotAllowed[0], a_mma_Lai, MMA_LAI);
}

void mma3_45RemoveLaiFromForbLaiList(const u8* pp_Lai) {
  for (u8 i = 0; i < MMA_FORB_LAI_MAX; ++i) {
    // A zero area matches every free slot; without the second test, removing it would shift the
    // list for nothing.
    if (!SameLai(a_mma_LaiNotAllowed[i], pp_Lai) || LaiFree(a_mma_LaiNotAllowed[i])) continue;
    // Closes the gap with the rows behind it. With 15 rows and a match at 3, rows 4 to 14 move
    // down by one and row 14 is cleared; a match in the last row moves nothing.
    std::memmove(a_mma_LaiNotAllowed[i], a_mma_LaiNotAllowed[i + 1], MMA_LAI * (MMA_FORB_LAI_MAX - 1 - i));
    std::memset(a_mma_LaiNotAllowed[MMA_FORB_LAI_MAX - 1], 0, MMA_LAI);
    return;
  }
}

void mma3_28EraseForbLaiList() { std::memset(a_mma_LaiNotAllowed, 0, sizeof a_mma_LaiNotAllowed); }

void mma3_24CheckRrRelInd() {
  const T_FsmMsg* pl_In = p_mma_InFsmMsgPtr;
  // The reason is read only if the body reaches that far; otherwise it becomes 255, which then
  // also ends a re-establishment, as does every reason but 2.
  v_mma_RelReason = mma_BodyLength(pl_In) > offsetof(T_rr_release_ind, reason)
                        ? mma_BodyAs<const T_rr_release_ind>(p_mma_InFsmMsgPtr)->reason
                        : u8{255};
  if (v_mma_RelReason != 2) v_mma_ChkReestInWork = 0;
}

// The cause is written only when a status is due; the flag is returned but not cleared, so the
// caller has to do that.
u8 mma3_26StatusToSent() {
  if (v_mma_StatusToBeSent != 0) v_mma_MmStatus = MM_CAUSE_IE_NON_EXISTENT;
  return v_mma_StatusToBeSent;
}

// Back to the state without a SIM: no TMSI, no IMSI, no acting home PLMN and the listed flags at
// 0. Lists, timers and locations are not touched by its own writes, unlike in mma3_04InternalInit.
void mma2_03ResetAllCond() {
  std::memset(a_mma_Tmsi, 0xFF, sizeof a_mma_Tmsi);
  v_mma_ImsiLen = 0;
  for (u8* pl_Flag : {&v_mma_ChkAtt, &v_mma_ChkAuthFailure, &v_mma_ChkCmPend, &v_mma_ChkEcCellPresent,
                      &v_mma_ChkEstInWork, &v_mma_ChkImsidet, &v_mma_ChkPdnOrReset, &v_mma_ChkReestInWork,
                      &v_mma_ChkSimPresent, &v_mma_ChkSpecProc, &v_mma_ChkVlrError, &v_mma_ChkIncomingCall,
                      &v_mma_GmmActivated, &v_mma_ChkGmmSuspended, &v_mma_ChkGprsDedicatedMode,
                      &v_mma_ChkRefreshPending, &v_mma_EnterInNmo3Cell, &v_mma_ClassBReqDuringCall,
                      &v_mma_CombinedUpdateWithImsiAttach, &v_mma_SendMmCmCsConnectionRelInd,
                      &v_mma_RrAbortIndReceived, &v_mma_HPLMNOrHigherPriorityPLMN_OnGoing,
                      &v_mma_RefreshInProgress}) {
    *pl_Flag = 0;
  }
  const T_plmn_selected vl_None = {{0xFF, 0xFF}, 0xFF};
  guf5_19SetActingHplmn(&vl_None);
}

// Deletes one item by kind: 1 the TMSI, 2 the location area, 3 the key, 4 its sequence number;
// another kind does nothing.
void mma2_04DelInformation(u8 vp_Kind) {
  switch (vp_Kind) {
    case 1: std::memset(a_mma_Tmsi, 0xFF, sizeof a_mma_Tmsi); break;
    case 2:
      // Keeps the PLMN last accepted and marks only the area as deleted: 00 F1 10 00 01 becomes 00
      // F1 10 FF FE, both for the SIM and for the next update.
      std::memcpy(a_mma_LaiForSim, a_mma_LaiLastLuAccepted, 3);
      a_mma_LaiForSim[3] = 0xFF;
      a_mma_LaiForSim[4] = 0xFE;
      std::memcpy(a_mma_LaiForLu, a_mma_LaiForSim, MMA_LAI);
      break;
    case 3: std::memset(a_mma_CiphKey, 0xFF, sizeof a_mma_CiphKey); break;
    case 4: v_mma_CiphKeySeq = 7; break;
    default: break;
  }
}

void mma10_10DelSimData() {
  for (u8 k = 1; k <= 4; ++k) mma2_04DelInformation(k);
  // Builds the message that the next call sends to RR, so the two must stay together, and after
  // the deletions.
  mma4_07CreateRrParaMsg(10);
  mma7_01PmbP0(PROCESS_RR, RR_NEW_LA_PARAM_REQ);
}

void mma3_04InternalInit() {
  mma_InitCtable();
  v_mma_AttemptCounter = 0;
  v_mma_PdTi = v_mma_LocupdTime = v_mma_TimerHplmn = 0;
  v_mma_LocUpdType = 255;
  v_mma_ManualRegistration = 255;
  v_mma_ChkReturnLast = v_mma_ChkNMO1LUfirst = v_mma_ChkDelaySwitchClassCnf = v_mma_ChkStkRefreshStart = 0;
  v_mma_ServType = 0;
  v_mma_TmsiLen = 0;
  v_mma_ForbPlmnNb = v_mma_TmpForbPlmnNb = v_mma_NbOfElementsInPlmnList = v_mma_NbOfPreferedPlmn = 0;
  v_mma_LuRejCause = v_mma_RelReason = v_mma_MmStatus = 255;
  v_mma_UpdateStatus = MMA_NO_REGISTRATION;
  v_mma_CiphKeySeq = 7;
  v_mma_T3213Counter = 1;
  v_mma_SavedCallType = 255;
  for (u8* pl_Flag : {&v_mma_ChkT3210Running, &v_mma_ChkT3211_running, &v_mma_ChkT3212Running,
                      &v_mma_ChkT3220Running, &v_mma_ChkT3230Running, &v_mma_ChkT3240Running,
                      &v_mma_ChkT3213Running, &v_mma_ChkTmmaForbLaiRunning, &v_mma_ChkTmmaHplmnRunning}) {
    *pl_Flag = 0;
  }
  v_mma_ChkRegReqPend = v_mma_ChkRegSent = v_mma_GmmActivated = v_mma_GprsAttCounter = 0;
  // Current and old network mode get different values, 254 and 255, so they compare as unequal
  // from the start.
  v_mma_CurrentService = MMA_SRV_NOT_YET;
  v_mma_Nmo = 254;
  v_mma_OldNmo = 255;
  v_mma_SplitPgCycle = 255;
  v_mma_ChkGmmSuspended = v_mma_ChkGprsDedicatedMode = v_mma_GprsServiceStarted = v_mma_EnterInNmo3Cell = 0;
  v_mma_CombinedUpdateWithImsiAttach = v_mma_ClassBReqDuringCall = v_mma_SuspendForManualSearching = 0;
  v_mma_GprsRejCause = 0;
  v_mma_RrClass = 255;
  std::memset(a_mma_AccessCtrl, 0, sizeof a_mma_AccessCtrl);
  // The key is zeroed here but filled with FF when deleted; in both cases sequence number 7 is
  // what says that no key is held.
  std::memset(a_mma_CiphKey, 0, sizeof a_mma_CiphKey);
  std::memset(a_mma_Tmsi, 0xFF, sizeof a_mma_Tmsi);
  // Must come before the loop below, which copies this area into the update, last accepted,
  // routing and reported areas.
  std::memcpy(a_mma_Lai, kNoLai, MMA_LAI);
  for (u8* pl_Lai : {a_mma_LaiForLu, a_mma_LaiLastLuAccepted, s_mma_Rai.a_Lai, a_mma_LaiOfRegStateInd}) {
    std::memcpy(pl_Lai, a_mma_Lai, MMA_LAI);
  }
  s_mma_Rai.v_Rac = 0;
  v_mma_cell_identity[1] = 0;
  mma3_28EraseForbLaiList();
  // Started only after the running flags were cleared above; the other way round, a flag set by
  // the start would be lost.
  mma2_05StartTimer(TMMA_FORB_LAI);
  s_mma_Plmn = s_mma_LastPlmnNotAll = {};
  std::memset(a_mma_ForbPlmn, 0, sizeof a_mma_ForbPlmn);
  std::memset(a_mma_PlmnList, 0, sizeof a_mma_PlmnList);
  std::memset(a_mma_Sres, 0, sizeof a_mma_Sres);
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = v_mma_UserPlmnSearchOnGoing = 0;
  mma0_37SClearTemporaryForbiddenPLMN();
  // A partial refresh still kept is released here, and the pointer cleared so that a second
  // initialisation cannot release it again.
  if (p_mma_KeptPartialRefresh != nullptr) {
    RtkReleaseMemory(p_mma_KeptPartialRefresh);
    p_mma_KeptPartialRefresh = nullptr;
  }
  v_mma_SwitchOnPending = 1;
  std::memset(a_mma_LastNeighbourCell, 0, sizeof a_mma_LastNeighbourCell);
}
