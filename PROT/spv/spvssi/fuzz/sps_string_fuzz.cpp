// Dialled strings: byte 0 sets the CPHS phase and the fixed-dialling
// setting, the rest is a string up to its first 0 (a second string after
// it is compared with the first). What parses as an operation is built
// back into a string that must parse as the same operation.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "spvssi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 400) return 0;
  fixture_PowerOn();
  v_upv_PhaseCPHS = data[0] & 1;
  v_sps_SetupSsInFdn = (data[0] & 2) != 0;
  // The string in a block of its exact length, so that a read past it is seen.
  const u8* pl_End = static_cast<const u8*>(std::memchr(data + 1, 0, size - 1));
  const size_t n = pl_End != nullptr ? static_cast<size_t>(pl_End - data - 1) : size - 1;
  const std::vector<char> s(data + 1, data + 1 + n);
  std::vector<char> a(s);
  a.push_back(0);
  t_upv_AppiSsRestriction c;
  const u8 r = sps3_1CheckGsmString(a.data(), &c);
  t_upv_SsString out;
  const u8 vl_Again = sps3_40ConvertSsStruct(&c, &out);
  if (r == SPS_VALID && c.v_OperationType != SPS_OP_CPHS_LANG_RESET) {
    t_upv_AppiSsRestriction d;
    if (vl_Again != SPS_VALID || sps3_1CheckGsmString(out.a_SsString, &d) != SPS_VALID ||
        d.v_OperationType != c.v_OperationType)
      std::abort();
  }
  t_upv_PhoneNumber p{};
  std::memcpy(p.a_PhoneNumber, a.data(), std::min<size_t>(n, sizeof p.a_PhoneNumber - 1));
  p.v_TonNpi = data[0];
  sps3_2GsmStringType(&p);
  if (pl_End != nullptr) {
    std::vector<char> b(pl_End + 1, data + size);
    b.push_back(0);
    sps3_50CmpGsmString(a.data(), b.data(), static_cast<u8>(data[0] >> 2));
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
