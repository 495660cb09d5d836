// The clock process on the chip stand-in: counter conversions (also against
// Python's datetime), start after a chip reset, date and zone set-up through
// the router, the minute check of the alarm list and the chip alarm, the
// clients' alarms. The test records what reaches the MMI (task 15) and the
// organiser store and phonebook (task 31).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hcl.h"
#include "hecitest.h"
#include "henmsg.h"
#include "hfda.h"
#include "hostpmic.h"
#include "org.h"
#include "rapi.h"

namespace {

using namespace hecitest;

// A copy of one received message, kept because the recorder releases the original straight away.
struct Seen {
  u8 v_From;
  t_ProcessIdentity v_To;
  t_OperationType v_Op;
  std::vector<u8> a_Msg;  // header included
};
std::vector<Seen> g_Mmi;

// Runs as the body of tasks 15 and 31, which both append to g_Mmi, so the list holds the messages
// of all receivers in the order they were taken. The receiver is kept in v_To to tell them apart.
[[noreturn]] void Recorder(u8 vp_Task) {
  for (;;) {
    t_RtkObject sl_Object;
    // Failed receives and objects other than messages are skipped, since only a message has an
    // address to read.
    if (RtkReceive(vp_Task, &sl_Object) != RTK_OK || sl_Object.v_TypeOfObj != RTK_OBJ_MESSAGE) continue;
    t_MsgHeader* pl_Msg = sl_Object.u_ReceivedObj.p_MessageAddress;
    const u8* p = reinterpret_cast<const u8*>(pl_Msg);
    g_Mmi.push_back({rtk_IdentityProcess(pl_Msg->s_Transmitter), pl_Msg->s_Receiver, pl_Msg->v_OperationType,
                     std::vector<u8>(p, p + pl_Msg->v_Length)});
    // The bytes were copied just above; pl_Msg must not be touched after this.
    RtkReleaseMemory(pl_Msg);
  }
}

// Copies at most the size of T and at most the bytes received, so a short message leaves the
// remaining fields zero instead of reading past the vector.
template <typename T>
T As(const Seen& s) {
  T t{};
  std::memcpy(static_cast<void*>(&t), s.a_Msg.data(), std::min(sizeof t, s.a_Msg.size()));
  return t;
}

// Returns copies in order of arrival. The result is a snapshot, so a test has to call it again
// after running the tasks further.
std::vector<Seen> Of(t_OperationType op) {
  std::vector<Seen> v;
  for (const Seen& s : g_Mmi)
    if (s.v_Op == op) v.push_back(s);
  return v;
}

// The initialiser follows the structure's order, seconds first and year last. The weekday stays 0
// whatever the date, so the conversions to a counter are tested without a matching weekday.
t_hclk_Date_Time Dt(u16 y, u8 mo, u8 d, u8 h = 0, u8 mi = 0, u8 s = 0) { return {s, mi, h, 0, d, mo, y}; }
u32 CounterOf(t_hclk_Date_Time t) {
  u32 c = 0;
  hclk2_0ConvertTimeToCounter(&t, &c);
  return c;
}
std::string Str(const t_hclk_Date_Time& t) {
  char b[40];
  std::snprintf(b, sizeof b, "%04u-%02u-%02u %02u:%02u:%02u w%u", t.v_Year, t.v_Month, t.v_Date, t.v_Hour,
                t.v_Minute, t.v_Second, t.v_Weekday);
  return b;
}
// The converter keeps its last result and may step on from it, so what a call exercises depends on
// the call before; hclk2_9ResetConversion forces a full conversion.
std::string Read(u32 c) {
  t_hclk_Date_Time t;
  hclk2_1ConvertCounterToTime(c, &t);
  return Str(t);
}

TEST(ClockCounter, ConversionsBothWays) {
  hclk2_9ResetConversion();
  EXPECT_EQ(CounterOf(Dt(2007, 1, 1)), 0u);
  // 2007 has 365 days of 86400 s, which makes 31536000.
  EXPECT_EQ(CounterOf(Dt(2008, 1, 1)), 31536000u);
  EXPECT_EQ(Read(0), "2007-01-01 00:00:00 w1");
  EXPECT_EQ(Read(31536000), "2008-01-01 00:00:00 w2");
  // 2008-02-29 23:59:59 plus one second, by a step and in full.
  const u32 c = CounterOf(Dt(2008, 2, 29, 23, 59, 59));
  EXPECT_EQ(Read(c), "2008-02-29 23:59:59 w5");
  EXPECT_EQ(Read(c + 1), "2008-03-01 00:00:00 w6");  // step of 1 s
  hclk2_9ResetConversion();
  EXPECT_EQ(Read(c + 1), "2008-03-01 00:00:00 w6");  // in full
  EXPECT_EQ(Read(c + 1 + 3601), "2008-03-01 01:00:01 w6");
  // 2003 is kept as 2043 and read as 2003; 2047 stays 2047.
  EXPECT_EQ(Read(CounterOf(Dt(2043, 6, 1, 12))), "2003-06-01 12:00:00 w0");
  // 2047 is the first year past the shifted range 2040-2046, so it has to come back unchanged.
  EXPECT_EQ(Read(CounterOf(Dt(2047, 1, 1))), "2047-01-01 00:00:00 w2");
  EXPECT_EQ(Read(CounterOf(Dt(2046, 12, 31, 23, 59, 59)) + 1), "2047-01-01 00:00:00 w2");  // by a step too
  EXPECT_EQ(Read(CounterOf(Dt(2099, 12, 31, 23, 59, 59))), "2099-12-31 23:59:59 w4");
  // The counter's top value and anything above it read as the last second of 2099 instead of
  // wrapping.
  EXPECT_EQ(Read(HCL_COUNTER_MAX), "2099-12-31 23:59:59 w4");
  EXPECT_EQ(Read(0xFFFFFFFF), "2099-12-31 23:59:59 w4");

  EXPECT_EQ(hcl_55DateXXXXToXX(2003), 3);
  EXPECT_EQ(hcl_55DateXXXXToXX(1999), 99);
  // 255 comes back as it is, so the function is not a plain remainder by 100, which would give 55.
  EXPECT_EQ(hcl_55DateXXXXToXX(255), 255);
  EXPECT_EQ(hcl_56DateXXToXXXX(7), 2007);
  EXPECT_EQ(hcl_56DateXXToXXXX(99), 1999);
  // Year 120, month 13, date 0, hour 24 and minute 60 are all out of range; the result falls back
  // to 2000-01-01 00:00.
  const t_gda_DateBitField b = hcl_54DateTimeToBitField({120, 13, 0, 0, 24, 60, 0});
  EXPECT_EQ(b.Value(), gda_MakeDate(2000, 1, 1, 0, 0).Value());
}

// Checks each time in three ways: date to counter, counter to date in full, and counter to date by
// a step from an earlier time.
TEST(ClockCounter, AgainstPythonForRandomTimes) {
  if (std::system("command -v python3 >/dev/null 2>&1") != 0) GTEST_SKIP() << "python3 not installed";
  // The fixed seed makes a failing time come up again on the next run. Python counts Monday as 0,
  // so the script shifts the weekday to Sunday as 0. The range ends just before 2100, the last
  // year the clock can show being 2099.
  FILE* f = popen(
      "python3 -c 'import datetime, random\n"
      "random.seed(2007)\n"
      "o = datetime.datetime(2007, 1, 1)\n"
      "for i in range(20000):\n"
      "    s = random.randrange(int((datetime.datetime(2100, 1, 1) - o).total_seconds()))\n"
      "    t = o + datetime.timedelta(seconds=s)\n"
      "    print(s, t.year, t.month, t.day, t.hour, t.minute, t.second, (t.weekday() + 1) % 7)'",
      "r");
  ASSERT_NE(f, nullptr);
  unsigned s, y, mo, d, h, mi, se, w, n = 0, bad = 0;
  // The loop ends at the first line without eight numbers, so output that breaks off early shows
  // up in the check of n below.
  while (std::fscanf(f, "%u %u %u %u %u %u %u %u", &s, &y, &mo, &d, &h, &mi, &se, &w) == 8) {
    ++n;
    char want[40];
    std::snprintf(want, sizeof want, "%04u-%02u-%02u %02u:%02u:%02u w%u", y, mo, d, h, mi, se, w);
    const bool chipYears = y >= 2040 && y <= 2046;  // read as 2000-2006
    // This direction holds for 2040-2046 too, because those are the years the counter really
    // stores.
    bool ok = CounterOf(Dt(static_cast<u16>(y), static_cast<u8>(mo), static_cast<u8>(d), static_cast<u8>(h),
                           static_cast<u8>(mi), static_cast<u8>(se))) == s;
    hclk2_9ResetConversion();
    const std::string full = Read(s);
    std::string step;
    // Below 3600 the start of the step would fall under zero and wrap: 100 - 1 - 100 is -1.
    if (s >= 3600) {
      hclk2_9ResetConversion();
      // Puts the converter on the last second of the previous hour, so the step crosses an hour
      // and is 1 to 3600 s long. For s = 7265 it reads 7199 first and then steps 66 s.
      Read(s - 1 - s % 3600);
      step = Read(s);
    } else {
      step = full;
    }
    if (!chipYears) ok = ok && full == want && step == want;
    // Read as 2000-2006, with those years' weekdays.
    if (chipYears) ok = ok && full == step && full.substr(4, 15) == std::string(want).substr(4, 15);
    // Every mismatch is counted, but only the first nine are printed.
    if (!ok && ++bad < 10) ADD_FAILURE() << s << ": " << want << " full " << full << " step " << step;
  }
  pclose(f);
  EXPECT_EQ(n, 20000u);
  EXPECT_EQ(bad, 0u);
}

// Runs the clock process in task 11 against the simulated chip, with recorders in place of its
// clients. Tests set the chip counter first, then call Start, then send requests and let simulated
// time pass with rtktest_RunFor before looking at the answers.
class Clock : public ChipTest {
 protected:
  enum : u8 { LINE_CHIP = 20 };
  void SetUp() override {
    ChipTest::SetUp();
    // The recorded messages and the converter's last result are globals that outlive a test, so
    // both are cleared here.
    g_Mmi.clear();
    hclk2_9ResetConversion();
    v_heci_OwnTaskNbr = 22;
    rtktest_SetInterrupt(LINE_CHIP, 4, heci0_29InterruptFct);
    // Only the chip's change to active raises the line; its release does nothing.
    hostpmic_SetIntListener([](bool on) {
      if (on) hostcpu_RaiseLine(LINE_CHIP);
    });
    rap1_7Init();
    // The process is hosted with s_clk_INIT_CLK as its first state before its instance is created
    // and task 11 starts to run it.
    rtktest_HostProcess(PROCESS_CLK, s_clk_INIT_CLK);
    u8 vl_Instance = 0;
    Rtk05_3CreateProcessInstance(PROCESS_CLK, &vl_Instance);
    StartTask(11, 140, [] { Rtk05_1RunProcess(rtktest_TaskDescriptor(11)); });
    StartTask(15, 100, [] { Recorder(15); });
    StartTask(31, 90, [] { Recorder(31); });
  }
  // Sends as the MMI, so confirmations come back to recorder task 15. A request without a body can
  // leave out the argument, which then is a bare header.
  template <typename T = t_MsgHeader>
  static void ToClk(t_OperationType op, const T& body = T{}) {
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_MMI), rtk_MakeIdentity(0, PROCESS_CLK), op, body);
  }
  // The sender's identity is what marks the alarm's owner; the request itself carries only the
  // date.
  static void AlarmFrom(t_ProcessIdentity from, t_gda_DateBitField at) {
    t_clk_MobiAlarmSetupReq r{};
    r.s_DateTime = at;
    rtk_SendMsg(from, rtk_MakeIdentity(0, PROCESS_CLK), MOBI_CLK_ALARM_SETUP_REQ, r);
  }
  static void DeleteFrom(t_ProcessIdentity from) {
    rtk_SendMsg(from, rtk_MakeIdentity(0, PROCESS_CLK), MOBI_CLK_ALARM_DEL_REQ, t_MsgHeader{});
  }
  // Registers 10 to 13 hold the alarm counter, low byte first: 0x80, 0x33, 0xE1, 0x01 give
  // 0x01E13380, or 31536000. The top byte is widened before its shift so that a value from 0x80 up
  // does not reach the sign bit of an int.
  static u32 ChipAlarm() {
    return hostpmic_Peek(10) | hostpmic_Peek(11) << 8 | hostpmic_Peek(12) << 16 | u32{hostpmic_Peek(13)} << 24;
  }
  // Alarm indications so far, as "owner process/instance hh:mm".
  static std::vector<std::string> AlarmsSeen() {
    std::vector<std::string> v;
    for (const Seen& s : Of(MOBI_CLK_ALARM_EVENT_IND)) {
      const auto a = As<t_clk_MobiAlarmEventInd>(s).Alarm;
      char b[32];
      std::snprintf(b, sizeof b, "%u/%u %02u:%02u", rtk_IdentityProcess(s.v_To), rtk_IdentityInstance(s.v_To),
                    a.time.hrs, a.time.mins);
      v.push_back(b);
    }
    return v;
  }
  // Start of the given type; the chip's interrupt masks as the start
  // sequence leaves them (all masked but the alarm when vp_AlarmOn).
  void Start(u8 vp_Type, bool vp_AlarmOn = false) {
    // 0xF7 has only bit 0x08 clear, which is HCL_SOURCE_ALARM; a set bit masks its source.
    u8 vl_Mask = vp_AlarmOn ? 0xF7 : 0xFF;
    hostpmic_Poke(15, vl_Mask);
    // The software copy has to agree with register 15, as it would after the real start sequence.
    v_heci_InterruptMaskRegisterCopy[0] = vl_Mask;
    t_clk_InitReq sl_Req{};
    sl_Req.v_Init = vp_Type;
    rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_ENV), rtk_MakeIdentity(0, PROCESS_CLK), CLK_INIT_REQ, sl_Req);
    // Two simulated seconds pass here, which is why the counter checks after a start allow a
    // margin of 5 s.
    rtktest_RunFor(2000 * MS);
  }
  // The state is the address of its table, so tests compare pointers with s_clk_ALARM and
  // s_clk_NOALARM.
  static const t_OperationDescriptor* State() {
    const t_OperationDescriptor* s = nullptr;
    Rtk05_13GetCurrentInstanceState(PROCESS_CLK, 0, &s);
    return s;
  }
  // Writes the block behind the clock's back, in the RAM image. The tests follow it with
  // RTC_INIT_REQ so that the clock takes the list up.
  static void StoreAlarm(u8 slot, RTC_Alarm_t a) {
    u8 b[HEE_ALARM_BYTES];
    hcl_EncodeAlarm(a, b);
    std::memcpy(hfd2_30ReadBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + slot)), b, sizeof b);
  }
  static RTC_Alarm_t Stored(u8 slot) {
    RTC_Alarm_t a;
    hcl_DecodeAlarm(hfd2_30ReadBlockNameInRamImage(static_cast<u16>(RTC_ALARM_BLOCK + slot)), &a);
    return a;
  }
  // Builds an enabled alarm with the weekday worked out from the date. The argument days is a set
  // of RTC_DayMask bits and is used for weekly alarms only; the others leave it 0.
  static RTC_Alarm_t Alarm(u8 mode, u8 index, u16 y, u8 mo, u8 d, u8 h, u8 mi, u8 days = 0) {
    RTC_Alarm_t a{};
    a.date.year = y;
    a.date.month = mo;
    a.date.day = d;
    a.date.weekday = org_GetWhatDay(y, mo, d);
    a.time.hrs = h;
    a.time.mins = mi;
    a.enable = 1;
    a.mode = mode;
    a.descIndex = index;
    a.DayOfAlarm = days;
    return a;
  }
};

