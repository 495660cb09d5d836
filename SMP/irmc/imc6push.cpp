// IRMC's push: one phone-memory card, a list of them, one SIM entry or a
// send-all command object sent to the peer through the OBEX client
// beneath (connect, PUT of name, type and length, PUT of the body, PUT
// final, disconnect; a new connection for each object), answered to the
// MMI with the push confirmation or error.
#include <cstring>

#include "imc.h"
#include "imcpush.h"
#include "vfp.h"

extern const t_OperationDescriptor a_imc_Ready[];
extern const t_OperationDescriptor a_imc_AccessDatabasePush[];
extern const t_OperationDescriptor a_imc_PushClient[];

namespace {

enum : u8 { PHASE_CONNECT, PHASE_HEAD, PHASE_BODY, PHASE_FINAL, PHASE_DISCONNECT };
// One vCard of a card: the names (20 characters each), three numbers, two
// e-mails and the note fit well inside.
enum : u16 { BODY_ROOM = 2048, NAME_TEXT = 56 };

const t_imc_PushPeer* p_Peer;
t_MsgHeader s_Requester;  // the MMI's request: answered to its sender
t_imc_PushObjectReq s_Push;
t_OperationType v_ReqOp;
u8 v_Sent, v_Count, v_Phase;
bool v_Abort, v_ErrSent, v_Connected;
t_smb_RecordSmartMapi s_SimCard;
t_PhoneBookExchange s_Exchange;
u8 a_Body[BODY_ROOM];
u16 v_BodyLength;
u8 a_Name[2 * (NAME_TEXT + 5)];
u16 v_NameLength;
u8 a_Length[4];

constexpr char kCardType[] = "text/x-vCard";
constexpr char kCommandType[] = "command/send-all";
constexpr const char* ka_Commands[IMC_NB_COMMANDS] = {
    "phonebook_send_all_start_req", "phonebook_send_all_end_req", "phonebook_send_all_start_cnf",
    "phonebook_send_all_end_cnf", "phonebook_send_all_fdn_mode"};

t_ProcessIdentity Me() { return rtk_MakeIdentity(0, PROCESS_IRMC); }
const t_MsgHeader* Msg(t_RtkObject* o) { return o->u_ReceivedObj.p_MessageAddress; }

void Answer(bool vp_Ok, u8 vp_Cause) {
  if (vp_Ok) {
    t_imc_PushObjectCnf c = s_Push;
    rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_OBJECT_CNF, c);
    return;
  }
  if (v_ErrSent) return;
  v_ErrSent = true;
  t_imc_PushObjectErr e{};
  e.s_Req = s_Push;
  e.v_CauseSelect = IMC_CAUSE_SELECT;
  e.v_Cause = vp_Cause;
  rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_PUSH_OBJECT_ERR, e);
}

void Operation(u8 vp_Code, std::initializer_list<t_obx_Header> vp_Headers) {
  t_obx_SendOperationReq r{};
  r.v_ServiceId = OBX_SERVICE_INBOX;
  r.v_OperationCode = vp_Code;
  for (const t_obx_Header& h : vp_Headers)
    if (r.v_NbHeaders < OBX_MAX_HEADERS) r.a_HeadersList[r.v_NbHeaders++] = h;
  p_Peer->p_Operation(r);
}

// The name of a card: last name, then as much of the first name as fits in
// 56 bytes (28 characters), then ".vcf"; UCS-2 with its zero.
void CardName(const t_smb_RecordSmartMapi& c) {
  v_NameLength = 0;
  auto put = [](u16 ch) {
    a_Name[v_NameLength++] = static_cast<u8>(ch >> 8);
    a_Name[v_NameLength++] = static_cast<u8>(ch);
  };
  for (const u8* f : {c.a_Name, c.a_FirstName}) {
    const size_t count = static_cast<size_t>(f[0] << 8 | f[1]);
    for (size_t i = 0; i < count && i < (SMPB_NAME_SIZE - 2) / 2 && v_NameLength < NAME_TEXT; ++i) {
      const u16 ch = static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
      if (ch == 0 || ch == 0xFFFF) break;
      put(ch);
    }
  }
  for (const char* p = ".vcf"; *p != 0; ++p) put(static_cast<u8>(*p));
  put(0);
}

