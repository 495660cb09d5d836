// The link against the master model: the start-up handshake, framed
// messages both ways with their checks, the pass limits, acknowledgements,
// the liveness check, the master's commands and fatal cause, and the
// keep-awake of the sleep-veto bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "dpwdata.h"
#include "tipc.h"
#include "tipctest.h"

using namespace tipctest;

u32 g_ShutDowns;
void hen3_30ShutDownPMU() { ++g_ShutDowns; }

namespace {

class Link : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ShutDowns = 0;
    v_master_BD = 0;
    v_dpw_SleepBitField = 0;
    StartLink();
  }
  static u32 Blocking() {
    u32 n = 0;
    for (u32 i = 0; i < din3_GdReportCount(); ++i) n += din3_GdReport(i).v_Level == DIN_GD_BLOCKING;
    return n;
  }
  static void Run(u64 ns = 20 * MS) { rtktest_RunFor(ns); }
  static void Post(u16 bits) { Tipc1_05SetEventOverMsg(33, bits); }
};

TEST_F(Link, HandshakeReachesIdle) {
  EXPECT_TRUE(Idle());
  EXPECT_TRUE(Master().Initialised());
  ASSERT_FALSE(Master().Words().empty());
  EXPECT_EQ(Master().Words()[0], 0xC1);
  EXPECT_EQ(sTipc.DpramInitialized, 1);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Link, StartUpFaults) {
  // Command 2 without the magic: fatal.
  StartLink(false);
  Master().RaiseWord(0xC2);
  Run();
  EXPECT_FALSE(Idle());
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF4010304));

  // The master asks this side to initialise: fatal.
  StartLink(false);
  Master().RaiseWord(0xC1);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF4010302));

  // An event without a received command: fatal.
  StartLink(false);
  Post(TIPC_EV_NORMAL_DATA);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF4010305));

  // A local message before the handshake: reported and lost.
  StartLink(false);
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), 0x1234);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF4801234));
  EXPECT_EQ(Master().Words().size(), 1u);  // the init request only
}

TEST_F(Link, TestMessagesAnswered) {
  Master().SendTest(_eTipcTestTxSingleNormalMsg, "Tx::I'm sending the single test msg to you");
  Run();
  const auto got = Master().TakeReceived();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].seq, 1);
  EXPECT_EQ(got[0].Len(), 250);
  EXPECT_EQ(got[0].bytes.size(), 250u);
  EXPECT_EQ(got[0].MainCmd(), _eTipcTest);
  EXPECT_EQ(got[0].SubCmd(), _eTipcTestRxSingleNormalMsg);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(got[0].bytes.data() + 4)), "Rx::I got your msg");

  // The answer to the slave's own test message lands in readBuf.
  Master().SendTest(_eTipcTestRxSingleNormalMsg, "hello");
  Run();
  EXPECT_STREQ(reinterpret_cast<const char*>(readBuf), "hello");

  // Emergency pass: the answer goes back in the format queue.
  Master().SendEmergencyTest(_eTipcTestTxSingleEmergencyMsg);
  Post(TIPC_EV_EMERG_DATA);
  Run();
  const auto em = Master().DrainEmergency();
  ASSERT_EQ(em.size(), 1u);
  EXPECT_EQ(em[0].seq, 1);
  EXPECT_EQ(em[0].SubCmd(), _eTipcTestRxSingleEmergencyMsg);

  Master().SendTest(7);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF40E0401));
  EXPECT_EQ(Master().BadFrames(), 0u);
}

TEST_F(Link, MasterLogShowsCommandsAndMessages) {
  char* text = nullptr;
  size_t size = 0;
  FILE* log = open_memstream(&text, &size);
  Master().SetLog(log);
  StartLink();
  Master().SendTest(_eTipcTestTxSingleNormalMsg);
  Run();
  Master().SetLog(nullptr);
  std::fclose(log);
  const std::string got(text, size);
  std::free(text);
  EXPECT_EQ(got.rfind("slave command 1 init request (0xC1)\nmaster command 2 init done (0xC2)\n", 0), 0u) << got;
  EXPECT_NE(got.find("IPC 0 main 1 len 250: 00 FA 01 04 52 78 3A 3A"), std::string::npos) << got;
}

