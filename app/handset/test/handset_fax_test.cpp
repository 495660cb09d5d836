// The booted handset as a class 1 fax modem for a PC on UART 0, against the
// cell's small network, whose fax side plays the far fax machine: an A4
// test chart at standard resolution sent over a call the PC makes (at 9.6,
// at 7.2 on the same channel, and at 4.8 after the far machine's FTT and
// the channel mode change, which the handset's acknowledgement completes) and
// received over a call the network makes (the PC answers RING with ATA),
// in virtual time, each beside the least time T.30 allows for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "datacallnet.h"
#include "hostcellfax.h"

namespace {

using handsetcell::Bytes;
using handsetcell::kSecond;

const std::string OK = "\r\nOK\r\n", CONNECT = "\r\nCONNECT\r\n";

Bytes PcFrame(const Bytes& f) {
  Bytes v;
  for (u8 o : f) {
    v.push_back(o);
    if (o == 0x10) v.push_back(0x10);
  }
  v.push_back(0x10);
  v.push_back(0x03);
  return v;
}

// The FCF of each frame the PC read (the third octet after 0xFF).
std::vector<u8> Fcfs(const std::string& s) {
  std::vector<u8> v;
  for (size_t i = 0; i + 2 < s.size(); ++i)
    if (static_cast<u8>(s[i]) == 0xFF && (s[i + 1] == 0x03 || s[i + 1] == 0x13)) v.push_back(static_cast<u8>(s[i + 2]) & 0xFE);
  return v;
}

// The test chart: 1,728 by 1,143 pels (A4, 3.85 lines/mm), one-dimensional
// coding, made by efix from a PBM of text lines and bars.
Bytes Chart() {
  const std::string f = std::string(FW_SOURCE_DIR) + "/app/handset/test/fax_chart.g3";
  Bytes v;
  if (FILE* i = std::fopen(f.c_str(), "rb")) {
    u8 b[4096];
    for (size_t n; (n = std::fread(b, 1, sizeof b, i)) > 0;) v.insert(v.end(), b, b + n);
    std::fclose(i);
  }
  return v;
}

// The page's octets as the PC reads them: DLEs doubled, DLE ETX behind, as
// the PC writes its frames.
Bytes Doubled(const Bytes& p) { return PcFrame(p); }

// The least time T.30 allows for one page at a rate, from the end of the
// called machine's DIS (or, vp_WithDis, its start) to the end of DCN: each
// HDLC burst at 300 bit/s behind its 1 s of flags (TSI and DCS and the
// training check of 1.5 s, answered FTT, for every training before the
// last; TSI and DCS, training check, CFR, EOP, MCF, DCN; identities of 20
// digits, check sequences and a closing flag), the page at the rate; no
// scan-line minimum.
double T30Minimum(size_t vp_Octets, u32 vp_Rate, bool vp_WithDis, int vp_Trainings = 1) {
  const auto Burst = [](double vp_FrameOctets) { return 1.0 + (vp_FrameOctets + 1) * 8 / 300; };
  const double vl_IdentAndParams = (3 + 20 + 2) + (6 + 2), vl_Short = 3 + 2;
  double t = vp_WithDis ? Burst(vl_IdentAndParams) : 0;
  t += vp_Trainings * (Burst(vl_IdentAndParams) + 1.5 + Burst(vl_Short));  // FTT or CFR
  return t + static_cast<double>(vp_Octets) * 8 / vp_Rate + 3 * Burst(vl_Short);
}

class Fax : public datacallnet::OnSmallNet {
 protected:
  // Octets to the PC until vp_Result came (or 30 s ran); what came up to it.
  std::string Until(const std::string& vp_Result, u64 vp_Ns = 30 * kSecond) {
    handset->RunUntil(
        [&] {
          const Bytes v = handset->UartTake(0);
          got.append(v.begin(), v.end());
          return got.find(vp_Result) != std::string::npos;
        },
        vp_Ns);
    const size_t e = got.find(vp_Result);
    if (e == std::string::npos) {
      std::string all;
      all.swap(got);
      return all + "<timeout>";
    }
    std::string r = got.substr(0, e + vp_Result.size());
    got.erase(0, e + vp_Result.size());
    return r;
  }
  void Pc(const Bytes& b) {
    for (size_t i = 0; i < b.size(); i += 256) {
      handset->UartSend(0, Bytes(b.begin() + static_cast<long>(i), b.begin() + static_cast<long>(std::min(b.size(), i + 256))));
      handset->RunFor(kSecond / 50);
    }
  }
  void Pc(const std::string& s) { Pc(Bytes(s.begin(), s.end())); }
  std::string Ask(const std::string& c, const std::string& r, u64 ns = 30 * kSecond) {
    Pc(c);
    return Until(r, ns);
  }
  std::string got;
};

struct Way {
  u32 v_Rate;      // bit/s of the page
  bool v_StepDown;  // sending: FTT at 9.6, then 4.8 after the channel mode change
  const char* v_Name;
};

class FaxSend : public Fax, public ::testing::WithParamInterface<Way> {};
class FaxReceive : public Fax, public ::testing::WithParamInterface<Way> {};

// The PC dials and sends the chart: CSI and DIS come, TSI and DCS go, the
// training check gets CFR (or FTT first, when the far machine asks the PC
// to step down: its DCS at 4.8 has the network change the channel's mode,
// which the handset follows before it trains again), the page reaches the
// network's side whole, EOP gets MCF, DCN ends it.
TEST_P(FaxSend, ChartSentOverACallFromThePc) {
  const Way w = GetParam();
  const Bytes page = Chart();
  ASSERT_GT(page.size(), 10000u) << "fax_chart.g3";
  hostair_FaxNextCall() = {};
  hostair_FaxNextCall().v_Ftt = w.v_StepDown ? 1 : 0;
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_NE(Ask("AT+FCLASS=1\r", OK).find("OK"), std::string::npos);
  std::string s = Ask("ATD1234\r", OK, 60 * kSecond);
  const u64 t0 = handset->Now();
  ASSERT_EQ(hostair_MscState(0).a_Bearer.size() > 1 ? hostair_MscState(0).a_Bearer[1] & 7 : 0, 3) << s;
  std::vector<u8> f = Fcfs(s);
  if (f.size() < 2) {
    s += Ask("AT+FRH=3\r", OK);
    f = Fcfs(s);
  }
  ASSERT_EQ(f, (std::vector<u8>{0x40, 0x80})) << s;  // CSI, DIS
  // TSI, DCS at a rate, the training check of 1.5 s at it.
  const auto Train = [&](u32 vp_Rate) {
    const u8 vl_Code = vp_Rate == 9600 ? 0x04 : vp_Rate == 7200 ? 0x0C : 0x08;
    const std::string vl_Mod = std::to_string(vp_Rate / 100);
    ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
    ASSERT_EQ(Ask(std::string(reinterpret_cast<const char*>(PcFrame({0xFF, 0x03, 0x43, '1'}).data()), 6), CONNECT),
              CONNECT);
    Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, static_cast<u8>(0x42 | vl_Code), 0x04}));
    ASSERT_EQ(Until(OK), OK);
    ASSERT_EQ(Ask("AT+FTM=" + vl_Mod + "\r", CONNECT), CONNECT);
    Pc(Bytes(vp_Rate * 3 / 16, 0));
    Pc(Bytes{0x10, 0x03});
    ASSERT_EQ(Until(OK), OK);
  };
  if (w.v_StepDown) {
    ASSERT_NO_FATAL_FAILURE(Train(9600));
    ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x44});  // FTT
  }
  ASSERT_NO_FATAL_FAILURE(Train(w.v_Rate));
  EXPECT_EQ(hostair_FaxState().v_Rate, w.v_Rate == 4800 ? AIR_FAX_4800 : AIR_FAX_9600)
      << "the network's side follows its mode change";
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x84});  // CFR
  EXPECT_EQ(hostair_FaxState().v_TcfFrames, 75u);
  ASSERT_EQ(Ask("AT+FTM=" + std::to_string(w.v_Rate / 100) + "\r", CONNECT), CONNECT);
  const u64 t1 = handset->Now();
  Pc(PcFrame(page));
  ASSERT_EQ(Until(OK, 180 * kSecond), OK);
  const u64 t2 = handset->Now();
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x2F}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x8C});  // MCF
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0xFB}));
  ASSERT_EQ(Until(OK), OK);
  const double secs = static_cast<double>(handset->Now() - t0) / kSecond;
  handset->RunFor(kSecond);  // the closing flags
  const t_air_FaxState& n = hostair_FaxState();
  ASSERT_GE(n.a_Page.size(), page.size());
  EXPECT_EQ(Bytes(n.a_Page.begin(), n.a_Page.begin() + static_cast<long>(page.size())), page);
  EXPECT_TRUE(n.v_Dcn);
  for (const t_air_FaxFrame& u : n.a_Up) EXPECT_TRUE(u.v_FcsOk);
  std::printf("chart of %zu octets sent at %u bit/s%s: %.1f s from DIS to DCN (page %.1f s), T.30 least %.1f s\n",
              page.size(), w.v_Rate, w.v_StepDown ? " after FTT at 9600" : "", secs,
              static_cast<double>(t2 - t1) / kSecond, T30Minimum(page.size(), w.v_Rate, false, w.v_StepDown ? 2 : 1));
  RecordProperty("fax_send_ms", static_cast<int>(secs * 1000));
  Pc(std::string("ATH\r"));
  EXPECT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Releases == 1; }, 30 * kSecond));
}

