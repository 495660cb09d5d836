// The downlink control message decoders on any message: a cell state (see
// macfuzzcell.h), a selector (modulo 9), the length MAC is given, then the
// message, zero-padded to 42 bytes. A decoded assignment is also stored
// into the TBF records. Checks: no crash, only the results 0, 35 and 67,
// allocation counts and bitmap lengths within their arrays.
#include "macfuzzcell.h"

namespace {

// Puts one fixed cell state in front of the body, as the entry point reads the cell first. The
// body must start with the selector and the length: {4, 23, 0x20, ...} gives 4 % 9 = 4, the TBF
// release decoder.
void Seed(const char* name, std::vector<u8> body) {
  std::vector<u8> s = {8, 1, 0x01, 0x00, 2, 3, 0, 20, 0, 21, 0, 22, 3, 2, 0, 30, 0, 31};
  s.insert(s.end(), body.begin(), body.end());
  fuzzkit::WriteSeed(name, s);
}

void WriteSeeds() {
  // Packet Uplink Assignment, TLLI-addressed, dynamic on timeslots 2-3.
  Seed("pua-dynamic", {2, 23, 0x28, 0x60, 0x00, 0x00, 0x00, 0x5C, 0x1C, 0x90, 0x05, 0x06, 0x9A, 0x2D, 0x0B, 0x2C, 0xC5,
                       0x1A, 0x50});
  Seed("pda-tlli", {1, 23, 0x08, 0x31, 0x23, 0x45, 0x67, 0x80, 0xB0, 0x5C, 0x12, 0xBB, 0x8A, 0xF0, 0x6C});
  Seed("access-reject", {0, 23, 0x84, 0x60, 0x00, 0x00, 0x00, 0x5C, 0x14});
  Seed("tbf-release", {4, 23, 0x20, 0x0A, 0x50});
  Seed("pdch-release", {7, 23, 0x8C, 0x00});
  Seed("timeslot-reconf", {3, 23, 0x1C, 0x00, 0x60, 0x00, 0x60, 0x00, 0x40});
  Seed("power-control", {5, 23, 0x14, 0x02, 0x5A, 0x52, 0x80, 0x10, 0xA0, 0x2A, 0x24, 0x00});
  Seed("queuing", {6, 23, 0x18, 0xE0, 0x00, 0x00, 0x0B, 0xEE, 0xF0});
  // Selector 8 reaches the default case, which takes the bytes after the length as a bare
  // frequency parameters element.
  Seed("freq-params", {8, 23, 0x80, 0x02, 0x80, 0x30, 0x00});
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  macfuzz::Cell(in);
  const u8 vl_Which = in.Byte() % 9;
  // Any value from 0 to 255, not tied to the buffer's size. Only the uplink assignment and
  // timeslot reconfigure decoders receive it, beside sizeof m.
  const u8 vl_Length = in.Byte();
  u8 m[MAC_PEER_LONG];
  macfuzz::Buffer(in, m, sizeof m);
  u8 r = MAC_DEC_OK;
  switch (vl_Which) {
    case 0: {
      t_mac_PacketAccessReject a{};
      r = mac08_00DecodePacketAccessReject(m, sizeof m, &a);
      // Checked whatever the result, hence the zeroed record. The bound is an 8-bit wait in units
      // of 1000: 255 * 1000 = 255000.
      FUZZ_CHECK(a.v_T3172Value <= 255u * 1000u, "wait beyond its field");
      break;
    }
    case 1: {
      t_mac_PacketDownlinkAssignment a;
      r = mac08_01DecodePacketDownlinkAssignment(m, sizeof m, &a);
      if (r == MAC_DEC_OK) {
        // With type 2 the frequency parameters are still raw after the first decoding. They are
        // expanded before the store, and this second step has a result of its own to check.
        if (a.v_FIType == 2) {
          u32 i = 0;
          FUZZ_CHECK(macfuzz::Result(mac08_27DecodeFrequencyParametersIe(a.a_FrequencyInfoAT, MAC_RAW_FREQ_SIZE,
                                                                         &a.s_MobileAllocationAT, &i)),
                     "raw frequency parameters");
          FUZZ_CHECK(macfuzz::Allocation(a.s_MobileAllocationAT), "allocation count");
        }
        // The store functions answer 1 or MAC_DEC_FREQ, so macfuzz::Result, which admits 0, 35 and
        // 67, does not fit here.
        const u8 s = mac05_19SaveDownTbfInfo(&a);
        FUZZ_CHECK(s == 1 || s == MAC_DEC_FREQ, "store result");
      }
      break;
    }
    case 2: {
      t_mac_PacketUplinkAssignment a;
      r = mac08_12DecodePacketUplinkAssignment(m, sizeof m, &a, vl_Length);
      if (r == MAC_DEC_OK) {
        FUZZ_CHECK(macfuzz::Allocation(a.s_MobileAllocationAT), "allocation count");
        // The fixed allocation is read only when the type says so; 127 is the most a 7-bit length
        // can hold.
        if (a.v_AllocType == MAC_ALLOC_FIXED) FUZZ_CHECK(a.u_UpAlloc.s_FixedAlloc.v_BitmapLength <= 127, "bitmap length");
        // Stored before the compliance test, which reads the TBF records. That test's answer is
        // dropped, so it can fail the run only by crashing.
        const u8 s = mac05_09SaveUplinkTbfInfo(&a);
        FUZZ_CHECK(s == 1 || s == MAC_DEC_FREQ, "store result");
        (void)mac05_08TestIfAllocIsCompliant(0xFFFF, s_mac_UplinkTbf.v_TimeslotAllocUp, a.a_Gamma[0],
                                             &s_mac_UpAndDwTbf.s_CurrentMa, 0, a.v_AllocType, a.v_Tsc, a.a_Gamma);
      }
      break;
    }
    case 3: {
      t_mac_PacketTimeslotReconfigure a;
      r = mac08_11DecodePacketTimeslotReconfigure(m, sizeof m, &a, vl_Length);
      if (r == MAC_DEC_OK) {
        if (a.v_AllocType == MAC_ALLOC_FIXED) FUZZ_CHECK(a.u_UpAlloc.s_FixedAlloc.v_BitmapLength <= 127, "bitmap length");
        const u8 s = mac05_24SaveTimeslotReconfInfo(&a);
        FUZZ_CHECK(s == 1 || s == MAC_DEC_FREQ, "store result");
      }
      break;
    }
    case 4: {
      t_mac_PacketTbfRelease a;
      r = mac08_10DecodePacketTbfRelease(m, sizeof m, &a);
      FUZZ_CHECK(a.v_RelCause < 16, "cause beyond its field");
      break;
    }
    case 5: {
      t_mac_PacketPwrCtrlTimingAdv a;
      r = mac08_03DecodePacketPowerControlTimingAdvance(m, sizeof m, &a);
      FUZZ_CHECK(a.s_GlobalPowCtrlParam.v_Alpha <= 10 || a.s_GlobalPowCtrlParam.v_Alpha == 0xFF, "alpha limit");
      break;
    }
    case 6: {
      t_mac_PacketQueuingNotification a{};
      r = mac08_04DecodePacketQueuingNotification(m, sizeof m, &a);
      break;
    }
    case 7: {
      t_mac_PacketPdchRelease a{};
      r = mac08_02DecodePacketPdchRelease(m, sizeof m, &a);
      break;
    }
    default: {
      t_mac_MobileAllocation a;
      // The allocation is checked below even when decoding fails, so the record needs defined
      // contents before the call.
      std::memset(&a, 0xFF, sizeof a);
      u32 i = 0;
      r = mac08_27DecodeFrequencyParametersIe(m, sizeof m, &a, &i);
      FUZZ_CHECK(macfuzz::Allocation(a), "allocation count");
      break;
    }
  }
  FUZZ_CHECK(macfuzz::Result(r), "a result other than 0, 35 or 67");
  // Holds for each selector, also when the message was rejected: a failed decoding or store must
  // not leave the shared current allocation malformed.
  FUZZ_CHECK(macfuzz::Allocation(s_mac_UpAndDwTbf.s_CurrentMa), "current allocation count");
  return 0;
}
