// Phonebook supervisor: what its files share.
#pragma once

#include <cstring>

#include "spvdiri.h"

#define SPD_INIT_STATES(X)                                                                                    \
  X(InitADN) X(InitFDN) X(InitMSISDN) X(InitMBOXN) X(InitSDN) X(InitInfnb) X(InitBDN) X(InitCCPE) X(InitCCP) \
  X(InitEXTE) X(InitEXT1) X(InitEXT2) X(InitEXT3) X(InitEXT4) X(InitCLIST)
#define SPD_DECLARE(name) extern const t_OperationDescriptor a_spd_##name[];
SPD_INIT_STATES(SPD_DECLARE)
#undef SPD_DECLARE
extern const t_OperationDescriptor a_spd_Common[], a_spd_Ready[], a_spd_EepromTableOrderInit[], a_spd_Read[],
    a_spd_Update[], a_spd_Rehabilitate[], a_spd_Invalidate[];

enum : u32 { SPD_CACHE_SIZE = 200000 };
enum : u8 { SPD_MODULE = 97, SPD_NAME_MAX = 20, SPD_NUMBER_BYTES = 12, SPD_KEY = 40, SPD_LEVEL_NONE = 15,
            SPD_CLIST_SIZE = 60, SPD_CLIST_NAME = 35, SPD_NB_SUBLISTS = 6, SPD_NONE = 0xFF };
enum : u8 { SPD_NAMEINFO_PLAIN = 1, SPD_NAMEINFO_LARGE = 2, SPD_NAMEINFO_EMPTY = 127 };
// Client requests in progress (v_AppiReq).
enum : u8 { SPD_REQ_NONE = 0, SPD_REQ_READ = 2, SPD_REQ_SAVE = 3, SPD_REQ_DELETE = 4, SPD_REQ_ACTIVATION = 5 };
enum : u8 { SPD_RESEARCH_RECORD = 11, SPD_RESEARCH_MAX = 30, SPD_RESEARCH_NONE = 255 };

// ---------------------------------------------------------------- RAM forms

// A sortable record (ADN, FDN, MSISDN, MBOXN, SDN, BDN) with its keys.
typedef struct st_spd_RecordRAM {
  u8 a_Name[SPD_NAME_MAX];
  u8 a_PhoneNum[SPD_NUMBER_BYTES];  // BCD length, TON/NPI, 10 digit bytes
  u8 v_CCPId;
  u8 v_EXTId;
  u8 a_Checksum[SPD_KEY];
  u8 v_NameBits;  // name information (7), family (1)
  u8 a_PinyinChecksum[SPD_KEY];
  u8 a_PinyinChecksumWithInsert[SPD_KEY];
  u8 a_PinyinChecksumAllInitials[SPD_KEY];
  u8 a_PinyinChecksumInitials[SPD_KEY];
  u8 v_Spare;
} t_spd_RecordRAM;
static_assert(sizeof(t_spd_RecordRAM) == 236);
inline u8 spd_NameInfo(const t_spd_RecordRAM& r) { return r.v_NameBits >> 1; }
inline bool spd_IsFamily(const t_spd_RecordRAM& r) { return (r.v_NameBits & 1) != 0; }

typedef struct st_spd_RecordInfNb {
  u8 v_Flags;
  u8 v_EntryType;  // 1 a number, 0 a folder
  u8 v_ExtensionID;
  u8 a_Alphatag[SPD_NAME_MAX];
  u8 a_DigitSection[SPD_NUMBER_BYTES];
} t_spd_RecordInfNb;
static_assert(sizeof(t_spd_RecordInfNb) == 35);

typedef struct st_spd_RecordExt {
  u8 v_Type;  // 2 additional data, 0xFF free
  u8 a_Data[11];  // data length, 10 BCD bytes
  u8 v_EXTId;
} t_spd_RecordExt;
static_assert(sizeof(t_spd_RecordExt) == 13);

typedef struct st_spd_RecordCcp {
  u8 a_Bytes[9];  // element length, first 8 content octets
} t_spd_RecordCcp;

typedef struct st_spd_RecordSort {
  u8 v_ListName;
  u8 v_RamIndex;
} t_spd_RecordSort;

typedef struct st_spd_PhoneNumRecordSort {
  u8 a_Digits[2];  // symbol set, little-endian u16
  u8 v_RamIndex;
  u8 v_ListLevel;  // list << 4 | level
} t_spd_PhoneNumRecordSort;

