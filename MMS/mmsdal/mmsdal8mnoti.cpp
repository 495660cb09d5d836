// The controller's queue of pushed MMS notifications and delivery reports:
// segments from the SMS supervisor are reassembled by datagram reference,
// complete entries are handed over one at a time from the head, paced by
// the notification timer. Runs in task 27. Pushes enter the engine here.
#include <cstring>

#include "din3gd.h"
#include "mms.h"
#include "mmscommon.h"
#include "mmsctr.h"
#include "mmsdal.h"
#include "mmsnetutil.h"
#include "q7netif.h"
#include "rtktimer.h"
#include "spvmsgi.h"
#include "trace.h"

t_MNotiQueue MNotiQueue[MMS_NOTI_QUEUE];
t_SecondNoti gv_SecondNoti;
bool gv_NotiReverse;
u8 gv_MNotiPostBuf[MMS_NOTI_SIZE];
u8* gv_NotiPointer;

namespace {

enum : u8 { PDU_MESSAGE_TYPE = 0x8C, PDU_NOTIFICATION_IND = 0x82, PDU_DELIVERY_IND = 0x86 };

bool Free(const t_MNotiQueue& rp_Entry) { return rp_Entry.a_NotiQueue[0] == 0; }
bool Collecting(const t_MNotiQueue& rp_Entry) { return !Free(rp_Entry) && !rp_Entry.v_ThisIsLastWAPPush; }

t_TimerID NotiTimer() { return rtk_TimerIdentity(0, PROCESS_MMS, F_MNOTI_TIMER); }

void StartTimer(u16 vp_Ticks) {
  RtkStopTimer(NotiTimer());
  RtkStartTimer(NotiTimer(), Rtk06_3DetermineTaskNumber(PROCESS_MMS), vp_Ticks, RTK_TIMER_ONE_SHOT, 0);
}

bool AnyFree() {
  for (const t_MNotiQueue& e : MNotiQueue)
    if (Free(e)) return true;
  return false;
}

// 1 s with the data connection up or the queue full, else 10 s.
void StartCompletionTimer() {
  const bool vl_Short = gv_MmsnetObject.vState == MMSNET_ACTIVATED || !AnyFree();
  StartTimer(vl_Short ? MMS_NOTI_TICKS_SHORT : MMS_NOTI_TICKS_LONG);
}

// Bytes at the entry's offset; a notification that would pass its buffer
// is dropped whole.
bool Copy(t_MNotiQueue& rp_Entry, const u8* pp_Data, u16 vp_Length) {
  if (rp_Entry.v_DataOffset < 0 || rp_Entry.v_DataOffset + vp_Length > MMS_NOTI_SIZE) {
    tra1_3trace(PROCESS_MMS, "MNoti longer than %d bytes dropped", MMS_NOTI_SIZE);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOTI_TOO_LONG);
    rp_Entry = t_MNotiQueue{};
    return false;
  }
  std::memcpy(rp_Entry.a_NotiQueue + rp_Entry.v_DataOffset, pp_Data, vp_Length);
  rp_Entry.v_DataOffset += vp_Length;
  return true;
}

void Complete(t_MNotiQueue& rp_Entry) {
  rp_Entry.v_ThisIsLastWAPPush = true;
  StartCompletionTimer();
}

// A copy of the segment in the parking place.
t_MNotiResult Park(const u8* pp_Data, u8 vp_Length, u16 vp_Ref, u8 vp_Total, u8 vp_Number) {
  if (vp_Length > MMS_NOTI_SECOND_MAX) {
    tra1_3trace(PROCESS_MMS, "parked MNoti segment of %d bytes dropped", vp_Length);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOTI_TOO_LONG);
    return MNOTI_DROPPED;
  }
  gv_NotiReverse = true;
  gv_SecondNoti = t_SecondNoti{};
  std::memcpy(gv_SecondNoti.MNotiPDU, pp_Data, vp_Length);
  gv_SecondNoti.PDULength = vp_Length;
  gv_SecondNoti.DatagramRefNo = vp_Ref;
  gv_SecondNoti.TotalSegment = vp_Total;
  gv_SecondNoti.SegmentCount = vp_Number;
  return MNOTI_PARKED;
}

