// Dialling numbers between the BCD form of the SIM and the air (length,
// TON/NPI, swapped-nibble digits) and the applications' records; number
// comparison, subaddresses, bearer capabilities and PLMN codes.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hfda.h"
#include "spvcomi.h"
#include "spvneti.h"
#include "upvi.h"

// Converts dialling numbers between BCD fields and three kinds of record that share a TON/NPI, a
// config byte and a string. A small view of the record lets one reader and one writer serve all
// three. Reading decodes the digits, places the "+" and then normalises string and TON/NPI;
// writing derives the TON/NPI only when the config byte asks for it. Phone numbers go through a
// replaceable check hook. Number comparison relies on a digit count worked out from the country
// code on first use. The remaining functions convert and compare subaddresses, bearer capabilities
// and PLMN codes.
const char a_upv_BcdToAscii[16] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '*', '#', 'P', '?', 0, 0};

// Called for phone numbers on reading and on recomputing, so a replacement must leave a terminated
// string and a matching TON/NPI.
t_upv_CheckGsmString p_upv_CheckGsmString = upv3_11GsmStringType;
t_upv_CmpGsmString p_upv_CmpGsmString = upv3_30CmpPhoneNumber;
// 255 means not yet determined; the first comparison replaces it, and the value then stays until
// something sets 255 again.
u8 v_upv_NbFloatingDigits = 255;

