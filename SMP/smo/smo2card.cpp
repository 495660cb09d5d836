// Organiser cards: validation, message and stored forms, the card file,
// the summary line, occurrences of periodic cards and the date index.
#include <cstring>

#include "din3gd.h"
#include "smo.h"

// The index holds row numbers of a_smc_SPCT, not cards, in four adjoining runs: schedules, to-dos,
// anniversaries, then the other types. No entry marks where a run ends; only a_smo_SectionCount
// tells, so entries and counts must change together. Within a run, the order is that of Precedes
// once smo2_33SortIndex has run, and smo2_20UpdateCardInIndexCardList relies on it.
u16 a_smo_Smoit[SMO_MAX_CARDS];
// Length of each run. With counts 3, 2, 0, 1 the runs start at 0, 3, 5 and 5, and the index holds
// 6 entries.
u16 a_smo_SectionCount[4];

namespace {

// Codes passed with the fault traces: a period without a case, a year that had to be clamped, a
// computed end without a day.
constexpr u32 kGdPeriod = 0xC6000100u;
constexpr u32 kGdYear = 0xC6000101u;
constexpr u32 kGdEnd = 0xC6000102u;

// Days from 1999-01-01 of a civil date.
s32 DaysOf(u32 y, u32 m, u32 d) {
  // January and February count with the year before, so the leap day comes last and needs no case
  // of its own. The divisions truncate, so the sums hold only for years that are not negative.
  const s32 yy = static_cast<s32>(y) - (m <= 2 ? 1 : 0);
  const s32 era = yy / 400;
  const s32 yoe = yy - era * 400;
  // March is month 0 and February month 11; (153 * mp + 2) / 5 is then the number of days before
  // the month, e.g. 31 for April (mp 1).
  const s32 mp = static_cast<s32>(m) + (m > 2 ? -3 : 9);
  const s32 doy = (153 * mp + 2) / 5 + static_cast<s32>(d) - 1;
  const s32 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 730060;  // 1999-01-01
}
// Inverse of DaysOf, through the same years that begin in March. Negative day numbers work as long
// as the sum with 730060 stays non-negative.
void CivilOf(s32 vp_Days, u32* y, u32* m, u32* d) {
  const s32 z = vp_Days + 730060;
  const s32 era = z / 146097;
  const s32 doe = z - era * 146097;
  const s32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const s32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const s32 mp = (5 * doy + 2) / 153;
  *d = static_cast<u32>(doy - (153 * mp + 2) / 5 + 1);
  *m = static_cast<u32>(mp < 10 ? mp + 3 : mp - 9);
  *y = static_cast<u32>(yoe + era * 400 + (*m <= 2 ? 1 : 0));
}
// A month above 12 gives 0 days, as month 0 does, so no day can be valid in it.
u8 DaysInMonth(u32 y, u32 m) {
  static const u8 k[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
  return m <= 12 ? k[m] : 0;
}
s32 DayNumber(t_gda_DateBitField d) { return DaysOf(d.Year(), d.Month(), d.Day()); }
// Monday is 0 and Sunday 6, the bit numbers used in v_WeekDays. Day 0 gives 4, a Friday; the added
// 7 keeps the remainder positive for days before 1999.
u8 WeekDay(t_gda_DateBitField d) { return static_cast<u8>(((DayNumber(d) % 7) + 7 + 4) % 7); }  // 1999-01-01 a Friday
t_gda_DateBitField AtTime(t_gda_DateBitField d, t_gda_DateBitField t) {
  return gda_MakeDate(d.Year(), d.Month(), d.Day(), t.Hour(), t.Minutes());
}
// A day the month doesn't have becomes its last day: 31 gives 30 in April. Callers pass the
// origin's day each time, so a series from 31 January goes to 28 February and back to 31 March
// instead of staying on the 28th.
t_gda_DateBitField OnDay(u32 y, u32 m, u32 day, t_gda_DateBitField t) {
  const u8 n = DaysInMonth(y, m);
  return gda_MakeDate(y, m, day > n ? n : day, t.Hour(), t.Minutes());
}
// True when a cannot serve as an occurrence from b on. With vp_Inclusive a date equal to b is
// accepted; without it, equality already counts as before.
bool Before(t_gda_DateBitField a, t_gda_DateBitField b, bool vp_Inclusive) {
  return vp_Inclusive ? a.Value() < b.Value() : a.Value() <= b.Value();
}
// Mirror of Before for the backward search: equality is refused only when vp_Inclusive is false.
bool After(t_gda_DateBitField a, t_gda_DateBitField b, bool vp_Inclusive) {
  return vp_Inclusive ? a.Value() > b.Value() : a.Value() >= b.Value();
}
bool ValidDate(t_gda_DateBitField d) {
  return d.Month() >= 1 && d.Month() <= 12 && d.Day() >= 1 && d.Day() <= DaysInMonth(d.Year(), d.Month()) &&
         d.Hour() < 24 && d.Minutes() < 60;
}

// First occurrence at or after R (not inclusive: after R), uncapped.
t_gda_DateBitField NextRaw(const t_smo_SmartRecord& c, t_gda_DateBitField r, bool incl) {
  const t_gda_DateBitField o = c.s_OriginStartDateTime;
  // From a point before the series the origin itself is the answer. Setting incl matters: an
  // exclusive search would otherwise step over the first occurrence.
  if (smo_Earlier(r, o)) r = o, incl = true;
  switch (smo_Period(c.s_CardInfo)) {
    case SMO_PERIOD_DAILY: {
      t_gda_DateBitField x = AtTime(r, o);
      return Before(x, r, incl) ? smo2_06AddDays(x, 1) : x;
    }
    case SMO_PERIOD_WEEKLY: {
      const t_gda_DateBitField base = AtTime(r, o);
      const u8 w = WeekDay(base);
      // Eight steps, not seven: with Monday as the only day, an origin at 09:00 and R on a Monday
      // at 10:00, step 0 is too early and only step 7, the next Monday, fits.
      for (u8 k = 0; k < 8; ++k) {
        if ((c.s_CardInfo.v_WeekDays & (1u << ((w + k) % 7))) == 0) continue;
        const t_gda_DateBitField x = smo2_06AddDays(base, k);
        if (!Before(x, r, incl)) return x;
      }
      // Reached only when none of the seven weekday bits is set.
      return kSmoNoDate;
    }
    case SMO_PERIOD_MONTHLY: {
      u32 y = r.Year(), m = r.Month();
      t_gda_DateBitField x = OnDay(y, m, o.Day(), o);
      // One step is enough, since any date in the following month is later than R. The day is
      // taken from the origin again, not from the clamped x.
      if (Before(x, r, incl)) {
        if (++m > 12) m = 1, ++y;
        x = OnDay(y, m, o.Day(), o);
      }
      return x;
    }
    case SMO_PERIOD_YEARLY: {
      u32 y = r.Year();
      t_gda_DateBitField x = OnDay(y, o.Month(), o.Day(), o);
      // An origin on 29 February falls on the 28th in ordinary years and on the 29th again in leap
      // years.
      if (Before(x, r, incl)) x = OnDay(y + 1, o.Month(), o.Day(), o);
      return x;
    }
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdPeriod); return r;
  }
}

// Last occurrence at or before R (not inclusive: before R), uncapped.
t_gda_DateBitField PrevRaw(const t_smo_SmartRecord& c, t_gda_DateBitField r, bool incl) {
  // The origin supplies only day and time here. The result may lie before it, so callers compare
  // it with s_OriginStartDateTime themselves.
  const t_gda_DateBitField o = c.s_OriginStartDateTime;
  switch (smo_Period(c.s_CardInfo)) {
    case SMO_PERIOD_DAILY: {
      t_gda_DateBitField x = AtTime(r, o);
      return After(x, r, incl) ? smo2_06AddDays(x, -1) : x;
    }
    case SMO_PERIOD_WEEKLY: {
      const t_gda_DateBitField base = AtTime(r, o);
      const u8 w = WeekDay(base);
      for (u8 k = 0; k < 8; ++k) {
        // k % 7 keeps the sum from going below zero; at k = 7 the test is on the starting weekday
        // again, a week earlier.
        if ((c.s_CardInfo.v_WeekDays & (1u << ((w + 7 - k % 7) % 7))) == 0) continue;
        const t_gda_DateBitField x = smo2_06AddDays(base, -k);
        if (!After(x, r, incl)) return x;
      }
      return kSmoNoDate;
    }
    case SMO_PERIOD_MONTHLY: {
      u32 y = r.Year(), m = r.Month();
      t_gda_DateBitField x = OnDay(y, m, o.Day(), o);
      if (After(x, r, incl)) {
        if (--m == 0) m = 12, --y;
        x = OnDay(y, m, o.Day(), o);
      }
      return x;
    }
    case SMO_PERIOD_YEARLY: {
      u32 y = r.Year();
      t_gda_DateBitField x = OnDay(y, o.Month(), o.Day(), o);
      if (After(x, r, incl)) x = OnDay(y - 1, o.Month(), o.Day(), o);
      return x;
    }
    default: din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdPeriod); return r;
  }
}

