/*
 * The fixture runs the interpreter and ATPCTM as real kernel tasks and puts host functions in the
 * place of their neighbours. Those functions append what they receive to one log, g_Seen, and the
 * query methods (Output, ControlBytes, Sent) read their answers from it. Pc, Line and To53 build a
 * message with Send and then let the tasks run, so its effects can be checked as soon as the call
 * returns. SetUp has to bring up the store, the tasks and the PC connection in that order before a
 * test sends anything.
 */
#include "atptest.h"

#include <cstring>

#include "rtkmsgtest.h"

namespace atptest {

Mmi AtpTest::g_Mmi = Mmi::Grant;
u8 AtpTest::g_Inhibit = 0;
// SetUp resets the other three settings but not this one, so it has to be chosen before SetUp runs
// and it survives Restart.
const char* AtpTest::g_Image = nullptr;
bool AtpTest::g_Drain = false;

namespace {

std::vector<Seen> g_Seen;
// Index in g_Seen of the first entry Output has not looked at yet. It goes back to 0 whenever
// SetUp starts a new log.
size_t g_OutputRead;
constexpr u8 kTask = 15;

// Copies the whole message, header included, so an entry does not depend on the kernel's block
// afterwards.
void Keep(const t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m);
  g_Seen.push_back({rtk_IdentityProcess(m->s_Transmitter), rtk_IdentityProcess(m->s_Receiver), m->v_OperationType,
                    std::vector<u8>(b, b + m->v_Length)});
}

// Also installed by Supervisors and Watch for other processes, which is why the drain below checks
// the receiver as well as the operation.
const t_OperationDescriptor* MisPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  Keep(m);
  if (AtpTest::g_Drain && m->v_OperationType == MOBI_MIS_DATA_TO_SEND_REQ &&
      rtk_IdentityProcess(m->s_Receiver) == PROCESS_MIS) {
    // What the read function gives is kept as one data request.
    const auto* r = reinterpret_cast<const t_mis_DataToSendReq*>(m);
    // The record starts as a zeroed request header and the payload grows behind it, giving the
    // layout Output expects.
    std::vector<u8> b(sizeof(t_mis_DataReq), 0);
    u8 al_Data[256];
    u8 vl_Control = 0;
    u16 n;
    // The read function hands over at most 256 bytes a call and ends with 0, so 300 waiting bytes
    // take at least two rounds.
    while (r->p_ReadFunctionToCall != nullptr &&
           (n = r->p_ReadFunctionToCall(sizeof al_Data, &vl_Control, al_Data)) != 0)
      b.insert(b.end(), al_Data, al_Data + n);
    // The pointer is taken after the loop because the inserts can move the vector's storage.
    auto* d = reinterpret_cast<t_mis_DataReq*>(b.data());
    d->v_Length = static_cast<u16>(b.size() - sizeof(t_mis_DataReq));
    g_Seen.push_back({PROCESS_ATPCTM, PROCESS_MIS, MOBI_MIS_DATA_REQ, b});
    // The confirmation carries transaction 1, the one SetUp connected.
    t_mis_Port sl_Cnf{};
    sl_Cnf.v_ManTransactionId = 1;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), rtk_MakeIdentity(0, PROCESS_ATPCTM), MOBI_MIS_DATA_TO_SEND_CNF,
                sl_Cnf);
  }
  return nullptr;
}

const t_OperationDescriptor* MmiPlayer(t_RtkObject* o) {
  if (o->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = o->u_ReceivedObj.p_MessageAddress;
  Keep(m);
  // The message is already kept at this point, so a test with a silent MMI can still find the
  // indication through Sent.
  if (AtpTest::g_Mmi == Mmi::Silent) return nullptr;
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_MMI);
  if (m->v_OperationType == MAPI_ATP_CONNECT_IND) rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_CONNECT_RSP);
  if (m->v_OperationType == MAPI_ATP_DISCONNECT_IND) rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_DISCONNECT_RSP);
  if (m->v_OperationType == MAPI_ATP_GET_PERMISSION_IND) {
    t_atp_GetPermissionRsp r{};
    r.v_InhibitActions = AtpTest::g_Inhibit;
    rtk_SendMsg(vl_Self, m->s_Transmitter, MAPI_ATP_GET_PERMISSION_RSP, r);
  }
  return nullptr;
}