namespace {

enum : u8 { NIBBLE_SKIP = 0xE, NIBBLE_FILLER = 0xF, TON_INTERNATIONAL = 1, TON_UNKNOWN = 0 };
enum : u16 { BLOCK_IMSI = 0x0F4B };

// Takes bits 4 to 6: 0x91 gives 1 (international) and 0x81 gives 0 (unknown).
u8 TypeOfNumber(u8 vp_TonNpi) { return vp_TonNpi >> 4 & 7; }

// A number field of any of the number records.
struct t_NumberField {
  u8* p_TonNpi;
  // UPV_CONFIG_RECOMPUTE makes the next write derive the TON/NPI from the string; reading and
  // writing both leave UPV_CONFIG_GIVEN behind.
  u8* p_Config;
  char* p_String;
  u16 v_Size;  // bytes of the string array
};

// The view points into the record and copies nothing, so each change made through it changes the
// record, which must outlive it.
template <typename T>
t_NumberField FieldOf(T* pp_Record, char* pp_String, u16 vp_Size) {
  return {&pp_Record->v_TonNpi, &pp_Record->v_Config, pp_String, vp_Size};
}

// Bounded by the array: an unterminated string gives v_Size, which callers use to detect it.
u16 StringLength(const t_NumberField& f) { return static_cast<u16>(strnlen(f.p_String, f.v_Size)); }

// The standard TON/NPI: 145 with "+", 129 for another valid number, else 255.
void StdTonNpi(const t_NumberField& f) {
  // A leading "+" decides alone, without a format check. Otherwise the length test comes first, so
  // that the format check gets a terminated string.
  if (f.p_String[0] == '+')
    *f.p_TonNpi = UPV_TONNPI_INTERNATIONAL;
  else if (StringLength(f) < f.v_Size && upv0_61CheckPhoneNumFormat(f.p_String) == UPV_VALID)
    *f.p_TonNpi = UPV_TONNPI_UNKNOWN;
  else
    *f.p_TonNpi = UPV_TONNPI_NONE;
  *f.p_Config = UPV_CONFIG_GIVEN;
}

// The string is cleared before StdTonNpi, which therefore judges an empty string.
void Reset(const t_NumberField& f) {
  std::memset(f.p_String, 0, f.v_Size);
  StdTonNpi(f);
}

void AddPlus(const t_NumberField& f) {
  const u16 vl_Length = StringLength(f);
  // Room is needed for the "+" and the terminator. An array of 20 bytes takes a "+" in front of at
  // most 18 characters; a longer number stays as it is.
  if (f.p_String[0] == '+' || vl_Length + 2 > f.v_Size) return;
  std::memmove(f.p_String + 1, f.p_String, vl_Length + 1);
  f.p_String[0] = '+';
}

void RemovePlus(const t_NumberField& f) {
  const u16 vl_Length = StringLength(f);
  // Removes the first "+" wherever it stands. In "12+34" the length is 5 and the offset 2, so two
  // characters move down and index 4 becomes the terminator.
  char* pl_Plus = static_cast<char*>(std::memchr(f.p_String, '+', vl_Length));
  if (pl_Plus == nullptr) return;
  std::memmove(pl_Plus, pl_Plus + 1, vl_Length - (pl_Plus - f.p_String) - 1);
  f.p_String[vl_Length - 1] = 0;
}

// The described GSM string type on any number record: the type of number puts
// or removes the "+", then the standard TON/NPI.
void GsmStringType(const t_NumberField& f) {
  // Read before StdTonNpi overwrites it. TON/NPI 0x91 with "12345" becomes "+12345" and 145; types
  // other than 0 and 1 leave the string unchanged.
  const u8 vl_Type = TypeOfNumber(*f.p_TonNpi);
  if (vl_Type == TON_INTERNATIONAL) AddPlus(f);
  if (vl_Type == TON_UNKNOWN) RemovePlus(f);
  StdTonNpi(f);
}

// Reads a BCD number from a field of vp_BcdSize bytes.
u8 BcdToNumber(const u8* pp_Bcd, u8 vp_BcdSize, const t_NumberField& f, u8 vp_MaxStrLength,
               void (*pp_Check)(const t_NumberField&)) {
  *f.p_Config = UPV_CONFIG_GIVEN;
  // Byte 0 counts the TON/NPI byte and the digit bytes. A null pointer or a field too short for
  // both header bytes counts as 0, which ends in a reset.
  const u8 vl_Declared = (pp_Bcd != nullptr && vp_BcdSize >= 2) ? pp_Bcd[0] : 0;
  // Keeps one byte of the array for the terminator, whatever maximum the caller gives.
  const u8 vl_Max = std::min<u16>(vp_MaxStrLength, f.v_Size - 1);
  const bool vl_International = vl_Declared != 0 && TypeOfNumber(pp_Bcd[1]) == TON_INTERNATIONAL;
  // 0 and 255 are excluded, so an empty field or one filled with 0xFF resets the record. The bytes
  // 04 91 21 43 F5 declare three digit bytes and read as "+12345".
  if (vl_Declared >= 2 && vl_Declared <= 254) {
    *f.p_TonNpi = static_cast<u8>(pp_Bcd[1] | 0x80);
    // The declared length is not relied on beyond the field: a declared 20 in a field of 12 bytes
    // still reads only 10 digit bytes.
    const u8 vl_Digits = std::min<u16>(vl_Declared - 1, vp_BcdSize - 2);
    const u8 vl_Offset = vl_International && vl_Max > 0 ? 1 : 0;
    // The digits start at index 1 for an international number, and the maximum shrinks by one to
    // make up for the "+".
    upv3_2BcdToStr(pp_Bcd + 2, vl_Digits, f.p_String + vl_Offset, static_cast<u8>(vl_Max - vl_Offset));
    if (vl_Offset) f.p_String[0] = '+';
    // Runs last, as it needs the finished string and the TON/NPI from the field; the "+" already
    // in place is not added twice.
    pp_Check(f);
  } else if (vl_Declared == 1 && vl_International) {
    *f.p_TonNpi = static_cast<u8>(pp_Bcd[1] | 0x80);
    // A length of 1 with an international type has no digits and is kept as a lone "+".
    std::memset(f.p_String, 0, f.v_Size);
    f.p_String[0] = '+';
  } else {
    Reset(f);
    *f.p_Config = UPV_CONFIG_GIVEN;
  }
  return static_cast<u8>(StringLength(f));
}

// Writes a number record as a BCD number into vp_Max bytes.
u8 NumberToBcd(const t_NumberField& f, u8* pp_Bcd, u8 vp_Max, bool vp_PhoneNumber) {
  // Filled first, so unused bytes read as filler and an empty number leaves a blank field with
  // result 0.
  std::memset(pp_Bcd, 0xFF, vp_Max);
  if (StringLength(f) == 0 || vp_Max < 2) return 0;
  if (*f.p_Config == UPV_CONFIG_RECOMPUTE) {
    *f.p_TonNpi = UPV_TONNPI_NONE;
    // The TON/NPI was just set to 255, whose type is 7, so the default check neither adds nor
    // removes a "+". A "+" with fewer than two characters after it bypasses the hook and gets the
    // standard TON/NPI.
    if (vp_PhoneNumber && !(f.p_String[0] == '+' && StringLength(f) < 3)) {
      // This cast requires f to view a t_upv_PhoneNumber and v_TonNpi to be the first member of
      // that record.
      t_upv_PhoneNumber* pl_Number = reinterpret_cast<t_upv_PhoneNumber*>(f.p_TonNpi);
      p_upv_CheckGsmString(pl_Number);
    } else if (vp_PhoneNumber) {
      StdTonNpi(f);
    } else {
      // The other two records have no hook; the same three TON/NPI values are chosen here
      // directly.
      const bool vl_Valid = StringLength(f) < f.v_Size && upv0_61CheckPhoneNumFormat(f.p_String) == UPV_VALID;
      *f.p_TonNpi = !vl_Valid ? UPV_TONNPI_NONE
                    : f.p_String[0] == '+' ? UPV_TONNPI_INTERNATIONAL
                                           : UPV_TONNPI_UNKNOWN;
    }
  }
  *f.p_Config = UPV_CONFIG_GIVEN;
  pp_Bcd[1] = *f.p_TonNpi;
  // Holds a terminated copy even if the record's string is not; the record's array must therefore
  // be smaller than 256 bytes.
  char al_Digits[256];
  const u16 vl_Length = StringLength(f);
  std::memcpy(al_Digits, f.p_String, vl_Length);
  al_Digits[vl_Length] = 0;
  // One is added for the TON/NPI byte. The "+" has no BCD code and is skipped, so "+12345" with
  // 145 becomes 04 91 21 43 F5.
  pp_Bcd[0] = static_cast<u8>(upv3_3StrToBcd(al_Digits, pp_Bcd + 2, static_cast<u8>(vp_Max - 2)) + 1);
  return pp_Bcd[0];
}

// Goes through the pointer rather than calling upv3_11GsmStringType, so a replaced hook also takes
// effect on reading. The view must be of a t_upv_PhoneNumber, as the cast starts at v_TonNpi.
void CheckNumber(const t_NumberField& f) {
  t_upv_PhoneNumber* pl_Number = reinterpret_cast<t_upv_PhoneNumber*>(f.p_TonNpi);
  p_upv_CheckGsmString(pl_Number);
}

// A number without its DTMF part, in a buffer of 256 bytes.
u16 WithoutDtmf(const char* pp_Number, char* pp_Out) {
  upv3_23RemoveDtmf(pp_Number, pp_Out, 256);
  return static_cast<u16>(std::strlen(pp_Out));
}

// A "?" on either side matches whatever character faces it.
bool DigitsMatch(char a, char b) { return a == b || a == '?' || b == '?'; }

// A three-digit MNC word ends in 0xF0 | digit 3; the octet of a two-digit
// one holds two digits. (The high byte alone does not tell: MNC 00x.)
bool ThreeDigitMnc(u16 vp_Mnc) { return (vp_Mnc & 0xF0) == 0xF0; }

// Chooses how many trailing digits matter when two numbers are compared. 10 is the default, and
// the visited country is looked at only if the current one matches neither the table nor the pair
// after it.
void FloatingDigits() {
  static constexpr u32 ka_Eight[] = {0x216, 0x274, 0x424, 0x250, 0x219, 0x259, 0x247};
  const u32 vl_Mcc = spc3_61CheckCurrentMcc();
  v_upv_NbFloatingDigits = 10;
  if (std::find(std::begin(ka_Eight), std::end(ka_Eight), vl_Mcc) != std::end(ka_Eight))
    v_upv_NbFloatingDigits = 8;
  else if (vl_Mcc == 0x262 || vl_Mcc == 0x310)
    v_upv_NbFloatingDigits = 11;
  else if (spn1_141GetVisitedMcc() == 0x64F0)
    v_upv_NbFloatingDigits = 12;
}

}  // namespace

