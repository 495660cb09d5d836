// Phonebook module inside: its state, the entry in hand, the merged-list
// window and the functions its files share.
#pragma once

#include <cstddef>

#include "phonebook.h"
#include "smpb.h"
#include "spvdiri.h"

// List types of gv_ListType.
enum : u8 { DIR_LIST_ADN = 1, DIR_LIST_FDN = 2, DIR_LIST_SDN = 15, DIR_LIST_OWN = 16, DIR_LIST_VMS = 17 };
// Alphabets of a SIM name and of a search text.
enum : u8 { DIR_ALPHA_UCS2 = 2, DIR_ALPHA_GSM = 4 };
enum : u8 { DIR_RP_CNF = 1, DIR_RP_ERR = 2 };
// Widths. A SIM name of 24 UCS2 characters takes 72 bytes in UTF-8, a card
// name of 20 takes 60 and a note of 50 takes 150.
enum : u16 {
  DIR_NUMBER_SIZE = 43, DIR_SIM_NAME_SIZE = 73, DIR_SIM_DECODE_SIZE = 3 * 51 + 1, DIR_CARD_NAME_SIZE = 61,
  DIR_NOTE_SIZE = 151, DIR_EMAIL_SIZE = 52, DIR_FILE_NAME_SIZE = 45, DIR_UTF8_NAME_SIZE = 61,
  DIR_SIM_UCS2_MAX = 24, DIR_CARD_NAME_MAX = 20, DIR_CARD_NOTE_MAX = 50,
};
enum : u32 { DIR_GD_STATUS_LIST = 0x84000204u, DIR_GD_DELETE_LIST = 0x84010303u, DIR_GD_NO_LINES = 0x84020402u };
void dir_Report(u32 vp_Code, bool vp_Blocking = false);

// ---------------------------------------------------------------- state

extern u8 gv_ListType, gv_ListAvailable, gv_FdnListAvailable, gv_SdnListAvailable, gv_OwnnbListAvailable,
    gv_ListEmpty, gv_ReadSuccess, gv_SearchOn, gv_VmSearchOn, gv_AddNew, gv_SimFirstNew, gv_SaveSimLoc,
    gv_ScrollUp, gv_ScrollDown, gv_ReadNextEntry, gv_EmptyNumber, gv_LongNumber, gv_NoDisplay, gv_SearchFalse,
    gv_DirReadOk, gv_FirstInList, gv_LastInList, gv_FirstFreeInList, gv_NbSdnRecords, gv_NbOwnnbRecords,
    gv_LenOwnNBNum, gv_LenOwnNBName, gv_OwnNumberFieldEmpty, gv_RecordIdPhysical, gv_DirOwnnbID, gv_DirSdnID,
    gv_DirSdnCnfId, gv_DirVmsIndex, gv_LenVmsName, gv_SelectedOwnNB, gv_maxnamelong, gv_PrevPosPhonebook,
    gv_nextsearchCallName, gv_flag_backup_index, gv_TempSimIndex;
extern u16 gv_NbFullRecords, gv_NbTotalRecordInList, gv_NbTotalRecordInSim, gv_NbTotalRecordInFdnSim,
    gv_NbFdnRecords, gv_RecordId, gv_RecordSaveId, gv_SMPBRecordId, gv_SMPBViewRecordId;
extern u8 DIR_NUMBER_CMP_LENGTH, CLI_CMP_PHONENUM_LEN;
// Per call context: 0 outside a call, 1 during one.
extern u8 gv_IdlePBSaveMode[2], gv_SDPBFlag[2], gv_AddNewFlag[2], gv_callrecord_flag[2], gv_CodeSearchStart[2],
    gv_CodeType[2];
extern u8 gv_MclCount, gv_recordItemInit, gv_dir_return_flag, gv_PBNoNumber, gv_PBNoEmailAddress, gv_IdlePBflag,
    gv_DirFlagDelAll, gv_DirFlagDelAllForCalllog, gv_alreadyExistNumber, gv_SMSSendInPhoneBook, gv_ClOptFlag,
    v_name_exist, v_DontSaveName_IfChangeNum_ForSD, gv_menuaddnew, gv_calllog_flag, gv_delphoneflag,
    gv_delsimflag, gv_delbothflag;

