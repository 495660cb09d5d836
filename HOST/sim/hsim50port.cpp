// The processor's SIM interface, its DMA unit and the card slot; see
// hostsim.h for the model.
#include "hostbus.h"
#include "hostcpu.h"
#include "hostsim.h"

namespace {

using hostsim::SimCard;
using hostsim::SimChar;

// Models the SIM interface as registers plus a few pending events. Register writes and card
// activation change the one Port; Next picks the earliest event from it, and hostsim_RunUntil
// handles events in order up to the requested time, each handler altering the state that the next
// pick reads. Events are timed in card clocks, which stand still while the clock is off; CycleAt
// and NsAt convert from and to nanoseconds. Notify tells the platform when to call again, so a
// register write ends with it. A card must be inserted before hostsim_Activate has an effect.
enum : u16 { kCtlClock = 0x0004, kCtlReceive = 0x0040 };
enum : u16 {
  kStSent = 0x0001, kStReceived = 0x0002, kStRxParity = 0x0004, kStWaiting = 0x0010,
  kStTs = 0x0040, kStCardEvent = 0x0080, kStTxParity = 0x0100,
};
enum : u16 { kDmDone = 0x0001, kDmTxDone = 0x0008, kDmRun = 0x0200, kDmToCard = 0x0400 };
enum : u32 { kDmcon = HOSTSIM_DMA + 2, kDmcount = HOSTSIM_DMA + 6, kAdrh = HOSTSIM_DMA + 8, kAdrl = HOSTSIM_DMA + 10 };

const u64 kResetLow = 500;     // card clocks from VCC to RST release
const u64 kEarliest = 400;     // an answer to reset may not start sooner
const u64 kLatest = 40000;     // ... nor later
const u64 kWaitingUnit = 320;  // ETU per unit of the waiting-time register
const u32 kSampled = 11;       // ETU from a start bit to the character's end
const u32 kSent = 12;          // ETU of a character sent, with its guard time
const u32 kResent = 13;        // ETU from a refused character to its repetition

enum class Ev : u8 { None, Reset, Check, CardChar, Sent, Waiting };

// Times come in two units: ownNow, notified and runStart are nanoseconds, while cycleBase,
// resetAt, checkAt, txStart and lastEdge are card clocks counted from activation.
struct Port {
  t_hostsim_Platform platform;
  std::function<void(u8)> answer;
  u64 ownNow = 0, notified = HOSTSIM_NEVER;
  bool inEvent = false;
  SimCard* card = nullptr;
  bool powered = false, released = false, stopHigh = false, running = false;
  u64 cycleBase = 0, runStart = 0;
  u16 control = 0, status = 0;
  u8 rx = 0, divisor = 186, waiting = 30;
  u16 dmcon = 0, dmcount = 0, adrh = 0, adrl = 0;
  bool inverse = false, expectTs = false;
  u64 resetAt = HOSTSIM_NEVER, checkAt = HOSTSIM_NEVER;
  u8 checkKind = 0;
  bool txBusy = false, txDma = false;
  u8 txByte = 0;
  u64 txStart = 0;
  u64 lastEdge = 0;
  bool waitingFired = false;
};

Port& P() {
  static Port p;
  return p;
}

u32 g_CpuEvent = 0;

u64 Now() { return P().platform.now ? P().platform.now() : P().ownNow; }

u64 CycleAt(u64 ns) {
  const Port& p = P();
  if (!p.running || ns <= p.runStart) return p.cycleBase;
  // The product of nanoseconds and hertz can outgrow 64 bits, hence the 128-bit step.
  return p.cycleBase + static_cast<u64>(static_cast<unsigned __int128>(ns - p.runStart) *
                                        HOSTSIM_CLOCK_HZ / 1000000000u);
}

u64 NsAt(u64 cycle) {
  const Port& p = P();
  if (!p.running) return HOSTSIM_NEVER;
  if (cycle <= p.cycleBase) return p.runStart;
  const unsigned __int128 d = static_cast<unsigned __int128>(cycle - p.cycleBase) * 1000000000u;
  // Rounds up where CycleAt rounds down, so at the returned time CycleAt has reached the cycle;
  // rounding down could wake the caller a clock early.
  return p.runStart + static_cast<u64>((d + HOSTSIM_CLOCK_HZ - 1) / HOSTSIM_CLOCK_HZ);
}

// The default divisor 186 gives 372 clocks, the ETU that cards start with. A divisor of 0 counts
// as 1.
u64 Etu() { return 2u * (P().divisor ? P().divisor : 1u); }
u32 Address() { return static_cast<u32>(P().adrh) << 16 | P().adrl; }
void Advance() {
  const u32 a = Address() + 1;
  P().adrh = static_cast<u16>(a >> 16);
  P().adrl = static_cast<u16>(a);
  --P().dmcount;
}

void Raise(u8 line) {
  if (P().platform.raise) P().platform.raise(line);
}

u8 EvenParity(u8 v) { return static_cast<u8>(__builtin_popcount(v) & 1); }
// 0x3B has five ones and so needs parity bit 1 in the direct convention; with inverse set it would
// need 0.
bool ParityOk(SimChar c, bool inverse) { return (EvenParity(c.data) == (c.parity & 1)) != inverse; }

bool CardChar(SimChar& c, u64& start) {
  const Port& p = P();
  return p.card && p.powered && p.card->Transmitting(c, start);
}

// The next event of the slot, in card clocks.
Ev Next(u64& at) {
  const Port& p = P();
  at = HOSTSIM_NEVER;
  Ev ev = Ev::None;
  auto take = [&](u64 t, Ev e) {
    // Strictly earlier wins, so on a tie the event offered first below is kept.
    if (t < at) at = t, ev = e;
  };
  if (!p.running) return Ev::None;
  take(p.resetAt, Ev::Reset);
  take(p.checkAt, Ev::Check);
  SimChar c;
  u64 start = 0;
  const bool cardSends = CardChar(c, start);
  if (cardSends) take(start + kSampled * Etu(), Ev::CardChar);
  if (p.txBusy) take(p.txStart + kSent * Etu(), Ev::Sent);
  if ((p.control & kCtlReceive) && p.released && !p.waitingFired && !p.txBusy && p.waiting) {
    // With the default registers this is 320 * 30 * 372 = 3571200 clocks after the last
    // character's start or the reset release.
    const u64 deadline = p.lastEdge + kWaitingUnit * p.waiting * Etu();
    // A character that starts by the deadline holds off the timeout, even if it ends later.
    if (!cardSends || start > deadline) take(deadline, Ev::Waiting);
  }
  return ev;
}

void Notify() {
  Port& p = P();
  // Inside an event the state is still changing; hostsim_RunUntil calls this again after its loop.
  if (!p.platform.wake_at || p.inEvent) return;
  const u64 next = hostsim_NextEventTime();
  if (next != p.notified) {
    p.notified = next;
    p.platform.wake_at(next);
  }
}

void SetRunning() {
  Port& p = P();
  const bool want = p.powered && (p.control & kCtlClock);
  if (want == p.running) return;
  const u64 now = Now();
  // CycleAt must still see the old running flag: a running clock is counted up to now, a stopped
  // one keeps its count.
  p.cycleBase = CycleAt(now);
  p.runStart = now;
  p.running = want;
  if (!p.card || !p.powered) return;
  if (want) p.card->StartClock(p.cycleBase);
  else p.card->StopClock(p.stopHigh, p.cycleBase);
}

void OnReset(u64 cycle) {
  Port& p = P();
  p.resetAt = HOSTSIM_NEVER;
  p.released = true;
  p.card->ReleaseReset(cycle);
  p.expectTs = true;
  p.inverse = false;
  p.lastEdge = cycle;
  p.waitingFired = false;
  SimChar c;
  u64 start = 0;
  p.checkKind = HOSTSIM_MUTE;
  p.checkAt = cycle + kLatest;
  if (CardChar(c, start) && start <= cycle + kLatest) {
    // With release at clock 500, a start before 900 is reported as early at that start, and one
    // from 900 to 40500 cancels the check. Anything later leaves the mute report at 40500.
    p.checkAt = start < cycle + kEarliest ? start : HOSTSIM_NEVER;
    p.checkKind = HOSTSIM_EARLY_ANSWER;
  }
}

void OnCardChar() {
  Port& p = P();
  SimChar c{0, 0};
  u64 start = 0;
  CardChar(c, start);
  p.lastEdge = start;
  p.waitingFired = false;
  if (!(p.control & kCtlReceive)) {
    p.card->Sampled(false);  // nobody listens
    return;
  }
  // The first character received after reset settles the convention. An inverse card's 3F reads as
  // 03 here, with the parity test flipped. Data bytes go on to software as read, without
  // conversion.
  if (p.expectTs) {
    p.expectTs = false;
    if (c.data == 0x3B && ParityOk(c, false)) p.status |= kStTs;
    if (c.data == 0x03 && ParityOk(c, true)) {
      p.inverse = true;
      p.status |= kStTs;
    }
  }
  // A divisor that does not match the card's own bit length is treated like a parity error.
  if (p.card->EtuCycles() != Etu() || !ParityOk(c, p.inverse)) {
    p.card->Sampled(true);
    p.status |= kStRxParity;
    Raise(HOSTSIM_LINE_STATUS);
    return;
  }
  p.card->Sampled(false);
  // While DMA receives, bytes go to memory without setting kStReceived; the interrupt comes when
  // the count reaches 0.
  if ((p.dmcon & kDmRun) && !(p.dmcon & kDmToCard)) {
    *rtk_U32ToPtr<u8>(Address()) = c.data;
    Advance();
    if (p.dmcount == 0) {
      p.dmcon = static_cast<u16>((p.dmcon & ~kDmRun) | kDmDone);
      Raise(HOSTSIM_LINE_DMA);
    }
    return;
  }
  p.rx = c.data;
  p.status |= kStReceived;
  Raise(HOSTSIM_LINE_STATUS);
}

void OnSent() {
  Port& p = P();
  const SimChar c{p.txByte, static_cast<u8>(EvenParity(p.txByte) ^ (p.inverse ? 1 : 0))};
  const bool refused = p.card && p.powered && p.card->Receive(c, p.txStart, static_cast<u32>(Etu()));
  p.lastEdge = p.txStart;
  p.waitingFired = false;
  if (refused) {
    p.status |= kStTxParity;
    // txBusy and txByte stay as they are, so the same byte goes out again 13 ETU after its last
    // start, for as long as the card refuses it.
    p.txStart += kResent * Etu();
    Raise(HOSTSIM_LINE_STATUS);
    return;
  }
  if (!p.txDma) {
    p.txBusy = false;
    p.status |= kStSent;
    Raise(HOSTSIM_LINE_STATUS);
    return;
  }
  // Counts the byte just accepted, so the address now points at the next one. A refused byte
  // returned above and is not counted.
  Advance();
  if (p.dmcount == 0) {
    p.txBusy = false;
    p.dmcon = static_cast<u16>((p.dmcon & ~kDmRun) | kDmTxDone);
    Raise(HOSTSIM_LINE_DMA);
    return;
  }
  p.txStart += kSent * Etu();
  p.txByte = *rtk_U32ToPtr<u8>(Address());
}

void StartDma(u16 v) {
  Port& p = P();
  // Keeps just the run and direction bits, which clears the done flags of an earlier transfer.
  // Towards memory nothing more is needed, as OnCardChar moves the bytes when they come.
  p.dmcon = static_cast<u16>(v & (kDmRun | kDmToCard));
  if (!(v & kDmToCard)) return;
  // An empty transfer finishes at once; sending a byte with count 0 would wrap the count to 65535.
  if (p.dmcount == 0) {
    p.dmcon = static_cast<u16>(kDmToCard | kDmTxDone);
    Raise(HOSTSIM_LINE_DMA);
    return;
  }
  p.txBusy = true;
  p.txDma = true;
  p.txByte = *rtk_U32ToPtr<u8>(Address());
  p.txStart = CycleAt(Now());
}

void Write(u32 a, u16 v) {
  Port& p = P();
  switch (a) {
    case HOSTSIM_CONTROL: p.control = v; SetRunning(); break;
    // Written zeros clear flags and ones leave them: FFFD drops kStReceived alone, and a write
    // cannot set a flag.
    case HOSTSIM_STATUS: p.status &= v; break;
    case HOSTSIM_TRANSMIT:
      p.txByte = static_cast<u8>(v);
      p.txBusy = true;
      p.txDma = false;
      p.txStart = CycleAt(Now());
      break;
    case HOSTSIM_DIVISOR: p.divisor = static_cast<u8>(v); break;
    case HOSTSIM_WAITING: p.waiting = static_cast<u8>(v); break;
    case kDmcon:
      if (v & kDmRun) {
        StartDma(v);
      } else {
        // Stopping DMA drops its byte on the way, but not one written to the transmit register,
        // for which txDma is false.
        if (p.txDma) p.txBusy = false;
        p.dmcon = v;
      }
      break;
    case kDmcount: p.dmcount = v; break;
    case kAdrh: p.adrh = v; break;
    case kAdrl: p.adrl = v; break;
    default: break;
  }
  Notify();
}

u16 Read(u32 a) {
  const Port& p = P();
  switch (a) {
    case HOSTSIM_CONTROL: return p.control;
    case HOSTSIM_STATUS: return p.status;
    case HOSTSIM_RECEIVE: return p.rx;
    case HOSTSIM_DIVISOR: return p.divisor;
    case HOSTSIM_WAITING: return p.waiting;
    case kDmcon: return p.dmcon;
    case kDmcount: return p.dmcount;
    case kAdrh: return p.adrh;
    case kAdrl: return p.adrl;
    default: return 0;
  }
}

bool Byte(u32 a) {
  return a == HOSTSIM_RECEIVE || a == HOSTSIM_TRANSMIT || a == HOSTSIM_DIVISOR || a == HOSTSIM_WAITING;
}

void CpuEvent(void*) {
  // The handle is spent once the event fires, and resetting notified lets hostsim_RunUntil
  // announce the same time anew.
  g_CpuEvent = 0;
  P().notified = HOSTSIM_NEVER;
  hostsim_RunUntil(hostcpu_Now());
}

}  // namespace

