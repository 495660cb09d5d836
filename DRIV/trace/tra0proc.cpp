// Trace process: the control table, the kernel's hooks, the application
// records and the PC's configuration requests.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "din3gd.h"
#include "dsp.h"
#include "mms.h"
#include "rtke.h"
#include "trace.h"

// Turns kernel dispatches, timeouts and application output into trace records, and applies the
// PC's requests to the control table. The hooks look up the process's entry, test its level, its
// operation list and the process filter, and hand what passes to Emit, which builds one record in
// the transport's buffer. The request handlers change the same table, so a request takes effect
// from the next hook call. Several of them answer with the whole configuration.
// tra12_0InitTraceModule has to run first, as it resets the table and the procedure trace state.
t_TCTEntry a_tra0_TCTList[TRA_TCT_ENTRIES];
bool gv_StartTransaction;
char tra1_trace_buffer[TRA_TEXT_BUFFER + 1];
// The last four characters are a placeholder that tra12_0InitTraceModule overwrites with hex
// digits, so text added after them would be overwritten instead.
char szTheTargetSWVersion[52] = "BASEBAND SW 01.00 DSP ----";
u8 v_tra_AutomaticStart;
const u8* p_tra_TraceParam;
u8 v_tra5_ProcTraceState;
u8 v_tra5_ProcTraceBusy;

