/*
 * Runs the LLC entities and LLM on the test kernel and drives them from both sides. ToLle and its
 * wrappers send layer-3 requests, Deliver passes in a downlink frame, and each then runs the
 * kernel, so that the answers lie in got on return. Neighbours fills got through g_Test, which
 * SetUp sets and TearDown clears. The frame builders and Parse translate between fields and
 * octets, and the DSP routine at the end works on frames in their own buffers.
 */
#include "lletest.h"

#include <cstring>

#include "din3gd.h"
#include "dsp.h"
#include "gmm.h"
#include "lint.h"
#include "rtktestcore.h"

namespace lletest {

std::vector<t_dsp_LLCParam> g_DspRequests;
bool g_HoldCompletion;
// Uplink buffers neither confirmed nor released yet; CompleteHeld does both, TearDown only
// releases.
std::vector<u8*> g_Held;

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 210, LLC_PRIO = 190 };

LleTest* g_Test;

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // v_Length counts the header too; a length shorter than it gives an empty body instead of
  // wrapping round.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  Sent r{m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + n), {}};
  switch (m->v_OperationType) {
    case GRR_DATA_REQ:
    case GRR_UNITDATA_REQ: {
      const auto* q = reinterpret_cast<const t_rlu_GrrDataReq*>(m);
      u8* f = rtk_U32ToPtr<u8>(q->p_LlcFramePtr);
      // The frame's start is stored in the buffer itself, at LLC_HEAD_OFFSET. The octets are
      // copied out now because the buffer may be released just below.
      r.frame.assign(f + f[LLC_HEAD_OFFSET], f + f[LLC_HEAD_OFFSET] + q->v_PduLength);
      if (g_HoldCompletion) {
        g_Held.push_back(f);
      } else {
        llm01_03DataCnf(f);  // sent; a UI frame RLC would keep until acknowledged
        dmm0_5ReleaseMemory(f);
      }
      break;
    }
    case LL_UNITDATA_IND: {
      // This record has no message header of its own and is read from the body, while the GRR
      // records are read from the header on.
      const auto* q = reinterpret_cast<const t_ll_UnitDataInd*>(b);
      r.frame.assign(q->p_FramePtr + q->v_PDUOffset, q->p_FramePtr + q->v_PDUOffset + q->v_L3PDULgth);
      dmm0_5ReleaseMemory(q->p_FramePtr);
      break;
    }
    case LL_DATA_IND: {
      const auto* q = reinterpret_cast<const t_rld_GrrDataInd*>(m);
      u8* f = rtk_U32ToPtr<u8>(q->p_LlcFramePtr);
      r.frame.assign(f + q->v_PduOffset, f + q->v_PduOffset + q->v_PduLength);
      dmm0_5ReleaseMemory(f);
      break;
    }
    default: break;
  }
  g_Test->got.push_back(r);
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RLU},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

void LleTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  lint04_01SetSimMode(LINT_SIM_NORMAL);
  g_Test = this;
  g_DspRequests.clear();
  g_HoldCompletion = false;
  g_Held.clear();
  for (u8 p : {PROCESS_RLU, PROCESS_RLD, PROCESS_GMM, PROCESS_CMR, PROCESS_SN})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_LLM, s_llm_TLLIUnassigned);
  rtktest_HostProcess(PROCESS_LL, s_ll_TLLIUnassigned);
  // The recorder is in the process table and its task started before task 6, so that start-up
  // messages find a receiver; the last line then drops them from got.
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  ll00_01InitProcess();
  llm00_01InitProcess();
  StartTask(6, LLC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(6)); });
  Run();
  got.clear();
}

void LleTest::TearDown() {
  for (u8* f : g_Held) dmm0_5ReleaseMemory(f);
  g_Held.clear();
  g_Test = nullptr;
}

