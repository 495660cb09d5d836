// PLMN selection: the PLMN list, automatic and manual choice, the search
// for a higher-priority PLMN, the user's list search, mode changes and the
// return to the last registered PLMN.
#include <cstring>

#include "mma0int.h"
#include "mma8gmm.h"
#include "upvi.h"

namespace {

enum : u32 { GD_ACTIV_MODE = 0x0D0B0404, GD_HPLMN_NO_IMSI = 0x0D0B0500, GD_HPLMN_REJ_NO_IMSI = 0x0D0B0A00 };
// The two SEARCH values are stages of v_mma_HPLMNOrHigherPriorityPLMN_OnGoing, where 0 means no
// search. SEARCH_PERIODIC lasts from the timer's request until RR answers; SEARCH_HIGHER covers
// the evaluation and the attempt on a better PLMN.
enum : u8 { SEARCH_PERIODIC = 27, SEARCH_HIGHER = 1, CAUSE_NO_PLMN = 17, CAUSE_REFUSED = 22,
            CAUSE_SEARCH_REFUSED = 32 };
enum : u8 { AVAIL_LIST = 0, AVAIL_REFUSED = 1 };

T_plmn_selected PlmnOfEntry(const T_plmn_list& rp_E) { return {{rp_E.mcc[0], rp_E.mcc[1]}, rp_E.mnc}; }
u8 Forb(const T_plmn_list& rp_E) { return static_cast<u8>((rp_E.flags & MMA_FORB_MASK) >> MMA_FORB_SHIFT); }
// An entry qualifies when it is marked possible and its forbidden field holds MMA_NOT_FORB; a
// temporarily forbidden PLMN is therefore passed over as well.
bool Usable(const T_plmn_list& rp_E) { return (rp_E.flags & MMA_POSS) != 0 && Forb(rp_E) == MMA_NOT_FORB; }

// Index of the PLMN in the list, or the list's length.
u8 Find(const T_plmn_selected& rp_P, u8 vp_Count) {
  for (u8 i = 0; i < vp_Count; ++i) {
    if (mma_SamePlmn(PlmnOfEntry(a_mma_PlmnList[i]), rp_P)) return i;
  }
  // The count itself means "not found", so callers test the result against the count before using
  // it as an index.
  return vp_Count;
}

// Overwrites all flags, including the forbidden field, which is why the list builders finish with
// mma0_33UpdateAutoPlmnListWithForb. Callers pass 0xFFFE as LAC when their source carries none.
void SetEntry(u8 vp_I, const T_plmn_selected& rp_P, u8 vp_Flags, u16 vp_Lac) {
  a_mma_PlmnList[vp_I] = {{rp_P.mcc[0], rp_P.mcc[1]}, rp_P.mnc, vp_Flags};
  rtk_PutBe16(a_mma_LacList[vp_I], vp_Lac);
}

void SendActReq(u8 vp_Kind) {
  mma4_03CreateRrActMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_ACT_REQ);
}

void Resume(u8 vp_Resumption) {
  // Does nothing unless GMM is active and suspended, so callers need not check first.
  if (v_mma_GmmActivated == 0 || v_mma_ChkGmmSuspended == 0) return;
  v_mma_GprsResumption = vp_Resumption;
  mma8_02CreateAndSendMmGmResumeReqMsg();
}

void Suspend() { mma8_05CreateAndSendMmGmSuspendReqMsg(); }

void SendAvailPlmnCnf(u8 vp_Kind) {
  mma6_02CreateCapiAvailPlmnCnf(vp_Kind);
  mma7_01PmbP0(PROCESS_SPN, CAPI_REG_AVAIL_PLMN_CNF);
}

// The user's search is over: flags cleared and GPRS resumed.
void EndUserSearch() {
  v_mma_UserPlmnSearchOnGoing = 0;
  v_mma_SuspendForManualSearching = 0;
  Resume(1);
}

