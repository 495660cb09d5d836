// The device layer's extraction of a received message's objects, for the
// tests of the box (the engine's media records stay out of the SMS headers).
#pragma once

#include "rtkgener.h"

// A one-bit picture (rows of whole bytes) or animation of n frames taken
// out as the device layer does; false when it refuses them.
bool TestExtractPicture(u16 w, u16 h, const u8* pp_Bits, u32 vp_Len);
bool TestExtractAnimation(u16 w, u16 h, u8 vp_Frames, u16 vp_Duration, const u8* pp_Bits, u32 vp_Len);
// An iMelody text (sound type 2) or a predefined-sound reference (3).
bool TestExtractMelody(u8 vp_SoundType, const u8* pp_Data, u32 vp_Len);
// The extraction record's pixel data; its frame count set as it stands in a damaged record.
const u8* TestExtractedData();
void TestSetExtractedFrames(u8 vp_Frames);
