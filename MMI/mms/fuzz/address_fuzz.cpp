// Address lists of a received message of any content (UCS-2), split into
// the recipient table on top of what it holds, then every check on each
// address and on the raw text, the own-number removal and the subject cut.
// Slots stay terminated within 52 bytes, stored ones packed after removal.
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmshook.h"
#include "mmsvalid.h"

void mms18_208S2M_Trace(u16, const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192 || size < 2) return 0;
  gs_Recipients = {};
  gs_FromData = {};
  const u8 vl_Type = static_cast<u8>(data[0] % 4);
  const u8 vl_Own = static_cast<u8>(data[1] % 20);
  std::vector<UCS2> vl_List((size - 2) / 2 + 1, 0);
  for (size_t i = 0; i + 1 < size - 2; i += 2) vl_List[i / 2] = static_cast<UCS2>(data[2 + i] | data[3 + i] << 8);
  mms3_45GetToListInMessage(vl_List.data(), vl_Type);
  mms3_45GetToListInMessage(vl_List.data(), MMS_RECIPIENT_CC);
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i) {
    FUZZ_CHECK(std::memchr(gs_Recipients.s_RecipientsAddress[i], 0, MMS_ADDRESS_LEN) != nullptr, "slot not terminated");
    const char* a = gs_Recipients.s_RecipientsAddress[i];
    mms3_302ValidateMMSAddress(a);
    mms3_308ValidateIPv4(a);
    mms3_309ValidateIPv6(a);
    mms3_310ValidateEscapeValue(a);
    t_MmsAddress sl_Address{};
    std::memcpy(sl_Address.a_Data, a, sizeof sl_Address.a_Data);
    mms3_47CheckAddressType(&sl_Address);
  }
  std::vector<char> vl_Text(reinterpret_cast<const char*>(data), reinterpret_cast<const char*>(data) + size);
  vl_Text.push_back(0);
  mms3_302ValidateMMSAddress(vl_Text.data());
  std::memcpy(gs_FromData.a_From, vl_Text.data(), size < sizeof gs_FromData.a_From - 1 ? size : sizeof gs_FromData.a_From - 1);
  gs_FromData.v_Length = vl_Own;
  mms3_150CheckMmsReplyAllOwnNum();
  bool vl_Gap = false;
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i) {
    FUZZ_CHECK(!(vl_Gap && gs_Recipients.v_IsStored[i]), "stored slot after a free one");
    vl_Gap = vl_Gap || !gs_Recipients.v_IsStored[i];
  }
  char al_Subject[MMS_SUBJECT_LEN + 1] = {};
  std::memcpy(al_Subject, data, size < MMS_SUBJECT_LEN ? size : MMS_SUBJECT_LEN);
  mms3_213CutSubjectByLength("RE:", al_Subject, MMS_SUBJECT_LEN);
  FUZZ_CHECK(3 + strnlen(al_Subject, sizeof al_Subject) <= MMS_SUBJECT_LEN, "subject over its field");
  return 0;
}