namespace {

enum : u32 { TRACE_HEADER = 8, SYS_HEAD = 12, APPL_HEAD = 8, TIMEOUT_BODY = 8 };
enum : u16 { MAPI_DCM_START_TRANSACTION_REQ = 0x3100, TRANSACTION_CNF = 0x3101, TRANSACTION_ERR = 0x3102 };

// Procedure trace: the recorder would fill the addresses; without it the
// count stays 0 and no record is produced.
struct t_tra5_TraceMessage {
  u16 v_ProcessId;
  u16 v_spare_1;
  u32 vp_ProcedureAddress[TRA_PROC_ADDRESSES];
} vt_tra5_TraceMessage;
// Number of addresses held for the current process; 65535 marks a record already taken by
// ProcFlush.
u16 v_tra5_Count;

u8 ProcessOf(t_ProcessIdentity vp_Id) { return rtk_IdentityProcess(vp_Id); }
t_TCTEntry* Entry(u8 vp_Process) { return vp_Process < TRA_TCT_ENTRIES ? &a_tra0_TCTList[vp_Process] : nullptr; }

// One record: the trace header, then up to three parts.
void Emit(u16 vp_Op, const u8* pp_A, u32 vp_A, const u8* pp_B = nullptr, u32 vp_B = 0, const u8* pp_C = nullptr,
          u32 vp_C = 0) {
  // The sum is formed in 32 bits so that an oversized record is seen and dropped here instead of
  // wrapping in the 16-bit length field.
  const u32 vl_Length = TRACE_HEADER + vp_A + vp_B + vp_C;
  if (vl_Length > 0xFFFF) return;
  kidTra07_FlushL1Buffers();
  void* pl_Element = kidTra01_AllocateBuffer(static_cast<u16>(vl_Length));
  if (!pl_Element) return;
  u8 al_Header[TRACE_HEADER];
  rtk_PutBe16(al_Header, static_cast<u16>(vl_Length));
  rtk_PutBe16(al_Header + 2, PROCESS_TD_SC);
  // Left 0 because the sequence number is set when the record is closed.
  rtk_PutBe16(al_Header + 4, 0);
  rtk_PutBe16(al_Header + 6, vp_Op);
  kidTra01_FillBuffer(pl_Element, al_Header, TRACE_HEADER);
  if (vp_A) kidTra01_FillBuffer(pl_Element, pp_A, static_cast<s32>(vp_A));
  if (vp_B) kidTra01_FillBuffer(pl_Element, pp_B, static_cast<s32>(vp_B));
  if (vp_C) kidTra01_FillBuffer(pl_Element, pp_C, static_cast<s32>(vp_C));
  kidTra01_ExecuteBuffer(pl_Element);
}

// Sends the addresses collected for the last prepared process and ends that collection. A count of
// 0 or 65535 sends nothing but still clears the busy flag.
void ProcFlush() {
  if (v_tra5_ProcTraceState != 1 || !v_tra5_ProcTraceBusy) return;
  if (v_tra5_Count >= 1 && v_tra5_Count <= 65534) {
    u32 vl_Count = v_tra5_Count >= 30 ? u32{TRA_PROC_ADDRESSES} : v_tra5_Count;
    // From 30 addresses on, the last slot is given up for an end marker and the record has its
    // full size: 31 words, a body of 4 + 124 = 128 bytes. With 5 addresses the body is 24 bytes
    // and has no marker.
    if (v_tra5_Count >= 30) vt_tra5_TraceMessage.vp_ProcedureAddress[30] = 0xFFFFFFFF;
    v_tra5_Count = 65535;
    u8 al_Body[4 + 4 * TRA_PROC_ADDRESSES];
    rtk_PutBe16(al_Body, vt_tra5_TraceMessage.v_ProcessId);
    rtk_PutBe16(al_Body + 2, vt_tra5_TraceMessage.v_spare_1);
    for (u32 i = 0; i < vl_Count; ++i) rtk_PutBe32(al_Body + 4 + 4 * i, vt_tra5_TraceMessage.vp_ProcedureAddress[i]);
    Emit(TRA_IS_PROC_TRACE, al_Body, 4 + 4 * vl_Count);
  }
  v_tra5_ProcTraceBusy = 0;
}

void ProcPrepare(u16 vp_Process) {
  if (v_tra5_ProcTraceState != 1) return;
  // The previous process's addresses must go out before its number and count are overwritten.
  ProcFlush();
  vt_tra5_TraceMessage.v_ProcessId = vp_Process;
  v_tra5_Count = 0;
  v_tra5_ProcTraceBusy = 1;
}

// Notes a dispatch in a ring of 64 entries spread over parallel arrays. tra0_7TraceSysP1 calls it
// before any filter, so untraced processes appear here too. After slot 63 the index returns to 0
// and the oldest entry is overwritten.
void History(u32 vp_TxRx, u32 vp_TypeLen, u32 vp_Ptr) {
  const u8 i = static_cast<u8>(v_HistoryMsgIdx % TRA_HISTORY);
  v_HistoryFrame[i] = kidTra07_GetTime();
  v_HistoryTxRx[i] = vp_TxRx;
  v_HistoryTypeLen[i] = vp_TypeLen;
  v_HistoryMsgPtr[i] = vp_Ptr;
  v_HistoryMsgIdx = static_cast<u8>((i + 1) % TRA_HISTORY);
}

// The level decides how much of the body follows the 12-byte head: 1 none, 2 the whole body, 3 at
// most the entry's limit in units of 4 bytes. With a limit of 10, a 50-byte body is cut to 40. The
// process number indexes the table unchecked, so callers must have found its entry first.
void SendSys(const t_MsgHeader* pp_Msg, u8 vp_Process, u8 vp_OutPoint, u8 vp_Level) {
  const t_TCTEntry& e = a_tra0_TCTList[vp_Process];
  const u32 vl_Body = pp_Msg->v_Length > TRACE_HEADER ? pp_Msg->v_Length - TRACE_HEADER : 0;
  u32 vl_Length = 0;
  if (vp_Level == 2) vl_Length = vl_Body;
  if (vp_Level == 3) vl_Length = vl_Body < 4u * e.v_MaxOutputLengthSys ? vl_Body : 4u * e.v_MaxOutputLengthSys;
  u8 al_Head[SYS_HEAD];
  rtk_PutBe32(al_Head, kidTra07_GetTime());
  al_Head[4] = vp_OutPoint;
  al_Head[5] = 0;
  rtk_PutBe16(al_Head + 6, pp_Msg->s_Transmitter);
  rtk_PutBe16(al_Head + 8, pp_Msg->s_Receiver);
  rtk_PutBe16(al_Head + 10, pp_Msg->v_OperationType);
  Emit(TRA_SYS_SEND_TO_PC, al_Head, SYS_HEAD, reinterpret_cast<const u8*>(pp_Msg) + TRACE_HEADER, vl_Length);
}

// Process named by a request (its first body byte); null for a number
// without an entry.
t_TCTEntry* RequestEntry(t_RtkObject* pp_Object, const u8** pp_Body, u32* pp_Size) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  *pp_Body = reinterpret_cast<const u8*>(pl_Msg) + TRACE_HEADER;
  *pp_Size = pl_Msg->v_Length > TRACE_HEADER ? pl_Msg->v_Length - TRACE_HEADER : 0;
  // An empty body has no process byte to read, so it gives null just like a process number of 129
  // or more; the handlers then leave the table alone.
  return *pp_Size >= 1 ? Entry((*pp_Body)[0]) : nullptr;
}

