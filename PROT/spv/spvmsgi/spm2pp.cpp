// Short-message TPDUs (GSM 03.40) to and from t_spm_Sms, their fields,
// the helpers on length-prefixed PDUs, and the EF SMSP records. Every
// decoder reads inside the length it is given.
#include <algorithm>
#include <cstring>

#include "din3gd.h"
#include "spvmsgi.h"

// Converts short messages between their packed form and t_spm_Sms, and edits length-prefixed PDUs
// in place. Decoding runs a Reader over SC address, first octet and the fields of the message
// type; encoding runs a Writer over the same order, and both latch their first failure in ok.
// Decoding a DELIVER or SUBMIT also resets and fills the shared waiting-indication entries and the
// compression flag, so read them before the next decode. The PDU helpers find fields by offset and
// mostly reuse the same decoders. SMSP coding depends on v_spm_SmspAlphaIdLength being set
// beforehand.
t_spm_SpecialMsg a_spm_SpecialMsg[SPM_NB_SPECIAL];
// Rewritten by each DCS decode that has its update argument at 1.
bool v_spm_CompressedUserData;
// Raw octets of the last DELIVER decoded, kept because the decoded structures do not hold every
// bit of them.
u8 v_spm_EncodedPID, v_spm_EncodedDCS;
bool v_spm_no_user_data;
// Length of the alpha field that precedes the fixed part of an SMSP record. Reading and writing
// must use the same value, or the fixed fields shift.
u8 v_spm_SmspAlphaIdLength;

namespace {

enum : u32 {
  GD_EXTRACT_SELECTOR = 0x63026400,
  GD_EXTRACT_SUBMIT = 0x63026401,
  GD_EXTRACT_DELIVER = 0x63026402,
  GD_LENGTH_STATUS_REPORT = 0x63026C00,
  GD_SMSP_DESTINATION = 0x63024F00,
};
// NUMBER_CHARS is MAX_DIGITS plus one place for a leading "+".
enum : u8 { MTI_DELIVER = 0, MTI_SUBMIT = 1, MAX_DIGITS = 20, MAX_SC_LENGTH = 12, TOA_ALPHA = 0xD0,
            TOA_INTERNATIONAL = 0x91, TOA_UNKNOWN = 0x81, NUMBER_CHARS = 21 };

bool IsAlpha(u8 vp_Toa) { return (vp_Toa & 0xF0) == TOA_ALPHA; }
// Tests the three type-of-number bits alone, so the numbering plan does not matter: 0x91 & 0x70
// gives 0x10.
bool IsInternational(u8 vp_Toa) { return (vp_Toa & 0x70) == 0x10; }

// Digits of a BCD field into the number, "+" first for an international one.
void BcdDigits(const u8* pp_Bcd, u8 vp_Bytes, u8 vp_Toa, t_upv_ShortPhoneNumber* pp_Number) {
  u8 vl_At = 0;
  if (IsInternational(vp_Toa)) pp_Number->a_PhoneNumber[vl_At++] = '+';
  // The "+" takes one place, so the room left for digits shrinks with it.
  upv3_2BcdToStr(pp_Bcd, vp_Bytes, pp_Number->a_PhoneNumber + vl_At, static_cast<u8>(NUMBER_CHARS - vl_At));
}

// The dialled digits of a number, without "+".
u8 DigitCount(const t_upv_ShortPhoneNumber* pp_Number) {
  u8 n = 0;
  // The field may be full without a final zero, hence the bound on its size.
  for (u8 i = 0; i < sizeof pp_Number->a_PhoneNumber && pp_Number->a_PhoneNumber[i] != 0; ++i)
    if (upv3_1AsciiToBcdArray(pp_Number->a_PhoneNumber[i]) != 255) ++n;
  return n;
}

// A type given with the number wins; only without one is it derived from a leading "+".
u8 TypeOf(const t_upv_ShortPhoneNumber* pp_Number) {
  if (pp_Number->v_TonNpi != UPV_TONNPI_NONE && pp_Number->v_TonNpi != 0) return pp_Number->v_TonNpi;
  return pp_Number->a_PhoneNumber[0] == '+' ? u8{TOA_INTERNATIONAL} : u8{TOA_UNKNOWN};
}

bool AlphaNumber(const t_upv_ShortPhoneNumber* pp_Number) {
  return pp_Number->v_Config == UPV_CONFIG_GIVEN && IsAlpha(pp_Number->v_TonNpi);
}

// The text of an alphanumeric number, ended inside its field.
const u8* Text(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Buffer) {
  // The buffer needs one byte more than the number field, for the terminator.
  std::memcpy(pp_Buffer, pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber);
  pp_Buffer[sizeof pp_Number->a_PhoneNumber] = 0;
  return pp_Buffer;
}

u8 Hex(u8 n) { return static_cast<u8>(n < 10 ? '0' + n : 'A' + n - 10); }
// Anything but 0-9 and A-F, lower case included, gives the filler nibble 0xF.
u8 Nibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<u8>(c - 'A' + 10);
  return 0xF;
}

// Each octet holds its digits swapped, low nibble first: 0x42 becomes "24". Bit 3 of the zone
// octet is the sign, so it is masked out of the digits: 0x0A gives "20" with "-".
void AbsoluteTime(const u8* b, t_spm_AbsoluteTime* t) {
  char* al_Fields[7] = {t->a_Year, t->a_Month, t->a_Day, t->a_Hour, t->a_Minute, t->a_Second, t->a_TimeZone};
  for (u8 i = 0; i < 7; ++i) {
    const u8 v = i == 6 ? static_cast<u8>(b[i] & ~0x08) : b[i];
    al_Fields[i][0] = static_cast<char>(Hex(v & 0x0F));
    al_Fields[i][1] = static_cast<char>(Hex(v >> 4));
    al_Fields[i][2] = 0;
  }
  t->a_DiffSign[0] = b[6] & 0x08 ? '-' : '+';
  t->a_DiffSign[1] = 0;
  t->v_Gap = 0;
}

// Inverse of AbsoluteTime: "24" becomes 0x42. The sign is added last, as bit 3 of the zone octet.
void EncodeAbsoluteTime(const t_spm_AbsoluteTime* t, u8* b) {
  const char* al_Fields[7] = {t->a_Year, t->a_Month, t->a_Day, t->a_Hour, t->a_Minute, t->a_Second, t->a_TimeZone};
  for (u8 i = 0; i < 7; ++i) b[i] = static_cast<u8>(Nibble(al_Fields[i][0]) | Nibble(al_Fields[i][1]) << 4);
  if (t->a_DiffSign[0] == '-') b[6] = static_cast<u8>(b[6] | 0x08);
}

void RelativeTime(u8 v, t_spm_RelativeTime* t) {
  *t = {};
  if (v <= 167) {
    // Up to 143 in steps of 5 minutes, then 30 minutes: 143 gives 720 minutes, 144 gives 750, and
    // 167 gives 1440, a full day.
    const u16 m = v <= 143 ? static_cast<u16>((v + 1) * 5) : static_cast<u16>(30 * v - 3570);
    t->v_NbHours = static_cast<u8>(m / 60);
    t->v_NbMinutes = static_cast<u8>(m % 60);
  } else if (v <= 196) {
    // Whole days, split into weeks and days: 168 is 2 days, 173 is 1 week, 196 is 4 weeks and 2
    // days.
    const u8 d = static_cast<u8>(v - 166);
    t->v_NbWeeks = d / 7;
    t->v_NbDays = d % 7;
  } else {
    // Whole weeks from here on: 197 is 5 weeks and 255 is 63.
    t->v_NbWeeks = static_cast<u8>(v - 192);
  }
}

