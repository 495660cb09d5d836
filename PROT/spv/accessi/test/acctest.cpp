/*
 * Runs ACC and SPE with simple recorders in place of the processes around them. A test's message
 * goes out through SendMsg, the two supervisors react, and whatever they send to a recorder is
 * copied into seen and, for some operations, answered to its sender. Lookups such as To and Steps
 * then read seen, which keeps growing until SetUp or the test clears it. The recorders are plain
 * functions that find the running test through g_Test, so SetUp sets it before any message is
 * sent.
 */
#include "acctest.h"

#include <cstring>

#include "mateng.h"
#include "spvneti.h"
#include "tipc.h"

std::vector<u8> acctest::g_HookCodes;
u8 acctest::g_HookAnswer;
u8 mat73_05StartAutotestMode(u8 vp_Code, const u8*, u16) {
  acctest::g_HookCodes.push_back(vp_Code);
  return acctest::g_HookAnswer;
}
void tipc_19Set_SlaveIMSI_Read(u8) {}
void tipc_04GetSlaveImsiMccMnc() {}
bool tipc_20_SetSlaveImsiWriteFalse() { return false; }
void Set_SaveReconfValue() {}

namespace acctest {

namespace {

constexpr u8 ka_StandIns[] = {PROCESS_SPN, PROCESS_SPC, PROCESS_SPP, PROCESS_SPM, PROCESS_SPB, PROCESS_SPS,
                              PROCESS_SPD, PROCESS_SPG, PROCESS_STK, PROCESS_SMM, PROCESS_MMI, PROCESS_ENV,
                              PROCESS_ATPCTM};
AccTest* g_Test;

void SendMsg(t_ProcessIdentity vp_From, t_ProcessIdentity vp_To, t_OperationType vp_Op, std::vector<u8> vp_Body) {
  // A body has at least four bytes: the single cause byte that Start passes goes out followed by
  // three zeros.
  if (vp_Body.size() < 4) vp_Body.resize(4, 0);
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = rtk_NewMsg<t_MsgHeader>(len);
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(vp_From, vp_To, vp_Op, m);
}

// Body after the 12-byte supervisor header.
std::vector<u8> Spv(std::vector<u8> vp_Body) {
  // The four zeros fill the part of the supervisor header that follows t_MsgHeader, so an InitId
  // given as the first byte is read back by Steps as body(4).
  vp_Body.insert(vp_Body.begin(), 4, 0);
  return vp_Body;
}

const t_OperationDescriptor* StandIn(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  AccTest& t = *g_Test;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  t.seen.push_back({m->s_Transmitter, m->s_Receiver, m->v_OperationType, std::vector<u8>(b, b + m->v_Length)});
  const u8 vl_Me = rtk_IdentityProcess(m->s_Receiver);
  const t_ProcessIdentity vl_Back = m->s_Transmitter;
  const u8* body = b + sizeof(t_upv_SpvMsgHeader);
  // A step carries its InitId in body[0], and a nonzero body[1] asks for a confirmation. The
  // answer repeats the InitId and adds its next_init entry, or 255 without one: with next_init[3]
  // = 7, step 3 is answered {3, 7}.
  if (acc_IsStepOp(m->v_OperationType) && t.answer_steps && body[1] != 0) {
    const u8 vl_Next = t.next_init.count(body[0]) ? t.next_init[body[0]] : 255;
    SendMsg(m->s_Receiver, vl_Back, SPV_START_INIT_CNF, Spv({body[0], vl_Next}));
    return nullptr;
  }
  switch (m->v_OperationType) {
    case SPV_CALL_DISCONNECT_IND:  // also SPV_NEW_SIM_CARD_IN_IND
      // Only PROCESS_SPC answers; another process that gets this indication just keeps it.
      if (vl_Me == PROCESS_SPC) SendMsg(m->s_Receiver, vl_Back, SPV_CALL_DISCONNECT_RSP, Spv({}));
      break;
    case SPV_GCALL_DISCONNECT_IND:
      if (vl_Me == PROCESS_SPG) SendMsg(m->s_Receiver, vl_Back, SPV_GCALL_DISCONNECT_RSP, Spv({}));
      break;
    case APPI_ACC_DEACTIVATE_CARD_IND:
      if (vl_Me == PROCESS_STK) SendMsg(m->s_Receiver, vl_Back, APPI_ACC_DEACTIVATE_CARD_RSP, Spv({}));
      break;
    case SPV_NET_REGISTRATION_REQ:
      if (body[0] >= ACC_REG_NORMAL) SendMsg(m->s_Receiver, vl_Back, SPV_NET_REGISTRATION_START_IND, Spv({}));
      break;
    case SPV_NET_DEREGISTRATION_REQ: SendMsg(m->s_Receiver, vl_Back, SPV_NET_DEREGISTRATION_CNF, Spv({})); break;
    default: break;
  }
  return nullptr;
}

}  // namespace

// Tests also call this again midway, for instance to model a restart, so what the earlier run left
// in the fixture is reset here.
void AccTest::SetUp() {
  SapTest::SetUp();
  g_Test = this;
  seen.clear();
  next_init.clear();
  answer_steps = true;
  g_HookCodes.clear();
  g_HookAnswer = 0;
  v_spn_CurrRegState = 0;
  for (u8 p : ka_StandIns) rtktest_HostFunction(p, StandIn);
  rtktest_HostProcess(PROCESS_ACC, ar_acc_FirstState);
  rtktest_HostProcess(PROCESS_SPE, ar_spe_Init);
  StartTask(5, 125, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(5)); });
  acc1_100InitInstance();
  spe1_100InitInstance();
  std::memset(p_TipcSecInitSharedMemory, 0, sizeof *p_TipcSecInitSharedMemory);
}

