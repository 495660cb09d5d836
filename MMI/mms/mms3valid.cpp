// Recipient lists, own-number removal, subject cut, address and media
// checks, UCS-2 string helpers.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "mms.h"
#include "mmsdal.h"
#include "mmsbox.h"
#include "mmshook.h"
#include "mmsvalid.h"

namespace {

// The module's trace lines (copied to the master while it asks for them).
template <typename... A>
void Trace(const char* pp_Format, A... vp_Args) {
  // Longer text is cut to 95 characters. snprintf returns the length the full text would have had,
  // so the length passed on is measured from the buffer instead.
  char al_Text[96];
  const int n = std::snprintf(al_Text, sizeof al_Text, pp_Format, vp_Args...);
  if (n > 0) mms18_208S2M_Trace(static_cast<u16>(std::strlen(al_Text)), al_Text);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsHex(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Must agree with Utf8, because Store checks the size with this function before it writes with the
// other one. Example: 0x20AC takes 3 bytes, E2 82 AC.
u8 Utf8Len(UCS2 u) { return u < 0x80 ? 1 : u < 0x800 ? 2 : 3; }
u8 Utf8(UCS2 u, char* o) {
  if (u < 0x80) {
    o[0] = static_cast<char>(u);
  } else if (u < 0x800) {
    o[0] = static_cast<char>(0xC0 | u >> 6);
    o[1] = static_cast<char>(0x80 | (u & 0x3F));
  } else {
    o[0] = static_cast<char>(0xE0 | u >> 12);
    o[1] = static_cast<char>(0x80 | (u >> 6 & 0x3F));
    o[2] = static_cast<char>(0x80 | (u & 0x3F));
  }
  return Utf8Len(u);
}

// A terminator inside the five characters is a mismatch and ends the loop, so nothing behind the
// end of the list is read.
bool TypeAt(const UCS2* p) {
  static const char k_Type[] = "/TYPE";
  for (u8 i = 0; i < sizeof k_Type - 1; ++i)
    if (p[i] != static_cast<u8>(k_Type[i])) return false;
  return true;
}

// Stores [pp_From, pp_To) as UTF-8 in the next free slot from vp_Slot;
// false when no slot is left. Too long an address is skipped.
bool Store(const UCS2* pp_From, const UCS2* pp_To, u8 vp_Type, u8* pp_Slot) {
  while (pp_From < pp_To && *pp_From < 0x21) ++pp_From;
  // An entry that is empty or holds only blanks and control characters takes no slot and still
  // counts as success, so the caller goes on with the next entry.
  if (pp_From == pp_To) return true;
  u16 n = 0;
  for (const UCS2* p = pp_From; p < pp_To; ++p) n = static_cast<u16>(n + Utf8Len(*p));
  // One byte of the slot is kept for the terminating zero. The size is known before the slot is
  // touched, so a skipped address leaves no partial text behind.
  if (n > MMS_ADDRESS_LEN - 1) {
    Trace("mms3_45GetToListInMessage() : address of %u bytes skipped", static_cast<unsigned>(n));
    return true;
  }
  while (*pp_Slot < MMS_MAX_RECIPIENTS && gs_Recipients.v_IsStored[*pp_Slot]) ++*pp_Slot;
  // A full table is the one case that returns false. mms3_45GetToListInMessage then stops parsing.
  if (*pp_Slot >= MMS_MAX_RECIPIENTS) return false;
  char* o = gs_Recipients.s_RecipientsAddress[*pp_Slot];
  std::memset(o, 0, MMS_ADDRESS_LEN);
  u16 k = 0;
  for (const UCS2* p = pp_From; p < pp_To; ++p) k = static_cast<u16>(k + Utf8(*p, o + k));
  gs_Recipients.v_IsStored[*pp_Slot] = true;
  gs_Recipients.v_RecipientsAddressType[*pp_Slot] = vp_Type;
  ++*pp_Slot;
  return true;
}

// Every character of [p, end) passes the test; at least one.
template <typename F>
bool All(const char* p, const char* end, F f) {
  // The empty range has to fail here: it is what rejects a lone "+" as a phone number, and an
  // empty value or type name around "/TYPE=".
  if (p >= end) return false;
  for (; p < end; ++p)
    if (!f(*p)) return false;
  return true;
}

bool GlobalPhone(const char* p, const char* end) {
  if (p < end && *p == '+') ++p;
  return All(p, end, [](char c) { return IsDigit(c) || c == '-' || c == '.'; });
}
bool Escape(const char* p, const char* end) {
  // strchr would also find the string's own terminator for a zero character. Callers end the range
  // at or before strlen, so c is not zero here.
  return All(p, end, [](char c) { return IsLetter(c) || IsDigit(c) || std::strchr("+-.%_", c) != nullptr; });
}
// Groups of vp_Min to vp_Max characters passing f, vp_Groups of them
// separated by vp_Sep, at the start of [p, end).
template <typename F>
bool Groups(const char* p, const char* end, u8 vp_Groups, char vp_Sep, u8 vp_Min, u8 vp_Max, F f) {
  for (u8 g = 0; g < vp_Groups; ++g) {
    if (g != 0) {
      if (p >= end || *p != vp_Sep) return false;
      ++p;
    }
    // A group takes at most vp_Max characters, and a surplus one then fails the separator test.
    // For IPv4, "1234.1.1.1" takes "123", finds '4' where '.' is needed and is rejected.
    u8 n = 0;
    while (p < end && n < vp_Max && f(*p)) ++p, ++n;
    if (n < vp_Min) return false;
  }
  return true;
}
bool IPv4(const char* p, const char* end) { return Groups(p, end, 4, '.', 1, 3, IsDigit); }
// Minimum and maximum are both 4, so each group needs its leading zeros and the shortened "::"
// form does not pass.
bool IPv6(const char* p, const char* end) { return Groups(p, end, 8, ':', 4, 4, IsHex); }

}  // namespace

u8 mms3_45GetToListInMessage(const UCS2* pp_List, u8 vp_Type) {
  if (pp_List == nullptr || *pp_List == 0) return 0;
  u8 vl_Slot = 0;
  while (vl_Slot < MMS_MAX_RECIPIENTS && gs_Recipients.v_IsStored[vl_Slot]) ++vl_Slot;
  const u8 vl_First = vl_Slot;
  const UCS2* s = pp_List;
  const UCS2* p = pp_List;
  u8 vl_Filled = 0;
  while (*p != 0) {
    if (TypeAt(p)) {
      if (!Store(s, p, vp_Type, &vl_Slot)) break;
      while (*p != 0 && *p != ',') ++p;
      if (*p == 0) break;
      // Steps over the comma, so the next entry begins right after it.
      s = ++p;
    } else if (*p == ',') {
      if (!Store(s, p, vp_Type, &vl_Slot)) break;
      s = ++p;
    } else if (p[1] == 0) {
      // The last character belongs to the address, hence p + 1 as the end. The result does not
      // matter, as the list ends here anyway.
      Store(s, p + 1, vp_Type, &vl_Slot);
      break;
    } else {
      ++p;
    }
  }
  // Counts from the first slot that was free on entry. With the used slots packed at the front,
  // that span holds just the entries stored by this call.
  for (u8 i = vl_First; i < MMS_MAX_RECIPIENTS && i < vl_Slot; ++i) vl_Filled += gs_Recipients.v_IsStored[i];
  return vl_Filled;
}

// The '@' test comes first, so an address with both digits and '@' is an email. An empty address
// becomes MMS_ADDRESS_OTHER. The length is bounded by the array, so a_Data may be filled without a
// terminator.
u8 mms3_47CheckAddressType(t_MmsAddress* pp_Address) {
  const char* d = pp_Address->a_Data;
  const size_t n = strnlen(d, sizeof pp_Address->a_Data);
  if (std::memchr(d, '@', n) != nullptr) {
    pp_Address->v_Type = MMS_ADDRESS_EMAIL;
  } else if (n != 0 && All(d, d + n, [](char c) { return IsDigit(c) || c == '+'; })) {
    pp_Address->v_Type = MMS_ADDRESS_PHONE;
  } else {
    pp_Address->v_Type = MMS_ADDRESS_OTHER;
  }
  return pp_Address->v_Type;
}

// Removes the own number from the recipients, then closes the gaps. Numbers are compared by their
// last 7 characters, so that forms with and without a country code match: "+15550123456" and
// "5550123456" both end in "0123456". An own number shorter than that is compared whole with the
// end of each address.
void mms3_150CheckMmsReplyAllOwnNum() {
  enum : u8 { MATCHED_DIGITS = 7 };
  size_t vl_Own = strnlen(gs_FromData.a_From, sizeof gs_FromData.a_From);
  // The sender text ends at v_Length or at the first zero, whichever comes first.
  if (gs_FromData.v_Length < vl_Own) vl_Own = gs_FromData.v_Length;
  if (vl_Own != 0) {
    const size_t m = vl_Own < MATCHED_DIGITS ? vl_Own : MATCHED_DIGITS;
    const char* pl_Tail = gs_FromData.a_From + vl_Own - m;
    for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i) {
      if (!gs_Recipients.v_IsStored[i]) continue;
      const char* a = gs_Recipients.s_RecipientsAddress[i];
      const size_t n = strnlen(a, MMS_ADDRESS_LEN);
      // An address shorter than the compared tail cannot match, and testing this first keeps a + n
      // - m inside the slot. The loop goes on after a match, so repeated entries of the own number
      // are removed too.
      if (n < m || std::memcmp(a + n - m, pl_Tail, m) != 0) continue;
      Trace("%s", "mms3_246CheckMmsReplyAllOwnNum() : matched");
      std::memset(gs_Recipients.s_RecipientsAddress[i], 0, MMS_ADDRESS_LEN);
      std::memset(gs_Recipients.s_RecipientsName[i], 0, MMS_ADDRESS_LEN);
      gs_Recipients.v_RecipientsAddressType[i] = 0;
      gs_Recipients.v_IsStored[i] = false;
    }
  }
  // Packs the stored entries to the front in their old order; k is the next place to fill and
  // never passes i. Slots 0, 2 and 3 in use become 0, 1 and 2. This also runs when there is no own
  // number.
  u8 k = 0;
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i) {
    if (!gs_Recipients.v_IsStored[i]) continue;
    // An entry already in place must be left alone: the copy would be onto itself and the clearing
    // below would then erase it.
    if (i != k) {
      std::memcpy(gs_Recipients.s_RecipientsAddress[k], gs_Recipients.s_RecipientsAddress[i], MMS_ADDRESS_LEN);
      std::memcpy(gs_Recipients.s_RecipientsName[k], gs_Recipients.s_RecipientsName[i], MMS_ADDRESS_LEN);
      gs_Recipients.v_RecipientsAddressType[k] = gs_Recipients.v_RecipientsAddressType[i];
      gs_Recipients.v_IsStored[k] = true;
      std::memset(gs_Recipients.s_RecipientsAddress[i], 0, MMS_ADDRESS_LEN);
      std::memset(gs_Recipients.s_RecipientsName[i], 0, MMS_ADDRESS_LEN);
      gs_Recipients.v_RecipientsAddressType[i] = 0;
      gs_Recipients.v_IsStored[i] = false;
    }
    ++k;
  }
}

