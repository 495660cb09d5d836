// TPDU conversion of the engine's device layer: codecs of the TPDU fields,
// raw TPDUs to the engine's records and back, the concatenation reference,
// the size counter and the submit types.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bnxtpdu.h"
#include "hfda.h"
#include "upvi.h"

// Converts SMS TPDUs in both directions between raw octets, the engine's SMS_PACKET and the spm
// submit and deliver records, with small field codecs underneath the whole-message functions.
// Bnx_RawToPacket and Bnx_PacketToRaw do the single conversions, and the batch functions call them
// for up to 12 parts, with 12 octets for a centre and 164 for a TPDU. The batch readers hand out
// pointers into static packet arrays, so a later call to the same reader overwrites what an
// earlier list points to. For the size display, bnx_CalculateMsgSize stores the figures that
// bnx_MsgSizeTexts prints, so it has to run first.
SMS_PACKET gs_BnxPlayPackets[12];
// Holds the number of parts, the units used in the last part and the DCS octet, in that order.
u8 gv_Bnx_CurPackedSize[3] = {1, 1, 0};
u8 gv_BnxBlockInput, gv_isLastTpdu;

namespace {

enum : u8 { TON_ALPHA = 0x50, TONNPI_INTERNATIONAL = 0x91, TONNPI_UNKNOWN = 0x81, MAX_DIGITS = 20 };

// Yields 0 to 14, or -1 for a character that has no semi-octet; 0x0F stays free as the filler.
int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c == '*') return 0x0A;
  if (c == '#') return 0x0B;
  if (c == 'a' || c == 'A') return 0x0C;
  if (c == 'b' || c == 'B') return 0x0D;
  if (c == 'c' || c == 'C') return 0x0E;
  return -1;
}
// Reverses Digit, with letters coming back in lower case. The bound keeps a value of 15 from
// indexing past the table.
char DigitChar(u8 d) { return "0123456789*#abc"[d < 15 ? d : 0]; }

// ASCII to GSM 7-bit septets of the basic alphabet where they differ.
u8 ToGsm(char c) {
  switch (c) {
    case '@': return 0x00;
    case '$': return 0x02;
    case '_': return 0x11;
    default: return static_cast<u8>(c) & 0x7F;
  }
}
char FromGsm(u8 s) {
  switch (s) {
    case 0x00: return '@';
    case 0x02: return '$';
    case 0x11: return '_';
    default: return s >= 0x20 && s < 0x7F ? static_cast<char>(s) : '?';
  }
}

// Septets packed from the low bits; false when out is too small.
bool Pack7(const char* pp_Text, u32 vp_Chars, u8* pp_Out, u32 vp_Size) {
  // Rounds the bits up to whole octets: 160 characters need 1120 bits, which is 140 octets.
  const u32 need = (vp_Chars * 7 + 7) / 8;
  if (need > vp_Size) return false;
  std::memset(pp_Out, 0, need);
  for (u32 i = 0; i < vp_Chars; ++i) {
    const u32 bit = i * 7;
    // A septet shifted by 2 or more crosses into the next octet. For "hi", the second septet 0x69
    // shifted by 7 is 0x3480: 0x80 joins 0x68 to make 0xE8, and 0x34 starts the next octet.
    const u32 v = static_cast<u32>(ToGsm(pp_Text[i])) << (bit % 8);
    pp_Out[bit / 8] |= static_cast<u8>(v);
    if (bit % 8 > 1 && bit / 8 + 1 < need) pp_Out[bit / 8 + 1] |= static_cast<u8>(v >> 8);
  }
  return true;
}
u8 Septet(const u8* p, u32 vp_Octets, u32 i) {
  const u32 bit = i * 7;
  u32 v = p[bit / 8] >> (bit % 8);
  // Fetches the high bits that spilled into the next octet. The length test keeps the last septet
  // from reading beyond the field.
  if (bit % 8 > 1 && bit / 8 + 1 < vp_Octets) v |= static_cast<u32>(p[bit / 8 + 1]) << (8 - bit % 8);
  return static_cast<u8>(v & 0x7F);
}

bool TwoDigits(const char* s, u8* pp_Out) {
  // The tests run left to right and stop at the first mismatch, so a shorter string is refused at
  // its terminator without reading past it. "25" becomes 0x52.
  if (s[0] < '0' || s[0] > '9' || s[1] < '0' || s[1] > '9' || s[2] != 0) return false;
  // Least significant digit first.
  *pp_Out = static_cast<u8>(((s[1] - '0') << 4) | (s[0] - '0'));
  return true;
}

// Length of the validity-period field of a SUBMIT by its TP-VPF.
u8 VpLength(u8 vp_First) {
  // TP-VPF sits in bits 3 and 4 of the first octet; without a validity period the field takes no
  // room at all.
  switch ((vp_First >> 3) & 3) {
    case TP_VPF_RELATIVE: return 1;
    case TP_VPF_ENHANCED:
    case TP_VPF_ABSOLUTE: return 7;
    default: return 0;
  }
}

}  // namespace

// ---------------------------------------------------------------- addresses

