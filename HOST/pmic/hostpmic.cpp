// Power-management chip stand-in; see hostpmic.h.
#include "hostpmic.h"

#include <initializer_list>

#include "hostbus.h"
#include "hostcpu.h"
#include "hosti2c.h"

namespace {

// Models a power-management chip as a 256-byte register file plus events on the processor's
// virtual clock. Bus bytes pass through Device to ReadRegister and WriteRegister, which start the
// side effects of the register touched; the hostpmic_ calls work on the same Chip state. Interrupt
// causes meet in RaiseSource, and UpdateInt derives the output from flags and masks.
// hostpmic_Reset must come before listeners are set, because it replaces the whole state and them
// with it.
enum : u8 {
  REG_ONOFF = 3, REG_RTC = 6, REG_ALARM = 10, REG_MASK = 15, REG_SIM_CONTROL = 34,
  REG_SIM_STATUS = 35, REG_CHARGER = 38, REG_PLUG = 4,
};
enum : u8 { PLUG_NO_JIG = 0x02 };
constexpr u64 SECOND_NS = 1000000000ull;

struct Chip {
  u8 reg[256] = {};
  u32 rtcBase = 0;     // counter at rtcOrigin
  u64 rtcOrigin = 0;   // virtual time of the last counter write
  // Ids of pending clock events; 0 means none is pending.
  u32 minuteEvent = 0, alarmEvent = 0, onkeyEvent = 0;
  s32 battery = 3800000;
  bool charger = false, simCard = true, off = false, lastInt = false;
  u8 simSupply = HOSTPMIC_SIM_OFF;
  u32 refuse = 0;
  void (*intListener)(bool) = nullptr;
  void (*simListener)(u8) = nullptr;
  void (*offListener)() = nullptr;
};
Chip c;

// Nothing ticks: the whole seconds since rtcOrigin are added to rtcBase, so base 100 and 19.5 s
// elapsed give 119. The sum wraps to 0 past the u32 maximum.
u32 Counter() {
  return c.rtcBase + static_cast<u32>((hostcpu_Now() - c.rtcOrigin) / SECOND_NS);
}

u32 Get32(u8 vp_Reg) {
  return static_cast<u32>(c.reg[vp_Reg]) | static_cast<u32>(c.reg[vp_Reg + 1]) << 8 |
         static_cast<u32>(c.reg[vp_Reg + 2]) << 16 | static_cast<u32>(c.reg[vp_Reg + 3]) << 24;
}

void Put32(u8 vp_Reg, u32 v) {
  for (u8 i = 0; i < 4; ++i) c.reg[vp_Reg + i] = static_cast<u8>(v >> (8 * i));
}

// The output is recomputed from all three flag registers, but the listener hears only changes.
// lastInt is stored before the call, so a listener that leads back here compares with the new
// level.
void UpdateInt() {
  bool vl_Int = false;
  for (u8 i = 0; i < 3; ++i)
    if (c.reg[i] & ~c.reg[REG_MASK + i]) vl_Int = true;
  if (vl_Int != c.lastInt) {
    c.lastInt = vl_Int;
    if (c.intListener) c.intListener(vl_Int);
  }
}

void RaiseSource(u8 s) {
  if (s >= HOSTPMIC_NB_SOURCES) return;
  // Source 14, for example, is register 1, bit 6.
  c.reg[s / 8] = static_cast<u8>(c.reg[s / 8] | 1u << (s % 8));
  UpdateInt();
}

void ScheduleClock();

void MinuteTick(void*) {
  // The id is cleared first, so that ScheduleClock does not cancel the event now running; that
  // call then arms the next minute.
  c.minuteEvent = 0;
  RaiseSource(HOSTPMIC_SRC_RTC_MINUTE);
  ScheduleClock();
}

void AlarmReached(void*) {
  c.alarmEvent = 0;
  RaiseSource(HOSTPMIC_SRC_RTC_ALARM);
}

// Next minute boundary of the counter and the alarm, from now.
void ScheduleClock() {
  if (c.minuteEvent) hostcpu_Cancel(c.minuteEvent);
  if (c.alarmEvent) hostcpu_Cancel(c.alarmEvent);
  c.minuteEvent = c.alarmEvent = 0;
  const u64 vl_Now = hostcpu_Now();
  const u64 vl_Elapsed = vl_Now - c.rtcOrigin;
  const u64 vl_IntoSecond = vl_Elapsed % SECOND_NS;
  const u32 vl_Count = Counter();
  const u64 vl_NextSecond = vl_Now - vl_IntoSecond + SECOND_NS;
  // Counted from the next whole second, hence 59 and not 60: at count 100 this is 59 - 40 = 19,
  // and the event comes when the counter shows 120.
  const u32 vl_ToMinute = 59 - vl_Count % 60;
  c.minuteEvent = hostcpu_ScheduleAt(vl_NextSecond + u64{vl_ToMinute} * SECOND_NS, MinuteTick, nullptr);
  const u32 vl_Alarm = Get32(REG_ALARM);
  // An alarm at or below the counter gets no event, so the rescheduling at each minute does not
  // raise a reached alarm again. Alarm 190 at count 100 waits 89 s beyond the next second.
  if (vl_Alarm > vl_Count)
    c.alarmEvent = hostcpu_ScheduleAt(vl_NextSecond + u64{vl_Alarm - vl_Count - 1} * SECOND_NS,
                                      AlarmReached, nullptr);
}

// Starts a new second at v; both events were computed from the old base and must be moved.
void SetCounter(u32 v) {
  c.rtcBase = v;
  c.rtcOrigin = hostcpu_Now();
  ScheduleClock();
}

void UpdateSim() {
  const u8 ctl = c.reg[REG_SIM_CONTROL];
  // The supply needs control bit 4 and a card: 0x1D gives 3 V, 0x1C gives 1.8 V, 0x0C none.
  const u8 vl_Supply = (ctl & 0x10) && c.simCard ? ((ctl & 0x01) ? HOSTPMIC_SIM_3V : HOSTPMIC_SIM_1V8)
                                                 : HOSTPMIC_SIM_OFF;
  c.reg[REG_SIM_STATUS] = static_cast<u8>((c.reg[REG_SIM_STATUS] & ~0x03) | (vl_Supply ? 0x01 : 0) |
                                          (c.simCard ? 0x02 : 0));
  if (vl_Supply != c.simSupply) {
    c.simSupply = vl_Supply;
    if (c.simListener) c.simListener(vl_Supply);
  }
}

u8 ReadRegister(u8 r) {
  if (r >= REG_RTC && r < REG_RTC + 4) Put32(REG_RTC, Counter());
  const u8 v = c.reg[r];
  if (r < 3) {
    // The value was taken above; clearing the whole register may drop the interrupt output.
    c.reg[r] = 0;
    UpdateInt();
  }
  return v;
}

void WriteRegister(u8 r, u8 v) {
  if (r < 3) return;  // flags are cleared by reading only
  if (r >= REG_RTC && r < REG_RTC + 4) {
    // Refreshed first, so that the three bytes not written keep the running count: at counter
    // 0x01FF, writing 0x00 to register 6 sets 0x0100.
    Put32(REG_RTC, Counter());
    c.reg[r] = v;
    SetCounter(Get32(REG_RTC));
    return;
  }
  if (r == REG_SIM_STATUS) {
    c.reg[r] = static_cast<u8>((c.reg[r] & 0x03) | (v & ~0x03));
    return;
  }
  c.reg[r] = v;
  if (r >= REG_ALARM && r < REG_ALARM + 4) ScheduleClock();
  if (r >= REG_MASK && r < REG_MASK + 3) UpdateInt();
  if (r == REG_SIM_CONTROL) UpdateSim();
  if (r == REG_ONOFF && (v & 0x01)) {
    c.off = true;
    if (c.offListener) c.offListener();
  }
}

class Device : public hosti2c_Slave {
 public:
  bool Address(bool vp_Read) override {
    if (c.refuse) {
      --c.refuse;
      return false;
    }
    // Only a write transfer begins with a register pointer; a read goes on from where the pointer
    // was left.
    v_Fresh = !vp_Read;
    return true;
  }
  bool Write(u8 b) override {
    if (v_Fresh) {
      v_Pointer = b;
      v_Fresh = false;
    } else {
      // The u8 pointer wraps from 255 to 0, which keeps it inside reg.
      WriteRegister(v_Pointer++, b);
    }
    return true;
  }
  u8 Read(bool) override { return ReadRegister(v_Pointer++); }
  void Stop() override { v_Fresh = false; }

