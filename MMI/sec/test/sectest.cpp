/*
 * Gives the modules under test their own versions of the send, report, block, call-state and
 * settings functions, backed by globals that a test sets and reads. A test builds a reply with Msg
 * and hands its address to the module; what the module sends back ends in rap1_01SendAppiMessage,
 * which copies it to g_Sent and frees it. SetUp puts the globals back to known values before each
 * test, and TearDown compares the pool count with the one SetUp took.
 */
#include "sectest.h"

#include <cstring>

#include "din3gd.h"
#include "rtke.h"
#include "look.h"
#include "tipc.h"

namespace sectest {

std::vector<Sent> g_Sent;
std::vector<u32> g_Reports;
bool g_CallActive;
u8 g_Items[42];
u32 g_LockFlag, g_Mcc;
bool g_PowerOnTimer;
u8 g_Master[4];
u8 g_Settings[12], g_Password[12];
bool g_NoSection;
int g_Saves;
int g_Backlight;

namespace {
// Aligned because it is read and written through t_MsgHeader; there is one buffer, so an address
// from Msg is good until the next call.
alignas(8) u8 ga_Msg[1024];

u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}
}  // namespace

u32 Msg(u16 vp_Op, const Bytes& vp_Body, bool vp_Raw) {
  // Clears the whole buffer, so a short message has no bytes of a longer one behind it.
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  const size_t vl_At = vp_Raw ? sizeof(t_MsgHeader) : 12;
  if (!vp_Body.empty()) std::memcpy(ga_Msg + vl_At, vp_Body.data(), vp_Body.size());
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_Msg);
  // The length counts from the header's start: a body of six bytes placed at byte 12 gives 18.
  h->v_Length = static_cast<u16>(vl_At + vp_Body.size());
  h->v_OperationType = vp_Op;
  return rtk_PtrToU32(ga_Msg);
}

u32 Word(const u8* p, u8 i) { return rtk_GetBe32(p + 4 * i); }
void PutWord(u8* p, u8 i, u32 v) { rtk_PutBe32(p + 4 * i, v); }

std::string Entry(u8 vp_Index) {
  lk3_1SetEditBufferPosition(1);
  for (u8 i = 1; i < vp_Index; ++i) lk3_1SetEditBufferPosition(2);
  const char* s = lk3_3ReadEditBuffer();
  return s != nullptr ? s : "<none>";
}

void SetEntry1(const char* pp_Text) {
  // Starting afresh drops the other entries too, so entry 2 has to be filled after this call.
  lk3_0InitEditBuffer();
  lk3_1SetEditBufferPosition(1);
  lk3_2WriteEditBuffer(pp_Text);
}

void SecTest::SetUp() {
  rtkmsgtest::KernelTest::SetUp();
  g_Sent.clear();
  g_Reports.clear();
  g_CallActive = false;
  std::memset(g_Items, 0, sizeof g_Items);
  g_LockFlag = 0;
  g_Mcc = 0x262;
  g_PowerOnTimer = false;
  std::memset(g_Master, 0, sizeof g_Master);
  std::memset(g_Settings, 0x5A, sizeof g_Settings);
  PutWord(g_Settings, 1, 0x12340000);
  std::memset(g_Password, 0xA5, sizeof g_Password);
  PutWord(g_Password, 0, 0x0FFFFFFF);
  g_NoSection = false;
  g_Saves = 0;
  g_Backlight = -1;
  lk3_0InitEditBuffer();
  // Counted last, so that whatever the resets take or free is part of the baseline.
  v_Free = FreeClusters();
}

void SecTest::TearDown() {
  // Emptied before counting, so that text a test left there is not taken for a leak.
  lk3_0InitEditBuffer();
  EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
}

}  // namespace sectest

using namespace sectest;

// ---- spies

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_Rx, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  g_Sent.push_back({vp_Rx, vp_Op, pp_Msg->v_Length, Bytes(b + 12, b + pp_Msg->v_Length)});
  // The receiver owns the message; without this release the count in TearDown would differ.
  RtkReleaseMemory(pp_Msg);
  return 1;
}
void din3_0GeneralDefense(u8, u32 vp_Code) { g_Reports.push_back(vp_Code); }
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  if (g_NoSection) return nullptr;
  return vp_Block == 0x0804 ? g_Settings : vp_Block == 0x080B ? g_Password : nullptr;
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  // Going through the reader makes saving fail whenever reading does; memmove allows the data to
  // be the block itself.
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) {
    std::memmove(p, pp_Data, 12);
    ++g_Saves;
  }
  return p;
}
bool cal4_3IsCallInState(u8 vp_State) { return vp_State == 5 && g_CallActive; }
u8* set1_0read_eeprom(u8 vp_Id) {
  static u8 v;
  // One byte serves every item, so a caller must use the value before it reads the next.
  v = vp_Id < sizeof g_Items ? g_Items[vp_Id] : 0;
  return &v;
}
u32 Get_Lock_Flag() { return g_LockFlag; }
u32 spc3_61CheckCurrentMcc() { return g_Mcc; }
bool CheckPowerOnTimerState() { return g_PowerOnTimer; }
void lk4_BackLight(u8, u16 vp_OnSec, bool) { g_Backlight = vp_OnSec; }
void Tipc10_ReadMasterSecurityRecord() {
  std::memcpy(&p_TipcSecInitSharedMemory->gv_PhoneLock_Master, g_Master, sizeof g_Master);
}
