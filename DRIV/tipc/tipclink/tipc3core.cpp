// Link core: the two passes (kernel queue, framing, pool, DPRAM ring), the
// framing codec, acknowledgements and the liveness check of the master.
#include <cstring>

#include "din3gd.h"
#include "hen.h"
#include "tipc.h"
#include "tipc1dpram.h"
#include "tipclink.h"

// Moves messages between the link process and the master over two separate passes, emergency and
// normal, each with its own queue, buffers, pools and DPRAM ring. A sent message gets a sequence
// byte and a checksum, is escaped, put between flags into the pool and copied to the ring; a
// received one takes the reverse path and ends in a handler. A non-zero Len marks a stage buffer
// as occupied, so a stage must be emptied before it is filled again. TipcInit has to run first, as
// it ties the buffers to the passes. Bytes left in a transmit pool start an acknowledgement wait,
// and a missed acknowledgement starts the check that the master is alive.
TipcSrvcType sTipc;
TipcTransType sTipcTrans[3];
TipcPoolType sTipcPool[3];
t_RtkQueue sTipcEmergencyPassQ, sTipcNormalPassQ;
u8 readBuf[TIPC_TEST_MSG_SIZE];

namespace {

constexpr u8 FLAG = 0x7E, ESCAPE = 0x7D;

constexpr u64 k_Ones = 0x0101010101010101ull, k_Highs = 0x8080808080808080ull;
// True when one of the eight bytes equals vp_Byte.
inline bool HasByte(u64 vp_Word, u8 vp_Byte) {
  // The XOR turns a matching byte into 00, and subtracting 1 then sets its top bit; ~x rules out
  // bytes whose top bit was set before. Searching for 0x7D, a byte 7D becomes 00, then FF, and its
  // top bit survives the mask.
  const u64 x = vp_Word ^ (k_Ones * vp_Byte);
  return ((x - k_Ones) & ~x & k_Highs) != 0;
}
// The sum wraps at 256: F0 and 20 give 10.
u8 Sum(const u8* pp_Src, u16 vp_Len) {
  u8 vl_Sum = 0;
  for (u16 i = 0; i < vp_Len; ++i) vl_Sum = static_cast<u8>(vl_Sum + pp_Src[i]);
  return vl_Sum;
}
// The unsigned subtraction catches 0x7D and 0x7E in one test. 7E goes out as 7D 5E and 7D as 7D
// 5D, so a bare 7E in the stream can only be a flag.
inline u8* Escape(u8* d, u8 c) {
  if (static_cast<u8>(c - ESCAPE) < 2) {
    *d++ = ESCAPE;
    *d++ = static_cast<u8>(c ^ 0x20);
  } else {
    *d++ = c;
  }
  return d;
}

// The receive side swaps the two sizes: what arrives is still escaped and needs the encoded size,
// what leaves the decoder needs the plain one.
u8 a_EmergTxRcv[TIPC_EMERG_RCV_BUF], a_EmergTxEnc[TIPC_EMERG_ENC_BUF];
u8 a_EmergRxRcv[TIPC_EMERG_ENC_BUF], a_EmergRxDec[TIPC_EMERG_RCV_BUF];
u8 a_NormalTxRcv[TIPC_NORMAL_RCV_BUF], a_NormalTxEnc[TIPC_NORMAL_ENC_BUF];
u8 a_NormalRxRcv[TIPC_NORMAL_ENC_BUF], a_NormalRxDec[TIPC_NORMAL_RCV_BUF];
u8 a_EmergTxPool[TIPC_EMERG_POOL], a_EmergRxPool[TIPC_EMERG_POOL];
u8 a_NormalTxPool[TIPC_NORMAL_POOL], a_NormalRxPool[TIPC_NORMAL_POOL];
// The received message, aligned, for its handler.
alignas(4) u8 a_RxMsg[TIPC_NORMAL_RCV_BUF];

const char k_TxText[] = "Tx::I'm sending the single test msg to you";
const char k_RxText[] = "Rx::I got your msg";

void Fatal(u32 vp_Code) { din3_0GeneralDefense(DIN_GD_BLOCKING, vp_Code); }

t_RtkQueue* PassQ(u8 vp_Pass) { return vp_Pass == TIPC_NORMAL_PASS ? &sTipcNormalPassQ : &sTipcEmergencyPassQ; }
u16* PassCount(u8 vp_Pass) {
  return vp_Pass == TIPC_NORMAL_PASS ? &sTipc.NormalPassQCount : &sTipc.EmergencyPassQCount;
}
dpram_qtype QType(u8 vp_Pass) { return vp_Pass == TIPC_NORMAL_PASS ? RAW_Q : FORMAT_Q; }
t_TimerID AckTimer(u8 vp_Pass) {
  return rtk_TimerIdentity(0, PROCESS_TIPC, vp_Pass == TIPC_NORMAL_PASS ? TIPC_TIMER_NORMAL_ACK : TIPC_TIMER_EMERG_ACK);
}
constexpr t_TimerID k_AliveTimer = rtk_TimerIdentity(0, PROCESS_TIPC, TIPC_TIMER_ALIVE);

// The timer fires once, so whoever wants another round has to start it again, as
// TipcCbTimerHandler does for the alive check.
void StartTimer(t_TimerID vp_Id) {
  RtkStartTimer(vp_Id, Rtk06_3DetermineTaskNumber(PROCESS_TIPC), TIPC_ACK_WAIT_TICKS, RTK_TIMER_ONE_SHOT, 0);
}

// The sum is formed in int before the modulo, so it does not wrap at 16 bits.
u16 Next(const TipcQueueType& q, u16 vp_Index, u16 vp_By) { return static_cast<u16>((vp_Index + vp_By) % q.Size); }

void Post(u16 vp_Bits) { Tipc1_05SetEventOverMsg(sTipc.TipcTaskNumber, vp_Bits); }

// Gives null when no block is free; Queue ignores a null message, so callers pass the result on
// unchecked.
TipcMsg* TestMsg(u8 vp_Sub, const char* pp_Text) {
  TipcMsg* pl_Msg = TipcNewMsg(TIPC_TEST_MSG_SIZE);
  if (pl_Msg == nullptr) return nullptr;
  pl_Msg->s_Header.MainCmd = _eTipcTest;
  pl_Msg->s_Header.SubCmd = vp_Sub;
  std::memcpy(pl_Msg->a_Body, pp_Text, std::strlen(pp_Text));
  return pl_Msg;
}

// ---- Transmit stages -------------------------------------------------------
// Step 1: the next queued message, with its sequence byte, escaped.
bool TipcTxToTrans(u8 vp_Pass, bool vp_Forward) {
  TipcTransType& t = sTipcTrans[vp_Pass];
  // A frame still waiting for pool room occupies these buffers and would be overwritten. The next
  // message stays in the kernel queue meanwhile.
  if (t.sTxRcvBuf.Len != 0 || t.sTxEncBuf.Len != 0) return false;
  TipcMsg* pl_Msg = static_cast<TipcMsg*>(RtkDeQueue(PassQ(vp_Pass)));
  if (pl_Msg == nullptr) {
    if (vp_Forward) Fatal(0xF40C0A01);
    return false;
  }
  u16* pl_Count = PassCount(vp_Pass);
  // The test keeps the counter from wrapping to 65535, which would make Queue refuse every further
  // message.
  if (*pl_Count) --*pl_Count;
  const u16 vl_Len = pl_Msg->s_Header.Len;
  // The message has already left the queue, so a length that cannot hold the header or does not
  // fit the buffer must release it here.
  if (vl_Len < TIPC_HEADER_SIZE || vl_Len + 4u >= t.sTxRcvBuf.Size) {
    Fatal(0xF40C0A00);
    RtkReleaseMemory(pl_Msg);
    return false;
  }
  u8* b = t.sTxRcvBuf.Buf;
  // Rises by one per message and wraps after 255; the receive stage finds lost frames by the same
  // byte.
  b[0] = ++sTipc.SendId[vp_Pass];
  // The length goes out high byte first. It counts the header but not the sequence byte, so a
  // 10-byte message fills 11 bytes here.
  b[1] = static_cast<u8>(vl_Len >> 8);
  b[2] = static_cast<u8>(vl_Len);
  b[3] = pl_Msg->s_Header.MainCmd;
  b[4] = pl_Msg->s_Header.SubCmd;
  std::memcpy(b + 5, reinterpret_cast<const u8*>(pl_Msg) + TIPC_HEADER_SIZE, vl_Len - TIPC_HEADER_SIZE);
  t.sTxRcvBuf.Len = static_cast<u16>(vl_Len + 1);
  RtkReleaseMemory(pl_Msg);
  t.sTxEncBuf.Len = TipcByteStuffing(b, t.sTxRcvBuf.Len, t.sTxEncBuf.Buf, t.sTxEncBuf.Size);
  // An encoded length of 0 means the frame did not fit. Freeing the plain buffer too keeps the
  // pass from being blocked by the test at the top.
  if (t.sTxEncBuf.Len == 0) t.sTxRcvBuf.Len = 0;
  return t.sTxEncBuf.Len != 0;
}

// Step 2: the escaped frame between its flags into the pool. True when the
// stage is free afterwards.
bool TipcTxPutQ(u8 vp_Pass) {
  TipcTransType& t = sTipcTrans[vp_Pass];
  TipcQueueType& q = sTipcPool[vp_Pass].sTxQueue;
  if (t.sTxEncBuf.Len == 0) return true;
  // A frame enters the pool whole or not at all; the two extra bytes are its flags.
  if (TipcQEmptySize(&q) < t.sTxEncBuf.Len + 2u) return false;
  q.Buf[q.In] = FLAG;
  q.In = Next(q, q.In, 1);
  // The copy is split where the pool wraps: with Size 100, In 95 and 20 bytes, 5 go to the end and
  // 15 to the start.
  const u16 vl_First = static_cast<u16>(q.Size - q.In < t.sTxEncBuf.Len ? q.Size - q.In : t.sTxEncBuf.Len);
  std::memcpy(q.Buf + q.In, t.sTxEncBuf.Buf, vl_First);
  std::memcpy(q.Buf, t.sTxEncBuf.Buf + vl_First, t.sTxEncBuf.Len - vl_First);
  q.In = Next(q, q.In, t.sTxEncBuf.Len);
  q.Buf[q.In] = FLAG;
  q.In = Next(q, q.In, 1);
  // Only now are both buffers free for TipcTxToTrans. When the pool had no room they stay filled
  // and this step is tried again later.
  t.sTxEncBuf.Len = 0;
  t.sTxRcvBuf.Len = 0;
  return true;
}

// Step 3: pool bytes into the DPRAM ring.
bool TipcTxGetQ(u8 vp_Pass) {
  TipcQueueType& q = sTipcPool[vp_Pass].sTxQueue;
  u16 vl_Written = 0;
  const TipcStatusType vl_Status = TipcDpramWrite(q.Buf, q.Out, q.Size, TipcQDataSize(&q), &vl_Written, vp_Pass);
  // Only what the ring took leaves the pool. After a failure the count is 0 and the bytes wait for
  // another attempt.
  q.Out = Next(q, q.Out, vl_Written);
  const bool vl_Ok = vl_Status == _eTipcStatusOK || vl_Status == _eQDataRemained;
  // Tells TipcDpramSendInt that this pass has data to announce.
  if (vl_Ok && vl_Written) sTipc.SendData[vp_Pass] = 1;
  return vl_Ok;
}

// ---- Receive stages --------------------------------------------------------
u16 TipcRxPutQ(u8 vp_Pass, u16 vp_Max) {
  TipcQueueType& q = sTipcPool[vp_Pass].sRxQueue;
  u16 vl_Room = TipcQEmptySize(&q);
  if (vl_Room > vp_Max) vl_Room = vp_Max;
  // With a full pool nothing is read, and the bytes stay in the DPRAM ring.
  if (vl_Room == 0) return 0;
  u16 vl_Got = 0;
  // The status can be dropped: failures are reported inside and leave the count at 0.
  TipcDpramRead(q.Buf, q.In, q.Size, vl_Room, &vl_Got, vp_Pass);
  q.In = Next(q, q.In, vl_Got);
  if (vl_Got) sTipc.RecvData[vp_Pass] = 1;
  return vl_Got;
}

// One frame from the pool into sRxRcvBuf, between its flags; false when no
// whole frame waits.
bool TipcRxGetQ(u8 vp_Pass) {
  TipcQueueType& q = sTipcPool[vp_Pass].sRxQueue;
  TipcBufferType& r = sTipcTrans[vp_Pass].sRxRcvBuf;
  u16 vl_Avail = TipcQDataSize(&q);
  if (vl_Avail == 0) return false;
  // Looks ahead relative to Out, across the wrap, without consuming anything.
  auto at = [&](u16 k) { return q.Buf[Next(q, q.Out, k)]; };
  u16 k = 0;
  while (k < vl_Avail && at(k) != FLAG) ++k;
  // Without a flag the waiting bytes belong to no frame that could be found, so all of them are
  // dropped.
  if (k == vl_Avail) {
    Fatal(0xF40D0901);
    q.Out = q.In;
    return false;
  }
  if (k != 0) Fatal(0xF40D097E);
  q.Out = Next(q, q.Out, k);
  vl_Avail = static_cast<u16>(vl_Avail - k);
  // Of two flags in a row the second is taken as the opening one: 7E 7E 41 42 7E gives the frame
  // 41 42.
  while (vl_Avail >= 2 && at(1) == FLAG) {
    Fatal(0xF40D097E);
    q.Out = Next(q, q.Out, 1);
    --vl_Avail;
  }
  u16 e = 1;
  while (e < vl_Avail && at(e) != FLAG) ++e;
  // The closing flag has not arrived yet. Out still points at the opening flag, so the frame is
  // tried again when more bytes are in the pool.
  if (e >= vl_Avail) return false;
  const u16 vl_Len = static_cast<u16>(e - 1);
  // Dropped together with its closing flag, so that the read position does not stay on a frame
  // that can never fit.
  if (vl_Len > r.Size) {
    Fatal(0xF40D0302);
    q.Out = Next(q, q.Out, static_cast<u16>(e + 1));
    return false;
  }
  for (u16 i = 0; i < vl_Len; ++i) r.Buf[i] = at(static_cast<u16>(i + 1));
  r.Len = vl_Len;
  q.Out = Next(q, q.Out, static_cast<u16>(e + 1));
  return true;
}

// Unescapes; vp_Damaged tells a damaged frame (reported) from a fitting one.
u16 Unstuff(const u8* pp_Src, u16 vp_Len, u8* pp_Dst, u16 vp_DstSize, bool* pp_Damaged) {
  *pp_Damaged = true;
  u16 n = 0, i = 0, vl_Slow = 0;
  while (i < vp_Len) {
    // Eight plain bytes at a time while they fit; byte by byte over eight
    // that hold an escape.
    if (i >= vl_Slow && i + 8u <= vp_Len && n + 8u <= vp_DstSize) {
      u64 w;
      std::memcpy(&w, pp_Src + i, 8);
      if (!HasByte(w, ESCAPE)) {
        std::memcpy(pp_Dst + n, pp_Src + i, 8);
        n = static_cast<u16>(n + 8);
        i = static_cast<u16>(i + 8);
        continue;
      }
      // Sends these eight bytes through the single-byte path without testing the block again at
      // each position: an escape found in the block at 16 covers 16 to 23.
      vl_Slow = static_cast<u16>(i + 8);
    }
    u8 c = pp_Src[i];
    if (c == ESCAPE) {
      // Only 5D and 5E may follow an escape. An escape as the last byte means the frame was cut.
      if (i + 1u >= vp_Len || (pp_Src[i + 1] != 0x5D && pp_Src[i + 1] != 0x5E)) {
        Fatal(0xF40D0300);
        return 0;
      }
      c = static_cast<u8>(pp_Src[++i] ^ 0x20);
    }
    ++i;
    if (n == vp_DstSize) {
      Fatal(0xF40D0302);  // longer than the buffer: a damaged frame
      return 0;
    }
    pp_Dst[n++] = c;
  }
  // Without this test the n - 1 below would index before the buffer.
  if (n == 0) {
    Fatal(0xF40D0301);
    return 0;
  }
  // The last byte is the checksum over all the bytes before it.
  if (Sum(pp_Dst, static_cast<u16>(n - 1)) != pp_Dst[n - 1]) {
    Fatal(0xF40D0301);
    return 0;
  }
  *pp_Damaged = false;
  // The checksum is left out of the length. A frame of one zero byte passes, as the sum of nothing
  // is 0, and returns 0 undamaged; TipcRxFromPool reports that case separately.
  return static_cast<u16>(n - 1);
}

// A frame from the pool decoded and checked; true when one was taken.
bool TipcRxFromPool(u8 vp_Pass, bool* pp_Deliver) {
  *pp_Deliver = false;
  // The result and pp_Deliver are separate: true without delivery means a frame was consumed and
  // rejected, and the caller goes on to the next.
  if (!TipcRxGetQ(vp_Pass)) return false;
  TipcTransType& t = sTipcTrans[vp_Pass];
  bool vl_Damaged = false;
  t.sRxDecBuf.Len = Unstuff(t.sRxRcvBuf.Buf, t.sRxRcvBuf.Len, t.sRxDecBuf.Buf, t.sRxDecBuf.Size, &vl_Damaged);
  t.sRxRcvBuf.Len = 0;
  // The sequence byte of a damaged frame is not used, so RecvId stays and the next good frame
  // shows the gap.
  if (vl_Damaged) return true;
  if (t.sRxDecBuf.Len == 0) {
    Fatal(0xF40C0E00);
    return true;
  }
  const u8 vl_Seq = t.sRxDecBuf.Buf[0];
  // Counts the missing frames modulo 256: after 254, a 255 gives 0, while a 1 gives 2, for the
  // missing 255 and 0.
  const u8 vl_Gap = static_cast<u8>(vl_Seq - static_cast<u8>(sTipc.RecvId[vp_Pass] + 1));
  // Stored even after a gap, so that counting resumes from this frame and its successor shows
  // none.
  sTipc.RecvId[vp_Pass] = vl_Seq;
  if (vl_Gap) {
    sTipc.LostCnt[vp_Pass] += vl_Gap;
    Fatal(0xF40C0E00u + vl_Gap);
    t.sRxDecBuf.Len = 0;
    return true;
  }
  const u16 vl_MsgLen = static_cast<u16>(t.sRxDecBuf.Len - 1);
  const u8* m = t.sRxDecBuf.Buf + 1;
  // From here on a handler can rely on a complete header and on a length that matches the bytes
  // received.
  if (vl_MsgLen < TIPC_HEADER_SIZE || static_cast<u16>(m[0] << 8 | m[1]) != vl_MsgLen) {
    Fatal(0xF40D0303);  // the message's length disagrees with its frame
    t.sRxDecBuf.Len = 0;
    return true;
  }
  *pp_Deliver = true;
  return true;
}

void TipcRxFromTrans(u8 vp_Pass) {
  TipcTransType& t = sTipcTrans[vp_Pass];
  const u16 vl_Len = static_cast<u16>(t.sRxDecBuf.Len - 1);
  // The message starts behind the sequence byte, at an odd offset, and the copy puts it on a
  // four-byte boundary. Both passes share a_RxMsg, so its content lasts only until the next
  // delivery.
  std::memcpy(a_RxMsg, t.sRxDecBuf.Buf + 1, vl_Len);
  t.sRxDecBuf.Len = 0;
  t.sRxRcvBuf.Len = 0;
  if (vp_Pass == TIPC_NORMAL_PASS)
    TipcPassNormalMsg(a_RxMsg, vl_Len);
  else
    TipcPassEmergencyMsg(a_RxMsg, vl_Len);
}

// Takes over pp_Msg. Beyond the queue limit the message is released and the sender is not told.
void Queue(u8 vp_Pass, TipcMsg* pp_Msg, u16 vp_Event) {
  if (pp_Msg == nullptr) return;
  u16* pl_Count = PassCount(vp_Pass);
  if (*pl_Count >= TIPC_QUEUE_LIMIT) {
    RtkReleaseMemory(pp_Msg);
    return;
  }
  RtkQueue(PassQ(vp_Pass), pp_Msg);
  ++*pl_Count;
  // Posted after the message is queued and counted, so that the task finds it when the event wakes
  // it.
  Post(vp_Event);
}

}  // namespace