typedef struct st_spd_ListConfig {
  u8* p_RamAddress;
  u8 v_VisibleSize;
  u8 v_RealSize;
  u8 v_NbFull;
  u8 v_NbUCS2;
  u8 v_FirstFreeInList;
  u8 v_FirstInList;
  u8 v_LastInList;
  u8 v_NameLength;
  u8 v_SIMNameLength;
  u8 v_InitFlag;
} t_spd_ListConfig;

typedef struct st_spd_RecordRAMEeprom {
  u8 v_RamLink;
  u8 v_ListType;
  u8 v_PosInEeprom;  // large-font mark (bit 7), block number (127 unused)
  u8 v_SubListType;
} t_spd_RecordRAMEeprom;

// A call-list entry as stored in its parameter-store block.
typedef struct st_spd_RecordEeprom {
  u8 a_Datation[4];
  u8 a_BcdPhoneNum[22];  // length, TON/NPI, up to 20 digit bytes
  u8 a_BcList[9];        // bearer length, first 8 content octets
} t_spd_RecordEeprom;
static_assert(sizeof(t_spd_RecordEeprom) == 35);

typedef struct st_spd_InitConfig {
  u8 v_ListType;
  u8 v_ListTypeOrigin;
  u8 v_RecordNum;
  u8 v_Confirm;
} t_spd_InitConfig;

// ---------------------------------------------------------------- state

extern u8 a_spd_Phonebook[SPD_CACHE_SIZE];
extern t_spd_ListConfig a_spd_ListConfig[SPD_NB_LISTS];
extern t_spd_RecordRAMEeprom a_spd_CLIST[SPD_CLIST_SIZE];
extern u8 a_spd_EepromListConfig[SPD_NB_SUBLISTS], a_spd_CallsListUcs2Config[SPD_NB_SUBLISTS];
extern t_spd_PhoneNumRecordSort* a_spd_PhoneNumArraySort;
extern t_spd_RecordSort *a_spd_ArraySort, *a_spd_ArrayPinyinSearch, *a_spd_ArraySearchByInitials,
    *a_spd_ArraySearchTemp;
extern u8* a_spd_ArrayComparisonMethod;
extern u16 v_spd_SortCapacity;  // entries each sort table holds
extern u16 v_spd_NbSortRecord;
extern t_spd_InitConfig s_spd_InitConfig;
extern u8 v_spd_InitToBeAborted, v_spd_InitToBeRestarted;
extern bool v_spd_FirstInit, gv_ChecksumFinish;
extern u8 v_spd_AppiReq, v_spd_InitAfterRehabilitate;
extern t_upv_RcvObject s_spd_AppiRcvObject, s_spd_SpvRcvObject;
// Number search.
extern u8 v_spd_PhoneNumLevel, v_spd_PhoneNumListTypeOnAppi;
extern u16 v_spd_PhoneNumNbSubRecord;
extern char a_spd_PhoneNumSearchString[11];
extern t_OperationType v_spd_PhoneNumOpType;
extern u16 gv_NbFound, gv_FirstFound, v_CountInitialsSearchIndex;
extern char a_SearchedString_Initials[42], a_SearchedString_Stroke[40];

// ---------------------------------------------------------------- tables (spd0tab.cpp)

extern const u16 ar_spd_SpvDirListToAppiList[21];
extern const u8 ar_spd_ListTypeToIndexId[SPD_NB_LISTS];
extern const t_OperationDescriptor* const ar_spd_SpvDirListToFSMInitState[SPD_NB_LISTS];
extern const u16 ka_spd_RamRecordSize[SPD_NB_LISTS];
extern const u8 ka_spd_SubListsMaxNumberOfElements[SPD_NB_SUBLISTS];
struct t_spd_ServiceRow {
  u8 v_List;
  u8 v_Kind;  // 0 read, 1 update, 2 FDN switching, 3 BDN switching
};
extern const t_spd_ServiceRow ka_spd_ServiceRows[16];
// Pinyin symbol codes of the kit.
struct t_spd_PinyinSymbol {
  u8 v_Code;
  char a_Letters[4];
  u8 v_Length;
};
extern const t_spd_PinyinSymbol T9_PinYin_Define[14];

// ---------------------------------------------------------------- helpers (spd0fsm.cpp)

