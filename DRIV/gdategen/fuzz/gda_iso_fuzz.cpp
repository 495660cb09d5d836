// Outside texts read by the date library: ISO 8601 date-times and zone
// designators (from the network, files and the PC), any bytes and any
// claimed length up to the input's size.
// Input: byte 0 bit 0 selects the zone reader, bit 1 drops the current
// date-time; the rest is the text.
#include <cstring>
#include <vector>

#include "fuzzgd.h"
#include "gda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  din3_GdClearReports();
  const u8 vl_Mode = data[0];
  // An exact-size copy, so that a read past the given length is caught.
  std::vector<char> vl_Text(data + 1, data + size);
  const u16 vl_Length = static_cast<u16>(vl_Text.size() > 0xFFFF ? 0xFFFF : vl_Text.size());
  if (vl_Mode & 1) {
    t_gda_TimeZone sl_Zone{0};
    const u8 r = gda3_35Iso8601ToTimeZone(vl_Text.data(), &vl_Length, &sl_Zone);
    FUZZ_CHECK(r <= GDA_ISO_MALFORMED || vl_Text.empty(), "zone result");
  } else {
    const t_gda_DateBitField sl_Now = gda_MakeDate(2007, 6, 15, 9, 0);
    t_gda_DateBitField sl_Date{};
    u8 vl_Type = 0;
    const u8 r = gda3_33Iso8601ToDateBitField(vl_Text.data(), &vl_Length, (vl_Mode & 2) ? nullptr : &sl_Now,
                                              &sl_Date, &vl_Type);
    FUZZ_CHECK(r <= GDA_ISO_MALFORMED || vl_Text.empty(), "date result");
    if (r == GDA_ISO_OK || r == GDA_ISO_NO_CURRENT_DATE) {
      FUZZ_CHECK(gda3_08DateBitFieldValidity(&sl_Date) == 1, "a date read is valid");
      char vl_Out[GDA_ISO8601_OUT_SIZE];
      u16 vl_OutLength = 0;
      FUZZ_CHECK(gda3_32DateBitFieldToIso8601(&sl_Date, vl_Type, vl_Out, &vl_OutLength) == GDA_ISO_OK, "written");
    }
  }
  fuzzkit_CheckNoBlockingReport();
  return 0;
}
