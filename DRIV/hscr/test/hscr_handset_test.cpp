// The display process on the running handset: what the MMI draws and asks
// to transfer reaches the panel, and a snapshot of it is written.
#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "dsc0mmi.h"
#include "dscr.h"
#include "harness.h"
#include "hostlcd.h"
#include "hsc.h"
#include "rtkmsg.h"
#include "rtkpool.h"

namespace {

void RequestTransfer(s16 x, s16 y, s16 w, s16 h) {
  auto* m = static_cast<t_MOBI_LCD_INVALID_REQ*>(RtkGetMemory(sizeof(t_MOBI_LCD_INVALID_REQ)));
  *m = {};
  m->s_Header.v_Length = sizeof *m;
  m->v_x_pos = x, m->v_y_pos = y, m->v_width = w, m->v_height = h;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_HSC),
                          MOBI_LCD_INVALID_REQ, &m->s_Header);
}

TEST(HscHandset, DrawnRectangleReachesThePanelAndTheSnapshot) {
  const std::filesystem::path png =
      std::filesystem::temp_directory_path() / ("hsc_handset_" + std::to_string(::getpid()) + ".png");
  hostlcd_Reset();  // a panel that has not shown this picture yet
  hostlcd_SnapshotOnChange(png.string(), false);
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  const u32 changes = hostlcd_ChangeCount();
  const u32 reports = h.GdCount();
  h.Inject([] {
    dsc0_FillBox(0, 0, 128, 128, 0x001F, 0, 0);
    dsc0_FillBox(32, 40, 64, 16, 0xFFE0, 0, 0);
    RequestTransfer(0, 0, 128, 128);
  });
  h.RunFor(20'000'000);
  EXPECT_EQ(hostlcd_Pixel(0, 0), 0x001F);
  EXPECT_EQ(hostlcd_Pixel(32, 40), 0xFFE0);
  EXPECT_EQ(hostlcd_Pixel(95, 55), 0xFFE0);
  EXPECT_EQ(hostlcd_Pixel(96, 55), 0x001F);
  EXPECT_EQ(hostlcd_ChangeCount(), changes + 1);

  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&img, png.string().c_str()));
  img.format = PNG_FORMAT_RGB;
  std::vector<u8> px(PNG_IMAGE_SIZE(img));
  ASSERT_TRUE(png_image_finish_read(&img, nullptr, px.data(), 0, nullptr));
  std::filesystem::remove(png);
  const size_t yellow = (40 * 128 + 32) * 3;
  EXPECT_EQ(px[yellow], 255);
  EXPECT_EQ(px[yellow + 1], 255);
  EXPECT_EQ(px[yellow + 2], 0);
  EXPECT_EQ(px[2], 255);  // blue at (0, 0)
  // The start's power-amplifier report (first source fitted) may fall in
  // this window; nothing else may.
  u32 others = 0;
  for (u32 i = reports; i < h.GdCount(); ++i) others += h.Gd(i).v_Code != 0x3C071B00u;
  EXPECT_EQ(others, 0u);
}

}  // namespace
