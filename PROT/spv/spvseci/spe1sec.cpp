// Security supervisor: code checks, the SIM requests of the code
// operations, the status of the codes from DF GSM, the remembered CHV1,
// the services offered, and the state tables.
#include <cstring>

#include "din3gd.h"
#include "hfda.h"
#include "rapi.h"
#include "sapi.h"
#include "spvseci.h"
#include "tipc.h"

// The handlers return these tables as the next state, but the tables name the handlers and are
// defined after them, so they are declared here.
extern const t_OperationDescriptor ar_spe_WaitSimAnswer[], ar_spe_StatusUpdate[];

// The CHV1 last sent to the SIM, or 0xFF bytes when there is none. It is set before the SIM has
// answered and put back by RestoreRemembered if the SIM refuses.
char a_spe_Chv1ReconfValue[SPE_CODE_SIZE];
// Filled from the remembered CHV1 once the SIM has confirmed it. A reconfiguration after a restart
// can take the code from copy 0, which is then overwritten with 0xFF; a blocked CHV1 overwrites
// that copy too.
DIN_PROTECTED_SECRET char a_spe_Chv1Code[3][SPE_CODE_SIZE];

namespace {

enum : u8 { SPE_MODULE = 104, NO_VALUE = 255, CONFIG_NONE = 255 };
enum : u32 { GD_VERIFY_UNBLOCK_ID = 0x68010800, GD_LENGTHS = 0x68016900 };
enum : u16 { BLOCK_CHV1 = 0x0F9D };
// GetServiceInfo returns these values as a service status and GetChvStatus returns them as a code
// status, so a change to the numbers changes what requesters receive.
enum : u8 { CHV2_UNKNOWN = 0, CHV2_NOT_SUPPORTED = 1, CHV2_SUPPORTED = 2 };

// The operation of a code request.
enum t_Operation : u8 { OP_STATUS, OP_VERIFY, OP_CHANGE, OP_ENABLE, OP_DISABLE, OP_UNBLOCK, OP_RECONF };

// Stays at CONFIG_NONE until the configuration indication arrives; until then each service is
// reported as unknown.
u8 v_spe_SimCardConfiguration = CONFIG_NONE;
struct {
  u8 v_Chv2Mgt;
  // Until the CHV1 start-up step has come, changing, enabling and disabling CHV1 are reported as
  // unknown.
  bool v_StartInitChv1Rcv;
  // The CHV1 disable status last put into a services message. The start-up step compares against
  // it to decide whether a new indication is needed.
  u8 v_OldChv1Disable;
} s_spe_Flags;

// The request in progress.
struct {
  // Holds the requester, the operation and the state of the request, from which the reply's
  // address, its operation and the next state are taken. One context is enough because the two
  // waiting states save new requests until the open one is answered.
  t_upv_RcvObject s_Rcv;
  t_Operation v_Operation;
  u8 v_PinId;
  // The pair starts as supervisor and success. A failed check or a SIM error overwrites it, and
  // AnswerCode reads it to choose between confirmation and error.
  u8 v_CauseSelect;
  u8 v_Cause;
  t_acc_PinStatusReq s_StatusReq;  // the identifiers of a status request
} s_spe_CurrCtxt;
// The remembered CHV1 before the running request, restored when the SIM
// refuses the code.
char a_PreviousReconfValue[SPE_CODE_SIZE];

// Copies a message into a zeroed structure of the expected type. The copy stops at the shorter of
// the two lengths, so a short message leaves its missing fields zero and a long one cannot write
// past the structure.
template <typename T>
T Body(t_RtkObject* pp_Object) {
  T v{};
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  std::memcpy(static_cast<void*>(&v), m, m->v_Length < sizeof v ? m->v_Length : sizeof v);
  return v;
}

// ---------------------------------------------------------------- replies

template <typename T>
void Reply(t_OperationType vp_Op, T& rp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg == nullptr) return;
  std::memcpy(static_cast<void*>(pl_Msg), &rp_Body, sizeof(T));
  // The length is set after the copy, because the copy also overwrites the message header with
  // that of the body.
  pl_Msg->s_Header.s_FsmHeader.v_Length = sizeof(T);
  const t_upv_RcvObject& r = s_spe_CurrCtxt.s_Rcv;
  // ACC and TIPC get their replies directly, as do the two status confirmations whoever asked.
  // Other replies go through the router.
  const bool vl_Direct = r.v_ProcessName == PROCESS_ACC || r.v_ProcessName == PROCESS_TIPC ||
                         vp_Op == APPI_SEC_PIN_STATUS_CNF || vp_Op == SPV_SEC_PIN_STATUS_CNF;
  if (vl_Direct)
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPE), rtk_MakeIdentity(r.v_ProcessInst, r.v_ProcessName), vp_Op,
                            &pl_Msg->s_Header.s_FsmHeader);
  else
    rap1_01SendAppiMessage(PROCESS_SPE, 0, r.v_ProcessName, r.v_ProcessInst, vp_Op, &pl_Msg->s_Header.s_FsmHeader);
}

void ToAcc(t_OperationType vp_Op, u8 vp_Value) {
  t_acc_OneByte sl_Msg{};
  sl_Msg.v_Value = vp_Value;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_SPE), rtk_MakeIdentity(0, PROCESS_ACC), vp_Op, sl_Msg);
}

// ---------------------------------------------------------------- services

u8 Chv1DisableService() { return static_cast<u8>(a_upv_StatusOfFile[UPV_SVC_CHV1_DISABLE].v_Activation); }