// Shortens the subject so that prefix and subject together fit in vp_Max bytes, without splitting
// a UTF-8 character. The prefix only counts, it is not written. pp_Subject must have
// MMS_SUBJECT_LEN + 1 bytes, because a cut rewrites the whole buffer. Example: with "Re: ", a
// maximum of 10 and "abcdeé" (7 bytes), the room is 6; "é" would need bytes 6 and 7, so "abcde"
// remains.
void mms3_213CutSubjectByLength(const char* pp_Prefix, char* pp_Subject, u16 vp_Max) {
  const size_t vl_Prefix = pp_Prefix != nullptr ? std::strlen(pp_Prefix) : 0;
  const size_t vl_Subject = strnlen(pp_Subject, MMS_SUBJECT_LEN + 1);
  if (vl_Prefix + vl_Subject <= vp_Max) {
    // The length was searched one byte beyond the limit, so a larger value means that no
    // terminator was found within the buffer.
    if (vl_Subject > MMS_SUBJECT_LEN) pp_Subject[MMS_SUBJECT_LEN] = 0;
    return;
  }
  // The values are unsigned: without the test, a prefix longer than vp_Max would wrap to a huge
  // room instead of 0.
  const size_t vl_Room = vp_Max > vl_Prefix ? vp_Max - vl_Prefix : 0;
  size_t i = 0;
  while (i < vl_Subject) {
    const u8 c = static_cast<u8>(pp_Subject[i]);
    size_t w = 1;
    // In well-formed text i stands on a lead byte here. C0 to DF have bit 0x20 clear and start two
    // bytes; E0 to EF have it set but 0x10 clear and start three.
    if (c >= 0x80 && !(c & 0x20)) {
      w = 2;
    } else if (c >= 0x80 && !(c & 0x10)) {
      w = 3;
    } else if (c >= 0x80) {
      Trace("Unknown UTF8 type i=%d", static_cast<int>(i));
    }
    if (i + w > vl_Room || i + w > vl_Subject) break;
    i += w;
  }
  // The zero-filled copy ends the kept part and also clears the rest of the old subject.
  char al_Kept[MMS_SUBJECT_LEN + 1] = {};
  std::memcpy(al_Kept, pp_Subject, i < MMS_SUBJECT_LEN ? i : MMS_SUBJECT_LEN);
  std::memcpy(pp_Subject, al_Kept, sizeof al_Kept);
}

