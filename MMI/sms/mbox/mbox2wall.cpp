// The user wallpaper: pictures of the image folder decoded, fitted or
// stretched to the screen and written as the wallpaper file; the memory
// check before it.
#include <algorithm>
#include <cstring>

#include "lk7anim.h"  // gv_wallpaper
#include "mboxint.h"
#include "tfsapp.h"

// Turns a picture into the user wallpaper file: the type is recognised, the decoder in
// gp_MboxDecoder measures and decodes it, and a record followed by 16-bit frames is written.
// Depending on gv_MboxWallpaperMode the picture is either fitted within the limits or cropped and
// scaled to 128 x 128. The memory check works from the three values declared here, which must
// describe the picture before it is called. The wallpaper setting is changed to the new file only
// once that file is complete and closed.
u16 gv_MboxFolderW, gv_MboxFolderH, gv_MboxFolderFrames;

// Finds the largest centred part of the source with the shape of the target. For 320 x 240 to 128
// x 128 the full width would need 320 rows, so the height stays 240, the width becomes 240, and
// the part starts at x 40, y 0. A zero side gives an empty region.
t_MboxRegion Mbox_GetImageScale(u16 sw, u16 sh, u16 dw, u16 dh) {
  if (sw == 0 || sh == 0 || dw == 0 || dh == 0) return {0, 0, 0, 0};
  u32 w = sw, h = u32{sw} * dh / dw;
  if (h > sh) {
    h = sh;
    w = u32{sh} * dw / dh;
  }
  if (w == 0) w = 1;
  if (h == 0) h = 1;
  return {static_cast<u16>((sw - w) / 2), static_cast<u16>((sh - h) / 2), static_cast<u16>(w), static_cast<u16>(h)};
}

// Takes the nearest source pixel without blending; bpp is bytes per pixel. The region must lie
// inside the source, as nothing is checked here. Rounding down keeps the last column inside: with
// g.w 240 and dw 128, x 127 reads column 238 of the region.
void Mbox_ResizeBMPWithRatio(const u8* pp_Src, u16 vp_SrcW, const t_MboxRegion& g, u8* pp_Dst, u16 dw, u16 dh,
                             u8 bpp) {
  for (u32 y = 0; y < dh; ++y) {
    const u32 sy = g.y + y * g.h / dh;
    for (u32 x = 0; x < dw; ++x) {
      const u32 sx = g.x + x * g.w / dw;
      std::memcpy(pp_Dst + (y * dw + x) * bpp, pp_Src + (sy * vp_SrcW + sx) * bpp, bpp);
    }
  }
}

void Mbox_ResizeBMP(const u8* pp_Src, u16 sw, u16 sh, u8* pp_Dst, u16 dw, u16 dh, u8 bpp) {
  Mbox_ResizeBMPWithRatio(pp_Src, sw, {0, 0, sw, sh}, pp_Dst, dw, dh, bpp);
}

// Shrinks to the limits with the proportions kept and never enlarges: 320 x 240 within 128 x 128
// becomes 128 x 96.
void Mbox_FitSize(u16 w, u16 h, u16 mw, u16 mh, u16* pw, u16* ph) {
  if (w == 0 || h == 0) {
    *pw = *ph = 0;
    return;
  }
  if (w <= mw && h <= mh) {
    *pw = w, *ph = h;
    return;
  }
  u32 nw, nh;
  // Compares the two shapes by cross multiplication, which avoids fractions; the wider picture is
  // bound by its width, any other by its height.
  if (u32{w} * mh > u32{h} * mw) {
    nw = mw, nh = u32{h} * mw / w;
  } else {
    nh = mh, nw = u32{w} * mh / h;
  }
  *pw = static_cast<u16>(std::max<u32>(nw, 1)), *ph = static_cast<u16>(std::max<u32>(nh, 1));
}

// Delays up to 10000 are multiplied by 10 and larger ones divided by 10, then held within 300 and
// 0xFFFE: 20 gives 300, 50 gives 500, 20000 gives 2000.
u16 Mbox_WallpaperDuration(u16 vp_Delay) {
  const u32 d = vp_Delay > 10000 ? vp_Delay / 10u : vp_Delay * 10u;
  return static_cast<u16>(std::clamp<u32>(d, 300, 0xFFFE));
}

// Unlike the wallpaper value, delays up to 10000 pass unscaled, with a minimum of 30.
u16 Mbox_PlayerDuration(u16 vp_Delay) {
  const u32 d = vp_Delay > 10000 ? vp_Delay / 10u : vp_Delay;
  return static_cast<u16>(std::max<u32>(d, 30));
}

