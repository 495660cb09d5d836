// The protocol configuration options the network sends with a context
// activation, decoded as they stand: the length byte, then the value.
#include <cstring>

#include "fuzzgd.h"
#include "ipstack.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  t_ipstack_Pco pco;
  std::memset(&pco, 0xA5, sizeof pco);
  pco.v_Length = data[0];
  const size_t n = size - 1 < sizeof pco.a_PcoValue ? size - 1 : sizeof pco.a_PcoValue;
  std::memcpy(pco.a_PcoValue, data + 1, n);
  t_PCONetworkInfo info;
  FUZZ_CHECK(_bsd_decode_pco(&pco, &info) == 0, "decoding refused");
  const u32 known = PCO_REMOTE_ADDR | PCO_LOCAL_ADDR | PCO_DNS1 | PCO_DNS2;
  FUZZ_CHECK((info.v_NetworkResponseFlag & ~known) == 0, "unknown presence bit");
  return 0;
}
