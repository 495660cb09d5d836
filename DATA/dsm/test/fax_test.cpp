// The fax adaptor on the data manager's rig: a PC typing class 1 commands
// into the uplink buffer and reading the downlink buffer, and the network's
// fax adaptor with the far fax machine on the radio frames. A page goes
// both ways; then the commands, the frame coding and the faults one by one.
#include <gtest/gtest.h>

#include <string>

#include "csdrig.h"
#include "fax0int.h"
#include "hostcellfax.h"
#include "rapi.h"
#include "rtkpool.h"

using namespace csdrig;

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_To, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  g_Got.push_back({vp_To, vp_Op, Bytes(b, b + (m->v_Length - sizeof *m))});
  RtkReleaseMemory(m);
  return 1;
}

namespace {

u32 BlocksHeld() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

std::string Str(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes Raw(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A T.30 frame as the PC types it: DLEs doubled, DLE ETX behind.
Bytes PcFrame(const Bytes& f) {
  Bytes v;
  for (u8 o : f) {
    v.push_back(o);
    if (o == DLE) v.push_back(DLE);
  }
  v.push_back(DLE);
  v.push_back(ETX);
  return v;
}

// Frames the PC read: the octets before each DLE ETX, DLEs undoubled.
std::vector<Bytes> PcFrames(const std::string& s) {
  std::vector<Bytes> out;
  Bytes cur;
  bool in = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const u8 o = static_cast<u8>(s[i]);
    if (!in && o == 0xFF) in = true, cur.clear();
    if (!in) continue;
    if (o == DLE && i + 1 < s.size()) {
      const u8 n = static_cast<u8>(s[++i]);
      if (n == ETX) {
        out.push_back(cur);
        in = false;
      } else if (n == DLE) {
        cur.push_back(DLE);
      }
      continue;
    }
    cur.push_back(o);
  }
  return out;
}

Bytes Page(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 7 + (i >> 5));
  v[10] = DLE;  // a data DLE
  v[11] = DLE;
  return v;
}

class FaxTest : public CsdTest {
 protected:
  void SetUp() override {
    CsdTest::SetUp();
    Host(false);
    rtktest_HostProcess(PROCESS_FAX, s_fax_Close);
    fax0_01Init();
    v_Blocks = BlocksHeld();
  }
  void TearDown() override {
    if (p_dsm != nullptr) {
      Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_CLOSE_REQ, {0, DSM_CLOSE_ALL});
      Run();
    }
    CsdTest::TearDown();
  }
  // The data manager opens the adaptor for a fax call; the network's side
  // set up alike.
  void OpenFax(u8 vp_Rate, bool vp_Mtc, t_air_FaxSetup s = {}) {
    s.v_Rate = vp_Rate == DSM_UR_9600_BPS ? AIR_FAX_9600 : vp_Rate == DSM_UR_4800_BPS ? AIR_FAX_4800 : AIR_FAX_2400;
    s.v_Calls = vp_Mtc;
    hostair_FaxReset(s);
    Open(Bc(DSM_ITC_FAX, vp_Rate, DSM_CE_TRANSPARENT), vp_Mtc ? 0x08 : 0);
    ASSERT_NE(p_fax, nullptr);
  }
  static const t_OperationDescriptor* FaxState() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_FAX, 0, &s);
    return s;
  }
  // One radio frame with the network's side, and what the PC got.
  void Step(bool vp_Peer = true) {
    if (vp_Peer) hostair_FaxFrame(DSM_DATA_TX_BUFFER, DSM_DATA_RX_BUFFER);
    Frame();
    u8 a[600];
    for (u16 n; (n = dsm3_01ReadData(a, sizeof a, DSM_BUFFER_TYPE_DN)) > 0;) got.append(reinterpret_cast<char*>(a), n);
  }
  void Pc(const Bytes& b) {
    for (size_t i = 0; i < b.size();) {
      const u16 n = dsm3_02WriteData(const_cast<u8*>(b.data() + i), static_cast<u16>(b.size() - i), DSM_BUFFER_TYPE_UP);
      i += n;
      if (n == 0) Step();
    }
  }
  void Pc(const std::string& s) { Pc(Raw(s)); }
  // Frames run until the PC got the result (or the limit ran out); what
  // came up to it, taken.
  std::string Until(const std::string& vp_Result, u32 vp_Frames = 1000, bool vp_Peer = true) {
    for (u32 i = 0; i < vp_Frames && got.find(vp_Result) == std::string::npos; ++i) Step(vp_Peer);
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
  // A command and its result.
  std::string Ask(const std::string& cmd, const std::string& result, u32 frames = 1000, bool peer = true) {
    Pc(cmd);
    return Until(result, frames, peer);
  }
  std::string got;
  u32 v_Blocks = 0;
};

const std::string OK = "\r\nOK\r\n", CONNECT = "\r\nCONNECT\r\n", ERROR = "\r\nERROR\r\n",
                  NO_CARRIER = "\r\nNO CARRIER\r\n", FCERROR = "\r\n+FCERROR\r\n";

// ---------------------------------------------------------------- a page each way

struct Rate {
  u8 v_Ur;
  u8 v_Carrier;
  u8 v_Code;  // DCS rate bits
};

class FaxPage : public FaxTest, public ::testing::WithParamInterface<Rate> {};