// Handles the states in which an update or its connection may be in progress. LocUpdPending also
// needs GMM told that the cell is gone; in other states nothing is sent.
void StopConnectionForModeChange() {
  if (mma_InState(s_mm_WaitRrConLocUpd) || mma_InState(s_mm_WaitNetCmd) || mma_InState(s_mm_WaitNetRelease) ||
      mma_InState(s_mm_LocUpdRejected)) {
    mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
  } else if (mma_InState(s_mm_LocUpdPending)) {
    mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
    mma8_06CreateAndSendMmGmNoCellIndMsg();
  }
}

}  // namespace

// Digits are swapped BCD nibbles: octets 0x62 0xF2 give 200 + 60 + 2 = 262. The range 310 to 316
// belongs to one country, so 312 is returned as 310 and such networks compare equal.
u16 mma_Country(const T_plmn_selected& rp_Plmn) {
  const u16 vl_Mcc =
      static_cast<u16>(100 * (rp_Plmn.mcc[0] & 0x0F) + 10 * (rp_Plmn.mcc[0] >> 4) + (rp_Plmn.mcc[1] & 0x0F));
  return vl_Mcc >= 310 && vl_Mcc <= 316 ? u16{310} : vl_Mcc;
}

// Sets mode and registration type, then asks RR to activate with a kind that depends on both. An
// unknown mode is reported and yields no next state, though the attempt count has been set by
// then.
const t_OperationDescriptor* mma11_04RrActiv(u8 vp_Mode) {
  mma0_09SetAttCountT3211(1);
  switch (vp_Mode) {
    case 0:
      mma0_25SetMode(0);
      mma0_14SetRegType(0);
      // While a higher-priority PLMN is being tried, mma0_23Eol is not consulted and kind 2 is
      // requested. Otherwise a true result restarts with registration type 2, using kind 7 if a
      // PLMN was made temporarily forbidden and kind 1 if not.
      if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing != SEARCH_HIGHER && mma0_23Eol()) {
        mma0_14SetRegType(2);
        SendActReq(v_mma_PlmnSelection_CauseTmpForbidden_OnGoing != 0 ? 7 : 1);
      } else {
        SendActReq(2);
      }
      break;
    case 1:
      mma0_25SetMode(1);
      mma0_14SetRegType(1);
      SendActReq(3);
      break;
    case 2:
      mma0_25SetMode(1);
      mma0_14SetRegType(1);
      SendActReq(1);
      break;
    default:
      din3_0GeneralDefense(DIN_GD_BLOCKING, GD_ACTIV_MODE);
      return nullptr;
  }
  return s_mm_WaitRrActiveReg;
}

