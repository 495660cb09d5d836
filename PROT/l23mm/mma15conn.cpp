// MM connections: the connection table, the saved establishment request,
// the MM-CM primitives to the CM router, and the handlers of the states
// that establish, carry and release connections.
#include <cstring>

#include "mma12locupd.h"
#include "mma8gmm.h"

// The low nibble of the transaction byte picks the row and the high nibble the column. Static
// storage starts at zero, which reads as CT_ACTIVE, so mma_InitCtable must run before the table is
// used.
u8 a_mma_Ctable[16][16];
// Holds a memory link of its own, taken in mma10_23SaveMmCmEstReq and given back in DropSaved.
// Null means that no request is saved.
T_FsmMsg* p_mma_SavedEstMsgPtr;

namespace {

// An accepted connection becomes active with its first data request. An interrupted one was lost
// by a radio abort and may still be re-established, so it keeps its entry.
enum : u8 { CT_ACTIVE = 0, CT_ACCEPTED = 1, CT_INTERRUPTED = 2, CT_FREE = 3 };
// These values go to mma4_09CreateRrEstMsg unchanged. They differ from the 0, 1 and 2 that
// mma10_23SaveMmCmEstReq takes as its kind.
enum : u8 { SRV_EMERGENCY = 0, SRV_REEST = 3, SRV_CALL = 4, SRV_SS = 5, SRV_SMS = 6 };

// Gives 0 when nothing is saved, which is also the byte of TI 0 with PD 0, so the pointer has to
// be tested where the difference matters.
u8 SavedTiPd() { return p_mma_SavedEstMsgPtr != nullptr ? mma_Body(p_mma_SavedEstMsgPtr)[0] : u8{0}; }
// Byte 0x83 gives row 3, column 8. Bit 7, the TI flag, is part of the column, so 0x83 and 0x03 are
// separate entries.
u8& Entry(u8 vp_TiPd) { return a_mma_Ctable[vp_TiPd & 0x0F][vp_TiPd >> 4]; }

// Transaction byte of the received request or CM message.
u8 ReceivedTiPd() {
  const T_FsmMsg* m = p_mma_InFsmMsgPtr;
  if (m == nullptr) return SavedTiPd();
  // The TI flag is relative to the sender, so a byte from the network is flipped into the form
  // that CM requests use: 0x83 received becomes 0x03.
  if (m->v_OperationType == RR_DATA_IND) return mma_L3Length() >= 1 ? static_cast<u8>(mma_L3()[0] ^ 0x80) : 0;
  return mma_BodyLength(m) >= 1 ? mma_Body(p_mma_InFsmMsgPtr)[0] : u8{0};
}

void SendToCmr(t_OperationType vp_Op, u8 vp_TiPd, u8 vp_Cause) {
  // Just these two primitives carry a cause; for the others vp_Cause is ignored and the body ends
  // after two bytes.
  const bool vl_Long = vp_Op == MMCM_REL_IND || vp_Op == MMCM_ERR_IND;
  u8* b = mma_NewMsg(vl_Long ? 4 : 2);
  b[0] = vp_TiPd;
  b[1] = 0xFF;
  if (vl_Long) {
    b[2] = vp_Cause;
    b[3] = 0xFF;
  }
  mma7_01PmbP0(PROCESS_CMR, vp_Op);
}

// Cause 16: the cause that the received release or abort gives.
u8 CauseOf(u8 vp_Cause) {
  if (vp_Cause != 16) return vp_Cause;
  const T_FsmMsg* m = p_mma_InFsmMsgPtr;
  if (m != nullptr && m->v_OperationType == RR_RELEASE_IND) {
    const u8 r = mma_BodyLength(m) > 1 ? mma_Body(p_mma_InFsmMsgPtr)[1] : u8{255};
    // Byte 1 of the release body decides: 0 gives 14, 10 stays 10 and other values give 15. A body
    // too short to hold it reads as 255 and so also gives 15.
    return r == 0 ? u8{14} : r == 10 ? u8{10} : u8{15};
  }
  // Reached for messages other than a release. A reject cause 16 that mma11_09CmServRej passes on
  // therefore reaches the router as 17.
  return 17;
}

// SAPI 3 carries the short messages, so a release that names it in byte 0 ends the SMS connections
// and leaves the others alone.
bool Sapi3Release() {
  const T_FsmMsg* m = p_mma_InFsmMsgPtr;
  return m != nullptr && m->v_OperationType == RR_RELEASE_IND && mma_BodyLength(m) >= 1 &&
         mma_Body(p_mma_InFsmMsgPtr)[0] == 3;
}

// Leaves v_mma_ChkEstInWork and v_mma_ChkCmPend untouched, so a caller that gives the request up
// has to clear them itself.
void DropSaved() {
  if (p_mma_SavedEstMsgPtr != nullptr) RtkReleaseMemory(p_mma_SavedEstMsgPtr);
  p_mma_SavedEstMsgPtr = nullptr;
  v_mma_SavedCallType = 255;
}

// Sets an entry; freeing a free one releases the saved request that had no
// entry yet.
void mma1_02CtableUpdate(u8 vp_TiPd, u8 vp_V) {
  u8& e = Entry(vp_TiPd);
  if (vp_V == CT_FREE && e == CT_FREE) {
    v_mma_ChkEstInWork = v_mma_ChkCmPend = 0;
    DropSaved();
  }
  e = vp_V;
}

// The CM SERVICE REQUEST kind of a PD.
u8 KindOfPd(u8 vp_Pd) { return vp_Pd == MMA_PD_CC ? SRV_CALL : vp_Pd == MMA_PD_SMS ? SRV_SMS : SRV_SS; }

// Shared by the service accept and the start of ciphering, which both grant the request. A
// re-establishment confirms all interrupted calls at once, a plain request just its own entry.
void SendEstCnfOrReest() {
  if (v_mma_ChkReestInWork != 0) {
    mma5_03MmCmReestCnfToAll();
    v_mma_ChkReestInWork = 0;
    v_mma_ChkEstInWork = 0;
  } else {
    // The entry is set first because mma5_02MmCmEstCnf drops the saved request, and with it the
    // byte that names the entry.
    Entry(SavedTiPd()) = CT_ACCEPTED;
    mma5_02MmCmEstCnf();
  }
}

}  // namespace

