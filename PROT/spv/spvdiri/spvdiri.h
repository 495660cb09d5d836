// Phonebook supervisor, process SPD (42, task 14): every dialling-number
// list of the SIM (ADN, FDN, MSISDN, mailbox, SDN, information numbers,
// BDN) with its extension and capability files, read at start-up into one
// RAM cache, answered from RAM and written back record by record; the call
// lists' order table in the parameter store; number checks against FDN for
// ACC.
//
// Requests arrive through the router (APPI_DIR_*) or from ACC (SPV_*);
// answers go back to the stored requester, indications to the MMI.
#pragma once

#include "accessi.h"

enum : t_OperationType {
  APPI_DIR_CHANGE_MODE_REQ = 0x2A00,
  APPI_DIR_CHANGE_MODE_CNF = 0x2A01,
  APPI_DIR_CHANGE_MODE_ERR = 0x2A02,
  APPI_DIR_CHANGE_MODE_IND = 0x2A03,
  APPI_DIR_CHECK_PHONE_NUMBER_REQ = 0x2A08,
  APPI_DIR_CHECK_PHONE_NUMBER_CNF = 0x2A09,
  APPI_DIR_CHECK_PHONE_NUMBER_ERR = 0x2A0A,
  APPI_DIR_DELETE_REQ = 0x2A10,
  APPI_DIR_DELETE_CNF = 0x2A11,
  APPI_DIR_DELETE_ERR = 0x2A12,
  APPI_DIR_LIST_STATUS_REQ = 0x2A18,
  APPI_DIR_LIST_STATUS_CNF = 0x2A19,
  APPI_DIR_LIST_STATUS_ERR = 0x2A1A,
  APPI_DIR_LIST_STATUS_IND = 0x2A1B,
  APPI_DIR_READ_REQ = 0x2A20,
  APPI_DIR_READ_CNF = 0x2A21,
  APPI_DIR_READ_ERR = 0x2A22,
  APPI_DIR_READ_NEXT_REQ = 0x2A28,
  APPI_DIR_READ_PREVIOUS_REQ = 0x2A30,
  APPI_DIR_RESTRICTION_REQ = 0x2A38,
  APPI_DIR_RESTRICTION_CNF = 0x2A39,
  APPI_DIR_SAVE_REQ = 0x2A40,
  APPI_DIR_SAVE_CNF = 0x2A41,
  APPI_DIR_SAVE_ERR = 0x2A42,
  APPI_DIR_SERVICES_REQ = 0x2A48,
  APPI_DIR_SERVICES_CNF = 0x2A49,
  APPI_DIR_SERVICES_IND = 0x2A4B,
  APPI_DIR_COMPAR_METHOD_READ_REQ = 0x2A50,
  APPI_DIR_COMPAR_METHOD_READ_CNF = 0x2A51,
  APPI_DIR_COMPAR_METHOD_READ_ERR = 0x2A52,
  APPI_DIR_COMPAR_METHOD_UPD_REQ = 0x2A58,
  APPI_DIR_COMPAR_METHOD_UPD_CNF = 0x2A59,
  APPI_DIR_COMPAR_METHOD_UPD_ERR = 0x2A5A,
  APPI_DIR_ACTIVATION_REQ = 0x2A60,
  APPI_DIR_ACTIVATION_CNF = 0x2A61,
  APPI_DIR_ACTIVATION_ERR = 0x2A62,
  APPI_DIR_LIST_DATA_READ_REQ = 0x2AA0,
  APPI_DIR_LIST_DATA_READ_CNF = 0x2AA1,
  // Start-up steps from ACC: 0x6200 + list number x 8.
  SPV_DIR_START_INIT_ADN_REQ = 0x6200,
  SPV_DIR_START_INIT_CLIST_REQ = 0x6270,
};

