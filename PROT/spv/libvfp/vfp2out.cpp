// vCard and vCalendar writer: each property is written whole or not at
// all; the first property that fails ends the object.
#include <cstring>

#include "charset.h"
#include "din3gd.h"
#include "vfp.h"

namespace {

// Turns phone book and organiser records into vCard 2.1 and vCalendar 1.0 text in a buffer the
// caller supplies. Writes go through one Out, whose ok flag never returns to true, so one failure
// silences the writes after it. Property marks where a line began and takes the position back, and
// Finish turns the flag into a status and a return position. A calendar is built by separate
// calls, in the order start, entries, end, each writing from the start of the buffer it is given.
// Record texts are counted big-endian UCS-2.
const char* const a_vfp_TelTypes[8] = {"", ";HOME", ";WORK", ";CELL", ";FAX", ";PAGER", ";MODEM", ";VOICE"};
const char a_vfp_Hex[] = "0123456789ABCDEF";
// Beside the charset flags: the text has characters past ASCII.
constexpr u8 VFP_CS_8BIT = 8;

// Write cursor with a sticky failure flag: callers may chain writes without testing each one and
// look at ok once at the end.
struct Out {
  t_OutStream s;
  bool ok = true;

  Out(u8* p, u16 n) : s{p, p, n, n} {}
  void Bytes(const void* p, u16 n) {
    if (!ok) return;
    // A piece that does not fit is not copied in part; one that fills the remaining room exactly
    // is accepted.
    if (n > s.v_available) {
      ok = false;
      return;
    }
    std::memcpy(s.p_currentPtr, p, n);
    s.p_currentPtr += n;
    s.v_available = static_cast<u16>(s.v_available - n);
  }
  void Byte(u8 b) { Bytes(&b, 1); }
  void Text(const char* t) { Bytes(t, static_cast<u16>(std::strlen(t))); }
  void Crlf() { Text("\r\n"); }
  // Digits come out lowest first and are sent in reverse: 120 is stored as 0, 2, 1. Eleven places
  // are enough for the ten digits of the largest u32, and the do loop makes zero print as "0".
  void Decimal(u32 v) {
    char a[11];
    int n = 0;
    do a[n++] = static_cast<char>('0' + v % 10); while ((v /= 10) != 0);
    while (n > 0) Byte(static_cast<u8>(a[--n]));
  }
};

// One property: the position on entry comes back when any part failed.
struct Property {
  Out& o;
  u8* p_Mark;
  u16 v_Avail;
  explicit Property(Out& out) : o(out), p_Mark(out.s.p_currentPtr), v_Avail(out.s.v_available) {}
  // Must be called by hand, as there is no destructor. The position goes back but ok stays false,
  // so nothing can be appended after a dropped property.
  bool End() {
    if (!o.ok) {
      o.s.p_currentPtr = p_Mark;
      o.s.v_available = v_Avail;
    }
    return o.ok;
  }
};

// The first two bytes hold the count, so character i has its high byte at 2 + 2 * i and its low
// byte right after.
u16 Ucs2At(const u8* t, u16 i) { return static_cast<u16>(t[2 + 2 * i] << 8 | t[3 + 2 * i]); }

// Characters of a counted text held in a field of vp_Bytes bytes.
u16 Count(const u8* t, u16 vp_Bytes) {
  // The stored count is not relied on beyond the field: a 42-byte field holds (42 - 2) / 2 = 20
  // characters, so a count of 300 is read as 20.
  const u16 n = vfp_Ucs2Count(t), m = static_cast<u16>((vp_Bytes - 2) / 2);
  return n < m ? n : m;
}

// Charset flags of a field's text (a count past the field is cut to it).
u8 Flags(const u8* t, u16 vp_Bytes) {
  // The charset search reads the count from the text itself, so it gets a local copy with the cut
  // count. vp_Bytes must not exceed VFP_TEXT_BYTES, the size of this copy.
  u8 a[VFP_TEXT_BYTES];
  const u16 n = Count(t, vp_Bytes);
  a[0] = static_cast<u8>(n >> 8);
  a[1] = static_cast<u8>(n);
  std::memcpy(a + 2, t + 2, 2u * n);
  u8 f = vfp10_21FindBestCharsetEncoding(a);
  for (u16 i = 0; i < n; ++i)
    if (Ucs2At(t, i) >= 0x80) f |= VFP_CS_8BIT;
  // A line ending in a backslash would continue on the next one; readers
  // of quoted-printable do not join such lines.
  if (n != 0 && Ucs2At(t, n - 1) == '\\') f |= VFP_CS_QP;
  return f;
}

// Plain ASCII without quoted-printable gets no parameter at all. UTF-8 is tested first because it
// names its charset whether or not the bytes are escaped.
void vfp1_10AddParametersToStream(Out& o, u8 vp_Flags) {
  if (vp_Flags & VFP_CS_UTF8) {
    o.Text(";CHARSET=UTF-8");
    if (vp_Flags & VFP_CS_QP) o.Text(";ENCODING=QUOTED-PRINTABLE");
  } else if (vp_Flags & VFP_CS_QP) {
    o.Text(";CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE");
  } else if (vp_Flags & VFP_CS_8BIT) {
    // 8-bit text says its charset: readers would take it for UTF-8.
    o.Text(";CHARSET=ISO-8859-1");
  }
}

// Quoted-printable escapes every 8-bit byte too, as its readers expect.
void EncodedByte(Out& o, u8 b, bool vp_Qp) {
  // A length of 3 from str81_CvtCharLenToQuoPrint marks a byte that needs the "=XX" form. Byte
  // 0xE9 becomes "=E9": 14 picks 'E' and 9 picks '9'.
  if (vp_Qp && (b >= 0x80 || b == '\t' || str81_CvtCharLenToQuoPrint(&b) == 3)) {
    const u8 a[3] = {'=', static_cast<u8>(a_vfp_Hex[b >> 4]), static_cast<u8>(a_vfp_Hex[b & 15])};
    o.Bytes(a, 3);
  } else {
    o.Byte(b);
  }
}

// A counted UCS-2 text as ISO-8859-1 or UTF-8, 8-bit or quoted-printable
// (never with soft line breaks). ";" and "\" are escaped so that the value
// reads back as one field.
void Value(Out& o, const u8* pp_Text, u16 vp_Bytes, u8 vp_Flags) {
  const u16 n = Count(pp_Text, vp_Bytes);
  const bool vl_Qp = (vp_Flags & VFP_CS_QP) != 0;
  for (u16 i = 0; i < n && o.ok; ++i) {
    const u16 c = Ucs2At(pp_Text, i);
    // The escaping backslash is written directly, ahead of the character it protects; the
    // character itself still goes through EncodedByte below.
    if (c == ';' || c == '\\') o.Byte('\\');
    if (vp_Flags & VFP_CS_UTF8) {
      u8 a[3];
      const u8 ch[2] = {static_cast<u8>(c >> 8), static_cast<u8>(c)};
      u16 col = 0;
      // One UCS-2 character gives at most three UTF-8 bytes, which is the size of a. The column
      // restarts at zero for each character.
      const u16 k = str33_EncCharToUtf8(ch, &col, a);
      for (u16 j = 0; j < k; ++j) EncodedByte(o, a[j], vl_Qp);
    } else {
      // ISO-8859-1 ends at 0xFF, so a character above it is replaced by '?' instead of losing its
      // high byte.
      EncodedByte(o, static_cast<u8>(c > 0xFF ? '?' : c), vl_Qp);
    }
  }
}

bool TextProperty(Out& o, const char* pp_Name, const u8* pp_Text, u16 vp_Bytes = VFP_TEXT_BYTES) {
  Property p(o);
  // The flags are needed before the value, since the parameters stand in front of the colon, and
  // the same flags must then drive Value so that both agree.
  const u8 f = Flags(pp_Text, vp_Bytes);
  o.Text(pp_Name);
  vfp1_10AddParametersToStream(o, f);
  o.Byte(':');
  Value(o, pp_Text, vp_Bytes, f);
  o.Crlf();
  return p.End();
}

// Has no Property of its own: on a bad date some bytes may already be written, and the caller's
// Property takes them back.
bool DateTime(Out& o, const t_gda_DateBitField& d) {
  char a[GDA_ISO8601_OUT_SIZE];
  u16 n = 0;
  const u8 r = gda3_32DateBitFieldToIso8601(&d, 1, a, &n);
  o.Bytes(a, n);
  if (r != GDA_ISO_OK) o.ok = false;
  return o.ok;
}

// pp_Name carries its own colon here and in NumberProperty, unlike TextProperty, which has to put
// parameters before it.
bool DateProperty(Out& o, const char* pp_Name, const t_gda_DateBitField& d) {
  Property p(o);
  o.Text(pp_Name);
  DateTime(o, d);
  o.Crlf();
  return p.End();
}

bool LineProperty(Out& o, const char* pp_Line) {
  Property p(o);
  o.Text(pp_Line);
  o.Crlf();
  return p.End();
}

bool NumberProperty(Out& o, const char* pp_Name, u32 v) {
  Property p(o);
  o.Text(pp_Name);
  o.Decimal(v);
  o.Crlf();
  return p.End();
}

bool Empty(const u8* t) { return vfp_Ucs2Count(t) == 0; }
// An all-zero date stands for "not set".
bool Present(const t_gda_DateBitField& d) { return d.Value() != 0; }

// Status 0 is success and 1 is failure. On failure the start of the buffer comes back, so the
// caller's position does not move even if earlier properties were written.
u8* Finish(Out& o, u8* pp_Buffer, u8* pp_Status) {
  *pp_Status = o.ok ? 0 : 1;
  return o.ok ? o.s.p_currentPtr : pp_Buffer;
}

bool Vcard(Out& o, const t_PhoneBookExchange& r) {
  if (!LineProperty(o, "BEGIN:VCARD") || !LineProperty(o, "VERSION:2.1")) return false;
  {
    Property p(o);
    // Both names share one property and so one set of parameters. If only the first name needs
    // UTF-8, the last name is written as UTF-8 too.
    const u8 f = static_cast<u8>(Flags(r.a_lastNameUcs2, VFP_NAME_BYTES) | Flags(r.a_firstNameUcs2, VFP_NAME_BYTES));
    o.Byte('N');
    vfp1_10AddParametersToStream(o, f);
    o.Byte(':');
    Value(o, r.a_lastNameUcs2, VFP_NAME_BYTES, f);
    o.Byte(';');
    Value(o, r.a_firstNameUcs2, VFP_NAME_BYTES, f);
    // N has five parts and only two are filled; the rest stay empty. A record without names still
    // gets "N:;;;;".
    o.Text(";;;");
    o.Crlf();
    if (!p.End()) return false;
  }
  if (!Empty(r.a_formattedNameUcs2) && !TextProperty(o, "FN", r.a_formattedNameUcs2, VFP_NAME_BYTES)) return false;
  for (u8 i = 0; i < VFP_TEL_SLOTS; ++i) {
    const t_TelId& t = r.a_telIdentifier[i];
    // strnlen stops before the last byte, so a value without a terminator cannot run past its
    // field. Empty slots are skipped, but i keeps counting slots and can be compared with
    // v_defaultNumber.
    const u16 n = static_cast<u16>(strnlen(t.a_telValue, VFP_TEL_BYTES - 1));
    if (n == 0) continue;
    Property p(o);
    o.Text("TEL");
    if (i == r.v_defaultNumber) o.Text(";PREF");
    // Types index the table of eight names; a larger value writes no type, and neither does type
    // 0.
    if (t.v_telTypeMain < 8) o.Text(a_vfp_TelTypes[t.v_telTypeMain]);
    if (t.v_telTypeSecond < 8) o.Text(a_vfp_TelTypes[t.v_telTypeSecond]);
    o.Byte(':');
    o.Bytes(t.a_telValue, n);
    o.Crlf();
    if (!p.End()) return false;
  }
  const u16 vl_Email = static_cast<u16>(strnlen(r.a_email, VFP_EMAIL_BYTES - 1));
  if (vl_Email != 0) {
    Property p(o);
    o.Text("EMAIL:");
    o.Bytes(r.a_email, vl_Email);
    o.Crlf();
    if (!p.End()) return false;
  }
  if (!Empty(r.a_noteUcs2) && !TextProperty(o, "NOTE", r.a_noteUcs2)) return false;
  if (!NumberProperty(o, "X-IRMC-LUID:", r.v_luid)) return false;
  return LineProperty(o, "END:VCARD");
}

bool Vcalendar(Out& o, const t_OrganiserExchange& r) {
  static const char* const a_Categories[] = {nullptr, "CATEGORIES:MEETING", "CATEGORIES:HOLIDAY",
                                             "CATEGORIES:ANNIVERSARY"};
  static const char* const a_Classes[] = {"CLASS:PUBLIC", "CLASS:PRIVATE", "CLASS:CONFIDENTIAL"};
  static const char* const a_Days[] = {"MO", "TU", "WE", "TH", "FR", "SA", "SU"};
  const bool vl_Event = r.v_type == VFP_TYPE_EVENT;
  const bool vl_Todo = r.v_type == VFP_TYPE_TODO;
  if (vl_Event && !LineProperty(o, "BEGIN:VEVENT")) return false;
  if (vl_Todo && !LineProperty(o, "BEGIN:VTODO")) return false;
  if (vl_Event && r.v_category != VFP_CAT_NONE) {
    // The range test must come before the table is indexed. An unknown category sets ok by hand,
    // as no write has failed at this point.
    if (r.v_category > VFP_CAT_ANNIVERSARY || !LineProperty(o, a_Categories[r.v_category])) return o.ok = false;
  }
  // The start field serves both kinds of entry: the start of an event, or the due date otherwise.
  if (!DateProperty(o, vl_Event ? "DTSTART:" : "DUE:", r.v_startDateTime)) return false;
  if (r.v_classification > VFP_CLASS_CONFIDENTIAL || !LineProperty(o, a_Classes[r.v_classification]))
    return o.ok = false;
  // An absent end (all zero) is left out rather than failing the object.
  if (vl_Event && Present(r.v_endDateTime) && !DateProperty(o, "DTEND:", r.v_endDateTime)) return false;
  if (r.v_recurrencePeriod != VFP_REC_NONE) {
    Property p(o);
    o.Text("RRULE:");
    switch (r.v_recurrencePeriod) {
      case VFP_REC_DAILY: o.Text("D1"); break;
      case VFP_REC_WEEKLY: {
        o.Text("W1 ");
        // The weekday is taken from the start date, with 0 as Monday: a start on a Wednesday gives
        // 2 and the rule "W1 WE #0".
        const u8 d = gda3_11DateToDayNumberInWeek(&r.v_startDateTime);
        if (d < 7) o.Text(a_Days[d]); else o.ok = false;
        break;
      }
      case VFP_REC_MONTHLY: o.Text("MD1"); break;
      case VFP_REC_YEARLY: o.Text("YD1"); break;
      // An unknown period only clears ok; the writes that follow do nothing, and End takes
      // "RRULE:" back.
      default: o.ok = false;
    }
    o.Text(" #0");
    if (Present(r.v_reccurenceEndDate)) {  // without an end date the rule repeats for ever
      o.Byte(' ');
      DateTime(o, r.v_reccurenceEndDate);
    }
    o.Crlf();
    if (!p.End()) return false;
  }
  const t_gda_DateBitField& a = r.v_alarmDateTime;
  if (Present(a)) {
    // The record has one alarm time, written as both an audio and a display alarm.
    if (!DateProperty(o, "AALARM:", a) || !DateProperty(o, "DALARM:", a)) return false;
  }
  if (!Empty(r.a_descriptionUcs2) && !TextProperty(o, "DESCRIPTION", r.a_descriptionUcs2)) return false;
  if (!Empty(r.a_summaryUcs2) && !TextProperty(o, "SUMMARY", r.a_summaryUcs2)) return false;
  if (!NumberProperty(o, "PRIORITY:", r.v_Priority) || !NumberProperty(o, "X-IRMC-LUID:", r.v_luid)) return false;
  if (!Empty(r.a_LocationUcs2) && !TextProperty(o, "LOCATION", r.a_LocationUcs2)) return false;
  if (vl_Event) return LineProperty(o, "END:VEVENT");
  if (vl_Todo) return LineProperty(o, "END:VTODO");
  return true;
}

}  // namespace