// Bytes missing from a short request read as 0, so handlers need no length checks of their own.
u8 BodyByte(const u8* pp_Body, u32 vp_Size, u32 vp_Index) { return vp_Index < vp_Size ? pp_Body[vp_Index] : 0; }

}  // namespace

void tra0_ClearTable() {
  for (t_TCTEntry& e : a_tra0_TCTList) {
    e = t_TCTEntry{};
    e.v_Flags = TRA_ALL_OPERATIONS;
  }
}

// Reduces each entry to four bits: receive level set, send level set, application on, procedure
// trace on. The level's value, the limits and the event list are not kept, and entry 128 has no
// place in the 64 bytes. If processes 0 and 1 both have flags 0x88, each gives 2 and the first
// byte becomes 0x22.
void tra6_2TCT2EEPROM(u8* pp_Packed) {
  for (u32 p = 0; p < 128; ++p) {
    const u8 f = a_tra0_TCTList[p].v_Flags;
    const u8 n = static_cast<u8>((f & TRA_RX_LEVEL ? 1 : 0) | (f & TRA_TX_LEVEL ? 2 : 0) | (f & TRA_APPL_ON ? 4 : 0) |
                                 (f & TRA_PROC_ON ? 8 : 0));
    u8& b = pp_Packed[p / 2];
    // Each half is replaced separately; after both passes nothing of the buffer's former content
    // remains.
    b = p % 2 == 0 ? static_cast<u8>((b & 0x0F) | n << 4) : static_cast<u8>((b & 0xF0) | n);
  }
}

// Replaces v_Flags of entries 0 to 127 only; limits, event lists and entry 128 stay as they were.
void tra6_3EEPROM2TCT(const u8* pp_Packed) {
  for (u32 p = 0; p < 128; ++p) {
    const u8 n = p % 2 == 0 ? pp_Packed[p / 2] >> 4 : pp_Packed[p / 2] & 0x0F;
    u8 f = n & 3 ? static_cast<u8>(0x80 | (n & 3)) : 0;
    if (n & 4) f |= TRA_APPL_ON;
    if (n & 8) f |= TRA_PROC_ON;
    a_tra0_TCTList[p].v_Flags = f;
  }
}

bool tra0_11IsTraceRequired(u8 vp_Process, u16 vp_Operation) {
  const t_TCTEntry* e = Entry(vp_Process);
  if (!e) return false;
  if (e->v_Flags & TRA_ALL_OPERATIONS) return true;
  bool vl_Listed = false;
  for (u16 op : e->a_SystemEventList) vl_Listed |= op == vp_Operation;
  // The exclude flag inverts the list. With 0x3100 listed, 0x3100 alone passes when the flag is
  // clear, and everything but 0x3100 passes when it is set.
  return vl_Listed != ((e->v_Flags & TRA_EXCLUDE_LISTED) != 0);
}