void LleTest::AdvanceMs(u32 ms) {
  // Rounds up to whole ticks of 9230 us, so at least the asked time passes: 100 ms gives 109229 /
  // 9230 = 11 ticks, 101.53 ms.
  for (u32 t = 0; t < (ms * 1000 + 9229) / 9230; ++t) {
    Tick();
    rtktest_RunFor(100'000);
  }
}

void LleTest::Assign(u8 algo) {
  t_llm_AssignReq a{};
  std::memcpy(a.a_Kc, kKc, 8);
  a.v_TLLI = kTlli;
  a.v_CipheringAlgo = algo;
  const u8* p = reinterpret_cast<const u8*>(&a);
  Rtk05_10SendFilledMsgToProcess(
      l3proctest::NewMessage(LLM_ASSIGN_REQ, Bytes(p, p + sizeof a), PROCESS_GMM, PROCESS_LLM));
  Run();
  got.clear();
}

void LleTest::ToLle(u8 sapi, t_OperationType op, const Bytes& body, u8 from) {
  t_MsgHeader* m = l3proctest::NewMessage(op, body, from, PROCESS_LL);
  // The message was made for the process as a whole; the receiver is replaced to reach the
  // instance that serves this SAPI.
  m->s_Receiver = rtk_MakeIdentity(ll_InstanceOf(sapi), PROCESS_LL);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

void LleTest::XidReq(u8 sapi, t_OperationType op, const Bytes& l3, bool none) {
  // The first octet is the block's length, or LL_NO_L3XID for no block; an empty l3 without none
  // is a block of length 0. 00 01 00 is sent as 03 00 01 00.
  Bytes b = {none ? u8{LL_NO_L3XID} : static_cast<u8>(l3.size())};
  b.insert(b.end(), l3.begin(), l3.end());
  ToLle(sapi, op, b);
}

void LleTest::DataReq(u8 sapi, u16 n, u16 ref, u8 fill) {
  // Three octets behind the PDU leave room for the FCS: with n = 20 and the PDU at octet 18, 41
  // octets are taken.
  auto* f = static_cast<u8*>(dmm0_4GetMemoryNoTrap(24, 0, LLC_I_INFO_OFFSET + n + 3u));
  ASSERT_NE(f, nullptr);
  std::memset(f, 0, LLC_I_INFO_OFFSET + n + 3u);
  std::memset(f + LLC_I_INFO_OFFSET, fill, n);
  t_ll_DataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = n;
  r.v_L3PDURef = ref;
  r.v_RadioPriority = 2;
  r.v_PeakThPut = 5;
  const u8* p = reinterpret_cast<const u8*>(&r);
  ToLle(sapi, LL_DATA_REQ, Bytes(p, p + offsetof(t_ll_DataReq, v_FrameTrace)));
}

void LleTest::UnitDataReq(u8 sapi, const Bytes& pdu, u8 rlc_mode) {
  auto* f = static_cast<u8*>(RtkGetMemory(static_cast<u16>(15 + pdu.size() + 3)));
  std::memset(f, 0, 15 + pdu.size() + 3);
  f[LLC_HEAD_OFFSET] = 15;
  std::memcpy(f + 15, pdu.data(), pdu.size());
  t_ll_UnitDataReq r{};
  r.p_FramePtr = f;
  r.v_L3PDULgth = static_cast<u16>(pdu.size());
  r.v_RLCMode = rlc_mode;
  const u8* p = reinterpret_cast<const u8*>(&r);
  ToLle(sapi, LL_UNITDATA_REQ, Bytes(p, p + offsetof(t_ll_UnitDataReq, v_FrameTrace)));
}

void LleTest::Deliver(const Bytes& frame, bool ack) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(25, 0xFF, LLM_PDU_LENGTH_MAX + LLM_PDU_OFFSET));
  ASSERT_NE(b, nullptr);
  // A frame over the maximum is cut to fit the buffer, but LLM is still told its full length.
  std::memcpy(b + LLM_PDU_OFFSET, frame.data(), std::min<size_t>(frame.size(), LLM_PDU_LENGTH_MAX));
  if (ack)
    llm01_01DataInd(kTlli, b, static_cast<u16>(frame.size()), LLM_PDU_OFFSET);
  else
    llm01_02UnitDataInd(kTlli, b, static_cast<u16>(frame.size()), LLM_PDU_OFFSET);
  Run();
}

void LleTest::Establish(u8 sapi) {
  XidReq(sapi, LL_ESTABLISH_REQ, {});
  Deliver(U(sapi, false, LLC_U_UA | 0x10, {0x2C}));
  ASSERT_EQ(State(sapi), s_ll_ABM);
  got.clear();
}

void LleTest::CompleteHeld() {
  std::vector<u8*> v;
  // The list is emptied first: frames sent during Run while completions are still held go into a
  // new list and wait for the next call.
  v.swap(g_Held);
  for (u8* f : v) {
    llm01_03DataCnf(f);
    dmm0_5ReleaseMemory(f);
  }
  Run();
}

Bytes LleTest::WithFcs(Bytes f) {
  const u32 c = Fcs(f.data(), static_cast<u32>(f.size()));
  // Low octet first: 0x123456 is appended as 56 34 12.
  for (int i = 0; i < 3; ++i) f.push_back(static_cast<u8>(c >> (8 * i)));
  return f;
}

Bytes LleTest::U(u8 sapi, bool cr, u8 control, const Bytes& info) {
  Bytes f = {llc01_Address(cr, sapi), control};
  f.insert(f.end(), info.begin(), info.end());
  return WithFcs(f);
}

