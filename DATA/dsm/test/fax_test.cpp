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

const std::string OK = "\r\nOK\r\n", CONNECT = "\r\nCONNECT\r\n", ERROR = "\r\nERROR\r\n",
                  NO_CARRIER = "\r\nNO CARRIER\r\n", FCERROR = "\r\n+FCERROR\r\n";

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
    if (vp_Peer)
      hostair_FaxFrame(DSM_DATA_TX_BUFFER, DSM_DATA_RX_BUFFER);
    else
      std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    Frame();
    sent.emplace_back(DSM_DATA_TX_BUFFER, DSM_DATA_TX_BUFFER + 2 + (DSM_DATA_TX_BUFFER[0] ? DSM_DATA_TX_BUFFER[0] - 1 : 0));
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
  // Until the network's side asks for a channel mode: the change made as
  // RR makes it, and on the network's side.
  void ChangeMode() {
    for (int i = 0; i < 500 && hostair_FaxState().v_ModeWanted == 0; ++i) Step();
    const u8 m = hostair_FaxState().v_ModeWanted;
    ASSERT_NE(m, 0);
    ASSERT_EQ(dsm1_05ModifyReq(8, m), 1);
    hostair_FaxSetRate(m == DSM_CHANNEL_MODE_4800 ? AIR_FAX_4800 : m == DSM_CHANNEL_MODE_2400 ? AIR_FAX_2400 : AIR_FAX_9600);
    Run();
  }
  // In s_fax_BcsRec after the CSI and DIS of the far machine.
  void ToBcsRec() {
    ASSERT_NE(Ask("AT+FRH=3\r", OK).find(CONNECT), std::string::npos);
    ASSERT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);
    ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  }
  std::string got;
  std::vector<Bytes> sent;  // uplink frames: octet 0, octet 1 and the data
  u32 v_Blocks = 0;
};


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


// ---------------------------------------------------------------- commands

struct Cmd {
  const char* v_Before;  // commands run first (their results dropped)
  const char* v_Cmd;
  const char* v_Result;  // "" for none
  const t_OperationDescriptor* p_State;
};

// Each class 1 command in the state the PC gives it, with its result and
// the state it leaves.
TEST_F(FaxTest, CommandsAnswerAsTheirStateSays) {
  const std::string none;
  const Cmd k[] = {
      {"", "AT\r", "\r\nOK\r\n", s_fax_BcsTra},
      {"", "at \r", "\r\nOK\r\n", s_fax_BcsTra},
      {"", "AT+FTH=3\r", "\r\nCONNECT\r\n", s_fax_BcsRec},
      {"", "AT+FTH=259\r", "\r\nCONNECT\r\n", s_fax_BcsRec},  // 259 modulo 256
      {"", "AT+FTH=4\r", "\r\nERROR\r\n", s_fax_Idle},
      {"", "AT+FRH=4\r", "\r\n+FCERROR\r\n", s_fax_Idle},
      {"", "AT+FRM=96\r", "\r\nERROR\r\n", s_fax_BcsTra},
      {"AT+FTH=4\r", "AT+FTH=3\r", "\r\nCONNECT\r\n", s_fax_BcsRec},
      {"AT+FTH=4\r", "AT+FRM=352\r", "", s_fax_MsgTra},  // 352 is 96
      {"AT+FTH=4\r", "AT+FRM=353\r", "\r\n+FCERROR\r\n", s_fax_Idle},
      {"AT+FTH=4\r", "AT+FTM=96\r", "", s_fax_MsgRec},
      {"AT+FTH=4\r", "AT+FTM=72\r", "\r\nERROR\r\n", s_fax_Idle},
      {"AT+FTH=4\r", "AT+FRS=7\r", "\r\nOK\r\n", s_fax_Idle},
      {"AT+FTH=4\r", "AT+FTS=7;+FTS=8\r", "\r\nOK\r\n", s_fax_Idle},
      {"AT+FTH=4\r", "AT+FRH=3;+FTH=3\r", "\r\nCONNECT\r\n", s_fax_BcsRec},
      {"AT+FTH=4\r", "ATX+FTH=3\r", "", s_fax_Idle},
  };
  for (const Cmd& c : k) {
    SCOPED_TRACE(c.v_Cmd);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
    if (*c.v_Before) {
      Pc(std::string(c.v_Before));
      for (int i = 0; i < 10; ++i) Step(false);
    }
    got.clear();
    Pc(std::string(c.v_Cmd));
    for (int i = 0; i < 10; ++i) Step(false);
    EXPECT_EQ(got, c.v_Result);
    EXPECT_EQ(FaxState(), c.p_State);
  }
}

