// A picture of a message converted for the MMS screens into the shared
// graphic buffer; an animated GIF keeps a copy of itself for its frames, any
// other picture frees its decoder at once.
#include <cstring>

#include "lk7anim.h"
#include "mms.h"
#include "mmscut.h"
#include "mmsdal.h"
#include "look.h"
#include "mmsedit.h"
#include "rtkpool.h"

// Decodes a picture into ga_GraphicBuffer2 and steps a GIF of several frames through the same
// buffer. ConvertImageToBMP fills gv_MmsAnimatedGif, mms1_46DisplayAnimatedGif decodes and draws
// the next frame and starts a one-shot timer, and mms1_47StopAnimatedGif gives back the copy and
// the decoder. While v_Started is set the decoder stays allocated, so an animation has to end
// through the stop call.
t_MmsAnimatedGif gv_MmsAnimatedGif;

namespace {
enum : u16 { MMS_GIF_POOL = 27 };
}  // namespace

u8* ConvertImageToBMP(const u8* pp_Data, u32 vp_Size, u8 vp_Type, u16* pp_Width, u16* pp_Height, s32* pp_Error) {
  std::memset(ga_GraphicBuffer2, 0, LK_GRAPHIC_BUFFER2);
  u16 w = MMS_NO_IMAGE_SIDE, h = MMS_NO_IMAGE_SIDE, vl_Duration = 0;
  // Null or empty input skips the converter and reports this error, with both sides left at
  // MMS_NO_IMAGE_SIDE.
  s32 r = V3_ENotSupported;
  if (pp_Data != nullptr && vp_Size != 0)
    r = mmsdal1_17ConvertImageToLcd(pp_Data, ga_GraphicBuffer2, 1, vp_Type, vp_Size, &w, &h, &vl_Duration,
                                    MMS_CONVERT_TO_PREVIEW, 0);
  bool vl_Kept = false;
  if (r == V3_ENoError && vp_Type == EMtMimeGif) {
    V3_MSize sl_Size{};
    u16 vl_Disposal = 0, vl_Frames = 1, vl_Repeat = 0;
    if (DeviceImageGetParameters(pp_Data, EMtMimeGif, &sl_Size, &vl_Disposal, &vl_Frames, &vl_Repeat, vp_Size) ==
            V3_ENoError &&
        vl_Frames > 1) {
      if (gv_MmsAnimatedGif.p_GifImageData != nullptr) RtkReleaseMemory(gv_MmsAnimatedGif.p_GifImageData);
      // The copy lets frames be decoded after the caller's data is gone; the extra byte holds a
      // closing zero.
      auto* pl_Copy = static_cast<u8*>(Rtk50_11GetDynMemory(MMS_GIF_POOL, vp_Size + 1));
      gv_MmsAnimatedGif.p_GifImageData = pl_Copy;
      if (pl_Copy != nullptr) {
        std::memcpy(pl_Copy, pp_Data, vp_Size);
        pl_Copy[vp_Size] = 0;
        gv_MmsAnimatedGif.v_ImageType = EMtMimeGif;
        gv_MmsAnimatedGif.v_ObjSize = vp_Size;
        gv_MmsAnimatedGif.v_NumOfFrames = vl_Frames;
        gv_MmsAnimatedGif.v_Duration = vl_Duration;
        gv_MmsAnimatedGif.v_Started = true;
        AniGifPlay = true;
        vl_Kept = true;
      }
    }
  }
  if (!vl_Kept) {
    const s32 vl_Released = mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, vp_Type);
    // A failed conversion stays an error whatever the release answers.
    if (r == V3_ENoError) r = vl_Released;
  }
  if (pp_Width != nullptr) *pp_Width = w;
  if (pp_Height != nullptr) *pp_Height = h;
  if (pp_Error != nullptr) *pp_Error = r;
  // The shared buffer is returned on failure too, so callers must look at pp_Error, and use the
  // pixels before the next conversion clears them.
  return ga_GraphicBuffer2;
}

void mms1_47StopAnimatedGif() {
  // A second call returns here, so the copy and the decoder are not released twice.
  if (!gv_MmsAnimatedGif.v_Started) return;
  gv_MmsAnimatedGif.v_Started = false;
  if (gv_MmsAnimatedGif.p_GifImageData != nullptr) RtkReleaseMemory(gv_MmsAnimatedGif.p_GifImageData);
  gv_MmsAnimatedGif.p_GifImageData = nullptr;
  mmsdal5_5ImageDeallocate(&gp_ImageCodecInfo, EMtMimeGif);
  AniGifPlay = false;
  RtkStopTimer(lk_TimerId(TIMER_MMS_GIF_TIMER));
}

void mms1_46DisplayAnimatedGif() {
  t_MmsAnimatedGif& g = gv_MmsAnimatedGif;
  if (!g.v_Started || g.p_GifImageData == nullptr) return;
  // Frames count from 1 and wrap: with three frames the numbers run 1, 2, 3, 1.
  g.v_FrameNo = static_cast<u16>(g.v_FrameNo >= g.v_NumOfFrames ? 1 : g.v_FrameNo + 1);
  std::memset(ga_GraphicBuffer2, 0, LK_GRAPHIC_BUFFER2);
  u16 w = 0, h = 0, vl_Duration = 0;
  if (mmsdal1_17ConvertImageToLcd(g.p_GifImageData, ga_GraphicBuffer2, g.v_FrameNo, EMtMimeGif, g.v_ObjSize, &w, &h,
                                  &vl_Duration, MMS_CONVERT_TO_PREVIEW, 0) != V3_ENoError) {
    // The last good frame stays on screen.
    mms1_47StopAnimatedGif();
    return;
  }
  if (w > 128) w = 128;
  if (h > 90) h = 90;
  const s16 x = static_cast<s16>((128 - w) / 2), y = static_cast<s16>(21 + (90 - h) / 2);
  lk4_8GraphicWindow(0, x, y, static_cast<s16>(w), static_cast<s16>(h), 2u * w * h, 3, 6, ga_GraphicBuffer2, 0, 0);
  lk4_9LcdInvalidate(x, y, static_cast<s16>(w), static_cast<s16>(h), 0, 0);
  // A v_Duration of 100 gives 1000000 / 4615 = 216, halved 108, plus 1 = 109 ticks; the added tick
  // keeps a zero duration from asking for a timer of 0.
  const u32 vl_Ticks = (g.v_Duration * 10000u / 4615u) / 2u + 1u;
  RtkStopTimer(lk_TimerId(TIMER_MMS_GIF_TIMER));
  RtkStartTimer(lk_TimerId(TIMER_MMS_GIF_TIMER), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, 1);
}
