// vCard 2.1 and vCalendar 1.0 library: writes phonebook cards as vCards and
// organiser cards as vCalendar events and to-dos into a caller's buffer, and
// parses such objects back into the same exchange records. No state of its
// own; texts are counted UCS-2 (a big-endian character count, then the
// characters big-endian). General Defense codes use the module byte 0xC8.
#pragma once

#include "gda.h"
#include "rtkgener.h"

enum : u8 {
  VFP_TEL_SLOTS = 5,
  VFP_TEL_BYTES = 42,    // 41 characters and a zero
  VFP_NAME_BYTES = 42,   // count and 20 characters
  VFP_TEXT_BYTES = 102,  // count and 50 characters
  VFP_EMAIL_BYTES = 51,  // 50 bytes and a zero
  VFP_NO_DEFAULT = 5,
};
constexpr u16 VFP_NO_LUID = 0xFFFF;
// Longest property line the parser keeps; the rest of the line is dropped.
constexpr u16 VFP_MAX_LINE = 250;

// Telephone type codes.
enum : u8 {
  VFP_TEL_NONE = 0,
  VFP_TEL_HOME = 1,
  VFP_TEL_WORK = 2,
  VFP_TEL_CELL = 3,
  VFP_TEL_FAX = 4,
  VFP_TEL_PAGER = 5,
  VFP_TEL_MODEM = 6,
  VFP_TEL_VOICE = 7,
};
// Charset flags of vfp10_21FindBestCharsetEncoding.
enum : u8 { VFP_CS_ISO88591 = 1, VFP_CS_UTF8 = 2, VFP_CS_QP = 4 };
// Parse levels.
enum : u8 { VFP_LVL_NONE = 0, VFP_LVL_VCARD = 1, VFP_LVL_VCALENDAR = 2, VFP_LVL_VTODO = 3, VFP_LVL_VEVENT = 4 };
// Record status after a parse.
enum : u8 { VFP_ST_PARTIAL = 0, VFP_ST_USABLE = 1, VFP_ST_UNUSABLE = 2, VFP_ST_CORRECTED = 3 };
// Organiser record codes.
enum : u8 { VFP_TYPE_EVENT = 0, VFP_TYPE_TODO = 1 };
enum : u8 { VFP_CAT_NONE = 0, VFP_CAT_MEETING = 1, VFP_CAT_HOLIDAY = 2, VFP_CAT_ANNIVERSARY = 3 };
enum : u8 { VFP_REC_NONE = 0, VFP_REC_DAILY = 1, VFP_REC_WEEKLY = 2, VFP_REC_MONTHLY = 3, VFP_REC_YEARLY = 4 };
enum : u8 { VFP_CLASS_PUBLIC = 0, VFP_CLASS_PRIVATE = 1, VFP_CLASS_CONFIDENTIAL = 2 };
// Correction bits: 0 time zone, 1 start (and recurrence end), 2 end, 3 alarm.
enum : u16 { VFP_CORR_TZ = 1, VFP_CORR_START = 2, VFP_CORR_END = 4, VFP_CORR_ALARM = 8 };

// General Defense codes (non-blocking) of a missing argument.
enum : u32 {
  VFP_GD_FORMAT_VCARD = 0xC8021400u,
  VFP_GD_FORMAT_VCAL = 0xC8031400u,
  VFP_GD_START_VCAL = 0xC8031500u,
  VFP_GD_END_VCAL = 0xC8031600u,
  VFP_GD_CLEAR_SAVE_PB = 0xC8040600u,
  VFP_GD_CLEAR_SAVE_ORG = 0xC8040700u,
  VFP_GD_CLEAR_PB = 0xC8040800u,
  VFP_GD_CLEAR_ORG = 0xC8040900u,
  VFP_GD_PARSE_VCARD = 0xC8040E00u,
  VFP_GD_PARSE_VCAL = 0xC8040F00u,
};

typedef struct st_ContextInfo {
  t_gda_TimeZone v_timeZone;
  u16 a_corrections;
  u8 v_parseLevel;
  u8 v_status;
} t_ContextInfo;

