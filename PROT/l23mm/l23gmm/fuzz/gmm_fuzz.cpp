// GMM's readers of air and SIM bytes: the first octet chooses what the rest
// is: a message from the network for the decoder; the same as a frame LLC
// delivers, in the state of every handler that reads frames (the second
// octet chooses it); SMM's answer to a read of KcGPRS or LOCIGPRS in
// DeregSimReading; SIM access's algorithm answer; or a packet paging. The
// firmware's RAM and the kernel start afresh for every input.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "gmm0int.h"
#include "gmm1rows.h"
#include "l3proctest.h"
#include "rtkmsgtest.h"

namespace {

t_RtkObject Object(T_FsmMsg* pp_Msg) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  return o;
}

// A message from the pools with the body given.
T_FsmMsg* Message(t_OperationType vp_Op, const u8* pp_Body, size_t vp_Size) {
  const size_t n = sizeof(t_MsgHeader) + vp_Size;
  auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(static_cast<u16>(n)));
  if (m == nullptr) std::abort();
  std::memset(m, 0, n);
  if (vp_Size != 0) std::memcpy(gmm_Body(m), pp_Body, vp_Size);
  m->v_Length = static_cast<u16>(n);
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_LLM);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_GMM);
  return m;
}

// The states that read received frames, with their handlers.
struct Reader {
  const t_OperationDescriptor* p_State;
  GMM_HANDLER((*p_Handler));
};
const Reader kReaders[] = {
    {s_gmm_DeregInitiated, gmm09_14LlmUnitDataInd},        {s_gmm_RegAttachInitiated, gmm11_12LlmUnitDataInd},
    {s_gmm_RegNormalService, gmm12_13LlmUnitDataInd},      {s_gmm_RegImsiDetachInitiated, gmm13_13LlmUnitDataInd},
    {s_gmm_RegAttemptingToUpdateMm, gmm14_12LlmUnitDataInd}, {s_gmm_RoutingAreaUpdatingInitiated, gmm20_15LlmUnitDataInd},
};

void Deliver(const t_OperationDescriptor* pp_State, GMM_HANDLER((*pp_Handler)), t_OperationType vp_Op, const u8* pp_Body,
             size_t vp_Size) {
  l3proctest::SetState(PROCESS_GMM, pp_State);
  T_FsmMsg* m = Message(vp_Op, pp_Body, vp_Size);
  t_RtkObject o = Object(m);
  pp_Handler(&o);
  RtkReleaseMemory(m);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 400) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  rtktest_HostProcess(PROCESS_GMM, s_gmm_Null);
  gmm44_08InitGmmBirth();
  gmm45_01ContextInit();
  v_gmm_CellIdentity = 1;
  const u8* body = data + 1;
  const size_t n = size - 1;
  switch (data[0] % 5) {
    case 0: {  // the decoder on exactly the message's octets
      std::vector<u8> l3(body, body + n);
      t_gmm_Decoded d;
      const u8 r = gmm34_99DecodeLlmUnitDataInd(l3.data(), static_cast<u16>(l3.size()), &d);
      FUZZ_CHECK(r <= GMM_DEC_TEST, "a result outside 0 to 6");
      FUZZ_CHECK(d.v_TmsiLen <= 5 && d.a_NpduNumberList[0] <= GMM_NPDU_LIST - 1, "a length beyond its field");
      break;
    }
    case 1: {  // a frame from LLC in a reading state, the message behind a 3-octet header
      if (n < 1) break;
      const Reader& r = kReaders[body[0] % (sizeof kReaders / sizeof kReaders[0])];
      auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(3 + n)));
      if (f == nullptr) std::abort();
      std::memset(f, 0, 3);
      std::memcpy(f + 3, body + 1, n - 1);
      t_llm_UnitDataInd ind{};
      ind.p_FramePtr = f;
      ind.v_L3PDULgth = static_cast<u16>(n - 1);
      ind.v_PDUOffset = 3;
      Deliver(r.p_State, r.p_Handler, LLM_UNITDATA_IND, reinterpret_cast<const u8*>(&ind),
              offsetof(t_llm_UnitDataInd, v_FrameTrace));
      break;
    }
    case 2: Deliver(s_gmm_RegNormalService, gmm12_20MobiSapRunGsmAlgoCnf, MOBI_SAP_RUN_GSM_ALGO_CNF, body, n); break;
    case 3: Deliver(s_gmm_RegNormalService, gmm12_14RrPacketPagingInd, RR_PACKET_PAGING_IND, body, n); break;
    default: {  // SMM's read answer, the file's index first
      T_FsmMsg* m = Message(MOBI_SMM_BINARY_READ_CNF, body, n);
      if (n >= 1) gmm_Body(m)[0] = (body[0] & 1) != 0 ? GMM_SIM_KC : GMM_SIM_LOCI;
      t_RtkObject o = Object(m);
      gmm02_04MobiSapBinaryReadCnf(&o);
      FUZZ_CHECK(v_gmm_GprsUpdateStatus <= GMM_GU3 && v_gmm_CiphKeySeqGprs <= 7, "a SIM value out of range");
      RtkReleaseMemory(m);
      break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
