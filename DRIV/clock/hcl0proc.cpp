// The clock process: start, minute treatment, date and zone set-up, time
// requests and the chip alarm request.
#include <cstring>

#include "din3gd.h"
#include "hcl9int.h"
#include "heci.h"
#include "henmsg.h"
#include "hfda.h"
#include "org.h"
#include "rapi.h"
#include "trace.h"

// Runs the clock process as a set of treatments, each taking a received object and returning
// either an operation table or null. Most paths first refresh two shared forms of the current
// time, s_clk_DateTimeCurrent and the records s_RTC_Date and s_RTC_Time. The alarm functions
// compare against the records, so these must be up to date before a check. Programming the chip's
// alarm comes last, once due alarms have been sent and dropped.
DIN_PROTECTED_RAM t_ClkDateTime s_clk_DateTimeCurrent;
RTC_Date_t s_RTC_Date;
RTC_Time_t s_RTC_Time;
u8 v_RtcInitFlag;
u8 v_clk_InitTypeResquested;
u8 v_ClkInitState;
u8 v_hcl_LeapYearOffset;
u8 v_hclock_RTC_Reset_state;

namespace {

enum : u32 { TICKS_RESET = 141, TICKS_MINUTE = 163, PRECISION = 10 };

void StartClkTimer(u16 vp_Op, u32 vp_Ticks) {
  RtkStartTimer(rtk_TimerIdentity(0, PROCESS_CLK, vp_Op), Rtk06_3DetermineTaskNumber(PROCESS_CLK), vp_Ticks, 0,
                PRECISION);
}

// Gives null for an object that is not a message. The request treatments use the result directly,
// so they must be reached by messages alone.
const t_MsgHeader* Message(const t_RtkObject* pp_Object) {
  return pp_Object->v_TypeOfObj == RTK_OBJ_MESSAGE ? pp_Object->u_ReceivedObj.p_MessageAddress : nullptr;
}

// A zone block that cannot be read counts as zone 0.
t_gda_TimeZone CurrentZone() {
  const u8* p = hfd2_30ReadBlockNameInRamImage(HCL_TIME_ZONE_BLOCK);
  return {p != nullptr ? p[0] : u8{0}};
}

// File times come from the last time read or set.
void FileClock(t_ClkDateTime* pp_Now) { *pp_Now = s_clk_DateTimeCurrent; }

void SetNowRecords(const t_ClkDateTime& t) {
  // Two-digit years from 50 on belong to the 1900s: 99 gives 1999, 7 gives 2007.
  s_RTC_Date.year = static_cast<u16>(t.v_Year >= 50 ? 1900 + t.v_Year : 2000 + t.v_Year);
  s_RTC_Date.month = t.v_Month;
  s_RTC_Date.day = t.v_Date;
  s_RTC_Date.weekday = org_GetWhatDay(s_RTC_Date.year, t.v_Month, t.v_Date);
  s_RTC_Time.hrs = t.v_Hour;
  s_RTC_Time.mins = t.v_Minute;
  // Seconds are dropped, so alarms are compared by whole minutes.
  s_RTC_Time.seconds = 0;
  s_RTC_Time.hrs_12_24 = 0;
  s_RTC_Time.hrs_AM_PM = 0;
}

// The router delivers it to the requester and those registered.
template <typename T>
void AnswerByRouter(const t_MsgHeader* pp_Request, t_OperationType vp_Op, const T& vp_Body) {
  T* pl_Msg = rtk_NewMsg<T>();
  if (pl_Msg == nullptr) return;
  // The copy below overwrites the header that came with the new message, so its length is kept
  // aside and put back.
  const u16 vl_Length = pl_Msg->s_Header.v_Length;
  std::memcpy(static_cast<void*>(pl_Msg), &vp_Body, sizeof(T));
  pl_Msg->s_Header.v_Length = vl_Length;
  rap1_01SendAppiMessage(PROCESS_CLK, 0, rtk_IdentityProcess(pp_Request->s_Transmitter),
                         rtk_IdentityInstance(pp_Request->s_Transmitter), vp_Op, &pl_Msg->s_Header);
}

}  // namespace

