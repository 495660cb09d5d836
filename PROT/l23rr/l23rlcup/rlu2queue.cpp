// RLC uplink: the LLC frame queues, the choice of the next frame, octet
// counts and the confirmation of frames to LLC.
#include <cstring>

#include "din3gd.h"
#include "dmm.h"
#include "llc.h"
#include "rlu0int.h"

// Keeps each uplink LLC frame from the moment it is stored until it is confirmed or given up. A
// frame waits in the queue of its mode and priority, then moves to the sent list as it becomes the
// current frame, and stays there while blocks are cut from it. Once layer 1 confirms the block
// holding its end, it leaves that list, and in acknowledged mode it may wait in the to-release
// list until V(A) passes that block. When built blocks are abandoned, frames travel back into the
// waiting queues, so their order has to survive the round trip.
t_rlu_LlcFrameBuffer s_rlu_AckLlcBuffer, s_rlu_UnackLlcBuffer;
t_RtkQueue s_rlu_SentLlcBuffer, s_rlu_LlcPointerToReleaseBuffer;
t_rlu_LlcCurrentFrame s_rlu_LlcCurrentFrame;
// Entry i holds the segmentation position as it was before block V(S) + i was built, so entry 0 is
// the point to return to when built blocks are dropped.
t_rlu_LlcSegmInfoBuffer a_rlu_LlcSegmInfoBuffer[RLU_SEGM];

namespace {

// Callers reach the other mode's buffer with vl_Mode ^ 1, which relies on the two mode values
// differing only in bit 0.
t_rlu_LlcFrameBuffer& Buffer(u8 vp_Mode) { return vp_Mode == RLU_MODE_UNACK ? s_rlu_UnackLlcBuffer : s_rlu_AckLlcBuffer; }

u8* Top(t_RtkQueue* pp_Q, void** pp_Cursor) { return static_cast<u8*>(RtkTopQueue(pp_Q, pp_Cursor)); }
u8* Next(void** pp_Cursor) { return static_cast<u8*>(RtkNextQueue(pp_Cursor)); }

// Queue 0 is the most urgent, so the first queue with a nonzero count wins; with none,
// RLU_NO_PRIORITY marks the buffer as empty.
void UpdateMaxPriority(t_rlu_LlcFrameBuffer& rp_B) {
  rp_B.v_MaxPriority = RLU_NO_PRIORITY;
  for (u8 q = 0; q < RLU_NB_QUEUE; ++q)
    if (rp_B.v_NbLlcFrame[q] != 0) {
      rp_B.v_MaxPriority = q;
      return;
    }
}

// Peak throughput of the frame that would leave this buffer next, used to break ties between the
// two modes; an empty buffer counts as 0.
u8 HeadPeak(const t_rlu_LlcFrameBuffer& rp_B) {
  if (rp_B.v_MaxPriority >= RLU_NB_QUEUE) return 0;
  void* c;
  u8* f = Top(const_cast<t_RtkQueue*>(&rp_B.p_QueuePtr[rp_B.v_MaxPriority]), &c);
  return f == nullptr ? 0 : rlu_Peak(rlu_Head(f)->v_Flags);
}

// Leaves v_MaxPriority stale, so the caller must run UpdateMaxPriority afterwards. The frame must
// still be allocated, because its size is read from its header.
void Unlink(t_rlu_LlcFrameBuffer& rp_B, u8 vp_Queue, u8* pp_Frame) {
  RtkDeleteQueue(&rp_B.p_QueuePtr[vp_Queue], pp_Frame);
  rp_B.v_NbLlcFrame[vp_Queue]--;
  rp_B.v_DataSize[vp_Queue] = static_cast<u16>(rp_B.v_DataSize[vp_Queue] - rlu_Head(pp_Frame)->v_Size);
}

// Gives up the frames of queues vp_From and above; lower queues keep theirs, which is why the
// priority is recomputed and not simply cleared.
void Flush(t_rlu_LlcFrameBuffer& rp_B, u8 vp_From) {
  for (u8 q = vp_From; q < RLU_NB_QUEUE; ++q) {
    while (u8* f = static_cast<u8*>(RtkDeQueue(&rp_B.p_QueuePtr[q]))) {
      rlu21_GiveUpFrame(f);
    }
    rp_B.v_NbLlcFrame[q] = 0;
    rp_B.v_DataSize[q] = 0;
  }
  UpdateMaxPriority(rp_B);
}

// Moves the chosen frame to the sent list and makes it current.
void TakeFrame(u8* pp_Frame, u8 vp_Mode, u8 vp_Queue) {
  t_rlu_LlcFrameBuffer& b = Buffer(vp_Mode);
  Unlink(b, vp_Queue, pp_Frame);
  UpdateMaxPriority(b);
  RtkQueue(&s_rlu_SentLlcBuffer, pp_Frame);
  s_rlu_LlcCurrentFrame = {pp_Frame, vp_Mode, vp_Queue, 0};
}

// Refiles (as put back) the frames after pp_After in the sent list, or all
// of them when it is none, keeping their order.
void RefileSentAfter(u8* pp_After) {
  // Each pass removes the last frame and stores it ahead of its equals, so going backwards
  // restores the order. With A, B, C of equal rank and pp_After = A, C goes back first, then B in
  // front of it. The scan restarts each time because the list has changed.
  for (;;) {
    void* c;
    u8* vl_Last = nullptr;
    // If pp_After is given but not in the list, this stays false and nothing is moved.
    bool vl_Seen = pp_After == nullptr;
    for (u8* f = Top(&s_rlu_SentLlcBuffer, &c); f != nullptr; f = Next(&c)) {
      if (vl_Seen) vl_Last = f;
      if (f == pp_After) vl_Seen = true;
    }
    if (vl_Last == nullptr) return;
    RtkDeleteQueue(&s_rlu_SentLlcBuffer, vl_Last);
    rlu21_00StoreLlcFrame(s_rlu_TbfMngt.v_TbfMode, rlu_Priority(rlu_Head(vl_Last)->v_Flags), vl_Last, 1);
  }
}

}  // namespace

