// Trace transport: the ring of trace frames, reservation and loss counting,
// sequence numbers, the transmit chain on UART1 with its saturation report,
// the emergency flush.
#include <cstdint>
#include <cstring>

#include "din3gd.h"
#include "dpw.h"
#include "dsp.h"
#include "kid.h"
#include "trace.h"
#include "tra9int.h"

// Producers reserve a record in one static ring with kidTra01_AllocateBuffer, fill it piece by
// piece and close it with kidTra01_ExecuteBuffer, which numbers and seals it and starts UART1 if
// the line is idle. After that tra9_WhenDone feeds the line from each completion. TraceWriteIndex
// moves at reservation and TraceReadIndex follows as transfers end; equal indices mean an empty
// ring. Requests that find no room are counted, and the count later goes out as a frame kept
// outside the ring. kidTra00_Init must run before the first reservation.
alignas(4) u8 CIRCULAR_BUFFER_Base[TRA_RING_SIZE];
u8* pTraceBufferBase;
u32 TraceWriteIndex;
u32 TraceReadIndex;
u16 usKidTra02_MsgSeq;
t_kidTraLostData tTraLostMsg;
u16 vLostMsgSeqNo;
u8 vIorbBusy;
u32 vLengthCheck;
u8 kidTraceEnable;
u8 v_E2pInitialised;

