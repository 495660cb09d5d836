// Organiser store, process SMO (83): calendar events and to-dos as card
// files of the organiser directory, their requests and answers
// (MAPI_SMO_*), the card coding, the date index and the calendar rules.
#pragma once

#include "gda.h"
#include "rtkgener.h"
#include "smc.h"
#include "upvi.h"

enum : t_OperationType {
  MAPI_SMO_DELETE_REQ = 0x5300,
  MAPI_SMO_DELETE_CNF = 0x5301,
  MAPI_SMO_DELETE_ERR = 0x5302,
  MAPI_SMO_READ_REQ = 0x5308,
  MAPI_SMO_READ_CNF = 0x5309,
  MAPI_SMO_READ_ERR = 0x530A,
  MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_REQ = 0x5310,
  MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_CNF = 0x5311,
  MAPI_SMO_READ_TO_BE_DISPLAY_EVENT_ERR = 0x5312,
  MAPI_SMO_SAVE_REQ = 0x5318,
  MAPI_SMO_SAVE_CNF = 0x5319,
  MAPI_SMO_SAVE_ERR = 0x531A,
  MAPI_SMO_UPDATE_DISPLAY_STATUS_REQ = 0x5320,
  MAPI_SMO_UPDATE_DISPLAY_STATUS_CNF = 0x5321,
  MAPI_SMO_UPDATE_DISPLAY_STATUS_ERR = 0x5322,
  MAPI_SMO_LIST_STATUS_REQ = 0x5328,
  MAPI_SMO_LIST_STATUS_CNF = 0x5329,
  MAPI_SMO_LIST_STATUS_ERR = 0x532A,
  MAPI_SMO_LIST_STATUS_IND = 0x532B,
  MAPI_SMO_TIME_SLOT_STATUS_REQ = 0x5338,
  MAPI_SMO_TIME_SLOT_STATUS_CNF = 0x5339,
  MAPI_SMO_ALARM_IND = 0x5343,
  MAPI_SMO_SYNCHRO_CHANGE_RECORD_IND = 0x534B,
  MAPI_SMO_SYNCHRO_CHANGE_RECORD_LIST_IND = 0x5353,
  MAPI_SMO_LAST_LUID_USED_REQ = 0x5358,
  MAPI_SMO_LAST_LUID_USED_CNF = 0x5359,
  MAPI_SMO_TIME_SLOT_LIST_STATUS_REQ = 0x5360,
  MAPI_SMO_TIME_SLOT_LIST_STATUS_CNF = 0x5361,
  MAPI_SMO_SHUT_DOWN_IND = 0x5393,
};

