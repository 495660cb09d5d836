// The idle modes' test fixture (l1sidle.h) and its spies: the traced DSP
// orders and the sleep driver's request.
#include "l1sidle.h"

#include "din3gd.h"
#include "dpw.h"
#include "l1t.h"

namespace l1test {

std::vector<Order> g_Orders;
std::vector<u16> g_Sleeps;

namespace {

// Codes written on queue 0 since the last look, taken off the ring.
std::vector<t_expect_code> TakeCodes() {
  // Reads from the ring's start to the write pointer and then puts the pointers back, so the next
  // look begins at the start again and the ring does not fill up over a long run.
  t_seq_global& g = s_l1s_Gl;
  std::vector<t_expect_code> v(g.ret, g.wret[0]);
  g.wret[0] = g.rret[0] = g.ret;
  g.wdebug[0] = g.rdebug[0] = g.debug;
  return v;
}

// The codes have to be taken before the new order is appended, or they would be credited to the
// wrong one. Codes registered ahead of the very first order have no owner and are dropped.
void Rx(const char* pp_Name, const t_dsp_RxParam* p) {
  // Codes registered since the previous order belong to it.
  for (t_expect_code c : TakeCodes())
    if (!g_Orders.empty()) g_Orders.back().codes.push_back(c);
  Order o{pp_Name, s_l1s_Gl.fn, {}, {}, {}, {}, {}, {}};
  if (p) o.rx = *p;
  g_Orders.push_back(o);
}

// Closes a frame. Codes behind its last order would otherwise stay on the ring until the next
// order, too late for a test that calls Take in between.
void Settle() {
  for (t_expect_code c : TakeCodes())
    if (!g_Orders.empty()) g_Orders.back().codes.push_back(c);
}

}  // namespace

void IdleTest::SetUp() {
  L1sTest::SetUp();
  Fresh();
}

// Lets a test start over without a new fixture. seen must return to 0 together with the clearing
// of g_Orders, or Take would begin past the end.
void IdleTest::Fresh() {
  l1s7_0InitGlobal();
  s_l1s_Lo = {};
  s_l1s_AllowDRX = {};
  s_l1s_Out = s_l1s_Neigh = s_l1s_Cbch = {};
  din3_GdClearReports();
  got.clear();
  Calls();
  g_Orders.clear();
  g_Sleeps.clear();
  seen = 0;
  s_l1s_Gl.mode = L1S_MODE_NULL;
}

// vp_From is the mode the layer comes from. At has to run first because the request takes its
// execution time from the frame number set there, which makes the request due in the current
// frame.
void IdleTest::Camp(const CampParams& p, s32 vp_Fn, u8 vp_From) {
  At(vp_Fn);
  s_l1s_Gl.mode = vp_From;
  t_mode_idle_req& r = a_l1s_BufMode.mode_idle_req;
  a_l1s_BufMode.s_Header.s_FsmHeader.v_OperationType = MP_mode_idle_req;
  r = {};
  r.exec_time = {s_l1s_Gl.fn_mod42432, 0};
  r.gsm_time = {s_l1s_Gl.fn_mod42432, static_cast<u16>(vp_Fn / L1_FN_MOD)};
  r.paging_param = {p.bs_pa_frms, p.paging_mode, p.paging_index, p.paging_mfrm_index, p.comb, p.bs_ag_blk_res};
  r.agc_arfcn = {p.arfcn, p.agc};
  r.sys_data = {p.decode_immediately, p.sysinfo_to_decode};
  r.tsc = 5;
  l1s1_3IdleInit();
  Settle();
}

void IdleTest::Null(s32 vp_Fn) {
  At(vp_Fn);
  l1s0_1NullInit();
  Settle();
}

// With seq set, a frame is only the new-frame step followed by that sequence; without it the whole
// control loop runs.
void IdleTest::Run(u32 vp_Frames) {
  for (u32 n = 0; n < vp_Frames; ++n) {
    v_dpw_FrameInterruptInSleep = 1;
    if (seq) {
      l1s56_0NewFrame();
      seq();
    } else {
      l1s58_8ControlLoop();
    }
    Settle();
  }
}

// The pointer returned goes into g_Orders and holds only until the next order is recorded. Orders
// from before the call are not searched, and seen is not moved, so Take still returns the ones
// found here.
const Order* IdleTest::RunUntil(const char* vp_Name, u32 vp_Limit) {
  for (u32 n = 0; n < vp_Limit; ++n) {
    const size_t vl_Before = g_Orders.size();
    Run(1);
    for (size_t k = vl_Before; k < g_Orders.size(); ++k)
      if (g_Orders[k].name == vp_Name) return &g_Orders[k];
  }
  return nullptr;
}

std::vector<Order> IdleTest::Take() {
  std::vector<Order> v(g_Orders.begin() + seen, g_Orders.end());
  seen = static_cast<u32>(g_Orders.size());
  return v;
}

// Without such a report the result is an empty message, which a test cannot tell from a report
// full of zeros.
t_l1s_Msg IdleTest::Last(t_OperationType vp_Op) const {
  for (auto it = got.rbegin(); it != got.rend(); ++it)
    if (it->op == vp_Op) return it->As<t_l1s_Msg>();
  return t_l1s_Msg{};
}

// The type and frame are written after the copy, so they overrule whatever pp_Body holds there.
void IdleTest::Neighbour(t_OperationType vp_Op, u16 vp_Frame, t_req& pp_Body) {
  a_l1s_BufNcell = pp_Body;
  a_l1s_BufNcell.s_Header.s_FsmHeader.v_OperationType = vp_Op;
  a_l1s_BufNcell.def.exec_time.tdma_frame = vp_Frame;
  s_l1s_Gl.queue_idx[L1S_Q_NCELL] = 1;
}

std::vector<Order> Named(const std::vector<Order>& v, const char* vp_Name) {
  std::vector<Order> r;
  for (const Order& o : v)
    if (o.name == vp_Name) r.push_back(o);
  return r;
}

}  // namespace l1test