TEST_F(Link, CodecRoundTrips) {
  const std::vector<std::vector<u8>> cases = {
      {0x01, 0x7E, 0x02},
      {0x7D, 0x7D, 0x7E, 0x00},
      {0x7C, 0x01},        // checksum 0x7D, itself escaped
      {0x7E},              // checksum 0x7E
      {0x00, 0xFF, 0x5D},  // no flag bytes at all
  };
  for (const auto& c : cases) {
    u8 enc[64], dec[64];
    const u16 n = TipcByteStuffing(c.data(), static_cast<u16>(c.size()), enc, sizeof enc);
    ASSERT_GT(n, 0);
    for (u16 i = 0; i < n; ++i) EXPECT_NE(enc[i], 0x7E);
    const u16 m = TipcReverseByteStuffing(enc, n, dec, sizeof dec);
    ASSERT_EQ(m, c.size());
    EXPECT_EQ(std::vector<u8>(dec, dec + m), c);
  }
  // Long messages: runs of plain bytes among flags and escapes.
  for (u32 seed : {1u, 2u, 3u}) {
    std::vector<u8> m(3058);
    u32 x = seed;
    for (u8& b : m) {
      x = x * 1103515245u + 12345u;
      b = (x >> 16) % 16 == 0 ? static_cast<u8>(0x7D + (x >> 24) % 2) : static_cast<u8>(x >> 24);
    }
    std::vector<u8> enc(TIPC_NORMAL_ENC_BUF), dec(TIPC_NORMAL_RCV_BUF);
    const u16 n = TipcByteStuffing(m.data(), 3058, enc.data(), TIPC_NORMAL_ENC_BUF);
    ASSERT_GT(n, 3058);
    EXPECT_EQ(std::count(enc.begin(), enc.begin() + n, 0x7E), 0);
    ASSERT_EQ(TipcReverseByteStuffing(enc.data(), n, dec.data(), TIPC_NORMAL_RCV_BUF), 3058);
    EXPECT_TRUE(std::equal(m.begin(), m.end(), dec.begin()));
  }
  const u8 k_Check[] = {0x7C, 0x01};
  u8 enc[8];
  ASSERT_EQ(TipcByteStuffing(k_Check, 2, enc, sizeof enc), 4);
  EXPECT_EQ(enc[2], 0x7D);
  EXPECT_EQ(enc[3], 0x5D);
  // A destination too small is refused, never overrun.
  const u8 k_Flags[4] = {0x7E, 0x7E, 0x7E, 0x7E};
  u8 small[9] = {};
  EXPECT_EQ(TipcByteStuffing(k_Flags, 4, small, 8), 0);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Link, DamagedFramesAreFatal) {
  struct Case {
    const char* what;
    std::function<void()> send;
    u32 code;
  };
  const std::vector<u8> ok = MmiMessage(20, 60001);  // a code no family takes
  const std::vector<Case> cases = {
      {"bad escape", [&] { Master().SendRaw({0x7E, 0x01, 0x7D, 0x33, 0x7E}); }, 0xF40D0300},
      {"checksum", [&] { Master().CorruptNext(5, 0x01), Master().Send(ok); }, 0xF40D0301},
      {"empty", [&] { Master().SendRaw({0x7E, 0x00, 0x7E}); }, 0xF40C0E00},
      {"bytes before the flag", [&] { Master().SendRaw({0x55, 0x7E}), Master().Send(ok); }, 0xF40D097E},
      {"no flag", [&] { Master().SendRaw({0x55, 0x56}); }, 0xF40D0901},
      {"sequence gap", [&] { Master().SkipSequence(1), Master().Send(ok); }, 0xF40C0E01},
      {"unknown main command", [&] { Master().Send({0, 4, 9, 0}); }, 0xF40C0F00},
      {"length disagrees", [&] { Master().Send({0, 9, 2, 0, 1}); }, 0xF40D0303},
      {"shorter than a header", [&] { Master().Send({0, 3, 2}); }, 0xF40D0303},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartLink();
    c.send();
    Run();
    EXPECT_TRUE(Reported(DIN_GD_BLOCKING, c.code));
  }
  // 5 then 7: one frame lost.
  StartLink();
  for (int i = 0; i < 5; ++i) Master().Send(ok);
  Run();
  Master().SkipSequence(1);
  Master().Send(ok);
  Run();
  EXPECT_EQ(sTipc.LostCnt[TIPC_NORMAL_PASS], 1u);
  EXPECT_EQ(sTipc.RecvId[TIPC_NORMAL_PASS], 7);
  EXPECT_EQ(Blocking(), 1u);
  // 255 then 0 is in order.
  StartLink();
  Master().SkipSequence(254);
  sTipc.RecvId[TIPC_NORMAL_PASS] = 254;
  Master().Send(ok);  // 255
  Master().Send(ok);  // 0
  Run();
  EXPECT_EQ(sTipc.RecvId[TIPC_NORMAL_PASS], 0);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(gv_RxMsgCount, 2);
}