// Limits the listed processes to the span of a transaction: a start request to one of them opens
// it, and a confirmation or error seen for an unlisted process closes it and is itself not traced.
// The call changes gv_StartTransaction, so callers put it last in their conditions; a message
// already rejected by level or operation neither opens nor closes the span.
bool tra0_15ProtocolSystemTraceFilter(u16 vp_Operation, u8 vp_Process) {
  if (!gv_ProtoSysTraOn) return true;
  bool vl_Listed = false;
  // The count is capped at the array's size, so a larger configured value cannot read past the
  // filter.
  const u32 n = gv_ProcessFilterSize < u32{MMS_PROCESS_FILTER} ? gv_ProcessFilterSize : u32{MMS_PROCESS_FILTER};
  for (u32 i = 0; i < n; ++i) vl_Listed |= a_Mms_ProcessFilter[i] == vp_Process;
  if (vl_Listed) {
    if (vp_Operation == MAPI_DCM_START_TRANSACTION_REQ) {
      gv_StartTransaction = true;
      return true;
    }
    return gv_StartTransaction;
  }
  if (vp_Operation == TRANSACTION_CNF || vp_Operation == TRANSACTION_ERR) {
    gv_StartTransaction = false;
    return false;
  }
  return true;
}

// Hook for an object about to be treated by its receiver. It notes the object in the history,
// traces it if the entry and filters allow, and only then starts a new address collection for the
// receiver. The previous process's address record therefore follows this record.
void tra0_7TraceSysP1(st_RtkObject* pp_Object) {
  if (pp_Object->v_TypeOfObj == RTK_OBJ_TIMER) {
    const t_TimerID vl_Timer = pp_Object->u_ReceivedObj.v_TimerID;
    // The timer identity carries the process in bits 16 to 23 and the operation in the low 16
    // bits: 0x00113B90 is process 17, operation 0x3B90.
    const u8 vl_Process = static_cast<u8>(vl_Timer >> 16);
    History(0xFFFF0000u + vl_Process, vl_Timer, 0);
    const t_TCTEntry* e = Entry(vl_Process);
    const u16 vl_Op = static_cast<u16>(vl_Timer);
    // A timeout has no sender, so a level in either direction is enough to trace it.
    if (e && (e->v_Flags & 0x0F) && tra0_11IsTraceRequired(vl_Process, vl_Op) &&
        tra0_15ProtocolSystemTraceFilter(vl_Op, vl_Process)) {
      u8 al_Body[TIMEOUT_BODY];
      rtk_PutBe32(al_Body, kidTra07_GetTime());
      rtk_PutBe32(al_Body + 4, vl_Timer);
      Emit(TRA_TIMEOUT_SEND_TO_PC, al_Body, TIMEOUT_BODY);
    }
    ProcPrepare(vl_Process);
    return;
  }
  if (pp_Object->v_TypeOfObj != RTK_OBJ_MESSAGE) return;
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (!pl_Msg) return;
  History(static_cast<u32>(pl_Msg->s_Transmitter) << 16 | pl_Msg->s_Receiver,
          static_cast<u32>(pl_Msg->v_OperationType) << 16 | pl_Msg->v_Length, rtk_PtrToU32(pl_Msg));
  const u8 vl_Process = ProcessOf(pl_Msg->s_Receiver);
  const t_TCTEntry* e = Entry(vl_Process);
  const u8 vl_Level = e ? e->v_Flags & TRA_RX_LEVEL : 0;
  if (vl_Level && tra0_11IsTraceRequired(vl_Process, pl_Msg->v_OperationType) &&
      tra0_15ProtocolSystemTraceFilter(pl_Msg->v_OperationType, vl_Process))
    SendSys(pl_Msg, vl_Process, vl_Level, vl_Level);
  ProcPrepare(vl_Process);
}

