// Inside the parser/packer: the engine lock, allocation and string helpers
// shared by its files.
#pragma once

#include "ppmime.h"

#define PP_LOCK() TraceDeviceEnterCriticalSection(evtQueueSync, __LINE__, __FILE__)
#define PP_UNLOCK() TraceDeviceLeaveCriticalSection(evtQueueSync, __LINE__, __FILE__)

namespace pp {

template <typename T>
T* Alloc(MDword n = 1) {
  return static_cast<T*>(MMS_MemMgr_Callocate(n, sizeof(T)));
}
inline void Free(void* p) { MMS_MemMgr_Deallocate(p); }

// A new UCS-2 copy of n 8-bit characters (widened).
UCS2* Widen(const char* apText, MDword n);
// A new 8-bit copy of a UCS-2 text (each unit's low byte).
char* Narrow(const UCS2* apText);
// The session root of a handle in use, or null.
MIME_S_OBJECT_INFO_TABLE* Root(PP_MESSAGE_HANDLE aHandle);
MIME_S_OBJECT_INFO_TABLE* FindObject(PP_MESSAGE_HANDLE aHandle, PP_OBJECT_ID aId);
// The next object id (0 to 65519).
PP_OBJECT_ID NextObjectId();
// Appends apEntry at the end of the session's list.
void Append(MIME_S_OBJECT_INFO_TABLE* apRoot, MIME_S_OBJECT_INFO_TABLE* apEntry);
// Frees the session's objects, root and message and clears the entry.
void CloseSession(PP_MESSAGE_HANDLE aHandle);
// Clears the packer's state (releasing an object manager item it holds).
void ResetPacker();
// ASCII case folding.
inline MByte Low(MByte c) { return c >= 'A' && c <= 'Z' ? static_cast<MByte>(c + 32) : c; }
inline UCS2 LowU(UCS2 c) { return c >= 'A' && c <= 'Z' ? static_cast<UCS2>(c + 32) : c; }

}  // namespace pp
