// The media box's files as flash holds them, and objects taken out of a
// message. Input: the image list file, the melody list file and up to three
// slot files (each a big-endian length, then the bytes; a slot byte before
// a slot file), then an object to save (geometry, frame size and count,
// coding, duration, then its data). The lists are loaded, every row, record
// and frame read, one item renamed and deleted, the object saved, the
// lists read back, the object drawn as an extracted one and the user's EMS
// objects stepped through the viewer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ffsrig.h"
#include "fixture.h"
#include "fuzzkit.h"
#include "gfl.h"
#include "lk7anim.h"
#include "look.h"
#include "mbox.h"
#include "mboxems.h"
#include "mboxint.h"
#include "rtkcore.h"
#include "sms7media.h"
#include "tfsapp.h"

// The screen's invalidations go to the display process, which does not run here.
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}

namespace {

bool Put(const char* pp_Path, const std::vector<u8>& rp_Bytes) {
  t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "w");
  if (f == nullptr) return false;
  if (!rp_Bytes.empty()) gfl02_04Fwrite(rp_Bytes.data(), 1, static_cast<s32>(rp_Bytes.size()), f);
  return gfl02_01Fclose(f) == 0;
}

// The lists agree with the slots.
void CheckLists() {
  FUZZ_CHECK(gv_NbImage <= MBOX_IMAGE_SLOTS && gv_NbMelody <= MBOX_MELODY_SLOTS, "a list holds more than ten");
  for (u8 i = 0; i < gv_NbImage; ++i) {
    const u16 s = gv_DspImageList[i];
    FUZZ_CHECK(s < MBOX_IMAGE_SLOTS && UserImageList[s].flash_index == s, "an image row names no slot of its own");
    FUZZ_CHECK(std::strlen(UserImageList[s].name) <= MBOX_NAME_MAX, "an image name past 36");
    FUZZ_CHECK(Mbox_ValidImage(UserImageList[s]), "an invalid image listed");
  }
  for (u16 i = 0; i < gv_NbMelody; ++i) {
    const u16 s = gv_DspMelodyList[i];
    FUZZ_CHECK(s < MBOX_MELODY_SLOTS && UserMelodyList[s].flash_index == s, "a melody row names no slot of its own");
    FUZZ_CHECK(std::strlen(UserMelodyList[s].name) < sizeof UserMelodyList[s].name, "a melody name unended");
  }
  FUZZ_CHECK(NbEmsPicture <= gv_NbImage && NbEmsAnimation <= gv_NbImage && NbEmsMelody <= gv_NbMelody,
             "an EMS subset larger than its list");
}

