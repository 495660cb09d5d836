// The controller as the bus sees it: windows, wrapping, parameters, state,
// PNG snapshot and change notices.
#include "hostlcd.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "hostcpu.h"

namespace {

// The PNG at path decoded to 8-bit RGB rows; false when libpng refuses it.
bool ReadRgb(const std::string& path, std::vector<u8>* px, png_uint_32* width, png_uint_32* height) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
  img.format = PNG_FORMAT_RGB;
  px->assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, px->data(), 0, nullptr)) return false;
  *width = img.width;
  *height = img.height;
  return true;
}

class HostLcdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hostcpu_Reset();
    hostlcd_Reset();
    // No hook or snapshot series of an earlier test.
    hostlcd_SnapshotOnChange("", false);
    v_Failures = hostlcd_SnapshotFailures();
  }
  static void Cmd(std::initializer_list<u8> bytes) {
    for (u8 b : bytes) hostlcd_Write16(HOSTLCD_CMD_PORT, b);
  }
  static void Data(u16 v, int n = 1) {
    for (int i = 0; i < n; ++i) hostlcd_Write16(HOSTLCD_DATA_PORT, v);
  }
  // Window in panel coordinates, as the driver sets it.
  static void Window(int x0, int y0, int x1, int y1) {
    Cmd({0x43, u8(x0 + 2), u8(x1 + 2), 0x42, u8(y0 + 2), u8(y1 + 2)});
  }
  // Snapshots that failed since the set-up.
  u32 Failures() const { return hostlcd_SnapshotFailures() - v_Failures; }
  u32 v_Failures = 0;
};

TEST_F(HostLcdTest, PixelsFillTheWindowRowByRowAndWrap) {
  Window(10, 20, 12, 21);  // 3 x 2
  for (u16 i = 1; i <= 7; ++i) Data(i);
  // 7th pixel wraps to the window's first pixel.
  EXPECT_EQ(hostlcd_Pixel(10, 20), 7);
  EXPECT_EQ(hostlcd_Pixel(11, 20), 2);
  EXPECT_EQ(hostlcd_Pixel(12, 20), 3);
  EXPECT_EQ(hostlcd_Pixel(10, 21), 4);
  EXPECT_EQ(hostlcd_Pixel(12, 21), 6);
  EXPECT_EQ(hostlcd_Pixel(13, 20), 0);
  EXPECT_EQ(hostlcd_Pixel(9, 20), 0);
  EXPECT_EQ(hostlcd_GetState().v_PixelWrites, 7u);
}

TEST_F(HostLcdTest, WindowCommandRestartsAtTheCorner) {
  Window(0, 0, 127, 127);
  Data(0xAAAA, 5);
  Window(0, 0, 127, 127);
  Data(0x1234);
  EXPECT_EQ(hostlcd_Pixel(0, 0), 0x1234);
  EXPECT_EQ(hostlcd_Pixel(1, 0), 0xAAAA);
}

TEST_F(HostLcdTest, ParametersAreNotTakenForCommands) {
  // 0x26 takes one parameter: 0x2D after it is a parameter, not standby;
  // 0x2E takes two, so 0x51 after them switches the panel on.
  Cmd({0x2C, 0x26, 0x2D, 0x2E, 0x45, 0x00, 0x51, 0x2A, 0xC3});
  t_hostlcd_State s = hostlcd_GetState();
  EXPECT_FALSE(s.v_Standby);
  EXPECT_TRUE(s.v_On);
  EXPECT_EQ(s.v_Contrast, 0xC3);
  Cmd({0x50, 0x2D, 0x26, 0x00});
  s = hostlcd_GetState();
  EXPECT_TRUE(s.v_Standby);
  EXPECT_FALSE(s.v_On);
  EXPECT_EQ(hostlcd_CommandLog().size(), 13u);
  EXPECT_EQ(hostlcd_CommandLog()[3], 0x2E);
}

// A long run's log keeps only its newest bytes.
TEST_F(HostLcdTest, CommandLogKeepsTheNewestBytes) {
  for (u32 i = 0; i < 3 * HOSTLCD_LOG_BYTES + 5; ++i) Cmd({static_cast<u8>(i % 251)});
  const std::vector<u8>& log = hostlcd_CommandLog();
  ASSERT_LE(log.size(), u32{HOSTLCD_LOG_BYTES});
  ASSERT_GE(log.size(), u32{HOSTLCD_LOG_BYTES / 2});
  const u32 first = 3 * HOSTLCD_LOG_BYTES + 5 - static_cast<u32>(log.size());
  for (u32 i = 0; i < log.size(); ++i) ASSERT_EQ(log[i], (first + i) % 251) << i;
}

