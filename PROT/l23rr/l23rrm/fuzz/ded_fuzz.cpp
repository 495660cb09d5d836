// RR in its access and dedicated states on what layer 1, LAPDm and MM
// send: camped on 871 by the scripted layer 1 and in state Wae for a
// location update, then records of a kind byte and its bytes (kind
// modulo 16), each body a chunk (a length byte, then the bytes):
//   0 PH_ALOHA_IND, 1 PH_CCCH_IND, 2 PH_DEDICATED_CNF, 3 DL_ESTABLISH_CNF,
//   4 DL_DATA_IND, 5 DL_UNIT_DATA_IND, 6 DL_RELEASE_IND, 7 DL_RELEASE_CNF,
//   8 MDL_ERROR_IND, 9 DL_SUSPEND_CNF, 10 DL_RESUME_CNF, 11 DL_RECONNECT_CNF,
//   12 PH_REESTAB_CNF, 13 PH_DEDI_MEASURE_IND, 14 MM's RR_ESTABLISH_REQ,
//   RR_DATA_REQ or RR_ABORT_REQ (by the chunk's first byte);
//   15 a byte: that many kernel ticks (timers run out).
// Bodies shorter than their record are padded with zeros; RR's RAM is at
// power-on for every input.
#include <cstring>
#include <vector>

#include "../test/rrmcells.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "hfda.h"
#include "rrm05ded.h"
#include "rrmfuzz.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

rrmcells::ScriptedL1 g_L1;

using rrmfuzz::ToRr;

// Layer 1's idle requests answered from the table of cells.
const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->s_Receiver != rtk_MakeIdentity(0, PROCESS_L1A)) return nullptr;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  const Bytes body(b, b + (m->v_Length > sizeof *m ? m->v_Length - sizeof *m : 0));
  for (const rrmcells::Answer& a : g_L1.Answers(m->v_OperationType, body)) {
    auto* o = rtk_NewMsg<t_MsgHeader>(static_cast<u16>(sizeof(t_MsgHeader) + a.body.size()));
    if (o == nullptr) continue;
    std::memcpy(o + 1, a.body.data(), a.body.size());
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_L1A), rtk_MakeIdentity(0, PROCESS_RR), a.op, o);
  }
  return nullptr;
}

using rrmfuzz::Put;
using rrmfuzz::Ticks;

Bytes Block(Bytes b) {
  b.resize(23, 0x2B);
  return b;
}

// Seeds: the assignment and establishment, then a connection with an
// assignment command, a handover command and a release.
void WriteSeeds() {
  Bytes s;
  Put(s, 0, rrmcells::Cat({rrmcells::Ph32(9796), {0x0A}}));
  Put(s, 1, rrmcells::Cat({{1, 0}, Block({0x2D, 0x06, 0x3F, 0x03, 0x20, 0xE3, 0x67, 0x0A, 0x38, 0x94, 0, 0}), {0}, rrmcells::Ph16(871)}));
  Put(s, 2, {0});
  Put(s, 3, {0});
  fuzzkit::WriteSeed("establish", s);
  Bytes a = s;
  Put(a, 4, {0, 8, 0x06, 0x2E, 0x0A, 0xE3, 0x67, 0x05, 0x63, 0x01});
  Put(a, 9, {0});
  Put(a, 2, {0});
  Put(a, 10, {0});
  Put(a, 4, {0, 9, 0x06, 0x2B, 0xC5, 0x6B, 0x09, 0xE3, 0x6B, 0x42, 0x05});
  Put(a, 9, {0});
  Put(a, 2, {0});
  Put(a, 5, {0, 3, 0x06, 0x2D, 0x07});
  Put(a, 10, {0});
  Put(a, 4, {0, 3, 0x06, 0x0D, 0x00});
  Put(a, 6, {0});
  fuzzkit::WriteSeed("assign-handover-release", a);
  Bytes l = s;
  Put(l, 6, {0});
  Put(l, 14, {0, 0, 4, 0x05, 0x28, 0x70, 0x30});
  l.push_back(15);
  l.push_back(255);
  fuzzkit::WriteSeed("link-lost", l);
}

