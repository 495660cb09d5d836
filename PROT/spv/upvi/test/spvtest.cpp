/*
 * Collects the messages that supervisor code sends and plays its peers by sending it answers.
 * Set-up first copies start images back over global RAM, then fills the process table so that one
 * task runs the recorder processes, and counts the held pool blocks last. Send posts a message in
 * a pool block; one for a recorder reaches Record, which appends a copy to the fixture's got,
 * where Last, Count and Requested look it up. SpvProcessTest adds a hosted process in a second
 * task and compares its pool use at the end with that after its start.
 */
#include "spvtest.h"

#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "hfdfmm.h"
#include "rapi.h"
#include "rapparam.h"
#include "spvcomi.h"
#include "spvneti.h"
#include "tipc.h"
#include "upvi.h"

namespace spvtest {

u32 g_CurrentMcc = 0;
u16 g_VisitedMcc = 0xFFFF;

namespace {

enum : u8 { RECORDER_TASK = 30, RECORDER_PRIO = 90 };
constexpr u8 k_NbRecorders = sizeof ka_Recorders;

// Record is a plain function called without a fixture, so it finds the running test here; while
// this is null it keeps nothing.
SpvTest* g_Test;

const t_OperationDescriptor* Record(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  // The bytes are copied, so an entry stays readable whatever becomes of the message block.
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, std::vector<u8>(b, b + m->v_Length)});
  if (g_Test->on_receive) g_Test->on_receive(m);
  // on_receive has run by now and could still read the image. The length test keeps the pointer
  // field from being read past the end of a shorter message.
  if (m->v_OperationType == MOBI_FMM_SAVE_BLOCKNAME_RAM_REQ && m->v_Length >= sizeof(t_fmm_SaveBlockNameRamReq))
    RtkReleaseMemory(rtk_U32ToPtr(reinterpret_cast<t_fmm_SaveBlockNameRamReq*>(m)->p_DataToWrite));
  return nullptr;
}

t_ProcessDescriptor ga_Processes[k_NbRecorders];
const t_TaskDescriptor k_Task = {ga_Processes, RECORDER_TASK, RECORDER_TASK, k_NbRecorders};

// RAM of the router, the file table and the placeholders as every start finds it.
struct t_Image {
  void* p_At;
  std::vector<u8> a_Bytes;
};
template <typename T>
t_Image Keep(T& rp_Object) {
  const u8* b = reinterpret_cast<const u8*>(&rp_Object);
  return {&rp_Object, std::vector<u8>(b, b + sizeof rp_Object)};
}
// Taken while this file's statics are initialised, before a test can change the variables. Keep
// copies the raw bytes of the object itself, hence the dereference in the last entry: the pointer
// alone would restore nothing of the shared memory.
const std::vector<t_Image> g_Images = {
    Keep(a_rap_BroadcastedMessages), Keep(a_rap_CnfBroadcastedAsInd), Keep(a_rap_ProcessesToBroadcastTo),
    Keep(a_upv_StatusOfFile),        Keep(v_upv_SimPhase),            Keep(v_upv_PhaseCPHS),
    Keep(s_upv_SimAccessRights),     Keep(v_upv_NbFloatingDigits),    Keep(p_upv_CheckGsmString),
    Keep(a_upv_HashTableUCS2),       Keep(g_CurrentMcc),              Keep(g_VisitedMcc),
    Keep(*p_TipcSecInitSharedMemory),
};

}  // namespace

void SpvTest::SetUp() {
  KernelTest::SetUp();
  ResetTables();
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  for (u8 i = 0; i < k_NbRecorders; ++i) {
    ga_Processes[i] = {{.p_CFunction = Record}, nullptr, RTK_PROCESS_FUNCTION, ka_Recorders[i]};
    // A hosted process keeps its own place.
    if (ka_Recorders[i] != hosted) s_ProcessImplementationTable[ka_Recorders[i]] = {&k_Task, i};
  }
  // Set before the task starts, because Record drops what arrives while it is null.
  g_Test = this;
  StartTask(RECORDER_TASK, RECORDER_PRIO, [] { Rtk05_1RunProcess(&k_Task); });
  din3_GdClearReports();
  // Held() subtracts held_at_start, which is still 0 in a new fixture, so this stores the plain
  // count. It comes last so that blocks taken by the set-up do not count as the test's.
  held_at_start = Held();
}

void SpvTest::TearDown() { g_Test = nullptr; }

void SpvTest::ResetTables() {
  // The images go first: copied back after the two initialisers, they would undo what these write
  // to the same RAM.
  for (const t_Image& i : g_Images) std::memcpy(i.p_At, i.a_Bytes.data(), i.a_Bytes.size());
  rap1_7Init();
  upv5_11InitUCSHashTable();
}

t_MsgHeader* SpvTest::NewMsg(u16 vp_Length, u8 vp_First) {
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  m->v_Length = vp_Length;
  u8* b = reinterpret_cast<u8*>(m);
  // With the 8-byte header, NewMsg(12) fills bytes 8 to 11 with 1, 2, 3, 4; the values wrap after
  // 255.
  for (u16 i = sizeof(t_MsgHeader); i < vp_Length; ++i) b[i] = static_cast<u8>(vp_First + i - sizeof(t_MsgHeader));
  return m;
}

std::vector<u32> SpvTest::Gd() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

std::vector<u8> SpvTest::GdLevels() {
  std::vector<u8> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Level);
  return v;
}

int SpvTest::Held() const {
  int n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n - held_at_start;
}

