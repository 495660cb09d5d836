/*
 * MM runs here as the real process on the kernel, while one function, Neighbours, stands in for
 * the processes around it. Inject and Register send MM a message and run the kernel for a while;
 * what MM sends in return reaches Neighbours, which appends it to got and, for SIM access, answers
 * from card within the same run. LastAct and Reads then look into got. SetUp must set g_Test
 * before the tasks start, since Neighbours reaches the fixture only through it.
 */
#include "mmtest.h"

#include <algorithm>
#include <cstring>

#include "rtktestcore.h"
#include "sapi.h"
#include "upvi.h"

namespace mmtest {

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 90, MM_PRIO = 200 };
const u8 kMmFiles[] = {27, 51, 52, 54, 55, 56, 57, 69};

// The kernel calls Neighbours with no context of the test's. While this is null, Neighbours drops
// what it gets.
MmTest* g_Test;

using l3proctest::NewMessage;

void Answer(t_OperationType op, const Bytes& body) {
  Rtk05_10SendFilledMsgToProcess(NewMessage(op, body, PROCESS_SAP, PROCESS_MM));
}

// The bare file is tested before the card, so its content there, if it has one, is not used.
void SimAccess(const Received& r, const std::map<u8, Bytes>& card, u8 bare) {
  if (r.op == MOBI_SAP_BINARY_READ_REQ && !r.body.empty()) {
    if (r.body[0] == bare) {
      Answer(MOBI_SAP_BINARY_READ_CNF, {});
      return;
    }
    const auto it = card.find(r.body[0]);
    if (it == card.end()) {
      Answer(MOBI_SAP_BINARY_READ_ERR, {r.body[0], SAP_CAUSE_STATUS_WORDS, 0x94, 0x04});
      return;
    }
    // IndexId, spare, length (u16 as the record holds it), data.
    Bytes b = {r.body[0], 0, 0, 0};
    // The 11 octets of file 57 give the length 11, copied in the processor's own byte order; on a
    // little-endian host the answer starts 57, 0, 11, 0.
    const u16 n = static_cast<u16>(it->second.size());
    std::memcpy(&b[2], &n, 2);
    b.insert(b.end(), it->second.begin(), it->second.end());
    Answer(MOBI_SAP_BINARY_READ_CNF, b);
  } else if (r.op == MOBI_SAP_RUN_GSM_ALGO_REQ && r.body.size() >= 17) {
    Answer(MOBI_SAP_RUN_GSM_ALGO_CNF, l3proctest::RunGsmAlgo(r.body, 2));
  }
}

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // v_Length counts the header too; without the test a shorter value would wrap to a huge size.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  // Recorded before the answer, because SimAccess works on the entry just added.
  g_Test->got.push_back({m->v_OperationType, m->s_Transmitter, m->s_Receiver, Bytes(b, b + n)});
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_SAP) SimAccess(g_Test->got.back(), g_Test->card, g_Test->bare);
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

Bytes Var(const Bytes& v) { return Cat({{static_cast<u8>(v.size())}, v}); }

void MmTest::SetUp() {
  KernelTest::SetUp();
  s_guf_HomePlmn = {};
  s_guf_ActingHplmn = {{0xFF, 0xFF}, 0xFF};
  v_rrm_FreqBandInUse = GUF_BAND_DCS;
  din3_GdClearReports();
  g_Test = this;
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  for (u8 f : kMmFiles) Accessible(f, true);
  // Five processes share entry 0 of one descriptor, so Neighbours can tell them apart only by the
  // message's receiver.
  for (u8 p : {PROCESS_RR, PROCESS_GMM, PROCESS_SAP, PROCESS_SPN, PROCESS_CMR}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_MM, s_mm_Initial);
  u8 vl_Instance = 0;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_MM, &vl_Instance), RTK_OK);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(7, MM_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(7)); });
}

void MmTest::TearDown() {
  g_Test = nullptr;
  // Messages from Input are handed to MM's functions directly, not sent, so the fixture keeps and
  // frees them.
  for (T_FsmMsg* m : kept_) RtkReleaseMemory(m);
}

void MmTest::Accessible(u8 vp_IndexId, bool vp_Yes) {
  t_upv_FileStatus& r = a_upv_StatusOfFile[vp_IndexId];
  r.v_Activation = vp_Yes ? UPV_STATUS_YES : UPV_STATUS_NO;
  r.v_Invalidation = UPV_STATUS_YES;
  r.v_AccessRead = UPV_AC_ALWAYS;
  r.v_AccessWrite = UPV_AC_CHV1;
}

void MmTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(NewMessage(op, body, from, PROCESS_MM));
  Run();
}

void MmTest::InjectL3(const Bytes& l3) { Inject(RR_DATA_IND, Cat({{0, static_cast<u8>(l3.size())}, l3}), PROCESS_RR); }

T_FsmMsg* MmTest::Input(t_OperationType op, const Bytes& body, u8 from) {
  T_FsmMsg* m = NewMessage(op, body, from, PROCESS_MM);
  kept_.push_back(m);
  p_mma_InFsmMsgPtr = m;
  return m;
}

void MmTest::Register(const Bytes& imsi, u8 allowed, u8 mode, const Bytes& manual) {
  // With an IMSI of 8 octets and no manual choice the body has 15 octets: five fixed, 8 and the
  // IMSI, then a zero length.
  Inject(CAPI_REG_REGISTRATION_REQ, Cat({{allowed, mode, 2, 0, 0}, Var(imsi), Var(manual)}));
}

T_rr_act_req MmTest::LastAct() const {
  T_rr_act_req r{};
  const Bytes b = Last(RR_ACT_REQ);
  // A body shorter than the record leaves the rest zero, and so does no request at all.
  std::memcpy(&r, b.data(), std::min(b.size(), sizeof r));
  return r;
}

std::vector<u8> MmTest::Reads() const {
  std::vector<u8> v;
  for (const Received& r : Of(MOBI_SAP_BINARY_READ_REQ)) v.push_back(r.body.at(0));
  return v;
}

u32 MmTest::GdCount() { return din3_GdReportCount(); }

}  // namespace mmtest
