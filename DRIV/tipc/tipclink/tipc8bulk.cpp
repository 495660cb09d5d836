// Bulk-transfer family: blocks of any size in 2048-byte frames with a
// start, acknowledge and restart handshake, one transfer at a time in
// either direction.
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "rtkpool.h"
#include "tipc.h"
#include "tipc2fam.h"

// One record serves both directions and v_State tells which is running. v_Owned decides whether
// Release gives p_Data back to the pool.
t_tipc_Bulk s_tipc_Bulk;

namespace {

constexpr u16 k_First = 7001, k_Last = 7009;
constexpr u16 k_TestReq = 7002, k_Done = 7003, k_StartReq = 7004, k_StartCnf = 7005, k_StartErr = 7006,
              k_Frame = 7007, k_SendCnf = 7008, k_SendErr = 7009;
constexpr u8 k_FramePool = 27;
// A frame must reach to the end of its two-byte size field, however few data bytes it holds,
// because that field has a fixed place.
constexpr u16 k_FrameNeeded = TIPC_BULK_FRAME_SIZE + 2;
const t_ProcessIdentity k_Link = rtk_MakeIdentity(0, PROCESS_TIPC);

// A link message of a row's code and length.
TipcMsg* NewByCode(u16 vp_Code) {
  // The row is used without a null test, so pass only codes that have a row in a_tipc_BulkRows.
  // The message itself may be null and callers check it.
  const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_BulkRows, v_tipc_NbBulkRows, vp_Code);
  return tipc_NewIpcMsg(*pl_Row);
}

// Posts a local transfer message to the link process (sent by the encoder).
void Post(t_OperationType vp_Op, u32 vp_MsgId = 0) {
  t_tipc_BulkMsg sl_Msg{};
  sl_Msg.v_MsgId = vp_MsgId;
  rtk_SendMsg(k_Link, k_Link, vp_Op, sl_Msg);
}

void Release() {
  // The memory goes back before the record is cleared, since clearing drops the pointer. Clearing
  // also sets the state to zero, which must remain the idle value or no later transfer would be
  // accepted.
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (t.v_Owned && t.p_Data != nullptr) RtkReleaseMemory(t.p_Data);
  t = {};
}

void SendStart() {
  // Size and identifier go into the shared record before 7004 is sent, because the announcement
  // has none of its body fields set here.
  Tipc8_SetSharedTransfer(s_tipc_Bulk.v_MsgId, s_tipc_Bulk.v_Size);
  if (TipcMsg* pl_Msg = NewByCode(k_StartReq)) Tipc1_09MmiTxMsgSender(pl_Msg);
}

// The next frame of the block being sent, while data remains.
void SendFrame() {
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (t.v_State != TIPC_BULK_SENDING || t.v_Current >= t.v_Size) return;
  TipcMsg* pl_Msg = NewByCode(k_Frame);
  if (pl_Msg == nullptr) return;
  // The last frame takes what is left: with 2048-byte frames, a block of 5000 bytes goes as 2048,
  // 2048 and 904.
  const u32 vl_Left = t.v_Size - t.v_Current;
  const u16 vl_Size = vl_Left < TIPC_BULK_FRAME ? static_cast<u16>(vl_Left) : u16{TIPC_BULK_FRAME};
  u8* b = tipc_IpcBody(pl_Msg);
  b[TIPC_BULK_FRAME_ID] = static_cast<u8>(t.v_MsgIndex >> 8);
  b[TIPC_BULK_FRAME_ID + 1] = static_cast<u8>(t.v_MsgIndex);
  std::memcpy(b + TIPC_BULK_FRAME_DATA, t.p_Data + t.v_Current, vl_Size);
  b[TIPC_BULK_FRAME_SIZE] = static_cast<u8>(vl_Size >> 8);
  b[TIPC_BULK_FRAME_SIZE + 1] = static_cast<u8>(vl_Size);
  // Moves on when the frame is sent, not when it is acknowledged. After the last frame it equals
  // v_Size, so a further 7008 sends nothing and the sender waits for 7003.
  t.v_Current += vl_Size;
  Tipc1_09MmiTxMsgSender(pl_Msg);
}

