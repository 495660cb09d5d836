// vCard and vCalendar parser: one pass over the bytes, cut into lines,
// property names, parameters and values; known properties fill the exchange
// record, everything else is skipped. A logical line (folds and soft line
// breaks joined) is kept in a bounded buffer; what passes it is dropped.
#include <cstring>

#include "charset.h"
#include "din3gd.h"
#include "vfp.h"

namespace {

// Reads vCard and vCalendar bytes into a phone book or organiser record, one object per call. Run
// finds the line ends and feeds the other bytes to Byte, which splits a line into name, parameters
// and up to two value parts held in a_line. EndOfLine passes the result to WholeLine, which either
// moves the nesting level or fills a field, and Judge sets the status when an object ends. Level,
// time zone and corrections live in the record's context, so a later call on the same record goes
// on from them. The token numbers index the name table and serve as bit positions.
enum : u8 {
  TK_NONE = 0, TK_BEGIN, TK_VERSION, TK_N, TK_FN, TK_TEL, TK_EMAIL, TK_NOTE, TK_LUID, TK_DUE, TK_DTSTART,
  TK_DTEND, TK_RRULE, TK_AALARM, TK_DALARM, TK_DESCRIPTION, TK_SUMMARY, TK_CATEGORIES, TK_TZ, TK_LOCATION,
  TK_PRIORITY, TK_CLASS, TK_STATUS, TK_END, TK_COUNT
};

// Must stay in the order of the TK_ values. Names are in upper case because comparisons fold only
// the input.
const char* const a_vfp_NamesToken[TK_COUNT] = {
    "", "BEGIN", "VERSION", "N", "FN", "TEL", "EMAIL", "NOTE", "X-IRMC-LUID", "DUE", "DTSTART", "DTEND", "RRULE",
    "AALARM", "DALARM", "DESCRIPTION", "SUMMARY", "CATEGORIES", "TZ", "LOCATION", "PRIORITY", "CLASS", "STATUS",
    "END"};

// Tokens must stay below 32 to fit the mask; the highest one now is TK_END, 23.
constexpr u32 Bit(u8 t) { return 1u << t; }
// Names accepted at each level.
const u32 a_vfp_NamesMatchList[5] = {
    Bit(TK_BEGIN),
    Bit(TK_VERSION) | Bit(TK_N) | Bit(TK_FN) | Bit(TK_TEL) | Bit(TK_EMAIL) | Bit(TK_NOTE) | Bit(TK_LUID) | Bit(TK_END),
    Bit(TK_BEGIN) | Bit(TK_VERSION) | Bit(TK_TZ) | Bit(TK_END),
    Bit(TK_DUE) | Bit(TK_RRULE) | Bit(TK_AALARM) | Bit(TK_DALARM) | Bit(TK_DESCRIPTION) | Bit(TK_SUMMARY) |
        Bit(TK_LOCATION) | Bit(TK_PRIORITY) | Bit(TK_CLASS) | Bit(TK_STATUS) | Bit(TK_LUID) | Bit(TK_END),
    Bit(TK_DTSTART) | Bit(TK_DTEND) | Bit(TK_RRULE) | Bit(TK_AALARM) | Bit(TK_DALARM) | Bit(TK_DESCRIPTION) |
        Bit(TK_SUMMARY) | Bit(TK_LOCATION) | Bit(TK_PRIORITY) | Bit(TK_CLASS) | Bit(TK_LUID) | Bit(TK_CATEGORIES) |
        Bit(TK_END),
};

// A row names one parameter value and the bit it sets: v_noBitField picks the element of a_bf and
// v_noBit the bit in it.
struct Param {
  const char* a_optionalPrefix;
  const char* a_token;
  u8 v_noBitField;
  u8 v_noBit;
};
// MatchParam relies on the positions: rows 1 to 3 hold for any property, rows 5 to 12 only for
// TEL, and rows with an empty token are skipped. The bit numbers of the telephone types also
// decide which type becomes the main one in Tel.
const Param a_vfp_ParamsReference[13] = {
    {"", "", 0, 0},
    {"CHARSET=", "ISO-8859-1", 0, 0},
    {"CHARSET=", "UTF-8", 0, 1},
    {"ENCODING=", "QUOTED-PRINTABLE", 0, 2},
    {"", "", 0, 0},
    {"TYPE=", "PREF", 1, 0},
    {"TYPE=", "HOME", 1, 5},
    {"TYPE=", "WORK", 1, 4},
    {"TYPE=", "CELL", 1, 6},
    {"TYPE=", "FAX", 1, 1},
    {"TYPE=", "PAGER", 1, 3},
    {"TYPE=", "MODEM", 1, 2},
    {"TYPE=", "VOICE", 1, 7},
};
// Telephone type of each TYPE bit.
const u8 a_vfp_bitFieldToTelType[8] = {VFP_TEL_NONE, VFP_TEL_FAX, VFP_TEL_MODEM, VFP_TEL_PAGER,
                                       VFP_TEL_WORK, VFP_TEL_HOME, VFP_TEL_CELL, VFP_TEL_VOICE};
// Masks for a_bf[0]; they match bits 0, 1 and 2 of table rows 1 to 3 and must change with them.
enum : u16 { BF_ISO = 1, BF_UTF8 = 2, BF_QP = 4 };

// One allowed step between levels: at v_from, a BEGIN or END with a_value leads to v_to.
// v_complete makes Run stop and return.
struct LevelState {
  u8 v_from;
  u8 v_token;
  const char* a_value;
  u8 v_to;
  bool v_complete;
};
// Ending a VTODO or VEVENT goes back to the calendar level, so the next call can read the next
// entry. END:VCALENDAR completes as well.
const LevelState a_vfp_ParseLevelStates[8] = {
    {VFP_LVL_NONE, TK_BEGIN, "VCARD", VFP_LVL_VCARD, false},
    {VFP_LVL_NONE, TK_BEGIN, "VCALENDAR", VFP_LVL_VCALENDAR, false},
    {VFP_LVL_VCARD, TK_END, "VCARD", VFP_LVL_NONE, true},
    {VFP_LVL_VCALENDAR, TK_BEGIN, "VTODO", VFP_LVL_VTODO, false},
    {VFP_LVL_VCALENDAR, TK_BEGIN, "VEVENT", VFP_LVL_VEVENT, false},
    {VFP_LVL_VCALENDAR, TK_END, "VCALENDAR", VFP_LVL_NONE, true},
    {VFP_LVL_VTODO, TK_END, "VTODO", VFP_LVL_VCALENDAR, true},
    {VFP_LVL_VEVENT, TK_END, "VEVENT", VFP_LVL_VCALENDAR, true},
};

// Well-formed UTF-8 (up to three bytes a character) with at least one
// 8-bit character.
bool Utf8Text(const u8* p, u16 n) {
  bool vl_Wide = false;
  for (u16 i = 0; i < n;) {
    const u8 b = p[i];
    u16 k = 0;
    // The continuation count comes from the lead byte. 0xC0 and 0xC1 are refused, as they could
    // only start overlong forms.
    if (b < 0x80) k = 0;
    else if (b >= 0xC2 && b <= 0xDF) k = 1;
    else if (b >= 0xE0 && b <= 0xEF) k = 2;
    else return false;
    // Rejects a sequence cut off by the end and keeps the next loop inside the text: with n = 3, a
    // lead byte E2 at i = 1 needs two more bytes, and 1 + 2 >= 3.
    if (k != 0 && i + k >= n) return false;
    for (u16 j = 1; j <= k; ++j)
      if ((p[i + j] & 0xC0) != 0x80) return false;
    vl_Wide = vl_Wide || k != 0;
    i = static_cast<u16>(i + k + 1);
  }
  // Pure ASCII gives false; it reads the same in either charset.
  return vl_Wide;
}

// A view of bytes owned elsewhere, without a terminator. Those into a_line hold only until the
// line is reset.
struct Ref {
  const u8* p;
  u16 n;
};

bool Blank(u8 b) { return b == ' ' || b == '\t'; }
// Folds ASCII letters only; 8-bit bytes pass unchanged whatever their charset.
u8 Upper(u8 b) { return b >= 'a' && b <= 'z' ? static_cast<u8>(b - 32) : b; }

// A field of blanks only comes back with length 0.
Ref Trim(Ref r) {
  while (r.n > 0 && Blank(r.p[0])) ++r.p, --r.n;
  while (r.n > 0 && Blank(r.p[r.n - 1])) --r.n;
  return r;
}

// Case-insensitive comparison of a blank-trimmed field with a token.
bool vfp10_02CompareSpaceExtractedFieldToToken(Ref f, const char* t) {
  // Only the field is folded to upper case, so the token must be given in upper case.
  f = Trim(f);
  const size_t n = std::strlen(t);
  if (f.n != n) return false;
  for (u16 i = 0; i < f.n; ++i)
    if (Upper(f.p[i]) != static_cast<u8>(t[i])) return false;
  return true;
}

// Does not trim; callers that want leading blanks ignored trim first.
bool StartsWith(Ref f, const char* t) {
  const size_t n = std::strlen(t);
  if (f.n < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (Upper(f.p[i]) != static_cast<u8>(t[i])) return false;
  return true;
}

// Lives for one call. Exactly one of pb and org is set by the entry functions, and ctx points into
// that same record.
struct Parser {
  t_ContextInfo* ctx;
  t_PhoneBookExchange* pb = nullptr;
  t_OrganiserExchange* org = nullptr;

  // Holds the name, parameters and value of one logical line back to back, without the delimiters
  // between them. Only the first v_len bytes are valid.
  u8 a_line[VFP_MAX_LINE];
  u16 v_len = 0;
  // Set when a byte no longer fits; Byte then ignores the rest of the line, delimiters included.
  bool v_cut = false;
  u8 v_div = 0;  // 0 name, 1 parameters, 2 value
  u16 v_fieldStart = 0;
  u8 v_nameId = TK_NONE;
  // Element 0 collects charset and encoding bits, element 1 the telephone types and PREF.
  u16 a_bf[2] = {0, 0};
  // Two parts are enough for N, whose first two parts are the last and first name.
  Ref s_value[2] = {};
  // Number of parts stored, 0 to 2; entries of s_value from this index on are stale.
  u8 v_divIndex = 0;
  bool v_escape = false;  // the last byte is a backslash that escapes the next

  Ref Field() const { return {a_line + v_fieldStart, static_cast<u16>(v_len - v_fieldStart)}; }
  // s_value is left alone, because v_divIndex at 0 already marks it as unused.
  void ResetLine() {
    v_len = 0;
    v_cut = false;
    v_div = 0;
    v_fieldStart = 0;
    v_nameId = TK_NONE;
    a_bf[0] = a_bf[1] = 0;
    v_divIndex = 0;
    v_escape = false;
  }
  void Keep(u8 b) {
    if (v_len < VFP_MAX_LINE) {
      a_line[v_len++] = b;
    } else {
      v_cut = true;
    }
  }
  void ProcessName() {
    v_nameId = TK_NONE;
    // A level outside the table falls back to row 0, where only BEGIN is known.
    const u32 vl_Allowed = a_vfp_NamesMatchList[ctx->v_parseLevel <= VFP_LVL_VEVENT ? ctx->v_parseLevel : 0];
    // A name not allowed at this level stays TK_NONE and its line is skipped later, but its
    // parameters are still read, since quoted-printable changes where the line ends.
    for (u8 t = 1; t < TK_COUNT; ++t) {
      if ((vl_Allowed & Bit(t)) && vfp10_02CompareSpaceExtractedFieldToToken(Field(), a_vfp_NamesToken[t])) {
        v_nameId = t;
        break;
      }
    }
    v_fieldStart = v_len;
  }
  // One parameter: the charset and encoding of any property (they decide
  // where the line ends), the telephone types of TEL; "TYPE=" lists too.
  void MatchParam(Ref f) {
    const u8 vl_Last = v_nameId == TK_TEL ? 12 : 3;
    for (u8 e = 1; e <= vl_Last; ++e) {
      const Param& p = a_vfp_ParamsReference[e];
      if (p.a_token[0] == '\0') continue;
      Ref t = Trim(f);
      // The prefix is optional: vCard 2.1 writes "HOME" alone, 3.0 writes "TYPE=HOME", and both
      // reach the same row.
      if (StartsWith(t, p.a_optionalPrefix)) {
        const u16 k = static_cast<u16>(std::strlen(p.a_optionalPrefix));
        t = {t.p + k, static_cast<u16>(t.n - k)};
      }
      if (vfp10_02CompareSpaceExtractedFieldToToken(t, p.a_token)) {
        a_bf[p.v_noBitField] = static_cast<u16>(a_bf[p.v_noBitField] | 1u << p.v_noBit);
        return;
      }
    }
  }
  void ProcessParameter() {
    Ref f = Trim(Field());
    if (StartsWith(f, "TYPE=")) {
      Ref rest = {f.p + 5, static_cast<u16>(f.n - 5)};
      u16 s = 0;
      // Runs one step past the end so that the last item needs no comma. In "HOME,FAX" the comma
      // at 4 yields HOME and sets s to 5, and i = 8 yields FAX.
      for (u16 i = 0; i <= rest.n; ++i) {
        if (i == rest.n || rest.p[i] == ',') {
          MatchParam({rest.p + s, static_cast<u16>(i - s)});
          s = static_cast<u16>(i + 1);
        }
      }
    } else {
      MatchParam(f);
    }
    v_fieldStart = v_len;
  }
  void StoreValue() {
    if (v_divIndex < 2) s_value[v_divIndex++] = Field();
    // The start moves even when the part was not stored, so a dropped third part does not run into
    // the next one.
    v_fieldStart = v_len;
  }

  // A delimiter or an ordinary byte of a line.
  void Byte(u8 b) {
    if (v_cut) return;
    const bool vl_Escaped = v_escape;
    // A backslash after an escaping one is plain text: in "a\\;b" the second clears the state, so
    // the ";" still separates, while in "a\;b" it does not.
    v_escape = b == '\\' && !v_escape;
    // Only the first colon outside the value is a delimiter; later ones belong to the value.
    if (b == ':' && v_div != 2) {
      if (v_div == 0) ProcessName(); else ProcessParameter();
      v_div = 2;
    } else if (b == ';' && !vl_Escaped) {
      if (v_div == 0) {
        ProcessName();
        v_div = 1;
      } else if (v_div == 1) {
        ProcessParameter();
      } else {
        StoreValue();
      }
    } else if (b == '.' && v_div == 0) {
      // Drops a group prefix: "item1.TEL" starts again after the dot and is read as TEL.
      ResetLine();
    } else {
      // Backslashes are kept in the line; Text and the converter deal with them later.
      Keep(b);
    }
  }

  // Returns true when the line completed an object.
  bool EndOfLine() {
    bool vl_Complete = false;
    // A line that never reached its colon is dropped without effect.
    if (v_div == 2) {
      StoreValue();
      vl_Complete = WholeLine();
    }
    // Must come after WholeLine, which still reads the name, parameter bits and values.
    ResetLine();
    return vl_Complete;
  }

  // True only for an END that completes an object; a BEGIN or END that fits no row leaves the
  // level as it is.
  bool WholeLine() {
    if (v_nameId == TK_BEGIN || v_nameId == TK_END) {
      for (const LevelState& s : a_vfp_ParseLevelStates) {
        if (s.v_from == ctx->v_parseLevel && s.v_token == v_nameId &&
            vfp10_02CompareSpaceExtractedFieldToToken(s_value[0], s.a_value)) {
          ctx->v_parseLevel = s.v_to;
          if (org != nullptr && s.v_to == VFP_LVL_VTODO) org->v_type = VFP_TYPE_TODO;
          if (org != nullptr && s.v_to == VFP_LVL_VEVENT) org->v_type = VFP_TYPE_EVENT;
          // An entry's date corrections are its own; the zone's stays.
          if (s.v_to >= VFP_LVL_VTODO) ctx->a_corrections &= VFP_CORR_TZ;
          if (s.v_complete) Judge();
          return s.v_complete;
        }
      }
      return false;
    }
    if (v_nameId == TK_NONE) return false;
    // The level must suit the record: calendar lines met while filling a phone book record move
    // the level but store nothing.
    if (pb != nullptr && ctx->v_parseLevel == VFP_LVL_VCARD) Vcard();
    // From the calendar level up, because TZ stands outside the entries.
    if (org != nullptr && ctx->v_parseLevel >= VFP_LVL_VCALENDAR) Vcalendar();
    return false;
  }

  // ---- values

  // Counted UCS-2 of at most vp_Chars characters from value i. Without a
  // CHARSET parameter a value that is well-formed UTF-8 with 8-bit
  // characters is read as UTF-8 (3.0 objects carry no parameter), any other
  // as ISO-8859-1. "\n" is a line break; other escapes keep their character.
  void Text(u8 i, u8* pp_Out, u16 vp_Chars) {
    // A missing part leaves the field as it was: "N:Smith" sets the last name only.
    if (i >= v_divIndex) return;
    // Unescaping never makes the text longer, so a buffer of one line is enough.
    u8 a[VFP_MAX_LINE];
    u16 n = 0;
    const Ref v = s_value[i];
    for (u16 k = 0; k < v.n; ++k) {
      if (v.p[k] == '\\' && k + 1 < v.n && (v.p[k + 1] == 'n' || v.p[k + 1] == 'N')) {
        a[n++] = '\n';
        ++k;
      } else {
        a[n++] = v.p[k];
        // Other escapes are copied as a pair for the converter. Taking both bytes at once keeps an
        // escaped backslash followed by "n" from being read as a line break.
        if (v.p[k] == '\\' && k + 1 < v.n) a[n++] = v.p[++k];
      }
    }
    const bool vl_Qp = (a_bf[0] & BF_QP) != 0;
    // A stated charset wins. The guess is also skipped for quoted-printable, where the 8-bit bytes
    // are still hidden behind "=XX".
    const bool vl_Utf8 = (a_bf[0] & BF_UTF8) || (!(a_bf[0] & BF_ISO) && !vl_Qp && Utf8Text(a, n));
    const u8 vl_Set = vl_Utf8 ? STR_CHARSET_UTF8 : STR_CHARSET_ISO88591;
    const u8 vl_Enc = static_cast<u8>(STR_ENC_VERSIT | (vl_Qp ? STR_ENC_QUOPRINT : 0));
    // Size in bytes with the count: 20 characters give 2 + 2 * 20 = 42. The target field must be
    // at least this large.
    const u16 vl_Max = static_cast<u16>(2 + 2 * vp_Chars);
    std::memset(pp_Out, 0, vl_Max);
    u8 r = strC6_CnvToUcs2WithLen(a, n, vl_Set, vl_Enc, vl_Max, pp_Out);
    // Replaced characters and a full output still leave usable text, so only other failures lead
    // to the second try.
    if (r != STR_OK && r != STR_CHAR_REPLACED && r != STR_OUTPUT_FULL && vl_Set == STR_CHARSET_UTF8) {
      // Not UTF-8 after all: the bytes as ISO-8859-1 lose nothing.
      std::memset(pp_Out, 0, vl_Max);
      r = strC6_CnvToUcs2WithLen(a, n, STR_CHARSET_ISO88591, vl_Enc, vl_Max, pp_Out);
    }
    // Clears what a cut or failed conversion may have left behind the counted characters.
    const u16 vl_Used = static_cast<u16>(2 + 2 * vfp_Ucs2Count(pp_Out));
    if (vl_Used < vl_Max) std::memset(pp_Out + vl_Used, 0, vl_Max - vl_Used);
  }

  u16 Luid() const {
    const Ref v = Trim(s_value[0]);
    // Five digits at most, so the sum below cannot overflow. Empty, longer or non-digit input
    // gives VFP_NO_LUID.
    if (v_divIndex == 0 || v.n == 0 || v.n > 5) return VFP_NO_LUID;
    u32 n = 0;
    for (u16 i = 0; i < v.n; ++i) {
      if (v.p[i] < '0' || v.p[i] > '9') return VFP_NO_LUID;
      n = n * 10 + (v.p[i] - '0');
    }
    // Compared as u32 before narrowing, since 70000 cut to 16 bits would read as 4464.
    return n >= VFP_NO_LUID ? VFP_NO_LUID : static_cast<u16>(n);
  }

  void Tel() {
    t_TelId* t = nullptr;
    u8 vl_Slot = 0;
    // Takes the first slot without a number; once all are filled, further numbers are ignored.
    for (; vl_Slot < VFP_TEL_SLOTS; ++vl_Slot) {
      if (pb->a_telIdentifier[vl_Slot].a_telValue[0] == '\0') {
        t = &pb->a_telIdentifier[vl_Slot];
        break;
      }
    }
    if (t == nullptr || v_divIndex == 0) return;
    const Ref v = s_value[0];
    u16 k = 0;
    for (u16 i = 0; i < v.n && i < VFP_TEL_BYTES - 1; ++i) {
      const u8 c = v.p[i];
      // Separators are dropped, and '+' counts only as the first kept character: "(+33) 1" is
      // stored as "+331".
      if ((c >= '0' && c <= '9') || c == '*' || c == '#' || c == '?' || c == 'P' || c == 'W' ||
          (c == '+' && k == 0))
        t->a_telValue[k++] = static_cast<char>(c);
    }
    t->a_telValue[k] = '\0';
    // With nothing kept the slot stays empty, and the next TEL line uses it again.
    if (k == 0) return;
    t->v_telTypeMain = t->v_telTypeSecond = VFP_TEL_NONE;
    u8 vl_Found = 0;
    // Types are taken in bit order, not in the order received: "HOME;FAX" gives FAX (bit 1) as
    // main type and HOME (bit 5) as second. A third one is dropped.
    for (u8 b = 1; b < 7; ++b) {
      if (!(a_bf[1] & 1u << b)) continue;
      if (vl_Found == 0) t->v_telTypeMain = a_vfp_bitFieldToTelType[b];
      else if (vl_Found == 1) t->v_telTypeSecond = a_vfp_bitFieldToTelType[b];
      ++vl_Found;
    }
    // VOICE takes the second place even when another type was already there.
    if (a_bf[1] & 1u << 7) t->v_telTypeSecond = VFP_TEL_VOICE;
    // The first number stored is the default until one marked PREF replaces it; with several
    // marked, the last wins.
    if (pb->v_defaultNumber == VFP_NO_DEFAULT || (a_bf[1] & 1u)) pb->v_defaultNumber = vl_Slot;
  }

  void Vcard() {
    switch (v_nameId) {
      case TK_N:
        Text(0, pb->a_lastNameUcs2, 20);
        Text(1, pb->a_firstNameUcs2, 20);
        break;
      case TK_FN: Text(0, pb->a_formattedNameUcs2, 20); break;
      case TK_TEL: Tel(); break;
      case TK_EMAIL: {
        if (v_divIndex == 0) break;
        u16 n = s_value[0].n < VFP_EMAIL_BYTES - 1 ? s_value[0].n : VFP_EMAIL_BYTES - 1;
        const void* z = std::memchr(s_value[0].p, 0, n);  // the address ends at a zero byte
        if (z != nullptr) n = static_cast<u16>(static_cast<const u8*>(z) - s_value[0].p);
        // The field is zeroed first and at most VFP_EMAIL_BYTES - 1 bytes are copied, which leaves
        // room for a terminator.
        std::memset(pb->a_email, 0, sizeof pb->a_email);
        std::memcpy(pb->a_email, s_value[0].p, n);
        break;
      }
      case TK_NOTE: Text(0, pb->a_noteUcs2, 50); break;
      case TK_LUID: pb->v_luid = Luid(); break;
      default: break;
    }
  }

  // An ISO 8601 value into a date: clean clears the bit, corrected sets it,
  // anything else leaves the date as it was.
  void Date(Ref v, t_gda_DateBitField* pp_Date, u16 vp_Bit) {
    v = Trim(v);
    t_gda_DateBitField d = {0, 0};
    const t_gda_DateBitField vl_Now = gda3_19DefaultCurrentDateTime();
    const u16 n = v.n;
    // Starts as 1 so that only a value the converter reports as type 0, UTC, is shifted to local
    // time below.
    u8 vl_Type = 1;
    const u8 r = gda3_33Iso8601ToDateBitField(reinterpret_cast<const char*>(v.p), &n, &vl_Now, &d, &vl_Type);
    bool vl_Corrected;
    if (r == GDA_ISO_OK) {
      vl_Corrected = false;
    } else if (r == GDA_ISO_INVALID && d.Value() != 0) {
      gda3_31CorrectNoValidDateTime(&d);
      vl_Corrected = true;
    } else {
      return;
    }
    if (vl_Type == 0) {
      // Uses the zone known so far, so TZ has to come before the entries. If that zone was
      // rounded, the shifted date counts as corrected too.
      d = gda3_26UTCDateTimeToLocalDateTime(d, ctx->v_timeZone);
      if (ctx->a_corrections & VFP_CORR_TZ) vl_Corrected = true;
    }
    *pp_Date = d;
    ctx->a_corrections = static_cast<u16>(vl_Corrected ? ctx->a_corrections | vp_Bit : ctx->a_corrections & ~vp_Bit);
  }

  void Rrule() {
    const Ref v = Trim(s_value[0]);
    u8 p = VFP_REC_NONE;
    // "MD12" must be tested before "MD1", which it also starts with; every twelve months is a
    // yearly rule.
    if (StartsWith(v, "MD12") || StartsWith(v, "Y")) p = VFP_REC_YEARLY;
    else if (StartsWith(v, "MD1")) p = VFP_REC_MONTHLY;
    else if (StartsWith(v, "W1") || StartsWith(v, "D7")) p = VFP_REC_WEEKLY;
    else if (StartsWith(v, "D1")) p = VFP_REC_DAILY;
    // An unknown rule leaves the record without any change.
    if (p == VFP_REC_NONE) return;
    org->v_recurrencePeriod = p;
    // The end date follows the last blank.
    u16 s = v.n;
    while (s > 0 && !Blank(v.p[s - 1])) --s;
    // For "D1 #0 20301231T000000" the scan stops at s = 6, the start of the date. A rule of one
    // word reaches 0 and sets no end date.
    if (s > 0) Date({v.p + s, static_cast<u16>(v.n - s)}, &org->v_reccurenceEndDate, VFP_CORR_START);
  }

  // Index of the first word found among the stored parts, or 0xFF when none matches.
  u8 FirstOf(const char* const* pp_Words, u8 vp_Count) const {
    for (u8 i = 0; i < v_divIndex; ++i)
      for (u8 w = 0; w < vp_Count; ++w)
        if (vfp10_02CompareSpaceExtractedFieldToToken(s_value[i], pp_Words[w])) return w;
    return 0xFF;
  }

  void Vcalendar() {
    static const char* const a_Categories[] = {"MEETING", "HOLIDAY", "ANNIVERSARY"};
    static const char* const a_Classes[] = {"PUBLIC", "PRIVATE", "CONFIDENTIAL"};
    static const char* const a_Completed[] = {"COMPLETED"};
    if (v_divIndex == 0) return;
    switch (v_nameId) {
      case TK_TZ: {
        const Ref v = Trim(s_value[0]);
        const u16 n = v.n;
        t_gda_TimeZone z = {0};
        const u8 r = gda3_35Iso8601ToTimeZone(reinterpret_cast<const char*>(v.p), &n, &z);
        // A zone with rounded minutes is used but flagged; on any other result the earlier zone
        // stays.
        if (r == GDA_ISO_OK || r == GDA_ISO_MINUTES_ROUNDED) {
          ctx->v_timeZone = z;
          ctx->a_corrections = static_cast<u16>(r == GDA_ISO_OK ? ctx->a_corrections & ~VFP_CORR_TZ
                                                                : ctx->a_corrections | VFP_CORR_TZ);
        }
        break;
      }
      // DUE and DTSTART share a field; the level table allows each in its own kind of entry only.
      case TK_DUE:
      case TK_DTSTART: Date(s_value[0], &org->v_startDateTime, VFP_CORR_START); break;
      case TK_DTEND: Date(s_value[0], &org->v_endDateTime, VFP_CORR_END); break;
      case TK_AALARM:
      // Both alarms go to one field, so the later readable one wins.
      case TK_DALARM: Date(s_value[0], &org->v_alarmDateTime, VFP_CORR_ALARM); break;
      case TK_RRULE: Rrule(); break;
      case TK_DESCRIPTION: Text(0, org->a_descriptionUcs2, 50); break;
      case TK_SUMMARY: Text(0, org->a_summaryUcs2, 15); break;
      case TK_LOCATION: Text(0, org->a_LocationUcs2, 50); break;
      case TK_CATEGORIES: {
        const u8 w = FirstOf(a_Categories, 3);
        // Relies on the category constants following each other in the order of a_Categories;
        // "HOLIDAY" gives w = 1. An unknown word changes nothing.
        if (w != 0xFF) org->v_category = static_cast<u8>(VFP_CAT_MEETING + w);
        break;
      }
      case TK_PRIORITY: {
        const Ref v = Trim(s_value[0]);
        u32 n = 0;
        // Growth stops once n reaches 255, so any number of digits is harmless: "999" ends at 999
        // and is capped to 255. A value without leading digits gives 0.
        for (u16 i = 0; i < v.n && v.p[i] >= '0' && v.p[i] <= '9'; ++i) n = n < 255 ? n * 10 + (v.p[i] - '0') : n;
        org->v_Priority = static_cast<u8>(n > 255 ? 255 : n);
        break;
      }
      case TK_CLASS: {
        const u8 w = FirstOf(a_Classes, 3);
        // The index is stored directly, so a_Classes must keep the order of the classification
        // values.
        if (w != 0xFF) org->v_classification = w;
        break;
      }
      // Any status other than COMPLETED sets the field back to 0.
      case TK_STATUS: org->v_Status = FirstOf(a_Completed, 1) == 0 ? 1 : 0; break;
      case TK_LUID: org->v_luid = Luid(); break;
      default: break;
    }
  }

  // A card with an e-mail address is usable as it stands. Without one, a note requires some name,
  // and a card without a note requires a number.
  void Judge() {
    if (pb != nullptr) {
      const bool vl_Name = vfp_Ucs2Count(pb->a_lastNameUcs2) != 0 || vfp_Ucs2Count(pb->a_firstNameUcs2) != 0 ||
                           vfp_Ucs2Count(pb->a_formattedNameUcs2) != 0;
      bool vl_Number = false;
      for (const t_TelId& t : pb->a_telIdentifier) vl_Number = vl_Number || t.a_telValue[0] != '\0';
      bool vl_Usable;
      if (pb->a_email[0] != '\0') vl_Usable = true;
      else if (vfp_Ucs2Count(pb->a_noteUcs2) != 0) vl_Usable = vl_Name;
      else vl_Usable = vl_Number;
      ctx->v_status = vl_Usable ? VFP_ST_USABLE : VFP_ST_UNUSABLE;
    } else {
      // An entry needs a start or due date. A correction of the zone alone does not make the entry
      // count as corrected.
      if (org->v_startDateTime.Value() == 0) ctx->v_status = VFP_ST_UNUSABLE;
      else if (ctx->a_corrections & ~VFP_CORR_TZ) ctx->v_status = VFP_ST_CORRECTED;
      else ctx->v_status = VFP_ST_USABLE;
    }
  }

  // One object from the data; the position after it.
  u16 Run(const u8* d, u16 n) {
    // Stays in force unless an END line reaches Judge, so data that stops inside an object is
    // reported as partial.
    ctx->v_status = VFP_ST_PARTIAL;
    u16 i = 0;
    u8 vl_Prev = 0;  // the last byte of the line as received
    while (i < n) {
      const u8 b = d[i];
      if (b != '\r' && b != '\n') {
        Byte(b);
        vl_Prev = b;
        ++i;
        continue;
      }
      u16 next = static_cast<u16>(i + 1);
      // CR LF and LF CR count as one line end; two equal bytes are two line ends.
      if (next < n && (d[next] == '\r' || d[next] == '\n') && d[next] != b) ++next;
      // Tested before folding, so in a quoted-printable value a blank at the start of the next
      // line does not join the lines.
      if ((a_bf[0] & BF_QP) && v_div == 2) {
        if (vl_Prev == '=') {  // soft line break
          v_escape = false;
          // Removes the "=" of the soft break; in a cut line it may never have been stored.
          if (!v_cut && v_len > 0) --v_len;
          vl_Prev = 0;
          i = next;
          continue;
        }
      } else if (next < n && Blank(d[next])) {  // folded line: the blank goes too
        i = static_cast<u16>(next + 1);
        // An escaping backslash at the end joins the next line, an escaped one does not. Clearing
        // vl_Prev lets an empty line right after it end the property.
        continue;
      } else if (vl_Prev == '\\' && v_escape) {
        vl_Prev = 0;
        i = next;
        continue;
      }
      vl_Prev = 0;
      i = next;
      // The line end has already been passed, so the returned position is the start of the next
      // line.
      if (EndOfLine()) return i;
    }
    // A last line without its line end still counts.
    if (v_len != 0 || v_div != 0) EndOfLine();
    return n;
  }
};

// The context is saved around the clearing, so level, zone and corrections carry over to the next
// object. The identifier and default number are set again because zero is not their "none" value.
void ClearData(t_PhoneBookExchange* r) {
  const t_ContextInfo c = r->s_ctxtInfo;
  std::memset(r, 0, sizeof *r);
  r->s_ctxtInfo = c;
  r->v_luid = VFP_NO_LUID;
  r->v_defaultNumber = VFP_NO_DEFAULT;
}

void ClearData(t_OrganiserExchange* r) {
  const t_ContextInfo c = r->s_ctxtInfo;
  std::memset(r, 0, sizeof *r);
  r->s_ctxtInfo = c;
  r->v_luid = VFP_NO_LUID;
}

}  // namespace

void vfp4_06ClearSaveContextPhoneBookExchangeRecord(t_PhoneBookExchange* pp_Record) {
  if (pp_Record == nullptr) return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_CLEAR_SAVE_PB);
  ClearData(pp_Record);
}

