// The link process on the kernel fixture, in task 33, against the master
// model of the dual-port RAM stand-in; a frame interrupt gives the kernel
// tick. Shared by the link's tests, its fuzz target and its benchmark.
#pragma once

#include "bustest.h"
#include "din2ctl.h"
#include "din3gd.h"
#include "hostbus.h"
#include "hostcpu.h"
#include "hostdpram.h"
#include "rtkmsgtest.h"
#include "tipc1dpram.h"
#include "tipclink.h"

namespace tipctest {

constexpr u64 FRAME_NS = 4615385;
constexpr u64 MS = 1000000;
constexpr u64 TICK_NS = 2 * FRAME_NS;
enum : u8 { LINE_DPRAM = HOSTDPRAM_LINE, LINE_FRAME = 14 };

inline void FrameEvent(void*) {
  hostcpu_RaiseLine(LINE_FRAME);
  hostcpu_ScheduleIn(FRAME_NS, FrameEvent, nullptr);
}

inline hostdpram::Master& Master() { return hostdpram::TheMaster(); }

// Kernel, bus, the area and the master; the link started (its task
// waits for the master's answer). vp_Boot: the master prepares the area.
inline void StartLink(bool vp_Boot = true) {
  rtkmsgtest::StartKernel();
  bustest_AttachProcessor();
  hostdpram_Reset();
  hostdpram_AttachBus();
  hostdpram_SetRaise([] { hostcpu_RaiseLine(LINE_DPRAM); });
  p_din_AddressExt3IntSaved = nullptr;  // a new start installs the routine again
  din3_GdClearReports();
  rtktest_SetInterrupt(LINE_DPRAM, 4, dpram_isr);
  static u32 s_Frames;
  s_Frames = 0;
  rtktest_SetInterrupt(LINE_FRAME, 6, [] {
    if (++s_Frames % 2 == 0) Rtk8_TimerHandler();
  });
  hostcpu_ScheduleIn(FRAME_NS, FrameEvent, nullptr);
  if (vp_Boot) Master().Boot();
  rtktest_HostProcess(PROCESS_TIPC, s_tipc_init);
  rtktest_SpawnTask(33, 141, [] {
    Tipc0_01Init();
    Rtk05_1RunProcess(rtktest_TaskDescriptor(33));
  });
  rtktest_RunFor(MS);
}

inline bool Idle() {
  const t_OperationDescriptor* pl_State = nullptr;
  Rtk05_13GetCurrentInstanceState(PROCESS_TIPC, 0, &pl_State);
  return pl_State == s_tipc_idle;
}

inline bool Reported(u8 vp_Level, u32 vp_Code) {
  for (u32 i = 0; i < din3_GdReportCount(); ++i) {
    const t_din_GdReport r = din3_GdReport(i);
    if (r.v_Level == vp_Level && r.v_Code == vp_Code) return true;
  }
  return false;
}

// An MMI link message of vp_Len bytes carrying the IPC code.
inline std::vector<u8> MmiMessage(u16 vp_Len, u16 vp_Code, u8 vp_Fill = 0) {
  std::vector<u8> m(vp_Len, vp_Fill);
  m[0] = static_cast<u8>(vp_Len >> 8);
  m[1] = static_cast<u8>(vp_Len);
  m[2] = _eTipcMMI;
  m[3] = 0;
  if (vp_Len >= 12) {
    m[10] = static_cast<u8>(vp_Code >> 8);
    m[11] = static_cast<u8>(vp_Code);
  }
  return m;
}

// The same, built by this side, for the normal pass.
inline TipcMsg* LocalMmi(u16 vp_Len, u8 vp_Fill = 0) {
  TipcMsg* m = TipcNewMsg(vp_Len);
  u8* b = reinterpret_cast<u8*>(m);
  for (u16 i = TIPC_HEADER_SIZE; i < vp_Len; ++i) b[i] = vp_Fill;
  m->s_Header.MainCmd = _eTipcMMI;
  return m;
}

}  // namespace tipctest