// ATH: the disconnect indication reaches the AT side; no result code.
TEST_F(FaxTest, HangUpIndicatesTheDisconnection) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  for (int i = 0; i < 80; ++i) Step();  // the line comes up
  got.clear();
  g_Got.clear();
  Pc(std::string("ATH\r"));
  for (int i = 0; i < 10; ++i) Step(false);
  EXPECT_EQ(got, "");
  const std::vector<Msg> d = Of(MOBI_DSM_DISCONNECT_IND);
  ASSERT_EQ(d.size(), 1u);
  EXPECT_EQ(d[0].body, Bytes{FAX_DISCONNECT});
}

// +FTM=72 only after a DCS for 7.2 kbit/s on a 9.6 channel, +FTM=96 only
// without; a 7.2 DCS needs no channel change.
TEST_F(FaxTest, DataCarrierFollowsTheLastDcs) {
  struct Case {
    u8 code;
    const char* ftm;
    bool ok;
  };
  for (const Case c : {Case{0x0C, "AT+FTM=72\r", true}, Case{0x0C, "AT+FTM=96\r", false},
                       Case{0x04, "AT+FTM=96\r", true}, Case{0x04, "AT+FTM=72\r", false}}) {
    SCOPED_TRACE(c.ftm);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
    ASSERT_NO_FATAL_FAILURE(ToBcsRec());
    Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, static_cast<u8>(0x42 | c.code), 0x04}));
    ASSERT_EQ(Until(OK), OK);
    EXPECT_EQ(p_fax->v_CMMPending, 0);
    EXPECT_EQ(Ask(c.ftm, c.ok ? CONNECT : ERROR, 20), c.ok ? CONNECT : ERROR);
  }
}

// ---------------------------------------------------------------- frames from the PC

struct Coding {
  u8 v_Ur;
  u32 v_Pairs;  // pairs per coded octet
};
class FaxCoding : public FaxTest, public ::testing::WithParamInterface<Coding> {};

// A sequence of frames starts with 36 coded flags, each coded octet in 16,
// 8 or 4 pairs; the address 0xFF takes a stuffed zero after its fifth one
// (coded 0xDF), flags none.
TEST_P(FaxCoding, PreambleAndStuffing) {
  const Coding k = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenFax(k.v_Ur, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  sent.clear();
  Pc(PcFrame({0xFF, 0x13, 0xFB}));
  ASSERT_EQ(Until(OK), OK);
  Bytes pairs;
  for (const Bytes& f : sent)
    if ((f[1] & 7) == FAX_UP_STATUS)
      for (size_t i = 2; i + 1 < f.size(); i += 2) {
        ASSERT_EQ(f[i], 0x88);
        pairs.push_back(f[i + 1]);
      }
  ASSERT_GT(pairs.size(), 37 * k.v_Pairs);
  for (u32 i = 0; i < 36 * k.v_Pairs; ++i) ASSERT_EQ(pairs[i], 0x7E) << i;
  for (u32 i = 36 * k.v_Pairs; i < 37 * k.v_Pairs; ++i) ASSERT_EQ(pairs[i], 0xDF) << i;
}

INSTANTIATE_TEST_SUITE_P(Rates, FaxCoding,
                         ::testing::Values(Coding{DSM_UR_9600_BPS, 16}, Coding{DSM_UR_4800_BPS, 8},
                                           Coding{DSM_UR_2400_BPS, 4}));

// DLE DLE in a frame stores one DLE; DLE and another octet drop both.
TEST_F(FaxTest, FrameTransparency) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  Pc(Bytes{0xFF, 0x13, 0xFB, DLE, DLE, 'a', DLE, 'x', 'b', DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  for (int i = 0; i < 50; ++i) Step();
  ASSERT_EQ(hostair_FaxState().a_Up.size(), 1u);
  EXPECT_EQ(hostair_FaxState().a_Up[0].a_Octets, (Bytes{0xFF, 0x13, 0xFB, DLE, 'a', 'b'}));
  EXPECT_TRUE(hostair_FaxState().a_Up[0].v_FcsOk);
}

// No next frame within 5 s of the CONNECT to a frame that is not final:
// ERROR, back to idle.
TEST_F(FaxTest, NextFrameWithinFiveSeconds) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  ASSERT_EQ(Ask(Str(PcFrame({0xFF, 0x03, 0x43, '1'})), CONNECT, 5), CONNECT);
  EXPECT_EQ(Until(ERROR, 240), "<timeout>");
  EXPECT_EQ(Until(ERROR, 40), ERROR);
  EXPECT_EQ(FaxState(), s_fax_Idle);
}

// A frame of 98 octets or more is dropped with ERROR (reported, the
// handset runs on); the next one goes.
TEST_F(FaxTest, OverlongFrameFromThePcIsRefused) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  Bytes f = {0xFF, 0x03, 0x43};
  f.resize(120, 'z');
  Pc(PcFrame(f));
  EXPECT_EQ(Until(ERROR, 20), ERROR);
  EXPECT_TRUE(HasGd(FAX_GD_LONG_FRAME));
  for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
  EXPECT_EQ(FaxState(), s_fax_BcsRec);
  Pc(PcFrame({0xFF, 0x13, 0xFB}));
  ASSERT_EQ(Until(OK), OK);
  for (int i = 0; i < 50; ++i) Step();
  ASSERT_EQ(hostair_FaxState().a_Up.size(), 1u);
  EXPECT_EQ(hostair_FaxState().a_Up[0].a_Octets, (Bytes{0xFF, 0x13, 0xFB}));
}