TEST_F(Clock, PowerOnAfterAChipResetSetsTheDefaultDate) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2040, 1, 1)));  // reads 2000-01-01 00:00, a Saturday
  Start(1);
  EXPECT_EQ(State(), s_clk_NOALARM);
  // The tests see v_ClkInitState as 0 after the default date, 1 after a restored time, 2 when the
  // chip was already running, and 255 after a date set-up.
  EXPECT_EQ(v_ClkInitState, 0);
  EXPECT_EQ(v_hclock_RTC_Reset_state, 1);
  EXPECT_LT(hostpmic_RtcCounter(), 5u);  // 2007-01-01 00:00 and the seconds since
  // s_clk_DateTimeCurrent holds the year in two digits, s_RTC_Date in four.
  EXPECT_EQ(s_clk_DateTimeCurrent.v_Year, 7);
  EXPECT_EQ(s_RTC_Date.year, 2007);
  EXPECT_EQ(s_RTC_Date.weekday, 1);
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Clock, ErrorRestartAfterAChipResetRestoresTheKeptTime) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2040, 1, 1)));
  // This structure starts with the year, unlike the one Dt fills: 2010-05-06 07:08, with weekday
  // and seconds 0.
  s_clk_DateTimeCurrent = {10, 5, 6, 0, 7, 8, 0};
  Start(0, true);
  // No alarm is stored; the state follows from the alarm source that Start left unmasked.
  EXPECT_EQ(State(), s_clk_ALARM);
  EXPECT_EQ(v_ClkInitState, 1);
  const u32 c = hostpmic_RtcCounter();
  EXPECT_GE(c, CounterOf(Dt(2010, 5, 6, 7, 8)));
  EXPECT_LT(c, CounterOf(Dt(2010, 5, 6, 7, 8)) + 5);
}

