// Microphone files as the runner reads them: samples, or the reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzzkit.h"
#include "hostdsp.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<s16> s;
  std::string why;
  const bool ok = hostdsp_ParseWav(data, size, &s, &why);
  FUZZ_CHECK(ok == why.empty(), "a refusal without its reason, or a reason with samples");
  FUZZ_CHECK(!ok || (size >= 44 && s.size() <= (size - 44) / 2), "more samples than the file holds");
  return 0;
}
