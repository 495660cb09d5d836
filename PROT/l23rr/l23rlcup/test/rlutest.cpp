/*
 * Runs RLU inside the test kernel with its neighbours replaced, so a test can feed it messages and
 * see what it sends. Messages to the replaced processes reach Neighbours, which adds them to the
 * fixture's got list, while the layer 1, LLM, trace and SIM mode entries at the end record or
 * answer through globals that SetUp resets. The fixture's helpers inject a message or call RLU
 * directly, then call Run, so effects can be read once they return. A data block goes through
 * l1s19_0FifoSend into g_Sent and g_L1Queue, and L1Cnf later takes its BSN from that queue to
 * confirm it.
 */
#include "rlutest.h"

#include <cstring>

#include "din3gd.h"
#include "lint.h"
#include "llc.h"
#include "rld0int.h"
#include "rtktestcore.h"

namespace rlutest {

std::vector<TxBlock> g_Sent;
std::vector<u8> g_L1Queue;
std::vector<t_pack_tx_PDCH_req> g_Ctrl;
u32 g_Clears, g_TlliUpdates;
std::vector<u8*> g_DataCnf, g_FlushCnf;
bool g_DataCnfFrees = true;
bool g_TypeApproval = false;
std::vector<TraceRecord> g_Traces;

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 230, RLC_PRIO = 210 };

RluTest* g_Test;

// One function stands in for several processes, so the receiver is taken from the message itself.
// The body is copied into got, and a length shorter than the header gives an empty body instead of
// wrapping below zero.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Test->got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + n)});
  return nullptr;
}

const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MAC},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

void SendL1(t_OperationType op, const t_l1s_Msg& body, u16 length) {
  auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
  std::memcpy(m, &body, sizeof body);
  // Must follow the copy, which overwrites the whole header. The buffer has room for any layer 1
  // message, but the length covers just the part in use.
  m->s_Header.s_FsmHeader.v_Length = length;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLU), op,
                          &m->s_Header.s_FsmHeader);
}

}  // namespace

// Appends the low bits of v, highest first, opening a new octet whenever n reaches a multiple of
// 8. Put(9, 6).Put(0, 2) gives 001001 00, the octet 0x24.
Bits& Bits::Put(u64 v, u32 bits) {
  for (u32 i = bits; i-- > 0;) {
    if (n % 8 == 0) b.push_back(0);
    if (v >> i & 1) b.back() |= static_cast<u8>(0x80 >> (n % 8));
    ++n;
  }
  return *this;
}

// Each free bit takes the bit of 0x2B at the same place in its octet, so padding may start
// mid-octet: three bits 101 become 0xAB. The object itself stays unchanged.
Bytes Bits::Pad(u32 octets) const {
  Bytes out = b;
  out.resize(octets, 0);
  for (u32 i = n; i < octets * 8; ++i) {
    const u8 m = static_cast<u8>(0x80 >> (i % 8));
    out[i / 8] = static_cast<u8>((out[i / 8] & ~m) | (0x2B & m));
  }
  return out;
}

Bytes AckNackMessage(const AckNack& a) {
  Bits w;
  // a.cs goes out as it is, so 0 means CS-1. With every option present the message takes 135 bits,
  // which fits the 23 octets.
  w.Put(0x09, 6).Put(0, 2).Put(0, 2).Put(kTfi, 5).Put(0, 1).Put(a.cs, 2).Put(a.final, 1).Put(a.ssn, 7);
  w.Put(a.bitmap >> 32, 32).Put(a.bitmap & 0xFFFFFFFF, 32);
  if (a.with_tlli) {
    w.Put(1, 1).Put(a.tlli, 32);
  } else {
    w.Put(0, 1);
  }
  if (a.ta) {
    w.Put(1, 1).Put(1, 1).Put(5, 6).Put(0, 1);
  } else {
    w.Put(0, 1);
  }
  w.Put(0, 1).Put(0, 1).Put(0, 1);  // power control, extension, fixed allocation
  return w.Pad(23);
}

// A clear lowest bit means another length indicator follows, so the loop stops after the first
// octet with it set. With no indicators the data starts at octet 3, or 7 with a TLLI. The end is
// not cut at the last indicator: filler and the spare-bits octet stay in.
Bytes Payload(const TxBlock& b) {
  u32 i = 3;
  bool e = b.data[2] & 1;
  while (!e && i < b.data.size()) e = b.data[i++] & 1;
  if (b.Tlli()) i += 4;
  return Bytes(b.data.begin() + i, b.data.end());
}

void RluTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  g_Test = this;
  g_Sent.clear();
  g_L1Queue.clear();
  g_Ctrl.clear();
  g_Clears = g_TlliUpdates = 0;
  g_DataCnf.clear();
  g_FlushCnf.clear();
  g_DataCnfFrees = true;
  g_TypeApproval = false;
  g_Traces.clear();
  // real_rld is read here, so a test that wants the real downlink must set it before this SetUp
  // runs.
  for (u8 p : {PROCESS_MAC, PROCESS_LLM, PROCESS_RLD, PROCESS_RR, PROCESS_GMM})
    if (p != PROCESS_RLD || !real_rld) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_RLU, s_rlu_UplinkIdle);
  if (real_rld) rtktest_HostProcess(PROCESS_RLD, s_rld_Idle);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  rlu00_00Init();
  if (real_rld) rld1_24InitRLCDown();
  StartTask(4, RLC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  Run();
  // Taken after the first Run, so what the tasks hold once started belongs to the baseline.
  held_at_start = Held();
}

void RluTest::TearDown() { g_Test = nullptr; }

u32 RluTest::Held() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

void RluTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_RLU));
  Run();
}

u8* RluTest::Frame(u16 n, u8 first) {
  auto* b = static_cast<u8*>(RtkGetMemory(static_cast<u16>(sizeof(t_rlu_LlcFrameHeader) + n)));
  std::memset(b, 0, sizeof(t_rlu_LlcFrameHeader));
  t_rlu_LlcFrameHeader* h = rlu_Head(b);
  h->v_Size = n;
  h->v_Offset = sizeof(t_rlu_LlcFrameHeader);
  // The pattern wraps at 256: with first 250, octet 6 is 0.
  for (u16 i = 0; i < n; ++i) b[h->v_Offset + i] = static_cast<u8>(first + i);
  return b;
}

u8* RluTest::Data(u16 n, u8 prio, u8 peak, u8 sapi, u8 first) {
  u8* f = Frame(n, first);
  t_rlu_GrrDataReq r{};
  r.p_LlcFramePtr = rtk_PtrToU32(f);
  r.v_PduLength = n;
  r.v_Sapi = sapi;
  r.v_RadioPriority = prio;
  r.v_PeakThPut = peak;
  r.v_EstabCause = RLU_CAUSE_MM;
  r.v_LlPduType = 1;
  // Inject takes a body without the message header, so the header's octets are skipped here and
  // left out of the length below. The returned address is for comparing with g_DataCnf or
  // g_FlushCnf.
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  Inject(GRR_DATA_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_LLM);
  return f;
}

u8* RluTest::Unit(u16 n, u8 prio, u8 peak, u8 first) {
  u8* f = Frame(n, first);
  t_rlu_GrrUnitDataReq r{};
  r.p_LlcFramePtr = rtk_PtrToU32(f);
  r.v_PduLength = n;
  r.v_Sapi = 3;
  r.v_RadioPriority = prio;
  r.v_PeakThPut = peak;
  const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
  Inject(GRR_UNITDATA_REQ, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_LLM);
  return f;
}

void RluTest::EstablishCnf(const Cnf& c) {
  Inject(RAL_UP_TBF_ESTABLISH_CNF,
         {c.bs_cv_max, c.pan_dec, c.pan_inc, c.pan_max, c.cs, c.tlli_cs, kTfi, c.tbf_type, c.contention, 0, c.mac_mode,
          c.estab_type, 0xFF, 0xFF, static_cast<u8>(c.granted >> 8), static_cast<u8>(c.granted), c.ts, 0, 0, 0});
}

void RluTest::L1Cnf(u8 n, u16 fn) {
  t_l1s_Msg m{};
  m.pack_tx_PDCH_cnf.exec_time = {fn, 0};
  t_pdu_transmitted& p = m.pack_tx_PDCH_cnf.pdu_transmitted;
  // Takes the oldest BSNs first: with 4, 5, 6 queued and n 2, it confirms 4 and 5 and leaves 6. An
  // empty queue still sends a confirmation, with length 0.
  while (p.length < n && p.length < L1_TX_BSN_MAX && !g_L1Queue.empty()) {
    p.bsn[p.length++] = g_L1Queue.front();
    g_L1Queue.erase(g_L1Queue.begin());
  }
  SendL1(MP_pack_tx_PDCH_cnf, m, sizeof(t_l1s_Header) + sizeof(t_pack_tx_PDCH_cnf));
  Run();
}

void RluTest::L1Clear() {
  t_l1s_Msg m{};
  SendL1(MP_pack_clr_PDCH_cnf, m, sizeof(t_l1s_Header) + sizeof(t_exec_time));
  Run();
}

void RluTest::Ack(const AckNack& a) {
  const Bytes msg = AckNackMessage(a);
  rlu26_00AnalysePacketUplinkAckNack(msg.data(), a.fn, static_cast<u8>(msg.size()));
  Run();
}

