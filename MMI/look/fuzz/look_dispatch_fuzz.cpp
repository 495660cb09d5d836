// The MMI dispatcher fed messages of any operation type, sender and body
// length, timer expiries of any identity and keys, while test scripts wait
// in each of the service waits, a delay, a pause or a user-event block, in
// every MMI state, with the folder moving. Input: records of a kind byte
// (modulo 7):
//   0 a message: operation (2 bytes), sender, then a length byte and body;
//   1 a timer expiry: identity (4 bytes);
//   2 a key from the editor process: code, digit, press type;
//   3 a test script started as a timer's reaction (index byte);
//   4 flags: bit 0 a call, bit 1 switch-off, bit 2 folder closed, bit 3
//     the phonebook search editor, bit 4 the copy complete, bit 5 the
//     error tone, bit 6 a data call;
//   5 the MMI state (byte modulo 6) and the greeting started (bit 7);
//   6 a key release after the folder moved (or not: bit 0 of a byte).
// After each record the store holds at most 20 messages; at the end every
// pool block is back once the framework lets go, and the only report is
// the short key indication's and an over-long request of the processor
// link.
#include <iterator>

#include "din0state.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "lk9int.h"
#include "phonebook.h"
#include "rtkmsgtest.h"

// No file system here: the MMS store is never full.
u8 mms3_75IsMemoryFull() { return 0; }

namespace {

using Bytes = std::vector<u8>;

constexpr t_mcc I(u8 op, u8 a1 = 0, u16 a2 = 0, const t_mcc* link = nullptr, u16 a4 = 0) {
  return {op, a1, a2, 0, a4, link, 0};
}

// Replies: row k of every test slot is 0x2D00 + 8k + 1 / + 2.
t_ce ga_Rows[27];
bool g_If;

void Bs(const t_mcc*) {}
void Rp(u32 vp_Msg, u8, const t_mcc*) {
  // A module reads the message it is given: touch its whole length.
  if (vp_Msg == 0) return;
  const auto* m = rtk_U32ToPtr<const t_MsgHeader>(vp_Msg);
  volatile u8 sum = 0;
  for (u16 i = 0; i < m->v_Length; ++i) sum = static_cast<u8>(sum + reinterpret_cast<const u8*>(m)[i]);
}
void Ip(u32 vp_Msg, const t_mcc* pp_Mcc) { Rp(vp_Msg, 0, pp_Mcc); }
bool If(u32, const t_mcc*) { return g_If = !g_If; }
void Task(const t_mcc*) { lk3_2WriteEditBuffer("task"); }

extern const t_mcc ka_Error[];
const t_mcc ka_Error[] = {I(MCC_TASK, SG_CALL, 1), I(MCC_EXIT_TO_ROOT)};
const t_mcc ka_Scripts[] = {
    /* 0 */ I(MCC_BSRP, SG_CALL, 0), I(MCC_IF, SG_CALL, 1, ka_Error, 1), I(MCC_ELSE, 0, 0, ka_Error), I(MCC_EXIT),
    /* 4 */ I(MCC_IBSRP, SG_NET, 1, ka_Error), I(MCC_RETURN),
    /* 6 */ I(MCC_CBSRP, SG_SEC, 2, nullptr, 0x0204), I(MCC_EXIT),
    /* 8 */ I(MCC_ICBSRP, SG_DIR, 10, nullptr, 0xFFFF), I(MCC_BSRP, SG_DIR, 10), I(MCC_EXIT),
    /* 11 */ I(MCC_ICFBSRP, SG_CALL, 3, ka_Error, 0x0001), I(MCC_EXIT),
    /* 13 */ I(MCC_RP, SG_CALL, 4), I(MCC_CRP, SG_CALL, 5, nullptr, 0x0010), I(MCC_EXIT),
    /* 16 */ I(MCC_ICFBSRP, 5, 2), I(MCC_EXIT),
    /* 18 */ I(MCC_RSP, SG_CALL, 6, ka_Error), I(MCC_IP, SG_CALL, 1), I(MCC_EXIT),
    /* 21 */ I(MCC_IBSRP, SG_DIR, 3), I(MCC_ELSEIF, SG_DIR, 1),
    /* 23 */ I(MCC_DELAY, 0, 300), I(MCC_EXIT),
    /* 25 */ I(MCC_PAUSE), I(MCC_STATE, MMI_STATE_OPERATIONAL), I(MCC_EXIT),
    /* 28 */ I(MCC_USER_EVENT_START), I(MCC_USER_KEY, 5, 15, ka_Error), I(MCC_USER_EVENT, 3, 0x221B),
    I(MCC_USER_TIMER, 6, 0x33, nullptr), I(MCC_USER_EVENT_WAIT, 4, 0x0101), I(MCC_EXIT),
    /* 34 */ I(MCC_TIMER, 2, 0, nullptr), I(MCC_WATCHDOG, 1, 1), I(MCC_DISABLE_NOACTION_TIMER), I(MCC_PAUSE),
    I(MCC_EXIT), MCC_AREA_END,
};
constexpr u8 ka_Starts[] = {0, 4, 6, 8, 11, 13, 16, 18, 21, 23, 25, 28, 34};

}  // namespace

