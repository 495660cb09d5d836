// An LLC entity (SAPI 3) under sequences of downlink frames with any control
// field, N(S), N(R), SACK bitmap and XID field, in ADM or in ABM with
// requests pending, mixed with SNDCP's and LLM's primitives and the passing
// of time. After each step the send window must hold V(A) <= V(S) <= V(D)
// with a kept request in every unacknowledged slot; at the end, once the
// entity is unassigned, every frame buffer, request and message must be
// back in its pool, and no blocking error may have been reported.
//
// Input: a set-up byte (bit 0 ABM, bits 1-3 requests pending, bit 4
// ciphering), then steps: a kind byte (bits 0-1: 0 a frame, 1 a data
// request, 2 time passes, 3 a primitive; bit 2 a right FCS, bit 3 RLC
// unacknowledged mode), then the step's bytes (a frame: a length byte and
// its octets, the SAPI set to 3; a data request: its length; time: units
// of 20 ms; a primitive: its choice and a layer-3 length).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l3proctest.h"
#include "lint.h"
#include "ll0int.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"
#include "llcref.h"

namespace {

enum : u16 { BUFFER = LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET };
constexpr u32 kTlli = 0xC0000001;

using llcref::Fcs;

// Every neighbour: frames to RLC are reported sent and released, frames to
// SNDCP released.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case GRR_DATA_REQ:
    case GRR_UNITDATA_REQ: {
      u8* f = rtk_U32ToPtr<u8>(reinterpret_cast<const t_rlu_GrrDataReq*>(m)->p_LlcFramePtr);
      llm01_03DataCnf(f);
      dmm0_5ReleaseMemory(f);
      break;
    }
    case LL_DATA_IND:
      dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(reinterpret_cast<const t_rld_GrrDataInd*>(m)->p_LlcFramePtr));
      break;
    case LL_UNITDATA_IND: dmm0_5ReleaseMemory(reinterpret_cast<const t_ll_UnitDataInd*>(m + 1)->p_FramePtr); break;
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Run() { rtktest_RunFor(1'000'000); }

void Send(t_OperationType op, const std::vector<u8>& body, u8 from, u8 to, u8 instance = 0) {
  t_MsgHeader* m = l3proctest::NewMessage(op, body, from, to);
  m->s_Receiver = rtk_MakeIdentity(instance, to);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

void Assign(u32 tlli, u8 algo) {
  t_llm_AssignReq a{};
  a.v_TLLI = tlli;
  a.v_CipheringAlgo = algo;
  a.a_Kc[0] = 0x5A;
  const u8* p = reinterpret_cast<const u8*>(&a);
  Send(LLM_ASSIGN_REQ, std::vector<u8>(p, p + sizeof a), PROCESS_GMM, PROCESS_LLM);
}

void Deliver(std::vector<u8> f, bool vp_GoodFcs, bool vp_Unack) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, BUFFER));
  FUZZ_CHECK(b != nullptr, "pool 25 exhausted");
  std::memset(b, 0, BUFFER);
  if (!f.empty()) f[0] = static_cast<u8>((f[0] & 0x40) | 3);
  if (!f.empty()) std::memcpy(b + LLM_PDU_OFFSET, f.data(), f.size());
  if (vp_GoodFcs && f.size() >= 5) {
    const u32 c = Fcs(b + LLM_PDU_OFFSET, static_cast<u32>(f.size() - 3));
    for (int i = 0; i < 3; ++i) b[LLM_PDU_OFFSET + f.size() - 3 + i] = static_cast<u8>(c >> (8 * i));
  }
  if (vp_Unack)
    llm01_02UnitDataInd(kTlli, b, static_cast<u16>(f.size()), LLM_PDU_OFFSET);
  else
    llm01_01DataInd(kTlli, b, static_cast<u16>(f.size()), LLM_PDU_OFFSET);
  Run();
}

void DataReq(u16 n) {
  auto* f = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, LLC_I_INFO_OFFSET + n + 3u));
  FUZZ_CHECK(f != nullptr, "pool 24 exhausted");
  std::memset(f, 0, LLC_I_INFO_OFFSET + n + 3u);
  t_ll_DataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = n;
  r.v_L3PDURef = n;
  const u8* p = reinterpret_cast<const u8*>(&r);
  Send(LL_DATA_REQ, std::vector<u8>(p, p + offsetof(t_ll_DataReq, v_FrameTrace)), PROCESS_SN, PROCESS_LL);
}

void Pass(u32 vp_Ms) {
  for (u32 t = 0; t < vp_Ms * 1000 / 9230 + 1; ++t) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
    rtktest_RunFor(50'000);
  }
}

u32 StaticInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

