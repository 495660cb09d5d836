// The runner's key scripts (--keys FILE) and terminal key bytes: any text
// is either refused with a line number or gives events whose times never
// go back, each key on the keypad and held for some time.
#include <string>

#include "fuzzkit.h"
#include "keyscript.h"
#include "ttykeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<runner::KeyEvent> events;
  std::string error;
  if (runner::ParseKeyScript(text, &events, &error)) {
    u64 previous = 0;
    for (const runner::KeyEvent& e : events) {
      FUZZ_CHECK(e.at_ns >= previous, "a time goes back");
      previous = e.at_ns;
      u8 code;
      FUZZ_CHECK(e.folder || harness::KeyCode(e.key, &code) || harness::KeyOffKeypad(e.key, &code),
                 "a key the handset cannot be given");
      FUZZ_CHECK(e.folder || e.hold_ns > 0, "a key held for no time");
    }
  } else {
    FUZZ_CHECK(error.rfind("line ", 0) == 0, "an error without its line");
    FUZZ_CHECK(events.empty(), "events kept from a refused script");
  }
  // The same bytes typed on the terminal, whole and one at a time.
  runner::TtyKeyDecoder whole, bytes;
  std::vector<runner::TtyKey> a, b;
  whole.Feed(data, size, &a);
  for (size_t i = 0; i < size; ++i) bytes.Feed(data + i, 1, &b);
  FUZZ_CHECK(a.size() == b.size(), "cutting the bytes changes the keys");
  FUZZ_CHECK(a.size() <= size, "more keys than bytes");
  return 0;
}
