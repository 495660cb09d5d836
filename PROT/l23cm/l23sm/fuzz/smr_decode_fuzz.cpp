// The SM router's readers of network bytes: the first octet chooses which
// transactions exist, the rest is an SM message, decoded; it is also read
// as a receive N-PDU number list. Whatever arrives, the result is one of
// the decoder's, nothing is copied past a record, and nothing blocking is
// reported.
#include <cstdlib>
#include <cstring>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"
#include "sm0int.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 600) return 0;
  fixture_PowerOn();
  if (!rtkmsgtest::StartKernel()) std::abort();
  std::memset(a_smr_TiTable, SM_NONE, sizeof a_smr_TiTable);
  // Bit i of the first octet: TI index i (mobile's 0..3, network's 8..11) in use.
  for (u8 i = 0; i < 8; ++i)
    if (data[0] & (1u << i)) a_smr_TiTable[i < 4 ? i : i + 4] = static_cast<u8>(5 + i) << 4 | (i % 7);
  const u8* m = data + 1;
  const u16 n = static_cast<u16>(size - 1);
  // The message alone in a buffer of its length, so a read past it shows.
  u8* b = static_cast<u8*>(std::malloc(n == 0 ? 1 : n));
  if (b == nullptr) std::abort();
  if (n > 0) std::memcpy(b, m, n);
  u8 ti = 0, type = 0, sapi = 0, rp = 0, cause = 0;
  t_Qos qos{};
  t_Apn apn{};
  t_PdpAddress pdp{};
  t_Pco pco{};
  const u8 r = smr2_06DecodeSmPeerMsg(b, n, &ti, &type, &sapi, &rp, &cause, &qos, &apn, &pdp, &pco);
  FUZZ_CHECK(r == SM_DEC_OK || r >= SM_DEC_OPTIONAL, "a result outside the decoder's");
  FUZZ_CHECK(pdp.v_Length <= 2 + sizeof pdp.a_AddressInfo, "an address longer than its record");
  FUZZ_CHECK(apn.v_Length <= sizeof apn.a_ApnValue, "an APN longer than its record");
  if (r == SM_DEC_OK || r == SM_DEC_OPTIONAL) {
    FUZZ_CHECK(qos.v_DelayClass <= 4 && qos.v_ReliabilityClass <= 5 && qos.v_PeakThroughput <= 9 &&
                   qos.v_PrecedenceClass <= 3 && (qos.v_MeanThroughput <= 18 || qos.v_MeanThroughput == 31),
               "a QoS value out of range");
    if (type == SM_MT_ACT_ACC || type == SM_MT_MOD_REQ)
      FUZZ_CHECK(sapi == 3 || sapi == 5 || sapi == 9 || sapi == 11, "an invalid LLC SAPI accepted");
  }
  std::free(b);
  u8 list[GMM_NPDU_LIST] = {};
  std::memcpy(list, m, n < sizeof list ? n : sizeof list);
  u8 pairs[SNSM_MAX_SEQ_ITEMS][2];
  const u8 c = smr2_03DecodeNpduList(list, sizeof list, pairs);
  FUZZ_CHECK(c <= SNSM_MAX_SEQ_ITEMS, "too many N-PDU items");
  u8 back[GMM_NPDU_LIST] = {};
  FUZZ_CHECK(smr2_04CodeNpduList(back, pairs, c) < sizeof back, "a coded list past its room");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