// Card types (one bit each) and masks.
enum : u8 {
  SMO_CARD_ANNIVERSARY = 0x01,
  SMO_CARD_SCHEDULE = 0x04,
  SMO_CARD_HOLIDAY = 0x08,
  SMO_CARD_MEETING = 0x10,
  SMO_CARD_TO_DO = 0x20,
  SMO_CARD_OTHER_40 = 0x40,
  SMO_CARD_OTHER_80 = 0x80,
  SMO_TYPES_WITH_END = 0x1D,
  SMO_TYPES_ALL = 0xFF,
};
// Flags byte of a card, most significant bit first.
enum : u8 {
  SMO_FLAG_REMINDER = 0x80,
  SMO_FLAG_ALARM = 0x40,
  SMO_FLAG_DISPLAY = 0x20,
  SMO_FLAG_ZOOM = 0x10,
  SMO_FLAG_TIME_RECORD = 0x08,
  SMO_PERIOD_MASK = 0x07,
  SMO_PERIOD_NONE = 0,
  SMO_PERIOD_DAILY = 1,
  SMO_PERIOD_WEEKLY = 2,
  SMO_PERIOD_MONTHLY = 3,
  SMO_PERIOD_YEARLY = 4,
};
enum : u8 { SMO_ANT_NONE = 0, SMO_ANT_MINUTES = 1, SMO_ANT_HOURS = 2, SMO_ANT_DAYS = 3, SMO_ANT_WEEKS = 4 };
// Answer causes (cause select 0xB0).
enum : u8 {
  SMO_CAUSE_SELECT = 0xB0,
  SMO_CAUSE_STATE = 1,
  SMO_CAUSE_NOT_FOUND = 2,
  SMO_CAUSE_NO_SPACE = 3,
  SMO_CAUSE_FULL = 4,
  SMO_CAUSE_OTHER = 5,
  SMO_CAUSE_REFUSED = 6,
  SMO_CAUSE_SHUT_DOWN = 255,
};
enum : u8 { SMO_CHANGE_DELETED = 0, SMO_CHANGE_CREATED = 1, SMO_CHANGE_MODIFIED = 2 };
enum : u16 {
  SMO_MAX_CARDS = 302,
  SMO_NONE = 0xFFFF,
  SMO_APPLICATION_ID = 0x0A01,
  SMO_TEXT_CHARS = 101,
  SMO_SHORT_CHARS = 15,
  SMO_FILE_HEAD = 33,
  // Head, the three texts at their longest and the anticipation value.
  SMO_FILE_MAX = SMO_FILE_HEAD + 2 * SMO_TEXT_CHARS + 4 * SMO_SHORT_CHARS + 1,
  SMO_CHANGE_LIST = 30,
  SMO_SLOT_CARDS = 40,
  SMO_TYPE_SLOTS = 7,
};

typedef struct st_smo_CardInfo {
  u8 v_Flags;     // SMO_FLAG_* and the period
  u8 v_WeekDays;  // bit n: day n, 0 Monday .. 6 Sunday
} t_smo_CardInfo;

typedef struct st_smo_AnticipateTime {
  u8 v_AnticipateUnit;
  u8 v_AnticipateValue;
} t_smo_AnticipateTime;

// A day: year - 1999 (7 bits), month (4), day (5).
typedef u16 t_smo_Date;
constexpr t_smo_Date smo_MakeDate(u32 vp_Year, u32 vp_Month, u32 vp_Day) {
  return static_cast<t_smo_Date>(((vp_Year - 1999) & 0x7F) << 9 | (vp_Month & 0x0F) << 5 | (vp_Day & 0x1F));
}

// The card in message form.
typedef struct st_smo_CardRecord {
  t_gda_DateBitField s_StartDateTime;
  t_gda_DateBitField s_EndDateTime;
  t_smo_Date s_OriginDate;
  t_smo_CardInfo s_CardInfo;
  t_smo_AnticipateTime s_AnticipateTime;
  t_smo_Date s_RepeatUntil;
  u16 v_Luid;
  u16 a_text[1 + SMO_TEXT_CHARS];  // element 0 the count
  u16 a_location[1 + SMO_SHORT_CHARS];
  u16 a_title[1 + SMO_SHORT_CHARS];
  u8 v_QuickSetting;
  u8 v_CardType;
  u8 v_MarkFlag;
  u8 v_Priority;
  u8 v_PrivacyStatus;
} t_smo_CardRecord;

// The stored form: the series as full date-times.
typedef struct st_smo_FmmRecord {
  t_gda_DateBitField s_StartDateTime;
  t_gda_DateBitField s_OriginEndDateTime;
  t_gda_DateBitField s_OriginStartDateTime;
  t_smo_CardInfo s_CardInfo;
  t_smo_AnticipateTime s_AnticipateTime;
  t_gda_DateBitField s_RepeatUntil;
  u16 v_Luid;
  u16 a_text[1 + SMO_TEXT_CHARS];
  u16 a_location[1 + SMO_SHORT_CHARS];
  u16 a_title[1 + SMO_SHORT_CHARS];
  u8 v_QuickSetting;
  u8 v_CardType;
  u8 v_MarkFlag;
  u8 v_Priority;
  u8 v_PrivacyStatus;
} t_smo_FmmRecord;

