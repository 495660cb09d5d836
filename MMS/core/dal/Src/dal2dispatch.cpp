// Dispatch of engine events: handle events to their handler, commands by id
// to the component that owns them.
#include <cstdio>

#include "dal0int.h"

namespace {

enum Receiver { NONE, EV, PP, MM1, TK, TM, MM_STORE };

Receiver ReceiverOf(MDword id) {
  if ((id >= 0x8001 && id <= 0x800C) || (id >= 0x800E && id <= 0x8010) || id == 0xB801 ||
      (id >= 0xB803 && id <= 0xB80A) || (id >= 0xC080 && id <= 0xC0AA))
    return EV;
  if (id == 0x8401 || id == 0x8402) return PP;
  if (id == 0x8801 || id == 0x8802 || (id >= 0x8806 && id <= 0x8809) || id == 0xB80B) return MM1;
  if (id >= 0x8803 && id <= 0x8805) return TK;
  if (id >= 0x8C04 && id <= 0x8C06) return TM;
  if (id == 0xB80C) return MM_STORE;
  return NONE;
}

}  // namespace

const char* dal_EventName(const DAL_EVENT_NAME* pp_Table, V3_EVENT_ID vp_Id) {
  for (const DAL_EVENT_NAME* e = pp_Table; e->name != nullptr; ++e)
    if (e->id == vp_Id) return e->name;
  return "(unknown)";
}

V3_ESTATUS DAL_ClientProcessMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM ampParam,
                                    EVT_HANDLE evtHandle) {
  dal_EngineLock l(__LINE__, __FILE__);
  if ((aeId & 0x8000) == 0 || aeType == 1) {
    const bool vl_Present = evtHandle != nullptr && evtHandle->handler != nullptr;
    DeviceDebugAssert(vl_Present, __FILE__, __LINE__);
    if (vl_Present) evtHandle->handler(aeId, aeType, ampParam, evtHandle);
    return V3_ENoError;
  }
  switch (ReceiverOf(aeId)) {
    case EV:
      return EV_EventHandler(aeId, 0, ampParam, evtHandle);
    case PP:
      return PP_EventHandler(aeId, 0, ampParam, evtHandle);
    case MM1:
      return MM1_EventHandler(aeId, 0, ampParam, evtHandle);
    case TK:
      return TKInterface_EvtHandler(aeId, aeType, ampParam, evtHandle);
    case TM:
      return TM_RouteNetworkEvent(aeId, aeType, ampParam, evtHandle);
    case MM_STORE:
      return MM_StoreMessagePartAsync(evtHandle, rtk_U32ToPtr(ampParam));
    case NONE:
      break;
  }
  return V3_ENoError;
}

void DeviceEventLog(const char* apFileName, int aLineNumber, V3_EVENT_ID aId, MESSAGE_PARAM amParam) {
  char al_Text[200];
  const char* pl_Name = dal_EventName(stubsEvtTraceLookup, aId);
  if (aId == V3_EBNX_OpError) {
    const MDword vl_Status = amParam & 0x7FF;
    const char* pl_Text = "(unknown)";
    for (const DAL_ERROR_TEXT* e = errLookup; e->text != nullptr; ++e)
      if (e->status == vl_Status) {
        pl_Text = e->text;
        break;
      }
    std::snprintf(al_Text, sizeof al_Text, "EVENT:%s(%d) %s(%d)\n", pl_Name, aId, pl_Text,
                  static_cast<int>(vl_Status));
  } else {
    std::snprintf(al_Text, sizeof al_Text, "EVENT:%s(%d)\n", pl_Name, aId);
  }
  SimLog_AddEntry(al_Text, apFileName, static_cast<u16>(aLineNumber), 0, MFalse);
}
