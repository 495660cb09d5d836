// Internals shared by the card's source files.
#pragma once

#include <vector>

#include "hostsim.h"

namespace hostsim {

// ---- Answer to reset ----

struct AtrInfo {
  bool hasTA1 = false;
  u8 ta1 = 0x11;
  u8 tc1 = 0;          // extra guard time N
  bool specific = false;  // TA2 present: no PPS, TA1 applies at once
  bool ta2Implicit = false;
};

// Checks that `atr` is one complete answer to reset (structure and length,
// at most 33 bytes); fills `info`. The check byte's value is not checked.
bool ParseAtr(const std::vector<u8>& atr, AtrInfo& info, const char*& why);
// The answer to reset of a profile without an explicit one.
std::vector<u8> BuildAtr(Convention conv, u8 ta1, u8 classes, ClockStop stop);

// Clock rate conversion factor F and baud rate adjustment factor D of a
// speed byte (FI high nibble, DI low nibble); 0 for a reserved value.
u32 FactorF(u8 fd);
u32 FactorD(u8 fd);

// ---- GSM application ----

// What the application answers to a command header or to its data.
struct SimAnswer {
  u16 sw = 0x9000;
  u16 dataIn = 0;         // > 0: the command has this many data bytes to receive
  std::vector<u8> out;    // data to send before the status words
};

class SimApp {
 public:
  explicit SimApp(SimProfile& card) : p(card) {}
  // Forgets the session: selection, record pointer, codes presented.
  void Reset();
  // A command header (CLA INS P1 P2 P3).
  SimAnswer Header(const u8 h[5]) { return Pending(HeaderOf(h)); }
  // The data of a command whose header asked for it.
  SimAnswer Body(const u8 h[5], const u8* data) { return Pending(BodyOf(h, data)); }

 private:
  SimProfile& p;
  int curDf = 0;
  int curEf = -1;
  int record = 0;  // record pointer, 0 = not set
  bool chv1Ok = false, chv2Ok = false;
  std::vector<u8> response;  // for GET RESPONSE
  std::vector<u8> fetched;   // the last proactive command fetched

  // What kind of EF a command works on.
  enum class Need : u8 { Transparent, Records, Linear, Cyclic };

  SimAnswer HeaderOf(const u8 h[5]);
  SimAnswer BodyOf(const u8 h[5], const u8* data);
  // 90 00 becomes 91 xx while a proactive command is pending.
  SimAnswer Pending(SimAnswer a) const;
  SimAnswer Fetch(u16 le);
  u16 Updated() const;
  SimAnswer Envelope(const u8* data, u8 length);
  SimAnswer Select(const u8* data);
  SimAnswer Seek(const u8 h[5], const u8* pattern);
  SimAnswer Increase(const u8* add);
  SimAnswer CodeCommand(const u8 h[5], const u8* data);

  u16 CheckEf(u8 SimFile::*condition, Need need) const;
  bool Granted(u8 condition) const;
  int Child(int dir, u16 id) const;
  int Find(u16 id) const;
  std::vector<u8> DfResponse(int df) const;
  std::vector<u8> EfResponse(int ef) const;
  SimAnswer Respond(std::vector<u8> r);
  u16 MoveRecord(u8 mode, u8 p1, bool cyclic, int& target) const;
  u16 Present(SimCode& code, const u8* value, bool& ok);
};

}  // namespace hostsim
