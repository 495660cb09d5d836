// GMM's engineering side: the values the engineering display reads, GMM's
// message ring and the trace record of its context. None of it changes
// GMM's behaviour.
#include <cstring>

#include "gmm0int.h"
#include "trace.h"

// Gives readers outside GMM two views of it: accessors that read GMM's globals at the moment of
// the call, by selector number or one value at a time, and octet dumps for tracing. A received
// message passes a length, discriminator and type filter before it is stored in the ring. The
// context record is first built in this global and then handed to the trace as plain octets, so
// the order of the writes is its layout. State index, state name and the record's first octet come
// from the same lookup of the current state descriptor.
_T_TRA_GMM_APPLI v_mma_t_tra_gmm_appli;

namespace {

enum : u8 { NOT_SERVED = 255, APPLI_CLASS = 129, INITIATOR_MS = 1, INITIATOR_NETWORK = 2 };
enum : u32 { TICKS_X9_PER_MINUTE = 60000, TICKS_X9_PER_SECOND = 1000 };

// Timer left in units of (ticks x 9 / divisor) + 1; 1 when not running.
u32 Left(t_OperationType vp_Timer, u32 vp_Divisor) {
  // The product is formed in 64 bits because 9 x ticks leaves 32 bits above 477218588 ticks. The
  // division rounds down before 1 is added: 12000 ticks against the minute divisor give 108000 /
  // 60000 = 1, shown as 2. A running timer with less than one unit left therefore also shows 1.
  return static_cast<u32>(u64{gmm41_Left(vp_Timer)} * 9 / vp_Divisor + 1);
}

u32 RunningTimers() {
  // The position in this array is the bit number, and T3314 comes last, after T3330. With T3310
  // and T3314 running the result is 0x02 | 0x40 = 0x42. Reordering the array changes what the
  // display reads.
  const u8 al_Flags[] = {v_gmm_T3302Running, v_gmm_T3310Running, v_gmm_T3311Running, v_gmm_T3312Running,
                         v_gmm_T3321Running, v_gmm_T3330Running, v_gmm_T3314Running};
  u32 vl_Bits = 0;
  for (u8 i = 0; i < sizeof al_Flags; ++i)
    if (al_Flags[i] != 0) vl_Bits |= 1u << i;
  return vl_Bits;
}

// Messages of the network whose receipt enters the ring.
bool Recorded(u8 vp_Type) {
  // Accepts and rejects of attach and routing area update, detach request and accept, P-TMSI
  // reallocation command, authentication and ciphering request and reject, identity request. GMM
  // status (0x20) and GMM information (0x21) stay out.
  switch (vp_Type) {
    case 0x02: case 0x04: case 0x05: case 0x06: case 0x09: case 0x0B: case 0x10: case 0x12: case 0x14: case 0x15:
      return true;
    default: return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- accessors

u32 gmm99_01GetGMMInfo(u8 vp_Type) {
  switch (vp_Type) {
    case 0: {
      u32 vl_P = 0;
      // Starts at 1 to leave out the identity's type octet; the four after it are packed first
      // octet highest, so F4 12 34 56 78 gives 0x12345678.
      for (u8 i = 1; i < 5; ++i) vl_P = vl_P << 8 | s_gmm_Ptmsi.a_Ptmsi[i];
      return vl_P;
    }
    case 2: return RunningTimers();
    case 3: return v_gmm_Cause;
    case 4: return v_gmm_AttachType;
    case 5: return v_gmm_GprsAttachAttemptCounter;
    case 6: return v_gmm_T3310ExpiredCounter;
    case 7: return static_cast<u32>(v_gmm_Periodic * 2 + v_gmm_RAUWithIMSIAttach);
    // Two flags in one number: with flags of 0 or 1, periodic is bit 1 and the update with IMSI
    // attach bit 0.
    case 8: return v_gmm_GprsRAUpdateAttemptCounter;
    case 9: return v_gmm_T3330ExpiredCounter;
    case 10: return v_gmm_DetachType;
    case 11: return v_gmm_GprsDetachAttemptCounter;
    case 12: return Left(T3312, TICKS_X9_PER_MINUTE);
    case 13: return Left(T3314, TICKS_X9_PER_SECOND);
    case 14: return v_gmm_CauseSelect;
    // Selector 1 ends here too, as it has no case of its own.
    default: return NOT_SERVED;
  }
}

u8 gmm03_18GetGMMCurrentStateByInt() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_GMM, 0, &pl_State);
  // The state is recognised by the address of its descriptor, not by a number. A state without an
  // entry in the table is reported as index 0.
  for (const t_gmm_StateInfo& rl_I : a_gmm_StateInfo)
    if (rl_I.p_State == pl_State) return rl_I.v_Index;
  return 0;
}

u8 gmm99_05GetGMMStateIndex() { return gmm03_18GetGMMCurrentStateByInt(); }
const char* gmm99_02GetGMMState() { return a_Gmm_Ftm_StateString[gmm03_18GetGMMCurrentStateByInt()]; }

u8 gmm99_06GetGMMFunctionalStateIndex() {
  // The result subscripts the table of names, so a value outside GMM_IDLE to GMM_READY is turned
  // into 0 first.
  return v_gmm_GmmState >= GMM_IDLE && v_gmm_GmmState <= GMM_READY ? v_gmm_GmmState : u8{0};
}
const char* gmm99_03GetGMMFunctionalState() {
  return a_Gmm_Ftm_FunctionalStateString[gmm99_06GetGMMFunctionalStateIndex()];
}

char gmm99_04GetGMMDetachInitiator() {
  if (v_gmm_Initiator == INITIATOR_MS) return 'm';
  if (v_gmm_Initiator == INITIATOR_NETWORK) return 'n';
  return '-';
}

u8 gmm99_GetGMMAuthInfo(u8 vp_Type) {
  switch (vp_Type) {
    case 20: return v_gmm_CipherAlgo;
    case 21: return v_gmm_ImeisvReq;
    case 22: return v_gmm_AcNumber;
    case 23: return v_mma_tat_Gmm_Rand_Requested;
    case 24: return v_mma_tat_gmm_SentAcRefNumber;
    case 25: return v_mma_tat_WhereAuthFailureComeFrom;
    default: return NOT_SERVED;
  }
}

// Hands out GMM's own array, not a copy, so what the caller sees changes when GMM writes a new
// RAND.
const u8* gmm99_GetGMMRAND() { return s_gmm_Rand; }
const u8* gmm99_GetGMMSRES() { return a_gmm_SresGprs; }

// ---------------------------------------------------------------- ring and trace record

void gmm03_16MmMessageDump(u16 vp_Length, const u8* pp_Msg) {
  mma_RingStore(a_mma_gmm_msg_octet, &v_mma_gmm_msg_index, vp_Length, pp_Msg);
}

// A received GMM message of a recorded type, into the ring.
void gmm03_DumpReceived(u16 vp_Length, const u8* pp_Msg) {
  // The length is tested first so that octet 1 exists when the type is read. Only the low half of
  // octet 0 is the protocol discriminator; the high half is ignored.
  if (vp_Length >= 2 && (pp_Msg[0] & 0x0F) == GMM_PD_GMM && Recorded(pp_Msg[1])) gmm03_16MmMessageDump(vp_Length, pp_Msg);
}

void gmm03_17Get_GMM_APPLI_DATA() {
  u8* pl_Out = v_mma_t_tra_gmm_appli.a_Octets;
  // Clears what the last call left, and gives the octets skipped below their value of 0. The state
  // goes to offset 0 and the 72 values of the loop to offsets 1 to 72; a value added in between
  // moves whatever follows. Wider values lose their upper octets: a TLLI of 0x92345678 is recorded
  // as 0x78.
  std::memset(pl_Out, 0, GMM_APPLI_RECORD);
  u8 n = 0;
  pl_Out[n++] = gmm03_18GetGMMCurrentStateByInt();
  // The low octet of each.
  for (u32 v : {u32{v_gmm_AcNumber}, u32{v_gmm_ATChange}, u32{v_gmm_AttachType}, u32{v_gmm_Cause},
                u32{v_gmm_CauseSelect}, u32{v_gmm_CellChange}, u32{v_gmm_CellIdentity}, u32{v_gmm_CellNotification},
                u32{v_gmm_CipherAlgo}, u32{v_gmm_CiphKeySeqGprs}, u32{v_gmm_DelayedCause},
                u32{v_gmm_DelayedCauseSelect}, u32{v_gmm_DelayedDetachType}, u32{v_gmm_DelayedGmmOpe},
                u32{v_gmm_DelayedInitiator}, u32{v_gmm_DetachType}, u32{v_gmm_ForceToStandby}, u32{v_gmm_GmmState},
                u32{v_gmm_GprsAttachAttemptCounter}, u32{v_gmm_GprsDetachAttemptCounter},
                u32{v_gmm_GprsRAUpdateAttemptCounter}, u32{v_gmm_GprsUpdateStatus}, u32{v_gmm_IdentityType},
                u32{v_gmm_ImeisvReq}, u32{v_gmm_Initiator}, u32{v_gmm_LaiForbidden}, u32{v_gmm_LastDetachRequest},
                v_gmm_LastRandom, u32{v_gmm_LauRepost}, u32{v_gmm_LlcSuspended}, u32{v_gmm_LowerLayerFailure},
                u32{v_gmm_MmLauPendingReq}, u32{v_gmm_MSDRXparameterChange}, u32{v_gmm_NewCampedCell},
                u32{v_gmm_Nmo}, u32{v_gmm_PDPActReqStoredTi}, u32{v_gmm_Periodic}, u32{v_gmm_RAChange},
                u32{v_gmm_RAUWithIMSIAttach}, u32{v_gmm_RegState}, u32{v_gmm_ReqService}, u32{v_gmm_Resumption},
                u32{v_gmm_RrAttachBeginSent}, u32{v_gmm_SapReq}, u32{v_gmm_SentGmmOpe}, u32{v_gmm_SimAlreadyRead},
                u32{v_gmm_SmEstPendingReq}, u32{v_gmm_SmSeqProcessing}, u32{v_gmm_StoredCellIdentity},
                v_gmm_StoredFsmState, u32{v_gmm_StoredNmo}, v_gmm_StoredT3302Timeout, v_gmm_StoredT3312Timeout,
                v_gmm_SuspendReference, v_gmm_T3302RemainingTime, u32{v_gmm_T3302Running}, u32{v_gmm_T3302Timeout},
                u32{v_gmm_T3310ExpiredCounter}, u32{v_gmm_T3310Running}, u32{v_gmm_T3311Running},
                u32{v_gmm_T3312Timeout}, u32{v_gmm_T3312WhileNoCellInd}, u32{v_gmm_T3314Change},
                u32{v_gmm_T3314Running}, u32{v_gmm_T3314Timeout}, u32{v_gmm_T3321Running},
                u32{v_gmm_T3330ExpiredCounter}, u32{v_gmm_T3330Running}, u32{v_gmm_TExtinctionRunning},
                v_gmm_TExtinctionTimeout, v_gmm_Tlli, u32{v_gmm_TmsiLen}})
    pl_Out[n++] = static_cast<u8>(v);
  // Octets 73 to 80, the GPRS ciphering key, stay out of the trace output.
  n = static_cast<u8>(n + sizeof a_gmm_CiphKeyGprs);
  // Offsets 81 to 88, counted from 0.
  std::memcpy(pl_Out + n, a_gmm_CiphKeyGprsUnsignificant, 8);
  n = static_cast<u8>(n + 8);
  // Absent entries are written as well, so the SRES behind the list keeps its offset whatever the
  // list holds.
  for (const t_PlmnElmt& rl_P : a_gmm_ForbiddenPlmnList) {
    pl_Out[n++] = rl_P.v_Present;
    for (u8 b : rl_P.a_Plmn) pl_Out[n++] = b;
  }
  std::memcpy(pl_Out + n, a_gmm_SresGprs, 4);
}

void gmm03_19SendGmmAppliModeMsg() {
  // The record is refilled just before it is traced, so the output shows the context at this call.
  gmm03_17Get_GMM_APPLI_DATA();
  tra1_2TraceApplOutput(PROCESS_GMM, 0, APPLI_CLASS, nullptr, GMM_APPLI_RECORD, v_mma_t_tra_gmm_appli.a_Octets);
}