u8 Brenix_PhoneNumToBcd(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out, u8 vp_Size) {
  // Returns the type octet plus the digit octets written, or 0 when the number is refused.
  if (pp_Out == nullptr || vp_Size < 2) return 0;
  // The fill comes before the checks on the number, so a refused number still leaves the whole of
  // pp_Out overwritten with 0xFF.
  std::memset(pp_Out, 0xFF, vp_Size);
  if (pp_Number == nullptr) return 0;
  const char* n = pp_Number->a_PhoneNumber;
  const size_t len = strnlen(n, sizeof pp_Number->a_PhoneNumber);
  if (len == 0) return 0;
  // In this branch the text is packed as septets after the type octet, and the '+' and digit rules
  // below do not apply.
  if ((pp_Number->v_TonNpi & 0xF0) == 0xD0) {
    // Alphanumeric: 7-bit text in at most 10 octets.
    const u32 octets = (static_cast<u32>(len) * 7 + 7) / 8;
    if (octets > SMS_ADDR_BYTES || octets + 1 > vp_Size) return 0;
    pp_Out[0] = pp_Number->v_TonNpi;
    if (!Pack7(n, static_cast<u32>(len), pp_Out + 1, vp_Size - 1u)) return 0;
    return static_cast<u8>(octets + 1);
  }
  u8 tonnpi = pp_Number->v_TonNpi;
  const bool plus = n[0] == '+';
  // No type given: the standard one by the digits.
  if (tonnpi == UPV_TONNPI_NONE || (plus && len < 3)) tonnpi = plus ? TONNPI_INTERNATIONAL : TONNPI_UNKNOWN;
  const char* d = plus ? n + 1 : n;
  const size_t digits = plus ? len - 1 : len;
  if (digits > MAX_DIGITS || (digits + 1) / 2 > static_cast<size_t>(vp_Size - 1)) return 0;
  // All digits are checked before the first one is written. A '+' anywhere but in front has no
  // digit value and refuses the number.
  for (size_t i = 0; i < digits; ++i)
    if (Digit(d[i]) < 0) return 0;
  // A leading '+' is not sent as a digit; it survives only as this bit, turning 0x81 into 0x91.
  if (plus) tonnpi = static_cast<u8>(tonnpi | 0x10);
  pp_Out[0] = tonnpi;
  for (size_t i = 0; i < digits; ++i) {
    u8& o = pp_Out[1 + i / 2];
    const u8 v = static_cast<u8>(Digit(d[i]));
    // An even position fills the low half and sets the high half to the filler 0xF, which the next
    // digit replaces. "123" gives 0x21 0xF3, so an odd count ends with a filler.
    o = (i % 2 == 0) ? static_cast<u8>(0xF0 | v) : static_cast<u8>((o & 0x0F) | (v << 4));
  }
  return static_cast<u8>((digits + 1) / 2 + 1);
}

// Puts the length octet in front of what Brenix_PhoneNumToBcd writes. That call fills
// SMS_ADDR_BYTES + 1 octets however short the number is, so pp_Out needs room for SMS_ADDR_BYTES +
// 2.
u8 Brenix_EncodeTPDUAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out) {
  const u8 n = Brenix_PhoneNumToBcd(pp_Number, pp_Out + 1, SMS_ADDR_BYTES + 1);
  // This also covers a null pp_Number, which is dereferenced from here on.
  if (n == 0) return 0;
  const char* s = pp_Number->a_PhoneNumber;
  const size_t len = strnlen(s, sizeof pp_Number->a_PhoneNumber);
  // The length counts semi-octets, not octets, and leaves out the '+'. Text is rounded up from its
  // bits: 5 characters are 35 bits, so 9 semi-octets.
  if ((pp_Number->v_TonNpi & 0xF0) == 0xD0)
    pp_Out[0] = static_cast<u8>((len * 7 + 3) / 4);
  else
    pp_Out[0] = static_cast<u8>(s[0] == '+' ? len - 1 : len);
  return static_cast<u8>(n + 1);
}

// Two digits share an octet, and the length and type octets are added: 11 digits take 6 + 2 = 8.
u8 Brenix_NbBytesForEncodedTPDUAdd(u8 vp_Digits) { return static_cast<u8>((vp_Digits + 1) / 2 + 2); }
u8 Brenix_NbBytesForDecodedTPDUAdd(const t_upv_ShortPhoneNumber* pp_Number) {
  const char* s = pp_Number->a_PhoneNumber;
  size_t len = strnlen(s, sizeof pp_Number->a_PhoneNumber);
  if (len > 0 && s[0] == '+') --len;
  return Brenix_NbBytesForEncodedTPDUAdd(static_cast<u8>(len));
}

// Returns the octets consumed, so a caller can step over the field, or 0 with a cleared record
// when the address is too long or cut short.
u8 Brenix_DecodeTPDUAddress(const u8* pp_In, u32 vp_Len, t_upv_ShortPhoneNumber* pp_Number) {
  std::memset(pp_Number, 0, sizeof *pp_Number);
  if (vp_Len < 2) return 0;
  const u8 semi = pp_In[0];
  const u8 octets = static_cast<u8>((semi + 1) / 2);
  if (semi > MAX_DIGITS || 2u + octets > vp_Len) return 0;
  pp_Number->v_TonNpi = pp_In[1];
  const u8* d = pp_In + 2;
  if ((pp_In[1] & 0x70) == TON_ALPHA) {
    pp_Number->v_Config = 255;
    // Reverses the rounding of the encoder: 9 semi-octets are 36 bits, which hold 5 whole septets.
    const u32 chars = semi * 4u / 7u;
    for (u32 i = 0; i < chars && i + 1 < sizeof pp_Number->a_PhoneNumber; ++i)
      pp_Number->a_PhoneNumber[i] = FromGsm(Septet(d, octets, i));
    return static_cast<u8>(2 + octets);
  }
  size_t k = 0;
  if ((pp_In[1] & 0x70) == 0x10) pp_Number->a_PhoneNumber[k++] = '+';
  for (u8 i = 0; i < semi; ++i) {
    const u8 v = (i % 2 == 0) ? (d[i / 2] & 0x0F) : (d[i / 2] >> 4);
    // A filler ends the digits early, but the return value still follows the declared length, so
    // the next field is found in its proper place.
    if (v == 0x0F) break;
    pp_Number->a_PhoneNumber[k++] = DigitChar(v);
  }
  return static_cast<u8>(2 + octets);
}

// ---------------------------------------------------------------- PID, DCS, time

