// IRMC's push: phonebook cards (one, a list, the own card, the whole
// phonebook), organiser cards (a list, the whole calendar), one SIM entry,
// a file or a send-all command object sent to the peer through the OBEX
// client beneath (connect, PUT of name, type and length, PUT of the body,
// PUT final, disconnect; a new connection for each object), after a
// discovery of the peer when the MMI's send request asks for one; answered
// to the MMI with the push confirmation or error.
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "imc.h"
#include "imccal.h"
#include "imcint.h"
#include "imcpush.h"
#include "mea.h"
#include "mis.h"
#include "rtktimer.h"
#include "smo.h"
#include "spa.h"
#include "vfp.h"

// Runs one push at a time as a state machine driven by messages. A request resets the shared
// variables below, a read from the phonebook, organiser or file service fills in body, name and
// type, and Connect then hands over to Response, which sends one OBEX operation per answer from
// the peer. After the disconnect, Next either reads another record or answers the requester. A
// handler returns the table that serves the next message, or nullptr to stay in the present one.
// Requests that need a discovery first are parked and come back as a message to this same process.
static_assert(u16{IMC_MIS_DISCOVER_CNF} == u16{MOBI_MIS_DISCOVER_CNF} &&
              u16{IMC_MIS_DISCOVER_REQ} == u16{MOBI_MIS_DISCOVER_REQ} &&
              u16{IMC_MIS_SET_PUSH_PROFILE_REQ} == u16{MOBI_MIS_SET_PUSH_PROFILE_REQ} &&
              u16{IMC_MIS_SET_PUSH_PROFILE_CNF} == u16{MOBI_MIS_SET_PUSH_PROFILE_CNF});

extern const t_OperationDescriptor a_imc_Ready[];
extern const t_OperationDescriptor a_imc_AccessDatabasePush[];
extern const t_OperationDescriptor a_imc_PushClient[];

namespace {

// Names the operation sent last, whose answer Response is waiting for.
enum : u8 { PHASE_CONNECT, PHASE_HEAD, PHASE_BODY, PHASE_FINAL, PHASE_DISCONNECT };
// One vCard or vCalendar object of a card fits well inside.
enum : u16 { BODY_ROOM = 4096, NAME_TEXT = 56 };
// What a discovery was started for.
enum : u8 { PENDING_NONE, PENDING_CARD, PENDING_SIM, PENDING_SEND_ALL };
constexpr u32 kGdPushAllType = 0x52062800u;
constexpr u32 kGdFileTooLong = 0x52062801u;

const t_imc_PushPeer* p_Peer;
const t_imc_MmiState* p_Mmi;
t_MsgHeader s_Requester;  // the MMI's request: answered to its sender
t_imc_PushObjectReq s_Push;
t_imc_PushAllObjectReq s_PushAll;
// Tells whether s_PushAll or s_Push describes the running push. ReadNext, IsCalendar and Answer
// choose by it, so it must be right before any of them runs.
bool v_PushAll;
// v_Sent counts the objects finished and also indexes the record list. v_Position is the next
// record to read when a whole database is pushed.
u16 v_Sent, v_Count, v_Position;
u8 v_Phase;
// v_Abort is only a request: the handler of the next event acts on it. v_ErrSent limits a push to
// one error message. v_Connected records that a disconnect is still owed to the peer.
bool v_Abort, v_ErrSent, v_Connected;
// The single send waiting for its discovery.
u8 v_Pending;
t_imc_PushObjectReq s_PendingReq;
t_imc_SimPhonebookSendReq s_PendingSim;
t_smb_RecordSmartMapi s_SimCard;
t_PhoneBookExchange s_Exchange;
t_OrganiserExchange s_CalExchange;
u8 a_Body[BODY_ROOM];
// Points into a_Body for a card, at p_FileData for a file, and is null for a command. The data
// must stay valid until the body has been sent.
const u8* p_Body;
u8* p_FileData;  // the file service's block of a file push
u32 v_BodyLength;
u8 a_Name[IMC_NAME_BYTES];
u16 v_NameLength;
char a_Type[IMC_TYPE_BYTES + 1];
u16 v_TypeLength;
u8 a_Length[4];

constexpr char kCardType[] = "text/x-vCard";
constexpr char kCalType[] = "text/x-vCalendar";
constexpr char kCommandType[] = "command/send-all";
constexpr const char* ka_Commands[IMC_NB_COMMANDS] = {
    "phonebook_send_all_start_req", "phonebook_send_all_end_req", "phonebook_send_all_start_cnf",
    "phonebook_send_all_end_cnf", "phonebook_send_all_fdn_mode"};

t_ProcessIdentity Me() { return rtk_MakeIdentity(0, PROCESS_IRMC); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }
template <typename T>
void To(u8 vp_Process, t_OperationType op, const T& body) {
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, vp_Process), op, body);
}
t_TimerID AbortTimer() { return rtk_TimerIdentity(0, PROCESS_IRMC, IMC_CLIENT_ABORT_TIMER); }

// Clearing the pointer lets the several ending paths call this without releasing the block twice.
void ReleaseFile() {
  if (p_FileData != nullptr) RtkReleaseMemory(p_FileData);
  p_FileData = nullptr;
}