// Rebuilds the list as home PLMN, then preferred PLMNs in SIM order, then PLMNs found earlier.
// With a null pp_Sim the stored copy is the source if that file is accessible; otherwise no
// preferred entries follow the home PLMN.
void mma3_36MakePlmnListByPrefered(const u8* pp_Sim, u16 vp_SimLength) {
  const u8* pl_Src = pp_Sim;
  u16 vl_Nb = static_cast<u16>(vp_SimLength / 3);
  if (pl_Src == nullptr) {
    const bool vl_Supervisor = mma_Accessible(MMA_EF_PLMNSEL);
    pl_Src = vl_Supervisor ? a_mma_UpdSelPlmn : nullptr;
    vl_Nb = vl_Supervisor ? v_mma_UpdSelPlmnNb : 0;
  }
  // SetEntry writes the list in place from index 0, so the old entries must be copied before they
  // can be merged back.
  T_plmn_list al_Old[MMA_PLMN_LIST_MAX];
  u8 al_OldLac[MMA_PLMN_LIST_MAX][2];
  const u8 vl_OldNb = v_mma_NbOfElementsInPlmnList;
  std::memcpy(al_Old, a_mma_PlmnList, sizeof al_Old);
  std::memcpy(al_OldLac, a_mma_LacList, sizeof al_OldLac);
  u8 n = 0;
  // The home PLMN holds index 0 in the rebuilt list; mma_AutomaticChoice depends on this when it
  // starts at index 1.
  SetEntry(n++, s_mma_HomePlmn, MMA_PREF, 0xFFFE);
  u8 vl_Taken = 0;
  for (u16 i = 0; i < vl_Nb && vl_Taken < MMA_PREFERRED_MAX; ++i) {
    const u8* p = pl_Src + 3 * i;
    // Unused SIM records, with all three octets 0x00 or 0xFF, are skipped without counting towards
    // MMA_PREFERRED_MAX.
    if ((p[0] == 0 || p[0] == 0xFF) && (p[1] == 0 || p[1] == 0xFF) && (p[2] == 0 || p[2] == 0xFF)) continue;
    // Counted before the home test, so a home PLMN stored among the preferred ones uses up one of
    // the MMA_PREFERRED_MAX places although it adds no second entry.
    ++vl_Taken;
    const T_plmn_selected vl_P = {{p[0], p[1]}, p[2]};
    if (guf5_4HomePlmn(&vl_P)) continue;
    SetEntry(n++, vl_P, MMA_PREF, 0xFFFE);
  }
  // Fixed before the merge below: entries from this index on are found but not preferred, and
  // mma0_38FindHigherPriorityPlmn must not rank them.
  v_mma_NbOfPreferedPlmn = n;
  for (u8 i = 0; i < vl_OldNb; ++i) {
    if ((al_Old[i].flags & MMA_POSS) == 0) continue;
    const u8 k = Find(PlmnOfEntry(al_Old[i]), n);
    // A found PLMN that is also preferred just gains MMA_POSS and keeps its ranking place. Others
    // are appended with their old LAC until the list is full; the rest are dropped.
    if (k < n) {
      a_mma_PlmnList[k].flags |= MMA_POSS;
    } else if (n < MMA_PLMN_LIST_MAX) {
      SetEntry(n, PlmnOfEntry(al_Old[i]), MMA_POSS, rtk_GetBe16(al_OldLac[i]));
      ++n;
    }
  }
  v_mma_NbOfElementsInPlmnList = n;
  mma0_33UpdateAutoPlmnListWithForb();
}

// Merges RR's result into the list. The argument selects the entry layout: true for the
// RR_GET_PLMN confirmation, whose entries carry a LAC at octet 4, false for RR_ACT_REJ. Octets 0
// to 2 hold the PLMN and octet 3 is 1 when it is possible.
void mma3_35UpdatePlmnListByPossible(bool vp_GetPlmnCnf) {
  const u16 vl_Body = mma_BodyLength(p_mma_InFsmMsgPtr);
  const u8* pl_B = mma_Body(p_mma_InFsmMsgPtr);
  const u8 vl_Size = vp_GetPlmnCnf ? sizeof(T_plmn_cellinfo_selected_with_lac) : sizeof(T_plmn_cellinfo_selected);
  if (!vp_GetPlmnCnf) mma2_06StopTimer(TMMA_HPLMN);
  u8 vl_Found = 0;
  // An entry counts when it lies wholly inside the body: with 6-octet entries and a 14-octet body,
  // 12 fits and 18 does not, so two are read.
  while (vl_Found < RR_PLMN_LIST_MAX && (vl_Found + 1u) * vl_Size <= vl_Body) {
    const u8* e = pl_B + vl_Found * vl_Size;
    if ((e[0] & 0x0F) == 0 && (e[0] >> 4) == 0 && (e[1] & 0x0F) == 0) break;  // MCC 000 ends the list
    ++vl_Found;
  }
  if (vl_Found != 0) v_mma_ChkEcCellPresent = 1;
  // Counting restarts at the preferred part, which discards the PLMNs found by the previous
  // search. Preferred entries stay but lose their possible and present marks until RR reports them
  // again.
  u8 n = v_mma_NbOfPreferedPlmn;
  for (u8 i = 0; i < n; ++i) a_mma_PlmnList[i].flags &= static_cast<u8>(~(MMA_POSS | MMA_PRESENT));
  for (u8 f = 0; f < vl_Found; ++f) {
    const u8* e = pl_B + f * vl_Size;
    const T_plmn_selected vl_P = {{e[0], e[1]}, e[2]};
    const u8 vl_Poss = e[3] == 1 ? MMA_POSS : 0;
    const u16 vl_Lac = vp_GetPlmnCnf ? rtk_GetBe16(e + 4) : u16{0xFFFE};
    const u8 k = Find(vl_P, n);
    if (k < n) {
      a_mma_PlmnList[k].flags |= static_cast<u8>(MMA_PRESENT | vl_Poss);
      // Matches are updated even when the list is full; a PLMN without an entry is then dropped.
      rtk_PutBe16(a_mma_LacList[k], vl_Lac);
    } else if (n < MMA_PLMN_LIST_MAX) {
      SetEntry(n++, vl_P, static_cast<u8>(MMA_PRESENT | vl_Poss), vl_Lac);
    }
  }
  v_mma_NbOfElementsInPlmnList = n;
  mma0_33UpdateAutoPlmnListWithForb();
}