u8 GetServiceInfo(u8 vp_PinId, t_Operation vp_Op) {
  // The card is judged before the operation: with no configuration yet the answer is unknown, and
  // without a card it is no, whatever code is asked about.
  if (v_spe_SimCardConfiguration == CONFIG_NONE) return UPV_STATUS_UNKNOWN;
  if (v_spe_SimCardConfiguration == ACC_SIM_NO_CARD) return UPV_STATUS_NO;
  const bool vl_Chv2 = vp_PinId == ACC_CHV2 || vp_PinId == ACC_UNBLOCK_CHV2;
  const bool vl_Chv1 = vp_PinId == ACC_CHV1 || vp_PinId == ACC_UNBLOCK_CHV1;
  switch (vp_Op) {
    case OP_VERIFY:
    case OP_UNBLOCK:
    case OP_RECONF:
      // For CHV2 the stored SIM phase result is itself the status: 0 unknown, 1 not supported, 2
      // supported.
      if (vl_Chv2) return s_spe_Flags.v_Chv2Mgt;
      return vl_Chv1 ? u8{UPV_STATUS_YES} : u8{UPV_STATUS_NO};
    case OP_CHANGE:
      if (vp_PinId == ACC_CHV1) return s_spe_Flags.v_StartInitChv1Rcv ? u8{UPV_STATUS_YES} : u8{UPV_STATUS_UNKNOWN};
      if (vp_PinId == ACC_CHV2) return s_spe_Flags.v_Chv2Mgt;
      return UPV_STATUS_NO;
    case OP_ENABLE:
    case OP_DISABLE:
      if (!s_spe_Flags.v_StartInitChv1Rcv) return UPV_STATUS_UNKNOWN;
      if (vp_PinId != ACC_CHV1) return UPV_STATUS_NO;
      if (vp_Op == OP_ENABLE) return UPV_STATUS_YES;
      // Enabling CHV1 needs nothing more than the start-up step, but disabling it also depends on
      // the SIM's own service entry.
      return Chv1DisableService();
    default:
      return UPV_STATUS_NO;
  }
}

t_upv_AppiServicesCnf ServicesMgt() {
  t_upv_AppiServicesCnf c{};
  c.v_ServiceBloc = 6;
  c.a_AccConditions[0] = GetServiceInfo(ACC_CHV1, OP_VERIFY);
  c.a_AccConditions[1] = GetServiceInfo(ACC_CHV1, OP_CHANGE);
  c.a_AccConditions[2] = GetServiceInfo(ACC_CHV2, OP_VERIFY);
  c.a_AccConditions[3] = GetServiceInfo(ACC_CHV2, OP_CHANGE);
  c.a_AccConditions[4] = GetServiceInfo(ACC_CHV1, OP_ENABLE);
  c.a_AccConditions[5] = GetServiceInfo(ACC_CHV1, OP_DISABLE);
  // Noted here, so a services confirmation as well as an indication moves the value that the
  // start-up step compares with.
  s_spe_Flags.v_OldChv1Disable = c.a_AccConditions[5];
  return c;
}

void ServicesInd() {
  auto* pl_Ind = rtk_NewMsg<t_upv_AppiServicesInd>();
  if (pl_Ind == nullptr) return;
  const t_upv_AppiServicesCnf c = ServicesMgt();
  // The confirmation is copied over the indication, header included, so the two types must keep
  // the same layout. The length has to be set afterwards.
  std::memcpy(static_cast<void*>(pl_Ind), &c, sizeof c);
  pl_Ind->s_Header.s_FsmHeader.v_Length = sizeof c;
  rap1_01SendAppiMessage(PROCESS_SPE, 0, PROCESS_MMI, 0, APPI_SEC_SERVICES_IND, &pl_Ind->s_Header.s_FsmHeader);
}

// ---------------------------------------------------------------- codes

bool Lengths(u8 vp_PinId, u8* pp_Min, u8* pp_Max) {
  // Serves both the code checks and the length fields of the status confirmation. For other
  // identifiers it returns false and leaves both outputs untouched.
  switch (vp_PinId) {
    case ACC_CHV1:
    case ACC_CHV2: *pp_Min = 4; *pp_Max = 8; return true;
    case ACC_UNBLOCK_CHV1:
    case ACC_UNBLOCK_CHV2: *pp_Min = 8; *pp_Max = 8; return true;
    default: return false;
  }
}

// The code, cut at its 0 (at most 9 characters).
size_t CodeLength(const char* pp_Code) {
  size_t n = 0;
  while (n < SPE_CODE_SIZE && pp_Code[n] != 0) ++n;
  return n;
}

// 2 when usable; 1 not available, 10 length, 13 a character not a digit.
// The length range is that of vp_LengthId.
u8 CheckPinCode(u8 vp_PinId, u8 vp_LengthId, t_Operation vp_Op, const char* pp_Code) {
  // The service is tested before the code itself, so an unavailable operation gives cause 1 even
  // if the code is also malformed. Refuse depends on this: for cause 1 it answers without asking
  // the SIM.
  if (GetServiceInfo(vp_PinId, vp_Op) != UPV_STATUS_YES) return SPE_CAUSE_NOT_AVAILABLE;
  u8 vl_Min = 0, vl_Max = 0;
  if (!Lengths(vp_LengthId, &vl_Min, &vl_Max)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LENGTHS);
    return SPE_CAUSE_NOT_AVAILABLE;
  }
  const size_t n = CodeLength(pp_Code);
  // A CHV needs 4 to 8 digits and an unblocking code exactly 8. So 123 gives cause 10. A field of
  // 9 characters without a 0 counts as 9 and is refused too, which keeps codes within the 8 bytes
  // of the SIM's form.
  if (n < vl_Min || n > vl_Max) return SPE_CAUSE_LENGTH;
  for (size_t i = 0; i < n; ++i)
    if (pp_Code[i] < '0' || pp_Code[i] > '9') return SPE_CAUSE_NOT_DIGIT;
  return SPE_CAUSE_SUCCESS;
}

