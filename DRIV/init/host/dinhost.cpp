/*
 * Models the chip's registers and the hand-over of the processor between controller and firmware.
 * An access is offered to the keypad, then the UART, then the mapped ranges, and last to a byte
 * bank that holds registers high byte first. The watchdog and the frame timer are events on the
 * processor model's clock, and their handles are kept so that a reload or stop can cancel them; a
 * handle of 0 means none is pending. dinhost_Resume switches to the firmware context and
 * dinhost_Yield back to the controller's, so dinhost_MachineInit has to come before the first
 * entry.
 */
#include "dinhost.h"

#include <cstring>

#include "hostcpu.h"
#include "hostkeypad.h"
#include "hostuart.h"

namespace {

u8 ga_Bank[DINHOST_REG_SIZE];

struct t_IoMap {
  u32 v_Low, v_High;
  t_dinhost_Read p_Read;
  t_dinhost_Write p_Write;
};
constexpr int kMaxMaps = 16;
t_IoMap ga_Maps[kMaxMaps];
int gv_NbMaps;

t_dinhost_MachineEvent gp_MachineEvent;
u32 gv_WatchdogEvent;
u32 gv_WatchdogReloads;
u8 ga_Pmu[256];
u32 gv_PmuFailures;
u32 gv_PmuSwitchOffs;

// Both ends of a range are inclusive, and where ranges overlap the one mapped first wins.
const t_IoMap* FindMap(u32 vp_Address) {
  for (int i = 0; i < gv_NbMaps; ++i)
    if (vp_Address >= ga_Maps[i].v_Low && vp_Address <= ga_Maps[i].v_High) return &ga_Maps[i];
  return nullptr;
}

// The lower bound is enough: 0xFFFF8000 + 0x8000 is the end of the 32-bit address space.
bool InBank(u32 vp_Address) { return vp_Address >= DINHOST_REG_BASE; }

void WatchdogExpired(void*) {
  // The event has fired, so its handle is dropped before the callback, which may arm or stop the
  // watchdog itself.
  gv_WatchdogEvent = 0;
  if (gp_MachineEvent) gp_MachineEvent(DINHOST_EVENT_WATCHDOG);
}

void ReloadWatchdog(u16 vp_Value) {
  ++gv_WatchdogReloads;
  if (gv_WatchdogEvent) hostcpu_Cancel(gv_WatchdogEvent);
  // A reload replaces the pending expiry: 0x3FFF gives 16383 x 250000 ns, about 4.1 s. The product
  // is taken in 64 bits because values from 17180 up would overflow 32.
  gv_WatchdogEvent = hostcpu_ScheduleIn(u64{vp_Value} * DINHOST_WATCHDOG_NS_PER_UNIT,
                                        WatchdogExpired, nullptr);
}

}  // namespace

void dinhost_MapIo(u32 vp_Low, u32 vp_High, t_dinhost_Read pp_Read, t_dinhost_Write pp_Write) {
  for (int i = 0; i < gv_NbMaps; ++i)
    if (ga_Maps[i].v_Low == vp_Low && ga_Maps[i].v_High == vp_High) {
      // Mapping the same bounds again swaps the handlers in place, so a repeated set-up uses no
      // further entry.
      ga_Maps[i] = {vp_Low, vp_High, pp_Read, pp_Write};
      return;
    }
  if (gv_NbMaps < kMaxMaps) ga_Maps[gv_NbMaps++] = {vp_Low, vp_High, pp_Read, pp_Write};
}

u8 dinhost_Read8(u32 vp_Address) {
  if (hostkeypad_Owns(vp_Address)) return hostkeypad_Read8(vp_Address);
  if (hostuart_Owns(vp_Address)) return hostuart_Read8(vp_Address);
  // A mapped range without a read handler reads 0; the bank behind it is not consulted.
  if (const t_IoMap* pl_Map = FindMap(vp_Address)) return pl_Map->p_Read ? pl_Map->p_Read(vp_Address) : 0;
  if (!InBank(vp_Address)) return 0;
  return ga_Bank[vp_Address - DINHOST_REG_BASE];
}