// The summary in the card table's smart data: every search works on it.
typedef struct st_smo_SmartRecord {
  t_gda_DateBitField s_StartDateTime;
  t_gda_DateBitField s_OriginEndDateTime;
  t_gda_DateBitField s_OriginStartDateTime;
  t_smo_CardInfo s_CardInfo;
  t_smo_AnticipateTime s_AnticipateTime;
  t_gda_DateBitField s_RepeatUntil;
  u8 v_CardType;
  u8 v_Priority;
  u8 v_MarkFlag;
  u8 v_RepeatStatus;
} t_smo_SmartRecord;
static_assert(sizeof(t_smo_SmartRecord) <= sizeof(t_smc_TableLine::a_SmartData));

// ---- Messages ---------------------------------------------------------------------

typedef struct st_smo_MapiSaveReq {
  t_upv_AppiMsgHeader s_Header;
  t_smo_CardRecord s_CardRecord;
  u16 v_CardId;       // 0xFFFF: create
  u8 v_ResearchType;  // 0 index position, 1 LUID
} t_smo_MapiSaveReq, t_smo_MapiSaveCnf;

typedef struct st_smo_MapiSaveErr {
  t_upv_AppiMsgHeader s_Header;
  t_smo_CardRecord s_CardRecord;
  u16 v_CardId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_ResearchType;
} t_smo_MapiSaveErr;

typedef struct st_smo_MapiReadReq {
  t_upv_AppiMsgHeader s_Header;
  t_gda_DateBitField s_DateTime;  // 0: none
  u16 v_CardId;                   // 0xFFFF: none
  u8 v_CardType;                  // mask
  u8 v_ResearchType;
  u8 v_ResearchParam;
} t_smo_MapiReadReq;

typedef struct st_smo_MapiReadCnf {
  t_upv_AppiMsgHeader s_Header;
  t_smo_CardRecord s_CardRecord;
  u16 v_CardId;
  u8 v_ResearchType;
  u8 v_ResearchParam;
} t_smo_MapiReadCnf;

typedef struct st_smo_MapiReadErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CardType;
  u8 v_ResearchType;
  u8 v_ResearchParam;
} t_smo_MapiReadErr;

typedef struct st_smo_MapiDeleteReq {
  t_upv_AppiMsgHeader s_Header;
  t_gda_DateBitField s_DateTime;
  u16 v_CardId;
  u8 v_CardType;
  u8 v_ResearchType;
} t_smo_MapiDeleteReq;

typedef struct st_smo_MapiDeleteCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CardType;
  u8 v_ResearchType;
} t_smo_MapiDeleteCnf;

typedef struct st_smo_MapiDeleteErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CardType;
  u8 v_ResearchType;
} t_smo_MapiDeleteErr;

typedef struct st_smo_MapiUpdateDisplayStatusReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
} t_smo_MapiUpdateDisplayStatusReq, t_smo_MapiUpdateDisplayStatusCnf;

typedef struct st_smo_MapiUpdateDisplayStatusErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_smo_MapiUpdateDisplayStatusErr;

typedef struct st_smo_MapiListStatusReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CardType;
  u8 v_ResearchType;  // 0 all, 6 reminder, 7 alarm, 8 display flag = the parameter
  u8 v_ResearchParam;
} t_smo_MapiListStatusReq;

typedef struct st_smo_MapiListStatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 a_ListSize[SMO_TYPE_SLOTS];
  u16 v_CardNb;
  u16 v_NbRecordInZoom;
  u8 v_CardType;
  u8 v_ResearchType;
  u8 v_ResearchParam;
} t_smo_MapiListStatusCnf;

typedef struct st_smo_MapiListStatusInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardNb;
  u16 v_NbRecordInZoom;
  u16 a_ListSize[SMO_TYPE_SLOTS];
} t_smo_MapiListStatusInd;