void Put32(u8* p, t_gda_DateBitField d) { gda_DateToBytes(d, p); }
t_gda_DateBitField Get32(const u8* p) { return gda_DateFromBytes(p); }

// Text of at most vp_Max characters into the file: its byte count.
u8 PutText(u8* p, const u16* t, u16 vp_Max) {
  // t[0] is the character count. The byte count must fit one byte, so vp_Max must not exceed 127.
  // Characters are stored high byte first, and the caller advances by the returned count plus one
  // for the length byte.
  const u16 n = t[0] > vp_Max ? vp_Max : t[0];
  p[0] = static_cast<u8>(2 * n);
  for (u16 i = 0; i < n; ++i) p[1 + 2 * i] = static_cast<u8>(t[1 + i] >> 8), p[2 + 2 * i] = static_cast<u8>(t[1 + i]);
  return static_cast<u8>(2 * n);
}
void GetText(const u8* p, u8 vp_Bytes, u16* t, u16 vp_Max) {
  // Characters beyond vp_Max are dropped. The target needs vp_Max + 1 units, because the whole
  // field is filled with 0xFFFF before the text goes in.
  const u16 n = vp_Bytes / 2 > vp_Max ? vp_Max : vp_Bytes / 2;
  std::memset(t, 0xFF, (vp_Max + 1u) * sizeof(u16));
  t[0] = n;
  for (u16 i = 0; i < n; ++i) t[1 + i] = static_cast<u16>(p[2 * i] << 8 | p[2 * i + 1]);
}

