// The whole booted handset on the test network (virtual Um, real time),
// with the default card and test processes only in the MMI's place:
// registration from power-on, the next power-on by TMSI, switch-off with
// IMSI detach, paging, the periodic update, the network's outages and a
// cell-broadcast page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "accessi.h"
#include "cbpage.h"
#include "guf.h"
#include "handsetlab.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "sapi.h"
#include "spb0int.h"
#include "spvcbi.h"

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
  std::string Subscriber() {
    return Vty("msc", std::string("show subscriber imsi ") + kImsi);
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
  const std::string pcap = "handset_lab_register.pcap";
  Start(pcap);
  if (HasFatalFailure()) return;

  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  const t_spn_AppiRegistrationInd ind = Indication(Registrations(2)[0]);
  EXPECT_EQ(ind.v_MccValue, 0x00F1);
  EXPECT_EQ(ind.v_MncValue, 0x0010);
  EXPECT_EQ(ind.v_LacIdentity, 1);
  EXPECT_EQ(ind.v_CellIdentity, 6969);
  EXPECT_EQ(ind.v_RoamingValue, 0);
  const Bytes tmsi1 = LociTmsi();
  const std::string sub = Subscriber();
  EXPECT_EQ(Line(sub, "LAC / cell ID"), "1 / 6969") << sub;

  // Power cut and on again with the same card: an update by the TMSI.
  const size_t mark = seen.size();
  PowerOn();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond, mark)) << Trail();
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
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
  auto requests = Fields(file, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x08",
                         {"gsm_a.dtap.updating_type", "e212.imsi", "3gpp.tmsi"});
  // A repeated SABM carries the same request again: one update each.
  requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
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

// The index of the first message seen from the nth on with that
// operation (and, given a test, passing it), or -1.
long FirstOf(const std::vector<Seen>& seen, size_t from, t_OperationType op,
             bool (*test)(const Seen&) = nullptr) {
  for (size_t i = from; i < seen.size(); ++i)
    if (seen[i].op == op && (test == nullptr || test(seen[i]))) return static_cast<long>(i);
  return -1;
}

// The index of the last end of an RR connection that RR told MM of (a
// release, an abort, an abort's confirmation) before the nth, or -1.
long LastEndBefore(const std::vector<Seen>& seen, size_t n) {
  for (size_t i = n; i-- > 0;)
    if (seen[i].from == PROCESS_RR &&
        (seen[i].op == RR_RELEASE_IND || seen[i].op == RR_ABORT_IND || seen[i].op == RR_ABORT_CNF))
      return static_cast<long>(i);
  return -1;
}

// An RR_ESTABLISH_REQ of MM with IMSI DETACH INDICATION.
bool DetachEstablishment(const Seen& s) {
  return s.from == PROCESS_MM && s.body.size() >= 5 && s.body[3] == 0x05 && (s.body[4] & 0x3F) == 0x01;
}

TEST_F(HandsetLab, SwitchOffDetachesTheImsiThenDeactivatesTheCard) {
  const std::string pcap = "handset_lab_detach.pcap";
  Start(pcap, {PROCESS_ACC});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  const Bytes tmsi = LociTmsi();

  // The switch-off from the MMI's place: the IMSI detach over the air,
  // then the card deactivated, then the confirmation.
  const size_t mark = seen.size();
  FromMmi(PROCESS_ACC, APPI_ACC_SWITCH_OFF_REQ, {0, 0, 0, 0});
  ASSERT_TRUE(hs().RunUntil([&] { return !Of(APPI_ACC_SWITCH_OFF_CNF, mark).empty(); }, 60 * kSecond)) << Trail();
  const long detach = FirstOf(seen, mark, RR_ESTABLISH_REQ, DetachEstablishment);
  const long deactivate = FirstOf(seen, mark, MOBI_SAP_DEACTIVATE_CARD_REQ);
  const long cnf = FirstOf(seen, mark, APPI_ACC_SWITCH_OFF_CNF);
  ASSERT_GE(detach, 0) << Trail();
  EXPECT_LT(detach, deactivate) << Trail();
  EXPECT_LT(deactivate, cnf) << Trail();
  EXPECT_EQ(seen[cnf].to, PROCESS_MMI);
  // The call, GPRS call and toolkit supervisors answered for themselves.
  for (auto [from, op] : {std::pair<u8, t_OperationType>{PROCESS_SPC, SPV_CALL_DISCONNECT_RSP},
                          {PROCESS_SPG, SPV_GCALL_DISCONNECT_RSP}, {PROCESS_STK, APPI_ACC_DEACTIVATE_CARD_RSP}}) {
    const long rsp = FirstOf(seen, mark, op);
    EXPECT_TRUE(rsp >= 0 && rsp < cnf && seen[rsp].from == from && seen[rsp].to == PROCESS_ACC)
        << "answer " << std::hex << op << Trail();
  }
  EXPECT_EQ(UnexpectedGd(), "");

  // The MSC took the detach: the subscriber is detached or gone.
  const std::string sub = Subscriber();
  EXPECT_TRUE(Line(sub, "IMSI detached") == "true" || sub.find("No subscriber") != std::string::npos) << sub;

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U Location Updating Request", "D Location Updating Accept",
                                                             "D Channel Release", "U IMSI Detach Indication"}),
            "");
  const auto detaches = Fields(file, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x01", {"3gpp.tmsi"});
  ASSERT_FALSE(detaches.empty());
  EXPECT_EQ(Tmsi(detaches[0]), tmsi);
}