inline bool spd_IsMain(u8 vp_List) { return vp_List <= SPD_BDN; }
inline bool spd_IsSortable(u8 vp_List) { return vp_List <= SPD_BDN && vp_List != SPD_INFNB; }
inline bool spd_IsSubList(u8 vp_List) { return vp_List >= SPD_FIRST_SUBLIST && vp_List <= SPD_LAST_SUBLIST; }
// The list of a single list code (SPD_NO_LIST when several or none).
u8 spd_ListOfCode(u16 vp_Code);
// Record vp_Index (0-based) of a list in the cache.
u8* spd_Record(u8 vp_List, u8 vp_Index);
inline t_spd_RecordRAM* spd_Ram(u8 vp_List, u8 vp_Index) {
  return reinterpret_cast<t_spd_RecordRAM*>(spd_Record(vp_List, vp_Index));
}
// The SIM record length of a list (0 when unknown).
u8 spd_SimRecordLength(u8 vp_List);
void spd_Gd(u8 vp_Level, u8 vp_Function, u8 vp_Site);

t_MsgHeader* spd_Msg(const t_RtkObject* pp_Object);
// Through the router to the stored requester, or to the MMI.
void spd_Reply(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, t_MsgHeader* pp_Msg, u16 vp_Length);
template <typename T>
void spd_ReplyBody(const t_upv_RcvObject& rp_Rcv, t_OperationType vp_Op, const T& rp_Body) {
  T* m = rtk_NewMsg<T>();
  if (m == nullptr) return;
  std::memcpy(static_cast<void*>(m), &rp_Body, sizeof(T));
  spd_Reply(rp_Rcv, vp_Op, &m->s_Header.s_FsmHeader, sizeof(T));
}
template <typename T>
void spd_ToMmiBody(t_OperationType vp_Op, const T& rp_Body) {
  t_upv_RcvObject r{};
  r.v_ProcessName = PROCESS_MMI;
  spd_ReplyBody(r, vp_Op, rp_Body);
}
// The stored request's ERR with {cause select, cause} and the given bytes.
void spd_Error(const t_upv_RcvObject& rp_Rcv, u8 vp_CauseSelect, u8 vp_Cause, const u8* pp_Tail = nullptr,
               u16 vp_TailLength = 0);
// Save and delete ERR {cause select, cause, list code, record}.
void spd_RecordErr(const t_upv_RcvObject& rp_Rcv, u16 vp_Code, u8 vp_Record, u8 vp_CauseSelect, u8 vp_Cause);
// Start-up step answers to the stored ACC request.
void spd5_40SendMsgEndInit(u8 vp_InitId);
void spd_SendInitErr(u8 vp_InitId, u8 vp_CauseSelect, u8 vp_Cause);
void spd5_13SendMsgAppiServices(const t_upv_RcvObject* pp_Requester);
void spd_ListStatusInd(u8 vp_List);
void spd_FillListStatus(u8 vp_List, t_spd_AppiListStatusCnf* pp_Cnf);
// The state to return to after a client request.
const t_OperationDescriptor* spd_ReturnState();
// The current state.
const t_OperationDescriptor* spd_State();

// ---------------------------------------------------------------- init (spd2init.cpp)

void spd4_01RamSplitAlgo();
// A list's counters read again from its cached records.
void spd_Recount(u8 vp_List);
// Starts reading a list (the start-up context set); the next state.
const t_OperationDescriptor* spd_StartListRead(u8 vp_List);
bool spd_RecordEmpty(u8 vp_List, const u8* pp_Record, u8 vp_Length);
void spd4_10CopySimRecordInRam(u8 vp_List, u8 vp_Index, const u8* pp_Record, u8 vp_Length);
enum : u16 { SPD_BLOCK_ORDER_TABLE = 0x0C01 };
enum : u8 { SPD_ROW_UNUSED = 127, SPD_LINK_NONE = 254 };
void spd_ReadClistTable();
// Loads the stored order table (first: count the rows in use).
void spd_LoadClistTable(const u8* pp_Table, u16 vp_Length, bool vp_Count);

// ---------------------------------------------------------------- keys and sorting (spd4key.cpp)

// Name key of a SIM alpha field of vp_Length bytes; returns the name bits.
u8 spd4_61ComputeChecksum(const u8* pp_Name, u8 vp_Length, u8* pp_Key);
// Both pinyin keys; returns the characters keyed, *pp_Bits the name bits.
u8 spd4_61_BSTComputeChecksum(const u8* pp_Name, u8 vp_Length, u8* pp_Key, u8* pp_KeyWithInsert, u8* pp_Bits,
                              bool vp_Initials);