// Years out of the organiser's range clamped with a fault trace.
t_smo_Date ToSmoDate(t_gda_DateBitField d) {
  u32 y = d.Year();
  if (y < 1999 || y > 2098) {
    din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdYear);
    y = y < 1999 ? 1999 : 2098;
  }
  return smo_MakeDate(y, d.Month(), d.Day());
}
// Years since 1999 sit from bit 9 up, the month in bits 5 to 8 and the day in bits 0 to 4: 12911
// is 25, 3, 15, so 15 March 2024. The value 0 yields month 0 and day 0, which ValidDate refuses;
// elsewhere it stands for no last day.
t_gda_DateBitField FromSmoDate(t_smo_Date d, u32 h, u32 mi) {
  return gda_MakeDate(1999u + (d >> 9), d >> 5 & 0x0F, d & 0x1F, h, mi);
}

u8 Section(u8 vp_Type) {
  switch (vp_Type) {
    case SMO_CARD_SCHEDULE: return 0;
    case SMO_CARD_TO_DO: return 1;
    case SMO_CARD_ANNIVERSARY: return 2;
    default: return 3;
  }
}
// Sums the runs before s. Passing s + 1 gives the end of run s, and 4 gives the total count.
u16 SectionStart(u8 s) {
  u16 n = 0;
  for (u8 i = 0; i < s; ++i) n = static_cast<u16>(n + a_smo_SectionCount[i]);
  return n;
}

t_smo_SmartRecord SmartOfLine(u16 vp_Line) {
  // A row outside the table yields an empty record rather than a read past the end.
  t_smo_SmartRecord s{};
  if (vp_Line < SMC_TABLE_ROWS) smo2_15SmartOf(a_smc_SPCT[vp_Line], &s);
  return s;
}
// Priority rank of a to-do: set priorities first, lower first.
u16 Rank(u8 p) { return p == 0 ? 0x100 : p; }
// a belongs before b.
bool Precedes(const t_smo_SmartRecord& a, const t_smo_SmartRecord& b) {
  // The origin decides, not the current occurrence, so moving a periodic card's start with
  // smo2_57MoveTo leaves its place unchanged. Equal cards give false both ways, which the stable
  // sort and the insertion depend on.
  if (a.s_OriginStartDateTime.Value() != b.s_OriginStartDateTime.Value())
    return smo_Earlier(a.s_OriginStartDateTime, b.s_OriginStartDateTime);
  if (a.v_CardType != SMO_CARD_TO_DO || b.v_CardType != SMO_CARD_TO_DO) return false;
  if (Rank(a.v_Priority) != Rank(b.v_Priority)) return Rank(a.v_Priority) < Rank(b.v_Priority);
  return a.v_MarkFlag < b.v_MarkFlag;
}

}  // namespace

// ---- Dates ---------------------------------------------------------------------------

bool smo2_07ValidDate(t_gda_DateBitField d) { return ValidDate(d); }
bool smo2_01InRange(t_gda_DateBitField d) {
  return ValidDate(d) && d.Value() >= kSmoFirst.Value() && d.Value() <= kSmoLast.Value();
}

// Maps the single-bit type codes to 0 to 6. Any other value, 0x02 or several bits together
// included, gives 0xFF, which the record check and smo2_13Unpack use to refuse a type.
u8 smo2_03TypeSlot(u8 t) {
  switch (t) {
    case 0x80: return 0;
    case 0x40: return 1;
    case 0x20: return 2;
    case 0x10: return 3;
    case 0x08: return 4;
    case 0x04: return 5;
    case 0x01: return 6;
    default: return 0xFF;
  }
}

s32 smo2_04ToMinutes(t_gda_DateBitField d) { return (DayNumber(d) * 24 + d.Hour()) * 60 + d.Minutes(); }
t_gda_DateBitField smo2_05FromMinutes(s32 v) {
  s32 days = v / 1440, rest = v % 1440;
  // Division truncates toward zero, so a negative remainder borrows a day: -1 becomes day -1 with
  // 1439 minutes, 31 December 1998 at 23:59.
  if (rest < 0) rest += 1440, --days;
  u32 y, m, d;
  CivilOf(days, &y, &m, &d);
  return gda_MakeDate(y, m, d, static_cast<u32>(rest / 60), static_cast<u32>(rest % 60));
}
t_gda_DateBitField smo2_06AddDays(t_gda_DateBitField sp_Date, s32 vp_Days) {
  u32 y, m, d;
  CivilOf(DayNumber(sp_Date) + vp_Days, &y, &m, &d);
  return gda_MakeDate(y, m, d, sp_Date.Hour(), sp_Date.Minutes());
}

// ---- Calendar -------------------------------------------------------------------------

