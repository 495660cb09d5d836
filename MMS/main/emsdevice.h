// What the EMS user-interface layer's ground calls of the SMS application.
// The application supplies these hooks; tests link a test host instead.
#pragma once

#include "emsui.h"

// Start reading, writing or erasing the file store's persistent copy:
// 0 = started. The application tells the client when the operation ends
// (EBNX_OpCompleteSuccess or EBNX_OpCompleteFail), and the client calls the
// same store function again.
u32 DeviceReadMemoryAsync(void* base, u32 size);
u32 DevicePersistMemoryAsync(const void* base, u32 size);
u32 DeviceEraseMemoryAsync();
// Seconds since 1970-01-01 00:00:00.
u32 DeviceGetTime();
// Concatenation reference of a new multi-part message; clears *is16Bit.
u16 DeviceGetNextMsgRef16(MUint* is16Bit);
// Hands an event to the client entry (a nested call).
ESTATUS DevicePostMessage(u32 eventId, u32 eventType, u32 param);
// Predefined sound (type 1) or animation (type 2) `index` of the device:
// true with `media` filled; the data stay the device's.
MBool DeviceGetPredefinedObject(OBJECTTYPE type, MByte index, MEDIADATA* media);
void DeviceReleasePredefinedObject(OBJECTTYPE type, MEDIADATA* media);
// The user's character-set setting for sending.
EDataCodingScheme DeviceGetDataCodingScheme();
// True when a message of `paraCount` paragraphs may take no more.
MBool DeviceLimitParagraphs(MUint paraCount);

// Display hooks (coordinates relative to the client area's top-left corner;
// the host keeps one client area per editing mode).
struct MRect;
struct MPoint;
struct MRegion;
struct MBitStruct;
void DeviceGetClientRect(MRect* rect);
void DeviceClearOffscreenBuffer();
void DeviceRefreshScreen();
void DeviceDrawScrollbarUpdate(MByte event);
// In place: GSM 7-bit codes, a space for a character without one.
void DeviceConvertToGSM7(UCS2* text, MUint n);
// Style 0 the background colour, 1 the text colour.
void DeviceClearRegion(const MRegion* region, MByte style);
void DeviceInvertRegion(const MRegion* region);
// Width additive over the characters; height the font's.
void DeviceTextMeasure(const UCS2* text, MUint n, u16 font, MUint* width, MUint* height);
void DeviceDrawText(const MPoint* point, const UCS2* text, MUint n, u16 font);
void DeviceDrawLine(const MPoint* p1, const MPoint* p2);
void DeviceDrawRawBits(const MPoint* point, const MBitStruct* bits);
void DeviceDrawGUIComponent(MByte type, void* attr);
MUint DeviceGetMaxBitsPerPixel();
// LF, CR, space and hyphen.
bool DeviceIsBreakChar(const UCS2* c);
// The one UI timer (handle 25); its expiry comes as EBNX_TimerComplete.
u32 DeviceCreateTimer(u32 period, MBool periodic);
void DeviceKillTimer(u32 id);