// The entry in hand.
extern char ga_DirName[DIR_SIM_NAME_SIZE], ga_DirPhoneNb[DIR_NUMBER_SIZE], ga_DirPhoneNbForSMS[DIR_NUMBER_SIZE],
    ga_IncallDirPhoneNb[DIR_NUMBER_SIZE], ga_IncallDirName[DIR_SIM_NAME_SIZE], ga_PBNumber[DIR_NUMBER_SIZE],
    ga_NumCheckDirName[DIR_SIM_NAME_SIZE], ga_NumCheckDirPhoneNb[DIR_NUMBER_SIZE],
    ga_MsgDirName[DIR_SIM_NAME_SIZE], ga_MsgDirPhoneNb[DIR_NUMBER_SIZE], ga_DirLastSimName[DIR_SIM_NAME_SIZE],
    gv_CallRecordName[DIR_SIM_NAME_SIZE], ga_PBSearchString[DIR_NUMBER_SIZE],
    ga_IncallDirSMPBPhoneNb[DIR_NUMBER_SIZE];
extern u8 ga_AlphaId, ga_Datation[4];

// A phone card: the one edited, the caller's, a duplicate name's.
typedef struct st_DirCard {
  char a_Name[DIR_CARD_NAME_SIZE];
  char a_Numbers[3][DIR_NUMBER_SIZE];
  char a_Note[DIR_NOTE_SIZE];
  char a_Email[DIR_EMAIL_SIZE];
  u8 v_CgId, v_MelId, v_GraphicId;
  u16 v_MelodyApplicationId, v_GraphicApplicationId;
  char a_MelodyFileName[DIR_FILE_NAME_SIZE], a_GraphicFileName[DIR_FILE_NAME_SIZE];
} t_DirCard;
extern char ga_DirSMPBName[DIR_CARD_NAME_SIZE], ga_DirSMPBRecordPhoneNb[3][DIR_NUMBER_SIZE],
    ga_DirSMPBPhoneNb[DIR_NUMBER_SIZE], ga_SMPBEmail[DIR_EMAIL_SIZE], ga_SMPBNote[DIR_NOTE_SIZE],
    ga_SMPBMelodyFileName[DIR_FILE_NAME_SIZE], ga_SMPBGraphicFileName[DIR_FILE_NAME_SIZE],
    ga_DirLastSMPBName[DIR_CARD_NAME_SIZE];
extern u8 gv_SMPBRecordCgId, gv_SMPBAlertMelId, gv_SMPBGraphicId, gv_SMPBRecordItemId, gv_SMPBViewRecordItemId;
extern u16 gv_SMPBMelodyApplicationId, gv_SMPBGraphicApplicationId, SMPBIndex;
extern t_DirCard gs_IncallCard, gs_NameCHKCard, gs_NumCheckCard;
extern u16 gv_IncallSMPBRecordId;
extern u8 gv_PBSetGraphic, gv_PBSetAlert, gv_SMPBCGId, gv_IncallSMPBRecordCgId, gv_IncallSMPBAlertMelId;
extern u16 gv_PBSetAlertDirId, gv_IncallSMPBMelodyApplicationId;
extern char gv_PBSetAlertFileName[DIR_FILE_NAME_SIZE], ga_IncallSMPBMelodyFileName[DIR_FILE_NAME_SIZE];

// Mailbox list state: byte 0 bit fields from the top, count, current entry.
typedef struct st_dir_VmsData {
  u8 v_VmsAvailInSim;  // 0 unknown, 1 none on the SIM, 2 present
  u8 v_VmsLoadFromPb, v_VmsExitFromPb, v_VmsPbFlag, v_VmsCallAfterSaving, v_VmsNumEditCause;
  u8 v_VmsNbTotalRecords;
  u8 v_VmsCurIndex;
  u8 v_VmsPbFlagIncall;
} t_dir_VmsData;
extern t_dir_VmsData gs_DirVmsData;
// Byte form of the mailbox state (4 bytes).
void dir_VmsDataBytes(const t_dir_VmsData& rp_Data, u8 pp_Out[4]);