u16 smo2_56PeriodDays(const t_smo_CardInfo& i) {
  switch (smo_Period(i)) {
    case SMO_PERIOD_DAILY: return 1;
    case SMO_PERIOD_WEEKLY: {
      u16 best = 0;
      for (u8 a = 0; a < 7; ++a) {
        if ((i.v_WeekDays & (1u << a)) == 0) continue;
        for (u8 k = 1; k <= 7; ++k)
          if ((i.v_WeekDays & (1u << ((a + k) % 7))) != 0) {
            if (best == 0 || k < best) best = k;
            break;
          }
      }
      return best;
    }
    default: return 0;
  }
}

t_gda_DateBitField smo2_54LastOccurrence(const t_smo_SmartRecord& c) {
  // Meant for periodic cards: PrevRaw traces a fault for a card without a period. When nothing
  // fits before the last day, the origin counts as the only occurrence.
  const t_gda_DateBitField x = PrevRaw(c, c.s_RepeatUntil, true);
  return x.Value() == 0 || smo_Earlier(x, c.s_OriginStartDateTime) ? c.s_OriginStartDateTime : x;
}

t_gda_DateBitField smo2_50NextOccurrence(const t_smo_SmartRecord& c, t_gda_DateBitField r, bool incl) {
  // A single card has just its own start, whatever R is.
  if (smo_Period(c.s_CardInfo) == SMO_PERIOD_NONE) return c.s_StartDateTime;
  const t_gda_DateBitField x = NextRaw(c, r, incl);
  // Past the end of the series the last occurrence comes back, so the result can be earlier than
  // R. A caller that must know whether anything follows has to compare, or use NextRaw as
  // smo2_36DelEventsOfPeriodicalCard does.
  if (x.Value() == 0 || smo_Earlier(c.s_RepeatUntil, x)) return smo2_54LastOccurrence(c);
  return x;
}

t_gda_DateBitField smo2_51PrevOccurrence(const t_smo_SmartRecord& c, t_gda_DateBitField r, bool incl) {
  if (smo_Period(c.s_CardInfo) == SMO_PERIOD_NONE) return c.s_StartDateTime;
  // Once R is cut back to the last day, an occurrence exactly there still lies before the original
  // R, so it must be accepted even in an exclusive search.
  if (smo_Earlier(c.s_RepeatUntil, r)) r = c.s_RepeatUntil, incl = true;
  const t_gda_DateBitField x = PrevRaw(c, r, incl);
  if (x.Value() == 0 || smo_Earlier(x, c.s_OriginStartDateTime)) return kSmoNoDate;
  return x;
}

t_gda_DateBitField smo2_53EndOfOccurrence(const t_smo_SmartRecord& c, t_gda_DateBitField s) {
  if (!smo_HasEnd(c.v_CardType)) return s;
  // The length is carried as whole days plus the end's time of day. An origin from 22:00 to 02:00
  // the next day has 1 day, so the occurrence of 10 May ends on 11 May at 02:00.
  const s32 days = DayNumber(c.s_OriginEndDateTime) - DayNumber(c.s_OriginStartDateTime);
  return AtTime(smo2_06AddDays(s, days), c.s_OriginEndDateTime);
}

t_gda_DateBitField smo2_55AlarmOf(t_gda_DateBitField s, const t_smo_AnticipateTime& a) {
  s32 m = 0;
  switch (a.v_AnticipateUnit) {
    case SMO_ANT_MINUTES: m = a.v_AnticipateValue; break;
    case SMO_ANT_HOURS: m = 60 * a.v_AnticipateValue; break;
    case SMO_ANT_DAYS: m = 1440 * a.v_AnticipateValue; break;
    case SMO_ANT_WEEKS: m = 7 * 1440 * a.v_AnticipateValue; break;
    default: return s;
  }
  // An invalid date goes back unchanged instead of through the day arithmetic. Going through
  // minutes lets the alarm cross midnight: 00:10 less 30 minutes is 23:40 the day before.
  if (!ValidDate(s)) return s;
  return smo2_05FromMinutes(smo2_04ToMinutes(s) - m);
}

// Only the current occurrence moves; the origin, and with it the pattern of the series, stays.
void smo2_57MoveTo(t_smo_FmmRecord* p, t_gda_DateBitField s) { p->s_StartDateTime = s; }

