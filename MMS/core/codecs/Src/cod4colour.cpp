// Colour texts of the SMIL layout and the decoders' status maps.
#include "cod0int.h"
#include "mmsglobals.h"

namespace {

// Converts colours between SMIL text and RGB565, and decoder statuses into engine ones. The
// per-format mapping functions pass their table to Map, which returns the result of the first
// matching row, or V3_EUnknownError for an unlisted status. A colour name is first replaced by its
// "#RRGGBB" text, so names and hex texts go through the same digit parser.
V3_ESTATUS Map(const COD_STATUS_TABLE& aTable, int aStatus) {
  for (u8 i = 0; i < aTable.count; ++i)
    if (aTable.rows[i].status == aStatus) return aTable.rows[i].result;
  return V3_EUnknownError;
}

int HexDigit(UCS2 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

V3_ESTATUS MapGIFError(int aStatus) { return Map(cod_GifMap, aStatus); }
V3_ESTATUS MapJPEGError(int aStatus) { return Map(cod_JpegMap, aStatus); }
V3_ESTATUS MapPNGError(int aStatus) { return Map(cod_PngMap, aStatus); }
V3_ESTATUS MapWBMPError(int aStatus) { return Map(cod_WbmpMap, aStatus); }
V3_ESTATUS MapBMPError(int aStatus) { return Map(cod_BmpMap, aStatus); }

V3_ESTATUS GetColorFromColorStr(const UCS2* apColorStr, COLOR* apColor) {
  if (apColor == nullptr) return V3_EOutOfMemory;
  if (apColorStr == nullptr) return V3_EInvalidCharacters;
  UCS2 al_Text[8];
  const UCS2* pl_Hex = apColorStr;
  if (apColorStr[0] != '#') {
    const COD_COLOUR_NAME* pl_Found = nullptr;
    for (const COD_COLOUR_NAME& n : cod_ColourNames)
      if (CompareCaseInSensitiveStr(apColorStr, n.name) == V3_EMatchFound) pl_Found = &n;
    if (pl_Found == nullptr) return V3_EInvalidCharacters;
    // The eighth character is the terminator; the u8 cast keeps the widening to UCS2 unsigned.
    for (int i = 0; i < 8; ++i) al_Text[i] = static_cast<u8>(pl_Found->text[i]);
    pl_Hex = al_Text;
  }
  u8 al_Rgb[3];
  for (int i = 0; i < 3; ++i) {
    const int vl_High = HexDigit(pl_Hex[1 + 2 * i]);
    // Tested before the next character is read, so a short text such as "#12" stops at its
    // terminator.
    if (vl_High < 0) return V3_EInvalidCharacters;
    const int vl_Low = HexDigit(pl_Hex[2 + 2 * i]);
    if (vl_Low < 0) return V3_EInvalidCharacters;
    al_Rgb[i] = static_cast<u8>(vl_High << 4 | vl_Low);
  }
  *apColor = static_cast<COLOR>(((al_Rgb[0] & 0xF8) << 8) | ((al_Rgb[1] & 0xFC) << 3) | (al_Rgb[2] >> 3));
  return V3_ENoError;
}

V3_ESTATUS GetColorStrFromColor(COLOR aColor, UCS2** appColorStr) {
  if (appColorStr == nullptr) return V3_EBadArgument;
  UCS2* pl_Text = CreateString(7);
  if (pl_Text == nullptr) return V3_EOutOfMemory;
  // Widens 5 and 6 bits to 0..255, rounding down, so a round trip need not give the same text:
  // "#FF8000" is stored as 0xFC00 and comes back as "#FF8100".
  const u32 al_Rgb[3] = {(aColor >> 11) * 255u / 31, ((aColor >> 5) & 63) * 255u / 63, (aColor & 31) * 255u / 31};
  static const char kDigits[] = "0123456789ABCDEF";
  pl_Text[0] = '#';
  for (int i = 0; i < 3; ++i) {
    pl_Text[1 + 2 * i] = static_cast<UCS2>(kDigits[al_Rgb[i] >> 4]);
    pl_Text[2 + 2 * i] = static_cast<UCS2>(kDigits[al_Rgb[i] & 15]);
  }
  *appColorStr = pl_Text;
  return V3_ENoError;
}
