// Cell-broadcast supervisor: what its files share.
#pragma once

#include "spvcbi.h"

// Declares the state, helpers and event handlers shared by the supervisor's files. The variables
// are plain globals without locking, filled by the start-up handlers and read by the listen
// request, the indications and the page filter. Message bodies are built in a local variable and
// sent with spb_ReplyBody or spb_ToMmiBody, which do the allocation and addressing. Handlers are
// declared from one macro list, so they all have the same signature.
enum : u8 { SPB_MODULE = 100, SPB_EF_CBMI = 32, SPB_EF_CBMID = 34, SPB_STEP_CBMI = 28, SPB_STEP_CBMID = 29 };
// The local block starts with the identifier, high octet first; the choice block starts with the
// one-octet choice.
enum : u16 { SPB_BLOCK_LOCAL = 0x0F20, SPB_BLOCK_CHOICE = 0x0F36 };
enum : u32 { SPB_HZ_TICKS = 6501 };
// Start-up states of each list.
enum : u8 { SPB_INIT_NONE = 0, SPB_INIT_READING = 1, SPB_INIT_FAILED = 2, SPB_INIT_DONE = 3 };

// v_NbMaxMsgId is what the card's file can hold, capped at 15: a file of 20 octets gives 10. It
// stays 0 until CBMI has been read.
typedef struct st_spb_FilterList {
  u8 v_NbMaxMsgId;
  u8 v_NbMaxMsgIdRange;
  t_spb_MsgIdList s_MsgIdList;
} t_spb_FilterList;

typedef struct st_spb_DataDownloadList {
  u8 v_NbMaxDataDownloadMsgId;
  u8 v_NbDataDownloadMsgId;
  u16 a_DataDownloadMsgId[SPB_NB_DOWNLOAD_ID];
} t_spb_DataDownloadList;

// v_StartInitResponse belongs to the latest start request, of either list, and decides whether ACC
// gets an answer.
typedef struct st_spb_InitStatus {
  bool v_StartInitResponse;
  u8 v_InitCbmi;
  u8 v_InitCbmid;
} t_spb_InitStatus;

// The header is laid out like the first six octets of a page: serial number, identifier, coding,
// page parameter.
typedef struct st_spb_HzStatus {
  u8 a_HzSmscbHeader[6];
  u8 v_HzActivation;
} t_spb_HzStatus;

extern t_spb_FilterList s_spb_FilterList;
extern t_spb_DataDownloadList s_spb_DataDownloadList;
extern t_spb_LocalCode s_spb_LocalCode;
extern t_spb_InitStatus s_spb_InitStatus;
extern t_spb_HzStatus s_spb_HzStatus;
// The first is whoever asked for a start-up step, the second whoever waits for a save to reach the
// card.
extern t_upv_RcvObject s_spb_TransmitProcessInfo, s_spb_SaveProcessInfo;
extern t_spb_AppiSaveFilterReq s_spb_SaveReq;
extern u16 v_spb_CbmiFileLength;

extern const t_OperationDescriptor a_spb_InitCbmi[], a_spb_UpdateCbmi[], a_spb_InitCbmid[];

t_MsgHeader* spb_Msg(const t_RtkObject* pp_Object);
void spb_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site);
// Through the router to a requester (ACC directly), or to the MMI.
void spb_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_MsgHeader* pp_Msg, u16 vp_Length);
// T must begin with s_Header.s_FsmHeader and be copyable as raw octets. If no message can be
// allocated, nothing is sent and the caller is not told.
template <typename T>
void spb_ReplyBody(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, const T& rp_Body) {
  T* m = rtk_NewMsg<T>();
  if (m == nullptr) return;
  std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
  spb_Reply(rp_Rcv, vp_Op, &m->s_Header.s_FsmHeader, sizeof(T));
}
template <typename T>
void spb_ToMmiBody(t_OperationType vp_Op, const T& rp_Body) {
  t_upv_RcvObject r{};
  r.v_ProcessName = PROCESS_MMI;
  spb_ReplyBody(r, vp_Op, rp_Body);
}
void spb_FilterErr(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause, u8 vp_List);

// The active choice (block 0x0F36).
u8 spb_ActiveChoice();
void spb3_10SendSmscbListenReq();
void spb_ServicesInd(const t_upv_RcvObject* pp_Requester);
void spb_StatusInd(t_OperationType vp_Op, const t_upv_RcvObject* pp_Requester, u8 vp_FilterList);

#define SPB_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
// A new handler has to be added to this list to be visible to the state tables.
#define SPB_HANDLERS(X)                                                                                          \
  X(spb1_0UnexpectedEvent) X(spb1_1SpvStartInitCbmiCbmidReq) X(spb1_5AppiCbServicesReq) X(spb1_6SpvNewStatusInd) \
  X(spb1_10AppiCbActiveFilterReq) X(spb1_11AppiCbReadFilterReq) X(spb1_12AppiCbSaveFilterReq)                     \
  X(spb1_13AppiCbStatusReq) X(spb1_15CapiRmiSmscbDataInd) X(spb1_20CbmiBinaryReadCnf)                          \
  X(spb1_21CbmidBinaryReadCnf) X(spb1_22CbmiBinaryUpdateCnf) X(spb1_25CbmiBinaryReadErr)                       \
  X(spb1_26CbmidBinaryReadErr) X(spb1_27CbmiBinaryUpdateErr) X(spb1_30SpvCbListenFilterReq)                    \
  X(spb1_31HzTimerExpiry)
#define SPB_DECLARE_HANDLER(name) SPB_HANDLER(name);
SPB_HANDLERS(SPB_DECLARE_HANDLER)
#undef SPB_DECLARE_HANDLER