bool mms3_303ValidateEmailFormat(const char* a) {
  if (a == nullptr) return false;
  const size_t n = std::strlen(a);
  const char* at = std::strchr(a, '@');
  // Ensures a character on both sides of the '@', which the reads of at[-1] and at[1] below rely
  // on.
  if (at == nullptr || at == a || at[1] == 0) return false;
  const char* end = a + n;
  if (std::memchr(at + 1, '.', static_cast<size_t>(end - at - 1)) == nullptr) return false;
  if (a[0] == '.' || at[-1] == '.' || at[1] == '.' || end[-1] == '.') return false;
  if (std::strstr(a, "..") != nullptr) return false;
  // The cast makes bytes from 0x80 up compare as large values, so they fail the range test
  // whatever the sign of char. A second '@' is caught in the domain check that follows, which does
  // not allow it.
  if (!All(a, at, [](char c) {
        const u8 u = static_cast<u8>(c);
        return u >= 0x21 && u <= 0x7E && std::strchr("()<>[]@,;:\\\"", c) == nullptr;
      }))
    return false;
  return All(at + 1, end, [](char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '-'; });
}

bool mms3_304ValidateDeviceAddressFormat(const char* a) {
  if (a == nullptr) return false;
  const char* end = a + std::strlen(a);
  struct Kind {
    const char* suffix;
    bool (*check)(const char*, const char*);
  };
  static const Kind k_Kinds[] = {
      {"/TYPE=PLMN", [](const char* p, const char* e) { return GlobalPhone(p, e); }},
      {"/TYPE=IPv4", [](const char* p, const char* e) { return IPv4(p, e); }},
      {"/TYPE=IPv6", [](const char* p, const char* e) { return IPv6(p, e); }},
  };
  for (const Kind& k : k_Kinds) {
    const char* s = std::strstr(a, k.suffix);
    if (s == nullptr) continue;
    // The first known suffix found decides alone. "+123/TYPE=PLMN" passes, while "+123/TYPE=PLMNx"
    // fails here and does not reach the general form below.
    return s + std::strlen(k.suffix) == end && k.check(a, s);
  }
  const char* s = std::strstr(a, "/TYPE=");
  if (s == nullptr) return false;
  // For other types the name after the 6 characters of "/TYPE=" and the value before them must
  // both be non-empty and made of allowed characters.
  return All(s + 6, end, [](char c) { return IsLetter(c) || IsDigit(c) || c == '_'; }) && Escape(a, s);
}

