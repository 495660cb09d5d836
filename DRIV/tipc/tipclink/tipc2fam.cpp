// Field maps of the message families and the delivery of decoded messages.
#include <cstddef>
#include <cstring>

#include "din3gd.h"
#include "hostreg.h"
#include "rapi.h"
#include "spc.h"
#include "tipc2fam.h"
#include "tipc2filter.h"

namespace {

// Translates between IPC records, whose numbers are big-endian, and local messages in the
// processor's own byte order, driven by rows of field descriptions. Outgoing, tipc_EncodeByRows
// finds a row by operation, takes a zeroed link message and fills it field by field. Incoming,
// tipc_DecodeByRows finds a row by IPC code, and the local message is then built and sent to the
// process the row names. Answers to SMS requests go to s_StoredTransmitter, which is only read
// here and so must be set before such an answer arrives.
constexpr u32 k_WatchdogRegister = 0xFFFF940A;
constexpr u16 k_WatchdogReload = 0x3FFF;

u16 Min(u16 a, u16 b) { return a < b ? a : b; }

// Takes the most significant byte first: 0x12 0x34 gives 0x1234. A size of 0 gives 0.
u32 ReadBe(const u8* p, u16 n) {
  u32 v = 0;
  for (u16 i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}
// Fills from the last byte backwards, so a narrow field keeps the low bytes and a wide one gets
// leading zeros: 0x1234 in four bytes is 00 00 12 34.
void WriteBe(u8* p, u16 n, u32 v) {
  for (u16 i = n; i-- > 0; v >>= 8) p[i] = static_cast<u8>(v);
}
// Copies with memcpy because a field may sit at an unaligned offset. Any size other than 2 is
// handled as four bytes, so a number field must have 2 or 4 local bytes.
u32 ReadNative(const u8* p, u16 n) {
  if (n == 2) {
    u16 v;
    std::memcpy(&v, p, 2);
    return v;
  }
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}
void WriteNative(u8* p, u16 n, u32 v) {
  if (n == 2) {
    const u16 s = static_cast<u16>(v);
    std::memcpy(p, &s, 2);
  } else {
    std::memcpy(p, &v, 4);
  }
}

}  // namespace

const t_tipc_FamilyRow* tipc_RowByCode(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_Code) {
  for (u16 i = 0; i < vp_Count; ++i)
    if (pp_Rows[i].v_IpcCode == vp_Code) return &pp_Rows[i];
  return nullptr;
}

// Rows with a link length of 0 are never sent and are passed over, so an operation that also
// stands in a receive-only row still finds the row that can be encoded.
const t_tipc_FamilyRow* tipc_RowByOp(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_Op) {
  for (u16 i = 0; i < vp_Count; ++i)
    if (pp_Rows[i].v_LinkLength != 0 && pp_Rows[i].v_LocalOp == vp_Op) return &pp_Rows[i];
  return nullptr;
}

// Takes the highest field end, but at least the 12-byte header: fields at 12 (4 bytes) and 20 (2
// bytes) give 22.
u16 tipc_IpcNeeded(const t_tipc_FamilyRow& rp_Row) {
  u16 vl_End = TIPC_IPC_HEADER;
  for (u8 i = 0; i < rp_Row.v_NbFields; ++i) {
    const t_tipc_Field& f = rp_Row.p_Fields[i];
    if (f.v_Ipc + f.v_IpcSize > vl_End) vl_End = static_cast<u16>(f.v_Ipc + f.v_IpcSize);
  }
  return vl_End;
}

// Checks no bounds itself. The caller must have compared the IPC length with tipc_IpcNeeded and
// zeroed the local message, since a short field leaves the rest of its destination untouched.
void tipc_FieldsToLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u8* pp_Loc) {
  for (u8 i = 0; i < rp_Row.v_NbFields; ++i) {
    const t_tipc_Field& f = rp_Row.p_Fields[i];
    const u8* s = pp_Ipc + f.v_Ipc;
    u8* d = pp_Loc + f.v_Loc;
    switch (f.v_Kind) {
      case TIPC_F_U16:
      case TIPC_F_U32:
        WriteNative(d, f.v_LocSize, ReadBe(s, f.v_IpcSize));
        break;
      // Here v_LocSize is the largest length to store, not a width: a received 40 with a limit of
      // 20 becomes 20, so readers of the local message stay within the data it holds.
      case TIPC_F_LEN:
        *d = *s > f.v_LocSize ? static_cast<u8>(f.v_LocSize) : *s;
        break;
      default:
        std::memcpy(d, s, Min(f.v_IpcSize, f.v_LocSize));
        // The last byte goes to the terminator even when the text filled the field.
        if (f.v_Kind == TIPC_F_STR && f.v_LocSize != 0) d[f.v_LocSize - 1] = 0;
        break;
    }
  }
}

