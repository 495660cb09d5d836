/*
 * Lets tests drive the framework's dispatcher and menu scripts on the host and see what they
 * called. A test builds a message or starts a script; the framework then calls through the
 * function tables at the end, whose entries append to g_Calls and take their answers from the
 * other g_ variables. Those variables are shared by the entries, the spies and the tests, so SetUp
 * puts them back to their defaults before each test. SetUp also notes the free pool clusters, and
 * TearDown hands back what the framework holds before it compares the count.
 */
#include "looktest.h"

#include <cstdio>

#include "din5reg.h"
#include "hostbus.h"
#include "tipc.h"

namespace looktest {

std::vector<std::string> g_Calls;
bool g_If[64];
u8 g_Rout = 2;
u16 g_Widget;
bool g_ContextStored;
std::vector<std::pair<u8, u8>> g_Stores;
u8 g_LinkAnswer;
std::vector<u16> g_Watchdog;
std::vector<t_MsgHeader> g_Sent;
void (*g_TaskHook)(u8, const t_mcc*);

namespace {

std::string Str(const char* pp_Format, unsigned a, unsigned b) {
  char s[48];
  std::snprintf(s, sizeof s, pp_Format, a, b);
  return s;
}

// The slot is a template argument because the call itself does not carry it. The record is
// slot/function code, so code 3 in slot 0 reads "bs 0/3".
template <u8 Slot>
void Bs(const t_mcc* m) {
  g_Calls.push_back(Str("bs %u/%u", Slot, m->v_attrib2));
}
template <u8 Slot>
void Rp(u32, u8 k, const t_mcc* m) {
  // The format uses only the slot; the 0 merely fills the second parameter of Str.
  g_Calls.push_back(Str("rp %u/", Slot, 0) + std::to_string(m->v_attrib2) + " k" + std::to_string(k));
}
template <u8 Slot>
void Ip(u32, const t_mcc* m) {
  g_Calls.push_back(Str("ip %u/%u", Slot, m->v_attrib2));
}
template <u8 Slot>
bool If(u32, const t_mcc* m) {
  g_Calls.push_back(Str("if %u/%u", Slot, m->v_attrib2));
  // The mask keeps the index inside the 64 answers, so code 70 shares the answer of code 6.
  return g_If[m->v_attrib2 & 63];
}
template <u8 Slot>
void Task(const t_mcc* m) {
  g_Calls.push_back(Str("task %u/%u", Slot, m->v_attrib2));
  // The hook comes after the record, so whatever it triggers appears later in g_Calls than the
  // task itself.
  if (g_TaskHook != nullptr) g_TaskHook(Slot, m);
}

void Watchdog16(u32, u16 v) { g_Watchdog.push_back(v); }
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Watchdog16, nullptr, nullptr, nullptr};

// Copies the header only. The record stays valid after the message is released, but the body
// cannot be read from it.
void RecordSend(t_MsgHeader* pp_Msg) { g_Sent.push_back(*pp_Msg); }

}  // namespace

// A pool of 10 clusters with 3 needed adds 7. Only the total is compared, before and after a test.
u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

// Each report ends with a blank, the last one too, so expected strings need it: "2:86030202 ". No
// reports give an empty string.
std::string Reports() {
  std::string out;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    out += Str("%u:%08X ", r.v_Level, r.v_Code);
  }
  return out;
}

void LookTest::SetUp() {
  KernelTest::SetUp();
  rtktest_HostProcess(PROCESS_MMI, a_lk_StandbyLook);
  g_Calls.clear();
  for (bool& b : g_If) b = false;
  g_Rout = 2;
  g_Widget = 0;
  g_ContextStored = false;
  g_Stores.clear();
  g_LinkAnswer = 0;
  g_Watchdog.clear();
  g_Sent.clear();
  g_TaskHook = nullptr;
  hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
  p_RtkProcessTracePoint2 = RecordSend;
  // Taken before the two state machines are initialised, so a block they take and keep counts as
  // kept at tear-down.
  v_FreeAtStart = FreeClusters();
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
}

void LookTest::TearDown() {
  // Everything the framework holds goes back: stored messages, the live and
  // parked edit buffers, the backup.
  lk5_3DeleteAllStoredMsg();
  lk3_RestoreBackupEditBuffer();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  // A derived fixture must release its own blocks before it calls this TearDown, otherwise they
  // are counted here.
  EXPECT_EQ(FreeClusters(), v_FreeAtStart) << "pool blocks kept";
  p_RtkProcessTracePoint2 = nullptr;
  hostbus_Reset();
}

// The length covers header and body: a body of 7 bytes after the header of 8 gives 15. The block
// belongs to the caller until Dispatch releases it.
t_MsgHeader* LookTest::Msg(u16 vp_Op, u8 vp_From, const Bytes& vp_Body) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  m->v_Length = len;
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, vp_From);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  return m;
}

t_MsgHeader* LookTest::Key(u8 vp_Key, u8 vp_Digit, u8 vp_Press) {
  // The body carries the press before the digit, the reverse of the parameter order. The key sits
  // at body offset 4, behind four zero bytes.
  return Msg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, {0, 0, 0, 0, vp_Key, vp_Press, vp_Digit});
}

size_t LookTest::Dispatch(t_MsgHeader* pp_Msg) {
  const size_t before = g_Watchdog.size();
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk1_0dispatch(&o);
  // The caller's pointer is dead after this. A handler that keeps the message needs a reference of
  // its own.
  RtkReleaseMemory(pp_Msg);
  // The register log is never cleared here; the result is the growth during this one dispatch.
  return g_Watchdog.size() - before;
}

