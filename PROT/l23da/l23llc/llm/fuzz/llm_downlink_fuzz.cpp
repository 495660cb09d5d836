// LLC management's downlink: frames delivered by the RLC downlink with any
// TLLI, length and offset, in RLC acknowledged or unacknowledged mode, then
// handled by LLM in its task. The DSP checks the FCS as the stand-in does.
// Every buffer must come back to pool 25 and nothing may read past it.
//
// Input: a byte choosing the algorithm and whether LLM is assigned, then
// frames: a mode byte (bit 0 unacknowledged, bits 1-2 the TLLI: current,
// old, 0, other), a length word, an offset byte, a byte that makes the FCS
// right when odd, then the length's octets (fewer when the input ends).
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l3proctest.h"
#include "llm0int.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"
#include "llcref.h"

namespace {

enum : u16 { BUFFER = LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET };

using llcref::Fcs;

// Stands in for every neighbour: frames handed over are released.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case GRR_DATA_REQ: dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(reinterpret_cast<const t_rlu_GrrDataReq*>(m)->p_LlcFramePtr)); break;
    case GRR_DATA_IND:
    case GRR_UNITDATA_IND:
      dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(reinterpret_cast<const t_rld_GrrDataInd*>(m)->p_LlcFramePtr));
      break;
    case LLM_UNITDATA_IND: dmm0_5ReleaseMemory(reinterpret_cast<const t_llm_UnitDataInd*>(m + 1)->p_FramePtr); break;
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

constexpr u32 kTlli = 0xC0000001, kOld = 0xC0000002;

void Assign(u32 tlli, u8 algo) {
  t_llm_AssignReq a{};
  a.v_TLLI = tlli;
  a.v_CipheringAlgo = algo;
  a.a_Kc[0] = 0x5A;
  t_MsgHeader* m = l3proctest::NewMessage(LLM_ASSIGN_REQ, std::vector<u8>(reinterpret_cast<u8*>(&a),
                                                                          reinterpret_cast<u8*>(&a) + sizeof a),
                                          PROCESS_GMM, PROCESS_LLM);
  Rtk05_10SendFilledMsgToProcess(m);
  rtktest_RunFor(1'000'000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4000) return 0;
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  for (u8 p : {PROCESS_RLU, PROCESS_RLD, PROCESS_LL, PROCESS_GMM, PROCESS_CMR, PROCESS_SN})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_LLM, s_llm_TLLIUnassigned);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  llm00_01InitProcess();
  rtktest_SpawnTask(6, 190, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(6)); });
  rtktest_RunFor(1'000'000);
  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  if (setup & 1) {
    Assign(kOld, setup >> 1 & 1);
    Assign(kTlli, setup >> 1 & 1);
  }
  const u32 before = Rtk50_13AvailableDynPoolSize(25);
  for (int k = 0; k < 16 && in.Left() > 0; ++k) {
    const u8 mode = in.Byte();
    const u16 n = in.Word();
    const u8 off = in.Byte();
    const bool good = in.Byte() & 1;
    std::vector<u8> f = in.Bytes(std::min<size_t>(n, in.Left()));
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, BUFFER));
    FUZZ_CHECK(b != nullptr, "pool 25 exhausted");
    std::memset(b, 0, BUFFER);
    const size_t room = BUFFER - off;
    const size_t copy = std::min(f.size(), room);
    if (copy != 0) std::memcpy(b + off, f.data(), copy);
    if (good && copy >= 5 && copy == n) {
      const u32 c = Fcs(b + off, static_cast<u32>(copy - 3));
      for (int i = 0; i < 3; ++i) b[off + copy - 3 + i] = static_cast<u8>(c >> (8 * i));
    }
    static const u32 kTllis[4] = {kTlli, kOld, 0, 0x12345678};
    const u32 tlli = kTllis[mode >> 1 & 3];
    if (mode & 1)
      llm01_02UnitDataInd(tlli, b, n, off);
    else
      llm01_01DataInd(tlli, b, n, off);
    rtktest_RunFor(1'000'000);
  }
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(25) == before, "a downlink buffer not released");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}

// The DSP, as the stand-in treats a frame: deciphering is left out; the
// verdict octet is 0 only for a right FCS.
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
