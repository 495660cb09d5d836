// The parameter supervisor fed what SIM access, phone memory, the radio
// resource process and the environment send it: EF CSP, EF LP and EF PUCT
// contents (with any declared length), SIM errors, measurement and timing
// answers, battery, field, ciphering and accessory indications, and the
// applications' requests. Input: records of a kind byte and its bytes
// (kind modulo 4):
//   0 the oldest pending read or update answered: a 16-bit declared
//     length, then a chunk of data;
//   1 the oldest pending request refused: cause select, SW1, SW2;
//   2 a message to SPP: a selector byte, then a chunk (the body after the
//     kernel header);
//   3 a start-up step: a selector byte (LP, CSP, PUCT), confirmation asked.
// SPP starts from power-on RAM for every input, Idle after its field-level
// step, with EF CSP and EF PUCT on the card.
#include <deque>

#include "din0crash.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "guf.h"
#include "hfdfmm.h"
#include "rapi.h"
#include "rtkmsgtest.h"
#include "sapi.h"
#include "smmi.h"
#include "spvpapi.h"

namespace {

using Bytes = std::vector<u8>;

struct Pending {
  t_ProcessIdentity server;
  t_OperationType op;
  u8 index;
};
std::deque<Pending> g_Sim;

void Send(u8 vp_From, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_SPP), vp_Op, m);
}

const t_OperationDescriptor* Sim(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_Index = m->v_Length > sizeof(t_MsgHeader) ? *reinterpret_cast<const u8*>(m + 1) : 0;
  if (g_Sim.size() < 64) g_Sim.push_back({m->s_Receiver, m->v_OperationType, vl_Index});
  return nullptr;
}

// The parameter store takes the block image a save hands it.
const t_OperationDescriptor* Fmm(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ && m->v_Length >= sizeof(t_fmm_SaveBlockNameRamReq))
    RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
  return nullptr;
}

const t_OperationDescriptor* Nobody(t_RtkObject*) { return nullptr; }

struct Event {
  u8 from;
  t_OperationType op;
};
constexpr Event ka_Events[] = {
    {PROCESS_ENV, MOBI_ENV_BAT_STATUS_IND},        {PROCESS_ENV, MOBI_ENV_PLUG_IN_IND},
    {PROCESS_ENV, MOBI_ENV_PLUG_OUT_IND},          {PROCESS_ENV, MOBI_ENV_SWITCHOFF_IND},
    {PROCESS_RR, CAPI_RMI_FIELD_STRENGTH_IND},     {PROCESS_RR, CAPI_RMI_CIPHER_IND},
    {PROCESS_RR, CAPI_RMI_NET_MEASURE_INF_CNF},    {PROCESS_RR, CAPI_RMI_TIMING_ADVANCE_CNF},
    {PROCESS_MMI, APPI_PAP_NET_MEASURE_INF_REQ},   {PROCESS_MMI, APPI_PAP_TIMING_ADVANCE_REQ},
    {PROCESS_MMI, APPI_PAP_READ_LANGUAGE_REQ},     {PROCESS_MMI, APPI_PAP_SAVE_LANGUAGE_REQ},
    {PROCESS_MMI, APPI_PAP_READ_CSP_REQ},          {PROCESS_MMI, APPI_PAP_READ_PUCT_REQ},
    {PROCESS_MMI, APPI_PAP_SAVE_PUCT_REQ},         {PROCESS_MMI, APPI_PAP_ACTIVATION_REQ},
    {PROCESS_MMI, APPI_PAP_BAT_FIELD_STATUS_REQ},  {PROCESS_MMI, APPI_PAP_SERVICES_REQ},
    {PROCESS_MMI, APPI_PAP_CONNECTION_STATUS_REQ}, {PROCESS_ACC, APPI_ACC_PIN_CHECK_END_IND},
};
constexpr struct {
  t_OperationType op;
  u8 init_id;
} ka_Steps[] = {{SPV_PAP_START_INIT_LP_REQ, SPP_INIT_LP},
                {SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP},
                {SPV_PAP_START_INIT_PUCT_REQ, SPP_INIT_PUCT}};

void Offer(u8 vp_IndexId) {
  t_upv_FileStatus& r = a_upv_StatusOfFile[vp_IndexId];
  r.v_Activation = UPV_STATUS_YES;
  r.v_Invalidation = UPV_STATUS_YES;
  r.v_AccessRead = UPV_AC_CHV1;
  r.v_AccessWrite = UPV_AC_CHV1;
}