bool IsCommand() { return s_Push.v_ObjectType == IMC_PUSH_COMMAND; }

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
  vfp4_06ClearSaveContextPhoneBookExchangeRecord(&s_Exchange);
  imc3_80SMPBToVFPRecord(c, &s_Exchange);
  u8* e = vfp2_20FormatVcard(a_Body, sizeof a_Body, &s_Exchange);
  if (e == nullptr || e == a_Body) return Fail(IMC_PUSH_UNREADABLE);
  v_BodyLength = static_cast<u16>(e - a_Body);
  CardName(c);
  return Connect();
}

const t_OperationDescriptor* ReadNext() {
  t_smb_MapiReadReq r{};
  r.v_ListType = SMPB_LT_PHONEBOOK;
  r.v_RecordId = s_Push.s_ObjectToSend.s_ObjectList.a_RecordId[v_Sent];
  r.v_ResearchType = 2;
  rtk_SendMsg(Me(), rtk_MakeIdentity(0, PROCESS_SMPB), MAPI_SMPB_READ_REQ, r);
  return a_imc_AccessDatabasePush;
}

const t_OperationDescriptor* CommandReady() {
  const u8 id = s_Push.s_ObjectToSend.s_CommandToSend.v_CommandId;
  if (id >= IMC_NB_COMMANDS) return Fail(IMC_PUSH_UNREADABLE);
  v_NameLength = 0;
  for (const char* p = ka_Commands[id]; *p != 0; ++p) {
    a_Name[v_NameLength++] = 0;
    a_Name[v_NameLength++] = static_cast<u8>(*p);
  }
  a_Name[v_NameLength++] = 0;
  a_Name[v_NameLength++] = 0;
  v_BodyLength = 0;
  return Connect();
}

// The SIM entry as a card: the name, the number as its only one (type of
// number 0x81).
const t_OperationDescriptor* SimReady(const t_imc_SimPhonebookSendReq& q) {
  s_SimCard = {};
  const u8 n = q.a_Name[1] <= 20 ? q.a_Name[1] : 20;
  s_SimCard.a_Name[1] = n;
  std::memcpy(s_SimCard.a_Name + 2, q.a_Name + 2, 2u * n);
  t_upv_PhoneNumber& p = s_SimCard.a_Number[0].s_PhoneNum;
  p.v_TonNpi = 0x81;
  std::memcpy(p.a_PhoneNumber, q.a_PhoneNumber, strnlen(q.a_PhoneNumber, sizeof q.a_PhoneNumber));
  s_SimCard.a_Number[0].v_Type = 0x40;
  return CardReady(s_SimCard);
}

}  // namespace

void imc6_SetPushPeer(const t_imc_PushPeer* pp_Peer) { p_Peer = pp_Peer; }

const t_OperationDescriptor* imc6_10PushReq(t_RtkObject* o) {
  const t_MsgHeader* m = Msg(o);
  s_Requester = *m;
  v_ReqOp = m->v_OperationType;
  v_Sent = v_Count = 0;
  v_Abort = v_ErrSent = false;
  s_Push = {};
  if (v_ReqOp == MAPI_IRMC_SIM_PHONEBOOK_SEND_REQ) {
    if (m->v_Length < sizeof(t_imc_SimPhonebookSendReq)) return Fail(IMC_PUSH_UNREADABLE);
    s_Push.v_ObjectType = IMC_PUSH_VCARD;
    v_Count = 1;
    return SimReady(*reinterpret_cast<const t_imc_SimPhonebookSendReq*>(m));
  }
  const size_t need = v_ReqOp == MAPI_IRMC_PUSH_OBJECT_REQ ? sizeof(t_imc_PushObjectReq)
                                                            : offsetof(t_imc_PushObjectReq, v_ObjectType) + 1;
  if (m->v_Length < need) return Fail(IMC_PUSH_UNREADABLE);
  std::memcpy(static_cast<void*>(&s_Push), m, need);
  if (v_ReqOp == MAPI_IRMC_PHONEBOOK_SEND_ALL_START_REQ) s_Push.v_ObjectType = IMC_PUSH_COMMAND;
  if (IsCommand()) return CommandReady();
  if (s_Push.v_ObjectType != IMC_PUSH_VCARD) return Fail(IMC_PUSH_UNREADABLE);
  v_Count = s_Push.s_ObjectToSend.s_ObjectList.v_NbObject;
  if (v_Count > IMC_PUSH_MAX_RECORDS) return Fail(IMC_PUSH_TOO_MANY);
  if (v_Count == 0) return Fail(IMC_PUSH_UNREADABLE);
  return ReadNext();
}

