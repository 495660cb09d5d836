/*
 * Drives the network module's entry points from tests and stands in for the functions that module
 * calls. Op, Msg and the short wrappers build an entry's arguments; the spies at the end record
 * what the module sends or reports and serve its parameter blocks from g_Blocks. SetUp resets this
 * shared state before it runs net0_0init, so a test sets its own blocks and SIM values afterwards.
 */
#include "nettest.h"

#include <cstring>

#include "accessi.h"
#include "din3gd.h"
#include "look.h"
#include "rtke.h"

namespace nettest {

std::vector<Sent> g_Sent;
std::vector<u32> g_Reports;
std::map<u16, std::array<u8, 12>> g_Blocks;
int g_Saves;
u16 g_SimMcc, g_SimMnc;

namespace {
alignas(8) u8 ga_Msg[1024];

// SetUp keeps this sum after net0_0init and TearDown expects the same figure, so a pool block
// still held at the end of a test fails it.
u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}
}  // namespace

// Uses one static buffer, so the next call overwrites the message before. A body above 1012 bytes
// is cut; a 4-byte body gives v_Length 16.
u32 Msg(u16 vp_Op, const void* pp_Body, size_t vp_Size) {
  std::memset(ga_Msg, 0, sizeof ga_Msg);
  if (vp_Size > sizeof ga_Msg - 12) vp_Size = sizeof ga_Msg - 12;
  if (vp_Size != 0) std::memcpy(ga_Msg + 12, pp_Body, vp_Size);
  auto* h = reinterpret_cast<t_MsgHeader*>(ga_Msg);
  h->v_Length = static_cast<u16>(12 + vp_Size);
  h->v_OperationType = vp_Op;
  return rtk_PtrToU32(ga_Msg);
}

// Indexing the map creates a zeroed block when the number is unknown, and from then on the read
// spy finds it.
u32 Word(u16 vp_Block) { return rtk_GetBe32(g_Blocks[vp_Block].data()); }
void SetWord(u16 vp_Block, u32 vp_Value) { rtk_PutBe32(g_Blocks[vp_Block].data(), vp_Value); }

std::string Entry(u8 vp_Index) {
  lk3_1SetEditBufferPosition(1);
  for (u8 i = 1; i < vp_Index; ++i) lk3_1SetEditBufferPosition(2);
  const char* s = lk3_3ReadEditBuffer();
  lk3_1SetEditBufferPosition(1);
  return s != nullptr ? s : "<none>";
}

t_mcc Op(u16 vp_Code, u16 a3, u16 a4) { return {MCC_TASK, SG_NET, vp_Code, a3, a4, nullptr, 0}; }
bool If(u16 vp_Code, u16 a3) {
  const t_mcc m = Op(vp_Code, a3);
  return net0_4if(0, &m);
}
void Task(u16 vp_Code, u16 a3, u16 a4) {
  const t_mcc m = Op(vp_Code, a3, a4);
  net0_5task(&m);
}
void Request(u16 vp_Code, u16 a3) {
  const t_mcc m = Op(vp_Code, a3);
  net0_1bs(&m);
}
void Reply(u16 vp_Code, u8 vp_Kind, u32 vp_Msg) {
  const t_mcc m = Op(vp_Code);
  net0_2rp(vp_Msg, vp_Kind, &m);
}
void Ind(u16 vp_Code, u32 vp_Msg) {
  const t_mcc m = Op(vp_Code);
  net0_3ip(vp_Msg, &m);
}

void NetTest::SetUp() {
  rtkmsgtest::KernelTest::SetUp();
  g_Sent.clear();
  g_Reports.clear();
  g_Blocks.clear();
  // Other block numbers read as nullptr until a test adds them.
  for (u16 b : {0x0F05, 0x0701, 0x0F3B, 0x0F3C, 0x0F7E}) g_Blocks[b] = {};
  g_Saves = 0;
  g_SimMcc = 0x00F1;  // 001
  g_SimMnc = 0x10;    // 01
  v_upv_PhaseCPHS = 0;
  gv_DispCondition = 0;
  ResetLookFlag(60, 0xFFFFFFFFu);
  lk3_0InitEditBuffer();
  net0_0init();
  v_Free = FreeClusters();
}

void NetTest::TearDown() {
  lk3_0InitEditBuffer();
  EXPECT_EQ(FreeClusters(), v_Free) << "pool blocks kept";
}

}  // namespace nettest

using namespace nettest;

// ---- spies

u8 rap1_01SendAppiMessage(t_ProcessName, t_ProcessInstance, t_ProcessName vp_Rx, t_ProcessInstance,
                          t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  const u16 n = pp_Msg->v_Length;
  // Both copies are taken before the message is released; a length of 12 or less records an empty
  // body.
  g_Sent.push_back({vp_Rx, vp_Op, n, n > 12 ? Bytes(b + 12, b + n) : Bytes{}, Bytes(b, b + n)});
  RtkReleaseMemory(pp_Msg);
  return 1;
}
void din3_0GeneralDefense(u8, u32 vp_Code) { g_Reports.push_back(vp_Code); }
u8* hfd2_30ReadBlockNameInRamImage(u16 vp_Block) {
  auto i = g_Blocks.find(vp_Block);
  return i == g_Blocks.end() ? nullptr : i->second.data();
}
u8* hfd2_31SaveBlockNameInRamImage(u16 vp_Block, const u8* pp_Data) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p != nullptr) {
    // A save to an unknown block returns nullptr and is not counted.
    std::memmove(p, pp_Data, 12);
    ++g_Saves;
  }
  return p;
}
bool acc3_103CheckMccSimCard(u16 vp_Mcc) { return vp_Mcc == g_SimMcc; }
bool acc3_104CheckMncSimCard(u16 vp_Mnc) { return vp_Mnc == g_SimMnc; }
bool acc3_102CheckOperatorSimCard(u16 vp_Mcc, u16 vp_Mnc) {
  return acc3_103CheckMccSimCard(vp_Mcc) && acc3_104CheckMncSimCard(vp_Mnc);
}
