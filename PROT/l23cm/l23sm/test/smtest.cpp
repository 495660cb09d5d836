/*
 * Runs the SM router and entities on the test kernel, with a single recorder process in place of
 * GMM, SNDCP and the supervisors. Tests send messages to the router; what SM sends back lands in
 * the fixture's record list, network frames included. The recorder also plays GMM's part in
 * confirming frames, unless a test holds them. Time passes only as far as the helpers run the
 * kernel, so SetUp must have hosted the processes and started both tasks first.
 */
#include "smtest.h"

#include <cmath>
#include <cstring>

#include "spvgcalli.h"

// The supervisor's functions and the SIM mode, as the tests set them.
u8 spg1_070AllocateNsapi() { return smtest::next_nsapi; }
bool spg1_120CheckQos(const t_spg_Qos*, u8) { return smtest::qos_ok; }
bool lint04_02IsSimMode(u8 vp_Mask) { return vp_Mask == 2 && smtest::sim_mode_2; }

namespace smtest {

namespace {

// Set by SetUp to the running fixture's members, because the recorder is a plain function without
// access to the fixture.
std::vector<Rec>* g_Got;
bool* g_Holds;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // A message with only a header gives an empty body rather than a wrapped length.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  Rec r{m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Transmitter),
        Bytes(b, b + n), {}, {}};
  if (m->v_OperationType == MMSM_UNITDATA_REQ) {
    t_mmsm_UnitDataReq q;
    std::memcpy(&q, b, offsetof(t_mmsm_UnitDataReq, v_FrameTrace));
    u8* f = q.p_SmPduPtr;
    // The PDU starts where the frame's own offset byte says.
    r.frame.assign(f + f[GMM_FRAME_OFFSET], f + f[GMM_FRAME_OFFSET] + q.v_SmPduLength);
    r.frame_head.assign(f, f + SM_FRAME_HEADER);
    // The confirmation lets SM start its timer for the frame; with gmm_holds set it stays out.
    if (!*g_Holds) smr2_12DataCnf(f[GMM_FRAME_TI], f[GMM_FRAME_PD], f[GMM_FRAME_MT]);
    // The receiver owns the frame, and its bytes are copied by now.
    RtkReleaseMemory(f);
  }
  g_Got->push_back(r);
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_GMM}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

}  // namespace

void SmTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  next_nsapi = 5;
  qos_ok = true;
  sim_mode_2 = false;
  g_Got = &got;
  g_Holds = &gmm_holds;
  // All four neighbours share the recorder; a record keeps the receiver to tell them apart.
  for (u8 p : {PROCESS_GMM, PROCESS_SN, PROCESS_SPG, PROCESS_SPN}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_SMR, s_smr_Idle);
  rtktest_HostProcess(PROCESS_SM, s_sm_Idle);
  smr0_01InitProcess();
  sm0_01InitProcess();
  StartTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
}

// The record list goes with the fixture; null makes the recorder ignore later messages.
void SmTest::TearDown() { g_Got = nullptr; }

void SmTest::Send(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_SMR));
  rtktest_RunFor(1'000'000);
}

// Puts the PDU at offset 3 of a new frame, so that the router must use the offset given to find
// it.
void SmTest::Net(const Bytes& pdu) {
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(pdu.size() + 4)));
  std::memcpy(f + 3, pdu.data(), pdu.size());
  t_mmsm_UnitDataInd d{};
  d.p_SmPduPtr = f;
  d.v_SmPduLength = static_cast<u16>(pdu.size());
  d.v_SmPduOffset = 3;
  Bytes b(offsetof(t_mmsm_UnitDataInd, v_FrameTrace));
  std::memcpy(b.data(), &d, b.size());
  Gmm(MMSM_UNITDATA_IND, b);
}

void SmTest::Seconds(double s) {
  // A tick counts as two frames of 4615 us, rounded up so that the wait is never short: 1 s gives
  // 109 ticks.
  const u32 n = static_cast<u32>(std::ceil(s * 1e6 / 4615.0 / 2));
  for (u32 i = 0; i < n; ++i) {
    Tick();
    rtktest_RunFor(1000);
  }
}

void SmTest::Attach() {
  // With no request waiting, the flag is set directly; otherwise GMM's confirmation is needed to
  // release the waiting request.
  if (v_smr_GmmAttach == 0 && p_smr_ActivateMsg == nullptr) {
    v_smr_GmmAttach = 1;
    return;
  }
  Gmm(MMSM_EST_CNF);
}

std::vector<Bytes> SmTest::Frames() const {
  std::vector<Bytes> v;
  for (const Rec& r : Of(MMSM_UNITDATA_REQ)) v.push_back(r.frame);
  return v;
}

const t_OperationDescriptor* SmTest::State(u8 entity) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SM, entity, &s);
  return s;
}

void SmTest::ActivatePending(u8 nsapi) {
  Attach();
  Capi(CAPI_SM_PDP_ACT_REQ, ActReq(nsapi));
}

// The TI must be the one the router gives out: 0 for the first context, 1 for a second beside it.
void SmTest::Activate(u8 nsapi, u8 ti) {
  ActivatePending(nsapi);
  Net(Accept(ti));
  Sndcp(SNSM_ACT_RSP, {nsapi});
}

Bytes ActReq(u8 nsapi, t_Qos qos, const char* apn) {
  t_sm_CapiSmPdpActReq q{};
  q.s_PdpAddress = {2, 1, 0x21, {}};
  q.s_Qos = qos;
  q.s_Apn.v_Length = static_cast<u8>(std::strlen(apn));
  std::memcpy(q.s_Apn.a_ApnValue, apn, q.s_Apn.v_Length);
  q.v_Nsapi = nsapi;
  // Leaves out the header, which Send supplies.
  const u8* p = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
  return Bytes(p, p + sizeof q - sizeof(t_MsgHeader));
}

Bytes Accept(u8 ti, u8 sapi, const Bytes& rest) {
  // QoS delay 2, reliability 3, peak 4, precedence 2, mean 31; priority 1.
  return Cat({NetMsg(ti, SM_MT_ACT_ACC, {sapi, 3, 0x13, 0x42, 0x1F, 0x01}), rest});
}

}  // namespace smtest
