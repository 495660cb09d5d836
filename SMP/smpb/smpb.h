// Phone-memory phonebook store, process SMPB (84): its requests and
// answers (MAPI_SMPB_*), the card record, the name key that orders the
// cards and the name-order table.
#pragma once

#include "rtkgener.h"
#include "upvi.h"

enum : t_OperationType {
  MAPI_SMPB_DELETE_REQ = 0x5400,
  MAPI_SMPB_DELETE_CNF = 0x5401,
  MAPI_SMPB_DELETE_ERR = 0x5402,
  MAPI_SMPB_READ_REQ = 0x5408,
  MAPI_SMPB_READ_CNF = 0x5409,
  MAPI_SMPB_READ_ERR = 0x540A,
  MAPI_SMPB_SAVE_REQ = 0x5420,
  MAPI_SMPB_SAVE_CNF = 0x5421,
  MAPI_SMPB_SAVE_ERR = 0x5422,
  MAPI_SMPB_LIST_STATUS_REQ = 0x5448,
  MAPI_SMPB_LIST_STATUS_CNF = 0x5449,
  MAPI_SMPB_LIST_STATUS_ERR = 0x544A,
  MAPI_SMPB_COPY_TO_SIM_REQ = 0x5478,
  MAPI_SMPB_COMPLETE_COPY_REQ = 0x5488,
  MAPI_SMPB_COMPLETE_COPY_CNF = 0x5489,
  MAPI_SMPB_COMPLETE_COPY_ERR = 0x548A,
  MAPI_SMPB_ABORT_COMPLETE_COPY_REQ = 0x5490,
  MAPI_SMPB_ABORT_COMPLETE_COPY_CNF = 0x5491,
  MAPI_SMPB_ABORT_DELETE_ALL_REQ = 0x54A0,
  MAPI_SMPB_ABORT_DELETE_ALL_CNF = 0x54A1,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ = 0x54C0,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF = 0x54C1,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR = 0x54C2,
  MAPI_SMPB_SEARCH_BY_EMAIL_REQ = 0x54E8,
  MAPI_SMPB_SEARCH_BY_EMAIL_CNF = 0x54E9,
  MAPI_SMPB_SEARCH_BY_EMAIL_ERR = 0x54EA,
};

enum : u16 { SMPB_MAX_CARDS = 300, SMPB_TABLE_ROWS = 302, SMPB_KEY_SIZE = 40 };
enum : u8 { SMPB_NAME_SIZE = 42, SMPB_NOTE_SIZE = 102, SMPB_EMAIL_SIZE = 51, SMPB_FILE_NAME_SIZE = 45 };

// One number of a card and its kind: main type in the high nibble.
typedef struct st_smb_Number {
  t_upv_PhoneNumber s_PhoneNum;
  u8 v_Type;
} t_smb_Number;

// A card. Names and the note: a 16-bit big-endian character count, then
// big-endian UCS2.
typedef struct st_smb_RecordSmartMapi {
  t_smb_Number a_Number[3];
  u16 v_LUID;
  u8 a_Name[SMPB_NAME_SIZE];
  u8 a_FirstName[SMPB_NAME_SIZE];
  u8 a_Note[SMPB_NOTE_SIZE];
  char a_EmailAdress[SMPB_EMAIL_SIZE];
  char a_EmailAdress2[SMPB_EMAIL_SIZE];
  u8 v_Defaultnumber;
  u8 v_NameNeedZoom;
  u8 v_FirstNameNeedZoom;
  u8 v_NoteNeedZoom;
  u8 v_CallerGroupSetting;
  u8 v_MelodySetting;
  u16 v_MelodyApplicationId;
  u16 v_GraphicApplicationId;
  u8 v_GraphicSetting;
  char a_MelodySetting[SMPB_FILE_NAME_SIZE];
  char a_GraphicSetting[SMPB_FILE_NAME_SIZE];
  u8 a_Reserved[9];
} t_smb_RecordSmartMapi;
static_assert(sizeof(t_smb_RecordSmartMapi) == 536);

typedef struct st_smb_MapiReadReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_RecordId;
  u8 v_ResearchType;  // 1 number, 2 position, 3 same name, 4 name
  u8 v_Alphabet;
  char a_SearchedString[42];
} t_smb_MapiReadReq;
static_assert(sizeof(t_smb_MapiReadReq) == 60);

