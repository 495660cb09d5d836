// The engine's retrieval decision for a notified message, the reception
// state of each received message through retrieval and acknowledgement
// with the indications to the MMI, and the delivery reports.
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "mmsbox.h"
#include "mmscommon.h"
#include "mmsdal.h"
#include "mmssm.h"
#include "sms.h"
#include "tmmanager.h"
#include "trace.h"

// Tracks each notified message through a reception state kept by message id, and tells the MMI
// about the steps. The retrieval decision chooses immediate, deferred or delete and saves state
// and notification; the begin and end calls for retrieval and acknowledgement then move the state
// on until it is idle again. Each step depends on the state the one before left, and an unexpected
// state is traced and reported, not ignored. Delivery reports pass their address through the
// shared string here.
char ga_GeneralInformationString[MMS_GENERAL_INFO_CHARS];
u16 v_LastRetrieveMsgID;

namespace {

constexpr char k_Anonymous[] = "Anonymous";
enum : u8 { CLASS_ADVERTISEMENT = 129, CLASS_INFORMATIONAL = 130, SETTING_ON = 1 };

template <typename T>
void ToMmi(t_OperationType vp_Op, const T& rp_Body) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op, rp_Body);
}

void IdInd(t_OperationType vp_Op, u32 vp_Id) {
  t_mms_id_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_Id;
  ToMmi(vp_Op, sl_Ind);
}

void IdStatusInd(t_OperationType vp_Op, u32 vp_Id, V3_ESTATUS vp_Status) {
  t_mms_id_status_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_Id;
  sl_Ind.v_EStatus = vp_Status;
  ToMmi(vp_Op, sl_Ind);
}

void GeneralInformation(u32 vp_Id, u8 vp_Type, V3_ESTATUS vp_Status) {
  t_mms_general_information_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_Id;
  sl_Ind.v_GeneralInformationType = vp_Type;
  sl_Ind.v_EStatus = vp_Status;
  ToMmi(MAPI_MMSCTR_GENERAL_INFORMATION_IND, sl_Ind);
}

void NotifyInd(u32 vp_Id, u32 vp_Size, u8 vp_Class, V3_ESTATUS vp_Status, u8 vp_Fake, u8 vp_MessageStatus) {
  t_mms_notify_ind sl_Ind{};
  sl_Ind.v_MessageId = vp_Id;
  sl_Ind.v_Size = vp_Size;
  sl_Ind.v_MessageClass = vp_Class;
  sl_Ind.v_Status = vp_Status;
  sl_Ind.v_MutlitaskingFake = vp_Fake;
  sl_Ind.v_MmsMessageStatus = vp_MessageStatus;
  ToMmi(MAPI_MMSDAL_NOTIFY_IND, sl_Ind);
}

void Illegal(u32 vp_Code, u8 vp_State) {
  tra1_3trace(PROCESS_MMS, "Illegal MMS Status %d", vp_State);
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
}

// The reception state to idle; an idle message has no entry to free.
void ToIdle(u32 vp_Id) {
  if (mms3_100GetReceivingMmsStatus(vp_Id) != MMS_IDLE) mms3_98SetReceivingMmsStatus(vp_Id, MMS_IDLE);
}

// The state and the notification saved for a later indication; a list
// that cannot take the message is reported with the state's code.
void SaveState(u32 vp_Id, u8 vp_State, u32 vp_Size, u8 vp_Class, u8 vp_Fake, u32 vp_Code, const char* pp_Text) {
  t_mms_notify_save sl_Save{};
  sl_Save.v_MessageId = vp_Id;
  sl_Save.v_Size = vp_Size;
  sl_Save.v_MessageClass = vp_Class;
  sl_Save.v_MutlitaskingFake = vp_Fake;
  // The state is set first, and the notification is saved only if that worked. The multitasking
  // value is recorded only after both succeeded.
  if (!mms3_98SetReceivingMmsStatus(vp_Id, vp_State) || !mms3_99SaveNotifyInfo(vp_Id, &sl_Save)) {
    tra1_3trace(PROCESS_MMS, "Illegal MMS Status: %s", pp_Text);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Code);
    return;
  }
  mms3_123SetReceivingMultitaskingFake(vp_Id, vp_Fake);
}