u8 TestNewCodes(u8 vp_PinId, const char* pp_New, const char* pp_New2) {
  // The first failing check decides the cause. The two entries are compared only when both are
  // well formed, so 12a4 entered twice gives 13 and not a mismatch.
  u8 c = CheckPinCode(vp_PinId, vp_PinId, OP_CHANGE, pp_New);
  if (c == SPE_CAUSE_SUCCESS) c = CheckPinCode(vp_PinId, vp_PinId, OP_CHANGE, pp_New2);
  if (c == SPE_CAUSE_SUCCESS && std::strncmp(pp_New, pp_New2, SPE_CODE_SIZE) != 0) c = SPE_CAUSE_NEW_CODES_DIFFER;
  return c;
}

// A code in the SIM's form: 8 bytes, padded with 0xFF.
void ToSim(const char* pp_Code, u8* pp_Out) {
  // One byte longer than a code field, so even a code that fills the field is followed by a 0.
  // Whatever stood after the code's own 0 is not copied.
  u8 al_Code[SPE_CODE_SIZE + 1] = {};
  std::memcpy(al_Code, pp_Code, CodeLength(pp_Code));
  std::memset(pp_Out, 0xFF, SAP_PIN_LENGTH);
  upv0_15AsciiToGsmFormat(al_Code, pp_Out, SAP_PIN_LENGTH);
}

void SetRemembered(const char* pp_Code) {
  std::memcpy(a_PreviousReconfValue, a_spe_Chv1ReconfValue, SPE_CODE_SIZE);
  // The field is cleared first, or the end of a longer old code would remain: 1234 stored over
  // 12345678 must not read as 12345678.
  std::memset(a_spe_Chv1ReconfValue, 0, SPE_CODE_SIZE);
  std::memcpy(a_spe_Chv1ReconfValue, pp_Code, CodeLength(pp_Code));
  // The code is also put in the shared memory, the first place where spe1_34RestartSpvSec looks
  // for it after a restart.
  if (tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory) {
    std::memcpy(s->a_spe_ReconfValue, a_spe_Chv1ReconfValue, SPE_CODE_SIZE);
    Set_SaveReconfValue();
  }
}

// The SIM refused the code: the one remembered before comes back (nothing
// when it was the same code).
void RestoreRemembered() {
  // If 1234 was remembered and 9999 is refused, 1234 comes back. If 1234 itself is refused, both
  // values are equal and the field becomes 0xFF, which Usable rejects.
  if (std::memcmp(a_PreviousReconfValue, a_spe_Chv1ReconfValue, SPE_CODE_SIZE) == 0)
    std::memset(a_PreviousReconfValue, 0xFF, SPE_CODE_SIZE);
  std::memcpy(a_spe_Chv1ReconfValue, a_PreviousReconfValue, SPE_CODE_SIZE);
  if (tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory) {
    std::memcpy(s->a_spe_ReconfValue, a_spe_Chv1ReconfValue, SPE_CODE_SIZE);
    Set_SaveReconfValue();
  }
}

// Looks at the first character alone, which is enough to tell a stored code from bytes of 0 or
// 0xFF. The caller still has to run CheckPinCode for length and digits.
bool Usable(const char* pp_Code) { return pp_Code[0] >= '0' && pp_Code[0] <= '9'; }

// ---------------------------------------------------------------- status of the codes

struct t_Status {
  u8 v_Status, v_Tries;
};

// From the DF GSM response; byte n counted from 1, missing bytes 0.
t_Status GetChvStatus(const u8* pp_Info, u8 vp_Length, u8 vp_PinId) {
  // The answer may be shorter than the highest byte used here, 22, so the access is bounded by the
  // received length.
  auto Byte = [&](u8 n) -> u8 { return n <= vp_Length ? pp_Info[n - 1] : 0; };
  auto Code = [](u8 b, bool vp_Init) -> t_Status {
    // Bit 7 tells whether the code is initialised and the low four bits are the tries left. 0x83
    // is enabled with 3 tries, 0x80 is blocked, and 0x03 is not initialised.
    const u8 vl_Tries = b & 0x0F;
    if (!vp_Init) return {ACC_PIN_NOT_INITIALISED, vl_Tries};
    return {vl_Tries == 0 ? u8{ACC_PIN_BLOCKED} : u8{ACC_PIN_ENABLED}, vl_Tries};
  };
  const u8 b14 = Byte(14), b19 = Byte(19), b20 = Byte(20), b21 = Byte(21), b22 = Byte(22);
  switch (vp_PinId) {
    case ACC_CHV1: {
      t_Status s = Code(b19, (b19 & 0x80) != 0);
      // The disabled bit is looked at only for an enabled code, so a blocked or uninitialised CHV1
      // is never reported as merely disabled.
      if (s.v_Status == ACC_PIN_ENABLED && (b14 & 0x80) != 0) s.v_Status = ACC_PIN_DISABLED;
      return s;
    }
    // The unblocking code counts as initialised only when the CHV1 it belongs to is initialised
    // too.
    case ACC_UNBLOCK_CHV1: return Code(b20, (b20 & 0x80) != 0 && (b19 & 0x80) != 0);
    case ACC_CHV2:
      // Without CHV2 support the bytes of the answer are not used; the management value takes the
      // place of the status and 255 that of the counter.
      if (s_spe_Flags.v_Chv2Mgt != CHV2_SUPPORTED) return {s_spe_Flags.v_Chv2Mgt, NO_VALUE};
      return Code(b21, (b21 & 0x80) != 0);
    case ACC_UNBLOCK_CHV2:
      if (s_spe_Flags.v_Chv2Mgt != CHV2_SUPPORTED) return {s_spe_Flags.v_Chv2Mgt, NO_VALUE};
      return Code(b22, (b22 & 0x80) != 0 && (b21 & 0x80) != 0);
    default: return {ACC_PIN_ENABLED, NO_VALUE};
  }
}