typedef struct st_smb_MapiReadCnf {
  t_upv_AppiMsgHeader s_Header;
  t_smb_RecordSmartMapi s_Record;
  u16 v_ListType;
  u16 v_RecordId;
  u16 v_RecordIdAlpha;  // 1-based position in name order
  u16 v_ListTypeNotCombined;
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
} t_smb_MapiReadCnf;
static_assert(sizeof(t_smb_MapiReadCnf) == 600);

typedef struct st_smb_MapiSaveReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_RecordId;  // 0: a new card
  t_smb_RecordSmartMapi s_Record;
  u8 v_ResearchType;
  u8 a_Gap[3];
} t_smb_MapiSaveReq;
static_assert(sizeof(t_smb_MapiSaveReq) == 556);

typedef struct st_smb_MapiSaveCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_RecordId;
  u16 v_RecordIdAlpha;
  u16 v_Gap;
} t_smb_MapiSaveCnf;

// Save, delete and read errors.
typedef struct st_smb_MapiRecordErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_RecordId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_Gap;
} t_smb_MapiRecordErr;

typedef struct st_smb_MapiDeleteReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_RecordId;  // 0: every card
  u8 v_ResearchType;
  u8 a_Gap[3];
} t_smb_MapiDeleteReq;
static_assert(sizeof(t_smb_MapiDeleteReq) == 20);

typedef struct st_smb_MapiListStatusReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u16 v_Gap;
} t_smb_MapiListStatusReq;
static_assert(sizeof(t_smb_MapiListStatusReq) == 16);

typedef struct st_smb_MapiListStatusCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_NbRecord;
  u16 v_Gap;
} t_smb_MapiListStatusCnf;

typedef struct st_smb_MapiListStatusErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListType;
  u8 v_CauseSelect;
  u8 v_Cause;
} t_smb_MapiListStatusErr;

// Copy errors and other header-only answers with a cause.
typedef struct st_smb_MapiCauseErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_Gap;
} t_smb_MapiCauseErr;

typedef struct st_smb_MapiCopyToSimReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_RecordId;
  u8 v_SmartListType;
  u8 v_PhoneNumberId;
  u8 a_Gap[4];
} t_smb_MapiCopyToSimReq;
static_assert(sizeof(t_smb_MapiCopyToSimReq) == 20);

typedef struct st_smb_MapiSearchBySettingValueReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TypeOfSearch;
  u8 v_Setting;
  u16 v_ApplicationId;
  char a_SettingFilename[SMPB_FILE_NAME_SIZE];
  u8 v_Gap;
  u16 v_RecordId;
  u8 a_Name[46];
} t_smb_MapiSearchBySettingValueReq;
static_assert(sizeof(t_smb_MapiSearchBySettingValueReq) == 110);

typedef struct st_smb_MapiSearchBySettingValueCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TypeOfSearch;
  u8 v_Setting;
  u16 v_RecordId;
  u16 v_PhysRecordId;
  u16 v_NumberOfRecord;
  t_smb_RecordSmartMapi s_Record;
} t_smb_MapiSearchBySettingValueCnf;
static_assert(sizeof(t_smb_MapiSearchBySettingValueCnf) == 556);

typedef struct st_smb_MapiSearchByEmailReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CurrentRecordIndex;
  u8 v_SearchEmailId;
  char a_SearchedEmailAddress[75];  // length byte, then the address
  u8 a_Gap[2];
} t_smb_MapiSearchByEmailReq;
static_assert(sizeof(t_smb_MapiSearchByEmailReq) == 92);

typedef struct st_smb_MapiSearchByEmailCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_CurrentRecordIndex;
  u8 v_SearchEmailId;
  u8 v_Gap;
  t_smb_RecordSmartMapi s_Record;
  u8 a_Reserved[76];
} t_smb_MapiSearchByEmailCnf;
static_assert(sizeof(t_smb_MapiSearchByEmailCnf) == 628);

// The 40-byte sort key of a length-prefixed UCS2 name (byte 0 zero, byte
// 1 the count, then big-endian characters; at most 20 used): letters a-z
// as A-Z, each character as two big-endian bytes, zero after the name;
// an empty name gives forty 0xFF bytes. Returns the characters used.
u8 smb2_24ComputeChecksum(const u8* pp_NameBuffer, u8* pp_CheckSum);

// Card-table row of each position in name order (0-based).
extern u16 a_smb_SMPBIT[SMPB_TABLE_ROWS];
