// Phone-memory phonebook store, process SMPB (84): its requests and
// answers (MAPI_SMPB_*), the card record, the name key that orders the
// cards and the name-order table.
#pragma once

#include "rtkgener.h"
#include "smc.h"
#include "upvi.h"

enum : t_OperationType {
  MAPI_SMPB_DELETE_REQ = 0x5400,
  MAPI_SMPB_DELETE_CNF = 0x5401,
  MAPI_SMPB_DELETE_ERR = 0x5402,
  MAPI_SMPB_READ_REQ = 0x5408,
  MAPI_SMPB_READ_CNF = 0x5409,
  MAPI_SMPB_READ_ERR = 0x540A,
  MAPI_SMPB_READ_NEXT_REQ = 0x5410,
  MAPI_SMPB_READ_PREV_REQ = 0x5418,
  MAPI_SMPB_SAVE_REQ = 0x5420,
  MAPI_SMPB_SAVE_CNF = 0x5421,
  MAPI_SMPB_SAVE_ERR = 0x5422,
  MAPI_SMPB_SERVICES_REQ = 0x5440,
  MAPI_SMPB_SERVICES_CNF = 0x5441,
  MAPI_SMPB_SERVICES_IND = 0x5443,
  MAPI_SMPB_LIST_STATUS_REQ = 0x5448,
  MAPI_SMPB_LIST_STATUS_CNF = 0x5449,
  MAPI_SMPB_LIST_STATUS_ERR = 0x544A,
  MAPI_SMPB_LIST_STATUS_IND = 0x544B,
  MAPI_SMPB_SYNCHRO_CHANGE_RECORD_IND = 0x545B,
  MAPI_SMPB_SYNCHRO_CHANGE_RECORD_LIST_IND = 0x5463,
  MAPI_SMPB_COPY_TO_PHONE_REQ = 0x5470,
  MAPI_SMPB_COPY_TO_PHONE_CNF = 0x5471,
  MAPI_SMPB_COPY_TO_PHONE_ERR = 0x5472,
  MAPI_SMPB_COPY_TO_SIM_REQ = 0x5478,
  MAPI_SMPB_COPY_TO_SIM_CNF = 0x5479,
  MAPI_SMPB_COPY_TO_SIM_ERR = 0x547A,
  MAPI_SMPB_COPY_OWN_REQ = 0x5480,
  MAPI_SMPB_COPY_OWN_CNF = 0x5481,
  MAPI_SMPB_COPY_OWN_ERR = 0x5482,
  MAPI_SMPB_COMPLETE_COPY_REQ = 0x5488,
  MAPI_SMPB_COMPLETE_COPY_CNF = 0x5489,
  MAPI_SMPB_COMPLETE_COPY_ERR = 0x548A,
  MAPI_SMPB_ABORT_COMPLETE_COPY_REQ = 0x5490,
  MAPI_SMPB_ABORT_COMPLETE_COPY_CNF = 0x5491,
  MAPI_SMPB_LAST_LUID_USED_REQ = 0x5498,
  MAPI_SMPB_LAST_LUID_USED_CNF = 0x5499,
  MAPI_SMPB_ABORT_DELETE_ALL_REQ = 0x54A0,
  MAPI_SMPB_ABORT_DELETE_ALL_CNF = 0x54A1,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_REQ = 0x54C0,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_CNF = 0x54C1,
  MAPI_SMPB_SEARCH_BY_SETTING_VALUE_ERR = 0x54C2,
  MAPI_SMPB_SEARCH_BY_EMAIL_REQ = 0x54E8,
  MAPI_SMPB_SEARCH_BY_EMAIL_CNF = 0x54E9,
  MAPI_SMPB_SEARCH_BY_EMAIL_ERR = 0x54EA,
  MOBI_FMM_MGF_INIT_REQ = 0x7228,
  MOBI_FMM_MGF_INIT_CNF = 0x7229,
};

