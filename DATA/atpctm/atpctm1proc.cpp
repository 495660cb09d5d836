// ATPCTM: crossing messages, the interception functions, the line
// accumulation, the permission bookkeeping and the command sequences.
#include <cstring>

#include "atp.h"
#include "atpctm.h"
#include "din3gd.h"

// Relays messages between the interpreter and other processes and, beside that, collects serial
// bytes into command lines. atpctm1_1ProcessCrossingMsg unwraps the interpreter's envelopes and
// readdresses other messages to the interpreter, after a look in an interception table that may
// swallow them. A complete line is taken by atpctm1_6TakeLine, waits for the MMI's answer and is
// then handed over whole or, if it holds a custom command, played step by step by
// atpctm4_2PlayCmdSequence. v_atpctm_LineBusy lets one line through at a time. The state tables at
// the end decide which handler sees an operation during these phases.
t_atpctm_AtpConf s_atpctm_AtpConf;
char* p_atpctm_ReceivedCommand;
u16 v_atpctm_ReceivedCommandLength;
// Points to a_Saved from the taking of a line until the permission answer has been handled, and is
// null otherwise.
char* p_atpctm_ATCmdString;
u16 v_atpctm_ATCmdLength;
// Ends with an entry whose a_CmdName is null. A list that is not null means that a sequence is
// being played.
t_atpctm_ATCmd* p_atpctm_CmdSeq;
// Index of the command to run next. It is advanced before a command runs, so the running one is at
// this index minus 1.
u8 v_atpctm_CurrentCmd;
// 0 lets the interpreter's output pass, 1 drops its next short string and then falls back to 0, 2
// drops output until *CALLATP clears it.
u8 v_atpctm_InhibitResult;
u8 v_atpctm_CallCount;
// Whose question the MMI is answering: 0 nobody's, 1 the interpreter's, 2 ATPCTM's own for a
// buffered line.
u8 v_atpctm_PermissionWaited;
// The question to ask after the present one, in the same coding. atpctm3_1MapiAtpGetPermRsp sends
// it when the answer comes in.
u8 v_atpctm_PermissionToAsk;
u8 v_atpctm_LineBusy;
// The interpreter's file-transfer flags; they live here, where ATPCTM
// reads them, so that the two libraries do not depend on each other.
u8 gv_atp_FileUpDownCheck, gv_atp_FileListDownCheck;