namespace {

// A record is a state byte, a type byte, a 16-bit length L, L data bytes and a checksum, so
// FRAME_EXTRA is 4 + 1. The report has L = 24, which makes 29.
enum : u32 { HEAD = 4, FRAME_EXTRA = 5, SAT_FRAME = 29 };

t_IORB vIorb;
u8 a_kidTra_SatFrame[SAT_FRAME];
bool v_SatInTransit;  // the running transfer is the saturation frame

u8* At(u32 vp_Offset) { return CIRCULAR_BUFFER_Base + vp_Offset; }
u32 DataLength(u32 vp_Offset) { return rtk_GetBe16(At(vp_Offset + 2)); }
u32 RecordSize(u32 vp_Offset) { return DataLength(vp_Offset) + FRAME_EXTRA; }
// While v_E2pInitialised is 0 the ring is sent whatever kidTraceEnable says;
// kidTra01_AllocateBuffer opens on the same condition.
bool Sending() { return kidTraceEnable || !v_E2pInitialised; }

u16 NextOf(u16 vp_Seq) { return static_cast<u16>((vp_Seq + 1u) % TRA_SEQ_MODULUS); }

// Sequence number of the record at an offset (two base-255 digits).
u16 SeqAt(u32 vp_Offset) {
  const u8* p = At(vp_Offset + HEAD + 4);
  return static_cast<u16>(p[0] * 255u + p[1]);
}

bool ReadyAt(u32 vp_Offset) { return At(vp_Offset)[0] == TRA_STATE_READY; }

// A wrap marker at R with a ready record at 0 moves R to 0.
void FollowWrap() {
  if (TraceReadIndex != TraceWriteIndex && At(TraceReadIndex)[0] == TRA_STATE_WRAP && ReadyAt(0))
    TraceReadIndex = 0;
}

// Prepares a transfer without issuing it: kidTra01_ExecuteBuffer calls Issue afterwards, while in
// tra9_WhenDone the restart bit left in ucMode carries the chain on. vLengthCheck keeps the
// distance the read index moves at completion.
void Start(u8* pp_Data, u32 vp_Length) {
  vIorb.pucDataStart = pp_Data;
  vIorb.ssLen = static_cast<s16>(vp_Length);
  vLengthCheck = vp_Length;
  vIorbBusy = 1;
  kidTra07_ForbidSleep();
}

// Issues the request for the prepared transfer (outside the completion).
void Issue() {
  // Set anew for each issue, because tra9_WhenDone clears the restart bit when the chain runs dry.
  vIorb.ucMode = TRA_IORB_MODE;
  vIorb.ucDirection = 2;
  vIorb.pfnWhenDone = tra9_WhenDone;
  vIorb.ptIorbChain = nullptr;
  UART2_03Write(UART, 1, &vIorb);
}

// Whole ready records from R, at most a batch; the first is always taken.
u32 Gather() {
  const bool vl_Lost = tTraLostMsg.ulNrOfLostMsg > 0;
  u32 vl_Offset = TraceReadIndex;
  u32 vl_Length = 0;
  while (vl_Offset != TraceWriteIndex && ReadyAt(vl_Offset)) {
    const u32 vl_Size = RecordSize(vl_Offset);
    if (vl_Length > 0) {
      if (vl_Length + vl_Size > TRA_BATCH_MAX) break;
      // The record numbered just after the reserved number must open a transfer, so that the
      // report can go out ahead of it.
      if (vl_Lost && SeqAt(vl_Offset) == NextOf(vLostMsgSeqNo)) break;
      // The newest record, ending at the write index, is left for a transfer of its own.
      if (vl_Offset + vl_Size == TraceWriteIndex) break;
    }
    vl_Length += vl_Size;
    vl_Offset += vl_Size;
  }
  return vl_Length;
}

void BuildSaturationFrame() {
  u8* p = a_kidTra_SatFrame;
  p[0] = 0xAA;
  p[1] = TRA_FRAME_TYPE;
  // 0x18 is the 24 data bytes, given once as the frame's length and again as the message's own.
  rtk_PutBe16(p + 2, 0x18);
  rtk_PutBe16(p + 4, 0x18);
  rtk_PutBe16(p + 6, PROCESS_TD_SC);
  // The reserved number is a plain 16-bit value here, unlike the two base-255 digits in ring
  // records.
  rtk_PutBe16(p + 8, vLostMsgSeqNo);
  rtk_PutBe16(p + 10, TRA_SATURATION_IND);
  rtk_PutBe32(p + 12, tTraLostMsg.ulFirstFn);
  rtk_PutBe32(p + 16, tTraLostMsg.ulLastFn);
  rtk_PutBe32(p + 20, static_cast<u32>(tTraLostMsg.ulNrOfLostMsg));
  rtk_PutBe32(p + 24, static_cast<u32>(tTraLostMsg.ulSizeLost));
  u8 vl_Sum = 0;
  for (u32 i = 1; i < SAT_FRAME - 1; ++i) vl_Sum = static_cast<u8>(vl_Sum + p[i]);
  // Byte 0 is left out of the sum; the negated total makes bytes 1 to 28 add up to 0 modulo 256.
  p[SAT_FRAME - 1] = static_cast<u8>(-vl_Sum);
}

// After losses, the report goes before the first record closed after them.
bool StartSaturation() {
  if (tTraLostMsg.ulNrOfLostMsg <= 0 || TraceReadIndex == TraceWriteIndex || !ReadyAt(TraceReadIndex) ||
      SeqAt(TraceReadIndex) != NextOf(vLostMsgSeqNo))
    return false;
  BuildSaturationFrame();
  // Cleared once the frame holds a copy, so losses during its transfer open a new count with a new
  // reserved number.
  tTraLostMsg = t_kidTraLostData{};
  vLostMsgSeqNo = 0;
  v_SatInTransit = true;
  Start(a_kidTra_SatFrame, SAT_FRAME);
  return true;
}

// The counts stop at the largest s32 the report carries: losses that go on
// with no record closed after them (a producer that never yields, a line
// that does not drain) would pass it.
s32 AddSaturated(s32 vp_Count, u32 vp_Add) {
  // Needs a count that is not negative. Comparing with the room first avoids signed overflow: at
  // INT32_MAX - 1500 an add of 1000 fits, and a second one stops at INT32_MAX.
  const u32 vl_Room = static_cast<u32>(INT32_MAX - vp_Count);
  return vp_Add >= vl_Room ? INT32_MAX : vp_Count + static_cast<s32>(vp_Add);
}

void Lose(u16 vp_Length) {
  const u32 vl_Now = kidTra07_GetTime();
  if (tTraLostMsg.ulNrOfLostMsg == 0) {
    // The first loss of a run reserves the next number for the report. kidTra01_ExecuteBuffer
    // skips it, and the record numbered one higher marks where the report belongs.
    vLostMsgSeqNo = usKidTra02_MsgSeq;
    tTraLostMsg.ulFirstFn = vl_Now;
    tTraLostMsg.ulNrOfLostMsg = 1;
    tTraLostMsg.ulSizeLost = vp_Length;
  } else {
    tTraLostMsg.ulNrOfLostMsg = AddSaturated(tTraLostMsg.ulNrOfLostMsg, 1);
    tTraLostMsg.ulSizeLost = AddSaturated(tTraLostMsg.ulSizeLost, vp_Length);
  }
  tTraLostMsg.ulLastFn = vl_Now;
}

}  // namespace

void kidTra00_Init() {
  ICU2_00Init(ICU, 0, 0, nullptr);
  DMAU2_00Init(DMAU, 0, 0, nullptr);
  UART2_00Init(UART, 1, 0, &kKidTraceUart_8N1);
  UART2_04Ioctl(UART, 1, KID_UART_SET_SPEED, 3);
  ICU2_04Ioctl(ICU, 0, 5, UART1_03IST_STAT);
  ICU2_04Ioctl(ICU, 1, 5, DMAU1_01DST_RX);
  ICU2_04Ioctl(ICU, 2, 5, DMAU1_02DST_TX);
  pTraceBufferBase = CIRCULAR_BUFFER_Base;
  std::memset(CIRCULAR_BUFFER_Base, 0, sizeof CIRCULAR_BUFFER_Base);
  TraceWriteIndex = 0;
  TraceReadIndex = 0;
  vIorb = t_IORB{};
  vIorbBusy = 0;
  vLengthCheck = 0;
  v_SatInTransit = false;
  usKidTra02_MsgSeq = 0;
  tTraLostMsg = t_kidTraLostData{};
  vLostMsgSeqNo = 0;
  tra9_StartReceive();
}