void hostsim_Reset() {
  // The card is switched off while its pointer is still there; the new Port has no card, platform
  // or listener.
  if (P().card && P().powered) P().card->PowerOff();
  P() = Port{};
  g_CpuEvent = 0;
}

void hostsim_SetPlatform(t_hostsim_Platform vp_Platform) {
  P().platform = std::move(vp_Platform);
  P().notified = HOSTSIM_NEVER;
  Notify();
}

void hostsim_AttachCpu() {
  g_CpuEvent = 0;
  t_hostsim_Platform p;
  p.now = hostcpu_Now;
  p.wake_at = [](u64 t) {
    // One wake-up is kept at a time: a new time replaces the old, HOSTSIM_NEVER just cancels, and
    // a past time becomes now.
    if (g_CpuEvent) hostcpu_Cancel(g_CpuEvent);
    g_CpuEvent = 0;
    if (t != HOSTSIM_NEVER) g_CpuEvent = hostcpu_ScheduleAt(t < hostcpu_Now() ? hostcpu_Now() : t, CpuEvent, nullptr);
  };
  p.raise = hostcpu_RaiseLine;
  hostsim_SetPlatform(std::move(p));
}

void hostsim_InsertCard(SimCard* pp_Card) {
  // The old card loses power before its pointer goes. The slot does not delete cards, so the
  // caller must keep one alive while it is inserted.
  hostsim_Deactivate();
  P().card = pp_Card;
}

