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
  // An empty hook makes its replacement function below do nothing.
  polling = nullptr;
  purge = nullptr;
  pool_failures = 0;
}

void TranTest::SetUp() {
  L1sTest::SetUp();
  Reset();
  s_l1s_Lo = {};
  // The mode FIFO gets a static buffer holding the request; Enter later fills in the body of that
  // same buffer.
  s_l1s_Fifo[L1S_Q_MODE].buf = &a_l1s_BufMode;
  a_l1s_BufMode = {};
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_pack_mode_transfer_req;
  Record({PROCESS_L1A, PROCESS_MAC, PROCESS_RLU, PROCESS_RLD});
}

void TranTest::TearDown() {
  // The hooks may hold references to locals of the finished test, so they go before the base class
  // tears down.
  Reset();
  L1sTest::TearDown();
}

void TranTest::Enter(u8 vp_Ul, u8 vp_Dl, u8 vp_Mac, u8 vp_LastMode) {
  t_pack_mode_transfer_req& r = a_l1s_BufMode.pack_mode_transfer_req;
  // Frame 4159 is the last of its cycle: 4159 % 416 = 415 and 4159 % 26 = 25, so the next frame
  // opens cycle 10 at 4160.
  const s32 fn = kCycle - 1;
  r.gsm_time = {static_cast<u16>(fn % L1_FN_MOD), static_cast<u16>(fn / L1_FN_MOD)};
  r.exec_time = {static_cast<u16>(fn % L1_FN_MOD), 0};
  // Whether there are uplink timeslots alone decides the second field: 0 with uplink, 3 for a
  // downlink-only transfer.
  r.tbf_mode = {0, static_cast<u8>(vp_Ul ? 0 : 3), vp_Mac};
  r.ul_ts_alloc = {1, vp_Ul};
  r.dl_ts_alloc = {7, vp_Dl};
  // Timeslots 0 to 7 get the distinct values 1 to 8, so a mix-up of timeslots shows in a test.
  for (u8 t = 0; t < 8; ++t) r.ul_dynamic_alloc.usf_ts[t] = static_cast<u8>(t + 1);
  r.ul_fixed_alloc.dl_control_timeslot = 255;
  r.packet_ta = {5, 255, 255, 255, 255};
  r.bts_down_pwr_control.p0 = 255;
  r.starting_time = 0xFFFF;
  r.freq_alloc.nb_freq = 1;
  r.freq_alloc.freq_band = 2;
  r.freq_alloc.arfcn[0] = 40;
  r.tsc = 5;
  r.bsic = 0x2A;
  s_l1s_Gl.c0_arfcn = 60;
  s_l1s_Lo.tran.last_mode = vp_LastMode;
  s_l1s_Gl.mode = L1S_MODE_TRANSFER_REQ;
  // The request, the last mode and the frame counters are all in place before l1s15_0TranInit runs
  // on them.
  At(fn);
  l1s15_0TranInit();
  pf_transfer_ul = [] {
    t_ts_attribute& a = s_l1s_Lo.tran.ts_attribute;
    // 255 stands for no uplink position, and the loop below would otherwise start from it.
    if (a.low_tx == 255) return;
    for (u8 p = a.low_tx; p <= a.high_tx; ++p) {
      a.ts_usage[p] = L1S_TS_DYN_TX;
      ++a.nbr_tx_ts;
      // Position 3 uses element 0, so low_tx has to be 3 or more.
      s_l1s_Update.BitField_Tx[p - 3] = 0x0B00;
      a.tx_ptr[p].pdtch.p_data = 0x1234;
    }
  };
  // Only the messages go; orders given during the init stay in the list until Reset or until the
  // test clears them.
  got.clear();
}

namespace {
template <typename T>
void Add(const char* pp_Name, const T* p) {
  // The bytes are copied at the time of the call, so the caller can reuse its parameter record for
  // the next order.
  const u8* b = reinterpret_cast<const u8*>(p);
  orders.push_back({pp_Name, std::vector<u8>(b, b + sizeof(T))});
}
void Add(const char* pp_Name) { orders.push_back({pp_Name, {}}); }
}  // namespace

}  // namespace transpy

using transpy::Add;

void dsp13_1CtrlUpdateTSAllocation(t_dsp_UpdateAllocation* p) {
  // The two fields are written into the caller's own record before it is copied, so the caller and
  // the recorded order both see them.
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
  // Burst 0 goes to queue 1 and each later burst of the block to queue 7.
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
  // With pool_failures at 2, the first two requests for pool 20 return null and the third is
  // passed on. Requests for other pools do not use up the count.
  if (vp_PoolId == 20 && transpy::pool_failures > 0) {
    --transpy::pool_failures;
    return nullptr;
  }
  return RtkGetPoolMemoryNoTrap(vp_PoolId);
}