// Up to a day, in 5- then 30-minute steps; never below 0 nor above 24 h.
u8 EncodeRelativeTime(const t_spm_RelativeTime* t) {
  const u16 W = t->v_NbWeeks, D = t->v_NbDays;
  // Beyond 4 weeks and 2 days only whole weeks can be written, so odd days are dropped: 5 weeks
  // and 3 days gives 197. The result is capped at 255.
  if (W > 4 || (W == 4 && D > 2)) return static_cast<u8>(std::min<u16>(192 + W, 255));
  // From 2 days up, hours and minutes are ignored: 1 week gives 173.
  if (D > 1 || W >= 1) return static_cast<u8>(7 * W + D + 166);
  // At most one day is left here, so the total is counted in minutes.
  const u32 m = D * 1440u + t->v_NbHours * 60u + t->v_NbMinutes;
  if (m >= 1440) return 167;
  // Rounds down to a 30-minute step: 750 minutes gives 144, while 740 gives 143, which is 12
  // hours.
  if (m > 720) return static_cast<u8>(std::min<u32>((m - 720) / 30 + 143, 167));
  // Rounds down to 5 minutes: 60 gives 11. Below 10 minutes the code is 0, the shortest period of
  // 5 minutes.
  return m < 10 ? u8{0} : static_cast<u8>(m / 5 - 1);
}

// A cursor over the encoded bytes: every read checks the length first.
struct Reader {
  const u8* p;
  u16 n, at;
  bool ok;
  // Once ok is false every later test fails, so a caller can read several fields and check ok once
  // at the end.
  bool Has(u16 k) const { return ok && at + k <= n; }
  // Returns 0 past the end, so the value means nothing unless ok still holds.
  u8 Byte() {
    if (!Has(1)) {
      ok = false;
      return 0;
    }
    return p[at++];
  }
  // Gives a pointer into the source, not a copy; it is null, with the cursor unmoved, when the
  // bytes are not there.
  const u8* Take(u16 k) {
    if (!Has(k)) {
      ok = false;
      return nullptr;
    }
    const u8* q = p + at;
    at = static_cast<u16>(at + k);
    return q;
  }
};

// The TP address at the cursor; false when it does not fit.
bool Address(Reader& r, t_upv_ShortPhoneNumber* pp_Number, u8* pp_Digits) {
  // pp_Digits receives the raw length octet, so callers can refuse more than 20 semi-octets even
  // when the bytes themselves fit.
  if (!r.Has(2)) return r.ok = false;
  *pp_Digits = r.p[r.at];
  const u8 vl_Used = spm2_10DecodeTPDUAddress(r.p + r.at, static_cast<u16>(r.n - r.at), pp_Number);
  if (vl_Used == 0) return r.ok = false;
  r.at = static_cast<u16>(r.at + vl_Used);
  return true;
}

// CPHS voice-mail indication: {04, D0, b, 00} with (b & 0x7E) = 0x10.
bool IsCphs(const Reader& r) {
  // Only looks ahead; the caller steps over the four octets itself.
  return r.Has(4) && r.p[r.at] == 0x04 && r.p[r.at + 1] == TOA_ALPHA && (r.p[r.at + 2] & 0x7E) == 0x10 &&
         r.p[r.at + 3] == 0x00;
}

void AnalyseVmwi(u8 b) {
  t_spm_SpecialMsg& e = a_spm_SpecialMsg[0];
  e.v_WaitingIndication = b & 0x01 ? SPM_WI_ACTIVE : SPM_WI_INACTIVE;
  e.v_Line = b & 0x80 ? 2 : 1;
}

// The indication octets are not text, so the originator becomes an alphanumeric address with an
// empty name.
void CphsAddress(t_upv_ShortPhoneNumber* pp_Number) {
  std::memset(pp_Number, 0, sizeof *pp_Number);
  pp_Number->v_TonNpi = TOA_ALPHA;
  pp_Number->v_Config = UPV_CONFIG_GIVEN;
}

// The cursor starts on the length octet, which the decoder needs as well. It then moves by 1 plus
// the packed size, which depends on the alphabet and not on the length octet alone.
bool UserData(Reader& r, u8 vp_Alphabet, u8 vp_Unpack, u8 vp_Byte1, t_spm_ConcatInfo* pp_Concat, char* pp_Out) {
  if (!r.Has(1)) return r.ok = false;
  const u16 vl_Avail = static_cast<u16>(r.n - r.at);
  if (!spm4_100DecodeUDHAndUDInBasicFormat(r.p + r.at, vl_Avail, vp_Alphabet, vp_Unpack, vp_Byte1 & SPM_B1_UDHI,
                                           pp_Concat, pp_Out, 1))
    return r.ok = false;
  r.at = static_cast<u16>(r.at + 1 + spm4_010UdOctets(vp_Alphabet, r.p[r.at]));
  return true;
}

void Deliver(Reader& r, t_spm_DeliverMessageTPDU* d) {
  // Clears entries of the previous message, which this one may not overwrite.
  spm2_2ResetSpecialMsg();
  d->v_BitFieldByte1 = spm2_111DecodeByte1(r.Byte());
  const bool vl_Cphs = IsCphs(r);
  u8 vl_Digits = 0;
  // An indication looks like an alphanumeric address, so it must be recognised before Address
  // tries to decode it.
  if (vl_Cphs) {
    AnalyseVmwi(r.p[r.at + 2]);
    CphsAddress(&d->s_OriAdd);
    r.Take(4);
  } else if (!Address(r, &d->s_OriAdd, &vl_Digits) || vl_Digits > MAX_DIGITS) {
    r.ok = false;
    return;
  }
  // PID, DCS, seven time octets and the user data length: 1 + 1 + 7 + 1.
  if (!r.Has(10)) {
    r.ok = false;
    return;
  }
  v_spm_EncodedPID = r.Byte();
  spm2_11DecodePID(v_spm_EncodedPID, &d->s_PID);
  v_spm_EncodedDCS = r.Byte();
  // Looks past the seven time octets, because decoding the DCS already needs to know whether there
  // is user data.
  const u8 vl_Udl = r.p[r.at + 7];
  v_spm_no_user_data = vl_Udl == 0;
  spm2_12DecodeDCS(v_spm_EncodedDCS, &d->s_DCS, 1, v_spm_no_user_data);
  spm2_13DecodeTimeInfo(r.Take(7), SPM_TIME_ABSOLUTE, &d->u_SCTS);
  // Follows the DCS decode, which may have written the same entry; the voice-mail rule has the
  // last word.
  if (vl_Cphs) a_spm_SpecialMsg[0].v_MsgToBeStored = vl_Udl < 2 ? SPM_DISCARD : SPM_STORE;
  if (!UserData(r, d->s_DCS.v_Alphabet, SPM_UD_RAW, d->v_BitFieldByte1, &d->s_ConcatInfo, d->a_UserData)) return;
  if (vl_Cphs) {
    const char* u = d->a_UserData;
    const bool vl_Space = d->s_DCS.v_Alphabet == UPV_ALPHABET_8BIT ? u[2] == ' ' && (u[0] != 0 || u[1] != 0)
                                                                    : u[0] == ' ' && u[1] == 0;
    if (vl_Space) a_spm_SpecialMsg[0].v_MsgToBeStored = SPM_DISCARD;
  }
}

