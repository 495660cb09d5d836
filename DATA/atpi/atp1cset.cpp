// The interpreter's two converters between the phone's texts and the PC's
// character set (+CSCS), over the conversion library.
#include <cstring>

#include "atp9int.h"
#include "din3gd.h"
#include "dmn.h"
#include "upvi.h"

// Converts texts between the phone's alphabets and the character set that the PC has selected.
// Both converters read that setting through atp1_142GetUpvCharSet, pass the text to
// dmn2_00ConvertString and release its result once it is copied or refused. They differ when room
// is short: towards the PC the text is cut and v_atp_ResultCut is set, towards the phone the call
// fails with ATP_ERROR. The flag is only set here, not cleared, so an earlier cut stays visible.
u8 atp1_142GetUpvCharSet() {
  switch (atp_GetField(ATP_BLOCK_BITS2, ATP_SHIFT_CHARSET, 2)) {
    case 0: return DMN_GSM;
    case 1: return DMN_ASCII_IRV;
    case 2: return DMN_UCS2;
    default:
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, ATP_GD_CHARSET);
      return DMN_GSM;
  }
}

char* atp1_134CharSetConvertMEtoTE(char* pp_Out, const u8* pp_Text, u8 vp_Alphabet, u16 vp_Room) {
  if (vp_Room == 0) {
    v_atp_ResultCut = 1;
    return pp_Out;
  }
  const u8 vl_Pc = atp1_142GetUpvCharSet();
  t_dmn_String sl_Source{};
  if (vp_Alphabet == DMN_UCS2) {
    // The first byte counts characters, not bytes, and the text starts after it.
    sl_Source = {const_cast<u8*>(pp_Text + 1), pp_Text[0], DMN_UCS2};
  } else {
    // A NUL-ended text: in a two-byte format, the whole characters before
    // the first zero byte.
    const u8 vl_Format = vp_Alphabet == 255 ? vl_Pc : vp_Alphabet == 0 ? u8{DMN_GSM} : vp_Alphabet;
    const size_t vl_Len = std::strlen(reinterpret_cast<const char*>(pp_Text)) / dmn2_102CharacterLength(vl_Format);
    // An overlong text is held at one above the maximum, so that narrowing to 16 bits cannot make
    // it look short: 65540 would otherwise become 4.
    sl_Source = {const_cast<u8*>(pp_Text), static_cast<u16>(vl_Len > DMN_MAX_LENGTH ? DMN_MAX_LENGTH + 1 : vl_Len),
                 vl_Format};
  }
  t_dmn_ConvertedString* pl_Result = dmn2_00ConvertString(&sl_Source, vl_Pc, DMN_MODE_PLAIN);
  // No route counts as a failure only when there was something to convert; an empty source passes.
  if (pl_Result == nullptr || (pl_Result->v_Status == DMN_NO_ROUTE && sl_Source.v_Length != 0)) {
    dmn2_01DesallocConvertString(pl_Result);
    v_atp_ResultCut = 1;
    *pp_Out = 0;
    return pp_Out;
  }
  char* pl_End = pp_Out;
  if (pl_Result->v_Length != 0) {
    if (dmn2_102CharacterLength(vl_Pc) == 1) {
      // Measured first: the writer pads what it is given with 0xFF.
      u16 n = upv0_15AsciiToGsmFormat(pl_Result->p_String, nullptr, 0xFFFF);
      // One byte of the room is reserved for the NUL: a room of 20 takes at most 19 bytes.
      if (n > vp_Room - 1) {
        n = static_cast<u16>(vp_Room - 1);
        v_atp_ResultCut = 1;
      }
      n = upv0_15AsciiToGsmFormat(pl_Result->p_String, reinterpret_cast<u8*>(pp_Out), n);
      pl_End = pp_Out + n;
    } else {
      u32 n = 2u * pl_Result->v_Length;
      if (n > static_cast<u32>(vp_Room - 1)) {
        // Rounded down to an even count so that no two-byte character is split: a room of 10
        // leaves 9 bytes, of which 8 are used.
        n = (vp_Room - 1u) & ~1u;
        v_atp_ResultCut = 1;
      }
      std::memcpy(pp_Out, pl_Result->p_String, n);
      pl_End = pp_Out + n;
    }
    *pl_End = 0;
  }
  dmn2_01DesallocConvertString(pl_Result);
  return pl_End;
}

