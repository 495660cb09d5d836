/*
 * Runs the PPP server against scripted neighbours and a simulated PC, then checks that every
 * buffer came back. The helpers build a message for the server and run the kernel before they
 * return, so a test can look at the reaction on its next line. Whatever the server sends to the
 * processes faked here ends in one recorder function, which stores it in the current fixture
 * through a global pointer. PC traffic passes through the HDLC-like encoder on the way in and the
 * decoder on the way out. SetUp takes the pool baselines that TearDown compares with.
 */
#include "ppptest.h"

#include <cstring>
#include <utility>

#include "din3gd.h"
#include "dmm.h"
#include "mis9int.h"
#include "rtktestcore.h"

namespace ppptest {

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 210, PPP_PRIO = 139, kPort = 2 };

// The recorder is a plain function called by the kernel, so it can reach the running fixture only
// through this pointer. It is null outside a test.
PppTest* g_Test;

// Bitwise 16-bit FCS, low bit first, returned without the final complement. Encode complements it
// and appends the low octet first. Run over a frame that includes its FCS, the result is the
// constant 0xF0B8, which Decode tests for.
u16 Fcs(const Bytes& b) {
  u16 f = 0xFFFF;
  for (u8 c : b) {
    f ^= c;
    for (int i = 0; i < 8; ++i) f = static_cast<u16>(f & 1 ? (f >> 1) ^ 0x8408 : f >> 1);
  }
  return f;
}

// Each message is recorded before it is acted on, so a test can also see operations that have no
// case below. With no fixture set it returns at once and releases nothing.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // v_Length counts the header too. A message with nothing behind the header gets an empty body
  // instead of a wrapped length.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Test->got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityInstance(m->s_Receiver),
                         Bytes(b, b + n)});
  switch (m->v_OperationType) {
    case MOBI_MIS_DATA_REQ: {
      const auto* d = reinterpret_cast<const t_mis_DataReq*>(m);
      const u8* p = reinterpret_cast<const u8*>(d + 1);
      g_Test->pcRx.insert(g_Test->pcRx.end(), p, p + d->v_Length);
      break;
    }
    case MOBI_MIS_DATA_TO_SEND_REQ: {
      const auto* d = reinterpret_cast<const t_mis_DataToSendReq*>(m);
      u8 buf[300];
      u8 ctrl = 0;
      // MIS takes the chunk in pieces smaller than it.
      for (u16 k; (k = d->p_ReadFunctionToCall(sizeof buf, &ctrl, buf)) != 0;) {
        if (g_Test->toDriver) {
          // The exchange empties the hook before calling it, so it cannot run a second time for
          // later pieces or from within itself.
          if (auto f = std::exchange(g_Test->afterFetch, nullptr)) f();
          mis3_13DriverData(kPort, ctrl, buf, k);
        } else {
          EXPECT_EQ(ctrl, PPP_CTRL_NORMAL);
        }
        g_Test->pcRx.insert(g_Test->pcRx.end(), buf, buf + k);
      }
      // With autoCnf off the chunk is still drained but stays unconfirmed, which lets a test hold
      // the server at that point.
      if (g_Test->autoCnf) {
        t_mis_Port c{};
        c.v_ManTransactionId = d->v_ManTransactionId;
        rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_PPPS), MOBI_MIS_DATA_TO_SEND_CNF, c);
      }
      break;
    }
    case MOBI_DRV_DATA_REQ:
      g_Test->driverControl.push_back(reinterpret_cast<const t_drv_DataReq*>(m)->v_ControlByte);
      break;
    case SN_NPDU_REQ: {
      const auto* q = reinterpret_cast<const t_sn_NpduReq*>(m);
      EXPECT_EQ(q->v_HeaderCompType, SN_NOT_COMPRESSED);
      EXPECT_EQ(q->v_DataCompType, SN_NOT_COMPRESSED);
      // The packet must be copied out first, because the buffer goes back to its pool on the next
      // line.
      g_Test->npdus.emplace_back(q->p_NpduPtr + q->v_NpduOffset, q->p_NpduPtr + q->v_NpduOffset + q->v_NpduLength);
      dmm0_5ReleaseMemory(q->p_NpduPtr);
      break;
    }
    default: break;
  }
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

// The FCS is taken over the plain octets and escaped like the rest. With the default accm 0x03
// goes out as 7D 23; with accm 0 it stays 03, while 0x7E still becomes 7D 5E.
Bytes Encode(u16 proto, const Bytes& packet, u32 accm) {
  Bytes f = {0xFF, 0x03, static_cast<u8>(proto >> 8), static_cast<u8>(proto)};
  f.insert(f.end(), packet.begin(), packet.end());
  const u16 fcs = static_cast<u16>(~Fcs(f));
  f.push_back(static_cast<u8>(fcs));
  f.push_back(static_cast<u8>(fcs >> 8));
  Bytes out = {0x7E};
  for (u8 c : f) {
    // The c < 0x20 test also keeps the shift within the 32 bits of accm.
    if (c == 0x7E || c == 0x7D || (c < 0x20 && ((accm >> c) & 1))) {
      out.push_back(0x7D);
      out.push_back(c ^ 0x20);
    } else {
      out.push_back(c);
    }
  }
  out.push_back(0x7E);
  return out;
}

