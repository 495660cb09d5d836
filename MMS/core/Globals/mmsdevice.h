// What the messaging engine calls of its device layer. The MMS application
// implements it; the engine's tests link a recording test layer instead.
#pragma once

#include "mmstypes.h"

// Gives the engine lock: writes its object id and answers V3_ENoError.
V3_ESTATUS DeviceCreateSyncObject(DEV_SYNCOBJECTID* pSyncObjectId);
// Take and give back the engine lock (recursive within one task).
void TraceDeviceEnterCriticalSection(DEV_SYNCOBJECTID syncObjectId, int nLineNo, const char* pbFileName);
void TraceDeviceLeaveCriticalSection(DEV_SYNCOBJECTID syncObjectId, int nLineNo, const char* pbFileName);
// Reports a false condition and returns; the engine goes on after it.
void DeviceDebugAssert(int cond, const char* fileName, int lineNumber);
// Announces one queued engine event to the process that must run it.
void DevicePostRTOSMessage(RTOS_EVENT_ID aevtId);
// Trace only: a block still allocated when the heap ends; a heap call
// started while another was in progress.
void DeviceMemoryBlock(void* apBlock, MDword aBlockSize);
void DeviceMemoryManagerReentered();
// Whether the image codecs take their memory from the device's pool.
MBool DeviceUseDeviceMemForCodecs();
void* DeviceMmsMalloc(MDword adwBytes);
void DeviceMmsFree(void* apBytes);
// Trace lines of the engine; answers 1 when written.
int SimLog_AddEntry(const char* message, const char* fileName, u16 lineNumber, int logType, MBool dumpToFile);