// List types (bits) and answer causes (cause select 0xB0).
enum : u16 { SMPB_LT_PHONEBOOK = 0x0001, SMPB_LT_OWN = 0x0010 };
enum : u8 {
  SMPB_CAUSE_SELECT = 0xB0,
  SMPB_CAUSE_EMPTY = 1,
  SMPB_CAUSE_NOT_FOUND = 2,
  SMPB_CAUSE_FILE = 3,
  SMPB_CAUSE_NO_ROOM = 4,
  SMPB_CAUSE_NOT_LOADED = 5,
  SMPB_CAUSE_INCORRECT = 6,
  SMPB_CAUSE_SHUT_DOWN = 0xFF,
};
// Change codes of the synchronisation indications.
enum : u8 { SMPB_CHANGE_CREATED = 0, SMPB_CHANGE_MODIFIED = 1, SMPB_CHANGE_DELETED = 2 };
enum : u8 { SMPB_CHANGE_LIST = 30 };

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
  u16 v_RecordId;  // the card's LUID
  u16 v_RecordIdAlpha;
  u8 v_ResearchType;
  u8 v_Gap;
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
  u16 v_NbUCS2Record;
  u16 v_ListType;
  u16 v_Gap;
} t_smb_MapiListStatusCnf;  // and the indication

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

// Answers of a copy to the SIM: the request's fields and, in the error,
// the cause.
typedef struct st_smb_MapiCopyToSimErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_RecordId;
  u8 v_SmartListType;
  u8 v_PhoneNumberId;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_Gap;
} t_smb_MapiCopyToSimErr;

// A SIM entry into a new card: the SIM list and the entry's index.
typedef struct st_smb_MapiCopyToPhoneReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_SIMListType;
  u16 v_SIMIndex;
} t_smb_MapiCopyToPhoneReq;

typedef struct st_smb_MapiCopyToPhoneErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_SIMListType;
  u16 v_SIMIndex;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_Gap;
} t_smb_MapiCopyToPhoneErr;  // and the confirmation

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

// ---- Card coding, summary lines and the name index -------------------------

enum : u16 { SMPB_FILE_SIZE = 555, SMPB_ASSOC_MAX = 128, SMPB_ASSOC_ENTRY = 52, SMPB_NO_ENTRY = 0xFFFF };
enum : u8 { SMPB_NAME_CHARS = 20, SMPB_NOTE_CHARS = 50, SMPB_EMAIL_CHARS = 50, SMPB_NB_DIRS = 10 };
// Results of the coding functions.
enum : u8 { SMPB_DONE = 255, SMPB_EMPTY = 1, SMPB_CORRUPT = 0 };
// File kinds (smb4_250TestData).
enum : u8 { SMPB_FILE_UNKNOWN = 0, SMPB_FILE_CARD = 1, SMPB_FILE_MELODY = 2, SMPB_FILE_GRAPHIC = 3 };

// The store's summary of a card in a card-table line (a_SmartData).
typedef struct st_smb_SmartData {
  u8 a_Checksum[SMPB_KEY_SIZE];
  u8 a_PhoneNumbersLastDigits[5];
  u8 v_Flags;  // alpha type, name, first-name and note zoom, default number (3 bits), 0
} t_smb_SmartData;
static_assert(sizeof(t_smb_SmartData) == 46);
enum : u8 {
  SMPB_FLAG_ALPHA = 0x80,
  SMPB_FLAG_NAME_ZOOM = 0x40,
  SMPB_FLAG_FIRST_ZOOM = 0x20,
  SMPB_FLAG_NOTE_ZOOM = 0x10,
};

// One melody or picture file named by cards.
typedef struct st_smb_SettingInRam {
  u16 v_Setting;  // the entry's index
  u16 v_ApplicationId;
  u16 v_CountUsed;  // 0xFFFF: free
  char a_Filename[SMPB_FILE_NAME_SIZE];
} t_smb_SettingInRam;

typedef struct st_smb_AssocTable {
  bool v_Loaded;
  u16 v_Max;               // entries in use (the file's (length - 6) / 52)
  u16 v_AddModified;       // entry added by the change in progress
  u16 v_DelModified;       // entry freed by the change in progress
  t_smb_SettingInRam a_Entry[SMPB_ASSOC_MAX];
} t_smb_AssocTable;
enum : u8 { SMPB_MELODY = 0, SMPB_GRAPHIC = 1 };
extern t_smb_AssocTable a_smb_Assoc[2];