bool Blocked(const UCS2* pp_From) {
  if (pp_From == nullptr) return false;
  char al_Number[MMS_ADDRESS_UTF8_MAX + 1];
  mms3_14GetAddressExceptType(pp_From, al_Number, sizeof al_Number);
  return sms2_90IsFilteringNumber(al_Number);
}

bool StartsAnonymous(const UCS2* pp_From) {
  if (pp_From == nullptr) return false;
  // Compares the first 9 characters, case included, so text after "Anonymous" does not matter. A
  // shorter name differs at its terminator, which ends the loop before anything beyond it is read.
  for (u8 i = 0; i < sizeof k_Anonymous - 1; ++i)
    if (pp_From[i] != static_cast<u8>(k_Anonymous[i])) return false;
  return true;
}

}  // namespace

// ---- Retrieval decision ---------------------------------------------------------------------

u8 DeviceCheckMmsRetrievalCondition(MDword aMessageId, u32 aSize, u8 aClass, const UCS2* apFrom) {
  const bool vl_AnonymousReject = mms4_0read_eeprom(MMS_EEPROM_ANONYMOUS_REJECT) == SETTING_ON;
  const bool vl_NoSender = apFrom == nullptr || apFrom[0] == 0;
  u8 vl_Mode = mms3_20CheckMessageReception();
  // Any one of these overrides the reception mode: no sender or an "Anonymous" one while anonymous
  // messages are refused, an advertisement or informational class while those are refused, or a
  // filtered number. The filter applies whatever the two settings say.
  if ((vl_NoSender && vl_AnonymousReject) ||
      ((aClass == CLASS_ADVERTISEMENT || aClass == CLASS_INFORMATIONAL) &&
       mms4_0read_eeprom(MMS_EEPROM_ADVERTISE_REJECT) == SETTING_ON) ||
      Blocked(apFrom) || (vl_AnonymousReject && StartsAnonymous(apFrom)))
    vl_Mode = MMS_RECEPTION_REJECT;

  // These values stand when the mode is none of the three cases below, so such a mode means
  // immediate download.
  u8 vl_Condition = EMmsImmediateDownload;
  u8 vl_Fake = MMS_MULTITASKING_FAKE_NONE;
  switch (vl_Mode) {
    case MMS_RECEPTION_MANUAL:
      vl_Condition = EMmsDeferredDownload, vl_Fake = MMS_MULTITASKING_FAKE_MANUAL_ON_MANUAL;
      break;
    case MMS_RECEPTION_AUTOMATIC:
      // The engine answers "deferred"; the MMI module fetches the message.
      vl_Condition = EMmsDeferredDownload, vl_Fake = MMS_MULTITASKING_FAKE_MANUAL_ON_AUTO;
      break;
    case MMS_RECEPTION_REJECT: vl_Condition = EMmsDelete; break;
    default: break;
  }
  mms3_123SetReceivingMultitaskingFake(aMessageId, vl_Fake);
  v_LastRetrieveMsgID = static_cast<u16>(aMessageId);

  // vl_Status keeps the value read before the reset, and the switch below works on that older
  // value.
  const u8 vl_Status = mms3_109GetMmsMessageStatus(aMessageId);
  if (vl_Status == MMS_MESSAGE_DOWNLOAD_DEFERRED) mms3_108SetMmsMessageStatus(aMessageId, MMS_MESSAGE_DOWNLOAD_DEFAULT);

  switch (vl_Status) {
    case MMS_MESSAGE_DOWNLOAD_DEFAULT:
      if (vl_Condition == EMmsImmediateDownload) {
        SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_IMMEDIATE, aSize, aClass, MMS_MULTITASKING_FAKE_NONE,
                  MMSDAL_GD_SAVE_IMMEDIATE, "MMS_NOTI_IND_RECEIVED_IMMEDIATE");
        // Only the immediate case is announced to the MMI at this point. A deferred message is
        // announced by DeviceEndAck, from the notification saved here.
        NotifyInd(aMessageId, aSize, aClass, V3_ENoError, 0, 0);
      } else if (vl_Condition == EMmsDelete) {
        SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_REJECTED, aSize, aClass, vl_Fake, MMSDAL_GD_SAVE_REJECTED,
                  "MMS_NOTI_IND_RECEIVED_REJECTED");
      } else {
        SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_DEFERRED, aSize, aClass, vl_Fake, MMSDAL_GD_SAVE_DEFERRED,
                  "MMS_NOTI_IND_RECEIVED_DEFERRED");
      }
      break;
    case MMS_DEFERRED_NOTI_ACK_FAIL:
    case MMS_IMMEDIATE_DOWNLOAD_FAIL:
    case MMS_IMMEDIATE_ACK_FAIL:
    case MMS_REJECT_NOTI_ACK_FAIL:
      // An earlier answer or download failed: fetch it now.
      SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_IMMEDIATE, aSize, aClass, vl_Fake, MMSDAL_GD_SAVE_IMMEDIATE,
                "MMS_NOTI_IND_RECEIVED_IMMEDIATE");
      // Overrides the mode worked out above: after one of these failures even a manual or reject
      // setting leads to an immediate download.
      vl_Condition = EMmsImmediateDownload;
      break;
    case MMS_DEFERRED_DOWNLOAD_FAIL:
    case MMS_REJECT_SUCCESS:
      SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_DEFERRED, aSize, aClass, MMS_MULTITASKING_FAKE_NONE,
                MMSDAL_GD_SAVE_DEFERRED, "MMS_NOTI_IND_RECEIVED_DEFERRED");
      // Also overrides the mode, so a message with one of these statuses is not fetched at once
      // even if the mode would allow it.
      vl_Condition = EMmsDeferredDownload;
      break;
    default:
      tra1_3trace(PROCESS_MMS, "Illegal Message Status=%d", vl_Status);
      SaveState(aMessageId, MMS_NOTI_IND_RECEIVED_DEFERRED, aSize, aClass, MMS_MULTITASKING_FAKE_NONE,
                MMSDAL_GD_SAVE_DEFERRED, "MMS_NOTI_IND_RECEIVED_DEFERRED");
      break;
  }
  return vl_Condition;
}