u8 Brenix_EncodePID(const t_spm_ProtocolIdentifier* pp_Pid) {
  // The telematic device wins when both fields are set. Device 2 gives 0x22, and message type 1
  // without a device gives 0x41.
  if (pp_Pid->v_TelematicDevice != SPM_NONE) return static_cast<u8>(0x20 | (pp_Pid->v_TelematicDevice & 0x1F));
  if (pp_Pid->v_MsgType == SPM_NONE) return 0x00;
  return static_cast<u8>(0x40 | (pp_Pid->v_MsgType & 0x3F));
}

void Brenix_DecodePID(u8 vp_Octet, t_spm_ProtocolIdentifier* pp_Pid) {
  pp_Pid->v_MsgType = pp_Pid->v_TelematicDevice = SPM_NONE;
  if ((vp_Octet & 0xC0) == 0x00 && (vp_Octet & 0x20) != 0) {
    pp_Pid->v_TelematicDevice = vp_Octet & 0x1F;
  } else if ((vp_Octet & 0xC0) == 0x40) {
    const u8 t = vp_Octet & 0x3F;
    // Other message types are dropped, leaving both fields at SPM_NONE as if no protocol were
    // given.
    if (t <= 7 || t == 31 || t == 60 || t == 62 || t == 63) pp_Pid->v_MsgType = t;
  }
}

u8 Brenix_EncodeDCS(const t_spm_DataCodingScheme* pp_Dcs) {
  const u8 a = pp_Dcs->v_Alphabet;
  // Alphabets 1 and 4 share the 8-bit coding; any value other than 1, 2 and 4 is coded as 7-bit.
  const bool eight = a == 1 || a == 4, ucs2 = a == 2;
  if (pp_Dcs->v_Class > 3) return ucs2 ? 0x08 : eight ? 0x04 : 0x00;
  const u8 c = pp_Dcs->v_Class;
  // With a class, UCS2 stays in the general group while the other two use the 0xF0 group. Class 1
  // gives 0x19 for UCS2, 0xF5 for 8-bit and 0xF1 for 7-bit.
  return static_cast<u8>(ucs2 ? 0x18 + c : eight ? 0xF4 + c : 0xF0 + c);
}

void Brenix_DecodeDCS(u8 vp_Octet, t_spm_DataCodingScheme* pp_Dcs) {
  // For octets from 0x40 up the record is not touched, so the caller has to initialise it before
  // the call.
  if ((vp_Octet & 0xC0) != 0) return;
  // Class 4 stands for no class, matching the test for values above 3 in Brenix_EncodeDCS.
  pp_Dcs->v_Class = (vp_Octet & 0x10) != 0 ? (vp_Octet & 0x03) : 4;
  const u8 a = (vp_Octet >> 2) & 3;
  pp_Dcs->v_Alphabet = a == 3 ? 0 : a;
}

// Decides whether a user data length counts septets or octets. 0x00 and 0xF1 are 7-bit, 0x08 and
// 0xF5 are not, and the groups 0xC0 and 0xD0 count as 7-bit whatever their low bits.
bool Brenix_IsSevenBit(u8 vp_Dcs) {
  if ((vp_Dcs & 0xC0) == 0x00) return ((vp_Dcs >> 2) & 3) == 0 || ((vp_Dcs >> 2) & 3) == 3;
  if ((vp_Dcs & 0xF0) == 0xF0) return (vp_Dcs & 0x04) == 0;
  if ((vp_Dcs & 0xF0) >= 0xC0 && (vp_Dcs & 0xF0) <= 0xD0) return true;
  return false;
}

u8 Brenix_EncodeRelativeTime(const t_spm_RelativeTime* t) {
  const u32 w = t->v_NbWeeks, d = t->v_NbDays, h = t->v_NbHours, m = t->v_NbMinutes;
  // Weeks start at 197 for 5 weeks and saturate at 255, which is 63 weeks.
  if (w >= 5) return static_cast<u8>(w + 192 > 255 ? 255 : w + 192);
  // The day range ends at 196, which is 30 days, so 4 weeks and 3 days or more are cut to that.
  if (w == 4 && d > 2) return 196;
  if (d >= 2 || w > 0) {
    // Weeks below 5 are expressed in days: one week is 7 + 166 = 173.
    const u32 v = d + 7 * w + 166;
    return static_cast<u8>(v > 196 ? 196 : v);
  }
  u32 mins = 60 * h + m;
  // A single day replaces the hours and minutes instead of adding to them.
  if (d == 1) mins = 24 * 60;
  // The smallest code, 0, already means 5 minutes, so shorter periods are rounded up to it.
  if (mins < 5) return 0;
  if (mins <= 720 || (h == 12 && m != 30)) return static_cast<u8>(mins / 5 - 1);
  // Beyond 12 hours a step is 30 minutes: 13 hours are 60 minutes over, so 2 + 143 = 145.
  const u32 v = (mins - 720) / 30 + 143;
  return static_cast<u8>(v > 167 ? 167 : v);
}

// Writes octets as it goes, so after a false return the front of pp_Out may already be changed.
bool Brenix_EncodeAbsoluteTime(const t_spm_AbsoluteTime* t, u8 pp_Out[7]) {
  const char* f[7] = {t->a_Year, t->a_Month, t->a_Day, t->a_Hour, t->a_Minute, t->a_Second, t->a_TimeZone};
  for (int i = 0; i < 7; ++i)
    if (!TwoDigits(f[i], &pp_Out[i])) return false;
  // The digits are swapped, so the low half holds the tens of the time zone and its top bit
  // carries the sign: "08" with '-' becomes 0x80, then 0x88.
  if (t->a_DiffSign[0] == '-') pp_Out[6] |= 0x08;
  return true;
}

