// Power cuts at flash operations spread over a scripted sequence of file
// operations: after every cut the volume mounts, every file holds its
// contents from before or after the interrupted step, and the volume
// still takes new files. A recycle cut off after copying keeps its copies.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "din3gd.h"
#include "hostcpu.h"
#include "ffsrig.h"
#include "hostnor.h"
#include "tff0glob.h"

namespace {

using State = std::map<std::string, std::string>;

constexpr u32 kVolStart = 0x6A0000;
constexpr u32 kVolBytes = 0x0E0000;

std::string pattern(u32 n, u32 seed) {
  std::string s(n, '\0');
  for (u32 i = 0; i < n; ++i) s[i] = static_cast<char>((i * 31 + seed * 7) ^ (i >> 8));
  return s;
}

// Each step changes the files through the volume and the model alike; the
// volume may fail once the power is gone.
struct Step {
  std::string what;
  std::function<void(State&)> model;
  std::function<void()> run;
};

void writeFile(const std::string& n, const std::string& data, u32 flags) {
  int fd = ffsr_Open(n.c_str(), flags);
  if (fd < 0) return;
  ffsr_Write(fd, data.data(), static_cast<u32>(data.size()));
  ffsr_Close(fd);
}

void patchFile(const std::string& n, u32 at, const std::string& data) {
  int fd = ffsr_Open(n.c_str(), O_RDWR_FFS);
  if (fd < 0) return;
  ffsr_Lseek(fd, static_cast<s32>(at), 0);
  ffsr_Write(fd, data.data(), static_cast<u32>(data.size()));
  ffsr_Close(fd);
}

void patchModel(std::string& s, u32 at, const std::string& data) {
  if (s.size() < at + data.size()) s.resize(at + data.size(), '\0');
  s.replace(at, data.size(), data);
}

std::vector<Step> script() {
  std::vector<Step> v;
  auto create = [&](std::string n, u32 len, u32 seed) {
    std::string d = pattern(len, seed);
    // Creating or truncating commits on its own, before the data.
    v.push_back({"create " + n, [=](State& s) { s[n] = ""; },
                 [=] { writeFile(n, "", O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS); }});
    v.push_back({"write " + n, [=](State& s) { s[n] = d; },
                 [=] { writeFile(n, d, O_WRONLY_FFS); }});
  };
  auto patch = [&](std::string n, u32 at, u32 len, u32 seed) {
    std::string d = pattern(len, seed);
    v.push_back({"patch " + n, [=](State& s) { patchModel(s[n], at, d); },
                 [=] { patchFile(n, at, d); }});
  };
  auto append = [&](std::string n, u32 len, u32 seed) {
    std::string d = pattern(len, seed);
    v.push_back({"append " + n, [=](State& s) { s[n] += d; },
                 [=] { writeFile(n, d, O_APPEND_FFS | O_WRONLY_FFS); }});
  };
  auto rename = [&](std::string a, std::string b) {
    v.push_back({"rename " + a + " " + b,
                 [=](State& s) {
                   s[b] = s[a];
                   s.erase(a);
                 },
                 [=] { ffsr_Rename(a.c_str(), b.c_str()); }});
  };
  auto remove = [&](std::string n) {
    v.push_back({"remove " + n, [=](State& s) { s.erase(n); },
                 [=] { ffsr_Unlink(n.c_str()); }});
  };
  auto truncate = [&](std::string n, u32 len) {
    v.push_back({"truncate " + n,
                 [=](State& s) { s[n].resize(len, '\0'); },
                 [=] {
                   int fd = ffsr_Open(n.c_str(), O_RDWR_FFS);
                   if (fd < 0) return;
                   ffsr_Ftruncate(fd, len);
                   ffsr_Close(fd);
                 }});
  };
  auto gap = [&](std::string n, u32 beyond, u32 seed) {
    std::string d = pattern(10, seed);
    v.push_back({"seek past end " + n,
                 [=](State& s) { s[n] += std::string(beyond, '\0') + d; },
                 [=] {
                   int fd = ffsr_Open(n.c_str(), O_RDWR_FFS);
                   if (fd < 0) return;
                   ffsr_Lseek(fd, static_cast<s32>(beyond), 2);
                   ffsr_Write(fd, d.data(), 10);
                   ffsr_Close(fd);
                 }});
  };
  create("a", 700, 1);
  create("b", 3000, 2);
  patch("a", 100, 300, 3);
  append("b", 500, 4);
  rename("a", "c");
  truncate("b", 1000);
  gap("c", 300, 5);
  create("d", 256, 6);
  remove("c");
  remove("b");
  rename("d", "b");
  // Rewrites that use up the free sectors and make the volume recycle.
  for (u32 i = 0; i < 24; ++i) {
    create("e", 9000, 10 + i);
    patch("big", 0, 2000, 20 + i);
  }
  append("b", 777, 30);
  return v;
}

// FMM as the requests see it: every request runs in order, and an erase is
// checked on a timer. Records where the erases fall among the operations.
std::vector<u32> g_EraseOps;
u32 g_OpsBase;

void noop(void*) {}
void advance(u64 ns) {
  u64 t = hostcpu_Now() + ns;
  hostcpu_ScheduleAt(t, noop, nullptr);
  while (hostcpu_Now() < t && hostcpu_WaitForInterrupt()) {
  }
}

void fmm(u16 op, t_TFFSData* req) {
  switch (op) {
    case MOBI_TFFS_READ_PAGE_REQ:
      htf0_1ReadPageReq(req);
      break;
    case MOBI_TFFS_WRITE_BYTE_REQ:
      htf0_2WriteByteReq(req);
      break;
    case MOBI_TFFS_WRITE_PAGE_REQ:
      htf0_3WritePageReq(req);
      break;
    case MOBI_TFFS_PAGE_ERASE_CHK_REQ:
      htf0_5EraseCheckReq(req);
      break;
    default:
      g_EraseOps.push_back(hostnor_OperationCount() - g_OpsBase);
      htf0_4EraseBlockReq(req);
      for (u32 ticks = DTF_ERASE_FIRST_TICKS; ticks != 0; ticks = htf0_6EraseTimerHandler()) {
        advance(u64{ticks} * 9'230'000);
      }
      break;
  }
}

class FfsPowerCut : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ffsr_Boot());
    // Most of the volume full, so that the rewrites below recycle blocks.
    int fd = ffsr_Open("big", O_CREAT_FFS | O_WRONLY_FFS);
    ASSERT_GE(fd, 0);
    std::string chunk = pattern(4096, 99);
    for (u32 i = 0; i < 160; ++i) ASSERT_EQ(ffsr_Write(fd, chunk.data(), 4096), 4096);
    ASSERT_EQ(ffsr_Close(fd), 0);
    base_["big"] = "";
    for (u32 i = 0; i < 160; ++i) base_["big"] += chunk;
    image_.resize(kVolBytes);
    ASSERT_TRUE(hostnor_Peek(kVolStart, image_.data(), kVolBytes));
  }
  void TearDown() override {
    tffsal_SetFmmPost(nullptr);
    ffsr_Shutdown();
  }

  void restore() {
    ffsr_Remount(true);
    ASSERT_TRUE(hostnor_Poke(kVolStart, image_.data(), kVolBytes));
    ASSERT_EQ(ffsr_Remount(true), 1);
  }

  void expectFiles(const State& before, const State& after, const std::string& where) {
    for (const char* n : {"a", "b", "c", "d", "e", "big"}) {
      std::string got;
      bool exists = ffsr_ReadAll(n, &got);
      auto b = before.find(n);
      auto a = after.find(n);
      bool ok = (b == before.end() && !exists) || (b != before.end() && exists && got == b->second) ||
                (a == after.end() && !exists) || (a != after.end() && exists && got == a->second);
      EXPECT_TRUE(ok) << where << ": file " << n << (exists ? " has " : " missing, ")
                      << got.size() << " bytes";
    }
  }

  std::vector<u8> image_;
  State base_;
};

