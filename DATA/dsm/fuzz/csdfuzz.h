// Start of every data-path fuzz input: the kernel with its pools and the
// process table, a data manager context for a service, and RLP's link when
// asked. Nothing runs the processes: the targets call the parsers directly.
#pragma once

#include "dsm0int.h"
#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rtkmsgtest.h"

const t_OperationDescriptor* rlp0_02OpenReq(t_RtkObject*);

inline void csdfuzz_Start(u8 vp_Ce, bool vp_Rlp) {
  fixture_PowerOn();
  FUZZ_CHECK(rtkmsgtest::StartKernel(), "kernel not started");
  din3_GdClearReports();
  const u8 bc[] = {7, 0xA1, 0x88, 0xA1, 0x21, 0x15, 0x23, static_cast<u8>(0x80 | vp_Ce << 5)};
  t_dsm_Service s{};
  FUZZ_CHECK(dsm1_20SetService(bc, 0, &s), "service");
  FUZZ_CHECK(dsm1_14Allocate(s) != nullptr, "context");
  if (vp_Ce == DSM_CE_TRANSPARENT) FUZZ_CHECK(dsm6_01RA0Open(&s), "RA0");
  if (vp_Rlp) rlp0_02OpenReq(nullptr);
  FUZZ_CHECK(!vp_Rlp || vp_RlpVar != nullptr, "link");
  v_dsm_Initialised = true;
}

// The buffers hold no more than their clusters and the link's variables
// stay in range.
inline void csdfuzz_Check() {
  for (const t_dsm_Buffer* b : {p_dsm->p_BufferUp, p_dsm->p_BufferDn})
    FUZZ_CHECK(b->v_ByteCount >= 0 && b->v_ByteCount < b->v_ClusterCount * DSM_CLUSTER_BYTES, "buffer count");
  if (const t_RlpContext* l = vp_RlpVar) {
    FUZZ_CHECK(l->v_VA < RLP_MODULO && l->v_VS < RLP_MODULO && l->v_VR < RLP_MODULO && l->v_VD < RLP_MODULO,
               "state variables");
  }
  fuzzkit_CheckNoBlockingReport();
}