void Brenix_DecodeTimeInfo(const u8* pp_In, u8 vp_Kind, t_spm_TimeInfo* pp_Time) {
  std::memset(pp_Time, 0, sizeof *pp_Time);
  // Kind 2 reads a single octet as a relative period; any other value reads seven octets as an
  // absolute time.
  if (vp_Kind == 2) {
    const u8 v = pp_In[0];
    t_spm_RelativeTime& r = pp_Time->s_RelTime;
    if (v <= 143) {
      // Code 0 is 5 minutes and 143 is 720 minutes, where the half-hour steps of the next range
      // take over.
      const u32 mins = (v + 1u) * 5u;
      r.v_NbHours = static_cast<u8>(mins / 60), r.v_NbMinutes = static_cast<u8>(mins % 60);
    } else if (v <= 167) {
      const u32 mins = 720 + (v - 143u) * 30u;
      r.v_NbHours = static_cast<u8>(mins / 60), r.v_NbMinutes = static_cast<u8>(mins % 60);
    } else if (v <= 196) {
      // Codes 168 to 196 are 2 to 30 days, split into weeks and days: 173 gives 7 days, stored as
      // 1 week and 0 days.
      const u32 days = v - 166u;
      r.v_NbWeeks = static_cast<u8>(days / 7), r.v_NbDays = static_cast<u8>(days % 7);
    } else {
      r.v_NbWeeks = static_cast<u8>(v - 192);
    }
    return;
  }
  t_spm_AbsoluteTime& a = pp_Time->s_AbsTime;
  char* f[7] = {a.a_Year, a.a_Month, a.a_Day, a.a_Hour, a.a_Minute, a.a_Second, a.a_TimeZone};
  for (int i = 0; i < 7; ++i) {
    u8 v = pp_In[i];
    // The sign bit has to go before the digits are read, or it would add 8 to the tens of the time
    // zone.
    if (i == 6) v &= static_cast<u8>(~0x08);
    // The remainder keeps a half-octet above 9 from producing a character that is not a digit.
    f[i][0] = static_cast<char>('0' + (v & 0x0F) % 10);
    f[i][1] = static_cast<char>('0' + (v >> 4) % 10);
    f[i][2] = 0;
  }
  a.a_DiffSign[0] = (pp_In[6] & 0x08) != 0 ? '-' : '+';
  a.a_DiffSign[1] = 0;
}

// ---------------------------------------------------------------- user data

u8 Brenix_UserDataOctets(u8 vp_Udl, bool p_SevenBit) {
  // The length is in septets for 7-bit text and in octets otherwise: 160 septets occupy 140
  // octets.
  return static_cast<u8>(p_SevenBit ? (vp_Udl * 7u + 7u) / 8u : vp_Udl);
}

u8 Brenix_EncodeUserData7(const char* pp_Text, u8* pp_Out, u32 vp_OutSize) {
  // Looking one character past the limit tells a text of exactly 160 from a longer one without
  // scanning further.
  const size_t n = strnlen(pp_Text, 161);
  if (n > 160 || vp_OutSize < 1) return 0;
  const u32 octets = (static_cast<u32>(n) * 7 + 7) / 8;
  if (!Pack7(pp_Text, static_cast<u32>(n), pp_Out + 1, vp_OutSize - 1)) return 0;
  pp_Out[0] = static_cast<u8>(n);
  // Counts the length octet too, so an empty text returns 1 and only a refusal returns 0.
  return static_cast<u8>(octets + 1);
}

// Returns the length octet of the encoded data, not the number of octets written. For alphabet 0
// that is a count of septets, so a caller gets the size from Brenix_UserDataOctets.
u8 Brenix_EncodeUserData(const char* pp_Text, u8* pp_Out, u8 vp_Alphabet) {
  if (pp_Text == nullptr || pp_Out == nullptr) return 0;
  const u8* t = reinterpret_cast<const u8*>(pp_Text);
  // The supervisor's encoder cuts what does not fit: such text is refused.
  switch (vp_Alphabet) {
    case 0: {
      // The extra zero octet keeps the copy terminated even when the text fills SPM_UD_MAX.
      char al_Text[SPM_UD_MAX + 1] = {};
      const size_t n = strnlen(pp_Text, SPM_UD_MAX);
      std::memcpy(al_Text, pp_Text, n);
      if (upv0_13PCCFormattoAllGsmFormats(reinterpret_cast<const u8*>(al_Text), nullptr, 2 * SPM_UD_MAX,
                                          UPV_DCS_UNPACKED) > 160)
        return 0;
      break;
    }
    case 1:
      // For alphabets 1 and 2 the second octet of pp_Text is taken as the length, so at least two
      // octets must be readable.
      if (t[1] > SMS_USER_DATA) return 0;
      break;
    case 2:
      // A UCS2 character takes two octets, which halves the limit.
      if (t[1] > SMS_USER_DATA / 2) return 0;
      break;
    default: return 0;
  }
  // Encoding goes to a local buffer first, so pp_Out stays untouched when the encoder fails.
  u8 al_Out[1 + SMS_USER_DATA];
  if (!spm4_005EncodeUDHAndUDFromBasicFormat(al_Out, vp_Alphabet, nullptr, pp_Text)) return 0;
  std::memcpy(pp_Out, al_Out, 1u + Brenix_UserDataOctets(al_Out[0], vp_Alphabet == 0));
  return al_Out[0];
}

// Writes the length octet followed by the user data and returns the octets written, or 0 on
// refusal.
u8 ConvBuildMessage(const SMS_PACKET* pp_Packet, u8* pp_Dest) {
  if (pp_Packet == nullptr || pp_Dest == nullptr) return 0;
  const TPDU& t = pp_Packet->TPDUData;
  t_spm_DataCodingScheme d{0, 4};
  Brenix_DecodeDCS(t.iDCS, &d);
  const bool seven = d.v_Alphabet == 0 || t.iDCS == 0x00 || t.iDCS == 0x11;
  if (t.iUserDataLength > (seven ? 160u : u32{SMS_USER_DATA})) return 0;
  const u8 n = Brenix_UserDataOctets(t.iUserDataLength, seven);
  if (n > SMS_USER_DATA) return 0;
  pp_Dest[0] = t.iUserDataLength;
  std::memcpy(pp_Dest + 1, t.iUserData, n);
  return static_cast<u8>(n + 1);
}