// ---- Retrieval and acknowledgement steps ------------------------------------------------------

void DeviceBeginRetrieval(MDword aMessageId) {
  const u8 vl_State = mms3_100GetReceivingMmsStatus(aMessageId);
  // Idle means no notification is in progress, so this retrieval counts as a deferred one. It ends
  // through MMS_ACK_IND, where an immediate one goes through MMS_NOTI_RESP_IND_IMMEDIATE.
  if (vl_State == MMS_IDLE) {
    mms3_98SetReceivingMmsStatus(aMessageId, MMS_RETRIEVING_DEFERRED);
  } else if (vl_State == MMS_NOTI_IND_RECEIVED_IMMEDIATE) {
    mms3_98SetReceivingMmsStatus(aMessageId, MMS_RETRIEVING_IMMEDIATE);
  } else if (vl_State == MMS_NOTI_IND_RECEIVED_DEFERRED || vl_State == MMS_NOTI_IND_RECEIVED_REJECTED ||
             (vl_State >= MMS_RETRIEVING_IMMEDIATE && vl_State <= MMS_ACK_IND)) {
    // The range test above relies on the numeric order of the states from MMS_RETRIEVING_IMMEDIATE
    // to MMS_ACK_IND; a state inserted between them would be caught too. After the report the
    // message is moved to MMS_ACK_IND, whereas the last branch leaves the state alone.
    Illegal(MMSDAL_GD_BEGIN_RETRIEVAL, vl_State);
    mms3_98SetReceivingMmsStatus(aMessageId, MMS_ACK_IND);
  } else {
    Illegal(MMSDAL_GD_BEGIN_RETRIEVAL_OTHER, vl_State);
  }
  IdInd(MAPI_MMSDAL_BEGIN_RETRIEVAL_IND, aMessageId);
}

