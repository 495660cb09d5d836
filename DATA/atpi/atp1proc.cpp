// The interpreter process: settings, sending through ATPCTM, serial input,
// line collection and permission, SMS text entry, final results, the
// transmit buffer, command and data mode, the connection with the MMI.
#include <cstring>

#include "accessi.h"
#include "atp.h"
#include "atp9int.h"
#include "atp9sms.h"
#include "din3gd.h"
#include "dsm.h"
#include "hfda.h"

// The serial link in use. ATP_NO_TRANSACTION as the transaction id means no link: atp1_1ConnectInd
// and each input message set the id, a disconnection or switch-off clears it, and requests to MIS
// carry it.
t_atp_RcvObject s_atp_RcvObject = {ATP_NO_TRANSACTION, 0, 0};
t_atp_Flags s_atp_Flags;
t_atp_TxBuffer s_atp_TxBuffer;
// Points at a_Line from the moment "AT" or "A/" is recognised until FreeLine. Null tells
// atp1_PermissionRsp that the line it was asked about is gone.
char* p_atp_ReceivedCommand;
u16 v_atp_LengthReceivedCommand;
char* p_LastCmd;
// Shared scratch buffer: results, echo and prompts are composed here and then copied out by
// atp3_200SendDataReq or atp1_153MisDatatoSendReq. A text must be handed over before the next one
// is composed.
char a_atp_Result[ATP_RESULT_SIZE];
u8 v_atp_ReturnState, v_atp_Result, v_atp_ErrorType;
u16 v_atp_AddInfo;
// A value below ATP_NO_RESULT_HELD is a final result waiting for the transmit buffer to drain.
// v_atp_RspType keeps the error kind that belongs to it.
u8 v_atp_ResultCode = ATP_NO_RESULT_HELD, v_atp_RspType;
// Where to go once the transmit buffer has drained. atp1_NextState fills it only while it is null,
// so the first destination is kept through repeated overflows.
const t_OperationDescriptor* p_atp_StateAfterOverflow;
// Non-zero sends serial input to atp1_SmsText instead of line collection. ATPCTM holds its own
// copy, so a lasting change has to be followed by atp1_170SendConfig.
u8 v_atp_GetSMSMsg;
u8 v_atp_AskMmiPermission = 1;
// 0 after a connect indication to the MMI, 1 after a disconnect indication. The connection timer
// repeats whichever was sent last, and a late connect answer is recognised by the 1.
u8 v_atp_MapiConnectionTimerStatus;
u8 v_atp_SwitchProto;
// One-shot: the next data request carries it as bit 7 of its control byte and clears it.
u8 v_atp_autobauding;
u8 v_atp_InhibitAbort;
u8 gv_atp_SIMCheckFlag = 1;
u8 v_atp_CallIdStatus, v_atp_CurrentCallStatus, v_atp_BearerRate, v_atp_CallType;
u8 v_atp_PdpOpen;
// Holds back the ring of an incoming call until the MMI has accepted the connection;
// atp1_2ConnectRsp then rings if the call is still alerting.
u8 v_atp_MtCallAwait;
u8 v_atp_SmsCommand;
u8 (*p_atp_SmsTextHandler)(const char*, u16) = atp9_SmsTextNotLanded;

namespace {

// The buffers are static: the line, the last line, the SMS text and the
// transmit buffer.
char a_Line[ATP_LINE_SIZE + 1];
char a_LastCmd[ATP_LINE_SIZE + 1];
// The commands of a line after one that waits for a supervisor: "AT", the
// rest of the line; run as a line of their own once that one ends in OK.
char a_Rest[ATP_LINE_SIZE + 3];
// Counts the "AT" put in front, so a stored rest is at least 3 long and 0 means none is waiting.
u16 v_RestLength;
bool v_LineIsRest;
// Control byte that RunLineRest puts in its message, by which atp1_0SerialInput tells a rest from
// a line typed at the PC.
constexpr u8 k_RestControl = 0x81;
// A command end went to ATPCTM since the line came.
bool v_EndSent;
// The last text sent to the PC ended inside a line (information text
// without its S3 S4): the final result closes the line first.
bool v_InfoOpen;

// Looks at the last two bytes of a_atp_Result, so it must run before the buffer is reused. With
// S3=13 and S4=10, a text ending in 13 10 counts as closed and one ending in "5" as open. An empty
// text changes nothing.
void NoteLineEnd(u16 vp_Length) {
  if (vp_Length == 0) return;
  const char a = vp_Length >= 2 ? a_atp_Result[vp_Length - 2] : 0, b = a_atp_Result[vp_Length - 1];
  const bool vl_Prompt = a == '>' && b == ' ';  // the text prompt is no information text
  v_InfoOpen = !vl_Prompt && !(static_cast<u8>(a) == atp_S3() && static_cast<u8>(b) == atp_S4());
}
u16 v_LastCmdLength;
char a_Sms[ATP_SMS_SIZE + 1];
u16 v_SmsLength;
// Set while a_Sms holds the pieces of a text still being entered. The first piece after it was
// cleared starts again at length 0.
bool v_SmsActive;
u8 a_Tx[ATP_TX_SIZE];
// The outstanding permission request (the saved-parameters slot).
t_atp_MmiPermissionParams s_Permission;
// One request at a time: a further complete line that arrives while this is set is answered with
// ERROR and not parsed.
bool v_PermissionOutstanding;

constexpr u8 k_Ctrlz = 0x1A, k_Esc = 0x1B;
// Used by atp_SReg when a register's block cannot be read: index 3 gives 13 (carriage return), 4
// gives 10 (line feed) and 5 gives 8 (backspace).
constexpr u8 k_DefaultSreg[ATP_NB_SREG] = {0, 0, 13, 10, 8, 50, 2, 14};

// These two blocks are big-endian 32-bit words; the other field blocks are read as 16 bits. A
// field in a narrow block must therefore lie within bits 0 to 15.
bool Wide(u16 vp_Block) { return vp_Block == ATP_BLOCK_BITS || vp_Block == ATP_BLOCK_PROFILE; }

// Handlers in this process do not set the state; they return the next one, or null to stay.
const t_OperationDescriptor* State() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_ATP_PS, 0, &pl_State);
  return pl_State;
}
// Needed only when the transmit buffer drains in the overflow state and no destination was
// recorded.
const t_OperationDescriptor* Precedent() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_8GetPrecedentProcessState(PROCESS_ATP_PS, &pl_State);
  return pl_State;
}

}  // namespace

// ---- Settings --------------------------------------------------------------------

u32 atp_GetField(u16 vp_Block, u8 vp_Shift, u8 vp_Bits) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  // An absent block reads as 0, so its flags look switched off.
  if (p == nullptr) return 0;
  const u32 v = Wide(vp_Block) ? rtk_GetBe32(p) : static_cast<u32>(p[0] << 8 | p[1]);
  // vp_Bits must stay below 32, or the shift is undefined. Example: word 0x0034 with shift 4 and 2
  // bits gives 0x3 & 0x3 = 3.
  return (v >> vp_Shift) & ((1u << vp_Bits) - 1);
}

namespace {
// Blocks changed in the RAM image and not yet handed to the store: one
// save each per line, however often a line changes them.
u16 a_Dirty[12];
u8 v_NbDirty;
// Readers see a change at once because it is already in the RAM image; only the save is put off
// until atp1_171SaveSettings.
void MarkDirty(u16 vp_Block) {
  for (u8 k = 0; k < v_NbDirty; ++k)
    if (a_Dirty[k] == vp_Block) return;
  if (v_NbDirty < sizeof(a_Dirty) / sizeof(a_Dirty[0])) {
    a_Dirty[v_NbDirty++] = vp_Block;
  } else {
    // The list is full, so this block is saved now instead of being forgotten.
    hfd2_31SaveBlockNameInRamImage(vp_Block, hfd2_30ReadBlockNameInRamImage(vp_Block));
  }
}
}  // namespace

// Called by LineDone. A block changed outside a command line stays marked until the next line
// ends.
void atp1_171SaveSettings() {
  for (u8 k = 0; k < v_NbDirty; ++k) {
    u8* p = hfd2_30ReadBlockNameInRamImage(a_Dirty[k]);
    if (p != nullptr) hfd2_31SaveBlockNameInRamImage(a_Dirty[k], p);
  }
  v_NbDirty = 0;
}

