// One item on the screen, the frames the animation player asks for, and
// the measures of folder images.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bnxmel.h"
#include "lk7anim.h"
#include "look.h"
#include "melody.h"
#include "mboxint.h"
#include "rtkpool.h"
#include "tfsapp.h"

// Draws one picture at a time and supplies the animation player with frames. Slot pictures are
// read from flash into ga_GraphicBuffer2 as stored, while downloaded-folder pictures are held as a
// file in s_Folder and decoded through gp_MboxDecoder into ga_GraphicBuffer. Mbox_GetAnimFrame
// joins both sources under one index and leaves placement and format in the a-prefixed globals,
// which must be read after the call. Returned pixels and image info live in shared storage, so a
// later call can overwrite them. A folder animation stays loaded between frames until something
// releases it.
extern u16 gv_MboxFolderW, gv_MboxFolderH, gv_MboxFolderFrames;

namespace {

enum : u16 { POOL_MBOX = 27, FOLDER_FILE_MAX = 65535 };

// Both info getters return the address of this one record, so the second call replaces what the
// first caller still points at.
t_MboxImageInfo s_Info;

// The folder image the player is showing: the whole file, kept while its
// frames follow.
struct FolderImage {
  // Owned here once LoadFolder has succeeded; a null pointer marks the whole record as empty,
  // whatever the index says.
  u8* p_File = nullptr;
  u32 v_Len = 0;
  u16 v_Index = 0xFFFF;
  u16 v_Frames = 0;
  // The decoder's own state, carried from one frame's decode to the next; it has to be released
  // with the same v_Type it was made with.
  void* p_Holder = nullptr;
  u8 v_Type = 0;
} s_Folder;

// The holder goes first, while v_Type is still known. Resetting the record afterwards makes a
// second call do nothing.
void Release(FolderImage& f) {
  if (f.p_Holder != nullptr && gp_MboxDecoder != nullptr) gp_MboxDecoder->release(&f.p_Holder, f.v_Type);
  if (f.p_File != nullptr) RtkReleaseMemory(f.p_File);
  f = FolderImage{};
}

// The folder file of image-list index into dynamic memory, measured.
bool LoadFolder(u16 vp_Folder) {
  // The index alone decides a hit, so the later frames of an animation need neither a file read
  // nor a new measurement.
  if (s_Folder.p_File != nullptr && s_Folder.v_Index == vp_Folder) return true;
  Release(s_Folder);
  if (gp_MboxDecoder == nullptr) return false;
  char al_Name[MMS_LIST_NAME + 1];
  u32 vl_Size = 0;
  // Empty files and files above 65535 bytes are turned away before any memory is taken.
  if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSIMAGE, vp_Folder, al_Name) != TFS_SUCCESS ||
      mmscommon0_34TFSGetFileSize(DIR_MMS_MMSIMAGE, vp_Folder, &vl_Size) != TFS_SUCCESS || vl_Size == 0 ||
      vl_Size > FOLDER_FILE_MAX)
    return false;
  char al_Path[256];
  if (TFFSFullFilePath(DIR_MMS_MMSIMAGE, al_Name, al_Path) == nullptr) return false;
  // From here until s_Folder takes the pointer, each failure has to give this block back itself.
  auto* pl_File = static_cast<u8*>(Rtk50_11GetDynMemory(POOL_MBOX, vl_Size));
  if (pl_File == nullptr) return false;
  u32 n = 0;
  u16 w = 0, h = 0, vl_Frames = 1;
  // Type 0 stands for a failed read as well as an unknown picture, and the test below then skips
  // measure.
  const u8 t = mbox_ReadFile(al_Path, pl_File, vl_Size, &n) == 0 ? Mbox_PictureType(pl_File, n, al_Name) : 0;
  if (t == 0 || !gp_MboxDecoder->measure(pl_File, n, t, &w, &h, &vl_Frames)) {
    RtkReleaseMemory(pl_File);
    return false;
  }
  s_Folder.p_File = pl_File, s_Folder.v_Len = n, s_Folder.v_Index = vp_Folder, s_Folder.v_Type = t;
  // Kept at 1 or more because Mbox_GetAnimFrame takes a remainder by it.
  s_Folder.v_Frames = std::max<u16>(vl_Frames, 1);
  gv_MboxFolderW = w, gv_MboxFolderH = h, gv_MboxFolderFrames = s_Folder.v_Frames;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- media-box slots