// List numbers (v_InitId of the start-up steps) and list codes.
enum : u8 {
  SPD_ADN = 0, SPD_FDN = 1, SPD_MSISDN = 2, SPD_MBOXN = 3, SPD_SDN = 4, SPD_INFNB = 5, SPD_BDN = 6,
  SPD_CCPE = 7, SPD_CCP = 8, SPD_EXTE = 9, SPD_EXT1 = 10, SPD_EXT2 = 11, SPD_EXT3 = 12, SPD_EXT4 = 13,
  SPD_CLIST = 14, SPD_NB_LISTS = 15, SPD_FIRST_SUBLIST = 15, SPD_LAST_SUBLIST = 20, SPD_NO_LIST = 255,
};
enum : u16 {
  SPD_CODE_ADN = 0x0001, SPD_CODE_FDN = 0x0002, SPD_CODE_MSISDN = 0x0004, SPD_CODE_MBOXN = 0x0008,
  SPD_CODE_SDN = 0x0010, SPD_CODE_BDN = 0x0020, SPD_CODE_INFNB = 0x0040, SPD_CODE_FIRST_SUBLIST = 0x0100,
  SPD_CODE_ALL = 0xFFFF,
};
// Causes (cause select 16 unless said).
enum : u8 {
  SPD_CAUSE_SELECT = 16, SPD_CAUSE_SELECT_SIM = 71, SPD_ACCEPTED = 255,
  SPD_ERR_NUMBER_SEARCH = 6, SPD_ERR_REINIT = 7, SPD_ERR_EMPTY = 71, SPD_ERR_FULL = 72, SPD_ERR_NO_CCP = 73,
  SPD_ERR_NO_EXT = 74, SPD_ERR_LIST = 75, SPD_ERR_RESEARCH = 76, SPD_ERR_RANGE = 77, SPD_ERR_INCONSISTENT = 78,
  SPD_ERR_BUSY = 79, SPD_ERR_NOT_IN_FDN = 84, SPD_ERR_NO_FDN = 85, SPD_ERR_BDN_OFF = 88,
};
// List states (v_InitFlag); as causes: "Q" 81, "R" 82, "S" 83.
enum : u8 { SPD_STATE_S = 'S', SPD_STATE_R = 'R', SPD_STATE_P = 'P', SPD_STATE_Q = 'Q' };

// ---------------------------------------------------------------- records

// A client's record: call time, number, bearer, alphabet (4 8-bit, 2
// UCS2) and name.
typedef struct st_spd_RecordAppi {
  u8 a_Datation[4];
  t_upv_PhoneNumber s_PhoneNum;
  t_upv_Bc s_Bearer;
  u8 v_Alphabet;
  char a_Name[51];
} t_spd_RecordAppi;

typedef struct st_spd_AppiReadReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordId;
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
  char a_SearchedString_Initials[40];
  char a_SearchedString_Stroke[40];
} t_spd_AppiReadReq;

typedef struct st_spd_AppiReadCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u16 v_RecordId;
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
  u16 v_RecordIdAlpha;
  u16 v_ListTypeNotCombined;
  u8 v_RecordIdPhysical;
  u8 v_RecordValid;
  u16 v_RecordIdPhoneNum;
  u16 v_NbSelectedRecords;
  u8 v_InfNb_NumberType;
  u8 v_InfNb_Bits;  // network specific, premium, 2 spare, level (4)
  t_spd_RecordAppi s_Record;
  u16 v_NbFound;
  u16 v_SortListIndex;
} t_spd_AppiReadCnf;

typedef struct st_spd_AppiReadErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_ListTypeOnAppi;
  u16 v_RecordId;
  u8 v_ResearchType;
  u8 v_Alphabet;
  char a_SearchedString[42];
} t_spd_AppiReadErr;

typedef struct st_spd_AppiSaveReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u8 v_RecordIdPhysical;  // 0: the first free record
  u8 v_Gap;
  t_spd_RecordAppi s_Record;
} t_spd_AppiSaveReq;