void atp_SetField(u16 vp_Block, u8 vp_Shift, u8 vp_Bits, u32 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  // The mask also trims the value, so neighbouring fields survive one that is too large: shift 4,
  // 2 bits and value 5 give mask 0x30, and 0x50 & 0x30 stores 0x10, which is field value 1.
  const u32 vl_Mask = ((1u << vp_Bits) - 1) << vp_Shift;
  if (Wide(vp_Block)) {
    rtk_PutBe32(p, (rtk_GetBe32(p) & ~vl_Mask) | ((vp_Value << vp_Shift) & vl_Mask));
  } else {
    const u32 v = (static_cast<u32>(p[0] << 8 | p[1]) & ~vl_Mask) | ((vp_Value << vp_Shift) & vl_Mask);
    p[0] = static_cast<u8>(v >> 8);
    p[1] = static_cast<u8>(v);
  }
  MarkDirty(vp_Block);
}

// vp_Index must be below ATP_NB_SREG, because it also indexes the default table.
u8 atp_SReg(u8 vp_Index) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(static_cast<u16>(ATP_BLOCK_S0 + vp_Index));
  return p != nullptr ? *p : k_DefaultSreg[vp_Index];
}

u8 atp_GetByte(u16 vp_Block) {
  const u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  return p != nullptr ? *p : 0;
}

// Without the block the value is dropped silently; atp_GetByte then goes on returning 0.
void atp_SetByte(u16 vp_Block, u8 vp_Value) {
  u8* p = hfd2_30ReadBlockNameInRamImage(vp_Block);
  if (p == nullptr) return;
  *p = vp_Value;
  MarkDirty(vp_Block);
}

// For callers that have written into the RAM image themselves and still need the block saved at
// the end of the line.
void atp_MarkBlock(u16 vp_Block) { MarkDirty(vp_Block); }

void atp_SetSReg(u8 vp_Index, u8 vp_Value) {
  const u16 vl_Block = static_cast<u16>(ATP_BLOCK_S0 + vp_Index);
  u8* p = hfd2_30ReadBlockNameInRamImage(vl_Block);
  if (p == nullptr) return;
  *p = vp_Value;
  MarkDirty(vl_Block);
}

void atp1_101SetDefaultRegistersValue(bool vp_WithServiceCentre) {
  static constexpr u16 ka_Blocks[] = {ATP_BLOCK_PROFILE, 0x110E, 0x110F, 0x1110, 0x1111, 0x1112, 0x1113,
                                      0x1114,            0x1115, 0x1101, 0x1102, 0x1104, 0x1105, 0x1106,
                                      0x1107,            0x1108, 0x1109, 0x110A, 0x110B, 0x110C};
  for (u16 b : ka_Blocks) {
    // Blocks are copied straight from the default data and saved at once, not through the dirty
    // list. One with fewer than 4 bytes of default data from its offset onward keeps its present
    // value.
    const u32 o = hfd2_29BlockNameOffset(b);
    if (o + 4 <= s_hee_DefaultDataParam.size()) hfd2_31SaveBlockNameInRamImage(b, s_hee_DefaultDataParam.data() + o);
  }
  (void)vp_WithServiceCentre;  // the SMS settings are the SMS commands'
  // ATPCTM works with its own copy of S3, S4 and S5, so it is told again after the blocks have
  // been rewritten.
  atp1_170SendConfig();
}

// ---- Sending -------------------------------------------------------------------------

void atp5_351SendOutgoingMsg(u8 vp_TxProcess, u8 vp_TxInstance, u8 vp_RxProcess, u8 vp_RxInstance,
                             t_OperationType vp_Op, t_MsgHeader* pp_Msg) {
  // Takes over pp_Msg: it is released at the end on success and on failure alike, so the caller
  // must not touch it afterwards. Its v_Length must already hold the full size, header included.
  const u16 vl_Inner = pp_Msg->v_Length;
  auto* pl_Env = rtk_NewMsg<t_atpctm_MapiOutgoingMsgInd>(static_cast<u16>(vl_Inner + ATPCTM_ENVELOPE_HEADER));
  if (pl_Env != nullptr) {
    pl_Env->v_TransmitterProcess = vp_TxProcess;
    pl_Env->v_TransmitterInstance = vp_TxInstance;
    pl_Env->v_ReceiverProcess = vp_RxProcess;
    pl_Env->v_ReceiverInstance = vp_RxInstance;
    pl_Env->v_OpType = vp_Op;
    // The inner header is completed before the copy because the envelope carries the whole
    // message, header and body. ATPCTM is the real receiver; these identities name the final one.
    pp_Msg->s_Transmitter = rtk_MakeIdentity(vp_TxInstance, vp_TxProcess);
    pp_Msg->s_Receiver = rtk_MakeIdentity(vp_RxInstance, vp_RxProcess);
    pp_Msg->v_OperationType = vp_Op;
    std::memcpy(pl_Env + 1, pp_Msg, vl_Inner);
    if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ATP_PS), rtk_MakeIdentity(0, PROCESS_ATPCTM),
                                MAPI_ATPCTM_OUTGOING_MESSAGE_IND, &pl_Env->s_Header) != RTK_OK)
      RtkReleaseMemory(pl_Env);
  }
  RtkReleaseMemory(pp_Msg);
}

// pp_Record must start with a t_MsgHeader, and vp_Length counts that header. The record is copied,
// so callers can pass one from their stack. With no memory left the message is dropped without a
// report.
void atp5_350Send(u8 vp_To, t_OperationType vp_Op, const void* pp_Record, u16 vp_Length) {
  auto* pl_Msg = static_cast<t_MsgHeader*>(RtkGetMemory(vp_Length));
  if (pl_Msg == nullptr) return;
  std::memcpy(pl_Msg, pp_Record, vp_Length);
  pl_Msg->v_Length = vp_Length;
  if (vp_To == PROCESS_ATPCTM) {
    // ATPCTM's own messages go to it directly, so that the command end
    // reaches it before the result text it precedes.
    if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ATP_PS), rtk_MakeIdentity(0, PROCESS_ATPCTM), vp_Op,
                                pl_Msg) != RTK_OK)
      RtkReleaseMemory(pl_Msg);
    return;
  }
  // The MMI runs one instance: the medium travels in the bodies only.
  atp5_351SendOutgoingMsg(PROCESS_ATPCTM, 0, vp_To, 0, vp_Op, pl_Msg);
}

// Sends the whole set each time, so it can be called after any change to S3, S4, S5, the
// transaction id or the SMS text mode.
void atp1_170SendConfig() {
  t_atpctm_MapiConfigAtpInd sl_Ind{};
  sl_Ind.v_BackSpace = atp_S5();
  sl_Ind.v_LF = atp_S4();
  sl_Ind.v_CR = atp_S3();
  sl_Ind.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  sl_Ind.v_SMSEditMode = v_atp_GetSMSMsg;
  atp_Out(PROCESS_ATPCTM, MAPI_ATPCTM_CONFIG_ATP_IND, sl_Ind);
}

u8 atp1_ControlByte() {
  // Bit 0 stands for carrier detect. With the profile bit at 0 it is constantly 1; otherwise it
  // follows an ongoing call, an open PDP context, or text entry for command 79.
  u8 vl_Dcd = 1;
  if (atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_DCD, 1) != 0)
    vl_Dcd = (v_atp_CurrentCallStatus != 0 || v_atp_PdpOpen != 0 || (v_atp_GetSMSMsg != 0 && v_atp_SmsCommand == 79))
                 ? 1
                 : 0;
  return vl_Dcd;
}

void atp3_200SendDataReq(u16 vp_Length) {
  // Nothing goes to the PC before the connection has left the initial state, so results composed
  // then are lost.
  if (State() == a_atp_Init) return;
  if (vp_Length > ATP_RESULT_SIZE) vp_Length = ATP_RESULT_SIZE;
  // A text longer than the PC's packet size is reported but still sent whole. A size of 0 means
  // there is no limit to check.
  if (s_atp_RcvObject.v_RemotePacketSize != 0 && vp_Length > s_atp_RcvObject.v_RemotePacketSize)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_PACKET_SIZE | s_atp_CurrentCommandInfo.v_CurrentCommand);
  auto* pl_Req = rtk_NewMsg<t_mis_DataReq>(static_cast<u16>(sizeof(t_mis_DataReq) + vp_Length));
  if (pl_Req == nullptr) return;
  pl_Req->v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  // For example, carrier on with autobauding pending gives 0x81, and the following request gives
  // 0x01 again.
  pl_Req->v_ControlByte = static_cast<u8>(atp1_ControlByte() | (v_atp_autobauding != 0 ? 0x80 : 0));
  v_atp_autobauding = 0;
  pl_Req->v_Length = vp_Length;
  std::memcpy(pl_Req + 1, a_atp_Result, vp_Length);
  NoteLineEnd(vp_Length);
  atp5_351SendOutgoingMsg(PROCESS_ATPCTM, 0, PROCESS_MIS, 0, MOBI_MIS_DATA_REQ, &pl_Req->s_Header);
}

