// The MMS exchange with the master processor: the master's notifications,
// headers and bodies into the store, sends, retrievals and cancels, the
// retrieved message's header and body back to the master (2048-byte frames
// or one block), file lists, profile and options, GPRS use and trace texts.
// Outgoing messages leave from the MMI task, incoming ones arrive in the
// link task and reach the MMI as MAPI_MMSCTR_MM_MSG_CNF.
#pragma once

#include "mmsctr.h"

enum : u16 {
  MMS_IPC_BASE = 9000,
  MMS_IPC_FRAME = 2048,
  MMS_STATUS_STORE_FAIL = 802,   // a store step failed
  MMS_STATUS_DELETE_FAIL = 803,  // the file list could not be deleted
  MMS_FILE_LIST_TEXT = 5120,
};
// Import limits: a message the master composed, anything else (a received
// message's header, a notification, a list): 25 and 49 frames.
enum : u32 { MMS_IMPORT_COMPOSED_MAX = 51200, MMS_IMPORT_RECEIVED_MAX = 100352 };
enum : u8 { MMS_GPRS_IN_USE = 1, MMS_GPRS_NOT_IN_USE = 2 };
enum : u32 {
  MMS_GD_DUAL_FRAME = 0x7E120100,  // a frame from the master refused (| link code's process)
  MMS_GD_DUAL_NO_MEMORY = 0x7E120200,
  MMS_GD_DUAL_LIST_CUT = 0x7E120300,  // the file list ended at its last whole entry
  MMS_GD_DUAL_STRAY = 0x7E120400,     // the master's answer to no export step (| its process)
};

// MAPI_MMSCTR_MM_IPC_MSG_IND to the link: one frame, or the whole data.
enum : t_OperationType { MAPI_MMSCTR_MM_IPC_MSG_IND = 0x7F0B };
struct t_mms_mm_ipc_msg {
  t_MsgHeader s_MsgHeader;
  u16 v_MsgProcess, v_EStatus, v_CurrentFrame, v_TotalFrame;
  u32 v_TotalDataSize, v_DataSize, p_DataBuffer;  // the data: a kernel address
};

// Module state.
extern u32 gv_ImportMsgID, gv_ExportMsgID;
extern bool gv_IsRetrieveBody, gb_MmsDpram;
// 1: the MMS trace lines also go to the master (the trace service's flag).
extern u8 gb_TraceToMaster;
extern t_mms_mm_ipc_msg gs_LargeDataTransferdMsg;
extern MSafeData gs_ImportNotiSafeData, gs_ImportHeaderSafeData, gs_ImportBodySafeData, gs_FileListSafeData;
extern MSafeData gs_ExportNotiSafeData, gs_ExportHeaderSafeData, gs_ExportBodySafeData;

// Link codes of the operation codes and back (0: none).
u16 mms18_71MsgProcessToIpcMsg(u16 vp_Process);
u16 mms18_72IpcMsgToMsgProcess(u16 vp_Code);
// A message from the master (link task); 1 when the code is the module's.
u8 mms18_73IpcMsgToModule(u16 vp_Code, u16 vp_Status, u16 vp_CurrentFrame, u16 vp_TotalFrame, u32 vp_Size,
                          const u8* pp_Data);
// The dispatcher of MAPI_MMSCTR_MM_MSG_CNF (MMI task).
void mms18_74MsgProcessToFunction(u8 vp_Process, u16 vp_Status, u32 vp_MessageId, u32 vp_Size, const u8* pp_Data);
// One operation to the master; the data stays the caller's until its
// transfer ends.
void mms18_101SendMmIpcMsgMmi2Tipc(u8 vp_Process, u16 vp_Status, u32 vp_Size, const u8* pp_Data);
void mms18_211M2S_MoreDataReq();
// Buffers from pool 27: the free function releases the block and sets the
// size to 0; the record itself stays.
void mms3_19FreeMSafeData(void* pp_Record);
void mms18_103SafeDataFree(MSafeData* pp_Data);

// Reporters: each tells the master, then deletes the message it names.
void mms18_105DeleteMessage(u32 vp_MessageId);
void mms18_106Report(u8 vp_Process, u16 vp_Status, u32 vp_MessageId);
void mms18_39S2M_RetrieveCnf();
void mms18_40S2M_RetrieveErr(u16 vp_Status);
void mms18_45S2M_SendCnf();
void mms18_46S2M_SendErr(u16 vp_Status);
void mms18_51S2M_RetrieveCancelCnf();
void mms18_52S2M_RetrieveCancelErr(u16 vp_Status);
void mms18_57S2M_SendCancelCnf();
void mms18_58S2M_SendCancelErr(u16 vp_Status);
void mms18_38M2S_RetrieveReq(u16 vp_Status);
void mms18_62StartSessionManager(u8 vp_Mode, u32 vp_MessageId);
void mms18_63StopSessionManager(u32 vp_MessageId);
void mms18_64ProcessSessionManager(u8 vp_Mode, u32 vp_MessageId);
void mms18_67S2MGPRSInd(u8 vp_State);
void mms18_208S2M_Trace(u16 vp_Length, const char* pp_Text);
void mms18_200CleanupMMS();
// The file list of the inbox, outbox and draft folders, "[path:name(size);...]"
// per folder, within pp_Text's MMS_FILE_LIST_TEXT bytes: a list that does
// not fit ends at its last whole entry with "]". The length; -1 on failure.
s32 mms18_205MakeFileList(char* pp_Text);

// The MMI's confirmations the exchange waits for: the header field sizes
// of an export and a refused send session of the master's message.
void mms18_230HeaderFieldCnf(u8 vp_Field, u16 vp_Status, u32 vp_MessageId, u32 vp_Size);
void mms18_231SendSessionRefused(u32 vp_MessageId);
// The MMI's messages from the MMS processes that concern the exchange:
// store confirmations, header field sizes, refused sends, cancels.
void mms18_240MmiMessage(const t_MsgHeader* pp_Msg);
// The MMI's way to it: set by mms18_0Init, null in programs without the
// MMS processes.
extern void (*gp_mms18_MmiMessage)(const t_MsgHeader* pp_Msg);

void mms18_221SetMsgProfile(u16 vp_CsdDisconnect, u16 vp_GprsDisconnect, const char* pp_ProfileName,
                            const char* pp_HomePage, const u8* pp_Apn, const char* pp_Login, const char* pp_Password,
                            const u8* pp_GatewayAddress, u8 vp_PreferredSetting);
void mms18_223SetSendingOption(u8 vp_DeliveryReport, u8 vp_AddressHiding, u8 vp_ReadReply, u8 vp_Priority,
                               u8 vp_Validity, u8 vp_DeliveryTime);
void mms18_225SetRetrievingOption(u8 vp_AnonymousReject, u8 vp_AdvertiseReject, u8 vp_ReportAllowed,
                                  u8 vp_HomeReception, u8 vp_RoamingReception);