TEST_F(Clock, StartKeepsARunningClockAndAnswersTime) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 9, 30, 10)));
  ToClk(MOBI_CLK_TIME_DATE_REQ);  // deferred until the start is done
  Start(1);
  EXPECT_EQ(State(), s_clk_NOALARM);
  EXPECT_EQ(v_ClkInitState, 2);
  EXPECT_EQ(s_clk_DateTimeCurrent.v_Minute, 30);
  const auto cnf = Of(MOBI_CLK_TIME_DATE_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  const auto m = As<t_clk_MobiTimeDateCnf>(cnf[0]);
  // The bit field has no seconds, so the two seconds of the start after 09:30:10 do not matter.
  EXPECT_EQ(m.s_DateTime.Value(), gda_MakeDate(2012, 7, 14, 9, 30).Value());
  EXPECT_EQ(m.v_DateTimeSet, 1);
  EXPECT_EQ(cnf[0].v_From, PROCESS_CLK);
}

TEST_F(Clock, SetUpThroughTheRouterAndYear2003KeptAs2043) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 9, 30)));
  Start(1);
  t_clk_MobiTimeDateSetupReq r{};
  // 2003 lies before the counter's origin of 2007, so the chip must hold 2043 while every answer
  // still says 2003.
  r.s_DateTime = gda_MakeDate(2003, 6, 1, 12, 0);
  r.s_TimeZone = gda_MakeZone(false, 22);
  ToClk(MOBI_CLK_TIME_DATE_SETUP_REQ, r);
  rtktest_RunFor(500 * MS);
  const auto cnf = Of(MOBI_CLK_TIME_DATE_SETUP_CNF);
  ASSERT_EQ(cnf.size(), 1u);
  const auto m = As<t_clk_MobiTimeDateSetupCnf>(cnf[0]);
  EXPECT_EQ(m.s_DateTime.Value(), r.s_DateTime.Value());
  EXPECT_EQ(m.v_DateTimeModify, 1);
  // The delta is the new zone less the old one, which was 0 here.
  EXPECT_EQ(m.s_TimeZoneDelta.v_Byte, 22);
  EXPECT_EQ(hfd2_30ReadBlockNameInRamImage(HCL_TIME_ZONE_BLOCK)[0], 22);
  EXPECT_EQ(v_ClkInitState, 255);
  const u32 c = hostpmic_RtcCounter();
  EXPECT_GE(c, CounterOf(Dt(2043, 6, 1, 12)));
  EXPECT_LT(c, CounterOf(Dt(2043, 6, 1, 12)) + 5);
  ToClk(MOBI_CLK_TIME_DATE_REQ);
  rtktest_RunFor(100 * MS);
  const auto now = Of(MOBI_CLK_TIME_DATE_CNF);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(As<t_clk_MobiTimeDateCnf>(now[0]).s_DateTime.Value(), gda_MakeDate(2003, 6, 1, 12, 0).Value());
  EXPECT_EQ(As<t_clk_MobiTimeDateCnf>(now[0]).s_TimeZone.v_Byte, 22);

  // An invalid date is answered with the current ones; nothing changes.
  r.s_DateTime = gda_MakeDate(2007, 2, 29, 12, 0);
  // 2007 is not a leap year, so 29 February is refused.
  ToClk(MOBI_CLK_TIME_DATE_SETUP_REQ, r);
  rtktest_RunFor(100 * MS);
  const auto err = Of(MOBI_CLK_TIME_DATE_SETUP_ERR);
  ASSERT_EQ(err.size(), 1u);
  EXPECT_EQ(As<t_clk_MobiTimeDateSetupErr>(err[0]).s_DateTime.Value(), gda_MakeDate(2003, 6, 1, 12, 0).Value());
  // The refused date left the counter where the earlier set-up put it.
  EXPECT_LT(hostpmic_RtcCounter(), CounterOf(Dt(2043, 6, 1, 12)) + 5);
}

