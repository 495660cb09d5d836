// Factory-test system-control family: versions, the IGN and RECO line
// tests and burst mode.
#include "rtke.h"
#include "tatmain.h"

namespace {

enum : u16 {
  TATSC_VERSIONS = 0x6F00,
  TATSC_IGN = 0x6F10,
  TATSC_RECO1 = 0x8030,
  TATSC_RECO2 = 0x8038,
  TATSC_RECO3 = 0x8040,
  TATSC_BURST_MODE = 0x8068,
};
enum : u16 { TATSC_FIELD = 10, TATSC_VERSIONS_LENGTH = 20, TATSC_HIGH_VERSION = 12, TATSC_LOW_VERSION = 16 };
enum : u32 { TATSC_GD_HANDLER = 0x59090002 };

constexpr u32 Ticks(u16 vp_Ms) { return (static_cast<u32>(vp_Ms) * 1000u / 4615u) / 2u + 1u; }

// Keeps the transmitter and starts the line test's time-out.
u8 LineTest(const t_MsgHeader* m, t_ProcessIdentity* pp_Transmitter, u16 vp_Timer) {
  *pp_Transmitter = m->s_Transmitter;
  const t_TimerID vl_Timer = rtk_TimerIdentity(0, PROCESS_TAT, vp_Timer);
  RtkStopTimer(vl_Timer);
  RtkStartTimer(vl_Timer, Rtk06_3DetermineTaskNumber(PROCESS_TAT), Ticks(tattop_Get16(m, TATSC_FIELD)),
                RTK_TIMER_ONE_SHOT, 0);
  return TAT_ERR_NONE;
}

u8 Versions(const t_MsgHeader*, t_MsgHeader* pp_Answer) {
  tattop_Put32(pp_Answer, TATSC_HIGH_VERSION, v_hm_HighProductSoftwareVersion);
  tattop_Put32(pp_Answer, TATSC_LOW_VERSION, v_hm_LowProductSoftwareVersion);
  return TAT_ERR_NONE;
}
u8 Ign(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_IgnTransmitter, TAT_TIMER_IGN); }
u8 Reco1(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco1Transmitter, TAT_TIMER_RECO1); }
u8 Reco2(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco2Transmitter, TAT_TIMER_RECO2); }
u8 Reco3(const t_MsgHeader* m, t_MsgHeader*) { return LineTest(m, &v_tatsc_Reco3Transmitter, TAT_TIMER_RECO3); }

u8 BurstMode(const t_MsgHeader*, t_MsgHeader*) { return TAT_ERR_NONE; }

const t_tattop_Command a_tatsc_Commands[] = {
    {TATSC_VERSIONS, TAT_RES_CONFIG, TATTOP_COMMAND_END, TATSC_VERSIONS_LENGTH, false, Versions},
    {TATSC_IGN, TAT_RES_IGN, 12, TATTOP_ANSWER_LENGTH, true, Ign},
    {TATSC_RECO1, TAT_RES_RECO_1, 12, TATTOP_ANSWER_LENGTH, true, Reco1},
    {TATSC_RECO2, TAT_RES_RECO_2, 12, TATTOP_ANSWER_LENGTH, true, Reco2},
    {TATSC_RECO3, TAT_RES_RECO_3, 12, TATTOP_ANSWER_LENGTH, true, Reco3},
    {TATSC_BURST_MODE, TAT_RES_BURST_MODE, 11, TATTOP_ANSWER_LENGTH, false, BurstMode},
};
const t_tattop_Family s_tatsc_Family = {&s_tatsc_ressources, a_tatsc_Commands,
                                        sizeof a_tatsc_Commands / sizeof a_tatsc_Commands[0], TATSC_GD_HANDLER};

}  // namespace

const t_OperationDescriptor* tat90_00SemSCMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tatsc_Family);
}

void tatsc_Reset() {}
