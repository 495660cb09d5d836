// The SMS entity's readers of network bytes: the first octet chooses where
// the CP message arrives (a new network transaction over MM or in an LLC
// frame, a message of a running mobile-originated transaction, one while
// the answer waits for its CP-ACK), the rest is the CP message. Whatever
// arrives, the entity ends in one of its states with its TIs consistent,
// and nothing blocking is reported.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"
#include "sms0int.h"

namespace {

t_MsgHeader* Message(t_OperationType vp_Op, const u8* pp_Body, size_t vp_Length, u8 vp_Instance) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + vp_Length)));
  if (m == nullptr) std::abort();
  if (vp_Length > 0) std::memcpy(m + 1, pp_Body, vp_Length);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Length);
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_CMR);
  m->s_Receiver = rtk_MakeIdentity(vp_Instance, PROCESS_SMS);
  return m;
}

const t_OperationDescriptor* Run(t_FsmFunction pp_Handler, t_MsgHeader* pp_Msg) {
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  const t_OperationDescriptor* n = pp_Handler(&o);
  RtkReleaseMemory(pp_Msg);
  return n;
}

// Instance 0 with its RP-DATA sent and the CP-ACK received.
void MobileOriginated() {
  v_cm_sms_send_ti = 0;
  T_smse_ld& d = v_sms_based_data[0];
  d.smse_bearer_type = SMSE_CS_BEARER;
  d.smse_msg_reference = 1;
  d.saved_msg_ptr = cmr07_01AllocMsgBuffer(5);
  const u8 rp[5] = {0x09, 0x01, 0x02, 0x06, 0x01};
  std::memcpy(d.saved_msg_ptr + 1, rp, sizeof rp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 300) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  cmr_init_local_data();
  // Both instances start in the state the input arrives in.
  static const t_OperationDescriptor* const ka_States[4] = {s_sms_idle, s_sms_idle, s_sms_conest, s_sms_mtend};
  rtktest_HostProcess(PROCESS_SMS, ka_States[data[0] % 4]);
  sms_InitTask();
  const u8* l3 = data + 1;
  const size_t n = size - 1;
  const t_OperationDescriptor* next = nullptr;
  u8 vl_Instance = 1;
  switch (data[0] % 4) {
    case 0:  // a network transaction over MM
      v_cm_sms_rec_ti = 8;
      next = Run(smsr08_02EstablishInd, Message(MMCM_EST_IND, l3, n, 1));
      break;
    case 1: {  // the same in an LLC frame
      v_cm_sms_rec_ti = 8;
      v_sms_based_data[1].smse_rad_prio_rec_flag = 1;
      auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(n + 4)));
      if (f == nullptr) std::abort();
      if (n > 0) std::memcpy(f + 4, l3, n);
      t_llm_UnitDataInd d{};
      d.p_FramePtr = f;
      d.v_L3PDULgth = static_cast<u16>(n);
      d.v_PDUOffset = 4;
      next = Run(smsr08_02EstablishInd,
                 Message(LLM_UNITDATA_IND, reinterpret_cast<const u8*>(&d), sizeof d, 1));
      break;
    }
    case 2:  // a message of a running mobile-originated transaction
      vl_Instance = 0;
      MobileOriginated();
      next = Run(smsr08_21DataInd, Message(MMCM_DATA_IND, l3, n, 0));
      break;
    default:  // while the answer waits for its CP-ACK
      v_cm_sms_rec_ti = 8;
      v_sms_mtwtack_flag = 1;
      v_sms_based_data[1].smse_bearer_type = SMSE_CS_BEARER;
      next = Run(smsr08_41DataInd, Message(MMCM_DATA_IND, l3, n, 1));
      break;
  }
  FUZZ_CHECK(next == nullptr || next == s_sms_idle || next == s_sms_conpend || next == s_sms_conest ||
                 next == s_sms_mtend,
             "a next state outside the entity's");
  // An ended transaction leaves neither its TI nor its saved message.
  const u8 vl_Ti = vl_Instance == 0 ? v_cm_sms_send_ti : v_cm_sms_rec_ti;
  if (vl_Ti == CM_TI_NONE)
    FUZZ_CHECK(v_sms_based_data[vl_Instance].saved_msg_ptr == nullptr, "an ended transaction keeps its message");
  if (next == s_sms_conest) FUZZ_CHECK(vl_Ti != CM_TI_NONE, "a transaction without TI");
  for (T_smse_ld& d : v_sms_based_data) {
    if (d.saved_msg_ptr != nullptr) RtkReleaseMemory(d.saved_msg_ptr);
    d.saved_msg_ptr = nullptr;
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