// A lower index in the preferred part means higher priority. Looks for the first usable entry in
// the reference's country or equal to the home PLMN; pp_Out is written just on success.
bool mma0_38FindHigherPriorityPlmn(const T_plmn_selected& rp_Ref, T_plmn_selected* pp_Out) {
  const u16 vl_Country = mma_Country(rp_Ref);
  u8 vl_Current = 255, vl_Candidate = 255;
  for (u8 i = 0; i < v_mma_NbOfPreferedPlmn && i < v_mma_NbOfElementsInPlmnList; ++i) {
    const T_plmn_list& rl_E = a_mma_PlmnList[i];
    if (!Usable(rl_E)) continue;
    const T_plmn_selected vl_P = PlmnOfEntry(rl_E);
    if (vl_Current == 255 && mma_SamePlmn(vl_P, rp_Ref)) vl_Current = i;
    if (vl_Candidate == 255 && (mma_Country(vl_P) == vl_Country || guf5_4HomePlmn(&vl_P))) vl_Candidate = i;
    if (vl_Current != 255 && vl_Candidate != 255) break;
  }
  // With the reference at index 3, a candidate at 1 wins, while a candidate at 3 is the reference
  // itself and fails. A reference that is not a usable preferred entry (255) loses to whatever
  // candidate was found.
  if (vl_Candidate == 255 || (vl_Current != 255 && vl_Candidate >= vl_Current)) return false;
  *pp_Out = PlmnOfEntry(a_mma_PlmnList[vl_Candidate]);
  return true;
}

// Judges by the PLMN in a_mma_Lai, not by the selected s_mma_Plmn.
bool mma0_34PmnVisitorOfTheHomeCoutry() {
  const T_plmn_selected vl_Serving = mma_PlmnOf(a_mma_Lai);
  return !guf5_4HomePlmn(&vl_Serving) && mma_Country(vl_Serving) == mma_Country(s_mma_HomePlmn);
}

// The flag changes the kind mma11_04RrActiv requests later. With the table full the PLMN is not
// stored, yet the flag is still set.
void mma0_36SetCurrentPLMNasTemporaryForbidden() {
  if (v_mma_TmpForbPlmnNb < MMA_TMP_FORB_MAX) a_mma_TmpForbPlmn[v_mma_TmpForbPlmnNb++] = s_mma_Plmn;
  v_mma_PlmnSelection_CauseTmpForbidden_OnGoing = 1;
  mma0_33UpdateAutoPlmnListWithForb();
}

void mma0_37SClearTemporaryForbiddenPLMN() {
  v_mma_TmpForbPlmnNb = 0;
  std::memset(a_mma_TmpForbPlmn, 0, sizeof a_mma_TmpForbPlmn);
  v_mma_PlmnSelection_CauseTmpForbidden_OnGoing = 0;
  for (u8 i = 0; i < v_mma_NbOfElementsInPlmnList; ++i) {
    // Entries forbidden for another reason keep their mark.
    if (Forb(a_mma_PlmnList[i]) == MMA_TMP_FORB) a_mma_PlmnList[i].flags &= static_cast<u8>(~MMA_FORB_MASK);
  }
  s_mma_FirstPlmn_4LAURej = {};
  std::memset(a_mma_FirstLai_4LAURej, 0, MMA_LAI);
  s_mma_FirstRai_4LAURej = {};
  v_mma_FirstCellIdentity_4LAURej = 0;
}