 private:
  u8 v_Pointer = 0;
  bool v_Fresh = false;
};
Device g_Device;

void OnkeyHeld(void*) {
  c.onkeyEvent = 0;
  RaiseSource(HOSTPMIC_SRC_ONKEY_1S);
}

}  // namespace

namespace {
void PowerOn() {
  hostpmic_Reset();
  hostpmic_ConnectSimSlot();
}
const t_hostbus_Device kDevice{"pmic", nullptr, nullptr, nullptr, nullptr, PowerOn, hostpmic_HoldClock, hostpmic_ResumeClock};
}  // namespace

bool hostpmic_JoinBus() { return hostbus_Join(&kDevice); }

void hostpmic_Reset() {
  // Event ids are forgotten here, not cancelled, so no event of the old state may still be
  // pending.
  c = Chip{};
  g_Device = Device{};
  c.reg[REG_MASK] = c.reg[REG_MASK + 1] = c.reg[REG_MASK + 2] = 0xFF;
  c.reg[REG_SIM_STATUS] = 0x02;
  c.reg[REG_PLUG] = PLUG_NO_JIG;
  SetCounter(0);
  hosti2c_Attach(HOSTPMIC_ADDRESS, &g_Device);
}

// Folds the elapsed seconds into rtcBase while the old time can still be read; the started
// fraction of a second is dropped. rtcOrigin stays old until hostpmic_ResumeClock, so the counter
// is not valid in between.
void hostpmic_HoldClock() {
  c.rtcBase = Counter();
  for (u32* e : {&c.minuteEvent, &c.alarmEvent, &c.onkeyEvent}) {
    if (*e) hostcpu_Cancel(*e);
    *e = 0;
  }
}

