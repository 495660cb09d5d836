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

namespace {

// All 16 swap pairs in use, each pair of data blocks holding each other's
// contents as the pairing says; then a block hammered until wear levelling
// breaks a pair up (the copy recorded in the swap log), cut at every
// operation of that run.
constexpr u32 kPairBase = 1000;
constexpr u32 kHot = 7;

void Fill(u32 vp_Block, u32 vp_Tag) {
  ftl_begin_tr(0, 1);
  for (u32 p = 0; p < 32; p += 8) ftl_write(0, vp_Block * 32 + p, sector(vp_Tag + p).data());
  ftl_commit_tr(0);
}

bool Holds(u32 vp_Block, u32 vp_Tag) {
  std::vector<u8> b(512);
  for (u32 p = 0; p < 32; p += 8) {
    ftl_read(0, vp_Block * 32 + p, b.data());
    if (b != sector(vp_Tag + p)) return false;
  }
  return true;
}

void SwapRaw(u16 a, u16 b) {
  std::vector<u8> pa(528), pb(528);
  for (u32 p = 0; p < 32; ++p) {
    hostnand_Peek(a * 32 + p, 0, pa.data(), 528);
    hostnand_Peek(b * 32 + p, 0, pb.data(), 528);
    hostnand_Poke(a * 32 + p, 0, pb.data(), 528);
    hostnand_Poke(b * 32 + p, 0, pa.data(), 528);
  }
}

// The swap log of the newest complete map page in the L2 map blocks.
u16 SwapLogOnFlash(const u16 (&ra_L2)[2]) {
  u64 best = 0;
  u16 log = FTL_FREE;
  std::vector<u8> pg(528);
  for (u16 phys : ra_L2) {
    for (u32 p = 0; p < 32; ++p) {
      hostnand_Peek(phys * 32 + p, 0, pg.data(), 528);
      if (!CheckFlag2(pg.data()) || !ftl_SeqSound(pg.data())) continue;
      MAP_PAGE_T m;
      ftl_DecodeMap(pg.data(), &m);
      if (m.map_seq > best) {
        best = m.map_seq;
        log = m.swap_log1;
      }
    }
  }
  return log;
}

bool SetUpPairs() {
  if (!nandrig_Fresh() || ftl_open(0) != FTL_OK) return false;
  for (u32 k = 0; k < 32; ++k) {
    Fill(kPairBase + k, 100 * k);
    Fill(kPairBase + k, 100 * k + 1);  // back in its data block
  }
  Fill(kHot, 5000);
  Fill(kHot, 5001);
  for (u32 i = 0; i < FTL_SWAP_PAIRS; ++i) {
    const u16 a = DATA_AREA_L2P(kPairBase + 2 * i), b = DATA_AREA_L2P(kPairBase + 2 * i + 1);
    SwapRaw(a, b);
    p_cur_ftl->map_page.swap_table[i] = {a, b};
  }
  write_L2_map_page();
  wl_init();
  return true;
}

bool AllThere(u32 vp_HotTag, u32 vp_HotTagNext) {
  for (u32 k = 0; k < 32; ++k) {
    if (!Holds(kPairBase + k, 100 * k + 1)) return false;
  }
  return Holds(kHot, vp_HotTag) || Holds(kHot, vp_HotTagNext);
}

}  // namespace

TEST_F(FtlPowerCut, ASwapCutAfterItsLogRestoresTheBlockFromTheBusyBlock) {
  constexpr u32 kRounds = 16;
  ASSERT_TRUE(SetUpPairs());
  ASSERT_TRUE(AllThere(5001, 5001));
  const u32 ops0 = hostnand_ProgramCount() + hostnand_EraseCount();
  for (u32 r = 0; r < kRounds; ++r) Fill(kHot, 6000 + r);
  const u32 ops = hostnand_ProgramCount() + hostnand_EraseCount() - ops0;
  bool rebuilt = false;  // a pair was broken up and made again
  for (u32 i = 0; i < FTL_SWAP_PAIRS; ++i) {
    const SWAP_PAIR_T& s = p_cur_ftl->map_page.swap_table[i];
    rebuilt |= s.blkno1 != DATA_AREA_L2P(kPairBase + 2 * i) && s.blkno1 != FTL_FREE;
  }
  ASSERT_TRUE(rebuilt);
  ASSERT_TRUE(AllThere(6000 + kRounds - 1, 6000 + kRounds - 1));

  u32 logged = 0;
  for (u32 cut = 0; cut < ops; ++cut) {
    SCOPED_TRACE(cut);
    ASSERT_TRUE(SetUpPairs());
    hostnand_ArmPowerCut(cut, cut + 3);
    u32 done = 0;
    for (u32 r = 0; r < kRounds && hostnand_IsPowered(); ++r) {
      Fill(kHot, 6000 + r);
      if (hostnand_IsPowered()) ++done;
    }
    const u16 l2[2] = {L2MAP_AREA_L2P(0), L2MAP_AREA_L2P(1)};
    ASSERT_TRUE(nandrig_Reboot());
    if (SwapLogOnFlash(l2) != FTL_FREE) ++logged;
    ASSERT_EQ(ftl_open(0), FTL_OK);
    EXPECT_EQ(p_cur_ftl->map_page.swap_log1, FTL_FREE);
    const u32 last = done == 0 ? 5001 : 6000 + done - 1;
    ASSERT_TRUE(AllThere(last, 6000 + done)) << "after " << done << " rounds";
    hostnand_PowerOff();
  }
  EXPECT_GT(logged, 0u);  // some cuts fell while the log named a copy
}
