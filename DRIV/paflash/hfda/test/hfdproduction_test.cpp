// Sections stored with every octet set, so that none of their texts is
// terminated. From the production block the handset hands the master the
// texts cut to their fields; from every stored section it starts, reads no
// text past its record, and runs on without a blocking report or a reset.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "hfd0int.h"
#include "hfdhandset.h"
#include "din3gd.h"
#include "hostdpram.h"
#include "rtkmsg.h"

namespace {

constexpr u64 kMs = 1'000'000;
constexpr u8 kSection = 23;
constexpr u16 kVersionRecord = 116;  // the shared version record

// A section's image with a good header and letters in every other octet.
std::vector<u8> FullImage(u8 vp_Section) {
  std::vector<u8> v(hfd_Size(vp_Section));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<u8>('A' + i % 26);
  v[1] = a_hee_Sections[vp_Section].v_Version;
  rtk_PutBe16(&v[2], static_cast<u16>(v.size()));
  rtk_PutBe32(&v[4], HEE_SIGNATURE);
  for (u8 k = 0; v[0] == 0 || k == 0; ++k) {
    v[8] = static_cast<u8>('A' + k);
    v[0] = hfd2_5ComputesChecksum(v.data() + 1, static_cast<u32>(v.size() - 1));
  }
  return v;
}

TEST(ProductionBlock, EveryOctetSetStartsAndPublishesTextsCutToTheirFields) {
  harness::ScratchImage image("hfdprod");
  harness::Options o;
  o.image_path = image.path();
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  const std::vector<u8> full = FullImage(kSection);
  // Every octet but the high one of the header's size (248).
  for (size_t i = 0; i < full.size(); ++i) {
    if (i == 2) continue;
    ASSERT_NE(full[i], 0) << i;
  }
  h.Inject([&full] { hfd2_31SaveBlockNameInRamImage(0x1700, full.data()); });
  h.RunFor(300 * kMs);
  ASSERT_TRUE(h.RunUntil(hfdtest_FmmIdle, 5'000 * kMs));

  // The next start loads it and publishes the versions from it.
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  h.RunFor(2'000 * kMs);
  ASSERT_EQ(std::vector<u8>(s_hee_ProductionParam, s_hee_ProductionParam + full.size()), full);
  EXPECT_EQ(h.Master().SharedText(kVersionRecord + 40, 12), std::string(full.begin() + 30, full.begin() + 39));
  EXPECT_EQ(h.Master().SharedBytes(kVersionRecord + 81, 3), std::vector<u8>(full.begin() + 49, full.begin() + 52));
  EXPECT_EQ(h.Master().SharedBytes(kVersionRecord + 84, 5), std::vector<u8>(full.begin() + 54, full.begin() + 59));
}

TEST(ProductionBlock, EverySectionFullOfLettersStarts) {
  harness::ScratchImage image("hfdfull");
  harness::Options o;
  o.image_path = image.path();
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  std::vector<std::vector<u8>> images(HEE_NB_SECTIONS);
  for (u8 s = 1; s < HEE_NB_SECTIONS; ++s) {
    if (!hfd_InFlash(s) || !hfd_HasRamImage(s)) continue;
    images[s] = FullImage(s);
    const std::vector<u8>& v = images[s];
    h.Inject([s, &v] { hfd2_31SaveBlockNameInRamImage(static_cast<u16>(s << 8), v.data()); });
    h.RunFor(300 * kMs);
    ASSERT_TRUE(h.RunUntil(hfdtest_FmmIdle, 5'000 * kMs)) << int{s};
  }
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  h.RunFor(20'000 * kMs);
  for (u8 s = 1; s < HEE_NB_SECTIONS; ++s) {
    if (images[s].empty()) continue;
    // The first 8 octets and a section's own fix-ups aside, the start kept them.
    const u8* p = a_hee_Sections[s].p_RamImage;
    u32 kept = 0;
    for (u32 i = 8; i < images[s].size(); ++i) kept += p[i] == images[s][i];
    EXPECT_GE(kept + 8, images[s].size() - 8) << int{s};
  }
  for (u32 i = 0; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << h.Gd(i).v_Code;
}

class FullSection : public ::testing::TestWithParam<int> {};

TEST_P(FullSection, StartsAndRunsWithoutBlockingReport) {
  const u8 s = static_cast<u8>(GetParam());
  harness::ScratchImage image("hfdfull");
  harness::Options o;
  o.image_path = image.path();
  harness::Handset h(o);
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  const std::vector<u8> full = FullImage(s);
  h.Inject([&full, s] { hfd2_31SaveBlockNameInRamImage(static_cast<u16>(s << 8), full.data()); });
  h.RunFor(300 * kMs);
  ASSERT_TRUE(h.RunUntil(hfdtest_FmmIdle, 5'000 * kMs));
  const u32 gd = h.GdCount();
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
  h.RunFor(10'000 * kMs);
  for (u32 i = gd; i < h.GdCount(); ++i) EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << std::hex << h.Gd(i).v_Code;
  EXPECT_EQ(h.Resets(), 0u);
}

// The sections kept in flash with a RAM record.
std::vector<int> StoredSections() {
  std::vector<int> v;
  for (int s = 0; s < HEE_NB_SECTIONS; ++s)
    if (a_hee_Sections[s].p_RamImage != nullptr && a_hee_Sections[s].v_Sector != HEE_NO_SECTOR) v.push_back(s);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Stored, FullSection, ::testing::ValuesIn(StoredSections()));

}  // namespace
