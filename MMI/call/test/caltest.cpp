/*
 * Runs call scripts, conditions and tasks on a test rig in which other processes are played by
 * canned answers. Requests to the clock, SMPB and SPD processes are copied into a queue as they
 * are received; Serve takes them out one by one, builds the reply and dispatches it like a real
 * message, which may queue further requests. The helpers that start a script or dispatch a message
 * call Serve at their end, so a test sees the state after the answers. Message blocks handed to
 * the helpers are released by them, and the teardown checks that no pool block is left.
 */
#include "caltest.h"

#include <algorithm>

#include "dirint.h"
#include "hcl.h"
#include "smpb.h"

#include "din5reg.h"
#include "hostbus.h"
#include "lk8nav.h"
#include "tipc.h"

namespace {
void Ignore16(u32, u16) {}
// One handler is set, and it drops what it is given, so accesses to the watchdog register have no
// effect in the tests.
const t_hostbus_Device k_Watchdog = {"watchdog", nullptr, nullptr, nullptr, Ignore16, nullptr, nullptr, nullptr};
}  // namespace

// ---- the framework's parts that these tests leave out
u8 lk1_1rout_fsm() { return 2; }  // every message goes to the running script
u16 lk6_context_event_parser(t_mes*) { return 0; }
void lk1_3root_fsm() {}
bool lk6_3IsContextStored(u8) { return false; }
void lk6_1RestoreContext(u8, u8) {}
void lk6_0StoreContext(u8, u8) {}
void generate_key_tone(u8) {}
void lk1_4idle_screen() {}
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }
// Packs a request into one word, the id above bit 16 and the seconds below: id 1 with 30 seconds
// is stored as 0x1001E. The third argument is not recorded.
void lk4_BackLight(u8 vp_Id, u16 vp_Sec, bool) { caltest::g_Backlight.push_back(vp_Id << 16 | vp_Sec); }

namespace caltest {

std::vector<u32> g_Backlight;

void CallTest::SetUp() {
  g_Backlight.clear();
  simNames.clear();
  // Serve reaches the queue through this pointer, so it is set before anything can ask for an
  // answer.
  s_Current = this;
  SpvTest::SetUp();
  // The clock's requests are kept for Serve.
  s_ProcessImplementationTable[PROCESS_CLK] = s_ProcessImplementationTable[PROCESS_HAU];
  pending.clear();
  // Keeps a copy of the bytes, because Serve reads the request later, when the message block
  // itself may already be released.
  on_receive = [this](t_MsgHeader* m) {
    const u8 p = rtk_IdentityProcess(m->s_Receiver);
    if (p == PROCESS_CLK || p == PROCESS_SMPB || p == PROCESS_SPD) {
      const u8* b = reinterpret_cast<const u8*>(m);
      pending.push_back({m->s_Receiver, m->s_Transmitter, m->v_OperationType, m, std::vector<u8>(b, b + m->v_Length)});
    }
  };
  hostbus_Attach(&k_Watchdog, DIN_REG_WATCHDOG, DIN_REG_WATCHDOG + 1);
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  gs_look.v_State = MMI_STATE_OPERATIONAL;
  cal0_0init();
  lk3_0InitEditBuffer();
}

// Releases what a test may have left behind and clears the pointers, so the next test neither uses
// nor releases an old block. The edit buffers and stored messages go first, because the count of
// held blocks has to be 0 after them.
void CallTest::TearDown() {
  if (gs_AppiMoSetupErr != nullptr) RtkReleaseMemory(gs_AppiMoSetupErr);
  gs_AppiMoSetupErr = nullptr;
  if (gs_call_SelectItemMenu.v_ListItems != nullptr) RtkReleaseMemory(gs_call_SelectItemMenu.v_ListItems);
  gs_call_SelectItemMenu = {};
  lk5_3DeleteAllStoredMsg();
  lk3_RestoreBackupEditBuffer();
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  hostbus_Reset();
  EXPECT_EQ(Held(), 0) << "pool blocks kept";
  // From here on Serve returns at once, so it cannot touch a fixture that is being taken down.
  s_Current = nullptr;
  SpvTest::TearDown();
}

namespace {
// Builds a script of three entries: the operation under test, an exit behind it, and a pause as
// the operation's target. The entries belong to the fixture, so they are still there when the
// script pauses and this function has returned.
void StartOne(t_mcc* pp_Script, u8 vp_Op, u16 vp_Code, u16 vp_A3) {
  pp_Script[0] = {vp_Op, SG_CALL, vp_Code, vp_A3, 0, &pp_Script[2], 0};
  pp_Script[1] = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
  pp_Script[2] = {MCC_PAUSE, 0, 0, 0, 0, nullptr, 0};
  // The saved object is a timer, so the script starts without a message to read; Ip is the way to
  // start one with a message.
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_TIMER;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(pp_Script, nullptr);
}
}  // namespace

void CallTest::Bsrp(u16 vp_Code, u16 vp_A3) {
  StartOne(a_Script, MCC_BSRP, vp_Code, vp_A3);
  Serve();
}

void CallTest::Bs(u16 vp_Code, u16 vp_A3) {
  StartOne(a_Script, MCC_BS, vp_Code, vp_A3);
  Serve();
}

namespace {

// Takes over the block and releases it after the dispatch. It leaves out Serve because Serve's own
// replies come through here and would otherwise nest.
void DispatchOnly(t_MsgHeader* pp_Msg) {
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk1_0dispatch(&o);
  RtkReleaseMemory(pp_Msg);
}

// T has to begin with the message header. The body is copied first and the header fields are set
// afterwards, since the copy would overwrite them. The block comes from the pool because
// DispatchOnly gives it back there.
template <typename T>
void From(u8 vp_Process, u16 vp_Op, const T& rp_Body) {
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(sizeof(T)));
  std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
  m->v_Length = sizeof(T);
  m->v_OperationType = vp_Op;
  m->s_Transmitter = rtk_MakeIdentity(0, vp_Process);
  m->s_Receiver = rtk_MakeIdentity(0, PROCESS_MMI);
  DispatchOnly(m);
}

}  // namespace