// Besides checking, this adjusts the record in place: the end of types without one, and the origin
// and weekly start of a series. A false result can come after such a change, so the record must
// then not be taken as untouched.
bool smo2_02ControlDataRecord(t_smo_CardRecord* c) {
  if (smo2_03TypeSlot(c->v_CardType) == 0xFF) return false;
  if (!smo2_01InRange(c->s_StartDateTime)) return false;
  const u8 per = smo_Period(c->s_CardInfo);
  if (per > SMO_PERIOD_YEARLY) return false;
  if (per == SMO_PERIOD_WEEKLY && (c->s_CardInfo.v_WeekDays & 0x7F) == 0) return false;
  // A last day that is no date would make the file unreadable.
  if (per != SMO_PERIOD_NONE && c->s_RepeatUntil != 0 && !ValidDate(FromSmoDate(c->s_RepeatUntil, 23, 59)))
    return false;
  const bool end = smo_HasEnd(c->v_CardType);
  if (end) {
    if (!smo2_01InRange(c->s_EndDateTime) || smo_Earlier(c->s_EndDateTime, c->s_StartDateTime)) return false;
    if (per != SMO_PERIOD_NONE) {
      const t_gda_DateBitField s = c->s_StartDateTime;
      // An occurrence may last until the next one begins but not beyond it. For a weekly card on
      // Monday and Thursday the limit is 3 days; for a monthly one from 31 January it is 28
      // February.
      t_gda_DateBitField lim;
      if (per == SMO_PERIOD_MONTHLY) {
        u32 y = s.Year(), m = s.Month() + 1;
        if (m > 12) m = 1, ++y;
        lim = OnDay(y, m, s.Day(), s);
      } else if (per == SMO_PERIOD_YEARLY) {
        lim = OnDay(s.Year() + 1, s.Month(), s.Day(), s);
      } else {
        lim = smo2_06AddDays(s, smo2_56PeriodDays(c->s_CardInfo));
      }
      if (smo_Earlier(lim, c->s_EndDateTime)) return false;
    }
  } else {
    c->s_EndDateTime = c->s_StartDateTime;
  }
  if (per == SMO_PERIOD_NONE) return true;
  // The origin is stored as a date only and takes its time from the start. It may not lie after
  // the start.
  const t_gda_DateBitField o = FromSmoDate(c->s_OriginDate, c->s_StartDateTime.Hour(), c->s_StartDateTime.Minutes());
  if (!smo2_01InRange(o) || smo_Earlier(c->s_StartDateTime, o)) return false;
  // Taken before the weekly case moves the start, so that the end can follow with the same length.
  const s32 dur = smo2_04ToMinutes(c->s_EndDateTime) - smo2_04ToMinutes(c->s_StartDateTime);
  // Only the fields NextRaw reads matter here; the last day is left out because that search does
  // not cap.
  t_smo_SmartRecord sr{};
  sr.s_CardInfo = c->s_CardInfo;
  sr.s_OriginStartDateTime = o;
  sr.v_CardType = c->v_CardType;
  switch (per) {
    case SMO_PERIOD_WEEKLY: {
      // The origin slides to the first selected weekday on or after it, and the start goes with
      // it. A Wednesday origin with only Monday selected moves 5 days on.
      const t_gda_DateBitField x = NextRaw(sr, o, true);
      if (!smo2_01InRange(x)) return false;
      c->s_StartDateTime = x;
      if (end) c->s_EndDateTime = smo2_05FromMinutes(smo2_04ToMinutes(x) + dur);
      c->s_OriginDate = ToSmoDate(x);
      break;
    }
    case SMO_PERIOD_MONTHLY: {
      // The start's day of the month from the origin's month on.
      sr.s_OriginStartDateTime = OnDay(o.Year(), o.Month(), c->s_StartDateTime.Day(), o);
      // With the origin on 20 January and the start on 5 March, 5 January would precede the
      // origin, so the series begins on 5 February.
      if (smo_Earlier(sr.s_OriginStartDateTime, o)) {
        u32 y = o.Year(), m = o.Month() + 1;
        if (m > 12) m = 1, ++y;
        sr.s_OriginStartDateTime = OnDay(y, m, c->s_StartDateTime.Day(), o);
      }
      if (!smo2_01InRange(sr.s_OriginStartDateTime)) return false;
      c->s_OriginDate = ToSmoDate(sr.s_OriginStartDateTime);
      break;
    }
    case SMO_PERIOD_YEARLY: {
      const t_gda_DateBitField y = OnDay(o.Year(), c->s_StartDateTime.Month(), c->s_StartDateTime.Day(), o);
      c->s_OriginDate = ToSmoDate(y);
      break;
    }
    default: break;
  }
  return true;
}

// ---- Forms ------------------------------------------------------------------------------

void smo2_10MapiToFmm(const t_smo_CardRecord* c, t_smo_FmmRecord* s) {
  std::memset(s, 0, sizeof *s);
  s->s_StartDateTime = c->s_StartDateTime;
  const u8 per = smo_Period(c->s_CardInfo);
  // The stored form keeps the origin in full, with its time; a card without a period is its own
  // origin.
  s->s_OriginStartDateTime =
      per == SMO_PERIOD_NONE ? c->s_StartDateTime
                             : FromSmoDate(c->s_OriginDate, c->s_StartDateTime.Hour(), c->s_StartDateTime.Minutes());
  if (smo_HasEnd(c->v_CardType)) {
    // The end is stored relative to the origin, as smo2_53EndOfOccurrence expects. A start on 10
    // May, an end on 11 May and an origin on 3 May give an origin end on 4 May.
    const s32 days = DayNumber(c->s_EndDateTime) - DayNumber(c->s_StartDateTime);
    s->s_OriginEndDateTime = AtTime(smo2_06AddDays(s->s_OriginStartDateTime, days), c->s_EndDateTime);
  } else {
    s->s_OriginEndDateTime = s->s_OriginStartDateTime;
  }
  s->s_CardInfo = c->s_CardInfo;
  s->s_AnticipateTime = c->s_AnticipateTime;
  // A series without a last day runs to the end of the range.
  s->s_RepeatUntil = per == SMO_PERIOD_NONE || c->s_RepeatUntil == 0 ? kSmoLast : FromSmoDate(c->s_RepeatUntil, 23, 59);
  s->v_Luid = c->v_Luid;
  std::memcpy(s->a_text, c->a_text, sizeof s->a_text);
  std::memcpy(s->a_location, c->a_location, sizeof s->a_location);
  std::memcpy(s->a_title, c->a_title, sizeof s->a_title);
  s->v_QuickSetting = c->v_QuickSetting;
  s->v_CardType = c->v_CardType;
  s->v_MarkFlag = c->v_MarkFlag;
  s->v_Priority = c->v_Priority;
  s->v_PrivacyStatus = c->v_PrivacyStatus;
}

