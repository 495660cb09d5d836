// Organiser cards and vCalendar exchange records, both ways.
#include <gtest/gtest.h>

#include <cstring>

#include "imccal.h"

namespace {

using D = t_gda_DateBitField;
D At(u32 y, u32 m, u32 d, u32 h = 0, u32 mi = 0) { return gda_MakeDate(y, m, d, h, mi); }

// The record is zeroed first, so each field a test leaves alone is zero. The origin date is the
// start's own day, which makes a periodic card sit at its first occurrence unless a test moves the
// origin back.
t_smo_CardRecord Card(u8 type, D start, D end, u8 flags = 0) {
  t_smo_CardRecord c;
  std::memset(&c, 0, sizeof c);
  c.v_CardType = type;
  c.s_StartDateTime = start;
  c.s_EndDateTime = end;
  c.s_OriginDate = smo_MakeDate(start.Year(), start.Month(), start.Day());
  c.s_CardInfo.v_Flags = flags;
  return c;
}

TEST(CalConv, CardToExchange) {
  struct Row {
    u8 type, vtype, category;
  } rows[] = {{SMO_CARD_ANNIVERSARY, VFP_TYPE_EVENT, VFP_CAT_ANNIVERSARY},
              {SMO_CARD_HOLIDAY, VFP_TYPE_EVENT, VFP_CAT_HOLIDAY},
              {SMO_CARD_MEETING, VFP_TYPE_EVENT, VFP_CAT_MEETING},
              {SMO_CARD_TO_DO, VFP_TYPE_TODO, VFP_CAT_NONE},
              {SMO_CARD_SCHEDULE, VFP_TYPE_EVENT, VFP_CAT_NONE}};
  for (const Row& r : rows) {
    t_OrganiserExchange x{};
    imc3_81SMOToVFPRecord(Card(r.type, At(2004, 5, 3, 10), At(2004, 5, 3, 11)), &x);
    EXPECT_EQ(x.v_type, r.vtype) << int(r.type);
    EXPECT_EQ(x.v_category, r.category) << int(r.type);
    // A to-do is expected to export a zero end although the card carries 11:00; the four event
    // types keep it.
    EXPECT_EQ(x.v_endDateTime.Value(), r.vtype == VFP_TYPE_TODO ? 0u : At(2004, 5, 3, 11).Value()) << int(r.type);
  }
  // A weekly series read at a later occurrence exports its first one; a
  // one-week reminder exports an alarm seven days before.
  t_smo_CardRecord c =
      Card(SMO_CARD_MEETING, At(2004, 5, 12, 10), At(2004, 5, 12, 11, 30), SMO_FLAG_REMINDER | SMO_PERIOD_WEEKLY);
  // The origin lies seven days before the start read. Start and end must both move back by that
  // week, 12 May 10:00 to 11:30 becoming 5 May 10:00 to 11:30, so the length of 90 minutes is
  // kept.
  c.s_OriginDate = smo_MakeDate(2004, 5, 5);
  c.s_CardInfo.v_WeekDays = 0x04;
  c.s_RepeatUntil = smo_MakeDate(2004, 12, 29);
  // The alarm counts from the exported start and not from the occurrence read: 5 May less one week
  // is 28 April, 10:00.
  c.s_AnticipateTime = {SMO_ANT_WEEKS, 1};
  c.v_PrivacyStatus = 5;
  c.v_MarkFlag = 1;
  // Element 0 holds the length and the characters follow. The exchange text is the same layout in
  // bytes, high byte first: bytes 0 and 1 are the length 2, bytes 2 and 3 the 'o', bytes 4 and 5
  // the 'k'.
  c.a_text[0] = 2, c.a_text[1] = 'o', c.a_text[2] = 'k';
  c.v_Luid = 7;
  t_OrganiserExchange x{};
  imc3_81SMOToVFPRecord(c, &x);
  EXPECT_EQ(x.v_startDateTime.Value(), At(2004, 5, 5, 10).Value());
  EXPECT_EQ(x.v_endDateTime.Value(), At(2004, 5, 5, 11, 30).Value());
  EXPECT_EQ(x.v_alarmDateTime.Value(), At(2004, 4, 28, 10).Value());
  EXPECT_EQ(x.v_reccurenceEndDate.Value(), At(2004, 12, 29).Value());
  EXPECT_EQ(x.v_recurrencePeriod, VFP_REC_WEEKLY);
  EXPECT_EQ(x.v_classification, 0) << "an unknown class is public";
  EXPECT_EQ(x.v_Status, 1);
  EXPECT_EQ(x.v_luid, 7);
  EXPECT_EQ(x.a_descriptionUcs2[1], 2);
  EXPECT_EQ(x.a_descriptionUcs2[5], 'k');

  // Back: the week's alarm imports as one week, the Wednesday alone.
  t_smo_CardRecord b;
  // The target is passed without being cleared, so the conversion has to set each field checked
  // below by itself.
  imc3_83VFPToSMORecord(x, &b);
  EXPECT_EQ(b.s_AnticipateTime.v_AnticipateUnit, SMO_ANT_WEEKS);
  EXPECT_EQ(b.s_AnticipateTime.v_AnticipateValue, 1);
  // The way back is not an exact mirror: the import adds SMO_FLAG_ALARM, which the first card did
  // not have.
  EXPECT_EQ(b.s_CardInfo.v_Flags, SMO_FLAG_REMINDER | SMO_FLAG_ALARM | SMO_PERIOD_WEEKLY);
  EXPECT_EQ(b.s_CardInfo.v_WeekDays, 0x04);
  EXPECT_EQ(b.v_CardType, SMO_CARD_MEETING);
  EXPECT_EQ(b.s_RepeatUntil, smo_MakeDate(2004, 12, 29));
  EXPECT_EQ(b.a_text[0], 2);
  EXPECT_EQ(b.v_MarkFlag, 1);
  EXPECT_TRUE(smo2_02ControlDataRecord(&b));
}

TEST(CalConv, ExchangeToCard) {
  // Beyond the range: start on the last day, the alarm an hour before it.
  t_OrganiserExchange x{};
  x.v_type = VFP_TYPE_EVENT;
  x.v_startDateTime = At(2100, 3, 1, 10);
  x.v_alarmDateTime = At(2100, 3, 1, 9);
  t_smo_CardRecord c;
  imc3_83VFPToSMORecord(x, &c);
  EXPECT_EQ(c.s_StartDateTime.Value(), At(2098, 12, 31).Value());
  // No end was given, so the end takes the start's clamped value.
  EXPECT_EQ(c.s_EndDateTime.Value(), At(2098, 12, 31).Value());
  // The alarm of 2100 lies after the clamped start, so the one-hour lead has to come from the two
  // times as given, 10:00 and 9:00.
  EXPECT_EQ(c.s_AnticipateTime.v_AnticipateUnit, SMO_ANT_HOURS);
  EXPECT_EQ(c.v_CardType, SMO_CARD_SCHEDULE);

  // The gap goes to the largest unit that fits and is rounded down to a step the card knows: 90
  // minutes become one hour, 7 become 5, and 4 give no reminder time.
  struct Row {
    u32 minutes;
    u8 unit, value;
  } gaps[] = {{7 * 1440, SMO_ANT_WEEKS, 1}, {1440, SMO_ANT_DAYS, 1}, {90, SMO_ANT_HOURS, 1},
              {10, SMO_ANT_MINUTES, 10},    {7, SMO_ANT_MINUTES, 5}, {4, SMO_ANT_NONE, 0}};
  for (const Row& g : gaps) {
    t_OrganiserExchange y{};
    y.v_type = VFP_TYPE_TODO;
    y.v_startDateTime = At(2004, 5, 10, 12);
    // Minutes after midnight for an alarm before the noon start: a gap of 90 gives 630, which is
    // 10:30. A negative result means an earlier day; that branch keeps noon and so suits whole
    // days only, 10080 minutes giving 3 May.
    const s32 m = 12 * 60 - static_cast<s32>(g.minutes);
    y.v_alarmDateTime = m >= 0 ? At(2004, 5, 10, static_cast<u32>(m / 60), static_cast<u32>(m % 60))
                               : At(2004, 5, 10 - (g.minutes / 1440), 12);
    y.v_category = VFP_CAT_HOLIDAY;
    y.v_classification = 2;
    imc3_83VFPToSMORecord(y, &c);
    EXPECT_EQ(c.s_AnticipateTime.v_AnticipateUnit, g.unit) << g.minutes;
    EXPECT_EQ(c.s_AnticipateTime.v_AnticipateValue, g.value) << g.minutes;
    EXPECT_EQ(c.v_CardType, SMO_CARD_TO_DO) << "a holiday to-do stays a to-do";
    EXPECT_EQ(c.v_PrivacyStatus, 2);
  }
  // Texts longer than the card's fields keep what fits.
  t_OrganiserExchange z{};
  z.v_startDateTime = At(1990, 1, 1);
  // Byte 1 is the low byte of the length, so the summary claims 40 characters and must be cut to
  // the title's SMO_SHORT_CHARS.
  z.a_summaryUcs2[1] = 40;
  imc3_83VFPToSMORecord(z, &c);
  EXPECT_EQ(c.a_title[0], SMO_SHORT_CHARS);
  EXPECT_EQ(c.s_StartDateTime.Value(), kSmoFirst.Value());
  // A zero alarm time means no alarm, so the reminder flag stays clear.
  EXPECT_EQ(c.s_CardInfo.v_Flags & SMO_FLAG_REMINDER, 0);
}

}  // namespace
