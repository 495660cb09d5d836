// The forwarding filter, the encoder and decoder chains and the call and
// phonebook families, over the supervisor fixture's recorders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "hostdpram.h"
#include "tipc1dpram.h"
#include "phonebook.h"
#include "spvtest.h"
#include "tipc.h"
#include "spc.h"
#include "spvdiri.h"
#include "tipc2fam.h"
#include "tipc2filter.h"
#include "sms.h"
#include "spm0int.h"
#include "spn.h"
#include "spvpapi.h"
#include "spvseci.h"
#include "spvssi.h"
#include "textentry.h"
#include "mms.h"
#include "hau.h"
#include "hen.h"
#include "hfda.h"
#include "tatman.h"
#include "rtkpool.h"

namespace {

using Bytes = std::vector<u8>;

int g_Kicks;
std::vector<Bytes> g_Direct;     // link messages sent through the direct send
std::vector<std::vector<int>> g_Calls;  // call application spies: {id, args...}
int g_FdnInfo;
std::vector<int> g_Multislot;  // classes set
struct MmsCall {
  u16 code, status, current, total;
  Bytes data;
};
std::vector<MmsCall> g_Mms;  // the MMS module's calls
std::vector<std::vector<int>> g_Sys;  // environment, engineering mode, audio and MMS settings spies
enum { SWITCH_OFF_IND = 1, PMU_OFF, TOO_MANY, PLUG_IN, PLUG_OUT, RESET_FULL, RESET_CUST, RESET_WAP, BAND, DBG_SCREEN,
       AUDIO_READ, SET_PROFILE, SET_SENDING, SET_RETRIEVING };

enum { WHISPER = 1, MUTE, LOUDSPK, VOLUME, DTMF, CONGESTION, MIN_REMINDER_CALL, STOP_MELODY, SILENT };

Bytes Ipc(u16 vp_Code, u16 vp_Len) {
  Bytes b(vp_Len, 0);
  b[6] = static_cast<u8>(vp_Code >> 8);
  b[7] = static_cast<u8>(vp_Code);
  return b;
}

class Family : public spvtest::SpvTest {
 protected:
  void SetUp() override {
    SpvTest::SetUp();
    ResetTables();
    bustest_AttachProcessor();
    hostdpram_Reset();
    hostdpram_AttachBus();
    pdpram = DPRAM_BUS_ADDRESS;  // mapped as the link's start leaves it
    g_Kicks = 0;
    g_Direct.clear();
    g_Calls.clear();
    g_FdnInfo = 0;
    g_Multislot.clear();
    g_Mms.clear();
    g_Sys.clear();
    s_tipc_Bulk = {};
    v_hen_PWROFFbyMaster = 0;
    v_din_RamDumpOn = 0;
    gb_MmsDpram = false;
    s_StoredTransmitter = TIPC_NO_REQUESTER;
    s_tipc_SmsReplay = {};
    std::memset(ga_SmsFilteringNumber, 0, sizeof ga_SmsFilteringNumber);
    s_tipc_DirTransfer = {};
    CreateNewForStroke = StrokeORPinyin = PowerOnInitForStroke = 0;
    for (u8 i = 0; i < 4; ++i) Tipc4_03DirSetSharedVar(i, 0);
    Tipc2_07ResetFilter();
  }
  static u8 Decode(const Bytes& b) { return Tipc2_02MakeMmiRxMsg(b.data(), static_cast<u16>(b.size())); }
  // Encodes a local message; the link message's bytes (empty: none).
  static Bytes Encode(t_OperationType vp_Op, const Bytes& vp_Body, u16 vp_Length = 0) {
    const u16 vl_Len = vp_Length ? vp_Length : static_cast<u16>(12 + vp_Body.size());
    t_MsgHeader* m = NewMsg(vl_Len);
    std::memset(m + 1, 0, vl_Len - sizeof(t_MsgHeader));
    if (!vp_Body.empty()) std::memcpy(reinterpret_cast<u8*>(m) + 12, vp_Body.data(), vp_Body.size());
    m->v_OperationType = vp_Op;
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    TipcMsg* out = nullptr;
    Bytes r;
    if (Tipc2_01MakeMmiTxMsg(&o, &out) == 1) {
      const u8* b = reinterpret_cast<const u8*>(out);
      r.assign(b, b + out->s_Header.Len);
      RtkReleaseMemory(out);
    }
    RtkReleaseMemory(m);
    return r;
  }
  // Encodes a whole local message, its header included.
  static Bytes EncodeMsg(const Bytes& vp_Whole) {
    t_MsgHeader* m = NewMsg(static_cast<u16>(vp_Whole.size()));
    std::memcpy(m, vp_Whole.data(), vp_Whole.size());
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    TipcMsg* out = nullptr;
    Bytes r;
    if (Tipc2_01MakeMmiTxMsg(&o, &out) == 1) {
      const u8* b = reinterpret_cast<const u8*>(out);
      r.assign(b, b + out->s_Header.Len);
      RtkReleaseMemory(out);
    }
    RtkReleaseMemory(m);
    return r;
  }
  static u16 Be(const Bytes& b, size_t at) { return static_cast<u16>(b.at(at) << 8 | b.at(at + 1)); }
};

}  // namespace

// Spies of the link's direct send, the watchdog and the call and phonebook
// applications.
void tipc_KickWatchdog() { ++g_Kicks; }
void Tipc1_09MmiTxMsgSender(TipcMsg* pp_Msg) {
  const u8* b = reinterpret_cast<const u8*>(pp_Msg);
  g_Direct.emplace_back(b, b + pp_Msg->s_Header.Len);
  RtkReleaseMemory(pp_Msg);
}
void lk4_Whisper(u8 v) { g_Calls.push_back({WHISPER, v}); }
void lk4_4Mute(u8 v) { g_Calls.push_back({MUTE, v}); }
void cal4_44SetLoudSpkMode(u8 v) { g_Calls.push_back({LOUDSPK, v}); }
void cal4_45SetVolumeControl(u8 v) { g_Calls.push_back({VOLUME, v}); }
void cal4_240SlaveSendDtmf(u8 k, u8 p) { g_Calls.push_back({DTMF, k, p}); }
void cal4_242SlaveCallcongestionStart(u8 p) { g_Calls.push_back({CONGESTION, p}); }
void cal4_249SlaveMelMinReminderForCall(u8 p) { g_Calls.push_back({MIN_REMINDER_CALL, p}); }
void cal4_241SlaveStopMelody(u8 m) { g_Calls.push_back({STOP_MELODY, m}); }
void Set_SilentMOdeOnOff(u8 v) { g_Calls.push_back({SILENT, v}); }
void dir1_21SendSlaveFdnInfoCnf() { ++g_FdnInfo; }
void lint02_02SetMultislotClass(u8 c) { g_Multislot.push_back(c); }
u8 mms18_73IpcMsgToModule(u16 c, u16 s, u16 cur, u16 tot, u32 n, const u8* d) {
  g_Mms.push_back({c, s, cur, tot, d != nullptr ? Bytes(d, d + n) : Bytes()});
  return c >= 9000 && c < 9300 ? 1 : 0;  // the MMS module's codes
}
u16 mms18_71MsgProcessToIpcMsg(u16 p) { return p == 0 ? 0 : static_cast<u16>(9000 + p); }
void mms18_221SetMsgProfile(u16 csd, u16 gprs, const char* name, const char* home, const u8* apn, const char* login,
                            const char* password, const u8* gateway, u8 preferred) {
  g_Sys.push_back({SET_PROFILE, csd, gprs, int(std::strlen(name)), int(std::strlen(home)), apn[0],
                   int(std::strlen(login)), int(std::strlen(password)), gateway[5], preferred});
}
void mms18_223SetSendingOption(u8 a, u8 b, u8 c, u8 d, u8 e, u8 f) { g_Sys.push_back({SET_SENDING, a, b, c, d, e, f}); }
void mms18_225SetRetrievingOption(u8 a, u8 b, u8 c, u8 d, u8 e) { g_Sys.push_back({SET_RETRIEVING, a, b, c, d, e}); }
void hen3_10SendSPPSwitchOffInd(u8 t) { g_Sys.push_back({SWITCH_OFF_IND, t}); }
void hen3_30ShutDownPMU() { g_Sys.push_back({PMU_OFF}); }
void hen3_17SwitchOffTooManyBlockingDefenses() { g_Sys.push_back({TOO_MANY}); }
void hacd1_37SentPlugInToENV(u32 t) { g_Sys.push_back({PLUG_IN, int(t)}); }
void hacd1_38SentPlugOutToENV(u32 t) { g_Sys.push_back({PLUG_OUT, int(t)}); }
void tat71_201FullResetE2PSection() { g_Sys.push_back({RESET_FULL}); }
void tat71_202CustResEEPsection() { g_Sys.push_back({RESET_CUST}); }
void tat71_203WapResEEPsection() { g_Sys.push_back({RESET_WAP}); }
u8 tat71_220BandSelection(u8 b) {
  g_Sys.push_back({BAND, b});
  return 0x55;
}
void tat71_76DebugScreenInfo() { g_Sys.push_back({DBG_SCREEN}); }
void hau2_25AudioE2PRead() { g_Sys.push_back({AUDIO_READ}); }

TEST_F(Family, FilterCopiesListsAAndBAndSkipsOnlyListB) {
  // A master that has made calls: new calls and call events are its own.
  Tipc2_05MasterCallRequestSent(APPI_CALL_STATUS_REQ, 0);
  struct Case {
    t_OperationType op;
    u8 skip;
    bool copied;
    bool master_asked = false;  // a master's request of that kind waits
  } cases[] = {
      {0x2DBB, 1, true},   // call set-up indication
      {0x2C0B, 0, true},   // registration indication
      {0x2D00, 0, false},  // answer request
      {0x3623, 1, true},   // call control by SIM
      {0x7313, 1, true},   // cost alert
      {0x220B, 0, true},   // SIM card in
      // SMS answers go to whoever asked: the master's are copied and
      // skipped, the MMI's own are only the MMI's.
      {0x2709, 1, true, true},  // send confirmation
      {0x2709, 0, false},       // the master's was answered: the MMI's
      {0x270A, 1, true, true},  // send error
      {0x2789, 0, false},       // parameters read
      {0x2723, 0, true},        // received message: list A
      // Price-per-unit answers likewise: the MMI's own read is the MMI's.
      {0x2949, 0, false},       // read confirmation
      {0x2952, 0, false},       // save error
      {0x2949, 1, true, true},  // a master's read
  };
  for (const Case& c : cases) {
    got.clear();
    t_MsgHeader* m = NewMsg(20, 0x40);
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
    if (c.master_asked) Tipc2_04MasterSmsRequestSent(static_cast<u16>(c.op & ~7u));
    m->v_OperationType = c.op;
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    EXPECT_EQ(Tipc2_03TransferMsg2Ipc(&o), c.skip) << std::hex << c.op;
    const spvtest::Received* r = Last(PROCESS_TIPC, c.op);
    ASSERT_EQ(r != nullptr, c.copied) << std::hex << c.op;
    if (r != nullptr) {
      EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_MMI);
      EXPECT_EQ(r->bytes.size(), 20u);
      EXPECT_EQ(r->bytes[19], 0x40 + 11);
    }
    RtkReleaseMemory(m);
  }
  // The master's own indications, delivered by the link, are the MMI's:
  // neither sent back nor skipped.
  got.clear();
  t_MsgHeader* m = NewMsg(28, 0);
  m->v_OperationType = 0x2D5B;  // hold indication
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_TIPC);
  t_RtkObject own{};
  own.v_TypeOfObj = RTK_OBJ_MESSAGE;
  own.u_ReceivedObj.p_MessageAddress = m;
  EXPECT_EQ(Tipc2_03TransferMsg2Ipc(&own), 0);
  EXPECT_TRUE(got.empty());
  RtkReleaseMemory(m);
  for (u8 kind : {RTK_OBJ_TIMER, RTK_OBJ_USER_EVENT}) {
    t_RtkObject other{};
    other.v_TypeOfObj = kind;
    got.clear();
    EXPECT_EQ(Tipc2_03TransferMsg2Ipc(&other), 0);
    EXPECT_TRUE(got.empty());
  }
}