void CheckWindow() {
  const t_ll& c = a_ll_Context[0];
  if (c.p_AckMode == nullptr) return;
  const t_ll_AckMode& a = *c.p_AckMode;
  const u16 vs = ll_Mod(a.v_VS - a.v_VA + 512u), vd = ll_Mod(a.v_VD - a.v_VA + 512u);
  FUZZ_CHECK(vs <= vd, "V(S) past V(D)");
  for (u16 i = 0; i < LL_NB_SLOTS; ++i) {
    const t_ll_SndIBuffer& s = a.a_SndIBufferPtr[ll_Mod(a.v_VA + i)];
    if (i >= vd) {
      FUZZ_CHECK(s.p_DataReq == nullptr, "a request outside V(A) .. V(D)");
    } else if (i >= vs) {
      FUZZ_CHECK(s.p_DataReq != nullptr && s.v_State == LL_UP_I_READY_TO_SEND, "an unsent slot not ready");
    } else {
      FUZZ_CHECK((s.p_DataReq == nullptr) == (s.v_State == LL_UP_I_IDLE), "a slot's state and request disagree");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 3000) return 0;
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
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
  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  Assign(kTlli, setup >> 4 & 1);  // registers LLM's flow control for good
  const u32 before24 = Rtk50_13AvailableDynPoolSize(24), before25 = Rtk50_13AvailableDynPoolSize(25);
  const u32 beforeStatic = StaticInUse();
  if (setup & 1) {
    Send(LL_ESTABLISH_REQ, {0}, PROCESS_SN, PROCESS_LL);
    Deliver({0x03, 0xF6, 0x2C, 0, 0, 0}, true, false);
  }
  for (u8 i = 0; i < (setup >> 1 & 7); ++i) DataReq(static_cast<u16>(10 + 40 * i));
  bool vl_Suspended = false;
  for (int k = 0; k < 24 && !in.Empty(); ++k) {
    const u8 kind = in.Byte();
    switch (kind & 3) {
      case 0: Deliver(in.Chunk(), kind & 4, kind & 8); break;
      case 1: DataReq(static_cast<u16>(in.Byte() * 6)); break;
      case 2: Pass(in.Byte() * 20u); break;
      default: {
        const u8 choice = in.Byte();
        std::vector<u8> l3 = {static_cast<u8>(in.Byte() % 8 == 0 ? LL_NO_L3XID : in.Byte() % 4)};
        l3.resize(1 + (l3[0] == LL_NO_L3XID ? 0 : l3[0]), 0x11);
        static const t_OperationType ka_Sndcp[] = {LL_XID_REQ, LL_XID_RSP, LL_ESTABLISH_REQ, LL_ESTABLISH_RSP,
                                                   LL_RELEASE_REQ};
        static const t_OperationType ka_Llm[] = {LLE_SEND_RNR_REQ, LLE_SEND_RR_REQ, LLE_RESET_REQ, LLE_SUSPEND_REQ};
        if (choice < 5) {
          Send(ka_Sndcp[choice], l3, PROCESS_SN, PROCESS_LL);
        } else if (choice % 5 == 0) {
          Send(vl_Suspended ? LLM_RESUME_REQ : LLM_SUSPEND_REQ, {0, 0, 0, 0}, PROCESS_GMM, PROCESS_LLM);
          vl_Suspended = !vl_Suspended;
        } else {
          const t_OperationType op = ka_Llm[choice % 4];
          if (op != LLE_SUSPEND_REQ) Send(op, {}, PROCESS_LLM, PROCESS_LL);
        }
        break;
      }
    }
    CheckWindow();
  }
  Assign(0, 0);
  Pass(50);
  FUZZ_CHECK(a_ll_Context[0].p_AckMode == nullptr, "ABM record kept after unassignment");
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(24) == before24, "a request's N-PDU buffer not released");
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(25) == before25, "a downlink buffer not released");
  FUZZ_CHECK(StaticInUse() == beforeStatic, "a message or frame block not released");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}

// The DSP as the stand-in treats a frame, without ciphering: the verdict
// octet is 0 only for a right FCS.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* p) {
  u8* f = rtk_U32ToPtr<u8>(p->v_LLCFrameAdr);
  const u32 n = p->v_NbFrameBytes;
  if (n < 3 || p->v_NbFCSBytes > n - 3) std::abort();
  const u32 c = Fcs(f, p->v_NbFCSBytes);
  if (p->v_Direction == 0) {
    for (int i = 0; i < 3; ++i) f[n - 3 + i] = static_cast<u8>(c >> (8 * i));
    return;
  }
  for (int i = 0; i < 3; ++i) f[n - 3 + i] ^= static_cast<u8>(c >> (8 * i));
  if ((f[n - 3] | f[n - 2]) != 0 && f[n - 1] == 0) f[n - 1] = 0xFF;
}
void gmm41_05ReStartT3314IfRunning() {}
void gmm41_06StartGMMrequestTimer(u8, u8, u8, u8) {}
bool rlu21_36IsBufferEmpty() { return true; }