// Through the pool manager: its flow-control users (the PPP server on the
// N-PDUs' pool) hear of the pool's recovery only from its release.
void rlu21_FreeFrame(u8* pp_Frame) {
  if (pp_Frame == nullptr) return;
  // The N-PDU address lies in the frame's own header, so it has to be read before the frame is
  // released.
  if (const u32 n = rlu_Head(pp_Frame)->v_NPduPtr) dmm0_5ReleaseMemory(rtk_U32ToPtr<void>(n));
  dmm0_5ReleaseMemory(pp_Frame);
}

// LLC hears of the flush only if the frame was not confirmed before, so a frame already reported
// is just freed.
void rlu21_GiveUpFrame(u8* pp_Frame) {
  if ((rlu_Head(pp_Frame)->v_Flags & RLU_FLAG_CONFIRMED) == 0) llm01_27FlushBufferCnf(pp_Frame);
  rlu21_FreeFrame(pp_Frame);
}

void rlu21_SegmInfoClear() { std::memset(a_rlu_LlcSegmInfoBuffer, 0, sizeof a_rlu_LlcSegmInfoBuffer); }

// Frames still queued are forgotten, not released, so the queues must hold none that anyone still
// expects back.
void rlu21_ResetQueues() {
  for (t_rlu_LlcFrameBuffer* b : {&s_rlu_AckLlcBuffer, &s_rlu_UnackLlcBuffer}) {
    std::memset(b, 0, sizeof *b);
    for (t_RtkQueue& q : b->p_QueuePtr) RtkInitQueue(&q);
    // The zero left by memset would mean that queue 0 holds frames.
    b->v_MaxPriority = RLU_NO_PRIORITY;
  }
  RtkInitQueue(&s_rlu_SentLlcBuffer);
  RtkInitQueue(&s_rlu_LlcPointerToReleaseBuffer);
  s_rlu_LlcCurrentFrame = {nullptr, 0, RLU_NO_PRIORITY, 0};
  rlu21_SegmInfoClear();
}

