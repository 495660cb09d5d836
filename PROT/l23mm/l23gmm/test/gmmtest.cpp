/*
 * Runs GMM on the test kernel and plays all its neighbours in one process function. Every message
 * GMM sends to a neighbour lands in Neighbours, is appended to the fixture's list and, for SMM,
 * LLC management and SIM access, gets an answer sent back to GMM. The fixture's helpers work from
 * the other end: they build a message, a frame or a timer expiry for GMM and run the kernel until
 * it is handled. Both ends meet in g_Test, which SetUp must set before the tasks start. The smr2
 * functions at the end record GMM's direct calls into the SM side.
 */
#include "gmmtest.h"

#include <cstring>

#include <algorithm>

#include "dmm.h"
#include "rtktestcore.h"
#include "sm.h"

namespace gmmtest {

namespace {

// The neighbours' task has to stay more urgent than GMM's, so that messages are recorded and
// answered ahead of GMM's remaining work.
enum : u8 { NEIGHBOURS_TASK = 30, NEIGHBOURS_PRIO = 190, GMM_PRIO = 180 };

// The process function receives only the kernel object, so it finds the running fixture here. Null
// outside a test, when Neighbours drops what arrives.
GmmTest* g_Test;

using l3proctest::NewMessage;

void Answer(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(NewMessage(op, body, from, PROCESS_GMM));
}

// Answers from the card image. A file missing from the map gives status words 94 04, sent under
// the SIM access error operation but with SMM as the sender.
void Smm(const Received& r, std::map<u8, Bytes>& card) {
  if (r.body.empty()) return;
  const u8 index = r.body[0];
  const auto it = card.find(index);
  if (r.op == MOBI_SMM_BINARY_READ_REQ) {
    if (it == card.end()) {
      Answer(MOBI_SAP_BINARY_READ_ERR, {index, SAP_CAUSE_STATUS_WORDS, 0x94, 0x04}, PROCESS_SMM);
      return;
    }
    // A read answer is the file index, a zero octet, the length as 16 bits in the machine's own
    // order, then the content. LOCIGPRS gives 4 + 14 = 18 octets.
    Bytes b = {index, 0, 0, 0};
    const u16 n = static_cast<u16>(it->second.size());
    std::memcpy(&b[2], &n, 2);
    b.insert(b.end(), it->second.begin(), it->second.end());
    Answer(MOBI_SMM_BINARY_READ_CNF, b, PROCESS_SMM);
  } else if (r.op == MOBI_SMM_BINARY_UPDATE_REQ && r.body.size() >= 4) {
    if (it == card.end()) {
      Answer(MOBI_SAP_BINARY_UPDATE_ERR, {index, SAP_CAUSE_STATUS_WORDS, 0x94, 0x04}, PROCESS_SMM);
      return;
    }
    u16 n = 0;
    std::memcpy(&n, &r.body[2], 2);
    // The length stated in the request is cut to what its body really carries: a stated 20 with 14
    // octets behind the four-octet head stores 14.
    it->second.assign(r.body.begin() + 4, r.body.begin() + 4 + std::min<size_t>(n, r.body.size() - 4));
    Answer(MOBI_SMM_BINARY_UPDATE_CNF, {index}, PROCESS_SMM);
  }
}

// SIM access: RUN GSM ALGORITHM by the card's algorithm, reference and
// CKSN echoed; or held, or an error.
void SimAccess(const Received& r, GmmTest& t) {
  if (r.op != MOBI_SAP_RUN_GSM_ALGO_REQ || r.body.size() < 17) return;
  if (t.sap_fails) {
    Answer(MOBI_SAP_RUN_GSM_ALGO_ERR, {r.body[0], SAP_CAUSE_STATUS_WORDS, 0x98, 0x62}, PROCESS_SAP);
    return;
  }
  // Computed when the request arrives even if the answer is held, so a late answer still belongs
  // to its own RAND and reference.
  const Bytes b = l3proctest::RunGsmAlgo(r.body, 2);
  if (t.sap_holds) {
    t.sap_held.push_back(b);
  } else {
    Answer(MOBI_SAP_RUN_GSM_ALGO_CNF, b, PROCESS_SAP);
  }
}

// LLC: the frame's message recorded, LLC's calls into GMM, the frame released.
void Llc(const T_FsmMsg* m, Received& r, bool confirms) {
  if (m->v_OperationType == LLM_SUSPEND_REQ) {
    Answer(LLM_SUSPEND_CNF, r.body, PROCESS_LLM);
    return;
  }
  if (m->v_OperationType != LLM_UNITDATA_REQ) return;
  const auto* req = reinterpret_cast<const t_llm_UnitDataReq*>(m + 1);
  u8* f = req->p_FramePtr;
  // The copy goes into the record just added to the list, and must be made before the frame is
  // released below.
  r.frame.assign(f + f[GMM_FRAME_OFFSET], f + f[GMM_FRAME_OFFSET] + req->v_L3PDULgth);
  if (confirms) {
    gmm41_05ReStartT3314IfRunning();
    gmm41_06StartGMMrequestTimer(f[GMM_FRAME_TI], f[GMM_FRAME_PD], f[GMM_FRAME_MT], 0);
  }
  // The frame belongs to LLC once sent, so it is released whether or not sending is confirmed, and
  // only after the last read from it.
  dmm0_5ReleaseMemory(f);
}

const t_OperationDescriptor* Neighbours(t_RtkObject* pp_O) {
  if (pp_O->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  const t_MsgHeader* m = pp_O->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  // The message length includes the header; a shorter length counts as an empty body instead of
  // wrapping to a huge size.
  const size_t n = m->v_Length > sizeof(t_MsgHeader) ? m->v_Length - sizeof(t_MsgHeader) : 0;
  // Recorded before any answer, because the handlers below work on the list's last entry and Llc
  // fills in its frame.
  g_Test->got.push_back({m->v_OperationType, m->s_Receiver, Bytes(b, b + n), {}});
  switch (rtk_IdentityProcess(m->s_Receiver)) {
    case PROCESS_SMM: Smm(g_Test->got.back(), g_Test->card); break;
    case PROCESS_LLM: Llc(m, g_Test->got.back(), g_Test->llc_confirms); break;
    case PROCESS_SAP: SimAccess(g_Test->got.back(), *g_Test); break;
    default: break;
  }
  return nullptr;
}

// One descriptor serves every neighbour: SetUp enters it under nine process numbers, and
// Neighbours tells them apart by the message's receiver.
const t_ProcessDescriptor g_Processes[] = {
    {{.p_CFunction = Neighbours}, nullptr, RTK_PROCESS_FUNCTION, PROCESS_RR},
};
const t_TaskDescriptor g_Desc = {g_Processes, NEIGHBOURS_TASK, NEIGHBOURS_TASK, 1};

}  // namespace

SmrCalls smr;
const Bytes kRai = {0x00, 0xF1, 0x10, 0x00, 0x01, 0x05};
const Bytes kOtherRai = {0x00, 0xF1, 0x10, 0x00, 0x02, 0x07};
const Bytes kLoci = {0x12, 0x34, 0x56, 0x78, 0xAB, 0xCD, 0xEF, 0x00, 0xF1, 0x10, 0x00, 0x01, 0x05, 0x00};

void HoldImsi() {
  // Digits are packed low half first behind a type octet. 09 gives the first digit 0 and marks an
  // odd number of digits, then 10 10 give 0 1 0 1, and the last 10 ends the number with 0 1.
  const u8 imsi[8] = {0x09, 0x10, 0x10, 0x00, 0x00, 0x00, 0x00, 0x10};
  std::memcpy(a_mma_Imsi, imsi, 8);
  v_mma_ImsiLen = 8;
  // All FF means that no TMSI is held.
  std::memset(a_mma_Tmsi, 0xFF, 4);
}

void GmmTest::SetUp() {
  KernelTest::SetUp();
  smr = {};
  din3_GdClearReports();
  dmm0_0Init();
  // Set before the tasks are started below, as Neighbours discards messages while it is null.
  g_Test = this;
  for (u8 p : {PROCESS_MAC, PROCESS_RR, PROCESS_LLM, PROCESS_MM, PROCESS_SAP, PROCESS_CMR, PROCESS_SMR, PROCESS_SPN,
               PROCESS_SMM})
    s_ProcessImplementationTable[p] = {&g_Desc, 0};
  rtktest_HostProcess(PROCESS_GMM, s_gmm_Null);
  gmm44_08InitGmmBirth();
  gmm45_01ContextInit();
  HoldImsi();
  StartTask(NEIGHBOURS_TASK, NEIGHBOURS_PRIO, [] { Rtk05_1RunProcess(&g_Desc); });
  StartTask(7, GMM_PRIO, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(7)); });
}

