// What the engine ground's files share.
#pragma once

#include "mmsdevice.h"
#include "mmsglobals.h"

// Holds the engine lock for a scope.
class glob_EngineLock {
 public:
  glob_EngineLock(int vp_Line, const char* pp_File) : line_(vp_Line), file_(pp_File) {
    TraceDeviceEnterCriticalSection(evtQueueSync, line_, file_);
  }
  ~glob_EngineLock() { TraceDeviceLeaveCriticalSection(evtQueueSync, line_, file_); }
  glob_EngineLock(const glob_EngineLock&) = delete;
  glob_EngineLock& operator=(const glob_EngineLock&) = delete;

 private:
  int line_;
  const char* file_;
};

// Date tables.
extern const u8 DaysInMonthNonLeapYear[12];
extern const u8 DaysInMonthLeapYear[12];
extern const u16 uCumulativeDaysInPrevMonthInNonLeapYear[13];
extern const u16 uCumulativeDaysInPrevMonthInLeapYear[13];
extern const char kGlobHexDigits[17];