size_t LookTest::DispatchTimer(u32 vp_Id) {
  const size_t before = g_Watchdog.size();
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  o.u_ReceivedObj.v_TimerID = vp_Id;
  lk1_0dispatch(&o);
  return g_Watchdog.size() - before;
}

void LookTest::DrainMmiTask() {
  // Messages left waiting for the task would hold their pool blocks and upset the count in
  // TearDown. Objects other than messages are taken and ignored.
  StartTask(LK_MMI_TASK, 200, [] {
    for (;;) {
      st_RtkObject o{};
      if (RtkReceive(LK_MMI_TASK, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
        RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
    }
  });
}

void LookTest::Start(const t_mcc* pp_Script) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  // The current message must be replaced before the script starts, or its first instructions could
  // still see the one from an earlier dispatch.
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}

u32 LookTest::StoredCount() {
  u32 n = 0;
  // An entry is in use when its v_Inparam is not zero; the comparison adds 1 for each.
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) n += e.s_mes.v_Inparam != 0;
  return n;
}

// The order is that of the table's entries, which need not be the order of arrival.
std::vector<u16> LookTest::StoredOps() {
  std::vector<u16> v;
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable)
    if (e.s_mes.v_Inparam != 0) v.push_back(e.s_mes.v_OperationType);
  return v;
}

}  // namespace looktest

using namespace looktest;

// ---- test modules in the slots
namespace {
// Row 3 is 0x2D19 and 0x2D1A. Row 6 has a confirmation, 0x2D31, but 0 in place of an error.
t_ce ga_TestCal[9] = {{Cnf(0), Err(0)}, {Cnf(1), Err(1)}, {Cnf(2), Err(2)}, {Cnf(3), Err(3)}, {Cnf(4), Err(4)},
                      {Cnf(5), Err(5)}, {Cnf(6), 0},      {Cnf(7), Err(7)}, {Cnf(8), Err(8)}};
t_ce ga_TestNet[5] = {{0, 0}, {0x2C21, 0x2C22}, {0, 0}, {0, 0}, {0, 0}};
t_ce ga_TestDir[27] = {};
struct InitDir {
  // Sets row 10 before main runs; the other 26 rows stay zero.
  InitDir() { ga_TestDir[10] = {0x2A51, 0x2A52}; }
} s_InitDir;
}  // namespace

// Conditions and tasks of the SIM access (4), settings (10), organiser (18)
// and infrared (19) slots are recorded too; infrared request 2 is answered
// by 0x5209 / 0x520A.
t_ce ga_TestSmtp[15] = {{0, 0}, {0, 0}, {0x5209, 0x520A}};
// The position in the list is the slot, so the template argument must match it: Bs<19> stands
// twentieth. Slots without a recorder hold null.
const bs_func bs_func_tab[SG_NB] = {Bs<0>, Bs<1>, nullptr, nullptr, nullptr, Bs<5>, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, Bs<19>};
const rp_func rp_func_tab[SG_NB] = {Rp<0>, Rp<1>, nullptr, nullptr, nullptr, Rp<5>, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, Rp<19>};
// The list stops at slot 5; the entries behind it are null by the language's rules.
const ip_func ip_func_tab[SG_NB] = {Ip<0>, Ip<1>, nullptr, nullptr, nullptr, Ip<5>};
const if_func if_func_tab[SG_NB] = {If<0>, If<1>, nullptr, nullptr, If<4>, If<5>, nullptr, nullptr, nullptr,
                                    nullptr, If<10>, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    If<18>};
// Slot 8 records its tasks as well, though it has no entry in the other tables.
const task_func task_func_tab[SG_NB] = {Task<0>, Task<1>, nullptr, nullptr, Task<4>, Task<5>, nullptr, nullptr,
                                        Task<8>, nullptr, Task<10>, nullptr, nullptr, nullptr, nullptr, nullptr,
                                        nullptr, nullptr, Task<18>};
t_ce* const ga_CnfErrTable[SG_NB] = {ga_TestCal, ga_TestNet, nullptr, nullptr, nullptr, ga_TestDir, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr, nullptr, ga_TestSmtp};

// ---- spies in place of the parts not built yet
u8 lk1_1rout_fsm() { return g_Rout; }
u16 lk6_context_event_parser(t_mes*) { return g_Widget; }
void lk1_3root_fsm() {
  char s[16];
  // A timer has no operation, so it is logged as "root 0"; a message shows its operation in hex,
  // such as "root 2D81".
  std::snprintf(s, sizeof s, "root %X", s_mes.v_IsTimer ? 0u : s_mes.v_OperationType);
  g_Calls.push_back(s);
}
bool lk6_3IsContextStored(u8) { return g_ContextStored; }
void lk6_1RestoreContext(u8, u8) {
  // A context can be restored once: the flag drops here, and lk6_3IsContextStored answers false
  // until a test sets it again.
  g_ContextStored = false;
  g_Calls.push_back("restore ctx");
}
void lk6_0StoreContext(u8 vp_Type, u8 vp_Display) {
  g_Calls.push_back("store ctx");
  // g_Calls shows when the store happened among the other calls, g_Stores with which arguments.
  looktest::g_Stores.push_back({vp_Type, vp_Display});
}
void generate_key_tone(u8 vp_Id) { g_Calls.push_back("tone " + std::to_string(vp_Id)); }
void lk1_4idle_screen() { g_Calls.push_back("idle"); }
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return g_LinkAnswer; }
// The input pop-ups light the display: recorded.
void lk4_BackLight(u8, u16, bool) { g_Calls.push_back("backlight"); }