// A supervisor call message offered to the filter: whether the MMI skips it
// and whether the link got a copy.
struct Offered {
  u8 skip;
  bool copied;
  bool operator==(const Offered& o) const { return skip == o.skip && copied == o.copied; }
};
std::ostream& operator<<(std::ostream& os, const Offered& o) {
  return os << "{skip " << int(o.skip) << ", copied " << o.copied << "}";
}

class CallOwnership : public Family {
 protected:
  // The message with `id` at `at` (0: none), `len` bytes long.
  Offered Offer(t_OperationType op, u8 id, size_t at, u16 len) {
    got.clear();
    const u16 room = static_cast<u16>(std::max<size_t>(len, at + 1));
    t_MsgHeader* m = NewMsg(room, 0);
    std::memset(m + 1, 0, room - sizeof(t_MsgHeader));
    m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPC);
    m->v_OperationType = op;
    if (at != 0) reinterpret_cast<u8*>(m)[at] = id;
    m->v_Length = len;  // the identity may lie beyond it
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = m;
    const u8 skip = Tipc2_03TransferMsg2Ipc(&o);
    const bool copied = Last(PROCESS_TIPC, op) != nullptr;
    RtkReleaseMemory(m);
    return {skip, copied};
  }
  Offered SetupCnf(u8 id) { return Offer(APPI_CALL_MO_SETUP_CNF, id, 12, sizeof(t_spc_AppiMoSetupCnf)); }
  Offered Alert(u8 id) { return Offer(APPI_CALL_MO_ALERT_IND, id, 12, sizeof(t_spc_AppiCallId)); }
  Offered Incoming(u8 id) { return Offer(APPI_CALL_SETUP_IND, id, 12, sizeof(t_spc_AppiSetupInd)); }
  Offered Released(u8 id) {
    return Offer(APPI_CALL_ASYNC_DISCONNECT_IND, id, offsetof(t_spc_AppiAsyncDisconnectInd, v_CallId),
                 sizeof(t_spc_AppiAsyncDisconnectInd));
  }
  Offered ComStart() { return Offer(APPI_CALL_COM_START_IND, 0, 0, sizeof(t_upv_AppiMsgHeader)); }
  // The master's request through the link, as the link delivers it.
  void MasterRequest(u16 code, u16 len, size_t at = 0, u8 id = 0) {
    Bytes b = Ipc(code, len);
    if (at != 0) b[at] = id;
    ASSERT_EQ(Decode(b), 1) << code;
  }
  static constexpr Offered kMaster{1, true}, kMmiEvent{0, true}, kMmiAnswer{0, false};
};

// Without a master that makes calls, the MMI's dialled call and an incoming
// call are the MMI's: the answers only the MMI's, the events copied to the
// master and handled; a released call belongs to nobody.
TEST_F(CallOwnership, TheMmisCallsStayWithTheMmi) {
  EXPECT_EQ(SetupCnf(1), kMmiAnswer);
  EXPECT_EQ(Tipc2_06CallOwner(1), TIPC_CALL_MMI);
  EXPECT_EQ(Alert(1), kMmiEvent);
  EXPECT_EQ(ComStart(), kMmiEvent);  // names no call: the only owner's
  EXPECT_EQ(Offer(APPI_CALL_DISCONNECT_CNF, 1, offsetof(t_spc_AppiDisconnectCnf, v_CallId),
                  sizeof(t_spc_AppiDisconnectCnf)),
            kMmiAnswer);
  EXPECT_EQ(Tipc2_06CallOwner(1), TIPC_CALL_NOBODY);

  EXPECT_EQ(Incoming(2), kMmiEvent);
  EXPECT_EQ(Offer(APPI_CALL_USER_ALERT_IND, 2, 12, sizeof(t_spc_AppiUserAlertInd)), kMmiEvent);
  EXPECT_EQ(Offer(APPI_CALL_ANSWER_CNF, 2, offsetof(t_spc_AppiCallCnf, v_CallId), sizeof(t_spc_AppiCallCnf)),
            kMmiAnswer);
  EXPECT_EQ(Released(2), kMmiEvent);
  EXPECT_EQ(Tipc2_06CallOwner(2), TIPC_CALL_NOBODY);
  // Other list-B indications than calls' stay the master's; a price-per-unit
  // answer the master did not ask for is the MMI's.
  EXPECT_EQ(Offer(0x2953, 0, 0, 20), kMaster);      // price per unit saved
  EXPECT_EQ(Offer(0x2949, 0, 0, 20), kMmiAnswer);  // price per unit read
}

// The master's set-up (1040 through the link) makes the call its own: its
// answer and events are copied and skipped, while a call the MMI set up
// alongside stays the MMI's, each by its identity.
TEST_F(CallOwnership, EachCallFollowsWhoSetItUp) {
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1040, 364));
  EXPECT_EQ(SetupCnf(3), kMaster);
  EXPECT_EQ(Tipc2_06CallOwner(3), TIPC_CALL_MASTER);
  EXPECT_EQ(SetupCnf(1), kMmiAnswer);  // the master's was answered
  EXPECT_EQ(Alert(3), kMaster);
  EXPECT_EQ(Alert(1), kMmiEvent);
  EXPECT_EQ(Offer(APPI_CALL_MO_PROCEED_IND, 3, offsetof(t_spc_AppiMoProceedInd, v_CallId),
                  sizeof(t_spc_AppiMoProceedInd)),
            kMaster);
  EXPECT_EQ(ComStart(), kMaster);  // while the master has a call
  // A call waiting while the master has one is the master's.
  EXPECT_EQ(Incoming(4), kMaster);
  EXPECT_EQ(Released(4), kMaster);
  // The master's disconnect (1019, identity +7 on its side): its answer.
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1019, 84, 12, 3 + 7));
  EXPECT_EQ(Offer(APPI_CALL_DISCONNECT_CNF, 3, offsetof(t_spc_AppiDisconnectCnf, v_CallId),
                  sizeof(t_spc_AppiDisconnectCnf)),
            kMaster);
  EXPECT_EQ(Tipc2_06CallOwner(3), TIPC_CALL_NOBODY);
  EXPECT_EQ(Released(1), kMmiEvent);
  // A master that has made calls takes the next incoming call.
  EXPECT_EQ(Incoming(5), kMaster);
  // An error answer to the master's set-up is its own; the MMI's next is the MMI's.
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1040, 364));
  const u16 err = sizeof(t_spc_AppiMoSetupErr);
  EXPECT_EQ(Offer(APPI_CALL_MO_SETUP_ERR, 0, 0, err), kMaster);
  EXPECT_EQ(Offer(APPI_CALL_MO_SETUP_ERR, 0, 0, err), kMmiAnswer);
}

// An incoming call the master accepts (1076) or answers (1001) becomes its
// own; one the MMI already holds stays the MMI's.
TEST_F(CallOwnership, TheMasterTakesTheIncomingCallItAnswers) {
  EXPECT_EQ(Incoming(2), kMmiEvent);
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1001, 44, 36, 2 + 7));
  EXPECT_EQ(Tipc2_06CallOwner(2), TIPC_CALL_MMI);
  EXPECT_EQ(Offer(APPI_CALL_ANSWER_CNF, 2, offsetof(t_spc_AppiCallCnf, v_CallId), sizeof(t_spc_AppiCallCnf)),
            kMaster);  // the answer is still the asker's
  EXPECT_EQ(Released(2), kMmiEvent);
  // A call that nobody held: the master's once it answers.
  Tipc2_07ResetFilter();
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1001, 44, 36, 6 + 7));
  EXPECT_EQ(Tipc2_06CallOwner(6), TIPC_CALL_MASTER);
  EXPECT_EQ(Offer(APPI_CALL_USER_ALERT_IND, 6, 12, sizeof(t_spc_AppiUserAlertInd)), kMaster);
}

// Identities out of 1..7 and messages too short to hold theirs name no call.
TEST_F(CallOwnership, BadIdentitiesNameNoCall) {
  EXPECT_EQ(SetupCnf(1), kMmiAnswer);
  EXPECT_EQ(SetupCnf(0), kMmiAnswer);
  EXPECT_EQ(SetupCnf(8), kMmiAnswer);
  EXPECT_EQ(Tipc2_06CallOwner(8), TIPC_CALL_NOBODY);
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1040, 364));
  EXPECT_EQ(SetupCnf(200), kMaster);
  EXPECT_EQ(Alert(7), kMmiEvent);  // no known call: with the calls held, the MMI's
  ASSERT_NO_FATAL_FAILURE(MasterRequest(1040, 364));
  EXPECT_EQ(SetupCnf(3), kMaster);
  EXPECT_EQ(Alert(1), kMmiEvent);
  // Cut before its identity: names no call, so the master's (it holds one).
  EXPECT_EQ(Offer(APPI_CALL_MO_ALERT_IND, 1, 12, 12), kMaster);
}

TEST_F(Family, FilterListsHoldTheirCountsWithoutRepeats) {
  std::vector<u16> all(a_tipc_ForwardKeep, a_tipc_ForwardKeep + TIPC_FORWARD_KEEP);
  all.insert(all.end(), a_tipc_ForwardSkip, a_tipc_ForwardSkip + TIPC_FORWARD_SKIP);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_NE(all.front(), 0);
}

TEST_F(Family, EveryRowFitsItsLinkLengthAndLocalSize) {
  const std::pair<const t_tipc_FamilyRow*, u16> families[] = {
      {a_tipc_CallRows, v_tipc_NbCallRows}, {a_tipc_DirRows, v_tipc_NbDirRows}, {a_tipc_SmsRows, v_tipc_NbSmsRows},
      {a_tipc_NetRows, v_tipc_NbNetRows},   {a_tipc_SsRows, v_tipc_NbSsRows},   {a_tipc_SysRows, v_tipc_NbSysRows},
      {a_tipc_BulkRows, v_tipc_NbBulkRows}};
  for (const auto& [rows, n] : families) {
    for (u16 i = 0; i < n; ++i) {
      const t_tipc_FamilyRow& r = rows[i];
      if (r.v_LinkLength != 0) {
        EXPECT_LE(tipc_IpcNeeded(r) + TIPC_HEADER_SIZE, r.v_LinkLength) << r.v_IpcCode;
      }
      for (u8 f = 0; f < r.v_NbFields; ++f) {
        const t_tipc_Field& x = r.p_Fields[f];
        EXPECT_LE(x.v_Loc + (x.v_Kind == TIPC_F_LEN ? 1 : x.v_LocSize), r.v_LocalSize) << r.v_IpcCode;
      }
    }
  }
}

