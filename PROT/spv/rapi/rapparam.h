// The router's tables: indications that are broadcast, confirmations that
// are also broadcast as indications, and the application slots.
#pragma once

#include "rtke.h"

typedef struct st_rap_BroadcastedMessage {
  u32 v_Registration;  // bit i: the application of slot i is registered
  t_OperationType v_OpType;
  u8 v_BroadcastType;
} t_rap_BroadcastedMessage;
enum : u8 { RAP_TO_ALL = 0, RAP_TO_FIRST = 1 };

typedef struct st_rap_ProcessToBroadcastTo {
  t_ProcessName v_ProcessApp;  // 255: free slot
  u8 v_BroadcastActivation;
  t_ProcessName v_ProcessStub;  // receives the messages for the application
} t_rap_ProcessToBroadcastTo;
enum : u8 { RAP_SUSPENDED = 0x01, RAP_LAST_SLOT = 0x04, RAP_FREE = 255, RAP_NOT_FOUND = 255 };

enum : u8 { RAP_NB_BROADCASTED_MESSAGES = 72, RAP_NB_BROADCASTED_CNF = 14, RAP_NB_REGISTERED_APPLI = 32 };
extern const u8 v_rap_NbBroadcastedMessages;
extern const u8 v_rap_NbBroadcastedCnf;
extern const u8 v_rap_NbRegisteredAppli;

extern t_rap_BroadcastedMessage a_rap_BroadcastedMessages[RAP_NB_BROADCASTED_MESSAGES];
extern t_OperationType a_rap_CnfBroadcastedAsInd[RAP_NB_BROADCASTED_CNF];
extern t_rap_ProcessToBroadcastTo a_rap_ProcessesToBroadcastTo[RAP_NB_REGISTERED_APPLI];

u8 rap1_4SearchProcessApp(t_ProcessName vp_Process);
u8 rap1_5IsThisCnfToBeBroadcastedAsInd(t_OperationType vp_OpType);
u8 rap1_6IsThisIndToBeBroadcasted(t_OperationType vp_OpType);
u8 rap1_9FindIndexOfOpTypeInTab(u8 vp_Left, u8 vp_Right, t_OperationType vp_OpType);
void rap1_8SortRoutingTable(u8 vp_NbRows);