// The MMI's switch-off, as the power key or a flat battery starts it: the
// SIM side is asked at once, and its IMSI detach, card deactivation and
// confirmation all come before the MMI asks the environment to switch off.
TEST_F(HandsetLab, MmiSwitchOffLetsTheSimSideDetachBeforeTheHandsetGoesOff) {
  constexpr t_OperationType k_PapSwitchOffInd = 0x295B, k_EnvSwitchOffReq = 0x0A11;
  Start("handset_lab_mmi_off.pcap", {PROCESS_ACC, PROCESS_ENV});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();

  const size_t mark = seen.size();
  Send(PROCESS_SPP, PROCESS_MMI, k_PapSwitchOffInd, Bytes(8, 0));
  ASSERT_TRUE(hs().RunUntil([&] { return !hs().Powered(); }, 60 * kSecond)) << Trail();
  const long req = FirstOf(seen, mark, APPI_ACC_SWITCH_OFF_REQ);
  const long detach = FirstOf(seen, mark, RR_ESTABLISH_REQ, DetachEstablishment);
  const long deactivate = FirstOf(seen, mark, MOBI_SAP_DEACTIVATE_CARD_REQ);
  const long cnf = FirstOf(seen, mark, APPI_ACC_SWITCH_OFF_CNF);
  const long off = FirstOf(seen, mark, k_EnvSwitchOffReq);
  ASSERT_GE(req, 0) << Trail();
  EXPECT_EQ(seen[req].from, PROCESS_MMI);
  ASSERT_GE(detach, 0) << Trail();
  EXPECT_LT(req, detach);
  EXPECT_LT(detach, deactivate) << Trail();
  EXPECT_LT(deactivate, cnf) << Trail();
  ASSERT_GE(off, 0) << Trail();
  EXPECT_LT(cnf, off) << Trail();
  EXPECT_EQ(seen[off].from, PROCESS_MMI);
  EXPECT_EQ(hs().SwitchOffs(), 1u);
  // The power-down's own reports (the environment's switch-off, the DSP's
  // dump) and nothing else.
  std::string gd = UnexpectedGd();
  for (const std::string k : {" 3C030100/1", " 19070B01/2"})
    if (const size_t at = gd.find(k); at != std::string::npos) gd.erase(at, k.size());
  EXPECT_EQ(gd, "");
}