TipcMsg* TipcNewMsg(u16 vp_Len) {
  // The block is never smaller than TipcMsg, so the whole structure can be accessed, while Len
  // keeps the length asked for. Encoders rely on the zeroed body for fields they leave out.
  const u16 vl_Block = vp_Len < sizeof(TipcMsg) ? u16{sizeof(TipcMsg)} : vp_Len;
  TipcMsg* pl_Msg = static_cast<TipcMsg*>(RtkGetMemory(vl_Block));
  if (pl_Msg == nullptr) return nullptr;
  std::memset(static_cast<void*>(pl_Msg), 0, vl_Block);
  pl_Msg->s_Header.Len = vp_Len;
  return pl_Msg;
}

// ---- Start ---------------------------------------------------------------
void TipcInit() {
  // Clears the sequence numbers as well: the first frame sent carries 1, and 1 is the first number
  // expected from the master.
  sTipc = {};
  sTipc.IsMaster = 0;
  RtkInitQueue(&sTipcEmergencyPassQ);
  RtkInitQueue(&sTipcNormalPassQ);
  sTipc.TipcTaskNumber = Rtk06_3DetermineTaskNumber(PROCESS_TIPC);
  sTipcTrans[TIPC_EMERGENCY_PASS] = {{a_EmergTxRcv, TIPC_EMERG_RCV_BUF, 0},
                                     {a_EmergTxEnc, TIPC_EMERG_ENC_BUF, 0},
                                     {a_EmergRxRcv, TIPC_EMERG_ENC_BUF, 0},
                                     {a_EmergRxDec, TIPC_EMERG_RCV_BUF, 0}};
  sTipcTrans[TIPC_NORMAL_PASS] = {{a_NormalTxRcv, TIPC_NORMAL_RCV_BUF, 0},
                                  {a_NormalTxEnc, TIPC_NORMAL_ENC_BUF, 0},
                                  {a_NormalRxRcv, TIPC_NORMAL_ENC_BUF, 0},
                                  {a_NormalRxDec, TIPC_NORMAL_RCV_BUF, 0}};
  sTipcPool[TIPC_EMERGENCY_PASS] = {{a_EmergTxPool, TIPC_EMERG_POOL, 0, 0}, {a_EmergRxPool, TIPC_EMERG_POOL, 0, 0}};
  sTipcPool[TIPC_NORMAL_PASS] = {{a_NormalTxPool, TIPC_NORMAL_POOL, 0, 0}, {a_NormalRxPool, TIPC_NORMAL_POOL, 0, 0}};
  std::memset(readBuf, 0, sizeof readBuf);
  pdpram = DPRAM_BUS_ADDRESS;
  dpram_reset_local();
  dpram_get_intr_dummy();
  dpram_int_init();
  const t_ProcessIdentity vl_Self = rtk_MakeIdentity(0, PROCESS_TIPC);
  rtk_SendMsg(vl_Self, vl_Self, MOBI_TIPC_INIT_REQ);
}

