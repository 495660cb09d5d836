// The header record: creation, release, checks shared by both directions.
#include <initializer_list>

#include "tm0int.h"

namespace {

// Creates, empties and destroys the header record, and finds the slot that belongs to a field
// code. The record is two blocks, the header and the list it owns through pHdrLst, and creation
// gives both or neither. String slots own their text, so emptying one frees the value and zeroes
// the slot, which keeps a later clear from freeing it twice. The slot finders return null for a
// code of another kind.
void FreeString(WAP209_S_STRING_SLOT& s) {
  MMS_MemMgr_Deallocate(s.pValue);
  s = WAP209_S_STRING_SLOT{};
}

}  // namespace

// Both blocks come zeroed, so a new record has only empty slots and can be cleared or destroyed at
// once.
TM_S_WAP209_HEADER* WAP209HeaderCreate() {
  auto* h = static_cast<TM_S_WAP209_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_WAP209_HEADER)));
  if (h == nullptr) return nullptr;
  h->pHdrLst = static_cast<TM_S_HDRLIST*>(MMS_MemMgr_Callocate(1, sizeof(TM_S_HDRLIST)));
  if (h->pHdrLst == nullptr) {
    MMS_MemMgr_Deallocate(h);
    return nullptr;
  }
  // Lets an owner that knows only the memory header release the record, which is why
  // WAP209HeaderDestroy takes a void pointer.
  h->memHeader.freeFunc = WAP209HeaderDestroy;
  return h;
}

// Empties the record for reuse: pHdrLst and memHeader keep their values, so the record can be
// filled again or destroyed.
void WAP209HeaderClear(TM_S_WAP209_HEADER* apHdr) {
  if (apHdr == nullptr) return;
  FreeString(apHdr->tranIdStruct);
  FreeString(apHdr->svrMsgIdStruct);
  FreeString(apHdr->rspTxtStruct);
  apHdr->msgtypeStruct = {};
  apHdr->verStruct = {};
  apHdr->statusStruct = {};
  apHdr->rprtAllwdStruct = {};
  apHdr->rspStatStruct = {};
  TM_S_HDRLIST* l = apHdr->pHdrLst;
  if (l == nullptr) return;
  // The strings must go before the list is reset below, as the reset drops their pointers. A new
  // string slot in the list has to be added here or its text leaks.
  for (WAP209_S_STRING_SLOT* s : {&l->frmLstStruct, &l->subjectStruct, &l->toLstStruct, &l->ccLstStruct,
                                  &l->bccLstStruct, &l->cntTypeStruct, &l->cntLocStruct, &l->retrieveTextStruct,
                                  &l->replyChargingIdStruct})
    FreeString(*s);
  // Each entry owns its text, so the texts are freed while the array that points to them still
  // exists.
  for (MDword i = 0; i < l->previouslySentByStruct.dwEntryCount; ++i)
    MMS_MemMgr_Deallocate(l->previouslySentByStruct.pEntries[i].pValue);
  MMS_MemMgr_Deallocate(l->previouslySentByStruct.pEntries);
  // The date entries own nothing further, so freeing the array is enough.
  MMS_MemMgr_Deallocate(l->previouslySentDateStruct.pEntries);
  *l = TM_S_HDRLIST{};
}

void WAP209HeaderDestroy(void* apHdr) {
  auto* h = static_cast<TM_S_WAP209_HEADER*>(apHdr);
  if (h == nullptr) return;
  // Clearing comes first because it reaches the list's strings through pHdrLst, and the list block
  // goes before the header that points to it.
  WAP209HeaderClear(h);
  MMS_MemMgr_Deallocate(h->pHdrLst);
  MMS_MemMgr_Deallocate(h);
}