u8 SPD_133_BSTRemoveAllSpaceInName(u8* pp_Name, u8 vp_Length);
u8 SPD_132_BSTRemoveSpaceInName(const u8* pp_Name, u8 vp_Length, u8* pp_First, u8* pp_Second);
void spd_ComputeAllKeys(t_spd_RecordRAM* pp_Record, u8 vp_NameLength);
// The UCS2 characters of a SIM alpha field (0x80 form or GSM); returns the count.
u8 spd_NameChars(const u8* pp_Name, u8 vp_Length, u16* pp_Chars, u8 vp_Max, bool* pp_Ucs2);
bool spd_NameLarge(const u8* pp_Name, u8 vp_Length);
void spd4_60Sorting();
void spd4_103PhoneNumSorting();
void spd_AddSortRecord(u8 vp_List, u8 vp_Index);
void spd4_62RemoveSortRecord(u8 vp_List, u8 vp_Index);
void spd_RemoveListFromSort(u8 vp_List);
int spd_CompareNumbers(const t_spd_PhoneNumRecordSort& a, const t_spd_PhoneNumRecordSort& b);
u16 spd_DigitSet(const char* pp_Number);
void spd4_108PhoneNumAddSortRecord(u8 vp_List, u8 vp_Index);
void spd4_102PhoneNumRemoveSortRecord(u8 vp_List, u8 vp_Index);
// Pinyin spelling of one character into at most 8 letters; returns the count.
u8 spd4_122UseGetT9PinyinSymbol(u16 vp_Char, char* pp_Out);

// ---------------------------------------------------------------- search (spd4srch.cpp)

u8 spd4_32TestRequestCorrect(u8 vp_Op, u16 vp_Code, u16 vp_RecordId, u8 vp_ResearchType, const char* pp_String);
struct t_spd_Found {
  u8 v_List;
  u8 v_SubList;
};
u16 spd4_02ManageResearch(u8 vp_Op, u16 vp_Code, u16 vp_RecordId, u8 vp_ResearchType, u8 vp_Alphabet,
                          const char* pp_String, t_spd_Found* pp_Found);
u16 spd4_26GetAlphaIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record);
u16 spd4_125GetPinyinIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record);
u16 spd4_125GetPinyinExactIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record);
u16 spd4_114GetPhoneNumIdentifier(u16 vp_Code, u8 vp_List, u8 vp_Record);
void spd_NumberSubsetAdd(u8 vp_List, u8 vp_Index);
void spd_NumberSubsetRemove(u8 vp_List, u8 vp_Index);

// ---------------------------------------------------------------- records (spd4rec.cpp)

u8 spd4_72ExtListAssociated(u8 vp_List);
u8 spd4_75CcpListAssociated(u8 vp_List);
u8 spd4_71TestRecExtCorrect(u8 vp_List, u8 vp_ExtId);
u8 spd4_70TestRecCcpCorrect(u8 vp_List, u8 vp_CcpId);
bool spd4_35SimRecordEmpty(u8 vp_List, u8 vp_Index);
// The number of a cached record with its extension, as characters.
void spd_RecordNumber(u8 vp_List, u8 vp_Index, t_upv_PhoneNumber* pp_Number);
// The client's record from a cached record; returns v_RecordValid.
u8 spd4_15BuildRecordAppiWithName(u8 vp_List, u8 vp_Index, t_spd_RecordAppi* pp_Record);
struct t_spd_Split {
  t_spd_RecordRAM s_Ram;
  t_spd_RecordExt s_Ext;
  t_spd_RecordCcp s_Ccp;
  bool v_NeedExt, v_NeedCcp;
};
// false: the bearer cannot be kept (more than 8 content octets).
bool spd4_74ExtractCCPAndExt(const t_spd_RecordAppi& rp_Appi, t_spd_Split* pp_Split);
// Satellite record for a save: 1-based, 0 none.
u8 spd4_82GetAvailRecord(u8 vp_Satellite, u8 vp_MainList, u8 vp_MainIndex, bool* pp_Purged);

// ---------------------------------------------------------------- updates (spd3upd.cpp)

