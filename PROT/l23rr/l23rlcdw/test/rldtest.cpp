/*
 * Runs the RLC downlink process on the test kernel, feeds it the messages its neighbours and layer
 * 1 would send, and records what it does in return. The input helpers post a message to
 * PROCESS_RLD and then run the kernel, so the results can be read as soon as a helper returns.
 * Messages to MAC, RR and GMM reach the current fixture's list through g_Test. Direct calls to
 * layer 1, LLC, the trace and the RLC uplink land in the functions at the end, which fill the
 * global vectors. SetUp empties those vectors and takes the memory baseline that leak checks
 * compare with.
 */
#include "rldtest.h"

#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "llc.h"
#include "rlu.h"
#include "rtktestcore.h"

namespace rldtest {

std::vector<t_pack_tx_PDCH_req> g_Tx;
std::vector<Frame> g_Frames;
std::vector<UpAckNack> g_UpAckNacks;
std::vector<TraceRecord> g_Traces;

namespace {

enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 230, RLC_PRIO = 210 };

// The fixture now running; while it is null, Neighbours drops what it receives.
RldTest* g_Test;

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // v_Length counts the header too. A message no longer than its header gives an empty body
  // instead of an unsigned wrap to a huge size.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  g_Test->got.push_back({m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), Bytes(b, b + n)});
  return nullptr;
}

// One entry is enough: SetUp points MAC, RR and GMM all at index 0, and the recorded receiver
// tells them apart.
const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MAC},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

void Record(bool ack, u32 tlli, u8* b, u16 len, u8 off) {
  // The copy stops at the configured maximum while the length is recorded as reported, so the two
  // can differ. The copy must come before the release, which gives the buffer back.
  const u16 n = len <= v_rld_PduLengthMax ? len : v_rld_PduLengthMax;
  g_Frames.push_back({ack, tlli, Bytes(b + off, b + off + n), len, off});
  dmm0_5ReleaseMemory(b);
}

}  // namespace

// Put(5, 3) on an empty object gives the single octet 0xA0. A new octet is begun only when the bit
// count is a multiple of 8, so fields may straddle octets.
Bits& Bits::Put(u64 v, u32 bits) {
  for (u32 i = bits; i-- > 0;) {
    if (n % 8 == 0) b.push_back(0);
    if (v >> i & 1) b.back() |= static_cast<u8>(0x80 >> (n % 8));
    ++n;
  }
  return *this;
}

Bytes Bits::Pad(u32 octets) const {
  Bytes out = b;
  out.resize(octets, 0);
  // With 10 bits written, octet 1 keeps its top two bits and takes the lower six from the padding
  // octet.
  for (u32 i = n; i < octets * 8; ++i) {
    const u8 m = static_cast<u8>(0x80 >> (i % 8));
    out[i / 8] = static_cast<u8>((out[i / 8] & ~m) | (LINT_PADDING & m));
  }
  return out;
}

// For example, BSN 1 with TFI 5 and the defaults gives the header 0x00, 0x0A, 0x03. The final
// resize also cuts a body longer than the coding scheme holds.
Blk Data(u8 bsn, const Bytes& body, u8 cs, bool e, bool fbi, bool sp, u8 rrbp, u8 tfi) {
  Blk k;
  k.cs = cs;
  k.data = {static_cast<u8>(rrbp << 4 | (sp ? 8 : 0)), static_cast<u8>(tfi << 1 | (fbi ? 1 : 0)),
            static_cast<u8>(bsn << 1 | (e ? 1 : 0))};
  k.data.insert(k.data.end(), body.begin(), body.end());
  k.data.resize(3 + a_rld_TabCs[cs & 3], 0x2B);
  return k;
}

// Only payload type 2 has the optional octets, and the TFI octet only when ac is set. The message
// follows directly, so its offset shifts by 0, 1 or 2.
Blk Ctrl(const Bytes& message, CtrlHeader h) {
  Blk k;
  k.data = {static_cast<u8>(h.pt << 6 | h.rrbp << 4 | h.sp << 3)};
  if (h.pt == 2) {
    k.data.push_back(static_cast<u8>(h.rbsn << 7 | h.rti << 2 | h.fs << 1 | h.ac));
    if (h.ac) k.data.push_back(static_cast<u8>(h.tfi << 1 | h.d));
  }
  k.data.insert(k.data.end(), message.begin(), message.end());
  k.data.resize(23, 0x2B);
  return k;
}

