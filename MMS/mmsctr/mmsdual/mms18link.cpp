// The exchange's link side: operation and link codes, messages and frames
// to the master, the master's messages and frames into the import buffers,
// and the small indications (GPRS use, trace texts).
#include <cstring>

#include "din3gd.h"
#include "mmsdual.h"
#include "rtkpool.h"

// Carries MMS operations between the MMI and the master in both directions. Incoming codes enter
// through mms18_73IpcMsgToModule, which gathers framed data in one of four import buffers and
// hands the finished block to the MMI; codes without a buffer go on with their status alone.
// Outgoing operations leave through mms18_101SendMmIpcMsgMmi2Tipc, which can send large data as a
// first frame and leave the rest to mms18_211M2S_MoreDataReq. These two share
// gs_LargeDataTransferdMsg, so only the latest framed transfer can be continued.
u32 gv_ImportMsgID, gv_ExportMsgID;
bool gv_IsRetrieveBody = true, gb_MmsDpram;
t_mms_mm_ipc_msg gs_LargeDataTransferdMsg;
MSafeData gs_ImportNotiSafeData, gs_ImportHeaderSafeData, gs_ImportBodySafeData, gs_FileListSafeData;
MSafeData gs_ExportNotiSafeData, gs_ExportHeaderSafeData, gs_ExportBodySafeData;

void (*gp_mms18_MmiMessage)(const t_MsgHeader* pp_Msg) = nullptr;

namespace {

constexpr u16 k_Pool = 27 | RTK_DYN_NO_TRAP;

// The import under way in each buffer: the frame expected next and the
// number of frames (0: none).
struct t_Import {
  MSafeData* p_Data;
  u8 v_Process, v_ErrProcess;
  u16 v_Status;
  u32 v_Max;
  u16 v_Next, v_Total;
  u32 v_Room;
};
// One row for each operation that gathers data: ImportOf finds it by the request code, and Fail
// answers with the error code and status beside it. Only the body row has the smaller limit, 51200
// bytes or 25 full frames.
t_Import a_Imports[] = {
    {&gs_ImportNotiSafeData, MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_NOTI_ERR,
     MMS_STATUS_STORE_FAIL, MMS_IMPORT_RECEIVED_MAX, 0, 0, 0},
    {&gs_ImportHeaderSafeData, MMS_MM_MSG_PROCESS_M2S_SAVE_HEADER_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_HEADER_ERR,
     MMS_STATUS_STORE_FAIL, MMS_IMPORT_RECEIVED_MAX, 0, 0, 0},
    {&gs_ImportBodySafeData, MMS_MM_MSG_PROCESS_M2S_SAVE_BODY_REQ, MMS_MM_MSG_PROCESS_S2M_SAVE_BODY_ERR,
     MMS_STATUS_STORE_FAIL, MMS_IMPORT_COMPOSED_MAX, 0, 0, 0},
    {&gs_FileListSafeData, MMS_MM_MSG_PROCESS_M2S_FILE_LIST_DELETE_REQ, MMS_MM_MSG_PROCESS_S2M_FILE_LIST_DELETE_ERR,
     MMS_STATUS_DELETE_FAIL, MMS_IMPORT_RECEIVED_MAX, 0, 0, 0},
};

t_Import* ImportOf(u8 vp_Process) {
  for (t_Import& i : a_Imports)
    if (i.v_Process == vp_Process) return &i;
  return nullptr;
}

void Send(const t_mms_mm_ipc_msg& rp_Msg) {
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_TIPC), MAPI_MMSCTR_MM_IPC_MSG_IND, rp_Msg);
}

// A new zeroed block of vp_Bytes + 1 in the buffer, its old one released.
bool Reserve(MSafeData* pp_Data, u32 vp_Bytes) {
  // The old block must go first, since pData is overwritten below. The extra zeroed byte leaves a
  // 0 behind the data even when it fills the whole room.
  mms18_103SafeDataFree(pp_Data);
  auto* pl_Block = static_cast<MByte*>(Rtk50_11GetDynMemory(k_Pool, vp_Bytes + 1));
  if (pl_Block == nullptr) return false;
  std::memset(pl_Block, 0, vp_Bytes + 1);
  pp_Data->memHeader.freeFunc = mms3_19FreeMSafeData;
  pp_Data->pData = pl_Block;
  pp_Data->size = 0;
  return true;
}

// A refused frame ends its import: the block goes, the master hears the
// code's error.
u8 Fail(t_Import& rp_Import, u32 vp_Why) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, vp_Why | rp_Import.v_Process);
  mms18_103SafeDataFree(rp_Import.p_Data);
  rp_Import.v_Next = rp_Import.v_Total = 0;
  rp_Import.v_Room = 0;
  mms18_101SendMmIpcMsgMmi2Tipc(rp_Import.v_ErrProcess, rp_Import.v_Status, 0, nullptr);
  return 1;
}