void mma_InitCtable() {
  std::memset(a_mma_Ctable, CT_FREE, sizeof a_mma_Ctable);
  DropSaved();
}

bool mma_SavedRequest() { return p_mma_SavedEstMsgPtr != nullptr; }

// Counts entries that are not free, interrupted ones included, and adds one while a saved request
// is being established. A request that merely waits, with v_mma_ChkEstInWork at 0, is left out.
// While one interrupted call is being re-established, its entry and the saved request both count,
// which gives 2.
u8 mma1_17GetNbConnectionsExceptSavedOne() {
  u8 n = 0;
  for (auto& row : a_mma_Ctable)
    for (u8 e : row)
      if (e != CT_FREE) ++n;
  if (p_mma_SavedEstMsgPtr != nullptr && v_mma_ChkEstInWork != 0) ++n;
  return n;
}

// True when no connection is left, not when one remains. Callers therefore free the entry or clear
// v_mma_ChkEstInWork before they ask.
bool mma1_03LastConnection() { return mma1_17GetNbConnectionsExceptSavedOne() == 0; }

// Kind 0 is a normal request whose service type follows from its PD, 1 a re-establishment, and
// other values an emergency call. The request is left marked as waiting; a caller that sends it at
// once clears v_mma_ChkCmPend again.
void mma10_23SaveMmCmEstReq(u8 vp_Kind) {
  v_mma_ChkCmPend = 1;
  const u8 vl_TiPd = ReceivedTiPd();
  if (vp_Kind == 0) {
    const u8 pd = vl_TiPd & 0x0F;
    if (pd != MMA_PD_CC && pd != MMA_PD_SMS && pd != MMA_PD_SS) {
      din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D0A1705);
      return;
    }
    v_mma_ServType = KindOfPd(pd);
  } else {
    v_mma_ServType = vp_Kind == 1 ? SRV_REEST : SRV_EMERGENCY;
  }
  // An earlier request loses its link before the pointer is overwritten. The new link keeps the
  // message alive after this event has been handled.
  DropSaved();
  p_mma_SavedEstMsgPtr = p_mma_InFsmMsgPtr;
  RtkLinkMemory(p_mma_SavedEstMsgPtr);
  // Must follow DropSaved, which sets the call type to 255, the same value that a body of fewer
  // than two bytes gives.
  v_mma_SavedCallType = mma_BodyLength(p_mma_SavedEstMsgPtr) >= 2 ? mma_Body(p_mma_SavedEstMsgPtr)[1] : u8{255};
}

// Starts a radio connection for a request. One that was saved earlier and still waits is used as
// it is; otherwise the received message is saved now.
void mma10_02MmCmEstReqWorking(u8 vp_Kind) {
  if (p_mma_SavedEstMsgPtr != nullptr && v_mma_ChkCmPend != 0) {
    v_mma_ChkCmPend = 0;
  } else {
    // Translates the service kind into the save kind: 3 becomes 1, 0 becomes 2 and the rest become
    // 0.
    mma10_23SaveMmCmEstReq(vp_Kind == SRV_REEST ? 1 : vp_Kind == SRV_EMERGENCY ? 2 : 0);
    v_mma_ChkCmPend = 0;
  }
  v_mma_ServType = vp_Kind;
  // An emergency call leaves the location update retry timer running.
  if (vp_Kind != SRV_EMERGENCY) mma2_06StopTimer(T3211);
  if (vp_Kind == SRV_REEST) v_mma_ChkReestInWork = 1;
  mma2_05StartTimer(T3230);
  mma4_09CreateRrEstMsg(vp_Kind);
  mma7_01PmbP0(PROCESS_RR, RR_ESTABLISH_REQ);
  v_mma_ChkEstInWork = 1;
}

// Clears both flags here because the release below drops the request without touching them.
void mma10_09MmCmRelSavMess(u8 vp_Cause) {
  v_mma_ChkEstInWork = 0;
  v_mma_ChkCmPend = 0;
  mma5_04CreateMmCmRelMsg(vp_Cause, 1);
}

// With vp_Saved set, the release goes to the saved request, which is then dropped; with 0 it
// refuses the request just received and leaves the saved one alone.
void mma5_04CreateMmCmRelMsg(u8 vp_Cause, u8 vp_Saved) {
  if (vp_Saved != 0) {
    if (p_mma_SavedEstMsgPtr == nullptr) return;
    SendToCmr(MMCM_REL_IND, SavedTiPd(), CauseOf(vp_Cause));
    DropSaved();
    return;
  }
  SendToCmr(MMCM_REL_IND, ReceivedTiPd(), CauseOf(vp_Cause));
}

