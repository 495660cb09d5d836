/*
 * Gives the settings tests a host-side world: spies replace the messaging, storage, melody, timer
 * and call functions, and record what the module does in plain globals. SetTest::SetUp empties
 * those records, creates zeroed storage blocks, attaches a fake vibrator register and then starts
 * the modules. Storage calls work on g_Blocks, so a test can prepare a block, run the code and
 * inspect the same bytes. Sent messages are copied and released at once, which lets TearDown
 * compare the free pool clusters with the count taken at the end of SetUp.
 */
#include "settest.h"

#include <cstring>

#include "din3gd.h"
#include "hostbus.h"
#include "hostreg.h"
#include "look.h"
#include "pap.h"
#include "rtke.h"
#include "settings.h"

namespace settest {

std::vector<Sent> g_Sent;
std::vector<u32> g_Reports;
std::vector<Melody> g_Melodies;
std::vector<u8> g_Stops;
std::vector<Timer> g_Timers;
std::map<u16, Bytes> g_Blocks;
int g_Saves;
bool g_InCall, g_LitCall, g_LowBattLcd, g_LowInfo, g_PowerOn, g_ChargerStart;
u8 g_LineId, g_StartCause;
u16 g_IntDialCode;
int g_Backlight;

namespace {
// One buffer serves every message built by Msg, so only the latest is valid; it is aligned so that
// it can be read through t_MsgHeader.
alignas(8) u8 ga_Msg[1024];

u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

// The vibrator's GPIO register.
u16 g_VibReg;
u16 VibRead(u32) { return g_VibReg; }
void VibWrite(u32, u16 v) { g_VibReg = v; }
const t_hostbus_Device k_Vibrator = {"vibrator", nullptr, nullptr, VibRead, VibWrite, nullptr, nullptr, nullptr};

// Takes over the message as the real receiver would: the bytes are copied before the release,
// because the block must not be read afterwards, and without the release TearDown would report it
// as kept.
void Record(u8 vp_To, u16 vp_Op, t_MsgHeader* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.push_back({vp_To, vp_Op, pp_Msg->v_Length, Bytes(b, b + pp_Msg->v_Length)});
  RtkReleaseMemory(pp_Msg);
}
}  // namespace

// The body starts at offset 12 and is cut to 1000 bytes, so at most 1012 of the 1024 are used. An
// empty body gives length 12.
u32 Msg(u16 vp_Op, const Bytes& vp_Body) {
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  if (!vp_Body.empty()) std::memcpy(ga_Msg + 12, vp_Body.data(), vp_Body.size() < 1000 ? vp_Body.size() : 1000);
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_Msg);
  h->v_Length = static_cast<u16>(12 + (vp_Body.size() < 1000 ? vp_Body.size() : 1000));
  h->v_OperationType = vp_Op;
  return rtk_PtrToU32(ga_Msg);
}

// Words are stored big-endian and counted in fours, so index 1 is bytes 4 to 7. The block must be
// one that SetUp created.
u32 Word(u16 vp_Block, u8 vp_Index) { return rtk_GetBe32(g_Blocks[vp_Block].data() + 4 * vp_Index); }
void SetWord(u16 vp_Block, u32 vp_Value, u8 vp_Index) { rtk_PutBe32(g_Blocks[vp_Block].data() + 4 * vp_Index, vp_Value); }

// Position 1 selects the first entry and 2 moves on by one, so entry 3 takes two moves. The
// position ends on the first entry, whatever it was before.
std::string Entry(u8 vp_Index) {
  lk3_1SetEditBufferPosition(1);
  for (u8 i = 1; i < vp_Index; ++i) lk3_1SetEditBufferPosition(2);
  const char* s = lk3_3ReadEditBuffer();
  lk3_1SetEditBufferPosition(1);
  return s != nullptr ? s : "<none>";
}

// Returns bit 3 of the register, so the result is 8 when running and 0 when not, never 1.
u16 Vibrator() { return hostbus_Read16(0xFFFF840A) & 8; }

t_mcc Op(u8 vp_Slot, u16 vp_Code, u16 a3, u16 a4) { return {MCC_TASK, vp_Slot, vp_Code, a3, a4, nullptr, 0}; }

