// The MMS session scheduler as others use it.
#pragma once

#include "rtkgener.h"

// Number of multimedia-message sessions active.
u8 mmssm2_20SemGetNumSessionActivate();

// One session of the scheduler's list.
enum : u8 { MMSSM_STATUS_NONE = 0, MMSSM_STATUS_WAITING = 3, MMSSM_STATUS_PENDING = 6 };
struct t_MmsSmSessionList {
  u32 v_MessageId;  // 0xFFFFFFFF: free
  bool v_Used;
  u8 v_MmsSmTrasmissionType;
  u8 v_MmsSmStatusType;
  u8 v_MMIEventType;
  u8 v_MmsMessageStatus;
  u8 v_RetryCnt;
  u8 v_LingerTimerCnt;
  u8 v_Age;
  bool v_Cancel;
};
// 1 and a copy of the entry (when pp_Entry is given) when the id is listed.
u8 mmssm2_2GetSessionListStatus(u32 vp_MessageId, t_MmsSmSessionList* pp_Entry);
// Sends the scheduler a request to cancel the message's session.
void mmssm2_43SemCancelSessionReq(u8 vp_Sender, u8 vp_Receiver, u32 vp_MessageId);
