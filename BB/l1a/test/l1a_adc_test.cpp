// Converter reads in the whole handset with a test process in RR's place:
// camped in idle they go out as read-back blocks of their own; on a
// dedicated channel (SDCCH, TCH) they ride on the receive jobs. Either way
// HA2D answers with the DSP stand-in's value, and every read asked of it,
// by the test, the battery process or layer 1, is answered: none is
// dropped as a duplicate of one that never ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "ha2d.h"
#include "hostdsp.h"
#include "l1ahandset.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

// What HA2D is asked and answers, in order.
struct Ha2dMsg {
  t_OperationType op;
  u8 from, to;
  std::vector<u8> body;
};
std::vector<Ha2dMsg> g_Ha2d;
void Watch(t_MsgHeader* m) {
  const u8 from = rtk_IdentityProcess(m->s_Transmitter), to = rtk_IdentityProcess(m->s_Receiver);
  if ((to == PROCESS_HA2D || from == PROCESS_HA2D) && from != to) {
    const u8* b = reinterpret_cast<const u8*>(m);
    g_Ha2d.push_back({m->v_OperationType, from, to, std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
  }
  l1ahandset::Capture(m);
}

class L1Adc : public l1ahandset::RrStandIn {
 protected:
  // Camped on the default cell (combined CCCH), HA2D's messages watched,
  // the battery at 3.7 V.
  void Camp() {
    Start(harness::Options{});
    g_Ha2d.clear();
    p_RtkProcessTracePoint2 = Watch;
    hostdsp_SetBattery(3'700'000, 25'000'000);
    Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871, {}});
    ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
    Ph_IdleReq_t r{};
    r.Arfcn = 871;
    r.IdxBlocPch = 1;
    r.BsAgBlkRes = 1;
    r.CchCnfGrp = 1 << 5;
    r.BsPaMfrms = 5 - 2;
    r.SysinfoToDecode = 1;
    Send(PH_IDLE_REQ, r);
    handset->RunFor(kSecond);
  }
  // A random access, then the channel.
  void Dedicated(u8 map_conf, u8 timeslot) {
    Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{1 << 5, 0, (1 << 6) | (4 << 2), 0x0A, 8, 1, {}});
    ASSERT_NE(WaitFor(PH_ALOHA_IND, kSecond), nullptr);
    Ph_DedicatedReq_t d{};
    d.Arfcn = 871;
    d.StartTime = 0xFFFF;
    d.TimeSlot = timeslot;
    d.MapConf = map_conf;
    d.Scn = 1;
    d.ActMode = 4;
    d.TimAdv = 3;
    d.TxPower = 7;
    d.Rlt = 15;
    d.Tsc = 7;
    d.FreqBand = PH_BAND_DCS;
    d.NbFreq = 1;
    d.Ma[0] = 871;
    d.MaioBefore = 255;
    d.AMRConf[1] = d.AMRConf[2] = 0xFFFF;
    Send(PH_DEDICATED_REQ, d);
    ASSERT_NE(WaitFor(PH_DEDICATED_CNF, 2 * kSecond), nullptr);
    ASSERT_EQ(v_l1a_Mode, 4);
  }
  // A converted battery read asked as RR; its answer, if one came.
  std::optional<t_Ha2dReadConfirm> ReadBattery(u16 id) {
    const size_t from = g_Ha2d.size();
    Inject([id] {
      auto* m = static_cast<t_Ha2dReadRequestMsg*>(RtkGetMemory(sizeof(t_Ha2dReadRequestMsg)));
      m->Header.v_Length = sizeof(t_Ha2dReadRequestMsg);
      m->Body = {HA2D_BATTERY_VOLTAGE, id, PROCESS_RR, HA2D_CONVERTED, 0};
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_RR), rtk_MakeIdentity(0, PROCESS_HA2D), MOBI_HA2D_READ_REQ,
                              &m->Header);
    });
    auto find = [from, id]() -> const Ha2dMsg* {
      for (size_t i = from; i < g_Ha2d.size(); ++i)
        if (g_Ha2d[i].op == MOBI_HA2D_READ_CNF && g_Ha2d[i].to == PROCESS_RR) return &g_Ha2d[i];
      return nullptr;
    };
    handset->RunUntil([&] { return find() != nullptr; }, kSecond);
    const Ha2dMsg* c = find();
    if (!c) return std::nullopt;
    t_Ha2dReadConfirm r{};
    std::memcpy(&r, c->body.data(), std::min(c->body.size(), sizeof r));
    return r;
  }
  // 3.7 V as the stand-in reads it, with the default calibration.
  static s32 Expected() { return static_cast<s32>(hostdsp_BatteryRaw(3'700'000)) * 3824 - 260040; }
  // Reads asked of HA2D since message `from`, and answers it gave.
  static std::pair<u32, u32> AskedAndAnswered(size_t from) {
    u32 asked = 0, answered = 0;
    for (size_t i = from; i < g_Ha2d.size(); ++i) {
      if (g_Ha2d[i].op == MOBI_HA2D_READ_REQ && g_Ha2d[i].to == PROCESS_HA2D) ++asked;
      if (g_Ha2d[i].op == MOBI_HA2D_READ_CNF && g_Ha2d[i].from == PROCESS_HA2D) ++answered;
    }
    return {asked, answered};
  }
  u32 Duplicates() const {
    u32 n = 0;
    for (u32 g : NewGds()) n += g == HA2D_ERR_REQUEST;
    return n;
  }
  // Radio jobs carrying a converter read (ADR, ADZ among their serial
  // words), since job `from`.
  static u32 PiggyBacks(size_t from) {
    u32 n = 0;
    const std::vector<std::vector<u16>>& jobs = hostdsp_JobList();
    for (size_t i = from; i < jobs.size(); ++i) {
      const std::vector<u16>& j = jobs[i];
      for (size_t k = 0; k + 3 < j.size(); ++k)
        if (j[k] == 0x04A0 && (j[k + 1] & 0x0FFF) == 0x0009 && j[k + 2] == 0x06A0 && j[k + 3] == 0x0009) {
          ++n;
          break;
        }
    }
    return n;
  }
};