void DeviceEndRetrieval(MDword aMessageId, V3_ESTATUS aStatus) {
  // A successful retrieval still has its acknowledgement to come, so its state must survive for
  // DeviceBeginAck and DeviceEndAck, which reports the end.
  if (aStatus == V3_ENoError) return;
  // Both values are read before ToIdle, which overwrites the state the test below needs.
  const u8 vl_State = mms3_100GetReceivingMmsStatus(aMessageId);
  const u8 vl_MessageStatus = mms3_109GetMmsMessageStatus(aMessageId);
  ToIdle(aMessageId);
  IdStatusInd(MAPI_MMSDAL_END_RETRIEVAL_IND, aMessageId, aStatus);
  // The extra information is sent only for a failed immediate retrieval of a message whose status
  // is still the default one. Full memory gets its own type in place of the general failure.
  if (vl_MessageStatus == MMS_MESSAGE_DOWNLOAD_DEFAULT &&
      (vl_State == MMS_NOTI_IND_RECEIVED_IMMEDIATE || vl_State == MMS_RETRIEVING_IMMEDIATE))
    GeneralInformation(aMessageId, mms3_75IsMemoryFull() != 0 ? MMI_RETRIEVING_FAIL_MEM_FULL : MMI_AUTO_RETRIEVING_FAIL,
                       aStatus);
}

void DeviceBeginAck(MDword aMessageId) {
  const u8 vl_State = mms3_100GetReceivingMmsStatus(aMessageId);
  switch (vl_State) {
    // Each accepted state has one successor, and DeviceEndAck uses it to tell which answer has
    // ended: to a deferred notification, to an immediate retrieval or to a deferred retrieval.
    case MMS_NOTI_IND_RECEIVED_DEFERRED: mms3_98SetReceivingMmsStatus(aMessageId, MMS_NOTI_RESP_IND_DEFERRED); break;
    case MMS_RETRIEVING_IMMEDIATE: mms3_98SetReceivingMmsStatus(aMessageId, MMS_NOTI_RESP_IND_IMMEDIATE); break;
    case MMS_RETRIEVING_DEFERRED: mms3_98SetReceivingMmsStatus(aMessageId, MMS_ACK_IND); break;
    case MMS_NOTI_IND_RECEIVED_IMMEDIATE:
    case MMS_NOTI_IND_RECEIVED_REJECTED:
    case MMS_NOTI_RESP_IND_IMMEDIATE:
    case MMS_NOTI_RESP_IND_DEFERRED:
    case MMS_NOTI_RESP_IND_REJECTED:
    // The state is left as it was, so a rejected notification is still
    // MMS_NOTI_IND_RECEIVED_REJECTED when DeviceEndAck looks at it.
    case MMS_ACK_IND: Illegal(MMSDAL_GD_BEGIN_ACK, vl_State); break;
    default: Illegal(MMSDAL_GD_BEGIN_ACK_OTHER, vl_State); break;
  }
  // Sent in the illegal cases too, so the MMI sees a begin for each call.
  IdInd(MAPI_MMSDAL_BEGIN_ACK_IND, aMessageId);
}

