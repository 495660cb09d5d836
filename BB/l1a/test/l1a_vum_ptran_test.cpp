// A packet transfer of layer 1 in the whole handset on the test network's
// GPRS cell over virtual Um, in real time: packet idle 51, a one-phase
// packet access (cause 0x78), the packet control unit's assignment (its
// Request Reference 256 frames early, taken here in RR's place); test
// processes stand in for MAC (the transfer with dynamic allocation on the
// assigned timeslot), RLU (RLC data blocks into layer 1's queue) and RLD
// (the blocks received). The USF of each downlink block grants the next
// block period; tshark reads the run's capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "hostdsp.h"
#include "l1aptran.h"
#include "l1avum.h"
#include "l1s.h"
#include "l1smsg.h"
#include "l3dissect.h"
#include "netlab.h"
#include "rtkpool.h"

namespace {

using l1ahandset::Seen;

constexpr u32 kHyperframe = 2715648;
constexpr u32 kTlli = 0xC2345678;  // MAC's (l1aptran::TransferReq)
enum : u8 { PT_DATA = 0, PT_CONTROL = 1, DUMMY_TYPE = 0x25, UL_ACK_NACK = 0x09 };

// An uplink RLC data block of the TBF in its coding scheme, BSN n mod
// 128, as a TBF of a one-phase access sends it before contention
// resolution: MAC header (countdown 15), TFI with the TLLI indicator, BSN,
// one length indicator, the TLLI, a complete LLC frame (the NULL command
// on SAPI 1 with its check sequence), fill.
l1aptran::RluBlock RlcBlock(const l1aptran::Tbf& t, u32 n) {
  l1aptran::RluBlock b = l1aptran::UplinkData(t, static_cast<u8>(n % 128), {0x2B});
  u8 f[5] = {0x01, 0xE0};
  const u32 fcs = hostdsp_Fcs(f, 2);
  for (u32 i = 0; i < 3; ++i) f[2 + i] = static_cast<u8>(fcs >> (8 * i));
  u8* d = b.a_Data;
  d[1] = static_cast<u8>((t.v_Tfi & 31) << 1 | 1);
  d[2] = static_cast<u8>((n % 128) << 1);  // E 0: a length indicator follows
  d[3] = static_cast<u8>(sizeof f << 2 | 1);
  for (u32 i = 0; i < 4; ++i) d[4 + i] = static_cast<u8>(kTlli >> (24 - 8 * i));
  std::memcpy(d + 8, f, sizeof f);
  return b;
}

// The radio blocks' first frames of the 52-multiframe.
constexpr u32 kBlockStart[12] = {0, 4, 8, 13, 17, 21, 26, 30, 34, 39, 43, 47};
// First frame of the radio block before the one that starts at vp_Fn
// (mod 42432), or 0xFFFF when vp_Fn starts none.
u32 PreviousBlock(u32 vp_Fn) {
  const u32 t = vp_Fn % 52;
  for (u32 k = 0; k < 12; ++k)
    if (kBlockStart[k] == t) {
      const u32 d = k == 0 ? 52 - kBlockStart[11] : kBlockStart[k] - kBlockStart[k - 1];
      return (vp_Fn + 42432 - d) % 42432;
    }
  return 0xFFFF;
}

class L1VumTransfer : public l1avum::PacketCell<l1aptran::TransferStandIn> {
 protected:
  // MAC: the TLLI for the dummy control block, then the uplink TBF with
  // dynamic allocation on the assigned timeslot, at once. The network's
  // assignment names no timing advance index: MAC takes 0 on the TBF's
  // timeslot, so that PTCCH is read and sent.
  t_OperationType Transfer(l1aptran::Tbf t) {
    if (t.v_Tai == 255) t.v_Tai = 0;
    t.v_Band = PH_BAND_DCS;
    Inject([] {
      t_req m{};
      m.s_Header.s_FsmHeader = {sizeof(t_l1s_Header) + sizeof(t_pack_update_TLLI), rtk_MakeIdentity(0, PROCESS_MAC),
                                rtk_MakeIdentity(0, PROCESS_L1S), MP_pack_update_TLLI_req};
      m.s_Header.v_queue_id = L1S_Q_TLLI;
      m.pack_update_TLLI = {{L1S_NOT_TIMED, L1S_NOT_TIMED}, kTlli};
      l1s19_0FifoSend(&m);
    });
    return StartTransfer(t);
  }
  // Runs the transfer for vp_Ns; RLU keeps IN_FLIGHT blocks not yet
  // confirmed in layer 1's queue, looking every 20 ms.
  void Run(const l1aptran::Tbf& t, u64 vp_Ns) {
    const u64 end = hostcpu_Now() + vp_Ns;
    while (hostcpu_Now() < end) {
      ASSERT_TRUE(handset->Powered()) << "switched off; reports " << testing::PrintToString(NewGds());
      while (queued < Confirmed().size() + IN_FLIGHT) QueueData(RlcBlock(t, queued++));
      handset->RunFor(20'000'000ull);
    }
  }
  // The BSN words confirmed to RLU, in order.
  static std::vector<u16> Confirmed() {
    std::vector<u16> v;
    for (const l1aptran::Got& g : GotOf(MP_pack_tx_PDCH_cnf)) {
      const t_pdu_transmitted& p = g.msg.pack_tx_PDCH_cnf.pdu_transmitted;
      for (u16 i = 0; i < p.length && i < L1_TX_BSN_MAX; ++i) v.push_back(p.bsn[i]);
    }
    return v;
  }
  // From the netlab folder's log of an element: the lines holding vp_Text.
  static std::vector<std::string> LogLines(const netlab::Network& net, const std::string& el, const std::string& text) {
    std::vector<std::string> v;
    std::ifstream f(net.dir + "/log/" + el + ".log");
    for (std::string line; std::getline(f, line);)
      if (line.find(text) != std::string::npos) v.push_back(line);
    return v;
  }
  // Packet idle, the access, the transfer for vp_Seconds. The network
  // counts the blocks it granted but did not get against N3101 and drops
  // the TBF at ten: those it grants from the access burst on, before its
  // assignment is on the air, and those whose frames it passes over when
  // its frame clock jumps (a late timer of the BTS). When it drops the
  // TBF, the test starts over with a handset booted anew.
  void Establish(const netlab::Network& net, const std::string& pcap, u32 vp_Seconds) {
    for (int k = 0;; ++k) {
      PacketIdle(net, pcap);
      if (HasFatalFailure()) return;
      handset->RunFor(2 * kSecond);
      const size_t n3101 = LogLines(net, "pcu", kN3101).size();
      const l1avum::Assignment a = PacketAccess(0x78, 0);
      ASSERT_FALSE(a.ia.empty()) << "no IMMEDIATE ASSIGNMENT for the access";
      ASSERT_TRUE(l1aptran::ParseUplinkAssignment(a.ia, &tbf));
      ASSERT_EQ(tbf.v_Arfcn, net.arfcn);
      std::printf("TBF: TS %u TFI %u USF %u CS-%u granularity %u TAI %u TA %u\n", tbf.v_Tn, tbf.v_Tfi, tbf.v_Usf,
                  tbf.v_Cs, tbf.v_Granularity, tbf.v_Tai, tbf.v_Ta);
      sent_before = handset->Vum()->Sent();
      started_at = hostcpu_Now();
      for (size_t i = 0; i < sizeof kCounted / sizeof kCounted[0]; ++i)
        counted[i] = LogLines(net, kCounted[i].element, kCounted[i].text).size();
      ASSERT_EQ(Transfer(tbf), MACPH_PACK_TRANSFER_CNF);
      // The TBF dropped: a new N3101 line for its TFI (another TBF, of an
      // earlier access, may go the same way meanwhile).
      const std::string vl_Tfi = "TFI=" + std::to_string(tbf.v_Tfi) + " ";
      auto dropped = [&] {
        const std::vector<std::string> l = LogLines(net, "pcu", kN3101);
        for (size_t i = n3101; i < l.size(); ++i)
          if (l[i].find(vl_Tfi) != std::string::npos) return true;
        return false;
      };
      for (u32 i = 0; i < vp_Seconds && !dropped(); ++i) Run(tbf, kSecond);
      if (HasFatalFailure()) return;
      if (!dropped()) return;
      ASSERT_LT(k, 4) << "the network dropped the TBF five times";
      std::printf("the network dropped the TBF (N3101); again\n");
      Restart();
    }
  }
  // The handset switched off, the stand-ins' hooks undone, for a new start.
  void Restart() {
    if (p_RtkProcessTracePoint2 == l1aptran::Capture) p_RtkProcessTracePoint2 = l1aptran::g_Chained;
    if (p_RtkProcessTracePoint2 == l1ahandset::Capture) p_RtkProcessTracePoint2 = l1ahandset::g_Previous;
    handset.reset();
    queued = 0;
  }
  enum : u32 { IN_FLIGHT = 6 };
  static constexpr const char* kN3101 = "N3101 exceeded";
  u32 queued = 0;
  l1aptran::Tbf tbf;
  u32 sent_before = 0;
  u64 started_at = 0;
  // Log lines counted over the transfer: the element and the text.
  struct t_Counted {
    const char* element;
    const char* text;
  };
  static constexpr t_Counted kCounted[] = {{"pcu", "Timeout for registered USF"},
                                           {"pcu", "FN jump"},
                                           {"bts", "vbts_fn_timer_cb"},
                                           {"pcu", "LLC [PCU -> SGSN] TBF(TFI="}};
  size_t counted[4] = {};
  // Lines of kCounted[i] since the transfer started.
  size_t Since(const netlab::Network& net, size_t i) const {
    return LogLines(net, kCounted[i].element, kCounted[i].text).size() - counted[i];
  }
};

TEST_F(L1VumTransfer, DownlinkBlocksReachRldAndTheUsfGrantsTheUplink) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  ASSERT_EQ(net.mode, "gprs");
  const std::string pcap = "l1a_vum_ptran.pcap";
  Establish(net, pcap, 6);
  if (HasFatalFailure()) return;
  const l1aptran::Tbf& t = tbf;
  const u32 sent = handset->Vum()->Sent() - sent_before;