void atp1_108SwitchMode(u8 vp_Mode) {
  t_mis_StatusReq sl_Req{};
  sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  sl_Req.v_StatusSelect = MIS_SELECT_MODE;
  sl_Req.v_StatusValue = vp_Mode;
  atp_Out(PROCESS_MIS, MOBI_MIS_STATUS_REQ, sl_Req);
}

// ---- Transmit buffer ---------------------------------------------------------------------

u16 atp1_154ReadTxBuffer(u16 vp_Max, u8* pp_ControlByte, u8* pp_Data) {
  // MIS gets this function's address and pulls the data itself. With 1500 bytes stored and vp_Max
  // 1000, calls return 1000, 500 and then 0. Reading to the end does not free the buffer: p_Buffer
  // stays set until atp1_16DataToSendCnf.
  if (s_atp_TxBuffer.p_Buffer == nullptr) return 0;
  const u16 n = vp_Max < s_atp_TxBuffer.v_Length ? vp_Max : s_atp_TxBuffer.v_Length;
  std::memcpy(pp_Data, s_atp_TxBuffer.p_Read, n);
  s_atp_TxBuffer.p_Read += n;
  s_atp_TxBuffer.v_Length = static_cast<u16>(s_atp_TxBuffer.v_Length - n);
  if (pp_ControlByte != nullptr) *pp_ControlByte = static_cast<u8>(atp1_ControlByte() | 0x02);
  return n;
}

// Appends a_atp_Result to the transmit buffer. From here until the confirmation p_Buffer is
// non-null, which makes atp1_102SendResult hold final results and atp1_NextState choose the
// overflow state.
void atp1_153MisDatatoSendReq(u16 vp_Length) {
  if (s_atp_TxBuffer.p_Buffer == nullptr) s_atp_TxBuffer = {a_Tx, a_Tx, a_Tx, 0};
  // What was read is gone: the unread rest moves to the start.
  if (s_atp_TxBuffer.p_Read != a_Tx) {
    // Source and target can overlap, hence memmove. Example: 100 unread bytes at offset 200 move
    // to offset 0 and writing goes on at 100.
    std::memmove(a_Tx, s_atp_TxBuffer.p_Read, s_atp_TxBuffer.v_Length);
    s_atp_TxBuffer.p_Read = a_Tx;
    s_atp_TxBuffer.p_Write = a_Tx + s_atp_TxBuffer.v_Length;
  }
  // A piece that does not fit is dropped whole, never cut. The request below still goes out for
  // the bytes already stored.
  if (vp_Length > ATP_RESULT_SIZE || s_atp_TxBuffer.v_Length + vp_Length > ATP_TX_SIZE) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_TX_OVERFLOW | s_atp_CurrentCommandInfo.v_CurrentCommand);
  } else {
    std::memcpy(s_atp_TxBuffer.p_Write, a_atp_Result, vp_Length);
    NoteLineEnd(vp_Length);
    s_atp_TxBuffer.p_Write += vp_Length;
    s_atp_TxBuffer.v_Length = static_cast<u16>(s_atp_TxBuffer.v_Length + vp_Length);
  }
  t_mis_DataToSendReq sl_Req{};
  sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  // The total still unread, not just the piece added now.
  sl_Req.v_Length = s_atp_TxBuffer.v_Length;
  sl_Req.p_ReadFunctionToCall = atp1_154ReadTxBuffer;
  atp_Out(PROCESS_MIS, MOBI_MIS_DATA_TO_SEND_REQ, sl_Req);
}

// ---- Final results ---------------------------------------------------------------------------

namespace {

// Makes no size check; the caller must leave two bytes free behind n.
u16 Crlf(u16 n) {
  a_atp_Result[n++] = static_cast<char>(atp_S3());
  a_atp_Result[n++] = static_cast<char>(atp_S4());
  return n;
}
u16 Text(u16 n, const char* pp_Text) {
  const size_t vl_Len = std::strlen(pp_Text);
  // Keeps 4 bytes in reserve so that the closing S3 S4 still fits. A text that is too long is left
  // out and n comes back unchanged.
  if (n + vl_Len + 4 > ATP_RESULT_SIZE) return n;
  std::memcpy(a_atp_Result + n, pp_Text, vl_Len);
  return static_cast<u16>(n + vl_Len);
}
u16 Number(u16 n, u32 vp_Value) {
  char al_Digits[12];
  u8 k = 0;
  // Digits come out lowest first and are then copied in reverse: 405 is stored as 5, 0, 4 and
  // written as "405". The loop runs at least once, so 0 gives "0".
  do {
    al_Digits[k++] = static_cast<char>('0' + vp_Value % 10);
    vp_Value /= 10;
  } while (vp_Value != 0);
  while (k != 0) a_atp_Result[n++] = al_Digits[--k];
  return n;
}
// The error number, or its verbose text with +CMEE=2.
u16 CmeValue(u16 n) {
  // A number beyond the text table is sent as digits even with +CMEE=2, which keeps the index in
  // range.
  if (atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2) == 2 && v_atp_AddInfo < ATP_NB_CME_TEXTS)
    return Text(n, p_atp_CMEErrorParam[v_atp_AddInfo]);
  return Number(n, v_atp_AddInfo);
}

}  // namespace

void atp1_CommandEnd(u8 vp_Code) {
  // A ring can come in the middle of a line and does not end it. v_EndSent keeps LineDone from
  // sending a second end for the same line.
  if (vp_Code != ATP_RING) v_EndSent = true;
  t_atpctm_MapiCommandEndInd sl_End{};
  sl_End.v_ErrorType = vp_Code;
  atp_Out(PROCESS_ATPCTM, MAPI_ATPCTM_COMMAND_END_IND, sl_End);
}

// Example: the rest "+CSQ" is stored as "AT+CSQ" with length 6. An empty rest, or one that would
// not fit with its "AT", leaves nothing pending.
void atp1_SetLineRest(const char* pp_Rest, u16 vp_Length) {
  if (vp_Length + 2 > ATP_LINE_SIZE) vp_Length = 0;
  if (vp_Length == 0) {
    v_RestLength = 0;
    return;
  }
  a_Rest[0] = 'A';
  a_Rest[1] = 'T';
  std::memcpy(a_Rest + 2, pp_Rest, vp_Length);
  v_RestLength = static_cast<u16>(vp_Length + 2);
}

namespace {

// The rest of the line goes to the interpreter as ATPCTM hands a line.
void RunLineRest() {
  auto* pl_Msg = rtk_NewMsg<t_mis_DataInd>(static_cast<u16>(sizeof(t_mis_DataInd) + v_RestLength));
  const u16 vl_Length = v_RestLength;
  // Cleared before the rest runs, so that the rest's own OK is sent as the line's final result and
  // not swallowed.
  v_RestLength = 0;
  if (pl_Msg == nullptr) return;
  pl_Msg->v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  pl_Msg->v_ControlByte = k_RestControl;
  pl_Msg->v_Length = vl_Length;
  std::memcpy(pl_Msg + 1, a_Rest, vl_Length);
  // Sent to this same process in ATPCTM's name, so it is queued and handled after the current
  // event instead of being parsed from inside it.
  if (Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_ATPCTM), rtk_MakeIdentity(0, PROCESS_ATP_PS),
                              MAPI_ATPCTM_CMD_COMPLETE_REQ, &pl_Msg->s_Header) != RTK_OK)
    RtkReleaseMemory(pl_Msg);
}

}  // namespace

