// A received message's text objects, object names and object data of any
// content: each record is a kind byte, a length byte and that many UCS-2
// units (a name is followed by its data). The collections stay within
// their ten entries, every entry terminated, every stored name free of
// "/", "\" and "..", at most 43 bytes, and every block is released.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzzkit.h"
#include "mmscut.h"
#include "mmshook.h"
#include "rtkmsgtest.h"
#include "rtkpool.h"

void mms18_208S2M_Trace(u16, const char*) {}

namespace {

void CheckName(const char* n) {
  FUZZ_CHECK(std::memchr(n, 0, MMS_CUT_NAME) != nullptr, "name not terminated");
  FUZZ_CHECK(std::strchr(n, '/') == nullptr && std::strchr(n, '\\') == nullptr, "path separator in a name");
  FUZZ_CHECK(std::strstr(n, "..") == nullptr, "\"..\" in a name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  if (!rtkmsgtest::StartKernel()) std::abort();
  const u32 vl_Free = Rtk50_13AvailableDynPoolSize(26);
  gs_CutAddress = {};
  gs_CutMedia = {};
  fuzzkit::Input in(data, size);
  while (in.Left() > 2) {
    const u8 kind = in.Byte();
    const u8 n = in.Byte();
    std::vector<UCS2> text(n + 1u, 0);
    for (u8 i = 0; i < n && in.Left() > 1; ++i) text[i] = static_cast<UCS2>(in.Byte() | in.Byte() << 8);
    switch (kind % 4) {
      case 0: mms3_10_2ExtractTextObject(static_cast<u8>(1u << (kind >> 2 & 3)), text.data(), n); break;
      case 1: {
        char al_Address[64] = {};
        for (u8 i = 0; i < n && i < 63; ++i) al_Address[i] = static_cast<char>(text[i] | 1);
        mms3_10_6AddCutAddress(al_Address);
        break;
      }
      default: {
        const u8 d = in.Left() > 0 ? in.Byte() : 0;
        std::vector<u8> bytes;
        for (u8 i = 0; i < d && in.Left() > 0; ++i) bytes.push_back(in.Byte());
        const auto t = static_cast<Q7_E_OBJECT_TYPE>(kind >> 2 == 0 ? 400 : kind >> 2);
        if (kind % 4 == 2)
          mms3_10_3AddCutPicture(t, text.data(), bytes.data(), static_cast<u32>(bytes.size()), kind & 0x80);
        else
          mms3_10_4AddCutSound(t, text.data(), bytes.data(), static_cast<u32>(bytes.size()), kind & 0x80);
      }
    }
  }
  FUZZ_CHECK(gs_CutAddress.v_NumberOfENumber <= 10 && gs_CutAddress.v_NumberOfEMail <= 10 &&
                 gs_CutAddress.v_NumberOfEUrl <= 10,
             "more than ten addresses");
  FUZZ_CHECK(gs_CutMedia.v_NumberOfPicture <= 10 && gs_CutMedia.v_NumberOfSound <= 10, "more than ten objects");
  for (u8 i = 0; i < 10; ++i) {
    FUZZ_CHECK(std::memchr(gs_CutAddress.a_ENumber[i], 0, 43) && std::memchr(gs_CutAddress.a_EMail[i], 0, 52) &&
                   std::memchr(gs_CutAddress.a_EUrl[i], 0, 141),
               "address not terminated");
    if (i < gs_CutMedia.v_NumberOfPicture) CheckName(gs_CutMedia.a_PictureName[i]);
    if (i < gs_CutMedia.v_NumberOfSound) CheckName(gs_CutMedia.a_SoundName[i]);
  }
  mms3_66ExtractableMediaMemoryFree();
  FUZZ_CHECK(Rtk50_13AvailableDynPoolSize(26) == vl_Free, "blocks left");
  return 0;
}
