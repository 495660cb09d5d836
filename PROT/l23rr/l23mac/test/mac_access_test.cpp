// Requests to layer 1, RR's calls and permission, packet access and uplink
// establishment, RR's control blocks and idle control acknowledgements.
#include <cstring>
#include <string>

#include "l1s.h"
#include "lint.h"
#include "macbits.h"
#include "mactest.h"

namespace {

using mactest::Bits;
using mactest::Bytes;
using mactest::MacTest;

// Drives MAC from outside and checks what it sends, which state it takes and what it leaves in
// layer 1's queues. Messages from RR, RLC and layer 1 are injected as raw octets made by the small
// builders below; direct calls are followed by Run so that posted messages are handled. What MAC
// sends collects in got, which tests clear between steps because Cause expects exactly one message
// of a kind. Many tests set a state directly instead of walking to it, and then also set the
// shared variables that the skipped steps would have filled.
constexpr u32 kTlli = 0xC0000001;

template <typename T>
T As(const Bytes& b) {
  T v;
  // Zeroing first means a body shorter than T reads as zero at its end, and a longer one is cut.
  // Copying also avoids reading a struct through an unaligned octet pointer, so T must be
  // trivially copyable.
  std::memset(&v, 0, sizeof v);
  std::memcpy(&v, b.data(), b.size() < sizeof v ? b.size() : sizeof v);
  return v;
}

// The last record layer 1 holds in a queue.
const t_pack_tx_PDCH_req& LastCtrl() {
  const t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
  // The index runs over twice the queue size, so it is reduced twice. Adding 2 * size before
  // subtracting 1 handles index 0: with a size of 4, (0 + 8 - 1) % 8 = 7, and 7 % 4 gives slot 3.
  // An empty queue is not detected, so a record must have been written before.
  return f.buf[(f.write_idx + 2 * L1S_CTRL_MSG_SIZE - 1) % (2 * L1S_CTRL_MSG_SIZE) % L1S_CTRL_MSG_SIZE];
}
const t_pack_tx_PDCH_req& LastCtrlAck() {
  const t_ack_nack_fifo& f = s_l1s_DownlinkControlAckQueue;
  // Same index arithmetic as in LastCtrl, on the queue that holds the control acknowledgements.
  return f.buf[(f.write_idx + 2 * L1S_ACK_NACK_SIZE - 1) % (2 * L1S_ACK_NACK_SIZE) % L1S_ACK_NACK_SIZE];
}
u8 CtrlCount() {
  const t_ctrl_msg_fifo& f = s_l1s_ControlMessageQueue;
  // The indexes count over twice the queue size, which keeps a full queue apart from an empty one.
  // With a size of 4, write index 1 and read index 6 give (1 + 8 - 6) % 8 = 3 records.
  return static_cast<u8>((f.write_idx + 2 * L1S_CTRL_MSG_SIZE - f.read_idx) % (2 * L1S_CTRL_MSG_SIZE));
}

using mactest::Msg;
// Packet Uplink Assignments on ARFCN 20.
Bits PuaDynamic() { return mactest::PuaDynamic(kTlli, 20); }
Bits PuaSingle() { return mactest::PuaSingle(kTlli, 20); }
Bits Reject(bool wait) {
  Bits w = Msg(0x21);
  w.Put(0, 1).Put(kTlli, 32).Put(wait, 1);
  // A wait of 5 with unit bit 0. The reject test lets 5000 ms pass before it expects T3172 to have
  // ended, so the two values must change together.
  if (wait) w.Put(5, 8).Put(0, 1);
  return w;
}
Bits Queuing(u16 tqi) {
  Bits w = Msg(0x06);
  w.Put(7, 3).Put(0x12345, 27).Put(tqi, 16);
  return w;
}

// Body of an assignment as RLC passes it on: frame number, contents, polling time, contents length
// and three filler octets. Numbers are written high octet first, as MAC reads them with
// rtk_GetBe16 and rtk_GetBe32; frame 100 becomes 0x00, 0x64.
Bytes PeerUp(const Bits& m, u16 fn = 100, u32 polling = MAC_NOT_POLLED) {
  Bytes b = {static_cast<u8>(fn >> 8), static_cast<u8>(fn)};
  // Contents shorter than MAC_PEER_LONG are filled up with zeros, so the fields behind them keep
  // their offsets.
  for (u32 i = 0; i < MAC_PEER_LONG; ++i) b.push_back(i < m.size() ? m.b[i] : 0);
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<u8>(polling >> s));
  b.push_back(23);
  b.insert(b.end(), 3, 0);
  return b;
}
Bytes PeerLong(const Bits& m) {
  // Takes exactly MAC_PEER_LONG octets without a length check; the message given must hold at
  // least that many.
  Bytes b(m.b.begin(), m.b.begin() + MAC_PEER_LONG);
  b.insert(b.end(), 2, 0);
  return b;
}
Bytes PeerShort(const Bits& m) {
  // As in PeerLong, the message must be at least as long as the part copied, here MAC_PEER_SHORT.
  Bytes b(m.b.begin(), m.b.begin() + MAC_PEER_SHORT);
  b.insert(b.end(), 2, 0);
  return b;
}
// The struct is copied in the machine's own byte order, unlike the RLC bodies. A ref of 0xFFFF
// stands for a burst without a usable reference.
Bytes Aloha(u16 fn, u16 ref) {
  t_l1a_Macph_PackAloha52Ind a{fn, ref};
  const u8* p = reinterpret_cast<const u8*>(&a);
  return Bytes(p, p + sizeof a);
}
Bytes TxCnf(u16 id) {
  t_pack_tx_PDCH_cnf c{};
  // A confirmation names the sent blocks in a list, here one entry long; MAC compares the
  // identifier found there.
  c.pdu_transmitted.length = 1;
  c.pdu_transmitted.bsn[0] = id;
  Bytes b(4, 0);  // rest of the layer-1 header
  const u8* p = reinterpret_cast<const u8*>(&c);
  b.insert(b.end(), p, p + sizeof c);
  return b;
}
Bytes TxRej(u16 id) {
  t_pack_tx_PDCH_rej r{};
  // A rejection holds the identifier in pdu_rejected rather than in a list, which is why MAC's two
  // handlers pass a different second argument to mac05_TxBlockId.
  r.pdu_rejected = id;
  Bytes b(4, 0);
  const u8* p = reinterpret_cast<const u8*>(&r);
  b.insert(b.end(), p, p + sizeof r);
  return b;
}
// RAL_UP_TBF_ESTABLISH_REQ.
Bytes EstabReq(u8 cause, u8 rlcMode, u16 octets, u8 prio = 2) {
  // Octets 4 to 7 are kTlli and the next two the octet count, high octet first: 100 becomes 0x00,
  // 0x64. The default priority 2 is the one the start indication is checked for.
  return {cause, rlcMode, prio, 3, 0xC0, 0, 0, 1, static_cast<u8>(octets >> 8), static_cast<u8>(octets), 0, 0};
}