TEST_F(Clock, MinuteCheckReportsAPastOneShotOnceAndRecordsIt) {
  // Ten seconds before 09:31: the start and the list request use about two, and the two runs of 5
  // s below carry the clock past the minute and the timer's delay.
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 9, 30, 50)));
  Start(1);
  StoreAlarm(hcl_AlarmSlot(3, 2), Alarm(3, 2, 2012, 7, 14, 9, 31));
  StoreAlarm(hcl_AlarmSlot(4, 0), Alarm(4, 0, 2012, 7, 15, 8, 0));
  ToClk(RTC_INIT_REQ);
  rtktest_RunFor(200 * MS);
  EXPECT_EQ(State(), s_clk_ALARM);
  EXPECT_TRUE(Of(MOBI_CLK_ALARM_EVENT_IND).empty());
  // The chip alarm holds the earliest one: 09:31.
  EXPECT_EQ(hostpmic_Peek(10) | hostpmic_Peek(11) << 8 | hostpmic_Peek(12) << 16 | u32{hostpmic_Peek(13)} << 24,
            CounterOf(Dt(2012, 7, 14, 9, 31)));
  // The minute source at 09:31, then timer 0x215B (1.5 s).
  rtktest_RunFor(5000 * MS);
  rtktest_RunFor(5000 * MS);
  const auto ev = Of(MOBI_CLK_ALARM_EVENT_IND);
  ASSERT_EQ(ev.size(), 1u);
  const auto ind = As<t_clk_MobiAlarmEventInd>(ev[0]);
  EXPECT_EQ(ind.Alarm.mode, 3);
  EXPECT_EQ(ind.Alarm.time.mins, 31);
  EXPECT_EQ(Stored(hcl_AlarmSlot(3, 2)).mode, RTC_MODE_EMPTY);
  // Slot 0 keeps the alarm reported last, marked RTC_MODE_LAST, while its own slot is emptied.
  const RTC_Alarm_t last = Stored(0);
  EXPECT_EQ(last.mode, RTC_MODE_LAST);
  EXPECT_EQ(last.time.hrs, 9);
  EXPECT_EQ(last.time.mins, 31);
  // A minute later: nothing more; the next chip alarm is tomorrow's 08:00.
  rtktest_RunFor(60000 * MS);
  EXPECT_EQ(Of(MOBI_CLK_ALARM_EVENT_IND).size(), 1u);
  EXPECT_EQ(hostpmic_Peek(10) | hostpmic_Peek(11) << 8 | hostpmic_Peek(12) << 16 | u32{hostpmic_Peek(13)} << 24,
            CounterOf(Dt(2012, 7, 15, 8, 0)));
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Clock, WeeklyAlarmMovesToItsNextDay) {
  // 2012-07-14 is a Saturday (6); 10:00 has passed.
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 11, 0, 10)));
  Start(1);
  // The mask index is the weekday number, 6 for Saturday and 1 for Monday.
  const u8 kSat = RTC_DayMask[6], kMon = RTC_DayMask[1];
  // Four cases at 11:00: weekly on two days, weekly on one day, weekly but still ahead, and daily.
  // Slots 1, 2 and 4 are due.
  StoreAlarm(1, Alarm(1, 0, 2012, 7, 14, 10, 0, kSat | kMon));
  StoreAlarm(2, Alarm(1, 1, 2012, 7, 14, 10, 0, kSat));
  StoreAlarm(3, Alarm(1, 2, 2012, 7, 14, 12, 0, kSat));
  StoreAlarm(4, Alarm(2, 3, 2012, 7, 14, 10, 0));
  ToClk(RTC_INIT_REQ);
  rtktest_RunFor(300 * MS);
  // Slot 1 was due (10:00 today): reported, and the check stops there.
  ASSERT_EQ(Of(MOBI_CLK_ALARM_EVENT_IND).size(), 1u);
  EXPECT_EQ(Stored(1).date.day, 16);  // Monday
  // The next check (the following minute) moves the others.
  ToClk(RTC_CURCLK_REQ);
  rtktest_RunFor(300 * MS);
  ToClk(RTC_CURCLK_REQ);
  rtktest_RunFor(300 * MS);
  // Two alarms were still due after the first check. If each check ends at its first due alarm,
  // two more deal with them, and this third one shows that nothing is reported twice.
  ToClk(RTC_CURCLK_REQ);
  rtktest_RunFor(300 * MS);
  EXPECT_EQ(Stored(2).date.day, 21);  // only Saturday: a week on
  EXPECT_EQ(Stored(3).date.day, 14);  // today, still ahead
  EXPECT_EQ(Stored(4).date.day, 15);  // daily: tomorrow
  EXPECT_EQ(Of(MOBI_CLK_ALARM_EVENT_IND).size(), 3u);  // slots 2 and 4 were due as well
}