// Reverse of smo2_10MapiToFmm, with one difference: a series that came in without a last day goes
// out with the last date of the range, since the stored form no longer tells the two apart.
void smo2_11FmmToMapi(const t_smo_FmmRecord* s, t_smo_CardRecord* c) {
  std::memset(c, 0, sizeof *c);
  c->s_StartDateTime = s->s_StartDateTime;
  if (smo_HasEnd(s->v_CardType)) {
    t_smo_SmartRecord sr{};
    smo2_14Smart(s, &sr);
    // The end belongs to the current occurrence, so it is worked out from the current start and
    // not copied from the origin's end.
    c->s_EndDateTime = smo2_53EndOfOccurrence(sr, s->s_StartDateTime);
    if (c->s_EndDateTime.Day() == 0) {
      din3_0GeneralDefense(DIN_GD_NON_BLOCKING, kGdEnd);
      c->s_EndDateTime = s->s_OriginEndDateTime;
    }
  } else {
    c->s_EndDateTime = s->s_StartDateTime;
  }
  c->s_OriginDate = ToSmoDate(s->s_OriginStartDateTime);
  c->s_RepeatUntil = ToSmoDate(s->s_RepeatUntil);
  c->s_CardInfo = s->s_CardInfo;
  c->s_AnticipateTime = s->s_AnticipateTime;
  c->v_Luid = s->v_Luid;
  std::memcpy(c->a_text, s->a_text, sizeof c->a_text);
  std::memcpy(c->a_location, s->a_location, sizeof c->a_location);
  std::memcpy(c->a_title, s->a_title, sizeof c->a_title);
  c->v_QuickSetting = s->v_QuickSetting;
  c->v_CardType = s->v_CardType;
  c->v_MarkFlag = s->v_MarkFlag;
  c->v_Priority = s->v_Priority;
  c->v_PrivacyStatus = s->v_PrivacyStatus;
}

// ---- The file -----------------------------------------------------------------------------

u16 smo2_12Pack(const t_smo_FmmRecord* s, u8* p) {
  // The layout must match smo2_13Unpack byte for byte: 30 fixed bytes, then text, location and
  // title, each behind a length byte. The buffer needs 34 bytes plus two for each character.
  p[0] = 'S', p[1] = 'M', p[2] = 'O', p[3] = 0;
  p[4] = s->v_CardType;
  p[5] = static_cast<u8>(s->v_Luid >> 8), p[6] = static_cast<u8>(s->v_Luid);
  Put32(p + 7, s->s_OriginStartDateTime);
  Put32(p + 11, s->s_OriginEndDateTime);
  Put32(p + 15, s->s_StartDateTime);
  p[19] = s->s_AnticipateTime.v_AnticipateUnit;
  p[20] = s->s_CardInfo.v_Flags, p[21] = s->s_CardInfo.v_WeekDays;
  p[22] = s->v_QuickSetting, p[23] = s->v_MarkFlag, p[24] = s->v_Priority;
  Put32(p + 25, s->s_RepeatUntil);
  p[29] = s->v_PrivacyStatus;
  u16 n = 30;
  n = static_cast<u16>(n + 1 + PutText(p + n, s->a_text, SMO_TEXT_CHARS));
  n = static_cast<u16>(n + 1 + PutText(p + n, s->a_location, SMO_SHORT_CHARS));
  n = static_cast<u16>(n + 1 + PutText(p + n, s->a_title, SMO_SHORT_CHARS));
  // The anticipation value after the last field.
  p[n++] = s->s_AnticipateTime.v_AnticipateValue;
  return n;
}

