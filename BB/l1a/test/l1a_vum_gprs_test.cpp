// Layer 1 in the whole handset on the test network's GPRS cell over
// virtual Um, in real time, with a test process in RR's place: packet
// access on CCCH with cause 0x78 from packet idle on the 51-multiframe,
// whose IMMEDIATE ASSIGNMENT from the packet control unit carries a
// Request Reference 256 frames early; tshark reads the run's capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "hostdspair.h"
#include "l1ahandset.h"
#include "l1avum.h"
#include "l1s.h"
#include "netlab.h"

namespace {

using l1ahandset::Seen;

constexpr u32 kHyperframe = 2715648;

std::string Shell(const std::string& cmd) {
  std::string out;
  FILE* f = popen(cmd.c_str(), "r");
  if (!f) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, f)) out += buf;
  pclose(f);
  return out;
}
bool TsharkInstalled() { return Shell("command -v tshark").find("tshark") != std::string::npos; }
std::string Malformed(const std::string& pcap) {
  return Shell("tshark -n -r " + pcap + " -Y _ws.malformed -T fields -e frame.number -e frame.protocols 2>/dev/null");
}

class L1VumGprs : public l1avum::PacketCell<> {};

TEST_F(L1VumGprs, PacketAccessOnCcchIsAnsweredWithAReferenceOf256FramesEarly) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "l1a_vum_gprs_access.pcap";
  PacketIdle(net, pcap);
  if (HasFatalFailure()) return;
  handset->RunFor(2 * kSecond);

  const l1avum::Assignment got = PacketAccess(0x78);
  const std::vector<l1avum::Burst>& bursts = got.bursts;
  const std::vector<u8>& ia = got.ia;
  ASSERT_FALSE(bursts.empty());
  for (const l1avum::Burst& a : bursts) {
    EXPECT_GE(a.ra, 0x78) << a.fn;
    EXPECT_LE(a.ra, 0x7E) << a.fn;
    EXPECT_TRUE(a.fn % 51 == 4 || a.fn % 51 == 5 || (a.fn % 51 >= 14 && a.fn % 51 <= 36) || a.fn % 51 == 45 ||
                a.fn % 51 == 46)
        << "not a RACH frame of the combined CCCH: " << a.fn;
  }
  ASSERT_FALSE(ia.empty()) << "no IMMEDIATE ASSIGNMENT for the access";
  EXPECT_EQ(ia[3] & 0x10, 0x10) << "not a TBF";
  EXPECT_EQ(ia[4] & 7, 7) << "the PDCH is on TS 7";

  // RR's strict match (RA and the burst's frame) finds none of the bursts;
  // the reference is the frame 256 before one of them.
  const u32 t1 = ia[8] >> 3, t3 = (ia[8] & 7) << 3 | ia[9] >> 5, t2 = ia[9] & 0x1F;
  auto names = [&](u32 fn) { return t1 == fn / 1326 % 32 && t3 == fn % 51 && t2 == fn % 26; };
  bool vl_Early = false;
  for (const l1avum::Burst& a : bursts) {
    if (a.ra != ia[7]) continue;
    EXPECT_FALSE(names(a.fn)) << "the PCU's reference is right now: NOTES section 4 is out of date";
    const u32 vl_Early256 = (a.fn + kHyperframe - 256) % kHyperframe;
    if (names(vl_Early256)) {
      vl_Early = true;
      std::printf("access burst RA 0x%02X at FN %u answered for FN %u\n", a.ra, a.fn, vl_Early256);
    }
  }
  EXPECT_TRUE(vl_Early) << "T1' " << t1 << " T3 " << t3 << " T2 " << t2;
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});

  // On the air: each burst a GSMTAP RACH at its frame; tshark decodes the
  // assignment with its packet uplink assignment, nothing malformed.
  handset.reset();
  if (!TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = net.dir + "/" + pcap;
  std::istringstream out(Shell("tshark -n -r " + file +
                             " -Y 'gsmtap.chan_type == 3 && gsmtap.uplink == 1' -T fields"
                             " -e gsmtap.frame_nr -e data.data 2>/dev/null"));
  std::vector<std::string> on_air, sent;
  for (std::string line; std::getline(out, line);) on_air.push_back(line);
  for (const l1avum::Burst& a : bursts) {
    char b[32];
    std::snprintf(b, sizeof b, "%u\t%02x", a.fn, a.ra);
    sent.push_back(b);
  }
  EXPECT_EQ(on_air, sent);
  char ra[8];
  std::snprintf(ra, sizeof ra, "%u", ia[7]);
  const std::string decoded =
      Shell("tshark -n -r " + file +
          " -Y 'gsm_a.dtap.msg_rr_type == 0x3f' -T fields -e gsm_a.rr.ra -e gsm_a.rr.rfn -e gsm_a.rr.tfi_assignment 2>/dev/null");
  EXPECT_NE(decoded.find(std::string(ra) + "\t"), std::string::npos) << decoded;
  EXPECT_EQ(Malformed(file), "");
}

}  // namespace