void TipcNormalCmd(TipcMsg* pp_Msg) { Queue(TIPC_NORMAL_PASS, pp_Msg, TIPC_EV_NORMAL_QUEUED); }
void TipcEmergencyCmd(TipcMsg* pp_Msg) { Queue(TIPC_EMERGENCY_PASS, pp_Msg, TIPC_EV_EMERG_QUEUED); }

// ---- Pipeline steps --------------------------------------------------------
bool TipcTxForward(u8 vp_Pass) {
  const bool vl_Framed = TipcTxToTrans(vp_Pass, true);
  const bool vl_Pooled = TipcTxPutQ(vp_Pass);
  // The ring is written only after a new frame has reached the pool. In the other cases the pool's
  // bytes are left to TipcTxBackward.
  if (vl_Framed && vl_Pooled) TipcTxGetQ(vp_Pass);
  // What is left in the pool can move only after the master has read from the ring, so its
  // acknowledgement is awaited.
  if (TipcQDataSize(&sTipcPool[vp_Pass].sTxQueue)) TipcAckWaitStart(vp_Pass);
  return vl_Framed;
}

bool TipcTxBackward(u8 vp_Pass) {
  // The acknowledgement has arrived, so its timer ends first. The stages then run from the ring
  // backwards: emptying the pool makes room for the waiting frame, and moving that frame frees the
  // buffers for the next message. In forward order each step could find its target still full.
  TipcAckWaitStop(vp_Pass);
  const bool vl_Sent = TipcTxGetQ(vp_Pass);
  const bool vl_Pooled = TipcTxPutQ(vp_Pass);
  bool vl_Framed = false;
  if (vl_Sent && vl_Pooled) vl_Framed = TipcTxToTrans(vp_Pass, false);
  if (TipcQDataSize(&sTipcPool[vp_Pass].sTxQueue)) TipcAckWaitStart(vp_Pass);
  return vl_Framed;
}

