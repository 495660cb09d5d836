/*
 * Wraps the caller's data, uncopied, in a zeroed media object and returns the verdict of the
 * extractor for its type.
 */
#include "mboxextract.h"

#include "bnxdev.h"

bool TestExtractPicture(u16 w, u16 h, const u8* pp_Bits, u32 vp_Len) {
  MEDIAOBJECT o{};
  o.type = MO_PICTURE;
  o.u.picture = {1, w, h, pp_Bits};
  return ExtractEmsPicture(&o, vp_Len);
}

bool TestExtractAnimation(u16 w, u16 h, u8 vp_Frames, u16 vp_Duration, const u8* pp_Bits, u32 vp_Len) {
  MEDIAOBJECT o{};
  o.type = MO_ANIMATION;
  o.u.anim = {vp_Frames, 1, w, h, vp_Duration, pp_Bits};
  return ExtractEmsAni(&o, vp_Len);
}

bool TestExtractMelody(u8 vp_SoundType, const u8* pp_Data, u32 vp_Len) {
  MEDIAOBJECT o{};
  o.type = MO_SOUND;
  // The length travels inside the object here, not as a second argument.
  o.u.sound = {vp_SoundType, vp_Len, pp_Data};
  return ExtractEmsMelody(&o);
}

const u8* TestExtractedData() { return ExtractImage.a_Data; }
// Changes the count alone; the pixel data stays as it was.
void TestSetExtractedFrames(u8 vp_Frames) { ExtractImage.v_Frames = vp_Frames; }