// A full release frees the whole table, a SAPI 3 release just the SMS row. A non-zero vp_KeepSaved
// spares the saved request in both cases.
void mma5_05MmCmRelIndToAll(u8 vp_Cause, u8 vp_KeepSaved) {
  const u8 vl_Cause = CauseOf(vp_Cause);
  const bool vl_SmsOnly = Sapi3Release();
  if (vp_KeepSaved == 0 && p_mma_SavedEstMsgPtr != nullptr) {
    const u8 t = SavedTiPd();
    if (!vl_SmsOnly || (t & 0x0F) == MMA_PD_SMS) {
      // Freed before the loop below, so that a saved re-establishment, whose entry is interrupted,
      // is not released to the router twice.
      Entry(t) = CT_FREE;
      SendToCmr(MMCM_REL_IND, t, vl_Cause);
      DropSaved();
      v_mma_ChkEstInWork = v_mma_ChkCmPend = 0;
    }
  }
  for (u8 pd = 0; pd < 16; ++pd) {
    if (vl_SmsOnly && pd != MMA_PD_SMS) continue;
    for (u8 ti = 0; ti < 16; ++ti) {
      if (a_mma_Ctable[pd][ti] == CT_FREE) continue;
      a_mma_Ctable[pd][ti] = CT_FREE;
      SendToCmr(MMCM_REL_IND, static_cast<u8>(ti << 4 | pd), vl_Cause);
    }
  }
}

// Entries become interrupted instead of free, because a later MMCM_REEST_REQ is accepted for
// interrupted entries alone.
void mma5_06MmCmErrIndToAll() {
  if (p_mma_SavedEstMsgPtr != nullptr) {
    const u8 t = SavedTiPd();
    // The loop below skips interrupted entries, so marking this one first keeps it from being
    // reported a second time.
    Entry(t) = CT_INTERRUPTED;
    SendToCmr(MMCM_ERR_IND, t, 17);
    DropSaved();
  }
  for (u8 pd = 0; pd < 16; ++pd)
    for (u8 ti = 0; ti < 16; ++ti)
      if (a_mma_Ctable[pd][ti] == CT_ACTIVE || a_mma_Ctable[pd][ti] == CT_ACCEPTED) {
        a_mma_Ctable[pd][ti] = CT_INTERRUPTED;
        SendToCmr(MMCM_ERR_IND, static_cast<u8>(ti << 4 | pd), 17);
      }
}

// Covers the call control row alone; interrupted entries of other protocols stay as they are.
void mma5_03MmCmReestCnfToAll() {
  for (u8 ti = 0; ti < 16; ++ti)
    if (a_mma_Ctable[MMA_PD_CC][ti] == CT_INTERRUPTED) {
      a_mma_Ctable[MMA_PD_CC][ti] = CT_ACTIVE;
      SendToCmr(MMCM_REEST_CNF, static_cast<u8>(ti << 4 | MMA_PD_CC), 0);
    }
  DropSaved();
}

// The caller sets the table entry beforehand, as the saved byte is gone after this.
void mma5_02MmCmEstCnf() {
  if (p_mma_SavedEstMsgPtr != nullptr) SendToCmr(MMCM_EST_CNF, SavedTiPd(), 0);
  DropSaved();
  v_mma_ChkEstInWork = 0;
}

void mma5_10SendMmCmCsConnectionRelInd() {
  mma_NewMsg(0);
  mma7_01PmbP0(PROCESS_CMR, MMCM_CS_CONNECTION_REL_IND);
  v_mma_SendMmCmCsConnectionRelInd = 0;
}

// The indication is due once the network has opened a connection, and sending it clears the flag.
// A SAPI 3 release holds it back, since the main connection goes on.
void mma_CsConnectionRelIndIfDue(bool vp_Release) {
  if (v_mma_SendMmCmCsConnectionRelInd == 0) return;
  if (vp_Release && Sapi3Release()) return;
  mma5_10SendMmCmCsConnectionRelInd();
}

// The L3 message of RR_DATA_IND to the router.
void mma5_01CreateMmCmDataMsg(t_OperationType vp_Op) {
  // The L3 message is copied as received, so its first byte keeps the network's TI flag, unlike
  // the byte that SendToCmr puts in front.
  const u8 n = mma_L3Length();
  std::memcpy(mma_NewMsg(n), mma_L3(), n);
  mma7_01PmbP0(PROCESS_CMR, vp_Op);
}

// For a connection that the network opens. The entry is written before the message goes up, so
// that an answer from the CM layer finds it active.
const t_OperationDescriptor* mma_CmMessageOpens() {
  Entry(ReceivedTiPd()) = CT_ACTIVE;
  mma2_06StopTimer(T3211);
  mma5_01CreateMmCmDataMsg(MMCM_EST_IND);
  v_mma_SendMmCmCsConnectionRelInd = 1;
  return s_mm_MmConActive;
}

const t_OperationDescriptor* mma_CmServiceAccept() {
  // An accept without a request in work changes nothing, and null leaves the state as it is.
  if (v_mma_ChkEstInWork == 0) return nullptr;
  mma2_06StopTimer(T3230);
  if (v_mma_UpdateStatus == MMA_UPDATED) v_mma_ChkT3211_running = 0;
  SendEstCnfOrReest();
  if (mma3_26StatusToSent() != 0) {
    mma4_05CreateRrDataMsg(11);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
    v_mma_StatusToBeSent = 0;
  }
  return s_mm_MmConActive;
}

// Causes 4 and 6, and a reject of a re-establishment, end all connections. Another cause ends just
// the saved request, and the remaining connections carry on.
const t_OperationDescriptor* mma11_09CmServRej() {
  mma2_06StopTimer(T3230);
  // The cause is the third byte of the message; a shorter message counts as cause 0.
  const u8 vl_Cause = mma_L3Length() >= 3 ? mma_L3()[2] : u8{0};
  if (vl_Cause == 4 || vl_Cause == 6) {
    mma0_13SetUpdStat(vl_Cause == 4 ? MMA_NOT_UPDATED : MMA_IMSI_UNUSABLE);
    v_mma_ChkVlrError = 1;
    mma10_10DelSimData();
  } else if (v_mma_ChkReestInWork == 0) {
    mma10_09MmCmRelSavMess(vl_Cause == 16 ? 16 : 6);
    // Asked after the release above has cleared v_mma_ChkEstInWork, otherwise the rejected request
    // would still be counted.
    if (!mma1_03LastConnection()) return s_mm_MmConActive;
    mma2_05StartTimer(T3240);
    return s_mm_WaitNetRelease;
  }
  mma5_05MmCmRelIndToAll(6, 0);
  v_mma_ChkEstInWork = v_mma_ChkReestInWork = 0;
  mma2_05StartTimer(T3240);
  return s_mm_WaitNetRelease;
}