void TipcRxForward(u8 vp_Pass) {
  // The pool takes what the ring holds; every whole frame is delivered; the
  // ring is read again while it gave bytes (what the pool had no room for),
  // but never more than one ring's worth in one event.
  const u16 vl_Limit = static_cast<u16>(dpram_ring_size(QType(vp_Pass)) - 1);
  u16 vl_Got = TipcRxPutQ(vp_Pass, vl_Limit);
  u16 vl_Total = vl_Got;
  for (;;) {
    bool vl_Deliver = false;
    bool vl_Frame = TipcRxFromPool(vp_Pass, &vl_Deliver);
    // Takes all whole frames out before the next read, which makes room in the pool. Rejected
    // frames are passed over without ending the loop.
    while (vl_Frame) {
      if (vl_Deliver) TipcRxFromTrans(vp_Pass);
      vl_Frame = TipcRxFromPool(vp_Pass, &vl_Deliver);
    }
    // No bytes from the last read means that the ring was empty, the pool was full or the read
    // failed.
    if (vl_Got == 0 || vl_Total >= vl_Limit) break;
    vl_Got = TipcRxPutQ(vp_Pass, static_cast<u16>(vl_Limit - vl_Total));
    vl_Total = static_cast<u16>(vl_Total + vl_Got);
  }
}