  // RLD: the blocks of the timeslot, good, the dummy control blocks among
  // them; the network's answers by message type.
  struct Dl {
    u16 fn;
    u8 usf;
  };
  std::vector<Dl> dl;
  std::map<u8, u32> types;
  u32 blocks = 0;
  for (const l1aptran::Got& g : GotOf(MP_pack_rx_PDCH_ind)) {
    const t_pdu_received& r = g.msg.pack_rx_PDCH_ind.pdu_received;
    for (u16 k = 0; k < r.length && k < 4; ++k) {
      ++blocks;
      EXPECT_EQ(r.pdu_down_array[k].exec_time.qb, 625 * t.v_Tn);
      if (r.pdu_down_array[k].pdu_down.tfi_bfi == 1) continue;
      const u8* d = g.blocks[k].data;
      dl.push_back({r.pdu_down_array[k].exec_time.tdma_frame, static_cast<u8>(d[0] & 7)});
      if (d[0] >> 6 == PT_CONTROL) ++types[d[1] >> 2];
    }
  }
  const std::vector<u16> confirmed = Confirmed();
  std::printf("RLD: %u blocks, %zu good; control blocks by message type:", blocks, dl.size());
  for (const auto& [k, n] : types) std::printf(" 0x%02X x %u", k, n);
  std::printf("\nRLU: %u queued, %zu confirmed, %zu refused, T3180 %zu; %u datagrams sent\n", queued,
              confirmed.size(), GotOf(MP_pack_tx_PDCH_rej).size(), GotOf(MP_pack_T3180_expiry_ind).size(), sent);
  EXPECT_GT(dl.size(), 6 * 25u) << "about 50 blocks a second on the timeslot";
  EXPECT_GT(types[DUMMY_TYPE], 0u);
  EXPECT_GT(confirmed.size(), 5 * 25u);
  for (size_t i = 0; i < confirmed.size(); ++i) EXPECT_EQ(confirmed[i], i % 128) << i;
  EXPECT_TRUE(GotOf(MP_pack_tx_PDCH_rej).empty());
  EXPECT_GE(sent, confirmed.size());
  EXPECT_EQ(handset->Vum()->SendFailures(), 0u);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
  // PTCCH/D read (the network's entries are 127, none: the timing
  // advance stays the assignment's).
  std::printf("PTCCH/D blocks read %u, in error %u; timing advance %u\n", s_l1s_Dbg.Ptcch_OK, s_l1s_Dbg.Ptcch_KO,
              s_l1s_Lo.tran.current_ta);
  EXPECT_GT(s_l1s_Dbg.Ptcch_OK, 0u);
  EXPECT_EQ(s_l1s_Lo.tran.current_ta, t.v_Ta);