TEST_F(FfsPowerCut, EveryStepSurvivesCuts) {
  std::vector<Step> steps = script();
  std::vector<State> states{base_};
  for (Step& s : steps) {
    State n = states.back();
    s.model(n);
    states.push_back(n);
  }
  // Without a cut: the whole script, and the operations it takes.
  restore();
  tffsal_SetFmmPost(fmm);
  g_OpsBase = hostnor_OperationCount();
  g_EraseOps.clear();
  u32 vl_Wear = 0;
  for (u32 b = 0; b < 14; ++b) vl_Wear += ffsr_Volume()->blocks[b].wear_count;
  for (Step& s : steps) s.run();
  u32 vl_Total = hostnor_OperationCount() - g_OpsBase;
  std::vector<u32> erases = g_EraseOps;
  u32 vl_WearAfter = 0;
  for (u32 b = 0; b < 14; ++b) vl_WearAfter += ffsr_Volume()->blocks[b].wear_count;
  EXPECT_GE(vl_WearAfter, vl_Wear + 4);  // blocks were recycled
  EXPECT_GE(erases.size(), 4u);
  RecordProperty("erases", static_cast<int>(erases.size()));
  ASSERT_EQ(din3_GdReportCount(), 0u);
  expectFiles(states.back(), states.back(), "no cut");
  ASSERT_EQ(ffsr_Remount(true), 1);
  expectFiles(states.back(), states.back(), "no cut, remounted");
  ASSERT_GT(vl_Total, 1000u);

  // Cuts spread over the whole script, then during each erase and during
  // the signature writes around it.
  constexpr u32 kCuts = 100;
  std::vector<u32> points;
  for (u32 k = 0; k < kCuts; ++k) points.push_back(static_cast<u32>((u64{vl_Total} * k + 7919 * k % 97) / kCuts));
  for (u32 e : erases) {
    for (u32 d : {0u, 2u}) {
      if (e >= d) points.push_back(e - d);
    }
    points.push_back(e + 4);
  }
  // Cuts between a recycle's relocations and its control write, some way
  // ahead of the erase that ends it.
  for (u32 e : erases) {
    for (u32 d : {6u, 24u, 96u, 200u, 400u, 700u, 1000u, 1500u, 2200u, 3000u, 4500u}) {
      if (e >= d) points.push_back(e - d);
    }
  }
  u32 vl_Kept = 0;
  for (u32 k = 0; k < points.size(); ++k) {
    u32 at = points[k];
    restore();
    din3_GdClearReports();
    hostnor_ArmPowerCut(at, k + 1);
    size_t cutIn = steps.size();
    for (size_t i = 0; i < steps.size(); ++i) {
      steps[i].run();
      if (!hostnor_IsPowered()) {
        cutIn = i;
        break;
      }
    }
    ASSERT_LT(cutIn, steps.size()) << "no cut at operation " << at;
    std::string where = "cut at operation " + std::to_string(at) + " in step " +
                        std::to_string(cutIn) + " (" + steps[cutIn].what + ")";
    v_ffs_ResumeKept = 0;
    ASSERT_EQ(ffsr_Remount(true), 1) << where;
    vl_Kept += v_ffs_ResumeKept;
    expectFiles(states[cutIn], states[cutIn + 1], where);
    // The volume still works and keeps what it is given.
    std::string probe = pattern(600, k);
    writeFile("probe", probe, O_CREAT_FFS | O_TRUNC_FFS | O_WRONLY_FFS);
    ASSERT_EQ(ffsr_Remount(true), 1) << where;
    std::string got;
    ASSERT_TRUE(ffsr_ReadAll("probe", &got)) << where;
    ASSERT_EQ(got, probe) << where;
    if (HasFailure()) break;
  }
  RecordProperty("copies kept", static_cast<int>(vl_Kept));
  EXPECT_GT(vl_Kept, 0u);  // some cuts fell between copies and control write
}

}  // namespace