void vfp4_07ClearSaveContextOrganiserExchangeRecord(t_OrganiserExchange* pp_Record) {
  if (pp_Record == nullptr) return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_CLEAR_SAVE_ORG);
  ClearData(pp_Record);
}

void vfp4_08ClearAllPhoneBookExchangeRecord(t_PhoneBookExchange* pp_Record) {
  if (pp_Record == nullptr) return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_CLEAR_PB);
  // Empties the context first, so ClearData saves and restores the empty one and parsing starts
  // from the beginning.
  pp_Record->s_ctxtInfo = {};
  ClearData(pp_Record);
}

void vfp4_09ClearAllOrganiserExchangeRecord(t_OrganiserExchange* pp_Record) {
  if (pp_Record == nullptr) return din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_CLEAR_ORG);
  pp_Record->s_ctxtInfo = {};
  ClearData(pp_Record);
}

// Does not clear the record: numbers or names left from an earlier card would take slots and
// affect Judge, so clear it first. The result is the position after the object, or the end of the
// data.
const u8* vfp4_14ParseVcardStream(const u8* pp_Data, u16 vp_Length, t_PhoneBookExchange* pp_Record) {
  if (pp_Data == nullptr || pp_Record == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_PARSE_VCARD);
    return nullptr;
  }
  Parser p;
  p.ctx = &pp_Record->s_ctxtInfo;
  p.pb = pp_Record;
  return pp_Data + p.Run(pp_Data, vp_Length);
}

// To read the next entry of a calendar, clear the record but keep its context, then call again
// from the returned position. A call that meets only END:VCALENDAR returns as well, and with no
// start date in the record the status is VFP_ST_UNUSABLE.
const u8* vfp4_15ParseVcalendarStream(const u8* pp_Data, u16 vp_Length, t_OrganiserExchange* pp_Record) {
  if (pp_Data == nullptr || pp_Record == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_PARSE_VCAL);
    return nullptr;
  }
  Parser p;
  p.ctx = &pp_Record->s_ctxtInfo;
  p.org = pp_Record;
  return pp_Data + p.Run(pp_Data, vp_Length);
}