bool mms3_305ValidateAlphaNumShortCodeFormat(const char* a) {
  return a != nullptr && All(a, a + std::strlen(a), [](char c) { return IsLetter(c) || IsDigit(c); });
}

bool mms3_306ValidateNumShortCodeFormat(const char* a) {
  if (a == nullptr) return false;
  // strchr finds the terminator when asked for zero, so without the first test an empty string
  // would be stepped past its end. A prefix with no digits behind it fails.
  if (*a != 0 && std::strchr("+*#", *a) != nullptr) ++a;
  return All(a, a + std::strlen(a), IsDigit);
}

bool mms3_307ValidateGlobalPhoneNumber(const char* a) { return a != nullptr && GlobalPhone(a, a + std::strlen(a)); }
bool mms3_308ValidateIPv4(const char* a) { return a != nullptr && IPv4(a, a + std::strlen(a)); }
bool mms3_309ValidateIPv6(const char* a) { return a != nullptr && IPv6(a, a + std::strlen(a)); }
bool mms3_310ValidateEscapeValue(const char* a) { return a != nullptr && Escape(a, a + std::strlen(a)); }

// One matching form is enough. Each of these checks returns false for a null pointer, so null is
// rejected here as well.
bool mms3_302ValidateMMSAddress(const char* a) {
  return mms3_303ValidateEmailFormat(a) || mms3_304ValidateDeviceAddressFormat(a) ||
         mms3_305ValidateAlphaNumShortCodeFormat(a) || mms3_306ValidateNumShortCodeFormat(a) ||
         mms3_307ValidateGlobalPhoneNumber(a);
}

