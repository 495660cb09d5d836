// The engine's transport: its posts and gets go to the HTTP client with
// the handle the client makes, and the client's up-calls go back to the
// engine. The transport is checked at every request.
#include "mmsnet.h"
#include "q7netif.h"
#include "trace.h"

bool gv_InterfaceInitialised;

namespace {

// HTTP over the handset's IP stack; the WAP transport is not in this
// system, so its requests fail and the engine ends the transaction.
V3_ESTATUS Start() {
  if (mmsnet3_6UtilGetTransportProtocol() == 0) {
    tra1_3trace(PROCESS_MMS, "request on the WAP transport refused");
    return V3_ENotSupported;
  }
  if (gv_InterfaceInitialised) return V3_ENoError;
  // Counted as started even when the start fails.
  gv_InterfaceInitialised = true;
  return static_cast<V3_ESTATUS>(HT_InterfaceInitialise());
}

}  // namespace

V3_ESTATUS DevicePostRequest(MDword* apMsgHandle, const char* apServerURL, const char* apContentTypeName,
                             MDword aPduSize) {
  const V3_ESTATUS vl_Status = Start();
  if (vl_Status != V3_ENoError) return vl_Status;
  return HTTP_PostRequest(apMsgHandle, apServerURL, apContentTypeName, aPduSize);
}

V3_ESTATUS DeviceGetRequest(MDword* apMsgHandle, const char* apServerURL) {
  const V3_ESTATUS vl_Status = Start();
  if (vl_Status != V3_ENoError) return vl_Status;
  return HTTP_GetRequest(apMsgHandle, apServerURL);
}

void DeviceCancelRequest(MDword aMsgHandle) {
  if (mmsnet3_6UtilGetTransportProtocol() != 0) HTTP_CancelRequest(aMsgHandle);
}

MInt32 DeviceRequestPostData(MDword aMsgHandle, MByte* apBuf, MInt32 aBufSize, MInt32 aOffset) {
  return Q7_MmsRequestPostData(aMsgHandle, apBuf, aBufSize, aOffset);
}

MBool DeviceHandleMsgStart(MDword aMsgHandle, V3_ESTATUS aStatus) { return Q7_MmsHandleMsgStart(aMsgHandle, aStatus); }

void DeviceHandleMsgData(MDword aMsgHandle, const MByte* apData, MInt32 aLength) {
  Q7_MmsHandleMsgData(aMsgHandle, apData, aLength);
}

void DeviceHandleMsgEnd(MDword aMsgHandle, V3_ESTATUS aStatus) { Q7_MmsHandleMsgEnd(aMsgHandle, aStatus); }