TEST_F(HandsetLab, AnswersThePagingOfASilentCallAndCampsAgainAfterIt) {
  const std::string pcap = "handset_lab_paging.pcap";
  Start(pcap);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  const Bytes tmsi = LociTmsi();

  // The MSC pages the TMSI; the handset answers and holds the channel.
  const std::string call = std::string("subscriber imsi ") + kImsi + " silent-call ";
  const std::string started = Vty("msc", call + "start any signalling");
  ASSERT_TRUE(hs().RunUntil([] { return State(PROCESS_RR) != s_rrm_Idl; }, 30 * kSecond)) << started << Trail();
  hs().RunFor(10 * kSecond);
  EXPECT_NE(State(PROCESS_RR), s_rrm_Idl) << "the channel was not held";
  const std::string sub = Subscriber();

  // Stopped: the network releases, the handset camps again, still updated.
  const std::string stopped = Vty("msc", call + "stop");
  EXPECT_TRUE(hs().RunUntil([this] { return Idle(); }, 30 * kSecond)) << stopped << Trail();
  hs().RunFor(5 * kSecond);
  EXPECT_TRUE(Idle()) << Trail();
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"D Location Updating Accept", "D Channel Release",
                                                             "D Paging Request Type 1", "U Paging Response",
                                                             "D Channel Release"}),
            "");
  // Paged by the TMSI, answered with it.
  const auto paged = Fields(file, "gsm_a.dtap.msg_rr_type == 0x21 && 3gpp.tmsi", {"3gpp.tmsi"});
  ASSERT_FALSE(paged.empty());
  EXPECT_EQ(Tmsi(paged[0]), tmsi);
  const auto responses = Fields(file, "gsmtap.uplink == 1 && gsm_a.dtap.msg_rr_type == 0x27", {"3gpp.tmsi"});
  ASSERT_FALSE(responses.empty());
  EXPECT_EQ(Tmsi(responses[0]), tmsi);
  // The access that the network assigned a channel for was the answer to
  // a paging for any channel (RA 100xxxxx).
  const auto assigned = Fields(file, "gsm_a.dtap.msg_rr_type == 0x3f", {"gsm_a.rr.ra"});
  ASSERT_FALSE(assigned.empty());
  EXPECT_EQ(std::stoi(assigned.back()) >> 5, 4) << assigned.back();
}

// An RR_ESTABLISH_REQ of MM with LOCATION UPDATING REQUEST.
bool LuEstablishment(const Seen& s) {
  return s.from == PROCESS_MM && s.body.size() >= 6 && s.body[3] == 0x05 && (s.body[4] & 0x3F) == 0x08;
}
u8 LuType(const Seen& s) { return s.body[5] & 0x03; }

std::vector<Seen> Updates(const std::vector<Seen>& seen, size_t from = 0) {
  std::vector<Seen> out;
  for (size_t i = from; i < seen.size(); ++i)
    if (seen[i].op == RR_ESTABLISH_REQ && LuEstablishment(seen[i])) out.push_back(seen[i]);
  return out;
}

// The cell's T3212 is 1 decihour in this network (netlab_cs_t3212).
TEST_F(HandsetLab, UpdatesPeriodicallyOnceT3212HasRunOut) {
  const std::string pcap = "handset_lab_periodic.pcap";
  Start(pcap);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  const u64 camped = hs().Now();
  const Bytes tmsi = LociTmsi();
  const size_t mark = seen.size();
  constexpr u64 kT3212 = 6 * 60 * kSecond;

  // One periodic update, not before T3212 (from the return to idle) and
  // not long after it; accepted, camped again.
  ASSERT_TRUE(hs().RunUntil([&] { return !Updates(seen, mark).empty(); }, kT3212 + 60 * kSecond)) << Trail();
  const Seen lu = Updates(seen, mark)[0];
  EXPECT_EQ(LuType(lu), 1) << "periodic";
  EXPECT_GE(lu.at, camped + kT3212 - 30 * kSecond);
  // Nothing changed for the MMI's place: it is not told again.
  const size_t second = seen.size();
  ASSERT_TRUE(hs().RunUntil([&] { return !Of(RR_RELEASE_IND, second).empty() && LociUpdated() && Idle(); },
                            120 * kSecond))
      << Trail();
  hs().RunFor(30 * kSecond);
  EXPECT_EQ(Updates(seen, mark).size(), 1u);
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  const std::string file = CaptureFile();
  EXPECT_EQ(rrmlab::Malformed(file), "");
  auto requests = Fields(file, "gsmtap.uplink == 1 && gsm_a.dtap.msg_mm_type == 0x08",
                         {"gsm_a.dtap.updating_type", "3gpp.tmsi"});
  // A SABM repeated while the network is slow to answer it carries the same
  // request again: one update each.
  requests.erase(std::unique(requests.begin(), requests.end()), requests.end());
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].substr(0, 2), "1\t") << "periodic";
  EXPECT_EQ(Tmsi(requests[1].substr(2)), tmsi) << "by the TMSI";
  EXPECT_EQ(rrmlab::MissingInOrder(rrmlab::Messages(file), {"U Location Updating Request", "D Location Updating Accept",
                                                             "D Channel Release", "U Location Updating Request",
                                                             "D Location Updating Accept", "D Channel Release"}),
            "");
}