bool smo2_13Unpack(const u8* p, u32 len, t_smo_FmmRecord* s) {
  if (len < SMO_FILE_HEAD || len > 0xFFFF || p[0] != 'S' || p[1] != 'M' || p[2] != 'O') return false;
  const u32 t = p[30];
  // Each length byte is read only after the one before it is known to leave room for it, so a
  // damaged length can't lead past the end of the data.
  if (31 + t + 2 > len) return false;
  const u32 l = p[31 + t];
  if (32 + t + l + 1 > len) return false;
  const u32 n = p[32 + t + l];
  // With lengths 4, 0 and 2 the fields end at 39, so a file of 39 or 40 bytes is accepted.
  const u32 end = 33 + t + l + n;
  // Without or with the anticipation value.
  if (len != end && len != end + 1) return false;
  // Characters take two bytes, so an odd length is refused. An overlong location or title is
  // refused too, while an overlong text is cut by GetText.
  if ((t | l | n) & 1 || l > 2 * SMO_SHORT_CHARS || n > 2 * SMO_SHORT_CHARS) return false;
  // From here on the target is overwritten, and the value checks further down can still fail. Its
  // contents count only when the result is true.
  std::memset(s, 0, sizeof *s);
  s->v_CardType = p[4];
  s->v_Luid = static_cast<u16>(p[5] << 8 | p[6]);
  s->s_OriginStartDateTime = Get32(p + 7);
  s->s_OriginEndDateTime = Get32(p + 11);
  s->s_StartDateTime = Get32(p + 15);
  s->s_AnticipateTime.v_AnticipateUnit = p[19];
  s->s_CardInfo.v_Flags = p[20], s->s_CardInfo.v_WeekDays = p[21];
  s->v_QuickSetting = p[22], s->v_MarkFlag = p[23], s->v_Priority = p[24];
  s->s_RepeatUntil = Get32(p + 25);
  s->v_PrivacyStatus = p[29];
  GetText(p + 31, static_cast<u8>(t), s->a_text, SMO_TEXT_CHARS);
  GetText(p + 32 + t, static_cast<u8>(l), s->a_location, SMO_SHORT_CHARS);
  GetText(p + 33 + t + l, static_cast<u8>(n), s->a_title, SMO_SHORT_CHARS);
  s->s_AnticipateTime.v_AnticipateValue = len == end + 1 ? p[end] : 0;
  // Values against their fields.
  if (smo2_03TypeSlot(s->v_CardType) == 0xFF) return false;
  const u8 per = smo_Period(s->s_CardInfo);
  if (per > SMO_PERIOD_YEARLY || (per == SMO_PERIOD_WEEKLY && (s->s_CardInfo.v_WeekDays & 0x7F) == 0)) return false;
  for (const t_gda_DateBitField d :
       {s->s_OriginStartDateTime, s->s_OriginEndDateTime, s->s_StartDateTime, s->s_RepeatUntil})
    if (!ValidDate(d)) return false;
  // The searches and the day count in smo2_53EndOfOccurrence build on this order.
  if (smo_Earlier(s->s_StartDateTime, s->s_OriginStartDateTime) ||
      smo_Earlier(s->s_OriginEndDateTime, s->s_OriginStartDateTime))
    return false;
  return true;
}

void smo2_14Smart(const t_smo_FmmRecord* s, t_smo_SmartRecord* r) {
  // Clearing the whole record also fixes any padding, which smo2_16SetSmart copies into the table
  // row along with the fields.
  std::memset(r, 0, sizeof *r);
  r->s_StartDateTime = s->s_StartDateTime;
  r->s_OriginEndDateTime = s->s_OriginEndDateTime;
  r->s_OriginStartDateTime = s->s_OriginStartDateTime;
  r->s_CardInfo = s->s_CardInfo;
  r->s_AnticipateTime = s->s_AnticipateTime;
  r->s_RepeatUntil = s->s_RepeatUntil;
  r->v_CardType = s->v_CardType;
  r->v_Priority = s->v_Priority;
  r->v_MarkFlag = s->v_MarkFlag;
}
void smo2_15SmartOf(const t_smc_TableLine& l, t_smo_SmartRecord* r) { std::memcpy(r, l.a_SmartData, sizeof *r); }
void smo2_16SetSmart(t_smc_TableLine* l, const t_smo_SmartRecord& r) {
  // Bytes of the row beyond the record are left at 0xFF.
  std::memset(l->a_SmartData, 0xFF, sizeof l->a_SmartData);
  std::memcpy(l->a_SmartData, &r, sizeof r);
}

void smo2_17FileName(u16 vp_FileNumber, u16* pp_Name) {
  char d[6];
  u8 n = 0;
  u16 v = vp_FileNumber;
  // Digits come out lowest first and are reversed below. The loop runs at least once, so 0 becomes
  // "0"; 65535 needs five places.
  do d[n++] = static_cast<char>('0' + v % 10), v = static_cast<u16>(v / 10);
  while (v != 0);
  // The count stands in front and no terminator follows: 120 gives 7 and then "120.vcs". The
  // longest name takes 10 units.
  pp_Name[0] = static_cast<u16>(n + 4);
  for (u8 i = 0; i < n; ++i) pp_Name[1 + i] = static_cast<u16>(d[n - 1 - i]);
  const char* e = ".vcs";
  for (u8 i = 0; i < 4; ++i) pp_Name[1 + n + i] = static_cast<u16>(e[i]);
}