const t_OperationDescriptor* mma11_08AbortMsg() {
  mma5_05MmCmRelIndToAll(15, 0);
  mma2_06StopTimer(T3230);
  const u8 vl_Cause = mma_L3Length() >= 3 ? mma_L3()[2] : u8{0};
  if (vl_Cause == 6) {
    mma0_13SetUpdStat(MMA_IMSI_UNUSABLE);
    mma10_10DelSimData();
    mma10_05UpdSimIfPresent();
    mma10_03SendNreg(6);
  } else if (vl_Cause != 17) {
    // The cause is put into the low byte of the defence code: cause 5 gives 0x0D0B0805.
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D0B0800 | vl_Cause);
  }
  mma2_05StartTimer(T3240);
  return s_mm_WaitNetRelease;
}

// ---------------------------------------------------------------- idle states

MMA_HANDLER(mma30_02MmCmEstReq) {
  mma_Take(pp_Object);
  const u8 pd = ReceivedTiPd() & 0x0F;
  if (pd != MMA_PD_CC && pd != MMA_PD_SMS && pd != MMA_PD_SS) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D1E0205);
    return nullptr;
  }
  mma10_02MmCmEstReqWorking(KindOfPd(pd));
  // The next state, s_mm_WaitRrConMmCon, comes from the table row of this event, so null does not
  // mean that the state is kept.
  return nullptr;
}

// Sends the refusal itself, with cause 10, so a caller just returns when this gives false.
bool mma_EmergencyCellOrRefuse() {
  if (v_mma_ChkEcCellPresent != 0) return true;
  mma5_04CreateMmCmRelMsg(10, 0);
  return false;
}

MMA_HANDLER(mma10_24MmCmEstEmReq) {
  mma_Take(pp_Object);
  if (!mma_EmergencyCellOrRefuse()) return nullptr;
  mma10_02MmCmEstReqWorking(SRV_EMERGENCY);
  return s_mm_WaitRrConMmCon;
}

MMA_HANDLER(mma21_04MmCmEstReq) {
  mma_Take(pp_Object);
  // The location has to be updated first, so the request is saved and stays marked as waiting
  // while the update runs.
  mma10_23SaveMmCmEstReq(0);
  v_mma_AttemptCounter = 0;
  mma10_11StartLocUpd(1);
  return s_mm_WaitRrConLocUpd;
}

MMA_HANDLER(mma21_12MmCmReestReq) {
  mma_Take(pp_Object);
  mma10_23SaveMmCmEstReq(1);
  mma10_11StartLocUpd(1);
  return s_mm_WaitRrConLocUpd;
}

MMA_HANDLER(mma30_12MmCmReestReq) {
  mma_Take(pp_Object);
  // Re-establishment needs an interrupted entry. Without one, all connections are released with
  // cause 9.
  if (Entry(ReceivedTiPd()) == CT_INTERRUPTED) {
    mma10_02MmCmEstReqWorking(SRV_REEST);
    return s_mm_WaitRrConMmCon;
  }
  mma5_05MmCmRelIndToAll(9, 0);
  return s_mm_IdleUpdated;
}

// Makes a handler that refuses the received request with a fixed cause. The state and a saved
// request stay as they are.
#define MMA_REFUSE(name, cause)        \
  MMA_HANDLER(name) {                  \
    mma_Take(pp_Object);               \
    mma5_04CreateMmCmRelMsg(cause, 0); \
    return nullptr;                    \
  }
// The cause tells the CM layer which state refused, for instance 4 without an IMSI, 13 in a
// forbidden location area, 1 in a forbidden PLMN and 2 while registration is still starting.
MMA_REFUSE(mma18_08MmCmEstReq, 4)
MMA_REFUSE(mma19_03MmCmEstReq, 13)
MMA_REFUSE(mma20_08MmCmEstReq, 1)
MMA_REFUSE(mma27_07MmCmEstReq, 2)
MMA_REFUSE(mma31_08MmCmEstOrEmReq, 2)
MMA_REFUSE(mma25_09MmCmEstReq, 10)
MMA_REFUSE(mma33_06MmCmEstReq, 10)
MMA_REFUSE(mma26_06MmCmEstReq, 11)
MMA_REFUSE(mma13_06MmCmEstOrEmReq, 10)
MMA_REFUSE(mma13_07MmCmReestReq, 9)

// Re-establishment refused to every interrupted call.
MMA_HANDLER(mma18_09MmCmReestReq) {
  mma_Take(pp_Object);
  mma5_05MmCmRelIndToAll(9, 1);
  mma5_04CreateMmCmRelMsg(9, 0);
  return nullptr;
}