// ---- Codec -------------------------------------------------------------------

u16 TipcByteStuffing(const u8* pp_Src, u16 vp_Len, u8* pp_Dst, u16 vp_DstSize) {
  // Taken over the plain bytes, so the receiver compares it after unescaping. The checksum itself
  // is escaped like any other byte.
  const u8 vl_Sum = Sum(pp_Src, vp_Len);
  // Worst case: every byte and the checksum escaped.
  if (2u * vp_Len + 2u <= vp_DstSize) {
    u8* d = pp_Dst;
    u16 i = 0;
    // Eight bytes at a time while none of them is a flag or an escape.
    for (; i + 8u <= vp_Len; i = static_cast<u16>(i + 8)) {
      u64 w;
      std::memcpy(&w, pp_Src + i, 8);
      if (!HasByte(w, FLAG) && !HasByte(w, ESCAPE)) {
        std::memcpy(d, pp_Src + i, 8);
        d += 8;
      } else {
        for (u16 k = 0; k < 8; ++k) d = Escape(d, pp_Src[i + k]);
      }
    }
    for (; i < vp_Len; ++i) d = Escape(d, pp_Src[i]);
    d = Escape(d, vl_Sum);
    return static_cast<u16>(d - pp_Dst);
  }
  // The buffer might be too small, so each byte is checked before it is written. On 0 the
  // destination may already hold part of a frame.
  u16 n = 0;
  // The extra round, with i equal to vp_Len, sends the checksum.
  for (u16 i = 0; i <= vp_Len; ++i) {
    const u8 c = i < vp_Len ? pp_Src[i] : vl_Sum;
    const bool vl_Escape = static_cast<u8>(c - ESCAPE) < 2;
    if (n + (vl_Escape ? 2u : 1u) > vp_DstSize) return 0;
    if (vl_Escape) pp_Dst[n++] = ESCAPE;
    pp_Dst[n++] = vl_Escape ? static_cast<u8>(c ^ 0x20) : c;
  }
  return n;
}