void CallTest::Dispatch(t_MsgHeader* pp_Msg) {
  DispatchOnly(pp_Msg);
  Serve();
}

void CallTest::Serve() {
  CallTest* t = s_Current;
  if (t == nullptr) return;
  // The guard ends the loop after 50 answers, should a reply lead to the same request again and
  // again.
  for (int guard = 0; !t->pending.empty() && guard < 50; ++guard) {
    // Copied and removed before the reply is sent, because the reply can add to the queue while it
    // is handled.
    const spvtest::Received r = t->pending.front();
    t->pending.erase(t->pending.begin());
    if (r.process() == PROCESS_CLK && r.op == MOBI_CLK_TIME_DATE_REQ) {
      t_clk_MobiTimeDateCnf c{};
      // A fixed time, so texts and records that depend on the clock come out the same in each run.
      c.s_DateTime = gda_MakeDate(2026, 12, 17, 10, 30);
      c.v_DateTimeSet = 1;
      From(PROCESS_CLK, MOBI_CLK_TIME_DATE_CNF, c);
    } else if (r.process() == PROCESS_SMPB && r.op == MAPI_SMPB_READ_REQ) {
      // Every read is answered with not found, so the code under test takes its path without a
      // stored record.
      t_smb_MapiRecordErr e{};
      e.v_CauseSelect = SMPB_CAUSE_SELECT;
      e.v_Cause = SMPB_CAUSE_NOT_FOUND;
      From(PROCESS_SMPB, MAPI_SMPB_READ_ERR, e);
    } else if (r.process() == PROCESS_SPD && r.op == APPI_DIR_READ_REQ) {
      t_spd_AppiReadReq q{};
      // Copies no more than the request holds or the structure takes; the rest stays zero.
      std::memcpy(static_cast<void*>(&q), r.bytes.data(), std::min(r.bytes.size(), sizeof q));
      // The searched text may fill its field without a closing zero, so its length is limited to
      // the field.
      const std::string want(q.a_SearchedString, strnlen(q.a_SearchedString, sizeof q.a_SearchedString));
      const auto e = std::find_if(simNames.begin(), simNames.end(), [&](const auto& n) { return n.second == want; });
      // A search by number finds the entry whose second part equals the whole text. Other search
      // types, and numbers not in simNames, get the empty error.
      if (q.v_ResearchType != 1 || e == simNames.end()) {
        t_spd_AppiReadErr x{};
        x.v_CauseSelect = SPD_CAUSE_SELECT;
        x.v_Cause = SPD_ERR_EMPTY;
        From(PROCESS_SPD, APPI_DIR_READ_ERR, x);
        continue;
      }
      t_spd_AppiReadCnf c{};
      c.v_ListTypeOnAppi = q.v_ListTypeOnAppi;
      // Record ids start at 1, so the first entry of simNames is record 1 and not 0.
      c.v_RecordIdAlpha = c.v_RecordIdPhysical = static_cast<u16>(e - simNames.begin() + 1);
      // The unused part of the name is filled with 0xFF, and a name longer than the field is cut.
      std::memset(c.s_Record.a_Name, 0xFF, sizeof c.s_Record.a_Name);
      std::memcpy(c.s_Record.a_Name, e->first.data(), std::min(e->first.size(), sizeof c.s_Record.a_Name));
      c.s_Record.v_Alphabet = DIR_ALPHA_GSM;
      // Stops one byte short of the field, so the zero from the initialisation remains as the end
      // of the number.
      std::memcpy(c.s_Record.s_PhoneNum.a_PhoneNumber, want.data(),
                  std::min(want.size(), sizeof c.s_Record.s_PhoneNum.a_PhoneNumber - 1));
      From(PROCESS_SPD, APPI_DIR_READ_CNF, c);
    }
  }
}