TEST_F(Link, DecodedFrameLongerThanItsBufferIsRejected) {
  // A normal-pass frame decoding to more than 3063 bytes.
  std::vector<u8> raw = {0x7E};
  for (int i = 0; i < 3070; ++i) raw.push_back(0x11);
  raw.push_back(0x7E);
  Master().SendRaw(raw);
  Run(100 * MS);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF40D0302));
  EXPECT_EQ(gv_RxMsgCount, 0);
}

TEST_F(Link, FlippingIndexCopiesDoNotKeepTheLinkReading) {
  // The two triples of the master's producer disagree with each other, so
  // every read sees other bytes waiting: one event reads at most a ring.
  for (u16 i = 0; i < 6; ++i) hostdpram_Poke16(static_cast<u16>(DPRAM_FMT_RXQ + DPRAM_FQ_A_IN + 2 * i), i < 3 ? 1000 : 2000);
  Master().RaiseWord(0x81);
  Run();
  EXPECT_TRUE(Idle());
  EXPECT_LE(sTipcPool[TIPC_NORMAL_PASS].sRxQueue.In, DPRAM_RAW_RING - 1);
}

TEST_F(Link, LargeMessagesAcrossTransfersAndThePoolEnd) {
  // All flags: each escapes to two bytes, so a 3058-byte message is about
  // 6120 bytes on the wire, two DPRAM transfers; the second wraps the pool.
  Master().Send(MmiMessage(3058, 1001, 0x7E));
  Master().Send(MmiMessage(3058, 1002, 0x7E));
  Master().Send(MmiMessage(100, 1003, 0x7D));
  Run(200 * MS);
  EXPECT_EQ(din3_GdReportCount(), 0u);
  EXPECT_EQ(gv_RxMsgCount, 3);
  EXPECT_EQ(a_StoredRxMsg[0].v_OperationType, 1001);
  EXPECT_EQ(a_StoredRxMsg[1].v_OperationType, 1002);
  EXPECT_EQ(a_StoredRxMsg[2].v_OperationType, 1003);
}

TEST_F(Link, SendLimits) {
  // 3058 bytes go, 3059 are fatal.
  Tipc1_09MmiTxMsgSender(LocalMmi(3058, 0x7E));
  Run(100 * MS);
  auto got = Master().TakeReceived();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes.size(), 3058u);
  EXPECT_EQ(got[0].bytes[3057], 0x7E);
  Tipc1_09MmiTxMsgSender(LocalMmi(3059));
  Run();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF40C0A00));
  EXPECT_TRUE(Master().TakeReceived().empty());

  // The 21st message queued while 20 wait is released unsent.
  StartLink();
  Master().SetSilent(true);
  RtkEnterRegion();
  for (int i = 0; i < 21; ++i) TipcNormalCmd(LocalMmi(16));
  EXPECT_EQ(sTipc.NormalPassQCount, 20);
  RtkLeaveRegion();
  Master().SetSilent(false);
  Run(500 * MS);
  EXPECT_EQ(Master().TakeReceived().size(), 20u);
  EXPECT_EQ(sTipc.NormalPassQCount, 0);
  EXPECT_EQ(Blocking(), 0u);
}