void DeviceEndAck(MDword aMessageId, V3_ESTATUS aStatus) {
  IdStatusInd(MAPI_MMSDAL_END_ACK_IND, aMessageId, aStatus);
  const bool vl_Ok = aStatus == V3_ENoError;
  const u8 vl_State = mms3_100GetReceivingMmsStatus(aMessageId);
  switch (vl_State) {
    case MMS_NOTI_IND_RECEIVED_IMMEDIATE:
      if (vl_Ok) {
        // The answer went out before the download, so the message moves on to retrieving and does
        // not end.
        mms3_98SetReceivingMmsStatus(aMessageId, MMS_RETRIEVING_IMMEDIATE);
      } else {
        ToIdle(aMessageId);
        Illegal(MMSDAL_GD_END_ACK_FAIL, vl_State);
      }
      break;
    case MMS_NOTI_IND_RECEIVED_DEFERRED:
    case MMS_RETRIEVING_IMMEDIATE:
    case MMS_RETRIEVING_DEFERRED:
      if (vl_Ok) {
        // A success in these states is only reported; the state stays, and the retrieval can go
        // on. A failure ends the message as well.
        Illegal(MMSDAL_GD_END_ACK, vl_State);
      } else {
        ToIdle(aMessageId);
        Illegal(MMSDAL_GD_END_ACK_FAIL, vl_State);
      }
      break;
    case MMS_NOTI_IND_RECEIVED_REJECTED:
      // A failed answer leaves the rejected state in place, but the MMI is told to delete the
      // notification in both cases.
      if (vl_Ok) ToIdle(aMessageId);
      else tra1_3trace(PROCESS_MMS, "delete noti when reception reject");
      IdInd(MAPI_MMSDAL_DELETENOTI_IND, aMessageId);
      break;
    case MMS_NOTI_RESP_IND_IMMEDIATE: {
      // A failed download or answer stays at 22 (with its message status)
      // for the retry; a cancelled one ends.
      const u8 vl_MessageStatus = mms3_109GetMmsMessageStatus(aMessageId);
      // Keeping the state takes three things: a failure, not a cancellation, and a message status
      // that is one of the four failures. For example, an error with MMS_IMMEDIATE_ACK_FAIL keeps
      // it, while the same error with the default status goes to idle.
      const bool vl_Keep = !vl_Ok && aStatus != V3_ETransactionCancelled &&
                           (vl_MessageStatus == MMS_DEFERRED_NOTI_ACK_FAIL ||
                            vl_MessageStatus == MMS_IMMEDIATE_DOWNLOAD_FAIL ||
                            vl_MessageStatus == MMS_IMMEDIATE_ACK_FAIL || vl_MessageStatus == MMS_REJECT_NOTI_ACK_FAIL);
      if (!vl_Keep) ToIdle(aMessageId);
      // The retrieval is reported with V3_ENoError whatever aStatus is; the answer's own result
      // travels in the MAPI_MMSDAL_END_ACK_IND indication.
      IdStatusInd(MAPI_MMSDAL_END_RETRIEVAL_IND, aMessageId, V3_ENoError);
      break;
    }
    case MMS_NOTI_RESP_IND_DEFERRED: {
      t_mms_notify_save sl_Saved{};
      // An entry counts as saved only if it carries the asked message's id.
      const bool vl_Saved = mms3_101GetNotifyInfo(aMessageId, &sl_Saved) && sl_Saved.v_MessageId == aMessageId;
      if (!vl_Saved) {
        tra1_3trace(PROCESS_MMS, "No Noti saved because Deferred");
        // Without a saved notification the size and class are unknown and go out as 0, with the
        // status of the answer.
        NotifyInd(aMessageId, 0, 0, aStatus, 0, 0);
      } else if (vl_Ok) {
        // The message status sent here is one for which DeviceCheckMmsRetrievalCondition answers
        // deferred. The failure branch below sends MMS_DEFERRED_NOTI_ACK_FAIL, for which it
        // answers immediate.
        NotifyInd(aMessageId, sl_Saved.v_Size, static_cast<u8>(sl_Saved.v_MessageClass), V3_ENoError,
                  sl_Saved.v_MutlitaskingFake, MMS_DEFERRED_DOWNLOAD_FAIL);
      } else {
        // When the sessions in use have reached MMS_MAX_SCHEDULER_SESSIONS, the saved multitasking
        // value is replaced by none.
        const u8 vl_Fake = mmssm2_25SemGetNumAllSessions() >= MMS_MAX_SCHEDULER_SESSIONS
                               ? u8{MMS_MULTITASKING_FAKE_NONE}
                               : sl_Saved.v_MutlitaskingFake;
        NotifyInd(aMessageId, sl_Saved.v_Size, static_cast<u8>(sl_Saved.v_MessageClass), aStatus, vl_Fake,
                  MMS_DEFERRED_NOTI_ACK_FAIL);
      }
      // Must come after the saved notification has been read, because going to idle frees the
      // entry.
      ToIdle(aMessageId);
      break;
    }
    case MMS_ACK_IND:
      // Failures other than a cancellation keep MMS_ACK_IND, so the message does not count as idle
      // after them.
      if (vl_Ok || aStatus == V3_ETransactionCancelled) ToIdle(aMessageId);
      IdStatusInd(MAPI_MMSDAL_END_RETRIEVAL_IND, aMessageId, V3_ENoError);
      break;
    default:
      // In a state not listed above even a success is reported, but only a failure changes the
      // state.
      if (vl_Ok) {
        Illegal(MMSDAL_GD_END_ACK_OTHER, vl_State);
      } else {
        ToIdle(aMessageId);
        Illegal(MMSDAL_GD_END_ACK_FAIL_OTHER, vl_State);
      }
      break;
  }
  IdStatusInd(MAPI_MMSDAL_END_ACK_IND, aMessageId, aStatus);
}