typedef struct st_smo_MapiListStatusErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CardType;
  u8 v_ResearchType;
  u8 v_ResearchParam;
} t_smo_MapiListStatusErr;

typedef struct st_smo_MapiTimeSlotStatusReq {
  t_upv_AppiMsgHeader s_Header;
  t_gda_DateBitField s_DateTimeStart;
  t_gda_DateBitField s_DateTimeEnd;
  u8 v_CardType;
} t_smo_MapiTimeSlotStatusReq, t_smo_MapiTimeSlotListStatusReq;

typedef struct st_smo_MapiTimeSlotStatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_EventNb;
  u16 v_CardNb;
  u16 a_TimeSlotInfo[SMO_SLOT_CARDS];
  u8 v_DateTimeStatus;
} t_smo_MapiTimeSlotStatusCnf;

typedef struct st_smo_MapiTimeSlotListStatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardNb;
  u16 a_ListSize[SMO_TYPE_SLOTS];
  u8 v_CardType;
} t_smo_MapiTimeSlotListStatusCnf;

typedef struct st_smo_MapiReadToBeDisplayEventReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CardType;
  u8 v_ResearchType;  // 0 that card, 4 previous, 5 next
} t_smo_MapiReadToBeDisplayEventReq;

typedef struct st_smo_MapiReadToBeDisplayEventCnf {
  t_upv_AppiMsgHeader s_Header;
  t_smo_CardRecord s_CardRecord;
  u16 v_CardId;
  u8 v_ResearchType;
} t_smo_MapiReadToBeDisplayEventCnf;

typedef struct st_smo_MapiReadToBeDisplayEventErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_CardType;
  u8 v_ResearchType;
} t_smo_MapiReadToBeDisplayEventErr;

typedef struct st_smo_MapiAlarmInd {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CardType;  // the types whose alarms fired
} t_smo_MapiAlarmInd;

typedef struct st_smo_MapiSynchroChangeRecordInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CardId;  // the LUID
  u8 v_Change;   // SMO_CHANGE_*
} t_smo_MapiSynchroChangeRecordInd;

// Unused entries: LUID 0xFFFF.
typedef struct st_smo_MapiSynchroChangeRecordListInd {
  t_upv_AppiMsgHeader s_Header;
  u16 a_LuidList[SMO_CHANGE_LIST];
  u8 a_ChangeList[SMO_CHANGE_LIST];
} t_smo_MapiSynchroChangeRecordListInd;

typedef struct st_smo_MapiLastLuidUsedCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_LastLuidUsed;
} t_smo_MapiLastLuidUsedCnf;

// ---- Card coding, calendar and index (smo2card.cpp) ----------------------------

constexpr t_gda_DateBitField kSmoFirst = gda_MakeDate(1999, 1, 1, 0, 0);
constexpr t_gda_DateBitField kSmoLast = gda_MakeDate(2098, 12, 31, 23, 59);
constexpr t_gda_DateBitField kSmoNoDate = {0, 0};

inline u8 smo_Period(const t_smo_CardInfo& i) { return i.v_Flags & SMO_PERIOD_MASK; }
inline bool smo_HasEnd(u8 vp_Type) { return (vp_Type & SMO_TYPES_WITH_END) != 0; }
inline bool smo_Earlier(t_gda_DateBitField a, t_gda_DateBitField b) { return a.Value() < b.Value(); }
// A valid date-time between 1999-01-01 00:00 and 2098-12-31 23:59.
bool smo2_01InRange(t_gda_DateBitField sp_Date);
// Month, day, hour and minutes valid.
bool smo2_07ValidDate(t_gda_DateBitField sp_Date);
// Index slot of a type (0x80 -> 0 ... 0x01 -> 6), 0xFF for none.
u8 smo2_03TypeSlot(u8 vp_Type);

// Minutes since 1999-01-01 00:00 and back (the date must be valid).
s32 smo2_04ToMinutes(t_gda_DateBitField sp_Date);
t_gda_DateBitField smo2_05FromMinutes(s32 vp_Minutes);
t_gda_DateBitField smo2_06AddDays(t_gda_DateBitField sp_Date, s32 vp_Days);

