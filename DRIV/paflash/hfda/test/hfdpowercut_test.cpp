// Power lost at every flash operation of a write-behind save and of a
// compaction: each time the handset boots again from the same image and
// every section holds its last completed copy or the new one, byte for
// byte, and loads as valid.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "din3gd.h"
#include "harness.h"
#include "hfd0int.h"
#include "hfdhandset.h"
#include "hostnor.h"
#include "rtkmsg.h"

namespace {

constexpr u64 kMs = 1'000'000;
using Bytes = std::vector<u8>;
using Contents = std::map<u8, Bytes>;

// Boots; the environment's start has FMM scan and load every section.
void BootAndLoad(harness::Handset& h) {
  ASSERT_TRUE(h.PowerOn());
  ASSERT_TRUE(h.RunUntil(hfdtest_StoreStarted, 5'000 * kMs));
}

void Save(harness::Handset& h, u16 name, Bytes data) {
  h.Inject([name, data] { hfd2_31SaveBlockNameInRamImage(name, data.data()); });
  h.RunFor(kMs);
}

// Waits for the write-behind and any erase behind it.
void Settle(harness::Handset& h) {
  h.RunFor(300 * kMs);
  ASSERT_TRUE(h.RunUntil(hfdtest_FmmIdle, 5'000 * kMs));
}

Bytes Loaded(u8 s) {
  const u8* p = hfd_HasRamImage(s) ? a_hee_Sections[s].p_RamImage : a_ConvertRamFmmTable[s];
  return Bytes(p, p + hfd_Size(s));
}

Contents AllLoaded() {
  Contents c;
  for (u8 s = 1; s < HEE_NB_SECTIONS; ++s) {
    if (hfd_InFlash(s)) c[s] = Loaded(s);
  }
  return c;
}

Bytes WithChecksum(Bytes v) {
  v[0] = hfd2_5ComputesChecksum(v.data() + 1, static_cast<u32>(v.size() - 1));
  return v;
}

Bytes Pattern(u32 length, u8 seed) {
  Bytes v(length);
  for (u32 i = 0; i < length; ++i) v[i] = static_cast<u8>(seed + i * 7);
  return v;
}

// A whole-section image with a good header.
Bytes SectionImage(u8 s, u8 seed) {
  Bytes v = Pattern(hfd_Size(s), seed);
  v[1] = a_hee_Sections[s].v_Version;
  rtk_PutBe16(&v[2], hfd_Size(s));
  rtk_PutBe32(&v[4], HEE_SIGNATURE);
  return v;
}

void CopyFile(const std::string& from, const std::string& to) {
  std::ifstream in(from, std::ios::binary);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  out << in.rdbuf();
}

struct Scenario {
  std::vector<std::pair<u16, Bytes>> saves;
};

// Prepares a base image: sections written once, a real IMEI (so that a
// start writes nothing), and for the compaction case logical sector 1
// filled until the next save of section 3 no longer fits.
void PrepareBase(const std::string& path, bool fill_sector1) {
  harness::Options o;
  o.image_path = path;
  harness::Handset h(o);
  BootAndLoad(h);
  Save(h, 0x0100, SectionImage(1, 1));
  Save(h, 0x1000, SectionImage(16, 2));
  Save(h, 0x1501, Pattern(4, 3));
  Save(h, 0x0300, SectionImage(3, 4));
  Settle(h);
  if (fill_sector1) {
    u8 seed = 10;
    while (a_DefineSector[1].v_FreeSize >= 4528 + 4 + 320 + 4) {
      Save(h, 0x0200, SectionImage(2, seed++));
      Settle(h);
    }
    while (a_DefineSector[1].v_FreeSize >= 320 + 4) {
      Save(h, 0x1701, Pattern(8, seed++));
      Settle(h);
    }
  }
  BootAndLoad(h);  // the base loads as it will in every run
}

// Cut points are shared out over test cases that run in parallel.
struct Walk {
  const char* name;
  bool fill;
  int shard;
  int shards;
};

void PrintTo(const Walk& w, std::ostream* os) { *os << w.name << ' ' << w.shard << '/' << w.shards; }

// Runs pp_Body in a child process, from this process's state, and returns
// its exit status (0: no failure).
int InChild(const std::function<void()>& pp_Body) {
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    pp_Body();
    std::fflush(nullptr);
    _exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A walk's start, from the base image: boot, load and the saves, up to the
// write-behind; the sections before and after, the flash window as it
// stands, and the flash operations of the write without a cut or failure.
struct WalkStart {
  Contents before, after;
  Bytes image;
  u32 operations = 0;
};
constexpr u32 kWindow = HFD_WINDOW_END + 1 - HFD_WINDOW_START;

void StartWalk(harness::Handset& h, const Scenario& sc, WalkStart* ws) {
  BootAndLoad(h);
  ws->before = AllLoaded();
  for (const auto& [name, data] : sc.saves) Save(h, name, data);
  ws->after = AllLoaded();
  for (auto& [s, v] : ws->after) v = WithChecksum(v);
  ws->image.resize(kWindow);
  ASSERT_TRUE(hostnor_Peek(HFD_WINDOW_START, ws->image.data(), kWindow));
  auto* shared = static_cast<u32*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  ASSERT_EQ(InChild([&] {
              u32 ops0 = hostnor_OperationCount();
              h.RunFor(400 * kMs);
              EXPECT_TRUE(h.RunUntil(hfdtest_FmmIdle, 5'000 * kMs));
              *shared = hostnor_OperationCount() - ops0;
            }),
            0);
  ws->operations = *shared;
  munmap(shared, 4096);
  ASSERT_GT(ws->operations, 0u);
}

// Each cut then runs in a child of the walk's start on a restored image:
// the cut, then a real boot from the same image.
void WalkCuts(const std::string& base, const std::string& path, const Scenario& sc, const Walk& w) {
  CopyFile(base, path);
  harness::Options o;
  o.image_path = path;
  harness::Handset h(o);
  WalkStart ws;
  StartWalk(h, sc, &ws);
  if (::testing::Test::HasFatalFailure()) return;
  const Contents& before = ws.before;
  const Contents& after = ws.after;
  const u32 operations = ws.operations;
  if (w.fill) {
    EXPECT_GT(operations, 2000u);  // a whole logical sector copied
  }

  for (u32 cut = static_cast<u32>(w.shard); cut < operations; cut += static_cast<u32>(w.shards)) {
    ASSERT_TRUE(hostnor_Poke(HFD_WINDOW_START, ws.image.data(), kWindow));
    int status = InChild([&] {
      h.CutPowerAtFlashOp(cut);
      h.RunUntil([&h] { return !h.Powered(); }, 3'000 * kMs);
      ASSERT_FALSE(h.Powered());
      BootAndLoad(h);
      // The statuses are those of the one load of this start.
      EXPECT_FALSE(h.HasGd(0x41016D02)) << "cut " << cut << ": a second start indication";
      Contents now = AllLoaded();
      for (const auto& [s, v] : now) {
        EXPECT_EQ(a_hfd_LoadStatus[s], HEE_STATUS_VALID) << "cut " << cut << " section " << int(s);
        EXPECT_TRUE(v == before.at(s) || v == after.at(s)) << "cut " << cut << " section " << int(s);
      }
    });
    ASSERT_EQ(status, 0) << "cut " << cut << " of " << operations;
  }
}

// The operations a failure walk tries: all of a short job; of a long one
// (a compaction's copy) the first and last 64, where its headers, links and
// erases are, and every 41st between.
std::vector<u32> FailurePoints(u32 vp_Operations) {
  std::vector<u32> v;
  for (u32 i = 0; i < vp_Operations; ++i)
    if (vp_Operations <= 256 || i < 64 || i + 64 >= vp_Operations || i % 41 == 0) v.push_back(i);
  return v;
}

// The same saves with one flash operation failing instead: the handset goes
// on without a blocking report, and every section then holds its old or its
// new copy and loads as valid at the next start.
void WalkFailures(const std::string& base, const std::string& path, const Scenario& sc, const Walk& w) {
  CopyFile(base, path);
  harness::Options o;
  o.image_path = path;
  harness::Handset h(o);
  WalkStart ws;
  StartWalk(h, sc, &ws);
  if (::testing::Test::HasFatalFailure()) return;
  const Contents& before = ws.before;
  const Contents& after = ws.after;
  const u32 operations = ws.operations;
  const u32 gds = h.GdCount();
  const std::vector<u32> points = FailurePoints(operations);
  for (size_t n = static_cast<size_t>(w.shard); n < points.size(); n += static_cast<size_t>(w.shards)) {
    const u32 fail = points[n];
    ASSERT_TRUE(hostnor_Poke(HFD_WINDOW_START, ws.image.data(), kWindow));
    int status = InChild([&] {
      hostnor_ArmFailure(fail);
      h.RunFor(400 * kMs);
      EXPECT_TRUE(h.RunUntil(hfdtest_FmmIdle, 10'000 * kMs)) << "failure at " << fail;
      EXPECT_TRUE(h.Powered()) << "failure at " << fail;
      for (u32 i = gds; i < h.GdCount(); ++i)
        EXPECT_NE(h.Gd(i).v_Level, DIN_GD_BLOCKING) << "failure at " << fail << ": " << std::hex << h.Gd(i).v_Code;
      BootAndLoad(h);
      for (const auto& [s, v] : AllLoaded()) {
        EXPECT_EQ(a_hfd_LoadStatus[s], HEE_STATUS_VALID) << "failure at " << fail << " section " << int(s);
        EXPECT_TRUE(v == before.at(s) || v == after.at(s)) << "failure at " << fail << " section " << int(s);
      }
    });
    ASSERT_EQ(status, 0) << "failure at " << fail << " of " << operations;
  }
}

// The walk's scenario on a base image of its own: a whole-section save into
// a full logical sector (compaction), or three saves that fit.
void RunWalk(const Walk& w, const char* tag,
             void (*vp_Walk)(const std::string&, const std::string&, const Scenario&, const Walk&)) {
  std::string base = std::string("/tmp/hfd") + tag + "-base-" + std::to_string(getpid());
  std::string path = std::string("/tmp/hfd") + tag + "-run-" + std::to_string(getpid());
  PrepareBase(base, w.fill);
  Scenario sc;
  if (w.fill) {
    sc.saves = {{0x0300, SectionImage(3, 77)}};
  } else {
    sc.saves = {{0x1000, SectionImage(16, 55)}, {0x1501, Pattern(4, 66)}, {0x1502, Pattern(4, 67)}};
  }
  vp_Walk(base, path, sc, w);
  unlink(base.c_str());
  unlink(path.c_str());
}

std::vector<Walk> Walks() {
  std::vector<Walk> v;
  for (int i = 0; i < 2; ++i) v.push_back({"Save", false, i, 2});
  for (int i = 0; i < 16; ++i) v.push_back({"Compaction", true, i, 16});
  return v;
}

std::string WalkName(const ::testing::TestParamInfo<Walk>& i) {
  return std::string(i.param.name) + std::to_string(i.param.shard);
}

class PowerCut : public ::testing::TestWithParam<Walk> {};

TEST_P(PowerCut, EverySectionKeepsItsOldOrItsNewCopy) { RunWalk(GetParam(), "cut", WalkCuts); }

INSTANTIATE_TEST_SUITE_P(Walks, PowerCut, ::testing::ValuesIn(Walks()), WalkName);

class ProgramFailure : public ::testing::TestWithParam<Walk> {};

TEST_P(ProgramFailure, TheSaveGoesOnAndEverySectionKeepsItsOldOrItsNewCopy) {
  RunWalk(GetParam(), "fail", WalkFailures);
}

INSTANTIATE_TEST_SUITE_P(Walks, ProgramFailure, ::testing::ValuesIn(Walks()), WalkName);

}  // namespace

namespace {

// A failed write-behind whose recovery fails too stops the handset; the
// next start finds the last good state and an erased spare.
TEST(PstoreRecovery, SecondFailureStopsTheHandsetAndTheLastGoodStateLoadsAgain) {
  harness::Handset h;
  BootAndLoad(h);
  Bytes good = SectionImage(16, 21);
  Save(h, 0x1000, good);
  Settle(h);
  good = WithChecksum(good);
  Bytes flash(40);
  ASSERT_TRUE(hostnor_Peek(a_AddressValidSection[16], flash.data(), 40));
  ASSERT_EQ(flash, good);
  u32 spare = a_EraseSector[0];
  u32 sector = a_DefineSector[3].v_AddressBeginSector;
  Bytes zero = {0, 0};
  ASSERT_TRUE(hostnor_Poke(spare, zero.data(), 2));  // the spare no longer programs
  Save(h, 0x1000, SectionImage(16, 99));
  hostnor_ArmFailure(0);  // the append fails
  h.RunFor(400 * kMs);
  EXPECT_TRUE(h.HasGd(0x41041EA6));
  BootAndLoad(h);
  EXPECT_EQ(a_DefineSector[3].v_AddressBeginSector, sector);
  EXPECT_EQ(a_EraseSector[0], spare);
  Bytes head(16);
  ASSERT_TRUE(hostnor_Peek(spare, head.data(), 16));
  EXPECT_EQ(head, Bytes(16, 0xFF));
  EXPECT_EQ(Loaded(16), good);
  EXPECT_EQ(a_hfd_LoadStatus[16], HEE_STATUS_VALID);
}

}  // namespace