// ---------------------------------------------------------------- training check and page to the network

struct TcfEnd {
  u8 v_Ur;
  Bytes v_Last;  // data of the frame after the 75th
};
class FaxTcf : public FaxTest, public ::testing::WithParamInterface<TcfEnd> {};

// 75 zero frames, then the frame completing the sync word: empty at 9.6
// (1800 octets end on a whole word), sync octets 0-3 at 4.8, 0-5 at 2.4.
TEST_P(FaxTcf, SeventyFiveFramesEndOnASyncWord) {
  const TcfEnd k = GetParam();
  ASSERT_NO_FATAL_FAILURE(OpenFax(k.v_Ur, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  const u8 code = k.v_Ur == DSM_UR_9600_BPS ? 4 : k.v_Ur == DSM_UR_4800_BPS ? 8 : 0;
  const std::string c = k.v_Ur == DSM_UR_9600_BPS ? "96" : k.v_Ur == DSM_UR_4800_BPS ? "48" : "24";
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, static_cast<u8>(0x42 | code), 0x04}));
  ASSERT_EQ(Until(OK), OK);
  sent.clear();
  ASSERT_EQ(Ask("AT+FTM=" + c + "\r", CONNECT), CONNECT);
  Pc(Bytes(100, 0));
  Pc(Bytes{DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  std::vector<Bytes> d;
  for (const Bytes& f : sent)
    if ((f[1] & 7) == FAX_UP_DATA) d.push_back(Bytes(f.begin() + 2, f.end()));
  ASSERT_EQ(d.size(), 76u);
  for (size_t i = 0; i < 75; ++i) EXPECT_EQ(d[i], Bytes(a_fax_TxBufferLength[p_fax->v_RadioRate], 0)) << i;
  EXPECT_EQ(d[75], k.v_Last);
}

INSTANTIATE_TEST_SUITE_P(Rates, FaxTcf,
                         ::testing::Values(TcfEnd{DSM_UR_9600_BPS, {}},
                                           TcfEnd{DSM_UR_4800_BPS, {0x7C, 0xEC, 0x0A, 0x69}},
                                           TcfEnd{DSM_UR_2400_BPS, {0x7C, 0xEC, 0x0A, 0x69, 0x83, 0x13}}));

// The far machine answers FTT at 9.6: the PC steps down to 4.8, the DCS
// asks for a channel change; the +FTM given before it waits for the change
// and is answered after it; the page then goes at 4.8.
TEST_F(FaxTest, RateStepDownFollowsTheChannelChange) {
  t_air_FaxSetup s;
  s.v_Ftt = 1;
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false, s));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x46, 0x04}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  Pc(Bytes{0, 0, DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  std::vector<Bytes> f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x44);  // FTT
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x4A, 0x04}));  // 4.8 kbit/s
  ASSERT_EQ(Until(OK), OK);
  EXPECT_EQ(p_fax->v_CMMPending, 1);
  Pc(std::string("AT+FTM=48\r"));
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(got, "") << "held until the channel changes";
  EXPECT_EQ(p_fax->v_CMMPending, 5);
  // A second +FTM meanwhile is not taken, and nothing stops.
  Pc(std::string("AT+FTM=48\r"));
  for (int i = 0; i < 10; ++i) Step();
  EXPECT_EQ(got, "");
  EXPECT_TRUE(HasGd(FAX_GD_TCFREC_FTM));
  ASSERT_NO_FATAL_FAILURE(ChangeMode());
  ASSERT_EQ(Until(CONNECT, 5), CONNECT);
  EXPECT_EQ(p_dsm->p_Service->v_UserRate, DSM_UR_4800_BPS);
  Pc(Bytes{0, 0, DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  f = PcFrames(Ask("AT+FRH=3\r", OK));
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0][2] & 0xFE, 0x84);  // CFR
  EXPECT_EQ(hostair_FaxState().v_TcfFrames, 75u);
  g_Got.clear();
  ASSERT_EQ(Ask("AT+FTM=48\r", CONNECT), CONNECT);
  const std::vector<Msg> m = Of(MOBI_DSM_MODIFY_IND);
  ASSERT_EQ(m.size(), 1u);
  EXPECT_EQ(m[0].body, Bytes{DSM_CHANNEL_MODE_4800});
  const Bytes page = Page(700);
  Pc(PcFrame(page));
  ASSERT_EQ(Until(OK, 3000), OK);
  for (int i = 0; i < 20; ++i) Step();
  const Bytes& got_page = hostair_FaxState().a_Page;
  ASSERT_GE(got_page.size(), page.size());
  EXPECT_EQ(Bytes(got_page.begin(), got_page.begin() + static_cast<long>(page.size())), page);
  for (u32 i = 0; i < din3_GdReportCount(); ++i) EXPECT_NE(din3_GdReport(i).v_Level, DIN_GD_BLOCKING);
  // A change already counted is reported and the handset runs on.
  p_fax->v_CMMPending = 2;
  EXPECT_EQ(dsm1_05ModifyReq(8, DSM_CHANNEL_MODE_9600), 1);
  EXPECT_TRUE(HasGd(FAX_GD_MODIFY_PENDING));
  EXPECT_EQ(p_fax->v_CMMPending, 2);
}

