// User data of short messages: the header's concatenation and special
// indication, the raw form (as received) and the basic form (PCC text,
// 8-bit {0, length, bytes}, application UCS2), and back.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "sms.h"
#include "spvmsgi.h"

namespace {
enum : u32 { GD_UCS2_CODING = 0x63040500 };
enum : u8 { MAX_OCTETS = 140, MAX_SEPTETS = 160 };

// The header of a TP-UD of vp_Octets octets, when its length fits in them.
bool Header(const u8* pp_Ud, u16 vp_Octets, t_SmsUdhDecode* pp_Decoded) {
  // The header's first octet doesn't count itself, so a value of 5 needs 6 octets. The check comes
  // first because the decoder gets only a pointer, no length.
  if (vp_Octets == 0 || pp_Ud[0] + 1u > vp_Octets) return false;
  return sms2_34DecodeSmsUdh(pp_Decoded, pp_Ud);
}
}  // namespace

// Turns the length octet into octets on the wire. GSM counts 7-bit septets, rounded up to whole
// octets: 160 gives 1127 >> 3 = 140. Other alphabets already count octets.
u8 spm4_010UdOctets(u8 vp_Alphabet, u8 vp_Udl) {
  return vp_Alphabet == UPV_ALPHABET_GSM ? static_cast<u8>((7u * vp_Udl + 7) >> 3) : vp_Udl;
}

// pp_EncodedSms starts at the length octet, and pp_UserData must hold SPM_UD_MAX bytes. Both
// outputs are cleared before the checks, so a false return leaves them zeroed.
bool spm4_100DecodeUDHAndUDInBasicFormat(const u8* pp_EncodedSms, u16 vp_Length, u8 vp_Alphabet, u8 vp_Unpack,
                                         u8 vp_UDHI, t_spm_ConcatInfo* pp_ConcatInfo, char* pp_UserData,
                                         u8 vp_UpdateGlobalDataOrNot) {
  std::memset(pp_ConcatInfo, 0, sizeof *pp_ConcatInfo);
  std::memset(pp_UserData, 0, SPM_UD_MAX);
  if (vp_Length == 0) return false;
  const u8 vl_Udl = pp_EncodedSms[0];
  const u16 vl_Octets = spm4_010UdOctets(vp_Alphabet, vl_Udl);
  // The second bound leaves room for the length octet that the raw copy puts in front of the data.
  if (1u + vl_Octets > vp_Length || vl_Octets > SPM_UD_MAX - 1) return false;
  const u8* pl_Ud = pp_EncodedSms + 1;
  t_SmsUdhDecode sl_Udh;
  // A header that fails to decode isn't an error: the text is still converted, with the
  // concatenation info left at zero.
  if (vp_UDHI && vl_Udl > 0 && Header(pl_Ud, vl_Octets, &sl_Udh)) {
    // A total of 1 counts as a single message. Only the low 8 bits of the reference are kept.
    if (sl_Udh.v_ConcatPresent && sl_Udh.v_ConcatTotal > 1)
      *pp_ConcatInfo = {1, static_cast<u8>(sl_Udh.v_ConcatRef), sl_Udh.v_ConcatTotal, sl_Udh.v_ConcatSeq};
    // The shared entry 0 changes only when the caller passes exactly 1. A count of 0 turns the
    // indication off, and bit 7 of the type selects storing.
    if (sl_Udh.v_SpecialPresent && vp_UpdateGlobalDataOrNot == 1) {
      t_spm_SpecialMsg& e = a_spm_SpecialMsg[0];
      e.v_WaitingIndication = sl_Udh.v_SpecialCount != 0 ? SPM_WI_ACTIVE : SPM_WI_INACTIVE;
      e.v_NbMsgWaiting = sl_Udh.v_SpecialCount;
      e.v_MsgToBeStored = sl_Udh.v_SpecialType & 0x80 ? SPM_STORE : SPM_DISCARD;
    }
  }
  if (vl_Udl == 0) return true;
  if (vp_Unpack == SPM_UD_RAW) {
    std::memcpy(pp_UserData, pp_EncodedSms, 1u + vl_Octets);
    return true;
  }
  u8* pl_Out = reinterpret_cast<u8*>(pp_UserData);
  switch (vp_Alphabet) {
    case UPV_ALPHABET_GSM:
      upv0_12AllGsmFormatsToPCCFormat(pl_Ud, std::min<u16>(vl_Udl, MAX_SEPTETS), pl_Out, MAX_SEPTETS, UPV_DCS_PACKED);
      break;
    case UPV_ALPHABET_UCS2: upv5_3Ucs2RecStrToUcs2AppiStr(pl_Out, pl_Ud, SPM_UD_MAX, vl_Octets, UPV_UCS2_80); break;
    default:
      pl_Out[0] = 0;
      // Two bytes are held back for the 0 marker and this length.
      pl_Out[1] = static_cast<u8>(std::min<u16>(vl_Octets, SPM_UD_MAX - 2));
      std::memcpy(pl_Out + 2, pl_Ud, pl_Out[1]);
      break;
  }
  return true;
}

// pp_Out gets the length octet, then up to 140 octets. The length counts septets for GSM, octets
// otherwise.
bool spm4_005EncodeUDHAndUDFromBasicFormat(u8* pp_Out, u8 vp_Alphabet, const t_spm_ConcatInfo* /*pp_ConcatInfo*/,
                                           const char* pp_Text) {
  const u8* t = reinterpret_cast<const u8*>(pp_Text);
  switch (vp_Alphabet) {
    case UPV_ALPHABET_UCS2: {
      // Text without a UCS2 tag byte is reported and refused before pp_Out is touched.
      if (t[0] < UPV_UCS2_80 || t[0] > UPV_UCS2_82) {
        din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_UCS2_CODING);
        return false;
      }
      u8 al_Rec[1 + MAX_OCTETS];
      upv5_6Ucs2AppiStrToUcs2RecStrType80WithLength(al_Rec, t, sizeof al_Rec, SPM_UD_MAX);
      // The record starts with a character count, capped at 70; 3 characters give a length octet
      // of 6.
      const u8 vl_Chars = std::min<u8>(al_Rec[0], MAX_OCTETS / 2);
      pp_Out[0] = static_cast<u8>(2 * vl_Chars);
      std::memcpy(pp_Out + 1, al_Rec + 1, pp_Out[0]);
      return true;
    }
    case UPV_ALPHABET_GSM: {
      // The extra zeroed byte keeps the copy terminated even when pp_Text fills all SPM_UD_MAX
      // bytes.
      char al_Text[SPM_UD_MAX + 1] = {};
      std::memcpy(al_Text, pp_Text, strnlen(pp_Text, SPM_UD_MAX));
      const u8* pl_Text = reinterpret_cast<const u8*>(al_Text);
      // With no output buffer this pass only counts septets; the second call packs them, limited
      // in octets instead.
      const u16 vl_Septets = upv0_13PCCFormattoAllGsmFormats(pl_Text, nullptr, MAX_SEPTETS, UPV_DCS_UNPACKED);
      pp_Out[0] = static_cast<u8>(vl_Septets);
      if (vl_Septets > 0) upv0_13PCCFormattoAllGsmFormats(pl_Text, pp_Out + 1, MAX_OCTETS, UPV_DCS_PACKED);
      return true;
    }
    default:
      pp_Out[0] = std::min<u8>(t[1], MAX_OCTETS);
      std::memcpy(pp_Out + 1, t + 2, pp_Out[0]);
      return true;
  }
}