namespace {

// Either of these ends the text entry of SMS edit mode.
constexpr u8 k_Ctrlz = 26, k_Esc = 27;
constexpr u32 ATPCTM_GD_BAD_ENVELOPE = 0x75000100;

// The buffers are static: the line being accumulated and the saved line.
char a_Line[ATPCTM_LINE_SIZE];
// One byte longer than the line buffer: a line may fill all 600 bytes and still gets its
// terminating zero.
char a_Saved[ATPCTM_LINE_SIZE + 1];

constexpr t_ProcessIdentity Self() { return rtk_MakeIdentity(0, PROCESS_ATPCTM); }
constexpr t_ProcessIdentity Atp() { return rtk_MakeIdentity(0, PROCESS_ATP_PS); }

u8 Upper(u8 c) { return (c >= 'a' && c <= 'z') ? static_cast<u8>(c - 'a' + 'A') : c; }

// The length alone says what is valid in a_Line, so the old characters may stay there. The pointer
// is null exactly when the length is 0.
void EmptyLine() {
  p_atpctm_ReceivedCommand = nullptr;
  v_atpctm_ReceivedCommandLength = 0;
}

// A message of vp_Length bytes with a text at byte 12 (the string request
// layout).
void SendString(t_ProcessIdentity vp_To, u8 vp_ErrorType, const char* pp_Text, u16 vp_TextLength, bool vp_Framed) {
  // Framing puts CR LF before and after the text, so a framed "OK" has length 6.
  const u16 vl_Len = static_cast<u16>(vp_TextLength + (vp_Framed ? 4 : 0));
  auto* pl_Msg = rtk_NewMsg<t_atpctm_MapiSendStringReq>(static_cast<u16>(sizeof(t_atpctm_MapiSendStringReq) + vl_Len));
  if (pl_Msg == nullptr) return;
  pl_Msg->v_Length = vl_Len;
  pl_Msg->v_ErrorType = vp_ErrorType;
  char* pl_Text = reinterpret_cast<char*>(pl_Msg + 1);
  u16 i = 0;
  if (vp_Framed) {
    pl_Text[i++] = static_cast<char>(s_atpctm_AtpConf.v_CR);
    pl_Text[i++] = static_cast<char>(s_atpctm_AtpConf.v_LF);
  }
  // A refused line is reported with a null text of length 0, which must not reach memcpy.
  if (vp_TextLength != 0) std::memcpy(pl_Text + i, pp_Text, vp_TextLength);
  i = static_cast<u16>(i + vp_TextLength);
  if (vp_Framed) {
    pl_Text[i++] = static_cast<char>(s_atpctm_AtpConf.v_CR);
    pl_Text[i++] = static_cast<char>(s_atpctm_AtpConf.v_LF);
  }
  // A message that could not be sent still belongs to the sender, which has to release it.
  if (Rtk05_2SendMsgToProcess(Self(), vp_To, MAPI_ATPCTM_SEND_STRING_REQ, &pl_Msg->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

void atpctm1_121SendLineThroughATP(const char* pp_Text) {
  SendString(Atp(), 0, pp_Text, static_cast<u16>(std::strlen(pp_Text)), true);
}

// The continuation of a sequence: a message to itself.
void Continue(u8 vp_ErrorType, const char* pp_Text) {
  // Of the state tables only a_atpctm_RunCmd has a row for this operation, so a caller must also
  // go to that state. Elsewhere the default row would pass the message on to the interpreter or
  // leave it without a handler.
  SendString(Self(), vp_ErrorType, pp_Text, static_cast<u16>(std::strlen(pp_Text)), false);
}

// The text is copied by count and needs no terminating zero, so the caller may reuse its buffer at
// once.
void atpctm1_116SendCommandToATP(const char* pp_Text, u16 vp_Length) {
  auto* pl_Msg =
      rtk_NewMsg<t_atpctm_MapiCmdCompleteReq>(static_cast<u16>(sizeof(t_atpctm_MapiCmdCompleteReq) + vp_Length + 4));
  if (pl_Msg == nullptr) return;
  pl_Msg->v_ManTransactionId = s_atpctm_AtpConf.v_ManTransactionId;
  pl_Msg->v_ControlByte = 0x80;
  pl_Msg->v_Length = vp_Length;
  std::memcpy(pl_Msg + 1, pp_Text, vp_Length);
  if (Rtk05_2SendMsgToProcess(Self(), Atp(), MAPI_ATPCTM_CMD_COMPLETE_REQ, &pl_Msg->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

void SendPermissionInd(t_ProcessIdentity vp_From, u8 vp_Event) {
  t_atp_GetPermissionInd sl_Ind{};
  sl_Ind.v_EventDescription = vp_Event;
  rtk_SendMsg(vp_From, rtk_MakeIdentity(0, PROCESS_MMI), MAPI_ATP_GET_PERMISSION_IND, sl_Ind);
}

void atpctm1_124SendMapiAtpGetPermissionInd(u8 vp_Event) {
  if (v_atpctm_PermissionWaited == 0) {
    SendPermissionInd(Self(), vp_Event);
    // Marked outstanding, so that an answer is never taken for another's.
    v_atpctm_PermissionWaited = 2;
  } else {
    v_atpctm_PermissionToAsk = 2;
  }
}

// ---- Interception functions ----------------------------------------------------

u8 atpctm2_1ManageAtpPermissionInd(u8*, u8*, u8*, u8*, u16*, t_MsgHeader* pp_Msg, u8* pp_Intercepted,
                                   const t_OperationDescriptor**) {
  // Event 1 is a question the MMI has to see: it crosses if no other is outstanding and is queued
  // otherwise. Other events, and messages too short to hold one, are answered here in the MMI's
  // name with the last permission it gave.
  const auto* pl_Ind = reinterpret_cast<const t_atp_GetPermissionInd*>(pp_Msg);
  const u8 vl_Event = pp_Msg->v_Length > offsetof(t_atp_GetPermissionInd, v_EventDescription)
                          ? pl_Ind->v_EventDescription
                          : 0;
  if (vl_Event != 1) {
    t_atp_GetPermissionRsp sl_Rsp{};
    sl_Rsp.v_InhibitActions = s_atpctm_AtpConf.v_MMIPermission;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), Atp(), MAPI_ATP_GET_PERMISSION_RSP, sl_Rsp);
    *pp_Intercepted = 1;
  } else if (v_atpctm_PermissionWaited != 0) {
    v_atpctm_PermissionToAsk = 1;
    *pp_Intercepted = 1;
  } else {
    v_atpctm_PermissionWaited = 1;
  }
  return 0;
}

u8 atpctm2_2SendShortStringToPC(u8*, u8*, u8*, u8*, u16*, t_MsgHeader*, u8* pp_Intercepted,
                                const t_OperationDescriptor**) {
  // The value 1 is used up by this one string, while 2 stays in force for those that follow.
  if (v_atpctm_InhibitResult != 0) {
    *pp_Intercepted = 1;
    if (v_atpctm_InhibitResult == 1) v_atpctm_InhibitResult = 0;
  }
  return 0;
}

u8 atpctm2_3SendLongStringToPC(u8*, u8*, u8*, u8*, u16*, t_MsgHeader* pp_Msg, u8* pp_Intercepted,
                               const t_OperationDescriptor**) {
  if (v_atpctm_InhibitResult == 0) return 0;
  *pp_Intercepted = 1;
  // The interpreter still gets its confirmation, sent in the name of MIS with the transaction id
  // from byte 8 of the request, although the data is dropped. The inhibit flag is left as it is.
  t_mis_Port sl_Cnf{};
  sl_Cnf.v_ManTransactionId = reinterpret_cast<const u8*>(pp_Msg)[8];
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MIS), Atp(), MOBI_MIS_DATA_TO_SEND_CNF, sl_Cnf, 12);
  return 0;
}

u8 atpctm2_101IntrcptdOutOpNmbr1(u8*, u8*, u8*, u8*, u16*, t_MsgHeader*, u8*, const t_OperationDescriptor**) {
  return 0;
}

u8 atpctm3_1MapiAtpGetPermRsp(u8*, u8*, u8*, u8*, u16*, t_MsgHeader* pp_Msg, u8* pp_Intercepted,
                              const t_OperationDescriptor** pp_Next);

u8 atpctm3_100SwitchClassCnf(u8*, u8*, u8*, u8*, u16*, t_MsgHeader*, u8* pp_Intercepted,
                             const t_OperationDescriptor** pp_Next) {
  // Without a running *PROPRIETARYZ the confirmation is not ours and crosses to the interpreter.
  // An index of 0 means that no command has been started, and guards the minus 1 below.
  if (p_atpctm_CmdSeq == nullptr || v_atpctm_CurrentCmd == 0) return 0;
  if (p_atpctm_CmdSeq[v_atpctm_CurrentCmd - 1].v_CmdNumber != ATPCTM_PROPRIETARYZ) return 0;
  *pp_Intercepted = 1;
  Continue(0, "OK");
  *pp_Next = a_atpctm_RunCmd;
  return 0;
}

u8 atpctm3_101IntrcptdInOpNmbr1(u8*, u8*, u8*, u8*, u16*, t_MsgHeader*, u8*, const t_OperationDescriptor**) {
  return 0;
}

// Looks the operation up (first match) and runs its function.
bool Intercept(const t_atpctm_MsgInterceptDef* pp_Table, u8* pp_TxP, u8* pp_TxI, u8* pp_RxP, u8* pp_RxI,
               u16* pp_Op, t_MsgHeader* pp_Msg, const t_OperationDescriptor** pp_Next) {
  // The end of the table is recognised by its operation, so MAPI_ATPCTM_MAX_OP_TYPE_IND itself
  // cannot be intercepted.
  for (; pp_Table->v_OpType != MAPI_ATPCTM_MAX_OP_TYPE_IND; ++pp_Table) {
    if (pp_Table->v_OpType != *pp_Op) continue;
    u8 vl_Intercepted = 0;
    if (pp_Table->p_Function != nullptr)
      pp_Table->p_Function(pp_TxP, pp_TxI, pp_RxP, pp_RxI, pp_Op, pp_Msg, &vl_Intercepted, pp_Next);
    // The first matching row decides, even when its function lets the message pass. The function's
    // own return value is not used.
    return vl_Intercepted != 0;
  }
  return false;
}

// The interpreter drops the lines it gets (no PC connection, data mode).
bool AtpTakesNoLine() {
  const t_OperationDescriptor* pl_AtpState = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_AtpState);
  return pl_AtpState == a_atp_Init || pl_AtpState == a_atp_Data;
}

// ---- Processing a permitted line -------------------------------------------------

const t_OperationDescriptor* atpctm4_1UserAtCmdProcess() {
  if (p_atpctm_ATCmdString == nullptr) return nullptr;
  const bool vl_Ok = atpctm1_104IsolateCommands(p_atpctm_ATCmdString, v_atpctm_ATCmdLength);
  // Counts the custom commands; number 0 marks a standard one. A single custom command is enough
  // to have the whole line played here, standard commands included, which keeps their order.
  u8 vl_Custom = 0;
  if (vl_Ok)
    for (const t_atpctm_ATCmd* p = p_atpctm_CmdSeq; p->a_CmdName != nullptr; ++p) vl_Custom += p->v_CmdNumber != 0;
  const t_OperationDescriptor* pl_Next = nullptr;
  if (vl_Ok && vl_Custom != 0) {
    v_atpctm_CurrentCmd = 0;
    Continue(0, "OK");
    pl_Next = a_atpctm_RunCmd;
  } else {
    // A line with a syntax error comes here too and goes to the interpreter as it was typed. The
    // list must be gone, because atpctm4_5StandardATCmdOver takes one that is not null for a
    // running sequence.
    atpctm1_105FreeCmdSeq();
    atpctm1_116SendCommandToATP(p_atpctm_ATCmdString, v_atpctm_ATCmdLength);
    // Taken by none (the PC's connection not yet accepted): no end will
    // come, and the interpreter may take the next line once it is there.
    if (AtpTakesNoLine()) v_atpctm_LineBusy = 0;
  }
  // atpctm1_5BuildATCommand reads the null as a sign that the line has been handed over.
  p_atpctm_ATCmdString = nullptr;
  v_atpctm_ATCmdLength = 0;
  return pl_Next;
}

u8 atpctm3_1MapiAtpGetPermRsp(u8*, u8*, u8*, u8*, u16*, t_MsgHeader* pp_Msg, u8* pp_Intercepted,
                              const t_OperationDescriptor** pp_Next) {
  // Kept before the queued question replaces it, since it tells whose answer this is. With Waited
  // 2 and ToAsk 1 the interpreter's question goes out now, Waited becomes 1, and the present
  // answer still releases our own line.
  const u8 vl_Old = v_atpctm_PermissionWaited;
  v_atpctm_PermissionWaited = 0;
  if (v_atpctm_PermissionToAsk == 1) SendPermissionInd(Atp(), 1);
  if (v_atpctm_PermissionToAsk == 2) SendPermissionInd(Self(), 0);
  v_atpctm_PermissionWaited = v_atpctm_PermissionToAsk;
  v_atpctm_PermissionToAsk = 0;
  // The answer to the interpreter's own question crosses to it like other messages.
  if (vl_Old == 1) return 0;
  *pp_Intercepted = 1;
  const auto* pl_Rsp = reinterpret_cast<const t_atp_GetPermissionRsp*>(pp_Msg);
  // The value does not hold the line back here. It is kept for atpctm2_1ManageAtpPermissionInd,
  // which gives it to the interpreter.
  s_atpctm_AtpConf.v_MMIPermission =
      pp_Msg->v_Length > offsetof(t_atp_GetPermissionRsp, v_InhibitActions) ? pl_Rsp->v_InhibitActions : 0;
  *pp_Next = atpctm4_1UserAtCmdProcess();
  return 0;
}

}  // namespace

// Searched for messages from the interpreter. An operation without a row crosses to the receiver
// named in the envelope.
const t_atpctm_MsgInterceptDef as_atpctm_OutMsg[] = {
    {MAPI_ATP_GET_PERMISSION_IND, atpctm2_1ManageAtpPermissionInd},
    {MOBI_MIS_DATA_REQ, atpctm2_2SendShortStringToPC},
    {MOBI_MIS_DATA_TO_SEND_REQ, atpctm2_3SendLongStringToPC},
    {MAPI_ATPCTM_DEMO_OP_TYPE_IND, atpctm2_101IntrcptdOutOpNmbr1},
    {MAPI_ATPCTM_MAX_OP_TYPE_IND, nullptr},
};
// Searched for messages and timers on their way to the interpreter.
const t_atpctm_MsgInterceptDef as_atpctm_InMsg[] = {
    {MAPI_ATP_GET_PERMISSION_RSP, atpctm3_1MapiAtpGetPermRsp},
    {ATPCTM_NET_SWITCH_CLASS_CNF, atpctm3_100SwitchClassCnf},
    {MAPI_ATPCTM_DEMO_OP_TYPE_IND, atpctm3_101IntrcptdInOpNmbr1},
    {MAPI_ATPCTM_MAX_OP_TYPE_IND, nullptr},
};

// The order must follow the ATPCTM_ numbers. The first and last entries fill the places of the two
// numbers that are not commands.
const char* const CustomCmd[ATPCTM_MAX_CUSTOM_CMD + 1] = {
    "NO_INTERCEPTION", "*PROPRIETARYX", "*PROPRIETARYZ", "*CHECKSTATE", "*CALLATP", "MAX_CUSTOM_CMD",
};

void atpctm1_0InitInstance() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_ATPCTM, &vl_Instance);
  // Backspace, CR and LF in ASCII, in the order of t_atpctm_AtpConf, valid until the interpreter
  // sends its configuration.
  s_atpctm_AtpConf = {0x08, 0x0D, 0x0A, 0, 0, 0};
  EmptyLine();
  p_atpctm_ATCmdString = nullptr;
  v_atpctm_ATCmdLength = 0;
  atpctm1_105FreeCmdSeq();
  v_atpctm_CurrentCmd = v_atpctm_InhibitResult = v_atpctm_CallCount = 0;
  v_atpctm_PermissionWaited = v_atpctm_PermissionToAsk = 0;
  v_atpctm_LineBusy = 0;
}

