// URLs and e-mail addresses cut out of a message text, the URL
// comparators, and callback-URL messages (recognised, decoded, shown).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "look.h"
#include "smscburl.h"
#include "smsint.h"
#include "smsscan.h"

// Cuts URLs and e-mail addresses out of message text, and recognises and decodes callback-URL
// messages. The two extractors let the scanners find index ranges and pack the pieces into a
// caller's buffer through t_List; sms5_08GetCutURL then reads that buffer back by number. For a
// callback message, sms5_14DecodeCallbackUrlData finds the stored part, sms5_PartText brings it to
// 8-bit text, and sms5_10GetURLComponent splits that into URL, type, expiry and message. Failures
// leave empty text or cleared flags behind, so callers can rely on the outputs being set.
t_SmsCallbackUrlFlag gs_SmsCallbackUrlFlag;

namespace {
u8 Lower(u8 c) { return c >= 'A' && c <= 'Z' ? static_cast<u8>(c + 32) : c; }

// A list being filled: strings one after another, each ended by a 0.
struct t_List {
  // Points at the caller's buffer, which must have SMS_CUT_LIST_SIZE bytes. The constructor clears
  // it all, so an empty string follows the last entry as long as space remains.
  char* p;
  u16 v_Used = 0;
  u8 v_Count = 0;
  explicit t_List(char* pp_List) : p(pp_List) { std::memset(p, 0, SMS_CUT_LIST_SIZE); }
  u16 Remain() const { return static_cast<u16>(SMS_CUT_LIST_SIZE - v_Used); }
  // False when it does not fit (nothing written).
  bool Add(const char* pp_From, u16 n) {
    // An empty string is refused because sms5_08GetCutURL would take it for the end of the list.
    // The + 1 is the closing 0.
    if (n == 0 || n + 1u > Remain()) return false;
    std::memcpy(p + v_Used, pp_From, n);
    p[v_Used + n] = 0;
    v_Used = static_cast<u16>(v_Used + n + 1);
    ++v_Count;
    return true;
  }
};

u16 TextLen(const char* pp_Text) { return static_cast<u16>(strnlen(pp_Text, SMS_CUT_TEXT_MAX)); }

// Only pp_Text is folded to lower case, so pp_Lower must be given in lower case already.
bool StartsWith(const char* pp_Text, const char* pp_Lower) {
  for (; *pp_Lower != 0; ++pp_Text, ++pp_Lower)
    if (*pp_Text == 0 || Lower(static_cast<u8>(*pp_Text)) != static_cast<u8>(*pp_Lower)) return false;
  return true;
}

// The URL candidate from the header at vp_Start (ending at vp_HdrEnd) to
// the end of the URL characters before vp_Limit.
void AddCandidate(t_List& rp_List, const char* t, u16 vp_Start, u16 vp_HdrEnd, u16 vp_Limit) {
  u16 vl_End = vp_HdrEnd;
  const u16 vl_From = static_cast<u16>(vp_HdrEnd + 1);
  u16 s = 0, e = 0;
  if (vp_Limit > vl_From && FindURLString(t + vl_From, static_cast<u16>(vp_Limit - vl_From), &s, &e))
    vl_End = static_cast<u16>(vl_From + e);
  const u16 n = static_cast<u16>(vl_End - vp_Start + 1);
  if (IsValidURLString(t + vp_Start, n)) {
    sms_Trace("URL[%d] %u-%u", rp_List.v_Count, vp_Start, vl_End);
    rp_List.Add(t + vp_Start, n);
  }
}
}  // namespace

u8 sms5_07ExtractUrl(const char* pp_Text, char* pp_List) {
  t_List l(pp_List);
  const u16 n = TextLen(pp_Text);
  u16 s = 0, e = 0;
  if (!FindURLHeaderString(pp_Text, n, &s, &e)) return 0;
  u16 vl_Start = s, vl_HdrEnd = e;
  u16 vl_Pos = static_cast<u16>(e + 1);
  while (vl_Pos < n && FindURLHeaderString(pp_Text + vl_Pos, static_cast<u16>(n - vl_Pos), &s, &e)) {
    const u16 vl_Next = static_cast<u16>(vl_Pos + s), vl_NextEnd = static_cast<u16>(vl_Pos + e);
    vl_Pos = static_cast<u16>(vl_NextEnd + 1);
    if (IsAllowedCharacter(static_cast<u8>(pp_Text[vl_Next - 1]), ALLOWED_CHARACTER_FOR_URL)) {
      vl_HdrEnd = vl_NextEnd;  // "http://" then "www.": one URL
      continue;
    }
    // The next header bounds this candidate. The one in hand is added only now, since until then a
    // later header could still have extended it.
    AddCandidate(l, pp_Text, vl_Start, vl_HdrEnd, vl_Next);
    if (l.v_Count >= SMS_CUT_URL_MAX) return l.v_Count;
    vl_Start = vl_Next;
    vl_HdrEnd = vl_NextEnd;
  }
  AddCandidate(l, pp_Text, vl_Start, vl_HdrEnd, n);
  return l.v_Count;
}

