/*
 * Runs the supervisor as a process and plays its neighbours. One peer task serves four processes
 * and copies each message it receives into the current fixture, found through g_Test, so one
 * fixture at a time can be live. The helpers build message bodies byte by byte and send them in
 * the order a real exchange takes: start-up steps first, then set-up request, restriction answer
 * and call control's answers. LastCapi and Pair then read back what the supervisor sent.
 */
#include "spctest.h"

#include <cstring>

#include "accessi.h"
#include "heci.h"
#include "sapi.h"
#include "spvneti.h"

namespace spctest {

namespace {

enum : u8 { PEER_TASK = 29, PEER_PRIO = 89, CODEC_SEMAPHORE = 39 };
constexpr u8 ka_Peers[] = {PROCESS_CMR, PROCESS_HAU, PROCESS_MEL, PROCESS_HECI};
SpcTest* g_Test;

const t_OperationDescriptor* Peer(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  // The bytes are copied from the header on, v_Length in all, so a test can read them whatever
  // later becomes of the message's memory.
  g_Test->got.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, std::vector<u8>(b, b + m->v_Length)});
  // Gives the semaphore as soon as the request is recorded, so a task waiting on it for this
  // request can go on.
  if (m->v_OperationType == HECI_MODIFY_BIT_REQ) RtkSemProduce(CODEC_SEMAPHORE);
  return nullptr;
}

t_ProcessDescriptor ga_Peers[sizeof ka_Peers];
const t_TaskDescriptor k_PeerTask = {ga_Peers, PEER_TASK, PEER_TASK, sizeof ka_Peers};

std::vector<u8> Bytes24(u32 v) { return {static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)}; }

template <typename T>
std::vector<u8> AfterHeader(const T& rp_Body) {
  const u8* b = reinterpret_cast<const u8*>(&rp_Body);
  // Skips the 12 header bytes, so T must begin with a header of that size.
  return std::vector<u8>(b + 12, b + sizeof rp_Body);
}

}  // namespace

Bytes Capi::V(u16 n) const {
  const u8* p = P(n);
  // The parameter's first byte is its length and the contents follow.
  return p == nullptr ? Bytes{} : Bytes(p + 1, p + 1 + p[0]);
}

std::string Capi::Number(u16 n) const {
  const Bytes v = V(n);
  std::string s;
  // Starts after the first content byte, which holds no digits. Each byte gives its low half
  // first, so 0x01 0x20 becomes 1002; an F half is filler and is skipped.
  for (size_t i = 1; i < v.size(); ++i)
    for (u8 d : {static_cast<u8>(v[i] & 0x0F), static_cast<u8>(v[i] >> 4)})
      if (d != 0x0F) s.push_back(static_cast<char>('0' + d));
  return s;
}

void SpcTest::SetUp() {
  SpvProcessTest::SetUp();
  RtkInitSem(CODEC_SEMAPHORE, 1, 255);
  for (u8 i = 0; i < sizeof ka_Peers; ++i) {
    ga_Peers[i] = {{.p_CFunction = Peer}, nullptr, RTK_PROCESS_FUNCTION, ka_Peers[i]};
    // The index must match the place in ga_Peers, as it picks the descriptor within the peer task.
    s_ProcessImplementationTable[ka_Peers[i]] = {&k_PeerTask, i};
  }
  // Set before the task starts, because Peer drops messages while this is null.
  g_Test = this;
  StartTask(PEER_TASK, PEER_PRIO, [] { Rtk05_1RunProcess(&k_PeerTask); });
  for (u8 f : {SPC_EF_ACMMAX, SPC_EF_ACM, SPC_EF_ECC}) Offer(f);
  v_spn_CurrRegState = 2;
}

// The supervisor fixture records what is sent to SPC: route it to the process.
void SpcTest::InitProcess() {
  const u8 vl_Task = rtktest_TaskOf(PROCESS_SPC);
  // A task's processes are numbered in a row, so the distance from the first one is the index
  // within the task.
  s_ProcessImplementationTable[PROCESS_SPC] = {&ga_rtktest_Tasks[vl_Task],
                                               static_cast<u8>(PROCESS_SPC - ka_rtktest_FirstProcess[vl_Task])};
  spc0_0Init();
}

void SpcTest::TearDown() {
  // Instances and charging records go back; timers stop.
  for (u8 i = 0; i < SPC_NB_CALLS; ++i) {
    // Runs over every index, used or not, and removes the duration timer before its instance goes.
    spc3_30DeleteCdurTimer(i);
    spc3_49KillInstance(i);
  }
  RtkStopTimer(spc_Timer(SPC_TIMER_GUARD));
  RtkStopTimer(spc_Timer(SPC_TIMER_AUDIO));
  // Cleared after the clean-up above, so messages that the peers take from here on are ignored.
  g_Test = nullptr;
  SpvProcessTest::TearDown();
}