u16 vfp_Ucs2Count(const u8* pp_Ucs2WithLen) {
  return pp_Ucs2WithLen == nullptr ? 0 : static_cast<u16>(pp_Ucs2WithLen[0] << 8 | pp_Ucs2WithLen[1]);
}

u8 vfp10_21FindBestCharsetEncoding(const u8* pp_Ucs2WithLen) {
  u8 vl_Set = STR_CHARSET_ISO88591;
  u8 vl_Enc = STR_ENC_NONE;
  // Without a text, or when the search fails, the answer is plain ISO-8859-1 without
  // quoted-printable.
  if (pp_Ucs2WithLen == nullptr || str57_SearchOptimumCharsetEncoding(pp_Ucs2WithLen, &vl_Set, &vl_Enc) != 0)
    return VFP_CS_ISO88591;
  u8 f = vl_Set == STR_CHARSET_UTF8 ? VFP_CS_UTF8 : VFP_CS_ISO88591;
  if (vl_Enc & STR_ENC_QUOPRINT) f |= VFP_CS_QP;
  return f;
}

u8* vfp2_20FormatVcard(u8* pp_Buffer, u16 vp_Size, t_PhoneBookExchange* pp_Record) {
  if (pp_Buffer == nullptr || vp_Size == 0 || pp_Record == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_FORMAT_VCARD);
    return nullptr;
  }
  Out o(pp_Buffer, vp_Size);
  // The result can be ignored because each false return of Vcard comes from a failed Property,
  // which leaves o.ok false for Finish.
  Vcard(o, *pp_Record);
  return Finish(o, pp_Buffer, &pp_Record->s_ctxtInfo.v_status);
}