// From the GPRS test network: the IMMEDIATE ASSIGNMENT of a packet access
// (uplink, dynamic, timeslot 7, ARFCN 871), a 23-octet CCCH block as RR
// holds it (nothing past it may be read), and an SI13.
Bytes CaptureIa() {
  return {0x2D, 0x06, 0x3F, 0x10, 0x0F, 0xE3, 0x67, 0x78, 0x48, 0x62, 0x00, 0x00,
             0xC8, 0x00, 0x30, 0x0B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
}
const Bytes kSi13 = {0x01, 0x06, 0x00, 0x90, 0x00, 0x18, 0x5A, 0x6F, 0xC9, 0xF1, 0x40, 0x08,
                     0x41, 0x1B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};

// Common start of the tests: empty layer-1 queues, serving cell ARFCN 871 and access bursts for
// control acknowledgements. Its helpers read back the last message of a kind, play RR's start
// response and place MAC in PRACH.
class MacAccess : public MacTest {
 protected:
  void SetUp() override {
    MacTest::SetUp();
    l1s19_3InitFifos();
    v_lint_MultiSlotClass = 10;
    // The cell is the one of the captured assignment, with no T3172 timer tied to it.
    s_mac_CurrentCell = {MAC_TIMER_NONE, 871};
    s_mac_CellInfo.v_T3170Value = 20;
    s_mac_CellInfo.v_T3168Value = 1;
    s_mac_CellInfo.v_AccessBurstType = 0;
    s_mac_CellInfo.v_CtrlAckType = 0;
    std::memset(cellDesc, 0, sizeof cellDesc);
    const std::vector<u8> ca = mactest::VarBitmap(871, {});
    // The bitmap may be shorter than the 16 octets of cellDesc, which were zeroed for that reason;
    // it must not be longer.
    std::memcpy(cellDesc, ca.data(), ca.size());
  }
  // The last message of op: a layer-1 body, or a record with its header.
  template <typename T>
  T Last(t_OperationType op) {
    const std::vector<mactest::Received> v = Of(op);
    // A non-fatal check, because a function that returns a value cannot use ASSERT. The empty T
    // below then lets the test go on without reading past the list.
    EXPECT_FALSE(v.empty()) << std::hex << op;
    if (v.empty()) return T{};
    // Records that begin with s_Header arrive here without it. A zeroed header is put in front so
    // that the fields land at their offsets; reading the body directly would shift each of them.
    if constexpr (requires(T t) { t.s_Header; }) {
      Bytes b(sizeof(t_MsgHeader), 0);
      b.insert(b.end(), v.back().body.begin(), v.back().body.end());
      return As<T>(b);
    } else {
      return As<T>(v.back().body);
    }
  }
  u8 Cause(t_OperationType op) {
    const std::vector<mactest::Received> v = Of(op);
    // Exactly one message is expected, so a test that provokes a second one has to clear got
    // first. With none, 0xEE is returned, which no case here expects as a cause.
    EXPECT_EQ(v.size(), 1u) << std::hex << op;
    return v.empty() ? 0xEE : v.back().body.at(0);
  }
  // RR's start response for a cell without PBCCH: SI13, and the given
  // IMMEDIATE ASSIGNMENT.
  void RrStartsOnCcch(const Bytes* ia, bool si13 = true) {
    // The same identity as kTlli, high octet first.
    const u8 tlli[4] = {0xC0, 0, 0, 1};
    // PRACH parameters of 0xFF mean there are none. With no assignment either, a control block
    // procedure ends with 67, while an idle control acknowledgement goes on.
    mac06_00RamStartMacProcedureRsp({0xFF, 0xFF, 0xFF, 0xFF}, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, si13 ? kSi13.data() : nullptr,
                                    cellDesc, 30, ia != nullptr ? ia->data() : nullptr, nullptr, nullptr, 1, 0, 0,
                                    tlli);
    // The call above only hands the response over; MAC acts on it while the queues are run.
    Run();
  }
  // MAC in the PRACH state of an uplink establishment, n bursts to go.
  void InPrach(u8 maxRetrans, const t_OperationDescriptor* state = s_mac_PrachForUpEstab) {
    // The start procedure is skipped, so the retransmission limit, the request description and the
    // identity are filled in by hand. maxRetrans counts repetitions: 2 allows three bursts.
    SetState(state);
    s_mac_CellInfo.v_MaxRetrans = maxRetrans;
    s_mac_UplinkTbf.s_ChannelReqDesc = {3, 2, 0, 0, 100, 3};
    v_mac_Tlli = kTlli;
  }
  u8 cellDesc[16];
};

// ---------------------------------------------------------------- layer 1

TEST_F(MacAccess, TransferRequestConsumesOneShotValuesAndNumbersTheChannel) {
  using mactest::Ma;
  t_mac_UpAndDwTbf& r = s_mac_UpAndDwTbf;
  // The highest bit is timeslot 0, so 0x30 is timeslots 2 and 3. These two keep their gamma values
  // 5 and 6 in the request.
  s_mac_UplinkTbf.v_TimeslotAllocUp = 0x30;
  r.a_Gamma[2] = 5;
  r.a_Gamma[3] = 6;
  r.a_Gamma[4] = 9;  // not assigned: 0xFF
  r.s_TimingAdvance = {7, 1, 2, 0xFF, 0xFF, {0xFF, 0xFF, 0xFF}};
  r.v_StartingTime = 1234;
  r.v_ReceivedCtrlBlockFn = 999;
  // ARFCN 0 is stored last but must reach layer 1 first, so {10, 20, 0} is expected as {0, 10,
  // 20}.
  r.s_CurrentMa = Ma(3, {10, 20, 0});
  r.s_MaBeforeTime = Ma(15, {40, 0});
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
  // The same request again, with nothing set in between. Starting time, frame number, timing
  // advance and the allocation before the starting time must now read as absent, because the first
  // request used them up.
  mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
  Run();
  const std::vector<mactest::Received> v = Of(MACPH_PACK_TRANSFER_REQ);
  ASSERT_EQ(v.size(), 2u);
  const auto a = As<t_l1a_Macph_PackTransferReq>(v[0].body);
  const auto b = As<t_l1a_Macph_PackTransferReq>(v[1].body);
  EXPECT_EQ(v[0].body.size(), sizeof(t_l1a_Macph_PackTransferReq));
  EXPECT_EQ(a.StartTime, 1234);
  EXPECT_EQ(a.FN_Modulo42432, 999);
  EXPECT_EQ(a.Packet_TA.TA, 7);
  EXPECT_EQ(a.IntChanId, 3);
  EXPECT_EQ(a.FreqAlloc.NbFreq, 3);
  EXPECT_EQ((std::vector<u16>{a.FreqAlloc.MA[0], a.FreqAlloc.MA[1], a.FreqAlloc.MA[2]}), (std::vector<u16>{0, 10, 20}));
  EXPECT_EQ(a.FreqAllocBefore.NbFreq, 2);
  EXPECT_EQ(a.FreqAllocBefore.MA[0], 0);
  EXPECT_EQ(a.FreqAllocBefore.MA[1], 40);
  EXPECT_EQ((std::vector<u8>(a.Gamma, a.Gamma + 8)), (std::vector<u8>{0xFF, 0xFF, 5, 6, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(a.TBF_Mode.DL_Action, MAC_TBF_ABSENT);
  EXPECT_EQ(a.UL_Allocation.UL_TimeslotAllocation, 0x30);
  EXPECT_EQ(a.DL_Allocation.DL_TFI, 0xFF);  // absent: as filled
  EXPECT_EQ(b.StartTime, 0xFFFF);
  EXPECT_EQ(b.FN_Modulo42432, 0xFFFF);
  EXPECT_EQ(b.Packet_TA.TA, 0xFF);
  EXPECT_EQ(b.Packet_TA.UL_TA_Index, 0xFF);
  EXPECT_EQ(b.FreqAllocBefore.NbFreq, 0xFF);
  EXPECT_EQ(b.FreqAlloc.MA[0], 0);  // the stored allocation itself is kept
}

// Expected rules for the channel number: a single frequency gives 254 whatever number the
// allocation has (5 here), the numbers 14, 15 and 0xFF with several frequencies give 255, and
// number 4 is passed on. ARFCN 0 moves to the front when it is not there already.
TEST_F(MacAccess, ChannelIdentityAndArfcnZeroFirst) {
  using mactest::Ma;
  struct Case {
    t_mac_MobileAllocation ma;
    u8 id;
    std::vector<u16> first;
  } cases[] = {
      {Ma(5, {33}), 254, {33}}, {Ma(14, {1, 2}), 255, {1, 2}}, {Ma(15, {1, 2}), 255, {1, 2}},
      {Ma(0xFF, {1, 2}), 255, {1, 2}}, {Ma(4, {0, 10, 20}), 4, {0, 10, 20}}, {Ma(4, {10, 20, 0}), 4, {0, 10, 20}},
  };
  for (const Case& c : cases) {
    got.clear();
    s_mac_UpAndDwTbf.s_CurrentMa = c.ma;
    mac04_06SendMacphPackTransferReq(MAC_TBF_ABSENT, MAC_TBF_SET);
    Run();
    const auto t = Last<t_l1a_Macph_PackTransferReq>(MACPH_PACK_TRANSFER_REQ);
    EXPECT_EQ(t.IntChanId, c.id) << +c.ma.v_MaNumber;
    // Compares only as many entries as the case lists; what follows them in the array is not
    // checked.
    EXPECT_EQ(std::vector<u16>(t.FreqAlloc.MA, t.FreqAlloc.MA + c.first.size()), c.first);
  }
}

TEST_F(MacAccess, PacketChannelRequestBits) {
  struct Case {
    u8 type;
    u16 octets;
    // In the 8-bit cases the low bits counted by random are zero in data, leaving room for the
    // random part: 0xA4 ends in two zero bits with random 2. In the 11-bit cases the random bits
    // come on top of the eight in data, so these may end in ones.
    u8 data, random;
  } cases[] = {
      {MAC_PRACH_ONE_PHASE_11, 200, 0x26, 3}, {MAC_PRACH_ONE_PHASE_8, 200, 0xA4, 2},
      {MAC_PRACH_SHORT_11, 100, 0x80 | 6 << 2 | 2, 3}, {MAC_PRACH_SHORT_8, 100, 0x30, 3},
      {MAC_PRACH_TWO_PHASE_11, 0, 0xC2, 3}, {MAC_PRACH_TWO_PHASE_8, 0, 0x40, 3},
      {MAC_PRACH_PAGE_11, 0, 0xC4, 3}, {MAC_PRACH_SINGLE_BLOCK_8, 0, 0x60, 3},
  };
  const t_mac_PrachCtrlParam prach{1, 2, 3, 4};
  s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio = 2;
  for (const Case& c : cases) {
    got.clear();
    s_mac_UplinkTbf.s_ChannelReqDesc.v_NbOctetCount = c.octets;
    mac04_03SendMacphPackFullPccchReq(&prach, c.type);
    Run();
    const auto f = Last<t_l1a_Macph_PackFullPccchReq>(MACPH_PACK_FULL_PCCCH_REQ);
    EXPECT_EQ(f.PRACH_Data, c.data) << +c.type;
    EXPECT_EQ(f.PRACH_RandomSize, c.random) << +c.type;
    // The fourth value of prach arrives unchanged.
    EXPECT_EQ(f.PRACH_ControlParam.PersistenceLevel, 4);
  }
  // 11-bit bursts: five random bits for the fixed types.
  s_mac_CellInfo.v_AccessBurstType = 1;
  got.clear();
  mac04_03SendMacphPackFullPccchReq(&prach, MAC_PRACH_CELL_UPDATE_11);
  Run();
  EXPECT_EQ(Last<t_l1a_Macph_PackFullPccchReq>(MACPH_PACK_FULL_PCCCH_REQ).PRACH_RandomSize, 5);
  // 14 is not a type the encoder knows, and it is expected to report this as a blocking defect.
  mac04_03SendMacphPackFullPccchReq(&prach, 14);
  EXPECT_TRUE(HasGd(MAC_GD_PRACH_TYPE, DIN_GD_BLOCKING));
}

TEST_F(MacAccess, ControlAckOnThePolledTimeslotAndBlocksInTheFifo) {
  // The frame is in the upper 16 bits (0x0100) and the quarter bit in the lower. 1250 / 625 gives
  // timeslot 2, which is checked below.
  s_mac_UpAndDwTbf.v_PollingExecTime = 0x01000000u | 1250;
  mac04_13SendMacphPackCtrlAckReq(2);
  Run();
  const auto c = Last<t_l1a_Macph_PackCtrlAckReq>(MACPH_PACK_CTRL_ACK_REQ);
  EXPECT_EQ(c.TimeSlot, 2);
  EXPECT_EQ(c.FreqAlloc.NbFreq, 0xFF);  // with PBCCH: none

  u8 block[23];
  std::memset(block, 0x2B, sizeof block);
  block[1] = 4 << 2;  // measurement report: priority 2
  for (u16 id : {MAC_BLOCK_PRR, MAC_BLOCK_RRM, MAC_BLOCK_CTRL_ACK}) {
    // Byte offset 6 and bit offset 3 must arrive in the record as given. The block priority is not
    // an argument: 2 is expected because of the message type in the block's second octet.
    mac04_00SendNormalBurstCtrlBlock(1, 6, 3, 0, 0, L1S_Q_CTRL_MSG, L1S_NOT_TIMED, L1S_NOT_TIMED, id, block);
    const t_pack_tx_PDCH_req& e = LastCtrl();
    EXPECT_EQ(e.s_Header.s_FsmHeader.v_OperationType, MP_pack_tx_PDCH_req);
    EXPECT_EQ(e.pdu_up.pacch_nb.bsn & 0xFF, id);
    EXPECT_EQ(e.pdu_up.pacch_nb.priority, 2);
    EXPECT_EQ(e.pdu_up.pacch_nb.type, 2);
    EXPECT_EQ(e.pdu_up.pacch_nb.byte_offset, 6);
    EXPECT_EQ(e.pdu_up.pacch_nb.bit_offset, 3);
    EXPECT_EQ(e.exec_time.tdma_frame, L1S_NOT_TIMED);
  }
  // One record for each of the three identifiers. The acknowledgements sent next go to another
  // queue and are read with LastCtrlAck.
  EXPECT_EQ(CtrlCount(), 3);
  mac05_22SendCtrlAck(0x20, 500);  // timeslot 2, access bursts
  const t_pack_tx_PDCH_req& ab = LastCtrlAck();
  EXPECT_EQ(ab.exec_time.qb, 1250);
  EXPECT_EQ(ab.exec_time.tdma_frame, 500);
  EXPECT_EQ(ab.pdu_up.pacch_ab.type, 1);
  EXPECT_EQ(ab.pdu_up.pacch_ab.data[0], 0x7F);
  s_mac_CellInfo.v_CtrlAckType = 1;
  mac05_22SendCtrlAck(0x01, 600);
  // Bitmap 0x01 is timeslot 7, so the block is due at quarter bit 7 * 625 = 4375. Acknowledgement
  // type 1 switches to a normal burst, which has an identifier to check.
  EXPECT_EQ(LastCtrlAck().exec_time.qb, 7 * 625);
  EXPECT_EQ(LastCtrlAck().pdu_up.pacch_nb.bsn, MAC_BLOCK_CTRL_ACK);
}

// ---------------------------------------------------------------- RR

TEST_F(MacAccess, StartResponseWithoutSi13IsRefusedWithCause16) {
  // The state must be one that waits for RR's start response; the refusal then goes to RLC as the
  // reject of its establishment request.
  SetState(s_mac_WaitingForRrmSynchroForUpEstab);
  RrStartsOnCcch(nullptr, false);
  EXPECT_TRUE(HasGd(MAC_GD_NO_SI13));
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 16);
  EXPECT_EQ(State(), s_mac_WaitingInfos);
}

TEST_F(MacAccess, UnchangedSystemInformationPostsNothing) {
  // PSI3 with Pmax 21: posted once, then not again.
  Bits p3;
  p3.Put(0x32, 6).Put(0, 2).Put(0, 14).Put(21, 5);
  SetState(s_mac_PacketIdle);  // idle takes it from the next start response
  mac06_05RamUpdatePsi3Req(p3.data());
  Run();
  EXPECT_TRUE(got.empty());
  EXPECT_TRUE(Reports().empty());
  SetState(s_mac_UpTbfEstablished);
  mac06_05RamUpdatePsi3Req(p3.data());
  Run();
  EXPECT_EQ(s_mac_CellInfo.v_PMax, 21);
  // got is not cleared before the second identical update, so the count staying at 1 is the proof
  // that nothing more was posted.
  EXPECT_EQ(Of(MACPH_PACK_UPDATE_TA_TX_REQ).size(), 1u);
  mac06_05RamUpdatePsi3Req(p3.data());
  Run();
  EXPECT_EQ(Of(MACPH_PACK_UPDATE_TA_TX_REQ).size(), 1u);
  // A PSI1 equal to the current values; then one with another T3168.
  Bits p1 = Msg(0x31);
  p1.Put(0, 17).Seq({0}).Put(0, 1);
  p1.Put(0, 2).Put(3, 3).Put(1, 3).Put(0, 3).Put(0, 1).Put(1, 1).Put(6, 4).Seq({1}).Put(1, 3).Put(2, 3).Put(3, 3).Seq({0});
  p1.Put(0, 32).Seq({1}).Put(1, 4).Put(2, 4).Put(3, 4).Put(4, 4);
  p1.Put(0, 11).Put(7, 4).Put(12, 5).Put(13, 5).Put(2, 4).Put(1, 1).Put(0, 1).Put(3, 4);
  t_mac_DecodedPsi1 d;
  // The message is decoded with MAC's own decoder and the result written into the cell data. That
  // makes it equal to the current values without repeating them by hand, and the update that
  // follows must post nothing.
  ASSERT_EQ(mac08_05DecodePacketSystemInformation1(p1.data(), 23, &d), 0);
  s_mac_CellInfo.v_T3192Value = d.v_T3192Value;
  s_mac_CellInfo.v_T3168Value = d.v_T3168Value;
  s_mac_CellInfo.v_AccessBurstType = d.v_AccBurstType;
  s_mac_CellInfo.s_RlcUpParam = d.s_RlcUpParam;
  s_mac_UpAndDwTbf.s_GlobalPowCtrlParam = d.s_GlobalPowCtrlParam;
  got.clear();
  const u8 old[4] = {1, 2, 3, 4};
  mac06_03RamUpdatePsi1Req(old, p1.data());
  Run();
  EXPECT_TRUE(got.empty());
  // Makes T3168 the one value that differs. MAC uses this timer itself, so the new value must be
  // stored while layer 1 gets no PCCCH update outside PRACH.
  s_mac_CellInfo.v_T3168Value = 0;
  mac06_03RamUpdatePsi1Req(old, p1.data());
  Run();
  EXPECT_EQ(s_mac_CellInfo.v_T3168Value, d.v_T3168Value);  // applied by MAC
  EXPECT_TRUE(Of(MACPH_PACK_UPDATE_FULL_PCCCH_REQ).empty());  // not in PRACH
}

TEST_F(MacAccess, PersistenceLevelChangeOnlyInPrach) {
  // The request has priority 2, which selects the third level. now changes that one from 3 to 9,
  // while other changes only the first and must therefore post nothing.
  const u8 old[4] = {1, 2, 3, 4}, now[4] = {1, 2, 9, 4}, other[4] = {5, 2, 3, 4};
  s_mac_UplinkTbf.s_ChannelReqDesc.v_RadioPrio = 2;
  // Neither state is sending PRACH bursts, so even a change of the request's own level has no one
  // to go to.
  for (const t_OperationDescriptor* s : {s_mac_PacketIdle, s_mac_WaitingForPccchAssignForUpEstab}) {
    SetState(s);
    mac06_01RamUpdatePersistenceLevelReq(old, now);
  }
  Run();
  EXPECT_TRUE(got.empty());
  for (const t_OperationDescriptor* s : {s_mac_PrachForUpEstab, s_mac_PrachForCtrlBlockSending}) {
    SetState(s);
    mac06_01RamUpdatePersistenceLevelReq(old, other);  // not the request's priority
    mac06_01RamUpdatePersistenceLevelReq(old, now);
  }
  Run();
  const std::vector<mactest::Received> v = Of(MACPH_PACK_UPDATE_FULL_PCCCH_REQ);
  // One message for each of the two PRACH states; the updates for another priority add none.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].body[0], 9);
}

TEST_F(MacAccess, ProcedureAllowedSameCellNewCellAndT3172InTheNewCell) {
  const Bytes same = {0x03, 0x67, 0, 0};  // 871
  SetState(s_mac_WaitingInfos);
  Inject(RAM_MAC_PROCEDURE_ALLOWED_REQ, same, PROCESS_RR);
  EXPECT_EQ(State(), s_mac_PacketIdle);
  EXPECT_EQ(Of(RAM_MAC_IS_READY_IND).size(), 1u);
  EXPECT_EQ(Last<t_mac_RalUpMacIsReadyInd>(RAL_UP_MAC_IS_READY_IND).v_RespStatus, 0);

  // Another cell, no T3172 there: RLC must answer.
  got.clear();
  SetState(s_mac_WaitingInfos);
  // ARFCN 20, high octet first. In a new cell MAC waits for RLC's answer before it goes to packet
  // idle, whereas the same cell led there directly.
  Inject(RAM_MAC_PROCEDURE_ALLOWED_REQ, {0, 20, 0, 0}, PROCESS_RR);
  EXPECT_EQ(State(), s_mac_WaitingForRlcUpReadyRsp);
  const auto ready = Last<t_mac_RalUpMacIsReadyInd>(RAL_UP_MAC_IS_READY_IND);
  EXPECT_EQ(ready.v_RespStatus, 1);
  EXPECT_EQ(ready.v_CellChange, 1);
  EXPECT_EQ(s_mac_CurrentCell.v_Arfcn, 20);
  Inject(RAL_UP_MAC_IS_READY_RSP, {}, PROCESS_RLU);
  EXPECT_EQ(State(), s_mac_PacketIdle);

  // A reject with wait indication in cell 20; then back to 871 and to 20.
  mac05_14StartT3172(5000);
  Inject(RAM_MAC_PROCEDURE_ALLOWED_REQ, same, PROCESS_RR);
  EXPECT_EQ(State(), s_mac_WaitingForRlcUpReadyRsp);
  Inject(RAL_UP_MAC_IS_READY_RSP, {}, PROCESS_RLU);
  got.clear();
  // Back in cell 20 while its timer still runs: MAC goes straight to packet idle, without waiting
  // for RLC, and tells the filter with paging value 1.
  Inject(RAM_MAC_PROCEDURE_ALLOWED_REQ, {0, 20, 0, 0}, PROCESS_RR);
  EXPECT_EQ(State(), s_mac_PacketIdle);
  EXPECT_EQ(Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND).v_Paging, 1);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(3, 0, 100), PROCESS_RLU);
  // Both kinds of request meet the running T3172. Each is refused with 24 and the state stays
  // packet idle.
  Inject(RAM_SEND_CTRL_BLOCK_REQ, Bytes(24, 0), PROCESS_RR);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 24);
  EXPECT_EQ(Cause(RAM_SEND_CTRL_BLOCK_REJ), 24);
  EXPECT_EQ(State(), s_mac_PacketIdle);
}

