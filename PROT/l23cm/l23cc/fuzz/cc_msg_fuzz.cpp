// Call control's readers of network and supervisor bytes: one call starts
// in the state the first octet chooses; then each record (a kind octet and
// a chunk) is a CC message from the network, an MM indication, a CAPI_CALL
// request, a data-service answer or a timer expiry, dispatched through the
// call's state tables as the engine does. The call's data must stay within
// its bounds whatever arrives.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cc10act.h"
#include "cmr01route.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"

namespace {

const t_OperationDescriptor* const kStarts[] = {
    s_cc_Initiated, s_cc_CallProc, s_cc_Deliver,  s_cc_Active, s_cc_ActiveDTMFCurrent, s_cc_Present,
    s_cc_CallCnf,   s_cc_CnxReq,   s_cc_DiscReq,  s_cc_DiscInd, s_cc_RelReq,           s_cc_OpenData,
    s_cc_Null,      s_cc_ReestCnf, s_cc_CnxPend,
};
const t_OperationType kCapi[] = {
    CAPI_CALL_DISCONNECT_REQ, CAPI_CALL_DTMF_START_REQ, CAPI_CALL_DTMF_STOP_REQ, CAPI_CALL_DTMF_SEND_REQ,
    CAPI_CALL_HOLD_REQ,       CAPI_CALL_RETRIEVE_REQ,   CAPI_CALL_INFO_REQ,      CAPI_CALL_SETUP_RSP,
    CAPI_CALL_CONNECT_RSP,    CAPI_CALL_ALERT_REQ,      CAPI_CALL_SETUP_REQ,     CAPI_CALL_SETUP_EMERGENCY_REQ,
};
const t_OperationType kMm[] = {MMCM_REL_IND,      MMCM_ERR_IND,       MMCM_REEST_CNF,          MMCM_SYNC_IND,
                               MMCM_EST_CNF,      MOBI_DSM_OPEN_CNF,  MOBI_DSM_CLOSE_CNF,      CC_DTMF_ON_REQ,
                               CC_DTMF_PREEMPTED_REQ, CC_DTMF_PREEMPTED_OFF_REQ};
const t_OperationType kTimers[] = {CC_T303,        CC_T305,        CC_T308,           CC_T310,
                                   CC_T313,        CC_DTMF_PERIOD, CC_DTMF_PAUSE,     CC_DTMF_ACTION,
                                   CC_CALL_RELATED_SS, CC_HOLD_TIMER, CC_RETRIEVE_TIMER};

bool Saved(const t_OperationDescriptor* r, t_OperationType op) {
  if (r->u_FsmPtr.p_OpTypeToMemorize == nullptr) return true;
  for (const t_OperationType* p = r->u_FsmPtr.p_OpTypeToMemorize; *p != RTK_OP_LIST_END; ++p)
    if (*p == op) return true;
  return false;
}

// One object through the instance's state table, as the engine runs it.
void Dispatch(t_InstanceCtx* pp_Ctx, t_RtkObject* pp_Object, t_OperationType vp_Op) {
  for (const t_OperationDescriptor* r = pp_Ctx->p_ActiveState;; ++r) {
    if (r->s_OperationType == RTK_OP_SAVE) {
      if (Saved(r, vp_Op)) return;  // deferred: dropped here
      continue;
    }
    if (r->s_OperationType != vp_Op && r->s_OperationType != RTK_OP_DEFAULT) continue;
    const t_OperationDescriptor* vl_Next = r->u_FsmPtr.p_Function(pp_Object);
    if (r->NextState == RTK_STATE_FROM_HANDLER) {
      if (vl_Next != nullptr) pp_Ctx->p_ActiveState = vl_Next;
    } else if (r->NextState != nullptr) {
      pp_Ctx->p_ActiveState = r->NextState;
    }
    return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 1200) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
  rtktest_HostProcess(PROCESS_CC, s_cc_Null);
  cmr_init_local_data();
  cc_InitTask();
  fuzzkit::Input in(data, size);
  const u8 vl_Start = in.Byte();
  const t_OperationDescriptor* vl_State = kStarts[vl_Start % std::size(kStarts)];
  const bool vl_Mt =
      vl_State == s_cc_Present || vl_State == s_cc_CallCnf || vl_State == s_cc_CnxReq || vl_State == s_cc_Null;
  const u8 vl_Ti = vl_Mt ? 8 : 0;
  // The router has allocated the call's entity.
  a_cm_process_trans_id[0] = vl_Ti;
  s_cm_inst_list.act = 1;
  s_cm_inst_list.bearer_type[0] = vl_Start & 0x80 ? 1 : 0;
  s_cmr_Sync_Ind_Param[1] = vl_Start & 0x40 ? 1 : 255;
  t_InstanceCtx* ctx = ga_rtktest_Contexts[PROCESS_CC].p_InstanceCtxTop;
  if (ctx == nullptr) std::abort();
  ctx->p_ActiveState = vl_State;

  for (int step = 0; step < 24 && !in.Empty(); ++step) {
    const u8 vl_Kind = in.Byte();
    std::vector<u8> body = in.Chunk();
    t_RtkObject o{};
    t_OperationType op;
    switch (vl_Kind % 4) {
      case 0:  // a CC message from the network, on the call's TI
        op = vl_Kind & 0x80 ? MMCM_EST_IND : MMCM_DATA_IND;
        if (!body.empty()) body[0] = static_cast<u8>(((vl_Ti ^ 8) << 4) | 3);
        break;
      case 1:
        op = kCapi[(vl_Kind >> 2) % std::size(kCapi)];
        if (!body.empty()) body[0] = vl_Ti;
        break;
      case 2:
        op = kMm[(vl_Kind >> 2) % std::size(kMm)];
        if (!body.empty()) body[0] = op >> 8 == 0x1D ? vl_Ti : static_cast<u8>(vl_Ti << 4 | 3);
        break;
      default:
        op = kTimers[(vl_Kind >> 2) % std::size(kTimers)];
        break;
    }
    t_MsgHeader* m = nullptr;
    if (vl_Kind % 4 == 3) {
      o.v_TypeOfObj = RTK_OBJ_TIMER;
      o.u_ReceivedObj.v_TimerID = rtk_TimerIdentity(0, PROCESS_CC, op);
    } else {
      m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + body.size())));
      if (m == nullptr) std::abort();
      if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
      m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
      m->v_OperationType = op;
      m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MM);
      m->s_Receiver = rtk_MakeIdentity(0, PROCESS_CC);
      o.v_TypeOfObj = RTK_OBJ_MESSAGE;
      o.u_ReceivedObj.p_MessageAddress = m;
    }
    Dispatch(ctx, &o, op);
    if (m != nullptr) RtkReleaseMemory(m);

    FUZZ_CHECK(cc_CallStateOf(ctx->p_ActiveState) != 255, "the call left its state tables");
    const T_cm_based_data& d = v_cc_based_data[0];
    FUZZ_CHECK(d.v_dtmf_buffer_first_index < CC_DTMF_RING_SIZE && d.v_dtmf_buffer_last_index < CC_DTMF_RING_SIZE,
               "a DTMF ring index beyond the ring");
    FUZZ_CHECK(d.cm_saved_bearer_capab_ie[0] < CC_SAVED_BEARER_SIZE, "a saved bearer beyond its 20 octets");
    FUZZ_CHECK(v_cm_act_diag_counter <= CM_DIAG_MAX, "more diagnostics than their 27 octets");
    FUZZ_CHECK(s_cm_inst_list.act <= 1, "an entity appeared from nowhere");
    if (s_cm_inst_list.act == 0) {
      // A released call is in the null state or on its way there.
      FUZZ_CHECK(a_cm_process_trans_id[0] == CM_TI_NONE, "TI kept after the release");
      ctx->p_ActiveState = s_cc_Null;
      break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