// Keeps each queue sorted by falling peak throughput. With peaks 5, 3, 3 waiting, a new frame of
// peak 3 goes last when vp_Cause is 0, but ahead of both 3s otherwise, which is how a frame put
// back regains its place.
void rlu21_00StoreLlcFrame(u8 vp_Mode, u8 vp_QueueNumber, u8* pp_NewLlc, u8 vp_Cause) {
  t_rlu_LlcFrameBuffer& b = Buffer(vp_Mode);
  if (vp_QueueNumber >= RLU_NB_QUEUE) vp_QueueNumber = RLU_NB_QUEUE - 1;
  t_RtkQueue& q = b.p_QueuePtr[vp_QueueNumber];
  const u8 vl_Peak = rlu_Peak(rlu_Head(pp_NewLlc)->v_Flags);
  void* c;
  u8* vl_Prev = nullptr;
  u8* f = Top(&q, &c);
  for (; f != nullptr; vl_Prev = f, f = Next(&c)) {
    const u8 p = rlu_Peak(rlu_Head(f)->v_Flags);
    if (vp_Cause == 0 ? p < vl_Peak : p <= vl_Peak) break;
  }
  if (f == nullptr) {
    RtkQueue(&q, pp_NewLlc);
  } else if (vl_Prev == nullptr) {
    RtkQueueFirst(&q, pp_NewLlc);
  } else {
    RtkInsertQueue(&q, vl_Prev, pp_NewLlc);
  }
  b.v_NbLlcFrame[vp_QueueNumber]++;
  b.v_DataSize[vp_QueueNumber] = static_cast<u16>(b.v_DataSize[vp_QueueNumber] + rlu_Head(pp_NewLlc)->v_Size);
  // Works for an empty buffer too, because RLU_NO_PRIORITY is greater than the number of any
  // queue.
  if (vp_QueueNumber < b.v_MaxPriority) b.v_MaxPriority = vp_QueueNumber;
}

// Only looks: the frame stays queued until TakeFrame. The lower queue number wins, then the higher
// peak at the head, then the mode of the running TBF. The outputs are not written when both
// buffers are empty.
bool rlu18_17NextLlcFrame(u8** pp_Frame, u8* pp_Mode, u8* pp_Queue) {
  const t_rlu_LlcFrameBuffer& a = s_rlu_AckLlcBuffer;
  const t_rlu_LlcFrameBuffer& u = s_rlu_UnackLlcBuffer;
  if (a.v_MaxPriority == RLU_NO_PRIORITY && u.v_MaxPriority == RLU_NO_PRIORITY) return false;
  u8 m;
  if (a.v_MaxPriority != u.v_MaxPriority) {
    m = a.v_MaxPriority < u.v_MaxPriority ? RLU_MODE_ACK : RLU_MODE_UNACK;
  } else {
    const u8 pa = HeadPeak(a), pu = HeadPeak(u);
    m = pa != pu ? (pa > pu ? RLU_MODE_ACK : RLU_MODE_UNACK) : s_rlu_TbfMngt.v_TbfMode;
  }
  t_rlu_LlcFrameBuffer& b = Buffer(m);
  void* c;
  *pp_Frame = Top(&b.p_QueuePtr[b.v_MaxPriority], &c);
  *pp_Mode = m;
  *pp_Queue = b.v_MaxPriority;
  return *pp_Frame != nullptr;
}

