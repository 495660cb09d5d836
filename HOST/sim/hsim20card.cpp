// Contacts and the T=0 character level of the card.
#include <algorithm>
#include <cstring>
#include <deque>

#include "hsim0internal.h"

namespace hostsim {

namespace {

// Plays the card's side of the contacts and of the T=0 character exchange, with time given by the
// caller as clock cycles. ReleaseReset queues the answer to reset. The caller then reads the head
// of the queue with Transmitting and confirms or refuses it with Sampled; Receive takes characters
// only once the queue is empty. Feed assembles them into a PPS request, header or data, and passes
// a complete command to the application or to a script, whose answer is queued in turn. Exchange
// runs a command without the line. A card marked lost stays silent until its session is restarted.
const u8 kNull = 0x60;
const u32 kMaxRepeats = 4;     // repetitions of one character on error signals
const u32 kTurnaround = 16;    // ETU between leading edges in opposite directions
const u32 kCharacter = 12;     // ETU of a character with its guard time
const u32 kRepeatDelay = 13;   // ETU from a refused character to its repetition
const u64 kMinResetLow = 400;  // CLK cycles with RST low before release
const u64 kClockStopDelay = 1860;  // CLK cycles after the last character
const u64 kClockRunUp = 700;       // CLK cycles after a restart before a character

}  // namespace

struct SimCard::Impl {
  // What the card expects on the I/O line.
  enum class Rx : u8 { Nothing, First, Pps, Header, Data };

  // Has to be declared before `app`, which is initialised with a reference to it.
  SimProfile p;
  SimApp app{p};
  AtrInfo atr;
  SimStats stats;

  bool powered = false, supplyOk = false, resetHigh = false, clockOn = false;
  bool mute = false, lost = false, restarted = false;
  u64 resetCycle = 0, clockStartCycle = 0;

  u32 f = 372, d = 1;
  // nextF = 0 means that no change of speed is pending.
  u32 nextF = 0, nextD = 0;  // speed taken up when the output is sent

  Rx rx = Rx::Nothing, afterOut = Rx::Nothing;
  bool anyChar = false, lastFromCard = false;
  u64 lastStart = 0;

  std::deque<u8> out;
  // Cycle of the leading edge of the character at the front of `out`; later characters get theirs
  // when they reach the front.
  u64 headStart = 0;
  bool headCorrupt = false;
  u32 headRepeats = 0;

  u8 hdr[5] = {};
  u32 hdrCount = 0;
  u8 in[256] = {};
  u32 inCount = 0, inExpected = 0;
  u8 pps[6] = {};
  u32 ppsCount = 0, ppsLength = 0;

  std::function<bool(Turn, std::vector<u8>&)> script;
  std::function<void(const Apdu&)> apduListener;

  u32 corrupt = 0, refuse = 0, nulls = 0, failures = 0, writes = 0;
  u16 failSw = 0;
  bool ackEach = false;

  explicit Impl(SimProfile profile) : p(std::move(profile)) {
    const char* why = nullptr;
    if (!ParseAtr(p.atr, atr, why)) atr = AtrInfo{};
  }

  // Multiplies before dividing so that fractions of a cycle do not add up: with F = 372 and D =
  // 64, 16 ETU are 93 cycles, not 16 times 5.
  u64 Etus(u32 n) const { return static_cast<u64>(n) * f / d; }

  // Returns to the default speed and drops half-finished exchanges. It also clears `lost`, so code
  // that wants the card silent must set `lost` after this call. Statistics and the requested
  // disturbances survive.
  void Session() {
    app.Reset();
    f = 372;
    d = 1;
    nextF = nextD = 0;
    rx = afterOut = Rx::Nothing;
    out.clear();
    hdrCount = inCount = inExpected = ppsCount = ppsLength = 0;
    lost = false;
  }

  bool TakeCorrupt() {
    if (corrupt == 0) return false;
    --corrupt;
    return true;
  }

