// The converter process against its requesters: the queue (duplicates, its
// bound of 11), the doubled measurements, raw and converted answers, the
// temperature curve and the conversion without a measurement. The
// converter itself is played by the test: the spy records each start and
// the test answers through the result callback.
#include <cstring>
#include <vector>

#include "din3gd.h"
#include "ha2d.h"
#include "hfdbat.h"
#include "rtke.h"
#include "rtkmsgtest.h"

// Conversions started, by channel.
std::vector<u8> g_Started;
// Replaces the driver's start function. It only records the channel, so a conversion stays open
// until the test calls Result.
void BAI2_0ReadADCLevel(u8 vp_Channel, u8 vp_Module) {
  EXPECT_EQ(vp_Module, 1);
  g_Started.push_back(vp_Channel);
}

namespace {

using namespace rtkmsgtest;

// One message that reached a requester: its receiver, its operation and a copy of all its bytes,
// header included.
struct Seen {
  u8 v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Msg;
};
std::vector<Seen> g_Seen;

// Body of each requester's task. The bytes are copied before RtkReleaseMemory, because the message
// must not be read after that. Anything that is not a message is skipped.
[[noreturn]] void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(vp_Task, &sl_Object) != RTK_OK || sl_Object.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* m = sl_Object.u_ReceivedObj.p_MessageAddress;
    const u8* p = reinterpret_cast<const u8*>(m);
    g_Seen.push_back({rtk_IdentityProcess(m->s_Receiver), m->v_OperationType, std::vector<u8>(p, p + m->v_Length)});
    RtkReleaseMemory(m);
  }
}

// Rebuilds a typed message from the copied bytes. It copies no more than the shorter of the two
// sizes, so fields that a short message lacks stay zero.
template <typename T>
T As(const Seen& s) {
  T t{};
  std::memcpy(static_cast<void*>(&t), s.a_Msg.data(), std::min(sizeof t, s.a_Msg.size()));
  return t;
}

// Codes of the defence reports in the order they were made, so that a test can compare the whole
// list at once.
std::vector<u32> Reports() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

constexpr u64 MS = 1000000;

// Runs the real converter process in task 4 and a Recorder for each of the tasks 1, 5, 8 and 17.
// The records and reports are cleared and the default battery parameters loaded before any task
// starts, so no test sees what an earlier one left.
class Ha2d : public KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    g_Started.clear();
    g_Seen.clear();
    din3_GdClearReports();
    std::memcpy(s_hee_BatParam, s_hee_DefaultBatParam.data(), sizeof s_hee_BatParam);
    rtktest_HostProcess(PROCESS_HA2D, s_ha2d_Idle);
    ha2d1_0Init();
    StartTask(4, 210, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
    for (u8 t : {1, 5, 8, 17}) StartTask(t, static_cast<u8>(60 + t), [t] { Recorder(t); });
  }
  // Sends one request and lets the kernel run for 1 ms. No result is delivered here, so a request
  // that was accepted is still queued on return. The defaults ask for a converted value outside a
  // burst.
  static void Read(u32 ch, u8 requester, u16 id, u8 mode = 1, u8 time = 0) {
    t_Ha2dReadRequestMsg m{};
    m.Body = {ch, id, requester, mode, time};
    rtk_SendMsg(rtk_MakeIdentity(0, requester), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ, m);
    rtktest_RunFor(MS);
  }
  // Plays the converter's completion callback, then runs for 1 ms so that the answer goes out and
  // the next queued conversion starts.
  static void Result(u16 raw, u8 ch) {
    ha2d1_20HwlAdcReadCnf(raw, ch);
    rtktest_RunFor(MS);
  }
  // Picks the read confirmations sent to one process, in order of arrival. Error answers are not
  // among them.
  static std::vector<t_Ha2dReadConfirm> Confirms(u8 to) {
    std::vector<t_Ha2dReadConfirm> v;
    for (const Seen& s : g_Seen)
      if (s.v_Op == MOBI_HA2D_READ_CNF && s.v_To == to) v.push_back(As<t_Ha2dReadConfirmMsg>(s).Body);
    return v;
  }
};