// Refreshes both forms of the current time from the chip. The weekday and seconds in
// s_clk_DateTimeCurrent are left as they were.
void hcl_10ReadNow() {
  t_ClkDateTime sl_Now;
  hcl_06GetCurrentTimeAndDate(&sl_Now);
  s_clk_DateTimeCurrent.v_Year = sl_Now.v_Year;
  s_clk_DateTimeCurrent.v_Month = sl_Now.v_Month;
  s_clk_DateTimeCurrent.v_Date = sl_Now.v_Date;
  s_clk_DateTimeCurrent.v_Hour = sl_Now.v_Hour;
  s_clk_DateTimeCurrent.v_Minute = sl_Now.v_Minute;
  SetNowRecords(sl_Now);
}

const t_OperationDescriptor* hcl_00Error(t_RtkObject*) {
  din3_0GeneralDefense(DIN_GD_NON_BLOCKING, HCL_ERR_UNEXPECTED);
  return nullptr;
}

const t_OperationDescriptor* hcl_01Nothing(t_RtkObject*) { return nullptr; }

const t_OperationDescriptor* hcl_02InitReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = reinterpret_cast<const t_clk_InitReq*>(Message(pp_Object));
  v_hcl_LeapYearOffset = 1;
  v_clk_InitTypeResquested = pl_Req->v_Init;
  // Nothing else serves the clock's sources; they stay masked until enabled.
  v_heci_InterruptTreatmentFunction[2] = hcl_32RTCMinuteInterrupt;
  v_heci_InterruptTreatmentFunction[3] = hcl_31SendRtccAlarmInterruptInd;
  tffsal_SetClock(FileClock);
  hcl_ClearClientAlarms();
  StartClkTimer(OP_CLK_TIMER_RESET_IND, TICKS_RESET);
  // Only the records are refreshed here. s_clk_DateTimeCurrent must keep the time held over the
  // restart, because hcl_30ReadRegister may write it back to the chip.
  t_ClkDateTime sl_Now;
  hcl_06GetCurrentTimeAndDate(&sl_Now);
  SetNowRecords(sl_Now);
  return nullptr;
}

// Decides which time the clock goes on with after a start, and whether to continue with the alarm
// table. The minute source is off while this is settled and comes back on at the end.
const t_OperationDescriptor* hcl_30ReadRegister(t_RtkObject*) {
  hcl_42MinuteTick(false);
  t_ClkDateTime sl_Now;
  hcl_06GetCurrentTimeAndDate(&sl_Now);
  // A reset chip shows 2000-01-01 00:00, a Saturday. That is the first minute of 2040 in the
  // counter, from 1041379200 on, which ReadYear turns into 2000.
  v_hclock_RTC_Reset_state = sl_Now.v_Year == 0 && sl_Now.v_Month == 1 && sl_Now.v_Date == 1 &&
                             sl_Now.v_Hour == 0 && sl_Now.v_Minute == 0 && sl_Now.v_Day == 6;
  const t_OperationDescriptor* pl_Next = s_clk_NOALARM;
  if (v_hclock_RTC_Reset_state && v_clk_InitTypeResquested == 1) {
    // The default, 2007-01-01 00:00, is counter value 0.
    t_ClkDateTime sl_Default{7, 1, 1, 0, 0, 0, 0};
    hcl_50DateTimeSetInRegisters(&sl_Default);
    v_ClkInitState = 0;
  } else {
    if (v_hclock_RTC_Reset_state) {
      // For other start types the last time read or set is written back, so the clock resumes from
      // there without the time that passed in between.
      t_ClkDateTime sl_Kept = s_clk_DateTimeCurrent;
      hcl_50DateTimeSetInRegisters(&sl_Kept);
    } else {
      s_clk_DateTimeCurrent = sl_Now;
    }
    u8 vl_Mask = 0;
    hcl_34ReadRTCRegister(HCL_REG_MASK, &vl_Mask, 1);
    tra1_3trace(PROCESS_CLK, "MC_CLK_ALARM_ENABLED");
    tra1_3trace(PROCESS_CLK, "vl_Int1CtrlRegister, %x", vl_Mask);
    // A clear mask bit means that the alarm source is enabled.
    if ((vl_Mask & HCL_SOURCE_ALARM) == 0) {
      v_ClkInitState = 1;
      pl_Next = s_clk_ALARM;
    } else {
      v_ClkInitState = 2;
    }
  }
  SetNowRecords(s_clk_DateTimeCurrent);
  hcl_42MinuteTick(true);
  return pl_Next;
}

