// The whole handset on the default virtual cell, the test scripting the
// network side as the MSC: messages between processes recorded (those the
// filter keeps), and a location update played to the end.
//
//   class MyTest : public handsetcell::OnCell {};
//   TEST_F(MyTest, Registers) {
//     Start(hostsim::DefaultProfile());
//     ASSERT_TRUE(Register());             // LU, authentication, TMSI, release
//     ASSERT_NE(Sent(PROCESS_SPC, PROCESS_CMR, CAPI_CALL_SETUP_REQ), nullptr);
//   }
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handsetgd.h"
#include "harness.h"
#include "hostcellnet.h"
#include "hostsim.h"
#include "mma0int.h"
#include "rrm0int.h"
#include "rtke.h"
#include "spn.h"

namespace handsetcell {

using Bytes = std::vector<u8>;
constexpr u64 kSecond = 1'000'000'000ull;

inline bool ExpectedGd(u32 code) { return HandsetExpectedGd(code); }

struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
  u64 at;
};

// The lab's RAND, what the card's test algorithm makes of it with its Ki,
// and what the scripted MSC gives.
inline const Bytes kRand = {0x2c, 0xfa, 0x49, 0x83, 0xfe, 0x23, 0x8c, 0xf2,
                            0xa9, 0xcd, 0xc4, 0x88, 0x75, 0x6d, 0x6c, 0xb9};
inline const Bytes kSres = {0x0e, 0x79, 0x6d, 0x40};
inline const Bytes kTmsi = {0x8A, 0x5B, 0x00, 0x01};
inline const Bytes kLai = {0x00, 0xF1, 0x10, 0x00, 0x01};

// A small-network cell on its own carrier with the PLMN's three octets in
// place of 001-01 in its system information (vp_Reject: the MSC's cause
// for a location update, 0 to accept).
inline t_air_Cell PlmnCell(u16 vp_Carrier, u8 vp_Bsic, s16 vp_Level, const Bytes& vp_Plmn, u8 vp_Reject = 0) {
  t_air_Cell c = hostair_DefaultCell();
  c.v_Carrier = vp_Carrier;
  c.v_Bsic = vp_Bsic;
  c.v_LevelDbm = vp_Level;
  c.s_Msc.v_On = true;
  c.s_Msc.v_Name = "Test Net";
  c.s_Msc.v_Reject = vp_Reject;
  const Bytes home = {0x00, 0xF1, 0x10};
  for (auto* blocks : {&c.a_Bcch, &c.a_BcchExt})
    for (std::vector<u8>& b : *blocks) {
      auto i = std::search(b.begin(), b.end(), home.begin(), home.end());
      if (i != b.end()) std::copy(vp_Plmn.begin(), vp_Plmn.end(), i);
    }
  return c;
}

// Which messages a test records: by transmitting and receiving process and
// operation.
using Filter = bool (*)(u8 from, u8 to, t_OperationType op);

class OnCell : public ::testing::Test {
 protected:
  // Boots the handset with this card on these cells (the default cell
  // without any), recording what the filter keeps (all messages without
  // one); with a capture, GSMTAP goes to a temporary file `pcap`.
  void Start(hostsim::SimProfile vp_Card, Filter vp_Filter = nullptr, std::vector<t_air_Cell> vp_Cells = {},
             bool vp_Capture = false) {
    if (vp_Capture) {
      char name[] = "/tmp/handset-air-XXXXXX";
      const int fd = mkstemp(name);
      ASSERT_GE(fd, 0);
      close(fd);
      pcap = name;
    }
    card = std::make_unique<hostsim::SimCard>(std::move(vp_Card));
    harness::Options o;
    o.real_time = realTime;
    o.sim_card = card.get();
    o.gsmtap_pcap = pcap;
    if (!vp_Cells.empty()) o.cells = std::move(vp_Cells);
    handset = std::make_unique<harness::Handset>(o);
    filter = vp_Filter;
    Current() = this;
    ASSERT_TRUE(handset->PowerOn());
    previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    installed = true;
  }
  // Set before Start: virtual time never runs ahead of the wall clock
  // (a real program at the far end).
  bool realTime = false;
  void TearDown() override {
    if (installed) p_RtkProcessTracePoint2 = previous;
    installed = false;
    handset.reset();
    Current() = nullptr;
    hostsim_InsertCard(nullptr);
    if (!pcap.empty()) std::remove(pcap.c_str());
  }

