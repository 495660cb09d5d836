// Virtual SIM card: an ISO/IEC 7816-3 asynchronous card speaking T=0, in
// front of a GSM 11.11 file system read from a card profile.
//
// The card is reached through its contacts, as the SIM interface and the
// power chip of the handset reach a real one:
//   C1 VCC  PowerOn(class) / PowerOff()
//   C2 RST  ReleaseReset() / AssertReset()
//   C3 CLK  StopClock() / StartClock()
//   C7 I/O  Receive() (terminal to card), Transmitting() + Sampled()
//           (card to terminal), one character at a time.
//
// Time is counted in CLK cycles the card has received since PowerOn (the
// count does not move while the clock is stopped); character timing is in
// elementary time units (ETU) of F/D cycles. The caller owns the clock and
// passes the cycle of each event; the card itself never waits.
//
// Characters are given as a direct-convention receiver samples the line:
// the 8 data bits least significant first with high = 1, and the level of
// the parity bit. An inverse-convention card therefore shows TS as 0x03 with
// a parity error; ToLine() and FromLine() convert.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rtkgener.h"

namespace hostsim {

enum class Convention : u8 { Direct, Inverse };

// Supply classes, combined as a mask: A = 5 V, B = 3 V, C = 1.8 V.
enum : u8 { kClassA = 1, kClassB = 2, kClassC = 4 };

// What the card allows of a stopped clock (ATR clock-stop indicator and the
// GSM file characteristics say the same).
enum class ClockStop : u8 { No, Any, PreferLow, PreferHigh, OnlyLow, OnlyHigh };

// One character on the I/O line.
struct SimChar {
  u8 data;    // data bits as sampled in direct convention
  u8 parity;  // level of the parity bit, 0 or 1
};

// The byte with its bits reversed and complemented (its own inverse).
u8 InverseByte(u8 v);
// A byte as it is put on the line in the given convention.
SimChar ToLine(u8 value, Convention conv);
// The byte a receiver in the given convention reads; false on a parity error.
bool FromLine(SimChar c, Convention conv, u8& value);

// ---- Card profile ---------------------------------------------------------

enum : u8 { kTypeMF = 1, kTypeDF = 2, kTypeEF = 4 };
enum : u8 { kTransparent = 0, kLinearFixed = 1, kCyclic = 3 };
// Access conditions (GSM 11.11): 0 ALW, 1 CHV1, 2 CHV2, 3 RFU, 4..14 ADM, 15 NEV.
enum : u8 { kAlw = 0, kChv1 = 1, kChv2 = 2, kAdm = 4, kNev = 15 };

struct SimCode {
  bool present = false;  // false: not initialised
  u8 value[8] = {};      // as presented: digits in ASCII, padded with 0xFF
  u8 left = 0;           // attempts left; 0 = blocked
  u8 max = 0;            // attempts after a successful presentation
};

struct SimFile {
  u16 id = 0;
  u8 type = kTypeEF;
  u8 structure = kTransparent;
  int parent = -1;  // index in SimProfile::files; -1 for the MF
  u16 size = 0;     // transparent: body length
  u8 recordLength = 0;
  u8 recordCount = 0;
  u8 read = kAdm, update = kAdm, increase = kNev, invalidate = kAdm,
     rehabilitate = kAdm;
  u8 status = 0x01;  // b1 = not invalidated, b3 = readable when invalidated
  // Transparent: the body. Records: record 1 first; in a cyclic file
  // record 1 is the one written last.
  std::vector<u8> data;
};

// The answer of the card to one ENVELOPE: status words, and the response
// data that a GET RESPONSE then gives (after 9F xx or 9E xx).
struct SimEnvelopeAnswer {
  u16 sw = 0x9000;
  std::vector<u8> data;
  u8 tag = 0;  // the envelope's BER-TLV tag it answers; 0: any
};

// A proactive command the terminal fetched and the TERMINAL RESPONSE it
// sent next.
struct SimToolkitExchange {
  std::vector<u8> command, response;
};

// A proactive command the card's toolkit application queues when the
// terminal sends the menu selection of an item.
struct SimMenuCommand {
  u8 item = 0;
  std::vector<u8> command;
};

struct SimProfile {
  Convention convention = Convention::Direct;
  std::vector<u8> atr;  // logical byte values, TS first
  u8 classes = kClassB | kClassC;
  ClockStop clockStop = ClockStop::No;
  u32 atrDelay = 2000;  // CLK cycles from reset release to TS (ISO: 400..40000)
  u8 ki[16] = {};
  SimCode chv1, unblock1, chv2, unblock2;
  bool chv1Disabled = false;
  std::vector<SimFile> files;  // files[0] is the MF