  // The grants: an uplink block in a block period only where the
  // downlink block before it carried the TBF's USF (granularity 1).
  std::map<u32, u8> usf;  // downlink blocks by first frame, mod 42432
  for (const Dl& d : dl) usf[d.fn] = d.usf;
  handset.reset();
  const std::string file = net.dir + "/" + pcap;
  const std::vector<std::string> up =
      fixture_Tshark(file, "-Y 'gsmtap.uplink == 1 && gsmtap.ts == " + std::to_string(t.v_Tn) +
                               "' -T fields -e gsmtap.frame_nr -e gsmtap.chan_type");
  std::map<u32, u32> up_types;
  std::vector<u32> ul;
  for (const std::string& l : up) {
    const u32 fn = static_cast<u32>(std::stoul(l));
    const u32 type = static_cast<u32>(std::stoul(l.substr(l.find('\t') + 1)));
    ++up_types[type];
    if (type == 13 || type == 11) ul.push_back(fn);
  }
  std::printf("uplink on TS %u by GSMTAP type:", t.v_Tn);
  for (const auto& [k, n] : up_types) std::printf(" %u x %u", k, n);
  std::printf("\n");
  ASSERT_FALSE(ul.empty());
  u32 granted = 0, checked = 0;
  for (u32 fn : ul) {
    const auto p = usf.find(PreviousBlock(fn % 42432));
    if (p == usf.end()) continue;  // the block before was not received
    ++checked;
    EXPECT_EQ(p->second, t.v_Usf) << "uplink block at FN " << fn << " not granted";
  }
  std::set<u32> ul_at;
  for (u32 fn : ul) ul_at.insert(fn % 42432);
  for (const auto& [fn, u] : usf) {
    if (u == t.v_Usf) {
      ++granted;
      continue;
    }
    u32 next = (fn + 4) % 42432;  // the block period after, across a PTCCH or idle frame
    if (PreviousBlock(next) != fn) next = (next + 1) % 42432;
    EXPECT_EQ(ul_at.count(next), 0u) << "an uplink block at FN mod 42432 " << next << " without a grant";
  }
  std::printf("grants %u, uplink blocks %zu, %u checked against the downlink block before\n", granted, ul.size(),
              checked);
  EXPECT_GT(checked, ul.size() / 2);

