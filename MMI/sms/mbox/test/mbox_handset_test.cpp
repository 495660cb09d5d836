// The booted handset with a picture kept in the media box: its slot and
// list files on flash, read by the box, drawn by the framework as the idle
// wallpaper (golden picture).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "accpin.h"
#include "fixture.h"
#include "gfl.h"
#include "harness.h"
#include "hostsim.h"
#include "lk7anim.h"
#include "look.h"
#include "mbox.h"
#include "sms7media.h"
#include "tfsapp.h"

namespace {

constexpr u64 kSecond = 1'000'000'000ull;

std::string Golden(const char* name) { return std::string(MBOX_GOLDEN_DIR) + "/" + name + ".png"; }

void Write(const char* pp_Path, const u8* pp_Data, u32 vp_Len) {
  t_gfl_FILE* f = gfl02_02Fopen(pp_Path, "w");
  ASSERT_NE(f, nullptr) << pp_Path << " errno " << gfl11_01Errno();
  gfl02_04Fwrite(pp_Data, 1, static_cast<s32>(vp_Len), f);
  gfl02_01Fclose(f);
}

// A 32 x 32 one-bit picture in slot 0: a frame and a diagonal.
void PutPicture() {
  kreImage_t r{};
  r.x = 48, r.y = 49, r.width = 32, r.height = 32, r.size = 32 * 4, r.bit_size = 1, r.version = 1;
  r.duration = MBOX_STILL, r.nFrames = 1, r.flash_index = 0;
  std::strcpy(r.name, "frame");
  u8 file[MBOX_IMAGE_RECORD + 32 * 4 + 1] = {};
  Mbox_EncodeImage(r, file);
  u8* px = file + MBOX_IMAGE_RECORD;
  // Bands of eight rows, a byte per column, the band's top row in bit 0.
  for (int x = 0; x < 32; ++x)
    for (int y = 0; y < 32; ++y)
      if (x == 0 || x == 31 || y == 0 || y == 31 || x == y) px[(y / 8) * 32 + x] |= static_cast<u8>(1 << (y % 8));
  Write(TFS3FsFiles[FM_FN_USER_IMAGE_START], file, sizeof file);
  u8 list[MBOX_IMAGE_LIST_FILE];
  std::memset(list, 0xFF, sizeof list);
  for (int s = 0; s < MBOX_IMAGE_SLOTS; ++s) std::memcpy(list + s * 68 + 64, "****", 4);
  std::memcpy(list, file, MBOX_IMAGE_RECORD);
  Write("/app/mms/emslist.dat", list, sizeof list);
}

// The folders of the slot, list, picture, sound and wallpaper files.
bool BoxFoldersExist() {
  for (const char* d : {TFS3FsDirs[FM_DN_USER_IMAGES], TFS3FsDirs[FM_DN_USER_SOUNDS], TFS3FsDirs[DIR_MMS],
                        TFS3FsDirs[DIR_MMS_MMSIMAGE], TFS3FsDirs[DIR_MMS_MMSSOUND], TFS3FsDirs[DIR_MMS_VOICE],
                        "/app/images/idle"}) {
    t_gfl_Stat st{};
    if (gfl05_06Stat(d, &st) != 0) return false;
  }
  return true;
}

TEST(MboxHandset, APictureOfTheBoxIsTheIdleWallpaper) {
  auto card = std::make_unique<hostsim::SimCard>(acctest_Chv1Profile());
  harness::Options o;
  o.sim_card = card.get();
  auto handset = std::make_unique<harness::Handset>(o);
  ASSERT_TRUE(handset->PowerOn());
  ASSERT_TRUE(acctest_EnterChv1(*handset));
  ASSERT_TRUE(handset->RunUntil(
      [] { return gs_look.v_State == MMI_STATE_OPERATIONAL && gs_look.s_me.v_State == MCC_ZERO_S; }, 20 * kSecond));
  // The start-up made the box's folders.
  EXPECT_TRUE(handset->RunUntil(BoxFoldersExist, 20 * kSecond));
  handset->Inject([] {
    PutPicture();
    mbox0_0init();
    gv_wallpaper = LK_WALLPAPER_MBOX;
  });
  handset->RunFor(kSecond / 10);
  EXPECT_EQ(gv_NbImage, 1);
  EXPECT_STREQ(MboxGetImageName(LK_WALLPAPER_MBOX), "frame");
  // The idle screen again, with its wallpaper.
  handset->Inject([] { lk_StartAnimation(IDLE_ANIMATION); });
  handset->RunFor(kSecond / 2);
  EXPECT_EQ(handset->ExpectScreen(Golden("mbox-idle-wallpaper")), "");
  handset.reset();
  hostsim_InsertCard(nullptr);
}

}  // namespace
