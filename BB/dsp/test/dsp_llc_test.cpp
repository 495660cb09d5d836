// The LLC frame request from a task standing in for LLC: what goes over
// the host port, the wait on the DSP's answer, the frame check sequence
// against an independent implementation, and the guards.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "dpwdata.h"
#include "dspcmd.h"
#include "hostdsp.h"
#include "rtkmsgtest.h"

namespace {

using Words = std::vector<u16>;

enum : u8 { LLC_TASK = 31, LLC_PRIO = 90 };
// Bits of v_dsp_DSPFeaturesConfig and v_dpw_SleepBitField that are set while a request is
// outstanding.
enum : u32 { FEATURE_LLC = 1u << 17, SLEEP_LLC = 1u << 23 };

// Firmware RAM: the frames lie in static storage.
u8 g_Frame[4200];
// The task's function captures nothing and still uses the parameter after Request() has come back,
// so it cannot be a local of the test.
t_dsp_LLCParam g_Param;
bool g_Returned;
u8 g_CsPending;

// Does nothing on purpose: results are taken when a test calls DSP0_4ResultTreatment(), so the
// test decides when the waiting task goes on.
void NoHandler() {}

class Llc : public rtkmsgtest::KernelTest {
 protected:
  // Tests with several passes call this again, since a pass may leave its task waiting or its
  // state changed.
  void SetUp() override {
    KernelTest::SetUp();
    bustest_AttachProcessor();
    hostdsp_Reset();
    ASSERT_TRUE(hostdsp_AttachBus());
    din3_GdClearReports();
    din2_9ResetDspResultIntTo(NoHandler);
    DSP7_0InitAll(2);
    dsp_StartState();
    v_dsp_PdchDes = {};
    g_Returned = false;
    g_CsPending = 0;
    s_dsp_Consumers = {};
    s_dsp_Consumers.p_CsCallPending = &g_CsPending;
    std::memset(g_Frame, 0, sizeof g_Frame);
    // Drops the words written during start-up, because the tests compare exact counts.
    hostdsp_Written();
  }
  void TearDown() override { s_dsp_Consumers = {}; }
  // A frame of n octets, the check sequence over all but the last three.
  static void Frame(u16 n, u8 vp_Seed) {
    // Octets rise by 7 modulo 256 from the seed, so seed 3 gives 3, 10, 17. Different seeds give
    // different frames.
    for (u16 i = 0; i < n; ++i) g_Frame[i] = static_cast<u8>(vp_Seed + 7 * i);
    g_Param = {};
    g_Param.v_LLCFrameAdr = rtk_PtrToU32(g_Frame);
    g_Param.v_NbFrameBytes = n;
    // n must be at least 3, as a smaller one would wrap around in u16. With n = 3 the check
    // sequence covers no octet at all.
    g_Param.v_NbFCSBytes = static_cast<u16>(n - 3);
  }
  // LLC's task: a more urgent task, so it runs until it waits.
  static void Request() {
    StartTask(LLC_TASK, LLC_PRIO, [] {
      DSP13_10CtrlLLCFrameRequest(&g_Param);
      g_Returned = true;
    });
  }
  // Busy() wants all three marks set and Idle() all three clear. A request stuck halfway is
  // neither, so one check does not replace the other.
  static bool Busy() {
    return v_dsp_LlcTiming == 20 && (v_dsp_DSPFeaturesConfig & FEATURE_LLC) && (v_dpw_SleepBitField & SLEEP_LLC);
  }
  static bool Idle() {
    return v_dsp_LlcTiming == 0 && !(v_dsp_DSPFeaturesConfig & FEATURE_LLC) && !(v_dpw_SleepBitField & SLEEP_LLC);
  }
  static bool HasGd(u32 vp_Code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i)
      if (din3_GdReport(i).v_Code == vp_Code) return true;
    return false;
  }
};

std::string Hex(const u8* p, u32 n);