u8 sms5_07ExtractEmail(const char* pp_Text, char* pp_List) {
  t_List l(pp_List);
  const u16 n = TextLen(pp_Text);
  u16 vl_Pos = 0;
  // More than one byte must remain, for at least one character and its closing 0.
  while (vl_Pos < n && l.Remain() > 1) {
    u16 hs = 0, he = 0;
    const bool vl_Header = FindURLHeaderString(pp_Text + vl_Pos, static_cast<u16>(n - vl_Pos), &hs, &he);
    const u16 vl_Limit = vl_Header ? static_cast<u16>(vl_Pos + hs) : n;
    // Has to be worked out before the inner loop, which moves vl_Pos while he still counts from
    // the old position.
    const u16 vl_After = static_cast<u16>(vl_Pos + he + 1);
    u16 s = 0, e = 0;
    while (vl_Pos < vl_Limit && l.Remain() > 1 &&
           FindEmailString(pp_Text + vl_Pos, static_cast<u16>(vl_Limit - vl_Pos), &s, &e)) {
      const u16 vl_Len = static_cast<u16>(e - s + 1);
      // Unlike a URL, which is dropped when it does not fit, an address is cut to the length limit
      // or to the space left.
      const u16 vl_Cut = std::min<u16>(std::min<u16>(vl_Len, SMS_CUT_EMAIL_LEN), static_cast<u16>(l.Remain() - 1));
      l.Add(pp_Text + vl_Pos + s, vl_Cut);
      vl_Pos = static_cast<u16>(vl_Pos + e + 1);
    }
    if (!vl_Header) break;
    vl_Pos = vl_After;
  }
  return l.v_Count;
}

// vp_N counts from 0. The result points into pp_List, so it lasts no longer than that buffer; a
// number past the last entry meets an empty string or the buffer's end and gives null.
const char* sms5_08GetCutURL(u8 vp_N, const char* pp_List) {
  u16 i = 0;
  for (u8 k = 0; k < vp_N; ++k) {
    while (i < SMS_CUT_LIST_SIZE && pp_List[i] != 0) ++i;
    ++i;
    if (i >= SMS_CUT_LIST_SIZE) return nullptr;
  }
  return i < SMS_CUT_LIST_SIZE && pp_List[i] != 0 ? pp_List + i : nullptr;
}

// As with strcmp, 0 means a match, here and in the three comparators below.
u8 sms5_01UrlComapareWww(const char* pp_Text) { return StartsWith(pp_Text, "www.") ? 0 : 1; }
u8 sms5_01UrlComapareWap(const char* pp_Text) { return StartsWith(pp_Text, "wap.") ? 0 : 1; }
u8 sms5_02UrlCompareHttp(const char* pp_Text) { return StartsWith(pp_Text, "http://") ? 0 : 1; }
u8 sms5_16UrlCompareHttps(const char* pp_Text) { return StartsWith(pp_Text, "https://") ? 0 : 1; }

void sms5_03UrlHttpLower(char* pp_Url) {
  const size_t n = sms5_02UrlCompareHttp(pp_Url) == 0 ? 7 : sms5_16UrlCompareHttps(pp_Url) == 0 ? 8 : 0;
  for (size_t i = 0; i < n; ++i) pp_Url[i] = static_cast<char>(Lower(static_cast<u8>(pp_Url[i])));
}

// Tells whether the character may stand in an address, but also edits the text in place, so pp_Pos
// must be writable and 0-ended. The text can become shorter, never longer.
bool sms5_09CheckURLAlphabet(char* pp_Pos, bool vp_EmailMode) {
  const u8 c = static_cast<u8>(*pp_Pos);
  const bool vl_Base = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != 0 && std::strchr(":./@-_", c) != nullptr);
  const bool vl_Url = !vp_EmailMode && c != 0 && std::strchr("!?&=+$;#~*%", c) != nullptr;
  if (c == '@' || c == '.') {
    // A run of the same sign collapses into one.
    size_t k = 1;
    while (pp_Pos[k] == static_cast<char>(c)) ++k;
    if (k > 1) {
      const size_t vl_Rest = std::strlen(pp_Pos + k);
      // For "@@@b", k is 3 and the rest 1: two bytes move to index 1, giving "@b", and the two
      // bytes left over at 3 and 4 are cleared.
      std::memmove(pp_Pos + 1, pp_Pos + k, vl_Rest + 1);
      std::memset(pp_Pos + 2 + vl_Rest, 0, k - 1);
    }
  }
  // The blank is outside the alphabet, so the check of the next character fails and the URL ends
  // at the '!'.
  if (!vp_EmailMode && c == '!' && pp_Pos[1] == '@') pp_Pos[1] = ' ';
  return vl_Base || vl_Url;
}