// Blocks of any length, over windows that wrap, lie reversed or reach the
// memory's edge, leave the memory, the state and the notices as the same
// words one by one.
TEST_F(HostLcdTest, BlockWritesAreTheWordsOneByOne) {
  struct t_Result {
    std::vector<u16> frame;
    t_hostlcd_State state;
    std::vector<u8> log;
    u32 changes;
    u64 settled;
  };
  auto run = [](bool blocks) {
    hostcpu_Reset();
    hostlcd_Reset();
    u32 seed = 5;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    u32 lens = 9;  // the blocks' lengths
    std::vector<u16> words;
    for (int round = 0; round < 40; ++round) {
      words.clear();
      const u8 c0 = static_cast<u8>(next() % 140), c1 = static_cast<u8>(next() % 140);  // past the memory too
      const u8 r0 = static_cast<u8>(next() % 140), r1 = static_cast<u8>(next() % 140);
      for (u16 w : {u16{0x43}, u16{c0}, u16{c1}, u16{0x42}, u16{r0}, u16{r1}}) words.push_back(w);
      if (blocks) {
        hostlcd_Write16Block(HOSTLCD_CMD_PORT, words.data(), static_cast<u32>(words.size()));
      } else {
        for (u16 w : words) hostlcd_Write16(HOSTLCD_CMD_PORT, w);
      }
      words.clear();
      const u32 n = next() % 3000;
      const u16 base = round % 4 == 3 ? 0 : static_cast<u16>(next());  // some rounds write what is there
      for (u32 i = 0; i < n; ++i) words.push_back(static_cast<u16>(base + (i / 7) * 3));
      for (u32 i = 0; i < n;) {
        lens = lens * 69069u + 1u;
        const u32 k = blocks ? std::min<u32>(n - i, 1 + (lens >> 8) % 200) : 1;
        if (blocks) {
          hostlcd_Write16Block(HOSTLCD_DATA_PORT, words.data() + i, k);
        } else {
          hostlcd_Write16(HOSTLCD_DATA_PORT, words[i]);
        }
        i += k;
      }
      if (round % 5 == 0) {
        while (hostcpu_WaitForInterrupt()) {
        }
      }
    }
    while (hostcpu_WaitForInterrupt()) {
    }
    return t_Result{hostlcd_Frame(), hostlcd_GetState(), hostlcd_CommandLog(), hostlcd_ChangeCount(),
                    hostcpu_Now()};
  };
  const t_Result one = run(false), block = run(true);
  EXPECT_EQ(block.frame, one.frame);
  const t_hostlcd_State& a = block.state;
  const t_hostlcd_State& b = one.state;
  EXPECT_EQ(std::tie(a.v_On, a.v_Standby, a.v_Contrast, a.v_Col0, a.v_Col1, a.v_Row0, a.v_Row1, a.v_PixelWrites),
            std::tie(b.v_On, b.v_Standby, b.v_Contrast, b.v_Col0, b.v_Col1, b.v_Row0, b.v_Row1, b.v_PixelWrites));
  EXPECT_EQ(block.log, one.log);
  EXPECT_EQ(block.changes, one.changes);
  EXPECT_GT(one.changes, 5u);
  EXPECT_EQ(block.settled, one.settled);
}

TEST_F(HostLcdTest, PngHoldsTheVisibleFrame) {
  Window(0, 0, 0, 0);
  Data(0xF800);  // red at (0, 0)
  Window(127, 127, 127, 127);
  Data(0x001F);  // blue at (127, 127)
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("hostlcd_" + std::to_string(::getpid()) + ".png")).string();
  ASSERT_TRUE(hostlcd_WritePng(path));

  std::vector<u8> px;
  png_uint_32 width = 0, height = 0;
  ASSERT_TRUE(ReadRgb(path, &px, &width, &height));
  std::remove(path.c_str());
  ASSERT_EQ(width, 128u);
  ASSERT_EQ(height, 128u);
  EXPECT_EQ(px[0], 255);
  EXPECT_EQ(px[1], 0);
  EXPECT_EQ(px[2], 0);
  const size_t last = (127 * 128 + 127) * 3;
  EXPECT_EQ(px[last], 0);
  EXPECT_EQ(px[last + 2], 255);
  EXPECT_EQ(px[3], 0);  // (1, 0) stayed black
  EXPECT_FALSE(hostlcd_WritePng("/nonexistent-dir/x.png"));
}