bool mms3_321ValidateMedia(u16 vp_Type, const u8* pp_Data, u32 vp_Size) {
  u8 vl_Image;
  switch (vp_Type) {
    // MIDI is accepted by its type alone; neither the data nor the size is looked at.
    case EMtMimeMidi: return true;
    case EMtMimeJpeg: vl_Image = MMS_IMAGE_TYPE_JPG; break;
    case EMtMimeGif: vl_Image = MMS_IMAGE_TYPE_GIF; break;
    case EMtMimeWbmp: vl_Image = MMS_IMAGE_TYPE_WBMP; break;
    case EMtMimePng: vl_Image = MMS_IMAGE_TYPE_PNG; break;
    case EMtMimeBmp: vl_Image = MMS_IMAGE_TYPE_BMP; break;
    default: return false;
  }
  V3_MSize sl_Size{};
  // The size is compared only after the header was analysed successfully. Both limits are
  // inclusive.
  return mmsda5_0AnalyzeImageHeader(vl_Image, pp_Data, vp_Size, &sl_Size) && sl_Size.uWidth <= MMS_MEDIA_MAX_WIDTH &&
         sl_Size.uHeight <= MMS_MEDIA_MAX_HEIGHT;
}

// A null string has length 0, and counting stops at 0xFFFF, the largest value the result can hold.
u16 mms3_200StrlenUCS2(const UCS2* s) {
  u16 n = 0;
  while (s != nullptr && s[n] != 0 && n < 0xFFFF) ++n;
  return n;
}

// The target needs room for the text and its terminator, as no size is passed. A null argument
// gives nullptr here, whereas mms3_203StrcatUCS2 returns its target.
UCS2* mms3_202StrcpyUCS2(UCS2* d, const UCS2* s) {
  if (d == nullptr || s == nullptr) return nullptr;
  u32 i = 0;
  for (; s[i] != 0; ++i) d[i] = s[i];
  d[i] = 0;
  return d;
}

UCS2* mms3_203StrcatUCS2(UCS2* d, const UCS2* s) {
  if (d == nullptr || s == nullptr) return d;
  mms3_202StrcpyUCS2(d + mms3_200StrlenUCS2(d), s);
  return d;
}

// Null sorts before any string, even an empty one, and two nulls are equal. If one text is the
// start of the other, its terminator is the first difference and the shorter text sorts first.
s32 mms3_204StrCmpUcs2(const UCS2* a, const UCS2* b) {
  if (a == nullptr && b == nullptr) return 0;
  if (a == nullptr) return -1;
  if (b == nullptr) return 1;
  for (; *a != 0 && *a == *b; ++a, ++b) {
  }
  return static_cast<s32>(*a) - static_cast<s32>(*b);
}

namespace {
// Only A to Z are folded. Other bytes are taken as unsigned, so those from 0x80 up sort behind
// ASCII.
int Fold(char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : static_cast<u8>(c); }
}  // namespace

s32 mms3_201StriCmp(const char* a, const char* b) {
  for (; *a != 0 && Fold(*a) == Fold(*b); ++a, ++b) {
  }
  return Fold(*a) - Fold(*b);
}