const t_OperationType ka_Ops[14] = {
    PH_ALOHA_IND,  PH_CCCH_IND,      PH_DEDICATED_CNF, DL_ESTABLISH_CNF, DL_DATA_IND,    DL_UNIT_DATA_IND,
    DL_RELEASE_IND, DL_RELEASE_CNF,  MDL_ERROR_IND,    DL_SUSPEND_CNF,   DL_RESUME_CNF,  DL_RECONNECT_CNF,
    PH_REESTAB_CNF, PH_DEDI_MEASURE_IND,
};
const size_t ka_Sizes[14] = {
    sizeof(Ph_AlohaInd_t), sizeof(Ph_CcchInd_t), sizeof(Ph_DedicatedCnf_t), 1, sizeof(T_l3_message),
    sizeof(T_l3_message), 1, 1, sizeof(T_mdl_error_ind), 1, 1, 1, 4, sizeof(Ph_DediMeasInd_t),
};

u8 From(t_OperationType vp_Op) { return vp_Op >= 0x0100 && vp_Op < 0x0200 ? PROCESS_L2M : PROCESS_L1A; }

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN}) rtktest_HostFunction(p, Neighbours);
  FUZZ_CHECK(Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) == RTK_OK, "layer 1 replaced");
  rtktest_HostProcess(PROCESS_RR, s_rrm_Null);
  u8 vl_Instance = 0;
  FUZZ_CHECK(Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) == RTK_OK, "RR instance");
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  din3_GdClearReports();
  g_L1 = {};
  g_L1.cells = {{871, 40, 63, 1, 0x1B39, {871, 875}}, {875, 30, 21, 1, 0x0875, {871, 875}}};
  g_L1.cells[1].reest = true;
  T_rr_act_req r{};
  r.imsi.length = 8;
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0, 0, 0, 0, 0x10};
  std::memcpy(r.imsi.imsi_con, imsi, 8);
  r.sel_plmn = {{0x00, 0xF1}, 0x10};
  r.ms_access_control_class[1] = 0x02;
  r.ms_mode = 1;
  const u8* p = reinterpret_cast<const u8*>(&r);
  ToRr(PROCESS_MM, RR_ACT_REQ, Bytes(p, p + sizeof r), sizeof r);
  const Bytes lu = {0, 0, 18, 0x05, 0x08, 0x70, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x30,
                    0x08, 0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  ToRr(PROCESS_MM, RR_ESTABLISH_REQ, lu, sizeof(T_rr_establish_req));
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    const u8 k = in.Byte() % 16;
    if (k < 14) {
      ToRr(From(ka_Ops[k]), ka_Ops[k], in.Chunk(), ka_Sizes[k]);
    } else if (k == 14) {
      const Bytes c = in.Chunk();
      const u8 vl_Which = c.empty() ? 0 : c[0] % 3;
      const Bytes body(c.empty() ? c.begin() : c.begin() + 1, c.end());
      if (vl_Which == 0) ToRr(PROCESS_MM, RR_ESTABLISH_REQ, body, sizeof(T_rr_establish_req));
      if (vl_Which == 1) ToRr(PROCESS_MM, RR_DATA_REQ, body, sizeof(T_rr_data_req));
      if (vl_Which == 2) ToRr(PROCESS_MM, RR_ABORT_REQ, body, sizeof(T_rr_abort_req));
    } else {
      Ticks(static_cast<u32>(in.Byte()) * 8);
    }
  }
  for (T_FsmMsg** pl_Kept : {&p_rrm_Layer3MessagePtr, &p_rrm_KeptEstabMessagePtr, &p_rrm_RrDataPtr}) {
    if (*pl_Kept != nullptr) RtkReleaseMemory(*pl_Kept);
    *pl_Kept = nullptr;
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