void atp1_102SendResult(u8 vp_ResultCode, u8 vp_RspType) {
  // A line gives one final result. While a rest is waiting, OK is not shown but starts the rest,
  // or is held until the transmit buffer has drained; atp1_16DataToSendCnf then calls here again.
  // A ring passes through and leaves the rest alone.
  if (v_RestLength != 0 && vp_ResultCode != ATP_RING) {
    if (vp_ResultCode == ATP_OK) {
      if (s_atp_TxBuffer.p_Buffer != nullptr) {
        v_atp_ResultCode = vp_ResultCode;
        v_atp_RspType = vp_RspType;
      } else {
        v_atp_ResultCode = ATP_NO_RESULT_HELD;
        RunLineRest();
      }
      return;
    }
    v_RestLength = 0;  // a failed command ends the line
  }
  atp1_CommandEnd(vp_ResultCode);
  // Leaving data mode: the short messages held meanwhile follow the result.
  const bool vl_Held = vp_ResultCode == ATP_NO_CARRIER || (vp_ResultCode == ATP_OK && State() == a_atp_Data);
  // In quiet mode no result text is sent, but an information text left open is still closed with
  // S3 S4.
  if (atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_QUIET, 1) != 0) {
    if (v_InfoOpen && s_atp_TxBuffer.p_Buffer == nullptr) atp3_200SendDataReq(Crlf(0));
    if (vl_Held) atp1_159SendSMSIndication();
    return;
  }
  // Sending now would overtake the buffered text, so code and type are kept for
  // atp1_16DataToSendCnf.
  if (s_atp_TxBuffer.p_Buffer != nullptr) {
    v_atp_ResultCode = vp_ResultCode;
    v_atp_RspType = vp_RspType;
    return;
  }
  v_atp_ResultCode = ATP_NO_RESULT_HELD;
  const u8 vl_X = static_cast<u8>(atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_X, 3));
  u8 vl_Code = vp_ResultCode;
  // The X setting limits which codes the PC sees. With X=2 a missing dial tone is reported as
  // such, but busy becomes NO CARRIER; with X=0 or 1 both do.
  if (vl_Code == ATP_NO_DIALTONE && vl_X < 2) vl_Code = ATP_NO_CARRIER;
  if (vl_Code == ATP_BUSY && vl_X < 3) vl_Code = ATP_NO_CARRIER;
  // X=0 keeps the plain CONNECT without a rate. A protocol switch has no bearer rate to report, so
  // it skips this as well.
  if (((vl_Code == ATP_CONNECT && vl_X != 0) || vl_Code == ATP_CARRIER_BY_RATE) && v_atp_SwitchProto == 0) {
    const bool vl_Carrier = vl_Code == ATP_CARRIER_BY_RATE;
    switch (v_atp_BearerRate) {
      case 3: vl_Code = vl_Carrier ? ATP_CARRIER_2400 : ATP_CONNECT_2400; break;
      case 4: vl_Code = vl_Carrier ? ATP_CARRIER_4800 : ATP_CONNECT_4800; break;
      case 5: vl_Code = vl_Carrier ? ATP_CARRIER_9600 : ATP_CONNECT_9600; break;
      // For an unlisted rate CONNECT stays plain, while the carrier report falls back to 9600.
      default: vl_Code = vl_Carrier ? ATP_CARRIER_9600 : ATP_CONNECT; break;
    }
  }
  // Guards the two result tables indexed below.
  if (vl_Code >= ATP_NB_RESULTS) vl_Code = ATP_ERROR;
  // Set before the text is sent, so the flag travels with this very result.
  if (vp_ResultCode != ATP_CONNECT && vp_ResultCode != ATP_CARRIER_BY_RATE && vp_ResultCode != ATP_RING)
    v_atp_autobauding = 1;
  // An information text still open is closed in the same write.
  const u16 s0 = v_InfoOpen ? Crlf(0) : 0;
  u16 n = 0;
  // With +CMEE=0 this is passed over and the plain ERROR below is sent.
  if (vl_Code == ATP_ERROR && vp_RspType == ATP_ERR_CME && atp_GetField(ATP_BLOCK_BITS, ATP_SHIFT_CMEE, 2) != 0) {
    n = Text(Crlf(s0), "+CME ERROR: ");
    atp3_200SendDataReq(Crlf(CmeValue(n)));
    v_InfoOpen = false;
    return;
  }
  // Unlike the +CME form, this one does not depend on +CMEE and is always numeric.
  if (vl_Code == ATP_ERROR && vp_RspType == ATP_ERR_CMS) {
    n = Text(Crlf(s0), "+CMS ERROR: ");
    atp3_200SendDataReq(Crlf(Number(n, v_atp_AddInfo)));
    v_InfoOpen = false;
    return;
  }
  // An indicator report that uses the error path to get out. It needs both +CMER fields to be
  // non-zero; otherwise just the open line is closed. It returns before the current command is
  // cleared, since no command has ended.
  if (vl_Code == ATP_ERROR && vp_RspType == ATP_ERR_CIEV) {
    if (atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_IND, 2) != 0 &&
        atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CMER_MODE, 3) != 0) {
      n = Text(Crlf(s0), "+CIEV: ");
      atp3_200SendDataReq(Crlf(CmeValue(n)));
    } else if (s0 != 0) {
      atp3_200SendDataReq(s0);
    }
    return;
  }
  // For call type 4 the CONNECT text is left out, but the mode switch further down still takes
  // place.
  if (!(v_atp_CallType == 4 && vl_Code == ATP_CONNECT)) {
    if (atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_VERBOSE, 1) != 0) {
      n = Crlf(Text(Crlf(s0), p_atp_ResultList[vl_Code]));
    } else {
      // The numeric form is the number followed by S3 alone, with no S4 and no leading line break.
      n = Number(s0, a_atp_ResultNumber[vl_Code]);
      a_atp_Result[n++] = static_cast<char>(atp_S3());
    }
    atp3_200SendDataReq(n);
  }
  // Needed for the numeric form: it ends without S4, so NoteLineEnd has just marked it as open.
  v_InfoOpen = false;
  if (vl_Code == ATP_OK || vl_Code == ATP_ERROR || vl_Code == ATP_CONNECT)
    s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_NB_COMMANDS;
  // Comes after the text, so that CONNECT is sent before MIS is told to change mode. It tests the
  // original code because vl_Code may have become one with a rate, such as ATP_CONNECT_9600.
  if (vp_ResultCode == ATP_CONNECT && v_atp_SwitchProto == 0) atp1_108SwitchMode(MIS_MODE_CSD_VALUE);
  if (vl_Held) atp1_159SendSMSIndication();
}

// ---- Next state --------------------------------------------------------------------------------

const t_OperationDescriptor* atp1_NextState() {
  // Null means that the state does not change.
  const t_OperationDescriptor* pl_Next = nullptr;
  if (v_atp_ReturnState == ATP_RET_STOP_LINE) v_atp_ReturnState = ATP_RET_DONE;
  if (v_atp_ReturnState == ATP_RET_DATA) {
    v_atp_ReturnState = ATP_RET_DONE;
    pl_Next = a_atp_Data;
  } else if (v_atp_ReturnState == ATP_RET_BLOCKED)
    pl_Next = a_atp_Blocked;
  else if (v_atp_ReturnState != ATP_RET_DONE && v_atp_ReturnState != ATP_RET_SENT)
    pl_Next = a_atp_SpvWait;
  // Waiting for the buffer to drain comes before any other state. The state chosen above, or the
  // present one if there was no change, is remembered: a command waiting for the supervisor goes
  // to overflow first and to a_atp_SpvWait afterwards.
  if (s_atp_TxBuffer.p_Buffer != nullptr) {
    if (p_atp_StateAfterOverflow == nullptr) p_atp_StateAfterOverflow = pl_Next != nullptr ? pl_Next : State();
    pl_Next = a_atp_Overflow;
  }
  return pl_Next;
}

// ---- Line collection and permission ------------------------------------------------------

namespace {

bool Upper(char c, char u) { return c == u || c == u + ('a' - 'A'); }

// Sets the length to 0, so SaveLastCmd has to copy the line before this runs.
void FreeLine() {
  p_atp_ReceivedCommand = nullptr;
  v_atp_LengthReceivedCommand = 0;
  s_atp_Flags.v_ATFound = 0;
}

void SaveLastCmd() {
  if (v_LineIsRest) return;  // "A/" repeats the whole line
  if (v_atp_LengthReceivedCommand >= 2 && a_Line[0] != 0 && Upper(a_Line[0], 'A') && a_Line[1] == '/' &&
      v_LastCmdLength == 0)
    return;  // "A/" with nothing to repeat is not a line to repeat
  std::memcpy(a_LastCmd, a_Line, v_atp_LengthReceivedCommand);
  v_LastCmdLength = v_atp_LengthReceivedCommand;
  a_LastCmd[v_LastCmdLength] = 0;
  p_LastCmd = a_LastCmd;
}

// Every S5 removes itself and the character before it.
u16 Edit(char* pp_Text, u16 vp_Length) {
  // Works in place, since n never passes i. With S5=8, "ATX", 8, "I" becomes "ATI"; an S5 with
  // nothing before it just disappears.
  const char vl_S5 = static_cast<char>(atp_S5());
  u16 n = 0;
  for (u16 i = 0; i < vp_Length; ++i) {
    if (pp_Text[i] == vl_S5) {
      if (n != 0) --n;
    } else {
      pp_Text[n++] = pp_Text[i];
    }
  }
  return n;
}

// After the line has run (or failed): the result unless suppressed, the
// last line kept, the buffer freed, the next state.
const t_OperationDescriptor* LineDone() {
  SaveLastCmd();
  atp1_171SaveSettings();
  // Other return states mean the answer comes later or the caller has its own, so no final result
  // is sent here.
  if (v_atp_ReturnState == ATP_RET_DONE && v_atp_Result != ATP_NO_FINAL_RESULT)
    atp1_102SendResult(v_atp_Result, v_atp_ErrorType);
  // A line that ends with no final result still ends: ATPCTM's next line
  // may come.
  if ((v_atp_ReturnState == ATP_RET_DONE || v_atp_ReturnState == ATP_RET_BLOCKED) && !v_EndSent &&
      v_RestLength == 0)
    atp1_CommandEnd(ATP_NO_FINAL_RESULT);
  // Reset after use, so that the next line's plain ERROR does not come out as a +CME or +CMS
  // error.
  v_atp_ErrorType = ATP_ERR_PLAIN;
  FreeLine();
  return atp1_NextState();
}

}  // namespace

