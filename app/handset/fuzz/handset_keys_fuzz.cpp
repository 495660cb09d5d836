// Random keys into the whole handset: the bytes are a key script (see
// randomkeys.h) played into a handset booted on the default cell; a
// blocking report, a watchdog reset, a stop the keys did not ask for or
// dead keys afterwards fail the input.
#include <string>

#include "fuzzkit.h"
#include "randomkeys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // At most 48 events an input (a handset's boot each).
  if (size > 96) size = 96;
  randomkeys::Booted h;
  FUZZ_CHECK(h.ok(), "the handset does not boot");
  const std::string played = randomkeys::Play(*h, randomkeys::Decode(data, size, 0));
  FUZZ_CHECK(played.empty(), played.c_str());
  const std::string alive = randomkeys::KeysStillWork(*h);
  FUZZ_CHECK(alive.empty(), alive.c_str());
  return 0;
}
