// The PPP server through the kernel in the network phase of open type 2:
// a 1500-octet IP packet from SNDCP's N-PDU to the escaped chunks MIS
// reads (MIS confirms each at once), and a 1500-octet IP frame from the PC
// to SN_NPDU_REQ. Figures per packet, bytes of packet per second. Host time.
// Beside each, its peer in the same run: a plain C HDLC framer (downlink,
// the PC's map 0) or deframer (uplink) over the same octets, one pass, the
// check sequence by the RFC 1662 table, checked to give the same octets.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "dmm.h"
#include "fixture.h"
#include "l3proctest.h"
#include "ppp0int.h"
#include "rtkmsgtest.h"
#include "rtktest.h"

namespace {

using Bytes = std::vector<u8>;
enum : u16 { PACKET = 1500 };

// Octets that reached Neighbours: escaped octets on the downlink, N-PDU lengths on the uplink.
// Each server benchmark clears it after Start and before its loop.
u64 g_Octets;

// Stands in for the processes around the PPP server. A send request is answered by pulling the
// chunk through the server's own read function and confirming at once, which lets the server go on
// to its next chunk; an N-PDU for SNDCP is counted and freed. Other messages are ignored.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  switch (m->v_OperationType) {
    case MOBI_MIS_DATA_TO_SEND_REQ: {
      const auto* d = reinterpret_cast<const t_mis_DataToSendReq*>(m);
      static u8 s_Buf[PPP_OUT_SIZE];
      u8 ctrl = 0;
      g_Octets += d->p_ReadFunctionToCall(sizeof s_Buf, &ctrl, s_Buf);
      t_mis_Port c{};
      rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_PPPS), MOBI_MIS_DATA_TO_SEND_CNF, c);
      break;
    }
    case SN_NPDU_REQ: {
      const auto* q = reinterpret_cast<const t_sn_NpduReq*>(m);
      g_Octets += q->v_NpduLength;
      // The N-PDU's buffer is the receiver's to free; without this each uplink packet would keep
      // its memory.
      dmm0_5ReleaseMemory(q->p_NpduPtr);
      break;
    }
    default: break;
  }
  return nullptr;
}
const t_ProcessDescriptor g_Processes[] = {{{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_MIS}};
const t_TaskDescriptor g_Desc = {g_Processes, 30, 30, 1};

// Lets the kernel's tasks handle the queued messages; the argument is simulated time, while the
// benchmark measures host time.
void Run() { rtktest_RunFor(1000); }

// Brings up kernel, memory pool, neighbours and server in that order, then puts the server
// straight into the network phase without any LCP or IPCP exchange. False means the kernel did not
// start.
bool Start() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  dmm0_0Init();
  dmm0_1AssociatePool(PPP_POOL, 55, 80);
  // All four process numbers lead to the one descriptor, so whatever the server sends to any of
  // them ends in Neighbours.
  for (u8 p : {u8{PROCESS_MIS}, u8{PROCESS_DCM}, u8{PROCESS_SN}, u8{PROCESS_ATPCTM}})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_PPPS, s_ppp_LinkDead);
  rtktest_SpawnTask(30, 210, [] { Rtk05_1RunProcess(&g_Desc); });
  ppp0_0PppInit();
  rtktest_SpawnTask(19, 139, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(19)); });
  // Both new tasks get to run before the server's variables and state are overwritten below.
  Run();
  // The network phase as after a negotiation: the PC's ACCM 0.
  ppp4_12InitPppStack();
  v_Gppp.v_OpenType = TYPE_IP;
  v_Gppp.v_Saccm = 0;
  // The same NSAPI as in the N-PDU indications of the downlink benchmark.
  v_Gppp.v_Nsapi = 5;
  v_Gppp.v_PdpContextActivated = true;
  ppp_lcp_init();
  ppp_ipcp_init();
  l3proctest::SetState(PROCESS_PPPS, s_ppp_Network);
  return true;
}

Bytes Packet() {
  Bytes p(PACKET);
  // As 7 is odd, any 256 successive octets would take every value once, so flags and escapes turn
  // up regularly: index 18 gives 0x7E, index 91 gives 0x7D. Each comes six times in 1500 octets.
  for (u16 i = 0; i < PACKET; ++i) p[i] = static_cast<u8>(i * 7);
  p[0] = 0x45;
  return p;
}

