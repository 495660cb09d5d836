// Admission and counting of the data sessions that carry the engine's
// HTTP transactions; the network process opens and closes the context.
#include "atp.h"
#include "dalrun.h"
#include "din3gd.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmsglobals.h"
#include "mmsnetutil.h"
#include "mmssm.h"
#include "trace.h"

// Decides whether an MMS transaction may have a data session, and counts the users of the context
// that the network process holds. Both entry points return V3_ENoError whatever happens; the
// outcome reaches the engine as a posted event carrying the caller's handle. A first user over
// HTTP sends a request to the network process and leaves its handle in gv_NetworkActivateEvtHandle
// with no event posted here, while a user who joins is counted and answered at once. The last user
// either asks for the close or marks it as pending, and v_NumWapActivate and the flags carry that
// state from call to call.
u8 gv_MmsNumWapSession;
bool gv_MmsWapSessionClosePending;
EVT_HANDLE gv_NetworkActivateEvtHandle;

namespace {

void Done(EVT_HANDLE pp_Handle, V3_ESTATUS vp_Status) {
  DVT_TracePostMessage(V3_EBNX_NetworkOpDone, 0, vp_Status, pp_Handle, __LINE__, __FILE__);
}

void ToNet(t_OperationType vp_Op) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMSNET), vp_Op);
}

bool Http() { return mmsnet3_6UtilGetTransportProtocol() != 0; }

bool AutomaticRetrieval(u32 vp_MessageId) {
  t_MmsSmSessionList sl_Entry{};
  return mmssm2_2GetSessionListStatus(vp_MessageId, &sl_Entry) != 0 &&
         sl_Entry.v_MmsSmTrasmissionType == MMSSM_TR_RETRIEVE_AUTOMATIC;
}

}  // namespace

V3_ESTATUS DeviceNetworkActivateAsync(MDword aMessageId, EVT_HANDLE aHandle) {
  gv_NetworkActivateEvtHandle = aHandle;
  // The free heap must cover a base amount plus a share for each session counted as active, so the
  // bar rises with the load.
  const MDword vl_Allowed = MMS_SESSION_BASE_MEMORY + MMS_SESSION_MEMORY * MDword{mmssm2_20SemGetNumSessionActivate()};
  v_LastRetrieveMsgID = 0;
  const bool vl_Full = mms3_75IsMemoryFull() != 0;
  const u8 vl_Send = mms3_111GetNumSendWapSessionUse();
  const u16 vl_InUse = static_cast<u16>(vl_Send + mms3_110GetNumRetrieveWapSessionUse());

  // With memory full a session passes only while exactly one send session is in use: vl_Send 0 is
  // refused with V3_EStorageFull, vl_Send 1 goes on if the other limits hold.
  const bool vl_Admitted = gv_BrowserActivated == 0 && vl_InUse < MMS_MAX_WAP_SESSIONS_IN_USE &&
                           (!vl_Full || vl_Send == 1) && gv_atp_FileUpDownCheck == 0 &&
                           MMS_MemMgr_TotalAvailableMemory() >= vl_Allowed &&
                           mmssm2_25SemGetNumAllSessions() < MMS_MAX_SCHEDULER_SESSIONS;
  if (!vl_Admitted) {
    gv_NetworkActivateEvtHandle = nullptr;
    mmsnet3_26UtilCancelClearByID(aMessageId);
    tra1_3trace(PROCESS_MMS, vl_Full ? "return EStorageFull when retrieving" : "return V3_EWAPBusy when retrieving");
    Done(aHandle, vl_Full ? V3_EStorageFull : V3_EWAPBusy);
    return V3_ENoError;
  }

  ++gv_MmsNumWapSession;
  if (!Http()) mms4_2SetCurrentProxy();
  if (vl_InUse < v_NumWapActivate) {
    tra1_3trace(PROCESS_MMS, "Illegal state: v_ErrorMmsDal0Dev_1=%d, v_NumWapActivate=%d", vl_InUse, v_NumWapActivate);
    din3_0GeneralDefense(DIN_GD_BLOCKING, MMSDAL_GD_ACTIVATE_COUNT);
  }

  // A count of 1 or more means joining. At count 0 a pending close or an automatic retrieval also
  // joins without a request, unless gv_AllWapSessionReleased is set.
  const bool vl_NewConnection =
      v_NumWapActivate == 0 &&
      ((!gv_MmsWapSessionClosePending && !AutomaticRetrieval(aMessageId)) || gv_AllWapSessionReleased != 0);
  if (vl_NewConnection && Http()) {
    gv_wntDcmError = 0;
    gv_MmsWapSessionClosePending = false;
    mmsnet3_25UtilSetCancelID(aMessageId, aHandle, MMSNET_READY_ACTIVATION);
    mmsnet3_28UtilAddAgeDeactivateData();
    // v_NumWapActivate is not raised on this path, and the stored handle stays set.
    ToNet(MMSNET_ACTIVATION_ASER_IND);
    return V3_ENoError;
  }
  if (vl_NewConnection) {
    // The WAP transport has no side in this system: waiting for it would
    // hold the MMS task for ever. The engine ends the transaction.
    gv_wntDcmError = 0;
    gv_MmsWapSessionClosePending = false;
    gv_NetworkActivateEvtHandle = nullptr;
    mmsnet3_26UtilCancelClearByID(aMessageId);
    tra1_3trace(PROCESS_MMS, "Illegal Error from WAP: v_NumWapActivate=%d", v_NumWapActivate);
    Done(aHandle, V3_ENotSupported);
    return V3_ENoError;
  }
  ++v_NumWapActivate;
  gv_NetworkActivateEvtHandle = nullptr;
  mmsnet3_26UtilCancelClearByID(aMessageId);
  Done(aHandle, V3_ENoError);
  return V3_ENoError;
}

V3_ESTATUS DeviceNetworkDeactivateAsync(MDword aMessageId, EVT_HANDLE aHandle) {
  gv_MmsWapSessionClosePending = false;
  const u8 vl_Fake = mms3_124GetReceivingMultitaskingFake(aMessageId);
  if (v_NumWapActivate == 1) {
    const bool vl_Keep = mms3_100GetReceivingMmsStatus(aMessageId) == MMS_NOTI_RESP_IND_DEFERRED && gv_wntDcmError == 0 &&
                         vl_Fake >= MMS_MULTITASKING_FAKE_AUTO_ON_AUTO &&
                         vl_Fake <= MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO;
    if (vl_Keep) {
      gv_MmsWapSessionClosePending = true;
    } else {
      gv_wntDcmError = 0;
      gv_AllWapSessionReleased = 1;
      // The WAP transport has no side to wait for.
      if (Http()) ToNet(MMSNET_DEACTIVATION_ASER_IND);
    }
  }
  // Comes after the test for the last user, which needs the count still at 1; a call at count 0
  // leaves it at 0.
  if (v_NumWapActivate != 0) --v_NumWapActivate;
  if (mms3_119GetMmsCancellingId(aMessageId) != 0xFFFFFFFF) mms3_112SetSendingMmsStatus(aMessageId, 0);
  Done(aHandle, V3_ENoError);
  return V3_ENoError;
}