// ---------------------------------------------------------------- callback URL

namespace {
void DefaultNow(char* pp_Out, size_t vp_Room) {
  // The clock word holds hours in bits 0-4, minutes in 5-10, years since 1980 in 16-21, then month
  // and day in five bits each. A word of 0 prints year 0000, which sorts before real expiry dates,
  // so nothing expires on an unset clock.
  const u32 t = RtcGetDateNTime32Bit();
  std::snprintf(pp_Out, vp_Room, "%04d-%02d-%02dT%02d:%02d:%02dZ", t == 0 ? 0 : static_cast<int>(1980 + (t >> 16 & 0x3F)),
                static_cast<int>(t >> 22 & 0x1F), static_cast<int>(t >> 27 & 0x1F), static_cast<int>(t & 0x1F),
                static_cast<int>(t >> 5 & 0x3F), 0);
}

}  // namespace

// The layout depends on the alphabet: GSM text is 0-ended, 8-bit data has its length in octet 1,
// and UCS2 has a mark in octet 0 and a character count in octet 1. vp_Room must be at least 1,
// because the limits are computed as vp_Room - 1.
void sms_BasicToText(const char* pp_Ud, u8 vp_Alphabet, char* pp_Out, u16 vp_Room) {
  const u8* u = reinterpret_cast<const u8*>(pp_Ud);
  u16 n = 0;
  if (vp_Alphabet == UPV_ALPHABET_GSM) {
    n = static_cast<u16>(std::min<size_t>(strnlen(pp_Ud, SPM_UD_MAX), vp_Room - 1u));
    std::memcpy(pp_Out, pp_Ud, n);
  } else if (vp_Alphabet == UPV_ALPHABET_8BIT) {
    n = std::min<u16>(std::min<u16>(u[1], SPM_UD_MAX - 2), static_cast<u16>(vp_Room - 1));
    std::memcpy(pp_Out, u + 2, n);
  } else if (u[0] == UPV_UCS2_80) {
    const u16 vl_Chars = std::min<u16>(u[1], (SPM_UD_MAX - 2) / 2);
    for (; n < vl_Chars && n + 1u < vp_Room; ++n)
      pp_Out[n] = u[2 + 2 * n] == 0 ? static_cast<char>(u[3 + 2 * n]) : '?';
  }
  pp_Out[n] = 0;
}

namespace {
// Finds pp_What (a 0-ended string) in [p, p + n); null when absent.
const char* Find(const char* p, u16 n, const char* pp_What) {
  const size_t w = std::strlen(pp_What);
  for (u16 i = 0; i + w <= n; ++i)
    if (std::memcmp(p + i, pp_What, w) == 0) return p + i;
  return nullptr;
}

const char* KindText(u8 vp_Type) {
  switch (vp_Type) {
    case 0: return "Melody";
    case 1: return "Image";
    case 3: return "Java Game";
    default: return "Callback Contents";
  }
}
}  // namespace

// A replacement must produce the same date layout as the expiry field, since the two are compared
// as strings.
void (*gp_sms_NowText)(char* pp_Out, size_t vp_Room) = DefaultNow;

// Reads the same three layouts as sms_BasicToText, so it can run on the user data before any
// conversion.
bool sms5_13CheckCallbackUrl(const char* pp_UserData, u8 vp_Alphabet) {
  using smscburl::kHeader;
  using smscburl::kHeaderLen;
  const u8* u = reinterpret_cast<const u8*>(pp_UserData);
  if (vp_Alphabet == UPV_ALPHABET_GSM) return std::strncmp(pp_UserData, kHeader, kHeaderLen) == 0;
  if (vp_Alphabet == UPV_ALPHABET_8BIT) return u[1] >= kHeaderLen && std::memcmp(u + 2, kHeader, kHeaderLen) == 0;
  if (u[0] != UPV_UCS2_80 || u[1] < kHeaderLen) return false;
  for (u8 k = 0; k < kHeaderLen; ++k)
    if (u[2 + 2 * k] != 0 || u[3 + 2 * k] != static_cast<u8>(kHeader[k])) return false;
  return true;
}

