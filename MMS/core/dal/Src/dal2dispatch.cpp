// Dispatch of engine events: handle events to their handler, commands by id
// to the component that owns them.
#include "dal0int.h"

namespace {

// Decides who receives an engine event and writes its trace line. DAL_ClientProcessMessage first
// separates handle events, which go to the handle's own function, from commands, whose id
// ReceiverOf maps to a component. dal_Text and dal_EventName build the text that DeviceEventLog
// passes to the simulator log just before an event is dispatched from the queue.
enum Receiver { NONE, EV, PP, MM1, TK, TM, MM_STORE };

// The ranges do not overlap, so the order of the tests does not matter. Ids in the gaps, such as
// 0x800D and 0xB802, give NONE.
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

// at_ stops at end_, the buffer's last byte, which leaves room for the terminator. Further text is
// dropped, and later calls are harmless.
dal_Text& dal_Text::Str(const char* pp_Text) {
  while (*pp_Text != 0 && at_ < end_) *at_++ = *pp_Text++;
  *at_ = 0;
  return *this;
}

dal_Text& dal_Text::Int(long long vp_Value) {
  char al_Digits[24];
  int n = 0;
  // Negating in unsigned arithmetic also handles the lowest long long, whose positive value does
  // not fit the signed type.
  unsigned long long v = vp_Value < 0 ? 0ull - static_cast<unsigned long long>(vp_Value) : vp_Value;
  do {
    // Digits come out lowest first, so 42 is stored as 2, 4 and copied backwards. The do loop
    // gives zero its one digit.
    al_Digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (vp_Value < 0) al_Digits[n++] = '-';
  while (n > 0 && at_ < end_) *at_++ = al_Digits[--n];
  *at_ = 0;
  return *this;
}

dal_Text& dal_Text::Hex(unsigned long long vp_Value) {
  char al_Digits[16];
  int n = 0;
  do {
    al_Digits[n++] = "0123456789abcdef"[vp_Value & 15];
    vp_Value >>= 4;
  } while (vp_Value != 0);
  while (n > 0 && at_ < end_) *at_++ = al_Digits[--n];
  *at_ = 0;
  return *this;
}

// Binary search, so the table must stay in ascending id order. The bounds cover entries 0 to 113
// and leave out the closing entry with its null name.
const char* dal_EventName(const DAL_EVENT_NAME* pp_Table, V3_EVENT_ID vp_Id) {
  int vl_Low = 0, vl_High = DAL_EVENT_NAMES - 1;
  while (vl_Low <= vl_High) {
    const int m = (vl_Low + vl_High) / 2;
    if (pp_Table[m].id == vp_Id) return pp_Table[m].name;
    if (pp_Table[m].id < vp_Id)
      vl_Low = m + 1;
    else
      vl_High = m - 1;
  }
  return "(unknown)";
}

V3_ESTATUS DAL_ClientProcessMessage(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM ampParam,
                                    EVT_HANDLE evtHandle) {
  dal_EngineLock l(__LINE__, __FILE__);
  if ((aeId & 0x8000) == 0 || aeType == 1) {
    const bool vl_Present = evtHandle != nullptr && evtHandle->handler != nullptr;
    DeviceDebugAssert(vl_Present, __FILE__, __LINE__);
    // The handler's answer is discarded; handle events report V3_ENoError even when dropped.
    if (vl_Present) evtHandle->handler(aeId, aeType, ampParam, evtHandle);
    return V3_ENoError;
  }
  switch (ReceiverOf(aeId)) {
    case EV:
      // The type is passed on as 0 here and to PP and MM1, while TK and TM get the caller's type.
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
      // The parameter carries the message part's pointer as a number and is turned back here.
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
    // The status is in the low 11 bits: 0x400001 gives 1. The bits above it are ignored for the
    // lookup.
    const MDword vl_Status = amParam & 0x7FF;
    const char* pl_Text = "(unknown)";
    for (const DAL_ERROR_TEXT* e = errLookup; e->text != nullptr; ++e)
      if (e->status == vl_Status) {
        pl_Text = e->text;
        break;
      }
    dal_Text(al_Text, sizeof al_Text).Str("EVENT:").Str(pl_Name).Str("(").Int(aId).Str(") ").Str(pl_Text).Str("(")
        .Int(vl_Status).Str(")\n");
  } else {
    dal_Text(al_Text, sizeof al_Text).Str("EVENT:").Str(pl_Name).Str("(").Int(aId).Str(")\n");
  }
  SimLog_AddEntry(al_Text, apFileName, static_cast<u16>(aLineNumber), 0, MFalse);
}
