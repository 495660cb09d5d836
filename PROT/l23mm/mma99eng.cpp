// MM's engineering side: the values the engineering display reads, the
// rings of the last MM and GMM messages, and the trace record of MM's
// context. None of it changes MM's behaviour.
#include <cstring>

#include "mma0int.h"
#include "trace.h"

// Octet 0 of a ring record holds a sequence number and the message octets follow. Both rings are
// meant to draw on the one history index, so records from the two can be merged back into order.
t_mma_RingRecord a_mma_cmm_msg_octet[MMA_RING_RECORDS], a_mma_gmm_msg_octet[MMA_RING_RECORDS];
u8 v_mma_cmm_msg_index, v_mma_gmm_msg_index, v_cmm_gmm_msg_history_index;
t_tra_cmm_appli v_mma_t_tra_cmm_appli;

namespace {

enum : u8 { NOT_SERVED = 255, MODE_OTHER = 9, APPLI_CLASS = 128, SEQUENCE_LAST = 254 };
// A tick count times 9, divided by this value, gives minutes, so one tick counts as 9 ms.
enum : u32 { TICKS_X9_PER_MINUTE = 60000 };

// Three BCD digits in one number, the first in bits 8 to 11.
u32 Digits(u8 vp_D1, u8 vp_D2, u8 vp_D3) {
  // The masks drop the upper half of each argument, so callers can pass a whole octet or one
  // shifted right by 4. Digits 2, 0, 8 give 0x208.
  return static_cast<u32>((vp_D1 & 0x0F) << 8 | (vp_D2 & 0x0F) << 4 | (vp_D3 & 0x0F));
}

// The position in the list is the bit number: T3210 is bit 0 and T3240 bit 6. With T3212 and T3240
// running the result is 0x44. Reordering the list changes the meaning of the value returned for
// selector 4.
u32 RunningTimers() {
  const u8 al_Flags[] = {v_mma_ChkT3210Running, v_mma_ChkT3211_running, v_mma_ChkT3212Running,
                         v_mma_ChkT3213Running, v_mma_ChkT3220Running,  v_mma_ChkT3230Running,
                         v_mma_ChkT3240Running};
  u32 vl_Bits = 0;
  for (u8 i = 0; i < sizeof al_Flags; ++i)
    if (al_Flags[i] != 0) vl_Bits |= 1u << i;
  return vl_Bits;
}

// The limit itself still passes: with last 2 and other 9, a 2 stays 2 and a 3 becomes 9.
u32 UpTo(u8 vp_Value, u8 vp_Last, u8 vp_Other) { return vp_Value <= vp_Last ? vp_Value : vp_Other; }

// Writes the record's fields in table order.
class Record {
 public:
  // The caller supplies room for all the fields and clears it beforehand, because Blank only moves
  // the offset and writes nothing.
  explicit Record(u8* pp_Out) : p_(pp_Out) {}
  Record& U8(u8 vp_V) {
    p_[n_++] = vp_V;
    return *this;
  }
  Record& U16(u16 vp_V) {
    rtk_PutBe16(p_ + n_, vp_V);
    n_ = static_cast<u16>(n_ + 2);
    return *this;
  }
  Record& Octets(const void* pp_V, u16 vp_Length) {
    std::memcpy(p_ + n_, pp_V, vp_Length);
    n_ = static_cast<u16>(n_ + vp_Length);
    return *this;
  }
  // Left cleared: a field with no value to show.
  Record& Blank(u16 vp_Length) {
    n_ = static_cast<u16>(n_ + vp_Length);
    return *this;
  }
  Record& Plmns(const T_plmn_selected* pp_P, u8 vp_Count) {
    // Four octets per entry, the last one zero, which matches the width of the PLMN list entries
    // that carry flags there.
    for (u8 i = 0; i < vp_Count; ++i) U8(pp_P[i].mcc[0]).U8(pp_P[i].mcc[1]).U8(pp_P[i].mnc).U8(0);
    return *this;
  }
  u16 Size() const { return n_; }

 private:
  u8* p_;
  u16 n_ = 0;
};

}  // namespace

// ---------------------------------------------------------------- accessors

u32 mma99_01GetMMInfo(u8 vp_Selector) {
  switch (vp_Selector) {
    case 1: return UpTo(v_mma_UpdateStatus, MMA_IMSI_UNUSABLE, NOT_SERVED);
    case 2: return v_mma_AttemptCounter;
    case 3: return v_mma_LuRejCause;
    case 4: return RunningTimers();
    case 5: return UpTo(v_mma_LocUpdType, 3, NOT_SERVED);
    // Widened to 64 bits so that the product cannot overflow. The result is whole minutes plus
    // one: 20000 ticks give 180000 / 60000 + 1 = 4, and 0 ticks give 1.
    case 6: return static_cast<u32>(u64{mma_TimerLeft(T3212)} * 9 / TICKS_X9_PER_MINUTE + 1);
    case 7: return static_cast<u32>(a_mma_Lai[3] << 8 | a_mma_Lai[4]);
    // The LAI holds its digits in swapped halves, the first digit low. For MCC 262 the octets 0x62
    // and 0xF2 give 0x262.
    case 8: return Digits(a_mma_Lai[0], a_mma_Lai[0] >> 4, a_mma_Lai[1]);
    // The third MNC digit sits in the upper half of octet 1. A two-digit MNC has F there, so MNC
    // 01 comes out as 0x01F.
    case 9: return Digits(a_mma_Lai[2], a_mma_Lai[2] >> 4, a_mma_Lai[1] >> 4);
    case 10: return UpTo(v_mma_RegMode, 2, MODE_OTHER);
    case 11: return UpTo(v_mma_RegistrationType, 2, MODE_OTHER);
    // The raw status, where selector 1 replaces values above MMA_IMSI_UNUSABLE by 255.
    case 12: return v_mma_UpdateStatus;
    case 13: return v_mma_GprsRejCause;
    case 14: return v_mma_RegAllowedState;
    default: return NOT_SERVED;
  }
}

