// Bearer capabilities as a call's SETUP brings them (length octet, then the
// contents), parsed into a service whose context is opened and released.
// The capability sits in a buffer of its own size.
#include <memory>

#include "csdfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel not started");
  din3_GdClearReports();
  const std::vector<u8> b = in.Rest();
  const size_t n = b.empty() ? 1 : (b[0] + 1u < b.size() ? b[0] + 1u : b.size());
  const std::unique_ptr<u8[]> bc(new u8[n]);
  bc[0] = static_cast<u8>(n - 1);
  for (size_t i = 1; i < n; ++i) bc[i] = b[i];
  t_dsm_Service s{};
  if (dsm1_20SetService(bc.get(), b.empty() ? 0 : b[0], &s)) {
    dsm1_19SetDspConfig(s);
    FUZZ_CHECK(dsm1_14Allocate(s) != nullptr, "context");
    FUZZ_CHECK(p_dsm->p_BufferUp->v_ClusterCount + p_dsm->p_BufferDn->v_ClusterCount == 26, "clusters");
    dsm6_01RA0Open(&s);
    dsm1_15Release();
  }
  dsm1_21ConfigureDsp(bc.get());
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