// Needs no kernel, only the battery parameters. Raw 431 lies halfway between the points 491 (20
// degrees) and 371 (30 degrees), which gives 25 degrees, or 25000000 in millionths. Raw 900 and
// 100 lie outside the table and continue the slope of the first and last segment.
TEST(Ha2dConvert, TemperatureCurveAndLinearRules) {
  std::memcpy(s_hee_BatParam, s_hee_DefaultBatParam.data(), sizeof s_hee_BatParam);
  const struct {
    s32 raw, want;
  } k_Temp[] = {{491, 20000000}, {431, 25000000}, {900, -35178000}, {100, 64285000},
                {815, -20000000}, {127, 60000000}, {681, 0}};
  for (const auto& c : k_Temp) EXPECT_EQ(ha2d1_31ConvertTemperature(c.raw), c.want) << c.raw;
  // The conversion leaves its latest raw value here, so this depends on 681 being the last entry
  // of k_Temp.
  EXPECT_EQ(v_hbat_TemperatureADC, 681);
  // Each linear channel has a factor and an offset: raw 10 on channel 3 gives 13430 + 40924 =
  // 54354. Channel 4 shares the rule of channel 0, channel 2 goes through the temperature curve,
  // and 0x7FFFFFFF comes back unchanged.
  const struct {
    u32 ch;
    s32 raw, want;
  } k_Linear[] = {{0, 1000, 3824 * 1000 - 260040}, {4, 1000, 3824 * 1000 - 260040},
                  {1, 100, 2308 * 100 - 64680},     {3, 10, 1343 * 10 + 40924},
                  {2, 491, 20000000},               {0, 0x7FFFFFFF, 0x7FFFFFFF}};
  for (const auto& c : k_Linear) {
    s32 v = 0;
    EXPECT_TRUE(ha2d1_30Convert(c.ch, c.raw, &v));
    EXPECT_EQ(v, c.want) << c.ch << " " << c.raw;
  }
  s32 v = 0;
  // A channel without a rule returns false and hands back the raw value.
  EXPECT_FALSE(ha2d1_30Convert(7, 55, &v));
  EXPECT_EQ(v, 55);
}

TEST_F(Ha2d, OneConversionAtATimeInOrderWithBurstVoltageAnsweredAsChannel0) {
  Read(0, PROCESS_HBAT, 1, 1, 2);   // in a burst: channel 4
  Read(2, PROCESS_CYC, 7, 1, 0);    // queued
  Read(3, PROCESS_HBAT, 9, 0, 0);   // raw
  ASSERT_EQ(g_Started, (std::vector<u8>{4}));
  // The count includes the request being converted, so one running and two waiting make 3.
  EXPECT_EQ(v_ha2d_QueueCount, 3);
  Result(1000, 4);
  EXPECT_EQ(g_Started, (std::vector<u8>{4, 2}));
  Result(491, 2);
  // The result is taken as a signed 12-bit number: 0xFFF is 4095 - 4096 = -1, and mode 0 passes it
  // on unconverted.
  Result(0xFFF, 3);  // bit 11: a negative raw value
  EXPECT_EQ(g_Started, (std::vector<u8>{4, 2, 3}));
  const auto hbat = Confirms(PROCESS_HBAT);
  ASSERT_EQ(hbat.size(), 2u);
  // The answer names the channel that was asked for, although channel 4 was the one converted.
  EXPECT_EQ(hbat[0].v_RequestedAdc, 0u);
  EXPECT_EQ(hbat[0].v_AdcValue, 3824 * 1000 - 260040);
  EXPECT_EQ(hbat[0].v_RequestId, 1);
  EXPECT_EQ(hbat[0].v_MeasTime, 2);
  EXPECT_EQ(hbat[1].v_AdcValue, -1);
  EXPECT_EQ(hbat[1].v_RequestId, 9);
  const auto cyc = Confirms(PROCESS_CYC);
  ASSERT_EQ(cyc.size(), 1u);
  EXPECT_EQ(cyc[0].v_AdcValue, 20000000);
  EXPECT_EQ(v_ha2d_QueueCount, 0);
  EXPECT_EQ(p_ha2d_FirstReadRequestList, nullptr);
  EXPECT_EQ(v_ha2d_RequestCheck, 2);
  EXPECT_TRUE(Reports().empty());
  // Free again: the next request starts at once.
  Read(0, PROCESS_HBAT, 2);
  EXPECT_EQ(g_Started.back(), 0);
}

// Checks both reasons for dropping a request. The request id plays no part in the comparison: id 2
// is a duplicate of id 1 because everything else matches.
TEST_F(Ha2d, DuplicateAndTwelfthRequestDroppedWithAReport) {
  Read(0, PROCESS_HBAT, 1);
  Read(0, PROCESS_HBAT, 2);  // same requester, channel, time and mode as the one converting
  EXPECT_EQ(v_ha2d_QueueCount, 1);
  EXPECT_EQ(Reports(), (std::vector<u32>{0x4F010100}));
  // Ten more different requests fill the queue to 11; the twelfth is dropped.
  for (u16 i = 0; i < 10; ++i) Read(i % 4, static_cast<u8>(i < 4 ? PROCESS_CYC : i < 8 ? PROCESS_HSMC : PROCESS_L1A), i, 1, 0);
  EXPECT_EQ(v_ha2d_QueueCount, 11);
  Read(1, PROCESS_HBAT, 99);
  EXPECT_EQ(v_ha2d_QueueCount, 11);
  EXPECT_EQ(Reports().size(), 2u);
  // A bad channel is answered at once, even while busy; a bad time is
  // reported and the request goes on.
  Read(5, PROCESS_HBAT, 42);
  ASSERT_EQ(g_Seen.size(), 1u);
  EXPECT_EQ(g_Seen[0].v_Op, MOBI_HA2D_READ_ERR);
  const auto e = As<t_Ha2dReadErrorMsg>(g_Seen[0]).Body;
  EXPECT_EQ(e.v_RequestedAdc, 5u);
  EXPECT_EQ(e.v_ErrorCode, 3u);
  EXPECT_EQ(e.v_RequestId, 42);
  // Still 2: the bad channel is answered with an error message but adds no report.
  EXPECT_EQ(Reports().size(), 2u);
  // Fourteen results empty the queue (three audio requests convert twice),
  // each request answered once.
  for (int i = 0; i < 14; ++i) Result(500, g_Started.back());
  EXPECT_EQ(v_ha2d_QueueCount, 0);
  // Eleven confirmations and the one error answer.
  EXPECT_EQ(g_Seen.size(), 12u);
}