// Two bytes per pixel plus the record, rounded up to a multiple of 256, so 1000 would become 1024.
// A frame count of 0 is taken as 1.
u32 Mbox_WallpaperNeeded(u16 vp_Frames, u16 w, u16 h) {
  const u32 f = std::min<u32>(vp_Frames == 0 ? 1 : vp_Frames, MBOX_WALLPAPER_FRAMES);
  const u32 n = f * w * h * 2 + MBOX_ANIM_RECORD;
  return (n + 255) & ~u32{255};
}

bool Mbox_GetUserWallpaper_FileSize(const char* pp_Path, s32* pp_Size) {
  *pp_Size = 0;
  return TFFS_FGetSize(pp_Path, pp_Size) == 0;
}

// True means too little room, also when the free size cannot be read. The present file counts as
// available because it is removed before the new one is written; an exact fit still counts as
// full.
bool Mbox_IsUserWallpaper_PwrOn_AvailableMemoryFull(u8 vp_FileId) {
  s32 vl_Free = 0, vl_Current = 0;
  if (TFFS_09GetVolumeFreeSize(&vl_Free) != 0) return true;
  if (vp_FileId < MAX_NUM_FILES) Mbox_GetUserWallpaper_FileSize(TFS3FsFiles[vp_FileId], &vl_Current);
  u16 w = 0, h = 0;
  Mbox_FitSize(gv_MboxFolderW, gv_MboxFolderH, 128, LK_WP_MAX_HEIGHT, &w, &h);
  const u64 have = static_cast<u64>(std::max<s32>(vl_Free, 0)) + static_cast<u64>(std::max<s32>(vl_Current, 0));
  return have <= u64{Mbox_WallpaperNeeded(gv_MboxFolderFrames, w, h)} + MBOX_WALLPAPER_RESERVE;
}

bool Mbox_UserWallpaper_PwrOn_UsedMemoryFree(u8 vp_FileId) {
  if (vp_FileId >= MAX_NUM_FILES) return false;
  return mbox_RemoveFile(TFS3FsFiles[vp_FileId]) == 0;
}

// ---------------------------------------------------------------- conversion

const t_MboxDecoder* gp_MboxDecoder;

namespace {
bool Ends(const char* pp_Name, const char* pp_Ext) {
  const size_t n = std::strlen(pp_Name), e = std::strlen(pp_Ext);
  return n >= e && strcasecmp(pp_Name + n - e, pp_Ext) == 0;
}
// 128 x 128 from the decoded source, the centre part kept.
u8 s_Stretch[128 * 128 * 2];
}  // namespace

// The content decides before the name, so a JPEG called "x.wbmp" is still a JPEG. WBMP has no
// signature of its own and is known only by its extension. 0 means not recognised.
u8 Mbox_PictureType(const u8* p, u32 n, const char* pp_Name) {
  if (p == nullptr) return 0;
  if (n >= 4 && std::memcmp(p, "GIF8", 4) == 0) return MBOX_PIC_GIF;
  if (n >= 2 && p[0] == 0xFF && p[1] == 0xD8) return MBOX_PIC_JPEG;
  if (n >= 4 && std::memcmp(p, "\x89PNG", 4) == 0) return MBOX_PIC_PNG;
  if (n >= 2 && p[0] == 'B' && p[1] == 'M') return MBOX_PIC_BMP;
  if (pp_Name != nullptr && Ends(pp_Name, ".wbmp")) return MBOX_PIC_WBMP;
  return 0;
}