// Each character's distance from '0' is an index into kTable: 'A' is 65 - 48 = 17. The output is
// either complete or empty, and must not overlap the input, as its first byte is cleared before
// reading starts.
bool sms5_15ConvStr(const char* pp_Encoded, u16 vp_Length, char* pp_Out, u16 vp_Room) {
  if (vp_Room == 0) return false;
  pp_Out[0] = 0;
  if (vp_Length >= vp_Room) return false;
  for (u16 i = 0; i < vp_Length; ++i) {
    const int k = static_cast<u8>(pp_Encoded[i]) - '0';
    if (k < 0 || k >= static_cast<int>(sizeof smscburl::kTable - 1)) {
      pp_Out[0] = 0;
      return false;
    }
    pp_Out[i] = smscburl::kTable[k];
  }
  pp_Out[vp_Length] = 0;
  return true;
}

u8 sms5_10GetURLComponent(const char* pp_Text, u16 vp_Length, t_SmsCallbackUrlFlag* pp_Flag) {
  using namespace smscburl;
  std::memset(pp_Flag, 0, sizeof *pp_Flag);
  const u16 n = static_cast<u16>(strnlen(pp_Text, vp_Length));
  if (n < kHeaderLen || std::memcmp(pp_Text, kHeader, kHeaderLen) != 0) {
    sms_Trace("Not CBURL");
    return 0;
  }
  const char* b = pp_Text + kHeaderLen;
  const u16 bn = static_cast<u16>(n - kHeaderLen);
  const char* m = Find(b, bn, kTagMessage);
  // The message is located first because its text may contain separators; the field loop stops
  // where it begins.
  const u16 vl_Fields = m == nullptr ? bn : static_cast<u16>(m - b);
  if (m != nullptr) {
    const char* ms = m + 2;
    const u16 vl_Left = static_cast<u16>(b + bn - ms);
    const char* me = static_cast<const char*>(std::memchr(ms, kMessageEnd, vl_Left));
    const u16 vl_Len = static_cast<u16>(me == nullptr ? vl_Left : me - ms);
    const u16 vl_Copy = std::min<u16>(vl_Len, sizeof pp_Flag->a_Message - 1);
    std::memcpy(pp_Flag->a_Message, ms, vl_Copy);
    pp_Flag->a_Message[vl_Copy] = 0;
  }
  for (u16 i = 0; i < vl_Fields;) {
    const char* f = b + i;
    const char* sep = static_cast<const char*>(std::memchr(f, kSeparator, vl_Fields - i));
    const u16 fn = static_cast<u16>(sep == nullptr ? vl_Fields - i : sep - f);
    i = static_cast<u16>(i + fn + 1);
    if (fn < 2) continue;
    const u16 vn = static_cast<u16>(fn - 2);
    if (std::memcmp(f, kTagUrl, 2) == 0) {
      // A URL that cannot be decoded voids the whole result, whereas a bad type counts as 0 and a
      // bad expiry leaves the message unexpired.
      if (!sms5_15ConvStr(f + 2, vn, pp_Flag->a_URL, sizeof pp_Flag->a_URL)) {
        sms_Trace("CBURL bad URL field");
        std::memset(pp_Flag, 0, sizeof *pp_Flag);
        return 0;
      }
    } else if (std::memcmp(f, kTagType, 2) == 0) {
      char al_V[8];
      unsigned v = 0;
      if (sms5_15ConvStr(f + 2, vn, al_V, sizeof al_V))
        for (const char* p = al_V; *p >= '0' && *p <= '9'; ++p) v = std::min(255u, v * 10 + static_cast<unsigned>(*p - '0'));
      pp_Flag->v_ContentType = static_cast<u8>(v);
    } else if (std::memcmp(f, kTagExpiry, 2) == 0) {
      char al_Expiry[32], al_Now[32];
      if (sms5_15ConvStr(f + 2, vn, al_Expiry, sizeof al_Expiry)) {
        // With fixed-width fields from year to second, string order is time order. An equal text
        // is not yet expired.
        gp_sms_NowText(al_Now, sizeof al_Now);
        // Every moment after the expiry counts.
        pp_Flag->s_ExpireDate = std::strcmp(al_Now, al_Expiry) > 0;
      }
    }
  }
  return 1;
}