// The PC sends a page over a call it made: CSI and DIS arrive, its TSI and
// DCS reach the far machine whole, the training check is 75 zero frames,
// CFR comes back, the page arrives unchanged, EOP gets MCF, DCN ends it.
TEST_P(FaxPage, SentOverACallFromTheHandset) {
  const Rate r = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenFax(r.v_Ur, false));
  const std::string c = std::to_string(r.v_Carrier);
  std::string s = Ask("AT+FRH=3\r", OK);
  ASSERT_NE(s.find(CONNECT), std::string::npos) << s;
  std::vector<Bytes> f = PcFrames(s);
  ASSERT_EQ(f.size(), 1u) << s;
  EXPECT_EQ(f[0][2], 0x40);  // CSI
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2], 0x80);  // DIS
  EXPECT_EQ(f[0].size(), 6u + 2u);
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  const Bytes tsi = {0xFF, 0x03, 0x43, '1', 0x10, '2', ' ', ' '};
  ASSERT_EQ(Ask(Str(PcFrame(tsi)), CONNECT, 5), CONNECT) << "CONNECT at once for a frame that is not final";
  const Bytes dcs = {0xFF, 0x13, 0x83, 0x00, static_cast<u8>(0x42 | r.v_Code), 0x04};
  Pc(PcFrame(dcs));
  EXPECT_EQ(Until(OK, 10), "<timeout>") << "OK only once the frame is coded";
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Ask("AT+FTM=" + c + "\r", CONNECT), CONNECT);
  Pc(Bytes(r.v_Carrier * 20, 0));
  Pc(Bytes{DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x84);  // CFR
  ASSERT_EQ(Ask("AT+FTM=" + c + "\r", CONNECT), CONNECT);
  const Bytes page = Page(1500);
  Pc(PcFrame(page));
  ASSERT_EQ(Until(OK, 3000), OK);
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x2F}));
  ASSERT_EQ(Until(OK), OK);
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x8C);  // MCF
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0xFB}));
  ASSERT_EQ(Until(OK), OK);
  for (int i = 0; i < 100; ++i) Step();

  const t_air_FaxState& n = hostair_FaxState();
  ASSERT_EQ(n.a_Up.size(), 4u);
  const Bytes want[] = {tsi, dcs, {0xFF, 0x13, 0x2F}, {0xFF, 0x13, 0xFB}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(n.a_Up[i].v_FcsOk) << i;
    EXPECT_EQ(n.a_Up[i].a_Octets, want[i]) << i;
  }
  EXPECT_EQ(n.v_TcfFrames, 75u);
  EXPECT_EQ(n.v_TcfNonZero, 0u);
  ASSERT_GE(n.a_Page.size(), page.size());
  EXPECT_EQ(Bytes(n.a_Page.begin(), n.a_Page.begin() + static_cast<long>(page.size())), page);
  EXPECT_LE(n.a_Page.size() - page.size(), 8u) << "only the sync word's tail follows";
  EXPECT_TRUE(n.v_Dcn);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

// The network calls; the PC answers with CSI and DIS, takes TSI and DCS,
// the training check, answers CFR and receives the page (its DLEs
// doubled), EOP, and DCN after its MCF.
TEST_P(FaxPage, ReceivedOverACallToTheHandset) {
  const Rate r = GetParam();
  t_air_FaxSetup s;
  s.a_Page = Page(1200);
  ASSERT_NO_FATAL_FAILURE(OpenFax(r.v_Ur, true, s));
  const std::string c = std::to_string(r.v_Carrier);
  ASSERT_EQ(Until(CONNECT, 800), CONNECT) << "the call's CONNECT";
  ASSERT_EQ(Ask(Str(PcFrame({0xFF, 0x03, 0x40, '1', '2'})), CONNECT), CONNECT);
  const Bytes dis = {0xFF, 0x13, 0x80, 0x00, 0xCE, 0xF4};
  Pc(PcFrame(dis));
  ASSERT_EQ(Until(OK), OK);
  std::vector<Bytes> f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x42);  // TSI
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x82);  // DCS
  std::string t = Ask("AT+FRM=" + c + "\r", NO_CARRIER);
  ASSERT_EQ(t.find(CONNECT), 0u) << t;
  const size_t vl_Tcf = t.size() - CONNECT.size() - 2 - NO_CARRIER.size();
  EXPECT_EQ(vl_Tcf, 75u * 6 * (r.v_Ur == DSM_UR_9600_BPS ? 4 : r.v_Ur == DSM_UR_4800_BPS ? 2 : 1));
  EXPECT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x85}));
  ASSERT_EQ(Until(OK), OK);
  std::string p = Ask("AT+FRM=" + c + "\r", NO_CARRIER, 3000);
  ASSERT_EQ(p.find(CONNECT), 0u) << p.substr(0, 40);
  p.erase(0, CONNECT.size());
  ASSERT_GE(p.size(), 2 + NO_CARRIER.size());
  p.resize(p.size() - NO_CARRIER.size());
  Bytes doubled;
  for (u8 o : s.a_Page) {
    doubled.push_back(o);
    if (o == DLE) doubled.push_back(DLE);
  }
  doubled.push_back(DLE);
  doubled.push_back(ETX);
  EXPECT_EQ(Raw(p), doubled);
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x2E);  // EOP
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x8D}));
  ASSERT_EQ(Until(OK), OK);
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0xFA);  // DCN
  const t_air_FaxState& n = hostair_FaxState();
  ASSERT_EQ(n.a_Up.size(), 4u);
  for (const t_air_FaxFrame& u : n.a_Up) EXPECT_TRUE(u.v_FcsOk);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, FaxPage,
                         ::testing::Values(Rate{DSM_UR_9600_BPS, 96, 0x04}, Rate{DSM_UR_4800_BPS, 48, 0x08},
                                           Rate{DSM_UR_2400_BPS, 24, 0x00}),
                         [](const auto& i) { return std::to_string(i.param.v_Carrier * 100); });

}  // namespace
