// The command layer: chip set-up, supplies, lights and microphone bias.
#include "hecitest.h"

#include "dsp.h"
#include "hfda.h"


namespace {

using namespace hecitest;

// Runs the command layer in client tasks against a simulated chip and compares registers, shadow
// byte, user flags and trace records. Commands wait for HECI, so a register can be read back right
// after the call inside the task body. Values noted there are checked once the task has run.
enum : u8 { SEM = 34 };

class DpcTest : public ChipTest {};

TEST_F(DpcTest, ChipSetUpWritesItsRegisters) {
  AsEnv([] { dpc_0InitZMT7702x(PROCESS_ENV, SEM); });
  // Pairs of register and value. Block writes are spread over consecutive registers, so 18 and 19
  // come from one request.
  const u8 al_Expected[][2] = {{18, 0x29}, {19, 0xE0}, {22, 0x20}, {23, 0x20}, {24, 0x80}, {25, 0x80},
                               {26, 0x00}, {28, 0x00}, {29, 0x00}, {32, 0xFF}, {33, 0xFF}, {37, 0x1C},
                               {27, 0x02}};
  for (const auto& e : al_Expected) EXPECT_EQ(hostpmic_Peek(e[0]), e[1]) << int(e[0]);
}

TEST_F(DpcTest, OutputsOfRegister21And23) {
  static std::vector<u8> s_Seen;
  s_Seen.clear();
  AsEnv([] {
    dpc_48HandsfreeOn(PROCESS_ENV, SEM);
    s_Seen.push_back(hostpmic_Peek(21));
    dpc_49HandsfreeOff(PROCESS_ENV, SEM);
    s_Seen.push_back(hostpmic_Peek(21));
    dpc_53KeyBacklightOn(SEM, PROCESS_ENV);
    s_Seen.push_back(hostpmic_Peek(21));
    dpc_54KeyBacklightOff(SEM, PROCESS_ENV);
    s_Seen.push_back(hostpmic_Peek(21));
    dpc_40CommandAVDDSSON();
    s_Seen.push_back(hostpmic_Peek(23));
    dpc_50ForceONModeForAVDD(PROCESS_ENV, SEM);
    s_Seen.push_back(hostpmic_Peek(23));
    dpc_51UnforceONModeForAVDD(PROCESS_ENV, SEM);
    s_Seen.push_back(hostpmic_Peek(23));
    dpc_41CommandAVDDSSOFF();
    s_Seen.push_back(hostpmic_Peek(23));
  });
  // The last four values are register 23: on, forced by clearing 0x20, unforced, off.
  EXPECT_EQ(s_Seen, (std::vector<u8>{0x35, 0x15, 0xF7, 0x00, 0xE0, 0xC0, 0xE0, 0x00}));
  // The shadow holds the value of the last command, 0x00; the two force calls do not touch it.
  EXPECT_EQ(v_dpw_PMURegister, 0x00);
}

TEST_F(DpcTest, MicrophoneBiasSharedByTwoUsers) {
  hostpmic_Poke(3, 0x42);  // second receiver mode on
  static std::vector<u8> s_Reg3;
  s_Reg3.clear();
  AsTask(13, [] {
    dpc_53MicBiasOn(PROCESS_HAU, 39);
    s_Reg3.push_back(hostpmic_Peek(3));
    dpc_53MicBiasOn(PROCESS_HACD, 39);
    // The first user leaves while the second still needs the bias, so register 3 must stay 0x06.
    dpc_54MicBiasOff(PROCESS_HAU, 39);
    s_Reg3.push_back(hostpmic_Peek(3));
    dpc_54MicBiasOff(PROCESS_HACD, 39);
    s_Reg3.push_back(hostpmic_Peek(3));
    dpc_55SwitchREC2Mode(7);  // not a mode: nothing
    s_Reg3.push_back(hostpmic_Peek(3));
  });
  EXPECT_EQ(s_Reg3, (std::vector<u8>{0x06, 0x06, 0x42, 0x42}));
  EXPECT_EQ(v_dpc_HAUMicBiasOn, 0);
  EXPECT_EQ(v_dpc_HACDAccDetOn, 0);
}

TEST_F(DpcTest, AnalogSupplyWithoutManagementFollowsTheStartValue) {
  // With management off and bit 6 set in the start value, both calls return before they reach the
  // semaphore or the bit field.
  s_hee_Features1 = 0;
  AsEnv([] {
    dpc_2AVDDSSON(PROCESS_ENV, SEM, 0x10);
    dpc_3AVDDSSOFF(PROCESS_ENV, SEM, 0x10);
  });
  EXPECT_EQ(v_dpw_AVDDSSONBitField, 0);
  EXPECT_EQ(v_dpw_PMURegister, 0x6C);
}

TEST_F(DpcTest, AnalogSupplyCountsItsUsers) {
  s_hee_Features1 = 1;
  // The last record slot of the buffer: the second record wraps.
  u16* const s_Trace = v_dsp_PhysicalTrace;
  p_TRA_BuffPtr = v_dsp_PhysicalTrace + DSP_TRACE_WORDS - 2;
  // The supply calls take semaphore 23, so it needs its one unit before the first of them.
  RtkInitSem(23, 1, 1);
  static std::vector<u8> s_Pmu;
  s_Pmu.clear();
  AsEnv([] {
    dpc_2AVDDSSON(PROCESS_ENV, SEM, 0x10);
    dpc_2AVDDSSON(PROCESS_ENV, SEM, 0x02);
    dpc_3AVDDSSOFF(PROCESS_ENV, SEM, 0x10);
    s_Pmu.push_back(v_dpw_PMURegister);
    // The last user leaves: bit 6 goes and 0x6C becomes 0x2C.
    dpc_3AVDDSSOFF(PROCESS_ENV, SEM, 0x02);
    s_Pmu.push_back(v_dpw_PMURegister);
  });
  // Already on at start: the first user does not switch it on again.
  EXPECT_EQ(s_Pmu, (std::vector<u8>{0x6C, 0x2C}));
  EXPECT_EQ(v_dpw_AVDDSSONBitField, 0);
  EXPECT_EQ(v_dsp_PhysicalTrace[DSP_TRACE_WORDS - 2], 0x9E02);
  EXPECT_EQ(v_dsp_PhysicalTrace[DSP_TRACE_WORDS - 1], 1);
  // Four records of two words were written, two for the first on and two for the last off. One
  // fills the end of the buffer, the other three take six words from its start.
  EXPECT_EQ(p_TRA_BuffPtr - s_Trace, 6);
  const u16 al_Expected[] = {0x9F02, 1, 0x9E02, 0, 0x9F02, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(s_Trace[i], al_Expected[i]) << i;
  // The unit is back, so each supply call returned what it took.
  EXPECT_EQ(a_SemDescTable[23].v_CurrentValue, 1);
}

TEST_F(DpcTest, MainLightStates) {
  // Level 3 is inside the table, so pulses are sent too, but only the two state variables are
  // checked.
  AsEnv([] { dpc_60MainlightOn(3, SEM, PROCESS_ENV); });
  EXPECT_EQ(v_din_LcdlightOn, 1);
  EXPECT_EQ(v_din_LcdState, 1);
  AsEnv([] { dpc_61MainlightOff(SEM, PROCESS_ENV); });
  EXPECT_EQ(v_din_LcdlightOn, 2);
  AsEnv([] { dpc_62MainlightFullOff(SEM, PROCESS_ENV); });
  EXPECT_EQ(v_din_LcdlightOn, 4);
  // Only the full off clears this state; the plain off before it leaves it at 1.
  EXPECT_EQ(v_din_LcdState, 0);
}

}  // namespace
