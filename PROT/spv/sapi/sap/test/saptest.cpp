/*
 * Runs SAP in its own kernel task and plays both sides around it, so that a test can script the
 * card and inspect each reply. A test's message goes through ToSap to SAP; what SAP sends to
 * PROCESS_HSMC arrives in Driver, and what it sends to the peer processes arrives in Peer. Both
 * record into the current SapTest through g_Test, which SetUp sets before any task starts and
 * TearDown clears. With hold set, commands pile up until Pump or Answer replies.
 */
#include "saptest.h"

#include "din3gd.h"
#include "rapi.h"
#include "rtkpool.h"

// Clear() leaves these bytes alone; SetUp empties them.
std::vector<u8> saptest::g_SimNo;
void dpram_send_SIM_NO(u8 vp_Present) { saptest::g_SimNo.push_back(vp_Present); }

namespace saptest {

namespace {

enum : u8 { SAP_TASK = 8, SAP_PRIO = 150, PEER_PRIO = 120 };
constexpr u8 ka_Peers[] = {PROCESS_ACC, PROCESS_STK, PROCESS_SPE, PROCESS_SPN, PROCESS_GMM, PROCESS_SMM, PROCESS_TAT};
constexpr u8 ka_PeerTasks[] = {7, 11, 14, 15, 17};

SapTest* g_Test;

// Copies v_Length bytes, header included, so the record doesn't depend on the kernel's message
// block.
Msg Keep(const t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m);
  return {m->s_Transmitter, m->s_Receiver, m->v_OperationType, std::vector<u8>(b, b + m->v_Length)};
}

// The sender identity matters: SAP addresses its answer to it, so it decides which process
// receives the reply.
void ToSap(t_OperationType vp_Op, const std::vector<u8>& vp_Body, t_ProcessIdentity vp_From) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = rtk_NewMsg<t_MsgHeader>(len);
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  Rtk05_2SendMsgToProcess(vp_From, rtk_MakeIdentity(0, PROCESS_SAP), vp_Op, m);
}

void FromHsmc(t_OperationType vp_Op, const std::vector<u8>& vp_Body) {
  ToSap(vp_Op, vp_Body, rtk_MakeIdentity(0, PROCESS_HSMC));
}

void Take(SapTest& t, const t_MsgHeader* m) {
  const u8* b = reinterpret_cast<const u8*>(m + 1);
  saptest::Command c{b[1], b[2], b[3], b[4], {}, m->v_OperationType == TDA_SEND_DATA_TO_CARD_REQ};
  // The data starts at offset 8, although the command header fills only b[0] to b[4]. With p3 = 3,
  // bytes 8, 9 and 10 are taken. For a read, p3 brings no data along.
  if (c.send) c.data.assign(b + 8, b + 8 + c.p3);
  t.commands.push_back(c);
  if (t.hold) return;
  // Counts earlier held commands as answered too, so Pump will not return to them once hold is
  // off.
  t.answered = t.commands.size();
  std::vector<u8> answer;
  // A queued answer bypasses the card, whose state therefore doesn't change.
  if (!t.forced.empty()) {
    answer = t.forced.front();
    t.forced.pop_front();
  } else if (t.card) {
    answer = t.card->Exchange(b, c.data);
  } else {
    answer = {0x6F, 0x00};
  }
  FromHsmc(TDA_ANSWER_FROM_CARD_CNF, answer);
}

// The card driver's stand-in.
const t_OperationDescriptor* Driver(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  SapTest& t = *g_Test;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  t.driver.push_back(Keep(m));
  switch (m->v_OperationType) {
    case TDA_RESET_CARD_REQ:
      if (t.card) {
        t.card->PowerOff();
        t.card->PowerOn(hostsim::kClassB | hostsim::kClassC);
      }
      // Under hold the card is still power-cycled; only the confirmation is withheld.
      if (!t.hold) FromHsmc(TDA_RESET_CARD_CNF, std::vector<u8>(35, 0));
      break;
    case TDA_REQ_DATA_FROM_CARD_REQ:
    case TDA_SEND_DATA_TO_CARD_REQ:
      Take(t, m);
      break;
    case TDA_SET_CARD_CLOCK_REQ: FromHsmc(TDA_SET_CARD_CLOCK_CNF, {}); break;
    case TDA_SET_CARD_SLEEP_MODE_REQ: FromHsmc(TDA_SET_CARD_SLEEP_MODE_CNF, {}); break;
    case TDA_DISCONNECT_CARD_REQ:
      if (!t.hold_disconnect) FromHsmc(TDA_DISCONNECT_CARD_CNF, {});
      break;
    default: break;
  }
  return nullptr;
}

const t_OperationDescriptor* Peer(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE || g_Test == nullptr) return nullptr;
  g_Test->got.push_back(Keep(pp_Object->u_ReceivedObj.p_MessageAddress));
  return nullptr;
}

}  // namespace