// The enquiry's answer: info and length (none on an error).
struct t_Info {
  u8 a_Info[34];
  u8 v_Length;
};
t_Info InfoOf(t_RtkObject* pp_Object) {
  t_Info i{};
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  // An error answer leaves the length 0, which the two answer functions take to mean that the
  // status is unknown.
  if (m->v_OperationType != MOBI_SAP_FILE_ENQUIRE_CNF) return i;
  const auto c = Body<t_sap_FileEnquireCnf>(pp_Object);
  i.v_Length = c.v_LengthInfo < sizeof i.a_Info ? c.v_LengthInfo : sizeof i.a_Info;
  std::memcpy(i.a_Info, c.a_FileInfo, i.v_Length);
  return i;
}

// Only sends the enquiry. The caller must return the state in which the answer is awaited, and
// that state decides whether AnswerStatus or AnswerCode handles it.
void EnquireStatus() { upv1_0SimFileEnquireReq(PROCESS_SPE, UPV_DF_GSM, 0, nullptr); }

const t_OperationDescriptor* SavedState() {
  // The state stored with the request is the one to return to; Init stands in when none was
  // recorded.
  return s_spe_CurrCtxt.s_Rcv.a_CurrentState != nullptr ? s_spe_CurrCtxt.s_Rcv.a_CurrentState : ar_spe_Init;
}

t_OperationType ReplyOp(u8 vp_Kind) {
  // Request, confirmation and error differ in the low three bits, so these are replaced. The
  // numbering is that of 0x2918 for a request, 0x2919 for its confirmation and 0x291A for its
  // error.
  return static_cast<t_OperationType>((s_spe_CurrCtxt.s_Rcv.v_OperationType & ~7u) | vp_Kind);
}

// The answer of a code request with the status now.
void AnswerCode(const t_Info& rp_Info) {
  const u8 vl_Id = s_spe_CurrCtxt.v_PinId;
  const bool vl_Known = vl_Id == ACC_CHV1 || vl_Id == ACC_CHV2 || vl_Id == ACC_UNBLOCK_CHV1 || vl_Id == ACC_UNBLOCK_CHV2;
  const t_Status s = vl_Known && rp_Info.v_Length != 0 ? GetChvStatus(rp_Info.a_Info, rp_Info.v_Length, vl_Id)
                                                       : t_Status{u8{ACC_PIN_UNKNOWN}, u8{NO_VALUE}};
  const u8 vl_Unblock =
      vl_Known ? GetChvStatus(rp_Info.a_Info, rp_Info.v_Length, static_cast<u8>(vl_Id | 0x10)).v_Tries : u8{NO_VALUE};
  // No tries left means the code is blocked. An unknown status has 255 as its tries and cannot
  // lead here.
  if (rp_Info.v_Length != 0 && vl_Known && s.v_Tries == 0) {
    if (vl_Id == ACC_CHV1) {
      // The copy of a blocked CHV1 is made unusable, so a later restart does not take it from
      // here.
      std::memset(a_spe_Chv1Code[0], 0xFF, SPE_CODE_SIZE);
      ToAcc(SPV_SEC_PIN1_BLOCKED_IND, 0);
    } else {
      ToAcc(SPV_SEC_PIN_BLOCKED_IND, vl_Id);
    }
  }
  // Both fields must still hold their start values. The cause number alone would not do, because
  // the SIM's causes belong to a different selection.
  if (s_spe_CurrCtxt.v_CauseSelect == ACC_CAUSE_SELECT_SPV && s_spe_CurrCtxt.v_Cause == SPE_CAUSE_SUCCESS) {
    t_spe_AppiPinCnf c{};
    c.v_PinId = vl_Id;
    c.v_Status = s.v_Status;
    c.v_PinTries = s.v_Tries;
    c.v_UnbckCounter = vl_Unblock;
    Reply(ReplyOp(UPV_CNF), c);
  } else {
    t_spe_AppiPinErr e{};
    e.v_CauseSelect = s_spe_CurrCtxt.v_CauseSelect;
    e.v_Cause = s_spe_CurrCtxt.v_Cause;
    e.v_PinId = vl_Id;
    e.v_Status = s.v_Status;
    e.v_PinTries = s.v_Tries;
    e.v_UnbckCounter = vl_Unblock;
    Reply(ReplyOp(UPV_ERR), e);
  }
}

void WriteShared(const t_acc_PinStatusCnf& c) {
  tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory;
  if (s == nullptr) return;
  for (u8 i = 0; i < c.v_NbPin && i < ACC_NB_PINS; ++i) {
    if (c.a_PinList[i].v_PinId == ACC_CHV1) s->gv_Pin1Status_Slave = c.a_PinList[i].v_PinStatus;
    if (c.a_PinList[i].v_PinId == ACC_UNBLOCK_CHV1) s->gv_Puk1Status_Slave = c.a_PinList[i].v_PinStatus;
  }
  // Published after the loop, so one record carries the new status of both CHV1 and its unblocking
  // code.
  Tipc10_PublishSecurityRecord();
}