// A count of 0 still compares the first character. Equal characters that are zero end both texts,
// so nothing behind the terminators is read.
s16 mms3_240StriNCmp(const char* a, const char* b, u16 n) {
  if (n == 0) n = 1;
  for (u16 i = 0; i < n; ++i) {
    const int d = Fold(a[i]) - Fold(b[i]);
    if (d != 0 || a[i] == 0) return static_cast<s16>(d);
  }
  return 0;
}

// ---- The header of the message being edited ------------------------------------------------

namespace {
enum : u8 { FIELD_FROM = 9, FIELD_TO = 10, FIELD_BCC = 11, FIELD_CC = 12, FIELD_SUBJECT = 13, FIELD_NAME = 24 };

// UCS-2 characters of at most vp_Bytes bytes of UTF-8 (a byte that starts
// no character, or a cut one, counts as one character).
size_t Utf8Chars(const char* pp_Text, size_t vp_Bytes, UCS2* pp_Out) {
  // Joined calls this twice, first without an output to get the size and then to write, so the
  // count must not depend on pp_Out.
  const auto* s = reinterpret_cast<const u8*>(pp_Text);
  size_t n = 0;
  for (size_t i = 0; i < vp_Bytes && s[i] != 0;) {
    UCS2 c = s[i];
    size_t len = 1;
    // The byte limit is tested before each following byte is read. Example: C3 A9 gives 3 << 6 |
    // 0x29, which is 0xE9.
    if ((s[i] & 0xE0) == 0xC0 && i + 1 < vp_Bytes && (s[i + 1] & 0xC0) == 0x80) {
      c = static_cast<UCS2>((s[i] & 0x1F) << 6 | (s[i + 1] & 0x3F));
      len = 2;
    } else if ((s[i] & 0xF0) == 0xE0 && i + 2 < vp_Bytes && (s[i + 1] & 0xC0) == 0x80 && (s[i + 2] & 0xC0) == 0x80) {
      c = static_cast<UCS2>((s[i] & 0x0F) << 12 | (s[i + 1] & 0x3F) << 6 | (s[i + 2] & 0x3F));
      len = 3;
    }
    if (pp_Out != nullptr) pp_Out[n] = c;
    ++n;
    i += len;
  }
  return n;
}

// A safe string of the engine's heap holding the texts joined by "," (the
// engine releases its buffer); false without memory.
bool Joined(const char* const* pp_Texts, size_t vp_Count, size_t vp_MaxBytes, MSafeString* pp_Out) {
  size_t n = 0;
  // The extra character per text is its comma or, for the last text, the terminator: "ab" and "c"
  // need 5, for "ab,c" and the zero.
  for (size_t k = 0; k < vp_Count; ++k) n += Utf8Chars(pp_Texts[k], vp_MaxBytes, nullptr) + 1;
  // With no texts the result is an empty string, which still needs its terminator.
  if (n == 0) n = 1;
  auto* pl_Buffer = static_cast<UCS2*>(MMS_MemMgr_Allocate(static_cast<MDword>(n * sizeof(UCS2))));
  if (pl_Buffer == nullptr) return false;
  std::memset(pl_Buffer, 0, n * sizeof(UCS2));
  size_t at = 0;
  for (size_t k = 0; k < vp_Count; ++k) {
    at += Utf8Chars(pp_Texts[k], vp_MaxBytes, pl_Buffer + at);
    if (k + 1 < vp_Count) pl_Buffer[at++] = ',';
  }
  pp_Out->memHeader.freeFunc = mmsdal1_8FreeMmsSafeString;
  pp_Out->size = static_cast<MDword>(n * sizeof(UCS2));
  pp_Out->pString = pl_Buffer;
  return true;
}

// The request takes only the id and the string, so the field number is placed in gs_MmsHeaderField
// first. The default id is read anew at each call.
void Send(u8 vp_Field, MSafeString* pp_String, u32 vp_Id = gs_MmsContextEvent.v_MessageId) {
  gs_MmsHeaderField.v_HeaderField = vp_Field;
  mms2_28MapiMmsctrMMUtilSetHeaderFieldReq(vp_Id, pp_String);
}

// Collects pointers into gs_Recipients, not copies, and joins the addresses of one type: 1 for To,
// 2 for Cc, 3 for Bcc.
void Recipients(u8 vp_Type, u8 vp_Field, MSafeString* pp_Out) {
  const char* al_Texts[MMS_MAX_RECIPIENTS];
  size_t k = 0;
  for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i)
    if (gs_Recipients.v_IsStored[i] && gs_Recipients.v_RecipientsAddressType[i] == vp_Type)
      al_Texts[k++] = gs_Recipients.s_RecipientsAddress[i];
  // Without recipients of this type no request is sent. Sending an empty Bcc takes
  // mms3_49ResetHeaderFieldBcc.
  if (k == 0) return;
  if (Joined(al_Texts, k, MMS_ADDRESS_LEN - 1, pp_Out)) Send(vp_Field, pp_Out);
}
}  // namespace

