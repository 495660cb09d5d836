// Dedicated connections of RR against the scripted layer 1 of RR's tests
// and a scripted network side (channel request, immediate assignment,
// LAPDm's confirmations), the real layer 1 not carrying dedicated channels
// yet. Establish-release cycle: wall time of RR's work from MM's
// RR_ESTABLISH_REQ to RR_RELEASE_IND and back in idle, the network
// answering at once. With the network answering at the frame positions of
// an SDCCH/4 on a combined cell (counters, in TDMA frames): the time from
// RR_ESTABLISH_REQ to RR_ESTABLISH_CNF and the handover interruption from
// DL_SUSPEND_REQ to HANDOVER COMPLETE; RR itself adds no frame to either.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "hfda.h"
#include "rrm05ded.h"
#include "rrmcells.h"
#include "rtkmsgtest.h"

namespace {

using rrmcells::Bytes;
using rrmcells::Cat;

// Frames between a request and the network's answer, as an SDCCH/4 on a
// combined cell gives them: the first access burst at the next RACH slot,
// the assignment two CCCH blocks later, layer 1 on the channel at its next
// frame, SABM at the sub-channel's next occurrence and UA one 51-multiframe
// later, PHYSICAL INFORMATION after four handover access bursts.
struct t_Delays {
  u32 aloha, agch, dedicated, sabm_ua, suspend, physical_info, resume, release;
};
constexpr t_Delays kAtOnce{0, 0, 0, 0, 0, 0, 0, 0};
constexpr t_Delays kSdcch4{2, 8, 1, 51 + 26, 0, 4, 26, 51};

const Bytes kLuRequest = {0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                          0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
const Bytes kImmAss = {0x2D, 0x06, 0x3F, 0x03, 0x20, 0xE3, 0x67, 0x0A, 0x38, 0x94, 0x00, 0x00};
const Bytes kHandover = {0x06, 0x2B, 0xC5, 0x6B, 0x09, 0xE3, 0x6B, 0x42, 0x05};

struct t_Due {
  u32 frame;
  u8 from;
  t_OperationType op;
  Bytes body;
};

rrmcells::ScriptedL1 g_L1;
t_Delays g_Delays;
std::vector<t_Due> g_Due;
u32 g_Frame, g_EstablishCnf, g_Released, g_Suspend, g_Complete, g_Messages;

void ToRr(u8 vp_From, t_OperationType vp_Op, const Bytes& vp_Body) {
  auto* m = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size()));
  if (m == nullptr) return;
  std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_RR), vp_Op, m);
}

void Later(u32 vp_Frames, u8 vp_From, t_OperationType vp_Op, Bytes vp_Body) {
  g_Due.push_back({g_Frame + vp_Frames, vp_From, vp_Op, std::move(vp_Body)});
}

Bytes Block(Bytes b) {
  b.resize(23, 0x2B);
  return b;
}

// The network and layer 1 seen from RR: what each request brings.
void Answer(const t_MsgHeader* m, const Bytes& body) {
  const u8 to = static_cast<u8>(m->s_Receiver);
  const t_OperationType op = m->v_OperationType;
  if (to == PROCESS_L1A) {
    switch (op) {
      case PH_FULL_CCCH_REQ:
        Later(g_Delays.aloha, PROCESS_L1A, PH_ALOHA_IND, Cat({rrmcells::Ph32(9796), {0x0A, 0, 0, 0}}));
        Later(g_Delays.aloha + g_Delays.agch, PROCESS_L1A, PH_CCCH_IND,
              Cat({{1, 0}, Block(kImmAss), {0}, rrmcells::Ph16(871)}));
        return;
      case PH_DEDICATED_REQ: {
        Later(g_Delays.dedicated, PROCESS_L1A, PH_DEDICATED_CNF, {0, 0, 0, 0, 0, 0, 0, 0});
        const auto* d = reinterpret_cast<const Ph_DedicatedReq_t*>(body.data());
        if (d->HandoRef != 0 && body.size() == sizeof(Ph_DedicatedReq_t)) {
          Later(g_Delays.dedicated + g_Delays.physical_info, PROCESS_L2M, DL_UNIT_DATA_IND, {0, 3, 0x06, 0x2D, 0x01});
        }
        return;
      }
      default:
        for (const rrmcells::Answer& a : g_L1.Answers(op, body)) ToRr(PROCESS_L1A, a.op, a.body);
        return;
    }
  }
  if (to == PROCESS_L2M) {
    switch (op) {
      case DL_ESTABLISH_REQ: Later(g_Delays.sabm_ua, PROCESS_L2M, DL_ESTABLISH_CNF, {body.empty() ? u8{0} : u8(body[0] & 0x0F)}); return;
      case DL_SUSPEND_REQ:
        g_Suspend = g_Frame;
        Later(g_Delays.suspend, PROCESS_L2M, DL_SUSPEND_CNF, {0});
        return;
      case DL_RESUME_REQ:
        g_Complete = g_Frame;
        Later(g_Delays.resume, PROCESS_L2M, DL_RESUME_CNF, {0});
        return;
      case DL_RELEASE_REQ: Later(g_Delays.release, PROCESS_L2M, DL_RELEASE_CNF, {0}); return;
      default: return;
    }
  }
  if (op == RR_ESTABLISH_CNF) g_EstablishCnf = g_Frame;
  if (op == RR_RELEASE_IND) g_Released = g_Frame;
}

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  ++g_Messages;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  Answer(m, Bytes(b, b + (m->v_Length > sizeof *m ? m->v_Length - sizeof *m : 0)));
  return nullptr;
}

