// Transaction manager: the MMS application's send, retrieve and answer
// requests run as transactions (contexts in ptmArena) that drive MM1 and
// end with exactly one completion on the requester's handle:
// V3_EBNX_NetworkOpDone (1 for a send, 0 otherwise) or V3_EBNX_OpError
// (status + TM_OP_ERROR_BASE).
#pragma once

#include "mm1.h"
#include "tmwap209.h"

enum : MESSAGE_PARAM { TM_OP_ERROR_BASE = 0x1400000 };

enum TM_E_EVT_STATE : u8 {
  EIdle = 0,
  ERxCreateEntry = 1,
  ERxReceivingBody = 2,
  ERxSendNotifyResp = 3,
  ERxSendAckowledgeInd = 4,
  ERxSendReadReport = 5,
  ERxUpdatingHeader = 6,
  ENfUpdatingHeader = 7,
  ETxSendingBody = 8,
  ETxUpdatingHeader = 9,
  ERxError = 10,
  ETxError = 11,
  ETMLastState = 12
};
enum TM_E_PROTOCOL_STATE : u8 { EtmInit = 0, EtmSending = 1, EtmReceiving = 2 };
enum TM_E_ACTIVATE_STATE : u8 {
  EDeactivated = 0,
  EActivatePending = 1,
  EActivateAndDeactivatePending = 2,
  EActivating = 3,
  EActivatingPendingDeactivate = 4,
  EActivatingPendingTransactionDone = 5,
  EActivated = 6,
  EDeactivating = 7,
  ETransactionDone = 8
};
enum : Q7_E_MMS_RETRIEVAL_CONDITION {
  EMmsNone = 0,
  EMmsImmediateDownload = 1,
  EMmsDeferredDownload = 2,
  EMmsDelete = 3,
  EMmsWait = 4
};
enum : MM_E_STATUS { ERetrieved = 129, EDeferred = 131 };

struct TM_S_CONTEXT {
  ORPHAN_MEM_HEADER memHdr;  // tmContextDestructor
  EVT_HANDLE requesterHandle;
  TM_E_EVT_STATE eEventState;
  TM_E_EVT_STATE eNotifiedState;
  TM_E_PROTOCOL_STATE eProtocolState;
  MM_MESSAGE_ID messageId;
  u32 msgSize;
  MM_E_MMS_MESSAGE_CLASS msgClass;
  Q7_E_MMS_RETRIEVAL_CONDITION retrievalType;
  MInt16 lPacketNumber;
  WAP_S_209DECODESTATUSINFO* pDecStatus;
  TM_S_DECODER* pDecoder;
  MSafeString* pTransactionId;
  Q7_OBJECT_REF thisRef;
  TM_E_ACTIVATE_STATE wapActivated;
  V3_ESTATUS wapActivateStatus;
  V3_EVENT_ID netifEventId;
  MESSAGE_PARAM netifAmpParam;
};

// The handles given to MM1 and to the store; each holds a user of its
// transaction, which is freed with the last one.
struct TM_S_MM1_PROCESS_CONTEXT {
  EVT_STRUCT base;  // handler: the step to run; parentEvtHandle: the requester
  ORPHAN_MEM_HEADER memHdr;
  Q7_OBJECT_REF contextRef;
};
struct TM_S_MM_PROCESS_CONTEXT {
  EVT_STRUCT base;
  ORPHAN_MEM_HEADER memHdr;
  Q7_OBJECT_REF contextRef;
  TM_E_PROTOCOL_STATE eProtocolState;
  MBool lastMessagePacket;
};

extern Q7_OBJECT_ARENA* ptmArena;

V3_ESTATUS TM_Initialize();
V3_ESTATUS TM_CloseDown();
V3_ESTATUS TM_SendMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS TM_GetMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS TM_ProcessAckForMessage(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId);
V3_ESTATUS TM_SendMessageCancel(MM_MESSAGE_ID aMessageId);
V3_ESTATUS TM_GetMessageCancel(MM_MESSAGE_ID aMessageId);
// No forward transaction runs: V3_ENotSupported at once.
V3_ESTATUS TM_ForwardMessageAsync(EVT_HANDLE aevtHandle, MM_MESSAGE_ID aMessageId);
MBool TM_IsProcessingMessage(u32 aMessageId);
V3_ESTATUS TM_EventHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// MM1's transport requests on their way to the network interface.
V3_ESTATUS TM_RouteNetworkEvent(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
// Withdraws a queued activation: the transaction ends with V3_ETransactionCancelled.
V3_ESTATUS TM_CancelTransaction(MM_MESSAGE_ID aMessageId);

// Contexts and state.
TM_S_CONTEXT* tmContextConstructor(MBool needDecoder);
void tmContextDestructor(void* apCtx);
TM_S_CONTEXT* tmFindContext(MM_MESSAGE_ID aMessageId);
TM_S_MM1_PROCESS_CONTEXT* tmMM1ContextConstructor(TM_S_CONTEXT* ctx);
void tmMM1ContextDestructor(void* apCtx);
V3_ESTATUS tmSetNetworkState(TM_S_CONTEXT* pContext, TM_E_EVT_STATE newState, MBool wapNeeded,
                             V3_ESTATUS actionStatus);

// The data-connection queue.
V3_ESTATUS PushNetworkQueue(TM_S_CONTEXT* pContext, TM_E_ACTIVATE_STATE aNextState);
V3_ESTATUS PopNetworkQueue(EVT_HANDLE aHandle);
V3_ESTATUS TM_ActivateNetworkDone(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam, EVT_HANDLE aevtHandle);
V3_ESTATUS TM_DeactivateNetworkDone(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                    EVT_HANDLE aevtHandle);
// Answers a transport request (forwarded event id, its record) with a
// failure and cancels its MM1 transaction.
void TM_ActivateNetworkFailed(V3_EVENT_ID aeId, MESSAGE_PARAM amParam, V3_ESTATUS aStatus);