// Own-number, SDN and mailbox lists.
typedef struct st_dirListBuffer {
  char a_Name[DIR_SIM_NAME_SIZE];
  char a_Number[DIR_NUMBER_SIZE];
} t_dirListBuffer;
inline constexpr u16 DIR_OWN_ROWS = 10, DIR_SDN_ROWS = 250, DIR_VMS_ROWS = 10;
extern t_dirListBuffer gs_dir_OwnListBuffer[DIR_OWN_ROWS], gs_dir_SdnListBuffer[DIR_SDN_ROWS],
    gs_dir_VmsListBuffer[DIR_VMS_ROWS], gs_dir_VmsTempBuffer;

// ---------------------------------------------------------------- merged list

typedef struct st_PhoneBookIndex {
  u16 Index;  // 1-based position, 0 none
  u8 mode;    // 0 pending, 1 shown, 2 held
  u8 Direction;
} t_PhoneBookIndex;
inline constexpr u8 DIR_LINES = 3, DIR_SLOT = 3;
enum : u8 { DIR_MODE_PENDING = 0, DIR_MODE_SHOWN = 1, DIR_MODE_HELD = 2 };
enum : u8 { DIR_SRC_SIM = 0, DIR_SRC_PHONE = 1, DIR_SRC_DOWN = 0x10, DIR_SRC_UP = 0x20 };
extern t_PhoneBookIndex ga_SimIndex[4], ga_PhoneIndex[4];
extern u8 ga_SimPhoneId[4], ga_DirAdnNumTotal[4];
extern char ga_DirSIMName[4][154], ga_DirSIMNb[4][DIR_NUMBER_SIZE], ga_DirFLASHName[4][127],
    ga_DirFLASHNb[4][DIR_NUMBER_SIZE], ga_DirNameTotal[4][154], ga_DirPhoneNbTotal[4][DIR_NUMBER_SIZE];
extern u8 gv_NbTotalDspIndex, gv_SaveNbTotalDspIndex, CurrentDirection, gv_Choice_Search_Result, SimIncId,
    SMPBIncId, SimDecId, SMPBDecId, ga_ScrollOrViewId, m_ReturnSearchName, gv_SimModeBackup, gv_WaitingState,
    gv_InputEditId, gv_InputDspIndex, gv_InputReadId;
extern u16 OneSimOrder, OneFlashOrder;
extern t_PhoneBookIndex ga_SimIndex_Scroll[4], ga_PhoneIndex_Scroll[4];
extern u8 ga_SimPhoneId_Scroll[4], m_scrollViewCount, gv_NbTotalDspIndex_View;

// ---------------------------------------------------------------- text and keys (dir2util.cpp)

// Byte keys of a UTF-8 name (at most 60 bytes of it).
void GetPhbCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length);
void GetPinyinCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length);
void GetPhbOriginalCheckSum(const char* pp_Name, u8* pp_Key, int vp_Length);
int PhoneBookCheckSumCmp(const u8* s1, const u8* s2, int vp_Length);
int PhoneBookStrcmpUCS(const u16* s1, const u16* s2);
// Upper-cased characters of a UTF-8 text, at most vp_Max, zero after them.
int UpcaseUTF8ToUCS2(u16* tgt, const char* src, int vp_Max);
int UpcaseUTF8ToASCII(u8* tgt, const char* src, int vp_Max);
// UTF-8 to big-endian UCS2 bytes (no zero); at most vp_OutSize bytes out.
int ConvNameToUcs(const char* pp_In, char* pp_Out, int vp_Length, int vp_OutSize);
// Empty, or only 0xFF bytes, within vp_Size bytes.
bool CheckNoName(const char* pp_Name, size_t vp_Size = DIR_SIM_NAME_SIZE);
// Big-endian UCS2 bytes that hold no character before 0x0000 or 0xFFFF.
bool CheckNoNameUcs2(const u8* pp_Name, size_t vp_Size);
// A card's length-prefixed UCS2 field (vp_InSize bytes) to UTF-8 in
// pp_Out (vp_OutSize), cut after whole characters; the UTF-8 length.
size_t dir2_CardTextToUtf8(const u8* pp_In, size_t vp_InSize, char* pp_Out, size_t vp_OutSize);
// A SIM name record (51 bytes) to UTF-8, empty when it holds no name.
void dir2_SimNameToUtf8(const char* pp_Name, u8 vp_Alphabet, char* pp_Out, size_t vp_OutSize);
void dir2_7ConvNameUCS2toUTF8(u8* pp_Out, const u8* pp_In);
void dir2_10SMPBconcateName(char* pp_Out, const char* pp_Last, const char* pp_First);
// Copies a zero-ended text, cut after whole UTF-8 characters to fit.
void dir_Copy(char* pp_To, size_t vp_Size, const char* pp_From);
// Copies a number up to vp_Max bytes, a 0 or a 0xFF.
void dir_CopyNumber(char* pp_To, size_t vp_Size, const char* pp_From, size_t vp_Max);
void dir_DisplayString(const char* s1, const char* s2, const char* s3);
int CountImagLimitPhb(char* pp_String, int vp_ImageLength, u8 vp_FontId);
s32 dir2_4TFSFileExistCheck(u16 vp_ApplicationId, const char* pp_FileName);
void dir_FlipOffFlagInit(bool vp_FolderExit);