void Tick() {
  RtkEnterRegion();
  Rtk8_TimerHandler();
  RtkLeaveRegion();
  g_Frame += 2;
}

// Runs RR and the script until nothing is due any more or a condition.
template <typename F>
void RunUntil(F done) {
  for (int guard = 0; guard < 100000; ++guard) {
    rtktest_RunUntilIdle();
    bool vl_Sent = false;
    for (size_t i = 0; i < g_Due.size();) {
      if (g_Due[i].frame > g_Frame) {
        ++i;
        continue;
      }
      const t_Due d = g_Due[i];
      g_Due.erase(g_Due.begin() + static_cast<long>(i));
      ToRr(d.from, d.op, d.body);
      vl_Sent = true;
    }
    if (vl_Sent) continue;
    if (done()) return;
    Tick();
  }
}

bool StartRr() {
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) return false;
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN}) rtktest_HostFunction(p, Neighbours);
  if (Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) != RTK_OK) return false;
  rtktest_HostProcess(PROCESS_RR, s_rrm_Null);
  u8 vl_Instance = 0;
  if (Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) != RTK_OK) return false;
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  g_L1 = {};
  g_L1.cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}, {875, 30, 21, 1, 0x0875, {871, 875}}};
  g_Due.clear();
  g_Frame = 0;
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_access_control_class[1] = 0x02;
  r.ms_mode = 1;
  const u8* p = reinterpret_cast<const u8*>(&r);
  ToRr(PROCESS_MM, RR_ACT_REQ, Bytes(p, p + sizeof r));
  RunUntil([] { return true; });
  return true;
}

bool Idle() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_RR, 0, &s);
  return s == s_rrm_Idl;
}

// MM's location update up to the confirmation; the frame it took.
u32 Establish() {
  g_EstablishCnf = 0;
  const u32 vl_Start = g_Frame;
  ToRr(PROCESS_MM, RR_ESTABLISH_REQ, Cat({{0, 0, static_cast<u8>(kLuRequest.size())}, kLuRequest}));
  RunUntil([] { return g_EstablishCnf != 0; });
  return g_EstablishCnf - vl_Start;
}

void EstablishRelease(benchmark::State& state) {
  u32 vl_Messages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    g_Delays = kAtOnce;
    if (!StartRr() || !Idle()) {
      state.SkipWithError("not camped");
      return;
    }
    g_Messages = 0;
    g_Released = 0;
    state.ResumeTiming();
    Establish();
    ToRr(PROCESS_L2M, DL_DATA_IND, {0, 3, 0x06, 0x0D, 0x00});
    RunUntil([] { return g_Released != 0 && Idle(); });
    state.PauseTiming();
    if (!Idle()) {
      state.SkipWithError("not back in idle");
      return;
    }
    vl_Messages = g_Messages;
    state.ResumeTiming();
  }
  state.SetLabel(std::to_string(vl_Messages) + " messages exchanged");
}
BENCHMARK(EstablishRelease)->Unit(benchmark::kMicrosecond);

void FramesOnSdcch4(benchmark::State& state) {
  u32 vl_Establish = 0, vl_Interruption = 0;
  for (auto _ : state) {
    g_Delays = kSdcch4;
    if (!StartRr() || !Idle()) {
      state.SkipWithError("not camped");
      return;
    }
    vl_Establish = Establish();
    g_Suspend = g_Complete = 0;
    ToRr(PROCESS_L2M, DL_DATA_IND, Cat({{0, static_cast<u8>(kHandover.size())}, kHandover}));
    RunUntil([] { return g_Complete != 0; });
    vl_Interruption = g_Complete - g_Suspend;
  }
  state.counters["establish_frames"] = vl_Establish;
  state.counters["handover_interruption_frames"] = vl_Interruption;
}
BENCHMARK(FramesOnSdcch4)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
