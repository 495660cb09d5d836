// The transport's up-calls: response start, data gathered into blocks,
// end, PDU supply and pushes.
#include <cstring>

#include "net0int.h"

namespace {

// Takes the transport's up-calls under the engine lock, finds the session by handle and posts
// events to its requester. Response data gathers in the session's buffer and is posted whenever a
// block fills; the end flushes the rest, posts the end event and destroys the session. PDU supply
// is dispatched directly instead, because the transport's buffer must be filled on return. Pushes
// have no session and go through defaultHandle. A data event with parameter 0 stands for data that
// could not be delivered.
void PostNullData(const TK_SESSION* s) { TK_POST(V3_EBNX_MM1HandleMessageData, 1, 0, s->requesterHandle); }

// Hands the gathered block on as it stands (bufSize octets) and forgets it.
MBool PostBlock(TK_SESSION* s, MDword aSize) {
  auto* d = static_cast<MM1_S_HANDLEMSGDATA*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_HANDLEMSGDATA)));
  TK_S_DATABUFFER* b = s->pBufferData;
  // With no record to carry it the block is dropped, and the buffer is reset so that later data
  // starts a new one.
  if (d == nullptr) {
    MMS_MemMgr_Deallocate(b->pDataBuf);
    *b = TK_S_DATABUFFER{};
    PostNullData(s);
    return MFalse;
  }
  *d = MM1_S_HANDLEMSGDATA{s->msgHandle, b->pDataBuf, static_cast<MInt32>(aSize), V3_ENoError};
  *b = TK_S_DATABUFFER{};
  // The block now belongs to the receiver. The buffer was cleared above, so the session can
  // neither write to it nor free it.
  TK_POST(V3_EBNX_MM1HandleMessageData, 1, tk_Param(d), s->requesterHandle);
  return MTrue;
}

MBool NewBlock(TK_SESSION* s, MDword aSize) {
  TK_S_DATABUFFER* b = s->pBufferData;
  b->pDataBuf = static_cast<MByte*>(MMS_MemMgr_Allocate(aSize));
  b->bufSize = b->pDataBuf != nullptr ? aSize : 0;
  b->offSet = 0;
  return b->pDataBuf != nullptr;
}

// The end of the session with a status MM1 takes as the response's end.
void EndSession(TK_SESSION* s, V3_ESTATUS aStatus) {
  MM1_S_HANDLEMSGEND* e = s->pMsgEnd;
  // Nulled so that the destructor below does not free the record just queued for MM1.
  s->pMsgEnd = nullptr;
  *e = MM1_S_HANDLEMSGEND{s->msgHandle, aStatus};
  TK_POST(V3_EBNX_MM1HandleMessageEnd, 1, tk_Param(e), s->requesterHandle);
  TKSessionDestructor(s);
}

}  // namespace

MBool Q7_MmsHandleMsgStart(MDword aMsgHandle, V3_ESTATUS aStatusCode) {
  TK_LOCK;
  TK_SESSION* s = TKFindSession(aMsgHandle);
  if (s == nullptr || s->pMsgStart == nullptr) return MFalse;
  // Read once per response, so the limit stays the same for all its pieces.
  s->maxReceivedSize = DeviceMaxReceivedMMSMessageSize();
  MM1_S_HANDLEMSGSTART* r = s->pMsgStart;
  s->pMsgStart = nullptr;
  *r = MM1_S_HANDLEMSGSTART{aMsgHandle, aStatusCode};
  TK_POST(V3_EBNX_MM1HandleMessageStart, 1, tk_Param(r), s->requesterHandle);
  // An error at the start is the last event of the request: the session goes without an end event.
  if (aStatusCode == V3_ENoError) return MTrue;
  TKSessionDestructor(s);
  return MFalse;
}