typedef struct st_smb_ListConfig {
  u16 v_NbFull;
  u16 v_NbUCS2;
  u8 v_InitFlag;  // 'S' not loaded, 'P' loaded
} t_smb_ListConfig;
enum : u8 { SMPB_LIST_PB = 0, SMPB_LIST_OWN = 1, SMPB_LIST_CL = 2 };
extern t_smb_ListConfig a_smb_ListConfig[3];

// Card-table row of each position in name order (0-based).
extern u16 a_smb_SMPBIT[SMPB_TABLE_ROWS];
extern u8 a_smb_PhoneFound[3];
extern const u16 a_smb_ApplicationId[SMPB_NB_DIRS];

// Encodes a card into pp_Buffer (555 bytes): SMPB_DONE and the length, or
// SMPB_EMPTY. Counts above a field's capacity are cut (and corrected in
// the card). Change mask: bit 0 melody, bit 1 picture changed (entries
// are then added to the association tables); SMPB_ENCODE_NAMELESS: a card
// without a name is not empty (the own card of the SIM's own numbers).
enum : u8 { SMPB_ENCODE_NAMELESS = 0x04 };
u8 smb2_14EncodingMapiToFmm(t_smb_RecordSmartMapi* pp_Card, u16* pp_Length, u8* pp_Buffer, u8 vp_ChangeMask);
// Decodes a card file: SMPB_DONE, or SMPB_CORRUPT when a stored length
// does not fit its field or the file (the card is then not to be used).
u8 smb2_13EncodingFmmToMapi(const u8* pp_Data, u16 vp_Length, t_smb_RecordSmartMapi* pp_Card);
// The summary line of a card.
u8 smb2_21ComputeSPCTLine(const t_smb_RecordSmartMapi* pp_Card, u16 vp_FileNumber, u16 vp_FileSize,
                          t_smc_TableLine* pp_Line);
// 1 for a UCS-2 card (name or first name needs zoom).
u8 smb2_22IsUcs2Card(const t_smb_RecordSmartMapi* pp_Card);

typedef struct st_smb_MapiServicesCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_ServiceBloc;
  u8 a_AccConditions[6];  // read and write of phonebook, own card, call lists
  u8 v_Gap;
} t_smb_MapiServicesCnf;  // and the indication

typedef struct st_smb_MapiSynchroChangeRecordInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_RecordLUID;
  u8 v_Change;
  u8 v_Gap;
} t_smb_MapiSynchroChangeRecordInd;

// The two arrays are pool blocks that pass to the receiver.
typedef struct st_smb_MapiSynchroChangeRecordListInd {
  t_upv_AppiMsgHeader s_Header;
  u16* p_RecordLUID;
  u8* p_Change;
  u16 v_NumberOfRecords;
} t_smb_MapiSynchroChangeRecordListInd;

typedef struct st_smb_MapiLastLuidUsedCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_LastLuidUsed;
  u16 v_Gap;
} t_smb_MapiLastLuidUsedCnf;

typedef struct st_smb_MapiSearchErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_TypeOfSearch;  // by e-mail: the search id
  u8 v_Setting;
  u16 v_CurrentRecordIndex;
  u8 v_Cause;
  u8 v_CauseSelect;
  u16 v_Gap;
} t_smb_MapiSearchErr;

void smb0_0InitInstance();
// The store's data as at its creation (the card table emptied too).
void smb0_1InitData();
// The loader's reading of the ten directories (paths in directory order):
// cards into the table and the index, the melody and picture tables.
void smb1_0LoadDirectories(const char* const* pp_Paths);

// The 40-byte sort key of a text field (count at byte 1, big-endian
// characters from byte 2, at most 20 used): 255 for a raw key or an empty
// name, 0 for a weight key.
u8 smb2_24ComputeChecksum(const u8* pp_NameBuffer, u8* pp_CheckSum);
// Name, a space and first name into a text field of vp_Size bytes.
void smb2_33ConcatenationNameAndFisrtName(const u8* pp_Name, const u8* pp_FirstName, u8* pp_Out, u8 vp_Size);
u8 smb2_32LastTwoDigitBCD(const char* pp_Number);
void smb4_212InitCrc();
void smb2_25ComputeChecksum32(const u8* pp_Bytes, u16 vp_Length, u32* pp_Crc);

