// GMM's timers: the GPRS Timer conversion, durations and running flags,
// LLC's calls on every frame, READY and standby, and the pauses.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "gmmtest.h"

namespace {

using namespace gmmtest;

class GmmTimers : public GmmTest {
 protected:
  // Ticks left as counted from the start: the kernel adds the tick in
  // progress to a one-shot count.
  static u32 Left(t_OperationType op) {
    const u32 n = gmm41_Left(op);
    return n != 0 ? n - 1 : 0;
  }
  u8 LastGprsState() const {
    const Bytes b = Last(RR_GPRS_STATE_REQ);
    return b.empty() ? 0 : b[0];
  }
};

TEST_F(GmmTimers, GprsTimerConversion) {
  const std::pair<u8, u32> cases[] = {
      {22, 4768}, {0x21, 6481}, {0x61, 6501}, {0x49, 349921}, {0x3F, 200881},
      {0x7F, (31u * 60000000 / 4615) / 2 + 1}, {0xE5, 0}, {0x00, 0}, {0x40, 0},
  };
  for (const auto& [value, ticks] : cases) EXPECT_EQ(gmm41_02CalcTimerInTick(value), ticks) << int(value);
}

TEST_F(GmmTimers, DurationsAndFlags) {
  for (t_OperationType op : {T3310, T3311, T3321, T3330}) {
    gmm41_01StartTimer(op);
    EXPECT_EQ(Left(op), 1626u) << op;
  }
  EXPECT_EQ(v_gmm_T3310Running + v_gmm_T3311Running + v_gmm_T3321Running + v_gmm_T3330Running, 4);
  v_gmm_T3302Timeout = 3;  // 18 minutes
  gmm41_01StartTimer(T3302);
  EXPECT_EQ(Left(T3302), 3u * 77760 / 2 + 1);
  const u32 kernel = gmm41_Left(T3302);
  gmm41_03StopTimer(T3302);
  EXPECT_EQ(v_gmm_StoredT3302Timeout, kernel);
  v_gmm_T3302Timeout = 0;  // no value: the flag only
  gmm41_01StartTimer(T3302);
  EXPECT_EQ(v_gmm_T3302Running, 1);
  EXPECT_EQ(Left(T3302), 0u);
  const std::pair<u32, u32> extinction[] = {{3000, 326}, {300, 33}, {100, 11}, {1000, 109}};
  for (const auto& [ms, ticks] : extinction) {
    v_gmm_TExtinctionTimeout = ms;
    gmm41_04ReStartTimer(TEXTINCTION);
    EXPECT_EQ(Left(TEXTINCTION), ticks) << ms;
  }
  // READY timer deactivated: flag set, no timer.
  v_gmm_T3314Timeout = 0xE5;
  gmm41_01StartTimer(T3314);
  EXPECT_EQ(v_gmm_T3314Running, 1);
  EXPECT_EQ(Left(T3314), 0u);
}

TEST_F(GmmTimers, UnknownTimerIsABlockingReport) {
  gmm41_01StartTimer(0x1234);
  EXPECT_TRUE(HasGd(0xD3290134, DIN_GD_BLOCKING));
  gmm41_03StopTimer(0x11D6);
  EXPECT_TRUE(HasGd(0xD32903D6, DIN_GD_BLOCKING));
}

// A frame in standby with a READY timer of 0x16: READY, T3312 stopped.
TEST_F(GmmTimers, FrameInStandbyReturnsToReady) {
  v_gmm_T3314Timeout = 0x16;
  gmm41_01StartTimer(T3312);
  gmm41_05ReStartT3314IfRunning();
  Run();
  EXPECT_EQ(v_gmm_T3312Running, 0);
  EXPECT_EQ(v_gmm_T3314Running, 1);
  EXPECT_EQ(Left(T3314), 4768u);
  EXPECT_EQ(LastGprsState(), GMM_READY);
  // Once READY, a frame only restarts the READY timer.
  got.clear();
  Ticks(100);
  gmm41_05ReStartT3314IfRunning();
  Run();
  EXPECT_EQ(Left(T3314), 4768u);
  EXPECT_TRUE(Of(RR_GPRS_STATE_REQ).empty());
}

TEST_F(GmmTimers, RequestTimersStartWhenLlcReportsTheFrame) {
  v_gmm_CellIdentity = 0x1234;
  v_mma_GprsServiceStarted = 0;
  gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x01, 0);  // Attach request
  EXPECT_EQ(Left(T3310), 1626u);
  EXPECT_EQ(v_mma_GprsServiceStarted, 1);
  gmm41_01StartTimer(T3311);
  gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x08, 0);  // RAU request while T3311 runs
  EXPECT_EQ(v_gmm_T3330Running, 0);
  v_gmm_DetachType = GMM_DETACH_POWER_OFF;
  gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x05, 0);  // power-off Detach request
  EXPECT_EQ(Left(TEXTINCTION), 33u);
  gmm41_06StartGMMrequestTimer(3, GMM_PD_SM, 0x41, 1);  // SM frame flushed
  EXPECT_EQ(smr.data_cnf, (std::vector<Bytes>{{3, GMM_PD_SM, 0x41}}));
  gmm41_06StartGMMrequestTimer(0, 5, 0x01, 0);
  EXPECT_TRUE(HasGd(0xD3290605));
}