// Ends with a new current frame or with none; none tells the block builder that the TBF has no
// more data to carry.
void rlu18_15GoToNextLlcFrame() {
  t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  u8* f;
  u8 m, q;
  if (!rlu18_17NextLlcFrame(&f, &m, &q)) {
    cur = {nullptr, 0, RLU_NO_PRIORITY, 0};
    return;
  }
  if (cur.p_LlcFramePtr == nullptr) {
    TakeFrame(f, m, q);
    return;
  }
  // A running TBF goes on only with a frame of its own mode that fits in the octets still
  // announced. With 80 octets needed, a frame of 100 is left waiting.
  if (m == s_rlu_TbfMngt.v_TbfMode && s16{static_cast<s16>(rlu_Head(f)->v_Size)} <= s_rlu_ResourceMngt.v_NbOctetNeeded) {
    TakeFrame(f, m, q);
    const t_rlu_TbfMngt& t = s_rlu_TbfMngt;
    // More resources are considered only while both the last confirmed block and the rest of the
    // data give countdown value 15, that is, before the countdown.
    if (!t.v_TlliContention && t.v_CountdownValue == 15 &&
        rlu18_04ComputeCVvalue(rlu18_Payload(true), s_rlu_ResourceMngt.v_NbOctetNeeded) == 15)
      rlu24_10ResourceActionOnTransfer(rlu18_BsnOfIndex(s_rlu_BlockBuffer.v_VsBuildIndex));
    return;
  }
  cur = {nullptr, 0, RLU_NO_PRIORITY, 0};
}

// Counts the rest of the current frame and the waiting frames of its mode that rank at least as
// high as the other mode's head frame.
s16 rlu18_03NbOctetNeeded() {
  const t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  s32 n = 0;
  if (cur.p_LlcFramePtr != nullptr) {
    // One octet is added for the length indicator: size 100 with 40 octets already copied gives
    // 61.
    n = s32{rlu_Head(cur.p_LlcFramePtr)->v_Size} - cur.v_DataIndex + 1;
    if (n < 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_NEEDED_NEG);
      n = 0;
    }
  }
  if (s_rlu_TbfMngt.v_RalUpTbfReleaseIndReceived) return static_cast<s16>(n);
  const u8 vl_Mode = cur.p_LlcFramePtr != nullptr ? cur.v_Mode : RLU_MODE_ACK;
  const t_rlu_LlcFrameBuffer& b = Buffer(vl_Mode);
  const t_rlu_LlcFrameBuffer& o = Buffer(vl_Mode ^ 1);
  const u8 p = o.v_MaxPriority;
  const u8 t = HeadPeak(o);
  // These queues outrank the other mode, so they count whole, with one length octet per frame. If
  // the other buffer is empty, p exceeds every queue number and all are counted.
  for (u8 q = 0; q < RLU_NB_QUEUE && q < p; ++q) n += b.v_DataSize[q] + b.v_NbLlcFrame[q];
  if (p < RLU_NB_QUEUE) {
    void* c;
    for (u8* f = Top(const_cast<t_RtkQueue*>(&b.p_QueuePtr[p]), &c); f != nullptr; f = Next(&c)) {
      // The queue is sorted by falling peak, so no later frame can qualify either.
      if (rlu_Peak(rlu_Head(f)->v_Flags) < t) break;
      n += rlu_Head(f)->v_Size + 1;
    }
  }
  return static_cast<s16>(n > RLU_OCTETS_MAX ? RLU_OCTETS_MAX : n);
}