const bs_func bs_func_tab[SG_NB] = {Bs, Bs, Bs, nullptr, nullptr, Bs};
const rp_func rp_func_tab[SG_NB] = {Rp, Rp, Rp, nullptr, nullptr, Rp};
const ip_func ip_func_tab[SG_NB] = {Ip, Ip, Ip, nullptr, nullptr, Ip};
const if_func if_func_tab[SG_NB] = {If, If, If, nullptr, nullptr, If};
const task_func task_func_tab[SG_NB] = {Task, Task, Task, nullptr, nullptr, Task};
t_ce* const ga_CnfErrTable[SG_NB] = {ga_Rows, ga_Rows, ga_Rows, nullptr, ga_Rows, ga_Rows};
// A restored screen's refresh request to the display process: no one reads it here.
void lk4_9LcdInvalidate(s16, s16, s16, s16, u8, u8) {}
// The link's forwarding filter: no master here, so nothing is copied to it
// (a copy would wait in the link's mailbox for ever).
u8 Tipc2_03TransferMsg2Ipc(st_RtkObject*) { return 0; }

namespace {

u32 Used() {
  u32 n = 0;
  for (const t_RtkPoolDesc& d : a_PoolDescTable) n += d.v_NeededClusters;
  return n;
}

void Dispatch(const st_RtkObject& rp_Object) {
  st_RtkObject o = rp_Object;
  lk1_0dispatch(&o);
  if (o.v_TypeOfObj == RTK_OBJ_MESSAGE) RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
}

void SendMsg(u16 vp_Op, u8 vp_From, const Bytes& vp_Body) {
  const u16 len = static_cast<u16>(sizeof(t_MsgHeader) + vp_Body.size());
  auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(len));
  if (m == nullptr) return;
  *m = {len, rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_MMI), vp_Op};
  std::copy(vp_Body.begin(), vp_Body.end(), reinterpret_cast<u8*>(m + 1));
  st_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  Dispatch(o);
}

// The melody, screen and audio drivers' mailboxes are emptied as messages arrive
// (the call scripts the routing starts stop melodies and draw).
void DrainDrivers() {
  u8 vl_Prio = 230;
  for (u8 p : {PROCESS_MEL, PROCESS_HSC, PROCESS_HAU}) {
    const u8 t = rtktest_TaskOf(p);
    rtktest_SpawnTask(t, vl_Prio++, [t] {
      for (;;) {
        st_RtkObject o{};
        if (RtkReceive(t, &o) == RTK_OK && o.v_TypeOfObj == RTK_OBJ_MESSAGE)
          RtkReleaseMemory(o.u_ReceivedObj.p_MessageAddress);
      }
    });
  }
}

u32 Stored() {
  u32 n = 0;
  for (const t_StoredMsgInfo& e : a_StoredMsgInfoTable) n += e.s_mes.v_Inparam != 0;
  return n;
}

bool OnlyKnownReports() {
  for (u32 i = 0; i < din3_GdReportCount() && i < DIN_GD_LOG_SIZE; ++i)
    if (din3_GdReport(i).v_Code != LK_GD_SHORT_KEY && din3_GdReport(i).v_Code != LK_GD_LINK_REQ_TOO_LONG)
      return false;
  return true;
}