void BM_DownlinkNpduToChunks(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  const Bytes ip = Packet();
  g_Octets = 0;
  for (auto _ : state) {
    // 16 octets in front of the packet and 3 behind it, 1519 in all; v_NpduOffset below tells the
    // server where the packet starts. The buffer goes with the message and is not freed here.
    auto* b = static_cast<u8*>(dmm0_4GetMemoryNoTrap(PPP_POOL, 0, PACKET + 16u + 3u));
    std::memcpy(b + 16, ip.data(), PACKET);
    t_sn_NpduInd r{};
    r.p_NpduPtr = b;
    r.v_NpduLength = PACKET;
    r.v_NpduOffset = 16;
    r.v_Nsapi = 5;
    // NewMessage is given the process identities and operation type separately, so the body starts
    // after the header.
    const u8* p = reinterpret_cast<const u8*>(&r) + sizeof(t_MsgHeader);
    Rtk05_10SendFilledMsgToProcess(
        l3proctest::NewMessage(SN_NPDU_IND, Bytes(p, p + sizeof r - sizeof(t_MsgHeader)), PROCESS_SN, PROCESS_PPPS));
    Run();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PACKET);
  state.counters["escaped_octets"] = benchmark::Counter(static_cast<double>(g_Octets) / state.iterations());
}
BENCHMARK(BM_DownlinkNpduToChunks);


// The peers: one pass each, a byte at a time.
size_t PeerFrame(const u8* ip, size_t n, u32 accm, u8* out) {
  size_t o = 0;
  u16 fcs = PPP_INITFCS;
  auto put = [&](u8 c) {
    // The check sequence runs over the plain octet, before any escaping.
    fcs = static_cast<u16>(FCS16Table[(fcs ^ c) & 0xFF] ^ (fcs >> 8));
    // The test for c below 0x20 also keeps the shift within the 32 bits of the map. With map 0 a
    // 0x11 passes as it is, while 0x7E becomes 0x7D 0x5E.
    if (c == 0x7E || c == 0x7D || (c < 0x20 && (accm >> c & 1u))) {
      out[o++] = 0x7D;
      out[o++] = static_cast<u8>(c ^ 0x20);
    } else {
      out[o++] = c;
    }
  };
  out[o++] = 0x7E;
  for (u8 h : {u8{0xFF}, u8{0x03}, u8{0x00}, u8{0x21}}) put(h);
  for (size_t i = 0; i < n; ++i) put(ip[i]);
  // Copied before the two calls below, because put goes on changing fcs. The low octet goes out
  // first.
  const u16 f = static_cast<u16>(~fcs);
  const u8 lo = static_cast<u8>(f), hi = static_cast<u8>(f >> 8);
  put(lo);
  put(hi);
  out[o++] = 0x7E;
  return o;
}
size_t PeerDeframe(const u8* in, size_t n, u32 accm, u8* out) {
  size_t o = 0;
  u16 fcs = PPP_INITFCS;
  bool esc = false;
  // Starts at 1 to step over the opening flag.
  for (size_t i = 1; i < n; ++i) {
    u8 c = in[i];
    if (c == 0x7E) break;
    // A bare control character in the map was inserted by the line and is dropped without touching
    // esc. A sent 0x11 arrives as 0x7D 0x31, and 0x31 passes this test.
    if (c < 0x20 && (accm >> c & 1u)) continue;
    if (c == 0x7D) {
      esc = true;
      continue;
    }
    if (esc) {
      c ^= 0x20;
      esc = false;
    }
    out[o++] = c;
    fcs = static_cast<u16>(FCS16Table[(fcs ^ c) & 0xFF] ^ (fcs >> 8));
  }
  // With the received check sequence included, an intact frame leaves the constant PPP_GOODFCS.
  // The two check octets are then left off the length; 0 means a bad or too short frame.
  return fcs == PPP_GOODFCS && o >= 2 ? o - 2 : 0;
}