  // tshark: RLC/MAC both ways, PTCCH, nothing malformed.
  EXPECT_EQ(fixture_Tshark(file, "-Y _ws.malformed"), std::vector<std::string>{});
  const std::vector<std::string> data = fixture_Tshark(
      file, "-Y 'gsmtap.uplink == 1 && gsm_rlcmac.bsn' -T fields -e gsm_rlcmac.ul.tfi -e gsm_rlcmac.tlli");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data[0], std::to_string(t.v_Tfi) + "\t0xc2345678");
  EXPECT_FALSE(fixture_Tshark(file, "-Y 'gsmtap.uplink == 0 && gsm_rlcmac.usf'").empty());
  EXPECT_FALSE(fixture_Tshark(file, "-Y 'gsmtap.chan_type == 14 && gsmtap.uplink == 0'").empty());
  EXPECT_FALSE(fixture_Tshark(file, "-Y 'gsmtap.chan_type == 14 && gsmtap.uplink == 1'").empty());
  // The network's Packet Uplink Ack/Nack: contention resolved with the
  // TLLI, the window moving on with the blocks.
  const std::vector<std::string> acks = fixture_Tshark(
      file, "-Y 'gsm_rlcmac.dl.message_type == 9' -T fields -e gsm_rlcmac.tlli -e gsm_rlcmac.dl.starting_sequence_number");
  ASSERT_FALSE(acks.empty());
  u32 last_ssn = 0, max_ssn = 0;
  for (const std::string& l : acks) {
    EXPECT_EQ(l.substr(0, l.find('\t')), "0xc2345678");
    last_ssn = static_cast<u32>(std::stoul(l.substr(l.find('\t') + 1)));
    max_ssn = last_ssn > max_ssn ? last_ssn : max_ssn;
  }
  std::printf("Packet Uplink Ack/Nack: %zu, last starting sequence number %u\n", acks.size(), last_ssn);
  // The network took the first blocks in order (a block it misses later
  // holds the window: RLU's stand-in does not send it again).
  EXPECT_GE(max_ssn, 8u);

  // What the network made of it, from its elements' logs.
  const struct {
    const char* element;
    const char* text;
  } logs[] = {{"pcu", "Decoded premier TLLI"},      {"pcu", "RLC block"},
              {"pcu", "LLC [PCU -> SGSN]"},          {"pcu", "Timeout for registered USF"},
              {"pcu", "modifying uplink CS level"},  {"pcu", "N3101"},
              {"pcu", "UL RSSI"},                    {"sgsn", "c2345678"},
              {"bts", "vbts_fn_timer_cb"}};
  for (const auto& l : logs) {
    const std::vector<std::string> lines = LogLines(net, l.element, l.text);
    std::printf("%s log '%s': %zu lines%s%s\n", l.element, l.text, lines.size(), lines.empty() ? "" : ", last: ",
                lines.empty() ? "" : lines.back().c_str());
  }
}