// Ends the push towards the requester: a confirmation is a copy of the request, an error carries
// the cause. The file block is released here, so the body must no longer be needed.
void Answer(bool vp_Ok, u8 vp_Cause) {
  ReleaseFile();
  imc0_88SetMode(IMC_MODE_IDLE);
  if (vp_Ok) {
    if (v_PushAll) {
      t_imc_PushAllObjectCnf c = s_PushAll;
      rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_ALL_OBJECT_CNF, c);
      return;
    }
    t_imc_PushObjectCnf c = s_Push;
    rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_OBJECT_CNF, c);
    return;
  }
  // A later failure of the same push stays silent. StartPush clears the flag for the next push.
  if (v_ErrSent) return;
  v_ErrSent = true;
  if (v_PushAll) {
    t_imc_PushAllObjectErr e{};
    e.v_ObjectType = s_PushAll.v_ObjectType;
    e.v_CauseSelect = IMC_CAUSE_SELECT;
    e.v_Cause = vp_Cause;
    rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_ALL_OBJECT_ERR, e);
    return;
  }
  t_imc_PushObjectErr e{};
  e.s_Req = s_Push;
  e.v_CauseSelect = IMC_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_OBJECT_ERR, e);
}

// The common end of an aborted push or discovery. It does not close the peer's connection, so a
// caller that may still be connected must do that first, as Disconnected does.
const t_OperationDescriptor* AbortDone() {
  RtkStopTimer(AbortTimer());
  imc0_88SetMode(IMC_MODE_IDLE);
  ReleaseFile();
  v_Abort = false;
  rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_ABORT_OPERATION_CNF, t_MsgHeader{});
  return a_imc_Ready;
}

// Needs a peer to be set, which Connect has checked before the first operation. Headers beyond
// OBX_MAX_HEADERS are dropped, and the headers refer to their data by pointer.
void Operation(u8 vp_Code, std::initializer_list<t_obx_Header> vp_Headers) {
  t_obx_SendOperationReq r{};
  r.v_ServiceId = OBX_SERVICE_INBOX;
  r.v_OperationCode = vp_Code;
  for (const t_obx_Header& h : vp_Headers)
    if (r.v_NbHeaders < OBX_MAX_HEADERS) r.a_HeadersList[r.v_NbHeaders++] = h;
  p_Peer->p_Operation(r);
}

// Adds one UCS-2 character, high byte first. A character that no longer fits in a_Name is dropped.
void PutChar(u16 ch) {
  if (v_NameLength + 2u > sizeof a_Name) return;
  a_Name[v_NameLength++] = static_cast<u8>(ch >> 8);
  a_Name[v_NameLength++] = static_cast<u8>(ch);
}
// The extension and the terminating zero.
void EndName(const char* pp_Ext) {
  for (const char* p = pp_Ext; *p != 0; ++p) PutChar(static_cast<u8>(*p));
  PutChar(0);
}
// Some types are sent with their terminating zero counted: "text/x-vCard" has 12 characters and
// gives a length of 13 with it.
void SetType(const char* pp_Type, bool vp_WithZero) {
  const size_t n = strnlen(pp_Type, IMC_TYPE_BYTES);
  std::memcpy(a_Type, pp_Type, n);
  a_Type[n] = 0;
  v_TypeLength = static_cast<u16>(n + (vp_WithZero ? 1 : 0));
}

// The name of a card: last name, then as much of the first name as fits in
// 56 bytes (28 characters), then ".vcf"; UCS-2 with its zero.
void CardName(const t_smb_RecordSmartMapi& c) {
  v_NameLength = 0;
  for (const u8* f : {c.a_Name, c.a_FirstName}) {
    // Both name fields start with a two-byte character count, high byte first, followed by the
    // characters.
    const size_t count = static_cast<size_t>(f[0] << 8 | f[1]);
    // The 56-byte limit spans both fields, which are joined without a separator. A last name of 20
    // characters uses 40 bytes and leaves room for 8 characters of the first name.
    for (size_t i = 0; i < count && i < (SMPB_NAME_SIZE - 2) / 2 && v_NameLength < NAME_TEXT; ++i) {
      const u16 ch = static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
      if (ch == 0 || ch == 0xFFFF) break;
      PutChar(ch);
    }
  }
  EndName(".vcf");
}

// The name of an organiser card: its description (56 bytes at most), or
// "Calendar" and the record id, then ".vcs".
void CalName(const t_smo_CardRecord& c, u16 vp_Id) {
  v_NameLength = 0;
  // The first element of a_text is the character count, and the text starts at index 1. The count
  // is capped so that a larger one can't lead past the text.
  const u16 n = c.a_text[0] < SMO_TEXT_CHARS ? c.a_text[0] : static_cast<u16>(SMO_TEXT_CHARS);
  for (u16 i = 0; i < n && v_NameLength < NAME_TEXT; ++i) PutChar(c.a_text[1 + i]);
  // A card without text still needs a name: record 7 becomes "Calendar7.vcs".
  if (v_NameLength == 0) {
    char t[16];
    std::snprintf(t, sizeof t, "Calendar%u", static_cast<unsigned>(vp_Id));
    for (const char* p = t; *p != 0; ++p) PutChar(static_cast<u8>(*p));
  }
  EndName(".vcs");
}