// Puts the next PLMN to try into s_mma_Plmn. During a higher-priority search the comparison is
// with the PLMN held when it began; when nothing better is left, that PLMN is restored and the
// search ends.
void mma_AutomaticChoice() {
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_HIGHER) {
    T_plmn_selected vl_Higher;
    if (mma0_38FindHigherPriorityPlmn(s_mma_VPlmnInitial, &vl_Higher)) {
      s_mma_Plmn = vl_Higher;
    } else {
      s_mma_Plmn = s_mma_VPlmnInitial;
      v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
    }
    return;
  }
  // Index 0 is the home PLMN, which is skipped if it is the current one. If no entry is usable,
  // s_mma_Plmn stays as it was.
  for (u8 i = mma0_22HomePlmn() ? 1 : 0; i < v_mma_NbOfElementsInPlmnList; ++i) {
    if (!Usable(a_mma_PlmnList[i])) continue;
    s_mma_Plmn = PlmnOfEntry(a_mma_PlmnList[i]);
    return;
  }
}

// Body layout: two cause octets, a length, then six octets per PLMN (allowed flag, three PLMN
// octets, LAC). Two present PLMNs give n = 12 and a body of 2 + 1 + 12 = 15 octets.
void mma6_02CreateCapiAvailPlmnCnf(u8 vp_Kind) {
  u8 al_Items[MMA_PLMN_LIST_MAX * 6];
  u16 n = 0;
  // For AVAIL_REFUSED the loop does not run, so the item part is empty.
  for (u8 i = 0; vp_Kind == AVAIL_LIST && i < v_mma_NbOfElementsInPlmnList; ++i) {
    const T_plmn_list& rl_E = a_mma_PlmnList[i];
    if ((rl_E.flags & MMA_PRESENT) == 0) continue;
    al_Items[n++] = Forb(rl_E) == MMA_NOT_FORB ? 1 : 0;
    al_Items[n++] = rl_E.mcc[0];
    al_Items[n++] = rl_E.mcc[1];
    al_Items[n++] = rl_E.mnc;
    al_Items[n++] = a_mma_LacList[i][0];
    al_Items[n++] = a_mma_LacList[i][1];
  }
  // The value CAPI_VAR_LONG marks the long form, so a length equal to it must already use the
  // marker and two length octets.
  const bool vl_Long = n >= CAPI_VAR_LONG;
  u8* b = mma_NewMsg(static_cast<u16>(2 + (vl_Long ? 3 : 1) + n));
  b[0] = vp_Kind == AVAIL_REFUSED ? u8{CAPI_CAUSE_LOCAL} : n == 0 ? u8{CAPI_CAUSE_LOCAL} : u8{CAPI_CAUSE_NONE};
  b[1] = vp_Kind == AVAIL_REFUSED ? u8{CAUSE_SEARCH_REFUSED} : n == 0 ? u8{CAUSE_NO_PLMN} : u8{0};
  if (vl_Long) {
    b[2] = CAPI_VAR_LONG;
    rtk_PutBe16(b + 3, n);
    std::memcpy(b + 5, al_Items, n);
  } else {
    b[2] = static_cast<u8>(n);
    std::memcpy(b + 3, al_Items, n);
  }
}

// ---------------------------------------------------------------- handlers

MMA_HANDLER(mma11_05TimerToReturnHplmnExpired) {
  mma_Take(pp_Object);
  if (mma_InState(s_mm_IdleNoImsi)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_HPLMN_NO_IMSI | (TMMA_HPLMN & 0xFF));
    return nullptr;
  }
  // At home, or in registration mode 1, the timer is not started again and the periodic search
  // rests.
  if (mma0_22HomePlmn() || v_mma_RegMode == 1) return nullptr;
  // If the user's search already occupies RR, no second request is sent; the timer alone is
  // restarted for another try.
  if (v_mma_UserPlmnSearchOnGoing == 0) {
    mma4_10CreateRrGetPlmnMsg();
    mma7_01PmbP0(PROCESS_RR, RR_GET_PLMN_REQ);
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = SEARCH_PERIODIC;
  }
  mma2_05StartTimer(TMMA_HPLMN);
  return nullptr;
}