void GmmTest::TearDown() {
  // Cleared first, so that nothing is recorded into a fixture that is going away. The messages
  // made by Input were never given to the kernel, so they are freed here.
  g_Test = nullptr;
  for (T_FsmMsg* m : kept_) RtkReleaseMemory(m);
}

void GmmTest::Inject(t_OperationType op, const Bytes& body, u8 from) {
  Rtk05_10SendFilledMsgToProcess(NewMessage(op, body, from, PROCESS_GMM));
  Run();
}

void GmmTest::Expire(t_OperationType vp_Timer) {
  // Starts the real timer identity for one tick and lets two pass, so GMM gets the expiry by the
  // kernel's own path even if the timer was not running.
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_GMM, vp_Timer), 7, 1, RTK_TIMER_ONE_SHOT, 0);
  Ticks(2);
  Run();
}

void* GmmTest::InjectFrame(const Bytes& l3, u8 ciphering) {
  // Room for a three-octet header, the message and one octet more. The offset of 3 in the
  // indication must match the header's size.
  auto* f = static_cast<u8*>(dmm0_9GetMemory(RTK_FIRST_DYN_POOL, 0, 3 + l3.size() + 1));
  std::memset(f, 0, 3);
  std::memcpy(f + 3, l3.data(), l3.size());
  Bytes body(offsetof(t_llm_UnitDataInd, v_FrameTrace), 0);
  t_llm_UnitDataInd ind{};
  ind.p_FramePtr = f;
  ind.v_L3PDULgth = static_cast<u16>(l3.size());
  ind.v_PDUOffset = 3;
  ind.v_Ciphering = ciphering;
  std::memcpy(body.data(), &ind, body.size());
  Inject(LLM_UNITDATA_IND, body, PROCESS_LLM);
  return f;
}