// ---------------------------------------------------------------- digits

u8 upv3_1AsciiToBcdArray(char vp_Char) {
  if (vp_Char >= '0' && vp_Char <= '9') return static_cast<u8>(vp_Char - '0');
  switch (vp_Char) {
    case '*': return 0xA;
    case '#': return 0xB;
    // Both letters share code 0xC, which decodes as "P", so a "W" does not survive a round trip.
    case 'P': case 'W': return 0xC;
    case '?': return 0xD;
    // 255 tells the packer to leave the character out; "+" ends up here.
    default: return 255;
  }
}

// Packs two digits a byte, the first in the low nibble, and returns the bytes used. "123" gives 21
// F3 and 2. Characters without a code take no room, digits beyond the field are dropped, and a
// null string leaves only filler.
u8 upv3_3StrToBcd(const char* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber) {
  std::memset(pp_BcdNumber, 0xFF, vp_MaxLenBcdNumber);
  if (pp_String == nullptr) return 0;
  u16 vl_Digits = 0;
  for (const char* c = pp_String; *c != 0 && vl_Digits < 2u * vp_MaxLenBcdNumber; ++c) {
    const u8 vl_Nibble = upv3_1AsciiToBcdArray(*c);
    if (vl_Nibble == 255) continue;
    u8& rl_Byte = pp_BcdNumber[vl_Digits / 2];
    // A new byte starts with 0xF in its high nibble, so an odd last digit is already padded; the
    // next digit replaces that half.
    rl_Byte = vl_Digits % 2 ? static_cast<u8>((rl_Byte & 0x0F) | vl_Nibble << 4)
                            : static_cast<u8>(0xF0 | vl_Nibble);
    ++vl_Digits;
  }
  return static_cast<u8>((vl_Digits + 1) / 2);
}

