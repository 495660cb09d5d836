// The call supervisor fed what SIM access, call control (the CM router), the
// SIM start-up process and the applications send it: EF ECC, ACM and ACMmax
// contents and errors, every CAPI_CALL answer and indication (set-ups,
// facilities and charging parameters, releases), restriction answers and
// every request. Input: records as the supervisor rig reads them (kind byte
// modulo 4: SIM answer, SIM refusal, a message, a start-up step). SPC
// starts from power-on RAM for every input, with the charging files on the
// card.
#include <cstring>
#include <iterator>

#include "fuzzgd.h"
#include "heci.h"
#include "sapi.h"
#include "spc0int.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;

constexpr Event ka_Events[] = {
    {PROCESS_CMR, CAPI_CALL_SETUP_CNF},          {PROCESS_CMR, CAPI_CALL_SETUP_IND},
    {PROCESS_CMR, CAPI_CALL_CONNECT_ACTIVE_IND}, {PROCESS_CMR, CAPI_CALL_INFO_IND},
    {PROCESS_CMR, CAPI_CALL_HOLD_CNF},           {PROCESS_CMR, CAPI_CALL_RETRIEVE_CNF},
    {PROCESS_CMR, CAPI_CALL_DISCONNECT_IND},     {PROCESS_CMR, CAPI_CALL_DISCONNECT_CNF},
    {PROCESS_CMR, CAPI_CALL_DTMF_SEND_FINISH_IND}, {PROCESS_CMR, CAPI_CALL_CDUR_SUSPEND_IND},
    {PROCESS_CMR, CAPI_CALL_CDUR_RESUME_IND},    {PROCESS_ACC, SPV_CHECK_RESTRICTION_CNF},
    {PROCESS_ACC, SPV_CHECK_RESTRICTION_ERR},    {PROCESS_ACC, SPV_CALL_DISCONNECT_IND},
    {PROCESS_ACC, SPV_NEW_STATUS_IND},           {PROCESS_SAP, MOBI_SAP_RECORD_INCREASE_CNF},
    {PROCESS_MMI, APPI_CALL_MO_SETUP_REQ},       {PROCESS_STK, APPI_CALL_MO_SETUP_REQ},
    {PROCESS_MMI, APPI_CALL_SETUP_RSP},          {PROCESS_ATPCTM, APPI_CALL_SETUP_RSP},
    {PROCESS_MMI, APPI_CALL_SETUP_RJT},          {PROCESS_MMI, APPI_CALL_ANSWER_REQ},
    {PROCESS_MMI, APPI_CALL_HOLD_REQ},           {PROCESS_MMI, APPI_CALL_RETRIEVE_REQ},
    {PROCESS_MMI, APPI_CALL_SWAP_REQ},           {PROCESS_MMI, APPI_CALL_MPTY_REQ},
    {PROCESS_MMI, APPI_CALL_ECT_REQ},            {PROCESS_MMI, APPI_CALL_DTMF_REQ},
    {PROCESS_STK, APPI_CALL_DTMF_SEND_REQ},      {PROCESS_MMI, APPI_CALL_DISCONNECT_REQ},
    {PROCESS_MMI, APPI_CALL_CHECK_EMERGENCY_REQ}, {PROCESS_MMI, APPI_CALL_EMERGENCY_NUMBERS_REQ},
    {PROCESS_MMI, APPI_CALL_STATUS_REQ},         {PROCESS_MMI, APPI_CALL_SERVICES_REQ},
    {PROCESS_MMI, APPI_CALL_READ_REQ},           {PROCESS_MMI, APPI_CALL_SAVE_REQ},
};
constexpr spvrig::StepOp ka_Steps[] = {{acc_StepOp(SPC_STEP_ECC), SPC_STEP_ECC},
                                       {acc_StepOp(SPC_STEP_AOC), SPC_STEP_AOC}};

// The register interface gives its semaphore back at once.
const t_OperationDescriptor* Heci(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) RtkSemProduce(39);
  return nullptr;
}

void WriteSeeds() {
  Bytes call;
  spvrig::Put(call, 3, {0}, {});
  spvrig::Put(call, 0, {3, 0}, {0x99, 0xF9, 0xFF});
  spvrig::Put(call, 3, {1}, {});
  spvrig::Put(call, 0, {3, 0}, {0, 0, 5});
  spvrig::Put(call, 0, {3, 0}, {0, 0, 100});
  t_spc_AppiMoSetupReq r{};
  std::memcpy(r.s_CalledNumber.a_PhoneNumber, "1002", 4);
  r.v_CugIndex = 0xFFFF;
  const u8* b = reinterpret_cast<const u8*>(&r);
  spvrig::Put(call, 2, {16}, Bytes(b + 8, b + sizeof r));
  Bytes cnf(8 + sizeof(t_upv_CheckRestrictionCnf) - 8, 0);
  std::memcpy(cnf.data() + 4 + 2 + 2, "1002", 4);
  spvrig::Put(call, 2, {11}, cnf);
  spvrig::Put(call, 2, {0}, {1, 0, 0});
  spvrig::Put(call, 2, {3}, {1, 8, 64, 0});
  spvrig::Put(call, 2, {2}, {1, 0, 0});
  Bytes advice = call;
  spvrig::Put(call, 2, {3}, {1, 32, 0, 20, 161, 0, 1, 0x72, 0, 14, 1, 10, 1, 10, 1, 100, 1, 1, 1, 0, 1, 0, 1, 0});
  spvrig::Put(call, 2, {6}, {1, 67, 17});
  fuzzkit::WriteSeed("mo-call-charged", call);
  // The same call given the charge advice as call control lays it out: the
  // notification absent before the charging group.
  spvrig::Put(advice, 2, {3}, {1, 32, 0, 24, 161, 125, 1, 0x72, 0, 0, 13, 1, 10, 2, 0, 10, 1, 100, 1, 10,
                               0, 0, 1, 0, 0, 0, 0, 0});
  spvrig::Put(advice, 2, {6}, {1, 67, 17});
  fuzzkit::WriteSeed("mo-call-charge-advice", advice);
  Bytes mt;
  spvrig::Put(mt, 2, {1}, {5, 3, 1, 1, 0xA0, 1, 1, 4, 0x01, 0x91, 0x21, 0x43, 0, 0, 0, 0, 0, 0, 0, 0});
  spvrig::Put(mt, 2, {18}, {0, 0, 0, 0, 1, 1});
  spvrig::Put(mt, 2, {21}, {0, 0, 0, 0, 1});
  fuzzkit::WriteSeed("mt-call", mt);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPC, a_spc_Init), "kernel set-up");
  for (u8 p : {PROCESS_CMR, PROCESS_HAU, PROCESS_MEL}) rtktest_HostFunction(p, spvrig::Nobody);
  rtktest_HostFunction(PROCESS_HECI, Heci);
  RtkInitSem(39, 1, 255);
  for (u8 f : {SPC_EF_ACMMAX, SPC_EF_ACM, SPC_EF_ECC}) spvrig::Offer(f);
  spc0_0Init();
  din3_GdClearReports();
  spvrig::Run(PROCESS_SPC, in, ka_Events, ka_Steps);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPC, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPC has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