// Drops the occurrences finished by d by moving the origin forward, without touching the last day.
// False means no occurrence is left; the record is then unchanged.
bool smo2_36DelEventsOfPeriodicalCard(t_smo_FmmRecord* s, t_gda_DateBitField d) {
  t_smo_SmartRecord c{};
  smo2_14Smart(s, &c);
  t_gda_DateBitField x = kSmoNoDate;
  if (smo_HasEnd(s->v_CardType)) {
    const t_gda_DateBitField p = smo2_51PrevOccurrence(c, d, true);
    // An occurrence still running at d is kept. For a daily card from 22:00 to 02:00 and d at
    // 01:00, the one begun the evening before becomes the new origin.
    if (p.Value() != 0 && smo_Earlier(d, smo2_53EndOfOccurrence(c, p))) x = p;
  }
  if (x.Value() == 0) {
    // The uncapped search is needed here: smo2_50NextOccurrence would answer with the last
    // occurrence when the series is over, and the end would go unnoticed.
    x = NextRaw(c, d, false);
    if (x.Value() == 0 || smo_Earlier(c.s_RepeatUntil, x) || !smo2_01InRange(x)) return false;
  }
  const t_gda_DateBitField e = smo2_53EndOfOccurrence(c, x);
  s->s_OriginStartDateTime = x;
  s->s_OriginEndDateTime = e;
  // The current start may not lie before the origin, or smo2_13Unpack would refuse the stored
  // card.
  if (smo_Earlier(s->s_StartDateTime, x)) s->s_StartDateTime = x;
  return true;
}

// ---- Date index ------------------------------------------------------------------------------

void smo2_30ClearIndex() {
  std::memset(a_smo_Smoit, 0xFF, sizeof a_smo_Smoit);
  std::memset(a_smo_SectionCount, 0, sizeof a_smo_SectionCount);
}
u16 smo2_31IndexCount() { return SectionStart(4); }

namespace {
// The caller makes sure there is a free entry and that pos lies within run sec or at its end. The
// count is read before it grows, so exactly the entries from pos on move up.
void InsertAt(u16 pos, u16 line, u8 sec) {
  const u16 n = smo2_31IndexCount();
  std::memmove(&a_smo_Smoit[pos + 1], &a_smo_Smoit[pos], (n - pos) * sizeof(u16));
  a_smo_Smoit[pos] = line;
  ++a_smo_SectionCount[sec];
}
}  // namespace

// Puts the line at the end of its run without looking at the order, so smo2_33SortIndex must
// follow a series of these. The table row must already be filled, as the type is read from it.
bool smo2_32Append(u16 vp_Line) {
  if (smo2_31IndexCount() >= SMO_MAX_CARDS) return false;
  const u8 s = Section(SmartOfLine(vp_Line).v_CardType);
  InsertAt(SectionStart(static_cast<u8>(s + 1)), vp_Line, s);
  return true;
}

void smo2_33SortIndex() {
  for (u8 s = 0; s < 4; ++s) {
    const u16 b = SectionStart(s), e = static_cast<u16>(b + a_smo_SectionCount[s]);
    // Selection sort: equal keys keep their order.
    for (u16 i = b; i + 1 < e; ++i) {
      u16 best = i;
      t_smo_SmartRecord bs = SmartOfLine(a_smo_Smoit[i]);
      for (u16 j = static_cast<u16>(i + 1); j < e; ++j) {
        const t_smo_SmartRecord js = SmartOfLine(a_smo_Smoit[j]);
        if (Precedes(js, bs)) best = j, bs = js;
      }
      if (best != i) {
        const u16 v = a_smo_Smoit[best];
        // The entries between move up by one instead of changing places with the best one. From
        // 2a, 2b, 1 this makes 1, 2a, 2b; an exchange would put 2b before 2a.
        std::memmove(&a_smo_Smoit[i + 1], &a_smo_Smoit[i], (best - i) * sizeof(u16));
        a_smo_Smoit[i] = v;
      }
    }
  }
}

u16 smo2_35PositionOf(u16 vp_Line) {
  const u16 n = smo2_31IndexCount();
  for (u16 i = 0; i < n; ++i)
    if (a_smo_Smoit[i] == vp_Line) return i;
  return SMO_NONE;
}

void smo2_34Remove(u16 vp_Line) {
  const u16 pos = smo2_35PositionOf(vp_Line);
  if (pos == SMO_NONE) return;
  const u16 n = smo2_31IndexCount();
  // The run is found from the position, not from the card's type, because the row may already hold
  // a changed or cleared card. With counts 2, 0, 3, position 2 passes the empty run and ends in
  // run 2.
  u8 s = 0;
  while (pos >= SectionStart(static_cast<u8>(s + 1))) ++s;
  std::memmove(&a_smo_Smoit[pos], &a_smo_Smoit[pos + 1], (n - pos - 1) * sizeof(u16));
  a_smo_Smoit[n - 1] = SMO_NONE;
  --a_smo_SectionCount[s];
}

u16 smo2_20UpdateCardInIndexCardList(u16 vp_Line) {
  // The old entry goes first, since a change of date, priority or type can move the card within
  // its run or to another. This also frees its place, so a full index refuses only a line it did
  // not hold.
  smo2_34Remove(vp_Line);
  if (smo2_31IndexCount() >= SMO_MAX_CARDS) return SMO_NONE;
  const t_smo_SmartRecord c = SmartOfLine(vp_Line);
  const u8 s = Section(c.v_CardType);
  const u16 b = SectionStart(s), e = static_cast<u16>(b + a_smo_SectionCount[s]);
  // Without an entry that the card precedes, it goes to the end of the run. Among equal cards it
  // lands after those already there.
  u16 pos = e;
  for (u16 i = b; i < e; ++i)
    if (Precedes(c, SmartOfLine(a_smo_Smoit[i]))) {
      pos = i;
      break;
    }
  InsertAt(pos, vp_Line, s);
  return pos;
}