// ---- Crossing messages -------------------------------------------------------------

const t_OperationDescriptor* atpctm1_1ProcessCrossingMsg(t_RtkObject* pp_Object) {
  const t_OperationDescriptor* pl_Next = nullptr;
  t_MsgHeader* pl_Msg;
  bool vl_FromTimer = false;
  // A timer has no message, so a bare header is built whose operation is the low 16 bits of the
  // timer identity. From here on it takes the same path as a received message.
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    pl_Msg = rtk_NewMsg<t_MsgHeader>();
    if (pl_Msg == nullptr) return nullptr;
    pl_Msg->s_Transmitter = Self();
    pl_Msg->s_Receiver = Atp();
    pl_Msg->v_OperationType = static_cast<t_OperationType>(pp_Object->u_ReceivedObj.v_TimerID & 0xFFFF);
    vl_FromTimer = true;
  } else if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) {
    pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  } else {
    return nullptr;
  }

  // A message built from a timer has no body and must not be read as an envelope, whatever its
  // operation is.
  if (!vl_FromTimer && pl_Msg->v_OperationType == MAPI_ATPCTM_OUTGOING_MESSAGE_IND) {
    auto* pl_Env = reinterpret_cast<t_atpctm_MapiOutgoingMsgInd*>(pl_Msg);
    auto* pl_Inner = reinterpret_cast<t_MsgHeader*>(pl_Env + 1);
    // The outer length is checked first, because the inner header can be read only if it is there.
    // The inner length must then cover its own header and fit in what the envelope holds: an outer
    // length of 40 allows an inner one of at most 24.
    if (pl_Msg->v_Length < ATPCTM_ENVELOPE_HEADER + sizeof(t_MsgHeader) || pl_Inner->v_Length < sizeof(t_MsgHeader) ||
        pl_Inner->v_Length > pl_Msg->v_Length - ATPCTM_ENVELOPE_HEADER) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATPCTM_GD_BAD_ENVELOPE);
      return nullptr;
    }
    // The function gets pointers into the envelope. Changes it makes to sender, receiver or
    // operation take effect in the send below.
    if (Intercept(as_atpctm_OutMsg, &pl_Env->v_TransmitterProcess, &pl_Env->v_TransmitterInstance,
                  &pl_Env->v_ReceiverProcess, &pl_Env->v_ReceiverInstance, &pl_Env->v_OpType, pl_Inner, &pl_Next))
      return pl_Next;
    // The inner message lies in the middle of the envelope's memory block and needs a block of its
    // own to be sent.
    auto* pl_Copy = static_cast<t_MsgHeader*>(RtkGetMemory(pl_Inner->v_Length));
    if (pl_Copy == nullptr) return pl_Next;
    std::memcpy(pl_Copy, pl_Inner, pl_Inner->v_Length);
    if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(pl_Env->v_TransmitterInstance, pl_Env->v_TransmitterProcess),
                                rtk_MakeIdentity(pl_Env->v_ReceiverInstance, pl_Env->v_ReceiverProcess),
                                pl_Env->v_OpType, pl_Copy) != RTK_OK)
      RtkReleaseMemory(pl_Copy);
    return pl_Next;
  }

  t_ProcessIdentityFields sl_Tx = rtk_IdentityFields(pl_Msg->s_Transmitter);
  t_ProcessIdentityFields sl_Rx = rtk_IdentityFields(pl_Msg->s_Receiver);
  u16 vl_Op = pl_Msg->v_OperationType;
  if (Intercept(as_atpctm_InMsg, &sl_Tx.v_ProcessName, &sl_Tx.v_FsmInstance, &sl_Rx.v_ProcessName,
                &sl_Rx.v_FsmInstance, &vl_Op, pl_Msg, &pl_Next)) {
    // Nobody else knows the message built for the timer, so it must be released here once it has
    // been swallowed.
    if (vl_FromTimer) RtkReleaseMemory(pl_Msg);
    return pl_Next;
  }
  // A received message gets one more holder before it is sent on, so that it outlives this handler
  // and can still be read by the caller. One built for a timer goes out with the hold it was
  // created with.
  if (!vl_FromTimer) RtkLinkMemory(pl_Msg);
  // Of the values a function may have altered through its pointers, this uses the receiving
  // instance; the receiving process is fixed.
  pl_Msg->s_Receiver = rtk_MakeIdentity(sl_Rx.v_FsmInstance, PROCESS_ATP_PS);
  if (Rtk05_10SendFilledMsgToProcess(pl_Msg) != RTK_OK) RtkReleaseMemory(pl_Msg);
  return pl_Next;
}

