#include "harness.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "din0start.h"
#include "din0crash.h"
#include "din7idle.h"
#include "dfd.h"
#include "dinhost.h"
#include "hostbus.h"
#include "hostchip.h"
#include "hostcpu.h"
#include "hostdsp.h"
#include "hostdspair.h"
#include "hosti2c.h"
#include "hosticu.h"
#include "hostdpram.h"
#include "hostkeypad.h"
#include "hostlcd.h"
#include "hostmachine.h"
#include "hostnor.h"
#include "hostpmic.h"
#include "hostsim.h"
#include "hostt9.h"
#include "hosttimer.h"
#include "hostuart.h"
#include "hostxram.h"

namespace harness {

ScratchImage::ScratchImage(const char* stem) {
  std::string t = std::string("/tmp/") + stem + "_XXXXXX";
  const int fd = mkstemp(t.data());
  if (fd >= 0) {
    close(fd);
    unlink(t.c_str());  // the handset formats a new image there
    path_ = t;
  }
}

ScratchImage::~ScratchImage() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  // What the runner keeps beside an image it ran.
  for (const char* k : {".sim", ".rtc", ".sim.new", ".rtc.new"}) unlink((path_ + k).c_str());
}
namespace {
Handset* g_current;
VumLink* g_vum;  // while a handset runs on virtual Um
constexpr u64 kBootLimitNs = 30'000'000'000ull;
// The start type the master gives for a power-on by the alarm.
constexpr u8 kAlarmStartType = 0x41;

// The handset's devices, in power-on order: the power chip after the I2C
// and SIM interfaces it is wired to.
bool AttachDevices() {
  if (!(hostchip_AttachBus() && hosticu_AttachBus() && hostuart_AttachBus() && hosttimer_AttachBus() &&
        hostsim_AttachBus() && hosti2c_AttachBus() && hostpmic_JoinBus() && hostkeypad_AttachBus() &&
        hostlcd_AttachBus() && hostnor_AttachBus() && hostdsp_AttachBus() && hostdpram_AttachBus() &&
        hostxram_AttachBus()))
    return false;
  hostchip_OnGpioWrite(hostdsp_GpioWritten);  // the DSP's reset line
  // The PC port's DTR on GPIO 9, low while active.
  hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, !hostuart_Dtr(0));
  hostuart_OnDtrChange([](u8 vp_Uart, bool vp_On) {
    if (vp_Uart == 0) hostchip_SetGpioInput(HOSTCHIP_EXT1_GPIO_BIT, !vp_On);
  });
  hostchip_OnFrame(hostdsp_FrameStart);        // and its frame clock
  hostdsp_SetAir(hostair_TappedCells());       // the cells, the uplink copied to the capture
  return true;
}

// A frame on virtual Um: the datagrams that came and the lock's frame
// length first, then the DSP's frame.
void VumFrame(u64 vp_Frame) {
  hostchip_SetFrameLength(g_vum->Frame(vp_Frame, hostchip_FrameStartTime(), hostdsp_TimeShift()));
  hostdsp_FrameStart(vp_Frame);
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
  // An outside event is an interrupt request: it ends a deep sleep.
  hostchip_WakeUp();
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
  hostair_ResetCells();
  for (const t_air_Cell& c : options_.cells) hostair_AddCell(c);
  std::string error;
  if (options_.virtual_um) {
    static VumLink s_Link;
    if (!s_Link.Open(options_.vum, &error)) {
      std::fprintf(stderr, "harness: virtual Um %s:%u: %s\n", options_.vum.v_DownGroup.c_str(),
                   options_.vum.v_DownPort, error.c_str());
      std::abort();
    }
    g_vum = &s_Link;
    hostdsp_SetAir(&s_Link.Um());
    hostchip_OnFrame(VumFrame);
  }
  if (!options_.gsmtap_pcap.empty() && !hostair_OpenPcap(options_.gsmtap_pcap, &error)) {
    std::fprintf(stderr, "harness: %s: %s\n", options_.gsmtap_pcap.c_str(), error.c_str());
    std::abort();
  }
  dinhost_SnapshotRam();
  hostmachine_Init();
  hostmachine_SetIdleHook(OnIdle);
  hostchip_OnWatchdog(OnWatchdog);
  hostnor_SetPowerCutHook(OnPowerCut);
}

Handset::~Handset() {
  if (hostnor_IsPowered()) hostnor_PowerOff();
  // The card stays the caller's and may go before the next handset comes.
  if (options_.sim_card != nullptr && hostsim_Card() == options_.sim_card) hostsim_InsertCard(nullptr);
  if (!temp_path_.empty()) unlink(temp_path_.c_str());
  if (!options_.gsmtap_pcap.empty()) hostair_ClosePcap();
  if (g_vum) {
    g_vum->Close();
    g_vum = nullptr;
    hostchip_OnFrame(hostdsp_FrameStart);
    hostdsp_SetAir(hostair_TappedCells());
  }
  g_current = nullptr;
}

void Handset::ColdHardware() {
  ResetProcessor();
  hostbus_PowerOn();
  hostpmic_SetSwitchOffListener(OnSwitchOff);
  // The END key is the power key: the power chip sees its edges too.
  hostkeypad_SetOnKeyHandler(hostpmic_OnKey);
  if (options_.master_boots) hostdpram::TheMaster().Boot();
}

hostdpram::Master& Handset::Master() { return hostdpram::TheMaster(); }