// The page starts only once the PC has 250 octets buffered; before, the
// announcement goes on.
TEST_F(FaxTest, PageWaitsFor250Octets) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x46, 0x04}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  Pc(Bytes{0, DLE, ETX});
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  Pc(Bytes(240, 0x55));
  sent.clear();
  for (int i = 0; i < 50; ++i) Step();
  for (const Bytes& f : sent) ASSERT_EQ(f[1] & 7, FAX_UP_MSG_REC);
  Pc(Bytes(10, 0x55));
  for (int i = 0; i < 3; ++i) Step();
  EXPECT_EQ(sent.back()[1] & 7, FAX_UP_DATA);
}

// At 2.4 kbit/s a frame carries 6 octets, so the pad that completes the
// announcement's sync word (8 less its position: 0, 2, 4 or 6 by the
// frames the announcement took) can fill the whole first frame; the page
// then starts in the next frame and arrives whole whatever the pad.
TEST_F(FaxTest, PageWholeAfterEveryAnnouncementPad) {
  for (int phase = 0; phase < 4; ++phase) {
    SCOPED_TRACE(phase);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_2400_BPS, false));
    ASSERT_NO_FATAL_FAILURE(ToBcsRec());
    Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x42, 0x04}));
    ASSERT_EQ(Until(OK), OK);
    ASSERT_EQ(Ask("AT+FTM=24\r", CONNECT), CONNECT);
    Pc(Bytes{0, DLE, ETX});
    ASSERT_EQ(Until(OK), OK);
    ASSERT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);  // CFR
    ASSERT_EQ(Ask("AT+FTM=24\r", CONNECT), CONNECT);
    const Bytes page = Page(400), pf = PcFrame(page);
    Pc(Bytes(pf.begin(), pf.begin() + 240));
    for (int i = 0; i < 20 + phase; ++i) Step();
    Pc(Bytes(pf.begin() + 240, pf.end()));
    ASSERT_EQ(Until(OK, 3000), OK);
    for (int i = 0; i < 20; ++i) Step();
    const Bytes& got_page = hostair_FaxState().a_Page;
    ASSERT_GE(got_page.size(), page.size());
    EXPECT_EQ(Bytes(got_page.begin(), got_page.begin() + static_cast<long>(page.size())), page);
  }
}