// Decodes up to the filler nibble, the end of the bytes or the maximum. The maximum excludes the
// terminator, so pp_String needs vp_MaxLenStrNumber + 1 bytes.
u8 upv3_4BcdToStrWithDtmf(const u8* pp_BcdNumber, u8 vp_BcdLength, char* pp_String, u8 vp_MaxLenStrNumber,
                          u8 /*vp_IsDtmfOnly*/) {
  u8 vl_Out = 0;
  bool vl_Skip = false;
  for (u16 n = 0; n < 2u * vp_BcdLength && vl_Out < vp_MaxLenStrNumber; ++n) {
    const u8 vl_Byte = pp_BcdNumber[n / 2];
    const u8 vl_Nibble = n % 2 ? vl_Byte >> 4 : vl_Byte & 0x0F;
    // Nibble 0xE is dropped together with the nibble after it, even across a byte border: 21 3E F4
    // reads as "124".
    if (vl_Skip) {
      vl_Skip = false;
      continue;
    }
    if (vl_Nibble == NIBBLE_SKIP) {
      vl_Skip = true;
      continue;
    }
    const char c = a_upv_BcdToAscii[vl_Nibble];
    // Only the filler 0xF gets here with a zero entry, as 0xE was handled above.
    if (c == 0) break;
    pp_String[vl_Out++] = c;
  }
  pp_String[vl_Out] = 0;
  return vl_Out;
}

u8 upv3_2BcdToStr(const u8* pp_BcdNumber, u8 vp_BcdLength, char* pp_String, u8 vp_MaxLenStrNumber) {
  return upv3_4BcdToStrWithDtmf(pp_BcdNumber, vp_BcdLength, pp_String, vp_MaxLenStrNumber, 0);
}

// ---------------------------------------------------------------- numbers

u8 upv3_20BcdToPhoneNum(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_PhoneNumber* pp_PhoneNumber,
                        u8 vp_MaxStrLength) {
  // The only reader that normalises through the hook; the two below call GsmStringType directly.
  return BcdToNumber(pp_BcdNumber, vp_BcdSize,
                     FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumber, sizeof pp_PhoneNumber->a_PhoneNumber),
                     vp_MaxStrLength, CheckNumber);
}

u8 upv3_25BcdToPhoneNumAndDtmf(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_PhoneNumberAndDtmf* pp_PhoneNumber,
                               u8 vp_MaxStrLength) {
  return BcdToNumber(pp_BcdNumber, vp_BcdSize,
                     FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumAndDtmf,
                             sizeof pp_PhoneNumber->a_PhoneNumAndDtmf),
                     vp_MaxStrLength, GsmStringType);
}

u8 upv3_28BcdToSsString(const u8* pp_BcdNumber, u8 vp_BcdSize, t_upv_SsString* pp_SsString, u8 vp_MaxStrLength) {
  return BcdToNumber(pp_BcdNumber, vp_BcdSize,
                     FieldOf(pp_SsString, pp_SsString->a_SsString, sizeof pp_SsString->a_SsString),
                     vp_MaxStrLength, GsmStringType);
}

u8 upv3_21PhoneNumToBcd(t_upv_PhoneNumber* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber) {
  return NumberToBcd(FieldOf(pp_String, pp_String->a_PhoneNumber, sizeof pp_String->a_PhoneNumber), pp_BcdNumber,
                     vp_MaxLenBcdNumber, true);
}

u8 upv3_22PhoneNumberAndDtmfToBcd(t_upv_PhoneNumberAndDtmf* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber) {
  return NumberToBcd(FieldOf(pp_String, pp_String->a_PhoneNumAndDtmf, sizeof pp_String->a_PhoneNumAndDtmf),
                     pp_BcdNumber, vp_MaxLenBcdNumber, false);
}

u8 upv3_24SsStringToBcd(t_upv_SsString* pp_String, u8* pp_BcdNumber, u8 vp_MaxLenBcdNumber) {
  return NumberToBcd(FieldOf(pp_String, pp_String->a_SsString, sizeof pp_String->a_SsString), pp_BcdNumber,
                     vp_MaxLenBcdNumber, false);
}

void upv3_10StdTonNpi(t_upv_PhoneNumber* pp_PhoneNumber) {
  StdTonNpi(FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumber, sizeof pp_PhoneNumber->a_PhoneNumber));
}