void Submit(Reader& r, t_spm_SubmitMessageTPDU* s) {
  spm2_2ResetSpecialMsg();
  s->v_BitFieldByte1 = spm2_111DecodeByte1(r.Byte());
  s->v_MsgRef = r.Byte();
  u8 vl_Digits = 0;
  // The three octets are PID, DCS and at least a user data length.
  if (!Address(r, &s->s_DestAdd, &vl_Digits) || vl_Digits > MAX_DIGITS || !r.Has(3)) {
    r.ok = false;
    return;
  }
  spm2_11DecodePID(r.Byte(), &s->s_PID);
  const u8 vl_Dcs = r.Byte();
  // Two bits give the validity format: 0 none, 1 enhanced, 2 relative, 3 absolute, with 0, 7, 1
  // and 7 octets.
  const u8 vl_Vpf = (s->v_BitFieldByte1 & SPM_B1_VPF) >> 3;
  const u16 vl_VpLength = vl_Vpf == 2 ? 1 : vl_Vpf == 0 ? 0 : 7;
  // Looks past the validity period for the DCS decode. If the octet is missing, 0 is used here and
  // the reads below fail.
  const u8 vl_Udl = r.Has(vl_VpLength + 1) ? r.p[r.at + vl_VpLength] : 0;
  spm2_12DecodeDCS(vl_Dcs, &s->s_DCS, 1, vl_Udl == 0);
  // An absent validity period stays filled with 0xFF, so it cannot be mistaken for a decoded zero.
  std::memset(&s->u_VP, 0xFF, sizeof s->u_VP);
  // VPF 1 (enhanced) carries 7 octets this coder does not read.
  const u8* pl_Vp = r.Take(vl_VpLength);
  if (pl_Vp != nullptr && vl_Vpf == 2) spm2_13DecodeTimeInfo(pl_Vp, SPM_TIME_RELATIVE, &s->u_VP);
  if (pl_Vp != nullptr && vl_Vpf == 3) spm2_13DecodeTimeInfo(pl_Vp, SPM_TIME_ABSOLUTE, &s->u_VP);
  if (!r.ok) return;
  // Class 0 text is unpacked for display, while other classes stay raw with their length octet
  // first. spm2_5 depends on this difference.
  UserData(r, s->s_DCS.v_Alphabet, s->s_DCS.v_Class == 0 ? SPM_UD_BASIC : SPM_UD_RAW, s->v_BitFieldByte1,
           &s->s_ConcatInfo, s->a_UserData);
}

void StatusReport(Reader& r, t_spm_StatusReportTPDU* s) {
  s->v_BitFieldByte1 = spm2_111DecodeByte1(r.Byte());
  s->v_MsgRef = r.Byte();
  u8 vl_Digits = 0;
  // Two times of seven octets and the status octet. Anything after the status is not read.
  if (!Address(r, &s->s_RecipAdd, &vl_Digits) || vl_Digits > MAX_DIGITS || !r.Has(15)) {
    r.ok = false;
    return;
  }
  spm2_13DecodeTimeInfo(r.Take(7), SPM_TIME_ABSOLUTE, &s->u_SCTS);
  spm2_13DecodeTimeInfo(r.Take(7), SPM_TIME_ABSOLUTE, &s->u_DT);
  s->v_PreviousMsgStatus = r.Byte();
}

// Writer into the 177-byte PDU; false once something did not fit.
struct Writer {
  u8* p;
  u16 at;
  bool ok;
  void Byte(u8 b) {
    // Bytes that do not fit are dropped and ok turns false, so callers test it once after the last
    // write.
    if (at >= SPM_PDU_MAX) {
      ok = false;
      return;
    }
    p[at++] = b;
  }
  void Bytes(const u8* b, u16 k) {
    for (u16 i = 0; i < k; ++i) Byte(b[i]);
  }
};

void UserDataOut(Writer& w, u8 vp_Alphabet, const char* pp_Raw) {
  // The raw form begins with the length octet. The cast matters where char is signed: 160 would
  // otherwise come out negative.
  const u8 vl_Udl = static_cast<u8>(pp_Raw[0]);
  const u16 vl_Octets = spm4_010UdOctets(vp_Alphabet, vl_Udl);
  // User data that the record cannot hold is not cut: the message does not encode.
  if (vl_Octets > SPM_UD_MAX - 1) {
    w.ok = false;
    return;
  }
  w.Byte(vl_Udl);
  w.Bytes(reinterpret_cast<const u8*>(pp_Raw) + 1, vl_Octets);
}

void AddressOut(Writer& w, const t_upv_ShortPhoneNumber* pp_Number) {
  u8 al_Address[SPM_ADDRESS_MAX];
  const u8 n = spm2_38EncodeTPDUAddress(pp_Number, al_Address);
  // An empty number is still written as length 0 and a type octet, so that the fields after it
  // keep their places.
  if (n == 0) {
    w.Byte(0);
    w.Byte(TypeOf(pp_Number));
    return;
  }
  w.Bytes(al_Address, n);
}

// The TPDU of a length-prefixed PDU: start and length (0: none).
u16 TpduStart(const u8* pp_Pdu) { return static_cast<u16>(2 + pp_Pdu[1]); }
// Needs an SC address of at most 12 octets and at least one TPDU octet inside the stated length.
// Run it before reading the octet at TpduStart.
bool TpduThere(const u8* pp_Pdu) { return pp_Pdu[0] >= 2 && TpduStart(pp_Pdu) <= pp_Pdu[0] && pp_Pdu[1] < 13; }
// One past the last used index, held to the buffer size whatever the length byte says.
u16 PduEnd(const u8* pp_Pdu) { return static_cast<u16>(std::min<u16>(pp_Pdu[0] + 1, SPM_PDU_MAX)); }

}  // namespace

void spm2_2ResetSpecialMsg() { std::memset(a_spm_SpecialMsg, 0, sizeof a_spm_SpecialMsg); }

// Removes the message type and keeps the flags that belong to that type. A SUBMIT octet 0x11
// becomes 0x10, its validity format; in a DELIVER those two bits are cleared.
u8 spm2_111DecodeByte1(u8 vp_Octet) {
  switch (vp_Octet & 3) {
    case MTI_SUBMIT: return static_cast<u8>(vp_Octet & 0xFC);
    case MTI_DELIVER: return static_cast<u8>(vp_Octet & 0xE4);
    default: return static_cast<u8>(vp_Octet & 0x24);
  }
}

// The length octet counts semi-octets, so odd counts round up, plus length and type: 11 digits
// take 6 + 2 = 8 bytes.
u8 spm2_47NbBytesForEncodedTPDUAdd(u8 vp_NbSemiOctets) { return static_cast<u8>((vp_NbSemiOctets + 1) / 2 + 2); }

u8 spm2_46NbBytesForDecodedTPDUAdd(const t_upv_ShortPhoneNumber* pp_Number) {
  if (AlphaNumber(pp_Number)) {
    const u8 n = static_cast<u8>(strnlen(pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber));
    // Seven-bit packing saves an octet as the text grows: 11 characters need 11 + 2 - 1 = 12
    // bytes, that is 10 packed octets, length and type.
    return n == 0 ? u8{2} : static_cast<u8>(n + 2 - (n - 1) / 7);
  }
  u8 d = static_cast<u8>(strnlen(pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber));
  // The "+" is carried by the type octet and takes no digit place.
  if (d > 0 && pp_Number->a_PhoneNumber[0] == '+') --d;
  return static_cast<u8>((d + 1) / 2 + 2);
}