// The message is saved before the script starts, because the operation reads it from there, and it
// is released when the script has returned. The caller must not use it afterwards.
void CallTest::Ip(u16 vp_Code, t_MsgHeader* pp_Msg) {
  a_Script[0] = {MCC_IP, SG_CALL, vp_Code, 0, 0, nullptr, 0};
  a_Script[1] = {MCC_EXIT, 0, 0, 0, 0, nullptr, 0};
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = pp_Msg;
  lk2_30SaveMessage(p_mes, &o);
  lk2_12start_menu_edit_fsm(a_Script, nullptr);
  RtkReleaseMemory(pp_Msg);
  Serve();
}

// Asks the condition directly, without a script. A condition that is used up by reading, such as
// 36, is used up here too.
bool CallTest::If(u16 vp_Code, u16 vp_A3, u16 vp_A4) {
  const t_mcc m = {MCC_IF, SG_CALL, vp_Code, vp_A3, vp_A4, nullptr, 0};
  return cal0_4if(0, &m);
}

void CallTest::Task(u16 vp_Code, u16 vp_A3, u16 vp_A4) {
  const t_mcc m = {MCC_TASK, SG_CALL, vp_Code, vp_A3, vp_A4, nullptr, 0};
  cal0_5task(&m);
}

std::string CallTest::Entry(u16 vp_Index) {
  const t_EditBuffer& b = gs_InterfaceLookSg.s_EditBuffer;
  if (vp_Index == 0 || b.a_Entry == nullptr || vp_Index > b.v_NumEntries) return "<none>";
  const t_EBEntry* e = b.a_Entry[vp_Index - 1];
  return e == nullptr || e->a_Buffer == nullptr ? "<none>" : e->a_Buffer;
}

void CallTest::SetEntry1(const char* pp_Text) {
  // Starting from a fresh edit buffer makes the text its first entry.
  lk3_0InitEditBuffer();
  lk3_2WriteEditBuffer(pp_Text);
}

// Sets the state, the kind and the number; other fields, such as the line or the name, keep what
// they had.
void CallTest::Put(u8 vp_Id, u8 vp_State, u8 vp_Info, const char* pp_Number) {
  t_CallTrackElement& c = ga_CallTrack[vp_Id];
  c.v_State = vp_State;
  c.v_CallInfo = vp_Info;
  cal_Copy(c.a_PhoneNumber, sizeof c.a_PhoneNumber, pp_Number);
}

size_t CallTest::SentTotal() const {
  size_t n = 0;
  // The comparison adds 1 for each message to the SPC process and 0 for the others.
  for (const spvtest::Received& r : got) n += r.process() == PROCESS_SPC;
  return n;
}

// The pointers lead into the list of received messages, so they should be used before more
// messages arrive, which can move its elements.
std::vector<const spvtest::Received*> CallTest::AllSent(u16 vp_Op) const {
  std::vector<const spvtest::Received*> v;
  for (const spvtest::Received& r : got)
    if (r.process() == PROCESS_SPC && r.op == vp_Op) v.push_back(&r);
  return v;
}

}  // namespace caltest
