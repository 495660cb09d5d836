// The organiser's records as the PC companion reads and writes them over
// AT: the requests the organiser answers (confirmation = request + 1) and
// their bodies. Dates are day, month, year; times second, minute, hour.
#pragma once

#include "upvi.h"

// Gives the message numbers and bodies with which a PC queries, reads, writes and deletes four
// kinds of organiser record. Each kind has four request and confirmation pairs: a status query, a
// read by index, a write and a delete. Every body starts with the same header, and two templates
// wrap the record types, one for writing and one for reading back. Numbers step by 8 between the
// requests of a kind and by 0x20 between kinds, so the TOX write is 0x2E28 + 0x10 = 0x2E38.
enum : u16 {
  APPI_SCH_READ_SCXR_REQ = 0x2E08, APPI_SCH_READ_SCXR_CNF = 0x2E09,
  APPI_SCH_EXEC_SCXR_REQ = 0x2E10, APPI_SCH_EXEC_SCXR_CNF = 0x2E11,
  APPI_SCH_EXEC_SCXW_REQ = 0x2E18, APPI_SCH_EXEC_SCXW_CNF = 0x2E19,
  APPI_SCH_EXEC_SCXD_REQ = 0x2E20, APPI_SCH_EXEC_SCXD_CNF = 0x2E21,
  APPI_SCH_READ_TOXR_REQ = 0x2E28, APPI_SCH_READ_TOXR_CNF = 0x2E29,
  APPI_SCH_EXEC_TOXR_REQ = 0x2E30, APPI_SCH_EXEC_TOXR_CNF = 0x2E31,
  APPI_SCH_EXEC_TOXW_REQ = 0x2E38, APPI_SCH_EXEC_TOXW_CNF = 0x2E39,
  APPI_SCH_EXEC_TOXD_REQ = 0x2E40, APPI_SCH_EXEC_TOXD_CNF = 0x2E41,
  APPI_SCH_READ_ANXR_REQ = 0x2E48, APPI_SCH_READ_ANXR_CNF = 0x2E49,
  APPI_SCH_EXEC_ANXR_REQ = 0x2E50, APPI_SCH_EXEC_ANXR_CNF = 0x2E51,
  APPI_SCH_EXEC_ANXW_REQ = 0x2E58, APPI_SCH_EXEC_ANXW_CNF = 0x2E59,
  APPI_SCH_EXEC_ANXD_REQ = 0x2E60, APPI_SCH_EXEC_ANXD_CNF = 0x2E61,
  APPI_SCH_READ_RCXR_REQ = 0x2E68, APPI_SCH_READ_RCXR_CNF = 0x2E69,
  APPI_SCH_EXEC_RCXR_REQ = 0x2E70, APPI_SCH_EXEC_RCXR_CNF = 0x2E71,
  APPI_SCH_EXEC_RCXW_REQ = 0x2E78, APPI_SCH_EXEC_RCXW_CNF = 0x2E79,
  APPI_SCH_EXEC_RCXD_REQ = 0x2E80, APPI_SCH_EXEC_RCXD_CNF = 0x2E81,
};
// Err of the confirmations: 600 done, anything else the PC's extended error.
enum : u16 { ORG_PC_OK = 600 };
// Sizes in bytes, since the arrays they size are u8. The enum needs u16 because 300 does not fit a
// u8.
enum : u16 { ORG_MEMO = 300, ORG_NUMBER = 44, ORG_NAME = 132 };

// The order of the members is the layout both ends rely on. With u16 aligned to two bytes, a
// padding byte sits before year and another before alarmYear, so moving a u8 shifts what follows.
typedef struct {
  u8 dayOfWeek, day, month;
  u16 year;
  u8 second, minute, hour, alarmFlag, alarmDayOfWeek, alarmDay, alarmMonth;
  u16 alarmYear;
  u8 alarmSecond, alarmMinute, alarmHour;
  u8 memo[ORG_MEMO];
} t_org_Schedule;
// Holds three moments, the alarm's, the done one and the record's own, in that order; the other
// records put their own date first.
typedef struct {
  u8 enable, state, level, ud_state, alarmFlag, alarmDayOfWeek, alarmDay, alarmMonth;
  u16 alarmYear;
  u8 alarmSecond, alarmMinute, alarmHour, doneDayOfWeek, doneDay, doneMonth;
  u16 doneYear;
  u8 doneSecond, doneMinute, doneHour, dayOfWeek, day, month;
  u16 year;
  u8 second, minute, hour;
  u8 memo[ORG_MEMO];
} t_org_Todo;
typedef struct {
  u8 dayOfWeek, day, month;
  u16 year;
  u8 alarmFlag, alarmDayOfWeek, alarmDay, alarmMonth;
  u16 alarmYear;
  u8 alarmSecond, alarmMinute, alarmHour;
  u8 memo[ORG_MEMO];
} t_org_Anniversary;
// Same order as t_org_Schedule up to alarmHour; number and name then push memo 44 + 132 = 176
// bytes further on.
typedef struct {
  u8 dayOfWeek, day, month;
  u16 year;
  u8 second, minute, hour, alarmFlag, alarmDayOfWeek, alarmDay, alarmMonth;
  u16 alarmYear;
  u8 alarmSecond, alarmMinute, alarmHour;
  u8 number[ORG_NUMBER];
  u8 name[ORG_NAME];
  u8 memo[ORG_MEMO];
} t_org_Reminder;

// Write requests: the record; read confirmations: index, record, Err.
template <class R>
struct t_org_AppiSchWriteReq {
  t_upv_AppiMsgHeader s_Header;
  // No index goes with the record; the write confirmation brings one back.
  R s_Record;
};
template <class R>
struct t_org_AppiSchRecordCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 index;
  R s_Record;
  // Comes after the record, so its offset changes with R.
  u16 Err;
};
typedef t_org_AppiSchWriteReq<t_org_Schedule> t_org_AppiSchExecScxwReq;
typedef t_org_AppiSchWriteReq<t_org_Todo> t_org_AppiSchExecToxwReq;
typedef t_org_AppiSchWriteReq<t_org_Anniversary> t_org_AppiSchExecAnxwReq;
typedef t_org_AppiSchWriteReq<t_org_Reminder> t_org_AppiSchExecRcxwReq;
typedef t_org_AppiSchRecordCnf<t_org_Schedule> t_org_AppiSchExecScxrCnf;
typedef t_org_AppiSchRecordCnf<t_org_Todo> t_org_AppiSchExecToxrCnf;
typedef t_org_AppiSchRecordCnf<t_org_Anniversary> t_org_AppiSchExecAnxrCnf;
typedef t_org_AppiSchRecordCnf<t_org_Reminder> t_org_AppiSchExecRcxrCnf;

// Read (by index) and delete requests.
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 index;
} t_org_AppiSchIndexReq;
// Status: used and maximum indexes, memo size (SCX, TOX, ANX).
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 used, maximum, memosize, Err;
} t_org_AppiSchReadCnf;
typedef t_org_AppiSchReadCnf t_org_AppiSchReadScxrCnf, t_org_AppiSchReadToxrCnf, t_org_AppiSchReadAnxrCnf;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  // The two extra sizes move Err from 6 to 10 bytes past the header, so this cannot share
  // t_org_AppiSchReadCnf.
  u16 used, maximum, namesize, numbersize, memosize, Err;
} t_org_AppiSchReadRcxrCnf;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 index, Err;
} t_org_AppiSchWriteCnf;
typedef struct {
  t_upv_AppiMsgHeader s_Header;
  u16 Err;
} t_org_AppiSchDeleteCnf;