// Returns the bytes used, or 0 when the address does not fit in the input or in SPM_ADDRESS_MAX.
// An empty address is valid and uses 2 bytes, but leaves the caller's type and configuration as
// they were.
u8 spm2_10DecodeTPDUAddress(const u8* pp_Address, u16 vp_Length, t_upv_ShortPhoneNumber* pp_Number) {
  if (vp_Length < 2) return 0;
  const u8 L = pp_Address[0];
  const u8 vl_Toa = pp_Address[1];
  const u8 vl_Used = spm2_47NbBytesForEncodedTPDUAdd(L);
  if (vl_Used > vp_Length || vl_Used > SPM_ADDRESS_MAX) return 0;
  std::memset(pp_Number->a_PhoneNumber, 0, sizeof pp_Number->a_PhoneNumber);
  if (L == 0) return vl_Used;
  pp_Number->v_TonNpi = vl_Toa;
  if (IsAlpha(vl_Toa)) {
    pp_Number->v_Config = UPV_CONFIG_GIVEN;
    u8 al_Text[NUMBER_CHARS + 1];
    // Semi-octets to whole characters: a length of 20 gives 80 / 7 = 11.
    upv0_12AllGsmFormatsToPCCFormat(pp_Address + 2, static_cast<u16>(L * 4 / 7), al_Text, NUMBER_CHARS,
                                    UPV_DCS_PACKED);
    std::memcpy(pp_Number->a_PhoneNumber, al_Text, NUMBER_CHARS);
  } else {
    pp_Number->v_Config = UPV_CONFIG_RECOMPUTE;
    BcdDigits(pp_Address + 2, static_cast<u8>((L + 1) / 2), vl_Toa, pp_Number);
    // An odd count leaves the filler nibble; a count below the bytes cuts.
    pp_Number->a_PhoneNumber[std::min<u8>(L + (IsInternational(vl_Toa) ? 1 : 0), NUMBER_CHARS)] = 0;
  }
  return vl_Used;
}

// Returns the bytes written, or 0 for an address that is too long or a dialled number that is
// empty. The size test comes first because pp_Out is only assumed to hold SPM_ADDRESS_MAX bytes.
u8 spm2_38EncodeTPDUAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out) {
  if (spm2_46NbBytesForDecodedTPDUAdd(pp_Number) > SPM_ADDRESS_MAX) return 0;
  if (AlphaNumber(pp_Number)) {
    u8 al_Text[sizeof pp_Number->a_PhoneNumber + 1];
    const u8 vl_Octets = static_cast<u8>(upv0_13PCCFormattoAllGsmFormats(Text(pp_Number, al_Text), pp_Out + 2,
                                                                         SPM_ADDRESS_MAX - 2, UPV_DCS_PACKED));
    // Called without an output buffer, just to count the septets.
    const u16 vl_Septets = upv0_13PCCFormattoAllGsmFormats(al_Text, nullptr, 255, UPV_DCS_UNPACKED);
    // Septets to semi-octets, rounded up: 11 septets give (77 + 3) / 4 = 20, which the decoder
    // turns back into 11.
    pp_Out[0] = static_cast<u8>((7 * vl_Septets + 3) / 4);
    pp_Out[1] = pp_Number->v_TonNpi;
    return static_cast<u8>(vl_Octets + 2);
  }
  if (pp_Number->a_PhoneNumber[0] == 0) return 0;
  pp_Out[0] = DigitCount(pp_Number);
  pp_Out[1] = TypeOf(pp_Number);
  char al_Digits[sizeof pp_Number->a_PhoneNumber + 1] = {};
  std::memcpy(al_Digits, pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber);
  return static_cast<u8>(2 + upv3_3StrToBcd(al_Digits, pp_Out + 2, static_cast<u8>((pp_Out[0] + 1) / 2)));
}

// Unlike a TP address, the length octet here counts octets, type included. A length of 7 means the
// type and 6 digit octets, and 8 bytes are used. Returns 0 when malformed; a length of 0 is a
// valid empty address and returns 1.
u8 spm2_14DecodeScAddress(const u8* pp_Address, u16 vp_Length, t_upv_ShortPhoneNumber* pp_Number) {
  std::memset(pp_Number, 0, sizeof *pp_Number);
  pp_Number->v_TonNpi = UPV_TONNPI_NONE;
  if (vp_Length < 1 || pp_Address[0] > MAX_SC_LENGTH || pp_Address[0] + 1u > vp_Length) return 0;
  const u8 n = pp_Address[0];
  if (n >= 1) {
    pp_Number->v_TonNpi = pp_Address[1];
    BcdDigits(pp_Address + 2, static_cast<u8>(n - 1), pp_Address[1], pp_Number);
  }
  return static_cast<u8>(n + 1);
}

u8 spm2_44EncodeScAddress(const t_upv_ShortPhoneNumber* pp_Number, u8* pp_Out) {
  // An empty or overlong number is written as a single zero octet, so at least one byte always
  // results.
  if (pp_Number->a_PhoneNumber[0] == 0 || DigitCount(pp_Number) > MAX_DIGITS) {
    pp_Out[0] = 0;
    return 1;
  }
  char al_Digits[sizeof pp_Number->a_PhoneNumber + 1] = {};
  std::memcpy(al_Digits, pp_Number->a_PhoneNumber, sizeof pp_Number->a_PhoneNumber);
  pp_Out[1] = TypeOf(pp_Number);
  // 11 digits fill 6 octets, so the length octet becomes 7 and 8 bytes are returned.
  const u8 vl_Bcd = upv3_3StrToBcd(al_Digits, pp_Out + 2, static_cast<u8>((DigitCount(pp_Number) + 1) / 2));
  pp_Out[0] = static_cast<u8>(vl_Bcd + 1);
  return static_cast<u8>(vl_Bcd + 2);
}

// At most one of the two fields is set. 0x20-0x3F names a device and 0x40-0x7F a message type, of
// which 0-7, 31 and 60-63 are kept; any other octet leaves both at SPM_NONE.
void spm2_11DecodePID(u8 vp_Byte, t_spm_ProtocolIdentifier* pp_Pid) {
  pp_Pid->v_MsgType = SPM_NONE;
  pp_Pid->v_TelematicDevice = SPM_NONE;
  if ((vp_Byte & 0xE0) == 0x20) {
    pp_Pid->v_TelematicDevice = vp_Byte & 0x1F;
  } else if ((vp_Byte & 0xC0) == 0x40) {
    const u8 t = vp_Byte & 0x3F;
    if (t <= 7 || t == 31 || t >= 60) pp_Pid->v_MsgType = t;
  }
}

void spm2_39EncodePID(const t_spm_ProtocolIdentifier* pp_Pid, u8* pp_Byte) {
  // A device takes precedence over a message type; with neither the octet is 0.
  if (pp_Pid->v_TelematicDevice < SPM_NONE) *pp_Byte = static_cast<u8>(0x20 | (pp_Pid->v_TelematicDevice & 31));
  else if (pp_Pid->v_MsgType == SPM_NONE) *pp_Byte = 0x00;
  else *pp_Byte = static_cast<u8>(0x40 | (pp_Pid->v_MsgType & 63));
}