void RldTest::SetUp() {
  KernelTest::SetUp();
  din3_GdClearReports();
  dmm0_0Init();
  dmm0_1AssociatePool(25, 55, 80);
  g_Test = this;
  g_Tx.clear();
  g_Frames.clear();
  g_UpAckNacks.clear();
  g_Traces.clear();
  for (u8 p : {PROCESS_MAC, PROCESS_RR, PROCESS_GMM}) s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_RLD, s_rld_Idle);
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  rld1_24InitRLCDown();
  StartTask(4, RLC_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(4)); });
  Run();
  // Taken after start-up has run, so memory the process took while starting does not count as a
  // leak.
  held_at_start = Held();
}

void RldTest::TearDown() { g_Test = nullptr; }

u32 RldTest::Held() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

void RldTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(op, body, from, PROCESS_RLD));
  Run();
}

namespace {
u32 NewBlock(const Blk& k) {
  auto* b = static_cast<t_pdu_block*>(RtkGetMemory(sizeof(t_pdu_block)));
  // Octets beyond the given data hold the filler, so a short block has known contents. The process
  // that receives the address has to give the block back.
  std::memset(b, 0x2B, sizeof *b);
  b->cs = k.cs;
  std::memcpy(b->data, k.data.data(), std::min<size_t>(k.data.size(), sizeof b->data));
  return rtk_PtrToU32(b);
}
void Send(t_OperationType op, const t_l1s_Msg& body, u16 length) {
  auto* m = static_cast<t_l1s_Msg*>(RtkGetMemory(sizeof(t_l1s_Msg)));
  std::memcpy(m, &body, sizeof body);
  // The buffer has room for the largest layer 1 message; the length tells the receiver how much of
  // it this operation uses.
  m->s_Header.s_FsmHeader.v_Length = length;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1S), rtk_MakeIdentity(0, PROCESS_RLD), op,
                          &m->s_Header.s_FsmHeader);
}
}  // namespace

// All the blocks travel in one indication. Tests that need time or other messages between blocks
// call this once for each.
void RldTest::Pdch(const std::vector<Blk>& blocks) {
  t_l1s_Msg m{};
  t_pdu_received& r = m.pack_rx_PDCH_ind.pdu_received;
  r.length = static_cast<u16>(blocks.size());
  for (size_t i = 0; i < blocks.size() && i < 4; ++i) {
    t_pdu_down_array& e = r.pdu_down_array[i];
    e.exec_time = {blocks[i].fn, blocks[i].qb};
    e.pdu_down = {blocks[i].bfi, blocks[i].full_pccch, NewBlock(blocks[i])};
  }
  Send(MP_pack_rx_PDCH_ind, m, sizeof(t_l1s_Header) + sizeof(t_pack_rx_PDCH_ind));
  Run();
}

void RldTest::Pccch(const Blk& k) {
  t_l1s_Msg m{};
  m.pack_rx_PCCCH_ind.exec_time = {k.fn, k.qb};
  m.pack_rx_PCCCH_ind.pdu_down = {k.bfi, k.full_pccch, NewBlock(k)};
  Send(MP_pack_rx_PCCCH_ind, m, sizeof(t_l1s_Header) + sizeof(t_pack_rx_PCCCH_ind));
  Run();
}

void RldTest::Config(u32 tlli, u32 ptmsi, u32 tmsi, u8 ctrl_ack, u8 drx_mode, u16 drx_period) {
  t_rld_RlmDwUpdateConfigReq c{};
  for (int i = 0; i < 4; ++i) {
    // Identities go high octet first: 0xC1234567 becomes C1 23 45 67.
    c.a_Tlli[i] = static_cast<u8>(tlli >> (24 - 8 * i));
    c.a_Ptmsi[i] = static_cast<u8>(ptmsi >> (24 - 8 * i));
    c.a_Tmsi[i] = static_cast<u8>(tmsi >> (24 - 8 * i));
  }
  const u8 imsi[9] = {8, 0x29, 0x26, 0x20, 0x10, 0x32, 0x54, 0x76, 0xF8};
  std::memcpy(c.a_Imsi, imsi, 9);
  c.v_BsCvMax = 10;
  c.v_CtrlAck = ctrl_ack;
  c.v_DrxMode = drx_mode;
  rtk_PutBe16(c.v_DrxPeriod, drx_period);
  const u8* p = reinterpret_cast<const u8*>(&c);
  Inject(RLM_DW_UPDATE_CONFIG_REQ, Bytes(p, p + sizeof c), PROCESS_RR);
}