void AccTest::Start(u8 vp_Cause, bool vp_Card) {
  // The cause follows the message header directly, without the four bytes of Spv.
  SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_ACC), ACC_ENV_START_IND, {vp_Cause});
  if (vp_Card) Detect();
}

void AccTest::ToAcc(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From) {
  SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_ACC), vp_Op, Spv(vp_Body));
}

void AccTest::ToSpe(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From) {
  SendMsg(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_SPE), vp_Op, Spv(vp_Body));
}

void AccTest::PinReq(t_OperationType vp_Op, u8 vp_PinId, const std::vector<std::string>& vp_Codes) {
  std::vector<u8> b{vp_PinId};
  for (const std::string& c : vp_Codes) {
    std::vector<u8> f(SPE_CODE_SIZE, 0);
    // Codes are zero-padded to fixed fields, so the second one starts SPE_CODE_SIZE bytes after
    // the first; longer text is cut.
    std::memcpy(f.data(), c.data(), std::min<size_t>(c.size(), SPE_CODE_SIZE));
    b.insert(b.end(), f.begin(), f.end());
  }
  ToSpe(vp_Op, b);
}

const t_OperationDescriptor* AccTest::AccState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ACC, 0, &s);
  return s;
}

const t_OperationDescriptor* AccTest::SpeState() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPE, 0, &s);
  return s;
}

// Searches from the newest message back. The pointer leads into seen and may dangle once seen
// grows or is cleared, so read it before the next request.
const saptest::Msg* AccTest::To(u8 vp_Process, t_OperationType vp_Op) const {
  for (auto i = seen.rbegin(); i != seen.rend(); ++i)
    if (i->op == vp_Op && rtk_IdentityProcess(i->to) == vp_Process) return &*i;
  return nullptr;
}

size_t AccTest::CountTo(u8 vp_Process, t_OperationType vp_Op) const {
  size_t n = 0;
  for (const saptest::Msg& m : seen) n += m.op == vp_Op && rtk_IdentityProcess(m.to) == vp_Process;
  return n;
}

std::vector<u8> AccTest::Steps(u8 vp_Process) const {
  std::vector<u8> v;
  for (const saptest::Msg& m : seen)
    if (acc_IsStepOp(m.op) && rtk_IdentityProcess(m.to) == vp_Process) v.push_back(m.body(4));
  return v;
}

std::vector<u8> AccTest::AllSteps() const {
  std::vector<u8> v;
  for (const saptest::Msg& m : seen)
    if (acc_IsStepOp(m.op)) v.push_back(m.body(4));
  return v;
}

}  // namespace acctest