void tra0_6TraceSysP2(st_MsgHeader* pp_Message) {
  const u8 vl_Process = ProcessOf(pp_Message->s_Transmitter);
  // Done before the send record, so the addresses collected up to this send precede it in the
  // trace. Collection then starts afresh for the same sender.
  ProcPrepare(vl_Process);
  const t_TCTEntry* e = Entry(vl_Process);
  // The level stays unshifted as the output point, giving 4, 8 or 12 for sends against 1 to 3 for
  // receives; SendSys gets the shifted value as its level.
  const u8 vl_Out = e ? e->v_Flags & TRA_TX_LEVEL : 0;
  if (vl_Out && tra0_11IsTraceRequired(vl_Process, pp_Message->v_OperationType) &&
      tra0_15ProtocolSystemTraceFilter(pp_Message->v_OperationType, vl_Process))
    SendSys(pp_Message, vl_Process, vl_Out, static_cast<u8>(vl_Out >> 2));
}

void tra1_2TraceApplOutput(u8 vp_Process, u8 vp_Instance, u8 vp_Code, u8* pp_String, s16 vp_Size, void* pp_Data) {
  // The instance goes in the high byte. This runs before the flag test, so pending addresses are
  // flushed even when the application record is not wanted.
  ProcPrepare(static_cast<u16>(vp_Instance << 8 | vp_Process));
  const t_TCTEntry* e = Entry(vp_Process);
  if (!e || !(e->v_Flags & TRA_APPL_ON)) return;
  u32 vl_Text = 0;
  if (vp_Code == 255 && pp_String) {
    while (vl_Text < 0xFFFF && pp_String[vl_Text] != 0x04 && pp_String[vl_Text] != 0) ++vl_Text;
    // Counts the terminator as well, so a two-character text takes three bytes.
    ++vl_Text;
  }
  u32 vl_Data = pp_Data && vp_Size > 0 ? static_cast<u32>(vp_Size) : 0;
  // A limit of 2 cuts 20 data bytes to 8. The text before the data is not subject to this limit.
  if (e->v_MaxOutputLengthAppl && vl_Data > 4u * e->v_MaxOutputLengthAppl) vl_Data = 4u * e->v_MaxOutputLengthAppl;
  u8 al_Head[APPL_HEAD] = {};
  rtk_PutBe32(al_Head, kidTra07_GetTime());
  al_Head[4] = vp_Code;
  Emit(TRA_APPL_SEND_TO_PC_OP, al_Head, APPL_HEAD, pp_String, vl_Text, static_cast<const u8*>(pp_Data), vl_Data);
}

void tra1_3trace(u8 vp_Process, const char* pp_Format, ...) {
  const t_TCTEntry* e = Entry(vp_Process);
  // Tested before formatting, so a switched-off process costs no formatting and leaves the shared
  // buffer untouched.
  if (!e || !(e->v_Flags & TRA_APPL_ON)) return;
  va_list vl_Args;
  va_start(vl_Args, pp_Format);
  const int n = std::vsnprintf(tra1_trace_buffer, sizeof tra1_trace_buffer, pp_Format, vl_Args);
  va_end(vl_Args);
  if (n <= 0) return;
  // vsnprintf returns the length the full text would need, not what it stored: 1500 must be
  // brought down to the 1000 characters present in the buffer.
  const s16 vl_Size = static_cast<s16>(n < TRA_TEXT_BUFFER ? n : TRA_TEXT_BUFFER);
  // The text is passed as data, not as the string, so the entry's application limit cuts it too.
  tra1_2TraceApplOutput(vp_Process, 0, 255, nullptr, vl_Size, tra1_trace_buffer);
}

u8 IsTraceEnable() { return kidTraceEnable; }

void tra0_12SendTargetConfig() {
  u8 al_Config[TRA_TARG_CONFIG_BYTES];
  if (p_tra_TraceParam) {
    std::memcpy(al_Config, p_tra_TraceParam, sizeof al_Config);
  } else {
    std::memset(al_Config, 0, sizeof al_Config);
  }
  // Bytes 8 and 9 are zeroed and the packed table fills bytes 10 to 73, replacing the parameter
  // block's own values with the live ones.
  rtk_PutBe16(al_Config + 8, 0);
  tra6_2TCT2EEPROM(al_Config + 10);
  al_Config[102] = v_tra_AutomaticStart;
  Emit(TRA_TARG_CONFIG, al_Config, sizeof al_Config);
}