// The status confirmation from the enquiry's answer.
void AnswerStatus(const t_Info& rp_Info) {
  t_acc_PinStatusCnf c{};
  const t_acc_PinStatusReq& r = s_spe_CurrCtxt.s_StatusReq;
  // The count comes from the request, so it is limited to the size of the lists before they are
  // indexed.
  c.v_NbPin = r.v_NbPin < ACC_NB_PINS ? r.v_NbPin : u8{ACC_NB_PINS};
  for (u8 i = 0; i < c.v_NbPin; ++i) {
    t_spe_PinStatus& p = c.a_PinList[i];
    p.v_PinId = r.a_PinIdList[i];
    p.v_UnbckSimAttempt = NO_VALUE;
    // An identifier without a length range is no error: it is listed as enabled, with 255 for its
    // tries and lengths, and the loop goes on with the next one.
    if (!Lengths(p.v_PinId, &p.v_MinLength, &p.v_MaxLength)) {
      p.v_PinStatus = ACC_PIN_ENABLED;
      p.v_PinTries = p.v_MinLength = p.v_MaxLength = NO_VALUE;
      continue;
    }
    const t_Status s = rp_Info.v_Length != 0 ? GetChvStatus(rp_Info.a_Info, rp_Info.v_Length, p.v_PinId)
                                             : t_Status{u8{ACC_PIN_UNKNOWN}, u8{NO_VALUE}};
    p.v_PinStatus = s.v_Status;
    p.v_PinTries = s.v_Tries;
  }
  // The shared record is brought up to date before the confirmation leaves.
  WriteShared(c);
  Reply(ReplyOp(UPV_CNF), c);
}

// ---------------------------------------------------------------- requests

const t_OperationDescriptor* Start(t_RtkObject* pp_Object, t_Operation vp_Op, u8 vp_PinId) {
  // Has to run before Refuse, SendPin or a reply, since these take the requester, the code
  // identifier and the state to return to from this context. The cause is reset here, so a failure
  // of the previous request cannot turn this one into an error.
  upv0_30StoreRcvMsg(pp_Object, &s_spe_CurrCtxt.s_Rcv);
  s_spe_CurrCtxt.v_Operation = vp_Op;
  s_spe_CurrCtxt.v_PinId = vp_PinId;
  s_spe_CurrCtxt.v_CauseSelect = ACC_CAUSE_SELECT_SPV;
  s_spe_CurrCtxt.v_Cause = SPE_CAUSE_SUCCESS;
  std::memcpy(a_PreviousReconfValue, a_spe_Chv1ReconfValue, SPE_CODE_SIZE);
  return nullptr;
}

// A check failed: cause 1 answers at once, others after a status enquiry.
const t_OperationDescriptor* Refuse(u8 vp_Cause) {
  s_spe_CurrCtxt.v_Cause = vp_Cause;
  if (vp_Cause == SPE_CAUSE_NOT_AVAILABLE) {
    t_spe_AppiPinErr e{};
    e.v_CauseSelect = ACC_CAUSE_SELECT_SPV;
    e.v_Cause = vp_Cause;
    e.v_PinId = s_spe_CurrCtxt.v_PinId;
    e.v_Status = ACC_PIN_UNKNOWN;
    e.v_PinTries = e.v_UnbckCounter = NO_VALUE;
    Reply(ReplyOp(UPV_ERR), e);
    return SavedState();
  }
  // For these causes the code is not sent to the SIM. The enquiry is made so that the error can
  // carry the present status and the tries left.
  EnquireStatus();
  return ar_spe_StatusUpdate;
}

const t_OperationDescriptor* ToSap(t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_SPE), rtk_MakeIdentity(0, PROCESS_SAP), vp_Op, pp_Msg);
  // The answer to the code arrives in this state, whose rows lead to spe1_12SimPinAnswer.
  return ar_spe_WaitSimAnswer;
}

const t_OperationDescriptor* SendPin(t_OperationType vp_Op, u8 vp_PinId, const char* pp_Code) {
  auto* pl_Req = rtk_NewMsg<t_sap_PinReq>();
  if (pl_Req == nullptr) return SavedState();
  pl_Req->v_PinId = vp_PinId;
  ToSim(pp_Code, pl_Req->a_PinCode);
  return ToSap(vp_Op, &pl_Req->s_Header);
}

}  // namespace

const t_OperationDescriptor* spe1_2PinStatusReq(t_RtkObject* pp_Object) {
  Start(pp_Object, OP_STATUS, 0);
  s_spe_CurrCtxt.s_StatusReq = Body<t_acc_PinStatusReq>(pp_Object);
  EnquireStatus();
  // This state and not the status update state: here the enquiry's answer goes to AnswerStatus,
  // which lists the codes asked for, while the other state would answer with AnswerCode.
  return ar_spe_WaitSimAnswer;
}

const t_OperationDescriptor* spe1_8PinVerifyReq(t_RtkObject* pp_Object) {
  const auto r = Body<t_spe_AppiPinReq>(pp_Object);
  Start(pp_Object, OP_VERIFY, r.v_PinId);
  // The service check would let the unblocking code of CHV1 through for a verification, so both
  // unblocking identifiers are turned away first.
  if (r.v_PinId == ACC_UNBLOCK_CHV1 || r.v_PinId == ACC_UNBLOCK_CHV2) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_VERIFY_UNBLOCK_ID);
    return Refuse(SPE_CAUSE_NOT_AVAILABLE);
  }
  const u8 c = CheckPinCode(r.v_PinId, r.v_PinId, OP_VERIFY, r.a_PinCode);
  if (c != SPE_CAUSE_SUCCESS) return Refuse(c);
  // Remembered before the SIM has judged the code; spe1_12SimPinAnswer copies it on success and
  // takes it back on an error.
  if (r.v_PinId == ACC_CHV1) SetRemembered(r.a_PinCode);
  return SendPin(MOBI_SAP_PIN_VERIFY_REQ, r.v_PinId, r.a_PinCode);
}