TEST_F(GmmTimers, AttachRequestWithoutCellStartsNothing) {
  v_gmm_CellIdentity = 0xFFFF;
  v_mma_GprsServiceStarted = 0;
  gmm41_06StartGMMrequestTimer(0, GMM_PD_GMM, 0x01, 0);
  EXPECT_EQ(v_gmm_T3310Running, 0);
  EXPECT_EQ(v_mma_GprsServiceStarted, 0);
}

TEST_F(GmmTimers, ReadyOrStandbyAfterAnAccept) {
  v_gmm_T3314Timeout = 0x16;
  gmm41_07ReadyOrStandbyAfterAccept();
  Run();
  EXPECT_EQ(LastGprsState(), GMM_READY);
  EXPECT_EQ(v_gmm_T3314Running, 1);
  v_gmm_T3314Running = 0;
  v_gmm_T3314Timeout = 0x00;  // READY timer 0: standby
  gmm41_07ReadyOrStandbyAfterAccept();
  Run();
  EXPECT_EQ(LastGprsState(), GMM_FORCED_STANDBY);
  EXPECT_EQ(v_gmm_T3312Running, 1);
  // Forced to standby while READY, then back.
  SetState(s_gmm_RegNormalService);
  v_gmm_T3314Timeout = 0x16;
  gmm41_08ForceToStandby(0);
  Run();
  EXPECT_EQ(LastGprsState(), GMM_READY);
  EXPECT_EQ(v_gmm_T3312Running, 0);
  gmm41_08ForceToStandby(1);
  Run();
  EXPECT_EQ(LastGprsState(), GMM_FORCED_STANDBY);
  EXPECT_EQ(v_gmm_T3314Running, 0);
  EXPECT_EQ(v_gmm_T3312Running, 1);
  EXPECT_EQ(v_gmm_ForceToStandby, 1);
}

TEST_F(GmmTimers, ReadyTimerExpiryGoesToStandby) {
  SetState(s_gmm_RegNormalService);
  v_gmm_T3314Timeout = 0x16;
  gmm41_01StartTimer(T3314);
  Expire(T3314);
  EXPECT_EQ(v_gmm_T3314Running, 0);
  EXPECT_EQ(LastGprsState(), GMM_STANDBY);
  EXPECT_EQ(v_gmm_T3312Running, 1);
  SetState(s_gmm_RegAttemptingToUpdateMm);
  gmm41_03StopTimer(T3312);
  Expire(T3314);
  EXPECT_EQ(v_gmm_T3312Running, 0);  // not used there
}

// LLC's trace of a received frame: from the LLC header on, never more than
// the area reserved, nor from before the buffer.
TEST_F(GmmTimers, TraceOfAReceivedFrameStaysInItsArea) {
  u8 frame[8] = {0xA1, 0xA2, 0xA3, 0x08, 0x20, 0x60, 0, 0};
  struct {
    t_llm_UnitDataInd ind;
    u8 room[8];
  } prim;
  std::memset(&prim, 0xEE, sizeof prim);
  prim.ind.p_FramePtr = frame;
  prim.ind.v_PDUOffset = 3;
  const u16 n = gmm44_04GetTraceLength(LLM_UNITDATA_IND, 3);
  ASSERT_EQ(n, 3);
  const u8* trace = reinterpret_cast<const u8*>(&prim.ind) + offsetof(t_llm_UnitDataInd, v_FrameTrace);
  gmm44_05Trace(LLM_UNITDATA_IND, &prim.ind, 3);
  EXPECT_EQ(Bytes(trace, trace + 3), (Bytes{0xA1, 0xA2, 0xA3}));
  EXPECT_EQ(trace[3], 0xEE);
  prim.ind.p_FramePtr = frame + 3;
  prim.ind.v_PDUOffset = 0;
  gmm44_05Trace(LLM_UNITDATA_IND, &prim.ind, 3);
  EXPECT_EQ(Bytes(trace, trace + 3), (Bytes{0x08, 0x20, 0x60}));
}

// A pause defers every input; at its end the work goes on and the inputs
// come back.
TEST_F(GmmTimers, PauseDefersEveryInput) {
  static bool ended;
  ended = false;
  SetState(s_gmm_RegNormalService);
  SetState(gmm41_10Pause(13, [] {
    ended = true;
    return static_cast<const t_OperationDescriptor*>(nullptr);
  }));
  Inject(MMCM_REG_STATE_REQ, {0x39}, PROCESS_CMR);
  EXPECT_TRUE(Of(MMCM_REG_STATE_CNF).empty());
  Ticks(12);
  Run();
  EXPECT_FALSE(ended);
  Ticks(2);
  Run();
  EXPECT_TRUE(ended);
  EXPECT_EQ(State(), s_gmm_RegNormalService);
  EXPECT_EQ(Last(MMCM_REG_STATE_CNF), (Bytes{0x39, v_gmm_GprsUpdateStatus, 1}));
}

}  // namespace