// The check sequences of GSM 04.64 of the frames given in hex, computed by
// Python's standard library alone, one call for all; empty when Python is
// missing.
std::vector<std::string> PythonFcs(const std::vector<std::string>& pp_Frames) {
  // The register starts with all ones, shifts right and is inverted at the end. The result is
  // printed lowest octet first, the order in which it lies in the frame.
  std::string cmd =
      "python3 -c \"import sys\n"
      "for h in sys.argv[1:]:\n"
      "    c = 0xFFFFFF\n"
      "    for o in bytes.fromhex(h.strip('x')):\n"
      "        c ^= o\n"
      "        for _ in range(8):\n"
      "            c = (c >> 1) ^ 0xAD85DD if c & 1 else c >> 1\n"
      "    c ^= 0xFFFFFF\n"
      "    print(bytes([c & 255, c >> 8 & 255, c >> 16]).hex())\"";
  // The x keeps an empty frame as an argument of its own. Without it the shell would drop the
  // three-octet frame's empty string and the results would shift by one. The script strips it
  // again.
  for (const std::string& h : pp_Frames) cmd += " x" + h;
  cmd += " 2>/dev/null";
  std::vector<std::string> v;
  FILE* f = popen(cmd.c_str(), "r");
  // Also empty when the interpreter is missing, since its error text is discarded and nothing is
  // printed.
  if (!f) return v;
  char out[64];
  while (std::fgets(out, sizeof out, f)) {
    std::string s(out);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    v.push_back(s);
  }
  pclose(f);
  return v;
}

std::string Hex(const u8* p, u32 n) {
  std::string s;
  char b[3];
  for (u32 i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", p[i]);
    s += b;
  }
  return s;
}

TEST_F(Llc, OutsidePacketModeTheParameterAreaThenTheStartAndTheTaskWaitsForTheAnswer) {
  Frame(40, 3);
  g_Param.a_Kc[0] = 0x1122;
  g_Param.v_CipherStartOffset = 2;
  Request();
  EXPECT_FALSE(g_Returned);
  EXPECT_TRUE(Busy());
  const Words w = hostdsp_Written();
  const u32 a = rtk_PtrToU32(a_dsp_PoolParameter);
  ASSERT_EQ(w.size(), 17u);
  // Two transfers, each led by a count that includes itself: 10 for the nine-word parameter job
  // and 7 for the six-word start job. Words 2 and 12 hold the running counter, so they are taken
  // as they come and checked below.
  EXPECT_EQ(w, (Words{10, 0x4109, w[2], 0xB445, 0x0040, static_cast<u16>(a >> 16), static_cast<u16>(a), 0, 0, 50, 7,
                      0x4106, w[12], 0xB445, 0x0020, 1, 0}));
  EXPECT_EQ(w[2] & 0xFF, 0xA7);
  // The start job carries the next counter value after the parameter job.
  EXPECT_EQ(w[12], w[2] + 0x100);
  EXPECT_EQ(a_dsp_PoolParameter[1], static_cast<u16>(g_Param.v_LLCFrameAdr >> 16));
  EXPECT_EQ(a_dsp_PoolParameter[3], 40);
  EXPECT_EQ(a_dsp_PoolParameter[4], 37);
  EXPECT_EQ(a_dsp_PoolParameter[5], 2);
  EXPECT_EQ(a_dsp_PoolParameter[9], 0x1122);
  DSP0_4ResultTreatment();  // the acknowledgements and indication 0x100C
  EXPECT_TRUE(g_Returned);
  EXPECT_TRUE(Idle());
  ASSERT_EQ(hostdsp_LlcRequests().size(), 1u);
  EXPECT_TRUE(hostdsp_LlcRequests()[0].v_FcsOk);
  EXPECT_EQ(hostdsp_Faults(), 0u);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Llc, TheCheckSequenceAgreesWithPythonOverLengths) {
  std::vector<std::string> al_Frames, al_Fcs;
  // From an empty checked part up to 4096 octets, the longest frame accepted; 4097 is refused in a
  // later test.
  for (u16 n : {u16{3}, u16{4}, u16{9}, u16{40}, u16{250}, u16{1523}, u16{4096}}) {
    SetUp();
    Frame(n, static_cast<u8>(n));
    Request();
    DSP0_4ResultTreatment();
    ASSERT_TRUE(g_Returned) << n;
    al_Frames.push_back(Hex(g_Frame, n - 3u));
    al_Fcs.push_back(Hex(g_Frame + n - 3, 3));
  }
  const std::vector<std::string> py = PythonFcs(al_Frames);
  // By now each request has been seen to finish, so a skip leaves out the comparison alone.
  if (py.empty()) GTEST_SKIP() << "python3 is not installed: the check sequence is not compared";
  EXPECT_EQ(py, al_Fcs);
}