MMA_HANDLER(mma10_15MmCmRelReq) {
  mma_Take(pp_Object);
  const u8 t = ReceivedTiPd();
  // Matches with the TI flag masked off, so 0x83 and 0x03 count as the same connection. The entry
  // must still be free, which means that the saved request has not been confirmed yet.
  if (p_mma_SavedEstMsgPtr != nullptr && (SavedTiPd() & 0x7F) == (t & 0x7F) && Entry(t) == CT_FREE) {
    DropSaved();
    v_mma_ChkEstInWork = v_mma_ChkCmPend = 0;
  }
  Entry(t) = CT_FREE;
  return nullptr;
}
MMA_HANDLER(mma18_10MmCmRelReq) { return mma10_15MmCmRelReq(pp_Object); }
MMA_HANDLER(mma35_08MmCmRelReq) { return mma10_15MmCmRelReq(pp_Object); }

bool mma1_04ReestPossible() {
  const u8 t = ReceivedTiPd();
  return (t & 0x0F) == MMA_PD_CC && Entry(t) == CT_INTERRUPTED;
}

// ---------------------------------------------------------------- WaitRrConMmCon

MMA_HANDLER(mma29_02RrEstablishCnf) {
  mma_Take(pp_Object);
  // A deregistration that arrived during the wait takes precedence. When v_mma_ChkAtt is set, the
  // new radio connection carries the detach message under T3220.
  if (v_mma_ChkImsidet != 0) {
    mma5_05MmCmRelIndToAll(5, 0);
    mma2_06StopTimer(T3230);
    if (v_mma_ChkAtt != 0) {
      mma4_05CreateRrDataMsg(8);
      mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
      mma2_05StartTimer(T3220);
      return s_mm_WaitNetRelease;
    }
    return mma11_12Imsidetach();
  }
  return s_mm_WaitNetCmd;
}

MMA_HANDLER(mma29_01RrReleaseInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3230);
  mma3_24CheckRrRelInd();
  if (v_mma_ChkImsidet != 0) {
    mma5_05MmCmRelIndToAll(5, 0);
    return mma11_12Imsidetach();
  }
  const bool vl_Sapi3 = Sapi3Release();
  mma5_05MmCmRelIndToAll(16, 0);
  // A full release ends the attempt and the update status picks the next state. After a SAPI 3
  // release the state is kept while other connections remain.
  if (!vl_Sapi3) return mma11_01ContinueOnUpdateStatus(1, nullptr);
  if (!mma1_03LastConnection()) return nullptr;
  mma2_05StartTimer(T3240);
  return s_mm_WaitNetRelease;
}

MMA_HANDLER(mma29_03RrEstablishInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3230);
  v_mma_ChkReestInWork = 0;
  // The second byte tells an incoming call, 1, from the rest; a short body reads as 0 and so
  // counts as dedicated mode for GPRS.
  const u8 c = mma_BodyLength(p_mma_InFsmMsgPtr) > 1 ? mma_Body(p_mma_InFsmMsgPtr)[1] : u8{0};
  if (c == 1) {
    v_mma_ChkIncomingCall = 1;
  } else {
    v_mma_ChkGprsDedicatedMode = 1;
  }
  return nullptr;
}

MMA_HANDLER(mma29_04T3230Expired) {
  mma_Take(pp_Object);
  v_mma_ChkEstInWork = v_mma_ChkReestInWork = 0;
  if (v_mma_ChkImsidet != 0) {
    mma5_05MmCmRelIndToAll(5, 0);
    return mma11_12Imsidetach();
  }
  mma5_05MmCmRelIndToAll(7, 0);
  return mma11_01ContinueOnUpdateStatus(1, nullptr);
}

MMA_HANDLER(mma29_06RrActInd) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  v_mma_ChkReestInWork = 0;
  return nullptr;
}

MMA_HANDLER(mma29_09CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  // The detach is just noted here. The handlers for the establish confirm, the release, T3230 and
  // the activation reject act on it.
  v_mma_ChkImsidet = 1;
  return nullptr;
}

// ---------------------------------------------------------------- WaitNetCmd

MMA_HANDLER(mma16_04RrCiphInd) {
  mma_Take(pp_Object);
  // Ciphering stands for a service accept when a request is in work, but not when the connection
  // serves a location procedure or an incoming call.
  if (v_mma_ChkEstInWork == 0 || v_mma_ChkSpecProc != 0 || v_mma_ChkIncomingCall != 0) return nullptr;
  mma2_06StopTimer(T3230);
  SendEstCnfOrReest();
  return s_mm_MmConActive;
}

MMA_HANDLER(mma16_07T3230Expired) {
  mma_Take(pp_Object);
  if (v_mma_ChkEstInWork != 0) mma10_09MmCmRelSavMess(7);
  mma2_05StartTimer(T3240);
  return nullptr;
}

MMA_HANDLER(mma16_13MmCmRelReq) {
  mma_Take(pp_Object);
  const u8 t = ReceivedTiPd();
  // Cancelling the request that the radio connection was set up for also aborts that connection,
  // unless an incoming call now uses it.
  if (p_mma_SavedEstMsgPtr != nullptr && SavedTiPd() == t && v_mma_ChkIncomingCall == 0) {
    Entry(t) = CT_FREE;
    DropSaved();
    v_mma_ChkEstInWork = v_mma_ChkCmPend = 0;
    mma4_08CreateRrAbortMsg(1);
    mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
    v_mma_WaitAbortCnf = 1;
    mma2_06StopTimer(T3230);
    mma2_05StartTimer(T3240);
    return s_mm_WaitNetRelease;
  }
  mma1_02CtableUpdate(t, CT_FREE);
  return nullptr;
}

// ---------------------------------------------------------------- MmConActive