  // Behaviour.
  u8 phase = 2;                    // 1: SEEK type 2 (P2 1x) answered 6B00
  bool forgetsSelection = false;   // STATUS always names the MF
  u8 retries = 0;                  // 92 0N after an update that ran (0: 90 00)
  // Toolkit: proactive commands announced by 91 xx and served by FETCH;
  // the answers of the next envelopes (90 00 when none is left).
  std::deque<std::vector<u8>> proactive;
  std::deque<SimEnvelopeAnswer> envelopeAnswers;
  // The scripted application: each menu selection queues the commands of
  // its item, in order (the script stays for the next selection).
  std::vector<SimMenuCommand> menuCommands;
  // What the terminal sent (kept across PowerOff).
  std::vector<std::vector<u8>> terminalProfiles, envelopes, terminalResponses;
  // Each TERMINAL RESPONSE with the command fetched before it (empty when
  // none was).
  std::vector<SimToolkitExchange> answered;
};

// A service of EF SST (GSM 11.11 numbering, 1 to 255) allocated and
// activated, or neither; the file grows to hold it. False without EF SST.
bool SetSimService(SimProfile& p, u8 service, bool on);

struct ProfileError {
  unsigned line = 0;  // 1-based; 0 when the text as a whole is at fault
  std::string text;
};

// Reads a card profile (format in README.md). On error `out` is unchanged.
bool ParseProfile(std::string_view text, SimProfile& out, ProfileError& err);
bool LoadProfile(const std::string& path, SimProfile& out, ProfileError& err);
// The card the runner uses when no profile is given.
std::string_view DefaultProfileText();
SimProfile DefaultProfile();
// The default card of phase 2+ with the toolkit services (proactive SIM,
// menu selection) and the scripted toolkit application of
// ToolkitApplicationText(); false with `err` when it does not parse.
bool ToolkitProfile(SimProfile& out, ProfileError& err);
std::string_view ToolkitApplicationText();
// The default card with lines of its profile text replaced (from -> to, the
// first place each); false when a `from` is missing or the text does not
// parse (`err` says why).
bool DefaultProfileWith(const std::vector<std::pair<std::string, std::string>>& edits, SimProfile& out,
                        ProfileError& err);

// The test algorithm of 2G test cards: XDOUT = Ki XOR RAND; SRES = the four
// 4-byte words of XDOUT XORed together; Kc = XDOUT[0..7].
void RunTestAlgorithm(const u8 ki[16], const u8 rand[16], u8 sres[4], u8 kc[8]);

// ---- The card kept in a file ---------------------------------------------
//
// What a card keeps of what the terminal wrote (each file's contents and
// status, the codes with their attempts left, CHV1 disabled or not) in a file
// of this stand-in's own (README.md), for the profile it was built from.

// A digest of a profile as built: a stored card belongs to that profile only.
u64 ProfileDigest(const SimProfile& p);
// The card file of the card built from the profile of digest `digest`.
std::vector<u8> SaveCard(const SimProfile& p, u64 digest);
enum class CardLoad : u8 { Loaded, OtherProfile, Bad };
// A card file into `p`, the profile the card was built from. OtherProfile:
// a sound file of another profile; Bad: `why` says what is wrong. In both
// cases `p` is unchanged.
CardLoad LoadCard(const u8* bytes, size_t size, SimProfile& p, std::string& why);
// A file written whole or not at all (the card file, and the runner's other
// kept state): a temporary file beside it, synced,
// renamed over it. False with the path and the system's reason in `why`.
bool WriteWholeFile(const std::string& path, const std::vector<u8>& bytes, std::string& why);

// ---- The card ---------------------------------------------------------------

struct SimStats {
  u32 answersToReset = 0;    // answers to reset started
  u32 commands = 0;          // command headers received
  u32 parityErrors = 0;      // received characters refused with an error signal
  u32 repeats = 0;           // characters sent again after an error signal
  u32 timingViolations = 0;  // guard time, turnaround, reset or clock restart too short
  u32 speedMismatches = 0;   // characters sent at an ETU other than the card's
  u32 collisions = 0;        // characters received while the card was sending
  u32 clockViolations = 0;   // clock stopped while busy or where the card forbids it
  u32 supplyViolations = 0;  // powered at a class the card does not support
};

class SimCard {
 public:
  explicit SimCard(SimProfile profile);
  ~SimCard();
  SimCard(const SimCard&) = delete;
  SimCard& operator=(const SimCard&) = delete;

  // VCC on at a supply class (kClassA/B/C), RST low, CLK running from cycle 0.
  // At a class the card does not support it stays silent.
  void PowerOn(u8 supplyClass);
  // Deactivation: everything but the stored files and codes is forgotten.
  void PowerOff();
  bool Powered() const;