// Splits the octet by its high nibble. Shared state changes only with vp_Update at 1, so a caller
// that just inspects a PDU passes 0 and leaves the indications of the last decoded message alone.
void spm2_12DecodeDCS(u8 vp_Byte, t_spm_DataCodingScheme* pp_Dcs, u8 vp_Update, bool vp_NoUserData) {
  if (vp_Update == 1) v_spm_CompressedUserData = false;
  const u8 vl_Group = vp_Byte >> 4;
  if (vl_Group <= 3) {
    if (vp_Update == 1 && (vp_Byte & 0x20)) v_spm_CompressedUserData = true;
    // The two class bits count only when bit 4 says so.
    pp_Dcs->v_Class = vp_Byte & 0x10 ? static_cast<u8>(vp_Byte & 3) : u8{UPV_NO_CLASS};
    const u8 a = (vp_Byte >> 2) & 3;
    // The reserved alphabet value 3 is read as the GSM alphabet.
    pp_Dcs->v_Alphabet = a < 3 ? a : u8{UPV_ALPHABET_GSM};
  } else if (vl_Group <= 0xB) {
    pp_Dcs->v_Alphabet = UPV_ALPHABET_GSM;
    pp_Dcs->v_Class = UPV_NO_CLASS;
  } else if (vl_Group <= 0xE) {
    // Message-waiting groups: the low two bits choose the entry and bit 3 the state, so 0xC8 makes
    // entry 0 active. The pointer is null when shared state must stay untouched.
    t_spm_SpecialMsg* e = vp_Update == 1 ? &a_spm_SpecialMsg[vp_Byte & 3] : nullptr;
    if (e != nullptr) e->v_WaitingIndication = vp_Byte & 0x08 ? SPM_WI_ACTIVE : SPM_WI_INACTIVE;
    pp_Dcs->v_Alphabet = vl_Group == 0xE ? u8{UPV_ALPHABET_UCS2} : u8{UPV_ALPHABET_GSM};
    pp_Dcs->v_Class = UPV_NO_CLASS;
    if (vl_Group == 0xC) {
      // Group C is a discardable indication. With text it is treated as class 0 so that it can be
      // shown; without text there is nothing to keep.
      if (vp_NoUserData) {
        if (e != nullptr) e->v_MsgToBeStored = SPM_DISCARD;
      } else {
        if (e != nullptr) e->v_MsgToBeStored = SPM_STORE_NO_OPINION;
        pp_Dcs->v_Class = 0;
      }
    } else if (e != nullptr) {
      e->v_MsgToBeStored = SPM_STORE;
    }
  } else {
    // Last group: bit 2 is the alphabet and the low bits the class, so 0xF6 is 8-bit data of class
    // 2.
    pp_Dcs->v_Alphabet = vp_Byte & 0x04 ? u8{UPV_ALPHABET_8BIT} : u8{UPV_ALPHABET_GSM};
    pp_Dcs->v_Class = vp_Byte & 3;
  }
}

void spm2_40EncodeDCS(const t_spm_DataCodingScheme* pp_Dcs, u8* pp_Byte) {
  const u8 a = pp_Dcs->v_Alphabet, c = pp_Dcs->v_Class;
  const bool vl_8Bit = a == UPV_ALPHABET_8BIT || a == UPV_ALPHABET_NONE;
  // Class 0 is written like no class, so it does not survive encoding followed by decoding.
  if (c == 0 || c >= UPV_NO_CLASS) *pp_Byte = vl_8Bit ? 0x04 : a == UPV_ALPHABET_UCS2 ? 0x08 : 0x00;
  else if (a == UPV_ALPHABET_UCS2) *pp_Byte = static_cast<u8>(0x18 | c);
  else *pp_Byte = static_cast<u8>((vl_8Bit ? 0xF4 : 0xF0) | c);
}

// Reads one byte for the relative format and seven for the absolute; the caller must have checked
// that they are there.
void spm2_13DecodeTimeInfo(const u8* pp_Bytes, u8 vp_Format, t_spm_TimeInfo* pp_Time) {
  std::memset(pp_Time, 0, sizeof *pp_Time);
  if (vp_Format == SPM_TIME_RELATIVE) RelativeTime(pp_Bytes[0], &pp_Time->s_RelTime);
  else AbsoluteTime(pp_Bytes, &pp_Time->s_AbsTime);
}

// pp_Out needs one byte for the relative format, seven for the absolute.
void spm2_41EncodeTimeInfo(const t_spm_TimeInfo* pp_Time, u8 vp_Format, u8* pp_Out) {
  if (vp_Format == SPM_TIME_RELATIVE) pp_Out[0] = EncodeRelativeTime(&pp_Time->s_RelTime);
  else EncodeAbsoluteTime(&pp_Time->s_AbsTime, pp_Out);
}

// Decodes a message that starts at its SC address. v_Status is written last and stays 0 after any
// failure, so callers must test it before they use the other fields, which may be partly filled.
void spm2_5DecodeSms(const u8* pp_EncodedSms, u16 vp_Length, t_spm_Sms* pp_DecodedSms, u8 vp_Status,
                     u8 vp_DecodingFormat) {
  (void)vp_DecodingFormat;
  std::memset(pp_DecodedSms, 0, sizeof *pp_DecodedSms);
  const u8 vl_Sca = spm2_14DecodeScAddress(pp_EncodedSms, vp_Length, &pp_DecodedSms->s_ServCentAdd);
  // A bad SC address, or one with no TPDU behind it, ends the decode.
  if (vl_Sca == 0 || vl_Sca >= vp_Length) return;
  Reader r{pp_EncodedSms, vp_Length, vl_Sca, true};
  t_spm_SmsTPDU& t = pp_DecodedSms->u_SmsTPDU;
  const u8 vl_Mti = pp_EncodedSms[vl_Sca] & 3;
  u8 vl_Status;
  const t_spm_ConcatInfo* pl_Concat = nullptr;
  const char* pl_Ud = nullptr;
  if (vl_Mti == MTI_DELIVER) {
    vl_Status = vp_Status == SPM_STATUS_UNKNOWN ? u8{SPM_TO_BE_READ} : vp_Status;
    Deliver(r, &t.s_Deliver);
    pl_Concat = &t.s_Deliver.s_ConcatInfo;
    pl_Ud = t.s_Deliver.a_UserData;
  } else if (vl_Mti == MTI_SUBMIT) {
    vl_Status = vp_Status;
    Submit(r, &t.s_Submit);
    pl_Concat = &t.s_Submit.s_ConcatInfo;
    // Basic text has no length octet in front, so the length test below must not be applied to it.
    pl_Ud = t.s_Submit.s_DCS.v_Class == 0 ? nullptr : t.s_Submit.a_UserData;
  } else {
    // Here every other type is taken as a status report. A known status has bits 3 and 4 (24)
    // added: 1 becomes 25.
    vl_Status = vp_Status == SPM_STATUS_UNKNOWN ? u8{SPM_SR_TO_BE_READ} : static_cast<u8>(24 | vp_Status);
    StatusReport(r, &t.s_StatusReport);
  }
  if (!r.ok) return;
  if (pl_Ud != nullptr && static_cast<u8>(pl_Ud[0]) >= SPM_UD_MAX) return;
  // A part of a concatenated message must have a position from 1 up; position 0 with a reference
  // and a part count is refused.
  if (pl_Concat != nullptr && pl_Concat->v_ConcatFlag == 1 && pl_Concat->v_ConcatMsgRef != 0 &&
      pl_Concat->v_MaxConcatMsg != 0 && pl_Concat->v_ConcatSequencePos == 0)
    return;
  pp_DecodedSms->v_Status = vl_Status;
}

