// An object taken out of a message, as the media box saves it (no SMS or
// engine header needed on either side).
#pragma once

#include "rtkgener.h"

struct t_MboxNewImage {
  u16 x, y, width, height;
  u32 frame_size;  // bytes of one frame
  u8 frames, coding, version;
  u16 duration;  // 0xFFFF: still
  const u8* p_Data;
  u32 v_DataLen;
};
struct t_MboxNewMelody {
  u8 type, mode, copyright;
  u32 size;
  const u8* p_Data;
};
bool mbox_SaveNewImage(const t_MboxNewImage& rp_Image, const char* pp_Name, u8* pp_Slot);
bool mbox_SaveNewMelody(const t_MboxNewMelody& rp_Melody, const char* pp_Name, bool vp_IMelody, u8* pp_Slot);
// The device layer's extraction records as they stand.
void mbox_ExtractedImage(t_MboxNewImage* pp_Out);
void mbox_ExtractedMelody(t_MboxNewMelody* pp_Out);
