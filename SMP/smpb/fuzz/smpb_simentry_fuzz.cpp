// SIM phonebook entries as the phonebook supervisor hands them to the
// copies: any number text, bearer capability, alphabet and name bytes,
// into any number slot. A refused entry gives a cause; an accepted one is
// a card whose fields stay within their sizes and that encodes within a
// card file.
// Input: the slot byte (1 to 3), then the entry's bytes.
#include <cstring>

#include "fuzzkit.h"
#include "smbint.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzkit::Input in(data, size);
  const u8 vl_Slot = static_cast<u8>(in.Byte() % 3 + 1);
  std::vector<u8> b = in.Rest();
  t_spd_RecordAppi e;
  std::memset(&e, 0xFF, sizeof e);
  if (!b.empty()) std::memcpy(&e, b.data(), b.size() < sizeof e ? b.size() : sizeof e);
  t_smb_RecordSmartMapi c;
  const u8 r = smb6_20SimEntryToCard(&e, vl_Slot, &c);
  if (r != 0xFF) {
    FUZZ_CHECK(r == SMPB_CAUSE_EMPTY, "unexpected cause");
    return 0;
  }
  const char* n = c.a_Number[vl_Slot - 1].s_PhoneNum.a_PhoneNumber;
  FUZZ_CHECK(strnlen(n, sizeof c.a_Number[0].s_PhoneNum.a_PhoneNumber) < sizeof c.a_Number[0].s_PhoneNum.a_PhoneNumber,
             "number without its end");
  FUZZ_CHECK(c.a_Name[1] <= SMPB_NAME_CHARS, "name past its field");
  u8 file[SMPB_FILE_SIZE];
  u16 len = 0;
  if (smb2_14EncodingMapiToFmm(&c, &len, file, 0) == SMPB_DONE) {
    FUZZ_CHECK(len <= SMPB_FILE_SIZE, "card file too long");
    t_smb_RecordSmartMapi back;
    FUZZ_CHECK(smb2_13EncodingFmmToMapi(file, len, &back) == SMPB_DONE, "card not read back");
  }
  return 0;
}