SimCard* hostsim_Card() { return P().card; }

void hostsim_Activate(u8 vp_SupplyClass) {
  Port& p = P();
  if (!p.card) return;
  if (p.powered) hostsim_Deactivate();
  p.powered = true;
  p.released = false;
  p.card->PowerOn(vp_SupplyClass);
  p.cycleBase = 0;
  p.runStart = Now();
  // With the clock bit off, the reset event stays pending at clock 500 until a write to the
  // control register starts the clock.
  p.running = (p.control & kCtlClock) != 0;
  if (!p.running) p.card->StopClock(p.stopHigh, 0);
  p.resetAt = kResetLow;
  p.checkAt = HOSTSIM_NEVER;
  p.expectTs = false;
  p.inverse = false;
  p.status &= static_cast<u16>(~kStTs);
  Notify();
}

void hostsim_Deactivate() {
  Port& p = P();
  if (p.card && p.powered) p.card->PowerOff();
  p.powered = p.released = p.running = false;
  p.resetAt = p.checkAt = HOSTSIM_NEVER;
  p.txBusy = false;
  Notify();
}

bool hostsim_Active() { return P().powered; }
void hostsim_SetClockStopHigh(bool vp_High) { P().stopHigh = vp_High; }
void hostsim_OnAnswerTiming(std::function<void(u8)> vp_Listener) { P().answer = std::move(vp_Listener); }