void Walk() {
  for (u16 i = 0; i < gv_NbImage + 1u; ++i) {
    const char* n = Mbox_GetImageListName(i);
    FUZZ_CHECK(i < gv_NbImage ? n != nullptr : n == nullptr, "an image row past the list");
    Mbox_GetImageListIndex(i);
  }
  for (u16 i = 0; i < gv_NbMelody + 1u; ++i) Mbox_GetMelodyListName(i);
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) {
    const t_MboxImageInfo* info = Mbox_GetImageInfo(s);
    for (u16 f = 0; f < 5; ++f) {
      const u8* p = Mbox_GetImageFrame(s, 0, f);
      if (p == nullptr) continue;
      FUZZ_CHECK(info != nullptr, "a frame of an empty slot");
      const bool anim = info->duration != MBOX_STILL && info->duration != 0;
      const u32 bytes = anim ? info->size / 4 : info->size;
      FUZZ_CHECK(p >= ga_GraphicBuffer2 && p + bytes <= ga_GraphicBuffer2 + LK_GRAPHIC_BUFFER2,
                 "a frame past the buffer");
    }
  }
  for (u16 i = 0; i < gv_NbImage; ++i) Mbox_GetAnimFrame(i, 0, 1);
  Mbox_IsUseAsRingtone();
  Mbox_IsUseAsWallpaper();
  Mbox_CheckDeletedAll(1);
  Mbox_CheckDeletedAll(3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool booted = false;
  if (!booted) {
    fixture_PowerOn();
    if (!ffsr_Boot()) std::abort();
    RtkInitSem(22, 1, 1);
    gfl00_01Initialisations();
    p_Rtk_PtrCurrentTask->s_CurrentProcess = {0, PROCESS_MMI};
    TFFS_101TFFSMakeBaseTFFSDir();
    booted = true;
  }
  fuzzkit::Input in(data, size);
  for (u8 s = 0; s < MBOX_IMAGE_SLOTS; ++s) gfl05_04Remove(TFS3FsFiles[FM_FN_USER_IMAGE_START + s]);
  for (u8 s = 0; s < MBOX_MELODY_SLOTS; ++s) gfl05_04Remove(TFS3FsFiles[FM_FN_USER_MELODY_START + s]);
  Put("/app/mms/emslist.dat", in.Bytes(in.Word()));
  Put("/app/mms/melodylist.dat", in.Bytes(in.Word()));
  for (int k = 0; k < 3; ++k) {
    const u8 s = in.Byte() % MBOX_IMAGE_SLOTS;
    Put(TFS3FsFiles[FM_FN_USER_IMAGE_START + s], in.Bytes(in.Word()));
  }
  sms7_ResetMedia();
  mbox0_0init();
  CheckLists();
  Walk();
  Mbox0_InitImage();
  CheckLists();

  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer("renamed");
  if (gv_NbImage != 0) Mbox_ChangeNameImage(0);
  if (gv_NbMelody != 0) Mbox_ChangeNameMelody(0);
  if (gv_NbImage != 0) Mbox_DeleteImage(static_cast<u16>(gv_NbImage - 1));
  CheckLists();

  t_MboxNewImage n{};
  n.x = in.Word(), n.y = in.Word(), n.width = in.Word(), n.height = in.Word();
  n.frame_size = in.Word(), n.frames = in.Byte(), n.coding = in.Byte(), n.version = in.Byte();
  n.duration = in.Word();
  const std::vector<u8> obj = in.Rest();
  n.p_Data = obj.empty() ? nullptr : obj.data();
  n.v_DataLen = static_cast<u32>(obj.size());
  u8 slot = MBOX_SLOT_EMPTY;
  const u8 before = gv_NbImage;
  if (mbox_SaveNewImage(n, "object", &slot)) {
    FUZZ_CHECK(slot < MBOX_IMAGE_SLOTS && UserImageList[slot].flash_index == slot, "saved into no slot");
    FUZZ_CHECK(gv_NbImage == before + 1, "a save that did not count");
  }
  const t_MboxNewMelody m{1, static_cast<u8>(n.coding), 0, n.v_DataLen, n.p_Data};
  slot = MBOX_SLOT_EMPTY;
  mbox_SaveNewMelody(m, "tune", false, &slot);
  CheckLists();
  mbox0_0init();
  CheckLists();
  Walk();
  // The object shown as one taken out of a message, and the user's EMS
  // pictures and animations stepped through the viewer.
  t_MboxView v{};
  mbox_DrawExtract(n, n.x, 0, 1, &v);
  Mbox_SortEmsPicture(), Mbox_SortEmsAnimation();
  for (u16 way : {0, 1, 2, 2}) {
    sms7_MediaTask(TASK_SMS_DISP_MY_PICTURE, way, 0);
    FUZZ_CHECK(NbEmsPicture == 0 || gv_MboxEmsIndex < NbEmsPicture, "an EMS position past the pictures");
    sms7_MediaTask(TASK_SMS_DISP_MY_ANIMATION, way, 0);
    FUZZ_CHECK(NbEmsAnimation == 0 || gv_MboxEmsIndex < NbEmsAnimation, "an EMS position past the animations");
  }
  return 0;
}
