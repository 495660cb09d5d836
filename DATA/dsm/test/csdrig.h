// Test rig of the circuit-switched data path: the data manager (task 11)
// and RLP (task 3) on the kernel fixture, recorders for call control, the
// fax adaptor and the MMI, and radio frames as the DSP exchanges them.
// Test support only.
#pragma once

#include <cstring>
#include <vector>

#include "din3gd.h"
#include "dsm0int.h"
#include "rtkmsgtest.h"

namespace csdrig {

using Bytes = std::vector<u8>;

struct Msg {
  u8 to;
  t_OperationType op;
  Bytes body;
};
inline std::vector<Msg> g_Got;

inline const t_OperationDescriptor* Record(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  g_Got.push_back({rtk_IdentityProcess(m->s_Receiver), m->v_OperationType,
                   Bytes(b, b + (m->v_Length > sizeof *m ? m->v_Length - sizeof *m : 0))});
  return nullptr;
}

inline std::vector<Msg> Of(t_OperationType op) {
  std::vector<Msg> v;
  for (const Msg& m : g_Got)
    if (m.op == op) v.push_back(m);
  return v;
}

inline bool HasGd(u32 code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == code) return true;
  return false;
}

inline void Send(u8 from, u8 to, t_OperationType op, const Bytes& body = {}) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + body.size())));
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(0, to), op, m);
}

// Bearer capabilities (length, contents): octet 3 with the capability,
// octets 4 and 5, 6, 6a (stop bit, data bits, user rate), 6b (parity),
// 6c (connection element).
inline Bytes Bc(u8 itc, u8 rate, u8 ce, u8 parity = DSM_NO_PARITY, bool eight = true, bool twoStop = false) {
  return {7,
          static_cast<u8>(0xA0 | itc),
          0x88,
          0xA1,
          0x21,
          static_cast<u8>((twoStop ? 0x40 : 0) | (eight ? 0x10 : 0) | rate),
          static_cast<u8>(0x20 | parity),
          static_cast<u8>(0x80 | ce << 5)};
}

// MOBI_DSM_OPEN_REQ as call control builds it.
inline Bytes OpenBody(const Bytes& bc, u8 ti = 0) {
  Bytes b = {ti, static_cast<u8>(bc[0] + 2), 1};
  b.insert(b.end(), bc.begin(), bc.end());
  return b;
}

// The processes hosted: DSM and RLP as built, or RLP as a recorder.
class CsdTest : public rtkmsgtest::KernelTest {
 protected:
  void Host(bool vp_RealRlp) {
    g_Got.clear();
    din3_GdClearReports();
    rtktest_HostProcess(PROCESS_DSM, s_dsm_Close);
    dsm0_01Init();
    if (vp_RealRlp) {
      rtktest_HostProcess(PROCESS_RLP, s_rlp_Close);
      rlp0_01Init();
    } else {
      rtktest_HostFunction(PROCESS_RLP, Record);
    }
    for (u8 p : {PROCESS_FAX, PROCESS_CMR, PROCESS_MMI}) rtktest_HostFunction(p, Record);
    for (u8 t : {3, 9, 11, 15}) StartTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  static void Run() { rtktest_RunUntilIdle(); }
  static void Open(const Bytes& bc, u8 ti = 0) {
    Send(PROCESS_CMR, PROCESS_DSM, MOBI_DSM_OPEN_REQ, OpenBody(bc, ti));
    Run();
  }
  static const t_OperationDescriptor* DsmState() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_DSM, 0, &s);
    return s;
  }
  // One radio frame of 20 ms: the received frame taken, the next one
  // written, the tasks run, two kernel ticks.
  static void Frame() {
    dsm4_02DownlinkData();
    dsm4_01UplinkData();
    Run();
    Tick(2);
    Run();
  }
};

}  // namespace csdrig
