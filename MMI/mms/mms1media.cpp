// The MMS media screen: one picture or sound saved out of a received
// message. A picture centred at its converted size (the no-image card after
// an error, an animated GIF started); a sound as the framework's sound icon,
// fogged when it cannot be played or is 245,760 bytes or larger.
#include <cstdio>
#include <cstring>

#include "lkdraw.h"
#include "look.h"
#include "mmscut.h"
#include "mmsedit.h"
#include "mmsdal.h"
#include "mmsvalid.h"

namespace {
// Draws the media screen in layers: cleared work area, then the picture or the sound icon with its
// title, then the softkeys and one refresh of the whole display. The current index of gs_CutMedia
// picks the entry and gv_MmsMediaType the branch, 1 being a picture. A decoded animated GIF also
// gets its first timer here. The preview screen only clears the work area and hands its title over
// through ga_MmsMsgTitle and a display flag.
enum : u16 { ICON_SOUND = 156, SK_SAVE = 12, SK_MEDIA_EXIT = 11, TX_PREVIEW = 3207 };
enum : u32 { MMS_SOUND_SHOWN_MAX = 245760 };
enum : u8 { NAME_SHOWN = 32 };

void Title(const char* pp_Name) {
  char al_Title[NAME_SHOWN + 1];
  // Looks one byte past the limit to tell a name of exactly 32 bytes from a longer one. A longer
  // name is cut before a whole UTF-8 character: if a three-byte character starts at byte 31, the
  // cut moves back from 32 to 31.
  size_t n = strnlen(pp_Name, NAME_SHOWN + 1);
  if (n > NAME_SHOWN) {
    n = NAME_SHOWN;
    while (n > 0 && (static_cast<u8>(pp_Name[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(al_Title, pp_Name, n);
  al_Title[n] = 0;
  DrawTitleBG();
  Reg_Draw_Title(al_Title, TITLE_FILLBOX1, 0);
}
}  // namespace

bool mms1_9_1SoundShownFogged(u16 vp_Type, const u8* pp_Data, u32 vp_Size) {
  // The size is tested first, so a sound at or over the limit is never validated.
  return vp_Size >= MMS_SOUND_SHOWN_MAX || !mms3_321ValidateMedia(vp_Type, pp_Data, vp_Size);
}

void mms1_9MediaScreen() {
  const t_MmsCutMedia& c = gs_CutMedia;
  const u8 i = c.v_CurrentIndex;
  FillBoxColorInvalid(0, 21, 128, 90, 0xFFFF);
  if (gv_MmsMediaType != 1) {
    if (i >= MMS_CUT_MAX) return;
    lk_GetIconInfo(ICON_SOUND);
    lk4_8GraphicWindow(0, static_cast<s16>((128 - Iwidth) / 2), static_cast<s16>(21 + (90 - Iheight) / 2), Iwidth,
                       Iheight, Isize, Ibit_size, Iversion, IGraphic, 0, 0);
    if (mms1_9_1SoundShownFogged(c.a_SoundObjectType[i], c.p_SoundData[i], c.a_SoundSize[i])) {
      const Position_t sl_Work{0, 21, 128, 90};
      kdxFoggy(&sl_Work, 0, FOGGYTYPE_GREY);
    }
    Title(c.a_SoundName[i]);
  } else {
    if (i >= MMS_CUT_MAX) return;
    Title(c.a_PictureName[i]);
    u16 w = 0, h = 0;
    s32 vl_Error = 0;
    const u8* pl_Bits = ConvertImageToBMP(c.p_PictureData[i], c.a_PictureSize[i],
                                          static_cast<u8>(c.a_PictureObjectType[i]), &w, &h, &vl_Error);
    if (vl_Error != 0) {
      const IconTable_t* n = mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB);
      pl_Bits = n->bitmap, w = static_cast<u16>(n->width), h = static_cast<u16>(n->height);
    }
    // Clamped before centring so that the offsets cannot go negative. A 100 by 60 picture lands at
    // x 14, y 36.
    if (w > 128) w = 128;
    if (h > 90) h = 90;
    mms1_00MC_LK_GRAPHIC_DSPINVALID(static_cast<s16>((128 - w) / 2), static_cast<s16>(21 + (90 - h) / 2),
                                    static_cast<s16>(w), static_cast<s16>(h), pl_Bits, 0);
    if (vl_Error == 0 && gv_MmsAnimatedGif.v_Started && gv_MmsAnimatedGif.v_NumOfFrames > 1) {
      gv_MmsMsgStatus |= 0x8;
      gv_MmsAnimatedGif.v_FrameNo = 1;
      // Integer steps, with the final 1 keeping the timer from being started with 0 ticks: a
      // duration of 100 gives 216, then 108, then 109.
      const u32 vl_Ticks = (gv_MmsAnimatedGif.v_Duration * 10000u / 4615u) / 2u + 1u;
      RtkStartTimer(lk_TimerId(TIMER_MMS_GIF_TIMER), LK_MMI_TASK, vl_Ticks, RTK_TIMER_ONE_SHOT, 1);
    }
  }
  Reg_Draw_Softkey(lk_get_sofk(SK_SAVE), 0, lk_get_sofk(SK_MEDIA_EXIT), 0, nullptr, 0, 1);
  lk4_9LcdInvalidate(0, 0, 128, 128, 0, 0);
}

void mms1_6PreviewScreen() {
  FillBoxColorInvalid(0, 21, 128, 90, LcdPattern != 0 ? u16{0xFFFF} : u16{0x0000});
  const char* t = lk_get_text(TX_PREVIEW);
  // A missing text becomes an empty title, as a null must not reach the %s.
  std::snprintf(ga_MmsMsgTitle, sizeof ga_MmsMsgTitle, "%s", t != nullptr ? t : "");
  gv_MmsDisplayStatus |= MMSDAL_DISPLAY_FULL_TITLE;
  lk4_9LcdInvalidate(0, 21, 128, 90, 0, 0);
}