// Walks the same frames as rlu18_03NbOctetNeeded, but bounded by the octets allowed unless the
// allocation is open-ended.
s16 rlu21_04NbOctetAllowed() {
  const t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  const bool vl_Open = s_rlu_ResourceMngt.v_OpenEnded;
  const s32 vl_Max = s_rlu_ResourceMngt.v_NbOctetAllowed;
  s32 n = 0;
  auto Add = [&](s32 item) {
    // An item that does not fit is skipped whole, and later ones are still tried: with a limit of
    // 100, items 60, 50 and 30 give 90.
    if (vl_Open || n + item <= vl_Max) n += item;
  };
  if (cur.p_LlcFramePtr != nullptr) {
    const s32 r = s32{rlu_Head(cur.p_LlcFramePtr)->v_Size} - cur.v_DataIndex + 1;
    if (r < 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_ALLOWED_NEG);
    } else {
      Add(r);
    }
  }
  if (s_rlu_TbfMngt.v_RalUpTbfReleaseIndReceived) return static_cast<s16>(n);
  const u8 vl_Mode = cur.p_LlcFramePtr != nullptr ? cur.v_Mode : RLU_MODE_ACK;
  const t_rlu_LlcFrameBuffer& b = Buffer(vl_Mode);
  const t_rlu_LlcFrameBuffer& o = Buffer(vl_Mode ^ 1);
  const u8 p = o.v_MaxPriority;
  const u8 t = HeadPeak(o);
  for (u8 q = 0; q < RLU_NB_QUEUE && q < p; ++q)
    if (b.v_NbLlcFrame[q] != 0) Add(b.v_DataSize[q] + b.v_NbLlcFrame[q]);
  if (p < RLU_NB_QUEUE) {
    void* c;
    for (u8* f = Top(const_cast<t_RtkQueue*>(&b.p_QueuePtr[p]), &c); f != nullptr; f = Next(&c)) {
      if (rlu_Peak(rlu_Head(f)->v_Flags) < t) break;
      Add(rlu_Head(f)->v_Size + 1);
    }
  }
  return static_cast<s16>(n > RLU_OCTETS_MAX ? RLU_OCTETS_MAX : n);
}

// Recounts the octets without starting a frame that the announced figure cannot hold. With 100
// needed, 61 left of the current frame and frames of 20 and 30 waiting, 61 + 21 = 82 fits, 82 + 31
// = 113 does not, and the result is 82.
s16 rlu21_34UpdateNbOctetNeededDuringCountdown() {
  const t_rlu_LlcCurrentFrame& cur = s_rlu_LlcCurrentFrame;
  const s16 vl_Needed = s_rlu_ResourceMngt.v_NbOctetNeeded;
  s32 n = cur.p_LlcFramePtr != nullptr ? s32{rlu_Head(cur.p_LlcFramePtr)->v_Size} - cur.v_DataIndex + 1 : 0;
  if (n < 1) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, RLU_GD_COUNTDOWN_NEG);
    return static_cast<s16>(n < 0 ? 0 : n);
  }
  if (n > vl_Needed) return static_cast<s16>(n);
  const t_rlu_LlcFrameBuffer& b = Buffer(cur.v_Mode);
  for (u8 q = 0; q < RLU_NB_QUEUE; ++q) {
    void* c;
    for (u8* f = Top(const_cast<t_RtkQueue*>(&b.p_QueuePtr[q]), &c); f != nullptr; f = Next(&c)) {
      const s32 vl_Total = n + rlu_Head(f)->v_Size + 1;
      if (vl_Total > vl_Needed) return static_cast<s16>(n);
      n = vl_Total;
    }
  }
  return vl_Needed;
}

void rlu21_02ResetLlcFrameBuffer() {
  // Last of the sent list first, first of the to-release list last.
  RefileSentAfter(nullptr);
  // These frames left the sent list earlier and are therefore older; storing them second puts them
  // ahead of the sent ones.
  for (;;) {
    void* c;
    u8* vl_Last = nullptr;
    for (u8* f = Top(&s_rlu_LlcPointerToReleaseBuffer, &c); f != nullptr; f = Next(&c)) vl_Last = f;
    if (vl_Last == nullptr) break;
    RtkDeleteQueue(&s_rlu_LlcPointerToReleaseBuffer, vl_Last);
    rlu21_00StoreLlcFrame(s_rlu_TbfMngt.v_TbfMode, rlu_Priority(rlu_Head(vl_Last)->v_Flags), vl_Last, 1);
  }
  s_rlu_LlcCurrentFrame = {nullptr, 0, RLU_NO_PRIORITY, 0};
  rlu21_SegmInfoClear();
  UpdateMaxPriority(s_rlu_AckLlcBuffer);
}