bool IsCommand() { return s_Push.v_ObjectType == IMC_PUSH_COMMAND; }
bool IsCalendar() { return v_PushAll ? s_PushAll.v_ObjectType == IMC_PUSH_VCAL : s_Push.v_ObjectType == IMC_PUSH_VCAL; }

// Does nothing when no connection is open, so it can follow any failure.
void Close() {
  if (v_Connected && p_Peer != nullptr) p_Peer->p_Disconnect();
  v_Connected = false;
}

const t_OperationDescriptor* Fail(u8 vp_Cause) {
  Answer(false, vp_Cause);
  Close();
  return a_imc_Ready;
}

// The object is ready: the transport asked for, CONNECT sent.
const t_OperationDescriptor* Connect() {
  // A missing peer and a refused connection are answered alike, and the state returns to ready
  // without a disconnect.
  if (p_Peer == nullptr || !p_Peer->p_Connect()) {
    Answer(false, IMC_PUSH_PEER);
    return a_imc_Ready;
  }
  v_Connected = true;
  v_Phase = PHASE_CONNECT;
  Operation(OBX_OP_CONNECT, {});
  return a_imc_PushClient;
}

const t_OperationDescriptor* CardReady(const t_smb_RecordSmartMapi& c) {
  // s_Exchange is reused for each card, so it is cleared to keep fields of the previous card out
  // of this one.
  vfp4_06ClearSaveContextPhoneBookExchangeRecord(&s_Exchange);
  imc3_80SMPBToVFPRecord(c, &s_Exchange);
  u8* e = vfp2_20FormatVcard(a_Body, sizeof a_Body, &s_Exchange);
  // The formatter returns the end of the text. Null or an unmoved pointer means there is nothing
  // to send.
  if (e == nullptr || e == a_Body) return Fail(IMC_PUSH_UNREADABLE);
  p_Body = a_Body;
  v_BodyLength = static_cast<u32>(e - a_Body);
  CardName(c);
  SetType(kCardType, true);
  return Connect();
}

// An organiser card as one vCalendar object around its event or to-do.
const t_OperationDescriptor* CalReady(const t_smo_CardRecord& c, u16 vp_Id) {
  s_CalExchange = {};
  imc3_81SMOToVFPRecord(c, &s_CalExchange);
  // Start, event and end are written one after another into a_Body, each with the room left by the
  // one before. A null pointer or a non-zero st skips the remaining steps and fails the push.
  u8 st = 0;
  u8* e = vfp3_21StartVcalendarSequence(a_Body, sizeof a_Body, &st);
  if (e != nullptr && st == 0)
    e = vfp3_20FormatVcalendar(e, static_cast<u16>(a_Body + sizeof a_Body - e), &s_CalExchange);
  if (e != nullptr && st == 0) e = vfp3_22EndVcalendarSequence(e, static_cast<u16>(a_Body + sizeof a_Body - e), &st);
  if (e == nullptr || e == a_Body || st != 0) return Fail(IMC_PUSH_UNREADABLE);
  p_Body = a_Body;
  v_BodyLength = static_cast<u32>(e - a_Body);
  CalName(c, vp_Id);
  SetType(kCalType, true);
  return Connect();
}

// The record of the next object: by position for a whole database, by id
// for a list.
const t_OperationDescriptor* ReadNext() {
  if (IsCalendar()) {
    t_smo_MapiReadReq r{};
    r.v_CardType = SMO_TYPES_ALL;
    if (v_PushAll) {
      // Organiser positions start at 0, the value StartPush leaves; the phonebook's start at 1,
      // set in imc6_12PushAllReq. The increment prepares the read for the following object.
      r.v_CardId = v_Position++;
      r.v_ResearchType = 0;
    } else {
      r.v_CardId = s_Push.s_ObjectToSend.s_ObjectList.a_RecordId[v_Sent];
      r.v_ResearchType = 1;
    }
    To(PROCESS_SMO, MAPI_SMO_READ_REQ, r);
    return a_imc_AccessDatabasePush;
  }
  t_smb_MapiReadReq r{};
  r.v_ListType = SMPB_LT_PHONEBOOK;
  r.v_ResearchType = 2;
  if (v_PushAll)
    r.v_RecordId = v_Position++;
  else if (s_Push.v_ObjectType == IMC_PUSH_OWN) {
    // The own card is in a list of its own, where record 1 is read.
    r.v_ListType = SMPB_LT_OWN;
    r.v_RecordId = 1;
  } else
    r.v_RecordId = s_Push.s_ObjectToSend.s_ObjectList.a_RecordId[v_Sent];
  To(PROCESS_SMPB, MAPI_SMPB_READ_REQ, r);
  return a_imc_AccessDatabasePush;
}