namespace {

const t_OperationDescriptor* ReadCnf(t_RtkObject* o) {
  if (v_Abort) return Fail(IMC_PUSH_PEER);
  if (Msg(o)->v_Length < sizeof(t_smb_MapiReadCnf)) return Fail(IMC_PUSH_UNREADABLE);
  return CardReady(reinterpret_cast<const t_smb_MapiReadCnf*>(Msg(o))->s_Record);
}
const t_OperationDescriptor* ReadErr(t_RtkObject*) { return Fail(IMC_PUSH_UNREADABLE); }

// The peer's answer to the last operation.
const t_OperationDescriptor* Response(t_RtkObject* o) {
  const auto* r = reinterpret_cast<const t_obx_SendResponseInd*>(Msg(o));
  if (Msg(o)->v_Length < sizeof(t_obx_SendResponseInd)) return nullptr;
  const u8 code = r->v_ResponseCode & static_cast<u8>(~OBX_FINAL_BIT);
  const bool ok = code == OBX_RSP_SUCCESS || code == OBX_RSP_CONTINUE;
  if (v_Phase == PHASE_DISCONNECT) {
    Close();
    if (v_Abort) {
      rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_ABORT_OPERATION_CNF, t_MsgHeader{});
      return a_imc_Ready;
    }
    if (v_ErrSent) return a_imc_Ready;
    if (++v_Sent < v_Count) return ReadNext();
    Answer(true, 0);
    return a_imc_Ready;
  }
  if (!ok || v_Abort) {
    if (!v_Abort) Answer(false, IMC_PUSH_PEER);
    v_Phase = PHASE_DISCONNECT;
    Operation(OBX_OP_DISCONNECT, {});
    return a_imc_PushClient;
  }
  switch (v_Phase) {
    case PHASE_CONNECT: {
      v_Phase = PHASE_HEAD;
      a_Length[0] = 0;
      a_Length[1] = 0;
      a_Length[2] = static_cast<u8>(v_BodyLength >> 8);
      a_Length[3] = static_cast<u8>(v_BodyLength);
      const bool cmd = IsCommand();
      const t_obx_Header type = {reinterpret_cast<const u8*>(cmd ? kCommandType : kCardType),
                                 static_cast<u16>(cmd ? sizeof kCommandType - 1 : sizeof kCardType), OBX_HI_TYPE};
      Operation(OBX_OP_PUT, {{a_Name, v_NameLength, OBX_HI_NAME}, type, {a_Length, 4, OBX_HI_LENGTH}});
      break;
    }
    case PHASE_HEAD:
      if (v_BodyLength != 0) {
        v_Phase = PHASE_BODY;
        Operation(OBX_OP_PUT, {{a_Body, v_BodyLength, OBX_HI_BODY}});
        break;
      }
      [[fallthrough]];
    case PHASE_BODY:
      v_Phase = PHASE_FINAL;
      Operation(OBX_OP_PUT_FINAL, {{nullptr, 0, OBX_HI_END_OF_BODY}});
      break;
    default:
      v_Phase = PHASE_DISCONNECT;
      Operation(OBX_OP_DISCONNECT, {});
      break;
  }
  return a_imc_PushClient;
}

// The MMI's abort: the exchange ends at the peer's next answer.
const t_OperationDescriptor* AbortReq(t_RtkObject*) {
  v_Abort = true;
  return nullptr;
}

const t_OperationDescriptor* TransportLost(t_RtkObject*) {
  v_Connected = false;
  if (v_Abort) {
    rtk_SendMsg(Me(), s_Requester.s_Transmitter, MAPI_IRMC_ABORT_OPERATION_CNF, t_MsgHeader{});
    return a_imc_Ready;
  }
  Answer(false, IMC_PUSH_PEER);
  return a_imc_Ready;
}

}  // namespace

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
#define ROW_TO(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}
#define DEFER_ALL {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE}

const t_OperationDescriptor a_imc_AccessDatabasePush[] = {
    ROW_TO(MAPI_SMPB_READ_CNF, ReadCnf),
    ROW_TO(MAPI_SMPB_READ_ERR, ReadErr),
    ROW(MAPI_IRMC_ABORT_OPERATION_REQ, AbortReq),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};

const t_OperationDescriptor a_imc_PushClient[] = {
    ROW_TO(OBX_SEND_RESPONSE_IND, Response),
    ROW(MAPI_IRMC_ABORT_OPERATION_REQ, AbortReq),
    ROW_TO(OBX_TRANSPORT_DISCONNECT_IND, TransportLost),
    DEFER_ALL,
    ROW(RTK_OP_DEFAULT, nullptr),
};
