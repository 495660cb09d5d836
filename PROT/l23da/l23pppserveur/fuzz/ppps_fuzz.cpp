// The PPP server under the PC's octets in every open type and phase, with
// the network's answers between them: raw octets, frames with a good FCS
// for LCP, PAP, CHAP, IPCP, IP and other protocols (so that the handlers
// see any packet), N-PDUs, DCM's confirmation with any PCO, timer expiries
// and closes. MIS confirms every chunk at once. At the end the server is
// closed and every buffer, descriptor, copy and message must be back in
// its pool, with no blocking error reported.
//
// Input: a set-up byte (bits 0-1: open type 1 to 3; bits 2-4 for type 2:
// the phase to start in, 0 Establish, 1 Authenticate, 2 PDP activation,
// 3 network, 4 terminate), then steps: a kind byte (bits 0-2: 0 raw
// octets (a chunk), 1 a frame (protocol index in bits 3-5, then a chunk
// packet), 2 an N-PDU (its length / 8), 3 DCM's confirmation (a chunk
// PCO), 4 ticks (a byte, times 16), 5 close, 6 the network's release,
// 7 DCM's stop answer).
#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l3proctest.h"
#include "ppp0int.h"
#include "rtkmsgtest.h"
#include "rtktestcore.h"

namespace {

using Bytes = std::vector<u8>;

void Run() { rtktest_RunFor(1'000'000); }

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case MOBI_MIS_DATA_TO_SEND_REQ: {
      const auto* d = reinterpret_cast<const t_mis_DataToSendReq*>(m);
      u8 buf[200];
      u8 ctrl = 0;
      u32 total = 0;
      for (u16 k; (k = d->p_ReadFunctionToCall(sizeof buf, &ctrl, buf)) != 0;) total += k;
      FUZZ_CHECK(total <= PPP_OUT_SIZE, "a chunk larger than the chunk buffer");
      FUZZ_CHECK(total == d->v_Length, "a chunk read differs from its announced length");
      t_mis_Port c{};
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_PPPS), MOBI_MIS_DATA_TO_SEND_CNF, c);
      break;
    }
    case MOBI_MIS_DATA_REQ:
      FUZZ_CHECK(reinterpret_cast<const t_mis_DataReq*>(m)->v_Length <= PPP_OUT_SIZE, "a control frame over 512 octets");
      break;
    case SN_NPDU_REQ: dmm0_5ReleaseMemory(reinterpret_cast<const t_sn_NpduReq*>(m)->p_NpduPtr); break;
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

void Send(t_OperationType op, const Bytes& body, u8 from, u8 instance = 0) {
  t_MsgHeader* m = l3proctest::NewMessage(op, body, from, PROCESS_PPPS);
  m->s_Transmitter = rtk_MakeIdentity(instance, from);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

template <typename T>
Bytes Body(const T& r) {
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  return Bytes(p, p + sizeof r - sizeof(t_MsgHeader));
}

void Octets(const Bytes& o) {
  t_mis_DataInd d{};
  d.v_Length = static_cast<u16>(o.size());
  Bytes b = Body(d);
  b.insert(b.end(), o.begin(), o.end());
  Send(MOBI_MIS_DATA_IND, b, PROCESS_MIS);
}

void Frame(u16 proto, const Bytes& packet) {
  Bytes f = {0xFF, 0x03, static_cast<u8>(proto >> 8), static_cast<u8>(proto)};
  f.insert(f.end(), packet.begin(), packet.end());
  const u16 fcs = static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, f.data(), f.size()));
  f.push_back(static_cast<u8>(fcs));
  f.push_back(static_cast<u8>(fcs >> 8));
  Bytes o = {0x7E};
  for (u8 c : f) {
    if (c == 0x7E || c == 0x7D || c < 0x20) {
      o.push_back(0x7D);
      o.push_back(c ^ 0x20);
    } else {
      o.push_back(c);
    }
  }
  o.push_back(0x7E);
  Octets(o);
}

void Npdu(u16 n) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(PPP_POOL, 0, n + 16u + 3u));
  FUZZ_CHECK(b != nullptr, "pool 23 exhausted by the target");
  std::memset(b, 0x7E, n + 19u);
  t_sn_NpduInd r{};
  r.p_NpduPtr = b;
  r.v_NpduLength = n;
  r.v_NpduOffset = 16;
  Send(SN_NPDU_IND, Body(r), PROCESS_SN);
}

