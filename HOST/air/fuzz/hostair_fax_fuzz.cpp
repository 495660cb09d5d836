// The network's fax side fed any frames from the handset: the first octet
// chooses the rate, the direction and the faults; then records of a length
// octet and up to 50 octets, each one traffic block. What it records stays
// within what it was sent.
#include <cstring>

#include "fuzzkit.h"
#include "hostcellfax.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 k = in.Byte();
  t_air_FaxSetup s;
  s.v_Rate = static_cast<u8>(k % 3);
  s.v_Calls = (k & 4) != 0;
  s.v_Ftt = (k & 8) ? 1 : 0;
  s.v_BadFcsOnce = (k & 16) != 0;
  s.a_Page.assign(100, 0x5A);
  hostair_FaxReset(s);
  u32 n = 0;
  while (in.Left() > 0 && n < 2000) {
    const std::vector<u8> c = in.Chunk();
    u8 up[50] = {}, down[50];
    if (!c.empty()) std::memcpy(up, c.data(), c.size() < sizeof up ? c.size() : sizeof up);
    hostair_FaxFrame(up, down);
    FUZZ_CHECK(down[0] == 0x80 || down[0] <= 25, "a downlink frame within its buffer");
    if (in.Byte() == 0xA5) hostair_FaxSetRate(static_cast<u8>(n % 3));
    ++n;
  }
  const t_air_FaxState& st = hostair_FaxState();
  FUZZ_CHECK(st.a_Page.size() <= 48u * n, "more page than frames carried");
  for (const t_air_FaxFrame& f : st.a_Up) FUZZ_CHECK(f.a_Octets.size() <= 300, "a frame past its bound");
  return 0;
}