// The network calls with a fax bearer and sends the chart: the PC sees
// RING, answers with ATA and speaks first (CSI, DIS), reads TSI and DCS,
// the training check and, after its CFR, the page as sent, then EOP; its
// MCF gets DCN.
TEST_P(FaxReceive, ChartReceivedOverACallToThePc) {
  const Way w = GetParam();
  const Bytes page = Chart();
  ASSERT_GT(page.size(), 10000u) << "fax_chart.g3";
  hostair_FaxNextCall() = {};
  hostair_FaxNextCall().a_Page = page;
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  const Bytes bc = {7, 0xA3, 0xB8, 0x81, 0x20, static_cast<u8>(w.v_Rate == 9600 ? 0x15 : 0x14), 0x63, 0x80};
  handset->Inject([bc] { ASSERT_TRUE(hostair_MscCallIn(0, bc)); });
  ASSERT_NE(Until("RING").find("RING"), std::string::npos) << "no RING";
  const std::string c = Ask("ATA\r", CONNECT, 60 * kSecond);
  ASSERT_NE(c.find(CONNECT), std::string::npos) << c;
  const u64 t0 = handset->Now();
  EXPECT_TRUE(hostair_MscCallActive(0));
  ASSERT_EQ(Ask(std::string(reinterpret_cast<const char*>(PcFrame({0xFF, 0x03, 0x40, '1'}).data()), 6), CONNECT),
            CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x80, 0x00, 0xCE, 0xF4}));
  ASSERT_EQ(Until(OK), OK);
  std::vector<u8> f;
  for (int i = 0; i < 2 && f.size() < 2; ++i)
    for (u8 o : Fcfs(Ask("AT+FRH=3\r", OK))) f.push_back(o);
  ASSERT_EQ(f, (std::vector<u8>{0x42, 0x82}));  // TSI, DCS
  const std::string m = w.v_Rate == 9600 ? "96" : "48";
  std::string t = Ask("AT+FRM=" + m + "\r", "\r\nNO CARRIER\r\n");
  ASSERT_EQ(t.find(CONNECT), 0u) << t.substr(0, 40);
  EXPECT_EQ(t.size() - CONNECT.size() - 2 - 14, 75u * (w.v_Rate / 400)) << "the training check's octets";
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x85}));  // CFR
  ASSERT_EQ(Until(OK), OK);
  const u64 t1 = handset->Now();
  std::string p = Ask("AT+FRM=" + m + "\r", "\r\nNO CARRIER\r\n", 180 * kSecond);
  const u64 t2 = handset->Now();
  ASSERT_EQ(p.find(CONNECT), 0u) << p.substr(0, 40);
  p = p.substr(CONNECT.size(), p.size() - CONNECT.size() - 14);
  EXPECT_EQ(Bytes(p.begin(), p.end()), Doubled(page)) << "the page as the PC reads it";
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x2E});  // EOP
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x8D}));  // MCF
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0xFA});  // DCN
  const double secs = static_cast<double>(handset->Now() - t0) / kSecond;
  const t_air_FaxState& n = hostair_FaxState();
  EXPECT_TRUE(n.v_PageSent);
  EXPECT_EQ(n.a_Up.size(), 4u);
  for (const t_air_FaxFrame& u : n.a_Up) EXPECT_TRUE(u.v_FcsOk);
  std::printf("chart of %zu octets received at %u bit/s: %.1f s from DIS to DCN (page %.1f s), T.30 least %.1f s\n",
              page.size(), w.v_Rate, secs, static_cast<double>(t2 - t1) / kSecond, T30Minimum(page.size(), w.v_Rate, true));
  RecordProperty("fax_receive_ms", static_cast<int>(secs * 1000));
  Pc(std::string("ATH\r"));
  EXPECT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Releases == 1; }, 30 * kSecond));
}

// 7.2 kbit/s runs on the 9.6 channel: no mode change; the handset's frames
// carry the sync word in one 8-octet region of three frames in four.
INSTANTIATE_TEST_SUITE_P(Rates, FaxSend,
                         ::testing::Values(Way{9600, false, "At9600"}, Way{7200, false, "At7200"},
                                           Way{4800, true, "At4800"}),
                         [](const auto& i) { return std::string(i.param.v_Name); });
INSTANTIATE_TEST_SUITE_P(Rates, FaxReceive, ::testing::Values(Way{9600, false, "At9600"}, Way{4800, false, "At4800"}),
                         [](const auto& i) { return std::string(i.param.v_Name); });

}  // namespace