void upv3_11GsmStringType(t_upv_PhoneNumber* pp_GsmString) {
  GsmStringType(FieldOf(pp_GsmString, pp_GsmString->a_PhoneNumber, sizeof pp_GsmString->a_PhoneNumber));
}

void upv3_12AddInterCharacter(t_upv_PhoneNumber* pp_PhoneNumber) {
  AddPlus(FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumber, sizeof pp_PhoneNumber->a_PhoneNumber));
}

void upv3_13RemoveInterCharacter(t_upv_PhoneNumber* pp_PhoneNumber) {
  RemovePlus(FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumber, sizeof pp_PhoneNumber->a_PhoneNumber));
}

void upv3_70ResetPhoneNumber(t_upv_PhoneNumber* pp_PhoneNumber) {
  Reset(FieldOf(pp_PhoneNumber, pp_PhoneNumber->a_PhoneNumber, sizeof pp_PhoneNumber->a_PhoneNumber));
}

void upv3_40CopyPhoneNumber(const t_upv_PhoneNumber* pp_Source, t_upv_PhoneNumber* pp_Target) {
  // A null source resets the target instead of leaving old data in it; copying a record onto
  // itself does nothing.
  if (pp_Source == nullptr)
    upv3_70ResetPhoneNumber(pp_Target);
  else if (pp_Source != pp_Target)
    *pp_Target = *pp_Source;
}

void upv3_44CopyPhoneNumAndDtmf(const t_upv_PhoneNumberAndDtmf* pp_Source, t_upv_PhoneNumberAndDtmf* pp_Target) {
  if (pp_Source == nullptr)
    Reset(FieldOf(pp_Target, pp_Target->a_PhoneNumAndDtmf, sizeof pp_Target->a_PhoneNumAndDtmf));
  else if (pp_Source != pp_Target)
    *pp_Target = *pp_Source;
}

void upv3_45CopySsString(const t_upv_SsString* pp_Source, t_upv_SsString* pp_Target) {
  if (pp_Source == nullptr)
    Reset(FieldOf(pp_Target, pp_Target->a_SsString, sizeof pp_Target->a_SsString));
  else if (pp_Source != pp_Target)
    *pp_Target = *pp_Source;
}

// Copies up to the first "P" and terminates the result unless the size is 0. "12P34" gives "12", a
// null input gives an empty string, and a long one is cut to fit.
void upv3_23RemoveDtmf(const char* pp_In, char* pp_Out, u16 vp_OutSize) {
  if (vp_OutSize == 0) return;
  u16 i = 0;
  while (pp_In != nullptr && pp_In[i] != 0 && pp_In[i] != 'P' && i + 1 < vp_OutSize) {
    pp_Out[i] = pp_In[i];
    ++i;
  }
  pp_Out[i] = 0;
}

// Returns the number of matching characters, 0 meaning no match. DTMF parts are ignored, and a
// number that is empty without them matches nothing.
u8 upv3_30CmpPhoneNumber(const char* pp_PhoneNum1, const char* pp_PhoneNum2, u8 vp_Included) {
  if (v_upv_NbFloatingDigits == 255) FloatingDigits();
  char al_Number1[256], al_Number2[256];
  const u16 vl_Length1 = WithoutDtmf(pp_PhoneNum1, al_Number1);
  const u16 vl_Length2 = WithoutDtmf(pp_PhoneNum2, al_Number2);
  if (vl_Length1 == 0 || vl_Length2 == 0) return 0;
  // The second number must start the first one. The "+" is not stripped in this mode, so it has to
  // be present in both or in neither.
  if (vp_Included == UPV_CMP_PREFIX) {
    if (vl_Length2 > vl_Length1) return 0;
    for (u16 i = 0; i < vl_Length2; ++i)
      if (!DigitsMatch(al_Number1[i], al_Number2[i])) return 0;
    return static_cast<u8>(vl_Length2);
  }
  const char* a = al_Number1[0] == '+' ? al_Number1 + 1 : al_Number1;
  const char* b = al_Number2[0] == '+' ? al_Number2 + 1 : al_Number2;
  const int vl_LengthA = static_cast<int>(std::strlen(a)), vl_LengthB = static_cast<int>(std::strlen(b));
  // Numbers under 6 digits match only at equal length, so a short code does not match the tail of
  // a long number.
  if ((vl_LengthA < 6 || vl_LengthB < 6) && vl_LengthA != vl_LengthB) return 0;
  const int N = v_upv_NbFloatingDigits;
  if (std::abs(vl_LengthA - vl_LengthB) > N) return 0;
  const int vl_Shorter = std::min(vl_LengthA, vl_LengthB);
  int vl_Matched = 0;
  // Compares from the last digit backwards, because the numbers may differ in their leading
  // prefix.
  while (vl_Matched < vl_Shorter &&
         DigitsMatch(a[vl_LengthA - 1 - vl_Matched], b[vl_LengthB - 1 - vl_Matched]))
    ++vl_Matched;
  if (vl_Matched == vl_Shorter) return static_cast<u8>(vl_Matched);
  // After a mismatch at least 6 digits must have matched, more if a number exceeds N by more than
  // 6. With N = 10, "+33123456" and "0123456" share their last 6 digits; 6 are needed, so the
  // result is 6.
  const int vl_Needed = std::max(std::max(vl_LengthA - N, 6), std::max(vl_LengthB - N, 6));
  return vl_Matched >= vl_Needed ? static_cast<u8>(vl_Matched) : 0;
}

