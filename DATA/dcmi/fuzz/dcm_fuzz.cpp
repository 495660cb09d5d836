// The data connection manager fed what applications, the supervisors, the
// data services manager and the IP stack send it, to any instance: start
// requests (a GPRS or CSD profile whose first bytes come from the input),
// stops, responses, counters, stop-all, registration and attachment,
// activation answers with any address and options, call answers, and
// interface events. The IP stack is real (its GPRS driver comes up on an
// activation). Input: records of an instance byte, an event byte and a
// chunk; the first byte chooses the GPRS state.
#include <cstring>

#include "dcm0int.h"
#include "dmm.h"
#include "fuzzgd.h"
#include "spc.h"
#include "spn.h"
#include "spvrig.h"

namespace {

using spvrig::Bytes;

struct Ev {
  u8 from;
  t_OperationType op;
};
constexpr Ev ka_Events[] = {
    {PROCESS_MMSNET, MAPI_DCM_START_TRANSACTION_REQ},
    {PROCESS_PPPS, MAPI_DCM_START_TRANSACTION_REQ},
    {PROCESS_MMSNET, MAPI_DCM_STOP_TRANSACTION_REQ},
    {PROCESS_MMSNET, MAPI_DCM_ASYNC_STOP_TRANSACTION_RSP},
    {PROCESS_PPPS, MAPI_DCM_READ_COUNTER_REQ},
    {PROCESS_MMI, MAPI_DCM_STOP_ALL_TRANSACTIONS_REQ},
    {PROCESS_SPN, APPI_NET_GPRS_AVAILABILITY_IND},
    {PROCESS_SPN, APPI_NET_GPRS_SWITCH_CLASS_CNF},
    {PROCESS_SPN, APPI_NET_REGISTRATION_IND},
    {PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_CNF},
    {PROCESS_SPG, APPI_GCALL_PDP_ACTIVATE_ERR},
    {PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_CNF},
    {PROCESS_SPG, APPI_GCALL_PDP_RELEASE_IND},
    {PROCESS_SPG, APPI_GCALL_PDP_DEACTIVATE_COMPLETE_IND},
    {PROCESS_SPG, APPI_GCALL_PDP_MODIFICATION_COMPLETE_IND},
    {PROCESS_SPC, APPI_CALL_MO_SETUP_CNF},
    {PROCESS_SPC, APPI_CALL_MO_CONNECT_IND},
    {PROCESS_SPC, APPI_CALL_MO_SETUP_ERR},
    {PROCESS_SPC, APPI_CALL_DISCONNECT_CNF},
    {PROCESS_SPC, APPI_CALL_ASYNC_DISCONNECT_IND},
    {PROCESS_SPC, APPI_CALL_COM_START_IND},
    {PROCESS_DSM, MOBI_DSM_CONNECT_IND},
    {PROCESS_DSM, MOBI_DSM_DISCONNECT_IND},
    {PROCESS_PPP, IPSTACK_NOTIFICATION_IND},
};

void SendTo(u8 from, u8 inst, t_OperationType op, const Bytes& body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + body.size()));
  if (!m) return;
  std::copy(body.begin(), body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, from), rtk_MakeIdentity(inst, PROCESS_DCM), op, m);
}

// A start request: a valid profile of either bearer, its first bytes
// replaced by the chunk (application id, profile count, bearer, mode...).
Bytes StartBody(const Bytes& head, bool csd) {
  t_dcm_MapiStartTransactionReq r{};
  r.v_ApplicationId = 1;
  r.v_TransactionProfileNb = 1;
  t_dcm_Profile& p = r.a_ProfileList[0];
  if (csd) {
    p.v_BearerType = DCM_BEARER_CSD;
    std::strcpy(p.u_BearerProfile.s_Csd.s_CalledNumber.a_PhoneNumber, "123");
    p.u_BearerProfile.s_Csd.s_BcList.s_BcList1 = {7, {0xA1, 0x88, 0x89, 0x21, 0x15, 0x63, 0xA0}};
    p.u_BearerProfile.s_Csd.v_CsdBearerProfileMask = DCM_CSD_NUMBER | DCM_CSD_BC;
  } else {
    p.v_BearerType = DCM_BEARER_GPRS;
    p.u_BearerProfile.s_Gprs.s_Apn = {8, {'i', 'n', 't', 'e', 'r', 'n', 'e', 't'}};
    p.u_BearerProfile.s_Gprs.v_GprsBearerProfileMask = DCM_GPRS_APN;
  }
  const u8* b = reinterpret_cast<const u8*>(&r);
  Bytes body(b + sizeof(t_MsgHeader), b + sizeof r);
  for (size_t i = 0; i < head.size() && 4 + i < body.size(); ++i) body[4 + i] = head[i];
  return body;
}