const t_OperationDescriptor* spe1_10PinChgStatusReq(t_RtkObject* pp_Object) {
  const auto r = Body<t_spe_AppiPinReq>(pp_Object);
  // One handler serves two requests, told apart by the operation of the message.
  const bool vl_Enable = pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType == APPI_SEC_PIN_ENABLE_REQ;
  Start(pp_Object, vl_Enable ? OP_ENABLE : OP_DISABLE, r.v_PinId);
  const u8 c = CheckPinCode(r.v_PinId, r.v_PinId, vl_Enable ? OP_ENABLE : OP_DISABLE, r.a_PinCode);
  if (c != SPE_CAUSE_SUCCESS) return Refuse(c);
  // No test of the identifier is needed, because the service check passes nothing but CHV1 for
  // enabling and disabling.
  SetRemembered(r.a_PinCode);
  return SendPin(vl_Enable ? MOBI_SAP_PIN_ENABLE_REQ : MOBI_SAP_PIN_DISABLE_REQ, r.v_PinId, r.a_PinCode);
}

const t_OperationDescriptor* spe1_9PinChangeReq(t_RtkObject* pp_Object) {
  const auto r = Body<t_spe_AppiPinChangeReq>(pp_Object);
  Start(pp_Object, OP_CHANGE, r.v_PinId);
  if (r.v_PinId == ACC_UNBLOCK_CHV1 || r.v_PinId == ACC_UNBLOCK_CHV2) return Refuse(SPE_CAUSE_NOT_CHANGEABLE);
  u8 c = CheckPinCode(r.v_PinId, r.v_PinId, OP_CHANGE, r.a_OldPinCode);
  if (c == SPE_CAUSE_SUCCESS) c = TestNewCodes(r.v_PinId, r.a_NewPinCode, r.a_New2PinCode);
  if (c != SPE_CAUSE_SUCCESS) return Refuse(c);
  // The new code is remembered and not the old one, since it is the one valid after the SIM has
  // accepted the change.
  if (r.v_PinId == ACC_CHV1) SetRemembered(r.a_NewPinCode);
  auto* pl_Req = rtk_NewMsg<t_sap_PinChangeReq>();
  if (pl_Req == nullptr) return SavedState();
  pl_Req->v_PinId = r.v_PinId;
  ToSim(r.a_OldPinCode, pl_Req->a_PinCode);
  ToSim(r.a_NewPinCode, pl_Req->a_NewPinCode);
  return ToSap(MOBI_SAP_PIN_CHANGE_REQ, &pl_Req->s_Header);
}

const t_OperationDescriptor* spe1_3PukVerifyReq(t_RtkObject* pp_Object) {
  const auto r = Body<t_spe_AppiPinChangeReq>(pp_Object);
  Start(pp_Object, OP_UNBLOCK, r.v_PinId);
  // Clearing 0x10 gives the CHV that the unblocking code belongs to.
  const u8 vl_Pin = r.v_PinId & static_cast<u8>(~0x10);
  u8 c = CheckPinCode(r.v_PinId, r.v_PinId, OP_UNBLOCK, r.a_OldPinCode);
  if (c == SPE_CAUSE_SUCCESS) {
    // The service is still checked for the identifier of the request, but the length for the CHV.
    // The unblocking code in the old-code field needs 8 digits, while a new code of 4 is accepted.
    c = CheckPinCode(r.v_PinId, vl_Pin, OP_UNBLOCK, r.a_NewPinCode);
    if (c == SPE_CAUSE_SUCCESS) c = CheckPinCode(r.v_PinId, vl_Pin, OP_UNBLOCK, r.a_New2PinCode);
    if (c == SPE_CAUSE_SUCCESS && std::strncmp(r.a_NewPinCode, r.a_New2PinCode, SPE_CODE_SIZE) != 0)
      c = SPE_CAUSE_NEW_CODES_DIFFER;
  }
  if (c != SPE_CAUSE_SUCCESS) return Refuse(c);
  if (vl_Pin == ACC_CHV1) SetRemembered(r.a_NewPinCode);
  auto* pl_Req = rtk_NewMsg<t_sap_PinUnblockReq>();
  if (pl_Req == nullptr) return SavedState();
  // The SIM request names the CHV to be unblocked, so the identifier goes out without the 0x10.
  pl_Req->v_PukId = vl_Pin;
  ToSim(r.a_OldPinCode, pl_Req->a_PukCode);
  ToSim(r.a_NewPinCode, pl_Req->a_PinCode);
  return ToSap(MOBI_SAP_PIN_UNBLOCK_REQ, &pl_Req->s_Header);
}