// ---------------------------------------------------------------- subaddresses

void upv3_71ResetSubAddress(t_upv_SubAddress* pp_SubAddress) {
  // 255 is no accepted type, so upv3_27StrToSubAdr returns 0 for a reset record.
  pp_SubAddress->v_Type = 255;
  pp_SubAddress->v_AFI = 255;
  std::memset(pp_SubAddress->a_Data, 0, sizeof pp_SubAddress->a_Data);
}

void upv3_26SubAdrToStr(const u8* pp_CapiSubAdr, t_upv_SubAddress* pp_AppiSubAdr) {
  // The AFI must lie inside the declared length.
  const u8 vl_Length = pp_CapiSubAdr != nullptr ? pp_CapiSubAdr[0] : 0;
  // Accepts 2 to 21 declared bytes, type 0x80 or 0x88 and AFI 0x50; anything else resets the
  // target.
  if (vl_Length < 2 || vl_Length > 21 || (pp_CapiSubAdr[1] != 0x80 && pp_CapiSubAdr[1] != 0x88) ||
      pp_CapiSubAdr[2] != 0x50) {
    upv3_71ResetSubAddress(pp_AppiSubAdr);
    return;
  }
  pp_AppiSubAdr->v_Type = pp_CapiSubAdr[1];
  pp_AppiSubAdr->v_AFI = pp_CapiSubAdr[2];
  std::memset(pp_AppiSubAdr->a_Data, 0, sizeof pp_AppiSubAdr->a_Data);
  // The length counts type and AFI, so a length of 4 gives two characters and 21 at most 19. Each
  // byte loses its top bit and gains 0x20: 0x21 becomes "A".
  for (u8 i = 0; i + 2 < vl_Length; ++i)
    pp_AppiSubAdr->a_Data[i] = static_cast<char>((pp_CapiSubAdr[3 + i] & 0x7F) + 0x20);
}

u8 upv3_27StrToSubAdr(const t_upv_SubAddress* pp_AppiSubAdr, u8* pp_CapiSubAdr, u8 vp_MaxLenSubaddress) {
  const u16 vl_Chars = static_cast<u16>(strnlen(pp_AppiSubAdr->a_Data, sizeof pp_AppiSubAdr->a_Data));
  const bool vl_Conforming = (pp_AppiSubAdr->v_Type == 0x80 || pp_AppiSubAdr->v_Type == 0x88) &&
                             pp_AppiSubAdr->v_AFI == 0x50;
  // Type, AFI and length byte take 3 bytes beside the characters. On refusal the output is not
  // touched.
  if (vl_Chars == 0 || !vl_Conforming || vl_Chars + 3 > vp_MaxLenSubaddress) return 0;
  pp_CapiSubAdr[0] = static_cast<u8>(vl_Chars + 2);
  pp_CapiSubAdr[1] = pp_AppiSubAdr->v_Type;
  pp_CapiSubAdr[2] = pp_AppiSubAdr->v_AFI;
  // Adding 0xE0 modulo 256 subtracts 0x20, the inverse of the reading side: "A", 0x41, becomes
  // 0x21.
  for (u16 i = 0; i < vl_Chars; ++i)
    pp_CapiSubAdr[3 + i] = static_cast<u8>(static_cast<u8>(pp_AppiSubAdr->a_Data[i]) + 0xE0);
  return pp_CapiSubAdr[0];
}

// 0 means equal and 255 different, the opposite sense of upv3_30CmpPhoneNumber.
u8 upv3_32CmpSubAddress(const t_upv_SubAddress* pp_SubAdr1, const t_upv_SubAddress* pp_SubAdr2) {
  const bool vl_Equal = pp_SubAdr1->v_Type == pp_SubAdr2->v_Type && pp_SubAdr1->v_AFI == pp_SubAdr2->v_AFI &&
                        strncmp(pp_SubAdr1->a_Data, pp_SubAdr2->a_Data, sizeof pp_SubAdr1->a_Data) == 0;
  return vl_Equal ? 0 : 255;
}