// The order matters: the time is read first, a passed chip alarm is cleared, and the list is
// reloaded before it is checked. The last step is needed although RTC_AlarmChecker also programs
// the chip, since client alarms are dropped after it and it does nothing while v_RtcInitFlag is 0.
const t_OperationDescriptor* hcl_03MinuteTreatment(t_RtkObject*) {
  hcl_10ReadNow();
  RTC_ClearAlarm();
  RTC_AlarmInit();
  RTC_AlarmChecker();
  hcl_CheckClientAlarms();
  hcl_ProgramEarliestAlarm();
  return nullptr;
}

const t_OperationDescriptor* hcl_04MinuteTimer(t_RtkObject*) {
  const t_ProcessIdentity vl_Clk = rtk_MakeIdentity(0, PROCESS_CLK);
  rtk_SendMsg(vl_Clk, vl_Clk, CLK_RTCC_CLOCK_INTERRUPT_IND);
  return nullptr;
}

const t_OperationDescriptor* hcl_05RtcInitReq(t_RtkObject*) {
  // Set first: with the flag at 0, RTC_ClearAlarm and RTC_AlarmChecker return at once and
  // hcl_ProgramEarliestAlarm leaves out the list.
  v_RtcInitFlag = 1;
  hcl_10ReadNow();
  RTC_AlarmInit();
  RTC_ClearAlarm();
  RTC_AlarmChecker();
  hcl_CheckClientAlarms();
  hcl_ProgramEarliestAlarm();
  return nullptr;
}

// Checks the date, then answers with either the new setting or, on refusal, the current date and
// zone. The alarms are reloaded and checked in both cases.
const t_OperationDescriptor* hcl_07TimeDateSetupReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = reinterpret_cast<const t_clk_MobiTimeDateSetupReq*>(Message(pp_Object));
  const t_gda_DateBitField sl_New = pl_Req->s_DateTime;
  const t_gda_TimeZone sl_NewZone = pl_Req->s_TimeZone;
  // Read before the new zone is saved, because the answer carries the difference between the two.
  const t_gda_TimeZone sl_OldZone = CurrentZone();
  if (!gda3_08DateBitFieldValidity(&sl_New)) {
    t_clk_MobiTimeDateSetupErr sl_Err{};
    sl_Err.s_DateTime = hcl_54DateTimeToBitField(s_clk_DateTimeCurrent);
    sl_Err.s_TimeZone = sl_OldZone;
    AnswerByRouter(&pl_Req->s_Header, MOBI_CLK_TIME_DATE_SETUP_ERR, sl_Err);
  } else {
    const t_gda_DateBitField sl_Current = hcl_54DateTimeToBitField(s_clk_DateTimeCurrent);
    u8 vl_Modified = gda3_01DateTimeComparison(&sl_New, &sl_Current) != 0;
    // Weekday and seconds go in as 0: the conversion works out the weekday itself, and the counter
    // is set to the start of the minute.
    t_ClkDateTime sl_Set{hcl_55DateXXXXToXX(sl_New.Year()), sl_New.Month(), sl_New.Day(), 0, sl_New.Hour(),
                         sl_New.Minutes(), 0};
    hcl_50DateTimeSetInRegisters(&sl_Set);
    if (sl_NewZone.v_Byte != sl_OldZone.v_Byte) {
      hfd2_31SaveBlockNameInRamImage(HCL_TIME_ZONE_BLOCK, &sl_NewZone.v_Byte);
      vl_Modified = 1;
    }
    v_ClkInitState = 255;
    t_clk_MobiTimeDateSetupCnf sl_Cnf{};
    sl_Cnf.s_DateTime = sl_New;
    sl_Cnf.s_TimeZone = sl_NewZone;
    sl_Cnf.s_TimeZoneDelta = gda3_29DeltaTimeZone(sl_OldZone, sl_NewZone);
    sl_Cnf.v_DateTimeModify = vl_Modified;
    AnswerByRouter(&pl_Req->s_Header, MOBI_CLK_TIME_DATE_SETUP_CNF, sl_Cnf);
    SetNowRecords(sl_Set);
  }
  Org_ReloadAlarm();
  RTC_AlarmInit();
  RTC_ClearAlarm();
  // Slot 0 holds the record of the last alarm that went off. It is emptied before the check, which
  // may fill it again.
  RTC_DeleteAlarm(0);
  RTC_AlarmChecker();
  hcl_CheckClientAlarms();
  hcl_ProgramEarliestAlarm();
  return nullptr;
}