// Maps a submit record onto the packet's shared layout: the destination goes into the originator
// fields and the absolute validity time into the timestamp. On failure the packet is left all
// zero.
bool Tolvo_SMS_ME_ReadEncode(const t_spm_SubmitMessageTPDU* pp_Submit, SMS_PACKET* pp_Packet) {
  if (pp_Submit == nullptr || pp_Packet == nullptr) return false;
  SMS_PACKET& p = *pp_Packet;
  std::memset(&p, 0, sizeof p);
  TPDU& t = p.TPDUData;
  u8 a[2 + SMS_ADDR_BYTES];
  const u8 n = Brenix_EncodeTPDUAddress(&pp_Submit->s_DestAdd, a);
  const u8 udl = static_cast<u8>(pp_Submit->a_UserData[0]);
  const bool seven = pp_Submit->s_DCS.v_Alphabet == 0;
  if (n < 2 || n > sizeof a || udl > (seven ? 160u : u32{SMS_USER_DATA})) {
    std::memset(&p, 0, sizeof p);
    return false;
  }
  // A SUBMIT with no validity-period format bits, so Bnx_PacketToRaw would write no time field
  // from this packet.
  t.iHeaderByte1 = 1;
  t.iMessRef = pp_Submit->v_MsgRef;
  t.iOrigAddrLen = a[0];
  t.iOrigAddrType = a[1];
  std::memcpy(t.iOrigAddr, a + 2, n - 2u);
  t.iPID = Brenix_EncodePID(&pp_Submit->s_PID);
  t.iDCS = Brenix_EncodeDCS(&pp_Submit->s_DCS);
  // A time that is not all digit pairs does not fail the conversion; clearing removes the octets a
  // partial encoding left behind.
  if (!Brenix_EncodeAbsoluteTime(&pp_Submit->u_VP.s_AbsTime, t.iSCTimeStamp))
    std::memset(t.iSCTimeStamp, 0, sizeof t.iSCTimeStamp);
  t.iUserDataLength = udl;
  // Copies the full field whatever the length says, so a_UserData must hold 1 + SMS_USER_DATA
  // octets.
  std::memcpy(t.iUserData, pp_Submit->a_UserData + 1, SMS_USER_DATA);
  return true;
}

u32 Brenix_EncodeDeliverTPDU(const t_spm_DeliverMessageTPDU* pp_Tpdu, u8* pp_Out, u32 vp_OutSize) {
  if (pp_Tpdu == nullptr || pp_Out == nullptr) return 0;
  const t_spm_DeliverMessageTPDU& d = *pp_Tpdu;
  u8 a[2 + SMS_ADDR_BYTES];
  u8 na = Brenix_EncodeTPDUAddress(&d.s_OriAdd, a);
  if (na == 0) {
    // Only an empty number may pass as a missing originator; one that is present but cannot be
    // encoded refuses the message.
    if (d.s_OriAdd.a_PhoneNumber[0] != 0) return 0;
    a[0] = 0, a[1] = d.s_OriAdd.v_TonNpi == 255 ? u8{TONNPI_UNKNOWN} : d.s_OriAdd.v_TonNpi, na = 2;  // no originator
  }
  u8 ts[SMS_SCTS];
  if (!Brenix_EncodeAbsoluteTime(&d.u_SCTS.s_AbsTime, ts)) return 0;
  const u8 udl = static_cast<u8>(d.a_UserData[0]);
  const bool seven = d.s_DCS.v_Alphabet == 0;
  if (udl > (seven ? 160u : u32{SMS_USER_DATA})) return 0;
  const u8 n = Brenix_UserDataOctets(udl, seven);
  // The mask clears the message type bits, which makes the first octet a DELIVER.
  const u8 first = static_cast<u8>(d.v_BitFieldByte1 & 0xE4);
  // The header's own length octet plus the octets it announces must lie inside the user data.
  if ((first & TP_UDHI) != 0 && (n == 0 || static_cast<u8>(d.a_UserData[1]) + 1u > n)) return 0;
  // The whole size is known before the first write, so a refusal leaves pp_Out unchanged. An
  // 11-digit originator (8 octets) with 20 octets of data needs 1 + 8 + 2 + 7 + 1 + 20 = 39.
  const u32 need = 1u + na + 2u + SMS_SCTS + 1u + n;
  if (need > vp_OutSize) return 0;
  u32 i = 0;
  pp_Out[i++] = first;
  std::memcpy(pp_Out + i, a, na);
  i += na;
  pp_Out[i++] = Brenix_EncodePID(&d.s_PID);
  pp_Out[i++] = Brenix_EncodeDCS(&d.s_DCS);
  std::memcpy(pp_Out + i, ts, SMS_SCTS);
  i += SMS_SCTS;
  pp_Out[i++] = udl;
  std::memcpy(pp_Out + i, d.a_UserData + 1, n);
  return i + n;
}

bool Brenix_isValidPDU(const SMS_PACKET* p) {
  const TPDU& t = p->TPDUData;
  // A DELIVER may have a zero first octet, so the address and data lengths are consulted too; only
  // when all four fields are zero is the packet taken as empty.
  return t.iHeaderByte1 != 0 || t.iOrigAddrLen != 0 || t.iOrigAddrType != 0 || t.iUserDataLength != 0;
}

// ---------------------------------------------------------------- whole TPDUs

