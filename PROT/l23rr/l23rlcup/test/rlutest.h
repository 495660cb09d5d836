// The RLC uplink on the kernel, in task 4, with MAC, LLM and the RLC
// downlink replaced by one test process that records what they receive.
// Layer 1 is the test's: it keeps the data blocks handed to it in a queue,
// confirms them on request (BSNs read from the blocks) and clears them.
// LLM's confirmation entries record the frames; llm01_03DataCnf answers
// g_DataCnfFrees.
#pragma once

#include <vector>

#include "l3proctest.h"
#include "rld.h"
#include "rlu0int.h"
#include "rrm40gprs.h"
#include "rtkmsgtest.h"

namespace rlutest {

using l3proctest::Bytes;

struct Received {
  t_OperationType op;
  u8 to;
  Bytes body;
};
// A data block as layer 1 got it: from the MAC header on.
struct TxBlock {
  u8 cs;
  Bytes data;  // as on the air: MAC header, two RLC header octets, then RlcData (23, 34, 40, 54)
  u8 Cv() const { return data[0] >> 2 & 15; }
  u8 Bsn() const { return data[2] >> 1; }
  bool Tlli() const { return data[1] & 1; }
};

extern std::vector<TxBlock> g_Sent;      // every data block handed to layer 1
extern std::vector<u8> g_L1Queue;        // BSNs waiting in layer 1
extern std::vector<t_pack_tx_PDCH_req> g_Ctrl;  // other blocks for layer 1 (the RLC downlink's)
extern u32 g_Clears, g_TlliUpdates;
extern std::vector<u8*> g_DataCnf, g_FlushCnf;
extern bool g_DataCnfFrees;
extern bool g_TypeApproval;
// Application trace records: process, code and data.
struct TraceRecord {
  u8 process, code;
  Bytes data;
};
extern std::vector<TraceRecord> g_Traces;

constexpr u32 kTlli = 0xC1234567, kOtherTlli = 0xC7654321;
constexpr u8 kTfi = 9;

// CSN.1 bits, most significant first, padded with 0x2B to n octets.
struct Bits {
  Bytes b;
  u32 n = 0;
  Bits& Put(u64 v, u32 bits);
  Bytes Pad(u32 octets) const;
};

struct AckNack {
  u8 ssn = 0;
  u64 bitmap = 0;  // bit i (from 0) = BSN ssn - 1 - i
  bool final = false;
  u8 cs = 0;
  bool with_tlli = false;
  u32 tlli = kTlli;
  bool ta = false;
  u16 fn = 0;
};
Bytes AckNackMessage(const AckNack& a);

struct Cnf {
  u8 bs_cv_max = 15, pan_dec = 255, pan_inc = 255, pan_max = 255;
  u8 cs = 0, tlli_cs = 0, tbf_type = 0, contention = 0, mac_mode = 2, estab_type = 0;
  u8 ts = 0x80;  // bit 7 = timeslot 0
  u16 granted = 0;
};

class RluTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }

  bool real_rld = false;  // the RLC downlink runs beside RLU in task 4

  void Inject(t_OperationType op, const Bytes& body, u8 from = PROCESS_MAC);
  // A frame buffer of n octets (octet i = first + i) as LLM hands it over.
  static u8* Frame(u16 n, u8 first = 0);
  u8* Data(u16 n, u8 prio = 0, u8 peak = 0, u8 sapi = 1, u8 first = 0);
  u8* Unit(u16 n, u8 prio = 1, u8 peak = 0, u8 first = 0);
  void EstablishCnf(const Cnf& c);
  void Reject(u8 cause) { Inject(RAL_UP_TBF_ESTABLISH_REJ, {cause, 0, 0, 0}); }
  // Layer 1 confirms its first n blocks (at most six) at frame fn.
  void L1Cnf(u8 n, u16 fn = 1000);
  // Layer 1 confirms the clear (it dropped its blocks when asked).
  void L1Clear();
  void Ack(const AckNack& a);
  // The null call after the final acknowledgement's answer was sent.
  void AfterFinal();
  // One-phase TBF with contention open, then resolved by the first Ack/Nack.
  void Resolve(u16 fn = 2000);
  void Expire(u32 ticks = RLU_TIMER_TICKS + 1) {
    Tick(ticks);
    Run();
  }

  std::vector<Received> Of(t_OperationType op) const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static u32 Held();
  const t_OperationDescriptor* State() const { return l3proctest::StateOf(PROCESS_RLU); }
  const char* Name() const;

  u32 held_at_start = 0;

 public:
  std::vector<Received> got;
};

// The LLC octets of blocks (RlcData after the LI octets and TLLI).
Bytes Payload(const TxBlock& b);

}  // namespace rlutest