// Answers from the last time read or set without reading the chip, so the answer can lag behind
// the counter.
const t_OperationDescriptor* hcl_08TimeDateReq(t_RtkObject* pp_Object) {
  const t_MsgHeader* pl_Req = Message(pp_Object);
  t_clk_MobiTimeDateCnf sl_Cnf{};
  sl_Cnf.s_DateTime = hcl_54DateTimeToBitField(s_clk_DateTimeCurrent);
  sl_Cnf.s_TimeZone = CurrentZone();
  sl_Cnf.v_DateTimeSet = v_ClkInitState != 0;
  rtk_SendMsg(rtk_MakeIdentity(0, PROCESS_CLK), pl_Req->s_Transmitter, MOBI_CLK_TIME_DATE_CNF, sl_Cnf);
  return nullptr;
}

const t_OperationDescriptor* hcl_09AlarmSetupReq(t_RtkObject* pp_Object) {
  const auto* pl_Req = reinterpret_cast<const t_clk_MobiAlarmSetupReq*>(Message(pp_Object));
  if (pl_Req->s_Header.v_Length < sizeof(t_clk_MobiAlarmSetupReq)) {
    tra1_3trace(PROCESS_CLK, "hcl_09AlarmSetupReq: short request (%d bytes)", pl_Req->s_Header.v_Length);
    return nullptr;
  }
  // On a refused date or a full table nothing changes, and an earlier alarm of this owner stays in
  // force.
  hcl_SetClientAlarm(pl_Req->s_Header.s_Transmitter, pl_Req->s_DateTime);
  // With a fresh time, an alarm set for the current minute or earlier is sent straight away by the
  // check below.
  hcl_10ReadNow();
  hcl_CheckClientAlarms();
  hcl_ProgramEarliestAlarm();
  // The table follows the chip, not this request: another client or the list may still have an
  // alarm to come.
  return hcl_43ReadCounter(HCL_REG_ALARM) == HCL_CLEARED_ALARM ? s_clk_NOALARM : s_clk_ALARM;
}

// Programs from the last time read, since the clock is not read again here.
const t_OperationDescriptor* hcl_11AlarmDelReq(t_RtkObject* pp_Object) {
  hcl_DeleteClientAlarm(Message(pp_Object)->s_Transmitter);
  hcl_ProgramEarliestAlarm();
  return hcl_43ReadCounter(HCL_REG_ALARM) == HCL_CLEARED_ALARM ? s_clk_NOALARM : s_clk_ALARM;
}

// The treatment only starts a timer, so no chip access happens in it.
void hcl_32RTCMinuteInterrupt() { StartClkTimer(OP_CLK_TIMER_MIN_INT_DELAY_IND, TICKS_MINUTE); }

void hcl_31SendRtccAlarmInterruptInd() {
  u8 a[4];
  heci1_2ReadAccess(6, a, 4);
  t_clk_RtccAlarmInterruptInd sl_Ind{};
  sl_Ind.v_Year = 3;
  sl_Ind.v_Month = 8;
  sl_Ind.v_Date = 13;
  sl_Ind.v_Hour = 14;
  sl_Ind.v_Minute = 0;
  const t_ProcessIdentity vl_Clk = rtk_MakeIdentity(0, PROCESS_CLK);
  rtk_SendMsg(vl_Clk, vl_Clk, CLK_RTCC_ALARM_INTERRUPT_IND, sl_Ind);
}