void RldTest::Filter(u8 type, u8 paging, u8 dw_tfi, u8 up_tfi, u16 tqi, u16 rai, u16 fn) {
  t_mac_RalRefToFilterInd f{};
  f.v_Paging = paging;
  f.v_FilterType = type;
  rtk_PutBe16(f.v_Tqi, tqi);
  rtk_PutBe16(f.s_PacketReqRef.v_RandomAccessInfo, rai);
  rtk_PutBe16(f.s_PacketReqRef.v_FrameNumber, fn);
  f.v_DwTfi = dw_tfi;
  f.v_UpTfi = up_tfi;
  f.v_RetryBit = 255;
  // This structure begins with a message header, which is skipped because Inject's message brings
  // its own; the one in Config has none.
  const u8* p = reinterpret_cast<const u8*>(&f) + sizeof(t_MsgHeader);
  Inject(RAL_REF_TO_FILTER_IND, Bytes(p, p + sizeof f - sizeof(t_MsgHeader)), PROCESS_MAC);
}

void RldTest::Establish(u32 tlli, u8 mode, u8 t3192, u8 tfi, u8 resp) {
  // The message order differs from the parameter order: T3192, TFI, mode, response flag, then the
  // TLLI high octet first.
  Inject(RAL_DW_TBF_ESTABLISH_IND,
         {t3192, tfi, mode, resp, static_cast<u8>(tlli >> 24), static_cast<u8>(tlli >> 16), static_cast<u8>(tlli >> 8),
          static_cast<u8>(tlli)},
         PROCESS_MAC);
}

void RldTest::TxCnf(const t_pack_tx_PDCH_req& r, bool sent) {
  t_l1s_Msg m{};
  // The request's own message id and time are returned, so the answer refers to that very block.
  m.s_Header.v_message_id = r.s_Header.v_message_id;
  m.pack_tx_PDCH_cnf.exec_time = r.exec_time;
  Send(sent ? MP_pack_tx_PDCH_cnf : MP_pack_tx_PDCH_rej, m,
       sizeof(t_l1s_Header) + (sent ? sizeof(t_pack_tx_PDCH_cnf) : sizeof(t_pack_tx_PDCH_rej)));
  Run();
}

// Returns copies in order of arrival. A result taken earlier does not grow when more messages come
// in.
std::vector<Received> RldTest::Of(t_OperationType op) const {
  std::vector<Received> v;
  for (const Received& r : got)
    if (r.op == op) v.push_back(r);
  return v;
}

}  // namespace rldtest

// The test's layer 1, LLC and RLC uplink.
void l1s19_0FifoSend(t_req* pp_Message) {
  // Every request is stored as a transmit request, clears included, so check the operation type
  // before reading the block fields. A data block's p_data stays an address into RLD's memory.
  rldtest::g_Tx.push_back(*reinterpret_cast<const t_pack_tx_PDCH_req*>(pp_Message));
}
void llm01_01DataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset) {
  rldtest::Record(true, vp_TLLI, pp_FramePtr, vp_LLPDULgth, vp_PDUOffset);
}
void llm01_02UnitDataInd(u32 vp_TLLI, u8* pp_FramePtr, u16 vp_LLPDULgth, u8 vp_PDUOffset) {
  rldtest::Record(false, vp_TLLI, pp_FramePtr, vp_LLPDULgth, vp_PDUOffset);
}
void tra1_2TraceApplOutput(u8 vp_Process, u8, u8 vp_Code, u8*, s16 vp_Size, void* pp_Data) {
  const auto* d = static_cast<const u8*>(pp_Data);
  // A negative size is recorded as no data.
  rldtest::g_Traces.push_back({vp_Process, vp_Code, rldtest::Bytes(d, d + (vp_Size > 0 ? vp_Size : 0))});
}
void rlu26_00AnalysePacketUplinkAckNack(const u8* pp_Message, u16 vp_Frame, u8 vp_Length) {
  // A null message is a call of its own kind, so it is flagged instead of being read as an empty
  // one.
  rldtest::g_UpAckNacks.push_back(
      {pp_Message ? rldtest::Bytes(pp_Message, pp_Message + vp_Length) : rldtest::Bytes{}, vp_Frame, !pp_Message});
}
