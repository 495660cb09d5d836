// Layer 1 in the whole handset on the test network's cell over virtual Um,
// in real time, with test processes in RR's and LAPDm's places: a random
// access with RA 0x0A is answered by an IMMEDIATE ASSIGNMENT matched
// strictly on RA and frame; on its SDCCH/4 the SABM with a LOCATION
// UPDATING REQUEST is answered by the UA echoing it, and the network takes
// the uplink SACCH (its BSC shows the measurement report's L1 header).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "hostdspair.h"
#include "l1a.h"
#include "l1ahandset.h"
#include "l1avum.h"
#include "l1s.h"
#include "netlab.h"
#include "rtkpool.h"

namespace {

using l1ahandset::Seen;

constexpr u64 kSecond = 1'000'000'000ull;

// SABM (SAPI 0, P) with LOCATION UPDATING REQUEST of IMSI 001010000000001.
const u8 kSabm[23] = {0x01, 0x3F, 0x49, 0x05, 0x08, 0x72, 0x00, 0xF1, 0x10, 0xFF, 0xFE, 0x33,
                      0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10, 0x2B, 0x2B};
// MEASUREMENT REPORT in a UI frame behind the L1 header layer 1 fills in.
const u8 kMeasurement[23] = {0x00, 0x00, 0x01, 0x03, 0x49, 0x06, 0x15, 0x28, 0x28, 0x00, 0x00, 0x00,
                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// What layer 1 sends LAPDm, whose place a process that takes nothing holds.
std::vector<Seen> g_ToL2;
void (*g_Next)(t_MsgHeader*);
void CaptureL2(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_L2M && rtk_IdentityProcess(m->s_Transmitter) == PROCESS_L1A) {
    const u8* b = reinterpret_cast<const u8*>(m);
    g_ToL2.push_back({m->v_OperationType, hostcpu_Now(), std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
  }
  if (g_Next) g_Next(m);
}

t_RtkQueueEnv g_Sapi0;
void NoTimer(Ph_DataReq_t*) {}
u8 InstanceZero(Ph_DataInd_t*) { return 0; }

t_l1_DataReqRecord* Record(const u8 (&rp_Frame)[23]) {
  auto* r = static_cast<t_l1_DataReqRecord*>(RtkGetMemory(sizeof(t_l1_DataReqRecord)));
  std::memset(r, 0, sizeof *r);
  r->Header.v_Length = sizeof *r;
  std::memcpy(r->Body.Data, rp_Frame, sizeof rp_Frame);
  return r;
}

// The output of a command, the handset running on in real time until the
// command ends (at most max_ns): a handset held while the command runs
// sends nothing, and the network releases its channel.
std::string Shell(harness::Handset& h, const std::string& cmd, u64 max_ns) {
  std::string out;
  FILE* f = popen((cmd + " 2>&1").c_str(), "r");
  if (!f) return out;
  const int fd = fileno(f);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  bool vl_Ended = false;
  h.RunUntil(
      [&] {
        char buf[512];
        ssize_t n;
        while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
        vl_Ended = n == 0;
        return vl_Ended;
      },
      max_ns);
  pclose(f);
  return out;
}

class L1VumAccess : public l1ahandset::RrStandIn {
 protected:
  void TearDown() override {
    RrStandIn::TearDown();
    g_Next = nullptr;
  }
};

TEST_F(L1VumAccess, RachImmediateAssignmentSabmUaAndUplinkSacch) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  harness::Options o = l1avum::Options(net, "l1a_vum_access_test.pcap");
  Start(o);
  ASSERT_TRUE(l1avum::WaitLocked(*handset)) << "no downlink block";
  g_ToL2.clear();
  Inject([] {
    Rtk06_2ReplaceProcess(PROCESS_L2M, PROCESS_MIS);
    g_Next = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = CaptureL2;
    RtkInitQueueEnv(&g_Sapi0);
    l1_MainSapi0Queue = &g_Sapi0;
    l1_Sapi3Queue = nullptr;
    p_l1s_StartTimer = NoTimer;
    p_l1s_CalcInstance = InstanceZero;
  });

  // Camped: combined CCCH, one reserved block, BS_PA_MFRMS 5.
  Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{net.arfcn, {}});
  ASSERT_NE(WaitFor(PH_BSIC_IND, 10 * kSecond), nullptr);
  Ph_IdleReq_t r{};
  r.Arfcn = net.arfcn;
  r.NoMulti51Pch = 0;
  r.IdxBlocPch = 1;
  r.BsAgBlkRes = 1;
  r.CchCnfGrp = 1 << 5;
  r.BsPaMfrms = 5 - 2;
  r.SysinfoToDecode = 1;
  Send(PH_IDLE_REQ, r);
  handset->RunFor(2 * kSecond);

  // RA 0x0A (location updating, NECI 1), max_retrans code 1, tx_integer
  // code 4; the assignment must name the RA and the frame of a burst sent.
  const size_t from = l1ahandset::g_ToRr.size();
  Send(PH_FULL_CCCH_REQ, Ph_FullCcchReq_t{1 << 5, 0, (1 << 6) | (4 << 2), 0x0A, 8, 1, {}});
  std::vector<u8> ia;
  u32 fn = 0;
  handset->RunUntil(
      [&] {
        for (size_t i = from; i < l1ahandset::g_ToRr.size(); ++i) {
          const Seen& s = l1ahandset::g_ToRr[i];
          if (s.op != PH_CCCH_IND) continue;
          const auto c = s.As<Ph_CcchInd_t>();
          if (c.Bfi || c.Data[1] != 0x06 || c.Data[2] != 0x3F) continue;
          const u8 t1 = c.Data[8] >> 3, t3 = static_cast<u8>((c.Data[8] & 7) << 3 | c.Data[9] >> 5), t2 = c.Data[9] & 0x1F;
          for (const Seen& a : Of(PH_ALOHA_IND, from)) {
            const auto al = a.As<Ph_AlohaInd_t>();
            if (c.Data[7] == al.AlohaRef && al.AlohaRef == 0x0A && t1 == al.FrameNumber / 1326 % 32 &&
                t3 == al.FrameNumber % 51 && t2 == al.FrameNumber % 26) {
              ia.assign(c.Data, c.Data + 23);
              fn = al.FrameNumber;
              return true;
            }
          }
        }
        return false;
      },
      10 * kSecond);
  ASSERT_FALSE(Of(PH_ALOHA_IND, from).empty()) << "no access burst";
  ASSERT_FALSE(ia.empty()) << "no IMMEDIATE ASSIGNMENT for RA 0x0A at an access burst's frame";
  std::printf("access burst at FN %u answered\n", fn);

  // The channel it names: SDCCH/4 (channel type 001ss) on timeslot 0.
  const u8 ct = ia[4] >> 3;
  ASSERT_EQ(ct >> 2, 1) << "not an SDCCH/4: " << int{ct};
  Ph_DedicatedReq_t d{};
  d.Arfcn = net.arfcn;
  d.StartTime = 0xFFFF;
  d.TimeSlot = ia[4] & 7;
  d.MapConf = 0x02;
  d.Scn = ct & 3;
  d.ActMode = 4;
  d.TimAdv = ia[10] & 0x3F;
  d.TxPower = 7;
  d.Rlt = 15;
  d.Tsc = ia[5] >> 5;
  d.FreqBand = PH_BAND_DCS;
  d.NbFreq = 1;
  d.Ma[0] = static_cast<u16>((ia[5] & 3) << 8 | ia[6]);
  d.MaioBefore = 255;
  d.AMRConf[1] = d.AMRConf[2] = 0xFFFF;
  EXPECT_EQ(d.Ma[0], net.arfcn);
  Inject([] {
    RtkQueueEnv(&g_Sapi0, Record(kSabm));
    l1_AssocSapi0Buffer = Record(kMeasurement);
  });
  Send(PH_DEDICATED_REQ, d);
  ASSERT_NE(WaitFor(PH_DEDICATED_CNF, 5 * kSecond, from), nullptr);

  // The UA (final bit) echoes the SABM's information field.
  const Seen* ua = nullptr;
  handset->RunUntil(
      [&] {
        for (const Seen& s : g_ToL2) {
          const auto x = s.As<Ph_DataInd_t>();
          if (s.op == PH_DATA_IND && x.DataChanType == PH_CHAN_SDCCH && x.Data[1] == 0x73) ua = &s;
        }
        return ua != nullptr;
      },
      10 * kSecond);
  ASSERT_NE(ua, nullptr) << "no UA on the SDCCH";
  const auto u = ua->As<Ph_DataInd_t>();
  EXPECT_EQ(u.Bfi, 0);
  EXPECT_EQ(std::vector<u8>(u.Data + 2, u.Data + 21), std::vector<u8>(kSabm + 2, kSabm + 21));

  // The network took the uplink SACCH: the BSC's last measurement report
  // of the channel carries the L1 header's power (level 7: 16 dBm on DCS).
  const std::string cmd = "python3 " FW_SOURCE_DIR "/tools/netlab/netlab.py vty --dir " + net.dir +
                          " bsc 'show lchan 0 0 " + std::to_string(d.TimeSlot) + " " + std::to_string(d.Scn) + "'";
  std::string lchan;
  for (int i = 0; i < 6 && lchan.find("L1 MS Power: 16 dBm") == std::string::npos; ++i)
    lchan = Shell(*handset, cmd, 10 * kSecond);
  // A downlink SACCH block comes once a SACCH period (some 480 ms): the
  // network's answer above can come before the first one.
  u32 sacch = 0;
  handset->RunUntil(
      [&] {
        sacch = 0;
        for (const std::vector<Seen>* v : {&g_ToL2, &l1ahandset::g_ToRr})
          for (const Seen& s : *v)
            if (s.op == PH_DATA_IND && s.As<Ph_DataInd_t>().DataChanType == PH_CHAN_SACCH) ++sacch;
        return sacch > 0;
      },
      5 * kSecond);
  EXPECT_NE(lchan.find("L1 MS Power: 16 dBm"), std::string::npos) << lchan;
  EXPECT_GT(sacch, 0u) << "no SACCH block down";
  EXPECT_GT(handset->Vum()->Sent(), 3u);
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  // Only the non-blocking reports of a period that closed without a
  // quality sample (the first after the assignment) may come.
  for (u32 g : NewGdsButDuplicateReads()) EXPECT_TRUE(g == 0x13090600 || g == 0x13090601) << std::hex << g;
}

}  // namespace