const t_OperationDescriptor* spd_SaveMain(const t_spd_AppiSaveReq& rp_Req, u8 vp_List, u8 vp_Record);
const t_OperationDescriptor* spd_DeleteMain(const t_spd_AppiDeleteReq& rp_Req, u8 vp_List, u8 vp_Record);
void spd5_32SendMsgMinorSimUpdReq(u8 vp_List, u8 vp_Record, u8 vp_Length, const u8* pp_Data);

// ---------------------------------------------------------------- call lists (spd4clist.cpp)

u16 spd4_58ListTypeToBlockname(u8 vp_Position);
// Order-table position of a block (0 the table itself, 255 not a call-list block).
u8 spd2_100GetEepromRecordNumber(u16 vp_Block);
// IndexId of a call-list block: 0 (CLIST), 255 for another block.
u8 spd2_101GetEepromIndexIdentifier(u16 vp_Block);
// The order-table row (1-based) of entry vp_N of a sub-list, with 0 the
// last and count + 1 the first; 0 when none.
u16 spd_ClistSubListRow(u8 vp_SubList, u16 vp_N);
// Research type 16: entry vp_N of the sub-lists of a mask; 0 when none.
u16 spd_ClistMaskRow(u16 vp_Code, u16 vp_N, u8* pp_SubList);
// A save on a sub-list: 255 done, else the cause.
u8 spd_ClistSave(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiSaveReq& rp_Req, u8 vp_SubList);
// A delete on a sub-list (record 0: the whole sub-list): 255 done, else the cause.
u8 spd_ClistDelete(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiDeleteReq& rp_Req, u8 vp_SubList);
// Starts the read of the entry at order-table row vp_Row (1-based); the next state.
const t_OperationDescriptor* spd_ClistRead(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiReadReq& rp_Req,
                                           u16 vp_Asked, u16 vp_Row);
// True while a client read of an entry waits for its block.
bool spd_ClistReadPending();
void spd_ClistInit();
// A saved or deleted phonebook record: the entries linked to it lose their link.
void spd_ClistDropLinks(u8 vp_List, u8 vp_Index);
void spd_WriteClistTable();
void spd_ReadErr(const t_upv_RcvObject& rp_Rcv, const t_spd_AppiReadReq& rp_Req, u8 vp_CauseSelect, u8 vp_Cause);
// The APPI name in the SIM's alphabet, X bytes padded with 0xFF.
void spd_NameToSim(const t_spd_RecordAppi& rp_Record, u8* pp_Out, u8 vp_X);

// ---------------------------------------------------------------- handlers

#define SPD_HANDLER(name) const t_OperationDescriptor* name([[maybe_unused]] t_RtkObject* pp_Object)
#define SPD_HANDLERS(X)                                                                                           \
  X(spd1_0DefaultCase) X(spd1_1ServicesReq) X(spd1_2StartInitReq) X(spd1_3ListInfoInd) X(spd1_4NewSimCardInd)   \
  X(spd1_5RestrModeChgInd) X(spd1_6DeleteReq) X(spd1_7ListStatusReq) X(spd1_8ReadReq) X(spd1_9ReadNextReq)       \
  X(spd1_10ReadPreviousReq) X(spd1_11SaveReq) X(spd1_12ChangeModeReq) X(spd1_13RestrictionReq)                  \
  X(spd1_14CheckRestrictionReq) X(spd1_15EmptyRoutine) X(spd1_20NewStatusInd) X(spd1_30CompMethodReadReq)       \
  X(spd1_31CompMethodUpdReq) X(spd1_32ActivationReq) X(spd1_40ADNListReq) X(spd2_1SimRecordReadCnf)             \
  X(spd2_2EepromRecordReadCnf) X(spd2_3InitSimErrorInd) X(spd2_4EepromTableOrderInit)                           \
  X(spd2_5InitInterruptionOnReInit) X(spd3_1SimRehabilCnf) X(spd3_3SimInvalCnf) X(spd3_4InvaRehaSimErrorInd)    \
  X(spd3_5SimRecordReadCnf) X(spd3_6EepromRecordReadCnf) X(spd3_7RecordReadSimErrorInd)                         \
  X(spd3_8SimRecordUpdateCnf) X(spd3_9RecordUpdSimErrorInd)
#define SPD_DECLARE_HANDLER(name) SPD_HANDLER(name);
SPD_HANDLERS(SPD_DECLARE_HANDLER)
#undef SPD_DECLARE_HANDLER