// One answer may serve two requesters, since mma10_20AccCapiRegAvailPlmnReq sends no request of
// its own while the periodic search runs. The list must be updated first because both the user's
// answer and the priority check read it.
MMA_HANDLER(mma11_06RrGetPlmnCnf) {
  mma_Take(pp_Object);
  mma3_35UpdatePlmnListByPossible(true);
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_PERIODIC) {
    // Moves to the second stage so that the test below evaluates the new list at once.
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = SEARCH_HIGHER;
    if (v_mma_UserPlmnSearchOnGoing != 0) {
      EndUserSearch();
      SendAvailPlmnCnf(AVAIL_LIST);
    }
  }
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_HIGHER) {
    T_plmn_selected vl_Higher;
    if (mma0_38FindHigherPriorityPlmn(s_mma_Plmn, &vl_Higher)) {
      // Remembered so that mma_AutomaticChoice can return here if no better PLMN accepts.
      s_mma_VPlmnInitial = s_mma_Plmn;
      SendActReq(2);
      return s_mm_WaitRrActiveReg;
    }
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
    return nullptr;
  }
  EndUserSearch();
  SendAvailPlmnCnf(AVAIL_LIST);
  return nullptr;
}

// Ends a periodic or higher-priority search, and separately a user's search if one is waiting,
// since both may hang on the same request.
MMA_HANDLER(mma11_07RrgetPlmnRej) {
  mma_Take(pp_Object);
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_PERIODIC ||
      v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_HIGHER) {
    mma_RejectedHplmnSearch();
    v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
  }
  if (v_mma_UserPlmnSearchOnGoing != 0) {
    EndUserSearch();
    SendAvailPlmnCnf(AVAIL_REFUSED);
  }
  return nullptr;
}

MMA_HANDLER(mma11_10RrgetHPlmnRej) {
  mma_Take(pp_Object);
  if (mma_InState(s_mm_IdleNoImsi)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_HPLMN_REJ_NO_IMSI | (RR_GET_HPLMN_REJ & 0xFF));
    return nullptr;
  }
  mma_RejectedHplmnSearch();
  return nullptr;
}

MMA_HANDLER(mma10_12RrGetPlmnAbortReq) {
  mma_Take(pp_Object);
  mma_SendEmpty(PROCESS_RR, RR_GET_PLMN_ABORT_REQ);
  Resume(1);
  return nullptr;
}

// Refused while a higher-priority PLMN is being tried. During a periodic search setting the flag
// is enough, because mma11_06RrGetPlmnCnf then answers the user too.
MMA_HANDLER(mma10_20AccCapiRegAvailPlmnReq) {
  mma_Take(pp_Object);
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_HIGHER) {
    SendAvailPlmnCnf(AVAIL_REFUSED);
    return nullptr;
  }
  v_mma_UserPlmnSearchOnGoing = 1;
  if (v_mma_HPLMNOrHigherPriorityPLMN_OnGoing == SEARCH_PERIODIC) return nullptr;
  if (mma_InState(s_mm_RandAccFailled)) {
    mma2_06StopTimer(T3213);
    mma0_15ResetT3213Counter();
  }
  if (mma_InState(s_mm_WaitRrActiveReg)) {
    // Parks the update status as 6, 7 or 8 while the search interrupts registration;
    // mma11_01ContinueOnUpdateStatus sends these values to IdlePlmnNotAllow, and
    // mma10_18AccCapiSetPlmnModeReq turns them back.
    if (v_mma_UpdateStatus == MMA_UPDATED) v_mma_UpdateStatus = 6;
    if (v_mma_UpdateStatus == MMA_NOT_UPDATED) v_mma_UpdateStatus = 7;
    if (v_mma_UpdateStatus == MMA_LA_NOT_ALLOWED) v_mma_UpdateStatus = 8;
  }
  if (v_mma_GmmActivated != 0 && v_mma_ChkGmmSuspended == 0) {
    Suspend();
    v_mma_SuspendForManualSearching = 1;
  }
  mma4_10CreateRrGetPlmnMsg();
  mma7_01PmbP0(PROCESS_RR, RR_GET_PLMN_REQ);
  return nullptr;
}