// The state number indexes the table directly, so the table needs an entry for every state, in the
// same order.
const char* mma99_02GetMMState() { return a_Mm_Ftm_StateString[mma3_50GetMMCurrentStateByInt()]; }
const u8* mma99_03GetMMRAND() { return s_mma_tat_mm_Rand; }
const u8* mma99_04GetMMSRES() { return a_mma_Sres; }

const char* mma99_05DisplayString(u8 vp_Origin) {
  // Origins 0 to 3 have their own string; a larger one falls back to entry 0.
  return a_Mm_Ftm_DisplayString[vp_Origin < 4 ? vp_Origin : 0];
}

// ---------------------------------------------------------------- rings

void mma_RingStore(t_mma_RingRecord* pp_Ring, u8* pp_Index, u16 vp_Length, const u8* pp_Octets) {
  // The wrap is done on the next store, not after the last one, so between calls the index may
  // equal MMA_RING_RECORDS.
  if (*pp_Index >= MMA_RING_RECORDS) *pp_Index = 0;
  // Sequence numbers run from 0 to 254 and then restart, so 255 is never stored in a record.
  if (v_cmm_gmm_msg_history_index > SEQUENCE_LAST) v_cmm_gmm_msg_history_index = 0;
  u8* pl_Record = pp_Ring[*pp_Index];
  // Clearing first keeps the tail of an older, longer message from showing behind a shorter one.
  std::memset(pl_Record, 0, MMA_RING_RECORD);
  // One octet is reserved for the sequence number; a longer message is cut to the rest. With null
  // octets the record still takes a number and stays zero behind it.
  const u16 vl_Length = vp_Length < MMA_RING_RECORD - 1 ? vp_Length : u16{MMA_RING_RECORD - 1};
  if (pp_Octets != nullptr) std::memcpy(pl_Record + 1, pp_Octets, vl_Length);
  pl_Record[0] = v_cmm_gmm_msg_history_index;
  ++*pp_Index;
  ++v_cmm_gmm_msg_history_index;
}

void mma3_48MmMessageDump(u16 vp_Length, const u8* pp_Octets) {
  mma_RingStore(a_mma_cmm_msg_octet, &v_mma_cmm_msg_index, vp_Length, pp_Octets);
}

// ---------------------------------------------------------------- trace record