typedef struct st_spd_AppiSaveCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u8 v_RecordIdPhysical;
  u8 v_Gap;
  u16 v_RecordIdAlpha;
  u16 v_ListTypeNotCombined;
} t_spd_AppiSaveCnf;

typedef struct st_spd_AppiDeleteReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u8 v_RecordIdPhysical;
} t_spd_AppiDeleteReq;

typedef struct st_spd_AppiDeleteCnf {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
  u8 v_RecordIdPhysical;
  u8 v_Gap;
  u16 v_RecordIdAlpha;
} t_spd_AppiDeleteCnf;

// Save and delete errors.
typedef struct st_spd_AppiRecordErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_ListTypeOnAppi;
  u8 v_RecordIdPhysical;
} t_spd_AppiRecordErr;

typedef struct st_spd_AppiListStatusReq {
  t_upv_AppiMsgHeader s_Header;
  u16 v_ListTypeOnAppi;
} t_spd_AppiListStatusReq;

typedef struct st_spd_AppiListStatusCnf {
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
  u8 v_FirstFreeInList;
} t_spd_AppiListStatusCnf;
typedef t_spd_AppiListStatusCnf t_spd_AppiListStatusInd;

typedef struct st_spd_AppiListStatusErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u16 v_ListTypeOnAppi;
} t_spd_AppiListStatusErr;

// Change mode, restriction: v_Mode 0 FDN, 1 BDN; v_Status 0 on, 1 off.
enum : u8 { SPD_MODE_FDN = 0, SPD_MODE_BDN = 1, SPD_RESTRICTION_ON = 0, SPD_RESTRICTION_OFF = 1,
            SPD_MODE_UNKNOWN = 2 };
typedef struct st_spd_AppiChangeModeReq {
  t_upv_AppiMsgHeader s_Header;
  u8 v_Mode;
  u8 v_Status;
  u8 v_RestrictionLength;
} t_spd_AppiChangeModeReq, t_spd_AppiChangeModeCnf, t_spd_AppiChangeModeInd, t_spd_AppiRestrictionCnf;

typedef struct st_spd_AppiChangeModeErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_Mode;
  u8 v_Status;
  u8 v_RestrictionLength;
} t_spd_AppiChangeModeErr;

typedef struct st_spd_AppiComparMethod {
  t_upv_AppiMsgHeader s_Header;
  u8 v_BdnRecord;
  u8 v_ComparisonMethod;
} t_spd_AppiComparMethod;

typedef struct st_spd_AppiComparMethodErr {
  t_upv_AppiMsgHeader s_Header;
  u8 v_CauseSelect;
  u8 v_Cause;
  u8 v_BdnRecord;
  u8 v_ComparisonMethod;
} t_spd_AppiComparMethodErr;

// List data for the master processor: 255 rows of name and number.
enum : u16 { SPD_LIST_DATA_ROWS = 255 };
typedef struct st_spd_ADNList {
  u8 a_Name[21];
  u8 a_PhoneNum[43];
} t_spd_ADNList;
typedef struct st_phb_AppiListDataCnf {
  t_upv_AppiMsgHeader s_Header;
  t_spd_ADNList a_Rows[SPD_LIST_DATA_ROWS];
} t_phb_AppiListDataCnf;

// ---------------------------------------------------------------- what others read

// Copies for the MMI's report of the SIM's phonebook.
extern u8 gv_AdnRealSize, gv_FdnRealSize, gv_AdnNameLength, gv_FdnNameLength, gv_OwnNameLength,
    gv_SdnNameLength, gv_FdnAdnNotAvailableFlag;
extern u8 gv_EXT1MaxRecord, gv_EXT2MaxRecord, gv_EXT3MaxRecord, gv_EXT4MaxRecord;

// ---------------------------------------------------------------- the process

extern const t_OperationDescriptor a_spd_InitProcess[];
void spd0_0InitInstance();
