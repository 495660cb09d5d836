// The scheduler's messages from the MMI, the master exchange and the
// network's notifications: adds of any id, type and body length, runs,
// retry ticks, and cancels and results of listed sessions. The list never
// holds an id twice, never more than one active session, and no add ends
// in a blocking report.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "mms.h"
#include "mmssm.h"
#include "rtkmsgtest.h"

namespace {
const t_OperationType kOps[] = {MAPI_MMSSM_ADD_SEND_SESSION_REQ, MAPI_MMSSM_ADD_RETRIEVE_SESSION_REQ,
                                MAPI_MMSSM_RUN_SCHEDULER_REQ,    MMSSM_RETRY_TIMER,
                                MAPI_MMSSM_CANCEL_SESSION_REQ,   MMSCTR_SEND_RESULT_IND,
                                MMSCTR_RETRIEVE_RESULT_IND};

void Deliver(t_OperationType vp_Op, const std::vector<u8>& rp_Body) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(static_cast<u16>(sizeof(t_MsgHeader) + rp_Body.size())));
  if (m == nullptr) std::abort();
  std::memset(m, 0, sizeof *m);
  if (!rp_Body.empty()) std::memcpy(m + 1, rp_Body.data(), rp_Body.size());
  m->v_Length = static_cast<u16>(sizeof(t_MsgHeader) + rp_Body.size());
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_MMI);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMSSM);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  for (const t_OperationDescriptor* r = ar_mmssm_Idle;; ++r)
    if (r->s_OperationType == vp_Op || r->s_OperationType == RTK_OP_DEFAULT) {
      if (r->u_FsmPtr.p_Function != nullptr) r->u_FsmPtr.p_Function(&o);
      break;
    }
  RtkReleaseMemory(m);
}

// Mailboxes fill with the scheduler's own messages: emptied between steps.
void Drain() {
  for (u8 t = 1; t < RTK_NB_TASK; ++t) RtkInitMailBox(t);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 600) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  mmssm_0InitInstance();
  gv_MmsSmInitialize = true;
  gv_MmsMsgStatus = 0;
  fuzzkit::Input in(data, size);
  while (!in.Empty()) {
    const t_OperationType vl_Op = kOps[in.Byte() % std::size(kOps)];
    std::vector<u8> body = in.Chunk();
    if (vl_Op == MAPI_MMSSM_CANCEL_SESSION_REQ || vl_Op == MMSCTR_SEND_RESULT_IND ||
        vl_Op == MMSCTR_RETRIEVE_RESULT_IND) {
      // The controller and the MMI name only sessions they know.
      const t_MmsSmSessionList& e = gv_MmsSmSessionList[(body.empty() ? 0 : body[0]) % MMSSM_NB_SESSIONS];
      if (e.v_MessageId == MMSSM_FREE_ID) continue;
      if (body.size() < 4) body.resize(4);
      std::memcpy(body.data(), &e.v_MessageId, 4);
      if (vl_Op != MAPI_MMSSM_CANCEL_SESSION_REQ && body.size() < 8) body.resize(8);
    }
    Deliver(vl_Op, body);
    Drain();
    u8 vl_Active = 0;
    for (u8 i = 0; i < MMSSM_NB_SESSIONS; ++i) {
      const t_MmsSmSessionList& e = gv_MmsSmSessionList[i];
      if (e.v_MessageId == MMSSM_FREE_ID) continue;
      vl_Active += e.v_MmsSmStatusType == MMSSM_STATUS_SENDING || e.v_MmsSmStatusType == MMSSM_STATUS_RETRIEVING;
      for (u8 j = static_cast<u8>(i + 1); j < MMSSM_NB_SESSIONS; ++j)
        FUZZ_CHECK(gv_MmsSmSessionList[j].v_MessageId != e.v_MessageId, "an id listed twice");
    }
    FUZZ_CHECK(vl_Active <= 1, "two sessions active");
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}

FUZZ_SEEDS([] {
  fuzzkit::WriteSeed("send_then_done", {0, 6, 1, 0, 0, 0, 1, 9, 2, 0, 5, 1, 0, 0, 0, 1, 0x4C});
  fuzzkit::WriteSeed("retrieve_duplicate", {1, 7, 2, 0, 0, 0, 2, 10, 12, 1, 7, 2, 0, 0, 0, 2, 10, 12, 6, 1, 0});
  fuzzkit::WriteSeed("short_and_bad", {0, 1, 7, 1, 6, 3, 0, 0, 0, 1, 9, 0, 4, 2, 1, 0});
})