MMA_HANDLER(mma15_01RrDataInd) {
  mma_Take(pp_Object);
  if (mma_CheckReceivedMessage() != MMA_CHECK_ACCEPT) return nullptr;
  mma2_06StopTimer(T3212);
  const u8 pd = mma1_12CmMessageOrigin();
  if (pd == 15) return nullptr;
  if (pd != MMA_PD_MM) {
    u8& e = Entry(ReceivedTiPd());
    if (e != CT_FREE) {
      mma5_01CreateMmCmDataMsg(MMCM_DATA_IND);
    } else {
      // The first message on a free entry opens a connection from the network's side, so it goes
      // up as an establish indication; later ones go up as data.
      e = CT_ACTIVE;
      mma5_01CreateMmCmDataMsg(MMCM_EST_IND);
      v_mma_SendMmCmCsConnectionRelInd = 1;
    }
    return nullptr;
  }
  switch (mma3_05MessageType()) {
    case MM_AUTH_REJECT:
      mma5_05MmCmRelIndToAll(4, 0);
      mma2_06StopTimer(T3230);
      mma2_05StartTimer(T3240);
      v_mma_ChkEstInWork = 0;
      v_mma_ChkAuthFailure = 1;
      if (v_mma_tat_WhereAuthFailureComeFrom == 0) v_mma_tat_WhereAuthFailureComeFrom = 1;
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D0F0188);
      return s_mm_WaitNetRelease;
    case MM_AUTH_REQUEST:
      // The key sequence is stored before the algorithm is started. Its result arrives later as
      // MOBI_SAP_RUN_GSM_ALGO_CNF.
      mma3_12StCiphKeySeq();
      mma6_07CreateRunGsmAlgReq();
      return nullptr;
    case MM_IDENTITY_REQUEST:
      mma4_05CreateRrDataMsg(7);
      mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
      return nullptr;
    case MM_CM_SERVICE_ACCEPT:
      if (v_mma_ChkEstInWork != 0) {
        mma2_06StopTimer(T3230);
        if (v_mma_ChkReestInWork != 0) {
          SendEstCnfOrReest();
        } else {
          // Here the entry becomes active at once, whereas ciphering leaves it accepted until the
          // first data request.
          Entry(SavedTiPd()) = CT_ACTIVE;
          mma5_02MmCmEstCnf();
        }
      }
      return nullptr;
    case MM_CM_SERVICE_REJECT:
      if (v_mma_ChkEstInWork != 0) return mma11_09CmServRej();
      return nullptr;
    case MM_ABORT: return mma11_08AbortMsg();
    case MM_STATUS: return nullptr;
    default:
      // An unknown message type is answered with a status message that carries this cause, and the
      // connections continue.
      v_mma_MmStatus = MM_CAUSE_TYPE_NOT_COMPATIBLE;
      mma4_05CreateRrDataMsg(11);
      mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
      return nullptr;
  }
}

MMA_HANDLER(mma15_02MmCmDataReq) {
  mma_Take(pp_Object);
  u8& e = Entry(ReceivedTiPd());
  // From the first data request on, a release of this connection no longer aborts the radio
  // connection.
  if (e == CT_ACCEPTED) e = CT_ACTIVE;
  mma4_05CreateRrDataMsg(2);
  mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  return nullptr;
}

MMA_HANDLER(mma15_03MmCmRelReq) {
  mma_Take(pp_Object);
  const u8 t = ReceivedTiPd();
  // Worked out before the entry is freed below. The abort applies when this is the sole connection
  // and it has sent nothing yet; otherwise the radio connection is left to the network to release.
  const bool vl_Abort = Entry(t) == CT_ACCEPTED && mma1_17GetNbConnectionsExceptSavedOne() == 1;
  if (vl_Abort) {
    mma4_08CreateRrAbortMsg(1);
    mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
    mma2_06StopTimer(T3230);
    v_mma_WaitAbortCnf = 1;
  }
  mma1_02CtableUpdate(t, CT_FREE);
  if (!mma1_03LastConnection()) return nullptr;
  mma2_05StartTimer(T3240);
  return s_mm_WaitNetRelease;
}

MMA_HANDLER(mma15_04MmCmReestReq) {
  mma_Take(pp_Object);
  if (Entry(ReceivedTiPd()) != CT_INTERRUPTED) {
    mma5_05MmCmRelIndToAll(9, 0);
    return mma11_01ContinueOnUpdateStatus(1, nullptr);
  }
  if (v_mma_ChkEstInWork != 0) {
    mma5_04CreateMmCmRelMsg(8, 0);
    return nullptr;
  }
  mma10_23SaveMmCmEstReq(1);
  // The radio connection already exists, so the request goes out at once as message 3 and counts
  // as in work instead of waiting.
  v_mma_ChkCmPend = 0;
  v_mma_ChkReestInWork = v_mma_ChkEstInWork = 1;
  mma2_05StartTimer(T3230);
  mma4_05CreateRrDataMsg(3);
  mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  return nullptr;
}

MMA_HANDLER(mma15_05RrCiphInd) {
  mma_Take(pp_Object);
  if (v_mma_ChkEstInWork == 0) return nullptr;
  mma2_06StopTimer(T3230);
  SendEstCnfOrReest();
  return nullptr;
}

MMA_HANDLER(mma15_06RrSyncInd) {
  mma_Take(pp_Object);
  const T_FsmMsg* m = p_mma_InFsmMsgPtr;
  for (u8 ti = 0; ti < 16; ++ti) {
    const u8 e = a_mma_Ctable[MMA_PD_CC][ti];
    if (e != CT_ACTIVE && e != CT_ACCEPTED) continue;
    u8* b = mma_NewMsg(4);
    b[0] = static_cast<u8>(ti << 4 | MMA_PD_CC);
    // Carries the first three bytes of the RR message, padded with 0xFF: a two-byte body leaves
    // 0xFF in b[3].
    for (u8 i = 0; i < 3; ++i) b[1 + i] = mma_BodyLength(m) > i ? mma_Body(p_mma_InFsmMsgPtr)[i] : u8{0xFF};
    mma7_01PmbP0(PROCESS_CMR, MMCM_SYNC_IND);
  }
  return nullptr;
}