std::vector<Frame> Decode(const Bytes& s) {
  std::vector<Frame> v;
  Bytes cur;
  bool esc = false, in = false;
  for (u8 c : s) {
    if (c == 0x7E) {
      // Octets before the first flag are ignored. Six is the smallest frame: address, control, two
      // protocol octets and two of FCS. One flag may end a frame and start the next, and
      // back-to-back flags leave cur empty and add nothing.
      if (in && cur.size() >= 6 && Fcs(cur) == 0xF0B8 && cur[0] == 0xFF && cur[1] == 0x03)
        v.push_back({static_cast<u16>(cur[2] << 8 | cur[3]), Bytes(cur.begin() + 4, cur.end() - 2)});
      cur.clear();
      in = true;
      esc = false;
    } else if (c == 0x7D) {
      esc = true;
    } else {
      cur.push_back(esc ? c ^ 0x20 : c);
      esc = false;
    }
  }
  return v;
}

// The length field covers its own four-octet header: 6 octets of data give 00 0A.
Bytes Packet(u8 code, u8 id, const Bytes& data) {
  Bytes p = {code, id, static_cast<u8>((data.size() + 4) >> 8), static_cast<u8>(data.size() + 4)};
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// The value goes out high octet first, and the 6 counts the type and length octets: Opt32(129,
// 0x08080404) is 81 06 08 08 04 04.
Bytes Opt32(u8 type, u32 v) {
  return {type, 6, static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
}

void PppTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  dmm0_0Init();
  dmm0_1AssociatePool(PPP_POOL, 55, 80);
  // Set before the tasks start, since the recorder ignores messages while it is null.
  g_Test = this;
  for (u8 p : {u8{PROCESS_MIS}, u8{PROCESS_DCM}, u8{PROCESS_SN}, u8{PROCESS_ATPCTM}, u8{PROCESS_DSL}})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  // MIS's port of the session: its driver is the recorder.
  a_PortComEnv[kPort] = t_mis_PortComEnv{};
  a_PortComEnv[kPort].v_ObjectType = 1;
  a_PortComEnv[kPort].v_DriverProcess = PROCESS_DSL;
  // dmm0_0Init dropped the server's registration with pool 23.
  v_ppp_FlowRegistered = false;
  v_ppp_XoffSent = 0;
  v_ppp_ChunkControl = PPP_CTRL_NORMAL;
  rtktest_HostProcess(PROCESS_PPPS, s_ppp_LinkDead);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  ppp0_0PppInit();
  StartTask(19, PPP_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(19)); });
  Run();
  // Both baselines are read after the first run, so what the server allocates at start-up does not
  // count as a leak.
  pool23 = Rtk50_13AvailableDynPoolSize(PPP_POOL);
  blocks = rtkmsgtest::UsedClusters();
}

// A session still up is closed first, with DCM's stop confirmation supplied by hand, so that the
// server can release what it holds before the pools are compared.
void PppTest::TearDown() {
  if (State() != s_ppp_LinkDead) {
    Close();
    DcmAnswer(MAPI_DCM_STOP_TRANSACTION_CNF);
  }
  for (u8** p : {&v_Gppp.p_PapAuthReq, &v_Gppp.p_ChapChallenge, &v_Gppp.p_ChapResponse})
    if (*p != nullptr) RtkReleaseMemory(*p), *p = nullptr;
  EXPECT_EQ(Rtk50_13AvailableDynPoolSize(PPP_POOL), pool23) << "an N-PDU buffer kept";
  // The flow-control registration with pool 23 stays for the run.
  EXPECT_EQ(rtkmsgtest::UsedClusters(), blocks + (v_ppp_FlowRegistered ? 1u : 0u)) << "a descriptor, copy or message kept";
  // Cleared last: during the close above the recorder must still release N-PDUs sent to SNDCP.
  g_Test = nullptr;
}

void PppTest::Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    Tick();
    rtktest_RunFor(1000);
  }
}

void PppTest::ToPpp(t_OperationType op, const Bytes& body, u8 from, u8 fromInstance) {
  t_MsgHeader* m = l3proctest::NewMessage(op, body, from, PROCESS_PPPS);
  // The sender's instance is filled in here, as NewMessage is given only the process.
  m->s_Transmitter = rtk_MakeIdentity(fromInstance, from);
  Rtk05_10SendFilledMsgToProcess(m);
  Run();
}

void PppTest::Open(u8 type, u8 cid) {
  t_ppp_OpenReq r{};
  r.s_GprsBearerProfile.v_GprsBearerProfileMask = DCM_GPRS_APN;
  r.v_ManTransactionId = 2;
  r.v_OpenType = type;
  r.v_Nsapi = 6;
  r.v_Cid = cid;
  // NewMessage takes the body without a header, so the struct's own header is skipped. The other
  // senders do the same.
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  ToPpp(PPP_OPEN_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_ATPCTM);
}

