/*
 * Runs LAPDm on the test kernel and plays both of its neighbours. Requests go to it as messages
 * from RR, and a stub RR process collects what it answers in the fixture's got. Downlink frames
 * are posted as layer 1 would post them, and uplink frames are taken from the queues and the SACCH
 * buffer that layer 1 reads. Taking a frame is what starts T200, so a test that waits for an
 * expiry must take the frame first.
 */
#include "l2mtest.h"

#include <cstring>

#include "l1a.h"
#include "l1s.h"
#include "rtktestcore.h"

namespace l2mtest {

namespace {

enum : u8 { RR_TASK = 30, RR_PRIO = 90, L2M_PRIO = 230 };

// The running test's got; null between tests, when the stub RR ignores whatever arrives.
std::vector<Received>* g_Got;

// v_Length counts the header, so the body is what remains after it, and a length no greater than
// the header gives an empty body. The sender's instance is kept to tell SAPI 0 from SAPI 3.
const t_OperationDescriptor* Rr(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Got->push_back({m->v_OperationType, rtk_IdentityInstance(m->s_Transmitter), Bytes(b, b + n)});
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Rr}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR},
};
const t_TaskDescriptor g_Desc = {g_Processes, RR_TASK, RR_TASK, 1};

// The hook reads the record, so it has to run before the release. SACCH frames lose their two
// header octets, so that on each channel the result starts with the address octet. No record gives
// an empty result, which tests read as nothing sent.
Bytes Take(t_l1_DataReqRecord* r) {
  if (r == nullptr) return {};
  p_l1s_StartTimer(&r->Body);
  const u8* f = r->Body.DataChanType == L2M_SACCH ? r->Body.Data + 2 : r->Body.Data;
  const u8* end = r->Body.Data + sizeof r->Body.Data;
  Bytes out(f, end);
  RtkReleaseMemory(r);
  return out;
}

}  // namespace

Bytes Head(const Bytes& frame, size_t n) { return Bytes(frame.begin(), frame.begin() + std::min(n, frame.size())); }

// The stub's table entry and g_Got are in place before the tasks start. Old reports are cleared so
// that HasGd finds only those of this test.
void L2mTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  g_Got = &got;
  s_ProcessImplementationTable[PROCESS_RR] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_L2M, s_l2m_NULL);
  l2m11_05InitTask();
  StartTask(RR_TASK, RR_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(2, L2M_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(2)); });
}

void L2mTest::TearDown() { g_Got = nullptr; }

// The length inside the body is not checked against the real size, so a test can send a message
// shorter than it says, such as {0, 30, 0x05}.
void L2mTest::Request(t_OperationType op, const Bytes& body, u8 instance) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  m->v_Length = len;
  m->v_OperationType = op;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_RR);
  m->s_Receiver = rtk_MakeIdentity(instance, PROCESS_L2M);
  if (!body.empty()) std::memcpy(m + 1, body.data(), body.size());
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

// The SABM is taken so that the UA answers a frame really sent. The confirmation is then cleared
// from got, and tests see only what follows.
void L2mTest::Establish(u8 channel) {
  Connect();
  Request(DL_ESTABLISH_REQ, {static_cast<u8>(channel << 4), 0});
  Transmit();
  Downlink({0x01, 0x73, 0x01}, channel);  // UA, F 1
  got.clear();
}

bool L2mTest::Downlink(const Bytes& frame, u8 channel) {
  auto* m = static_cast<Msg_t*>(RtkGetMemory(ph_MsgSize<Ph_DataInd_t>()));
  std::memset(m, 0, ph_MsgSize<Ph_DataInd_t>());
  m->Header.v_Length = ph_MsgSize<Ph_DataInd_t>();
  Ph_DataInd_t& ind = m->Body.Ph_DataInd;
  ind.DataChanType = channel;
  std::memset(ind.Data, 0x2B, sizeof ind.Data);
  const size_t at = channel == L2M_SACCH ? 2 : 0;
  std::memcpy(ind.Data + at, frame.data(), std::min(frame.size(), sizeof ind.Data - at));
  // The hook chooses the instance before anything is sent. A frame it refuses reaches no process,
  // so its message is released here.
  const u8 instance = p_l1s_CalcInstance(&ind);
  if (instance == 255) {
    RtkReleaseMemory(m);
    return false;
  }
  m->Header.s_Transmitter = rtk_MakeIdentity(0, PROCESS_L1A);
  m->Header.s_Receiver = rtk_MakeIdentity(instance, PROCESS_L2M);
  m->Header.v_OperationType = PH_DATA_IND;
  Rtk05_10SendFilledMsgToProcess(&m->Header);
  Run();
  return true;
}

// One frame for each call, and SAPI 3 only when SAPI 0 has none.
Bytes L2mTest::Transmit() {
  auto* r = static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_MainSapi0Queue));
  if (r == nullptr) r = static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_Sapi3Queue));
  return Take(r);
}

Bytes L2mTest::TransmitSacch() {
  t_l1_DataReqRecord* r = l1_AssocSapi0Buffer;
  // Emptied before Take releases the record, so that the buffer never points to freed memory.
  l1_AssocSapi0Buffer = nullptr;
  return Take(r);
}

// Counts the SAPI 0 fifo without taking anything, so T200 does not start.
u32 L2mTest::Queued() {
  u32 n = 0;
  for (t_RtkEnvelop* e = l2_fifo_sapi0.p_First; e != nullptr; e = e->p_PtrNext) ++n;
  return n;
}

void L2mTest::Ticks(u32 n) {
  Tick(n);
  Run();
}

const t_OperationDescriptor* L2mTest::State(u8 instance) {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_L2M, instance, &s);
  return s;
}

bool L2mTest::HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Code == code && r.v_Level == level) return true;
  }
  return false;
}

std::vector<t_OperationType> L2mTest::Ops() const {
  std::vector<t_OperationType> v;
  for (const Received& r : got) v.push_back(r.op);
  return v;
}

}  // namespace l2mtest

namespace l2mtest {
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
}  // namespace l2mtest
