// Rig of the settings and power-status module tests: the kernel with pools,
// the messages sent (router and kernel), the melodies and timers started,
// the General Defense reports and the parameter blocks in memory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "mcc.h"
#include "rtkmsgtest.h"

namespace settest {

using Bytes = std::vector<u8>;

struct Sent {
  u8 v_To;
  u16 v_Op;
  u16 v_Length;
  Bytes v_Raw;  // the whole message
  u8 At(size_t i) const { return i < v_Raw.size() ? v_Raw[i] : 0xEE; }
  u32 Le32(size_t i) const { return At(i) | At(i + 1) << 8 | At(i + 2) << 16 | static_cast<u32>(At(i + 3)) << 24; }
};
struct Melody {
  u8 v_Id, v_Level, v_Priority;
};
struct Timer {
  u32 v_Id, v_Count, v_Precision;
};
extern std::vector<Sent> g_Sent;
extern std::vector<u32> g_Reports;
extern std::vector<Melody> g_Melodies;
extern std::vector<u8> g_Stops;
extern std::vector<Timer> g_Timers;
extern std::map<u16, Bytes> g_Blocks;
extern int g_Saves;
// What the spies answer.
extern bool g_InCall, g_LitCall, g_LowBattLcd, g_LowInfo, g_PowerOn, g_ChargerStart;
extern u8 g_LineId, g_StartCause;
extern u16 g_IntDialCode;
extern int g_Backlight;

// A message in static memory: the header, then vp_Body from byte 12.
u32 Msg(u16 vp_Op, const Bytes& vp_Body);
u32 Word(u16 vp_Block, u8 vp_Index = 0);
void SetWord(u16 vp_Block, u32 vp_Value, u8 vp_Index = 0);
std::string Entry(u8 vp_Index);
u16 Vibrator();

t_mcc Op(u8 vp_Slot, u16 vp_Code, u16 a3 = 0, u16 a4 = 0);

class SetTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  u32 v_Free = 0;
};

}  // namespace settest