  // Queues characters; the first follows the last one received by the
  // turnaround time.
  void Send(const std::vector<u8>& bytes, Rx then) {
    if (out.empty()) {
      headStart = lastStart + Etus(kTurnaround);
      headRepeats = 0;
      out.insert(out.end(), bytes.begin(), bytes.end());
      headCorrupt = TakeCorrupt();
    } else {
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    // Nothing is expected while characters are queued; Sampled installs `afterOut` when the last
    // one has been accepted.
    rx = Rx::Nothing;
    afterOut = then;
  }

  // The NULL bytes go before each procedure byte, SW1 included, but not before SW2: two of them
  // with status 9000 give 60 60 90 00.
  void Procedure(std::vector<u8>& v, u8 b) {
    for (u32 i = 0; i < nulls; ++i) v.push_back(kNull);
    v.push_back(b);
  }

  // A completed command: counted when it may have written, then heard.
  void Log(const u8* data, u32 count, const SimAnswer& a) {
    // Counts by instruction code alone, whatever the status words, and before the listener check,
    // so the count does not depend on a listener.
    switch (hdr[1]) {
      case 0xD6: case 0xDC: case 0x32: case 0x04: case 0x44:            // updates, file status
      case 0x20: case 0x24: case 0x26: case 0x28: case 0x2C: ++writes;  // codes and attempts
    }
    if (!apduListener) return;
    Apdu r;
    std::memcpy(r.header, hdr, 5);
    r.command.assign(data, data + count);
    r.response = a.out;
    r.sw = a.sw;
    apduListener(r);
  }

  // A command's end: a failure asked for, or the application's answer.
  SimAnswer Run(bool body) {
    // Tested only at the header, so a forced failure uses up one whole command: no data are
    // requested and the application never sees it.
    if (!body && failures > 0) {
      --failures;
      SimAnswer a;
      a.sw = failSw;
      return a;
    }
    return body ? app.Body(hdr, in) : app.Header(hdr);
  }

  void Answer(const SimAnswer& a) {
    std::vector<u8> v;
    // After a header inCount is 0 while inExpected may still hold the previous command's length;
    // comparing them keeps old data out of the log.
    if (!a.dataIn) Log(in, inCount == inExpected ? inExpected : 0, a);
    if (a.dataIn) {
      inExpected = a.dataIn;
      inCount = 0;
      // INS asks for all the data at once, its complement for a single byte: A4 or 5B for a
      // SELECT.
      Procedure(v, ackEach ? static_cast<u8>(hdr[1] ^ 0xFF) : hdr[1]);
      Send(v, Rx::Data);
      return;
    }
    if (!a.out.empty()) {
      Procedure(v, hdr[1]);
      v.insert(v.end(), a.out.begin(), a.out.end());
      Procedure(v, static_cast<u8>(a.sw >> 8));
    } else {
      Procedure(v, static_cast<u8>(a.sw >> 8));
    }
    v.push_back(static_cast<u8>(a.sw));
    Send(v, Rx::Header);
  }

  // The script's answer at a turn of a command: the data the terminal
  // still has are awaited when the answer ends with a procedure byte.
  void Scripted(Turn turn) {
    std::vector<u8> v;
    if (!script(turn, v)) {
      Session();
      lost = true;
      return;
    }
    const u32 p3 = hdr[4];
    const u8 last = v.empty() ? 0 : v.back();
    Rx then = Rx::Header;
    // INS as the last byte asks for all remaining data, its complement for one more byte. With P3
    // = 5 and 2 bytes received, inExpected becomes 5 or 3. Any other ending completes the command.
    if (!v.empty() && inCount < p3 && (last == hdr[1] || last == static_cast<u8>(hdr[1] ^ 0xFF))) {
      inExpected = last == hdr[1] ? p3 : inCount + 1;
      then = Rx::Data;
    } else {
      inCount = 0;
    }
    if (v.empty()) {
      rx = then;
      return;
    }
    Send(v, then);
  }

  // The script's answer to a PPS request: the speed follows an echoed PPS1.
  void ScriptedPps() {
    std::vector<u8> v;
    if (!script(Turn::Pps, v)) {
      Session();
      lost = true;
      return;
    }
    nextF = 372;
    nextD = 1;
    if (v.size() >= 3 && (pps[1] & 0x10) && (v[1] & 0x10) && v[2] == pps[2] && FactorF(v[2]) &&
        FactorD(v[2])) {
      nextF = FactorF(v[2]);
      nextD = FactorD(v[2]);
    }
    // With nothing to send, Sampled will not run to take up the speed, so it is done here.
    if (v.empty()) {
      f = nextF;
      d = nextD;
      nextF = nextD = 0;
      rx = Rx::Header;
      return;
    }
    Send(v, Rx::Header);
  }

  bool SpeedSupported(u8 fd) const {
    if (FactorF(fd) == 0 || FactorD(fd) == 0) return false;
    if (fd == 0x11 || fd == 0x01) return true;
    // Beyond the default speed, F must equal that of TA1 and D may not exceed it. With TA1 = 95
    // (512/16), 94 (512/8) is accepted and 96 (512/32) is not.
    return atr.hasTA1 && FactorF(fd) == FactorF(atr.ta1) && FactorD(fd) <= FactorD(atr.ta1);
  }

  void EndPps() {
    u8 x = 0;
    for (u32 i = 0; i < ppsLength; ++i) x ^= pps[i];
    const u8 pps0 = pps[1];
    if (x != 0 || (pps0 & 0x80) || (pps0 & 0x0F) != 0) {
      lost = true;  // an erroneous request gets no answer
      rx = Rx::Nothing;
      return;
    }
    if (script) {
      ScriptedPps();
      return;
    }
    // An unsupported speed is answered with FF 00 FF and the default speed stays. An accepted 95
    // is answered with FF 10 95 7A, still at the old speed; the new one starts after the last
    // character.
    std::vector<u8> r{0xFF, 0x00};
    nextF = 372;
    nextD = 1;
    if ((pps0 & 0x10) && SpeedSupported(pps[2])) {
      r[1] = 0x10;
      r.push_back(pps[2]);
      nextF = FactorF(pps[2]);
      nextD = FactorD(pps[2]);
    }
    u8 pck = 0;
    for (u8 b : r) pck ^= b;
    r.push_back(pck);
    Send(r, Rx::Header);
  }

  void Feed(u8 v) {
    switch (rx) {
      case Rx::Nothing:
        return;
      case Rx::First:
        // Only the first character after the answer to reset can open a PPS request. Any other
        // value is already the CLA byte, hence the fall through.
        if (v == 0xFF) {
          rx = Rx::Pps;
          pps[0] = v;
          ppsCount = 1;
          return;
        }
        rx = Rx::Header;
        [[fallthrough]];
      case Rx::Header:
        hdr[hdrCount++] = v;
        if (hdrCount == 5) {
          hdrCount = 0;
          ++stats.commands;
          inCount = 0;
          if (script) {
            Scripted(Turn::Header);
          } else {
            Answer(Run(false));
          }
        }
        return;
      case Rx::Pps:
        pps[ppsCount++] = v;
        // PPSS, PPS0 and PCK plus one byte for each of PPS1 to PPS3 announced: 3 to 6, which fits
        // `pps`.
        if (ppsCount == 2) ppsLength = 3 + __builtin_popcount((v >> 4) & 7);
        if (ppsCount == ppsLength) EndPps();
        return;
      case Rx::Data:
        in[inCount++] = v;
        if (script) {
          if (inCount == inExpected) Scripted(Turn::Data);
        } else if (inCount == inExpected) {
          Answer(Run(true));
        } else if (ackEach) {
          std::vector<u8> ack;
          Procedure(ack, static_cast<u8>(hdr[1] ^ 0xFF));
          Send(ack, Rx::Data);
        }
        return;
    }
  }

  // A stopped clock is left out on purpose of this test: Receive has to count it as a violation,
  // which a silent card does not do.
  bool Silent() const { return !powered || !supplyOk || !resetHigh || mute || lost; }
};

SimCard::SimCard(SimProfile profile) : m(std::make_unique<Impl>(std::move(profile))) {}
SimCard::~SimCard() = default;

void SimCard::PowerOn(u8 supplyClass) {
  m->powered = true;
  // The supply must be exactly one class, and one the profile lists. Otherwise the card is powered
  // but stays silent.
  m->supplyOk = (supplyClass == kClassA || supplyClass == kClassB || supplyClass == kClassC) &&
                (supplyClass & m->p.classes) != 0;
  if (!m->supplyOk) ++m->stats.supplyViolations;
  m->resetHigh = false;
  m->resetCycle = 0;
  m->clockOn = true;
  m->restarted = false;
  m->anyChar = false;
  m->Session();
}

void SimCard::PowerOff() {
  m->powered = false;
  m->resetHigh = false;
  m->clockOn = false;
  m->Session();
}

bool SimCard::Powered() const { return m->powered; }

void SimCard::ReleaseReset(u64 cycle) {
  Impl& c = *m;
  if (!c.powered || c.resetHigh) return;
  // Too short a reset is only counted; the card still answers.
  if (cycle < c.resetCycle + kMinResetLow) ++c.stats.timingViolations;
  c.resetHigh = true;
  c.Session();
  c.anyChar = false;
  if (!c.supplyOk || c.mute || !c.clockOn) return;
  ++c.stats.answersToReset;
  if (c.script) {
    std::vector<u8> v;
    if (!c.script(Turn::Atr, v)) {
      c.lost = true;
      return;
    }
    const char* why = nullptr;
    // The script's answer replaces the parsed one, because TC1, TA1 and TA2 steer the guard time
    // and speed from here on. It is sent even if it does not parse.
    if (!ParseAtr(v, c.atr, why)) c.atr = AtrInfo{};
    c.out.assign(v.begin(), v.end());
  } else {
    c.out.assign(c.p.atr.begin(), c.p.atr.end());
  }
  c.headStart = cycle + c.p.atrDelay;
  c.headRepeats = 0;
  c.headCorrupt = c.TakeCorrupt();
  c.afterOut = c.atr.specific ? Impl::Rx::Header : Impl::Rx::First;
  // In specific mode the speed of TA1 applies without PPS, but only once the whole answer has gone
  // out at the default speed.
  if (c.atr.specific && !c.atr.ta2Implicit && c.atr.hasTA1) {
    c.nextF = FactorF(c.atr.ta1);
    c.nextD = FactorD(c.atr.ta1);
  }
}

void SimCard::AssertReset(u64 cycle) {
  if (!m->powered || !m->resetHigh) return;
  m->resetHigh = false;
  m->resetCycle = cycle;
  m->Session();
}

void SimCard::StopClock(bool high, u64 cycle) {
  Impl& c = *m;
  if (!c.powered || !c.clockOn) return;
  c.clockOn = false;
  // With RST low or a silent card, stopping the clock breaks no rule.
  if (!c.resetHigh || c.Silent()) return;
  bool allowed = true;
  switch (c.p.clockStop) {
    case ClockStop::No: allowed = false; break;
    case ClockStop::OnlyLow: allowed = !high; break;
    case ClockStop::OnlyHigh: allowed = high; break;
    default: break;
  }
  const bool busy = !c.out.empty() || c.rx == Impl::Rx::Pps || c.rx == Impl::Rx::Data ||
                    c.hdrCount != 0;
  // At 372/1 the clock has to run for 12 * 372 + 1860 = 6324 cycles after the last leading edge.
  const bool early = c.anyChar && cycle < c.lastStart + c.Etus(kCharacter) + kClockStopDelay;
  if (!allowed || busy || early) {
    ++c.stats.clockViolations;
    c.Session();
    c.lost = true;
  }
}

void SimCard::StartClock(u64 cycle) {
  if (!m->powered || m->clockOn) return;
  m->clockOn = true;
  m->clockStartCycle = cycle;
  m->restarted = true;
}

bool SimCard::ClockRunning() const { return m->powered && m->clockOn; }

// Returns true when the card signals a parity error, so the terminal must repeat the character.
// False means accepted or ignored; the statistics tell which.
bool SimCard::Receive(SimChar ch, u64 cycle, u32 etuCycles) {
  Impl& c = *m;
  if (c.Silent()) return false;
  if (!c.clockOn) {
    ++c.stats.clockViolations;
    return false;
  }
  if (!c.out.empty()) {
    ++c.stats.collisions;
    return false;
  }
  if (etuCycles != c.f / c.d) {
    ++c.stats.speedMismatches;
    return false;
  }
  if (c.anyChar) {
    // TC1 = 255 adds no extra guard time here. N = 5 requires 17 ETU between two characters from
    // the terminal; after one from the card it is 16 whatever N is.
    const u32 guard = c.atr.tc1 == 255 ? 0 : c.atr.tc1;
    const u32 gap = c.lastFromCard ? kTurnaround : kCharacter + guard;
    if (cycle < c.lastStart + c.Etus(gap)) ++c.stats.timingViolations;
  }
  if (c.restarted) {
    if (cycle < c.clockStartCycle + kClockRunUp) ++c.stats.timingViolations;
    c.restarted = false;
  }
  c.anyChar = true;
  c.lastFromCard = false;
  c.lastStart = cycle;
  u8 v = 0;
  // A requested refusal is used up by any character that gets this far, even one with good parity.
  // The byte does not reach Feed, so its repetition takes its place.
  if (!FromLine(ch, c.p.convention, v) || c.refuse > 0) {
    if (c.refuse > 0) --c.refuse;
    ++c.stats.parityErrors;
    return true;
  }
  c.Feed(v);
  return false;
}

// Changes nothing, so repeated calls show the same character until Sampled is called.
bool SimCard::Transmitting(SimChar& ch, u64& cycle) const {
  const Impl& c = *m;
  if (c.out.empty() || !c.clockOn || c.Silent()) return false;
  ch = ToLine(c.out.front(), c.p.convention);
  if (c.headCorrupt) ch.parity ^= 1;
  cycle = c.headStart;
  return true;
}

void SimCard::Sampled(bool errorSignal) {
  Impl& c = *m;
  if (c.out.empty() || c.Silent()) return;
  c.anyChar = true;
  c.lastFromCard = true;
  c.lastStart = c.headStart;
  if (errorSignal) {
    // The first sending and four repetitions may be refused; the fifth error signal abandons the
    // exchange.
    if (c.headRepeats < kMaxRepeats) {
      ++c.headRepeats;
      ++c.stats.repeats;
      c.headStart += c.Etus(kRepeatDelay);
      c.headCorrupt = c.TakeCorrupt();
      return;
    }
    // Given up: the exchange is abandoned, the card waits for a command.
    c.out.clear();
    // Drops a speed still waiting, so an unfinished PPS answer leaves the old speed in force.
    c.nextF = c.nextD = 0;
    c.rx = Impl::Rx::Header;
    c.hdrCount = 0;
    return;
  }
  c.out.pop_front();
  c.headRepeats = 0;
  c.headStart += c.Etus(kCharacter);
  if (c.out.empty()) {
    if (c.nextF != 0) {
      c.f = c.nextF;
      c.d = c.nextD;
      c.nextF = c.nextD = 0;
    }
    c.rx = c.afterOut;
    c.headCorrupt = false;
  } else {
    c.headCorrupt = c.TakeCorrupt();
  }
}

u32 SimCard::EtuCycles() const { return m->f / m->d; }

void SimCard::SetMute(bool mute) {
  m->mute = mute;
  if (mute) m->out.clear();
}
void SimCard::CorruptNextSent(u32 count) {
  m->corrupt = count;
  // A character already at the front was judged when it got there, so it has to be marked now.
  // Repetitions use up the count too.
  if (!m->out.empty() && !m->headCorrupt) m->headCorrupt = m->TakeCorrupt();
}
void SimCard::RefuseNextReceived(u32 count) { m->refuse = count; }
void SimCard::SetScript(std::function<bool(Turn, std::vector<u8>&)> source) { m->script = std::move(source); }
void SimCard::SetNullBytes(u32 count) { m->nulls = count; }
void SimCard::SetAckEachByte(bool each) { m->ackEach = each; }
void SimCard::FailNextCommands(u32 count, u16 sw) {
  m->failures = count;
  m->failSw = sw;
}

const SimStats& SimCard::Stats() const { return m->stats; }
u32 SimCard::Writes() const { return m->writes; }
const SimProfile& SimCard::Profile() const { return m->p; }

// Ignores power, reset, clock and script, but forced failures still apply. It overwrites the
// header and data buffers of the line, so it must not run in the middle of a command there.
std::vector<u8> SimCard::Exchange(const u8 header[5], const std::vector<u8>& data) {
  Impl& c = *m;
  std::memcpy(c.hdr, header, 5);
  c.inCount = c.inExpected = 0;
  ++c.stats.commands;
  SimAnswer a = c.Run(false);
  if (a.dataIn) {
    // Missing data are taken as zeros and surplus data are ignored.
    std::memset(c.in, 0, sizeof c.in);
    c.inCount = c.inExpected = std::min<u32>(a.dataIn, sizeof c.in);
    std::memcpy(c.in, data.data(), std::min<size_t>(data.size(), c.inExpected));
    a = c.Run(true);
  }
  c.Log(c.in, c.inCount, a);
  std::vector<u8> out = a.out;
  out.push_back(static_cast<u8>(a.sw >> 8));
  out.push_back(static_cast<u8>(a.sw));
  return out;
}

void SimCard::OnApdu(std::function<void(const Apdu&)> listener) { m->apduListener = std::move(listener); }
// Appends to the profile the application refers to, so there is no second copy to update.
void SimCard::QueueProactive(std::vector<u8> command) { m->p.proactive.push_back(std::move(command)); }
void SimCard::QueueEnvelopeAnswer(SimEnvelopeAnswer answer) { m->p.envelopeAnswers.push_back(std::move(answer)); }

}  // namespace hostsim