using l1test::Rx;

void dsp5_1CtrlRxNormalBurst(t_dsp_RxParam* p) { Rx("rx", p); }
void dsp1_0CtrlPowerMeasure(t_dsp_RxParam* p) { Rx("power", p); }
void dsp5_10CtrlRxNormalBurstIdle52(t_dsp_RxParam* p) { Rx("rx52", p); }
void dsp1_4CtrlInterferenceMeasure(t_dsp_InterfParam* p) {
  t_dsp_RxParam r{};
  r.Freq = p->Freq;
  r.Start = p->Start;
  r.Agc = p->Agc;
  r.BurstNumber = p->TS_Inter;  // the timeslots measured
  Rx("interf", &r);
}
void dsp2_0CtrlStopSearchFch(t_dsp_RxParam* p) { Rx("fch_stop", p); }
void dsp2_1CtrlStartSearchFch(t_dsp_RxParam* p) { Rx("fch_start", p); }
void dsp2_2CtrlContSearchFch(t_dsp_RxParam* p) { Rx("fch_cont", p); }
void dsp2_4CtrlMeasureFreq(t_dsp_RxParam* p) { Rx("freq", p); }
void dsp2_6CtrlRxSch(t_dsp_RxParam* p) { Rx("sch", p); }
void dsp7_3CtrlAdjustToi(s16 vp_Delta) {
  t_dsp_RxParam p{};
  p.Start = vp_Delta;
  Rx("toi", &p);
}
void dsp7_8CtrlCipherInit(t_dsp_CipherInit*) { Rx("cipher", nullptr); }
void dsp5_3CtrlAllowDRX(t_dsp_AllowDRX* p) {
  Rx("drx", nullptr);
  // Rx has just appended this order, so back() is the one to complete.
  l1test::g_Orders.back().drx = *p;
}
void dsp3_0CtrlTxRach(t_dsp_TxRachParam* p) {
  Rx("rach", nullptr);
  l1test::g_Orders.back().ra = *p;
}
void dsp5_9CtrlResetCchBuff() { Rx("reset_cch", nullptr); }
void dsp7_2CtrlSetTxPower(t_dsp_CtrlSetPower* p) {
  t_dsp_RxParam r{};
  r.Agc = p->PwrInd[0];
  r.BurstNumber = p->TS_nb;
  Rx("txpwr", &r);
}
void dsp5_2CtrlTxNormalBurst(t_dsp_TxParam* p) {
  Rx("tx", nullptr);
  l1test::g_Orders.back().tx = *p;
}
void dsp5_0CtrlEncodeCch(u8* d) {
  Rx("encode", nullptr);
  l1test::g_Orders.back().data.assign(d, d + PH_L2_FRAME);
}
void dsp6_4CtrlEncodeFacch(u8* d) {
  Rx("facch", nullptr);
  l1test::g_Orders.back().data.assign(d, d + PH_L2_FRAME);
}
void dsp6_0CtrlStartTch(t_dsp_StartTch* p) {
  // The spy also answers: it writes a fixed id into the caller's own parameters.
  p->DecodeTchId = 0x5800;
  t_dsp_RxParam r{};
  r.BurstNumber = p->Speech_codec;
  r.Tsc = p->TchType;
  Rx("start_tch", &r);
}
void dsp6_1CtrlStopTch(t_dsp_StopTch* p) {
  t_dsp_RxParam r{};
  r.Tsc = p->TchType;
  Rx("stop_tch", &r);
}
void dsp7_1CtrlUseDtx(bool vp_UseDtx) {
  t_dsp_RxParam r{};
  r.Taf = vp_UseDtx;
  Rx("dtx", &r);
}
void dsp5_7CtrlTrigDecodeRxBlock(u8 vp_Sub) {
  t_dsp_RxParam r{};
  r.BurstNumber = vp_Sub;
  Rx("trig", &r);
}
void dpw0_1SetSleepTime(u16 vp_AskedSleepTime) { l1test::g_Sleeps.push_back(vp_AskedSleepTime); }