// Returns 0 both for a damaged frame and for an empty one, because the flag that separates them is
// not passed on.
u16 TipcReverseByteStuffing(const u8* pp_Src, u16 vp_Len, u8* pp_Dst, u16 vp_DstSize) {
  bool vl_Damaged = false;
  return Unstuff(pp_Src, vp_Len, pp_Dst, vp_DstSize, &vl_Damaged);
}

// One byte stays unused so that In equal to Out can only mean empty. With Size 100, In 90 and Out
// 10, 80 bytes are used and 19 are free.
u16 TipcQEmptySize(const TipcQueueType* q) {
  return q->In < q->Out ? static_cast<u16>(q->Out - q->In - 1) : static_cast<u16>(q->Size - q->In + q->Out - 1);
}
// When the data wraps, both ends count: Size 100, Out 90 and In 10 give 20.
u16 TipcQDataSize(const TipcQueueType* q) {
  return q->In < q->Out ? static_cast<u16>(q->Size - q->Out + q->In) : static_cast<u16>(q->In - q->Out);
}

// ---- Delivery ------------------------------------------------------------------
bool TipcPassNormalMsg(const u8* pp_Msg, u16 vp_Len) {
  // Byte 2 is the main command, behind the two length bytes; byte 3 is the subcommand.
  switch (pp_Msg[2]) {
    case _eTipcMMI:
      Tipc1_07MmiRxMsgHandler(pp_Msg, vp_Len);
      return true;
    case _eTipcTest:
      TipcTestMsgRx(pp_Msg, vp_Len);
      return true;
    default:
      Fatal(0xF40C0F00);
      return false;
  }
}

bool TipcPassEmergencyMsg(const u8* pp_Msg, u16 vp_Len) {
  switch (pp_Msg[2]) {
    // MMI messages are accepted on the normal pass only; here they are reported and dropped.
    case _eTipcMMI:
      Fatal(0xF40E0201);
      return false;
    case _eTipcTest:
      TipcTestMsgRx(pp_Msg, vp_Len);
      return true;
    default:
      Fatal(0xF40C0F00);
      return false;
  }
}

void TipcTestSendSingleEmergencyMsg() { TipcEmergencyCmd(TestMsg(_eTipcTestTxSingleEmergencyMsg, k_TxText)); }
void TipcTestSendSingleNormalMsg() { TipcNormalCmd(TestMsg(_eTipcTestTxSingleNormalMsg, k_TxText)); }

void TipcTestMsgRx(const u8* pp_Msg, u16 vp_Len) {
  switch (pp_Msg[3]) {
    case _eTipcTestTxSingleEmergencyMsg:
      // The reply uses the pass the request came on and carries a receive subcommand, which is not
      // answered in turn, so the exchange ends after one round.
      TipcEmergencyCmd(TestMsg(_eTipcTestRxSingleEmergencyMsg, k_RxText));
      break;
    case _eTipcTestTxSingleNormalMsg:
      TipcNormalCmd(TestMsg(_eTipcTestRxSingleNormalMsg, k_RxText));
      break;
    case _eTipcTestRxSingleEmergencyMsg:
    case _eTipcTestRxSingleNormalMsg: {
      // Clears the earlier text, so that a shorter reply leaves no tail of it behind.
      std::memset(readBuf, 0, TIPC_TEST_DATA);
      u16 n = static_cast<u16>(vp_Len - TIPC_HEADER_SIZE);
      // Cuts the reply to the part of readBuf that was cleared.
      if (n > TIPC_TEST_DATA) n = TIPC_TEST_DATA;
      std::memcpy(readBuf, pp_Msg + TIPC_HEADER_SIZE, n);
      break;
    }
    default:
      Fatal(0xF40E0401);
  }
}

// ---- Acknowledgement and liveness --------------------------------------------
void TipcAckWaitStart(u8 vp_Pass) {
  // A wait already running is left alone, so its time counts from the first request and new
  // traffic does not push it back.
  if (sTipc.OwnReqAck[vp_Pass]) return;
  sTipc.OwnReqAck[vp_Pass] = 1;
  StartTimer(AckTimer(vp_Pass));
}

void TipcAckWaitStop(u8 vp_Pass) {
  if (!sTipc.OwnReqAck[vp_Pass]) return;
  sTipc.OwnReqAck[vp_Pass] = 0;
  RtkStopTimer(AckTimer(vp_Pass));
}

void TipcAliveCheckStart() {
  // Both passes may miss their acknowledgement together; one check serves both, and the second
  // call does nothing.
  if (sTipc.AliveChecking) return;
  sTipc.AliveChecking = 1;
  TipcDpramSendReqActiveCmd();
  StartTimer(k_AliveTimer);
}

void TipcAliveCheckStop() {
  sTipc.AliveChecking = 0;
  RtkStopTimer(k_AliveTimer);
}

