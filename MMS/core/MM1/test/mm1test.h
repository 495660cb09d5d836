// Fixture of the MM1 exchange tests (network interface, MM1, transaction
// manager): the engine on the test device layer with its transport, a
// requester that records its events (and releases what they carry), and
// stored messages.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dalrun.h"
#include "mmsdevtest.h"
#include "tmmanager.h"

namespace mm1test {

typedef std::vector<u8> Bytes;

struct Got {
  V3_EVENT_ID id;
  V3_EVENT_TYPE type;
  MESSAGE_PARAM param;
  MInt32 size;  // of a data block
  V3_ESTATUS status;  // of a start or end record
};

// A requester. As the network interface's requester it gives PDU octets
// from `pdu` and keeps the response blocks; as MM1's or the transaction
// manager's it keeps the response parts.
struct Spy {
  EVT_STRUCT evt{};
  std::vector<Got> got;
  bool records = false;  // the network interface's requester: data come as records
  Bytes pdu;
  Bytes body;  // response octets received
};

inline V3_ESTATUS SpyHandler(V3_EVENT_ID id, V3_EVENT_TYPE type, MESSAGE_PARAM p, EVT_HANDLE h) {
  Spy* s = reinterpret_cast<Spy*>(h);
  Got g{id, type, p, -1, V3_ENoError};
  switch (id) {
    case V3_EBNX_MM1HandleMessageStart:
    case V3_EBNX_MM1HandleMessageEnd: {
      auto* r = rtk_U32ToPtr<MM1_S_HANDLEMSGSTART>(p);
      g.status = r->eStatus;
      MMS_MemMgr_Deallocate(r);
      break;
    }
    case V3_EBNX_MM1HandleMessageData:
      // From the network interface a record, from MM1 a part.
      if (p != 0 && s->records) {
        auto* r = rtk_U32ToPtr<MM1_S_HANDLEMSGDATA>(p);
        g.size = r->bufSize;
        s->body.insert(s->body.end(), r->pDataBuf, r->pDataBuf + r->bufSize);
        MMS_MemMgr_Deallocate(r->pDataBuf);
        MMS_MemMgr_Deallocate(r);
      } else if (p != 0) {
        auto* part = rtk_U32ToPtr<MM_S_MESSAGE_PART_DATA>(p);
        g.size = static_cast<MInt32>(part->size);
        s->body.insert(s->body.end(), part->pData, part->pData + part->size);
        MMS_MemMgr_Deallocate(part->pData);
        MMS_MemMgr_Deallocate(part);
      }
      break;
    case V3_EBNX_MM1RequestPostData: {
      auto* r = rtk_U32ToPtr<MM1_S_REQUESTPOSTDATA>(p);
      const size_t at = static_cast<size_t>(r->offSet);
      const size_t n = at < s->pdu.size() ? std::min<size_t>(r->bufSize, s->pdu.size() - at) : 0;
      std::copy(s->pdu.begin() + static_cast<long>(at), s->pdu.begin() + static_cast<long>(at + n), r->pDataBuf);
      r->bufSize = static_cast<MInt32>(n);
      g.size = r->bufSize;
      break;
    }
    default:
      break;
  }
  s->got.push_back(g);
  return V3_ENoError;
}

inline std::vector<UCS2> W(const std::string& s) {
  std::vector<UCS2> w(s.begin(), s.end());
  w.push_back(0);
  return w;
}
inline UCS2* S(const char* s) { return s != nullptr ? GetUcs2String(s) : nullptr; }

class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    spy_.evt.handler = SpyHandler;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  void TearDown() override {
    mmsdevtest::Rec().leaked.clear();
    DAL_ApplicationUnInitialise();
    EXPECT_EQ(mmsdevtest::Rec().leaked.size(), 0u) << "engine heap blocks still allocated";
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
    EXPECT_EQ(mmsdevtest::Rec().asserts, 0);
  }
  static mmsdevtest::Net& Net() { return mmsdevtest::Network(); }
  // MM1 run alone: a transaction manager context whose connection is up,
  // so the message's transport requests pass on.
  static void Connect(MM_MESSAGE_ID id) {
    if (tmFindContext(id) != nullptr) return;
    TM_S_CONTEXT* ctx = tmContextConstructor(MFalse);
    ASSERT_NE(ctx, nullptr);
    ctx->messageId = id;
    ctx->wapActivated = EActivated;
  }
  // Events of one kind that reached the spy.
  std::vector<Got> Of(V3_EVENT_ID id) const {
    std::vector<Got> r;
    for (const Got& g : spy_.got)
      if (g.id == id) r.push_back(g);
    return r;
  }
  // The completions (everything but progress and data).
  std::vector<Got> Ends() const {
    std::vector<Got> r;
    for (const Got& g : spy_.got)
      if (g.id != V3_EBNX_OpProgress && g.id != V3_EBNX_MM1HandleMessageData) r.push_back(g);
    return r;
  }

  // A stored multimedia message: its id (0 on failure). The body, when
  // given, is stored after the entry.
  MM_MESSAGE_ID Store(u8 location, const char* to, const char* subject, const Bytes& body = {},
                      void (*adjust)(MM_S_MESSAGE_HEADER*) = nullptr) {
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = EMtMms;
    h->location = static_cast<MM_E_MESSAGE_LOCATION>(location);
    h->timestamp = MM_S_TIME_STAMP{ETimestampAbsolute, 2006, 3, 5, 9, 0, 0};
    MM_S_MMS_MSG_HDR& m = h->messageTypeHeader.mms;
    m.pToList = S(to);
    m.pSubject = S(subject);
    m.pContentType = S("application/vnd.wap.multipart.mixed");
    if (adjust != nullptr) adjust(h);
    Spy s;
    s.evt.handler = SpyHandler;
    if (MM_CreateMessageEntryAsync(&s.evt, h) != V3_ENoError) return 0;
    mmsdevtest::Pump();
    if (s.got.size() != 1 || s.got[0].id != V3_EBNX_FileOpDone) return 0;
    const MM_MESSAGE_ID id = s.got[0].param;
    if (!body.empty()) {
      auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
      d->size = static_cast<MDword>(body.size());
      d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
      std::copy(body.begin(), body.end(), d->pData);
      s.got.clear();
      if (MM_StoreMessageBodyAsync(id, d, &s.evt) != V3_ENoError) return 0;
      mmsdevtest::Pump();
      if (s.got.size() != 1 || s.got[0].id != V3_EBNX_FileOpDone) return 0;
    }
    return id;
  }

  Spy spy_;
};

// n octets of a recognisable pattern.
inline Bytes Pattern(size_t n, u8 seed = 1) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(seed + i * 7 + (i >> 8));
  return b;
}

// An m-retrieve-conf: its header (with a subject of `subject` octets when
// given, Retrieve-Status 0x80), Content-Type multipart/mixed, then `body`.
inline Bytes RetrieveConf(const Bytes& body, size_t subject = 0, const std::string& tid = "T-1") {
  Bytes b = {0x8C, 0x84, 0x98};
  b.insert(b.end(), tid.begin(), tid.end());
  b.insert(b.end(), {0, 0x8D, 0x90, 0x85, 0x04, 0x44, 0x0A, 0xE0, 0x00, 0x8B, 'S', '-', '9', 0, 0x99, 0x80});
  if (subject != 0) {
    b.push_back(0x96);
    b.insert(b.end(), subject, 'x');
    b.push_back(0);
  }
  b.insert(b.end(), {0x84, 0xA3});
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

inline bool Contains(const Bytes& hay, const Bytes& needle) {
  return std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
}

}  // namespace mm1test
