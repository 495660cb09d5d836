// The CCCH and DCCH assignment decoders on any messages: a cell state (see
// macfuzzcell.h), a selector (bit 0: a second IMMEDIATE ASSIGNMENT, bit 1:
// a PDCH ASSIGNMENT COMMAND), then one or two IMMEDIATE ASSIGNMENTs of 37
// bytes and the PDCH ASSIGNMENT COMMAND of 335, each zero-padded. A
// downlink's raw frequency parameters are decoded as at configuration.
// Checks: no crash, the results, allocation counts, the kept Mobile
// Allocation within its 9 bytes.
#include "macfuzzcell.h"

namespace {

enum : u32 { PA_SIZE = 335 };

void WriteSeeds() {
  const std::vector<u8> cell = {8, 1, 0xFF, 0xFF, 0xFF, 3, 0, 40, 0, 41, 0, 42, 3, 2, 0, 30, 0, 31};
  // Uplink dynamic IMMEDIATE ASSIGNMENT with a starting time element.
  std::vector<u8> a = cell;
  a.push_back(0);
  const u8 ia[] = {0x2D, 0x06, 0x3F, 0x10, 0x0B, 0xA0, 0x1E, 0x7A, 0x12, 0x34, 0x11, 0x00, 0x7C, 0xFF,
                   0xFF, 0xCE, 0x59, 0xD6, 0x6C, 0x01, 0x45, 0x2B, 0x2B};
  a.insert(a.end(), ia, ia + sizeof ia);
  fuzzkit::WriteSeed("ia-uplink", a);
  // Channel message, then the downlink TBF message.
  std::vector<u8> b = cell;
  b.push_back(1);
  const u8 ch[] = {0x2D, 0x06, 0x3F, 0x00, 0x0A, 0x31, 0x09, 0x7A, 0x12, 0x34, 0x11, 0x01, 0x05, 0xEB};
  b.insert(b.end(), ch, ch + sizeof ch);
  b.insert(b.end(), MAC_IA_SIZE - sizeof ch, 0x2B);
  const u8 dl[] = {0x2D, 0x06, 0x3F, 0x70, 0x0B, 0xA0, 0x1E, 0x7A, 0x12, 0x34, 0x11, 0x00, 0xD6,
                   0x00, 0x00, 0x00, 0x1E, 0x63, 0x12, 0x80};
  b.insert(b.end(), dl, dl + sizeof dl);
  b.insert(b.end(), MAC_IA_SIZE - sizeof dl, 0x2B);
  fuzzkit::WriteSeed("ia-two-messages", b);
  // PDCH ASSIGNMENT COMMAND: uplink dynamic on a single channel with a
  // starting time.
  std::vector<u8> c = cell;
  c.push_back(2);
  c.insert(c.end(), MAC_IA_SIZE, 0);
  const u8 pa[] = {0x06, 0x23, 0x0C, 0xA0, 0x32, 0x7C, 0x08, 0xA5, 0x22, 6, 0x48, 0x49, 0x80, 0x0A, 0x80, 0x00};
  c.insert(c.end(), pa, pa + sizeof pa);
  fuzzkit::WriteSeed("pdch-uplink", c);
}

void CheckIa(u8 vp_Result, t_mac_ImmediateAssignment& rp_Ia) {
  FUZZ_CHECK(macfuzz::Result(vp_Result), "IMMEDIATE ASSIGNMENT result");
  FUZZ_CHECK(rp_Ia.a_MobileAllocation[0] == 0xFF || rp_Ia.a_MobileAllocation[0] < MAC_IA_MA_SIZE,
             "Mobile Allocation beyond its 9 bytes");
  if (vp_Result != MAC_DEC_OK) return;
  if (rp_Ia.v_UpOrDw == 1 && rp_Ia.u_IA.s_DwIA.v_FIType == 1) {
    t_mac_MobileAllocation m;
    std::memset(&m, 0xFF, sizeof m);
    FUZZ_CHECK(macfuzz::Result(mac08_30DecodeCcchFreqParamsForDw(rp_Ia.u_IA.s_DwIA.a_FrequencyInfoAT, &m)),
               "raw downlink parameters");
    FUZZ_CHECK(macfuzz::Allocation(m), "allocation count");
  } else if (rp_Ia.v_UpOrDw == 0) {
    FUZZ_CHECK(macfuzz::Allocation(rp_Ia.u_IA.s_UpIA.s_MobileAllocationAT), "allocation count");
  }
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  macfuzz::Cell(in);
  const u8 vl_Select = in.Byte();
  t_mac_ImmediateAssignment ia;
  std::memset(&ia, 0xFF, sizeof ia);
  u8 m[MAC_IA_SIZE];
  macfuzz::Buffer(in, m, MAC_IA_SIZE);
  CheckIa(mac08_14DecodeCcchImmediateAssignment(m, MAC_IA_SIZE, &ia), ia);
  if ((vl_Select & 1) != 0) {
    macfuzz::Buffer(in, m, MAC_IA_SIZE);
    CheckIa(mac08_14DecodeCcchImmediateAssignment(m, MAC_IA_SIZE, &ia), ia);
  }
  if ((vl_Select & 2) != 0) {
    static u8 p[PA_SIZE];
    macfuzz::Buffer(in, p, PA_SIZE);
    t_mac_PdchAssignment pa;
    const u8 r = mac08_15DecodeCcchPdchAssignment(p, PA_SIZE, &pa);
    FUZZ_CHECK(macfuzz::Result(r), "PDCH ASSIGNMENT result");
    if (r == MAC_DEC_OK) {
      const t_mac_MobileAllocation& at =
          pa.v_UpOrDw == 1 ? pa.u_PA.s_DwIA.s_MobileAllocationAT : pa.u_PA.s_UpIA.s_MobileAllocationAT;
      FUZZ_CHECK(macfuzz::Allocation(at), "allocation count");
    }
  }
  return 0;
}