void mma3_49Get_CMM_APPLI_DATA() {
  u8* pl_Out = v_mma_t_tra_cmm_appli.a_Octets;
  // Blank fields and any unused end of the record rely on this clearing.
  std::memset(pl_Out, 0, MMA_APPLI_RECORD);
  Record r(pl_Out);
  // The layout is purely positional: state at offset 0, attempt counter at 1, cell identities at 2
  // to 5, a blank at 6, flags from 7. Adding, removing or moving a field shifts everything behind
  // it for whoever decodes the trace.
  r.U8(mma3_50GetMMCurrentStateByInt()).U8(v_mma_AttemptCounter);
  r.U16(v_mma_cell_identity[0]).U16(v_mma_cell_identity[1]);
  r.Blank(1);  // a cell change before SI13: not kept by this MM
  for (u8 v : {v_mma_ChkAtt, v_mma_ChkAttOrPeriodicLocUpdDone, v_mma_ChkCmPend, v_mma_ChkDelaySwitchClassCnf,
               v_mma_ChkEcCellPresent, v_mma_ChkEstInWork, v_mma_ChkForbPlmnExtract, v_mma_ChkGmmSuspended,
               v_mma_ChkGprsDedicatedMode, v_mma_ChkImsidet, v_mma_ChkIncomingCall, v_mma_ChkNMO1LUfirst,
               v_mma_ChkNoCell, v_mma_ChkPdnOrReset, v_mma_ChkReestInWork, v_mma_ChkRefreshPending,
               v_mma_ChkRegReqPend, v_mma_ChkRegSent, v_mma_ChkReturnLast, v_mma_ChkSimPresent,
               v_mma_ChkSpecProc, v_mma_ChkStkRefreshStart, v_mma_ChkT3210Running, v_mma_ChkT3211_running,
               v_mma_ChkT3212Running, v_mma_ChkT3220Running, v_mma_ChkT3230Running, v_mma_ChkT3240Running,
               v_mma_ChkTmmaForbLaiRunning, v_mma_ChkTmmaHplmnRunning, v_mma_ChkVlrError, v_mma_CiphKeySeq,
               v_mma_CiphKeySeqOnSim, v_mma_ClassBReqDuringCall, v_mma_CombinedUpdateWithImsiAttach,
               v_mma_CurrentService, v_mma_EnterInNmo3Cell})
    r.U8(v);
  r.U16(v_mma_FirstCellIdentity_4LAURej);
  for (u8 v : {v_mma_FlagNewCell, v_mma_GmmActivated, v_mma_GprsAttCounter, v_mma_GprsRejCause,
               v_mma_GprsResumption, v_mma_GprsServiceStarted, v_mma_HPLMNOrHigherPriorityPLMN_OnGoing,
               v_mma_ImsiLen, v_mma_LastRegMode, v_mma_LastRegReason, v_mma_LocupdTime, v_mma_LocupdTime_on_sim,
               v_mma_LocUpdType, v_mma_LuRejCause, v_mma_ManualRegistration, v_mma_MmStatus,
               v_mma_NbOfElementsInPlmnList, v_mma_NbOfPreferedPlmn, v_mma_Nmo, v_mma_OldNmo, v_mma_PdTi,
               v_mma_PlmnSelection_CauseTmpForbidden_OnGoing, v_mma_Reconf, v_mma_RegAllowedState,
               v_mma_RegistrationType, v_mma_RegMode})
    r.U8(v);
  r.Blank(1);  // the PLMN mode requested: not kept by this MM
  for (u8 v : {v_mma_RegSetPlmnModeReqPend, v_mma_UpdSelPlmnNb, v_mma_RelReason, v_mma_RrAbortIndReceived,
               v_mma_RrClass, v_mma_RrEstabCnfReceived, v_mma_SendMmCmCsConnectionRelInd, v_mma_ServType,
               v_mma_SimConfig, v_mma_SimPhase, v_mma_SplitPgCycle, v_mma_StatusToBeSent,
               v_mma_SuspendForManualSearching, v_mma_T3213Counter, v_mma_tat_Gmm_Rand_Requested,
               v_mma_tat_gmm_SentAcRefNumber, v_mma_tat_WhereAuthFailureComeFrom, v_mma_TimerHplmn,
               v_mma_TmpForbPlmnNb, v_mma_TmsiLen, v_mma_TmsiLenOnSim, v_mma_UpdateStatus, v_mma_UpdateStatusOnSim,
               v_mma_UserPlmnSearchOnGoing, v_mma_WaitAbortCnf, v_mma_WaitActInd})
    r.U8(v);
  r.Octets(a_mma_AccessCtrl, 2).Octets(a_mma_BaListForSim, MMA_BA).Octets(a_mma_BaListOnSim, MMA_BA);
  // The ciphering keys stay out of the trace output.
  r.Blank(sizeof a_mma_CiphKey).Blank(sizeof a_mma_CiphKeyOnSim);
  r.Octets(a_mma_FirstLai_4LAURej, MMA_LAI).Plmns(a_mma_ForbPlmn, MMA_FORB_PLMN_MAX);
  // The whole buffer is written whatever the IMSI length, which keeps later offsets fixed; the
  // length itself is recorded earlier.
  r.Octets(a_mma_Imsi, sizeof a_mma_Imsi);
  // Of the LAIs not allowed, only the first entry goes into the record.
  for (const u8* pl_Lai : {a_mma_Lai, a_mma_LaiForLu, a_mma_LaiForSim, a_mma_LaiLastLuAccepted,
                           a_mma_LaiNotAllowed[0], a_mma_LaiOfRegStateInd, a_mma_LaiOnSim})
    r.Octets(pl_Lai, MMA_LAI);
  r.Octets(a_mma_LastNeighbourCell, MMA_BA).Octets(a_mma_NeighbourCell, MMA_BA).Octets(a_mma_OldLai, MMA_LAI);
  r.Octets(a_mma_PlmnForReconf, 3);
  // Every slot of the list is written, used or not; the number of valid elements is a separate
  // field earlier in the record.
  for (const T_plmn_list& rl_E : a_mma_PlmnList) r.U8(rl_E.mcc[0]).U8(rl_E.mcc[1]).U8(rl_E.mnc).U8(rl_E.flags);
  r.Octets(a_mma_Sres, 4).Plmns(a_mma_TmpForbPlmn, MMA_TMP_FORB_MAX);
  r.Octets(a_mma_Tmsi, 4).Octets(a_mma_TmsiOnSim, 4).Blank(1);
}

void mma3_51SendCmmAppliModeMsg() {
  // The record is rebuilt just before sending, so the trace shows the context at this moment. The
  // full fixed length is sent, not the size filled.
  mma3_49Get_CMM_APPLI_DATA();
  tra1_2TraceApplOutput(PROCESS_MM, 0, APPLI_CLASS, nullptr, MMA_APPLI_RECORD, v_mma_t_tra_cmm_appli.a_Octets);
}