void StartCnf(const Bytes& pco) {
  t_dcm_MapiStartTransactionCnf c{};
  c.v_ApplicationId = PPP_APPLICATION_ID;
  t_dcm_PdpInfo& i = c.u_TransactionInfo.s_PdpInfo;
  i.s_PdPAddressInfo.v_Length = 4;
  i.s_PdPAddressInfo.a_AddressInfo[0] = 10;
  i.s_Pco.v_Length = static_cast<u8>(pco.size());
  if (!pco.empty()) std::memcpy(i.s_Pco.a_PcoValue, pco.data(), pco.size());
  i.v_NSapi = 5;
  Send(MAPI_DCM_START_TRANSACTION_CNF, Body(c), PROCESS_DCM, 1);
}

void Dcm(t_OperationType op) { Send(op, {0, 0, 0, 0, PPP_APPLICATION_ID, 25, 3}, PROCESS_DCM, 1); }

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
    rtktest_RunFor(1000);
  }
}

u32 StaticInUse() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

const u16 k_Protocols[8] = {PPP_LCP, PPP_LCP, PPP_PAP, PPP_CHAP, PPP_IPCP, PPP_IPCP, PPP_IP, 0x80FD};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 3000) return 0;
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  dmm0_0Init();
  dmm0_1AssociatePool(PPP_POOL, 55, 80);
  for (u8 p : {u8{PROCESS_MIS}, u8{PROCESS_DCM}, u8{PROCESS_SN}, u8{PROCESS_ATPCTM}})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_PPPS, s_ppp_LinkDead);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  ppp0_0PppInit();
  rtktest_SpawnTask(19, 139, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(19)); });
  Run();
  // The flow-control registration stays for the run: made here, before the counts.
  v_ppp_FlowRegistered = true;
  dmm0_3Register(PPP_POOL, ppp4_11DmmFlowControl);
  const u32 before23 = Rtk50_13AvailableDynPoolSize(PPP_POOL), beforeStatic = StaticInUse();

  fuzzkit::Input in(data, size);
  const u8 setup = in.Byte();
  const u8 type = static_cast<u8>(1 + (setup & 3) % 3);
  t_ppp_OpenReq r{};
  r.v_ManTransactionId = 2;
  r.v_OpenType = type;
  r.v_Nsapi = 5;
  Send(PPP_OPEN_REQ, Body(r), PROCESS_ATPCTM);
  if (type == TYPE_IP) {
    static const t_OperationDescriptor* const k_States[] = {s_ppp_Establish, s_ppp_Authenticate, s_ppp_PdpActivation,
                                                            s_ppp_Network, s_ppp_Terminate};
    const u8 s = static_cast<u8>((setup >> 2 & 7) % 5);
    if (s >= 1) {
      // LCP opened with PAP granted to us, as the phases after it have it.
      lcp_fsm.state = PPP_OPENED;
      upap_lowerup();
      upap_authpeer();
    }
    if (s == 3) {
      v_Gppp.v_PdpContextActivated = true;
      v_Gppp.v_IpcpFirstConfReq = false;
      ipcp_lowerup();
      ipcp_open();
    }
    l3proctest::SetState(PROCESS_PPPS, k_States[s]);
  }
  for (int k = 0; k < 48 && !in.Empty(); ++k) {
    const u8 kind = in.Byte();
    switch (kind & 7) {
      case 0: Octets(in.Chunk()); break;
      case 1: Frame(k_Protocols[kind >> 3 & 7], in.Chunk()); break;
      case 2: Npdu(static_cast<u16>(in.Byte() * 8)); break;
      case 3: StartCnf(in.Chunk()); break;
      case 4: Ticks(in.Byte() * 16u); break;
      case 5: Send(PPP_CLOSE_REQ, {0, 0, 0, 0}, PROCESS_ATPCTM); break;
      case 6: Dcm(MAPI_DCM_ASYNC_STOP_TRANSACTION_IND); break;
      default: Dcm(MAPI_DCM_STOP_TRANSACTION_CNF); break;
    }
  }
  // Closed whatever the state: a close, DCM's answer, and the timers run out.
  Send(PPP_CLOSE_REQ, {0, 0, 0, 0}, PROCESS_ATPCTM);
  Dcm(MAPI_DCM_STOP_TRANSACTION_CNF);
  Ticks(400);
  Send(PPP_CLOSE_REQ, {0, 0, 0, 0}, PROCESS_ATPCTM);
  Dcm(MAPI_DCM_STOP_TRANSACTION_CNF);
  FUZZ_CHECK(l3proctest::StateOf(PROCESS_PPPS) == s_ppp_LinkDead, "not back in link dead");
  for (u8** p : {&v_Gppp.p_PapAuthReq, &v_Gppp.p_ChapChallenge, &v_Gppp.p_ChapResponse})
    if (*p != nullptr) RtkReleaseMemory(*p), *p = nullptr;
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(PPP_POOL) == before23, "an N-PDU buffer not released");
  FUZZ_CHECK(StaticInUse() == beforeStatic, "a descriptor, copy or message not released");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