u8 Bnx_RawToPacket(const u8* pp_Sca, u32 vp_ScaLen, const u8* pp_Tpdu, u32 vp_TpduLen, SMS_PACKET* pp_Packet) {
  SMS_PACKET& p = *pp_Packet;
  std::memset(&p, 0, sizeof p);
  // Clearing on every refusal means a caller never sees a half-filled packet; Bnx_ConvertEach
  // reads the DCS even after a failure and then gets 0.
  auto Fail = [&p](u8 r) {
    std::memset(&p, 0, sizeof p);
    return r;
  };
  // A first octet of 0 or 0xFF means that no centre is given, which is not an error.
  if (pp_Sca != nullptr && vp_ScaLen >= 1 && pp_Sca[0] != 0 && pp_Sca[0] != 0xFF) {
    const u8 n = pp_Sca[0];
    if (n > SMS_ADDR_BYTES + 1 || 1u + n > vp_ScaLen) return Fail(BNX_ERR_ADDRESS);
    p.SCAddr.iAddressLen = n;
    p.SCAddr.iAddressType = pp_Sca[1];
    // The centre's length counts octets including the type, unlike the semi-octet count of the
    // TPDU address, hence n - 1 address octets.
    std::memcpy(p.SCAddr.iAddress, pp_Sca + 2, n - 1u);
  }
  if (pp_Tpdu == nullptr || vp_TpduLen < 2) return Fail(BNX_ERR_SHORT);
  TPDU& t = p.TPDUData;
  u32 i = 0;
  t.iHeaderByte1 = pp_Tpdu[i++];
  const u8 mti = t.iHeaderByte1 & TP_MTI_MASK;
  if (mti != TP_MTI_DELIVER && mti != TP_MTI_SUBMIT) return Fail(BNX_ERR_TYPE);
  // Only a SUBMIT carries a message reference here. The minimum length of 2 checked above covers
  // this read.
  if (mti == TP_MTI_SUBMIT) t.iMessRef = pp_Tpdu[i++];
  if (i + 2 > vp_TpduLen) return Fail(BNX_ERR_SHORT);
  const u8 semi = pp_Tpdu[i], octets = static_cast<u8>((semi + 1) / 2);
  if (semi > 2 * SMS_ADDR_BYTES) return Fail(BNX_ERR_ADDRESS);
  if (i + 2 + octets > vp_TpduLen) return Fail(BNX_ERR_SHORT);
  t.iOrigAddrLen = semi;
  t.iOrigAddrType = pp_Tpdu[i + 1];
  std::memcpy(t.iOrigAddr, pp_Tpdu + i + 2, octets);
  i += 2u + octets;
  // The timestamp of a DELIVER and the validity period of a SUBMIT share iSCTimeStamp; for a
  // SUBMIT the first octet decides how much of it is filled.
  const u8 vp = mti == TP_MTI_DELIVER ? u8{SMS_SCTS} : VpLength(t.iHeaderByte1);
  // Covers PID, DCS, the time field and the length octet together, so the four reads below need no
  // checks of their own.
  if (i + 2 + vp + 1 > vp_TpduLen) return Fail(BNX_ERR_SHORT);
  t.iPID = pp_Tpdu[i++];
  t.iDCS = pp_Tpdu[i++];
  std::memcpy(t.iSCTimeStamp, pp_Tpdu + i, vp);
  i += vp;
  t.iUserDataLength = pp_Tpdu[i++];
  const bool seven = Brenix_IsSevenBit(t.iDCS);
  if (t.iUserDataLength > (seven ? 160u : u32{SMS_USER_DATA})) return Fail(BNX_ERR_UDL);
  const u8 n = Brenix_UserDataOctets(t.iUserDataLength, seven);
  // Octets after the user data are ignored, which lets callers pass a fixed 164-octet buffer with
  // padding at its end.
  if (i + n > vp_TpduLen) return Fail(BNX_ERR_SHORT);
  std::memcpy(t.iUserData, pp_Tpdu + i, n);
  if ((t.iHeaderByte1 & TP_UDHI) != 0 && (n == 0 || t.iUserData[0] + 1u > n)) return Fail(BNX_ERR_HEADER);
  return BNX_OK;
}

u32 Bnx_PacketToRaw(const SMS_PACKET* pp_Packet, u8* pp_Out, u32 vp_OutSize) {
  const TPDU& t = pp_Packet->TPDUData;
  const u8 mti = t.iHeaderByte1 & TP_MTI_MASK;
  if (mti != TP_MTI_DELIVER && mti != TP_MTI_SUBMIT) return 0;
  const u8 octets = static_cast<u8>((t.iOrigAddrLen + 1) / 2);
  const bool seven = Brenix_IsSevenBit(t.iDCS);
  // The packet's lengths are bounded before they are used as copy sizes, because a packet need not
  // come from Bnx_RawToPacket.
  if (t.iOrigAddrLen > 2 * SMS_ADDR_BYTES || t.iUserDataLength > (seven ? 160u : u32{SMS_USER_DATA})) return 0;
  const u8 n = Brenix_UserDataOctets(t.iUserDataLength, seven);
  const u8 vp = mti == TP_MTI_DELIVER ? u8{SMS_SCTS} : VpLength(t.iHeaderByte1);
  // The comparison adds one octet for the message reference of a SUBMIT.
  const u32 need = 1u + (mti == TP_MTI_SUBMIT) + 2u + octets + 2u + vp + 1u + n;
  if (need > vp_OutSize) return 0;
  u32 i = 0;
  // A DELIVER keeps MTI 0 with TP-MMS, TP-SRI, TP-UDHI and TP-RP.
  pp_Out[i++] = mti == TP_MTI_DELIVER ? static_cast<u8>(t.iHeaderByte1 & 0xE4) : t.iHeaderByte1;
  if (mti == TP_MTI_SUBMIT) pp_Out[i++] = t.iMessRef;
  pp_Out[i++] = t.iOrigAddrLen;
  pp_Out[i++] = t.iOrigAddrType;
  std::memcpy(pp_Out + i, t.iOrigAddr, octets);
  i += octets;
  pp_Out[i++] = t.iPID;
  pp_Out[i++] = t.iDCS;
  std::memcpy(pp_Out + i, t.iSCTimeStamp, vp);
  i += vp;
  pp_Out[i++] = t.iUserDataLength;
  std::memcpy(pp_Out + i, t.iUserData, n);
  return i + n;
}