void PppTest::Pc(const Bytes& octets) {
  t_mis_DataInd d{};
  d.v_ManTransactionId = 2;
  d.v_Length = static_cast<u16>(octets.size());
  const u8* p = reinterpret_cast<const u8*>(&d) + sizeof(t_MsgHeader);
  Bytes body(p, p + sizeof d - sizeof(t_MsgHeader));
  // The octets follow the fixed part directly, in the same message.
  body.insert(body.end(), octets.begin(), octets.end());
  ToPpp(MOBI_MIS_DATA_IND, body, PROCESS_MIS);
}

void PppTest::DcmStartCnf(const Bytes& pdpAddress, const Bytes& pco, u8 nsapi) {
  t_dcm_MapiStartTransactionCnf c{};
  c.v_ApplicationId = PPP_APPLICATION_ID;
  c.v_StackMode = DCM_STACK_PPP_SERVER;
  t_dcm_PdpInfo& i = c.u_TransactionInfo.s_PdpInfo;
  i.s_PdPAddressInfo.v_Length = static_cast<u8>(pdpAddress.size());
  if (!pdpAddress.empty()) std::memcpy(i.s_PdPAddressInfo.a_AddressInfo, pdpAddress.data(), pdpAddress.size());
  i.s_Pco.v_Length = static_cast<u8>(pco.size());
  std::memcpy(i.s_Pco.a_PcoValue, pco.data(), pco.size());
  i.v_NSapi = nsapi;
  const u8* p = reinterpret_cast<const u8*>(&c) + sizeof(t_MsgHeader);
  ToPpp(MAPI_DCM_START_TRANSACTION_CNF, Bytes(p, p + sizeof c - sizeof(t_MsgHeader)), PROCESS_DCM, 1);
}

void PppTest::DcmAnswer(t_OperationType op, const Bytes& rest) {
  Bytes b = {0, 0, 0, 0, PPP_APPLICATION_ID};
  b.insert(b.end(), rest.begin(), rest.end());
  ToPpp(op, b, PROCESS_DCM, 1);
}

// The server takes over the buffer, and TearDown fails if it has not come back to the pool. The
// payload starts at offset, leaving the octets before it unset.
void PppTest::NpduInd(const Bytes& packet, u8 offset) {
  auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(PPP_POOL, 0, packet.size() + offset + 3u));
  ASSERT_NE(b, nullptr);
  std::memcpy(b + offset, packet.data(), packet.size());
  t_sn_NpduInd r{};
  r.p_NpduPtr = b;
  r.v_NpduLength = static_cast<u16>(packet.size());
  r.v_NpduOffset = offset;
  r.v_Nsapi = 5;
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  ToPpp(SN_NPDU_IND, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_SN);
}

std::vector<Frame> PppTest::PcFrames(u16 proto) const {
  std::vector<Frame> v;
  for (const Frame& f : PcFrames())
    if (f.proto == proto) v.push_back(f);
  return v;
}

void PppTest::UpToPdp() {
  // Frames of an earlier session would otherwise shift lcp[0], which has to be the server's own
  // request.
  pcRx.clear();
  Open(TYPE_IP);
  PcFrame(PPP_LCP, Packet(1, 1, {2, 6, 0, 0, 0, 0}));
  const std::vector<Frame> lcp = PcFrames(PPP_LCP);
  ASSERT_EQ(lcp.size(), 2u);
  const Bytes& ours = lcp[0].packet;
  // The acknowledgement must repeat the server's identifier and options exactly; the options start
  // after the four header octets.
  PcFrame(PPP_LCP, Packet(2, ours[1], Bytes(ours.begin() + 4, ours.end())));
  ASSERT_EQ(lcp_fsm.state, PPP_OPENED);
  ASSERT_EQ(State(), s_ppp_Authenticate);
  PcFrame(PPP_PAP, Packet(1, 7, {1, 'u', 1, 'p'}));
  ASSERT_EQ(State(), s_ppp_PdpActivation);
}

// A failed ASSERT in UpToPdp leaves only that method, so the checks here still run after it.
void PppTest::UpToNetwork() {
  UpToPdp();
  PcFrame(PPP_IPCP, Packet(1, 1, {3, 6, 0, 0, 0, 0}));
  ASSERT_EQ(Of(MAPI_DCM_START_TRANSACTION_REQ).size(), 1u);
  const Bytes nak = Packet(3, 0, l3proctest::Cat({Opt32(129, 0x08080404), Opt32(131, 0x08080808)}));
  // The Nak is 4 + 6 + 6 = 16 octets, so its length octet is 0x10 and the whole PCO is 20 octets;
  // 80 21 is the protocol number of IPCP.
  Bytes pco = {0x80, 0x80, 0x21, static_cast<u8>(nak.size())};
  pco.insert(pco.end(), nak.begin(), nak.end());
  DcmStartCnf({10, 1, 2, 3}, pco);
  ASSERT_EQ(State(), s_ppp_Network);
}

}  // namespace ppptest