void RluTest::AfterFinal() {
  rlu26_00AnalysePacketUplinkAckNack(nullptr, 0, 0);
  Run();
}

// The injected octets are kTlli, the value the Ack/Nack carries by default, so the two match. The
// zero bitmap reports no block as received.
void RluTest::Resolve(u16 fn) {
  Inject(RLM_UP_UPDATE_CONFIG_REQ, {0xC1, 0x23, 0x45, 0x67}, PROCESS_RR);
  EstablishCnf({});
  L1Cnf(6, fn);
  Ack({.ssn = s_rlu_BlockBufferMngt.v_VsBsn, .bitmap = 0, .with_tlli = true, .fn = static_cast<u16>(fn + 20)});
  // The clear is confirmed only if RLU is waiting for it in that state.
  if (State() == s_rlu_ClearL1sBuffer) L1Clear();
}

const char* RluTest::Name() const {
  const t_OperationDescriptor* s = State();
  struct {
    const t_OperationDescriptor* s;
    const char* n;
  } names[] = {{s_rlu_UplinkIdle, "s_rlu_UplinkIdle"}, {s_rlu_WaitEstablishment, "s_rlu_WaitEstablishment"},
               {s_rlu_TbfForbidden, "s_rlu_TbfForbidden"}, {s_rlu_ContentionResolution, "s_rlu_ContentionResolution"},
               {s_rlu_UplinkTransfer, "s_rlu_UplinkTransfer"}, {s_rlu_ClearL1sBuffer, "s_rlu_ClearL1sBuffer"},
               {s_rlu_CountdownProcedure, "s_rlu_CountdownProcedure"}};
  for (const auto& n : names)
    if (n.s == s) return n.n;
  return "?";
}

std::vector<Received> RluTest::Of(t_OperationType op) const {
  std::vector<Received> v;
  for (const Received& r : got)
    if (r.op == op) v.push_back(r);
  return v;
}

}  // namespace rlutest

void tra1_2TraceApplOutput(u8 vp_Process, u8, u8 vp_Code, u8*, s16 vp_Size, void* pp_Data) {
  const auto* d = static_cast<const u8*>(pp_Data);
  rlutest::g_Traces.push_back({vp_Process, vp_Code, rlutest::Bytes(d, d + (vp_Size > 0 ? vp_Size : 0))});
}

// The test's layer 1, LLM entries and SIM mode.
void l1s19_0FifoSend(t_req* pp_Message) {
  const t_OperationType op = pp_Message->s_Header.s_FsmHeader.v_OperationType;
  if (op == MP_pack_clr_PDCH_req) {
    ++rlutest::g_Clears;
    // Only the waiting BSNs go; g_Sent keeps its record. The confirmation comes when the test
    // calls L1Clear.
    rlutest::g_L1Queue.clear();
    return;
  }
  if (op == MP_pack_update_TLLI_req) {
    ++rlutest::g_TlliUpdates;
    return;
  }
  const auto* r = reinterpret_cast<const t_pack_tx_PDCH_req*>(pp_Message);
  if (r->s_Header.v_queue_id != L1S_Q_TBF_DATA) {
    rlutest::g_Ctrl.push_back(*r);
    return;
  }
  const auto* b = rtk_U32ToPtr<const t_rlu_UplinkRlcDataBlock>(r->pdu_up.pdtch.p_data);
  // On the air: the MAC header, the coding scheme's octets and, but for
  // CS-1, the octet of the spare bits.
  const u8 n = static_cast<u8>(a_rlu_CodingSchemeBytes[b->CodingScheme & 3] + 1 + ((b->CodingScheme & 3) != 0));
  // Copied from the MAC header onwards at once, so later changes to RLU's block do not alter the
  // record.
  const u8* p = &b->MacHeader;
  rlutest::g_Sent.push_back({b->CodingScheme, rlutest::Bytes(p, p + n)});
  rlutest::g_L1Queue.push_back(static_cast<u8>(b->BlockCpt));
}
bool llm01_03DataCnf(u8* pp_FrameBuffer) {
  rlutest::g_DataCnf.push_back(pp_FrameBuffer);
  // The frame is only recorded here, not released, whichever answer is given.
  return rlutest::g_DataCnfFrees;
}
void llm01_27FlushBufferCnf(u8* pp_FrameBuffer) { rlutest::g_FlushCnf.push_back(pp_FrameBuffer); }
// True needs both the test's flag and bit 1 of the mask: mask 2 or 3 can pass, mask 1 cannot.
bool lint04_02IsSimMode(u8 vp_Mask) { return rlutest::g_TypeApproval && (vp_Mask & 2); }