// ---- Event dispatch ------------------------------------------------------------
void TipcCbTimerHandler() {
  // The bits are read and cleared with interrupts off, since one set between the two steps would
  // be lost.
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u16 vl_Pending = sTipc.CbTimer;
  sTipc.CbTimer = 0;
  mc_rtk_restore_int(vl_Status);
  if (vl_Pending & TIPC_CB_ALIVE) {
    sTipc.PeerAlive = 0;
    // Only misses in a row count, because an answer clears the counter in TipcIntCmdHandler.
    // Clearing it here makes the next report wait for a full new series.
    if (++sTipc.NoResponseCnt > TIPC_ALIVE_MISS_LIMIT) {
      sTipc.NoResponseCnt = 0;
      Fatal(0xF40C1401);
    }
    TipcDpramSendReqActiveCmd();
    StartTimer(k_AliveTimer);  // the check goes on until the master answers
  }
  if (vl_Pending & TIPC_CB_EMERG_ACK) TipcAliveCheckStart();
  if (vl_Pending & TIPC_CB_NORMAL_ACK) TipcAliveCheckStart();
}

void TipcIntCmdHandler() {
  // Taken in one step with interrupts off, as in TipcCbTimerHandler, so no command is lost.
  const u32 vl_Status = mc_rtk_save_disable_int();
  const u16 vl_Pending = sTipc.IntCmd;
  sTipc.IntCmd = 0;
  mc_rtk_restore_int(vl_Status);
  if (vl_Pending & TIPC_CMD_ALIVE_REQ) TipcDpramSendResActiveCmd();
  if (vl_Pending & TIPC_CMD_ALIVE_RES) {
    sTipc.PeerAlive = 1;
    sTipc.NoResponseCnt = 0;
    TipcAliveCheckStop();
  }
  if (vl_Pending & TIPC_CMD_BD_CAUSE) {
    const u32 vl_Cause = Tipc7_25GetBDCause();
    // Set ahead of both branches, so the flag already stands while the report or the power-down
    // runs.
    v_master_BD = 1;
    if (vl_Cause != 0)
      Fatal(vl_Cause);
    else
      hen3_30ShutDownPMU();
  }
}

// The order matters when several bits come together. The master's acknowledgement request is noted
// before its data is read, and an acknowledgement moves the older bytes on before a newly queued
// message is framed.
void TipcEmergencyHandler(u16 vp_Bits) {
  if (vp_Bits & TIPC_EV_EMERG_REQ_ACK) sTipc.PeerReqAck[TIPC_EMERGENCY_PASS] = 1;
  if (vp_Bits & TIPC_EV_EMERG_DATA) TipcRxForward(TIPC_EMERGENCY_PASS);
  if (vp_Bits & TIPC_EV_EMERG_ACK) TipcTxBackward(TIPC_EMERGENCY_PASS);
  if (vp_Bits & TIPC_EV_EMERG_QUEUED) TipcTxForward(TIPC_EMERGENCY_PASS);
}

// Keeps the order of TipcEmergencyHandler for the same reasons.
void TipcNormalHandler(u16 vp_Bits) {
  if (vp_Bits & TIPC_EV_NORMAL_REQ_ACK) sTipc.PeerReqAck[TIPC_NORMAL_PASS] = 1;
  if (vp_Bits & TIPC_EV_NORMAL_DATA) TipcRxForward(TIPC_NORMAL_PASS);
  if (vp_Bits & TIPC_EV_NORMAL_ACK) TipcTxBackward(TIPC_NORMAL_PASS);
  if (vp_Bits & TIPC_EV_NORMAL_QUEUED) TipcTxForward(TIPC_NORMAL_PASS);
}

// ---- Driver transfers ------------------------------------------------------------
TipcStatusType TipcDpramWrite(const u8* pp_Buf, u16 vp_Out, u16 vp_Size, u16 vp_Count, u16* pp_Written,
                              u8 vp_Pass) {
  *pp_Written = 0;
  const dpram_qtype vl_Type = QType(vp_Pass);
  // The local copies of the ring pointers must be fresh before the free space is computed from
  // them.
  if (!dpram_refresh_local_qptr(vl_Type)) {
    Fatal(0xF40F0400);
    return _eDpramFail;
  }
  const u16 vl_Free = dpram_empty_size(vl_Type);
  if (vl_Free == 0) return _eDpramFull;
  // A ring has at most its size less one byte free, so a larger figure means the pointers are
  // corrupt and nothing may be written.
  if (vl_Free > dpram_ring_size(vl_Type) - 1u) {
    Fatal(vl_Type == RAW_Q ? 0xF40F0402 : 0xF40F0401);
    return _eDpramFail;
  }
  const u16 n = vp_Count < vl_Free ? vp_Count : vl_Free;
  // The source pool wraps too: Size 100, Out 95 and 20 bytes are written as 5 and 15. Data ending
  // exactly at the edge leaves a second part of 0.
  if (vp_Size - vp_Out <= n) {
    const u16 vl_First = static_cast<u16>(vp_Size - vp_Out), vl_Second = static_cast<u16>(n - vl_First);
    if (dpram_write(vl_Type, pp_Buf + vp_Out, vl_First) != vl_First) {
      Fatal(0xF40F0404);
      return _eDpramFail;
    }
    if (dpram_write(vl_Type, pp_Buf, vl_Second) != vl_Second) {
      Fatal(0xF40F0405);
      return _eDpramFail;
    }
  } else if (dpram_write(vl_Type, pp_Buf + vp_Out, n) != n) {
    Fatal(0xF40F0403);
    return _eDpramFail;
  }
  // Publishes the new pointer, which must follow the data, or the master could read bytes not yet
  // written. If it fails, the count stays 0 and the pool keeps its bytes.
  if (!dpram_refresh_dpram_qptr(vl_Type)) {
    Fatal(0xF40F0406);
    return _eDpramFail;
  }
  *pp_Written = n;
  return vp_Count <= vl_Free ? _eTipcStatusOK : _eQDataRemained;
}

