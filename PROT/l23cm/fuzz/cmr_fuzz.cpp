// The CM router's readers of network and supervisor bytes: the first octet
// chooses the primitive (a network message opening or continuing a
// transaction, an MM indication, a call set-up, an SMS request), the rest is
// its body. Two calls and an SMS transaction exist; the TI tables must stay
// consistent whatever arrives.
#include <cstdlib>
#include <cstring>

#include "cmr.h"
#include "cmr01route.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"

namespace {
// MM's indications carry the network's messages or a TI/PD octet of any PD.
const t_OperationType kOps[] = {MMCM_EST_IND,        MMCM_DATA_IND,      MMCM_REL_IND,
                                MMCM_EST_CNF,        CAPI_CALL_SETUP_REQ, CAPI_CALL_HOLD_REQ,
                                CAPI_SMS_TRANSMIT_REQ, CAPI_SS_CLEAR_REQ};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  cmr_init_local_data();
  a_cm_process_trans_id[0] = 0;
  a_cm_process_trans_id[1] = 9;
  s_cm_inst_list.act = 2;
  v_cm_sms_send_ti = 1;
  const t_OperationType vl_Op = kOps[data[0] % std::size(kOps)];
  const size_t n = size - 1;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + n)));
  if (m == nullptr) std::abort();
  std::memcpy(m + 1, data + 1, n);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + n);
  m->v_OperationType = vl_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_CMR);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  for (const t_OperationDescriptor* r = s_cmr_Idle;; ++r) {
    if (r->s_OperationType == vl_Op || r->s_OperationType == RTK_OP_DEFAULT) {
      r->u_FsmPtr.p_Function(&o);
      break;
    }
  }
  u8 vl_Held = 0;
  for (u8 ti : a_cm_process_trans_id) {
    if (ti != CM_TI_NONE) {
      FUZZ_CHECK(ti < 15 && (ti & 7) != 7, "an entity on an impossible TI");
      ++vl_Held;
    }
  }
  FUZZ_CHECK(vl_Held == s_cm_inst_list.act && vl_Held <= CM_NB_CC, "entity count and TI table disagree");
  RtkReleaseMemory(m);
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
