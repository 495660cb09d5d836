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
#include "din0crash.h"
#include "fuzzgd.h"
#include "guf.h"
#include "sapi.h"
#include "spvpapi.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;
using spvrig::StepOp;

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
constexpr StepOp ka_Steps[] = {{SPV_PAP_START_INIT_LP_REQ, SPP_INIT_LP},
                               {SPV_PAP_START_INIT_CSP_REQ, SPP_INIT_CSP},
                               {SPV_PAP_START_INIT_PUCT_REQ, SPP_INIT_PUCT}};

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
  FUZZ_CHECK(spvrig::Start(PROCESS_SPP, a_spp_Init), "kernel set-up");
  spvrig::Offer(SPP_EF_CSP);
  spvrig::Offer(SPP_EF_PUCT);
  v_din_InitMode = 1;
  spp0_0InitProcess();
  din3_GdClearReports();
  spvrig::Send(PROCESS_ACC, PROCESS_SPP, SPV_PAP_START_INIT_FIELDLEV_REQ, {0, 0, 0, 0, SPP_INIT_FIELDLEV, 0});
  spvrig::Run(PROCESS_SPP, in, ka_Events, ka_Steps);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPP, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPP has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
