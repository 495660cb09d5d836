// Layer-3 decoding of arbitrary downlink messages: the first octet is the
// PD/TI octet, so CC, SS, MM and others all arrive. The message may only
// shrink, and every recorded offset lies inside what is left.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "guf.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 251) return 0;
  fixture_PowerOn();
  u8 msg[251];
  std::memcpy(msg, data, size);
  u8 n = static_cast<u8>(size);
  guf2_30DecodeL3Msg(msg, &n);
  if (n > size || v_guf_CheckMsgResult > GUF_MSG_REPEAT_ERROR || v_cm_act_diag_counter > CM_DIAG_MAX) std::abort();
  for (const T_guf_IeOffsetRep& r : a_guf_IEI_offset_table) {
    for (u8 o : {r.v_IE_repeat_ind, r.v_IE_offset, r.v_IE_repeat}) {
      if (o != GUF_NONE && o + 1u >= n + 1u) std::abort();
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