// Appends the next segment of the entry, then the parked one when it is
// the one after; complete when every segment is in.
t_MNotiResult AppendSegment(t_MNotiQueue& rp_Entry, const u8* pp_Data, u8 vp_Length, u16 vp_Ref, u8 vp_Total) {
  rp_Entry.v_DatagramRefNo = vp_Ref;
  gv_NotiReverse = false;
  if (!Copy(rp_Entry, pp_Data, vp_Length)) return MNOTI_DROPPED;
  ++rp_Entry.v_SegmentsIn;
  if (gv_SecondNoti.PDULength != 0 && gv_SecondNoti.DatagramRefNo == vp_Ref &&
      gv_SecondNoti.SegmentCount == rp_Entry.v_SegmentsIn + 1) {
    const bool vl_Copied =
        Copy(rp_Entry, reinterpret_cast<const u8*>(gv_SecondNoti.MNotiPDU), gv_SecondNoti.PDULength);
    gv_SecondNoti = t_SecondNoti{};
    if (!vl_Copied) return MNOTI_DROPPED;
    ++rp_Entry.v_SegmentsIn;
  }
  if (rp_Entry.v_SegmentsIn < vp_Total) return MNOTI_APPENDED;
  Complete(rp_Entry);
  return MNOTI_COMPLETE;
}

t_MNotiResult ReassembleSegMsg(const u8* pp_Data, u8 vp_Length, u16 vp_Ref, u8 vp_Total, u8 vp_Number) {
  for (t_MNotiQueue& e : MNotiQueue) {
    if (e.v_DatagramRefNo != vp_Ref || !Collecting(e)) continue;
    if (vp_Number == e.v_SegmentsIn + 1) return AppendSegment(e, pp_Data, vp_Length, vp_Ref, vp_Total);
    // A repeated segment changes nothing; one that comes early waits.
    if (vp_Number <= e.v_SegmentsIn) return MNOTI_DROPPED;
    return Park(pp_Data, vp_Length, vp_Ref, vp_Total, vp_Number);
  }
  bool vl_AllComplete = true;
  for (const t_MNotiQueue& e : MNotiQueue)
    if (!e.v_ThisIsLastWAPPush) vl_AllComplete = false;
  if (vl_AllComplete) {
    tra1_3trace(PROCESS_MMS, "mmsctr2_15ReassembleSegMsg() -> Queue is full ");
    return MNOTI_DROPPED;
  }
  return Park(pp_Data, vp_Length, vp_Ref, vp_Total, vp_Number);
}

// The head to the engine, which answers the server or retrieves by the
// settings; the head is then removed.
void ToEngine(u16 vp_Length) {
  MmsHandlePushMsg(gv_MNotiPostBuf, vp_Length);
  MNotiQueue[0].v_NotiSendCNF = MMS_NOTI_RECEIVE_CNF;
  mmsctr2_20ClearQueueMNoti();
}

}  // namespace

void mmsctr2_8InitMNotiQueue() {
  for (t_MNotiQueue& e : MNotiQueue) e = t_MNotiQueue{};
  gv_SecondNoti = t_SecondNoti{};
  gv_NotiReverse = false;
  std::memset(gv_MNotiPostBuf, 0, sizeof gv_MNotiPostBuf);
  gv_NotiPointer = nullptr;
}

