// The SS entity's reader of network messages: the first octet chooses
// where the message arrives (a network REGISTER opening a transaction, a
// message of the mobile-originated transaction after its REGISTER, one of
// a network USSD transaction), the rest is the SS message. Whatever
// arrives, the entity ends in one of its states, an ended transaction
// leaves neither TI nor timer nor kept message, and nothing blocking is
// reported.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"
#include "ss0int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 256) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  cmr_init_local_data();
  const u8 vl_Case = data[0] % 3;
  rtktest_HostProcess(PROCESS_SS, vl_Case == 0 ? s_ss_Idle : s_ss_Data);
  ss03_1InitTask();
  const u8 vl_Instance = vl_Case == 1 ? 0 : 1;
  if (vl_Case == 1) {
    v_cm_ss_send_ti = 1;
  } else {
    v_cm_ss_rec_ti = 8;
    v_ss_based_data[1].network_invoke_id = 3;
  }
  const size_t n = size - 1;
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + n)));
  if (m == nullptr) std::abort();
  if (n > 0) std::memcpy(m + 1, data + 1, n);
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + n);
  m->v_OperationType = vl_Case == 0 ? MMCM_EST_IND : MMCM_DATA_IND;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_CMR);
  m->s_Receiver = rtk_MakeIdentity(vl_Instance, PROCESS_SS);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  const t_OperationDescriptor* next =
      vl_Case == 0 ? ss04_02IdleMmssEstInd(&o) : ss06_03DataMmssDataInd(&o);
  RtkReleaseMemory(m);
  FUZZ_CHECK(next == nullptr || next == s_ss_Idle || next == s_ss_Conn || next == s_ss_Data,
             "a next state outside the entity's");
  const T_sse_ld& d = v_ss_based_data[vl_Instance];
  if (next == s_ss_Idle) {
    FUZZ_CHECK((vl_Instance == 0 ? v_cm_ss_send_ti : v_cm_ss_rec_ti) == CM_TI_NONE, "an ended transaction keeps its TI");
    FUZZ_CHECK(d.sse_response_timer_flag == 0 && d.saved_msg_ptr == nullptr, "an ended transaction keeps its timer");
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
