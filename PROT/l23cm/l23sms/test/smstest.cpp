/*
 * Drives the SMS process through the CM router inside a test kernel. SetUp puts Recorder in place
 * of four neighbouring processes and starts the two tasks. Send and SendFrame then feed the
 * router, and what reaches the neighbours lands in `got` through g_Got, where Of and Last find it.
 * Seconds moves virtual time on, and MoEstablished chains these steps into an open transaction.
 */
#include "smstest.h"

#include <cmath>
#include <cstring>

#include "din3gd.h"
#include "gmm.h"
#include "llc.h"
#include "mm.h"

namespace smstest {

namespace {

std::vector<Rec>* g_Got;

const t_OperationDescriptor* Recorder(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  Rec r{m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Transmitter),
        Bytes(b, b + n), {}, {}};
  // The recorded body keeps the descriptor with its frame pointer, which dangles after the release
  // below; tests must read `frame` and `frame_head` instead.
  if (m->v_OperationType == LLM_UNITDATA_REQ) {
    t_llm_UnitDataReq q;
    std::memcpy(&q, b, sizeof q);
    const u8* f = q.p_FramePtr;
    // Octet 8 of the frame holds the offset at which the PDU starts.
    r.frame.assign(f + f[8], f + f[8] + q.v_L3PDULgth);
    r.frame_head.assign(f, f + 15);
    RtkReleaseMemory(q.p_FramePtr);
  }
  g_Got->push_back(r);
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Recorder}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

}  // namespace

void SmsTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  g_Got = &got;
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_LLM, PROCESS_SPM}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_CMR, s_cmr_Idle);
  rtktest_HostProcess(PROCESS_SMS, s_sms_idle);
  cmr_InitTask();
  sms_InitTask();
  StartTask(30, 90, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(9, 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(9)); });
}

// `got` dies with the fixture, so a Recorder call after this must find null.
void SmsTest::TearDown() { g_Got = nullptr; }

void SmsTest::Send(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_CMR));
  rtktest_RunFor(1'000'000);
}

void* SmsTest::SendFrame(const Bytes& pdu) {
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(pdu.size() + 6)));
  std::memcpy(f + 3, pdu.data(), pdu.size());
  t_llm_UnitDataInd d{};
  d.p_FramePtr = f;
  d.v_L3PDULgth = static_cast<u16>(pdu.size());
  d.v_PDUOffset = 3;
  Bytes b(sizeof d);
  std::memcpy(b.data(), &d, sizeof d);
  Send(LLM_UNITDATA_IND, b, PROCESS_LLM);
  return f;
}

void SmsTest::Seconds(double s) {
  // A kernel tick is two TDMA frames.
  const u32 n = static_cast<u32>(std::ceil(s * 1e6 / 4615.0 / 2));
  for (u32 i = 0; i < n; ++i) {
    Tick();
    rtktest_RunFor(1000);
  }
}

const t_OperationDescriptor* SmsTest::State(u8 instance) const {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SMS, instance, &s);
  return s;
}

void SmsTest::MoEstablished(u8 bearer) {
  Send(CAPI_SMS_TRANSMIT_REQ, TransmitReq(bearer), PROCESS_SPM);
  // Read only after the request has been handled. With TI 1 the confirmation carries 0x19 and the
  // network's CP-ACK 0x99, its TI flag set.
  const u8 ti = static_cast<u8>(v_cm_sms_send_ti << 4);
  if (bearer == 0) {
    Send(MMCM_EST_CNF, {static_cast<u8>(ti | 0x09), 0xFF});
    Send(MMCM_DATA_IND, {static_cast<u8>(ti | 0x89), 0x04});
  } else {
    Send(MMCM_REG_STATE_CNF, {static_cast<u8>(ti | 0x09), 0, 1}, PROCESS_GMM);
    SendFrame({static_cast<u8>(ti | 0x89), 0x04});
  }
}

}  // namespace smstest
