// Hopping: the dedicated generators and the packet calculation against the
// standard's formula with its divisions, and against an independent
// implementation where one is installed.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "l1s.h"
#include "l1stest.h"

namespace {


// GSM 05.02 6.2.3 as written: the mobile allocation index of a frame.
u16 StandardMai(s32 fn, u8 hsn, u8 maio, u16 n) {
  if (n == 1) return 0;
  if (hsn == 0) return static_cast<u16>((fn + maio) % n);
  const u32 t1 = fn / 1326, t2 = fn % 26, t3 = fn % 51;
  u32 nbin = 0;
  while ((1u << nbin) <= n) ++nbin;
  const u32 m = t2 + a_l1s_RnTable[(hsn ^ (t1 % 64)) + t3];
  const u32 mp = m % (1u << nbin), tp = t3 % (1u << nbin);
  const u32 s = mp < n ? mp : (mp + tp) % n;
  return static_cast<u16>((s + maio) % n);
}

class Hop : public l1test::L1sTest {
 protected:
  static t_ma Ma(u16 n, u8 maio, u8 hsn) {
    t_ma ma{};
    ma.maio = maio;
    ma.hsn = hsn;
    ma.length = n;
    for (u16 i = 0; i < L1_MA_MAX; ++i) ma.ma[i] = static_cast<u16>(512 + 3 * i);
    return ma;
  }
  static t_ma_list List(u16 n) {
    t_ma_list l{};
    l.nb_freq = n;
    l.twoNbinLessOne = l1s6_TwoNbinLessOne(n);
    for (u16 i = 0; i < L1_MA_MAX; ++i) l.arfcn[i] = static_cast<u16>(100 + i);
    return l;
  }
  // Frames spread over the hyperframe and over every T1, T2, T3 phase.
  static std::vector<s32> Frames() {
    std::vector<s32> v;
    for (s32 fn = 0; fn < L1_HYPERFRAME; fn += 7919) v.push_back(fn);
    for (s32 fn = 0; fn < 1326 * 2; ++fn) v.push_back(fn);
    return v;
  }
};

TEST_F(Hop, TheTableSizeIsTheNextPowerOfTwoLessOne) {
  const std::pair<u16, u16> cases[] = {{1, 1}, {2, 3}, {3, 3}, {4, 7}, {7, 7}, {8, 15}, {63, 63}, {64, 127}};
  for (auto [n, v] : cases) EXPECT_EQ(l1s6_TwoNbinLessOne(n), v) << n;
  t_ma ma = Ma(5, 0, 3);
  l1s8_0HoppingInit(&ma);
  EXPECT_EQ(s_l1s_Gl.twoNbinLessOne, 7);
}

TEST_F(Hop, OneFrequencyAndCyclicHopping) {
  t_ma one = Ma(1, 0, 17);
  l1s8_0HoppingInit(&one);
  for (s32 fn : {0, 51, 2715647}) {
    At(fn);
    EXPECT_EQ(s_l1s_Gl.calc_freq(), one.ma[0]);
  }
  At(10);
  t_ma cyc = Ma(4, 1, 0);
  l1s8_0HoppingInit(&cyc);
  EXPECT_EQ(s_l1s_Gl.calc_freq(), cyc.ma[3]);
  EXPECT_EQ(s_l1s_Gl.calc_freq(), cyc.ma[0]);
  EXPECT_EQ(s_l1s_Gl.calc_freq(), cyc.ma[1]);
}

TEST_F(Hop, PseudoRandomHoppingFollowsTheStandardWithoutDividing) {
  for (u16 n : {2, 3, 5, 17, 38, 39, 63, 64}) {
    for (u8 hsn : {1, 2, 31, 45, 63}) {
      const u8 maio = static_cast<u8>((hsn * 7) % n);
      t_ma ma = Ma(n, maio, hsn);
      l1s8_0HoppingInit(&ma);
      ASSERT_EQ(s_l1s_Gl.calc_freq, l1s6_10CalcPermHop);
      for (s32 fn : Frames()) {
        At(fn);
        ASSERT_EQ(s_l1s_Gl.calc_freq(), ma.ma[StandardMai(fn, hsn, maio, n)])
            << "n " << n << " hsn " << int{hsn} << " fn " << fn;
      }
    }
  }
  t_ma ma = Ma(64, 0, 9);
  l1s8_0HoppingInit(&ma);
  EXPECT_EQ(s_l1s_Gl.ma[202], ma.ma[10]);
  EXPECT_EQ(s_l1s_Gl.ma[265], ma.ma[9]);
}

TEST_F(Hop, AnAllocationOfNoneOrMoreThan64IsRefused) {
  t_ma good = Ma(3, 1, 5);
  l1s8_0HoppingInit(&good);
  for (u16 length : {0, 65, 0x100}) {
    din3_GdClearReports();
    t_ma bad = Ma(length, 2, 0);
    l1s8_0HoppingInit(&bad);
    EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13080001)) << length;
    EXPECT_EQ(s_l1s_Gl.ma_length, 3);
    EXPECT_EQ(s_l1s_Gl.calc_freq, l1s6_10CalcPermHop);
    EXPECT_EQ(s_l1s_Gl.maio, 1);
  }
}

