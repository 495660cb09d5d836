// The network supervisor fed what MM, GMM, RR, SIM access and the
// start-up process send it: registration state reports with any location,
// available-network lists, the SIM's name and PLMN files and OPL and PNN
// records (with any declared length), SIM errors, file lists, cell
// broadcast pages, and the applications' requests. Input: records of a kind
// byte and its bytes (kind modulo 4):
//   0 the oldest pending SIM request answered: a 16-bit declared length,
//     then a chunk of data;
//   1 the oldest pending SIM request refused: cause select, SW1, SW2;
//   2 a message to SPN: a selector byte, then a chunk (the body after the
//     kernel header);
//   3 a start-up step or a start-up registration: a selector byte.
// SPN starts from power-on RAM for every input, after its data step, with
// every name, PLMN and homezone file on the card and 001-01 as the
// homezone PLMN (home once the acting home PLMN step reads it).
#include <string>

#include "fuzzgd.h"
#include "guf.h"
#include "spn0int.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;
using spvrig::StepOp;

constexpr Event ka_Events[] = {
    {PROCESS_MM, CAPI_REG_STATE_IND},           {PROCESS_MM, CAPI_REG_SET_PLMN_MODE_CNF},
    {PROCESS_MM, CAPI_REG_START_IND},           {PROCESS_MM, CAPI_REG_AVAIL_PLMN_CNF},
    {PROCESS_MM, CAPI_REG_DEREGISTRATION_CNF},  {PROCESS_MM, CAPI_REG_SIM_ERROR_IND},
    {PROCESS_RR, CAPI_RMI_NMO_CHANGE_IND},      {PROCESS_SM, CAPI_SM_LAST_PDP_DEACT_IND},
    {PROCESS_ENV, MOBI_ENV_RADIO_ON_CNF},       {PROCESS_ENV, MOBI_ENV_RADIO_OFF_CNF},
    {PROCESS_ACC, SPV_LIST_INFO_IND},           {PROCESS_ACC, SPV_NET_SMSCB_DATA_IND},
    {PROCESS_ACC, SPV_NEW_STATUS_IND},          {PROCESS_ACC, SPV_NET_DEREGISTRATION_REQ},
    {PROCESS_MMI, APPI_NET_REGISTRATION_REQ},   {PROCESS_MMI, APPI_NET_GET_PLMN_LIST_REQ},
    {PROCESS_MMI, APPI_NET_SAVE_PLMN_LIST_REQ}, {PROCESS_MMI, APPI_NET_AVAILABLE_PLMN_REQ},
    {PROCESS_MMI, APPI_NET_SET_RADIO_MODE_REQ}, {PROCESS_MMI, APPI_NET_RESTART_REQ},
    {PROCESS_MMI, APPI_NET_GET_PNN_LIST_REQ},   {PROCESS_DCM, APPI_NET_GPRS_SWITCH_CLASS_REQ},
    {PROCESS_MMI, APPI_NET_SERVICES_REQ},       {PROCESS_MMI, APPI_NET_CANCEL_MANUAL_REGISTER_REQ},
};
constexpr StepOp ka_Steps[] = {
    {SPV_NET_START_INIT_PLMNLIST_REQ, SPN_INIT_PLMNSEL}, {SPV_NET_START_INIT_SPN_REQ, SPN_INIT_SPN},
    {SPV_NET_START_INIT_ONSF_REQ, SPN_INIT_ONSF},       {SPV_NET_START_INIT_APLMN_REQ, SPN_INIT_APLMN},
    {SPV_NET_START_INIT_OPL_REQ, SPN_INIT_OPL},         {SPV_NET_START_INIT_PNN_REQ, SPN_INIT_PNN},
    {SPV_NET_START_INIT_ZONALZELTA_REQ, SPN_INIT_HZ},   {SPV_NET_REGISTRATION_REQ, ACC_REG_NORMAL},
};

// A registration request is a step with a state, card type and phase.
Bytes StepOrRegistration(const StepOp& rp_Step) {
  if (rp_Step.op == SPV_NET_REGISTRATION_REQ) return {0, 0, 0, 0, rp_Step.init_id, 0, 2, 0, 0};
  return spvrig::StepBody(rp_Step);
}

// Seeds: registration with a state report of the test network, the file
// list then OPL and PNN records, and the PLMN list with forbidden entries.