// The pointer leads into the static buffer and is good until the next line is saved. Length 0
// means there is nothing to repeat.
u16 atp1_LastCmd(const char** pp_Line) {
  *pp_Line = a_LastCmd;
  return v_LastCmdLength;
}

void atp1_168SendMapiAtpGetPermissionInd(u8 vp_EventDescription, void*) {
  // Recorded before the request leaves, so the answer finds it outstanding.
  s_Permission = {vp_EventDescription, State(), nullptr};
  v_PermissionOutstanding = true;
  t_atp_GetPermissionInd sl_Ind{};
  sl_Ind.v_EventDescription = vp_EventDescription;
  atp_Out(PROCESS_MMI, MAPI_ATP_GET_PERMISSION_IND, sl_Ind);
}

// Gathers one line from pieces of any size. Null with nothing sent means more input is needed or
// the input was ignored. A complete line is not parsed here: it stays in a_Line until the MMI
// answers and atp1_PermissionRsp runs it.
const t_OperationDescriptor* atp1_CollectLine(const u8* pp_Data, u16 vp_Length) {
  const u8 vl_S3 = atp_S3();
  const bool vl_HasS3 = std::memchr(pp_Data, vl_S3, vp_Length) != nullptr;
  v_atp_ReturnState = ATP_RET_DONE;
  v_atp_AddInfo = 0;
  u16 p = 0;
  if (s_atp_Flags.v_ATFound == 0) {
    while (p < vp_Length && (pp_Data[p] == ' ' || pp_Data[p] == '\t')) ++p;
    const u16 vl_Left = static_cast<u16>(vp_Length - p);
    bool vl_Start = false;
    if (vl_Left >= 2 && s_atp_Flags.v_ACharFound == 0 && Upper(static_cast<char>(pp_Data[p]), 'A') &&
        (Upper(static_cast<char>(pp_Data[p + 1]), 'T') || pp_Data[p + 1] == '/'))
      vl_Start = true;
    else if (vl_Left == 1 && s_atp_Flags.v_ACharFound == 0 && Upper(static_cast<char>(pp_Data[p]), 'A')) {
      // The PC may send "A" and "T" in separate pieces. The "A" is only remembered; when "T+CSQ"
      // follows it is put back in front and the line reads "AT+CSQ".
      s_atp_Flags.v_ACharFound = 1;
      return nullptr;
    } else if (vl_Left == 0) {
      s_atp_Flags.v_ACharFound = 0;
    }
    if (!vl_Start && s_atp_Flags.v_ACharFound != 0 && vl_Left >= 1 &&
        (Upper(static_cast<char>(pp_Data[p]), 'T') || pp_Data[p] == '/'))
      vl_Start = true;
    // Input that does not begin a command is ignored without an answer.
    if (!vl_Start) {
      s_atp_Flags.v_ATFound = 0;
      return nullptr;
    }
    s_atp_Flags.v_ATFound = 1;
    p_atp_ReceivedCommand = a_Line;
    v_atp_LengthReceivedCommand = 0;
    if (s_atp_Flags.v_ACharFound != 0) {
      s_atp_Flags.v_ACharFound = 0;
      a_Line[v_atp_LengthReceivedCommand++] = 'A';
    }
  }
  bool vl_Error = false;
  const u16 vl_Piece = static_cast<u16>(vp_Length - p);
  if (v_atp_LengthReceivedCommand + vl_Piece < ATP_LINE_SIZE - 1) {
    std::memcpy(a_Line + v_atp_LengthReceivedCommand, pp_Data + p, vl_Piece);
    // The whole line is edited again with each piece, so a backspace at the start of this piece
    // can delete a character of the previous one.
    v_atp_LengthReceivedCommand = Edit(a_Line, static_cast<u16>(v_atp_LengthReceivedCommand + vl_Piece));
    // Backspaces have eaten into the "AT". With one character left the search goes on as after a
    // lone "A"; with none it starts afresh.
    if (v_atp_LengthReceivedCommand < 2) {
      s_atp_Flags.v_ACharFound = v_atp_LengthReceivedCommand == 1 ? 1 : 0;
      FreeLine();
      return nullptr;
    }
  } else if (vl_HasS3) {
    // The line is too long: just its first two characters and S3 are kept, and it ends in ERROR
    // without reaching the parser. While no S3 has come, further pieces that do not fit are
    // dropped and collection continues.
    a_Line[2] = static_cast<char>(vl_S3);
    v_atp_LengthReceivedCommand = 3;
    vl_Error = true;
  }
  a_Line[v_atp_LengthReceivedCommand] = 0;
  const bool vl_Repeat = Upper(a_Line[0], 'A') && a_Line[1] == '/';
  // "A/" runs at once, while an "AT" line waits for S3.
  if (!vl_HasS3 && !vl_Repeat) return nullptr;
  if (!vl_Error && !v_PermissionOutstanding) {
    // Opens a period in which v_atp_InhibitAbort is set; atp1_10AbortTimer ends it.
    RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATP_CMD_ABORT_TIMER), atp9_Task(), ATP_CMD_ABORT_TICKS,
                  RTK_TIMER_ONE_SHOT, 0);
    v_atp_InhibitAbort = 1;
    atp1_168SendMapiAtpGetPermissionInd(0, nullptr);
    return nullptr;
  }
  // Reached when the line was too long or an earlier permission request is still unanswered.
  v_atp_Result = ATP_ERROR;
  return LineDone();
}

const t_OperationDescriptor* atp1_PermissionRsp(u8 vp_InhibitActions) {
  // An answer nobody is waiting for must not run a line that is still being collected.
  if (!v_PermissionOutstanding) return nullptr;
  v_PermissionOutstanding = false;
  s_Permission = {};
  // The line was freed meanwhile, for instance by a new connection, so there is nothing to run.
  if (p_atp_ReceivedCommand == nullptr) return nullptr;
  const u8 vl_Sms = v_atp_GetSMSMsg;
  v_atp_Result = atp2_1ParseLine(vp_InhibitActions);
  // A command may have opened SMS text entry. ATPCTM has to know before the PC's next input is
  // handled.
  if (vl_Sms != v_atp_GetSMSMsg) atp1_170SendConfig();
  const u8 vl_Result = v_atp_Result;
  const t_OperationDescriptor* pl_Next = LineDone();
  // CONNECT leads to the data state whatever atp1_NextState has chosen.
  if (vl_Result == ATP_CONNECT) pl_Next = a_atp_Data;
  return pl_Next;
}

// ---- SMS text entry -----------------------------------------------------------------------------

