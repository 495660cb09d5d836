// Network interface: turns MM1's transport requests into device-layer
// requests and the transport's up-calls into engine events for MM1. One
// session per transport request, found by the transport's request handle;
// response data reaches MM1 in blocks of 4096 octets.
#pragma once

#include "mmstore.h"

enum : MDword { TK_BLOCK_SIZE = 4096 };
// The error word's reporter of this interface (ENetworkInterface).
enum : MESSAGE_PARAM { TK_OP_ERROR_BASE = 0x1C00000 };

// Records handed to MM1 with the start and end events (MM1 frees them).
struct MM1_S_HANDLEMSGSTART {
  MDword msgHandle;
  V3_ESTATUS eStatus;
};
struct MM1_S_HANDLEMSGEND {
  MDword msgHandle;
  V3_ESTATUS eStatus;
};
// One response block; the receiver owns the record and the block.
struct MM1_S_HANDLEMSGDATA {
  MDword msgHandle;
  MByte* pDataBuf;
  MInt32 bufSize;
  V3_ESTATUS eStatus;
};
// PDU supply, dispatched at once: bufSize is the room on the way in and the
// octets written on the way out.
struct MM1_S_REQUESTPOSTDATA {
  MDword msgHandle;
  MByte* pDataBuf;
  MInt32 bufSize;
  MInt32 offSet;
  V3_ESTATUS status;
};
struct MM1_S_HANDLEPUSHMSG {
  MByte* pPushBuf;  // a copy of the push body
  MInt32 bufSize;
  MM_S_TIME_STAMP timestamp;  // type 0 when none was given
};

// Requests from MM1 (the poster keeps and frees the post and get records;
// the interface frees the cancel record).
struct MM1_S_MMSPOSTSTART {
  MDword* pMsgHandle;  // out: the transport's handle
  char* pServerURL;
  char* pContentType;
  MDword pduSize;
  EVT_HANDLE requesterHandle;
  MM_MESSAGE_ID messageId;
};
struct MM1_S_MMSGET {
  MDword* pMsgHandle;
  char* pMessageURL;
  EVT_HANDLE requesterHandle;
  MM_MESSAGE_ID messageId;
};
struct MM1_S_POSTCANCEL {
  MDword msgHandle;
  EVT_HANDLE requesterHandle;
  MM_MESSAGE_ID messageId;
};

struct TK_S_DATABUFFER {
  MByte* pDataBuf;
  MDword bufSize;  // capacity
  MDword offSet;   // octets held
};

struct TK_SESSION {
  MDword msgHandle;  // also the session's key in the arena
  EVT_HANDLE requesterHandle;
  MM1_S_HANDLEMSGSTART* pMsgStart;
  MM1_S_REQUESTPOSTDATA* pPostData;
  MM1_S_HANDLEMSGEND* pMsgEnd;
  MDword messagePduSize;
  MDword receivedSize;
  MDword maxReceivedSize;
  TK_S_DATABUFFER* pBufferData;
};

extern Q7_OBJECT_ARENA* ptkSessionObjects;
// Handle of pushes and of the interface's own reports.
extern EVT_STRUCT defaultHandle;

V3_ESTATUS Q7_InterfaceInitialise();
void Q7_InterfaceUninitialise();

// Up-calls of the transport; each takes the engine lock. An unknown handle
// answers false, 0 or nothing.
MBool Q7_MmsHandleMsgStart(MDword aMsgHandle, V3_ESTATUS aStatusCode);
// Octets past DeviceMaxReceivedMMSMessageSize end the request: false, the
// request cancelled, the end reported to MM1 as V3_EWAPDataError.
MBool Q7_MmsHandleMsgData(MDword aMsgHandle, const MByte* apBuf, MInt32 aBufSize);
void Q7_MmsHandleMsgEnd(MDword aMsgHandle, V3_ESTATUS aStatusCode);
// A null buffer asks for the PDU size; else the octets written (0 when an
// offset does not continue the PDU or a size is negative).
MInt32 Q7_MmsRequestPostData(MDword aMsgHandle, MByte* apBuf, MInt32 aBufSize, MInt32 aOffset);
void Q7_MmsHandlePushMsg(const MByte* apBuf, MInt32 aBufSize, const MM_S_TIME_STAMP* apTimeStamp);

// Handler of MM1's requests (event type 2) and of defaultHandle.
V3_ESTATUS TKInterface_EvtHandler(V3_EVENT_ID aeId, V3_EVENT_TYPE aeType, MESSAGE_PARAM amParam,
                                  EVT_HANDLE aevtHandle);

// Steps, named for tests.
TK_SESSION* TKSessionConstructor();
void TKSessionDestructor(TK_SESSION* apSession);
TK_SESSION* TKFindSession(MDword aMsgHandle);
