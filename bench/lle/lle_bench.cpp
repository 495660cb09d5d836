// The LLC entities through the kernel, with LLC management and the DSP's
// check sequence (the stand-in's, computed at once): a window of four I
// frames of 1503 octets sent by SAPI 3 in ABM, acknowledged by a SACK and
// confirmed to SNDCP (figures per frame); and a UI round trip: an uplink
// UI frame handed to RLC and a downlink one delivered to SNDCP through
// LLM's entry and the entity. Host time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "hostdsp.h"
#include "l3proctest.h"
#include "lint.h"
#include "ll0int.h"
#include "rtkmsgtest.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;

u64 g_Confirmed, g_Delivered, g_Frames;

// RLC and SNDCP: frames reported sent and released, indications released.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case GRR_DATA_REQ:
    case GRR_UNITDATA_REQ: {
      u8* f = rtk_U32ToPtr<u8>(reinterpret_cast<const t_rlu_GrrDataReq*>(m)->p_LlcFramePtr);
      llm01_03DataCnf(f);
      dmm0_5ReleaseMemory(f);
      ++g_Frames;
      break;
    }
    case LL_DATA_CNF: g_Confirmed += reinterpret_cast<const t_ll_DataCnf*>(m + 1)->v_L3PDURefNumber; break;
    case LL_UNITDATA_IND:
      dmm0_5ReleaseMemory(reinterpret_cast<const t_ll_UnitDataInd*>(m + 1)->p_FramePtr);
      ++g_Delivered;
      break;
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Run() { rtktest_RunFor(1000); }

void Send(t_OperationType op, const Bytes& body, u8 from, u8 to, u8 instance = 0) {
  t_MsgHeader* m = l3proctest::NewMessage(op, body, from, to);
  m->s_Receiver = rtk_MakeIdentity(instance, to);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

void Deliver(const Bytes& f) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  std::memcpy(b + LLM_PDU_OFFSET, f.data(), f.size());
  llm01_01DataInd(0xC0000001, b, static_cast<u16>(f.size()), LLM_PDU_OFFSET);
  Run();
}

Bytes WithFcs(Bytes f) {
  const u32 c = hostdsp_Fcs(f.data(), static_cast<u32>(f.size()));
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  return f;
}

bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  lint04_01SetSimMode(LINT_SIM_NORMAL);
  for (u8 p : {PROCESS_RLU, PROCESS_RLD, PROCESS_GMM, PROCESS_CMR, PROCESS_SN})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_LLM, s_llm_TLLIUnassigned);
  rtktest_HostProcess(PROCESS_LL, s_ll_TLLIUnassigned);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  ll00_01InitProcess();
  llm00_01InitProcess();
  rtktest_SpawnTask(6, 190, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(6)); });
  Run();
  t_llm_AssignReq a{};
  a.v_TLLI = 0xC0000001;
  const u8* p = reinterpret_cast<const u8*>(&a);
  Send(LLM_ASSIGN_REQ, Bytes(p, p + sizeof a), PROCESS_GMM, PROCESS_LLM);
  // SAPI 3 in ABM with N201-I 1503 and mU 1520 (kU 4).
  Send(LL_ESTABLISH_REQ, {0}, PROCESS_SN, PROCESS_LL);
  Deliver(WithFcs({0x03, 0xF6, 0x2C, 0x1A, 0x05, 0xDF, 0x22, 0x05, 0xF0}));
  return a_ll_Context[0].p_AckMode != nullptr && a_ll_Context[0].a_L2ParameterCurrentValue[LLC_XID_N201_I] == 1503;
}

void DataReq(u16 n) {
  auto* f = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, LLC_I_INFO_OFFSET + n + 3u));
  std::memset(f + LLC_I_INFO_OFFSET, 0x45, n);
  t_ll_DataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = n;
  const u8* p = reinterpret_cast<const u8*>(&r);
  Send(LL_DATA_REQ, Bytes(p, p + offsetof(t_ll_DataReq, v_FrameTrace)), PROCESS_SN, PROCESS_LL);
}

void BM_WindowOfFourIFramesSackConfirmed(benchmark::State& st) {
  if (!Start()) {
    st.SkipWithError("no ABM");
    return;
  }
  const u64 vl_Before = g_Confirmed;
  for (auto _ : st) {
    for (int i = 0; i < 4; ++i) DataReq(1503);
    const u16 vs = a_ll_Context[0].p_AckMode->v_VS;
    Deliver(WithFcs({0x43, static_cast<u8>(0x80 | (vs >> 6 & 7)), static_cast<u8>((vs & 0x3F) << 2 | 3), 0x00}));
  }
  if (g_Confirmed - vl_Before != 4 * static_cast<u64>(st.iterations())) st.SkipWithError("frames not confirmed");
  st.SetItemsProcessed(4 * st.iterations());
}

void BM_UIRoundTrip(benchmark::State& st) {
  if (!Start()) {
    st.SkipWithError("no ABM");
    return;
  }
  u16 nu = 0;
  const u64 vl_Before = g_Delivered;
  for (auto _ : st) {
    auto* f = static_cast<u8*>(RtkGetMemory(15 + 100 + 3));
    std::memset(f, 0x21, 15 + 100 + 3);
    f[LLC_HEAD_OFFSET] = 15;
    t_ll_UnitDataReq r{};
    r.p_FramePtr = f;
    r.v_L3PDULgth = 100;
    const u8* p = reinterpret_cast<const u8*>(&r);
    Send(LL_UNITDATA_REQ, Bytes(p, p + offsetof(t_ll_UnitDataReq, v_FrameTrace)), PROCESS_SN, PROCESS_LL);
    Bytes d = {0x03, 0, 0};
    llc01_WriteUIControl(&d[1], nu, 0, 1);
    d.resize(3 + 100, 0x21);
    Deliver(WithFcs(d));
    nu = ll_Mod(nu + 1u);
  }
  if (g_Delivered - vl_Before != static_cast<u64>(st.iterations())) st.SkipWithError("UI frames not delivered");
  st.SetItemsProcessed(st.iterations());
}

BENCHMARK(BM_WindowOfFourIFramesSackConfirmed);
BENCHMARK(BM_UIRoundTrip);

}  // namespace

// The DSP: the stand-in's check sequence, written uplink and checked
// downlink at once; no ciphering is asked here.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* p) {
  u8* f = rtk_U32ToPtr<u8>(p->v_LLCFrameAdr);
  const u32 n = p->v_NbFrameBytes;
  const u32 c = hostdsp_Fcs(f, p->v_NbFCSBytes);
  if (p->v_Direction == 0) {
    for (int i = 0; i < 3; ++i) f[n - 3 + i] = static_cast<u8>(c >> (8 * i));
    return;
  }
  for (int i = 0; i < 3; ++i) f[n - 3 + i] ^= static_cast<u8>(c >> (8 * i));
  if ((f[n - 3] | f[n - 2]) != 0 && f[n - 1] == 0) f[n - 1] = 0xFF;
}

BENCHMARK_MAIN();