const t_OperationDescriptor* spe1_34RestartSpvSec(t_RtkObject* pp_Object) {
  Start(pp_Object, OP_RECONF, ACC_CHV1);
  // The code is presented without the user only when the start was a restart; other start causes
  // are refused.
  if (acc3_21GetStartupCause() != ACC_CAUSE_RESTART) return Refuse(SPE_CAUSE_NO_RESTART);
  char al_Code[SPE_CODE_SIZE] = {};
  const tipc_SecInitSharedMemory_t* s = p_TipcSecInitSharedMemory;
  const u8* pl_Stored = hfd2_30ReadBlockNameInRamImage(BLOCK_CHV1);
  // Three sources are tried in order: the shared memory, copy 0 of the confirmed code, and the
  // stored block. The first one that begins with a digit is used, and the later ones are not
  // looked at even if the full check then fails.
  if (s != nullptr && Usable(s->a_spe_ReconfValue))
    std::memcpy(al_Code, s->a_spe_ReconfValue, SPE_CODE_SIZE);
  else if (Usable(a_spe_Chv1Code[0]))
    std::memcpy(al_Code, a_spe_Chv1Code[0], SPE_CODE_SIZE);
  else if (pl_Stored != nullptr && Usable(reinterpret_cast<const char*>(pl_Stored)))
    std::memcpy(al_Code, pl_Stored, SPE_CODE_SIZE);
  // Whatever is wrong with the code, the requester gets the no-restart cause and not the detailed
  // one.
  if (CheckPinCode(ACC_CHV1, ACC_CHV1, OP_RECONF, al_Code) != SPE_CAUSE_SUCCESS) return Refuse(SPE_CAUSE_NO_RESTART);
  SetRemembered(al_Code);
  // The code is already in a local array, so the copy can be overwritten before sending. It is
  // filled again only when the SIM confirms the code.
  std::memset(a_spe_Chv1Code[0], 0xFF, SPE_CODE_SIZE);
  return SendPin(MOBI_SAP_PIN_VERIFY_REQ, ACC_CHV1, al_Code);
}

const t_OperationDescriptor* spe1_4StartInitChv1Req(t_RtkObject* pp_Object) {
  const auto r = Body<t_acc_SpvStartInitReq>(pp_Object);
  // Set before any services message is built, or changing, enabling and disabling CHV1 would still
  // be shown as unknown.
  s_spe_Flags.v_StartInitChv1Rcv = true;
  // An indication goes out only when the SIM's disable service differs from the value last given.
  if (Chv1DisableService() != s_spe_Flags.v_OldChv1Disable) ServicesInd();
  acc3_130EndOfSpvInit(PROCESS_SPE, pp_Object->u_ReceivedObj.p_MessageAddress, r.v_Confirmation, SPE_INIT_ID_CHV1);
  return nullptr;
}

const t_OperationDescriptor* spe1_115ServicesReq(t_RtkObject* pp_Object) {
  // Reply takes its address from the stored request. Overwriting the context does no harm here,
  // since the request is handled in Init and saved while another one is open.
  upv0_30StoreRcvMsg(pp_Object, &s_spe_CurrCtxt.s_Rcv);
  t_upv_AppiServicesCnf c = ServicesMgt();
  Reply(APPI_SEC_SERVICES_CNF, c);
  return nullptr;
}

// ---------------------------------------------------------------- SIM answers

const t_OperationDescriptor* spe1_11PinStatusCnf(t_RtkObject* pp_Object) {
  AnswerStatus(InfoOf(pp_Object));
  return SavedState();
}

const t_OperationDescriptor* spe1_12SimPinAnswer(t_RtkObject* pp_Object) {
  const t_MsgHeader* m = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_Id = s_spe_CurrCtxt.v_PinId;
  const t_Operation vl_Op = s_spe_CurrCtxt.v_Operation;
  if (upv_OpKind(m->v_OperationType) == UPV_CNF) {
    // A confirmed verification, unblocking or reconfiguration is announced to ACC. A change, an
    // enabling or a disabling goes straight on to the status enquiry.
    if (vl_Op == OP_VERIFY || vl_Op == OP_UNBLOCK || vl_Op == OP_RECONF) {
      // Unblocking CHV1 counts as verifying it, so ACC gets the same indication, with the
      // identifier of CHV1, in both cases.
      const bool vl_Chv1 = vl_Id == ACC_CHV1 || vl_Id == ACC_UNBLOCK_CHV1;
      if (vl_Chv1)
        ToAcc(SPV_SEC_PIN1_VERIFY_IND, ACC_CHV1);
      else
        ToAcc(SPV_SEC_PIN_VERIFY_IND, vl_Id);
      if (vl_Chv1)
        for (auto& rl_Copy : a_spe_Chv1Code) std::memcpy(rl_Copy, a_spe_Chv1ReconfValue, SPE_CODE_SIZE);
    }
  } else {
    const auto e = Body<t_sap_MobiErr>(pp_Object);
    // The cause is kept now because the reply is built later, from the answer to the enquiry, when
    // this message is no longer the current one.
    s_spe_CurrCtxt.v_CauseSelect = e.v_CauseSelect;
    s_spe_CurrCtxt.v_Cause = upv0_90DecodeSimErrorCause(m);
    RestoreRemembered();
  }
  // Success and failure both end with an enquiry, so the reply carries the tries left after the
  // SIM has judged the code.
  EnquireStatus();
  return ar_spe_StatusUpdate;
}

const t_OperationDescriptor* spe1_13StatusUpdated(t_RtkObject* pp_Object) {
  AnswerCode(InfoOf(pp_Object));
  return SavedState();
}

// ---------------------------------------------------------------- indications

const t_OperationDescriptor* spe1_20SimConfigInd(t_RtkObject* pp_Object) {
  v_spe_SimCardConfiguration = Body<t_acc_OneByte>(pp_Object).v_Value;
  // Losing the card changes each service to no at once, so it is indicated here. Other
  // configurations are only noted.
  if (v_spe_SimCardConfiguration == ACC_SIM_NO_CARD) ServicesInd();
  return nullptr;
}

const t_OperationDescriptor* spe1_21SimPhaseInd(t_RtkObject* pp_Object) {
  // A phase below 2 means that CHV2 is not supported. The stored value starts as unknown, so the
  // first phase message gives an indication, and later ones do so only when the result changes.
  const u8 vl_Mgt = Body<t_acc_OneByte>(pp_Object).v_Value < 2 ? u8{CHV2_NOT_SUPPORTED} : u8{CHV2_SUPPORTED};
  if (vl_Mgt != s_spe_Flags.v_Chv2Mgt) {
    s_spe_Flags.v_Chv2Mgt = vl_Mgt;
    ServicesInd();
  }
  return nullptr;
}