MMA_HANDLER(mma15_07T3230Expired) {
  mma_Take(pp_Object);
  // Just the saved request times out, with cause 7; established connections keep the state.
  if (v_mma_ChkEstInWork != 0) mma10_09MmCmRelSavMess(7);
  if (!mma1_03LastConnection()) return nullptr;
  mma2_05StartTimer(T3240);
  return s_mm_WaitNetRelease;
}

MMA_HANDLER(mma15_08RrAbortInd) {
  mma_Take(pp_Object);
  mma5_06MmCmErrIndToAll();
  mma2_06StopTimer(T3230);
  v_mma_ChkEstInWork = v_mma_ChkReestInWork = v_mma_ChkIncomingCall = 0;
  mma_CsConnectionRelIndIfDue(false);
  // Read by mma24_02MmCmRelReq to choose the next state when the last interrupted connection is
  // released.
  v_mma_RrAbortIndReceived = 1;
  return nullptr;
}

MMA_HANDLER(mma15_09RrReleaseInd) {
  mma_Take(pp_Object);
  mma2_06StopTimer(T3230);
  mma3_24CheckRrRelInd();
  const bool vl_Sapi3 = Sapi3Release();
  mma5_05MmCmRelIndToAll(16, 1);
  if (vl_Sapi3) {
    if (!mma1_03LastConnection()) return nullptr;
    mma2_05StartTimer(T3240);
    return s_mm_WaitNetRelease;
  }
  mma_CsConnectionRelIndIfDue(true);
  // The request survived the release above, so it goes back from in work to waiting and can be
  // sent on a later connection.
  if (v_mma_ChkEstInWork != 0 && p_mma_SavedEstMsgPtr != nullptr) {
    v_mma_ChkEstInWork = 0;
    v_mma_ChkCmPend = 1;
  }
  return s_mm_WaitNetRelease;
}

MMA_HANDLER(mma15_11MmCmEstReq) {
  mma_Take(pp_Object);
  const u8 t = ReceivedTiPd();
  // A repeated request for a connection that exists or is being set up is dropped without an
  // answer.
  if (Entry(t) != CT_FREE || (p_mma_SavedEstMsgPtr != nullptr && SavedTiPd() == t)) return nullptr;
  if (v_mma_UpdateStatus != MMA_UPDATED || v_mma_ChkEstInWork != 0 || v_mma_ChkCmPend != 0) {
    mma5_04CreateMmCmRelMsg(10, 0);
    return nullptr;
  }
  const u8 pd = t & 0x0F;
  if (pd != MMA_PD_CC && pd != MMA_PD_SMS && pd != MMA_PD_SS) {
    din3_0GeneralDefense(DIN_GD_BLOCKING, 0x0D0F0B05);
    return nullptr;
  }
  mma10_23SaveMmCmEstReq(0);
  v_mma_ChkCmPend = 0;
  mma2_05StartTimer(T3230);
  mma4_05CreateRrDataMsg(KindOfPd(pd) == SRV_CALL ? 4 : KindOfPd(pd));
  mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
  v_mma_ChkEstInWork = 1;
  return nullptr;
}

MMA_HANDLER(mma15_17MmCmEstEmReq) {
  mma_Take(pp_Object);
  if (v_mma_ChkEstInWork == 0 && v_mma_ChkEcCellPresent != 0) {
    mma10_02MmCmEstReqWorking(SRV_EMERGENCY);
    return nullptr;
  }
  mma5_04CreateMmCmRelMsg(8, 0);
  return nullptr;
}

MMA_HANDLER(mma15_14CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  v_mma_ChkEstInWork = 0;
  v_mma_ChkImsidet = 1;
  mma2_06StopTimer(T3230);
  mma5_05MmCmRelIndToAll(5, 0);
  mma10_05UpdSimIfPresent();
  // An attached and updated mobile sends its detach on the connection that is still open;
  // otherwise the connection is aborted and the confirm awaited.
  if (v_mma_ChkAtt != 0 && v_mma_UpdateStatus == MMA_UPDATED) {
    mma4_05CreateRrDataMsg(8);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
    mma2_05StartTimer(T3220);
  } else {
    mma4_08CreateRrAbortMsg(0);
    mma7_01PmbP0(PROCESS_RR, RR_ABORT_REQ);
    v_mma_WaitAbortCnf = 1;
  }
  return s_mm_WaitNetRelease;
}

// ---------------------------------------------------------------- WaitForReest

MMA_HANDLER(mma24_01MmCmReestReq) {
  mma_Take(pp_Object);
  if (Entry(ReceivedTiPd()) == CT_INTERRUPTED) {
    mma10_02MmCmEstReqWorking(SRV_REEST);
    return s_mm_WaitRrConMmCon;
  }
  mma5_05MmCmRelIndToAll(9, 0);
  return mma11_01ContinueOnUpdateStatus(1, nullptr);
}

MMA_HANDLER(mma24_02MmCmRelReq) {
  mma_Take(pp_Object);
  mma1_02CtableUpdate(ReceivedTiPd(), CT_FREE);
  if (!mma1_03LastConnection()) return nullptr;
  if (v_mma_RrAbortIndReceived != 0) return s_mm_WaitNetRelease;
  return mma11_01ContinueOnUpdateStatus(1, nullptr);
}