// Allocates header plus body and fills in the length; callers give just the bytes that follow
// t_MsgHeader.
void Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  const u16 n = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(n));
  if (!vp_Body.empty()) std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  m->v_Length = n;
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

// Eight bytes of fixed fields, then the text. For "AT\r" v_Length is 3 and the text starts at body
// offset 8, so the fields between the header and the data have to fill exactly 8 bytes.
std::vector<u8> DataBody(const std::string& vp_Bytes, u8 vp_Control) {
  std::vector<u8> b(sizeof(t_mis_DataInd) - sizeof(t_MsgHeader) + vp_Bytes.size());
  t_mis_DataInd h{};
  h.v_ManTransactionId = 1;
  h.v_ControlByte = vp_Control;
  h.v_Length = static_cast<u16>(vp_Bytes.size());
  std::memcpy(b.data(), reinterpret_cast<const u8*>(&h) + sizeof(t_MsgHeader), 8);
  std::memcpy(b.data() + 8, vp_Bytes.data(), vp_Bytes.size());
  return b;
}

}  // namespace

void AtpTest::SetUp() {
  g_Seen.clear();
  g_OutputRead = 0;
  g_Mmi = Mmi::Grant;
  g_Inhibit = 0;
  g_Drain = false;
  // The store is booted and the players are installed before any task is spawned, so the first
  // messages already find their receivers.
  hfdtest_Boot(g_Image);
  hfdtest_Start();
  rtktest_HostFunction(PROCESS_MIS, MisPlayer);
  rtktest_HostFunction(PROCESS_MMI, MmiPlayer);
  rtktest_HostProcess(PROCESS_ATP_PS, a_atp_Init);
  rtktest_HostProcess(PROCESS_ATPCTM, a_atpctm_Idle);
  ASSERT_EQ(rtktest_SpawnTask(8, 140, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(8)); }), RTK_OK);
  // Both instance inits run inside the task itself, ahead of its message loop.
  ASSERT_EQ(rtktest_SpawnTask(kTask, 150, [] {
              atp1_100InitInstance();
              atpctm1_0InitInstance();
              Rtk05_1RunProcess(rtktest_TaskDescriptor(kTask));
            }),
            RTK_OK);
  Run();
  // The SIM is accepted and the PC connects; the MMI accepts.
  To53(PROCESS_ACC, 0x220B, {0, 0, 0, 0, 128, 0, 0});
  t_mis_ConnectInd c{};
  c.v_ManTransactionId = 1;
  c.v_ObjectType = MIS_OBJ_BT_AT;
  c.v_PacketSize = 170;
  // Skips the 8 header bytes of the struct, since Send puts its own header in front of the body.
  To53(PROCESS_MIS, MOBI_MIS_CONNECT_IND,
       std::vector<u8>(reinterpret_cast<const u8*>(&c) + 8, reinterpret_cast<const u8*>(&c) + sizeof c));
  // Drops the traffic of the connection so that a test starts with an empty log. The free-block
  // baseline is taken after it, so blocks the open connection holds do not count as kept.
  g_Seen.clear();
  v_FreeAtStart = FreeBlocks();
}

void AtpTest::TearDown() {
  hfdtest_Tick(1000);  // the parameter store's write-behind
  // The pools are compared just for a passing test that ends in state 1, the other cases may still
  // hold blocks for good reason.
  if (!HasFailure() && State() == 1) {
    EXPECT_EQ(FreeBlocks(), v_FreeAtStart) << "pool blocks kept";
  }
}

// The ticks come before the power-off so that pending writes reach the image. SetUp then empties
// the log and restores the default MMI answers, so a test has to set g_Mmi, g_Inhibit and g_Drain
// again.
void AtpTest::Restart() {
  hfdtest_Tick(1000);
  hostnor_PowerOff();
  SetUp();
}

void AtpTest::Run(u32 vp_Ticks) {
  if (vp_Ticks != 0) hfdtest_Tick(vp_Ticks);
  rtktest_RunFor(1'000'000);
}

void AtpTest::Pc(const std::string& vp_Bytes) {
  Send(PROCESS_MIS, PROCESS_ATPCTM, MOBI_MIS_DATA_IND, DataBody(vp_Bytes, 0));
  Run();
}

