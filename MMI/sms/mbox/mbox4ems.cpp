// The object the device layer took out of the message read, handed to the
// media box's save.
#include "bnxdev.h"  // ExtractImage, ExtractMelody
#include "mboxems.h"

// Repacks the device layer's ExtractImage and ExtractMelody records into the plain structures of
// mboxems.h, either passing them straight to the save functions or filling a caller's record for
// display and playing.
bool Mbox_SaveImage(const char* pp_Name, u8* pp_Slot) {
  const t_BnxExtractImage& e = ExtractImage;
  const t_MboxNewImage n{e.v_X, e.v_Y, e.v_Width, e.v_Height, e.v_FrameSize, e.v_Frames, e.v_Coding, e.v_Version,
                         e.v_Duration, e.a_Data, sizeof e.a_Data};
  return mbox_SaveNewImage(n, pp_Name, pp_Slot);
}

bool Mbox_SaveMelody(const char* pp_Name, bool vp_IMelody, u8* pp_Slot) {
  const t_BnxExtractMelody& e = ExtractMelody;
  const t_MboxNewMelody n{e.v_Type, e.v_Mode, e.v_Copyright, e.v_Size, e.p_Data};
  return mbox_SaveNewMelody(n, pp_Name, vp_IMelody, pp_Slot);
}

// The pixels are not copied: p_Data points into ExtractImage itself, and v_DataLen is the whole
// array's size, the limit mbox_DrawExtract checks frames against.
void mbox_ExtractedImage(t_MboxNewImage* pp_Out) {
  const t_BnxExtractImage& e = ExtractImage;
  *pp_Out = {e.v_X, e.v_Y, e.v_Width, e.v_Height, e.v_FrameSize, e.v_Frames, e.v_Coding, e.v_Version,
             e.v_Duration, e.a_Data, sizeof e.a_Data};
}

void mbox_ExtractedMelody(t_MboxNewMelody* pp_Out) {
  const t_BnxExtractMelody& e = ExtractMelody;
  *pp_Out = {e.v_Type, e.v_Mode, e.v_Copyright, e.v_Size, e.p_Data};
}
