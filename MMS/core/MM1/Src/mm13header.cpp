// The PDU header builder: the header record for the encoder from the stored
// header and the settings.
#include "mm10int.h"

namespace {

// A stamp counts as set if it has a type and at least one field that is not zero. A relative stamp
// of one day is set; a relative stamp of zero length is treated as absent.
bool IsSet(const MM_S_TIME_STAMP& t) {
  return t.type != ETimestampNull &&
         (t.year != 0 || t.month != 0 || t.day != 0 || t.hour != 0 || t.min != 0 || t.sec != 0);
}

// Overwrites the whole slot. The leading MTrue marks it as present, so a slot that is never
// written stays out of the PDU.
void Octet(WAP209_S_OCTET_SLOT* s, MByte aCode, MOctet aValue) { *s = WAP209_S_OCTET_SLOT{MTrue, aCode, aValue}; }

// The slot points into the stored header.
void Str(WAP209_S_STRING_SLOT* s, MByte aCode, UCS2* apValue) {
  // A null string leaves the slot as it was, which means absent in a zero-filled header.
  if (apValue != nullptr) *s = WAP209_S_STRING_SLOT{MTrue, aCode, apValue};
}

void Time(WAP209_S_TIMESTAMP_SLOT* s, MByte aCode, const MM_S_TIME_STAMP& t) {
  if (IsSet(t)) *s = WAP209_S_TIMESTAMP_SLOT{MTrue, aCode, t};
}

// Sends and the two answers take their version from settings, PDU types from EReadRec to
// EForwardConf use 0x11, and the rest 0x10.
MOctet Version(MOctet aType) {
  MOctet v = 0x10;
  if (aType == ESendReq)
    v = DeviceConfigMSendReqOmaVersion();
  else if (aType == ENotifyRsp || aType == EAcknowledge)
    v = DeviceConfigAckOmaVersion();
  else if (aType >= EReadRec && aType <= EForwardConf)
    v = 0x11;
  // Settings are not taken on trust: a configured 0x13, for example, falls back to 0x10.
  return v == 0x10 || v == 0x11 || v == 0x12 ? v : 0x10;
}

// 128 and 129 are the encoded values for Yes and No, written as 0x80 and 0x81.
MOctet YesNo(bool b) { return b ? 128 : 129; }

void SendReq(TM_S_HDRLIST* l, const MM_S_MMS_MSG_HDR* m, MM_MESSAGE_ID aId) {
  // Zero means that the message has no class, and likewise no priority below, and the field is
  // left out.
  if (m->mmsClass != 0) Octet(&l->msgClassStruct, WAP209_MESSAGE_CLASS, m->mmsClass);
  if (m->priority != 0) Octet(&l->priorityStruct, WAP209_PRIORITY, m->priority);
  const M_TRISTATE_OPTION hide = DeviceConfigMmsHideOrigin();
  if (hide != EOptUnset) Octet(&l->sndrVisbltyStruct, WAP209_SENDER_VISIBILITY, hide == EOptOn ? EHide : EShow);
  // Both report fields are written in either case, and each nonzero value counts as Yes.
  // ForwardReq is stricter: a stored 2 gives Yes here and No there.
  Octet(&l->dlvryRprtStruct, WAP209_DELIVERY_REPORT, YesNo(m->deliveryReport != 0));
  Octet(&l->rdRpyStruct, WAP209_READ_REPLY, YesNo(m->readReport != 0));
  Time(&l->expiryStruct, WAP209_EXPIRY, m->expiryTime);
  // Starts zero-filled, so if the settings leave it untouched IsSet fails and no delivery time is
  // written.
  MM_S_TIME_STAMP when{};
  DeviceConfigMmsDeliverTime(&when, aId);
  Time(&l->dlvryTmStruct, WAP209_DELIVERY_TIME, when);
  // The code alone makes the encoder write the insert-address token.
  l->frmLstStruct.ieId = WAP209_FROM;
  // A stored sender replaces the slot set just before. Without one, the code alone remains.
  Str(&l->frmLstStruct, WAP209_FROM, m->pFrom);
  Str(&l->subjectStruct, WAP209_SUBJECT, m->pSubject);
  Str(&l->toLstStruct, WAP209_TO, m->pToList);
  Str(&l->ccLstStruct, WAP209_CC, m->pCcList);
  Str(&l->bccLstStruct, WAP209_BCC, m->pBccList);
  Str(&l->cntTypeStruct, WAP209_CONTENT_TYPE, m->pContentType);
  // The reply-charging fields below are left out at version 0x10. The test reads the general
  // version setting and not the send version that Version() uses.
  if (DeviceConfigOmaVersion() == 0x10) return;
  Str(&l->replyChargingIdStruct, WAP209_REPLY_CHARGING_ID, m->pReplyChargingID);
  // Value, deadline and size go together: without a usable value and a deadline, none of the three
  // is written.
  if ((m->rplyCharValue == 128 || m->rplyCharValue == 129) && IsSet(m->rplyCharDeadline)) {
    Octet(&l->replyChargingStruct, WAP209_REPLY_CHARGING, m->rplyCharValue);
    Time(&l->replyChargingDeadlineStruct, WAP209_REPLY_CHARGING_DEADLINE, m->rplyCharDeadline);
    l->replyChargingSizeStruct = WAP209_S_DWORD_SLOT{MTrue, WAP209_REPLY_CHARGING_SIZE, m->rplyCharSize};
  }
}

void ReadRec(TM_S_WAP209_HEADER* h, TM_S_HDRLIST* l, const MM_S_MMS_MSG_HDR* m) {
  Str(&h->svrMsgIdStruct, WAP209_MESSAGE_ID, m->pServerMessageId);
  // The report goes back to the sender of the message that was read, so the stored From becomes
  // the To.
  Str(&l->toLstStruct, WAP209_TO, m->pFrom);
  l->frmLstStruct.ieId = WAP209_FROM;
  Octet(&l->readStatusStruct, WAP209_READ_STATUS, m->eReadStatus);
}

void ForwardReq(TM_S_HDRLIST* l, const MM_S_MMS_MSG_HDR* m, MM_MESSAGE_ID aId) {
  // Only a stored 1 asks for the report; 0 and 2 both become No.
  Octet(&l->dlvryRprtStruct, WAP209_DELIVERY_REPORT, YesNo(m->deliveryReport == 1));
  Octet(&l->rdRpyStruct, WAP209_READ_REPLY, YesNo(m->readReport == 1));
  Time(&l->expiryStruct, WAP209_EXPIRY, m->expiryTime);
  MM_S_TIME_STAMP when{};
  DeviceConfigMmsDeliverTime(&when, aId);
  Time(&l->dlvryTmStruct, WAP209_DELIVERY_TIME, when);
  l->frmLstStruct.ieId = WAP209_FROM;
  Str(&l->frmLstStruct, WAP209_FROM, m->pFrom);
  Str(&l->toLstStruct, WAP209_TO, m->pToList);
  Str(&l->ccLstStruct, WAP209_CC, m->pCcList);
  Str(&l->bccLstStruct, WAP209_BCC, m->pBccList);
  // Names the message to forward by its stored URL, as no body is sent along.
  Str(&l->cntLocStruct, WAP209_CONTENT_LOCATION, m->pUrl);
}

}  // namespace

