/*
 * Runs the LLM process under the kernel and turns each stimulus into a synchronous call. SetUp
 * points the neighbour processes at one recording function and starts its task before LLC's;
 * Inject and Deliver then put in a message or frame and run the kernel, so a test reads the
 * outcome from got straight after. Network builds the downlink check sequence and cipher that the
 * DSP function at the end undoes, both drawing on the same Fcs and Stream.
 */
#include "llmtest.h"

#include <cstring>

#include "din3gd.h"
#include "dsp.h"
#include "gmm.h"
#include "rtktestcore.h"

namespace llmtest {

bool g_HoldDsp;
std::vector<t_dsp_LLCParam> g_DspRequests;
u32 g_T3314Restarts;
std::vector<RequestTimer> g_RequestTimers;
bool g_RluEmpty = true;

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 210, LLC_PRIO = 190 };

// Lets the plain function Neighbours reach the running fixture; while it is null, messages go
// unrecorded.
LlmTest* g_Test;

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  Received r{m->v_OperationType, m->s_Receiver, Bytes(b, b + n), {}, {}};
  if (m->v_OperationType == GRR_DATA_REQ) {
    const auto* q = reinterpret_cast<const t_rlu_GrrDataReq*>(m);
    // The octet at LLC_HEAD_OFFSET says where the frame starts in the buffer. Both parts are
    // copied out before the release, since the buffer is gone afterwards.
    u8* f = rtk_U32ToPtr<u8>(q->p_LlcFramePtr);
    r.head.assign(f, f + 12);
    r.frame.assign(f + f[LLC_HEAD_OFFSET], f + f[LLC_HEAD_OFFSET] + q->v_PduLength);
    dmm0_5ReleaseMemory(f);
  } else if (m->v_OperationType == LLM_UNITDATA_IND) {
    const auto* q = reinterpret_cast<const t_llm_UnitDataInd*>(b);
    r.frame.assign(q->p_FramePtr + q->v_PDUOffset, q->p_FramePtr + q->v_PDUOffset + q->v_L3PDULgth);
    dmm0_5ReleaseMemory(q->p_FramePtr);
  }
  g_Test->got.push_back(r);
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

void LlmTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  g_Test = this;
  g_HoldDsp = false;
  g_DspRequests.clear();
  g_T3314Restarts = 0;
  g_RequestTimers.clear();
  g_RluEmpty = true;
  // One descriptor serves all six processes, so the receiver kept in each record is what tells
  // them apart.
  for (u8 p : {PROCESS_RLU, PROCESS_RLD, PROCESS_LL, PROCESS_GMM, PROCESS_CMR, PROCESS_SN})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_LLM, s_llm_TLLIUnassigned);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  llm00_01InitProcess();
  StartTask(6, LLC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(6)); });
  Run();
}

void LlmTest::TearDown() { g_Test = nullptr; }

void LlmTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_LLM));
  Run();
}

void LlmTest::Assign(u32 tlli, const u8* kc, u8 algo) {
  t_llm_AssignReq a{};
  std::memcpy(a.a_Kc, kc, 8);
  a.v_TLLI = tlli;
  a.v_CipheringAlgo = algo;
  const u8* p = reinterpret_cast<const u8*>(&a);
  Inject(LLM_ASSIGN_REQ, Bytes(p, p + sizeof a), PROCESS_GMM);
}

void LlmTest::SendUI(u8 from, const Bytes& l3, u8 ciphering, u8 protect, u8 priority) {
  // Room for 15 octets of head, the PDU and three octets for the FCS: a 20-octet PDU takes 38.
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(15 + l3.size() + 3)));
  std::memset(f, 0, 15 + l3.size() + 3);
  f[LLC_HEAD_OFFSET] = 15;
  f[LLC_HEAD_TI] = 0;
  f[LLC_HEAD_PD] = 8;
  f[LLC_HEAD_MT] = l3.size() > 1 ? l3[1] : 0;
  std::memcpy(f + 15, l3.data(), l3.size());
  t_llm_UnitDataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = static_cast<u16>(l3.size());
  r.v_RadioPriority = priority;
  r.v_PeakThPut = 8;
  r.v_Ciphering = ciphering;
  r.v_ProtectedMode = protect;
  const u8* p = reinterpret_cast<const u8*>(&r);
  Inject(LLM_UNITDATA_REQ, Bytes(p, p + offsetof(t_llm_UnitDataReq, v_FrameTrace)), from);
}

