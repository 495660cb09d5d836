// The LLC entities on the kernel, in task 6 beside the real LLC management,
// with their other neighbours replaced by one test process in a more urgent
// task (RLC's is) that records every message sent to them: the RLC uplink
// and downlink, GMM, the CM router and SNDCP. A frame handed to the uplink
// is recorded from its buffer, reported sent through LLM's completion entry
// as RLC does (unless the test holds completions), and released.
//
// The test is the network's LLC: it builds frames with their FCS and hands
// them to LLM's downlink entry as the RLC downlink does. The DSP is the
// test's: the 24-bit FCS, and an XOR stream cipher from Kc and the input.
#pragma once

#include <vector>

#include "dmm.h"
#include "l3proctest.h"
#include "ll0int.h"
#include "rtkmsgtest.h"
#include "llcref.h"

namespace lletest {

using l3proctest::Bytes;

struct Sent {
  t_OperationType op;
  u8 to;
  Bytes body;
  Bytes frame;  // GRR_DATA_REQ / GRR_UNITDATA_REQ: the LLC frame; LL_*DATA_IND: the PDU
};

// A frame as the test reads it.
struct Frame {
  u8 result;  // classification
  t_llc_FrameDesc d;
  Bytes info;  // information field (I frames: after the header)
  Bytes bitmap;
};

extern std::vector<t_dsp_LLCParam> g_DspRequests;
extern bool g_HoldCompletion;
extern std::vector<u8*> g_Held;

using llcref::Fcs;
using llcref::Stream;

constexpr u32 kTlli = 0xC1234567;
constexpr u8 kKc[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};
enum : u8 { RR = 0, ACK = 1, RNR = 2, SACK = 3 };

class LleTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }
  // Virtual time passes in kernel ticks.
  static void AdvanceMs(u32 ms);

  void Assign(u8 algo = LL_NO_ALGO);
  // A message to the entity of a SAPI, from SNDCP (or from another process).
  void ToLle(u8 sapi, t_OperationType op, const Bytes& body = {}, u8 from = PROCESS_SN);
  void XidReq(u8 sapi, t_OperationType op, const Bytes& l3, bool none = false);
  // SNDCP's N-PDU at octet 18 of a pool-24 buffer.
  void DataReq(u8 sapi, u16 n, u16 ref, u8 fill = 0);
  void UnitDataReq(u8 sapi, const Bytes& pdu, u8 rlc_mode = LL_RLC_ACK_MODE);
  // Delivered by RLC's downlink entry (acknowledged or unacknowledged mode).
  void Deliver(const Bytes& frame, bool ack = true);
  // Own establishment answered by UA: the entity is in ABM, frames cleared.
  void Establish(u8 sapi);
  void CompleteHeld();

  static Bytes WithFcs(Bytes f);
  static Bytes U(u8 sapi, bool cr, u8 control, const Bytes& info = {});
  static Bytes I(u8 sapi, u16 ns, u16 nr, u8 a, u8 s, const Bytes& info, const Bytes& bitmap = {});
  static Bytes S(u8 sapi, u16 nr, u8 a, u8 s, const Bytes& bitmap = {});
  static Frame Parse(const Bytes& f);

  std::vector<Sent> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  // Frames handed to RLC (both primitives), parsed.
  std::vector<Frame> Frames() const;
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static bool AnyBlocking();
  static const t_OperationDescriptor* State(u8 sapi);
  static t_ll& Ctx(u8 sapi) { return a_ll_Context[ll_InstanceOf(sapi)]; }
  static u32 Pool24Free() { return Rtk50_13AvailableDynPoolSize(24); }
  static u32 Pool25Free() { return Rtk50_13AvailableDynPoolSize(25); }

 public:
  std::vector<Sent> got;
};

}  // namespace lletest