const t_OperationDescriptor* spe1_22NewStatusInd(t_RtkObject*) {
  ServicesInd();
  return nullptr;
}

namespace {
const t_upv_FsmTable ka_States[] = {{ar_spe_Init}, {ar_spe_WaitSimAnswer}, {ar_spe_StatusUpdate}, {nullptr}};

const t_OperationDescriptor* Unexpected(t_RtkObject* pp_Object) {
  upv0_70UnexpectedEvent(SPE_MODULE, PROCESS_SPE, ka_States, pp_Object);
  return nullptr;
}

// Makes a row whose next state is the one the handler returns.
#define ROW(handler, op) {{handler}, RTK_STATE_FROM_HANDLER, op}

// The rows common to the three states, reached through the last row of each table. The default row
// reports operations that no other row takes.
const t_OperationDescriptor ar_spe_All[] = {
    ROW(spe1_20SimConfigInd, SPV_SEC_SIM_CONFIG_IND),
    ROW(spe1_21SimPhaseInd, SPV_SEC_SIM_PHASE_IND),
    ROW(spe1_22NewStatusInd, SPV_NEW_STATUS_IND),
    ROW(Unexpected, RTK_OP_DEFAULT),
};

// The operations saved while the SIM is busy. They match the rows of ar_spe_Init; a request added
// there but not here would end as an unexpected event during a SIM transaction.
constexpr t_OperationType ka_Requests[] = {
    SPV_SEC_START_INIT_CHV1_REQ, APPI_SEC_PIN_STATUS_REQ, SPV_SEC_PIN_STATUS_REQ, SPV_SEC_RECONFIGURATION_REQ,
    APPI_SEC_PIN_VERIFY_REQ,     APPI_SEC_PIN_UNBLOCK_REQ, APPI_SEC_PIN_CHANGE_REQ, APPI_SEC_PIN_ENABLE_REQ,
    APPI_SEC_PIN_DISABLE_REQ,    APPI_SEC_SERVICES_REQ,   RTK_OP_LIST_END};
}  // namespace

const t_OperationDescriptor ar_spe_Init[] = {
    ROW(spe1_4StartInitChv1Req, SPV_SEC_START_INIT_CHV1_REQ),
    ROW(spe1_2PinStatusReq, APPI_SEC_PIN_STATUS_REQ),
    ROW(spe1_2PinStatusReq, SPV_SEC_PIN_STATUS_REQ),
    ROW(spe1_34RestartSpvSec, SPV_SEC_RECONFIGURATION_REQ),
    ROW(spe1_8PinVerifyReq, APPI_SEC_PIN_VERIFY_REQ),
    ROW(spe1_3PukVerifyReq, APPI_SEC_PIN_UNBLOCK_REQ),
    ROW(spe1_9PinChangeReq, APPI_SEC_PIN_CHANGE_REQ),
    ROW(spe1_10PinChgStatusReq, APPI_SEC_PIN_ENABLE_REQ),
    ROW(spe1_10PinChgStatusReq, APPI_SEC_PIN_DISABLE_REQ),
    ROW(spe1_115ServicesReq, APPI_SEC_SERVICES_REQ),
    {{nullptr}, ar_spe_All, RTK_OP_CONTINUE},
};

// Confirmation and error share a handler, which tells them apart by the operation. The state must
// accept both, or a SIM error would leave the request unanswered and the saved ones waiting.
const t_OperationDescriptor ar_spe_WaitSimAnswer[] = {
    ROW(spe1_11PinStatusCnf, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(spe1_11PinStatusCnf, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Cnf(MOBI_SAP_PIN_VERIFY_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Err(MOBI_SAP_PIN_VERIFY_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Cnf(MOBI_SAP_PIN_UNBLOCK_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Err(MOBI_SAP_PIN_UNBLOCK_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Cnf(MOBI_SAP_PIN_CHANGE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Err(MOBI_SAP_PIN_CHANGE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Cnf(MOBI_SAP_PIN_ENABLE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Err(MOBI_SAP_PIN_ENABLE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Cnf(MOBI_SAP_PIN_DISABLE_REQ)),
    ROW(spe1_12SimPinAnswer, sap_Err(MOBI_SAP_PIN_DISABLE_REQ)),
    {{.p_OpTypeToMemorize = ka_Requests}, nullptr, RTK_OP_SAVE},
    {{nullptr}, ar_spe_All, RTK_OP_CONTINUE},
};

// Entered after a code operation or a failed check. The answer to the enquiry, error included,
// completes the reply, and the saved requests can then be handled.
const t_OperationDescriptor ar_spe_StatusUpdate[] = {
    ROW(spe1_13StatusUpdated, MOBI_SAP_FILE_ENQUIRE_CNF),
    ROW(spe1_13StatusUpdated, sap_Err(MOBI_SAP_FILE_ENQUIRE_REQ)),
    {{.p_OpTypeToMemorize = ka_Requests}, nullptr, RTK_OP_SAVE},
    {{nullptr}, ar_spe_All, RTK_OP_CONTINUE},
};

void spe1_100InitInstance() {
  upv0_4CreateInstance(PROCESS_SPE);
  v_spe_SimCardConfiguration = CONFIG_NONE;
  s_spe_Flags = {};
  // 0xFF marks the remembered code as absent. The copies in a_spe_Chv1Code are not touched here,
  // so a reconfiguration after the start can still look at them.
  std::memset(a_spe_Chv1ReconfValue, 0xFF, SPE_CODE_SIZE);
}