const t_OperationDescriptor* atp1_SmsText(const u8* pp_Data, u16 vp_Length) {
  const u8 vl_S3 = atp_S3();
  // One ending counts per piece: S3 goes before Ctrl-Z, and Ctrl-Z before Esc.
  const bool vl_Cr = std::memchr(pp_Data, vl_S3, vp_Length) != nullptr;
  const bool vl_Ctrlz = !vl_Cr && std::memchr(pp_Data, k_Ctrlz, vp_Length) != nullptr;
  const bool vl_Esc = !vl_Cr && !vl_Ctrlz && std::memchr(pp_Data, k_Esc, vp_Length) != nullptr;
  // Cleared in advance so that the configuration sent on the ending paths reports text entry as
  // over. The paths that go on with the text set it again.
  v_atp_GetSMSMsg = 0;
  if (!v_SmsActive) {
    v_SmsActive = true;
    v_SmsLength = 0;
  }
  // A piece that would overfill the buffer is dropped. If it also holds Ctrl-Z or Esc, the entry
  // ends in ERROR; otherwise the text collected so far is kept.
  if (v_SmsLength + vp_Length < ATP_MAX_DATA) {
    std::memcpy(a_Sms + v_SmsLength, pp_Data, vp_Length);
    v_SmsLength = static_cast<u16>(v_SmsLength + vp_Length);
  } else if (vl_Ctrlz || vl_Esc) {
    v_SmsActive = false;
    v_SmsLength = 0;
    atp1_170SendConfig();
    atp1_102SendResult(ATP_ERROR, ATP_ERR_PLAIN);
    return a_atp_Idle;
  }
  const bool vl_TextMode = atp_GetField(ATP_BLOCK_BITS2, ATP_BIT_CMGF, 1) != 0;
  // Backspace editing applies in text mode only; in the other mode the characters are kept as
  // received.
  if (vl_TextMode) v_SmsLength = Edit(a_Sms, v_SmsLength);
  if (vl_Cr) {
    if (v_SmsLength < ATP_MAX_DATA) a_Sms[v_SmsLength++] = static_cast<char>(atp_S4());
    u16 n = Crlf(0);
    a_atp_Result[n++] = '>';
    a_atp_Result[n++] = ' ';
    // Set before the prompt is sent, because atp1_ControlByte looks at it when working out carrier
    // detect.
    v_atp_GetSMSMsg = 1;
    atp3_200SendDataReq(n);
    return nullptr;
  }
  if (vl_Esc) {
    v_SmsActive = false;
    v_SmsLength = 0;
    atp3_200SendDataReq(Crlf(0));
    atp1_170SendConfig();
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
    return a_atp_Idle;
  }
  if (vl_Ctrlz) {
    // The text ends before the first Ctrl-Z: "Hello" followed by 0x1A gives length 5, and anything
    // behind it is discarded.
    const char* pl_End = static_cast<const char*>(std::memchr(a_Sms, k_Ctrlz, v_SmsLength));
    const u16 vl_Text = pl_End != nullptr ? static_cast<u16>(pl_End - a_Sms) : v_SmsLength;
    v_SmsActive = false;
    v_SmsLength = 0;
    atp1_170SendConfig();
    // The longest text accepted is 321 characters in text mode and 351 otherwise.
    if ((vl_TextMode && vl_Text >= 322) || (!vl_TextMode && vl_Text >= 352)) {
      atp1_102SendResult(ATP_ERROR, ATP_ERR_PLAIN);
      return a_atp_Idle;
    }
    a_Sms[vl_Text] = 0;
    // The handler's return value has its own meaning here: ATP_RET_DONE goes on to wait for the
    // supervisor, ATP_RET_SENT ends in an error result, and any other value opens text entry
    // again.
    const u8 vl_Ret = p_atp_SmsTextHandler(a_Sms, vl_Text);
    if (vl_Ret == ATP_RET_DONE) return a_atp_SpvWait;
    if (vl_Ret == ATP_RET_SENT) {
      atp1_102SendResult(ATP_ERROR, v_atp_ErrorType);
      return a_atp_Idle;
    }
    v_atp_GetSMSMsg = 1;
    atp1_170SendConfig();
    return nullptr;
  }
  v_atp_GetSMSMsg = 1;
  return nullptr;
}

// ---- Serial input -----------------------------------------------------------------------------------

const t_OperationDescriptor* atp1_0SerialInput(t_RtkObject* pp_Object) {
  t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_mis_DataInd)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_SHORT_MSG);
    return nullptr;
  }
  const auto* pl_Ind = reinterpret_cast<const t_mis_DataInd*>(pl_Msg);
  // Taken from each message, so the answers go back on the transaction the input came from.
  s_atp_RcvObject.v_ManTransactionId = pl_Ind->v_ManTransactionId;
  u16 vl_Len = pl_Ind->v_Length;
  const u16 vl_Avail = static_cast<u16>(pl_Msg->v_Length - sizeof(t_mis_DataInd));
  // The length given in the message is cut to the bytes that really follow the header.
  if (vl_Len > vl_Avail) vl_Len = vl_Avail;
  // A list or a file transfer takes the PC's bytes as they come.
  if (pl_Msg->v_OperationType == MOBI_MIS_DATA_IND && (gv_atp_FileUpDownCheck != 0 || gv_atp_FileListDownCheck != 0))
    return atp6_FileData(reinterpret_cast<const u8*>(pl_Ind + 1), vl_Len);
  if (vl_Len > ATP_MAX_DATA) vl_Len = ATP_MAX_DATA;
  const u8* pl_Data = reinterpret_cast<const u8*>(pl_Ind + 1);
  if (pl_Msg->v_OperationType == MAPI_ATPCTM_CMD_COMPLETE_REQ) {
    // Both flags belong to one line, so they are set afresh whenever a complete line is handed in.
    v_LineIsRest = pl_Ind->v_ControlByte == k_RestControl;
    v_EndSent = false;
  }
  if (pl_Msg->v_OperationType == MOBI_MIS_DATA_IND) {
    // The raw bytes from MIS are only echoed, and used as SMS text during text entry. Command
    // lines come separately from ATPCTM, so without text entry the work ends after the echo.
    std::memcpy(a_atp_Result, pl_Data, vl_Len);
    if (atp_GetField(ATP_BLOCK_PROFILE, ATP_BIT_ECHO, 1) != 0) {
      const bool vl_Open = v_InfoOpen;  // the echo is the PC's own line
      atp3_200SendDataReq(vl_Len);
      v_InfoOpen = vl_Open;
    }
    if (v_atp_GetSMSMsg == 0) return nullptr;
  }
  if (v_atp_GetSMSMsg != 0) return atp1_SmsText(pl_Data, vl_Len);
  return atp1_CollectLine(pl_Data, vl_Len);
}

// ---- Connection ---------------------------------------------------------------------------------------

namespace {

// One-shot: whoever handles the expiry must start it again to keep the repetition going.
void StartConnectTimer() {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, ATP_CONNECT_DISCONNECT_TIMER), atp9_Task(),
                ATP_CONNECT_DISCONNECT_TICKS, RTK_TIMER_ONE_SHOT, 0);
}
void StopTimer(t_OperationType vp_Op) { RtkStopTimer(rtk_TimerIdentity(0, PROCESS_ATPCTM, vp_Op)); }

void SendConnectInd() {
  t_atp_MediumInd sl_Ind{};
  sl_Ind.v_Medium = s_atp_RcvObject.v_Medium;
  v_atp_MapiConnectionTimerStatus = 0;
  atp_Out(PROCESS_MMI, MAPI_ATP_CONNECT_IND, sl_Ind);
}
void SendDisconnectInd() {
  t_atp_DisconnectInd sl_Ind{};
  sl_Ind.v_CauseSelect = 18;
  sl_Ind.v_Cause = 130;
  sl_Ind.v_Medium = s_atp_RcvObject.v_Medium;
  v_atp_MapiConnectionTimerStatus = 1;
  // With the link already gone the call id status is reset too, so atp1_6DisconnectInd clears the
  // transaction id before calling this.
  if (s_atp_RcvObject.v_ManTransactionId == ATP_NO_TRANSACTION) v_atp_CallIdStatus = 0;
  atp_Out(PROCESS_MMI, MAPI_ATP_DISCONNECT_IND, sl_Ind);
}

}  // namespace

void atp1_StartConnectTimer() { StartConnectTimer(); }
void atp1_StopTimer(t_OperationType vp_Op) { StopTimer(vp_Op); }
void atp1_SendDisconnectInd() { SendDisconnectInd(); }

namespace {

// Leaves s_atp_RcvObject alone, since atp1_1ConnectInd fills it just before. A permission request
// still open is not withdrawn, but FreeLine makes its late answer find no line.
void ResetVariables() {
  FreeLine();
  v_atp_CallIdStatus = 0;
  s_atp_Flags = {};
  v_atp_ReturnState = v_atp_Result = 0;
  atp6_EndFileTransfer();
  p_atp_StateAfterOverflow = nullptr;
  s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_NB_COMMANDS;
  v_atp_ErrorType = 0;
  v_atp_AddInfo = 0;
  v_atp_autobauding = 0;
  v_atp_GetSMSMsg = 0;
  v_SmsActive = false;
  v_SmsLength = 0;
  s_atp_TxBuffer = {};
  v_atp_ResultCode = ATP_NO_RESULT_HELD;
}

}  // namespace

