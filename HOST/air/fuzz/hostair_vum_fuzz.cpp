// Downlink datagrams of a virtual Um network: any run of datagrams, each a
// length byte and its bytes, then the bursts read from what they left. The
// frame lock takes the frame of each block taken, one handset frame each,
// arriving up to 32 ms either side of the frame's start.
#include "fuzzkit.h"
#include "hostair.h"
#include "hostvumlink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  VirtualUm um;
  um.Configure({{871, 63, -60}, {20, 5, -80}});
  um.SetFnOffset(static_cast<s32>(in.Word()));
  u32 vl_Taken = 0, vl_Count = 0;
  FrameLock lock;
  u64 vl_Frame = 1, vl_Start = 1000000000;
  while (in.Left() > 0) {
    const std::vector<u8> d = in.Chunk();
    ++vl_Count;
    if (um.Take(d.data(), d.size()) != AIR_VUM_TAKEN) continue;
    ++vl_Taken;
    lock.Tick(vl_Frame, vl_Start);
    const u32 vl_Fn = static_cast<u32>(d[8]) << 24 | static_cast<u32>(d[9]) << 16 | static_cast<u32>(d[10]) << 8 | d[11];
    const s64 vl_Early = static_cast<s16>(d[6] << 8 | d[7]) * 1000;
    lock.Arrival(vl_Fn % AIR_HYPERFRAME, static_cast<u64>(static_cast<s64>(vl_Start) + vl_Early));
    const u64 vl_Length = lock.Length();
    FUZZ_CHECK(vl_Length >= AIR_FRAME_NS * 49 / 100 && vl_Length <= AIR_FRAME_NS * 151 / 100, "frame length out of range");
    FUZZ_CHECK(lock.FnOffset() < AIR_HYPERFRAME, "offset beyond the hyperframe");
    vl_Start += vl_Length;
    ++vl_Frame;
  }
  u32 vl_Dropped = 0;
  for (u8 w = 0; w < AIR_VUM_DROPS; ++w) vl_Dropped += um.Dropped(static_cast<t_air_VumDrop>(w));
  FUZZ_CHECK(vl_Taken + vl_Dropped == vl_Count, "a datagram neither taken nor counted");
  for (u16 vl_Carrier : {u16{871}, u16{20}, u16{700}}) {
    for (s64 qb = 0; qb < s64{AIR_QB_FRAME} * 60; qb += AIR_QB_SLOT) {
      const t_air_Rx r = um.Receive(vl_Carrier, qb);
      FUZZ_CHECK(r.v_Tn < 8 && r.v_Fn < AIR_HYPERFRAME, "slot out of range");
      FUZZ_CHECK(r.v_Kind != AIR_NORMAL || r.v_Burst <= 3, "burst out of range");
      FUZZ_CHECK(r.v_Length <= AIR_PDCH_BLOCK && r.v_Cs <= 4 && (r.v_Cs == 0) == (r.v_Length == 0),
                 "a block's coding scheme and length disagree");
      FUZZ_CHECK(vl_Carrier != 700 || r.v_Kind == AIR_NOTHING, "an unknown carrier carries something");
    }
  }
  return 0;
}