// Writes a length-prefixed PDU and returns its total size, or 0 when something does not fit.
// pp_EncodedSms must hold SPM_PDU_MAX bytes, as unused bytes are set to 0xFF.
u16 spm2_35EncodeSms(const t_spm_Sms* pp_DecodedSms, u8* pp_EncodedSms) {
  std::memset(pp_EncodedSms, 0xFF, SPM_PDU_MAX);
  // Writing starts at 1; byte 0 waits for the length, known only at the end.
  Writer w{pp_EncodedSms, 1, true};
  u8 al_Sca[SPM_ADDRESS_MAX];
  w.Bytes(al_Sca, spm2_44EncodeScAddress(&pp_DecodedSms->s_ServCentAdd, al_Sca));
  const t_spm_SmsTPDU& t = pp_DecodedSms->u_SmsTPDU;
  u8 b = 0;
  // The status, not the content, chooses the union member: received messages become DELIVER and
  // everything else SUBMIT.
  if (pp_DecodedSms->v_Status == SPM_READ || pp_DecodedSms->v_Status == SPM_TO_BE_READ) {
    const t_spm_DeliverMessageTPDU& d = t.s_Deliver;
    w.Byte(static_cast<u8>(MTI_DELIVER | (d.v_BitFieldByte1 & 0xE4)));
    AddressOut(w, &d.s_OriAdd);
    spm2_39EncodePID(&d.s_PID, &b);
    w.Byte(b);
    spm2_40EncodeDCS(&d.s_DCS, &b);
    w.Byte(b);
    u8 al_Time[7];
    spm2_41EncodeTimeInfo(&d.u_SCTS, SPM_TIME_ABSOLUTE, al_Time);
    w.Bytes(al_Time, 7);
    UserDataOut(w, d.s_DCS.v_Alphabet, d.a_UserData);
  } else {
    const t_spm_SubmitMessageTPDU& s = t.s_Submit;
    u8 vl_Vpf = (s.v_BitFieldByte1 & SPM_B1_VPF) >> 3;
    if (vl_Vpf == 1) vl_Vpf = 0;  // no enhanced period is written
    // The mask drops the stored validity bits, which are put back from vl_Vpf after its
    // correction. Flags of 0x30 give 0x01 | 0x20 | 0x10 = 0x31.
    w.Byte(static_cast<u8>(MTI_SUBMIT | (s.v_BitFieldByte1 & 0xE4) | vl_Vpf << 3));
    w.Byte(s.v_MsgRef);
    AddressOut(w, &s.s_DestAdd);
    spm2_39EncodePID(&s.s_PID, &b);
    w.Byte(b);
    spm2_40EncodeDCS(&s.s_DCS, &b);
    w.Byte(b);
    u8 al_Time[7];
    if (vl_Vpf == 2) {
      spm2_41EncodeTimeInfo(&s.u_VP, SPM_TIME_RELATIVE, al_Time);
      w.Byte(al_Time[0]);
    } else if (vl_Vpf == 3) {
      spm2_41EncodeTimeInfo(&s.u_VP, SPM_TIME_ABSOLUTE, al_Time);
      w.Bytes(al_Time, 7);
    }
    UserDataOut(w, s.s_DCS.v_Alphabet, s.a_UserData);
  }
  if (!w.ok) {
    // A zero length also marks the buffer as unusable for anyone who missed the return value.
    pp_EncodedSms[0] = 0;
    return 0;
  }
  // The length byte does not count itself, so it is one less than the returned size.
  pp_EncodedSms[0] = static_cast<u8>(w.at - 1);
  return w.at;
}

// ---------------------------------------------------------------- SMSP

void spm2_6DecodeSmsp(const u8* pp_Record, u16 vp_Length, t_spm_Smsp* pp_Smsp) {
  // Sized for the longest alpha field a u8 can state. A short record leaves 0xFF behind it, which
  // reads as "field absent".
  u8 r[255 + SPM_SMSP_FIXED];
  std::memset(r, 0xFF, sizeof r);
  const u8 Y = v_spm_SmspAlphaIdLength;
  if (vp_Length > 0) std::memcpy(r, pp_Record, std::min<u16>(vp_Length, static_cast<u16>(Y + SPM_SMSP_FIXED)));
  std::memset(pp_Smsp, 0, sizeof *pp_Smsp);
  std::memset(&pp_Smsp->u_VP, 0xFF, sizeof pp_Smsp->u_VP);
  // A first byte in this range marks a UCS2 name; otherwise the name is GSM text ended by the
  // first 0xFF.
  if (Y > 0 && r[0] >= UPV_UCS2_80 && r[0] <= UPV_UCS2_82) {
    pp_Smsp->v_Alphabet = UPV_ALPHABET_UCS2;
    upv5_3Ucs2RecStrToUcs2AppiStr(reinterpret_cast<u8*>(pp_Smsp->a_AlphaId), r + 1, SPM_ALPHA_MAX,
                                  static_cast<u16>(Y - 1), r[0]);
  } else {
    pp_Smsp->v_Alphabet = UPV_ALPHABET_NONE;
    u16 n = 0;
    while (n < Y && r[n] != 0xFF) ++n;
    upv0_12AllGsmFormatsToPCCFormat(r, n, reinterpret_cast<u8*>(pp_Smsp->a_AlphaId), SPM_ALPHA_MAX - 1,
                                    UPV_DCS_UNPACKED);
  }
  // Fixed part: indicators at 0, destination at 1, SC address at 13, PID at 25, DCS at 26 and
  // validity at 27. spm2_79 writes the same offsets.
  const u8* f = r + Y;
  pp_Smsp->s_ParamIndicators = f[0];
  // The indicator bits are inverted: a clear bit means that the field is present.
  if (!(f[0] & SPM_PI_DEST)) spm2_10DecodeTPDUAddress(f + 1, SPM_ADDRESS_MAX, &pp_Smsp->s_DestAdd);
  if (!(f[0] & SPM_PI_SCA)) spm2_14DecodeScAddress(f + 13, SPM_ADDRESS_MAX, &pp_Smsp->s_ServCentAdd);
  if (!(f[0] & SPM_PI_PID)) spm2_11DecodePID(f[25], &pp_Smsp->s_PID);
  else pp_Smsp->s_PID = {SPM_NONE, SPM_NONE};
  if (!(f[0] & SPM_PI_DCS)) {
    // With update at 1, this also rewrites the shared compression flag, and a waiting entry if the
    // DCS belongs to such a group.
    spm2_12DecodeDCS(f[26], &pp_Smsp->s_DCS, 1);
    // 8-bit is handed out as UPV_ALPHABET_NONE, and spm2_40 turns that back into 8-bit, so a
    // record survives reading and rewriting.
    if (pp_Smsp->s_DCS.v_Alphabet == UPV_ALPHABET_8BIT) pp_Smsp->s_DCS.v_Alphabet = UPV_ALPHABET_NONE;
  }
  if (!(f[0] & SPM_PI_VP)) spm2_13DecodeTimeInfo(f + 27, SPM_TIME_RELATIVE, &pp_Smsp->u_VP);
}