TEST_F(Clock, OrganiserCallsAndUnknownMessages) {
  Start(1);
  RTC_Alarm_t a = Alarm(5, 3, 2013, 1, 2, 3, 4);
  RTC_AddAlarm(&a);
  // Mode 5, index 3 lies in slot 58. The alarm must appear both in the stored block and in
  // AlarmListArray.
  EXPECT_EQ(Stored(58).mode, 5);
  EXPECT_EQ(AlarmListArray[58].time.mins, 4);
  a.mode = 0;
  RTC_AddAlarm(&a);  // mode 0: nothing
  RTC_RemoveAlarm(5, 3);
  EXPECT_EQ(Stored(58).mode, 0);
  // Index 3 of mode 1 is the snooze slot. Mode 6 ends at index 24 in slot 104, and index 25 gives
  // 255, meaning no slot.
  EXPECT_EQ(hcl_AlarmSlot(1, 3), RTC_SNOOZE_SLOT);
  EXPECT_EQ(hcl_AlarmSlot(6, 24), 104);
  EXPECT_EQ(hcl_AlarmSlot(6, 25), 255);
  ToClk(0x2108);  // MOBI_CLK_ADD_MIN_REQ has no row
  rtktest_RunFor(100 * MS);
  // The message falls to DEFAULT_ROW, and hcl_00Error reports HCL_ERR_UNEXPECTED without stopping
  // the clock.
  EXPECT_TRUE(Reported(DIN_GD_NON_BLOCKING, 0x3E0100FF));
}

