// The picture chooser's rows (the thumbnails the slot reads filled, the
// names without extension, the sizes) and its preview (slot 4's picture
// converted and centred in the work area, or the no-image card).
#include <cstdio>
#include <cstring>

#include "lkdraw.h"
#include "look.h"
#include "mmstext.h"
#include "mmsdal.h"
#include "mmsedit.h"
#include "mmsiconlist.h"
#include "tfsapp.h"

namespace {
// Fills a t_MmsIconListMenu with what the picture chooser shows, either its rows or the single
// preview. The icons are pointers to the slots' pictures, the converted bits or the no-image card,
// not copies, so that memory must stay in place while the list uses them. The list's indices and
// row counts must be set before the rows are filled, and its work area before the preview is.
enum : u8 { THUMB_W = 30, THUMB_H = 24, PREVIEW_SLOT = 4 };
enum : u16 { TX_NO_IMAGE = 3724 };
const char* T(u16 vp_Text) {
  const char* t = lk_get_text(vp_Text);
  return t != nullptr ? t : "";
}
// At most vp_Room - 1 bytes of whole characters, terminated.
void Put(char* pp_Out, size_t vp_Room, const char* pp_Text) { mms1_CopyCut(pp_Out, pp_Text, vp_Room - 1); }
}  // namespace

u8 gv_MmsImageDRMFlag, gv_MmsMessageDRMFlag;

// Splits at the last dot: "a.b.jpg" gives "a.b" and "jpg", and a name without a dot gives an empty
// extension. The extension may be null, but the base needs a room of at least 1, since Put
// subtracts one from it.
void mms1_00Extract_FileName_N_Extension_From_FileString(const char* pp_Name, char* pp_Base, size_t vp_BaseRoom,
                                                        char* pp_Ext, size_t vp_ExtRoom) {
  const char* pl_Dot = std::strrchr(pp_Name, '.');
  const size_t n = pl_Dot != nullptr ? static_cast<size_t>(pl_Dot - pp_Name) : std::strlen(pp_Name);
  char al_Base[TFS_ENTRY_NAME + 1];
  const size_t k = n < sizeof al_Base - 1 ? n : sizeof al_Base - 1;
  std::memcpy(al_Base, pp_Name, k);
  al_Base[k] = 0;
  Put(pp_Base, vp_BaseRoom, al_Base);
  if (pp_Ext != nullptr && vp_ExtRoom > 0) Put(pp_Ext, vp_ExtRoom, pl_Dot != nullptr ? pl_Dot + 1 : "");
}

void mms1_31PictureIconListMenuInitialize(t_MmsIconListMenu* l) {
  if (l == nullptr) return;
  const u8 c = l->v_MmsListScreenSelectedIndex;
  // The counter whole, the name cut to what is left of the title.
  char al_Counter[16];
  const int vl_Counter = std::snprintf(al_Counter, sizeof al_Counter, " [%u/%u]",
                                       static_cast<unsigned>(l->v_MmsListItemCurrentIndex + 1),
                                       static_cast<unsigned>(l->v_MmsListItemMaxNum));
  // Reserves the counter's length: Put leaves one byte of its room for the terminator, so the
  // name, the counter and the final zero just fit. A counter such as " [3/12]" takes 7 bytes from
  // the name.
  Put(l->v_Title, sizeof l->v_Title - static_cast<size_t>(vl_Counter),
      c < MMS_PICTURE_SLOTS ? ga_MmsDefaultPictureName[c] : "");
  std::strcat(l->v_Title, al_Counter);
  l->v_IconRowW = THUMB_W, l->v_IconRowH = THUMB_H;
  l->v_IconOffsetX = 0, l->v_IconOffsetY = 1;
  const u8* pl_NoImage = mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB)->bitmap;
  for (u8 r = 0; r < MMS_LIST_MAX_ROWS; ++r) {
    // Every row is emptied first, so rows beyond the shown count keep no icon or text from an
    // earlier fill.
    l->v_IconRow[r] = nullptr;
    l->v_StringRow1[r][0] = l->v_StringRow2[r][0] = l->v_ValueRow[r][0] = 0;
    l->v_DRMFlag[r] = 0;
    // The last two slots are kept out of the rows.
    if (r >= l->v_MmsListScreenMaxNum || r >= MMS_PICTURE_SLOTS - 2) continue;
    const bool vl_Held = ga_MmsDefaultPicture[r] != nullptr;
    l->v_IconRow[r] = vl_Held ? ga_MmsDefaultPicture[r] : pl_NoImage;
    if (vl_Held) {
      mms1_00Extract_FileName_N_Extension_From_FileString(ga_MmsDefaultPictureName[r], l->v_StringRow1[r],
                                                          sizeof l->v_StringRow1[r], nullptr, 0);
      mms1_00SetFileSizeToSizeString(l->v_StringRow2[r], sizeof l->v_StringRow2[r], gv_MmsDefaultPictureSize[r]);
    } else {
      Put(l->v_StringRow1[r], sizeof l->v_StringRow1[r], T(TX_NO_IMAGE));
    }
    l->v_DRMFlag[r] = gv_MmsDefaultPictureDRM[r] ? 1 : 0;
  }
}

