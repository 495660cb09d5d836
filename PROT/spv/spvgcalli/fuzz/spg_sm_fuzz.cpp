// The GPRS call supervisor fed what session management, DCM and ACC send
// it: every CAPI_SM answer and indication with any body (NSAPIs, address
// lengths, quality of service), activation and deactivation requests with
// any profile, dial-string check answers, the disconnection and the
// start-up step. Input: records of a kind byte and its bytes
// (spvrig::Run; no SIM requests are made). SPG starts idle after its step,
// with the dial-string check on for odd first bytes.
#include <cstring>

#include "fuzzgd.h"
#include "hfda.h"
#include "spg0int.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;
using spvrig::Event;
using spvrig::Put;
using spvrig::StepOp;

constexpr Event ka_Events[] = {
    {PROCESS_DCM, APPI_GCALL_PDP_ACTIVATE_REQ},    {PROCESS_DCM, APPI_GCALL_PDP_DEACTIVATE_REQ},
    {PROCESS_SM, CAPI_SM_PDP_ACT_CNF},             {PROCESS_SM, CAPI_SM_PDP_ACT_REJ},
    {PROCESS_SM, CAPI_SM_PDP_ACT_IND},             {PROCESS_SM, CAPI_SM_PDP_DEACT_CNF},
    {PROCESS_SM, CAPI_SM_PDP_DEACT_IND},           {PROCESS_SM, CAPI_SM_PDP_DEACT_COMPLETE_IND},
    {PROCESS_SM, CAPI_SM_PDP_MOD_IND},             {PROCESS_SM, CAPI_SM_PDP_MOD_COMPLETE_IND},
    {PROCESS_SMR, CAPI_SM_REL_IND},                {PROCESS_ACC, SPV_CHECK_RESTRICTION_CNF},
    {PROCESS_ACC, SPV_CHECK_RESTRICTION_ERR},      {PROCESS_ACC, SPV_GCALL_DISCONNECT_IND},
};
constexpr StepOp ka_Steps[] = {{SPV_GCALL_START_INIT_PDP_REQ, SPG_STEP}};

Bytes Request(const char* pp_Apn) {
  t_spg_PdpActivateReq q{};
  q.s_GprsBearerProfile.s_Qos = {1, 2, 5, 1, 10};
  q.s_GprsBearerProfile.s_PdpType = {1, 0x21};
  q.s_GprsBearerProfile.s_Apn.v_Length = static_cast<u8>(std::strlen(pp_Apn));
  std::memcpy(q.s_GprsBearerProfile.s_Apn.a_ApnValue, pp_Apn, q.s_GprsBearerProfile.s_Apn.v_Length);
  const u8* b = reinterpret_cast<const u8*>(&q) + sizeof(t_MsgHeader);
  // The chunk's length is one byte: the profile up to its APN and a little more.
  return Bytes(b, b + 200);
}

// Seeds: an activation confirmed, modified, then released; an activation
// aborted and asked again.
void WriteSeeds() {
  Bytes s{0};
  Put(s, 2, {0}, Request("internet"));
  Put(s, 2, {2}, {1, 2, 5, 1, 10, 6, 1, 0x21, 10, 0, 0, 7});
  Put(s, 2, {8}, {2, 2, 5, 2, 10, 5});
  Put(s, 2, {9}, {5});
  Put(s, 2, {10}, {0x41, 0x20});
  fuzzkit::WriteSeed("activate-modify-release", s);
  Bytes a{1};
  Put(a, 2, {0}, Request("mms"));
  Put(a, 2, {11}, {});
  Put(a, 2, {1}, {0});
  Put(a, 2, {0}, Request("mms"));
  Put(a, 2, {5}, {5});
  fuzzkit::WriteSeed("check-abort-again", a);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_SPG, a_spg_Init), "kernel set-up");
  for (u8 p : {PROCESS_SMR, PROCESS_SN}) rtktest_HostFunction(p, spvrig::Nobody);
  spg0_01InitInstance();
  if (u8* b = hfd2_30ReadBlockNameInRamImage(SPG_BLOCK_FDN_CHECK); b != nullptr) {
    b[0] = static_cast<u8>(in.Byte() & 1);
    hfd2_31SaveBlockNameInRamImage(SPG_BLOCK_FDN_CHECK, b);
  }
  din3_GdClearReports();
  spvrig::Send(PROCESS_ACC, PROCESS_SPG, SPV_GCALL_START_INIT_PDP_REQ, {0, 0, 0, 0, SPG_STEP, 0});
  spvrig::Run(PROCESS_SPG, in, ka_Events, ka_Steps);
  FUZZ_CHECK(v_Nb_PdpContextActivated <= SPG_MAX_CONTEXTS, "at most seven contexts");
  FUZZ_CHECK(v_spg_AbortingNsapi[0] <= SPG_NB_NSAPI, "aborting list within its array");
  u8 vl_Used = 0;
  for (const t_spg_Nsapi_Context& e : a_NsapiList) vl_Used += e.v_NsapiState != SPG_STATE_FREE;
  FUZZ_CHECK(vl_Used == v_Nb_PdpContextActivated, "the count matches the table");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