TEST_F(Family, LinkLengthsAreTheMastersOnes) {
  const std::pair<const t_tipc_FamilyRow*, u16> families[] = {
      {a_tipc_CallRows, v_tipc_NbCallRows}, {a_tipc_DirRows, v_tipc_NbDirRows},
      {a_tipc_SmsRows, v_tipc_NbSmsRows}, {a_tipc_NetRows, v_tipc_NbNetRows}, {a_tipc_SysRows, v_tipc_NbSysRows},
      {a_tipc_BulkRows, v_tipc_NbBulkRows}, {a_tipc_SsRows, v_tipc_NbSsRows}};
  for (const auto& [rows, count] : families)
    for (u16 i = 0; i < count; ++i)
      EXPECT_EQ(rows[i].v_LinkLength, hostdpram::LinkLength(rows[i].v_IpcCode)) << rows[i].v_IpcCode;
  EXPECT_EQ(hostdpram::LinkLength(TIPC_SMS_RECORD_UPDATE), TIPC_SMS_RECORD_LINK);
}

TEST_F(Family, CallIdentitiesShiftBySevenBetweenTheSides) {
  struct Case {
    u16 code;
    u16 len;
    u16 at;
    u8 id;
    u8 to;
    t_OperationType op;
    size_t local_at;  // after the APPI header
    u8 want;
  } cases[] = {
      {1034, 24, 19, 2, PROCESS_MMI, 0x2D59, 7, 9},      // hold confirmation
      {1033, 16, 12, 9, PROCESS_SPC, 0x2D58, 0, 2},      // hold request
      {1041, 284, 12, 0, PROCESS_MMI, 0x2D81, 0, 0},     // set-up confirmation without an identity
      {1041, 284, 12, 3, PROCESS_MMI, 0x2D81, 0, 10},
      {1039, 52, 48, 1, PROCESS_MMI, 0x2D7B, offsetof(t_spc_AppiMoProceedInd, v_CallId) - 12, 8},  // router
      {1043, 448, 14, 250, PROCESS_MMI, 0x2D82, 2, 1},   // wraps modulo 256
      {1077, 16, 14, 8, PROCESS_SPC, 0x2DBD, 2, 1},      // set-up rejection
      {1019, 84, 12, 3, PROCESS_SPC, 0x2D38, 0, 252},    // leaves 0-6: the supervisor refuses it
  };
  for (const Case& c : cases) {
    got.clear();
    Bytes b = Ipc(c.code, c.len);
    b[c.at] = c.id;
    EXPECT_EQ(Decode(b), 1) << c.code;
    const spvtest::Received* r = Last(c.to, c.op);
    ASSERT_NE(r, nullptr) << c.code;
    EXPECT_EQ(r->appi(c.local_at), c.want) << c.code;
    EXPECT_EQ(rtk_IdentityProcess(r->from), c.to == PROCESS_SPC ? PROCESS_MMI : PROCESS_TIPC) << c.code;
  }
  // The swap confirmation's status list is delivered as it came.
  got.clear();
  Bytes b = Ipc(1081, 20);
  for (u8 i = 0; i < 7; ++i) b[12 + i] = static_cast<u8>(i + 1);
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_MMI, 0x2DC9);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->appi(0, 7), Bytes({1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
}

TEST_F(Family, MoSetupRequestFieldsReachTheSupervisorAsFromTheMmi) {
  Bytes b = Ipc(1040, 364);
  b[12] = 1, b[13] = 4, b[14] = 0, b[15] = 2;
  std::memset(&b[16], '5', 157);  // a DTMF string longer than the supervisor's
  b[176] = 129, b[177] = 0;
  std::memset(&b[178], '9', 42);  // an unterminated number: cut to the field
  b[304] = 1, b[305] = 30;  // an LLC length beyond the local contents
  b[356] = 0x01, b[357] = 0x02;
  b[358] = 1, b[359] = 1, b[360] = 1;
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_SPC, 0x2D80);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_MMI);
  t_spc_AppiMoSetupReq m;
  ASSERT_EQ(r->bytes.size(), sizeof m);
  std::memcpy(&m, r->bytes.data(), sizeof m);
  EXPECT_EQ(m.v_RepeatCallAttemptNumber, 1);
  EXPECT_EQ(m.v_RestrictionCmd, 4);
  EXPECT_EQ(m.v_ClirSelect, 2);
  EXPECT_EQ(std::strlen(m.a_DtmfBuffer), sizeof m.a_DtmfBuffer - 1);
  EXPECT_EQ(std::string(m.s_CalledNumber.a_PhoneNumber), std::string(41, '9'));
  EXPECT_EQ(m.s_CalledNumber.v_TonNpi, 129);
  EXPECT_EQ(m.s_LlcList.v_RepeatIndicator, 1);
  EXPECT_EQ(m.s_LlcList.v_Llc1Length, sizeof m.s_LlcList.a_Llc1Contents);
  EXPECT_EQ(m.v_CugIndex, 0x0102);
  EXPECT_EQ(m.v_CugSuppressIndication, 1);
  EXPECT_EQ(m.v_ALSLineId, 1);
  EXPECT_GE(g_Kicks, 1);
}

TEST_F(Family, LocalConfirmationsAreEncodedWithTheirLinkLengthAndOffsets) {
  t_spc_AppiMoSetupCnf c{};
  c.v_CallId = 1;
  c.v_CallType = 0;
  c.v_EmergencyStatus = 2;
  std::memcpy(c.a_DtmfBuffer, "12", 3);
  std::memcpy(c.s_CalledNumber.a_PhoneNumber, "1002", 5);
  c.v_ALSLineId = 1;
  const u8* p = reinterpret_cast<const u8*>(&c);
  Bytes l = Encode(0x2D81, Bytes(p + 12, p + sizeof c));
  ASSERT_EQ(l.size(), 288u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(Be(ipc, 6), 1041);
  EXPECT_EQ(ipc[12], 1);  // this side's identity unchanged
  EXPECT_EQ(ipc[14], 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[15])), "12");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[178])), "1002");
  EXPECT_EQ(ipc[281], 1);
  EXPECT_EQ(ipc[280], 0);  // fields this side lacks stay zero
  EXPECT_EQ(ipc[282], 0);

  // Multi-byte fields go big-endian.
  t_spc_AppiCostInd cost{};
  cost.v_CallCost = 0x01020304;
  cost.v_CallId = 2;
  p = reinterpret_cast<const u8*>(&cost);
  l = Encode(0x2D2B, Bytes(p + 12, p + sizeof cost));
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(Bytes(l.begin() + 16, l.begin() + 20), Bytes({1, 2, 3, 4}));
  EXPECT_EQ(l[4 + 24], 2);

  // Nothing encodes the sleep request: none is sent.
  EXPECT_TRUE(Encode(0x5708, {}).empty());
}

// The call, phonebook, SMS, system, services and Bluetooth decoders kick
// the watchdog whether they take the code or not; the network, bulk and
// MMS decoders do not. A code counts the kicks of the decoders up to its own.
TEST_F(Family, DecodersAlongTheChainKickTheWatchdog) {
  const std::pair<u16, int> cases[] = {{1040, 1}, {2014, 2}, {3034, 3}, {4006, 3}, {5004, 4},
                                       {7004, 4}, {6013, 5}, {8000, 6}, {9999, 6}};
  for (const auto& [code, kicks] : cases) {
    g_Kicks = 0;
    Decode(Ipc(code, 400));
    EXPECT_EQ(g_Kicks, kicks) << code;
  }
}

TEST_F(Family, ShortMessagesAreRefusedWithAReportAndDeliverNothing) {
  for (u16 code : {1040, 1075, 1019, 2019, 2014}) {
    got.clear();
    din3_GdClearReports();
    Bytes b = Ipc(code, 40);
    EXPECT_EQ(Decode(b), 1) << code;
    EXPECT_TRUE(got.empty()) << code;
    EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC}) << code;
    EXPECT_EQ(GdLevels(), std::vector<u8>{DIN_GD_NON_BLOCKING}) << code;
  }
  // Unknown codes and codes this side only sends go along the chain.
  for (u16 code : {1000, 1013, 1054, 2005, 2047, 9999}) EXPECT_EQ(Decode(Ipc(code, 300)), 0) << code;
  EXPECT_EQ(Decode(Bytes(5, 0)), 0);
}

TEST_F(Family, AudioControlAndTonesForTheMaster) {
  struct Case {
    u16 code;
    u8 b12, b13;
    u16 kind;
    std::vector<int> want;  // empty: ignored
  } cases[] = {
      {1086, 0, 1, 0, {WHISPER, 1}},      {1086, 1, 0, 0, {MUTE, 0}},
      {1086, 2, 1, 0, {LOUDSPK, 15}},     {1086, 2, 0, 0, {LOUDSPK, 9}},
      {1086, 3, 5, 0, {VOLUME, 5}},       {1086, 4, 5, 0, {}},
      {1088, 5, 7, 0, {DTMF, 4, 7}},      {1088, 0, 7, 0, {DTMF, 9, 7}},
      {1088, 11, 2, 0, {DTMF, 11, 2}},    {1088, 15, 3, 0, {CONGESTION, 3}},
      {1088, 22, 4, 0, {MIN_REMINDER_CALL, 4}}, {1088, 23, 0, 0, {}},
      {1088, 9, 0, 1, {STOP_MELODY, 9}},  {1088, 0x32, 1, 2, {SILENT, 1}},
      {1088, 0x31, 1, 2, {}},             {1088, 1, 1, 3, {}},
  };
  for (const Case& c : cases) {
    g_Calls.clear();
    Bytes b = Ipc(c.code, 16);
    b[12] = c.b12, b[13] = c.b13;
    b[14] = static_cast<u8>(c.kind >> 8), b[15] = static_cast<u8>(c.kind);
    EXPECT_EQ(Decode(b), 1);
    if (c.want.empty())
      EXPECT_TRUE(g_Calls.empty()) << c.code << " " << int(c.b12);
    else
      EXPECT_EQ(g_Calls, std::vector<std::vector<int>>{c.want}) << c.code << " " << int(c.b12);
  }
}

TEST_F(Family, PhonebookRequestsGoToTheSupervisorAndAnswersComeBack) {
  Bytes b = Ipc(2014, 140);
  b[12] = 0x00, b[13] = 0x01;  // ADN
  b[14] = 0x00, b[15] = 0x05;
  std::memset(&b[18], 'A', 42);  // unterminated
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_SPD, APPI_DIR_READ_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  t_spd_AppiReadReq q;
  std::memcpy(&q, r->bytes.data(), sizeof q);
  EXPECT_EQ(q.v_ListTypeOnAppi, SPD_CODE_ADN);
  EXPECT_EQ(q.v_RecordId, 5);
  EXPECT_EQ(std::strlen(q.a_SearchedString), 41u);

  t_spd_AppiReadCnf c{};
  c.v_ListTypeOnAppi = SPD_CODE_ADN;
  c.v_RecordId = 0x0105;
  c.s_Record.v_Alphabet = 4;
  std::memcpy(c.s_Record.s_PhoneNum.a_PhoneNumber, "1002", 5);
  std::memcpy(c.s_Record.a_Name, "Bob", 4);
  const u8* p = reinterpret_cast<const u8*>(&c);
  const Bytes l = Encode(APPI_DIR_READ_CNF, Bytes(p + 12, p + sizeof c));
  ASSERT_EQ(l.size(), 240u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(Be(ipc, 6), 2017);
  EXPECT_EQ(Be(ipc, 12), SPD_CODE_ADN);
  EXPECT_EQ(Be(ipc, 14), 0x0105);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[84 + 18])), "1002");
  EXPECT_EQ(ipc[84 + 88], 4);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[84 + 89])), "Bob");
  EXPECT_EQ(Encode(APPI_DIR_LIST_STATUS_CNF, Bytes(12, 0)).size(), 28u);
}