const t_MboxImageInfo* Mbox_GetImageInfo(u16 id) {
  if (id >= MBOX_IMAGE_SLOTS || UserImageList[id].flash_index == MBOX_SLOT_EMPTY) return nullptr;
  const kreImage_t& r = UserImageList[id];
  s_Info = {static_cast<s16>(r.x), static_cast<s16>(r.y), static_cast<s16>(r.width), static_cast<s16>(r.height),
            r.size, r.bit_size, r.version, nullptr, r.duration, r.nFrames};
  return &s_Info;
}

// Reads the slot file anew on each call and returns a pointer into ga_GraphicBuffer2. Frame
// numbers wrap, so a player can simply count upwards.
u8* Mbox_GetImageFrame(u16 vp_Slot, u32, u16 vp_Frame) {
  if (vp_Slot >= MBOX_IMAGE_SLOTS || UserImageList[vp_Slot].flash_index == MBOX_SLOT_EMPTY) return nullptr;
  const kreImage_t& r = UserImageList[vp_Slot];
  u32 n = 0;
  const u32 vl_Max = std::min<u32>(MBOX_SLOT_FILE_MAX, LK_GRAPHIC_BUFFER2);
  if (mbox_ReadFile(mbox_ImageSlotFile(static_cast<u8>(vp_Slot)), ga_GraphicBuffer2, vl_Max, &n) != 0) return nullptr;
  const bool vl_Anim = r.duration != MBOX_STILL && r.duration != 0;
  // A frame count of 0 is taken as 1, which keeps the remainder below from dividing by zero.
  const u32 vl_Frames = vl_Anim && r.nFrames != 0 ? r.nFrames : 1;
  // An animation's size covers four frames. With size 128 a frame is 32 bytes, and frame 5 of 4
  // wraps to frame 1, 32 bytes past the record.
  const u32 vl_Bytes = vl_Anim ? r.size / 4 : r.size;
  const u64 off = MBOX_IMAGE_RECORD + u64{vp_Frame % vl_Frames} * vl_Bytes;
  // The frame must lie within what the file held.
  if (vl_Bytes == 0 || off + vl_Bytes > n) return nullptr;
  return ga_GraphicBuffer2 + off;
}

// Indexes run through the box's slots first and then the folder's files: with gv_NbImage at 2,
// index 3 is folder file 1. For a slot the globals are set even if the read then fails; a folder
// failure leaves them unchanged.
u8* Mbox_GetAnimFrame(u16 vp_Index, u32 vp_Size, u16 vp_Frame) {
  if (vp_Index < gv_NbImage) {
    const u8 s = static_cast<u8>(gv_DspImageList[vp_Index]);
    const kreImage_t& r = UserImageList[s];
    ax_pos = static_cast<s16>(r.x), ay_pos = static_cast<s16>(r.y);
    awidth = static_cast<s16>(r.width), aheight = static_cast<s16>(r.height);
    asize = r.size, abit_size = r.bit_size, aversion = r.version, aduration = r.duration;
    return Mbox_GetImageFrame(s, vp_Size, vp_Frame);
  }
  if (vp_Index >= gv_NbImage + gv_NbMMSImage || !LoadFolder(static_cast<u16>(vp_Index - gv_NbImage))) return nullptr;
  u16 w = 0, h = 0;
  Mbox_FitSize(gv_MboxFolderW, gv_MboxFolderH, 128, LK_WP_MAX_HEIGHT, &w, &h);
  u16 vl_Delay = 0;
  // The decoder counts frames from 1, so with four frames the player's 0 and 4 both ask for frame
  // 1.
  const u16 vl_Frame = static_cast<u16>(vp_Frame % s_Folder.v_Frames + 1);
  const u8* px = gp_MboxDecoder->decode(s_Folder.p_File, s_Folder.v_Len, s_Folder.v_Type, vl_Frame, w, h,
                                        &s_Folder.p_Holder, &vl_Delay);
  // Dropping the file and the decoder state makes the next call start again from flash.
  if (px == nullptr) {
    Release(s_Folder);
    return nullptr;
  }
  const u32 vl_Bytes = u32{w} * h * 2;
  // Copied out because a still's decoder state is released below, before the caller draws the
  // pixels.
  std::memcpy(ga_GraphicBuffer, px, vl_Bytes);
  // Centres the picture: 100 by 50 gives x = 14 and y = 20 + 21 = 41.
  ax_pos = static_cast<s16>((128 - w) / 2), ay_pos = static_cast<s16>((91 - h) / 2 + 21);
  awidth = static_cast<s16>(w), aheight = static_cast<s16>(h);
  asize = vl_Bytes, abit_size = 3, aversion = 6;
  if (s_Folder.v_Frames > 1) {
    // A frame without a delay of its own gets 300 rather than an immediate expiry.
    aduration = vl_Delay == 0 ? u16{300} : Mbox_PlayerDuration(vl_Delay);
  } else {
    aduration = MBOX_STILL;
    // A still has no further frames to ask for, so its file memory is returned at once.
    Release(s_Folder);
  }
  return ga_GraphicBuffer;
}

