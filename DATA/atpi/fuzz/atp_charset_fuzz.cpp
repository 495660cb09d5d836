// Texts between the phone and the PC through the interpreter's converters:
// any +CSCS value, phone texts (a UCS2 record or a NUL-ended text of any
// alphabet) to the PC, PC texts of any purpose to the phone, into buffers
// of any size. Input: +CSCS value, direction, alphabet or purpose, room
// (a byte), then the text. Checks: nothing written past the room, the end
// returned inside it and NUL-ended, a clear result, the pools unchanged.
#include <cstring>
#include <vector>

#include "atp9int.h"
#include "atprig.h"
#include "fuzzkit.h"
#include "hfda.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool s_Started = [] {
    atprig::Start();
    return true;
  }();
  (void)s_Started;
  fuzzkit::Input in(data, size);
  u8* pl_Bits2 = hfd2_30ReadBlockNameInRamImage(ATP_BLOCK_BITS2);
  FUZZ_CHECK(pl_Bits2 != nullptr, "no settings block");
  pl_Bits2[1] = static_cast<u8>((pl_Bits2[1] & 0x3F) | (in.Byte() & 3) << 6);
  const u8 vl_Direction = in.Byte() & 1;
  const u8 vl_Kind = in.Byte();
  const u16 vl_Room = in.Byte();
  std::vector<u8> text = in.Rest();
  const u32 vl_Held = atprig::HeldBlocks();
  // The output buffer is exactly the room given, so a write past it is caught.
  std::vector<u8> out(vl_Room);
  if (vl_Direction == 0) {
    const u8 ka_Alphabets[] = {0, 2, 4, 6, 255, 7};
    const u8 vl_Alphabet = ka_Alphabets[vl_Kind % sizeof ka_Alphabets];
    if (vl_Alphabet == 2) {
      // A record: its count byte bounded by what follows.
      if (text.empty()) text.push_back(0);
      text[0] = static_cast<u8>(std::min<size_t>(text[0], (text.size() - 1) / 2));
    } else {
      text.push_back(0);
    }
    text.shrink_to_fit();
    v_atp_ResultCut = 0;
    char* pl_Out = reinterpret_cast<char*>(out.data());
    char* pl_End = atp1_134CharSetConvertMEtoTE(pl_Out, text.data(), vl_Alphabet, vl_Room);
    FUZZ_CHECK(pl_End >= pl_Out && (vl_Room == 0 ? pl_End == pl_Out : pl_End < pl_Out + vl_Room), "end outside");
    if (vl_Room != 0 && pl_End != pl_Out) FUZZ_CHECK(*pl_End == 0, "no NUL");
    v_atp_ResultCut = 0;
  } else {
    const u8 ka_Purposes[] = {ATP_PURPOSE_SMS, ATP_PURPOSE_PHONEBOOK, 0};
    const u8 vl_Purpose = ka_Purposes[vl_Kind % sizeof ka_Purposes];
    text.shrink_to_fit();
    const u8 vl_Width = atp1_142GetUpvCharSet() == 2 ? 2 : 1;
    const u16 vl_Length = static_cast<u16>(text.size() / vl_Width);
    u8 vl_Format = 0xEE;
    const u8 r = atp1_135CharSetConvertTEtoME(out.data(), &vl_Format, text.data(), vl_Length, vl_Purpose, vl_Room);
    FUZZ_CHECK(r == ATP_OK || r == ATP_ERROR, "unclear result");
    if (r == ATP_OK) {
      FUZZ_CHECK(vl_Format == 0 || vl_Format == 2 || vl_Format == 4, "format");
      FUZZ_CHECK(std::memchr(out.data(), 0, out.size()) != nullptr || vl_Format == 2, "no NUL");
    }
  }
  FUZZ_CHECK(atprig::HeldBlocks() == vl_Held, "pool blocks kept");
  return 0;
}