void mms3_41SetHeaderFieldSubject() {
  if (gp_MmsEditPage == nullptr || !gp_MmsEditPage->s_Subject.v_IsStored) return;
  const char* pl_Subject = gp_MmsEditPage->s_Subject.a_Title;
  // The limit of 40 counts bytes of UTF-8, not characters.
  if (Joined(&pl_Subject, 1, 40, &gs_MmsHeaderField.s_SafeSubject)) Send(FIELD_SUBJECT, &gs_MmsHeaderField.s_SafeSubject);
}

void mms3_42SetHeaderFieldFrom() {
  if (!gs_FromData.v_IsAvailable) return;
  const char* pl_From = gs_FromData.a_From;
  const size_t vl_Max = std::min<size_t>(gs_FromData.v_Length, sizeof gs_FromData.a_From - 1);
  if (Joined(&pl_From, 1, vl_Max, &gs_MmsHeaderField.s_SafeFrom)) Send(FIELD_FROM, &gs_MmsHeaderField.s_SafeFrom);
}

void mms3_43SetHeaderFieldTo() { Recipients(1, FIELD_TO, &gs_MmsHeaderField.s_SafeTo); }
void mms3_44SetHeaderFieldCc() { Recipients(2, FIELD_CC, &gs_MmsHeaderField.s_SafeCc); }
void mms3_48SetHeaderFieldBcc() { Recipients(3, FIELD_BCC, &gs_MmsHeaderField.s_SafeBcc); }

void mms3_49ResetHeaderFieldBcc() {
  if (Joined(nullptr, 0, 0, &gs_MmsHeaderField.s_SafeBcc)) Send(FIELD_BCC, &gs_MmsHeaderField.s_SafeBcc);
}

// The location is passed through gs_MmsHeaderField, so it is set just for the request and put back
// afterwards. Call it between begin and commit, as mms3_SetMessageFolder does.
void mms3_SetHeaderFieldFolder(u32 vp_MessageId, u8 vp_Location) {
  t_HeaderField& f = gs_MmsHeaderField;
  const u8 vl_Was = f.v_MessageLocation;
  f.v_MessageLocation = vp_Location;
  Send(MMS_HEADER_FOLDER, nullptr, vp_MessageId);
  f.v_MessageLocation = vl_Was;
}

// The commit request receives the address of this event, which stays valid after the calling
// function returns. Folder, sending and recipient updates each have their own, so one does not
// overwrite another.
t_MMIEventStruct gs_MmsCommitUpdateMMIEventHandleForFolder;

void mms3_SetMessageFolder(u32 vp_MessageId, u8 vp_Location) {
  mms2_25MapiMmsctrMMBeginUpdateHeaderReq(vp_MessageId);
  mms3_SetHeaderFieldFolder(vp_MessageId, vp_Location);
  t_MMIEventStruct& rl_Commit = gs_MmsCommitUpdateMMIEventHandleForFolder;
  rl_Commit.v_MMIEventType = MMI_NO_MSG;
  rl_Commit.v_MessageId = vp_MessageId;
  mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&rl_Commit);
}