// Packs the accepted parts together: a refused part does not advance k, so its slot is reused and
// list positions may differ from input positions.
u8 Bnx_ConvertForPlay(const u8* const* pp_Sca, const u8* const* pp_Tpdu, u8 vp_Count, void** pp_List) {
  u8 k = 0;
  for (u8 i = 0; i < vp_Count && i < 12; ++i) {
    // The SMS module's packet: centre 12 octets, TPDU 164.
    if (Bnx_RawToPacket(pp_Sca[i], 12, pp_Tpdu[i], 164, &gs_BnxPlayPackets[k]) != BNX_OK) continue;
    if (!Brenix_isValidPDU(&gs_BnxPlayPackets[k])) continue;
    pp_List[k] = &gs_BnxPlayPackets[k];
    ++k;
  }
  return k;
}

// ---------------------------------------------------------------- references, counter, types

u16 DeviceGetNextMsgRef16(MUint* pp_Is16Bit) {
  static u32 sv_Counter;
  // Despite the 16-bit return type the reference stays within 0 to 255, and the flag is cleared to
  // say so.
  const u16 r = static_cast<u16>((static_cast<u32>(std::rand()) + sv_Counter) % 256u);
  ++sv_Counter;
  if (pp_Is16Bit != nullptr) *pp_Is16Bit = 0;
  return r;
}

// DCS 0 and 17 are counted in septets, others in octets; the first two arguments have no effect.
u8 BnxWriteMaxChar(u8, u8, u8 vp_Dcs) { return (vp_Dcs == 0 || vp_Dcs == 17) ? 160 : 140; }

u8 bnx_CalculateMsgSize(u8* pp_Blocked, u8* pp_LastTpdu, u8) {
  if (pp_Blocked != nullptr) *pp_Blocked = 0;
  if (pp_LastTpdu != nullptr) *pp_LastTpdu = 0;
  // Outside edit mode 2 the stored sizes are cleared, while gv_BnxBlockInput and gv_isLastTpdu
  // keep their last values.
  if (gv_SmsEditMode != 2) {
    std::memset(gv_Bnx_CurPackedSize, 0, sizeof gv_Bnx_CurPackedSize);
    return 0;
  }
  u8 s[3] = {};
  if (CLIENTPROCESSMESSAGE2(MU_PackedSize, 0, s) != 0) return 0;
  std::memcpy(gv_Bnx_CurPackedSize, s, sizeof s);
  const u8 parts = s[0], used = s[1], max = BnxWriteMaxChar(parts, used, s[2]);
  gv_isLastTpdu = parts >= 12 ? 1 : 0;
  // Input is blocked once the twelfth part is full. With DCS 0, 12 parts and 160 used set the flag
  // but still return 1; 13 parts set it and return 0.
  const bool blocked = parts > 12 || (parts == 12 && used >= max);
  gv_BnxBlockInput = blocked ? 1 : 0;
  if (pp_Blocked != nullptr) *pp_Blocked = gv_BnxBlockInput;
  if (pp_LastTpdu != nullptr) *pp_LastTpdu = gv_isLastTpdu;
  return parts <= 12 ? 1 : 0;
}

void bnx_MsgSizeTexts(char* pp_Left, u16 vp_LeftSize, char* pp_Parts, u16 vp_PartsSize) {
  if (gv_SmsEditMode != 2) {
    const u8* b = hfd2_30ReadBlockNameInRamImage(0x0F08);
    // A missing block counts as setting 2 and so shows 160.
    const u8 l = b != nullptr ? b[68] : 2;
    std::snprintf(pp_Left, vp_LeftSize, "%s", (l == 2 || l == 3 || l == 4) ? "160" : "70");
    std::snprintf(pp_Parts, vp_PartsSize, "%d/%d", 1, 12);
    return;
  }
  const u8 parts = gv_Bnx_CurPackedSize[0], used = gv_Bnx_CurPackedSize[1], dcs = gv_Bnx_CurPackedSize[2];
  const u8 max = BnxWriteMaxChar(parts, used, dcs);
  int left = 0;
  // For DCS 0x19 the octets left are shown as two-octet characters: 20 used leave (140 - 20) / 2 =
  // 60.
  if (parts <= 12 && used < max) left = dcs == 0x19 ? (max - used) / 2 : max - used;
  std::snprintf(pp_Left, vp_LeftSize, "%d", left);
  std::snprintf(pp_Parts, vp_PartsSize, "%d/%d", parts, 12);
}

u8 SmsSetSubmitMsgType(u8 vp_Index) {
  static const u8 ka_Pid[6] = {0, 0x22, 0x24, 0x25, 0x31, 0x32};
  return vp_Index <= 5 ? ka_Pid[vp_Index] : 0;
}
u8 SmsGetSubmitMsgType(u8 vp_Pid) {
  // Starts at 1 because index 0 and an unknown PID both give 0.
  for (u8 i = 1; i <= 5; ++i)
    if (SmsSetSubmitMsgType(i) == vp_Pid) return i;
  return 0;
}

// ---------------------------------------------------------------- built chains