TEST_F(Llc, InTransferOnlyTheStartIsSentAndACountedRequestNumber) {
  Frame(20, 1);
  Request();
  DSP0_4ResultTreatment();
  hostdsp_Written();
  // With a transfer running the parameter job is left out: the six-word start job and its count
  // make 7 words.
  v_dsp_PdchDes.Mode = 1;
  g_Returned = false;
  Frame(20, 9);
  Request();
  const Words w = hostdsp_Written();
  EXPECT_EQ(w.size(), 7u);
  EXPECT_EQ(w[0], 7);
  EXPECT_EQ(w[1], 0x4106);
  // The request number starts at 0, so the second request carries 1.
  EXPECT_EQ(a_dsp_PoolParameter[0], 1);  // the second request
  DSP0_4ResultTreatment();
  EXPECT_TRUE(g_Returned);
  ASSERT_EQ(hostdsp_LlcRequests().size(), 2u);
  EXPECT_EQ(hostdsp_LlcRequests()[1].v_Counter, 1);
}

TEST_F(Llc, ACallSetUpHoldsTheRequestUntilReleased) {
  g_CsPending = 1;
  Frame(20, 1);
  Request();
  EXPECT_TRUE(hostdsp_Written().empty());
  EXPECT_FALSE(Busy());
  // Producing the semaphore is enough to let the request go on, although g_CsPending is still 1.
  RtkSemProduce(DSP_SEM_LLC_HELD);
  EXPECT_EQ(hostdsp_Written().size(), 17u);
  DSP0_4ResultTreatment();
  EXPECT_TRUE(g_Returned);
}

TEST_F(Llc, AnOversizedFrameIsReportedAndNotHandedOver) {
  for (u32 k = 0; k < 2; ++k) {
    SetUp();
    Frame(40, 5);
    // Either length alone must trigger the report. The task then returns without waiting, with
    // nothing written and the frame untouched.
    if (k == 0)
      g_Param.v_NbFrameBytes = 4097;
    else
      g_Param.v_NbFCSBytes = 4097;
    const std::string before = Hex(g_Frame, 40);
    Request();
    EXPECT_TRUE(g_Returned);
    EXPECT_TRUE(HasGd(0x190D0A01));
    EXPECT_TRUE(hostdsp_Written().empty());
    EXPECT_TRUE(Idle());
    EXPECT_EQ(Hex(g_Frame, 40), before);
  }
}