// Seeds: a reply wait with an indication deferred and the reply; a
// filtered key ending a wait and the phonebook copy; a disconnection in a
// call during the folder wait; a services indication ending a wait and a
// key indication too short.
void WriteSeeds() {
  fuzzkit::WriteSeed("bsrp-deferred-then-reply", {3, 0, 0, 0x2C, 0xB, 0x2C, 0, 0, 0x2D, 1, 0x2D, 0});
  fuzzkit::WriteSeed("icbsrp-key", {3, 3, 2, 2, 0, 0, 0, 0x2D, 0x51, 0x2D, 0, 4, 0x10, 0, 0x2C, 0xB, 0x2C, 0});
  fuzzkit::WriteSeed("icfbsrp-disconnect-in-call",
                     {4, 1, 3, 4, 0, 0x2D, 0xF3, 0x2D, 0, 1, 0, 0x33, 0x33, 5, 4, 0, 0, 0x2D, 0xF3, 0x2D, 0});
  fuzzkit::WriteSeed("ibsrp-services-short-key", {3, 1, 0, 0x2C, 0x6B, 0x2C, 2, 1, 2, 0, 0x37, 0x53, 0x37, 3, 0, 0, 0});
  // Operational; a minute tick and a dropped card-in during a delay; the
  // delay's end; a long phonebook request; the folder closed on a search.
  fuzzkit::WriteSeed("rout-delay-clock-link-folder",
                     {5, 3, 3, 9, 0, 0x21, 0x1B, 0x21, 0, 0, 0x22, 0x0B, 0x22, 0, 1, 0x00, 0x33, 0x33, 0x1E,
                      0, 0x2A, 0x68, 0x2A, 0xFF, 3, 1, 6, 1});
  // Failure state: digits and soft keys; a user-event block with keys.
  fuzzkit::WriteSeed("root-failure-user-event", {5, 4, 2, 3, 5, 0, 2, 14, 0, 0, 3, 11, 2, 4, 0, 0, 2, 14, 0, 0});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel set-up");
  DrainDrivers();
  for (u8 k = 0; k < std::size(ga_Rows); ++k)
    ga_Rows[k] = {static_cast<u16>(0x2D00 + 8 * k + 1), static_cast<u16>(0x2D00 + 8 * k + 2)};
  const u32 vl_UsedAtStart = Used();
  lk2_10init_mmi_root_fsm();
  lk2_11init_menu_edit_fsm();
  FolderCloseId = 0;
  Flip_On_Off_Flag = 1;
  MMIWatchdogTimer = 0;
  din3_GdClearReports();
  for (int steps = 0; !in.Empty() && steps < 400; ++steps) {
    switch (in.Byte() % 7) {
      case 0: {
        const u16 op = in.Word();
        const u8 from = in.Byte();
        SendMsg(op, from, in.Chunk());
        break;
      }
      case 1: {
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        o.u_ReceivedObj.v_TimerID = static_cast<u32>(in.Word()) << 16 | in.Word();
        Dispatch(o);
        break;
      }
      case 2: {
        const u8 key = in.Byte(), digit = in.Byte(), press = in.Byte();
        SendMsg(APPI_EDP_KEY_INFO_IND, PROCESS_EDP, {0, 0, 0, 0, key, press, digit});
        break;
      }
      case 3: {
        // Started from C code as a timer's reaction: the current object is
        // the expiry (no message).
        st_RtkObject o{};
        o.v_TypeOfObj = RTK_OBJ_TIMER;
        lk2_30SaveMessage(p_mes, &o);
        lk2_12start_menu_edit_fsm(&ka_Scripts[ka_Starts[in.Byte() % std::size(ka_Starts)]], nullptr);
        break;
      }
      case 5: {
        const u8 b = in.Byte();
        gs_look.v_State = b % 6;
        GreetingStartId = b >> 7;
        break;
      }
      case 6:
        if ((in.Byte() & 1) != 0) Flip_On_Off_Flag ^= 1;
        SendMsg(APPI_EDP_KEY_RELEASED_IND, PROCESS_EDP, {});
        break;
      default: {
        const u8 f = in.Byte();
        gs_look.v_flag =
            (f & 1 ? FL_INCALL : 0) | (f & 2 ? LK_FLAG_SWITCHING_OFF : 0) | (f & 64 ? LK_FLAG_DATA_CALL : 0);
        FolderCloseId = f >> 2 & 1;
        gs_Editor.v_Editor = ED_PBSEARCH;
        gs_Editor.v_Started = (f & 8) != 0;
        gv_CopyComplete = f >> 4 & 1;
        powerinputkeycheckflag = f & 32 ? 255 : 0;
        gv_audiopath = f >> 7;  // the default organ's confirmation then moves the audio
        break;
      }
    }
    FUZZ_CHECK(Stored() <= LK_NB_STORED_MSG, "more than 20 messages deferred");
  }
  FUZZ_CHECK(OnlyKnownReports(), "a report other than the short key and the long link request");
  lk5_3DeleteAllStoredMsg();
  // Stored screens hold edit buffers of their own.
  lk6_2ClearContext(CT_INCALL);
  lk6_2ClearContext(CT_NOCALL);
  lk6_ClearOneContext(CT_CURRENT, 0);
  lk3_DestroyEditBuffer(&gs_look.s_me);
  lk3_5RestoreEditBuffer();
  rtktest_RunUntilIdle();
  // The keypad configurations sent to the editor process (the SIM access
  // module's start-up runs the screen reset), in the MMI task's mailbox.
  RtkInitMailBox(LK_MMI_TASK);
  FUZZ_CHECK(Used() == vl_UsedAtStart, "pool blocks kept");
  return 0;
}
