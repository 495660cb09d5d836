// Keyboard test set-up: the kernel with pools, timers and the process table;
// task 11 runs the key-action and keyboard processes; tasks 3, 5 and 15 are
// recorders that keep every message they receive. The keypad stand-in
// raises its line into the raw layer's interrupt entry.
#pragma once

#include <cstring>
#include <vector>

#include "bustest.h"
#include "din3gd.h"
#include "dkbd.h"
#include "hen0data.h"
#include "hfda.h"
#include "henmsg.h"
#include "hkbd.h"
#include "hostcpu.h"
#include "hostkeypad.h"
#include "rtkmsgtest.h"

namespace kbdtest {

struct Seen {
  u8 v_Task;
  u8 v_Receiver;  // process
  t_OperationType v_Op;
  std::vector<u8> a_Body;  // after the header
  u32 v_Tick;
};
inline std::vector<Seen> g_Seen;
inline u32 g_Tick;

constexpr u64 kTickNs = 9'230'769;  // two TDMA frames

[[noreturn]] inline void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    if (RtkReceive(vp_Task, &sl_Object) != RTK_OK || sl_Object.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* pl_Msg = sl_Object.u_ReceivedObj.p_MessageAddress;
    const u8* pl_Bytes = reinterpret_cast<const u8*>(pl_Msg);
    g_Seen.push_back({vp_Task, rtk_IdentityProcess(pl_Msg->s_Receiver), pl_Msg->v_OperationType,
                      std::vector<u8>(pl_Bytes + sizeof(t_MsgHeader), pl_Bytes + pl_Msg->v_Length), g_Tick});
    RtkReleaseMemory(pl_Msg);
  }
}

class KbdTest : public rtkmsgtest::KernelTest {
 protected:
  void SetUp() override {
    KernelTest::SetUp();
    hostkeypad_Reset();
    bustest_AttachProcessor();
    ASSERT_TRUE(hostkeypad_AttachBus());
    din3_GdClearReports();
    g_Seen.clear();
    g_Tick = 0;
    Flip_On_Off_Flag = 1;
    v_din_LcdState = 1;
    std::memcpy(hfd2_30ReadBlockNameInRamImage(0x1000), s_hee_DefaultKbdParam.data(), 40);
    rtktest_SetInterrupt(HOSTKEYPAD_SOURCE, 3, [] { dkb0_0Interrupt(); });
    StartTask(3, 150, [] { Recorder(3); });
    StartTask(5, 151, [] { Recorder(5); });
    StartTask(15, 152, [] { Recorder(15); });
    rtktest_HostFunction(PROCESS_DKBD, dkb0_3TreatKeyAction);
    rtktest_HostProcess(PROCESS_HKBD, a_hkbd_Idle);
    StartTask(11, 200, [] {
      hkbd0_1Initialization();
      dkb0_1InitKBD();
      Rtk05_1RunProcess(rtktest_TaskDescriptor(11));
    });
  }

  // Runs vp_Ticks kernel ticks of virtual time.
  static void Advance(u32 vp_Ticks) {
    for (u32 i = 0; i < vp_Ticks; ++i) {
      rtktest_RunFor(kTickNs);
      ++g_Tick;
      Tick();
    }
  }
  static u64 At(u32 vp_Ticks) { return hostcpu_Now() + vp_Ticks * kTickNs + 1; }
  static void Key(u8 vp_Code, u32 vp_HoldTicks) { hostkeypad_KeyAt(At(0), vp_Code, vp_HoldTicks * kTickNs); }

  // Messages seen by one process, in order.
  static std::vector<Seen> To(u8 vp_Process) {
    std::vector<Seen> v;
    for (const Seen& s : g_Seen)
      if (s.v_Receiver == vp_Process) v.push_back(s);
    return v;
  }
  static std::vector<t_OperationType> OpsTo(u8 vp_Process) {
    std::vector<t_OperationType> v;
    for (const Seen& s : To(vp_Process)) v.push_back(s.v_Op);
    return v;
  }
  // A body as sent: the given bytes, then zeros up to the 12-byte message.
  static std::vector<u8> Body(std::vector<u8> vp_Bytes) {
    vp_Bytes.resize(4, 0);
    return vp_Bytes;
  }
  static bool Reported(u8 vp_Level, u32 vp_Code) {
    for (u32 i = 0; i < din3_GdReportCount(); ++i) {
      const t_din_GdReport r = din3_GdReport(i);
      if (r.v_Level == vp_Level && r.v_Code == vp_Code) return true;
    }
    return false;
  }
  static void Configure(u8 vp_Mode, std::vector<u8> vp_Events) {
    t_hkbd_ConfigReq* pl_Req = static_cast<t_hkbd_ConfigReq*>(RtkGetMemory(sizeof(t_hkbd_ConfigReq)));
    pl_Req->s_Header.v_Length = static_cast<u16>(offsetof(t_hkbd_ConfigReq, v_KeyInfo) + vp_Events.size());
    pl_Req->v_KeyMode = vp_Mode;
    pl_Req->v_Length = static_cast<u8>(vp_Events.size());
    for (size_t i = 0; i < vp_Events.size(); ++i) pl_Req->v_KeyInfo[i] = vp_Events[i];
    Rtk05_2SendMsgToProcess(rtk_MakeIdentity(0, PROCESS_EDP), rtk_MakeIdentity(0, PROCESS_HKBD),
                            MOBI_HKBD_CONFIG_REQ, &pl_Req->s_Header);
    rtktest_RunFor(1);
  }
};

}  // namespace kbdtest
