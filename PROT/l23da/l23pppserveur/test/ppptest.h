// The PPP server on the kernel in task 19, with one recording test process
// in the places of MIS, DCM, SNDCP and ATPCTM. MIS drains every chunk the
// server offers through its read function and confirms it; control frames
// and drained octets are what the PC receives. N-PDUs sent to SNDCP are
// recorded and released. At the end the pools must be as they were.
#pragma once

#include <functional>
#include <vector>

#include "l3proctest.h"
#include "ppp0int.h"
#include "rtkmsgtest.h"

namespace ppptest {

using l3proctest::Bytes;

struct Sent {
  t_OperationType op;
  u8 to, instance;
  Bytes body;
};

struct Frame {
  u16 proto;
  Bytes packet;  // from the code octet (or the IP header) on
};

// HDLC-like framing as the PC does it: FCS, escapes of ACCM octets, 0x7D, 0x7E.
Bytes Encode(u16 proto, const Bytes& packet, u32 accm = 0xFFFFFFFF);
// The frames in an octet stream; frames with a bad FCS are dropped.
std::vector<Frame> Decode(const Bytes& stream);
// A control packet: code, id, length, data.
Bytes Packet(u8 code, u8 id, const Bytes& data);
Bytes Opt32(u8 type, u32 v);

class PppTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  static void Run() { rtktest_RunFor(1'000'000); }
  // Kernel ticks with the tasks run after each.
  static void Ticks(u32 n);

  void ToPpp(t_OperationType op, const Bytes& body, u8 from, u8 fromInstance = 0);
  void Open(u8 type, u8 cid = 3);
  void Close() { ToPpp(PPP_CLOSE_REQ, {3, 0, 0, 0}, PROCESS_ATPCTM); }
  void Pc(const Bytes& octets);
  void PcFrame(u16 proto, const Bytes& packet) { Pc(Encode(proto, packet)); }
  // DCM's answers (instance 1).
  void DcmStartCnf(const Bytes& pdpAddress, const Bytes& pco, u8 nsapi = 5);
  void DcmAnswer(t_OperationType op, const Bytes& rest = {});
  void NpduInd(const Bytes& packet, u8 offset = 16);

  // Type 2 up to the PDP request: LCP opened with PAP, PAP acknowledged.
  void UpToPdp();
  // The PDP context confirmed with 10.1.2.3 and DNS 8.8.4.4 / 8.8.8.8, IPCP opened.
  void UpToNetwork();

  std::vector<Frame> PcFrames() const { return Decode(pcRx); }
  std::vector<Frame> PcFrames(u16 proto) const;
  std::vector<Sent> Of(t_OperationType op) const { return l3proctest::Of(got, op); }
  static bool HasGd(u32 code) { return l3proctest::HasGd(code); }
  const t_OperationDescriptor* State() const { return l3proctest::StateOf(PROCESS_PPPS); }

 public:
  std::vector<Sent> got;
  Bytes pcRx;                 // what the PC received, in order
  std::vector<Bytes> npdus;   // SN_NPDU_REQ packets
  bool autoCnf = true;
  // Chunks go on to the serial driver through MIS's port 2 (process DSL,
  // a recorder here) with the control byte the read function gave, and
  // afterFetch runs once between a fetch and that request, as a process
  // that pre-empts MIS there would.
  bool toDriver = false;
  std::function<void()> afterFetch;
  std::vector<u8> driverControl;  // control bytes of the driver's data requests, in order
  u32 pool23 = 0, blocks = 0;
};

}  // namespace ppptest