void Check() {
  for (const t_dcm_ContextTable* c : p_ContextTable) {
    if (!c) continue;
    FUZZ_CHECK(c->v_BearerType == DCM_BEARER_CSD || c->v_BearerType == DCM_BEARER_GPRS, "a known bearer");
    FUZZ_CHECK(c->s_PcoNeg.v_Length <= sizeof c->s_PcoNeg.a_PcoValue, "options within their field");
    for (const auto* a : c->p_ConnectedApplications)
      if (a) FUZZ_CHECK(a->v_TransactionState <= DCM_ST_ACTIVE, "a known application state");
  }
}

void WriteSeeds() {
  // GPRS attached; a start, its activation, the interface up, a release.
  Bytes s{2};
  auto Rec = [&](u8 inst, u8 ev, const Bytes& chunk) {
    s.push_back(inst);
    s.push_back(ev);
    s.push_back(static_cast<u8>(chunk.size()));
    s.insert(s.end(), chunk.begin(), chunk.end());
  };
  Rec(0, 0, {1, 1, DCM_BEARER_GPRS, 0});
  t_spg_PdpActivateCnf k{};
  k.s_PdpAddressInfo = {4, {10, 45, 0, 5}};
  k.s_PdpType = {1, 0x21};
  k.s_Pco.v_Length = 20;
  const u8 pco[] = {0x80, 0x80, 0x21, 0x10, 0x03, 0x00, 0x00, 0x10, 0x81, 0x06, 8, 8, 8, 8, 0x83, 0x06, 8, 8, 4, 4};
  std::memcpy(k.s_Pco.a_PcoValue, pco, sizeof pco);
  k.v_Nsapi = 5;
  const u8* kb = reinterpret_cast<const u8*>(&k) + sizeof(t_MsgHeader);
  Rec(1, 9, Bytes(kb, kb + sizeof k - sizeof(t_MsgHeader)));
  Rec(1, 3, {0, 0, 0, 0, 1});
  Rec(1, 12, {36, 73});
  Rec(1, 3, {0, 0, 0, 0, 1});
  fuzzkit::WriteSeed("gprs-up-release", s);
  // A data call set up, connected and ended.
  s = Bytes{0};
  Rec(0, 8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2});
  Rec(0, 0, {1, 1, DCM_BEARER_CSD, 0});
  Rec(1, 15, {0, 0, 0, 0, 3});
  Rec(1, 16, {0, 0, 0, 0, 3});
  Rec(0, 21, {});
  Rec(1, 2, {0, 0, 0, 0, 1});
  Rec(1, 18, {});
  fuzzkit::WriteSeed("csd-call", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  FUZZ_CHECK(spvrig::Start(PROCESS_DCM, a_dcm_Controller), "kernel set-up");
  for (u8 p : {PROCESS_SPN, PROCESS_SPG, PROCESS_SPC, PROCESS_PPPS, PROCESS_MMSNET, PROCESS_PPP, PROCESS_SN,
               PROCESS_DSM})
    rtktest_HostFunction(p, spvrig::Nobody);
  dmm0_0Init();
  for (u8 sem = OS_FIRST_MUTEX_SEM; sem < OS_FIRST_MUTEX_SEM + OS_NB_MUTEX; ++sem) RtkInitSem(sem, 1, 1);
  _bsd_stack_init();
  enip_ip_init(IP_PostRunProc);
  dcm0_0InitProcess();
  rtktest_RunUntilIdle();
  din3_GdClearReports();
  spvrig::Send(PROCESS_SPN, PROCESS_DCM, APPI_NET_GPRS_AVAILABILITY_IND, {0, 0, 0, 0, static_cast<u8>(in.Byte() % 3)});
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    const u8 inst = in.Byte() % (DCM_NB_TRANSACTIONS + 1);
    const Ev& e = ka_Events[in.Byte() % (sizeof ka_Events / sizeof ka_Events[0])];
    Bytes body = in.Chunk();
    if (e.op == MAPI_DCM_START_TRANSACTION_REQ) body = StartBody(body, body.size() > 2 && body[2] == DCM_BEARER_CSD);
    SendTo(e.from, inst, e.op, body);
    rtktest_RunUntilIdle();
    Check();
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