void tra12_3InitForAllProcesses() {
  static const u8 a_Whole[] = {0,  1,  3,  9,  10, 11, 12, 13, 16, 18, 21, 22, 23, 24, 30, 32, 33, 34,
                               38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 51, 54, 55, 68};
  // 0x88 traces sent messages with their whole body for all operations. The assignment also drops
  // any application or procedure flag set before.
  for (u8 p : a_Whole) a_tra0_TCTList[p].v_Flags = 0x88;
  // 0x84 is send level 1, so this process's messages are traced by their head alone.
  a_tra0_TCTList[20].v_Flags = 0x84;
}

void tra12_0InitTraceModule() {
  u8 vl_Instance = 0;
  Rtk05_3CreateProcessInstance(PROCESS_TD_SC, &vl_Instance);
  tra0_ClearTable();
  gv_StartTransaction = false;
  v_tra5_ProcTraceState = 0;
  v_tra5_ProcTraceBusy = 0;
  v_tra5_Count = 0;
  static const char kHex[] = "0123456789ABCDEF";
  const size_t n = std::strlen(szTheTargetSWVersion);
  // Writes the version from the highest digit down: 0x1A2B gives shifts 12, 8, 4, 0 and the
  // characters 1A2B.
  if (n >= 4)
    for (int i = 0; i < 4; ++i) szTheTargetSWVersion[n - 4 + i] = kHex[(v_dsp_fwm_version >> (12 - 4 * i)) & 0xF];
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_TD_PC), rtk_MakeIdentity(0, PROCESS_TD_SC), TRA_VERSION_REQ);
}

// ---- Requests ----------------------------------------------------------------

const t_OperationDescriptor* tra0_0SysOnReq(t_RtkObject* pp_Object) {
  const u8* b;
  u32 n;
  if (t_TCTEntry* e = RequestEntry(pp_Object, &b, &n)) {
    // Levels are ORed into what is set: an entry at receive level 1 asked for level 2 ends at 3. A
    // lower level needs a system-off request first.
    e->v_Flags = static_cast<u8>(e->v_Flags | (BodyByte(b, n, 1) & 0x0F) | 0x80);
    e->v_MaxInputLengthSys = BodyByte(b, n, 2);
    e->v_MaxOutputLengthSys = BodyByte(b, n, 3);
    std::memset(e->a_SystemEventList, 0, sizeof e->a_SystemEventList);
  }
  return nullptr;
}

const t_OperationDescriptor* tra0_1SelectEventReq(t_RtkObject* pp_Object) {
  const u8* b;
  u32 n;
  if (t_TCTEntry* e = RequestEntry(pp_Object, &b, &n)) {
    // Slots without a complete operation in the request become 0: a 6-byte body fills two slots
    // and clears the other three.
    for (u32 i = 0; i < TRA_EVENTS; ++i)
      e->a_SystemEventList[i] = 2 + 2 * i + 1 < n ? rtk_GetBe16(b + 2 + 2 * i) : 0;
    // While this flag is set the list is ignored, so it must go for the selection to count.
    e->v_Flags = static_cast<u8>(e->v_Flags & ~TRA_ALL_OPERATIONS);
    e->v_Flags = static_cast<u8>(BodyByte(b, n, 1) ? e->v_Flags | TRA_EXCLUDE_LISTED : e->v_Flags & ~TRA_EXCLUDE_LISTED);
  }
  return nullptr;
}

const t_OperationDescriptor* tra0_2SysOffReq(t_RtkObject* pp_Object) {
  const u8* b;
  u32 n;
  // Keeps the application and procedure flags, and clears both levels and the exclude flag.
  if (t_TCTEntry* e = RequestEntry(pp_Object, &b, &n)) e->v_Flags = static_cast<u8>((e->v_Flags & 0x30) | 0x80);
  tra0_12SendTargetConfig();
  return nullptr;
}

const t_OperationDescriptor* tra0_3OffReq(t_RtkObject*) {
  tra0_ClearTable();
  tra0_12SendTargetConfig();
  return nullptr;
}