void SetTest::SetUp() {
  rtkmsgtest::KernelTest::SetUp();
  g_Sent.clear();
  g_Reports.clear();
  g_Melodies.clear();
  g_Stops.clear();
  g_Timers.clear();
  g_Blocks.clear();
  const std::pair<u16, size_t> k_Sizes[] = {{0x0100, 24}, {0x0F01, 92}, {0x0F05, 12}, {0x0F06, 4},  {0x0F08, 76},
                                            {0x0F0A, 4},  {0x0F4B, 8},  {0x0F5D, 4},  {0x0F68, 12}, {0x0F7E, 4},
                                            {0x1501, 4},  {0x0910, 152}, {0x0911, 152}};
  for (const auto& [b, n] : k_Sizes) g_Blocks[b] = Bytes(n, 0);
  g_Saves = 0;
  g_InCall = g_LitCall = g_LowBattLcd = g_LowInfo = g_PowerOn = g_ChargerStart = false;
  g_LineId = 1;
  g_StartCause = 0;
  g_IntDialCode = 0;
  g_Backlight = -1;
  g_VibReg = 0;
  // Attached before the modules start, so that any register access during their start reaches
  // g_VibReg.
  hostbus_Attach(&k_Vibrator, 0xFFFF840Au, 0xFFFF840Bu);
  lk3_0InitEditBuffer();
  set0_0init();
  pap0_0init();
  // Taken last, so blocks the start-up code keeps are part of the baseline and not counted against
  // the test.
  v_Free = FreeClusters();
}

void SetTest::TearDown() {
  // Entries left in the edit buffer hold pool memory, so they are dropped before the count is
  // compared.
  lk3_0InitEditBuffer();
  EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
}

}  // namespace settest

using namespace settest;

// ---- spies

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_Rx, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Record(vp_Rx, vp_Op, pp_Msg);
  return 1;
}
u16 Rtk05_2SendMsgToProcess(t_ProcessIdentity, t_ProcessIdentity sp_Receiver, t_OperationType vp_Op,
                            t_MsgHeader* pp_Msg) {
  Record(rtk_IdentityProcess(sp_Receiver), vp_Op, pp_Msg);
  return RTK_OK;
}
void din3_0GeneralDefense(u8, u32 vp_Code) { g_Reports.push_back(vp_Code); }
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  auto i = g_Blocks.find(vp_Block);
  // A block that SetUp did not create is reported as a null pointer.
  return i == g_Blocks.end() ? nullptr : i->second.data();
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) {
    // Copies the block's full size, so the caller must supply that many bytes. The data may be the
    // block itself, changed in place, which memmove allows.
    std::memmove(p, pp_Data, g_Blocks[vp_Block].size());
    ++g_Saves;
  }
  return p;
}
void hmel1_20SendStartMessage(u8 vp_Id, u8 vp_Level, u8 vp_Priority, u8, u32, u8) {
  g_Melodies.push_back({vp_Id, vp_Level, vp_Priority});
}
void hmel1_21SendStopMessage(u8, u8 vp_StopType) { g_Stops.push_back(vp_StopType); }
u8 RtkStartTimer(t_TimerID vp_Id, u8, u32 vp_Count, u8, u32 vp_Precision) {
  // Timers are only recorded and never expire; a test runs the follow-up task itself.
  g_Timers.push_back({vp_Id, vp_Count, vp_Precision});
  return RTK_OK;
}
u16 ss1_35GetIntDialCodeForLangReset() { return g_IntDialCode; }
bool CheckInCallState() { return g_InCall; }
bool cal4_43IsCallInStateLcdOn() { return g_LitCall; }
u8 cal4_24GetLineId() { return g_LineId; }
bool hen7_73GetLowBattLevelState() { return g_LowBattLcd; }
bool check_low_info() { return g_LowInfo; }
bool CheckPowerOnState() { return g_PowerOn; }
bool lk_IsChargingPowerOn() { return g_ChargerStart; }
u8 CheckStartUpCause() { return g_StartCause; }
void lk4_BackLight(u8, u16 vp_OnSec, bool) { g_Backlight = vp_OnSec; }