void upv3_41CopySubAddress(const t_upv_SubAddress* pp_Source, t_upv_SubAddress* pp_Target) {
  if (pp_Source == nullptr)
    upv3_71ResetSubAddress(pp_Target);
  else if (pp_Source != pp_Target)
    *pp_Target = *pp_Source;
}

// ---------------------------------------------------------------- bearer capabilities

void upv3_72ResetBearer(t_upv_Bc* pp_Bc) { pp_Bc->v_Length = 0; }

// Input and output must be different records, since the output is cleared before the input is
// read. A length beyond the array gives an empty bearer.
void upv3_42BearerCapability(const t_upv_Bc* pp_In, t_upv_Bc* pp_Out) {
  std::memset(pp_Out->a_Contents, 0, sizeof pp_Out->a_Contents);
  if (pp_In->v_Length > sizeof pp_In->a_Contents) {
    upv3_72ResetBearer(pp_Out);
    return;
  }
  pp_Out->v_Length = pp_In->v_Length;
  std::memcpy(pp_Out->a_Contents, pp_In->a_Contents, pp_In->v_Length);
}

void upv3_43CopyBcList(const t_upv_BcList* pp_In, t_upv_BcList* pp_Out) {
  pp_Out->v_RepeatIndicator = pp_In->v_RepeatIndicator;
  upv3_42BearerCapability(&pp_In->s_BcList1, &pp_Out->s_BcList1);
  upv3_42BearerCapability(&pp_In->s_BcList2, &pp_Out->s_BcList2);
}

u8 upv3_60GetTransInfoElement(const t_upv_Bc* pp_Bc) {
  // Lengths 0 and 255 both stand for no bearer, which reads as 0.
  if (pp_Bc->v_Length == 0 || pp_Bc->v_Length == 255) return 0;
  return pp_Bc->a_Contents[0] & 7;
}

u8 upv3_62GetBcListType(const t_upv_BcList* pp_BcList) {
  // Without a repeat indicator the combined bits are the answer, so one empty bearer yields the
  // type of the other. With one, types 1 and 2 together give 3 and so 131.
  const u8 vl_Both = upv3_60GetTransInfoElement(&pp_BcList->s_BcList1) | upv3_60GetTransInfoElement(&pp_BcList->s_BcList2);
  if (pp_BcList->v_RepeatIndicator == 0) return vl_Both;
  if (vl_Both == 1 || vl_Both == 2) return 129;
  if (vl_Both == 3) return 131;
  return 255;
}

// Finds the third octet with bit 0x80 set, then takes the low three bits two octets later. In A2
// 88 81 21 55 the third is 81, and 55 gives rate 5. Rate 0 or a missing octet gives 255.
u8 upv3_63GetUserRate(const t_upv_Bc* pp_Bc) {
  const u8 vl_Length = std::min<u8>(pp_Bc->v_Length, sizeof pp_Bc->a_Contents);
  u8 vl_Extended = 0;
  for (u8 i = 0; i < vl_Length; ++i) {
    if (!(pp_Bc->a_Contents[i] & 0x80)) continue;
    if (++vl_Extended < 3) continue;
    // The octet between must exist and have bit 0x80 clear, otherwise the rate octet is not where
    // it is expected.
    if (i + 2 >= vl_Length || (pp_Bc->a_Contents[i + 1] & 0x80)) return 255;
    const u8 vl_Rate = pp_Bc->a_Contents[i + 2] & 7;
    return vl_Rate != 0 ? vl_Rate : 255;
  }
  return 255;
}

// Types 2 and 3 get complete seven-octet contents and type 6 the single octet 0xA6. For other
// types the length stays 0, so the bearer counts as empty although octet 0 is written.
void upv3_61SetBearerCapability(u8 vp_TransInfoElement, t_upv_Bc* pp_Bc) {
  static constexpr u8 ka_Audio[7] = {0xA2, 0x88, 0x81, 0x21, 0x55, 0x63, 0xA6};
  static constexpr u8 ka_Fax[7] = {0xA3, 0xB8, 0x81, 0x20, 0x15, 0x63, 0x80};
  std::memset(pp_Bc->a_Contents, 0xFF, sizeof pp_Bc->a_Contents);
  pp_Bc->a_Contents[0] = static_cast<u8>(vp_TransInfoElement | 0xA0);
  pp_Bc->v_Length = 0;
  if (vp_TransInfoElement == 2) {
    std::memcpy(pp_Bc->a_Contents, ka_Audio, sizeof ka_Audio);
    pp_Bc->v_Length = sizeof ka_Audio;
  } else if (vp_TransInfoElement == 3) {
    std::memcpy(pp_Bc->a_Contents, ka_Fax, sizeof ka_Fax);
    pp_Bc->v_Length = sizeof ka_Fax;
  } else if (vp_TransInfoElement == 6) {
    pp_Bc->v_Length = 1;
  }
}