const t_OperationDescriptor* CommandReady() {
  const u8 id = s_Push.s_ObjectToSend.s_CommandToSend.v_CommandId;
  // Checked before the id is used as an index into ka_Commands.
  if (id >= IMC_NB_COMMANDS) return Fail(IMC_PUSH_UNREADABLE);
  v_NameLength = 0;
  for (const char* p = ka_Commands[id]; *p != 0; ++p) PutChar(static_cast<u8>(*p));
  PutChar(0);
  // A command consists of its name and type alone. With length 0, Response goes from the head
  // straight to the final PUT.
  v_BodyLength = 0;
  p_Body = nullptr;
  SetType(kCommandType, false);
  return Connect();
}

// A file: its name asked from the application file service.
const t_OperationDescriptor* FileStart() {
  t_spa_MapiGetFilenameReq r{};
  r.v_ApplicationID = s_Push.s_ObjectToSend.s_FileToSend.v_ApplicationId;
  r.v_IndexOfFile = s_Push.s_ObjectToSend.s_FileToSend.v_IndexOfFile;
  To(PROCESS_SPA, MAPI_SPA_GET_FILENAME_REQ, r);
  return a_imc_AccessDatabasePush;
}

// The SIM entry as a card: the name, the number as its only one (type of
// number 0x81).
const t_OperationDescriptor* SimReady(const t_imc_SimPhonebookSendReq& q) {
  s_SimCard = {};
  // a_Name[1] is the low byte of the character count that CardName reads, and the high byte stays
  // 0 from the clearing above. The count is capped at 20, so at most 40 bytes are copied.
  const u8 n = q.a_Name[1] <= 20 ? q.a_Name[1] : 20;
  s_SimCard.a_Name[1] = n;
  std::memcpy(s_SimCard.a_Name + 2, q.a_Name + 2, 2u * n);
  t_upv_PhoneNumber& p = s_SimCard.a_Number[0].s_PhoneNum;
  p.v_TonNpi = 0x81;
  // The length is bounded by the field, so a number that fills it without a terminating zero is
  // still copied correctly.
  std::memcpy(p.a_PhoneNumber, q.a_PhoneNumber, strnlen(q.a_PhoneNumber, sizeof q.a_PhoneNumber));
  s_SimCard.a_Number[0].v_Type = 0x40;
  return CardReady(s_SimCard);
}

// Resets what the last push left behind. It must run before a caller sets v_PushAll, v_Count or
// v_Position, because it clears them.
void StartPush(const t_MsgHeader* m) {
  imc0_88SetMode(IMC_MODE_CLIENT);
  if (rtk_IdentityProcess(m->s_Transmitter) != PROCESS_IRMC) s_Requester = *m;  // a self request keeps the MMI's
  v_Sent = v_Count = v_Position = 0;
  v_Abort = v_ErrSent = v_PushAll = false;
  ReleaseFile();
  s_Push = {};
}

void Discover() {
  imc0_88SetMode(IMC_MODE_CLIENT);
  t_mis_DiscoverReq r{};
  r.v_Mode = 1;
  To(PROCESS_MIS, MOBI_MIS_DISCOVER_REQ, r);
}

}  // namespace

// The pointer is kept, not a copy, so the structure must outlive its use here. The same holds for
// the state below.
void imc6_SetPushPeer(const t_imc_PushPeer* pp_Peer) { p_Peer = pp_Peer; }
void imc6_SetMmiState(const t_imc_MmiState* pp_State) { p_Mmi = pp_State; }

// The MMI's send requests: kept and a discovery started (one-entry state),
// or pushed at once to the peer already there (all-entries state).
const t_OperationDescriptor* imc6_11SendReq(t_RtkObject* o) {
  const t_MsgHeader* m = Msg(o);
  const u16 st = p_Mmi != nullptr && p_Mmi->p_IrdaState != nullptr ? *p_Mmi->p_IrdaState : 0;
  // When both bits are set, the one-entry state wins and a discovery comes first.
  const bool one = (st & IMC_IRDA_ONE_MASK) != 0, all = (st & IMC_IRDA_ALL_MASK) != 0;
  s_Requester = *m;
  v_Abort = false;
  switch (m->v_OperationType) {
    case MAPI_IRMC_ME_PHONEBOOK_SEND_REQ: {
      // This request is accepted when it reaches as far as the object type. The rest of the larger
      // push structure stays zero, apart from the object count of 1 set below.
      const size_t need = offsetof(t_imc_PushObjectReq, v_ObjectType) + 1;
      s_PendingReq = {};
      if (m->v_Length < need) {
        // The error is built from these variables, so leftovers of an earlier push are removed:
        // the answer must take the single-object form, and an old v_ErrSent would suppress it.
        s_Push = {};
        v_PushAll = false;
        v_ErrSent = false;
        return Fail(IMC_PUSH_UNREADABLE);
      }
      std::memcpy(static_cast<void*>(&s_PendingReq), m, need);
      s_PendingReq.s_ObjectToSend.s_ObjectList.v_NbObject = 1;
      if (one) {
        v_Pending = PENDING_CARD;
        Discover();
      } else if (all) {
        // Sent to this process itself. StartPush recognises the sender and leaves s_Requester
        // pointing at the MMI, which gets the final answer.
        To(PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, s_PendingReq);
      }
      return nullptr;
    }
    case MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ:
      if (m->v_Length < sizeof(t_imc_SimPhonebookSendReq)) {
        s_Push = {};
        v_PushAll = false;
        v_ErrSent = false;
        return Fail(IMC_PUSH_UNREADABLE);
      }
      // Copied because the push starts later, from a message that has only a header;
      // imc6_10PushReq takes the entry from here.
      s_PendingSim = *reinterpret_cast<const t_imc_SimPhonebookSendReq*>(m);
      if (one) {
        v_Pending = PENDING_SIM;
        Discover();
      } else if (all) {
        To(PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_PUSH_OBJECT_REQ, t_MsgHeader{});
      }
      return nullptr;
    default: {  // send-all start: always after a discovery
      const size_t need = offsetof(t_imc_PushObjectReq, v_ObjectType) + 1;
      s_PendingReq = {};
      // Copies no more than the message holds and no more than is wanted; the object type is then
      // overwritten whatever was received.
      std::memcpy(static_cast<void*>(&s_PendingReq), m, m->v_Length < need ? m->v_Length : need);
      s_PendingReq.v_ObjectType = IMC_PUSH_COMMAND;
      v_Pending = PENDING_SEND_ALL;
      Discover();
      return nullptr;
    }
  }
}