TEST_F(Family, NameSearchSettingsFollowTheSharedRecord) {
  CreateNewForStroke = 1, StrokeORPinyin = 2, PowerOnInitForStroke = 3;
  ASSERT_FALSE(Encode(APPI_DIR_SAVE_CNF, Bytes(12, 0)).empty());
  EXPECT_EQ(Tipc4_03DirGetSharedVar(1), 1);
  EXPECT_EQ(Tipc4_03DirGetSharedVar(2), 2);
  EXPECT_EQ(Tipc4_03DirGetSharedVar(3), 3);
  EXPECT_EQ(Tipc4_03DirGetSharedVar(0), 0);
  Tipc4_03DirSetSharedVar(2, 7);
  // The FDN/SDN request goes to the phonebook module and counts as refused:
  // nothing copied back.
  EXPECT_EQ(Decode(Ipc(2037, 12)), 0);
  EXPECT_EQ(g_FdnInfo, 1);
  EXPECT_EQ(StrokeORPinyin, 2);
  Bytes q = Ipc(2040, 16);
  q[13] = SPD_CODE_FDN;
  EXPECT_EQ(Decode(q), 1);
  EXPECT_EQ(StrokeORPinyin, 7);
  // The list request names its list.
  const spvtest::Received* r = Last(PROCESS_SPD, APPI_DIR_LIST_DATA_READ_REQ);
  ASSERT_NE(r, nullptr);
  t_spd_AppiListStatusReq l;
  std::memcpy(&l, r->bytes.data(), sizeof l);
  EXPECT_EQ(l.v_ListTypeOnAppi, SPD_CODE_FDN);
}

TEST_F(Family, ListTransferSendsEightFramesAndNothingAfter) {
  t_MsgHeader* cnf = NewMsg(sizeof(t_phb_AppiListDataCnf));
  u8* body = reinterpret_cast<u8*>(cnf) + 12;
  for (u16 i = 0; i < TIPC_DIR_LIST_BYTES; ++i) body[i] = static_cast<u8>(i * 7 + 1);
  const Bytes list(body, body + TIPC_DIR_LIST_BYTES);
  cnf->v_OperationType = APPI_DIR_LIST_DATA_READ_CNF;
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = cnf;
  TipcMsg* out = nullptr;
  ASSERT_EQ(Tipc2_01MakeMmiTxMsg(&o, &out), 1);
  EXPECT_EQ(out->s_Header.Len, 16);
  EXPECT_EQ(Be(Bytes(reinterpret_cast<u8*>(out), reinterpret_cast<u8*>(out) + 16), 10), 2043);
  RtkReleaseMemory(out);
  // The confirmation goes back to the pools: the link keeps its list.
  std::memset(body, 0, TIPC_DIR_LIST_BYTES);
  RtkReleaseMemory(cnf);

  EXPECT_EQ(Decode(Ipc(2044, 12)), 1);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(Decode(Ipc(2046, 12)), 1);
  ASSERT_EQ(g_Direct.size(), 8u);
  Bytes joined;
  for (size_t f = 0; f < g_Direct.size(); ++f) {
    const Bytes& m = g_Direct[f];
    ASSERT_EQ(m.size(), TIPC_DIR_FRAME_LINK);
    const Bytes ipc(m.begin() + 4, m.end());
    EXPECT_EQ(Be(ipc, 6), 2045);
    EXPECT_EQ(Be(ipc, 12), f);
    const u16 size = Be(ipc, 2062);
    EXPECT_EQ(size, f < 7 ? 2048 : 1984);
    joined.insert(joined.end(), ipc.begin() + 14, ipc.begin() + 14 + size);
  }
  EXPECT_EQ(joined, list);
  EXPECT_FALSE(s_tipc_DirTransfer.v_Held);

  // An error answer is sent as 2042.
  const Bytes e = Encode(0x2AA2, {});
  ASSERT_EQ(e.size(), 16u);
  EXPECT_EQ(Be(e, 10), 2042);
}

TEST_F(Family, ANewListReplacesAnAbandonedTransfer) {
  auto confirm = [](u8 fill) {
    t_MsgHeader* cnf = NewMsg(sizeof(t_phb_AppiListDataCnf));
    std::memset(reinterpret_cast<u8*>(cnf) + 12, fill, TIPC_DIR_LIST_BYTES);
    cnf->v_OperationType = APPI_DIR_LIST_DATA_READ_CNF;
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = cnf;
    TipcMsg* out = nullptr;
    EXPECT_EQ(Tipc2_01MakeMmiTxMsg(&o, &out), 1);
    RtkReleaseMemory(out);
    RtkReleaseMemory(cnf);
  };
  confirm(0x11);
  EXPECT_EQ(Decode(Ipc(2044, 12)), 1);
  EXPECT_EQ(Decode(Ipc(2046, 12)), 1);  // frames 0 and 1, then abandoned
  ASSERT_TRUE(s_tipc_DirTransfer.v_Held);
  confirm(0x22);
  g_Direct.clear();
  EXPECT_EQ(Decode(Ipc(2044, 12)), 1);
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Be(g_Direct[0], 16), 0);  // frame 0 of the new list
  EXPECT_EQ(g_Direct[0][18], 0x22);
}

// ---------------------------------------------------------------- network family

TEST_F(Family, RegistrationTravelsBothWays) {
  t_spn_AppiRegistrationInd ind{};
  ind.v_MccValue = 0x0262, ind.v_MncValue = 0x0001, ind.v_CellIdentity = 6969, ind.v_LacIdentity = 1;
  ind.v_RegState = 2;
  std::memcpy(ind.a_OperatorName, "Lab", 4);
  std::memcpy(ind.s_PnnName.a_Text, "Pnn", 4);
  const u8* p = reinterpret_cast<const u8*>(&ind);
  for (auto [op, code, len] : {std::tuple{APPI_NET_REGISTRATION_IND, 4005, 140u},
                               std::tuple{APPI_NET_REGISTRATION_CNF, 4007, 144u}}) {
    const Bytes l = Encode(op, Bytes(p + 12, p + sizeof ind));
    ASSERT_EQ(l.size(), len) << code;
    const Bytes ipc(l.begin() + 4, l.end());
    EXPECT_EQ(Be(ipc, 6), code);
    EXPECT_EQ(Be(ipc, 12), 0x0262);
    EXPECT_EQ(Be(ipc, 16), 6969);
    EXPECT_EQ(Be(ipc, 18), 1);
    EXPECT_EQ(ipc[20], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[50])), "Lab");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[108])), "Pnn");
  }
  // The master's indication reaches the MMI with the words in this side's order.
  Bytes b = Ipc(4005, 136);
  b[16] = 0x1B, b[17] = 0x39;
  b[50] = 'X';
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_MMI, APPI_NET_REGISTRATION_IND);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  EXPECT_EQ(r->appi16(offsetof(t_spn_AppiRegistrationInd, v_CellIdentity) - 12), 6969);
  EXPECT_EQ(r->appi(offsetof(t_spn_AppiRegistrationInd, a_OperatorName) - 12), 'X');

  // The master's request goes to the network supervisor, from the link.
  b = Ipc(4006, 20);
  b[12] = 0x02, b[13] = 0x62, b[15] = 0x01, b[16] = 1;
  EXPECT_EQ(Decode(b), 1);
  r = Last(PROCESS_SPN, APPI_NET_REGISTRATION_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  EXPECT_EQ(r->appi16(0), 0x0262);
  EXPECT_EQ(r->appi16(2), 1);
  EXPECT_EQ(r->appi(4), 1);
}

TEST_F(Family, NetworkListsAndPinRequests) {
  t_spn_AppiAvailPlmnCnf c{};
  c.v_NbPlmn = 2;
  c.s_Plmn[1] = {0x0262, 0x0002, 0x1234, 255};
  const u8* p = reinterpret_cast<const u8*>(&c);
  const Bytes l = Encode(APPI_NET_AVAILABLE_PLMN_CNF, Bytes(p + 12, p + sizeof c));
  ASSERT_EQ(l.size(), 84u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(ipc[12], 2);
  EXPECT_EQ(Be(ipc, 24), 0x0262);
  EXPECT_EQ(Be(ipc, 28), 0x1234);
  EXPECT_EQ(ipc[30], 255);

  Bytes b = Ipc(4019, 24);
  b[12] = 1;
  std::memcpy(&b[13], "1234", 5);
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_SPE, APPI_SEC_PIN_VERIFY_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  EXPECT_EQ(r->appi(1, 5), Bytes({'1', '2', '3', '4', 0}));
  // Indications that this side only sends and codes out of the family.
  got.clear();
  EXPECT_EQ(Decode(Ipc(4038, 12)), 0);
  EXPECT_EQ(Decode(Ipc(4012, 40)), 0);
  EXPECT_TRUE(got.empty());
}

TEST_F(Family, GprsSettingsFromTheMaster) {
  struct Case {
    u8 function, value;
    std::vector<int> classes;
    bool report;
  } cases[] = {
      {1, 10, {10}, false}, {1, 1, {1}, false}, {1, 29, {29}, false},
      {1, 0, {}, true},     {1, 30, {}, true},  {1, 255, {}, true},
      {2, 10, {}, false},   {5, 10, {}, false},
  };
  for (const Case& c : cases) {
    g_Multislot.clear();
    din3_GdClearReports();
    Bytes b = Ipc(4041, 16);
    b[12] = c.function, b[13] = c.value;
    EXPECT_EQ(Decode(b), 1);
    EXPECT_EQ(g_Multislot, c.classes) << int(c.function) << " " << int(c.value);
    EXPECT_EQ(Gd(), c.report ? std::vector<u32>{TIPC_GD_MULTISLOT_CLASS} : std::vector<u32>{}) << int(c.value);
  }
  // The attach mode and GPRS setting: bit 0 of the value into the attach
  // bit of the GPRS application parameters (word 2 of block 0x1500).
  const auto attach = [] {
    u32 w;
    std::memcpy(&w, hfd2_30ReadBlockNameInRamImage(0x1500) + 8, sizeof w);
    return w & 1;
  };
  Bytes b = Ipc(4041, 16);
  b[12] = 3, b[13] = 3;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(attach(), 1u);
  b[12] = 3, b[13] = 2;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(attach(), 0u);
  b[12] = 4, b[13] = 1;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(attach(), 1u);
  // Too short to hold the function and value.
  din3_GdClearReports();
  EXPECT_EQ(Decode(Ipc(4041, 13)), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
  // This side's own request carries the two bytes.
  const Bytes l = Encode(TIPC_FUNCTIONAL_GPRS_REQ, {}, 10);
  ASSERT_EQ(l.size(), 20u);
  EXPECT_EQ(Be(l, 10), 4041);
}

// ---------------------------------------------------------------- services family

TEST_F(Family, InterrogationConfirmationCarriesFiveFeatureSlots) {
  t_sps_AppiSsCnf c{};
  c.v_SsCode = SPS_SS_CFU;
  c.v_NumberOfSSFeatures = 3;
  for (u8 i = 0; i < 3; ++i) {
    c.a_Feature_Ss[i].v_BasicServiceCode = static_cast<u8>(11 + i);
    c.a_Feature_Ss[i].v_SsStatus = 1;
    c.a_Feature_Ss[i].v_NoReplyCondTime = 20;
    c.a_Feature_Ss[i].s_LimitedPhoneNumber.v_TonNpi = 145;
    std::snprintf(c.a_Feature_Ss[i].s_LimitedPhoneNumber.a_PhoneNumber, 22, "100%u", i);
  }
  const u8* p = reinterpret_cast<const u8*>(&c);
  const Bytes l = Encode(sps_Cnf(APPI_SS_INTERROGATION_REQ), Bytes(p + 12, p + sizeof c));
  ASSERT_EQ(l.size(), 280u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(Be(ipc, 6), 6014);
  EXPECT_EQ(ipc[12], SPS_SS_CFU);
  EXPECT_EQ(ipc[13], 3);
  for (u8 i = 0; i < 5; ++i) {
    const size_t at = 16 + 52 * i;
    EXPECT_EQ(ipc[at], i < 3 ? 11 + i : 0) << int(i);
    EXPECT_EQ(ipc[at + 2], i < 3 ? 20 : 0);
    EXPECT_EQ(ipc[at + 3], 0);
    EXPECT_EQ(ipc[at + 4], i < 3 ? 145 : 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&ipc[at + 6])), i < 3 ? "100" + std::to_string(i) : "");
  }
  // The master's copy reaches the MMI with the features in place.
  Bytes b(ipc.begin(), ipc.end() - 4);
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_MMI, sps_Cnf(APPI_SS_INTERROGATION_REQ));
  ASSERT_NE(r, nullptr);
  t_sps_AppiSsCnf back;
  ASSERT_EQ(r->bytes.size(), sizeof back);
  std::memcpy(&back, r->bytes.data(), sizeof back);
  EXPECT_EQ(back.v_NumberOfSSFeatures, 3);
  EXPECT_EQ(back.a_Feature_Ss[2].v_BasicServiceCode, 13);
  EXPECT_EQ(std::string(back.a_Feature_Ss[2].s_LimitedPhoneNumber.a_PhoneNumber), "1002");
}

