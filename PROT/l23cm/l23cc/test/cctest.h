// Call control on the kernel in task 9 beside the real CM router, with MM,
// the call supervisor SPC and the data services manager played by one test
// process that records what reaches them (with the virtual time).
//
//   class MyTest : public cctest::CcTest {};
//   TEST_F(MyTest, X) {
//     const u8 ti = MoCall();               // SETUP sent, MM connection up
//     Net({0x83, 0x02});                    // CALL PROCEEDING from the network
//     EXPECT_EQ(LastL3(), ...);             // the last message CC sent
//   }
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "cc.h"
#include "din3gd.h"
#include "hfda.h"
#include "hostcpu.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"

namespace cctest {

using l3proctest::Bytes;
using l3proctest::Cat;

struct Rec {
  t_OperationType op;
  u8 to, instance;
  Bytes body;
  u64 at;  // virtual ns
};
inline std::vector<Rec>* g_Got;

inline const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Got->push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver),
                    Bytes(b, b + n), hostcpu_Now()});
  return nullptr;
}
inline const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM}};
inline const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

constexpr u64 kMs = 1'000'000;
constexpr u64 kTickNs = 9'230'769;  // two TDMA frames

class CcTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    din3_GdClearReports();
    g_Got = &got;
    for (u8 p : {PROCESS_MM, PROCESS_SPC, PROCESS_DSM, PROCESS_SS, PROCESS_SMS, PROCESS_SPS, PROCESS_SPM})
      s_ProcessImplementationTable[p] = {&g_Desc, 0};
    rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
    rtktest_HostProcess(PROCESS_CC, s_cc_Null);
    cmr_InitTask();
    cc_InitTask();
    Codecs({0, 1, 9});
    StartTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
    StartTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
  }
  void TearDown() override { g_Got = nullptr; }

  // Codec preferences of the setup parameter block.
  static void Codecs(std::initializer_list<u8> codes) {
    u8* p = s_hee_SetupParam + 48;
    std::fill(p, p + 4, 9);
    std::copy(codes.begin(), codes.end(), p);
  }
  void Send(t_OperationType op, const Bytes& body, u8 from = PROCESS_MM, u64 ns = kMs) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_CMR));
    Run(ns);
  }
  // Runs for ns of virtual time with a kernel tick every two TDMA frames.
  void Run(u64 ns) {
    while (ns > 0) {
      const u64 step = std::min(ns, kTickNs - m_SinceTick);
      rtktest_RunFor(step);
      ns -= step;
      m_SinceTick += step;
      if (m_SinceTick == kTickNs) {
        m_SinceTick = 0;
        Tick();
        rtktest_RunFor(1);
      }
    }
  }
  // A CC message from the network through MM.
  void Net(const Bytes& l3) { Send(MMCM_DATA_IND, l3); }
  void Capi(t_OperationType op, const Bytes& body) { Send(op, body, PROCESS_SPC); }

  std::vector<Rec> To(u8 process) const {
    std::vector<Rec> v;
    for (const Rec& r : got)
      if (r.to == process) v.push_back(r);
    return v;
  }
  std::vector<Rec> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  // The CC messages sent to the network, in order.
  std::vector<Bytes> L3() const {
    std::vector<Bytes> v;
    for (const Rec& r : got)
      if (r.op == MMCM_DATA_REQ) v.push_back(r.body);
    return v;
  }
  Bytes LastL3() const { return l3proctest::Last(got, MMCM_DATA_REQ); }
  Bytes LastCapi(t_OperationType op) const { return l3proctest::Last(got, op); }
  const t_OperationDescriptor* State(u8 instance = 0) const {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_CC, instance, &s);
    return s;
  }

  // CAPI_CALL_SETUP_REQ: the eleven variable parameters (absent when empty).
  static Bytes SetupReq(const std::vector<Bytes>& vars) {
    Bytes b;
    for (size_t i = 0; i < 11; ++i) {
      const Bytes v = i < vars.size() ? vars[i] : Bytes{};
      b.push_back(static_cast<u8>(v.size()));
      b.insert(b.end(), v.begin(), v.end());
    }
    return b;
  }
  // A mobile-originated speech call up to Initiated (SETUP sent); its TI.
  u8 MoCall(const Bytes& req = SetupReq({})) {
    const size_t before = Of(CAPI_CALL_SETUP_CNF).size();
    Capi(CAPI_CALL_SETUP_REQ, req);
    EXPECT_EQ(Of(CAPI_CALL_SETUP_CNF).size(), before + 1);
    const u8 ti = Of(CAPI_CALL_SETUP_CNF).back().body[0];
    Send(MMCM_EST_CNF, {static_cast<u8>(ti << 4 | 3), 0xFF});
    return ti;
  }
  // ... and on to Active with CALL PROCEEDING and CONNECT.
  u8 ActiveMoCall() {
    const u8 ti = MoCall();
    const u8 n = static_cast<u8>((ti | 8) << 4 | 3);
    Net({n, 0x02});
    Net({n, 0x07});
    return ti;
  }
  // A traffic channel assigned (MM synchronisation indication).
  void Tch(u8 ti = 0) { Send(MMCM_SYNC_IND, {static_cast<u8>(ti << 4 | 3), 0x01, 0x01, 0x00}); }

  std::vector<Rec> got;
  u64 m_SinceTick = 0;
};

}  // namespace cctest