  // RST high: the answer to reset starts after the profile's delay.
  void ReleaseReset(u64 cycle);
  // RST low: a later ReleaseReset is a warm reset.
  void AssertReset(u64 cycle);

  // The clock may be stopped only while the card waits for a command, at
  // least 1860 cycles after the last character and at a level the card
  // allows; otherwise the card loses its session and stays silent until
  // the next reset. The next character must follow a restart by 700 cycles.
  void StopClock(bool high, u64 cycle);
  void StartClock(u64 cycle);
  bool ClockRunning() const;

  // A character from the terminal whose start bit begins at `cycle`, sent
  // with an ETU of `etuCycles`. Returns true when the card signals a parity
  // error (the terminal must send it again).
  bool Receive(SimChar c, u64 cycle, u32 etuCycles);
  // The character the card is sending and the cycle its start bit begins;
  // false when the card has nothing to send.
  bool Transmitting(SimChar& c, u64& cycle) const;
  // The terminal has sampled that character; with `errorSignal` it asked
  // for it again. The card repeats a character at most 4 times.
  void Sampled(bool errorSignal);
  // Cycles per ETU the card uses now (F/D).
  u32 EtuCycles() const;

  // ---- Behaviour on demand (tests and the runner) ----
  void SetMute(bool mute);              // no answer to reset, no answers at all
  void CorruptNextSent(u32 count);      // wrong parity on the next characters sent
  void RefuseNextReceived(u32 count);   // error signal on the next characters received
  void SetNullBytes(u32 count);         // NULL (0x60) bytes before every procedure byte
  void SetAckEachByte(bool each);       // ask for command data one byte at a time
  // Answer the next commands with these status words at once (for example
  // 0x6F00, a technical problem), without running them.
  void FailNextCommands(u32 count, u16 sw);

  // One command at the APDU level, without the line: the header, the
  // command data (when the command takes data) and the answer (response
  // data, SW1, SW2). The card must be powered and out of reset.
  std::vector<u8> Exchange(const u8 header[5], const std::vector<u8>& data = {});

  // Every command the card completes: header, command data, response data
  // and status words (the codes of CHV commands as sent).
  struct Apdu {
    u8 header[5];
    std::vector<u8> command, response;
    u16 sw;
  };
  void OnApdu(std::function<void(const Apdu&)> listener);

  // A card that answers from a script instead of its files (a fuzzer's
  // card): at each turn the source gives the bytes to send (logical
  // values, put on the line in the profile's convention); false, and the
  // card stays silent until the next reset. Whatever the card sends, the
  // terminal's bytes are taken as T=0 has them: a PPS request after the
  // answer to reset, then a command header; when an answer ends with the
  // command's INS (or INS XOR FF) the card takes the rest of its data (or
  // one byte) and then has its Data turn. A PPS answer that echoes the
  // request's PPS1 switches the card to that speed.
  enum class Turn : u8 { Atr, Pps, Header, Data };
  void SetScript(std::function<bool(Turn turn, std::vector<u8>& out)> source);

  const SimStats& Stats() const;
  // Commands completed that may have changed the stored files or codes.
  u32 Writes() const;
  // Toolkit behaviour on demand: one more proactive command pending, the
  // answer of the next envelope not yet scripted.
  void QueueProactive(std::vector<u8> command);
  void QueueEnvelopeAnswer(SimEnvelopeAnswer answer);
  // The stored contents as they are now (files and codes change with updates).
  const SimProfile& Profile() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> m;
};

// ---- APDU capture ------------------------------------------------------------
//
// Every APDU the card completes as a GSMTAP SIM record (version 2, type 4)
// in a pcap file: Ethernet, IPv4 127.0.0.1 -> 127.0.0.1, UDP to port 4729,
// then the GSMTAP header and the APDU (header, command data, response data,
// SW1 SW2). The data of CHV commands are written as 0xFF: no code reaches
// the file.
class ApduPcap {
 public:
  ApduPcap() = default;
  ~ApduPcap();
  ApduPcap(const ApduPcap&) = delete;
  ApduPcap& operator=(const ApduPcap&) = delete;
  // Creates the file (false with the system's reason in `error`).
  bool Open(const std::string& path, std::string& error);
  // Starts recording the card's APDUs with timestamps from `now_ns`.
  void Attach(SimCard& card, std::function<u64()> now_ns);
  void Write(const SimCard::Apdu& apdu, u64 time_ns);
  u32 Records() const { return records_; }
  void Close();

 private:
  std::FILE* file_ = nullptr;
  u32 records_ = 0;
};

}  // namespace hostsim