// The first argument is the instance, so kSmo and kSmo1 are two clients of the same process.
const t_ProcessIdentity kSmo = rtk_MakeIdentity(0, PROCESS_SMO), kSmo1 = rtk_MakeIdentity(1, PROCESS_SMO),
                        kPb = rtk_MakeIdentity(0, PROCESS_SMPB);
// Uses the same format as AlarmsSeen, so that the strings can be compared directly.
std::string Owner(t_ProcessIdentity id, u8 hh, u8 mm) {
  char b[32];
  std::snprintf(b, sizeof b, "%u/%u %02u:%02u", rtk_IdentityProcess(id), rtk_IdentityInstance(id), hh, mm);
  return b;
}

// Three alarms compete for the single chip alarm: the organiser's at 10:01, the list's at 10:02
// and the phonebook's at 10:04. The chip must always hold the earliest one left.
TEST_F(Clock, ClientsAndTheListShareTheChipAndEachOwnerHearsOnlyItsOwn) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 9, 59, 50)));
  Start(1);
  StoreAlarm(hcl_AlarmSlot(3, 0), Alarm(3, 0, 2012, 7, 14, 10, 2));  // the MMI's alarm clock
  ToClk(RTC_INIT_REQ);
  AlarmFrom(kSmo, gda_MakeDate(2012, 7, 14, 10, 1));
  AlarmFrom(kPb, gda_MakeDate(2012, 7, 14, 10, 3));
  AlarmFrom(kPb, gda_MakeDate(2012, 7, 14, 10, 4));  // replaces 10:03
  rtktest_RunFor(300 * MS);
  EXPECT_EQ(State(), s_clk_ALARM);
  EXPECT_EQ(ChipAlarm(), CounterOf(Dt(2012, 7, 14, 10, 1)));
  // Minute by minute: who has heard what, and the chip alarm then.
  const struct {
    // a_Heard is cumulative. At 10:03 it does not grow, because the phonebook's second request
    // replaced that time.
    u8 v_Minute;
    std::vector<std::string> a_Heard;
    u32 v_Chip;
  } k_Steps[] = {
      {1, {Owner(kSmo, 10, 1)}, CounterOf(Dt(2012, 7, 14, 10, 2))},
      {2, {Owner(kSmo, 10, 1), Owner(rtk_MakeIdentity(0, PROCESS_MMI), 10, 2)}, CounterOf(Dt(2012, 7, 14, 10, 4))},
      {3, {Owner(kSmo, 10, 1), Owner(rtk_MakeIdentity(0, PROCESS_MMI), 10, 2)}, CounterOf(Dt(2012, 7, 14, 10, 4))},
      {4, {Owner(kSmo, 10, 1), Owner(rtk_MakeIdentity(0, PROCESS_MMI), 10, 2), Owner(kPb, 10, 4)}, HCL_CLEARED_ALARM},
  };
  for (const auto& st : k_Steps) {
    // The minute source, then timer 0x215B (1.5 s).
    const u32 vl_Target = CounterOf(Dt(2012, 7, 14, 10, st.v_Minute, 5));
    // Runs up to second 5 of the minute, late enough for the 1.5 s timer. The difference is
    // unsigned, so the target has to lie ahead; it is widened to u64 before being scaled to
    // simulated time.
    rtktest_RunFor(u64{vl_Target - hostpmic_RtcCounter()} * 1000 * MS);
    EXPECT_EQ(AlarmsSeen(), st.a_Heard) << "10:0" << int{st.v_Minute};
    EXPECT_EQ(ChipAlarm(), st.v_Chip) << "10:0" << int{st.v_Minute};
  }
  EXPECT_EQ(din3_GdReportCount(), 0u);
}