// Writes a whole record of Y + SPM_SMSP_FIXED bytes, which pp_Record must hold. Fields that are
// not given stay at 0xFF.
void spm2_79EncodeSmsp(const t_spm_Smsp* pp_Smsp, u8* pp_Record) {
  const u8 Y = v_spm_SmspAlphaIdLength;
  std::memset(pp_Record, 0xFF, Y + SPM_SMSP_FIXED);
  if (Y > 0) {
    if (pp_Smsp->v_Alphabet == UPV_ALPHABET_UCS2) {
      const u8* a = reinterpret_cast<const u8*>(pp_Smsp->a_AlphaId);
      // UCS2 text without a valid form byte is not written, which leaves the name blank.
      if (a[0] >= UPV_UCS2_80 && a[0] <= UPV_UCS2_82) {
        pp_Record[0] = a[0];
        upv5_4AppiToUcs2WithoutTypeByte(pp_Record + 1, a, static_cast<u16>(Y - 1), SPM_ALPHA_MAX);
      }
    } else {
      u8 al_Text[SPM_ALPHA_MAX + 1] = {};
      std::memcpy(al_Text, pp_Smsp->a_AlphaId, SPM_ALPHA_MAX);
      upv0_13PCCFormattoAllGsmFormats(al_Text, pp_Record, Y, UPV_DCS_UNPACKED);
    }
  }
  u8* f = pp_Record + Y;
  const u8 pi = pp_Smsp->s_ParamIndicators;
  // Starts with every field absent; a bit is cleared once its field has been written, so the
  // indicators match the content.
  u8 vl_Indicators = 0xFF;
  if (!(pi & SPM_PI_DEST)) {
    // An overlong destination is logged and left absent, while the rest of the record is still
    // written.
    if (spm2_46NbBytesForDecodedTPDUAdd(&pp_Smsp->s_DestAdd) > SPM_ADDRESS_MAX) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_SMSP_DESTINATION);
    } else if (spm2_38EncodeTPDUAddress(&pp_Smsp->s_DestAdd, f + 1) > 0) {
      vl_Indicators = static_cast<u8>(vl_Indicators & ~SPM_PI_DEST);
    }
  }
  if (!(pi & SPM_PI_SCA)) {
    // An empty SC address is stored as length 0 and marked present, so readers must also test for
    // an empty number, as spm1_65 does.
    spm2_44EncodeScAddress(&pp_Smsp->s_ServCentAdd, f + 13);
    vl_Indicators = static_cast<u8>(vl_Indicators & ~SPM_PI_SCA);
  }
  if (!(pi & SPM_PI_PID)) {
    spm2_39EncodePID(&pp_Smsp->s_PID, f + 25);
    vl_Indicators = static_cast<u8>(vl_Indicators & ~SPM_PI_PID);
  }
  if (!(pi & SPM_PI_DCS)) {
    spm2_40EncodeDCS(&pp_Smsp->s_DCS, f + 26);
    vl_Indicators = static_cast<u8>(vl_Indicators & ~SPM_PI_DCS);
  }
  if (!(pi & SPM_PI_VP)) {
    spm2_41EncodeTimeInfo(&pp_Smsp->u_VP, SPM_TIME_RELATIVE, f + 27);
    vl_Indicators = static_cast<u8>(vl_Indicators & ~SPM_PI_VP);
  }
  f[0] = vl_Indicators;
}

// ---------------------------------------------------------------- PDU helpers

u8 spm2_155GetTypePDU(const u8* pp_Pdu) {
  // This test comes first because the type octet may lie outside a malformed PDU.
  if (!TpduThere(pp_Pdu)) return SPM_PDU_OTHER;
  const u8 m = pp_Pdu[TpduStart(pp_Pdu)] & 3;
  return m == MTI_DELIVER ? u8{SPM_PDU_DELIVER} : m == MTI_SUBMIT ? u8{SPM_PDU_SUBMIT} : u8{SPM_PDU_OTHER};
}

// Returns 0 both for no validity period and for a PDU that is not a SUBMIT.
u8 spm2_156GetLengthVPInSmsSubmitPDU(const u8* pp_Pdu) {
  if (spm2_155GetTypePDU(pp_Pdu) != SPM_PDU_SUBMIT) return 0;
  const u8 vl_Vpf = (pp_Pdu[TpduStart(pp_Pdu)] & SPM_B1_VPF) >> 3;
  return vl_Vpf == 0 ? u8{0} : vl_Vpf == 2 ? u8{1} : u8{7};
}

namespace {
// Position after the SUBMIT's destination address, 0 when outside the PDU.
u16 AfterDestination(const u8* pp_Pdu) {
  const u16 s = TpduStart(pp_Pdu);
  // First octet, reference, address length and type must be inside the PDU before the length at s
  // + 2 is used.
  if (s + 3 >= PduEnd(pp_Pdu)) return 0;
  // With the TPDU at 9 and 11 digits, the address takes 8 bytes and the next field is at 9 + 2 + 8
  // = 19.
  const u16 e = static_cast<u16>(s + 2 + spm2_47NbBytesForEncodedTPDUAdd(pp_Pdu[s + 2]));
  return e < PduEnd(pp_Pdu) ? e : u16{0};
}
}  // namespace

const u8* spm2_157GetPosVPInSmsSubmitPDU(const u8* pp_Pdu) {
  const u16 e = spm2_155GetTypePDU(pp_Pdu) == SPM_PDU_SUBMIT ? AfterDestination(pp_Pdu) : u16{0};
  // PID and DCS stand between the address and the validity period. The result is null when there
  // is no period or it would start outside the PDU.
  if (e == 0 || spm2_156GetLengthVPInSmsSubmitPDU(pp_Pdu) == 0 || e + 2 >= PduEnd(pp_Pdu)) return nullptr;
  return pp_Pdu + e + 2;
}

const u8* spm2_158GetPosUDLInSmsSubmitPDU(const u8* pp_Pdu) {
  const u16 e = spm2_155GetTypePDU(pp_Pdu) == SPM_PDU_SUBMIT ? AfterDestination(pp_Pdu) : u16{0};
  // Continuing with the address ending at 19 and a one-octet validity period, the length octet is
  // at 19 + 2 + 1 = 22.
  const u16 p = static_cast<u16>(e + 2 + spm2_156GetLengthVPInSmsSubmitPDU(pp_Pdu));
  if (e == 0 || p >= PduEnd(pp_Pdu)) return nullptr;
  return pp_Pdu + p;
}

// Works out the real TPDU length from its fields, since the buffer may end in padding. Returns 255
// for a type it does not measure and 0 when decoding fails. The full decode also changes the
// shared indication state.
u8 spm2_108GetLengthOfTpduSms(const u8* pp_Pdu) {
  const u8 vl_Type = spm2_155GetTypePDU(pp_Pdu);
  if (vl_Type == SPM_PDU_OTHER) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, GD_LENGTH_STATUS_REPORT);
    return 255;
  }
  t_spm_Sms sl_Sms;
  spm2_5DecodeSms(pp_Pdu + 1, static_cast<u16>(PduEnd(pp_Pdu) - 1), &sl_Sms,
                  vl_Type == SPM_PDU_DELIVER ? u8{SPM_TO_BE_READ} : u8{SPM_TO_BE_SENT}, SPM_UD_RAW);
  if (sl_Sms.v_Status == SPM_FREE) return 0;
  const u16 s = TpduStart(pp_Pdu);
  if (vl_Type == SPM_PDU_SUBMIT) {
    const t_spm_SubmitMessageTPDU& m = sl_Sms.u_SmsTPDU.s_Submit;
    const u8* pl_Udl = spm2_158GetPosUDLInSmsSubmitPDU(pp_Pdu);
    const u8 vl_Udl = pl_Udl == nullptr ? u8{0} : *pl_Udl;
    // The 5 counts first octet, reference, PID, DCS and data length. An 8-byte address, one
    // validity octet and 10 septets (9 octets) give 5 + 8 + 1 + 9 = 23.
    return static_cast<u8>(5 + spm2_47NbBytesForEncodedTPDUAdd(pp_Pdu[s + 2]) +
                           spm2_156GetLengthVPInSmsSubmitPDU(pp_Pdu) + spm4_010UdOctets(m.s_DCS.v_Alphabet, vl_Udl));
  }
  const t_spm_DeliverMessageTPDU& m = sl_Sms.u_SmsTPDU.s_Deliver;
  // The 11 counts first octet, PID, DCS, seven time octets and data length. DELIVER data is raw,
  // so its first byte is that length.
  return static_cast<u8>(11 + spm2_47NbBytesForEncodedTPDUAdd(pp_Pdu[s + 1]) +
                         spm4_010UdOctets(m.s_DCS.v_Alphabet, static_cast<u8>(m.a_UserData[0])));
}