// 7004: the master's block announced in the shared record.
void StartReceive() {
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (t.v_State != TIPC_BULK_IDLE) {
    // One transfer at a time: the one under way keeps its buffer.
    Post(MOBI_TIPC_TRANSF_START_ERR);
    return;
  }
  // A size of zero gives a null pointer and so the same refusal as a lack of memory.
  const u32 vl_Size = Tipc8_GetSharedDataSize();
  u8* pl_Data = vl_Size == 0 ? nullptr
                             : static_cast<u8*>(Rtk50_11GetDynMemory(k_FramePool | RTK_DYN_NO_TRAP, vl_Size));
  if (pl_Data == nullptr) {
    Post(MOBI_TIPC_TRANSF_START_ERR);
    return;
  }
  std::memset(pl_Data, 0, vl_Size);
  // Clearing first puts v_Current and v_PrevFrameId at zero for the new block.
  t = {};
  t.v_State = TIPC_BULK_RECEIVING;
  t.p_Data = pl_Data;
  t.v_Owned = true;
  t.v_Size = vl_Size;
  t.v_MsgId = Tipc8_GetSharedMsgId();
  Post(MOBI_TIPC_TRANSF_START_CNF, t.v_MsgId);
}

// 7007: a frame of the master's block.
void ReceiveFrame(const u8* pp_Ipc, u16 vp_Len) {
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (vp_Len < k_FrameNeeded) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, TIPC_GD_SHORT_IPC);
    return;
  }
  if (t.v_State != TIPC_BULK_RECEIVING) return;
  // The block is complete but its confirmation has not been processed yet. The frame's data is
  // ignored and the confirmation is posted again.
  if (t.v_Current >= t.v_Size) {
    Post(MOBI_TIPC_TRANSF_CNF, t.v_MsgId);
    return;
  }
  const u8 vl_Id = pp_Ipc[TIPC_BULK_FRAME_ID + 1];
  const u16 vl_Size = static_cast<u16>(pp_Ipc[TIPC_BULK_FRAME_SIZE] << 8 | pp_Ipc[TIPC_BULK_FRAME_SIZE + 1]);
  // Only the low byte of the index is compared, so 0 follows 255. The first frame has index 0
  // while v_PrevFrameId is also 0, hence the separate test for zero.
  const bool vl_InOrder = vl_Id == 0 || vl_Id == static_cast<u8>(t.v_PrevFrameId + 1);
  // The test above ensures v_Current is below v_Size, so the subtraction cannot wrap. With 4096 of
  // 5000 bytes received, 904 is accepted and 905 is not.
  if (!vl_InOrder || vl_Size > TIPC_BULK_FRAME || vl_Size > t.v_Size - t.v_Current) {
    // The master restarts the whole block: what came is dropped.
    Release();
    Post(MOBI_TIPC_TRANSF_SEND_ERR);
    return;
  }
  std::memcpy(t.p_Data + t.v_Current, pp_Ipc + TIPC_BULK_FRAME_DATA, vl_Size);
  t.v_Current += vl_Size;
  t.v_PrevFrameId = vl_Id;
  // 7008 asks for the next frame. The last frame is answered by MOBI_TIPC_TRANSF_CNF instead,
  // which leads through Received to 7003.
  Post(t.v_Current < t.v_Size ? MOBI_TIPC_TRANSF_SEND_CNF : MOBI_TIPC_TRANSF_CNF, t.v_MsgId);
}

// 7002: the test block, 0 to 255 repeated.
void TestTransfer() {
  auto* pl_Data = static_cast<u8*>(Rtk50_11GetDynMemory(k_FramePool | RTK_DYN_NO_TRAP, TIPC_BULK_TEST_BYTES));
  if (pl_Data == nullptr) return;
  for (u32 i = 0; i < TIPC_BULK_TEST_BYTES; ++i) pl_Data[i] = static_cast<u8>(i);
  // On success the transfer record owns the block and Release frees it; on refusal it is still
  // owned here.
  if (!tipc_BulkSend(pl_Data, TIPC_BULK_TEST_BYTES, TIPC_BULK_TEST_ID, true)) RtkReleaseMemory(pl_Data);
}

// MOBI_TIPC_TRANSF_CNF: the received block to the MMS module, then 7003.
TipcMsg* Received() {
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (t.v_State == TIPC_BULK_RECEIVING && t.v_Current >= t.v_Size) {
    // The MMS call has to come before Release, which frees the buffer it is given. Only the low 16
    // bits of the identifier are passed.
    mms18_73IpcMsgToModule(static_cast<u16>(t.v_MsgId), 0, 1, 1, t.v_Size, t.p_Data);
    Release();
  }
  // 7003 is built even when no finished block is held, so a repeated confirmation is still
  // answered.
  return NewByCode(k_Done);
}

}  // namespace

