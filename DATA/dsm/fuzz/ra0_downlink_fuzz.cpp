// Downlink frames of a transparent call: each chunk is what the DSP wrote
// into the 50-octet receive buffer, taken by RA0; the serial side reads
// and takes the status between frames.
#include "csdfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  csdfuzz_Start(DSM_CE_TRANSPARENT, false);
  p_dsm->v_Connect = DSM_CARRIER;
  u8 vl_Out[600];
  while (in.Left() > 0) {
    const std::vector<u8> f = in.Chunk();
    std::memset(DSM_DATA_RX_BUFFER, 0, DSM_DATA_BUFFER_BYTES);
    if (!f.empty()) std::memcpy(DSM_DATA_RX_BUFFER, f.data(), f.size() < DSM_DATA_BUFFER_BYTES ? f.size() : DSM_DATA_BUFFER_BYTES);
    dsm4_02DownlinkData();
    dsm4_01UplinkData();
    if (in.Byte() & 1) {
      dsm3_01ReadData(vl_Out, sizeof vl_Out, DSM_BUFFER_TYPE_DN);
      dsm5_01ReadFlow();
    }
    csdfuzz_Check();
  }
  return 0;
}