TEST_F(Link, BackPressureAndLiveness) {
  // The master takes nothing: the second frame waits in the pool, the ack
  // wait expires and the alive request carries the pending request.
  Master().SetWithholdAcks(true);
  Tipc1_09MmiTxMsgSender(LocalMmi(3000));
  Tipc1_09MmiTxMsgSender(LocalMmi(3000));
  Run(200 * MS);
  const auto& w = Master().Words();
  EXPECT_NE(std::find(w.begin(), w.end(), 0xD3), w.end());
  EXPECT_EQ(sTipc.PeerAlive, 1);
  EXPECT_EQ(sTipc.NoResponseCnt, 0u);
  EXPECT_TRUE(Master().Received().empty());
  // Once the master drains, the waiting frame follows.
  Master().SetWithholdAcks(false);
  Master().Poll();
  Run(100 * MS);
  EXPECT_EQ(Master().TakeReceived().size(), 2u);
  EXPECT_EQ(Blocking(), 0u);

  // A silent master is reported after 120 missed checks.
  StartLink();
  Master().SetSilent(true);
  Tipc1_09MmiTxMsgSender(LocalMmi(3000));
  Tipc1_09MmiTxMsgSender(LocalMmi(3000));
  Run(120 * 12 * TICK_NS);
  EXPECT_FALSE(Reported(DIN_GD_BLOCKING, 0xF40C1401));
  EXPECT_EQ(sTipc.PeerAlive, 0);
  Run(10 * 12 * TICK_NS);
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0xF40C1401));
  EXPECT_GT(Master().AliveRequests(), 120u);
}

TEST_F(Link, MasterCommands) {
  const size_t before = Master().Words().size();
  Master().RaiseWord(0xD3);  // alive request with the normal ack request
  Run();
  ASSERT_GT(Master().Words().size(), before);
  EXPECT_EQ(Master().Words()[before], 0xC4);
  EXPECT_EQ(sTipc.PeerReqAck[TIPC_NORMAL_PASS], 1);
  for (u16 w : {0xC6, 0xC7}) Master().RaiseWord(w);
  Run();
  EXPECT_EQ(din3_GdReportCount(), 0u);
  Master().RaiseWord(0xC8);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF40B1300));
  Master().RaiseWord(0x41);  // bit 7 never shows
  Run();
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0xF40B140C));
  EXPECT_EQ(Blocking(), 0u);
  EXPECT_TRUE(Idle());
}

TEST_F(Link, FatalCauses) {
  Master().SendCause(0x12345678);
  Run();
  EXPECT_TRUE(Reported(DIN_GD_BLOCKING, 0x12345678));
  EXPECT_EQ(v_master_BD, 1u);
  EXPECT_EQ(g_ShutDowns, 0u);

  StartLink();
  v_master_BD = 0;
  Master().SendCause(0);
  Run();
  EXPECT_EQ(g_ShutDowns, 1u);
  EXPECT_EQ(v_master_BD, 1u);
  EXPECT_EQ(Blocking(), 0u);

  // This side's cause for the master.
  dpram_send_BDCause(0xF4ABCDEF);
  Run();
  ASSERT_FALSE(Master().Causes().empty());
  EXPECT_EQ(Master().Causes().back(), 0xF4ABCDEFu);
  EXPECT_EQ(Master().Words().back(), 0xC9);
}

TEST_F(Link, TrafficKeepsTheHandsetAwake) {
  auto local = [] { rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), 0x1234); };
  local();
  Run(MS);
  EXPECT_TRUE(v_dpw_SleepBitField & TIPC_SLEEP_VETO);
  bool cleared = false;
  for (int i = 0; i < 100; ++i) {  // one second
    Run(10 * MS);
    cleared |= (v_dpw_SleepBitField & TIPC_SLEEP_VETO) == 0;
  }
  local();
  for (int i = 0; i < 100; ++i) {
    Run(10 * MS);
    cleared |= (v_dpw_SleepBitField & TIPC_SLEEP_VETO) == 0;
  }
  EXPECT_FALSE(cleared);
  Run(217 * TICK_NS - 1000 * MS + 2 * TICK_NS);
  EXPECT_EQ(v_dpw_SleepBitField & TIPC_SLEEP_VETO, 0u);

  // A message from the master restarts it too.
  Master().Send(MmiMessage(20, 60001));
  Run(MS);
  EXPECT_TRUE(v_dpw_SleepBitField & TIPC_SLEEP_VETO);
  Run(218 * TICK_NS);
  EXPECT_EQ(v_dpw_SleepBitField & TIPC_SLEEP_VETO, 0u);
  // No family encodes operation 0x1234: nothing reached the master.
  EXPECT_TRUE(Master().Received().empty());
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

}  // namespace