u16 kidTra01_GetMsgSeq() { return 0; }

void* kidTra01_AllocateBuffer(u16 vp_Length) {
  // Nothing before kidTra00_Init: UART1 is not set up and the ring is cleared there.
  if (!pTraceBufferBase || vp_Length == 0 || (v_E2pInitialised && !kidTraceEnable)) return nullptr;
  const u32 vl_Need = vp_Length + FRAME_EXTRA;
  const u32 s = SC1_11SuspendInterrupts();
  const u32 W = TraceWriteIndex, R = TraceReadIndex;
  s32 vl_Offset = -1;
  if (W + vl_Need <= TRA_RING_USED) {
    // With W behind R the end must stay strictly below R, since W reaching R would read as an
    // empty ring.
    if (W + vl_Need < R || W >= R) vl_Offset = static_cast<s32>(W);
  } else if (W >= R && vl_Need < R) {
    // The marker takes a byte at W even when W equals TRA_RING_USED, so TRA_RING_SIZE must be the
    // larger of the two.
    At(W)[0] = TRA_STATE_WRAP;
    vl_Offset = 0;
  }
  if (vl_Offset < 0) {
    Lose(vp_Length);
    SC1_12ResumeInterrupts(s);
    return nullptr;
  }
  u8* p = At(static_cast<u32>(vl_Offset));
  TraceWriteIndex = static_cast<u32>(vl_Offset) + vl_Need;
  // This state holds the reader here: records reserved later but closed sooner wait until this one
  // is ready.
  p[0] = TRA_STATE_FILLING;
  p[1] = TRA_FRAME_TYPE;
  rtk_PutBe16(p + 2, vp_Length);
  rtk_PutBe16(p + HEAD, 0);
  SC1_12ResumeInterrupts(s);
  return p;
}

// The message length in the first two data bytes is the record's L: it is
// written at closing, the fill count stands there meanwhile.
bool kidTra01_FillBuffer(void* pp_Element, const u8* pp_Data, s32 vp_Length) {
  if (!pp_Element || !pp_Data || vp_Length <= 0) return false;
  u8* p = static_cast<u8*>(pp_Element);
  const u32 vl_Length = rtk_GetBe16(p + 2);
  const u32 vl_Filled = rtk_GetBe16(p + HEAD);
  // A piece that would overrun the reserved length is refused whole, not cut.
  if (vl_Filled + static_cast<u32>(vp_Length) > vl_Length) return false;
  for (u32 i = 0; i < static_cast<u32>(vp_Length); ++i)
    if (vl_Filled + i >= 2) p[HEAD + vl_Filled + i] = pp_Data[i];
  rtk_PutBe16(p + HEAD, static_cast<u16>(vl_Filled + static_cast<u32>(vp_Length)));
  return false;
}

void kidTra01_Copy(void* pp_Element, const u8* pp_Data, s32 vp_Length) {
  kidTra01_FillBuffer(pp_Element, pp_Data, vp_Length);
}
void kidTra01_PlaceCRC(void*) {}

u8 kidTra01_InitCRC(const u8* pp_Data, u32 vp_Length) {
  u8 vl_Sum = 0;
  for (u32 i = 0; i < vp_Length; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Data[i]);
  return vl_Sum;
}