// ---- Accumulation --------------------------------------------------------------------

namespace {

// The search of the buffer: 0 nothing, 1 emptied (CR without AT), 2 keep
// accumulating, 3 a command [start, start + length).
u8 atpctm1_102FindATCommand(u16* pp_Start, u16* pp_Length) {
  const u16 n = v_atpctm_ReceivedCommandLength;
  if (n == 0) return 0;
  // Characters before the "A" are skipped, but a CR among them ends the search. For "xxAT+X" and a
  // CR the start is 2 and the length 5, CR included.
  for (u16 i = 0; i < n; ++i) {
    const u8 c = static_cast<u8>(a_Line[i]);
    if (c == s_atpctm_AtpConf.v_CR) return 1;
    // An "A" at the very end may be the first half of "AT" or "A/", so the search runs out and
    // accumulation goes on.
    if (Upper(c) != 'A' || i + 1 >= n) continue;
    // "A/" is complete without a CR. One that follows it stays in the buffer and is dropped at a
    // later search.
    if (a_Line[i + 1] == '/') {
      *pp_Start = i;
      *pp_Length = 2;
      return 3;
    }
    if (Upper(static_cast<u8>(a_Line[i + 1])) == 'T') {
      for (u16 j = static_cast<u16>(i + 2); j < n; ++j)
        if (static_cast<u8>(a_Line[j]) == s_atpctm_AtpConf.v_CR) {
          *pp_Start = i;
          *pp_Length = static_cast<u16>(j - i + 1);
          return 3;
        }
      return 2;
    }
  }
  return 2;
}

}  // namespace