// ---- The processor's SIM interface --------------------------------------
//
// The card slot behind the processor's SIM interface and its DMA unit, as
// the SIM interface driver reaches them through their registers.
//
// Registers (chip addresses):
//   0xFFFF9202 control (16 bits): 0 transmit, 1 single-byte transmit,
//     2 card clock running, 6 receive; the others are kept as written.
//   0xFFFF9206 status (16 bits): 0 byte sent, 1 byte received, 2 parity
//     error on a received character, 3 (not raised here), 4 waiting time
//     exceeded, 6 TS detected, 7 card event of the power chip, 8 parity
//     error on a sent character. Writing clears the bits written as 0.
//   0xFFFF920B receive, 0xFFFF920F transmit (8 bits).
//   0xFFFF9213 clock divisor (8 bits): one ETU is 2 x divisor card clocks.
//   0xFFFF9217 waiting time (8 bits): units of 320 ETU (30 = 9600 ETU).
//   DMA unit 4 at 0xFFFF8240 (16 bits): 0x02 dmcon, 0x06 dmcount,
//     0x08/0x0A address high/low. dmcon: write 0x0600 to send dmcount
//     bytes, 0x0200 to receive them, 0 to stop; reads 9 running,
//     10 transmission, 0 reception complete, 3 transmission complete.
//     Count and address advance with each byte.
//
// The interface detects TS and checks parity in the convention it shows; it
// passes bytes as they are on the line (the driver converts inverse ones).
// A received character is complete 11 ETU after its start bit; a refused
// one (parity) is signalled to the card, which repeats it. A sent character
// takes 12 ETU; one the card refuses is sent again 13 ETU after the first.
// The waiting time runs while receiving, from the last character either way.
//
// Interrupts: status on line 11, DMA on line 27. The card clock is
// HOSTSIM_CLOCK_HZ; it runs while the card is powered and control bit 2 is
// set. Without a platform the interface keeps a clock of its own, moved by
// hostsim_RunUntil.

enum : u32 {
  HOSTSIM_CONTROL = 0xFFFF9202, HOSTSIM_STATUS = 0xFFFF9206, HOSTSIM_RECEIVE = 0xFFFF920B,
  HOSTSIM_TRANSMIT = 0xFFFF920F, HOSTSIM_DIVISOR = 0xFFFF9213, HOSTSIM_WAITING = 0xFFFF9217,
  HOSTSIM_DMA = 0xFFFF8240,
};
enum : u8 { HOSTSIM_LINE_STATUS = 11, HOSTSIM_LINE_DMA = 27 };
// What the power chip learns of the answer to reset.
enum : u8 { HOSTSIM_EARLY_ANSWER = 1, HOSTSIM_MUTE = 2 };
constexpr u32 HOSTSIM_CLOCK_HZ = 3250000;
constexpr u64 HOSTSIM_NEVER = ~0ull;

struct t_hostsim_Platform {
  std::function<u64()> now;          // current virtual time in ns
  std::function<void(u64)> wake_at;  // call hostsim_RunUntil at this time
  std::function<void(u8)> raise;     // interrupt request on a line
};

// Back to reset state: registers cleared (divisor 186, waiting time 30),
// no card, hooks removed, own clock at 0.
void hostsim_Reset();
void hostsim_SetPlatform(t_hostsim_Platform vp_Platform);
// The processor stand-in's clock, event queue and interrupt lines.
void hostsim_AttachCpu();

// The interface (0xFFFF9200..0xFFFF9217) and DMA unit 4 on the register
// bus. Power-on and warm reset: the interface back to reset state, the card
// stays in the slot (unpowered), then hostsim_AttachCpu.
bool hostsim_AttachBus();
void hostsim_PowerOn();

// The card in the slot (none: nullptr). The card stays the caller's.
void hostsim_InsertCard(hostsim::SimCard* pp_Card);
hostsim::SimCard* hostsim_Card();

// Contacts as the power chip drives them: VCC at a class with RST low, RST
// released 500 card clocks later; deactivation. The chip learns an answer
// to reset that starts before 400 clocks or not within 40000.
void hostsim_Activate(u8 vp_SupplyClass);
void hostsim_Deactivate();
bool hostsim_Active();
void hostsim_SetClockStopHigh(bool vp_High);
void hostsim_OnAnswerTiming(std::function<void(u8)> vp_Listener);
// The power chip has a card event: status bit 7 and the status interrupt.
void hostsim_SetCardEvent();

// Register access (addresses above; others read 0 and ignore writes).
u8 hostsim_Read8(u32 vp_Address);
void hostsim_Write8(u32 vp_Address, u8 vp_Value);
u16 hostsim_Read16(u32 vp_Address);
void hostsim_Write16(u32 vp_Address, u16 vp_Value);

u64 hostsim_Now();
u64 hostsim_NextEventTime();
void hostsim_RunUntil(u64 vp_Time);
// Card clocks given to the card since it was powered.
u64 hostsim_CardCycles();