// Channel 1 converts twice for either requester, channel 2 twice for PROCESS_L1A but once for
// PROCESS_CYC.
TEST_F(Ha2d, AudioAndLayer1TemperatureConvertTwiceOthersOnce) {
  const struct {
    u32 ch;
    u8 requester;
    size_t conversions;
  } k_Cases[] = {{1, PROCESS_HBAT, 2}, {2, PROCESS_L1A, 2}, {2, PROCESS_CYC, 1}, {1, PROCESS_CYC, 2}};
  for (const auto& c : k_Cases) {
    g_Started.clear();
    g_Seen.clear();
    Read(c.ch, c.requester, 5);
    Result(100, static_cast<u8>(c.ch));  // the first one of a doubled measurement is thrown away
    if (c.conversions == 2) {
      EXPECT_TRUE(g_Seen.empty());
      Result(491, static_cast<u8>(c.ch));
    }
    EXPECT_EQ(g_Started.size(), c.conversions) << c.ch << " " << int(c.requester);
    ASSERT_EQ(g_Seen.size(), 1u);
    // The two raw values differ so that the answer shows which result was used: 491 gives 1068548
    // on channel 1 or 20 degrees on channel 2, while 100 on channel 2 gives 64.285 degrees.
    const s32 want = c.conversions == 2 ? (c.ch == 1 ? 2308 * 491 - 64680 : 20000000) : 64285000;
    EXPECT_EQ(As<t_Ha2dReadConfirmMsg>(g_Seen[0]).Body.v_AdcValue, want);
  }
}

// An unknown mode still gets an answer, with value 0 and a report, so the requester is not left
// waiting. A pure conversion request is answered to the message's transmitter and starts no
// measurement.
TEST_F(Ha2d, UnknownModeGivesZeroAndConversionAnswersTheSender) {
  Read(0, PROCESS_HBAT, 3, 7);
  Result(1000, 0);
  ASSERT_EQ(Confirms(PROCESS_HBAT).size(), 1u);
  EXPECT_EQ(Confirms(PROCESS_HBAT)[0].v_AdcValue, 0);
  EXPECT_EQ(Reports(), (std::vector<u32>{0x4F011500}));
  t_Ha2dConvertRawToAdcRequestMsg m{};
  m.Body = {2, 431, 0};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CYC), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_CONVERT_TO_ADC_REQ, m);
  // Channel 9 has no rule, so the raw 431 comes back as it is and one more report is made.
  m.Body = {9, 431, 0};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CYC), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_CONVERT_TO_ADC_REQ, m);
  rtktest_RunFor(MS);
  std::vector<t_Ha2dConvertRawToAdcConfirm> v;
  for (const Seen& s : g_Seen)
    if (s.v_Op == MOBI_HA2D_CONVERT_TO_ADC_CNF && s.v_To == PROCESS_CYC) v.push_back(As<t_Ha2dConvertRawToAdcConfirmMsg>(s).Body);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].v_AdcValue, 25000000);
  EXPECT_EQ(v[1].v_AdcValue, 431);
  EXPECT_EQ(Reports(), (std::vector<u32>{0x4F011500, 0x4F016400}));
  EXPECT_EQ(g_Started.size(), 1u);  // nothing measured
}

// A read request with only a header is reported and starts nothing. An operation outside the state
// table and a result with no conversion open give the same code, 0x4F010A00.
TEST_F(Ha2d, ShortMessagesAndStrayResultsAreReportedNotRead) {
  t_MsgHeader h{};
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HBAT), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ, h);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_HBAT), rtk_MakeIdentity(0, PROCESS_HA2D), 0x0877, h);
  rtktest_RunFor(MS);
  Result(10, 0);  // nothing converting
  EXPECT_EQ(Reports(), (std::vector<u32>{0x4F010100, 0x4F010A00, 0x4F010A00}));
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_TRUE(g_Started.empty());
}

}  // namespace
