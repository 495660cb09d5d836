// RR's reader of the CBCH: after a listen request (a list of two
// identifiers, or every identifier), blocks of any content in any slot,
// good or bad, whole schedule messages with any begin, end, bitmap and
// descriptions, and resend requests with any page header. Whatever
// arrives, the schedule and page records stay in their bounds, every read
// request names slots 1 to 48, and nothing blocking is reported.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm02camp.h"
#include "rrm61cbch.h"
#include "rrmfuzz.h"
#include "rtkmsgtest.h"

namespace {

using Bytes = std::vector<u8>;
using rrmfuzz::ToRr;

bool g_SlotsOk = true;

// Layer 1 and the supervisor: read requests are checked, the rest dropped.
const t_OperationDescriptor* Sink(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  if (m->v_OperationType == PH_SMSCB_READ_REQ && m->v_Length >= sizeof(t_MsgHeader) + sizeof(Ph_SmscbReadReq_t)) {
    Ph_SmscbReadReq_t r;
    std::memcpy(&r, m + 1, sizeof r);
    if (r.NbSmscbSlot != 255) {
      if (r.NbSmscbSlot > PH_SMSCB_SLOTS) g_SlotsOk = false;
      for (u8 i = 0; i < r.NbSmscbSlot && i < PH_SMSCB_SLOTS; ++i)
        if (r.SmscbSlotTable[i] < 1 || r.SmscbSlotTable[i] > 48) g_SlotsOk = false;
    }
  }
  return nullptr;
}

Bytes Block(u8 vp_Head, u8 vp_Slot, u8 vp_Bfi, const u8* pp_Info) {
  Ph_SmscbDataInd_t d{};
  d.Data[0] = vp_Head;
  std::memcpy(d.Data + 1, pp_Info, 22);
  d.Bfi = vp_Bfi;
  d.Arfcn = 20;
  d.SmscbSlotNumber = vp_Slot;
  d.Scn = vp_Head & 3;
  const u8* p = reinterpret_cast<const u8*>(&d);
  return Bytes(p, p + sizeof d);
}

void WriteSeeds() {
  // A list; a schedule in slot 1 (slots 2-10, slot 5 new with 0x0132);
  // a page of 0x0132 in slot 5; a resend of it; a bad block in slot 5.
  Bytes s = {0, 1, 1};
  Bytes sched(88, 0x40);
  sched[0] = 2;
  sched[1] = 10;
  std::memset(sched.data() + 2, 0, 6);
  sched[2] = 0x08;
  sched[8] = 0x81;
  sched[9] = 0x32;
  s.insert(s.end(), sched.begin(), sched.end());
  Bytes page = {0, 0x30, 5, 0, 0x40, 0x11, 0x01, 0x32, 0x0F, 0x11};
  page.resize(26, 0x55);
  s.insert(s.end(), page.begin(), page.end());
  s.insert(s.end(), {2, 0x40, 0x11, 0x01, 0x32, 0x0F, 0x11});
  Bytes bad = {0, 0x20, 5, 1};
  bad.resize(26, 0);
  s.insert(s.end(), bad.begin(), bad.end());
  fuzzkit::WriteSeed("schedule-page-resend", s);
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  for (u8 p : {PROCESS_MM, PROCESS_GMM, PROCESS_L2M, PROCESS_SPP, PROCESS_SPN, PROCESS_SPB}) rtktest_HostFunction(p, Sink);
  FUZZ_CHECK(Rtk06_2ReplaceProcess(PROCESS_L1A, PROCESS_MM) == RTK_OK, "layer 1 replaced");
  rtktest_HostProcess(PROCESS_RR, s_rrm_Idl);
  u8 vl_Instance = 0;
  FUZZ_CHECK(Rtk05_3CreateProcessInstance(PROCESS_RR, &vl_Instance) == RTK_OK, "RR instance");
  for (u8 t : {7, 2, 14}) {
    rtktest_SpawnTask(t, static_cast<u8>(100 + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  rtktest_SpawnTask(3, 220, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(3)); });
  g_SlotsOk = true;
  v_rrm_CampedStatus = RRM_CAMPED_NORMAL;
  u8* si4 = a_rrm_CampedSysinfo[RRM_SLOT_SI4];
  si4[2] = RRM_MT_SI4;
  si4[13] = 0x64;
  si4[14] = 0x20 | 2 << 3;
  si4[15] = 5 << 5;
  si4[16] = 20;
  din3_GdClearReports();
  const bool vl_All = (in.Byte() & 1) != 0;
  ToRr(PROCESS_SPB, CAPI_RMI_SMSCB_LISTEN_REQ,
       vl_All ? Bytes{255, 0, 0, 0} : Bytes{0, 4, 0x01, 0x32, 0x11, 0x12, 0, 0}, 0);
  for (int steps = 0; !in.Empty() && steps < 120; ++steps) {
    switch (in.Byte() % 3) {
      case 0: {
        const Bytes b = in.Bytes(25);  // head, slot, bad frame, 22 octets
        u8 info[22] = {};
        for (size_t i = 3; i < b.size(); ++i) info[i - 3] = b[i];
        ToRr(PROCESS_L1A, PH_SMSCB_DATA_IND,
             Block(b.size() > 0 ? b[0] : 0, b.size() > 1 ? b[1] : 0, b.size() > 2 ? b[2] & 1 : 0, info), 0);
        break;
      }
      case 1: {
        const Bytes c = in.Bytes(89);  // slot, then the schedule's 88 octets
        u8 s[88] = {};
        for (size_t i = 1; i < c.size(); ++i) s[i - 1] = c[i];
        const u8 slot = c.empty() ? 1 : c[0];
        for (u8 i = 0; i < 4; ++i)
          ToRr(PROCESS_L1A, PH_SMSCB_DATA_IND,
               Block(static_cast<u8>(0x20 | (i == 3 ? 0x10 : 0) | (i == 0 ? 8 : i)), slot, 0, s + 22 * i), 0);
        break;
      }
      default: {
        Bytes h = in.Bytes(6);
        h.insert(h.begin(), 6);
        h.resize(7, 0);
        ToRr(PROCESS_SPB, CAPI_RMI_SMSCB_RESEND_PAGES_REQ, h, 0);
        break;
      }
    }
    const t_control_smscb& c = s_rrm_SmscbControl;
    FUZZ_CHECK(c.schedule_slot_number <= 48, "a schedule slot outside the cycle");
    FUZZ_CHECK(c.nb_smscb_store <= RRM_SMSCB_STORE, "a page store past its room");
    FUZZ_CHECK(v_rrm_CurrentSmscb == RRM_SMSCB_NONE || v_rrm_CurrentSmscb < c.nb_smscb_store,
               "a current page outside the store");
  }
  FUZZ_CHECK(g_SlotsOk, "a read request with a slot outside 1 to 48");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