// The registration states that reached the MMI's place from the nth
// message seen on, as text: the state of each registration indication,
// "none" for each indication of no registration.
std::string States(const std::vector<Seen>& seen, size_t from) {
  std::string out;
  for (size_t i = from; i < seen.size(); ++i) {
    if (seen[i].to != PROCESS_MMI) continue;
    if (seen[i].op == APPI_NET_REGISTRATION_IND)
      out += " " + std::to_string(handsetlab::LabHandset::Indication(seen[i]).v_RegState);
    if (seen[i].op == APPI_NET_NO_REGISTRATION_IND) out += " none";
  }
  return out;
}

// The updates and the ends of RR connections from the nth message seen
// on, with their virtual times, as text.
std::string Attempts(const std::vector<Seen>& seen, size_t from = 0) {
  std::string out;
  char b[48];
  for (size_t i = from; i < seen.size(); ++i) {
    const Seen& s = seen[i];
    if (s.op == RR_ESTABLISH_REQ && LuEstablishment(s))
      std::snprintf(b, sizeof b, " LU@%.1f", s.at / 1e9);
    else if (s.from == PROCESS_RR && s.to == PROCESS_MM && s.op == RR_RELEASE_IND)
      std::snprintf(b, sizeof b, " rel(%u)@%.1f", s.body.size() > 1 ? s.body[1] : 255, s.at / 1e9);
    else if (s.from == PROCESS_RR && s.to == PROCESS_MM && s.op == RR_ABORT_IND)
      std::snprintf(b, sizeof b, " abort@%.1f", s.at / 1e9);
    else if (s.from == PROCESS_RR && s.to == PROCESS_MM && s.op == RR_ABORT_CNF)
      std::snprintf(b, sizeof b, " abortcnf@%.1f", s.at / 1e9);
    else if (s.from == PROCESS_MM && s.op == RR_ABORT_REQ)
      std::snprintf(b, sizeof b, " ABORT@%.1f", s.at / 1e9);
    else
      continue;
    out += b;
  }
  return out;
}

// The MSC stops once the update at power-on has gone out
// (netlab_cs_nomsc): the update fails, is retried on T3211 and given up
// after the fourth attempt, and the handset stays camped, not updated.
TEST_F(HandsetLab, MscStoppedInAnUpdateEndsInLimitedServiceAfterFourAttempts) {
  const std::string pcap = "handset_lab_nomsc.pcap";
  Start(pcap);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(hs().RunUntil([this] { return !Updates(seen).empty(); }, 120 * kSecond)) << Trail();
  ASSERT_TRUE(StopNow("msc"));

  // Given up: not updated, camped, neither T3211 nor T3213 running.
  ASSERT_TRUE(hs().RunUntil(
      [this] {
        return Updates(seen).size() >= 4 && State(PROCESS_MM) == s_mm_IdleNotUpdated &&
               State(PROCESS_RR) == s_rrm_Idl && !v_mma_ChkT3211_running && !v_mma_ChkT3213Running;
      },
      400 * kSecond))
      << Updates(seen).size() << " updates:" << Attempts(seen) << Trail();
  // After a random-access failure (release reason 6) the same attempt is
  // made again once T3213 has run out, after any other failure a new one
  // once T3211 has: four attempts in all.
  size_t attempts = 1;
  for (size_t i = 0, lu = 0; i < seen.size(); ++i) {
    if (seen[i].op != RR_ESTABLISH_REQ || !LuEstablishment(seen[i]) || lu++ == 0) continue;
    const long release = LastEndBefore(seen, i);
    ASSERT_GE(release, 0) << "update " << lu << " without an end of the connection before it" << Trail();
    const bool access =
        seen[release].op == RR_RELEASE_IND && seen[release].body.size() > 1 && seen[release].body[1] == 6;
    const u64 wait = access ? 4 * kSecond : 15 * kSecond;
    EXPECT_GE(seen[i].at - seen[release].at + kSecond / 10, wait) << "update " << lu << " too early";
    if (!access) ++attempts;
  }
  EXPECT_EQ(attempts, 4u) << Trail();
  std::printf("attempts:%s\nstates:%s\n", Attempts(seen).c_str(), States(seen, 0).c_str());
  const size_t mark = seen.size();
  const u32 pools = FewestBlocksInUse(20 * kSecond);
  hs().RunFor(20 * kSecond);
  EXPECT_EQ(Of(RR_ESTABLISH_REQ, mark).size(), 0u) << "given up after the fourth attempt";
  EXPECT_EQ(State(PROCESS_MM), s_mm_IdleNotUpdated);
  // Not updated on the card either (no TMSI, status 01), and T3212 in
  // place of T3211 for the next try.
  const Bytes loci = File(kEfLoci);
  ASSERT_EQ(loci.size(), 11u);
  EXPECT_EQ(Bytes(loci.begin(), loci.begin() + 4), Bytes(4, 0xFF));
  EXPECT_EQ(loci[10], 0x01);
  EXPECT_EQ(v_mma_UpdateStatus, 1);
  EXPECT_GE(v_mma_AttemptCounter, 4);
  EXPECT_TRUE(v_mma_ChkT3212Running);
  EXPECT_TRUE(Registrations(2).empty()) << States(seen, 0);
  EXPECT_FALSE(States(seen, 0).empty());
  EXPECT_LE(FewestBlocksInUse(20 * kSecond), pools) << "pools grew while idle";
  EXPECT_TRUE(hs().Powered());
  EXPECT_EQ(UnexpectedGd(), "");

  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(CaptureFile()), "");
}