const t_OperationDescriptor* tra0_4Accepted(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* tra1_0ApplOnReq(t_RtkObject* pp_Object) {
  const u8* b;
  u32 n;
  if (t_TCTEntry* e = RequestEntry(pp_Object, &b, &n)) {
    // A request without a length byte stores 0, which lifts the cut.
    e->v_MaxOutputLengthAppl = BodyByte(b, n, 1);
    e->v_Flags |= TRA_APPL_ON;
  }
  return nullptr;
}

const t_OperationDescriptor* tra1_1ApplOffReq(t_RtkObject* pp_Object) {
  const u8* b;
  u32 n;
  if (t_TCTEntry* e = RequestEntry(pp_Object, &b, &n)) {
    e->v_MaxOutputLengthAppl = 0;
    e->v_Flags = static_cast<u8>(e->v_Flags & ~TRA_APPL_ON);
  }
  return nullptr;
}

const t_OperationDescriptor* tra0_13SysApplOnReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(pl_Msg) + TRACE_HEADER;
  const u32 vl_Size = pl_Msg->v_Length > TRACE_HEADER ? pl_Msg->v_Length - TRACE_HEADER : 0;
  // The position in the body is the process number, and an incomplete last entry is ignored: 10
  // bytes configure processes 0 and 1.
  u32 vl_Entries = vl_Size / TRA_SYS_APPL_ENTRY;
  if (vl_Entries > TRA_TCT_ENTRIES) vl_Entries = TRA_TCT_ENTRIES;
  for (u32 p = 0; p < vl_Entries; ++p) {
    const u8* q = b + TRA_SYS_APPL_ENTRY * p;
    t_TCTEntry& e = a_tra0_TCTList[p];
    // Flags are only added, while the limits below are overwritten even by zeros.
    e.v_Flags = static_cast<u8>(e.v_Flags | (q[0] & 0x1F) | 0x80);
    e.v_MaxInputLengthSys = q[1];
    e.v_MaxOutputLengthSys = q[2];
    e.v_MaxOutputLengthAppl = q[3];
    std::memset(e.a_SystemEventList, 0, sizeof e.a_SystemEventList);
  }
  tra0_12SendTargetConfig();
  return nullptr;
}

const t_OperationDescriptor* tra0_10ReportVersion(t_RtkObject*) {
  // The extra byte sends the terminating zero with the text.
  Emit(TRA_VERSION_RSP, reinterpret_cast<const u8*>(szTheTargetSWVersion), std::strlen(szTheTargetSWVersion) + 1);
  tra0_12SendTargetConfig();
  return nullptr;
}

const t_OperationDescriptor* tra5_4StartProcTrace(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const u8* b = reinterpret_cast<const u8*>(pl_Msg) + TRACE_HEADER;
  const u32 vl_Size = pl_Msg->v_Length > TRACE_HEADER ? pl_Msg->v_Length - TRACE_HEADER : 0;
  // Process 0 and numbers without an entry are skipped; the trace state is switched on even if no
  // number was accepted.
  for (u32 i = 0; i < vl_Size; ++i)
    if (b[i] >= 1 && b[i] < TRA_TCT_ENTRIES) a_tra0_TCTList[b[i]].v_Flags |= TRA_PROC_ON;
  v_tra5_ProcTraceState = 1;
  tra0_12SendTargetConfig();
  return nullptr;
}

const t_OperationDescriptor* tra5_5EndProcTrace(t_RtkObject*) {
  // Must precede clearing the state, because ProcFlush sends nothing once the state is 0.
  ProcFlush();
  for (t_TCTEntry& e : a_tra0_TCTList) e.v_Flags = static_cast<u8>(e.v_Flags & ~TRA_PROC_ON);
  v_tra5_ProcTraceState = 0;
  tra0_12SendTargetConfig();
  return nullptr;
}

// An unknown request from the PC is dropped with a non-blocking report.
const t_OperationDescriptor* tra3_2CatchAllOtherRequests(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TRA_ERR_UNKNOWN_REQUEST);
  return nullptr;
}
