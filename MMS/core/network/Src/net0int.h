// What the network interface's files share.
#pragma once

#include "dalrun.h"
#include "mmsdevice.h"
#include "q7netif.h"

// Holds evtQueueSync for the rest of a scope, and lets TK_LOCK and TK_POST expand at the place of
// use so that the lock and post calls receive that place's line and file.
class tk_EngineLock {
 public:
  tk_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~tk_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  // A copy's destructor would leave the section a second time.
  tk_EngineLock(const tk_EngineLock&) = delete;
  tk_EngineLock& operator=(const tk_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};
#define TK_LOCK tk_EngineLock vl_Lock(__LINE__, __FILE__)
#define TK_POST(id, type, param, handle) DVT_TracePostMessage((id), (type), (param), (handle), __LINE__, __FILE__)

inline MESSAGE_PARAM tk_Param(const void* p) { return rtk_PtrToU32(p); }