t_MNotiResult mmsctr2_10EnQueueMNoti(const u8* pp_Data, u8 vp_Length, u16 vp_Ref, u8 vp_Total, u8 vp_Number) {
  if (pp_Data == nullptr || vp_Length == 0 || vp_Length > MMS_WAP_SEGMENT_MAX || vp_Total == 0 || vp_Number == 0 ||
      vp_Number > vp_Total) {
    tra1_3trace(PROCESS_MMS, "MNoti segment dropped: length %d, %d of %d", vp_Length, vp_Number, vp_Total);
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOTI_SEGMENT);
    return MNOTI_DROPPED;
  }
  // The first segment starts with the message type (an entry whose first
  // byte were 0 would count as free); a later one that happens to hold the
  // same bytes is still a continuation.
  const bool vl_First = vp_Number == 1 && vp_Length >= 2 && pp_Data[0] == PDU_MESSAGE_TYPE &&
                        (pp_Data[1] == PDU_NOTIFICATION_IND || pp_Data[1] == PDU_DELIVERY_IND);
  if (!vl_First) return ReassembleSegMsg(pp_Data, vp_Length, vp_Ref, vp_Total, vp_Number);
  // A new notification: the first one still collecting lost its segments.
  for (t_MNotiQueue& e : MNotiQueue)
    if (Collecting(e)) {
      e = t_MNotiQueue{};
      break;
    }
  for (t_MNotiQueue& e : MNotiQueue)
    if (Free(e)) return AppendSegment(e, pp_Data, vp_Length, vp_Ref, vp_Total);
  // Nothing is overwritten: the new notification is lost.
  tra1_3trace(PROCESS_MMS, "mmsctr2_10EnQueueMNoti(#Error#) -> MNotiQueue is overflowed!!");
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOTI_OVERFLOW);
  return MNOTI_DROPPED;
}

const t_OperationDescriptor* mmsctr2_9DeviceReceiveMNoti(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Msg = pp_Object->u_ReceivedObj.p_MessageAddress;
  if (pl_Msg == nullptr || pl_Msg->v_Length < sizeof(t_spm_AppiReceiveMsgWapInd)) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, MMSDAL_GD_NOTI_SEGMENT);
    return nullptr;
  }
  const auto* m = reinterpret_cast<const t_spm_AppiReceiveMsgWapInd*>(pl_Msg);
  // A push in one SMS (no concatenation element) comes as segment 0 of 0.
  const bool vl_Whole = m->v_TotalSegment == 0 && m->v_SegmentCount == 0;
  mmsctr2_10EnQueueMNoti(m->a_DataWap, m->v_LengthWap, m->v_DatagramRefNo, vl_Whole ? u8{1} : m->v_TotalSegment,
                         vl_Whole ? u8{1} : m->v_SegmentCount);
  return nullptr;
}

const t_OperationDescriptor* mmsctr2_14DevicePostMNoti(t_RtkObject*) {
  t_MNotiQueue& rl_Head = MNotiQueue[0];
  if (!rl_Head.v_ThisIsLastWAPPush) {
    RtkStopTimer(NotiTimer());
    tra1_3trace(PROCESS_MMS, "mmsctr2_14DevicePostMNoti(#Error#) -> Queue is empty!!");
    return nullptr;
  }
  const u16 vl_Length = static_cast<u16>(rl_Head.v_DataOffset);
  if (vl_Length >= 1 && vl_Length <= MMS_NOTI_SIZE) {
    std::memcpy(gv_MNotiPostBuf, rl_Head.a_NotiQueue, vl_Length);
    gv_NotiPointer = rl_Head.a_NotiQueue;
  }
  if (mms3_20CheckMessageReception() == MMS_RECEPTION_REJECT ||
      mms3_332AnonymousReject(rl_Head.a_NotiQueue, vl_Length) ||
      mms3_254BlockNumberReject(rl_Head.a_NotiQueue, vl_Length)) {
    ToEngine(vl_Length);
  } else if (rl_Head.v_NotiSendCNF != MMS_NOTI_SEND_MASTER) {
    t_mms_mm_msg_cnf sl_Cnf{};
    sl_Cnf.v_MsgProcess = MMS_MM_MSG_PROCESS_SEND_NOTI;
    sl_Cnf.v_EStatus = V3_ENoError;
    sl_Cnf.v_MessageId = 0;
    sl_Cnf.v_DataSize = vl_Length;
    sl_Cnf.p_DataBuffer = gv_NotiPointer;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), mmsctr_Cnf(MAPI_MMSCTR_MM_MSG_REQ),
                sl_Cnf);
    rl_Head.v_NotiSendCNF = MMS_NOTI_SEND_MASTER;
    rl_Head.v_Rounds = 0;
  } else if (++rl_Head.v_Rounds >= MMS_NOTI_MASTER_ROUNDS) {
    // No master took it over (none on this handset): its own engine
    // decides on it, else the notification waited for ever.
    tra1_3trace(PROCESS_MMS, "mmsctr2_14DevicePostMNoti() -> not taken over, to the engine");
    ToEngine(vl_Length);
  }
  if (MNotiQueue[0].v_ThisIsLastWAPPush) StartTimer(MMS_NOTI_TICKS_SHORT);
  return nullptr;
}