// ---------------------------------------------------------------- PLMN codes

void upv3_50GetPlmnElements(u8 vp_Length, const u8* pp_Plmn, u16* pp_Mcc, u16* pp_Mnc) {
  // A first byte of 0xFF marks an empty entry; it gives UPV_NO_PLMN for both codes, as a wrong
  // length does.
  if (vp_Length != 3 || pp_Plmn == nullptr || pp_Plmn[0] == 0xFF) {
    *pp_Mcc = UPV_NO_PLMN;
    *pp_Mnc = UPV_NO_PLMN;
    return;
  }
  *pp_Mcc = static_cast<u16>(pp_Plmn[0] << 8 | 0xF0 | (pp_Plmn[1] & 0x0F));
  // The high nibble of byte 1 is the third MNC digit, or 0xF for a two-digit MNC. 62 F2 10 gives
  // 0x62F2 and 0x0010, while 13 00 14 gives 0x13F0 and 0x14F0.
  const u8 vl_MncDigit3 = pp_Plmn[1] >> 4;
  *pp_Mnc = vl_MncDigit3 == 0xF ? pp_Plmn[2] : static_cast<u16>(pp_Plmn[2] << 8 | 0xF0 | vl_MncDigit3);
}

void upv3_51SavePlmnElements(u16 vp_Mcc, u16 vp_Mnc, u8* pp_Length, u8* pp_Plmn) {
  // Only the length is written for a missing PLMN; the three bytes keep their content.
  if (vp_Mcc == UPV_NO_PLMN) {
    *pp_Length = 0;
    return;
  }
  // Reverses upv3_50GetPlmnElements: 0x13F0 and 0x14F0 become 13 00 14 again, and a two-digit MNC
  // gets 0xF as its third digit.
  const bool vl_ThreeDigits = ThreeDigitMnc(vp_Mnc);
  const u8 vl_MncDigit3 = vl_ThreeDigits ? (vp_Mnc & 0x0F) : 0x0F;
  pp_Plmn[0] = static_cast<u8>(vp_Mcc >> 8);
  pp_Plmn[1] = static_cast<u8>(vl_MncDigit3 << 4 | (vp_Mcc & 0x0F));
  pp_Plmn[2] = static_cast<u8>(vl_ThreeDigits ? vp_Mnc >> 8 : vp_Mnc);
  *pp_Length = 3;
}

// Compares a PLMN with the first digits of the IMSI in the RAM image. If that block cannot be
// read, no network counts as home.
bool upv3_52IsHomePlmn(u16 vp_Mcc, u16 vp_Mnc) {
  const u8* pl_Imsi = hfd2_30ReadBlockNameInRamImage(BLOCK_IMSI);
  if (pl_Imsi == nullptr || vp_Mcc == UPV_NO_PLMN) return false;
  // Byte 0: digit 1 << 4 | parity; then two digits a byte, the lower first.
  const u8 d1 = pl_Imsi[0] >> 4, d2 = pl_Imsi[1] & 0xF, d3 = pl_Imsi[1] >> 4;
  const u8 d4 = pl_Imsi[2] & 0xF, d5 = pl_Imsi[2] >> 4, d6 = pl_Imsi[3] & 0xF;
  // Puts the digits in the order used by upv3_50GetPlmnElements: an IMSI starting 262 gives
  // 0x62F2.
  const u16 vl_HomeMcc = static_cast<u16>((d2 << 4 | d1) << 8 | 0xF0 | d3);
  if (vp_Mcc != vl_HomeMcc) return false;
  if (ThreeDigitMnc(vp_Mnc))
    return (vp_Mnc >> 8 & 0xF) == d4 && (vp_Mnc >> 12) == d5 && (vp_Mnc & 0xF) == d6;
  // The first MNC digit is in the low nibble: 0x0010 matches IMSI digits 0 and 1.
  if ((vp_Mnc & 0xF) != d4 || (vp_Mnc >> 4 & 0xF) != d5) return false;
  // For MCC 310 to 316 a two-digit MNC matches only if the sixth IMSI digit is 0, since that digit
  // would otherwise be lost from the comparison.
  const bool vl_Mcc31x = d1 == 3 && d2 == 1 && d3 <= 6;
  return !vl_Mcc31x || d6 == 0;
}