MMA_HANDLER(mma24_03RrActRej) {
  mma_Take(pp_Object);
  const bool vl_Found = mma_ActRejFound();
  mma3_35UpdatePlmnListByPossible(false);
  if (mma_GsmServiceRun()) mma8_06CreateAndSendMmGmNoCellIndMsg();
  // The length is checked before the body is read as a T_rr_act_rej; a shorter reject skips the
  // cell comparison.
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= sizeof(T_rr_act_rej))
    mma6_32CheckCellInfoChanged(mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr));
  mma10_03SendNreg(vl_Found ? 11 : 255);
  mma5_05MmCmRelIndToAll(15, 0);
  return mma_ActAfterReject(0x0D180304, false);
}

MMA_HANDLER(mma24_04CapiRegDeregistrationReq) {
  mma_Take(pp_Object);
  mma_DecodeDeregistrationReq();
  mma5_05MmCmRelIndToAll(5, 0);
  if (mma_GmmForGsm() && v_mma_Nmo == 0) {
    mma8_01CreateAndSendMmGmDetachReqMsg(4, 0, 0);
    return s_mm_ImsiDetachPending;
  }
  if (v_mma_ChkAtt != 0) return mma_ImsiDetachOverAir();
  return mma11_12Imsidetach();
}

MMA_HANDLER(mma24_05RrActInd) {
  mma_Take(pp_Object);
  mma3_21CheckSysInfo();
  if (mma_IncompleteReport()) return nullptr;
  if (mma_ClassCase()) {
    bool vl_Go = false;
    return mma_Class24(&vl_Go);
  }
  mma10_07SendReg();
  return nullptr;
}

MMA_HANDLER(mma24_06RrEstablishInd) {
  mma_Take(pp_Object);
  mma5_05MmCmRelIndToAll(12, 0);
  v_mma_ChkGprsDedicatedMode = 1;
  return nullptr;
}

// ---------------------------------------------------------------- WaitRrConMmCon

MMA_HANDLER(mma29_07RrActRej) {
  mma_Take(pp_Object);
  const bool vl_Found = mma_ActRejFound();
  mma3_35UpdatePlmnListByPossible(false);
  mma2_06StopTimer(T3230);
  v_mma_ChkReestInWork = 0;
  mma5_05MmCmRelIndToAll(15, 0);
  if (mma_GsmServiceRun()) mma8_06CreateAndSendMmGmNoCellIndMsg();
  if (mma_BodyLength(p_mma_InFsmMsgPtr) >= sizeof(T_rr_act_rej))
    mma6_32CheckCellInfoChanged(mma_BodyAs<const T_rr_act_rej>(p_mma_InFsmMsgPtr));
  mma10_03SendNreg(vl_Found ? 11 : 255);
  // The order matters: without registration the detach flag is not looked at, and a noted detach
  // goes ahead of the normal handling of a reject.
  if (v_mma_UpdateStatus == MMA_NO_REGISTRATION) return vl_Found ? s_mm_RegOrEmCall : s_mm_WaitRrActiv;
  if (v_mma_ChkImsidet != 0) return mma11_12Imsidetach();
  return mma_ActAfterReject(0x0D1D0704, false);
}

// ---------------------------------------------------------------- class change during a call

MMA_HANDLER(mma15_22CapiRegRegistrationReqCon) {
  mma_Take(pp_Object);
  mma_DecodeRegistrationReq();
  v_mma_CurrentService = mma9_03StCapiServiceRequested(v_mma_RegAllowedState);
  switch (v_mma_RegAllowedState) {
    case 1:
      mma6_31CreateCapiStateIndNoChange();
      mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
      v_mma_ClassBReqDuringCall = 0;
      mma8_01CreateAndSendMmGmDetachReqMsg(5, 1, 5);
      break;
    case 4:
    case 5:
      mma6_31CreateCapiStateIndNoChange();
      mma7_01PmbP0(PROCESS_SPN, CAPI_REG_STATE_IND);
      v_mma_ClassBReqDuringCall = 1;
      break;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0x0D0F1608);
      break;
  }
  return nullptr;
}

// ---------------------------------------------------------------- WaitNetRelease

MMA_HANDLER(mma17_01RrDataInd) {
  mma_Take(pp_Object);
  if (mma_CheckReceivedMessage() != MMA_CHECK_ACCEPT) return nullptr;
  const u8 pd = mma1_12CmMessageOrigin();
  // While the release is awaited, MM messages are ignored. A CM message brings the connection back
  // into use, so T3240 has to stop.
  if (pd == MMA_PD_MM || pd == 15) return nullptr;
  mma2_06StopTimer(T3240);
  const t_OperationDescriptor* pl_Next = mma_CmMessageOpens();
  // A request saved while waiting for the release can now use the revived connection, without a
  // new radio establishment.
  if (v_mma_ChkCmPend != 0 && p_mma_SavedEstMsgPtr != nullptr) {
    v_mma_ChkCmPend = 0;
    mma4_05CreateRrDataMsg(v_mma_ServType == SRV_REEST ? 3 : v_mma_ServType);
    mma7_01PmbP0(PROCESS_RR, RR_DATA_REQ);
    mma2_05StartTimer(T3230);
    v_mma_ChkEstInWork = 1;
  }
  return pl_Next;
}

MMA_HANDLER(mma17_10MmCmEstReq) {
  mma_Take(pp_Object);
  if (v_mma_UpdateStatus != MMA_UPDATED) {
    mma5_04CreateMmCmRelMsg(10, 0);
    return nullptr;
  }
  mma10_23SaveMmCmEstReq(0);
  return nullptr;
}

MMA_HANDLER(mma17_13MmCmEstEmReq) {
  mma_Take(pp_Object);
  if (!mma_EmergencyCellOrRefuse()) return nullptr;
  mma10_23SaveMmCmEstReq(2);
  return nullptr;
}

MMA_HANDLER(mma17_20RrSyncInd) { return mma15_06RrSyncInd(pp_Object); }
