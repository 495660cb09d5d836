/*
 * Each test drives RR with a message or a direct call and then checks what RR sent. SetUp resets
 * RR's globals, points the neighbours' process rows at one recording task and only then starts
 * both tasks. Inject sends its message through the kernel and runs the tasks, while Received
 * places one straight in RR's input pointer. What RR sends reaches Neighbours, which appends it to
 * got through g_Got, and Of filters that list.
 */
#include "rrmtest.h"

#include <cstdio>
#include <cstring>

#include "hkbd.h"
#include "lint.h"
#include "rtktestcore.h"

namespace rrmtest {

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 90, RR_PRIO = 220 };

std::vector<rrmtest::Received>* g_Got;

// Copies the body out, so a record stays valid after the message is gone. Objects other than
// messages, and messages that come while g_Got is null, leave no record.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Got == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // The subtraction is unsigned: a length below the header size would wrap to a huge count, so
  // such a message is recorded with an empty body.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Got->push_back({m->v_OperationType, m->s_Transmitter, m->s_Receiver, Bytes(b, b + n)});
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MM},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

// v_Length counts header and body together, as Neighbours expects when it subtracts the header
// again.
T_FsmMsg* NewMessage(t_OperationType op, const Bytes& body, u8 from) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + body.size());
  auto* m = static_cast<T_FsmMsg*>(RtkGetMemory(len));
  m->v_Length = len;
  m->v_OperationType = op;
  m->s_Transmitter = rtk_MakeIdentity(0, from);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_RR);
  if (!body.empty()) std::memcpy(rrm_Body(m), body.data(), body.size());
  return m;
}

}  // namespace

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

void RrTest::SetUp() {
  KernelTest::SetUp();
  s_guf_HomePlmn = {};
  v_rrm_BandIndicator = 0;
  v_rrm_FreqBandInUse = 0;
  s_guf_ActingHplmn = {{0xFF, 0xFF}, 0xFF};
  v_hdkb_u8Flags = 0;
  lint02_04SetLastServingCell(0xFFFF);
  din3_GdClearReports();
  // Set before the tasks start, as Neighbours drops messages while this is null.
  g_Got = &got;
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN, PROCESS_SPB, PROCESS_MAC, PROCESS_RLU,
                PROCESS_RLD}) {
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  }
  rtktest_HostProcess(PROCESS_RR, s_rrm_Null);
  // L1A is not in the loop above; its messages go to MM, whose row now leads to the recording
  // task.
  ASSERT_EQ(Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM), RTK_OK);
  u8 vl_Instance = 0;
  ASSERT_EQ(Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance), RTK_OK);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(3, RR_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
}

void RrTest::TearDown() {
  g_Got = nullptr;
  for (T_FsmMsg* m : kept_) RtkReleaseMemory(m);
}

// The active state is held in the top instance context and again in the process context; both are
// written so that they agree.
void RrTest::SetState(const t_OperationDescriptor* pp_State) {
  t_FsmCtx& rl_Rr = ga_rtktest_Contexts[PROCESS_RR];
  rl_Rr.p_InstanceCtxTop->p_ActiveState = pp_State;
  rl_Rr.p_ActiveState = pp_State;
}

const t_OperationDescriptor* RrTest::State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
  return s;
}

void RrTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  T_FsmMsg* m = NewMessage(op, body, from);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

T_FsmMsg* RrTest::Received(t_OperationType op, const Bytes& body, u8 from) {
  T_FsmMsg* m = NewMessage(op, body, from);
  kept_.push_back(m);
  p_rrm_InFsmMsgPtr = m;
  return m;
}

std::vector<rrmtest::Received> RrTest::Of(t_OperationType op) const {
  std::vector<rrmtest::Received> v;
  for (const rrmtest::Received& r : got)
    if (r.op == op) v.push_back(r);
  return v;
}

bool RrTest::HasGd(u32 code, u8 level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Code == code && r.v_Level == level) return true;
  }
  return false;
}

u32 RrTest::GdCount() { return din3_GdReportCount(); }

T_cell_info* RrTest::AddCell(T_radio_freq_no arfcn, u8 level, s16 c1) {
  T_cell_info* c = rrm60_30SearchCellInList(RRM_ARFCN_NONE);
  rrm60_23InitCell(c);
  c->bcch_arfcn = arfcn;
  c->rx_level = level;
  c->c1 = c1;
  // Marks the next row free, which is what the next AddCell searches for. The last row has no
  // successor, so the bound prevents a write past the array.
  if (c + 1 < a_rrm_CellList + RRM_CELL_ROWS) (c + 1)->bcch_arfcn = RRM_ARFCN_NONE;
  return c;
}

void RrTest::ClearCells() {
  for (T_cell_info& c : a_rrm_CellList) rrm60_23InitCell(&c);
}

}  // namespace rrmtest