  std::vector<Seen> Of(t_OperationType op) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.op == op) out.push_back(s);
    return out;
  }
  // The first message of this type from index `from` of seen on, or null.
  const Seen* SeenSince(size_t from, t_OperationType op) const {
    for (size_t i = from; i < seen.size(); ++i)
      if (seen[i].op == op) return &seen[i];
    return nullptr;
  }
  // The last message of this type between the two processes, or null.
  const Seen* Sent(u8 from, u8 to, t_OperationType op) const {
    const Seen* found = nullptr;
    for (const Seen& s : seen)
      if (s.from == from && s.to == to && s.op == op) found = &s;
    return found;
  }
  bool AwaitSent(u8 from, u8 to, t_OperationType op, u64 max_ns = 10 * kSecond) {
    return handset->RunUntil([&] { return Sent(from, to, op) != nullptr; }, max_ns);
  }
  static const t_OperationDescriptor* State(u8 process) {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(process, 0, &s);
    return s;
  }
  // The network's message on SAPI 0, then until the peer took one more
  // message of that type (N(SD) masked) from the handset.
  bool Exchange(const Bytes& down, u8 pd, u8 type, Bytes* up = nullptr) {
    const size_t before = Count(pd, type);
    if (!down.empty()) handset->Inject([down] { hostair_NetSend(0, 0, down); });
    return handset->RunUntil([&] { return Count(pd, type) > before && (Last(pd, type, up), true); }, 10 * kSecond);
  }
  // Messages of this protocol and type the peer took on SAPI 0.
  static size_t Count(u8 pd, u8 type) {
    size_t n = 0;
    for (const t_air_NetMsg& m : hostair_NetReceived(0))
      n += !m.v_Sacch && m.v_Sapi == 0 && m.a_L3.size() >= 2 && (m.a_L3[0] & 0x0F) == pd &&
           (m.a_L3[1] & 0x3F) == type;
    return n;
  }
  static void Last(u8 pd, u8 type, Bytes* up) {
    if (up == nullptr) return;
    for (const t_air_NetMsg& m : hostair_NetReceived(0))
      if (!m.v_Sacch && m.v_Sapi == 0 && m.a_L3.size() >= 2 && (m.a_L3[0] & 0x0F) == pd &&
          (m.a_L3[1] & 0x3F) == type)
        *up = m.a_L3;
  }
  static t_spn_AppiRegistrationInd Indication(const Seen& s) {
    t_spn_AppiRegistrationInd ind{};
    const size_t n = std::min(s.body.size(), sizeof ind - sizeof(t_MsgHeader));
    std::memcpy(reinterpret_cast<u8*>(&ind) + sizeof(t_MsgHeader), s.body.data(), n);
    return ind;
  }
  // The first registration indication with state 2 (normal service).
  const Seen* Registered() const {
    for (const Seen& s : seen)
      if (s.op == APPI_NET_REGISTRATION_IND && Indication(s).v_RegState == 2) return &s;
    return nullptr;
  }
  // The scripted MSC's answers to the handset's own location update:
  // AUTHENTICATION REQUEST with the lab RAND, LOCATION UPDATING ACCEPT with
  // a TMSI, CHANNEL RELEASE; true once registered and idle.
  // vp_Sent: the request may have come already (the test was busy).
  ::testing::AssertionResult Register(bool vp_Sent = false) {
    if (!(vp_Sent && Count(0x05, 0x08) > 0) && !Exchange({}, 0x05, 0x08))
      return ::testing::AssertionFailure() << "no LOCATION UPDATING REQUEST";
    Bytes auth = {0x05, 0x12, 0x00};
    auth.insert(auth.end(), kRand.begin(), kRand.end());
    if (!Exchange(auth, 0x05, 0x14)) return ::testing::AssertionFailure() << "no AUTHENTICATION RESPONSE";
    Bytes accept = {0x05, 0x02};
    accept.insert(accept.end(), kLai.begin(), kLai.end());
    accept.insert(accept.end(), {0x17, 0x05, 0xF4});
    accept.insert(accept.end(), kTmsi.begin(), kTmsi.end());
    if (!Exchange(accept, 0x05, 0x1B)) return ::testing::AssertionFailure() << "no TMSI REALLOCATION COMPLETE";
    handset->Inject([] { hostair_NetSend(0, 0, {0x06, 0x0D, 0x00}); });
    if (!handset->RunUntil(
            [this] {
              return Registered() != nullptr && State(PROCESS_RR) == s_rrm_Idl && State(PROCESS_MM) == s_mm_IdleUpdated;
            },
            30 * kSecond))
      return ::testing::AssertionFailure() << "not registered and idle after the release";
    return ::testing::AssertionSuccess();
  }
  // PAGING REQUEST TYPE 1 (protocol RR, 0x06) for the TMSI Register gave,
  // in the paging blocks of the next eight multiframes.
  void PageByTmsi() {
    handset->Inject([] {
      const t_air_Cell* c = hostair_Cell(0);
      Bytes page = {0x25, 0x06, 0x21, 0x00, 0x05, 0xF4};
      page.insert(page.end(), kTmsi.begin(), kTmsi.end());
      page.resize(AIR_BLOCK, 0x2B);
      const u32 now = hostair_CellFn(*c, static_cast<s64>(hostcpu_Now() * 13 / 12000));
      for (u32 mf = 1; mf <= 8; ++mf)
        for (u8 b = c->v_BsAgBlksRes; b < (c->v_Combined ? 3 : 9); ++b)
          hostair_Page(0, hostair_CcchBlockFn(now + 51 * mf, b), page);
    });
  }

  std::string pcap;
  std::unique_ptr<hostsim::SimCard> card;
  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;

 private:
  static OnCell*& Current() {
    static OnCell* current = nullptr;
    return current;
  }
  static void Capture(t_MsgHeader* m) {
    OnCell* t = Current();
    if (t != nullptr) {
      const u8 f = rtk_IdentityProcess(m->s_Transmitter), r = rtk_IdentityProcess(m->s_Receiver);
      if (t->filter == nullptr || t->filter(f, r, m->v_OperationType)) {
        const u8* b = reinterpret_cast<const u8*>(m + 1);
        const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
        t->seen.push_back({f, r, m->v_OperationType, Bytes(b, b + n), t->handset->Now()});
      }
      if (t->previous) t->previous(m);
    }
  }

  Filter filter = nullptr;
  void (*previous)(t_MsgHeader*) = nullptr;
  bool installed = false;
};

}  // namespace handsetcell