void smb2_0SortSMPBIT();
u8 smb2_1AddSMPBITIndex(u16 vp_Line);  // 255, or 3 when 302 cards are listed
void smb2_2DelSMPBITIndex(u16 vp_Position);

// Search keys.
void smb2_28ComputeAlphaSearch(const char* pp_String, u8 vp_Alphabet, u8* pp_Key);
u8 smb2_29ComputeDigitSearch(const char* pp_Digits, u8* pp_Key);  // digits used
void smb2_34GSMToUcs2(const u8* pp_Gsm, u16 vp_Length, u8* pp_Field, u8 vp_Size);

// Searches over the phonebook index from vp_Start: true with the position.
bool smb4_200ManageAlphaResearch(u8 vp_Type, const char* pp_String, u8 vp_Alphabet, u16 vp_Start, u16 vp_NbFull,
                                 const u16* pp_Index, u16* pp_Found);
bool smb4_201ManageDigitResearch(const char* pp_Digits, u16 vp_Start, u16 vp_NbFull, const u16* pp_Index,
                                 u16* pp_Found);
bool smb4_202ManagePhoneResearch(const char* pp_Number, u16 vp_Start, u16 vp_NbFull, const u16* pp_Index,
                                 u16* pp_Found);
// E-mail search: cause 0xFF with the line found, else the cause.
u8 smb4_210SearchByEmail(u8 vp_Id, const char* pp_LengthAndAddress, u16 vp_Start, u16* pp_Line);
// Search by setting: 0xFF with the match, its rank, position and count.
u8 smb4_205SearchBySettingValue(u8 vp_Type, u8 vp_Setting, u16 vp_ApplicationId, const char* pp_Filename,
                                u16 vp_Rank, u16* pp_Position, u16* pp_NbMatch);

// Association tables (table SMPB_MELODY or SMPB_GRAPHIC).
void smb4_399InitSettingTable(u8 vp_Table);
u16 smb4_400FindSettingInRam(u8 vp_Table, const char* pp_Filename, u16 vp_ApplicationId, bool vp_Add);
void smb4_405DeleteSettingInRam(u8 vp_Table, u16 vp_CardValue);
bool smb4_406SettingIdentical(u8 vp_Table, u16 vp_Stored, const t_smb_RecordSmartMapi* pp_Card);
u16 smb4_420EncodeTable(u8 vp_Table, u8* pp_Out, u16 vp_Size);  // bytes written
bool smb4_421DecodeTable(u8 vp_Table, const u8* pp_Data, u16 vp_Length);
void smb4_422RollBack(u8 vp_Table);  // a failed table write: undo the change
void smb4_423ResetMarkers(u8 vp_Table);

// Kind of a file of the phonebook directories, by its first bytes and
// its (UCS-2 decoded) name.
u8 smb4_250TestData(const u8* pp_Data, u16 vp_Length, const char* pp_Filename);
// Card file name for a file number ("12.vcf") and its directory index.
u8 smb2_40FileName(u16 vp_FileNumber, char* pp_Out);
u8 smb2_41DirectoryIndex(u16 vp_FileNumber);

// ---- Call lists --------------------------------------------------------------

enum : t_OperationType {
  MAPI_SMPB_DELETE_CL_REQ = 0x5428,
  MAPI_SMPB_DELETE_CL_CNF = 0x5429,
  MAPI_SMPB_DELETE_CL_ERR = 0x542A,
  MAPI_SMPB_READ_CL_REQ = 0x5430,
  MAPI_SMPB_READ_CL_CNF = 0x5431,
  MAPI_SMPB_READ_CL_ERR = 0x5432,
  MAPI_SMPB_SAVE_CL_REQ = 0x5438,
  MAPI_SMPB_SAVE_CL_CNF = 0x5439,
  MAPI_SMPB_SAVE_CL_ERR = 0x543A,
  MAPI_SMPB_LIST_STATUS_CL_REQ = 0x5450,
  MAPI_SMPB_LIST_STATUS_CL_CNF = 0x5451,
  MAPI_SMPB_LIST_STATUS_CL_ERR = 0x5452,
  MAPI_SMPB_LIST_STATUS_CL_IND = 0x5453,
  MAPI_SMPB_ACTIVATION_REQ = 0x5468,
  MAPI_SMPB_ACTIVATION_CNF = 0x5469,
};

