// The whole handset with a PC on UART0: whole kernel messages in
// serial-link frames through the serial link and the medium interface
// switch to the factory-test process, and its answers back the same way.
#include <gtest/gtest.h>

#include <vector>

#include "din0start.h"
#include "harness.h"
#include "hostdspair.h"
#include "sl3.h"
#include "tatmain.h"

namespace {

using Bytes = std::vector<u8>;

Bytes Frame(const Bytes& data) {
  Bytes f(data.size() + 5);
  sl305_03BuildFrame(SL3_TYPE_TAT, data.data(), static_cast<u16>(data.size()), f.data());
  return f;
}

// The data of the factory-test frames among the bytes the PC received.
std::vector<Bytes> TatFrames(const Bytes& in) {
  std::vector<Bytes> out;
  for (size_t i = 0; i + 5 <= in.size(); ++i) {
    if (in[i] != SL3_FRAME_START || in[i + 1] != SL3_TYPE_TAT) continue;
    const size_t n = size_t(in[i + 2]) << 8 | in[i + 3];
    if (i + 5 + n > in.size()) break;
    if (sl305_02ComputeChecksum(&in[i], static_cast<u16>(n)) != in[i + 4 + n]) continue;
    out.emplace_back(in.begin() + i + 4, in.begin() + i + 4 + n);
    i += 4 + n;
  }
  return out;
}

// A command as the PC writes it: big-endian header from the switch to TAT.
Bytes Command(t_OperationType op, const Bytes& body) {
  const u16 n = static_cast<u16>(8 + body.size());
  Bytes m = {u8(n >> 8), u8(n), 0, PROCESS_MIS, 0, PROCESS_TAT, u8(op >> 8), u8(op)};
  m.insert(m.end(), body.begin(), body.end());
  return m;
}

u16 Be16(const Bytes& b, size_t at) { return static_cast<u16>(b.at(at) << 8 | b.at(at + 1)); }
u32 Be32(const Bytes& b, size_t at) { return u32(Be16(b, at)) << 16 | Be16(b, at + 2); }

class FactoryTestPc : public ::testing::Test {
 protected:
  void Boot(int answer) {
    harness::Options o;
    o.boot_answer = answer;
    h = std::make_unique<harness::Handset>(o);
    ASSERT_TRUE(h->PowerOn());
    h->RunFor(2'000'000'000ull);
    first = TatFrames(h->UartTake(0));
  }
  // Sends one command and returns the answers of TAT that came back (the
  // PC also gets the General Defense reports in factory-test frames).
  std::vector<Bytes> Ask(t_OperationType op, const Bytes& body) {
    h->UartSend(0, Frame(Command(op, body)));
    h->RunFor(200'000'000);
    std::vector<Bytes> out;
    for (Bytes& f : TatFrames(h->UartTake(0)))
      if (f.size() >= 8 && f[3] == PROCESS_TAT) out.push_back(std::move(f));
    return out;
  }
  std::unique_ptr<harness::Handset> h;
  std::vector<Bytes> first;
};

TEST_F(FactoryTestPc, ReportThenRamCommandsAndSilence) {
  Boot(DIN_ANSWER_TAT);
  ASSERT_EQ(first.size(), 1u);
  const Bytes& r = first[0];
  ASSERT_EQ(r.size(), 40u);
  EXPECT_EQ(Be16(r, 0), 40);
  EXPECT_EQ(Be16(r, 2), PROCESS_ENV);
  EXPECT_EQ(Be16(r, 4), PROCESS_MIS);
  EXPECT_EQ(Be16(r, 6), TAT_BACKGROUND_LOOP_REQ);
  EXPECT_EQ(Be32(r, 8), TATMAIN_BGLF);
  EXPECT_EQ(Be32(r, 16), v_hm_HighProductSoftwareVersion);
  EXPECT_EQ(Be32(r, 20), v_hm_LowProductSoftwareVersion);

  std::vector<Bytes> a = Ask(TAT_MAIN_REQ, {0x69, 0x40, 0, 0, 0, 1, 0, 0x40});  // 65,600 bytes
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 20u);
  EXPECT_EQ(Be16(a[0], 2), PROCESS_TAT);
  EXPECT_EQ(Be16(a[0], 4), PROCESS_MIS);
  EXPECT_EQ(Be16(a[0], 6), TATMAIN_ALLOCATE_RAM_ANSWER);
  const u32 address = Be32(a[0], 8);
  EXPECT_NE(address, 0u);
  EXPECT_EQ(Be32(a[0], 12), 65'600u);
  EXPECT_EQ(a[0][16], TAT_ERR_NONE);

  const Bytes free = {0x69, 0x50, 0, 0, u8(address >> 24), u8(address >> 16), u8(address >> 8), u8(address)};
  for (u8 want : {TAT_ERR_NONE, TAT_ERR_RELEASE}) {
    a = Ask(TAT_MAIN_REQ, free);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(Be16(a[0], 6), TATMAIN_FREE_RAM_ANSWER);
    EXPECT_EQ(a[0].at(8), want);
  }
  EXPECT_TRUE(Ask(TAT_MAIN_REQ, {0x69, 0x28}).empty());
  a = Ask(TAT_MAIN_REQ, free);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].at(8), TAT_ERR_RELEASE);
  // A typo of the PC does not stop the handset.
  a = Ask(TAT_MAIN_REQ, {0x69, 0x60});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(Be16(a[0], 6), TAT_UNKNOWN_EVENT_IND);
  EXPECT_TRUE(h->Powered());
  EXPECT_EQ(h->Resets(), 0u);
}

