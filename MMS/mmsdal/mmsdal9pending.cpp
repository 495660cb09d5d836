// The device layer's functions that are not built yet (display and
// media types, configuration and notifications, transport): the one list
// of them. Each gives the engine the least answer: nothing drawn, no
// configuration beyond the defaults, no transport and no data connection.
// Each function that lands in its own file leaves this list.
#include "mmsdal.h"
#include "mmsglobals.h"

// ---- Display, sound and media types ------------------------------------------------

void DeviceDrawMMSBitStruct(const V3_MPoint*, const V3_M_MMS_BitStruct*) {}
void DeviceGetImageScalingRules(Q7_E_IMAGE_SCALE_RULE* apRule) {
  if (apRule != nullptr) *apRule = EScaleNone;
}
const MIME_S_CONT_TYPE_TABLE* DeviceDecodeMimeType(const u16*, const u16*, const char*) {
  static const MIME_S_CONT_TYPE_TABLE k_None = {0xFF, 0, ""};
  return &k_None;
}
const char* DeviceGetFileExtension(Q7_E_OBJECT_TYPE) { return nullptr; }
MUint DeviceGetMaxFilenameLength() { return MMS_FILE_NAME_CHARS - 1; }
void DeviceMMSGetClientRect(V3_MRect* apRect) {
  if (apRect != nullptr) *apRect = V3_MRect{{0, 21}, {127, 110}};
}
u8 DeviceConfigDefaultFitAttribute() { return 0; }
MBool DeviceConfigLayoutInPixels() { return 1; }
void DeviceSetBackgroundColour(COLOR) {}
Q7_E_OBJECT_TYPE DeviceOM_GetObjectType(const UCS2*) { return EMtUnknown; }

// ---- Configuration, notifications and data sessions -----------------------------------

u8 DeviceConfigOmaVersion() { return 0x10; }
u8 DeviceConfigMSendReqOmaVersion() { return 0x10; }
u8 DeviceConfigAckOmaVersion() { return 0x10; }
E_TRANSACTION_ID_RULE DeviceConfigTransactionIdRule() { return EIncrement; }
void DeviceConfigMmsExpiryTime(MM_S_TIME_STAMP* apTime, MDword) {
  if (apTime != nullptr) *apTime = MM_S_TIME_STAMP{};
}
void DeviceConfigMmsDeliverTime(MM_S_TIME_STAMP* apTime, MDword) {
  if (apTime != nullptr) *apTime = MM_S_TIME_STAMP{};
}
u8 DeviceConfigMmsPriority(MDword) { return 129; }
MBool DeviceConfigMmsDeliverReport(MDword) { return 0; }
MBool DeviceConfigMmsReadReply(MDword) { return 0; }
M_TRISTATE_OPTION DeviceConfigMmsHideOrigin() { return EOptUnset; }
MBool DeviceConfigMmsReportsAllowed() { return 0; }
V3_ESTATUS MMS_DeviceConfigDefaultServer(MSafeString** appServer) {
  if (appServer == nullptr) return V3_EBadArgument;
  *appServer = MakeSafeString();
  return *appServer != nullptr ? V3_ENoError : V3_EOutOfMemory;
}
void DeviceBeginRetrieval(MDword) {}
void DeviceEndRetrieval(MDword, V3_ESTATUS) {}
void DeviceBeginAck(MDword) {}
void DeviceEndAck(MDword, V3_ESTATUS) {}
void DeviceNotifyMMSNotifyRespInd(MDword, V3_ESTATUS) {}
void DeviceNotifyMMSDelivered(MDword, const UCS2*, const MM_S_TIME_STAMP*, u8) {}
// Deferred: nothing is fetched without a data connection.
u8 DeviceCheckMmsRetrievalCondition(MDword, u32, u8, const UCS2*) { return 2; }
void DeviceNotifyMMSRetrieved(MDword, const UCS2*, u8) {}
void DeviceNotifyMMSSent(MDword, const UCS2*, u8) {}
void DeviceNotifyMessageChange(u32) {}
MBool DeviceCompareAddresses(const UCS2* apAddress1, const UCS2* apAddress2) {
  if (apAddress1 == nullptr || apAddress2 == nullptr) return 0;
  for (;; ++apAddress1, ++apAddress2) {
    const bool vl_End1 = *apAddress1 == 0 || *apAddress1 == ',';
    const bool vl_End2 = *apAddress2 == 0 || *apAddress2 == ',';
    if (vl_End1 || vl_End2) return 1;
    if (*apAddress1 != *apAddress2) return 0;
  }
}
V3_ESTATUS DeviceNetworkActivateAsync(MDword, EVT_HANDLE) { return V3_ENotSupported; }
V3_ESTATUS DeviceNetworkDeactivateAsync(MDword, EVT_HANDLE) { return V3_ENotSupported; }

// ---- Transport -------------------------------------------------------------------------

V3_ESTATUS DevicePostRequest(MDword*, const char*, const char*, MDword) { return V3_ENotSupported; }
V3_ESTATUS DeviceGetRequest(MDword*, const char*) { return V3_ENotSupported; }
void DeviceCancelRequest(MDword) {}
MDword DeviceMaxReceivedMMSMessageSize() { return 102400; }
V3_ESTATUS DevicePostError(Q7_E_FUNCTION, u8) { return V3_ENoError; }
// The HTTP client's up-calls: no request reaches it yet.
MBool DeviceHandleMsgStart(MDword, V3_ESTATUS) { return 0; }
void DeviceHandleMsgData(MDword, const MByte*, MInt32) {}
void DeviceHandleMsgEnd(MDword, V3_ESTATUS) {}
MInt32 DeviceRequestPostData(MDword, MByte*, MInt32, MInt32) { return 0; }