void BM_DownlinkNpduToChunksPeer(benchmark::State& state) {
  const Bytes ip = Packet();
  // Room for the worst case: with all 1506 octets between the flags escaped, a frame takes 3014 of
  // the 3032.
  static u8 s_Out[2 * PACKET + 32];
  // The same octets as the server's chunks (checked against it once).
  Bytes want = {0xFF, 0x03, 0x00, 0x21};
  want.insert(want.end(), ip.begin(), ip.end());
  const u16 fcs = static_cast<u16>(~ppp14_05ComputeFCS16Bytewise(PPP_INITFCS, want.data(), want.size()));
  want.push_back(static_cast<u8>(fcs));
  want.push_back(static_cast<u8>(fcs >> 8));
  Bytes esc = {0x7E};
  for (u8 c : want) {
    if (c == 0x7E || c == 0x7D) {
      esc.push_back(0x7D);
      esc.push_back(c ^ 0x20);
    } else {
      esc.push_back(c);
    }
  }
  esc.push_back(0x7E);
  // PeerFrame is compared with a frame built separately, using the server's own check sequence
  // routine, before anything is timed.
  if (PeerFrame(ip.data(), ip.size(), 0, s_Out) != esc.size() || std::memcmp(s_Out, esc.data(), esc.size()) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerFrame(ip.data(), ip.size(), 0, s_Out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PACKET);
  state.counters["escaped_octets"] = benchmark::Counter(static_cast<double>(esc.size()));
}
BENCHMARK(BM_DownlinkNpduToChunksPeer);

void BM_UplinkFrameToNpdu(benchmark::State& state) {
  if (!Start()) {
    state.SkipWithError("kernel set-up");
    return;
  }
  const Bytes ip = Packet();
  // The PC's frame, escaped as the server asks (0x11, 0x13, 0x7D, 0x7E).
  Bytes f = {0xFF, 0x03, 0x00, 0x21};
  f.insert(f.end(), ip.begin(), ip.end());
  const u16 fcs = static_cast<u16>(~ppp14_04MacroComputeFCS16(PPP_INITFCS, f.data(), f.size()));
  f.push_back(static_cast<u8>(fcs));
  f.push_back(static_cast<u8>(fcs >> 8));
  Bytes esc = {0x7E};
  for (u8 c : f) {
    // Bits 17 and 19 of the map stand for 0x11 and 0x13.
    if (c == 0x7E || c == 0x7D || (c < 0x20 && ((0x000A0000u >> c) & 1))) {
      esc.push_back(0x7D);
      esc.push_back(c ^ 0x20);
    } else {
      esc.push_back(c);
    }
  }
  esc.push_back(0x7E);
  t_mis_DataInd d{};
  d.v_Length = static_cast<u16>(esc.size());
  const u8* h = reinterpret_cast<const u8*>(&d) + sizeof(t_MsgHeader);
  // The indication's fields after the header come first, then the escaped frame. It is built once,
  // outside the timed loop.
  Bytes body(h, h + sizeof d - sizeof(t_MsgHeader));
  body.insert(body.end(), esc.begin(), esc.end());
  g_Octets = 0;
  for (auto _ : state) {
    Rtk05_10SendFilledMsgToProcess(l3proctest::NewMessage(MOBI_MIS_DATA_IND, body, PROCESS_MIS, PROCESS_PPPS));
    Run();
  }
  // Lost or shortened packets make the sum fall short: three iterations must give exactly 4500
  // octets.
  if (g_Octets != static_cast<u64>(state.iterations()) * PACKET) state.SkipWithError("a packet did not reach SNDCP");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PACKET);
}
BENCHMARK(BM_UplinkFrameToNpdu);

void BM_UplinkFrameToNpduPeer(benchmark::State& state) {
  const Bytes ip = Packet();
  Bytes f = {0xFF, 0x03, 0x00, 0x21};
  f.insert(f.end(), ip.begin(), ip.end());
  const u16 fcs = static_cast<u16>(~ppp14_05ComputeFCS16Bytewise(PPP_INITFCS, f.data(), f.size()));
  f.push_back(static_cast<u8>(fcs));
  f.push_back(static_cast<u8>(fcs >> 8));
  // Without the two check octets, which PeerDeframe leaves out of its length: 4 header octets and
  // 1500 of packet.
  const Bytes content(f.begin(), f.end() - 2);
  Bytes esc = {0x7E};
  for (u8 c : f) {
    if (c == 0x7E || c == 0x7D || (c < 0x20 && ((0x000A0000u >> c) & 1))) {
      esc.push_back(0x7D);
      esc.push_back(c ^ 0x20);
    } else {
      esc.push_back(c);
    }
  }
  esc.push_back(0x7E);
  static u8 s_Out[2 * PACKET + 32];
  if (PeerDeframe(esc.data(), esc.size(), 0x000A0000u, s_Out) != content.size() ||
      std::memcmp(s_Out, content.data(), content.size()) != 0) {
    state.SkipWithError("not the same");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(PeerDeframe(esc.data(), esc.size(), 0x000A0000u, s_Out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * PACKET);
}
BENCHMARK(BM_UplinkFrameToNpduPeer);

}  // namespace

BENCHMARK_MAIN();