// Slots lie partly in the header and partly in its list, so the list must exist for the list's
// codes. No code here leads to frmLstStruct or cntTypeStruct.
WAP209_S_STRING_SLOT* StringSlot(TM_S_WAP209_HEADER* h, MByte aCode) {
  TM_S_HDRLIST* l = h->pHdrLst;
  switch (aCode) {
    case WAP209_BCC: return &l->bccLstStruct;
    case WAP209_CC: return &l->ccLstStruct;
    case WAP209_CONTENT_LOCATION: return &l->cntLocStruct;
    case WAP209_MESSAGE_ID: return &h->svrMsgIdStruct;
    case WAP209_RESPONSE_TEXT: return &h->rspTxtStruct;
    case WAP209_SUBJECT: return &l->subjectStruct;
    case WAP209_TO: return &l->toLstStruct;
    case WAP209_TRANSACTION_ID: return &h->tranIdStruct;
    case WAP209_RETRIEVE_TEXT: return &l->retrieveTextStruct;
    case WAP209_REPLY_CHARGING_ID: return &l->replyChargingIdStruct;
    default: return nullptr;
  }
}

WAP209_S_OCTET_SLOT* OctetSlot(TM_S_WAP209_HEADER* h, MByte aCode) {
  TM_S_HDRLIST* l = h->pHdrLst;
  switch (aCode) {
    case WAP209_DELIVERY_REPORT: return &l->dlvryRprtStruct;
    case WAP209_MESSAGE_CLASS: return &l->msgClassStruct;
    case WAP209_MESSAGE_TYPE: return &h->msgtypeStruct;
    case WAP209_MMS_VERSION: return &h->verStruct;
    case WAP209_PRIORITY: return &l->priorityStruct;
    case WAP209_READ_REPLY: return &l->rdRpyStruct;
    case WAP209_REPORT_ALLOWED: return &h->rprtAllwdStruct;
    case WAP209_RESPONSE_STATUS: return &h->rspStatStruct;
    case WAP209_SENDER_VISIBILITY: return &l->sndrVisbltyStruct;
    case WAP209_STATUS: return &h->statusStruct;
    case WAP209_RETRIEVE_STATUS: return &l->retrieveStatusStruct;
    case WAP209_READ_STATUS: return &l->readStatusStruct;
    case WAP209_REPLY_CHARGING: return &l->replyChargingStruct;
    default: return nullptr;
  }
}

WAP209_S_DWORD_SLOT* DwordSlot(TM_S_HDRLIST* l, MByte aCode) {
  switch (aCode) {
    case WAP209_DATE: return &l->dateStruct;
    case WAP209_MESSAGE_SIZE: return &l->msgSzStruct;
    case WAP209_REPLY_CHARGING_SIZE: return &l->replyChargingSizeStruct;
    default: return nullptr;
  }
}

WAP209_S_TIMESTAMP_SLOT* TimeSlot(TM_S_HDRLIST* l, MByte aCode) {
  switch (aCode) {
    case WAP209_DELIVERY_TIME: return &l->dlvryTmStruct;
    case WAP209_EXPIRY: return &l->expiryStruct;
    case WAP209_REPLY_CHARGING_DEADLINE: return &l->replyChargingDeadlineStruct;
    default: return nullptr;
  }
}

MBool IsValidIEID(MOctet aCode) { return aCode >= 1 && aCode <= WAP209_LAST_FIELD; }

// Both arrays are indexed by the field code itself, so they need WAP209_LAST_FIELD + 1 entries,
// and entry 0 is not read. Fields seen but not mandatory do not matter.
MBool AllMandatoryPresent(const MBool* apTable, const MByte* apSeen) {
  for (MByte c = 1; c <= WAP209_LAST_FIELD; ++c)
    if (apTable[c] && !apSeen[c]) return MFalse;
  return MTrue;
}

// Reads aCount bytes, highest first: 0x01 0x2C gives 1 * 256 + 44 = 300. A count of zero gives 0,
// even with null data. On a bad argument nothing is stored.
V3_ESTATUS ReadDword(const MByte* apData, MDword aCount, MDword* apValue) {
  if (apValue == nullptr || (apData == nullptr && aCount != 0)) return V3_EBadArgument;
  MDword v = 0;
  for (MDword i = 0; i < aCount; ++i) v = v << 8 | apData[i];
  *apValue = v;
  return V3_ENoError;
}
