// The SMS supervisor fed what SIM access, the CM router, the SIM start-up
// process, the toolkit and the applications send it: EF SMS, SMSR, SMSP,
// SMSS and VMWI contents (any declared length), file enquiries, SIM errors,
// received TPDUs, transmit answers and every request. Input: records of a
// kind byte and its bytes (kind modulo 4):
//   0 the oldest pending SIM request answered: a 16-bit declared length,
//     then a chunk of data;
//   1 the oldest pending SIM request refused: cause select, SW1, SW2;
//   2 a message to SPM: a selector byte, then a chunk (the body after the
//     kernel header);
//   3 a start-up step: a selector byte, confirmation asked.
// SPM starts from power-on RAM for every input, with every message file on
// the card.
#include <iterator>

#include "fuzzgd.h"
#include "guf.h"
#include "spm0int.h"
#include "spvrig.h"

namespace {

struct Event {
  u8 from;
  t_OperationType op;
};
constexpr Event ka_Events[] = {
    {PROCESS_CMR, CAPI_SMS_RECEIVE_IND},
    {PROCESS_CMR, CAPI_SMS_TRANSMIT_CNF},
    {PROCESS_CMR, CAPI_SMS_MEMORY_AVAIL_CNF},
    {PROCESS_ACC, SPV_LIST_INFO_IND},
    {PROCESS_ACC, SPV_NEW_STATUS_IND},
    {PROCESS_ACC, SPV_CHECK_RESTRICTION_CNF},
    {PROCESS_ACC, SPV_CHECK_RESTRICTION_ERR},
    {PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_RSP},
    {PROCESS_STK, APPI_SMS_PP_DATA_DOWNLOAD_RJT},
    {PROCESS_MMI, APPI_SMS_SERVICES_REQ},
    {PROCESS_MMI, APPI_SMS_SEND_MSG_REQ},
    {PROCESS_MMI, APPI_SMS_SEND_MSG_PDU_REQ},
    {PROCESS_MMI, APPI_SMS_ABORT_REQ},
    {PROCESS_ATPCTM, APPI_SMS_READ_MSG_REQ},
    {PROCESS_MMI, APPI_SMS_READ_NEXT_MSG_REQ},
    {PROCESS_MMI, APPI_SMS_READ_PREVIOUS_MSG_REQ},
    {PROCESS_ATPCTM, APPI_SMS_READ_MSG_PDU_REQ},
    {PROCESS_MMI, APPI_SMS_DELETE_MSG_REQ},
    {PROCESS_MMI, APPI_SMS_SAVE_MSG_REQ},
    {PROCESS_ATPCTM, APPI_SMS_SAVE_MSG_PDU_REQ},
    {PROCESS_MMI, APPI_SMS_STATUS_MSG_LIST_REQ},
    {PROCESS_MMI, APPI_SMS_READ_PARAM_REQ},
    {PROCESS_MMI, APPI_SMS_READ_NEXT_PARAM_REQ},
    {PROCESS_MMI, APPI_SMS_READ_PREVIOUS_PARAM_REQ},
    {PROCESS_MMI, APPI_SMS_READ_PARAM_PROFILE_INFO_REQ},
    {PROCESS_MMI, APPI_SMS_DELETE_PARAM_REQ},
    {PROCESS_MMI, APPI_SMS_SAVE_PARAM_REQ},
    {PROCESS_MMI, APPI_SMS_STATUS_PARAM_LIST_REQ},
    {PROCESS_MMI, APPI_SMS_SEARCH_RECORD_SMSP_REQ},
    {PROCESS_MMI, APPI_SMS_SET_NEW_MSG_TO_STATUS_READ_REQ},
};
constexpr struct {
  t_OperationType op;
  u8 init_id;
} ka_Steps[] = {{SPV_SMS_START_INIT_SMSS_REQ, SPM_INIT_SMSS},
                {SPV_SMS_START_INIT_SMS_REQ, SPM_INIT_SMS},
                {SPV_SMS_START_INIT_SMSR_REQ, SPM_INIT_SMSR},
                {SPV_SMS_START_INIT_SMSP_REQ, SPM_INIT_SMSP},
                {SPV_SMS_START_INIT_VMWI_REQ, SPM_INIT_VMWI}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPM, a_spm_InitWithoutSmsPpMt), "kernel set-up");
  for (u8 p : {PROCESS_CMR, PROCESS_WNET, PROCESS_MMS}) rtktest_HostFunction(p, spvrig::Nobody);
  for (u8 f : {SPM_EF_SMS, SPM_EF_SMSR, SPM_EF_SMSP, SPM_EF_SMSS, SPM_EF_VMWI, SPM_SVC_PP_DOWNLOAD}) spvrig::Offer(f);
  spm0_0InitProcess();
  din3_GdClearReports();
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 4) {
      case 0: spvrig::AnswerSim(PROCESS_SPM, in); break;
      case 1: spvrig::RefuseSim(PROCESS_SPM, in); break;
      case 2: {
        const Event& e = ka_Events[in.Byte() % std::size(ka_Events)];
        spvrig::Send(e.from, PROCESS_SPM, e.op, in.Chunk());
        break;
      }
      default: {
        const auto& s = ka_Steps[in.Byte() % std::size(ka_Steps)];
        spvrig::Send(PROCESS_ACC, PROCESS_SPM, s.op, {0, 0, 0, 0, s.init_id, ACC_CONFIRMATION});
        break;
      }
    }
  }
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPM, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPM has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
