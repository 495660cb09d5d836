// The booted handset as a class 1 fax modem for a PC on UART 0, against the
// cell's small network, whose fax side plays the far fax machine: a page
// sent over a call the PC makes, in virtual time.
#include <gtest/gtest.h>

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

Bytes Page(size_t n) {
  Bytes v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(i * 13 + (i >> 6));
  v[20] = 0x10;
  return v;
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

TEST_F(Fax, PageSentOverACallFromThePc) {
  ASSERT_NO_FATAL_FAILURE(BootOnSmallNet());
  ASSERT_NE(Ask("AT+FCLASS=1\r", OK).find("OK"), std::string::npos);
  const u64 t0 = handset->Now();
  std::string s = Ask("ATD1234\r", OK, 60 * kSecond);
  ASSERT_EQ(hostair_MscState(0).a_Bearer.size() > 1 ? hostair_MscState(0).a_Bearer[1] & 7 : 0, 3) << s;
  std::vector<u8> f = Fcfs(s);
  if (f.size() < 2) {
    s += Ask("AT+FRH=3\r", OK);
    f = Fcfs(s);
  }
  ASSERT_EQ(f, (std::vector<u8>{0x40, 0x80})) << s;  // CSI, DIS
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  ASSERT_EQ(Ask(std::string(reinterpret_cast<const char*>(PcFrame({0xFF, 0x03, 0x43, '1'}).data()), 6), CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x83, 0x00, 0x46, 0x04}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  Pc(Bytes(1800, 0));
  Pc(Bytes{0x10, 0x03});
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x84});  // CFR
  ASSERT_EQ(Ask("AT+FTM=96\r", CONNECT), CONNECT);
  const Bytes page = Page(4000);
  Pc(PcFrame(page));
  ASSERT_EQ(Until(OK, 60 * kSecond), OK);
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0x2F}));
  ASSERT_EQ(Until(OK), OK);
  ASSERT_EQ(Fcfs(Ask("AT+FRH=3\r", OK)), std::vector<u8>{0x8C});  // MCF
  ASSERT_EQ(Ask("AT+FTH=3\r", CONNECT), CONNECT);
  Pc(PcFrame({0xFF, 0x13, 0xFB}));
  ASSERT_EQ(Until(OK), OK);
  handset->RunFor(kSecond);  // the closing flags
  const double secs = static_cast<double>(handset->Now() - t0) / kSecond;
  const t_air_FaxState& n = hostair_FaxState();
  ASSERT_GE(n.a_Page.size(), page.size());
  EXPECT_EQ(Bytes(n.a_Page.begin(), n.a_Page.begin() + static_cast<long>(page.size())), page);
  EXPECT_TRUE(n.v_Dcn);
  std::printf("page of %zu octets sent at 9600 bit/s: %.1f s from ATD (page data alone %.1f s)\n", page.size(), secs,
              page.size() * 8 / 9600.0);
  RecordProperty("fax_send_ms", static_cast<int>(secs * 1000));
  Pc(std::string("ATH\r"));
  EXPECT_TRUE(handset->RunUntil([] { return hostair_MscState(0).v_Releases == 1; }, 30 * kSecond));
}

}  // namespace
