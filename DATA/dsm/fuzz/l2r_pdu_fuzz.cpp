// Received L2R PDUs: each 25-octet chunk is an information field in the
// receive slot at V(R), unpacked into the downlink buffer and the network's
// status; the serial side reads between them.
#include "csdfuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  csdfuzz_Start(DSM_CE_NON_TRANSPARENT, true);
  t_RlpContext& l = *vp_RlpVar;
  u8 vl_Out[600];
  while (in.Left() > 0) {
    const std::vector<u8> p = in.Bytes(RLP_INFO_BYTES);
    std::memset(l.a_Rvd[l.v_VR], 0, RLP_INFO_BYTES);
    if (!p.empty()) std::memcpy(l.a_Rvd[l.v_VR], p.data(), p.size());
    l.a_RvdFlag[l.v_VR] = RLP_RECEIVED;
    l2r1_01Dn(&l);
    if (in.Byte() & 1) {
      dsm3_01ReadData(vl_Out, sizeof vl_Out, DSM_BUFFER_TYPE_DN);
      dsm5_01ReadFlow();
    }
    csdfuzz_Check();
  }
  return 0;
}