void mms1_32PicturePreviewIconListMenuInitialize(t_MmsIconListMenu* l) {
  if (l == nullptr) return;
  Put(l->v_Title, sizeof l->v_Title, ga_MmsDefaultPictureName[PREVIEW_SLOT]);
  u32 vl_Size = 0;
  char al_Name[TFS_ENTRY_NAME + 1] = {};
  const u8 vl_Folder = static_cast<u8>(gv_ApplicationIdImage);
  // If either call fails the size becomes 0 and the conversion still runs with it. When the size
  // call fails, the name is not fetched and stays empty.
  if (mmscommon0_34TFSGetFileSize(vl_Folder, l->v_MmsListItemCurrentIndex, &vl_Size) != TFS_SUCCESS ||
      mmscommon0_35TFSGetAsciiFileName(vl_Folder, l->v_MmsListItemCurrentIndex, al_Name) != TFS_SUCCESS)
    vl_Size = 0;
  u16 w = 0, h = 0;
  s32 vl_Error = 0;
  const u8* pl_Bits = ConvertImageToBMP(ga_MmsDefaultPicture[PREVIEW_SLOT], vl_Size,
                                        static_cast<u8>(GetObjectFileType(al_Name)), &w, &h, &vl_Error);
  if (vl_Error != 0) {
    const IconTable_t* n = mms1_00MmsIcon(ICON_MMS_DEFAULT_NO_IMAGE_THUMB);
    pl_Bits = n->bitmap, w = static_cast<u16>(n->width), h = static_cast<u16>(n->height);
  }
  // Limited to the work area before centring, which also keeps both values small enough for the
  // 8-bit row fields.
  if (w > l->v_WorkScreenW) w = l->v_WorkScreenW;
  if (h > l->v_WorkScreenH) h = l->v_WorkScreenH;
  l->v_IconRowW = static_cast<u8>(w), l->v_IconRowH = static_cast<u8>(h);
  // A picture 100 wide in a 128 wide area starting at 0 gets offset 14; one that fills the width
  // gets 0.
  l->v_IconOffsetX = static_cast<u8>(w < l->v_WorkScreenW ? l->v_WorkScreenX + (l->v_WorkScreenW - w) / 2 : 0);
  // Counted without the work area's own y, unlike the horizontal offset: a height of 60 gives 15.
  l->v_IconOffsetY = static_cast<u8>(h < 90 ? (90 - h) / 2 : 0);
  l->v_IconRow[PREVIEW_SLOT] = pl_Bits;
  l->v_StringRow1[PREVIEW_SLOT][0] = l->v_StringRow2[PREVIEW_SLOT][0] = l->v_ValueRow[PREVIEW_SLOT][0] = 0;
  gv_MmsImageDRMFlag = gv_MmsDefaultPictureDRM[PREVIEW_SLOT] ? 1 : 0;
  l->v_DRMFlag[PREVIEW_SLOT] = gv_MmsImageDRMFlag;
}
