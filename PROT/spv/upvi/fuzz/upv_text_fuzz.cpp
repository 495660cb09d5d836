// Texts from the SIM and the air: packed and unpacked GSM text, SIM alpha
// fields in every coding (UCS2 0x80, 0x81, 0x82 as the SIM stores them),
// message coding schemes and language codes; what is read is written back.
#include <vector>

#include "upvfuzz.h"
#include "upvi.h"

namespace {

enum : u16 { TEXT_MAX = 300 };

void GsmText(const std::vector<u8>& rp_Field, u8 vp_Dcs) {
  const u16 n = static_cast<u16>(rp_Field.size());
  const u16 vl_Characters = vp_Dcs == UPV_DCS_PACKED ? static_cast<u16>(n * 8 / 7) : n;
  u8 al_Pcc[TEXT_MAX + 1];
  upv0_12AllGsmFormatsToPCCFormat(rp_Field.data(), vl_Characters, al_Pcc, TEXT_MAX, vp_Dcs);
  u8 al_Gsm[TEXT_MAX];
  upv0_13PCCFormattoAllGsmFormats(al_Pcc, al_Gsm, sizeof al_Gsm, vp_Dcs);
  upv0_13PCCFormattoAllGsmFormats(al_Pcc, nullptr, static_cast<u16>(n / 2), vp_Dcs);
}

void AlphaField(const std::vector<u8>& rp_Field) {
  const u16 n = static_cast<u16>(rp_Field.size());
  u8 al_Text[TEXT_MAX + 1] = {};  // an unknown coding writes nothing
  const u8 vl_Coding = upv0_8DecodGsmFormat(rp_Field.data(), n, al_Text, TEXT_MAX);
  u8 al_Back[TEXT_MAX];
  const u8 vl_Alphabet = vl_Coding == UPV_ALPHABET_UCS2 ? rp_Field[0] : u8{UPV_ALPHABET_NONE};
  upv0_9DecodStringFormat(vl_Alphabet, al_Text, TEXT_MAX, al_Back, static_cast<u16>(n > 0 ? n : 1));
  if (vl_Coding != UPV_ALPHABET_UCS2) return;
  // Callers hand only UCS2 fields (0x80-0x82) to these.
  u8 al_Appi[TEXT_MAX];
  upv5_2AllUcs2RecStrToUcs2RecStrType80(al_Appi, rp_Field.data(), sizeof al_Appi, n);
  upv5_5GetLengthUcs2RecStrInChar(rp_Field.data(), n);
  upv5_3Ucs2RecStrToUcs2AppiStr(al_Appi, rp_Field.data() + 1, sizeof al_Appi, static_cast<u16>(n - 1),
                                rp_Field[0]);
  upv5_4AppiToUcs2WithoutTypeByte(al_Back, al_Appi, sizeof al_Back, sizeof al_Appi);
  upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(al_Back, al_Appi, sizeof al_Back, sizeof al_Appi);
  for (u16 i = 0; i + 1 < n; i += 2)
    upv5_13GetPCCAlphabeticalWeight(static_cast<u16>(rp_Field[i] << 8 | rp_Field[i + 1]));
}

void CodingAndLanguage(const std::vector<u8>& rp_Field) {
  t_upv_DataCodingScheme sl_Dcs;
  upv0_83DcsDecoding(rp_Field.empty() ? 0 : rp_Field[0], &sl_Dcs);
  for (size_t i = 0; i + 1 < rp_Field.size(); i += 2) {
    u16 vl_Code = static_cast<u16>(rp_Field[i] << 8 | rp_Field[i + 1]);
    u8 vl_Language;
    upv0_91DecodLanguage(&vl_Code, &vl_Language, UPV_LANG_FROM_SIM);
  }
}

}  // namespace

int upv_FuzzText(const uint8_t* pp_Data, size_t vp_Size) {
  if (vp_Size < 1 || vp_Size > 512) return 0;
  // The field in a block of its exact length, so that a read past it is seen.
  const std::vector<u8> vl_Field(pp_Data + 1, pp_Data + vp_Size);
  switch (pp_Data[0] % 4) {
    case 0: GsmText(vl_Field, UPV_DCS_PACKED); break;
    case 1: GsmText(vl_Field, UPV_DCS_UNPACKED); break;
    case 2: AlphaField(vl_Field); break;
    default: CodingAndLanguage(vl_Field); break;
  }
  return 0;
}