u8 atp1_135CharSetConvertTEtoME(u8* pp_Out, u8* pp_Format, const u8* pp_Text, u16 vp_Length, u8 vp_Purpose,
                                u16 vp_Room) {
  const u8 vl_Pc = atp1_142GetUpvCharSet();
  if (vp_Room == 0) return ATP_ERROR;
  // Cleared before the source is read, so a later failure leaves an empty text; pp_Text must
  // therefore not share storage with pp_Out.
  pp_Out[0] = 0;
  const t_dmn_String sl_Source = {const_cast<u8*>(pp_Text), vp_Length, vl_Pc};
  t_dmn_ConvertedString* pl_Result = dmn2_00ConvertString(&sl_Source, DMN_GSM, DMN_MODE_PLAIN);
  if (pl_Result == nullptr) return ATP_ERROR;
  bool vl_Ucs2 = false;
  // A phonebook text from a UCS2 PC stays UCS2 unless its GSM conversion is exact; for other
  // purposes an inexact conversion is accepted and UCS2 is kept only when there is no route.
  if (vl_Pc == DMN_UCS2)
    vl_Ucs2 = vp_Purpose == ATP_PURPOSE_PHONEBOOK ? pl_Result->v_Status != DMN_EXACT
                                                   : pl_Result->v_Status == DMN_NO_ROUTE;
  u8 vl_Format = pl_Result->v_Format;
  u32 n = 0;
  if (vl_Ucs2) {
    // Kept as a counted UCS2 string: the count, then the PC's characters.
    n = 2u + 2u * vp_Length;
    // Ten characters take 2 + 20 bytes and the NUL, so they need a room of 23.
    if (n + 1 > vp_Room) {
      dmn2_01DesallocConvertString(pl_Result);
      return ATP_ERROR;
    }
    // The count takes two bytes, high byte first, unlike the single count byte that
    // atp1_134CharSetConvertMEtoTE reads: 300 is stored as 0x01 0x2C.
    pp_Out[0] = static_cast<u8>(vp_Length >> 8);
    pp_Out[1] = static_cast<u8>(vp_Length);
    if (vp_Length != 0) std::memcpy(pp_Out + 2, pp_Text, 2u * vp_Length);
    vl_Format = DMN_UCS2;
  } else if (pl_Result->v_Status == DMN_NO_ROUTE) {
    dmn2_01DesallocConvertString(pl_Result);
    return ATP_ERROR;
  } else {
    // An SMS text from a PC set that is not UCS2 reports DMN_FORMAT_NONE in place of the
    // converter's format; the stored bytes are not affected.
    if (vp_Purpose == ATP_PURPOSE_SMS && vl_Pc != DMN_UCS2) vl_Format = DMN_FORMAT_NONE;
    if (pl_Result->v_Length + 1u > vp_Room) {
      dmn2_01DesallocConvertString(pl_Result);
      return ATP_ERROR;
    }
    // The commercial at comes from UCS2 as 0x80, the phone's own code of
    // it; the writer takes the alphabet's 0x00 for it.
    for (u16 k = 0; k < pl_Result->v_Length; ++k)
      if (pl_Result->p_String[k] == 0x80) pl_Result->p_String[k] = 0x00;
    n = upv0_14GsmToAsciiFormat(pl_Result->p_String, pl_Result->v_Length, pp_Out, static_cast<u16>(vp_Room - 1));
  }
  pp_Out[n] = 0;
  *pp_Format = vl_Format;
  dmn2_01DesallocConvertString(pl_Result);
  return ATP_OK;
}