// AT index table.
typedef struct st_SMPBIndex {
  u16 Index, Active, LogicalId, PhysicalId;
} t_SMPBIndex;
enum : u16 { SMPB_AT_ROWS = 301 };
extern t_SMPBIndex SMPBFixedIndex[SMPB_AT_ROWS];
u16 GetPhysicalIdOfSMPB(u16 vp_LogicalId);
u16 ATPGetPhysicalIdOfSMPB(u16 vp_LogicalId);
u16 GetLogicalIdOfSMPB(u16 vp_PhysicalId);
u16 ATPGetLogicalIdOfSMPB(u16 vp_PhysicalId);

// ---------------------------------------------------------------- requests (dir1bs.cpp)

enum : t_OperationType { APPI_DIR_SLAVE_FDN_SDN_INFO_CNF = 0x2A99, APPI_DIR_SLAVE_FDN_SDN_INFO_IND = 0x2A9B };
// The fixed-dialling and SIM-list state for the master processor (22 bytes).
typedef struct st_phb_AppiSlaveFdnSdnInfoCnf {
  t_upv_AppiMsgHeader s_Header;
  u8 v_FdnEnable, v_FdnSupportFlag, v_FdnAdnNotAvailableFlag, v_SdnSupportFlag, v_AdnRealSize, v_FdnRealSize,
      v_AdnNameLength, v_FdnNameLength, v_OwnNameLength, v_SdnNameLength;
} t_phb_AppiSlaveFdnSdnInfoCnf;
static_assert(sizeof(t_phb_AppiSlaveFdnSdnInfoCnf) == 22);