void dinhost_Write8(u32 vp_Address, u8 vp_Value) {
  if (hostkeypad_Owns(vp_Address)) {
    hostkeypad_Write8(vp_Address, vp_Value);
    return;
  }
  if (hostuart_Owns(vp_Address)) {
    hostuart_Write8(vp_Address, vp_Value);
    return;
  }
  if (const t_IoMap* pl_Map = FindMap(vp_Address)) {
    if (pl_Map->p_Write) pl_Map->p_Write(vp_Address, vp_Value);
    return;
  }
  if (!InBank(vp_Address)) return;
  ga_Bank[vp_Address - DINHOST_REG_BASE] = vp_Value;
}

u16 dinhost_Read16(u32 vp_Address) {
  if (hostkeypad_Owns(vp_Address)) return hostkeypad_Read16(vp_Address);
  if (hostuart_Owns(vp_Address)) return hostuart_Read16(vp_Address);
  if (FindMap(vp_Address))
    return static_cast<u16>(dinhost_Read8(vp_Address) << 8 | dinhost_Read8(vp_Address + 1));
  // The second test catches 0xFFFFFFFF, where the low byte's address would wrap to 0.
  if (!InBank(vp_Address) || vp_Address + 1 < vp_Address) return 0;
  u32 vl_Off = vp_Address - DINHOST_REG_BASE;
  if (vl_Off + 1 >= DINHOST_REG_SIZE) return 0;
  return static_cast<u16>(ga_Bank[vl_Off] << 8 | ga_Bank[vl_Off + 1]);
}

void dinhost_Write16(u32 vp_Address, u16 vp_Value) {
  if (hostkeypad_Owns(vp_Address)) {
    hostkeypad_Write16(vp_Address, vp_Value);
    return;
  }
  if (hostuart_Owns(vp_Address)) {
    hostuart_Write16(vp_Address, vp_Value);
    return;
  }
  if (FindMap(vp_Address)) {
    dinhost_Write8(vp_Address, static_cast<u8>(vp_Value >> 8));
    dinhost_Write8(vp_Address + 1, static_cast<u8>(vp_Value));
    return;
  }
  // Only a 16-bit write arms the watchdog; the value is stored in the bank as well, so it can be
  // read back.
  if (vp_Address == DINHOST_WATCHDOG) ReloadWatchdog(vp_Value);
  if (!InBank(vp_Address)) return;
  u32 vl_Off = vp_Address - DINHOST_REG_BASE;
  if (vl_Off + 1 >= DINHOST_REG_SIZE) return;
  ga_Bank[vl_Off] = static_cast<u8>(vp_Value >> 8);
  ga_Bank[vl_Off + 1] = static_cast<u8>(vp_Value);
}

void dinhost_SetMachineEvent(t_dinhost_MachineEvent pp_Fn) { gp_MachineEvent = pp_Fn; }

void dinhost_StopWatchdog() {
  if (gv_WatchdogEvent) hostcpu_Cancel(gv_WatchdogEvent);
  gv_WatchdogEvent = 0;
}

u32 dinhost_WatchdogReloads() { return gv_WatchdogReloads; }

u8 dinhost_PmuRead(u8 vp_Register) { return ga_Pmu[vp_Register]; }

void dinhost_PmuWrite(u8 vp_Register, u8 vp_Value) {
  ga_Pmu[vp_Register] = vp_Value;
  // The register is stored before the event, so a handler that reads register 3 already sees the
  // 1.
  if (vp_Register == 3 && vp_Value == 1) {
    ++gv_PmuSwitchOffs;
    if (gp_MachineEvent) gp_MachineEvent(DINHOST_EVENT_SWITCH_OFF);
  }
}

void dinhost_SetPmuWriteFailures(u32 vp_Count) { gv_PmuFailures = vp_Count; }

// Each call uses up one planned failure, so ask once per write; dinhost_PmuWrite does not look at
// the count.
bool dinhost_PmuTakeFailure() {
  if (!gv_PmuFailures) return false;
  --gv_PmuFailures;
  return true;
}

u32 dinhost_PmuSwitchOffRequests() { return gv_PmuSwitchOffs; }