MMA_HANDLER(mma10_18AccCapiSetPlmnModeReq) {
  mma_Take(pp_Object);
  mma3_34DecodeCapiMsg();
  const u8 vl_Mode = mma_CapiU8(0);
  mma2_06StopTimer(T3210);
  StopConnectionForModeChange();
  if (vl_Mode > 2) {
    mma_SendSetPlmnModeCnfRefused();
    return nullptr;
  }
  v_mma_HPLMNOrHigherPriorityPLMN_OnGoing = 0;
  v_mma_ChkRegSent = 0;
  v_mma_RegSetPlmnModeReqPend = 1;
  if (mma_InState(s_mm_IdleUpdated) || mma_InState(s_mm_IdleNotUpdated)) mma2_06StopTimer(T3211);
  if (mma_InState(s_mm_RandAccFailled)) {
    mma2_06StopTimer(T3213);
    mma0_15ResetT3213Counter();
  }
  if (mma_InState(s_mm_IdlePlmnNotAllow) && v_mma_UpdateStatus >= 6 && v_mma_UpdateStatus <= 8) {
    // Reverses the parking by position: status 7 minus 6 is index 1, MMA_NOT_UPDATED.
    static const u8 kParked[3] = {MMA_UPDATED, MMA_NOT_UPDATED, MMA_LA_NOT_ALLOWED};
    v_mma_UpdateStatus = kParked[v_mma_UpdateStatus - 6];
  }
  if (vl_Mode == 0) {
    v_mma_ManualRegistration = 255;
    SendActReq(1);
    mma0_14SetRegType(2);
    mma0_25SetMode(0);
    return s_mm_WaitRrActiveReg;
  }
  if (vl_Mode == 1) {
    u16 vl_Len = 0;
    const u8* pl_Plmn = mma_CapiVar(1, &vl_Len);
    // A missing or too short PLMN leaves the previous manual choice in force.
    if (pl_Plmn != nullptr && vl_Len >= 3) s_mma_ManualPlmn = {{pl_Plmn[0], pl_Plmn[1]}, pl_Plmn[2]};
    // Saved for mma10_31GoBackLastPlmn, which uses it to decide between automatic and manual
    // return.
    v_mma_LastRegMode = v_mma_RegMode;
  }
  v_mma_ManualRegistration = 1;
  // The current area is taken off the forbidden list, and RR is told to reset its own, so that the
  // new choice can be tried here.
  if (mma_InState(s_mm_IdleLaNotAllow)) mma3_45RemoveLaiFromForbLaiList(a_mma_Lai);
  mma_SendEmpty(PROCESS_RR, RR_RESET_FORBIDDEN_LAI_REQ);
  mma2_06StopTimer(TMMA_HPLMN);
  return mma11_04RrActiv(vl_Mode == 2 ? 2 : 1);
}

// Stops the running update, then asks for the last PLMN: with last mode 0 through automatic
// selection, otherwise by making the PLMN of the last accepted LAI the manual one.
MMA_HANDLER(mma10_31GoBackLastPlmn) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3210);
  mma0_09SetAttCountT3211(1);
  mma2_06StopTimer(T3240);
  if (mma_InState(s_mm_WaitRrConLocUpd) || mma_InState(s_mm_WaitNetCmd) || mma_InState(s_mm_WaitNetRelease) ||
      mma_InState(s_mm_LocUpdRejected)) {
    mma_SendEmpty(PROCESS_RR, RR_DEACT_REQ);
    const u8 s = v_mma_CurrentService;
    if ((s == MMA_SRV_GSM || s == MMA_SRV_BOTH || s == MMA_SRV_BOTH_GPRS_PREF) && v_mma_GmmActivated != 0) Resume(1);
  } else if (mma_InState(s_mm_LocUpdPending)) {
    StopConnectionForModeChange();
  }
  if (v_mma_LastRegMode == 0) {
    mma0_14SetRegType(2);
    mma0_25SetMode(0);
  } else {
    s_mma_ManualPlmn = mma_PlmnOf(a_mma_LaiLastLuAccepted);
  }
  SendActReq(4);
  return s_mm_WaitRrActiveReg;
}