MBool Q7_MmsHandleMsgData(MDword aMsgHandle, const MByte* apBuf, MInt32 aBufSize) {
  TK_LOCK;
  TK_SESSION* s = TKFindSession(aMsgHandle);
  if (s == nullptr) return MFalse;
  if (apBuf == nullptr || aBufSize <= 0) {
    PostNullData(s);
    return MFalse;
  }
  MDword n = static_cast<MDword>(aBufSize);
  // Subtracting avoids overflow in the sum, and the first test keeps the subtraction from
  // wrapping. With a limit of 10000 and 5000 received, another 5000 passes (5000 > 5000 is false);
  // one more octet fails (10000 > 9999).
  if (n > s->maxReceivedSize || s->receivedSize > s->maxReceivedSize - n) {
    // Too large: a cut message must not pass for a whole one.
    DeviceCancelRequest(aMsgHandle);
    EndSession(s, V3_EWAPDataError);
    return MFalse;
  }
  s->receivedSize += n;
  TK_S_DATABUFFER* b = s->pBufferData;
  if (b->pDataBuf == nullptr && !NewBlock(s, TK_BLOCK_SIZE)) {
    PostNullData(s);
    return MFalse;
  }
  // Strictly less: a piece that exactly fills the block goes on below and is posted at once.
  if (b->offSet + n < b->bufSize) {
    std::memcpy(b->pDataBuf + b->offSet, apBuf, n);
    b->offSet += n;
    return MTrue;
  }
  const MDword vl_Fill = b->bufSize - b->offSet;
  std::memcpy(b->pDataBuf + b->offSet, apBuf, vl_Fill);
  if (!PostBlock(s, b->bufSize)) return MFalse;
  const MDword vl_Rest = n - vl_Fill;
  // The rest stays in one block even when it exceeds 4096. A single piece of 10000 posts 4096 and
  // leaves 5904 in a block of exactly that size; the next piece then finds vl_Fill 0 and posts
  // those 5904 unchanged.
  if (!NewBlock(s, vl_Rest > TK_BLOCK_SIZE ? vl_Rest : TK_BLOCK_SIZE)) {
    PostNullData(s);
    return MFalse;
  }
  if (vl_Rest != 0) std::memcpy(b->pDataBuf, apBuf + vl_Fill, vl_Rest);
  b->offSet = vl_Rest;
  return MTrue;
}

void Q7_MmsHandleMsgEnd(MDword aMsgHandle, V3_ESTATUS aStatusCode) {
  TK_LOCK;
  TK_SESSION* s = TKFindSession(aMsgHandle);
  if (s == nullptr || s->pMsgEnd == nullptr) return;
  TK_S_DATABUFFER* b = s->pBufferData;
  // Nothing is held after a response of exactly 4096 octets, so no empty block is posted.
  if (b->offSet != 0) {
    // The last block is copied to its true size, so MM1 does not receive a 4096 allocation for a
    // few octets. If that fails, a null data event precedes the end.
    auto* last = static_cast<MByte*>(MMS_MemMgr_Allocate(b->offSet));
    if (last == nullptr) {
      PostNullData(s);
    } else {
      std::memcpy(last, b->pDataBuf, b->offSet);
      MMS_MemMgr_Deallocate(b->pDataBuf);
      b->pDataBuf = last;
      PostBlock(s, b->offSet);
    }
  }
  EndSession(s, aStatusCode);
}

MInt32 Q7_MmsRequestPostData(MDword aMsgHandle, MByte* apBuf, MInt32 aBufSize, MInt32 aOffset) {
  TK_LOCK;
  TK_SESSION* s = TKFindSession(aMsgHandle);
  if (s == nullptr) return 0;
  if (apBuf == nullptr) return static_cast<MInt32>(s->messagePduSize);
  // A get has no PDU to give.
  if (aBufSize <= 0 || aOffset < 0 || s->messagePduSize == 0) return 0;
  // The session's one record serves each call, since the dispatch is finished before the count is
  // read back.
  MM1_S_REQUESTPOSTDATA* r = s->pPostData;
  *r = MM1_S_REQUESTPOSTDATA{aMsgHandle, apBuf, aBufSize, aOffset, V3_ENoError};
  DAL_ClientProcessMessage(V3_EBNX_MM1RequestPostData, 1, tk_Param(r), s->requesterHandle);
  const MInt32 n = r->bufSize;
  // A count outside the room offered is answered as 0.
  return n >= 0 && n <= aBufSize ? n : 0;
}

void Q7_MmsHandlePushMsg(const MByte* apBuf, MInt32 aBufSize, const MM_S_TIME_STAMP* apTimeStamp) {
  TK_LOCK;
  if (apBuf == nullptr || aBufSize < 0) return;
  auto* p = static_cast<MM1_S_HANDLEPUSHMSG*>(MMS_MemMgr_Callocate(1, sizeof(MM1_S_HANDLEPUSHMSG)));
  // An empty push still gets one octet, so a null pointer here means only that memory ran out.
  auto* body = static_cast<MByte*>(MMS_MemMgr_Allocate(aBufSize == 0 ? 1 : static_cast<MDword>(aBufSize)));
  if (p == nullptr || body == nullptr) {
    MMS_MemMgr_Deallocate(p);
    MMS_MemMgr_Deallocate(body);
    TK_POST(V3_EBNX_OpError, 1, TK_OP_ERROR_BASE + static_cast<u32>(V3_EWAPRequestFail), &defaultHandle);
    return;
  }
  // The event is handled after this up-call has returned, so it cannot refer to the transport's
  // buffer.
  std::memcpy(body, apBuf, static_cast<size_t>(aBufSize));
  p->pPushBuf = body;
  p->bufSize = aBufSize;
  if (apTimeStamp != nullptr) p->timestamp = *apTimeStamp;
  TK_POST(V3_EBNX_MM1HandlePushMsg, 2, tk_Param(p), &defaultHandle);
}
