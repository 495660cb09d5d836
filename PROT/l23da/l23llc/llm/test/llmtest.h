// LLC management on the kernel, in task 6, with its neighbours replaced by
// one test process in a more urgent task (RLC's is) that records every
// message sent to them: the RLC uplink (6) and downlink (7), the LLC
// entities (14), GMM (17), the CM router (21) and SNDCP (28). A frame
// handed to the uplink is recorded from its buffer and released, as is the
// frame of an LLM_UNITDATA_IND.
//
// The DSP is the test's: the 24-bit FCS over the span asked, written
// uplink, checked downlink (0 in the last octet when right), and a cipher
// of the test's own (an XOR stream from Kc and the input) from the cipher
// start on. With HoldDsp set the request waits on semaphore 52 until the
// test produces it, as with the real DSP.
#pragma once

#include <vector>

#include "dmm.h"
#include "l3proctest.h"
#include "llm0int.h"
#include "rtkmsgtest.h"
#include "llcref.h"

namespace llmtest {

using l3proctest::Bytes;

struct Received {
  t_OperationType op;
  t_ProcessIdentity to;
  Bytes body;
  Bytes frame;  // GRR_DATA_REQ: the LLC frame; LLM_UNITDATA_IND: the layer-3 PDU
  Bytes head;   // GRR_DATA_REQ: the buffer's 12-octet head
};

extern bool g_HoldDsp;
extern std::vector<t_dsp_LLCParam> g_DspRequests;
extern u32 g_T3314Restarts;
struct RequestTimer {
  u8 ti, pd, mt, flushed;
};
extern std::vector<RequestTimer> g_RequestTimers;
extern bool g_RluEmpty;

using llcref::Fcs;
using llcref::Stream;

constexpr u32 kTlli = 0xC1234567;
constexpr u8 kKc[8] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE};

class LlmTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }

  // A message to LLM from a process, handled before the call returns.
  void Inject(t_OperationType op, const Bytes& body, u8 from);
  void Assign(u32 tlli, const u8* kc = kKc, u8 algo = LL_GEA_1);
  // GMM's (or the SMS entity's) unit-data request with the PDU at octet 15.
  void SendUI(u8 from, const Bytes& l3, u8 ciphering = LL_CIPHER_USED, u8 protect = LL_PROTECTED_UI,
              u8 priority = 0);
  // A downlink frame as the network sends it: FCS over the span, then
  // ciphered with the current record's Kc when E is set.
  Bytes Network(Bytes frame, u32 input = 0) const;
  // A pool-25 buffer with the frame at LLM_PDU_OFFSET, delivered by RLD.
  u8* Deliver(const Bytes& frame, u32 tlli = kTlli, bool ack = true);
  static Bytes UI(u8 sapi, u16 nu, const Bytes& info, bool e = false, bool pm = true, bool cr = false);

  std::vector<Received> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  static bool HasGd(u32 code, u8 level = DIN_GD_NON_BLOCKING) { return l3proctest::HasGd(code, level); }
  static u32 Pool25Free() { return Rtk50_13AvailableDynPoolSize(25); }

 public:
  std::vector<Received> got;
};

}  // namespace llmtest