TEST_F(MacAccess, T3170ExpiryReportsRrmActionAndEndsTheProcedure) {
  struct Case {
    // action and aqr are the values before T3170 expires, and stop is the action RR is told. Only
    // action 0 with aqr 2 is changed, to 6; a stop value other than 0 leads to s_mac_WaitingInfos,
    // and 0 to the wait for RR's stop response.
    u8 action, aqr, stop;
    const t_OperationDescriptor* next;
  } cases[] = {
      {0, 2, 6, s_mac_WaitingInfos},  // bursts never answered
      {0, 0, 0, s_mac_WaitingForReturnToIdle},
      {1, 2, 1, s_mac_WaitingInfos},  // rejected without wait indication
      {8, 0, 8, s_mac_WaitingInfos},
  };
  for (const Case& c : cases) {
    got.clear();
    SetState(s_mac_WaitingForPccchAssignForUpEstab);
    v_mac_RrmAction = c.action;
    mac_SetFlag(macflag::AccessQueuedOrRejected, c.aqr);
    Expire(MAC_T3170);
    EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 65);
    EXPECT_EQ(Cause(RAM_STOP_MAC_PROCEDURE_IND), c.stop);
    EXPECT_EQ(Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND).v_FilterType, MAC_FILTER_NONE);
    EXPECT_EQ(State(), c.next);
  }
  // RR's answer: RLC is told MAC is ready again.
  got.clear();
  // Continues from the end state of the second case. RR's stop response does not lead to idle
  // directly: RLC is asked first.
  SetState(s_mac_WaitingForReturnToIdle);
  Inject(RAM_STOP_MAC_PROCEDURE_RSP, {}, PROCESS_RR);
  EXPECT_EQ(State(), s_mac_WaitingForRlcUpReadyRsp);
  EXPECT_EQ(Last<t_mac_RalUpMacIsReadyInd>(RAL_UP_MAC_IS_READY_IND).v_RespStatus, 1);
}


