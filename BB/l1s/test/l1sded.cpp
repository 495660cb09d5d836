// The dedicated modes' test fixture (l1sded.h).
#include "l1sded.h"

namespace l1test {

u32 DedTest::s_T200Starts;
t_dsp_DecodeTch g_TchResult;
t_dsp_PwResult g_PowerResult;

namespace {
void Started(Ph_DataReq_t*) { ++DedTest::s_T200Starts; }

// The whole frame is filled with 0x2B before vp_Head is laid over its start. The head must not be
// longer than Body.Data.
t_l1_DataReqRecord* Frame(std::initializer_list<u8> vp_Head) {
  auto* r = static_cast<t_l1_DataReqRecord*>(RtkGetMemory(sizeof(t_l1_DataReqRecord)));
  r->Body = {};
  for (u8& b : r->Body.Data) b = 0x2B;
  u8 k = 0;
  for (u8 b : vp_Head) r->Body.Data[k++] = b;
  return r;
}
}  // namespace

void DedTest::SetUp() {
  IdleTest::SetUp();
  Record({PROCESS_L1A});
  RtkInitQueueEnv(&sapi0);
  RtkInitQueueEnv(&sapi3);
  l1_MainSapi0Queue = &sapi0;
  l1_Sapi3Queue = &sapi3;
  l1_AssocSapi0Buffer = nullptr;
  p_l1s_StartTimer = Started;
  s_T200Starts = 0;
}

void DedTest::TearDown() {
  // The queues are members of the test object, so the layer's pointers to them have to go before
  // the object does.
  l1_MainSapi0Queue = l1_Sapi3Queue = nullptr;
  p_l1s_StartTimer = l1s6_20NullInit;
  IdleTest::TearDown();
}

void DedTest::Start(t_OperationType vp_Op, const Channel& c, s32 vp_Fn) {
  // Camping stops one frame before vp_Fn, and clearing seq makes Run use the control loop, so the
  // Run(1) below executes the order in vp_Fn. Take and got.clear then drop what that frame itself
  // ordered and reported.
  Camp({}, vp_Fn - 1);
  seq = nullptr;
  t_req& q = *s_l1s_Fifo[L1S_Q_MODE].buf;
  q = {};
  q.s_Header.s_FsmHeader.v_OperationType = vp_Op;
  t_mode_TCH_req& r = q.mode_TCH_req;
  r.exec_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), 0};
  r.gsm_time = {static_cast<u16>(vp_Fn % L1_FN_MOD), static_cast<u16>(vp_Fn / L1_FN_MOD)};
  r.access_bursts = c.access;
  r.chan_desc = {c.channel_type, c.timeslot, c.mode, c.dtx, 0, 3};
  r.ta_power = {c.ta, c.power};
  r.ma.length = 1;
  r.ma.ma[0] = c.arfcn;
  r.c0_arfcn = 871;
  r.agc = -90;
  r.rlc = 16;
  r.FreqBand = 4;
  r.config_action = 3;
  s_l1s_Gl.queue_idx[L1S_Q_MODE] = 1;
  Run(1);
  Take();
  got.clear();
}

void DedTest::QueueMain(std::initializer_list<u8> vp_Head) { RtkQueueEnv(&sapi0, Frame(vp_Head)); }
void DedTest::QueueSacch(std::initializer_list<u8> vp_Head) { l1_AssocSapi0Buffer = Frame(vp_Head); }

std::vector<t_l1s_Msg> DedTest::Reports(t_OperationType vp_Op) const {
  std::vector<t_l1s_Msg> v;
  for (const auto& m : got)
    if (m.op == vp_Op) v.push_back(m.As<t_l1s_Msg>());
  return v;
}

}  // namespace l1test

// Both results stay as a test last set them, because DedTest::SetUp does not reset them.
void dsp6_5ReadDecodeTch(t_dsp_DecodeTch* r) { *r = l1test::g_TchResult; }
void dsp1_1ReadPowerMeasure(t_dsp_PwResult* r) { *r = l1test::g_PowerResult; }
