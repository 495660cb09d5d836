// The DSP orders of the packet transfer recorded in place of the traced
// calls; the polls, the transmit limits and pool 20 under the tests'
// control.
#include "l1stranspy.h"

#include "l1t.h"
#include "rtkpool.h"

namespace transpy {

std::vector<Order> orders;
std::function<void()> polling;
std::function<void()> purge;
int pool_failures;

std::vector<std::string> Names() {
  std::vector<std::string> v;
  for (const Order& o : orders) v.push_back(o.name);
  return v;
}

std::vector<Order> Named(const char* pp_Name) {
  std::vector<Order> v;
  for (const Order& o : orders)
    if (o.name == pp_Name) v.push_back(o);
  return v;
}

void Reset() {
  orders.clear();
  polling = nullptr;
  purge = nullptr;
  pool_failures = 0;
}

namespace {
template <typename T>
void Add(const char* pp_Name, const T* p) {
  const u8* b = reinterpret_cast<const u8*>(p);
  orders.push_back({pp_Name, std::vector<u8>(b, b + sizeof(T))});
}
void Add(const char* pp_Name) { orders.push_back({pp_Name, {}}); }
}  // namespace

}  // namespace transpy

using transpy::Add;

void dsp13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p) {
  p->ProcId = 0x8010;
  p->QueueType = 5;
  Add("alloc", p);
}
void dsp13_3CtrlRxGPRSNormalBurst(t_dsp_RxGPRSParam* p) {
  p->ProcId = 0x5050;
  p->QueueType = 0x0430;
  Add("rx", p);
}
void dsp13_7CtrlTxGPRSNormalBurst(t_dsp_TxGPRSParam* p) {
  p->ProcId = 0x6078;
  p->QueueType = p->BurstNumber == 0 ? 1 : 7;
  Add("tx", p);
}
void dsp13_6CtrlRxSignaling(t_dsp_RxParam* p) {
  p->ProcId = 0x403C;
  p->QueueType = 0;
  Add("signalling", p);
}
void dsp1_0CtrlPowerMeasure(t_dsp_RxParam* p) {
  p->ProcId = 0x402C;
  p->QueueType = 0;
  Add("power", p);
}
void dsp1_4CtrlInterferenceMeasure(t_dsp_InterfParam* p) {
  p->ProcId = 0x4034;
  p->QueueType = 0;
  Add("interference", p);
}
void dsp1_6CtrlInsertDummyPattern(t_dsp_DummyParam* p) { Add("dummy", p); }
void dsp7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p) { Add("txpower", p); }
void dsp3_0CtrlTxRach(t_dsp_TxRachParam* p) { Add("rach", p); }
void dsp2_0CtrlStopSearchFch(t_dsp_RxParam* p) { Add("fch_stop", p); }
void dsp2_1CtrlStartSearchFch(t_dsp_RxParam* p) {
  p->ProcId = 0x4010;
  p->QueueType = 0;
  Add("fch_start", p);
}
void dsp2_6CtrlRxSch(t_dsp_RxParam* p) {
  p->ProcId = 0x4018;
  p->QueueType = 0;
  Add("sch", p);
}
void l1s6_4FoiHandling() { Add("foi"); }
void l1s6_23TempMeasOrder() { Add("temp"); }
void l1s16_16ToiHandling() { Add("toi"); }

void l1s65_9PollingSeq() {
  if (transpy::polling) transpy::polling();
}
void l1s15_16PurgeTxTimeslots() {
  if (transpy::purge) transpy::purge();
}

void* RtkGetPoolMemory(u8 vp_PoolId) {
  if (vp_PoolId == 20 && transpy::pool_failures > 0) {
    --transpy::pool_failures;
    return nullptr;
  }
  return RtkGetPoolMemoryNoTrap(vp_PoolId);
}