const t_OperationDescriptor* imc6_13DiscoverCnf(t_RtkObject* o) {
  const auto* c = reinterpret_cast<const t_mis_DiscoverCnf*>(Msg(o));
  // A confirmation too short to contain the device count is treated as having found none.
  const u8 found = Msg(o)->v_Length >= offsetof(t_mis_DiscoverCnf, v_RemoteDeviceNumber) + 1 ? c->v_RemoteDeviceNumber : 0;
  u8* retries = p_Mmi != nullptr ? p_Mmi->p_NumOfDiscover : nullptr;
  // An abort outranks the result: even if a device was found, the push is not started. The retry
  // counter is refilled for the next request.
  if (v_Abort) {
    v_Pending = PENDING_NONE;
    if (retries != nullptr) *retries = IMC_DISCOVER_RETRIES;
    return AbortDone();
  }
  if (v_Pending == PENDING_NONE) return nullptr;
  if (found != 0) {
    if (retries != nullptr) *retries = IMC_DISCOVER_RETRIES;
    // A device was found, but the push waits for the profile confirmation. v_Pending stays set so
    // that imc6_14PushProfileCnf knows what to start.
    t_mis_SetPushProfileReq r{};
    r.v_DeviceId = 1;
    To(PROCESS_MIS, MOBI_MIS_SET_PUSH_PROFILE_REQ, r);
    return nullptr;
  }
  // The counter holds the further attempts allowed: a value of 2 permits two more discoveries
  // after this one. At 0, or without a counter, the requester is told that discovery failed.
  if (retries != nullptr && *retries != 0) {
    --*retries;
    Discover();
    return nullptr;
  }
  if (retries != nullptr) *retries = IMC_DISCOVER_RETRIES;
  v_Pending = PENDING_NONE;
  imc0_88SetMode(IMC_MODE_IDLE);
  rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_DISCOVERY_FAIL_IND, t_MsgHeader{});
  return nullptr;
}

const t_OperationDescriptor* imc6_14PushProfileCnf(t_RtkObject*) {
  // Taken and cleared first, so the waiting send is used up whether it is started or aborted.
  const u8 p = v_Pending;
  v_Pending = PENDING_NONE;
  if (v_Abort) return AbortDone();
  switch (p) {
    case PENDING_CARD: To(PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, s_PendingReq); break;
    case PENDING_SIM: To(PROCESS_IRMC, MAPI_IRMC_SIM_PHONEBOOK_PUSH_OBJECT_REQ, t_MsgHeader{}); break;
    case PENDING_SEND_ALL: To(PROCESS_IRMC, MAPI_IRMC_PUSH_OBJECT_REQ, s_PendingReq); break;
    default: break;
  }
  return nullptr;
}

void imc6_21VcardReceived() {
  if (p_Mmi == nullptr || p_Mmi->p_IrdaState == nullptr || p_Mmi->p_FlagProcessingAllSend == nullptr) return;
  if ((*p_Mmi->p_IrdaState & IMC_IRDA_ALL_MASK) != 0) *p_Mmi->p_FlagProcessingAllSend = 1;
}

// Returns true when a send is waiting for its discovery or profile; the abort is then confirmed
// when that answer arrives. On false nothing has been changed.
bool imc6_20ClientAbort() {
  if (v_Pending == PENDING_NONE) return false;
  v_Abort = true;
  return true;
}

