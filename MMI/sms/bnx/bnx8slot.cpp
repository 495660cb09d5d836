// The media box's side of inserting a picture or animation: the chosen
// entry's slot file, read within its record's size.
#include <algorithm>

#include "bnx.h"
#include "mboxint.h"

u8 gv_BnxEmsPosition;

bool Bnx_ReadInsertSlot(u8 vp_Source, bool vp_Anim, t_BnxSlotImage* pp_Out) {
  static u8 s_File[MBOX_IMAGE_RECORD + BNX_INSERT_DATA_MAX];
  u16 vl_Slot;
  if (vp_Source == 1) {
    const u8 n = vp_Anim ? NbEmsAnimation : NbEmsPicture;
    if (gv_BnxEmsPosition >= n || n > MBOX_IMAGE_SLOTS) return false;
    vl_Slot = vp_Anim ? EmsAnimationList[gv_BnxEmsPosition] : EmsPictureList[gv_BnxEmsPosition];
  } else if (vp_Source == 2) {
    if (gv_ImageListIndex >= gv_NbImage || gv_NbImage > MBOX_IMAGE_SLOTS) return false;  // a folder picture is no EMS object
    vl_Slot = gv_DspImageList[gv_ImageListIndex];
  } else {
    return false;
  }
  if (vl_Slot >= MBOX_IMAGE_SLOTS || UserImageList[vl_Slot].flash_index == MBOX_SLOT_EMPTY) return false;
  const char* vl_Path = mbox_ImageSlotFile(static_cast<u8>(vl_Slot));
  u32 n = 0;
  if (const s32 e = mbox_ReadFile(vl_Path, s_File, MBOX_IMAGE_RECORD, &n); e != 0 || n < MBOX_IMAGE_RECORD) {
    mbox_Trace("Open File(%s) error code = %d\n", vl_Path, static_cast<int>(e));
    return false;
  }
  const kreImage_t r = Mbox_DecodeImage(s_File);
  // The record's size must lie within the slot file's limit and what an
  // inserted object holds, and the file must hold it.
  if (r.size == 0 || r.size > BNX_SLOT_FILE_MAX - MBOX_IMAGE_RECORD || r.size > BNX_INSERT_DATA_MAX) return false;
  if (mbox_ReadFile(vl_Path, s_File, MBOX_IMAGE_RECORD + r.size, &n) != 0 || n < MBOX_IMAGE_RECORD + r.size)
    return false;
  *pp_Out = {r.width, r.height, r.duration, r.size, r.nFrames, r.version, s_File + MBOX_IMAGE_RECORD};
  return true;
}