// The BTS stops while the handset is camped, registered
// (netlab_cs_nobts): the cell is lost, the MMI's place learns the
// handset has no normal service, and it goes on searching without a
// report or a leak.
TEST_F(HandsetLab, BtsStoppedWhileCampedEndsInNoService) {
  const std::string pcap = "handset_lab_nobts.pcap";
  Start(pcap);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RegisteredAndIdle(120 * kSecond)) << Trail();
  hs().RunFor(5 * kSecond);
  const size_t mark = seen.size();
  ASSERT_TRUE(StopNow("bts"));

  ASSERT_TRUE(hs().RunUntil([&] { return !States(seen, mark).empty(); }, 120 * kSecond)) << Trail();
  EXPECT_TRUE(Registrations(2, mark).empty()) << States(seen, mark);
  EXPECT_NE(State(PROCESS_RR), s_rrm_Idl);
  const u32 pools = FewestBlocksInUse(30 * kSecond);
  hs().RunFor(30 * kSecond);
  EXPECT_LE(FewestBlocksInUse(30 * kSecond), pools) << "pools grew while searching";
  EXPECT_TRUE(Registrations(2, mark).empty()) << States(seen, mark);
  EXPECT_TRUE(hs().Powered());
  EXPECT_EQ(UnexpectedGd(), "");
  std::printf("states after the outage:%s\n", States(seen, mark).c_str());
}

// The CBCH blocks of a whole page on the network's downlink (the block
// type octet and 22 octets, four in a row from sequence number 0), within
// that long; empty when the network sends no CBCH at all, "none" in
// `why` then, else what was seen.
std::vector<Bytes> TapPage(const netlab::Network& net, int seconds, std::string* why) {
  netlab::Downlink dl(net);
  std::vector<Bytes> page;
  size_t cbch = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  netlab::Block b;
  while (page.size() < 4 && std::chrono::steady_clock::now() < end && dl.Open()) {
    if (!dl.Receive(b, 500) || b.sub_type != 15 || b.payload.size() != 23) continue;
    ++cbch;
    const u8 seq = b.payload[0] & 0x0F;
    if (seq == page.size()) page.push_back(b.payload);
    else page.clear();
  }
  *why = dl.Open() ? std::to_string(cbch) + " CBCH blocks" : "downlink not open: " + dl.Error();
  if (cbch == 0) page.clear();
  return page;
}