TEST_F(Family, ServiceRequestsGoToTheirSupervisorsAndPriceAnswersAreRefused) {
  struct Case {
    u16 code, len;
    u8 to;
    t_OperationType op;
  } cases[] = {
      {6013, 40, PROCESS_SPS, APPI_SS_INTERROGATION_REQ},
      {6019, 180, PROCESS_SPS, APPI_SS_UNSTRUCTURED_SEND_REQ},
      {6032, 12, PROCESS_SPS, APPI_SS_CLEAR_CNF},
      {6033, 12, PROCESS_SPS, APPI_SS_CLEAR_ERR},
      {6042, 12, PROCESS_SPP, APPI_PAP_READ_CSP_REQ},
      {6048, 12, PROCESS_SPP, APPI_PAP_READ_PUCT_REQ},
      {6023, 244, PROCESS_MMI, APPI_SS_UNSTRUCTURED_IND},
  };
  for (const Case& c : cases) {
    got.clear();
    Bytes b = Ipc(c.code, c.len);
    if (c.len > 14) b[14] = 0x2A;
    EXPECT_EQ(Decode(b), 1) << c.code;
    const spvtest::Received* r = Last(c.to, c.op);
    ASSERT_NE(r, nullptr) << c.code;
    EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC) << c.code;
    if (c.len > 14) {
      EXPECT_EQ(r->appi(2), 0x2A) << c.code;
    }
  }
  for (u16 code : {6043, 6049, 6050, 6052, 6053, 6054}) {
    got.clear();
    g_Kicks = 0;
    EXPECT_EQ(Decode(Ipc(code, 92)), 0) << code;
    EXPECT_TRUE(got.empty()) << code;
    EXPECT_GE(g_Kicks, 1) << code;
  }
  // This side's price per unit goes to the master.
  EXPECT_EQ(Encode(APPI_PAP_READ_PUCT_CNF, Bytes(16, 1)).size(), 32u);
  EXPECT_TRUE(Encode(APPI_PAP_READ_PUCT_REQ, {}).empty());
}

TEST_F(Family, CheckedStringAnswerIsRoutedWithItsOperationCode) {
  Bytes b = Ipc(6035, 264);
  b[12] = SPS_OP_INTERROGATE;
  for (u16 i = 0; i < 168; ++i) b[28 + i] = static_cast<u8>(i + 1);
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_MMI, APPI_SS_CHECK_GSM_STRING_CNF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  t_upv_AppiSsRestriction s;
  ASSERT_EQ(r->bytes.size(), sizeof s);
  std::memcpy(&s, r->bytes.data(), sizeof s);
  EXPECT_EQ(s.v_OperationType, SPS_OP_INTERROGATE);
  EXPECT_EQ(s.u_AppiCommands.s_Interrogation.v_RestrictionCmd, 1);
  EXPECT_EQ(s.u_AppiCommands.s_Interrogation.v_SsCode, 2);
}

TEST_F(Family, CustomerServiceProfileGoesOneBytePerService) {
  t_spp_ReadCspCnf c{};
  c.v_NumberOfServiceGroupeCode = 11;
  c.a_Services[0] = 0xA8;   // CFU, CFNRy, CT
  c.a_Services[7] = 0x81;   // CLIP, CLIblock
  c.a_Services[10] = 0x80;  // information numbers
  const u8* p = reinterpret_cast<const u8*>(&c);
  const Bytes l = Encode(APPI_PAP_READ_CSP_CNF, Bytes(p + 12, p + sizeof c));
  ASSERT_EQ(l.size(), 96u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(Be(ipc, 6), 6043);
  EXPECT_EQ(ipc[12], 11);
  EXPECT_EQ(Bytes(&ipc[16], &ipc[24]), Bytes({1, 0, 1, 0, 1, 0, 0, 0}));
  EXPECT_EQ(Bytes(&ipc[64], &ipc[72]), Bytes({1, 0, 0, 0, 0, 0, 0, 1}));
  EXPECT_EQ(ipc[88], 1);
}

// ---------------------------------------------------------------- SMS family

TEST_F(Family, FlagBlockCarriesTheFirstOctetByKind) {
  struct Case {
    u8 octet, kind;
    Bytes flags;
  } cases[] = {
      {0x31, TIPC_SMS_TO_SEND, {0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0}},
      {0xFF, TIPC_SMS_TO_SEND, {1, 1, 0, 0, 0, 0, 3, 1, 3, 1, 0, 0}},
      {0xFF, TIPC_SMS_RECEIVED, {1, 1, 0, 1, 3, 1, 3, 0, 0, 0, 0, 0}},
      {0xFF, TIPC_SMS_OTHER, {0, 0, 3, 0, 3, 1, 3, 0, 0, 0, 1, 0}},
      {0x44, TIPC_SMS_RECEIVED, {0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    u8 f[TIPC_SMS_FLAGS];
    tipc_SmsOctetToFlags(c.octet, c.kind, f);
    EXPECT_EQ(Bytes(f, f + TIPC_SMS_FLAGS), c.flags) << std::hex << int(c.octet) << " " << int(c.kind);
    EXPECT_EQ(tipc_SmsFlagsToOctet(f, c.kind), c.octet) << std::hex << int(c.octet) << " " << int(c.kind);
  }
  // Flag values wider than their field are cut to it.
  u8 f[TIPC_SMS_FLAGS];
  std::memset(f, 0xFF, sizeof f);
  EXPECT_EQ(tipc_SmsFlagsToOctet(f, TIPC_SMS_TO_SEND), 0xFF);
  f[6] = 0x04;
  f[7] = 0x02, f[0] = 0x02, f[1] = 0x02, f[8] = 0x04, f[9] = 0x02;
  EXPECT_EQ(tipc_SmsFlagsToOctet(f, TIPC_SMS_TO_SEND), 0x00);
  EXPECT_EQ(tipc_SmsKindOfStatus(SPM_TO_BE_READ), TIPC_SMS_RECEIVED);
  EXPECT_EQ(tipc_SmsKindOfStatus(SPM_SENT), TIPC_SMS_TO_SEND);
  EXPECT_EQ(tipc_SmsKindOfStatus(SPM_SR_READ), TIPC_SMS_OTHER);
}

TEST_F(Family, MessagesToSendCrossWithTheirFlagBlock) {
  t_spm_AppiSendMsgReq q{};
  q.v_MessageNumber = 1;
  std::memcpy(q.s_ServCentAdd.a_PhoneNumber, "+49", 4);
  q.u_MsgTPDU.s_Submit.v_BitFieldByte1 = 0x31;
  std::memcpy(q.u_MsgTPDU.s_Submit.s_DestAdd.a_PhoneNumber, "1002", 5);
  const u8* p = reinterpret_cast<const u8*>(&q);
  const Bytes l = Encode(APPI_SMS_SEND_MSG_REQ, Bytes(p + 12, p + sizeof q));
  ASSERT_EQ(l.size(), 292u);
  const Bytes ipc(l.begin() + 4, l.end());
  EXPECT_EQ(Be(ipc, 6), 3001);
  EXPECT_EQ(Bytes(ipc.begin() + 12, ipc.begin() + 276), Bytes(p + 12, p + 276));  // the record as it stands
  EXPECT_EQ(Bytes(ipc.begin() + 276, ipc.end()), Bytes({0, 0, 0, 0, 0, 0, 1, 1, 2, 0, 0, 0}));

  // From the master: to the supervisor as from the MMI, the octet rebuilt
  // from the flags whatever the copied byte says.
  Bytes b(ipc.begin(), ipc.end());
  b[44] = 0x00;
  b[276 + 1] = 1;  // TP-UDHI
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_SPM, APPI_SMS_SEND_MSG_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_MMI);
  ASSERT_EQ(r->bytes.size(), sizeof q);
  EXPECT_EQ(r->bytes[44], 0x71);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&r->bytes[48])), "1002");
  // Its answer is the master's: copied and kept from the MMI; the next one
  // answers the MMI's own request.
  for (const u8 vl_Skip : {1, 0}) {
    t_MsgHeader* a = NewMsg(20, 0);
    a->s_Transmitter = rtk_MakeIdentity(0, PROCESS_SPM);
    a->v_OperationType = APPI_SMS_SEND_MSG_CNF;
    t_RtkObject o{};
    o.v_TypeOfObj = RTK_OBJ_MESSAGE;
    o.u_ReceivedObj.p_MessageAddress = a;
    EXPECT_EQ(Tipc2_03TransferMsg2Ipc(&o), vl_Skip);
    RtkReleaseMemory(a);
  }

  // A received message: kind by its record, flag block after 320 bytes.
  Bytes ind = Ipc(3007, 332);
  ind[320 + 1] = 1, ind[320 + 3] = 1, ind[320 + 5] = 1;
  EXPECT_EQ(Decode(ind), 1);
  r = Last(PROCESS_MMI, APPI_SMS_RECEIVE_MSG_IND);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->bytes[52], 0x64);
  // Short of the flag block: refused.
  got.clear();
  din3_GdClearReports();
  EXPECT_EQ(Decode(Ipc(3007, 331)), 1);
  EXPECT_TRUE(got.empty());
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
}