// On success the returned position is where the next piece goes; the caller has to reduce vp_Size
// by what was used.
u8* vfp3_21StartVcalendarSequence(u8* pp_Buffer, u16 vp_Size, u8* pp_Status) {
  if (pp_Buffer == nullptr || vp_Size == 0 || pp_Status == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_START_VCAL);
    return nullptr;
  }
  Out o(pp_Buffer, vp_Size);
  o.Text("BEGIN:VCALENDAR\r\nVERSION:1.0\r\n");
  return Finish(o, pp_Buffer, pp_Status);
}

u8* vfp3_22EndVcalendarSequence(u8* pp_Buffer, u16 vp_Size, u8* pp_Status) {
  if (pp_Buffer == nullptr || vp_Size == 0 || pp_Status == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_END_VCAL);
    return nullptr;
  }
  Out o(pp_Buffer, vp_Size);
  o.Text("END:VCALENDAR\r\n");
  return Finish(o, pp_Buffer, pp_Status);
}

u8* vfp3_20FormatVcalendar(u8* pp_Buffer, u16 vp_Size, t_OrganiserExchange* pp_Record) {
  if (pp_Buffer == nullptr || vp_Size == 0 || pp_Record == nullptr) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, VFP_GD_FORMAT_VCAL);
    return nullptr;
  }
  Out o(pp_Buffer, vp_Size);
  if (!Vcalendar(o, *pp_Record)) o.ok = false;
  return Finish(o, pp_Buffer, &pp_Record->s_ctxtInfo.v_status);
}