void AtpTest::Line(const std::string& vp_Line) {
  Send(PROCESS_ATPCTM, PROCESS_ATP_PS, MAPI_ATPCTM_CMD_COMPLETE_REQ, DataBody(vp_Line, 0x80));
  Run();
}

void AtpTest::To53(u8 vp_From, t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  Send(vp_From, PROCESS_ATPCTM, vp_Op, vp_Body);
  Run();
}

// Moves g_OutputRead over the entries it passes, other messages included. A second call with no
// new traffic gives an empty string.
std::string AtpTest::Output() {
  std::string s;
  for (; g_OutputRead < g_Seen.size(); ++g_OutputRead) {
    const Seen& e = g_Seen[g_OutputRead];
    if (e.v_To != PROCESS_MIS || e.v_Op != MOBI_MIS_DATA_REQ) continue;
    const auto* r = reinterpret_cast<const t_mis_DataReq*>(e.a_Msg.data());
    s.append(reinterpret_cast<const char*>(r + 1), r->v_Length);
  }
  return s;
}

// Scans the whole log without moving Output's position. Index 9 counts from the start of the
// message, header included.
std::vector<u8> AtpTest::ControlBytes() {
  std::vector<u8> v;
  for (const Seen& e : g_Seen)
    if (e.v_To == PROCESS_MIS && e.v_Op == MOBI_MIS_DATA_REQ) v.push_back(e.a_Msg[9]);
  return v;
}

std::vector<Seen> AtpTest::Sent(u8 vp_To, t_OperationType vp_Op) {
  std::vector<Seen> v;
  for (const Seen& e : g_Seen)
    if (e.v_To == vp_To && e.v_Op == vp_Op) v.push_back(e);
  return v;
}

// Several of these processes can share a task, so the task numbers are collected without
// duplicates first. Tasks 15 and 8 are left out because SetUp already runs them.
void AtpTest::Supervisors() {
  static const u8 ka_Procs[] = {PROCESS_SPE, PROCESS_SPP, PROCESS_SPD,  PROCESS_SPN,
                               PROCESS_SPC, PROCESS_CLK, PROCESS_DCM, PROCESS_PPPS, PROCESS_DSM, PROCESS_SPM};
  std::vector<u8> vl_Tasks;
  for (u8 p : ka_Procs) {
    rtktest_HostFunction(p, MisPlayer);
    const u8 t = Rtk06_3DetermineTaskNumber(p);
    if (t == kTask || t == 8) continue;
    bool vl_Known = false;
    for (u8 k : vl_Tasks) vl_Known = vl_Known || k == t;
    if (!vl_Known) vl_Tasks.push_back(t);
  }
  // Static because the task bodies read it after this function has returned.
  static u8 s_Tasks[8];
  for (size_t i = 0; i < vl_Tasks.size() && i < 8; ++i) {
    s_Tasks[i] = vl_Tasks[i];
    switch (i) {  // the task body takes no argument
      case 0: rtktest_SpawnTask(s_Tasks[0], 160, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(s_Tasks[0])); }); break;
      case 1: rtktest_SpawnTask(s_Tasks[1], 161, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(s_Tasks[1])); }); break;
      case 2: rtktest_SpawnTask(s_Tasks[2], 162, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(s_Tasks[2])); }); break;
      case 3: rtktest_SpawnTask(s_Tasks[3], 163, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(s_Tasks[3])); }); break;
      default: break;
    }
  }
  Run();
}

// Shared tasks are recognised within one call, so processes on the same task belong in the same
// list.
void AtpTest::Watch(std::initializer_list<u8> vp_Processes) {
  static std::vector<u8> s_Spawned;
  s_Spawned.clear();
  for (u8 p : vp_Processes) {
    rtktest_HostFunction(p, MisPlayer);
    const u8 t = Rtk06_3DetermineTaskNumber(p);
    bool vl_Known = t == kTask || t == 8;
    for (u8 k : s_Spawned) vl_Known = vl_Known || k == t;
    if (vl_Known) continue;
    s_Spawned.push_back(t);
    rtktest_SpawnTask(t, static_cast<u8>(170 + s_Spawned.size()), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  }
  Run();
}

u8 AtpTest::State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &s);
  return atp1_StateCode(s);
}

// Adds up what is left in the pools: one with 10 clusters and 3 needed contributes 7.
u32 AtpTest::FreeBlocks() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

}  // namespace atptest