TEST_F(L1Adc, CampedTheReadGoesOutOnItsOwnAndIsAnswered) {
  Camp();
  hostdsp_ClearRecords();
  const auto c = ReadBattery(7);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->v_RequestedAdc, HA2D_BATTERY_VOLTAGE);
  EXPECT_EQ(c->v_RequestId, 7);
  EXPECT_EQ(c->v_AdcValue, Expected());
  bool read_back = false;
  for (const t_hostdsp_Block& b : hostdsp_Blocks()) read_back |= b.v_ReadBack && b.v_JobWord == 1;  // tag channel + 1
  EXPECT_TRUE(read_back);
  EXPECT_EQ(PiggyBacks(0), 0u);
}

TEST_F(L1Adc, OnSdcchAndTchReadsRideOnTheReceiveJobsAndAllAreAnswered) {
  struct Case {
    const char* name;
    u8 map_conf, timeslot;
  };
  for (const Case k : {Case{"SDCCH/4", 0x02, 0}, Case{"TCH/F", 0x01, 2}}) {
    SCOPED_TRACE(k.name);
    Camp();
    Dedicated(k.map_conf, k.timeslot);
    // Layer 1 asks for the temperature every 51 frames while its crystal
    // loop starts; an SDCCH/4 receives too few bursts for two conversions
    // in that time, so some of those are dropped. Past that start:
    handset->RunFor(3 * kSecond);
    const size_t jobs = hostdsp_JobList().size(), msgs = g_Ha2d.size();
    const u32 dups = Duplicates();
    for (u16 id = 1; id <= 3; ++id) {
      const auto c = ReadBattery(id);
      ASSERT_TRUE(c.has_value()) << id;
      EXPECT_EQ(c->v_RequestId, id);
      EXPECT_EQ(c->v_AdcValue, Expected());
    }
    handset->RunFor(3 * kSecond);
    EXPECT_EQ(v_l1a_Mode, 4);
    EXPECT_GE(PiggyBacks(jobs), 3u);
    const auto [asked, answered] = AskedAndAnswered(msgs);
    EXPECT_GT(asked, 3u);  // layer 1's temperature too
    EXPECT_GE(answered + 1, asked);  // one may still be converting
    EXPECT_EQ(Duplicates(), dups);
    p_RtkProcessTracePoint2 = l1ahandset::g_Previous;
    handset.reset();
  }
}

}  // namespace