bool Mbox_SetAsWallpaperSaveImage(const u8* p, u32 n, const char* pp_Name, u8 vp_Folder) {
  const t_MboxDecoder* d = gp_MboxDecoder;
  const u8 t = Mbox_PictureType(p, n, pp_Name);
  u16 sw = 0, sh = 0, vl_Frames = 1;
  if (d == nullptr || t == 0 || !d->measure(p, n, t, &sw, &sh, &vl_Frames)) return false;
  const bool vl_Stretch = gv_MboxWallpaperMode == 1;
  u16 w = 128, h = 128;
  if (!vl_Stretch) Mbox_FitSize(sw, sh, 128, LK_WP_MAX_HEIGHT, &w, &h);
  const bool vl_Animated = t == MBOX_PIC_GIF && vl_Frames > 1;
  const u16 vl_Count = vl_Animated ? std::min<u16>(vl_Frames, MBOX_WALLPAPER_FRAMES) : 1;
  // When stretching, the decoder delivers the source size and the crop is done here; otherwise it
  // delivers the final size directly.
  const u16 dw = vl_Stretch ? sw : w, dh = vl_Stretch ? sh : h;
  const u32 vl_FrameBytes = u32{w} * h * 2;

  kreAnim_t r{};
  // Centres a narrower picture on the 128 columns: a width of 96 starts at x 16.
  r.x = static_cast<u16>((128 - w) / 2), r.y = 0, r.width = w, r.height = h, r.size = vl_FrameBytes;
  r.bit_size = 3, r.version = 6, r.duration = MBOX_STILL, r.NumOfFrame = vl_Animated ? vl_Count : 0;
  r.IsConverted = 1, r.ImageType = t;
  if (pp_Name != nullptr) std::strncpy(r.name, pp_Name, sizeof r.name - 1);

  const char* pl_Path = TFS3FsFiles[FM_FN_USER_WALLPAPER];
  void* pl_Holder = nullptr;
  u16 vl_Delay = 0;
  // A picture that does not decode (a BMP) leaves the wallpaper as it was.
  const u8* px = d->decode(p, n, t, 1, dw, dh, &pl_Holder, &vl_Delay);
  if (px == nullptr) return false;
  // The stored kind is 0 while the file is being replaced, and remains so if a later step fails.
  mbox_SaveWallpaperKind(0);
  mbox_RemoveFile(pl_Path);
  t_gfl_FILE* f = gfl02_02Fopen(pl_Path, "w");
  if (f == nullptr) {
    mbox_Trace("Open File(%s) error code = %d\n", pl_Path, static_cast<int>(gfl11_01Errno()));
    d->release(&pl_Holder, t);
    return false;
  }
  // The delay came with the first frame and holds for the whole animation; later decodes do not
  // ask for it.
  if (vl_Animated) r.duration = Mbox_WallpaperDuration(vl_Delay);
  u8 al_Head[MBOX_ANIM_RECORD];
  Mbox_EncodeAnim(r, al_Head);
  bool ok = gfl02_04Fwrite(al_Head, 1, sizeof al_Head, f) == static_cast<s32>(sizeof al_Head);
  u16 vl_Written = 0;
  // Frames are numbered from 1, and the first was already decoded above, before the old file was
  // removed.
  for (u16 i = 1; ok && i <= vl_Count; ++i) {
    if (i > 1 && (px = d->decode(p, n, t, i, dw, dh, &pl_Holder, nullptr)) == nullptr) break;  // the frames before stay
    if (vl_Stretch) {
      Mbox_ResizeBMPWithRatio(px, dw, Mbox_GetImageScale(dw, dh, 128, 128), s_Stretch, 128, 128, 2);
      px = s_Stretch;
    }
    if (gfl02_04Fwrite(px, 1, static_cast<s32>(vl_FrameBytes), f) != static_cast<s32>(vl_FrameBytes)) {
      // A full file system after the first frame ends the file there (a
      // write the volume's quota refuses answers ENOMEM and stores nothing).
      const s16 e = gfl11_01Errno();
      ok = vl_Written != 0 && (e == GFL_ENOSPC || e == GFL_ENOMEM);
      break;
    }
    ++vl_Written;
  }
  d->release(&pl_Holder, t);
  if (ok && vl_Animated && vl_Written != vl_Count) {
    // The record tells the frames actually stored.
    r.NumOfFrame = vl_Written;
    Mbox_EncodeAnim(r, al_Head);
    // The record has a fixed length, so writing it again at the start leaves the frames in place.
    // With 5 frames planned and 3 stored, it now says 3.
    ok = gfl02_035Fseek(f, 0, 0) == 0 &&
         gfl02_04Fwrite(al_Head, 1, sizeof al_Head, f) == static_cast<s32>(sizeof al_Head);
  }
  // A failed close counts as a failed write, and the file is then removed.
  if (gfl02_01Fclose(f) != 0) ok = false;
  if (!ok) {
    mbox_Trace("Write File(%s) error code = %d\n", pl_Path, static_cast<int>(gfl11_01Errno()));
    gfl05_04Remove(pl_Path);
    return false;
  }
  gv_wallpaper = MBOX_WALLPAPER_FOLDER;
  mbox_SaveWallpaperKind(gv_wallpaper);
  if (pp_Name != nullptr) Mbox_SetAsWallpaperSaveFileName(pp_Name, vp_Folder);
  return true;
}