// Twenty seconds of uplink data: the figures of a longer run, from the
// handset's side and from the network elements' logs.
TEST_F(L1VumTransfer, TwentySecondsOfUplinkData) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  Establish(net, "l1a_vum_ptran20.pcap", 20);
  if (HasFatalFailure()) return;
  const double seconds = static_cast<double>(hostcpu_Now() - started_at) / 1e9;
  const u32 sent = handset->Vum()->Sent() - sent_before;
  u32 good = 0, bad = 0, granted = 0, acks = 0;
  for (const l1aptran::Got& g : GotOf(MP_pack_rx_PDCH_ind)) {
    const t_pdu_received& r = g.msg.pack_rx_PDCH_ind.pdu_received;
    for (u16 k = 0; k < r.length && k < 4; ++k) {
      if (r.pdu_down_array[k].pdu_down.tfi_bfi == 1) {
        ++bad;
        continue;
      }
      ++good;
      const u8* d = g.blocks[k].data;
      if ((d[0] & 7) == tbf.v_Usf) ++granted;
      if (d[0] >> 6 == PT_CONTROL && d[1] >> 2 == UL_ACK_NACK && ((d[2] >> 1) & 31) == tbf.v_Tfi) ++acks;
    }
  }
  const u32 confirmed = static_cast<u32>(Confirmed().size());
  // The blocks the network took in order: each carries a whole LLC frame,
  // which the PCU passes to the SGSN. RLU's stand-in does not send a block
  // again, so one the network missed stops the count.
  const size_t forwarded = Since(net, 3);
  // Granted blocks of this TBF the PCU waited for in vain.
  size_t missed = 0;
  const std::vector<std::string> timeouts = LogLines(net, kCounted[0].element, kCounted[0].text);
  for (size_t i = counted[0]; i < timeouts.size(); ++i)
    missed += timeouts[i].find("TBF(TFI=" + std::to_string(tbf.v_Tfi) + " ") != std::string::npos ? 1 : 0;
  const t_air_LockStats& lock = handset->Vum()->Lock().Stats();
  std::printf("after %.1f s: downlink blocks %u good, %u bad; grants %u; uplink datagrams %u; data blocks sent %u; "
              "Packet Uplink Ack/Nack %u; T3180 %zu\n",
              seconds, good, bad, granted, sent, confirmed, acks, GotOf(MP_pack_T3180_expiry_ind).size());
  std::printf("network: LLC frames to the SGSN %zu, granted blocks the PCU missed %zu, PCU frame jumps %zu, BTS frame "
              "timer late %zu; frame lock: %u errors followed, %u outliers, largest %lld us\n",
              forwarded, missed, Since(net, 1), Since(net, 2), lock.v_Samples, lock.v_Outliers,
              static_cast<long long>(lock.v_MaxAbsNs / 1000));
  EXPECT_GT(confirmed, 20 * 25u);
  EXPECT_GT(acks, 0u);
  EXPECT_GT(forwarded, 0u);
  EXPECT_GE(sent, confirmed);
  EXPECT_EQ(NewGdsButDuplicateReads(), std::vector<u32>{});
}

}  // namespace