TipcStatusType TipcDpramRead(u8* pp_Buf, u16 vp_In, u16 vp_Size, u16 vp_Room, u16* pp_Got, u8 vp_Pass) {
  *pp_Got = 0;
  const dpram_qtype vl_Type = QType(vp_Pass);
  if (!dpram_refresh_local_qptr(vl_Type)) {
    Fatal(0xF40F0500);
    return _eDpramFail;
  }
  const u16 vl_Waiting = dpram_data_size(vl_Type);
  if (vl_Waiting == 0) return _eDpramEmpty;
  // More than the ring can hold means corrupt pointers, so nothing is read.
  if (vl_Waiting > dpram_ring_size(vl_Type) - 1u) {
    Fatal(vl_Type == RAW_Q ? 0xF40F0501 : 0xF40F0502);
    return _eDpramFail;
  }
  const u16 n = vp_Room < vl_Waiting ? vp_Room : vl_Waiting;
  u16 vl_Got = 0;
  // Splits at the pool's end as TipcDpramWrite does. After a short first part the second is not
  // read, as it would land behind a hole in the pool.
  if (vp_Size - vp_In <= n) {
    const u16 vl_First = static_cast<u16>(vp_Size - vp_In), vl_Second = static_cast<u16>(n - vl_First);
    vl_Got = dpram_read(vl_Type, pp_Buf + vp_In, vl_First);
    if (vl_Got != vl_First) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xF40F0503);
    } else {
      const u16 vl_More = dpram_read(vl_Type, pp_Buf, vl_Second);
      if (vl_More != vl_Second) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xF40F0504);
      vl_Got = static_cast<u16>(vl_Got + vl_More);
    }
  } else {
    vl_Got = dpram_read(vl_Type, pp_Buf + vp_In, n);
    if (vl_Got != n) din3_0GeneralDefense(DIN_GD_NON_BLOCKING, 0xF40F0505);
  }
  // Gives the room back to the master, so it must come after the bytes were copied out.
  if (!dpram_refresh_dpram_qptr(vl_Type)) {
    Fatal(0xF40F0506);
    return _eDpramFail;
  }
  *pp_Got = vl_Got;
  return vl_Waiting > vp_Room ? _eDpramDataRemained : _eTipcStatusOK;
}

void TipcDpramSendInt() {
  // Both passes are gathered into one word, so a single interrupt carries them. An acknowledgement
  // is added only if data was received and the master asked for one; clearing PeerReqAck answers
  // each request once.
  u16 w = 0;
  if (sTipc.SendData[TIPC_EMERGENCY_PASS])
    w |= sTipc.OwnReqAck[TIPC_EMERGENCY_PASS] ? DPRAM_EMERG_DATA | DPRAM_EMERG_REQ_ACK : DPRAM_EMERG_DATA;
  if (sTipc.RecvData[TIPC_EMERGENCY_PASS] && sTipc.PeerReqAck[TIPC_EMERGENCY_PASS]) {
    w |= DPRAM_EMERG_ACK;
    sTipc.PeerReqAck[TIPC_EMERGENCY_PASS] = 0;
  }
  if (sTipc.SendData[TIPC_NORMAL_PASS])
    w |= sTipc.OwnReqAck[TIPC_NORMAL_PASS] ? DPRAM_NORMAL_DATA | DPRAM_NORMAL_REQ_ACK : DPRAM_NORMAL_DATA;
  if (sTipc.RecvData[TIPC_NORMAL_PASS] && sTipc.PeerReqAck[TIPC_NORMAL_PASS]) {
    w |= DPRAM_NORMAL_ACK;
    sTipc.PeerReqAck[TIPC_NORMAL_PASS] = 0;
  }
  if (w) dpram_set_intr(DATA_INT, w);
}

namespace {
// Gives up silently after ten tries. A lost alive request is sent again when the alive timer runs
// out.
void RaiseCommand(u16 vp_Word) {
  for (u8 vl_Try = 0; vl_Try < 10; ++vl_Try)
    if (dpram_set_intr(COMMAND_INT, vp_Word)) return;
}
}  // namespace

// Repeats the acknowledgement requests still open, so the master learns of them even if it missed
// the first.
void TipcDpramSendReqActiveCmd() {
  u16 w = DPRAM_CMD_ALIVE_REQ;
  if (sTipc.OwnReqAck[TIPC_EMERGENCY_PASS]) w |= DPRAM_EMERG_REQ_ACK;
  if (sTipc.OwnReqAck[TIPC_NORMAL_PASS]) w |= DPRAM_NORMAL_REQ_ACK;
  RaiseCommand(w);
}

// Returns the master's own open requests with the answer. They stay set, so the acknowledgement
// itself is still due from TipcDpramSendInt.
void TipcDpramSendResActiveCmd() {
  u16 w = DPRAM_CMD_ALIVE_RES;
  if (sTipc.PeerReqAck[TIPC_EMERGENCY_PASS]) w |= DPRAM_EMERG_REQ_ACK;
  if (sTipc.PeerReqAck[TIPC_NORMAL_PASS]) w |= DPRAM_NORMAL_REQ_ACK;
  RaiseCommand(w);
}

void TipcDpramInit() { dpram_initialize(); }