// Drops the blocks built beyond V(S) and takes segmentation back to where the block at V(S) began.
void rlu21_32L1sBufferEmpty() {
  v_rlu_NbBlocksInL1s = 0;
  const t_rlu_LlcSegmInfoBuffer& e = a_rlu_LlcSegmInfoBuffer[0];
  t_rlu_BlockBuffer& bb = s_rlu_BlockBuffer;
  // Has to be evaluated before the next line makes the indexes equal.
  const bool vl_Built = bb.v_VsBuildIndex != bb.v_VsIndex;
  bb.v_VsSendIndex = bb.v_VsBuildIndex = bb.v_VsIndex;
  if (!vl_Built) return;  // nothing built beyond V(S): the segmentation state stands
  if (e.p_LlcFramePtr != nullptr) {
    s_rlu_LlcCurrentFrame.p_LlcFramePtr = e.p_LlcFramePtr;
    s_rlu_LlcCurrentFrame.v_DataIndex = e.v_Index;
    s_rlu_LlcCurrentFrame.v_Priority = rlu_Priority(rlu_Head(e.p_LlcFramePtr)->v_Flags);
    s_rlu_LlcCurrentFrame.v_Mode = s_rlu_TbfMngt.v_TbfMode;
  }
  RefileSentAfter(e.p_LlcFramePtr);
  // Must follow the refiling, since the count covers the waiting queues. During the countdown the
  // saved figure is restored instead, so that rebuilt blocks continue the same countdown.
  s_rlu_ResourceMngt.v_NbOctetNeeded =
      s_rlu_TbfMngt.v_CountdownValue == 15 ? rlu18_03NbOctetNeeded() : e.v_NbOctetNeeded;
  rlu21_SegmInfoClear();
}

void rlu21_13ClearSentLlcBuffer() {
  for (t_RtkQueue* q : {&s_rlu_SentLlcBuffer, &s_rlu_LlcPointerToReleaseBuffer})
    while (u8* f = static_cast<u8*>(RtkDeQueue(q))) {
      rlu21_GiveUpFrame(f);
    }
  // The current frame is itself in the sent list, so it has just been given up.
  s_rlu_LlcCurrentFrame = {nullptr, 0, RLU_NO_PRIORITY, 0};
  rlu21_SegmInfoClear();
}

void rlu21_01FlushLlcFrameBuffer(u8 vp_Mode) {
  if (vp_Mode == RLU_FLUSH_ALL || vp_Mode == RLU_FLUSH_ACK) Flush(s_rlu_AckLlcBuffer, 0);
  // Starting at 1 leaves queue 0 of the unacknowledged buffer untouched.
  if (vp_Mode == RLU_FLUSH_ALL || vp_Mode == RLU_FLUSH_UNACK) Flush(s_rlu_UnackLlcBuffer, 1);
}

void rlu21_37ClearLlcFrameSameQoS(u8 vp_Priority, u8 vp_PeakThPut) {
  if (vp_Priority >= RLU_NB_QUEUE) return;
  for (t_rlu_LlcFrameBuffer* b : {&s_rlu_AckLlcBuffer, &s_rlu_UnackLlcBuffer}) {
    void* c;
    u8* f = Top(&b->p_QueuePtr[vp_Priority], &c);
    while (f != nullptr) {
      // The successor is fetched first, because f may be freed below.
      u8* n = Next(&c);
      if (rlu_Peak(rlu_Head(f)->v_Flags) == vp_PeakThPut) {
        Unlink(*b, vp_Priority, f);
        rlu21_GiveUpFrame(f);
      }
      f = n;
    }
    UpdateMaxPriority(*b);
  }
}