void dinhost_ResetRegisters(bool vp_Watchdog) {
  std::memset(ga_Bank, 0, sizeof ga_Bank);
  std::memset(ga_Pmu, 0, sizeof ga_Pmu);
  gv_WatchdogEvent = 0;
  // The + 1 picks the register's low byte, so a 16-bit read gives 0x0040.
  if (vp_Watchdog) ga_Bank[DINHOST_RESET_STATUS + 1 - DINHOST_REG_BASE] = 0x40;
}

// ---- Machine --------------------------------------------------------------
namespace {
t_hostcpu_Context gs_Machine;
t_hostcpu_Context* gp_Resume;
bool gv_InFirmware;
t_dinhost_IdleHook gp_IdleHook;
u32 gv_ResetSystemSp, gv_ResetFiqSp, gv_ResetTaskSp;
u32 gv_FrameEvent;
u64 gv_Frames;
u64 gv_FrameOrigin;

void FrameTick(void*) {
  ++gv_Frames;
  hostcpu_RaiseLine(DINHOST_FRAME_SOURCE);
  // Each tick is computed from the origin so that rounding does not add up: the second falls at
  // 9230769 ns, where twice the truncated period of 4615384 ns would give 9230768.
  u64 vl_Next = gv_FrameOrigin + (gv_Frames + 1) * 60000000ull / 13ull;
  gv_FrameEvent = hostcpu_ScheduleAt(vl_Next, FrameTick, nullptr);
}
}  // namespace

void dinhost_MachineInit() {
  if (!hostcpu_CurrentContext()) hostcpu_InitThreadContext(&gs_Machine);
}

void dinhost_EnterFirmware(t_hostcpu_Context* pp_Boot) {
  gp_Resume = pp_Boot;
  dinhost_Resume();
}

void dinhost_Resume() {
  if (!gp_Resume) return;
  gv_InFirmware = true;
  hostcpu_Switch(gp_Resume);
}

void dinhost_Yield() {
  // The context running now is kept, which need not be the one dinhost_EnterFirmware started.
  gp_Resume = hostcpu_CurrentContext();
  gv_InFirmware = false;
  hostcpu_Switch(&gs_Machine);
}

bool dinhost_InFirmware() { return gv_InFirmware; }

void dinhost_SetIdleHook(t_dinhost_IdleHook pp_Hook) { gp_IdleHook = pp_Hook; }

void dinhost_Idle() {
  if (gp_IdleHook && gp_IdleHook()) {
    dinhost_Yield();
    return;
  }
  if (!hostcpu_WaitForInterrupt()) dinhost_Yield();
}

void dinhost_Spend(u32 vp_Turns) {
  // Rounds up: 150 turns cost two polls, 0 turns none.
  for (u32 i = 0; i < vp_Turns; i += 100) hostcpu_BusyPoll();
}

void dinhost_SetResetPointers(u32 vp_SystemSp, u32 vp_FiqSp, u32 vp_TaskSp) {
  gv_ResetSystemSp = vp_SystemSp;
  gv_ResetFiqSp = vp_FiqSp;
  gv_ResetTaskSp = vp_TaskSp;
}
u32 dinhost_ResetTaskSp() { return gv_ResetTaskSp; }

void dinhost_Halt() {
  for (;;) {
    // The masks are set on every turn, as the wait or the yield may return with the status
    // changed.
    hostcpu_SetStatus(hostcpu_GetStatus() | HOSTCPU_IRQ_MASK | HOSTCPU_FIQ_MASK);
    if (!hostcpu_WaitForInterrupt()) dinhost_Yield();
  }
}
u32 dinhost_ResetSystemSp() { return gv_ResetSystemSp; }
u32 dinhost_ResetFiqSp() { return gv_ResetFiqSp; }

void dinhost_StartFrameTimer() {
  // A timer still running is cancelled first; otherwise two chains of ticks would count into
  // gv_Frames.
  dinhost_StopFrameTimer();
  gv_Frames = 0;
  gv_FrameOrigin = hostcpu_Now();
  gv_FrameEvent = hostcpu_ScheduleAt(gv_FrameOrigin + 60000000ull / 13ull, FrameTick, nullptr);
}

void dinhost_StopFrameTimer() {
  if (gv_FrameEvent) hostcpu_Cancel(gv_FrameEvent);
  gv_FrameEvent = 0;
}

u64 dinhost_FrameCount() { return gv_Frames; }