const t_OperationDescriptor* atp1_1ConnectInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < offsetof(t_mis_ConnectInd, a_DeviceInfo)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_SHORT_MSG);
    return nullptr;
  }
  const auto* pl_Ind = reinterpret_cast<const t_mis_ConnectInd*>(pl_Msg);
  s_atp_RcvObject.v_ManTransactionId = pl_Ind->v_ManTransactionId;
  // An object type outside the table gives MIS_NO_PROTOCOL instead of reading past its end.
  s_atp_RcvObject.v_Medium =
      pl_Ind->v_ObjectType < MIS_NB_OBJECTS ? a_mis_ObjectTable[pl_Ind->v_ObjectType].v_Protocol : MIS_NO_PROTOCOL;
  s_atp_RcvObject.v_RemotePacketSize = pl_Ind->v_PacketSize;
  ResetVariables();
  if (v_atp_FirstStart != 0) atp1_103LoadContexts();
  // Follows the reset, so that ATPCTM gets the new transaction id together with text entry
  // switched off.
  atp1_170SendConfig();
  t_mis_Port sl_Rsp{};
  sl_Rsp.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
  atp_Out(PROCESS_MIS, MOBI_MIS_CONNECT_RSP, sl_Rsp);
  SendConnectInd();
  // Until the MMI accepts or rejects, each expiry repeats the connect indication.
  StartConnectTimer();
  return nullptr;
}

const t_OperationDescriptor* atp1_2ConnectRsp(t_RtkObject*) {
  // A disconnection was announced after the connect indication, so this acceptance is out of date.
  if (v_atp_MapiConnectionTimerStatus == 1) return a_atp_Init;
  StopTimer(ATP_CONNECT_DISCONNECT_TIMER);
  if (v_atp_MtCallAwait != 0 && v_atp_CurrentCallStatus == ATP_CALL_ALERTING) atp1_RingNow();
  v_atp_MtCallAwait = 0;
  if (State() == a_atp_Obex) atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  return a_atp_Idle;
}

const t_OperationDescriptor* atp1_3ConnectRjt(t_RtkObject*) {
  if (v_atp_MapiConnectionTimerStatus == 1) return a_atp_Init;
  // A rejection is not final: on expiry atp1_4ConnectTimer asks the MMI again.
  StartConnectTimer();
  if (State() == a_atp_Obex) atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
  return a_atp_Blocked;
}

const t_OperationDescriptor* atp1_4ConnectTimer(t_RtkObject*) {
  if (s_atp_RcvObject.v_ManTransactionId == ATP_NO_TRANSACTION) {
    StopTimer(ATP_RING_TIMER);
    StopTimer(ATP_COMPLETION_TIMER);
  }
  // Restarted on each expiry, so the last indication is repeated until an answer stops the timer.
  StartConnectTimer();
  if (v_atp_MapiConnectionTimerStatus == 1) {
    SendDisconnectInd();
    return nullptr;
  }
  SendConnectInd();
  return a_atp_Init;
}

const t_OperationDescriptor* atp1_5DisconnectRsp(t_RtkObject*) {
  const t_OperationDescriptor* pl_State = State();
  if (pl_State == a_atp_Blocked && v_atp_MapiConnectionTimerStatus == 1) {
    // The MMI has taken note of the disconnection. Back at 0, the next expiry sends a connect
    // indication instead of another disconnect.
    v_atp_MapiConnectionTimerStatus = 0;
    StartConnectTimer();
  } else if (pl_State == a_atp_Init) {
    StopTimer(ATP_CONNECT_DISCONNECT_TIMER);
  }
  return nullptr;
}

const t_OperationDescriptor* atp1_6DisconnectInd(t_RtkObject* pp_Object) {
  const t_OperationDescriptor* pl_State = State();
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // Here the trouble was not reported by MIS, so MIS must be told to close the link. This has to
  // happen while the transaction id is still known.
  if (pl_Msg->v_OperationType == APPI_ACC_ERROR_IND && s_atp_RcvObject.v_ManTransactionId != ATP_NO_TRANSACTION) {
    t_mis_Port sl_Req{};
    sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
    atp_Out(PROCESS_MIS, MOBI_MIS_DISCONNECT_REQ, sl_Req);
  }
  atp6_EndFileTransfer();
  v_RestLength = 0;
  v_atp_PdpOpen = 0;
  v_atp_PCDisconnectCallId = v_atp_CurrentCallId != ATP_NO_CALL ? v_atp_CurrentCallId : 16;
  // An alerting call is not ended just because the PC has gone.
  if (v_atp_CurrentCallId != ATP_NO_CALL && v_atp_CurrentCallStatus != ATP_CALL_ALERTING) atp5_108DisconnectCall();
  if (atp1_166CountOpenedCtxt() != 0) {
    // The PC's PPP sessions end with the link.
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction | 1);
    atp5_133CloseAllContexts();
  }
  StopTimer(ATP_RING_TIMER);
  StopTimer(ATP_COMPLETION_TIMER);
  StopTimer(ATP_CONNECT_DISCONNECT_TIMER);
  s_atp_RcvObject.v_ManTransactionId = ATP_NO_TRANSACTION;
  // In the blocked state the MMI gets no disconnect indication and the timer stays stopped.
  if (pl_State != a_atp_Blocked) {
    SendDisconnectInd();
    StartConnectTimer();
  }
  v_atp_SwitchProto = 0;
  // Output the PC has not read yet is discarded.
  s_atp_TxBuffer = {};
  atp1_170SendConfig();
  return a_atp_Init;
}

const t_OperationDescriptor* atp1_7SwitchOffReq(t_RtkObject*) {
  atp_Out(PROCESS_MMI, MAPI_ATP_SWITCH_OFF_CNF, t_MsgHeader{});
  if (State() != a_atp_Init && s_atp_RcvObject.v_ManTransactionId != ATP_NO_TRANSACTION) {
    t_mis_Port sl_Req{};
    sl_Req.v_ManTransactionId = s_atp_RcvObject.v_ManTransactionId;
    atp_Out(PROCESS_MIS, MOBI_MIS_DISCONNECT_REQ, sl_Req);
    s_atp_RcvObject.v_ManTransactionId = ATP_NO_TRANSACTION;
  }
  return a_atp_Init;
}

const t_OperationDescriptor* atp1_8KillComReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  t_atp_MediumInd sl_Cnf{};  // {com id}
  // A message too short to hold a field counts as having 0 there.
  sl_Cnf.v_Medium = pl_Msg->v_Length > offsetof(t_atp_KillComReq, v_ComId)
                        ? reinterpret_cast<const t_atp_KillComReq*>(pl_Msg)->v_ComId
                        : 0;
  const u8 vl_KillType = pl_Msg->v_Length > offsetof(t_atp_KillComReq, v_KillType)
                            ? reinterpret_cast<const t_atp_KillComReq*>(pl_Msg)->v_KillType
                            : 0;
  bool vl_Pending = false;
  if (v_atp_CurrentCallId != ATP_NO_CALL && v_atp_CurrentCallStatus != 0) {
    // The call's end confirms the kill.
    s_atp_Flags.v_DisconnectionType = vl_KillType;
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction | 2);
    atp5_108DisconnectCall();
    vl_Pending = true;
  }
  if (atp1_166CountOpenedCtxt() != 0) {
    v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction | 2);
    atp5_133CloseAllContexts();
    vl_Pending = true;
  }
  // Confirmed at once only if there was neither a call nor a context to close.
  if (!vl_Pending) atp_Out(PROCESS_MMI, MAPI_ATP_KILL_COM_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* atp1_9GetPermissionRsp(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8 vl_Inhibit = pl_Msg->v_Length > offsetof(t_atp_GetPermissionRsp, v_InhibitActions)
                            ? reinterpret_cast<const t_atp_GetPermissionRsp*>(pl_Msg)->v_InhibitActions
                            : 0;
  return atp1_PermissionRsp(vl_Inhibit);
}

const t_OperationDescriptor* atp1_10AbortTimer(t_RtkObject*) {
  v_atp_InhibitAbort = 0;
  return nullptr;
}

const t_OperationDescriptor* atp1_11SimCard(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  gv_atp_SIMCheckFlag = pl_Msg->v_OperationType == APPI_ACC_SIM_CARD_IN_IND ? 0 : 1;
  const u8 vl_Cause = pl_Msg->v_Length > offsetof(t_acc_AppiSimCardInd, v_StartupCause)
                          ? reinterpret_cast<const t_acc_AppiSimCardInd*>(pl_Msg)->v_StartupCause
                          : 0;
  // Cause 128 keeps the present settings. Any other, including 0 for a message without the field,
  // restores the defaults.
  if (vl_Cause != 128) atp1_101SetDefaultRegistersValue(false);
  return nullptr;
}

const t_OperationDescriptor* atp1_12SimConfig(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length > offsetof(t_acc_AppiOneByte, v_Value))
    v_dsm_TestSimCard = reinterpret_cast<const t_acc_AppiOneByte*>(pl_Msg)->v_Value != 0 ? 1 : 0;
  return nullptr;
}

