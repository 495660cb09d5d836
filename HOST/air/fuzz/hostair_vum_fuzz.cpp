// Downlink datagrams of a virtual Um network: any run of datagrams, each a
// length byte and its bytes, then the bursts read from what they left.
#include "fuzzkit.h"
#include "hostair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  VirtualUm um;
  um.Configure({{871, 63, -60}, {20, 5, -80}});
  um.SetFnOffset(static_cast<s32>(in.Word()));
  u32 vl_Taken = 0, vl_Count = 0;
  while (in.Left() > 0) {
    const std::vector<u8> d = in.Chunk();
    ++vl_Count;
    if (um.Take(d.data(), d.size()) == AIR_VUM_TAKEN) ++vl_Taken;
  }
  u32 vl_Dropped = 0;
  for (u8 w = 0; w < AIR_VUM_DROPS; ++w) vl_Dropped += um.Dropped(static_cast<t_air_VumDrop>(w));
  FUZZ_CHECK(vl_Taken + vl_Dropped == vl_Count, "a datagram neither taken nor counted");
  for (u16 vl_Carrier : {u16{871}, u16{20}, u16{700}}) {
    for (s64 qb = 0; qb < s64{AIR_QB_FRAME} * 60; qb += AIR_QB_SLOT) {
      const t_air_Rx r = um.Receive(vl_Carrier, qb);
      FUZZ_CHECK(r.v_Tn < 8 && r.v_Fn < AIR_HYPERFRAME, "slot out of range");
      FUZZ_CHECK(r.v_Kind != AIR_NORMAL || r.v_Burst <= 3, "burst out of range");
      FUZZ_CHECK(vl_Carrier != 700 || r.v_Kind == AIR_NOTHING, "an unknown carrier carries something");
    }
  }
  return 0;
}