void hostpmic_ResumeClock() {
  c.rtcOrigin = hostcpu_Now();
  ScheduleClock();
}

u8 hostpmic_Peek(u8 r) {
  if (r >= REG_RTC && r < REG_RTC + 4) Put32(REG_RTC, Counter());
  return c.reg[r];
}

// Flag registers are set directly, since WriteRegister ignores them; the others take the bus path
// with its effects on clock, masks, SIM supply and switch-off.
void hostpmic_Poke(u8 r, u8 v) {
  if (r < 3) {
    c.reg[r] = v;
    UpdateInt();
  } else {
    WriteRegister(r, v);
  }
}

void hostpmic_RefuseNext(u32 n) { c.refuse = n; }

void hostpmic_Raise(u8 s) { RaiseSource(s); }

u32 hostpmic_Flags() { return c.reg[0] | c.reg[1] << 8 | static_cast<u32>(c.reg[2]) << 16; }

u32 hostpmic_Masks() {
  return c.reg[REG_MASK] | c.reg[REG_MASK + 1] << 8 | static_cast<u32>(c.reg[REG_MASK + 2]) << 16;
}

bool hostpmic_IntAsserted() { return c.lastInt; }

void hostpmic_SetIntListener(void (*pp)(bool)) { c.intListener = pp; }

void hostpmic_OnKey(bool vp_Pressed) {
  // A release within the second cancels the held event; a repeated press starts the second again.
  if (c.onkeyEvent) hostcpu_Cancel(c.onkeyEvent);
  c.onkeyEvent = 0;
  if (vp_Pressed) {
    RaiseSource(HOSTPMIC_SRC_ONKEY_PRESSED);
    c.onkeyEvent = hostcpu_ScheduleIn(SECOND_NS, OnkeyHeld, nullptr);
  } else {
    RaiseSource(HOSTPMIC_SRC_ONKEY_RELEASED);
  }
}

void hostpmic_SetBatteryMicrovolts(s32 uv) {
  const bool vl_WasLow = c.battery < HOSTPMIC_LOW_BAT_UV;
  c.battery = uv;
  // Raised only on the step from not low to low; exactly 3300000 is not low.
  if (uv < HOSTPMIC_LOW_BAT_UV && !vl_WasLow) RaiseSource(HOSTPMIC_SRC_LOW_BAT);
}

s32 hostpmic_BatteryMicrovolts() { return c.battery; }

void hostpmic_PlugCharger(bool vp_Plugged) {
  if (vp_Plugged == c.charger) return;
  c.charger = vp_Plugged;
  c.reg[REG_CHARGER] = static_cast<u8>((c.reg[REG_CHARGER] & ~0x18) | (vp_Plugged ? 0x08 : 0));
  if (vp_Plugged) {
    RaiseSource(HOSTPMIC_SRC_VCHG_FALL);
    RaiseSource(HOSTPMIC_SRC_VCHG_FALL2);
  } else {
    RaiseSource(HOSTPMIC_SRC_VCHG_RISE);
    RaiseSource(HOSTPMIC_SRC_VCHG_RISE2);
  }
}

bool hostpmic_ChargerPlugged() { return c.charger; }

void hostpmic_SetJig(bool vp_Present) {
  c.reg[REG_PLUG] = static_cast<u8>(vp_Present ? c.reg[REG_PLUG] & ~PLUG_NO_JIG : c.reg[REG_PLUG] | PLUG_NO_JIG);
}

void hostpmic_ChargerEvent(u8 v) {
  c.reg[REG_CHARGER] = v;
  RaiseSource(HOSTPMIC_SRC_CHARGER);
}

u32 hostpmic_RtcCounter() { return Counter(); }
void hostpmic_SetRtcCounter(u32 v) { SetCounter(v); }

u8 hostpmic_SimSupply() { return c.simSupply; }
void hostpmic_SetSimSupplyListener(void (*pp)(u8)) { c.simListener = pp; }

void hostpmic_SetSimPresence(bool vp_Present) {
  c.simCard = vp_Present;
  UpdateSim();
}

void hostpmic_SetSimCardPresent(bool vp_Present) {
  if (vp_Present == c.simCard) return;
  c.simCard = vp_Present;
  // Supply and status register follow the card before the source is raised, so an interrupt
  // listener already finds the new state.
  UpdateSim();
  RaiseSource(vp_Present ? HOSTPMIC_SRC_SIM_INSERTED : HOSTPMIC_SRC_SIM_EXTRACTED);
}

bool hostpmic_SwitchedOff() { return c.off; }
void hostpmic_SetSwitchOffListener(void (*pp)()) { c.offListener = pp; }