void GmmTest::Reset() {
  // The timers stop before the context is rebuilt, so that none left from an earlier case expires
  // into the new one.
  for (t_OperationType t : {T3302, T3310, T3311, T3312, T3314, T3321, T3330, TEXTINCTION}) gmm41_03StopTimer(t);
  gmm45_01ContextInit();
  std::memset(a_gmm_ForbiddenPlmnList, 0, sizeof a_gmm_ForbiddenPlmnList);
}

void GmmTest::Registered(u8 kind, u8 nmo) {
  Reset();
  // The 14 octets are P-TMSI (4), P-TMSI signature (3), RAI (6) and update status (1), the layout
  // of LOCIGPRS.
  std::memcpy(&s_gmm_SapGloci, kLoci.data(), 14);
  s_gmm_Ptmsi = {{0xF4, 0x12, 0x34, 0x56, 0x78}};
  std::memcpy(s_gmm_Rai.a_Lai, kRai.data(), 5);
  s_gmm_Rai.v_Rac = kRai[5];
  v_gmm_CellIdentity = 1;
  // Current and stored network mode start equal, so a following cell shows a mode change only if
  // it brings another mode.
  v_gmm_Nmo = v_gmm_StoredNmo = nmo;
  v_gmm_T3302Timeout = 10;
  v_gmm_GprsUpdateStatus = GMM_GU1;
  // Derived from the P-TMSI, so it has to come after the identity is set.
  v_gmm_Tlli = gmm_TlliOf(s_gmm_Ptmsi, true);
  v_gmm_ReqService = v_gmm_AttachType = kind;
  SetState(s_gmm_RegNormalService);
}

Bytes GmmTest::Cell(const Bytes& rai, u16 cell, u8 nmo, u8 camped, u8 t3212) {
  // The body has 14 octets: RAI at 0 to 5, the cell at 8 and 9 with its high octet first, T3212 at
  // 10, the camped value at 11 and the mode at 12.
  return Cat({rai, {0, 0, static_cast<u8>(cell >> 8), static_cast<u8>(cell), t3212, camped, nmo, 0}});
}

std::vector<Bytes> GmmTest::RegStates() const {
  std::vector<Bytes> v;
  // The indication carries class, cause and state in that order; the state is moved to the front.
  for (const Received& r : Of(CAPI_REG_STATE_IND)) v.push_back({r.body[2], r.body[0], r.body[1]});
  return v;
}

void GmmTest::AnswerHeldAlgorithms() {
  for (const Bytes& b : sap_held) Answer(MOBI_SAP_RUN_GSM_ALGO_CNF, b, PROCESS_SAP);
  // Emptied before the kernel runs, so that a request GMM makes while handling these answers can
  // be held anew and is not wiped.
  sap_held.clear();
  Run();
}

// The message is never queued; GMM's input pointer is aimed at it directly. The fixture keeps
// ownership until TearDown, so the code under test must not release it.
T_FsmMsg* GmmTest::Input(t_OperationType op, const Bytes& body, u8 from) {
  T_FsmMsg* m = NewMessage(op, body, from, PROCESS_GMM);
  kept_.push_back(m);
  p_gmm_InFsmMsgPtr = m;
  return m;
}

std::vector<Bytes> GmmTest::Frames() const {
  std::vector<Bytes> v;
  for (const Received& r : Of(LLM_UNITDATA_REQ)) v.push_back(r.frame);
  return v;
}

}  // namespace gmmtest

void smr2_12DataCnf(u8 vp_Ti, u8 vp_Pd, u8 vp_Mt) { gmmtest::smr.data_cnf.push_back({vp_Ti, vp_Pd, vp_Mt}); }
// The transaction is stored only while hold is set; otherwise the refusal leaves no trace in the
// records.
bool smr2_16StoreSmEntity(u8 vp_Ti, u8, u8) {
  if (gmmtest::smr.hold) gmmtest::smr.stored.push_back(vp_Ti);
  return gmmtest::smr.hold;
}
void smr2_17SetPdpActReqRau() { gmmtest::smr.held = true; }
bool smr2_18IsSetPdpActReqRau() { return gmmtest::smr.held; }
