// A production block stored with every octet set, so that none of its texts
// is terminated: the handset starts from it and hands the master the texts
// cut to their fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "hfd0int.h"
#include "hfdhandset.h"
#include "hostdpram.h"
#include "rtkmsg.h"

namespace {

constexpr u64 kMs = 1'000'000;
constexpr u8 kSection = 23;
constexpr u16 kVersionRecord = 116;  // the shared version record

std::vector<u8> FullProductionImage() {
  std::vector<u8> v(hfd_Size(kSection));
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<u8>('A' + i % 26);
  v[1] = a_hee_Sections[kSection].v_Version;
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
  const std::vector<u8> full = FullProductionImage();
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

}  // namespace