// ---------------------------------------------------------------- access

TEST_F(MacAccess, OnePhaseOnCcchFromTheStartResponse) {
  // The whole one-phase path: request from RLC, start indication to RR, assignment in RR's
  // response, transfer request to layer 1 and its confirmation.
  SetState(s_mac_PacketIdle);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(3, 0, 100), PROCESS_RLU);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForUpEstab);
  const auto ind = Last<t_mac_RamStartMacProcedureIndMsg>(RAM_START_MAC_PROCEDURE_IND);
  EXPECT_EQ(ind.v_MacProcedureType, MAC_PROC_ONE_PHASE);
  EXPECT_EQ(rtk_GetBe16(ind.v_NbOctetCount), 100);
  EXPECT_EQ(ind.v_RadioPrio, 2);
  const Bytes ia = CaptureIa();
  RrStartsOnCcch(&ia);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpEstabInOnePhase);
  const auto t = Last<t_l1a_Macph_PackTransferReq>(MACPH_PACK_TRANSFER_REQ);
  EXPECT_EQ(t.TBF_Mode.DL_Action, 3);
  EXPECT_EQ(t.TBF_Mode.UL_Action, 0);
  EXPECT_EQ(t.UL_Allocation.UL_TimeslotAllocation, 0x01);  // timeslot 7
  EXPECT_EQ(t.UL_Allocation.TLLI, kTlli);
  EXPECT_EQ(t.IntChanId, 254);
  EXPECT_EQ(t.FreqAlloc.MA[0], 871);
  // RLC gets its confirmation before layer 1 has answered the transfer request. Contention status
  // 0 belongs to one-phase access; the two-phase test expects 1.
  const auto cnf = Last<t_mac_RalUpTbfEstablishCnf>(RAL_UP_TBF_ESTABLISH_CNF);
  EXPECT_EQ(cnf.v_ContentionStatus, 0);
  EXPECT_EQ(cnf.v_TimeslotAllocUp, 0x01);
  EXPECT_TRUE(Of(RAL_UP_TBF_ESTABLISH_REJ).empty());
  Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(Cause(RAM_L1_CHANGE_STATE_IND), 2);
  // After layer 1's confirmation the filter goes over to the uplink TFI and RR learns of the new
  // layer-1 state.
  const auto f = Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND);
  EXPECT_EQ(f.v_FilterType, MAC_FILTER_UP_TFI);
  EXPECT_EQ(f.v_TimeslotAllocUp, 0x01);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  EXPECT_TRUE(Reports().empty());
}