// Appends one frame; false when the import ended with an error.
bool Take(t_Import& i, u16 vp_Current, u16 vp_Total, u32 vp_Size, const u8* pp_Data) {
  // An empty frame may come with a null pointer; only a frame that claims bytes needs one.
  if (vp_Size != 0 && pp_Data == nullptr) return Fail(i, MMS_GD_DUAL_FRAME), false;
  if (vp_Current == 1) {
    // A first frame starts afresh, whatever was under way.
    const u32 vl_Room = vp_Total == 1 ? vp_Size : static_cast<u32>(vp_Total) * MMS_IPC_FRAME;
    // A single frame may be longer than 2048 bytes, as only the import's limit binds it. With
    // several frames the room is counted in full ones: 3 frames reserve 6144 bytes, and 26 frames
    // (53248) are refused for a body.
    if (vp_Total == 0 || vl_Room > i.v_Max || (vp_Total > 1 && vp_Size > MMS_IPC_FRAME))
      return Fail(i, MMS_GD_DUAL_FRAME), false;
    if (!Reserve(i.p_Data, vl_Room)) return Fail(i, MMS_GD_DUAL_NO_MEMORY), false;
    i.v_Total = vp_Total;
    i.v_Room = vl_Room;
  } else if (i.v_Total == 0 || vp_Current != i.v_Next || vp_Total != i.v_Total || vp_Size > MMS_IPC_FRAME) {
    return Fail(i, MMS_GD_DUAL_FRAME), false;
  }
  // Room minus size cannot wrap, because size never grows past the room; adding the two sizes
  // instead could overflow on a huge vp_Size.
  if (vp_Size > i.v_Room - i.p_Data->size) return Fail(i, MMS_GD_DUAL_FRAME), false;
  if (vp_Size != 0) std::memcpy(i.p_Data->pData + i.p_Data->size, pp_Data, vp_Size);
  i.p_Data->size += vp_Size;
  // The next frame must carry exactly this number. A repeated frame 2 therefore ends the import,
  // while a repeated frame 1 starts it again.
  i.v_Next = static_cast<u16>(vp_Current + 1);
  return true;
}

}  // namespace

void mms3_19FreeMSafeData(void* pp_Record) {
  auto* pl_Data = static_cast<MSafeData*>(pp_Record);
  if (pl_Data == nullptr) return;
  if (pl_Data->pData != nullptr) RtkReleaseMemory(pl_Data->pData);
  pl_Data->pData = nullptr;
  pl_Data->size = 0;
}

void mms18_103SafeDataFree(MSafeData* pp_Data) {
  // The buffers start out zeroed, so one that Reserve has never filled has neither block nor free
  // function and is passed over. The free function nulls pData, which makes a second call
  // harmless.
  if (pp_Data != nullptr && pp_Data->pData != nullptr && pp_Data->memHeader.freeFunc != nullptr)
    pp_Data->memHeader.freeFunc(pp_Data);
}

u16 mms18_71MsgProcessToIpcMsg(u16 vp_Process) {
  if (vp_Process >= MMS_MM_MSG_PROCESS_M2S_SAVE_NOTI_REQ && vp_Process <= MMS_MM_MSG_PROCESS_S2M_SEND_CANCEL_ERR) {
    // Codes go in groups of three, ten apart. Process 5 gives p = 4, so 9020 + 10 + 1 = 9031.
    const u16 p = static_cast<u16>(vp_Process - 1);
    return static_cast<u16>(9020 + p / 3 * 10 + p % 3);
  }
  if (vp_Process >= MMS_MM_MSG_PROCESS_M2S_FILE_LIST_REQ && vp_Process <= MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ)
    return static_cast<u16>(9200 + vp_Process - MMS_MM_MSG_PROCESS_M2S_FILE_LIST_REQ);
  if (vp_Process >= MMS_MM_MSG_PROCESS_GPRS_ICON_IND && vp_Process <= MMS_MM_MSG_PROCESS_RETRIEVING_OPTION_IND)
    return static_cast<u16>(9211 + vp_Process - MMS_MM_MSG_PROCESS_GPRS_ICON_IND);
  // Other processes up to the end mark share the base code, which mms18_72IpcMsgToMsgProcess turns
  // into 0, so they do not survive the way back.
  return vp_Process <= MMS_MM_MSG_PROCESS_END ? MMS_IPC_BASE : 0;
}

u16 mms18_72IpcMsgToMsgProcess(u16 vp_Code) {
  // The last digit must be 0 to 2, as 9023 to 9029 belong to no process. 9031 gives 1 * 3 + 1 + 1
  // = 5 again.
  if (vp_Code >= 9020 && vp_Code <= 9112 && vp_Code % 10 <= 2)
    return static_cast<u16>((vp_Code - 9020) / 10 * 3 + vp_Code % 10 + 1);
  if (vp_Code >= 9200 && vp_Code <= 9210)
    return static_cast<u16>(MMS_MM_MSG_PROCESS_M2S_FILE_LIST_REQ + vp_Code - 9200);
  if (vp_Code >= 9211 && vp_Code <= 9214) return static_cast<u16>(MMS_MM_MSG_PROCESS_GPRS_ICON_IND + vp_Code - 9211);
  return 0;
}