// A normal start (the customer start, b0, stops on an unhandled interrupt
// before the PC can ask: left to its owner).
TEST_F(FactoryTestPc, NormalStartAnswersOnlyTheUnknownEvent) {
  Boot(-1);
  std::vector<Bytes> a = Ask(TAT_MAIN_REQ, {0x69, 0x40, 0, 0, 0, 0, 0, 0x40});
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].size(), 8u);
  EXPECT_EQ(Be16(a[0], 6), TAT_UNKNOWN_EVENT_IND);
}

TEST_F(FactoryTestPc, WatchdogTestRestartsTheHandset) {
  Boot(DIN_ANSWER_TAT);
  Ask(TAT_MAIN_REQ, {0x69, 0x30});
  EXPECT_EQ(h->Resets(), 1u);
}

// A scenario with a DC-offset slot, a power slot and a transmit slot runs
// on the DSP stand-in: the offsets it is given and the carrier's level come
// back to the PC through the main family's results.
TEST_F(FactoryTestPc, RfScenarioMeasuresThroughTheDspStandIn) {
  Boot(DIN_ANSWER_TAT);
  hostdsp_SetDcOffset(12, -34, 56, -78);
  Bytes cfg(120, 0);
  cfg[0] = 0x6D;
  cfg[1] = 0x90;
  for (u8 s = 0; s < 8; ++s) cfg[100 + s] = 255;
  cfg[100] = 1;           // slot 0: DC offset, band 1
  cfg[4 + 6] = 1;
  cfg[101] = 2;           // slot 1: power on ARFCN 60
  cfg[4 + 12 + 1] = 60;
  cfg[103] = 6;           // slot 3: normal transmit burst, ARFCN 60, level 10
  cfg[4 + 36 + 1] = 60;
  cfg[4 + 36 + 2] = 10;
  auto Only = [](const std::vector<Bytes>& got, u16 op) {
    std::vector<Bytes> out;
    for (const Bytes& b : got)
      if (Be16(b, 6) == op) out.push_back(b);
    return out;
  };
  std::vector<Bytes> a = Only(Ask(TAT_RF_REQ, cfg), 0x6D90);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], 0);
  hostdsp_ClearRadioJobs();
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x98, 3, 0, 0}), 0x6D98);
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0][8], 0);
  // Every frame from the start puts a burst of slot 3 on ARFCN 60.
  std::vector<u64> frames;
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs())
    if (j.v_Tx && j.v_Carrier == 60) frames.push_back(j.v_Frame);
  ASSERT_GE(frames.size(), 20u);  // 200 ms
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], frames[i - 1] + 1);
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x10, 0, 3, 1, 1, 1, 1, 1, 1, 1, 1, 0}), 0x6D10);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 24u);
  EXPECT_EQ(a[0][8], 0);
  EXPECT_EQ(s16(Be16(a[0], 12)), 12);
  EXPECT_EQ(s16(Be16(a[0], 14)), -34);
  EXPECT_EQ(s16(Be16(a[0], 16)), 56);
  EXPECT_EQ(s16(Be16(a[0], 18)), -78);
  a = Only(Ask(TAT_RF_REQ, {0x6D, 0x20, 0, 0, 0, 0, 0, 25, 0, 60, 0, 0, 0, 3, 0xC4}), 0x6D20);
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(a[0].size(), 80u);
  EXPECT_EQ(a[0][8], 0);
  const s16 vl_Min = s16(Be16(a[0], 20)), vl_Average = s16(Be16(a[0], 22)), vl_Max = s16(Be16(a[0], 24));
  EXPECT_LT(vl_Average, 0);
  EXPECT_LE(vl_Min, vl_Average);
  EXPECT_LE(vl_Average, vl_Max);
  EXPECT_EQ(s16(Be16(a[0], 76)), vl_Average);  // the only measured slot
  EXPECT_EQ(Be16(a[0], 12), 0);                 // slot 0 not measured
}

}  // namespace
