// RR camping on what layer 1 and MM send: after an activation for 001/01,
// records of a kind byte and its bytes (kind modulo 12):
//   0 PH_POWER_IND: a count byte, then that many carrier and level pairs;
//   1 PH_BSIC_IND, 2 PH_CCCH_IND, 3 PH_SYNC_ERROR_IND, 4 PH_ERROR_IND,
//   5 PH_PAGE_MODE_IND: a chunk (a length byte, then the body's bytes);
//   6 PH_IDLE_MEASURE_IND: a chunk;
//   7 a byte: that many kernel ticks (timers run out);
//   8 RR_GET_PLMN_REQ, 9 RR_ACT_REQ (a chunk), 10 RR_GET_PLMN_ABORT_REQ,
//   11 RR_ESTABLISH_REQ (a chunk).
// Bodies shorter than their record are padded with zeros, so RR always
// reads a whole record; RR's RAM is at power-on for every input.
#include <cstring>
#include <vector>

#include "../test/rrmcells.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "hfda.h"
#include "rrm02camp.h"
#include "rrmfuzz.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;

const t_OperationDescriptor* Sink(t_RtkObject*) { return nullptr; }

using rrmfuzz::Put;
using rrmfuzz::Ticks;
using rrmfuzz::ToRr;

// Seeds: a cell found and its system information, a report, a PLMN search.
void WriteSeeds() {
  Bytes camp = {0, 2, 0x03, 0x67, 40, 0x02, 0x00, 30};
  Put(camp, 1, {0x03, 0x67, 63, 0});
  const Bytes si3 = {2, 0, 0x49, 0x06, 0x1B, 0x1B, 0x39, 0x00, 0xF1, 0x10, 0x00, 0x01, 0xC9, 0x03, 0x05,
                     0x27, 0x47, 0x40, 0xE5, 0x04, 0x00, 0x2B, 0x2B, 0x2B, 0x2B, 0, 0x03, 0x67};
  Bytes si4 = si3;
  si4[4] = 0x1C;
  Put(camp, 2, si3);
  Put(camp, 2, si4);
  fuzzkit::WriteSeed("camp", camp);
  Bytes idle = camp;
  Put(idle, 6, {0x03, 0x67, 40, 0, 1, 0, 0, 0, 0x03, 0x6B, 50, 0});
  idle.push_back(8);
  idle.push_back(7);
  idle.push_back(200);
  fuzzkit::WriteSeed("idle-plmn-search", idle);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN}) rtktest_HostFunction(p, Sink);
  FUZZ_CHECK(Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) == RTK_OK, "layer 1 replaced");
  rtktest_HostProcess(PROCESS_RR, s_rrm_Null);
  u8 vl_Instance = 0;
  FUZZ_CHECK(Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) == RTK_OK, "RR instance");
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  // E-GSM and DCS 1800.
  rtk_PutBe32(s_hee_SetupParam + 12, 1u << 15 | 1u << 14);
  din3_GdClearReports();
  ToRr(PROCESS_MM, RR_ACT_REQ, rrmcells::ActReq(), sizeof(T_rr_act_req));
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    switch (in.Byte() % 12) {
      case 0: {
        Bytes b;
        for (u8 n = in.Byte(); n > 0 && !in.Empty(); --n) {
          const Bytes pair = in.Bytes(3);
          b.insert(b.end(), pair.begin(), pair.end());
          b.push_back(0);
        }
        b.insert(b.end(), {0xFF, 0xFF, 0, 0});
        ToRr(PROCESS_L1A, PH_POWER_IND, b, 0);
        break;
      }
      case 1: ToRr(PROCESS_L1A, PH_BSIC_IND, in.Chunk(), sizeof(Ph_BsicInd_t)); break;
      case 2: ToRr(PROCESS_L1A, PH_CCCH_IND, in.Chunk(), sizeof(Ph_CcchInd_t)); break;
      case 3: ToRr(PROCESS_L1A, PH_SYNC_ERROR_IND, in.Chunk(), sizeof(Ph_SyncErrorInd_t)); break;
      case 4: ToRr(PROCESS_L1A, PH_ERROR_IND, in.Chunk(), sizeof(Ph_ErrorInd_t)); break;
      case 5: ToRr(PROCESS_L1A, PH_PAGE_MODE_IND, in.Chunk(), 4); break;
      case 6: ToRr(PROCESS_L1A, PH_IDLE_MEASURE_IND, in.Chunk(), sizeof(Ph_IdleMeasInd_t)); break;
      case 7: Ticks(static_cast<u32>(in.Byte()) * 8); break;
      case 8: ToRr(PROCESS_MM, RR_GET_PLMN_REQ, {}, 0); break;
      case 9: ToRr(PROCESS_MM, RR_ACT_REQ, in.Chunk(), sizeof(T_rr_act_req)); break;
      case 10: ToRr(PROCESS_MM, RR_GET_PLMN_ABORT_REQ, {}, 0); break;
      default: ToRr(PROCESS_MM, RR_ESTABLISH_REQ, in.Chunk(), sizeof(T_rr_establish_req)); break;
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