namespace {

// Drops the first vp_Count buffered characters; the rest moves up.
void DropFront(u16 vp_Count) {
  // Dropping everything must go through EmptyLine, so that the pointer becomes null along with the
  // length.
  if (vp_Count >= v_atpctm_ReceivedCommandLength) {
    EmptyLine();
    return;
  }
  v_atpctm_ReceivedCommandLength = static_cast<u16>(v_atpctm_ReceivedCommandLength - vp_Count);
  // The two ranges may overlap, so memcpy would not do. The length is already the new one: with 10
  // buffered and 7 dropped, 3 characters move.
  std::memmove(a_Line, a_Line + vp_Count, v_atpctm_ReceivedCommandLength);
}

}  // namespace

// On true the line is in a_Saved and marked busy before permission has been asked. The caller must
// send the question, or the lines behind it stay held back.
bool atpctm1_6TakeLine() {
  if (v_atpctm_LineBusy != 0 || s_atpctm_AtpConf.v_SMSEditMode != 0) return false;
  for (;;) {
    u16 vl_Start = 0, vl_Len = 0;
    switch (atpctm1_102FindATCommand(&vl_Start, &vl_Len)) {
      case 1: {
        // A CR without AT before it: what came before it goes.
        const void* pl_Cr = std::memchr(a_Line, s_atpctm_AtpConf.v_CR, v_atpctm_ReceivedCommandLength);
        // The search has just seen a CR, so memchr finds it. With "hi", CR, "AT", CR buffered, 3
        // characters go and the next turn finds the command. The buffer shrinks at each such turn,
        // so the loop ends.
        DropFront(static_cast<u16>(static_cast<const char*>(pl_Cr) - a_Line + 1));
        continue;
      }
      case 3:
        // Copied out because the next step moves the rest of a_Line over it.
        std::memcpy(a_Saved, a_Line + vl_Start, vl_Len);
        a_Saved[vl_Len] = 0;
        p_atpctm_ATCmdString = a_Saved;
        v_atpctm_ATCmdLength = vl_Len;
        // What followed the line is the next line's (or the SMS text's).
        DropFront(static_cast<u16>(vl_Start + vl_Len));
        v_atpctm_LineBusy = 1;
        return true;
      default:
        return false;
    }
  }
}

bool atpctm1_5Accumulate(const u8* pp_Data, u16 vp_Length, bool* pp_Refused) {
  bool vl_Cr = false, vl_Slash = false, vl_Refused = false, vl_LastRefused = false;
  *pp_Refused = false;
  for (u16 i = 0; i < vp_Length; ++i) {
    const u8 c = pp_Data[i];
    // Message text is not stored here, as the interpreter gets the bytes from the crossing
    // message. What follows the Ctrl-Z or ESC in the same indication is accumulated as usual.
    if (s_atpctm_AtpConf.v_SMSEditMode != 0) {
      if (c == k_Ctrlz || c == k_Esc) {
        s_atpctm_AtpConf.v_SMSEditMode = 0;
        EmptyLine();
      }
      continue;
    }
    vl_LastRefused = false;
    // The backspace removes the last stored character and is not stored itself; on an empty buffer
    // it does nothing.
    if (c == s_atpctm_AtpConf.v_BackSpace) {
      if (v_atpctm_ReceivedCommandLength != 0) --v_atpctm_ReceivedCommandLength;
      if (v_atpctm_ReceivedCommandLength == 0) p_atpctm_ReceivedCommand = nullptr;
      continue;
    }
    if (c == s_atpctm_AtpConf.v_CR) vl_Cr = true;
    if (c == '/') vl_Slash = true;
    // The rest of the indication is still walked through, to see whether it holds a CR. With 598
    // characters buffered and 5 arriving, 2 are stored and 3 refused.
    if (v_atpctm_ReceivedCommandLength >= ATPCTM_LINE_SIZE) {
      vl_Refused = vl_LastRefused = true;
      continue;
    }
    p_atpctm_ReceivedCommand = a_Line;
    a_Line[v_atpctm_ReceivedCommandLength++] = static_cast<char>(c);
  }
  if (vl_Refused) {
    // The overflow is reported, and the buffer emptied, when this indication held a CR and its
    // last byte was refused. Otherwise the full buffer stays.
    if (vl_LastRefused && vl_Cr) {
      *pp_Refused = true;
      EmptyLine();
    }
    return false;
  }
  // Only a CR, or the "/" of "A/", can complete a command, so other input is not searched.
  if (!vl_Cr && !vl_Slash) return false;
  return atpctm1_6TakeLine();
}