TEST_F(MacAccess, ProcedureTypeAndRefusalsOfTheAssignment) {
  struct Case {
    u8 cause, rlcMode;
    u16 octets;
    u8 type;
  } cases[] = {{0, 1, 500, 1}, {1, 1, 500, 1}, {2, 1, 500, 1}, {3, 0, 128, 1}, {3, 0, 129, 0}, {3, 1, 10, 0}};
  for (const Case& c : cases) {
    got.clear();
    SetState(s_mac_PacketIdle);
    Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(c.cause, c.rlcMode, c.octets), PROCESS_RLU);
    EXPECT_EQ(Last<t_mac_RamStartMacProcedureIndMsg>(RAM_START_MAC_PROCEDURE_IND).v_MacProcedureType, c.type);
  }
  // The last request is for unacknowledged mode: a one-phase allocation is 34.
  got.clear();
  const Bytes ia = CaptureIa();
  // Goes on from the last case of the loop, which left MAC waiting for RR's start response.
  RrStartsOnCcch(&ia);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 34);
  EXPECT_TRUE(HasGd(0xD0280200));
  EXPECT_TRUE(Of(MACPH_PACK_TRANSFER_REQ).empty());
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  // An undecodable assignment is 67.
  got.clear();
  SetState(s_mac_PacketIdle);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(3, 0, 10), PROCESS_RLU);
  Bytes bad = ia;
  bad[3] = 0x00;  // not for a TBF
  RrStartsOnCcch(&bad);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 67);
}

