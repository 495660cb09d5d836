// A received message played in the viewer on the virtual clock: stored,
// opened, shown and run; the clock moves 10 ms at a time and the engine's
// queue runs after each step. For example:
//
//   using PlayTest = evplay::PlayTest;
//   TEST_F(PlayTest, TextAppears) {
//     Play({{"application/smil", "s.smil", evplay::Smil("<par dur=\"2s\"><text src=\"t.txt\"/></par>")},
//           {"text/plain", "t.txt", "hi"}});
//     EXPECT_NEAR(Until([this] { return Count(V3_EBNX_PlayComplete) > 0; }), 2000, evplay::kStep);
//   }
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dalrun.h"
#include "evmgr.h"
#include "mmsdevtest.h"
#include "smiltest.h"

namespace evplay {

struct Got {
  V3_EVENT_ID id;
  MESSAGE_PARAM param;
  MDword at;  // virtual clock
};
struct Spy {
  EVT_STRUCT evt;
  std::vector<Got> got;
};
inline V3_ESTATUS SpyHandler(V3_EVENT_ID id, V3_EVENT_TYPE, MESSAGE_PARAM p, EVT_HANDLE h) {
  reinterpret_cast<Spy*>(h)->got.push_back({id, p, mmsdevtest::Rec().clockMs});
  return V3_ENoError;
}

enum : MDword { kStep = 10 };

// "<par dur=...>" children into a SMIL document.
inline std::string Smil(const std::string& pars) { return "<smil><body>" + pars + "</body></smil>"; }

class PlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mmsdevtest::Reset();
    spy_.got.clear();
    spy_.evt.handler = SpyHandler;
    g_fpCodecAllocate = MMS_MemMgr_Allocate;
    g_fpCodecDeallocate = MMS_MemMgr_Deallocate;
    ASSERT_EQ(mmsdevtest::StartEngine(), V3_ENoError);
  }
  void TearDown() override {
    if (pEditor != nullptr) EV_Uninitialize();
    mmsdevtest::Pump();
    EXPECT_EQ(g_TimerToBeIgnoredCount, 0u);
    mmsdevtest::Rec().leaked.clear();
    DAL_ApplicationUnInitialise();
    EXPECT_EQ(mmsdevtest::Rec().leaked.size(), 0u) << "engine heap blocks still allocated";
    EXPECT_EQ(mmsdevtest::Rec().lockDepth, 0);
  }
  MM_MESSAGE_ID Store(const smiltest::Bytes& body) {
    auto* h = static_cast<MM_S_MESSAGE_HEADER*>(MMS_MemMgr_Callocate(1, sizeof(MM_S_MESSAGE_HEADER)));
    h->memHdr.freeFunc = MM_FreeMessageHeader;
    h->type = EMtMmsSmil;
    h->location = EMlInbox;
    EXPECT_EQ(MM_CreateMessageEntryAsync(&spy_.evt, h), V3_ENoError);
    mmsdevtest::Pump();
    if (spy_.got.size() != 1 || spy_.got[0].id != V3_EBNX_FileOpDone) return 0;
    const MM_MESSAGE_ID id = spy_.got[0].param;
    auto* d = static_cast<MSafeData*>(MMS_MemMgr_Callocate(1, sizeof(MSafeData)));
    d->size = static_cast<MDword>(body.size());
    d->pData = static_cast<MByte*>(MMS_MemMgr_Allocate(d->size));
    std::copy(body.begin(), body.end(), d->pData);
    EXPECT_EQ(MM_StoreMessageBodyAsync(id, d, &spy_.evt), V3_ENoError);
    mmsdevtest::Pump();
    spy_.got.clear();
    return id;
  }
  // Opens the message in the viewer, shows it and runs it from slide 1.
  void Play(const std::vector<smiltest::Obj>& objs) { PlayBody(smiltest::Body(objs)); }
  // The same for a stored body as it is (the Content-Type field first).
  void PlayBody(const smiltest::Bytes& body) {
    const MM_MESSAGE_ID id = Store(body);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(EV_PlayMessage(&spy_.evt, id), V3_ENoError);
    mmsdevtest::Pump();
    ASSERT_NE(pEditor, nullptr);
    ASSERT_NE(pEditor->pMsgTree, nullptr);
    Send(V3_EBNX_Resume);
    Send(V3_EBNX_PlayMode, EPlayModeRun);
    ASSERT_EQ(pEditor->playModeState, EPlayModeRun);
  }
  void Send(V3_EVENT_ID id, MESSAGE_PARAM p = 0) {
    EXPECT_EQ(EV_EventHandler(id, 0, p, nullptr), V3_ENoError);
    mmsdevtest::Pump();
  }
  // Moves the clock by ms in steps, running the queue after each.
  void Advance(MDword ms) {
    for (MDword t = 0; t < ms; t += kStep) {
      mmsdevtest::AdvanceClock(kStep);
      mmsdevtest::Pump();
    }
  }
  // Steps until the condition holds (at most `limit` ms); the clock then.
  MDword Until(const std::function<bool()>& cond, MDword limit = 30000) {
    for (MDword t = 0; t <= limit && !cond(); t += kStep) {
      mmsdevtest::AdvanceClock(kStep);
      mmsdevtest::Pump();
    }
    return mmsdevtest::Rec().clockMs;
  }
  static bool TextShown() { return pEditor->textVisible == EVisible && pEditor->textState == EInactive; }
  int Count(V3_EVENT_ID id) const {
    int n = 0;
    for (const Got& g : spy_.got) n += g.id == id;
    return n;
  }
  Spy spy_{};
};

}  // namespace evplay
