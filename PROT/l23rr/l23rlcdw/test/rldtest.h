// The RLC downlink on the kernel, in task 4, with MAC, RR and GMM replaced
// by one test process that records what they receive. Layer 1's FIFO, LLC's
// delivery entries and the RLC uplink's acknowledgement entry are the
// test's: blocks handed to layer 1, frames delivered (their buffers go back
// to pool 25) and Packet Uplink Ack/Nacks are recorded.
#pragma once

#include <vector>

#include "l3proctest.h"
#include "rld0int.h"
#include "rtkmsgtest.h"

namespace rldtest {

using l3proctest::Bytes;

struct Received {
  t_OperationType op;
  u8 to;
  Bytes body;
};
struct Frame {
  bool ack;
  u32 tlli;
  Bytes data;
  u16 length;
  u8 offset;
};
struct UpAckNack {
  Bytes message;
  u16 frame;
  bool null;
};

extern std::vector<t_pack_tx_PDCH_req> g_Tx;
extern std::vector<Frame> g_Frames;
extern std::vector<UpAckNack> g_UpAckNacks;
// The process's application trace records: code and data.
struct TraceRecord {
  u8 process, code;
  Bytes data;
};
extern std::vector<TraceRecord> g_Traces;

constexpr u32 kTlli = 0xC1234567, kOldTlli = 0xC7654321, kPtmsi = 0xE0001111, kOldPtmsi = 0xE0002222;
constexpr u8 kDwTfi = 5, kUpTfi = 9;

// CSN.1 bits, most significant first; Pad fills to n octets with the
// padding octet's bits at their positions.
struct Bits {
  Bytes b;
  u32 n = 0;
  Bits& Put(u64 v, u32 bits);
  Bytes Pad(u32 octets) const;
};

// One radio block as layer 1 reports it.
struct Blk {
  Bytes data;  // from the MAC header on
  u8 cs = 0;
  u16 fn = 0;
  u16 qb = 0;
  u8 bfi = 0;
  u8 full_pccch = 0;
};

// A downlink RLC data block: header, then the octets given (LI octets and
// data), filled with 0x2B to the coding scheme's size.
Blk Data(u8 bsn, const Bytes& body, u8 cs = 0, bool e = true, bool fbi = false, bool sp = false, u8 rrbp = 0,
         u8 tfi = kDwTfi);
struct CtrlHeader {
  u8 pt = 1, rrbp = 0, sp = 0, rbsn = 0, rti = 0, fs = 0, ac = 0, tfi = 0, d = 0;
};
// A control block: header, then the message, padded to 23 octets.
Blk Ctrl(const Bytes& message, CtrlHeader h = {});

class RldTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }

  void Inject(t_OperationType op, const Bytes& body, u8 from);
  void Pdch(const std::vector<Blk>& blocks);
  void Pccch(const Blk& block);
  // RR's identities (TLLI, P-TMSI, TMSI, IMSI) and DRX.
  void Config(u32 tlli, u32 ptmsi = kPtmsi, u32 tmsi = 0x11223344, u8 ctrl_ack = 0, u8 drx_mode = 0,
              u16 drx_period = 100);
  void Filter(u8 type, u8 paging = 2, u8 dw_tfi = kDwTfi, u8 up_tfi = kUpTfi, u16 tqi = 0, u16 rai = 0, u16 fn = 0);
  // MAC's downlink TBF establishment.
  void Establish(u32 tlli = kTlli, u8 mode = RLD_MODE_ACK, u8 t3192 = 0, u8 tfi = kDwTfi, u8 resp = 0);
  // Layer 1's confirmation (or refusal) of a block RLD gave it.
  void TxCnf(const t_pack_tx_PDCH_req& r, bool sent = true);

  std::vector<Received> Of(t_OperationType op) const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static u32 Held();  // pool clusters held
  const t_OperationDescriptor* State() const { return l3proctest::StateOf(PROCESS_RLD); }

  u32 held_at_start = 0;

 public:
  std::vector<Received> got;
};

// The uplink block's 23 octets.
inline Bytes TxData(const t_pack_tx_PDCH_req& r) {
  return Bytes(r.pdu_up.pacch_nb.data, r.pdu_up.pacch_nb.data + 23);
}

}  // namespace rldtest
