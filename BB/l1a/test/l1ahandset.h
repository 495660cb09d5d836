// Layer 1 in the whole handset with a test process in RR's place: RR's
// slot goes to a process that takes nothing, the test sends the PH_
// requests as RR (on the firmware's processor, waking it from a deep sleep
// as any request from outside would) and reads what layer 1 sends RR.
//
//   class MyTest : public l1ahandset::RrStandIn {};
//   TEST_F(MyTest, X) {
//     Start(options);                               // boots, takes RR's place
//     Send(PH_IS_BCCH_REQ, Ph_IsBcchReq_t{871});
//     const Seen* s = WaitFor(PH_CCCH_IND, 5'000'000'000ull);
//   }
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "hostair.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hostdspair.h"
#include "l1aprim.h"
#include "rtkpool.h"

namespace l1ahandset {

// A primitive layer 1 sent RR: its type, virtual time, body.
struct Seen {
  t_OperationType op;
  u64 at;
  std::vector<u8> body;
  template <typename T>
  T As() const {
    T t{};
    std::memcpy(&t, body.data(), body.size() < sizeof t ? body.size() : sizeof t);
    return t;
  }
};

inline std::vector<Seen> g_ToRr;
inline void (*g_Previous)(t_MsgHeader*);
inline void Capture(t_MsgHeader* m) {
  if (rtk_IdentityProcess(m->s_Receiver) == PROCESS_RR && rtk_IdentityProcess(m->s_Transmitter) == PROCESS_L1A) {
    const u8* b = reinterpret_cast<const u8*>(m);
    g_ToRr.push_back({m->v_OperationType, hostcpu_Now(), std::vector<u8>(b + sizeof(t_MsgHeader), b + m->v_Length)});
  }
  if (g_Previous) g_Previous(m);
}

// The cell frame of cell 0 now.
inline u32 CellFn() {
  const s64 qb = static_cast<s64>(hostchip_FrameCount()) * AIR_QB_FRAME + hostdsp_TimeShift();
  return hostair_CellFn(*hostair_Cell(0), qb);
}

// The cell frame (cell 0) of each access burst sent, by the handset's time
// of its downlink slot, three timeslots before it.
inline std::vector<u32> AccessBurstFrames() {
  std::vector<u32> v;
  const s32 shift = hostdsp_TimeShift();
  for (const t_hostdsp_RadioJob& j : hostdsp_RadioJobs())
    if (j.v_Tx && j.v_DataLength == 2) {
      const s64 qb = static_cast<s64>(j.v_Frame) * AIR_QB_FRAME + shift + j.v_Start - 3 * AIR_QB_SLOT;
      v.push_back(hostair_CellFn(*hostair_Cell(0), qb + AIR_QB_SLOT / 2));
    }
  return v;
}

class RrStandIn : public ::testing::Test {
 protected:
  void TearDown() override {
    p_RtkProcessTracePoint2 = g_Previous;
    handset.reset();
    if (!capture.empty()) unlink(capture.c_str());
  }
  // As Start, every block copied to a capture file of the test's own
  // (`capture`, removed at the end).
  void StartCaptured(harness::Options vp_Options) {
    char name[] = "/tmp/l1a_capture_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    capture = name;
    vp_Options.gsmtap_pcap = capture;
    Start(std::move(vp_Options));
  }
  // Boots the handset and takes RR's place.
  virtual void Start(harness::Options vp_Options) {
    g_ToRr.clear();
    handset = std::make_unique<harness::Handset>(std::move(vp_Options));
    ASSERT_TRUE(handset->PowerOn());
    handset->RunFor(1'000'000'000ull);
    g_Previous = p_RtkProcessTracePoint2;
    p_RtkProcessTracePoint2 = Capture;
    Inject([] { Rtk06_2ReplaceProcess(PROCESS_RR, PROCESS_MIS); });
    gd_at_start = handset->GdCount();
  }
  // General Defense codes reported since the start.
  std::vector<u32> NewGds() const {
    std::vector<u32> v;
    for (u32 i = gd_at_start; i < handset->GdCount(); ++i) v.push_back(handset->Gd(i).v_Code);
    return v;
  }
  // As NewGds, less the converter's non-blocking report of a dropped
  // duplicate read (0x4F010100): layer 1 asks for the temperature at each
  // start of a mode, and a start while the last one's two conversions run
  // asks again.
  std::vector<u32> NewGdsButDuplicateReads() const {
    std::vector<u32> v;
    for (u32 g : NewGds())
      if (g != 0x4F010100) v.push_back(g);
    return v;
  }
  // Runs fn on the firmware's processor, waking it from a deep sleep.
  void Inject(std::function<void()> fn) {
    handset->Inject([fn] {
      fn();
      hostchip_WakeUp();
    });
    handset->RunFor(1'000'000);
  }
  template <typename T>
  void Send(t_OperationType op, const T& body) {
    SendFrom(PROCESS_RR, op, body);
  }
  // A primitive to layer 1 in the name of process vp_From.
  template <typename T>
  void SendFrom(u8 vp_From, t_OperationType op, const T& body) {
    Inject([vp_From, op, body] {
      auto* m = static_cast<t_MsgHeader*>(RtkGetMemory(ph_MsgSize<T>()));
      m->v_Length = ph_MsgSize<T>();
      std::memcpy(m + 1, &body, sizeof body);
      Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, vp_From), rtk_MakeIdentity(0, PROCESS_L1A), op, m);
    });
  }
  // The first primitive of type op sent from index `from` on, waiting for
  // it up to max_ns; null when none came.
  const Seen* WaitFor(t_OperationType op, u64 max_ns, size_t from = 0) {
    auto find = [op, from]() -> const Seen* {
      for (size_t i = from; i < g_ToRr.size(); ++i)
        if (g_ToRr[i].op == op) return &g_ToRr[i];
      return nullptr;
    };
    handset->RunUntil([&] { return find() != nullptr; }, max_ns);
    return find();
  }
  static std::vector<Seen> Of(t_OperationType op, size_t from = 0) {
    std::vector<Seen> v;
    for (size_t i = from; i < g_ToRr.size(); ++i)
      if (g_ToRr[i].op == op) v.push_back(g_ToRr[i]);
    return v;
  }
  std::unique_ptr<harness::Handset> handset;
  u32 gd_at_start = 0;
  std::string capture;
};

}  // namespace l1ahandset