// Every pixel of the PNG as the frame holds it, for frames of no runs, runs
// of every length (past the longest match, over row ends) and one colour;
// each written over a longer file, which is cut to the picture.
TEST_F(HostLcdTest, PngDecodesToEveryPixelOfTheFrame) {
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("hostlcd_px_" + std::to_string(::getpid()) + ".png")).string();
  u32 seed = 77;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  enum Kind { kNoise, kRuns, kFlat, kWhite };
  for (Kind kind : {kNoise, kRuns, kFlat, kWhite}) {
    SCOPED_TRACE(kind);
    {
      FILE* f = std::fopen(path.c_str(), "wb");
      ASSERT_NE(f, nullptr);
      const std::vector<u8> junk(200000, 0x5A);
      ASSERT_EQ(std::fwrite(junk.data(), 1, junk.size(), f), junk.size());
      std::fclose(f);
    }
    Window(0, 0, 127, 127);
    for (int n = 0; n < 128 * 128;) {
      const int run = kind == kNoise ? 1 : kind == kRuns ? 1 + static_cast<int>(next() % 300) : 128 * 128;
      const u16 v = kind == kFlat ? 0x1234 : kind == kWhite ? 0xFFFF : static_cast<u16>(next());
      for (int k = 0; k < run && n < 128 * 128; ++k, ++n) Data(v);
    }
    ASSERT_TRUE(hostlcd_WritePng(path));
    const auto bytes = std::filesystem::file_size(path);
    if (kind == kFlat || kind == kWhite) {
      EXPECT_LT(bytes, 2000u);  // one colour is runs (49 KB raw)
    }
    {
      // The file ends with IEND: nothing of the longer file is left.
      FILE* f = std::fopen(path.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      u8 tail[8] = {};
      std::fseek(f, -8, SEEK_END);
      ASSERT_EQ(std::fread(tail, 1, 8, f), 8u);
      std::fclose(f);
      const u8 iend[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
      EXPECT_EQ(std::memcmp(tail, iend, 8), 0);
    }
    std::vector<u8> px;
    png_uint_32 width = 0, height = 0;
    ASSERT_TRUE(ReadRgb(path, &px, &width, &height));
    ASSERT_EQ(px.size(), 128u * 128u * 3u);
    int wrong = 0;
    for (int y = 0; y < 128; ++y) {
      for (int x = 0; x < 128; ++x) {
        const u16 p = hostlcd_Pixel(x, y);
        const u32 r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
        const u8* q = &px[(y * 128 + x) * 3];
        if (q[0] != (r << 3 | r >> 2) || q[1] != (g << 2 | g >> 4) || q[2] != (b << 3 | b >> 2)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  std::remove(path.c_str());
}

TEST_F(HostLcdTest, OneNoticePerTransferOnceItSettles) {
  int notices = 0;
  hostlcd_SetChangeHook([](void* a) { ++*static_cast<int*>(a); }, &notices);
  Window(0, 0, 127, 127);
  Data(0x07E0, 128 * 128);
  EXPECT_EQ(notices, 0);
  while (hostcpu_WaitForInterrupt()) {
  }
  EXPECT_EQ(notices, 1);
  // Writing the same pixels again changes nothing and gives no notice.
  Window(0, 0, 127, 127);
  Data(0x07E0, 100);
  while (hostcpu_WaitForInterrupt()) {
  }
  EXPECT_EQ(notices, 1);
  EXPECT_EQ(hostlcd_ChangeCount(), 1u);
}

TEST_F(HostLcdTest, NumberedSnapshotsOnChange) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("hostlcd_snap_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  hostlcd_SnapshotOnChange((dir / "screen").string(), true);
  for (u16 colour : {0xF800, 0x07E0}) {
    Window(0, 0, 127, 127);
    Data(colour, 128 * 128);
    while (hostcpu_WaitForInterrupt()) {
    }
  }
  EXPECT_TRUE(std::filesystem::exists(dir / "screen-0001.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "screen-0002.png"));
  EXPECT_FALSE(std::filesystem::exists(dir / "screen-0003.png"));
  EXPECT_EQ(Failures(), 0u);
  hostlcd_SnapshotOnChange((dir / "missing" / "x.png").string(), false);
  Data(0x1234);
  while (hostcpu_WaitForInterrupt()) {
  }
  EXPECT_EQ(Failures(), 1u);
  std::filesystem::remove_all(dir);
}

}  // namespace
