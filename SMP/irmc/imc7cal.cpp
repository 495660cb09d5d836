// Organiser cards and vCalendar exchange records.
#include <cstring>

#include "imccal.h"

namespace {

// Minutes since 1999-01-01 00:00 and back.
s32 Days(u32 y, u32 m, u32 d) {
  // Years run from March, so a leap day falls at the end of its year. 1999-01-01 gives yy 1998,
  // era 4, yoe 398 and doy 306: 584388 + 145270 + 99 - 3 + 306 - 730060 = 0. Day 0 is a Friday;
  // imc3_83VFPToSMORecord turns it into (0 + 11) % 7, bit 4, so bit 0 is Monday.
  const s32 yy = static_cast<s32>(y) - (m <= 2 ? 1 : 0);
  const s32 era = yy / 400, yoe = yy - era * 400;
  const s32 doy = (153 * (static_cast<s32>(m) + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<s32>(d) - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 730060;
}
s32 Minutes(t_gda_DateBitField d) { return (Days(d.Year(), d.Month(), d.Day()) * 24 + d.Hour()) * 60 + d.Minutes(); }
t_gda_DateBitField FromMinutes(s32 v) {
  s32 days = v / 1440, rest = v % 1440;
  // Division truncates towards zero, so a time before 1999 needs a borrow: v = -1 gives days 0 and
  // rest -1, corrected to day -1 and minute 1439.
  if (rest < 0) rest += 1440, --days;
  const s32 z = days + 730060, era = z / 146097, doe = z - era * 146097;
  const s32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const s32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100), mp = (5 * doy + 2) / 153;
  // mp counts months from March: 0 to 9 are March to December, while 10 and 11 are January and
  // February, which take the next year.
  const u32 d = static_cast<u32>(doy - (153 * mp + 2) / 5 + 1), m = static_cast<u32>(mp < 10 ? mp + 3 : mp - 9);
  return gda_MakeDate(static_cast<u32>(yoe + era * 400 + (m <= 2 ? 1 : 0)), m, d, static_cast<u32>(rest / 60),
                      static_cast<u32>(rest % 60));
}
bool Valid(t_gda_DateBitField d) {
  static const u8 k[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month is tested first because it indexes k. February allows 29 in any year; Days counts
  // that day in a common year as 1 March.
  return d.Month() >= 1 && d.Month() <= 12 && d.Day() >= 1 && d.Day() <= k[d.Month()] && d.Hour() < 24 &&
         d.Minutes() < 60;
}
bool Has(t_gda_DateBitField d) { return d.Value() != 0; }

// A length-prefixed UCS-2 text (count element first) into the exchange
// form (big-endian count, then the characters), at most vp_Max of them.
void ToExchange(const u16* t, u8* f, u16 vp_Max) {
  // The characters start at t[1]: {1, 0x0041} becomes 00 01 00 41, then zeros. 2 + 2 * vp_Max must
  // not exceed VFP_TEXT_BYTES.
  const u16 n = t[0] > vp_Max ? vp_Max : t[0];
  std::memset(f, 0, VFP_TEXT_BYTES);
  f[0] = static_cast<u8>(n >> 8), f[1] = static_cast<u8>(n);
  for (u16 i = 0; i < n; ++i) f[2 + 2 * i] = static_cast<u8>(t[1 + i] >> 8), f[3 + 2 * i] = static_cast<u8>(t[1 + i]);
}
void FromExchange(const u8* f, u16* t, u16 vp_Max) {
  // The count comes from the record itself, so it is cut to what the field can hold and to vp_Max;
  // t needs room for vp_Max + 1 elements.
  u16 n = static_cast<u16>(f[0] << 8 | f[1]);
  const u16 room = (VFP_TEXT_BYTES - 2) / 2;
  if (n > room) n = room;
  if (n > vp_Max) n = vp_Max;
  t[0] = n;
  for (u16 i = 0; i < n; ++i) t[1 + i] = static_cast<u16>(f[2 + 2 * i] << 8 | f[3 + 2 * i]);
}

}  // namespace

void imc3_81SMOToVFPRecord(const t_smo_CardRecord& c, t_OrganiserExchange* r) {
  // The context outlives the conversion. Everything else starts from zero, so fields skipped below
  // read as not set.
  const t_ContextInfo ctx = r->s_ctxtInfo;
  std::memset(r, 0, sizeof *r);
  r->s_ctxtInfo = ctx;
  switch (c.v_CardType) {
    case SMO_CARD_ANNIVERSARY: r->v_category = VFP_CAT_ANNIVERSARY; break;
    case SMO_CARD_HOLIDAY: r->v_category = VFP_CAT_HOLIDAY; break;
    case SMO_CARD_MEETING: r->v_category = VFP_CAT_MEETING; break;
    default: break;
  }
  r->v_type = c.v_CardType == SMO_CARD_TO_DO ? VFP_TYPE_TODO : VFP_TYPE_EVENT;
  const u8 per = smo_Period(c.s_CardInfo);
  // The first occurrence: the origin day at the start's time.
  t_gda_DateBitField s = c.s_StartDateTime;
  // A packed date holds the years since 1999 from bit 9 up, the month in bits 5 to 8 and the day
  // in bits 0 to 4: 1135 is 2 << 9 | 3 << 5 | 15, or 2001-03-15.
  if (per != SMO_PERIOD_NONE)
    s = gda_MakeDate(1999u + (c.s_OriginDate >> 9), c.s_OriginDate >> 5 & 0x0F, c.s_OriginDate & 0x1F, s.Hour(),
                     s.Minutes());
  r->v_startDateTime = s;
  // The end moves by the same amount as the start, which keeps the duration: a card from 10:00 to
  // 11:30 ends at 11:30 on its origin day. To-dos and invalid dates leave the end at zero.
  if (r->v_type == VFP_TYPE_EVENT && Valid(s) && Valid(c.s_StartDateTime) && Valid(c.s_EndDateTime))
    r->v_endDateTime = FromMinutes(Minutes(c.s_EndDateTime) + Minutes(s) - Minutes(c.s_StartDateTime));
  r->v_recurrencePeriod = per <= SMO_PERIOD_YEARLY ? per : 0;
  r->v_recurrenceWeekDays = c.s_CardInfo.v_WeekDays;
  if (per != SMO_PERIOD_NONE)
    r->v_reccurenceEndDate =
        gda_MakeDate(1999u + (c.s_RepeatUntil >> 9), c.s_RepeatUntil >> 5 & 0x0F, c.s_RepeatUntil & 0x1F);
  r->v_Status = c.v_MarkFlag == 1 ? 1 : 0;
  // The lead time becomes an absolute alarm: 2 hours before a 09:00 start gives m = 120 and 07:00.
  // An unknown unit leaves m at 0, an alarm at the start itself.
  if ((c.s_CardInfo.v_Flags & SMO_FLAG_REMINDER) != 0 && Valid(s)) {
    s32 m = 0;
    const u8 v = c.s_AnticipateTime.v_AnticipateValue;
    switch (c.s_AnticipateTime.v_AnticipateUnit) {
      case SMO_ANT_MINUTES: m = v; break;
      case SMO_ANT_HOURS: m = 60 * v; break;
      case SMO_ANT_DAYS: m = 1440 * v; break;
      case SMO_ANT_WEEKS: m = 7 * 1440 * v; break;
      default: break;
    }
    r->v_alarmDateTime = FromMinutes(Minutes(s) - m);
  }
  ToExchange(c.a_text, r->a_descriptionUcs2, SMO_TEXT_CHARS);
  ToExchange(c.a_title, r->a_summaryUcs2, SMO_SHORT_CHARS);
  ToExchange(c.a_location, r->a_LocationUcs2, SMO_SHORT_CHARS);
  r->v_Priority = c.v_Priority;
  r->v_classification = c.v_PrivacyStatus == 1 || c.v_PrivacyStatus == 2 ? c.v_PrivacyStatus : 0;
  r->v_luid = c.v_Luid;
}

void imc3_84FitVFPRecordDateTimesToSMOConstraints(t_OrganiserExchange* r) {
  const t_gda_DateBitField first = kSmoFirst, last = gda_MakeDate(2098, 12, 31);
  auto Low = [&](t_gda_DateBitField& d) {
    if (Has(d) && smo_Earlier(d, first)) d = first;
  };
  Low(r->v_startDateTime);
  Low(r->v_endDateTime);
  Low(r->v_alarmDateTime);
  if (Has(r->v_startDateTime) && smo_Earlier(kSmoLast, r->v_startDateTime)) {
    // The gap needs the old start, so the alarm is moved before the start is overwritten. An alarm
    // 30 minutes ahead ends up 30 minutes before last.
    const t_gda_DateBitField s = r->v_startDateTime;
    if (Has(r->v_alarmDateTime) && Valid(s) && Valid(r->v_alarmDateTime)) {
      // The alarm keeps its distance to the start.
      const s32 gap = Minutes(s) - Minutes(r->v_alarmDateTime);
      r->v_alarmDateTime = FromMinutes(Minutes(last) - gap);
    }
    r->v_startDateTime = last;
  }
  if (Has(r->v_endDateTime) && smo_Earlier(kSmoLast, r->v_endDateTime)) r->v_endDateTime = last;
}

void imc3_83VFPToSMORecord(t_OrganiserExchange r, t_smo_CardRecord* c) {
  imc3_84FitVFPRecordDateTimesToSMOConstraints(&r);
  std::memset(c, 0, sizeof *c);
  const t_gda_DateBitField s = r.v_startDateTime;
  c->s_StartDateTime = s;
  c->s_EndDateTime = r.v_type == VFP_TYPE_EVENT && smo_Earlier(s, r.v_endDateTime) ? r.v_endDateTime : s;
  c->s_OriginDate = smo_MakeDate(s.Year() < 1999 ? 1999 : s.Year(), s.Month(), s.Day());
  u8 flags = 0;
  if (Has(r.v_alarmDateTime)) {
    flags |= SMO_FLAG_REMINDER | SMO_FLAG_ALARM;
    if (Valid(s) && Valid(r.v_alarmDateTime) && smo_Earlier(r.v_alarmDateTime, s)) {
      const s32 d = Minutes(s) - Minutes(r.v_alarmDateTime);
      // The card gets the largest of five fixed lead times that does not exceed the gap: 90
      // minutes become 1 hour, 3 days become 1 day, 45 minutes become 10. Below 5 minutes no lead
      // time is left, but the reminder and alarm flags stay.
      c->s_AnticipateTime = d >= 7 * 1440 ? t_smo_AnticipateTime{SMO_ANT_WEEKS, 1}
                            : d >= 1440   ? t_smo_AnticipateTime{SMO_ANT_DAYS, 1}
                            : d >= 60     ? t_smo_AnticipateTime{SMO_ANT_HOURS, 1}
                            : d >= 10     ? t_smo_AnticipateTime{SMO_ANT_MINUTES, 10}
                            : d >= 5      ? t_smo_AnticipateTime{SMO_ANT_MINUTES, 5}
                                          : t_smo_AnticipateTime{SMO_ANT_NONE, 0};
    }
  }
  const u8 per = r.v_recurrencePeriod >= 1 && r.v_recurrencePeriod <= 4 ? r.v_recurrencePeriod : 0;
  c->s_CardInfo.v_Flags = static_cast<u8>(flags | per);
  // Only the start's day of the week.
  if (Valid(s)) c->s_CardInfo.v_WeekDays = static_cast<u8>(1u << ((Days(s.Year(), s.Month(), s.Day()) % 7 + 11) % 7));
  const t_gda_DateBitField u = r.v_reccurenceEndDate;
  c->s_RepeatUntil = Has(u) && u.Year() >= 1999 && u.Year() <= 2098 ? smo_MakeDate(u.Year(), u.Month(), u.Day()) : 0;
  c->v_MarkFlag = r.v_Status == 1 ? 1 : 0;
  FromExchange(r.a_descriptionUcs2, c->a_text, SMO_TEXT_CHARS);
  FromExchange(r.a_summaryUcs2, c->a_title, SMO_SHORT_CHARS);
  FromExchange(r.a_LocationUcs2, c->a_location, SMO_SHORT_CHARS);
  c->v_Priority = r.v_Priority;
  c->v_PrivacyStatus = r.v_classification == 1 || r.v_classification == 2 ? r.v_classification : 0;
  c->v_Luid = r.v_luid;
  // A holiday or meeting must be an event; as a to-do it falls through to the last branch. An
  // anniversary stays one whatever its type.
  if (r.v_category == VFP_CAT_HOLIDAY && r.v_type == VFP_TYPE_EVENT)
    c->v_CardType = SMO_CARD_HOLIDAY;
  else if (r.v_category == VFP_CAT_MEETING && r.v_type == VFP_TYPE_EVENT)
    c->v_CardType = SMO_CARD_MEETING;
  else if (r.v_category == VFP_CAT_ANNIVERSARY)
    c->v_CardType = SMO_CARD_ANNIVERSARY;
  else
    c->v_CardType = r.v_type == VFP_TYPE_TODO ? SMO_CARD_TO_DO : SMO_CARD_SCHEDULE;
}