TEST_F(Clock, ClientAlarmRequests) {
  const t_gda_DateBitField k1020 = gda_MakeDate(2012, 7, 14, 10, 20), k1030 = gda_MakeDate(2012, 7, 14, 10, 30);
  // Month 13 makes the date invalid, but its value is not 0, so the loop below sends it as a
  // request and not as a deletion.
  t_gda_DateBitField vl_Bad = k1030;
  vl_Bad.SetMonth(13);
  // Each case starts without client alarms. In the last one the fifth client asks for 10:20,
  // earlier than the four others; the chip staying at 10:30 shows that the request was refused.
  const struct Case {
    const char* p_Name;
    std::vector<std::pair<t_ProcessIdentity, t_gda_DateBitField>> a_Requests;  // date 0: delete
    u32 v_Chip;
    std::vector<std::string> a_Heard;
  } k_Cases[] = {
      {"the later of two clients waits", {{kSmo, k1030}, {kPb, k1020}}, CounterOf(Dt(2012, 7, 14, 10, 20)), {}},
      {"a refused date keeps the previous", {{kSmo, k1030}, {kSmo, vl_Bad}}, CounterOf(Dt(2012, 7, 14, 10, 30)), {}},
      {"a deletion keeps the other client's",
       {{kSmo, k1030}, {kPb, k1020}, {kPb, {}}},
       CounterOf(Dt(2012, 7, 14, 10, 30)),
       {}},
      {"the last deletion clears the chip", {{kSmo, k1030}, {kSmo, {}}}, HCL_CLEARED_ALARM, {}},
      {"instances are clients of their own", {{kSmo, k1030}, {kSmo1, k1020}}, CounterOf(Dt(2012, 7, 14, 10, 20)), {}},
      {"a past alarm is reported at once",
       {{kSmo, gda_MakeDate(2012, 7, 14, 9, 0)}},
       HCL_CLEARED_ALARM,
       {Owner(kSmo, 9, 0)}},
      {"a fifth client finds no room",
       {{kSmo, k1030},
        {kSmo1, k1030},
        {kPb, k1030},
        {rtk_MakeIdentity(1, PROCESS_SMPB), k1030},
        {rtk_MakeIdentity(0, PROCESS_IRMC), k1020}},
       CounterOf(Dt(2012, 7, 14, 10, 30)),
       {}},
  };
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 10, 0, 10)));
  // Sent during the start: they wait and keep their order.
  AlarmFrom(kSmo, k1020);
  // If the saved messages were taken out of order, this deletion could come before its alarm, and
  // the chip would then hold 10:20 instead of 10:30.
  DeleteFrom(kSmo);
  AlarmFrom(kPb, k1030);
  Start(1);
  EXPECT_EQ(ChipAlarm(), CounterOf(Dt(2012, 7, 14, 10, 30)));
  EXPECT_EQ(State(), s_clk_ALARM);
  for (const Case& c : k_Cases) {
    SCOPED_TRACE(c.p_Name);
    g_Mmi.clear();
    // Clears what the start or the previous case left, going by the clock's own table and deleting
    // in the name of each owner.
    for (const t_hcl_ClientAlarm& a : a_hcl_ClientAlarm)
      if (a.v_Used) DeleteFrom(a.v_Owner);
    rtktest_RunFor(100 * MS);
    for (const auto& [from, at] : c.a_Requests) {
      if (at.Value() == 0)
        DeleteFrom(from);
      else
        AlarmFrom(from, at);
    }
    rtktest_RunFor(200 * MS);
    EXPECT_EQ(ChipAlarm(), c.v_Chip);
    // The state has to follow the chip: s_clk_NOALARM exactly when no alarm is programmed.
    EXPECT_EQ(State(), c.v_Chip == HCL_CLEARED_ALARM ? s_clk_NOALARM : s_clk_ALARM);
    EXPECT_EQ(AlarmsSeen(), c.a_Heard);
  }
}