TEST_F(MacAccess, PrachBurstsT3186AndReferences) {
  // A limit of 2 allows three bursts. The first starts T3186 and hands its reference to the
  // filter, the second is reported with retry bit 1, and the third ends PRACH and replaces T3186
  // by T3170.
  InPrach(2);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1000, 0x155), PROCESS_L1A);
  EXPECT_GT(RtkTimerExtractValue(mac_TimerId(MAC_T3186)), 0u);
  EXPECT_EQ(mac_Flag(macflag::AccessQueuedOrRejected), 2u);
  auto f = Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND);
  EXPECT_EQ(f.v_FilterType, MAC_FILTER_REQ_REF);
  EXPECT_EQ(rtk_GetBe16(f.s_PacketReqRef.v_FrameNumber), 1000);
  EXPECT_EQ(rtk_GetBe16(f.s_PacketReqRef.v_RandomAccessInfo), 0x155);
  EXPECT_EQ(f.v_RetryBit, 0);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1100, 0x156), PROCESS_L1A);
  EXPECT_EQ(Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND).v_RetryBit, 1);
  EXPECT_EQ(State(), s_mac_PrachForUpEstab);
  got.clear();
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1200, 0xFFFF), PROCESS_L1A);  // third and last, no reference
  EXPECT_EQ(State(), s_mac_WaitingForPccchAssignForUpEstab);
  EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3186)), 0u);
  EXPECT_GT(RtkTimerExtractValue(mac_TimerId(MAC_T3170)), 0u);
  EXPECT_TRUE(Of(RAL_REF_TO_FILTER_IND).empty());
  // MaxRetrans 0: straight to T3170 after the only burst.
  InPrach(0);
  // With a limit of 0 the first burst is also the last, so the PRACH state is left at once.
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1300, 0x10), PROCESS_L1A);
  EXPECT_EQ(State(), s_mac_WaitingForPccchAssignForUpEstab);
  // T3186 running out in PRACH: 66.
  got.clear();
  InPrach(3);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  Expire(MAC_T3186);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 66);
  EXPECT_EQ(Of(MACPH_PACK_STOP_PRACH_REQ).size(), 1u);
}

TEST_F(MacAccess, RejectsWithAndWithoutWaitAndQueuing) {
  // Without wait indication: T3170 ends it with action 1.
  InPrach(3);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  Inject(RAL_PEER_ACCESS_REJECT_REQ, PeerLong(Reject(false)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_AccessRejectedOrQueuedForUpEstab);
  EXPECT_EQ(Of(MACPH_PACK_STOP_PRACH_REQ).size(), 1u);
  Expire(MAC_T3170);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 65);
  EXPECT_EQ(Cause(RAM_STOP_MAC_PROCEDURE_IND), 1);

  // With one: T3172, and requests in the cell refused with 24 until it expires.
  got.clear();
  InPrach(3);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  Inject(RAL_PEER_ACCESS_REJECT_REQ, PeerLong(Reject(true)), PROCESS_RLD);
  // The 5 second wait of the reject is now running. Setting packet idle by hand afterwards leaves
  // the timer untouched, so the next request must be refused.
  EXPECT_TRUE(mac05_T3172Running());
  EXPECT_EQ(Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND).v_Paging, 1);
  SetState(s_mac_PacketIdle);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(3, 0, 10), PROCESS_RLU);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 24);
  // Two ticks more than the wait, so that the expiry is certain to have been handled.
  Ticks(mac05_MsToTicks(5000) + 2);
  EXPECT_FALSE(mac05_T3172Running());
  got.clear();
  SetState(s_mac_PacketIdle);
  Inject(RAL_UP_TBF_ESTABLISH_REQ, EstabReq(3, 0, 10), PROCESS_RLU);
  EXPECT_TRUE(Of(RAL_UP_TBF_ESTABLISH_REJ).empty());
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForUpEstab);

  // Queuing: T3162 and the TQI to the filter; its expiry is 64.
  got.clear();
  InPrach(3);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  Inject(RAL_PEER_QUEUING_NOTIFICATION_REQ, PeerShort(Queuing(0xBEEF)), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_AccessRejectedOrQueuedForUpEstab);
  const auto f = Last<t_mac_RalRefToFilterInd>(RAL_REF_TO_FILTER_IND);
  EXPECT_EQ(f.v_FilterType, MAC_FILTER_TQI);
  EXPECT_EQ(rtk_GetBe16(f.v_Tqi), 0xBEEF);
  Expire(MAC_T3162);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 64);

  // Late answers after T3186 stopped are ignored in PRACH.
  got.clear();
  InPrach(3);
  // No burst is reported after this InPrach, so T3186 is not running. Both answers then count as
  // late: no reject, no PRACH stop and no change of state.
  Inject(RAL_PEER_ACCESS_REJECT_REQ, PeerLong(Reject(false)), PROCESS_RLD);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(State(), s_mac_PrachForUpEstab);
}

TEST_F(MacAccess, RrsRefusalToStartBecomesTheRejectCause) {
  // RR lets an access whose answer names no burst of ours run out and
  // refuses the start; its cause goes to the requester.
  struct Case {
    u8 rr, cause;
    const t_OperationDescriptor* next;
  } cases[] = {{0, 0, s_mac_PacketIdle},    {5, 48, s_mac_PacketIdle},   {16, 16, s_mac_WaitingInfos},
               {17, 17, s_mac_WaitingInfos}, {21, 21, s_mac_WaitingInfos}, {32, 32, s_mac_PacketIdle},
               {33, 33, s_mac_PacketIdle}};
  for (const Case& c : cases) {
    got.clear();
    SetState(s_mac_WaitingForRrmSynchroForUpEstab);
    Inject(RAM_START_MAC_PROCEDURE_ERR, {1, c.rr, 0, 0}, PROCESS_RR);
    EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), c.cause) << +c.rr;
    EXPECT_EQ(State(), c.next) << +c.rr;
    got.clear();
    SetState(s_mac_WaitingForRrmSynchroForCtrlBlockSending);
    // The refusal body is the same but for its first octet, and the waiting state decides who is
    // told: here RR gets the reject of its control block.
    Inject(RAM_START_MAC_PROCEDURE_ERR, {0, c.rr, 0, 0}, PROCESS_RR);
    EXPECT_EQ(Cause(RAM_SEND_CTRL_BLOCK_REJ), c.cause) << +c.rr;
  }
  got.clear();
  SetState(s_mac_WaitingForRrmSynchroForUpEstab);
  // A cause missing from the table is reported as a blocking defect and must cause no message at
  // all.
  Inject(RAM_START_MAC_PROCEDURE_ERR, {1, 7, 0, 0}, PROCESS_RR);
  EXPECT_TRUE(HasGd(0xD0280300, DIN_GD_BLOCKING));
  EXPECT_TRUE(got.empty());
}