void WriteSeeds() {
  Bytes reg;
  Put(reg, 3, {7}, {});
  Put(reg, 2, {0}, {0, 0, 2, 1, 0x00, 0x2A, 6, 1, 0x00, 0xF1, 0x10, 0x12, 0x34});
  Put(reg, 2, {3}, {0, 0, 12, 1, 0x00, 0xF1, 0x10, 0x12, 0x34, 0, 0x62, 0xF2, 0x20, 0x00, 0x01});
  fuzzkit::WriteSeed("registration", reg);
  Bytes names;
  Put(names, 2, {10}, {0, 0, 0, 0, 2, 62, 2, 8, 61, 2, 12});
  Put(names, 3, {4}, {});
  Put(names, 0, {0, 8}, {0x00, 0xF1, 0x10, 0x00, 0x00, 0xFF, 0xFE, 1});
  Put(names, 0, {0, 8}, {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0});
  Put(names, 3, {5}, {});
  Put(names, 3, {7}, {});
  Put(names, 2, {0}, {0, 0, 2, 1, 0x00, 0x2A, 6, 1, 0x00, 0xF1, 0x10, 0x12, 0x34});
  Put(names, 0, {0, 10}, {0x43, 0x08, 0x87, 0xCF, 0x79, 0xFB, 0xCD, 0x0C, 0x8B, 0x01});
  fuzzkit::WriteSeed("opl-pnn", names);
  Bytes plmn;
  Put(plmn, 3, {0}, {});
  Put(plmn, 0, {0, 9}, {0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10});
  Put(plmn, 2, {15}, {});
  Put(plmn, 0, {0, 9}, {0x62, 0xF2, 0x10, 0xFF, 0xFF, 0xFF, 0x00, 0xF1, 0x10});
  Put(plmn, 0, {0, 3}, {0x62, 0xF2, 0x10});
  fuzzkit::WriteSeed("plmn-list", plmn);
  Bytes hz;
  Put(hz, 3, {3}, {});
  Put(hz, 0, {0, 3}, {0x00, 0xF1, 0x10});
  Put(hz, 2, {10}, {0, 0, 0, 0, 1, 64, 2, 4});
  Put(hz, 3, {7}, {});
  Put(hz, 2, {0}, {0, 0, 2, 1, 0x00, 0x2A, 6, 1, 0x00, 0xF1, 0x10, 0x12, 0x34});
  Bytes file(122, 0);
  const Bytes zone = {0x00, 0x07, 0xA1, 0x20, 0x00, 0x07, 0xA1, 0x20, 0x00, 0x0F, 0x42, 0x40, 1, 'Z', 'o', 'n', 'e'};
  std::copy(zone.begin(), zone.end(), file.begin() + 18);
  Put(hz, 3, {6}, {});
  Put(hz, 0, {0, 122}, file);
  Put(hz, 0, {0, 4}, {0xFF, 0xFF, 0xFF, 0xFF});
  Put(hz, 0, {0, 4}, {0x12, 0x34, 0x00, 0x2A});
  Bytes page = {0, 0, 0, 0, 0x00, 0x10, 0x00, 0xDD, 0x00, 0x11};
  for (char c : std::string("500100500100")) page.push_back(static_cast<u8>(c));
  page.push_back(0);
  Put(hz, 2, {11}, page);
  Put(hz, 0, {0, 0}, {});
  fuzzkit::WriteSeed("homezone", hz);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPN, a_spn_Init), "kernel set-up");
  for (u8 f : std::initializer_list<u8>{SPN_EF_PLMNSEL, SPN_EF_SPN, SPN_EF_ONS_SHORT, SPN_EF_ONS, SPN_EF_FPLMN,
                                        SPN_EF_PNN, SPN_EF_OPL, SPN_EF_ACTING_HPLMN, SPN_EF_HZ, 64, 65, 66, 67})
    spvrig::Offer(f);
  s_spn_HomezonePlmn = {0x00F1, 0x0010};
  spn0_0Init();
  din3_GdClearReports();
  spvrig::Send(PROCESS_ACC, PROCESS_SPN, SPV_NET_START_INIT_DATA_REQ, {0, 0, 0, 0, SPN_INIT_DATA, 0});
  spvrig::Run(PROCESS_SPN, in, ka_Events, ka_Steps, StepOrRegistration);
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SPN, 0, &s);
  FUZZ_CHECK(s != nullptr, "SPN has a state");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