const t_OperationDescriptor* imc6_10PushReq(t_RtkObject* o) {
  const t_MsgHeader* m = Msg(o);
  StartPush(m);
  // Handled before the length check because this message is only a header. The type and count are
  // set here so that the rest of the push treats the entry as a single card.
  if (m->v_OperationType == MAPI_IRMC_SIM_PHONEBOOK_PUSH_OBJECT_REQ) {
    s_Push.v_ObjectType = IMC_PUSH_VCARD;
    v_Count = 1;
    return SimReady(s_PendingSim);
  }
  if (m->v_Length < sizeof(t_imc_PushObjectReq)) return Fail(IMC_PUSH_UNREADABLE);
  std::memcpy(static_cast<void*>(&s_Push), m, sizeof s_Push);
  switch (s_Push.v_ObjectType) {
    // v_Count stays 0 for a command; Next then finds no further object and confirms the push.
    case IMC_PUSH_COMMAND: return CommandReady();
    case IMC_PUSH_FILE: v_Count = 1; return FileStart();
    case IMC_PUSH_OWN: v_Count = 1; return ReadNext();
    case IMC_PUSH_VCARD:
    case IMC_PUSH_VCAL: break;
    default: return Fail(IMC_PUSH_UNREADABLE);
  }
  v_Count = s_Push.s_ObjectToSend.s_ObjectList.v_NbObject;
  // The count limits how far v_Sent indexes the record list, so it is checked before the first
  // read.
  if (v_Count > IMC_PUSH_MAX_RECORDS) return Fail(IMC_PUSH_TOO_MANY);
  if (v_Count == 0) return Fail(IMC_PUSH_UNREADABLE);
  return ReadNext();
}

// A whole database: its count first, then every record by position.
const t_OperationDescriptor* imc6_12PushAllReq(t_RtkObject* o) {
  const t_MsgHeader* m = Msg(o);
  StartPush(m);
  // Set after StartPush, which clears it.
  v_PushAll = true;
  s_PushAll = {};
  // Copied before the check so that the error can carry the object type received.
  std::memcpy(static_cast<void*>(&s_PushAll), m, m->v_Length < sizeof s_PushAll ? m->v_Length : sizeof s_PushAll);
  if (m->v_Length < offsetof(t_imc_PushAllObjectReq, v_ObjectType) + 1 ||
      (s_PushAll.v_ObjectType != IMC_PUSH_VCARD && s_PushAll.v_ObjectType != IMC_PUSH_VCAL)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdPushAllType);
    return Fail(IMC_PUSH_NO_COUNT);
  }
  // Only the count is asked for here. Its confirmation reaches Counted, which reads the first
  // record.
  if (IsCalendar()) {
    t_smo_MapiListStatusReq r{};
    r.v_CardType = SMO_TYPES_ALL;
    To(PROCESS_SMO, MAPI_SMO_LIST_STATUS_REQ, r);
  } else {
    v_Position = 1;
    t_smb_MapiListStatusReq r{};
    r.v_ListType = SMPB_LT_PHONEBOOK;
    To(PROCESS_SMPB, MAPI_SMPB_LIST_STATUS_REQ, r);
  }
  return a_imc_AccessDatabasePush;
}