// ---------------------------------------------------------------- frames and data from the network

// A frame with a bad check sequence reaches the PC followed by ERROR;
// frames of 4 octets or without the address 0xFF never reach it.
TEST_F(FaxTest, NetworkFramesCheckedAndFiltered) {
  t_air_FaxSetup s;
  s.v_BadFcsOnce = true;
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false, s));
  std::string r = Until(ERROR);
  ASSERT_EQ(PcFrames(r).size(), 1u) << r;
  EXPECT_EQ(PcFrames(r)[0][2], 0x40);
  EXPECT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);
  for (int i = 0; i < 20; ++i) Step();
  hostair_FaxSend({{0xFF, 0x13}, {0xFE, 0x13, 0x84}, {0xFF, 0x13, 0x84, DLE}});
  for (int i = 0; i < 100; ++i) Step();
  r = Ask("AT+FRH=3\r", OK);
  const std::vector<Bytes> f = PcFrames(r);
  ASSERT_EQ(f.size(), 1u) << r;
  EXPECT_EQ(Bytes(f[0].begin(), f[0].begin() + 4), (Bytes{0xFF, 0x13, 0x84, DLE}));
}

// A DCS for 4.8 on a 9.6 channel is held back from the PC until the
// channel has changed; a training check at 7.2 reaches the PC as 0xFF.
TEST_F(FaxTest, NetworkDcsHeldForTheChannelAndTcfAt7200) {
  struct Case {
    u8 code;
    bool held;
  };
  for (const Case c : {Case{0x08, true}, Case{0x0C, false}}) {
    SCOPED_TRACE(c.code);
    TearDown();
    SetUp();
    t_air_FaxSetup s;
    s.v_DcsCode = c.code;
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, true, s));
    ASSERT_EQ(Until(CONNECT, 800), CONNECT);
    ASSERT_EQ(Ask(Str(PcFrame({0xFF, 0x13, 0x80, 0x00, 0xCE, 0xF4})), OK), OK);
    ASSERT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);  // TSI
    if (c.held) {
      Pc(std::string("AT+FRH=3\r"));
      for (int i = 0; i < 100; ++i) Step();
      EXPECT_EQ(PcFrames(got).size(), 0u);
      EXPECT_EQ(p_fax->v_CMMPending, 1);
      continue;
    }
    ASSERT_EQ(PcFrames(Ask("AT+FRH=3\r", OK)).size(), 1u);  // DCS
    EXPECT_TRUE(p_fax->v_7200UserRate);
    std::string t = Ask("AT+FRM=72\r", NO_CARRIER);
    ASSERT_EQ(t.find(CONNECT), 0u);
    t = t.substr(CONNECT.size(), t.size() - CONNECT.size() - NO_CARRIER.size() - 2);
    EXPECT_EQ(t, std::string(75 * 24, '\xFF'));
  }
}

// Downlink frames longer than the 50-octet buffer holds are dropped; the
// longest that fits reaches the PC whole, its DLEs doubled.
TEST_F(FaxTest, DownlinkFrameLengthChecked) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  for (u8 len : {u8{50}, u8{255}, u8{49}}) {
    SCOPED_TRACE(len);
    got.clear();
    p_fax->v_RadioState = FAX_USER_DATA;
    p_fax->v_DnDataEnable = FAX_DATA_ENABLE;
    std::memset(DSM_DATA_RX_BUFFER, DLE, DSM_DATA_BUFFER_BYTES);
    DSM_DATA_RX_BUFFER[0] = len;
    DSM_DATA_RX_BUFFER[1] = FAX_DN_DATA;
    fax10_01Dn();
    u8 a[200];
    const u16 n = dsm3_01ReadData(a, sizeof a, DSM_BUFFER_TYPE_DN);
    EXPECT_EQ(n, len == 49 ? 96 : 0);
  }
}