void atpctm1_7EmptyInput() {
  EmptyLine();
  // The end of a line sent before may not come any more. Without this the next line would wait for
  // it.
  v_atpctm_LineBusy = 0;
}

namespace {

const t_OperationDescriptor* atpctm1_5BuildATCommand(t_RtkObject* pp_Object) {
  // The interpreter gets the raw serial bytes first, since this operation has no row in
  // as_atpctm_InMsg. The buffer below works on the same message afterwards.
  const t_OperationDescriptor* pl_Next = atpctm1_1ProcessCrossingMsg(pp_Object);
  // During a file transfer the bytes are passed on but not collected, as file data could look like
  // a command.
  if (gv_atp_FileUpDownCheck == 1 || gv_atp_FileUpDownCheck == 2 || gv_atp_FileListDownCheck == 1) return pl_Next;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_mis_DataInd)) return pl_Next;
  const auto* pl_Ind = reinterpret_cast<const t_mis_DataInd*>(pl_Msg);
  const u16 vl_Avail = static_cast<u16>(pl_Msg->v_Length - sizeof(t_mis_DataInd));
  // The smaller of the stated and the real length counts: 20 stated with 12 present gives 12.
  const u16 vl_Len = pl_Ind->v_Length < vl_Avail ? pl_Ind->v_Length : vl_Avail;
  // A line handed to an interpreter that takes none (no PC, data mode) no
  // longer holds the next ones back.
  if (v_atpctm_LineBusy != 0 && p_atpctm_ATCmdString == nullptr && AtpTakesNoLine()) v_atpctm_LineBusy = 0;
  bool vl_Refused = false;
  if (atpctm1_5Accumulate(reinterpret_cast<const u8*>(pl_Ind + 1), vl_Len, &vl_Refused))
    atpctm1_124SendMapiAtpGetPermissionInd(0);
  if (vl_Refused) SendString(Atp(), 5, nullptr, 0, false);
  return pl_Next;
}

const t_OperationDescriptor* atpctm1_4ConfigChange(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Measured up to the last field and not by sizeof, which may include padding at the end. A
  // shorter message changes nothing.
  if (pl_Msg->v_Length < offsetof(t_atpctm_MapiConfigAtpInd, v_SMSEditMode) + 1) return nullptr;
  const auto* pl_Ind = reinterpret_cast<const t_atpctm_MapiConfigAtpInd*>(pl_Msg);
  // Copied field by field, because CR and LF stand in a different order in the message and in
  // s_atpctm_AtpConf.
  s_atpctm_AtpConf.v_BackSpace = pl_Ind->v_BackSpace;
  s_atpctm_AtpConf.v_CR = pl_Ind->v_CR;
  s_atpctm_AtpConf.v_LF = pl_Ind->v_LF;
  s_atpctm_AtpConf.v_ManTransactionId = pl_Ind->v_ManTransactionId;
  if (s_atpctm_AtpConf.v_SMSEditMode == 1 && pl_Ind->v_SMSEditMode == 0) EmptyLine();
  // Text typed before the prompt is the message's: it goes to the
  // interpreter's text entry, up to and including its Ctrl-Z or ESC.
  if (s_atpctm_AtpConf.v_SMSEditMode == 0 && pl_Ind->v_SMSEditMode != 0 && v_atpctm_ReceivedCommandLength != 0) {
    u16 n = 0;
    while (n < v_atpctm_ReceivedCommandLength && a_Line[n] != k_Ctrlz && a_Line[n] != k_Esc) ++n;
    const bool vl_End = n < v_atpctm_ReceivedCommandLength;
    // The end character belongs to the text. With "Hello", Ctrl-Z, "AT" and CR buffered, 6
    // characters are sent and "AT" with its CR stays as the next line.
    if (vl_End) ++n;
    atpctm1_116SendCommandToATP(a_Line, n);
    DropFront(n);
    // If the text was already complete, edit mode is over before it began. Setting it would
    // swallow the commands that follow.
    s_atpctm_AtpConf.v_SMSEditMode = vl_End ? 0 : pl_Ind->v_SMSEditMode;
    return nullptr;
  }
  s_atpctm_AtpConf.v_SMSEditMode = pl_Ind->v_SMSEditMode;
  return nullptr;
}

// Rebuilds a standard command of the list as a line of its own.
void SendStandard(const t_atpctm_ATCmd& rp_Cmd) {
  // Put stops at 604 characters, so the CR added without a check still fits in the 608.
  char al_Text[ATPCTM_LINE_SIZE + 8];
  u16 n = 0;
  auto Put = [&](const char* s) {
    for (; *s != 0 && n < ATPCTM_LINE_SIZE + 4; ++s) al_Text[n++] = *s;
  };
  Put("AT");
  Put(rp_Cmd.a_CmdName);
  // A basic command takes its value directly: name "E" with "0" gives "ATE0", while name "+CMEE"
  // with "1" and the action SET gives "AT+CMEE=1".
  if (rp_Cmd.v_ActionType == ATPCTM_ACT_SET && rp_Cmd.v_CmdType != ATPCTM_CMD_BASIC) Put("=");
  if (rp_Cmd.v_ActionType == ATPCTM_ACT_READ) Put("?");
  if (rp_Cmd.v_ActionType == ATPCTM_ACT_TEST) Put("=?");
  Put(rp_Cmd.a_CmdParams);
  al_Text[n++] = static_cast<char>(s_atpctm_AtpConf.v_CR);
  atpctm1_116SendCommandToATP(al_Text, n);
}