Bytes LlmTest::UI(u8 sapi, u16 nu, const Bytes& info, bool e, bool pm, bool cr) {
  Bytes f = {llc01_Address(cr, sapi), 0, 0};
  llc01_WriteUIControl(&f[1], nu, e, pm);
  f.insert(f.end(), info.begin(), info.end());
  return f;
}

Bytes LlmTest::Network(Bytes f, u32 input) const {
  // Top bits 110 mark a UI frame; other frames are not ciphered here and have the FCS over their
  // full length.
  const bool ui = (f[1] & 0xE0) == 0xC0;
  const bool e = ui && (f[2] & 2);
  const bool pm = !ui || (f[2] & 1);
  // Unprotected UI is checked over its three header octets and at most four of information: 20
  // octets give a span of 7, 5 octets a span of 5.
  const u32 span = pm ? static_cast<u32>(f.size()) : std::min<u32>(static_cast<u32>(f.size()), 7);
  const u32 c = Fcs(f.data(), span);
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  if (e) {
    u16 kc[4];
    // Kc goes in as 16-bit words, last pair first: kKc gives 0xDCFE, 0x98BA, 0x5476, 0x1032.
    for (int i = 0; i < 4; ++i) kc[i] = static_cast<u16>(kKc[6 - 2 * i] << 8 | kKc[7 - 2 * i]);
    // The FCS is already appended, so it is ciphered too; only the address and control octets stay
    // readable.
    for (u32 i = 3; i < f.size(); ++i) f[i] ^= Stream(kc, input, i - 3);
  }
  return f;
}

u8* LlmTest::Deliver(const Bytes& frame, u32 tlli, bool ack) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  // The copy is capped but the length passed on is the frame's own, so an over-long frame is
  // announced without overrunning the buffer.
  std::memcpy(b + LLM_PDU_OFFSET, frame.data(), std::min<size_t>(frame.size(), LLM_PDU_LENGTH_MAX));
  // RLC's task stands in the test's: the entries run before LLC's.
  if (ack)
    llm01_01DataInd(tlli, b, static_cast<u16>(frame.size()), LLM_PDU_OFFSET);
  else
    llm01_02UnitDataInd(tlli, b, static_cast<u16>(frame.size()), LLM_PDU_OFFSET);
  Run();
  return b;
}

}  // namespace llmtest

using namespace llmtest;

// The DSP of the test.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* p) {
  g_DspRequests.push_back(*p);
  u8* f = rtk_U32ToPtr<u8>(p->v_LLCFrameAdr);
  const u32 n = p->v_NbFrameBytes;
  if (p->v_Direction == 0) {
    // Uplink computes the FCS on plain text and then ciphers it along with the data; downlink must
    // therefore decipher before checking.
    const u32 c = Fcs(f, p->v_NbFCSBytes);
    for (int i = 0; i < 3; ++i) f[n - 3 + i] = static_cast<u8>(c >> (8 * i));
    if (p->v_CipherAlgo)
      for (u32 i = p->v_CipherStartOffset; i < n; ++i) f[i] ^= Stream(p->a_Kc, p->v_Input, i - p->v_CipherStartOffset);
  } else {
    if (p->v_CipherAlgo)
      for (u32 i = p->v_CipherStartOffset; i < n; ++i) f[i] ^= Stream(p->a_Kc, p->v_Input, i - p->v_CipherStartOffset);
    const u32 c = Fcs(f, p->v_NbFCSBytes);
    for (int i = 0; i < 3; ++i) f[n - 3 + i] ^= static_cast<u8>(c >> (8 * i));
    // The last octet alone carries the verdict, so a mismatch confined to the first two must show
    // there: 01 00 00 becomes 01 00 FF.
    if ((f[n - 3] | f[n - 2]) != 0 && f[n - 1] == 0) f[n - 1] = 0xFF;
  }
  if (g_HoldDsp) RtkSemConsume(DSP_SEM_LLC_DONE);
}
void gmm41_05ReStartT3314IfRunning() { ++g_T3314Restarts; }
void gmm41_06StartGMMrequestTimer(u8 ti, u8 pd, u8 mt, u8 flushed) { g_RequestTimers.push_back({ti, pd, mt, flushed}); }
bool rlu21_36IsBufferEmpty() { return g_RluEmpty; }