u8 Bnx_ChainToRaw(const void* pp_Chain, u8 vp_Total, const char* pp_Dest, u8* const* pp_Sca, u8* const* pp_Tpdu) {
  const u8 n = vp_Total > 12 ? u8{12} : vp_Total;
  u8 k = 0;
  const auto* l = static_cast<const SMS_PACKET_LIST*>(pp_Chain);
  for (u8 i = 0; i < n && l != nullptr; ++i, l = l->next) {
    // Works on a copy, so the changes below do not alter the caller's chain.
    SMS_PACKET p = l->SmsPacket;
    // Octet 4 of the user data: the total of a concatenation element at the
    // header's start.
    if (vp_Total > 12 && p.TPDUData.iUserDataLength > 4) p.TPDUData.iUserData[4] = 12;
    if (pp_Dest != nullptr) {
      t_upv_ShortPhoneNumber d{};
      d.v_TonNpi = pp_Dest[0] == '+' ? 0x91 : 0x81;
      std::snprintf(d.a_PhoneNumber, sizeof d.a_PhoneNumber, "%s", pp_Dest);
      u8 a[12];
      const u8 an = Brenix_EncodeTPDUAddress(&d, a);
      if (an < 2) continue;
      p.TPDUData.iOrigAddrLen = a[0];
      p.TPDUData.iOrigAddrType = a[1];
      // Clears the old address so that no digits of a longer one remain behind the new one.
      std::memset(p.TPDUData.iOrigAddr, 0, sizeof p.TPDUData.iOrigAddr);
      std::memcpy(p.TPDUData.iOrigAddr, a + 2, an - 2u);
    }
    // Fills the fixed buffer up front, so what lies behind the TPDU reads as 0xFF.
    std::memset(pp_Tpdu[k], 0xFF, 164);
    if (Bnx_PacketToRaw(&p, pp_Tpdu[k], 164) == 0) continue;
    std::memset(pp_Sca[k], 0xFF, 12);
    const u8 sl = p.SCAddr.iAddressLen;
    if (sl >= 1 && sl <= SMS_ADDR_BYTES + 1) {
      pp_Sca[k][0] = sl;
      pp_Sca[k][1] = p.SCAddr.iAddressType;
      std::memcpy(pp_Sca[k] + 2, p.SCAddr.iAddress, sl - 1u);
    } else {
      // A zero length marks the centre as absent, as Bnx_RawToPacket expects when reading it back.
      pp_Sca[k][0] = 0;
    }
    ++k;
  }
  return k;
}

u8 Bnx_ModifyLimit(u8 vp_Count, u8 vp_FirstDcs, u8 vp_Support) {
  u8 n = vp_Count > 12 ? u8{12} : vp_Count;
  // Seven or more 7-bit parts drop to 5 when vp_Support is 1, while exactly 6 stay 6; otherwise
  // the limit is 12.
  if (vp_Count > 6 && Brenix_IsSevenBit(vp_FirstDcs) && vp_Support == 1) n = 5;
  return n;
}

// ---------------------------------------------------------------- class-0 time

bool sms_StoreTimeString(const t_spm_AbsoluteTime* pp_Time, u8 vp_DateFormat, u8 vp_TimeFormat, char* pp_Date,
                         u16 vp_DateSize, char* pp_Clock, u16 vp_ClockSize) {
  // Both texts are emptied first, so a refused time leaves empty strings; each buffer needs at
  // least one octet.
  pp_Date[0] = pp_Clock[0] = 0;
  const char* f[6] = {pp_Time->a_Year, pp_Time->a_Month,  pp_Time->a_Day,
                      pp_Time->a_Hour, pp_Time->a_Minute, pp_Time->a_Second};
  static const u8 ka_Max[6] = {99, 12, 31, 23, 59, 59};
  u8 v[6];
  for (int i = 0; i < 6; ++i) {
    if (!TwoDigits(f[i], &v[i])) return false;
    // Turns the swapped digits back into a number: "31" arrives as 0x13 and becomes 3 * 10 + 1 =
    // 31, ready for the range check.
    v[i] = static_cast<u8>((v[i] & 0x0F) * 10 + (v[i] >> 4));
    if (v[i] > ka_Max[i] || ((i == 1 || i == 2) && v[i] == 0)) return false;
  }
  if (vp_DateFormat == 0)
    std::snprintf(pp_Date, vp_DateSize, "%s/%s/20%s", f[2], f[1], f[0]);
  else
    std::snprintf(pp_Date, vp_DateSize, "20%s/%s/%s", f[0], f[1], f[2]);
  if (vp_TimeFormat == 1) {
    // Hours 0 and 12 both show as 12, with AM and PM telling them apart; 15 becomes 03 PM.
    const u8 h = v[3] % 12 == 0 ? 12 : v[3] % 12;
    std::snprintf(pp_Clock, vp_ClockSize, "%02u:%s:%s %s", h, f[4], f[5], v[3] < 12 ? "AM" : "PM");
  } else {
    std::snprintf(pp_Clock, vp_ClockSize, "%s:%s:%s", f[3], f[4], f[5]);
  }
  return true;
}

// Separate from gs_BnxPlayPackets, so filling this array leaves a list from Bnx_ConvertForPlay
// intact.
SMS_PACKET gs_BnxModifyPackets[12];

// Unlike Bnx_ConvertForPlay, keeps each part at its input index and puts a null entry where one
// was refused. The return value counts valid parts only, so it is not the length of pp_List.
u8 Bnx_ConvertEach(const u8* const* pp_Sca, const u8* const* pp_Tpdu, u8 vp_Count, void** pp_List, u8* pp_FirstDcs) {
  u8 valid = 0;
  *pp_FirstDcs = 0;
  for (u8 i = 0; i < vp_Count && i < 12; ++i) {
    SMS_PACKET& p = gs_BnxModifyPackets[i];
    const bool ok = Bnx_RawToPacket(pp_Sca[i], 12, pp_Tpdu[i], 164, &p) == BNX_OK && Brenix_isValidPDU(&p);
    pp_List[i] = ok ? &p : nullptr;
    if (i == 0) *pp_FirstDcs = p.TPDUData.iDCS;
    valid = static_cast<u8>(valid + (ok ? 1 : 0));
  }
  return valid;
}