const t_OperationDescriptor* atp1_13QueryState(t_RtkObject*) {
  t_atpctm_MapiQueryAtpStateCnf sl_Cnf{};
  sl_Cnf.v_CurrentState = atp1_StateCode(State());
  atp_Out(PROCESS_ATPCTM, MAPI_ATPCTM_QUERY_ATP_STATE_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* atp1_14SendString(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_Length < sizeof(t_atpctm_MapiSendStringReq)) return nullptr;
  const auto* pl_Req = reinterpret_cast<const t_atpctm_MapiSendStringReq*>(pl_Msg);
  // Type 0 carries text to pass on to the PC, 4 and 5 ask for ERROR, and other values are ignored.
  if (pl_Req->v_ErrorType == 0) {
    u16 n = pl_Req->v_Length;
    const u16 vl_Avail = static_cast<u16>(pl_Msg->v_Length - sizeof(t_atpctm_MapiSendStringReq));
    if (n > vl_Avail) n = vl_Avail;
    if (n > ATP_RESULT_SIZE) n = ATP_RESULT_SIZE;
    std::memcpy(a_atp_Result, pl_Req + 1, n);
    atp3_200SendDataReq(n);
  } else if (pl_Req->v_ErrorType == 4 || pl_Req->v_ErrorType == 5) {
    atp1_102SendResult(ATP_ERROR, ATP_ERR_PLAIN);
  }
  return nullptr;
}

const t_OperationDescriptor* atp1_15StatusInd(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  // The message must reach at least to the status value, the last field read here.
  if (pl_Msg->v_Length < offsetof(t_mis_StatusInd, v_StatusValue) + 1) return nullptr;
  const auto* pl_Ind = reinterpret_cast<const t_mis_StatusInd*>(pl_Msg);
  if (pl_Ind->v_StatusSelect != MIS_SELECT_ESCAPE) return nullptr;
  const bool vl_Data = State() == a_atp_Data;
  if (pl_Ind->v_StatusValue == MIS_ESCAPE_DTR) {
    // The profile decides what a drop of DTR does: 0 ignores it, 1 returns to command mode and
    // leaves the call status as it is, and other values also clear the call and close the
    // contexts.
    switch (atp_GetField(ATP_BLOCK_PROFILE, ATP_SHIFT_DTR, 2)) {
      case 0:
        return nullptr;
      case 1:
        atp1_108SwitchMode(MIS_MODE_COMMAND_VALUE);
        if (!vl_Data) return nullptr;
        // Sent while the state is still a_atp_Data: atp1_102SendResult checks for that to release
        // the short messages held during data mode.
        atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
        return a_atp_Idle;
      default:
        s_atp_Flags.v_DisconnectionType = 1;
        v_atp_CurrentCallStatus = 0;
        v_atp_PdpOpen = 0;
        if (atp1_166CountOpenedCtxt() != 0) {
          // The PC's PPP sessions end with the line.
          v_atp_PDP_ClosingAction = static_cast<u8>(v_atp_PDP_ClosingAction | 1);
          atp5_133CloseAllContexts();
        }
        atp1_108SwitchMode(MIS_MODE_COMMAND_VALUE);
        return vl_Data ? a_atp_Idle : nullptr;
    }
  }
  if (pl_Ind->v_StatusValue == MIS_ESCAPE_PLUS) {
    // The switch comes first, so that the OK reaches MIS after the request for command mode.
    atp1_108SwitchMode(MIS_MODE_COMMAND_VALUE);
    atp1_102SendResult(ATP_OK, ATP_ERR_PLAIN);
    return vl_Data ? a_atp_Idle : nullptr;
  }
  return nullptr;
}

const t_OperationDescriptor* atp1_16DataToSendCnf(t_RtkObject*) {
  // Must come first: with p_Buffer still set, atp1_102SendResult below would only hold the result
  // again.
  s_atp_TxBuffer = {};
  const t_OperationDescriptor* pl_Next;
  if (gv_atp_FileUpDownCheck != 0 || gv_atp_FileListDownCheck != 0) {
    pl_Next = a_atp_Idle;
  } else if (p_atp_StateAfterOverflow != nullptr) {
    pl_Next = p_atp_StateAfterOverflow;
    p_atp_StateAfterOverflow = nullptr;
  } else {
    pl_Next = State() == a_atp_Overflow ? Precedent() : nullptr;
  }
  if (v_atp_ResultCode < ATP_NO_RESULT_HELD) {
    const u8 vl_Code = v_atp_ResultCode;
    // A held result is sent once; then the interpreter goes to idle even if another state was
    // remembered.
    v_atp_ResultCode = ATP_NO_RESULT_HELD;
    if (v_atp_ReturnState != ATP_RET_SENT) atp1_102SendResult(vl_Code, v_atp_RspType);
    pl_Next = a_atp_Idle;
  }
  return pl_Next;
}

const t_OperationDescriptor* atp1_17ProtSwitchRsp(t_RtkObject*) {
  atp1_102SendResult(ATP_CONNECT, ATP_ERR_PLAIN);
  // Cleared only after the result is out. While it is set, CONNECT carries no rate and does not
  // switch MIS to the CSD mode.
  v_atp_SwitchProto = 0;
  return a_atp_Obex;
}

const t_OperationDescriptor* atp1_18Consume(t_RtkObject*) { return nullptr; }

// Unexpected operation types of the interpreter's own families are
// reported; the indications of the families whose handlers come with later
// parts are taken without a word.
const t_OperationDescriptor* atp1_19Default(t_RtkObject* pp_Object) {
  u16 vl_Op = 0;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE) vl_Op = pp_Object->u_ReceivedObj.p_MessageAddress->v_OperationType;
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) vl_Op = static_cast<u16>(pp_Object->u_ReceivedObj.v_TimerID);
  // The high byte of an operation type is its family: 0x1305 belongs to family 0x13.
  const u8 vl_Family = static_cast<u8>(vl_Op >> 8);
  if (vl_Family == 0x13 || vl_Family == 0x34 || vl_Family == 0x35)
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_UNEXPECTED);
  return nullptr;
}

void atp1_100InitInstance() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_ATP_PS, &vl_Instance);
  s_atp_RcvObject = {ATP_NO_TRANSACTION, 0, 0};
  v_atp_CallIdStatus = v_atp_CurrentCallStatus = 0;
  v_atp_MapiConnectionTimerStatus = 0;
  v_PermissionOutstanding = false;
  v_InfoOpen = v_LineIsRest = false;
  v_RestLength = 0;
  v_LastCmdLength = 0;
  p_LastCmd = nullptr;
  // No card is assumed until APPI_ACC_SIM_CARD_IN_IND arrives.
  gv_atp_SIMCheckFlag = 1;
  s_atp_CurrentCommandInfo.v_CurrentCommand = ATP_NB_COMMANDS;
  atp1_133InitCallVariable();
  std::memset(a_atp_DTMF, 0, sizeof a_atp_DTMF);
  s_atp_SavedParams = {};
  // Makes the first connection load the stored contexts.
  v_atp_FirstStart = 1;
  v_atp_GPRS_Attach_State = v_atp_ActionUponAttach = v_atp_PDP_ClosingAction = v_atp_ActivationError = 0;
}

u8 atp1_StateCode(const t_OperationDescriptor* pp_State) {
  if (pp_State == a_atp_Init) return 0;
  if (pp_State == a_atp_Idle) return 1;
  if (pp_State == a_atp_SpvWait) return 2;
  if (pp_State == a_atp_Blocked) return 3;
  if (pp_State == a_atp_Overflow) return 4;
  if (pp_State == a_atp_Data) return 5;
  // Everything else, a_atp_Obex included.
  return 6;
}

// ---- Data facilities ------------------------------------------------------------

// Bit 7 of word 4 of the setup block.
s32 atp1_155ToggleDataManagement() {
  // A byte offset: word 4 of 4-byte words starts at byte 16.
  enum : u16 { SETUP_WORD_4 = 16 };
  enum : u32 { DATA_FACILITIES = 1u << 7 };
  u8* p = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_SETUP);
  if (p == nullptr) return -1;
  // Flips just this bit; the other facilities in the word stay as they are.
  const u32 w = rtk_GetBe32(p + SETUP_WORD_4) ^ DATA_FACILITIES;
  rtk_PutBe32(p + SETUP_WORD_4, w);
  // Saved at once and not marked dirty, so the change does not depend on a command line ending.
  hfd2_31SaveBlockNameInRamImage(ATP_BLOCK_SETUP, p);
  // Returns the new setting: 1 for on, 0 for off. The -1 above means that the block could not be
  // read and nothing was changed.
  return (w & DATA_FACILITIES) != 0 ? 1 : 0;
}