void tipc_FieldsToIpc(const t_tipc_FamilyRow& rp_Row, const u8* pp_Loc, u16 vp_LocLen, u8* pp_Ipc) {
  for (u8 i = 0; i < rp_Row.v_NbFields; ++i) {
    const t_tipc_Field& f = rp_Row.p_Fields[i];
    // Also keeps the subtraction below from wrapping. A field at 20 in a 22-byte message has 2
    // bytes present.
    if (f.v_Loc >= vp_LocLen) continue;
    const u16 vl_Have = Min(f.v_LocSize, static_cast<u16>(vp_LocLen - f.v_Loc));
    const u8* s = pp_Loc + f.v_Loc;
    u8* d = pp_Ipc + f.v_Ipc;
    switch (f.v_Kind) {
      case TIPC_F_U16:
      case TIPC_F_U32:
        // A number that is only partly present is left at zero, as half of its bytes would give a
        // wrong value.
        if (vl_Have == f.v_LocSize) WriteBe(d, f.v_IpcSize, ReadNative(s, f.v_LocSize));
        break;
      case TIPC_F_LEN:
        *d = *s;
        break;
      default:
        std::memcpy(d, s, Min(f.v_IpcSize, vl_Have));
        // Needed only when the copy filled the whole IPC field; a shorter text is followed by the
        // zeros of the fresh link message.
        if (f.v_Kind == TIPC_F_STR && f.v_IpcSize != 0 && f.v_IpcSize <= vl_Have) d[f.v_IpcSize - 1] = 0;
        break;
    }
  }
}

// Searches byte runs only, and only the part that both sides hold. With a run at IPC 12 and local
// 16, IPC offset 15 gives 19.
u16 tipc_LocalOffsetOf(const t_tipc_FamilyRow& rp_Row, u16 vp_IpcOffset) {
  for (u8 i = 0; i < rp_Row.v_NbFields; ++i) {
    const t_tipc_Field& f = rp_Row.p_Fields[i];
    if (f.v_Kind != TIPC_F_BYTES) continue;
    if (vp_IpcOffset >= f.v_Ipc && vp_IpcOffset < f.v_Ipc + Min(f.v_IpcSize, f.v_LocSize))
      return static_cast<u16>(f.v_Loc + (vp_IpcOffset - f.v_Ipc));
  }
  return 0xFFFF;
}

TipcMsg* tipc_NewIpcMsg(const t_tipc_FamilyRow& rp_Row) {
  TipcMsg* pl_Msg = TipcNewMsg(rp_Row.v_LinkLength);
  if (pl_Msg == nullptr) return nullptr;
  // The code sits in bytes 6 and 7 of the record, where tipc_IpcCode reads it.
  WriteBe(tipc_IpcBody(pl_Msg) + 6, 2, rp_Row.v_IpcCode);
  return pl_Msg;
}

t_ProcessIdentity s_StoredTransmitter = TIPC_NO_REQUESTER;

u8 tipc_EncodeByRows(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByOp(pp_Rows, vp_Count, pl_Msg->v_OperationType);
  if (pl_Row == nullptr) return 0;
  TipcMsg* pl_Out = tipc_NewIpcMsg(*pl_Row);
  if (pl_Out == nullptr) return 0;
  tipc_FieldsToIpc(*pl_Row, reinterpret_cast<const u8*>(pl_Msg), pl_Msg->v_Length, tipc_IpcBody(pl_Out));
  *pp_Out = pl_Out;
  return 1;
}

u8 tipc_DecodeByRows(const t_tipc_FamilyRow* pp_Rows, u16 vp_Count, u16 vp_First, u16 vp_Last, const u8* pp_Ipc,
                     u16 vp_Len) {
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  if (vl_Code < vp_First || vl_Code > vp_Last) return 0;
  const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(pp_Rows, vp_Count, vl_Code);
  if (pl_Row == nullptr || pl_Row->v_To == TIPC_TO_NONE || pl_Row->v_To == TIPC_TO_SELF) return 0;
  tipc_DeliverLocal(*pl_Row, pp_Ipc, vp_Len);
  return 1;
}

u16 tipc_IpcCode(const u8* pp_Ipc, u16 vp_Len) {
  return vp_Len >= 8 ? static_cast<u16>(ReadBe(pp_Ipc + 6, 2)) : 0;
}

void tipc_KickWatchdog() { hostbus_Write16(k_WatchdogRegister, k_WatchdogReload); }