// One stored part's text (8-bit, as the text scanners read it).
bool sms5_PartText(u8 vp_Location, u16 vp_Pos, char* pp_Out, u16 vp_Room) {
  if (vp_Room == 0) return false;
  pp_Out[0] = 0;
  char al_Ud[SPM_UD_MAX] = {};
  u8 vl_Alphabet = 0;
  if (vp_Location == SMS_LOC_SIM) {
    if (vp_Pos == 0 || vp_Pos > SPM_NB_SMS || vp_Pos > gv_NbSimRecords) {
      SMS_DEVFAIL(vp_Pos);
      return false;
    }
    const t_spm_RecordImage& r = a_spm_RecordImage[vp_Pos - 1];
    // The top status bit is masked off before the comparison. Sent and to-be-sent records hold a
    // submit TPDU, the others are read as deliver, and the two keep alphabet and user data in
    // different members.
    const bool vl_Submit = (r.v_Status & 0x7F) == SPM_SENT || (r.v_Status & 0x7F) == SPM_TO_BE_SENT;
    vl_Alphabet = vl_Submit ? r.u_SmsTPDU.s_Submit.s_DCS.v_Alphabet : r.u_SmsTPDU.s_Deliver.s_DCS.v_Alphabet;
    std::memcpy(al_Ud, vl_Submit ? r.u_SmsTPDU.s_Submit.a_UserData : r.u_SmsTPDU.s_Deliver.a_UserData, SPM_UD_MAX);
  } else if (vp_Location == SMS_LOC_ME) {
    u8 al_Bytes[SMS_RECORD_SIZE];
    if (!sms_ReadMeRecord(vp_Pos, al_Bytes)) return false;
    t_sms_Decode d;
    sms2_FromBytes(al_Bytes, &d);
    t_spm_DataCodingScheme sl_Dcs{};
    spm2_12DecodeDCS(d.v_Dcs, &sl_Dcs, 0);
    vl_Alphabet = sl_Dcs.v_Alphabet;
    u8 al_Enc[1 + sizeof d.v_Ud];
    // The decoder takes the length octet followed by the user data, so the two are joined here
    // again.
    al_Enc[0] = d.v_Udl;
    std::memcpy(al_Enc + 1, d.v_Ud, sizeof d.v_Ud);
    t_spm_ConcatInfo sl_Concat;
    if (!spm4_100DecodeUDHAndUDInBasicFormat(al_Enc, sizeof al_Enc, vl_Alphabet, SPM_UD_BASIC,
                                             (d.v_Mti & SPM_B1_UDHI) != 0, &sl_Concat, al_Ud, 0)) {
      SMS_DEVFAIL(vp_Pos);
      return false;
    }
  } else {
    SMS_DEVFAIL(vp_Location);
    return false;
  }
  sms_BasicToText(al_Ud, vl_Alphabet, pp_Out, vp_Room);
  return true;
}

// pp_Text needs SMS_CBURL_TEXT bytes. A return of 0 leaves it empty, except for a readable message
// without the callback tag, which yields the kNotCallback text.
u8 sms5_14DecodeCallbackUrlData(u8 vp_Box, u16 vp_Position, char* pp_Text, t_SmsCallbackUrlFlag* pp_Flag) {
  pp_Text[0] = 0;
  std::memset(pp_Flag, 0, sizeof *pp_Flag);
  if (vp_Box > SMS_LIST_OUTBOX) {
    SMS_DEVFAIL(vp_Box);
    return 0;
  }
  const u16 vl_Count = vp_Box == SMS_LIST_INBOX ? gv_NbInboxList : gv_NbOutboxList;
  if (vp_Position >= vl_Count) {
    SMS_DEVFAIL(vp_Position);
    return 0;
  }
  u8 vl_Status = 0, vl_Location = 0, vl_Incomplete = 0;
  u16 vl_Pos = 0;
  sms3_18GetRepresentativeMsgInfo(vp_Box, vp_Position, &vl_Status, &vl_Pos, &vl_Location, &vl_Incomplete);
  if (vl_Incomplete != 0) {
    sms_Trace("CBURL message still being received");
    return 0;
  }
  char al_Plain[SPM_UD_MAX];
  if (!sms5_PartText(vl_Location, vl_Pos, al_Plain, sizeof al_Plain)) return 0;
  if (sms5_10GetURLComponent(al_Plain, sizeof al_Plain, pp_Flag) == 0) {
    std::snprintf(pp_Text, SMS_CBURL_TEXT, "%s", smscburl::kNotCallback);
    return 0;
  }
  std::snprintf(pp_Text, SMS_CBURL_TEXT, "%s\n%s%s%s", smscburl::kTitle,
                pp_Flag->a_Message[0] != 0 ? pp_Flag->a_Message : KindText(pp_Flag->v_ContentType),
                pp_Flag->s_ExpireDate ? "\n" : "", pp_Flag->s_ExpireDate ? smscburl::kExpired : "");
  return 1;
}