void hostsim_SetCardEvent() {
  P().status |= kStCardEvent;
  Raise(HOSTSIM_LINE_STATUS);
}

namespace {
const t_hostbus_Device kDevice{"sim",           hostsim_Read8,   hostsim_Write8, hostsim_Read16,
                               hostsim_Write16, hostsim_PowerOn, nullptr,        hostsim_PowerOn};
}  // namespace

bool hostsim_AttachBus() {
  return hostbus_Attach(&kDevice, 0xFFFF9200, 0xFFFF9217) && hostbus_Attach(&kDevice, HOSTSIM_DMA, HOSTSIM_DMA + 0xF);
}

void hostsim_PowerOn() {
  // hostsim_Reset forgets the card, so it is put back: it stays in the slot, unpowered.
  SimCard* pl_Card = P().card;
  hostsim_Reset();
  P().card = pl_Card;
  hostsim_AttachCpu();
}

u8 hostsim_Read8(u32 a) {
  if (Byte(a)) return static_cast<u8>(Read(a));
  // Registers are big-endian: the even address holds the high byte.
  return static_cast<u8>(Read(a & ~1u) >> ((a & 1) ? 0 : 8));
}

void hostsim_Write8(u32 a, u8 v) {
  if (Byte(a)) {
    Write(a, v);
    return;
  }
  const u32 w = a & ~1u;
  // The half not written is read back and merged. For the status register that half is ANDed with
  // itself and keeps its flags.
  const u16 old = Read(w);
  Write(w, (a & 1) ? static_cast<u16>((old & 0xFF00) | v) : static_cast<u16>((old & 0x00FF) | v << 8));
}