// Reads one field without decoding the whole message or touching the shared state. pp_Out must
// point to the type that belongs to the selector, as nothing here can check it.
bool spm2_100ExtractElementInEncodedSms(const u8* pp_Pdu, void* pp_Out, u8 vp_Selector) {
  const u8 vl_Type = spm2_155GetTypePDU(pp_Pdu);
  const u16 vl_Avail = static_cast<u16>(PduEnd(pp_Pdu) - 1);
  // Handled before the type matters, since any PDU has this field. It returns true even for a
  // malformed address, which comes out empty.
  if (vp_Selector == SPM_EL_SCA) {
    spm2_14DecodeScAddress(pp_Pdu + 1, vl_Avail, static_cast<t_upv_ShortPhoneNumber*>(pp_Out));
    return true;
  }
  const u8* t = pp_Pdu + TpduStart(pp_Pdu);
  const u16 n = static_cast<u16>(PduEnd(pp_Pdu) - TpduStart(pp_Pdu));
  // For an unknown type the reader starts as failed, so the next read returns 0 without touching
  // the buffer.
  Reader r{t, n, 0, vl_Type != SPM_PDU_OTHER};
  const u8 vl_Byte1 = r.Byte();
  if (vl_Type == SPM_PDU_SUBMIT) {
    switch (vp_Selector) {
      case SPM_EL_FLAGS: *static_cast<u8*>(pp_Out) = spm2_111DecodeByte1(vl_Byte1); return true;
      case SPM_EL_MR: *static_cast<u8*>(pp_Out) = r.Byte(); return r.ok;
      case SPM_EL_DESTINATION:
      case SPM_EL_DCS: {
        // Steps over the reference to reach the address.
        r.Byte();
        t_upv_ShortPhoneNumber sl_Number{};
        u8 d = 0;
        if (!Address(r, &sl_Number, &d)) return false;
        if (vp_Selector == SPM_EL_DESTINATION) {
          *static_cast<t_upv_ShortPhoneNumber*>(pp_Out) = sl_Number;
          return true;
        }
        // Steps over the PID.
        r.Byte();
        const u8 vl_Dcs = r.Byte();
        if (r.ok) spm2_12DecodeDCS(vl_Dcs, static_cast<t_spm_DataCodingScheme*>(pp_Out), 0);
        return r.ok;
      }
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EXTRACT_SUBMIT); return false;
    }
  }
  if (vl_Type == SPM_PDU_DELIVER) {
    if (vp_Selector == SPM_EL_FLAGS) {
      *static_cast<u8*>(pp_Out) = spm2_111DecodeByte1(vl_Byte1);
      return true;
    }
    t_upv_ShortPhoneNumber sl_Number{};
    u8 d = 0;
    // The same voice-mail test as in Deliver, so both give the same originator.
    if (IsCphs(r)) {
      CphsAddress(&sl_Number);
      r.Take(4);
    } else if (!Address(r, &sl_Number, &d)) {
      return false;
    }
    switch (vp_Selector) {
      case SPM_EL_ORIGINATOR: *static_cast<t_upv_ShortPhoneNumber*>(pp_Out) = sl_Number; return true;
      case SPM_EL_DCS:
      case SPM_EL_SCTS:
      case SPM_EL_USER_DATA: {
        r.Byte();
        const u8 vl_Dcs = r.Byte();
        t_spm_DataCodingScheme sl_Dcs{};
        // Decoded even for user data, because the alphabet decides how the text is unpacked.
        if (r.ok) spm2_12DecodeDCS(vl_Dcs, &sl_Dcs, 0);
        if (vp_Selector == SPM_EL_DCS) {
          if (r.ok) *static_cast<t_spm_DataCodingScheme*>(pp_Out) = sl_Dcs;
          return r.ok;
        }
        const u8* pl_Scts = r.Take(7);
        if (pl_Scts == nullptr) return false;
        if (vp_Selector == SPM_EL_SCTS) {
          spm2_13DecodeTimeInfo(pl_Scts, SPM_TIME_ABSOLUTE, static_cast<t_spm_TimeInfo*>(pp_Out));
          return true;
        }
        t_spm_ConcatInfo sl_Concat;
        return r.Has(1) && spm4_100DecodeUDHAndUDInBasicFormat(r.p + r.at, static_cast<u16>(r.n - r.at),
                                                               sl_Dcs.v_Alphabet, SPM_UD_BASIC, 0, &sl_Concat,
                                                               static_cast<char*>(pp_Out), 0);
      }
      default: din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EXTRACT_DELIVER); return false;
    }
  }
  din3_0GeneralDefense(DIN_GD_BLOCKING, GD_EXTRACT_SELECTOR);
  return false;
}

// Replaces the SC address of a PDU and moves the TPDU behind it. The result is built in a separate
// buffer because the two addresses may differ in length. pp_Pdu must hold SPM_PDU_MAX bytes, as
// the full buffer is written back.
void spm2_101EncodeNewScaInLengthAndMsgPdu(u8* pp_Pdu, const t_upv_ShortPhoneNumber* pp_Sca) {
  u8 al_New[SPM_PDU_MAX];
  std::memset(al_New, 0xFF, sizeof al_New);
  const u8 vl_Sca = spm2_44EncodeScAddress(pp_Sca, al_New + 1);
  const u16 vl_OldStart = static_cast<u16>(std::min<u16>(pp_Pdu[1] + 2, SPM_PDU_MAX));
  const u16 vl_OldEnd = PduEnd(pp_Pdu);
  u16 vl_Tpdu = vl_OldEnd > vl_OldStart ? static_cast<u16>(vl_OldEnd - vl_OldStart) : u16{0};
  // A longer address can leave too little room, in which case the end of the TPDU is cut.
  vl_Tpdu = std::min<u16>(vl_Tpdu, static_cast<u16>(SPM_PDU_MAX - 1 - vl_Sca));
  std::memcpy(al_New + 1 + vl_Sca, pp_Pdu + vl_OldStart, vl_Tpdu);
  // With an old length of 20 and no SC address, the TPDU has 21 - 2 = 19 bytes; an 8-byte address
  // makes the new length 27.
  al_New[0] = static_cast<u8>(vl_Tpdu + vl_Sca);
  std::memcpy(pp_Pdu, al_New, sizeof al_New);
}

void spm2_110EncodeNewScaInStatusAndMsgPdu(u8* pp_Record, const t_upv_ShortPhoneNumber* pp_Sca) {
  // The record as a length-prefixed PDU: its status byte stands for byte 0.
  u8 al_Pdu[SPM_PDU_MAX];
  std::memset(al_Pdu, 0xFF, sizeof al_Pdu);
  std::memcpy(al_Pdu + 1, pp_Record + 1, SPM_RECORD_LENGTH - 1);
  // A provisional length covering the whole record, so the TPDU can be measured.
  al_Pdu[0] = SPM_RECORD_LENGTH - 1;
  const u8 vl_Tpdu = spm2_108GetLengthOfTpduSms(al_Pdu);
  // A type that cannot be measured leaves the record as it was.
  if (vl_Tpdu == 255) return;
  // Now the real length, without the padding: a 7-octet SC address and a TPDU of 23 give 31.
  // Otherwise the padding would be moved along as message bytes.
  al_Pdu[0] = static_cast<u8>(std::min<u16>(al_Pdu[1] + 1 + vl_Tpdu, SPM_RECORD_LENGTH - 1));
  spm2_101EncodeNewScaInLengthAndMsgPdu(al_Pdu, pp_Sca);
  // Starts at 1, so the status byte of the record is kept.
  std::memset(pp_Record + 1, 0xFF, SPM_RECORD_LENGTH - 1);
  std::memcpy(pp_Record + 1, al_Pdu + 1, std::min<u16>(al_Pdu[0], SPM_RECORD_LENGTH - 1));
}