TEST_F(Hop, PacketListsUseTheIndexTableOnlyWhileItIsInstalled) {
  for (u16 n : {1, 4, 20, 64}) {
    const t_ma_list l = List(n);
    // Frequencies of a dedicated channel of the same length stay in ma.
    t_ma ded = Ma(n, 0, 7);
    l1s8_0HoppingInit(&ded);
    for (u8 hsn : {0, 13}) {
      for (s32 fn : {0, 77, 1326, 500000}) {
        At(fn);
        const u8 maio = static_cast<u8>(n - 1);
        const u16 expected = l.arfcn[StandardMai(fn, hsn, maio, n)];
        s_l1s_Gl.ma_is_index = 0;
        ASSERT_EQ(l1s66_19CalcArfcn(&l, maio, hsn), expected) << n << " " << int{hsn} << " " << fn;
        for (u16 i = 0; i < L1S_MA_TABLE; ++i) s_l1s_Gl.ma[i] = static_cast<u16>(i % n);
        s_l1s_Gl.ma_is_index = 1;
        ASSERT_EQ(l1s66_19CalcArfcn(&l, maio, hsn), expected);
        l1s8_0HoppingInit(&ded);
      }
    }
  }
}

// The HSN has six bits; a request with more would read past the RNTABLE:
// it hops as its six bits say and is reported.
TEST_F(Hop, AnHsnOfMoreThanSixBitsHopsOnItsSixBitsAndIsReported) {
  constexpr u16 n = 20;
  constexpr u8 maio = 3;
  const t_ma_list l = List(n);
  for (u8 hsn : {64, 65, 127, 200, 255}) {
    din3_GdClearReports();
    t_ma ma = Ma(n, maio, hsn);
    l1s8_0HoppingInit(&ma);
    EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13080002)) << int{hsn};
    const u8 six = hsn & 63;
    EXPECT_EQ(s_l1s_Gl.hsn, six);
    for (s32 fn : Frames()) {
      At(fn);
      if (six == 0) l1s8_0HoppingInit(&ma);
      const u16 mai = StandardMai(fn, six, maio, n);
      ASSERT_EQ(s_l1s_Gl.calc_freq(), ma.ma[mai]) << int{hsn} << " " << fn;
      s_l1s_Gl.ma_is_index = 0;
      ASSERT_EQ(l1s66_19CalcArfcn(&l, maio, hsn), l.arfcn[mai]) << int{hsn} << " " << fn;
    }
    // A packet allocation is reported when it is installed.
    din3_GdClearReports();
    t_freq_alloc fa{};
    fa.maio = maio;
    fa.hsn = hsn;
    fa.nb_freq = 4;
    for (u8 i = 0; i < 4; ++i) fa.arfcn[i] = static_cast<u16>(10 + i);
    l1s16_18HoppingInit(0, 0, &fa);
    EXPECT_TRUE(HasGd(DIN_GD_NON_BLOCKING, 0x13080002)) << int{hsn};
    RtkReleaseMemory(s_l1s_Gl.ma_list[0]);
    s_l1s_Gl.ma_list[0] = nullptr;
  }
  din3_GdClearReports();
  t_ma ok = Ma(n, maio, 63);
  l1s8_0HoppingInit(&ok);
  EXPECT_EQ(GdCount(), 0u);
}

// A single carrier does not hop: MAC marks its HSN 0xFF, which is no fault
// and not reported; with two carriers the same HSN is.
TEST_F(Hop, OneCarrierIsNotReportedForItsHsn) {
  for (u16 n : {1, 2}) {
    din3_GdClearReports();
    t_ma ma = Ma(n, 0xFF, 0xFF);
    l1s8_0HoppingInit(&ma);
    t_freq_alloc fa{};
    fa.maio = fa.hsn = 0xFF;
    fa.nb_freq = static_cast<u8>(n);
    for (u8 i = 0; i < n; ++i) fa.arfcn[i] = static_cast<u16>(10 + i);
    l1s16_18HoppingInit(0, 0, &fa);
    EXPECT_EQ(GdCount(), n == 1 ? 0u : 2u) << n;
    if (n == 1) {
      At(4711);
      EXPECT_EQ(s_l1s_Gl.calc_freq(), ma.ma[0]);
      EXPECT_EQ(l1s66_19CalcArfcn(s_l1s_Gl.ma_list[0], 0xFF, 0xFF), 10);
    }
    RtkReleaseMemory(s_l1s_Gl.ma_list[0]);
    s_l1s_Gl.ma_list[0] = nullptr;
  }
  din3_GdClearReports();
}

// The hopping generator of an installed GSM library, when there is one.
struct t_gsm_time {
  uint32_t fn;
  uint16_t t1;
  uint8_t t2, t3, tc;
};
typedef uint16_t (*t_HopSeqGen)(const t_gsm_time*, uint8_t, uint8_t, size_t, const uint16_t*);

TEST_F(Hop, AgreesWithAnInstalledGsmLibrary) {
  void* lib = dlopen("libosmogsm.so.18", RTLD_NOW | RTLD_LOCAL);
  if (!lib) GTEST_SKIP() << "libosmogsm.so.18 not installed";
  auto gen = reinterpret_cast<t_HopSeqGen>(dlsym(lib, "gsm0502_hop_seq_gen"));
  ASSERT_NE(gen, nullptr);
  for (u16 n : {1, 2, 9, 33, 64}) {
    for (u8 hsn : {0, 1, 29, 63}) {
      const u8 maio = static_cast<u8>(n / 2);
      t_ma ma = Ma(n, maio, hsn);
      l1s8_0HoppingInit(&ma);
      for (s32 fn : Frames()) {
        At(fn);
        if (hsn == 0) l1s8_0HoppingInit(&ma);  // the cyclic index follows the frame just set
        const t_gsm_time t{static_cast<uint32_t>(fn), s_l1s_Gl.t1, s_l1s_Gl.t2, s_l1s_Gl.t3, 0};
        const u16 ours = s_l1s_Gl.calc_freq();
        ASSERT_EQ(ours, gen(&t, hsn, maio, n, ma.ma)) << "n " << n << " hsn " << int{hsn} << " fn " << fn;
      }
    }
  }
  // The library stays loaded: its start-up allocations stay reachable.
}

}  // namespace