void mms3_229FlashMsgRecipientNameToFS(u32 vp_MessageId) {
  const char* al_Names[MMS_MAX_RECIPIENTS];
  size_t k = 0;
  // Lists the names in the order To, Cc, Bcc. Each slot has a single type, so k cannot exceed the
  // array.
  for (u8 t = 1; t <= 3; ++t)
    for (u8 i = 0; i < MMS_MAX_RECIPIENTS; ++i)
      if (gs_Recipients.v_IsStored[i] && gs_Recipients.v_RecipientsAddressType[i] == t)
        al_Names[k++] = gs_Recipients.s_RecipientsName[i];
  size_t vl_Chars = 0;
  for (size_t i = 0; i < k; ++i) vl_Chars += Utf8Chars(al_Names[i], MMS_ADDRESS_LEN - 1, nullptr);
  // Names that are all empty would otherwise be joined to a row of commas. If at least one has
  // text, the empty ones keep their place, as in "Ann,,Bob".
  if (vl_Chars == 0) k = 0;  // the empty string
  MSafeString& rl_Names = gs_MmsHeaderField.s_SafePBName;
  if (!Joined(al_Names, k, MMS_ADDRESS_LEN - 1, &rl_Names)) return;
  Send(FIELD_NAME, &rl_Names, vp_MessageId);
  // The engine copies the names: the buffer stays the module's.
  MMS_MemMgr_Deallocate(rl_Names.pString);
  rl_Names.pString = nullptr;
}

t_MMIEventStruct gs_MmsCommitUpdateMMIEventHandleForSending, gs_MmsCommitUpdateMMIEventHandleForRecipient;

void mms3_40SetHeaderField() {
  const u32 vl_Id = gs_MmsContextEvent.v_MessageId;
  mms3_40aSetHeaderFields(vl_Id);
  mms3_40bCommitHeaderForSending(vl_Id);
}

// Opens the update and fills it; mms3_40bCommitHeaderForSending has to follow to commit it.
// Subject, To, Cc and Bcc go to the id in gs_MmsContextEvent and the names to vp_MessageId, so
// both must be the same message.
void mms3_40aSetHeaderFields(u32 vp_MessageId) {
  mms2_25MapiMmsctrMMBeginUpdateHeaderReq(vp_MessageId);
  mms3_41SetHeaderFieldSubject();
  mms3_43SetHeaderFieldTo();
  mms3_44SetHeaderFieldCc();
  mms3_48SetHeaderFieldBcc();
  mms3_229FlashMsgRecipientNameToFS(vp_MessageId);
}

void mms3_40bCommitHeaderForSending(u32 vp_MessageId) {
  t_MMIEventStruct& rl_Commit = gs_MmsCommitUpdateMMIEventHandleForSending;
  // This commit carries an event type, unlike the folder and recipient updates, which use
  // MMI_NO_MSG. It is also copied to gs_MmsContextEvent after the request.
  rl_Commit.v_MMIEventType = MMI_MM_COMMIT_UPDATE_MSG;
  rl_Commit.v_MessageId = vp_MessageId;
  mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&rl_Commit);
  gs_MmsContextEvent.v_MMIEventType = rl_Commit.v_MMIEventType;
}

void mms3_228FlashRecipientNameListToFS(u32 vp_MessageId, u8 vp_Index) {
  // Checked before the update is opened, so a bad index leaves none pending.
  if (vp_Index >= MMS_MAX_RECIPIENTS) return;
  mms2_25MapiMmsctrMMBeginUpdateHeaderReq(vp_MessageId);
  const char* pl_Name = gs_Recipients.s_RecipientsName[vp_Index];
  MSafeString& rl_Name = gs_MmsHeaderField.s_SafePBName;
  if (Joined(&pl_Name, 1, MMS_ADDRESS_LEN - 1, &rl_Name)) {
    Send(FIELD_NAME, &rl_Name, vp_MessageId);
    MMS_MemMgr_Deallocate(rl_Name.pString);
    rl_Name.pString = nullptr;
  }
  // Reached even when there was no memory for the name, so the update begun above is still
  // committed.
  t_MMIEventStruct& rl_Commit = gs_MmsCommitUpdateMMIEventHandleForRecipient;
  rl_Commit.v_MMIEventType = MMI_NO_MSG;
  rl_Commit.v_MessageId = vp_MessageId;
  mms2_26MapiMmsctrMMCommitUpdateHeaderReq(&rl_Commit);
}