void Mbox_ReleaseFolderImage() { Release(s_Folder); }

// Takes the folder's own index, not the joint one of Mbox_GetAnimFrame. It releases the loaded
// file afterwards, so an animation playing from the folder must load again for its next frame.
const t_MboxImageInfo* Mbox_GetMMSImageInfo(u16 vp_Index, u8) {
  if (!LoadFolder(vp_Index)) return nullptr;
  s_Info = {0, 0, static_cast<s16>(gv_MboxFolderW), static_cast<s16>(gv_MboxFolderH), 0, 3, 6, nullptr, 0,
            static_cast<u8>(std::min<u16>(s_Folder.v_Frames, 255))};
  Release(s_Folder);
  return &s_Info;
}

// ---------------------------------------------------------------- one item

bool Mbox_DisplayImage(u16 vp_Position, u8 vp_Module, u8 vp_Frame, t_MboxView* v) {
  // vp_Position counts within the list the module selects; s is the slot number found there.
  u16 s, vl_Total;
  if (vp_Module == MBOX_VIEW_EMS_PICTURE || vp_Module == MBOX_VIEW_EMS_ANIMATION) {
    const bool a = vp_Module == MBOX_VIEW_EMS_ANIMATION;
    vl_Total = a ? NbEmsAnimation : NbEmsPicture;
    if (vp_Position >= vl_Total) return false;
    s = a ? EmsAnimationList[vp_Position] : EmsPictureList[vp_Position];
  } else {
    // The counter's total includes the folder's files, although only slot positions are accepted
    // here; MBox_DisplayMMSImage shows the others.
    vl_Total = static_cast<u16>(gv_NbImage + gv_NbMMSImage);
    if (vp_Position >= gv_NbImage) return false;
    s = gv_DspImageList[vp_Position];
  }
  // The centred position is written back into the slot's record, where Mbox_GetAnimFrame picks it
  // up for the following frames. A 32 by 32 picture lands at 48, 49.
  kreImage_t& r = UserImageList[s];
  r.x = static_cast<u16>(64 - r.width / 2);
  r.y = static_cast<u16>(65 - r.height / 2);
  v->x = static_cast<s16>(r.x), v->y = static_cast<s16>(r.y);
  if (r.name[0] == 0) std::snprintf(v->a_Title, sizeof v->a_Title, "%s", MBOX_NO_NAME);
  else std::snprintf(v->a_Title, sizeof v->a_Title, "%s.bmp", r.name);
  std::snprintf(v->a_Counter, sizeof v->a_Counter, "%d/%d", vp_Position + 1, vl_Total);
  lk4_20DrawFillBox({0, 20, 128, 91}, 0xFFFF, 0, 0);
  // An unreadable frame leaves the area blank, but the title and counter stand and the result is
  // still true.
  if (const u8* px = Mbox_GetImageFrame(s, r.size, vp_Frame)) {
    const bool vl_Anim = r.duration != MBOX_STILL && r.duration != 0;
    lk4_8GraphicWindow(0, v->x, v->y, static_cast<s16>(r.width), static_cast<s16>(r.height),
                       vl_Anim ? r.size / 4 : r.size, r.bit_size, r.version, px, 0, 0);
  }
  lk4_9LcdInvalidate(0, 20, 128, 91, 0, 0);
  return true;
}