void kidTra01_ExecuteBuffer(void* pp_Element) {
  if (!pp_Element) return;
  u8* p = static_cast<u8*>(pp_Element);
  const u32 vl_Length = rtk_GetBe16(p + 2);
  const u32 s = SC1_11SuspendInterrupts();
  // Numbers follow the order of closing, not of reservation.
  u16 vl_Seq = static_cast<u16>(usKidTra02_MsgSeq % TRA_SEQ_MODULUS);
  if (tTraLostMsg.ulNrOfLostMsg > 0 && vl_Seq == vLostMsgSeqNo) vl_Seq = NextOf(vl_Seq);
  usKidTra02_MsgSeq = NextOf(vl_Seq);
  if (vl_Length >= 6) {
    p[HEAD + 4] = static_cast<u8>(vl_Seq / 255);
    p[HEAD + 5] = static_cast<u8>(vl_Seq % 255);
  }
  const bool vl_Full = rtk_GetBe16(p + HEAD) >= vl_Length;
  p[HEAD] = 0;
  p[HEAD + 1] = 0;
  // Summed first with the two length bytes as 0. A record not filled to its length keeps this sum,
  // so its checksum does not match: with 4 of 30 bytes filled it is off by 30.
  u8 vl_Sum = kidTra01_InitCRC(p + 1, 3 + vl_Length);
  rtk_PutBe16(p + HEAD, static_cast<u16>(vl_Length));
  if (vl_Full) vl_Sum = kidTra01_InitCRC(p + 1, 3 + vl_Length);
  p[HEAD + vl_Length] = static_cast<u8>(-vl_Sum);
  // Set after number, length and checksum are in place, as the completion may send the record once
  // interrupts resume.
  p[0] = TRA_STATE_READY;
  bool vl_Issue = false;
  if (!vIorbBusy) {
    FollowWrap();
    if (TraceReadIndex != TraceWriteIndex && ReadyAt(TraceReadIndex) && Sending()) {
      if (!StartSaturation()) Start(At(TraceReadIndex), RecordSize(TraceReadIndex));
      vl_Issue = true;
    }
  }
  SC1_12ResumeInterrupts(s);
  // vIorbBusy is already set, so a record closed in between does not start a second transfer.
  if (vl_Issue) Issue();
}

t_kidError tra9_WhenDone(t_IORB* pp_Iorb) {
  kidTra07_AllowSleep();
  const bool vl_JustSat = v_SatInTransit;
  v_SatInTransit = false;
  // The saturation frame lies outside the ring, so its completion leaves the read index alone.
  if (!vl_JustSat) {
    At(TraceReadIndex)[0] = TRA_STATE_SENT;
    TraceReadIndex += vLengthCheck;
  }
  vIorbBusy = 0;
  FollowWrap();
  // A report is not followed directly by another: the record behind it goes first.
  if (!vl_JustSat && StartSaturation()) return KIDERR_OK;
  if (TraceReadIndex == TraceWriteIndex || !ReadyAt(TraceReadIndex) || !Sending()) {
    // Without the restart bit the chain ends; the next kidTra01_ExecuteBuffer that finds something
    // to send issues the request again.
    pp_Iorb->ucMode = static_cast<u8>(pp_Iorb->ucMode & ~KID_IORB_RESTART);
    return KIDERR_OK;
  }
  Start(At(TraceReadIndex), Gather());
  return KIDERR_OK;
}

void kidTra07_EmergencyFlush() {
  // The read index moves at the end of a transfer, so records of an unfinished one are sent again
  // from their start. Records still being filled go out as they stand.
  u32 R = TraceReadIndex;
  for (u32 vl_Guard = 0; R != TraceWriteIndex && vl_Guard < TRA_RING_SIZE; ++vl_Guard) {
    if (At(R)[0] == TRA_STATE_WRAP) {
      R = 0;
      continue;
    }
    const u32 vl_Size = RecordSize(R);
    // A length that runs past the used area cannot be followed further; the guard bounds the loop
    // in the same spirit.
    if (R + vl_Size > TRA_RING_USED) break;
    for (u32 i = 0; i < vl_Size; ++i) {
      const u8 b = i == 0 ? 0xAA : At(R)[i];
      UART1_putc(b);
      v_din_FrameChecksum = static_cast<u8>(v_din_FrameChecksum - b);
    }
    R += vl_Size;
  }
  TraceReadIndex = R;
}

u32 kidTra07_GetTime() {
  if (!p_dsp_CtxTimeTraceAppliPtr) return 0;
  // Div51 = 2 and Mod51 = 3 give 105.
  return 51u * p_dsp_CtxTimeTraceAppliPtr->Div51 + static_cast<u32>(p_dsp_CtxTimeTraceAppliPtr->Mod51);
}

void kidTra07_ForbidSleep() {
  // The change is a read and a write back, and tra9_WhenDone changes the same word through
  // kidTra07_AllowSleep.
  const u32 s = SC1_11SuspendInterrupts();
  v_dpw_SleepBitField |= DPW_UART1_RX | DPW_UART1_TX | DPW_UART1_USED;
  SC1_12ResumeInterrupts(s);
}

void kidTra07_AllowSleep() {
  const u32 s = SC1_11SuspendInterrupts();
  v_dpw_SleepBitField &= ~(DPW_UART1_RX | DPW_UART1_TX | DPW_UART1_USED);
  SC1_12ResumeInterrupts(s);
}

void kidTra07_FlushL1Buffers() {}
u8* tra7_GetBufferBase() { return CIRCULAR_BUFFER_Base; }
u32 tra7_GetBufferSize() { return TRA_RING_SIZE; }