void SpcTest::StartUp(u32 vp_Acm, u32 vp_AcmMax, const Bytes& vp_Ecc) {
  // The ECC step is answered in full before the AOC step starts. An empty vp_Ecc is answered with
  // status 94 04, file not found.
  Step(acc_StepOp(SPC_STEP_ECC), SPC_STEP_ECC);
  if (vp_Ecc.empty())
    SimErr(MOBI_SAP_BINARY_READ_ERR, SPC_EF_ECC, 0x94, 0x04);
  else
    ReadCnf(SPC_EF_ECC, vp_Ecc);
  Step(acc_StepOp(SPC_STEP_AOC), SPC_STEP_AOC);
  // ACM is answered as a record and ACMmax as a binary read, both as three bytes, high byte first:
  // 5 is 0, 0, 5.
  RecordCnf(SPC_EF_ACM, 1, Bytes24(vp_Acm));
  ReadCnf(SPC_EF_ACMMAX, Bytes24(vp_AcmMax));
}

void SpcTest::MoSetup(const char* pp_Number, u8 vp_From, u8 vp_Attempt, const char* pp_Dtmf) {
  t_spc_AppiMoSetupReq r{};
  r.v_RepeatCallAttemptNumber = vp_Attempt;
  r.v_CallType = SPC_CALL_TYPE_VOICE;
  // The structure starts zeroed and the copy stops one short, so the text always ends in a zero.
  std::strncpy(r.a_DtmfBuffer, pp_Dtmf, sizeof r.a_DtmfBuffer - 1);
  r.s_CalledNumber.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strncpy(r.s_CalledNumber.a_PhoneNumber, pp_Number, sizeof r.s_CalledNumber.a_PhoneNumber - 1);
  r.v_CugIndex = 0xFFFF;
  AppiToProc(APPI_CALL_MO_SETUP_REQ, AfterHeader(r), vp_From);
}

void SpcTest::RestrictionCnf(const char* pp_NumberAndDtmf) {
  t_upv_CheckRestrictionCnf a{};
  a.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.v_TonNpi = UPV_TONNPI_UNKNOWN;
  std::strncpy(a.u_RestrictionData.s_CallRestriction.s_PhoneNumAndDtmf.a_PhoneNumAndDtmf, pp_NumberAndDtmf, 44);
  Appi(PROCESS_ACC, process, SPV_CHECK_RESTRICTION_CNF, AfterHeader(a));
}

void SpcTest::Info(u8 vp_Ti, u8 vp_Kind, u8 vp_Event, const Bytes& vp_Data) const {
  // The length goes into one byte, so vp_Data may hold at most 255 bytes.
  Bytes b{vp_Ti, vp_Kind, vp_Event, static_cast<u8>(vp_Data.size())};
  b.insert(b.end(), vp_Data.begin(), vp_Data.end());
  FromCmr(CAPI_CALL_INFO_IND, b);
}

u8 SpcTest::ActiveMoCall(const char* pp_Number, u8 vp_Ti) {
  MoSetup(pp_Number);
  RestrictionCnf(pp_Number);
  SetupCnf(vp_Ti);
  const spvtest::Received* c = Last(PROCESS_MMI, APPI_CALL_MO_SETUP_CNF);
  // Byte 0 of the confirmation is the call identity; 0 means that no confirmation came.
  const u8 vl_Id = c != nullptr ? c->appi(0) : u8{0};
  Info(vp_Ti, 8, 64);
  Info(vp_Ti, 8, 32);
  FromCmr(CAPI_CALL_CONNECT_ACTIVE_IND, {vp_Ti, 0, 0});
  return vl_Id;
}

void SpcTest::IncomingSetup(u8 vp_Ti, const Bytes& vp_Bearer, bool vp_Channel) {
  Bytes b{vp_Ti, static_cast<u8>(vp_Bearer.size())};
  b.insert(b.end(), vp_Bearer.begin(), vp_Bearer.end());
  b.push_back(vp_Channel ? 1 : 0);
  if (vp_Channel) b.push_back(1);
  // Nine zero bytes mark parameters 3 to 11 as absent. With the default bearer and channel the
  // body is 1 + 4 + 2 + 9 = 16 bytes.
  for (u16 n = 3; n < 12; ++n) b.push_back(0);
  FromCmr(CAPI_CALL_SETUP_IND, b);
}

Capi SpcTest::LastCapi(t_OperationType vp_Op) const {
  Capi c;
  const spvtest::Received* r = Last(PROCESS_CMR, vp_Op);
  if (r == nullptr) return c;
  c.bytes = r->bytes;
  // Decodes the Capi's own copy, since parameters are later looked up through the table alone;
  // c.bytes must stay unchanged while the table is used.
  c.ok = guf3_1CapiDecodeMsg(vp_Op, reinterpret_cast<const t_MsgHeader*>(c.bytes.data()), &c.t);
  return c;
}

std::pair<u8, u8> SpcTest::Pair(u8 vp_Process, t_OperationType vp_Op) const {
  const spvtest::Received* r = Last(vp_Process, vp_Op);
  // The pair 0xEE, 0xEE shows that no such message was sent.
  if (r == nullptr) return {0xEE, 0xEE};
  return {r->appi(0), r->appi(1)};
}

}  // namespace spctest
