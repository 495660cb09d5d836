// Key scripts for the runner's --keys FILE: one event a line,
//
//   # comment
//   5      SEND            press SEND at 5 s virtual (100 ms)
//   +1.5   2 long          press 2 1.5 s after the previous event, long
//   +0.2   END hold 3      hold END for 3 s
//   20     FOLDER close    close the folder (open)
//
// Times are seconds from power-on, or "+" seconds after the previous
// event; they never go back. Keys as harness/keys.h names them. A plain
// press lasts 100 ms, or half the time to the next event when that is
// shorter (keys 50 ms apart are 25 ms presses, none overlapping); a press
// written long or with its hold keeps it (a chord when the next key comes
// first).
#pragma once

#include <string>
#include <vector>

#include "keys.h"

namespace runner {

struct KeyEvent {
  u64 at_ns = 0;
  bool folder = false;  // a folder move in place of a key
  bool closed = false;  // the folder's new position
  harness::Key key = harness::Key::k0;
  u64 hold_ns = harness::kKeyPressNs;
};

// The whole script, or false with "line N: reason" in *error (nothing
// else is kept then).
bool ParseKeyScript(const std::string& text, std::vector<KeyEvent>* events, std::string* error);

}  // namespace runner
