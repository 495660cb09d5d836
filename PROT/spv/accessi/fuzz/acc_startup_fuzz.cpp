// The SIM start-up and the security supervisor fed what SIM access and the
// supervisors answer: file enquiries, reads (EF Phase, EF AD, the service
// files, EF IMSI), code operations and DF GSM's status, step answers, and
// the requests and indications of the supervisors, the toolkit and the
// MMI. Input: records of a kind byte and its bytes (kind modulo 5):
//   0 the oldest pending SIM request confirmed: a length byte, then the
//     body after its IndexId (the request's own IndexId first);
//   1 the oldest pending SIM request refused: cause select, SW1, SW2;
//   2 a message to ACC: a selector byte, then a length byte and its body;
//   3 a request to SPE: a selector byte, then a length byte and its body;
//   4 the oldest pending start-up step answered: a selector byte (even
//     CNF, odd ERR), then a length byte and the body after the InitId.
// ACC and SPE start from power-on RAM for every input.
#include <deque>

#include "acc0int.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "mateng.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sapi.h"
#include "spvseci.h"
#include "tipc.h"

u8 mat73_05StartAutotestMode(u8 vp_Code, const u8*, u16) { return vp_Code == 68 ? 0x33 : 0; }

namespace {

using Bytes = std::vector<u8>;

struct Pending {
  t_ProcessIdentity from;
  t_OperationType op;
  u8 index;
};
std::deque<Pending> g_Sim, g_Steps;

void Send(t_ProcessIdentity vp_From, t_ProcessIdentity vp_To, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(vp_From, vp_To, vp_Op, m);
}

Bytes Spv(Bytes vp_Body) {
  vp_Body.insert(vp_Body.begin(), 4, 0);
  return vp_Body;
}

const t_OperationDescriptor* Sap(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_Index = m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : 0;
  if (g_Sim.size() < 64) g_Sim.push_back({m->s_Transmitter, m->v_OperationType, vl_Index});
  return nullptr;
}

// The other supervisors, the toolkit, the MMI: steps wait for the input,
// the rest is kept by nobody.
const t_OperationDescriptor* Others(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (acc_IsStepOp(m->v_OperationType) && m->v_Length >= sizeof(t_acc_SpvStartInitReq) && g_Steps.size() < 64) {
    const auto* r = reinterpret_cast<const t_acc_SpvStartInitReq*>(m);
    if (r->v_Confirmation != 0) g_Steps.push_back({m->s_Receiver, m->v_OperationType, r->v_InitId});
  }
  return nullptr;
}

constexpr u8 ka_Others[] = {PROCESS_SPN, PROCESS_SPC, PROCESS_SPP, PROCESS_SPM, PROCESS_SPB, PROCESS_SPS,
                            PROCESS_SPD, PROCESS_SPG, PROCESS_STK, PROCESS_SMM, PROCESS_MMI, PROCESS_ENV,
                            PROCESS_ATPCTM};

struct Event {
  u8 from;
  t_OperationType op;
};
constexpr Event ka_AccEvents[] = {
    {PROCESS_ENV, ACC_ENV_START_IND},          {PROCESS_SAP, MOBI_SAP_SIM_CARD_IN_IND},
    {PROCESS_SAP, MOBI_SAP_SIM_CARD_OUT_IND},  {PROCESS_SAP, MOBI_SAP_ERROR_IND},
    {PROCESS_ENV, ACC_ENV_START_AUTO_HANG_ON_IND}, {PROCESS_SPN, SPV_SIM_ERROR_IND},
    {PROCESS_SPC, SPV_CHECK_RESTRICTION_REQ},  {PROCESS_SPD, SPV_DIR_CHECK_PHONE_NUMBER_CNF},
    {PROCESS_SPD, SPV_DIR_CHECK_PHONE_NUMBER_ERR}, {PROCESS_STK, APPI_ACC_CTRL_BY_SIM_RSP},
    {PROCESS_STK, APPI_ACC_CTRL_BY_SIM_RJT},   {PROCESS_STK, APPI_ACC_REFRESH_REQ},
    {PROCESS_STK, APPI_ACC_RESET_REQ},         {PROCESS_SPM, SPV_SMS_STORED_IND},
    {PROCESS_MMI, APPI_ACC_SWITCH_OFF_REQ},    {PROCESS_SPC, SPV_CALL_DISCONNECT_RSP},
    {PROCESS_SPN, SPV_NET_DEREGISTRATION_CNF}, {PROCESS_SPN, SPV_NET_REGISTRATION_START_IND},
    {PROCESS_SPN, SPV_NET_REGISTRATION_CNF},   {PROCESS_SPN, SPV_NET_ERROR_IND},
    {PROCESS_STK, APPI_ACC_DEACTIVATE_CARD_RSP}, {PROCESS_SPN, SPV_NET_LISTEN_FILTER_REQ},
};
constexpr t_OperationType ka_SpeRequests[] = {
    APPI_SEC_PIN_STATUS_REQ, APPI_SEC_PIN_VERIFY_REQ,  APPI_SEC_PIN_UNBLOCK_REQ, APPI_SEC_PIN_CHANGE_REQ,
    APPI_SEC_PIN_ENABLE_REQ, APPI_SEC_PIN_DISABLE_REQ, APPI_SEC_SERVICES_REQ,    SPV_SEC_RECONFIGURATION_REQ,
};

Bytes Chunk(fuzzkit::Input& in) { return in.Bytes(in.Byte()); }

void Put(Bytes& s, u8 kind, u8 selector, const Bytes& body) {
  s.push_back(kind);
  if (kind >= 2) s.push_back(selector);
  if (kind == 1) {
    s.insert(s.end(), body.begin(), body.end());
    return;
  }
  s.push_back(static_cast<u8>(body.size()));
  s.insert(s.end(), body.begin(), body.end());
}

// Seeds: a start up to the CHV1 check (lists 0 and 1 enquired, PIN status
// from a DF GSM answer), a card without EF Phase, and a code verified.
void WriteSeeds() {
  const Bytes df = {0, 0, 0, 0, 0x7F, 0x20, 2, 0, 0, 0, 0, 0, 9, 0x11, 0, 0x12, 4, 0, 0x83, 0x8A, 0x83, 0x8A};
  const Bytes ef = {0, 0, 0, 3, 0x6F, 0xB7, 4, 0, 0x04, 0, 0x44, 1, 2, 0, 0};
  Bytes enq = {static_cast<u8>(ef.size())};
  enq.insert(enq.end(), ef.begin(), ef.end());
  Bytes dfInfo = {static_cast<u8>(df.size())};
  dfInfo.insert(dfInfo.end(), df.begin(), df.end());
  Bytes start;
  Put(start, 2, 0, Spv({0}));
  Put(start, 2, 1, {});
  for (int i = 0; i < 3; ++i) Put(start, 0, 0, enq);
  Put(start, 0, 0, dfInfo);
  fuzzkit::WriteSeed("start-to-chv1", start);
  Bytes phase = start;
  Put(phase, 1, 0, {0x47, 0x94, 0x04});
  Put(phase, 0, 0, {0, 4, 0, 0, 0, 0x80});
  fuzzkit::WriteSeed("no-phase-then-ad", phase);
  Bytes code = start;
  Put(code, 3, 1, Spv({1, '1', '2', '3', '4', 0}));
  Put(code, 0, 0, {});
  Put(code, 0, 0, dfInfo);
  Put(code, 0, 0, {0, 1, 0, 2});
  fuzzkit::WriteSeed("verify-then-phase", code);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  rap1_7Init();
  g_Sim.clear();
  g_Steps.clear();
  rtktest_HostFunction(PROCESS_SAP, Sap);
  for (u8 p : ka_Others) rtktest_HostFunction(p, Others);
  rtktest_HostProcess(PROCESS_ACC, ar_acc_FirstState);
  rtktest_HostProcess(PROCESS_SPE, ar_spe_Init);
  for (u8 t : {5, 8, 11, 14, 15, 17})
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  acc1_100InitInstance();
  spe1_100InitInstance();
  din3_GdClearReports();
  const t_ProcessIdentity vl_Sap = rtk_MakeIdentity(0, PROCESS_SAP);
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 5) {
      case 0: {
        Bytes b = Chunk(in);
        if (g_Sim.empty()) break;
        const Pending p = g_Sim.front();
        g_Sim.pop_front();
        b.insert(b.begin(), p.index);
        Send(vl_Sap, p.from, sap_Cnf(p.op), b);
        break;
      }
      case 1: {
        const Bytes b = in.Bytes(3);
        if (g_Sim.empty() || b.size() < 3) break;
        const Pending p = g_Sim.front();
        g_Sim.pop_front();
        Send(vl_Sap, p.from, sap_Err(p.op), {p.index, b[0], b[1], b[2]});
        break;
      }
      case 2: {
        const Event& e = ka_AccEvents[in.Byte() % std::size(ka_AccEvents)];
        Send(rtk_MakeIdentity(0, e.from), rtk_MakeIdentity(0, PROCESS_ACC), e.op, Chunk(in));
        break;
      }
      case 3: {
        const t_OperationType op = ka_SpeRequests[in.Byte() % std::size(ka_SpeRequests)];
        Send(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_SPE), op, Chunk(in));
        break;
      }
      default: {
        const u8 vl_Kind = in.Byte();
        Bytes b = Chunk(in);
        if (g_Steps.empty()) break;
        const Pending p = g_Steps.front();
        g_Steps.pop_front();
        b.insert(b.begin(), p.index);
        Send(p.from, rtk_MakeIdentity(0, PROCESS_ACC), (vl_Kind & 1) ? SPV_START_INIT_ERR : SPV_START_INIT_CNF,
             Spv(b));
        break;
      }
    }
  }
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ACC, 0, &s);
  FUZZ_CHECK(s != nullptr, "ACC has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