// The network's cell (netlab_cs_cbch) has a CBCH on TS0's SDCCH/4; the BSC
// broadcasts one page as its default message. The MMI's place chooses
// every identifier: RR reads the CBCH and hands the page as it was sent to
// the cell-broadcast supervisor, which decodes it for the MMI's place.
TEST_F(HandsetLab, CellBroadcastPageReachesTheMmiAsSent) {
  ASSERT_TRUE(net.Ready()) << net.Error();
  const char kText[] = "Live broadcast on cell 6969";
  const Bytes page = cbpage::Page(0x4321, 50, kText);  // scope 1, code 0x032, update 1
  const std::string sent = Vty("bsc", "bts 0 smscb-command default 4 " + handsetlab::Hex(page));
  ASSERT_EQ(sent.find('%'), std::string::npos) << sent;
  std::string why;
  const std::vector<Bytes> tap = TapPage(net, 30, &why);
  if (tap.empty() && why.rfind("0 CBCH", 0) == 0) GTEST_SKIP() << "the network sends no CBCH on virtual Um";
  ASSERT_EQ(tap.size(), 4u) << why;
  Bytes aired;
  for (const Bytes& block : tap) aired.insert(aired.end(), block.begin() + 1, block.end());
  ASSERT_EQ(aired, page) << "the network's page";
  EXPECT_EQ(tap[3][0] & 0x10, 0x10) << "last block";

  Start("handset_lab_cbch.pcap", {PROCESS_SPB});
  if (HasFatalFailure()) return;
  ASSERT_TRUE(RunUntilRegistered(120 * kSecond)) << Trail();
  ASSERT_TRUE(hs().RunUntil(
      [this] { return State(PROCESS_RR) == s_rrm_Idl && s_spb_InitStatus.v_InitCbmi == SPB_INIT_DONE; },
      60 * kSecond))
      << Trail();
  t_spb_AppiOneByte choice{};
  choice.v_Value = SPB_CHOICE_ALL;
  const u8* c = reinterpret_cast<const u8*>(&choice);
  FromMmi(PROCESS_SPB, APPI_CB_ACTIVE_FILTER_REQ, Bytes(c + sizeof(t_MsgHeader), c + sizeof choice));
  ASSERT_TRUE(Await(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND, 60 * kSecond)) << Trail();

  // RR's page for the supervisor: the 88 octets as the BSC was given them.
  const auto data = Sent(PROCESS_RR, PROCESS_SPB, CAPI_RMI_SMSCB_DATA_IND);
  ASSERT_FALSE(data.empty());
  Bytes lv = {88};
  lv.insert(lv.end(), page.begin(), page.end());
  EXPECT_NE(std::search(data[0].body.begin(), data[0].body.end(), lv.begin(), lv.end()), data[0].body.end())
      << handsetlab::Hex(data[0].body);
  // The supervisor's decoding for the MMI's place.
  const Seen ind = Sent(PROCESS_SPB, PROCESS_MMI, APPI_CB_RECEIVE_MSG_IND)[0];
  t_spb_DecodedSmsCb d{};
  const size_t at = sizeof(t_upv_AppiMsgHeader) - sizeof(t_MsgHeader);
  ASSERT_GE(ind.body.size(), at + sizeof d);
  std::memcpy(&d, ind.body.data() + at, sizeof d);
  EXPECT_EQ(d.v_MsgId, 50);
  EXPECT_EQ(d.s_SerialNumber.v_GeoScope, 1);
  EXPECT_EQ(d.s_SerialNumber.v_MsgCode, 0x032);
  EXPECT_EQ(d.s_SerialNumber.v_UpdateNumber, 1);
  EXPECT_EQ(d.s_Page.v_PageNumber, 1);
  EXPECT_EQ(d.s_Page.v_MaxPages, 1);
  EXPECT_STREQ(d.a_Data, kText);
  EXPECT_EQ(UnexpectedGd(), "");

  // The handset's capture as tshark reads it: the page from its blocks.
  const std::string file = CaptureFile();
  handset.reset();
  if (!rrmlab::TsharkInstalled()) GTEST_SKIP() << "tshark not installed: capture not read";
  EXPECT_EQ(rrmlab::Malformed(file), "");
  const auto pages = Fields(file, "gsm_cbs.message-identifier",
                            {"gsm_cbs.message-identifier", "gsm_cbs.serial_number", "gsm_cbs.current_page",
                             "gsm_cbs.total_pages", "gsm_cbs.message_content"});
  ASSERT_FALSE(pages.empty());
  EXPECT_EQ(pages[0], "50\t0x4321\t1\t1\t" + std::string(kText));
}

}  // namespace
