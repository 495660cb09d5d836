// MM1: the client side of the PDU exchanges with the MMS server. Each
// transaction posts one PDU (m-send-req, m-notifyresp-ind,
// m-acknowledge-ind) or gets one URL, and ends with exactly one
// V3_EBNX_MM1_OpDone (parameter 1) or V3_EBNX_OpError (status +
// MM1_OP_ERROR_BASE) on its requester; a send also reports
// V3_EBNX_OpProgress and its response blocks (V3_EBNX_MM1HandleMessageData
// with an MM_S_MESSAGE_PART_DATA the receiver owns).
#pragma once

#include "q7netif.h"
#include "tmwap209.h"

enum : MESSAGE_PARAM { MM1_OP_ERROR_BASE = 0x1800000 };
enum : MDword { MM1_FIRST_TRANSACTION_ID = 0x1234, MM1_TRANSACTION_ID_CHARS = 30 };
extern const char kMm1ContentType[];  // of every POST

enum MM1_T_TRAN_TYPE : u8 {
  ETranUnknown = 0,
  ETranSend = 1,
  ETranReceive = 2,
  ETranAcknowledgeInd = 3,
  ETranNotificationResp = 4
};
enum MM1_E_TRAN_STATE : u8 {
  ETranIdle = 0,
  ETranPost = 1,
  ETranGet = 2,
  ETranCancelPending = 3,
  ETranDiscard = 4,
  ETranCancelled = 5,
  ETranError = 6
};
enum MM1_E_TRANSACTION_STATE : u8 { EMM1NoState = 0, EMM1Transmitting = 1, EMM1Receiving = 2 };

// Made ready with each transaction, so that a cancel needs no memory.
struct MM1_S_CANCEL_CONTEXT {
  EVT_STRUCT base;
  MM_MESSAGE_ID cancelledMessageId;
};

struct MM1_S_TRANSACTION_CONTEXT {
  EVT_STRUCT base;  // handler: the current step; pData: the request in flight
  ORPHAN_MEM_HEADER memHdr;  // mm1ContextDestructor
  MM1_T_TRAN_TYPE transactionType;
  MDword lMsgHandle;  // the transport's handle, 0 while none runs
  EVT_HANDLE requesterHandle;
  MM1_E_TRAN_STATE eTranState;
  MInt32 lMsgType;
  MBool bHdrComplete;
  MBool bBodyComplete;
  MDword lHdrSize;       // header octets still to give
  MDword lBodyPartSize;  // octets of the current part still to give
  MDword curMsgSize;     // octets given so far
  MDword lMsgSize;       // the whole PDU
  MDword lPartCount;
  MDword lNoOfParts;
  MByte* pHdrBuf;   // the encoded header, owned
  MByte* pTempPtr;  // next octet to give
  MM_MESSAGE_ID messageId;
  MM_S_MESSAGE* pMessage;  // owned
  MM_S_MESSAGE_PART_DATA** ppMsgPart;
  MM1_S_POSTCANCEL* pPostCancel;
  V3_ESTATUS preCancelStatus;
};

struct MM1_S_GET_PARMS {
  UCS2* pUrl;
  EVT_HANDLE requesterHandle;
};

extern Q7_OBJECT_ARENA* pmm1Sessions;
extern MDword TransactionId;

V3_ESTATUS MM1_Initialize();
void MM1_Uninitialize();
V3_ESTATUS MM1_SendMMSMessageAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS MM1_RetrieveMMSMessageAsync(EVT_HANDLE aRequesterHandle, const UCS2* apMessageUri,
                                       MM_MESSAGE_ID aMessageId);
V3_ESTATUS MM1_SendMMSNotificationRespAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId,
                                            MM_E_STATUS aStatus);
V3_ESTATUS MM1_SendAcknowledgeIndAsync(EVT_HANDLE aRequesterHandle, MM_MESSAGE_ID aMessageId);
// V3_EInvalidMsgId when no MM1 transaction has that id.
V3_ESTATUS MM1_CancelTransaction(MM_MESSAGE_ID id, V3_ESTATUS aPreCancelStatus);
MM1_E_TRANSACTION_STATE MM1_GetMessageTransactionState(MM_MESSAGE_ID messageId);
MBool MM1_IsTransactionBeingCancelled(MM_MESSAGE_ID amessageId);
// The transaction of a message, or null.
MM1_S_TRANSACTION_CONTEXT* mm1FindTransaction(MM_MESSAGE_ID aMessageId);

// Fills a zero-filled header for the encoder from the stored header; its
// strings point into the stored header (mm1ClearWAP209Header frees only the
// records).
V3_ESTATUS mm1SetWAP209Headers(MOctet aMessageType, TM_S_WAP209_HEADER* pWapHeader,
                               const MM_S_MMS_MSG_HDR* pMmsMsgHdr, MM_E_STATUS aStatus, MM_MESSAGE_ID aMessageId);
V3_ESTATUS mm1ClearWAP209Header(TM_S_WAP209_HEADER* pWapHeader);
// The date-time transaction id: DDMMYYYYhhmmss and the counter's decimal.
V3_ESTATUS ConvertTimeStampToStringAndConcatTransId(const MM_S_TIME_STAMP* apTime, MDword aId, UCS2* apOut,
                                                    MDword aCapacity);

// Handlers of the running transaction.
V3_ESTATUS MM1_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS mm1PostEventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                               EVT_HANDLE aevtHandle);
V3_ESTATUS mm1GetEventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS mm1CancelCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                               EVT_HANDLE aevtHandle);
V3_ESTATUS mm1PushMsgCompletion(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                EVT_HANDLE aevtHandle);

// Of the transaction manager: an MMS push for it (the part's body and the
// record become its own).
V3_ESTATUS TM_MMSHandlePushMessageAsync(EVT_HANDLE aevtHandle, MM_S_MESSAGE_PART_DATA* apPart,
                                        const MM_S_TIME_STAMP* apTimeStamp);
