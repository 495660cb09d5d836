// What the run time's files share, and what it calls of the other engine
// components (linked by the program).
#pragma once

#include "dalrun.h"
#include "mmsdevice.h"

class dal_EngineLock {
 public:
  dal_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~dal_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  dal_EngineLock(const dal_EngineLock&) = delete;
  dal_EngineLock& operator=(const dal_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};

struct DAL_EVENT_NAME {
  V3_EVENT_ID id;
  const char* name;
};
struct DAL_ERROR_TEXT {
  V3_ESTATUS status;
  const char* text;
};
// Trace names, each ended by an entry with a null text; the event names in
// ascending id order.
enum { DAL_EVENT_NAMES = 114 };
extern const DAL_EVENT_NAME evtTraceLookup[];
extern const DAL_EVENT_NAME stubsEvtTraceLookup[];
extern const DAL_ERROR_TEXT errLookup[];
// Ids whose events run in the network process.
extern const V3_EVENT_ID kDalNetworkEvents[11];

// A trace line built on the stack, cut at its buffer's end.
class dal_Text {
 public:
  dal_Text(char* pp_Buffer, size_t vp_Size) : at_(pp_Buffer), end_(pp_Buffer + vp_Size - 1) { *at_ = 0; }
  dal_Text& Str(const char* pp_Text);
  dal_Text& Int(long long vp_Value);
  dal_Text& Hex(unsigned long long vp_Value);

 private:
  char* at_;
  char* end_;
};

const char* dal_EventName(const DAL_EVENT_NAME* pp_Table, V3_EVENT_ID vp_Id);

// Message store (MMS/core/mm, linked by the program).
V3_ESTATUS MM_Initialise();
V3_ESTATUS MM_Close();
V3_ESTATUS MM_StoreMessagePartAsync(EVT_HANDLE evtHandle, void* apMessagePart);
// Transaction manager.
V3_ESTATUS TM_Initialize();
V3_ESTATUS TM_CloseDown();
V3_ESTATUS TM_RouteNetworkEvent(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
MBool TM_IsProcessingMessage(u32 aId);
// MM1.
V3_ESTATUS MM1_Initialize();
void MM1_Uninitialize();
V3_ESTATUS MM1_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// Parser/packer (MMS/core/PP, linked by the program).
V3_ESTATUS PP_Initialize();
V3_ESTATUS PP_UnInitialize();
V3_ESTATUS PP_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// Network interface.
V3_ESTATUS Q7_InterfaceInitialise();
void Q7_InterfaceUninitialise();
V3_ESTATUS TKInterface_EvtHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                  EVT_HANDLE aevtHandle);
// Event/view manager (MMS/core/EV, linked by the program).
V3_ESTATUS EV_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
