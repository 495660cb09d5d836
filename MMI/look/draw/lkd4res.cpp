// The display-image object: its animation, its frames and its position.
#include <cstring>

#include "lkdraw.h"
#include "sms.h"

namespace {
// Null for an id past its table and for any other store; mailbox images are looked up by the
// callers.
const t_Image* Animation(u8 vp_Store, u16 vp_Id) {
  if (vp_Store == LK_STORE_OGM && vp_Id < LK_NB_ANIM_OGM) return &Animation_Table_Ogm[vp_Id];
  if (vp_Store == LK_STORE_BINARY && vp_Id < LK_NB_ANIM_BINARY) return &Animation_Table_Binary[vp_Id];
  return nullptr;
}
}  // namespace

void lk_get_image_info(t_DspImage* p_Data, u8 v_StoreType, u16 v_AniId) {
  if (p_Data == nullptr) return;
  p_Data->v_StoreType = v_StoreType;
  p_Data->v_AniId = v_AniId;
  // Cleared before the lookup, so an unknown image ends with no frames instead of the previous
  // image's count. Position and size are not touched.
  p_Data->v_CurFrame = 0;
  p_Data->v_nbFrame = 0;
  p_Data->v_Target = 0;
  if (v_StoreType == LK_STORE_MBOX) {
    if (const t_MboxImageInfo* pl_Info = Mbox_GetImageInfo(v_AniId)) p_Data->v_nbFrame = pl_Info->nb_frame;
  } else if (const t_Image* pl_Anim = Animation(v_StoreType, v_AniId)) {
    p_Data->v_nbFrame = pl_Anim->nb_frame;
    p_Data->v_Target = pl_Anim->v_Target;
  }
}

u16 lk_get_image_frame_info(IconTable_t* p_AnimData, u8 StoreType, u16 v_AniId, u16 nframe) {
  if (p_AnimData == nullptr) return 0;
  if (StoreType == LK_STORE_MBOX) {
    const t_MboxImageInfo* pl_Info = Mbox_GetImageInfo(v_AniId);
    if (pl_Info == nullptr) return 0;
    *p_AnimData = IconTable_t{pl_Info->x,        pl_Info->y,       pl_Info->width,
                              pl_Info->height,   pl_Info->size,    pl_Info->bit_size,
                              pl_Info->version,  nullptr,          pl_Info->duration};
    // The mailbox has one description for the whole image; only the picture pointer depends on
    // nframe.
    p_AnimData->bitmap = Mbox_GetImageFrame(v_AniId, pl_Info->size, nframe);
    return 1;
  }
  const t_Image* pl_Anim = Animation(StoreType, v_AniId);
  // A frame outside the animation is not read.
  if (pl_Anim == nullptr || nframe >= pl_Anim->nb_frame) return 0;
  *p_AnimData = pl_Anim->p_FirstImg[nframe];
  return 1;
}

void lk_set_image_position(t_DspImage* p_Data, u16 x, u16 y, u16 w, u16 h, u16 cmd) {
  if (p_Data == nullptr) return;
  // cmd is a set of bits: 0x02 sets the place, 0x04 the size, 0x06 both. Without its bit, a pair
  // keeps its old values.
  if (cmd & 0x02) p_Data->s_Pos.x = x, p_Data->s_Pos.y = y;
  if (cmd & 0x04) p_Data->s_Pos.w = w, p_Data->s_Pos.h = h;
}
