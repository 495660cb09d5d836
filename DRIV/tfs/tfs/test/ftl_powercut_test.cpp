// The translation layer cut off at every program and erase of a run of
// transactions: after the reopen, each transaction is there whole or not
// at all, every transaction whose commit returned is there, and the layer
// goes on working.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "hostbus.h"
#include "nandrig.h"
#include "tfs0ftl.h"

namespace {

using Tr = std::vector<std::pair<u32, u32>>;  // sector, tag (in order)

std::vector<u8> sector(u32 vp_Tag) {
  std::vector<u8> v(512);
  for (u32 i = 0; i < 512; ++i) v[i] = static_cast<u8>(vp_Tag * 29 + i * 13 + (vp_Tag >> 8));
  return v;
}

// Rewrites in one transaction, a block hammered for wear levelling, enough
// erases for a shift of the ring.
std::vector<Tr> Transactions() {
  std::vector<Tr> run;
  u32 tag = 1;
  for (u32 i = 0; i < 26; ++i) {
    Tr t;
    t.push_back({3 * 32 + i % 4, tag++});
    if (i % 3 == 0) t.push_back({(10 + i) * 32 + 5, tag++});
    if (i % 5 == 1) t.push_back({3 * 32 + i % 4, tag++});  // the same sector again
    if (i % 4 == 2) t.push_back({700 * 32 + i, tag++});
    run.push_back(t);
  }
  return run;
}

std::map<u32, u32> StateAfter(const std::vector<Tr>& run, size_t k) {
  std::map<u32, u32> s;
  for (const Tr& t : run) {
    for (auto [sec, tag] : t) s[sec] = 0;
  }
  for (size_t i = 0; i < k; ++i) {
    for (auto [sec, tag] : run[i]) s[sec] = tag;
  }
  return s;
}

bool Matches(const std::map<u32, u32>& want) {
  std::vector<u8> b(512);
  for (auto [sec, tag] : want) {
    ftl_read(0, sec, b.data());
    if (b != (tag == 0 ? std::vector<u8>(512, 0xFF) : sector(tag))) return false;
  }
  return true;
}

// Runs the transactions while the device has power; the number committed.
size_t Play(const std::vector<Tr>& run) {
  size_t done = 0;
  for (const Tr& t : run) {
    if (ftl_begin_tr(0, static_cast<u32>(t.size())) != FTL_OK) return done;
    for (auto [sec, tag] : t) {
      if (!hostnand_IsPowered()) return done;
      ftl_write(0, sec, sector(tag).data());
    }
    if (!hostnand_IsPowered()) return done;
    ftl_commit_tr(0);
    if (!hostnand_IsPowered()) return done;
    ++done;
  }
  return done;
}

class FtlPowerCut : public ::testing::Test {
 protected:
  void TearDown() override {
    hostnand_SetPowerCutHook(nullptr);
    hostnand_PowerOff();
    hostbus_Reset();
  }
};

TEST_F(FtlPowerCut, EveryCommittedTransactionIsWholeAfterACutAtEveryOperation) {
  const std::vector<Tr> run = Transactions();
  ASSERT_TRUE(nandrig_Fresh());
  ASSERT_EQ(ftl_open(0), FTL_OK);
  const u32 ops0 = hostnand_ProgramCount() + hostnand_EraseCount();
  ASSERT_EQ(Play(run), run.size());
  const u32 ops = hostnand_ProgramCount() + hostnand_EraseCount() - ops0;
  ASSERT_TRUE(Matches(StateAfter(run, run.size())));
  bool shifted = p_cur_ftl->map_page.AltStart != p_cur_ftl->config_tbl.DataSize;
  EXPECT_TRUE(shifted);
  RecordProperty("operations", static_cast<int>(ops));

  for (u32 cut = 0; cut < ops; ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(nandrig_Fresh());
    ASSERT_EQ(ftl_open(0), FTL_OK);
    hostnand_ArmPowerCut(cut, cut * 7 + 1);
    const size_t committed = Play(run);
    ASSERT_FALSE(hostnand_IsPowered());
    ASSERT_TRUE(nandrig_Reboot());
    ASSERT_EQ(ftl_open(0), FTL_OK);
    const bool whole = Matches(StateAfter(run, committed)) ||
                       (committed < run.size() && Matches(StateAfter(run, committed + 1)));
    ASSERT_TRUE(whole) << "after " << committed << " commits";
    // The layer goes on: one more transaction survives a reopen.
    ASSERT_EQ(ftl_begin_tr(0, 1), FTL_OK);
    ASSERT_EQ(ftl_write(0, 5 * 32, sector(999).data()), FTL_OK);
    ASSERT_EQ(ftl_commit_tr(0), FTL_OK);
    ASSERT_TRUE(nandrig_Reboot());
    ASSERT_EQ(ftl_open(0), FTL_OK);
    std::vector<u8> b(512);
    ftl_read(0, 5 * 32, b.data());
    ASSERT_EQ(b, sector(999));
    hostnand_PowerOff();
  }
}

}  // namespace