void mmsctr2_20ClearQueueMNoti() {
  if (MNotiQueue[0].v_NotiSendCNF == MMS_NOTI_RECEIVE_CNF) {
    MNotiQueue[0] = t_MNotiQueue{};
    if (!Free(MNotiQueue[1])) {
      std::memmove(&MNotiQueue[0], &MNotiQueue[1], sizeof MNotiQueue[0] * (MMS_NOTI_QUEUE - 1));
      MNotiQueue[MMS_NOTI_QUEUE - 1] = t_MNotiQueue{};
    }
  }
  if (MNotiQueue[0].v_ThisIsLastWAPPush) StartTimer(MMS_NOTI_TICKS_SHORT);
}

void mmsctr2_23SetClearQueueMNotiInd() {
  // A take-over that comes after the engine got the head concerns no entry.
  if (MNotiQueue[0].v_NotiSendCNF != MMS_NOTI_SEND_MASTER) return;
  MNotiQueue[0].v_NotiSendCNF = MMS_NOTI_RECEIVE_CNF;
  mmsctr2_20ClearQueueMNoti();
}

void mmsctr2_21CheckOtherMNoti() {
  if (MNotiQueue[0].v_ThisIsLastWAPPush) StartTimer(MMS_NOTI_TICKS_SHORT);
}

bool mmsctr2_22CheckDeliveryReport(u8 vp_Index) {
  return vp_Index < MMS_NOTI_QUEUE && MNotiQueue[vp_Index].a_NotiQueue[0] == PDU_MESSAGE_TYPE &&
         MNotiQueue[vp_Index].a_NotiQueue[1] == PDU_DELIVERY_IND;
}

// ---- Pushes to the engine -------------------------------------------------------------------------

void MmsHandlePushMsg(const MByte* pp_Buf, MInt32 vp_Size) {
  if (mms3_207GetNumberOfMsg() >= MMS_MAX_STORED_MESSAGES) {
    t_mms_general_information_ind sl_Ind{};
    sl_Ind.v_GeneralInformationType = MMI_MAX_MSG_NUM_OVER;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMS), rtk_MakeIdentity(0, PROCESS_MMI), MAPI_MMSCTR_GENERAL_INFORMATION_IND,
                sl_Ind);
    return;
  }
  if (gv_MemoryRecovered != 0 || gv_MmsWapMmsTaskPending != 0 || gv_MmsIsPowerOff != 0) {
    tra1_3trace(PROCESS_MMS, "push dropped");
    return;
  }
  tra1_3trace(PROCESS_MMS, "push of %ld bytes", static_cast<long>(vp_Size));
  MM_S_TIME_STAMP sl_Now{};
  DeviceMMSGetTime(&sl_Now);
  Q7_MmsHandlePushMsg(pp_Buf, vp_Size, &sl_Now);
}