TEST_F(Llc, ADownlinkFrameIsDecipheredThenChecked) {
  static const u8 kPlain[] = {0x43, 0xC0, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  for (bool vl_Damaged : {false, true}) {
    SetUp();
    Frame(sizeof kPlain + 3, 0);
    std::memcpy(g_Frame, kPlain, sizeof kPlain);
    const u32 c = hostdsp_Fcs(kPlain, sizeof kPlain);
    // The check sequence is appended lowest octet first.
    for (u32 i = 0; i < 3; ++i) g_Frame[sizeof kPlain + i] = static_cast<u8>(c >> (8 * i));
    // The damage comes after the check sequence was computed, so it must survive deciphering and
    // make the check fail.
    if (vl_Damaged) g_Frame[5] ^= 0x10;
    g_Param.v_CipherAlgo = 1;
    g_Param.v_Direction = 1;
    g_Param.v_CipherStartOffset = 2;
    g_Param.v_Input = 0x01020304;
    g_Param.a_Kc[0] = 0xAAAA;
    g_Param.a_Kc[3] = 0x5555;
    // The network's side: the test set's keystream from the cipher start on.
    u32 x = hostdsp_LlcKeystreamSeed(g_Param.a_Kc, g_Param.v_Input, 1);
    // The keystream starts at the cipher offset, not at octet 0: the first two octets stay clear
    // and use up no step. It also covers the three check octets. Each octet takes one step and the
    // low byte of x, and a second XOR with the same stream restores the text.
    for (u32 i = 2; i < sizeof kPlain + 3; ++i) {
      x ^= x << 13;
      x ^= x >> 17;
      x ^= x << 5;
      g_Frame[i] ^= static_cast<u8>(x);
    }
    Request();
    DSP0_4ResultTreatment();
    ASSERT_TRUE(g_Returned);
    u8 al_Want[sizeof kPlain];
    std::memcpy(al_Want, kPlain, sizeof kPlain);
    if (vl_Damaged) al_Want[5] ^= 0x10;
    EXPECT_EQ(Hex(g_Frame, sizeof kPlain), Hex(al_Want, sizeof al_Want));
    // A check that succeeds leaves zeros in place of the three check octets.
    EXPECT_EQ(Hex(g_Frame + sizeof kPlain, 3) == "000000", !vl_Damaged);
    ASSERT_EQ(hostdsp_LlcRequests().size(), 1u);
    const t_hostdsp_Llc& r = hostdsp_LlcRequests()[0];
    EXPECT_TRUE(r.v_Ciphered);
    EXPECT_EQ(r.v_Input, 0x01020304u);
    EXPECT_EQ(r.a_Kc[0], 0xAAAA);
    EXPECT_EQ(r.a_Kc[3], 0x5555);
    EXPECT_EQ(r.v_FcsOk, !vl_Damaged);
  }
}

// A span the frame does not hold is a violation of the DSP's: the check
// sequence past the frame's last three octets, a ciphered part starting
// past its end.
TEST_F(Llc, TheStandInRefusesASpanPastTheFrame) {
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    SetUp();
    Frame(20, 2);
    if (k == 0) {
      // A 20-octet frame leaves room for its check sequence after at most 17 octets. With 18, its
      // third octet would lie past the end.
      g_Param.v_NbFCSBytes = 18;
    } else {
      g_Param.v_CipherAlgo = 1;
      g_Param.v_CipherStartOffset = 21;
    }
    const std::string before = Hex(g_Frame, 20);
    Request();
    DSP0_4ResultTreatment();
    // No answer follows a refusal, so the task is still waiting.
    EXPECT_FALSE(g_Returned);
    EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_LLC);
    EXPECT_TRUE(hostdsp_LlcRequests().empty());
    EXPECT_EQ(Hex(g_Frame, 20), before);
  }
}

TEST_F(Llc, TheStandInRefusesAFrameOutsideFirmwareMemory) {
  for (u32 vl_Address : {0x00001000u, 0xFFFFF000u}) {
    SetUp();
    Frame(20, 1);
    g_Param.v_LLCFrameAdr = vl_Address;
    Request();
    DSP0_4ResultTreatment();
    EXPECT_FALSE(g_Returned);
    EXPECT_EQ(hostdsp_LastFatal(), HOSTDSP_FATAL_LLC);
    // The refusal comes back through the results as a report, 0x19000400 with the fatal code in
    // its low bits.
    EXPECT_TRUE(HasGd(0x19000400 | HOSTDSP_FATAL_LLC));
    EXPECT_TRUE(hostdsp_LlcRequests().empty());
  }
}

}  // namespace
