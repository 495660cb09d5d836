// Conversions of the SMS commands: hex text, TPDU lengths, the PC's PDUs
// and texts into the supervisor's forms and user data back into text.
// Every reader stays within the length it is given.
#include <algorithm>
#include <cstring>

#include "atp9sms.h"
#include "unicode.h"

namespace {

// Takes both cases of A to F: 'b' gives 11. Any other character gives -1, which callers must test
// before they shift the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Bytes of an address field whose first byte counts semi-octets.
u16 AddressBytes(u8 vp_Digits) { return static_cast<u16>(2 + (vp_Digits + 1) / 2); }

// Appends one character and returns the new position, or the old one if it does not fit. The test
// asks for one byte beyond the character, so the caller can always add a closing zero. Three bytes
// are enough because c has 16 bits.
u16 Utf8Put(char* pp_Out, u16 pos, u16 vp_Room, u16 c) {
  u8 al[3];
  u8 n;
  if (c < 0x80) {
    al[0] = static_cast<u8>(c);
    n = 1;
  } else if (c < 0x800) {
    al[0] = static_cast<u8>(0xC0 | c >> 6);
    al[1] = static_cast<u8>(0x80 | (c & 0x3F));
    n = 2;
  } else {
    al[0] = static_cast<u8>(0xE0 | c >> 12);
    al[1] = static_cast<u8>(0x80 | (c >> 6 & 0x3F));
    al[2] = static_cast<u8>(0x80 | (c & 0x3F));
    n = 3;
  }
  if (pos + n + 1u > vp_Room) return pos;  // no half characters
  std::memcpy(pp_Out + pos, al, n);
  return static_cast<u16>(pos + n);
}

// Next UTF-8 character of [p, e); 0 bytes used on a malformed sequence or
// one beyond 16 bits.
u8 Utf8Get(const u8* p, const u8* e, u16* pp_Char) {
  // The caller must make sure that p < e, since the first byte is read without a check.
  const u8 b = p[0];
  if (b < 0x80) {
    *pp_Char = b;
    return 1;
  }
  if ((b & 0xE0) == 0xC0 && e - p >= 2 && (p[1] & 0xC0) == 0x80) {
    *pp_Char = static_cast<u16>((b & 0x1F) << 6 | (p[1] & 0x3F));
    // Overlong forms are refused: C1 81 would decode to 0x41, which belongs in a single byte, so 0
    // is returned. The three-byte case refuses values below 0x800 likewise.
    return *pp_Char >= 0x80 ? 2 : 0;
  }
  if ((b & 0xF0) == 0xE0 && e - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
    *pp_Char = static_cast<u16>((b & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
    return *pp_Char >= 0x800 ? 3 : 0;
  }
  return 0;
}

u8 Septet(const u8* pp_Packed, u16 k) {
  const u32 vl_Bit = 7u * k;
  const u16 i = static_cast<u16>(vl_Bit / 8);
  const u8 s = static_cast<u8>(vl_Bit % 8);
  u16 v = pp_Packed[i] >> s;
  // With a shift of 0 or 1 the seven bits lie within one byte, and the next one, which may be past
  // the end, is not read. Septet 1 starts at bit 7: one bit comes from byte 0 and six from byte 1.
  if (s > 1) v = static_cast<u16>(v | pp_Packed[i + 1] << (8 - s));
  return static_cast<u8>(v & 0x7F);
}

}  // namespace

// An empty, odd or overlong text is refused before anything is written. A bad digit is found on
// the way, so pp_Out may then hold the bytes before it.
bool atp1_145HexToBin(const char* pp_Hex, u16 vp_Length, u8* pp_Out, u16 vp_Room) {
  if (vp_Length == 0 || vp_Length % 2 != 0 || vp_Length / 2 > vp_Room) return false;
  for (u16 i = 0; i < vp_Length; i += 2) {
    const int h = HexDigit(pp_Hex[i]), l = HexDigit(pp_Hex[i + 1]);
    if (h < 0 || l < 0) return false;
    pp_Out[i / 2] = static_cast<u8>(h << 4 | l);
  }
  return true;
}

// pp_Out needs 2 * vp_Count + 1 bytes, the last for the closing zero.
void atp6_69BinaryToHexString(char* pp_Out, const u8* pp_In, u16 vp_Count) {
  static const char ka_Hex[] = "0123456789ABCDEF";
  for (u16 i = 0; i < vp_Count; ++i) {
    pp_Out[2 * i] = ka_Hex[pp_In[i] >> 4];
    pp_Out[2 * i + 1] = ka_Hex[pp_In[i] & 15];
  }
  pp_Out[2 * vp_Count] = 0;
}

// Both vp_Room and vp_Count are in characters, not bytes. Only 0xFFFF ends the text early; a zero
// is copied like any other. The closing zero is written only if room is left, so callers should
// use the returned length.
u16 atp6_85ConvertUCS2ToUnicodeSms(u16* pp_Out, const u8* pp_In, u16 vp_Room, u16 vp_Count) {
  u16 n = 0;
  while (n < vp_Count && n < vp_Room) {
    const u16 c = static_cast<u16>(pp_In[2 * n] << 8 | pp_In[2 * n + 1]);
    if (c == 0xFFFF) break;
    pp_Out[n++] = c;
  }
  if (n < vp_Room) pp_Out[n] = 0;
  return n;
}

// Returns 0 for 7-bit text, 1 for octets and 2 for UCS2. For example 0x08 gives 2 and 0xF4 gives
// 1, while the reserved alphabet value in 0x0C is taken as 7-bit.
u8 atp6_DcsAlphabet(u8 vp_Dcs) {
  if ((vp_Dcs & 0xC0) == 0x00 || (vp_Dcs & 0xC0) == 0x40) {
    if (vp_Dcs & 0x20) return 1;  // compressed: octets
    const u8 a = (vp_Dcs >> 2) & 3;
    return a == 3 ? u8{0} : a;
  }
  if ((vp_Dcs & 0xF0) == 0xF0) return (vp_Dcs & 0x04) ? u8{1} : u8{0};
  if ((vp_Dcs & 0xF0) == 0xE0) return 2;
  if ((vp_Dcs & 0xF0) == 0xC0 || (vp_Dcs & 0xF0) == 0xD0) return 0;
  return 1;  // reserved groups: octets
}

u16 atp6_UdOctets(u8 vp_Dcs, u8 vp_Udl) {
  // For 7-bit text the length counts septets and is rounded up to whole bytes: 160 septets take
  // 140 bytes, 10 take 9.
  return atp6_DcsAlphabet(vp_Dcs) == 0 ? static_cast<u16>((vp_Udl * 7u + 7) / 8) : vp_Udl;
}

// Walks the fields in order and returns the length the TPDU ought to have, or 0 when a field runs
// past vp_Avail or a value is out of range. The result may be shorter than vp_Avail, so callers
// compare the two.
u16 atp6_TpduLength(const u8* pp_Tpdu, u16 vp_Avail) {
  if (vp_Avail < 1) return 0;
  const u8 vl_Mti = pp_Tpdu[0] & 3;
  u16 p = 1;
  if (vl_Mti == 1 || vl_Mti == 2) ++p;  // message reference
  if (p + 2 > vp_Avail || pp_Tpdu[p] > 20) return 0;
  // The length byte counts digits, two to a byte: 11 digits take 2 + 6 = 8 bytes with the length
  // and type bytes.
  p = static_cast<u16>(p + AddressBytes(pp_Tpdu[p]));
  if (vl_Mti == 2) {
    p = static_cast<u16>(p + 7 + 7 + 1);  // SCTS, DT, ST
    return p <= vp_Avail ? p : u16{0};
  }
  if (p + 2 > vp_Avail) return 0;
  const u8 vl_Dcs = pp_Tpdu[p + 1];
  p = static_cast<u16>(p + 2);
  if (vl_Mti == 0) {
    p = static_cast<u16>(p + 7);
  } else if (vl_Mti == 1) {
    const u8 vl_Vpf = (pp_Tpdu[0] >> 3) & 3;
    // The validity period takes no byte for format 0, one for format 2 and seven for the other
    // two.
    p = static_cast<u16>(p + (vl_Vpf == 0 ? 0 : vl_Vpf == 2 ? 1 : 7));
  } else {
    return 0;
  }
  if (p + 1 > vp_Avail) return 0;
  const u8 vl_Udl = pp_Tpdu[p++];
  if (atp6_DcsAlphabet(vl_Dcs) == 0 ? vl_Udl > 160 : vl_Udl > 140) return 0;
  p = static_cast<u16>(p + atp6_UdOctets(vl_Dcs, vl_Udl));
  return p <= vp_Avail ? p : u16{0};
}

// Returns 255 when the PC's text is refused, otherwise the kind of PDU. pp_Pdu must hold
// SPM_PDU_MAX bytes and is written only once all checks have passed.
u8 atp6_BuildPduFromPc(const char* pp_Hex, u16 vp_HexLength, u32 vp_LengthParam, const u8* pp_StoredSca,
                       u8* pp_Pdu) {
  u8 al_Bin[SPM_PDU_MAX];
  if (!atp1_145HexToBin(pp_Hex, vp_HexLength, al_Bin, sizeof al_Bin)) return 255;
  const u16 n = static_cast<u16>(vp_HexLength / 2);
  const u8 vl_Sca = al_Bin[0];
  if (vl_Sca > SPM_ADDRESS_MAX - 1 || 1u + vl_Sca >= n) return 255;
  const u16 vl_Tpdu = static_cast<u16>(n - 1 - vl_Sca);
  // The PC's length counts the TPDU alone, without the service centre address in front of it.
  if (vl_Tpdu != vp_LengthParam || vl_Tpdu > ATP_TPDU_MAX) return 255;
  const u8* pl_Tpdu = al_Bin + 1 + vl_Sca;
  if (atp6_TpduLength(pl_Tpdu, vl_Tpdu) != vl_Tpdu) return 255;
  // An empty SC address takes the stored one.
  const u8* pl_Sca = al_Bin;
  if (vl_Sca == 0 && pp_StoredSca != nullptr && pp_StoredSca[0] >= 2 && pp_StoredSca[0] < SPM_ADDRESS_MAX)
    pl_Sca = pp_StoredSca;
  std::memset(pp_Pdu, 0xFF, SPM_PDU_MAX);
  const u16 vl_ScaBytes = static_cast<u16>(1 + pl_Sca[0]);
  // The first byte counts the address with its own length byte plus the TPDU, but not itself: an
  // address length of 7 and a TPDU of 20 give 8 + 20 = 28.
  pp_Pdu[0] = static_cast<u8>(vl_ScaBytes + vl_Tpdu);
  std::memcpy(pp_Pdu + 1, pl_Sca, vl_ScaBytes);
  std::memcpy(pp_Pdu + 1 + vl_ScaBytes, pl_Tpdu, vl_Tpdu);
  const u8 vl_Mti = pl_Tpdu[0] & 3;
  return vl_Mti == 0 ? u8{SPM_PDU_DELIVER} : vl_Mti == 1 ? u8{SPM_PDU_SUBMIT} : u8{SPM_PDU_OTHER};
}

u8 atp6_TextToUserData(const char* pp_Text, u16 vp_Length, char* pp_Raw) {
  // The packing below ORs bits into the buffer, so it has to start out zero.
  std::memset(pp_Raw, 0, SPM_UD_MAX);
  const u8* p = reinterpret_cast<const u8*>(pp_Text);
  const u8* e = p + vp_Length;
  u16 al_Chars[160];
  u16 n = 0;
  bool vl_Gsm = true;
  while (p < e) {
    u16 c;
    u8 k = Utf8Get(p, e, &c);
    if (k == 0) {
      c = *p;  // a byte that starts no character stands for itself
      k = 1;
    }
    p += k;
    // Reading stops at the 161st character, before it is tested: a character that is cut off
    // cannot force the whole text into UCS2.
    if (n < 160) al_Chars[n++] = c;
    else break;
    if (UI_IsGsmChar(c) == UI_NOT_GSM) vl_Gsm = false;
  }
  u8* pl_Ud = reinterpret_cast<u8*>(pp_Raw) + 1;
  if (vl_Gsm) {
    for (u16 i = 0; i < n; ++i) {
      const u8 s = static_cast<u8>(UI_IsGsmChar(al_Chars[i]) & 0x7F);
      const u32 vl_Bit = 7u * i;
      pl_Ud[vl_Bit / 8] = static_cast<u8>(pl_Ud[vl_Bit / 8] | s << (vl_Bit % 8));
      // The byte after is assigned and not ORed because this septet is the first to reach it. With
      // an offset of 0 or 1 the septet ends in the current byte.
      if (vl_Bit % 8 > 1) pl_Ud[vl_Bit / 8 + 1] = static_cast<u8>(s >> (8 - vl_Bit % 8));
    }
    pp_Raw[0] = static_cast<char>(n);
    return 0;
  }
  // One character outside the GSM alphabet turns the whole text into UCS2, where 140 bytes hold 70
  // characters. The rest is dropped.
  if (n > 70) n = 70;
  for (u16 i = 0; i < n; ++i) {
    pl_Ud[2 * i] = static_cast<u8>(al_Chars[i] >> 8);
    pl_Ud[2 * i + 1] = static_cast<u8>(al_Chars[i]);
  }
  pp_Raw[0] = static_cast<char>(2 * n);
  return 2;
}

u16 atp6_UserDataToText(const u8* pp_Raw, u16 vp_Avail, u8 vp_Alphabet, bool vp_Udhi, char* pp_Out, u16 vp_Room) {
  if (vp_Room == 0) return 0;
  pp_Out[0] = 0;
  if (vp_Avail < 1) return 0;
  const u8 vl_Udl = pp_Raw[0];
  u16 vl_Octets = vp_Alphabet == 0 ? static_cast<u16>((vl_Udl * 7u + 7) / 8) : vl_Udl;
  // The declared length is cut to the bytes that are really there, so a message that is too short
  // is shown as far as it goes.
  if (vl_Octets > vp_Avail - 1) vl_Octets = static_cast<u16>(vp_Avail - 1);
  const u8* d = pp_Raw + 1;
  u16 n = 0;
  if (vp_Udhi) {
    // User data with a header is shown as hex, cut to whole bytes that fit with the closing zero.
    if (2u * vl_Octets + 1 > vp_Room) vl_Octets = static_cast<u16>((vp_Room - 1) / 2);
    atp6_69BinaryToHexString(pp_Out, d, vl_Octets);
    return static_cast<u16>(2 * vl_Octets);
  }
  if (vp_Alphabet == 0) {
    // A shortened message limits the septets too: 10 bytes hold 80 / 7 = 11 septets, even if 160
    // are declared.
    const u16 vl_Septets = static_cast<u16>(std::min<u32>(vl_Udl, vl_Octets * 8u / 7));
    for (u16 k = 0; k < vl_Septets; ++k) {
      u8 s = Septet(d, k);
      u16 c = ui_GsmToUnicodeTab[s];
      // An escape takes the following septet with it; as the last septet it is printed from the
      // basic table. A code without an entry in the extension table falls back to the basic one.
      if (s == UI_GSM_ESCAPE && k + 1 < vl_Septets) {
        s = Septet(d, ++k);
        c = ui_EXT_GsmToUnicodeTab[s] != 0 ? ui_EXT_GsmToUnicodeTab[s] : ui_GsmToUnicodeTab[s];
      }
      n = Utf8Put(pp_Out, n, vp_Room, c);
    }
  } else if (vp_Alphabet == 2) {
    // An odd last byte makes no character and is left out.
    for (u16 k = 0; 2u * k + 1 < vl_Octets; ++k)
      n = Utf8Put(pp_Out, n, vp_Room, static_cast<u16>(d[2 * k] << 8 | d[2 * k + 1]));
  } else {
    for (u16 k = 0; k < vl_Octets; ++k) n = Utf8Put(pp_Out, n, vp_Room, d[k] < 0x80 ? ui_GsmToUnicodeTab[d[k]] : d[k]);
  }
  pp_Out[n] = 0;
  return n;
}