TEST_F(Family, MasterAnswersReachTheStoredRequester) {
  // None stored: nobody gets it.
  got.clear();
  EXPECT_EQ(Decode(Ipc(3025, 16)), 1);
  EXPECT_TRUE(got.empty());
  // A read request from the MMI is stored.
  t_MsgHeader* m = NewMsg(sizeof(t_spm_AppiReadMsgReq));
  m->v_OperationType = APPI_SMS_READ_MSG_REQ;
  m->s_Transmitter = rtk_MakeIdentity(0, PROCESS_ATPCTM);
  t_RtkObject o{};
  o.v_TypeOfObj = RTK_OBJ_MESSAGE;
  o.u_ReceivedObj.p_MessageAddress = m;
  TipcMsg* out = nullptr;
  ASSERT_EQ(Tipc2_01MakeMmiTxMsg(&o, &out), 1);
  EXPECT_EQ(out->s_Header.Len, 24);
  RtkReleaseMemory(out);
  RtkReleaseMemory(m);
  Bytes b = Ipc(3020, 288);
  b[16] = SPM_READ;
  b[276 + 6] = 0;
  b[276 + 4] = 2;
  EXPECT_EQ(Decode(b), 1);
  const spvtest::Received* r = Last(PROCESS_ATPCTM, APPI_SMS_READ_MSG_CNF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  EXPECT_EQ(r->bytes[44], 0x10);
  // A send request is not stored: its answer goes to the last requester.
  EXPECT_EQ(Encode(APPI_SMS_SEND_MSG_REQ, Bytes(264, 0)).size(), 292u);
  EXPECT_EQ(Decode(Ipc(3002, 288)), 1);
  EXPECT_NE(Last(PROCESS_ATPCTM, APPI_SMS_SEND_MSG_CNF), nullptr);
  // The master's PDU indication goes to the AT customisation process.
  EXPECT_EQ(Decode(Ipc(3057, 192)), 1);
  EXPECT_NE(Last(PROCESS_ATPCTM, APPI_SMS_RECEIVE_MSG_PDU_IND), nullptr);
  // Carried by the encoder's family but not by the link.
  for (t_OperationType op : {APPI_SMS_SAVE_MSG_PDU_REQ, APPI_SMS_SERVICES_REQ, APPI_SMS_RECEIVE_MSG_WAP_IND})
    EXPECT_TRUE(Encode(op, Bytes(20, 0)).empty()) << std::hex << op;
  // Codes of the family without a case.
  for (u16 code : {3004, 3080, 3082}) EXPECT_EQ(Decode(Ipc(code, 400)), 0) << code;
}

TEST_F(Family, StatusListReplaysTheRecordsThenTheIndication) {
  for (u8 i = 0; i < 3; ++i) {
    a_spm_RecordImage[i] = {};
    a_spm_RecordImage[i].v_Status = i == 0 ? SPM_TO_BE_READ : SPM_TO_BE_SENT;
    a_spm_RecordImage[i].u_SmsTPDU.a_Raw[0] = i == 0 ? 0x04 : 0x31;
    a_spm_RecordImage[i].u_SmsTPDU.a_Raw[1] = static_cast<u8>(0x40 + i);
  }
  Bytes body(12, 0);
  body[1] = 3;  // byte 13: the count
  body[2] = 0x77;
  EXPECT_TRUE(Encode(APPI_SMS_STATUS_MSG_LIST_IND, body).empty());
  EXPECT_EQ(g_Direct.size(), 1u);
  Tipc5_04SmsReplayTim(nullptr);
  Tipc5_04SmsReplayTim(nullptr);
  EXPECT_EQ(g_Direct.size(), 3u);
  Tipc5_04SmsReplayTim(nullptr);
  ASSERT_EQ(g_Direct.size(), 4u);
  Tipc5_04SmsReplayTim(nullptr);  // a late expiry sends nothing
  ASSERT_EQ(g_Direct.size(), 4u);
  for (u8 i = 0; i < 3; ++i) {
    const Bytes ipc(g_Direct[i].begin() + 4, g_Direct[i].end());
    ASSERT_EQ(g_Direct[i].size(), 324u);
    EXPECT_EQ(Be(ipc, 6), 3080);
    EXPECT_EQ(ipc[12], i + 1);
    EXPECT_EQ(ipc[16], a_spm_RecordImage[i].v_Status);
    EXPECT_EQ(ipc[16 + 61], 0x40 + i);
    EXPECT_EQ(ipc[308 + 6], i == 0 ? 0 : 1);
    EXPECT_EQ(ipc[308 + 5], i == 0 ? 1 : 0);  // TP-MMS of a received message
    EXPECT_EQ(ipc[308 + 8], i == 0 ? 0 : 2);  // TP-VPF of one to send
  }
  ASSERT_EQ(g_Direct[3].size(), 24u);
  EXPECT_EQ(Be(g_Direct[3], 10), 3033);
  EXPECT_EQ(g_Direct[3][4 + 13], 3);
  EXPECT_EQ(g_Direct[3][4 + 14], 0x77);

  // No record: the indication at once.
  g_Direct.clear();
  const Bytes l = Encode(APPI_SMS_STATUS_MSG_LIST_IND, Bytes(12, 0));
  ASSERT_EQ(l.size(), 24u);
  EXPECT_EQ(Be(l, 10), 3033);
  EXPECT_TRUE(g_Direct.empty());
}

TEST_F(Family, SaveConfirmationSendsItsRecordFirst) {
  a_spm_RecordImage[4] = {};
  a_spm_RecordImage[4].v_Status = SPM_TO_BE_SENT;
  Bytes body(4, 0);
  body[0] = 5;
  const Bytes l = Encode(APPI_SMS_SAVE_MSG_CNF, body);
  ASSERT_EQ(l.size(), 20u);
  EXPECT_EQ(Be(l, 10), 3028);
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Be(g_Direct[0], 10), 3080);
  EXPECT_EQ(g_Direct[0][4 + 12], 5);
  // An index outside the store sends no record.
  g_Direct.clear();
  body[0] = 0;
  EXPECT_EQ(Encode(APPI_SMS_SAVE_MSG_CNF, body).size(), 20u);
  EXPECT_TRUE(g_Direct.empty());
}

// This side's entries to the master: the first time those with a number,
// then all ten, each as one 3081 of the link process, from the MMI.
TEST_F(Family, BlockedNumbersGoToTheMasterAsRecords) {
  std::memset(ga_SmsFilteringNumber, 0, sizeof ga_SmsFilteringNumber);
  v_tipc_BlocklistSent = false;
  ga_SmsFilteringNumber[2] = {true, "Spam", "1002"};
  std::memset(ga_SmsFilteringNumber[7].a_SmsPhonebookName, 'n', SMS_FILTER_NAME);
  std::memset(ga_SmsFilteringNumber[7].a_SmsPhonebookPhoneNum, '9', SMS_FILTER_NUMBER);
  for (size_t want : {2u, 10u}) {
    got.clear();
    Tipc5_05SendSmsBlocklist();
    std::vector<Bytes> sent;
    for (const spvtest::Received& r : got)
      if (r.process() == PROCESS_TIPC && r.op == TIPC_SMS_BLOCKLIST_UPDATE_IND) {
        EXPECT_EQ(rtk_IdentityProcess(r.from), PROCESS_MMI);
        sent.push_back(EncodeMsg(r.bytes));
      }
    ASSERT_EQ(sent.size(), want);
    const Bytes& spam = sent[want == 2 ? 0 : 2];
    ASSERT_EQ(spam.size(), 84u);
    EXPECT_EQ(Be(spam, 10), 3081);
    EXPECT_EQ(spam[4 + 12], 1);
    EXPECT_EQ(spam[4 + 13], 2);
    EXPECT_STREQ(reinterpret_cast<const char*>(&spam[4 + 14]), "Spam");
    EXPECT_STREQ(reinterpret_cast<const char*>(&spam[4 + 57]), "1002");
    // A full entry is ended within its fields.
    const Bytes& full = sent[want == 2 ? 1 : 7];
    EXPECT_EQ(full[4 + 13], 7);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&full[4 + 14])), SMS_FILTER_NAME - 1u);
    EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(&full[4 + 57])), SMS_FILTER_NUMBER - 1u);
  }
  std::memset(ga_SmsFilteringNumber, 0, sizeof ga_SmsFilteringNumber);
}

TEST_F(Family, MasterWritesBlockedNumbersByIndex) {
  auto block = [](u8 index, const char* number, u16 len = 80) {
    Bytes b = Ipc(3081, 80);
    b[12] = 1, b[13] = index;
    std::memcpy(&b[14], "Spam", 5);
    std::memcpy(&b[57], number, std::min<size_t>(std::strlen(number), 23));
    b.resize(len);
    return b;
  };
  EXPECT_EQ(Decode(block(4, "1002")), 1);
  EXPECT_TRUE(ga_SmsFilteringNumber[4].v_SmsPhonebook);
  EXPECT_STREQ(ga_SmsFilteringNumber[4].a_SmsPhonebookName, "Spam");
  EXPECT_STREQ(ga_SmsFilteringNumber[4].a_SmsPhonebookPhoneNum, "1002");
  EXPECT_TRUE(sms2_90IsFilteringNumber("1002"));
  // A number filling its field is ended within it.
  EXPECT_EQ(Decode(block(9, "123456789012345678901234567")), 1);
  EXPECT_EQ(std::strlen(ga_SmsFilteringNumber[9].a_SmsPhonebookPhoneNum), 22u);
  for (auto [index, len] : {std::pair{10, 80}, std::pair{255, 80}, std::pair{0, 79}}) {
    din3_GdClearReports();
    std::memset(&ga_SmsFilteringNumber[0], 0, sizeof ga_SmsFilteringNumber[0]);
    EXPECT_EQ(Decode(block(static_cast<u8>(index), "2000", static_cast<u16>(len))), 1);
    EXPECT_EQ(Gd(), std::vector<u32>{len < 80 ? u32{TIPC_GD_SHORT_IPC} : u32{TIPC_GD_BLOCKLIST_INDEX}}) << index;
    EXPECT_EQ(ga_SmsFilteringNumber[0].a_SmsPhonebookPhoneNum[0], 0);
  }
}

// ---------------------------------------------------------------- bulk transfer

namespace {

Bytes Frame(u16 vp_Id, const Bytes& vp_Data, u16 vp_Size = 0xFFFF) {
  Bytes b = Ipc(7007, 2064);
  b[12] = static_cast<u8>(vp_Id >> 8), b[13] = static_cast<u8>(vp_Id);
  std::copy(vp_Data.begin(), vp_Data.end(), b.begin() + 14);
  const u16 n = vp_Size == 0xFFFF ? static_cast<u16>(vp_Data.size()) : vp_Size;
  b[2062] = static_cast<u8>(n >> 8), b[2063] = static_cast<u8>(n);
  return b;
}

class Bulk : public Family {
 protected:
  // What the link posted itself since the last call, encoded for the master:
  // the IPC codes in order.
  std::vector<u16> Posted(Bytes* pp_Last = nullptr) {
    std::vector<u16> codes;
    for (const spvtest::Received& r : got) {
      if (r.process() != PROCESS_TIPC) continue;
      t_MsgHeader* m = NewMsg(static_cast<u16>(r.bytes.size()));
      std::memcpy(m, r.bytes.data(), r.bytes.size());
      t_RtkObject o{};
      o.v_TypeOfObj = RTK_OBJ_MESSAGE;
      o.u_ReceivedObj.p_MessageAddress = m;
      TipcMsg* out = nullptr;
      if (Tipc2_01MakeMmiTxMsg(&o, &out) == 1) {
        const Bytes l(reinterpret_cast<u8*>(out), reinterpret_cast<u8*>(out) + out->s_Header.Len);
        codes.push_back(Be(l, 10));
        if (pp_Last != nullptr) *pp_Last = l;
        RtkReleaseMemory(out);
      }
      RtkReleaseMemory(m);
    }
    got.clear();
    return codes;
  }
  void Announce(u32 vp_Id, u32 vp_Size) {
    Tipc8_SetSharedTransfer(vp_Id, vp_Size);
    got.clear();
    EXPECT_EQ(Decode(Ipc(7004, 24)), 1);
  }
};

}  // namespace