Bytes LleTest::I(u8 sapi, u16 ns, u16 nr, u8 a, u8 s, const Bytes& info, const Bytes& bitmap) {
  // N(S) and N(R) have 9 bits and straddle octets, N(S) as 5 + 4 and N(R) as 3 + 6. ns = 300, nr =
  // 100, a = 0 and RR give 12 C1 90.
  Bytes f = {llc01_Address(true, sapi), static_cast<u8>((a & 1) << 6 | (ns >> 4 & 0x1F)),
             static_cast<u8>((ns & 0xF) << 4 | (nr >> 6 & 7)), static_cast<u8>((nr & 0x3F) << 2 | s)};
  if (s == SACK) {
    // The length is sent less one, so the bitmap needs at least one octet, which is coded as 0.
    f.push_back(static_cast<u8>(bitmap.size() - 1));
    f.insert(f.end(), bitmap.begin(), bitmap.end());
  }
  f.insert(f.end(), info.begin(), info.end());
  return WithFcs(f);
}

Bytes LleTest::S(u8 sapi, u16 nr, u8 a, u8 s, const Bytes& bitmap) {
  // No bitmap length is sent here: the bitmap runs up to the FCS. nr = 100, a = 1 and ACK give A1
  // 91.
  Bytes f = {llc01_Address(true, sapi), static_cast<u8>(0x80 | (a & 1) << 5 | (nr >> 6 & 7)),
             static_cast<u8>((nr & 0x3F) << 2 | s)};
  f.insert(f.end(), bitmap.begin(), bitmap.end());
  return WithFcs(f);
}

Frame LleTest::Parse(const Bytes& f) {
  Frame r{};
  r.result = llc01_03Classify(f.data(), static_cast<u16>(f.size()), 1520, 1520, &r.d);
  if (f.size() < 5) return r;
  // One address octet plus the control field; the bitmap is added only for even types up to
  // LL_SACKI_FRAME, where information follows it.
  const size_t h = 1u + r.d.v_ControlLgth + (r.d.v_Type <= LL_SACKI_FRAME && (r.d.v_Type & 1) == 0 ? r.d.v_BitmapLgth : 0);
  if (r.d.v_BitmapLgth != 0)
    r.bitmap.assign(f.begin() + r.d.v_BitmapOffset, f.begin() + r.d.v_BitmapOffset + r.d.v_BitmapLgth);
  const size_t end = f.size() - 3;
  // What follows the control field here is bitmap, which must not be returned as information too.
  if (r.d.v_Type == LL_SACK_FRAME) return r;
  if (h < end) r.info.assign(f.begin() + static_cast<long>(h), f.begin() + static_cast<long>(end));
  return r;
}

std::vector<Frame> LleTest::Frames() const {
  std::vector<Frame> v;
  for (const Sent& s : got)
    if (s.op == GRR_DATA_REQ || s.op == GRR_UNITDATA_REQ) v.push_back(Parse(s.frame));
  return v;
}

bool LleTest::AnyBlocking() {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Level == DIN_GD_BLOCKING) return true;
  return false;
}

const t_OperationDescriptor* LleTest::State(u8 sapi) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_LL, ll_InstanceOf(sapi), &s);
  return s;
}

}  // namespace lletest

using namespace lletest;

// The DSP of the test.
void DSP13_10CtrlLLCFrameRequest(t_dsp_LLCParam* p) {
  g_DspRequests.push_back(*p);
  u8* f = rtk_U32ToPtr<u8>(p->v_LLCFrameAdr);
  const u32 n = p->v_NbFrameBytes;
  if (p->v_Direction == 0) {
    // The FCS goes in before ciphering, because the cipher runs to the end of the frame and covers
    // it.
    const u32 c = Fcs(f, p->v_NbFCSBytes);
    for (int i = 0; i < 3; ++i) f[n - 3 + i] = static_cast<u8>(c >> (8 * i));
    if (p->v_CipherAlgo)
      for (u32 i = p->v_CipherStartOffset; i < n; ++i) f[i] ^= Stream(p->a_Kc, p->v_Input, i - p->v_CipherStartOffset);
  } else {
    if (p->v_CipherAlgo)
      for (u32 i = p->v_CipherStartOffset; i < n; ++i) f[i] ^= Stream(p->a_Kc, p->v_Input, i - p->v_CipherStartOffset);
    // Deciphering comes first, as the FCS is taken over plain octets. XORed with the received one,
    // a match leaves 00 00 00.
    const u32 c = Fcs(f, p->v_NbFCSBytes);
    for (int i = 0; i < 3; ++i) f[n - 3 + i] ^= static_cast<u8>(c >> (8 * i));
    // Makes any mismatch show in the last octet alone: 01 00 00 becomes 01 00 FF.
    if ((f[n - 3] | f[n - 2]) != 0 && f[n - 1] == 0) f[n - 1] = 0xFF;
  }
}
void gmm41_05ReStartT3314IfRunning() {}
void gmm41_06StartGMMrequestTimer(u8, u8, u8, u8) {}
bool rlu21_36IsBufferEmpty() { return true; }
