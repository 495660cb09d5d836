// Start of every fax fuzz input: the kernel with its pools, a data
// manager context for a transparent fax call, and the fax adaptor opened
// in task 3 for a rate and a direction; the data manager drops what it
// gets. The fuzz target feeds the PC's octets or the network's frames and
// runs the task.
#pragma once

#include "fax0int.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"

namespace faxfuzz {

inline u32 g_Held;  // pool blocks held before the open

inline u32 BlocksHeld() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

inline const t_OperationDescriptor* Nobody(t_RtkObject*) { return nullptr; }

inline void Send(t_OperationType vp_Op, const std::vector<u8>& vp_Body = {}) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_DSM), rtk_MakeIdentity(0, PROCESS_FAX), vp_Op, m);
}

// vp_Setup: bits 0-1 the rate (9.6, 4.8, 2.4), bit 2 a call to the handset.
inline void Start(u8 vp_Setup) {
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel not started");
  din3_GdClearReports();
  const u8 ka_Ur[4] = {DSM_UR_9600_BPS, DSM_UR_4800_BPS, DSM_UR_2400_BPS, DSM_UR_9600_BPS};
  t_dsm_Service s{};
  s.v_UserRate = ka_Ur[vp_Setup & 3];
  s.v_CE = DSM_CE_TRANSPARENT;
  s.v_ITC = DSM_ITC_FAX;
  s.v_Origination = vp_Setup & 4 ? DSM_MTC : DSM_MOC;
  FUZZ_CHECK(dsm1_14Allocate(s) != nullptr, "context");
  v_dsm_Initialised = true;
  for (u8 p : {PROCESS_DSM, PROCESS_MMI, PROCESS_CMR}) rtktest_HostFunction(p, Nobody);
  rtktest_HostProcess(PROCESS_FAX, s_fax_Close);
  fax0_01Init();
  bool vl_Spawned[RTK_NB_TASK] = {};
  for (u8 p : {PROCESS_FAX, PROCESS_DSM, PROCESS_MMI, PROCESS_CMR}) {
    const u8 t = rtktest_TaskOf(p);
    if (vl_Spawned[t]) continue;
    vl_Spawned[t] = true;
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_RunUntilIdle();
  g_Held = BlocksHeld();
  Send(FAX_OPEN_REQ, std::vector<u8>(reinterpret_cast<const u8*>(&s), reinterpret_cast<const u8*>(&s) + sizeof s));
  rtktest_RunUntilIdle();
  FUZZ_CHECK(p_fax != nullptr, "fax adaptor open");
}

// The PC's side reads what it got; the queues and positions stay sound.
inline void Check() {
  u8 a[600];
  while (dsm3_01ReadData(a, sizeof a, DSM_BUFFER_TYPE_DN) > 0) {
  }
  if (const t_fax* c = p_fax) {
    FUZZ_CHECK(c->p_RdTcf <= c->p_WrTcf && c->p_WrTcf <= FAX_TCF_BUFFER, "training-check positions");
    FUZZ_CHECK(c->v_NbInputDataBytes <= sizeof c->a_InputDataBuffer, "input held");
    FUZZ_CHECK(c->v_RadioState <= FAX_USER_DATA, "reception state");
    FUZZ_CHECK(DSM_DATA_TX_BUFFER[0] <= 25, "uplink frame length");
    const t_fax_DnHdlc& h = *c->p_DnHdlc;
    FUZZ_CHECK(h.p_HdlcFrame == nullptr || h.p_HdlcFramePtr - h.p_HdlcFrame <= FAX_T30_MAX, "frame in its block");
  }
  FUZZ_CHECK(v_fax_T30Indice <= FAX_T30_MAX, "collected frame in its buffer");
  fuzzkit_CheckNoBlockingReport();
}

// Closes the adaptor: every block goes back.
inline void Close() {
  Send(FAX_CLOSE_REQ);
  rtktest_RunUntilIdle();
  FUZZ_CHECK(p_fax == nullptr, "closed");
  FUZZ_CHECK(BlocksHeld() == g_Held, "every block back");
}

}  // namespace faxfuzz