// Sub-lists 3 to 8: list types 0x0100 to 0x2000.
enum : u8 { SMPB_CL_FIRST = 3, SMPB_CL_LAST = 8, SMPB_CL_LISTS = 6 };
enum : u16 { SMPB_LT_CALLS = 0x3F00 };
enum : u8 { SMPB_CL_ENTRIES = 60, SMPB_CL_POSITIONS = 30, SMPB_CL_NO_POS = 0x7F, SMPB_CL_RECORD = 35 };
enum : u16 { SMPB_CL_ORDER_BLOCK = 0x0C01, SMPB_CL_NOT_LOOKED = 0xFFFF, SMPB_CL_NO_CARD = 0xFFFE };
inline u16 smb5_ListType(u8 vp_SubList) { return static_cast<u16>(0x0100u << (vp_SubList - SMPB_CL_FIRST)); }

// A call in messages.
typedef struct st_smb_RecordAppi {
  u8 a_Datation[4];
  t_upv_PhoneNumber s_PhoneNum;
  t_upv_Bc s_Bearer;
  u8 v_Alphabet;
  u8 a_Name[51];
} t_smb_RecordAppi;

// An entry of the order table in RAM, newest call first.
typedef struct st_smb_RecordRAMEeprom {
  u16 v_SmartIndex;  // card-table line of the linked card
  u8 v_Ucs2Link;
  u8 v_PosInEeprom;  // record position 1 to 30, SMPB_CL_NO_POS none
  u8 v_SubListType;  // 3 to 8, 0xFF empty
} t_smb_RecordRAMEeprom;

typedef struct st_smb_MapiSaveClReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordIdPhysical;
  t_smb_RecordAppi s_Record;
} t_smb_MapiSaveClReq;

// Save and delete confirmations.
typedef struct st_smb_MapiClCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordIdPhysical;
  u16 v_RecordIdAlpha;
  u16 v_ListTypeNotCombined;
} t_smb_MapiClCnf;

typedef struct st_smb_MapiClErr {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordIdPhysical;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_Gap;
} t_smb_MapiClErr;

typedef struct st_smb_MapiReadClReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordId;  // rank in the lists, newest first, from 1
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
} t_smb_MapiReadClReq;

typedef struct st_smb_MapiReadClCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordId;
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
  u16 v_RecordIdAlpha;
  u16 v_ListTypeNotCombined;
  u16 v_RecordIdPhysical;
  u8 v_RecordValid;
  u8 v_Gap;
  t_smb_RecordAppi s_Record;
} t_smb_MapiReadClCnf;

typedef struct st_smb_MapiDeleteClReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordIdPhysical;  // rank in the sub-list; 0 the whole sub-list
} t_smb_MapiDeleteClReq;

typedef struct st_smb_MapiListStatusClReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_Gap;
} t_smb_MapiListStatusClReq;

typedef struct st_smb_MapiListStatusClInd {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u8 v_NbTotalRecordInListVisible;
  u8 v_NbTotalRecordInListSIM;
  u8 v_NbFullRecordInList;
  u8 v_NbUCS2RecordInList;
  u8 v_PhoneNumberLengthAllowed;
  u8 v_NameLength;
  u8 v_BcAllowed;
  u8 v_FirstInList;
  u8 v_LastInList;
  u8 v_Gap;
} t_smb_MapiListStatusClInd;  // and the confirmation

extern t_smb_RecordRAMEeprom a_smb_CLIST[SMPB_CL_ENTRIES];
// Reads the order table block (240 bytes): the entries and their count;
// false when an entry is invalid (then nothing is taken).
bool smb5_10DecodeOrderTable(const u8* pp_Block, u16 vp_Length, t_smb_RecordRAMEeprom* pp_List, u16* pp_NbFull);
// A call from its record block (at least SMPB_CL_RECORD bytes).
void smb5_12DecodeRecord(const u8* pp_Block, t_smb_RecordAppi* pp_Record);
// Writes the order table block from the entries.
void smb5_11EncodeOrderTable(const t_smb_RecordRAMEeprom* pp_List, u16 vp_NbFull, u8* pp_Block);
