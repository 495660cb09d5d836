// RR's decoder of frequency elements (cell allocation, BA lists, frequency
// lists of assignments): a header byte chooses the band configuration, the
// element type and the list's capacity; the rest is the element, up to the
// 131 octets a message can carry. The decoded list is then appended to a
// half-full BA list and filtered by band.
#include <cstring>
#include <vector>

#include "fixture.h"
#include "fuzzgd.h"
#include "fuzzkit.h"
#include "rrm0int.h"

namespace {

const u8 ka_Bands[] = {
    RRM_BAND_PGSM, RRM_BAND_EGSM, RRM_BAND_DCS, RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS,
    RRM_BAND_MULTI | RRM_BAND_850 | RRM_BAND_PCS, RRM_BAND_MULTI | RRM_BAND_EGSM | RRM_BAND_DCS | RRM_BAND_PCS, 0,
    RRM_BAND_PCS,
};
constexpr T_radio_freq_no GUARD = 0xBEEF;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  fixture_PowerOn();
  const u8 h = in.Byte();
  v_rrm_ConfigFreqBand = ka_Bands[h & 7];
  const u8 vl_Type = h >> 3 & 1;
  const u8 vl_Capacity = in.Byte();
  std::vector<u8> ie = in.Bytes(131);
  std::vector<T_radio_freq_no> l(vl_Capacity + 1u, RRM_ARFCN_NONE);
  l[vl_Capacity] = GUARD;
  rrm57_22DecodeFreqList(ie.data(), static_cast<u8>(ie.size()), l.data(), vl_Capacity, vl_Type, h >> 4 & 0x0F,
                         h >> 7);
  FUZZ_CHECK(l[vl_Capacity] == GUARD, "written past the list");
  u8 n = 0;
  while (n < vl_Capacity && l[n] != RRM_ARFCN_NONE) {
    FUZZ_CHECK((l[n] & 0x7FFF) <= 1023, "not an ARFCN");
    ++n;
  }

  T_radio_freq_no* ba = s_rrm_IdleBaCells.rf_nei_cell_channels;
  for (u8 i = 0; i < RRM_BA_SIZE; ++i) ba[i] = i < 16 ? static_cast<T_radio_freq_no>(i + 1) : RRM_ARFCN_NONE;
  rrm57_28DecodeAndAddFreqList(ie.data(), static_cast<u8>(ie.size()), ba, RRM_BA_SIZE, vl_Type);
  for (u8 i = 0; i < 16; ++i) FUZZ_CHECK(ba[i] != RRM_ARFCN_NONE, "appending lost an entry");
  const u8 vl_Kept = rrm57_53RemoveUnsupportedARFCNs(ba, RRM_BA_SIZE);
  FUZZ_CHECK(vl_Kept <= RRM_BA_SIZE, "band filter count");
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