// The header must come in zero-filled, because slots without a value are not cleared here. The
// stored header must outlive the encoding, since the string slots refer to its text. After success
// the caller releases the list with mm1ClearWAP209Header.
V3_ESTATUS mm1SetWAP209Headers(MOctet aMessageType, TM_S_WAP209_HEADER* pWapHeader,
                               const MM_S_MMS_MSG_HDR* pMmsMsgHdr, MM_E_STATUS aStatus, MM_MESSAGE_ID aMessageId) {
  if (pWapHeader == nullptr || pMmsMsgHdr == nullptr) return V3_EBadArgument;
  auto* l = static_cast<TM_S_HDRLIST*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_HDRLIST)));
  if (l == nullptr) return V3_EOutOfMemory;
  TM_S_WAP209_HEADER* h = pWapHeader;
  // Attached at once, so that the list is owned by the header and mm1ClearWAP209Header finds it.
  h->pHdrLst = l;
  const MM_S_MMS_MSG_HDR* m = pMmsMsgHdr;
  // A read report is identified by the message id that ReadRec sets, and carries no transaction
  // id.
  if (aMessageType != EReadRec) Str(&h->tranIdStruct, WAP209_TRANSACTION_ID, m->pMmsTransactionId);
  Octet(&h->verStruct, WAP209_MMS_VERSION, Version(aMessageType));
  switch (aMessageType) {
    case ESendReq:
      Octet(&h->msgtypeStruct, WAP209_MESSAGE_TYPE, ESendReq);
      SendReq(l, m, aMessageId);
      break;
    case ENotifyRsp:
      Octet(&h->msgtypeStruct, WAP209_MESSAGE_TYPE, ENotifyRsp);
      Octet(&h->statusStruct, WAP209_STATUS, aStatus);
      Octet(&h->rprtAllwdStruct, WAP209_REPORT_ALLOWED, YesNo(DeviceConfigMmsReportsAllowed() != 0));
      break;
    case EAcknowledge:
      Octet(&h->msgtypeStruct, WAP209_MESSAGE_TYPE, EAcknowledge);
      Octet(&h->rprtAllwdStruct, WAP209_REPORT_ALLOWED, YesNo(DeviceConfigMmsReportsAllowed() != 0));
      break;
    case EReadRec:
      Octet(&h->msgtypeStruct, WAP209_MESSAGE_TYPE, EReadRec);
      ReadRec(h, l, m);
      break;
    case EForwardReq:
      Octet(&h->msgtypeStruct, WAP209_MESSAGE_TYPE, EForwardReq);
      ForwardReq(l, m, aMessageId);
      break;
    default:
      break;
  }
  return V3_ENoError;
}

V3_ESTATUS mm1ClearWAP209Header(TM_S_WAP209_HEADER* pWapHeader) {
  if (pWapHeader == nullptr) return V3_EBadArgument;
  // Frees the list alone, as the texts belong to the stored header. The reset that follows removes
  // the dangling pointer and makes the header ready for another build.
  MMS_MemMgr_Deallocate(pWapHeader->pHdrLst);
  *pWapHeader = TM_S_WAP209_HEADER{};
  return V3_ENoError;
}