// Makes no copy: after true, pp_Data must stay valid until Release. On false the record is
// untouched and the block stays with the caller. Frames start only when 7005 arrives.
bool tipc_BulkSend(u8* pp_Data, u32 vp_Size, u32 vp_MsgId, bool vp_Owned) {
  t_tipc_Bulk& t = s_tipc_Bulk;
  if (t.v_State != TIPC_BULK_IDLE || pp_Data == nullptr || vp_Size == 0) return false;
  t = {};
  t.v_State = TIPC_BULK_SENDING;
  t.p_Data = pp_Data;
  t.v_Owned = vp_Owned;
  t.v_Size = vp_Size;
  t.v_MsgId = vp_MsgId;
  SendStart();
  return true;
}

bool Tipc8_03EtcDataTransferReq(const u8* pp_Data, u32 vp_Size, u32 vp_MsgId) {
  // The block is the caller's until the transfer ends.
  return tipc_BulkSend(const_cast<u8*>(pp_Data), vp_Size, vp_MsgId, false);
}

u8 Tipc8_01MakeEtcMsgToWriteDpram(t_RtkObject* pp_Object, TipcMsg** pp_Out) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg->v_OperationType == MOBI_TIPC_TRANSF_CNF) {
    *pp_Out = Received();
    return *pp_Out != nullptr ? 1 : 0;
  }
  return tipc_EncodeByRows(a_tipc_BulkRows, v_tipc_NbBulkRows, pp_Object, pp_Out);
}

u8 Tipc8_02EtcSendToModule(const u8* pp_Ipc, u16 vp_Len) {
  const u16 vl_Code = tipc_IpcCode(pp_Ipc, vp_Len);
  if (vl_Code < k_First || vl_Code > k_Last) return 0;
  t_tipc_Bulk& t = s_tipc_Bulk;
  switch (vl_Code) {
    case k_TestReq: TestTransfer(); break;
    case k_StartReq: StartReceive(); break;
    case k_Frame: ReceiveFrame(pp_Ipc, vp_Len); break;
    // Starts from the first byte with index 0, so a repeated 7005 sends the block again from its
    // beginning.
    case k_StartCnf:
      if (t.v_State == TIPC_BULK_SENDING) {
        t.v_Current = 0;
        t.v_MsgIndex = 0;
        SendFrame();
      }
      break;
    case k_SendCnf:
      if (t.v_State == TIPC_BULK_SENDING && t.v_Current < t.v_Size) {
        // The index rises before the frame is built: 7005 sent frame 0, so the first 7008 sends
        // frame 1.
        ++t.v_MsgIndex;
        SendFrame();
      }
      break;
    case k_SendErr:
      if (t.v_State == TIPC_BULK_SENDING) {
        t.v_Current = 0;
        t.v_MsgIndex = 0;
        // Goes back to the announcement, as a receiver that reports this error has dropped the
        // whole block.
        SendStart();
      }
      break;
    case k_Done: {
      // The master has the whole block.
      if (t.v_State == TIPC_BULK_SENDING) Release();
      t_tipc_BulkMsg sl_Msg{};
      rtk_SendMsg(k_Link, rtk_MakeIdentity(0, PROCESS_MMI), MOBI_TIPC_TRANSF_START_CNF, sl_Msg);
      break;
    }
    case k_StartErr:
      if (t.v_State == TIPC_BULK_SENDING) Release();
      tipc_DeliverLocal(*tipc_RowByCode(a_tipc_BulkRows, v_tipc_NbBulkRows, k_StartErr), pp_Ipc, vp_Len);
      break;
    // Of the codes with a row, only 7001 gets here; the others have their own case.
    default: {
      const t_tipc_FamilyRow* pl_Row = tipc_RowByCode(a_tipc_BulkRows, v_tipc_NbBulkRows, vl_Code);
      if (pl_Row == nullptr || pl_Row->v_To == TIPC_TO_NONE || pl_Row->v_To == TIPC_TO_SELF) return 0;
      tipc_DeliverLocal(*pl_Row, pp_Ipc, vp_Len);
      break;
    }
  }
  return 1;
}
