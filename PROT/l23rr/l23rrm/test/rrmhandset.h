// The whole handset with RR over the real layer 1 and the DSP stand-in's
// virtual cells: the test plays MM (its requests go to RR on the
// firmware's processor) and records every message RR sends or receives.
//
//   class MyTest : public rrmhandset::RrHandset {};
//   TEST_F(MyTest, X) { Start(); Activate(); ASSERT_TRUE(RunUntilSeen(RR_ACT_CNF, 30 * kSecond)); }
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hfda.h"
#include "rrm0int.h"
#include "rtke.h"
#include "rtkmsg.h"

namespace rrmhandset {

using Bytes = std::vector<u8>;

struct Seen {
  u8 from, to;
  t_OperationType op;
  Bytes body;
};
inline std::vector<Seen>* g_Seen = nullptr;
inline void (*g_Previous)(t_MsgHeader*);

inline void Capture(t_MsgHeader* m) {
  const u8 f = rtk_IdentityProcess(m->s_Transmitter), t = rtk_IdentityProcess(m->s_Receiver);
  if (g_Seen != nullptr && (f == PROCESS_RR || t == PROCESS_RR)) {
    const u8* b = reinterpret_cast<const u8*>(m + 1);
    const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
    g_Seen->push_back({f, t, m->v_OperationType, Bytes(b, b + n)});
  }
  if (g_Previous) g_Previous(m);
}

constexpr u64 kSecond = 1'000'000'000ull;

class RrHandset : public ::testing::Test {
 protected:
  // Powers the handset on with these cells on the air (and the air's
  // blocks copied to a GSMTAP capture at that path).
  void Start(std::vector<t_air_Cell> cells = {hostair_DefaultCell()}, const std::string& pcap = {}) {
    harness::Options o;
    o.cells = std::move(cells);
    o.gsmtap_pcap = pcap;
    Start(std::move(o));
  }
  // Powers the handset on with these options (virtual Um, real time).
  void Start(harness::Options o) {
    handset = std::make_unique<harness::Handset>(std::move(o));
    g_Seen = &seen;
    ASSERT_TRUE(hs().PowerOn());
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
  }
  void TearDown() override {
    if (handset) p_RtkProcessTracePoint2 = g_Previous;
    g_Seen = nullptr;
  }
  harness::Handset& hs() { return *handset; }
  const harness::Handset& hs() const { return *handset; }

  // A message from MM to RR, sent on the firmware's processor.
  void FromMm(t_OperationType op, const Bytes& body) { From(PROCESS_MM, op, body); }
  // A message from process `process` (MM, MAC, GMM ...) to RR, sent on the
  // firmware's processor.
  void From(u8 process, t_OperationType op, const Bytes& body) {
    hs().Inject([process, op, body] {
      const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
      m->v_Length = len;
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, process);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      Rtk05_10SendFilledMsgToProcess(m);
    });
  }
  // RR_ACT_REQ for 001/01 with IMSI 001010000000001 of access class 1, GSM
  // only (ms_mode 1; 3: GSM and GPRS); the bands E-GSM and DCS 1800.
  void Activate(u8 vp_MsMode = 1) {
    hs().Inject([] { rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14); });
    T_rr_act_req r{};
    r.imsi.length = 8;
    const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
    std::memcpy(r.imsi.imsi_con, imsi, 8);
    r.sel_plmn = {{0x00, 0xF1}, 0x10};
    r.ms_mode = vp_MsMode;
    r.ms_access_control_class[1] = 0x02;  // access class 1: its accesses are allowed
    const u8* p = reinterpret_cast<const u8*>(&r);
    FromMm(RR_ACT_REQ, Bytes(p, p + sizeof r));
  }
  std::vector<Seen> Of(t_OperationType op) const {
    std::vector<Seen> out;
    for (const Seen& s : seen)
      if (s.op == op) out.push_back(s);
    return out;
  }
  bool RunUntilSeen(t_OperationType op, u64 max_ns) {
    return hs().RunUntil([this, op] { return !Of(op).empty(); }, max_ns);
  }
  static u16 Field16(const Bytes& b, size_t at) {
    u16 v = 0;
    if (at + 2 <= b.size()) std::memcpy(&v, b.data() + at, 2);
    return v;
  }
  ::testing::AssertionResult NoBlockingGd() const {
    // RR's (0x0C) and layer 1's (0x13, 0x1B) reports.
    for (u32 i = 0; i < hs().GdCount(); ++i) {
      const t_din_GdReport r = hs().Gd(i);
      const u8 vl_Owner = static_cast<u8>(r.v_Code >> 24);
      if (r.v_Level == DIN_GD_BLOCKING && (vl_Owner == 0x0C || vl_Owner == 0x13 || vl_Owner == 0x1B)) {
        return ::testing::AssertionFailure() << std::hex << r.v_Code;
      }
    }
    return ::testing::AssertionSuccess();
  }
  const t_OperationDescriptor* State() const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
    return s;
  }

  std::unique_ptr<harness::Handset> handset;
  std::vector<Seen> seen;
};

}  // namespace rrmhandset