typedef struct st_TelId {
  char a_telValue[VFP_TEL_BYTES];  // zero-terminated; empty = unused
  u8 v_telTypeMain;
  u8 v_telTypeSecond;
} t_TelId;

typedef struct st_PhoneBookExchange {
  t_ContextInfo s_ctxtInfo;
  t_TelId a_telIdentifier[VFP_TEL_SLOTS];
  u16 v_luid;
  u8 a_lastNameUcs2[VFP_NAME_BYTES];
  u8 a_firstNameUcs2[VFP_NAME_BYTES];
  u8 a_formattedNameUcs2[VFP_NAME_BYTES];
  u8 a_noteUcs2[VFP_TEXT_BYTES];
  char a_email[VFP_EMAIL_BYTES];  // zero-terminated
  u8 v_defaultNumber;
} t_PhoneBookExchange;
static_assert(sizeof(t_PhoneBookExchange) <= 512);

typedef struct st_OrganiserExchange {
  t_ContextInfo s_ctxtInfo;
  t_gda_DateBitField v_startDateTime;  // all zero = absent
  t_gda_DateBitField v_endDateTime;
  t_gda_DateBitField v_alarmDateTime;
  t_gda_DateBitField v_reccurenceEndDate;
  u16 v_luid;
  u8 a_descriptionUcs2[VFP_TEXT_BYTES];
  u8 a_summaryUcs2[VFP_TEXT_BYTES];
  u8 a_LocationUcs2[VFP_TEXT_BYTES];
  u8 v_type;
  u8 v_category;
  u8 v_recurrencePeriod;
  u8 v_recurrenceWeekDays;
  u8 v_Priority;
  u8 v_classification;
  u8 v_Status;  // 1 completed
} t_OrganiserExchange;
static_assert(sizeof(t_OrganiserExchange) <= 342);

typedef struct st_OutStream {
  u8* p_startPtr;
  u8* p_currentPtr;
  u16 v_lengthMax;
  u16 v_available;
} t_OutStream;

// ---- Writer ------------------------------------------------------------------
// Each returns the position after what it wrote and status 0, or the
// buffer's start and status 1 when it did not fit (nothing is written past
// the buffer); 0 for a missing argument.

// Flags VFP_CS_* that carry a counted UCS-2 text (VFP_CS_ISO88591 alone for
// plain ASCII or an empty text).
u8 vfp10_21FindBestCharsetEncoding(const u8* pp_Ucs2WithLen);
u8* vfp2_20FormatVcard(u8* pp_Buffer, u16 vp_Size, t_PhoneBookExchange* pp_Record);
u8* vfp3_21StartVcalendarSequence(u8* pp_Buffer, u16 vp_Size, u8* pp_Status);
u8* vfp3_22EndVcalendarSequence(u8* pp_Buffer, u16 vp_Size, u8* pp_Status);
u8* vfp3_20FormatVcalendar(u8* pp_Buffer, u16 vp_Size, t_OrganiserExchange* pp_Record);

// ---- Parser ------------------------------------------------------------------
// Parse one object from the data, continuing the level kept in the record.
// Result: where the next line starts (after the object's END line, or the
// end of the data); the record's status says what was read (VFP_ST_*).
const u8* vfp4_14ParseVcardStream(const u8* pp_Data, u16 vp_Length, t_PhoneBookExchange* pp_Record);
const u8* vfp4_15ParseVcalendarStream(const u8* pp_Data, u16 vp_Length, t_OrganiserExchange* pp_Record);

// Empty a record and its context (before the first object of a stream).
void vfp4_08ClearAllPhoneBookExchangeRecord(t_PhoneBookExchange* pp_Record);
void vfp4_09ClearAllOrganiserExchangeRecord(t_OrganiserExchange* pp_Record);
// Empty the data fields only (between objects of one stream).
void vfp4_06ClearSaveContextPhoneBookExchangeRecord(t_PhoneBookExchange* pp_Record);
void vfp4_07ClearSaveContextOrganiserExchangeRecord(t_OrganiserExchange* pp_Record);

// Counted UCS-2 helpers.
u16 vfp_Ucs2Count(const u8* pp_Ucs2WithLen);