TEST_F(Bulk, ReceivedBlockReachesTheMmsModule) {
  const int held = Held();
  Bytes data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 13);
  Announce(0x00012345, 4096);
  Bytes l;
  EXPECT_EQ(Posted(&l), std::vector<u16>{7005});
  EXPECT_EQ(l.size(), 20u);
  EXPECT_EQ(Bytes(l.begin() + 16, l.begin() + 20), Bytes({0x00, 0x01, 0x23, 0x45}));
  EXPECT_EQ(Decode(Frame(0, Bytes(data.begin(), data.begin() + 2048))), 1);
  EXPECT_EQ(Posted(), std::vector<u16>{7008});
  EXPECT_TRUE(g_Mms.empty());
  EXPECT_EQ(Decode(Frame(1, Bytes(data.begin() + 2048, data.end()))), 1);
  EXPECT_EQ(Posted(), std::vector<u16>{7003});
  ASSERT_EQ(g_Mms.size(), 1u);
  EXPECT_EQ(g_Mms[0].code, 0x2345);
  EXPECT_EQ(g_Mms[0].status, 0);
  EXPECT_EQ(g_Mms[0].current, 1);
  EXPECT_EQ(g_Mms[0].total, 1);
  EXPECT_EQ(g_Mms[0].data, data);
  EXPECT_EQ(s_tipc_Bulk.v_State, TIPC_BULK_IDLE);
  EXPECT_EQ(Held(), held);
}

TEST_F(Bulk, FrameNumbersWrapAtEightBits) {
  Announce(5, 258);
  Posted();
  for (u16 id = 0; id < 258; ++id) {
    EXPECT_EQ(Decode(Frame(id, {static_cast<u8>(id ^ 0x5A)})), 1);
    const std::vector<u16> want{static_cast<u16>(id < 257 ? 7008 : 7003)};
    ASSERT_EQ(Posted(), want) << id;
  }
  ASSERT_EQ(g_Mms.size(), 1u);
  EXPECT_EQ(g_Mms[0].data[256], static_cast<u8>(256 ^ 0x5A));
  EXPECT_EQ(g_Mms[0].data[257], static_cast<u8>(257 ^ 0x5A));
}

TEST_F(Bulk, BadFramesAskForARestartAndStoreNothing) {
  struct Case {
    u16 id, size;
    const char* what;
  } cases[] = {
      {2, 100, "a gap"}, {1, 2049, "longer than a frame"}, {1, 1000, "longer than the room left"},
  };
  for (const Case& c : cases) {
    const int held = Held();
    Announce(9, 2148);
    Posted();
    EXPECT_EQ(Decode(Frame(0, Bytes(2048, 1))), 1);
    EXPECT_EQ(Posted(), std::vector<u16>{7008});
    EXPECT_EQ(Decode(Frame(c.id, Bytes(2048, 2), c.size)), 1);
    EXPECT_EQ(Posted(), std::vector<u16>{7009}) << c.what;
    EXPECT_EQ(s_tipc_Bulk.v_State, TIPC_BULK_IDLE) << c.what;
    EXPECT_EQ(Held(), held) << c.what;
    // The master's restart starts afresh.
    Announce(9, 2148);
    EXPECT_EQ(Posted(), std::vector<u16>{7005}) << c.what;
    EXPECT_EQ(Decode(Frame(0, Bytes(2048, 3))), 1);
    EXPECT_EQ(Decode(Frame(1, Bytes(100, 4))), 1);
    EXPECT_EQ(Posted(), (std::vector<u16>{7008, 7003})) << c.what;
    ASSERT_EQ(g_Mms.size(), 1u);
    EXPECT_EQ(g_Mms[0].data[2047], 3);
    EXPECT_EQ(g_Mms[0].data[2048], 4);
    g_Mms.clear();
  }
}

TEST_F(Bulk, OneTransferAtATime) {
  Announce(1, 4096);
  EXPECT_EQ(Posted(), std::vector<u16>{7005});
  EXPECT_EQ(Decode(Frame(0, Bytes(2048, 7))), 1);
  Posted();
  // A second start is refused; the first goes on.
  Announce(2, 100);
  EXPECT_EQ(Posted(), std::vector<u16>{7006});
  u8 block[10] = {};
  EXPECT_FALSE(Tipc8_03EtcDataTransferReq(block, sizeof block, 3));
  EXPECT_TRUE(g_Direct.empty());
  EXPECT_EQ(Decode(Frame(1, Bytes(2048, 8))), 1);
  EXPECT_EQ(Posted(), std::vector<u16>{7003});
  ASSERT_EQ(g_Mms.size(), 1u);
  EXPECT_EQ(g_Mms[0].code, 1);
  // No memory for the block, or nothing announced.
  for (u32 size : {0x7FFFFFFFu, 0u}) {
    Announce(4, size);
    EXPECT_EQ(Posted(), std::vector<u16>{7006}) << size;
    EXPECT_EQ(s_tipc_Bulk.v_State, TIPC_BULK_IDLE);
  }
  // Frames with no transfer are dropped, short ones reported.
  EXPECT_EQ(Decode(Frame(0, Bytes(10, 1))), 1);
  EXPECT_TRUE(Posted().empty());
  din3_GdClearReports();
  EXPECT_EQ(Decode(Ipc(7007, 2063)), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
}

TEST_F(Bulk, SentBlockGoesInFramesAndRestartsWhole) {
  Bytes data(5000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7 + 3);
  ASSERT_TRUE(Tipc8_03EtcDataTransferReq(data.data(), 5000, 9020));
  EXPECT_EQ(Tipc8_GetSharedMsgId(), 9020u);
  EXPECT_EQ(Tipc8_GetSharedDataSize(), 5000u);
  auto run = [&] {
    EXPECT_EQ(Decode(Ipc(7005, 16)), 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(Decode(Ipc(7008, 12)), 1);
  };
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(g_Direct[0].size(), 28u);
  EXPECT_EQ(Be(g_Direct[0], 10), 7004);
  run();
  ASSERT_EQ(g_Direct.size(), 4u);
  Bytes joined;
  const u16 sizes[] = {2048, 2048, 904};
  for (u16 f = 0; f < 3; ++f) {
    const Bytes ipc(g_Direct[1 + f].begin() + 4, g_Direct[1 + f].end());
    ASSERT_EQ(g_Direct[1 + f].size(), TIPC_BULK_FRAME_LINK);
    EXPECT_EQ(Be(ipc, 6), 7007);
    EXPECT_EQ(Be(ipc, 12), f);
    EXPECT_EQ(Be(ipc, 2062), sizes[f]);
    joined.insert(joined.end(), ipc.begin() + 14, ipc.begin() + 14 + sizes[f]);
  }
  EXPECT_EQ(joined, data);
  // The master asks for a restart: the same block again from frame 0.
  g_Direct.clear();
  EXPECT_EQ(Decode(Ipc(7009, 16)), 1);
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Be(g_Direct[0], 10), 7004);
  run();
  ASSERT_EQ(g_Direct.size(), 4u);
  EXPECT_EQ(Be(g_Direct[1], 16), 0);
  EXPECT_EQ(Be(g_Direct[3], 4 + 2062), 904);
  // The master has it: the MMI is told and the link is free.
  got.clear();
  EXPECT_EQ(Decode(Ipc(7003, 12)), 1);
  EXPECT_NE(Last(PROCESS_MMI, MOBI_TIPC_TRANSF_START_CNF), nullptr);
  EXPECT_EQ(s_tipc_Bulk.v_State, TIPC_BULK_IDLE);
}

TEST_F(Bulk, TestBlockOfTheMaster) {
  const int held = Held();
  EXPECT_EQ(Decode(Ipc(7002, 12)), 1);
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Tipc8_GetSharedMsgId(), TIPC_BULK_TEST_ID);
  EXPECT_EQ(Tipc8_GetSharedDataSize(), TIPC_BULK_TEST_BYTES);
  EXPECT_EQ(Decode(Ipc(7005, 16)), 1);
  for (int i = 0; i < 65; ++i) EXPECT_EQ(Decode(Ipc(7008, 12)), 1);
  ASSERT_EQ(g_Direct.size(), 61u);
  for (size_t f = 1; f < g_Direct.size(); ++f) {
    const Bytes& m = g_Direct[f];
    EXPECT_EQ(Be(m, 4 + 2062), 2048);
    for (size_t i = 0; i < 2048; i += 511) EXPECT_EQ(m[4 + 14 + i], static_cast<u8>((f - 1) * 2048 + i)) << f;
  }
  EXPECT_EQ(Decode(Ipc(7003, 12)), 1);
  EXPECT_EQ(Held(), held);
}

// ---------------------------------------------------------------- system family

TEST_F(Family, FunctionalRequestsOfTheMaster) {
  using V = std::vector<std::vector<int>>;
  struct Case {
    u8 function, type, param;
    V calls;
    bool power_off_by_master;
  } cases[] = {
      {1, 1, 0, {{RESET_FULL}}, false},       {1, 2, 0, {{RESET_CUST}}, false},
      {1, 3, 0, {{RESET_WAP}}, false},        {1, 4, 0, {}, false},
      {2, 1, 0, {{SWITCH_OFF_IND, 0}}, true}, {2, 2, 0, {{SWITCH_OFF_IND, 1}}, true},
      {2, 3, 0, {{PMU_OFF}}, true},           {2, 4, 0, {{TOO_MANY}}, true},
      {3, 4, 0, {{DBG_SCREEN}}, false},       {4, 1, 0, {{PLUG_IN, 2}}, false},
      {4, 2, 0, {{PLUG_OUT, 2}}, false},      {4, 3, 0, {}, false},
  };
  for (const Case& c : cases) {
    g_Sys.clear();
    v_hen_PWROFFbyMaster = 0;
    Bytes b = Ipc(5001, 16);
    b[12] = c.function, b[13] = c.type, b[14] = c.param;
    EXPECT_EQ(Decode(b), 1);
    EXPECT_EQ(g_Sys, c.calls) << int(c.function) << " " << int(c.type);
    EXPECT_EQ(v_hen_PWROFFbyMaster != 0, c.power_off_by_master) << int(c.function) << " " << int(c.type);
  }
  // Unknown functions are reported with their number.
  din3_GdClearReports();
  Bytes b = Ipc(5001, 16);
  b[12] = 9;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{0xF4070209});
  EXPECT_EQ(GdLevels(), std::vector<u8>{DIN_GD_NON_BLOCKING});
  din3_GdClearReports();
  EXPECT_EQ(Decode(Ipc(5001, 15)), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
}

TEST_F(Family, DebugRequestsAnswerTheMaster) {
  // RAM-dump flag: the block, the General Defense flag and the answer.
  Bytes b = Ipc(5001, 16);
  b[12] = 3, b[13] = 1, b[14] = 1;
  got.clear();
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(v_din_RamDumpOn, 1);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(0x0F7B)[0], 1);
  const spvtest::Received* r = Last(PROCESS_TIPC, MOBI_TIPC_FUNCTIONAL_CNF);
  ASSERT_NE(r, nullptr);
  const Bytes l = EncodeMsg(r->bytes);
  ASSERT_EQ(l.size(), 20u);
  EXPECT_EQ(Be(l, 10), 5002);
  EXPECT_EQ(Bytes(l.begin() + 16, l.begin() + 19), Bytes({3, 1, 1}));
  // Band selection answers with its result.
  b[13] = 5, b[14] = 2;
  got.clear();
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(g_Sys, (std::vector<std::vector<int>>{{BAND, 2}}));
  r = Last(PROCESS_TIPC, MOBI_TIPC_FUNCTIONAL_CNF);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(Bytes(r->bytes.begin() + 8, r->bytes.begin() + 11), Bytes({3, 5, 0x55}));
  // A dump is asked only while the flag is set.
  din3_GdClearReports();
  b[13] = 2;
  v_din_RamDumpOn = 0;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_TRUE(Gd().empty());
  v_din_RamDumpOn = 1;
  EXPECT_EQ(Decode(b), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{0xF0CEDEAD});
  EXPECT_EQ(GdLevels(), std::vector<u8>{DIN_GD_BLOCKING});
  v_din_RamDumpOn = 0;
}