void Put(Bytes& s, u8 kind, const Bytes& head, const Bytes& chunk) {
  s.push_back(kind);
  s.insert(s.end(), head.begin(), head.end());
  if (kind == 0 || kind == 2) s.push_back(static_cast<u8>(chunk.size()));
  s.insert(s.end(), chunk.begin(), chunk.end());
}

// Seeds: the CSP step with ALS and a PLMN-mode group, a language save into
// a file of four codes, a PUCT read and a measurement answer.
void WriteSeeds() {
  Bytes csp;
  Put(csp, 3, {1}, {});
  Put(csp, 0, {0, 6}, {0x06, 0x80, 0xC0, 0x00, 0xFF, 0xFF});
  fuzzkit::WriteSeed("csp-step", csp);
  Bytes lp;
  Bytes req(34, 0);
  req[0] = 2, req[4] = 0x01, req[5] = 0x00;
  Put(lp, 3, {0}, {});
  Put(lp, 2, {11}, req);
  Put(lp, 0, {0, 4}, {0x03, 0x00, 0x01, 0x02});
  Put(lp, 0, {0, 0}, {});
  fuzzkit::WriteSeed("language-save", lp);
  Bytes puct;
  Put(puct, 2, {13}, Bytes(4, 0));
  Put(puct, 0, {0, 5}, {'E', 'U', 'R', 0x01, 0x32});
  Put(puct, 2, {8}, Bytes(4, 0));
  Put(puct, 2, {6}, {3, 9, 1, 2, 4, 9, 3, 4, 5});
  fuzzkit::WriteSeed("puct-and-measurements", puct);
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
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  Offer(SPP_EF_CSP);
  Offer(SPP_EF_PUCT);
  rtktest_HostFunction(PROCESS_SAP, Sim);
  rtktest_HostFunction(PROCESS_SMM, Sim);
  rtktest_HostFunction(PROCESS_FMM, Fmm);
  for (u8 p : {PROCESS_ACC, PROCESS_MMI, PROCESS_ATPCTM, PROCESS_RR}) rtktest_HostFunction(p, Nobody);
  rtktest_HostProcess(PROCESS_SPP, a_spp_Init);
  for (u8 t : {2, 8, 11, 12, 14, 15})
    rtktest_SpawnTask(t, static_cast<u8>(120 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  v_din_InitMode = 1;
  spp0_0InitProcess();
  din3_GdClearReports();
  Send(PROCESS_ACC, SPV_PAP_START_INIT_FIELDLEV_REQ, {0, 0, 0, 0, SPP_INIT_FIELDLEV, 0});
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 4) {
      case 0: {
        const u16 vl_Declared = in.Word();
        const Bytes d = in.Chunk();
        if (g_Sim.empty()) break;
        const Pending p = g_Sim.front();
        g_Sim.pop_front();
        Bytes b = {p.index, 0, static_cast<u8>(vl_Declared), static_cast<u8>(vl_Declared >> 8)};
        b.insert(b.end(), d.begin(), d.end());
        const bool vl_Smm = rtk_IdentityProcess(p.server) == PROCESS_SMM;
        Send(vl_Smm ? PROCESS_SMM : PROCESS_SAP, static_cast<t_OperationType>(p.op + 1), b);
        break;
      }
      case 1: {
        const Bytes b = in.Bytes(3);
        if (g_Sim.empty() || b.size() < 3) break;
        const Pending p = g_Sim.front();
        g_Sim.pop_front();
        const t_OperationType vl_Err = static_cast<t_OperationType>(0x1400 | ((p.op + 2) & 0xFF));
        Send(PROCESS_SAP, vl_Err, {p.index, b[0], b[1], b[2]});
        break;
      }
      case 2: {
        const Event& e = ka_Events[in.Byte() % std::size(ka_Events)];
        Send(e.from, e.op, in.Chunk());
        break;
      }
      default: {
        const auto& s = ka_Steps[in.Byte() % std::size(ka_Steps)];
        Send(PROCESS_ACC, s.op, {0, 0, 0, 0, s.init_id, ACC_CONFIRMATION});
        break;
      }
    }
  }
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPP, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPP has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