void mms18_101SendMmIpcMsgMmi2Tipc(u8 vp_Process, u16 vp_Status, u32 vp_Size, const u8* pp_Data) {
  t_mms_mm_ipc_msg sl_Msg{};
  sl_Msg.v_MsgProcess = vp_Process;
  sl_Msg.v_EStatus = vp_Status;
  sl_Msg.v_CurrentFrame = 1;
  sl_Msg.p_DataBuffer = pp_Data != nullptr ? rtk_PtrToU32(pp_Data) : 0;
  if (vp_Size > MMS_IPC_FRAME && gb_MmsDpram) {
    // Rounded up: 5000 bytes make 2 full frames and a rest of 904, so 3 frames.
    sl_Msg.v_TotalFrame = static_cast<u16>(vp_Size / MMS_IPC_FRAME + (vp_Size % MMS_IPC_FRAME != 0 ? 1 : 0));
    sl_Msg.v_TotalDataSize = vp_Size;
    sl_Msg.v_DataSize = MMS_IPC_FRAME;
    // Kept only for framed data, so a small message sent between two frames does not disturb the
    // transfer under way.
    gs_LargeDataTransferdMsg = sl_Msg;
  } else {
    sl_Msg.v_TotalFrame = 1;
    sl_Msg.v_TotalDataSize = vp_Size;
    sl_Msg.v_DataSize = vp_Size;
  }
  Send(sl_Msg);
}

void mms18_211M2S_MoreDataReq() {
  t_mms_mm_ipc_msg& m = gs_LargeDataTransferdMsg;
  // Nothing framed under way, or its last frame already out.
  if (m.v_TotalFrame <= 1 || m.v_CurrentFrame >= m.v_TotalFrame) return;
  ++m.v_CurrentFrame;
  m.p_DataBuffer += MMS_IPC_FRAME;
  const u32 vl_Frame = MMS_IPC_FRAME;
  // The last frame takes what the full ones left: 5000 - 2048 * 2 = 904. An exact multiple such as
  // 4096 ends with a full frame.
  m.v_DataSize = m.v_CurrentFrame == m.v_TotalFrame ? m.v_TotalDataSize - vl_Frame * (m.v_TotalFrame - 1u) : vl_Frame;
  Send(m);
}

u8 mms18_73IpcMsgToModule(u16 vp_Code, u16 vp_Status, u16 vp_CurrentFrame, u16 vp_TotalFrame, u32 vp_Size,
                          const u8* pp_Data) {
  if (vp_Code < 9020 || vp_Code > 9211) return 0;
  const u16 vl_Process = mms18_72IpcMsgToMsgProcess(vp_Code);
  if (vl_Process == 0) return 0;
  t_Import* pl_Import = ImportOf(static_cast<u8>(vl_Process));
  if (pl_Import != nullptr) {
    // Still 1 after a refused frame: the code was the module's, and Fail has already told the
    // master.
    if (!Take(*pl_Import, vp_CurrentFrame, vp_TotalFrame, vp_Size, pp_Data)) return 1;
    if (vp_CurrentFrame != vp_TotalFrame) {
      mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_S2M_MORE_DATA_REQ, 0, 0, nullptr);
      return 1;
    }
    // A total of 0 marks the import as over, so a further frame is refused until a frame 1
    // arrives.
    pl_Import->v_Next = pl_Import->v_Total = 0;
    // The whole goes with the message: the next import cannot free it
    // before the MMI has taken it.
    MSafeData& d = *pl_Import->p_Data;
    MByte* pl_Data = d.pData;
    const MDword vl_Size = d.size;
    d.pData = nullptr;
    d.size = 0;
    mms18_104SendMmMsgCnfMms2Mmi(static_cast<t_MmsMMMsgProcess>(vl_Process), static_cast<V3_ESTATUS>(vp_Status), 0,
                                 vl_Size, pl_Data);
    return 1;
  }
  // Other codes carry no data of the module's: one frame each.
  mms18_104SendMmMsgCnfMms2Mmi(static_cast<t_MmsMMMsgProcess>(vl_Process), static_cast<V3_ESTATUS>(vp_Status), 0);
  return 1;
}

void mms18_104SendMmMsgCnfMms2Mmi(t_MmsMMMsgProcess vp_Process, V3_ESTATUS vp_Status, MM_MESSAGE_ID vp_MessageId,
                                  MDword vp_DataSize, MByte* pp_Data) {
  t_mms_mm_msg_cnf sl_Cnf{};
  sl_Cnf.v_MsgProcess = vp_Process;
  sl_Cnf.v_EStatus = vp_Status;
  sl_Cnf.v_MessageId = vp_MessageId;
  sl_Cnf.v_DataSize = vp_DataSize;
  sl_Cnf.p_DataBuffer = pp_Data;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ),
              sl_Cnf);
}

void mms18_67S2MGPRSInd(u8 vp_State) {
  mms18_101SendMmIpcMsgMmi2Tipc(MMS_MM_MSG_PROCESS_GPRS_ICON_IND, vp_State, 0, nullptr);
}