// Runs one command per call. A command that finishes here sends Continue to get the next call; one
// that waits for another process gets it from the handler of the answer.
const t_OperationDescriptor* atpctm4_2PlayCmdSequence(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (p_atpctm_CmdSeq == nullptr) return a_atpctm_Idle;
  const auto* pl_Req = reinterpret_cast<const t_atpctm_MapiNextCmdReq*>(pl_Msg);
  const bool vl_Long = pl_Msg->v_Length >= sizeof(t_atpctm_MapiNextCmdReq);
  // A message too short to hold the error type counts as error 4 and ends the sequence.
  const u8 vl_Error = vl_Long ? pl_Req->v_ErrorType : 4;
  t_atpctm_ATCmd& rl_Cmd = p_atpctm_CmdSeq[v_atpctm_CurrentCmd];
  if (rl_Cmd.a_CmdName != nullptr && vl_Error == 0) {
    ++v_atpctm_CurrentCmd;
    switch (rl_Cmd.v_CmdNumber) {
      case ATPCTM_PROPRIETARYX:
        atpctm1_121SendLineThroughATP("*PROPRIETARYX command received");
        Continue(0, "OK");
        return a_atpctm_RunCmd;
      case ATPCTM_PROPRIETARYZ: {
        atpctm1_121SendLineThroughATP("*PROPRIETARYZ command received");
        t_atpctm_SwitchClassReq sl_Req{};
        sl_Req.v_RegGprsClass = 2;
        sl_Req.v_PdpActivation = 1;
        rtk_SendMsg(Self(), rtk_MakeIdentity(0, PROCESS_SPN), ATPCTM_NET_SWITCH_CLASS_REQ, sl_Req);
        // atpctm3_100SwitchClassCnf ends this wait; it is reached through the default row of the
        // state.
        return a_atpctm_Wait;
      }
      case ATPCTM_CHECKSTATE:
        rtk_SendMsg(Self(), Atp(), MAPI_ATPCTM_QUERY_ATP_STATE_REQ);
        return a_atpctm_Nomsg;
      case ATPCTM_CALLATP:
        // *CALLATP takes two passes. The first sends its query, hides the output and steps the
        // index back, so that after the command end the same entry runs again. The second finds
        // the count at 1, clears both flags and goes on.
        if (v_atpctm_CallCount == 0) {
          v_atpctm_CallCount = 1;
          --v_atpctm_CurrentCmd;
          char al_Line[] = "AT+CMEE?\r";
          // "AT+CMEE?" fills places 0 to 7. The configured CR replaces the one at place 8, which
          // makes 9 characters to send.
          al_Line[8] = static_cast<char>(s_atpctm_AtpConf.v_CR);
          atpctm1_116SendCommandToATP(al_Line, 9);
          v_atpctm_InhibitResult = 2;
          return a_atpctm_Wait;
        }
        v_atpctm_CallCount = 0;
        v_atpctm_InhibitResult = 0;
        atpctm1_121SendLineThroughATP("*CALLATP command local");
        Continue(0, "OK");
        return a_atpctm_RunCmd;
      default:
        SendStandard(rl_Cmd);
        return a_atpctm_Wait;
    }
  }
  // Reached when the list has run out or a step has failed. The PC gets one result for the whole
  // line: "OK" in the first case, "ERROR" in the second.
  v_atpctm_CurrentCmd = 0;
  char al_Text[8] = "ERROR";
  if (vl_Long && vl_Error == 0) std::memcpy(al_Text, "OK", 3);
  atpctm1_121SendLineThroughATP(al_Text);
  atpctm1_105FreeCmdSeq();
  // Must come before atpctm1_6TakeLine, which refuses while a line is busy. The old list is
  // already released, because the next line builds its own.
  v_atpctm_LineBusy = 0;
  if (atpctm1_6TakeLine()) atpctm1_124SendMapiAtpGetPermissionInd(0);
  return a_atpctm_Idle;
}

const t_OperationDescriptor* atpctm4_5StandardATCmdOver(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto* pl_Ind = reinterpret_cast<const t_atpctm_MapiCommandEndInd*>(pl_Msg);
  const u8 vl_Code = pl_Msg->v_Length > offsetof(t_atpctm_MapiCommandEndInd, v_ErrorType) ? pl_Ind->v_ErrorType : 4;
  // Arms the dropping of the interpreter's next short string while a list is being played. A 2 set
  // by *CALLATP must not be lowered to 1.
  if (v_atpctm_InhibitResult == 0 && p_atpctm_CmdSeq != nullptr) v_atpctm_InhibitResult = 1;
  if (vl_Code == ATP_ERROR)
    Continue(4, "ERROR");
  else
    Continue(0, "OK");
  return a_atpctm_RunCmd;
}

// Indexed by the state number in the interpreter's answer, so the order matters. A name may have
// up to 20 characters: with the 11 of "ATP state: " and the final zero that fills al_Text.
const char* const ka_StateNames[] = {"INIT", "IDLE", "SPVWAIT", "BLOCKED", "OVERFLOW", "DATA", "OBEX"};

const t_OperationDescriptor* atpctm2_100QueryAtpStateCnf(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto* pl_Cnf = reinterpret_cast<const t_atpctm_MapiQueryAtpStateCnf*>(pl_Msg);
  // An answer without a state gives 0xFF, which is past the table, so the line is sent without a
  // name.
  const u8 vl_State = pl_Msg->v_Length > offsetof(t_atpctm_MapiQueryAtpStateCnf, v_CurrentState)
                          ? pl_Cnf->v_CurrentState
                          : 0xFF;
  char al_Text[32] = "ATP state: ";
  if (vl_State < sizeof(ka_StateNames) / sizeof(ka_StateNames[0])) std::strcat(al_Text, ka_StateNames[vl_State]);
  atpctm1_121SendLineThroughATP(al_Text);
  Continue(0, "OK");
  return a_atpctm_RunCmd;
}