u8* tipc_BuildLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u16 vp_Len) {
  // Checked before the allocation: it keeps the field reads inside pp_Ipc, and a short message
  // costs no block.
  if (vp_Len < tipc_IpcNeeded(rp_Row)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return nullptr;
  }
  auto* pl_Msg = static_cast<u8*>(RtkGetMemory(rp_Row.v_LocalSize));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(pl_Msg, 0, rp_Row.v_LocalSize);
  // Must follow the memset, which would clear it.
  reinterpret_cast<t_MsgHeader*>(pl_Msg)->v_Length = rp_Row.v_LocalSize;
  tipc_FieldsToLocal(rp_Row, pp_Ipc, pl_Msg);
  // Modulo-256 shift of the local copy: 3 becomes 10 when adding, 10 becomes 3 when subtracting,
  // and the nonzero variant leaves 0 alone.
  if (rp_Row.v_IdAdjust != TIPC_ID_NONE) {
    const u16 vl_At = tipc_LocalOffsetOf(rp_Row, rp_Row.v_IdOffset);
    // Also rejects 0xFFFF, the result when no byte run carries the identity.
    if (vl_At < rp_Row.v_LocalSize) {
      u8& rl_Id = pl_Msg[vl_At];
      if (rp_Row.v_IdAdjust == TIPC_ID_SUB)
        rl_Id = static_cast<u8>(rl_Id - TIPC_CALL_ID_SHIFT);
      else if (rp_Row.v_IdAdjust == TIPC_ID_ADD || rl_Id != 0)
        rl_Id = static_cast<u8>(rl_Id + TIPC_CALL_ID_SHIFT);
    }
  }
  return pl_Msg;
}

bool tipc_DeliverLocal(const t_tipc_FamilyRow& rp_Row, const u8* pp_Ipc, u16 vp_Len) {
  u8* pl_Msg = tipc_BuildLocal(rp_Row, pp_Ipc, vp_Len);
  return pl_Msg != nullptr && tipc_SendLocal(rp_Row, pl_Msg);
}

// Takes over pp_Msg: on false it has already been released, so the caller must not touch it after
// either result.
bool tipc_SendLocal(const t_tipc_FamilyRow& rp_Row, u8* pp_Msg) {
  auto* pl_Header = reinterpret_cast<t_MsgHeader*>(pp_Msg);
  if (rp_Row.v_To == TIPC_TO_ROUTER) {
    rap1_01SendAppiMessage(PROCESS_TIPC, 0, PROCESS_MMI, 0, rp_Row.v_LocalOp, pl_Header);
    return true;
  }
  const t_ProcessIdentity k_Mmi = rtk_MakeIdentity(0, PROCESS_MMI);
  t_ProcessIdentity vl_From = rtk_MakeIdentity(0, PROCESS_TIPC), vl_To = TIPC_NO_REQUESTER;
  switch (rp_Row.v_To) {
    case TIPC_TO_SPC: vl_From = k_Mmi, vl_To = rtk_MakeIdentity(0, PROCESS_SPC); break;
    case TIPC_TO_SPM: vl_From = k_Mmi, vl_To = rtk_MakeIdentity(0, PROCESS_SPM); break;
    case TIPC_TO_SPD: vl_To = rtk_MakeIdentity(0, PROCESS_SPD); break;
    case TIPC_TO_MMI: vl_To = k_Mmi; break;
    case TIPC_TO_SPN: vl_To = rtk_MakeIdentity(0, PROCESS_SPN); break;
    case TIPC_TO_SPE: vl_To = rtk_MakeIdentity(0, PROCESS_SPE); break;
    case TIPC_TO_SPS: vl_To = rtk_MakeIdentity(0, PROCESS_SPS); break;
    case TIPC_TO_SPP: vl_To = rtk_MakeIdentity(0, PROCESS_SPP); break;
    case TIPC_TO_ATPCTM: vl_To = rtk_MakeIdentity(0, PROCESS_ATPCTM); break;
    case TIPC_TO_REQUESTER: vl_To = s_StoredTransmitter; break;
    default: break;
  }
  // Reached by a row without a destination and by an SMS answer while no requester is recorded.
  if (vl_To == TIPC_NO_REQUESTER) {
    RtkReleaseMemory(pp_Msg);
    return false;
  }
  // The filter learns of a master's request before the supervisor can
  // answer it (the receivers are fixed processes: the send does not fail).
  if (rp_Row.v_To == TIPC_TO_SPM) Tipc2_04MasterSmsRequestSent(rp_Row.v_LocalOp);
  if (rp_Row.v_To == TIPC_TO_SPC) {
    // A setup rejection holds the identity at its own offset; a message too short to reach it
    // gives 0.
    const u16 vl_At = rp_Row.v_LocalOp == APPI_CALL_SETUP_RJT ? u16{offsetof(t_spc_AppiSetupRjt, v_CallId)}
                                                              : u16{offsetof(t_spc_AppiCallId, v_CallId)};
    Tipc2_05MasterCallRequestSent(rp_Row.v_LocalOp, pl_Header->v_Length > vl_At ? pp_Msg[vl_At] : u8{0});
  }
  if (Rtk05_2SendMsgToProcess(vl_From, vl_To, rp_Row.v_LocalOp, pl_Header) == RTK_OK) return true;
  RtkReleaseMemory(pp_Msg);
  return false;
}
