// Terminal keys.
#include "ttykeys.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace runner {
namespace {

using harness::Key;

struct Sequence {
  const char* bytes;  // after ESC
  Key key;
};
// No entry is the beginning of another, so Feed can act on a full match at once without waiting
// for more bytes.
constexpr Sequence ka_Sequences[] = {
    {"[A", Key::kUp},   {"[B", Key::kDown}, {"[C", Key::kRight}, {"[D", Key::kLeft},
    {"OP", Key::kLsk},  {"OQ", Key::kRsk},  {"[11~", Key::kLsk}, {"[12~", Key::kRsk},
};

// '1' to '9' become key values 0 to 8 by subtraction, so those digits must stay first and in order
// in Key; '0' is mapped by name. *key is set only when this returns true.
bool Plain(u8 c, Key* key) {
  if (c >= '0' && c <= '9') {
    *key = c == '0' ? Key::k0 : static_cast<Key>(c - '1');
    return true;
  }
  switch (c) {
    case '*': *key = Key::kStar; return true;
    case '#': *key = Key::kHash; return true;
    // The keypad has no OK and menu keys: the left soft key serves for both.
    case '\r':
    case '\n': *key = Key::kLsk; return true;
    case 0x7F:
    case 0x08: *key = Key::kClear; return true;
    case 's': *key = Key::kSend; return true;
    case 'e': *key = Key::kEnd; return true;
    case 'm': *key = Key::kLsk; return true;
    case 'o': *key = Key::kOn; return true;
    default: return false;
  }
}

struct termios g_saved;
bool g_saved_valid = false;

// Runs both at exit and from the TtyKeys destructor; a second run just sets the same saved
// settings again.
void Restore() {
  if (g_saved_valid) tcsetattr(STDIN_FILENO, TCSANOW, &g_saved);
}

}  // namespace

// The long mark is spent on one key: "l55" gives a long 5, then a plain 5.
void TtyKeyDecoder::Emit(Key key, std::vector<TtyKey>* keys) {
  keys->push_back({key, next_long_});
  next_long_ = false;
}

void TtyKeyDecoder::Feed(const u8* data, size_t size, std::vector<TtyKey>* keys) {
  for (size_t i = 0; i < size; ++i) {
    const u8 c = data[i];
    // A non-empty pending_ means an ESC has come, kept as its first character; it lasts between
    // calls, so a cut sequence goes on here.
    if (!pending_.empty()) {
      pending_.push_back(static_cast<char>(c));
      const std::string tail = pending_.substr(1);
      bool prefix = false;
      for (const Sequence& s : ka_Sequences) {
        if (tail == s.bytes) {
          pending_.clear();
          Emit(s.key, keys);
          prefix = true;
          break;
        }
        if (std::strncmp(s.bytes, tail.c_str(), tail.size()) == 0) prefix = true;
      }
      // No entry begins this way, so the bytes so far are dropped, the last one included: ESC then
      // 5 gives no key 5.
      if (!prefix) pending_.clear();
      continue;
    }
    Key key;
    if (c == 0x1B) {
      pending_.assign(1, '\x1B');
    } else if (c == 'l') {
      next_long_ = true;
    } else if (c == 'E' || c == 'O') {
      keys->push_back({c == 'E' ? Key::kEnd : Key::kOn, false, kTtyPowerHoldNs});
      next_long_ = false;
    } else if (c == 'f' || c == 'F') {
      keys->push_back({Key::k0, false, 0, true, c == 'f'});
      next_long_ = false;
    } else if (Plain(c, &key)) {
      Emit(key, keys);
    }
  }
}

bool TtyKeys::Open(std::string* error) {
  if (!isatty(STDIN_FILENO)) {
    *error = "standard input is not a terminal";
    return false;
  }
  struct termios t;
  if (tcgetattr(STDIN_FILENO, &t) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  g_saved = t;
  // Set only after the settings were read, so Restore cannot apply an empty structure.
  g_saved_valid = true;
  std::atexit(Restore);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  // With VMIN and VTIME both 0, read returns at once with 0 when nothing was typed, which ends the
  // loop in Poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) != 0) {
    *error = std::strerror(errno);
    return false;
  }
  open_ = true;
  return true;
}

std::vector<TtyKey> TtyKeys::Poll() {
  std::vector<TtyKey> keys;
  if (!open_) return keys;
  u8 buf[64];
  for (ssize_t n; (n = read(STDIN_FILENO, buf, sizeof buf)) > 0;) decoder_.Feed(buf, static_cast<size_t>(n), &keys);
  return keys;
}

TtyKeys::~TtyKeys() { Restore(); }

}  // namespace runner
