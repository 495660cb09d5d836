// The player's title bar: the message title between the slide arrows, the
// attachment clip in a confirmed play, the page soft keys; and the title
// shown when a play ends.
#include "look.h"
#include "mms.h"
#include "mmsdal.h"
#include "mmsglobals.h"

bool gv_SlideHasAttatchment;

namespace {

enum : u16 { TXT_PLAY_LEFT = 150, TXT_PLAY_RIGHT = 149, TXT_CONFIRM_LEFT = 152, TXT_CONFIRM_RIGHT = 146,
             TXT_PLAY_ENDED = 2293 };
enum : u8 { MMS_PLAY_CONFIRMED = 3, MMS_ICON_ROP = 7 };
enum : u16 { MMS_TITLE_H = 21, MMS_TITLE_W = 128 };
enum : u8 { MMS_MSG_SHOWN = 0x06 };

bool DrawingAllowed() { return (gv_MmsMsgStatus & MMS_MSG_SHOWN) != 0; }

// The message title, with the clip when the slide has attachments. The
// player owns the title bar while it plays: the title is drawn, not
// registered in the screen, whose registered title (the box's) would be
// drawn in its place.
void DrawTitleText(const char* pp_Text, bool vp_Attachment) {
  DrawTitleBG();
  if (vp_Attachment) {
    DrawTitle(pp_Text, TITLE_FILLBOX_ARROW_WITH_ATTACHMENT, 0);
    mms1_00MC_LK_GRAPHIC_DSPINVALID_MmsIconTable(ICON_MMS_ATTACHMENT, MMS_ICON_ROP);
  } else {
    DrawTitle(pp_Text, TITLE_FILLBOX_ARROW, 0);
  }
}

}  // namespace

V3_ESTATUS DeviceSetTitle(const EV_S_TITLE_INFO* apTitle) {
  if (apTitle == nullptr) return V3_EBadArgument;
  const bool vl_Full = (gv_MmsDisplayStatus & MMSDAL_DISPLAY_FULL_TITLE) != 0;
  if (vl_Full) gv_SlideHasAttatchment = false;
  if (!DrawingAllowed()) {
    mms3_65MmsSetMsgSize(apTitle->dwMsgSize);
    return V3_ENoError;
  }
  lk4_BackLight(0, 0, true);
  const bool vl_Confirmed = mms3_22CheckPlayEventType() == MMS_PLAY_CONFIRMED;
  if (vl_Full) {
    const bool vl_Attachment = vl_Confirmed && apTitle->numberOfAttachments != 0;
    DrawTitleText(ga_MmsMsgTitle, vl_Attachment);
    if (vl_Attachment) gv_SlideHasAttatchment = true;
  }
  mms1_27LeftRightArrowTitle("", apTitle->numThisSlide, apTitle->numSlides, 0);
  mms1_1DisplayPageSoftKey(vl_Confirmed ? TXT_CONFIRM_LEFT : TXT_PLAY_LEFT,
                           vl_Confirmed ? TXT_CONFIRM_RIGHT : TXT_PLAY_RIGHT, apTitle->numThisSlide,
                           apTitle->numSlides, 1);
  gv_NumSlide = apTitle->numThisSlide;
  gv_TotalSlide = apTitle->numSlides;
  return V3_ENoError;
}

void mmsdal1_26DisplayEndingTitle() {
  DeviceMMSCancelMelody(0);
  DrawTitleText(lk_get_text(TXT_PLAY_ENDED), gv_SlideHasAttatchment);
  mms1_27LeftRightArrowTitle("", gv_NumSlide, gv_TotalSlide, 0);
  lk4_9LcdInvalidate(0, 0, MMS_TITLE_W, MMS_TITLE_H, 0, 0);
  gv_MmsDisplayStatus = static_cast<u8>(gv_MmsDisplayStatus | MMSDAL_DISPLAY_FULL_TITLE);
}