bool MBox_DisplayMMSImage(u16 vp_Index, t_MboxView* v) {
  char al_Name[MMS_LIST_NAME + 1];
  if (mmscommon0_35TFSGetAsciiFileName(DIR_MMS_MMSIMAGE, vp_Index, al_Name) != TFS_SUCCESS) return false;
  std::snprintf(v->a_Title, sizeof v->a_Title, "%s", al_Name);
  // Folder files are numbered after the slots: with two slots and three files, file 0 shows "3/5".
  std::snprintf(v->a_Counter, sizeof v->a_Counter, "%d/%d", vp_Index + gv_NbImage + 1, gv_NbImage + gv_NbMMSImage);
  const u8* px = Mbox_GetAnimFrame(static_cast<u16>(vp_Index + gv_NbImage), 0, 0);
  // Read only after Mbox_GetAnimFrame, which sets these globals.
  v->x = ax_pos, v->y = ay_pos;
  lk4_20DrawFillBox({0, 20, 128, 91}, 0xFFFF, 0, 0);
  if (px != nullptr) lk4_8GraphicWindow(0, ax_pos, ay_pos, awidth, aheight, asize, abit_size, aversion, px, 0, 0);
  lk4_9LcdInvalidate(0, 20, 128, 91, 0, 0);
  return px != nullptr;
}

// ---------------------------------------------------------------- the extracted object

u16 gv_MboxEmsIndex;

// Texts are set and the area is cleared even for a record that is refused; the result tells
// whether a picture was drawn.
bool mbox_DrawExtract(const t_MboxNewImage& e, u16 vp_Frame, u16 vp_Position, u16 vp_Total, t_MboxView* v) {
  std::snprintf(v->a_Title, sizeof v->a_Title, "%s", lk_get_text(TX_MBOX_SELECT_CONTENT));
  std::snprintf(v->a_Counter, sizeof v->a_Counter, "%d/%d", vp_Position + 1, vp_Total);
  lk4_20DrawFillBox({0, 20, 128, 91}, 0xFFFF, 0, 0);
  const bool vl_Anim = e.duration != MBOX_STILL && e.duration != 0;
  const u32 vl_Frames = e.frames == 0 ? 1 : e.frames;
  // One-bit frames in the display's form, each holding its picture, all
  // within the record's data.
  const u32 vl_Need = u32{e.width} * ((e.height + 7u) / 8u);
  // A 32 by 32 picture needs 32 * 4 = 128 bytes a frame, and a height of 33 needs five bytes a
  // column. The total is multiplied in 64 bits so that it cannot wrap below v_DataLen.
  const bool ok = e.p_Data != nullptr && e.coding == 1 && e.width != 0 && e.height != 0 && e.width <= 128 &&
                  e.height <= 91 && e.frame_size >= vl_Need && u64{e.frame_size} * vl_Frames <= e.v_DataLen &&
                  (vl_Anim || e.frames <= 1);
  if (ok) {
    // An animation keeps the place given in its message; a still is centred, 32 by 32 at 48, 47.
    v->x = static_cast<s16>(vl_Anim ? e.x : 64 - e.width / 2);
    v->y = static_cast<s16>(vl_Anim ? e.y : 63 - e.height / 2);
    lk4_8GraphicWindow(0, v->x, v->y, static_cast<s16>(e.width), static_cast<s16>(e.height), e.frame_size, e.coding,
                       e.version, e.p_Data + u64{vp_Frame % vl_Frames} * e.frame_size, 0, 0);
  }
  lk4_9LcdInvalidate(0, 20, 128, 91, 0, 0);
  return ok;
}

bool Mbox_DisplayExtractImage(u16 vp_Frame, u16 vp_Position, u16 vp_Total, t_MboxView* pp_View) {
  t_MboxNewImage e{};
  mbox_ExtractedImage(&e);
  return mbox_DrawExtract(e, vp_Frame, vp_Position, vp_Total, pp_View);
}

// Unsuitable data returns before the stop message is sent.
bool Mbox_PlayExtractMelody(bool vp_ChosenLevel) {
  t_MboxNewMelody m{};
  mbox_ExtractedMelody(&m);
  if (m.mode != KRE_MELODY_IMELODY || m.p_Data == nullptr || m.size == 0) return false;
  hmel1_21SendStopMessage(0, 1);
  if (vp_ChosenLevel) return BnxMel_conv_kreMel_Vol(m.p_Data, m.size);
  PlayEmsMelody(m.p_Data, m.size, BNX_MEL_FORMAT_IMELODY);
  return true;
}
