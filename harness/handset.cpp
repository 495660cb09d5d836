#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "din0start.h"
#include "din6cpu.h"
#include "din7idle.h"
#include "din8absent.h"
#include "dfd.h"
#include "dinhost.h"
#include "hostbus.h"
#include "hostcpu.h"
#include "hostdsp.h"
#include "hosti2c.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "hostnor.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "hosttimer.h"
#include "hostuart.h"

extern "C" {
extern u8 __start_fw_protected[] __attribute__((weak));
extern u8 __stop_fw_protected[] __attribute__((weak));
extern u8 __start_fw_secret[] __attribute__((weak));
extern u8 __stop_fw_secret[] __attribute__((weak));
extern u8 __start_fw_noinit[] __attribute__((weak));
extern u8 __stop_fw_noinit[] __attribute__((weak));
}

namespace harness {
namespace {
Handset* g_current;
constexpr u64 kBootLimitNs = 30'000'000'000ull;

void WatchdogWrite(u32 address, u16 value) { dinhost_Write16(address, value); }

// The handset's devices, in power-on order: the power chip after the I2C
// and SIM interfaces it is wired to.
bool AttachDevices() {
  return hostuart_AttachBus() && hosttimer_AttachBus() && hostsim_AttachBus() && hosti2c_AttachBus() &&
         hostpmic_JoinBus() && hostkeypad_AttachBus() && hostlcd_AttachBus() && hostnor_AttachBus() &&
         hostdsp_JoinBus();
}

void ResetProcessor() {
  hostcpu_Reset();
  if (g_current) hostcpu_SetRealTime(g_current->RealTime());
}

void RunInjected(void* arg) {
  auto* held = static_cast<std::function<void()>*>(arg);
  std::function<void()> fn = std::move(*held);
  delete held;
  fn();
}
}  // namespace

Handset::Handset(Options options) : options_(std::move(options)) {
  g_current = this;
  if (options_.image_path.empty()) {
    char name[] = "/tmp/handset-image-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    unlink(name);  // created afresh (all 0xFF) by the flash stand-in
    temp_path_ = name;
    options_.image_path = name;
  }
  hostuart_Reset();
  if (!AttachDevices()) {
    std::fprintf(stderr, "harness: a device could not be attached to the register bus\n");
    std::abort();
  }
  dinhost_SnapshotRam();
  dinhost_MachineInit();
  dinhost_SetMachineEvent(OnMachineEvent);
  dinhost_SetIdleHook(OnIdle);
  dfd_SetRegisterWriteHook(WatchdogWrite);
  hostnor_SetPowerCutHook(OnPowerCut);
}

Handset::~Handset() {
  if (hostnor_IsPowered()) hostnor_PowerOff();
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  g_current = nullptr;
}

void Handset::ColdHardware() {
  ResetProcessor();
  hostbus_PowerOn();
  hostpmic_SetSwitchOffListener([] { dinhost_PmuWrite(3, 1); });
  dinhost_ResetRegisters(false);
  dinhost_StopWatchdog();
  dinhost_StartFrameTimer();
}

bool Handset::PowerOn() {
  if (hostnor_IsPowered()) hostnor_PowerOff();
  if (!hostnor_PowerOn(options_.image_path.c_str())) return false;
  ColdHardware();
  // Power-on RAM: nothing survives.
  dinhost_InitRam();
  dinhost_ClearRange(__start_fw_protected, __stop_fw_protected);
  dinhost_ClearRange(__start_fw_secret, __stop_fw_secret);
  dinhost_ClearRange(__start_fw_noinit, __stop_fw_noinit);
  dinhost_SetResetPointers(0, 0, 0);
  if (options_.boot_answer >= 0) {
    static u8 s_answer;
    s_answer = static_cast<u8>(options_.boot_answer);
    hostcpu_ScheduleIn(options_.boot_answer_delay_ns, [](void*) { hostuart_TestSend(0, &s_answer, 1); },
                       nullptr);
  }
  if (options_.before_boot) options_.before_boot();
  powered_ = true;
  deadline_ = hostcpu_Now() + kBootLimitNs;
  condition_ = [] { return v_din_IdleTurns > 0; };
  Drive(true);
  condition_ = nullptr;
  return powered_ && v_din_IdleTurns > 0;
}

void Handset::WarmReset() {
  ++resets_;
  hostbus_WarmReset(ResetProcessor);
  dinhost_ResetRegisters(true);
  dinhost_StartFrameTimer();
  SetStackPointers();
}

void Handset::Drive(bool boot) {
  stop_ = false;
  if (boot)
    SetStackPointers();
  else
    dinhost_Resume();
  while (powered_ && reset_pending_) {
    reset_pending_ = false;
    WarmReset();
  }
}

void Handset::RunFor(u64 ns) {
  if (!powered_) return;
  deadline_ = hostcpu_Now() + ns;
  condition_ = nullptr;
  Drive(false);
}

bool Handset::RunUntil(const std::function<bool()>& condition, u64 max_ns) {
  if (!powered_) return false;
  if (condition()) return true;
  deadline_ = hostcpu_Now() + max_ns;
  condition_ = condition;
  Drive(false);
  condition_ = nullptr;
  return condition();
}

u64 Handset::Now() const { return hostcpu_Now(); }

void Handset::Inject(std::function<void()> fn) {
  hostcpu_ScheduleIn(0, RunInjected, new std::function<void()>(std::move(fn)));
}

void Handset::UartSend(u8 uart, const std::vector<u8>& bytes) { hostuart_TestSend(uart, bytes.data(), bytes.size()); }

std::vector<u8> Handset::UartTake(u8 uart) { return hostuart_TestTake(uart); }

bool Handset::HasGd(u32 code) const {
  for (u32 i = 0; i < GdCount() && i < DIN_GD_LOG_SIZE; ++i)
    if (Gd(i).v_Code == code) return true;
  return false;
}

void Handset::CutPowerAtFlashOp(u32 n) { hostnor_ArmPowerCut(n); }

// ---- Machine callbacks (on the firmware's processor) ----------------------
void Handset::OnMachineEvent(u8 event) {
  Handset* h = g_current;
  if (!h) return;
  if (event == DINHOST_EVENT_SWITCH_OFF) {
    ++h->switch_offs_;
    if (!h->options_.switch_off_takes_effect) return;
    h->powered_ = false;
    dinhost_StopFrameTimer();
    dinhost_StopWatchdog();
    dinhost_Yield();
    return;
  }
  if (event == DINHOST_EVENT_WATCHDOG) {
    volatile u8 here = 0;
    u32 sp = rtk_PtrToU32(const_cast<u8*>(&here));
    dinhost_SetResetPointers(sp, 0, sp);
    h->reset_pending_ = true;
    dinhost_Yield();
  }
}

bool Handset::OnIdle() {
  Handset* h = g_current;
  if (!h) return false;
  if (h->condition_ && h->condition_()) return true;
  u64 next = 0;
  if (!hostcpu_NextEventTime(&next)) return true;
  return next > h->deadline_;
}

void Handset::OnPowerCut() {
  Handset* h = g_current;
  if (!h) return;
  h->powered_ = false;
  dinhost_StopFrameTimer();
  dinhost_StopWatchdog();
  if (dinhost_InFirmware()) dinhost_Yield();
}

}  // namespace harness
