// LAPDm on what the network and RR send, with layer 1 played here: records
// of a kind byte and its bytes (kind modulo 4):
//   0 PH_DATA_IND: a channel byte (modulo 5), then 23 frame octets;
//   1 a request of RR: an index into its nine requests, an instance bit,
//     then a chunk (a length byte and the body's bytes, as short as given);
//   2 layer 1 takes a frame from each of its places (T200 starts);
//   3 a byte: that many kernel ticks (T200 runs out).
// LAPDm's RAM is at power-on for every input.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "l1a.h"
#include "l1s.h"
#include "l2m0int.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationType ka_Requests[] = {DL_CONNECT_REQ,   DL_RECONNECT_REQ, DL_ESTABLISH_REQ,
                                       DL_RELEASE_REQ,   MDL_RELEASE_REQ,  DL_SUSPEND_REQ,
                                       DL_UNIT_DATA_REQ, DL_DATA_REQ,      DL_RESUME_REQ};

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

void Request(u8 vp_Index, u8 vp_Instance, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_RR), rtk_MakeIdentity(vp_Instance, PROCESS_L2M),
                          ka_Requests[vp_Index % 9], m);
  rtktest_RunUntilIdle();
}

void Downlink(u8 vp_Chan, const Bytes& vp_Frame) {
  auto* m = rtk_NewMsg<Msg_t>(ph_MsgSize<Ph_DataInd_t>());
  if (m == nullptr) return;
  Ph_DataInd_t& ind = m->Body.Ph_DataInd;
  ind.DataChanType = vp_Chan;
  std::memset(ind.Data, 0x2B, sizeof ind.Data);
  std::copy(vp_Frame.begin(), vp_Frame.end(), ind.Data);
  const u8 vl_Instance = p_l1s_CalcInstance(&ind);
  if (vl_Instance == 255) {
    RtkReleaseMemory(m);
    return;
  }
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1A), rtk_MakeIdentity(vl_Instance, PROCESS_L2M),
                          PH_DATA_IND, &m->Header);
  rtktest_RunUntilIdle();
}

void Send(t_l1_DataReqRecord* r) {
  if (r == nullptr) return;
  p_l1s_StartTimer(&r->Body);
  RtkReleaseMemory(r);
}

void TakeFrames() {
  Send(static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_MainSapi0Queue)));
  Send(static_cast<t_l1_DataReqRecord*>(RtkDeQueueEnv(l1_Sapi3Queue)));
  t_l1_DataReqRecord* r = l1_AssocSapi0Buffer;
  l1_AssocSapi0Buffer = nullptr;
  Send(r);
}

void Ticks(u32 n) {
  for (u32 i = 0; i < n; ++i) {
    RtkEnterRegion();
    Rtk8_TimerHandler();
    RtkLeaveRegion();
  }
  rtktest_RunUntilIdle();
}

void Put(Bytes& s, std::initializer_list<u8> record) { s.insert(s.end(), record); }

Bytes Frame(u8 chan, std::initializer_list<u8> head) {
  Bytes b{0, chan};
  b.insert(b.end(), head);
  b.resize(2 + 23, 0x2B);
  return b;
}

// Seeds: an establishment with a segmented message each way, a suspension
// and resumption, a release.
void WriteSeeds() {
  Bytes s;
  Put(s, {1, 0, 0, 0});                                  // DL_CONNECT_REQ
  Put(s, {1, 2, 0, 4, 0x20, 2, 0x05, 0x24});             // DL_ESTABLISH_REQ
  Put(s, {2});
  const Bytes ua = Frame(2, {0x01, 0x73, 0x09, 0x05, 0x24});
  s.insert(s.end(), ua.begin(), ua.end());
  Bytes data{1, 7, 0, 23, 0, 21};
  for (u8 i = 0; i < 21; ++i) data.push_back(i);
  s.insert(s.end(), data.begin(), data.end());
  Put(s, {2});
  const Bytes i0 = Frame(2, {0x03, 0x20, 0x53});
  const Bytes i1 = Frame(2, {0x03, 0x42, 0x09, 0x06, 0x0D});
  s.insert(s.end(), i0.begin(), i0.end());
  s.insert(s.end(), i1.begin(), i1.end());
  Put(s, {2, 3, 30});
  Bytes link = s;
  fuzzkit::WriteSeed("establish-and-transfer", s);
  Put(link, {1, 5, 0, 0});                               // DL_SUSPEND_REQ
  Put(link, {1, 8, 0, 5, 0x30, 3, 0x06, 0x2C, 0x00});    // DL_RESUME_REQ
  Put(link, {2});
  const Bytes ua2 = Frame(3, {0x01, 0x73, 0x01});
  link.insert(link.end(), ua2.begin(), ua2.end());
  Put(link, {2, 1, 3, 0, 2, 0, 0, 2});
  const Bytes ua3 = Frame(3, {0x01, 0x73, 0x01});
  link.insert(link.end(), ua3.begin(), ua3.end());
  fuzzkit::WriteSeed("suspend-resume-release", link);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  rtktest_HostFunction(PROCESS_RR, Sink);
  rtktest_HostProcess(PROCESS_L2M, s_l2m_NULL);
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  rtktest_SpawnTask(2, 230, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(2)); });
  din3_GdClearReports();
  l2m11_05InitTask();
  for (int steps = 0; !in.Empty() && steps < 300; ++steps) {
    switch (in.Byte() % 4) {
      case 0: {
        const u8 vl_Chan = in.Byte() % 5;
        Downlink(vl_Chan, in.Bytes(23));
        break;
      }
      case 1: {
        const u8 vl_Index = in.Byte();
        const u8 vl_Instance = in.Byte() & 1;
        Request(vl_Index, vl_Instance, in.Chunk());
        break;
      }
      case 2: TakeFrames(); break;
      default: Ticks(in.Byte()); break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
