// The terminal's keys for the runner's --keys tty: the terminal in raw
// mode (no echo, no line editing; Ctrl-C still stops the runner), its keys
// decoded into handset keys.
#pragma once

#include <string>
#include <vector>

#include "keys.h"

namespace runner {

struct TtyKey {
  harness::Key key;
  bool long_press;
  u64 hold_ns = 0;      // a power-key hold (E, O) in place of the plain or long press
  bool folder = false;  // a folder move in place of a key (f closes, F opens)
  bool closed = false;
};
// How long E and O hold END and ON: past the power key's long press.
constexpr u64 kTtyPowerHoldNs = 3'000'000'000;

// Keys decoded from terminal bytes; an escape sequence may be cut between
// two calls. Unknown bytes and sequences are dropped.
class TtyKeyDecoder {
 public:
  void Feed(const u8* data, size_t size, std::vector<TtyKey>* keys);

 private:
  void Emit(harness::Key key, std::vector<TtyKey>* keys);
  std::string pending_;  // an unfinished escape sequence
  bool next_long_ = false;
};

class TtyKeys {
 public:
  // Standard input in raw mode; false with why when it is not a terminal.
  bool Open(std::string* error);
  // The keys typed since the last call (never waits).
  std::vector<TtyKey> Poll();
  ~TtyKeys();

 private:
  bool open_ = false;
  TtyKeyDecoder decoder_;
};

}  // namespace runner