// Looks back from the newest of vp_Nb confirmed blocks for one in which a frame ended; that frame
// and those sent before it are complete.
void rlu21_18AcknowledgeLlcFrames(u8 vp_LastIndex, u8 vp_Nb) {
  u32 vl_Boundary = 0;
  for (u8 k = 0; k < vp_Nb && vl_Boundary == 0; ++k)
    vl_Boundary = a_UplinkRlcDataBlock[(vp_LastIndex + RLU_RING - k) % RLU_RING].p_LastBoundaryFrame;
  if (vl_Boundary == 0) return;
  u8* vl_Last = rtk_U32ToPtr<u8>(vl_Boundary);
  void* c;
  bool vl_Listed = false;
  for (u8* f = Top(&s_rlu_SentLlcBuffer, &c); f != nullptr && !vl_Listed; f = Next(&c)) vl_Listed = f == vl_Last;
  // Without this check, a frame that has already left the list would never be met below, and the
  // loop would empty the whole list.
  if (!vl_Listed) return;
  for (;;) {
    u8* f = static_cast<u8*>(RtkDeQueue(&s_rlu_SentLlcBuffer));
    if (f == nullptr) return;
    if (s_rlu_TbfMngt.v_TbfMode == RLU_MODE_ACK) {
      // A frame sent again after a rewind is not confirmed twice.
      t_rlu_LlcFrameHeader* h = rlu_Head(f);
      const bool vl_Told = (h->v_Flags & RLU_FLAG_CONFIRMED) != 0;
      h->v_Flags |= RLU_FLAG_CONFIRMED;
      // A true result lets the frame go at once; otherwise it is kept until its blocks are
      // acknowledged.
      if (!vl_Told && llm01_03DataCnf(f)) {
        rlu21_FreeFrame(f);
      } else {
        RtkQueue(&s_rlu_LlcPointerToReleaseBuffer, f);
      }
    } else if (s_rlu_TestMode.v_TestModeARunning) {
      rlu25_TestPduSent(f);
    } else {
      rlu21_FreeFrame(f);
    }
    if (f == vl_Last) return;
  }
}

// Searches back from vp_Index to V(A), so it must be called before V(A) advances. The frame found
// and those ahead of it in the to-release list are freed.
void rlu21_35ReleaseLlcPointer(u8 vp_Index) {
  u32 vl_Boundary = 0;
  for (u8 i = vp_Index;; i = static_cast<u8>((i + RLU_RING - 1) % RLU_RING)) {
    vl_Boundary = a_UplinkRlcDataBlock[i].p_LastBoundaryFrame;
    if (vl_Boundary != 0 || i == s_rlu_BlockBuffer.v_VaIndex) break;
  }
  if (vl_Boundary == 0) return;
  u8* vl_Last = rtk_U32ToPtr<u8>(vl_Boundary);
  void* c;
  bool vl_Listed = false;
  for (u8* f = Top(&s_rlu_LlcPointerToReleaseBuffer, &c); f != nullptr && !vl_Listed; f = Next(&c))
    vl_Listed = f == vl_Last;
  if (!vl_Listed) return;
  while (u8* f = static_cast<u8*>(RtkDeQueue(&s_rlu_LlcPointerToReleaseBuffer))) {
    rlu21_FreeFrame(f);
    if (f == vl_Last) return;
  }
}

// The two lists count as well: a frame may have left the waiting queues and still be unconfirmed
// or unacknowledged.
bool rlu21_36IsBufferEmpty() {
  return s_rlu_AckLlcBuffer.v_MaxPriority == RLU_NO_PRIORITY && s_rlu_UnackLlcBuffer.v_MaxPriority == RLU_NO_PRIORITY &&
         s_rlu_SentLlcBuffer.p_First == nullptr && s_rlu_LlcPointerToReleaseBuffer.p_First == nullptr;
}