// With nothing queued each uplink frame is empty: 0x01, type 0 and the SA
// bit of the status for the network.
TEST_F(FaxTest, EmptyQueueSendsEmptyFrames) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  for (u8 sa : {u8{0}, u8{1}}) {
    p_dsm->p_UpStatusIn->v_SA = sa;  // the PC's line
    Step(false);
    EXPECT_EQ(sent.back(), (Bytes{0x01, static_cast<u8>(sa << 7)}));
  }
}

// The PC's training check ends on DLE ETX or on five silent ticks; the OK
// waits for the 75 local frames as well.
TEST_F(FaxTest, TrainingCheckEndsOnSilenceToo) {
  ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
  ASSERT_NO_FATAL_FAILURE(ToBcsRec());
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x46, 0x04}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  // The PC's octets go on past the 75 frames, then stop.
  for (int i = 0; i < 18; ++i) {
    Pc(Bytes(30, 0));
    for (int k = 0; k < 5; ++k) Step();
  }
  EXPECT_EQ(got, "") << "not while the PC sends";
  EXPECT_EQ(Until(OK, 40), OK);
  EXPECT_EQ(FaxState(), s_fax_Idle);
  for (int i = 0; i < 300; ++i) Step();
  EXPECT_EQ(got, "");
  EXPECT_FALSE(HasGd(FAX_GD_UNEXPECTED)) << "no late timer";
}

// A page announcement the network leaves unanswered, or a page the PC
// leaves without data, ends after 5 s with ERROR.
TEST_F(FaxTest, PageTimersEndWithError) {
  for (bool vl_Answered : {false, true}) {
    SCOPED_TRACE(vl_Answered);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
    ASSERT_EQ(Ask("AT+FTH=4\r", ERROR, 20, false), ERROR);
    Pc(std::string("AT+FTM=96\r"));
    for (int i = 0; i < 10 && FaxState() != s_fax_MsgRec; ++i) Step(false);
    ASSERT_EQ(FaxState(), s_fax_MsgRec);
    if (vl_Answered) {
      // The network answers the announcement at once.
      for (int i = 0; i < 10; ++i) {
        std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
        DSM_DATA_RX_BUFFER[0] = 25;
        DSM_DATA_RX_BUFFER[1] = FAX_DN_MSG_TRA;
        Frame();
        u8 a[64];
        for (u16 n; (n = dsm3_01ReadData(a, sizeof a, DSM_BUFFER_TYPE_DN)) > 0;) got.append(reinterpret_cast<char*>(a), n);
      }
      EXPECT_EQ(Until(CONNECT, 1, false), CONNECT);
    }
    EXPECT_EQ(Until(ERROR, 230, false), "<timeout>");
    EXPECT_EQ(Until(ERROR, 80, false), ERROR);
    EXPECT_EQ(FaxState(), s_fax_Idle);
  }
}

// ---------------------------------------------------------------- close

// Close gives back every block: queued uplink frames, stored frames from
// the network, the training-check buffer, the context.
TEST_F(FaxTest, CloseReleasesEverything) {
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(k);
    TearDown();
    SetUp();
    ASSERT_NO_FATAL_FAILURE(OpenFax(DSM_UR_9600_BPS, false));
    if (k == 0) {
      for (int i = 0; i < 150; ++i) Step();
      EXPECT_NE(p_fax->p_DnStatusMsgRd, nullptr) << "DIS stored";
    } else {
      ASSERT_NO_FATAL_FAILURE(ToBcsRec());
      ASSERT_EQ(Ask(Str(PcFrame({0xFF, 0x03, 0x43, '1'})), CONNECT, 10), CONNECT);
      ASSERT_NE(p_fax->p_UpMsgRd, nullptr);
    }
    Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_CLOSE_REQ, {0, DSM_CLOSE_ALL});
    Run();
    EXPECT_EQ(p_fax, nullptr);
    EXPECT_EQ(FaxState(), s_fax_Close);
    EXPECT_EQ(BlocksHeld(), v_Blocks);
  }
}

}  // namespace
