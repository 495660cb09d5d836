// A supervisor process fed by a fuzz target: the process in task 14 on the
// kernel from power-on RAM, SIM access and SMM as recorders of pending
// requests that the input answers, the parameter store releasing what a
// save hands it, and everybody else dropping what they get.
//
//   spvrig::Start(PROCESS_SPP, a_spp_Init);
//   spp0_0InitProcess();
//   spvrig::Send(PROCESS_ENV, PROCESS_SPP, MOBI_ENV_SWITCHOFF_IND, {1});
//   spvrig::AnswerSim(PROCESS_SPP, in);   // the oldest request, from the input
//   spvrig::Run(PROCESS_SPP, in, ka_Events, ka_Steps);  // or the whole input
#pragma once

#include <deque>
#include <span>
#include <vector>

#include "accessi.h"
#include "fixture.h"
#include "fuzzkit.h"
#include "hfdfmm.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "upvi.h"

namespace spvrig {

using Bytes = std::vector<u8>;

struct Pending {
  t_ProcessIdentity server;
  t_OperationType op;
  u8 index, record;
};
inline std::deque<Pending> g_Sim;

inline void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

inline const t_OperationDescriptor* Sim(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const u16 n = m->v_Length > sizeof(t_MsgHeader) ? static_cast<u16>(m->v_Length - sizeof(t_MsgHeader)) : 0;
  if (g_Sim.size() < 64) g_Sim.push_back({m->s_Receiver, m->v_OperationType, n > 0 ? b[0] : u8{0}, n > 1 ? b[1] : u8{0}});
  return nullptr;
}

inline const t_OperationDescriptor* Fmm(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ && m->v_Length >= sizeof(t_fmm_SaveBlockNameRamReq))
    RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
  return nullptr;
}

inline const t_OperationDescriptor* Nobody(t_RtkObject*) { return nullptr; }

inline void Offer(u8 vp_IndexId) {
  t_upv_FileStatus& r = a_upv_StatusOfFile[vp_IndexId];
  r.v_Activation = UPV_STATUS_YES;
  r.v_Invalidation = UPV_STATUS_YES;
  r.v_AccessRead = UPV_AC_CHV1;
  r.v_AccessWrite = UPV_AC_CHV1;
}

// Power-on RAM, the kernel, the router, the recorders, and the process in
// task 14 (not yet initialised); SIM access normal, CHV1 verified.
inline bool Start(u8 vp_Process, const t_OperationDescriptor* pp_Initial) {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  rap1_7Init();
  g_Sim.clear();
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  rtktest_HostFunction(PROCESS_SAP, Sim);
  rtktest_HostFunction(PROCESS_SMM, Sim);
  rtktest_HostFunction(PROCESS_FMM, Fmm);
  for (u8 p : {PROCESS_ACC, PROCESS_MMI, PROCESS_ATPCTM, PROCESS_RR, PROCESS_MM, PROCESS_GMM, PROCESS_ENV,
               PROCESS_STK, PROCESS_DCM})
    rtktest_HostFunction(p, Nobody);
  rtktest_HostProcess(vp_Process, pp_Initial);
  for (u8 t : {2, 7, 8, 11, 12, 14, 15})
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  return true;
}

// The oldest pending SIM request answered from the input: a 16-bit
// declared length and a chunk of data (binary and record reads, updates).
inline void AnswerSim(u8 vp_To, fuzzkit::Input& in) {
  const u16 vl_Declared = in.Word();
  const Bytes d = in.Chunk();
  if (g_Sim.empty()) return;
  const Pending p = g_Sim.front();
  g_Sim.pop_front();
  const bool vl_Smm = rtk_IdentityProcess(p.server) == PROCESS_SMM;
  const bool vl_Record = (p.op & 0xFF) == 0xB0;
  Bytes b = vl_Record ? Bytes{p.index, p.record, static_cast<u8>(vl_Declared)}
                      : Bytes{p.index, 0, static_cast<u8>(vl_Declared), static_cast<u8>(vl_Declared >> 8)};
  b.insert(b.end(), d.begin(), d.end());
  Send(vl_Smm ? PROCESS_SMM : PROCESS_SAP, vp_To, static_cast<t_OperationType>(p.op + 1), b);
}

// The oldest pending SIM request refused: cause select, SW1, SW2.
inline void RefuseSim(u8 vp_To, fuzzkit::Input& in) {
  const Bytes b = in.Bytes(3);
  if (g_Sim.empty() || b.size() < 3) return;
  const Pending p = g_Sim.front();
  g_Sim.pop_front();
  Send(PROCESS_SAP, vp_To, static_cast<t_OperationType>(0x1400 | ((p.op + 2) & 0xFF)), {p.index, b[0], b[1], b[2]});
}

// What a target sends its process: a message from a sender, and a
// start-up step.
struct Event {
  u8 from;
  t_OperationType op;
};
struct StepOp {
  t_OperationType op;
  u8 init_id;
};

// A step request from ACC, confirmation asked.
inline Bytes StepBody(const StepOp& rp_Step) { return {0, 0, 0, 0, rp_Step.init_id, ACC_CONFIRMATION}; }

// A seed record: the kind byte, its head bytes, and for kinds 0 and 2 the
// chunk's length before the chunk.
inline void Put(Bytes& s, u8 vp_Kind, const Bytes& vp_Head, const Bytes& vp_Chunk) {
  s.push_back(vp_Kind);
  s.insert(s.end(), vp_Head.begin(), vp_Head.end());
  if (vp_Kind == 0 || vp_Kind == 2) s.push_back(static_cast<u8>(vp_Chunk.size()));
  s.insert(s.end(), vp_Chunk.begin(), vp_Chunk.end());
}

// The input as records of a kind byte and its bytes (kind modulo 4), at
// most 300:
//   0 the oldest pending SIM request answered (AnswerSim);
//   1 the oldest pending SIM request refused (RefuseSim);
//   2 a message to the process: a selector byte into vp_Events, then a
//     chunk (the body after the kernel header);
//   3 a start-up step: a selector byte into vp_Steps; its body from
//     pp_StepBody.
inline void Run(u8 vp_To, fuzzkit::Input& in, std::span<const Event> vp_Events, std::span<const StepOp> vp_Steps,
                Bytes (*pp_StepBody)(const StepOp&) = StepBody) {
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 4) {
      case 0: AnswerSim(vp_To, in); break;
      case 1: RefuseSim(vp_To, in); break;
      case 2: {
        const Event& e = vp_Events[in.Byte() % vp_Events.size()];
        Send(e.from, vp_To, e.op, in.Chunk());
        break;
      }
      default: {
        const StepOp& s = vp_Steps[in.Byte() % vp_Steps.size()];
        Send(PROCESS_ACC, vp_To, s.op, pp_StepBody(s));
        break;
      }
    }
  }
}

}  // namespace spvrig