// The interpreter's command end: the next buffered line may go. A RING is
// no end of a line; after CONNECT the rest belongs to the data path.
const t_OperationDescriptor* atpctm1_8CommandEnd(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto* pl_Ind = reinterpret_cast<const t_atpctm_MapiCommandEndInd*>(pl_Msg);
  const u8 vl_Code = pl_Msg->v_Length > offsetof(t_atpctm_MapiCommandEndInd, v_ErrorType) ? pl_Ind->v_ErrorType : 4;
  if (vl_Code == ATP_RING) return nullptr;
  v_atpctm_LineBusy = 0;
  if (vl_Code == ATP_CONNECT || vl_Code == ATP_CONNECT_1200 ||
      (vl_Code >= ATP_CONNECT_2400 && vl_Code <= ATP_CONNECT_19200)) {
    EmptyLine();
    return nullptr;
  }
  // A line already waiting goes one tick later: the serial link queues ten
  // answers at most, and lines run faster than the line sends.
  if (v_atpctm_ReceivedCommandLength != 0)
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATPCTM_NEXT_LINE_TIMER), Rtk06_3DetermineTaskNumber(PROCESS_ATPCTM),
                  1, RTK_TIMER_ONE_SHOT, 0);
  return nullptr;
}

const t_OperationDescriptor* atpctm1_10NextLine(t_RtkObject*) {
  // The buffer may have changed since the timer was started. If a line is busy again or none is
  // complete, nothing is taken and no question is sent.
  if (atpctm1_6TakeLine()) atpctm1_124SendMapiAtpGetPermissionInd(0);
  return nullptr;
}

// The PC came or went (a short DTR drop too): nothing it typed before is kept.
const t_OperationDescriptor* atpctm1_9Connection(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const auto* pl_Status = reinterpret_cast<const t_mis_StatusInd*>(pl_Msg);
  // Connect and disconnect empty the input at once; a status does so only if it reports DTR. In
  // either case the message still crosses to the interpreter.
  if (pl_Msg->v_OperationType != MOBI_MIS_STATUS_IND ||
      (pl_Msg->v_Length > offsetof(t_mis_StatusInd, v_StatusValue) && pl_Status->v_StatusSelect == MIS_SELECT_ESCAPE &&
       pl_Status->v_StatusValue == MIS_ESCAPE_DTR))
    atpctm1_7EmptyInput();
  return atpctm1_1ProcessCrossingMsg(pp_Object);
}

// Held back while a sequence is played. Without the save row the default row would pass serial
// data straight to the interpreter, and the line buffer would miss it.
const t_OperationType ka_Deferred[] = {MOBI_MIS_DATA_IND, MAPI_ATPCTM_CONFIG_ATP_IND, RTK_OP_LIST_END};

}  // namespace

#define ROW(op, fn) {{fn}, nullptr, static_cast<t_OperationType>(op)}
// The next state is what the handler returns, so a handler that changes the state needs this form
// of row.
#define ROW_RET(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, static_cast<t_OperationType>(op)}

const t_OperationDescriptor a_atpctm_Idle[] = {
    ROW(MAPI_ATPCTM_CONFIG_ATP_IND, atpctm1_4ConfigChange),
    ROW_RET(MOBI_MIS_DATA_IND, atpctm1_5BuildATCommand),
    ROW(MAPI_ATPCTM_COMMAND_END_IND, atpctm1_8CommandEnd),
    ROW(ATPCTM_NEXT_LINE_TIMER, atpctm1_10NextLine),
    ROW_RET(MOBI_MIS_CONNECT_IND, atpctm1_9Connection),
    ROW_RET(MOBI_MIS_DISCONNECT_IND, atpctm1_9Connection),
    ROW_RET(MOBI_MIS_STATUS_IND, atpctm1_9Connection),
    ROW_RET(RTK_OP_DEFAULT, atpctm1_1ProcessCrossingMsg),
};
const t_OperationDescriptor a_atpctm_RunCmd[] = {
    ROW_RET(MAPI_ATPCTM_SEND_STRING_REQ, atpctm4_2PlayCmdSequence),
    ROW(ATPCTM_NEXT_LINE_TIMER, nullptr),  // the sequence's end takes the next line
    {{.p_OpTypeToMemorize = ka_Deferred}, nullptr, RTK_OP_SAVE},
    ROW_RET(RTK_OP_DEFAULT, atpctm1_1ProcessCrossingMsg),
};
const t_OperationDescriptor a_atpctm_Wait[] = {
    ROW_RET(MAPI_ATPCTM_COMMAND_END_IND, atpctm4_5StandardATCmdOver),
    ROW(ATPCTM_NEXT_LINE_TIMER, nullptr),
    {{.p_OpTypeToMemorize = ka_Deferred}, nullptr, RTK_OP_SAVE},
    ROW_RET(RTK_OP_DEFAULT, atpctm1_1ProcessCrossingMsg),
};
// Only the state answer has a handler here. Unlike in the other tables, the default row does not
// forward to the interpreter.
const t_OperationDescriptor a_atpctm_Nomsg[] = {
    ROW_RET(MAPI_ATPCTM_QUERY_ATP_STATE_CNF, atpctm2_100QueryAtpStateCnf),
    ROW(ATPCTM_NEXT_LINE_TIMER, nullptr),
    {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE},
    ROW(RTK_OP_DEFAULT, nullptr),
};