// Checks a card before its save and puts its start on its first
// occurrence (weekly, monthly, yearly): false when refused.
bool smo2_02ControlDataRecord(t_smo_CardRecord* pp_Card);
// Message form <-> stored form.
void smo2_10MapiToFmm(const t_smo_CardRecord* pp_Card, t_smo_FmmRecord* pp_Stored);
void smo2_11FmmToMapi(const t_smo_FmmRecord* pp_Stored, t_smo_CardRecord* pp_Card);
// The file's bytes: its length.
u16 smo2_12Pack(const t_smo_FmmRecord* pp_Stored, u8* pp_Out);
// A file read back: false when it is not a sound card file.
bool smo2_13Unpack(const u8* pp_Data, u32 vp_Length, t_smo_FmmRecord* pp_Stored);
// The summary of a stored card.
void smo2_14Smart(const t_smo_FmmRecord* pp_Stored, t_smo_SmartRecord* pp_Smart);
void smo2_15SmartOf(const t_smc_TableLine& rp_Line, t_smo_SmartRecord* pp_Smart);
void smo2_16SetSmart(t_smc_TableLine* pp_Line, const t_smo_SmartRecord& rp_Smart);
// "NNN.vcs", word 0 the count.
void smo2_17FileName(u16 vp_FileNumber, u16* pp_Name);

// Occurrences of a card (its summary): the next from R (at R when
// inclusive), capped at the last occurrence of the series; the previous
// one, no date before the series' origin.
t_gda_DateBitField smo2_50NextOccurrence(const t_smo_SmartRecord& rp_Card, t_gda_DateBitField sp_Ref,
                                         bool vp_Inclusive);
t_gda_DateBitField smo2_51PrevOccurrence(const t_smo_SmartRecord& rp_Card, t_gda_DateBitField sp_Ref,
                                         bool vp_Inclusive);
// The end of the occurrence starting at sp_Start.
t_gda_DateBitField smo2_53EndOfOccurrence(const t_smo_SmartRecord& rp_Card, t_gda_DateBitField sp_Start);
// The last occurrence of a periodic card (its start).
t_gda_DateBitField smo2_54LastOccurrence(const t_smo_SmartRecord& rp_Card);
// Start minus the anticipation.
t_gda_DateBitField smo2_55AlarmOf(t_gda_DateBitField sp_Start, const t_smo_AnticipateTime& rp_Ant);
// The smallest number of days between occurrences (weekly: between set
// days), 0 for none.
u16 smo2_56PeriodDays(const t_smo_CardInfo& rp_Info);
// Moves a stored card's start (and the summary's) to an occurrence.
void smo2_57MoveTo(t_smo_FmmRecord* pp_Stored, t_gda_DateBitField sp_Start);
// Removes the occurrences that end at or before D: false when none is
// left after D (the card goes instead).
bool smo2_36DelEventsOfPeriodicalCard(t_smo_FmmRecord* pp_Stored, t_gda_DateBitField sp_D);

// Date index: card-table lines in four sections (schedule, to-do,
// anniversary, others), each by origin start.
extern u16 a_smo_Smoit[SMO_MAX_CARDS];
extern u16 a_smo_SectionCount[4];
void smo2_30ClearIndex();
u16 smo2_31IndexCount();
// Appends a line at the end of its section (loading); false when full.
bool smo2_32Append(u16 vp_Line);
void smo2_33SortIndex();
// Removes the line's entry if any and inserts it in order: its position.
u16 smo2_20UpdateCardInIndexCardList(u16 vp_Line);
void smo2_34Remove(u16 vp_Line);
u16 smo2_35PositionOf(u16 vp_Line);  // 0xFFFF when not listed

// ---- Process (smo0proc.cpp) -----------------------------------------------------

void smo2_00InitInstance();
void smo0_1InitData();