TEST_F(Family, TestLineAudioAndTuningRequests) {
  Bytes b = Ipc(5004, 16);
  for (auto [flag, step] : {std::pair{1, 8}, std::pair{0x80, 8}, std::pair{0, 1}}) {
    got.clear();
    b[12] = static_cast<u8>(flag);
    EXPECT_EQ(Decode(b), 1);
    const spvtest::Received* r = Last(PROCESS_ENV, PART_TEST_IN_LINE_IND);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->bytes[8], step) << flag;
  }
  EXPECT_EQ(Decode(Ipc(5005, 16)), 1);
  EXPECT_EQ(Decode(Ipc(5006, 12)), 1);
  EXPECT_EQ(g_Sys, (std::vector<std::vector<int>>{{AUDIO_READ}}));
  // This side's audio parameters go back as 5007.
  Bytes params(610);
  for (size_t i = 0; i < params.size(); ++i) params[i] = static_cast<u8>(i);
  Bytes cnf(618, 0);
  std::copy(params.begin(), params.end(), cnf.begin() + 8);
  t_MsgHeader h{};
  h.v_OperationType = MOBI_TIPC_SLAVE_AUDIO_E2P_READ_CNF;
  h.v_Length = 618;
  std::memcpy(cnf.data(), &h, sizeof h);
  const Bytes l = EncodeMsg(cnf);
  ASSERT_EQ(l.size(), 626u);
  EXPECT_EQ(Be(l, 10), 5007);
  EXPECT_EQ(Bytes(l.begin() + 16, l.end()), params);
  // The master's parameters are stored from offset 8 of block 0x0400.
  Bytes w = Ipc(5008, 622);
  std::copy(params.rbegin(), params.rend(), w.begin() + 12);
  EXPECT_EQ(Decode(w), 1);
  const u8* block = hfd2_30ReadBlockNameInRamImage(HAU_AUDIO_SECTION_BLOCK);
  EXPECT_EQ(Bytes(block + 8, block + 618), Bytes(params.rbegin(), params.rend()));
  // Short of the 610 bytes: nothing written.
  din3_GdClearReports();
  w = Ipc(5008, 621);
  std::fill(w.begin() + 12, w.end(), 0xEE);
  EXPECT_EQ(Decode(w), 1);
  EXPECT_EQ(block[8], params.back());
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
  // Equaliser tuning by the engineering mode.
  got.clear();
  EXPECT_EQ(Decode(Ipc(5010, 12)), 1);
  const spvtest::Received* r = Last(PROCESS_MAT, MATMAN_DO_ACTION_REQ);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->bytes.size(), 42u);
  EXPECT_EQ(r->bytes[8] | r->bytes[9] << 8, 152);
  // Codes of the family without a case go along the chain.
  EXPECT_EQ(Decode(Ipc(5009, 16)), 0);
}

// ---------------------------------------------------------------- MMS and Bluetooth

namespace {

// The data in kernel memory (the message carries its 32-bit address).
u8* g_MmsData;
Bytes MmsInd(u16 vp_Process, u16 vp_Status, const Bytes& vp_Data, u16 vp_Current = 1, u16 vp_Total = 1) {
  if (g_MmsData != nullptr) RtkReleaseMemory(g_MmsData);
  g_MmsData = vp_Data.empty() ? nullptr : static_cast<u8*>(Rtk50_11GetDynMemory(27, vp_Data.size()));
  if (g_MmsData != nullptr) std::memcpy(g_MmsData, vp_Data.data(), vp_Data.size());
  t_tipc_MmIpcMsgInd m{};
  m.v_MsgProcess = vp_Process, m.v_EStatus = vp_Status;
  m.v_CurrentFrame = vp_Current, m.v_TotalFrame = vp_Total;
  m.v_DataSize = static_cast<u32>(vp_Data.size());
  m.p_DataBuffer = rtk_PtrToU32(g_MmsData);
  m.s_Header.v_OperationType = MAPI_MMSCTR_MM_IPC_MSG_IND;
  m.s_Header.v_Length = sizeof m;
  const u8* p = reinterpret_cast<const u8*>(&m);
  return Bytes(p, p + sizeof m);
}

}  // namespace

TEST_F(Family, MmsMessagesToTheMaster) {
  // Codes without data: process and value.
  Bytes l = EncodeMsg(MmsInd(12, 0x0102, {}));
  ASSERT_EQ(l.size(), 20u);
  EXPECT_EQ(Be(l, 10), 9012);
  EXPECT_EQ(Be(l, 16), 12);
  EXPECT_EQ(Be(l, 18), 0x0102);
  // Data up to a frame goes in one message.
  Bytes data(2048);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 5);
  l = EncodeMsg(MmsInd(20, 0, data, 2, 3));
  ASSERT_EQ(l.size(), 2072u);
  EXPECT_EQ(Be(l, 10), 9020);
  EXPECT_EQ(Be(l, 18), 2048);
  EXPECT_EQ(Be(l, 20), 2);
  EXPECT_EQ(Be(l, 22), 3);
  EXPECT_EQ(Bytes(l.begin() + 24, l.end()), data);
  // Larger data goes as a block with the code as its identity.
  data.resize(5000);
  EXPECT_TRUE(EncodeMsg(MmsInd(20, 0, data)).empty());
  ASSERT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Be(g_Direct[0], 10), 7004);
  EXPECT_EQ(Tipc8_GetSharedMsgId(), 9020u);
  EXPECT_EQ(Tipc8_GetSharedDataSize(), 5000u);
  // A second block while the first is under way is reported, not sent.
  din3_GdClearReports();
  EXPECT_TRUE(EncodeMsg(MmsInd(30, 0, data)).empty());
  EXPECT_EQ(g_Direct.size(), 1u);
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_BULK_BUSY});
  s_tipc_Bulk = {};
  // With the MMS side cutting, a larger piece fits no message: refused.
  gb_MmsDpram = true;
  din3_GdClearReports();
  EXPECT_TRUE(EncodeMsg(MmsInd(20, 0, data)).empty());
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_MMS_DATA});
  // A process without an IPC code is not sent.
  EXPECT_TRUE(EncodeMsg(MmsInd(0, 0, {})).empty());
  EXPECT_EQ(g_MmsData, nullptr);
}

TEST_F(Family, MmsSettingsAndMessagesFromTheMaster) {
  Bytes p = Ipc(9212, 354);
  p[14] = 0, p[15] = 30, p[17] = 60;
  std::memset(&p[18], 'N', 32);   // unterminated name
  std::memcpy(&p[50], "http://mms", 10);
  p[191] = 'a';
  std::memcpy(&p[292], "user", 4);
  std::memset(&p[325], 'p', 21);  // unterminated password
  p[351] = 9, p[352] = 1;
  EXPECT_EQ(Decode(p), 1);
  EXPECT_EQ(Decode(Ipc(9213, 20)), 1);
  Bytes r = Ipc(9214, 20);
  r[14] = 1, r[18] = 5;
  EXPECT_EQ(Decode(r), 1);
  EXPECT_EQ(g_Sys, (std::vector<std::vector<int>>{{SET_PROFILE, 30, 60, 31, 10, 'a', 4, 20, 9, 1},
                                                  {SET_SENDING, 0, 0, 0, 0, 0, 0},
                                                  {SET_RETRIEVING, 1, 0, 0, 0, 5}}));
  // Short settings are reported and reach nobody.
  g_Sys.clear();
  din3_GdClearReports();
  EXPECT_EQ(Decode(Ipc(9212, 352)), 1);
  EXPECT_EQ(Decode(Ipc(9214, 18)), 1);
  EXPECT_TRUE(g_Sys.empty());
  EXPECT_EQ(Gd(), (std::vector<u32>{TIPC_GD_SHORT_IPC, TIPC_GD_SHORT_IPC}));
  // Other codes go to the MMS module: data with its frames, the rest with a value.
  Bytes d = Ipc(9030, 20 + 100);
  d[14] = 0, d[15] = 100, d[17] = 2, d[19] = 4;
  d[20] = 0xAB;
  EXPECT_EQ(Decode(d), 1);
  Bytes v = Ipc(9100, 16);
  v[15] = 7;
  EXPECT_EQ(Decode(v), 1);
  ASSERT_EQ(g_Mms.size(), 2u);
  EXPECT_EQ(g_Mms[0].code, 9030);
  EXPECT_EQ(g_Mms[0].current, 2);
  EXPECT_EQ(g_Mms[0].total, 4);
  EXPECT_EQ(g_Mms[0].data.size(), 100u);
  EXPECT_EQ(g_Mms[0].data[0], 0xAB);
  EXPECT_EQ(g_Mms[1].code, 9100);
  EXPECT_EQ(g_Mms[1].status, 7);
  EXPECT_EQ(g_Mms[1].current, 1);
  EXPECT_TRUE(g_Mms[1].data.empty());
  // Data longer than the message holds, or than a frame, reaches nobody.
  g_Mms.clear();
  d[14] = 0x08, d[15] = 0x01;
  EXPECT_EQ(Decode(d), 0);
  d[14] = 0, d[15] = 101;
  EXPECT_EQ(Decode(d), 0);
  EXPECT_TRUE(g_Mms.empty());
  // A code the MMS module does not know either is refused.
  EXPECT_EQ(Decode(Ipc(6049, 32)), 0);
}

// The key test's routine (outside the chain): the key press to the MMI;
// the chain itself does not take 60002.
TEST_F(Family, KeyTestPressesAKeyOfTheMmi) {
  Bytes b = Ipc(60002, 16);
  b[12] = 0x23, b[13] = 5;
  g_Kicks = 0;
  EXPECT_EQ(Tipc9_02KeyTestSendToModule(b.data(), static_cast<u16>(b.size())), 1);
  const spvtest::Received* r = Last(PROCESS_MMI, 0x375B);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(rtk_IdentityProcess(r->from), PROCESS_TIPC);
  EXPECT_EQ(r->bytes.size(), 14u);
  EXPECT_EQ(r->appi(0, 2), Bytes({0x23, 5}));
  EXPECT_EQ(g_Kicks, 1);
  got.clear();
  din3_GdClearReports();
  EXPECT_EQ(Tipc9_02KeyTestSendToModule(b.data(), 13), 1);
  EXPECT_EQ(Gd(), std::vector<u32>{TIPC_GD_SHORT_IPC});
  EXPECT_EQ(Tipc9_02KeyTestSendToModule(Ipc(8000, 16).data(), 16), 0);
  EXPECT_TRUE(got.empty());
}

TEST_F(Family, BluetoothAudioPath) {
  for (auto [byte, organ, flag] : {std::tuple{1, 0, 1}, std::tuple{0, 2, 0}, std::tuple{2, 2, 0}}) {
    got.clear();
    g_Kicks = 0;
    Bytes b = Ipc(8000, 16);
    b[12] = static_cast<u8>(byte);
    EXPECT_EQ(Decode(b), 1);
    const spvtest::Received* r = Last(PROCESS_HAU, MOBI_HAU_SET_DEFAULT_ORGAN_REQ);
    ASSERT_NE(r, nullptr) << byte;
    EXPECT_EQ(r->bytes.size(), 12u);
    EXPECT_EQ(r->bytes[8], organ);
    EXPECT_EQ(gv_audiopath, flag);
    EXPECT_GE(g_Kicks, 1);
  }
}