TEST_F(Clock, DateOrZoneSetUpReachesTheStoreAndMayMakeAnAlarmDue) {
  hostpmic_SetRtcCounter(CounterOf(Dt(2012, 7, 14, 10, 0, 10)));
  Start(1);
  AlarmFrom(kSmo, gda_MakeDate(2012, 7, 14, 11, 0));
  rtktest_RunFor(100 * MS);
  // The zone starts at 0, so the deltas expected below are 0 for the first step and 4 for the
  // second.
  hfd2_30ReadBlockNameInRamImage(HCL_TIME_ZONE_BLOCK)[0] = 0;
  // The router gives the store (registered) the confirmation as the change
  // indication; the MMI, which asked, has the confirmation only.
  const struct {
    // Each step builds on the date and zone left by the one before. The first asks for 10:00 while
    // the clock is some seconds past it, which counts as no change but is still indicated.
    t_gda_DateBitField s_Date;
    u8 v_Zone;
    bool v_Valid;
    u8 v_Modify, v_Delta;
  } k_Steps[] = {
      {gda_MakeDate(2012, 7, 14, 10, 0), 0, true, 0, 0},   // no change
      {gda_MakeDate(2012, 7, 14, 10, 0), 4, true, 1, 4},   // zone only
      {gda_MakeDate(2012, 7, 14, 12, 0), 4, true, 1, 0},   // time only: 11:00 is past
      {gda_MakeDate(2012, 2, 30, 12, 0), 4, false, 0, 0},  // refused
  };
  size_t vl_Expected = 0;
  for (const auto& st : k_Steps) {
    t_clk_MobiTimeDateSetupReq r{};
    r.s_DateTime = st.s_Date;
    r.s_TimeZone = gda_MakeZone(false, st.v_Zone);
    ToClk(MOBI_CLK_TIME_DATE_SETUP_REQ, r);
    rtktest_RunFor(300 * MS);
    const auto ind = Of(MOBI_CLK_TIME_DATE_SETUP_IND);
    // A valid step adds one indication and a refused one adds none.
    vl_Expected += st.v_Valid;
    ASSERT_EQ(ind.size(), vl_Expected);
    // After a refusal the last indication belongs to the step before, so there is nothing new to
    // compare.
    if (!st.v_Valid) continue;
    EXPECT_EQ(ind.back().v_To, kSmo);
    const auto m = As<t_clk_MobiTimeDateSetupInd>(ind.back());
    EXPECT_EQ(m.s_DateTime.Value(), st.s_Date.Value());
    EXPECT_EQ(m.s_TimeZone.v_Byte, st.v_Zone);
    EXPECT_EQ(m.s_TimeZoneDelta.v_Byte, st.v_Delta);
    EXPECT_EQ(m.v_DateTimeModify, st.v_Modify);
  }
  // Moving the time from 10:00 to 12:00 made the 11:00 alarm due; it is reported to its owner
  // once, and the chip is left cleared.
  EXPECT_EQ(AlarmsSeen(), std::vector<std::string>{Owner(kSmo, 11, 0)});
  EXPECT_EQ(ChipAlarm(), HCL_CLEARED_ALARM);
}

}  // namespace