void dir1_0SendReadReq(u16 vp_RequestType);
void dir1_1SendSaveReq();
void dir1_2SendStatusReq(u16 vp_Attrib3);
void dir1_3SendDeleteReq(u16 vp_RequestType);
void dir1_4SendRestrictionReq();
void dir1_5SendChgRestrictionReq(u8 vp_ChgMode);
void dir1_6SendReadReqForSms(u8 vp_Loc, const char* pp_Number);
void dir1_7SendSMPBSaveReq();
void dir1_SmpbSendExtEmailReadReq(const t_mcc* pp_Mcc);
void dir1_SmpbSendExtEmailReadResp(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void dir1_SendSmpbReadReq(u16 vp_Code, u16 vp_Attrib3);
void dir1_SendSlaveFdnInfoInd();
u16 dir_ListCode(u8 vp_ListType);
// A SIM name in the request's form: GSM when all ASCII, else 0x80 UCS2.
// False when a UCS2 name has more than 24 characters.
bool dir_SimName(const char* pp_Utf8, u8* pp_Alphabet, char* pp_Out, size_t vp_OutSize);
// The last sent SIM save was refused for a name too long.
extern u8 gv_NameTooLong;

// ---------------------------------------------------------------- replies (dir4rp.cpp)

void CaseRP_BSRP_DIR_READ(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void CaseRP_BSRP_DIR_READ_BY_EDIT(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void CaseRP_BSRP_DIR_READ_SMPB_ME(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void CaseRP_BSRP_DIR_READ_SMPB_LIST_BY_EDIT(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void CaseRP_BSRP_DIR_SMPB_SEARCH_BY_SETTING_VALUE(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void dir_SmpbReadReply(u32 vp_inparam, u8 vp_msgtyp, const t_mcc* pp_Mcc);
void dir_SimListReadReply(u32 vp_inparam, u8 vp_msgtyp, t_dirListBuffer* pp_Row);
void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_EDIT();
void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_INPUT_EDIT();
void CaseTASK_DIR_SIM_SMPB_SELECTION_BY_READ();
int CheckExistList(int vp_MaxList);
// Condition 80: where the window shows a typed search's result; false
// when the search slot was turned to the other list's end.
bool CaseIF_SELECTION_BY_INPUT_EDIT_VALID();
// The module's own task: the window read upward from the last entry put in
// list order.
inline constexpr u16 DIR_TASK_WINDOW_IN_ORDER = 273;
// The module's own: the card's alert from the sounds folder's entry chosen
// in the list the settings module published (task), and that list empty
// (condition).
inline constexpr u16 DIR_TASK_CARD_SOUND_FILE = 274, DIR_IF_OTHER_LIST_EMPTY = 274;
void dir8_CardSoundFile();
void dir3_WindowFromLastInOrder();
// The message of a reply address when it holds at least vp_Size bytes.
const u8* dir_Body(u32 vp_inparam, size_t vp_Size);
// The error text of a reply in the edit buffer.
void dir_ErrorText(u16 vp_Op, u8 vp_CauseSelect, u8 vp_Cause);

// ---------------------------------------------------------------- merged list (dir3list.cpp)

void CaseTASK_DIR_SIM_SMPB_SELECTION();
// Line L shows its SIM (or phone) candidate, reached in vp_Direction.
void dir3_ShowChoice(u8 L, bool vp_Sim, u8 vp_Direction);
void CaseTASK_DIR_SMPB_SCROLL_DOWN_NEW();
void CaseTASK_DIR_SMPB_SCROLL_UP_NEW();
void TotalNextDownScroll();
void TotalNextUpScroll();
void ScrollDownProcScroll();
void ScrollUpProcScroll();
void ScrollDownProcView();
void ScrollUpProcView();
void CaseTASK_DIR_SCROLL_TO_VIEW();
void CaseTASK_DIR_VIEW_TO_SCROLL();
void CaseTASK_DIR_VIEW_TO_SCROLL_RELOAD();
void CaseTASK_DIR_CHECK_SIM_ORDER_COUNT();
void CaseTASK_DIR_CHECK_FLASH_ORDER_COUNT();
bool CaseIF_SIM_ORDER_VALID();
bool CaseIF_PHONE_ORDER_VALID();
bool CaseIF_DIR_NEXT_IS_FIRST();
bool CaseIF_DIR_NEXT_IS_LAST();
void CaseTASK_DIR_LOAD_VIEW_DATA();
// Key of a line's SIM or phone candidate.
void dir_SimKey(u8 vp_Line, u8* pp_Key);
void dir_PhoneKey(u8 vp_Line, u8* pp_Key);

// ---------------------------------------------------------------- module (dir0main.cpp)

s16 GetRemainSimLength(const u16* pp_SrcText, u16 vp_NbSrcByte, u16 vp_NbMaxByte);
void dir_SetCmpLengthFromServingCell();
// The actions of the screen flows (dir6task.cpp).

void dir9_5Task(const t_mcc* pp_Mcc);

// ---------------------------------------------------------------- conditions and actions

// An empty number field: first byte 0 or 0xFF.
inline bool dir_NoNumber(const char* pp_Number) {
  return pp_Number[0] == 0 || static_cast<u8>(pp_Number[0]) == 0xFF;
}
// Element of a per-call-context array: 1 during a call.
u8 dir_InCall();
// The first line of the edit buffer ("" when none).
const char* dir_Line1();
// ebuf := pp_Text (the buffer cleared first).
void dir_SetEbuf(const char* pp_Text);
// The current menu slot: scroll position plus first item of the current level.
u8 dir_MenuSlot();

extern u8 gv_delsimfdnflag, gv_EmptyRecord, gv_PbSearch_Start, gv_SavePathId, gv_namecount_calllog, MaxListIndex,
    gv_MaxReverseCount, gv_FdnList_Flag, gv_new_entry_index, gv_copy_entry_index, gv_del_sim_type, gv_Saved_SD,
    gv_CutAdrsDialPrep, gv_CutEmailAdrsPb, gv_CutAdrsPb, gv_SMPBViewTabId, gv_FlashPhoneNumId, gv_LongNum40over,
    gv_BackupListType, gv_speed_index, gv_DirCGID, gv_CallRecoardType, IsReturnPaste, gv_NbItems_VmsExist,
    gv_CurIndex_VmsExist,
    gv_FlashItemNumberScrollUp, gv_FlashItemNumberScrollDown, gv_CodeMaxListIndex[2];
extern u16 gv_CallRecoardId, gv_PbSimNb, gv_PbMeNb, gv_NbAdnTotalRecordInSim, gv_NbAdnFullRecords,
    gv_NbFdnTotalRecordInSim, gv_NbSdnTotalRecordInSim, sel_voice;
enum : u16 { DIR_LONG_NUMBER_SIZE = 129 };
extern char ga_PBNumber_backup[DIR_LONG_NUMBER_SIZE], ga_DirSIMNameSameName[154], ga_DirCallPhoneNb[DIR_NUMBER_SIZE],
    ga_DirSimCalllogNb[DIR_NUMBER_SIZE], ga_PhoneNbforSmsinDir[DIR_NUMBER_SIZE],
    ga_DirSMPBCalllogNb[3][DIR_NUMBER_SIZE], ga_IncallDirSMPBName[DIR_CARD_NAME_SIZE], ga_CutAdrsSMPBEmail[DIR_EMAIL_SIZE];
// Operator service numbers 1 to 4 and the name of item 2.
extern char gs_CM_ListPhoneNb[4][DIR_NUMBER_SIZE], gs_CM_ListName[21];
// Speed-dial table by key digit (2 to 9 used).
extern char ga_DirSDName[12][52], ga_DirSDPhoneNb[12][DIR_NUMBER_SIZE];
// Caller-group names.
extern char ga_DirCGName[5][DIR_SIM_NAME_SIZE];
extern char gv_CallByName[51];

// ---------------------------------------------------------------- call logs (dir7log.cpp)

enum : u8 { DIR_CL_ENTRIES = 20, DIR_CL_DIALLED = 4, DIR_CL_RECEIVED = 8, DIR_CL_MISSED = 9, DIR_CL_COMBINED = 11 };
// Stored records (parameter-store layouts).
typedef struct st_hee_call_record_t {
  char a_hee_Call_record_Number[42];
  u8 s_hee_Call_record_type, v_Gap0;
  u16 s_hee_Call_record_index;
  char a_hee_Call_record_Datation[4];
  u8 v_GAP_Call_record_DatationBitfield[3], v_Gap1;
} t_hee_call_record_t;
static_assert(sizeof(t_hee_call_record_t) == 54);
typedef struct st_hee_lnd_name_t {
  char a_hee_Call_record_Name[51];
  u8 v_Gap;
} t_hee_lnd_name_t;
static_assert(sizeof(t_hee_lnd_name_t) == 52);
typedef struct st_hee_CallLog_t {
  char a_hee_CallLog_Number[42];
  char a_hee_CallLog_Name[51];
  char a_hee_CallLog_Datation[4];
  u8 s_hee_CallLog_type, s_hee_CallLog_count, v_Gap;
} t_hee_CallLog_t;
static_assert(sizeof(t_hee_CallLog_t) == 100);
// RAM copies.
typedef struct st_CallLogListItem {
  char a_PhoneNumber[42];
  char a_Name[51];
  char a_Name_count[54];
  char a_Datation[4];
  u16 v_ClRecordId;
  u8 v_ListInd;
} t_CallLogListItem;
extern t_CallLogListItem ga_CallList[DIR_CL_ENTRIES], ga_MclRecordList[DIR_CL_ENTRIES],
    ga_LnrRecordList[DIR_CL_ENTRIES], ga_LndRecordList[DIR_CL_ENTRIES];
extern u8 gv_ClViewId, gv_ClType, gv_CallLogId;
extern u8 MenuDisth_CallLog;  // kept by the framework (lk9pending.cpp)
// Block names of entry i of a typed list (4, 8, 9) and of the combined list.
u16 dir7_RecordBlock(u8 vp_List, u8 i);
u16 dir7_NameBlock(u8 vp_List, u8 i);
inline u16 dir7_CombinedBlock(u8 i) { return static_cast<u16>(0x0915 + i); }
// Used stored records of a typed list / of the combined list (of one type, 0 any).
u8 dir7_CountTyped(u8 vp_List);
u8 dir7_CountCombined(u8 vp_Type);
// The RAM list of a list code (4, 8, 9, else the combined list).
t_CallLogListItem* dir7_RamList(u8 vp_List);
bool CaseIF_DIR_LND_LIST_EMPTY();
bool CaseIF_DIR_LNR_LIST_EMPTY();
bool CaseIF_DIR_MCL_LIST_EMPTY();
// A call-log entry number that holds no callable number ("Unknown").
bool dir7_UnknownNumber(const char* pp_Number);
bool dir7_Task(u16 vp_Code, u16 vp_A3, u16 vp_A4);
// Caller identification (code 61) and the duplicate-number check (221).
void CaseTASK_DIR_SELECT_PUT_NAME();
void CaseTASK_DIR_CHECK_PHONE_NUM();
void dir3_1AppiPbReadLOXRReq();
void dir3_2AppiPbExecLOXRReq();
void dir3_3AppiPbExecLOXDReq();
void dir3_4AppiPbExecLOXEReq();
void dir3_5AppiPbExecLOXTReq();
void dir3_6AppiPbExecLOXCReq();
// A date as "dd/mm/yy hh:mm" in ga_clDatation.
void dir2_3WriteDatationToDeskBridge();
extern char ga_clDatation[15];
// ga_Datation as the date and the time of the user's formats in
// ga_DirCallDate and ga_DirCallTime.
void dir2_1WriteDatationToEbuf();
extern char ga_DirCallDate[15], ga_DirCallTime[15];
bool dir8_Task(u16 vp_Code, u16 vp_A3, u16 vp_A4);
// The speed-dial entry being edited takes a picked name and number.
void SpeedDialPick(const char* pp_Name, const char* pp_Number);
// The list menus' item arrays go back to the pool (the phonebook is left).
void dir7_ReleaseMenus();
void dir8_ReleaseMenu();

// ---------------------------------------------------------------- screens (dir9draw.cpp)
// What the module's own screens last drew (the body text).
enum : u16 { DIR_SCREEN_TEXT_SIZE = 256, DIR_OP_EDITOR_ECHO = 0x370B, DIR_OP_EDITOR_STATE_CNF = 0x3721,
             DIR_OP_EDITOR_MODE_IND = 0x379B };
extern char gv_DirScreenText[DIR_SCREEN_TEXT_SIZE];
// The caller-picture grid: count, picture, its page, column and row.
extern u8 graphic_id_total_num, gv_graphic_id, graphic_page_index, graphic_id_x, graphic_id_y;
// The list screen's editor ended on a typed character (1) or a key (0):
// input 2 takes it from the message, condition 272 tests it. A key stores
// and resumes the editor, so its text changed also comes with the resume's
// confirmation, or with the symbol page's close.
extern u8 gv_DirListTyped;
void dir9_ListInput(u16 vp_Op);
// Drawing actions 21, 36, 47, 91 and 171 and the store choice 239; false for
// other codes.
bool dir9_DrawTask(u16 vp_Code, u16 vp_A3);

