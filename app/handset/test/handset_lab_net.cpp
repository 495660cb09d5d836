// The whole booted handset on the test network (virtual Um, real time),
// with the default card and test processes only in the MMI's place:
// registration from power-on, the next power-on by TMSI, switch-off with
// IMSI detach, paging, the periodic update and the network's outages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "accessi.h"
#include "handsetlab.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "sapi.h"

namespace {

using handsetlab::Bytes;
using handsetlab::Fields;
using handsetlab::HexBytes;
using handsetlab::kSecond;
using handsetlab::Seen;
using handsetlab::Tmsi;

constexpr u16 kEfLoci = 0x6F7E;
constexpr u16 kEfKc = 0x6F20;
const Bytes kLai = {0x00, 0xF1, 0x10, 0x00, 0x01};
const char kImsi[] = "001010000000001";

class HandsetLab : public handsetlab::LabHandset {
 protected:
  // EF LOCI holds a TMSI, the lab's LAI and status updated.
  bool LociUpdated() const {
    const Bytes l = File(kEfLoci);
    return l.size() == 11 && Bytes(l.begin(), l.begin() + 4) != Bytes(4, 0xFF) &&
           Bytes(l.begin() + 4, l.begin() + 9) == kLai && l[10] == 0x00;
  }
  Bytes LociTmsi() const {
    const Bytes l = File(kEfLoci);
    return l.size() >= 4 ? Bytes(l.begin(), l.begin() + 4) : Bytes{};
  }
  bool Idle() const { return State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated; }
  // Registered, EF LOCI written and the channel released: camped again.
  bool RegisteredAndIdle(u64 max_ns, size_t from = 0) {
    if (!RunUntilRegistered(max_ns, from)) return false;
    return hs().RunUntil([this] { return LociUpdated() && Idle(); }, 30 * kSecond);
  }
  static std::string Subscriber(const netlab::Network& net) {
    return rrmlab::Vty(net, "msc", std::string("show subscriber imsi ") + kImsi);
  }
};

// The value of a "Name: value" line of a VTY answer ("" when absent).
std::string Line(const std::string& text, const std::string& name) {
  const size_t at = text.find(name + ":");
  if (at == std::string::npos) return "";
  size_t v = at + name.size() + 1;
  while (v < text.size() && text[v] == ' ') ++v;
  return text.substr(v, text.find('\n', v) - v);
}

TEST_F(HandsetLab, RegistersFromPowerOnAndIdentifiesByTmsiAtTheNextPowerOn) {
  netlab::Network net;
  ASSERT_TRUE(net.Ready()) << net.Error();
  const std::string pcap = "handset_lab_register.pcap";
  StartOn(net, pcap);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  const t_spn_AppiRegistrationInd ind = Indication(Registrations(2)[0]);
  EXPECT_EQ(ind.v_MccValue, 0x00F1);
  EXPECT_EQ(ind.v_MncValue, 0x0010);
  EXPECT_EQ(ind.v_LacIdentity, 1);
  EXPECT_EQ(ind.v_CellIdentity, 6969);
  EXPECT_EQ(ind.v_RoamingValue, 0);
  const Bytes tmsi1 = LociTmsi();
  const std::string sub = Subscriber(net);
  EXPECT_EQ(Line(sub, "LAC / cell ID"), "1 / 6969") << sub;

  // Power cut and on again with the same card: an update by the TMSI.
  const size_t mark = seen.size();
  PowerOn();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond, mark)) << Trail();
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = rrmlab::Capture(net, pcap);
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file),
                                   {"U Location Updating Request", "D Authentication Request",
                                    "U Authentication Response", "D Location Updating Accept",
                                    "U TMSI Reallocation Complete", "D Channel Release",
                                    "U Location Updating Request", "D Location Updating Accept",
                                    "D Channel Release"}),
            "");
  // The first request, a normal update, names the IMSI; the second, an
  // IMSI attach, the TMSI that the first accept gave (and EF LOCI held).
  const auto requests = Fields(file, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x08",
                               {"gsm_a.dtap.updating_type", "e212.imsi", "3gpp.tmsi"});
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], std::string("0\t") + kImsi + "\t");
  EXPECT_EQ(requests[1].substr(0, 3), "2\t\t");
  const auto accepts = Fields(file, "gsm_a.dtap.msg_mm_type == 0x02", {"3gpp.tmsi"});
  ASSERT_EQ(accepts.size(), 2u);
  EXPECT_EQ(Tmsi(accepts[0]), tmsi1);
  EXPECT_EQ(Tmsi(requests[1].substr(requests[1].rfind('\t') + 1)), tmsi1);
  EXPECT_EQ(Tmsi(accepts[1]), LociTmsi());

  // Each RAND answered with the SRES of the card's algorithm; EF Kc holds
  // the last one's Kc.
  const auto rands = Fields(file, "gsm_a.dtap.msg_mm_type == 0x12", {"gsm_a.dtap.rand"});
  const auto sres = Fields(file, "gsm_a.dtap.msg_mm_type == 0x14", {"gsm_a.dtap.sres"});
  ASSERT_FALSE(rands.empty());
  ASSERT_EQ(rands.size(), sres.size());
  u8 kc[8] = {};
  for (size_t i = 0; i < rands.size(); ++i) {
    const Bytes rand = HexBytes(rands[i]);
    ASSERT_EQ(rand.size(), 16u);
    u8 s[4];
    hostsim::RunTestAlgorithm(card->Profile().ki, rand.data(), s, kc);
    EXPECT_EQ(HexBytes(sres[i]), Bytes(s, s + 4)) << "RAND " << rands[i];
  }
  const Bytes kcFile = File(kEfKc);
  ASSERT_EQ(kcFile.size(), 9u);
  EXPECT_EQ(Bytes(kcFile.begin(), kcFile.begin() + 8), Bytes(kc, kc + 8));
  EXPECT_LT(kcFile[8], 7);
}

}  // namespace
