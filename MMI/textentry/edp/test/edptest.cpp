/*
 * Drives the editor process by message and records what comes back. Requests and key presses are
 * built in kernel pool memory and sent to PROCESS_EDP, and host functions standing in for its
 * partners copy the replies into global vectors. The lookup helpers then read those vectors, so a
 * message has to be delivered before they can see it. Set-up notes the free pool clusters and
 * tear-down compares against that figure.
 */
#include "edptest.h"

#include <cstring>

#include "rapi.h"
#include "rtkpool.h"

void generate_key_tone(u8 vp_Id) { edptest::g_Tones.push_back(vp_Id); }

namespace edptest {

std::vector<Msg> g_ToMmi;
std::vector<Bytes> g_Config;
std::vector<u8> g_Tones;
// Clear() leaves this vector alone, so strings stay in it across tests of one run unless a test
// empties it.
std::vector<std::string> g_Echoed;

namespace {

u32 FreeClusters() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += static_cast<u32>(d.v_NbCluster - d.v_NeededClusters);
  return n;
}

const t_OperationDescriptor* Mmi(t_RtkObject* pp_Object) {
  // The object is a union, so its type must be checked before the message address is read.
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  Msg r{m->v_OperationType, rtk_IdentityProcess(m->s_Receiver), rtk_IdentityProcess(m->s_Transmitter),
        rtk_IdentityInstance(m->s_Receiver), Bytes(b, b + m->v_Length)};
  // The text sits at a different offset in different messages: byte 32, 30 or 34. These reads come
  // before the record is moved into g_ToMmi.
  const t_OperationType op = m->v_OperationType;
  if (op == APPI_EDP_EDITOR_ECHO_IND || op == APPI_EDP_RESET_EDITOR_CNF || op == APPI_EDP_STOP_ALPHANUM_TIMEOUT_CNF)
    g_Echoed.push_back(r.str(32));
  if (op == APPI_EDP_INIT_EDITOR_CNF) g_Echoed.push_back(r.str(30));
  if (op == APPI_EDP_CHANGE_EDITOR_STATE_CNF) g_Echoed.push_back(r.str(34));
  g_ToMmi.push_back(std::move(r));
  return nullptr;
}

const t_OperationDescriptor* Keyboard(t_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return nullptr;
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(m);
  // Byte 9 counts the bytes after it, so a value of 3 copies five bytes, 8 to 12.
  if (m->v_OperationType == 0x1F01) g_Config.push_back(Bytes(b + 8, b + 10 + b[9]));
  return nullptr;
}

}  // namespace

void EdpTest::SetUp() {
  KernelTest::SetUp();
  rap1_7Init();
  Clear();
  rtktest_HostFunction(PROCESS_MMI, Mmi);
  rtktest_HostFunction(PROCESS_STK, Mmi);  // another client
  // The security and supplementary-service supervisors: their requests are
  // recorded with the MMI's messages.
  rtktest_HostFunction(PROCESS_SPE, Mmi);
  rtktest_HostFunction(PROCESS_SPS, Mmi);
  rtktest_HostFunction(PROCESS_HKBD, Keyboard);
  rtktest_HostProcess(PROCESS_EDP, a_edp_StandbyEd);
  StartTask(11, 150, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); });
  StartTask(14, 145, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(14)); });  // the supervisors
  // The init runs inside task 15, ahead of the process itself.
  StartTask(15, 140, [] {
    edp0_0Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(15));
  });
  // Taken last, so clusters already in use by now belong to the baseline.
  v_FreeAtStart = FreeClusters();
}

void EdpTest::TearDown() {
  // Ends the open editors first, since blocks they hold would spoil the count below.
  Request(APPI_EDP_END_EDITOR_REQ, {EDP_END_ALL});
  EXPECT_EQ(p_edp_Data->v_CurrentEditorInd, -1);
  EXPECT_EQ(FreeClusters(), v_FreeAtStart) << "pool blocks kept";
}

void EdpTest::Request(t_OperationType vp_Op, const Bytes& vp_Body, u8 vp_From) {
  const u16 len = static_cast<u16>(12 + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  // Bytes 8 to 11 lie between header and body and would otherwise hold leftovers.
  std::memset(m, 0, len);
  m->v_Length = len;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m) + 12);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, m);
}

void EdpTest::FromKeyboard(t_OperationType vp_Op, const Bytes& vp_Body) {
  const u16 len = static_cast<u16>(8 + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  m->v_Length = len;
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m) + 8);
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_HKBD), rtk_MakeIdentity(0, PROCESS_EDP), vp_Op, m);
}

// Key '0' is sent as digit 10, '1' to '9' as 1 to 9. Other characters are not checked.
void EdpTest::Digits(const std::string& vp_Digits) {
  for (char c : vp_Digits) {
    if (c == '*')
      Key(EDP_KEY_STAR);
    else if (c == '#')
      Key(EDP_KEY_HASH);
    else
      Digit(c == '0' ? 10 : static_cast<u8>(c - '0'));
  }
}

void EdpTest::Init(const Editor& e) {
  // Limits go low byte first: 300 is sent as 0x2C, 0x01.
  Bytes b = {e.type, e.mask, static_cast<u8>(e.max), static_cast<u8>(e.max >> 8), static_cast<u8>(e.min),
             static_cast<u8>(e.min >> 8), e.left, e.right, e.lower, e.upper, e.pin, e.conv, e.ctx, 0};
  b.insert(b.end(), e.text.begin(), e.text.end());
  // Pads to the fixed 1028-byte message. With 14 parameter bytes, text beyond 1002 bytes is cut.
  b.resize(1028 - 12, 0);
  Request(APPI_EDP_INIT_EDITOR_REQ, b);
}

// The pointer goes stale once another message is recorded or Clear() runs.
const Msg* EdpTest::Last(t_OperationType vp_Op) {
  for (auto i = g_ToMmi.rbegin(); i != g_ToMmi.rend(); ++i)
    if (i->op == vp_Op) return &*i;
  return nullptr;
}
size_t EdpTest::Count(t_OperationType vp_Op) {
  size_t n = 0;
  for (const Msg& m : g_ToMmi) n += m.op == vp_Op;
  return n;
}
std::string EdpTest::Echo() {
  const Msg* m = Last(APPI_EDP_EDITOR_ECHO_IND);
  return m != nullptr ? m->str(32) : "<no echo>";
}
// 0xEEEE means no echo has been recorded.
u16 EdpTest::EchoCursor() {
  const Msg* m = Last(APPI_EDP_EDITOR_ECHO_IND);
  return m != nullptr ? m->at16(12) : 0xEEEE;
}
u8 EdpTest::EchoStatus() {
  const Msg* m = Last(APPI_EDP_EDITOR_ECHO_IND);
  return m != nullptr ? m->at(17) : 0xEE;
}

}  // namespace edptest