TEST_F(MacAccess, OnePhaseOnPacchAndTheAssignmentChangedBeforeLayer1Answers) {
  InPrach(3);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpEstabInOnePhase);
  EXPECT_EQ(Last<t_mac_RalUpTbfEstablishCnf>(RAL_UP_TBF_ESTABLISH_CNF).v_UpTfi, 9);
  EXPECT_EQ(Last<t_l1a_Macph_PackTransferReq>(MACPH_PACK_TRANSFER_REQ).UL_Allocation.UL_TimeslotAllocation, 0x30);
  // A second assignment arrives before layer 1 confirmed the first. It causes a second transfer
  // request, and RLC gets a modification instead of another confirmation. Two answers are then
  // outstanding, and the state may change only on the second.
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(Of(MACPH_PACK_TRANSFER_REQ).size(), 2u);
  EXPECT_EQ(Of(RAL_UP_TBF_MODIFY_IND).size(), 1u);
  Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpEstabInOnePhase);  // the first of two
  Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  EXPECT_EQ(Of(RAM_L1_CHANGE_STATE_IND).size(), 1u);
}

TEST_F(MacAccess, TwoPhaseT3168OnlyWhenBothAreConfirmed) {
  // Layer 1 answers the transfer request and the queued block separately and in either order.
  // T3168 must start on the later of the two, so both orders are played.
  for (bool blockFirst : {true, false}) {
    got.clear();
    // The first round leaves T3168 running, which would make the check for a stopped timer fail in
    // the second.
    mac05_StopTimer(MAC_T3168);
    l1s19_12ClearCtrlMsgQueue();
    InPrach(3);
    s_mac_UplinkTbf.s_ChannelReqDesc.v_RlcMode = 1;
    Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
    Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaSingle()), PROCESS_RLD);
    ASSERT_EQ(State(), s_mac_WaitingForPacchAssignForUpEstabInTwoPhases);
    const auto t = Last<t_l1a_Macph_PackTransferReq>(MACPH_PACK_TRANSFER_REQ);
    EXPECT_EQ(t.TBF_Mode.UL_Action, MAC_TBF_SINGLE_BLOCK);
    // The single block is on timeslot 3: 0x80 >> 3 is 0x10.
    EXPECT_EQ(t.UL_Allocation.UL_TimeslotAllocation, 0x10);
    ASSERT_EQ(CtrlCount(), 1);
    const t_pack_tx_PDCH_req& prr = LastCtrl();
    EXPECT_EQ(prr.pdu_up.pacch_nb.bsn & 0xFF, MAC_BLOCK_PRR);
    EXPECT_EQ(prr.pdu_up.pacch_nb.data[1] >> 2, 5);         // Packet Resource Request
    EXPECT_EQ(prr.pdu_up.pacch_nb.data[1], 5 << 2 | 1 << 1);  // access type 0 (two-phase) ...
    EXPECT_EQ(prr.pdu_up.pacch_nb.data[2] >> 7, 0);
    EXPECT_GT(prr.pdu_up.pacch_nb.byte_offset * 8 + prr.pdu_up.pacch_nb.bit_offset, 8 * 8);  // after the TLLI
    if (blockFirst) {
      Inject(MP_pack_tx_PDCH_cnf, TxCnf(MAC_BLOCK_PRR), PROCESS_L1S);
      EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u);
      Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
    } else {
      Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
      EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u);
      Inject(MP_pack_tx_PDCH_cnf, TxCnf(MAC_BLOCK_PRR), PROCESS_L1S);
    }
    EXPECT_GT(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u) << blockFirst;
  }
  // Back to mode 0 before the dynamic assignment arrives. T3168 must stop with it, and RLC is
  // confirmed with contention status 1.
  s_mac_UplinkTbf.s_ChannelReqDesc.v_RlcMode = 0;
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_TransferRequestedForUpEstabInTwoPhases);
  EXPECT_EQ(Last<t_mac_RalUpTbfEstablishCnf>(RAL_UP_TBF_ESTABLISH_CNF).v_ContentionStatus, 1);
  EXPECT_EQ(RtkTimerExtractValue(mac_TimerId(MAC_T3168)), 0u);
  Inject(MACPH_PACK_TRANSFER_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(State(), s_mac_UpTbfEstablished);
  // T3168 running out before the assignment is 36; a refused block with the
  // transfer answered ends it with 34.
  got.clear();
  SetState(s_mac_WaitingForPacchAssignForUpEstabInTwoPhases);
  Expire(MAC_T3168);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 36);
  got.clear();
  SetState(s_mac_WaitingForPacchAssignForUpEstabInTwoPhases);
  // Stands for a transfer request already answered while the block is still open, so the refusal
  // that follows is the last answer due and ends the access.
  mac_SetFlag(macflag::MacphPackTransferCnfReceived, 1);
  mac_SetFlag(macflag::MpPackTxPdchCnfReceived, 0);
  Inject(MP_pack_tx_PDCH_rej, TxRej(MAC_BLOCK_PRR), PROCESS_L1S);
  EXPECT_EQ(Cause(RAL_UP_TBF_ESTABLISH_REJ), 34);
}

TEST_F(MacAccess, TwoPhaseOnCcchSendsTheRequestWithTheCausesAccessType) {
  struct Case {
    u8 cause, access;
  } cases[] = {{0, 2}, {1, 1}, {2, 3}, {3, 0}};
  for (const Case& c : cases) {
    got.clear();
    l1s19_12ClearCtrlMsgQueue();
    SetState(s_mac_WaitingForRrmSynchroForUpEstab);
    s_mac_UplinkTbf.s_ChannelReqDesc = {3, 2, 0, 0, 100, c.cause};
    // The capture's assignment made a single block on timeslot 7.
    const Bytes ia = CaptureIa();
    // Keeps the first 12 octets of the capture and writes new rest octets for a single block. The
    // remainder is padded up to MAC_IA_SIZE, because RR's buffer is read at its full length.
    Bits w(MAC_IA_SIZE);
    for (u32 i = 0; i <= 11; ++i) w.Put(ia[i], 8);  // up to the empty mobile allocation
    w.Seq({1, 1, 0, 0, 0});                           // H H, uplink, single block
    w.Put(0, 1).Put(10, 5).Put(0, 2).Put(0, 5).Put(10, 6).Put(5, 5);
    while (w.pos < 8 * w.size()) w.Put(0x2B >> (7 - w.pos % 8) & 1, 1);  // L: no power control, padding
    const Bytes single = w.b;
    RrStartsOnCcch(&single);
    // Leaves the test here, since without the two-phase state no request may have been queued and
    // LastCtrl would return an old record.
    if (State() != s_mac_WaitingForPacchAssignForUpEstabInTwoPhases) {
      ADD_FAILURE() << "single block IA not taken, cause " << +c.cause;
      return;
    }
    const u8* d = LastCtrl().pdu_up.pacch_nb.data;
    // The access type lies across two octets: its high bit is the last bit of octet 1, its low bit
    // the first of octet 2. Bits 1 and 0 give 1 << 1 | 0 = 2, the value expected for cause 0.
    EXPECT_EQ((d[1] & 1) << 1 | d[2] >> 7, c.access) << +c.cause;
  }
}