namespace {

const t_OperationDescriptor* Counted(u16 vp_Count) {
  if (v_Abort) return AbortDone();
  v_Count = vp_Count;
  // An empty database is confirmed as a success without connecting to the peer.
  if (v_Count == 0) {  // nothing to send
    Answer(true, 0);
    return a_imc_Ready;
  }
  return ReadNext();
}
const t_OperationDescriptor* CountCnf(t_RtkObject* o) {
  return Counted(reinterpret_cast<const t_smb_MapiListStatusCnf*>(Msg(o))->v_NbRecord);
}
const t_OperationDescriptor* CalCountCnf(t_RtkObject* o) {
  return Counted(reinterpret_cast<const t_smo_MapiListStatusCnf*>(Msg(o))->v_CardNb);
}
const t_OperationDescriptor* CountErr(t_RtkObject*) {
  if (v_Abort) return AbortDone();
  return Fail(IMC_PUSH_NO_COUNT);
}

const t_OperationDescriptor* ReadCnf(t_RtkObject* o) {
  if (v_Abort) return AbortDone();
  if (Msg(o)->v_Length < sizeof(t_smb_MapiReadCnf)) return Fail(IMC_PUSH_UNREADABLE);
  return CardReady(reinterpret_cast<const t_smb_MapiReadCnf*>(Msg(o))->s_Record);
}
const t_OperationDescriptor* CalReadCnf(t_RtkObject* o) {
  if (v_Abort) return AbortDone();
  if (Msg(o)->v_Length < sizeof(t_smo_MapiReadCnf)) return Fail(IMC_PUSH_UNREADABLE);
  const auto* c = reinterpret_cast<const t_smo_MapiReadCnf*>(Msg(o));
  // The id serves as the fallback name of a card without text. A push of the whole calendar has no
  // record list, so the id comes from the record itself.
  const u16 id = v_PushAll ? c->s_CardRecord.v_Luid : s_Push.s_ObjectToSend.s_ObjectList.a_RecordId[v_Sent];
  return CalReady(c->s_CardRecord, id);
}
const t_OperationDescriptor* ReadErr(t_RtkObject*) {
  if (v_Abort) return AbortDone();
  return Fail(IMC_PUSH_UNREADABLE);
}

// The file's name (UCS-2 with its zero), then its data.
const t_OperationDescriptor* FileNameCnf(t_RtkObject* o) {
  if (v_Abort) return AbortDone();
  if (Msg(o)->v_Length < sizeof(t_spa_MapiGetFilenameCnf)) return Fail(IMC_PUSH_UNREADABLE);
  const auto* c = reinterpret_cast<const t_spa_MapiGetFilenameCnf*>(Msg(o));
  // The first element is the character count, capped to the name's size. A file without a name is
  // refused.
  const u16 n = c->a_Filename[0] < SPA_NAME_CHARS ? c->a_Filename[0] : static_cast<u16>(SPA_NAME_CHARS);
  if (n == 0) return Fail(IMC_PUSH_UNREADABLE);
  v_NameLength = 0;
  for (u16 i = 0; i < n; ++i) PutChar(c->a_Filename[1 + i]);
  PutChar(0);
  t_spa_MapiReadReq r{};
  std::memcpy(r.a_Filename, c->a_Filename, sizeof r.a_Filename);
  r.v_ApplicationID = s_Push.s_ObjectToSend.s_FileToSend.v_ApplicationId;
  r.v_Index = 0;  // by its name: 7,168 bytes at most
  To(PROCESS_SPA, MAPI_SPA_READ_REQ, r);
  // The same table also receives the read's answer, so the state does not change.
  return nullptr;
}

const t_OperationDescriptor* FileReadCnf(t_RtkObject* o) {
  if (Msg(o)->v_Length < sizeof(t_spa_MapiReadCnf)) return v_Abort ? AbortDone() : Fail(IMC_PUSH_UNREADABLE);
  const t_spa_DataBlock& d = reinterpret_cast<const t_spa_MapiReadCnf*>(Msg(o))->s_DataBlock;
  // Taken over before the abort check: AbortDone and Fail release the block through p_FileData and
  // would otherwise leave it allocated.
  p_FileData = d.p_Data;
  if (v_Abort) return AbortDone();
  if (d.v_DataLength > IMC_INBOX_FILE_MAX) {  // never cut: refused whole
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdFileTooLong);
    return Fail(IMC_PUSH_UNREADABLE);
  }
  p_Body = p_FileData;
  v_BodyLength = d.v_DataLength;
  char mime[IMC_TYPE_BYTES + 1] = {};
  // Passed in as the size of the buffer. If it comes back as 0, an empty type is sent.
  u8 len = IMC_TYPE_BYTES + 1;
  mea1_2GetMimeType(s_Push.s_ObjectToSend.s_FileToSend.v_ApplicationId, mime, &len);
  SetType(len == 0 ? "" : mime, false);
  return Connect();
}

// The file service's errors carry the request's data block (none): nothing
// to release.
const t_OperationDescriptor* FileErr(t_RtkObject*) {
  if (v_Abort) return AbortDone();
  return Fail(IMC_PUSH_UNREADABLE);
}

// The next object, or the end of the push.
const t_OperationDescriptor* Next() {
  // The requester already has an error, so neither another object nor a confirmation may follow.
  if (v_ErrSent) return a_imc_Ready;
  // With a count of 3, the values 1 and 2 lead to another read and 3 ends the push. Commands and
  // files end after one object.
  if (++v_Sent < v_Count && !IsCommand() && s_Push.v_ObjectType != IMC_PUSH_FILE) return ReadNext();
  Answer(true, 0);
  return a_imc_Ready;
}

const t_OperationDescriptor* Disconnected() {
  // Closed before Next, because each object opens a connection of its own in Connect.
  Close();
  if (v_Abort) return AbortDone();
  return Next();
}

// The peer's answer to the last operation.
const t_OperationDescriptor* Response(t_RtkObject* o) {
  const auto* r = reinterpret_cast<const t_obx_SendResponseInd*>(Msg(o));
  if (Msg(o)->v_Length < sizeof(t_obx_SendResponseInd)) return nullptr;
  // The final bit is masked out before comparing, so an OBEX success of 0xA0 is compared as 0x20.
  const u8 code = r->v_ResponseCode & static_cast<u8>(~OBX_FINAL_BIT);
  const bool ok = code == OBX_RSP_SUCCESS || code == OBX_RSP_CONTINUE;
  // Must precede the check of the code: any answer to the disconnect ends the exchange, even a
  // refusal.
  if (v_Phase == PHASE_DISCONNECT) return Disconnected();
  if (!ok || v_Abort) {
    // The error goes out now, but the connection is still ended properly with a DISCONNECT. An
    // abort sends no error; its confirmation follows once the disconnect is done.
    if (!v_Abort) Answer(false, IMC_PUSH_PEER);
    v_Phase = PHASE_DISCONNECT;
    Operation(OBX_OP_DISCONNECT, {});
    return a_imc_PushClient;
  }
  switch (v_Phase) {
    case PHASE_CONNECT: {
      v_Phase = PHASE_HEAD;
      // The Length header carries four bytes, high byte first: a body of 300 bytes gives 00 00 01
      // 2C.
      for (int i = 0; i < 4; ++i) a_Length[i] = static_cast<u8>(v_BodyLength >> (24 - 8 * i));
      const t_obx_Header type = {reinterpret_cast<const u8*>(a_Type), v_TypeLength, OBX_HI_TYPE};
      Operation(OBX_OP_PUT, {{a_Name, v_NameLength, OBX_HI_NAME}, type, {a_Length, 4, OBX_HI_LENGTH}});
      break;
    }
    case PHASE_HEAD:
      if (v_BodyLength != 0) {
        v_Phase = PHASE_BODY;
        // The whole body goes out in one operation and its length is narrowed to 16 bits, so the
        // limits on cards and files must stay below 65,536 bytes.
        Operation(OBX_OP_PUT, {{p_Body, static_cast<u16>(v_BodyLength), OBX_HI_BODY}});
        break;
      }
      [[fallthrough]];
    case PHASE_BODY:
      v_Phase = PHASE_FINAL;
      // An empty End-of-Body header closes the object; its body, if any, was sent in the PUT
      // before.
      Operation(OBX_OP_PUT_FINAL, {{nullptr, 0, OBX_HI_END_OF_BODY}});
      break;
    default:
      v_Phase = PHASE_DISCONNECT;
      Operation(OBX_OP_DISCONNECT, {});
      break;
  }
  return a_imc_PushClient;
}