bool Handset::PowerOn() {
  if (hostnor_IsPowered()) hostnor_PowerOff();
  t_hostnor_Config nor;
  nor.v_ReadOnly = options_.image_read_only;
  if (!hostnor_PowerOn(options_.image_path.c_str(), nor)) return false;
  ColdHardware();
  if (kept_chip_) {
    kept_chip_();
    kept_chip_ = nullptr;
  }
  // Power-on RAM: nothing survives.
  dinhost_PowerOnRam();
  hostt9::Install();
  hostt9::Reset();
  hostmachine_SetResetPointers(0, 0, 0);
  if (options_.boot_answer >= 0) {
    static u8 s_answer;
    s_answer = static_cast<u8>(options_.boot_answer);
    hostcpu_ScheduleIn(options_.boot_answer_delay_ns, [](void*) { hostuart_TestSend(0, &s_answer, 1); },
                       nullptr);
  }
  if (options_.sim_card != nullptr) {
    hostsim_InsertCard(options_.sim_card);
    hostpmic_ConnectSimSlot();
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
  SetStackPointers();
}

void Handset::Drive(bool boot) {
  stop_ = false;
  if (boot)
    SetStackPointers();
  else
    hostmachine_Resume();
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

VumLink* Handset::Vum() const { return g_vum; }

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

void Handset::PowerOffKeepingClock() {
  if (!powered_) return;
  powered_ = false;
  hostchip_Stop();
  KeepChip();
}

void Handset::KeepChip() {
  // The next PowerOn finds the chip's clock and alarm as they were (no time
  // passes while off); PowerOnAtAlarm moves the clock on to the alarm.
  const u32 vl_Now = hostpmic_RtcCounter();
  const u8 vl_Mask = hostpmic_Peek(15);
  u8 a[4];
  for (u8 i = 0; i < 4; ++i) a[i] = hostpmic_Peek(static_cast<u8>(10 + i));
  kept_chip_ = [vl_Now, vl_Mask, a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3]] {
    const u8 r[4] = {a0, a1, a2, a3};
    for (u8 i = 0; i < 4; ++i) hostpmic_Poke(static_cast<u8>(10 + i), r[i]);
    hostpmic_Poke(15, vl_Mask);
    hostpmic_SetRtcCounter(vl_Now);
  };
}

bool Handset::PowerOnAtAlarm(u64 max_off_ns) {
  if (powered_) return false;
  // The chip's counter stands where the processor's clock stopped.
  const u32 vl_Now = hostpmic_RtcCounter();
  const u8 vl_Mask = hostpmic_Peek(15);
  u8 a[4];
  u32 vl_Alarm = 0;
  for (u8 i = 0; i < 4; ++i) {
    a[i] = hostpmic_Peek(static_cast<u8>(10 + i));
    vl_Alarm |= u32{a[i]} << (8 * i);
  }
  if ((vl_Mask & (1u << HOSTPMIC_SRC_RTC_ALARM)) != 0 || vl_Alarm <= vl_Now ||
      u64{vl_Alarm - vl_Now} * 1'000'000'000ull > max_off_ns)
    return false;
  kept_chip_ = [vl_Mask, vl_Alarm, a0 = a[0], a1 = a[1], a2 = a[2], a3 = a[3]] {
    const u8 r[4] = {a0, a1, a2, a3};
    for (u8 i = 0; i < 4; ++i) hostpmic_Poke(static_cast<u8>(10 + i), r[i]);
    hostpmic_Poke(15, vl_Mask);
    hostpmic_SetRtcCounter(vl_Alarm);
    // The alarm's flag tells the start-up what switched the handset on; the
    // master, switched on with it, reports the alarm start.
    hostpmic_Raise(HOSTPMIC_SRC_RTC_ALARM);
    hostdpram::TheMaster().SetStartType(kAlarmStartType);
  };
  return PowerOn();
}

// ---- Machine callbacks (on the firmware's processor) ----------------------
void Handset::OnSwitchOff() {
  Handset* h = g_current;
  if (!h) return;
  ++h->switch_offs_;
  if (!h->options_.switch_off_takes_effect) return;
  h->powered_ = false;
  hostchip_Stop();
  // The battery stays in: the chip keeps its clock for the power key's start.
  h->KeepChip();
  hostmachine_Yield();
}

void Handset::OnWatchdog() {
  Handset* h = g_current;
  if (!h) return;
  volatile u8 here = 0;
  u32 sp = rtk_PtrToU32(const_cast<u8*>(&here));
  hostmachine_SetResetPointers(sp, 0, sp);
  h->reset_pending_ = true;
  hostmachine_Yield();
}

bool Handset::OnIdle() {
  Handset* h = g_current;
  if (!h) return false;
  for (;;) {
    if (h->condition_ && h->condition_()) return true;
    u64 next = 0;
    if (hostcpu_NextEventTime(&next) && next <= h->deadline_) return false;
    // Nothing happens before the deadline: the clock moves there (in real
    // time, as the wall clock does).
    hostcpu_IdleUntil(h->deadline_);
    if (hostcpu_Now() >= h->deadline_) return true;
    // Real time: outside input came first. It runs, and the wait goes on.
    hostcpu_DeliveryPoint();
  }
}

void Handset::OnPowerCut() {
  Handset* h = g_current;
  if (!h) return;
  h->powered_ = false;
  hostchip_Stop();
  if (hostmachine_InFirmware()) hostmachine_Yield();
}

}  // namespace harness