// ---------------------------------------------------------------- control blocks

TEST_F(MacAccess, ControlBlockInTransferConfirmedOnlyByItsIdentifier) {
  SetState(s_mac_UpTbfEstablished);
  // With the retry bit set, the first octet must become 0x41 whatever RR wrote there; block[0] is
  // 0 to show the replacement.
  mac_SetFlag(macflag::RetryBit, 1);
  Bytes block(24, 0x2B);
  block[0] = 0x00;
  block[1] = 4 << 2;
  Inject(RAM_SEND_CTRL_BLOCK_REQ, block, PROCESS_RR);
  const t_pack_tx_PDCH_req& e = LastCtrl();
  EXPECT_EQ(e.pdu_up.pacch_nb.data[0], 0x41);
  EXPECT_EQ(e.pdu_up.pacch_nb.bsn & 0xFF, MAC_BLOCK_RRM);
  EXPECT_EQ(e.s_Header.v_queue_id, L1S_Q_CTRL_MSG);
  // Blocks of MAC's own are confirmed first. Neither may reach RR as a confirmation, since the
  // identifier is the only link between a block and its answer.
  Inject(MP_pack_tx_PDCH_cnf, TxCnf(MAC_BLOCK_CTRL_ACK), PROCESS_L1S);
  Inject(MP_pack_tx_PDCH_cnf, TxCnf(MAC_BLOCK_PRR), PROCESS_L1S);
  EXPECT_TRUE(Of(RAM_SEND_CTRL_BLOCK_CNF).empty());
  Inject(MP_pack_tx_PDCH_cnf, TxCnf(MAC_BLOCK_RRM), PROCESS_L1S);
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_CNF).size(), 1u);
  Inject(MP_pack_tx_PDCH_rej, TxRej(MAC_BLOCK_RRM), PROCESS_L1S);
  EXPECT_EQ(Cause(RAM_SEND_CTRL_BLOCK_REJ), 1);
}

TEST_F(MacAccess, ControlBlockInIdleOnPrachAndItsRefusals) {
  SetState(s_mac_PacketIdle);
  // The message is one octet longer than the block: 23 octets are announced to RR and sent.
  Inject(RAM_SEND_CTRL_BLOCK_REQ, Bytes(24, 0x2B), PROCESS_RR);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForCtrlBlockSending);
  const auto ind = Last<t_mac_RamStartMacProcedureIndMsg>(RAM_START_MAC_PROCEDURE_IND);
  EXPECT_EQ(ind.v_MacProcedureType, 0);
  EXPECT_EQ(rtk_GetBe16(ind.v_NbOctetCount), 23);
  // PRACH, a single block assigned on PCCCH, sent and confirmed.
  InPrach(1, s_mac_PrachForCtrlBlockSending);
  Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
  // The assignment is taken because T3186 runs since the burst above; without that burst it would
  // count as late.
  Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaSingle()), PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_UpSingleBlockRequestedForCtrlBlockSending);
  const auto sb = Last<t_l1a_Macph_PackUlSingleBlockReq>(MACPH_PACK_UL_SINGLE_BLOCK_REQ);
  EXPECT_EQ(sb.TimeSlot, 3);
  // The stored block comes from the request at the start of the test, as InPrach replaces only the
  // state and the access values. Its first octet 0x2B has become the header 0x40, while the second
  // is unchanged.
  EXPECT_EQ(sb.Data[0], 0x40);
  EXPECT_EQ(sb.Data[1], 0x2B);
  Inject(MACPH_PACK_UL_SINGLE_BLOCK_CNF, {}, PROCESS_L1A);
  EXPECT_EQ(Of(RAM_SEND_CTRL_BLOCK_CNF).size(), 1u);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);

  struct Case {
    const char* what;
    u8 cause;
  } cases[] = {{"queuing", 22}, {"T3186", 66}, {"dynamic", 34}, {"T3170", 65}, {"single block refused", 1}};
  for (const Case& c : cases) {
    got.clear();
    InPrach(1, s_mac_PrachForCtrlBlockSending);
    Inject(MACPH_PACK_ALOHA_52_IND, Aloha(1, 2), PROCESS_L1A);
    const std::string w = c.what;
    if (w == "queuing") Inject(RAL_PEER_QUEUING_NOTIFICATION_REQ, PeerShort(Queuing(1)), PROCESS_RLD);
    if (w == "T3186") Expire(MAC_T3186);
    if (w == "dynamic") Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaDynamic()), PROCESS_RLD);
    if (w == "T3170") {
      // The limit of 1 allows two bursts. This second one ends PRACH and starts T3170, which can
      // then expire.
      Inject(MACPH_PACK_ALOHA_52_IND, Aloha(3, 4), PROCESS_L1A);
      Expire(MAC_T3170);
    }
    if (w == "single block refused") {
      Inject(RAL_PEER_UP_ASSIGN_REQ, PeerUp(PuaSingle()), PROCESS_RLD);
      Inject(MACPH_PACK_UL_SINGLE_BLOCK_REJ, {}, PROCESS_L1A);
    }
    EXPECT_EQ(Cause(RAM_SEND_CTRL_BLOCK_REJ), c.cause) << c.what;
    // The end state depends on v_mac_RrmAction. T3170 with unanswered bursts sets it to 6 and
    // leads to s_mac_WaitingInfos; the cases that leave it at 0 wait for the return to idle.
    EXPECT_TRUE(State() == s_mac_WaitingInfos || State() == s_mac_WaitingForReturnToIdle) << c.what;
  }
}

TEST_F(MacAccess, ControlAcknowledgementInIdle) {
  SetState(s_mac_PacketIdle);
  Inject(RAL_DW_START_CTRL_ACK_REQ, {0x00, 0x64, 0x04, 0xE2}, PROCESS_RLD);  // frame 100, quarter bit 1250
  EXPECT_EQ(Last<t_mac_RamStartMacProcedureIndMsg>(RAM_START_MAC_PROCEDURE_IND).v_MacProcedureType, 4);
  EXPECT_EQ(State(), s_mac_WaitingForRrmSynchroForControlAckSending);
  // No assignment is given, and none is needed: layer 1 can be asked for the acknowledgement with
  // the polling time stored from RLC's request.
  RrStartsOnCcch(nullptr);
  EXPECT_EQ(State(), s_mac_PacketControlAckSending);
  // Quarter bit 1250 divided by 625 per slot is timeslot 2.
  EXPECT_EQ(Last<t_l1a_Macph_PackCtrlAckReq>(MACPH_PACK_CTRL_ACK_REQ).TimeSlot, 2);
  EXPECT_EQ(Cause(RAM_L1_CHANGE_STATE_IND), 1);
  // RLC, not layer 1, ends the procedure. One stop indication goes to RR, and MAC waits for the
  // answer before it is idle again.
  Inject(RAL_DW_END_CTRL_ACK_REQ, {0, 0, 0, 0}, PROCESS_RLD);
  EXPECT_EQ(State(), s_mac_WaitingForReturnToIdle);
  EXPECT_EQ(Of(RAM_STOP_MAC_PROCEDURE_IND).size(), 1u);
}

}  // namespace
