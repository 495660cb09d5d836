// The packet system information decoders on any messages: a cell state
// (see macfuzzcell.h), then PSI1, one to eight PSI2 instances (a count,
// then 23 bytes each), PSI3, PSI13 and SI13 of 23 bytes. The merged PSI2
// rebuilds the cell's frequency parameters, as RR's update does. Checks: no
// crash, the results, the merge's limits and a well-formed cell allocation.
#include "macfuzzcell.h"

namespace {

enum : u32 { PSI_SIZE = 23 };

void WriteSeeds() {
  std::vector<u8> s = {8, 1, 0x01, 0x00, 2, 0, 0, 0};
  const u8 psi1[] = {0xC4, 0x00, 0x00, 0x00, 0x18, 0x80, 0xDE, 0x80, 0x00, 0x00, 0x00, 0x01, 0x12, 0x34,
                     0x00, 0xE3, 0x1A, 0x43, 0x00, 0x2B, 0x2B, 0x2B, 0x2B};
  s.insert(s.end(), psi1, psi1 + PSI_SIZE);
  s.push_back(2);
  // Two instances: reference lists 1 (ARFCN 20, 22) and 2, a cell
  // allocation, one mobile allocation.
  const u8 psi2a[] = {0x04, 0x40, 0x02, 0x81, 0x1C, 0x14, 0x28, 0x00, 0x14, 0x00, 0x0A, 0x60, 0x2B, 0x2B,
                      0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
  const u8 psi2b[] = {0x04, 0x80, 0x02, 0x90, 0x23, 0x8C, 0x1E, 0x00, 0x00, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
                      0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B};
  s.insert(s.end(), psi2a, psi2a + PSI_SIZE);
  s.insert(s.end(), psi2b, psi2b + PSI_SIZE);
  const u8 psi3[] = {0xC8, 0x00, 0x0A, 0x80};
  s.insert(s.end(), psi3, psi3 + 4);
  // Each message is read as PSI_SIZE bytes, so a short one is filled up to keep the next one
  // aligned: 4 given bytes and 19 of the usual 0x2B fill.
  s.insert(s.end(), PSI_SIZE - 4, 0x2B);
  const u8 psi13[] = {0x1C, 0x00, 0x25, 0x70, 0x0A, 0xB0, 0x00, 0x00, 0xA1, 0xE4, 0xC8, 0x44, 0x0C, 0x46};
  s.insert(s.end(), psi13, psi13 + sizeof psi13);
  s.insert(s.end(), PSI_SIZE - sizeof psi13, 0x2B);
  const u8 si13[] = {0x01, 0x06, 0x00, 0x90, 0x01, 0x46, 0x10, 0x00, 0x16, 0x1C, 0x99, 0x08, 0x81, 0x8C};
  s.insert(s.end(), si13, si13 + sizeof si13);
  s.insert(s.end(), PSI_SIZE - sizeof si13, 0x2B);
  fuzzkit::WriteSeed("psi-set", s);
}

// True when each slot after the counted frequencies holds MAC_FREQ_END, so no stale ARFCN follows
// the list. A full list has no such slot and passes. The u8 index needs MAC_NB_FREQ to stay below
// 256.
bool Terminated(const u16* pp_List) {
  const u8 n = mac05_CountFreq(pp_List);
  for (u8 i = n; i < MAC_NB_FREQ; ++i) {
    if (pp_List[i] != MAC_FREQ_END) return false;
  }
  return true;
}

}  // namespace

FUZZ_SEEDS(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  macfuzz::Cell(in);
  u8 m[PSI_SIZE];
  macfuzz::Buffer(in, m, PSI_SIZE);
  t_mac_DecodedPsi1 p1;
  // Stricter than macfuzz::Result: PSI1, like the PSI2 merge below, must decode to MAC_DEC_OK
  // whatever the bytes are.
  FUZZ_CHECK(mac08_05DecodePacketSystemInformation1(m, PSI_SIZE, &p1) == MAC_DEC_OK, "PSI1 result");
  FUZZ_CHECK(p1.v_T3168Value >= 1 && p1.v_T3168Value <= 8, "T3168 beyond its field");

  u8 instances[8][PSI_SIZE];
  // The merge is passed no count, so the unused entries stay null. The instances need separate
  // storage because they are all handed over in one call.
  const u8* pl_Given[8] = {};
  // The modulo comes before the addition, which keeps the count within 1 to 8 and the two arrays:
  // 0 gives 1, 7 gives 8, 8 gives 1 again.
  const u8 vl_Count = static_cast<u8>(in.Byte() % 8 + 1);
  for (u8 k = 0; k < vl_Count; ++k) {
    macfuzz::Buffer(in, instances[k], PSI_SIZE);
    pl_Given[k] = instances[k];
  }
  t_mac_DecodedPsi2 p2;
  FUZZ_CHECK(mac08_06DecodeSeveralInstancePsi2(pl_Given, PSI_SIZE, &p2) == MAC_DEC_OK, "PSI2 result");
  for (const t_mac_RefFreqStruct& r : p2.a_RefFreqList) {
    // 0xFF marks an unused slot, whose length is not looked at. A used one has a 4-bit number and
    // contents that fit their array.
    FUZZ_CHECK(r.v_RflNumber == 0xFF || (r.v_RflNumber < 16 && r.v_LengthRflContents <= MAC_RFL_CONTENTS),
               "reference list beyond its fields");
  }
  // Cleared first, so that what is checked below comes from the merged PSI2 and not from the cell
  // state set up at the start.
  mac05_15ResetFreqParam();
  mac05_16SaveFreqParam(p2.a_RefFreqList, p2.a_CellAllocation, p2.a_MaList);
  FUZZ_CHECK(Terminated(s_mac_CellInfo.a_CellAllocation), "cell allocation not closed");
  for (const t_mac_MobileAllocation& a : s_mac_CellInfo.a_MobileAllocations) {
    // A stored allocation that has a number must also name at least one frequency; the count check
    // alone would let an empty one through.
    FUZZ_CHECK(a.v_MaNumber == 0xFF || (macfuzz::Allocation(a) && a.v_NbFreq != 0), "stored allocation");
  }

  macfuzz::Buffer(in, m, PSI_SIZE);
  t_mac_DecodedPsi3 p3;
  mac08_08DecodePacketSystemInformation3(m, PSI_SIZE, &p3);
  FUZZ_CHECK(p3.v_Pmax < 32, "PMAX beyond its field");

  macfuzz::Buffer(in, m, PSI_SIZE);
  t_mac_DecodedPsi13 p13;
  FUZZ_CHECK(macfuzz::Result(mac08_09DecodePacketSystemInformation13(m, PSI_SIZE, &p13)), "PSI13 result");
  // Checked even when PSI13 was rejected, so the decoder has to leave a well-formed allocation on
  // its failure paths too.
  FUZZ_CHECK(macfuzz::Allocation(p13.s_GprsMobileAllocation), "PSI13 allocation");
  macfuzz::Buffer(in, m, PSI_SIZE);
  t_mac_DecodedSi13 s13;
  FUZZ_CHECK(macfuzz::Result(mac08_13DecodeBcchSystemInformation13(m, PSI_SIZE, &s13)), "SI13 result");
  return 0;
}
