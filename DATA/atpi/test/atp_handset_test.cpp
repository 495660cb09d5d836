// The booted handset: DTR from the PC reaches the interpreter through the
// medium switch and ATPCTM; the interpreter answers the switch and tells
// the MMI, whose answer comes back to it through ATPCTM.
#include <gtest/gtest.h>

#include <vector>

#include "atp.h"
#include "harness.h"
#include "hostuart.h"

namespace {

struct Hop {
  u8 v_From, v_To;
  t_OperationType v_Op;
  bool operator==(const Hop&) const = default;
};
std::vector<Hop> g_Hops;

void Watch(t_MsgHeader* m) {
  const u8 from = rtk_IdentityProcess(m->s_Transmitter), to = rtk_IdentityProcess(m->s_Receiver);
  if (from == PROCESS_MMI || to == PROCESS_MMI || to == PROCESS_ATP_PS || from == PROCESS_ATPCTM)
    g_Hops.push_back({from, to, m->v_OperationType});
}

bool Has(const Hop& h) {
  for (const Hop& x : g_Hops)
    if (x == h) return true;
  return false;
}

TEST(AtHandset, PcConnectionReachesTheInterpreterAndTheMmi) {
  harness::Handset h;
  ASSERT_TRUE(h.PowerOn());
  h.RunFor(2'000'000'000ull);
  g_Hops.clear();
  h.Inject([] {
    p_RtkProcessTracePoint2 = Watch;
    hostuart_SetDtr(0, true);
  });
  h.RunFor(500'000'000);
  h.Inject([] { p_RtkProcessTracePoint2 = nullptr; });
  h.RunFor(1'000'000);
  EXPECT_TRUE(Has({PROCESS_MIS, PROCESS_ATP_PS, MOBI_MIS_CONNECT_IND}));
  EXPECT_TRUE(Has({PROCESS_ATPCTM, PROCESS_MIS, MOBI_MIS_CONNECT_RSP}));
  EXPECT_TRUE(Has({PROCESS_ATPCTM, PROCESS_MMI, MAPI_ATP_CONNECT_IND}));
  EXPECT_TRUE(Has({PROCESS_MMI, PROCESS_ATPCTM, MAPI_ATP_CONNECT_RSP}));
  EXPECT_TRUE(Has({PROCESS_MMI, PROCESS_ATP_PS, MAPI_ATP_CONNECT_RSP}));
  EXPECT_TRUE(h.Powered());
}

}  // namespace