void SpvTest::Send(u8 vp_From, u8 vp_To, t_OperationType vp_Op, std::vector<u8> vp_Body) {
  const u16 vl_Length = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  t_MsgHeader* m = static_cast<t_MsgHeader*>(RtkGetMemory(vl_Length));
  m->v_Length = vl_Length;
  if (!vp_Body.empty()) std::memcpy(m + 1, vp_Body.data(), vp_Body.size());
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, vp_To), vp_Op, m);
}

void SpvTest::Appi(u8 vp_From, u8 vp_To, t_OperationType vp_Op, std::vector<u8> vp_Body) {
  // Four zero bytes after the 8-byte kernel header make up the 12-byte header.
  vp_Body.insert(vp_Body.begin(), 4, 0);
  Send(vp_From, vp_To, vp_Op, std::move(vp_Body));
}

const Received* SpvTest::Last(u8 vp_Process, t_OperationType vp_Op) const {
  // Searches from the newest entry back. The result points into got, so it may dangle once another
  // message is recorded.
  for (auto i = got.rbegin(); i != got.rend(); ++i)
    if (i->op == vp_Op && i->process() == vp_Process) return &*i;
  return nullptr;
}

size_t SpvTest::Count(u8 vp_Process, t_OperationType vp_Op) const {
  size_t n = 0;
  for (const Received& r : got) n += r.op == vp_Op && r.process() == vp_Process;
  return n;
}

namespace {
enum : u8 { PROCESS_TASK = 14, PROCESS_PRIO = 100 };
}

void SpvProcessTest::SetUp() {
  SpvTest::SetUp();
  s_upv_SimAccessRights = {UPV_SIM_ACCESS_NORMAL, 1, 0};
  s_upv_SpvState = {};
  // The process must be hosted before its task starts, since the task body captures nothing and
  // fetches its descriptor by task number.
  rtktest_HostProcess(process, initial);
  StartTask(PROCESS_TASK, PROCESS_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(PROCESS_TASK)); });
  InitProcess();
  held_base = Held();
}

void SpvProcessTest::TearDown() {
  EXPECT_EQ(Held(), held_base);
  SpvTest::TearDown();
}

void SpvProcessTest::ReadCnf(u8 vp_IndexId, const Bytes& vp_Data, u8 vp_From) const {
  // The length goes low byte first: 300 bytes of data give 0x2C, 0x01.
  Bytes b{vp_IndexId, 0, static_cast<u8>(vp_Data.size()), static_cast<u8>(vp_Data.size() >> 8)};
  b.insert(b.end(), vp_Data.begin(), vp_Data.end());
  const t_OperationType vl_Op = vp_From == PROCESS_SAP ? t_OperationType{0x14C9} : t_OperationType{0x2FC9};
  Send(vp_From, process, vl_Op, b);
}

void SpvProcessTest::UpdateCnf(u8 vp_IndexId, u8 vp_From) const {
  Send(vp_From, process, vp_From == PROCESS_SAP ? t_OperationType{0x14D1} : t_OperationType{0x2FD1}, {vp_IndexId});
}

void SpvProcessTest::RecordCnf(u8 vp_IndexId, u8 vp_Record, const Bytes& vp_Data) const {
  Bytes b{vp_IndexId, vp_Record, static_cast<u8>(vp_Data.size())};
  b.insert(b.end(), vp_Data.begin(), vp_Data.end());
  Send(PROCESS_SAP, process, 0x14B1, b);
}

void SpvProcessTest::SimErr(t_OperationType vp_Op, u8 vp_IndexId, u8 vp_Sw1, u8 vp_Sw2) const {
  Send(PROCESS_SAP, process, vp_Op, {vp_IndexId, 0x47, vp_Sw1, vp_Sw2});
}

void SpvProcessTest::Offer(u8 vp_IndexId, bool vp_Offered) {
  t_upv_FileStatus& r = a_upv_StatusOfFile[vp_IndexId];
  r.v_Activation = vp_Offered ? UPV_STATUS_YES : UPV_STATUS_NO;
  r.v_Invalidation = UPV_STATUS_YES;
  r.v_AccessRead = UPV_AC_CHV1;
  r.v_AccessWrite = UPV_AC_CHV1;
}

void SpvProcessTest::Block(u16 vp_Block, const Bytes& vp_Bytes) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  std::memcpy(p, vp_Bytes.data(), vp_Bytes.size());
}

SpvProcessTest::Bytes SpvProcessTest::Stored(u16 vp_Block, size_t vp_Count) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return Bytes(p, p + vp_Count);
}

const t_OperationDescriptor* SpvProcessTest::State() const {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(process, 0, &s);
  return s;
}

SpvProcessTest::Bytes SpvProcessTest::Requested(t_OperationType vp_Op) const {
  // Comparing the low byte alone lets one primitive match both peers: 0x14C8 also finds 0x2FC8. A
  // message without a body and no message at all both give an empty result.
  for (auto i = got.rbegin(); i != got.rend(); ++i)
    if ((i->op & 0xFF) == (vp_Op & 0xFF) && (i->process() == PROCESS_SAP || i->process() == PROCESS_SMM))
      return Bytes(i->bytes.begin() + sizeof(t_MsgHeader), i->bytes.end());
  return {};
}

}  // namespace spvtest

// The call and network supervisors' answers, as the test sets them.
u32 spc3_61CheckCurrentMcc() { return spvtest::g_CurrentMcc; }
u16 spn1_141GetVisitedMcc() { return spvtest::g_VisitedMcc; }
