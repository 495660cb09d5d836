// Fixture of the message store's tests: the engine started on the test
// device layer with its store files in memory, a handle that records its
// completions, and builders of headers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mm0int.h"
#include "mmsdevtest.h"

namespace storetest {

// The id the spy of the transaction manager says it is transferring.
extern MM_MESSAGE_ID g_Busy;

struct Done {
  V3_EVENT_ID id;
  MESSAGE_PARAM param;
};
struct Spy {
  EVT_STRUCT evt;
  std::vector<Done> got;
};

inline V3_ESTATUS SpyHandler(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  reinterpret_cast<Spy*>(h)->got.push_back({id, p});
  return V3_ENoError;
}

inline MM_S_TIME_STAMP Ts(u16 y, u8 mo, u8 d, u8 h = 0, u8 mi = 0, u8 s = 0) {
  return MM_S_TIME_STAMP{ETimestampAbsolute, y, mo, d, h, mi, s};
}

inline std::vector<UCS2> W(const std::string& s) { return std::vector<UCS2>(s.begin(), s.end()); }
inline std::string A(const UCS2* s) {
  std::string r;
  for (; s != nullptr && *s != 0; ++s) r += static_cast<char>(*s);
  return r;
}
// A string on the engine heap, null for a null text.
inline UCS2* S(const char* s) { return s != nullptr ? GetUcs2String(s) : nullptr; }

// A multimedia header of its own (the store takes it).
inline MM_S_MESSAGE_HEADER* Mms(u8 location, MM_S_TIME_STAMP ts = Ts(2024, 5, 1), const char* subject = nullptr) {
  auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
  h->memHdr.freeFunc = MM_FreeMessageHeader;
  h->type = EMtMms;
  h->location = static_cast<MM_E_MESSAGE_LOCATION>(location);
  h->timestamp = ts;
  h->messageTypeHeader.mms.pSubject = S(subject);
  return h;
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    g_Busy = 0;
    spy_.evt.handler = SpyHandler;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  void TearDown() override {
    // The store releases everything it holds when it closes.
    mmsdevtest::Rec().leaked.clear();
    DAL_ApplicationUnInitialise();
    EXPECT_EQ(mmsdevtest::Rec().leaked.size(), 0u) << "engine heap blocks still allocated";
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
    EXPECT_EQ(mmsdevtest::Rec().badLeaves, 0);
    EXPECT_EQ(mmsdevtest::OpenFiles(), 0u);
  }
  // Stops and starts the engine on the files as they are.
  void Restart() {
    DAL_ApplicationUnInitialise();
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  // Runs the queued events; answers what reached the spy.
  std::vector<Done> Run() {
    spy_.got.clear();
    mmsdevtest::Pump();
    return spy_.got;
  }
  // Creates an entry; its id, or 0 when the completion was not one
  // V3_EBNX_FileOpDone.
  MM_MESSAGE_ID Create(MM_S_MESSAGE_HEADER* h) {
    EXPECT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, h), V3_ENoError);
    const std::vector<Done> got = Run();
    if (got.size() != 1 || got[0].id != V3_EBNX_FileOpDone) return 0;
    return got[0].param;
  }
  // Stores a body of n bytes (byte i = i * 7); the completions.
  std::vector<Done> Body(MM_MESSAGE_ID id, u32 n) {
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = n;
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(n == 0 ? 1 : n));
    for (u32 i = 0; i < n; ++i) d->pData[i] = static_cast<MByte>(i * 7);
    EXPECT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
    return Run();
  }
  static u32 Count() {
    MDword n = 0;
    MM_GetNumberOfMessages(&n);
    return n;
  }
  static std::vector<u8> Index() { return mmsdevtest::FileBytes(EMlInbox, MM_INDEX_FILE_ID); }

  Spy spy_{};
};

inline MESSAGE_PARAM OpError(V3_ESTATUS s) { return static_cast<u32>(MM_OP_ERROR_BASE) + static_cast<u32>(s); }

}  // namespace storetest
