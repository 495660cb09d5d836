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
// Hands one serialised SMS-SUBMIT TPDU to the network side: true when it was
// taken; the application then tells the client EBNX_OpCompleteSuccess or
// EBNX_OpCompleteFail.
MBool DeviceSubmitSmsTpdu(const MByte* buffer, u32 length);
// The text shown after a received message in view mode (the application's
// buffer); null for none.
const UCS2* DeviceGetEndOfMessageText();
// The logo and ring tone the user saves from a message. Answered by the
// application: a ring tone that was not taken answers false.
struct MBitStruct;
void DeviceUpdateLogo(const MBitStruct* bitmap);
MBool DeviceUpdateRingToneMelody(MELODY_FORMAT format, const MByte* data, u32 length);
// The phone book, one entry at a time: operation 0 reads the current entry,
// 1 steps to the next and reads it, 2 to the previous. 0 when an entry was
// read (the name at most ADDRESS_NAME_CHARS UCS-2 characters with the zero,
// the number at most ADDRESS_NUMBER_BYTES bytes with the zero), else the
// position stays and the answer is not 0.
u32 DevicePhoneBook(u32 op, UCS2* name, MByte* number, u32 reserved);