// The MMI's abort: the exchange ends at the peer's next answer, or when
// the client abort timer runs out first.
const t_OperationDescriptor* AbortReq(t_RtkObject*) {
  // A second abort must not restart the timer, which would postpone the end.
  if (v_Abort) return nullptr;
  v_Abort = true;
  RtkStartTimer(AbortTimer(), Rtk06_3DetermineTaskNumber(PROCESS_IRMC), IMC_CLIENT_ABORT_TICKS, RTK_TIMER_ONE_SHOT,
                0);
  return nullptr;
}
// Needs no timer: the confirmation or error of the read still to come checks v_Abort and ends the
// push.
const t_OperationDescriptor* AbortReqReading(t_RtkObject*) {
  v_Abort = true;
  return nullptr;
}

// The peer never answered after the abort: taken as its answer to DISCONNECT.
const t_OperationDescriptor* AbortTimerExpired(t_RtkObject*) {
  // A timer message that arrives after the abort has ended is ignored.
  if (!v_Abort) return nullptr;
  return Disconnected();
}

// A shut-down ends the push at once: the peer's connection closed, the
// MMI answered no more.
const t_OperationDescriptor* ShutDown(t_RtkObject* o) {
  // The timer is stopped first so that it can't fire into the next state. v_Abort is cleared
  // without a confirmation to the MMI.
  RtkStopTimer(AbortTimer());
  ReleaseFile();
  Close();
  v_Abort = false;
  imc0_88SetMode(IMC_MODE_IDLE);
  return imc0_87ShutDownNow(o);
}

const t_OperationDescriptor* TransportLost(t_RtkObject*) {
  // The link is already gone, so the flag is cleared to keep a later Close from disconnecting it
  // again.
  v_Connected = false;
  if (v_Abort) return AbortDone();
  Answer(false, IMC_PUSH_PEER);
  return a_imc_Ready;
}

}  // namespace

// ROW names no new state, while ROW_TO takes it from the handler's return value. A handler that
// changes tables therefore needs ROW_TO.
#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
#define DEFER_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}

// In force while an answer from a database or the file service is awaited. The abort row only sets
// the flag, so a new confirmation handler here must test v_Abort as the others do.
const t_OperationDescriptor a_imc_AccessDatabasePush[] = {
    ROW_TO(MAPI_SMPB_READ_CNF, ReadCnf),
    ROW_TO(MAPI_SMPB_READ_ERR, ReadErr),
    ROW_TO(MAPI_SMO_READ_CNF, CalReadCnf),
    ROW_TO(MAPI_SMO_READ_ERR, ReadErr),
    ROW_TO(MAPI_SMPB_LIST_STATUS_CNF, CountCnf),
    ROW_TO(MAPI_SMPB_LIST_STATUS_ERR, CountErr),
    ROW_TO(MAPI_SMO_LIST_STATUS_CNF, CalCountCnf),
    ROW_TO(MAPI_SMO_LIST_STATUS_ERR, CountErr),
    ROW_TO(spa_Cnf(MAPI_SPA_GET_FILENAME_REQ), FileNameCnf),
    ROW_TO(spa_Err(MAPI_SPA_GET_FILENAME_REQ), FileErr),
    ROW_TO(spa_Cnf(MAPI_SPA_READ_REQ), FileReadCnf),
    ROW_TO(spa_Err(MAPI_SPA_READ_REQ), FileErr),
    ROW(MAPI_IRMC_ABORT_OPERATION_REQ, AbortReqReading),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

// In force from CONNECT until the answer to DISCONNECT. It needs the timer row because the peer
// may stop answering after an abort.
const t_OperationDescriptor a_imc_PushClient[] = {
    ROW_TO(OBX_SEND_RESPONSE_IND, Response),
    ROW(MAPI_IRMC_ABORT_OPERATION_REQ, AbortReq),
    ROW_TO(IMC_CLIENT_ABORT_TIMER, AbortTimerExpired),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportLost),
    ROW_TO(MAPI_MEA_SHUT_DOWN_APPLI_REQ, ShutDown),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};