// ---- Reports and notifications -----------------------------------------------------------------

void DeviceNotifyMMSDelivered(MDword aMessageId, const UCS2* apTo, const MM_S_TIME_STAMP*, u8 aStatus) {
  // The indication carries only id, type and status, so the address has to be in this shared
  // string before it is sent. Clearing it first removes what a longer earlier address left behind.
  // The next report overwrites it.
  std::memset(ga_GeneralInformationString, 0, sizeof ga_GeneralInformationString);
  mms3_14GetAddressExceptType(apTo, ga_GeneralInformationString, MMS_DELIVERY_ADDRESS_MAX + 1);
  GeneralInformation(aMessageId, MMI_DELIVERY_REPORT, static_cast<V3_ESTATUS>(aStatus));
}

void DeviceNotifyMessageChange(u32 aId) { IdInd(MAPI_MMSDAL_NOTIFY_MSG_CHANGE_IND, aId); }

void DeviceNotifyMMSSent(MDword aMessageId, const UCS2*, u8 aResponseStatus) {
  // A sent message is only traced; no state changes and the MMI gets no indication from here.
  tra1_3trace(PROCESS_MMS, "MMS sent %lu status %d", static_cast<unsigned long>(aMessageId), aResponseStatus);
}

void DeviceNotifyMMSRetrieved(MDword, const UCS2*, u8) {}

void DeviceNotifyMMSNotifyRespInd(MDword aMessageId, V3_ESTATUS aStatus) {
  tra1_3trace(PROCESS_MMS, "NotifyResp %lu status %d", static_cast<unsigned long>(aMessageId), aStatus);
  // Runs whatever aStatus is, so a failed response does not hold up the check for other
  // notifications. DevicePostError does the same after an engine error.
  mmsctr2_21CheckOtherMNoti();
}

V3_ESTATUS DevicePostError(Q7_E_FUNCTION aFunction, u8 aError) {
  tra1_3trace(PROCESS_MMS, "PostError %d %d", aFunction, aError);
  mmsctr2_21CheckOtherMNoti();
  // The posted error is only traced, and the result does not depend on it.
  return V3_ENoError;
}