hostsim::SimProfile Profile(const std::vector<std::pair<std::string, std::string>>& edits) {
  hostsim::SimProfile p;
  hostsim::ProfileError err;
  EXPECT_TRUE(hostsim::DefaultProfileWith(edits, p, err)) << err.line << ": " << err.text;
  return p;
}

void SapTest::SetUp() {
  KernelTest::SetUp();
  g_Test = this;
  Clear();
  forced.clear();
  hold = hold_disconnect = false;
  g_SimNo.clear();
  RtkInitSem(RAP_SEMAPHORE, 1, 1);
  rap1_7Init();
  UseCard(hostsim::DefaultProfile());
  rtktest_HostFunction(PROCESS_HSMC, Driver);
  rtktest_HostProcess(PROCESS_SAP, s_sap_CardOff);
  for (u8 p : ka_Peers) rtktest_HostFunction(p, Peer);
  for (u8 t : ka_PeerTasks)
    StartTask(t, static_cast<u8>(PEER_PRIO + t), [t] { Rtk05_1RunProcess(rtktest_TaskDescriptor(t)); });
  StartTask(SAP_TASK, SAP_PRIO, [] {
    sap0_0Initialisation();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(SAP_TASK));
  });
  din3_GdClearReports();
  // Zeroed first so that HeldBlocks() returns the raw total, which becomes the baseline. Taken
  // after the tasks start, it includes what they hold permanently.
  held_at_start = 0;
  held_at_start = HeldBlocks();
}

void SapTest::TearDown() { g_Test = nullptr; }

void SapTest::UseCard(hostsim::SimProfile profile) {
  card = std::make_unique<hostsim::SimCard>(std::move(profile));
}

void SapTest::Up(std::vector<std::pair<std::string, std::string>> vp_Edits) {
  vp_Edits.insert(vp_Edits.begin(), {"chv1 \"1234\"", "chv1 \"1234\" disabled"});
  UseCard(Profile(vp_Edits));
  // On failure this returns before Clear(), leaving the records in place, and the calling test
  // carries on.
  ASSERT_TRUE(Detect());
  Clear();
}

const saptest::Command* SapTest::LastIns(u8 vp_Ins) const {
  for (auto i = commands.rbegin(); i != commands.rend(); ++i)
    if (i->ins == vp_Ins) return &*i;
  return nullptr;
}

bool SapTest::Detect() {
  FromDriver(TDA_CARD_PRESENCE_ACTIVE_IND);
  // Reads the state straight after sending, so it relies on SAP having run by then.
  return State() == s_sap_Ready;
}

void SapTest::Send(t_OperationType vp_Op, const std::vector<u8>& vp_Body, u8 vp_From) {
  ToSap(vp_Op, vp_Body, rtk_MakeIdentity(0, vp_From));
}

void SapTest::FromDriver(t_OperationType vp_Op, const std::vector<u8>& vp_Body) { FromHsmc(vp_Op, vp_Body); }

// The pointer goes into got, so it is good only until the next message is recorded or Clear() is
// called.
const Msg* SapTest::Last(t_OperationType vp_Op) const {
  for (auto i = got.rbegin(); i != got.rend(); ++i)
    if (i->op == vp_Op) return &*i;
  return nullptr;
}

size_t SapTest::Count(t_OperationType vp_Op) const {
  size_t n = 0;
  for (const Msg& m : got) n += m.op == vp_Op;
  return n;
}

size_t SapTest::CountIns(u8 vp_Ins) const {
  size_t n = 0;
  for (const saptest::Command& c : commands) n += c.ins == vp_Ins;
  return n;
}

void SapTest::Clear() {
  got.clear();
  commands.clear();
  driver.clear();
  // Must go back to zero with commands, or Pump would pass over new held commands.
  answered = 0;
}

void SapTest::Pump(const std::function<bool()>& vp_Until) {
  while (answered < commands.size() && !vp_Until()) {
    // Copied, and counted before the answer goes out, because the answer can make SAP issue
    // another command, which grows the vector and may move its elements.
    const saptest::Command c = commands[answered++];
    // Command doesn't keep the class byte, so it is put back here as 0xA0. Queued forced answers
    // are not used on this path.
    const u8 h[5] = {0xA0, c.ins, c.p1, c.p2, c.p3};
    Answer(card->Exchange(h, c.data));
  }
}

const t_OperationDescriptor* SapTest::State() {
  const t_OperationDescriptor* s = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_SAP, 0, &s);
  return s;
}

std::vector<u32> SapTest::Gd() {
  std::vector<u32> v;
  for (u32 i = 0; i < din3_GdReportCount(); ++i) v.push_back(din3_GdReport(i).v_Code);
  return v;
}

bool SapTest::HasGd(u32 vp_Code, u8 vp_Level) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i)
    if (din3_GdReport(i).v_Code == vp_Code && din3_GdReport(i).v_Level == vp_Level) return true;
  return false;
}

int SapTest::HeldBlocks() const {
  int n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  // With 12 clusters at the start and 14 now, the result is 2; it is negative if fewer are held
  // than at the start.
  return n - held_at_start;
}

}  // namespace saptest