u16 hostsim_Read16(u32 a) {
  // A word read at the even address reaches the byte register at the odd one, with 0 as the high
  // byte.
  if (Byte(a | 1)) return Read(a | 1);
  return Read(a);
}

void hostsim_Write16(u32 a, u16 v) {
  if (Byte(a | 1)) {
    Write(a | 1, static_cast<u8>(v));
    return;
  }
  Write(a, v);
}

u64 hostsim_Now() { return Now(); }

u64 hostsim_NextEventTime() {
  u64 at = 0;
  if (Next(at) == Ev::None) return HOSTSIM_NEVER;
  const u64 ns = NsAt(at);
  return ns < Now() ? Now() : ns;
}

void hostsim_RunUntil(u64 vp_Time) {
  Port& p = P();
  // A callback that calls in here during an event returns at once, and the outer loop goes on.
  if (p.inEvent) return;
  for (;;) {
    u64 at = 0;
    const Ev ev = Next(at);
    if (ev == Ev::None) break;
    u64 ns = NsAt(at);
    if (ns > vp_Time) break;
    // Without a platform clock, time moves to the event first, so that Now gives the event's own
    // time in the handler.
    if (!p.platform.now && ns > p.ownNow) p.ownNow = ns;
    p.inEvent = true;
    switch (ev) {
      case Ev::Reset: OnReset(at); break;
      case Ev::Check:
        p.checkAt = HOSTSIM_NEVER;
        if (p.answer) p.answer(p.checkKind);
        break;
      case Ev::CardChar: OnCardChar(); break;
      case Ev::Sent: OnSent(); break;
      case Ev::Waiting:
        // Without this mark Next would pick the same deadline again and the loop would not end.
        p.waitingFired = true;
        p.status |= kStWaiting;
        Raise(HOSTSIM_LINE_STATUS);
        break;
      case Ev::None: break;
    }
    p.inEvent = false;
  }
  if (!p.platform.now && vp_Time != HOSTSIM_NEVER && vp_Time > p.ownNow) p.ownNow = vp_Time;
  Notify();
}

u64 hostsim_CardCycles() { return CycleAt(Now()); }
