// The clock's state tables and constant tables.
#include "hcl9int.h"

// February stands at 28 days; the leap day is not in this table.
const u8 month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Days of a common year before each month, the running sum of month_days: March, index 2, gives 31
// + 28 = 59.
const u16 mon_days[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
// Indexed by weekday with Sunday as 0, so Saturday, 6, gives 0x40.
const u8 RTC_DayMask[8] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80};

// ROW names no next state, ROW_TO fixes one in the table, and ROW_RESULT leaves the choice to what
// the handler returns.
#define ROW(op, fn) {{fn}, nullptr, op}
#define ROW_TO(op, fn, next) {{fn}, next, op}
#define ROW_RESULT(op, fn) {{fn}, RTK_STATE_FROM_HANDLER, op}
#define DEFAULT_ROW {{hcl_00Error}, nullptr, RTK_OP_DEFAULT}

// Requests without a row here, such as MOBI_CLK_TIME_DATE_REQ, fall to the RTK_OP_SAVE row and are
// answered once the start is done.
const t_OperationDescriptor s_clk_INIT_CLK[] = {
    ROW(0x2140, hcl_02InitReq),  // CLK_INIT_REQ
    ROW_RESULT(OP_CLK_TIMER_RESET_IND, hcl_30ReadRegister),
    ROW(CLK_RTCC_CLOCK_INTERRUPT_IND, hcl_03MinuteTreatment),
    ROW(RTC_CURCLK_REQ, hcl_03MinuteTreatment),
    ROW(OP_CLK_TIMER_MIN_INT_DELAY_IND, hcl_04MinuteTimer),
    // MOBI_CLK_ALARM_DEL_REQ waits with the set-ups, so that their order holds.
    ROW(CLK_RTCC_ALARM_INTERRUPT_IND, hcl_01Nothing),
    ROW_TO(RTC_INIT_REQ, hcl_05RtcInitReq, s_clk_ALARM),
    {{.p_OpTypeToMemorize = nullptr}, nullptr, RTK_OP_SAVE},
    DEFAULT_ROW,
};

// With no alarm programmed, an alarm interrupt is unexpected and goes to hcl_00Error.
const t_OperationDescriptor s_clk_NOALARM[] = {
    ROW(MOBI_CLK_TIME_DATE_SETUP_REQ, hcl_07TimeDateSetupReq),
    ROW(CLK_RTCC_CLOCK_INTERRUPT_IND, hcl_03MinuteTreatment),
    ROW(RTC_CURCLK_REQ, hcl_03MinuteTreatment),
    ROW(OP_CLK_TIMER_MIN_INT_DELAY_IND, hcl_04MinuteTimer),
    ROW(MOBI_CLK_TIME_DATE_REQ, hcl_08TimeDateReq),
    ROW_RESULT(MOBI_CLK_ALARM_SETUP_REQ, hcl_09AlarmSetupReq),
    ROW_RESULT(MOBI_CLK_ALARM_DEL_REQ, hcl_11AlarmDelReq),
    ROW(CLK_RTCC_ALARM_INTERRUPT_IND, hcl_00Error),
    ROW_TO(RTC_INIT_REQ, hcl_05RtcInitReq, s_clk_ALARM),
    DEFAULT_ROW,
};

// The alarm interrupt uses up the programmed alarm, so its row leads back to s_clk_NOALARM.
const t_OperationDescriptor s_clk_ALARM[] = {
    ROW(MOBI_CLK_TIME_DATE_SETUP_REQ, hcl_07TimeDateSetupReq),
    ROW(CLK_RTCC_CLOCK_INTERRUPT_IND, hcl_03MinuteTreatment),
    ROW(RTC_CURCLK_REQ, hcl_03MinuteTreatment),
    ROW(OP_CLK_TIMER_MIN_INT_DELAY_IND, hcl_04MinuteTimer),
    ROW(MOBI_CLK_TIME_DATE_REQ, hcl_08TimeDateReq),
    ROW_RESULT(MOBI_CLK_ALARM_SETUP_REQ, hcl_09AlarmSetupReq),
    ROW_RESULT(MOBI_CLK_ALARM_DEL_REQ, hcl_11AlarmDelReq),
    ROW_TO(CLK_RTCC_ALARM_INTERRUPT_IND, hcl_01Nothing, s_clk_NOALARM),
    ROW(RTC_INIT_REQ, hcl_05RtcInitReq),
    DEFAULT_ROW,
};
